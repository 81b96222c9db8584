// The dashed circle item paints range and R95 circles itself; these tests
// hold its picture against a plain ellipse item with the same pen, rect and
// opacity, check the dash geometry it computes, that it leaves out only
// dashes that cannot show, and that the scene's circles use it.
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPen>
#include <QScreen>
#include <QStyleOptionGraphicsItem>
#include <QTableView>
#include <QtTest>
#include <cmath>
#include <limits>

#include "display/dashed_circle_item.h"
#include "support/tag_reports.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/scene_values.h"
#include "location/location_engine.h"
#include "rendered_pixels.h"
#include "scene_table_input.h"
#include "support/station_test_main.h"

namespace {
constexpr QRgb kBackground = 0xffffffff;

struct CircleLook
{
    QPointF centre;   // metres
    qreal radius = 1; // metres
    QPen pen;
    qreal opacity = 1;
};

template<typename Item>
void setUp(Item &item, const CircleLook &look)
{
    item.setRect(look.centre.x() - look.radius, look.centre.y() - look.radius, 2 * look.radius,
                 2 * look.radius);
    item.setPen(look.pen);
    item.setBrush(Qt::NoBrush);
    item.setOpacity(look.opacity);
}

// Paints one item through the transform the way a view does (painter
// transform and opacity set, then the item's paint()).
QImage paintItem(QGraphicsEllipseItem &item, const QTransform &toDevice,
                 QSize size = QSize(400, 400))
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(kBackground);
    QPainter painter(&image);
    painter.setTransform(toDevice);
    painter.setOpacity(item.opacity());
    QStyleOptionGraphicsItem option;
    option.exposedRect = item.boundingRect();
    item.paint(&painter, &option, nullptr);
    return image;
}

// How far two pictures of the same outline differ: ink pixels of one with
// no ink within one pixel in the other (edges may round differently by a
// pixel, dashes out of place or missing cannot hide), and ink pixels that
// both have but in different colours (colour or opacity wrong).
struct Difference
{
    int inkA = 0;
    int inkB = 0;
    int unmatchedA = 0;
    int unmatchedB = 0;
    int colourMismatches = 0;
};

bool inkNear(const QImage &image, const QImage &background, int x, int y)
{
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx >= 0 && ny >= 0 && nx < image.width() && ny < image.height()
                && image.pixel(nx, ny) != background.pixel(nx, ny))
                return true;
        }
    return false;
}

// Ink is what differs from the background picture.
Difference compare(const QImage &a, const QImage &b, const QImage &background)
{
    Difference d;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb pa = a.pixel(x, y), pb = b.pixel(x, y), pg = background.pixel(x, y);
            const bool inkA = pa != pg, inkB = pb != pg;
            d.inkA += inkA;
            d.inkB += inkB;
            if (inkA && !inkNear(b, background, x, y))
                ++d.unmatchedA;
            if (inkB && !inkNear(a, background, x, y))
                ++d.unmatchedB;
            if (inkA && inkB
                && (qAbs(qRed(pa) - qRed(pb)) > 2 || qAbs(qGreen(pa) - qGreen(pb)) > 2
                    || qAbs(qBlue(pa) - qBlue(pb)) > 2))
                ++d.colourMismatches;
        }
    return d;
}

Difference compare(const QImage &a, const QImage &b)
{
    QImage blank(a.size(), QImage::Format_ARGB32_Premultiplied);
    blank.fill(kBackground);
    return compare(a, b, blank);
}

QString describe(const Difference &d)
{
    return QStringLiteral("ink %1 / %2, unmatched %3 / %4, colour mismatches %5")
        .arg(d.inkA)
        .arg(d.inkB)
        .arg(d.unmatchedA)
        .arg(d.unmatchedB)
        .arg(d.colourMismatches);
}

// The same outline within a pixel almost everywhere (1 % of the ink may
// round differently), the same amount of ink within 10 %, the same colours.
void verifySamePicture(const Difference &d)
{
    QVERIFY2(d.inkB > 0, qPrintable(describe(d)));
    QVERIFY2(d.unmatchedA <= d.inkA / 100 && d.unmatchedB <= d.inkB / 100, qPrintable(describe(d)));
    QVERIFY2(std::abs(d.inkA - d.inkB) <= d.inkB / 10, qPrintable(describe(d)));
    QVERIFY2(d.colourMismatches <= d.inkB / 100, qPrintable(describe(d)));
}

// Angle of a point around the centre, in [-pi, pi), measured from axis x
// towards axis y of the dash geometry below ((1, 0) and (0, 1)).
qreal angleOf(const QPointF &p, const QPointF &centre)
{
    return std::atan2(p.y() - centre.y(), p.x() - centre.x());
}

QPen dashedPen(const QColor &colour, qreal width, Qt::PenStyle style)
{
    return QPen(QBrush(colour), width, style);
}
} // namespace

class TestDashedCircleItem : public QObject
{
    Q_OBJECT
private slots:
    void paintsTheSamePictureAsAPlainEllipse_data()
    {
        QTest::addColumn<qreal>("pixelsPerMetre");
        QTest::addColumn<bool>("yUp");
        QTest::addColumn<qreal>("rotation");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<qreal>("radius");
        QTest::addColumn<QPen>("pen");
        QTest::addColumn<qreal>("opacity");
        QTest::addColumn<bool>("ownDashes");

        const QColor rangeColour = QColor::fromHsvF(0.668034, 0.55, 0.98);
        const QPen rangePen = dashedPen(rangeColour, 0.03, Qt::DashDotDotLine);
        const QPen r95Pen = dashedPen(QColor(128, 0, 0), 0.04, Qt::DashDotDotLine);
        QTest::newRow("range circle, 50 px/m, y up")
            << 50.0 << true << 0.0 << QPointF(0.4, -0.3) << 3.0 << rangePen << 0.7 << true;
        QTest::newRow("range circle, 100 px/m, cut by the edges")
            << 100.0 << true << 0.0 << QPointF(0, 0) << 2.1 << rangePen << 0.7 << true;
        QTest::newRow("R95 circle, 200 px/m")
            << 200.0 << true << 0.0 << QPointF(0.2, 0.1) << 0.3 << r95Pen << 0.5 << true;
        QTest::newRow("view turned by 30 degrees")
            << 80.0 << true << 30.0 << QPointF(0.5, 0.2) << 2.0 << rangePen << 0.7 << true;
        QTest::newRow("centre outside the picture, an arc shows")
            << 100.0 << true << 0.0 << QPointF(-3.0, 0) << 2.5 << rangePen << 0.7 << true;
        QTest::newRow("ring round the picture, showing only in its corners")
            << 100.0 << true << 0.0 << QPointF(0, 0) << 2.8 << rangePen << 0.7 << true;
        QPen flatOffset = dashedPen(QColor(0, 128, 0), 0.03, Qt::DashLine);
        flatOffset.setCapStyle(Qt::FlatCap);
        flatOffset.setDashOffset(2.5);
        QTest::newRow("dash line, flat caps, dash offset, y down")
            << 100.0 << false << 0.0 << QPointF(0, 0) << 1.5 << flatOffset << 1.0 << true;
        QPen custom = dashedPen(QColor(20, 40, 200), 0.05, Qt::CustomDashLine);
        custom.setDashPattern({3, 1, 0.5, 1});
        QTest::newRow("custom pattern")
            << 60.0 << true << 0.0 << QPointF(0, 0) << 2.5 << custom << 0.6 << true;
        QTest::newRow("thinner than a pixel: the painter's own stroker")
            << 20.0 << true << 0.0 << QPointF(0, 0) << 6.0 << rangePen << 0.7 << false;
        QTest::newRow("solid pen: left to the painter")
            << 100.0 << true << 0.0 << QPointF(0, 0) << 1.5
            << dashedPen(rangeColour, 0.03, Qt::SolidLine) << 0.7 << false;
        QTest::newRow("tiny circle: left to the painter")
            << 100.0 << true << 0.0 << QPointF(0, 0) << 0.05 << rangePen << 0.7 << false;
    }

    void paintsTheSamePictureAsAPlainEllipse()
    {
        QFETCH(qreal, pixelsPerMetre);
        QFETCH(bool, yUp);
        QFETCH(qreal, rotation);
        QFETCH(QPointF, centre);
        QFETCH(qreal, radius);
        QFETCH(QPen, pen);
        QFETCH(qreal, opacity);
        QFETCH(bool, ownDashes);

        QTransform toDevice;
        toDevice.translate(200, 200);
        toDevice.rotate(rotation);
        toDevice.scale(pixelsPerMetre, yUp ? -pixelsPerMetre : pixelsPerMetre);
        const CircleLook look{centre, radius, pen, opacity};
        DashedCircleItem fast;
        QGraphicsEllipseItem plain;
        setUp(fast, look);
        setUp(plain, look);

        QCOMPARE(fast.paintsOwnDashes(toDevice, QPaintEngine::Raster), ownDashes);
        verifySamePicture(compare(paintItem(fast, toDevice), paintItem(plain, toDevice)));
        // Its pen, rect and opacity stay those the scene set.
        QCOMPARE(fast.pen(), pen);
        QCOMPARE(fast.rect(), plain.rect());
        QCOMPARE(fast.opacity(), opacity);
    }

    void repaintAfterAChangeShowsTheChange_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("radius") << "radius";
        QTest::newRow("position") << "position";
        QTest::newRow("zoom") << "zoom";
        QTest::newRow("pen width") << "width";
        QTest::newRow("dash offset") << "offset";
        QTest::newRow("cap style") << "cap";
        QTest::newRow("pattern") << "pattern";
        QTest::newRow("colour and opacity") << "colour";
        QTest::newRow("nothing") << "";
    }

    void repaintAfterAChangeShowsTheChange()
    {
        // The item keeps the pixel rows of its last paint; a second paint
        // after any change must show the change, as a plain item does.
        QFETCH(QString, change);
        QTransform toDevice = QTransform::fromTranslate(200, 200).scale(80, -80);
        const CircleLook look{QPointF(0.2, -0.1), 1.8,
                              dashedPen(QColor(0, 128, 0), 0.03, Qt::DashDotDotLine), 0.7};
        DashedCircleItem fast;
        QGraphicsEllipseItem plain;
        setUp(fast, look);
        setUp(plain, look);
        paintItem(fast, toDevice);

        for (QGraphicsEllipseItem *item : {static_cast<QGraphicsEllipseItem *>(&fast), &plain}) {
            QPen pen = item->pen();
            if (change == "radius")
                item->setRect(item->rect().adjusted(-0.3, -0.3, 0.3, 0.3));
            else if (change == "position")
                item->setPos(0.37, 0.21);
            else if (change == "width")
                pen.setWidthF(0.05);
            else if (change == "offset")
                pen.setDashOffset(3);
            else if (change == "cap")
                pen.setCapStyle(Qt::FlatCap);
            else if (change == "pattern")
                pen.setStyle(Qt::DashLine);
            else if (change == "colour") {
                pen.setColor(QColor(128, 0, 0));
                item->setOpacity(0.5);
            }
            item->setPen(pen);
        }
        if (change == "zoom")
            toDevice = QTransform::fromTranslate(200, 200).scale(100, -100);
        const QTransform fastToDevice = fast.sceneTransform() * toDevice;
        QVERIFY(fast.paintsOwnDashes(fastToDevice, QPaintEngine::Raster));
        verifySamePicture(compare(paintItem(fast, fastToDevice),
                                  paintItem(plain, plain.sceneTransform() * toDevice)));
    }

    void otherPaintersAndShapesAreLeftToThePlainItem()
    {
        const QPen pen = dashedPen(Qt::red, 0.03, Qt::DashDotDotLine);
        QTransform toDevice = QTransform::fromScale(100, -100);
        DashedCircleItem circle;
        setUp(circle, {QPointF(0, 0), 2.0, pen, 1.0});
        QVERIFY(circle.paintsOwnDashes(toDevice, QPaintEngine::Raster));
        // Printing, pictures and other engines keep the vector outline.
        QVERIFY(!circle.paintsOwnDashes(toDevice, QPaintEngine::Pdf));
        QVERIFY(!circle.paintsOwnDashes(toDevice, QPaintEngine::Picture));
        // Sheared or stretched views would turn the circle into an ellipse.
        QVERIFY(!circle.paintsOwnDashes(QTransform(100, 0, 30, -100, 0, 0), QPaintEngine::Raster));
        QVERIFY(!circle.paintsOwnDashes(QTransform::fromScale(100, -50), QPaintEngine::Raster));

        DashedCircleItem ellipse;
        ellipse.setRect(-2, -1, 4, 2);
        ellipse.setPen(pen);
        QVERIFY(!ellipse.paintsOwnDashes(toDevice, QPaintEngine::Raster));
        DashedCircleItem filled;
        setUp(filled, {QPointF(0, 0), 2.0, pen, 1.0});
        filled.setBrush(Qt::blue);
        QVERIFY(!filled.paintsOwnDashes(toDevice, QPaintEngine::Raster));
        DashedCircleItem arc;
        setUp(arc, {QPointF(0, 0), 2.0, pen, 1.0});
        arc.setSpanAngle(90 * 16);
        QVERIFY(!arc.paintsOwnDashes(toDevice, QPaintEngine::Raster));
        DashedCircleItem round;
        QPen roundPen = pen;
        roundPen.setCapStyle(Qt::RoundCap);
        setUp(round, {QPointF(0, 0), 2.0, roundPen, 1.0});
        QVERIFY(!round.paintsOwnDashes(toDevice, QPaintEngine::Raster));
        // A position that is not a number paints as the plain item does.
        DashedCircleItem lost;
        setUp(lost, {QPointF(0, 0), 2.0, pen, 1.0});
        lost.setPos(std::numeric_limits<qreal>::quiet_NaN(), 0);
        QGraphicsEllipseItem plainLost;
        setUp(plainLost, {QPointF(0, 0), 2.0, pen, 1.0});
        plainLost.setPos(lost.pos());
        const QTransform lostToDevice = lost.sceneTransform() * toDevice;
        QVERIFY(paintItem(lost, lostToDevice) == paintItem(plainLost, lostToDevice));
        DashedCircleItem hidden;
        setUp(hidden, {QPointF(0, 0), 2.0, QPen(Qt::NoPen), 1.0});
        QVERIFY(!hidden.paintsOwnDashes(toDevice, QPaintEngine::Raster));
        QCOMPARE(compare(paintItem(hidden, toDevice), paintItem(hidden, toDevice)).inkA, 0);
    }

    void circleAroundThePictureDrawsNothing()
    {
        // An outline that passes wholly outside the picture: neither item
        // puts anything on it, and the fast one does not compute its dashes.
        const QTransform toDevice = QTransform::fromTranslate(200, 200).scale(100, -100);
        const CircleLook look{QPointF(0, 0), 4.0, dashedPen(Qt::red, 0.03, Qt::DashDotDotLine),
                              0.7};
        DashedCircleItem fast;
        QGraphicsEllipseItem plain;
        setUp(fast, look);
        setUp(plain, look);
        QVERIFY(fast.paintsOwnDashes(toDevice, QPaintEngine::Raster));
        const Difference d = compare(paintItem(fast, toDevice), paintItem(plain, toDevice));
        QCOMPARE(d.inkA, 0);
        QCOMPARE(d.inkB, 0);
    }

    void dashesFollowThePatternFromTheRightmostPoint()
    {
        // Radius 100 px, width 4 px, dash-dot-dot with square caps: a period
        // of (4 + 2 + 1 + 2 + 1 + 2) x 4 = 48 px, so 13 whole periods and a
        // dash cut by the start point after 624 px of the 628.3 px round.
        const QPointF centre(150, 150);
        const qreal radius = 100, width = 4;
        const QVector<qreal> pattern = QPen(Qt::DashDotDotLine).dashPattern();
        const QVector<QPolygonF> loops
            = DashedCircleItem::dashLoops(centre, radius, width, pattern, 0, true, QPointF(1, 0),
                                          QPointF(0, 1), QRectF(-1000, -1000, 2000, 2000));
        QCOMPARE(loops.size(), 40);

        // Every point on the ring's edges, as many on the outer as on the inner.
        for (const QPolygonF &loop : loops)
            for (const QPointF &p : loop) {
                const qreal distance = QLineF(centre, p).length();
                QVERIFY2(std::abs(distance - (radius + width / 2)) < 1e-6
                             || std::abs(distance - (radius - width / 2)) < 1e-6,
                         qPrintable(QString::number(distance)));
            }

        // Arc lengths along the ring's middle: dash 4 + caps = 5 widths, dots
        // 1 + caps = 2 widths; each dash starts where the pattern puts it,
        // half a width (the cap) early, the first one just before angle 0
        // and the following ones towards axis y.
        const qreal starts[] = {0, 6, 9};
        const qreal lengths[] = {5, 2, 2};
        for (int i = 0; i < 39; ++i) {
            const QPolygonF &loop = loops.at(i);
            const qreal first = angleOf(loop.first(), centre);
            const qreal last = angleOf(loop.at(loop.size() / 2 - 1), centre); // last outer point
            qreal expectedStart = ((i / 3) * 12 + starts[i % 3] - 0.5) * width / radius;
            expectedStart = std::remainder(expectedStart, 2 * M_PI);
            QVERIFY2(std::abs(std::remainder(first - expectedStart, 2 * M_PI)) < 1e-9,
                     qPrintable(QStringLiteral("dash %1 starts at %2, not %3")
                                    .arg(i)
                                    .arg(first)
                                    .arg(expectedStart)));
            const qreal span = std::remainder(last - first, 2 * M_PI) * radius / width;
            QVERIFY2(std::abs(span - lengths[i % 3]) < 1e-9,
                     qPrintable(QStringLiteral("dash %1 spans %2 widths").arg(i).arg(span)));
        }
        // The last dash ends at the start point, plus its cap.
        const QPolygonF &cut = loops.last();
        const qreal cutEnd = angleOf(cut.at(cut.size() / 2 - 1), centre);
        QVERIFY(std::abs(std::remainder(cutEnd - 0.5 * width / radius, 2 * M_PI)) < 1e-9);
    }

    void dashesOutsideTheVisibleAreaAreLeftOut_data()
    {
        QTest::addColumn<QRectF>("visible");
        QTest::addColumn<bool>("someLeftOut");
        QTest::newRow("all visible") << QRectF(0, 0, 300, 300) << false;
        QTest::newRow("right part") << QRectF(200, 0, 100, 300) << true;
        QTest::newRow("a small window on the ring") << QRectF(140, 40, 20, 20) << true;
        QTest::newRow("inside the ring") << QRectF(120, 120, 60, 60) << true;
    }

    void dashesOutsideTheVisibleAreaAreLeftOut()
    {
        QFETCH(QRectF, visible);
        QFETCH(bool, someLeftOut);
        const QPointF centre(150, 150);
        const QVector<qreal> pattern = QPen(Qt::DashDotDotLine).dashPattern();
        const auto outline = [&](const QRectF &area) {
            return DashedCircleItem::dashLoops(centre, 100, 3, pattern, 0, true, QPointF(1, 0),
                                               QPointF(0, -1), area);
        };
        const QVector<QPolygonF> all = outline(QRectF(-1000, -1000, 2000, 2000));
        const QVector<QPolygonF> kept = outline(visible);

        QCOMPARE(kept.size() < all.size(), someLeftOut);
        // Every dash that reaches into the area is kept, and kept unchanged.
        for (const QPolygonF &dash : all) {
            if (!dash.boundingRect().intersects(visible))
                continue;
            QVERIFY2(kept.contains(dash),
                     qPrintable(QStringLiteral("dash at (%1, %2) left out")
                                    .arg(dash.first().x())
                                    .arg(dash.first().y())));
        }
        for (const QPolygonF &dash : kept)
            QVERIFY(all.contains(dash));
    }

    void viewInsideAWindowRepaintsTheSame_data()
    {
        QTest::addColumn<bool>("wholeView");
        QTest::newRow("whole view repainted") << true;
        QTest::newRow("only the circle's rectangle repainted") << false;
    }

    void viewInsideAWindowRepaintsTheSame()
    {
        // The view sits inside a larger window, so the region being
        // repainted (in the window's pixels) and the view's own pixels do
        // not share an origin; the circle is drawn either by a repaint of
        // the whole view or of its own rectangle only.
        QFETCH(bool, wholeView);
        QWidget window;
        window.resize(700, 500);
        QGraphicsScene scene(-500, -500, 1000, 1000);
        GraphicsView *view = new GraphicsView(&window);
        view->setScene(&scene);
        view->setGeometry(250, 150, 400, 300);
        view->setTransform(QTransform::fromScale(100, -100));
        view->centerOn(0, 0);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        if (window.devicePixelRatioF() != 1.0)
            QSKIP("screen grabs of a scaled window do not show it on this platform");

        const CircleLook look{
            QPointF(0.5, 0.3), 1.0,
            dashedPen(QColor::fromHsvF(0.236068, 0.55, 0.98), 0.03, Qt::DashDotDotLine), 0.7};
        auto *fast = new DashedCircleItem;
        auto *plain = new QGraphicsEllipseItem;
        setUp(*fast, look);
        setUp(*plain, look);
        fast->setVisible(false);
        plain->setVisible(false);
        scene.addItem(fast);
        scene.addItem(plain);
        QVERIFY(fast->paintsOwnDashes(fast->deviceTransform(view->viewportTransform()),
                                      QPaintEngine::Raster));

        const auto picture = [&](QGraphicsEllipseItem *shown) {
            fast->setVisible(false);
            plain->setVisible(false);
            view->viewport()->repaint();
            if (shown) {
                shown->setVisible(true); // the scene asks for the item's rectangle
                if (wholeView)
                    view->viewport()->update();
            }
            return windowPicture(&window);
        };
        const QImage none = picture(nullptr);
        const QImage withFast = picture(fast);
        const QImage withPlain = picture(plain);
        verifySamePicture(compare(withFast, withPlain, none));
    }

    void sceneCirclesPaintTheirOwnDashesAndLookTheSame()
    {
        GraphicsWidget widget;
        widget.setTagSize(0.3f);
        widget.resize(1200, 700);
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        widget.anchPos(0, 0, 0, 3, true, false);
        widget.anchPos(1, 5, 0, 3, true, false);
        widget.anchPos(2, 0, 5, 3, true, false);
        widget.centerOnAnchors();
        const quint64 tagId = 7;
        widget.applyTagUpdate(tagReport::position(tagId, 2, 2, 0));
        clickCheckBox(widget.tagTable(), 0, 4); // range circles
        clickCheckBox(widget.tagTable(), 0, 5); // R95 circle
        widget.applyTagUpdate(tagReport::stats(tagId, 2, 2, 0, 0.7));
        widget.applyTagUpdate(tagReport::range(tagId, 0, 2.8, -80));
        widget.applyTagUpdate(tagReport::range(tagId, 1, 3.6, -80));
        widget.applyTagUpdate(tagReport::range(tagId, 2, 3.6, -80));

        const TagRecord *tag = widget.tagRecord(tagId);
        QVERIFY(tag);
        QList<QGraphicsEllipseItem *> circles{tag->r95Circle, tag->rangeCircles[0],
                                              tag->rangeCircles[1], tag->rangeCircles[2]};
        GraphicsView *view = widget.graphicsView();
        for (QGraphicsEllipseItem *circle : circles) {
            auto *dashed = dynamic_cast<DashedCircleItem *>(circle);
            QVERIFY(dashed);
            QVERIFY(dashed->paintsOwnDashes(circle->deviceTransform(view->viewportTransform()),
                                            QPaintEngine::Raster));
        }

        // The same view with plain ellipse items in their place, and with no
        // circles at all.
        const auto grabView = [view] {
            return view->viewport()->grab().toImage().convertToFormat(QImage::Format_ARGB32);
        };
        const QImage fast = grabView();
        QList<QGraphicsEllipseItem *> plainCopies;
        for (QGraphicsEllipseItem *circle : circles) {
            auto *copy = new QGraphicsEllipseItem(circle->rect());
            copy->setPos(circle->pos());
            copy->setPen(circle->pen());
            copy->setBrush(circle->brush());
            copy->setOpacity(circle->opacity());
            circle->setVisible(false);
            widget.scene()->addItem(copy);
            plainCopies << copy;
        }
        const QImage plain = grabView();
        for (QGraphicsEllipseItem *copy : plainCopies)
            copy->setVisible(false);
        const QImage none = grabView();
        QCOMPARE(fast.size(), plain.size());
        verifySamePicture(compare(fast, plain, none));
        qDeleteAll(plainCopies);
    }
};

VELA_STATION_TEST_MAIN(TestDashedCircleItem)
#include "test_dashed_circle_item.moc"

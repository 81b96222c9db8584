#include <QPainter>
#include <QPixmap>
#include <QWheelEvent>
#include <QtTest>

#include <memory>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "display/graphics_view.h"
#include "display/minimap_view.h"
#include "config/view_settings.h"
#include "support/station_test_main.h"
#include "rendered_pixels.h"

namespace {

QString text(const QRectF &r)
{
    return QString("(%1, %2, %3 x %4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

bool sameRect(const QRectF &a, const QRectF &b, double tolerance = 1e-9)
{
    return qAbs(a.x() - b.x()) <= tolerance && qAbs(a.y() - b.y()) <= tolerance
        && qAbs(a.width() - b.width()) <= tolerance && qAbs(a.height() - b.height()) <= tolerance;
}

// A plan of width x height pixels: its top 100 rows green, the rest blue,
// so its orientation on screen can be told.
QPixmap plan(int width, int height)
{
    QPixmap pixmap(width, height);
    pixmap.fill(QColor(0, 0, 255));
    QPainter painter(&pixmap);
    painter.fillRect(0, 0, width, 100, QColor(0, 160, 0));
    return pixmap;
}

} // namespace

class TestMinimap : public QObject
{
    Q_OBJECT

    std::unique_ptr<MinimapView> m_minimap;

    ViewSettings *settings() { return RTLSDisplayApplication::instance()->viewSettings(); }
    GraphicsView *mainView() { return RTLSDisplayApplication::instance()->graphicsView(); }
    QWidget *viewport() { return m_minimap->viewport(); }
    QPoint at(QPointF scenePoint) { return m_minimap->mapFromScene(scenePoint); }
    // One minimap pixel in scene metres.
    double pixel()
    {
        return m_minimap->mapToScene(QPoint(1, 0)).x() - m_minimap->mapToScene(QPoint(0, 0)).x();
    }

    QPoint inWindow(QPoint p) { return viewport()->mapTo(m_minimap.get(), p); }
    void press(QPoint p)
    {
        QTest::mousePress(m_minimap->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow(p));
    }
    void move(QPoint p) { QTest::mouseMove(m_minimap->windowHandle(), inWindow(p)); }
    void release(QPoint p)
    {
        QTest::mouseRelease(m_minimap->windowHandle(), Qt::LeftButton, Qt::NoModifier, inWindow(p));
    }
    void wheel(QPoint p, int angle)
    {
        QWheelEvent event(QPointF(p), QPointF(viewport()->mapToGlobal(p)), QPoint(),
                          QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport(), &event);
    }

    // The viewport shows all of the plan and fills one direction with it
    // (the toolkit leaves two pixels on each side).
    void verifyPlanFitted()
    {
        const QRectF planRect = m_minimap->planRect();
        const QRectF shown = m_minimap->mapToScene(viewport()->rect()).boundingRect();
        const double px = pixel();
        QVERIFY2(shown.adjusted(-2 * px, -2 * px, 2 * px, 2 * px).contains(planRect),
                 qPrintable(text(shown) + " does not show " + text(planRect)));
        QVERIFY2(qAbs(shown.width() - planRect.width()) < 5 * px
                     || qAbs(shown.height() - planRect.height()) < 5 * px,
                 qPrintable(text(shown) + " is not fitted to " + text(planRect)));
    }

    // Whether the red frame runs along every side of the area that lies in
    // the minimap.
    bool frameDrawn(const QImage &image, const QRectF &area)
    {
        const QPointF points[] = {area.topLeft(),
                                  area.topRight(),
                                  area.bottomLeft(),
                                  area.bottomRight(),
                                  QPointF(area.center().x(), area.top()),
                                  QPointF(area.center().x(), area.bottom()),
                                  QPointF(area.left(), area.center().y()),
                                  QPointF(area.right(), area.center().y())};
        int seen = 0;
        for (const QPointF &p : points) {
            const QPoint onScreen = at(p);
            if (!viewport()->rect().contains(onScreen))
                continue;
            ++seen;
            if (!near(image, onScreen, 1, isRed))
                return false;
        }
        return seen > 0;
    }

    // The red frame runs along every side of the area, and not through
    // its middle.
    void verifyFrame(const QImage &image, const QRectF &area)
    {
        const QPointF points[] = {area.topLeft(),
                                  area.topRight(),
                                  area.bottomLeft(),
                                  area.bottomRight(),
                                  QPointF(area.center().x(), area.top()),
                                  QPointF(area.center().x(), area.bottom()),
                                  QPointF(area.left(), area.center().y()),
                                  QPointF(area.right(), area.center().y())};
        for (const QPointF &p : points) {
            const QPoint onScreen = at(p);
            if (!viewport()->rect().contains(onScreen))
                continue;
            QVERIFY2(near(image, onScreen, 1, isRed),
                     qPrintable(QString("no frame at %1, %2").arg(p.x()).arg(p.y())));
        }
        QVERIFY(!near(image, at(area.center()), 3, isRed));
    }

    QImage render()
    {
        m_minimap->scene()->update();
        return viewport()->grab().toImage();
    }

private slots:
    // The station's window is shown wide, so its main view shows more than
    // the rectangle it is given.
    void initTestCase()
    {
        QWidget *window = RTLSDisplayApplication::instance()->mainWindow();
        window->resize(1400, 700);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    // A 1000 x 500 pixel plan at 100 pixels per metre whose bottom-left
    // corner is the origin: 10 m x 5 m, upright. The main view is given
    // (2, 1, 4, 2).
    void init()
    {
        ViewSettings *s = settings();
        s->setFloorplanXScale(100);
        s->setFloorplanYScale(100);
        s->setFloorplanXOffset(0);
        s->setFloorplanYOffset(500);
        s->floorplanFlipX(false);
        s->floorplanFlipY(false);
        s->setFloorplanPixmap(plan(1000, 500));
        mainView()->setVisibleRect(QRectF(2, 1, 4, 2));

        // It shows the station's plan and follows the station's view, as
        // the one in the main window does.
        m_minimap.reset(new MinimapView);
        m_minimap->setViewSettings(settings());
        m_minimap->setMainView(mainView());
        m_minimap->resize(400, 300);
        m_minimap->show();
        // The plan was set before this minimap existed: showing it fits the
        // plan.
        QVERIFY(QTest::qWaitForWindowExposed(m_minimap.get()));
    }

    void cleanup() { m_minimap.reset(); }

    // The plan's extent in scene metres: the image rectangle through the
    // settings' transform.
    void planRectFollowsThePlacement_data()
    {
        QTest::addColumn<QSize>("image");
        QTest::addColumn<double>("xScale");
        QTest::addColumn<double>("yScale");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<bool>("flipX");
        QTest::addColumn<bool>("flipY");
        QTest::addColumn<QRectF>("expected");

        // Upright: image rows run down the scene's y from the offset.
        QTest::newRow("100 px/m") << QSize(1000, 500) << 100.0 << 100.0 << QPointF(0, 0) << false
                                  << false << QRectF(0, -5, 10, 5);
        QTest::newRow("uneven scales") << QSize(1000, 500) << 50.0 << 200.0 << QPointF(0, 0)
                                       << false << false << QRectF(0, -2.5, 20, 2.5);
        QTest::newRow("offset") << QSize(1000, 500) << 100.0 << 100.0 << QPointF(500, 250) << false
                                << false << QRectF(-5, -2.5, 10, 5);
        QTest::newRow("flip X mirrors left-right")
            << QSize(1000, 500) << 100.0 << 100.0 << QPointF(0, 0) << true << false
            << QRectF(-10, -5, 10, 5);
        QTest::newRow("flip Y mirrors top-bottom")
            << QSize(1000, 500) << 100.0 << 100.0 << QPointF(0, 0) << false << true
            << QRectF(0, 0, 10, 5);
        QTest::newRow("no image") << QSize() << 100.0 << 100.0 << QPointF(0, 0) << false << false
                                  << QRectF();
    }

    void planRectFollowsThePlacement()
    {
        QFETCH(QSize, image);
        QFETCH(double, xScale);
        QFETCH(double, yScale);
        QFETCH(QPointF, offset);
        QFETCH(bool, flipX);
        QFETCH(bool, flipY);
        QFETCH(QRectF, expected);

        ViewSettings *s = settings();
        s->setFloorplanPixmap(image.isValid() ? plan(image.width(), image.height()) : QPixmap());
        s->setFloorplanXScale(xScale);
        s->setFloorplanYScale(yScale);
        s->setFloorplanXOffset(offset.x());
        s->setFloorplanYOffset(offset.y());
        s->floorplanFlipX(flipX);
        s->floorplanFlipY(flipY);

        QVERIFY2(sameRect(m_minimap->planRect(), expected),
                 qPrintable(text(m_minimap->planRect())));
        if (!expected.isEmpty()) {
            QVERIFY(sameRect(m_minimap->sceneRect(), expected));
            verifyPlanFitted();
        }
    }

    // Without a floor plan the minimap is empty: no plan, no rectangle.
    void emptyWithoutAFloorplan()
    {
        settings()->setFloorplanPixmap(QPixmap());
        const QImage image = render();
        const QRgb background = image.pixel(0, 0);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                QVERIFY2(image.pixel(x, y) == background,
                         qPrintable(QString("drawn at %1, %2").arg(x).arg(y)));
    }

    // The plan fills the minimap the same way up as the main view shows it
    // (upright: image row 0 at the top), with the area the main view shows
    // framed in red over it.
    void showsThePlanAndTheMainViewsArea()
    {
        verifyPlanFitted();
        const QImage image = render();
        // Image rows 0..99 lie at scene y 4..5: the top strip on screen.
        QVERIFY(isGreen(image.pixel(at(QPointF(0.5, 4.5)))));
        QVERIFY(isBlue(image.pixel(at(QPointF(0.5, 0.5)))));
        QVERIFY(at(QPointF(0.5, 4.5)).y() < at(QPointF(0.5, 0.5)).y());
        verifyFrame(image, mainView()->shownRect());
    }

    // The frame is exactly the area the main view shows: its viewport's
    // shape differs from the rectangle it was given, so it shows more in
    // one direction, and so does the frame.
    void frameIsTheMainViewsVisibleArea()
    {
        const QRectF given = mainView()->visibleRect();
        const QRectF shown = mainView()->shownRect();
        const QSizeF viewport = mainView()->viewport()->size();
        const bool wider = shown.width() > given.width() + 0.5;
        const bool taller = shown.height() > given.height() + 0.5;
        QVERIFY2(wider != taller, qPrintable(text(shown)));
        // The shown area has the viewport's shape and holds the given
        // rectangle in its middle.
        QVERIFY(qAbs(shown.width() / shown.height() - viewport.width() / viewport.height()) < 1e-6);
        // (The view scrolls by whole pixels.)
        const double mainPixel = shown.width() / viewport.width();
        QVERIFY2(QLineF(shown.center(), given.center()).length() < 2 * mainPixel,
                 qPrintable(text(shown)));
        QVERIFY(shown.adjusted(-2 * mainPixel, -2 * mainPixel, 2 * mainPixel, 2 * mainPixel)
                    .contains(given));
        const QRectF viewportInScene
            = mainView()->mapToScene(mainView()->viewport()->rect()).boundingRect();
        QVERIFY2(sameRect(viewportInScene, shown, 2 * mainPixel),
                 qPrintable(text(viewportInScene)));

        const QImage image = render();
        verifyFrame(image, shown);
        // The given rectangle's sides in the longer direction lie inside
        // the frame, with no red on them.
        const QPointF sides[] = {wider ? QPointF(given.left(), given.center().y())
                                       : QPointF(given.center().x(), given.top()),
                                 wider ? QPointF(given.right(), given.center().y())
                                       : QPointF(given.center().x(), given.bottom())};
        for (const QPointF &side : sides)
            QVERIFY2(!near(image, at(side), 2, isRed),
                     qPrintable(QString("red at %1, %2").arg(side.x()).arg(side.y())));

        // A main view of another shape shows another area: the frame
        // follows at once.
        QWidget *window = RTLSDisplayApplication::instance()->mainWindow();
        const QSize before = window->size();
        window->resize(wider ? 700 : 1900, wider ? 900 : 500);
        QTRY_VERIFY(QLineF(mainView()->shownRect().topLeft(), shown.topLeft()).length() > 0.5);
        QTRY_VERIFY(frameDrawn(render(), mainView()->shownRect()));
        verifyFrame(render(), mainView()->shownRect());
        window->resize(before);
        QTRY_VERIFY(QLineF(mainView()->shownRect().topLeft(), shown.topLeft()).length() < 1e-6);
    }

    // Each change of the main view's rectangle repaints the minimap, and
    // the frame moves with it.
    void followsTheMainView()
    {
        PaintCounter counter;
        viewport()->installEventFilter(&counter);
        QTest::qWait(20);
        counter.paints = 0;

        mainView()->setVisibleRect(QRectF(6, 2.5, 3, 2));
        QTRY_VERIFY(counter.paints > 0);
        const QImage image = viewport()->grab().toImage();
        verifyFrame(image, mainView()->shownRect());
        QVERIFY(!near(image, at(QPointF(2, 2)), 3, isRed));

        counter.paints = 0;
        mainView()->translateView(-5, 0);
        QTRY_VERIFY(counter.paints > 0);
        viewport()->removeEventFilter(&counter);
    }

    // Pressing centres the main view on the pressed point, keeping its
    // size; the centre of the minimap is the plan's centre.
    void pressCentresTheMainView_data()
    {
        QTest::addColumn<bool>("atMinimapCentre");
        QTest::addColumn<QPointF>("target");

        QTest::newRow("centre of the minimap") << true << QPointF(5, 2.5);
        QTest::newRow("a corner of the plan") << false << QPointF(1, 4);
        QTest::newRow("outside the plan") << false << QPointF(9.5, 0.2);
    }

    void pressCentresTheMainView()
    {
        QFETCH(bool, atMinimapCentre);
        QFETCH(QPointF, target);

        const QSizeF size = mainView()->visibleRect().size();
        QSignalSpy changed(mainView(), &GraphicsView::visibleRectChanged);
        press(atMinimapCentre ? viewport()->rect().center() : at(target));

        QCOMPARE(changed.count(), 1);
        const QRectF now = mainView()->visibleRect();
        QVERIFY2(QLineF(now.center(), target).length() < 1.5 * pixel(), qPrintable(text(now)));
        QCOMPARE(now.size(), size);
        // What the main view shows is centred there too, and the frame
        // around it.
        const QRectF shown = mainView()->shownRect();
        QVERIFY2(QLineF(shown.center(), target).length() < 1.5 * pixel(), qPrintable(text(shown)));
        verifyFrame(render(), shown);
        release(atMinimapCentre ? viewport()->rect().center() : at(target));
        QCOMPARE(mainView()->visibleRect(), now);
    }

    // Dragging keeps the main view centred under the pointer.
    void dragMovesTheMainView()
    {
        const QSizeF size = mainView()->visibleRect().size();
        press(at(QPointF(2, 2)));
        move(at(QPointF(4, 3)));
        QVERIFY(QLineF(mainView()->visibleRect().center(), QPointF(4, 3)).length() < 1.5 * pixel());
        move(at(QPointF(7, 1)));
        QVERIFY(QLineF(mainView()->visibleRect().center(), QPointF(7, 1)).length() < 1.5 * pixel());
        release(at(QPointF(7, 1)));
        QCOMPARE(mainView()->visibleRect().size(), size);

        // Without a button a move does nothing.
        const QRectF after = mainView()->visibleRect();
        move(at(QPointF(1, 1)));
        QCOMPARE(mainView()->visibleRect(), after);
    }

    // The wheel zooms the main view about its own centre, the other way
    // round from the main view's own wheel, within 1 m to 500 m.
    void wheelZoomsTheMainView_data()
    {
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<int>("angle");
        QTest::addColumn<QSizeF>("expected");

        QTest::newRow("forward shows more")
            << QRectF(2, 1, 4, 2) << 120 << QSizeF(4 * 1.259921, 2 * 1.259921);
        QTest::newRow("back shows less")
            << QRectF(2, 1, 4, 2) << -120 << QSizeF(4 * 0.793701, 2 * 0.793701);
        QTest::newRow("three notches forward") << QRectF(0, 0, 10, 5) << 360 << QSizeF(20, 10);
        QTest::newRow("stops at 500 m")
            << QRectF(0, 0, 450, 300) << 120 << QSizeF(500, 300 * 1.259921);
        QTest::newRow("stops at 1 m") << QRectF(0, 0, 1.1, 4) << -120 << QSizeF(1, 4 * 0.793701);
    }

    void wheelZoomsTheMainView()
    {
        QFETCH(QRectF, start);
        QFETCH(int, angle);
        QFETCH(QSizeF, expected);

        mainView()->setVisibleRect(start);
        QSignalSpy changed(mainView(), &GraphicsView::visibleRectChanged);
        wheel(QPoint(10, 10), angle);

        QCOMPARE(changed.count(), 1);
        const QRectF now = mainView()->visibleRect();
        QVERIFY2(qAbs(now.width() / expected.width() - 1) < 1e-6
                     && qAbs(now.height() / expected.height() - 1) < 1e-6,
                 qPrintable(text(now)));
        // The centre stays while no limit bites.
        if (qAbs(now.width() / start.width() - now.height() / start.height()) < 1e-9)
            QVERIFY(QLineF(now.center(), start.center()).length() < 1e-9);
    }

    // Resizing and placement changes fit the whole plan again.
    void refitsOnResizeAndPlacement()
    {
        m_minimap->resize(200, 400);
        QTRY_VERIFY(viewport()->width() < 250);
        verifyPlanFitted();
        QVERIFY(qAbs(pixel() * viewport()->width() - 10) < 0.5);

        settings()->setFloorplanXScale(50);
        QVERIFY(sameRect(m_minimap->planRect(), QRectF(0, 0, 20, 5)));
        verifyPlanFitted();
        QVERIFY(qAbs(pixel() * viewport()->width() - 20) < 0.5);
    }
};

VELA_STATION_TEST_MAIN(TestMinimap)

#include "test_minimap.moc"

#include <QApplication>
#include <QInputDialog>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTableView>
#include <QTimer>
#include <QtTest>

#include <cmath>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/origin_tool.h"
#include "display/rubber_band_tool.h"
#include "display/scale_tool.h"
#include "config/view_settings.h"
#include "support/station_test_main.h"
#include "rendered_pixels.h"

namespace {

// What one "Distance" dialog showed.
struct DialogSeen
{
    QString title;
    QString label;
    double value = 0;
    double minimum = 0;
    double maximum = 0;
    int decimals = 0;
    QWidget *parent = nullptr;
};

// Answers each modal input dialog as soon as it is up, in order, with the
// given distances; an invalid entry cancels the dialog. A dialog beyond the
// list is cancelled as well, and still recorded.
class DistanceAnswerer : public QObject
{
public:
    explicit DistanceAnswerer(QVariantList answers)
        : m_answers(std::move(answers))
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            auto *dialog = qobject_cast<QInputDialog *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            m_seen.append({dialog->windowTitle(), dialog->labelText(), dialog->doubleValue(),
                           dialog->doubleMinimum(), dialog->doubleMaximum(),
                           dialog->doubleDecimals(), dialog->parentWidget()});
            const QVariant answer = m_answers.isEmpty() ? QVariant() : m_answers.takeFirst();
            if (answer.isValid()) {
                dialog->setDoubleValue(answer.toDouble());
                dialog->accept();
            } else {
                dialog->reject();
            }
        });
        m_timer.start(20);
    }
    const QList<DialogSeen> &seen() const { return m_seen; }

private:
    QTimer m_timer;
    QVariantList m_answers;
    QList<DialogSeen> m_seen;
};

bool samePoint(QPointF a, QPointF b, double tolerance = 1e-9)
{
    return QLineF(a, b).length() <= tolerance;
}

QString text(QPointF p)
{
    return QString("(%1, %2)").arg(p.x(), 0, 'g', 12).arg(p.y(), 0, 'g', 12);
}

} // namespace

class TestTools : public QObject
{
    Q_OBJECT

    MainWindow *window() { return RTLSDisplayApplication::instance()->mainWindow(); }
    GraphicsView *view() { return RTLSDisplayApplication::instance()->graphicsView(); }
    ViewSettings *settings() { return RTLSDisplayApplication::instance()->viewSettings(); }
    QWidget *viewport() { return view()->viewport(); }
    QPointF sceneAt(QPoint p) { return view()->mapToScene(p); }

    // Mouse input goes through the main window, as the platform delivers it.
    QPoint inWindow(QPoint p) { return viewport()->mapTo(window(), p); }
    void press(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::mousePress(window()->windowHandle(), b, m, inWindow(p));
    }
    void release(Qt::MouseButton b, QPoint p)
    {
        QTest::mouseRelease(window()->windowHandle(), b, Qt::NoModifier, inWindow(p));
    }
    void click(Qt::MouseButton b, QPoint p)
    {
        press(b, p);
        release(b, p);
    }
    void move(QPoint p) { QTest::mouseMove(window()->windowHandle(), inWindow(p)); }
    // Moves the pointer itself; the platform turns this into a move event
    // carrying the buttons held, and the tools' overlays read it.
    void movePointer(QPoint p) { QCursor::setPos(viewport()->mapToGlobal(p)); }

    // A tool made the way the settings panel makes it.
    template<typename Tool, typename... Args>
    QPointer<Tool> startTool(Args... args)
    {
        auto *tool = new Tool(args..., settings());
        connect(tool, &AbstractTool::done, tool, &QObject::deleteLater);
        view()->setTool(tool);
        return tool;
    }

    QImage render()
    {
        view()->scene()->update();
        return viewport()->grab().toImage();
    }

private slots:
    void initTestCase()
    {
        window()->showNormal();
        window()->setGeometry(50, 50, 1100, 800);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY(viewport()->width() > 300 && viewport()->height() > 300);
        // A first start shows every anchor; their discs and labels would
        // mix with what the tools draw, so their boxes are unticked.
        QAbstractItemModel *anchors
            = RTLSDisplayApplication::instance()->graphicsWidget()->anchorTable()->model();
        for (int row = 0; row < anchors->rowCount(); ++row)
            QVERIFY(anchors->setData(anchors->index(row, 0), Qt::Unchecked, Qt::CheckStateRole));
    }

    // A 400 x 300 pixel plan at 100 pixels per metre, placed at the origin.
    void init()
    {
        ViewSettings *s = settings();
        QPixmap plan(400, 300);
        plan.fill(QColor(200, 220, 255));
        s->setFloorplanPixmap(plan);
        s->setFloorplanXScale(100);
        s->setFloorplanYScale(100);
        s->setFloorplanXOffset(0);
        s->setFloorplanYOffset(0);
        s->floorplanFlipX(false);
        s->floorplanFlipY(false);
        s->setShowFloorplan(true);
        s->setShowGrid(false);
        view()->setTool(nullptr);
        view()->setVisibleRect(QRectF(-1, -1, 6, 6));
        QTest::qWait(0);
    }

    void cleanup() { view()->setTool(nullptr); }

    // The clicked scene point names an image pixel; that pixel becomes the
    // origin, and the view moves by the same amount.
    void originToolMakesTheClickedImagePointTheOrigin_data()
    {
        QTest::addColumn<QPointF>("click");
        QTest::addColumn<double>("xScale");
        QTest::addColumn<double>("yScale");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<bool>("flipX");
        QTest::addColumn<bool>("flipY");
        QTest::addColumn<QPointF>("expectedOffset");

        // The plan stands upright: image rows count down the scene's y.
        QTest::newRow("plain plan") << QPointF(2, 3) << 100.0 << 100.0 << QPointF(0, 0) << false
                                    << false << QPointF(200, -300);
        QTest::newRow("already offset, uneven scales")
            << QPointF(1, -0.5) << 50.0 << 200.0 << QPointF(40, 120) << false << false
            << QPointF(90, 220);
        // Flip X mirrors left-right (negates scene x), flip Y top-bottom.
        QTest::newRow("flip X") << QPointF(-2, -3) << 100.0 << 100.0 << QPointF(0, 0) << true
                                << false << QPointF(200, 300);
        QTest::newRow("flip Y") << QPointF(2, 3) << 100.0 << 100.0 << QPointF(10, 0) << false
                                << true << QPointF(210, 300);
    }

    void originToolMakesTheClickedImagePointTheOrigin()
    {
        QFETCH(QPointF, click);
        QFETCH(double, xScale);
        QFETCH(double, yScale);
        QFETCH(QPointF, offset);
        QFETCH(bool, flipX);
        QFETCH(bool, flipY);
        QFETCH(QPointF, expectedOffset);

        ViewSettings *s = settings();
        s->setFloorplanXScale(xScale);
        s->setFloorplanYScale(yScale);
        s->setFloorplanXOffset(offset.x());
        s->setFloorplanYOffset(offset.y());
        s->floorplanFlipX(flipX);
        s->floorplanFlipY(flipY);
        const QRectF start = view()->visibleRect();

        QPointer<OriginTool> tool = startTool<OriginTool>();
        QSignalSpy done(tool.data(), &AbstractTool::done);
        tool->clicked(click);

        QVERIFY2(samePoint(QPointF(s->floorplanXOffset(), s->floorplanYOffset()), expectedOffset),
                 qPrintable(text(QPointF(s->floorplanXOffset(), s->floorplanYOffset()))));
        QVERIFY(samePoint(s->floorplanTransform().map(expectedOffset), QPointF(0, 0)));
        QCOMPARE(s->floorplanXScale(), xScale);
        QCOMPARE(s->floorplanYScale(), yScale);
        QVERIFY(samePoint(view()->visibleRect().topLeft(), start.topLeft() - click));
        QCOMPARE(view()->visibleRect().size(), start.size());
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(view()->tool(), nullptr);
        QTRY_VERIFY(tool.isNull());
    }

    // Clicked with the mouse, the image pixel under the cursor becomes the
    // origin and the plan keeps its place on screen.
    void originToolClickKeepsThePlanOnScreen()
    {
        QPointer<OriginTool> tool = startTool<OriginTool>();
        QCOMPARE(view()->cursor().shape(), Qt::CrossCursor);
        const QPoint at(viewport()->width() / 3, viewport()->height() / 2);
        const QPointF clicked = sceneAt(at);
        const QTransform before = settings()->floorplanTransform();
        const QPointF imagePoint = before.inverted().map(clicked);
        // Image corners and the clicked pixel on screen.
        const QPolygonF imagePoints(
            {imagePoint, QPointF(0, 0), QPointF(400, 0), QPointF(400, 300)});
        QPolygonF onScreen;
        for (const QPointF &p : imagePoints)
            onScreen << view()->mapFromScene(before.map(p));

        click(Qt::LeftButton, at);

        QCOMPARE(view()->tool(), nullptr);
        QTRY_VERIFY(tool.isNull());
        QCOMPARE(view()->cursor().shape(), Qt::ArrowCursor);
        QVERIFY(samePoint(QPointF(settings()->floorplanXOffset(), settings()->floorplanYOffset()),
                          imagePoint));
        QVERIFY(samePoint(settings()->floorplanTransform().map(imagePoint), QPointF(0, 0)));
        // They stay where they were on screen, within the toolkit's rounding
        // to whole pixels.
        for (int i = 0; i < imagePoints.size(); ++i) {
            const QPointF now
                = view()->mapFromScene(settings()->floorplanTransform().map(imagePoints[i]));
            QVERIFY2(samePoint(onScreen[i], now, 1.5),
                     qPrintable(text(imagePoints[i]) + " moved from " + text(onScreen[i]) + " to "
                                + text(now)));
        }
    }

    // A placement that is not a number (a broken configuration file) names
    // no image point: nothing is set and the tool ends unsuccessfully.
    void originToolRefusesAPlacementThatIsNotANumber()
    {
        settings()->setFloorplanXScale(qQNaN());
        const QRectF start = view()->visibleRect();
        QPointer<OriginTool> tool = startTool<OriginTool>();
        QSignalSpy done(tool.data(), &AbstractTool::done);
        tool->clicked(QPointF(1, 1));

        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(settings()->floorplanXOffset(), 0.0);
        QCOMPARE(settings()->floorplanYOffset(), 0.0);
        QCOMPARE(view()->visibleRect(), start);
        QTRY_VERIFY(tool.isNull());
    }

    // A drag with the origin tool pans and sets nothing; the tool stays.
    void originToolDragOnlyPans()
    {
        QPointer<OriginTool> tool = startTool<OriginTool>();
        const QRectF start = view()->visibleRect();
        press(Qt::LeftButton, QPoint(200, 200));
        move(QPoint(220, 210));
        move(QPoint(260, 240));
        release(Qt::LeftButton, QPoint(260, 240));

        QVERIFY(view()->visibleRect() != start);
        QCOMPARE(settings()->floorplanXOffset(), 0.0);
        QCOMPARE(settings()->floorplanYOffset(), 0.0);
        QCOMPARE(view()->tool(), tool.data());
    }

    // Only the chosen axis counts: points 3 m apart on x and 4 m on y.
    void scaleToolSetsTheScaleFromTheTypedDistance_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<double>("typed");
        QTest::addColumn<double>("measured");
        QTest::addColumn<double>("xScale");
        QTest::addColumn<double>("yScale");

        QTest::newRow("x, twice the distance halves the scale")
            << int(ScaleTool::XAxis) << 6.0 << 3.0 << 50.0 << 100.0;
        QTest::newRow("x, a third of it") << int(ScaleTool::XAxis) << 1.0 << 3.0 << 300.0 << 100.0;
        QTest::newRow("y") << int(ScaleTool::YAxis) << 2.0 << 4.0 << 100.0 << 200.0;
        QTest::newRow("y, matching distance keeps it")
            << int(ScaleTool::YAxis) << 4.0 << 4.0 << 100.0 << 100.0;
    }

    void scaleToolSetsTheScaleFromTheTypedDistance()
    {
        QFETCH(int, axis);
        QFETCH(double, typed);
        QFETCH(double, measured);
        QFETCH(double, xScale);
        QFETCH(double, yScale);

        QPointer<ScaleTool> tool = startTool<ScaleTool>(ScaleTool::Axis(axis));
        QSignalSpy done(tool.data(), &AbstractTool::done);
        DistanceAnswerer answerer({typed});
        tool->clicked(QPointF(1, 1));
        QVERIFY(answerer.seen().isEmpty());
        tool->clicked(QPointF(4, 5));

        QCOMPARE(answerer.seen().size(), 1);
        const DialogSeen &dialog = answerer.seen().first();
        QCOMPARE(dialog.title, QStringLiteral("Distance"));
        QCOMPARE(dialog.label, QStringLiteral("Distance between the two points"));
        QCOMPARE(dialog.value, measured);
        QCOMPARE(dialog.minimum, 0.0);
        QCOMPARE(dialog.maximum, 1000.0);
        QCOMPARE(dialog.decimals, 3);
        QCOMPARE(dialog.parent, static_cast<QWidget *>(window()));

        QVERIFY(qAbs(settings()->floorplanXScale() - xScale) < 1e-9);
        QVERIFY(qAbs(settings()->floorplanYScale() - yScale) < 1e-9);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(view()->tool(), nullptr);
        QTRY_VERIFY(tool.isNull());
    }

    // The whole gesture with the mouse: after the correction the plan reads
    // the typed distance between the two clicked image points.
    void scaleToolByMouse()
    {
        QPointer<ScaleTool> tool = startTool<ScaleTool>(ScaleTool::XAxis);
        QCOMPARE(view()->cursor().shape(), Qt::CrossCursor);
        const QPoint a(100, 300), b(500, 200);
        const QTransform before = settings()->floorplanTransform();
        const QPointF imageA = before.inverted().map(sceneAt(a));
        const QPointF imageB = before.inverted().map(sceneAt(b));
        DistanceAnswerer answerer({2.5});

        click(Qt::LeftButton, a);
        QVERIFY(answerer.seen().isEmpty());
        click(Qt::LeftButton, b);

        QCOMPARE(answerer.seen().size(), 1);
        QVERIFY(qAbs(answerer.seen().first().value - std::abs(sceneAt(b).x() - sceneAt(a).x()))
                < 1e-3);
        const QTransform after = settings()->floorplanTransform();
        QVERIFY(qAbs(std::abs(after.map(imageB).x() - after.map(imageA).x()) - 2.5) < 1e-3);
        QCOMPARE(settings()->floorplanYScale(), 100.0);
        QCOMPARE(view()->tool(), nullptr);
        QTRY_VERIFY(tool.isNull());
    }

    // A cancelled dialog changes nothing but still ends the tool.
    void scaleToolDialogCancelledKeepsTheScale()
    {
        QPointer<ScaleTool> tool = startTool<ScaleTool>(ScaleTool::YAxis);
        QSignalSpy done(tool.data(), &AbstractTool::done);
        DistanceAnswerer answerer({QVariant()});
        tool->clicked(QPointF(0, 0));
        tool->clicked(QPointF(0, 2));

        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(settings()->floorplanXScale(), 100.0);
        QCOMPARE(settings()->floorplanYScale(), 100.0);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QTRY_VERIFY(tool.isNull());
    }

    // A second click at the same coordinate on the chosen axis measures
    // nothing: it is ignored, no dialog opens, and the next click is the
    // second point, measured from the first.
    void scaleToolIgnoresASecondPointAtTheSameCoordinate_data()
    {
        QTest::addColumn<int>("axis");
        QTest::addColumn<QPointF>("first");
        QTest::addColumn<QPointF>("same");
        QTest::addColumn<QPointF>("second");
        QTest::addColumn<double>("measured");

        QTest::newRow("x, other y")
            << int(ScaleTool::XAxis) << QPointF(1, 1) << QPointF(1, 4) << QPointF(3, 4) << 2.0;
        QTest::newRow("x, the same point")
            << int(ScaleTool::XAxis) << QPointF(1, 1) << QPointF(1, 1) << QPointF(0, 1) << 1.0;
        QTest::newRow("y, other x")
            << int(ScaleTool::YAxis) << QPointF(2, -1) << QPointF(5, -1) << QPointF(5, 3) << 4.0;
    }

    void scaleToolIgnoresASecondPointAtTheSameCoordinate()
    {
        QFETCH(int, axis);
        QFETCH(QPointF, first);
        QFETCH(QPointF, same);
        QFETCH(QPointF, second);
        QFETCH(double, measured);

        QPointer<ScaleTool> tool = startTool<ScaleTool>(ScaleTool::Axis(axis));
        QSignalSpy done(tool.data(), &AbstractTool::done);
        DistanceAnswerer answerer({measured * 2});
        tool->clicked(first);
        tool->clicked(same);

        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(done.count(), 0);
        QCOMPARE(view()->tool(), tool.data());
        QCOMPARE(settings()->floorplanXScale(), 100.0);
        QCOMPARE(settings()->floorplanYScale(), 100.0);

        tool->clicked(second);
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().value, measured);
        const double scale = axis == ScaleTool::XAxis ? settings()->floorplanXScale()
                                                      : settings()->floorplanYScale();
        QVERIFY(qAbs(scale - 50.0) < 1e-9);
        QCOMPARE(done.count(), 1);
    }

    // A confirmed distance of 0 would make the scale infinite: the dialog
    // asks again, and only a positive distance or a cancel ends it.
    void scaleToolAsksAgainForAZeroDistance_data()
    {
        QTest::addColumn<QVariantList>("answers");
        QTest::addColumn<int>("dialogs");
        QTest::addColumn<double>("xScale");

        QTest::newRow("zero, then a distance") << QVariantList{0.0, 6.0} << 2 << 50.0;
        QTest::newRow("zero twice, then a distance") << QVariantList{0.0, 0.0, 1.5} << 3 << 200.0;
        QTest::newRow("zero, then cancelled") << QVariantList{0.0, QVariant()} << 2 << 100.0;
    }

    void scaleToolAsksAgainForAZeroDistance()
    {
        QFETCH(QVariantList, answers);
        QFETCH(int, dialogs);
        QFETCH(double, xScale);

        QPointer<ScaleTool> tool = startTool<ScaleTool>(ScaleTool::XAxis);
        QSignalSpy done(tool.data(), &AbstractTool::done);
        DistanceAnswerer answerer(answers);
        tool->clicked(QPointF(-1, 0));
        tool->clicked(QPointF(2, 0));

        QCOMPARE(answerer.seen().size(), dialogs);
        for (const DialogSeen &dialog : answerer.seen())
            QCOMPARE(dialog.value, 3.0);
        const double scale = settings()->floorplanXScale();
        QVERIFY(std::isfinite(scale) && scale > 0);
        QVERIFY(qAbs(scale - xScale) < 1e-9);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
    }

    // A scale that is 0 already (a cleared plan) cannot be corrected by a
    // ratio; it is left alone rather than made 0 or infinite again.
    void scaleToolLeavesAZeroScaleAlone()
    {
        settings()->setFloorplanXScale(0);
        QPointer<ScaleTool> tool = startTool<ScaleTool>(ScaleTool::XAxis);
        DistanceAnswerer answerer({2.0});
        tool->clicked(QPointF(0, 0));
        tool->clicked(QPointF(1, 0));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(settings()->floorplanXScale(), 0.0);
        QTRY_VERIFY(tool.isNull());
    }

    // Escape or a right-click after the first point cancels: no dialog, no
    // change, the tool ends unsuccessfully and is deleted.
    void scaleToolCancelledAfterTheFirstPoint_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::newRow("Escape") << true;
        QTest::newRow("right-click") << false;
    }

    void scaleToolCancelledAfterTheFirstPoint()
    {
        QFETCH(bool, byEscape);

        QPointer<ScaleTool> tool = startTool<ScaleTool>(ScaleTool::XAxis);
        QSignalSpy done(tool.data(), &AbstractTool::done);
        DistanceAnswerer answerer({1.0});
        click(Qt::LeftButton, QPoint(100, 100));
        if (byEscape)
            QTest::keyClick(view(), Qt::Key_Escape);
        else
            click(Qt::RightButton, QPoint(300, 100));

        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(view()->tool(), nullptr);
        QTRY_VERIFY(tool.isNull());

        // The next clicks belong to no tool: they set nothing.
        click(Qt::LeftButton, QPoint(400, 100));
        QVERIFY(answerer.seen().isEmpty());
        QCOMPARE(settings()->floorplanXScale(), 100.0);
    }

    // After a cancel the tool starts again from its first point.
    void scaleToolStartsAgainAfterCancel()
    {
        ScaleTool tool(ScaleTool::XAxis, settings());
        QSignalSpy done(&tool, &AbstractTool::done);
        tool.clicked(QPointF(0, 0));
        tool.cancel();
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);

        DistanceAnswerer answerer({1.0});
        tool.clicked(QPointF(5, 0));
        QVERIFY(answerer.seen().isEmpty());
        tool.clicked(QPointF(7, 0));
        QCOMPARE(answerer.seen().size(), 1);
        QCOMPARE(answerer.seen().first().value, 2.0);
        QVERIFY(qAbs(settings()->floorplanXScale() - 200.0) < 1e-9);
    }

    // After the first point the overlay line follows the pointer even with
    // no button held: such moves must reach the view (the view's mouse
    // tracking carries over to its viewport), which repaints.
    void scaleToolLineFollowsThePointer()
    {
        settings()->setShowFloorplan(false);
        settings()->setShowOrigin(false);
        PaintCounter counter;
        viewport()->installEventFilter(&counter);
        QPointer<ScaleTool> tool = startTool<ScaleTool>(ScaleTool::XAxis);
        const QPoint first(150, 150), end(450, 350), later(300, 450);
        movePointer(first);
        click(Qt::LeftButton, first);
        QCOMPARE(view()->tool(), tool.data());

        QTest::qWait(50);
        counter.paints = 0;
        movePointer(end);
        QTRY_VERIFY(counter.paints > 0);
        QImage image = viewport()->grab().toImage();
        QVERIFY(near(image, first, 2, isBlack));
        QVERIFY(near(image, (first + end) / 2, 2, isBlack));
        QVERIFY(near(image, end, 2, isBlack));

        counter.paints = 0;
        movePointer(later);
        QTRY_VERIFY(counter.paints > 0);
        image = viewport()->grab().toImage();
        QVERIFY(near(image, (first + later) / 2, 2, isBlack));
        QVERIFY(!near(image, (first + end) / 2, 3, isBlack));
        viewport()->removeEventFilter(&counter);
    }

    // Before the first point there is no line.
    void scaleToolDrawsNothingBeforeTheFirstPoint()
    {
        settings()->setShowFloorplan(false);
        settings()->setShowOrigin(false);
        startTool<ScaleTool>(ScaleTool::YAxis);
        movePointer(QPoint(300, 300));
        QImage image = render();
        for (int y = 0; y < image.height(); y += 2)
            for (int x = 0; x < image.width(); x += 2)
                QVERIFY2(!isBlack(image.pixel(x, y)),
                         qPrintable(QString("black at %1, %2").arg(x).arg(y)));
    }

    // Control + drag: the view makes a rubber band that takes the gesture,
    // draws the dragged rectangle and ends on release; the view and the
    // scene stay as they were.
    void rubberBandDrawsTheDraggedRectangleAndChangesNothing()
    {
        settings()->setShowFloorplan(false);
        settings()->setShowOrigin(false);
        const QRectF start = view()->visibleRect();
        const int items = view()->scene()->items().size();
        const QPoint a(150, 120), b(450, 380);
        movePointer(a);
        const QImage before = render();

        press(Qt::LeftButton, a, Qt::ControlModifier);
        QPointer<RubberBandTool> band = qobject_cast<RubberBandTool *>(view()->tool());
        QVERIFY(band);
        QCOMPARE(band->parent(), view());
        QVERIFY(samePoint(band->startPoint(), sceneAt(a)));
        QSignalSpy done(band.data(), &AbstractTool::done);

        movePointer((a + b) / 2);
        movePointer(b);
        const QImage during = render();
        QVERIFY2(during.pixel((a + b) / 2) != before.pixel((a + b) / 2),
                 "no band inside the dragged rectangle");
        QCOMPARE(during.pixel(a - QPoint(20, 20)), before.pixel(a - QPoint(20, 20)));
        QCOMPARE(during.pixel(b + QPoint(20, 20)), before.pixel(b + QPoint(20, 20)));
        QCOMPARE(view()->visibleRect(), start);

        release(Qt::LeftButton, b);
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), true);
        QCOMPARE(view()->tool(), nullptr);
        QTRY_VERIFY(band.isNull());
        QCOMPARE(view()->visibleRect(), start);
        QCOMPARE(view()->scene()->items().size(), items);
        QCOMPARE(render(), before);
    }

    // Escape during the drag cancels the band. The band takes every press,
    // so a right-click ends it like a release. Either way nothing changes.
    void rubberBandEndedEarly_data()
    {
        QTest::addColumn<bool>("byEscape");
        QTest::addColumn<bool>("successful");
        QTest::newRow("Escape cancels") << true << false;
        QTest::newRow("right-click ends") << false << true;
    }

    void rubberBandEndedEarly()
    {
        QFETCH(bool, byEscape);
        QFETCH(bool, successful);
        const QRectF start = view()->visibleRect();
        const QPoint a(200, 200), b(400, 300);

        press(Qt::LeftButton, a, Qt::ControlModifier);
        QPointer<RubberBandTool> band = qobject_cast<RubberBandTool *>(view()->tool());
        QVERIFY(band);
        QSignalSpy done(band.data(), &AbstractTool::done);
        move(b);
        if (byEscape) {
            QTest::keyClick(view(), Qt::Key_Escape);
        } else {
            press(Qt::RightButton, b);
            release(Qt::RightButton, b);
        }
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), successful);
        QCOMPARE(view()->tool(), nullptr);
        release(Qt::LeftButton, b);
        QTRY_VERIFY(band.isNull());
        QCOMPARE(view()->visibleRect(), start);
    }

    // A rubber band started over an active tool replaces it.
    void rubberBandReplacesTheActiveTool()
    {
        QPointer<ScaleTool> scale = startTool<ScaleTool>(ScaleTool::XAxis);
        QSignalSpy done(scale.data(), &AbstractTool::done);
        press(Qt::LeftButton, QPoint(200, 200), Qt::ControlModifier);
        // The scale tool refuses presses, so the view makes the band.
        QVERIFY(qobject_cast<RubberBandTool *>(view()->tool()));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        release(Qt::LeftButton, QPoint(260, 240));
        QCOMPARE(view()->tool(), nullptr);
        QTRY_VERIFY(scale.isNull());
    }
};

VELA_STATION_TEST_MAIN(TestTools)

#include "test_tools.moc"

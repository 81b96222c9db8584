/*
 * Checks a GraphicsView in a real window: the rectangle it shows after zooming, panning, resizing
 * and centring, the way it shares mouse and keys with an active tool, and the grid, floor plan and
 * origin it paints. init() puts the shared settings back to known values, then each test builds a
 * fresh scene and view through makeView(), and cleanup() destroys both. Input enters through
 * press(), move(), release(), wheel() or events sent directly. Results are read from the view's
 * rectangle and signal, the points stored by a RecordingTool, the scene events counted, or the
 * pixels of a rendered image.
 */
#include <QContextMenuEvent>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPolygonF>
#include <QWheelEvent>
#include <QWindow>
#include <QtTest>

#include <cmath>
#include <memory>

#include "display/abstract_tool.h"
#include "display/graphics_view.h"
#include "config/view_settings.h"
#include "rendered_pixels.h"

namespace {

// A tool that records what the view hands it.
class RecordingTool : public AbstractTool
{
    Q_OBJECT
public:
    using AbstractTool::AbstractTool;

    // Answer given to the view's press: true claims the whole gesture for the tool, false leaves
    // it to the view, which then pans on a drag or reports a click.
    bool takesPress = false;
    // When set, the tool ends itself on release by emitting done(), as a one-gesture tool does.
    // Otherwise it stays active until the test or the view ends it.
    bool doneOnRelease = false;
    // Points in the order received, in scene coordinates. Tests compare the complete lists, so an
    // extra or a missing event fails as well as a wrong position.
    QPolygonF presses, moves, releases, clicks;
    int draws = 0;
    QPointF lastDrawCursor;

    QCursor cursor() const override { return QCursor(Qt::CrossCursor); }
    void draw(QPainter *, const QRectF &, const QPointF &cursorPos) override
    {
        ++draws;
        lastDrawCursor = cursorPos;
    }
    void clicked(const QPointF &p) override { clicks << p; }
    bool mousePressEvent(const QPointF &p) override
    {
        presses << p;
        return takesPress;
    }
    void mouseMoveEvent(const QPointF &p) override { moves << p; }
    // The point is stored before done() is emitted, because the slots connected to done() run at
    // once and may drop the tool or schedule its deletion.
    void mouseReleaseEvent(const QPointF &p) override
    {
        releases << p;
        if (doneOnRelease)
            emit done();
    }
};

// A view whose Control + left press makes a RecordingTool as its rubber band.
class BandView : public GraphicsView
{
    Q_OBJECT
public:
    bool bandTakesPress = true;
    // Becomes null by itself when the band is deleted, which is how the tests see the moment of
    // deletion without touching a dead object.
    QPointer<RecordingTool> lastBand;

protected:
    // Called by the view for a Control + left press. The band gets the view as its parent, so it
    // cannot outlive the view even if a test stops halfway; in the normal course it is gone
    // earlier, after done() or a refused press.
    AbstractTool *createRubberBandTool() override
    {
        auto *band = new RecordingTool(this);
        band->takesPress = bandTakesPress;
        band->doneOnRelease = true;
        lastBand = band;
        return band;
    }
};

// Counts what the view passes on to the scene: context menus and keys.
class SceneEventCounter : public QObject
{
public:
    int contextMenus = 0;
    int keyPresses = 0;

protected:
    // Installed on the scene, so it sees an event only if the view passed it on. Returning false
    // lets the scene handle the event as usual; the filter counts and changes nothing.
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::GraphicsSceneContextMenu)
            ++contextMenus;
        else if (event->type() == QEvent::KeyPress)
            ++keyPresses;
        return false;
    }
};

// Lets a braced list be written inside QCOMPARE. The preprocessor splits macro arguments at commas
// within bare braces, but not at commas within the parentheses of this call.
QPolygonF points(std::initializer_list<QPointF> list)
{
    return QPolygonF(QVector<QPointF>(list));
}

} // namespace

class TestGraphicsView : public QObject
{
    Q_OBJECT

    std::unique_ptr<QGraphicsScene> m_scene;
    // Declared after the scene, so it is destroyed before the scene it shows.
    std::unique_ptr<GraphicsView> m_view;
    SceneEventCounter m_sceneEvents;

    // One object serves all tests, so a value set by one would reach the next if init() did not
    // reset it.
    ViewSettings m_settings;
    ViewSettings *settings() { return &m_settings; }

    // Builds a view the way the scene widget does: with a scene, scaled by
    // (1, -1), shown as its own window at a fixed size.
    template<typename View = GraphicsView>
    View *makeView()
    {
        // The old view goes first, since it still points at the old scene.
        m_view.reset();
        m_scene.reset(new QGraphicsScene);
        m_scene->installEventFilter(&m_sceneEvents);
        // The counter outlives the scenes it watches, so its numbers start again with each new
        // view.
        m_sceneEvents.contextMenus = m_sceneEvents.keyPresses = 0;
        auto *view = new View;
        // Ownership passes to m_view at once. The returned pointer only borrows the view, in its
        // exact type, so that a test can reach the members of BandView.
        m_view.reset(view);
        view->setViewSettings(&m_settings);
        view->setScene(m_scene.get());
        view->scale(1, -1);
        view->resize(600, 400);
        view->show();
        // A failed QVERIFY returns only from the function it stands in. The helper therefore
        // reports a window that never appeared as null, and the test's own QVERIFY(makeView())
        // stops the test.
        if (!QTest::qWaitForWindowExposed(view))
            return nullptr;
        return view;
    }

    QWidget *viewport() { return m_view->viewport(); }
    QWindow *window() { return m_view->window()->windowHandle(); }
    // Events sent to a QWindow need window coordinates, while the tests think in viewport pixels;
    // the two differ by any frame around the viewport.
    QPoint inWindow(QPoint p) { return viewport()->mapTo(m_view->window(), p); }
    QPointF sceneAt(QPoint p) { return m_view->mapToScene(p); }
    // One viewport pixel in scene metres.
    double pixel()
    {
        // Measured along x, where the scale is positive. Along y the (1, -1) scale would make the
        // difference negative, and the tolerances built on it useless.
        return m_view->mapToScene(QPoint(1, 0)).x() - m_view->mapToScene(QPoint(0, 0)).x();
    }

    // Mouse input goes through the window, as the platform delivers it,
    // so grabs, button state and context-menu events are real.
    void press(Qt::MouseButton b, QPoint p, Qt::KeyboardModifiers m = Qt::NoModifier)
    {
        QTest::mousePress(window(), b, m, inWindow(p));
    }
    // Sent without modifiers, even after a Control press: once the gesture has begun, Control need
    // not be held for it to end properly.
    void release(Qt::MouseButton b, QPoint p)
    {
        QTest::mouseRelease(window(), b, Qt::NoModifier, inWindow(p));
    }
    void move(QPoint p) { QTest::mouseMove(window(), inWindow(p)); }
    void click(Qt::MouseButton b, QPoint p)
    {
        press(b, p);
        release(b, p);
    }
    // The angle is in eighths of a degree, so 120 is one notch of an ordinary wheel. The event
    // goes straight to the viewport, with a matching global position.
    void wheel(QPoint p, int angle)
    {
        QWheelEvent event(QPointF(p), QPointF(viewport()->mapToGlobal(p)), QPoint(),
                          QPoint(0, angle), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(viewport(), &event);
    }

    // The viewport shows all of r and, in one direction, no more than r.
    void verifyFitted(const QRectF &r)
    {
        // The viewport rarely has the shape of r, so one direction shows more. A 6 m x 6 m
        // rectangle in the 600 x 400 view is tight in height and shows about 9 m in width. That is
        // why r must be contained, with two pixels of slack, but only one direction has to match
        // its size, within eight pixels.
        const QRectF shown = m_view->mapToScene(viewport()->rect()).boundingRect();
        const double px = pixel();
        QVERIFY2(shown.adjusted(-2 * px, -2 * px, 2 * px, 2 * px).contains(r),
                 qPrintable(QString("shown %1,%2 %3x%4")
                                .arg(shown.x())
                                .arg(shown.y())
                                .arg(shown.width())
                                .arg(shown.height())));
        QVERIFY(shown.width() <= r.width() + 8 * px || shown.height() <= r.height() + 8 * px);
    }

    // The tolerance is a distance in scene metres; callers multiply pixel() when they mean screen
    // pixels. A failure here is recorded, but it ends only this helper, and the calling test runs
    // on.
    void verifySamePoint(QPointF actual, QPointF expected, double tolerance)
    {
        QVERIFY2(QLineF(actual, expected).length() <= tolerance,
                 qPrintable(QString("(%1, %2) instead of (%3, %4)")
                                .arg(actual.x())
                                .arg(actual.y())
                                .arg(expected.x())
                                .arg(expected.y())));
    }

    static void verifyRect(const QRectF &actual, const QRectF &expected)
    {
        // An absolute tolerance, so that expected coordinates of 0 are compared as strictly as
        // those of several hundred metres.
        const double e = 1e-9;
        QVERIFY2(qAbs(actual.x() - expected.x()) < e && qAbs(actual.y() - expected.y()) < e
                     && qAbs(actual.width() - expected.width()) < e
                     && qAbs(actual.height() - expected.height()) < e,
                 qPrintable(QString("(%1, %2, %3 x %4) instead of (%5, %6, %7 x %8)")
                                .arg(actual.x())
                                .arg(actual.y())
                                .arg(actual.width())
                                .arg(actual.height())
                                .arg(expected.x())
                                .arg(expected.y())
                                .arg(expected.width())
                                .arg(expected.height())));
    }

    QImage render()
    {
        // grab() paints the viewport synchronously, so a test may change a setting and read the
        // resulting pixels without letting the event loop run in between.
        m_scene->update();
        return viewport()->grab().toImage();
    }

private slots:
    // Qt Test calls this before each test function, and before each row of a data-driven one. It
    // runs ahead of makeView(), so every view starts with no floor plan, a 0.5 m grid and the
    // origin marker on.
    void init()
    {
        ViewSettings *s = settings();
        s->setShowFloorplan(false);
        s->setFloorplanPixmap(QPixmap());
        s->setFloorplanXScale(100);
        s->setFloorplanYScale(100);
        s->setFloorplanXOffset(0);
        s->setFloorplanYOffset(0);
        s->floorplanFlipX(false);
        s->floorplanFlipY(false);
        s->setGridWidth(0.5);
        s->setGridHeight(0.5);
        s->setShowGrid(true);
        s->setShowOrigin(true);
    }

    // Runs after failed tests too. The settings and the event counter are declared after the view
    // and would be destroyed before it, so the view and the scene are emptied here while both
    // still exist.
    void cleanup()
    {
        m_view.reset();
        m_scene.reset();
    }

    void startsOnItsRectangle()
    {
        QVERIFY(makeView());
        // The start rectangle runs from -1 to 5 in both directions.
        QCOMPARE(m_view->visibleRect(), QRectF(-1, -1, 6, 6));
        // QGraphicsView scrolls only within its scene rectangle, even with the scroll bars hidden.
        // This one reaches 500 m to each side of the origin and so bounds how far the view can be
        // moved.
        QCOMPARE(m_view->sceneRect(), QRectF(-500, -500, 1000, 1000));
        QCOMPARE(m_view->objectName(), QStringLiteral("graphicsView"));
        QCOMPARE(m_view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        QCOMPARE(m_view->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
        verifyFitted(m_view->visibleRect());
        // Scene y grows upwards on screen.
        QVERIFY(m_view->mapFromScene(QPointF(0, 1)).y() < m_view->mapFromScene(QPointF(0, 0)).y());
    }

    void resizeRefitsTheSameRectangle()
    {
        QVERIFY(makeView());
        m_view->setVisibleRect(QRectF(2, 3, 10, 4));
        QSignalSpy changed(m_view.get(), &GraphicsView::visibleRectChanged);
        m_view->resize(300, 500);
        // The window system may deliver the new size later, so the test waits for it. The viewport
        // was at most 400 pixels high before, so a height above 450 proves that the resize has
        // arrived.
        QTRY_COMPARE(viewport()->height() > 450, true);
        QCOMPARE(m_view->visibleRect(), QRectF(2, 3, 10, 4));
        verifyFitted(m_view->visibleRect());
        // A resize changes the scale that fits the rectangle, not the rectangle itself, so
        // listeners hear nothing.
        QCOMPARE(changed.count(), 0);
    }

    // Wheel forward zooms in by 2 - 2^(1/3) per notch, back zooms out by
    // 2 - 2^(-1/3), around the scene point under the mouse.
    void wheelZoomKeepsThePointUnderTheMouse_data()
    {
        QTest::addColumn<int>("notches");
        QTest::addColumn<QPoint>("mouse");
        QTest::addColumn<double>("factor");

        QTest::newRow("one forward") << 1 << QPoint(100, 80) << 0.740079;
        QTest::newRow("one back") << -1 << QPoint(520, 330) << 1.206299;
        // Three notches multiply the 6 m width by 0.740079 three times, which leaves about 2.43 m.
        QTest::newRow("three forward, off centre") << 3 << QPoint(450, 60) << 0.740079;
        // Four notches back give 6 x 1.206299^4, about 12.70 m. The mouse stands next to the
        // middle of the 600 x 400 view, where the point under it hardly moves by itself.
        QTest::newRow("four back at the centre") << -4 << QPoint(299, 199) << 1.206299;
    }

    void wheelZoomKeepsThePointUnderTheMouse()
    {
        QFETCH(int, notches);
        QFETCH(QPoint, mouse);
        QFETCH(double, factor);

        QVERIFY(makeView());
        const QRectF start = m_view->visibleRect();
        QSignalSpy changed(m_view.get(), &GraphicsView::visibleRectChanged);

        // Each notch keeps the point under the mouse within a pixel or so
        // (the toolkit scrolls by whole pixels).
        for (int i = 0; i < qAbs(notches); ++i) {
            // Taken anew for every notch, so that the whole-pixel rounding of one scroll does not
            // add up over the series.
            const QPointF under = sceneAt(mouse);
            wheel(mouse, notches > 0 ? 120 : -120);
            verifySamePoint(sceneAt(mouse), under, 1.5 * pixel());
        }

        // The factors in the table have six decimals. Over four notches their rounding grows to a
        // few millionths, which the relative tolerance of 1e-5 covers.
        const double expected = start.width() * std::pow(factor, qAbs(notches));
        QVERIFY(qAbs(m_view->visibleRect().width() / expected - 1) < 1e-5);
        QVERIFY(qAbs(m_view->visibleRect().height() / expected - 1) < 1e-5);
        // One signal per notch, and the last one carries the rectangle that is now shown.
        QCOMPARE(changed.count(), qAbs(notches));
        QCOMPARE(changed.last().at(0).toRectF(), m_view->visibleRect());
        verifyFitted(m_view->visibleRect());
    }

    void wheelZoomStopsAtTheLimits()
    {
        QVERIFY(makeView());
        // The sixth notch would already give 6 x 0.740079^6, about 0.99 m, so ten are enough to
        // hit the lower limit and then press against it.
        for (int i = 0; i < 10; ++i)
            wheel(QPoint(150, 100), 120);
        QCOMPARE(m_view->visibleRect().size(), QSizeF(1, 1));

        // From 1 m it takes 34 notches back to pass 500 m; the remaining ones check that the size
        // stays there. The size is compared without the position, since zooming around an
        // off-centre mouse also shifts the rectangle.
        for (int i = 0; i < 60; ++i)
            wheel(QPoint(150, 100), -120);
        QCOMPARE(m_view->visibleRect().size(), QSizeF(500, 500));
        verifyFitted(m_view->visibleRect());
    }

    // Width and height are clamped to 1..500 m each, independently; the
    // centre keeps its relative place.
    void scaleViewClamps_data()
    {
        QTest::addColumn<QRectF>("start");
        QTest::addColumn<double>("sx");
        QTest::addColumn<double>("sy");
        QTest::addColumn<bool>("aroundCentreOfView");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<QRectF>("expected");

        QTest::newRow("about a corner") << QRectF(10, 10, 20, 20) << 0.5 << 0.5 << false
                                        << QPointF(10, 10) << QRectF(10, 10, 10, 10);
        // x grows from 10 to 20 m around 5, which lay halfway, so the left edge goes to 5 - 10 =
        // -5. y shrinks from 20 to 10 m around 0, which lay on the edge and stays there.
        QTest::newRow("uneven factors") << QRectF(0, 0, 10, 20) << 2.0 << 0.5 << false
                                        << QPointF(5, 0) << QRectF(-5, 0, 20, 10);
        // The height would become 800 and is cut to 500. The centre at 200 lay halfway up, so the
        // edge goes to 200 - 250 = -50. Using the unclamped factor for the position would give
        // -200 instead.
        QTest::newRow("height clamps at 500 alone") << QRectF(0, 0, 2, 400) << 2.0 << 2.0 << false
                                                    << QPointF(1, 200) << QRectF(-1, -50, 4, 500);
        QTest::newRow("width clamps at 1 alone")
            << QRectF(0, 0, 1.5, 8) << 0.5 << 0.5 << false << QPointF(0, 0) << QRectF(0, 0, 1, 4);
        // 6000 m is cut to 500 and 0.006 m is raised to 1, each around 0, which was the middle of
        // the start rectangle.
        QTest::newRow("both clamp") << QRectF(-3, -3, 6, 6) << 1000.0 << 0.001 << false
                                    << QPointF(0, 0) << QRectF(-250, -0.5, 500, 1);
        QTest::newRow("around the view's centre")
            << QRectF(0, 0, 10, 20) << 2.0 << 2.0 << true << QPointF() << QRectF(-5, -10, 20, 40);
    }

    void scaleViewClamps()
    {
        QFETCH(QRectF, start);
        QFETCH(double, sx);
        QFETCH(double, sy);
        QFETCH(bool, aroundCentreOfView);
        QFETCH(QPointF, centre);
        QFETCH(QRectF, expected);

        QVERIFY(makeView());
        m_view->setVisibleRect(start);
        // Created after setVisibleRect(), so that only the signal of the scaling is counted.
        QSignalSpy changed(m_view.get(), &GraphicsView::visibleRectChanged);
        // The overload without a centre scales around the middle of the current view; the row's
        // empty centre point is not used then.
        if (aroundCentreOfView)
            m_view->scaleView(sx, sy);
        else
            m_view->scaleView(sx, sy, centre);
        verifyRect(m_view->visibleRect(), expected);
        QCOMPARE(changed.count(), 1);
        verifyFitted(m_view->visibleRect());
    }

    // The content follows the mouse: the scene point under the press ends
    // under the release, and the first move only starts the pan.
    void leftDragPansByTheDraggedDistance()
    {
        QVERIFY(makeView());
        const QPoint from(300, 200), to(380, 140);
        const QPointF grabbed = sceneAt(from);
        const QRectF start = m_view->visibleRect();
        // Computed before the drag, because sceneAt() gives other results once the view has moved.
        // Dragging right and up moves the visible rectangle left and down, hence from minus to.
        const QPointF expectedShift = sceneAt(from) - sceneAt(to);
        QSignalSpy changed(m_view.get(), &GraphicsView::visibleRectChanged);

        press(Qt::LeftButton, from);
        move(from + QPoint(5, -3));
        // The first move changes the cursor but not the rectangle. Its distance is not lost: the
        // final shift is still measured from the press.
        QCOMPARE(changed.count(), 0);
        QCOMPARE(viewport()->cursor().shape(), Qt::ClosedHandCursor);
        move(from + QPoint(40, -30));
        move(to);
        release(Qt::LeftButton, to);

        // One signal for each of the two moves after the first; the release adds none.
        QCOMPARE(changed.count(), 2);
        // The rectangle is kept in floating point and must match to 1e-9. The point on screen is
        // checked against two pixels below, since scrolling goes by whole pixels.
        verifySamePoint(m_view->visibleRect().topLeft() - start.topLeft(), expectedShift, 1e-9);
        QCOMPARE(m_view->visibleRect().size(), start.size());
        verifySamePoint(sceneAt(to), grabbed, 2 * pixel());
        // The viewport's own cursor is removed, not replaced by an arrow. A widget without one
        // shows its parent's cursor, so a cursor set on the view for a tool becomes visible again.
        QVERIFY(!viewport()->testAttribute(Qt::WA_SetCursor));
    }

    // A press that a scene item takes belongs to the item: dragging moves
    // the item, not the view.
    void dragOnAMovableItemMovesTheItem()
    {
        QVERIFY(makeView());
        auto *item
            = m_scene->addEllipse(QRectF(-0.5, -0.5, 1, 1), QPen(Qt::black), QBrush(Qt::green));
        item->setFlag(QGraphicsItem::ItemIsMovable);
        item->setPos(2, 2);
        // The item's middle in viewport pixels, so that the press lands on the item and not on the
        // empty scene.
        const QPoint onItem = m_view->mapFromScene(QPointF(2, 2));
        const QRectF start = m_view->visibleRect();

        press(Qt::LeftButton, onItem);
        move(onItem + QPoint(10, 10));
        move(onItem + QPoint(30, 20));
        release(Qt::LeftButton, onItem + QPoint(30, 20));

        QCOMPARE(m_view->visibleRect(), start);
        // At about 66 pixels per metre, 30 pixels right and 20 down move the item by roughly +0.45
        // and -0.3 m. The limits of 2.2 and 1.8 leave room for rounding but still show both
        // directions, with y falling as the mouse goes down.
        QVERIFY(item->pos().x() > 2.2);
        QVERIFY(item->pos().y() < 1.8);
    }

    // The requested rectangle is shown 1.4472 times larger around its centre.
    void centerRectLeavesAMargin_data()
    {
        QTest::addColumn<QRectF>("requested");
        QTest::addColumn<QRectF>("expected");

        // 10 x 1.4472 = 14.472 m, half of it to each side of the centre at 5.
        QTest::newRow("10 m square")
            << QRectF(0, 0, 10, 10) << QRectF(5 - 7.236, 5 - 7.236, 14.472, 14.472);
        // Both directions grow by the same factor around the centre (1, 2): 10 m becomes 14.472
        // and 2 m becomes 2.8944. The result keeps its shape and is not squared to fit the window.
        QTest::newRow("wide anchors")
            << QRectF(-4, 1, 10, 2) << QRectF(1 - 7.236, 2 - 1.4472, 14.472, 2.8944);
        // 0.5 x 1.4472 is about 0.72 m, below the lower limit, so 1 m is shown around the centre
        // 3.25, starting at 2.75.
        QTest::newRow("small: at least 1 m") << QRectF(3, 3, 0.5, 0.5) << QRectF(2.75, 2.75, 1, 1);
        // 400 x 1.4472 is about 579 m, above the upper limit, so 500 m is shown around the centre
        // at 0.
        QTest::newRow("large: at most 500 m")
            << QRectF(-200, -200, 400, 400) << QRectF(-250, -250, 500, 500);
    }

    void centerRectLeavesAMargin()
    {
        QFETCH(QRectF, requested);
        QFETCH(QRectF, expected);

        QVERIFY(makeView());
        QSignalSpy changed(m_view.get(), &GraphicsView::visibleRectChanged);
        m_view->centerRect(requested);
        verifyRect(m_view->visibleRect(), expected);
        // The number of signals is left open here; what counts is that the last one carries the
        // final rectangle.
        QVERIFY(!changed.isEmpty());
        QCOMPARE(changed.last().at(0).toRectF(), m_view->visibleRect());
        verifyFitted(m_view->visibleRect());
    }

    // A tool that takes the press gets the whole gesture in scene
    // coordinates; the view does not pan meanwhile.
    void toolTakesTheGestureInSceneCoordinates()
    {
        QVERIFY(makeView());
        RecordingTool tool;
        tool.takesPress = true;
        m_view->setTool(&tool);
        QCOMPARE(m_view->tool(), &tool);
        QCOMPARE(m_view->cursor().shape(), Qt::CrossCursor);

        const QPoint a(120, 90), b(200, 150), c(260, 300);
        // Converted before the press. If the view panned during the gesture, the tool would
        // receive other points and the comparison would fail.
        const QPointF sa = sceneAt(a), sb = sceneAt(b), sc = sceneAt(c);
        const QRectF start = m_view->visibleRect();
        press(Qt::LeftButton, a);
        move(b);
        move(c);
        release(Qt::LeftButton, c);

        QCOMPARE(tool.presses, points({sa}));
        QCOMPARE(tool.moves, points({sb, sc}));
        QCOMPARE(tool.releases, points({sc}));
        QVERIFY(tool.clicks.isEmpty());
        QCOMPARE(m_view->visibleRect(), start);
        QCOMPARE(m_view->tool(), &tool);

        // The overlay is painted with the scene point under the cursor.
        QCursor::setPos(viewport()->mapToGlobal(b));
        // Set to zero first, so that the count covers only the repaint that follows; repaint()
        // paints before it returns.
        tool.draws = 0;
        viewport()->repaint();
        QVERIFY(tool.draws > 0);
        verifySamePoint(tool.lastDrawCursor, sceneAt(b), 1e-9);

        // Finishing clears the tool, its cursor and its overlay.
        emit tool.done(true);
        // done() only detaches the tool. The object belongs to the test and lives on, which is
        // what allows the count of its draws to be checked after another repaint.
        QCOMPARE(m_view->tool(), nullptr);
        QCOMPARE(m_view->cursor().shape(), Qt::ArrowCursor);
        tool.draws = 0;
        viewport()->repaint();
        QCOMPARE(tool.draws, 0);
    }

    // A tool that leaves the press alone gets a click for a release without
    // a drag; a drag pans and clicks nothing.
    void toolThatRefusesThePressGetsClicks()
    {
        QVERIFY(makeView());
        RecordingTool tool;
        // This tool is still set when the test returns, and it dies before the view does. That
        // relies on the view forgetting a deleted tool, which deletedToolIsForgotten() checks.
        m_view->setTool(&tool);

        const QPoint a(150, 120);
        const QPointF sa = sceneAt(a);
        click(Qt::LeftButton, a);
        // The tool is offered the press first, and the click follows on release at the same point.
        QCOMPARE(tool.presses, points({sa}));
        QCOMPARE(tool.clicks, points({sa}));

        const QRectF start = m_view->visibleRect();
        press(Qt::LeftButton, a);
        // As in a pan without a tool, this move starts the drag and the next one shifts the view.
        move(a + QPoint(20, 0));
        move(a + QPoint(60, 10));
        release(Qt::LeftButton, a + QPoint(60, 10));
        // Still the one click from before, so the release that ended the drag was not reported as
        // another.
        QCOMPARE(tool.clicks.size(), 1);
        QVERIFY(tool.moves.isEmpty());
        QVERIFY(m_view->visibleRect() != start);
        QCOMPARE(m_view->tool(), &tool);
    }

    void escapeCancelsTheTool()
    {
        QVERIFY(makeView());
        RecordingTool tool;
        m_view->setTool(&tool);
        QSignalSpy done(&tool, &AbstractTool::done);

        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(done.count(), 1);
        // The argument of done() tells how the tool ended: false means cancelled. A tool that
        // finished its work passes true.
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(m_view->tool(), nullptr);
        // The view used the key up itself. Had it also passed it on, the scene would have reacted
        // to the same Escape.
        QCOMPARE(m_sceneEvents.keyPresses, 0);

        // Without a tool the key goes on to the scene.
        QTest::keyClick(m_view.get(), Qt::Key_Escape);
        QCOMPARE(done.count(), 1);
        QCOMPARE(m_sceneEvents.keyPresses, 1);
    }

    // A right-click cancels the tool and opens no context menu; the next
    // right-click opens it again.
    void rightClickCancelsTheToolWithoutAMenu()
    {
        QVERIFY(makeView());
        RecordingTool tool;
        m_view->setTool(&tool);
        QSignalSpy done(&tool, &AbstractTool::done);

        // Sent through the window, so the platform's own context-menu event follows the click. The
        // test shows that cancelling the tool also holds that later event back.
        click(Qt::RightButton, QPoint(200, 200));
        QCOMPARE(done.count(), 1);
        QCOMPARE(done.at(0).at(0).toBool(), false);
        QCOMPARE(m_view->tool(), nullptr);
        QCOMPARE(m_sceneEvents.contextMenus, 0);

        click(Qt::RightButton, QPoint(200, 200));
        // With no tool left to cancel, the same click reaches the scene as a menu, and done() is
        // not emitted again.
        QCOMPARE(m_sceneEvents.contextMenus, 1);
        QCOMPARE(done.count(), 1);
    }

    // Only the mouse's menu is swallowed. The right press is sent to the
    // viewport directly here, so no menu event follows it by itself.
    void onlyTheMouseMenuIsSwallowed()
    {
        QVERIFY(makeView());
        RecordingTool tool;
        m_view->setTool(&tool);
        const QPoint at(200, 200);
        QMouseEvent rightPress(QEvent::MouseButtonPress, at, viewport()->mapToGlobal(at),
                               Qt::RightButton, Qt::RightButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &rightPress);
        QMouseEvent rightRelease(QEvent::MouseButtonRelease, at, viewport()->mapToGlobal(at),
                                 Qt::RightButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(viewport(), &rightRelease);
        // The right press has cancelled the tool, and the view now expects one menu event from the
        // mouse. The events below show which one it holds back.
        QCOMPARE(m_view->tool(), nullptr);

        QCOMPARE(m_sceneEvents.contextMenus, 0);

        // (An ignored keyboard menu travels on to the view itself, so the
        // scene may see it more than once: count only whether it arrives.)
        QContextMenuEvent fromKeyboard(QContextMenuEvent::Keyboard, at);
        QCoreApplication::sendEvent(viewport(), &fromKeyboard);
        QVERIFY(m_sceneEvents.contextMenus > 0);
        // Taken after the keyboard menu, as the base for the next two checks. That menu came
        // through although a mouse menu was still due, so it neither is swallowed nor uses up the
        // waiting swallow.
        const int seen = m_sceneEvents.contextMenus;
        QContextMenuEvent fromMouse(QContextMenuEvent::Mouse, at);
        QCoreApplication::sendEvent(viewport(), &fromMouse);
        // This first mouse menu is the one belonging to the right press, and the count stays as it
        // was.
        QCOMPARE(m_sceneEvents.contextMenus, seen);
        QContextMenuEvent nextFromMouse(QContextMenuEvent::Mouse, at);
        QCoreApplication::sendEvent(viewport(), &nextFromMouse);
        // The swallow works once. The second mouse menu arrives, or the scene would lose its menu
        // for good after a cancelled tool.
        QCOMPARE(m_sceneEvents.contextMenus, seen + 1);
    }

    // A new tool cancels the active one. The replaced tool's later deletion
    // does not take the new tool away.
    void newToolReplacesTheActiveOne()
    {
        QVERIFY(makeView());
        auto *first = new RecordingTool;
        // The tool disposes of itself when it ends, but only once the event loop runs, so its
        // deletion comes after the second tool has been set.
        connect(first, &AbstractTool::done, first, &QObject::deleteLater);
        QPointer<RecordingTool> firstAlive(first);
        QSignalSpy firstDone(first, &AbstractTool::done);
        RecordingTool second;
        second.takesPress = true;

        m_view->setTool(first);
        // Replacing the tool emits done(false) on the first one during this very call, which the
        // spy sees at once.
        m_view->setTool(&second);
        QCOMPARE(firstDone.count(), 1);
        QCOMPARE(firstDone.at(0).at(0).toBool(), false);
        QCOMPARE(m_view->tool(), &second);

        // Waits for the delayed deletion. From here on the view has had the chance to mistake the
        // end of the old tool for the end of the current one.
        QTRY_VERIFY(firstAlive.isNull());
        QCOMPARE(m_view->tool(), &second);
        QCOMPARE(m_view->cursor().shape(), Qt::CrossCursor);
        // A press and a release that reach the second tool show that it is really connected, and
        // not merely returned by tool().
        press(Qt::LeftButton, QPoint(100, 100));
        release(Qt::LeftButton, QPoint(100, 100));
        QCOMPARE(second.presses.size(), 1);
        QCOMPARE(second.releases.size(), 1);
    }

    // A tool deleted while active is forgotten; the next gesture pans.
    void deletedToolIsForgotten()
    {
        QVERIFY(makeView());
        auto *tool = new RecordingTool;
        tool->takesPress = true;
        m_view->setTool(tool);
        // No done() is emitted on this path, so the view has to notice the destruction itself and
        // put the cursor back as well.
        delete tool;
        QCOMPARE(m_view->tool(), nullptr);
        QCOMPARE(m_view->cursor().shape(), Qt::ArrowCursor);

        const QRectF start = m_view->visibleRect();
        press(Qt::LeftButton, QPoint(100, 100));
        move(QPoint(120, 100));
        move(QPoint(160, 100));
        release(Qt::LeftButton, QPoint(160, 100));
        QVERIFY(m_view->visibleRect() != start);
    }

    // Control + left drag: the view makes a rubber band, hands it the
    // gesture, and the band ends on release and is deleted later.
    void controlDragStartsARubberBand()
    {
        // The typed pointer is needed for lastBand; m_view owns the same object as a plain
        // GraphicsView.
        BandView *view = makeView<BandView>();
        QVERIFY(view);
        const QRectF start = view->visibleRect();
        const QPoint a(100, 100), b(250, 220);

        press(Qt::LeftButton, a, Qt::ControlModifier);
        QPointer<RecordingTool> band = view->lastBand;
        QVERIFY(band);
        QCOMPARE(view->tool(), band.data());
        // The press that created the band is also handed to it, so the gesture starts at the point
        // where the button went down.
        QCOMPARE(band->presses, points({sceneAt(a)}));
        move(b);
        QCOMPARE(band->moves, points({sceneAt(b)}));
        release(Qt::LeftButton, b);

        // The band is detached during the release, but its object still exists until the event
        // loop runs, hence the waiting check that follows.
        QCOMPARE(view->tool(), nullptr);
        QTRY_VERIFY(band.isNull());
        // The recording band asks for no zoom, so an unchanged rectangle shows that the view
        // neither panned nor zoomed during the drag.
        QCOMPARE(view->visibleRect(), start);
    }

    // A band that refuses the press is deleted at once.
    void refusedRubberBandIsDeletedAtOnce()
    {
        BandView *view = makeView<BandView>();
        QVERIFY(view);
        // Has to be set before the press, because the band copies the value when it is made.
        view->bandTakesPress = false;

        press(Qt::LeftButton, QPoint(100, 100), Qt::ControlModifier);
        // Checked without waiting, unlike the band that ends on release: a band that never became
        // active must be gone when the press has been handled.
        QVERIFY(view->lastBand.isNull());
        QCOMPARE(view->tool(), nullptr);
        release(Qt::LeftButton, QPoint(100, 100));
    }

    // Crosses at the grid points of the exposed area, none in between; no
    // grid for a spacing that is not positive.
    void gridOfCrosses_data()
    {
        QTest::addColumn<double>("gw");
        QTest::addColumn<double>("gh");
        QTest::addColumn<QPolygonF>("crosses");
        QTest::addColumn<QPolygonF>("blanks");

        QTest::newRow("0.5 m")
            << 0.5 << 0.5
            << points({{0, 0}, {0.5, 0}, {1, 0}, {0, 0.5}, {0.5, 0.5}, {1, 1}, {-0.5, -0.5}})
            << points({{0.25, 0.25}, {0.75, 0.5}, {0.5, 0.25}});
        // Different spacings show that width and height are not mixed up: (0.5, 0.5) lies on a
        // grid line in y, but halfway between crosses in x, and must stay blank.
        QTest::newRow("1 m by 0.5 m")
            << 1.0 << 0.5 << points({{0, 0}, {1, 0.5}, {-1, -0.5}, {1, 1}})
            << points({{0.5, 0.5}, {0.5, 0}, {0, 0.25}});
        // An empty list of crosses tells the test to expect no grey pixel at all, not merely to
        // skip the search.
        QTest::newRow("zero width") << 0.0 << 0.5 << QPolygonF() << QPolygonF();
        QTest::newRow("negative height") << 0.5 << -0.5 << QPolygonF() << QPolygonF();
    }

    void gridOfCrosses()
    {
        QFETCH(double, gw);
        QFETCH(double, gh);
        QFETCH(QPolygonF, crosses);
        QFETCH(QPolygonF, blanks);

        QVERIFY(makeView());
        // With the origin marker off and no floor plan from init(), the grid is the only thing
        // painted.
        settings()->setShowOrigin(false);
        settings()->setGridWidth(gw);
        settings()->setGridHeight(gh);
        // The edges at 1.25 lie midway between the grid points at 1 and 1.5, so no cross falls on
        // the border of the picture. At about 160 pixels per metre, neighbouring crosses of the
        // 0.5 m grid are some 80 pixels apart.
        m_view->setVisibleRect(QRectF(-1.25, -1.25, 2.5, 2.5));
        const QImage image = render();

        if (crosses.isEmpty())
            QVERIFY(!anywhere(image, isGrey));
        for (const QPointF &p : crosses)
            QVERIFY2(near(image, m_view->mapFromScene(p), 1, isGrey),
                     qPrintable(QString("no cross at (%1, %2)").arg(p.x()).arg(p.y())));
        for (const QPointF &p : blanks)
            QVERIFY2(!near(image, m_view->mapFromScene(p), 3, isGrey),
                     qPrintable(QString("cross at (%1, %2)").arg(p.x()).arg(p.y())));

        // Switched off, there is no grid at all.
        settings()->setShowGrid(false);
        QVERIFY(!anywhere(render(), isGrey));
    }

    // A grid whose crosses would be less than two pixels apart is only a
    // grey haze, and the most costly to paint: it is left out.
    void gridTooFineForTheScreenIsLeftOut_data()
    {
        QTest::addColumn<double>("spacing");
        QTest::addColumn<double>("visibleSize");
        QTest::addColumn<bool>("drawn");

        // The 400 pixel high view shows the visible square's height.
        QTest::newRow("0.5 m at about 3.3 px") << 0.5 << 60.0 << true;
        // The distance on screen is 400 pixels / visible height x spacing: 400 / 150 x 0.5 is
        // about 1.3, below the limit of two. The row above gives 400 / 60 x 0.5, about 3.3, and is
        // drawn.
        QTest::newRow("0.5 m at about 1.3 px") << 0.5 << 150.0 << false;
        QTest::newRow("0.5 m at the widest zoom") << 0.5 << 500.0 << false;
        // Shows that the limit concerns pixels and not the zoom: at the ordinary 6 m view a
        // spacing of 1 mm is only about 0.07 pixels.
        QTest::newRow("1 mm at a normal zoom") << 0.001 << 6.0 << false;
    }

    void gridTooFineForTheScreenIsLeftOut()
    {
        QFETCH(double, spacing);
        QFETCH(double, visibleSize);
        QFETCH(bool, drawn);

        QVERIFY(makeView());
        settings()->setShowOrigin(false);
        settings()->setGridWidth(spacing);
        settings()->setGridHeight(spacing);
        m_view->setVisibleRect(
            QRectF(-visibleSize / 2, -visibleSize / 2, visibleSize, visibleSize));
        QCOMPARE(anywhere(render(), isGrey), drawn);
    }

    // The floor plan lies where the settings' transform puts it, seen
    // through the view's own (1, -1) scale.
    void floorPlanFollowsTheTransform_data()
    {
        QTest::addColumn<bool>("shown");
        QTest::addColumn<bool>("flipX");
        QTest::addColumn<bool>("flipY");
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QPolygonF>("inside");
        QTest::addColumn<QPolygonF>("outside");

        // The image is 200 x 100 pixels at 100 pixels per metre: 2 m x 1 m,
        // upright, so it hangs below the origin.
        QTest::newRow("placed at the origin")
            << true << false << false << QPointF(0, 0)
            << points({{1, -0.5}, {0.2, -0.2}, {1.8, -0.8}})
            << points({{1, 0.5}, {-0.5, -0.5}, {2.5, -0.5}, {1, -1.5}});
        // The flip mirrors the plan about the origin, so it covers x from -2 to 0 instead of 0 to
        // 2, and y stays between -1 and 0.
        QTest::newRow("flip X mirrors left-right")
            << true << true << false << QPointF(0, 0) << points({{-1, -0.5}, {-1.8, -0.8}})
            << points({{1, -0.5}, {-1, 0.5}});
        QTest::newRow("flip Y mirrors top-bottom")
            << true << false << true << QPointF(0, 0) << points({{1, 0.5}, {1.8, 0.8}})
            << points({{1, -0.5}, {-1, 0.5}});
        // The offset is in image pixels: (100, 50) is 1 m and 0.5 m into the image, its middle.
        // The plan then covers -1 to 1 in x and -0.5 to 0.5 in y.
        QTest::newRow("offset moves the origin into the image")
            << true << false << false << QPointF(100, 50) << points({{0.5, 0.25}, {-0.8, -0.4}})
            << points({{1.5, 0.25}, {0.5, 0.8}});
        QTest::newRow("not shown")
            << false << false << false << QPointF(0, 0) << QPolygonF() << points({{1, -0.5}});
    }

    void floorPlanFollowsTheTransform()
    {
        QFETCH(bool, shown);
        QFETCH(bool, flipX);
        QFETCH(bool, flipY);
        QFETCH(QPointF, offset);
        QFETCH(QPolygonF, inside);
        QFETCH(QPolygonF, outside);

        QVERIFY(makeView());
        QPixmap image(200, 100);
        image.fill(Qt::blue);
        ViewSettings *s = settings();
        // Several sampled points, such as (1, -0.5), are also grid points, where a cross would
        // hide the blue of the plan.
        s->setShowGrid(false);
        s->setShowOrigin(false);
        s->setFloorplanPixmap(image);
        s->floorplanFlipX(flipX);
        s->floorplanFlipY(flipY);
        s->setFloorplanXOffset(offset.x());
        s->setFloorplanYOffset(offset.y());
        s->setShowFloorplan(shown);
        // 6 m x 4 m has the shape of the 600 x 400 window, so one metre is about 100 pixels and
        // all sampled points lie inside the picture.
        m_view->setVisibleRect(QRectF(-3, -2, 6, 4));
        const QImage picture = render();

        for (const QPointF &p : inside)
            QVERIFY2(isBlue(picture.pixel(m_view->mapFromScene(p))),
                     qPrintable(QString("no plan at (%1, %2)").arg(p.x()).arg(p.y())));
        for (const QPointF &p : outside)
            QVERIFY2(!isBlue(picture.pixel(m_view->mapFromScene(p))),
                     qPrintable(QString("plan at (%1, %2)").arg(p.x()).arg(p.y())));
        // The row without a plan is checked over the whole picture, as a plan drawn in the wrong
        // place would escape the single point.
        if (!shown)
            QVERIFY(!anywhere(picture, isBlue));
    }

    // A plan shows on screen as an image viewer shows it; "Flip X" mirrors
    // it left-right and "Flip Y" top-bottom. The image's top-left corner is
    // marked green, the rest is blue.
    void floorPlanStandsUpright_data()
    {
        QTest::addColumn<bool>("flipX");
        QTest::addColumn<bool>("flipY");
        QTest::addColumn<bool>("markOnLeft");
        QTest::addColumn<bool>("markOnTop");

        QTest::newRow("no flips: as the image is") << false << false << true << true;
        QTest::newRow("flip X: mark on the right") << true << false << false << true;
        QTest::newRow("flip Y: mark at the bottom") << false << true << true << false;
        QTest::newRow("both: turned half round") << true << true << false << false;
    }

    void floorPlanStandsUpright()
    {
        QFETCH(bool, flipX);
        QFETCH(bool, flipY);
        QFETCH(bool, markOnLeft);
        QFETCH(bool, markOnTop);

        QVERIFY(makeView());
        QPixmap image(200, 100);
        image.fill(Qt::blue);
        {
            // The block ends the painter before the pixmap is handed to the settings; a pixmap
            // should not be copied or drawn while a painter is still active on it.
            QPainter painter(&image);
            // 60 x 40 of 200 x 100 pixels: large enough to be hit safely near the corner, and
            // small enough to leave the other three corners blue.
            painter.fillRect(0, 0, 60, 40, QColor(0, 160, 0));
        }
        ViewSettings *s = settings();
        s->setShowGrid(false);
        s->setShowOrigin(false);
        s->setFloorplanPixmap(image);
        s->floorplanFlipX(flipX);
        s->floorplanFlipY(flipY);
        s->setShowFloorplan(true);
        m_view->setVisibleRect(QRectF(-3, -2, 6, 4));
        const QImage picture = render();

        // The plan's corners on screen, whatever the flips.
        const QRectF onScreen
            = m_view->mapFromScene(s->floorplanTransform().mapRect(QRectF(0, 0, 200, 100)))
                  .boundingRect();
        // Keeps the samples off the plan's edges, where rounding could pick a background pixel.
        // The mark is about 60 x 40 pixels on screen, so 8 pixels inwards is still well within it.
        const int inset = 8;
        const int left = int(onScreen.left()) + inset;
        const int right = int(onScreen.right()) - inset;
        const int top = int(onScreen.top()) + inset;
        const int bottom = int(onScreen.bottom()) - inset;
        // The corner rectangle comes from the settings' own transform, so this test judges only
        // which corner carries the mark; floorPlanFollowsTheTransform() checks the place.
        const QPoint mark(markOnLeft ? left : right, markOnTop ? top : bottom);
        const QPoint opposite(markOnLeft ? right : left, markOnTop ? bottom : top);
        QVERIFY2(isGreen(picture.pixel(mark)),
                 qPrintable(QString("no mark at %1, %2").arg(mark.x()).arg(mark.y())));
        QVERIFY(isBlue(picture.pixel(opposite)));
        // The two remaining corners. Together with the opposite one they show that the mark
        // appears once, so an image drawn twice or turned by a quarter does not pass.
        QVERIFY(isBlue(picture.pixel(QPoint(markOnLeft ? right : left, mark.y()))));
        QVERIFY(isBlue(picture.pixel(QPoint(mark.x(), markOnTop ? bottom : top))));
    }

    void originMarker()
    {
        QVERIFY(makeView());
        settings()->setShowGrid(false);
        // One metre over about 400 pixels, so the points 0.05 m from the origin lie some 20 pixels
        // away from it, clear of the middle that has to stay free of red.
        m_view->setVisibleRect(QRectF(-0.5, -0.5, 1, 1));
        const QImage withMarker = render();
        QVERIFY(near(withMarker, m_view->mapFromScene(QPointF(0.05, 0)), 1, isRed));
        QVERIFY(near(withMarker, m_view->mapFromScene(QPointF(0, -0.05)), 1, isRed));
        QVERIFY(!near(withMarker, m_view->mapFromScene(QPointF(0, 0)), 3, isRed));

        settings()->setShowOrigin(false);
        QVERIFY(!anywhere(render(), isRed));
    }
};

// Provides main() with an application object and runs the private slots as tests, treating init(),
// cleanup() and the _data() slots as helpers.
QTEST_MAIN(TestGraphicsView)
#include "test_graphics_view.moc"

// The demo: the station started with a simulated device connects to it by
// itself, shows every anchor of the simulator's layout and frames them, so
// the simulated tags, which move among all eight anchors, stay on screen.
#include <QGraphicsEllipseItem>
#include <QProcess>
#include <QTableView>
#include <QtTest>

#include "app/demo_mode.h"
#include "support/table_cells.h"
#include "app/main_window.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/scene_records.h"
#include "location/location_engine.h"
#include "support/station_test_main.h"
#include "support/tool_processes.h"

// Starts a simulator process, hands its port to startDemoMode, and holds what the scene contains
// against the rectangle the view shows. The order matters: the port must be known before the demo
// starts, and reports must have arrived before the view is measured. The process is a member, so
// it outlives the test body and is ended in cleanupTestCase even when a check returns early.
class TestDemoMode : public QObject
{
    Q_OBJECT
    QProcess m_sim;

private slots:
    void cleanupTestCase()
    {
        m_sim.terminate();
        // terminate() only asks the process to end, so wait up to five seconds for it to go before
        // the QProcess is destroyed.
        m_sim.waitForFinished(5000);
    }

    void everyAnchorIsShownAndTheTagsStayOnScreen()
    {
        const QString port
            = startSimulatedDevice(m_sim, {"--tags", "5", "--rate", "20", "--seed", "4"});
        QVERIFY2(!port.isEmpty(), "the simulator did not start");

        MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
        window->resize(1280, 800);
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        startDemoMode(window, port);

        GraphicsWidget *scene = RTLSDisplayApplication::instance()->graphicsWidget();
        LocationEngine *engine = RTLSDisplayApplication::instance()->client();
        // The wait keeps the event loop running, which lets the demo connect and reports come in.
        QTRY_VERIFY_WITH_TIMEOUT(engine->reportsParsed() > 50, 20000);
        auto *view = window->findChild<GraphicsView *>();
        QVERIFY(view);
        // Taken once: anchors and tags are all held against this same rectangle.
        const QRectF shown = view->shownRect();
        for (quint64 id = 0; id < 8; ++id) {
            const AnchorRecord *anchor = scene->anchorRecord(id);
            QVERIFY(anchor && anchor->disc);
            // A disc can exist and still be invisible at opacity 0.
            QVERIFY2(anchor->disc->opacity() > 0.0,
                     qPrintable(QStringLiteral("anchor %1 hidden").arg(id)));
            QVERIFY2(shown.contains(anchor->disc->pos()),
                     qPrintable(QStringLiteral("anchor %1 off screen").arg(id)));
        }
        // Every tag's newest position is on screen.
        QTableView *tags = scene->tagTable();
        // Five rows match the --tags 5 given to the simulator.
        QTRY_COMPARE_WITH_TIMEOUT(tableRows(tags), 5, 20000);
        for (int row = 0; row < tableRows(tags); ++row) {
            const double x = cellText(tags, row, 1).toDouble();
            const double y = cellText(tags, row, 2).toDouble();
            QVERIFY2(shown.contains(QPointF(x, y)),
                     qPrintable(QStringLiteral("tag row %1 at %2, %3").arg(row).arg(x).arg(y)));
        }
    }
};

VELA_STATION_TEST_MAIN(TestDemoMode)
#include "test_demo_mode.moc"

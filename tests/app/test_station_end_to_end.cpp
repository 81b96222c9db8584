// The whole station against the simulated device, driven as a user drives
// it: the simulator's pseudo-terminal appears in the settings panel's port
// list, the user picks it and presses "Connect". The device's configuration
// reaches the "Device" tab, its range reports reach the engine, the tag
// table and the scene (where the tags' discs move along the simulated
// paths), and the status bar names the device. Pressing the button again
// disconnects; pressing it once more connects again.
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <cmath>

#include "app/main_window.h"
#include "support/table_cells.h"
#include "app/rtls_display_application.h"
#include "display/graphics_widget.h"
#include "display/tag_table_model.h"
#include "display/scene_values.h"
#include "link/device_parameters.h"
#include "link/extra_serial_ports.h"
#include "location/location_engine.h"
#include "settings/view_settings_widget.h"
#include "support/station_panel.h"
#include "support/station_test_main.h"
#include "support/tool_processes.h"

namespace {

constexpr int kWait = 20000;
constexpr int kTags = 3;
constexpr int kDeviceAddress = 7;
constexpr int kTagXColumn = 1;
constexpr int kTagYColumn = 2;
constexpr int kFirstRangeColumn = 6;
constexpr int kTagIdColumn = 15;

QLineEdit *deviceValue(const char *name)
{
    return panelPart<QLineEdit>(name);
}

QPushButton *connectButton()
{
    return panelPart<QPushButton>("connect_pb");
}

QComboBox *portBox()
{
    return panelPart<QComboBox>("comPort");
}

GraphicsWidget *scene()
{
    return RTLSDisplayApplication::instance()->graphicsWidget();
}

QString statusText()
{
    return RTLSDisplayApplication::instance()->mainWindow()->statusBar()->currentMessage();
}

quint64 reportsParsed()
{
    return RTLSDisplayApplication::instance()->client()->reportsParsed();
}

// The disc a tag's newest position moved, or null.
const QGraphicsEllipseItem *newestDisc(quint64 tagId)
{
    const TagRecord *tag = scene()->tagRecord(tagId);
    if (!tag || tag->history.isEmpty())
        return nullptr;
    const int length = tag->history.size();
    return tag->history.at((tag->historyIndex + length - 1) % length);
}

int trailDiscCount(quint64 tagId)
{
    const TagRecord *tag = scene()->tagRecord(tagId);
    if (!tag)
        return 0;
    int count = 0;
    for (const QGraphicsEllipseItem *disc : tag->history)
        count += disc ? 1 : 0;
    return count;
}

QString tagCell(int row, int column)
{
    return cellText(scene()->tagTable(), row, column);
}

// Closes every modal box the station shows and keeps its title and text;
// this flow expects none.
class ModalBoxCloser : public QObject
{
public:
    ModalBoxCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [this] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal || !modal->isVisible())
                return;
            const auto *box = qobject_cast<QMessageBox *>(modal);
            m_seen << modal->windowTitle() + QLatin1String(" / ") + (box ? box->text() : QString());
            modal->close();
        });
        m_timer.start(20);
    }
    QStringList seen() const { return m_seen; }

private:
    QTimer m_timer;
    QStringList m_seen;
};

} // namespace

class TestStationEndToEnd : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_simFolder;
    QProcess m_sim;
    QString m_simPort;
    ModalBoxCloser *m_boxes = nullptr;

    // The simulated true positions of one tag, from the simulator's truth
    // file.
    QVector<QPointF> truePath(quint64 tagId) const
    {
        QFile file(m_simFolder.filePath(QStringLiteral("truth.jsonl")));
        QVector<QPointF> path;
        if (!file.open(QIODevice::ReadOnly))
            return path;
        while (!file.atEnd()) {
            const QJsonObject point = QJsonDocument::fromJson(file.readLine()).object();
            if (quint64(point.value(QStringLiteral("tag")).toDouble(-1)) == tagId)
                path << QPointF(point.value(QStringLiteral("x")).toDouble(),
                                point.value(QStringLiteral("y")).toDouble());
        }
        return path;
    }

    static double distanceToPath(const QPointF &p, const QVector<QPointF> &path)
    {
        double nearest = 1e9;
        for (const QPointF &q : path)
            nearest = qMin(nearest, std::hypot(p.x() - q.x(), p.y() - q.y()));
        return nearest;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_simFolder.isValid());
        m_simPort
            = startSimulatedDevice(m_sim,
                                   {"--seed", "5", "--tags", QString::number(kTags), "--rate", "20",
                                    "--anchor-id", QString::number(kDeviceAddress), "--truth",
                                    m_simFolder.filePath(QStringLiteral("truth.jsonl"))});
        QVERIFY2(!m_simPort.isEmpty(), "the simulator did not start");
        QVERIFY2(QFile::exists(m_simPort), qPrintable(m_simPort));

        MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        m_boxes = new ModalBoxCloser;
    }

    void cleanupTestCase()
    {
        if (m_boxes)
            QCOMPARE(m_boxes->seen(), QStringList());
        delete m_boxes;
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.terminate();
            m_sim.waitForFinished(kWait);
        }
    }

    // The pseudo-terminal shows up in the port list with the panel's own
    // refresh; choosing it and pressing "Connect" opens it.
    void connectsThroughThePanel()
    {
        QCOMPARE(connectButton()->text(), QStringLiteral("Connect"));
        QCOMPARE(reportsParsed(), quint64(0));
        setExtraSerialPorts({m_simPort});
        QTRY_VERIFY_WITH_TIMEOUT(portBox()->findText(m_simPort) >= 0, kWait);

        portBox()->setCurrentIndex(portBox()->findText(m_simPort));
        clickWithMouse(connectButton());

        QCOMPARE(
            RTLSDisplayApplication::instance()->linkManager()->deviceParameters().connectedPortName,
            m_simPort);
        QTRY_COMPARE_WITH_TIMEOUT(connectButton()->text(), QStringLiteral("Disconnect"), kWait);
        QVERIFY(!portBox()->isEnabledTo(stationPanel()));
        QVERIFY(!panelPart<QPushButton>("socket_pb")->isEnabledTo(stationPanel()));
    }

    // The configuration dump answering the connect fills the "Device" tab.
    void theDeviceTabShowsTheDump()
    {
        QTRY_COMPARE_WITH_TIMEOUT(deviceValue("lE_role")->text(), QStringLiteral("ANCHOR"), kWait);
        QCOMPARE(deviceValue("lE_addr")->text(), QString::number(kDeviceAddress));
        for (const char *name : {"lE_model", "lE_firmware", "lE_channel", "lE_ant_dly",
                                 "lE_tx_power", "lE_A0X", "lE_A3Z"})
            QVERIFY2(!deviceValue(name)->text().isEmpty(), name);
        // An anchor's address and coordinates are not for the user to set;
        // the general commands are on while connected.
        QVERIFY(!panelPart<QPushButton>("BTN_addr")->isEnabledTo(stationPanel()));
        QVERIFY(!panelPart<QPushButton>("BTN_jizhan")->isEnabledTo(stationPanel()));
        QVERIFY(panelPart<QPushButton>("BTN_getdata")->isEnabledTo(stationPanel()));
    }

    // Every simulated tag gets a table row and scene items; the first
    // report names the device in the status bar.
    void tagsAppearInTheTableAndTheScene()
    {
        QTRY_COMPARE_WITH_TIMEOUT(scene()->tagRecordCount(), kTags, kWait);
        QTRY_COMPARE_WITH_TIMEOUT(
            statusText(), QStringLiteral("Connected to Anchor ID %1.").arg(kDeviceAddress), kWait);
        QVERIFY(reportsParsed() > 0);
        QCOMPARE(tableRows(scene()->tagTable()), kTags);

        for (quint64 tagId = 1; tagId <= kTags; ++tagId) {
            const QString idText = tagIdString(tagId);
            const TagRecord *tag = scene()->tagRecord(tagId);
            QVERIFY2(tag, qPrintable(idText));
            QVERIFY(tag->row >= 0);
            QCOMPARE(tagCell(tag->row, kTagIdColumn), idText);
            QCOMPARE(scene()->tagTableModel()->rowOf(tagId), tag->row);
            QVERIFY(tag->labelItem && tag->labelItem->scene() == scene()->scene());
            QCOMPARE(tag->labelItem->text(), QStringLiteral("Tag %1").arg(tagId));
            // Every report gives a position, a tag's first included.
            QTRY_VERIFY_WITH_TIMEOUT(
                newestDisc(tagId) && newestDisc(tagId)->scene() == scene()->scene(), kWait);
            // The report's ranges reach the table: anchors 0 to 3 at least.
            QTRY_VERIFY_WITH_TIMEOUT(!tagCell(tag->row, kFirstRangeColumn + 3).trimmed().isEmpty()
                                         && tagCell(tag->row, kFirstRangeColumn + 3).trimmed()
                                             != QLatin1String("-"),
                                     kWait);
        }
    }

    // A tag's newest disc moves between reports, to the position its row
    // shows, along the simulated path; the trail grows behind it.
    void aTagsDiscMoves()
    {
        const quint64 tagId = 1;
        const QGraphicsEllipseItem *first = newestDisc(tagId);
        QVERIFY(first);
        const QPointF before = first->pos();
        const int trailBefore = trailDiscCount(tagId);

        QTRY_VERIFY_WITH_TIMEOUT(newestDisc(tagId) && newestDisc(tagId)->pos() != before, kWait);
        QTRY_VERIFY_WITH_TIMEOUT(trailDiscCount(tagId) > trailBefore
                                     || trailDiscCount(tagId) == scene()->historyLength(),
                                 kWait);

        // Table and disc agree on the newest position (the table rounds to
        // millimetres).
        const TagRecord *tag = scene()->tagRecord(tagId);
        const QPointF now = newestDisc(tagId)->pos();
        QVERIFY(qAbs(tagCell(tag->row, kTagXColumn).toDouble() - now.x()) < 0.0011);
        QVERIFY(qAbs(tagCell(tag->row, kTagYColumn).toDouble() - now.y()) < 0.0011);
        QVERIFY(qAbs(tag->labelItem->pos().x() - now.x()) < 0.5);

        // The located position lies on the tag's simulated path.
        QTRY_VERIFY_WITH_TIMEOUT(!truePath(tagId).isEmpty(), kWait);
        const double miss = distanceToPath(now, truePath(tagId));
        QVERIFY2(miss < 0.3, qPrintable(QStringLiteral("%1 m off the simulated path").arg(miss)));
    }

    // Pressing the button again closes the link: the panel returns to its
    // disconnected state, the device values go, and no more reports come.
    void disconnectsThroughThePanel()
    {
        clickWithMouse(connectButton());

        QCOMPARE(connectButton()->text(), QStringLiteral("Connect"));
        QVERIFY(portBox()->isEnabledTo(stationPanel()));
        QVERIFY(panelPart<QPushButton>("socket_pb")->isEnabledTo(stationPanel()));
        QVERIFY(!panelPart<QPushButton>("BTN_getdata")->isEnabledTo(stationPanel()));
        QCOMPARE(deviceValue("lE_role")->text(), QString());
        QCOMPARE(statusText(), QStringLiteral("Connection disconnected."));

        // The reports already shown stay; the stream has stopped. This is an
        // observation window for input that must not come, not a timing check.
        const quint64 parsed = reportsParsed();
        const QPointF last = newestDisc(1)->pos();
        QTest::qWait(300);
        QCOMPARE(reportsParsed(), parsed);
        QCOMPARE(newestDisc(1)->pos(), last);
        QCOMPARE(scene()->tagRecordCount(), kTags);
        QCOMPARE(statusText(), QStringLiteral("Connection disconnected."));
    }

    // The same port connects again and the reports resume.
    void reconnects()
    {
        const quint64 parsed = reportsParsed();
        QVERIFY(portBox()->findText(m_simPort) >= 0);
        portBox()->setCurrentIndex(portBox()->findText(m_simPort));
        clickWithMouse(connectButton());

        QTRY_COMPARE_WITH_TIMEOUT(connectButton()->text(), QStringLiteral("Disconnect"), kWait);
        QTRY_COMPARE_WITH_TIMEOUT(deviceValue("lE_role")->text(), QStringLiteral("ANCHOR"), kWait);
        QTRY_VERIFY_WITH_TIMEOUT(reportsParsed() > parsed + kTags, kWait);
        QCOMPARE(scene()->tagRecordCount(), kTags);
        QCOMPARE(tableRows(scene()->tagTable()), kTags);

        clickWithMouse(connectButton());
        QCOMPARE(connectButton()->text(), QStringLiteral("Connect"));
    }
};

VELA_STATION_TEST_MAIN(TestStationEndToEnd)
#include "test_station_end_to_end.moc"

// Record and replay in the whole station, driven as a user drives it:
// "Record" on the System tab before connecting to the simulated device,
// the device's reports through the real serial path, then the recording
// replayed into the station. The tag table and the scene end where the live
// run ended; the live inputs are off during the replay and back after it.
#include <QApplication>
#include <QDir>
#include <QGraphicsEllipseItem>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QComboBox>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include "app/station_replay.h"
#include "support/table_cells.h"
#include "display/graphics_widget.h"
#include "display/replay_bar.h"
#include "link/extra_serial_ports.h"
#include "location/location_engine.h"
#include "recording/engine_recording.h"
#include "recording/recording_file.h"
#include "recording/recording_player.h"
#include "settings/elided_label.h"
#include "support/station_panel.h"
#include "support/station_test_main.h"
#include "support/tool_processes.h"

namespace {

constexpr int kWait = 60000;
constexpr int kReports = 240;
constexpr int kTagXColumn = 1;
constexpr int kTagYColumn = 2;

GraphicsWidget *scene()
{
    return RTLSDisplayApplication::instance()->graphicsWidget();
}

StationReplay *replay()
{
    return RTLSDisplayApplication::instance()->stationReplay();
}

// What the station shows of its tags: each row's X and Y texts and the
// centre of each tag's newest disc.
struct Shown
{
    QStringList cells;
    QList<QPointF> discs;
    bool operator==(const Shown &o) const { return cells == o.cells && discs == o.discs; }
};

char *toString(const Shown &shown)
{
    QStringList discs;
    for (const QPointF &p : shown.discs)
        discs << QStringLiteral("(%1,%2)").arg(p.x(), 0, 'g', 17).arg(p.y(), 0, 'g', 17);
    return QTest::toString(shown.cells.join(' ') + QLatin1String(" | ") + discs.join(' '));
}

Shown shownTags()
{
    Shown shown;
    QTableView *table = scene()->tagTable();
    for (int row = 0; row < tableRows(table); ++row) {
        for (int column : {kTagXColumn, kTagYColumn}) {
            shown.cells << cellText(table, row, column);
        }
    }
    for (quint64 id = 1; id <= 2; ++id) {
        const TagRecord *tag = scene()->tagRecord(id);
        if (!tag || tag->history.isEmpty())
            continue;
        const int length = tag->history.size();
        const QGraphicsEllipseItem *disc
            = tag->history.at((tag->historyIndex + length - 1) % length);
        if (disc)
            shown.discs << disc->sceneBoundingRect().center();
    }
    return shown;
}

} // namespace

class TestStationReplay : public QObject
{
    Q_OBJECT
private:
    QProcess m_sim;
    QString m_recording;
    Shown m_live;

private slots:
    void initTestCase()
    {
        MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window));
    }

    void cleanupTestCase()
    {
        if (m_sim.state() != QProcess::NotRunning) {
            m_sim.terminate();
            m_sim.waitForFinished(kWait);
        }
    }

    void recordsWhatTheDeviceSends()
    {
        const QString port = startSimulatedDevice(
            m_sim,
            {"--seed", "3", "--tags", "2", "--rate", "40", "--count", QString::number(kReports)});
        QVERIFY2(!port.isEmpty(), "the simulator did not start");

        // Record first, then connect: the recording holds every byte the
        // engine gets.
        QPushButton *record = panelPart<QPushButton>("record_pb");
        QVERIFY(record);
        // Both buttons are on screen, on the System tab.
        QVERIFY(record->isVisible());
        QVERIFY(panelPart<QPushButton>("replay_pb")->isVisible());
        clickWithMouse(record);
        QVERIFY(replay()->isRecording());
        m_recording = replay()->recorder()->fileName();
        QCOMPARE(QFileInfo(m_recording).absolutePath(),
                 QDir(QStringLiteral("Logs")).absolutePath());
        QVERIFY(m_recording.endsWith(QLatin1String(".velarec")));
        auto *label = panelPart<ElidedLabel>("recordFile_lb");
        QVERIFY(label->fullText().contains(QFileInfo(m_recording).fileName()));
        const QString emptyText = label->fullText();

        setExtraSerialPorts({port});
        auto *ports = panelPart<QComboBox>("comPort");
        QTRY_VERIFY_WITH_TIMEOUT(ports->findText(port) >= 0, kWait);
        ports->setCurrentIndex(ports->findText(port));
        clickWithMouse(panelPart<QPushButton>("connect_pb"));
        QTRY_VERIFY_WITH_TIMEOUT(m_sim.state() == QProcess::NotRunning, kWait);
        QCOMPARE(m_sim.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(RTLSDisplayApplication::instance()->client()->reportsParsed(),
                                  quint64(kReports), kWait);
        // The label follows the growing file.
        QVERIFY(label->fullText() != emptyText);
        QVERIFY(label->fullText().contains(QFileInfo(m_recording).fileName()));

        clickWithMouse(record);
        QVERIFY(!replay()->isRecording());
        QVERIFY(label->fullText().isEmpty());
        clickWithMouse(panelPart<QPushButton>("connect_pb"));
        m_live = shownTags();
        QCOMPARE(m_live.cells.size(), 4);
        QCOMPARE(m_live.discs.size(), 2);

        // A second recording never takes the first one's name.
        clickWithMouse(record);
        QVERIFY(replay()->recorder()->fileName() != m_recording);
        clickWithMouse(record);
        QVERIFY(QFile::exists(m_recording));
        RecordingReader reader;
        QVERIFY2(reader.open(m_recording), qPrintable(reader.errorString()));
        QCOMPARE(reader.header().source, port);
        QVERIFY(reader.header().anchorConfig.contains("<config"));
    }

    void replayEndsWhereTheLiveRunEnded()
    {
        scene()->clearTags();
        QVERIFY(shownTags().cells.isEmpty());
        replay()->player()->setSpeed(RecordingPlayer::kAsFastAsPossible);
        QSignalSpy finished(replay()->player(), &RecordingPlayer::finished);
        QVERIFY(replay()->openReplay(m_recording, StationReplay::AnchorChoice::Apply));

        // The live inputs are off while the replay runs.
        QVERIFY(!panelPart<QPushButton>("connect_pb")->isEnabled());
        QVERIFY(!panelPart<QPushButton>("socket_pb")->isEnabled());
        QVERIFY(!panelPart<QPushButton>("record_pb")->isEnabled());
        QVERIFY(replay()->replayBar()->isVisible());

        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, kWait);
        QCOMPARE(shownTags(), m_live);
        const QString status
            = RTLSDisplayApplication::instance()->mainWindow()->statusBar()->currentMessage();
        QVERIFY2(status.startsWith(
                     QStringLiteral("Replaying %1 00:0").arg(QFileInfo(m_recording).fileName())),
                 qPrintable(status));
        QVERIFY2(status.endsWith(QStringLiteral("(As fast as possible)")), qPrintable(status));
    }

    void seekBackAndForwardLandsOnPlainPlayback()
    {
        RecordingPlayer *player = replay()->player();
        player->seek(player->totalUs() / 3);
        QVERIFY(!(shownTags() == m_live));
        player->seek(player->totalUs());
        QCOMPARE(shownTags(), m_live);
    }

    void spaceAndSpeedDriveThePlayer()
    {
        RecordingPlayer *player = replay()->player();
        player->seek(0);
        QComboBox *speed = replay()->replayBar()->speedBox();
        speed->setCurrentIndex(speed->findText(QStringLiteral("2×")));
        emit speed->activated(speed->currentIndex());
        QCOMPARE(player->speed(), 2.0);
        QTest::keyClick(RTLSDisplayApplication::instance()->mainWindow(), Qt::Key_Space);
        QCOMPARE(player->state(), RecordingPlayer::State::Playing);
        QTest::keyClick(RTLSDisplayApplication::instance()->mainWindow(), Qt::Key_Space);
        QCOMPARE(player->state(), RecordingPlayer::State::Paused);
        const QString status
            = RTLSDisplayApplication::instance()->mainWindow()->statusBar()->currentMessage();
        QVERIFY2(status.endsWith(QStringLiteral("(×2)")), qPrintable(status));
    }

    void stopEndsTheReplay()
    {
        QTest::mouseClick(replay()->replayBar()->stopButton(), Qt::LeftButton);
        QVERIFY(!replay()->isReplaying());
        QVERIFY(!replay()->replayBar()->isVisible());
        QVERIFY(panelPart<QPushButton>("connect_pb")->isEnabled());
        QVERIFY(panelPart<QPushButton>("record_pb")->isEnabled());
    }

    void notARecordingIsRefused()
    {
        QFile raw(QStringLiteral("Logs/raw.bin"));
        QVERIFY(raw.open(QIODevice::WriteOnly));
        raw.write("mc 0f 000004d2\r\n");
        raw.close();
        QString shownText;
        QTimer::singleShot(0, this, [&shownText] {
            // The warning box is modal; read and close it once it shows.
            QTRY_VERIFY_WITH_TIMEOUT(qobject_cast<QMessageBox *>(QApplication::activeModalWidget()),
                                     kWait);
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            shownText = box->text();
            box->close();
        });
        QVERIFY(!replay()->openReplay(raw.fileName(), StationReplay::AnchorChoice::Keep));
        QVERIFY2(shownText.contains(QStringLiteral("not a recording")), qPrintable(shownText));
        QVERIFY(!replay()->isReplaying());
        QVERIFY(panelPart<QPushButton>("connect_pb")->isEnabled());
    }

    // A recording with two damaged records (their lengths intact): the
    // replay plays on past them and, at its end, says once how many were
    // skipped.
    void damagedRecordsAreSkippedAndCountedOnce()
    {
        QVERIFY(!m_recording.isEmpty());
        RecordingReader reader;
        QVERIFY(reader.open(m_recording));
        RecordedRead read;
        QList<qint64> starts;
        for (qint64 at = reader.offset(); reader.next(&read) == RecordingReader::Step::Read;
             at = reader.offset()) {
            if (read.bytes.size() >= 2)
                starts << at;
        }
        QVERIFY(starts.size() > 10);
        const QString damaged = QStringLiteral("Logs/damaged.velarec");
        QFile::remove(damaged);
        QVERIFY(QFile::copy(m_recording, damaged));
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        for (const qint64 start :
             {starts.at(starts.size() / 3), starts.at(2 * starts.size() / 3)}) {
            QVERIFY(file.seek(start + recording::kRecordHeadSize + 1));
            char byte = 0;
            QVERIFY(file.getChar(&byte));
            QVERIFY(file.seek(start + recording::kRecordHeadSize + 1));
            QVERIFY(file.putChar(char(byte ^ 0x08)));
        }
        file.close();

        QStringList shownTexts;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&shownTexts] {
            if (auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget())) {
                shownTexts << box->text();
                box->close();
            }
        });
        closer.start(20);
        QVERIFY(replay()->openReplay(damaged, StationReplay::AnchorChoice::Keep));
        replay()->player()->setSpeed(RecordingPlayer::kAsFastAsPossible);
        QTRY_VERIFY_WITH_TIMEOUT(replay()->player()->state() == RecordingPlayer::State::Finished,
                                 kWait);
        QTRY_COMPARE_WITH_TIMEOUT(shownTexts.size(), 1, kWait);
        QVERIFY2(shownTexts.first().contains(QStringLiteral("Skipped: 2 ")),
                 qPrintable(shownTexts.first()));
        QCOMPARE(replay()->player()->damage().damagedRecords, qint64(2));
        QVERIFY(!replay()->player()->damage().stopped);
        QTest::mouseClick(replay()->replayBar()->stopButton(), Qt::LeftButton);
        QVERIFY(!replay()->isReplaying());
    }
};

VELA_STATION_TEST_MAIN(TestStationReplay)
#include "test_station_replay.moc"

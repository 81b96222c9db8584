// Record and replay in the whole station, driven as a user drives it:
// "Record" on the System tab before connecting to the simulated device,
// the device's reports through the real serial path, then the recording
// replayed into the station. The tag table and the scene end where the live
// run ended; the live inputs are off during the replay and back after it,
// and the serial device that was connected before it is connected again.
// A paused replay keeps its tags as they were (the tags' clock is the
// replay's), a click on the slider's track goes there, and a replay stopped
// by damage shows where, at which speed and why.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QStyleOptionSlider>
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
#include "link/link_manager.h"
#include "recording/input_clock.h"
#include "support/pty_pair.h"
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

QString statusText()
{
    return RTLSDisplayApplication::instance()->mainWindow()->statusBar()->currentMessage();
}

LinkManager *link()
{
    return RTLSDisplayApplication::instance()->linkManager();
}

// The x of the slider's groove where `value` sits, as the style draws it.
int sliderX(QSlider *slider, int value)
{
    QStyleOptionSlider option;
    option.initFrom(slider);
    option.orientation = slider->orientation();
    option.minimum = slider->minimum();
    option.maximum = slider->maximum();
    option.sliderPosition = slider->sliderPosition();
    option.sliderValue = slider->value();
    const QRect groove = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderGroove, slider);
    const QRect handle = slider->style()->subControlRect(QStyle::CC_Slider, &option,
                                                         QStyle::SC_SliderHandle, slider);
    const int span = groove.width() - handle.width();
    return groove.x() + handle.width() / 2
        + QStyle::sliderPositionFromValue(slider->minimum(), slider->maximum(), value, span);
}

// Where each intact record of a recording starts, with its read.
struct RecordPlace
{
    qint64 start = 0;
    RecordedRead read;
};

QList<RecordPlace> recordPlaces(const QString &path)
{
    QList<RecordPlace> places;
    RecordingReader reader;
    if (!reader.open(path))
        return places;
    RecordPlace place;
    for (place.start = reader.offset(); reader.next(&place.read) == RecordingReader::Step::Read;
         place.start = reader.offset())
        places << place;
    return places;
}

// A copy of `from` at `to`, open for changing it.
bool copyForDamage(const QString &from, const QString &to, QFile *file)
{
    QFile::remove(to);
    file->setFileName(to);
    return QFile::copy(from, to) && file->open(QIODevice::ReadWrite);
}

// Chooses a speed in the replay bar's list as the user does.
void chooseSpeed(const QString &text)
{
    QComboBox *speed = replay()->replayBar()->speedBox();
    speed->setCurrentIndex(speed->findText(text));
    emit speed->activated(speed->currentIndex());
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
        QVERIFY2(statusText().endsWith(QStringLiteral("(×2)")), qPrintable(statusText()));
        QTest::keyClick(RTLSDisplayApplication::instance()->mainWindow(), Qt::Key_Space);
        QCOMPARE(player->state(), RecordingPlayer::State::Paused);
        QVERIFY2(
            statusText().startsWith(
                QStringLiteral("Paused at %1 of ").arg(ReplayBar::timeText(player->positionUs()))),
            qPrintable(statusText()));
    }

    // Paused in the middle, the replay's tags stay as they were however long
    // the pause lasts: their clock is the replay's, which stands still. On
    // resuming, the status says the replay runs again.
    void pausedReplayKeepsItsTags()
    {
        RecordingPlayer *player = replay()->player();
        player->seek(player->totalUs() / 2);
        QCOMPARE(player->state(), RecordingPlayer::State::Paused);
        QCOMPARE(scene()->tagRecordCount(), 2);
        const InputTime paused = replay()->inputClock()->now();
        QCOMPARE(paused.unixUs, recordedInputTime(player->header(), player->totalUs() / 2).unixUs);

        QElapsedTimer pause;
        pause.start();
        // Long enough for a wall-clock judge to fade both tags, and for
        // several ticks of the input's clock.
        QTRY_VERIFY_WITH_TIMEOUT(
            pause.elapsed() > GraphicsWidget::kStaleAfterMs + 4 * InputClock::kTickMs, kWait);
        QCOMPARE(replay()->inputClock()->now().unixUs, paused.unixUs);
        for (quint64 id = 1; id <= 2; ++id) {
            QVERIFY(scene()->tagRecord(id));
            QVERIFY2(!scene()->tagRecord(id)->stale, qPrintable(QString::number(id)));
        }
        QVERIFY(scene()->staleTags().isEmpty());
        QVERIFY(RTLSDisplayApplication::instance()->client()->tagById(1));
        QVERIFY2(
            statusText().startsWith(
                QStringLiteral("Paused at %1 of ").arg(ReplayBar::timeText(player->totalUs() / 2))),
            qPrintable(statusText()));

        QTest::keyClick(RTLSDisplayApplication::instance()->mainWindow(), Qt::Key_Space);
        QCOMPARE(player->state(), RecordingPlayer::State::Playing);
        QVERIFY2(statusText().startsWith(QStringLiteral("Replaying ")), qPrintable(statusText()));
        QTest::keyClick(RTLSDisplayApplication::instance()->mainWindow(), Qt::Key_Space);
        QCOMPARE(player->state(), RecordingPlayer::State::Paused);
    }

    // A click on the slider's track goes to the moment clicked, not one
    // page step towards it.
    void sliderClickGoesToTheClickedMoment_data()
    {
        QTest::addColumn<double>("fraction");
        QTest::newRow("three quarters") << 0.75;
        QTest::newRow("a fifth") << 0.2;
    }

    void sliderClickGoesToTheClickedMoment()
    {
        QFETCH(double, fraction);
        RecordingPlayer *player = replay()->player();
        player->seek(player->totalUs() / 2);
        QSlider *slider = replay()->replayBar()->slider();
        QVERIFY(slider->isVisible());
        const int target = int(slider->maximum() * fraction);
        QTest::mouseClick(slider, Qt::LeftButton, Qt::NoModifier,
                          QPoint(sliderX(slider, target), slider->height() / 2));
        // Within a pixel's worth of the slider's steps.
        const int tolerance = 1 + slider->maximum() / qMax(1, slider->width() / 2);
        QVERIFY2(qAbs(slider->value() - target) <= tolerance,
                 qPrintable(QStringLiteral("%1, not %2").arg(slider->value()).arg(target)));
        QCOMPARE(player->positionUs(), qint64(slider->value()) * 100000);
        QCOMPARE(player->state(), RecordingPlayer::State::Paused);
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
        QList<qint64> starts;
        for (const RecordPlace &place : recordPlaces(m_recording)) {
            if (place.read.bytes.size() >= 2)
                starts << place.start;
        }
        QVERIFY(starts.size() > 10);
        const QString damaged = QStringLiteral("Logs/damaged.velarec");
        QFile file;
        QVERIFY(copyForDamage(m_recording, damaged, &file));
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

    // A record whose length cannot be right stops the replay there. Chosen
    // "as fast as possible" while it played at recorded speed, the replay
    // shows, by the time its damage message is up, the speed chosen, the
    // moment it stopped at and that damage stopped it.
    void damageStopShowsWhereHowAndWhy()
    {
        const QList<RecordPlace> places = recordPlaces(m_recording);
        QVERIFY(places.size() > 10);
        const int broken = 2 * places.size() / 3;
        const QString cut = QStringLiteral("Logs/broken.velarec");
        QFile file;
        QVERIFY(copyForDamage(m_recording, cut, &file));
        // The record's length field (after its time) far beyond any record.
        QVERIFY(file.seek(places.at(broken).start + 8));
        QVERIFY(file.write(QByteArray(4, char(0xff))) == 4);
        file.close();

        QString boxText;
        QString statusWhileShown;
        QString barTimeWhileShown;
        QString speedWhileShown;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box || !boxText.isEmpty())
                return;
            boxText = box->text();
            statusWhileShown = statusText();
            barTimeWhileShown = replay()->replayBar()->timeLabel()->text();
            speedWhileShown = replay()->replayBar()->speedBox()->currentText();
            box->close();
        });
        closer.start(20);
        QVERIFY(replay()->openReplay(cut, StationReplay::AnchorChoice::Keep));
        chooseSpeed(QStringLiteral("1×"));
        QTRY_VERIFY_WITH_TIMEOUT(replay()->player()->positionUs() > 0, kWait);
        chooseSpeed(QStringLiteral("As fast as possible"));
        QTRY_VERIFY_WITH_TIMEOUT(!boxText.isEmpty(), kWait);

        const qint64 lastReadUs = places.at(broken - 1).read.timeUs;
        const QString stoppedAt = ReplayBar::timeText(lastReadUs);
        QCOMPARE(replay()->player()->state(), RecordingPlayer::State::Finished);
        QVERIFY(replay()->player()->stoppedEarly());
        QCOMPARE(replay()->player()->positionUs(), lastReadUs);
        QVERIFY2(statusWhileShown.contains(QStringLiteral("stopped at %1").arg(stoppedAt)),
                 qPrintable(statusWhileShown));
        QVERIFY2(statusWhileShown.contains(QStringLiteral("(As fast as possible)")),
                 qPrintable(statusWhileShown));
        QVERIFY2(statusWhileShown.contains(QStringLiteral("damaged")),
                 qPrintable(statusWhileShown));
        QVERIFY2(barTimeWhileShown.startsWith(stoppedAt + QStringLiteral(" / ")),
                 qPrintable(barTimeWhileShown));
        QCOMPARE(speedWhileShown, QStringLiteral("As fast as possible"));
        QVERIFY2(boxText.contains(QStringLiteral("played up to there")), qPrintable(boxText));
        QTest::mouseClick(replay()->replayBar()->stopButton(), Qt::LeftButton);
        QVERIFY(!replay()->isReplaying());
    }

    // The serial device connected when a replay begins is connected again
    // when it ends; a port no longer there is said, and nothing is opened.
    void endingTheReplayConnectsTheDeviceAgain()
    {
        PtyPair device;
        QVERIFY(device.isOpen());
        setExtraSerialPorts({device.slavePath()});
        QVERIFY(stationPanel()->connectToPort(device.slavePath()));
        QTRY_COMPARE_WITH_TIMEOUT(link()->connectionState(), LinkManager::Connected, kWait);

        QVERIFY(replay()->openReplay(m_recording, StationReplay::AnchorChoice::Keep));
        QVERIFY(link()->connectionState() != LinkManager::Connected);
        QTest::mouseClick(replay()->replayBar()->stopButton(), Qt::LeftButton);
        QVERIFY(!replay()->isReplaying());
        QTRY_COMPARE_WITH_TIMEOUT(link()->connectionState(), LinkManager::Connected, kWait);
        QCOMPARE(link()->deviceParameters().connectedPortName, device.slavePath());
        QVERIFY2(
            statusText().contains(QStringLiteral("Connected again to %1").arg(device.slavePath())),
            qPrintable(statusText()));

        // The port goes away during the next replay.
        QVERIFY(replay()->openReplay(m_recording, StationReplay::AnchorChoice::Keep));
        setExtraSerialPorts({});
        QTest::mouseClick(replay()->replayBar()->stopButton(), Qt::LeftButton);
        QVERIFY(link()->connectionState() != LinkManager::Connected);
        QVERIFY2(statusText().contains(QStringLiteral("%1 is not connected again: the port is "
                                                      "no longer there")
                                           .arg(device.slavePath())),
                 qPrintable(statusText()));
        QVERIFY(panelPart<QPushButton>("connect_pb")->isEnabled());
    }

    // File > Quit (Ctrl+Q) closes the window the way its title bar does:
    // the last window closed ends the station, which saves its settings as
    // it quits.
    // Last: the station has no window afterwards.
    void quitClosesTheWindow()
    {
        MainWindow *window = RTLSDisplayApplication::instance()->mainWindow();
        QAction *quit = replay()->quitAction();
        QVERIFY(quit->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_Q)));
        for (const QKeySequence &key : QKeySequence::keyBindings(QKeySequence::Quit))
            QVERIFY(quit->shortcuts().contains(key));
        auto *fileMenu = window->menuBar()->findChild<QMenu *>(QStringLiteral("fileMenu"));
        QVERIFY(fileMenu);
        QVERIFY(fileMenu->actions().contains(quit));
        QApplication::setActiveWindow(window);
        QVERIFY(QTest::qWaitForWindowActive(window));
        QTest::keyClick(window, Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!window->isVisible(), kWait);
        // The last window closed quits the station, which saves on quitting.
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    }
};

VELA_STATION_TEST_MAIN(TestStationReplay)
#include "test_station_replay.moc"

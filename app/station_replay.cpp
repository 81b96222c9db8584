#include "app/station_replay.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QLoggingCategory>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QSerialPort>
#include <QShortcut>
#include <QStatusBar>
#include <QToolBar>

#include "app/main_window.h"
#include "display/graphics_widget.h"
#include "display/replay_bar.h"
#include "app/connection_widget.h"
#include "settings/link_controls.h"
#include "settings/system_tab.h"
#include "settings/view_settings_widget.h"
#include "link/device_parameters.h"
#include "link/link_manager.h"
#include "location/location_engine.h"
#include "recording/engine_recording.h"
#include "recording/input_clock.h"
#include "recording/recording_player.h"
#include "recording/replay_link.h"

Q_LOGGING_CATEGORY(lcStationReplay, "vela.app.replay")

StationReplay::StationReplay(MainWindow *window, LocationEngine *client, LinkManager *connection,
                             QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_client(client)
    , m_connection(connection)
    , m_recorder(new EngineRecorder(this))
    , m_replay(new ReplayLink(this))
    , m_player(m_replay->player())
    , m_bar(new ReplayBar())
    , m_barHolder(new QToolBar(tr("Replay"), window))
    , m_space(new QShortcut(QKeySequence(Qt::Key_Space), window))
    , m_replayAction(new QAction(tr("Replay…"), this))
    , m_quitAction(new QAction(tr("Quit"), this))
    , m_inputClock(new InputClock(m_player, this))
{
    attachRecording(m_client, m_recorder, m_replay);
    // Silent tags are judged on the input's clock: the wall clock live, the
    // replay's moment in a replay (still while it is paused).
    connect(m_inputClock, &InputClock::ticked, m_client, &LocationEngine::advanceInputClock);
    connect(m_inputClock, &InputClock::ticked, window->graphicsWidget(),
            &GraphicsWidget::followInputClock);

    m_barHolder->setObjectName(QStringLiteral("replay_tb"));
    m_barHolder->setMovable(false);
    m_barHolder->addWidget(m_bar);
    window->addToolBar(Qt::BottomToolBarArea, m_barHolder);
    m_barHolder->hide();
    m_bar->attach(m_player);
    connect(m_bar, &ReplayBar::stopRequested, this, &StationReplay::endReplay);

    m_space->setEnabled(false);
    connect(m_space, &QShortcut::activated, m_player, &RecordingPlayer::togglePause);

    // The scene forgets its tags with the engine.
    connect(m_player, &RecordingPlayer::restarted, window,
            [window] { window->graphicsWidget()->clearTags(); });
    connect(m_player, &RecordingPlayer::positionChanged, this, &StationReplay::showReplayStatus);
    connect(m_player, &RecordingPlayer::stateChanged, this, &StationReplay::showReplayStatus);
    connect(m_player, &RecordingPlayer::speedChanged, this, &StationReplay::showReplayStatus);
    // One message per recording, once its first play-through is over and the
    // bar and the status bar show where and how it ended.
    connect(
        m_player, &RecordingPlayer::damaged, window,
        [this, window](const QString &) {
            QMessageBox::warning(window, tr("Replay"), damageText(m_player->damage()));
        },
        Qt::QueuedConnection);

    // "Replay…" in a File menu ahead of the others.
    m_replayAction->setObjectName(QStringLiteral("replay_act"));
    connect(m_replayAction, &QAction::triggered, this, &StationReplay::chooseReplayFile);
    QMenuBar *bar = window->menuBar();
    auto *fileMenu = new QMenu(tr("File"), bar);
    fileMenu->setObjectName(QStringLiteral("fileMenu"));
    fileMenu->addAction(m_replayAction);
    fileMenu->addSeparator();
    // Quit closes the window as its title bar does: the settings are saved
    // as the station quits.
    m_quitAction->setObjectName(QStringLiteral("quit_act"));
    // The platform's quit keys, and Ctrl+Q wherever the platform names none
    // (a platform on Windows' key scheme has no Quit key).
    QList<QKeySequence> quitKeys = QKeySequence::keyBindings(QKeySequence::Quit);
    if (!quitKeys.contains(QKeySequence(Qt::CTRL | Qt::Key_Q)))
        quitKeys.prepend(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quitAction->setShortcuts(quitKeys);
    m_quitAction->setMenuRole(QAction::QuitRole);
    connect(m_quitAction, &QAction::triggered, window, &QWidget::close);
    fileMenu->addAction(m_quitAction);
    // Its shortcut works wherever the window has the focus.
    window->addAction(m_quitAction);
    bar->insertMenu(bar->actions().value(0), fileMenu);

    // "Record" and "Replay…" under logging on the System tab, with the
    // recording's file name and size below them.
    SystemTab *systemTab = window->settingsPanel()->systemTab();
    m_recordButton = systemTab->recordButton();
    m_replayButton = systemTab->replayButton();
    m_recordLabel = systemTab->recordFileLabel();
    m_recordButton->setCheckable(true);
    m_recordButton->setToolTip(tr("Record what the device sends, for replaying it later"));
    m_replayButton->setToolTip(tr("Play a recording as if the device sent it"));
    connect(m_recordButton.data(), &QPushButton::clicked, this, &StationReplay::setRecording);
    connect(m_replayButton.data(), &QPushButton::clicked, this, &StationReplay::chooseReplayFile);
    connect(m_recorder, &EngineRecorder::sizeChanged, this, &StationReplay::showRecording);
    connect(m_recorder, &EngineRecorder::recordingChanged, this, &StationReplay::showRecording);
    connect(m_recorder, &EngineRecorder::failed, window, [window](const QString &message) {
        QMessageBox::warning(window, tr("Record"), tr("Recording stopped: %1").arg(message));
    });
    connect(m_connection, &LinkManager::tcpDeviceConnected, this,
            [this](const QString &peer) { m_tcpPeer = peer; });
    // The connection panel turns its buttons on when the link changes; while
    // a replay runs they stay off.
    connect(m_connection, &LinkManager::connectionStateChanged, this, [this] {
        if (isReplaying()) {
            setLiveInputsEnabled(false);
            // The live link's news does not replace what the replay is doing.
            showReplayStatus();
        }
    });
    showRecording();
}

StationReplay::~StationReplay()
{
    m_recorder->stop();
}

bool StationReplay::isReplaying() const
{
    return m_player->isOpen();
}

bool StationReplay::isRecording() const
{
    return m_recorder->isRecording();
}

QString StationReplay::recordingSource() const
{
    QSerialPort *port = m_connection->serialPort();
    if (port && port->isOpen()) {
        // The name the user chose (a path for ports the system does not list).
        const QString chosen = m_connection->deviceParameters().connectedPortName;
        return chosen.isEmpty() ? port->portName() : chosen;
    }
    if (m_connection->tcpClient())
        return m_tcpPeer;
    return QString();
}

void StationReplay::setRecording(bool on)
{
    if (!on) {
        m_recorder->stop();
        return;
    }
    if (isRecording())
        return;
    // The file is made when the device's first bytes arrive: by then the
    // source and the configuration dump are known for its header.
    const QString path = EngineRecorder::newRecordingPath(m_client->logDirectory());
    m_recorder->startOnFirstRead(path, [this] {
        return recordingHeaderFor(*m_client, recordingSource(),
                                  m_connection->lastConfigurationDump());
    });
}

void StationReplay::showRecording()
{
    const bool on = isRecording();
    if (m_recordButton) {
        const QSignalBlocker blocker(m_recordButton.data());
        m_recordButton->setChecked(on);
        m_recordButton->setText(on ? tr("Stop rec.") : tr("Record"));
    }
    if (m_recordLabel) {
        // Too long for the panel, the name is shortened in its middle: the
        // size at its end stays readable.
        m_recordLabel->setFullText(
            on ? tr("Recording %1 (%2)")
                     .arg(QFileInfo(m_recorder->fileName()).fileName(),
                          QLocale().formattedDataSize(m_recorder->bytesWritten()))
               : QString(),
            on ? QDir::toNativeSeparators(m_recorder->fileName()) : QString());
    }
}

void StationReplay::chooseReplayFile()
{
    const QString path
        = QFileDialog::getOpenFileName(m_window, tr("Replay a recording"), m_client->logDirectory(),
                                       tr("Recordings (*.velarec);;All files (*)"));
    if (!path.isEmpty())
        openReplay(path);
}

void StationReplay::noteLiveInput()
{
    // Opening one recording after another keeps what was live before the
    // first.
    if (isReplaying())
        return;
    m_liveSerialPort = recordingSource();
    if (!m_connection->serialPort() || !m_connection->serialPort()->isOpen())
        m_liveSerialPort.clear();
    LinkControls *controls = m_window->settingsPanel()->linkControls();
    m_liveTcpPort = controls->isListening() ? controls->listeningPort() : 0;
}

QString StationReplay::reopenLiveInput()
{
    QStringList said;
    LinkControls *controls = m_window->settingsPanel()->linkControls();
    if (!m_liveSerialPort.isEmpty()) {
        const bool offered = controls->connectToPort(m_liveSerialPort);
        const LinkManager::ConnectionState state = m_connection->connectionState();
        if (offered && (state == LinkManager::Connected || state == LinkManager::Connecting))
            said << tr("Connected again to %1.").arg(m_liveSerialPort);
        else if (!offered)
            said << tr("%1 is not connected again: the port is no longer there.")
                        .arg(m_liveSerialPort);
        else
            said << tr("%1 could not be connected again; press Connect to retry.")
                        .arg(m_liveSerialPort);
    }
    if (m_liveTcpPort != 0) {
        controls->listenOnTcpPort(m_liveTcpPort);
        if (controls->isListening())
            said << tr("Listening again on TCP port %1.").arg(m_liveTcpPort);
        else
            said << tr("TCP port %1 could not be listened on again: %2")
                        .arg(m_liveTcpPort)
                        .arg(m_connection->listenError());
    }
    m_liveSerialPort.clear();
    m_liveTcpPort = 0;
    return said.join(QLatin1Char(' '));
}

bool StationReplay::openReplay(const QString &path, AnchorChoice anchors)
{
    // A recording made from this replay would only repeat the file.
    m_recorder->stop();
    noteLiveInput();
    // The live inputs close before the first recorded byte goes in.
    QSerialPort *port = m_connection->serialPort();
    if (port && port->isOpen())
        m_connection->closeConnection();
    m_window->settingsPanel()->linkControls()->stopListening();
    m_connection->netClose();

    if (!m_replay->open(path)) {
        QMessageBox::warning(m_window, tr("Replay"),
                             tr("Cannot replay %1:\n%2")
                                 .arg(QDir::toNativeSeparators(path), m_player->errorString()));
        // No replay runs now (one that ran was closed for this one).
        setLiveInputsEnabled(true);
        const QString live = reopenLiveInput();
        if (!live.isEmpty())
            m_window->statusBar()->showMessage(live);
        return false;
    }
    setLiveInputsEnabled(false);

    const RecordingHeader &header = m_player->header();
    if (!header.anchorConfig.isEmpty()) {
        const QString key = QFileInfo(path).absoluteFilePath();
        bool apply = anchors == AnchorChoice::Apply;
        if (anchors == AnchorChoice::Ask) {
            if (m_applyAnchors.contains(key)) {
                apply = m_applyAnchors.value(key);
            } else {
                QMessageBox question(QMessageBox::Question, tr("Replay"),
                                     tr("The recording carries the anchors it was made with. "
                                        "Apply them, or keep the current anchors?"),
                                     QMessageBox::NoButton, m_window);
                QPushButton *applyButton = question.addButton(tr("Apply the recording's anchors"),
                                                              QMessageBox::AcceptRole);
                question.addButton(tr("Keep the current anchors"), QMessageBox::RejectRole);
                question.exec();
                apply = question.clickedButton() == applyButton;
            }
        }
        m_applyAnchors.insert(key, apply);
        if (apply && !applyRecordedAnchors(*m_client, header))
            qCWarning(lcStationReplay) << "the recording's anchors could not be applied";
    }

    m_barHolder->show();
    m_space->setEnabled(true);
    m_player->play();
    showReplayStatus();
    return true;
}

void StationReplay::endReplay()
{
    if (!isReplaying())
        return;
    // The live input starts from a clean engine and scene, as a replay does.
    m_replay->close();
    m_barHolder->hide();
    m_space->setEnabled(false);
    setLiveInputsEnabled(true);
    const QString live = reopenLiveInput();
    m_window->statusBar()->showMessage(live.isEmpty() ? tr("Replay ended.")
                                                      : tr("Replay ended. %1").arg(live));
}

QString StationReplay::damageText(const RecordingDamage &damage)
{
    const qint64 skipped = damage.damagedRecords - (damage.stopped ? 1 : 0);
    if (skipped <= 0)
        return tr("The recording is damaged; it was played up to there.\n%1")
            .arg(damage.stopReason);
    if (!damage.stopped)
        return tr("The recording has damaged records. Skipped: %1 (%2 bytes); the rest was "
                  "played.")
            .arg(skipped)
            .arg(damage.skippedBytes);
    return tr("The recording has damaged records. Skipped: %1; it was played only up to further "
              "damage.\n%2")
        .arg(skipped)
        .arg(damage.stopReason);
}

void StationReplay::showReplayStatus()
{
    if (!isReplaying())
        return;
    const QString file = QFileInfo(m_player->fileName()).fileName();
    const QString position = ReplayBar::timeText(m_player->positionUs());
    const QString total = ReplayBar::timeText(m_player->totalUs());
    const QString speed = m_player->speed() == RecordingPlayer::kAsFastAsPossible
        ? ReplayBar::speedText(m_player->speed())
        : tr("×%1").arg(m_player->speed());
    QString text;
    if (m_player->state() == RecordingPlayer::State::Paused)
        text = tr("Paused at %1 of %2 in %3").arg(position, total, file);
    else if (m_player->state() == RecordingPlayer::State::Finished && m_player->stoppedEarly())
        text = tr("Replay of %1 stopped at %2 / %3 (%4): the recording is damaged there")
                   .arg(file, position, total, speed);
    else
        text = tr("Replaying %1 %2 / %3 (%4)").arg(file, position, total, speed);
    m_window->statusBar()->showMessage(text);
}

void StationReplay::setLiveInputsEnabled(bool enabled)
{
    m_window->settingsPanel()->linkControls()->setLiveInputsEnabled(enabled);
    m_window->connectionWidget()->setEnabled(enabled);
    if (m_recordButton)
        m_recordButton->setEnabled(enabled);
}

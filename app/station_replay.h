#pragma once

#include <QHash>
#include <QObject>
#include <QPointer>
#include <QPushButton>
#include <QString>

#include "settings/elided_label.h"

class EngineRecorder;
class InputClock;
class MainWindow;
class QAction;
class QShortcut;
class QToolBar;
class LocationEngine;
class RecordingPlayer;
class ReplayLink;
class ReplayBar;
class LinkManager;
struct RecordingDamage;

// Record and replay in the station: the "Record" button under logging on
// the System tab, which records what the device sends into
// Logs/<date>_<time>.velarec, and "Replay…" (File menu and System tab), which
// plays a recording into the engine as if the device sent it, with the
// replay bar at the bottom of the window. While a replay runs the live
// inputs are closed and cannot be used; when it ends, the serial port or
// the TCP listener that was in use is opened again. It also builds the
// File menu (with "Quit") and runs the input's clock that the engine and
// the scene judge silent tags by (the replay's moment during a replay).
class StationReplay : public QObject
{
    Q_OBJECT
public:
    enum class AnchorChoice { Ask, Apply, Keep };

    StationReplay(MainWindow *window, LocationEngine *client, LinkManager *connection,
                  QObject *parent = nullptr);
    ~StationReplay() override;

    // Opens a recording and starts playing it. With Ask, the user is asked
    // once per file whether to apply the recording's anchors. False (after
    // telling the user) when the file cannot be played.
    bool openReplay(const QString &path, AnchorChoice anchors = AnchorChoice::Ask);
    // Ends the replay; the live inputs can be used again.
    void endReplay();
    bool isReplaying() const;

    // Starts or stops recording the device's input.
    void setRecording(bool on);
    bool isRecording() const;

    RecordingPlayer *player() const { return m_player; }
    EngineRecorder *recorder() const { return m_recorder; }
    ReplayBar *replayBar() const { return m_bar; }
    QPushButton *recordButton() const { return m_recordButton; }
    QAction *replayAction() const { return m_replayAction; }
    QAction *quitAction() const { return m_quitAction; }
    InputClock *inputClock() const { return m_inputClock; }

    // What the station says about a damaged recording: how many damaged
    // records were skipped, and where playback stopped, if it did.
    static QString damageText(const RecordingDamage &damage);

private:
    void chooseReplayFile();
    void showRecording();
    void showReplayStatus();
    void setLiveInputsEnabled(bool enabled);
    QString recordingSource() const;
    // The live input in use before a replay, closed for it; reopened when
    // the replay ends. Returns what the status bar says about it.
    void noteLiveInput();
    QString reopenLiveInput();

    MainWindow *m_window;
    LocationEngine *m_client;
    LinkManager *m_connection;
    EngineRecorder *m_recorder;
    // The recording being replayed, as the engine's input, and its player.
    ReplayLink *m_replay;
    RecordingPlayer *m_player;
    ReplayBar *m_bar;
    QToolBar *m_barHolder;
    QShortcut *m_space;
    QAction *m_replayAction;
    QAction *m_quitAction;
    InputClock *m_inputClock;
    // The serial port (as the user chose it) and the TCP listening port in
    // use when the replay began; empty and 0 when none was.
    QString m_liveSerialPort;
    quint16 m_liveTcpPort = 0;
    QPointer<QPushButton> m_recordButton;
    QPointer<QPushButton> m_replayButton;
    QPointer<ElidedLabel> m_recordLabel;
    QString m_tcpPeer;
    // The anchor choice made for each recording opened in this run.
    QHash<QString, bool> m_applyAnchors;
};

#pragma once

#include <QObject>
#include <QString>

class QTimer;

// Whether a device answers on a link just opened. An open port (or a TCP
// client that connected) is no proof of a device: the watch waits for the
// device's first sign of life (its answer to the request sent on opening, or
// a report) for a few seconds, says so when none came, and says so again
// when a device starts later. It keeps the link open either way; what it
// decides is told through stateChanged(), for the status bar.
class DeviceAnswerWatch : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Idle,     // no link being watched
        Waiting,  // opened, nothing heard yet
        Answered, // the device was heard
        Silent,   // nothing heard within the wait
    };
    Q_ENUM(State)

    // How long a device has to answer after its link opened.
    static constexpr int kAnswerWaitMs = 3000;

    explicit DeviceAnswerWatch(QObject *parent = nullptr);

    // Starts watching the link called `name` (a port name, a peer address).
    void start(const QString &name, int waitMs = kAnswerWaitMs);
    // The device was heard: Answered, once per link.
    void heard();
    // The link closed: Idle.
    void stop();

    State state() const { return m_state; }
    QString name() const { return m_name; }

signals:
    void stateChanged(DeviceAnswerWatch::State state, const QString &name);

private:
    void setState(State state);

    QTimer *m_timer;
    State m_state = State::Idle;
    QString m_name;
};

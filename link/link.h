#pragma once

#include <QByteArray>
#include <QObject>

// One wire to a device: whatever the transport (a serial port, a networked
// device's socket), a link says whether it is up, hands every byte it reads
// on through bytesReceived() exactly once and in order, and writes what it
// is given. It knows nothing of what the bytes mean; the link manager
// decides that. Links own no widgets and talk only through signals, so
// they may live in another thread than the user interface.
class Link : public QObject
{
    Q_OBJECT
public:
    enum class State : int { Closed = 0, Open = 1 };
    Q_ENUM(State)

    explicit Link(QObject *parent = nullptr);
    ~Link() override;

    State state() const { return m_state; }
    bool isOpen() const { return m_state == State::Open; }

    // Sends `bytes` to the device; false when the link is closed or the
    // transport took less than all of them.
    virtual bool write(const QByteArray &bytes) = 0;
    // Closes the link.
    virtual void close() = 0;

signals:
    void stateChanged(Link::State state);
    // Bytes read from the device, each read once, in the order read.
    void bytesReceived(const QByteArray &bytes);

protected:
    // Records the new state and announces a change.
    void setState(State state);

private:
    State m_state = State::Closed;
};

Q_DECLARE_METATYPE(Link::State)

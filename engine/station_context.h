#pragma once

#include <QObject>

#include <functional>

class SerialConnection;
class MqttPublisher;
class RTLSClient;
class ViewSettings;

// The non-widget half of the application object: it knows the long-lived
// engine objects and runs the deferred wiring. Every EngineAssembly creates
// one; the one created last is the current one, which the static functions
// below use (the station has exactly one, one per process like the
// application object that forwards to it). The engine objects themselves
// never look anything up here: the assembly wires them directly.
//
// The GUI's RTLSDisplayApplication forwards its connectReady() here, so every
// registration (engine and widgets alike) hangs on one signal and the
// onReady() slots run in registration order.
class StationContext : public QObject
{
    Q_OBJECT
public:
    explicit StationContext(QObject *parent = nullptr);
    ~StationContext() override;

    // The current context; null when none exists.
    static StationContext *instance();

    // Runs receiver's `slot` when ready() is emitted, or at once when it
    // already has been. The call is tied to the receiver: once it is
    // destroyed, nothing runs.
    template<typename Receiver>
    static void connectReady(Receiver *receiver, void (Receiver::*slot)(),
                             Qt::ConnectionType type = Qt::AutoConnection)
    {
        connectReady(static_cast<QObject *>(receiver),
                     std::function<void()>([receiver, slot] { (receiver->*slot)(); }), type);
    }
    static void connectReady(QObject *receiver, std::function<void()> slot,
                             Qt::ConnectionType type = Qt::AutoConnection);

    static SerialConnection *serialConnection();
    static RTLSClient *client();
    static ViewSettings *viewSettings();
    static MqttPublisher *publisher();

    void setSerialConnection(SerialConnection *connection) { m_serial = connection; }
    void setClient(RTLSClient *client) { m_client = client; }
    void setViewSettings(ViewSettings *settings) { m_viewSettings = settings; }
    void setPublisher(MqttPublisher *publisher) { m_publisher = publisher; }

    bool isReady() const { return m_ready; }
    // Sets the ready flag (once, for good) without emitting anything.
    void setReadyFlag() { m_ready = true; }
    // Sets the ready flag and emits ready().
    void makeReady();

signals:
    void ready();

private:
    SerialConnection *m_serial = nullptr;
    RTLSClient *m_client = nullptr;
    ViewSettings *m_viewSettings = nullptr;
    MqttPublisher *m_publisher = nullptr;
    bool m_ready = false;
};

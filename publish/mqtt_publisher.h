#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "publish/omlox_location.h"

struct mosquitto;

// Where and how positions are published.
struct PublisherSettings
{
    QString host = QStringLiteral("localhost");
    quint16 port = 1883;
    bool tls = false;
    QString caFile;   // TLS: the CA certificate(s) the broker's certificate is checked against
    QString certFile; // TLS: optional client certificate ...
    QString keyFile;  // ... and its key
    QString user;     // empty: no login
    // Never written to a file or to any output; the publisher forgets it
    // once the library holds it.
    QString password;
    QString topicRoot = defaultTopicRoot();
    QString zone = defaultZone();
    QString stationId; // empty: the host name
    int qos = 0;       // 0 or 1
    // Whether positions of a replayed recording go out too (marked as
    // replayed), or only live ones.
    bool publishReplay = true;
    // Positions handed to the network thread and not yet sent; beyond this
    // new positions are dropped, so a slow link never grows memory.
    int maxOutstanding = 65536;
};

// Publishes positions to an MQTT broker as omlox Location objects, one
// message per position on "<root>/<provider id>", and the station's
// retained status ("online", with "offline" as the last will) on
// "vela/<station id>/status".
//
// The network runs in libmosquitto's own thread. publish() never waits for
// the network: while the broker is away, or while too many positions are
// still on their way, a position is dropped and counted. A lost broker is
// reconnected with back-off; a broker that refuses the login is not retried.
class MqttPublisher : public QObject
{
    Q_OBJECT
public:
    enum class State {
        Off,          // not started, or stopped
        Connecting,   // started, no answer from the broker yet
        Publishing,   // connected
        Unreachable,  // the connection failed or was lost; retrying
        LoginRefused, // the broker refused the user name or password; stopped
        TlsFailed, // the TLS handshake failed (e.g. the broker's certificate is not trusted); stopped
    };
    Q_ENUM(State)

    explicit MqttPublisher(QObject *parent = nullptr);
    ~MqttPublisher() override;

    // Starts connecting in the background. False, with the reason in `error`,
    // when the settings cannot work (a wildcard in the topic root, a missing
    // certificate file, a host name that does not resolve, ...).
    bool start(PublisherSettings settings, QString *error);
    // Says "offline", gives queued messages up to `waitMs` to leave, then
    // disconnects cleanly. Nothing happens when not started.
    void stop(int waitMs = 2000);

    // Hands one position to the network thread. Returns false when it was
    // dropped (not connected, or too many positions still on their way).
    // The zone of the settings is used, not the location's.
    bool publish(const PublishedLocation &location);

    // Blocks up to `waitMs` until the broker has accepted the connection;
    // returns at once when the login was refused. For tools without an event
    // loop; true when publishing.
    bool waitForConnection(int waitMs);
    // Blocks up to `waitMs` until every position handed over has been sent;
    // true when none is left.
    bool flush(int waitMs);
    // Blocks up to `waitMs` until at most `count` positions are on their way,
    // or the connection is gone. For a reader of recorded input, which can
    // pace itself to the network instead of dropping; true when there is room.
    bool waitForRoom(int count, int waitMs);

    State state() const { return m_state.load(); }
    bool isStarted() const { return m_mosq != nullptr; }
    // Positions the broker took (QoS 1) or that were written to it (QoS 0).
    quint64 sent() const { return m_sent.load(); }
    quint64 dropped() const { return m_dropped.load(); }
    // Handed to the network thread and not sent yet.
    int outstanding() const { return m_outstanding.load(); }
    const PublisherSettings &settings() const { return m_settings; }
    // "host:port".
    QString brokerText() const;

    // The host name, the default station ID.
    static QString defaultStationId();

signals:
    // From the publisher's own thread (queued from the network thread).
    void stateChanged(MqttPublisher::State state);

private:
    static void onConnect(mosquitto *mosq, void *self, int rc);
    static void onDisconnect(mosquitto *mosq, void *self, int rc);
    static void onPublish(mosquitto *mosq, void *self, int mid);
    static void onLog(mosquitto *mosq, void *self, int level, const char *text);
    void setState(State state);
    void writeOffLost();

    PublisherSettings m_settings;
    QByteArray m_statusTopic;
    mosquitto *m_mosq = nullptr;
    std::atomic<State> m_state{State::Off};
    std::atomic<bool> m_connected{false};
    std::atomic<int> m_outstanding{0};
    std::atomic<int> m_statusMid{-1};
    std::atomic<quint64> m_sent{0};
    std::atomic<quint64> m_dropped{0};
    std::mutex m_waitMutex;
    std::condition_variable m_waitCondition;
};

Q_DECLARE_METATYPE(MqttPublisher::State)

#pragma once

#include <QObject>
#include <QString>

#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <unordered_set>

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
    // new positions are dropped, so a slow or hung broker never grows
    // memory. Each position on its way holds one of MQTT's 65,535 message
    // IDs, so the bound is kept at most kMaxOutstandingLimit.
    int maxOutstanding = 20000;
    // Seconds without a packet from the broker before the library asks it
    // for a sign of life; a broker that stays silent as long again counts as
    // lost. At least 5.
    int keepAliveSeconds = 10;
};

constexpr int kMaxOutstandingLimit = 60000;

// Publishes positions to an MQTT broker as omlox Location objects, one
// message per position on "<root>/<provider id>", and the station's
// retained status ("online", with "offline" as the last will) on
// "vela/<station id>/status".
//
// The network runs in libmosquitto's own thread. publish() never waits for
// the network: while the broker is away, or while too many positions are
// still on their way, a position is dropped and counted. A lost broker is
// reconnected with back-off; a broker that refuses the login is not retried.
//
// Every position handed to publish() ends in exactly one count: sent,
// dropped, or still on its way (outstanding()). "Sent" is what the library
// reports, message by message: at QoS 1 the broker's acknowledgement; at
// QoS 0 only that the message was written to the connection. A QoS 0
// message written while the broker has stalled sits in the operating
// system's socket buffers (megabytes on a local link) and is lost with the
// connection, and nothing tells which: QoS 0 cannot know what arrived. At
// QoS 0 the messages still queued when a connection is lost are discarded
// by the library and counted as dropped; at QoS 1 they stay queued and are
// sent again over the next connection.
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
    // Keeps `payload` as the retained message of `topic` (QoS 1): sent now
    // when connected, and again after every connection to the broker, so a
    // broker that lost its retained messages (restarted without persistence)
    // gets them back. An empty payload clears the topic's retained message at
    // the broker and forgets it. Kept across stop() and start(). Not counted
    // as positions sent or dropped.
    void setRetained(const QByteArray &topic, const QByteArray &payload);

    // Blocks up to `waitMs` until every position and retained message handed
    // over has been sent; true when none is left.
    bool flush(int waitMs);
    // Blocks up to `waitMs` until at most `count` positions are on their way,
    // or the connection is gone. For a reader of recorded input, which can
    // pace itself to the network instead of dropping; true when there is room.
    bool waitForRoom(int count, int waitMs);

    State state() const { return m_state.load(); }
    bool isStarted() const { return m_mosq != nullptr; }
    // Positions the broker acknowledged (QoS 1) or that were written to the
    // connection (QoS 0, which says nothing about their arrival).
    quint64 sent() const { return m_sent.load(); }
    // Positions refused by publish() and, at QoS 0, those still queued when a
    // connection was lost; at stop() also every position not sent by then.
    quint64 dropped() const { return m_dropped.load(); }
    // Handed to the network thread and neither sent nor dropped yet.
    int outstanding() const { return m_outstanding.load(); }
    // Connections to the broker that were lost (not ended by stop()) since
    // start(). At QoS 0 positions written shortly before each loss may not
    // have arrived.
    quint64 connectionLosses() const { return m_connectionLosses.load(); }
    const PublisherSettings &settings() const { return m_settings; }
    // "host:port".
    QString brokerText() const;

    // What the TLS library said when the handshake failed (State::TlsFailed).
    enum class TlsFailure {
        Unknown,
        BrokerNotTrusted,        // the broker's certificate is not signed by the CA file
        ClientCertificateWanted, // the broker asks for a client certificate, or refused ours
    };
    TlsFailure tlsFailure() const { return m_tlsFailure.load(); }
    // Which failure an error line of the TLS library describes.
    static TlsFailure tlsFailureOf(const QByteArray &libraryText);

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
    // Counts every position still on its way as dropped; with m_waitMutex.
    void dropOnTheirWay();
    // With m_waitMutex held.
    void sendRetained(const QByteArray &topic, const QByteArray &payload);
    // Notes a failed connection that tells of the broker's TLS demands.
    void noteTlsRefusal(int rc);

    PublisherSettings m_settings;
    QByteArray m_statusTopic;
    mosquitto *m_mosq = nullptr;
    std::atomic<State> m_state{State::Off};
    std::atomic<bool> m_connected{false};
    // Set by stop(): a connection that ends now was not lost.
    std::atomic<bool> m_stopping{false};
    std::atomic<int> m_statusMid{-1};
    // Message IDs of the positions on their way, and the counts; changed
    // only with m_waitMutex held, so that a position is counted once.
    std::unordered_set<int> m_onTheirWay;
    std::atomic<int> m_outstanding{0}; // m_onTheirWay's size
    std::atomic<quint64> m_sent{0};
    std::atomic<quint64> m_dropped{0};
    std::atomic<quint64> m_connectionLosses{0};
    std::atomic<TlsFailure> m_tlsFailure{TlsFailure::Unknown};
    std::mutex m_waitMutex;
    std::condition_variable m_waitCondition;
    // Retained messages by topic, and the IDs of those on their way; under
    // m_waitMutex.
    std::map<QByteArray, QByteArray> m_retained;
    std::set<int> m_retainedMids;
};

Q_DECLARE_METATYPE(MqttPublisher::State)

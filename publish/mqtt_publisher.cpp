#include "publish/mqtt_publisher.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostInfo>
#include <QLoggingCategory>

#include <mosquitto.h>

#include <cerrno>
#include <chrono>
#include <mutex>
#include <sys/socket.h>

Q_LOGGING_CATEGORY(lcPublish, "vela.publish")

namespace {
const char kOnline[] = "online";
const char kOffline[] = "offline";
// Seconds between two reconnection attempts: 1, 2, 4, then 5 at most.
constexpr unsigned kReconnectDelayMin = 1;
constexpr unsigned kReconnectDelayMax = 5;
// The library refuses a shorter keep-alive.
constexpr int kMinKeepAliveSeconds = 5;

void initLibrary()
{
    static std::once_flag once;
    std::call_once(once, [] { mosquitto_lib_init(); });
}

// The library's own sentence as a part of ours: without its final period,
// so that a message never ends in "..".
QString libraryText(const char *text)
{
    QString part = QString::fromUtf8(text).trimmed();
    while (part.endsWith(QLatin1Char('.')))
        part.chop(1);
    return part;
}

QString translate(const char *text)
{
    return QCoreApplication::translate("MqttPublisher", text);
}

bool isLoginRefusal(int rc)
{
    // MQTT 3.1.1 CONNACK codes: 4 bad user name or password, 5 not authorised.
    return rc == 4 || rc == 5;
}
} // namespace

MqttPublisher::MqttPublisher(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<MqttPublisher::State>();
}

MqttPublisher::~MqttPublisher()
{
    stop(0);
}

QString MqttPublisher::defaultStationId()
{
    const QString host = QHostInfo::localHostName();
    return host.isEmpty() ? QStringLiteral("vela") : host;
}

QString MqttPublisher::brokerText() const
{
    const bool ipv6 = m_settings.host.contains(QLatin1Char(':'));
    return (ipv6 ? QStringLiteral("[%1]:%2") : QStringLiteral("%1:%2"))
        .arg(m_settings.host)
        .arg(m_settings.port);
}

bool MqttPublisher::start(PublisherSettings settings, QString *error)
{
    stop(0);
    if (settings.stationId.isEmpty())
        settings.stationId = defaultStationId();
    if (settings.zone.isEmpty())
        settings.zone = defaultZone();
    QString problem = topicPartProblem(settings.topicRoot);
    if (!problem.isEmpty()) {
        *error = translate("The topic root cannot be used: %1.").arg(problem);
        return false;
    }
    problem = stationIdProblem(settings.stationId);
    if (!problem.isEmpty()) {
        *error = translate("The station ID cannot be used: %1.").arg(problem);
        return false;
    }
    if (settings.qos != 0 && settings.qos != 1) {
        *error = translate("The QoS must be 0 or 1.");
        return false;
    }
    if (settings.host.isEmpty()) {
        *error = translate("No broker host is given.");
        return false;
    }
    for (const QString &file : {settings.caFile, settings.certFile, settings.keyFile}) {
        if (!file.isEmpty() && !QFileInfo(file).isReadable()) {
            *error = translate("Cannot read %1.").arg(file);
            return false;
        }
    }
    if (settings.certFile.isEmpty() != settings.keyFile.isEmpty()) {
        *error = translate("A client certificate needs its key, and a key its certificate.");
        return false;
    }
    if (settings.tls && settings.caFile.isEmpty()) {
        *error = translate("A TLS connection needs a CA file to check the broker's certificate.");
        return false;
    }

    initLibrary();
    m_settings = settings;
    m_settings.maxOutstanding = qBound(1, m_settings.maxOutstanding, kMaxOutstandingLimit);
    m_settings.keepAliveSeconds = qMax(kMinKeepAliveSeconds, m_settings.keepAliveSeconds);
    // The password is handed to the library below and not kept here.
    const QByteArray password = settings.password.toUtf8();
    m_settings.password.clear();
    m_statusTopic = statusTopic(m_settings.stationId);
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        m_onTheirWay.clear();
        m_outstanding = 0;
        m_sent = 0;
        m_dropped = 0;
        m_connectionLosses = 0;
        m_statusMid = -1;
        m_connected = false;
        m_stopping = false;
        m_tlsFailure = TlsFailure::Unknown;
        // A new client numbers its messages afresh: IDs of the last one mean
        // nothing now. The retained messages themselves are kept.
        m_retainedMids.clear();
    }

    mosquitto *mosq = mosquitto_new(nullptr, true, this);
    if (!mosq) {
        *error = translate("The MQTT library could not start a client.");
        return false;
    }
    auto fail = [&](const QString &text) {
        mosquitto_destroy(mosq);
        *error = text;
        return false;
    };
    mosquitto_connect_callback_set(mosq, &MqttPublisher::onConnect);
    mosquitto_disconnect_callback_set(mosq, &MqttPublisher::onDisconnect);
    mosquitto_publish_callback_set(mosq, &MqttPublisher::onPublish);
    mosquitto_log_callback_set(mosq, &MqttPublisher::onLog);
    mosquitto_reconnect_delay_set(mosq, kReconnectDelayMin, kReconnectDelayMax, true);
    if (!m_settings.user.isEmpty()) {
        if (mosquitto_username_pw_set(mosq, m_settings.user.toUtf8().constData(),
                                      password.isEmpty() ? nullptr : password.constData())
            != MOSQ_ERR_SUCCESS)
            return fail(translate("The user name cannot be used."));
    }
    if (mosquitto_will_set(mosq, m_statusTopic.constData(), int(sizeof kOffline - 1), kOffline, 1,
                           true)
        != MOSQ_ERR_SUCCESS)
        return fail(translate("The status topic cannot be used."));
    if (m_settings.tls) {
        const QByteArray ca = QFile::encodeName(m_settings.caFile);
        const QByteArray cert = QFile::encodeName(m_settings.certFile);
        const QByteArray key = QFile::encodeName(m_settings.keyFile);
        const int rc = mosquitto_tls_set(mosq, ca.constData(), nullptr,
                                         cert.isEmpty() ? nullptr : cert.constData(),
                                         key.isEmpty() ? nullptr : key.constData(), nullptr);
        if (rc != MOSQ_ERR_SUCCESS)
            return fail(
                translate("TLS cannot be set up: %1.").arg(libraryText(mosquitto_strerror(rc))));
    }

    m_mosq = mosq;
    setState(State::Connecting);
    // Resolves the host here (a name that does not resolve is an error at
    // once); a broker that is not there yet is retried by the network thread.
    const int rc = mosquitto_connect_async(mosq, m_settings.host.toUtf8().constData(),
                                           m_settings.port, m_settings.keepAliveSeconds);
    if (rc == MOSQ_ERR_EAI || rc == MOSQ_ERR_INVAL || rc == MOSQ_ERR_TLS) {
        m_mosq = nullptr;
        setState(State::Off);
        return fail(translate("Cannot connect to %1: %2.")
                        .arg(brokerText(), libraryText(mosquitto_strerror(rc))));
    }
    if (rc != MOSQ_ERR_SUCCESS) {
        qCDebug(lcPublish) << "first connection attempt failed:" << mosquitto_strerror(rc);
        noteTlsRefusal(rc);
        setState(State::Unreachable);
    }
    const int loop = mosquitto_loop_start(mosq);
    if (loop != MOSQ_ERR_SUCCESS) {
        m_mosq = nullptr;
        setState(State::Off);
        return fail(translate("The MQTT network thread did not start."));
    }
    qCDebug(lcPublish) << "publishing to" << brokerText() << "as" << m_settings.stationId << "user"
                       << (m_settings.user.isEmpty() ? QStringLiteral("(none)") : m_settings.user);
    return true;
}

void MqttPublisher::stop(int waitMs)
{
    mosquitto *mosq = m_mosq;
    if (!mosq)
        return;
    const bool connected = m_connected.load();
    QDeadlineTimer deadline(waitMs);
    if (connected) {
        // The lock keeps the network thread's publish callback from
        // looking at the message before its ID is known here.
        std::unique_lock<std::mutex> lock(m_waitMutex);
        int mid = -1;
        if (mosquitto_publish(mosq, &mid, m_statusTopic.constData(), int(sizeof kOffline - 1),
                              kOffline, 1, true)
            == MOSQ_ERR_SUCCESS) {
            m_statusMid = mid;
            m_waitCondition.wait_for(
                lock, std::chrono::milliseconds(deadline.remainingTime()),
                [this] { return m_statusMid.load() == -1 || !m_connected.load(); });
        }
        lock.unlock();
        flush(int(deadline.remainingTime()));
    }
    const bool drained = m_outstanding.load() == 0 && m_statusMid.load() == -1;
    m_stopping = true;
    m_connected = false;
    mosquitto_disconnect(mosq);
    if (connected && !drained) {
        // The broker took nothing more in the time given: it has stalled, and
        // the disconnection would wait behind megabytes of queued messages
        // until the keep-alive gave up. Ending the connection here lets the
        // network thread leave its loop now. (The library closes its socket
        // only from the network thread, which after the disconnection does
        // not open another.)
        const int socket = mosquitto_socket(mosq);
        if (socket >= 0)
            ::shutdown(socket, SHUT_RDWR);
    }
    // A connected thread leaves its loop after the disconnection; one that is
    // waiting to reconnect is cancelled.
    mosquitto_loop_stop(mosq, !connected);
    m_mosq = nullptr;
    mosquitto_destroy(mosq);
    {
        // What was handed over and not sent is lost now.
        std::lock_guard<std::mutex> lock(m_waitMutex);
        dropOnTheirWay();
    }
    setState(State::Off);
    qCDebug(lcPublish) << "stopped; sent" << m_sent.load() << "dropped" << m_dropped.load();
}

bool MqttPublisher::publish(const PublishedLocation &location)
{
    if (!m_mosq || !m_connected.load(std::memory_order_relaxed)
        || m_outstanding.load(std::memory_order_relaxed) >= m_settings.maxOutstanding) {
        m_dropped.fetch_add(1, std::memory_order_relaxed);
        return false;
    }
    PublishedLocation withZone = location;
    withZone.zone = m_settings.zone;
    const QByteArray payload = omloxLocationJson(withZone);
    const QByteArray topic = locationTopic(m_settings.topicRoot, location.tagId);
    // The network thread's callbacks wait for the lock, so a message cannot
    // be reported written, or be discarded with a lost connection, before its
    // ID is on the list; and a connection lost meanwhile is seen here.
    std::lock_guard<std::mutex> lock(m_waitMutex);
    int mid = -1;
    if (!m_connected.load()
        || mosquitto_publish(m_mosq, &mid, topic.constData(), payload.size(), payload.constData(),
                             m_settings.qos, false)
            != MOSQ_ERR_SUCCESS) {
        m_dropped.fetch_add(1);
        return false;
    }
    m_onTheirWay.insert(mid);
    m_outstanding = int(m_onTheirWay.size());
    return true;
}

void MqttPublisher::setRetained(const QByteArray &topic, const QByteArray &payload)
{
    std::lock_guard<std::mutex> lock(m_waitMutex);
    if (payload.isEmpty())
        m_retained.erase(topic);
    else
        m_retained[topic] = payload;
    if (m_mosq && m_connected.load())
        sendRetained(topic, payload);
}

void MqttPublisher::sendRetained(const QByteArray &topic, const QByteArray &payload)
{
    // The lock is held, so the publish callback cannot look for the ID
    // before it is stored.
    int mid = -1;
    const int rc = mosquitto_publish(m_mosq, &mid, topic.constData(), payload.size(),
                                     payload.constData(), 1, true);
    if (rc == MOSQ_ERR_SUCCESS)
        m_retainedMids.insert(mid);
    else
        qCDebug(lcPublish) << "retained message on" << topic
                           << "not sent:" << mosquitto_strerror(rc);
}

bool MqttPublisher::waitForConnection(int waitMs)
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    return m_waitCondition.wait_for(lock, std::chrono::milliseconds(waitMs), [this] {
        const State state = m_state.load();
        return state == State::Publishing || state == State::LoginRefused
            || state == State::TlsFailed || state == State::Off;
    }) && m_state.load() == State::Publishing;
}

bool MqttPublisher::flush(int waitMs)
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    return m_waitCondition.wait_for(lock, std::chrono::milliseconds(qMax(0, waitMs)), [this] {
        return m_outstanding.load() == 0 && (m_retainedMids.empty() || !m_connected.load());
    });
}

bool MqttPublisher::waitForRoom(int count, int waitMs)
{
    std::unique_lock<std::mutex> lock(m_waitMutex);
    return m_waitCondition.wait_for(
               lock, std::chrono::milliseconds(qMax(0, waitMs)),
               [this, count] { return m_outstanding.load() <= count || !m_connected.load(); })
        && m_outstanding.load() <= count;
}

void MqttPublisher::setState(State state)
{
    {
        std::lock_guard<std::mutex> lock(m_waitMutex);
        if (m_state.exchange(state) == state)
            return;
    }
    m_waitCondition.notify_all();
    QMetaObject::invokeMethod(
        this, [this, state] { emit stateChanged(state); }, Qt::QueuedConnection);
}

void MqttPublisher::dropOnTheirWay()
{
    m_dropped += quint64(m_onTheirWay.size());
    m_onTheirWay.clear();
    m_outstanding = 0;
}

void MqttPublisher::onConnect(mosquitto *mosq, void *self, int rc)
{
    auto *publisher = static_cast<MqttPublisher *>(self);
    if (rc == 0) {
        // Publish callbacks run in this same thread, so the ID is stored
        // before the status message's own callback can come.
        int mid = -1;
        if (mosquitto_publish(mosq, &mid, publisher->m_statusTopic.constData(),
                              int(sizeof kOnline - 1), kOnline, 1, true)
            == MOSQ_ERR_SUCCESS)
            publisher->m_statusMid = mid;
        {
            std::lock_guard<std::mutex> lock(publisher->m_waitMutex);
            // At QoS 0 nothing can be left from a connection before (see
            // onDisconnect()); at QoS 1 the library sends again what was not
            // acknowledged.
            if (publisher->m_settings.qos == 0)
                publisher->dropOnTheirWay();
            // Retained messages still on their way from the last connection
            // are sent again by the library and keep their IDs; the others
            // are sent now. Under the lock: a message kept from now on is
            // sent by setRetained() itself.
            for (const auto &retained : publisher->m_retained)
                publisher->sendRetained(retained.first, retained.second);
            publisher->m_connected = true;
        }
        publisher->setState(State::Publishing);
        qCDebug(lcPublish) << "connected to" << publisher->brokerText();
        return;
    }
    qCDebug(lcPublish) << "broker refused the connection:" << mosquitto_connack_string(rc);
    if (isLoginRefusal(rc)) {
        // Trying the same login again cannot help: stop here and say so.
        mosquitto_disconnect(mosq);
        publisher->setState(State::LoginRefused);
    } else {
        publisher->setState(State::Unreachable);
    }
}

void MqttPublisher::onDisconnect(mosquitto *, void *self, int rc)
{
    auto *publisher = static_cast<MqttPublisher *>(self);
    // Before anything else: the refusal's reason may be in errno.
    if (!publisher->m_connected.load())
        publisher->noteTlsRefusal(rc);
    {
        std::lock_guard<std::mutex> lock(publisher->m_waitMutex);
        // At QoS 0 the library discards the messages it had not written yet
        // when the connection goes, without a word: they are dropped. QoS 1
        // messages stay queued and are sent again over the next connection.
        if (publisher->m_connected.exchange(false) && rc != 0)
            publisher->m_connectionLosses.fetch_add(1);
        if (publisher->m_settings.qos == 0)
            publisher->dropOnTheirWay();
    }
    publisher->m_waitCondition.notify_all();
    if (rc == MOSQ_ERR_TLS) {
        // The network thread ends after a TLS failure: the same handshake
        // would fail again.
        qCDebug(lcPublish) << "TLS handshake with" << publisher->brokerText() << "failed";
        publisher->setState(State::TlsFailed);
    } else if (rc != 0 && publisher->m_state.load() != State::LoginRefused
               && !publisher->m_stopping.load()) {
        qCDebug(lcPublish) << "connection lost:" << mosquitto_strerror(rc);
        publisher->setState(State::Unreachable);
    }
}

void MqttPublisher::onLog(mosquitto *, void *self, int level, const char *text)
{
    // A TLS handshake that fails in the network thread ends that thread
    // without a disconnect callback; the library's error log is the only
    // sign of it.
    if (level != MOSQ_LOG_ERR || !text || qstrncmp(text, "OpenSSL Error", 13) != 0)
        return;
    auto *publisher = static_cast<MqttPublisher *>(self);
    qCDebug(lcPublish) << "TLS handshake with" << publisher->brokerText() << "failed:" << text;
    const TlsFailure failure = tlsFailureOf(QByteArray(text));
    if (failure != TlsFailure::Unknown)
        publisher->m_tlsFailure.store(failure);
    if (!publisher->m_connected.load())
        publisher->setState(State::TlsFailed);
}

void MqttPublisher::noteTlsRefusal(int rc)
{
    // A broker that wants a client certificate takes the TLS handshake and
    // then drops a client without one before any answer (TLS 1.3 says why
    // only in an alert the library does not log): the library calls that a
    // protocol error, its own or the system's (EPROTO).
    const bool protocolError = rc == MOSQ_ERR_PROTOCOL || (rc == MOSQ_ERR_ERRNO && errno == EPROTO);
    if (protocolError && m_settings.tls && m_settings.certFile.isEmpty())
        m_tlsFailure.store(TlsFailure::ClientCertificateWanted);
}

MqttPublisher::TlsFailure MqttPublisher::tlsFailureOf(const QByteArray &libraryText)
{
    const QByteArray text = libraryText.toLower();
    if (text.contains("certificate verify failed"))
        return TlsFailure::BrokerNotTrusted;
    // TLS 1.3 says so; TLS 1.2 brokers end the handshake without a reason.
    if (text.contains("certificate required") || text.contains("alert handshake failure")
        || text.contains("bad certificate") || text.contains("unknown ca"))
        return TlsFailure::ClientCertificateWanted;
    return TlsFailure::Unknown;
}

void MqttPublisher::onPublish(mosquitto *, void *self, int mid)
{
    auto *publisher = static_cast<MqttPublisher *>(self);
    {
        std::lock_guard<std::mutex> lock(publisher->m_waitMutex);
        // QoS 0: written to the connection; QoS 1: acknowledged by the broker.
        // A message already counted as dropped is not counted again.
        if (publisher->m_onTheirWay.erase(mid) == 1) {
            publisher->m_outstanding = int(publisher->m_onTheirWay.size());
            publisher->m_sent.fetch_add(1);
        } else if (publisher->m_retainedMids.erase(mid) == 0) {
            int status = mid;
            publisher->m_statusMid.compare_exchange_strong(status, -1);
        }
    }
    publisher->m_waitCondition.notify_all();
}

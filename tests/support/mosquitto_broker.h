#pragma once

// A real mosquitto broker for the publisher's tests: started on a free
// loopback port (never 1883) with a configuration file in its own temporary
// folder, stopped and started again on the same port, and a libmosquitto
// subscriber that keeps every message it receives.

#include <QByteArray>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QVector>

#include <mosquitto.h>

#include <mutex>
#include <csignal>
#include <sys/types.h>
#include <unistd.h>

class MosquittoBroker
{
public:
    MosquittoBroker() = default;
    ~MosquittoBroker() { stop(); }
    MosquittoBroker(const MosquittoBroker &) = delete;
    MosquittoBroker &operator=(const MosquittoBroker &) = delete;

    // A free loopback port: bound by the system, then given back.
    static quint16 freePort()
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            return 0;
        return server.serverPort();
    }

    // The mosquitto program (in /usr/sbin on Debian, which a user's PATH may
    // lack).
    static QString program()
    {
        QString path = QStandardPaths::findExecutable(QStringLiteral("mosquitto"));
        if (path.isEmpty())
            path = QStandardPaths::findExecutable(
                QStringLiteral("mosquitto"),
                {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin")});
        return path;
    }

    QString dir() const { return m_dir.path(); }
    QString filePath(const QString &name) const { return m_dir.filePath(name); }
    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("mqtt://127.0.0.1:%1").arg(m_port); }

    // Starts the broker with a plain anonymous listener on port() and the
    // extra configuration lines (more listeners, password file, ...); waits
    // until the port accepts connections. On failure the reason is in
    // error(). Starting again after stop() keeps the port.
    bool start(const QByteArray &extraConfig = QByteArray())
    {
        if (!m_dir.isValid())
            return fail("no temporary folder");
        if (m_port == 0)
            m_port = freePort();
        if (m_port == 0)
            return fail("no free port");
        if (!extraConfig.isNull())
            m_extraConfig = extraConfig;
        QFile config(m_dir.filePath(QStringLiteral("mosquitto.conf")));
        if (!config.open(QIODevice::WriteOnly))
            return fail("cannot write the configuration");
        QByteArray text = "persistence false\nper_listener_settings "
            + QByteArray(m_perListener ? "true" : "false") + "\nlistener "
            + QByteArray::number(m_port) + " 127.0.0.1\n";
        // Started as root, mosquitto would become the "mosquitto" user, who
        // cannot read the test's private folder.
        if (::geteuid() == 0)
            text += "user root\n";
        if (!m_extraConfig.contains("allow_anonymous"))
            text += "allow_anonymous true\n";
        text += m_extraConfig;
        config.write(text);
        config.close();
        const QString mosquitto = program();
        if (mosquitto.isEmpty())
            return fail("mosquitto is not installed (scripts/deps.sh installs it)");
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(mosquitto, {QStringLiteral("-c"), config.fileName()});
        if (!m_process.waitForStarted(10000))
            return fail("mosquitto did not start");
        return waitForPort(m_port);
    }

    // Lines written to the configuration are kept for the next start(); a
    // test with several listeners sets per-listener settings first.
    void setPerListenerSettings(bool on) { m_perListener = on; }

    // Waits until `port` accepts a TCP connection, polling.
    bool waitForPort(quint16 port)
    {
        QDeadlineTimer deadline(20000);
        while (!deadline.hasExpired()) {
            if (m_process.state() == QProcess::NotRunning)
                return fail("mosquitto ended: " + m_process.readAll());
            QTcpSocket probe;
            probe.connectToHost(QHostAddress::LocalHost, port);
            if (probe.waitForConnected(200))
                return true;
            m_process.waitForReadyRead(50);
        }
        return fail("mosquitto does not accept connections");
    }

    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(10000);
        }
    }

    bool running() const { return m_process.state() == QProcess::Running; }

    // Freezes the broker (SIGSTOP): connections stay open but nothing is
    // read or answered, as with a broker that has stalled. resume() thaws it.
    bool pause() { return signalBroker(SIGSTOP); }
    bool resume() { return signalBroker(SIGCONT); }
    QByteArray error() const { return m_error; }

private:
    bool signalBroker(int signal)
    {
        const qint64 pid = m_process.processId();
        return pid > 0 && ::kill(pid_t(pid), signal) == 0;
    }

    bool fail(const QByteArray &text)
    {
        m_error = text;
        return false;
    }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
    QByteArray m_extraConfig;
    QByteArray m_error;
    bool m_perListener = false;
};

// One received message.
struct MqttMessage
{
    QByteArray topic;
    QByteArray payload;
    bool retained = false;
};

// A subscriber on its own libmosquitto network thread. Tests poll
// subscribed() and messages().
class MqttSubscriber
{
public:
    MqttSubscriber()
    {
        mosquitto_lib_init();
        m_mosq = mosquitto_new(nullptr, true, this);
        mosquitto_connect_callback_set(m_mosq, &MqttSubscriber::onConnect);
        mosquitto_subscribe_callback_set(m_mosq, &MqttSubscriber::onSubscribe);
        mosquitto_message_callback_set(m_mosq, &MqttSubscriber::onMessage);
    }
    ~MqttSubscriber()
    {
        mosquitto_disconnect(m_mosq);
        mosquitto_loop_stop(m_mosq, false);
        mosquitto_destroy(m_mosq);
    }
    MqttSubscriber(const MqttSubscriber &) = delete;
    MqttSubscriber &operator=(const MqttSubscriber &) = delete;

    // Connects to 127.0.0.1:port and subscribes to `topic` (again after
    // each reconnection). A test that freezes the broker for longer than a
    // few seconds sets a keep-alive long enough for the subscriber to stay.
    bool start(quint16 port, const QByteArray &topic, int qos = 1, int keepAliveSeconds = 10)
    {
        m_topic = topic;
        m_qos = qos;
        mosquitto_reconnect_delay_set(m_mosq, 1, 1, false);
        return mosquitto_connect(m_mosq, "127.0.0.1", port, keepAliveSeconds) == MOSQ_ERR_SUCCESS
            && mosquitto_loop_start(m_mosq) == MOSQ_ERR_SUCCESS;
    }

    // start(), then waits up to timeoutMs for the broker to confirm the
    // subscription, so nothing published afterwards is missed.
    bool startSubscribed(quint16 port, const QByteArray &topic, int timeoutMs = 20000)
    {
        return start(port, topic) && QTest::qWaitFor([this] { return subscribed(); }, timeoutMs);
    }

    bool subscribed() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_subscribed;
    }
    QVector<MqttMessage> messages() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages;
    }
    int count() const
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_messages.size();
    }
    // Payloads on one topic, oldest first.
    QList<QByteArray> payloads(const QByteArray &topic) const
    {
        QList<QByteArray> result;
        for (const MqttMessage &message : messages())
            if (message.topic == topic)
                result.append(message.payload);
        return result;
    }
    void clear()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_messages.clear();
    }

private:
    static void onConnect(mosquitto *mosq, void *self, int rc)
    {
        auto *subscriber = static_cast<MqttSubscriber *>(self);
        if (rc == 0)
            mosquitto_subscribe(mosq, nullptr, subscriber->m_topic.constData(), subscriber->m_qos);
    }
    static void onSubscribe(mosquitto *, void *self, int, int, const int *)
    {
        auto *subscriber = static_cast<MqttSubscriber *>(self);
        std::lock_guard<std::mutex> lock(subscriber->m_mutex);
        subscriber->m_subscribed = true;
    }
    static void onMessage(mosquitto *, void *self, const mosquitto_message *message)
    {
        auto *subscriber = static_cast<MqttSubscriber *>(self);
        MqttMessage copy;
        copy.topic = QByteArray(message->topic);
        copy.payload = QByteArray(static_cast<const char *>(message->payload), message->payloadlen);
        copy.retained = message->retain;
        std::lock_guard<std::mutex> lock(subscriber->m_mutex);
        subscriber->m_messages.append(copy);
    }

    mosquitto *m_mosq = nullptr;
    QByteArray m_topic;
    int m_qos = 1;
    mutable std::mutex m_mutex;
    bool m_subscribed = false;
    QVector<MqttMessage> m_messages;
};

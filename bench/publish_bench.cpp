// How many positions one publisher sends to a local mosquitto with nothing
// lost at a subscriber. Starts its own broker on a free loopback port, a
// libmosquitto subscriber on the topic root, and the station's publisher
// (QoS 0 unless given), then offers positions at each rate for a few
// seconds from one thread, as the engine would. Run by hand; prints a table.
//
//   publish_bench [seconds-per-case] [RATE,RATE,...|max] [qos]
//
// Default: 5 s per case, rates 10000,20000,40000,80000 and max (as fast as
// the thread can build and hand over messages). Per case: positions offered,
// sent (written to the broker), dropped (broker away or too many still on
// their way), received by the subscriber, lost (sent but not received), the
// rate reached, and the publishing thread's CPU time per position.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <cstdio>
#include <ctime>

#include "publish/mqtt_publisher.h"
#include "tests/support/mosquitto_broker.h"

namespace {
double threadCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

struct CaseResult
{
    quint64 offered = 0;
    quint64 sent = 0;
    quint64 dropped = 0;
    int received = 0;
    double seconds = 0;
    double cpuPerPosition = 0;
};

CaseResult runCase(quint16 port, int rate, double seconds, int qos)
{
    MqttSubscriber subscriber;
    subscriber.start(port, "bench/#", qos);
    QElapsedTimer wait;
    wait.start();
    while (!subscriber.subscribed() && wait.elapsed() < 10000)
        QThread::msleep(10);

    MqttPublisher publisher;
    PublisherSettings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = port;
    settings.topicRoot = QStringLiteral("bench");
    settings.stationId = QStringLiteral("bench");
    settings.qos = qos;
    QString error;
    if (!publisher.start(settings, &error) || !publisher.waitForConnection(10000)) {
        std::fprintf(stderr, "publish_bench: %s\n", qPrintable(error));
        return {};
    }

    PublishedLocation location;
    location.filter = QStringLiteral("Moving Average Ex");
    location.accuracy = 0.21;
    CaseResult result;
    QElapsedTimer clock;
    clock.start();
    const double cpuStart = threadCpuSeconds();
    const qint64 endNs = qint64(seconds * 1e9);
    qint64 now = 0;
    while ((now = clock.nsecsElapsed()) < endNs) {
        // Catch up with the rate (or run flat out), then yield a little.
        const quint64 due
            = rate > 0 ? quint64(double(now) * 1e-9 * rate) + 1 : result.offered + 100;
        while (result.offered < due) {
            location.tagId = 100 + result.offered % 50;
            location.sequence = int(result.offered & 0xFF);
            location.x = double(result.offered % 1000) * 0.01;
            location.y = 2.5;
            location.z = 1.2;
            location.generated = QDateTime::currentDateTimeUtc();
            publisher.publish(location);
            ++result.offered;
        }
        if (rate > 0)
            QThread::usleep(200);
    }
    result.cpuPerPosition
        = (threadCpuSeconds() - cpuStart) / double(qMax<quint64>(1, result.offered));
    publisher.flush(10000);
    result.seconds = double(clock.nsecsElapsed()) * 1e-9;
    result.sent = publisher.sent();
    result.dropped = publisher.dropped();
    // The subscriber has everything once its count stops moving.
    int last = -1;
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 10000) {
        const int count = subscriber.count();
        if (count == int(result.sent))
            break;
        if (count == last && settle.elapsed() > 2000)
            break;
        last = count;
        QThread::msleep(100);
    }
    result.received = subscriber.count();
    publisher.stop();
    return result;
}
} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    const double seconds = arguments.size() > 1 ? arguments.at(1).toDouble() : 5.0;
    QStringList rates = arguments.size() > 2
        ? arguments.at(2).split(',')
        : QStringList{"10000", "20000", "40000", "80000", "max"};
    const int qos = arguments.size() > 3 ? arguments.at(3).toInt() : 0;

    MosquittoBroker broker;
    // The broker keeps every message for a slow subscriber (its default
    // drops QoS 1 messages beyond 1000 queued), so "lost" counts the
    // publisher's losses only.
    if (!broker.start("max_queued_messages 0\n")) {
        std::fprintf(stderr, "publish_bench: %s\n", broker.error().constData());
        return 1;
    }
    std::printf("| offered rate | offered | sent | dropped | received | lost | sent/s | CPU per "
                "position |\n");
    std::printf("|---|---|---|---|---|---|---|---|\n");
    for (const QString &text : rates) {
        const int rate = text == QLatin1String("max") ? 0 : text.toInt();
        const CaseResult r = runCase(broker.port(), rate, seconds, qos);
        std::printf("| %s | %llu | %llu | %llu | %d | %lld | %.0f | %.1f us |\n",
                    rate > 0 ? qPrintable(QString::number(rate) + "/s") : "max",
                    (unsigned long long)r.offered, (unsigned long long)r.sent,
                    (unsigned long long)r.dropped, r.received, (long long)r.sent - r.received,
                    double(r.sent) / qMax(1e-9, r.seconds), r.cpuPerPosition * 1e6);
        std::fflush(stdout);
    }
    return 0;
}

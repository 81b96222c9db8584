// The publisher's counts when the broker stalls: a real mosquitto frozen
// with SIGSTOP while positions pile up, kept frozen until the publisher's
// keep-alive gives the connection up, then thawed. Every position handed
// over ends as sent, dropped or still on its way; at QoS 1 "sent" is exactly
// what arrived, at QoS 0 what the library still held at the loss is
// dropped, never sent.

#include <QSet>
#include <QtTest>

#include "publish/mqtt_publisher.h"
#include "support/mosquitto_broker.h"

namespace {

constexpr int kWaitMs = 60000;
// Positions queued behind the frozen broker before the wait for the loss:
// at QoS 0 they are more than its socket still takes, so they sit in the
// library's queue when the connection is given up.
constexpr int kQueuedBehindStall = 2000;
constexpr int kOfferBatch = 500;

// The tag ID a position message was published for: the last part of its
// topic, the ID as an EUI-64 ("00:00:00:00:00:00:01:A3").
quint64 tagOfTopic(const QByteArray &topic)
{
    QByteArray eui = topic.mid(topic.lastIndexOf('/') + 1);
    eui.replace(":", "");
    return eui.toULongLong(nullptr, 16);
}

// Offers positions to the publisher, each for a tag of its own, so that
// every message that arrives names the position it was.
class Offering
{
public:
    explicit Offering(MqttPublisher &publisher)
        : m_publisher(publisher)
    {}

    void offer(int count)
    {
        for (int i = 0; i < count; ++i) {
            PublishedLocation location;
            location.tagId = quint64(++m_attempts);
            location.x = 1.0;
            location.sequence = m_attempts & 0xFF;
            location.generated = QDateTime::currentDateTimeUtc();
            if (!m_publisher.publish(location))
                m_refused.insert(location.tagId);
        }
    }

    // Offers a batch, then says whether the broker's stall has backed the
    // positions up into the publisher: at least `queued` on their way, and
    // none sent over the last few calls, so the connection takes no more.
    bool backedUp(int queued)
    {
        offer(kOfferBatch);
        const quint64 sent = m_publisher.sent();
        m_unchanged
            = (sent == m_lastSent && m_publisher.outstanding() >= queued) ? m_unchanged + 1 : 0;
        m_lastSent = sent;
        return m_unchanged >= 4;
    }

    quint64 attempts() const { return quint64(m_attempts); }
    const QSet<quint64> &refused() const { return m_refused; }
    // Every position offered is sent, dropped or still on its way.
    bool accounted() const
    {
        return m_publisher.sent() + m_publisher.dropped() + quint64(m_publisher.outstanding())
            == attempts();
    }
    QString counts() const
    {
        return QStringLiteral("offered %1, sent %2, dropped %3 (%4 refused), on their way %5")
            .arg(m_attempts)
            .arg(m_publisher.sent())
            .arg(m_publisher.dropped())
            .arg(m_refused.size())
            .arg(m_publisher.outstanding());
    }

private:
    MqttPublisher &m_publisher;
    int m_attempts = 0;
    QSet<quint64> m_refused;
    quint64 m_lastSent = 0;
    int m_unchanged = 0;
};

QSet<quint64> arrivedTags(const MqttSubscriber &subscriber)
{
    QSet<quint64> tags;
    for (const MqttMessage &message : subscriber.messages())
        tags.insert(tagOfTopic(message.topic));
    return tags;
}

} // namespace

class TestPublisherStall : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        if (MosquittoBroker::program().isEmpty())
            QFAIL("mosquitto is not installed (scripts/deps.sh installs it)");
    }

    void everyPositionIsAccountedFor_data()
    {
        QTest::addColumn<int>("qos");
        QTest::newRow("QoS 0") << 0;
        QTest::newRow("QoS 1") << 1;
    }

    void everyPositionIsAccountedFor()
    {
        QFETCH(int, qos);
        MosquittoBroker broker;
        // The subscriber takes every message the broker has, however many.
        QVERIFY2(broker.start("max_queued_messages 0\n"), broker.error().constData());
        MqttSubscriber subscriber;
        // A keep-alive that outlasts the stall: the subscriber stays.
        QVERIFY(subscriber.start(broker.port(), "/omlox/json/location_updates/pub/#", 1, 120));
        QTRY_VERIFY_WITH_TIMEOUT(subscriber.subscribed(), kWaitMs);

        MqttPublisher publisher;
        PublisherSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = broker.port();
        settings.stationId = QStringLiteral("stall-station");
        settings.qos = qos;
        settings.keepAliveSeconds = 5; // the loss comes 5 to 10 s into the stall
        settings.maxOutstanding = 50000;
        QString error;
        QVERIFY2(publisher.start(settings, &error), qPrintable(error));
        QVERIFY(publisher.waitForConnection(kWaitMs));
        Offering offering(publisher);

        offering.offer(100);
        QVERIFY(publisher.flush(kWaitMs));
        QTRY_COMPARE_WITH_TIMEOUT(subscriber.count(), 100, kWaitMs);

        // Frozen: the connection stays open, nothing is read. Positions are
        // offered until the socket takes no more and a good number of them
        // wait behind it.
        QVERIFY(broker.pause());
        QTRY_VERIFY_WITH_TIMEOUT(offering.backedUp(kQueuedBehindStall), kWaitMs);
        QVERIFY2(offering.accounted(), qPrintable(offering.counts()));

        // The keep-alive gives the silent broker up.
        QTRY_COMPARE_WITH_TIMEOUT(publisher.state(), MqttPublisher::State::Unreachable, kWaitMs);
        QVERIFY2(offering.accounted(), qPrintable(offering.counts()));
        QCOMPARE(publisher.connectionLosses(), quint64(1));
        const quint64 refusedAtLoss = quint64(offering.refused().size());
        if (qos == 0) {
            // What the library still held is gone with the connection: it is
            // dropped, and none of it was written, so none of it is sent.
            QCOMPARE(publisher.outstanding(), 0);
            QVERIFY2(publisher.dropped() >= refusedAtLoss + kQueuedBehindStall,
                     qPrintable(offering.counts()));
        } else {
            // QoS 1 keeps them for the next connection.
            QVERIFY2(publisher.outstanding() >= kQueuedBehindStall, qPrintable(offering.counts()));
            QCOMPARE(publisher.dropped(), refusedAtLoss);
        }
        // While the connection is down nothing is taken.
        const quint64 droppedWhileDown = publisher.dropped();
        offering.offer(10);
        QCOMPARE(publisher.dropped(), droppedWhileDown + 10);

        // Thawed, the broker is reached again and publishing goes on.
        QVERIFY(broker.resume());
        QTRY_COMPARE_WITH_TIMEOUT(publisher.state(), MqttPublisher::State::Publishing, kWaitMs);
        const int firstAfterThaw = int(offering.attempts()) + 1;
        offering.offer(100);
        QVERIFY(publisher.flush(kWaitMs));
        QCOMPARE(publisher.outstanding(), 0);
        QVERIFY2(offering.accounted(), qPrintable(offering.counts()));

        // The positions offered after the thaw all arrive (the connection
        // stayed up for them); then the counts are compared with what came.
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                const QSet<quint64> arrived = arrivedTags(subscriber);
                for (int tag = firstAfterThaw; tag <= int(offering.attempts()); ++tag) {
                    if (!arrived.contains(quint64(tag)))
                        return false;
                }
                return true;
            }(),
            kWaitMs);
        if (qos == 1) {
            // Every position the broker confirmed arrived, and every one it
            // did not confirm before the loss was sent again and confirmed.
            QTRY_COMPARE_WITH_TIMEOUT(quint64(arrivedTags(subscriber).size()), publisher.sent(),
                                      kWaitMs);
            QCOMPARE(publisher.sent(), offering.attempts() - quint64(offering.refused().size()));
        }
        // Nothing arrives that was not counted as sent, and no position that
        // was refused arrives.
        const QSet<quint64> arrived = arrivedTags(subscriber);
        QVERIFY2(quint64(arrived.size()) <= publisher.sent(), qPrintable(offering.counts()));
        QVERIFY(!arrived.intersects(offering.refused()));
        publisher.stop();
    }

    // A publisher stopped while the broker is frozen with megabytes queued
    // gives them the time it was asked to, then ends: it does not wait for
    // its keep-alive to give the connection up.
    void stopDoesNotWaitForAFrozenBroker()
    {
        MosquittoBroker broker;
        QVERIFY2(broker.start(), broker.error().constData());
        MqttPublisher publisher;
        PublisherSettings settings;
        settings.host = QStringLiteral("127.0.0.1");
        settings.port = broker.port();
        settings.stationId = QStringLiteral("frozen-stop");
        settings.keepAliveSeconds = 60;
        settings.maxOutstanding = 50000;
        QString error;
        QVERIFY2(publisher.start(settings, &error), qPrintable(error));
        QVERIFY(publisher.waitForConnection(kWaitMs));
        QVERIFY(broker.pause());
        Offering offering(publisher);
        QTRY_VERIFY_WITH_TIMEOUT(offering.backedUp(kQueuedBehindStall), kWaitMs);

        QElapsedTimer stopping;
        stopping.start();
        publisher.stop(500);
        // Half a second of drain; the keep-alive would have taken a minute.
        QVERIFY2(stopping.elapsed() < 5000, qPrintable(QString::number(stopping.elapsed())));
        QCOMPARE(publisher.state(), MqttPublisher::State::Off);
        QCOMPARE(publisher.outstanding(), 0);
        QVERIFY2(offering.accounted(), qPrintable(offering.counts()));
        QVERIFY(broker.resume());
    }
};

QTEST_GUILESS_MAIN(TestPublisherStall)
#include "test_publisher_stall.moc"

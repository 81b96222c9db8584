#include <QtTest>

#include "engine/station_context.h"

namespace {
class Recorder : public QObject
{
    Q_OBJECT
public:
    Recorder(QStringList *log, QString name)
        : m_log(log)
        , m_name(std::move(name))
    {}
public slots:
    void onReady() { m_log->append(m_name); }

private:
    QStringList *m_log;
    QString m_name;
};
} // namespace

class TestStationContext : public QObject
{
    Q_OBJECT
private slots:
    // Slots and lambdas share the one ready signal, in registration order.
    void callablesRunInRegistrationOrderOnReady()
    {
        StationContext context;
        QStringList log;
        Recorder first(&log, "first"), third(&log, "third");
        QObject lambdaOwner;
        StationContext::connectReady(&first, &Recorder::onReady);
        StationContext::connectReady(&lambdaOwner, [&log] { log.append("second"); });
        StationContext::connectReady(&third, &Recorder::onReady);
        QVERIFY(log.isEmpty());
        context.makeReady();
        QCOMPARE(log, (QStringList{"first", "second", "third"}));
    }

    void lateRegistrationRunsAtOnceExactlyOnce()
    {
        StationContext context;
        context.makeReady();
        QStringList log;
        Recorder late(&log, "late");
        StationContext::connectReady(&late, &Recorder::onReady);
        QCOMPARE(log, QStringList{"late"});
        // A later ready() (never emitted twice by the station) must not
        // reach a receiver that was served at once.
        emit context.ready();
        QCOMPARE(log, QStringList{"late"});
    }

    // A queued registration after ready runs from the event loop, once.
    void lateQueuedRegistrationWaitsForTheEventLoop()
    {
        StationContext context;
        context.makeReady();
        QStringList log;
        Recorder late(&log, "queued");
        StationContext::connectReady(&late, &Recorder::onReady, Qt::QueuedConnection);
        QVERIFY(log.isEmpty());
        QTRY_COMPARE(log, QStringList{"queued"});
        QCoreApplication::processEvents();
        QCOMPARE(log, QStringList{"queued"});
    }

    // The registration belongs to its receiver: one destroyed before ready
    // is never called (a dangling call would crash or write to freed memory).
    void destroyedReceiverIsNeverCalled()
    {
        StationContext context;
        QStringList log;
        Recorder kept(&log, "kept");
        {
            Recorder gone(&log, "gone");
            StationContext::connectReady(&gone, &Recorder::onReady);
            auto *owner = new QObject;
            StationContext::connectReady(owner, [&log] { log.append("gone lambda"); });
            delete owner;
        }
        StationContext::connectReady(&kept, &Recorder::onReady);
        context.makeReady();
        QCOMPARE(log, QStringList{"kept"});
    }

    void withoutContextNothingRuns()
    {
        QStringList log;
        Recorder receiver(&log, "x");
        StationContext::connectReady(&receiver, &Recorder::onReady);
        {
            StationContext context;
            context.makeReady();
        }
        QVERIFY(log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStationContext)
#include "test_station_context.moc"

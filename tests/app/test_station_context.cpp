#include <QtTest>

#include "engine/station_context.h"

namespace {
class Recorder : public QObject
{
    Q_OBJECT
public:
    Recorder(QStringList *log, QString name) : m_log(log), m_name(std::move(name)) {}
public slots:
    void onReady() { m_log->append(m_name); }
private:
    QStringList *m_log;
    QString m_name;
};
}

class TestStationContext : public QObject
{
    Q_OBJECT
private slots:
    void slotsRunInRegistrationOrderOnReady()
    {
        StationContext context;
        QStringList log;
        Recorder first(&log, "first"), second(&log, "second"), third(&log, "third");
        StationContext::connectReady(&first, "onReady()");
        StationContext::connectReady(&second, "onReady( )");
        StationContext::connectReady(&third, "onReady()");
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
        StationContext::connectReady(&late, "onReady()");
        QCOMPARE(log, QStringList{"late"});
        // A later ready() (never emitted twice by the station) must not
        // reach a receiver that was served at once.
        emit context.ready();
        QCOMPARE(log, QStringList{"late"});
    }

    void missingMemberIsNeverInvoked()
    {
        StationContext context;
        QStringList log;
        Recorder receiver(&log, "x");
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(".*"));
        StationContext::connectReady(&receiver, "noSuchSlot()");
        context.makeReady();
        QVERIFY(log.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestStationContext)
#include "test_station_context.moc"

#include <QtTest>

#include "location/log_line_format.h"

class TestLogTimeStamp : public QObject
{
    Q_OBJECT
private slots:
    void formatsAGivenTime_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QByteArray>("stamp");
        QTest::newRow("midnight") << QTime(0, 0, 0, 0) << QByteArray("00:00:00:000 ");
        QTest::newRow("padded") << QTime(3, 4, 5, 6) << QByteArray("03:04:05:006 ");
        QTest::newRow("last") << QTime(23, 59, 59, 999) << QByteArray("23:59:59:999 ");
    }
    void formatsAGivenTime()
    {
        QFETCH(QTime, time);
        QFETCH(QByteArray, stamp);
        QCOMPARE(logLineTimeStamp(time), stamp);
    }

    // The current stamp is built from a cached offset: it must still be the
    // local wall-clock time, in the same layout.
    void currentStampIsTheLocalTime()
    {
        for (int round = 0; round < 3; ++round) {
            const QTime before = QTime::currentTime();
            const QByteArray stamp = logLineTimeStamp();
            const QTime after = QTime::currentTime();
            QCOMPARE(stamp.size(), 13);
            QVERIFY(stamp.endsWith(' '));
            const QTime parsed
                = QTime::fromString(QString::fromLatin1(stamp.left(12)), "hh:mm:ss:zzz");
            QVERIFY2(parsed.isValid(), stamp.constData());
            if (after < before)
                continue; // crossed midnight between the readings
            QVERIFY2(parsed >= before.addMSecs(-1) && parsed <= after.addMSecs(1),
                     stamp.constData());
            QTest::qWait(400); // the next round may use a refreshed offset
        }
    }
};

QTEST_GUILESS_MAIN(TestLogTimeStamp)
#include "test_log_time_stamp.moc"

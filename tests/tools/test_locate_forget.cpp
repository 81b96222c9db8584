// vela-locate forgets tags it has not heard for --forget-after seconds, on
// the input's clock: a recording's recorded time (as fast as possible or
// paced), the time of reading for standard input and a TCP device. A
// forgotten tag gives one forget event; heard again it starts afresh.
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

#include "location/input_report_lines.h"
#include "recording/recording_file.h"
#include "support/tool_processes.h"

using testlines::report;

namespace {

constexpr int kWaitMs = 30000;

// Tag 5 at the default anchors' centre, roughly: four usable ranges.
QByteArray reportLine(int tag, int sequence)
{
    return report().tag(tag).seq(sequence).withRanges({3000, 3000, 3000, 3000, 0, 0, 0, 0}).line();
}

// The events of vela-locate's output, one JSON object per line.
QList<QJsonObject> events(const QByteArray &output)
{
    QList<QJsonObject> result;
    for (const QByteArray &line : output.split('\n')) {
        if (!line.isEmpty())
            result.append(QJsonDocument::fromJson(line).object());
    }
    return result;
}

// "forget 5", "range 5", ...: the kind and tag of each tag event, in
// order; a run of range events of one tag (one report, or reports of one
// tag one after the other) counts once.
QStringList tagEvents(const QByteArray &output)
{
    QStringList result;
    for (const QJsonObject &event : events(output)) {
        const QString kind = event.value(QStringLiteral("event")).toString();
        if (kind != QLatin1String("forget") && kind != QLatin1String("range"))
            continue;
        const QString text = kind + ' '
            + QString::number(event.value(QStringLiteral("tag")).toVariant().toULongLong());
        if (kind == QLatin1String("range") && !result.isEmpty() && result.last() == text)
            continue;
        result << text;
    }
    return result;
}

// A recording: tags 5 and 6 report every 100 ms for a second, then tag 6
// alone until 4 s, when tag 5 comes back for two reports.
bool writeRecording(const QString &path)
{
    RecordingHeader header;
    header.startUtc
        = QDateTime::fromString(QStringLiteral("2026-12-15T12:00:00.000Z"), Qt::ISODateWithMs);
    header.source = QStringLiteral("test");
    RecordingWriter writer;
    if (!writer.create(path, header))
        return false;
    int sequence = 0;
    for (qint64 ms = 0; ms <= 4000; ms += 100, ++sequence) {
        QByteArray bytes;
        if (ms <= 1000 || ms >= 4000)
            bytes += reportLine(5, sequence);
        bytes += reportLine(6, sequence);
        if (!writer.append(ms * 1000, bytes))
            return false;
    }
    writer.close();
    return true;
}

} // namespace

class TestLocateForget : public QObject
{
    Q_OBJECT
private slots:
    void recordedTimeForgets_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("forgotten");
        // Tag 5 is silent from 1 s to 4 s: 3 s.
        QTest::newRow("as fast as possible, 2 s") << QStringList{"--forget-after", "2"} << true;
        QTest::newRow("paced, 2 s") << QStringList{"--forget-after", "2", "--speed", "8"} << true;
        QTest::newRow("fractions of a second") << QStringList{"--forget-after", "2.5"} << true;
        QTest::newRow("5 s: kept") << QStringList{"--forget-after", "5"} << false;
        QTest::newRow("the default 600 s: kept") << QStringList() << false;
        QTest::newRow("0: never") << QStringList{"--forget-after", "0"} << false;
    }

    void recordedTimeForgets()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, forgotten);
        QTemporaryDir directory;
        QVERIFY(directory.isValid());
        const QString path = directory.filePath(QStringLiteral("gap.velarec"));
        QVERIFY(writeRecording(path));

        QProcess locate;
        locate.start(QStringLiteral(VELA_LOCATE_PATH), options << path);
        QVERIFY(locate.waitForFinished(kWaitMs));
        QCOMPARE(locate.exitCode(), 0);
        const QStringList got = tagEvents(locate.readAllStandardOutput());
        QCOMPARE(got.count(QStringLiteral("range 5")), 12);
        QVERIFY(!got.contains(QStringLiteral("forget 6")));
        if (!forgotten) {
            QVERIFY(!got.contains(QStringLiteral("forget 5")));
            return;
        }
        // Once, when the clock passes 3 s of silence: at the 4 s read, just
        // before tag 5's report in it.
        QCOMPARE(got.count(QStringLiteral("forget 5")), 1);
        QCOMPARE(got.indexOf(QStringLiteral("forget 5")),
                 got.lastIndexOf(QStringLiteral("range 5")) - 1);
    }

    // Standard input and a TCP device: the clock is the time of reading.
    // Tag 5 reports once; tag 6 keeps reporting until vela-locate forgets
    // tag 5 (more than a second later), then tag 5 reports again.
    void readingTimeForgets_data()
    {
        QTest::addColumn<bool>("tcp");
        QTest::newRow("standard input") << false;
        QTest::newRow("TCP device") << true;
    }

    void readingTimeForgets()
    {
        QFETCH(bool, tcp);
        QProcess locate;
        QTcpSocket device;
        const QStringList options{"--forget-after", "1"};
        if (tcp) {
            const quint16 port = startListeningLocate(locate, options);
            QVERIFY(port != 0);
            device.connectToHost(QHostAddress::LocalHost, port);
            QVERIFY(device.waitForConnected(kWaitMs));
        } else {
            locate.start(QStringLiteral(VELA_LOCATE_PATH), QStringList(options) << "-");
            QVERIFY(locate.waitForStarted(kWaitMs));
        }
        const auto send = [&](const QByteArray &bytes) {
            if (tcp) {
                device.write(bytes);
                device.flush();
            } else {
                locate.write(bytes);
            }
        };
        QByteArray output;
        const auto collect = [&] {
            output += locate.readAllStandardOutput();
            return output;
        };

        int sequence = 0;
        send(reportLine(5, sequence));
        QTRY_VERIFY_WITH_TIMEOUT(tagEvents(collect()).contains(QStringLiteral("range 5")), kWaitMs);
        QTimer otherTag;
        connect(&otherTag, &QTimer::timeout, this, [&] { send(reportLine(6, ++sequence)); });
        otherTag.start(100);
        QTRY_VERIFY_WITH_TIMEOUT(tagEvents(collect()).contains(QStringLiteral("forget 5")),
                                 kWaitMs);
        otherTag.stop();
        send(reportLine(5, ++sequence));
        QTRY_VERIFY_WITH_TIMEOUT(tagEvents(collect()).endsWith(QStringLiteral("range 5")), kWaitMs);

        // Tag 6's reports, one after the other, read as one run.
        QCOMPARE(tagEvents(collect()),
                 (QStringList{"range 5", "range 6", "forget 5", "range 6", "range 5"}));
        locate.terminate();
        QVERIFY(locate.waitForFinished(kWaitMs));
    }

    void badForgetAfterIsRefused_data()
    {
        QTest::addColumn<QString>("value");
        QTest::newRow("negative") << "-1";
        QTest::newRow("not a number") << "soon";
        QTest::newRow("not finite") << "inf";
        QTest::newRow("too large") << "1e12";
    }

    void badForgetAfterIsRefused()
    {
        QFETCH(QString, value);
        QProcess locate;
        locate.start(QStringLiteral(VELA_LOCATE_PATH), {"--forget-after", value, "-"});
        locate.closeWriteChannel();
        QVERIFY(locate.waitForFinished(kWaitMs));
        QCOMPARE(locate.exitCode(), 2);
        const QByteArray error = locate.readAllStandardError();
        QVERIFY2(error.contains("--forget-after"), error.constData());
        QVERIFY(locate.readAllStandardOutput().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestLocateForget)
#include "test_locate_forget.moc"

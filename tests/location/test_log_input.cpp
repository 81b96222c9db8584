// The log file as the engine fills it from device input: report lines fed
// through feedBytes() end up as anchor, range, reception and position lines.
#include <QtTest>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "location/rtls_client.h"

namespace {

constexpr quint64 kTagId = 5;
// Anchor 1 corrects tag 5 by +2 cm in the sequence test; reports carry
// its ranges 20 mm short.
constexpr int kAnchorOneCorrectionCm = 2;

const Point3 kAnchors[kAnchorSlots] = {
    {0, 0, 3}, {5, 0, 3}, {0, 5, 3}, {5, 5, 3}, {1234567, 0.5, 3}, {10, 5, 3}, {15, 0, 3}, {15, 5, 3},
};

// True range in millimetres from anchor slot to the tag at (1, 1, 1).
qint32 trueRangeMm(int slot)
{
    const Point3 &a = kAnchors[slot];
    return qint32(std::lround(1000.0 * std::sqrt((a.x - 1) * (a.x - 1) + (a.y - 1) * (a.y - 1)
                                                 + (a.z - 1) * (a.z - 1))));
}

// An eight-range report with a power field, ending in CR LF, for tag 5 with
// valid ranges to the anchors in validMask, as the device sends it.
QByteArray reportLine(int sequence, int validMask)
{
    QByteArray line = "mc 0f";
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        qint32 range = 0;
        if (validMask & (1 << slot))
            range = trueRangeMm(slot) - (slot == 1 ? 10 * kAnchorOneCorrectionCm : 0);
        line += ' ' + QByteArray::number(range, 16).rightJustified(8, '0');
    }
    line += " 0958 " + QByteArray::number(sequence, 16).rightJustified(2, '0');
    line += " 40424042 a" + QByteArray::number(kTagId) + ":0 2710\r\n";
    return line;
}

QStringList logLinesWithoutTimes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {QStringLiteral("<cannot open>")};
    const QRegularExpression header(
        QStringLiteral("^\\d{4}-\\d\\d-\\d\\d_\\d\\d:\\d\\d:\\d\\d:\\d{3} (KV-LOCS1 LogFile)$"));
    const QRegularExpression stamped(QStringLiteral("^\\d\\d:\\d\\d:\\d\\d:\\d{3} (.*)$"));
    QStringList lines;
    const QList<QByteArray> raw = file.readAll().split('\n');
    for (int i = 0; i < raw.size(); ++i) {
        const QString line = QString::fromLatin1(raw.at(i));
        if (i == raw.size() - 1) {
            if (!line.isEmpty())
                lines << QStringLiteral("<unterminated: ") + line + '>';
            break;
        }
        const QRegularExpressionMatch match = (i == 0 ? header : stamped).match(line);
        lines << (match.hasMatch() ? match.captured(1) : QStringLiteral("<malformed: ") + line + '>');
    }
    return lines;
}

} // namespace

class TestLogInput : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        RTLSClient::resetReceiveState();
    }

    void disconnectionEndsLogging()
    {
        RTLSClient client;
        client.setLogDirectory(m_dir.path());
        QSignalSpy stopped(&client, &RTLSClient::loggingStopped);
        QVERIFY(client.startLogging(QString()));
        client.updateAnchorXYZ(2, 1, 1.5);

        client.connectionStateChanged(SerialConnection::Connected);
        QVERIFY(client.isLogging());
        QCOMPARE(stopped.size(), 0);

        client.connectionStateChanged(SerialConnection::Disconnected);
        QVERIFY(!client.isLogging());
        QCOMPARE(stopped.size(), 1);

        // Closed with everything written so far; later lines go nowhere.
        const QStringList closed = logLinesWithoutTimes(client.logFileName());
        QCOMPARE(closed, (QStringList{QStringLiteral("KV-LOCS1 LogFile"),
                                      QStringLiteral("Anchor2(1.5,0,0)")}));
        client.updateAnchorXYZ(2, 1, 2.5);
        const QByteArray report = reportLine(3, 0x0F);
        client.feedBytes(report.constData(), report.size());
        client.connectionStateChanged(SerialConnection::Disconnected);
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(logLinesWithoutTimes(client.logFileName()), closed);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestLogInput)
#include "test_log_input.moc"

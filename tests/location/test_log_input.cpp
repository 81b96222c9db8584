// The log file as the engine fills it from device input: report lines fed
// through feedBytes() end up as anchor, range, reception and position lines.
#include <QtTest>

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>

#include "location/location_engine.h"

namespace {

// The "t5" attribute in anchorFile() and the "TAG5" and "RS:5" texts below spell this number out,
// so they must change with it.
constexpr quint64 kTagId = 5;
// Anchor 1 corrects tag 5 by +2 cm; its reported ranges are 20 mm short.
constexpr int kAnchorOneCorrectionCm = 2;

// All anchors hang at height 3. The large x of slot 4 shows the exponent format in its anchor
// line; the masks used below never select that slot for a range.
const Point3 kAnchors[kAnchorSlots] = {
    {0, 0, 3},         {5, 0, 3},  {0, 5, 3},  {5, 5, 3},
    {1234567, 0.5, 3}, {10, 5, 3}, {15, 0, 3}, {15, 5, 3},
};

// Seventeen significant digits carry a double through text unchanged. Only slot 1 gets a
// correction attribute.
QByteArray anchorFile()
{
    QByteArray xml = "<config>\n";
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        xml += QStringLiteral(" <anc ID=\"%1\" x=\"%2\" y=\"%3\" z=\"%4\"%5/>\n")
                   .arg(slot)
                   .arg(kAnchors[slot].x, 0, 'g', 17)
                   .arg(kAnchors[slot].y, 0, 'g', 17)
                   .arg(kAnchors[slot].z, 0, 'g', 17)
                   .arg(slot == 1 ? QStringLiteral(" t5=\"%1\"").arg(kAnchorOneCorrectionCm)
                                  : QString())
                   .toLatin1();
    }
    return xml + "</config>\n";
}

// True range in millimetres from anchor slot to the tag at (1, 1, 1).
qint32 trueRangeMm(int slot)
{
    // Slot 0 gives sqrt(1 + 1 + 4) = 2.449 m, so 2449; slot 1 gives sqrt(16 + 1 + 4) = 4.583 m, so
    // 4583.
    const Point3 &a = kAnchors[slot];
    return qint32(std::lround(
        1000.0 * std::sqrt((a.x - 1) * (a.x - 1) + (a.y - 1) * (a.y - 1) + (a.z - 1) * (a.z - 1))));
}

// An eight-range report with a power field, ending in CR LF, for tag 5 with
// valid ranges to the anchors in validMask, as the device sends it.
QByteArray reportLine(int sequence, int validMask)
{
    QByteArray line = "mc 0f";
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        // Anchors outside the mask send 0, which stands for no range. Slot 1 sends 4583 - 20 =
        // 4563, written as "000011d3"; the engine has to add the 2 cm back.
        qint32 range = 0;
        if (validMask & (1 << slot))
            range = trueRangeMm(slot) - (slot == 1 ? 10 * kAnchorOneCorrectionCm : 0);
        line += ' ' + QByteArray::number(range, 16).rightJustified(8, '0');
    }
    // Two hex digits, so the sequence must stay within 0 to 255.
    line += " 0958 " + QByteArray::number(sequence, 16).rightJustified(2, '0');
    line += " 40424042 a" + QByteArray::number(kTagId) + ":0 2710\r\n";
    return line;
}

// Unlike a helper that stops at the first bad line, this marks each bad line in its place and
// keeps the others, so a failed comparison shows where the log went wrong.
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
        // A log whose last line ends in a newline leaves an empty last piece. Text found there is
        // a line that was cut off.
        if (i == raw.size() - 1) {
            if (!line.isEmpty())
                lines << QStringLiteral("<unterminated: ") + line + '>';
            break;
        }
        const QRegularExpressionMatch match = (i == 0 ? header : stamped).match(line);
        lines << (match.hasMatch() ? match.captured(1)
                                   : QStringLiteral("<malformed: ") + line + '>');
    }
    return lines;
}

// Takes the arguments of a tagPos signal: the tag, then x, y and z. The expected text comes from
// the engine's own result, because the solved position is only close to (1, 1, 1).
QString positionLine(const QList<QVariant> &tagPos)
{
    return QStringLiteral("TAG%1[%2,%3,%4]")
        .arg(tagPos.at(0).toULongLong())
        .arg(QString::fromLatin1(QByteArray::number(tagPos.at(1).toDouble(), 'g', 6)))
        .arg(QString::fromLatin1(QByteArray::number(tagPos.at(2).toDouble(), 'g', 6)))
        .arg(QString::fromLatin1(QByteArray::number(tagPos.at(3).toDouble(), 'g', 6)));
}

} // namespace

class TestLogInput : public QObject
{
    Q_OBJECT
private slots:
    // Older files may stay in the folder, since each test reads its log by the name the engine
    // gives.
    void init() { QVERIFY(m_dir.isValid()); }

    void reportsFillTheLog()
    {
        const QString anchors = m_dir.filePath(QStringLiteral("anchors.xml"));
        {
            // The inner block closes the file, so its content is on disk before loadAnchorConfig()
            // reads it.
            QFile file(anchors);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(anchorFile());
        }
        LocationEngine client;
        client.loadAnchorConfig(anchors);
        client.setLogDirectory(m_dir.path());
        // Watches from before the first report, so entry 0 is the position found before logging
        // and entries 1 and 2 are the logged ones.
        QSignalSpy positions(&client, &LocationEngine::tagPos);

        // The tag becomes known (and located) before logging starts.
        const QByteArray first = reportLine(0, 0x0F);
        // 5 for "mc 0f", 72 for eight ranges, 6 + 2 around the sequence, 11 up to the tag, 1 for
        // its digit and 9 for the rest make 106.
        QVERIFY(first.size() == 106 || first.size() == 107);
        client.feedBytes(first.constData(), first.size());
        QCOMPARE(client.tagCount(), 1);
        QCOMPARE(positions.size(), 1);
        QVERIFY(!client.announcePending());

        QVERIFY(client.startLogging(QString()));
        QVERIFY(client.announcePending());
        // Report of the known tag: four ranges and a position.
        const QByteArray second = reportLine(1, 0x0F);
        client.feedBytes(second.constData(), second.size());
        QCOMPARE(positions.size(), 2);
        // Sequence 0 after 1 closes a span of 256 steps: reception line,
        // built from the masks of sequence 1 (four anchors) and of this
        // report (three anchors); 254 slots saw nothing.
        const QByteArray third = reportLine(0, 0x07);
        client.feedBytes(third.constData(), third.size());
        QCOMPARE(positions.size(), 3);
        client.stopLogging();

        // Ranges rounded to millimetres still place the tag within 1 cm. As the anchors share one
        // height, (1, 1, 5) fits the ranges equally well; the check on z demands the lower
        // solution.
        for (const QList<QVariant> &position : positions) {
            QVERIFY(std::fabs(position.at(1).toDouble() - 1.0) < 0.01);
            QVERIFY(std::fabs(position.at(2).toDouble() - 1.0) < 0.01);
            QVERIFY(std::fabs(position.at(3).toDouble() - 1.0) < 0.01);
        }

        // The order is the header, the eight loaded anchors, then for each report its ranges, a
        // reception line if a span closes, and the position. The report fed before the start
        // leaves no range or position line.
        QStringList expected{
            QStringLiteral("KV-LOCS1 LogFile"), QStringLiteral("Anchor0(0,0,3)"),
            QStringLiteral("Anchor1(5,0,3)"),   QStringLiteral("Anchor2(0,5,3)"),
            QStringLiteral("Anchor3(5,5,3)"),   QStringLiteral("Anchor4(1.23457e+06,0.5,3)"),
            QStringLiteral("Anchor5(10,5,3)"),  QStringLiteral("Anchor6(15,0,3)"),
            QStringLiteral("Anchor7(15,5,3)")};
        // Slot 1 is expected with its true 4583 although 4563 was sent, so the log holds corrected
        // ranges.
        for (int slot = 0; slot < 4; ++slot)
            expected << QStringLiteral("TAG5-ANC%1=%2").arg(slot).arg(trueRangeMm(slot));
        expected << positionLine(positions.at(1));
        for (int slot = 0; slot < 3; ++slot)
            expected << QStringLiteral("TAG5-ANC%1=%2").arg(slot).arg(trueRangeMm(slot));
        // Slots 0 to 2 were heard in two of 256 steps, 2 / 256 = 0.78 %, and slot 3 in one, 0.39
        // %. The last number is 256 - 2 = 254.
        expected << QStringLiteral("RS:5:0.78:0.78:0.78:0.39:0.00:0.00:0.00:0.00:254");
        expected << positionLine(positions.at(2));
        QCOMPARE(logLinesWithoutTimes(client.logFileName()), expected);
    }

    void disconnectionEndsLogging()
    {
        LocationEngine client;
        client.setLogDirectory(m_dir.path());
        QSignalSpy stopped(&client, &LocationEngine::loggingStopped);
        QVERIFY(client.startLogging(QString()));
        client.updateAnchorXYZ(2, 1, 1.5);

        // No stopLogging() is called in this test: losing the device must itself end the log,
        // close the file and emit loggingStopped.
        client.deviceLost();
        QVERIFY(!client.isLogging());
        QCOMPARE(stopped.size(), 1);

        // Closed with everything written so far; later lines go nowhere.
        const QStringList closed = logLinesWithoutTimes(client.logFileName());
        QCOMPARE(
            closed,
            (QStringList{QStringLiteral("KV-LOCS1 LogFile"), QStringLiteral("Anchor2(1.5,0,0)")}));
        client.updateAnchorXYZ(2, 1, 2.5);
        const QByteArray report = reportLine(3, 0x0F);
        client.feedBytes(report.constData(), report.size());
        // With logging already off, a second loss must not emit the signal again, so the count
        // stays at 1.
        client.deviceLost();
        QCOMPARE(stopped.size(), 1);
        QCOMPARE(logLinesWithoutTimes(client.logFileName()), closed);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_GUILESS_MAIN(TestLogInput)
#include "test_log_input.moc"

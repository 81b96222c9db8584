// The hand-written report scanner must read every line exactly as the C
// library's sscanf reads it with the same format: same stored fields, same
// untouched fields, same return value. Checked against the real sscanf over
// generated, mutated and hand-picked lines in all four report layouts.
#include <QtTest>

#include <clocale>
#include <cstdio>
#include <cstring>

#include "location/field_scanner.h"
#include "location/range_report.h"

namespace {

// Every field a report format can convert, pre-set to a sentinel so that
// fields a scan leaves untouched are compared too.
struct Fields
{
    char kind = '?';
    // The unsigned sentinels differ from one another, so a value left in the wrong field or a
    // field skipped by one scan shows up in the comparison and in the failure text.
    unsigned int header = 0x5EED0001u;
    unsigned int ranges[8] = {0x5EED0010u, 0x5EED0011u, 0x5EED0012u, 0x5EED0013u,
                              0x5EED0014u, 0x5EED0015u, 0x5EED0016u, 0x5EED0017u};
    unsigned int firstTrailer = 0x5EED0002u;
    unsigned int sequence = 0x5EED0003u;
    unsigned int thirdTrailer = 0x5EED0004u;
    char role = '?';
    int tagId = -77777;
    int anchorId = -88888;
    unsigned int power = 0x5EED0005u;
    // Both scan functions overwrite this with the scan's return value, so -99 never takes part in
    // a comparison.
    int result = -99;

    // The return value is compared along with the fields. All eight ranges are compared even for a
    // four-range layout, so a scanner that writes past its last range is caught by the changed
    // sentinels.
    bool operator==(const Fields &o) const
    {
        return kind == o.kind && header == o.header
            && std::memcmp(ranges, o.ranges, sizeof ranges) == 0 && firstTrailer == o.firstTrailer
            && sequence == o.sequence && thirdTrailer == o.thirdTrailer && role == o.role
            && tagId == o.tagId && anchorId == o.anchorId && power == o.power && result == o.result;
    }
};

// Kind and role are printed as byte values because a damaged line can put an unprintable character
// in them. Hex output makes untouched sentinels easy to spot.
QString describe(const Fields &f)
{
    QString ranges;
    for (unsigned int r : f.ranges)
        ranges += QString::number(r, 16) + QLatin1Char(' ');
    return QStringLiteral("ret=%1 kind=%2 hdr=%3 ranges=[%4] t1=%5 seq=%6 t3=%7 role=%8 tag=%9 "
                          "anc=%10 pwr=%11")
        .arg(f.result)
        .arg(int(uchar(f.kind)))
        .arg(f.header, 0, 16)
        .arg(ranges)
        .arg(f.firstTrailer, 0, 16)
        .arg(f.sequence, 0, 16)
        .arg(f.thirdTrailer, 0, 16)
        .arg(int(uchar(f.role)))
        .arg(f.tagId)
        .arg(f.anchorId)
        .arg(f.power, 0, 16);
}

// Printable ASCII is kept and other bytes become a two-digit hex escape, so a carriage return
// shows as \x0d and a NUL does not cut the failure message short.
QString escaped(const QByteArray &line)
{
    QString text;
    for (char c : line) {
        const uchar u = uchar(c);
        if (u >= 0x20 && u < 0x7F)
            text += QLatin1Char(c);
        else
            text += QStringLiteral("\\x%1").arg(u, 2, 16, QLatin1Char('0'));
    }
    return text;
}

// The four layouts, as the parser uses them.
const RangeReportLayout *layoutNumber(int number)
{
    // The index into this table is the layout index used by the test rows, so the order must match
    // their names. Callers dereference the result unchecked, which requires rangeReportLayout to
    // know these four lengths and the index to be 0 to 3.
    static const int lengths[] = {65, 70, 101, 106};
    return rangeReportLayout(lengths[number]);
}

// sscanf is variadic and trusts its arguments: their number, order and types must fit the
// conversions in the format. That is why the four layouts have separate calls. A new field needs a
// change here and in ownScan, or the two scans store into different fields.
Fields referenceScan(const RangeReportLayout &layout, const QByteArray &line)
{
    Fields f;
    // sscanf gets no length, so it stops at the first NUL, whether that is the terminator or a NUL
    // inside a damaged line.
    const char *text = line.constData(); // QByteArray keeps a NUL after the data
    unsigned int *r = f.ranges;
    if (layout.rangeCount == 4 && !layout.hasPower)
        f.result = std::sscanf(text, layout.format, &f.kind, &f.header, &r[0], &r[1], &r[2], &r[3],
                               &f.firstTrailer, &f.sequence, &f.thirdTrailer, &f.role, &f.tagId,
                               &f.anchorId);
    else if (layout.rangeCount == 4)
        f.result = std::sscanf(text, layout.format, &f.kind, &f.header, &r[0], &r[1], &r[2], &r[3],
                               &f.firstTrailer, &f.sequence, &f.thirdTrailer, &f.role, &f.tagId,
                               &f.anchorId, &f.power);
    else if (!layout.hasPower)
        f.result = std::sscanf(text, layout.format, &f.kind, &f.header, &r[0], &r[1], &r[2], &r[3],
                               &r[4], &r[5], &r[6], &r[7], &f.firstTrailer, &f.sequence,
                               &f.thirdTrailer, &f.role, &f.tagId, &f.anchorId);
    else
        f.result = std::sscanf(text, layout.format, &f.kind, &f.header, &r[0], &r[1], &r[2], &r[3],
                               &r[4], &r[5], &r[6], &r[7], &f.firstTrailer, &f.sequence,
                               &f.thirdTrailer, &f.role, &f.tagId, &f.anchorId, &f.power);
    return f;
}

// Runs the scanner on the same line and collects the results in the same struct as referenceScan.
// The full line size is passed, so bytes after an embedded NUL are within the scanner's reach and
// it has to end up with sscanf's result all the same.
Fields ownScan(const RangeReportLayout &layout, const QByteArray &line)
{
    Fields f;
    // The pointers carry no type, so their order must follow the conversions in the format. The
    // largest layout uses 17 entries: kind and header, 8 ranges, 3 trailers, role, 2 IDs and
    // power.
    void *targets[18];
    int count = 0;
    targets[count++] = &f.kind;
    targets[count++] = &f.header;
    for (int n = 0; n < layout.rangeCount; ++n)
        targets[count++] = &f.ranges[n];
    targets[count++] = &f.firstTrailer;
    targets[count++] = &f.sequence;
    targets[count++] = &f.thirdTrailer;
    targets[count++] = &f.role;
    targets[count++] = &f.tagId;
    targets[count++] = &f.anchorId;
    if (layout.hasPower)
        targets[count++] = &f.power;
    f.result = scanFields(line.constData(), line.size(), layout.format, targets);
    return f;
}

// The number of conversions in a scanf format, counted from the format text.
int conversionsIn(const char *format)
{
    int count = 0;
    // Each percent sign counts as one stored field, so "m%c %x %x" gives 3. An escaped percent
    // sign or a suppressed conversion would be counted too, so the formats must contain neither.
    for (const char *c = format; *c; ++c) {
        if (*c == '%')
            ++count;
    }
    return count;
}

// The reference decision on a report line: a line of a layout's length
// whose second byte is "c" is a report when sscanf converts every field of
// that layout's format.
bool referenceAccepts(const QByteArray &line)
{
    const RangeReportLayout *layout = rangeReportLayout(line.size());
    // The null test comes first because most lengths have no layout. The second byte needs its own
    // check since the format reads it as a character and would take any value there.
    if (!layout || line.size() < 2 || line[1] != 'c')
        return false;
    // sscanf returns the number of fields stored, so a scan that stops early gives a smaller
    // number, or EOF if the input ends before the first conversion. Text after the last field has
    // no influence.
    return referenceScan(*layout, line).result == conversionsIn(layout->format);
}

// Builds valid report lines and damages them in the ways a serial line or a
// misbehaving device does.
class LineFactory
{
public:
    // A fixed seed gives the same sequence of lines on each run, so a reported failure can be
    // repeated.
    explicit LineFactory(quint32 seed)
        : m_random(seed)
    {}

    // Returns a number from 0 to n - 1, so n must be positive. Callers that want the end of a line
    // as a possible position pass its size plus one.
    int below(int n) { return int(m_random.bounded(quint32(n))); }

    QByteArray hex(int digits)
    {
        QByteArray text;
        for (int i = 0; i < digits; ++i)
            text += "0123456789abcdefABCDEF"[below(22)];
        return text;
    }

    // Tag IDs have one to five digits and anchor IDs one to three, so the length varies and need
    // not be one that rangeReportLayout knows. That is fine here because the tests using it pass
    // the layout directly; deviceLine is for tests that look it up by length.
    QByteArray validLine(const RangeReportLayout &layout)
    {
        QByteArray line = "mc " + hex(2);
        for (int n = 0; n < layout.rangeCount; ++n)
            line += ' ' + (below(8) == 0 ? QByteArray("ffffffff") : hex(8));
        line += ' ' + hex(4) + ' ' + hex(2) + ' ' + hex(8) + ' ';
        line += "atl"[below(3)];
        line += QByteArray::number(below(100000)) + ':' + QByteArray::number(below(1000));
        if (layout.hasPower)
            line += ' ' + hex(4);
        line += below(2) ? "\r\n" : "\n";
        return line;
    }

    // Any byte may be hit, including the line end, and the new value may be a NUL or happen to
    // equal the old one.
    void flipBytes(QByteArray &line)
    {
        const int flips = 1 + below(3);
        for (int i = 0; i < flips && !line.isEmpty(); ++i)
            line[below(line.size())] = char(below(256));
    }

    // The new length runs from 0 to the present size, so the result can be empty or unchanged.
    void truncate(QByteArray &line) { line.truncate(below(line.size() + 1)); }

    void insertWhiteSpace(QByteArray &line)
    {
        // The six characters are the white space of the C locale. The array also holds a
        // terminating NUL, which the bound of 6 below leaves out.
        static const char space[] = " \t\r\n\v\f";
        const int inserts = 1 + below(4);
        for (int i = 0; i < inserts; ++i) {
            QByteArray run;
            for (int k = below(3) + 1; k > 0; --k)
                run += space[below(6)];
            line.insert(below(line.size() + 1), run);
        }
        if (below(2)) { // and sometimes drop a separating space
            // The search starts at a random position and may find nothing, in which case no space
            // is dropped. The line cannot be empty here because at least one character was
            // inserted above.
            const int at = line.indexOf(' ', below(line.size()));
            if (at >= 0)
                line.remove(at, 1);
        }
    }

    // Position of the start of a random field (after a space or a colon).
    int fieldStart(const QByteArray &line)
    {
        // In "mc 0f 12" the starts are 3 and 6. A line without a separator, or an empty one,
        // yields 0, which is still a valid place to insert.
        QVector<int> starts;
        for (int i = 1; i < line.size(); ++i) {
            if (line[i - 1] == ' ' || line[i - 1] == ':')
                starts.append(i);
        }
        return starts.isEmpty() ? 0 : starts[below(starts.size())];
    }

    void insertSign(QByteArray &line)
    {
        const int signs = 1 + below(3);
        // The field starts are looked up again for each sign because the previous insertion moved
        // them. Two signs can land on the same field and form "--" or "+-".
        for (int i = 0; i < signs; ++i)
            line.insert(fieldStart(line), below(2) ? '-' : '+');
    }

    void insertHugeNumber(QByteArray &line)
    {
        const int at = fieldStart(line);
        // The old field is replaced up to its separator, so the fields around it stay in place. If
        // the start is already on a separator, nothing is removed and the number is inserted.
        int end = at;
        while (end < line.size() && line[end] != ' ' && line[end] != ':' && line[end] != '\r'
               && line[end] != '\n')
            ++end;
        // Values on both sides of the signed and unsigned limits at 32 and 64 bits, in decimal and
        // in hex. The field is picked at random, so a decimal text may be read as hex digits and a
        // hex text may stand where a decimal ID is expected.
        static const QByteArray edges[] = {"2147483647",
                                           "2147483648",
                                           "4294967295",
                                           "4294967296",
                                           "9223372036854775807",
                                           "9223372036854775808",
                                           "18446744073709551615",
                                           "18446744073709551616",
                                           "ffffffff",
                                           "100000000",
                                           "7fffffffffffffff",
                                           "8000000000000000",
                                           "ffffffffffffffff",
                                           "10000000000000000",
                                           "0xffffffffffffffffff"};
        QByteArray number;
        if (below(2)) {
            number = edges[below(int(sizeof edges / sizeof edges[0]))];
        } else {
            // Gives 17 to 31 digits, about half of them letters. Without leading zeros, 17 hex
            // digits already exceed 64 bits; a decimal conversion stops at the first letter.
            for (int k = 17 + below(15); k > 0; --k)
                number += below(2) ? char('0' + below(10)) : "abcdef"[below(6)];
        }
        if (below(3) == 0)
            number.prepend(below(2) ? '-' : '+');
        line.replace(at, end - at, number);
    }

    void insertNonHex(QByteArray &line)
    {
        static const QByteArray pieces[]
            = {"0x", "0X", "0x ", "0xg", "-0x", "+0X1f", "00x5", "0x0x", "g",  "G",
               "z",  "x",  "X",   ".",   ":",   "-",     "+",    "0",    "0xx"};
        const int at = below(2) ? fieldStart(line) : below(line.size() + 1);
        const QByteArray piece = pieces[below(int(sizeof pieces / sizeof pieces[0]))];
        // Inserting shifts the rest of the line, while replacing overwrites it. The length to
        // replace is limited to what is left, so a piece placed near the end makes the line longer
        // instead of reaching past it.
        if (below(2))
            line.insert(at, piece);
        else
            line.replace(at, qMin(piece.size(), line.size() - at), piece);
    }

    // A line as the device sends it, of exactly one of the layouts' lengths
    // (one- or two-digit IDs, CR LF or LF), some of them for tag 0.
    QByteArray deviceLine(const RangeReportLayout &layout)
    {
        // The parts must add up to a layout length. With four ranges: 5 for "mc 0f", 36 for the
        // ranges, 18 for the trailers and their spaces, 1 for the role, 5 for IDs and line end, 65
        // in total. Power adds 5 and four more ranges add 36, giving 70, 101 and 106.
        QByteArray line = "mc " + hex(2).toLower();
        for (int n = 0; n < layout.rangeCount; ++n)
            line += ' ' + (below(8) == 0 ? QByteArray("ffffffff") : hex(8).toLower());
        line += ' ' + hex(4).toLower() + ' ' + hex(2).toLower() + ' ' + hex(8).toLower() + ' ';
        line += "atl"[below(3)];
        // Two-digit tag IDs go with LF and one-digit IDs with CR LF, so ID and line end together
        // take three bytes either way. Changing one without the other breaks the length.
        const bool longIds = below(2);
        line += QByteArray::number(below(4) == 0 ? 0 : below(longIds ? 100 : 10))
                    .rightJustified(longIds ? 2 : 1, '0');
        line += ':' + QByteArray::number(below(10));
        if (layout.hasPower)
            line += ' ' + hex(4).toLower();
        line += longIds ? "\n" : "\r\n";
        return line;
    }

    // Damage that keeps the line's length, so that it is still scanned.
    void damageInPlace(QByteArray &line)
    {
        // The positions below run from 2 to size - 2. This spares "mc", without which the line
        // would be turned down before its fields are scanned, and the last byte. The line must be
        // longer than three bytes.
        switch (below(4)) {
        case 0: // one character replaced by any byte
            line[2 + below(line.size() - 3)] = char(below(256));
            break;
        case 1: // a NUL byte
            // A NUL ends the input for sscanf. In place of the CR it comes after the last field,
            // so such a line can still be accepted.
            line[2 + below(line.size() - 3)] = '\0';
            break;
        case 2: { // a run of random bytes after "mc"
            const int from = 2 + below(line.size() - 3);
            for (int i = from; i < line.size() - 1; ++i)
                line[i] = char(below(256));
            break;
        }
        default: // a digit replaced by a character no number has
            // The position may hold a separator instead of a digit, and the line may survive: "0f"
            // turned into "+f" still reads as hex 15. Whether it is dropped is left to
            // referenceAccepts.
            line[2 + below(line.size() - 3)] = "gGxz.:+- "[below(9)];
            break;
        }
    }

    // The kinds 0 to 7 are the mutation column of the generated-line test, so the case order must
    // match the names listed there.
    void mutate(QByteArray &line, int kind)
    {
        switch (kind) {
        case 0:
            break;
        case 1:
            flipBytes(line);
            break;
        case 2:
            truncate(line);
            break;
        case 3:
            insertWhiteSpace(line);
            break;
        case 4:
            insertSign(line);
            break;
        case 5:
            insertHugeNumber(line);
            break;
        case 6:
            insertNonHex(line);
            break;
        default: // several at once
            // Applies two to four mutations drawn from kinds 1 to 6. The default case is never
            // drawn again, so the recursion is one level deep.
            for (int k = 2 + below(3); k > 0; --k)
                mutate(line, 1 + below(6));
            break;
        }
    }

private:
    // One random stream feeds all the helpers, so adding or removing a draw anywhere changes the
    // lines that follow for the same seed.
    QRandomGenerator m_random;
};

} // namespace

// Qt Test runs initTestCase first, then each test slot once per row of the slot with the same name
// plus "_data". Column names there must match the names fetched in the test.
class TestReportScanner : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Both sides judge white space and hex digits in the C locale.
        std::setlocale(LC_ALL, "C");
    }

    void matchesSscanfOnGeneratedLines_data()
    {
        QTest::addColumn<int>("layoutIndex");
        QTest::addColumn<int>("mutation");
        static const char *layoutNames[]
            = {"4 ranges", "4 ranges+power", "8 ranges", "8 ranges+power"};
        static const char *mutationNames[]
            = {"valid", "byte flips",   "truncated",          "extra white space",
               "signs", "huge numbers", "non-hex characters", "combined"};
        for (int layout = 0; layout < 4; ++layout) {
            for (int mutation = 0; mutation < 8; ++mutation) {
                QTest::addRow("%s, %s", layoutNames[layout], mutationNames[mutation])
                    << layout << mutation;
            }
        }
    }

    void matchesSscanfOnGeneratedLines()
    {
        QFETCH(int, layoutIndex);
        QFETCH(int, mutation);
        const RangeReportLayout &layout = *layoutNumber(layoutIndex);
        // The mutation is below 10, so each row gets its own seed: layout 2 with mutation 5 uses
        // 1025.
        LineFactory factory(quint32(1000 + layoutIndex * 10 + mutation));
        for (int i = 0; i < 20000; ++i) {
            QByteArray line = factory.validLine(layout);
            factory.mutate(line, mutation);
            const Fields expected = referenceScan(layout, line);
            const Fields actual = ownScan(layout, line);
            if (!(actual == expected)) {
                // QFAIL leaves the function, so a row reports its first mismatch. The texts go
                // into one arg call because chained calls would take a percent sign and digit
                // inside a damaged line for a place marker.
                QFAIL(qPrintable(QStringLiteral("line \"%1\"\n   sscanf: %2\n  scanner: %3")
                                     .arg(escaped(line), describe(expected), describe(actual))));
            }
        }
    }

    // Hand-picked corners of sscanf's number and white-space rules, each
    // against all four layouts.
    void matchesSscanfOnEdgeCases_data()
    {
        QTest::addColumn<QByteArray>("line");
        // Head and tail form a full four-range line with power. Eight-range formats read on: 0958,
        // c0 and 40424042 become ranges, "a12" is taken as hex for the last one, and the colon
        // stops the scan after 10 fields.
        const QByteArray head = "mc 0f 000005a4 000004c8 00000436 000003f9";
        const QByteArray tail = " 0958 c0 40424042 a12:0 0320\r\n";
        // No expected values are written in these rows, as sscanf supplies them. Here the input
        // ends before any conversion, which gives EOF, while the wrong first byte further down is
        // a mismatch and gives 0.
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("only m") << QByteArray("m");
        QTest::newRow("m and kind") << QByteArray("mc");
        QTest::newRow("kind then end of input") << QByteArray("mc \r\n");
        QTest::newRow("other first byte") << QByteArray("xc 1 2 3");
        // A character conversion does not skip white space, so the first space is stored as the
        // kind.
        QTest::newRow("space as kind") << QByteArray("m  1 2 3 4 5 6 7 8 a1:2");
        QTest::newRow("no separating spaces needed") << QByteArray("mc1 2 3 4 5 6 7 8 a1:2 3");
        QTest::newRow("0x prefixes") << QByteArray("mc 0x1 0X2 0xA 0XfF 5 6 7 8 l9:10 0x320");
        QTest::newRow("0x without digits") << head + " 0x 0958 c0 40424042 a12:0 0320\r\n";
        QTest::newRow("0x at end of input") << QByteArray("mc 0x");
        QTest::newRow("0x before a space") << QByteArray("mc 0x 1 2 3 4 5 6 7 a1:2 3");
        // Hex conversions accept a sign and wrap: -1 is stored as ffffffff and -ffffffff as 1.
        QTest::newRow("signs on hex") << QByteArray("mc -1 +2 -ffffffff +0x10 -0x0 5 6 7 a1:2 -3");
        QTest::newRow("sign alone") << QByteArray("mc - 1 2 3 4 5 6 7 a1:2");
        QTest::newRow("double sign") << QByteArray("mc --1 2 3");
        QTest::newRow("sign at end of input") << QByteArray("mc 1 2 3 4 5 6 7 8 a+");
        QTest::newRow("negative decimals") << head + " 0958 c0 40424042 t-12:-0 0320\r\n";
        QTest::newRow("int limits") << head + " 0958 c0 40424042 a2147483647:-2147483648 1\n";
        QTest::newRow("past int") << head + " 0958 c0 40424042 a2147483648:-2147483649 1\n";
        QTest::newRow("long limits")
            << head + " 0958 c0 40424042 a9223372036854775807:-9223372036854775808\n";
        QTest::newRow("past long")
            << head + " 0958 c0 40424042 a9223372036854775808:-9223372036854775809\n";
        QTest::newRow("far past long")
            << head + " 0958 c0 40424042 a99999999999999999999999:-99999999999999999999999\n";
        // Keeping the low 32 bits of 100000001 would give 1 and clamping would give ffffffff. The
        // C library decides which one the scanner must match.
        QTest::newRow("hex past 32 bits")
            << QByteArray("mc 100000001 fffffffff 1 2 3 4 5 6 a1:2 123456789abcdef");
        QTest::newRow("hex at 64 bits")
            << QByteArray("mc ffffffffffffffff 10000000000000000 -ffffffffffffffff "
                          "-10000000000000000 1 2 3 4 a1:2");
        QTest::newRow("leading zeros")
            << QByteArray("mc 0000000000000000000000000001 00 000x1 1 2 3 4 5 a007:008");
        QTest::newRow("tabs and vertical space")
            << QByteArray("mc\t1\v2\f3\r4\n5 \t 6 7 8 \t\va1:2\t3");
        // A colon in the format does not skip white space, so the scan stops after the tag ID. In
        // the next row the space follows the colon, where the decimal conversion skips it.
        QTest::newRow("white space before colon") << head + " 0958 c0 40424042 a12 :0 0320\r\n";
        QTest::newRow("white space after colon") << head + " 0958 c0 40424042 a12: 0 0320\r\n";
        QTest::newRow("white space before role") << head + " 0958 c0 40424042 \t\r a12:0\n";
        // The "a" is a hex digit, so with four ranges the third trailer swallows "40424042a12".
        // The colon then becomes the role, 0 the tag ID, and the scan stops at the missing colon.
        QTest::newRow("no space before role") << head + " 0958 c0 40424042a12:0 0320\r\n";
        QTest::newRow("digit as role") << head + " 0958 c0 40424042 712:0 0320\r\n";
        QTest::newRow("missing colon") << head + " 0958 c0 40424042 a12 0 0320\r\n";
        QTest::newRow("non-hex in range") << QByteArray("mc 0f 00g005a4 000004c8 1 2 3 4 5 a1:2");
        QTest::newRow("upper and lower hex")
            << QByteArray("mc AbCdEf 123ABC 1 2 3 4 5 6 a1:2 FfFf");
        // Joined from parts because building a QByteArray from a C string stops at the first NUL.
        QTest::newRow("NUL inside")
            << QByteArray("mc 0f 12") + '\0' + QByteArray("34 5 6 7 8 9 a1:2");
        // The literal is split because a hex escape takes in following hex digits, so "\xa0" and
        // "1" must not touch. Some locales treat a0 and 85 as white space; the C locale does not.
        QTest::newRow("high bytes") << QByteArray("mc \xa0"
                                                  "1 \x85"
                                                  "2 3 4 5 6 7 8 \xff"
                                                  "1:2");
        QTest::newRow("ends after last field") << head + tail.left(tail.size() - 2);
        QTest::newRow("a valid line") << head + tail;
    }

    void matchesSscanfOnEdgeCases()
    {
        QFETCH(QByteArray, line);
        // Lines meant for one layout are scanned with the other formats too, which adds early
        // stops in different fields.
        for (int layoutIndex = 0; layoutIndex < 4; ++layoutIndex) {
            const RangeReportLayout &layout = *layoutNumber(layoutIndex);
            const Fields expected = referenceScan(layout, line);
            const Fields actual = ownScan(layout, line);
            QVERIFY2(actual == expected,
                     qPrintable(QStringLiteral("format \"%1\"\n   sscanf: %2\n  scanner: %3")
                                    .arg(QLatin1String(layout.format), describe(expected),
                                         describe(actual))));
        }
    }

    // A report line is accepted exactly when sscanf converts every field of
    // its layout's format; a damaged line of a valid length is dropped, and
    // an accepted line's fields are sscanf's.
    void acceptsOnlyCompleteScans_data()
    {
        QTest::addColumn<int>("layoutIndex");
        QTest::newRow("4 ranges") << 0;
        QTest::newRow("4 ranges+power") << 1;
        QTest::newRow("8 ranges") << 2;
        QTest::newRow("8 ranges+power") << 3;
    }

    void acceptsOnlyCompleteScans()
    {
        QFETCH(int, layoutIndex);
        const RangeReportLayout &layout = *layoutNumber(layoutIndex);
        // Ties the layout's own field count to its format text, which referenceAccepts counts
        // from.
        QCOMPARE(layout.fieldCount(), conversionsIn(layout.format));
        LineFactory factory(quint32(7000 + layoutIndex));
        int accepted = 0;
        int dropped = 0;
        for (int i = 0; i < 20000; ++i) {
            QByteArray line = factory.deviceLine(layout);
            // About a third of the lines stay intact, roughly 6,700 of 20,000, which keeps the
            // accepted count above the 5,000 required at the end.
            const bool damaged = factory.below(3) != 0;
            if (damaged)
                factory.damageInPlace(line);
            QVERIFY(rangeReportLayout(line.size()));

            const bool expected = referenceAccepts(line);
            RangeReport report;
            const bool actual = scanRangeReport(line.constData(), line.size(), report);
            if (actual != expected) {
                QFAIL(qPrintable(QStringLiteral("line \"%1\": sscanf %2 it, the scanner %3 it")
                                     .arg(escaped(line), expected ? "accepts" : "drops",
                                          actual ? "accepts" : "drops")));
            }
            // Agreement alone would also hold if both sides dropped an intact line, so acceptance
            // is demanded here.
            if (!damaged)
                QVERIFY2(actual, qPrintable(escaped(line)));
            if (actual) {
                const Fields reference = referenceScan(*rangeReportLayout(line.size()), line);
                QCOMPARE(report.tagId, reference.tagId);
                QCOMPARE(report.anchorId, reference.anchorId);
                QCOMPARE(report.role, reference.role);
                QCOMPARE(report.sequence, reference.sequence);
                // Limited to the layout's own ranges, because with four ranges the other four in
                // the reference still hold sentinels.
                QVERIFY(std::memcmp(report.ranges, reference.ranges,
                                    sizeof(unsigned int) * size_t(layout.rangeCount))
                        == 0);
                if (layout.hasPower)
                    QCOMPARE(report.power, reference.power);
                ++accepted;
            } else {
                ++dropped;
            }
        }
        // Both decisions were exercised many times.
        QVERIFY(accepted > 5000);
        QVERIFY(dropped > 5000);
    }

    // The scanner stops at `length` even where sscanf would read on.
    void stopsAtGivenLength()
    {
        const QByteArray text = "mc 12 34";
        unsigned int header = 0, first = 7;
        char kind = 0;
        void *targets[] = {&kind, &header, &first};
        // The four bytes "mc 1" cut the number 12 in half. The scanner must store 1 and return 2,
        // and the third target keeps its 7.
        QCOMPARE(scanFields(text.constData(), 4, "m%c %x %x", targets), 2);
        QCOMPARE(kind, 'c');
        QCOMPARE(header, 0x1u); // "mc 1" then the end
        QCOMPARE(first, 7u);
    }
};

// Supplies a main function with a QCoreApplication, so no display is needed. The moc include after
// it is required because the Q_OBJECT class is defined in a source file.
QTEST_GUILESS_MAIN(TestReportScanner)
#include "test_report_scanner.moc"

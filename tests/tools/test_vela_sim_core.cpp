// Unit tests of the simulator core: report lines, range and power fields,
// the report stream, the configuration dump and how it is cut, the command
// protocol, the anchor file and the tag paths.

#include "test_vela_sim_station_rules.h"
#include "sim/anchor_layout.h"
#include "sim/command_line_reader.h"
#include "sim/config_dump.h"
#include "sim/device_command.h"
#include "sim/report_stream.h"
#include "sim/report_writer.h"
#include "sim/tag_motion.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

using namespace velasim;
using stationrules::coordinateAfterKey;
using stationrules::ScannedReport;
using stationrules::valueAfterKey;

// Qt Test carries column values in a QVariant, so addColumn and QFETCH need these types known to
// the meta-type system. The macro has to stand at global scope and before the first use of the
// type as a column.
Q_DECLARE_METATYPE(velasim::ReportFormat)
Q_DECLARE_METATYPE(velasim::LineEnding)
Q_DECLARE_METATYPE(velasim::DeviceSettings)

namespace {

// Straight-line distance in three dimensions, in metres. The range tests multiply it by 1000 to
// compare it with the millimetres in a report line.
double distance(const Position3 &p, const AnchorPosition &a)
{
    return std::sqrt((p.x - a.x) * (p.x - a.x) + (p.y - a.y) * (p.y - a.y)
                     + (p.z - a.z) * (p.z - a.z));
}

// QVERIFY returns only from this helper. If the file can't be opened the test is marked as failed,
// but the calling test function still runs on.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The QFile destructor flushes and closes the file on return, so the content is on disk before
    // the caller loads it.
    file.write(content);
}

} // namespace

// Checks the simulator by feeding what it writes to the reading rules in stationrules, so that
// writer and reader have to agree. Qt Test runs the private slots in the order of their
// declaration; where a slot has a partner ending in _data, that one fills a table first and the
// test runs once for each row. The class has no data members: each test builds its own streams,
// settings and files, so none depends on an earlier one.
class TestVelaSimCore : public QObject
{
    Q_OBJECT

private slots:
    void reportLineIsReadBackByStationRules_data();
    void reportLineIsReadBackByStationRules();
    void droppedRangesAreNegativeAndLeaveTheHeaderMask();
    void rangeEncoding_data();
    void rangeEncoding();
    void powerEncoding_data();
    void powerEncoding();

    void streamRangesAreTrueDistancesWithoutNoise_data();
    void streamRangesAreTrueDistancesWithoutNoise();
    void streamSequencesCountPerTagAndWrap();
    void streamIsDeterminedBySeed();
    void streamDropProbabilityExtremes();
    void blockedPathsLengthenRangesBySpell_data();
    void blockedPathsLengthenRangesBySpell();
    void blockedPathsLeaveTheSeedsNoiseAlone();
    void truthLineCarriesTheBiases();
    void standingTagsAndRangeBiases();

    void dumpReadsBackThroughStationRules_data();
    void dumpReadsBackThroughStationRules();
    void dumpPiecesEachHoldAMarker_data();
    void dumpPiecesEachHoldAMarker();

    void commandParsing_data();
    void commandParsing();
    void commandsChangeSettingsAndResetRestores();
    void commandLineReaderCutsLines();

    void anchorFileLoadsLikeStation();
    void anchorFileErrors_data();
    void anchorFileErrors();

    void tagPathsStayInsideAndClose();
};

// Builds 96 rows: four formats, two line endings, six tag ids and two anchor ids. The tag ids run
// from one to five digits while the expected length ignores them, which pins down that a line has
// the same length whatever the ids.
void TestVelaSimCore::reportLineIsReadBackByStationRules_data()
{
    QTest::addColumn<ReportFormat>("format");
    QTest::addColumn<LineEnding>("ending");
    QTest::addColumn<quint32>("tagId");
    QTest::addColumn<quint32>("anchorId");
    QTest::addColumn<int>("expectedLength");

    // Lengths include CR and LF. Four more ranges add 36 bytes, eight hex digits and a space each
    // (66 to 102), and the power field adds 5 (66 to 71).
    const struct
    {
        ReportFormat format;
        const char *name;
        int crlfLength;
    } formats[] = {
        {ReportFormat::FourRanges, "4", 66},
        {ReportFormat::FourRangesPower, "4p", 71},
        {ReportFormat::EightRanges, "8", 102},
        {ReportFormat::EightRangesPower, "8p", 107},
    };
    const quint32 tagIds[] = {1, 22, 333, 4444, 55555, 65535};
    const quint32 anchorIds[] = {0, 65535};
    for (const auto &f : formats) {
        for (const LineEnding ending : {LineEnding::CrLf, LineEnding::Lf}) {
            for (const quint32 tag : tagIds) {
                for (const quint32 anchor : anchorIds) {
                    // An LF line lacks only the CR, so 66 becomes 65.
                    const int length = f.crlfLength - (ending == LineEnding::Lf ? 1 : 0);
                    QTest::addRow("%s %s tag %u anchor %u", f.name,
                                  ending == LineEnding::Lf ? "lf" : "crlf", tag, anchor)
                        << f.format << ending << tag << anchor << length;
                }
            }
        }
    }
}

// Formats one report, checks the raw bytes, then scans the line and compares each value with the
// one put in. The scan has to return the ids, role, sequence and ranges unchanged for every row of
// the table.
void TestVelaSimCore::reportLineIsReadBackByStationRules()
{
    QFETCH(ReportFormat, format);
    QFETCH(LineEnding, ending);
    QFETCH(quint32, tagId);
    QFETCH(quint32, anchorId);
    QFETCH(int, expectedLength);

    RangeReport report;
    report.role = 'l';
    report.tagId = tagId;
    report.anchorId = anchorId;
    report.sequence = 0xab;
    report.powerCentiDb = 0x1f40;
    // Each slot gets its own value, 1007, 2007 up to 8007, so swapped or shifted slots show up.
    // All eight are filled even for the four-range formats; the comparison below stops at the
    // scanned count.
    for (int n = 0; n < 8; ++n)
        report.rangesMm[size_t(n)] = 1000u * quint32(n + 1) + 7;
    // Slot 2 lies within the first four, so the dropped value is tested in the short formats as
    // well as the long ones.
    report.rangesMm[2] = kDroppedRange;

    const QByteArray line = formatRangeReport(report, format, ending);
    QCOMPARE(line.size(), expectedLength);
    QCOMPARE(reportLineLength(format, ending), expectedLength);
    QVERIFY(line.endsWith(ending == LineEnding::CrLf ? "\r\n" : "\n"));
    QCOMPARE(line.count('\n'), 1);
    // Markers are what the pieces of a configuration dump must hold (see
    // dumpPiecesEachHoldAMarker). A report line must hold none, or the two kinds of output could
    // be confused.
    QVERIFY2(!stationrules::holdsMarker(line), line.constData());

    const ScannedReport scanned = stationrules::scanReport(line);
    QVERIFY2(scanned.accepted, line.constData());
    QCOMPARE(scanned.rangeCount, rangeCount(format));
    QCOMPARE(scanned.hasPower, hasPowerField(format));
    for (int n = 0; n < scanned.rangeCount; ++n)
        QCOMPARE(scanned.ranges[n], report.rangesMm[size_t(n)]);
    // A dropped range is ffffffff on the line, which is -1 when read as a signed 32-bit number.
    QCOMPARE(int(qint32(scanned.ranges[2])), -1);
    QCOMPARE(scanned.sequence, 0xabu);
    QCOMPARE(scanned.role, 'l');
    QCOMPARE(scanned.tagId, int(tagId));
    QCOMPARE(scanned.anchorId, int(anchorId));
    // For a line without a power field the scan yields 800. That is why encodePowerCentiDb never
    // gives 800 for a real level: the table in powerEncoding_data expects 801 for -8 dB.
    QCOMPARE(scanned.power, hasPowerField(format) ? 0x1f40u : 800u);
}

void TestVelaSimCore::droppedRangesAreNegativeAndLeaveTheHeaderMask()
{
    RangeReport report;
    report.tagId = 5;
    // Five valid slots, and 1, 2 and 3 mm among them: even the smallest ranges count as valid,
    // only kDroppedRange clears a mask bit.
    report.rangesMm = {1500, kDroppedRange, 2500, kDroppedRange, 1, 2, 3, kDroppedRange};
    const QByteArray line = formatRangeReport(report, ReportFormat::EightRanges, LineEnding::CrLf);
    // Trimming takes off the line ending and trailing blanks. Splitting at single spaces would
    // turn a doubled space into an empty field, so the count of 14 also shows that fields are one
    // space apart.
    const QList<QByteArray> fields = line.trimmed().split(' ');
    QCOMPARE(fields.size(), 14);
    // The mask has one bit per slot, slot 0 lowest: 1 + 4 + 16 + 32 + 64 = 117 = 0x75.
    QCOMPARE(fields.at(1).toUInt(nullptr, 16), 0x75u); // slots 0, 2, 4, 5, 6
    QCOMPARE(fields.at(2), QByteArray("000005dc"));
    QCOMPARE(fields.at(3), QByteArray("ffffffff"));
    QCOMPARE(fields.at(9), QByteArray("ffffffff"));
    QCOMPARE(fields.at(10), QByteArray("05")); // valid ranges
    // The last field joins tag id 5 and the anchor id, left at its default 0, with a colon.
    QCOMPARE(fields.at(13), QByteArray("a5:0"));

    // In a four-range line only slots 0..3 count.
    const QByteArray four = formatRangeReport(report, ReportFormat::FourRanges, LineEnding::CrLf);
    // Of slots 0 to 3 only 0 and 2 are valid, so the mask is 1 + 4 = 5. The count of valid ranges
    // moves from field 10 to field 6, because four range fields fewer stand before it.
    QCOMPARE(four.trimmed().split(' ').at(1).toUInt(nullptr, 16), 0x5u);
    QCOMPARE(four.trimmed().split(' ').at(6), QByteArray("02"));
}

// The encoded range stays within 1 to 2147483647, so no measured value can have the top bit set
// and read as negative, which is the sign of a dropped range. NaN needs a case of its own, since
// converting it to an integer is undefined in C++.
void TestVelaSimCore::rangeEncoding_data()
{
    QTest::addColumn<double>("metres");
    QTest::addColumn<quint32>("millimetres");
    QTest::newRow("rounds down") << 1.2344 << 1234u;
    QTest::newRow("rounds up") << 1.2346 << 1235u;
    QTest::newRow("exact") << 5.0 << 5000u;
    QTest::newRow("half a millimetre rounds to one") << 0.0005 << 1u;
    QTest::newRow("zero becomes the smallest range") << 0.0 << 1u;
    QTest::newRow("noise below zero becomes the smallest range") << -0.3 << 1u;
    QTest::newRow("not a number") << std::nan("") << 1u;
    QTest::newRow("huge stays positive as signed 32-bit") << 1e10 << 2147483647u;
}

void TestVelaSimCore::rangeEncoding()
{
    QFETCH(double, metres);
    QFETCH(quint32, millimetres);
    QCOMPARE(encodeRangeMm(metres), millimetres);
}

// The field holds the size of the level in hundredths of a dB without its sign: -93.456 becomes
// 9345.6 and rounds to 9346. Zero is raised to 1, and 90000 from -900 dB doesn't fit 16 bits, so
// it is capped at 65535.
void TestVelaSimCore::powerEncoding_data()
{
    QTest::addColumn<double>("db");
    QTest::addColumn<quint16>("field");
    QTest::newRow("-80 dB") << -80.0 << quint16(8000);
    QTest::newRow("80 dB means the same") << 80.0 << quint16(8000);
    QTest::newRow("hundredths round") << -93.456 << quint16(9346);
    QTest::newRow("the no-power value is avoided") << -8.0 << quint16(0x321);
    QTest::newRow("zero stays positive") << 0.0 << quint16(1);
    QTest::newRow("too large is capped") << -900.0 << quint16(0xffff);
}

void TestVelaSimCore::powerEncoding()
{
    QFETCH(double, db);
    QFETCH(quint16, field);
    QCOMPARE(encodePowerCentiDb(db), field);
}

void TestVelaSimCore::streamRangesAreTrueDistancesWithoutNoise_data()
{
    QTest::addColumn<ReportFormat>("format");
    QTest::newRow("4 ranges") << ReportFormat::FourRanges;
    QTest::newRow("8 ranges with power") << ReportFormat::EightRangesPower;
}

// With the noise off, the only difference between a range on the line and the geometry is the
// rounding to whole millimetres. The true position comes from the truth sample that the stream
// returns beside each line.
void TestVelaSimCore::streamRangesAreTrueDistancesWithoutNoise()
{
    QFETCH(ReportFormat, format);
    ReportStreamConfig config;
    config.tagIds = {7, 300};
    config.format = format;
    config.noiseSigmaM = 0.0;
    config.heightM = 1.25;
    // Moving one anchor away from its default shows that the stream measures to the configured
    // layout. Slot 1 is used because it lies within the four-range format too.
    config.anchors.setSlot(1, {6.5, -1.0, 2.0});
    ReportStream stream(config);

    // The tag has to stay within the outline of just those anchors that the format reports, four
    // or eight.
    const FloorArea area = config.anchors.footprint(rangeCount(format));
    for (int i = 0; i < 50; ++i) {
        const GeneratedReport report = stream.next();
        const ScannedReport scanned = stationrules::scanReport(report.line);
        QVERIFY2(scanned.accepted, report.line.constData());
        QCOMPARE(quint32(scanned.tagId), report.truth.tagId);
        // Tags take turns in the order of the list, so even reports belong to tag 7 and odd ones
        // to tag 300.
        QCOMPARE(report.truth.tagId, config.tagIds.at(i % 2));
        QCOMPARE(report.truth.position.z, 1.25);
        QVERIFY(report.truth.position.x >= area.minX && report.truth.position.x <= area.maxX);
        QVERIFY(report.truth.position.y >= area.minY && report.truth.position.y <= area.maxY);
        // The rate is per tag, so two tags together report twice as often. At 10 Hz, for example,
        // report 3 would be due at 3 / 20 = 0.15 s.
        QCOMPARE(report.truth.seconds, i / (config.ratePerTagHz * 2));
        for (int n = 0; n < scanned.rangeCount; ++n) {
            const double expected
                = distance(report.truth.position, config.anchors.slot(n)) * 1000.0;
            // Rounding to the nearest millimetre is off by half a millimetre at most.
            QVERIFY2(std::fabs(double(scanned.ranges[n]) - expected) <= 0.5,
                     qPrintable(QStringLiteral("slot %1: %2 mm, expected %3")
                                    .arg(n)
                                    .arg(scanned.ranges[n])
                                    .arg(expected)));
        }
    }
}

// Each tag has a counter of its own, one byte wide. 300 reports per tag carry it past the wrap: a
// tag's report number 256 has sequence 0 again and its last one, number 299, has 43. A counter
// shared by the tags would fail at the second report.
void TestVelaSimCore::streamSequencesCountPerTagAndWrap()
{
    ReportStreamConfig config;
    config.tagIds = {1, 2, 3};
    ReportStream stream(config);
    QHash<quint32, int> reportsPerTag;
    for (int i = 0; i < 3 * 300; ++i) {
        const GeneratedReport report = stream.next();
        const int index = reportsPerTag.value(report.truth.tagId, 0);
        QCOMPARE(int(report.truth.sequence), index % 256);
        QCOMPARE(stationrules::scanReport(report.line).sequence, unsigned(index % 256));
        reportsPerTag[report.truth.tagId] = index + 1;
    }
    QCOMPARE(reportsPerTag.value(1), 300);
    QCOMPARE(reportsPerTag.value(3), 300);
}

// Two streams with equal configurations must give the same bytes, and a third with another seed
// must not. Drops are switched on so that their random draws are covered as well as the noise.
void TestVelaSimCore::streamIsDeterminedBySeed()
{
    ReportStreamConfig config;
    config.tagIds = {1, 2};
    config.dropProbability = 0.2;
    config.seed = 42;
    ReportStream first(config);
    ReportStream second(config);
    // The same config object is changed and used again, so the test counts on a stream holding to
    // the values it was built with.
    config.seed = 43;
    ReportStream other(config);
    QByteArray firstBytes, secondBytes, otherBytes;
    for (int i = 0; i < 100; ++i) {
        firstBytes += first.next().line;
        secondBytes += second.next().line;
        otherBytes += other.next().line;
    }
    QCOMPARE(firstBytes, secondBytes);
    QVERIFY(firstBytes != otherBytes);
}

// At probability 1 no range may survive and at 0 none may be lost, so the random draw must not
// slip past either end. The loop reads eight slots and so relies on the default format carrying
// eight ranges.
void TestVelaSimCore::streamDropProbabilityExtremes()
{
    ReportStreamConfig config;
    config.dropProbability = 1.0;
    ReportStream allDropped(config);
    config.dropProbability = 0.0;
    ReportStream noneDropped(config);
    for (int i = 0; i < 20; ++i) {
        const ScannedReport dropped = stationrules::scanReport(allDropped.next().line);
        const ScannedReport kept = stationrules::scanReport(noneDropped.next().line);
        for (int n = 0; n < 8; ++n) {
            QCOMPARE(dropped.ranges[n], kDroppedRange);
            QVERIFY(qint32(kept.ranges[n]) > 0);
        }
    }
}

// The row with a share of 0 still allows a bias of 1.5 m, which shows that the share alone can
// switch the blocking off.
void TestVelaSimCore::blockedPathsLengthenRangesBySpell_data()
{
    QTest::addColumn<double>("share");
    QTest::addColumn<double>("maxBias");
    QTest::newRow("15 %, up to 1.5 m") << 0.15 << 1.5;
    QTest::newRow("40 %, up to 0.3 m") << 0.40 << 0.3;
    QTest::newRow("none") << 0.0 << 1.5;
}

void TestVelaSimCore::blockedPathsLengthenRangesBySpell()
{
    // Without noise, a range is the true distance plus the bias the truth
    // names; the pairs are blocked the asked share of the time, in spells
    // that keep one bias, each bias within (0, MAX].
    QFETCH(double, share);
    QFETCH(double, maxBias);
    ReportStreamConfig config;
    config.tagIds = {1, 2};
    config.noiseSigmaM = 0.0;
    config.nlosShare = share;
    config.nlosMaxBiasM = maxBias;
    config.seed = 5;
    ReportStream stream(config);

    // 20000 reports of eight slots give 160000 samples. At a share of 0.15 that is about 24000
    // blocked ones in some 1200 spells, enough for the averages below to settle. The fixed seed
    // makes the outcome repeatable.
    const int reports = 20000;
    int blocked = 0;
    int spells = 0;
    // The last bias of each pair of tag and anchor. It starts at zero, so a pair that is blocked
    // in its very first report counts as the start of a spell.
    double previous[2][8] = {};
    for (int i = 0; i < reports; ++i) {
        const GeneratedReport report = stream.next();
        const ScannedReport scanned = stationrules::scanReport(report.line);
        // Tag ids 1 and 2 become rows 0 and 1 of previous; other ids in the config would index
        // outside it.
        const int tag = int(report.truth.tagId) - 1;
        for (int n = 0; n < 8; ++n) {
            const double bias = report.truth.biasM[size_t(n)];
            QVERIFY(bias >= 0.0 && bias <= maxBias);
            const double expected
                = (distance(report.truth.position, config.anchors.slot(n)) + bias) * 1000.0;
            QVERIFY2(std::fabs(double(scanned.ranges[n]) - expected) <= 0.5,
                     qPrintable(QStringLiteral("report %1 slot %2: %3 mm, expected %4")
                                    .arg(i)
                                    .arg(n)
                                    .arg(scanned.ranges[n])
                                    .arg(expected)));
            if (bias > 0.0) {
                ++blocked;
                // A spell keeps its bias until it ends.
                if (previous[tag][n] != bias) {
                    // A bias may only change from zero. Two spells of a pair are therefore parted
                    // by at least one clear report, and the bias can't drift within a spell.
                    QVERIFY(previous[tag][n] == 0.0);
                    ++spells;
                }
            }
            previous[tag][n] = bias;
        }
    }
    // The share is counted over all pairs together, so single pairs may stray further than the
    // 0.03 allowed here.
    const double measuredShare = double(blocked) / (reports * 8.0);
    QVERIFY2(std::fabs(measuredShare - share) <= 0.03, qPrintable(QString::number(measuredShare)));
    if (share > 0.0) {
        // Spells of about 20 reports of the tag.
        const double meanSpell = double(blocked) / spells;
        // The division is sound because the share check above has already required blocked
        // samples, and so at least one spell. Spells cut off by the end of the run count with the
        // length they reached, which shortens the mean only slightly.
        QVERIFY2(meanSpell > 14.0 && meanSpell < 26.0, qPrintable(QString::number(meanSpell)));
    }
}

// Holds only while the draws for blocked paths leave the random sequence for noise and drops
// untouched. If they took numbers from it, every later noise value and drop would shift and the
// two streams would part.
void TestVelaSimCore::blockedPathsLeaveTheSeedsNoiseAlone()
{
    // The same seed with and without blocked paths: every range differs
    // by its bias only (to the millimetre of the encoding).
    ReportStreamConfig config;
    config.noiseSigmaM = 0.05;
    config.dropProbability = 0.1;
    config.seed = 77;
    ReportStream clear(config);
    config.nlosShare = 0.3;
    config.nlosMaxBiasM = 2.0;
    ReportStream blocked(config);
    int biased = 0;
    for (int i = 0; i < 500; ++i) {
        const GeneratedReport a = clear.next();
        const GeneratedReport b = blocked.next();
        const ScannedReport ra = stationrules::scanReport(a.line);
        const ScannedReport rb = stationrules::scanReport(b.line);
        for (int n = 0; n < 8; ++n) {
            // Both streams must lose the same slots. A dropped slot has no range to compare, so it
            // is skipped after this check.
            QCOMPARE(ra.ranges[n] == kDroppedRange, rb.ranges[n] == kDroppedRange);
            if (ra.ranges[n] == kDroppedRange)
                continue;
            const double bias = b.truth.biasM[size_t(n)];
            biased += bias > 0.0;
            // Each of the two ranges is rounded by up to 0.5 mm, so their difference can be off by
            // 1 mm.
            QVERIFY(std::fabs(double(rb.ranges[n]) - double(ra.ranges[n]) - 1000.0 * bias) <= 1.0);
        }
    }
    // Guards against a hollow pass: with no biased range the comparison above would prove nothing
    // about blocked paths.
    QVERIFY(biased > 0);
}

// The second argument of truthJsonLine sets how many bias entries are written, and eight is the
// default. Values have four decimals, and clear slots are written as 0.0000, so the position in
// the list is the slot number.
void TestVelaSimCore::truthLineCarriesTheBiases()
{
    TruthSample sample;
    sample.sequence = 9;
    sample.tagId = 3;
    sample.biasM[1] = 0.25;
    sample.biasM[3] = 1.5;
    const QByteArray four = truthJsonLine(sample, 4);
    QVERIFY2(four.startsWith("{\"seq\":9,\"tag\":3,"), four.constData());
    QVERIFY2(four.endsWith(",\"bias\":[0.0000,0.2500,0.0000,1.5000]}\n"), four.constData());
    QVERIFY(truthJsonLine(sample).contains(
        "\"bias\":[0.0000,0.2500,0.0000,1.5000,0.0000,0.0000,0.0000,0.0000]"));
}

void TestVelaSimCore::standingTagsAndRangeBiases()
{
    // Two tags stand at their points, the third walks; anchors 2 and 5
    // measure 12 cm long and 8 cm short, the others true.
    ReportStreamConfig config;
    config.tagIds = {4, 5, 6};
    config.noiseSigmaM = 0.0;
    // Entries go by the place of a tag in tagIds, not by its id: tag 4 gets the first point and
    // tag 5 the second. Tag 6 has no entry and therefore walks.
    config.stationary = {{2.0, 1.5, 1.0}, {12.0, 4.0, 0.5}};
    config.rangeBiasM[2] = 0.12;
    config.rangeBiasM[5] = -0.08;
    ReportStream stream(config);
    QVector<Position3> walked;
    for (int i = 0; i < 60; ++i) {
        const GeneratedReport report = stream.next();
        const ScannedReport scanned = stationrules::scanReport(report.line);
        // Reports go round the three tags in order, so i modulo 3 is the place of the tag in the
        // list.
        const int tag = i % 3;
        const Position3 where = report.truth.position;
        if (tag < 2) {
            QCOMPARE(where.x, config.stationary[tag].x);
            QCOMPARE(where.y, config.stationary[tag].y);
            QCOMPARE(where.z, config.stationary[tag].z);
        } else {
            walked.append(where);
        }
        for (int n = 0; n < 8; ++n) {
            const double expected
                = (distance(where, config.anchors.slot(n)) + config.rangeBiasM[size_t(n)]) * 1000.0;
            QVERIFY2(std::fabs(double(scanned.ranges[n]) - expected) <= 0.5,
                     qPrintable(QStringLiteral("report %1 slot %2: %3 mm, expected %4")
                                    .arg(i)
                                    .arg(n)
                                    .arg(scanned.ranges[n])
                                    .arg(expected)));
            // The constant error of an anchor and the bias of a blocked path are kept apart in the
            // truth. Here the first is set and the second has to stay zero, though both would
            // lengthen a range in the same way.
            QCOMPARE(report.truth.rangeBiasM[size_t(n)], config.rangeBiasM[size_t(n)]);
            QCOMPARE(report.truth.biasM[size_t(n)], 0.0);
        }
        const QByteArray line = truthJsonLine(report.truth);
        // The constant biases form the last field of the line, with one entry per slot in metres.
        QVERIFY2(line.contains(",\"range_bias\":[0.0000,0.0000,0.1200,0.0000,0.0000,-0.0800,"
                               "0.0000,0.0000]}"),
                 line.constData());
    }
    // The third tag still walks its path.
    QVERIFY(walked.first().x != walked.last().x || walked.first().y != walked.last().y);
    // Without a constant bias the truth line is as before.
    TruthSample plain;
    QVERIFY(!truthJsonLine(plain).contains("range_bias"));
}

// The rows cover the defaults, other roles, settings as commands would leave them, and values that
// fill their field.
void TestVelaSimCore::dumpReadsBackThroughStationRules_data()
{
    QTest::addColumn<DeviceSettings>("settings");

    QTest::newRow("factory anchor") << DeviceSettings();

    DeviceSettings tag;
    tag.role = roleWord('t');
    QTest::newRow("tag role") << tag;

    DeviceSettings listener;
    listener.role = roleWord('l');
    listener.address = 100;
    QTest::newRow("listener, address 100") << listener;

    DeviceSettings changed;
    changed.address = 7;
    changed.antennaDelay = 42;
    changed.txPower = "0a0B0c0D";
    changed.maxAnchors = "4";
    // Long and negative coordinates test the room in the dump, zeros the short end. 1.005 lies
    // between two hundredths and tests the rounding.
    changed.anchors = {{{-12.5, 0.25, 3.0}, {999.99, -99.99, 100.0}, {0, 0, 0}, {1.005, 2, 3}}};
    QTest::newRow("changed by commands") << changed;

    DeviceSettings wide;
    wide.address = 65;
    // Five digits fill the whole width that the antenna delay has in the dump.
    wide.antennaDelay = 65535;
    QTest::newRow("widest antenna delay") << wide;
}

void TestVelaSimCore::dumpReadsBackThroughStationRules()
{
    QFETCH(DeviceSettings, settings);
    const QByteArray dump = configurationDump(settings);
    QVERIFY(dump.endsWith("END\r\n"));
    // END closes the dump and occurs once, so no field before it may contain that word.
    QCOMPARE(dump.count("END"), 1);

    // Each row gives a key, the number of characters its value takes up in the dump, and the text
    // expected. A value may be shorter than its width: address 7 has a field of three. Keys such
    // as updata_frequency have to stay spelled as they are in the dump, or the lookup finds
    // nothing.
    const struct
    {
        const char *key;
        int width;
        QByteArray expected;
    } fields[] = {
        {"model", 5, settings.model},
        {"firmware", 3, settings.firmware},
        {"role", 6, settings.role},
        {"addr", 3, QByteArray::number(settings.address)},
        {"blink", 1, settings.blink},
        {"max_anc_num", 1, settings.maxAnchors},
        {"max_tag_num", 2, settings.maxTags},
        {"uwb_data_rate", 4, settings.dataRate},
        {"channel", 3, settings.channel},
        {"updata_frequency", 5, settings.updateFrequency},
        {"updata_Period", 6, settings.updatePeriod},
        {"kalmanfilter", 1, settings.kalmanFilter},
        {"ant_dly", 5, QByteArray::number(settings.antennaDelay)},
        {"tx_power", 8, settings.txPower},
        {"use_ext_eeprom", 1, settings.useExtEeprom},
        {"use_imu", 1, settings.useImu},
        {"use_oled", 1, settings.useOled},
    };
    for (const auto &field : fields)
        QCOMPARE(valueAfterKey(dump, field.key, field.width), field.expected);

    for (int anchor = 0; anchor < 4; ++anchor) {
        // Gives A0( to A3(, the text before an anchor's group; the index then picks x, y or z from
        // the group.
        const QByteArray key = "A" + QByteArray::number(anchor) + "(";
        const AnchorPosition &position = settings.anchors[size_t(anchor)];
        const double expected[3] = {position.x, position.y, position.z};
        for (int index = 0; index < 3; ++index) {
            const QByteArray text = coordinateAfterKey(dump, key, index);
            bool isNumber = false;
            const double value = text.toDouble(&isNumber);
            QVERIFY2(isNumber, text.constData());
            // Half of the last of two decimals: 1.005 may come back as 1.00 or 1.01. The extra
            // 1e-9 takes up the error of binary fractions.
            QVERIFY2(std::fabs(value - expected[index]) <= 0.005 + 1e-9,
                     qPrintable(QStringLiteral("A%1 part %2: %3")
                                    .arg(anchor)
                                    .arg(index)
                                    .arg(QString::fromLatin1(text))));
        }
    }
}

void TestVelaSimCore::dumpPiecesEachHoldAMarker_data()
{
    QTest::addColumn<int>("writes");
    for (const int writes : {1, 2, 3, 4, 7, 12, 16, 17, 40})
        QTest::addRow("%d writes", writes) << writes;
}

// Splits a dump into the asked number of pieces and checks that each one holds a marker, ends at a
// line end and is of fair size.
void TestVelaSimCore::dumpPiecesEachHoldAMarker()
{
    QFETCH(int, writes);
    DeviceSettings settings;
    settings.role = roleWord('t');
    const QByteArray dump = configurationDump(settings);

    // Each piece needs a marker and is cut only at line ends, so the lines with a marker set the
    // highest possible number of pieces. With 10 such lines, 3 writes would give 3 pieces and 40
    // writes would give 10.
    int markerLines = 0;
    for (const QByteArray &line : dump.split('\n'))
        markerLines += (!line.isEmpty() && stationrules::holdsMarker(line)) ? 1 : 0;

    const QList<QByteArray> pieces = splitConfigurationDump(dump, writes);
    QCOMPARE(pieces.size(), std::min(writes, markerLines));
    QByteArray joined;
    for (const QByteArray &piece : pieces) {
        QVERIFY2(stationrules::holdsMarker(piece), piece.constData());
        QVERIFY2(piece.endsWith("\r\n"), piece.constData());
        QVERIFY(!piece.contains("$setok"));
        QVERIFY(!piece.contains("mc "));
        joined += piece;
    }
    // Joined in order, the pieces give the dump byte for byte, so splitting neither loses, repeats
    // nor adds anything.
    QCOMPARE(joined, dump);
    QVERIFY(pieces.last().contains("END"));
    if (pieces.size() > 1) {
        // Similar sizes: no piece is more than twice the line share.
        const int lines = dump.count('\n');
        // The bound is twice the average number of lines, rounded up, plus one. For 30 lines in 4
        // pieces that is 2 * 8 + 1 = 17. Pieces can't all be equal, as the cuts depend on where
        // the marker lines are.
        for (const QByteArray &piece : pieces)
            QVERIFY(piece.count('\n') <= 2 * ((lines + pieces.size() - 1) / pieces.size()) + 1);
    }
}

void TestVelaSimCore::commandParsing_data()
{
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<int>("kind");

    // Kinds are stored as int, so the enumeration needs no meta-type declaration of its own.
    // Rejected rows hold -1, which commandParsing doesn't look at.
    const int rboot = int(DeviceCommand::Kind::ReportConfiguration);
    const int address = int(DeviceCommand::Kind::SetAddress);
    const int delay = int(DeviceCommand::Kind::SetAntennaDelay);
    const int power = int(DeviceCommand::Kind::SetTxPower);
    const int coordinates = int(DeviceCommand::Kind::SetAnchorCoordinates);
    const int reset = int(DeviceCommand::Kind::Reset);

    QTest::newRow("rboot") << QByteArray("$rboot") << true << rboot;
    QTest::newRow("reset") << QByteArray("$reset") << true << reset;
    QTest::newRow("address 7") << QByteArray("$saddr,7") << true << address;
    QTest::newRow("address 65535") << QByteArray("$saddr,65535") << true << address;
    QTest::newRow("antenna delay") << QByteArray("$santdly,16500") << true << delay;
    QTest::newRow("tx power") << QByteArray("$stxpwr,0a1B2c3D") << true << power;
    // Twelve numbers: x, y and z for each of four anchors. The count has to match exactly; the row
    // with eleven is refused.
    QTest::newRow("anchor coordinates")
        << QByteArray("$sanccd,0,0,3,5,0,3,0,5,3,5.5,5.25,-2") << true << coordinates;

    QTest::newRow("unknown") << QByteArray("$hello") << false << -1;
    QTest::newRow("rboot with argument") << QByteArray("$rboot,1") << false << -1;
    QTest::newRow("lower case only") << QByteArray("$RBOOT") << false << -1;
    QTest::newRow("address empty") << QByteArray("$saddr,") << false << -1;
    QTest::newRow("address not a number") << QByteArray("$saddr,abc") << false << -1;
    QTest::newRow("address negative") << QByteArray("$saddr,-1") << false << -1;
    // One above the largest 16-bit number, next to the accepted 65535.
    QTest::newRow("address too large") << QByteArray("$saddr,65536") << false << -1;
    QTest::newRow("antenna delay with space") << QByteArray("$santdly, 5") << false << -1;
    QTest::newRow("tx power seven digits") << QByteArray("$stxpwr,1234567") << false << -1;
    QTest::newRow("tx power not hex") << QByteArray("$stxpwr,1234567g") << false << -1;
    QTest::newRow("eleven coordinates")
        << QByteArray("$sanccd,0,0,3,5,0,3,0,5,3,5,5") << false << -1;
    QTest::newRow("coordinate not a number")
        << QByteArray("$sanccd,0,0,3,5,x,3,0,5,3,5,5,3") << false << -1;
    // Each number is valid by itself, but with two decimals the group would read
    // -1000.00,-1000.00,-1000.00) and take 27 characters. It is refused at parsing, before it can
    // reach the settings and spoil the layout of the dump.
    QTest::newRow("coordinates too wide for the dump")
        << QByteArray("$sanccd,0,0,3,5,0,3,0,5,3,-1000,-1000,-1000") << false << -1;
}

// A refused command must also explain itself through the problem text; an accepted one must report
// the right kind.
void TestVelaSimCore::commandParsing()
{
    QFETCH(QByteArray, line);
    QFETCH(bool, valid);
    QFETCH(int, kind);
    DeviceCommand command;
    QString problem;
    QCOMPARE(parseDeviceCommand(line, &command, &problem), valid);
    if (valid)
        QCOMPARE(int(command.kind), kind);
    else
        QVERIFY(!problem.isEmpty());
}

// Applies the commands one after another to a copy of the factory settings, then resets. The
// factory values differ from the defaults in role and address, so a reset that went back to a
// default DeviceSettings would fail.
void TestVelaSimCore::commandsChangeSettingsAndResetRestores()
{
    DeviceSettings factory;
    factory.role = roleWord('l');
    factory.address = 3;
    DeviceSettings current = factory;

    // The $rboot at the end only asks for a report; the values set before it must still be there
    // afterwards.
    const QByteArray lines[] = {"$saddr,42", "$santdly,16000", "$stxpwr,0E082848",
                                "$sanccd,1,2,3,4,5,6,7,8,9,10.5,11.25,-12", "$rboot"};
    for (const QByteArray &line : lines) {
        DeviceCommand command;
        QString problem;
        QVERIFY2(parseDeviceCommand(line, &command, &problem), qPrintable(problem));
        applyDeviceCommand(command, current, factory);
    }
    QCOMPARE(current.address, 42u);
    QCOMPARE(current.antennaDelay, 16000u);
    QCOMPARE(current.txPower, QByteArray("0E082848"));
    // Index 3 is the last anchor, which takes the last three of the twelve numbers. They are
    // written with two decimals.
    QCOMPARE(anchorGroupText(current.anchors[3]), QByteArray("10.50,11.25,-12.00)"));
    QCOMPARE(current.role, QByteArray("LISTEN"));

    DeviceCommand reset;
    QString problem;
    QVERIFY(parseDeviceCommand("$reset", &reset, &problem));
    applyDeviceCommand(reset, current, factory);
    // Compares the settings as a whole, so a field that the reset leaves behind is noticed.
    QVERIFY(current == factory);
}

// One reader is used throughout, as it keeps unfinished input between calls. The order of the
// steps matters: each starts from what the one before left in the reader.
void TestVelaSimCore::commandLineReaderCutsLines()
{
    CommandLineReader reader;
    QCOMPARE(reader.feed("$rbo"), QList<QByteArray>());
    // The first feed ended in the middle of a command, and its rest arrives here. Both CR LF and a
    // bare LF end a line, and neither is part of the result.
    QCOMPARE(reader.feed("ot\r\n$saddr,5\n"), (QList<QByteArray>{"$rboot", "$saddr,5"}));
    QVERIFY(reader.takeNotes().isEmpty());

    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end. What stands before the $ is cut away, and a line without a $ is dropped whole;
    // each leaves one note.
    QCOMPARE(reader.feed(QByteArray("\x00noise$reset\r\nrubbish\r\n", 23)),
             QList<QByteArray>{"$reset"});
    // takeNotes also empties the list: the next check expects 1 note, not 3.
    QCOMPARE(reader.takeNotes().size(), 2);

    // One byte over the limit and no line end: the reader gives up the line with a note instead of
    // collecting without bound.
    QCOMPARE(reader.feed(QByteArray(CommandLineReader::kMaxLineLength + 1, 'x')),
             QList<QByteArray>());
    QCOMPARE(reader.takeNotes().size(), 1);
    // The discarded bytes do not stick to the next command.
    QCOMPARE(reader.feed("$rboot\r\n"), QList<QByteArray>{"$rboot"});
}

void TestVelaSimCore::anchorFileLoadsLikeStation()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("VELAanc_config.xml"));
    // Only anc elements with an ID from 0 to 7 set a slot. ID 9, the ID that is no number and the
    // element named other are passed over without failing the load, and unknown attributes such as
    // label do no harm.
    writeFile(path,
              "<config>\n"
              " <anc ID=\"1\" label=\"door\" x=\"7.5\" y=\"-1.25\" z=\"2.5\" t0=\"0\"/>\n"
              " <anc ID=\"9\" x=\"99\" y=\"99\" z=\"99\"/>\n"
              " <anc ID=\"x\" x=\"98\" y=\"98\" z=\"98\"/>\n"
              " <anc ID=\"3\" x=\"4\"/>\n"
              " <other ID=\"2\" x=\"97\"/>\n"
              "</config>\n");
    AnchorLayout layout;
    QString error;
    QVERIFY2(layout.loadFile(path, &error), qPrintable(error));
    QCOMPARE(layout.slot(1).x, 7.5);
    QCOMPARE(layout.slot(1).y, -1.25);
    QCOMPARE(layout.slot(1).z, 2.5);
    QCOMPARE(layout.slot(3).x, 4.0); // missing y and z read as 0
    QCOMPARE(layout.slot(3).y, 0.0);
    QCOMPARE(layout.slot(3).z, 0.0);
    QCOMPARE(layout.slot(2).y, 5.0); // not in the file: default
    QCOMPARE(layout.slot(7).x, 15.0);

    // The outline of slots 0 to 3: the loaded slot 1 gives the largest x and the smallest y, and
    // the default slot 2 gives the largest y. With eight slots the default slot 7 widens x to 15.
    const FloorArea four = layout.footprint(4);
    QCOMPARE(four.minX, 0.0);
    QCOMPARE(four.maxX, 7.5);
    QCOMPARE(four.minY, -1.25);
    QCOMPARE(four.maxY, 5.0);
    QCOMPARE(layout.footprint(8).maxX, 15.0);
}

// Empty content stands for a file that is never written; the other rows are written to disk and
// then refused. The expected text is only a part of the message.
void TestVelaSimCore::anchorFileErrors_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("expectedMessage");
    // The station's own reader says why, and where in the file.
    QTest::newRow("missing file") << QByteArray() << QStringLiteral("there is no such file");
    QTest::newRow("broken XML") << QByteArray("<config><anc ID=\"0\" x=\"1\"></config>")
                                << QStringLiteral("line 1, column");
    QTest::newRow("wrong root") << QByteArray("<anchors><anc ID=\"0\" x=\"1\"/></anchors>")
                                << QStringLiteral("root element is \"anchors\"");
}

void TestVelaSimCore::anchorFileErrors()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, expectedMessage);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("anchors.xml"));
    if (!content.isEmpty())
        writeFile(path, content);

    AnchorLayout layout;
    layout.setSlot(0, {1.0, 2.0, 3.0});
    QString error;
    QVERIFY(!layout.loadFile(path, &error));
    QVERIFY2(error.contains(expectedMessage), qPrintable(error));
    QCOMPARE(layout.slot(0).x, 1.0); // unchanged
}

// Samples one period of nine paths and checks that each stays inside, runs smoothly, closes and
// really moves.
void TestVelaSimCore::tagPathsStayInsideAndClose()
{
    const FloorArea area{-2.0, 8.0, 1.0, 5.0};
    for (int pathIndex = 0; pathIndex < 9; ++pathIndex) {
        const TagMotion motion(area, 1.5, pathIndex, 0.3 * pathIndex);
        // Paths keep a tenth of the width and depth away from each edge: here 1.0 m in x and 0.4 m
        // in y, so x stays within -1 to 7 and y within 1.4 to 4.6. Taking off 1e-9 allows for
        // rounding at the turning points.
        const double marginX = 0.1 * (area.maxX - area.minX) - 1e-9;
        const double marginY = 0.1 * (area.maxY - area.minY) - 1e-9;
        Position3 previous = motion.positionAt(0.0);
        double largestStep = 0.0;
        // The end of the period is sampled too, so a jump at the closing point would show up in
        // largestStep. The first step is zero, since previous starts at the same time.
        for (int step = 0; step <= 1000; ++step) {
            const double t = motion.period() * step / 1000.0;
            const Position3 p = motion.positionAt(t);
            QVERIFY(p.x >= area.minX + marginX && p.x <= area.maxX - marginX);
            QVERIFY(p.y >= area.minY + marginY && p.y <= area.maxY - marginY);
            QCOMPARE(p.z, 1.5);
            largestStep = std::max(largestStep, std::hypot(p.x - previous.x, p.y - previous.y));
            previous = p;
        }
        // Smooth: no jumps between neighbouring samples, and closed: back at
        // the start after one period.
        QVERIFY2(largestStep < 0.2, qPrintable(QString::number(largestStep)));
        // Starting at 12 s instead of 0 shows that the path repeats from another point in time as
        // well, not just from its beginning.
        const Position3 start = motion.positionAt(12.0);
        const Position3 lap = motion.positionAt(12.0 + motion.period());
        QVERIFY(std::fabs(start.x - lap.x) < 1e-9 && std::fabs(start.y - lap.y) < 1e-9);
        // Moving: the path is not a single point.
        QVERIFY(std::fabs(motion.positionAt(0).x - motion.positionAt(motion.period() / 4).x)
                    + std::fabs(motion.positionAt(0).y - motion.positionAt(motion.period() / 4).y)
                > 0.1);
    }
}

// Runs the tests under a QCoreApplication, so they need no display. The moc output is included
// below because the class with Q_OBJECT is defined in a source file and not in a header.
QTEST_GUILESS_MAIN(TestVelaSimCore)
#include "test_vela_sim_core.moc"

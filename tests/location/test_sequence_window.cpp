// Reports within a tag's sequence window, through the engine's input as the
// device sends them: each report is located from its own ranges only,
// whatever sequence number came before it (out of order, repeated, wrapped
// past 255, another tag in between), two lines with one sequence number are
// never combined, and the reception statistics count the last report of a
// repeated number.
#include <QtTest>

#include <cmath>

#include "input_report_lines.h"
#include "test_tracking_fixture.h"

using testlines::report;

namespace {

// Eight anchors; slots 0 to 3 alone and 4 to 7 alone are not in one plane,
// so either half locates a tag without a mirror image.
const Point3 kAnchors[kAnchorSlots] = {{0, 0, 3},   {10, 0, 0.5}, {10, 8, 3},   {0, 8, 0.5},
                                       {0, 0, 0.5}, {10, 0, 3},   {10, 8, 0.5}, {0, 8, 3}};
// Where the tag is for a report: A, B or C.
const Point3 kTruths[] = {{2, 3, 1.2}, {7, 5, 1.5}, {4, 6, 0.8}};
constexpr int kAll = 0xFF;
constexpr int kCreatingSequence = 100;

// A report line of `tag` at truth `truth`, with exact ranges in the slots
// of `mask` and none in the others.
QByteArray reportLine(int tag, int sequence, int mask, int truth)
{
    testlines::Report line = report().tag(tag).seq(sequence);
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        const Point3 &a = kAnchors[slot];
        const Point3 &t = kTruths[truth];
        const double distance = std::sqrt((a.x - t.x) * (a.x - t.x) + (a.y - t.y) * (a.y - t.y)
                                          + (a.z - t.z) * (a.z - t.z));
        line.ranges[slot] = (mask & (1 << slot)) ? quint32(std::lround(distance * 1000.0)) : 0;
    }
    return line.line();
}

void feed(LocationEngine &client, const QByteArray &bytes)
{
    client.feedBytes(bytes.constData(), bytes.size());
}

struct Located
{
    quint64 tag;
    int sequence;
    Point3 position;
};

} // namespace

class TestSequenceWindow : public QObject
{
    Q_OBJECT
private slots:
    void eachReportIsLocatedFromItsOwnRanges_data()
    {
        // Steps: {tag, sequence number, valid-range mask, truth}.
        // Expected positions, in order: {tag, sequence number, truth}.
        QTest::addColumn<QVector<QVector<int>>>("steps");
        QTest::addColumn<QVector<QVector<int>>>("expected");
        QTest::addColumn<int>("tooFewAnchors");

        QTest::newRow("in order") << QVector<QVector<int>>{{1, 1, kAll, 0},
                                                           {1, 2, kAll, 1},
                                                           {1, 3, kAll, 2}}
                                  << QVector<QVector<int>>{{1, 1, 0}, {1, 2, 1}, {1, 3, 2}} << 0;
        QTest::newRow("out of order")
            << QVector<QVector<int>>{{1, 10, kAll, 0}, {1, 8, kAll, 1}, {1, 9, kAll, 2}}
            << QVector<QVector<int>>{{1, 10, 0}, {1, 8, 1}, {1, 9, 2}} << 0;
        QTest::newRow("repeated number") << QVector<QVector<int>>{{1, 5, kAll, 0}, {1, 5, kAll, 1}}
                                         << QVector<QVector<int>>{{1, 5, 0}, {1, 5, 1}} << 0;
        QTest::newRow("repeated number with two ranges")
            << QVector<QVector<int>>{{1, 5, kAll, 0}, {1, 5, 0x03, 1}}
            << QVector<QVector<int>>{{1, 5, 0}} << 1;
        QTest::newRow("halves of one number are not combined")
            << QVector<QVector<int>>{{1, 7, 0x0F, 0}, {1, 7, 0xF0, 1}}
            << QVector<QVector<int>>{{1, 7, 0}, {1, 7, 1}} << 0;
        QTest::newRow("two ranges after a half: too few, not six")
            << QVector<QVector<int>>{{1, 7, 0x0F, 0}, {1, 7, 0x30, 1}}
            << QVector<QVector<int>>{{1, 7, 0}} << 1;
        QTest::newRow("wrapped past 255")
            << QVector<QVector<int>>{{1, 254, kAll, 0},
                                     {1, 255, kAll, 1},
                                     {1, 0, kAll, 2},
                                     {1, 1, kAll, 0}}
            << QVector<QVector<int>>{{1, 254, 0}, {1, 255, 1}, {1, 0, 2}, {1, 1, 0}} << 0;
        QTest::newRow("two tags with the same numbers")
            << QVector<QVector<int>>{{1, 3, kAll, 0},
                                     {2, 3, kAll, 1},
                                     {1, 3, 0x03, 2},
                                     {2, 4, kAll, 2}}
            << QVector<QVector<int>>{{1, 3, 0}, {2, 3, 1}, {2, 4, 2}} << 1;
        QTest::newRow("another tag between two halves")
            << QVector<QVector<int>>{{1, 7, 0x0F, 0}, {2, 7, kAll, 1}, {1, 7, 0xF0, 2}}
            << QVector<QVector<int>>{{1, 7, 0}, {2, 7, 1}, {1, 7, 2}} << 0;
    }

    void eachReportIsLocatedFromItsOwnRanges()
    {
        QFETCH(QVector<QVector<int>>, steps);
        QFETCH(QVector<QVector<int>>, expected);
        QFETCH(int, tooFewAnchors);

        LocationEngine client;
        for (int slot = 0; slot < kAnchorSlots; ++slot) {
            client.updateAnchorXYZ(slot, 1, kAnchors[slot].x);
            client.updateAnchorXYZ(slot, 2, kAnchors[slot].y);
            client.updateAnchorXYZ(slot, 3, kAnchors[slot].z);
        }
        client.setSolver(SolverKind::LeastSquares);
        client.setAutomaticFilterSwitch(false);
        QList<Located> located;
        connect(&client, &LocationEngine::tagFix, this, [&](quint64 id, const PositionFix &fix) {
            if (fix.valid)
                located.append({id, fix.sequence, fix.position});
        });

        // Every tag's record exists before the steps (a report without any
        // range, far from the steps' numbers): the steps are all reports of
        // known tags.
        for (const QVector<int> &step : qAsConst(steps))
            if (!client.tagById(quint64(step[0])))
                feed(client, reportLine(step[0], kCreatingSequence, 0, 0));
        const quint64 tooFewBefore = client.failedFixes(FixFailure::TooFewAnchors);
        QVERIFY(located.isEmpty());

        for (const QVector<int> &step : qAsConst(steps))
            feed(client, reportLine(step[0], step[1], step[2], step[3]));

        QCOMPARE(located.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const Point3 &truth = kTruths[expected[i][2]];
            const Located &got = located.at(i);
            const QString where = QStringLiteral("position %1: tag %2 seq %3 at (%4, %5, %6)")
                                      .arg(i)
                                      .arg(got.tag)
                                      .arg(got.sequence)
                                      .arg(got.position.x)
                                      .arg(got.position.y)
                                      .arg(got.position.z);
            QCOMPARE(got.tag, quint64(expected[i][0]));
            QCOMPARE(got.sequence, expected[i][1]);
            QVERIFY2(std::fabs(got.position.x - truth.x) < 0.01
                         && std::fabs(got.position.y - truth.y) < 0.01
                         && std::fabs(got.position.z - truth.z) < 0.01,
                     qPrintable(where));
        }
        QCOMPARE(client.failedFixes(FixFailure::TooFewAnchors) - tooFewBefore,
                 quint64(tooFewAnchors));
    }

    // Sequence numbers 0 to 255 with anchor 0 only, but number 10 comes a
    // second time with anchor 1 only: the 256th step's reception line
    // counts the second report of number 10, not both.
    void receptionCountsTheLastReportOfARepeatedNumber()
    {
        QTemporaryDir logs;
        QVERIFY(logs.isValid());
        LocationEngine client;
        client.setLogDirectory(logs.path() + '/');
        QVERIFY(client.startLogging(QString()));
        for (int s = 0; s < 256; ++s) {
            testlines::Report line = report().tag(5).seq(s);
            line.ranges = {1500, 0, 0, 0, 0, 0, 0, 0};
            feed(client, line.line());
            if (s == 10) {
                line.ranges = {0, 2500, 0, 0, 0, 0, 0, 0};
                feed(client, line.line());
            }
        }
        client.stopLogging();
        QCOMPARE(tracking::logLines(logs.path(), QStringLiteral("RS:")),
                 QStringList{"RS:5:99.61:0.39:0.00:0.00:0.00:0.00:0.00:0.00:0"});
    }
};

QTEST_GUILESS_MAIN(TestSequenceWindow)
#include "test_sequence_window.moc"

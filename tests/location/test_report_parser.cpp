// Line assembly and report parsing, fed through LocationEngine::feedBytes():
// which byte streams become which reports, and what each report yields.
#include <QtTest>

#include "input_report_lines.h"
#include "location/location_engine.h"

using testlines::report;

namespace {

// Checks which byte streams LocationEngine::feedBytes() turns into reports and what each report
// yields. Bytes go into an engine, and a QSignalSpy that must be attached before the feed records
// its tagRange signals. emissions() unpacks those signals into Emission values, and reportedTags()
// reduces them to one tag ID per report. The single-line test compares decoded fields, while the
// stream tests mainly compare the order of tag IDs. Engines are built fresh per row, split or
// scope, because partial lines and tag records live in the engine.
struct Emission
{
    // Unsigned as in the signal: a negative ID arrives widened with its sign, so -7 is held as
    // 2^64 - 7.
    quint64 tagId;
    quint64 slot;
    // Metres, with -1 for a slot that has no valid range; power is then -1 too.
    double range;
    double power;
};

// The argument positions follow the tagRange signature: tag ID, slot, range, power. A change in
// the signal's parameter order would have to be repeated here.
QVector<Emission> emissions(const QSignalSpy &spy)
{
    QVector<Emission> list;
    for (const QList<QVariant> &args : spy) {
        list.append({args.at(0).toULongLong(), args.at(1).toULongLong(), args.at(2).toDouble(),
                     args.at(3).toDouble()});
    }
    return list;
}

// Tag IDs of the processed reports, in order (one tagRange per slot each).
QVector<int> reportedTags(const QSignalSpy &spy)
{
    QVector<int> tags;
    for (const Emission &e : emissions(spy)) {
        // A report emits slots 0 to 7 in turn, so its slot 0 signal marks it exactly once. With
        // nested reports the result is therefore the order in which reports started, not the order
        // in which they finished. The casts bring a widened negative ID back to its signed value.
        if (e.slot == 0)
            tags.append(int(qint64(e.tagId)));
    }
    return tags;
}

// Takes the line by value, so the caller's copy keeps its byte. The length does not change, which
// leaves the replaced byte as the sole reason for a drop.
QByteArray withByte(QByteArray line, int at, char byte)
{
    line[at] = byte;
    return line;
}

} // namespace

class TestReportParser : public QObject
{
    Q_OBJECT
private slots:
    void parsesLineByLength_data()
    {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<int>("length"); // of the fixture, as built
        QTest::addColumn<bool>("processed");
        QTest::addColumn<int>("tagId");
        QTest::addColumn<QVector<double>>("ranges"); // metres, -1 for invalid
        QTest::addColumn<double>("power");           // on valid slots

        // Padded to eight entries because a report with four ranges still emits eight signals, the
        // last four with -1.
        const QVector<double> four{1.0, 2.0, 3.0, 4.0, -1, -1, -1, -1};
        const QVector<double> eight{1, 2, 3, 4, 5, 6, 7, 8};
        const QVector<double> none(8, -1.0);
        const auto r4 = [] { return report().withRanges({1000, 2000, 3000, 4000}); };

        // The lengths in these rows follow from 65 bytes for four ranges with LF: a CR adds 1, a
        // power field adds 5 (a space and four digits), and four more ranges add 36 (four times a
        // space and eight digits). So eight ranges with power and CR LF give 65 + 36 + 5 + 1 =
        // 107.
        QTest::newRow("4 ranges, LF")
            << r4().endsWith("\n").line() << 65 << true << 12 << four << 800.0;
        QTest::newRow("4 ranges, CR LF") << r4().line() << 66 << true << 12 << four << 800.0;
        QTest::newRow("4 ranges + power, LF")
            << r4().withPower(10000).endsWith("\n").line() << 70 << true << 12 << four << -100.0;
        QTest::newRow("4 ranges + power, CR LF")
            << r4().withPower(10000).line() << 71 << true << 12 << four << -100.0;
        QTest::newRow("8 ranges, LF")
            << report().endsWith("\n").line() << 101 << true << 12 << eight << 800.0;
        QTest::newRow("8 ranges, CR LF") << report().line() << 102 << true << 12 << eight << 800.0;
        QTest::newRow("8 ranges + power, LF") << report().withPower(2550).endsWith("\n").line()
                                              << 106 << true << 12 << eight << -25.5;
        QTest::newRow("8 ranges + power, CR LF")
            << report().withPower(2550).line() << 107 << true << 12 << eight << -25.5;

        QTest::newRow("longer tag ID, LF: still a length of its layout")
            << r4().tag(123, 3).endsWith("\n").line() << 66 << true << 123 << four << 800.0;
        QTest::newRow("longer tag ID, 8 ranges + power, LF")
            << report().tag(123, 3).withPower(10000).endsWith("\n").line() << 107 << true << 123
            << eight << -100.0;
        QTest::newRow("longer tag ID, CR LF: no layout has that length")
            << r4().tag(123, 3).line() << 67 << false << 0 << none << 0.0;
        QTest::newRow("longer tag ID, 8 ranges + power, CR LF")
            << report().tag(123, 3).withPower(10000).line() << 108 << false << 0 << none << 0.0;
        QTest::newRow("shorter tag ID")
            << r4().tag(5, 1).endsWith("\n").line() << 64 << false << 0 << none << 0.0;
        // The fields are intact and just one space is added, so 102 becomes 103 and the length
        // alone decides.
        QTest::newRow("extra space, wrong length")
            << report().line().replace(" 0958", "  0958") << 103 << false << 0 << none << 0.0;

        QTest::newRow("kind a, not c")
            << withByte(report().line(), 1, 'a') << 102 << false << 0 << none << 0.0;
        QTest::newRow("kind C, not c")
            << withByte(report().line(), 1, 'C') << 102 << false << 0 << none << 0.0;

        // Ranges count as signed 32-bit millimetres and must be above zero. 0xFFFFFFFF and
        // 0x80000000 are negative when read that way, while 0x7FFFFFFF is the largest valid value,
        // 2147483647 mm or 2147483.647 m.
        QTest::newRow("FFFFFFFF, 80000000 and 0 are invalid ranges")
            << report()
                   .withRanges({0xFFFFFFFF, 2000, 0x80000000, 4000, 0, 6000, 0x7FFFFFFF, 1})
                   .line()
            << 102 << true << 12 << QVector<double>{-1, 2, -1, 4, -1, 6, 2147483.647, 0.001}
            << 800.0;
        // 0x320 is 800, which is passed on as 800.0 and not scaled. Other values are multiplied by
        // -0.01, as 2550 gives -25.5, so a sent 800 looks the same as a line without a power
        // field.
        QTest::newRow("power 0x320 means no power value")
            << report().withPower(0x320).line() << 107 << true << 12 << eight << 800.0;
        QTest::newRow("power 10000 is -100 dB")
            << report().withPower(10000).line() << 107 << true << 12 << eight << -100.0;
        QTest::newRow("power 0 is 0 dB")
            << report().withPower(0).line() << 107 << true << 12 << eight << -0.0;

        // A line whose scan stops early is damaged: it must not become a
        // tag 0 with the fields that did not scan.
        QTest::newRow("right length, nothing scans: dropped")
            << QByteArray("mc") + QByteArray(62, 'z') + '\n'
            << 65 << false << 0 << none << 0.0;
        // The replacement has the same eight characters' width, so the line keeps a valid length
        // and is dropped for its content. The rows below keep their lengths for the same reason.
        QTest::newRow("scan stops at a mismatch: dropped")
            << report().line().replace("00000bb8", "0000zz00") << 102 << false << 0 << none << 0.0;
        // The octal escape takes three digits, so the literal is '0', '9', NUL, '8'. The explicit
        // size 4 is needed because the constructor would otherwise stop at the NUL and shorten the
        // line.
        QTest::newRow("NUL inside: dropped")
            << report().line().replace("0958", QByteArray("09\0008", 4)) << 102 << false << 0
            << none << 0.0;
        // 09f6 is 2550 in hex. The eight ranges before it are intact, yet the whole report is
        // dropped and no range of it is emitted.
        QTest::newRow("power field damaged: dropped")
            << report().withPower(2550).line().replace(" 09f6", " z9f6") << 107 << false << 0
            << none << 0.0;
        QTest::newRow("well-formed report of tag 0")
            << report().tag(0).line() << 102 << true << 0 << eight << 800.0;
        QTest::newRow("well-formed report of tag 0, 4 ranges + power")
            << r4().tag(0).withPower(10000).endsWith("\n").line() << 70 << true << 0 << four
            << -100.0;
        // "-7" is two characters wide like "12", so the line keeps the length of its layout.
        QTest::newRow("negative tag ID")
            << r4().tag(-7, 2).endsWith("\n").line() << 65 << true << -7 << four << 800.0;
    }

    void parsesLineByLength()
    {
        QFETCH(QByteArray, line);
        QFETCH(int, length);
        QFETCH(bool, processed);
        QFETCH(int, tagId);
        QFETCH(QVector<double>, ranges);
        QFETCH(double, power);
        // Checks the fixture before the engine sees it. The layout depends on the length, so a row
        // built with the wrong size could be dropped, and pass, for another reason than the one it
        // names.
        QCOMPARE(line.size(), length);

        LocationEngine client;
        QSignalSpy spy(&client, &LocationEngine::tagRange);
        client.feedBytes(line.constData(), line.size());

        QCOMPARE(client.reportsParsed(), quint64(processed ? 1 : 0));
        QCOMPARE(client.tagCount(), processed ? 1 : 0);
        // Stops here for dropped lines because they create no tag record, so tag(0) below would
        // have nothing to refer to.
        if (!processed) {
            QCOMPARE(spy.count(), 0);
            return;
        }
        // The cast goes through qint64 to show the sign extension; a cast through quint32 would
        // give a different ID for -7.
        QCOMPARE(client.tag(0).id, quint64(qint64(tagId)));
        const QVector<Emission> got = emissions(spy);
        QCOMPARE(got.size(), kAnchorSlots);
        for (int n = 0; n < kAnchorSlots; ++n) {
            QCOMPARE(got[n].tagId, quint64(qint64(tagId)));
            QCOMPARE(got[n].slot, quint64(n));
            QCOMPARE(got[n].range, ranges[n]);
            QCOMPARE(got[n].power, ranges[n] < 0 ? -1.0 : power);
        }
    }

    // Streams of several lines with noise around them; each is fed in one
    // piece and again one byte at a time.
    void assemblesLinesFromStream_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<QVector<int>>("tags");

        const QByteArray first = report().tag(12).line();
        const QByteArray second = report().tag(34).withPower(800).endsWith("\n").line();

        // The noise must not contain the letter m, since an m begins a line and would swallow the
        // report after it.
        QTest::newRow("garbage before, between and after lines") << "\x01\xff junk\r" + first
                + "noise\r\n\r" + second + "trailing" << QVector<int>{12, 34};
        QTest::newRow("line feeds outside a line are discarded")
            << "\n\n" + first + "\n\n\n" + second << QVector<int>{12, 34};
        // The line feed is skipped and the m kept, so the following "c..." completes a normal
        // 102-byte line.
        QTest::newRow("a line feed right after the m does not end the line")
            << "m\n" + first.mid(1) << QVector<int>{12};
        // The second m does not restart the line. It becomes "mmc...", whose second byte is not c,
        // so tag 12 is lost and reading resumes after its line feed.
        QTest::newRow("a second m is line content") << "m" + first + second << QVector<int>{34};
        QTest::newRow("line without its line feed waits")
            << first + second.left(second.size() - 1) << QVector<int>{12};
        QTest::newRow("over-long line dropped, next report processed")
            << "m" + QByteArray(2000, 'x') + "\n" + second << QVector<int>{34};
        // The first report is swallowed, because its line feed is the one that ends the over-long
        // line. Its own m starts nothing while the rest is being skipped.
        QTest::newRow("over-long line dropped up to its own line feed")
            << "m" + QByteArray(1100, 'm') + first + second << QVector<int>{34};
        // These two rows differ by one byte: 1024 bytes before the line feed here, 1024 including
        // it in the next. In both, the long line yields nothing and the report after it must
        // survive.
        QTest::newRow("over-long line at the buffer's edge")
            << "m" + QByteArray(1023, 'x') + "\n" + first << QVector<int>{12};
        QTest::newRow("line filling the buffer exactly")
            << "m" + QByteArray(1022, 'x') + "\n" + first << QVector<int>{12};
        // Each copy without CR LF is 100 bytes, so 1201 bytes pass before a line feed. No report
        // may be picked out of the middle.
        QTest::newRow("over-long line made of reports without line feeds")
            << "m" + QByteArray(first).replace("\r\n", "").repeated(12) + "\n" + second
            << QVector<int>{34};

        // 60 lines of 102 bytes make 6120 bytes in one call, so the engine has to process lines
        // while it is still taking in input.
        QByteArray many;
        QVector<int> manyTags;
        for (int i = 0; i < 60; ++i) {
            many += report().tag(i).seq(i).line();
            manyTags.append(i);
        }
        QVERIFY(many.size() > 5000);
        QTest::newRow("more than the ring holds") << many << manyTags;
    }

    void assemblesLinesFromStream()
    {
        QFETCH(QByteArray, stream);
        QFETCH(QVector<int>, tags);
        {
            LocationEngine client;
            QSignalSpy spy(&client, &LocationEngine::tagRange);
            client.feedBytes(stream.constData(), stream.size());
            QCOMPARE(reportedTags(spy), tags);
            QCOMPARE(client.reportsParsed(), quint64(tags.size()));
        }
        {
            LocationEngine client;
            QSignalSpy spy(&client, &LocationEngine::tagRange);
            // Uses a second engine so that nothing from the first pass, such as the unfinished
            // "trailing" bytes, can affect this one.
            for (char byte : stream)
                client.feedBytes(&byte, 1);
            QCOMPARE(reportedTags(spy), tags);
        }
    }

    void reportSplitAtEveryByteBoundary()
    {
        const QByteArray line = report().tag(21).withPower(10000).line();
        const QByteArray stream = "xx\n" + line + report().tag(34).line();
        // The bounds include 0 and the full size, so an empty feed before or after the data is
        // covered too.
        for (int split = 0; split <= stream.size(); ++split) {
            LocationEngine client;
            QSignalSpy spy(&client, &LocationEngine::tagRange);
            client.feedBytes(stream.constData(), split);
            client.feedBytes(stream.constData() + split, stream.size() - split);
            QCOMPARE(reportedTags(spy), (QVector<int>{21, 34}));
            const QVector<Emission> got = emissions(spy);
            // Index 7 is the last slot of tag 21. Its range and the power stand at the end of the
            // line, where fields lost at a split would show.
            QCOMPARE(got[7].range, 8.0);
            QCOMPARE(got[7].power, -100.0);
        }
    }

    // One feed of many kilobytes, each report with its own ranges: every
    // range of every report arrives, in order.
    void largeFeedLosesNoReport()
    {
        QByteArray stream;
        for (int i = 0; i < 80; ++i) {
            stream += report()
                          .tag(i % 7)
                          .seq(i)
                          .withRanges({quint32(1000 + i), 2000, 3000, 4000, 5000, 6000, 7000,
                                       quint32(9000 + i)})
                          .line();
        }
        QVERIFY(stream.size() > 8000);
        LocationEngine client;
        QSignalSpy spy(&client, &LocationEngine::tagRange);
        client.feedBytes(stream.constData(), stream.size());
        const QVector<Emission> got = emissions(spy);
        QCOMPARE(got.size(), 80 * kAnchorSlots);
        for (int i = 0; i < 80; ++i) {
            // Eight signals per report put report i at i * 8. Tag IDs repeat every seven reports,
            // so the ranges carrying i are what tell a lost or swapped report apart.
            QCOMPARE(got[i * 8].tagId, quint64(i % 7));
            QCOMPARE(got[i * 8].range, (1000 + i) * 0.001);
            QCOMPARE(got[i * 8 + 7].range, (9000 + i) * 0.001);
        }
    }

    // A listener may run a nested event loop (a modal box) while input keeps
    // arriving. The nested input is processed at once, after the bytes
    // already waiting in the ring (stream order holds, including a partial
    // line), and the outer report then finishes its own slots.
    void inputArrivingWhileReportIsHandled()
    {
        LocationEngine client;
        // The spy connects before the lambda, and direct connections run in that order. It
        // therefore records slot 0 of tag 21 before the nested feed adds its signals.
        QSignalSpy spy(&client, &LocationEngine::tagRange);
        const QByteArray split = report().tag(24).line();
        // Begins with the rest of tag 24's line, whose first 30 bytes end the outer feed. It can
        // complete that line only if it is handled after the bytes already waiting.
        const QByteArray nested = split.mid(30) + report().tag(22).line();
        bool fed = false;
        connect(&client, &LocationEngine::tagRange, &client, [&](quint64 tagId, quint64 slot) {
            if (!fed && tagId == 21 && slot == 0) {
                // Set before the call, because feedBytes() emits tagRange into this same lambda
                // again.
                fed = true;
                client.feedBytes(nested.constData(), nested.size());
            }
        });
        const QByteArray outer = report().tag(21).line() + report().tag(23).line() + split.left(30);
        client.feedBytes(outer.constData(), outer.size());
        const QByteArray last = report().tag(25).line();
        client.feedBytes(last.constData(), last.size());

        QCOMPARE(reportedTags(spy), (QVector<int>{21, 23, 24, 22, 25}));
        QCOMPARE(spy.count(), 5 * kAnchorSlots);
        const QVector<Emission> got = emissions(spy);
        QCOMPARE(got[1].tagId, quint64(23)); // inside 21's first slot
        // Signal 0 is tag 21's first slot, and signals 1 to 24 are the nested reports 23, 24 and
        // 22. The outer report's slots 1 to 7 follow at 25 to 31.
        for (int n = 1; n < kAnchorSlots; ++n) {
            QCOMPARE(got[24 + n].tagId, quint64(21));
            QCOMPARE(got[24 + n].slot, quint64(n));
            QCOMPARE(got[24 + n].range, n + 1.0);
        }
    }

    // The ring and the partial line belong to one engine object: the rest
    // of a line begun in one engine completes nothing in another, and a
    // fresh engine starts with nothing pending.
    void partialLineBelongsToItsEngine()
    {
        const QByteArray line = report().line();
        const QByteArray other = report().tag(34).line();
        LocationEngine first;
        QSignalSpy firstSpy(&first, &LocationEngine::tagRange);
        first.feedBytes(line.constData(), 50);
        {
            LocationEngine second;
            QSignalSpy secondSpy(&second, &LocationEngine::tagRange);
            // On its own, the second half is noise that is discarded up to its line feed, so the
            // complete report after it is parsed normally.
            second.feedBytes(line.constData() + 50, line.size() - 50);
            QCOMPARE(reportedTags(secondSpy), QVector<int>{});
            second.feedBytes(other.constData(), other.size());
            QCOMPARE(reportedTags(secondSpy), QVector<int>{34});
            QCOMPARE(second.reportsParsed(), quint64(1));
        }
        QCOMPARE(reportedTags(firstSpy), QVector<int>{});
        // The first engine still holds its 50 bytes, although another engine has processed the
        // same tail and been destroyed in between.
        first.feedBytes(line.constData() + 50, line.size() - 50);
        QCOMPARE(reportedTags(firstSpy), QVector<int>{12});

        // A partial line left in an engine that is gone is not inherited.
        {
            LocationEngine gone;
            gone.feedBytes(line.constData(), 50);
        }
        // Created after the scope above has destroyed the other engine, so state shared between
        // objects would show up here as a finished report.
        LocationEngine fresh;
        QSignalSpy freshSpy(&fresh, &LocationEngine::tagRange);
        fresh.feedBytes(line.constData() + 50, line.size() - 50);
        QCOMPARE(reportedTags(freshSpy), QVector<int>{});
        QCOMPARE(fresh.reportsParsed(), quint64(0));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestReportParser)
#include "test_report_parser.moc"

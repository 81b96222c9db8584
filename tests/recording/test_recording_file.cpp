// The recording file: what is written reads back exactly, and a file that
// is cut, damaged or not a recording at all is read up to the damage (or
// refused) with a message that says where.
#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <QtTest>

#include <csignal>
#include <sys/resource.h>

#include "recording/recording_file.h"

namespace {

// The tests call this again whenever they need the expected header instead of keeping a copy, so
// it has to return the same values on each call. The 890 ms in the start time, the non-ASCII label
// and the CRLF line ends are there to show up any rounding, re-encoding or newline translation on
// the way through the file.
RecordingHeader sampleHeader()
{
    RecordingHeader header;
    header.startUtc = QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7, 890), Qt::UTC);
    header.source = QStringLiteral("/dev/ttyACM0");
    header.anchorConfig
        = "<config>\n <anc ID=\"0\" x=\"0\" y=\"0\" z=\"2\" label=\"Kü\"/>\n</config>\n";
    header.configurationDump = "$setok\r\nModel : VS-01\r\nEND\r\n";
    return header;
}

// Four reads numbered 0 to 3 here, while the reader's messages count records from 1. Tests depend
// on their order and sizes: read 1 has 25 bytes, read 2 has none and read 3 has 3000, so adding or
// reordering reads means redoing the offsets and indices in the damage tables. The last time,
// 7000000123, does not fit in 32 bits, and reads 1 and 2 share a time, which the format must
// accept.
QList<RecordedRead> sampleReads()
{
    return {
        {0, QByteArray("mc 0f 000004d2")},
        {1500, QByteArray("\r\nmc 0f 00000001 \0\xff binary", 25)},
        {1500, QByteArray()}, // an empty read keeps its place
        {7000000123, QByteArray(3000, 'x')},
    };
}

// Writes the header and the reads; returns the file's bytes.
QByteArray writeRecording(const QString &path, const RecordingHeader &header,
                          const QList<RecordedRead> &reads)
{
    // Ends the whole test run through qFatal when the writer fails: a QtTest check returns without
    // a value, so it cannot be used in a function that returns bytes. The path must not exist yet,
    // because the writer refuses to replace a file.
    RecordingWriter writer;
    if (!writer.create(path, header))
        qFatal("cannot create %s: %s", qPrintable(path), qPrintable(writer.errorString()));
    for (const RecordedRead &read : reads) {
        if (!writer.append(read.timeUs, read.bytes))
            qFatal("cannot append: %s", qPrintable(writer.errorString()));
    }
    // Closed before the file is opened again below, so that the bytes returned are the finished
    // recording.
    writer.close();
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// Puts arbitrary bytes in a file without going through RecordingWriter, which is how the tests get
// files the writer would not produce. Unlike the writer it replaces a file that is already there.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// What one pass over a recording gave: the reads in order, the step that ended it, and the
// reader's reason and offset at that moment.
struct Playback
{
    QList<RecordedRead> reads;
    RecordingReader::Step last = RecordingReader::Step::Read;
    QString reason;
    qint64 offset = 0;
};

// Collects reads until the first step that is not Read. A Skipped step ends it too, with the rest
// of the file unread, so a test that expects skipped records has to loop over next() itself or use
// nextRead().
Playback playAll(RecordingReader &reader)
{
    Playback out;
    RecordedRead read;
    while ((out.last = reader.next(&read)) == RecordingReader::Step::Read)
        out.reads.append(read);
    out.reason = reader.stopReason();
    out.offset = reader.offset();
    return out;
}

} // namespace

// Each test works in its own temporary folder, and the class has no fields, so no test relies on
// another having run. QtTest calls a test once for each row of the function with the same name
// plus _data, which is why those pairs must keep matching names and column types.
class TestRecordingFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip();
    void largeReadIsSplit();
    void neverOverwrites();
    void createsAMissingFolder();
    void failedWriteIsNamed_data();
    void failedWriteIsNamed();
    void damage_data();
    void damage();
    void damagedRecordWithIntactLengthIsSkipped_data();
    void damagedRecordWithIntactLengthIsSkipped();
    void refused_data();
    void refused();
    void rewindPlaysAgain();
    void readsFromBufferDevice();
};

void TestRecordingFile::roundTrip()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("walk.velarec"));
    writeRecording(path, sampleHeader(), sampleReads());

    // The quick check by path and the full open must agree that this is a recording.
    QVERIFY(RecordingReader::looksLikeRecording(path));
    RecordingReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(reader.header().startUtc, sampleHeader().startUtc);
    QCOMPARE(reader.header().source, sampleHeader().source);
    QCOMPARE(reader.header().anchorConfig, sampleHeader().anchorConfig);
    QCOMPARE(reader.header().configurationDump, sampleHeader().configurationDump);

    const Playback played = playAll(reader);
    QCOMPARE(played.last, RecordingReader::Step::End);
    QVERIFY(played.reason.isEmpty());
    // Checked before the loop, which indexes both lists with the same i; a missing read fails here
    // instead of going unnoticed.
    QCOMPARE(played.reads.size(), sampleReads().size());
    for (int i = 0; i < played.reads.size(); ++i) {
        QCOMPARE(played.reads.at(i).timeUs, sampleReads().at(i).timeUs);
        QCOMPARE(played.reads.at(i).bytes, sampleReads().at(i).bytes);
    }
    // At the end the reader stands exactly behind the last record, so no byte of the file is left
    // over or unaccounted for.
    QCOMPARE(played.offset, QFileInfo(path).size());
}

void TestRecordingFile::largeReadIsSplit()
{
    // A read bigger than a record may hold becomes several records with the
    // same time, which together give the read back.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("big.velarec"));
    // Two full records leave 17 bytes over, so this size needs three records, the last one short.
    // The size is taken from the limit so that the test still splits if the limit changes.
    QByteArray big(int(recording::kMaxRecordSize) * 2 + 17, '\0');
    // Neighbouring bytes differ, so a byte lost or doubled where the read is split changes the
    // joined result; a block of equal bytes would only show a wrong length.
    for (int i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    writeRecording(path, sampleHeader(), {{42, big}});

    RecordingReader reader;
    QVERIFY(reader.open(path));
    const Playback played = playAll(reader);
    QCOMPARE(played.last, RecordingReader::Step::End);
    QCOMPARE(played.reads.size(), 3);
    QByteArray joined;
    for (const RecordedRead &read : played.reads) {
        QCOMPARE(read.timeUs, qint64(42));
        joined += read.bytes;
    }
    QCOMPARE(joined, big);
}

void TestRecordingFile::neverOverwrites()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("taken.velarec"));
    writeBytes(path, "someone else's file");
    RecordingWriter writer;
    // The refusal has to come before anything is written: the error names the path, and the old
    // content is read back below to show it was left as it was.
    QVERIFY(!writer.create(path, sampleHeader()));
    QVERIFY(writer.errorString().contains(path));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("someone else's file"));
}

void TestRecordingFile::createsAMissingFolder()
{
    QTemporaryDir dir;
    // Two folder levels are missing, one with a space in its name. If the writer did not create
    // them, writeRecording would end the run with its error.
    const QString path = dir.filePath(QStringLiteral("Logs/site a/walk.velarec"));
    writeRecording(path, sampleHeader(), sampleReads());
    RecordingReader reader;
    QVERIFY2(reader.open(path), qPrintable(reader.errorString()));
    QCOMPARE(playAll(reader).reads.size(), sampleReads().size());
}

// A write that fails is named by its cause, never as "Unknown error": a
// device that says why (the full device) in its words, a write cut short
// with no reason of its own (a file size limit; a disk that fills part-way
// says "no space left on the device") as such.
void TestRecordingFile::failedWriteIsNamed_data()
{
    // True limits the size of files this process may write; false writes to the device that is
    // always full.
    QTest::addColumn<bool>("sizeLimit"); // else: /dev/full
    QTest::addColumn<QString>("reason");
    QTest::newRow("file size limit") << true << "the write was cut short";
    QTest::newRow("full device") << false << "No space left on device";
}

void TestRecordingFile::failedWriteIsNamed()
{
    QFETCH(bool, sizeLimit);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    RecordingWriter writer;
    QFile device(QStringLiteral("/dev/full"));
    rlimit saved{};
    // The limit belongs to the whole process, not to this writer, so the old value is kept to be
    // put back after the writes.
    QCOMPARE(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // By default SIGXFSZ ends the process when a write goes over the file size limit. With the
    // signal ignored the write call reports the failure instead, and the writer gets to name it.
    const auto previousHandler = std::signal(SIGXFSZ, SIG_IGN);
    if (sizeLimit) {
        rlimit small = saved;
        // Only the soft limit is lowered. The hard limit stays, because an unprivileged process
        // could not raise it again afterwards.
        small.rlim_cur = 4096;
        QCOMPARE(setrlimit(RLIMIT_FSIZE, &small), 0);
        QVERIFY(writer.create(dir.filePath(QStringLiteral("limited.velarec")), sampleHeader()));
    } else {
        QVERIFY(device.open(QIODevice::WriteOnly));
        writer.start(&device, sampleHeader());
    }
    // Starts from isOpen() because on the full device the header itself may already fail, and then
    // there is nothing to append to.
    bool written = writer.isOpen();
    // Ten reads of 3000 bytes make 30000, far over the 4096 allowed, so a failure that only shows
    // after some data has been held back is still caught. The loop ends at the first failed
    // append, whose message is the one checked.
    for (int i = 0; i < 10 && written; ++i)
        written = writer.append(i, QByteArray(3000, 'x'));
    // Put back before the checks below, since a failing check returns at once and would leave the
    // later tests with the small limit and the ignored signal.
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previousHandler);
    QVERIFY(!written);
    QVERIFY2(writer.errorString().contains(reason), qPrintable(writer.errorString()));
    QVERIFY2(!writer.errorString().contains(QStringLiteral("Unknown error")),
             qPrintable(writer.errorString()));
}

// Each case damages a good file of the sample reads and says how many reads
// must still come out, and which record and offset the stop names.
void TestRecordingFile::damage_data()
{
    // The name of the damage, which damage() turns into an edit of the bytes; a new row needs a
    // branch there as well.
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("readsBeforeStop");
    QTest::addColumn<QString>("reasonHolds");

    QTest::newRow("cut in the middle of the last read")
        << "cut-last-payload" << 3 << "ends in the middle";
    QTest::newRow("cut inside a record's time") << "cut-second-head" << 1 << "ends in the middle";
    QTest::newRow("cut before the check sum") << "cut-last-crc" << 3 << "ends in the middle";
    QTest::newRow("length beyond the limit") << "huge-length" << 1 << "beyond the limit";
    // Only the record number is asked for here, not a particular cause. The claimed length takes
    // in bytes of the following records, and the 3000 bytes of the last read make sure the file
    // does not simply end first.
    QTest::newRow("length made larger") << "longer-length" << 1 << "record 2";
    QTest::newRow("length made smaller") << "shorter-length" << 1 << "check sum";
    // A damaged record whose length cannot be trusted (the next record is
    // not where it says) ends the reading there.
    QTest::newRow("flipped byte in a read, next record cut")
        << "flip-payload-cut-next" << 1 << "check sum";
}

void TestRecordingFile::damage()
{
    QFETCH(QString, how);
    QFETCH(int, readsBeforeStop);
    QFETCH(QString, reasonHolds);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("damaged.velarec"));
    QByteArray bytes = writeRecording(path, sampleHeader(), sampleReads());

    // Where each record starts.
    const int headerSize = recording::encodeHeader(sampleHeader()).size();
    // Recomputes the layout from the sizes: header, then for each read a head, the bytes and a
    // tail. The edits below are placed relative to these starts.
    QList<int> starts;
    int at = headerSize;
    for (const RecordedRead &read : sampleReads()) {
        starts.append(at);
        at += recording::kRecordHeadSize + read.bytes.size() + recording::kRecordTailSize;
    }
    // If the computed layout and the real file differ in length, the edits would land on the wrong
    // bytes and the case would test something else, so it ends here.
    QCOMPARE(at, bytes.size());

    int expectedOffset = 0;
    if (how == QLatin1String("cut-last-payload")) {
        // Keeps the whole head, which still promises 3000 bytes, and only 1000 of them.
        bytes.truncate(starts.at(3) + recording::kRecordHeadSize + 1000);
        expectedOffset = starts.at(3);
    } else if (how == QLatin1String("cut-second-head")) {
        // Five bytes do not even complete the time, which fills the first eight bytes of the head.
        bytes.truncate(starts.at(1) + 5);
        expectedOffset = starts.at(1);
    } else if (how == QLatin1String("cut-last-crc")) {
        bytes.chop(2);
        expectedOffset = starts.at(3);
    } else if (how == QLatin1String("huge-length")) {
        // The length is a 32-bit little-endian number at byte 8 of the record, right after the
        // time. This value must be turned down by the limit, not by trying to read or allocate
        // that much.
        qToLittleEndian<quint32>(0x7fffffffu, bytes.data() + starts.at(1) + 8);
        expectedOffset = starts.at(1);
    } else if (how == QLatin1String("longer-length")) {
        qToLittleEndian<quint32>(quint32(sampleReads().at(1).bytes.size() + 40),
                                 bytes.data() + starts.at(1) + 8);
        expectedOffset = starts.at(1);
    } else if (how == QLatin1String("shorter-length")) {
        // With 3 instead of 25, the check sum is looked for inside the read's own bytes, and the
        // next record is not where the length says, so the reader stops instead of skipping.
        qToLittleEndian<quint32>(3u, bytes.data() + starts.at(1) + 8);
        expectedOffset = starts.at(1);
    } else if (how == QLatin1String("flip-payload-cut-next")) {
        bytes[starts.at(2) - 9] = char(bytes.at(starts.at(2) - 9) ^ 0x20);
        // The byte lies in read 1, just before its check sum; the record
        // after it is cut short.
        bytes.truncate(starts.at(2) + 5);
        expectedOffset = starts.at(1);
    }
    writeBytes(dir.filePath(QStringLiteral("d.velarec")), bytes);

    RecordingReader reader;
    QVERIFY(reader.open(dir.filePath(QStringLiteral("d.velarec"))));
    const Playback played = playAll(reader);
    // Stopped, not End: a damaged file must not look like one that was played to its end.
    QCOMPARE(played.last, RecordingReader::Step::Stopped);
    QCOMPARE(played.reads.size(), readsBeforeStop);
    for (int i = 0; i < played.reads.size(); ++i)
        QCOMPARE(played.reads.at(i).bytes, sampleReads().at(i).bytes);
    QVERIFY2(played.reason.contains(reasonHolds), qPrintable(played.reason));
    // Records are counted from 1 in messages, so with one good read before the damage the reason
    // must say record 2.
    QVERIFY2(played.reason.contains(QStringLiteral("record %1").arg(played.reads.size() + 1)),
             qPrintable(played.reason));
    QVERIFY2(played.reason.contains(QStringLiteral("byte offset %1").arg(expectedOffset)),
             qPrintable(played.reason));
    // The damage counts the record where it stopped and every byte from
    // there to the end as not played.
    QVERIFY(reader.damage().stopped);
    QCOMPARE(reader.damage().damagedRecords, qint64(1));
    // For the cut inside the second head, the file ends five bytes after that record's start, so
    // five bytes count as skipped.
    QCOMPARE(reader.damage().skippedBytes, qint64(bytes.size() - expectedOffset));
    // Once stopped it stays stopped.
    RecordedRead read;
    QCOMPARE(reader.next(&read), RecordingReader::Step::Stopped);
}

// A record whose check sum or time is wrong while its length is intact (the
// next record follows where it says, or the file ends there) is skipped and
// named; everything else is read.
void TestRecordingFile::damagedRecordWithIntactLengthIsSkipped_data()
{
    // Runs parallel to the next column: offset k is flipped in record k of that list. The 12 in
    // the offsets is the record head, so 12 + 3 is the fourth byte of the read, and 12 + 3000 + 2
    // lies in the check sum behind the 3000 bytes of the last read.
    QTest::addColumn<QList<int>>("flippedOffsets"); // relative to the record's start
    QTest::addColumn<QList<int>>("damagedRecords"); // indices into the sample reads
    QTest::newRow("a byte in a read") << QList<int>{12 + 3} << QList<int>{1};
    QTest::newRow("a byte in a time") << QList<int>{2} << QList<int>{0};
    // Read 2 is empty, so its check sum follows the head directly.
    QTest::newRow("a byte in a check sum") << QList<int>{12 + 0 + 1} << QList<int>{2};
    QTest::newRow("a byte in the last read") << QList<int>{12 + 2000} << QList<int>{3};
    QTest::newRow("two records") << QList<int>{2, 12 + 3000 + 2} << QList<int>{0, 3};
}

void TestRecordingFile::damagedRecordWithIntactLengthIsSkipped()
{
    QFETCH(QList<int>, flippedOffsets);
    QFETCH(QList<int>, damagedRecords);
    QTemporaryDir dir;
    QByteArray bytes = writeRecording(dir.filePath(QStringLiteral("good.velarec")), sampleHeader(),
                                      sampleReads());
    QList<int> starts;
    int at = recording::encodeHeader(sampleHeader()).size();
    for (const RecordedRead &read : sampleReads()) {
        starts.append(at);
        at += recording::kRecordHeadSize + read.bytes.size() + recording::kRecordTailSize;
    }
    qint64 damagedBytes = 0;
    for (int k = 0; k < damagedRecords.size(); ++k) {
        const int record = damagedRecords.at(k);
        const int offset = starts.at(record) + flippedOffsets.at(k);
        bytes[offset] = char(bytes.at(offset) ^ 0x10);
        // A skipped record counts in full, head and tail included, not just the one changed byte.
        damagedBytes += recording::kRecordHeadSize + sampleReads().at(record).bytes.size()
            + recording::kRecordTailSize;
    }
    const QString path = dir.filePath(QStringLiteral("flipped.velarec"));
    writeBytes(path, bytes);

    RecordingReader reader;
    QVERIFY(reader.open(path));
    QList<RecordedRead> reads;
    QStringList notes;
    RecordedRead read;
    RecordingReader::Step step;
    // Stopped fails the test at once, which also keeps the loop from running forever, since a
    // stopped reader goes on returning Stopped. The note is fetched right after its own Skipped
    // step, before next() moves on.
    while ((step = reader.next(&read)) != RecordingReader::Step::End) {
        QVERIFY2(step != RecordingReader::Step::Stopped, qPrintable(reader.stopReason()));
        if (step == RecordingReader::Step::Skipped)
            notes << reader.skipNote();
        else
            reads << read;
    }
    QCOMPARE(reads.size(), sampleReads().size() - damagedRecords.size());
    // Walks the samples by index while next counts only the reads that came out, so the two drift
    // apart by one at each damaged record.
    int next = 0;
    for (int index = 0; index < sampleReads().size(); ++index) {
        if (damagedRecords.contains(index))
            continue;
        QCOMPARE(reads.at(next).timeUs, sampleReads().at(index).timeUs);
        QCOMPARE(reads.at(next).bytes, sampleReads().at(index).bytes);
        ++next;
    }
    // Each skipped record is named with its number and byte offset.
    QCOMPARE(notes.size(), damagedRecords.size());
    for (int k = 0; k < notes.size(); ++k) {
        const int record = damagedRecords.at(k);
        // The blank after the number keeps "record 1" from being found in a longer number such as
        // "record 12".
        QVERIFY2(
            notes.at(k).contains(QStringLiteral("record %1 ").arg(record + 1))
                && notes.at(k).contains(QStringLiteral("byte offset %1").arg(starts.at(record))),
            qPrintable(notes.at(k)));
    }
    QCOMPARE(reader.damage().damagedRecords, qint64(damagedRecords.size()));
    QCOMPARE(reader.damage().skippedBytes, damagedBytes);
    QVERIFY(!reader.damage().stopped);
    // Holds even when the last record is the damaged one: skipping moves past it to the end of the
    // file.
    QCOMPARE(reader.offset(), qint64(bytes.size()));

    // A second pass skips the same records.
    QVERIFY(reader.rewind());
    int again = 0;
    // nextRead() passes over skipped records by itself, so this counts only what can be played.
    while (reader.nextRead(&read) == RecordingReader::Step::Read)
        ++again;
    QCOMPARE(again, reads.size());
    // Rewinding starts the count afresh: two damaged records are still two after the second pass,
    // not four.
    QCOMPARE(reader.damage().damagedRecords, qint64(damagedRecords.size()));
}

void TestRecordingFile::refused_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reasonHolds");

    // Each variant changes one thing in a header that is otherwise good, so the message can only
    // come from that change.
    const QByteArray good = recording::encodeHeader(sampleHeader());
    QByteArray otherVersion = good;
    // The version is a 16-bit number directly behind the eight bytes of the magic.
    qToLittleEndian<quint16>(7, otherVersion.data() + 8);
    QByteArray headerFlip = good;
    headerFlip[recording::kPreambleSize + 3]
        = char(headerFlip.at(recording::kPreambleSize + 3) ^ 1);
    QByteArray hugeHeader = good;
    // The header's length is stored at byte 12. This one claims nearly 4 GiB and has to be refused
    // for its size, not reported as a cut file.
    qToLittleEndian<quint32>(0xfffffff0u, hugeHeader.data() + 12);

    QTest::newRow("empty file") << QByteArray() << "not a recording";
    QTest::newRow("raw device bytes")
        << QByteArray("mc 0f 000004d2 000008ae 00000000\r\n") << "not a recording";
    // Enough to be recognised as a recording, so the message must speak of a cut header and not of
    // a foreign file.
    QTest::newRow("magic only") << QByteArray(recording::kMagic, 8) << "inside its header";
    QTest::newRow("other format version") << otherVersion << "format version 7";
    QTest::newRow("header check sum") << headerFlip << "header is damaged";
    QTest::newRow("header length beyond the limit") << hugeHeader << "beyond the limit";
    QTest::newRow("header cut") << good.left(good.size() - 3) << "inside its header";
}

void TestRecordingFile::refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reasonHolds);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("not.velarec"));
    writeBytes(path, bytes);
    RecordingReader reader;
    QVERIFY(!reader.open(path));
    QVERIFY2(reader.errorString().contains(reasonHolds), qPrintable(reader.errorString()));
    // The path belongs in the message as well as the cause, so that a user with several files can
    // tell which was refused.
    QVERIFY2(reader.errorString().contains(path), qPrintable(reader.errorString()));
}

void TestRecordingFile::rewindPlaysAgain()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("again.velarec"));
    writeRecording(path, sampleHeader(), sampleReads());
    RecordingReader reader;
    QVERIFY(reader.open(path));
    const Playback first = playAll(reader);
    // Called after the reader has reached the end, so this also shows that End is not final:
    // playback begins again at the first record, with no new open().
    QVERIFY(reader.rewind());
    const Playback second = playAll(reader);
    QCOMPARE(second.last, RecordingReader::Step::End);
    QCOMPARE(second.reads.size(), first.reads.size());
    QCOMPARE(second.reads.last().bytes, first.reads.last().bytes);
}

void TestRecordingFile::readsFromBufferDevice()
{
    // The pure encoders and the reader agree without any file.
    QByteArray bytes = recording::encodeHeader(sampleHeader());
    bytes += recording::encodeRecord(5, "abc", 3);
    // The buffer works on this very array, so the array must be complete before it is opened and
    // must outlive the reader. Declaring the reader last makes it go first.
    QBuffer buffer(&bytes);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    RecordingReader reader;
    QVERIFY(reader.start(&buffer));
    QVERIFY(reader.header() == sampleHeader());
    RecordedRead read;
    QCOMPARE(reader.next(&read), RecordingReader::Step::Read);
    QCOMPARE(read.timeUs, qint64(5));
    QCOMPARE(read.bytes, QByteArray("abc"));
    // With a single record, End has to follow at once, and no extra marker is needed behind the
    // last record.
    QCOMPARE(reader.next(&read), RecordingReader::Step::End);
}

// Runs without a GUI application, so the tests need no display.
QTEST_GUILESS_MAIN(TestRecordingFile)
#include "test_recording_file.moc"

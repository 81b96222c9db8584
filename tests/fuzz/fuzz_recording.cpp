// The recording reader on arbitrary file contents. Besides not crashing:
//   - a file it opens reads record by record, and each read it returns,
//     encoded again, is exactly the bytes it stood on in the file;
//   - it ends cleanly only at the end of the file, and a stop says where,
//     at an offset inside the file;
//   - after a rewind it reads the same reads again.
#include "fuzz_support.h"

#include "recording/recording_file.h"

#include <QFile>
#include <QList>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::initialise();
    const QString path = fuzzsupport::writeScratchFile(data, size);
    const QByteArray file
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));

    RecordingReader reader;
    if (!reader.open(path)) {
        if (reader.errorString().isEmpty())
            fuzzsupport::fail("a refused file without a message");
        return 0;
    }
    if (file.left(8) != QByteArray(recording::kMagic, 8))
        fuzzsupport::fail("a file without the magic was opened");

    QList<RecordedRead> reads;
    RecordedRead read;
    RecordingReader::Step step;
    qint64 offset = reader.offset();
    qint64 skippedBytes = 0;
    qint64 skippedRecords = 0;
    while ((step = reader.next(&read)) == RecordingReader::Step::Read
           || step == RecordingReader::Step::Skipped) {
        if (step == RecordingReader::Step::Skipped) {
            // The skipped record lies between the offset before and after.
            const qint64 length = reader.offset() - offset;
            if (length < recording::kRecordHeadSize + recording::kRecordTailSize
                || !reader.skipNote().contains(QStringLiteral("byte offset %1").arg(offset)))
                fuzzsupport::fail("a skipped record that does not name its place");
            skippedBytes += length;
            ++skippedRecords;
            offset = reader.offset();
            continue;
        }
        if (read.bytes.size() > int(recording::kMaxRecordSize))
            fuzzsupport::fail("a read beyond the record limit");
        const QByteArray encoded
            = recording::encodeRecord(read.timeUs, read.bytes.constData(), read.bytes.size());
        if (file.mid(int(offset), encoded.size()) != encoded)
            fuzzsupport::fail("a read does not encode back to the bytes it came from");
        offset += encoded.size();
        if (reader.offset() != offset)
            fuzzsupport::fail("the offset does not follow the records");
        reads.append(read);
    }
    const RecordingDamage damage = reader.damage();
    if (step == RecordingReader::Step::End
        && (reader.offset() != qint64(size) || damage.damagedRecords != skippedRecords
            || damage.skippedBytes != skippedBytes))
        fuzzsupport::fail("a clean end that does not account for the whole file");
    if (step == RecordingReader::Step::Stopped) {
        if (reader.stopReason().isEmpty() || reader.offset() >= qint64(size))
            fuzzsupport::fail("a stop without a reason or outside the file");
        if (!reader.stopReason().contains(QStringLiteral("byte offset %1").arg(reader.offset())))
            fuzzsupport::fail("a stop that does not name its offset");
        if (damage.skippedBytes != skippedBytes + qint64(size) - reader.offset()
            || damage.damagedRecords != skippedRecords + 1)
            fuzzsupport::fail("a stop whose damage does not add up");
    }

    if (!reader.rewind())
        fuzzsupport::fail("cannot rewind an open recording");
    for (const RecordedRead &expected : reads) {
        if (reader.nextRead(&read) != RecordingReader::Step::Read || read.timeUs != expected.timeUs
            || read.bytes != expected.bytes)
            fuzzsupport::fail("a second pass reads something else");
    }
    if (reader.nextRead(&read) != step)
        fuzzsupport::fail("a second pass ends differently");
    return 0;
}

/*
 * Writes and reads recordings: a header block (fixed preamble, JSON, check sum) followed by
 * records, each made of a time, a length, the bytes and a check sum. The encode and decode
 * functions work on memory alone; RecordingWriter and RecordingReader move the blocks through a
 * QIODevice. In both classes a null m_device means that nothing more can be written or fetched.
 * The writer gives up at its first failed write, while the reader steps over a damaged record when
 * what follows confirms its length.
 */
#include "recording/recording_file.h"
#include "recording/write_failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtEndian>

#include <cstring>
#include <zlib.h>

namespace recording {

namespace {

// The three append helpers fix the byte order to little-endian on any host, matching the
// qFromLittleEndian() calls in the decoders.
void appendU16(QByteArray &out, quint16 value)
{
    char bytes[2];
    qToLittleEndian(value, bytes);
    out.append(bytes, 2);
}

void appendU32(QByteArray &out, quint32 value)
{
    char bytes[4];
    qToLittleEndian(value, bytes);
    out.append(bytes, 4);
}

void appendI64(QByteArray &out, qint64 value)
{
    char bytes[8];
    qToLittleEndian(value, bytes);
    out.append(bytes, 8);
}

} // namespace

// Passing an earlier result as `start` continues that sum over further data; a size of 0 returns
// `start` unchanged.
quint32 crc32Of(const char *data, qint64 size, quint32 start)
{
    uLong crc = start;
    while (size > 0) {
        // zlib takes the length as a uInt, so larger data goes in pieces of at most 1 GiB: 2.5 GiB
        // takes three rounds.
        const uInt part = uInt(qMin<qint64>(size, 1 << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef *>(data), part);
        data += part;
        size -= part;
    }
    return quint32(crc);
}

// Layout: magic at byte 0, version at 8, a zero at 10, the JSON length at 12, the JSON at 16, then
// its check sum. 100 bytes of JSON make a block of 16 + 100 + 4 = 120 bytes. The sum covers the
// JSON alone; decodeHeader() tests the magic, version and length by themselves.
QByteArray encodeHeader(const RecordingHeader &header)
{
    QJsonObject object;
    object.insert(QStringLiteral("start"), header.startUtc.toUTC().toString(Qt::ISODateWithMs));
    object.insert(QStringLiteral("source"), header.source);
    object.insert(QStringLiteral("anchorConfig"), QString::fromUtf8(header.anchorConfig));
    // Left out when empty, which reads back as empty. Latin-1 maps a byte to one character and
    // back, so the dump's bytes need not be valid UTF-8, unlike the anchor text above.
    if (!header.configurationDump.isEmpty())
        object.insert(QStringLiteral("configurationDump"),
                      QString::fromLatin1(header.configurationDump));
    const QByteArray json = QJsonDocument(object).toJson(QJsonDocument::Compact);

    QByteArray out;
    out.reserve(kPreambleSize + json.size() + 4);
    out.append(kMagic, sizeof kMagic);
    appendU16(out, kFormatVersion);
    // Fills bytes 10 and 11 so that the length lies at 12; decodeHeader() does not look at it.
    appendU16(out, 0);
    appendU32(out, quint32(json.size()));
    out.append(json);
    appendU32(out, crc32Of(json.constData(), json.size()));
    return out;
}

// Layout: time at byte 0, length at 8, data at 12, then the check sum. 5 bytes of data make a
// record of 12 + 5 + 4 = 21 bytes.
QByteArray encodeRecord(qint64 timeUs, const char *data, int size)
{
    QByteArray out;
    out.reserve(kRecordHeadSize + size + kRecordTailSize);
    appendI64(out, timeUs);
    appendU32(out, quint32(size));
    out.append(data, size);
    // Taken before the sum itself is appended, so it covers the time and length as well as the
    // data.
    appendU32(out, crc32Of(out.constData(), out.size()));
    return out;
}

// May be called with just the beginning of a header block: NeedMore asks for a longer piece from
// the same start. `header` and `used` are written on Complete alone, and `error` on Damaged.
DecodeResult decodeHeader(const QByteArray &bytes, RecordingHeader *header, int *used,
                          QString *error)
{
    // Compares as many magic bytes as there are. A foreign file is refused from its first wrong
    // byte, while a short but matching start goes on to NeedMore.
    const int known = qMin(bytes.size(), int(sizeof kMagic));
    if (std::memcmp(bytes.constData(), kMagic, size_t(known)) != 0) {
        *error = QCoreApplication::translate(
            "RecordingFile", "it is not a recording (it does not start with \"VELAREC\")");
        return DecodeResult::Damaged;
    }
    if (bytes.size() < kPreambleSize)
        return DecodeResult::NeedMore;
    const quint16 version = qFromLittleEndian<quint16>(bytes.constData() + 8);
    // Tested before the length is used, because the layout of what follows belongs to this
    // version.
    if (version != kFormatVersion) {
        *error = QCoreApplication::translate(
                     "RecordingFile",
                     "it is a recording of format version %1, this program reads version %2")
                     .arg(version)
                     .arg(kFormatVersion);
        return DecodeResult::Damaged;
    }
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + 12);
    // Tested before the size is asked for, so a garbled length cannot make a caller read or
    // allocate a huge block.
    if (length > kMaxHeaderSize) {
        *error = QCoreApplication::translate("RecordingFile",
                                             "its header length %1 is beyond the limit of %2 bytes")
                     .arg(length)
                     .arg(kMaxHeaderSize);
        return DecodeResult::Damaged;
    }
    const qint64 total = qint64(kPreambleSize) + length + 4;
    if (bytes.size() < total)
        return DecodeResult::NeedMore;
    const char *json = bytes.constData() + kPreambleSize;
    const quint32 stored = qFromLittleEndian<quint32>(json + length);
    // Checked ahead of the parse, so a JSON error below concerns text that is as it was written.
    if (crc32Of(json, length) != stored) {
        *error = QCoreApplication::translate("RecordingFile",
                                             "its header is damaged (check sum mismatch)");
        return DecodeResult::Damaged;
    }
    QJsonParseError parseError;
    // fromRawData() wraps the text without copying it, which works because `bytes` outlives the
    // parse.
    const QJsonDocument document
        = QJsonDocument::fromJson(QByteArray::fromRawData(json, int(length)), &parseError);
    if (parseError.error != QJsonParseError::NoError || !document.isObject()) {
        *error = QCoreApplication::translate("RecordingFile", "its header is not readable: %1")
                     .arg(parseError.errorString());
        return DecodeResult::Damaged;
    }
    const QJsonObject object = document.object();
    RecordingHeader decoded;
    decoded.startUtc = QDateTime::fromString(object.value(QStringLiteral("start")).toString(),
                                             Qt::ISODateWithMs);
    if (!decoded.startUtc.isValid()) {
        *error = QCoreApplication::translate("RecordingFile", "its header has no valid start time");
        return DecodeResult::Damaged;
    }
    decoded.startUtc = decoded.startUtc.toUTC();
    decoded.source = object.value(QStringLiteral("source")).toString();
    decoded.anchorConfig = object.value(QStringLiteral("anchorConfig")).toString().toUtf8();
    decoded.configurationDump
        = object.value(QStringLiteral("configurationDump")).toString().toLatin1();
    *header = decoded;
    *used = int(total);
    return DecodeResult::Complete;
}

// Follows the same scheme as decodeHeader(): NeedMore for a piece that is too short, and `read`
// and `used` written on Complete alone.
DecodeResult decodeRecord(const char *data, qint64 size, RecordedRead *read, qint64 *used,
                          QString *error)
{
    if (size < kRecordHeadSize)
        return DecodeResult::NeedMore;
    const qint64 timeUs = qFromLittleEndian<qint64>(data);
    const quint32 length = qFromLittleEndian<quint32>(data + 8);
    if (length > kMaxRecordSize) {
        *error = QCoreApplication::translate("RecordingFile",
                                             "length %1 is beyond the limit of %2 bytes")
                     .arg(length)
                     .arg(kMaxRecordSize);
        return DecodeResult::Damaged;
    }
    // For a length of 5 the total is 21 and the stored sum lies at byte 17. The sum is done in 64
    // bits.
    const qint64 total = qint64(kRecordHeadSize) + length + kRecordTailSize;
    if (size < total)
        return DecodeResult::NeedMore;
    const quint32 stored = qFromLittleEndian<quint32>(data + kRecordHeadSize + length);
    if (crc32Of(data, kRecordHeadSize + length) != stored) {
        *error = QCoreApplication::translate("RecordingFile", "check sum mismatch");
        return DecodeResult::Damaged;
    }
    // The check sum already matched, so such a time was written that way. append() raises negative
    // times to 0 to keep clear of this.
    if (timeUs < 0) {
        *error = QCoreApplication::translate("RecordingFile", "negative time %1").arg(timeUs);
        return DecodeResult::Damaged;
    }
    read->timeUs = timeUs;
    read->bytes = QByteArray(data + kRecordHeadSize, int(length));
    *used = total;
    return DecodeResult::Complete;
}

} // namespace recording

bool RecordingHeader::operator==(const RecordingHeader &other) const
{
    return startUtc == other.startUtc && source == other.source
        && anchorConfig == other.anchorConfig && configurationDump == other.configurationDump;
}

// --- writer -------------------------------------------------------------------

RecordingWriter::RecordingWriter() = default;

RecordingWriter::~RecordingWriter()
{
    close();
}

bool RecordingWriter::create(const QString &path, const RecordingHeader &header)
{
    // One writer holds one recording: a file still open from before is closed first.
    close();
    // A folder that is not there yet is made, for every program alike.
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) {
        m_error = QCoreApplication::translate("RecordingFile",
                                              "cannot create the folder %1 for the recording %2")
                      .arg(QDir::toNativeSeparators(folder), path);
        return false;
    }
    m_file = std::make_unique<QFile>(path);
    // NewOnly: an existing file (another recording, or anything else) is
    // never replaced, even when two writers race for the same name.
    if (!m_file->open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
        m_error = QCoreApplication::translate("RecordingFile", "cannot create %1: %2")
                      .arg(path, m_file->errorString());
        // Dropped only after its error text has been taken.
        m_file.reset();
        return false;
    }
    // Set ahead of start(), since a failing header write names the file in its message.
    m_fileName = path;
    return start(m_file.get(), header);
}

// Borrows the device: it must be open for writing and outlive its use here. Only a file made by
// create() is owned and closed by the writer.
bool RecordingWriter::start(QIODevice *device, const RecordingHeader &header)
{
    m_device = device;
    m_bytesWritten = 0;
    m_error.clear();
    return writeAll(recording::encodeHeader(header));
}

bool RecordingWriter::append(qint64 timeUs, const char *data, qint64 size)
{
    if (!m_device)
        return false;
    // A read larger than kMaxRecordSize is split into several records with the same time; one of
    // kMaxRecordSize + 10 bytes gives a full record and one of 10. The test comes last, so an
    // empty read still leaves a record.
    do {
        const int part = int(qMin<qint64>(size, recording::kMaxRecordSize));
        if (!writeAll(recording::encodeRecord(qMax<qint64>(timeUs, 0), data, part)))
            return false;
        data += part;
        size -= part;
    } while (size > 0);
    return true;
}

bool RecordingWriter::writeAll(const QByteArray &bytes)
{
    if (!m_device)
        return false;
    // One write per record, flushed at once: the file never holds a record
    // that the next crash could leave half-written in a buffer of ours.
    const qint64 written = m_device->write(bytes);
    // Devices other than a QFile have no flush() to call and count as flushed.
    bool flushed = true;
    if (auto *file = qobject_cast<QFile *>(m_device))
        flushed = file->flush();
    // A short write is a failure like -1, as it leaves an incomplete block behind.
    if (written != bytes.size() || !flushed) {
        const auto *file = qobject_cast<QFileDevice *>(m_device);
        m_error = QCoreApplication::translate("RecordingFile", "cannot write %1: %2")
                      .arg(m_fileName.isEmpty()
                               ? QCoreApplication::translate("RecordingFile", "the recording")
                               : m_fileName,
                           file ? writeFailure(*file) : m_device->errorString());
        // Comes after the message is built from the device. From here append() returns false at
        // once, so nothing is written behind the broken block.
        m_device = nullptr;
        if (m_file)
            m_file->close();
        return false;
    }
    // Counts whole blocks only; close() leaves the count alone, so it can still be asked for
    // afterwards.
    m_bytesWritten += written;
    return true;
}

void RecordingWriter::close()
{
    if (m_file)
        m_file->close();
    m_file.reset();
    // May point at the file just destroyed. A borrowed device is merely forgotten, not closed.
    m_device = nullptr;
}

// --- reader -------------------------------------------------------------------

RecordingReader::RecordingReader() = default;
RecordingReader::~RecordingReader() = default;

bool RecordingReader::looksLikeRecording(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    char magic[sizeof recording::kMagic];
    // Looks at the magic alone, so open() can still refuse the file for its version or a damaged
    // header.
    return file.read(magic, sizeof magic) == qint64(sizeof magic)
        && std::memcmp(magic, recording::kMagic, sizeof magic) == 0;
}

// Returns false so that callers can write "return fail(...)". The null device together with an
// error text is what next() reports as Stopped.
bool RecordingReader::fail(const QString &message)
{
    m_error = message;
    m_device = nullptr;
    return false;
}

bool RecordingReader::open(const QString &path)
{
    m_name = path;
    m_file = std::make_unique<QFile>(path);
    if (QFileInfo(path).isDir())
        return fail(QCoreApplication::translate("RecordingFile", "%1 is a folder, not a recording")
                        .arg(path));
    if (!m_file->open(QIODevice::ReadOnly))
        return fail(QCoreApplication::translate("RecordingFile", "cannot open %1: %2")
                        .arg(path, m_file->errorString()));
    return start(m_file.get());
}

// Also the way to read from a device that is not a file; it must stay valid while reading. All
// reading state is reset before the header is tried.
bool RecordingReader::start(QIODevice *device)
{
    if (m_name.isEmpty())
        m_name = QCoreApplication::translate("RecordingFile", "the recording");
    m_device = device;
    m_error.clear();
    m_recordsRead = 0;
    m_hasPending = false;
    m_damage = RecordingDamage();
    m_skipNote.clear();
    // The header block is read in two steps (the preamble gives its size),
    // so a large file that is not a recording is never read whole.
    QByteArray bytes = device->read(recording::kPreambleSize);
    RecordingHeader header;
    int used = 0;
    QString problem;
    recording::DecodeResult result = recording::decodeHeader(bytes, &header, &used, &problem);
    // decodeHeader() has already accepted the magic, version and length limit, so this second read
    // is bounded. A length of 100 fetches 104 more bytes, and the decoding is repeated on all 120.
    if (result == recording::DecodeResult::NeedMore && bytes.size() == recording::kPreambleSize) {
        const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + 12);
        bytes += device->read(qint64(length) + 4);
        result = recording::decodeHeader(bytes, &header, &used, &problem);
    }
    // Still too short after the second read means the input itself ended.
    if (result == recording::DecodeResult::NeedMore)
        problem = bytes.size() < int(sizeof recording::kMagic)
            ? QCoreApplication::translate("RecordingFile", "it is not a recording (too short)")
            : QCoreApplication::translate("RecordingFile", "it ends inside its header");
    if (result != recording::DecodeResult::Complete)
        return fail(QCoreApplication::translate("RecordingFile", "%1 cannot be played: %2")
                        .arg(m_name, problem));
    m_header = header;
    // The records start right behind the header block; rewind() seeks back to this offset.
    m_firstRecordOffset = used;
    m_offset = used;
    return true;
}

// Needs a file opened by path; a reader on a borrowed device gets false. It also works after the
// end or a stop, because these clear m_device but leave the file open.
bool RecordingReader::rewind()
{
    if (!m_file || !m_file->isOpen() || !m_file->seek(m_firstRecordOffset))
        return fail(
            QCoreApplication::translate("RecordingFile", "cannot go back to the start of %1")
                .arg(m_name));
    m_device = m_file.get();
    m_offset = m_firstRecordOffset;
    m_recordsRead = 0;
    m_hasPending = false;
    m_damage = RecordingDamage();
    m_skipNote.clear();
    m_error.clear();
    return true;
}

// Ends reading for good, until rewind() or a new start. m_offset still points at the start of the
// offending record, as fetch() does not move it: stopping at 900 in a file of 1000 bytes counts
// 100 skipped bytes. The size of a sequential device is not known, so nothing is added for one.
RecordingReader::Step RecordingReader::stop(const QString &message)
{
    m_error = QCoreApplication::translate("RecordingFile",
                                          "%1: stopped at record %2 (byte offset %3): %4")
                  .arg(m_name)
                  .arg(m_recordsRead + 1)
                  .arg(m_offset)
                  .arg(message);
    m_damage.stopped = true;
    m_damage.stopReason = m_error;
    ++m_damage.damagedRecords;
    // What the file holds from here on is not played.
    if (m_device && !m_device->isSequential())
        m_damage.skippedBytes += qMax<qint64>(0, m_device->size() - m_offset);
    m_device = nullptr;
    return Step::Stopped;
}

// Reads one record from the device into `bytes` and decodes it into `read`; the counting of
// records and offsets is left to next(). EndOfFile means that no byte followed the last record.
// After Damaged the device stands where the next record should begin, which the look-ahead in
// next() builds on. After Cut or BadLength no such position is known.
RecordingReader::Fetch RecordingReader::fetch(QByteArray *bytes, RecordedRead *read,
                                              QString *problem)
{
    bytes->resize(recording::kRecordHeadSize);
    const qint64 got = m_device->read(bytes->data(), recording::kRecordHeadSize);
    if (got == 0)
        return Fetch::EndOfFile;
    if (got < 0) {
        *problem = QCoreApplication::translate("RecordingFile", "cannot read: %1")
                       .arg(m_device->errorString());
        return Fetch::Cut;
    }
    if (got < recording::kRecordHeadSize) {
        *problem = QCoreApplication::translate("RecordingFile",
                                               "the file ends in the middle of a record");
        return Fetch::Cut;
    }
    // The length must be known before the rest can be read. It is not yet covered by a verified
    // check sum, so the limit is what bounds the resize below.
    const quint32 length = qFromLittleEndian<quint32>(bytes->constData() + 8);
    if (length > recording::kMaxRecordSize) {
        *problem = QCoreApplication::translate(
                       "RecordingFile", "damaged record: length %1 is beyond the limit of %2 bytes")
                       .arg(length)
                       .arg(recording::kMaxRecordSize);
        return Fetch::BadLength;
    }
    // A length of 5 leaves 9 bytes to read, data and check sum, for 21 in all.
    const int rest = int(length) + recording::kRecordTailSize;
    bytes->resize(recording::kRecordHeadSize + rest);
    if (m_device->read(bytes->data() + recording::kRecordHeadSize, rest) < rest) {
        *problem = QCoreApplication::translate("RecordingFile",
                                               "the file ends in the middle of a record");
        return Fetch::Cut;
    }
    qint64 used = 0;
    switch (recording::decodeRecord(bytes->constData(), bytes->size(), read, &used, problem)) {
    case recording::DecodeResult::Complete:
        return Fetch::Record;
    // The buffer holds exactly the size its length asks for, so this case is not expected.
    case recording::DecodeResult::NeedMore:
        *problem = QCoreApplication::translate("RecordingFile",
                                               "the file ends in the middle of a record");
        return Fetch::Cut;
    case recording::DecodeResult::Damaged:
        break;
    }
    return Fetch::Damaged;
}

// Gives one step at a time: a record, a skipped record, the end or a stop. `read` is filled on
// Read alone. Skipping needs one record of look-ahead, which is kept in m_pending and handed out
// by the following call.
RecordingReader::Step RecordingReader::next(RecordedRead *read)
{
    if (m_hasPending) {
        // The record read ahead after a skipped one.
        m_hasPending = false;
        *read = m_pending;
        ++m_recordsRead;
        // The size is worked out from the data because m_buffer still holds the damaged record.
        m_offset += recording::kRecordHeadSize + read->bytes.size() + recording::kRecordTailSize;
        return Step::Read;
    }
    // Without a device the error text tells the two endings apart, so further calls repeat the
    // same answer.
    if (!m_device)
        return m_error.isEmpty() ? Step::End : Step::Stopped;

    QString problem;
    switch (fetch(&m_buffer, read, &problem)) {
    case Fetch::Record:
        ++m_recordsRead;
        m_offset += m_buffer.size();
        return Step::Read;
    case Fetch::EndOfFile:
        m_device = nullptr;
        return Step::End;
    // Neither case shows where another record would start, so there is nothing to skip to.
    case Fetch::Cut:
    case Fetch::BadLength:
        return stop(problem);
    case Fetch::Damaged:
        break;
    }

    // The record is damaged. Its length is taken as intact when the next
    // record starts where it says (it reads whole with a good check sum) or
    // the file ends exactly there; the damaged record is then skipped.
    // Otherwise nothing after it can be trusted, and reading stops.
    QString nextProblem;
    // Uses a buffer of its own, since the size of the damaged record in m_buffer is needed below.
    // A damaged record of 21 bytes at offset 120 is skipped if a good one starts at 141 or the
    // file ends there. Two damaged records in a row stop the reading.
    const Fetch after = fetch(&m_lookahead, &m_pending, &nextProblem);
    if (after != Fetch::Record && after != Fetch::EndOfFile)
        return stop(
            QCoreApplication::translate("RecordingFile", "damaged record: %1").arg(problem));
    const qint64 size = m_buffer.size();
    // Kept apart from m_error, as an error text would turn the later End into Stopped.
    m_skipNote
        = QCoreApplication::translate(
              "RecordingFile", "%1: skipped damaged record %2 (byte offset %3, %4 bytes): %5")
              .arg(m_name)
              .arg(m_recordsRead + 1)
              .arg(m_offset)
              .arg(size)
              .arg(problem);
    // Skipped records count too, so the numbers in messages are positions in the file.
    ++m_recordsRead;
    m_offset += size;
    ++m_damage.damagedRecords;
    m_damage.skippedBytes += size;
    if (after == Fetch::Record)
        m_hasPending = true;
    else
        m_device = nullptr; // the file ends after the skipped record
    return Step::Skipped;
}

// For callers that want just the good records. The loop ends because a skip uses up a record.
// m_skipNote keeps the last skip alone, while m_damage adds them all up.
RecordingReader::Step RecordingReader::nextRead(RecordedRead *read)
{
    Step step;
    while ((step = next(read)) == Step::Skipped) {
    }
    return step;
}

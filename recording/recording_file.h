#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QtGlobal>

#include <memory>

class QFile;
class QIODevice;

// A recording: what a device sent, read by read, with each read's time, so
// that it can be played back into the engine (or onto a link) exactly as it
// arrived. The layout is described in docs/recording-format.md.
//
// All integers are little-endian. A file is:
//   magic "VELAREC\n" (8 bytes), format version (u16), reserved (u16, 0),
//   header length (u32), header (UTF-8 JSON object), CRC-32 of the header (u32),
//   then records until the end of the file:
//     time (i64, microseconds since the start), length (u32), the bytes,
//     CRC-32 (u32) over the time, the length and the bytes.
namespace recording {

constexpr char kMagic[8] = {'V', 'E', 'L', 'A', 'R', 'E', 'C', '\n'};
constexpr quint16 kFormatVersion = 1;
constexpr int kPreambleSize = 16;   // magic, version, reserved, header length
constexpr int kRecordHeadSize = 12; // time, length
constexpr int kRecordTailSize = 4;  // CRC-32
// Larger headers or records are taken for damage: a device read is at most
// a few kilobytes, and an anchor configuration with its dump far below this.
constexpr quint32 kMaxHeaderSize = 4 * 1024 * 1024;
constexpr quint32 kMaxRecordSize = 1024 * 1024;

// The file name extension of recordings (without the dot).
inline QString fileSuffix()
{
    return QStringLiteral("velarec");
}

} // namespace recording

// What the header says about a recording.
struct RecordingHeader
{
    QDateTime startUtc;           // when the first byte could have arrived
    QString source;               // port name or TCP peer ("host:port")
    QByteArray anchorConfig;      // the anchor configuration file in force, as its XML text
    QByteArray configurationDump; // the device's configuration dump, when one was read

    bool operator==(const RecordingHeader &other) const;
};

// One read of the device.
struct RecordedRead
{
    qint64 timeUs = 0; // since the start of the recording
    QByteArray bytes;
};

// Pure encoding and decoding, shared by the writer, the reader, the tests and
// the fuzzer.
namespace recording {

// The preamble and header block.
QByteArray encodeHeader(const RecordingHeader &header);
// One record.
QByteArray encodeRecord(qint64 timeUs, const char *data, int size);
quint32 crc32Of(const char *data, qint64 size, quint32 start = 0);

enum class DecodeResult {
    Complete, // a whole, intact record (or header) was decoded
    NeedMore, // the bytes end inside it
    Damaged,  // it cannot be right (bad length, check sum, magic or version)
};

// Decodes the header from the start of `bytes`: on Complete `*used` is the
// header block's size; on Damaged `*error` says what is wrong.
DecodeResult decodeHeader(const QByteArray &bytes, RecordingHeader *header, int *used,
                          QString *error);
// Decodes one record from `data`: on Complete `*used` is its size.
DecodeResult decodeRecord(const char *data, qint64 size, RecordedRead *read, qint64 *used,
                          QString *error);

} // namespace recording

// Writes a recording. Each record goes out whole and is flushed to the file
// at once, so a program that dies mid-recording leaves a file that reads up
// to its last complete read.
class RecordingWriter
{
public:
    RecordingWriter();
    ~RecordingWriter();
    RecordingWriter(const RecordingWriter &) = delete;
    RecordingWriter &operator=(const RecordingWriter &) = delete;

    // Creates `path`, which must not exist yet (a recording is never
    // overwritten), with its folder when that is missing, and writes the
    // header. False, with the reason in errorString(), when that fails.
    bool create(const QString &path, const RecordingHeader &header);
    // Writes onto an open device instead (standard output, a buffer).
    bool start(QIODevice *device, const RecordingHeader &header);

    // Appends one read; reads larger than the record limit become several
    // records with the same time. False once a write failed.
    bool append(qint64 timeUs, const char *data, qint64 size);
    bool append(qint64 timeUs, const QByteArray &bytes)
    {
        return append(timeUs, bytes.constData(), bytes.size());
    }
    void close();

    bool isOpen() const { return m_device != nullptr; }
    QString fileName() const { return m_fileName; }
    qint64 bytesWritten() const { return m_bytesWritten; }
    QString errorString() const { return m_error; }

private:
    bool writeAll(const QByteArray &bytes);

    std::unique_ptr<QFile> m_file;
    QIODevice *m_device = nullptr;
    QString m_fileName;
    qint64 m_bytesWritten = 0;
    QString m_error;
};

// What damage a reader met: records it could not play, skipped or not, and
// the bytes of the file that were not played.
struct RecordingDamage
{
    // Records skipped because they were damaged while their length was
    // intact, plus the record where reading stopped (when it did).
    qint64 damagedRecords = 0;
    // Bytes not played: the skipped records and, after a stop, everything
    // from the stop to the end of the file (when its size is known).
    qint64 skippedBytes = 0;
    // Reading stopped before the end (a cut file, a damaged length).
    bool stopped = false;
    QString stopReason;

    bool any() const { return damagedRecords > 0 || stopped; }
};

// Reads a recording record by record, never more than two records in memory.
// A record whose check sum or time is wrong while its length is intact (the
// next record follows where the length says, or the file ends there) is
// skipped and named; a file that is cut, or whose damage leaves no next
// record to be found, reads up to the damage, and stopReason() then says
// where it stopped.
class RecordingReader
{
public:
    enum class Step {
        Read,    // *read holds the next read
        Skipped, // a damaged record was skipped (see skipNote()); call next() again
        End,     // the file ended after the last record
        Stopped, // a cut record or damage that cannot be skipped: see stopReason()
    };

    RecordingReader();
    ~RecordingReader();
    RecordingReader(const RecordingReader &) = delete;
    RecordingReader &operator=(const RecordingReader &) = delete;

    // Opens the file and reads its header. False, with a message in
    // errorString() that a user can act on, when it cannot be read or is not
    // a recording of a version this program reads.
    bool open(const QString &path);
    // Reads from an open device (a buffer, standard input).
    bool start(QIODevice *device);
    // Goes back to the first record; the damage counts start afresh.
    bool rewind();

    Step next(RecordedRead *read);
    // Reads on to the next read, past any skipped record: Read, End or
    // Stopped.
    Step nextRead(RecordedRead *read);

    const RecordingHeader &header() const { return m_header; }
    QString errorString() const { return m_error; }
    // Where reading stopped, in words, with the record number and byte offset.
    QString stopReason() const { return m_error; }
    // The record skipped last, in words, with its number, byte offset and
    // length.
    QString skipNote() const { return m_skipNote; }
    const RecordingDamage &damage() const { return m_damage; }
    // Records read so far (skipped ones included), and the offset of the
    // next one in the file.
    qint64 recordsRead() const { return m_recordsRead; }
    qint64 offset() const { return m_offset; }

    // True when the file starts like a recording (its magic), whatever
    // follows; for programs that take either raw bytes or a recording.
    static bool looksLikeRecording(const QString &path);

private:
    // How reading one record ended.
    enum class Fetch { Record, Damaged, EndOfFile, Cut, BadLength };
    // Reads one whole record into `bytes`; on Damaged `problem` says why.
    Fetch fetch(QByteArray *bytes, RecordedRead *read, QString *problem);
    bool fail(const QString &message);
    Step stop(const QString &message);

    std::unique_ptr<QFile> m_file;
    QIODevice *m_device = nullptr;
    QString m_name;
    RecordingHeader m_header;
    qint64 m_firstRecordOffset = 0;
    qint64 m_offset = 0;
    qint64 m_recordsRead = 0;
    QByteArray m_buffer;
    QByteArray m_lookahead;
    // A record read ahead to check that a damaged one's length was intact.
    RecordedRead m_pending;
    bool m_hasPending = false;
    RecordingDamage m_damage;
    QString m_skipNote;
    QString m_error;
};

#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The connection manager's decision on the serial bytes, without a port:
// which bytes belong to the device's answer to a command (the
// acknowledgement, the configuration dump) and which are range reports for
// the engine. LinkManager::takeLinkBytes() feeds it and carries out what it
// decides (signals, the device parameters, the engine's intake); the fuzzer
// and the tests drive it directly.
//
// The decision follows the byte stream, not the reads: a port (a USB serial
// adapter above all) cuts the stream anywhere, so whatever a read holds
// decides nothing. Bytes whose meaning the next read settles (a line whose
// end has not arrived, the start of a possible "$setok") are held back until
// then. Cut the same stream anywhere and the same acknowledgements, the same
// dump texts and the same report bytes, in the same order, come out.
//
// While capturing, the device's answer is read line by line:
//   - "$setok" is the acknowledgement. After the acknowledgement of a
//     configuration request every byte belongs to the dump, up to and
//     including its "END".
//   - Without an acknowledgement first, the first complete line that holds
//     one of the dump's marker strings starts the dump (the device printed
//     it unasked, or the acknowledgement was lost); lines before it that
//     hold neither a marker nor a report are dropped.
//   - A line that holds "mc " is a range report: from the "mc " on, the
//     bytes go to the engine and capture ends, unless a dump is being
//     collected: there a line that starts with "mc " goes to the engine and
//     the dump goes on.
//   - After "END" the bytes go to the engine again.
// Outside capture every byte goes to the engine; while a command's
// acknowledgement is still pending the stream is watched for it, and after
// that of a configuration request the dump that follows is collected.
struct ReplyCaptureState
{
    bool capturing = true;               // bytes are read as the device's answer
    bool acknowledgementPending = false; // a command went out, no "$setok" yet
    bool dumpRequested = false;          // that command asked for the dump
    bool inDump = false;                 // collecting the dump (capturing only)
    QByteArray dump;                     // the dump collected so far, as received
    bool dumpLineStart = true;           // the next dump byte starts a line
    bool dumpReportLine = false;         // the current dump line is a report
    QByteArray held;                     // bytes the next read decides
};

struct ReplyCaptureStep
{
    // Acknowledgements received ("$setok" each time).
    QStringList acknowledgements;
    // Dumps that reached "END", as text, in the order they ended.
    QStringList completedDumps;
    // How often capture ended: the engine takes the port's bytes from then on.
    int captureEnds = 0;
    // Bytes that belong to the engine, in stream order.
    QByteArray reportBytes;
};

namespace ReplyCapture {
// A line held back without its line feed is noise once it is this long: it
// is dropped but for the bytes that might start a marker. Report and dump
// lines are shorter than 120 bytes.
constexpr int kHeldLineLimit = 1024;
// A dump that grew this long without "END" is abandoned. Real dumps hold
// under a kilobyte.
constexpr int kDumpLimit = 16 * 1024;
} // namespace ReplyCapture

// Whether the connection manager may need the serial bytes at all: false
// outside capture with nothing awaited and nothing held back. Cheap, for
// every read.
bool mayNeedSerialBytes(const ReplyCaptureState &state);

// Whether the serial bytes just read (`available`) must pass through
// takeSerialBytes(); when false they are all range reports, passed on whole
// to the engine. Outside capture that is so unless the bytes hold a "$"
// that may start an awaited acknowledgement, or bytes were held back.
bool wantsSerialBytes(const ReplyCaptureState &state, const QByteArray &available);

// The next bytes of the serial stream.
ReplyCaptureStep takeSerialBytes(ReplyCaptureState &state, const QByteArray &bytes);

// The dump text as collected: NUL bytes (line noise) left out, decoded as
// UTF-8.
QString dumpText(const QByteArray &dump);

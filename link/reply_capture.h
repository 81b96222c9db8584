#pragma once

#include <QByteArray>
#include <QString>

// The connection manager's decision on one chunk of serial bytes, without a
// port: whether the chunk belongs to the device's answer to a command (the
// acknowledgement, the configuration dump) or to the range reports that the
// engine reads. SerialConnection::readData() feeds it and carries out what it
// decides (signals, the device parameters); the fuzzer drives it directly.
struct ReplyCaptureState
{
    bool capturing = true;               // chunks are the device's answer
    bool acknowledgementPending = false; // a command went out, no "$setok" yet
    bool dumpRequested = false;          // that command asked for the dump
    QString buffer;                      // the dump collected so far
};

struct ReplyCaptureStep
{
    // The acknowledgement as received, when the chunk held one.
    QString acknowledgement;
    // The collected dump reached "END": parse `dumpText`.
    bool dumpComplete = false;
    QString dumpText;
    // Capture ended with this chunk: the engine takes the port's bytes now.
    bool captureEnded = false;
};

// A chunk read (consumed) while capturing.
ReplyCaptureStep takeCaptureChunk(ReplyCaptureState &state, const QByteArray &chunk);

// A chunk looked at (not consumed) while not capturing: only a late
// acknowledgement matters; for a requested dump it re-arms capture.
ReplyCaptureStep watchReportChunk(ReplyCaptureState &state, const QByteArray &chunk);

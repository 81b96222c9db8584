#pragma once

#include "sim/fault_plan.h"
#include "sim/report_stream.h"

#include <QString>
#include <QStringList>

// Everything the command line of vela-sim can set.
struct SimOptions
{
    bool useTcp = false;
    QString tcpHost;
    quint16 tcpPort = 0;

    velasim::ReportStreamConfig stream;

    bool fast = false;
    bool streamNow = false;
    bool verbose = false;
    qint64 count = -1; // reports to send; -1: until stopped
    QString truthPath;
    // --output: reports go to this file ("-": standard output) instead of a
    // pseudo-terminal; empty: not asked for.
    QString outputPath;
    // --record: reports go into a new recording, timed by the simulated
    // clock; empty: not asked for.
    QString recordPath;
    // --replay: a recording is played onto the link instead of simulated
    // reports, at replaySpeed times its pace (0: as fast as the link takes
    // it), from the start again at its end with replayLoop.
    QString replayPath;
    double replaySpeed = 1.0;
    bool replayLoop = false;
    // What the options accepted but the user should know (anchors left out).
    QStringList warnings;

    int dumpWrites = 4;
    int ackPauseMs = 60;
    int chunkPauseMs = 25;

    velasim::FaultOptions faults;
};

enum class OptionsOutcome {
    Run,
    ShowHelp,
    Invalid,
};

// Reads the arguments (the program name first). On ShowHelp `message` holds
// the help text; on Invalid it holds what is wrong.
OptionsOutcome parseSimOptions(const QStringList &arguments, SimOptions *options, QString *message);

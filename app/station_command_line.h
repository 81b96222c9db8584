#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>

// The station's command line:
//   veladisplay [--workdir DIR] [--connect serial:PATH|tcp-listen:PORT | --replay FILE]
//               [--no-resume]
//   veladisplay --help | --version
//
// It is read twice. Before the application object exists (readBeforeStart)
// for what must happen first: --help and --version print without needing a
// display, and --workdir must be the current folder before the station
// loads its configuration files. Qt's own options (-platform, -style, ...)
// are still in the arguments then, so options this parser does not know are
// passed over. Once the application object has taken its own options out,
// checkAfterStart() rejects whatever is left unknown.
struct StationCommandLine
{
    Q_DECLARE_TR_FUNCTIONS(StationCommandLine)

public:
    enum class Outcome {
        Run,
        Print, // print `message` on standard output and end successfully
        Error, // the command line is unusable; `message` says why
    };

    enum class Connection {
        None,
        Serial,    // serial:PATH
        TcpListen, // tcp-listen:PORT
    };

    QString workdir; // empty: the current folder
    Connection connection = Connection::None;
    QString serialPath;
    quint16 tcpPort = 0;
    QString replayPath; // --replay, absolute; empty: none
    // --no-resume: the device link and the publishing that were on at the
    // last close stay off.
    bool noResume = false;
};

// The arguments of main() as the toolkit would decode them.
QStringList stationArguments(int argc, char **argv);

// Reads the arguments (program name first), tolerating unknown options.
StationCommandLine::Outcome readBeforeStart(const QStringList &arguments,
                                            StationCommandLine *commandLine, QString *message);

// Checks the arguments left once the toolkit took its own options out.
StationCommandLine::Outcome checkAfterStart(const QStringList &arguments, QString *message);

// The folder named by --workdir: a leading "~" stands for the home folder
// (desktop menu entries cannot expand it themselves).
QString expandWorkdir(const QString &path);

// Whether the working folder is there or can be made, without making
// anything (before the command line is known to be good). False, with the
// reason in `message`, when it cannot be used.
bool workdirCanBeUsed(const QString &path, QString *message);

// Creates the working folder and its Logs/ folder when missing and makes it
// the current folder. False, with the reason in `message`, when it cannot.
bool enterWorkdir(const QString &path, QString *message);

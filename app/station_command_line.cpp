/*
 * Turns the program's arguments into a StationCommandLine and prepares the working folder. Both
 * parsing passes build a fresh parser from the same option table: the first extracts values and
 * passes over unknown options, the second stores nothing and only rejects leftovers. The folder
 * functions share one expansion of "~", with a check that creates nothing kept apart from the step
 * that creates and enters the folder. Failures come back as a return value with a translated
 * reason in `message`.
 */
#include "app/station_command_line.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include "link/listening_port.h"
#include "vela_version.h"

namespace {

// These must stay arrays, not pointers: parseConnection() takes their length from sizeof, which
// counts the closing null. "serial:" has size 8, so 7 characters are skipped.
const char kSerialPrefix[] = "serial:";
const char kTcpListenPrefix[] = "tcp-listen:";

// The one table for both passes, so they cannot disagree on what is known. The members also serve
// as the keys for isSet() and value(). The texts are translated when the object is built, so a
// translation has to be installed before that to show.
struct StationOptions
{
    // An ordinary option: parse() only records it, and readBeforeStart() decides what to print.
    QCommandLineOption help{{QStringLiteral("h"), QStringLiteral("help")},
                            StationCommandLine::tr("Shows this help.")};
    QCommandLineOption version{{QStringLiteral("v"), QStringLiteral("version")},
                               StationCommandLine::tr("Shows the version.")};
    QCommandLineOption workdir{
        QStringLiteral("workdir"),
        StationCommandLine::tr("Working folder for the configuration files (VELAview_config.xml, "
                               "VELAtag_config.xml, VELAanc_config.xml) and the Logs/ folder; "
                               "created when missing. A leading ~ stands for the home folder. "
                               "Default: the current folder."),
        QStringLiteral("DIR")};
    QCommandLineOption connect{
        QStringLiteral("connect"),
        StationCommandLine::tr("Connects once the window is up, as the settings panel's Connect "
                               "buttons do: serial:PATH opens that serial port, tcp-listen:PORT "
                               "waits for a networked device on that TCP port."),
        QStringLiteral("serial:PATH|tcp-listen:PORT")};
    QCommandLineOption replay{
        QStringLiteral("replay"),
        StationCommandLine::tr("Plays the recording FILE (.velarec) once the window is up, as "
                               "\"Replay…\" does."),
        QStringLiteral("FILE")};

    QCommandLineOption noResume{
        QStringLiteral("no-resume"),
        StationCommandLine::tr("Does not reconnect to the device nor resume publishing, which "
                               "the station otherwise does when they were on at the last "
                               "close.")};

    void addTo(QCommandLineParser *parser) const
    {
        parser->setApplicationDescription(StationCommandLine::tr(
            "VELA Display: the display and control station of a UWB real-time location "
            "system.\n"
            "\n"
            "It reads and writes its three configuration files in its working folder and "
            "writes log files into its Logs/ folder. Started from the desktop menu, the "
            "working folder is ~/VELADisplay.\n"
            "\n"
            "Qt's own options (-platform, -style, ...) are accepted as well.\n"
            "\n"
            "SIGHUP, SIGINT and SIGTERM end the station as closing its window does: the "
            "configuration files are saved.\n"
            "\n"
            "Exit status: 0 after a normal end, 1 when the working folder cannot be used, "
            "2 for a bad command line."));
        // Single-dash words are Qt's own options: -platform must not read
        // as -p -l -a ... (nor -reverse as -v).
        parser->setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser->addOptions({help, version, workdir, connect, replay, noResume});
    }
};

// Splits the --connect value at its prefix, which is matched case-sensitively. The connection
// fields are written only once the value is accepted, and `message` only when it is refused.
// "serial:/dev/ttyUSB0" gives Serial with "/dev/ttyUSB0"; "tcp-listen:8080" gives TcpListen with
// 8080.
bool parseConnection(const QString &text, StationCommandLine *commandLine, QString *message)
{
    if (text.startsWith(QLatin1String(kSerialPrefix))) {
        const QString path = text.mid(int(sizeof kSerialPrefix) - 1);
        if (path.isEmpty()) {
            *message = StationCommandLine::tr("--connect serial: needs the path of a serial port");
            return false;
        }
        commandLine->connection = StationCommandLine::Connection::Serial;
        commandLine->serialPath = path;
        return true;
    }
    if (text.startsWith(QLatin1String(kTcpListenPrefix))) {
        quint16 port = 0;
        // The text after the 11 characters of the prefix must parse as a port. The whole value,
        // prefix included, is quoted in the message.
        if (!ListeningPort::parse(text.mid(int(sizeof kTcpListenPrefix) - 1), &port)) {
            *message = StationCommandLine::tr(
                           "--connect tcp-listen: needs a port number from 0 to 65535, not \"%1\"")
                           .arg(text);
            return false;
        }
        commandLine->connection = StationCommandLine::Connection::TcpListen;
        commandLine->tcpPort = port;
        return true;
    }
    *message = StationCommandLine::tr("--connect takes serial:PATH or tcp-listen:PORT, not \"%1\"")
                   .arg(text);
    return false;
}

} // namespace

QStringList stationArguments(int argc, char **argv)
{
    QStringList arguments;
    // Works on the raw argv and so needs no application object. The program name stays at index 0,
    // where the parser expects it and skips it.
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    return arguments;
}

// The checks run in order and the first that applies decides: help, version, repeated options,
// --workdir, --connect, --replay. On Error the fields read so far remain set, for example workdir
// when --connect is bad, so commandLine should be used only after Run.
StationCommandLine::Outcome readBeforeStart(const QStringList &arguments,
                                            StationCommandLine *commandLine, QString *message)
{
    QCommandLineParser parser;
    const StationOptions options;
    options.addTo(&parser);
    // Unknown options are left for checkAfterStart(): they may be Qt's.
    parser.parse(arguments);

    // Tested before the values are looked at, so --help prints even beside an unusable --connect.
    if (parser.isSet(options.help)) {
        if (QCoreApplication::instance()) {
            *message = parser.helpText();
        } else {
            // The help text names the program through the application
            // object; a plain one will do, no display is needed for it.
            int count = 1;
            // A writable array, because argv is not const. The count and the names are declared
            // before the application object since it refers to them for as long as it lives; it is
            // gone at the end of this block.
            char name[] = "veladisplay";
            char *names[] = {name, nullptr};
            const QCoreApplication core(count, names);
            *message = parser.helpText();
        }
        return StationCommandLine::Outcome::Print;
    }
    if (parser.isSet(options.version)) {
        *message = QStringLiteral("veladisplay " VELA_VERSION "\n");
        return StationCommandLine::Outcome::Print;
    }
    // value() returns the last one given, so without this test an earlier folder or connection
    // would be dropped without a word.
    if (parser.values(options.workdir).size() > 1 || parser.values(options.connect).size() > 1) {
        *message = StationCommandLine::tr("--workdir and --connect may each be given once");
        return StationCommandLine::Outcome::Error;
    }
    if (parser.isSet(options.workdir)) {
        commandLine->workdir = parser.value(options.workdir);
        // "--workdir=" counts as set but has an empty value, which would otherwise read as "use
        // the current folder".
        if (commandLine->workdir.isEmpty()) {
            *message = StationCommandLine::tr("--workdir needs a folder");
            return StationCommandLine::Outcome::Error;
        }
    }
    commandLine->noResume = parser.isSet(options.noResume);
    // The parsing runs only when the option is present, and it has already filled `message` when
    // it fails.
    if (parser.isSet(options.connect)
        && !parseConnection(parser.value(options.connect), commandLine, message))
        return StationCommandLine::Outcome::Error;
    // Started in /home/u with "--replay a.velarec --workdir w", the stored path is
    // /home/u/a.velarec, wherever the station moves afterwards.
    if (parser.isSet(options.replay)) {
        if (parser.values(options.replay).size() > 1 || parser.value(options.replay).isEmpty()
            || parser.isSet(options.connect)) {
            *message = StationCommandLine::tr("--replay takes one file and goes without --connect");
            return StationCommandLine::Outcome::Error;
        }
        // Named from the folder the station was started in, before
        // --workdir changes it.
        commandLine->replayPath = QFileInfo(parser.value(options.replay)).absoluteFilePath();
    }
    return StationCommandLine::Outcome::Run;
}

StationCommandLine::Outcome checkAfterStart(const QStringList &arguments, QString *message)
{
    QCommandLineParser parser;
    const StationOptions options;
    options.addTo(&parser);
    // Unlike in the first pass, the result counts here: parse() is false for an unknown option or
    // a missing value.
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return StationCommandLine::Outcome::Error;
    }
    // The station takes no bare words. The first pass does not look at them, so this is where they
    // are refused, naming the first one.
    if (!parser.positionalArguments().isEmpty()) {
        *message = StationCommandLine::tr("unexpected argument \"%1\"")
                       .arg(parser.positionalArguments().first());
        return StationCommandLine::Outcome::Error;
    }
    return StationCommandLine::Outcome::Run;
}

QString expandWorkdir(const QString &path)
{
    if (path == QLatin1String("~"))
        return QDir::homePath();
    // Only the "~" is cut, so "~/vela" becomes the home folder plus "/vela". "~name/x" matches
    // neither test and is returned unchanged.
    if (path.startsWith(QLatin1String("~/")))
        return QDir::homePath() + path.mid(1);
    return path;
}

bool workdirCanBeUsed(const QString &path, QString *message)
{
    // Nothing is created here: the nearest folder that exists must be one
    // in which the rest can be made (or the working folder itself).
    const QString folder = QFileInfo(expandWorkdir(path)).absoluteFilePath();
    QFileInfo existing(folder);
    // Climbs one folder at a time: for /data/a/b with only /data present it goes to /data/a, then
    // stops at /data. exists() follows links, so a dangling link looks missing; the isSymLink()
    // test stops there, since no folder can be made under that name. The root ends the climb in
    // any case.
    while (!existing.exists() && !existing.isSymLink() && !existing.isRoot())
        existing = QFileInfo(existing.absolutePath());
    // A parent must be writable for the rest to be created in it. The working folder itself passes
    // without that test, and enterWorkdir() reports it if Logs cannot be made there. A file or a
    // dangling link fails isDir().
    const bool usable
        = existing.isDir() && (existing.absoluteFilePath() == folder || existing.isWritable());
    if (!usable)
        *message
            = StationCommandLine::tr("cannot create the working folder %1 with its Logs folder")
                  .arg(QDir::toNativeSeparators(folder));
    return usable;
}

// A relative path is resolved against the current folder, which this function changes: calling it
// twice with "w" would end in w/w.
bool enterWorkdir(const QString &path, QString *message)
{
    const QString folder = expandWorkdir(path);
    QDir dir(folder);
    // Creates missing parents too, so this one call makes the working folder and Logs, and it
    // succeeds when both exist. It comes before setCurrent(), which needs the folder to be there.
    if (!dir.mkpath(QStringLiteral("Logs"))) {
        *message
            = StationCommandLine::tr("cannot create the working folder %1 with its Logs folder")
                  .arg(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        *message = StationCommandLine::tr("cannot enter the working folder %1")
                       .arg(QDir::toNativeSeparators(QFileInfo(folder).absoluteFilePath()));
        return false;
    }
    return true;
}

/*
 * Turns vela-locate's command line into a LocateOptions, or into a message with an outcome that
 * tells the caller to show help, report an error or run. The options are declared first and parsed
 * in one go, then read group by group, and the first problem found ends the work. The input kind
 * is settled before the options that depend on it, such as --speed, --record and --bind, are
 * checked. The MQTT settings come last, because a run without --mqtt returns before them. The
 * filter names live in one table that serves both parsing and printing.
 */
#include "tools/vela-locate/locate_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QHostAddress>

#include "link/listening_port.h"
#include "vela_version.h"

#include <cmath>

namespace {

// Where these prefixes are cut off, sizeof also counts the closing zero byte, hence the minus one:
// "serial:" has 7 characters and a sizeof of 8.
const char kSerialPrefix[] = "serial:";
const char kTcpListenPrefix[] = "tcp-listen:";

// Sorts INPUT by its form alone and opens nothing. Whatever is neither empty, "-" nor one of the
// two prefixes is taken as a file path, so a file whose name starts with "serial:" has to be given
// as "./serial:...". On false, message holds the reason.
bool parseInput(const QString &text, LocateOptions *options, QString *message)
{
    if (text.isEmpty() || text == QLatin1String("-")) {
        options->input = LocateOptions::InputKind::StandardInput;
        return true;
    }
    if (text.startsWith(QLatin1String(kSerialPrefix))) {
        options->input = LocateOptions::InputKind::Serial;
        // "serial:/dev/ttyUSB0" leaves "/dev/ttyUSB0". The bare prefix leaves an empty path, which
        // is refused below.
        options->inputPath = text.mid(int(sizeof kSerialPrefix) - 1);
        if (options->inputPath.isEmpty()) {
            *message = QStringLiteral("serial: needs the path of a serial port");
            return false;
        }
        return true;
    }
    if (text.startsWith(QLatin1String(kTcpListenPrefix))) {
        // The station's own rule (link/listening_port): plain digits, 0 to
        // 65535, 0 for any free port.
        quint16 port = 0;
        // The port is parsed into a local variable, so options keeps its old port when the text is
        // refused.
        if (!ListeningPort::parse(text.mid(int(sizeof kTcpListenPrefix) - 1), &port)) {
            *message = QStringLiteral("tcp-listen: needs a port number from 0 to 65535, not \"%1\"")
                           .arg(text);
            return false;
        }
        options->input = LocateOptions::InputKind::TcpListen;
        options->tcpPort = port;
        return true;
    }
    // Whether the file exists, and whether it holds raw bytes or a recording, is not looked at
    // here, so a wrong name is not reported by this function.
    options->input = LocateOptions::InputKind::File;
    options->inputPath = text;
    return true;
}

} // namespace

namespace {
// By LocationFilter's values.
const char *const kFilterOptionNames[] = {"none", "average", "average-ex", "kalman"};
// The count is taken from the table itself, so the assertion below stops the build when a filter
// is added to or removed from LocationFilter without its name here. It compares counts only: the
// order of the names has to be kept by hand.
constexpr int kFilterOptions = int(sizeof kFilterOptionNames / sizeof kFilterOptionNames[0]);
static_assert(kFilterOptions == kLocationFilterKinds, "one option name per filter");
} // namespace

// A name's place in the list equals its LocationFilter value. parseLocateOptions relies on this
// when it turns the index of a match back into a filter, so the list must not be sorted or
// shortened.
QStringList filterOptionNames()
{
    QStringList names;
    for (const char *name : kFilterOptionNames)
        names << QString::fromLatin1(name);
    return names;
}

// The range test keeps a value cast from a number outside the enumeration from reading past the
// table; such a value gives "unknown". The returned text is a literal and never has to be freed.
const char *filterOptionName(LocationFilter filter)
{
    const int index = int(filter);
    return index >= 0 && index < kFilterOptions ? kFilterOptionNames[index] : "unknown";
}

// Values go into options as they are read, so after Error it can be partly filled and should not
// be used for a run. Options that are not given mostly leave the caller's defaults in place. With
// Help, message holds text to show rather than a complaint; with Run, it has nothing to say.
OptionsOutcome parseLocateOptions(const QStringList &arguments, LocateOptions *options,
                                  QString *message)
{
    QCommandLineParser parser;
    // The exit statuses are written out here by hand and must stay in step with exit_status.h,
    // including the order of precedence in status(). The signal statuses are 128 plus the signal's
    // number: SIGHUP is 1, SIGINT 2 and SIGTERM 15, which gives 129, 130 and 143.
    parser.setApplicationDescription(QStringLiteral(
        "Runs the VELA Display location engine without a screen and prints what it\n"
        "computes as JSON Lines on standard output, one event per line:\n"
        "anchor, range, pos, nofix, stats, status, device (serial input only),\n"
        "forget (a tag not heard for --forget-after seconds) and, with --quiet, a\n"
        "closing summary.\n"
        "\n"
        "Every report of a tag ends as one pos event, the position shown for it (the\n"
        "filter's output) with \"accuracy\", the radius in metres of the horizontal\n"
        "circle around it that holds the true position with 95 % probability, or as\n"
        "one nofix event with its reason. Both carry \"t\", when the report came in:\n"
        "seconds since 1970-01-01 00:00 UTC, to the microsecond; the time it was\n"
        "read (a serial port, a TCP device, a file or standard input) or recorded\n"
        "(a recording). In the summary, positions and no_position add up to\n"
        "reports; discarded_lines counts the lines that were no usable report.\n"
        "\n"
        "INPUT is a file of raw device bytes or a recording (.velarec, recognised by\n"
        "its header), \"-\" or nothing for standard input,\n"
        "serial:PATH for a serial port (opened as the station opens it: \"$rboot\",\n"
        "the configuration dump, then range reports) or tcp-listen:PORT to accept\n"
        "a networked device as the station's TCP input does. tcp-listen listens on\n"
        "every interface of the machine (--bind limits it to one address) and runs\n"
        "until SIGINT or SIGTERM; port 0 takes a free port, named on standard error.\n"
        "\n"
        "A range event has no \"power\" when the report carried none; anchors that\n"
        "a report has no range for give no event. What the --anchors file holds that\n"
        "is not taken as it stands is named on standard error with its line: an\n"
        "anchor whose coordinate is not a finite number is left out of every\n"
        "position (its anchor event has null for that coordinate), an ID outside\n"
        "0 to 7 is skipped, a second element for one ID replaces the first, and a\n"
        "coordinate left out is 0. The engine's own debug output is off unless\n"
        "--verbose is given.\n"
        "\n"
        "A recording is processed as fast as possible unless --speed is given; its\n"
        "anchor configuration is used unless --anchors is given. A damaged record\n"
        "whose length is intact is skipped and named on standard error; a cut\n"
        "recording, or damage after which no next record can be found, is\n"
        "processed up to there. --record FILE records a serial or TCP input into a\n"
        "new recording while it is processed.\n"
        "\n"
        "The program ends at the end of a file or of standard input, when a serial\n"
        "port closes or its device goes away, and on SIGHUP, SIGINT or SIGTERM. A\n"
        "run ended by a signal has \"interrupted\":true in its summary.\n"
        "\n"
        "Exit status:\n"
        "  0    the input ended and nothing below happened\n"
        "  1    an error, named on standard error\n"
        "  2    a bad command line\n"
        "  3    the recording had damaged records or was cut (0 with --lenient)\n"
        "  4    the serial device went away\n"
        "  5    with --mqtt: the broker was never reached during the run\n"
        "  129, 130, 143  SIGHUP, SIGINT or SIGTERM ended the run\n"
        "When more than one applies: 1, then a signal, then 4, 5 and 3."));
    // Help and version are declared as ordinary options, so the parser neither prints nor exits by
    // itself when it meets them; the code after parse() answers them.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Shows this help."));
    const QCommandLineOption anchors(QStringLiteral("anchors"),
                                     QStringLiteral("Anchor configuration file to load (default: "
                                                    "the engine's default anchor slots)."),
                                     QStringLiteral("FILE"));
    // The filter names are repeated here and in the error message further down, apart from the
    // table that decides what is accepted. A new filter needs all three places changed.
    const QCommandLineOption filter(
        QStringLiteral("filter"),
        QStringLiteral("Location filter for the whole run: none, average, "
                       "average-ex or kalman. Without it the engine starts with "
                       "none and picks average-ex by itself once a tag's "
                       "history has filled."),
        QStringLiteral("FILTER"));
    const QCommandLineOption noStats(QStringLiteral("no-stats"),
                                     QStringLiteral("Leaves the engine's statistics output off."));
    const QCommandLineOption log(QStringLiteral("log"),
                                 QStringLiteral("Writes the engine's log file into DIR."),
                                 QStringLiteral("DIR"));
    // Written with spaces between its keys: the help's line breaks fall
    // between words, never inside one.
    const QCommandLineOption quiet(QStringLiteral("quiet"),
                                   QStringLiteral("Prints no events, only the closing summary "
                                                  "line {\"event\":\"summary\", \"reports\":R, "
                                                  "\"positions\":P, ..., \"interrupted\":B}, which "
                                                  "counts the reports without a position by "
                                                  "reason."));
    const QCommandLineOption version(
        {QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("vela-locate", "Shows the version."));
    const QCommandLineOption bind(QStringLiteral("bind"),
                                  QStringLiteral("With tcp-listen: listens on ADDRESS only (for "
                                                 "example 127.0.0.1) instead of on every "
                                                 "interface."),
                                  QStringLiteral("ADDRESS"));
    const QCommandLineOption verbose(QStringLiteral("verbose"),
                                     QStringLiteral("Shows the engine's own debug output on "
                                                    "standard error."));
    const QCommandLineOption solver(
        QStringLiteral("solver"),
        QStringLiteral("Position solver: sphere (three or four anchors, the "
                       "default) or least-squares (every anchor, blocked "
                       "ranges dropped)."),
        QStringLiteral("SOLVER"));
    // The default named in this text is for the reader only. No option built here hands the parser
    // a default value, so the number that really applies is the one already in LocateOptions, and
    // the two must be changed together.
    const QCommandLineOption rangeSigma(
        QStringLiteral("range-sigma"),
        QStringLiteral("Standard deviation of a line-of-sight range in "
                       "metres (default 0.10): sets the accuracy radius "
                       "and the threshold for blocked ranges."),
        QStringLiteral("M"));
    const QCommandLineOption tagHeight(
        QStringLiteral("tag-height"),
        QStringLiteral("Known tag height in metres: the least-squares "
                       "solver then solves x and y only (the sphere solver "
                       "ignores it, and says so)."),
        QStringLiteral("H"));
    const QCommandLineOption tagSide(
        QStringLiteral("tag-side"),
        QStringLiteral("Where the tags are when the anchors (nearly) share one plane, "
                       "whose two sides the ranges cannot tell apart: below (the "
                       "default) or above the anchors."),
        QStringLiteral("SIDE"));
    const QCommandLineOption kalmanNoise(QStringLiteral("kalman-noise"),
                                         QStringLiteral("Process noise of the kalman filter, white "
                                                        "acceleration in m^2/s^3 (default 2)."),
                                         QStringLiteral("Q"));
    // Looks its text up under the "vela-locate" translation context. It is used for help texts
    // and, further down, for error messages as well.
    const auto text
        = [](const char *source) { return QCoreApplication::translate("vela-locate", source); };
    const QCommandLineOption mqtt(
        QStringLiteral("mqtt"),
        text(
            "Also publishes every position to the MQTT broker at URL (mqtt://HOST[:PORT], default "
            "port "
            "1883, or mqtts://HOST[:PORT] with --mqtt-ca, default port 8883) as an omlox Location "
            "on "
            "ROOT/<tag as EUI-64>, and the station's status (retained \"online\", \"offline\" as "
            "the last "
            "will) on vela/<station id>/status. While the broker is away positions are dropped and "
            "counted (a recorded file is read no faster than its positions can be sent). At the "
            "end it "
            "waits up to 2 s for queued messages; the summary counts mqtt_sent and mqtt_dropped. "
            "At QoS 0 mqtt_sent counts positions written to the connection: positions written "
            "while the broker has stalled are lost with the connection, and QoS 0 cannot know "
            "which arrived. At QoS 1 it counts the positions the broker confirmed."),
        QStringLiteral("URL"));
    const QCommandLineOption mqttCa(
        QStringLiteral("mqtt-ca"),
        text("CA certificate file that the broker's TLS certificate is checked "
             "against (mqtts://)."),
        QStringLiteral("FILE"));
    const QCommandLineOption mqttCert(QStringLiteral("mqtt-cert"),
                                      text("Client certificate for TLS (with --mqtt-key)."),
                                      QStringLiteral("FILE"));
    const QCommandLineOption mqttKey(
        QStringLiteral("mqtt-key"), text("Key of the client certificate."), QStringLiteral("FILE"));
    const QCommandLineOption mqttUser(QStringLiteral("mqtt-user"),
                                      text("User name at the broker; the password is read from the "
                                           "environment variable VELA_MQTT_PASSWORD."),
                                      QStringLiteral("NAME"));
    const QCommandLineOption mqttQos(
        QStringLiteral("mqtt-qos"),
        text("MQTT quality of service of the positions: 0 (default: at most once, nothing "
             "confirms arrival) or 1 (the broker confirms each position; positions not yet "
             "confirmed when the connection is lost are sent again)."),
        QStringLiteral("QOS"));
    const QCommandLineOption mqttRoot(QStringLiteral("mqtt-root"),
                                      text("Topic root of the positions (default "
                                           "/omlox/json/location_updates/pub)."),
                                      QStringLiteral("ROOT"));
    const QCommandLineOption zone(
        QStringLiteral("zone"),
        text("Zone name published as each position's source (default vela)."),
        QStringLiteral("NAME"));
    const QCommandLineOption stationId(
        QStringLiteral("station-id"),
        text("Station ID in the status topic (default: the host name)."), QStringLiteral("ID"));
    const QCommandLineOption siteName(
        QStringLiteral("site-name"),
        QStringLiteral("Name of the site published retained on vela/<station id>/site with the "
                       "anchors, the tags located so far and the floor plan's placement "
                       "(default: the station ID)."),
        QStringLiteral("NAME"));
    const QCommandLineOption floorPlan(
        QStringLiteral("floor-plan"),
        QStringLiteral("Floor-plan image (PNG, JPEG, GIF, BMP or WebP) published retained, byte "
                       "for byte, on vela/<station id>/floorplan; needs --plan-placement."),
        QStringLiteral("IMAGE"));
    const QCommandLineOption planPlacement(
        QStringLiteral("plan-placement"),
        QStringLiteral("The station's view configuration file (VELAview_config.xml, saved with "
                       "\"Save Settings\") whose floor-plan scales, offsets and flips are "
                       "published with the site; without --floor-plan its own image is used."),
        QStringLiteral("FILE"));
    const QCommandLineOption replay(
        QStringLiteral("replay"), QStringLiteral("Plays the recording FILE (as INPUT FILE does)."),
        QStringLiteral("FILE"));
    const QCommandLineOption speed(
        QStringLiteral("speed"),
        QStringLiteral("Plays a recording at X times its recorded pace "
                       "(1: as recorded), or \"max\": as fast as possible, "
                       "the default."),
        QStringLiteral("X"));
    const QCommandLineOption lenient(
        QStringLiteral("lenient"),
        QStringLiteral("A damaged or cut recording ends with exit status 0 instead of 3 (the "
                       "damage is still named and counted)."));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Records a serial or TCP input into FILE, a new "
                       "recording (an existing file is never replaced)."),
        QStringLiteral("FILE"));
    const QCommandLineOption forgetAfter(
        QStringLiteral("forget-after"),
        QStringLiteral("Forgets a tag not heard for longer than SECONDS (default 600; 0: never) "
                       "on the input's clock: the time a report was read, or for a recording "
                       "the time it was recorded. A forget event names the tag; heard again, "
                       "it starts afresh (history, filter and statistics)."),
        QStringLiteral("SECONDS"));
    // An option that is declared above but absent from this list is unknown to the parser: giving
    // it fails the parse. A new option therefore needs a declaration, a place in this list and
    // code below that reads it.
    parser.addOptions(
        {help,     version, anchors,     filter,    noStats,   log,           quiet,     bind,
         verbose,  solver,  rangeSigma,  tagHeight, tagSide,   kalmanNoise,   mqtt,      mqttCa,
         mqttCert, mqttKey, mqttUser,    mqttQos,   mqttRoot,  zone,          stationId, replay,
         speed,    record,  forgetAfter, siteName,  floorPlan, planPlacement, lenient});
    // These options are declared elsewhere and read back by parseCommissionOptions below, which
    // gets the parser for that purpose. Their names must not clash with the ones above.
    parser.addOptions(commissionOptions());
    parser.addPositionalArgument(QStringLiteral("INPUT"),
                                 QStringLiteral("file, -, serial:PATH or tcp-listen:PORT"),
                                 QStringLiteral("[INPUT]"));

    // parse() is used rather than process(), which would print the error and end the program
    // itself. This way the caller gets the message and chooses the exit status.
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return OptionsOutcome::Error;
    }
    // Help is answered before any value is checked, so --help together with a bad --speed still
    // shows the help. An unknown option has already failed in parse() by then.
    if (parser.isSet(help)) {
        *message = parser.helpText();
        return OptionsOutcome::Help;
    }
    // Shares the Help outcome because it too ends with a text to show and nothing to run.
    // VELA_VERSION has to be a string literal, as it is joined to its neighbours at compile time.
    if (parser.isSet(version)) {
        *message = QStringLiteral("vela-locate " VELA_VERSION "\n");
        return OptionsOutcome::Help;
    }

    const QStringList positional = parser.positionalArguments();
    // An INPUT of "-" counts as a positional argument here, although it means the same as giving
    // none.
    if (positional.size() > 1) {
        *message = QStringLiteral("only one INPUT may be given");
        return OptionsOutcome::Error;
    }
    if (parser.isSet(replay)) {
        if (!positional.isEmpty()) {
            *message = QStringLiteral("--replay takes the place of INPUT; give only one");
            return OptionsOutcome::Error;
        }
        // --replay sets the kind to Recording, while the same file given as INPUT has the kind
        // File. Checks that mean recordings in general have to allow for both, as the one for
        // --speed does. When --replay is absent, value(0) of an empty list is an empty string,
        // which parseInput takes as standard input.
        options->input = LocateOptions::InputKind::Recording;
        options->inputPath = parser.value(replay);
        if (options->inputPath.isEmpty()) {
            *message = QStringLiteral("--replay needs a file name");
            return OptionsOutcome::Error;
        }
    } else if (!parseInput(positional.value(0), options, message)) {
        return OptionsOutcome::Error;
    }
    if (parser.isSet(speed)) {
        const QString text = parser.value(speed);
        bool isNumber = false;
        const double factor = text.toDouble(&isNumber);
        if (text == QLatin1String("max")) {
            options->replaySpeed = 0.0;
        } else if (isNumber && std::isfinite(factor) && factor > 0.0 && factor <= 1000.0) {
            options->replaySpeed = factor;
        } else {
            *message = QStringLiteral("--speed: \"%1\" is neither a factor from 0 to 1000 nor max")
                           .arg(text);
            return OptionsOutcome::Error;
        }
        // Set for "max" as well as for a factor, so it tells that the option was given, whatever
        // the speed.
        options->replaySpeedGiven = true;
        // File is let through because a recording given as INPUT is recognised by its header,
        // which has not been read at this point. Serial, TCP and standard input can already be
        // ruled out by their kind.
        if (options->input != LocateOptions::InputKind::Recording
            && options->input != LocateOptions::InputKind::File) {
            *message = QStringLiteral("--speed applies to a recording only");
            return OptionsOutcome::Error;
        }
    }
    if (parser.isSet(record)) {
        // isSet is also true for an option given with an empty value, such as --record "", so the
        // empty path needs its own test. The same holds for --anchors and --log below.
        options->recordPath = parser.value(record);
        if (options->recordPath.isEmpty()) {
            *message = QStringLiteral("--record needs a file name");
            return OptionsOutcome::Error;
        }
        // Recording is tied to the two device inputs. The check depends on the input kind found
        // above and has to stay after it.
        if (options->input != LocateOptions::InputKind::Serial
            && options->input != LocateOptions::InputKind::TcpListen) {
            *message = QStringLiteral("--record applies to serial:PATH and tcp-listen:PORT only");
            return OptionsOutcome::Error;
        }
    }

    if (parser.isSet(anchors)) {
        options->anchorsPath = parser.value(anchors);
        if (options->anchorsPath.isEmpty()) {
            *message = QStringLiteral("--anchors needs a file name");
            return OptionsOutcome::Error;
        }
    }
    if (parser.isSet(filter)) {
        // The match is exact and case-sensitive, so "Kalman" is refused. "average-ex" is found at
        // index 2, and the cast below makes that LocationFilter(2).
        const int index = filterOptionNames().indexOf(parser.value(filter));
        if (index < 0) {
            *message
                = QStringLiteral("unknown filter \"%1\"; use none, average, average-ex or kalman")
                      .arg(parser.value(filter));
            return OptionsOutcome::Error;
        }
        // Keeps an explicit "none" apart from no --filter at all: as the help says, without the
        // option the engine may later pick a filter by itself.
        options->filterGiven = true;
        options->filter = LocationFilter(index);
    }
    if (parser.isSet(log)) {
        options->logDirectory = parser.value(log);
        if (options->logDirectory.isEmpty()) {
            *message = QStringLiteral("--log needs a folder");
            return OptionsOutcome::Error;
        }
    }
    if (parser.isSet(solver)) {
        const QString name = parser.value(solver);
        if (name == QLatin1String("sphere")) {
            options->solver = SolverKind::Sphere;
        } else if (name == QLatin1String("least-squares")) {
            options->solver = SolverKind::LeastSquares;
        } else {
            *message
                = QStringLiteral("unknown solver \"%1\"; use sphere or least-squares").arg(name);
            return OptionsOutcome::Error;
        }
    }
    // Reads one option as a number and writes it to value only when it passes, so a refused text
    // leaves the default untouched. With allowZero, "0" is accepted, as --forget-after needs;
    // without it, "0" is refused, as for --range-sigma and --kalman-noise. The error names the
    // option by its first name.
    const auto positiveNumber = [&](const QCommandLineOption &option, double *value,
                                    bool allowZero) {
        bool isNumber = false;
        const double number = parser.value(option).toDouble(&isNumber);
        if (!isNumber || !std::isfinite(number) || number < 0.0 || (!allowZero && number == 0.0)) {
            *message
                = QStringLiteral("--%1: \"%2\" is not a %3 number")
                      .arg(option.names().first(), parser.value(option),
                           allowZero ? QStringLiteral("non-negative") : QStringLiteral("positive"));
            return false;
        }
        *value = number;
        return true;
    };
    // The number is read only when the option was given, as an absent one has an empty value that
    // would be refused.
    if (parser.isSet(rangeSigma) && !positiveNumber(rangeSigma, &options->rangeSigma, false))
        return OptionsOutcome::Error;
    if (parser.isSet(forgetAfter)) {
        double seconds = 0.0;
        if (!positiveNumber(forgetAfter, &seconds, true))
            return OptionsOutcome::Error;
        // The limit also keeps the conversion below well inside qint64: 10^9 seconds are 10^12
        // milliseconds.
        if (seconds > 1e9) {
            *message = QStringLiteral("--forget-after: \"%1\" is more than 10^9 seconds; give 0 "
                                      "to keep every tag")
                           .arg(parser.value(forgetAfter));
            return OptionsOutcome::Error;
        }
        // 0.25 seconds give 250 ms. 0.0004 seconds round to 0, which stands for never, so the step
        // below lifts that to 1 ms; a typed 0 stays 0 and keeps its meaning.
        options->forgetAfterMs = qint64(std::llround(seconds * 1000.0));
        // A positive time shorter than a millisecond still forgets.
        if (seconds > 0.0 && options->forgetAfterMs == 0)
            options->forgetAfterMs = 1;
    }
    if (parser.isSet(kalmanNoise) && !positiveNumber(kalmanNoise, &options->kalmanNoise, false))
        return OptionsOutcome::Error;
    // positiveNumber is not used because a height may be zero or negative, depending on where the
    // coordinates start. The number goes straight into options before it is checked, so a refused
    // text still changes the field.
    if (parser.isSet(tagHeight)) {
        bool isNumber = false;
        options->tagHeight = parser.value(tagHeight).toDouble(&isNumber);
        if (!isNumber || !std::isfinite(options->tagHeight)) {
            *message = QStringLiteral("--tag-height: \"%1\" is not a number of metres")
                           .arg(parser.value(tagHeight));
            return OptionsOutcome::Error;
        }
    }
    if (parser.isSet(tagSide)) {
        const QString side = parser.value(tagSide);
        if (side == QLatin1String("below")) {
            options->tagSide = TagSide::Below;
        } else if (side == QLatin1String("above")) {
            options->tagSide = TagSide::Above;
        } else {
            *message = QStringLiteral("--tag-side: \"%1\" is neither below nor above").arg(side);
            return OptionsOutcome::Error;
        }
    }
    // The address is meaningful only where the program listens itself, so the input kind is
    // checked before the address.
    if (parser.isSet(bind)) {
        options->bindAddress = parser.value(bind);
        if (options->input != LocateOptions::InputKind::TcpListen) {
            *message = QStringLiteral("--bind applies to tcp-listen:PORT only");
            return OptionsOutcome::Error;
        }
        if (QHostAddress(options->bindAddress).isNull()) {
            *message
                = QStringLiteral("--bind: \"%1\" is not an IP address").arg(options->bindAddress);
            return OptionsOutcome::Error;
        }
    }
    // These four are plain switches, so leaving one out sets its field too, whatever the caller
    // had there. The statistics switch is negative on the command line and is turned round here.
    options->verbose = parser.isSet(verbose);
    options->lenient = parser.isSet(lenient);
    options->stats = !parser.isSet(noStats);
    options->quiet = parser.isSet(quiet);
    // Is told whether an input was named, by INPUT or by --replay, and whether --anchors was
    // given. An explicit "-" counts as named. This has to stay ahead of the MQTT part, which
    // returns early when --mqtt is absent, and after quiet is set, since calibration overrides
    // that field.
    if (!parseCommissionOptions(parser, !positional.isEmpty() || parser.isSet(replay),
                                parser.isSet(anchors), &options->commission, message))
        return OptionsOutcome::Error;
    // A calibration prints its own lines only.
    if (options->commission.mode == CommissionOptions::Mode::Calibrate)
        options->quiet = true;

    // The options that mean something only together with --mqtt. A new MQTT option has to be added
    // here as well, or giving it without --mqtt would pass without a word.
    const QList<QCommandLineOption> mqttDetails{mqttCa,   mqttCert,  mqttKey,      mqttUser,
                                                mqttQos,  mqttRoot,  zone,         stationId,
                                                siteName, floorPlan, planPlacement};
    options->publish = parser.isSet(mqtt);
    if (!options->publish) {
        // The first option found in the order of the list is the one named: --zone hall without
        // --mqtt gives "--zone needs --mqtt".
        for (const QCommandLineOption &option : mqttDetails) {
            if (parser.isSet(option)) {
                *message = text("--%1 needs --mqtt").arg(option.names().first());
                return OptionsOutcome::Error;
            }
        }
        // A run without publishing ends here and leaves the publisher settings, the site name and
        // the floor-plan paths as the caller had them.
        return OptionsOutcome::Run;
    }
    PublisherSettings &publisher = options->publisher;
    BrokerAddress address;
    QString problem;
    // The URL is parsed into a separate address, and host, port and TLS are copied over only once
    // it is accepted.
    if (!parseBrokerUrl(parser.value(mqtt), &address, &problem)) {
        *message = QStringLiteral("--mqtt: ") + problem;
        return OptionsOutcome::Error;
    }
    publisher.host = address.host;
    publisher.port = address.port;
    publisher.tls = address.tls;
    // An option that was not given has an empty value, so an empty path stands for no file. The
    // files are not opened here.
    publisher.caFile = parser.value(mqttCa);
    publisher.certFile = parser.value(mqttCert);
    publisher.keyFile = parser.value(mqttKey);
    if (publisher.tls && publisher.caFile.isEmpty()) {
        *message = text("mqtts:// needs --mqtt-ca FILE");
        return OptionsOutcome::Error;
    }
    if (!publisher.tls
        && (parser.isSet(mqttCa) || parser.isSet(mqttCert) || parser.isSet(mqttKey))) {
        *message = text("--mqtt-ca, --mqtt-cert and --mqtt-key need an mqtts:// address");
        return OptionsOutcome::Error;
    }
    // The two flags differ exactly when one option was given without the other; both or neither
    // passes.
    if (parser.isSet(mqttCert) != parser.isSet(mqttKey)) {
        *message = text("--mqtt-cert and --mqtt-key go together");
        return OptionsOutcome::Error;
    }
    publisher.user = parser.value(mqttUser);
    if (parser.isSet(mqttQos)) {
        // Compared as text because toInt would also take forms such as "+1" or "01". After this
        // test the conversion below cannot fail.
        const QString qos = parser.value(mqttQos);
        if (qos != QLatin1String("0") && qos != QLatin1String("1")) {
            *message = text("--mqtt-qos: \"%1\" is not 0 or 1").arg(qos);
            return OptionsOutcome::Error;
        }
        publisher.qos = qos.toInt();
    }
    // Assigned only when given, as the parser's empty value would otherwise replace the default in
    // the publisher settings. An empty value that was really typed does replace it, and for the
    // zone that is caught below.
    if (parser.isSet(mqttRoot))
        publisher.topicRoot = parser.value(mqttRoot);
    if (parser.isSet(zone))
        publisher.zone = parser.value(zone);
    // The default is asked for only when the option is absent, and it then goes through the same
    // checks as a typed ID. A default that fails them is reported under --station-id, the option
    // that can replace it.
    publisher.stationId
        = parser.isSet(stationId) ? parser.value(stationId) : MqttPublisher::defaultStationId();
    // An empty answer means that no problem was found. The root may hold slashes, as its default
    // shows, so there is no slash test here.
    problem = topicPartProblem(publisher.topicRoot);
    if (!problem.isEmpty()) {
        *message = text("--mqtt-root: %1").arg(problem);
        return OptionsOutcome::Error;
    }
    problem = topicPartProblem(publisher.stationId);
    // The ID fills a single level of topics such as vela/<station id>/status. With "a/b" the topic
    // would become vela/a/b/status, one level deeper than a subscriber expects. The slash is
    // looked for only when no other problem was found, so the first reason is kept.
    if (problem.isEmpty() && publisher.stationId.contains(QLatin1Char('/')))
        problem = text("it holds a slash");
    if (!problem.isEmpty()) {
        *message = text("--station-id: %1").arg(problem);
        return OptionsOutcome::Error;
    }
    // Reached with an empty name when --zone "" was given, since that overwrites the default
    // above.
    if (publisher.zone.isEmpty()) {
        *message = text("--zone: the name is empty");
        return OptionsOutcome::Error;
    }
    // These three are taken without a check of their content, and are empty when not given. An
    // empty site name is not replaced by the station ID here, so the default named in the help has
    // to be applied by whoever uses this field.
    options->siteName = parser.value(siteName);
    options->floorPlanPath = parser.value(floorPlan);
    options->planPlacementPath = parser.value(planPlacement);
    // The rule runs one way. A placement file alone is enough, because loadFloorPlanInput then
    // takes the image that the file names, while an image alone has no scale or offset. An empty
    // --plan-placement counts as missing.
    if (parser.isSet(floorPlan) && options->planPlacementPath.isEmpty()) {
        *message = QStringLiteral("--floor-plan needs --plan-placement FILE, the view "
                                  "configuration file that places it");
        return OptionsOutcome::Error;
    }
    return OptionsOutcome::Run;
}

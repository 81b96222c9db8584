/*
 * Turns the command line into a SimOptions. parseSimOptions() declares the options, lets
 * QCommandLineParser split the arguments, answers help and version requests and then checks the
 * values one group after another. The small parsers before it each return false for bad text and
 * write their result only on success. The first problem found ends the parsing with a sentence in
 * the caller's message. Several checks compare options with each other and rely on the order in
 * which the options are read.
 */
#include "sim/sim_options.h"
#include "vela_version.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSet>

#include <cmath>
#include <limits>
#include <random>

namespace {

// Shown by --help through fromLatin1(), so the text has to stay within Latin-1. The line lengths
// quoted here are those that reportLineLength() computes; they are plain text and need changing by
// hand along with the layout.
const char *const kDescription
    = "Plays a UWB location device for the VELA Display station: range reports,\n"
      "the command protocol and the configuration dump.\n"
      "\n"
      "By default it opens a pseudo-terminal, prints the path of its serial side\n"
      "as the first line of standard output and answers the station's commands\n"
      "there: \"$rboot\" (acknowledgement \"$setok\", then the configuration dump\n"
      "in several writes), \"$saddr,N\", \"$santdly,N\", \"$stxpwr,XXXXXXXX\",\n"
      "\"$sanccd,<12 values>\" and \"$reset\" (each acknowledged with \"$setok\").\n"
      "Unknown or malformed commands get no answer. Reports start after the first\n"
      "\"$rboot\" unless --stream-now is given. The device address (\"$saddr\")\n"
      "is the anchor ID written in the reports.\n"
      "\n"
      "Report lines: \"mc <header> <ranges> <valid> <seq> <status> <role><tag>:<anchor>\n"
      "[<power>]\", ranges in millimetres as 8 hex digits (\"ffffffff\": dropped),\n"
      "power in hundredths of a dB (the station shows it negated). Lines are 66,\n"
      "71, 102 or 107 bytes long with CR LF (one less with --lf) for the formats\n"
      "4, 4p, 8 and 8p, whatever the IDs.\n"
      "\n"
      "With --output FILE the reports go into a file (\"-\": standard output)\n"
      "instead, from the start, for recordings: \"vela-sim --fast --count 1000\n"
      "--output reports.bin\" writes 1000 reports and ends.\n"
      "\n"
      "Exit status: 0 after --count reports were delivered, 1 when the link fails,\n"
      "a file cannot be written or the reader stops reading, 2 for bad options,\n"
      "3 when --abort-after broke the link off, and 129, 130 or 143 when SIGHUP,\n"
      "SIGINT or SIGTERM ended the run.\n"
      "\n"
      "With --record FILE the reports go into a new recording (.velarec) instead,\n"
      "each timed by the simulated clock, with the anchors and the configuration\n"
      "dump in its header: \"vela-sim --fast --count 600 --record walk.velarec\".\n"
      "With --replay FILE a recording is played onto the pseudo-terminal or TCP\n"
      "link with its recorded timing (--speed, --loop); \"$rboot\" is answered\n"
      "with \"$setok\" and the recording's configuration dump when it has one.\n"
      "\n"
      "Faults (for reliability tests; off by default): --garbage, --truncate,\n"
      "--burst, --stall and --abort-after change the report stream as described\n"
      "below; the reports themselves stay those of the seed.";

bool parseDouble(const QString &text, double *value)
{
    bool ok = false;
    const double parsed = text.toDouble(&ok);
    if (!ok || !std::isfinite(parsed))
        return false;
    *value = parsed;
    return true;
}

// Both bounds are allowed values. Callers narrow the result to int, quint16 or quint32 with a
// plain cast, so the maximum they pass has to fit that type. An empty text or trailing characters
// make toLongLong() fail.
bool parseInteger(const QString &text, qint64 minimum, qint64 maximum, qint64 *value)
{
    bool ok = false;
    const qint64 parsed = text.toLongLong(&ok);
    if (!ok || parsed < minimum || parsed > maximum)
        return false;
    *value = parsed;
    return true;
}

// "N:M" with N from 1 and M from 0 to maximum.
bool parsePair(const QString &text, qint64 maximum, int *every, int *amount)
{
    // "50:200" gives every = 50 and amount = 200. The first colon splits, so a second one ends up
    // in the right part and fails there as a number. The limit of 1000000000 keeps the first value
    // within int, and maximum must do the same for the second.
    const int colon = text.indexOf(QLatin1Char(':'));
    qint64 first = 0;
    qint64 second = 0;
    if (colon < 0 || !parseInteger(text.left(colon), 1, 1000000000, &first)
        || !parseInteger(text.mid(colon + 1), 0, maximum, &second))
        return false;
    *every = int(first);
    *amount = int(second);
    return true;
}

bool parseTagIds(const QString &text, QVector<quint32> *ids, QString *message)
{
    QVector<quint32> parsed;
    QSet<quint32> seen;
    // This split keeps empty parts, so "1,,3" or a trailing comma is refused as a bad ID instead
    // of quietly giving fewer tags.
    for (const QString &part : text.split(QLatin1Char(','))) {
        qint64 id = 0;
        if (!parseInteger(part.trimmed(), 0, velasim::kMaxDeviceId, &id)) {
            *message = QStringLiteral("--tag-ids: \"%1\" is not a tag ID from 0 to %2")
                           .arg(part)
                           .arg(velasim::kMaxDeviceId);
            return false;
        }
        // ReportStream keeps a path and a sequence counter per list entry, not per ID. An ID
        // listed twice would mix two paths and two counters under one tag.
        if (seen.contains(quint32(id))) {
            *message = QStringLiteral("--tag-ids: tag %1 is listed twice").arg(id);
            return false;
        }
        seen.insert(quint32(id));
        parsed.append(quint32(id));
    }
    *ids = parsed;
    return true;
}

// "X,Y[,Z]" points separated by ';', from every --tag-at given; Z is the
// tags' height when left out.
bool parseTagPoints(const QStringList &values, double height, QVector<velasim::Position3> *points,
                    QString *message)
{
    QVector<velasim::Position3> parsed;
    for (const QString &value : values) {
        // Empty parts are skipped, so a trailing ';' is accepted. A value made of separators alone
        // adds no point, and the test after the loops catches the case where none came in at all.
        for (const QString &part : value.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
            const QStringList numbers = part.split(QLatin1Char(','));
            velasim::Position3 point;
            point.z = height;
            const bool sized = numbers.size() == 2 || numbers.size() == 3;
            // The size is tested first because at(0) and at(1) need those entries to exist. z
            // already holds the height and is overwritten only by a third number: with a height of
            // 1.5, "2,3" gives the point (2, 3, 1.5).
            if (!sized || !parseDouble(numbers.at(0).trimmed(), &point.x)
                || !parseDouble(numbers.at(1).trimmed(), &point.y)
                || (numbers.size() == 3 && !parseDouble(numbers.at(2).trimmed(), &point.z))) {
                *message
                    = QStringLiteral("--tag-at: \"%1\" is not X,Y or X,Y,Z in metres").arg(part);
                return false;
            }
            parsed.append(point);
        }
    }
    if (parsed.isEmpty()) {
        *message = QStringLiteral("--tag-at needs at least one point X,Y[,Z]");
        return false;
    }
    *points = parsed;
    return true;
}

// "ANCHOR:METRES[,ANCHOR:METRES...]" from every --range-bias given.
bool parseRangeBiases(const QStringList &values,
                      std::array<double, velasim::AnchorLayout::kSlotCount> *biases,
                      QString *message)
{
    // Starts at zero for all slots, so a slot that is not named gets no bias. "0:0.15,3:-0.1" sets
    // slots 0 and 3 and leaves the rest.
    std::array<double, velasim::AnchorLayout::kSlotCount> parsed{};
    // Declared outside both loops, so a slot repeated in a second --range-bias is refused just
    // like one repeated within a list.
    QSet<qint64> seen;
    for (const QString &value : values) {
        for (const QString &part : value.split(QLatin1Char(','))) {
            const int colon = part.indexOf(QLatin1Char(':'));
            qint64 anchor = 0;
            double metres = 0.0;
            // A missing colon has to be ruled out first, since left(-1) would return the whole
            // text. The bounds on the anchor make it a valid index into the array.
            if (colon < 0
                || !parseInteger(part.left(colon).trimmed(), 0,
                                 velasim::AnchorLayout::kSlotCount - 1, &anchor)
                || !parseDouble(part.mid(colon + 1).trimmed(), &metres)
                || std::fabs(metres) > 10.0) {
                *message
                    = QStringLiteral("--range-bias: \"%1\" is not ANCHOR:METRES with an anchor "
                                     "slot from 0 to %2 and a bias from -10 to 10 m")
                          .arg(part)
                          .arg(velasim::AnchorLayout::kSlotCount - 1);
                return false;
            }
            if (seen.contains(anchor)) {
                *message = QStringLiteral("--range-bias: anchor %1 is given twice").arg(anchor);
                return false;
            }
            seen.insert(anchor);
            parsed[size_t(anchor)] = metres;
        }
    }
    *biases = parsed;
    return true;
}

bool parseTcpTarget(const QString &text, QString *host, quint16 *port)
{
    // The last colon separates the port, so a host that contains colons itself, as an IPv6 address
    // does, stays whole. Brackets around such a host are taken off below, before the name is
    // stored.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return false;
    qint64 number = 0;
    if (!parseInteger(text.mid(colon + 1), 1, 65535, &number))
        return false;
    QString name = text.left(colon);
    if (name.startsWith(QLatin1Char('[')) && name.endsWith(QLatin1Char(']')))
        name = name.mid(1, name.size() - 2);
    if (name.isEmpty())
        return false;
    *host = name;
    *port = quint16(number);
    return true;
}

} // namespace

// Returns Run with *options filled, Invalid with the reason in *message, or ShowHelp with the text
// to print in *message, which serves for --version too. The values are gathered in a local
// SimOptions, so *options is untouched unless the result is Run. Some later checks read variables
// that earlier ones left behind, so the blocks cannot be reordered freely.
OptionsOutcome parseSimOptions(const QStringList &arguments, SimOptions *options, QString *message)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QString::fromLatin1(kDescription));
    const QCommandLineOption helpOption(QStringList{QStringLiteral("h"), QStringLiteral("help")},
                                        QStringLiteral("Shows this help."));
    parser.addOption(helpOption);
    const QCommandLineOption versionOption(
        QStringList{QStringLiteral("v"), QStringLiteral("version")},
        QCoreApplication::translate("vela-sim", "Shows the version."));
    parser.addOption(versionOption);

    const QCommandLineOption tcp(
        QStringLiteral("tcp"),
        QStringLiteral("Connects as a TCP client to HOST:PORT and streams reports there at once, "
                       "instead of opening a pseudo-terminal. Bytes received are ignored."),
        QStringLiteral("HOST:PORT"));
    const QCommandLineOption output(
        QStringLiteral("output"),
        QStringLiteral("Writes the reports into FILE (\"-\": standard output) and streams at once, "
                       "instead of opening a pseudo-terminal; for recordings and vela-locate. "
                       "With --fast and --count it ends as soon as all are written."),
        QStringLiteral("FILE"));
    // An option with a default text, such as this one, returns that text from value() when it was
    // not given, so its check below runs without asking isSet(). isSet() stays false for it, which
    // the comparisons of tag counts depend on.
    const QCommandLineOption format(
        QStringLiteral("format"),
        QStringLiteral("Report variant: 4 or 8 ranges, with p for the power field (4, 4p, 8, 8p; "
                       "default 8p). The 4-range variants use anchor slots 0 to 3."),
        QStringLiteral("FORMAT"), QStringLiteral("8p"));
    const QCommandLineOption lf(
        QStringLiteral("lf"),
        QStringLiteral("Ends report lines with a bare line feed instead of CR LF."));
    const QCommandLineOption role(
        QStringLiteral("role"),
        QStringLiteral("Role of the simulated device: a (anchor), t (tag) or l (listener); "
                       "default a. Sets the role letter of the reports and the role in the dump."),
        QStringLiteral("ROLE"), QStringLiteral("a"));
    const QCommandLineOption anchorId(
        QStringLiteral("anchor-id"),
        QStringLiteral("The device's own address, 0 to 65535, written as the anchor ID of every "
                       "report and as addr in the dump (default 0)."),
        QStringLiteral("ID"), QStringLiteral("0"));
    // The default texts replace the member defaults of ReportStreamConfig, because these values
    // are parsed whether or not the option was given: the struct alone would have one tag, the
    // command line gives three.
    const QCommandLineOption tags(QStringLiteral("tags"),
                                  QStringLiteral("Number of tags, with IDs 1 to N (default 3)."),
                                  QStringLiteral("N"), QStringLiteral("3"));
    const QCommandLineOption tagIds(
        QStringLiteral("tag-ids"),
        QStringLiteral("Comma-separated tag IDs, each 0 to 65535, instead of 1 to N."),
        QStringLiteral("LIST"));
    const QCommandLineOption rate(
        QStringLiteral("rate"),
        QStringLiteral("Reports per second per tag (default 10); the tags' reports are evenly "
                       "interleaved."),
        QStringLiteral("HZ"), QStringLiteral("10"));
    const QCommandLineOption noise(
        QStringLiteral("noise"),
        QStringLiteral("Standard deviation of the Gaussian range noise in metres (default 0.02)."),
        QStringLiteral("SIGMA_M"), QStringLiteral("0.02"));
    const QCommandLineOption drop(
        QStringLiteral("drop"),
        QStringLiteral("Probability, 0 to 1, that a range is dropped (sent as ffffffff; "
                       "default 0)."),
        QStringLiteral("P"), QStringLiteral("0"));
    // A value with a leading minus needs no special form, as the parser takes the argument after
    // this option as its value. The 1 dB in the text repeats the default of powerSigmaDb, which no
    // option changes.
    const QCommandLineOption powerDb(
        QStringLiteral("power-db"),
        QStringLiteral("Mean received power in dB, either sign (default -80); each report varies "
                       "by a Gaussian 1 dB."),
        QStringLiteral("DB"), QStringLiteral("-80"));
    const QCommandLineOption height(QStringLiteral("height"),
                                    QStringLiteral("Height of the tags in metres (default 1.0)."),
                                    QStringLiteral("M"), QStringLiteral("1.0"));
    // Read with values(), which returns each occurrence; value() would return the last one only.
    // The same holds for --range-bias.
    const QCommandLineOption tagAt(
        QStringLiteral("tag-at"),
        QStringLiteral("Tags that stand still at X,Y[,Z] (metres; Z: --height when left out), "
                       "one tag per point, in the order of the tag IDs. Repeatable, or several "
                       "points separated by ';'. The number of points sets the number of tags."),
        QStringLiteral("X,Y[,Z]"));
    const QCommandLineOption rangeBias(
        QStringLiteral("range-bias"),
        QStringLiteral("A constant bias added to every range of an anchor slot (an antenna delay "
                       "that is off), in metres, either sign: ANCHOR:METRES[,ANCHOR:METRES...]. "
                       "The truth file then lists it as \"range_bias\"."),
        QStringLiteral("LIST"));
    const QCommandLineOption anchors(
        QStringLiteral("anchors"),
        QStringLiteral("The station's anchor configuration file (root \"config\", elements \"anc\" "
                       "with ID 0..7, x, y, z); default: the station's default anchor slots."),
        QStringLiteral("FILE"));
    // The 20 reports in the text repeat the default of nlosMeanReports, which has no option of its
    // own, so the two need to change together.
    const QCommandLineOption nlos(
        QStringLiteral("nlos"),
        QStringLiteral("Blocked paths: each anchor-tag pair is blocked P of the time (0 to 1), in "
                       "spells of about 20 of its reports, and a blocked range is longer by a bias "
                       "of up to MAX metres, one bias per spell (default: none)."),
        QStringLiteral("P:MAX"));
    const QCommandLineOption seed(
        QStringLiteral("seed"),
        QStringLiteral("Seed of the noise, drops, power and tag paths: the same seed gives the "
                       "same bytes. Default: a fresh random seed."),
        QStringLiteral("N"));
    const QCommandLineOption count(
        QStringLiteral("count"),
        QStringLiteral("Stops after N reports, once they were delivered (exit status 0). "
                       "Default: runs until SIGTERM or SIGINT."),
        QStringLiteral("N"));
    const QCommandLineOption truth(
        QStringLiteral("truth"),
        QStringLiteral("Writes the true position behind every report to FILE as JSON Lines: "
                       "{\"seq\":..,\"tag\":..,\"x\":..,\"y\":..,\"z\":..,\"t\":..} (metres, "
                       "simulated seconds)."),
        QStringLiteral("FILE"));
    const QCommandLineOption fast(
        QStringLiteral("fast"),
        QStringLiteral("Ignores the rate and writes as fast as the reader takes the bytes "
                       "(no byte is ever dropped: with no reader it waits)."));
    const QCommandLineOption streamNow(
        QStringLiteral("stream-now"),
        QStringLiteral("Starts reports at once instead of after the first \"$rboot\"."));
    const QCommandLineOption dumpChunks(
        QStringLiteral("dump-chunks"),
        QStringLiteral("Number of writes the configuration dump is cut into, at line boundaries "
                       "(default 4; at most the number of dump lines the station recognises)."),
        QStringLiteral("N"), QStringLiteral("4"));
    const QCommandLineOption ackPause(
        QStringLiteral("ack-pause"),
        QStringLiteral(
            "Milliseconds between the \"$setok\" of \"$rboot\" and the dump (default 60)."),
        QStringLiteral("MS"), QStringLiteral("60"));
    const QCommandLineOption chunkPause(
        QStringLiteral("chunk-pause"),
        QStringLiteral("Milliseconds after each write of the dump (default 25)."),
        QStringLiteral("MS"), QStringLiteral("25"));
    const QCommandLineOption garbage(
        QStringLiteral("garbage"),
        QStringLiteral("Fault: after every Nth report writes garbage (NUL bytes, bytes of every "
                       "value, or an over-long line) ending in a line feed."),
        QStringLiteral("N"));
    const QCommandLineOption truncate(
        QStringLiteral("truncate"),
        QStringLiteral("Fault: every Nth report is cut short at a random byte and loses its line "
                       "end (the next report follows right after the cut)."),
        QStringLiteral("N"));
    const QCommandLineOption burst(
        QStringLiteral("burst"),
        QStringLiteral("Fault: every Nth report is followed at once by SIZE more, whatever the "
                       "rate."),
        QStringLiteral("N:SIZE"));
    const QCommandLineOption stall(
        QStringLiteral("stall"),
        QStringLiteral("Fault: after every Nth report the device writes nothing for MS "
                       "milliseconds, then paces afresh."),
        QStringLiteral("N:MS"));
    const QCommandLineOption abortAfter(
        QStringLiteral("abort-after"),
        QStringLiteral("Fault: after N reports the link breaks off at once, without waiting for "
                       "the reader (the device vanishes; exit status 3)."),
        QStringLiteral("N"));
    const QCommandLineOption record(
        QStringLiteral("record"),
        QStringLiteral("Writes the reports into FILE, a new recording, instead of onto a link."),
        QStringLiteral("FILE"));
    const QCommandLineOption replay(
        QStringLiteral("replay"),
        QStringLiteral("Plays the recording FILE onto the link instead of simulated reports."),
        QStringLiteral("FILE"));
    const QCommandLineOption speed(
        QStringLiteral("speed"),
        QStringLiteral("With --replay: X times the recorded pace (default 1), or \"max\"."),
        QStringLiteral("X"));
    const QCommandLineOption loop(
        QStringLiteral("loop"),
        QStringLiteral("With --replay: starts the recording again at its end, until stopped."));
    const QCommandLineOption verbose(
        QStringLiteral("verbose"),
        QStringLiteral("Logs commands, answers and ignored input to standard error."));

    // parse() knows only the options added to the parser; one that is declared above but left out
    // of these lists would be reported as unknown. The constants are still needed afterwards, as
    // the keys for isSet() and value().
    parser.addOptions({tcp,      output,     format,  lf,       role,    anchorId,  tags,
                       tagIds,   rate,       noise,   drop,     powerDb, height,    anchors,
                       nlos,     seed,       count,   truth,    fast,    streamNow, dumpChunks,
                       ackPause, chunkPause, garbage, truncate, burst,   stall,     abortAfter,
                       record,   replay,     speed,   loop,     verbose});
    parser.addOptions({tagAt, rangeBias});

    // parse() reports a problem by returning false, where process() would print it and end the
    // program itself. Unknown options and missing values stop here, before help is looked at, so
    // --help next to a misspelt option gives the error.
    if (!parser.parse(arguments)) {
        *message = parser.errorText();
        return OptionsOutcome::Invalid;
    }
    if (parser.isSet(helpOption)) {
        *message = parser.helpText();
        return OptionsOutcome::ShowHelp;
    }
    if (parser.isSet(versionOption)) {
        *message = QStringLiteral("vela-sim " VELA_VERSION "\n");
        return OptionsOutcome::ShowHelp;
    }
    if (!parser.positionalArguments().isEmpty()) {
        *message = QStringLiteral("unexpected argument \"%1\"")
                       .arg(parser.positionalArguments().first());
        return OptionsOutcome::Invalid;
    }

    SimOptions parsed;
    // A reference into parsed, not a copy: whatever is written to stream is part of the result.
    velasim::ReportStreamConfig &stream = parsed.stream;

    if (parser.isSet(tcp)) {
        parsed.useTcp = true;
        if (!parseTcpTarget(parser.value(tcp), &parsed.tcpHost, &parsed.tcpPort)) {
            *message = QStringLiteral("--tcp: \"%1\" is not HOST:PORT").arg(parser.value(tcp));
            return OptionsOutcome::Invalid;
        }
    }
    if (parser.isSet(output)) {
        parsed.outputPath = parser.value(output);
        if (parsed.outputPath.isEmpty()) {
            *message = QStringLiteral("--output needs a file name, or - for standard output");
            return OptionsOutcome::Invalid;
        }
        if (parsed.useTcp) {
            *message = QStringLiteral("--output and --tcp cannot be used together");
            return OptionsOutcome::Invalid;
        }
    }
    if (parser.isSet(record)) {
        parsed.recordPath = parser.value(record);
        // A recording takes the place of the link, so --tcp clashes with it as well. Testing
        // --replay here is enough for that pair, and the next block does not repeat it.
        if (parsed.recordPath.isEmpty() || parsed.useTcp || parser.isSet(output)
            || parser.isSet(replay)) {
            *message = QStringLiteral("--record needs a file name and goes without --tcp, --output "
                                      "and --replay");
            return OptionsOutcome::Invalid;
        }
    }
    if (parser.isSet(replay)) {
        parsed.replayPath = parser.value(replay);
        if (parsed.replayPath.isEmpty() || parser.isSet(output)) {
            *message = QStringLiteral("--replay needs a file name and goes without --output");
            return OptionsOutcome::Invalid;
        }
        parsed.replayLoop = parser.isSet(loop);
        // A speed of 0 makes ReplaySource hand out its reads without waiting for their times.
        // --speed is read after --fast and replaces what it set, so --fast with --speed 2 leaves a
        // factor of 2. Since 0 has this meaning, a typed 0 is refused below and "max" is the word
        // for it.
        if (parser.isSet(fast))
            parsed.replaySpeed = 0.0;
        if (parser.isSet(speed)) {
            const QString text = parser.value(speed);
            double factor = 0.0;
            if (text == QLatin1String("max")) {
                parsed.replaySpeed = 0.0;
            } else if (parseDouble(text, &factor) && factor > 0.0 && factor <= 1000.0) {
                parsed.replaySpeed = factor;
            } else {
                *message = QStringLiteral("--speed: \"%1\" is neither a factor above 0 and up to "
                                          "1000 nor max")
                               .arg(text);
                return OptionsOutcome::Invalid;
            }
        }
    } else if (parser.isSet(speed) || parser.isSet(loop)) {
        *message = QStringLiteral("--speed and --loop go with --replay only");
        return OptionsOutcome::Invalid;
    }
    if (!velasim::parseReportFormat(parser.value(format), &stream.format)) {
        *message
            = QStringLiteral("--format: \"%1\" is none of 4, 4p, 8, 8p").arg(parser.value(format));
        return OptionsOutcome::Invalid;
    }
    stream.ending = parser.isSet(lf) ? velasim::LineEnding::Lf : velasim::LineEnding::CrLf;

    const QString roleText = parser.value(role);
    // An exact comparison with the three letters, which also guarantees the one character that
    // at(0) reads below. Upper case is refused.
    if (roleText != QLatin1String("a") && roleText != QLatin1String("t")
        && roleText != QLatin1String("l")) {
        *message = QStringLiteral("--role: \"%1\" is none of a, t, l").arg(roleText);
        return OptionsOutcome::Invalid;
    }
    stream.role = roleText.at(0).toLatin1();

    // Shared by several integer options from here on; a successful parse overwrites it, a failed
    // one leaves the old value.
    qint64 number = 0;
    if (!parseInteger(parser.value(anchorId), 0, velasim::kMaxDeviceId, &number)) {
        *message = QStringLiteral("--anchor-id: \"%1\" is not an ID from 0 to %2")
                       .arg(parser.value(anchorId))
                       .arg(velasim::kMaxDeviceId);
        return OptionsOutcome::Invalid;
    }
    stream.anchorId = quint32(number);

    // number has to keep this tag count until the --tag-at block is done, since --tag-ids and
    // --tag-at are both compared against it. Another integer parsed into it in between would break
    // those comparisons.
    if (!parseInteger(parser.value(tags), 1, 1000, &number)) {
        *message = QStringLiteral("--tags: \"%1\" is not a number from 1 to 1000")
                       .arg(parser.value(tags));
        return OptionsOutcome::Invalid;
    }
    // The list starts out with the struct's default ID 1, which would otherwise appear twice. The
    // IDs 1 to N built here stand unless --tag-ids or --tag-at replaces them.
    stream.tagIds.clear();
    for (quint32 id = 1; id <= quint32(number); ++id)
        stream.tagIds.append(id);
    if (parser.isSet(tagIds)) {
        if (!parseTagIds(parser.value(tagIds), &stream.tagIds, message))
            return OptionsOutcome::Invalid;
        // --tags counts only when it was really given: --tag-ids 5,9 alone is accepted although
        // number holds the default 3, while --tags 3 with --tag-ids 5,9 is refused.
        if (parser.isSet(tags) && stream.tagIds.size() != number) {
            *message = QStringLiteral("--tags %1 and --tag-ids with %2 IDs disagree")
                           .arg(number)
                           .arg(stream.tagIds.size());
            return OptionsOutcome::Invalid;
        }
    }

    if (parser.isSet(tagAt)) {
        // The height is read below; a point without Z takes it then.
        double tagHeight = 1.0;
        // A --height that cannot be read is not reported here. The fallback lets the points be
        // parsed, and the check of --height further down ends with Invalid unless another check
        // does so first.
        if (!parseDouble(parser.value(height), &tagHeight))
            tagHeight = 1.0;
        if (!parseTagPoints(parser.values(tagAt), tagHeight, &stream.stationary, message))
            return OptionsOutcome::Invalid;
        // The points decide the number of tags. ReportStream makes as many tags stand as there are
        // points, so with equal sizes no tag is left moving.
        const int points = stream.stationary.size();
        if (parser.isSet(tagIds)) {
            // --tags needs no test in this branch: if given, it already matched the number of IDs
            // above, so matching the IDs covers it.
            if (stream.tagIds.size() != points) {
                *message = QStringLiteral("--tag-at with %1 points and --tag-ids with %2 IDs "
                                          "disagree")
                               .arg(points)
                               .arg(stream.tagIds.size());
                return OptionsOutcome::Invalid;
            }
        } else if (parser.isSet(tags) && number != points) {
            *message = QStringLiteral("--tags %1 and --tag-at with %2 points disagree")
                           .arg(number)
                           .arg(points);
            return OptionsOutcome::Invalid;
        } else {
            // Without --tag-ids the IDs are counted from 1 again: two points replace the default
            // 1, 2, 3 with 1 and 2.
            stream.tagIds.clear();
            for (quint32 id = 1; id <= quint32(points); ++id)
                stream.tagIds.append(id);
        }
    }
    if (parser.isSet(rangeBias)
        && !parseRangeBiases(parser.values(rangeBias), &stream.rangeBiasM, message))
        return OptionsOutcome::Invalid;

    // ReportStream divides by this rate times the number of tags to get the simulated time, so 0
    // has to be refused. The value lands in stream before its range is tested, which is possible
    // because a refused parsed is discarded.
    if (!parseDouble(parser.value(rate), &stream.ratePerTagHz) || stream.ratePerTagHz <= 0.0
        || stream.ratePerTagHz > 100000.0) {
        *message = QStringLiteral("--rate: \"%1\" is not a rate above 0 and up to 100000 Hz")
                       .arg(parser.value(rate));
        return OptionsOutcome::Invalid;
    }
    if (!parseDouble(parser.value(noise), &stream.noiseSigmaM) || stream.noiseSigmaM < 0.0) {
        *message = QStringLiteral("--noise: \"%1\" is not a standard deviation of 0 or more metres")
                       .arg(parser.value(noise));
        return OptionsOutcome::Invalid;
    }
    if (!parseDouble(parser.value(drop), &stream.dropProbability) || stream.dropProbability < 0.0
        || stream.dropProbability > 1.0) {
        *message = QStringLiteral("--drop: \"%1\" is not a probability from 0 to 1")
                       .arg(parser.value(drop));
        return OptionsOutcome::Invalid;
    }
    // 655 dB is 65500 hundredths, which still fits the 16-bit power field with its end at 65535.
    // The sign is free because ReportStream takes the absolute value: -80 and 80 give the same
    // reports.
    if (!parseDouble(parser.value(powerDb), &stream.powerDb) || std::fabs(stream.powerDb) > 655.0) {
        *message = QStringLiteral("--power-db: \"%1\" is not a power from -655 to 655 dB")
                       .arg(parser.value(powerDb));
        return OptionsOutcome::Invalid;
    }
    if (!parseDouble(parser.value(height), &stream.heightM)) {
        *message = QStringLiteral("--height: \"%1\" is not a number of metres")
                       .arg(parser.value(height));
        return OptionsOutcome::Invalid;
    }
    // Without --anchors the layout stays as AnchorLayout starts out. A file that fails to load
    // ends the parsing with the loader's own message, while its warnings travel to the caller
    // inside parsed.
    if (parser.isSet(anchors)) {
        QString error;
        if (!stream.anchors.loadFile(parser.value(anchors), &error, &parsed.warnings)) {
            *message = error;
            return OptionsOutcome::Invalid;
        }
    }
    if (parser.isSet(nlos)) {
        const QStringList parts = parser.value(nlos).split(QLatin1Char(':'));
        double share = 0.0;
        double maxBias = 0.0;
        // The number of parts is tested first because the rest reads both entries. A share of
        // exactly 1 is refused: ReportStream balances blocked spells against clear ones with share
        // / (1 - share), which has no finite value there. "0.2:1.5" blocks each pair a fifth of
        // the time, with a bias of up to 1.5 m.
        if (parts.size() != 2 || !parseDouble(parts[0], &share) || !parseDouble(parts[1], &maxBias)
            || share < 0.0 || share >= 1.0 || maxBias < 0.0 || maxBias > 100.0) {
            *message
                = QStringLiteral("--nlos: \"%1\" is not P:MAX with a share P from 0 to below 1 "
                                 "and a bias MAX from 0 to 100 metres")
                      .arg(parser.value(nlos));
            return OptionsOutcome::Invalid;
        }
        stream.nlosShare = share;
        stream.nlosMaxBiasM = maxBias;
    }
    if (parser.isSet(seed)) {
        bool ok = false;
        // Read directly and not with parseInteger(), whose signed result would refuse the upper
        // half of the 64-bit seeds. toULongLong() works in base 10 by default, so a seed in
        // hexadecimal is refused.
        stream.seed = parser.value(seed).toULongLong(&ok);
        if (!ok) {
            *message = QStringLiteral("--seed: \"%1\" is not an unsigned 64-bit number")
                           .arg(parser.value(seed));
            return OptionsOutcome::Invalid;
        }
    } else {
        std::random_device device;
        // random_device yields an unsigned int, 32 bits on the usual platforms, so one draw fills
        // the upper half of the seed and another the lower.
        stream.seed = (quint64(device()) << 32) ^ quint64(device());
    }
    if (parser.isSet(count)) {
        if (!parseInteger(parser.value(count), 1, std::numeric_limits<qint64>::max(),
                          &parsed.count)) {
            *message = QStringLiteral("--count: \"%1\" is not a number of 1 or more")
                           .arg(parser.value(count));
            return OptionsOutcome::Invalid;
        }
    }
    parsed.truthPath = parser.value(truth);
    parsed.fast = parser.isSet(fast);
    parsed.streamNow = parser.isSet(streamNow);
    parsed.verbose = parser.isSet(verbose);

    // This check and the two for the pauses run on the default texts when the options are left
    // out. Their upper limits keep the values within int for the casts.
    if (!parseInteger(parser.value(dumpChunks), 1, 1000, &number)) {
        *message = QStringLiteral("--dump-chunks: \"%1\" is not a number from 1 to 1000")
                       .arg(parser.value(dumpChunks));
        return OptionsOutcome::Invalid;
    }
    parsed.dumpWrites = int(number);
    if (!parseInteger(parser.value(ackPause), 0, 60000, &number)) {
        *message = QStringLiteral("--ack-pause: \"%1\" is not 0 to 60000 ms")
                       .arg(parser.value(ackPause));
        return OptionsOutcome::Invalid;
    }
    parsed.ackPauseMs = int(number);
    if (!parseInteger(parser.value(chunkPause), 0, 60000, &number)) {
        *message = QStringLiteral("--chunk-pause: \"%1\" is not 0 to 60000 ms")
                       .arg(parser.value(chunkPause));
        return OptionsOutcome::Invalid;
    }
    parsed.chunkPauseMs = int(number);

    velasim::FaultOptions &faults = parsed.faults;
    if (parser.isSet(garbage)) {
        // 0 is refused as an interval, and the upper limit keeps the value within int. Without the
        // option, garbageEvery keeps the default of FaultOptions, as the other faults do.
        if (!parseInteger(parser.value(garbage), 1, 1000000000, &number)) {
            *message = QStringLiteral("--garbage: \"%1\" is not a number of 1 or more")
                           .arg(parser.value(garbage));
            return OptionsOutcome::Invalid;
        }
        faults.garbageEvery = int(number);
    }
    if (parser.isSet(truncate)) {
        if (!parseInteger(parser.value(truncate), 1, 1000000000, &number)) {
            *message = QStringLiteral("--truncate: \"%1\" is not a number of 1 or more")
                           .arg(parser.value(truncate));
            return OptionsOutcome::Invalid;
        }
        faults.truncateEvery = int(number);
    }
    // isSet() has to come first: without the option value() is empty, and parsePair() would refuse
    // that. "100:20" sets burstEvery to 100 and burstSize to 20; a size of 0 is accepted.
    if (parser.isSet(burst)
        && !parsePair(parser.value(burst), 100000, &faults.burstEvery, &faults.burstSize)) {
        *message = QStringLiteral("--burst: \"%1\" is not N:SIZE (N from 1, SIZE 0 to 100000)")
                       .arg(parser.value(burst));
        return OptionsOutcome::Invalid;
    }
    // Same form as --burst, with milliseconds as the second number: "500:3000" sets stallEvery to
    // 500 and stallMs to 3000, and the limit of 600000 is ten minutes.
    if (parser.isSet(stall)
        && !parsePair(parser.value(stall), 600000, &faults.stallEvery, &faults.stallMs)) {
        *message = QStringLiteral("--stall: \"%1\" is not N:MS (N from 1, MS 0 to 600000)")
                       .arg(parser.value(stall));
        return OptionsOutcome::Invalid;
    }
    if (parser.isSet(abortAfter)) {
        if (!parseInteger(parser.value(abortAfter), 1, std::numeric_limits<qint64>::max(),
                          &faults.abortAfter)) {
            *message = QStringLiteral("--abort-after: \"%1\" is not a number of 1 or more")
                           .arg(parser.value(abortAfter));
            return OptionsOutcome::Invalid;
        }
    }

    *options = parsed;
    // Reached only after each given option was accepted; the earlier returns leave the caller's
    // options as they were.
    return OptionsOutcome::Run;
}

/*
 * Declares the commissioning options and turns their parsed text into a CommissionOptions. The
 * name constants serve both commissionOptions(), which declares the options, and
 * parseCommissionOptions(), which reads them, so the two stay in step. Parsing first refuses
 * options that do not go together, then handles the one chosen mode and stops at the first fault
 * with its text in *message. Fields may already have changed by then, so the result is meaningful
 * only after a return of true.
 */
#include "tools/vela-locate/commission_options.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>

#include <cmath>

#include "location/anchor_config_file.h"

namespace {

QString text(const char *source)
{
    return QCoreApplication::translate("vela-locate", source);
}

// Names without dashes, as QCommandLineOption expects them; the messages add the "--" themselves.
const QString kCalibrateAt = QStringLiteral("calibrate-at");
const QString kTag = QStringLiteral("tag");
const QString kReports = QStringLiteral("reports");
const QString kWriteCorrections = QStringLiteral("write-corrections");
const QString kCoverage = QStringLiteral("coverage");
const QString kGrid = QStringLiteral("grid");
const QString kMaxRange = QStringLiteral("max-range");

// Needs exactly three finite numbers, with blanks allowed around each: "1, 2.5,0" gives (1, 2.5,
// 0), while "1,2" fails. *point is written only once all three are read, so a failure leaves it
// unchanged.
bool parsePoint(const QString &value, Point3 *point)
{
    const QStringList parts = value.split(QLatin1Char(','));
    if (parts.size() != 3)
        return false;
    double numbers[3];
    for (int i = 0; i < 3; ++i) {
        bool isNumber = false;
        numbers[i] = parts.at(i).trimmed().toDouble(&isNumber);
        if (!isNumber || !std::isfinite(numbers[i]))
            return false;
    }
    *point = {numbers[0], numbers[1], numbers[2]};
    return true;
}

// An option that is not set counts as success and leaves *value alone, so the default from
// CommissionOptions stands.
bool positiveMetres(const QCommandLineParser &parser, const QString &name, double *value,
                    QString *message)
{
    if (!parser.isSet(name))
        return true;
    bool isNumber = false;
    const double number = parser.value(name).toDouble(&isNumber);
    // NaN compares false with everything, so number <= 0.0 would let it through; the isfinite()
    // test is what stops it.
    if (!isNumber || !std::isfinite(number) || number <= 0.0) {
        *message
            = text("--%1: \"%2\" is not a positive number of metres").arg(name, parser.value(name));
        return false;
    }
    *value = number;
    return true;
}

} // namespace

// Options with a value name as their last argument take a value; --coverage has none and is a
// plain switch. The defaults quoted in the texts (200, 0.25 and 30) are the initial values in
// CommissionOptions, so a change to one needs the same change to the other.
QList<QCommandLineOption> commissionOptions()
{
    return {
        QCommandLineOption(
            kCalibrateAt,
            text("Range calibration: the tag stands at X,Y,Z (metres). Collects its ranges to "
                 "every anchor and prints per anchor "
                 "{\"event\":\"calibration\",\"anchor\":A,\"tag\":T,\"distance\":D,\"mean\":M,"
                 "\"bias\":B,\"std\":S,\"n\":N,\"correction_cm\":C,\"problem\":P}: the true "
                 "distance, the mean measured range, bias = mean - distance, its standard "
                 "deviation, the number of ranges and the proposed correction (null where P, "
                 "too-few-ranges, blocked or bias-too-large, says the data are poor), after a "
                 "line {\"event\":\"stillness\",...} that says whether the tag stood still. Ends "
                 "after --reports reports of the tag (exit status 1 when it moved)."),
            QStringLiteral("X,Y,Z")),
        QCommandLineOption(kTag,
                           text("With --calibrate-at: the tag to calibrate with (default: the "
                                "first tag that reports)."),
                           QStringLiteral("ID")),
        QCommandLineOption(kReports,
                           text("With --calibrate-at: reports of the tag to collect (default "
                                "200)."),
                           QStringLiteral("N")),
        QCommandLineOption(
            kWriteCorrections,
            text("With --calibrate-at: writes the anchor configuration with the proposed "
                 "corrections for the tag (tag IDs 0 to 7) into FILE; the other cells keep "
                 "their values."),
            QStringLiteral("FILE")),
        QCommandLineOption(
            kCoverage,
            text("Coverage map of the --anchors layout, no INPUT: prints CSV \"x,y,anchors,"
                 "hdop\" per grid cell (its centre, the anchors in range, the horizontal "
                 "dilution of precision, empty where fewer than 3 anchors are in range, 4 "
                 "without --tag-height, or they are collinear) over the anchors' bounding box "
                 "widened by half the maximum range. Without --tag-height the height is solved "
                 "too and the grid lies 1 m above the floor.")),
        QCommandLineOption(kGrid, text("With --coverage: cell size in metres (default 0.25)."),
                           QStringLiteral("M")),
        QCommandLineOption(kMaxRange,
                           text("With --coverage: the anchors' range in metres (default 30)."),
                           QStringLiteral("M")),
    };
}

// Expects *options with its initial values, since only options that are set overwrite a field.
bool parseCommissionOptions(const QCommandLineParser &parser, bool hasInput, bool hasAnchors,
                            CommissionOptions *options, QString *message)
{
    const bool calibrate = parser.isSet(kCalibrateAt);
    const bool coverage = parser.isSet(kCoverage);
    if (calibrate && coverage) {
        *message = text("--calibrate-at and --coverage cannot be used together");
        return false;
    }
    // A dependent option without its mode is refused, not ignored. This comes before the modes are
    // handled, so --coverage with --tag 3 ends here with "--tag needs --calibrate-at".
    for (const QString &name : {kTag, kReports, kWriteCorrections}) {
        if (parser.isSet(name) && !calibrate) {
            *message = text("--%1 needs --calibrate-at").arg(name);
            return false;
        }
    }
    for (const QString &name : {kGrid, kMaxRange}) {
        if (parser.isSet(name) && !coverage) {
            *message = text("--%1 needs --coverage").arg(name);
            return false;
        }
    }

    if (coverage) {
        options->mode = CommissionOptions::Mode::Coverage;
        if (hasInput) {
            *message = text("--coverage reads no INPUT, only the --anchors file");
            return false;
        }
        if (!hasAnchors) {
            *message = text("--coverage needs --anchors FILE");
            return false;
        }
        // The && stops at the first bad value, so when both are wrong the message is about --grid.
        return positiveMetres(parser, kGrid, &options->grid, message)
            && positiveMetres(parser, kMaxRange, &options->maxRange, message);
    }
    // Using neither mode is valid; mode stays None.
    if (!calibrate)
        return true;

    options->mode = CommissionOptions::Mode::Calibrate;
    if (!parsePoint(parser.value(kCalibrateAt), &options->point)) {
        *message
            = text("--calibrate-at: \"%1\" is not X,Y,Z in metres").arg(parser.value(kCalibrateAt));
        return false;
    }
    if (parser.isSet(kTag)) {
        bool isNumber = false;
        options->tag = parser.value(kTag).toULongLong(&isNumber);
        if (!isNumber) {
            *message = text("--tag: \"%1\" is not a tag ID").arg(parser.value(kTag));
            return false;
        }
        // Set only after the ID has been read. Since 0 is a valid tag ID, this flag and not the
        // value of tag tells whether --tag was given.
        options->tagGiven = true;
    }
    if (parser.isSet(kReports)) {
        bool isNumber = false;
        options->reports = parser.value(kReports).toInt(&isNumber);
        // Text that is no int, or is too large for one, clears isNumber; "1" is a number but falls
        // below the minimum.
        if (!isNumber || options->reports < 2) {
            *message = text("--reports: \"%1\" is not a number of 2 or more")
                           .arg(parser.value(kReports));
            return false;
        }
    }
    if (parser.isSet(kWriteCorrections)) {
        options->correctionsPath = parser.value(kWriteCorrections);
        // An empty path means "write no file" to CalibrationRun::finish(), so an empty name let
        // through here would end the run without a file and without a message.
        if (options->correctionsPath.isEmpty()) {
            *message = text("--write-corrections needs a file name");
            return false;
        }
        // Possible this early only with --tag; otherwise finish() makes the same check once the
        // tag is known. IDs start at 0, so the highest one kept is kFileCorrections - 1.
        if (options->tagGiven && options->tag >= quint64(kFileCorrections)) {
            *message = text("--write-corrections: the anchor file keeps corrections for tags 0 "
                            "to %1 only, not for tag %2")
                           .arg(kFileCorrections - 1)
                           .arg(options->tag);
            return false;
        }
    }
    return true;
}

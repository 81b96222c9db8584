#pragma once

#include <QString>
#include <QStringList>

#include <limits>

#include "location/location_filter.h"
#include "location/position_fix.h"
#include "publish/mqtt_publisher.h"
#include "tools/vela-locate/commission_options.h"

// What the command line asks for.
struct LocateOptions
{
    enum class InputKind {
        StandardInput, // "-" or no INPUT
        File,          // a file of raw device bytes
        Serial,        // "serial:PATH"
        TcpListen,     // "tcp-listen:PORT"
        Recording,     // --replay FILE, or a File that turns out to be a recording
    };

    InputKind input = InputKind::StandardInput;
    QString inputPath;        // File and Serial
    quint16 tcpPort = 0;      // TcpListen
    QString bindAddress;      // TcpListen: empty for every interface
    QString anchorsPath;      // empty: the default anchor slots
    bool filterGiven = false; // --filter: the filter for the whole run
    LocationFilter filter = LocationFilter::None;
    bool stats = true;
    QString logDirectory; // empty: no log file
    bool quiet = false;
    bool verbose = false; // the engine's own debug output on standard error
    SolverKind solver = SolverKind::Sphere;
    double rangeSigma = 0.10;                                    // metres
    double tagHeight = std::numeric_limits<double>::quiet_NaN(); // NaN: solved
    TagSide tagSide = TagSide::Below;                            // of anchors in one plane
    double kalmanNoise = -1.0; // m^2/s^3; negative: the engine's default
    // Positions published to an MQTT broker (--mqtt); the password comes
    // from VELA_MQTT_PASSWORD when the session starts, never from here.
    bool publish = false;
    PublisherSettings publisher;
    // The site published beside the positions: its name (empty: the
    // station ID) and optionally a floor plan with the view configuration
    // file that places it.
    QString siteName;
    QString floorPlanPath;
    QString planPlacementPath;
    // Playback speed of a recording: a factor (1: recorded timing) or 0 for
    // as fast as possible (the default).
    double replaySpeed = 0.0;
    bool replaySpeedGiven = false;
    QString recordPath; // --record: a recording of the serial or TCP input
    // Tags not heard for longer than this on the input's clock are forgotten
    // (--forget-after); 0: never.
    qint64 forgetAfterMs = 600000;
    // --calibrate-at or --coverage and their details.
    CommissionOptions commission;
    // --lenient: a damaged or cut recording still ends with status 0.
    bool lenient = false;
};

enum class OptionsOutcome {
    Run,
    Help,  // the help text was asked for
    Error, // the command line is unusable; see the error text
};

// Reads the arguments (program name first). On Help the help text is in
// `message`, on Error the reason.
OptionsOutcome parseLocateOptions(const QStringList &arguments, LocateOptions *options,
                                  QString *message);

// "none", "average", "average-ex" and "kalman", in the order of
// LocationFilter's values.
QStringList filterOptionNames();
// The filter's word in the options and the printed events.
const char *filterOptionName(LocationFilter filter);

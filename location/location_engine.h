#pragma once

#include <QObject>
#include <QString>
#include <QVector>

#include "location/anchor_config_file.h"
#include "location/anchor_table.h"
#include "location/device_role.h"
#include "location/location_filter.h"
#include "location/log_writer.h"
#include "location/point3.h"
#include "location/position_fix.h"
#include "location/report_framing.h"
#include "location/solver_choice.h"
#include "location/tag_state.h"
#include "location/tag_tracker.h"
#include "location/tag_update.h"

// The location engine: receives the device's byte stream and turns each
// range report into one update per tag. Composed of parts with one job each:
// the input framing (ReportFraming: bytes to range reports), the anchor
// table (AnchorTable), the solver choice (SolverChoice), the tag tracking
// (TagTracker: records, histories, filters) and the log writer (LogWriter).
// The engine itself runs the range and position steps with them and says
// what happened by signal. Everything it keeps belongs to the instance:
// two engines in one process share nothing.
class LocationEngine : public QObject
{
    Q_OBJECT
public:
    explicit LocationEngine(QObject *parent = nullptr);
    ~LocationEngine() override;

    // --- input -------------------------------------------------------------
    // Appends raw device bytes to the receive ring and assembles lines
    // (recorded input: the headless tool, replay). The reports completed by
    // these bytes carry `time` (InputTime::now() when not given).
    void feedBytes(const char *data, qint64 size);
    void feedBytes(const char *data, qint64 size, const InputTime &time);
    // The live device's bytes, as the link manager hands them on: announced
    // on bytesReceived() (for recordings), then fed at the time now.
    void receiveDeviceBytes(const QByteArray &bytes);
    // Returns the tag's index in the tag list; the report's first tag
    // creates its record, and processPosition() then solves it like any other.
    int processRanges(quint64 tagId, const qint32 ranges[kAnchorSlots], int trailer, int sequence,
                      int validMask, int power);
    // Latest valid corrected range in metres per anchor slot, of whichever
    // tag reported last (0 until one did). The scene draws each tag's range
    // circles from that tag's own tagRange signals, not from this table.
    double latestRange(int anchorSlot) const { return m_latestRanges[anchorSlot]; }
    // Valid ranges to each anchor slot since the engine was made, of every
    // tag (a counter: readers take differences).
    quint64 rangesReceived(int anchorSlot) const { return m_rangesReceived[anchorSlot]; }

    // --- restart (replay seeks) ---------------------------------------------
    // What a restart brings back: the filter in force and whether the engine
    // had already made its automatic filter choice.
    using TrackingStart = TagTracker::Start;
    TrackingStart trackingStart() const;
    // Forgets every tag (histories, filters, statistics, counters) and any
    // partial input, and puts the filter choice back to `start`: from here
    // the engine computes what it computed when `start` was taken.
    void restartTracking(const TrackingStart &start);

    // --- the input's clock and forgetting silent tags ----------------------
    // The input's clock: when the bytes fed next were read (live) or
    // recorded (replay). The engine's own reads of the serial port and the
    // TCP client set it to the wall clock; feedBytes() sets it to the time
    // it is given. Each tag's record notes the clock of its latest report,
    // and each update carries it.
    void setInputTime(const InputTime &time);
    // Forgets tags not heard for longer than `ms` on the input's clock (0,
    // the default: never): their records go, with tagForgotten(); a tag
    // heard again later starts afresh, as if never seen. Checked when the
    // clock is set, at most once a second of it.
    void setForgetAfter(qint64 ms);
    qint64 forgetAfter() const { return m_forgetAfterMs; }
    // The input's clock moved on without bytes (a live device that is
    // silent or gone, a replay between two reads): silent tags are
    // forgotten on it as on the clock of bytes.
    void advanceInputClock(const InputTime &now);
    // Forgets now the tags not heard for longer than `silentMs` on the
    // input's clock (the tags the scene shows as not heard), each with
    // tagForgotten().
    void forgetSilentTags(qint64 silentMs);

    // --- positions and statistics -------------------------------------------
    void processPosition(quint64 tagId, int sequence, int tagIndex);
    void updateTagStats(int tagIndex, double x, double y, double z);
    void setStatsEnabled(bool enabled);
    bool statsEnabled() const { return m_statsEnabled; }
    // None unless set; the engine switches to MovingAverageEx by itself
    // when the first tag's history fills (see setAutomaticFilterSwitch()).
    void setLocationFilter(LocationFilter filter);
    LocationFilter locationFilter() const { return m_tracker.filter(); }
    // When false, the engine never switches the filter by itself once a
    // history fills (the headless tool with an explicit --filter).
    void setAutomaticFilterSwitch(bool allowed) { m_tracker.setAutomaticFilterSwitch(allowed); }

    // --- solver ----------------------------------------------------------------
    // The solver and its settings (see SolverChoice). The tracking, history
    // and filters run the same on either solver's positions.
    void setSolver(SolverKind solver) { m_solver.setKind(solver); }
    SolverKind solver() const { return m_solver.kind(); }
    void setRangeSigma(double metres) { m_solver.setRangeSigma(metres); }
    double rangeSigma() const { return m_solver.rangeSigma(); }
    void setTagHeight(double metres) { m_solver.setTagHeight(metres); }
    void setTagSide(TagSide side) { m_solver.setTagSide(side); }
    TagSide tagSide() const { return m_solver.tagSide(); }
    // The Kalman filter's process noise (m^2/s^3) and the time between two
    // reports of a tag (s).
    void setKalmanSettings(const KalmanSettings &settings)
    {
        m_tracker.setKalmanSettings(settings);
    }
    KalmanSettings kalmanSettings() const { return m_tracker.kalmanSettings(); }
    // The fix of the report processed last (valid or not).
    const PositionFix &lastFix() const { return m_lastFix; }
    // Reports of known tags that gave no position, by reason.
    quint64 failedFixes(FixFailure reason) const { return m_failedFixes[int(reason)]; }

    // --- log file ------------------------------------------------------------
    // Returns false when the file could not be opened; logging is then off,
    // logFileName() names the file tried and logFileError() the system's
    // reason (empty after a start that worked).
    bool startLogging(const QString &userFileName);
    QString logFileError() const { return m_log.error(); }
    void stopLogging();
    QString logFileName() const { return m_log.fileName(); }
    bool isLogging() const { return m_log.isOpen(); }
    // Folder of new log files, "./Logs/" unless set.
    void setLogDirectory(const QString &directory) { m_log.setDirectory(directory); }
    QString logDirectory() const { return m_log.directory(); }

    // --- anchors -------------------------------------------------------------
    // Reads the anchor configuration file and applies what it holds (the
    // defaults for a missing or unreadable file); its problems and notes go
    // to the debug output, and the result tells the caller what was found.
    AnchorFileContents loadAnchorConfig(const QString &path);
    // Puts every slot back to its default, then applies the entries in
    // order, and announces all eight anchors.
    void applyAnchorEntries(const QVector<AnchorFileEntry> &entries);
    void saveAnchorConfig(const QString &path);
    const qint32 *tagCorrections(int anchorSlot) const;
    const AnchorSlot &anchor(int slot) const { return m_anchors.anchor(slot); }
    const AnchorSlot (&anchorSlots() const)[kAnchorSlots] { return m_anchors.anchorSlots(); }

    // --- read access -------------------------------------------------------
    // Tags in the order they were first heard, until tags are forgotten:
    // the last record then takes a forgotten one's index.
    int tagCount() const { return m_tracker.count(); }
    const TagState &tag(int index) const { return m_tracker.tag(index); }
    // The record of the tag with this ID (as the tag events carry it), or
    // null while the tag has not reported.
    const TagState *tagById(quint64 id) const;
    bool announcePending() const { return m_announcePending; }
    // Report lines of the right length and kind that were parsed.
    quint64 reportsParsed() const { return m_framing.reportsParsed(); }
    // Lines cut from the input that were no usable range report (cut short,
    // damaged, of another kind): every line is one or the other.
    quint64 linesDiscarded() const { return m_framing.linesDiscarded(); }

signals:
    // A slot of the anchor table was set by a replacement of the table
    // (see AnchorTable::anchorChanged).
    void anchorChanged(quint64 id, double x, double y, double z, bool configured);
    void tagPos(quint64 id, double x, double y, double z);
    void tagStats(quint64 id, double x, double y, double z, double r95);
    // Every solved report's fix and its figures, before its tagPos (if any).
    void tagFix(quint64 id, const PositionFix &fix);
    // Once per report of a tag, after everything else the report caused:
    // its fix, the one position shown for it, its statistics, its ranges.
    void tagUpdate(const TagUpdate &update);
    void tagRange(quint64 tagId, quint64 anchorId, double range, double power);
    // A tag not heard for the forget-after time was forgotten.
    void tagForgotten(quint64 id);
    // The first usable report since the connection came up said what the
    // device is: its role and its own ID (the report's anchor ID for an
    // anchor or a listener, its tag ID for a tag), as the device gave it.
    void deviceIdentified(DeviceRole role, qint64 id);
    // The whole anchor table was replaced (a file loaded, entries applied);
    // every slot has been announced with anchorChanged just before.
    void anchorsReplaced();
    void enableFiltering();
    // Logging ended without stopLogging() being called (the connection went
    // away); listeners show logging as off.
    void loggingStopped();
    // The live device's bytes as the link manager handed them on, before
    // they are cut into lines (for recordings). Bytes fed through
    // feedBytes() are not repeated here.
    void bytesReceived(const QByteArray &bytes);

public slots:
    void updateAnchorXYZ(int id, int x, double value);
    void updateTagCorrection(int aid, int tid, int value);
    // The device is gone (its link closed): logging ends, as a stop does,
    // and loggingStopped() says so.
    void deviceLost();

private:
    // One scanned report: the range step, then the position step.
    void processReport(const RangeReport &report);
    // The range step with the report's log time stamp (empty when logging
    // is off).
    int processRangesStamped(quint64 tagId, const qint32 ranges[kAnchorSlots], int sequence,
                             int validMask, int power, const QByteArray &timeStamp);
    void writeLogLine(const QByteArray &timeStamp, const QByteArray &text);
    void writeAnchorLine(const QByteArray &timeStamp, int slot);
    // Sends the report's update, its one position (tagPos) with it.
    void finishUpdate(TagUpdate &update);

    // Shared by every input: a partial line survives reconnections and the
    // switch from one input to another.
    ReportFraming m_framing;
    double m_latestRanges[kAnchorSlots] = {};
    quint64 m_rangesReceived[kAnchorSlots] = {};

    bool m_statsEnabled = false;
    bool m_announcePending = true;
    AnchorTable m_anchors;

    LogWriter m_log;
    // A new engine chooses its filter afresh.
    TagTracker m_tracker;
    // The time of the input being fed (the engine's one input clock), and
    // the update of the report in hand (started by the range step, finished
    // by the position step).
    InputTime m_inputTime;
    qint64 m_forgetAfterMs = 0;
    bool m_inputClockSet = false;
    TagUpdate m_update;

    SolverChoice m_solver;
    PositionFix m_lastFix;
    quint64 m_failedFixes[kFixFailureKinds] = {};
};

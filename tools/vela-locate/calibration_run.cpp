/*
 * Gathers one tag's ranges and positions from the engine's signals and turns them into bias
 * figures and proposed corrections. attach() makes the connections; range() sorts values by anchor
 * slot and counts reports, fix() keeps the valid positions, and the callback runs once the wanted
 * number of reports is in. finish() works on whatever was gathered by then, so it also serves an
 * input that ended early. It prints its lines before it decides whether a file can be written.
 */
#include "tools/vela-locate/calibration_run.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "location/anchor_config_file.h"
#include "location/range_calibration.h"
#include "location/location_engine.h"
#include "tools/vela-locate/json_line.h"

namespace {

void reportError(const QString &text)
{
    std::fprintf(stderr, "vela-locate: %s\n", qPrintable(text));
}

QString text(const char *source)
{
    return QCoreApplication::translate("vela-locate", source);
}

// False on a short write; finish() gathers the results and reports a failure once, after the last
// line.
bool printLine(const JsonLine &line)
{
    return std::fwrite(line.data(), 1, line.size(), stdout) == line.size();
}

} // namespace

// The list per anchor slot is created up front, so range() can index m_ranges without growing it.
CalibrationRun::CalibrationRun(const CommissionOptions &options, double rangeSigma,
                               std::function<void()> collected, QObject *parent)
    : QObject(parent)
    , m_options(options)
    , m_rangeSigma(rangeSigma)
    , m_collected(std::move(collected))
    , m_haveTag(options.tagGiven)
    , m_tag(options.tag)
    , m_ranges(kFixAnchorSlots)
{}

void CalibrationRun::attach(LocationEngine *client)
{
    connect(client, &LocationEngine::tagRange, this, &CalibrationRun::range);
    connect(client, &LocationEngine::tagFix, this, &CalibrationRun::fix);
}

void CalibrationRun::range(quint64 tagId, quint64 anchorId, double range, double power)
{
    Q_UNUSED(power);
    if (m_done)
        return;
    // Without --tag the first announced slot settles the tag, even when its range is -1, and the
    // choice holds for the rest of the run.
    if (!m_haveTag) {
        m_haveTag = true;
        m_tag = tagId;
    }
    if (tagId != m_tag)
        return;
    // -1: the report has no range for this slot.
    if (range >= 0.0 && anchorId < quint64(kFixAnchorSlots))
        m_ranges[int(anchorId)].append(range);
    // Slots without a range count too, which keeps the count in step with the reports. If
    // kFixAnchorSlots were 4, announcements 4, 8 and 12 would complete reports 1, 2 and 3.
    if (++m_announced % kFixAnchorSlots != 0)
        return;
    m_fixExpected = true;
    if (++m_reports < m_options.reports)
        return;
    // Set before the callback, so ranges that still arrive neither add samples nor run it again.
    m_done = true;
    if (m_collected)
        m_collected();
}

void CalibrationRun::fix(quint64 tagId, const PositionFix &fix)
{
    // The fix of a report comes right after its ranges, the last report's
    // too; reports with too few ranges have none.
    if (!m_fixExpected || tagId != m_tag)
        return;
    // Cleared for an invalid fix as well, so a report yields at most one position.
    m_fixExpected = false;
    if (!fix.valid)
        return;
    m_positions.append(fix.position);
    if (fix.hasCovariance()) {
        // The mean of the x and y variances, held at 0 or above for the root: 0.04 and 0.02 give
        // 0.03, a sigma of about 0.173 m.
        m_sigmaSum += std::sqrt(std::max(0.5 * (fix.covXX + fix.covYY), 0.0));
        ++m_sigmaCount;
    }
}

int CalibrationRun::finish(const LocationEngine &client)
{
    if (m_reports == 0) {
        reportError(m_options.tagGiven ? text("no report of tag %1 arrived").arg(m_tag)
                                       : text("no tag reported"));
        return 1;
    }
    // A short run is only announced; the figures are still computed, and this alone does not
    // change the exit status.
    if (m_reports < m_options.reports)
        reportError(text("the input ended after %1 of %2 reports of tag %3")
                        .arg(m_reports)
                        .arg(m_options.reports)
                        .arg(m_tag));

    QVector<Point3> anchors;
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        const AnchorSlot &anchor = client.anchor(slot);
        anchors.append({anchor.x, anchor.y, anchor.z});
    }
    CalibrationSamples samples;
    samples.truth = m_options.point;
    samples.ranges = m_ranges;
    samples.reports = m_reports;
    CalibrationSettings settings;
    settings.rangeSigma = m_rangeSigma;
    const QVector<AnchorBias> biases = measureBiases(samples, anchors, settings);

    // Without any covariance, the range noise stands in for the position's.
    const double sigma = m_sigmaCount > 0 ? m_sigmaSum / m_sigmaCount : m_rangeSigma;
    const StillnessCheck still = checkStillness(m_positions, sigma);
    JsonLine line;
    line.begin("stillness");
    line.add("tag", m_tag);
    line.add("positions", quint64(still.positions));
    line.add("spread", still.spread);
    line.add("drift", still.drift);
    line.add("moved", still.moved);
    line.end();
    bool written = printLine(line);

    // A tag beyond the corrections table still gets its figures, computed against a current
    // correction of 0, but no cell changes and usable stays 0.
    const bool corrected = m_tag < quint64(kCorrectionEntries);
    AnchorSlot proposed[kAnchorSlots];
    int usable = 0;
    for (const AnchorBias &entry : biases) {
        const int slot = entry.anchor;
        // Starting from the present configuration keeps the other tags' cells, and slots without
        // ranges, as they are in the written file.
        proposed[slot] = client.anchor(slot);
        if (entry.n == 0)
            continue;
        const int current = corrected ? client.tagCorrections(slot)[m_tag] : 0;
        // Movement spoils the data of every anchor, so correction_cm is then null even where the
        // entry's own problem is None.
        const bool fine = entry.problem == CalibrationProblem::None && !still.moved;
        const int correction = proposedCorrectionCm(entry.bias, current);
        if (fine && corrected) {
            proposed[slot].corrections[m_tag] = correction;
            ++usable;
        }
        line.begin("calibration");
        line.add("anchor", quint64(slot));
        line.add("tag", m_tag);
        line.add("distance", entry.distance);
        line.add("mean", entry.mean);
        line.add("bias", entry.bias);
        line.add("std", entry.std);
        line.add("n", quint64(entry.n));
        line.add("correction_cm",
                 fine ? double(correction) : std::numeric_limits<double>::quiet_NaN());
        line.add("problem", QString::fromLatin1(calibrationProblemName(entry.problem)));
        line.end();
        // printLine() stands first so that one failed write does not keep the later lines from
        // being tried.
        written = printLine(line) && written;
    }
    // Buffered lines may fail only when they are flushed, so the flush counts too; it comes first
    // in the condition to run in either case.
    if (std::fflush(stdout) != 0 || !written) {
        reportError(text("cannot write to standard output"));
        return 1;
    }
    if (still.moved) {
        reportError(text("tag %1 moved while its ranges were collected (spread %2 m, drift %3 m); "
                         "no corrections are proposed")
                        .arg(m_tag)
                        .arg(still.spread, 0, 'f', 3)
                        .arg(still.drift, 0, 'f', 3));
        return 1;
    }
    if (m_options.correctionsPath.isEmpty())
        return 0;
    // parseCommissionOptions() can check this limit only for a tag given with --tag; one taken
    // from the first report is checked here.
    if (m_tag >= quint64(kFileCorrections)) {
        reportError(text("the anchor file keeps corrections for tags 0 to %1 only, not for tag %2; "
                         "%3 was not written")
                        .arg(kFileCorrections - 1)
                        .arg(m_tag)
                        .arg(m_options.correctionsPath));
        return 1;
    }
    if (usable == 0) {
        reportError(text("no anchor could be calibrated; %1 was not written")
                        .arg(m_options.correctionsPath));
        return 1;
    }
    if (!writeAnchorConfigFile(m_options.correctionsPath, proposed)) {
        reportError(text("cannot write %1").arg(m_options.correctionsPath));
        return 1;
    }
    return 0;
}

#pragma once

#include "sim/anchor_layout.h"
#include "sim/report_writer.h"
#include "sim/sim_random.h"
#include "sim/tag_motion.h"

#include <QByteArray>
#include <QVector>

#include <array>

namespace velasim {

struct ReportStreamConfig
{
    QVector<quint32> tagIds{1};
    quint32 anchorId = 0;
    char role = 'a';
    ReportFormat format = ReportFormat::EightRangesPower;
    LineEnding ending = LineEnding::CrLf;
    AnchorLayout anchors;
    double heightM = 1.0;
    double noiseSigmaM = 0.02;
    double dropProbability = 0.0;
    double powerDb = 80.0; // mean received power, either sign
    double powerSigmaDb = 1.0;
    double ratePerTagHz = 10.0;
    quint64 seed = 1;
    // Blocked paths (non-line-of-sight): the share of the time each
    // anchor-tag pair is blocked (0: never), and the largest bias a blocked
    // range gets, in metres. A blocked spell lasts nlosMeanReports of that
    // tag's reports on average and keeps one bias, drawn uniformly from
    // (0, nlosMaxBiasM].
    double nlosShare = 0.0;
    double nlosMaxBiasM = 0.0;
    double nlosMeanReports = 20.0;
    // Tags that stand still: tag i at stationary[i] for as many tags as
    // there are points; the others follow their paths.
    QVector<Position3> stationary;
    // A constant bias added to every range of each anchor slot (an antenna
    // delay that is off), metres.
    std::array<double, AnchorLayout::kSlotCount> rangeBiasM{};
};

// The true state behind one report, for measuring a receiver's accuracy.
struct TruthSample
{
    quint8 sequence = 0;
    quint32 tagId = 0;
    Position3 position;
    double seconds = 0.0; // simulated time of the report
    // The bias added to each slot's range by a blocked path, metres (0:
    // line of sight).
    std::array<double, AnchorLayout::kSlotCount> biasM{};
    // The constant bias of each slot's range (ReportStreamConfig::rangeBiasM).
    std::array<double, AnchorLayout::kSlotCount> rangeBiasM{};
};

struct GeneratedReport
{
    QByteArray line;
    TruthSample truth;
};

// Produces the device's reports one after the other: the tags take turns
// (report k belongs to tag k modulo the number of tags) and report k is
// measured at simulated time k / (rate x tags) seconds, so the output
// depends on the configuration and the seed only, never on the clock.
// Ranges are the true distances plus Gaussian noise, each dropped with the
// drop probability; each tag counts its own sequence numbers from 0.
class ReportStream
{
public:
    explicit ReportStream(const ReportStreamConfig &config);

    GeneratedReport next();

    // The attached device's own address, written as the anchor ID.
    void setAnchorId(quint32 anchorId) { m_config.anchorId = anchorId; }
    quint64 reportsMade() const { return m_reportsMade; }
    const TagMotion &motion(int tagIndex) const { return m_motions.at(tagIndex); }

private:
    ReportStreamConfig m_config;
    SimRandom m_random;
    // A separate source for the blocked paths, so that switching them on
    // leaves the noise, drops and power of a seed unchanged.
    SimRandom m_nlosRandom;
    // Per tag and slot: the bias of the current blocked spell (0: clear).
    QVector<std::array<double, AnchorLayout::kSlotCount>> m_blockedBias;
    QVector<TagMotion> m_motions;
    QVector<quint8> m_sequences;
    quint64 m_reportsMade = 0;
};

// {"seq":..,"tag":..,"x":..,"y":..,"z":..,"t":..,"bias":[..]} and a line
// feed; "bias" has one entry per range slot of the report, in metres (the
// blocked path's). When any slot has a constant range bias, a last entry
// "range_bias":[..] gives those, one per slot as well.
QByteArray truthJsonLine(const TruthSample &sample, int slots = AnchorLayout::kSlotCount);

} // namespace velasim

#pragma once

#include "tools/vela-sim/anchor_layout.h"
#include "tools/vela-sim/report_writer.h"
#include "tools/vela-sim/sim_random.h"
#include "tools/vela-sim/tag_motion.h"

#include <QByteArray>
#include <QVector>

namespace velasim {

struct ReportStreamConfig
{
    QVector<quint32> tagIds { 1 };
    quint32 anchorId = 0;
    char role = 'a';
    ReportFormat format = ReportFormat::EightRangesPower;
    LineEnding ending = LineEnding::CrLf;
    AnchorLayout anchors;
    double heightM = 1.0;
    double noiseSigmaM = 0.02;
    double dropProbability = 0.0;
    double powerDb = 80.0;        // mean received power, either sign
    double powerSigmaDb = 1.0;
    double ratePerTagHz = 10.0;
    quint64 seed = 1;
};

// The true state behind one report, for measuring a receiver's accuracy.
struct TruthSample
{
    quint8 sequence = 0;
    quint32 tagId = 0;
    Position3 position;
    double seconds = 0.0; // simulated time of the report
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
    QVector<TagMotion> m_motions;
    QVector<quint8> m_sequences;
    quint64 m_reportsMade = 0;
};

// {"seq":..,"tag":..,"x":..,"y":..,"z":..,"t":..} and a line feed.
QByteArray truthJsonLine(const TruthSample &sample);

} // namespace velasim

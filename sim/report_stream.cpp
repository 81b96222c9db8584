/*
 * Generates simulated range reports together with the true state behind each one. The constructor
 * sets up a motion, a sequence counter and the blocked-path biases per tag; next() then derives
 * the tag and the simulated time from m_reportsMade, measures each slot and formats the line. The
 * random sources carry their state from call to call, so the reports of a seed repeat only when
 * they are made in order from the first. truthJsonLine() turns the truth part into one line of
 * JSON.
 */
#include "sim/report_stream.h"

#include <algorithm>
#include <cmath>

namespace velasim {

ReportStream::ReportStream(const ReportStreamConfig &config)
    : m_config(config)
    , m_random(config.seed)
    , m_nlosRandom(config.seed ^ 0x9e3779b97f4a7c15ULL)
{
    const FloorArea area = m_config.anchors.footprint(rangeCount(m_config.format));
    for (int i = 0; i < m_config.tagIds.size(); ++i) {
        // Drawn for standing tags too, so that the noise of a seed does
        // not depend on which tags stand.
        const double phase = 2.0 * M_PI * m_random.uniform();
        if (i < m_config.stationary.size())
            m_motions.append(TagMotion(m_config.stationary.at(i)));
        else
            m_motions.append(TagMotion(area, m_config.heightM, i, phase));
    }
    m_sequences.fill(0, m_config.tagIds.size());
    m_blockedBias.fill({}, m_config.tagIds.size());
}

GeneratedReport ReportStream::next()
{
    const int tagCount = m_config.tagIds.size();
    // The modulo needs at least one tag ID in the configuration. With 3 tags at 10 Hz, report 7
    // belongs to tag index 1 and is measured at 7 / 30 = 0.2333 s.
    const int tagIndex = int(m_reportsMade % quint64(tagCount));
    const double seconds = double(m_reportsMade) / (m_config.ratePerTagHz * tagCount);
    const Position3 where = m_motions.at(tagIndex).positionAt(seconds);

    GeneratedReport generated;
    RangeReport report;
    report.role = m_config.role;
    report.tagId = m_config.tagIds.at(tagIndex);
    report.anchorId = m_config.anchorId;
    report.sequence = m_sequences.at(tagIndex);
    report.rangesMm.fill(kDroppedRange);
    for (int n = 0; n < rangeCount(m_config.format); ++n) {
        const AnchorPosition anchor = m_config.anchors.slot(n);
        const double distance = std::sqrt((where.x - anchor.x) * (where.x - anchor.x)
                                          + (where.y - anchor.y) * (where.y - anchor.y)
                                          + (where.z - anchor.z) * (where.z - anchor.z));
        // Both draws happen for every range, so the drop probability does
        // not shift the noise of the other ranges.
        const double noise = m_config.noiseSigmaM * m_random.gaussian();
        const bool dropped = m_random.uniform() < m_config.dropProbability;
        double &bias = m_blockedBias[tagIndex][size_t(n)];
        if (m_config.nlosShare > 0.0 && m_config.nlosMaxBiasM > 0.0) {
            // A two-state chain per pair whose blocked share is nlosShare:
            // a spell ends with probability 1/mean per report and starts
            // with the probability that balances it.
            const double leave = 1.0 / std::max(m_config.nlosMeanReports, 1.0);
            // For a share of 0.2 and a mean of 20 reports, leave is 0.05 and enter is 0.05 x 0.2 /
            // 0.8 = 0.0125, which gives 0.0125 / (0.0125 + 0.05) = 0.2 of the time blocked.
            const double enter = std::min(
                1.0, leave * m_config.nlosShare / std::max(1.0 - m_config.nlosShare, 1e-9));
            const double draw = m_nlosRandom.uniform();
            if (bias > 0.0) {
                if (draw < leave)
                    bias = 0.0;
            } else if (draw < enter) {
                // A bias of 0 marks a clear path, so the draw is subtracted from 1: a draw of 0
                // then gives the largest bias instead of a spell that counts as clear.
                bias = m_config.nlosMaxBiasM * (1.0 - m_nlosRandom.uniform());
            }
        }
        generated.truth.biasM[size_t(n)] = bias;
        const double constant = m_config.rangeBiasM[size_t(n)];
        generated.truth.rangeBiasM[size_t(n)] = constant;
        // A dropped range keeps the marker filled in above, while its biases are still recorded in
        // the truth.
        if (!dropped)
            report.rangesMm[size_t(n)] = encodeRangeMm(distance + noise + bias + constant);
    }
    report.powerCentiDb = encodePowerCentiDb(std::fabs(m_config.powerDb)
                                             + m_config.powerSigmaDb * m_random.gaussian());

    generated.line = formatRangeReport(report, m_config.format, m_config.ending);
    generated.truth.sequence = report.sequence;
    generated.truth.tagId = report.tagId;
    generated.truth.position = where;
    generated.truth.seconds = seconds;

    // The cast wraps the 8-bit counter from 255 back to 0.
    m_sequences[tagIndex] = quint8(m_sequences.at(tagIndex) + 1);
    ++m_reportsMade;
    return generated;
}

QByteArray truthJsonLine(const TruthSample &sample, int slots)
{
    const auto list = [slots](const std::array<double, AnchorLayout::kSlotCount> &values) {
        QByteArray text = "[";
        // The second limit keeps a larger slots value from reading past the array.
        for (int n = 0; n < slots && n < AnchorLayout::kSlotCount; ++n) {
            if (n > 0)
                text += ',';
            text += QByteArray::number(values[size_t(n)], 'f', 4);
        }
        return text + ']';
    };
    // One slot other than 0 is enough to write the whole list.
    const bool constantBias = std::any_of(sample.rangeBiasM.cbegin(), sample.rangeBiasM.cend(),
                                          [](double b) { return b != 0.0; });
    return "{\"seq\":" + QByteArray::number(sample.sequence)
        + ",\"tag\":" + QByteArray::number(sample.tagId)
        + ",\"x\":" + QByteArray::number(sample.position.x, 'f', 4)
        + ",\"y\":" + QByteArray::number(sample.position.y, 'f', 4)
        + ",\"z\":" + QByteArray::number(sample.position.z, 'f', 4)
        + ",\"t\":" + QByteArray::number(sample.seconds, 'f', 6) + ",\"bias\":" + list(sample.biasM)
        + (constantBias ? ",\"range_bias\":" + list(sample.rangeBiasM) : QByteArray()) + "}\n";
}

} // namespace velasim

#pragma once

#include <QHash>
#include <QString>

#include <deque>

#include "sim/report_stream.h"

namespace velasim {

// A truth file (--truth) read back: the true sample behind every report, by
// tag in report order. Sequence numbers wrap at 256, so a report is matched
// to its tag's next sample with its sequence number, skipping the samples
// of reports that never arrived (lost or cut).
class TruthFile
{
public:
    // False when the file cannot be read; lines that are no sample are
    // skipped.
    bool read(const QString &path);

    // The sample of the next report of `tag` with `sequence`; false when the
    // tag has none left.
    bool take(quint64 tag, int sequence, TruthSample *sample);

    bool isEmpty() const { return m_samples.isEmpty(); }

private:
    QHash<quint64, std::deque<TruthSample>> m_samples;
};

} // namespace velasim

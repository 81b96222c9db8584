/*
 * Loads one JSON object per line into a queue per tag, then hands the samples out in file order.
 * take() uses up what it passes over, so calls for a tag must follow its report order.
 */
#include "sim/truth_file.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace velasim {

bool TruthFile::read(const QString &path)
{
    m_samples.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    while (!file.atEnd()) {
        // A line that is not valid JSON gives an empty object, which the key test below skips.
        const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
        if (!o.contains(QLatin1String("tag")) || !o.contains(QLatin1String("seq")))
            continue;
        TruthSample sample;
        sample.sequence = quint8(o.value(QLatin1String("seq")).toInt());
        sample.tagId = quint32(o.value(QLatin1String("tag")).toDouble());
        sample.position
            = {o.value(QLatin1String("x")).toDouble(), o.value(QLatin1String("y")).toDouble(),
               o.value(QLatin1String("z")).toDouble()};
        sample.seconds = o.value(QLatin1String("t")).toDouble();
        const QJsonArray bias = o.value(QLatin1String("bias")).toArray();
        for (int n = 0; n < bias.size() && n < AnchorLayout::kSlotCount; ++n)
            sample.biasM[size_t(n)] = bias.at(n).toDouble();
        m_samples[sample.tagId].push_back(sample);
    }
    return true;
}

bool TruthFile::take(quint64 tag, int sequence, TruthSample *sample)
{
    std::deque<TruthSample> &queue = m_samples[tag];
    // With 5, 6 and 7 queued, asking for 7 drops 5 and 6.
    while (!queue.empty() && queue.front().sequence != sequence)
        queue.pop_front();
    if (queue.empty())
        return false;
    *sample = queue.front();
    queue.pop_front();
    return true;
}

} // namespace velasim

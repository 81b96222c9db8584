#include "sim/fault_plan.h"

namespace velasim {

namespace {

bool due(qint64 number, int every)
{
    return every > 0 && number % every == 0;
}

} // namespace

FaultPlan::FaultPlan(const FaultOptions &options, quint64 seed)
    : m_options(options)
    , m_random(seed ^ 0x6661756c74ULL) // "fault": apart from the stream's chance
{}

FaultStep FaultPlan::apply(qint64 number, const QByteArray &line)
{
    FaultStep step;
    step.bytes = line;
    if (due(number, m_options.truncateEvery) && line.size() > 1) {
        // Cut somewhere inside the line, never keeping its line feed.
        const int keep = 1 + int(m_random.uniform() * (line.size() - 2));
        step.bytes = line.left(keep);
        step.complete = false;
    }
    if (due(number, m_options.garbageEvery))
        step.bytes += garbage();
    if (due(number, m_options.burstEvery))
        step.extraReports = m_options.burstSize;
    if (due(number, m_options.stallEvery))
        step.stallMs = m_options.stallMs;
    if (m_options.abortAfter > 0 && number >= m_options.abortAfter)
        step.abort = true;
    return step;
}

QByteArray FaultPlan::garbage()
{
    QByteArray bytes;
    const double kind = m_random.uniform();
    if (kind < 0.25) {
        // A run of NUL bytes.
        bytes = QByteArray(1 + int(m_random.uniform() * 64), '\0');
    } else if (kind < 0.5) {
        // An over-long line: longer than any buffer a reader keeps.
        bytes = "mc " + QByteArray(1500 + int(m_random.uniform() * 1500), '7');
    } else {
        // Bytes of every value.
        const int size = 1 + int(m_random.uniform() * 200);
        bytes.resize(size);
        for (char &byte : bytes)
            byte = char(int(m_random.uniform() * 256));
    }
    // CR LF: even a lone "m" just before it (which a reader keeps in its
    // line) is closed by the line feed after the carriage return.
    bytes += "\r\n";
    return bytes;
}

} // namespace velasim

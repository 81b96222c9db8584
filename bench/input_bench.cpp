// Input-side throughput: the report scanner against sscanf, and whole
// reports per second through the engine (ring, line assembler, parser,
// range step) with the log off. Run by hand; prints its figures.
// Rates are per second of this process's CPU time, so a busy machine
// disturbs them less.
//
//   input_bench [reports]
#include <QByteArray>
#include <QCoreApplication>
#include <QVector>
#include <cstdio>
#include <ctime>

#include "location/field_scanner.h"
#include "location/range_report.h"
#include "engine/engine_assembly.h"
#include "location/location_engine.h"

namespace {

class CpuTimer
{
public:
    void start() { m_start = now(); }
    double seconds() const { return now() - m_start; }

private:
    static double now()
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return double(t.tv_sec) + t.tv_nsec / 1e9;
    }
    double m_start = 0;
};

// validRanges: how many of the ranges are valid; fewer than three keep
// the position step out of the figure.
QByteArray reportLine(int tagId, int sequence, bool eightRanges, bool power, int validRanges = 8)
{
    QByteArray line = "mc 0f";
    const int ranges = eightRanges ? 8 : 4;
    for (int n = 0; n < ranges; ++n) {
        const int range = n < validRanges ? 1000 + n * 37 + tagId % 50 : 0;
        line += ' ' + QByteArray::number(range, 16).rightJustified(8, '0');
    }
    line += " 0958 " + QByteArray::number(sequence & 0xFF, 16).rightJustified(2, '0')
        + " 40424042 l" + QByteArray::number(tagId).rightJustified(2, '0') + ":0";
    if (power)
        line += " 2710";
    line += "\r\n";
    return line;
}

double scanLoop(bool useSscanf, const QVector<QByteArray> &lines, int rounds)
{
    const RangeReportLayout *layout = rangeReportLayout(lines.first().size());
    unsigned int sink = 0;
    CpuTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round) {
        for (const QByteArray &line : lines) {
            char kind, role;
            unsigned int h, r[8], t1, seq, t3, power = 800;
            int tag = 0, anchor = 0;
            if (useSscanf) {
                std::sscanf(line.constData(), layout->format, &kind, &h, &r[0], &r[1], &r[2], &r[3],
                            &r[4], &r[5], &r[6], &r[7], &t1, &seq, &t3, &role, &tag, &anchor,
                            &power);
            } else {
                void *targets[] = {&kind, &h,  &r[0], &r[1], &r[2], &r[3], &r[4],   &r[5], &r[6],
                                   &r[7], &t1, &seq,  &t3,   &role, &tag,  &anchor, &power};
                scanFields(line.constData(), line.size(), layout->format, targets);
            }
            sink += r[7] + power + unsigned(tag);
        }
    }
    const double seconds = timer.seconds();
    if (sink == 1)
        std::printf(" ");
    return double(rounds) * lines.size() / seconds;
}

double engineLoop(int tags, int reports, int validRanges)
{
    // A recorded stream: `tags` tags reporting in turn.
    QByteArray stream;
    const int distinct = qMin(reports, 4096);
    for (int i = 0; i < distinct; ++i)
        stream += reportLine(i % tags, i / tags, true, true, validRanges);
    // The station's engine, as the station builds it (a fresh one per case).
    EngineAssembly assembly;
    LocationEngine &client = *assembly.client();
    const int rounds = qMax(1, reports / distinct);
    CpuTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round)
        client.feedBytes(stream.constData(), stream.size());
    const double seconds = timer.seconds();
    return double(client.reportsParsed()) / seconds;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const int reports = argc > 1 ? QByteArray(argv[1]).toInt() : 2000000;

    QVector<QByteArray> lines;
    for (int i = 0; i < 1000; ++i)
        lines.append(reportLine(i % 100, i, true, true));
    const int rounds = qMax(1, reports / lines.size());
    std::printf("scan, 8 ranges + power, %d lines\n", rounds * lines.size());
    std::printf("  sscanf:  %12.0f lines/s\n", scanLoop(true, lines, rounds));
    std::printf("  scanner: %12.0f lines/s\n", scanLoop(false, lines, rounds));

    std::printf("engine, log off, %d reports\n", reports);
    std::printf("  input side only (2 valid ranges, no position computed):\n");
    for (int tags : {1, 100, 500})
        std::printf("    %3d tags: %12.0f reports/s\n", tags, engineLoop(tags, reports, 2));
    std::printf("  with the position step (8 valid ranges):\n");
    for (int tags : {1, 100, 500})
        std::printf("    %3d tags: %12.0f reports/s\n", tags, engineLoop(tags, reports, 8));
    return 0;
}

// Input-side throughput: the report scanner against sscanf, and whole
// reports per second through the engine (ring, line assembler, parser,
// range step) with the log off. Run by hand; prints its figures.
//
//   input_bench [reports]
#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QVector>
#include <cstdio>

#include "location/field_scanner.h"
#include "location/range_report.h"
#include "location/rtls_client.h"

namespace {

QByteArray reportLine(int tagId, int sequence, bool eightRanges, bool power)
{
    QByteArray line = "mc 0f";
    const int ranges = eightRanges ? 8 : 4;
    for (int n = 0; n < ranges; ++n)
        line += ' ' + QByteArray::number(1000 + n * 37 + tagId % 50, 16).rightJustified(8, '0');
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
    QElapsedTimer timer;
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
                void *targets[] = { &kind, &h, &r[0], &r[1], &r[2], &r[3], &r[4], &r[5], &r[6],
                                    &r[7], &t1, &seq, &t3, &role, &tag, &anchor, &power };
                scanFields(line.constData(), line.size(), layout->format, targets);
            }
            sink += r[7] + power + unsigned(tag);
        }
    }
    const double seconds = timer.nsecsElapsed() / 1e9;
    if (sink == 1)
        std::printf(" ");
    return double(rounds) * lines.size() / seconds;
}

double engineLoop(int tags, int reports)
{
    // A recorded stream: `tags` tags reporting in turn.
    QByteArray stream;
    const int distinct = qMin(reports, 4096);
    for (int i = 0; i < distinct; ++i)
        stream += reportLine(i % tags, i / tags, true, true);
    RTLSClient::resetReceiveState();
    RTLSClient client;
    const int rounds = qMax(1, reports / distinct);
    QElapsedTimer timer;
    timer.start();
    for (int round = 0; round < rounds; ++round)
        client.feedBytes(stream.constData(), stream.size());
    const double seconds = timer.nsecsElapsed() / 1e9;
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
    for (int tags : { 1, 100, 500 })
        std::printf("  %3d tags: %12.0f reports/s\n", tags, engineLoop(tags, reports));
    return 0;
}

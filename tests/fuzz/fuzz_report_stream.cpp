// The engine's input path fed arbitrary device bytes through
// LocationEngine::feedBytes(): it must never crash, and the reports it parses
// must not depend on how the stream was cut into chunks. The same bytes are
// fed whole, in chunks of pseudo-random sizes (seeded by the last byte) and,
// for short inputs, one byte at a time; every run must emit the same ranges,
// positions and statistics.
#include "fuzz_support.h"

#include "location/location_engine.h"

#include <QVector>
#include <cstring>

namespace {

struct Event
{
    int kind; // 0 range, 1 position, 2 statistics
    quint64 id;
    quint64 other;
    double a, b, c, d;

    bool operator==(const Event &o) const
    {
        // Compared bit for bit: the same bytes must give the same numbers.
        return kind == o.kind && id == o.id && other == o.other
            && std::memcmp(&a, &o.a, sizeof a) == 0 && std::memcmp(&b, &o.b, sizeof b) == 0
            && std::memcmp(&c, &o.c, sizeof c) == 0 && std::memcmp(&d, &o.d, sizeof d) == 0;
    }
};

struct Run
{
    QVector<Event> events;
    quint64 parsed = 0;
};

// Feeds `data` in pieces whose sizes come from `nextChunk`.
template<typename ChunkSizes>
Run feed(const uint8_t *data, size_t size, ChunkSizes nextChunk)
{
    Run run;
    {
        LocationEngine client;
        QObject::connect(&client, &LocationEngine::tagRange,
                         [&run](quint64 tag, quint64 anchor, double range, double power) {
                             run.events.append({0, tag, anchor, range, power, 0, 0});
                         });
        QObject::connect(&client, &LocationEngine::tagPos,
                         [&run](quint64 tag, double x, double y, double z) {
                             run.events.append({1, tag, 0, x, y, z, 0});
                         });
        QObject::connect(&client, &LocationEngine::tagStats,
                         [&run](quint64 tag, double x, double y, double z, double r95) {
                             run.events.append({2, tag, 0, x, y, z, r95});
                         });
        size_t at = 0;
        while (at < size) {
            const size_t piece = std::min(size - at, nextChunk());
            client.feedBytes(reinterpret_cast<const char *>(data) + at, qint64(piece));
            at += piece;
        }
        run.parsed = client.reportsParsed();
    }
    return run;
}

void expectSame(const Run &whole, const Run &pieces, const char *what)
{
    if (whole.parsed != pieces.parsed || whole.events != pieces.events)
        fuzzsupport::fail(what);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzzsupport::initialise();
    if (size == 0)
        return 0;

    const Run whole = feed(data, size, [size] { return size; });

    quint32 state = 0x9e3779b9u ^ data[size - 1] ^ (quint32(size) << 8);
    const size_t largest = size_t(data[size - 1] % 130) + 1;
    const Run chunked = feed(data, size, [&state, largest] {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        return size_t(state % largest) + 1;
    });
    expectSame(whole, chunked, "chunked stream parsed differently from the whole stream");

    if (size <= 2048) {
        const Run bytes = feed(data, size, [] { return size_t(1); });
        expectSame(whole, bytes, "byte-by-byte stream parsed differently from the whole stream");
    }
    return 0;
}

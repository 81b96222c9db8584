/*
 * Builds the text of the configuration dump and cuts a dump into pieces for separate writes. The
 * cutting first counts, from the back, how many lines with a marker remain at each position. It
 * then uses these counts to end a piece early when the later pieces would otherwise run out of
 * marker lines. A recorded dump can be cut the same way, since the cutting looks only at line ends
 * and markers.
 */
#include "sim/config_dump.h"

#include <QVector>

#include <cmath>

namespace velasim {

namespace {

const QByteArray kLineEnd = "\r\n";
const QByteArray kStars = "**********************************";

QByteArray valueLine(const char *key, const QByteArray &value)
{
    // The station skips exactly three characters between key and value.
    return QByteArray(key) + " : " + value;
}

// Each line keeps its line feed, so joining the list gives the text back. A tail without a line
// feed becomes the last line, and an empty text gives an empty list.
QList<QByteArray> splitLines(const QByteArray &text)
{
    QList<QByteArray> lines;
    int start = 0;
    while (start < text.size()) {
        const int end = text.indexOf('\n', start);
        const int next = (end < 0) ? text.size() : end + 1;
        lines.append(text.mid(start, next - start));
        start = next;
    }
    return lines;
}

} // namespace

QByteArray configurationDump(const DeviceSettings &settings)
{
    QList<QByteArray> lines;
    lines << kStars << "*         VELA UWB DEVICE        *"
          << "*      CONFIGURATION REPORT      *" << kStars;
    lines << valueLine("model", settings.model) << valueLine("firmware", settings.firmware)
          << valueLine("role", settings.role)
          << valueLine("addr", QByteArray::number(settings.address))
          << valueLine("blink", settings.blink) << valueLine("max_anc_num", settings.maxAnchors)
          << valueLine("max_tag_num", settings.maxTags)
          << valueLine("uwb_data_rate", settings.dataRate) << valueLine("channel", settings.channel)
          << valueLine("updata_frequency", settings.updateFrequency)
          << valueLine("updata_Period", settings.updatePeriod)
          << valueLine("kalmanfilter", settings.kalmanFilter)
          << valueLine("ant_dly", QByteArray::number(settings.antennaDelay))
          << valueLine("tx_power", settings.txPower)
          << valueLine("use_ext_eeprom", settings.useExtEeprom)
          << valueLine("use_imu", settings.useImu) << valueLine("use_oled", settings.useOled);
    lines << kStars;
    // anchorGroupText() brings the closing bracket, so only the opening one is added here:
    // "A0(0.00,0.00,0.00)".
    for (size_t i = 0; i < settings.anchors.size(); ++i)
        lines << "A" + QByteArray::number(int(i)) + "(" + anchorGroupText(settings.anchors[i]);
    lines << kStars << "END";

    QByteArray dump;
    for (const QByteArray &line : lines)
        dump += line + kLineEnd;
    return dump;
}

const QList<QByteArray> &dumpMarkers()
{
    // Matched as case-sensitive substrings, so fragments are enough: "ONFIG" is found in
    // "CONFIGURATION". The entry that runs across a line end cannot match a single line from
    // splitLines().
    static const QList<QByteArray> markers = {
        "DEVICE",  "ONFIG", "odle",    "role",           "max_anc_num", "ag_num", "channel",
        "period",  "ime",   "ant_dly", "use_ext_eeprom", "use_oled",    "A1",     "A2",
        ")\r\n**", "*",     "END",
    };
    return markers;
}

bool holdsDumpMarker(const QByteArray &chunk)
{
    for (const QByteArray &marker : dumpMarkers()) {
        if (chunk.contains(marker))
            return true;
    }
    return false;
}

QList<QByteArray> splitConfigurationDump(const QByteArray &dump, int writes)
{
    const QList<QByteArray> lines = splitLines(dump);
    const int lineCount = lines.size();
    // markersFrom[i]: lines with a marker among lines i .. end.
    QVector<int> markersFrom(lineCount + 1, 0);
    // Runs backwards because each count builds on the one after it. The extra last entry stays 0
    // and is the one read when next reaches lineCount.
    for (int i = lineCount - 1; i >= 0; --i)
        markersFrom[i] = markersFrom[i + 1] + (holdsDumpMarker(lines.at(i)) ? 1 : 0);

    // With writes = 4 but two marker lines this gives 2 pieces. No marker at all, or writes below
    // 1, still gives one piece holding the whole dump.
    const int pieces = std::max(1, std::min(writes, markersFrom[0]));
    QList<QByteArray> result;
    int next = 0;
    for (int piece = 0; piece < pieces && next < lineCount; ++piece) {
        const int piecesLeft = pieces - piece;
        QByteArray chunk;
        // The last piece takes whatever is left, including lines without a marker, so no line is
        // dropped.
        if (piecesLeft == 1) {
            for (; next < lineCount; ++next)
                chunk += lines.at(next);
            result.append(chunk);
            break;
        }
        // The average is worked out anew for each piece, which spreads out what earlier pieces
        // took too much or too little. The generated dump has 28 lines, so four writes aim at 7
        // lines each.
        const int target = std::max(1, int(std::lround(double(lineCount - next) / piecesLeft)));
        int taken = 0;
        bool hasMarker = false;
        while (next < lineCount) {
            hasMarker = hasMarker || holdsDumpMarker(lines.at(next));
            chunk += lines.at(next);
            ++next;
            ++taken;
            // A piece without a marker grows past its target until it meets one.
            if (!hasMarker)
                continue;
            // Stop at the target size, or earlier when every marker line
            // left is needed by one of the pieces still to come.
            const int markersLeft = markersFrom[next];
            // Each piece starts with at least piecesLeft marker lines ahead of it, and this test
            // keeps that true for the next. With three marker lines for three pieces, the first
            // piece ends right after its first marker line, because the two left are needed by the
            // other two.
            if ((taken >= target && markersLeft >= piecesLeft - 1) || markersLeft == piecesLeft - 1)
                break;
        }
        result.append(chunk);
    }
    return result;
}

} // namespace velasim

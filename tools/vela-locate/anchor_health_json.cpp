/*
 * Builds the JSON array by hand in one string, with std::to_string for the counts and
 * JsonLine::appendNumber for the rates and shares; EventPrinter::printSummary puts the result into
 * the summary line as a raw value.
 */
#include "tools/vela-locate/anchor_health_json.h"

#include "tools/vela-locate/json_line.h"

std::string anchorHealthJson(const QVector<AnchorHealthFigures> &figures)
{
    std::string out = "[";
    for (const AnchorHealthFigures &f : figures) {
        // The bracket alone has size 1, so the first object gets no comma.
        if (out.size() > 1)
            out += ',';
        out += "{\"anchor\":" + std::to_string(f.anchor);
        out += ",\"ranges_per_s\":";
        JsonLine::appendNumber(out, f.rangesPerSecond);
        out += ",\"fixes\":" + std::to_string(f.fixes);
        out += ",\"used_share\":";
        JsonLine::appendNumber(out, f.usedShare);
        out += ",\"dropped_share\":";
        JsonLine::appendNumber(out, f.droppedShare);
        out += ",\"mean_residual\":";
        JsonLine::appendNumber(out, f.meanResidual);
        out += ",\"mis_surveyed\":";
        out += f.likelyMisSurveyed ? "true" : "false";
        out += ",\"often_blocked\":";
        out += f.oftenBlocked ? "true" : "false";
        out += '}';
    }
    return out + ']';
}

/*
 * Computes the coverage map of an anchor file and writes it as CSV. readAnchors() reduces the file
 * to one point per usable slot; runCoverage() derives the area and the height mode from the
 * options and passes them to computeCoverage(). A failure ends the run with status 1 and a
 * message, while notes on the file are reported without stopping it.
 */
#include "tools/vela-locate/coverage_mode.h"

#include <QCoreApplication>
#include <QVector>

#include <cmath>
#include <cstdio>

#include "location/anchor_config_file.h"
#include "location/coverage_map.h"
#include "location/trilateration.h"
#include "tools/vela-locate/commission_options.h"

namespace {

// The grid's height when the tag height is not known.
constexpr double kUnknownHeightGrid = 1.0;

void reportError(const QString &text)
{
    std::fprintf(stderr, "vela-locate: %s\n", qPrintable(text));
}

QString text(const char *source)
{
    return QCoreApplication::translate("vela-locate", source);
}

// The usable anchors of the file (a later element for a slot replaces an
// earlier one; anchors without a place are named on standard error and left
// out). False when the file cannot be used.
bool readAnchors(const QString &path, QVector<Point3> *anchors)
{
    const AnchorFileContents file = readAnchorConfigFile(path);
    if (!file.isRead()) {
        reportError(anchorFileProblemText(path, file));
        return false;
    }
    for (const AnchorFileNote &note : file.notes)
        reportError(anchorFileNoteText(path, note));
    Point3 points[kAnchorSlots];
    bool used[kAnchorSlots] = {};
    for (const AnchorFileEntry &entry : file.entries) {
        points[entry.id] = {entry.x, entry.y, entry.z};
        used[entry.id] = true;
    }
    // Filtering follows the merge, so an unusable later element also hides a usable earlier one
    // for its slot.
    for (int slot = 0; slot < kAnchorSlots; ++slot) {
        if (used[slot] && isUsableAnchor(points[slot]))
            anchors->append(points[slot]);
    }
    return true;
}

} // namespace

int runCoverage(const CommissionOptions &options, const QString &anchorsPath, double tagHeight)
{
    QVector<Point3> anchors;
    if (!readAnchors(anchorsPath, &anchors))
        return 1;
    if (anchors.isEmpty()) {
        reportError(text("%1 holds no anchors").arg(anchorsPath));
        return 1;
    }
    CoverageOptions coverage;
    coverage.cellSize = options.grid;
    coverage.maxRange = options.maxRange;
    // Any height that is not finite counts as unknown; the substitute below then only places the
    // grid.
    coverage.knownHeight = std::isfinite(tagHeight);
    coverage.tagHeight = coverage.knownHeight ? tagHeight : kUnknownHeightGrid;
    // The default range of 30 m gives a margin of 15 m.
    const CoverageArea area = anchorBounds(anchors, 0.5 * options.maxRange);
    const CoverageGrid grid = computeCoverage(area, anchors, coverage);
    // Anchors are known to exist here, so an empty grid is reported as too many cells.
    if (grid.cells.isEmpty()) {
        reportError(text("a grid of %1 m cells over %2 m x %3 m has too many cells")
                        .arg(options.grid)
                        .arg(area.maxX - area.minX)
                        .arg(area.maxY - area.minY));
        return 1;
    }
    const QByteArray csv = coverageCsv(grid);
    // The flush is checked because fwrite() may only fill the buffer, and a write error can show
    // up later.
    if (std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout) != size_t(csv.size())
        || std::fflush(stdout) != 0) {
        reportError(text("cannot write to standard output"));
        return 1;
    }
    return 0;
}

#include "tools/vela-locate/coverage_mode.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QVector>

#include <cmath>
#include <cstdio>

#include "location/anchor_config_file.h"
#include "location/coverage_map.h"
#include "tools/common/anchor_file_check.h"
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

// The usable anchors of the file (those with finite coordinates; the others
// are named on standard error). False when the file cannot be used.
bool readAnchors(const QString &path, QVector<Point3> *anchors)
{
    const CheckedAnchorFile checked = checkAnchorFile(path);
    for (const QString &problem : checked.problems)
        reportError(problem);
    if (!checked.readable)
        return false;
    // The checked text goes through the engine's own reader.
    QTemporaryDir dir;
    QFile copy(dir.filePath(QStringLiteral("anchors.xml")));
    if (!dir.isValid() || !copy.open(QIODevice::WriteOnly)
        || copy.write(checked.usableText) != checked.usableText.size() || !copy.flush()) {
        reportError(text("cannot write a checked copy of the anchor configuration: %1")
                        .arg(copy.errorString()));
        return false;
    }
    copy.close();
    QVector<AnchorFileEntry> entries;
    if (!readAnchorConfigFile(copy.fileName(), &entries)) {
        reportError(text("cannot use the anchor configuration %1").arg(path));
        return false;
    }
    for (const AnchorFileEntry &entry : entries)
        anchors->append({entry.x, entry.y, entry.z});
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
    coverage.knownHeight = std::isfinite(tagHeight);
    coverage.tagHeight = coverage.knownHeight ? tagHeight : kUnknownHeightGrid;
    const CoverageArea area = anchorBounds(anchors, 0.5 * options.maxRange);
    const CoverageGrid grid = computeCoverage(area, anchors, coverage);
    if (grid.cells.isEmpty()) {
        reportError(text("a grid of %1 m cells over %2 m x %3 m has too many cells")
                        .arg(options.grid)
                        .arg(area.maxX - area.minX)
                        .arg(area.maxY - area.minY));
        return 1;
    }
    const QByteArray csv = coverageCsv(grid);
    if (std::fwrite(csv.constData(), 1, size_t(csv.size()), stdout) != size_t(csv.size())
        || std::fflush(stdout) != 0) {
        reportError(text("cannot write to standard output"));
        return 1;
    }
    return 0;
}

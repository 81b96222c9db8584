#pragma once

#include <QString>

struct CommissionOptions;

// vela-locate --coverage: the coverage map of the anchors in `anchorsPath`
// as CSV on standard output ("x,y,anchors,hdop", see location/coverage_map)
// over their bounding box widened by half the maximum range. `tagHeight`
// NaN: the height is solved too and the grid lies 1 m above the floor.
// Returns the exit status: 0, or 1 with a message on standard error.
int runCoverage(const CommissionOptions &options, const QString &anchorsPath, double tagHeight);

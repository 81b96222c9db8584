#pragma once

#include <QVector>

#include <string>

#include "location/anchor_health.h"

// The anchors' health as a JSON array, one object per anchor:
// {"anchor":A,"ranges_per_s":R,"fixes":F,"used_share":U,"dropped_share":D,
//  "mean_residual":M,"mis_surveyed":B,"often_blocked":B} (figures that are
// not known are null).
std::string anchorHealthJson(const QVector<AnchorHealthFigures> &figures);

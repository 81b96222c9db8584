#pragma once

#include <limits>

#include <QString>
#include <QtGlobal>
#include <QVector>

class QGraphicsEllipseItem;
class QGraphicsItem;
class QGraphicsSimpleTextItem;

constexpr int kRangeCircles = 8;

// The scene's record of one tag. The items belong to the scene; the widget
// drops them (opacity 0, removed, deleted) when it lets go of them.
struct TagRecord
{
    // Parent of every item of the tag (trail, label, circles, ring), so the
    // whole tag fades at once when it has not been heard for a while.
    QGraphicsItem *items = nullptr;
    qint64 lastHeardMs = 0;                  // widget clock at the tag's last report
    bool stale = false;                      // drawn faded, row greyed
    int staleSecondsShown = -1;              // age the row's tooltip shows
    int historyIndex = 0;                    // trail slot the next position writes
    int row = -1;                            // tag-table row, -1 while the tag has none
    QVector<QGraphicsEllipseItem *> history; // the trail, a ring of discs; null = unused
    QGraphicsEllipseItem *r95Circle = nullptr;
    QGraphicsEllipseItem *geoFenceRing = nullptr; // ring around anchor 0 in geo-fencing mode
    QGraphicsEllipseItem *rangeCircles[kRangeCircles] = {};
    // The tag's own latest valid corrected range to anchor 0..7, in metres;
    // -1 until the tag has reported a valid range to that anchor.
    double latestRanges[kRangeCircles] = {-1, -1, -1, -1, -1, -1, -1, -1};
    bool showR95 = false;
    // The solver's 95 % horizontal radius of the tag's latest fix (NaN:
    // none), drawn as a thin circle while its table box is checked.
    QGraphicsEllipseItem *accuracyCircle = nullptr;
    double accuracy = std::numeric_limits<double>::quiet_NaN();
    bool showAccuracy = false;
    bool rangeCirclesShown = false;
    double hue = 0.0;
    double saturation = 0.55;
    double value = 0.98;
    bool labelShown = true;
    QGraphicsSimpleTextItem *labelItem = nullptr;
    QString label;
};

// The scene's record of one anchor.
struct AnchorRecord
{
    bool show = false;
    // False while the engine has no place for the anchor (a coordinate that
    // is not a number): it is then never drawn, whatever its tick says.
    bool placed = true;
    QGraphicsEllipseItem *disc = nullptr;
    QGraphicsSimpleTextItem *labelItem = nullptr;
};

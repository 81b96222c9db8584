#pragma once

#include "location/least_squares.h"
#include "location/point3.h"
#include "location/position_fix.h"
#include "location/tag_state.h"

// Which solver locates the tags and with what settings: the solver kind,
// the range noise (sigma), a known tag height and the side of the anchors
// the tags are on. Solves one report of a tag into a PositionFix.
class SolverChoice
{
public:
    // The sphere solver unless set.
    void setKind(SolverKind kind) { m_kind = kind; }
    SolverKind kind() const { return m_kind; }
    // Standard deviation of a line-of-sight range in metres (default 0.10):
    // sets the accuracy figures and the threshold for blocked ranges. A
    // value that is not a positive number is refused (said in the debug
    // output) and the old one stays.
    void setRangeSigma(double metres);
    double rangeSigma() const { return m_options.rangeSigma; }
    // A known tag height makes the least-squares solve 2-D; NaN: solve the
    // height too.
    void setTagHeight(double metres);
    // Which side of anchors that (nearly) share a plane the tags are on
    // (below unless set): the ranges cannot tell.
    void setTagSide(TagSide side) { m_options.side = side; }
    TagSide tagSide() const { return m_options.side; }

    // The fix of one report of `tag` (ranges in millimetres, 0 where not
    // valid) with its figures. The least-squares solver starts from the
    // tag's last position when that is recent.
    PositionFix solve(const Point3 (&anchors)[kAnchorSlots], const qint32 ranges[kAnchorSlots],
                      const TagState &tag, int sequence) const;

private:
    SolverKind m_kind = SolverKind::Sphere;
    LeastSquaresOptions m_options;
};

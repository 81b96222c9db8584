// The solver choice's settings and its one solve step.
#include "location/solver_choice.h"

#include <QDebug>
#include <QLoggingCategory>
#include <cmath>

// The solver settings' complaints.
Q_LOGGING_CATEGORY(lcSolver, "vela.location.solver")

namespace {

// The least-squares solver starts from the tag's last position when that
// is at most this many sequence numbers old.
constexpr int kStartFromLastWithin = 16;

} // namespace

void SolverChoice::setRangeSigma(double metres)
{
    if (!(metres > 0.0) || !std::isfinite(metres)) {
        qCWarning(lcSolver) << "setRangeSigma: not a positive number of metres" << metres;
        return;
    }
    m_options.rangeSigma = metres;
}

void SolverChoice::setTagHeight(double metres)
{
    m_options.fixedHeight = std::isfinite(metres);
    m_options.tagHeight = std::isfinite(metres) ? metres : 0.0;
}

PositionFix SolverChoice::solve(const Point3 (&anchors)[kAnchorSlots],
                                const qint32 ranges[kAnchorSlots], const TagState &tag,
                                int sequence) const
{
    PositionFix fix;
    if (m_kind == SolverKind::LeastSquares) {
        LeastSquaresOptions options = m_options;
        if (tag.lastPositionSequence >= 0
            && ((sequence - tag.lastPositionSequence) & 0xFF) <= kStartFromLastWithin) {
            options.hasStart = true;
            options.start = tag.lastPosition;
        }
        fix = solveLeastSquaresMm(anchors, ranges, options);
    } else {
        fix = solveSphereMm(anchors, ranges, m_options.rangeSigma, m_options.side);
    }
    fix.sequence = sequence;
    return fix;
}

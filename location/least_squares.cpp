#include "location/least_squares.h"

#include "location/range_geometry.h"
#include "location/position_accuracy.h"

#include <Eigen/Dense>

#include <algorithm>
#include <array>
#include <utility>
#include <cmath>
#include <limits>

const char *solverKindName(SolverKind kind)
{
    return kind == SolverKind::LeastSquares ? "least-squares" : "sphere";
}

const char *fixFailureName(FixFailure failure)
{
    switch (failure) {
    case FixFailure::None:
        return "none";
    case FixFailure::TooFewAnchors:
        return "too-few-anchors";
    case FixFailure::Collinear:
        return "collinear";
    case FixFailure::NotConverged:
        return "not-converged";
    case FixFailure::NoIntersection:
        return "no-intersection";
    }
    return "none";
}

static_assert(kFixAnchorSlots == kTrilaterationSlots, "a fix has a residual per anchor slot");

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Anchors whose spread off their best plane is below this share of their
// spread within it are treated as one plane for the starting point: the
// tag is then put on the side below them.
constexpr double kFlatShare = 0.2;
// Standard deviation of the soft height prior for anchors in one plane, m.
constexpr double kHeightPriorSigma = 0.25;
// For anchors in one plane, the previous position is a starting point only
// when it lies at least this far on the tags' side of the plane, m.
constexpr double kWarmStartMargin = 0.05;
// Fewest ranges with which a position is ever computed.
constexpr int kMinimumRanges = 3;

using Vector3 = Eigen::Vector3d;

// The ranges at one point of a problem in D unknowns: each active range's
// unit direction from its anchor to the point (reduced to the unknowns), the
// distance, the residual (measured minus predicted), and the cost there.
// Ranges that are not active keep stale entries. One evaluation serves the
// step from a point, the test of a step to it and the residuals after a
// solve, so that no distance is computed twice.
template<int D>
struct Evaluation
{
    using Vec = Eigen::Matrix<double, D, 1>;
    Vec p;
    double cost = 0.0;
    Vec u[kTrilaterationSlots];
    double distance[kTrilaterationSlots];
    double residual[kTrilaterationSlots];
};

// A problem in D unknowns: x, y (and z when D is 3).
template<int D>
struct Problem
{
    using Vec = Eigen::Matrix<double, D, 1>;
    using Mat = Eigen::Matrix<double, D, D>;

    const RangeMeasurement *m = nullptr;
    int count = 0;
    double height = 0.0; // the fixed height when D is 2

    Vector3 point(const Vec &p) const
    {
        if constexpr (D == 3)
            return p;
        else
            return Vector3(p(0), p(1), height);
    }
    static Vector3 anchorOf(const RangeMeasurement &r)
    {
        return Vector3(r.anchor.x, r.anchor.y, r.anchor.z);
    }

    // A soft prior on the height (three unknowns only): weight (σ / prior
    // σ)^2 on the squared distance from priorZ; 0: none.
    double priorWeight = 0.0;
    double priorZ = 0.0;

    double priorCost(const Vec &p) const
    {
        if constexpr (D == 3)
            return priorWeight * (p(2) - priorZ) * (p(2) - priorZ);
        else
            return 0.0;
    }

    // The active ranges at p, and the cost: the sum of their squared
    // residuals and the height prior's term.
    void evaluate(const Vec &p, quint8 active, Evaluation<D> *e) const
    {
        e->p = p;
        double sum = priorCost(p);
        const Vector3 q = point(p);
        for (int i = 0; i < count; ++i) {
            if (!(active & (1u << i)))
                continue;
            e->u[i] = rangeDirection<D>(q, anchorOf(m[i]), &e->distance[i]);
            const double r = m[i].range - e->distance[i];
            e->residual[i] = r;
            sum += r * r;
        }
        e->cost = sum;
    }

    double cost(const Vec &p, quint8 active) const
    {
        Evaluation<D> e;
        evaluate(p, active, &e);
        return e.cost;
    }

    // J^T J over the active ranges (and the height prior) at an evaluated
    // point.
    Mat normalMatrix(const Evaluation<D> &e, quint8 active) const
    {
        Mat n = Mat::Zero();
        if constexpr (D == 3)
            n(2, 2) = priorWeight;
        for (int i = 0; i < count; ++i) {
            if (active & (1u << i))
                n.noalias() += e.u[i] * e.u[i].transpose();
        }
        return n;
    }
};

template<int D>
struct Solution
{
    Evaluation<D> at; // the point reached and its ranges
    bool converged = false;
    int iterations = 0;
};

// Whether a symmetric matrix is positive definite with every pivot of its
// LDL^T factorisation above `floor`: the pivots are the ratios of the
// leading principal minors (closed-form determinants for these sizes).
template<int D>
bool positivePivots(const typename Problem<D>::Mat &matrix, double floor)
{
    const double first = matrix(0, 0);
    if (!(first > floor))
        return false;
    const double second = matrix.template topLeftCorner<2, 2>().determinant();
    if (!(second > floor * first))
        return false;
    if constexpr (D == 3)
        return matrix.determinant() > floor * second;
    else
        return true;
}

// Levenberg-Marquardt on the range residuals (measured minus predicted
// distance), from an evaluated starting point. Converged once a step is
// shorter than the step tolerance, or once no step lowers the cost any more.
// A step that short is not taken: the point is a minimum to within it, and
// its cost is known; testing the step would cost an evaluation, and near
// the minimum rounding makes the cost there look higher, which only led to
// ever more damped steps that were shorter still.
template<int D>
Solution<D> refine(const Problem<D> &problem, quint8 active, const Evaluation<D> &start,
                   double stepTolerance, int maxIterations)
{
    using Vec = typename Problem<D>::Vec;
    using Mat = typename Problem<D>::Mat;
    Solution<D> solution;
    // The point reached and the one tried next, swapped when a step is taken.
    Evaluation<D> buffers[2] = {start, Evaluation<D>()};
    Evaluation<D> *current = &buffers[0];
    Evaluation<D> *next = &buffers[1];
    double lambda = 1e-6;
    for (int iteration = 0; iteration < maxIterations; ++iteration) {
        solution.iterations = iteration + 1;
        // Newton's Hessian of half the cost: J^T J plus each range's second
        // derivative of its distance, -(I - u u^T) / d, weighted by its
        // residual; with it the step keeps converging fast when ranges are
        // far off (large residuals). Gathered as sum (1 + r/d) u u^T minus
        // (sum r/d) I.
        Mat hessian = Mat::Zero();
        Vec normalDiagonal = Vec::Zero();
        Vec gradient = Vec::Zero();
        double bend = 0.0;
        if constexpr (D == 3) {
            hessian(2, 2) = problem.priorWeight;
            normalDiagonal(2) = problem.priorWeight;
            gradient(2) = problem.priorWeight * (problem.priorZ - current->p(2));
        }
        for (int i = 0; i < problem.count; ++i) {
            if (!(active & (1u << i)))
                continue;
            const Vec &u = current->u[i];
            const double residual = current->residual[i];
            const double distance = current->distance[i];
            const double weight = distance > 0.0 ? residual / distance : 0.0;
            bend += weight;
            hessian.noalias() += ((1.0 + weight) * u) * u.transpose();
            normalDiagonal += u.cwiseAbs2();
            gradient += u * residual;
        }
        hessian.diagonal().array() -= bend;
        const bool useNewton = positivePivots<D>(hessian, 1e-12);
        // Far from a minimum the Hessian need not be positive: Gauss-Newton's
        // J^T J then.
        const Mat base = useNewton ? hessian : problem.normalMatrix(*current, active);
        bool stepped = false;
        bool settled = false;
        // Raise the damping until a step lowers the cost (a few tries).
        for (int attempt = 0; attempt < 12; ++attempt) {
            Mat damped = base;
            damped.diagonal() += lambda * (normalDiagonal.array() + 1e-9).matrix();
            // Positive definite for either base; closed-form inverse.
            const Vec step = damped.inverse() * gradient;
            if (step.norm() < stepTolerance) {
                settled = true;
                break;
            }
            problem.evaluate(current->p + step, active, next);
            if (std::isfinite(next->cost) && next->cost <= current->cost) {
                std::swap(current, next);
                lambda = std::max(lambda * 0.1, 1e-9);
                stepped = true;
                break;
            }
            lambda *= 10.0;
        }
        if (!current->p.allFinite())
            break;
        if (settled || !stepped) {
            // A step shorter than the tolerance, or no step lowers the cost:
            // a minimum to the precision of the arithmetic.
            solution.converged = true;
            break;
        }
    }
    solution.at = *current;
    return solution;
}

// Principal axes of the active anchors (or of their x/y when planar).
AnchorSpread activeSpread(const RangeMeasurement *m, int count, quint8 active, bool planar)
{
    Vector3 points[kTrilaterationSlots];
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (active & (1u << i))
            points[n++] = Problem<3>::anchorOf(m[i]);
    }
    return anchorSpread(points, n, planar);
}

// The solution of the normal equations of a small linear least-squares
// problem (closed-form inverse; the anchors' spread, tested before, keeps
// them well conditioned), NaN when they are singular.
template<int N>
Eigen::Matrix<double, N, 1> solveNormal(const Eigen::Matrix<double, N, N> &normal,
                                        const Eigen::Matrix<double, N, 1> &right)
{
    Eigen::Matrix<double, N, N> inverse;
    bool invertible = false;
    normal.computeInverseWithCheck(inverse, invertible, 0.0);
    if (!invertible)
        return Eigen::Matrix<double, N, 1>::Constant(kNaN);
    return inverse * right;
}

// Linear least squares over differences of squared ranges, in the plane of
// the first two axes of `spread` (x/y for a fixed height): the in-plane
// position that best fits |q - a_i|^2 = rho_i^2.
Eigen::Vector2d planarGuess(const RangeMeasurement *m, int count, quint8 active,
                            const AnchorSpread &spread, const double *rhoSquared)
{
    double meanRho = 0.0;
    double meanNorm = 0.0;
    int n = 0;
    Eigen::Vector2d coords[kTrilaterationSlots];
    for (int i = 0; i < count; ++i) {
        if (!(active & (1u << i)))
            continue;
        const Vector3 d = Problem<3>::anchorOf(m[i]) - spread.centre;
        coords[i] = Eigen::Vector2d(d.dot(spread.axes.col(0)), d.dot(spread.axes.col(1)));
        meanRho += rhoSquared[i];
        meanNorm += coords[i].squaredNorm();
        ++n;
    }
    meanRho /= n;
    meanNorm /= n;
    Eigen::Vector2d meanCoord = Eigen::Vector2d::Zero();
    for (int i = 0; i < count; ++i)
        if (active & (1u << i))
            meanCoord += coords[i];
    meanCoord /= n;
    // |q|^2 - 2 c_i.q + |c_i|^2 = rho_i^2, minus its mean over i: rows
    // a_i q = b_i, solved through the normal equations (two unknowns,
    // centred coordinates: well conditioned for anchors that span a plane).
    Eigen::Matrix2d normal = Eigen::Matrix2d::Zero();
    Eigen::Vector2d right = Eigen::Vector2d::Zero();
    for (int i = 0; i < count; ++i) {
        if (!(active & (1u << i)))
            continue;
        const Eigen::Vector2d a = -2.0 * (coords[i] - meanCoord);
        const double b = (rhoSquared[i] - meanRho) - (coords[i].squaredNorm() - meanNorm);
        normal.noalias() += a * a.transpose();
        right += a * b;
    }
    return solveNormal(normal, right);
}

// The unit normal of the anchors' best plane pointing to the side the tags
// are on: below the plane, or above it. A vertical plane (anchors on one
// wall) has no lower side: the normal's own sign decides.
Vector3 tagSideNormal(const AnchorSpread &spread, TagSide side)
{
    Vector3 down = spread.axes.col(2);
    if (down.z() > 0.0)
        down = -down;
    return side == TagSide::Above ? Vector3(-down) : down;
}

// The starting point in three unknowns: the full linear guess for anchors
// spread in height, or for anchors that nearly share a plane when that guess
// lies below them; else the in-plane guess put below the anchors' plane.
Vector3 startingPoint3(const RangeMeasurement *m, int count, quint8 active,
                       const AnchorSpread &spread, const Vector3 &toward)
{
    double rhoSquared[kTrilaterationSlots];
    for (int i = 0; i < count; ++i)
        rhoSquared[i] = m[i].range * m[i].range;

    // |p|^2 - 2 a_i.p + |a_i|^2 = r_i^2, minus its mean over i: exact for
    // exact ranges, but ill-conditioned in height when the anchors nearly
    // share a plane.
    Vector3 linear = Vector3::Constant(std::numeric_limits<double>::quiet_NaN());
    if (spread.sigma(2) > kCollinearSpread) {
        int n = 0;
        double meanRho = 0.0;
        double meanNorm = 0.0;
        for (int i = 0; i < count; ++i) {
            if (!(active & (1u << i)))
                continue;
            meanRho += rhoSquared[i];
            meanNorm += (Problem<3>::anchorOf(m[i]) - spread.centre).squaredNorm();
            ++n;
        }
        meanRho /= n;
        meanNorm /= n;
        Eigen::Matrix3d normal = Eigen::Matrix3d::Zero();
        Vector3 right = Vector3::Zero();
        for (int i = 0; i < count; ++i) {
            if (!(active & (1u << i)))
                continue;
            const Vector3 c = Problem<3>::anchorOf(m[i]) - spread.centre;
            const Vector3 a = -2.0 * c;
            const double b = (rhoSquared[i] - meanRho) - (c.squaredNorm() - meanNorm);
            normal.noalias() += a * a.transpose();
            right += a * b;
        }
        linear = spread.centre + solveNormal(normal, right);
    }
    if (linear.allFinite() && spread.sigma(2) >= kFlatShare * spread.sigma(1))
        return linear;

    // One plane (or nearly): height above or below it is ambiguous. The
    // tag is taken on the tags' side of the plane (`toward`).
    const Eigen::Vector2d inPlane = planarGuess(m, count, active, spread, rhoSquared);
    const Vector3 q
        = spread.centre + inPlane(0) * spread.axes.col(0) + inPlane(1) * spread.axes.col(1);
    double offsetSquared = 0.0;
    int n = 0;
    for (int i = 0; i < count; ++i) {
        if (!(active & (1u << i)))
            continue;
        offsetSquared += rhoSquared[i] - (q - Problem<3>::anchorOf(m[i])).squaredNorm();
        ++n;
    }
    const double offset = std::sqrt(std::max(offsetSquared / n, 0.0));
    // A point exactly in the plane has no slope across it; start a hair
    // below so that the refinement can leave the plane when it must.
    const Vector3 below = q + std::max(offset, 1e-3) * toward;
    if (!linear.allFinite())
        return below;
    // Anchors that nearly share a plane: the linear guess when it lies on
    // the tags' side, or when it fits the ranges far better (far outside the
    // anchors the plane's sides say little).
    if ((linear - spread.centre).dot(toward) > 0.0)
        return linear;
    Problem<3> problem;
    problem.m = m;
    problem.count = count;
    return problem.cost(linear, active) < 0.25 * problem.cost(below, active) ? linear : below;
}

Eigen::Vector2d startingPoint2(const RangeMeasurement *m, int count, quint8 active,
                               const AnchorSpread &spread, double height)
{
    double rhoSquared[kTrilaterationSlots];
    for (int i = 0; i < count; ++i) {
        const double dz = height - m[i].anchor.z;
        rhoSquared[i] = m[i].range * m[i].range - dz * dz;
    }
    const Eigen::Vector2d inPlane = planarGuess(m, count, active, spread, rhoSquared);
    const Vector3 q
        = spread.centre + inPlane(0) * spread.axes.col(0) + inPlane(1) * spread.axes.col(1);
    return Eigen::Vector2d(q.x(), q.y());
}

int countBits(quint8 mask)
{
    int n = 0;
    for (; mask; mask &= quint8(mask - 1))
        ++n;
    return n;
}

template<int D>
PositionFix solveIn(const RangeMeasurement *m, int count, const LeastSquaresOptions &options)
{
    using Vec = typename Problem<D>::Vec;
    PositionFix fix;
    fix.solver = SolverKind::LeastSquares;

    Problem<D> problem;
    problem.m = m;
    problem.count = count;
    problem.height = options.tagHeight;

    const quint8 all = quint8((1u << count) - 1u);
    quint8 active = all;
    const AnchorSpread spread = activeSpread(m, count, active, D == 2);
    if (spread.collinear()) {
        fix.failure = FixFailure::Collinear;
        return fix;
    }

    // Anchors that (nearly) share a plane tell how far a tag is from the
    // plane, not on which side: the tags' side decides, and the solve never
    // starts from the other side or from the plane itself (where nothing
    // pushes it off), nor stays there.
    const bool flat = D == 3 && spread.sigma(2) < kFlatShare * spread.sigma(1);
    const Vector3 toward = tagSideNormal(spread, options.side);
    const auto sideDistance = [&](const Vector3 &p) { return (p - spread.centre).dot(toward); };
    const Vector3 previous(options.start.x, options.start.y, options.start.z);
    const bool warm = options.hasStart && (!flat || sideDistance(previous) > kWarmStartMargin);

    Vec start;
    if (warm) {
        start(0) = options.start.x;
        start(1) = options.start.y;
        if constexpr (D == 3)
            start(2) = options.start.z;
    } else if constexpr (D == 3) {
        start = startingPoint3(m, count, active, spread, toward);
    } else {
        start = startingPoint2(m, count, active, spread, options.tagHeight);
    }

    const double sigma = options.rangeSigma > 0.0 ? options.rangeSigma : 0.10;
    // Anchors that (nearly) share a plane fix the height only through the
    // lengths of the ranges, so a blocked range is easily taken up by a
    // wrong height. The tag's previous height, when known, holds it softly.
    if constexpr (D == 3) {
        if (warm && flat) {
            problem.priorWeight = (sigma / kHeightPriorSigma) * (sigma / kHeightPriorSigma);
            problem.priorZ = options.start.z;
        }
    }

    // A solution on the wrong side of the plane (a blocked range pulled it
    // across) is mirrored to the tags' side and refined there.
    const auto keepSide = [&](Solution<D> &solution, quint8 ranges) {
        if constexpr (D == 3) {
            const Vector3 p = problem.point(solution.at.p);
            const double distance = sideDistance(p);
            if (!flat || distance > 0.0)
                return;
            Evaluation<D> mirrored;
            problem.evaluate(p - (2.0 * distance - 1e-3) * toward, ranges, &mirrored);
            const Solution<D> there = refine<D>(problem, ranges, mirrored, options.stepTolerance,
                                                options.maxIterations);
            solution.iterations += there.iterations;
            if (there.converged && sideDistance(problem.point(there.at.p)) > 0.0)
                solution.at = there.at;
        } else {
            Q_UNUSED(solution);
            Q_UNUSED(ranges);
        }
    };

    Evaluation<D> startAt;
    problem.evaluate(start, active, &startAt);
    Solution<D> solution
        = refine<D>(problem, active, startAt, options.stepTolerance, options.maxIterations);
    if (solution.converged)
        keepSide(solution, active);
    fix.iterations = solution.iterations;
    if (!solution.converged) {
        fix.failure = FixFailure::NotConverged;
        return fix;
    }

    // Blocked ranges: while more ranges take part than the unknowns plus
    // one (so that a range that does not fit can be told from the rest),
    // test the ranges' normalised residuals; when one is too large, drop
    // the range that the others predict worst, measured longer than
    // predicted (a blocked path lengthens a range, never shortens it), if
    // it is beyond the threshold, and solve again.
    while (countBits(active) >= D + 2) {
        Eigen::Matrix3d q;
        const Evaluation<D> &full = solution.at;
        if (!geometryFactor<D>(problem.normalMatrix(full, active), &q))
            break;
        double largest = 0.0;
        double studentised[kTrilaterationSlots] = {};
        for (int i = 0; i < count; ++i) {
            if (!(active & (1u << i)))
                continue;
            const Vec &u = full.u[i];
            const double leverage = u.dot(q.template topLeftCorner<D, D>() * u);
            const double residual = full.residual[i];
            studentised[i] = residual / (sigma * std::sqrt(std::max(1.0 - leverage, 1e-6)));
            largest = std::max(largest, std::fabs(studentised[i]));
        }
        if (largest <= options.rejectThreshold)
            break;

        // Each range measured longer than the full solution predicts is
        // solved without, and judged by how much
        // better the others fit without it: the fall of the sum of squared
        // residuals, in σ^2 (for a linear problem the square of its
        // studentised residual). A blocked path lengthens a range, never
        // shortens it, so ranges measured shorter are no candidates, neither
        // before nor after the solve without them; that halves the solves.
        const double fullCost = full.cost;
        // A candidate's solve stops at a tenth of a millimetre: its cost is
        // then off by less than 1e-7 m^2, far below what the choice needs
        // (σ^2). The chosen one is finished below.
        const double candidateTolerance = std::max(options.stepTolerance, 1e-4);
        quint8 chosen = 0;
        for (int i = 0; i < count; ++i)
            if ((active & (1u << i)) && studentised[i] > 0.0)
                chosen = quint8(chosen | (1u << i));
        int worst = -1;
        double worstScore = options.rejectThreshold;
        Solution<D> worstSolution;
        for (int i = 0; i < count; ++i) {
            if (!(chosen & (1u << i)))
                continue;
            const quint8 others = quint8(active & ~(1u << i));
            // Started where the full solution's linearisation puts the
            // solution without it: one Gauss-Newton step on J^T J less the
            // range's own row (Sherman-Morrison), -Q u r / (1 - h). That
            // saves a step or two of each candidate's solve. From the full
            // solution instead when that point fits the others better (a
            // range of high leverage, or a step too far).
            Evaluation<D> from = full;
            from.cost = fullCost - full.residual[i] * full.residual[i];
            const Vec qu = q.template topLeftCorner<D, D>() * full.u[i];
            const double leverage = full.u[i].dot(qu);
            if (leverage < 0.99) {
                Evaluation<D> predicted;
                problem.evaluate(full.p - qu * (full.residual[i] / (1.0 - leverage)), others,
                                 &predicted);
                if (predicted.cost < from.cost)
                    from = predicted;
            }
            const Solution<D> without
                = refine<D>(problem, others, from, candidateTolerance, options.maxIterations);
            if (!without.converged)
                continue;
            const double distance
                = (problem.point(without.at.p) - Problem<D>::anchorOf(m[i])).norm();
            if (m[i].range - distance <= 0.0)
                continue;
            const double score = std::sqrt(std::max(fullCost - without.at.cost, 0.0)) / sigma;
            if (score > worstScore) {
                worstScore = score;
                worst = i;
                worstSolution = without;
            }
        }
        if (worst < 0)
            break;
        active = quint8(active & ~(1u << worst));
        fix.droppedMask = quint8(fix.droppedMask | (1u << m[worst].slot));
        // Finished to the full tolerance from where the candidate's solve
        // stopped: a step or two.
        solution = refine<D>(problem, active, worstSolution.at, options.stepTolerance,
                             options.maxIterations);
        fix.iterations += worstSolution.iterations + solution.iterations;
        if (!solution.converged) {
            fix.failure = FixFailure::NotConverged;
            return fix;
        }
    }

    keepSide(solution, active);
    const Evaluation<D> &final = solution.at;
    const Vector3 position = problem.point(final.p);
    if (!position.allFinite()) {
        fix.failure = FixFailure::NotConverged;
        return fix;
    }
    fix.valid = true;
    fix.position = {position.x(), position.y(), position.z()};
    fix.anchorsUsed = countBits(active);
    for (int i = 0; i < count; ++i)
        if (active & (1u << i))
            fix.usedMask = quint8(fix.usedMask | (1u << m[i].slot));
    const double rangeCost = std::max(final.cost - problem.priorCost(final.p), 0.0);
    fix.residualRms = std::sqrt(rangeCost / fix.anchorsUsed);
    for (int i = 0; i < count; ++i)
        if ((active & (1u << i)) && m[i].slot >= 0 && m[i].slot < kFixAnchorSlots)
            fix.residuals[m[i].slot] = final.residual[i];

    Eigen::Matrix3d q;
    if (geometryFactor<D>(problem.normalMatrix(final, active), &q)) {
        fix.hdop = horizontalDilution(q);
        fix.covXX = sigma * sigma * q(0, 0);
        fix.covXY = sigma * sigma * q(0, 1);
        fix.covYY = sigma * sigma * q(1, 1);
        fix.covZZ = D == 3 ? sigma * sigma * q(2, 2) : 0.0;
        fix.accuracy = horizontalRadius95(fix.covXX, fix.covXY, fix.covYY);
        fix.filterXX = fix.covXX;
        fix.filterXY = fix.covXY;
        fix.filterYY = fix.covYY;
        fix.filterZZ = fix.covZZ;
    }
    // The height's own interval: from the ranges alone (the soft prior on
    // the previous height is no measurement), taking in the mirror height
    // where it reaches the anchors' plane.
    if constexpr (D == 3) {
        Eigen::Matrix3d ranges;
        const double priorWeight = problem.priorWeight;
        problem.priorWeight = 0.0;
        if (geometryFactor<D>(problem.normalMatrix(final, active), &ranges))
            fix.accuracyZ
                = verticalInterval95(sigma * sigma * ranges(2, 2), flat, sideDistance(position));
        problem.priorWeight = priorWeight;
    } else {
        fix.accuracyZ = 0.0;
    }
    return fix;
}

} // namespace

PositionFix solveLeastSquares(const RangeMeasurement *measurements, int count,
                              const LeastSquaresOptions &options)
{
    if (count < kMinimumRanges || count > kTrilaterationSlots) {
        PositionFix fix;
        fix.solver = SolverKind::LeastSquares;
        fix.failure = FixFailure::TooFewAnchors;
        fix.anchorsUsed = 0;
        return fix;
    }
    return options.fixedHeight ? solveIn<2>(measurements, count, options)
                               : solveIn<3>(measurements, count, options);
}

PositionFix solveLeastSquaresMm(const Point3 anchors[kTrilaterationSlots],
                                const int rangesMm[kTrilaterationSlots],
                                const LeastSquaresOptions &options)
{
    RangeMeasurement measurements[kTrilaterationSlots];
    int count = 0;
    for (int slot = 0; slot < kTrilaterationSlots; ++slot) {
        if (rangesMm[slot] > 0 && isUsableAnchor(anchors[slot]))
            measurements[count++] = {slot, anchors[slot], rangesMm[slot] / 1000.0};
    }
    return solveLeastSquares(measurements, count, options);
}

PositionFix solveSphereMm(const Point3 anchors[kTrilaterationSlots],
                          const int givenRangesMm[kTrilaterationSlots], double rangeSigma,
                          TagSide side)
{
    int rangesMm[kTrilaterationSlots];
    rangesToUsableAnchors(anchors, givenRangesMm, rangesMm);
    PositionFix fix;
    fix.solver = SolverKind::Sphere;
    int chosen[4];
    const int distinct = sphereSolverChoice(rangesMm, chosen);
    if (distinct < 3) {
        fix.failure = FixFailure::TooFewAnchors;
        return fix;
    }
    Point3 out;
    if (computeLocation(out, anchors, rangesMm, side == TagSide::Above) <= 0) {
        fix.failure = FixFailure::NoIntersection;
        return fix;
    }
    fix.valid = true;
    fix.position = out;
    fix.anchorsUsed = distinct;

    const Vector3 p(out.x, out.y, out.z);
    Vector3 corners[4];
    Vector3 directions[4];
    Eigen::Matrix3d terms[4];
    Eigen::Matrix3d normal = Eigen::Matrix3d::Zero();
    double sum = 0.0;
    for (int k = 0; k < distinct; ++k) {
        const int slot = chosen[k];
        fix.usedMask = quint8(fix.usedMask | (1u << slot));
        corners[k] = Vector3(anchors[slot].x, anchors[slot].y, anchors[slot].z);
        const Vector3 d = p - corners[k];
        const double distance = d.norm();
        const double residual = rangesMm[slot] / 1000.0 - distance;
        fix.residuals[slot] = residual;
        sum += residual * residual;
        directions[k] = distance > 0.0 ? Vector3(d / distance) : Vector3::Zero();
        terms[k].noalias() = directions[k] * directions[k].transpose();
        normal += terms[k];
    }
    fix.residualRms = std::sqrt(sum / distinct);
    const double sigma = rangeSigma > 0.0 ? rangeSigma : 0.10;
    // What the Kalman filter weighs the fix with: the linearised covariance
    // over every chosen anchor, as it always was (its tracking was tuned on
    // it).
    Eigen::Matrix3d all;
    if (geometryFactor<3>(normal, &all)) {
        fix.hdop = std::sqrt(std::max(all(0, 0) + all(1, 1), 0.0));
        fix.filterXX = sigma * sigma * all(0, 0);
        fix.filterXY = sigma * sigma * all(0, 1);
        fix.filterYY = sigma * sigma * all(1, 1);
        fix.filterZZ = sigma * sigma * all(2, 2);
    }

    // The position meets three of the spheres exactly (the solver keeps the
    // three with the best geometry, the smallest largest |cosine| between
    // the directions to them, and uses the fourth only to choose between
    // the two mirror points): its noise is that of those three ranges
    // alone, the linearised covariance over them. The fourth range takes no
    // part in it, so a covariance over all four would promise too much.
    Eigen::Matrix3d q;
    bool haveCovariance = false;
    if (distinct == 3) {
        haveCovariance = geometryFactor<3>(normal, &q);
    } else {
        // Each triple's quality, best first; the first that inverts.
        std::pair<double, int> triples[4];
        for (int leftOut = 0; leftOut < 4; ++leftOut) {
            double quality = 0.0;
            for (int i = 0; i < 4; ++i) {
                for (int j = i + 1; j < 4; ++j) {
                    if (i != leftOut && j != leftOut)
                        quality = std::max(quality, std::fabs(directions[i].dot(directions[j])));
                }
            }
            triples[leftOut] = {quality, leftOut};
        }
        std::sort(std::begin(triples), std::end(triples));
        for (const auto &triple : triples) {
            if (geometryFactor<3>(normal - terms[triple.second], &q)) {
                haveCovariance = true;
                break;
            }
        }
    }
    if (haveCovariance) {
        // With four ranges the residuals test them: residuals beyond three
        // times the range noise (a blocked path) widen the covariance by
        // their share.
        const double excess = sum / (sigma * sigma);
        const double widen = excess > 9.0 ? excess : 1.0;
        fix.covXX = widen * sigma * sigma * q(0, 0);
        fix.covXY = widen * sigma * sigma * q(0, 1);
        fix.covYY = widen * sigma * sigma * q(1, 1);
        fix.covZZ = widen * sigma * sigma * q(2, 2);
        fix.accuracy = horizontalRadius95(fix.covXX, fix.covXY, fix.covYY);
        // Chosen anchors in one plane (three always are) leave the side to
        // the choice above: where the interval reaches their plane it takes
        // in the mirror height.
        Vector3 toward = (corners[1] - corners[0]).cross(corners[2] - corners[0]);
        const double length = toward.norm();
        if (length > 0.0) {
            toward /= length;
            if ((toward.z() > 0.0) != (side == TagSide::Above))
                toward = -toward;
            const Vector3 centre = (corners[0] + corners[1] + corners[2]) / 3.0;
            bool flat = true;
            if (distinct == 4) {
                double spread = 0.0;
                for (int k = 0; k < 3; ++k)
                    spread += (corners[k] - centre).squaredNorm();
                flat = std::fabs((corners[3] - centre).dot(toward))
                    < kFlatShare * std::sqrt(spread / 3.0);
            }
            fix.accuracyZ = verticalInterval95(fix.covZZ, flat, (p - centre).dot(toward));
        }
    }
    return fix;
}

namespace {

// The 95 % radius of a 2-D normal distribution with unit variance along
// its major axis and ratio^2 along its minor axis.
//
// With e = (a u, b v) for standard normal u, v: in polar coordinates of
// (u, v) the radius is Rayleigh and the angle uniform, so
//   P(|e| <= R) = mean over phi of 1 - exp(-R^2 / (2 g(phi))),
//   g(phi) = a^2 cos^2 phi + b^2 sin^2 phi.
// The integrand is smooth and periodic: equally spaced angles converge fast.
// Newton's method on R, from between the answers of a line, 1.96, and of a
// circle, 2.4477 (sqrt(-2 ln 0.05)).
double radius95Factor(double ratio)
{
    constexpr int kAngles = 24;
    const double minor = ratio * ratio;
    double inverseG[kAngles];
    for (int k = 0; k < kAngles; ++k) {
        const double phi = (k + 0.5) * M_PI / kAngles;
        inverseG[k] = 1.0 / (std::cos(phi) * std::cos(phi) + minor * std::sin(phi) * std::sin(phi));
    }
    double r = 1.959964 + 0.487783 * minor;
    for (int iteration = 0; iteration < 50; ++iteration) {
        double p = 0.0;
        double slope = 0.0;
        for (int k = 0; k < kAngles; ++k) {
            const double e = std::exp(-0.5 * r * r * inverseG[k]);
            p += 1.0 - e;
            slope += r * inverseG[k] * e;
        }
        p /= kAngles;
        slope /= kAngles;
        if (!(slope > 0.0))
            break;
        const double step = (p - 0.95) / slope;
        r = std::max(r - step, 1e-9);
        if (std::fabs(step) < 1e-13 * r)
            break;
    }
    return r;
}

// The factor at 129 ratios from 0 to 1, computed once: a fix then needs
// one interpolation instead of a hundred exponentials. Linear steps of
// 1/128 keep the radius within 1e-5 of its exact value.
constexpr int kFactorSteps = 128;

const std::array<double, kFactorSteps + 1> &radius95Table()
{
    static const std::array<double, kFactorSteps + 1> table = [] {
        std::array<double, kFactorSteps + 1> t{};
        for (int k = 0; k <= kFactorSteps; ++k)
            t[size_t(k)] = radius95Factor(double(k) / kFactorSteps);
        return t;
    }();
    return table;
}

} // namespace

double horizontalRadius95(double xx, double xy, double yy)
{
    if (!std::isfinite(xx) || !std::isfinite(xy) || !std::isfinite(yy) || xx < 0.0 || yy < 0.0)
        return kNaN;
    // Variances along the principal axes.
    const double mean = 0.5 * (xx + yy);
    const double half = std::sqrt(0.25 * (xx - yy) * (xx - yy) + xy * xy);
    const double major = mean + half;
    const double minor = std::max(mean - half, 0.0);
    if (!(major > 0.0))
        return 0.0;
    const double ratio = std::min(std::sqrt(minor / major), 1.0);
    const double position = ratio * kFactorSteps;
    const int index = std::min(int(position), kFactorSteps - 1);
    const double weight = position - index;
    const auto &table = radius95Table();
    const double factor
        = table[size_t(index)] + weight * (table[size_t(index) + 1] - table[size_t(index)]);
    return std::sqrt(major) * factor;
}

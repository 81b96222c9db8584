#include "location/trilateration.h"

#include <algorithm>
#include <cmath>
#include <limits>

double geometryQuality(const Point3 &t, const Point3 &p1, const Point3 &p2, const Point3 &p3)
{
    const Point3 v1 = pointSub(p1, t);
    const Point3 v2 = pointSub(p2, t);
    const Point3 v3 = pointSub(p3, t);
    const double n1 = pointNorm(v1);
    const double n2 = pointNorm(v2);
    const double n3 = pointNorm(v3);
    if (n1 == 0.0 || n2 == 0.0 || n3 == 0.0)
        return std::numeric_limits<double>::quiet_NaN();

    const Point3 u1 = pointDivide(v1, n1);
    const Point3 u2 = pointDivide(v2, n2);
    const Point3 u3 = pointDivide(v3, n3);
    const double q12 = std::fabs(pointDot(u1, u2));
    const double q13 = std::fabs(pointDot(u1, u3));
    const double q23 = std::fabs(pointDot(u2, u3));
    return std::max(q12, std::max(q13, q23));
}

int sphereLineIntersect(const Point3 &a, const Point3 &b, const Point3 &c, double r, double &mu1,
                        double &mu2)
{
    const Point3 d = pointSub(b, a);
    const double qa = pointDot(d, d);
    const double qb = 2.0 * pointDot(d, pointSub(a, c));
    const double qc = pointDot(c, c) + pointDot(a, a) - 2.0 * pointDot(c, a) - r * r;
    const double disc = qb * qb - 4.0 * qa * qc;
    if (qa == 0.0 || disc < 0.0) {
        mu1 = 0.0;
        mu2 = 0.0;
        return -1;
    }
    const double root = std::sqrt(disc);
    mu1 = (-qb + root) / (2.0 * qa);
    mu2 = (-qb - root) / (2.0 * qa);
    return 0;
}

namespace {

// The solution of the first three spheres when their centres lie on one
// line: a point on that line at distance r1 from p1 that also fits r2 and r3.
int solveCollinear(Point3 &result1, Point3 &result2, const Point3 &p1, double r1, const Point3 &p2,
                   double r2, const Point3 &p3, double r3, const Point3 &ex, double tolerance)
{
    const Point3 candidates[2]
        = {pointAdd(p1, pointScale(ex, r1)), pointSub(p1, pointScale(ex, r1))};
    for (const Point3 &q : candidates) {
        if (std::fabs(pointDistance(p2, q) - r2) <= tolerance
            && std::fabs(pointDistance(p3, q) - r3) <= tolerance) {
            result1 = q;
            result2 = q;
            return 3;
        }
    }
    return -2;
}

// Where the line from result1 to result2 meets the fourth sphere at mu1 and
// mu2, picks the point on that line that best agrees with it.
Point3 chooseOnLine(const Point3 &result1, const Point3 &result2, double mu1, double mu2)
{
    const Point3 d = pointSub(result2, result1);
    const auto pull = [&](double mu) {
        const double m = mu <= 0.5 ? mu : 1.0 - mu;
        return pointAdd(result1, pointScale(d, mu - m / 2.0));
    };

    if (mu1 < 0.0 && mu2 < 0.0) {
        // Both meetings lie beyond result1: move halfway toward the nearer.
        const double mu = std::fabs(mu2) < std::fabs(mu1) ? mu2 : mu1;
        return pointAdd(result1, pointScale(d, 0.5 * mu));
    }
    if ((mu1 < 0.0 && mu2 > 1.0) || (mu2 < 0.0 && mu1 > 1.0)) {
        // The sphere encloses both candidates: midpoint of the far meeting
        // and result2.
        const double mu = std::max(mu1, mu2);
        const Point3 q = pointAdd(result1, pointScale(d, mu));
        return pointAdd(q, pointScale(pointSub(result2, q), 0.5));
    }
    if (mu1 > 0.0 && mu1 < 1.0 && (mu2 < 0.0 || mu2 > 1.0))
        return pull(mu1);
    if (mu2 > 0.0 && mu2 < 1.0 && (mu1 < 0.0 || mu1 > 1.0))
        return pull(mu2);

    if (mu1 != mu2)
        return pointAdd(result1, pointScale(d, (mu1 + mu2) / 2.0));

    // The line touches the sphere.
    double mu;
    if (mu1 <= 0.25)
        mu = mu1 / 2.0;
    else if (mu1 <= 0.5)
        mu = mu1 - (0.5 - mu1) / 2.0;
    else if (mu1 <= 0.75)
        mu = mu1 - (mu1 - 0.5) / 2.0;
    else
        mu = mu1 - (1.0 - mu1) / 2.0;
    return pointAdd(result1, pointScale(d, mu));
}

} // namespace

int trilaterateSpheres(Point3 &result1, Point3 &result2, Point3 &best, const Point3 &p1, double r1,
                       const Point3 &p2, double r2, const Point3 &p3, double r3, const Point3 &p4,
                       double r4, double tolerance)
{
    if (pointDistance(p3, p1) <= tolerance || pointDistance(p3, p2) <= tolerance)
        return -1;
    const double h = pointDistance(p2, p1);
    if (h <= tolerance)
        return -1;

    // Frame: ex along p1->p2, ey in the plane of the three centres, ez normal.
    const Point3 ex = pointDivide(pointSub(p2, p1), h);
    const Point3 p31 = pointSub(p3, p1);
    const double i = pointDot(ex, p31);
    Point3 ey = pointSub(p31, pointScale(ex, i));
    const double t = pointNorm(ey);
    double j = 0.0;
    if (t > tolerance) {
        ey = pointDivide(ey, t);
        j = pointDot(ey, p31);
    }

    if (std::fabs(j) <= tolerance)
        return solveCollinear(result1, result2, p1, r1, p2, r2, p3, r3, ex, tolerance);

    const Point3 ez = pointCross(ex, ey);
    const double x = (r1 * r1 - r2 * r2) / (2.0 * h) + h / 2.0;
    const double y = (r1 * r1 - r3 * r3 + i * i) / (2.0 * j) + j / 2.0 - x * i / j;
    const double zSquared = r1 * r1 - x * x - y * y;
    if (zSquared < -tolerance)
        return -3;
    const double z = zSquared > 0.0 ? std::sqrt(zSquared) : 0.0;

    const Point3 q = pointAdd(p1, pointAdd(pointScale(ex, x), pointScale(ey, y)));
    result1 = pointAdd(q, pointScale(ez, z));
    result2 = pointSub(q, pointScale(ez, z));

    // A fourth centre on one of the first three adds nothing to choose with.
    if (pointDistance(p4, p1) <= tolerance || pointDistance(p4, p2) <= tolerance
        || pointDistance(p4, p3) <= tolerance)
        return 3;

    if (pointDistance(result2, p4) < pointDistance(result1, p4))
        std::swap(result1, result2);

    double mu1 = 0.0;
    double mu2 = 0.0;
    double radius = r4;
    bool met = false;
    for (int attempt = 0; attempt < kFourthSphereAttempts && !met; ++attempt) {
        met = sphereLineIntersect(result1, result2, p4, radius, mu1, mu2) == 0;
        radius += kFourthSphereStep;
    }
    // A fourth sphere the line never meets is no error: the candidate nearer
    // to its centre is taken.
    best = met ? chooseOnLine(result1, result2, mu1, mu2) : result1;
    return 4;
}

int locateWithRotation(Point3 &result1, Point3 &result2, Point3 &best, const Point3 &p1, double r1,
                       const Point3 &p2, double r2, const Point3 &p3, double r3, const Point3 &p4,
                       double r4)
{
    Point3 points[4] = {p1, p2, p3, p4};
    double ranges[4] = {r1, r2, r3, r4};
    double bestQuality = 1.0;
    bool reachedFourth = false;
    bool accepted = false;

    for (int pass = 0; pass < kRotationPasses; ++pass) {
        double inflated[4] = {ranges[0], ranges[1], ranges[2], ranges[3]};
        int code = -3;
        Point3 candidate1;
        Point3 candidate2;
        Point3 chosen;
        for (int attempt = 0; attempt < kAttemptsPerPass; ++attempt) {
            code = trilaterateSpheres(candidate1, candidate2, chosen, points[0], inflated[0],
                                      points[1], inflated[1], points[2], inflated[2], points[3],
                                      inflated[3], kTrilaterationTolerance);
            if (code != -2 && code != -3)
                break;
            for (double &range : inflated)
                range += kRangeInflationStep;
        }

        if (code == 3) {
            result1 = candidate1;
            result2 = candidate2;
            return 3;
        }
        if (code != 4) {
            // The order only changes after a pass that reached the fourth
            // sphere, so every later pass would fail in the same way.
            break;
        }

        reachedFourth = true;
        // Not a number (best point on an anchor) compares false: not accepted.
        const double quality = geometryQuality(chosen, points[0], points[1], points[2]);
        if (quality <= bestQuality) {
            result1 = candidate1;
            result2 = candidate2;
            best = chosen;
            bestQuality = quality;
            accepted = true;
        }
        std::rotate(points, points + 1, points + 4);
        std::rotate(ranges, ranges + 1, ranges + 4);
    }
    return reachedFourth && accepted ? 4 : -1;
}

namespace {

struct RangeEntry
{
    int slot;
    int rangeMm;
};

} // namespace

int sphereSolverChoice(const int rangesMm[kTrilaterationSlots], int chosenSlots[4])
{
    RangeEntry entries[kTrilaterationSlots];
    int count = 0;
    for (int slot = 0; slot < kTrilaterationSlots; ++slot) {
        if (rangesMm[slot] > 0)
            entries[count++] = {slot, rangesMm[slot]};
    }
    if (count < 3)
        return count;

    if (count >= 5) {
        // The four shortest ranges, shortest first; equal ranges keep their
        // slot order. An insertion sort over at most eight entries, without
        // the heap buffer a library stable sort may take.
        for (int k = 1; k < count; ++k) {
            const RangeEntry entry = entries[k];
            int at = k;
            for (; at > 0 && entries[at - 1].rangeMm > entry.rangeMm; --at)
                entries[at] = entries[at - 1];
            entries[at] = entry;
        }
    }

    // Three ranges: the fourth pair repeats the first, so the solver stops
    // before the fourth sphere and reports both mirror candidates.
    for (int k = 0; k < 3; ++k)
        chosenSlots[k] = entries[k].slot;
    chosenSlots[3] = count == 3 ? entries[0].slot : entries[3].slot;
    return count == 3 ? 3 : 4;
}

void rangesToUsableAnchors(const Point3 anchors[kTrilaterationSlots],
                           const int rangesMm[kTrilaterationSlots],
                           int usableRangesMm[kTrilaterationSlots])
{
    for (int slot = 0; slot < kTrilaterationSlots; ++slot)
        usableRangesMm[slot] = isUsableAnchor(anchors[slot]) ? rangesMm[slot] : 0;
}

int computeLocation(Point3 &out, const Point3 anchors[kTrilaterationSlots],
                    const int givenRangesMm[kTrilaterationSlots], bool tagsAbove)
{
    int rangesMm[kTrilaterationSlots];
    rangesToUsableAnchors(anchors, givenRangesMm, rangesMm);
    int chosen[4];
    if (sphereSolverChoice(rangesMm, chosen) < 3)
        return -1;

    Point3 points[4];
    double ranges[4];
    for (int k = 0; k < 4; ++k) {
        points[k] = anchors[chosen[k]];
        ranges[k] = rangesMm[chosen[k]] / 1000.0;
    }

    Point3 result1;
    Point3 result2;
    Point3 best;
    const int code = locateWithRotation(result1, result2, best, points[0], ranges[0], points[1],
                                        ranges[1], points[2], ranges[2], points[3], ranges[3]);
    if (code == 3) {
        // Of the two mirror solutions, take result1 when it lies on the
        // tags' side of the first chosen anchor, otherwise result2.
        const bool onTagsSide = tagsAbove ? result1.z > points[0].z : points[0].z > result1.z;
        out = onTagsSide ? result1 : result2;
        return 3;
    }
    if (code == 4) {
        out = best;
        out.z = tagsAbove ? std::max(result1.z, result2.z) : std::min(result1.z, result2.z);
        return 4;
    }
    return -1;
}

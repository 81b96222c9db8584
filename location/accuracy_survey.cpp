/*
 * Reduces positions to their horizontal offsets from the truth and derives the error figures from
 * those. surveyPoint() does this for one point and summariseSurvey() for the offsets of all points
 * together; both end in resultOf(), so single and pooled figures follow the same rules.
 */
#include "location/accuracy_survey.h"

#include <algorithm>
#include <cmath>

double interpolatedPercentile(QVector<double> values, double p)
{
    if (values.isEmpty())
        return std::numeric_limits<double>::quiet_NaN();
    std::sort(values.begin(), values.end());
    // The rank is a fractional index: four values with p = 0.95 give 2.85, so the result lies 85 %
    // of the way from the third sorted value to the fourth.
    const double rank = std::clamp(p, 0.0, 1.0) * (values.size() - 1);
    const int below = int(std::floor(rank));
    // At p = 1 `below` is already the last index; the limit keeps `above` inside the vector.
    const int above = std::min(below + 1, values.size() - 1);
    return values.at(below) + (rank - below) * (values.at(above) - values.at(below));
}

namespace {

// The figures of positions around their own truths (each point's truth
// paired with its positions).
struct ErrorSample
{
    double dx = 0.0;
    double dy = 0.0;
    double accuracy = std::numeric_limits<double>::quiet_NaN();
};

SurveyPointResult resultOf(const QVector<ErrorSample> &samples, int reports)
{
    SurveyPointResult result;
    result.reports = reports;
    result.positions = samples.size();
    if (reports > 0)
        result.positionShare = double(samples.size()) / reports;
    // The divisions by n and max_element() below need at least one sample. Without any, the counts
    // are set and the error figures keep their NaN defaults.
    if (samples.isEmpty())
        return result;
    QVector<double> errors;
    errors.reserve(samples.size());
    double sum = 0.0, squares = 0.0, sumX = 0.0, sumY = 0.0;
    for (const ErrorSample &s : samples) {
        const double error = std::hypot(s.dx, s.dy);
        errors.append(error);
        sum += error;
        squares += error * error;
        sumX += s.dx;
        sumY += s.dy;
        if (std::isfinite(s.accuracy)) {
            ++result.withRadius;
            // The comparison adds 0 or 1; an error equal to the radius counts as held.
            result.withinRadius += error <= s.accuracy;
        }
    }
    const int n = samples.size();
    result.meanError = sum / n;
    result.rmse = std::sqrt(squares / n);
    result.maxError = *std::max_element(errors.cbegin(), errors.cend());
    result.error95 = interpolatedPercentile(errors, 0.95);
    result.offsetX = sumX / n;
    result.offsetY = sumY / n;
    // The covariance needs the finished mean, hence a second pass. It divides by n, not n - 1, so
    // a single position gives zeros.
    double xx = 0.0, xy = 0.0, yy = 0.0;
    for (const ErrorSample &s : samples) {
        const double ex = s.dx - result.offsetX;
        const double ey = s.dy - result.offsetY;
        xx += ex * ex;
        xy += ex * ey;
        yy += ey * ey;
    }
    result.covXX = xx / n;
    result.covXY = xy / n;
    result.covYY = yy / n;
    if (result.withRadius > 0) {
        result.radiusShare = double(result.withinRadius) / result.withRadius;
        // 19 of 20 gives 0.95 and passes; 18 of 19, about 0.947, does not.
        result.radiusHeld = result.radiusShare >= kSurveyRadiusShare;
    }
    return result;
}

void appendSamples(const SurveyPoint &point, QVector<ErrorSample> *samples)
{
    for (const SurveyPosition &p : point.positions)
        samples->append({p.position.x - point.truth.x, p.position.y - point.truth.y, p.accuracy});
}

} // namespace

SurveyPointResult surveyPoint(const SurveyPoint &point)
{
    QVector<ErrorSample> samples;
    samples.reserve(point.positions.size());
    appendSamples(point, &samples);
    return resultOf(samples, point.reports);
}

SurveySummary summariseSurvey(const QVector<SurveyPoint> &points)
{
    SurveySummary summary;
    summary.points = points.size();
    QVector<ErrorSample> samples;
    int reports = 0;
    for (const SurveyPoint &point : points) {
        appendSamples(point, &samples);
        reports += point.reports;
        // Each point is judged on its own positions here, so this count can differ from what the
        // pooled result says.
        summary.pointsRadiusHeld += surveyPoint(point).radiusHeld;
    }
    summary.pooled = resultOf(samples, reports);
    return summary;
}

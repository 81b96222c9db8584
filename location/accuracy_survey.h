#pragma once

#include <QVector>

#include <limits>

#include "location/point3.h"

// Accuracy survey statistics: a tag is put at surveyed test points and the
// positions the station gives there are compared with the truth. Errors are
// horizontal (x, y), as the station's accuracy radius is. Pure functions
// over values.

// One position the station gave, with its own 95 % accuracy radius (NaN
// when it gave none).
struct SurveyPosition
{
    Point3 position;
    double accuracy = std::numeric_limits<double>::quiet_NaN();
};

// What was collected at one test point: the truth, the tag's reports while
// collecting (with or without a position) and the positions they gave.
struct SurveyPoint
{
    Point3 truth;
    int reports = 0;
    QVector<SurveyPosition> positions;
};

// The share of reports the radius must hold the truth for.
constexpr double kSurveyRadiusShare = 0.95;

struct SurveyPointResult
{
    int reports = 0;
    int positions = 0;
    // positions / reports; NaN without reports.
    double positionShare = std::numeric_limits<double>::quiet_NaN();
    // Horizontal errors, metres; NaN without positions. The percentile is
    // interpolated between the two nearest sorted errors.
    double meanError = std::numeric_limits<double>::quiet_NaN();
    double error95 = std::numeric_limits<double>::quiet_NaN();
    double rmse = std::numeric_limits<double>::quiet_NaN();
    double maxError = std::numeric_limits<double>::quiet_NaN();
    // The mean position minus the truth, and the positions' covariance
    // about their mean (m^2), for drawing an error ellipse.
    double offsetX = std::numeric_limits<double>::quiet_NaN();
    double offsetY = std::numeric_limits<double>::quiet_NaN();
    double covXX = std::numeric_limits<double>::quiet_NaN();
    double covXY = std::numeric_limits<double>::quiet_NaN();
    double covYY = std::numeric_limits<double>::quiet_NaN();
    // Positions that had an accuracy radius, and those whose radius held
    // the truth; `radiusHeld` when that share is at least 95 %.
    int withRadius = 0;
    int withinRadius = 0;
    double radiusShare = std::numeric_limits<double>::quiet_NaN();
    bool radiusHeld = false;
};

SurveyPointResult surveyPoint(const SurveyPoint &point);

// Over all points, every position counting once.
struct SurveySummary
{
    int points = 0;
    int pointsRadiusHeld = 0;
    SurveyPointResult pooled;
};

SurveySummary summariseSurvey(const QVector<SurveyPoint> &points);

// The p-quantile (0..1) of `values`, interpolated between the two nearest
// sorted values; NaN for none.
double interpolatedPercentile(QVector<double> values, double p);

#pragma once

#include <QObject>
#include <QVector>

#include <functional>

#include "location/point3.h"
#include "location/position_fix.h"
#include "tools/vela-locate/commission_options.h"

class LocationEngine;

// vela-locate --calibrate-at: collects one tag's ranges (as the engine
// reports them, corrections applied) and its positions for a number of its
// reports, then prints the stillness check and one calibration line per
// anchor and, when asked, writes the anchor file with the proposed
// corrections (location/range_calibration does the arithmetic).
class CalibrationRun : public QObject
{
    Q_OBJECT
public:
    // `collected` runs once, when the tag's reports are all in.
    CalibrationRun(const CommissionOptions &options, double rangeSigma,
                   std::function<void()> collected, QObject *parent = nullptr);

    void attach(LocationEngine *client);

    // Prints the lines and writes the corrections file; the exit status:
    // 0, or 1 with a message on standard error (no report of the tag, the
    // tag moved, nothing to correct, the file cannot be written).
    int finish(const LocationEngine &client);

private:
    void range(quint64 tagId, quint64 anchorId, double range, double power);
    void fix(quint64 tagId, const PositionFix &fix);

    CommissionOptions m_options;
    double m_rangeSigma;
    std::function<void()> m_collected;
    bool m_haveTag = false;
    quint64 m_tag = 0;
    // The engine announces every anchor slot of a report, one after the
    // other: a report of the tag is complete after kFixAnchorSlots of them.
    int m_announced = 0;
    int m_reports = 0;
    bool m_fixExpected = false;
    bool m_done = false;
    QVector<QVector<double>> m_ranges;
    QVector<Point3> m_positions;
    double m_sigmaSum = 0.0;
    int m_sigmaCount = 0;
};

#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>

#include "location/point3.h"

class QCommandLineParser;

// The commissioning modes of vela-locate: range calibration at a known
// point (--calibrate-at) and the coverage map of an anchor layout
// (--coverage).
struct CommissionOptions
{
    enum class Mode {
        None,
        Calibrate,
        Coverage,
    };
    Mode mode = Mode::None;

    // --calibrate-at X,Y,Z
    Point3 point;
    bool tagGiven = false; // --tag; otherwise the first tag that reports
    quint64 tag = 0;
    int reports = 200;       // --reports
    QString correctionsPath; // --write-corrections; empty: none written

    // --coverage
    double grid = 0.25;     // --grid, metres
    double maxRange = 30.0; // --max-range, metres
};

// The options of both modes, for the parser.
QList<QCommandLineOption> commissionOptions();

// Reads the commissioning options from a parser that has parsed the
// arguments with commissionOptions() added. False with the reason in
// `message` when they are unusable or do not go together; `hasInput`:
// INPUT (or --replay) was given, `hasAnchors`: --anchors was.
bool parseCommissionOptions(const QCommandLineParser &parser, bool hasInput, bool hasAnchors,
                            CommissionOptions *options, QString *message);

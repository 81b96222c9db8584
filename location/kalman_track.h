#pragma once

#include "location/point3.h"

// A constant-velocity Kalman filter over one tag's positions: the state is
// the position and the velocity in x, y and z; the process noise is white
// acceleration of spectral density `processNoise` (m^2/s^3); a measurement
// is a position with its covariance. Plain values so that the engine's
// per-tag record stays a simple struct; the arithmetic uses Eigen.
struct KalmanTrack
{
    bool started = false;
    int lastSequence = -1;
    double state[6] = {};       // x, y, z, vx, vy, vz
    double covariance[36] = {}; // 6 x 6, row-major
    // Smoothed normalised horizontal innovation (its mean is 2 while the
    // tag moves as the model expects): it sets the process noise.
    double innovationLevel = 2.0;
};

// The process noise adapts between two levels: low while the positions
// agree with the track (a standing or steadily walking tag is held still),
// high while they keep falling outside the prediction (the tag starts,
// stops or turns), so that the track follows without trailing.
struct KalmanSettings
{
    // White-acceleration spectral density while the tag manoeuvres, m^2/s^3.
    double processNoise = 2.0;
    // The same while the positions agree with the track.
    double quietProcessNoise = 0.0003;
    // Seconds between two consecutive sequence numbers of one tag.
    double reportInterval = 0.1;
    // A gap of more sequence numbers than this starts the track anew.
    int restartGap = 20;
};

// One measurement: the position, its horizontal covariance (xx, xy, yy)
// and the height's variance, in square metres.
struct KalmanMeasurement
{
    Point3 position;
    double covXX = 0.0;
    double covXY = 0.0;
    double covYY = 0.0;
    double covZZ = 0.0;
};

// Predicts the track to the report's sequence number (0..255, wrapping) and
// corrects it with the measurement; returns the filtered position. The first
// measurement, and the first after a long gap, starts the track at rest.
Point3 kalmanUpdate(KalmanTrack &track, int sequence, const KalmanMeasurement &measurement,
                    const KalmanSettings &settings);

#pragma once

// How the engine turns a tag's fixes into the position it shows: the fix
// itself, a moving average over the tag's history (plain, or leaving out the
// largest and smallest values of the window), or a Kalman track. The values
// follow the order the settings panel offers them in.
enum class LocationFilter {
    None = 0,
    MovingAverage = 1,
    MovingAverageEx = 2,
    Kalman = 3,
};
constexpr int kLocationFilterKinds = 4;

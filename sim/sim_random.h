#pragma once

#include <QtGlobal>

#include <random>

namespace velasim {

// The simulator's only source of chance. The engine (64-bit Mersenne
// Twister) and both conversions below are defined exactly, so one seed gives
// the same numbers with every standard library.
class SimRandom
{
public:
    explicit SimRandom(quint64 seed);

    // Uniform in [0, 1).
    double uniform();
    // Standard normal (mean 0, sigma 1), by the Box-Muller transform.
    double gaussian();

private:
    std::mt19937_64 m_engine;
    bool m_hasSpare = false;
    double m_spare = 0.0;
};

} // namespace velasim

#include "sim/sim_random.h"

#include <cmath>

namespace velasim {

SimRandom::SimRandom(quint64 seed)
    : m_engine(seed)
{}

double SimRandom::uniform()
{
    // The top 53 bits make a double in [0, 1) with every value equally likely.
    return double(m_engine() >> 11) * (1.0 / 9007199254740992.0);
}

double SimRandom::gaussian()
{
    if (m_hasSpare) {
        m_hasSpare = false;
        return m_spare;
    }
    const double u1 = 1.0 - uniform(); // (0, 1], so the logarithm is finite
    const double u2 = uniform();
    const double radius = std::sqrt(-2.0 * std::log(u1));
    const double angle = 2.0 * M_PI * u2;
    m_spare = radius * std::sin(angle);
    m_hasSpare = true;
    return radius * std::cos(angle);
}

} // namespace velasim

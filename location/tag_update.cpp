/*
 * Stamps live and replayed input on one scale, told apart only by the replay flag.
 */
#include "location/tag_update.h"

#include <chrono>

InputTime InputTime::now()
{
    using namespace std::chrono;
    InputTime time;
    // The cast truncates finer clock ticks.
    time.unixUs = duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
    return time;
}

InputTime InputTime::recorded(qint64 startUnixUs, qint64 offsetUs)
{
    InputTime time;
    time.unixUs = startUnixUs + offsetUs;
    time.replay = true;
    return time;
}

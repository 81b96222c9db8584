#pragma once

// vela-locate's exit statuses, as --help and the manual page list them.
namespace locateexit {

constexpr int kSuccess = 0; // the input ended and everything went as it should
constexpr int kError = 1;   // an error, named on standard error
constexpr int kBadCommandLine = 2;
constexpr int kDamagedInput
    = 3;                       // the recording had damaged records or was cut (not with --lenient)
constexpr int kDeviceLost = 4; // the serial device went away
constexpr int kBrokerNeverReached = 5; // with --mqtt: the broker never answered during the run

// How a run that got as far as reading its input ended.
struct RunEnd
{
    bool error = false;
    int signalStatus = 0; // 128 + the signal's number when a signal ended the run
    bool deviceLost = false;
    bool brokerNeverReached = false;
    bool damagedInput = false;
    bool lenient = false;
};

// When more than one applies, the first of: an error, a signal, a lost
// device, a broker never reached, a damaged input.
inline int status(const RunEnd &end)
{
    if (end.error)
        return kError;
    if (end.signalStatus != 0)
        return end.signalStatus;
    if (end.deviceLost)
        return kDeviceLost;
    if (end.brokerNeverReached)
        return kBrokerNeverReached;
    if (end.damagedInput && !end.lenient)
        return kDamagedInput;
    return kSuccess;
}

} // namespace locateexit

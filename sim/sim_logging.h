#pragma once

#include <QLoggingCategory>

// The simulated device's messages (its verbose run log, its warnings), in the
// program and in an in-process link alike.
inline Q_LOGGING_CATEGORY(lcSim, "vela.sim")

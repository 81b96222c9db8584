#pragma once

#include <QLoggingCategory>

// "vela.tools": The command-line tools (vela-sim, vela-locate).
// On by default at every level, like Qt's default category; switch it with
// QT_LOGGING_RULES (for example "vela.tools.debug=false"). Defined inline so that
// a source can move to another library without taking a definition along.
inline Q_LOGGING_CATEGORY(lcTools, "vela.tools")

#pragma once

#include <QLoggingCategory>

// "vela.engine": The location engine: input, anchors, tracking, filters, the log file.
// On by default at every level, like Qt's default category; switch it with
// QT_LOGGING_RULES (for example "vela.engine.debug=false"). Defined inline so that
// a source can move to another library without taking a definition along.
inline Q_LOGGING_CATEGORY(lcEngine, "vela.engine")

#pragma once

#include <QLoggingCategory>

// "vela.app": The station program's own messages (main window, demo, view configuration file).
// On by default at every level, like Qt's default category; switch it with
// QT_LOGGING_RULES (for example "vela.app.debug=false"). Defined inline so that
// a source can move to another library without taking a definition along.
inline Q_LOGGING_CATEGORY(lcApp, "vela.app")

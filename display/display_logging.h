#pragma once

#include <QLoggingCategory>

// "vela.display": The scene, its tables, the views and the view tools, the tag configuration file.
// On by default at every level, like Qt's default category; switch it with
// QT_LOGGING_RULES (for example "vela.display.debug=false"). Defined inline so that
// a source can move to another library without taking a definition along.
inline Q_LOGGING_CATEGORY(lcDisplay, "vela.display")

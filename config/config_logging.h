#pragma once

#include <QLoggingCategory>

// "vela.settings": the configuration files (anchor, view and tag files are
// the station's settings), the view settings and the property model.
// On by default at every level, like Qt's default category; switch it with
// QT_LOGGING_RULES (for example "vela.settings.debug=false"). Defined inline so that
// a source can move to another library without taking a definition along.
inline Q_LOGGING_CATEGORY(lcConfig, "vela.settings")

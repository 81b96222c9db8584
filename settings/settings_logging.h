#pragma once

#include <QLoggingCategory>

// "vela.settings": The view settings, the property model and the settings panel.
// On by default at every level, like Qt's default category; switch it with
// QT_LOGGING_RULES (for example "vela.settings.debug=false"). Defined inline so that
// a source can move to another library without taking a definition along.
inline Q_LOGGING_CATEGORY(lcSettings, "vela.settings")

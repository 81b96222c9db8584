#pragma once

#include <QLoggingCategory>

// "vela.zones": zone files and zone events. On by default at every level, like
// Qt's default category; switch it with QT_LOGGING_RULES.
inline Q_LOGGING_CATEGORY(lcZones, "vela.zones")

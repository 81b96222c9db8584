#pragma once

#include <QLoggingCategory>

// "vela.link": The device link: serial port, TCP listener, device commands.
// On by default at every level, like Qt's default category; switch it with
// QT_LOGGING_RULES (for example "vela.link.debug=false"). Defined inline so that
// a source can move to another library without taking a definition along.
inline Q_LOGGING_CATEGORY(lcLink, "vela.link")

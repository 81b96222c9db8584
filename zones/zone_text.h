#pragma once

#include <QCoreApplication>
#include <QString>

// A zone message in the user's language (context "Zones"). Callers mark the
// English text with QT_TRANSLATE_NOOP("Zones", ...) so that lupdate finds it.
inline QString zoneText(const char *text)
{
    return QCoreApplication::translate("Zones", text);
}

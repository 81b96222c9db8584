#pragma once

class QCoreApplication;
class QLocale;

// The station speaks English; its Simplified Chinese translation is compiled
// into the program. For a Chinese locale the translation is installed on the
// application, so every text built afterwards (the main window and its forms
// included) comes up in Chinese. Returns whether a translation was installed.
// Must run before the main window is built.
bool installStationTranslation(QCoreApplication *app, const QLocale &locale);

#pragma once

#include <QLoggingCategory>

// The test runner switches debug output off for every category. The station
// reports its events on the debug output of its subsystem categories
// ("vela.link", "vela.engine", ...; QT_LOGGING_RULES switches them), so tests
// that check those lines switch exactly these categories back on (and the
// default one); finer categories such as "vela.input" stay off. Calling it
// again changes nothing.
inline void enableStationDebugOutput()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    static QLoggingCategory::CategoryFilter previous = nullptr;
    previous = QLoggingCategory::installFilter([](QLoggingCategory *category) {
        if (previous)
            previous(category);
        static const char *const names[]
            = {"default",      "vela.app",      "vela.link", "vela.engine",
               "vela.display", "vela.settings", "vela.tools"};
        for (const char *name : names) {
            if (qstrcmp(category->categoryName(), name) == 0)
                category->setEnabled(QtDebugMsg, true);
        }
    });
}

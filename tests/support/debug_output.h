#pragma once

#include <QLoggingCategory>

// The test runner switches debug output off for every category; the link
// reports its events on the default category's debug output, so tests that
// check those lines switch that one category back on.
inline void enableDefaultDebugOutput()
{
    static QLoggingCategory::CategoryFilter previous = nullptr;
    previous = QLoggingCategory::installFilter([](QLoggingCategory *category) {
        if (previous)
            previous(category);
        if (qstrcmp(category->categoryName(), "default") == 0)
            category->setEnabled(QtDebugMsg, true);
    });
}

#pragma once

#include <QAbstractButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QtTest>

#include "app/main_window.h"
#include "app/rtls_display_application.h"
#include "settings/view_settings_widget.h"

// Reaching the running station's settings panel as a user does: a widget is
// found by its object name, its tab is brought to the front, and buttons are
// pressed with the mouse.

inline ViewSettingsWidget *stationPanel()
{
    return RTLSDisplayApplication::instance()->mainWindow()->findChild<ViewSettingsWidget *>();
}

// A widget of the settings panel by object name; null (with a warning naming
// it) when the panel has none.
template<typename T>
T *panelPart(const char *name)
{
    T *part = stationPanel()->findChild<T *>(QLatin1String(name));
    if (!part)
        qWarning("settings panel has no %s", name);
    return part;
}

// Brings the panel's tab that holds `widget` to the front and scrolls the
// tab to it, as the user would before using it.
inline void showTabOf(QWidget *widget)
{
    auto *tabs = stationPanel()->findChild<QTabWidget *>(QStringLiteral("tabWidget"));
    if (!tabs)
        return;
    for (int i = 0; i < tabs->count(); ++i) {
        if (!tabs->widget(i)->isAncestorOf(widget))
            continue;
        tabs->setCurrentIndex(i);
        if (auto *page = qobject_cast<QScrollArea *>(tabs->widget(i)))
            page->ensureWidgetVisible(widget);
    }
}

inline void clickWithMouse(QAbstractButton *button)
{
    showTabOf(button);
    QTest::mouseClick(button, Qt::LeftButton, Qt::NoModifier, button->rect().center());
}

#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

// Makes a message box wide enough that the window manager shows its whole
// title, however short its text.
void fitTitleOf(QMessageBox &box);

// The settings panel's message boxes: modal, over the panel, with a title, a
// text and one "Close" button.
void showPanelMessage(QWidget *panel, QMessageBox::Icon icon, const QString &title,
                      const QString &text);

// Asks a question with Yes and No (No the default); true on Yes.
bool askPanelQuestion(QWidget *panel, const QString &title, const QString &text);

// A warning box titled "Warning".
void showPanelWarning(QWidget *panel, const QString &text);

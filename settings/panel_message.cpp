#include "settings/panel_message.h"

#include <QApplication>
#include <QFontMetrics>
#include <QGridLayout>
#include <QSpacerItem>

#include "settings/view_settings_widget.h"

namespace {
// Room a window manager's title bar takes besides the title: the window's
// icon and its buttons.
constexpr int kTitleBarExtra = 160;
} // namespace

void fitTitleOf(QMessageBox &box)
{
    // The title bar is as wide as the box, and a box is as narrow as its
    // text: a short text ("Set Success!") cut a longer title ("Inf…ion").
    // The box is made wide enough for the whole title.
    const QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
    const int needed
        = QFontMetrics(titleFont).horizontalAdvance(box.windowTitle()) + kTitleBarExtra;
    if (auto *grid = qobject_cast<QGridLayout *>(box.layout()))
        grid->addItem(new QSpacerItem(needed, 0, QSizePolicy::Minimum, QSizePolicy::Minimum),
                      grid->rowCount(), 0, 1, grid->columnCount());
}

void showPanelMessage(QWidget *panel, QMessageBox::Icon icon, const QString &title,
                      const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, panel);
    box.addButton(ViewSettingsWidget::tr("Close"), QMessageBox::AcceptRole);
    fitTitleOf(box);
    box.exec();
}

bool askPanelQuestion(QWidget *panel, const QString &title, const QString &text)
{
    QMessageBox question(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                         panel);
    question.setDefaultButton(QMessageBox::No);
    fitTitleOf(question);
    return question.exec() == QMessageBox::Yes;
}

void showPanelWarning(QWidget *panel, const QString &text)
{
    showPanelMessage(panel, QMessageBox::Warning, ViewSettingsWidget::tr("Warning"), text);
}

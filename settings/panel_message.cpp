#include "settings/panel_message.h"

#include "settings/view_settings_widget.h"

void showPanelMessage(QWidget *panel, QMessageBox::Icon icon, const QString &title,
                      const QString &text)
{
    QMessageBox box(icon, title, text, QMessageBox::NoButton, panel);
    box.addButton(ViewSettingsWidget::tr("Close"), QMessageBox::AcceptRole);
    box.exec();
}

void showPanelWarning(QWidget *panel, const QString &text)
{
    showPanelMessage(panel, QMessageBox::Warning, ViewSettingsWidget::tr("Warning"), text);
}

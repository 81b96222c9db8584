#include "settings/view_settings_widget.h"

#include "app/rtls_display_application.h"

ViewSettingsWidget::ViewSettingsWidget(QWidget *parent)
    : QWidget(parent)
{
    RTLSDisplayApplication::connectReady(this, "onReady()");
}

void ViewSettingsWidget::onReady()
{
}

void ViewSettingsWidget::setTagHistory(int h)
{
    m_tagHistory = h;
}

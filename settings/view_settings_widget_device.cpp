#include "settings/view_settings_widget.h"
#include "ui_view_settings_widget.h"

#include <QTimer>

// Device-link controls of the settings panel: serial port list and connect
// button, TCP listener, device parameters and the device commands.
// Placeholder bodies until the device link behaviour lands.

void ViewSettingsWidget::setUpDeviceLink()
{
}

void ViewSettingsWidget::startDeviceLink()
{
}

void ViewSettingsWidget::connectionStateChanged(SerialConnection::ConnectionState state)
{
    m_connectionState = state;
}

void ViewSettingsWidget::serialError()
{
}

int ViewSettingsWidget::updateDeviceList()
{
    return ui->comPort->count();
}

void ViewSettingsWidget::connectButtonClicked()
{
}

void ViewSettingsWidget::dataupdate()
{
}

void ViewSettingsWidget::on_socket_pb_clicked(bool checked)
{
    Q_UNUSED(checked);
}

void ViewSettingsWidget::on_BTN_getdata_clicked()
{
}

void ViewSettingsWidget::on_BTN_addr_clicked()
{
}

void ViewSettingsWidget::Settimeout()
{
}

void ViewSettingsWidget::on_BTN_ant_dly_ok_clicked()
{
}

void ViewSettingsWidget::on_lE_tx_power_ok_clicked()
{
}

void ViewSettingsWidget::on_BTN_Restore_clicked()
{
}

void ViewSettingsWidget::on_BTN_jizhan_clicked()
{
}

void ViewSettingsWidget::on_BTN_tongbu_clicked()
{
}

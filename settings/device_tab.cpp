#include "settings/device_tab.h"
#include "ui_device_tab.h"

#include "settings/field_width.h"

DeviceTab::DeviceTab(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::DeviceTab>())
{
    ui->setupUi(this);
    // Each box as wide as the widest value the device reports or takes for
    // it, so that two parameters fit side by side.
    for (QLineEdit *reported :
         {ui->lE_model, ui->lE_firmware, ui->lE_role, ui->lE_blink, ui->lE_max_anc_num,
          ui->lE_max_tag_num, ui->lE_uwb_data_rate, ui->lE_channel, ui->lE_kalmanfilter,
          ui->lE_use_imu, ui->lE_updata_Period, ui->lE_updata_frequency, ui->lE_use_ext_eeprom,
          ui->lE_use_oled})
        fitLineEditTo(reported, QStringLiteral("1000ms"));
    fitLineEditTo(ui->lE_ant_dly, QStringLiteral("65535"));
    fitLineEditTo(ui->lE_tx_power, QStringLiteral("FFFFFFFF"));
    fitLineEditTo(ui->lE_addr, QStringLiteral("999"));
    for (QLineEdit *coordinate :
         {ui->lE_A0X, ui->lE_A0Y, ui->lE_A0Z, ui->lE_A1X, ui->lE_A1Y, ui->lE_A1Z, ui->lE_A2X,
          ui->lE_A2Y, ui->lE_A2Z, ui->lE_A3X, ui->lE_A3Y, ui->lE_A3Z})
        fitLineEditTo(coordinate, QStringLiteral("-99.99"));
}

DeviceTab::~DeviceTab() = default;

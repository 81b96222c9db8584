#pragma once

#include "link/serial_connection.h"
#include "settings/panel_part.h"

namespace Ui {
class DeviceTab;
}

class CommandAcknowledgement;
class QTimer;

// The settings panel's "Device" tab: the connected device's parameters, the
// commands that change them and the wait for the device's acknowledgement of
// each, and SYNC, which copies the scene's anchor coordinates into the
// coordinate boxes. The buttons follow the connection state and the device's
// role. The handlers keep the names the panel's buttons give them.
class DeviceControls : public PanelPart
{
    Q_OBJECT
public:
    // `link` may be null: no command is then sent.
    DeviceControls(Ui::DeviceTab *ui, QWidget *panel, SerialConnection *link);

    // Once the station is ready: the reply timer and the first state.
    void start();

public slots:
    void connectionStateChanged(SerialConnection::ConnectionState state);
    // Shows the device parameters the connection manager holds.
    void dataupdate();
    void on_BTN_getdata_clicked();
    void on_BTN_addr_clicked();
    // Judges the waiting command: on the device's acknowledgement and when
    // its reply window closes.
    void Settimeout();
    void on_BTN_ant_dly_ok_clicked();
    void on_lE_tx_power_ok_clicked();
    void on_BTN_Restore_clicked();
    void on_BTN_jizhan_clicked();
    void on_BTN_tongbu_clicked();

private:
    Ui::DeviceTab *const ui;
    // Sends one device command and starts the wait for its acknowledgement.
    void sendDeviceCommand(bool inputValid, const QByteArray &command, const QString &successText);

    SerialConnection *m_link;
    CommandAcknowledgement *m_acknowledgement = nullptr;
    // The end of a command's reply window; created by start().
    QTimer *m_replyTimer = nullptr;
    // The command waiting for its acknowledgement is a factory reset: the
    // device's parameters are read again once it is acknowledged.
    bool m_rereadAfterAcknowledgement = false;
};

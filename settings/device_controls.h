#pragma once

#include "link/link_manager.h"
#include "settings/panel_part.h"

namespace Ui {
class DeviceTab;
}

#include "link/device_command_queue.h"

class QTimer;

// The settings panel's "Device" tab: the connected device's parameters, the
// commands that change them (sent through the link manager's command queue,
// whose outcomes it shows), and SYNC, which copies the scene's anchor coordinates into the
// coordinate boxes. The buttons follow the connection state and the device's
// role. The handlers keep the names the panel's buttons give them.
class DeviceControls : public PanelPart
{
    Q_OBJECT
public:
    // `link` may be null: no command is then sent.
    DeviceControls(Ui::DeviceTab *ui, QWidget *panel, LinkManager *link);

    // Once the station is ready: the first state and the command outcomes.
    void start();

public slots:
    void connectionStateChanged(LinkManager::ConnectionState state);
    // Shows the device parameters the connection manager holds.
    void dataupdate();
    void on_BTN_getdata_clicked();
    void on_BTN_addr_clicked();
    // Tells the user how a command the tab sent ended.
    void showOutcome(const QByteArray &command, DeviceCommandQueue::Outcome outcome);
    void on_BTN_ant_dly_ok_clicked();
    void on_lE_tx_power_ok_clicked();
    void on_BTN_Restore_clicked();
    void on_BTN_jizhan_clicked();
    void on_BTN_tongbu_clicked();

private:
    Ui::DeviceTab *const ui;
    // Sends one device command through the queue; `successText` is shown
    // when the device acknowledges it (nothing when empty).
    void sendDeviceCommand(bool inputValid, const QByteArray &command, const QString &successText);
    bool commandWaiting() const { return m_link && m_link->commands()->isWaiting(); }

    // The configuration dump that answers an acknowledged "$rboot" is in
    // (dataupdate()), or did not come (the wait ran out): says so.
    void dumpArrived();
    void dumpMissing();

    LinkManager *m_link;
    bool m_started = false;
    // What to tell the user when the command in flight is acknowledged.
    QString m_successText;
    // After an acknowledged "$rboot": what to tell the user once its dump
    // is in and shown; the wait for it.
    QString m_dumpText;
    QTimer *m_dumpWait = nullptr;
};

#pragma once

#include <QStringList>

#include "link/link_manager.h"
#include "settings/panel_part.h"

namespace Ui {
class SystemTab;
}

class QTimer;

// The device link on the settings panel's "System" tab: the serial port list
// (refreshed every second) with its connect button, and the TCP listener with
// its port and button. The controls follow the connection manager's state.
// The handlers keep the names the panel's buttons give them.
class LinkControls : public PanelPart
{
    Q_OBJECT
public:
    // `link` may be null: the controls then change nothing.
    LinkControls(Ui::SystemTab *ui, QWidget *panel, LinkManager *link);

    // Once the station is ready: the first port list, the refresh timer and
    // the first state.
    void start();

    // Picks portName in the port list (refreshed first) and presses
    // "Connect", as a user would; false when the list does not offer it.
    bool connectToPort(const QString &portName);
    // Puts port into the listening-port box and presses the TCP "Connect";
    // false while that button is switched off or when the listener does not
    // start. With `error`, a listener that does not start is described there
    // instead of in a message box (nothing waits for a click).
    bool listenOnTcpPort(quint16 port, QString *error = nullptr);
    // Shows the device used last: its serial port chosen in the list (when
    // offered) and its listening port in the box (0: left as it is).
    void showLastDevice(const QString &serialPort, quint16 listenPort);
    // Stops the TCP listener the listening button started, as its click
    // does; with no listener running it starts none.
    void stopListening();
    // The TCP listener the listening button started is running, on the port
    // in the listening-port box.
    bool isListening() const;
    quint16 listeningPort() const;
    // Switches the port list, the listening port and both buttons on or off
    // (off while a recording is replayed).
    void setLiveInputsEnabled(bool enabled);

public slots:
    void connectionStateChanged(LinkManager::ConnectionState state);
    // Switches the serial controls off (after an open failure).
    void serialError();
    // Returns the number of entries in the port list.
    int updateDeviceList();
    void connectButtonClicked();
    void on_socket_pb_clicked(bool checked);

private:
    Ui::SystemTab *const ui;
    // Lists the PC's addresses a device can reach the listener on.
    void listListenAddresses();
    // Switches the serial port box and its caption on or off together.
    void setPortChoiceEnabled(bool enabled);

    // The manager's state (Disconnected without a manager).
    LinkManager::ConnectionState linkState() const;

    // Where the TCP button's failure goes instead of a message box, while
    // listenOnTcpPort() asks for that.
    QString *m_listenError = nullptr;
    void warn(const QString &text);

    LinkManager *m_link;
    // Port names shown in comPort.
    QStringList m_shownPorts;
    // Refreshes the port list every second; created by start().
    QTimer *m_portRefreshTimer = nullptr;
};

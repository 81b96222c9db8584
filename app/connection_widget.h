#pragma once

#include <QWidget>

#include "link/link_manager.h"

class QComboBox;
class QLabel;
class QPushButton;

// A small strip with a caption, a serial-port box and a connect button that
// drives the connection manager and shows its state (read from the
// manager, never kept here). The main window keeps
// it in its collapsed tool bar; the strip itself stays disabled, so it
// follows the state and reports a missing serial port at start-up, but takes
// no input.
class ConnectionWidget : public QWidget
{
    Q_OBJECT
public:
    // The strip drives `link` (which outlives it) once start() has run.
    explicit ConnectionWidget(LinkManager *link, QWidget *parent = nullptr);

    // Fills the port box with `ports`; an empty list switches the button and
    // the caption off. Returns the number of entries.
    int showDeviceList(const QStringList &ports);

public slots:
    void connectionStateChanged(LinkManager::ConnectionState state);
    void serialError();
    // Shows the manager's port list as it is now; returns its size.
    int updateDeviceList();
    // Follows the link's state from now on and lists its ports.
    void start();
    void connectButtonClicked();

private:
    LinkManager *m_link = nullptr;
    QLabel *m_label = nullptr;
    QComboBox *m_comPort = nullptr;
    QPushButton *m_connectButton = nullptr;
};

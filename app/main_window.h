#pragma once

#include <QMainWindow>

#include "link/serial_connection.h"

class GraphicsWidget;

// The station's single top-level window. This first version holds the scene
// widget and the status bar; docks, menus and settings arrive with the display.
class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);

    GraphicsWidget *graphicsWidget() { return m_graphicsWidget; }

public slots:
    void connectionStateChanged(SerialConnection::ConnectionState state);

protected slots:
    void onReady();
    void statusBarMessage(QString status);

private:
    GraphicsWidget *m_graphicsWidget = nullptr;
};

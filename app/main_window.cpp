#include "app/main_window.h"

#include <QStatusBar>

#include "app/rtls_display_application.h"
#include "display/graphics_widget.h"
#include "location/rtls_client.h"

MainWindow::MainWindow(QWidget *parent)
    : QMainWindow(parent)
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("MainWindow"));
    resize(1293, 876);
    setWindowTitle(QStringLiteral("KV-LOCS1"));
    m_graphicsWidget = new GraphicsWidget(this);
    setCentralWidget(m_graphicsWidget);
    statusBar()->setObjectName(QStringLiteral("statusBar"));

    connect(RTLSDisplayApplication::serialConnection(), &SerialConnection::connectionStateChanged,
            this, &MainWindow::connectionStateChanged);
    RTLSDisplayApplication::connectReady(this, "onReady()");
}

void MainWindow::onReady() {}

void MainWindow::connectionStateChanged(SerialConnection::ConnectionState state)
{
    switch (state) {
    case SerialConnection::Connecting:
        statusBar()->showMessage(QStringLiteral("Connecting to Tag/Anchor..."));
        break;
    case SerialConnection::Connected:
        qDebug("Connection successful");
        statusBar()->showMessage(QStringLiteral("Connection successful."));
        break;
    case SerialConnection::Disconnected:
        qDebug("Connection disconnected");
        statusBar()->showMessage(QStringLiteral("Connection disconnected."));
        break;
    case SerialConnection::ConnectionFailed:
        statusBar()->showMessage(QStringLiteral("Connection failed."));
        break;
    }
    if (state != SerialConnection::Connecting)
        RTLSDisplayApplication::client()->setStatsEnabled(true);
}

void MainWindow::statusBarMessage(QString status)
{
    statusBar()->showMessage(status);
}

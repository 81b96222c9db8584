#include "app/panel_connection.h"

#include <QComboBox>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>

#include "app/main_window.h"
#include "app/station_command_line.h"
#include "link/extra_serial_ports.h"

namespace {

Q_LOGGING_CATEGORY(lcConnect, "vela.app.connect")

QWidget *settingsPanel(MainWindow *window)
{
    return window->findChild<QWidget *>(QStringLiteral("viewSettings_w"));
}

} // namespace

bool connectSerialFromPanel(MainWindow *window, const QString &portPath)
{
    const QStringList extra = configuredExtraSerialPorts();
    if (!extra.contains(portPath))
        setExtraSerialPorts(QStringList(extra) << portPath);

    QWidget *panel = settingsPanel(window);
    if (!panel) {
        qCWarning(lcConnect) << "no settings panel";
        return false;
    }
    QMetaObject::invokeMethod(panel, "updateDeviceList");
    auto *ports = panel->findChild<QComboBox *>(QStringLiteral("comPort"));
    auto *connectButton = panel->findChild<QPushButton *>(QStringLiteral("connect_pb"));
    const int index = ports ? ports->findText(portPath) : -1;
    if (index < 0 || !connectButton) {
        qCWarning(lcConnect).noquote() << "serial port" << portPath << "is not offered";
        return false;
    }
    ports->setCurrentIndex(index);
    connectButton->click();
    return true;
}

bool listenFromPanel(MainWindow *window, quint16 port)
{
    QWidget *panel = settingsPanel(window);
    auto *portField = panel ? panel->findChild<QLineEdit *>(QStringLiteral("tcp_port")) : nullptr;
    auto *listenButton = panel ? panel->findChild<QPushButton *>(QStringLiteral("socket_pb")) : nullptr;
    if (!portField || !listenButton || !listenButton->isEnabled()) {
        qCWarning(lcConnect) << "the settings panel cannot start the TCP listener";
        return false;
    }
    portField->setText(QString::number(port));
    listenButton->click();
    return true;
}

void connectAsCommandLineAsks(MainWindow *window, const StationCommandLine &commandLine)
{
    switch (commandLine.connection) {
    case StationCommandLine::Connection::None:
        return;
    case StationCommandLine::Connection::Serial: {
        const QString path = commandLine.serialPath;
        QTimer::singleShot(0, window, [window, path] {
            if (!connectSerialFromPanel(window, path))
                window->statusBar()->showMessage(
                    StationCommandLine::tr("Serial port %1 is not available.").arg(path));
        });
        return;
    }
    case StationCommandLine::Connection::TcpListen: {
        const quint16 port = commandLine.tcpPort;
        QTimer::singleShot(0, window, [window, port] { listenFromPanel(window, port); });
        return;
    }
    }
}

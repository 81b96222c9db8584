/*
 * Drives the settings panel to open a serial port or start a TCP listener in place of a click. The
 * command line's choice is turned into a zero-delay timer, and its callback runs one of the two
 * functions above it. Both fetch the panel from the window at that moment and answer false, after
 * a log warning, when it is absent or declines.
 */
#include "app/panel_connection.h"

#include <QLoggingCategory>
#include <QStatusBar>
#include <QTimer>

#include "app/main_window.h"
#include "app/station_command_line.h"
#include "link/extra_serial_ports.h"
#include "settings/view_settings_widget.h"

namespace {

Q_LOGGING_CATEGORY(lcConnect, "vela.app.connect")

} // namespace

bool connectSerialFromPanel(MainWindow *window, const QString &portPath)
{
    const QStringList extra = configuredExtraSerialPorts();
    // Paths are compared as exact text, so a path already in the list is not appended a second
    // time.
    if (!extra.contains(portPath))
        setExtraSerialPorts(QStringList(extra) << portPath);

    ViewSettingsWidget *panel = window->settingsPanel();
    if (!panel) {
        qCWarning(lcConnect) << "no settings panel";
        return false;
    }
    if (!panel->connectToPort(portPath)) {
        qCWarning(lcConnect).noquote() << "serial port" << portPath << "is not offered";
        return false;
    }
    return true;
}

bool listenFromPanel(MainWindow *window, quint16 port)
{
    ViewSettingsWidget *panel = window->settingsPanel();
    if (!panel || !panel->listenOnTcpPort(port)) {
        qCWarning(lcConnect) << "the settings panel cannot start the TCP listener";
        return false;
    }
    return true;
}

void connectAsCommandLineAsks(MainWindow *window, const StationCommandLine &commandLine)
{
    switch (commandLine.connection) {
    case StationCommandLine::Connection::None:
        return;
    case StationCommandLine::Connection::Serial: {
        const QString path = commandLine.serialPath;
        // The callback runs after this function has returned, so it holds its own copy of the path
        // rather than a reference into commandLine. With the window as context, the timer's
        // callback is dropped if the window is destroyed first.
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

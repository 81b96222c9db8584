#include "app/demo_mode.h"

#include <QComboBox>
#include <QDebug>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "app/main_window.h"
#include "link/extra_serial_ports.h"

namespace {
void tickFirstAnchors(MainWindow *window)
{
    auto *table = window->findChild<QTableWidget *>(QStringLiteral("anchorTable"));
    QObject *scene = window->findChild<QObject *>(QStringLiteral("graphicsWidget"));
    if (!table || !scene)
        return;
    for (int row = 0; row < 4 && row < table->rowCount(); ++row) {
        QTableWidgetItem *item = table->item(row, 0);
        if (!item)
            continue;
        item->setCheckState(Qt::Checked);
        QMetaObject::invokeMethod(scene, "anchorTableClicked", Q_ARG(int, row), Q_ARG(int, 0));
    }
}

void connectTo(MainWindow *window, const QString &portPath)
{
    QWidget *panel = window->findChild<QWidget *>(QStringLiteral("viewSettings_w"));
    if (!panel) {
        qWarning() << "demo: no settings panel";
        return;
    }
    QMetaObject::invokeMethod(panel, "updateDeviceList");
    auto *ports = panel->findChild<QComboBox *>(QStringLiteral("comPort"));
    auto *connectButton = panel->findChild<QPushButton *>(QStringLiteral("connect_pb"));
    const int index = ports ? ports->findText(portPath) : -1;
    if (index < 0 || !connectButton) {
        qWarning().noquote() << "demo: port" << portPath << "is not offered";
        return;
    }
    ports->setCurrentIndex(index);
    connectButton->click();
}
}

void startDemoMode(MainWindow *window, const QString &portPath)
{
    QStringList extra = configuredExtraSerialPorts();
    if (!extra.contains(portPath))
        setExtraSerialPorts(extra << portPath);
    // After the first turn of the event loop: the window is shown and the
    // panel's own start-up (its first port refresh) has run.
    QTimer::singleShot(300, window, [window, portPath] {
        tickFirstAnchors(window);
        connectTo(window, portPath);
    });
}

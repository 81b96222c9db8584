#include "app/demo_mode.h"

#include <QDebug>
#include <QTableWidget>
#include <QTimer>

#include "app/main_window.h"
#include "app/panel_connection.h"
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
        if (!connectSerialFromPanel(window, portPath))
            qWarning().noquote() << "demo: port" << portPath << "is not offered";
    });
}

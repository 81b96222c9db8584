#include "app/demo_mode.h"

#include <QDebug>
#include <QTimer>

#include "app/main_window.h"
#include "display/anchor_table_model.h"
#include "display/graphics_widget.h"
#include "app/panel_connection.h"
#include "link/extra_serial_ports.h"
#include "app/app_logging.h"

namespace {
// The simulator places its tags among all eight anchors of its layout: each
// anchor is ticked, and the view frames them all, so the tags never leave
// the screen.
void showAllAnchors(MainWindow *window)
{
    GraphicsWidget *scene = window->graphicsWidget();
    if (!scene)
        return;
    // Ticked as the user ticks them: through the table's model.
    AnchorTableModel *table = scene->anchorTableModel();
    for (int row = 0; row < table->rowCount(); ++row) {
        if (table->hasAnchor(row))
            table->setData(table->index(row, AnchorTableModel::IdColumn), Qt::Checked,
                           Qt::CheckStateRole);
    }
    scene->centreOnShownAnchors();
}

} // namespace

void startDemoMode(MainWindow *window, const QString &portPath)
{
    QStringList extra = configuredExtraSerialPorts();
    if (!extra.contains(portPath))
        setExtraSerialPorts(extra << portPath);
    // After the first turn of the event loop: the window is shown and the
    // panel's own start-up (its first port refresh) has run.
    QTimer::singleShot(300, window, [window, portPath] {
        showAllAnchors(window);
        if (!connectSerialFromPanel(window, portPath))
            qCWarning(lcApp).noquote() << "demo: port" << portPath << "is not offered";
    });
}

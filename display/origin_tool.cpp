#include "display/origin_tool.h"

#include <QDebug>

#include <cmath>

#include "display/graphics_view.h"
#include "config/view_settings.h"
#include "display/display_logging.h"

OriginTool::OriginTool(ViewSettings *settings, QObject *parent)
    : AbstractTool(parent)
    , m_settings(settings)
{}

QCursor OriginTool::cursor() const
{
    return QCursor(Qt::CrossCursor);
}

void OriginTool::clicked(const QPointF &scenePos)
{
    ViewSettings *settings = m_settings;
    if (!settings) {
        qCWarning(lcDisplay) << "OriginTool: no view settings; origin not set";
        emit done(false);
        return;
    }

    // The image pixel under the click becomes the new scene origin.
    bool invertible = false;
    const QTransform sceneToImage = settings->floorplanTransform().inverted(&invertible);
    if (!invertible) {
        qCWarning(lcDisplay)
            << "OriginTool: the floor-plan transform cannot be inverted; origin not set";
        emit done(false);
        return;
    }
    const QPointF imagePoint = sceneToImage.map(scenePos);
    if (!std::isfinite(imagePoint.x()) || !std::isfinite(imagePoint.y())) {
        qCWarning(lcDisplay)
            << "OriginTool: the floor-plan placement is not a number; origin not set";
        emit done(false);
        return;
    }
    settings->setFloorplanXOffset(imagePoint.x());
    settings->setFloorplanYOffset(imagePoint.y());

    // The plan moved by -scenePos in scene coordinates; moving the view the
    // same way keeps it still on screen.
    if (GraphicsView *shown = view())
        shown->translateView(-scenePos.x(), -scenePos.y());

    emit done(true);
}

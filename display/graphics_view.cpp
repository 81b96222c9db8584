#include "display/graphics_view.h"

GraphicsView::GraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
    setObjectName(QStringLiteral("graphicsView"));
}

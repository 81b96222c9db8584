#include "display/minimap_view.h"

#include <QGraphicsScene>

#include "app/rtls_display_application.h"

MinimapView::MinimapView(QWidget *parent)
    : QGraphicsView(parent)
{
    // Its own empty scene, used only for its rectangle.
    m_scene = new QGraphicsScene(this);
    setScene(m_scene);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragMode(QGraphicsView::NoDrag);
    // Same orientation as the main view: y points up.
    scale(1, -1);

    RTLSDisplayApplication::connectReady(this, "onReady()");
}

void MinimapView::onReady()
{
}

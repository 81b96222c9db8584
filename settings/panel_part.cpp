/*
 * Keeps what the parts share; scene() returns null again once the scene is destroyed.
 */
#include "settings/panel_part.h"

#include <QWidget>

#include "display/graphics_widget.h"

PanelPart::PanelPart(QWidget *panel)
    : QObject(panel)
    , m_panel(panel)
{}

void PanelPart::setScene(GraphicsWidget *scene)
{
    m_scene = scene;
}

GraphicsWidget *PanelPart::scene() const
{
    return m_scene;
}

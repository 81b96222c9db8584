#include "settings/panel_part.h"

#include <QWidget>

#include "display/graphics_widget.h"

PanelPart::PanelPart(Ui::ViewSettingsWidget *ui, QWidget *panel)
    : QObject(panel)
    , ui(ui)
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

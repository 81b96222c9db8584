#pragma once

#include <QObject>
#include <QPointer>

class GraphicsWidget;
class QWidget;

namespace Ui {
class ViewSettingsWidget;
}

// One concern of the settings panel: it wires and runs some of the form's
// widgets. The panel owns the form and every part (a child of the panel),
// and gives each the scene the panel works on.
class PanelPart : public QObject
{
    Q_OBJECT
public:
    PanelPart(Ui::ViewSettingsWidget *ui, QWidget *panel);

    // The scene the part's controls act on; without one they change nothing.
    void setScene(GraphicsWidget *scene);

protected:
    GraphicsWidget *scene() const;

    Ui::ViewSettingsWidget *const ui;
    // The panel widget: the parent of the part's message boxes and tools.
    QWidget *const m_panel;

private:
    QPointer<GraphicsWidget> m_scene;
};

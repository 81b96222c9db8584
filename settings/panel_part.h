#pragma once

#include <QObject>
#include <QPointer>

class GraphicsWidget;
class QWidget;

// One concern of the settings panel: it wires and runs some widgets of one
// of the panel's tabs, whose form it gets (a part keeps it as `ui`). The
// panel owns the tabs and every part (a child of the panel), and gives each
// the scene the panel works on.
class PanelPart : public QObject
{
    Q_OBJECT
public:
    explicit PanelPart(QWidget *panel);

    // The scene the part's controls act on; without one they change nothing.
    void setScene(GraphicsWidget *scene);

protected:
    GraphicsWidget *scene() const;

    // The panel widget: the parent of the part's message boxes and tools.
    QWidget *const m_panel;

private:
    QPointer<GraphicsWidget> m_scene;
};

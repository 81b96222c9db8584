#pragma once

#include <QGraphicsView>

// The zoomable floor-plan view. First version: a plain view so the scene can
// be built; zoom, pan, floor plan, grid and tools come with the display.
class GraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit GraphicsView(QWidget *parent = nullptr);
};

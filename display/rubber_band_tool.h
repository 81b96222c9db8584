#pragma once

#include <QPointF>

#include "display/abstract_tool.h"

// The rectangle dragged with Control held on the main view, drawn with the
// application style's rubber band. It takes the whole press-drag-release
// gesture and ends on release; it changes neither the view nor the scene.
// The view creates it (parent: the view) on a Control + left press.
class RubberBandTool : public AbstractTool
{
    Q_OBJECT
public:
    explicit RubberBandTool(QObject *parent = nullptr);

    QPointF startPoint() const { return m_start; }

    bool mousePressEvent(const QPointF &scenePos) override;
    void draw(QPainter *painter, const QRectF &rect, const QPointF &cursorPos) override;
    void mouseReleaseEvent(const QPointF &scenePos) override;

private:
    QPointF m_start;
};

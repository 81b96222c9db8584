#pragma once

#include <QPointF>
#include <QPointer>

#include "display/abstract_tool.h"

class ViewSettings;

// Two clicks and a typed true distance set the floor-plan scale along one
// axis: the distance between the clicks as the scene reads the plan now,
// over the true distance, corrects the image pixels per metre. Started by the
// settings panel's "X Scale" (XAxis) and "Y Scale" (YAxis) buttons.
//
// Only the chosen axis counts. Two clicks at the same coordinate on that
// axis measure nothing: the second click is ignored and the tool waits for
// another second point. A confirmed distance of 0 asks again. Either way the
// scale stays a positive finite number.
class ScaleTool : public AbstractTool
{
    Q_OBJECT
public:
    enum Axis { XAxis = 0, YAxis = 1 };
    Q_ENUM(Axis)

    // The tool corrects the floor plan's scale in `settings` (which outlive
    // the tool).
    explicit ScaleTool(Axis axis, ViewSettings *settings, QObject *parent = nullptr);

    Axis axis() const { return m_axis; }

    QCursor cursor() const override;
    // A line from the first point to the cursor once the first point is set.
    void draw(QPainter *painter, const QRectF &rect, const QPointF &cursorPos) override;
    void clicked(const QPointF &scenePos) override;

public slots:
    void cancel() override;

private:
    enum State { WaitingForFirstPoint = 0, FirstPointSet = 1 };

    void applyDistance(double measured);

    const Axis m_axis;
    QPointer<ViewSettings> m_settings;
    State m_state = WaitingForFirstPoint;
    QPointF m_firstPoint;
};

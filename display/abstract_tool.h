#pragma once

#include <QCursor>
#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>

class QPainter;
class GraphicsView;

// A tool takes over the graphics view's mouse gestures for one task and
// paints an overlay while it is active. The view hands it the gesture in
// scene coordinates (metres); the tool ends by emitting done(): true when it
// finished its task, false when it was cancelled. Whoever creates a tool
// connects its done() to its deleteLater(); the view never owns it.
class AbstractTool : public QObject
{
    Q_OBJECT
public:
    explicit AbstractTool(QObject *parent = nullptr);
    ~AbstractTool() override;

    // The view the tool works on: the one that made it active (set by
    // GraphicsView::setTool()); null before that or once the view is gone.
    GraphicsView *view() const;
    void setView(GraphicsView *view);

    // The cursor the view shows while the tool is active.
    virtual QCursor cursor() const;
    // Foreground overlay: rect is the exposed scene rectangle, cursorPos the
    // scene point under the mouse.
    virtual void draw(QPainter *painter, const QRectF &rect, const QPointF &cursorPos);
    // A left click without a drag.
    virtual void clicked(const QPointF &scenePos);
    // Offered every press; returning true takes the whole gesture, so the
    // move and release events come here too.
    virtual bool mousePressEvent(const QPointF &scenePos);
    virtual void mouseMoveEvent(const QPointF &scenePos);
    virtual void mouseReleaseEvent(const QPointF &scenePos);

public slots:
    // Escape, a right-click or being replaced: ends the tool unsuccessfully.
    virtual void cancel();

signals:
    void done(bool successful = true);

private:
    QPointer<GraphicsView> m_view;
};

#pragma once

#include <QGraphicsView>
#include <QPointer>
#include <QRectF>

class QGraphicsScene;
class GraphicsView;
class ViewSettings;

// The whole floor-plan image scaled to fit, with a red rectangle marking
// what the main view shows. Pressing or dragging moves the main view there;
// the wheel zooms the main view about its own centre. No anchors or tags.
// The main view is the one given to setMainView() (the main window gives
// its scene's view); without one the minimap shows the plan only.
class MinimapView : public QGraphicsView
{
    Q_OBJECT
public:
    explicit MinimapView(QWidget *parent = nullptr);

    // The floor-plan image's extent in scene metres.
    QRectF planRect() const;

    // The view whose shown area the minimap marks and moves.
    void setMainView(GraphicsView *view);
    GraphicsView *mainView() const;

    // The floor plan the minimap shows (outlives the minimap).
    void setViewSettings(ViewSettings *settings);

protected slots:
    void floorplanChanged();
    void visibleRectChanged();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void fitPlan();
    void centreMainViewAt(const QPoint &viewportPos);

    // Used only for its scene rectangle.
    QGraphicsScene *m_scene = nullptr;
    QPointer<ViewSettings> m_viewSettings;
    QPointer<GraphicsView> m_mainView;
};

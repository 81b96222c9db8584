#pragma once

#include <QGraphicsView>
#include <QPoint>
#include <QPointer>
#include <QRectF>

class AbstractTool;
class ViewSettings;

// The zoomable floor-plan view. It keeps one scene rectangle, the visible
// rectangle, fitted into its viewport and changes it for zooming (wheel),
// panning (left drag) and centring requests; it uses no scroll bars and no
// drag modes. Under the scene items it paints the floor plan, a grid of
// crosses and the origin marker as the view settings say. One tool at a time
// can take over the mouse gestures (in scene coordinates) and paint an
// overlay in the foreground.
//
// The owner scales the view by (1, -1), so scene y grows upwards.
class GraphicsView : public QGraphicsView
{
    Q_OBJECT
public:
    // What the current press-release gesture does.
    enum MouseMode { None = 0, Pan = 1, Scene = 2, Tool = 3 };
    Q_ENUM(MouseMode)

    explicit GraphicsView(QWidget *parent = nullptr);
    ~GraphicsView() override;

    // The floor plan, grid and origin the view draws under the scene (they
    // outlive the view).
    void setViewSettings(ViewSettings *settings);

    void setVisibleRect(const QRectF &rect);
    QRectF visibleRect() const { return m_visibleRect; }
    // The scene area the viewport actually shows: the visible rectangle
    // widened in one direction to the viewport's aspect ratio.
    QRectF shownRect() const;
    // Moves the view so that the scene point p is in the middle of the
    // viewport, keeping the zoom.
    void centreOn(const QPointF &p);

    // Moves the visible rectangle by (dx, dy) scene metres.
    void translateView(double dx, double dy);
    // Resizes the visible rectangle by (sx, sy) around a fixed scene point,
    // keeping width and height within 1 m to 500 m each.
    void scaleView(double sx, double sy, const QPointF &center);
    // The same around the centre of the visible rectangle.
    void scaleView(double sx, double sy);

    // Makes t the active tool (null: none) and tells it that it works on
    // this view. A tool that is active already is cancelled first. The view
    // does not own the tool.
    void setTool(AbstractTool *t);
    AbstractTool *tool() const { return m_tool; }

signals:
    void visibleRectChanged(QRectF rect);
    // The area the viewport shows changed: a new visible rectangle, or a
    // resized viewport.
    void shownRectChanged();

public slots:
    void floorplanChanged();
    void toolDone();
    void toolDestroyed();
    // Shows rect with a margin around it.
    void centerRect(QRectF visibleRect);

protected:
    // Makes the rubber band started by a Control + left press (parent: the
    // view). A null band makes such a press pan like a plain left press.
    virtual AbstractTool *createRubberBandTool();

    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

    void drawBackground(QPainter *painter, const QRectF &rect) override;
    void drawForeground(QPainter *painter, const QRectF &rect) override;

private:
    void fitVisibleRect();
    void repaintScene();
    void drawFloorplan(QPainter *painter) const;
    void drawGrid(QPainter *painter, const QRectF &rect) const;
    void drawOrigin(QPainter *painter) const;

    QPoint m_lastPos;
    QRectF m_visibleRect;
    AbstractTool *m_tool = nullptr;
    bool m_suppressContextMenu = false;
    MouseMode m_mouseMode = None;
    // A grid too fine to draw is reported once per view.
    mutable bool m_toldGridTooFine = false;
    // Set by setViewSettings(); without them the plan, the grid and the
    // origin are not drawn.
    QPointer<ViewSettings> m_viewSettings;
};

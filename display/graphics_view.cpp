#include "display/graphics_view.h"

#include <QContextMenuEvent>
#include <QCursor>
#include <QDebug>
#include <QKeyEvent>
#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QResizeEvent>
#include <QShowEvent>
#include <QVector>
#include <QWheelEvent>
#include <QtMath>

#include <cmath>

#include "display/abstract_tool.h"
#include "display/rubber_band_tool.h"
#include "config/view_settings.h"
#include "display/display_logging.h"

namespace {
// Limits of the visible rectangle's width and height, in metres.
constexpr double minVisibleSize = 1.0;
constexpr double maxVisibleSize = 500.0;
// centerRect() shows the requested rectangle with this much room around it.
constexpr double centerRectMargin = 1.4472;
// Half the arm of a grid cross, in metres.
constexpr double crossArm = 0.025;
// Grid crosses closer together than this on screen are not drawn.
constexpr double minGridPixels = 2.0;
// Grid lines handed to the painter at once.
constexpr int gridLineBatch = 4096;
} // namespace

GraphicsView::GraphicsView(QWidget *parent)
    : QGraphicsView(parent)
{
    setObjectName(QStringLiteral("graphicsView"));
    setAttribute(Qt::WA_MouseTracking);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragMode(QGraphicsView::NoDrag);
    setVisibleRect(QRectF(-1.0, -1.0, 6.0, 6.0));
    setSceneRect(-500.0, -500.0, 1000.0, 1000.0);
}

GraphicsView::~GraphicsView()
{
    // A tool may outlive the view (or be one of its children, deleted after
    // this destructor has run): it must not call back into a dead view.
    if (m_tool)
        disconnect(m_tool, nullptr, this, nullptr);
}

void GraphicsView::setViewSettings(ViewSettings *settings)
{
    if (m_viewSettings)
        disconnect(m_viewSettings, nullptr, this, nullptr);
    m_viewSettings = settings;
    if (!m_viewSettings)
        return;
    connect(m_viewSettings, &ViewSettings::floorplanChanged, this, &GraphicsView::floorplanChanged);
    viewport()->update();
}

AbstractTool *GraphicsView::createRubberBandTool()
{
    return new RubberBandTool(this);
}

// --- visible rectangle --------------------------------------------------

void GraphicsView::setVisibleRect(const QRectF &rect)
{
    m_visibleRect = rect;
    fitVisibleRect();
    emit visibleRectChanged(rect);
    emit shownRectChanged();
}

// The viewport shows at least the visible rectangle; the other direction
// gets whatever the viewport's aspect ratio adds.
void GraphicsView::fitVisibleRect()
{
    fitInView(m_visibleRect, Qt::KeepAspectRatio);
}

QRectF GraphicsView::shownRect() const
{
    return viewportTransform().inverted().mapRect(QRectF(viewport()->rect()));
}

// The visible rectangle is fitted into the middle of the viewport, so
// centring it centres what the viewport shows.
void GraphicsView::centreOn(const QPointF &p)
{
    QRectF rect = m_visibleRect.normalized();
    rect.moveCenter(p);
    setVisibleRect(rect);
}

void GraphicsView::translateView(double dx, double dy)
{
    setVisibleRect(m_visibleRect.translated(dx, dy));
}

// Width and height scale independently and are clamped independently; the
// centre keeps its place on screen while no clamp bites.
void GraphicsView::scaleView(double sx, double sy, const QPointF &center)
{
    const QRectF r = m_visibleRect;
    const double width = qBound(minVisibleSize, sx * r.width(), maxVisibleSize);
    const double height = qBound(minVisibleSize, sy * r.height(), maxVisibleSize);
    // A degenerate rectangle (only ever set from outside) keeps no point
    // fixed: it is rebuilt around the centre instead of dividing by zero.
    const double x = r.width() > 0.0 ? center.x() - (center.x() - r.x()) * width / r.width()
                                     : center.x() - width / 2.0;
    const double y = r.height() > 0.0 ? center.y() - (center.y() - r.y()) * height / r.height()
                                      : center.y() - height / 2.0;
    setVisibleRect(QRectF(x, y, width, height));
}

void GraphicsView::scaleView(double sx, double sy)
{
    scaleView(sx, sy, m_visibleRect.center());
}

void GraphicsView::centerRect(QRectF visibleRect)
{
    setVisibleRect(visibleRect);
    scaleView(centerRectMargin, centerRectMargin, visibleRect.center());
}

// --- repaint ------------------------------------------------------------

void GraphicsView::floorplanChanged()
{
    repaintScene();
}

void GraphicsView::repaintScene()
{
    if (scene())
        scene()->update();
    else
        viewport()->update();
}

// --- tools --------------------------------------------------------------

void GraphicsView::setTool(AbstractTool *t)
{
    if (m_tool) {
        AbstractTool *previous = m_tool;
        disconnect(previous, &AbstractTool::done, this, &GraphicsView::toolDone);
        // The replaced tool is deleted later by its creator; its end must
        // not make the view forget the tool that replaces it.
        disconnect(previous, &QObject::destroyed, this, &GraphicsView::toolDestroyed);
        previous->cancel();
        unsetCursor();
    }
    m_tool = t;
    if (t) {
        t->setView(this);
        setCursor(t->cursor());
        connect(t, &AbstractTool::done, this, &GraphicsView::toolDone);
        connect(t, &QObject::destroyed, this, &GraphicsView::toolDestroyed);
    }
}

void GraphicsView::toolDone()
{
    if (!m_tool || sender() != m_tool)
        return;
    disconnect(m_tool, &AbstractTool::done, this, &GraphicsView::toolDone);
    disconnect(m_tool, &QObject::destroyed, this, &GraphicsView::toolDestroyed);
    unsetCursor();
    m_tool = nullptr;
    repaintScene();
}

void GraphicsView::toolDestroyed()
{
    // sender() is the object being destroyed; only its address is compared.
    if (!m_tool || sender() != m_tool)
        return;
    unsetCursor();
    m_tool = nullptr;
}

// --- mouse, wheel, keys -------------------------------------------------

void GraphicsView::mousePressEvent(QMouseEvent *event)
{
    event->ignore();
    m_mouseMode = None;
    const QPointF scenePos = mapToScene(event->pos());

    if (m_tool) {
        if (m_tool->mousePressEvent(scenePos)) {
            event->accept();
            m_mouseMode = Tool;
        }
    } else {
        QGraphicsView::mousePressEvent(event);
        if (event->isAccepted())
            m_mouseMode = Scene;
    }

    if (event->isAccepted()) {
        if (event->button() == Qt::RightButton)
            m_suppressContextMenu = (m_mouseMode != Scene);
        return;
    }

    AbstractTool *band = nullptr;
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier))
        band = createRubberBandTool();
    if (band) {
        connect(band, &AbstractTool::done, band, &QObject::deleteLater);
        setTool(band);
        if (band->mousePressEvent(scenePos)) {
            event->accept();
            m_mouseMode = Tool;
        } else {
            delete band;
        }
        return;
    }

    // Also a Control press while no rubber band can be made: it pans.
    if (event->button() == Qt::LeftButton) {
        // A pan starts at the first move with the button down.
        m_lastPos = event->pos();
        event->accept();
        return;
    }

    if (event->button() == Qt::RightButton) {
        if (m_tool) {
            m_tool->cancel();
            event->accept();
            m_suppressContextMenu = true;
        } else {
            m_suppressContextMenu = false;
        }
    }
}

void GraphicsView::mouseMoveEvent(QMouseEvent *event)
{
    // The tool's overlay follows the cursor.
    if (m_tool)
        repaintScene();

    switch (m_mouseMode) {
    case None:
        if (event->buttons() & Qt::LeftButton) {
            viewport()->setCursor(Qt::ClosedHandCursor);
            m_mouseMode = Pan;
        }
        break;
    case Pan: {
        const QPoint step = event->pos() - m_lastPos;
        m_lastPos = event->pos();
        // The content follows the mouse: the view moves the other way.
        const QPointF delta = mapToScene(QPoint(0, 0)) - mapToScene(step);
        translateView(delta.x(), delta.y());
        break;
    }
    case Scene:
        QGraphicsView::mouseMoveEvent(event);
        break;
    case Tool:
        if (m_tool)
            m_tool->mouseMoveEvent(mapToScene(event->pos()));
        event->accept();
        break;
    }
}

void GraphicsView::mouseReleaseEvent(QMouseEvent *event)
{
    switch (m_mouseMode) {
    case Pan:
        m_lastPos = QPoint(0, 0);
        viewport()->unsetCursor();
        break;
    case Scene:
        QGraphicsView::mouseReleaseEvent(event);
        break;
    case Tool:
        if (m_tool)
            m_tool->mouseReleaseEvent(mapToScene(event->pos()));
        event->accept();
        break;
    case None:
        // A left click that neither dragged nor was taken by the tool.
        if (event->button() == Qt::LeftButton && m_tool)
            m_tool->clicked(mapToScene(event->pos()));
        break;
    }
    m_mouseMode = None;
}

// Forward zooms in, backward zooms out, around the scene point under the
// mouse: one notch (120) gives 0.740079 and 1.206299.
void GraphicsView::wheelEvent(QWheelEvent *event)
{
    const double delta = event->angleDelta().y();
    const double factor = 2.0 - std::pow(2.0, delta / 360.0);
    scaleView(factor, factor, mapToScene(event->position().toPoint()));
    event->accept();
}

void GraphicsView::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && m_tool) {
        event->accept();
        m_tool->cancel();
        return;
    }
    QGraphicsView::keyPressEvent(event);
}

// A right-click that cancelled a tool opens no menu.
void GraphicsView::contextMenuEvent(QContextMenuEvent *event)
{
    if (m_suppressContextMenu && event->reason() == QContextMenuEvent::Mouse) {
        m_suppressContextMenu = false;
        event->accept();
        return;
    }
    QGraphicsView::contextMenuEvent(event);
}

void GraphicsView::showEvent(QShowEvent *event)
{
    QGraphicsView::showEvent(event);
    fitVisibleRect();
}

void GraphicsView::resizeEvent(QResizeEvent *event)
{
    QGraphicsView::resizeEvent(event);
    fitVisibleRect();
    emit shownRectChanged();
}

// --- painting -----------------------------------------------------------

void GraphicsView::drawBackground(QPainter *painter, const QRectF &rect)
{
    QGraphicsView::drawBackground(painter, rect);
    if (!m_viewSettings)
        return;
    if (m_viewSettings->showFloorplan())
        drawFloorplan(painter);
    if (m_viewSettings->showGrid())
        drawGrid(painter, rect);
    if (m_viewSettings->showOrigin())
        drawOrigin(painter);
}

// The image is drawn in its own pixels; the settings' transform places it
// in scene metres.
void GraphicsView::drawFloorplan(QPainter *painter) const
{
    const QPixmap &pixmap = m_viewSettings->floorplanPixmap();
    if (pixmap.isNull())
        return;
    painter->save();
    painter->setTransform(m_viewSettings->floorplanTransform(), true);
    painter->setPen(QPen(Qt::black, 1.0));
    painter->setBrush(Qt::NoBrush);
    painter->drawPixmap(0, 0, pixmap);
    painter->drawRect(0, 0, pixmap.width(), pixmap.height());
    painter->restore();
}

// Short crosses at the grid points of the exposed rectangle (plus an arm's
// length on each side), never full lines and nothing outside it.
void GraphicsView::drawGrid(QPainter *painter, const QRectF &rect) const
{
    const double gw = m_viewSettings->gridWidth();
    const double gh = m_viewSettings->gridHeight();
    // Written this way round so a NaN spacing draws nothing as well.
    if (!(gw > 0.0) || !(gh > 0.0))
        return;

    // Crosses less than two device pixels apart only paint the area grey,
    // yet cost the most: at the widest zoom a 0.5 m grid is over a million
    // crosses per repaint, and a tiny spacing from a configuration file
    // would stall the display altogether. Such a grid is not drawn.
    const QTransform device = painter->deviceTransform();
    const double pixelsPerMetreX = std::hypot(device.m11(), device.m12());
    const double pixelsPerMetreY = std::hypot(device.m21(), device.m22());
    if (gw * pixelsPerMetreX < minGridPixels || gh * pixelsPerMetreY < minGridPixels) {
        if (!m_toldGridTooFine) {
            m_toldGridTooFine = true;
            qCDebug(lcDisplay) << "Grid of" << gw << "x" << gh << "m is finer than" << minGridPixels
                               << "pixels at this zoom; not drawn";
        }
        return;
    }

    const double left = rect.x() - crossArm;
    const double top = rect.y() - crossArm;
    const double right = left + rect.width() + 2 * crossArm;
    const double bottom = top + rect.height() + 2 * crossArm;
    const double firstColumn = std::ceil(left / gw);
    const double firstRow = std::ceil(top / gh);

    painter->save();
    painter->setPen(QPen(QColor(192, 192, 192), 0, Qt::SolidLine));
    QVector<QLineF> lines;
    lines.reserve(gridLineBatch);
    for (double i = firstColumn;; i += 1.0) {
        const double x = i * gw;
        if (!(x < right))
            break;
        for (double j = firstRow;; j += 1.0) {
            const double y = j * gh;
            if (!(y < bottom))
                break;
            lines.append(QLineF(x, y - crossArm, x, y + crossArm));
            lines.append(QLineF(x - crossArm, y, x + crossArm, y));
            if (lines.size() >= gridLineBatch) {
                painter->drawLines(lines);
                lines.clear();
            }
        }
    }
    if (!lines.isEmpty())
        painter->drawLines(lines);
    painter->restore();
}

void GraphicsView::drawOrigin(QPainter *painter) const
{
    painter->save();
    painter->setPen(QPen(QColor(255, 0, 0), 0, Qt::SolidLine));
    painter->setBrush(Qt::NoBrush);
    painter->drawEllipse(QRectF(-0.05, -0.05, 0.1, 0.1));
    painter->restore();
}

void GraphicsView::drawForeground(QPainter *painter, const QRectF &rect)
{
    QGraphicsView::drawForeground(painter, rect);
    if (!m_tool)
        return;
    const QPointF cursorPos = mapToScene(viewport()->mapFromGlobal(QCursor::pos()));
    painter->save();
    m_tool->draw(painter, rect, cursorPos);
    painter->restore();
}

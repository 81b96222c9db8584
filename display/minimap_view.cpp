#include "display/minimap_view.h"

#include <QDebug>
#include <QGraphicsScene>
#include <QMouseEvent>
#include <QPainter>
#include <QPen>
#include <QPolygonF>
#include <QWheelEvent>

#include <cmath>

#include "display/graphics_view.h"
#include "config/view_settings.h"
#include "display/display_logging.h"

namespace {
// Width of the red frame around the main view's rectangle, in metres.
constexpr double visibleFrameWidth = 0.1;
} // namespace

MinimapView::MinimapView(QWidget *parent)
    : QGraphicsView(parent)
{
    m_scene = new QGraphicsScene(this);
    setScene(m_scene);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setDragMode(QGraphicsView::NoDrag);
    // Same orientation as the main view: y points up.
    scale(1, -1);
}

void MinimapView::setViewSettings(ViewSettings *settings)
{
    if (m_viewSettings)
        disconnect(m_viewSettings, nullptr, this, nullptr);
    m_viewSettings = settings;
    if (settings)
        connect(settings, &ViewSettings::floorplanChanged, this, &MinimapView::floorplanChanged);
    fitPlan();
}

GraphicsView *MinimapView::mainView() const
{
    return m_mainView;
}

void MinimapView::setMainView(GraphicsView *view)
{
    if (m_mainView)
        disconnect(m_mainView, nullptr, this, nullptr);
    m_mainView = view;
    if (view) {
        connect(view, &GraphicsView::visibleRectChanged, this, &MinimapView::visibleRectChanged);
        // A resized main view shows another area with the same rectangle.
        connect(view, &GraphicsView::shownRectChanged, this, [this] {
            if (isVisible())
                m_scene->update();
        });
    }
    m_scene->update();
}

QRectF MinimapView::planRect() const
{
    const ViewSettings *settings = m_viewSettings;
    if (!settings)
        return QRectF();
    const QPixmap &pixmap = settings->floorplanPixmap();
    const QRectF image(0, 0, pixmap.width(), pixmap.height());
    return settings->floorplanTransform().map(QPolygonF(image)).boundingRect();
}

void MinimapView::floorplanChanged()
{
    fitPlan();
}

void MinimapView::fitPlan()
{
    const QRectF plan = planRect();
    setSceneRect(plan);
    fitInView(plan, Qt::KeepAspectRatio);
}

void MinimapView::visibleRectChanged()
{
    m_scene->update();
}

// Only the plan is refitted; the plan, not the scroll position, decides
// what the minimap shows.
void MinimapView::resizeEvent(QResizeEvent *)
{
    fitPlan();
}

void MinimapView::drawForeground(QPainter *painter, const QRectF &)
{
    const ViewSettings *settings = m_viewSettings;
    if (!settings || settings->floorplanPixmap().isNull())
        return;

    painter->save();
    painter->setTransform(settings->floorplanTransform(), true);
    painter->drawPixmap(0, 0, settings->floorplanPixmap());
    painter->restore();

    if (GraphicsView *mainView = m_mainView.data()) {
        painter->save();
        painter->setPen(QPen(QColor(255, 0, 0), visibleFrameWidth));
        painter->setBrush(Qt::NoBrush);
        // What the main view shows, not only the rectangle it was asked
        // for: its viewport adds room in one direction.
        painter->drawRect(mainView->shownRect());
        painter->restore();
    }
}

void MinimapView::centreMainViewAt(const QPoint &viewportPos)
{
    if (!m_mainView)
        return;
    m_mainView->centreOn(mapToScene(viewportPos));
}

void MinimapView::mousePressEvent(QMouseEvent *event)
{
    centreMainViewAt(event->pos());
    event->accept();
}

void MinimapView::mouseMoveEvent(QMouseEvent *event)
{
    centreMainViewAt(event->pos());
    event->accept();
}

// Forward shows more of the plan in the main view, back shows less: one
// notch (120) gives 1.259921 and 0.793701, about the main view's centre.
void MinimapView::wheelEvent(QWheelEvent *event)
{
    event->accept();
    if (!m_mainView)
        return;
    const double factor = std::pow(2.0, event->angleDelta().y() / 360.0);
    m_mainView->scaleView(factor, factor);
}

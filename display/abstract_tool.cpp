/*
 * Default behaviour for a view's tool: the gesture hooks do nothing and a press is declined, so a
 * subclass overrides just what its task needs.
 */
#include "display/abstract_tool.h"

#include "display/graphics_view.h"

AbstractTool::AbstractTool(QObject *parent)
    : QObject(parent)
{}

AbstractTool::~AbstractTool() = default;

GraphicsView *AbstractTool::view() const
{
    return m_view;
}

void AbstractTool::setView(GraphicsView *view)
{
    m_view = view;
}

QCursor AbstractTool::cursor() const
{
    return QCursor();
}

void AbstractTool::draw(QPainter *, const QRectF &, const QPointF &) {}

void AbstractTool::clicked(const QPointF &) {}

bool AbstractTool::mousePressEvent(const QPointF &)
{
    return false;
}

void AbstractTool::mouseMoveEvent(const QPointF &) {}

void AbstractTool::mouseReleaseEvent(const QPointF &) {}

void AbstractTool::cancel()
{
    // An override must still emit done(), because the tool's deletion hangs on it.
    emit done(false);
}

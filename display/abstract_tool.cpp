#include "display/abstract_tool.h"

AbstractTool::AbstractTool(QObject *parent)
    : QObject(parent)
{
}

AbstractTool::~AbstractTool() = default;

QCursor AbstractTool::cursor() const
{
    return QCursor();
}

void AbstractTool::draw(QPainter *, const QRectF &, const QPointF &)
{
}

void AbstractTool::clicked(const QPointF &)
{
}

bool AbstractTool::mousePressEvent(const QPointF &)
{
    return false;
}

void AbstractTool::mouseMoveEvent(const QPointF &)
{
}

void AbstractTool::mouseReleaseEvent(const QPointF &)
{
}

void AbstractTool::cancel()
{
    emit done(false);
}

#include "display/rubber_band_tool.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionRubberBand>

namespace {
// The style draws into an integer rectangle: painting at a hundredth of the
// scale keeps centimetre detail of the scene in it.
constexpr double styleUnitsPerMetre = 100.0;
} // namespace

RubberBandTool::RubberBandTool(QObject *parent)
    : AbstractTool(parent)
{}

bool RubberBandTool::mousePressEvent(const QPointF &scenePos)
{
    m_start = scenePos;
    return true;
}

void RubberBandTool::draw(QPainter *painter, const QRectF &rect, const QPointF &cursorPos)
{
    painter->save();
    painter->setClipRect(rect);
    painter->scale(1.0 / styleUnitsPerMetre, 1.0 / styleUnitsPerMetre);

    const QRectF band
        = QRectF(m_start * styleUnitsPerMetre, cursorPos * styleUnitsPerMetre).normalized();
    QStyleOptionRubberBand option;
    option.shape = QRubberBand::Rectangle;
    option.opaque = false;
    option.rect = band.toAlignedRect();
    QApplication::style()->drawControl(QStyle::CE_RubberBand, &option, painter);

    painter->restore();
}

void RubberBandTool::mouseReleaseEvent(const QPointF &)
{
    emit done(true);
}

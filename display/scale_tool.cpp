#include "display/scale_tool.h"

#include <QCoreApplication>
#include <QDebug>
#include <QInputDialog>
#include <QPainter>
#include <QPen>
#include <QPointer>

#include <cmath>

#include "display/graphics_view.h"
#include "config/view_settings.h"
#include "display/display_logging.h"

namespace {
// The "Distance" dialog's range and precision, in metres.
constexpr double minDistance = 0.0;
constexpr double maxDistance = 1000.0;
constexpr int distanceDecimals = 3;
} // namespace

ScaleTool::ScaleTool(Axis axis, ViewSettings *settings, QObject *parent)
    : AbstractTool(parent)
    , m_axis(axis)
    , m_settings(settings)
{}

QCursor ScaleTool::cursor() const
{
    return QCursor(Qt::CrossCursor);
}

void ScaleTool::draw(QPainter *painter, const QRectF &, const QPointF &cursorPos)
{
    if (m_state != FirstPointSet)
        return;
    painter->save();
    painter->setPen(QPen(Qt::black, 0, Qt::SolidLine));
    painter->drawLine(m_firstPoint, cursorPos);
    painter->restore();
}

void ScaleTool::clicked(const QPointF &scenePos)
{
    if (m_state == WaitingForFirstPoint) {
        m_firstPoint = scenePos;
        m_state = FirstPointSet;
        return;
    }

    const double measured = m_axis == XAxis ? std::abs(scenePos.x() - m_firstPoint.x())
                                            : std::abs(scenePos.y() - m_firstPoint.y());
    // Two points at the same coordinate on this axis measure nothing and
    // would make the scale 0: the click is ignored and the first point kept,
    // so the next click is another try at the second point.
    if (!(measured > 0.0) || !std::isfinite(measured)) {
        qCDebug(lcDisplay) << "ScaleTool: the two points are at the same"
                           << (m_axis == XAxis ? "x" : "y")
                           << "coordinate; click the second point again";
        return;
    }
    applyDistance(measured);
}

void ScaleTool::applyDistance(double measured)
{
    // The dialog runs its own event loop; the tool may be cancelled and
    // deleted meanwhile.
    QPointer<ScaleTool> self(this);
    double distance = 0.0;
    bool confirmed = false;
    for (;;) {
        // The dialog belongs to the window of the tool's view, if any.
        QWidget *dialogParent = view() ? view()->window() : nullptr;
        distance = QInputDialog::getDouble(dialogParent, tr("Distance"),
                                           tr("Distance between the two points"), measured,
                                           minDistance, maxDistance, distanceDecimals, &confirmed);
        // Cancelled (and perhaps deleted) while the dialog was up.
        if (!self || m_state != FirstPointSet)
            return;
        // A true distance of 0 would make the scale infinite: ask again.
        if (!confirmed || distance > 0.0)
            break;
        qCDebug(lcDisplay)
            << "ScaleTool: a distance of 0 cannot set the scale; enter the distance again";
    }

    if (confirmed) {
        // The scales are image pixels per metre: the distance the plan reads
        // now over the true distance corrects them.
        const double ratio = measured / distance;
        ViewSettings *settings = m_settings;
        if (!settings) {
            qCWarning(lcDisplay) << "ScaleTool: no view settings; scale not set";
        } else {
            const double current
                = m_axis == XAxis ? settings->floorplanXScale() : settings->floorplanYScale();
            const double scale = current * ratio;
            if (!(scale > 0.0) || !std::isfinite(scale)) {
                qCDebug(lcDisplay) << "ScaleTool: a scale of" << current
                                   << "pixels/m cannot be corrected; left as it is";
            } else if (m_axis == XAxis) {
                settings->setFloorplanXScale(scale);
            } else {
                settings->setFloorplanYScale(scale);
            }
        }
    }
    // Also when the dialog was cancelled: the tool has done its part.
    emit done(true);
}

void ScaleTool::cancel()
{
    emit done(false);
    m_state = WaitingForFirstPoint;
    m_firstPoint = QPointF();
}

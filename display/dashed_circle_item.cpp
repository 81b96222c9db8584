#include "display/dashed_circle_item.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <QStyle>
#include <QStyleOptionGraphicsItem>
#include <QVarLengthArray>
#include <QtMath>

#include <cmath>

namespace {
// Outlines up to this many pixels wide go to the raster engine's own
// stroker, which draws thin dashed lines pixel by pixel and is fast already.
constexpr qreal kThinOutlinePixels = 1.0;
// Circles smaller than this many outline widths are left to the painter:
// their dashes are few and the ring's inner edge nearly closes.
constexpr qreal kSmallestRadiusInWidths = 2.0;
// Circles with more dash periods than this around them are left to the
// painter, which has its own way with patterns too fine to show.
constexpr qreal kMostPeriods = 10000.0;
// A dash follows its arc closer than this many pixels.
constexpr qreal kArcTolerancePixels = 0.25;
// Most straight pieces along one edge of a dash; below this the arc
// tolerance decides.
constexpr int kMostPiecesPerDash = 64;

bool isUniformAffine(const QTransform &t, qreal *scale)
{
    if (!t.isAffine())
        return false;
    const qreal sx = std::hypot(t.m11(), t.m12());
    const qreal sy = std::hypot(t.m21(), t.m22());
    if (!(sx > 0) || !std::isfinite(sx) || std::abs(sx - sy) > 1e-9 * sx)
        return false;
    if (std::abs(t.m11() * t.m21() + t.m12() * t.m22()) > 1e-9 * sx * sy)
        return false;
    *scale = sx;
    return true;
}
}

void DashedCircleItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option, QWidget *widget)
{
    const bool selected = option && (option->state & QStyle::State_Selected);
    if (selected || !paintDashes(painter))
        QGraphicsEllipseItem::paint(painter, option, widget);
}

bool DashedCircleItem::paintsOwnDashes(const QTransform &toDevice, QPaintEngine::Type engine) const
{
    qreal scale = 0;
    qreal width = 0;
    QVector<qreal> pattern;
    return fastPathCovers(toDevice, engine, &scale, &width, &pattern);
}

// Whether the fast path covers this circle painted through toDevice on the
// given engine; if so, the device scale, the outline width in device pixels
// and the dash pattern.
bool DashedCircleItem::fastPathCovers(const QTransform &toDevice, QPaintEngine::Type engine, qreal *scale,
                                      qreal *width, QVector<qreal> *pattern) const
{
    const QPen outline = pen();
    const Qt::PenStyle style = outline.style();
    if (style == Qt::NoPen || style == Qt::SolidLine || outline.capStyle() == Qt::RoundCap
        || outline.brush().style() != Qt::SolidPattern || brush().style() != Qt::NoBrush)
        return false;
    if (spanAngle() % (360 * 16) != 0 || spanAngle() == 0)
        return false;
    const QRectF circle = rect();
    if (!(circle.width() > 0) || !qFuzzyCompare(circle.width(), circle.height()))
        return false;
    if (engine != QPaintEngine::Raster || !isUniformAffine(toDevice, scale))
        return false;
    *width = outline.isCosmetic() ? (outline.widthF() > 0 ? outline.widthF() : 1.0) : outline.widthF() * *scale;
    const qreal radius = circle.width() / 2 * *scale;
    if (!(*width > kThinOutlinePixels) || !std::isfinite(radius) || radius < kSmallestRadiusInWidths * *width)
        return false;

    *pattern = outline.dashPattern();
    qreal patternLength = 0;
    for (qreal &entry : *pattern) {
        entry = qMax<qreal>(entry, 0);
        patternLength += entry;
    }
    return patternLength > 0 && 2 * M_PI * radius / (patternLength * *width) <= kMostPeriods;
}

// Paints the outline as filled dashes when the fast path covers this circle
// and this painter; returns false to leave it to the plain ellipse item.
bool DashedCircleItem::paintDashes(QPainter *painter) const
{
    QPaintEngine *engine = painter->paintEngine();
    if (!engine)
        return false;
    const QTransform toDevice = painter->combinedTransform();
    qreal scale = 0;
    qreal width = 0;
    QVector<qreal> pattern;
    if (!fastPathCovers(toDevice, engine->type(), &scale, &width, &pattern))
        return false;
    const QPen outline = pen();
    const QRectF circle = rect();
    const qreal radius = circle.width() / 2 * scale;

    // The painted area in the coordinates the dashes are computed in: the
    // device, narrowed by the region being repainted and the painter's clip.
    const QPaintDevice *device = painter->device();
    QRectF visible(0, 0, device->width(), device->height());
    const QRegion systemClip = engine->systemClip();
    if (!systemClip.isEmpty()) {
        const qreal ratio = device->devicePixelRatioF();
        const QRectF clip = systemClip.boundingRect();
        visible &= QRectF(clip.topLeft() / ratio, clip.size() / ratio);
    }
    if (painter->hasClipping())
        visible &= toDevice.mapRect(painter->clipBoundingRect());

    const QPointF centre = toDevice.map(circle.center());
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return false;
    const QRectF reach = visible.adjusted(-width, -width, width, width);
    const qreal outer = radius + width;
    if (!reach.intersects(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer)))
        return true; // nothing of the circle shows
    const qreal inner = radius - width;
    const QPointF corners[] = { reach.topLeft(), reach.topRight(), reach.bottomLeft(), reach.bottomRight() };
    bool allInside = true;
    for (const QPointF &corner : corners) {
        const QPointF d = corner - centre;
        allInside = allInside && (d.x() * d.x() + d.y() * d.y() < inner * inner);
    }
    if (allInside)
        return true; // the circle surrounds the painted area

    const QPointF axisX(toDevice.m11() / scale, toDevice.m12() / scale);
    const QPointF axisY(toDevice.m21() / scale, toDevice.m22() / scale);
    const QPolygonF dashes = dashOutline(centre, radius, width, pattern, outline.dashOffset(),
                                         outline.capStyle() == Qt::SquareCap, axisX, axisY, visible);
    if (dashes.isEmpty())
        return true;
    painter->save();
    painter->resetTransform();
    painter->setPen(Qt::NoPen);
    painter->setBrush(outline.brush());
    painter->drawPolygon(dashes, Qt::WindingFill);
    painter->restore();
    return true;
}

namespace {
// A point on the unit circle as cos and sin of its angle; multiplying two
// adds their angles.
struct Turn
{
    qreal c = 1;
    qreal s = 0;
    static Turn of(qreal angle) { return { std::cos(angle), std::sin(angle) }; }
    Turn operator*(const Turn &o) const { return { c * o.c - s * o.s, s * o.c + c * o.s }; }
};

// One on-entry of the dash pattern: the directions of its outline points
// relative to the direction where the entry starts (caps included).
struct DashShape
{
    QVector<Turn> offsets;
    Turn middle;
};
}

QPolygonF DashedCircleItem::dashOutline(const QPointF &centre, qreal radius, qreal pixelWidth,
                                        const QVector<qreal> &pattern, qreal patternOffset, bool squareCaps,
                                        const QPointF &axisX, const QPointF &axisY, const QRectF &visibleArea)
{
    QPolygonF outline;
    qreal patternLength = 0;
    for (qreal entry : pattern)
        patternLength += qMax<qreal>(entry, 0);
    if (pattern.isEmpty() || !(patternLength > 0) || !(radius > 0) || !(pixelWidth > 0))
        return outline;

    const qreal circumference = 2 * M_PI * radius;
    const qreal period = patternLength * pixelWidth;
    const qreal cap = squareCaps ? pixelWidth / 2 : 0;
    const qreal outerRadius = radius + pixelWidth / 2;
    const qreal innerRadius = qMax<qreal>(0, radius - pixelWidth / 2);
    const QPointF outerX = outerRadius * axisX, outerY = outerRadius * axisY;
    const QPointF innerX = innerRadius * axisX, innerY = innerRadius * axisY;
    // The largest angle a straight piece may span and stay within the
    // tolerance of the outer arc (its sagitta is about r * angle^2 / 8).
    const qreal largestStep = std::sqrt(8 * kArcTolerancePixels / outerRadius);
    const auto piecesFor = [&](qreal span) {
        return qBound(1, int(std::ceil(span / largestStep)), kMostPiecesPerDash);
    };
    outline.reserve(int(circumference / period * pattern.size()) * 7 + 16);
    // Where each dash's outline starts: after the last dash the outline
    // walks back through these, so every bridge between two dashes is
    // travelled once each way and encloses nothing.
    QVector<QPointF> dashStarts;

    // Adds a dash `length` pixels long (caps included), its outline points
    // in the directions `offsets` relative to `base` and its middle in the
    // direction `middleOffset` relative to `base`; skipped when it cannot
    // reach into the visible area.
    const auto addDash = [&](const Turn &base, const Turn *offsets, int points, const Turn &middleOffset,
                             qreal length) {
        const Turn mid = base * middleOffset;
        const QPointF middle = centre + radius * (mid.c * axisX + mid.s * axisY);
        const qreal margin = length / 2 + pixelWidth;
        if (!visibleArea.adjusted(-margin, -margin, margin, margin).contains(middle))
            return;
        QVarLengthArray<Turn, kMostPiecesPerDash + 1> directions;
        for (int k = 0; k < points; ++k)
            directions.append(base * offsets[k]);
        const QPointF first = centre + directions[0].c * outerX + directions[0].s * outerY;
        dashStarts.append(first);
        outline.append(first);
        for (int k = 1; k < points; ++k)
            outline.append(centre + directions[k].c * outerX + directions[k].s * outerY);
        for (int k = points - 1; k >= 0; --k)
            outline.append(centre + directions[k].c * innerX + directions[k].s * innerY);
        outline.append(first);
    };

    // Per pattern entry: the turn across it, and for on-entries the shape of
    // a whole dash (the dashes cut at the start point get their own).
    const int entries = pattern.size();
    QVector<Turn> entryTurns(entries);
    QVector<DashShape> shapes(entries);
    for (int i = 0; i < entries; ++i) {
        const qreal length = qMax<qreal>(pattern.at(i), 0) * pixelWidth;
        entryTurns[i] = Turn::of(length / radius);
        if (i % 2 == 0) {
            const qreal span = length + 2 * cap;
            const int pieces = piecesFor(span / radius);
            for (int k = 0; k <= pieces; ++k)
                shapes[i].offsets.append(Turn::of((-cap + span * k / pieces) / radius));
            shapes[i].middle = Turn::of((span / 2 - cap) / radius);
        }
    }

    // Where the pattern stands at the circle's start point.
    qreal phase = std::fmod(patternOffset * pixelWidth, period);
    if (phase < 0)
        phase += period;
    int index = 0;
    while (phase >= qMax<qreal>(pattern.at(index), 0) * pixelWidth) {
        phase -= qMax<qreal>(pattern.at(index), 0) * pixelWidth;
        index = (index + 1) % entries;
    }

    Turn here = Turn::of(-phase / radius); // direction where the current entry starts
    QVarLengthArray<Turn, kMostPiecesPerDash + 1> cutOffsets;
    for (qreal start = -phase; start < circumference; index = (index + 1) % entries) {
        const qreal length = qMax<qreal>(pattern.at(index), 0) * pixelWidth;
        const qreal end = start + length;
        if (index % 2 == 0 && (end > 0 || (end == 0 && cap > 0))) {
            if (start >= 0 && end <= circumference) {
                const DashShape &shape = shapes.at(index);
                addDash(here, shape.offsets.constData(), shape.offsets.size(), shape.middle, length + 2 * cap);
            } else {
                // The dash the start point cuts, with its caps.
                const qreal from = qMax<qreal>(start, 0) - cap;
                const qreal to = qMin(end, circumference) + cap;
                const qreal span = to - from;
                const int pieces = piecesFor(span / radius);
                cutOffsets.resize(0);
                for (int k = 0; k <= pieces; ++k)
                    cutOffsets.append(Turn::of(span * k / pieces / radius));
                addDash(Turn::of(from / radius), cutOffsets.constData(), cutOffsets.size(), Turn::of(span / 2 / radius),
                        span);
            }
        }
        start = end;
        here = here * entryTurns.at(index);
        if (index == entries - 1) {
            // Keep the running direction on the unit circle.
            const qreal norm = std::hypot(here.c, here.s);
            here = { here.c / norm, here.s / norm };
        }
    }
    for (int i = dashStarts.size() - 2; i >= 0; --i)
        outline.append(dashStarts.at(i));
    return outline;
}

#include "display/dashed_circle_item.h"

#include <QPaintEngine>
#include <QPainter>
#include <QPolygonF>
#include <QRect>
#include <QStyle>
#include <QStyleOptionGraphicsItem>
#include <QVarLengthArray>
#include <QtMath>

#include <algorithm>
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
} // namespace

void DashedCircleItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
                             QWidget *widget)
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
bool DashedCircleItem::fastPathCovers(const QTransform &toDevice, QPaintEngine::Type engine,
                                      qreal *scale, qreal *width, QVector<qreal> *pattern) const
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
    *width = outline.isCosmetic() ? (outline.widthF() > 0 ? outline.widthF() : 1.0)
                                  : outline.widthF() * *scale;
    const qreal radius = circle.width() / 2 * *scale;
    if (!(*width > kThinOutlinePixels) || !std::isfinite(radius)
        || radius < kSmallestRadiusInWidths * *width)
        return false;

    *pattern = outline.dashPattern();
    qreal patternLength = 0;
    for (qreal &entry : *pattern) {
        entry = qMax<qreal>(entry, 0);
        patternLength += entry;
    }
    return patternLength > 0 && 2 * M_PI * radius / (patternLength * *width) <= kMostPeriods;
}

namespace {
// A point on the unit circle as cos and sin of its angle; multiplying two
// adds their angles.
struct Turn
{
    qreal c = 1;
    qreal s = 0;
    static Turn of(qreal angle) { return {std::cos(angle), std::sin(angle)}; }
    Turn operator*(const Turn &o) const { return {c * o.c - s * o.s, s * o.c + c * o.s}; }
};

// One on-entry of the dash pattern: the directions of its outline points
// relative to the direction where the entry starts (caps included).
struct DashShape
{
    QVector<Turn> offsets;
    Turn middle;
};

// Calls addDash(points, count) with the outline of every dash of the circle
// that can reach into visibleArea (see DashedCircleItem::dashLoops()).
template<typename AddDash>
void forEachDash(const QPointF &centre, qreal radius, qreal pixelWidth,
                 const QVector<qreal> &pattern, qreal patternOffset, bool squareCaps,
                 const QPointF &axisX, const QPointF &axisY, const QRectF &visibleArea,
                 AddDash addDash)
{
    qreal patternLength = 0;
    for (qreal entry : pattern)
        patternLength += qMax<qreal>(entry, 0);
    if (pattern.isEmpty() || !(patternLength > 0) || !(radius > 0) || !(pixelWidth > 0))
        return;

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

    // Adds a dash `length` pixels long (caps included), its outline points
    // in the directions `offsets` relative to `base` and its middle in the
    // direction `middleOffset` relative to `base`; skipped when it cannot
    // reach into the visible area.
    QVarLengthArray<QPointF, 2 * (kMostPiecesPerDash + 1)> outline;
    const auto emitDash = [&](const Turn &base, const Turn *offsets, int points,
                              const Turn &middleOffset, qreal length) {
        const Turn mid = base * middleOffset;
        const QPointF middle = centre + radius * (mid.c * axisX + mid.s * axisY);
        const qreal margin = length / 2 + pixelWidth;
        if (middle.x() < visibleArea.left() - margin || middle.x() > visibleArea.right() + margin
            || middle.y() < visibleArea.top() - margin
            || middle.y() > visibleArea.bottom() + margin)
            return;
        // Outer edge forwards, inner edge backwards.
        outline.resize(2 * points);
        QPointF *out = outline.data();
        for (int k = 0; k < points; ++k) {
            const Turn direction = base * offsets[k];
            out[k] = centre + direction.c * outerX + direction.s * outerY;
            out[2 * points - 1 - k] = centre + direction.c * innerX + direction.s * innerY;
        }
        addDash(out, 2 * points);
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
                emitDash(here, shape.offsets.constData(), shape.offsets.size(), shape.middle,
                         length + 2 * cap);
            } else {
                // The dash the start point cuts, with its caps.
                const qreal from = qMax<qreal>(start, 0) - cap;
                const qreal to = qMin(end, circumference) + cap;
                const qreal span = to - from;
                const int pieces = piecesFor(span / radius);
                cutOffsets.resize(0);
                for (int k = 0; k <= pieces; ++k)
                    cutOffsets.append(Turn::of(span * k / pieces / radius));
                emitDash(Turn::of(from / radius), cutOffsets.constData(), cutOffsets.size(),
                         Turn::of(span / 2 / radius), span);
            }
        }
        start = end;
        here = here * entryTurns.at(index);
        if (index == entries - 1) {
            // Keep the running direction on the unit circle.
            const qreal norm = std::sqrt(here.c * here.c + here.s * here.s);
            here = {here.c / norm, here.s / norm};
        }
    }
}

// Adds the pixel rows a dash outline covers, as rectangles one pixel high:
// a pixel belongs to the dash when its centre lies inside (the rule of the
// raster engine's own polygon filling). Rows and columns outside `area` are
// left out.
void addPixelRows(const QPointF *points, int count, const QRect &area, QVector<QRect> *rows)
{
    qreal top = points[0].y(), bottom = points[0].y();
    for (int i = 1; i < count; ++i) {
        top = qMin(top, points[i].y());
        bottom = qMax(bottom, points[i].y());
    }
    const int firstRow = qMax(int(std::ceil(top - 0.5)), area.top());
    const int lastRow = qMin(int(std::ceil(bottom - 0.5)) - 1, area.bottom());
    if (lastRow < firstRow)
        return;
    // The edges that are not horizontal: x where the edge's line meets
    // y = 0, its slope dx/dy, and the edge's top and bottom y.
    struct Edge
    {
        qreal xAtZero, slope, top, bottom;
    };
    constexpr int kMostPoints = 2 * (kMostPiecesPerDash + 1);
    Edge edges[kMostPoints];
    int edgeCount = 0;
    for (int i = 0; i < count && i < kMostPoints; ++i) {
        const QPointF &a = points[i];
        const QPointF &b = points[i + 1 < count ? i + 1 : 0];
        if (a.y() == b.y())
            continue;
        const qreal slope = (b.x() - a.x()) / (b.y() - a.y());
        edges[edgeCount++] = {a.x() - a.y() * slope, slope, qMin(a.y(), b.y()), qMax(a.y(), b.y())};
    }
    qreal crossings[kMostPoints];
    for (int row = firstRow; row <= lastRow; ++row) {
        const qreal y = row + 0.5;
        int crossingCount = 0;
        for (int i = 0; i < edgeCount; ++i) {
            // Half-open in y, so a vertex shared by two edges counts once.
            if (edges[i].top <= y && y < edges[i].bottom)
                crossings[crossingCount++] = edges[i].xAtZero + y * edges[i].slope;
        }
        if (crossingCount < 2)
            continue;
        if (count == 4) {
            // A dash of one straight piece is convex: one run per row.
            const auto range = std::minmax_element(crossings, crossings + crossingCount);
            const qreal left = *range.first, right = *range.second;
            crossings[0] = left;
            crossings[1] = right;
            crossingCount = 2;
        } else {
            std::sort(crossings, crossings + crossingCount);
        }
        for (int j = 0; j + 1 < crossingCount; j += 2) {
            const int left = qMax(int(std::ceil(crossings[j] - 0.5)), area.left());
            const int right = qMin(int(std::ceil(crossings[j + 1] - 0.5)) - 1, area.right());
            if (right >= left)
                rows->append(QRect(left, row, right - left + 1, 1));
        }
    }
}
} // namespace

// Paints the outline as filled dashes when the fast path covers this circle
// and this painter; returns false to leave it to the plain ellipse item.
bool DashedCircleItem::paintDashes(QPainter *painter)
{
    QPaintEngine *engine = painter->paintEngine();
    if (!engine)
        return false;
    // Everything below is in the pixels the painter really draws on: the
    // device transform takes in where the widget sits in its window's
    // backing store and the device pixel ratio.
    const QTransform toDevice = painter->deviceTransform();
    qreal scale = 0;
    qreal width = 0;
    QVector<qreal> pattern;
    if (!fastPathCovers(toDevice, engine->type(), &scale, &width, &pattern))
        return false;
    bool invertible = false;
    const QTransform logicalToDevice
        = painter->combinedTransform().inverted(&invertible) * toDevice;
    // Only where a logical pixel is a device pixel: with a device pixel
    // ratio other than 1 the plain item paints at the device's resolution.
    if (!invertible || logicalToDevice.type() > QTransform::TxTranslate
        || painter->device()->devicePixelRatioF() != 1.0)
        return false;
    const QPen outline = pen();
    const QRectF circle = rect();
    const qreal radius = circle.width() / 2 * scale;
    const QPointF centre = toDevice.map(circle.center());
    if (!std::isfinite(centre.x()) || !std::isfinite(centre.y()))
        return false;

    // The painted area: the device, narrowed by the region being repainted
    // and the painter's clip.
    const QPaintDevice *device = painter->device();
    QRectF visible = logicalToDevice.mapRect(QRectF(0, 0, device->width(), device->height()));
    const QRegion systemClip = engine->systemClip();
    if (!systemClip.isEmpty())
        visible &= QRectF(systemClip.boundingRect());
    if (painter->hasClipping())
        visible &= toDevice.mapRect(painter->clipBoundingRect());

    const QRectF reach = visible.adjusted(-width, -width, width, width);
    const qreal outer = radius + width;
    if (!reach.intersects(QRectF(centre.x() - outer, centre.y() - outer, 2 * outer, 2 * outer)))
        return true; // nothing of the circle shows
    const qreal inner = radius - width;
    const QPointF corners[]
        = {reach.topLeft(), reach.topRight(), reach.bottomLeft(), reach.bottomRight()};
    bool allInside = true;
    for (const QPointF &corner : corners) {
        const QPointF d = corner - centre;
        allInside = allInside && (d.x() * d.x() + d.y() * d.y() < inner * inner);
    }
    if (allInside)
        return true; // the circle surrounds the painted area

    // The dashes become rows of whole pixels, drawn as one-pixel-high
    // rectangles in device pixels, which the raster engine fills without
    // any further geometry.
    const QPointF axisX(toDevice.m11() / scale, toDevice.m12() / scale);
    const QPointF axisY(toDevice.m21() / scale, toDevice.m22() / scale);
    // Whole pixels; the transforms leave rounding noise on whole numbers.
    constexpr qreal kNoise = 1e-6;
    const QRect pixels(
        QPoint(qFloor(visible.left() + kNoise), qFloor(visible.top() + kNoise)),
        QPoint(qCeil(visible.right() - kNoise) - 1, qCeil(visible.bottom() - kNoise) - 1));
    const bool squareCaps = outline.capStyle() == Qt::SquareCap;
    // A circle that has not changed since the last paint, painted through
    // the same transform into the same area, reuses its rows: most circles
    // keep their place from one frame to the next.
    RowCache &cache = m_rowCache;
    if (!(cache.rect == circle && cache.toDevice == toDevice && cache.pixels == pixels
          && cache.width == width && cache.pattern == pattern
          && cache.patternOffset == outline.dashOffset() && cache.squareCaps == squareCaps)) {
        cache.rect = circle;
        cache.toDevice = toDevice;
        cache.pixels = pixels;
        cache.width = width;
        cache.pattern = pattern;
        cache.patternOffset = outline.dashOffset();
        cache.squareCaps = squareCaps;
        cache.rows.resize(0);
        cache.rows.reserve(int(2 * M_PI * radius / width) * 2 + 16);
        forEachDash(centre, radius, width, pattern, outline.dashOffset(), squareCaps, axisX, axisY,
                    visible, [&](const QPointF *points, int count) {
                        addPixelRows(points, count, pixels, &cache.rows);
                    });
    }
    const QVector<QRect> &rows = cache.rows;
    if (rows.isEmpty())
        return true;
    painter->save();
    painter->resetTransform();
    painter->setWorldTransform(logicalToDevice.inverted());
    painter->setPen(Qt::NoPen);
    painter->setBrush(outline.brush());
    painter->drawRects(rows.constData(), rows.size());
    painter->restore();
    return true;
}

QVector<QPolygonF> DashedCircleItem::dashLoops(const QPointF &centre, qreal radius,
                                               qreal pixelWidth, const QVector<qreal> &pattern,
                                               qreal patternOffset, bool squareCaps,
                                               const QPointF &axisX, const QPointF &axisY,
                                               const QRectF &visibleArea)
{
    QVector<QPolygonF> dashes;
    forEachDash(centre, radius, pixelWidth, pattern, patternOffset, squareCaps, axisX, axisY,
                visibleArea, [&dashes](const QPointF *points, int count) {
                    dashes.append(QPolygonF(QVector<QPointF>(points, points + count)));
                });
    return dashes;
}

#pragma once

#include <QGraphicsEllipseItem>
#include <QPaintEngine>
#include <QPolygonF>
#include <QRect>
#include <QTransform>
#include <QVector>

// An ellipse item for the range and R95 circles: dashed outlines whose pen
// width is given in metres. Its pen, rect, position and opacity are those of
// a plain ellipse item and it looks the same, but it paints faster.
//
// QPainter strokes such a circle by flattening it into curve segments,
// cutting those into dashes a few pixels long and stroking every dash with
// caps and joins, in every frame: hundreds of dashes per circle, most of the
// frame time with a few hundred circles on screen. This item computes the
// same dashes itself in device pixels (each dash a thin sector of the ring
// between radius - width/2 and radius + width/2, square caps extending it by
// half the width at both ends, the pen's dash pattern starting at the
// circle's rightmost point) and fills the pixels whose centres they cover,
// row by row, in one call. Dashes that lie outside the painted area are
// skipped, and so is a circle whose outline does not cross it at all (a
// large circle around the whole view). The rows of the last paint are kept
// and reused while the circle, its pen's geometry, the transform and the
// painted area stay the same.
//
// Whatever this fast path does not cover (solid or round-capped pens, fills,
// ellipses that are not circles, sheared or perspective transforms, outlines
// thinner than about a pixel, where the raster engine has its own fast
// stroker, devices with a device pixel ratio other than 1, and paint
// engines other than the raster one) is painted by the plain ellipse item.
class DashedCircleItem : public QGraphicsEllipseItem
{
public:
    using QGraphicsEllipseItem::QGraphicsEllipseItem;

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget = nullptr) override;

    // True when paint() draws the outline itself through a painter whose
    // item-to-device transform is toDevice, on a paint engine of the given
    // type (and a device whose pixel ratio is 1); false when it leaves it to
    // the plain ellipse item.
    bool paintsOwnDashes(const QTransform &toDevice, QPaintEngine::Type engine) const;

    // The dashes of a circle with the given centre and radius in device
    // pixels, each as a closed outline in device pixels (outer edge, then
    // inner edge back). Only dashes that can reach into visibleArea are
    // given. pixelWidth is the stroke width in pixels, pattern the dash
    // pattern in units of that width (on, off, on, ...), patternOffset the
    // pen's dash offset in the same units; axisX and axisY are the device
    // directions of the circle's local x and y axes (unit vectors), so the
    // dashes start and run the way a stroked ellipse's do. paint() fills
    // the same outlines; public so the geometry can be checked on its own.
    static QVector<QPolygonF> dashLoops(const QPointF &centre, qreal radius, qreal pixelWidth,
                                        const QVector<qreal> &pattern, qreal patternOffset,
                                        bool squareCaps, const QPointF &axisX, const QPointF &axisY,
                                        const QRectF &visibleArea);

private:
    bool fastPathCovers(const QTransform &toDevice, QPaintEngine::Type engine, qreal *scale,
                        qreal *width, QVector<qreal> *pattern) const;
    bool paintDashes(QPainter *painter);

    // The pixel rows of the last paint and what they were computed from.
    struct RowCache
    {
        QRectF rect;
        QTransform toDevice;
        QRect pixels;
        qreal width = 0;
        QVector<qreal> pattern;
        qreal patternOffset = 0;
        bool squareCaps = false;
        QVector<QRect> rows;
    };
    RowCache m_rowCache;
};

#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QObject>
#include <QScreen>
#include <QWidget>

// Helpers for tests that look at what a view actually painted.

// Counts the paint events of the widget it filters.
class PaintCounter : public QObject
{
public:
    int paints = 0;

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return false;
    }
};

inline bool isRed(QRgb c)
{
    return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60;
}
inline bool isGreen(QRgb c)
{
    return qRed(c) < 60 && qGreen(c) > 100 && qBlue(c) < 60;
}
inline bool isBlue(QRgb c)
{
    return qRed(c) < 60 && qGreen(c) < 60 && qBlue(c) > 200;
}
inline bool isBlack(QRgb c)
{
    return qRed(c) < 40 && qGreen(c) < 40 && qBlue(c) < 40;
}
inline bool isGrey(QRgb c)
{
    return qRed(c) == 192 && qGreen(c) == 192 && qBlue(c) == 192;
}

// Whether any pixel within `radius` of p has the colour.
inline bool near(const QImage &image, QPoint p, int radius, bool (*colour)(QRgb))
{
    for (int dy = -radius; dy <= radius; ++dy)
        for (int dx = -radius; dx <= radius; ++dx) {
            const QPoint q = p + QPoint(dx, dy);
            if (image.rect().contains(q) && colour(image.pixel(q)))
                return true;
        }
    return false;
}

// Whether any pixel of the image has the colour.
inline bool anywhere(const QImage &image, bool (*colour)(QRgb))
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (colour(image.pixel(x, y)))
                return true;
    return false;
}

// What a top-level window shows on the screen, as painted through its
// backing store piece by piece (not rendered again as QWidget::grab() would).
inline QImage windowPicture(QWidget *window)
{
    QCoreApplication::processEvents();
    return window->screen()
        ->grabWindow(window->winId())
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

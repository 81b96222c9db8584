#include "config/view_settings.h"

#include <QLatin1String>

ViewSettings::ViewSettings(QObject *parent)
    : QObject(parent)
    // The empty text, not a null text: a floor-plan request is made even
    // before a path has been chosen.
    , m_floorplanPath(QLatin1String(""))
{
    // Every change of the placement, grid or image rebuilds the transform and
    // ends in floorplanChanged(). Direct connections: a setter returns only
    // after the view has been told.
    connect(this, &ViewSettings::gridWidthChanged, this, &ViewSettings::viewSettingsChanged);
    connect(this, &ViewSettings::gridHeightChanged, this, &ViewSettings::viewSettingsChanged);
    connect(this, &ViewSettings::floorplanFlipXChanged, this, &ViewSettings::viewSettingsChanged);
    connect(this, &ViewSettings::floorplanFlipYChanged, this, &ViewSettings::viewSettingsChanged);
    connect(this, &ViewSettings::floorplanXScaleChanged, this, &ViewSettings::viewSettingsChanged);
    connect(this, &ViewSettings::floorplanYScaleChanged, this, &ViewSettings::viewSettingsChanged);
    connect(this, &ViewSettings::showGridChanged, this, &ViewSettings::viewSettingsChanged);
    connect(this, &ViewSettings::showOriginChanged, this, &ViewSettings::viewSettingsChanged);
    connect(this, &ViewSettings::floorplanXOffsetChanged, this, &ViewSettings::viewSettingsChanged);
    connect(this, &ViewSettings::floorplanYOffsetChanged, this, &ViewSettings::viewSettingsChanged);
    connect(this, &ViewSettings::floorplanPixmapChanged, this, &ViewSettings::viewSettingsChanged);
}

// Double setters: an exactly equal value changes nothing; anything else
// (a NaN included, which never equals) is stored and announced.
void ViewSettings::setGridWidth(double arg)
{
    if (m_gridWidth == arg)
        return;
    m_gridWidth = arg;
    emit gridWidthChanged(arg);
}

void ViewSettings::setGridHeight(double arg)
{
    if (m_gridHeight == arg)
        return;
    m_gridHeight = arg;
    emit gridHeightChanged(arg);
}

void ViewSettings::floorplanFlipX(bool arg)
{
    if (m_floorplanFlipX == arg)
        return;
    m_floorplanFlipX = arg;
    emit floorplanFlipXChanged(arg);
}

void ViewSettings::floorplanFlipY(bool arg)
{
    if (m_floorplanFlipY == arg)
        return;
    m_floorplanFlipY = arg;
    emit floorplanFlipYChanged(arg);
}

void ViewSettings::setFloorplanXScale(double arg)
{
    if (m_floorplanXScale == arg)
        return;
    m_floorplanXScale = arg;
    emit floorplanXScaleChanged(arg);
}

void ViewSettings::setFloorplanYScale(double arg)
{
    if (m_floorplanYScale == arg)
        return;
    m_floorplanYScale = arg;
    emit floorplanYScaleChanged(arg);
}

void ViewSettings::setFloorplanXOffset(double arg)
{
    if (m_floorplanXOffset == arg)
        return;
    m_floorplanXOffset = arg;
    emit floorplanXOffsetChanged(arg);
}

void ViewSettings::setFloorplanYOffset(double arg)
{
    if (m_floorplanYOffset == arg)
        return;
    m_floorplanYOffset = arg;
    emit floorplanYOffsetChanged(arg);
}

// A new image is always announced, even when it is the same one: loading a
// file again must redraw.
void ViewSettings::setFloorplanPixmap(QPixmap arg)
{
    m_floorplanPixmap = arg;
    emit floorplanPixmapChanged();
}

// The panel keeps its two check boxes in step through showGO(); the grid
// needs a repaint, the origin marker follows at the next one.
void ViewSettings::setShowGrid(bool show)
{
    m_showGrid = show;
    emit showGO(m_showOrigin, show);
    emit floorplanChanged();
}

void ViewSettings::setShowOrigin(bool show)
{
    m_showOrigin = show;
    emit showGO(show, m_showGrid);
}

void ViewSettings::setSaveFP(bool save)
{
    m_saveFP = save;
    emit showSave(save);
}

void ViewSettings::setShowFloorplan(bool show)
{
    m_showFloorplan = show;
    emit floorplanChanged();
}

void ViewSettings::setFloorplanPath(const QString &path)
{
    m_floorplanPath = path;
}

void ViewSettings::requestFloorPlanPic()
{
    if (m_floorplanPath.isNull())
        return;
    m_showFloorplan = true;
    emit setFloorPlanPic();
}

void ViewSettings::clearFloorplanGeometry()
{
    m_floorplanFlipX = false;
    m_floorplanFlipY = false;
    m_floorplanXScale = 0.0;
    m_floorplanYScale = 0.0;
    m_floorplanXOffset = 0.0;
    m_floorplanYOffset = 0.0;
}

// Rebuilds the image-to-scene transform. Each call below is prepended, so a
// pixel is first moved by the offsets, then divided by the scales, and the
// orientation acts last. Scene y points up while image rows count down, so
// the plan stands upright (as an image viewer shows it) when image y is
// negated; "flip X" mirrors it left-right (negates the scene x), "flip Y"
// top-bottom (keeps image y as scene y).
// Without an image, or with a zero scale, the image is not placed and the
// transform stays the identity.
void ViewSettings::viewSettingsChanged()
{
    QTransform transform;
    if (!m_floorplanPixmap.isNull() && m_floorplanXScale != 0.0 && m_floorplanYScale != 0.0) {
        transform.scale(m_floorplanFlipX ? -1.0 : 1.0, m_floorplanFlipY ? 1.0 : -1.0);
        transform.scale(1.0 / m_floorplanXScale, 1.0 / m_floorplanYScale);
        transform.translate(-m_floorplanXOffset, -m_floorplanYOffset);
    }
    m_floorplanTransform = transform;
    emit floorplanChanged();
}

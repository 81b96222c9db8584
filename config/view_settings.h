#pragma once

#include <QObject>
#include <QPixmap>
#include <QString>
#include <QTransform>

// How the floor-plan view is drawn: grid spacing, grid and origin marker
// switches, the floor-plan image with its placement (offsets, scales, flips)
// and the image-to-scene transform derived from the placement.
//
// The properties are bound by name to the settings panel's widgets, and
// their order is the column order of the property model, so keep it.
// Every change that affects the picture ends in floorplanChanged(), on which
// the graphics view and the minimap repaint.
class ViewSettings : public QObject
{
    Q_OBJECT
    Q_PROPERTY(double gridWidth READ gridWidth WRITE setGridWidth NOTIFY gridWidthChanged
                   STORED true DESIGNABLE true SCRIPTABLE true)
    Q_PROPERTY(double gridHeight READ gridHeight WRITE setGridHeight NOTIFY gridHeightChanged
                   STORED true DESIGNABLE true SCRIPTABLE true)
    Q_PROPERTY(bool floorplanFlipX READ floorplanFlipX WRITE floorplanFlipX NOTIFY
                   floorplanFlipXChanged STORED true DESIGNABLE true SCRIPTABLE true)
    Q_PROPERTY(bool floorplanFlipY READ floorplanFlipY WRITE floorplanFlipY NOTIFY
                   floorplanFlipYChanged STORED true DESIGNABLE true SCRIPTABLE true)
    Q_PROPERTY(double floorplanXScale READ floorplanXScale WRITE setFloorplanXScale NOTIFY
                   floorplanXScaleChanged STORED true DESIGNABLE true SCRIPTABLE true)
    Q_PROPERTY(double floorplanYScale READ floorplanYScale WRITE setFloorplanYScale NOTIFY
                   floorplanYScaleChanged STORED true DESIGNABLE true SCRIPTABLE true)
    Q_PROPERTY(double floorplanXOffset READ floorplanXOffset WRITE setFloorplanXOffset NOTIFY
                   floorplanXOffsetChanged STORED true DESIGNABLE true SCRIPTABLE true)
    Q_PROPERTY(double floorplanYOffset READ floorplanYOffset WRITE setFloorplanYOffset NOTIFY
                   floorplanYOffsetChanged STORED true DESIGNABLE true SCRIPTABLE true)
    Q_PROPERTY(bool showGrid READ showGrid WRITE setShowGrid NOTIFY showGridChanged
                   STORED true DESIGNABLE true SCRIPTABLE true)
    Q_PROPERTY(bool showOrigin READ showOrigin WRITE setShowOrigin NOTIFY showOriginChanged
                   STORED true DESIGNABLE true SCRIPTABLE true)
    Q_PROPERTY(QPixmap floorplanPixmap READ floorplanPixmap WRITE setFloorplanPixmap NOTIFY
                   floorplanPixmapChanged STORED true DESIGNABLE true SCRIPTABLE true)
    Q_PROPERTY(QTransform floorplanTransform READ floorplanTransform
                   STORED true DESIGNABLE true SCRIPTABLE true)

public:
    explicit ViewSettings(QObject *parent = nullptr);

    double gridWidth() const { return m_gridWidth; }
    double gridHeight() const { return m_gridHeight; }
    bool floorplanFlipX() const { return m_floorplanFlipX; }
    bool floorplanFlipY() const { return m_floorplanFlipY; }
    double floorplanXScale() const { return m_floorplanXScale; }
    double floorplanYScale() const { return m_floorplanYScale; }
    double floorplanXOffset() const { return m_floorplanXOffset; }
    double floorplanYOffset() const { return m_floorplanYOffset; }
    bool showGrid() const { return m_showGrid; }
    bool showOrigin() const { return m_showOrigin; }
    const QPixmap &floorplanPixmap() const { return m_floorplanPixmap; }
    // Maps floor-plan image pixels to scene metres.
    const QTransform &floorplanTransform() const { return m_floorplanTransform; }

    // The floor-plan placement and path go into the view configuration file.
    bool saveFP() const { return m_saveFP; }
    // The graphics view draws the floor-plan image.
    bool showFloorplan() const { return m_showFloorplan; }
    void setShowFloorplan(bool show);
    // File path of the floor-plan image; the empty text until one is chosen.
    const QString &floorplanPath() const { return m_floorplanPath; }
    void setFloorplanPath(const QString &path);

    // Asks the settings panel to load the image named by floorplanPath().
    void requestFloorPlanPic();
    // Resets flips, scales and offsets to false / 0 without announcing
    // anything and without rebuilding the transform: the picture is switched
    // off separately, and the panel resets its own widgets.
    void clearFloorplanGeometry();

signals:
    void gridWidthChanged(double arg);
    void gridHeightChanged(double arg);
    void floorplanFlipXChanged(bool arg);
    void floorplanFlipYChanged(bool arg);
    void floorplanXScaleChanged(double arg);
    void floorplanYScaleChanged(double arg);
    void floorplanXOffsetChanged(double arg);
    void floorplanYOffsetChanged(double arg);
    // Declared as the notify signals of showGrid and showOrigin; their
    // setters announce through showGO() instead, so nothing emits these.
    void showGridChanged(bool arg);
    void showOriginChanged(bool arg);
    void floorplanPixmapChanged();
    void floorplanChanged();
    void showGO(bool, bool);
    void showSave(bool);
    void setFloorPlanPic();

public slots:
    void setGridWidth(double arg);
    void setGridHeight(double arg);
    void floorplanFlipX(bool arg);
    void floorplanFlipY(bool arg);
    void setFloorplanXScale(double arg);
    void setFloorplanYScale(double arg);
    void setFloorplanXOffset(double arg);
    void setFloorplanYOffset(double arg);
    void setFloorplanPixmap(QPixmap arg);
    void setShowGrid(bool);
    void setShowOrigin(bool);
    void setSaveFP(bool);

private slots:
    void viewSettingsChanged();

private:
    double m_gridWidth = 0.5;
    double m_gridHeight = 0.5;
    bool m_floorplanFlipX = false;
    bool m_floorplanFlipY = false;
    double m_floorplanXScale = 100.0;
    double m_floorplanYScale = 100.0;
    double m_floorplanXOffset = 0.0;
    double m_floorplanYOffset = 0.0;
    bool m_showGrid = true;
    bool m_showOrigin = true;
    QPixmap m_floorplanPixmap;
    QTransform m_floorplanTransform;

    bool m_saveFP = false;
    bool m_showFloorplan = false;
    QString m_floorplanPath;
};

#pragma once

#include <QString>

#include "settings/panel_part.h"

namespace Ui {
class FloorPlanTab;
}

class QPropertyDataWidgetMapper;
class ViewSettings;

// The settings panel's "Floor Plan" tab: opening and clearing the floor-plan
// image, its placement (bound to the view settings by property name), the
// origin and scale tools that act on the scene's view, the grid and origin
// marks, and "Save Settings".
class FloorPlanControls : public PanelPart
{
    Q_OBJECT
public:
    // `view` may be null: the controls then change nothing.
    FloorPlanControls(Ui::FloorPlanTab *ui, QWidget *panel, ViewSettings *view);

    // Once the station is ready: binds the placement boxes and the ticks to
    // the view settings.
    void start();

    // Loads the image at path as the floor plan: 0 when it was loaded, -1
    // when it could not be read (then nothing changes).
    int loadFloorplanPicture(const QString &path);

signals:
    // The user ticked "Save Settings": write the view configuration now.
    void saveViewSettings();

public slots:
    void floorplanOpenClicked();
    void originClicked();
    // Starts the scale tool of the button that sent the click; from anywhere
    // else it only ends the view's current tool.
    void scaleClicked();
    void gridShowClicked();
    void originShowClicked();
    void saveFPClicked();
    void showOriginGrid(bool orig, bool grid);
    void getFloorPlanPic();
    void showSave(bool b);

private:
    Ui::FloorPlanTab *const ui;
    // Why the image at path cannot be the floor plan, for the user.
    static QString floorplanProblem(const QString &path);

    ViewSettings *m_view;
    bool m_floorplanLoaded = false;
    QPropertyDataWidgetMapper *m_propertyMapper = nullptr;
};

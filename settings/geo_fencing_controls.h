#pragma once

#include "settings/panel_part.h"

namespace Ui {
class SystemTab;
}

// The display mode on the settings panel's "System" tab: tracking
// ("navigation") or geo-fencing, the radii of the two zones around anchor 0
// (zone 1 always the inner one) and the alarm rule.
class GeoFencingControls : public PanelPart
{
    Q_OBJECT
public:
    GeoFencingControls(Ui::SystemTab *ui, QWidget *panel);

    // Once the station is ready: tracking mode, and the zones and alarm rule
    // the boxes show go to the scene.
    void start();

    // The site's saved zones and alarm rule, put into the boxes (and so to
    // the scene) as if typed and clicked.
    void applySavedZones(double zone1, double zone2, bool alarmOutside);
    // What the boxes hold now.
    double zone1() const;
    double zone2() const;
    bool alarmOutside() const;

public slots:
    void showGeoFencingModeClicked();
    void showNavigationModeClicked();
    void alarmSetClicked();
    void zone1ValueChanged(double v);
    void zone2ValueChanged(double v);
    void zone1EditFinished();
    void zone2EditFinished();

private:
    Ui::SystemTab *const ui;
    // Bounds the zone boxes so that zone 1 stays smaller than zone 2.
    void keepZonesOrdered();
    // Geo-fencing (true) or navigation mode widgets.
    void showModeWidgets(bool geoFencing);
};

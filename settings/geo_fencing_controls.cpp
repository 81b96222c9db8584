/*
 * Keeps the zone boxes, the alarm choice and the two mode ticks consistent with each other and
 * passes them on to the scene. Signals from the widgets run through the slots here, which skip the
 * scene while there is none, so start() sends the boxes' values and the alarm rule once more. The
 * widgets themselves hold the state; nothing is cached beside them.
 */
#include "settings/geo_fencing_controls.h"
#include "ui_system_tab.h"

#include <cmath>

#include "display/graphics_widget.h"

GeoFencingControls::GeoFencingControls(Ui::SystemTab *ui, QWidget *panel)
    : PanelPart(panel)
    , ui(ui)
{
    connect(ui->showGeoFencingMode, &QAbstractButton::clicked, this,
            &GeoFencingControls::showGeoFencingModeClicked);
    connect(ui->showNavigationMode, &QAbstractButton::clicked, this,
            &GeoFencingControls::showNavigationModeClicked);
    connect(ui->zone1, &QAbstractSpinBox::editingFinished, this,
            &GeoFencingControls::zone1EditFinished);
    connect(ui->zone2, &QAbstractSpinBox::editingFinished, this,
            &GeoFencingControls::zone2EditFinished);
    connect(ui->zone1, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &GeoFencingControls::zone1ValueChanged);
    connect(ui->zone2, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &GeoFencingControls::zone2ValueChanged);
    connect(ui->zone1, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &GeoFencingControls::keepZonesOrdered);
    connect(ui->zone2, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this,
            &GeoFencingControls::keepZonesOrdered);
    // The boxes' initial values came from the form before these connections, so the bounds have to
    // be set once by hand.
    keepZonesOrdered();
    connect(ui->inAlarm, &QAbstractButton::clicked, this, &GeoFencingControls::alarmSetClicked);
    connect(ui->outAlarm, &QAbstractButton::clicked, this, &GeoFencingControls::alarmSetClicked);
}

void GeoFencingControls::start()
{
    showModeWidgets(false);
    if (GraphicsWidget *shown = scene()) {
        // valueChanged fires only on a change, so values the boxes already hold must be sent
        // explicitly.
        shown->zone1Value(ui->zone1->value());
        shown->zone2Value(ui->zone2->value());
        shown->setAlarm(ui->inAlarm->isChecked(), ui->outAlarm->isChecked());
    }
}

void GeoFencingControls::applySavedZones(double zone1, double zone2, bool alarmOutside)
{
    // Each box stops short of the other: the one that moves towards the
    // other's old value goes second.
    if (zone1 < ui->zone2->value()) {
        ui->zone1->setValue(zone1);
        ui->zone2->setValue(zone2);
    } else {
        // With two decimals, boxes at 1 and 2 and saved zones 3 and 4: zone 2 goes to 4 first,
        // which raises zone 1's maximum to 3.99, so 3 fits. The other way round, 3 would be cut to
        // 1.99.
        ui->zone2->setValue(zone2);
        ui->zone1->setValue(zone1);
    }
    (alarmOutside ? ui->outAlarm : ui->inAlarm)->setChecked(true);
    // setChecked() does not emit clicked, so the scene is told directly.
    alarmSetClicked();
}

double GeoFencingControls::zone1() const
{
    return ui->zone1->value();
}

double GeoFencingControls::zone2() const
{
    return ui->zone2->value();
}

bool GeoFencingControls::alarmOutside() const
{
    return ui->outAlarm->isChecked();
}

void GeoFencingControls::showModeWidgets(bool geoFencing)
{
    ui->showTagHistory->setEnabled(!geoFencing);
    ui->tagHistoryN->setEnabled(!geoFencing);
    for (QWidget *w : {static_cast<QWidget *>(ui->zone1), static_cast<QWidget *>(ui->zone2),
                       static_cast<QWidget *>(ui->label_z1), static_cast<QWidget *>(ui->label_z2),
                       static_cast<QWidget *>(ui->outAlarm), static_cast<QWidget *>(ui->inAlarm)})
        w->setEnabled(geoFencing);
}

void GeoFencingControls::showGeoFencingModeClicked()
{
    const bool geoFencing = ui->showGeoFencingMode->isChecked();
    if (scene())
        scene()->showGeoFencingMode(geoFencing);
    showModeWidgets(geoFencing);
    // This emits no clicked either, so the two mode handlers do not trigger each other.
    ui->showNavigationMode->setChecked(!geoFencing);
}

void GeoFencingControls::showNavigationModeClicked()
{
    // The clicked tick has already changed; the other is made its opposite, and the shared handler
    // then reads only that one.
    ui->showGeoFencingMode->setChecked(!ui->showNavigationMode->isChecked());
    showGeoFencingModeClicked();
}

void GeoFencingControls::alarmSetClicked()
{
    if (scene())
        scene()->setAlarm(ui->inAlarm->isChecked(), ui->outAlarm->isChecked());
}

void GeoFencingControls::keepZonesOrdered()
{
    // Zone 1 is the inner zone: each box stops one step short of the other,
    // so the circles and the ring colours always agree.
    const double step = std::pow(10.0, -ui->zone1->decimals());
    // With two decimals the step is 0.01: zones at 1.00 and 2.00 give zone 1 a maximum of 1.99 and
    // zone 2 a minimum of 1.01. A bound that cuts a box's value emits valueChanged and re-enters
    // this method.
    ui->zone1->setMaximum(ui->zone2->value() - step);
    ui->zone2->setMinimum(ui->zone1->value() + step);
}

void GeoFencingControls::zone1ValueChanged(double v)
{
    if (scene())
        scene()->zone1Value(v);
}

void GeoFencingControls::zone2ValueChanged(double v)
{
    if (scene())
        scene()->zone2Value(v);
}

void GeoFencingControls::zone1EditFinished()
{
    // Sends the value again when editing ends, even if it did not change.
    zone1ValueChanged(ui->zone1->value());
}

void GeoFencingControls::zone2EditFinished()
{
    zone2ValueChanged(ui->zone2->value());
}

/*
 * Holds the settings tabs and passes calls from outside to the parts that run their widgets. The
 * constructor builds only the forms; attach() creates the parts, gives them the scene and starts
 * them. Until then the part pointers are null, so the forwarding methods check them and do nothing
 * or return a default.
 */
#include "settings/view_settings_widget.h"
#include "ui_view_settings_widget.h"

#include "config/site_choices.h"
#include "display/graphics_widget.h"
#include "engine/station_parts.h"
#include "settings/device_controls.h"
#include "settings/device_tab.h"
#include "settings/display_options.h"
#include "settings/floor_plan_controls.h"
#include "settings/floor_plan_tab.h"
#include "settings/geo_fencing_controls.h"
#include "settings/icon_size_control.h"
#include "settings/link_controls.h"
#include "settings/location_choices.h"
#include "settings/logging_controls.h"
#include "settings/publish_panel.h"
#include "settings/settings_logging.h"
#include "settings/system_tab.h"
#include "ui_floor_plan_tab.h"

ViewSettingsWidget::ViewSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ViewSettingsWidget)
{
    // Builds the tabs. The forms connect nothing by name (the build runs the
    // form compiler without auto-connection): each part connects its own
    // widgets.
    ui->setupUi(this);
    ui->tabWidget->setCurrentWidget(ui->systemPage);
}

ViewSettingsWidget::~ViewSettingsWidget()
{
    // Frees only the form's struct of pointers; the widgets it points to are children of the panel
    // and go with it.
    delete ui;
}

void ViewSettingsWidget::attach(const StationParts &parts, GraphicsWidget *scene)
{
    // m_link is the first part built, so it doubles as the mark that attach() has run. A second
    // call would otherwise build a second set of parts on the same widgets.
    if (m_link) {
        qCWarning(lcSettings) << "The settings panel is attached to a station once only";
        return;
    }
    Ui::SystemTab *system = ui->systemTab->form();
    Ui::DeviceTab *device = ui->deviceTab->form();
    Ui::FloorPlanTab *floorPlan = ui->floorPlanTab->form();
    m_link = new LinkControls(system, this, parts.link);
    m_device = new DeviceControls(device, this, parts.link);
    m_displayOptions = new DisplayOptions(system, this);
    m_geoFencing = new GeoFencingControls(system, this);
    m_logging = new LoggingControls(system, floorPlan->saveFP, this, parts.engine);
    m_locationChoices = new LocationChoices(system, this, parts.engine);
    m_iconSize = new IconSizeControl(system, this);
    m_floorPlan = new FloorPlanControls(floorPlan, this, parts.viewSettings);
    connect(m_floorPlan, &FloorPlanControls::saveViewSettings, this,
            &ViewSettingsWidget::saveViewSettings);

    // Reaches only parts that already exist, so it comes after their construction, and before the
    // start() calls so that those find the scene in place.
    setGraphicsWidget(scene);
    m_floorPlan->start();
    m_displayOptions->start();
    m_geoFencing->start();
    ui->tabWidget->setCurrentWidget(ui->systemPage);
    m_locationChoices->start();

    m_publish = new PublishPanel(ui->systemTab->publishGroup(), parts.publisher, this);

    m_link->start();
    m_device->start();
}

// Before attach() the choices are dropped, not kept for later, and the result is still true. Zones
// are applied before the filter is looked at, so they stay applied even when an unknown filter
// makes the result false. With zonesSaved false and an empty filter nothing changes and the result
// is true.
bool ViewSettingsWidget::applySiteChoices(const SiteChoices &choices)
{
    if (!m_geoFencing)
        return true;
    if (choices.zonesSaved)
        m_geoFencing->applySavedZones(choices.zone1, choices.zone2, choices.alarmOutside);
    return choices.filter.isEmpty() || m_locationChoices->applyFilterKey(choices.filter);
}

SiteChoices ViewSettingsWidget::siteChoices() const
{
    SiteChoices choices;
    if (!m_geoFencing)
        return choices;
    // Set whenever the panel is attached, even if the user never touched the zones; before that
    // the caller gets a default SiteChoices.
    choices.zonesSaved = true;
    choices.zone1 = m_geoFencing->zone1();
    choices.zone2 = m_geoFencing->zone2();
    choices.alarmOutside = m_geoFencing->alarmOutside();
    choices.filter = m_locationChoices->chosenFilterKey();
    return choices;
}

void ViewSettingsWidget::setGraphicsWidget(GraphicsWidget *scene)
{
    m_scene = scene;
    // Only direct children are searched, so a part must have the panel itself as parent to be
    // given the scene.
    for (PanelPart *part : findChildren<PanelPart *>(QString(), Qt::FindDirectChildrenOnly))
        part->setScene(scene);
}

// Null before a scene is set and again once the scene is destroyed, since m_scene is a QPointer.
GraphicsWidget *ViewSettingsWidget::graphicsWidget() const
{
    return m_scene;
}

SystemTab *ViewSettingsWidget::systemTab() const
{
    return ui->systemTab;
}

DeviceTab *ViewSettingsWidget::deviceTab() const
{
    return ui->deviceTab;
}

FloorPlanTab *ViewSettingsWidget::floorPlanTab() const
{
    return ui->floorPlanTab;
}

bool ViewSettingsWidget::connectToPort(const QString &portName)
{
    if (!m_link)
        return false;
    return m_link->connectToPort(portName);
}

bool ViewSettingsWidget::listenOnTcpPort(quint16 port, QString *error)
{
    // Here false comes back with error left untouched.
    if (!m_link)
        return false;
    return m_link->listenOnTcpPort(port, error);
}

// A value that arrives before attach() is lost, here and in the two setters below, so the caller
// must attach first.
void ViewSettingsWidget::setLinetext(QString s)
{
    if (m_iconSize)
        m_iconSize->setLinetext(s);
}

void ViewSettingsWidget::setTagHistory(int h)
{
    if (m_displayOptions)
        m_displayOptions->setTagHistory(h);
}

void ViewSettingsWidget::setForgetAfter(int minutes)
{
    if (m_displayOptions)
        m_displayOptions->setForgetAfter(minutes);
}

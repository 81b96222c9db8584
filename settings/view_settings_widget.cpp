#include "settings/view_settings_widget.h"
#include "ui_view_settings_widget.h"

#include "display/graphics_widget.h"
#include "engine/station_context.h"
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
    Ui::SystemTab *system = ui->systemTab->form();
    Ui::DeviceTab *device = ui->deviceTab->form();
    Ui::FloorPlanTab *floorPlan = ui->floorPlanTab->form();

    SerialConnection *link = StationContext::serialConnection();
    RTLSClient *engine = StationContext::client();
    m_link = new LinkControls(system, this, link);
    m_device = new DeviceControls(device, this, link);
    m_displayOptions = new DisplayOptions(system, this);
    m_geoFencing = new GeoFencingControls(system, this);
    m_logging = new LoggingControls(system, floorPlan->saveFP, this, engine);
    m_locationChoices = new LocationChoices(system, this, engine);
    m_iconSize = new IconSizeControl(system, this);
    m_floorPlan = new FloorPlanControls(floorPlan, this, StationContext::viewSettings());
    connect(m_floorPlan, &FloorPlanControls::saveViewSettings, this,
            &ViewSettingsWidget::saveViewSettings);
    connect(m_iconSize, &IconSizeControl::restartPending, this,
            &ViewSettingsWidget::restartPending);

    StationContext::connectReady(this, &ViewSettingsWidget::onReady);
}

ViewSettingsWidget::~ViewSettingsWidget()
{
    delete ui;
}

void ViewSettingsWidget::setGraphicsWidget(GraphicsWidget *scene)
{
    m_scene = scene;
    for (PanelPart *part : findChildren<PanelPart *>(QString(), Qt::FindDirectChildrenOnly))
        part->setScene(scene);
}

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

void ViewSettingsWidget::onReady()
{
    m_floorPlan->start();
    m_displayOptions->start();
    m_geoFencing->start();
    ui->tabWidget->setCurrentWidget(ui->systemPage);
    m_locationChoices->start();

    new PublishPanel(ui->systemTab->publishGroup(), StationContext::publisher(), this);

    m_link->start();
    m_device->start();
}

void ViewSettingsWidget::setRestartCommand(const QString &program, const QStringList &arguments)
{
    m_iconSize->setRestartCommand(program, arguments);
}

bool ViewSettingsWidget::connectToPort(const QString &portName)
{
    return m_link->connectToPort(portName);
}

bool ViewSettingsWidget::listenOnTcpPort(quint16 port)
{
    return m_link->listenOnTcpPort(port);
}

void ViewSettingsWidget::setLinetext(QString s)
{
    m_iconSize->setLinetext(s);
}

void ViewSettingsWidget::setTagHistory(int h)
{
    m_displayOptions->setTagHistory(h);
}

#include "settings/view_settings_widget.h"
#include "ui_view_settings_widget.h"

#include "display/graphics_widget.h"
#include "engine/station_context.h"
#include "settings/device_controls.h"
#include "settings/display_options.h"
#include "settings/floor_plan_controls.h"
#include "settings/geo_fencing_controls.h"
#include "settings/icon_size_control.h"
#include "settings/link_controls.h"
#include "settings/location_choices.h"
#include "settings/logging_controls.h"
#include "settings/publish_panel.h"

ViewSettingsWidget::ViewSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ViewSettingsWidget)
{
    // Builds the tabs. The form connects nothing by name (the build runs the
    // form compiler without auto-connection): each part connects its own
    // widgets.
    ui->setupUi(this);
    // Every widget on the tab pages has a fixed pixel position and size,
    // laid out for a compact dialog font. The 9-point default of Linux
    // desktops cuts many captions off; 8 points fits them (buttons and
    // headings keep their own sizes and weights).
    QFont pageFont = ui->tabWidget->font();
    pageFont.setPointSize(8);
    ui->tabWidget->setFont(pageFont);

    SerialConnection *link = StationContext::serialConnection();
    RTLSClient *engine = StationContext::client();
    m_link = new LinkControls(ui, this, link);
    m_device = new DeviceControls(ui, this, link);
    m_displayOptions = new DisplayOptions(ui, this);
    m_geoFencing = new GeoFencingControls(ui, this);
    m_logging = new LoggingControls(ui, this, engine);
    m_locationChoices = new LocationChoices(ui, this, engine);
    m_iconSize = new IconSizeControl(ui, this);
    m_floorPlan = new FloorPlanControls(ui, this, StationContext::viewSettings());
    connect(m_floorPlan, &FloorPlanControls::saveViewSettings, this,
            &ViewSettingsWidget::saveViewSettings);
    connect(m_iconSize, &IconSizeControl::restartPending, this,
            &ViewSettingsWidget::restartPending);

    StationContext::connectReady(this, &ViewSettingsWidget::onReady);
}

QSize ViewSettingsWidget::sizeHint() const
{
    return QSize(250, 661);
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

void ViewSettingsWidget::onReady()
{
    m_floorPlan->start();
    m_displayOptions->start();
    m_geoFencing->start();
    ui->tabWidget->setCurrentIndex(ui->tabWidget->indexOf(ui->config_tab));
    m_locationChoices->start();

    new PublishPanel(ui->publishGroup, StationContext::publisher(), this);
    if (const QWidget *lowest = findChild<QWidget *>(QStringLiteral("tagsAbove_cb")))
        ui->publishGroup->move(ui->publishGroup->x(), lowest->geometry().bottom() + 12);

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

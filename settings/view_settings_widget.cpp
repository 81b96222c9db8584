#include "settings/view_settings_widget.h"
#include "ui_view_settings_widget.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QSettings>
#include <QDebug>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInterface>
#include <cmath>
#include <QMainWindow>
#include <QMessageBox>
#include <QPixmap>
#include <QProcess>
#include <QSaveFile>
#include <QStatusBar>
#include <QSerialPort>
#include <QSerialPortInfo>
#include <QTextStream>

#include <algorithm>

#include "engine/station_context.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/origin_tool.h"
#include "settings/publish_panel.h"
#include "display/scale_tool.h"
#include "config/tag_config_file.h"
#include "location/rtls_client.h"
#include "settings/qproperty_data_widget_mapper.h"
#include "config/view_settings.h"
#include "settings/settings_logging.h"

namespace {

// The per-user settings key of the position solver (a SolverKind index).
const char kSolverSettingsKey[] = "Location/solver";
// The working folder's tag configuration file: one per process, relative to
// the current directory (the station's working folder).
const char kTagConfigPath[] = "./VELAtag_config.xml";
// Image pixels per metre of a plan opened without a usable placement.
constexpr double kDefaultFloorplanScale = 100.0;
// The largest anchor icon (disc diameter) in metres.
constexpr float kMaxAnchorIconSize = 10.0f;

// The IPv4 addresses among `addresses`, network addresses before loopback
// ones, each once.
QStringList localIpv4Addresses(const QList<QHostAddress> &addresses)
{
    QStringList network;
    QStringList loopback;
    for (const QHostAddress &address : addresses) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        QStringList &list = address.isLoopback() ? loopback : network;
        if (!list.contains(address.toString()))
            list << address.toString();
    }
    return network + loopback;
}

void reportFileError(const QString &path, const QString &error)
{
    qCDebug(lcSettings) << QStringLiteral("Error: Cannot read file %1 %2").arg(path, error);
}

}

ViewSettingsWidget::ViewSettingsWidget(QWidget *parent)
    : QWidget(parent)
    , ui(new Ui::ViewSettingsWidget)
{
    m_floorplanLoaded = false;
    // Builds the tabs. The form connects nothing by name (the build runs the
    // form compiler without auto-connection): every button is connected
    // below, in setUpDeviceLink(), or in onReady().
    ui->setupUi(this);
    // Every widget on the tab pages has a fixed pixel position and size,
    // laid out for a compact dialog font. The 9-point default of Linux
    // desktops cuts many captions off; 8 points fits them (buttons and
    // headings keep their own sizes and weights).
    QFont pageFont = ui->tabWidget->font();
    pageFont.setPointSize(8);
    ui->tabWidget->setFont(pageFont);

    SerialConnection *serial = StationContext::serialConnection();
    ViewSettings *view = StationContext::viewSettings();
    RTLSClient *client = StationContext::client();

    if (serial)
        connect(serial, &SerialConnection::dataupdate, this, &ViewSettingsWidget::dataupdate);
    connect(ui->connect_pb, &QAbstractButton::clicked, this, &ViewSettingsWidget::connectButtonClicked);
    connect(ui->floorplanOpen_pb, &QAbstractButton::clicked, this, &ViewSettingsWidget::floorplanOpenClicked);
    connect(ui->scaleX_pb, &QAbstractButton::clicked, this, &ViewSettingsWidget::scaleClicked);
    connect(ui->scaleY_pb, &QAbstractButton::clicked, this, &ViewSettingsWidget::scaleClicked);
    connect(ui->origin_pb, &QAbstractButton::clicked, this, &ViewSettingsWidget::originClicked);
    connect(ui->saveFP, &QAbstractButton::clicked, this, &ViewSettingsWidget::saveFPClicked);
    connect(ui->gridShow, &QAbstractButton::clicked, this, &ViewSettingsWidget::gridShowClicked);
    connect(ui->showOrigin, &QAbstractButton::clicked, this, &ViewSettingsWidget::originShowClicked);
    connect(ui->showTagHistory, &QAbstractButton::clicked, this, &ViewSettingsWidget::tagHistoryShowClicked);
    connect(ui->showGeoFencingMode, &QAbstractButton::clicked, this, &ViewSettingsWidget::showGeoFencingModeClicked);
    connect(ui->showNavigationMode, &QAbstractButton::clicked, this, &ViewSettingsWidget::showNavigationModeClicked);
    connect(ui->showTagTable, &QAbstractButton::clicked, this, &ViewSettingsWidget::tagAncTableShowClicked);
    connect(ui->showAnchorTable, &QAbstractButton::clicked, this, &ViewSettingsWidget::tagAncTableShowClicked);
    connect(ui->showAnchorTagCorrectionTable, &QAbstractButton::clicked, this, &ViewSettingsWidget::tagAncTableShowClicked);
    connect(ui->zone1, &QAbstractSpinBox::editingFinished, this, &ViewSettingsWidget::zone1EditFinished);
    connect(ui->zone2, &QAbstractSpinBox::editingFinished, this, &ViewSettingsWidget::zone2EditFinished);
    connect(ui->zone1, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &ViewSettingsWidget::zone1ValueChanged);
    connect(ui->zone2, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &ViewSettingsWidget::zone2ValueChanged);
    connect(ui->zone1, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &ViewSettingsWidget::keepZonesOrdered);
    connect(ui->zone2, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, &ViewSettingsWidget::keepZonesOrdered);
    keepZonesOrdered();
    connect(ui->inAlarm, &QAbstractButton::clicked, this, &ViewSettingsWidget::alarmSetClicked);
    connect(ui->outAlarm, &QAbstractButton::clicked, this, &ViewSettingsWidget::alarmSetClicked);
    connect(ui->tagHistoryN, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &ViewSettingsWidget::tagHistoryNumberValueChanged);
    if (view) {
        connect(view, &ViewSettings::showSave, this, &ViewSettingsWidget::showSave);
        connect(view, &ViewSettings::showGO, this, &ViewSettingsWidget::showOriginGrid);
        connect(view, &ViewSettings::setFloorPlanPic, this, &ViewSettingsWidget::getFloorPlanPic);
    }
    if (client) {
        connect(client, &RTLSClient::enableFiltering, this, &ViewSettingsWidget::enableFiltering);
        // Logging can end without the panel asking (the link went away).
        connect(client, &RTLSClient::loggingStopped, this, &ViewSettingsWidget::engineStoppedLogging);
    }
    connect(ui->logging_pb, &QAbstractButton::clicked, this, &ViewSettingsWidget::loggingClicked);
    connect(ui->pushButton, &QAbstractButton::clicked, this, &ViewSettingsWidget::on_pushButton_clicked);

    // Every IPv4 address of the PC, the network ones first: a device can
    // reach the listener on any of them.
    ui->ip_address->addItems(localIpv4Addresses(QNetworkInterface::allAddresses()));
    ui->ip_address->setToolTip(tr("The listener accepts connections on all of these addresses."));

    m_loggingActive = false;
    showLoggingDisabled();

    ui->connect_pb->setEnabled(true);
    ui->comPort->setEnabled(true);
    setUpDeviceLink();

    m_restartProgram = QCoreApplication::applicationFilePath();
    m_restartArguments = QCoreApplication::arguments().mid(1);

    StationContext::connectReady(this, &ViewSettingsWidget::onReady);

    listOpenablePorts();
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
}

GraphicsWidget *ViewSettingsWidget::graphicsWidget() const
{
    return m_scene;
}

void ViewSettingsWidget::listOpenablePorts()
{
    // A port another program holds cannot be opened and is left out until
    // the first refresh of the port list.
    for (const QSerialPortInfo &info : QSerialPortInfo::availablePorts()) {
        QSerialPort port(info);
        if (port.open(QIODevice::ReadWrite)) {
            ui->comPort->addItem(info.portName());
            port.close();
        }
    }
}

void ViewSettingsWidget::onReady()
{
    m_propertyMapper = new QPropertyDataWidgetMapper(StationContext::viewSettings(), this);
    m_propertyMapper->addMapping(ui->gridWidth_sb, QStringLiteral("gridWidth"));
    m_propertyMapper->addMapping(ui->gridHeight_sb, QStringLiteral("gridHeight"));
    m_propertyMapper->addMapping(ui->floorplanFlipX_cb, QStringLiteral("floorplanFlipX"), "checked");
    m_propertyMapper->addMapping(ui->floorplanFlipY_cb, QStringLiteral("floorplanFlipY"), "checked");
    m_propertyMapper->addMapping(ui->gridShow, QStringLiteral("showGrid"), "checked");
    m_propertyMapper->addMapping(ui->showOrigin, QStringLiteral("showOrigin"), "checked");
    m_propertyMapper->addMapping(ui->floorplanXOff_sb, QStringLiteral("floorplanXOffset"));
    m_propertyMapper->addMapping(ui->floorplanYOff_sb, QStringLiteral("floorplanYOffset"));
    m_propertyMapper->addMapping(ui->floorplanXScale_sb, QStringLiteral("floorplanXScale"));
    m_propertyMapper->addMapping(ui->floorplanYScale_sb, QStringLiteral("floorplanYScale"));
    m_propertyMapper->toFirst();

    // Ticks go to the view settings at once; spin boxes when editing ends.
    for (QAbstractButton *tick : { static_cast<QAbstractButton *>(ui->floorplanFlipX_cb),
                                   static_cast<QAbstractButton *>(ui->floorplanFlipY_cb),
                                   static_cast<QAbstractButton *>(ui->gridShow),
                                   static_cast<QAbstractButton *>(ui->showOrigin) })
        connect(tick, &QAbstractButton::clicked, m_propertyMapper, &QPropertyDataWidgetMapper::submit);

    if (SerialConnection *serial = StationContext::serialConnection()) {
        connect(serial, &SerialConnection::connectionStateChanged, this,
                &ViewSettingsWidget::connectionStateChanged);
    }

    ui->showTagHistory->setChecked(true);
    showModeWidgets(false);
    ui->tabWidget->setCurrentIndex(ui->tabWidget->indexOf(ui->config_tab));

    if (GraphicsWidget *widget = m_scene.data()) {
        widget->zone1Value(ui->zone1->value());
        widget->zone2Value(ui->zone2->value());
        widget->setAlarm(ui->inAlarm->isChecked(), ui->outAlarm->isChecked());
    }

    // The engine keeps its own start filter: the selection below is only
    // shown, and the slot is connected after it.
    ui->filtering->setEnabled(false);
    if (RTLSClient *client = StationContext::client())
        ui->filtering->addItems(client->filterNames());
    ui->filtering->setCurrentIndex(2);
    connect(ui->filtering, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &ViewSettingsWidget::updateLocationFilter);
    addSolverChoice();
    new PublishPanel(ui->publishGroup, StationContext::publisher(), this);
    if (const QWidget *solver = findChild<QWidget *>(QStringLiteral("solver_cb")))
        ui->publishGroup->move(ui->publishGroup->x(), solver->geometry().bottom() + 12);

    startDeviceLink();
}

// --- floor plan ------------------------------------------------------------

void ViewSettingsWidget::floorplanOpenClicked()
{
    ViewSettings *view = StationContext::viewSettings();
    if (m_floorplanLoaded) {
        // The plan goes for good: no image and no path, so nothing is
        // loaded at the next start either. Its placement stays in the
        // boxes for the plan opened next.
        view->setShowFloorplan(false);
        view->setFloorplanPath(QStringLiteral(""));
        view->setFloorplanPixmap(QPixmap());
        m_floorplanLoaded = false;
        ui->floorplanOpen_pb->setText(tr("Open"));
        ui->floorplanPath_lb->setText(QString());
        return;
    }

    const QString path = QFileDialog::getOpenFileName(this, tr("Open Bitmap"), QString(),
                                                      tr("Image (*.png *.jpg *.jpeg *.bmp)"));
    if (path.isEmpty())
        return;
    if (loadFloorplanPicture(path) == 0) {
        // A placement that cannot show an image (a zero scale, left by an
        // older version's "Clear" or by a forgotten placement, which the
        // scale boxes show at their smallest value) starts over at 100
        // pixels per metre with the origin at the image's corner.
        if (view->floorplanXScale() <= ui->floorplanXScale_sb->minimum()
            || view->floorplanYScale() <= ui->floorplanYScale_sb->minimum()) {
            view->setFloorplanXScale(kDefaultFloorplanScale);
            view->setFloorplanYScale(kDefaultFloorplanScale);
            view->setFloorplanXOffset(0.0);
            view->setFloorplanYOffset(0.0);
            ui->floorplanXScale_sb->setValue(kDefaultFloorplanScale);
            ui->floorplanYScale_sb->setValue(kDefaultFloorplanScale);
            ui->floorplanXOff_sb->setValue(0);
            ui->floorplanYOff_sb->setValue(0);
        }
        view->setShowFloorplan(true);
        view->setFloorplanPath(path);
        ui->floorplanOpen_pb->setText(tr("Clear"));
        return;
    }
    // Nothing was loaded: the plan shown before (if any) stays, and so does
    // the button.
    QMessageBox box(QMessageBox::Warning, tr("Floor plan"), floorplanProblem(path), QMessageBox::NoButton, this);
    box.addButton(tr("Close"), QMessageBox::AcceptRole);
    box.exec();
}

QString ViewSettingsWidget::floorplanProblem(const QString &path)
{
    if (!QFileInfo::exists(path))
        return tr("The floor plan %1 does not exist.").arg(QDir::toNativeSeparators(path));
    return tr("The floor plan %1 is not an image that can be shown.").arg(QDir::toNativeSeparators(path));
}

int ViewSettingsWidget::loadFloorplanPicture(const QString &path)
{
    QPixmap pixmap(path);
    if (pixmap.isNull()) {
        qCDebug(lcSettings) << "Floor plan image could not be loaded:" << path;
        return -1;
    }
    ui->floorplanPath_lb->setText(QFileInfo(path).fileName());
    StationContext::viewSettings()->setFloorplanPixmap(pixmap);
    m_floorplanLoaded = true;
    ui->floorplanOpen_pb->setText(tr("Clear"));
    return 0;
}

void ViewSettingsWidget::getFloorPlanPic()
{
    const QString path = StationContext::viewSettings()->floorplanPath();
    if (loadFloorplanPicture(path) == 0 || path.isEmpty())
        return;
    // The saved plan is gone or damaged: said in the status bar (a box
    // would hold up the start), and the panel offers "Open" again.
    // The scene's window is the station's main window.
    if (auto *window = m_scene ? qobject_cast<QMainWindow *>(m_scene->window()) : nullptr)
        window->statusBar()->showMessage(floorplanProblem(path));
    StationContext::viewSettings()->setShowFloorplan(false);
}

// --- view tools --------------------------------------------------------------

void ViewSettingsWidget::originClicked()
{
    GraphicsView *view = m_scene ? m_scene->graphicsView() : nullptr;
    if (!view)
        return;
    auto *tool = new OriginTool(this);
    connect(tool, &AbstractTool::done, tool, &QObject::deleteLater);
    view->setTool(tool);
}

void ViewSettingsWidget::scaleClicked()
{
    GraphicsView *view = m_scene ? m_scene->graphicsView() : nullptr;
    if (!view)
        return;
    AbstractTool *tool = nullptr;
    if (sender() == ui->scaleX_pb)
        tool = new ScaleTool(ScaleTool::XAxis, this);
    else if (sender() == ui->scaleY_pb)
        tool = new ScaleTool(ScaleTool::YAxis, this);
    if (tool)
        connect(tool, &AbstractTool::done, tool, &QObject::deleteLater);
    // From anywhere else no tool is made, which ends the view's current one.
    view->setTool(tool);
}

// --- grid, origin and saving -----------------------------------------------

void ViewSettingsWidget::gridShowClicked()
{
    StationContext::viewSettings()->setShowGrid(ui->gridShow->isChecked());
}

void ViewSettingsWidget::originShowClicked()
{
    StationContext::viewSettings()->setShowOrigin(ui->showOrigin->isChecked());
}

void ViewSettingsWidget::showOriginGrid(bool orig, bool grid)
{
    ui->gridShow->setChecked(grid);
    ui->showOrigin->setChecked(orig);
}

void ViewSettingsWidget::saveFPClicked()
{
    StationContext::viewSettings()->setSaveFP(ui->saveFP->isChecked());
    if (ui->saveFP->isChecked())
        emit saveViewSettings();
}

void ViewSettingsWidget::showSave(bool b)
{
    ui->saveFP->setChecked(b);
}

// --- tag history and tables --------------------------------------------------

void ViewSettingsWidget::tagHistoryShowClicked()
{
    if (GraphicsWidget *widget = m_scene.data())
        widget->setShowTagHistory(ui->showTagHistory->isChecked());
}

void ViewSettingsWidget::tagHistoryNumberValueChanged(int v)
{
    if (GraphicsWidget *widget = m_scene.data())
        widget->tagHistoryNumber(v);
}

void ViewSettingsWidget::setTagHistory(int h)
{
    ui->tagHistoryN->setValue(h);
}

void ViewSettingsWidget::tagAncTableShowClicked()
{
    if (GraphicsWidget *widget = m_scene.data())
        widget->setShowTagAncTable(ui->showAnchorTable->isChecked(), ui->showTagTable->isChecked(),
                                   ui->showAnchorTagCorrectionTable->isChecked());
}

// --- display mode ------------------------------------------------------------

void ViewSettingsWidget::showModeWidgets(bool geoFencing)
{
    ui->showTagHistory->setEnabled(!geoFencing);
    ui->tagHistoryN->setEnabled(!geoFencing);
    for (QWidget *w : {static_cast<QWidget *>(ui->zone1), static_cast<QWidget *>(ui->zone2),
                       static_cast<QWidget *>(ui->label_z1), static_cast<QWidget *>(ui->label_z2),
                       static_cast<QWidget *>(ui->outAlarm), static_cast<QWidget *>(ui->inAlarm)})
        w->setEnabled(geoFencing);
}

void ViewSettingsWidget::showGeoFencingModeClicked()
{
    const bool geoFencing = ui->showGeoFencingMode->isChecked();
    if (GraphicsWidget *widget = m_scene.data())
        widget->showGeoFencingMode(geoFencing);
    showModeWidgets(geoFencing);
    ui->showNavigationMode->setChecked(!geoFencing);
}

void ViewSettingsWidget::showNavigationModeClicked()
{
    ui->showGeoFencingMode->setChecked(!ui->showNavigationMode->isChecked());
    showGeoFencingModeClicked();
}

void ViewSettingsWidget::alarmSetClicked()
{
    if (GraphicsWidget *widget = m_scene.data())
        widget->setAlarm(ui->inAlarm->isChecked(), ui->outAlarm->isChecked());
}

void ViewSettingsWidget::keepZonesOrdered()
{
    // Zone 1 is the inner zone: each box stops one step short of the other,
    // so the circles and the ring colours always agree.
    const double step = std::pow(10.0, -ui->zone1->decimals());
    ui->zone1->setMaximum(ui->zone2->value() - step);
    ui->zone2->setMinimum(ui->zone1->value() + step);
}

void ViewSettingsWidget::zone1ValueChanged(double v)
{
    if (GraphicsWidget *widget = m_scene.data())
        widget->zone1Value(v);
}

void ViewSettingsWidget::zone2ValueChanged(double v)
{
    if (GraphicsWidget *widget = m_scene.data())
        widget->zone2Value(v);
}

void ViewSettingsWidget::zone1EditFinished()
{
    zone1ValueChanged(ui->zone1->value());
}

void ViewSettingsWidget::zone2EditFinished()
{
    zone2ValueChanged(ui->zone2->value());
}

// --- location filter and logging ---------------------------------------------

void ViewSettingsWidget::updateLocationFilter(int index)
{
    if (RTLSClient *client = StationContext::client())
        client->setLocationFilter(index);
}

// The position solver, on the "System" tab with the filter choice: the
// panel's fixed width leaves no room beside the filter, so the choice takes
// a row of its own below the tab's last one, aligned with the filter. The
// choice is kept in the per-user settings and given to the engine at once.
void ViewSettingsWidget::addSolverChoice()
{
    RTLSClient *client = StationContext::client();
    if (!client)
        return;
    QWidget *tab = ui->filtering->parentWidget();
    int lowest = 0;
    for (const QWidget *child : tab->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (child != ui->publishGroup) // placed below the solver afterwards
            lowest = std::max(lowest, child->geometry().bottom());
    }
    const QRect filterGeometry = ui->filtering->geometry();
    const int top = lowest + 9;
    auto *label = new QLabel(tr("Solver:"), tab);
    label->setObjectName(QStringLiteral("solver_lb"));
    label->setGeometry(10, top, filterGeometry.left() - 12, filterGeometry.height());
    auto *choice = new QComboBox(tab);
    choice->setObjectName(QStringLiteral("solver_cb"));
    choice->addItems(RTLSClient::solverNames());
    choice->setToolTip(tr("Sphere: three or four anchors, the shortest ranges.\n"
                          "Least squares: every anchor, blocked ranges dropped, "
                          "with an accuracy radius per position."));
    choice->setGeometry(filterGeometry.left(), top, 131, filterGeometry.height());
    // The open list shows the names in full.
    choice->view()->setMinimumWidth(choice->view()->sizeHintForColumn(0) + 8);
    const int saved = QSettings().value(QLatin1String(kSolverSettingsKey), 0).toInt();
    choice->setCurrentIndex(saved >= 0 && saved < choice->count() ? saved : 0);
    client->setSolver(SolverKind(choice->currentIndex()));
    connect(choice, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [](int index) {
        if (RTLSClient *engine = StationContext::client())
            engine->setSolver(SolverKind(index));
        QSettings().setValue(QLatin1String(kSolverSettingsKey), index);
    });
    label->show();
    choice->show();
}

void ViewSettingsWidget::enableFiltering()
{
    ui->filtering->setEnabled(true);
}

void ViewSettingsWidget::showLoggingDisabled()
{
    ui->logging_pb->setText(tr("Start"));
    ui->label_logingstatus->setText(tr("Logging disabled."));
    ui->label_logfile->setText(QString());
}

void ViewSettingsWidget::loggingClicked()
{
    RTLSClient *client = StationContext::client();
    if (!client)
        return;
    if (!m_loggingActive) {
        // A log file that cannot be opened leaves logging off, and the panel
        // says so instead of claiming it is on.
        if (!client->startLogging(QString())) {
            qCDebug(lcSettings) << "Logging could not be started";
            showLoggingDisabled();
            return;
        }
        m_loggingActive = true;
        ui->logging_pb->setText(tr("Stop"));
        ui->label_logingstatus->setText(tr("Logging enabled."));
        ui->label_logfile->setText(client->logFileName());
        return;
    }
    client->stopLogging();
    showLoggingDisabled();
    // Only the tick: the stored flag still decides the next save.
    ui->saveFP->setChecked(false);
    m_loggingActive = false;
}

void ViewSettingsWidget::engineStoppedLogging()
{
    if (!m_loggingActive)
        return;
    showLoggingDisabled();
    ui->saveFP->setChecked(false);
    m_loggingActive = false;
}

// --- anchor icon size ----------------------------------------------------------

bool ViewSettingsWidget::connectToPort(const QString &portName)
{
    updateDeviceList();
    const int index = ui->comPort->findText(portName);
    if (index < 0)
        return false;
    ui->comPort->setCurrentIndex(index);
    ui->connect_pb->click();
    return true;
}

bool ViewSettingsWidget::listenOnTcpPort(quint16 port)
{
    if (!ui->socket_pb->isEnabled())
        return false;
    ui->tcp_port->setText(QString::number(port));
    ui->socket_pb->click();
    return true;
}

void ViewSettingsWidget::setLinetext(QString s)
{
    ui->tag_size->setText(s);
}

void ViewSettingsWidget::setRestartCommand(const QString &program, const QStringList &arguments)
{
    m_restartProgram = program;
    m_restartArguments = arguments;
}

void ViewSettingsWidget::on_pushButton_clicked()
{
    // A disc from a millimetre to ten metres; anything else (letters, zero,
    // a disc that would cover the view) is refused before a file is touched.
    bool isNumber = false;
    const float size = ui->tag_size->text().toFloat(&isNumber);
    if (!isNumber || !(size > 0.0f) || size > kMaxAnchorIconSize) {
        QMessageBox box(QMessageBox::Warning, tr("Warning"),
                        tr("The anchor icon size must be a number of metres above 0 and at most %1.")
                            .arg(double(kMaxAnchorIconSize)),
                        QMessageBox::NoButton, this);
        box.addButton(tr("Close"), QMessageBox::AcceptRole);
        box.exec();
        return;
    }
    const QString path = QLatin1String(kTagConfigPath);

    // On a first start the tag configuration file does not exist yet (it is
    // written at exit), and the size would have nowhere to go: the button
    // would silently do nothing. The station's current tag configuration is
    // written first, so the size is set at once. An empty file is never made.
    if (!QFile::exists(path)) {
        if (m_scene)
            m_scene->saveConfigFile(path);
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite | QIODevice::ExistingOnly)) {
        reportFileError(path, file.errorString());
        return;
    }
    QDomDocument document;
    if (!document.setContent(&file)) {
        file.close();
        return;
    }
    file.close();

    bool sizeSet = false;
    const QDomElement root = document.documentElement();
    if (root.tagName() == QLatin1String("config")) {
        QDomElement tagConfig = root.firstChildElement(QStringLiteral("tag_cfg"));
        if (!tagConfig.isNull()) {
            tagConfig.setAttribute(QStringLiteral("size"), tagSizeText(size));
            sizeSet = true;
        }
    }

    // Written whole or not at all, so an interrupted write keeps the old file.
    QSaveFile out(path);
    if (out.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        QTextStream stream(&out);
        document.save(stream, 1);
        stream.flush();
        if (!out.commit())
            reportFileError(path, out.errorString());
    } else {
        reportFileError(path, out.errorString());
    }

    if (sizeSet) {
        if (m_scene)
            m_scene->setTagSize(size);
        setLinetext(tagSizeText(size));
    }
    qCDebug(lcSettings, "Tag configuration written");

    QMessageBox box(QMessageBox::NoIcon, tr("Information"),
                    tr("Click YES button to restart and take effect"),
                    QMessageBox::Yes | QMessageBox::No);
    if (box.exec() == QMessageBox::Yes)
        restartStation();
}

void ViewSettingsWidget::restartStation()
{
    // The new instance reads the configuration files as it starts. Were they
    // written by the exit path, that write could overlap its reading. So the
    // exit-time save is done here, to completion (files closed), before the
    // new instance is started, and the exit path then writes nothing more.
    emit restartPending(true);
    if (!QProcess::startDetached(m_restartProgram, m_restartArguments, QDir::currentPath())) {
        // Nothing replaces this instance: it keeps running and saves at exit.
        qCDebug(lcSettings) << "Restart failed: cannot start" << m_restartProgram;
        emit restartPending(false);
        return;
    }
    QCoreApplication::exit(0);
}

#include "app/main_window.h"
#include "ui_main_window.h"

#include <QAction>
#include <QApplication>
#include <QDebug>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolBar>

#include "config/view_config_file.h"
#include "display/graphics_view.h"
#include "display/graphics_widget.h"
#include "display/minimap_view.h"
#include "app/connection_widget.h"
#include "app/last_session.h"
#include "location/location_engine.h"
#include "config/view_settings.h"
#include "settings/view_settings_widget.h"
#include "vela_version.h"
#include "app/app_logging.h"

namespace {
// The working folder's configuration files. They are one set per process:
// relative to the current directory, which is the station's working folder
// (one station per folder, held by the working-folder lock).
const char kViewConfigPath[] = "./VELAview_config.xml";
const char kTagConfigPath[] = "./VELAtag_config.xml";
const char kAnchorConfigPath[] = "./VELAanc_config.xml";
const char kSettingsGroup[] = "MainWindow";
const char kStateKey[] = "window-state";
const char kGeometryKey[] = "window-geometry";
} // namespace

MainWindow::MainWindow(const StationParts &parts, QWidget *parent)
    : QMainWindow(parent)
    , ui(new Ui::MainWindow)
    , m_parts(parts)
{
    ui->setupUi(this);
    // The minimap works on this window's scene.
    ui->minimap->setMainView(ui->graphicsWidget->graphicsView());

    // The spacer pushes the connection panel to the right end of the bar.
    QWidget *spacer = new QWidget(this);
    spacer->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Minimum);
    ui->mainToolBar->addWidget(spacer);

    ui->viewMenu->addAction(ui->viewSettings_dw->toggleViewAction());
    ui->viewMenu->addAction(ui->minimap_dw->toggleViewAction());
    QAction *centre = ui->viewMenu->addAction(tr("Centre on anchors"));
    centre->setObjectName(QStringLiteral("centreOnAnchors_action"));
    connect(centre, &QAction::triggered, this,
            [this] { graphicsWidget()->centreOnShownAnchors(); });

    m_connectionWidget = new ConnectionWidget(parts.link, this);
    ui->mainToolBar->addWidget(m_connectionWidget);

    connect(qApp, &QCoreApplication::aboutToQuit, this, &MainWindow::saveSettings);

    // The form already put the action into the menu; adding it again keeps
    // one entry.
    ui->helpMenu->addAction(ui->actionAbout);
    connect(ui->actionAbout, &QAction::triggered, this, &MainWindow::onAboutAction);

    // Both docks stay closed until the saved window state is restored.
    ui->viewSettings_dw->close();
    ui->minimap_dw->close();

    connect(ui->minimap_dw->toggleViewAction(), &QAction::triggered, this,
            &MainWindow::onMiniMapView);
    connect(parts.link, &LinkManager::connectionStateChanged, this,
            &MainWindow::connectionStateChanged);

    // The networked device stays named at the status bar's right end while
    // it is connected: the messages on the left move on (the engine names
    // the reporting device as soon as its first report is in).
    m_tcpDeviceLabel = new QLabel(this);
    m_tcpDeviceLabel->setObjectName(QStringLiteral("tcpDevice_lb"));
    m_tcpDeviceLabel->hide();
    statusBar()->addPermanentWidget(m_tcpDeviceLabel);
    LinkManager *link = parts.link;
    connect(link, &LinkManager::tcpDeviceConnected, this, [this](const QString &peer) {
        m_tcpDeviceLabel->setText(tr("TCP device %1").arg(peer));
        m_tcpDeviceLabel->show();
    });
    connect(link, &LinkManager::tcpDeviceDisconnected, this, [this](const QString &) {
        // A replacing device names itself right after.
        m_tcpDeviceLabel->clear();
        m_tcpDeviceLabel->hide();
    });

    // A first start opens at half the screen; a saved geometry replaces it
    // in start().
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        resize(screen->virtualGeometry().size() / 2);
}

MainWindow::~MainWindow()
{
    delete ui;
}

GraphicsWidget *MainWindow::graphicsWidget()
{
    return ui->graphicsWidget;
}

ViewSettingsWidget *MainWindow::settingsPanel()
{
    return ui->viewSettings_w;
}

void MainWindow::start()
{
    // The scene reads the engine's anchor table; the view, the minimap and
    // the panel work on the view settings, the panel on the link, the
    // engine and the publisher too.
    ui->graphicsWidget->graphicsView()->setViewSettings(m_parts.viewSettings);
    ui->graphicsWidget->setEngine(m_parts.engine);
    ui->minimap->setViewSettings(m_parts.viewSettings);
    ui->viewSettings_w->attach(m_parts, ui->graphicsWidget);
    m_connectionWidget->start();
    // Without a serial port there is no link to wait for: the window shows
    // the manager's state (disconnected) at once.
    LinkManager *link = m_parts.link;
    if (link->portNames().isEmpty())
        connectionStateChanged(link->connectionState());

    connect(ui->graphicsWidget, &GraphicsWidget::setTagHistory, ui->viewSettings_w,
            &ViewSettingsWidget::setTagHistory);
    connect(ui->graphicsWidget, &GraphicsWidget::forgetAfterChanged, ui->viewSettings_w,
            &ViewSettingsWidget::setForgetAfter);
    connect(ui->graphicsWidget, &GraphicsWidget::tagSizeTextChanged, ui->viewSettings_w,
            &ViewSettingsWidget::setLinetext);
    connect(ui->viewSettings_w, &ViewSettingsWidget::saveViewSettings, this,
            &MainWindow::saveViewConfigSettings);

    loadSettings();

    // Whatever the saved state said, the settings dock is open after start-up.
    ui->viewSettings_dw->show();
    ui->mainToolBar->show();

    // Without a saved layout the dock would open at its smallest width, too
    // narrow for the panel's widgets: give it the panel's own width.
    if (!QSettings().contains(
            QStringLiteral("%1/%2").arg(QLatin1String(kSettingsGroup), QLatin1String(kStateKey))))
        resizeDocks({ui->viewSettings_dw}, {ui->viewSettings_w->sizeHint().width()},
                    Qt::Horizontal);
}

QMenu *MainWindow::createPopupMenu()
{
    QMenu *menu = new QMenu();
    menu->addAction(ui->viewSettings_dw->toggleViewAction());
    menu->addAction(ui->minimap_dw->toggleViewAction());
    return menu;
}

void MainWindow::connectionStateChanged(LinkManager::ConnectionState state)
{
    switch (state) {
    case LinkManager::Connecting:
        statusBar()->showMessage(tr("Connecting to Tag/Anchor..."));
        break;
    case LinkManager::Connected: {
        // An open port is not a device: what the manager knows of it.
        qCDebug(lcApp, "Connection open");
        statusBar()->showMessage(m_parts.link->deviceAnswerText());
        // The port is shown again at the next start, connected or not then.
        LastSession session = readLastSession();
        const LastSession now = currentSession(*m_parts.link, m_parts.publisher, session);
        if (now.openAtClose == LastSession::Device::Serial
            && now.serialPort != session.serialPort) {
            session.serialPort = now.serialPort;
            writeLastSession(session);
        }
        break;
    }
    case LinkManager::Disconnected:
        qCDebug(lcApp, "Connection disconnected");
        statusBar()->showMessage(tr("Connection disconnected."));
        break;
    case LinkManager::ConnectionFailed:
        // Only the status: what the user changed since the last save (anchor
        // coordinates, corrections, labels, the view, the window's place)
        // stays as it is.
        statusBar()->showMessage(tr("Connection failed."));
        break;
    default:
        break;
    }

    // Statistics start with the first settled state.
    if (state != LinkManager::Connecting)
        m_parts.engine->setStatsEnabled(true);

    ui->mainToolBar->show();
}

void MainWindow::statusBarMessage(QString status)
{
    statusBar()->showMessage(status);
}

void MainWindow::deviceIdentified(DeviceRole role, qint64 id)
{
    switch (role) {
    case DeviceRole::Anchor:
        statusBarMessage(tr("Connected to Anchor ID %1.").arg(id));
        break;
    case DeviceRole::Tag:
        statusBarMessage(tr("Connected to Tag ID %1.").arg(id));
        break;
    case DeviceRole::Listener:
        statusBarMessage(tr("Connected to Listener ID %1.").arg(id));
        break;
    }
}

void MainWindow::onAboutAction()
{
    QMessageBox::about(this, tr("About"),
                       tr("<b>VELA Display</b><br>"
                          "Version %1<br>"
                          "UWB real-time location display and control station. "
                          "Copyright Corvanta. corvanta.example")
                           .arg(QLatin1String(VELA_VERSION)));
}

void MainWindow::onMiniMapView()
{
    // The minimap shows the floor plan only; without one there is nothing to
    // show, whether the user meant to open the dock or to close it.
    if (!m_parts.viewSettings->floorplanPath().isEmpty())
        return;
    ui->minimap_dw->close();
    QMessageBox::warning(nullptr, tr("Error"),
                         tr("No floorplan loaded. Please upload floorplan to use mini-map."));
}

void MainWindow::onAnchorConfigAction()
{
    ui->mainToolBar->show();
}

void MainWindow::loadSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    const QVariant state = settings.value(QLatin1String(kStateKey));
    if (state.isValid() && state.canConvert<QByteArray>())
        restoreState(state.toByteArray(), 0);
    const QVariant geometry = settings.value(QLatin1String(kGeometryKey));
    if (geometry.isValid() && geometry.canConvert<QByteArray>())
        restoreGeometry(geometry.toByteArray());
    else
        showMaximized();
    settings.endGroup();

    const QString viewPath = QLatin1String(kViewConfigPath);
    const QString tagPath = QLatin1String(kTagConfigPath);
    const QString anchorPath = QLatin1String(kAnchorConfigPath);
    m_unreadableFiles.add(viewPath, tr("view configuration"), loadViewConfigFile(viewPath));
    QString tagSizeNote;
    m_unreadableFiles.add(tagPath, tr("tag configuration"),
                          graphicsWidget()->loadConfigFile(tagPath, &tagSizeNote));
    const AnchorFileContents anchors = m_parts.engine->loadAnchorConfig(anchorPath);
    if (anchors.status == AnchorFileContents::Status::Unreadable)
        m_unreadableFiles.add(anchorPath, tr("anchor configuration"),
                              ConfigFileProblem{anchors.reason, anchors.line, anchors.column});
    reportAnchorFileNotes(anchorPath, anchors);
    // A disc size that is none: in the log and the status bar.
    if (!tagSizeNote.isEmpty()) {
        qCWarning(lcApp).noquote() << tagSizeNote;
        statusBar()->showMessage(tagSizeNote);
    }
    if (!m_unreadableFiles.isEmpty()) {
        // Once the window is up: the dialog belongs on top of it.
        QMetaObject::invokeMethod(this, &MainWindow::showUnreadableFiles, Qt::QueuedConnection);
    }
}

void MainWindow::showUnreadableFiles()
{
    qCWarning(lcApp).noquote() << m_unreadableFiles.dialogText();
    // Not modal: the station runs on while the box is open.
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Configuration file cannot be read"),
                                m_unreadableFiles.dialogText(), QMessageBox::Close, this);
    box->setObjectName(QStringLiteral("unreadableConfig_box"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::NonModal);
    box->show();
}

void MainWindow::reportAnchorFileNotes(const QString &path, const AnchorFileContents &contents)
{
    if (contents.notes.isEmpty())
        return;
    // Each note is in the log already (the engine writes them there); the
    // status bar names the first and counts the rest.
    const QString first = anchorFileNoteText(path, contents.notes.first());
    if (contents.notes.size() == 1)
        statusBar()->showMessage(first);
    else
        statusBar()->showMessage(
            tr("%1 (%n more in the log)", nullptr, int(contents.notes.size() - 1)).arg(first));
}

bool MainWindow::mayWrite(const QString &path)
{
    QString message;
    const bool may = m_unreadableFiles.prepareSave(path, &message);
    if (!message.isEmpty()) {
        qCWarning(lcApp).noquote() << message;
        statusBar()->showMessage(message);
    }
    return may;
}

void MainWindow::saveSettings()
{
    QSettings settings;
    settings.beginGroup(QLatin1String(kSettingsGroup));
    settings.setValue(QLatin1String(kStateKey), saveState(0));
    settings.setValue(QLatin1String(kGeometryKey), saveGeometry());
    settings.endGroup();

    // The device and the publishing that are on now, resumed at the next
    // start.
    writeLastSession(currentSession(*m_parts.link, m_parts.publisher, readLastSession()));

    saveViewConfigFile(QLatin1String(kViewConfigPath), viewConfigSectionName());
    if (mayWrite(QLatin1String(kTagConfigPath)))
        graphicsWidget()->saveConfigFile(QLatin1String(kTagConfigPath));
    if (mayWrite(QLatin1String(kAnchorConfigPath)))
        m_parts.engine->saveAnchorConfig(QLatin1String(kAnchorConfigPath));
}

void MainWindow::saveViewConfigSettings()
{
    saveViewConfigFile(QLatin1String(kViewConfigPath), viewConfigSectionName());
}

ConfigFileProblem MainWindow::loadViewConfigFile(const QString &path)
{
    const ViewConfigContent content = readViewConfigFile(path);
    applySiteChoices(content);
    ViewSettings *view = m_parts.viewSettings;
    for (const ViewConfigSection &section : content.sections) {
        view->setGridWidth(section.gridWidth);
        view->setGridHeight(section.gridHeight);
        view->setShowGrid(section.showGrid);
        view->setShowOrigin(section.showOrigin);
        view->setFloorplanPath(section.floorplanPath);
        view->setFloorplanXOffset(section.offsetX);
        view->setFloorplanYOffset(section.offsetY);
        view->setFloorplanXScale(section.scaleX);
        view->setFloorplanYScale(section.scaleY);
        view->floorplanFlipX(section.flipX);
        view->floorplanFlipY(section.flipY);
        // Makes the settings panel load the image named by the path.
        view->requestFloorPlanPic();
        view->setSaveFP(section.saveFP);
    }
    return content.problem;
}

void MainWindow::applySiteChoices(const ViewConfigContent &content)
{
    const SiteChoices &site = content.site;
    // Read before the anchor file, whose anchors the scene then shows as
    // chosen. A first start (no view saved yet) shows every anchor; a file
    // from before the choice was kept shows those the anchor file named.
    if (site.anchorsSaved)
        graphicsWidget()->setShownAnchorSlots(site.shownAnchors);
    else if (content.sections.isEmpty() && content.problem.reason.isEmpty())
        graphicsWidget()->showEveryAnchor();
    if (!settingsPanel()->applySiteChoices(site)) {
        qCWarning(lcApp).noquote() << "unknown position filter" << site.filter
                                   << "in the view configuration; the engine chooses";
        statusBar()->showMessage(
            tr("The saved position filter \"%1\" is unknown; the station chooses one.")
                .arg(site.filter));
    }
}

SiteChoices MainWindow::currentSiteChoices()
{
    SiteChoices site = settingsPanel()->siteChoices();
    site.anchorsSaved = true;
    site.shownAnchors = graphicsWidget()->shownAnchorSlots();
    return site;
}

void MainWindow::saveViewConfigFile(const QString &path, const QString &section)
{
    if (!mayWrite(path))
        return;
    const ViewSettings *view = m_parts.viewSettings;
    ViewConfigSection values;
    values.gridWidth = view->gridWidth();
    values.gridHeight = view->gridHeight();
    values.showGrid = view->showGrid();
    values.showOrigin = view->showOrigin();
    values.saveFP = view->saveFP();
    values.flipX = view->floorplanFlipX();
    values.flipY = view->floorplanFlipY();
    values.scaleX = view->floorplanXScale();
    values.scaleY = view->floorplanYScale();
    values.offsetX = view->floorplanXOffset();
    values.offsetY = view->floorplanYOffset();
    values.floorplanPath = view->floorplanPath();
    writeViewConfigFile(path, section, values, currentSiteChoices());
}

#include "app/rtls_display_application.h"

#include <QLocale>
#include <QMessageBox>

#include "app/main_window.h"
#include "app/station_replay.h"
#include "app/station_translation.h"
#include "display/graphics_widget.h"
#include "engine/engine_assembly.h"
#include "engine/station_parts.h"
#include "link/link_manager.h"
#include "link/user_alert.h"
#include "location/location_engine.h"
#include "config/view_settings.h"
#include "publish/mqtt_publisher.h"

namespace {
// Engine notices become modal message boxes with no parent window.
void showAlertBox(const UserAlert &alert)
{
    QMessageBox box(alert.kind == AlertKind::Critical ? QMessageBox::Critical
                                                      : QMessageBox::Warning,
                    alert.title, alert.text, QMessageBox::NoButton);
    if (alert.button.isEmpty())
        box.addButton(QMessageBox::Ok);
    else
        box.addButton(alert.button, QMessageBox::AcceptRole);
    box.exec();
}
} // namespace

RTLSDisplayApplication::RTLSDisplayApplication(int &argc, char **argv,
                                               std::function<bool()> beforeBuilding)
    : QApplication(argc, argv)
{
    // Before anything shows text: the window's forms take the translation
    // when they are built, and the command line's messages are translated.
    installStationTranslation(this, QLocale::system());
    // A command line the station refuses reads and writes nothing.
    if (beforeBuilding && !beforeBuilding())
        return;
    setUserAlertHandler(showAlertBox);

    setOrganizationName(QStringLiteral("Corvanta"));
    setOrganizationDomain(QStringLiteral("corvanta.example"));
    setApplicationName(QStringLiteral("VELADisplay"));

    m_viewSettings = new ViewSettings(this);
    // The connection manager and the location engine, wired to each other.
    m_engine = new EngineAssembly(this);
    LocationEngine *client = m_engine->client();
    LinkManager *connection = m_engine->connection();
    StationParts parts;
    parts.link = connection;
    parts.engine = client;
    parts.publisher = m_engine->publisher();
    parts.viewSettings = m_viewSettings;
    m_mainWindow = new MainWindow(parts);

    GraphicsWidget *scene = m_mainWindow->graphicsWidget();
    connect(client, &LocationEngine::anchorChanged, scene, &GraphicsWidget::anchorChanged);
    connect(client, &LocationEngine::tagUpdate, scene, &GraphicsWidget::applyTagUpdate);
    connect(client, &LocationEngine::deviceIdentified, m_mainWindow, &MainWindow::deviceIdentified);
    // A new anchor table is framed in the view: every anchor shown.
    connect(client, &LocationEngine::anchorsReplaced, scene, &GraphicsWidget::centreOnShownAnchors);
    connect(connection, &LinkManager::statusBarMessage, m_mainWindow,
            &MainWindow::statusBarMessage);
    // A networked device never changes the serial link's state, so its
    // arrival is what starts the statistics (R95) on a station fed over TCP.
    connect(connection, &LinkManager::tcpDeviceConnected, client,
            [client] { client->setStatsEnabled(true); });
    connect(scene, &GraphicsWidget::updateAnchorXYZ, client, &LocationEngine::updateAnchorXYZ);
    connect(scene, &GraphicsWidget::updateTagCorrection, client,
            &LocationEngine::updateTagCorrection);
    // Tags not heard for a while: the engine forgets them (after the
    // forget-after time, or at the user's request) and the scene follows.
    connect(client, &LocationEngine::tagForgotten, scene, &GraphicsWidget::removeTag);
    connect(scene, &GraphicsWidget::forgetTagsRequested, client, &LocationEngine::forgetSilentTags);
    connect(scene, &GraphicsWidget::forgetAfterChanged, client,
            [client](int minutes) { client->setForgetAfter(qint64(minutes) * 60 * 1000); });
    client->setForgetAfter(qint64(scene->forgetAfterMinutes()) * 60 * 1000);

    // With the scene wired, the window reads its configuration (the anchors
    // it brings reach the scene).
    m_mainWindow->start();

    m_replay = new StationReplay(m_mainWindow, client, connection, this);
}

RTLSDisplayApplication::~RTLSDisplayApplication()
{
    setUserAlertHandler(nullptr);
    delete m_replay;
    m_replay = nullptr;
    delete m_mainWindow;
    m_mainWindow = nullptr;
    delete m_engine;
    m_engine = nullptr;
    delete m_viewSettings;
    m_viewSettings = nullptr;
}

RTLSDisplayApplication *RTLSDisplayApplication::instance()
{
    return static_cast<RTLSDisplayApplication *>(QCoreApplication::instance());
}

LinkManager *RTLSDisplayApplication::linkManager() const
{
    return m_engine ? m_engine->connection() : nullptr;
}

LocationEngine *RTLSDisplayApplication::client() const
{
    return m_engine ? m_engine->client() : nullptr;
}

MqttPublisher *RTLSDisplayApplication::publisher() const
{
    return m_engine ? m_engine->publisher() : nullptr;
}

GraphicsWidget *RTLSDisplayApplication::graphicsWidget() const
{
    return m_mainWindow ? m_mainWindow->graphicsWidget() : nullptr;
}

GraphicsView *RTLSDisplayApplication::graphicsView() const
{
    GraphicsWidget *scene = graphicsWidget();
    return scene ? scene->graphicsView() : nullptr;
}

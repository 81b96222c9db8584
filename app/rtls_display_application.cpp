#include "app/rtls_display_application.h"

#include <QDesktopWidget>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>

#include "app/main_window.h"
#include "app/station_replay.h"
#include "app/station_translation.h"
#include "display/graphics_widget.h"
#include "engine/engine_assembly.h"
#include "engine/station_context.h"
#include "link/serial_connection.h"
#include "link/user_alert.h"
#include "location/rtls_client.h"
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
    m_ready = false;
    setUserAlertHandler(showAlertBox);

    const QRect desktop = QGuiApplication::primaryScreen()
        ? QGuiApplication::primaryScreen()->virtualGeometry()
        : QRect();
    m_desktopWidth = desktop.width();
    m_desktopHeight = desktop.height();

    setOrganizationName(QStringLiteral("Corvanta"));
    setOrganizationDomain(QStringLiteral("corvanta.example"));
    setApplicationName(QStringLiteral("VELADisplay"));

    m_viewSettings = new ViewSettings(this);
    // The connection manager and the location engine, wired to each other.
    m_engine = new EngineAssembly(this);
    StationContext *context = m_engine->context();
    context->setViewSettings(m_viewSettings);
    // The application's ready() and the engine's ready() are one event.
    connect(context, &StationContext::ready, this, &RTLSDisplayApplication::ready);
    RTLSClient *client = m_engine->client();
    SerialConnection *connection = m_engine->connection();
    m_mainWindow = new MainWindow();

    m_mainWindow->resize(m_desktopWidth / 2, m_desktopHeight / 2);

    m_ready = true;
    context->setReadyFlag();

    GraphicsWidget *scene = graphicsWidget();
    connect(client, &RTLSClient::anchPos, scene, &GraphicsWidget::anchPos);
    connect(client, &RTLSClient::tagPos, scene, &GraphicsWidget::tagPos);
    connect(client, &RTLSClient::tagStats, scene, &GraphicsWidget::tagStats);
    connect(client, &RTLSClient::tagFix, scene, &GraphicsWidget::tagFix);
    connect(client, &RTLSClient::tagRange, scene, &GraphicsWidget::tagRange);
    connect(client, &RTLSClient::deviceIdentified, m_mainWindow, &MainWindow::deviceIdentified);
    // A new anchor table is framed in the view.
    connect(client, &RTLSClient::anchorsReplaced, scene, &GraphicsWidget::centerOnAnchors);
    connect(connection, &SerialConnection::statusBarMessage, m_mainWindow,
            &MainWindow::statusBarMessage);
    // A networked device never changes the serial link's state, so its
    // arrival is what starts the statistics (R95) on a station fed over TCP.
    connect(connection, &SerialConnection::tcpDeviceConnected, client,
            [client] { client->setStatsEnabled(true); });
    connect(scene, &GraphicsWidget::updateAnchorXYZ, client, &RTLSClient::updateAnchorXYZ);
    connect(scene, &GraphicsWidget::updateTagCorrection, client, &RTLSClient::updateTagCorrection);

    m_engine->makeReady();

    m_replay = new StationReplay(m_mainWindow, m_engine->client(), m_engine->connection(), this);
}

RTLSDisplayApplication::~RTLSDisplayApplication()
{
    setUserAlertHandler(nullptr);
    delete m_replay;
    m_replay = nullptr;
    delete m_mainWindow;
    m_mainWindow = nullptr;
    if (m_engine)
        m_engine->context()->setViewSettings(nullptr);
    delete m_engine;
    m_engine = nullptr;
    delete m_viewSettings;
    m_viewSettings = nullptr;
}

RTLSDisplayApplication *RTLSDisplayApplication::instance()
{
    return static_cast<RTLSDisplayApplication *>(QCoreApplication::instance());
}

ViewSettings *RTLSDisplayApplication::viewSettings()
{
    return instance()->m_viewSettings;
}

SerialConnection *RTLSDisplayApplication::serialConnection()
{
    return instance()->m_engine->connection();
}

RTLSClient *RTLSDisplayApplication::client()
{
    return instance()->m_engine->client();
}

MqttPublisher *RTLSDisplayApplication::publisher()
{
    return instance()->m_engine ? instance()->m_engine->publisher() : nullptr;
}

MainWindow *RTLSDisplayApplication::mainWindow()
{
    return instance()->m_mainWindow;
}

GraphicsWidget *RTLSDisplayApplication::graphicsWidget()
{
    return mainWindow()->graphicsWidget();
}

StationReplay *RTLSDisplayApplication::stationReplay()
{
    return instance()->m_replay;
}

GraphicsView *RTLSDisplayApplication::graphicsView()
{
    return graphicsWidget()->graphicsView();
}

void RTLSDisplayApplication::connectReady(QObject *receiver, std::function<void()> slot,
                                          Qt::ConnectionType type)
{
    StationContext::connectReady(receiver, std::move(slot), type);
}

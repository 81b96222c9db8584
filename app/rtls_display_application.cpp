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
#include "publish/attach_publisher.h"
#include "publish/mqtt_publisher.h"

namespace {
// Engine notices become modal message boxes with no parent window.
void showAlertBox(const UserAlert &alert)
{
    QMessageBox box(alert.kind == AlertKind::Critical ? QMessageBox::Critical : QMessageBox::Warning,
                    alert.title, alert.text, QMessageBox::NoButton);
    if (alert.button.isEmpty())
        box.addButton(QMessageBox::Ok);
    else
        box.addButton(alert.button, QMessageBox::AcceptRole);
    box.exec();
}
}

RTLSDisplayApplication::RTLSDisplayApplication(int &argc, char **argv)
    : QApplication(argc, argv)
{
    // Before anything shows text: the window's forms take the translation
    // when they are built.
    installStationTranslation(this, QLocale::system());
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
    // Positions to an MQTT broker, when the user switches publishing on.
    m_publisher = new MqttPublisher(this);
    attachPublisher(*client, *m_publisher);
    m_mainWindow = new MainWindow();

    m_mainWindow->resize(m_desktopWidth / 2, m_desktopHeight / 2);

    m_ready = true;
    context->setReadyFlag();

    GraphicsWidget *scene = graphicsWidget();
    connect(client, SIGNAL(anchPos(quint64,double,double,double,bool,bool)),
            scene, SLOT(anchPos(quint64,double,double,double,bool,bool)));
    connect(client, SIGNAL(tagPos(quint64,double,double,double)),
            scene, SLOT(tagPos(quint64,double,double,double)));
    connect(client, SIGNAL(tagStats(quint64,double,double,double,double)),
            scene, SLOT(tagStats(quint64,double,double,double,double)));
    connect(client, &RTLSClient::tagFix, scene, &GraphicsWidget::tagFix);
    connect(client, SIGNAL(tagRange(quint64,quint64,double,double)),
            scene, SLOT(tagRange(quint64,quint64,double,double)));
    connect(client, SIGNAL(statusBarMessage(QString)), m_mainWindow, SLOT(statusBarMessage(QString)));
    connect(client, SIGNAL(centerOnAnchors()), scene, SLOT(centerOnAnchors()));
    connect(connection, SIGNAL(statusBarMessage(QString)),
            m_mainWindow, SLOT(statusBarMessage(QString)));
    // A networked device never changes the serial link's state, so its
    // arrival is what starts the statistics (R95) on a station fed over TCP.
    connect(connection, &SerialConnection::tcpDeviceConnected, client,
            [client] { client->setStatsEnabled(true); });
    connect(scene, SIGNAL(updateAnchorXYZ(int,int,double)), client, SLOT(updateAnchorXYZ(int,int,double)));
    connect(scene, SIGNAL(updateTagCorrection(int,int,int)), client, SLOT(updateTagCorrection(int,int,int)));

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
    // Says "offline" to the broker while the engine still exists.
    delete m_publisher;
    m_publisher = nullptr;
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
    return instance()->m_publisher;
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

void RTLSDisplayApplication::connectReady(QObject *receiver, const char *member, Qt::ConnectionType type)
{
    StationContext::connectReady(receiver, member, type);
}

#include "app/rtls_display_application.h"

#include <QDesktopWidget>
#include <QLocale>
#include <QMessageBox>
#include <QScreen>

#include "app/main_window.h"
#include "app/station_context.h"
#include "app/station_translation.h"
#include "display/graphics_widget.h"
#include "link/serial_connection.h"
#include "link/user_alert.h"
#include "location/rtls_client.h"
#include "settings/view_settings.h"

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
    m_context = new StationContext(this);
    // The application's ready() and the engine's ready() are one event.
    connect(m_context, &StationContext::ready, this, &RTLSDisplayApplication::ready);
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
    m_context->setViewSettings(m_viewSettings);
    m_serialConnection = new SerialConnection(this);
    m_context->setSerialConnection(m_serialConnection);
    m_client = new RTLSClient(this);
    m_context->setClient(m_client);
    m_mainWindow = new MainWindow();

    m_mainWindow->resize(m_desktopWidth / 2, m_desktopHeight / 2);

    m_ready = true;
    m_context->setReadyFlag();

    GraphicsWidget *scene = graphicsWidget();
    connect(m_client, &RTLSClient::anchPos, scene, &GraphicsWidget::anchPos);
    connect(m_client, &RTLSClient::tagPos, scene, &GraphicsWidget::tagPos);
    connect(m_client, &RTLSClient::tagStats, scene, &GraphicsWidget::tagStats);
    connect(m_client, &RTLSClient::tagFix, scene, &GraphicsWidget::tagFix);
    connect(m_client, &RTLSClient::tagRange, scene, &GraphicsWidget::tagRange);
    connect(m_client, &RTLSClient::statusBarMessage, m_mainWindow, &MainWindow::statusBarMessage);
    connect(m_client, &RTLSClient::centerOnAnchors, scene, &GraphicsWidget::centerOnAnchors);
    connect(m_serialConnection, &SerialConnection::statusBarMessage, m_mainWindow, &MainWindow::statusBarMessage);
    connect(m_serialConnection, &SerialConnection::connectionStateChanged, m_client,
            &RTLSClient::connectionStateChanged);
    // A networked device never changes the serial link's state, so its
    // arrival is what starts the statistics (R95) on a station fed over TCP.
    RTLSClient *engine = m_client;
    connect(m_serialConnection, &SerialConnection::tcpDeviceConnected, m_client,
            [engine] { engine->setStatsEnabled(true); });
    connect(scene, &GraphicsWidget::updateAnchorXYZ, m_client, &RTLSClient::updateAnchorXYZ);
    connect(scene, &GraphicsWidget::updateTagCorrection, m_client, &RTLSClient::updateTagCorrection);

    m_context->makeReady();
}

RTLSDisplayApplication::~RTLSDisplayApplication()
{
    setUserAlertHandler(nullptr);
    delete m_mainWindow;
    m_mainWindow = nullptr;
    delete m_client;
    m_client = nullptr;
    m_context->setClient(nullptr);
    delete m_serialConnection;
    m_serialConnection = nullptr;
    m_context->setSerialConnection(nullptr);
    delete m_viewSettings;
    m_viewSettings = nullptr;
    m_context->setViewSettings(nullptr);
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
    return instance()->m_serialConnection;
}

RTLSClient *RTLSDisplayApplication::client()
{
    return instance()->m_client;
}

MainWindow *RTLSDisplayApplication::mainWindow()
{
    return instance()->m_mainWindow;
}

GraphicsWidget *RTLSDisplayApplication::graphicsWidget()
{
    return mainWindow()->graphicsWidget();
}

GraphicsView *RTLSDisplayApplication::graphicsView()
{
    return graphicsWidget()->graphicsView();
}

void RTLSDisplayApplication::connectReady(QObject *receiver, std::function<void()> slot, Qt::ConnectionType type)
{
    StationContext::connectReady(receiver, std::move(slot), type);
}

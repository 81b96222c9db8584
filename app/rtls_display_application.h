#pragma once

#include <QApplication>

#include <functional>

class ViewSettings;
class SerialConnection;
class RTLSClient;
class MainWindow;
class GraphicsWidget;
class GraphicsView;
class EngineAssembly;
class MqttPublisher;
class StationReplay;

// The application object: owns the long-lived objects (the view settings,
// the engine with its connection manager, the main window), gives everyone
// static access to them, wires the engine to the widgets and announces with
// ready() that all of them exist. There is one per process, as the toolkit
// allows only one application object; the static access relies on that.
class RTLSDisplayApplication : public QApplication
{
    Q_OBJECT
public:
    // `beforeBuilding` runs once the toolkit has taken its own options out
    // of the arguments and before anything of the station is built or read
    // (the command line's last check, the working folder). When it returns
    // false, the station is not built at all: isBuilt() is false and the
    // program should end without using the application further.
    RTLSDisplayApplication(int &argc, char **argv, std::function<bool()> beforeBuilding = {});
    ~RTLSDisplayApplication() override;

    bool isBuilt() const { return m_engine != nullptr; }

    static RTLSDisplayApplication *instance();
    static ViewSettings *viewSettings();
    static SerialConnection *serialConnection();
    static RTLSClient *client();
    static MainWindow *mainWindow();
    static GraphicsWidget *graphicsWidget();
    static GraphicsView *graphicsView();
    // Publishes the engine's positions to an MQTT broker when switched on.
    static MqttPublisher *publisher();
    // Record and replay of the device's input.
    static StationReplay *stationReplay();

    // Runs receiver's `slot` on ready(), or at once when ready() has
    // already been emitted.
    template<typename Receiver>
    static void connectReady(Receiver *receiver, void (Receiver::*slot)(),
                             Qt::ConnectionType type = Qt::AutoConnection)
    {
        connectReady(static_cast<QObject *>(receiver),
                     std::function<void()>([receiver, slot] { (receiver->*slot)(); }), type);
    }
    static void connectReady(QObject *receiver, std::function<void()> slot,
                             Qt::ConnectionType type = Qt::AutoConnection);

    // Desktop size read at start-up.
    int desktopWidth() const { return m_desktopWidth; }
    int desktopHeight() const { return m_desktopHeight; }

signals:
    void ready();

private:
    ViewSettings *m_viewSettings = nullptr;
    EngineAssembly *m_engine = nullptr;
    MainWindow *m_mainWindow = nullptr;
    StationReplay *m_replay = nullptr;
    bool m_ready = false;
    int m_desktopWidth = 0;
    int m_desktopHeight = 0;
};

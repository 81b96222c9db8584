#pragma once

#include <QApplication>

#include <functional>

class ViewSettings;
class LinkManager;
class LocationEngine;
class MainWindow;
class GraphicsWidget;
class GraphicsView;
class EngineAssembly;
class MqttPublisher;
class StationReplay;

// The application object: owns the long-lived objects (the view settings,
// the engine with its connection manager, the main window, record and
// replay), builds the window with them and wires the engine to the window.
// Nothing reaches these objects through the application: each gets what it
// works with when it is built.
//
// There is one per process because the toolkit allows only one application
// object; instance() exists for that reason alone, for the programs that
// drive a whole station (the tests, the benchmarks) and never for the
// station's own objects.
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

    // The process's application object.
    static RTLSDisplayApplication *instance();

    ViewSettings *viewSettings() const { return m_viewSettings; }
    LinkManager *linkManager() const;
    LocationEngine *client() const;
    MainWindow *mainWindow() const { return m_mainWindow; }
    GraphicsWidget *graphicsWidget() const;
    GraphicsView *graphicsView() const;
    // Publishes the engine's positions to an MQTT broker when switched on.
    MqttPublisher *publisher() const;
    // Record and replay of the device's input.
    StationReplay *stationReplay() const { return m_replay; }

private:
    ViewSettings *m_viewSettings = nullptr;
    EngineAssembly *m_engine = nullptr;
    MainWindow *m_mainWindow = nullptr;
    StationReplay *m_replay = nullptr;
};

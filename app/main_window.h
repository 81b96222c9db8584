#pragma once

#include <QMainWindow>

#include "app/unreadable_config_files.h"
#include "config/view_config_file.h"
#include "link/link_manager.h"
#include "location/device_role.h"
#include "location/anchor_config_file.h"
#include "engine/station_parts.h"

class ConnectionWidget;
class GraphicsWidget;
class QMenu;
class ViewSettingsWidget;

namespace Ui {
class MainWindow;
}

// The station's single top-level window: the floor-plan scene in the centre,
// the minimap and settings docks on the left, the "Display" and "Help"
// menus, a collapsed tool bar holding the connection panel, and the status
// bar that shows the connection state and the other subsystems' messages.
// It restores and saves the window state and the configuration files.
class QLabel;

class MainWindow : public QMainWindow
{
    Q_OBJECT
public:
    // The window works with `parts` (which outlive it) and nothing else of
    // the station's.
    explicit MainWindow(const StationParts &parts, QWidget *parent = nullptr);
    ~MainWindow() override;

    // Hands the station's objects to the scene, the view, the minimap, the
    // settings panel and the connection strip, then reads the saved window
    // state and configuration files. Called once, after whoever built the
    // window has connected the engine to the scene, so that the anchors the
    // configuration brings are drawn.
    void start();

    GraphicsWidget *graphicsWidget();

    // Context menu of the dock and tool-bar areas: "Settings", then "miniMap".
    QMenu *createPopupMenu() override;

    // The settings dock's panel.
    ViewSettingsWidget *settingsPanel();
    // The station's position publisher (may be null).
    MqttPublisher *publisher() const { return m_parts.publisher; }
    // The connection strip in the tool bar.
    ConnectionWidget *connectionWidget() const { return m_connectionWidget; }

public slots:
    void connectionStateChanged(LinkManager::ConnectionState state);
    void saveViewConfigSettings();
    // Public so that the application object and the settings panel can
    // connect to them by pointer.
    void saveSettings();
    void statusBarMessage(QString status);
    // Names the device the engine heard from on the status bar.
    void deviceIdentified(DeviceRole role, qint64 id);

protected slots:
    void loadSettings();
    void onAboutAction();
    void onMiniMapView();
    void onAnchorConfigAction();

private:
    // Reads the view configuration file into the view settings; a file that
    // is there but cannot be read is described in the result.
    ConfigFileProblem loadViewConfigFile(const QString &path);
    // Shows, without blocking, which configuration files could not be read.
    void showUnreadableFiles();
    // Says in the status bar and the log what the anchor file held that was
    // not taken as it stands (anchors not used, duplicate IDs, ...).
    void reportAnchorFileNotes(const QString &path, const AnchorFileContents &contents);
    // True when the configuration file at `path` may be written now (an
    // unreadable one is first kept aside); says what happened.
    bool mayWrite(const QString &path);
    // The site's choices the view configuration file brought: the anchors
    // the scene shows, the zones, the alarm rule and the filter.
    void applySiteChoices(const ViewConfigContent &content);
    // The same choices as they stand now, for the file.
    SiteChoices currentSiteChoices();
    // Writes the view settings to the view configuration file; `section`
    // names the part to write ("view_cfg").
    void saveViewConfigFile(const QString &path, const QString &section);

    Ui::MainWindow *ui = nullptr;
    const StationParts m_parts;
    ConnectionWidget *m_connectionWidget = nullptr;
    // Names the networked device while one is connected.
    QLabel *m_tcpDeviceLabel = nullptr;
    // The configuration files that could not be read at start-up.
    UnreadableConfigFiles m_unreadableFiles;
};

#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class DeviceControls;
class DeviceTab;
class DisplayOptions;
class FloorPlanControls;
class FloorPlanTab;
class GeoFencingControls;
class GraphicsWidget;
class IconSizeControl;
class LinkControls;
class LocationChoices;
class LoggingControls;
class PublishPanel;
class SystemTab;
struct SiteChoices;
struct StationParts;

namespace Ui {
class ViewSettingsWidget;
}

// The panel of the "Settings" dock: a holder of three tabs, each a widget
// with a form of its own, laid out by layouts at the system font, on a page
// that scrolls when the screen is too short for it:
// - "System" (SystemTab): serial and TCP connection controls, display mode
//   (tracking or geo-fencing with two zones and an alarm rule), logging with
//   recording and replay, the location filter and solver, tag history, table
//   visibility, the anchor icon size and publishing;
// - "Device" (DeviceTab): the device's parameters and the commands that
//   change them;
// - "Floor Plan" (FloorPlanTab): the floor-plan image with its placement,
//   the origin and scale tools, saving of the view settings, and the grid.
//
// The panel builds one part per concern, each of which wires and runs its
// own widgets of a tab's form: LinkControls, DeviceControls, DisplayOptions,
// GeoFencingControls, LoggingControls, LocationChoices, IconSizeControl,
// FloorPlanControls and PublishPanel. The parts' texts keep the panel's
// translation context, whichever part shows them.
class ViewSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ViewSettingsWidget(QWidget *parent = nullptr);
    ~ViewSettingsWidget() override;

    // Builds the panel's parts on the station's link, engine, publisher and
    // view settings, and the scene the display options, tools, tag size and
    // SYNC work on (the main window gives its own), then starts them. Until
    // then the panel shows its forms and changes nothing. Once only.
    void attach(const StationParts &parts, GraphicsWidget *scene);
    // Another scene for the parts (null: those controls change nothing).
    void setGraphicsWidget(GraphicsWidget *scene);
    GraphicsWidget *graphicsWidget() const;

    // Picks portName in the port list (refreshed first) and presses
    // "Connect", as a user would; false when the list does not offer it.
    bool connectToPort(const QString &portName);
    // Puts port into the listening-port box and presses the TCP "Connect";
    // false while that button is switched off or the listener does not
    // start (described in `error` when given, in a message box otherwise).
    bool listenOnTcpPort(quint16 port, QString *error = nullptr);

    // The site's saved zones, alarm rule and filter into the controls (and
    // so into the scene and the engine); parts not saved stay as they are.
    // False when the saved filter is unknown.
    bool applySiteChoices(const SiteChoices &choices);
    // The controls' zones, alarm rule and chosen filter; the anchors are
    // the scene's and left unsaved here.
    SiteChoices siteChoices() const;

    // The tabs.
    SystemTab *systemTab() const;
    DeviceTab *deviceTab() const;
    FloorPlanTab *floorPlanTab() const;

    // The parts.
    LinkControls *linkControls() const { return m_link; }
    PublishPanel *publishPanel() const { return m_publish; }
    DeviceControls *deviceControls() const { return m_device; }
    FloorPlanControls *floorPlanControls() const { return m_floorPlan; }

signals:
    // The user ticked "Save Settings": write the view configuration now.
    void saveViewSettings();

public slots:
    // Shows s as the disc size (the tag configuration reader calls it).
    void setLinetext(QString s);
    // Shows h as the tag history length (the tag configuration reader's).
    void setTagHistory(int h);
    // Shows the scene's forget-after time in minutes (0: never).
    void setForgetAfter(int minutes);

private:
    Ui::ViewSettingsWidget *ui = nullptr;
    QPointer<GraphicsWidget> m_scene;

    LinkControls *m_link = nullptr;
    DeviceControls *m_device = nullptr;
    DisplayOptions *m_displayOptions = nullptr;
    GeoFencingControls *m_geoFencing = nullptr;
    LoggingControls *m_logging = nullptr;
    LocationChoices *m_locationChoices = nullptr;
    IconSizeControl *m_iconSize = nullptr;
    FloorPlanControls *m_floorPlan = nullptr;
    PublishPanel *m_publish = nullptr;
};

#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

#include "link/serial_connection.h"

class GraphicsWidget;
class QPropertyDataWidgetMapper;
class QTimer;

namespace Ui {
class ViewSettingsWidget;
}

// The panel of the "Settings" dock, with three tabs:
// - "System": serial and TCP connection controls, display mode (tracking or
//   geo-fencing with two zones and an alarm rule), logging, the location
//   filter, tag history, table visibility and the anchor icon size;
// - "Device": the device's parameters and the commands that change them;
// - "Floor Plan": the floor-plan image with its placement, the origin and
//   scale tools, saving of the view settings, and the grid.
//
// The Floor Plan tab's widgets are bound to the view settings by property
// name. The device-link slots live in view_settings_widget_device.cpp.
class ViewSettingsWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ViewSettingsWidget(QWidget *parent = nullptr);
    ~ViewSettingsWidget() override;

    // The form's initial size. The pages place their widgets by position,
    // without layouts, so the layout alone would ask for less than the
    // widgets need and the dock would open too narrow to show them.
    QSize sizeHint() const override;

    // The scene the panel's display options, tools, tag size and SYNC work
    // on; the main window gives its own. Without one those controls change
    // nothing.
    void setGraphicsWidget(GraphicsWidget *scene);
    GraphicsWidget *graphicsWidget() const;

    // Loads the image at path as the floor plan: 0 when it was loaded, -1
    // when it could not be read (then nothing changes).
    int loadFloorplanPicture(const QString &path);

    // The program the anchor icon size restart starts, with its arguments.
    // By default the station's own executable with its current arguments.
    void setRestartCommand(const QString &program, const QStringList &arguments);

    // Picks portName in the port list (refreshed first) and presses
    // "Connect", as a user would; false when the list does not offer it.
    bool connectToPort(const QString &portName);
    // Puts port into the listening-port box and presses the TCP "Connect";
    // false while that button is switched off.
    bool listenOnTcpPort(quint16 port);

signals:
    // The user ticked "Save Settings": write the view configuration now.
    void saveViewSettings();
    // A new instance is about to replace this one (true): the window saves
    // its settings now, to completion, and not again at exit, so that the
    // new instance never reads a file being written. False: the restart
    // failed and the window saves at exit as usual.
    void restartPending(bool pending);

public slots:
    // Shows s as the anchor icon size (the tag configuration reader calls it).
    void setLinetext(QString s);
    // Shows h as the tag history length (the tag configuration reader's).
    void setTagHistory(int h);

    // Device link.
    void connectionStateChanged(SerialConnection::ConnectionState state);
    void serialError();
    // Returns the number of entries in the port list.
    int updateDeviceList();
    void connectButtonClicked();
    void dataupdate();
    // The device buttons' handlers, named after their buttons. They are
    // connected explicitly (setUpDeviceLink()); the form is compiled without
    // connection by name, so none of them runs twice per click.
    void on_socket_pb_clicked(bool checked);
    void on_BTN_getdata_clicked();
    void on_BTN_addr_clicked();
    void Settimeout();
    void on_BTN_ant_dly_ok_clicked();
    void on_lE_tx_power_ok_clicked();
    void on_BTN_Restore_clicked();
    void on_BTN_jizhan_clicked();
    void on_BTN_tongbu_clicked();

protected slots:
    void onReady();
    void floorplanOpenClicked();
    void updateLocationFilter(int index);
    void enableFiltering();
    void originClicked();
    void scaleClicked();
    void gridShowClicked();
    void originShowClicked();
    void tagHistoryShowClicked();
    void saveFPClicked();
    void tagAncTableShowClicked();
    void showGeoFencingModeClicked();
    void showNavigationModeClicked();
    void alarmSetClicked();
    void zone1ValueChanged(double v);
    void zone2ValueChanged(double v);
    void zone1EditFinished();
    void zone2EditFinished();
    void tagHistoryNumberValueChanged(int v);
    void showOriginGrid(bool orig, bool grid);
    void getFloorPlanPic();
    void showSave(bool b);
    void loggingClicked();
    // The location engine ended logging by itself (e.g. the link was lost).
    void engineStoppedLogging();

private slots:
    // The anchor icon size's "OK": writes the size into the tag
    // configuration file.
    void on_pushButton_clicked();

private:
    void addSolverChoice();
    // Why the image at path cannot be the floor plan, for the user.
    static QString floorplanProblem(const QString &path);
    // Bounds the zone boxes so that zone 1 stays smaller than zone 2.
    void keepZonesOrdered();
    // Logging widgets in their "not logging" state.
    void showLoggingDisabled();
    // Geo-fencing (true) or navigation mode widgets.
    void showModeWidgets(bool geoFencing);
    // Appends the serial ports that can be opened (and closes them again).
    void listOpenablePorts();
    // Saves every configuration file, starts a new instance, then quits.
    void restartStation();

    // Device link: start-up parts, in view_settings_widget_device.cpp.
    // Called by the constructor after the panel's own connections.
    void setUpDeviceLink();
    // Called at the end of onReady(): device list, timers, first state.
    void startDeviceLink();

    Ui::ViewSettingsWidget *ui = nullptr;
    QPointer<GraphicsWidget> m_scene;

    bool m_loggingActive = false;
    bool m_floorplanLoaded = false;
    QPropertyDataWidgetMapper *m_propertyMapper = nullptr;

    QString m_restartProgram;
    QStringList m_restartArguments;

    // Device link state.
    SerialConnection::ConnectionState m_connectionState = SerialConnection::Disconnected;
    // Port names shown in comPort, and the newest list fetched.
    QStringList m_shownPorts;
    QStringList m_fetchedPorts;
    // Refreshes the port list every 1000 ms; created in onReady().
    QTimer *m_portRefreshTimer = nullptr;
    // Waits for the device's acknowledgement of a command.
    QTimer *m_replyTimer = nullptr;
    // The command waiting for its acknowledgement is a factory reset: the
    // device's parameters are read again once it is acknowledged.
    bool m_rereadAfterAcknowledgement = false;
};

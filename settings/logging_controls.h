#pragma once

#include "settings/panel_part.h"

namespace Ui {
class SystemTab;
}

class QAbstractButton;
class LocationEngine;

// Logging on the settings panel's "System" tab: the start/stop button, the
// state and the name of the log file. The location engine writes the log and
// may end it by itself (the link was lost); the Floor Plan tab's "Save
// Settings" box is then unticked.
class LoggingControls : public PanelPart
{
    Q_OBJECT
public:
    // `engine` may be null: the button then does nothing. `saveSettingsBox`
    // is the Floor Plan tab's "Save Settings".
    LoggingControls(Ui::SystemTab *ui, QAbstractButton *saveSettingsBox, QWidget *panel,
                    LocationEngine *engine);

public slots:
    void loggingClicked();
    // The location engine ended logging by itself (e.g. the link was lost).
    void engineStoppedLogging();

private:
    Ui::SystemTab *const ui;
    QAbstractButton *const m_saveSettingsBox;
    // Logging widgets in their "not logging" state.
    void showLoggingDisabled();
    // Says, in a box that does not block, which log file could not be made
    // and why.
    void showLogFileError();

    LocationEngine *m_engine;
    bool m_loggingActive = false;
};

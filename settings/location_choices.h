#pragma once

#include "settings/panel_part.h"

namespace Ui {
class SystemTab;
}

class RTLSClient;

// The location engine's choices on the settings panel's "System" tab: the
// position filter (offered once the engine allows a choice) and the position
// solver (kept in the per-user settings).
class LocationChoices : public PanelPart
{
    Q_OBJECT
public:
    // `engine` may be null: nothing is then offered.
    LocationChoices(Ui::SystemTab *ui, QWidget *panel, RTLSClient *engine);

    // Once the station is ready: fills the filter and solver lists.
    void start();

public slots:
    void updateLocationFilter(int index);
    void enableFiltering();

private:
    Ui::SystemTab *const ui;
    void fillSolverChoice();

    RTLSClient *m_engine;
};

#pragma once

#include "settings/panel_part.h"

class RTLSClient;

// The location engine's choices on the settings panel's "System" tab: the
// position filter (offered once the engine allows a choice), the position
// solver and the side of the anchors the tags are on (both kept in the
// per-user settings).
class LocationChoices : public PanelPart
{
    Q_OBJECT
public:
    // `engine` may be null: nothing is then offered.
    LocationChoices(Ui::ViewSettingsWidget *ui, QWidget *panel, RTLSClient *engine);

    // Once the station is ready: fills the filter list and adds the solver
    // and tag side choices below the tab's last row.
    void start();

public slots:
    void updateLocationFilter(int index);
    void enableFiltering();

private:
    void addSolverChoice();
    void addTagSideChoice(int left, int top, int width, int height);

    RTLSClient *m_engine;
};

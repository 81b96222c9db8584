#pragma once

#include "settings/panel_part.h"

namespace Ui {
class SystemTab;
}

class LocationEngine;

// The location engine's choices on the settings panel's "System" tab: the
// position filter (offered once the engine allows a choice), the position
// solver and the side of the anchors the tags are on (both kept in the
// per-user settings).
class LocationChoices : public PanelPart
{
    Q_OBJECT
public:
    // `engine` may be null: nothing is then offered.
    LocationChoices(Ui::SystemTab *ui, QWidget *panel, LocationEngine *engine);

    // Once the station is ready: fills the filter and solver lists and sets
    // the tag side choice.
    void start();

    // The filter the user chose (or the site's saved choice brought) by its
    // key for the view configuration file; empty while the engine's own
    // choice stands.
    QString chosenFilterKey() const;
    // Puts the saved filter into force and shows it; the engine no longer
    // picks one by itself. An unknown key changes nothing and returns false.
    bool applyFilterKey(const QString &key);

public slots:
    void updateLocationFilter(int index);
    void enableFiltering();

private:
    Ui::SystemTab *const ui;
    void fillSolverChoice();
    void fillTagSideChoice();

    LocationEngine *m_engine;
    bool m_filterChosen = false;
};

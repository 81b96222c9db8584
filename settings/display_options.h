#pragma once

#include "settings/panel_part.h"

namespace Ui {
class SystemTab;
}

// What the scene shows, on the settings panel's "System" tab: the tag trails
// and their length, how long a tag not heard stays before it is forgotten,
// and which of the anchor, tag and correction tables are shown.
class DisplayOptions : public PanelPart
{
    Q_OBJECT
public:
    DisplayOptions(Ui::SystemTab *ui, QWidget *panel);

    // Once the station is ready: trails are shown.
    void start();

public slots:
    void tagHistoryShowClicked();
    void tagHistoryNumberValueChanged(int v);
    // Shows h as the tag history length (the tag configuration reader's).
    void setTagHistory(int h);
    // Shows the forget-after time in minutes (the tag configuration's).
    void setForgetAfter(int minutes);
    void tagAncTableShowClicked();

private:
    Ui::SystemTab *const ui;
};

#pragma once

#include <QString>

#include "settings/panel_part.h"

namespace Ui {
class SystemTab;
}

// "Disc size" on the settings panel's "System" tab: the diameter of the
// discs that draw tags and anchors. Its "OK" applies the size at once to
// every disc on the scene and writes it into the working folder's tag
// configuration file, which the next start reads.
class IconSizeControl : public PanelPart
{
    Q_OBJECT
public:
    IconSizeControl(Ui::SystemTab *ui, QWidget *panel);

public slots:
    // Shows s as the size (the tag configuration reader calls it).
    void setLinetext(QString s);
    // The size's "OK": applies the size and writes it into the tag
    // configuration file.
    void on_pushButton_clicked();

private:
    Ui::SystemTab *const ui;
};

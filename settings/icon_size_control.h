#pragma once

#include <QString>
#include <QStringList>

#include "settings/panel_part.h"

namespace Ui {
class SystemTab;
}

// "Anchor Icon Size" on the settings panel's "System" tab: the disc size of
// tags and anchors. Its "OK" writes the size into the working folder's tag
// configuration file and offers to restart the station, which then draws
// every disc at that size.
class IconSizeControl : public PanelPart
{
    Q_OBJECT
public:
    IconSizeControl(Ui::SystemTab *ui, QWidget *panel);

    // The program the restart starts, with its arguments. By default the
    // station's own executable with its current arguments.
    void setRestartCommand(const QString &program, const QStringList &arguments);

signals:
    // See ViewSettingsWidget::restartPending().
    void restartPending(bool pending);

public slots:
    // Shows s as the size (the tag configuration reader calls it).
    void setLinetext(QString s);
    // The size's "OK": writes the size into the tag configuration file.
    void on_pushButton_clicked();

private:
    Ui::SystemTab *const ui;
    // Saves every configuration file, starts a new instance, then quits.
    void restartStation();

    QString m_restartProgram;
    QStringList m_restartArguments;
};

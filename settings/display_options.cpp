/*
 * Forwards the tab's display choices to the scene as the user clicks or a spin box changes. While
 * scene() is null a change stays in its widget and is not queued for later.
 */
#include "settings/display_options.h"
#include "ui_system_tab.h"

#include "display/graphics_widget.h"

DisplayOptions::DisplayOptions(Ui::SystemTab *ui, QWidget *panel)
    : PanelPart(panel)
    , ui(ui)
{
    connect(ui->showTagHistory, &QAbstractButton::clicked, this,
            &DisplayOptions::tagHistoryShowClicked);
    connect(ui->showTagTable, &QAbstractButton::clicked, this,
            &DisplayOptions::tagAncTableShowClicked);
    connect(ui->showAnchorTable, &QAbstractButton::clicked, this,
            &DisplayOptions::tagAncTableShowClicked);
    connect(ui->showAnchorTagCorrectionTable, &QAbstractButton::clicked, this,
            &DisplayOptions::tagAncTableShowClicked);
    connect(ui->tagHistoryN, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &DisplayOptions::tagHistoryNumberValueChanged);
    connect(ui->forgetAfter_sb, QOverload<int>::of(&QSpinBox::valueChanged), this,
            [this](int minutes) {
                if (scene())
                    scene()->setForgetAfterMinutes(minutes);
            });
}

void DisplayOptions::start()
{
    ui->showTagHistory->setChecked(true);
}

void DisplayOptions::tagHistoryShowClicked()
{
    if (scene())
        scene()->setShowTagHistory(ui->showTagHistory->isChecked());
}

void DisplayOptions::tagHistoryNumberValueChanged(int v)
{
    if (scene())
        scene()->tagHistoryNumber(v);
}

void DisplayOptions::setTagHistory(int h)
{
    // Signals stay on here: a changed value reaches the scene through
    // tagHistoryNumberValueChanged(), while an equal one emits nothing.
    ui->tagHistoryN->setValue(h);
}

void DisplayOptions::setForgetAfter(int minutes)
{
    // Without the blocker, showing the minutes would send them back to the scene through the
    // constructor's lambda.
    const QSignalBlocker blocker(ui->forgetAfter_sb);
    ui->forgetAfter_sb->setValue(minutes);
}

void DisplayOptions::tagAncTableShowClicked()
{
    // One slot serves three buttons, so all three states are read afresh, whichever was clicked.
    if (scene())
        scene()->setShowTagAncTable(ui->showAnchorTable->isChecked(), ui->showTagTable->isChecked(),
                                    ui->showAnchorTagCorrectionTable->isChecked());
}

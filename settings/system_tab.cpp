#include "settings/system_tab.h"
#include "ui_system_tab.h"

#include "settings/field_width.h"

SystemTab::SystemTab(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::SystemTab>())
{
    ui->setupUi(this);
    // The widest values: the highest port, a disc size as the tag
    // configuration file writes it.
    fitLineEditTo(ui->tcp_port, QStringLiteral("65535"));
    fitLineEditTo(ui->tag_size, QStringLiteral("0.12345"));
}

SystemTab::~SystemTab() = default;

QPushButton *SystemTab::recordButton() const
{
    return ui->record_pb;
}

QPushButton *SystemTab::replayButton() const
{
    return ui->replay_pb;
}

ElidedLabel *SystemTab::recordFileLabel() const
{
    return ui->recordFile_lb;
}

QGroupBox *SystemTab::publishGroup() const
{
    return ui->publishGroup;
}

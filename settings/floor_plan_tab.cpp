/*
 * Builds the tab's widgets from the form it owns.
 */
#include "settings/floor_plan_tab.h"
#include "ui_floor_plan_tab.h"

FloorPlanTab::FloorPlanTab(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::FloorPlanTab>())
{
    ui->setupUi(this);
}

// Defined here because deleting the form needs its complete type.
FloorPlanTab::~FloorPlanTab() = default;

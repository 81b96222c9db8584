#pragma once

#include <QWidget>

#include <memory>

namespace Ui {
class FloorPlanTab;
}

// The settings panel's "Floor Plan" tab, laid out by its form: the floor-plan
// image and its placement, the origin and scale tools, and the grid. The
// panel's FloorPlanControls runs its widgets through the form.
class FloorPlanTab : public QWidget
{
    Q_OBJECT
public:
    explicit FloorPlanTab(QWidget *parent = nullptr);
    ~FloorPlanTab() override;

    Ui::FloorPlanTab *form() const { return ui.get(); }

private:
    std::unique_ptr<Ui::FloorPlanTab> ui;
};

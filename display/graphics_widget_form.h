#pragma once

class QFormLayout;
class QTableView;
class QWidget;
class GraphicsView;

// The graphics widget's form: the anchor table and the tag table side by side
// above the floor-plan view.
struct GraphicsWidgetForm
{
    QFormLayout *formLayout = nullptr;
    QTableView *anchorTable = nullptr;
    QTableView *tagTable = nullptr;
    GraphicsView *graphicsView = nullptr;

    void setupUi(QWidget *form);
};

#pragma once

class QFormLayout;
class QTableWidget;
class QWidget;
class GraphicsView;

// The graphics widget's form: the anchor table and the tag table side by side
// above the floor-plan view.
struct GraphicsWidgetForm
{
    QFormLayout *formLayout = nullptr;
    QTableWidget *anchorTable = nullptr;
    QTableWidget *tagTable = nullptr;
    GraphicsView *graphicsView = nullptr;

    void setupUi(QWidget *form);
};

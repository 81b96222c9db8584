/*
 * Builds the child widgets of the form and lays them out: the anchor table beside the tag table,
 * and the graphics view below across the full width. Two helpers create and style the tables, and
 * setupUi() places them. The tables get no models or contents here. The form owns everything
 * created, so the stored pointers are good only as long as it lives.
 */
#include "display/graphics_widget_form.h"

#include <QCoreApplication>
#include <QFormLayout>
#include <QHeaderView>
#include <QTableView>

#include "display/graphics_view.h"

namespace {
// Changes a copy of the widget's present font, so family and style are kept.
void setFontPointSize(QWidget *widget, int pointSize)
{
    QFont font = widget->font();
    font.setPointSize(pointSize);
    widget->setFont(font);
}

QTableView *createAnchorTable(QWidget *form)
{
    auto *table = new QTableView(form);
    table->setObjectName(QStringLiteral("anchorTable"));
    table->setMinimumSize(0, 149);
    table->setMaximumSize(350, 350);
    setFontPointSize(table, 8);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    table->setFrameShape(QFrame::StyledPanel);
    table->setFrameShadow(QFrame::Sunken);
    // The size hint follows the contents, within the minimum and maximum set above.
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table->setAlternatingRowColors(true);
    table->setAutoScroll(true);
    table->setGridStyle(Qt::SolidLine);
    table->setSortingEnabled(false);
    // A section cannot be resized below the header's minimum, so the minimum goes down together
    // with the default.
    table->horizontalHeader()->setMinimumSectionSize(15);
    table->horizontalHeader()->setDefaultSectionSize(15);
    table->horizontalHeader()->setStretchLastSection(false);
    table->verticalHeader()->setVisible(false);
    table->verticalHeader()->setDefaultSectionSize(16);
    table->verticalHeader()->setHighlightSections(true);
    return table;
}

// Unlike the anchor table this one has no maximum size and keeps its row header visible.
QTableView *createTagTable(QWidget *form)
{
    auto *table = new QTableView(form);
    table->setObjectName(QStringLiteral("tagTable"));
    table->setMinimumSize(0, 149);
    setFontPointSize(table, 8);
    table->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table->setAlternatingRowColors(true);
    table->horizontalHeader()->setMinimumSectionSize(20);
    table->horizontalHeader()->setDefaultSectionSize(20);
    table->horizontalHeader()->setStretchLastSection(false);
    table->verticalHeader()->setDefaultSectionSize(18);
    return table;
}
} // namespace

// Meant to run once per form, since each call creates a new set of widgets.
void GraphicsWidgetForm::setupUi(QWidget *form)
{
    form->setWindowTitle(QCoreApplication::translate("GraphicsWidget", "Form"));
    form->resize(2201, 517);

    formLayout = new QFormLayout(form);
    formLayout->setObjectName(QStringLiteral("formLayout"));
    formLayout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);

    anchorTable = createAnchorTable(form);
    tagTable = createTagTable(form);
    // The anchor table sits in the label column and is at most 350 wide; the tag table, as the
    // field, grows into the remaining width.
    formLayout->setWidget(0, QFormLayout::LabelRole, anchorTable);
    formLayout->setWidget(0, QFormLayout::FieldRole, tagTable);

    graphicsView = new GraphicsView(form);
    graphicsView->setObjectName(QStringLiteral("graphicsView"));
    graphicsView->setMaximumSize(16777, 16777);
    formLayout->setWidget(1, QFormLayout::SpanningRole, graphicsView);
}

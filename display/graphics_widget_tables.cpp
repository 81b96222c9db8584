// The tag and anchor tables above the scene: their set-up, the cells the
// scene writes, and the user's edits, which reach the scene and (through
// updateAnchorXYZ and updateTagCorrection) the location engine.

#include <algorithm>
#include <cmath>
#include <limits>

#include <QDebug>
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>

#include "location/rtls_client.h"
#include "display/graphics_widget.h"
#include "display/scene_values.h"
#include "display/display_logging.h"

namespace {
constexpr int kTagLabelColumn = 0;
constexpr int kRangeCircleColumn = 4;
constexpr int kR95Column = 5;
constexpr int kFirstRangeColumn = 6;
constexpr int kRxPowerColumn = 14;
constexpr int kTagIdColumn = 15;
// After the existing columns: the accuracy radius, with the box of its circle.
constexpr int kAccuracyColumn = 16;
constexpr int kFirstCorrectionColumn = 4;
constexpr int kLastCorrectionColumn = 11;
constexpr int kTableMaximumHeight = 120;

// Width of the desktop (all screens), as the application object reads it at
// start-up.
int desktopWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry().width() : 0;
}

// Header text and width of one tag-table column.
void setHeader(QTableWidget *table, int column, const QString &text, int width)
{
    table->setHorizontalHeaderItem(column, new QTableWidgetItem(text));
    table->setColumnWidth(column, width);
}

// The R95 cell holds a check box and the value in centimetres with two
// decimals; the column is made wide enough for both up to "9999.99" (a
// 100 m radius) at the table's font and style, and never narrower than the
// other value columns.
int r95ColumnWidth(const QTableWidget *table)
{
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.widget = table;
    option.font = table->font();
    option.fontMetrics = QFontMetrics(table->font());
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.checkState = Qt::Checked;
    option.text = QStringLiteral("9999.99");
    const QSize needed
        = table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table);
    const int slack = 6; // room for a style sheet or font applied after start-up
    return std::max(60, needed.width() + slack);
}

QTableWidgetItem *readOnlyItem(const QString &text = QString())
{
    auto *item = new QTableWidgetItem(text);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

QTableWidgetItem *checkBoxItem(bool checked, const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
    return item;
}

bool isChecked(const QTableWidgetItem *item)
{
    return item && item->checkState() == Qt::Checked;
}

// A value that is not a number (an anchor coordinate the anchor file could
// not give) leaves the cell empty.
QString withDecimals(double value, int decimals)
{
    return std::isnan(value) ? QString() : QString::number(value, 'f', decimals);
}

// An anchor coordinate cell: empty means the anchor has no such coordinate.
double coordinateCell(const QTableWidgetItem *cell)
{
    const QString text = cell->text().trimmed();
    return text.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : text.toDouble();
}
} // namespace

void GraphicsWidget::setUpTables()
{
    QTableWidget *tags = m_ui.tagTable;
    setHeader(tags, 0, tr("Tag"), 65);
    setHeader(tags, 1, tr("X\n(m)"), 50);
    setHeader(tags, 2, tr("Y\n(m)"), 50);
    setHeader(tags, 3, tr("Z\n(m)"), 50);
    setHeader(tags, 4, tr("Ranging\nCircle"), 60);
    setHeader(tags, 5, tr("R95\n(cm)"), r95ColumnWidth(tags));
    for (int anchor = 0; anchor < kRangeCircles; ++anchor)
        setHeader(tags, kFirstRangeColumn + anchor, tr("Anc %1\nrange(m)").arg(anchor), 60);
    setHeader(tags, kRxPowerColumn, tr("Rx Power\n(dBm)"), 60);
    tags->setColumnHidden(kTagIdColumn, true);
    tags->setColumnCount(std::max(tags->columnCount(), kAccuracyColumn + 1));
    setHeader(tags, kAccuracyColumn, tr("Accuracy\n(m)"), 70);
    if (desktopWidth() <= 800)
        tags->setMaximumWidth(400);

    QTableWidget *anchors = m_ui.anchorTable;
    anchors->setHorizontalHeaderItem(0, new QTableWidgetItem(tr("Anchor")));
    anchors->setHorizontalHeaderItem(1, new QTableWidgetItem(tr("X (m)")));
    anchors->setHorizontalHeaderItem(2, new QTableWidgetItem(tr("Y (m)")));
    anchors->setHorizontalHeaderItem(3, new QTableWidgetItem(tr("Z (m)")));
    for (int tag = 0; tag < 8; ++tag)
        anchors->setHorizontalHeaderItem(kFirstCorrectionColumn + tag,
                                         new QTableWidgetItem(tr("T%1(cm)").arg(tag)));
    for (int column = 0; column < anchors->columnCount(); ++column)
        anchors->setColumnWidth(column, 55);
    setCorrectionColumnsHidden(true);

    tags->setMaximumHeight(kTableMaximumHeight);
    anchors->setMaximumHeight(kTableMaximumHeight);
}

void GraphicsWidget::setCorrectionColumnsHidden(bool hidden)
{
    for (int column = kFirstCorrectionColumn; column <= kLastCorrectionColumn; ++column)
        m_ui.anchorTable->setColumnHidden(column, hidden);
}

void GraphicsWidget::setShowTagAncTable(bool anchorTable, bool tagTable, bool ancTagCorr)
{
    m_ui.tagTable->setVisible(tagTable);
    setCorrectionColumnsHidden(!ancTagCorr);
    m_ui.anchorTable->setVisible(anchorTable);
}

int GraphicsWidget::findTagRow(const QString &idText) const
{
    const QTableWidget *table = m_ui.tagTable;
    for (int row = 0; row < table->rowCount(); ++row) {
        const QTableWidgetItem *idCell = table->item(row, kTagIdColumn);
        if (!idCell) {
            qCDebug(lcDisplay, "no item");
            continue;
        }
        if (idCell->text() == idText)
            return row;
    }
    return -1;
}

void GraphicsWidget::insertTag(int row, const QString &idText, bool r95Box, bool labelBox,
                               const QString &label)
{
    QTableWidget *table = m_ui.tagTable;
    m_tableUpdating = true;
    table->insertRow(row);
    qCDebug(lcDisplay) << "Insert Tag" << row << idText << label;

    for (int column = 0; column < table->columnCount(); ++column) {
        QTableWidgetItem *item;
        if (column == kTagLabelColumn)
            item = checkBoxItem(labelBox, label); // label: editable, checkable
        else if (column == kTagIdColumn)
            item = readOnlyItem(idText);
        else if (column == kR95Column)
            item = checkBoxItem(r95Box, QStringLiteral(" "));
        else if (column == kRangeCircleColumn)
            item = checkBoxItem(false, QString());
        else if (column == kAccuracyColumn)
            item = checkBoxItem(false, QString());
        else
            item = readOnlyItem();
        table->setItem(row, column, item);
    }
    m_tableUpdating = false;
}

void GraphicsWidget::insertAnchor(int row, double x, double y, double z, const qint32 *corrections,
                                  bool show)
{
    QTableWidget *table = m_ui.anchorTable;
    m_tableUpdating = true;

    for (int column = kFirstCorrectionColumn; column <= kLastCorrectionColumn; ++column) {
        const int correction = corrections ? corrections[column - kFirstCorrectionColumn] : 0;
        auto *item = new QTableWidgetItem(QString::number(correction));
        item->setTextAlignment(Qt::AlignCenter);
        table->setItem(row, column, item);
    }
    table->setItem(row, 1, new QTableWidgetItem(withDecimals(x, 2)));
    table->setItem(row, 2, new QTableWidgetItem(withDecimals(y, 2)));
    table->setItem(row, 3, new QTableWidgetItem(withDecimals(z, 2)));

    auto *idCell = checkBoxItem(show, QString::number(row));
    idCell->setTextAlignment(Qt::AlignCenter);
    idCell->setFlags(idCell->flags() & ~Qt::ItemIsEditable);
    table->setItem(row, 0, idCell);

    table->showRow(row);
    m_tableUpdating = false;
}

void GraphicsWidget::setCellText(QTableWidget *table, int row, int column, const QString &text)
{
    if (QTableWidgetItem *item = table->item(row, column))
        item->setText(text);
}

void GraphicsWidget::writeTagPosition(int row, double x, double y, double z)
{
    setCellText(m_ui.tagTable, row, 1, withDecimals(x, 3));
    setCellText(m_ui.tagTable, row, 2, withDecimals(y, 3));
    setCellText(m_ui.tagTable, row, 3, withDecimals(z, 3));
}

void GraphicsWidget::writeTagR95(int row, double r95)
{
    setCellText(m_ui.tagTable, row, kR95Column, withDecimals(r95 * 100, 2));
}

void GraphicsWidget::writeTagRange(int row, quint64 aId, double range, double rxPower)
{
    const int column = kFirstRangeColumn + int(aId);
    if (range < 0) {
        setCellText(m_ui.tagTable, row, column, QStringLiteral(" - "));
        return;
    }
    setCellText(m_ui.tagTable, row, column, withDecimals(range, 2));
    setCellText(m_ui.tagTable, row, kRxPowerColumn,
                rxPower >= 800 ? QStringLiteral(" - ") : withDecimals(rxPower, 2));
}

void GraphicsWidget::writeAnchorPosition(int row, double x, double y)
{
    m_tableUpdating = true;
    setCellText(m_ui.anchorTable, row, 1, withDecimals(x, 2));
    setCellText(m_ui.anchorTable, row, 2, withDecimals(y, 2));
    m_tableUpdating = false;
}

bool GraphicsWidget::anchorRowShown(int row) const
{
    const QTableWidget *table = m_ui.anchorTable;
    return isChecked(table->item(row, 0)) && table->item(row, 1) && table->item(row, 2)
        && !table->item(row, 1)->text().isEmpty() && !table->item(row, 2)->text().isEmpty();
}

TagRecord *GraphicsWidget::tagOfRow(int row)
{
    const QTableWidgetItem *idCell = m_ui.tagTable->item(row, kTagIdColumn);
    if (!idCell)
        return nullptr;
    bool ok = false;
    const quint64 id = idCell->text().toULongLong(&ok, 16);
    if (!ok)
        return nullptr;
    const auto it = m_tags.find(id);
    return it == m_tags.end() ? nullptr : &it->second;
}

// --- the user's edits ---------------------------------------------------------

void GraphicsWidget::tagTableChanged(int r, int c)
{
    // The scene writes positions, ranges and R95 here on every report; only
    // the label and the range-circle box concern this handler.
    if (m_tableUpdating || (c != kTagLabelColumn && c != kRangeCircleColumn))
        return;
    TagRecord *tag = tagOfRow(r);
    if (!tag)
        return;
    const QTableWidgetItem *cell = m_ui.tagTable->item(r, c);
    if (c == kTagLabelColumn) {
        tag->label = cell->text();
        tag->labelItem->setText(tag->label);
        // Kept for the tag configuration file.
        m_tagLabels[m_ui.tagTable->item(r, kTagIdColumn)->text().toULongLong(nullptr, 16)]
            = tag->label;
    } else {
        tag->rangeCirclesShown = isChecked(cell);
    }
}

void GraphicsWidget::tagTableClicked(int r, int c)
{
    TagRecord *tag = tagOfRow(r);
    if (!tag)
        return;
    const QTableWidgetItem *cell = m_ui.tagTable->item(r, c);
    if (c == kR95Column) {
        // The circle follows at the tag's next statistics.
        tag->showR95 = isChecked(cell);
    } else if (c == kAccuracyColumn) {
        tag->showAccuracy = isChecked(cell);
        if (tag->accuracyCircle)
            tag->accuracyCircle->setVisible(tag->showAccuracy);
    } else if (c == kTagLabelColumn) {
        tag->labelShown = isChecked(cell);
        tag->labelItem->setOpacity(tag->labelShown ? 1 : 0);
    }
}

void GraphicsWidget::writeTagAccuracy(int row, double accuracy)
{
    QTableWidgetItem *cell = m_ui.tagTable->item(row, kAccuracyColumn);
    if (!cell)
        return;
    // A fix without a radius shows a dash, never "nan".
    const QString text = std::isfinite(accuracy) ? withDecimals(accuracy, 3) : QStringLiteral("-");
    if (cell->text() != text)
        cell->setText(text);
}

void GraphicsWidget::anchorTableClicked(int r, int c)
{
    if (c != 0)
        return;
    const auto it = m_anchors.find(quint64(r));
    if (it == m_anchors.end())
        return;
    AnchorRecord &anchor = it->second;
    anchor.show = isChecked(m_ui.anchorTable->item(r, 0));
    showAnchorItems(quint64(r), anchor);
}

void GraphicsWidget::anchorTableChanged(int r, int c)
{
    if (m_tableUpdating)
        return;
    if (r < 0 || m_anchors.find(quint64(r)) == m_anchors.end() || c <= 0
        || c > kLastCorrectionColumn)
        return;

    // Cells written below must not come back here as edits.
    m_tableUpdating = true;
    struct ClearOnExit
    {
        bool &flag;
        ~ClearOnExit() { flag = false; }
    } clearOnExit{m_tableUpdating};

    QTableWidget *table = m_ui.anchorTable;
    if (!table->item(r, c) || !table->item(r, 1) || !table->item(r, 2) || !table->item(r, 3))
        return;
    bool ok = false;
    if (c <= 3) {
        const QString typed = table->item(r, c)->text().trimmed();
        const double value = typed.toDouble(&ok);
        if (!isDecimalNumber(typed)) {
            // Refused: the cell shows the value in force again.
            restoreAnchorCell(r, c);
            return;
        }
        emit updateAnchorXYZ(r, c, value);

        const double x = coordinateCell(table->item(r, 1));
        const double y = coordinateCell(table->item(r, 2));
        const double z = coordinateCell(table->item(r, 3));
        setCellText(table, r, 1, withDecimals(x, 2));
        setCellText(table, r, 2, withDecimals(y, 2));
        anchPos(quint64(r), x, y, z, true, false);

        // Anchors 0, 1 and 2 stand at one height.
        if (r <= 2 && c == 3) {
            for (int anchor = 0; anchor <= 2; ++anchor)
                emit updateAnchorXYZ(anchor, 3, value);
            for (int anchor = 0; anchor <= 2; ++anchor)
                setCellText(table, anchor, 3, withDecimals(value, 2));
        }
        return;
    }

    const int correction = table->item(r, c)->text().toInt(&ok, 10);
    if (ok)
        emit updateTagCorrection(r, c - kFirstCorrectionColumn, correction);
    else
        restoreAnchorCell(r, c);
}

bool GraphicsWidget::isDecimalNumber(const QString &text)
{
    // Digits with an optional sign and point: no exponent, "nan" or "inf",
    // so a coordinate is always a finite number of sensible size.
    static const QRegularExpression number(
        QStringLiteral("^[+-]?([0-9]{1,9}(\\.[0-9]*)?|\\.[0-9]+)$"));
    return number.match(text).hasMatch();
}

void GraphicsWidget::restoreAnchorCell(int row, int column)
{
    // x and y are where the scene put the anchor's disc; the height and the
    // corrections are the engine's, which every accepted edit reaches.
    const AnchorRecord *record = anchorRecord(quint64(row));
    if ((column == 1 || column == 2) && record && record->disc && record->placed) {
        const QPointF at = record->disc->pos();
        setCellText(m_ui.anchorTable, row, column, withDecimals(column == 1 ? at.x() : at.y(), 2));
        return;
    }
    if (!m_engine || row < 0 || row >= 8)
        return;
    const AnchorSlot &slot = m_engine->anchor(row);
    if (column >= 1 && column <= 3)
        setCellText(m_ui.anchorTable, row, column,
                    withDecimals(column == 1       ? slot.x
                                     : column == 2 ? slot.y
                                                   : slot.z,
                                 2));
    else if (column >= kFirstCorrectionColumn && column <= kLastCorrectionColumn)
        setCellText(
            m_ui.anchorTable, row, column,
            QString::number(m_engine->tagCorrections(row)[column - kFirstCorrectionColumn]));
}

// Selection keeps the toolkit's default behaviour; nothing in the scene
// depends on which cells are selected.
void GraphicsWidget::itemSelectionChanged() {}
void GraphicsWidget::itemSelectionChangedAnc() {}

// The tag and anchor tables above the scene: their views' set-up, and the
// user's edits and ticks, which reach the scene and (through
// updateAnchorXYZ and updateTagCorrection) the location engine. The cells
// live in TagTableModel and AnchorTableModel.

#include <algorithm>
#include <cmath>
#include <limits>

#include <QAction>
#include <QGraphicsEllipseItem>
#include <QGraphicsSimpleTextItem>
#include <QGuiApplication>
#include <QHeaderView>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>

#include "display/anchor_table_model.h"
#include "display/display_logging.h"
#include "display/graphics_widget.h"
#include "display/scene_values.h"
#include "display/tag_table_model.h"
#include "location/location_engine.h"

namespace {
constexpr int kTableMaximumHeight = 120;

// Width of the desktop (all screens), as the application object reads it at
// start-up.
int desktopWidth()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualGeometry().width() : 0;
}

// The width a cell with a check box and `text` takes at the table's font
// and style, plus room for a style sheet or font applied after start-up,
// and never narrower than `least`.
int checkedCellWidth(const QTableView *table, const QString &text, int least)
{
    QStyleOptionViewItem option;
    option.initFrom(table);
    option.widget = table;
    option.font = table->font();
    option.fontMetrics = QFontMetrics(table->font());
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.checkState = Qt::Checked;
    option.text = text;
    const QSize needed
        = table->style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), table);
    const int slack = 6;
    return std::max(least, needed.width() + slack);
}

// An anchor coordinate cell: empty means the anchor has no such coordinate.
double coordinateCell(const QString &cell)
{
    const QString text = cell.trimmed();
    return text.isEmpty() ? std::numeric_limits<double>::quiet_NaN() : text.toDouble();
}
} // namespace

void GraphicsWidget::setUpTables()
{
    QTableView *tags = m_ui.tagTable;
    tags->setModel(m_tagModel);
    const int widths[] = {65, 50, 50, 50, 60};
    for (int column = 0; column < int(std::size(widths)); ++column)
        tags->setColumnWidth(column, widths[column]);
    // The label cell: a check box and a tag's default label up to five
    // digits ("Tag 10101"). The R95 cell: a check box and the radius in
    // centimetres up to "9999.99" (100 m), never narrower than the other
    // value columns.
    tags->setColumnWidth(TagTableModel::LabelColumn,
                         checkedCellWidth(tags, tr("Tag %1").arg(88888), 65));
    tags->setColumnWidth(TagTableModel::R95Column,
                         checkedCellWidth(tags, QStringLiteral("9999.99"), 60));
    for (int anchor = 0; anchor < TagTableModel::kRangeColumns; ++anchor)
        tags->setColumnWidth(TagTableModel::FirstRangeColumn + anchor, 60);
    tags->setColumnWidth(TagTableModel::RxPowerColumn, 60);
    tags->setColumnHidden(TagTableModel::IdColumn, true);
    tags->setColumnWidth(TagTableModel::AccuracyColumn, 70);
    if (desktopWidth() <= 800)
        tags->setMaximumWidth(400);

    QTableView *anchors = m_ui.anchorTable;
    anchors->setModel(m_anchorModel);
    for (int column = 0; column < AnchorTableModel::ColumnCount; ++column)
        anchors->setColumnWidth(column, 55);
    setCorrectionColumnsHidden(true);

    // The tag table's context menu: forget the tags not heard now.
    m_removeStaleTags = new QAction(tr("Remove stale tags"), this);
    m_removeStaleTags->setObjectName(QStringLiteral("removeStaleTags_act"));
    m_removeStaleTags->setToolTip(tr("Remove the tags that are not heard (drawn faded) now"));
    m_removeStaleTags->setEnabled(false);
    connect(m_removeStaleTags, &QAction::triggered, this,
            [this] { emit forgetTagsRequested(kStaleAfterMs); });
    tags->setContextMenuPolicy(Qt::ActionsContextMenu);
    tags->addAction(m_removeStaleTags);

    tags->setMaximumHeight(kTableMaximumHeight);
    anchors->setMaximumHeight(kTableMaximumHeight);
}

void GraphicsWidget::setCorrectionColumnsHidden(bool hidden)
{
    for (int column = AnchorTableModel::FirstCorrectionColumn;
         column <= AnchorTableModel::LastCorrectionColumn; ++column)
        m_ui.anchorTable->setColumnHidden(column, hidden);
}

void GraphicsWidget::setShowTagAncTable(bool anchorTable, bool tagTable, bool ancTagCorr)
{
    m_ui.tagTable->setVisible(tagTable);
    setCorrectionColumnsHidden(!ancTagCorr);
    m_ui.anchorTable->setVisible(anchorTable);
}

int GraphicsWidget::addTagRow(quint64 tagId, TagRecord &tag, bool labelTicked, bool r95Ticked)
{
    qCDebug(lcDisplay) << "Insert Tag" << tagIdString(tagId) << tag.label;
    tag.row = m_tagModel->addTag(tagId, tag.label, labelTicked, r95Ticked);
    return tag.row;
}

bool GraphicsWidget::anchorRowShown(int row) const
{
    return m_anchorModel->isTicked(row)
        && !m_anchorModel->text(row, AnchorTableModel::XColumn).isEmpty()
        && !m_anchorModel->text(row, AnchorTableModel::YColumn).isEmpty();
}

// --- the user's edits ---------------------------------------------------------

void GraphicsWidget::tagLabelEdited(quint64 tagId, const QString &label)
{
    const auto it = m_tags.find(tagId);
    if (it == m_tags.end())
        return;
    TagRecord &tag = it->second;
    tag.label = label;
    tag.labelItem->setText(label);
    // Kept for the tag configuration file.
    m_tagLabels[tagId] = label;
}

void GraphicsWidget::tagBoxToggled(quint64 tagId, int column, bool ticked)
{
    const auto it = m_tags.find(tagId);
    if (it == m_tags.end())
        return;
    TagRecord &tag = it->second;
    switch (column) {
    case TagTableModel::LabelColumn:
        // The label as the cell shows it is kept for the tag configuration
        // file whenever its box is used, as when it is typed.
        m_tagLabels[tagId] = tag.label;
        tag.labelShown = ticked;
        tag.labelItem->setOpacity(ticked ? 1 : 0);
        break;
    case TagTableModel::RangeCircleColumn:
        tag.rangeCirclesShown = ticked;
        break;
    case TagTableModel::R95Column:
        // The circle follows at the tag's next statistics.
        tag.showR95 = ticked;
        break;
    case TagTableModel::AccuracyColumn:
        tag.showAccuracy = ticked;
        if (tag.accuracyCircle)
            tag.accuracyCircle->setVisible(ticked);
        break;
    default:
        break;
    }
}

void GraphicsWidget::anchorShownToggled(int anchorId, bool shown)
{
    const auto it = m_anchors.find(quint64(anchorId));
    if (it == m_anchors.end())
        return;
    it->second.show = shown;
    showAnchorItems(quint64(anchorId), it->second);
}

void GraphicsWidget::anchorEdited(int r, int c)
{
    if (r < 0 || m_anchors.find(quint64(r)) == m_anchors.end() || c <= 0
        || c > AnchorTableModel::LastCorrectionColumn)
        return;

    // The model writes below are the scene's, never edits: they do not come
    // back here.
    AnchorTableModel *table = m_anchorModel;
    bool ok = false;
    if (c <= AnchorTableModel::ZColumn) {
        const QString typed = table->text(r, c).trimmed();
        const double value = typed.toDouble(&ok);
        if (!isDecimalNumber(typed)) {
            // Refused: the cell shows the value in force again.
            restoreAnchorCell(r, c);
            return;
        }
        emit updateAnchorXYZ(r, c, value);

        const double x = coordinateCell(table->text(r, AnchorTableModel::XColumn));
        const double y = coordinateCell(table->text(r, AnchorTableModel::YColumn));
        const double z = coordinateCell(table->text(r, AnchorTableModel::ZColumn));
        table->setText(r, AnchorTableModel::XColumn, decimalText(x, 2));
        table->setText(r, AnchorTableModel::YColumn, decimalText(y, 2));
        anchPos(quint64(r), x, y, z, true, false);

        // Anchors 0, 1 and 2 stand at one height.
        if (r <= 2 && c == AnchorTableModel::ZColumn) {
            for (int anchor = 0; anchor <= 2; ++anchor)
                emit updateAnchorXYZ(anchor, AnchorTableModel::ZColumn, value);
            for (int anchor = 0; anchor <= 2; ++anchor)
                table->setText(anchor, AnchorTableModel::ZColumn, decimalText(value, 2));
        }
        return;
    }

    const int correction = table->text(r, c).toInt(&ok, 10);
    if (ok)
        emit updateTagCorrection(r, c - AnchorTableModel::FirstCorrectionColumn, correction);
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
        m_anchorModel->setText(row, column, decimalText(column == 1 ? at.x() : at.y(), 2));
        return;
    }
    if (!m_engine || row < 0 || row >= 8)
        return;
    const AnchorSlot &slot = m_engine->anchor(row);
    if (column >= 1 && column <= 3)
        m_anchorModel->setText(row, column,
                               decimalText(column == 1       ? slot.x
                                               : column == 2 ? slot.y
                                                             : slot.z,
                                           2));
    else if (column >= AnchorTableModel::FirstCorrectionColumn
             && column <= AnchorTableModel::LastCorrectionColumn)
        m_anchorModel->setText(row, column,
                               QString::number(m_engine->tagCorrections(
                                   row)[column - AnchorTableModel::FirstCorrectionColumn]));
}

/*
 * Keeps one row of cell texts and tick states per tag for Qt's table views. The setters for
 * measured values take a tag id, look up its row with rowOf() and write through setText(), which
 * notifies views only if the cell differs. User edits arrive in setData() and leave as boxToggled
 * or labelEdited with the tag id, since row numbers shift when a tag is removed. m_rows and
 * m_rowOf must change together, inside the matching begin and end calls.
 */
#include "display/tag_table_model.h"

#include <cmath>

#include "display/scene_values.h"

TagTableModel::TagTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

int TagTableModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat: a valid parent is a cell, and cells have no children.
    return parent.isValid() ? 0 : m_rows.size();
}

int TagTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

bool TagTableModel::isCheckColumn(int column)
{
    return column == LabelColumn || column == RangeCircleColumn || column == R95Column
        || column == AccuracyColumn;
}

QVariant TagTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size() || index.column() >= ColumnCount)
        return QVariant();
    const Row &row = m_rows.at(index.row());
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.text[column];
    case Qt::CheckStateRole:
        if (isCheckColumn(column))
            return row.ticked[column] ? Qt::Checked : Qt::Unchecked;
        // An invalid value, unlike Qt::Unchecked, makes the view draw no box at all.
        return QVariant();
    case Qt::ForegroundRole:
        // The stored brush counts only while the row is quiet; otherwise the view uses its own
        // text colour.
        return row.quiet ? QVariant(row.quietBrush) : QVariant();
    case Qt::ToolTipRole:
        return row.toolTip.isEmpty() ? QVariant() : QVariant(row.toolTip);
    default:
        return QVariant();
    }
}

bool TagTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return false;
    Row &row = m_rows[index.row()];
    const int column = index.column();
    // Ticks and label text share the label column, so the role decides which of the two is edited.
    if (role == Qt::CheckStateRole && isCheckColumn(column)) {
        const bool ticked = value.toInt() == Qt::Checked;
        if (row.ticked[column] != ticked) {
            row.ticked[column] = ticked;
            emit dataChanged(index, index, {Qt::CheckStateRole});
        }
        emit boxToggled(row.tagId, column, ticked);
        return true;
    }
    if (role == Qt::EditRole && column == LabelColumn) {
        // A label that is already there is no edit.
        const QString label = value.toString();
        if (row.text[column] == label)
            return true;
        row.text[column] = label;
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        emit labelEdited(row.tagId, label);
        return true;
    }
    return false;
}

Qt::ItemFlags TagTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    if (isCheckColumn(index.column()))
        result |= Qt::ItemIsUserCheckable;
    if (index.column() == LabelColumn)
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant TagTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return QVariant();
    // Rows are numbered from 1 for the reader, while anchors in the range headings below count
    // from 0.
    if (orientation == Qt::Vertical)
        return section + 1;
    switch (section) {
    case LabelColumn:
        return tr("Tag");
    case XColumn:
        return tr("X\n(m)");
    case YColumn:
        return tr("Y\n(m)");
    case ZColumn:
        return tr("Z\n(m)");
    case RangeCircleColumn:
        return tr("Ranging\nCircle");
    case R95Column:
        return tr("R95\n(cm)");
    case RxPowerColumn:
        return tr("Rx Power\n(dBm)");
    case IdColumn:
        return QVariant();
    case AccuracyColumn:
        return tr("Accuracy\n(m)");
    default:
        if (section >= FirstRangeColumn && section < FirstRangeColumn + kRangeColumns)
            return tr("Anc %1\nrange(m)").arg(section - FirstRangeColumn);
        return QVariant();
    }
}

bool TagTableModel::tagAt(int row, quint64 *tagId) const
{
    // When false is returned, *tagId is left untouched.
    if (row < 0 || row >= m_rows.size())
        return false;
    *tagId = m_rows.at(row).tagId;
    return true;
}

int TagTableModel::addTag(quint64 tagId, const QString &label, bool labelTicked, bool r95Ticked)
{
    // A known tag keeps its row, label and ticks; the other arguments are then ignored.
    const int existing = rowOf(tagId);
    if (existing >= 0)
        return existing;
    // New rows go to the end, so the entries already in m_rowOf stay right.
    const int row = m_rows.size();
    beginInsertRows(QModelIndex(), row, row);
    Row added;
    added.tagId = tagId;
    added.text[LabelColumn] = label;
    added.ticked[LabelColumn] = labelTicked;
    added.text[R95Column] = QStringLiteral(" ");
    added.ticked[R95Column] = r95Ticked;
    added.text[IdColumn] = tagIdString(tagId);
    m_rows.append(added);
    m_rowOf.insert(tagId, row);
    endInsertRows();
    return row;
}

void TagTableModel::removeTag(quint64 tagId)
{
    const int row = rowOf(tagId);
    if (row < 0)
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_rows.remove(row);
    m_rowOf.remove(tagId);
    // Rows below the removed one have moved up by one: with tags in rows 0, 1 and 2, removing row
    // 1 turns the last one's entry from 2 into 1. Row numbers kept by callers go stale in the same
    // way.
    for (int below = row; below < m_rows.size(); ++below)
        m_rowOf[m_rows.at(below).tagId] = below;
    endRemoveRows();
}

void TagTableModel::clear()
{
    // A reset makes views drop their indexes and selection along with the rows.
    beginResetModel();
    m_rows.clear();
    m_rowOf.clear();
    endResetModel();
}

void TagTableModel::setText(int row, int column, const QString &text)
{
    // Row and column are not checked here; the setters below pass a row they have just looked up.
    QString &cell = m_rows[row].text[column];
    if (cell == text)
        return;
    cell = text;
    const QModelIndex changed = index(row, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

void TagTableModel::setPosition(quint64 tagId, double x, double y, double z)
{
    const int row = rowOf(tagId);
    if (row < 0)
        return;
    // Three decimals show millimetres. Each coordinate is compared on its own, so only cells whose
    // rounded text changed are announced.
    setText(row, XColumn, decimalText(x, 3));
    setText(row, YColumn, decimalText(y, 3));
    setText(row, ZColumn, decimalText(z, 3));
}

void TagTableModel::setR95(quint64 tagId, double r95)
{
    const int row = rowOf(tagId);
    // The value comes in metres and the column shows centimetres: 0.1234 gives "12.34".
    if (row >= 0)
        setText(row, R95Column, decimalText(r95 * 100, 2));
}

void TagTableModel::setRange(quint64 tagId, int slot, double range, double power)
{
    const int row = rowOf(tagId);
    if (row < 0 || slot < 0 || slot >= kRangeColumns)
        return;
    const int column = FirstRangeColumn + slot;
    // A negative range puts a dash in this anchor's cell and leaves the power cell as it was.
    if (range < 0) {
        setText(row, column, QStringLiteral(" - "));
        return;
    }
    setText(row, column, decimalText(range, 2));
    // The row has a single power cell for all anchors, so it shows the power that came with the
    // latest non-negative range.
    setText(row, RxPowerColumn, power >= 800 ? QStringLiteral(" - ") : decimalText(power, 2));
}

void TagTableModel::setAccuracy(quint64 tagId, double accuracy)
{
    // The finite test also turns an infinite radius into a dash, which decimalText() would not do.
    const int row = rowOf(tagId);
    // A fix without a radius shows a dash, never "nan".
    if (row >= 0)
        setText(row, AccuracyColumn,
                std::isfinite(accuracy) ? decimalText(accuracy, 3) : QStringLiteral("-"));
}

void TagTableModel::setQuiet(quint64 tagId, bool quiet, const QColor &colour,
                             const QString &toolTip)
{
    const int row = rowOf(tagId);
    if (row < 0)
        return;
    Row &target = m_rows[row];
    target.quiet = quiet;
    target.quietBrush = QBrush(colour);
    // Shown whenever it is not empty, quiet or not, so an empty text is needed to remove it.
    target.toolTip = toolTip;
    // Colour and tooltip apply to the whole row, so all its columns are announced.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1),
                     {Qt::ForegroundRole, Qt::ToolTipRole});
}

QString TagTableModel::text(int row, int column) const
{
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= ColumnCount)
        return QString();
    return m_rows.at(row).text[column];
}

bool TagTableModel::isTicked(int row, int column) const
{
    // isCheckColumn() also rejects columns out of range, so no separate bounds test is needed.
    if (row < 0 || row >= m_rows.size() || !isCheckColumn(column))
        return false;
    return m_rows.at(row).ticked[column];
}

/*
 * Serves a fixed grid of text cells to a Qt view and keeps the program's writes apart from the
 * user's edits. setAnchor() fills a row and marks it present; until then data() yields nothing and
 * both setData() and setText() refuse the row. Afterwards setText() emits dataChanged() alone,
 * while setData(), the path of a view's editors and check boxes, also emits edited() or
 * shownToggled(). Cells keep text as given, without parsing or range checks.
 */
#include "display/anchor_table_model.h"

#include "display/scene_values.h"

AnchorTableModel::AnchorTableModel(QObject *parent)
    : QAbstractTableModel(parent)
{}

int AnchorTableModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a cell, and cells of a table have no children.
    return parent.isValid() ? 0 : kRows;
}

int AnchorTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(ColumnCount);
}

QVariant AnchorTableModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= kRows || index.column() >= ColumnCount)
        return QVariant();
    const Row &row = m_rows[index.row()];
    if (!row.present)
        return QVariant();
    const int column = index.column();
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return row.text[column];
    case Qt::CheckStateRole:
        // The invalid variant keeps the view from drawing a box in the other columns;
        // Qt::Unchecked would draw an empty one.
        return column == IdColumn ? QVariant(row.ticked ? Qt::Checked : Qt::Unchecked) : QVariant();
    case Qt::TextAlignmentRole:
        return column == IdColumn || column >= FirstCorrectionColumn ? QVariant(Qt::AlignCenter)
                                                                     : QVariant();
    default:
        return QVariant();
    }
}

bool AnchorTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || index.row() >= kRows || !m_rows[index.row()].present)
        return false;
    Row &row = m_rows[index.row()];
    const int column = index.column();
    if (role == Qt::CheckStateRole && column == IdColumn) {
        // Only Qt::Checked, which is 2, ticks the box; a bool true converts to 1 and clears it.
        row.ticked = value.toInt() == Qt::Checked;
        emit dataChanged(index, index, {Qt::CheckStateRole});
        emit shownToggled(index.row(), row.ticked);
        return true;
    }
    if (role == Qt::EditRole && column != IdColumn) {
        // Text that is already there is no edit.
        const QString typed = value.toString();
        if (row.text[column] == typed)
            return true;
        // Stored before the signals go out, so a directly connected slot calling text() sees the
        // new value.
        row.text[column] = typed;
        emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
        emit edited(index.row(), column, typed);
        return true;
    }
    return false;
}

Qt::ItemFlags AnchorTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags result = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // A row not yet announced can be selected but offers neither editor nor box, matching
    // setData().
    if (index.row() >= kRows || !m_rows[index.row()].present)
        return result;
    return result | (index.column() == IdColumn ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable);
}

QVariant AnchorTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
    case IdColumn:
        return tr("Anchor");
    case XColumn:
        return tr("X (m)");
    case YColumn:
        return tr("Y (m)");
    case ZColumn:
        return tr("Z (m)");
    default:
        // Column 4 becomes T0(cm), column 11 T7(cm).
        if (section >= FirstCorrectionColumn && section <= LastCorrectionColumn)
            return tr("T%1(cm)").arg(section - FirstCorrectionColumn);
        return QVariant();
    }
}

void AnchorTableModel::setAnchor(int anchor, double x, double y, double z,
                                 const qint32 *corrections, bool shown)
{
    if (anchor < 0 || anchor >= kRows)
        return;
    Row &row = m_rows[anchor];
    // A repeated call overwrites the whole row, the user's typed texts and tick included.
    row.present = true;
    row.ticked = shown;
    row.text[IdColumn] = QString::number(anchor);
    row.text[XColumn] = decimalText(x, 2);
    row.text[YColumn] = decimalText(y, 2);
    row.text[ZColumn] = decimalText(z, 2);
    // Reads eight values (columns 4 to 11), so a non-null array must hold at least that many.
    for (int column = FirstCorrectionColumn; column <= LastCorrectionColumn; ++column)
        row.text[column]
            = QString::number(corrections ? corrections[column - FirstCorrectionColumn] : 0);
    // Without a role list the signal covers all roles, so box and texts refresh together.
    emit dataChanged(index(anchor, 0), index(anchor, ColumnCount - 1));
}

bool AnchorTableModel::hasAnchor(int anchor) const
{
    return anchor >= 0 && anchor < kRows && m_rows[anchor].present;
}

QString AnchorTableModel::text(int anchor, int column) const
{
    if (!hasAnchor(anchor) || column < 0 || column >= ColumnCount)
        return QString();
    return m_rows[anchor].text[column];
}

void AnchorTableModel::setText(int anchor, int column, const QString &text)
{
    if (!hasAnchor(anchor) || column < 0 || column >= ColumnCount)
        return;
    QString &cell = m_rows[anchor].text[column];
    // Writing back equal text from a slot therefore ends here without another signal.
    if (cell == text)
        return;
    cell = text;
    const QModelIndex changed = index(anchor, column);
    emit dataChanged(changed, changed, {Qt::DisplayRole, Qt::EditRole});
}

bool AnchorTableModel::isTicked(int anchor) const
{
    return hasAnchor(anchor) && m_rows[anchor].ticked;
}

#pragma once

#include <QAbstractItemModel>
#include <QTableView>

// Reading the scene's tables as a user sees them: through the view's model.

inline QModelIndex cellIndex(const QTableView *table, int row, int column)
{
    return table->model()->index(row, column);
}

// The text a cell shows; empty for a cell without one.
inline QString cellText(const QTableView *table, int row, int column)
{
    return cellIndex(table, row, column).data(Qt::DisplayRole).toString();
}

inline Qt::CheckState cellCheck(const QTableView *table, int row, int column)
{
    return Qt::CheckState(cellIndex(table, row, column).data(Qt::CheckStateRole).toInt());
}

inline Qt::ItemFlags cellFlags(const QTableView *table, int row, int column)
{
    return table->model()->flags(cellIndex(table, row, column));
}

inline int tableRows(const QTableView *table)
{
    return table->model()->rowCount();
}

inline QString headerText(const QTableView *table, int column)
{
    return table->model()->headerData(column, Qt::Horizontal).toString();
}

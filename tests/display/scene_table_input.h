#pragma once

#include <QAbstractItemDelegate>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QtTest>

#include "support/table_cells.h"

// Drives the scene's tables the way a user does: mouse clicks on check boxes
// and typing into cell editors. The table must be visible.

// Clicks the check box of a cell; the view toggles it through its model.
inline void clickCheckBox(QTableView *table, int row, int column)
{
    const QModelIndex cell = cellIndex(table, row, column);
    QVERIFY(cell.isValid());
    table->scrollTo(cell);
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.rect = table->visualRect(cell);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = cell.data().toString();
    option.font = table->font();
    const QRect box
        = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QVERIFY(!box.isEmpty());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// Opens the cell's editor, replaces its text by typing and commits with Enter.
inline void typeIntoCell(QTableView *table, int row, int column, const QString &text)
{
    const QModelIndex cell = cellIndex(table, row, column);
    QVERIFY(cell.isValid());
    table->scrollTo(cell);
    table->setCurrentIndex(cell);
    table->edit(cell);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!editor)
        editor = table->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QPointer<QLineEdit> openEditor(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The view commits the text and closes the editor from its event loop.
    QTRY_VERIFY(openEditor.isNull());
}

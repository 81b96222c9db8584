#pragma once

#include <QAbstractItemDelegate>
#include <QLineEdit>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTableWidget>
#include <QtTest>

// Drives the scene's tables the way a user does: mouse clicks on check boxes
// and typing into cell editors. The table must be visible.

// Clicks the check box of a cell; the table toggles it and then reports the
// click (cellClicked), as it does for a real mouse.
inline void clickCheckBox(QTableWidget *table, int row, int column)
{
    QTableWidgetItem *item = table->item(row, column);
    QVERIFY(item);
    table->scrollToItem(item);
    QStyleOptionViewItem option;
    option.initFrom(table->viewport());
    option.rect = table->visualItemRect(item);
    option.features = QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDisplay;
    option.text = item->text();
    option.font = table->font();
    const QRect box
        = table->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, table);
    QVERIFY(!box.isEmpty());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, Qt::NoModifier, box.center());
}

// Opens the cell's editor, replaces its text by typing and commits with Enter.
inline void typeIntoCell(QTableWidget *table, int row, int column, const QString &text)
{
    QTableWidgetItem *item = table->item(row, column);
    QVERIFY(item);
    table->scrollToItem(item);
    table->setCurrentItem(item);
    table->editItem(item);
    auto *editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
    if (!editor)
        editor = table->viewport()->findChild<QLineEdit *>();
    QVERIFY(editor);
    editor->selectAll();
    QTest::keyClicks(editor, text);
    QPointer<QLineEdit> openEditor(editor);
    QTest::keyClick(editor, Qt::Key_Return);
    // The table commits the text and closes the editor from its event loop.
    QTRY_VERIFY(openEditor.isNull());
}

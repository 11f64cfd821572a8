#pragma once

#include "app/core/bidi_text.h"
#include "app/core/widgets/record_list.h"

#include "tests/support/wait.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QApplication>
#include <QListView>
#include <QMenu>
#include <QStringList>
#include <QTableView>
#include <QTest>
#include <QWidget>

namespace pelvora::test {

// The design system's list named `name` under `root`, when the user can see it; else none.
inline RecordList* shownRecordList(QWidget* root, const QString& name)
{
    for (RecordList* list : root->findChildren<RecordList*>(name))
        if (list->isVisibleTo(root))
            return list;
    return nullptr;
}

// The list's column headings, in model order.
inline QStringList headingsOf(const RecordList* list)
{
    QStringList headings;
    for (const ListColumn& column : list->model()->columns())
        headings.append(column.title);
    return headings;
}

// The texts of a shown row (filtered and sorted as the user reads them), without direction marks.
inline QStringList rowTexts(const RecordList* list, int row)
{
    QStringList texts;
    if (const ListRow* shown = list->shownRow(row))
        for (const ListCell& cell : shown->cells)
            texts.append(stripIsolates(cell.text));
    return texts;
}

// Every shown cell's text, row by row.
inline QStringList cellTexts(const RecordList* list)
{
    QStringList texts;
    for (int row = 0; row < list->shownCount(); ++row)
        texts.append(rowTexts(list, row));
    return texts;
}

// Clicks a shown row's cell in the table.
inline void clickCell(RecordList* list, int row, int column)
{
    QTableView* table = list->table();
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->visualRect(table->model()->index(row, column)).center());
}

// The captions under the shown rows' status chips.
inline QStringList chipCaptions(const RecordList* list)
{
    QStringList captions;
    const QList<ListColumn>& columns = list->model()->columns();
    for (int row = 0; row < list->shownCount(); ++row)
        for (int c = 0; c < columns.size(); ++c)
            if (columns[c].kind == CellKind::Chip)
                captions.append(list->shownRow(row)->cells.value(c).detail);
    return captions;
}

// Opens a shown row's actions as the keyboard does (the row made current, then the menu key) and
// gives the menu; none when the row has no actions.
inline QMenu* openRowMenu(RecordList* list, int row)
{
    QAbstractItemView* view = list->showsCards() ? static_cast<QAbstractItemView*>(list->cards()) : list->table();
    view->setFocus();
    view->setCurrentIndex(view->model()->index(row, 0));
    QTest::keyClick(view, Qt::Key_Menu);
    QMenu* menu = nullptr;
    waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }, std::chrono::seconds(2));
    return menu;
}

// Opens a shown row's actions as the keyboard does and runs the one of that object name; false (the
// menu closed) when the row does not offer it.
inline bool runRowAction(RecordList* list, int row, const QString& name)
{
    QMenu* menu = openRowMenu(list, row);
    if (!menu)
        return false;
    QAction* action = menu->findChild<QAction*>(name);
    if (action)
        action->trigger();
    menu->close();
    return action != nullptr;
}

} // namespace pelvora::test

#pragma once

// What the tests of a long list look at: how many widgets it made, the rows as the view reads them,
// the model's changes, and a row's actions reached by the keyboard.

#include "app/core/alert_host.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/record_list.h"

#include "support/long_answer.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QAbstractItemModel>
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTimer>
#include <QListView>
#include <QMenu>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace pelvora::test {

// Every widget under `root`: a list that made a widget per row has thousands.
inline qsizetype widgetsUnder(const QWidget* root) { return root ? root->findChildren<QWidget*>().size() : 0; }

// The view the list shows now (the table, or the cards of a narrow window).
inline QAbstractItemView* shownView(RecordList* list)
{
    if (!list)
        return nullptr;
    if (list->showsCards())
        return list->cards();
    return list->table();
}

// The row ids in view order, as the user reads them.
inline QStringList shownIds(RecordList* list)
{
    QStringList ids;
    for (int row = 0; list && row < list->shownCount(); ++row)
        ids.append(list->shownRow(row)->id);
    return ids;
}

// What the shown view's model says for a row of it, through the view (not the screen's rows).
inline QString viewText(RecordList* list, int row, int column = 0)
{
    QAbstractItemView* view = shownView(list);
    return view ? view->model()->index(row, list->showsCards() ? 0 : column).data(Qt::DisplayRole).toString() : QString();
}

// Every text the rows' cards show (title, lines, chip and figure), isolates taken out, in row order.
inline QStringList cardTexts(RecordList* list)
{
    QStringList texts;
    for (int row = 0; list && row < list->shownCount(); ++row) {
        const ListCard& card = list->shownRow(row)->card;
        for (const QString& text : QStringList{card.title} + card.lines + QStringList{card.chip, card.figure})
            if (!text.isEmpty())
                texts.append(stripIsolates(text));
    }
    return texts;
}

// Counts what a model announces: a refresh that brings the same rows announces nothing.
struct ModelChanges {
    explicit ModelChanges(QAbstractItemModel* model)
    {
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &context, [this] { ++inserted; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &context, [this] { ++removed; });
        QObject::connect(model, &QAbstractItemModel::rowsMoved, &context, [this] { ++moved; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             ++changed;
                             for (int row = from.row(); row <= to.row(); ++row)
                                 changedRows.append(row);
                         });
        QObject::connect(model, &QAbstractItemModel::modelReset, &context, [this] { ++reset; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &context, [this] { ++layout; });
    }
    int total() const { return inserted + removed + moved + changed + reset + layout; }

    QObject context;
    int inserted = 0;
    int removed = 0;
    int moved = 0;
    int changed = 0;
    int reset = 0;
    int layout = 0;
    QList<int> changedRows;
};

// Goes to the row of the shown view by the keyboard's reach (the view focused, the row made
// current) and opens its actions with the menu key; the menu opened, or null.
inline QMenu* openActionsByKeyboard(RecordList* list, int row)
{
    QAbstractItemView* view = shownView(list);
    if (!view)
        return nullptr;
    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(view->model()->index(row, 0));
    view->scrollTo(view->currentIndex());
    QTest::keyClick(view, Qt::Key_Menu);
    QMenu* menu = nullptr;
    waitUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; });
    return menu;
}

// Goes to the row of the shown view by the keyboard's reach and presses Enter on it (a customer
// opens its ledger, an order its details).
inline bool activateByKeyboard(RecordList* list, int row)
{
    QAbstractItemView* view = shownView(list);
    if (!view || row >= view->model()->rowCount())
        return false;
    view->setFocus(Qt::TabFocusReason);
    view->setCurrentIndex(view->model()->index(row, 0));
    view->scrollTo(view->currentIndex());
    QTest::keyClick(view, Qt::Key_Return);
    return true;
}

// Chooses the menu's action of that object name by the keyboard (made active, then Enter).
inline bool chooseByKeyboard(QMenu* menu, const QString& name)
{
    if (!menu)
        return false;
    for (QAction* action : menu->actions()) {
        if (action->objectName() == name) {
            menu->setActiveAction(action);
            QTest::keyClick(menu, Qt::Key_Return);
            return true;
        }
    }
    return false;
}

// The object names of the menu's actions, in order.
inline QStringList actionNames(const QMenu* menu)
{
    QStringList names;
    for (const QAction* action : menu ? menu->actions() : QList<QAction*>())
        if (!action->isSeparator())
            names.append(action->objectName());
    return names;
}

// Closes every dialog the program opens as it opens, noting its object name, for as long as it lives.
class DialogsClosedAsOpened {
public:
    DialogsClosedAsOpened()
    {
        AlertHost::setTestHook({[this](QDialog* dialog) {
                                    opened.append(dialog->objectName());
                                    last = dialog;
                                    QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
                                },
                                {}});
    }
    ~DialogsClosedAsOpened() { AlertHost::clearTestHook(); }
    DialogsClosedAsOpened(const DialogsClosedAsOpened&) = delete;
    DialogsClosedAsOpened& operator=(const DialogsClosedAsOpened&) = delete;

    // A dialog of that name opened and has gone again (the keyboard is the page's again).
    bool openedAndClosed(const QString& name) const { return opened.contains(name) && !last; }

    QStringList opened;

private:
    QPointer<QDialog> last;
};

// Pictures of `window` 1024, 1280 and 1920 wide, "<name>_<width>_<language>"; at each width the
// widgets under `screen` stay few and no heading of a table is cut.
inline void saveAtThreeWidths(QWidget* window, QWidget* screen, const QString& name, const QString& language)
{
    for (const int width : {1024, 1280, 1920}) {
        window->resize(width, 800);
        drainEvents();
        EXPECT_LT(widgetsUnder(screen), 400) << width;
        EXPECT_EQ(cutTableHeadings(screen), QStringList()) << width;
        saveScreenshot(window, QStringLiteral("%1_%2_%3").arg(name).arg(width).arg(language), QSize(width, 800));
    }
}

} // namespace pelvora::test

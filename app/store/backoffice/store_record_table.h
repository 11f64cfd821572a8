#pragma once

#include "app/base/json.h"

#include <QList>
#include <QString>

#include <functional>

class QWidget;

namespace pelvora::store_screen {

// The store's tables share the width of their tab instead of scrolling sideways: columns of codes,
// figures and dates keep their whole text as long as the wrapped columns (names) can give way,
// a name takes at most three lines, and only when even that does not fit is a code shortened.

// A table of records: a tinted heading row, then one row per record with a cell per column.
// `name` names the table and its heading cells (name + "Head"). The table has no scroll area of
// its own: it goes into its tab's (`tableScroller`), whose sideways bar stays at the bottom of the
// view. `rowAction`, when given, is what a click on a row's cell runs (none: the row does nothing).
struct TableColumn {
    QString title;
    std::function<QWidget*(const Json& record, QWidget* owner)> cell;
    // The column's cells wrap and give way first.
    bool wraps = false;
};
QWidget* recordTable(const QString& name, const Json& records, const QList<TableColumn>& columns, const QString& cellName,
                     QWidget* parent, std::function<std::function<void()>(const Json& record)> rowAction = {});

// The usual cells: a wrapped text (a name, of three lines at most), a one-line text (a code, a
// phone or a date) and an amount, whose words are never shortened but which may go onto a second
// line. A run of numbers in a text cell (a phone number) reads in its own order in either direction.
QWidget* wrapCell(const QString& text, QWidget* owner);
QWidget* lineCell(const QString& text, QWidget* owner);
QWidget* figureCell(const QString& text, QWidget* owner);

} // namespace pelvora::store_screen

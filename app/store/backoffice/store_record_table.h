#pragma once

#include "app/base/json.h"
#include "app/core/widgets/record_list.h"

#include <QString>

class QWidget;

namespace pelvora::store_screen {

// The store's lists are the design system's RecordList: a table from `kTableWidth` up, cards
// below it, both over the rows the tab makes from the shown snapshot.
constexpr int kTableWidth = 850;
RecordList* storeList(const QString& name, const QString& listName, QWidget* parent);
// The list's search: the query normalised as the rows' search texts are.
void searchList(RecordList* list, const QString& query);

// The usual cells: a name (three lines at most), a one-line text (a code, a phone or a date) and
// an amount, sorted by its value. A run of numbers in a text (a phone number) reads in its own
// order in either direction, and in a name it stays on one line.
ListCell nameCell(const QString& text);
ListCell lineCell(const QString& text);
ListCell amountCell(const Json* value);
// An amount the user may not see ("—"), or the amount.
ListCell amountCell(const Json* value, bool hidden);

} // namespace pelvora::store_screen

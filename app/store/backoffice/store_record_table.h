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
// A record inside the shown snapshot, held with it rather than copied.
inline std::shared_ptr<const Json> heldIn(const std::shared_ptr<const Json>& snapshot, const Json& record)
{
    return std::shared_ptr<const Json>(snapshot, &record);
}

// An amount cell: the store's money text, sorted by its value.
ListCell amountCell(const Json* value);
// An amount the user may not see ("—"), or the amount.
ListCell amountCell(const Json* value, bool hidden);

// The row of `record`: the one the list shows for its id when that came from an equal record
// (held now in the new snapshot), else made anew by `make`. A change to one record then costs one
// row's making, not every row's. Only for rows made from their record alone (and the tab's
// language and rights, which a list keeps while it is shown).
template <typename Make>
ListRow rowFor(const RecordList* list, const QString& id, const std::shared_ptr<const Json>& snapshot, const Json& record, Make make)
{
    if (list) {
        const int shown = list->model()->rowOf(id);
        if (shown >= 0) {
            const ListRow& before = list->model()->rows()[shown];
            if (&before.data() != &record && before.data() == record) {
                ListRow row = before;
                row.shared = heldIn(snapshot, record);
                row.record = Json();
                return row;
            }
        }
    }
    ListRow row = make();
    row.id = id;
    row.shared = heldIn(snapshot, record);
    return row;
}

} // namespace pelvora::store_screen

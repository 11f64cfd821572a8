#pragma once

#include "app/base/json.h"
#include "app/base/slices.h"
#include "app/core/widgets/record_list.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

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

// The row the list shows, held now in the new snapshot.
inline ListRow keptRow(const ListRow& before, const std::shared_ptr<const Json>& snapshot, const Json& record)
{
    ListRow row = before;
    row.shared = heldIn(snapshot, record);
    row.record = Json();
    return row;
}

// A record's row made anew.
template <typename Make>
ListRow madeRow(const QString& id, const std::shared_ptr<const Json>& snapshot, const Json& record, Make make)
{
    ListRow row = make();
    row.id = id;
    row.shared = heldIn(snapshot, record);
    return row;
}

// The row of `record`: the one the list shows for its id when that came from an equal record
// (held now in the new snapshot), else made anew by `make`. A change to one record then costs one
// row's making, not every row's. Only for rows made from their record alone (and the tab's
// language and rights, which a list keeps while it is shown).
template <typename Make>
ListRow rowFor(const RecordList* list, const QString& id, const std::shared_ptr<const Json>& snapshot, const Json& record, Make make)
{
    if (list) {
        const int shown = list->model()->rowOf(id);
        // The same record (the row holds its snapshot, so the place is no other's) or an equal one.
        if (shown >= 0 && (&list->model()->rows()[shown].data() == &record || list->model()->rows()[shown].data() == record))
            return keptRow(list->model()->rows()[shown], snapshot, record);
    }
    return madeRow(id, snapshot, record, make);
}

// The rows a refresh of a long list keeps, worked out for all its records before the rows are
// made: for each, whether the list shows a row made from the same or an equal record (that row is
// then kept, held in the new snapshot), else its row is made anew, as `rowFor` does one by one.
// The comparisons are most of such a refresh and only read (the rows' records and the new ones,
// neither changed while they run), so they run in slices on a few threads at once.
class KeptRows {
public:
    template <typename Records, typename IdOf>
    KeptRows(const RecordList* list, const Records& records, IdOf idOf) : list(list)
    {
        std::vector<const Json*> all;
        for (const Json& record : records) {
            all.push_back(&record);
            ids.append(idOf(record));
        }
        kept.assign(all.size(), -1);
        if (!list)
            return;
        const RecordListModel& model = *list->model();
        const QStringList& names = ids;
        runInSlices(all.size(), 256, [&](std::size_t from, std::size_t to) {
            for (std::size_t i = from; i < to; ++i) {
                const int shown = model.rowOf(names[qsizetype(i)]);
                if (shown < 0)
                    continue;
                const Json& before = model.rows()[shown].data();
                if (&before == all[i] || before == *all[i])
                    kept[i] = shown;
            }
        });
    }

    // The row of the next record, in the order of the records given.
    template <typename Make>
    ListRow next(const std::shared_ptr<const Json>& snapshot, const Json& record, Make make)
    {
        const qsizetype i = at++;
        if (list && i < qsizetype(kept.size()) && kept[std::size_t(i)] >= 0)
            return keptRow(list->model()->rows()[kept[std::size_t(i)]], snapshot, record);
        return madeRow(ids.value(i), snapshot, record, make);
    }

private:
    const RecordList* list;
    QStringList ids;
    std::vector<int> kept;
    qsizetype at = 0;
};

} // namespace pelvora::store_screen

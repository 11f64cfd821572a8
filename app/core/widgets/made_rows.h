#pragma once

#include "app/base/slices.h"
#include "app/core/widgets/record_list.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QStringList>

#include <utility>
#include <vector>

namespace pelvora {

// The rows of a RecordList made from records, with the record each came from kept by row id: a
// record that comes back unchanged keeps the row the list shows without being worded again, so a
// refresh of thousands of the same records costs a comparison each rather than their texts made
// anew. The records live here once; the rows carry none (a copy of every record in every row would
// double the list's memory and its time to hand over), and a row's actions find theirs by its id.
class MadeRows {
public:
    // The rows of the object records of `records`, in their order; `make(record)` makes the row of a
    // record that is new or changed, `idOf(record)` names it, `shown` is the list's model.
    template <typename Records, typename IdOf, typename Make>
    QList<ListRow> rowsOf(const Records& records, IdOf idOf, Make make, const RecordListModel& shown)
    {
        std::vector<const Json*> all;
        QStringList ids;
        for (const Json& record : records) {
            if (!record.is_object())
                continue;
            all.push_back(&record);
            ids.append(idOf(record));
        }
        // Whether each record comes back as it was: the comparisons are most of a refresh of a long
        // list and only read (the records kept here and the new ones), so they run in slices at once.
        std::vector<char> same(all.size(), 0);
        {
            const QHash<QString, Json>& before = made;
            const QStringList& names = ids;
            runInSlices(all.size(), 256, [&](std::size_t from, std::size_t to) {
                for (std::size_t i = from; i < to; ++i) {
                    const auto found = before.constFind(names[qsizetype(i)]);
                    same[i] = found != before.constEnd() && *found == *all[i];
                }
            });
        }
        QList<ListRow> rows;
        rows.reserve(qsizetype(all.size()));
        QSet<QString> seen;
        seen.reserve(qsizetype(all.size()));
        for (std::size_t i = 0; i < all.size(); ++i) {
            const QString& id = ids[qsizetype(i)];
            seen.insert(id);
            const int at = same[i] ? shown.rowOf(id) : -1;
            if (at >= 0) {
                rows.append(shown.rows()[at]);
                continue;
            }
            made.insert(id, *all[i]);
            rows.append(make(*all[i]));
        }
        if (made.size() != seen.size())
            made.removeIf([&](const auto& entry) { return !seen.contains(entry.key()); });
        return rows;
    }
    // The record the row of `id` was made from; null when there is none.
    const Json* recordOf(const QString& id) const
    {
        const auto found = made.constFind(id);
        return found == made.constEnd() ? nullptr : &*found;
    }
    // What the rows say changed for every record (the language, the user's rights): all are made anew.
    void forget() { made.clear(); }

private:
    QHash<QString, Json> made;
};

} // namespace pelvora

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
        return build(records, idOf, make, shown, false);
    }
    // As rowsOf, with the new and changed rows made a few slices at once: the wording of thousands
    // of records is most of a list's first showing. For a `make` that only reads what it shares;
    // each slice works with a copy of its own (what it keeps between rows, such as texts already
    // worded, is then the slice's own).
    template <typename Records, typename IdOf, typename Make>
    QList<ListRow> rowsOfInSlices(const Records& records, IdOf idOf, Make make, const RecordListModel& shown)
    {
        return build(records, idOf, make, shown, true);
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
    template <typename Records, typename IdOf, typename Make>
    QList<ListRow> build(const Records& records, IdOf idOf, Make& make, const RecordListModel& shown, bool inSlices)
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
        QList<ListRow> rows(qsizetype(all.size()));
        // The records whose rows are made anew, by their place.
        std::vector<std::size_t> fresh;
        for (std::size_t i = 0; i < all.size(); ++i) {
            const int at = same[i] ? shown.rowOf(ids[qsizetype(i)]) : -1;
            if (at >= 0)
                rows[qsizetype(i)] = shown.rows()[at];
            else
                fresh.push_back(i);
        }
        // Their records are kept as copies: taken where the rows are made, kept here after.
        std::vector<Json> kept(fresh.size());
        ListRow* out = rows.data();
        if (inSlices) {
            runInSlices(fresh.size(), 128, [&](std::size_t from, std::size_t to) {
                Make own = make;
                for (std::size_t k = from; k < to; ++k) {
                    kept[k] = *all[fresh[k]];
                    out[fresh[k]] = own(*all[fresh[k]]);
                }
            });
        } else {
            for (std::size_t k = 0; k < fresh.size(); ++k) {
                kept[k] = *all[fresh[k]];
                out[fresh[k]] = make(*all[fresh[k]]);
            }
        }
        for (std::size_t k = 0; k < fresh.size(); ++k)
            made.insert(ids[qsizetype(fresh[k])], std::move(kept[k]));
        const QSet<QString> seen(ids.cbegin(), ids.cend());
        if (made.size() != seen.size())
            made.removeIf([&](const auto& entry) { return !seen.contains(entry.key()); });
        return rows;
    }

    QHash<QString, Json> made;
};

} // namespace pelvora

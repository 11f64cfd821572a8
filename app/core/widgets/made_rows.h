#pragma once

#include "app/core/widgets/record_list.h"

#include <QHash>
#include <QList>
#include <QSet>

#include <utility>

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
        QList<ListRow> rows;
        rows.reserve(qsizetype(std::size(records)));
        QSet<QString> seen;
        seen.reserve(qsizetype(std::size(records)));
        for (const Json& record : records) {
            if (!record.is_object())
                continue;
            const QString id = idOf(record);
            seen.insert(id);
            auto before = made.find(id);
            const int at = before != made.end() && *before == record ? shown.rowOf(id) : -1;
            if (at >= 0) {
                rows.append(shown.rows()[at]);
                continue;
            }
            if (before == made.end())
                made.insert(id, record);
            else
                *before = record;
            rows.append(make(record));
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

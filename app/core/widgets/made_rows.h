#pragma once

#include "app/core/widgets/record_list.h"

#include <QHash>
#include <QList>

#include <utility>

namespace pelvora {

// The rows of a RecordList made from records, kept by row id with the record each came from: a
// record that comes back unchanged keeps its row without being worded again, so a refresh of
// thousands of the same records costs a comparison each rather than their texts made anew.
class MadeRows {
public:
    // The rows of `records` in their order; `make(record)` makes the row of a record that is new or
    // changed, `idOf(record)` names it.
    template <typename Records, typename IdOf, typename Make>
    QList<ListRow> rowsOf(const Records& records, IdOf idOf, Make make)
    {
        QHash<QString, ListRow> kept;
        kept.reserve(qsizetype(std::size(records)));
        QList<ListRow> rows;
        rows.reserve(qsizetype(std::size(records)));
        for (const Json& record : records) {
            const QString id = idOf(record);
            const auto before = made.constFind(id);
            ListRow row = before != made.constEnd() && before->record == record ? *before : make(record);
            kept.insert(id, row);
            rows.append(std::move(row));
        }
        made = std::move(kept);
        return rows;
    }
    // What the rows say changed for every record (the language, the user's rights): all are made anew.
    void forget() { made.clear(); }

private:
    QHash<QString, ListRow> made;
};

} // namespace pelvora

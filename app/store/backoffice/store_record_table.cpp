/*
 * Sets up the store's lists with a shared width for changing between table and cards, and makes
 * the amount cells they sort by.
 */
#include "app/store/backoffice/store_record_table.h"

#include "app/store/backoffice/store_screen_rules.h"

namespace pelvora::store_screen {

RecordList* storeList(const QString& name, const QString& listName, QWidget* parent)
{
    auto* list = new RecordList(name, parent);
    list->setCardsBelow(kTableWidth);
    list->setListName(listName);
    return list;
}

void searchList(RecordList* list, const QString& query) { list->filter()->setQuery(normalizeSearch(query)); }

ListCell amountCell(const Json* value)
{
    // A value that cannot be read as a number sorts as 0.
    return ListCell(money(value), json::toDouble(value).value_or(0));
}

// The hidden cell gets the dash alone, so sorting cannot reveal the amount's rank.
ListCell amountCell(const Json* value, bool hidden) { return hidden ? ListCell(QStringLiteral("—")) : amountCell(value); }

} // namespace pelvora::store_screen

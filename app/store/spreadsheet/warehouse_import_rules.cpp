/*
 * Maps the column titles of a warehouses import to fixed keys and derives a repeatable reference
 * for a new warehouse.
 */
#include "app/store/spreadsheet/warehouse_import_rules.h"

#include "app/base/uuid.h"
#include "app/store/service/store_records.h"

namespace pelvora::store_import {

using store_screen::normalizeSearch;

const SynonymTable& warehouseSynonyms()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const SynonymTable table = {
        {QStringLiteral("client_ref"), {"client_ref", "warehouse_ref", "مرجع_المخزن"}},
        {QStringLiteral("name"), {"name", "warehouse_name", "اسم_المخزن", "المخزن"}},
        {QStringLiteral("code"), {"code", "الرمز", "رمز_المخزن"}},
        {QStringLiteral("is_default"), {"is_default", "default", "افتراضي", "رئيسي"}},
        {QStringLiteral("is_active"), {"is_active", "active", "نشط", "فعال"}},
        {QStringLiteral("notes"), {"notes", "note", "ملاحظات", "ملاحظة"}},
    };
    return table;
}

QString canonicalWarehouseHeader(const QString& title) { return canonicalKey(warehouseSynonyms(), title); }

QString warehouseImportRef(const QString& userId, const QString& code, const QString& name)
{
    // Code and name pass through normalizeSearch(), so spellings it maps to one text share a
    // reference; the user id goes in as given.
    return uuid::v5Url(QStringLiteral("store-warehouse-import:") + userId + QLatin1Char(':') + normalizeSearch(code)
                       + QLatin1Char(':') + normalizeSearch(name));
}

} // namespace pelvora::store_import

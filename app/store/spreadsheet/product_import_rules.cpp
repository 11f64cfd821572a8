/*
 * Maps the column titles of an items import to fixed keys and ties its rows to stored records. A
 * title is looked up in the synonym table of its own sheet, so the same title can give different
 * keys on different sheets. Rows are matched to records by reference or normalised name, and a
 * stock row gets a reference computed from its contents. The tables do not change once built, so
 * no call affects the result of another.
 */
#include "app/store/spreadsheet/product_import_rules.h"

#include "app/base/number_text.h"
#include "app/base/uuid.h"
#include "app/store/service/store_records.h"

namespace pelvora::store_import {

using store_screen::normalizeSearch;
using store_screen::textOf;

// Built on the first call and kept until the program ends, so callers may hold the reference. The
// three tables cannot be merged: "product_ref" gives client_ref here but product_ref in the other
// two, and "product_name" gives name here but product there.
const SynonymTable& inventorySynonyms()
{
    static const SynonymTable table = {
        {QStringLiteral("name"),
         {"name", "item_name", "product_name", "اسم_الصنف", "اسم_المادة", "اسم_الماده", "المادة", "الصنف", "الوصف"}},
        {QStringLiteral("base_unit"),
         {"base_unit", "unit", "الوحدة", "وحدة", "الوحدة_الأساسية", "الوحدة_الرئيسية", "وحدة_القياس"}},
        {QStringLiteral("purchase_price"),
         {"purchase_price", "cost", "سعر_الشراء", "تكلفة", "سعر_التكلفة", "سعر_الكلفة", "تكلفة_الشراء", "سعر_الشراء_1"}},
        {QStringLiteral("sale_price"),
         {"sale_price", "price", "سعر_البيع", "سعر_المبيع", "السعر_الافرادي", "سعر_افرادي", "سعر_المفرد", "السعر",
          "سعر_بيع_1", "سعر_المبيع_1"}},
        {QStringLiteral("minimum_stock"), {"minimum_stock", "min_stock", "الحد_الأدنى", "حد_الطلب", "اقل_كمية"}},
        {QStringLiteral("barcode"), {"barcode", "bar_code", "الباركود", "باركود"}},
        {QStringLiteral("stock_quantity"),
         {"stock_quantity", "quantity", "الكمية", "الرصيد", "الكمية_الحالية", "الرصيد_الحالي", "رصيد_المخزون",
          "الكمية_المتوفرة", "رصيد_الصنف"}},
        {QStringLiteral("sku"), {"sku", "item_code", "product_code", "كود_الصنف", "رقم_الصنف", "رمز_الصنف", "الرقم_الصنفي"}},
        {QStringLiteral("client_ref"), {"client_ref", "product_ref", "مرجع_الصنف", "المرجع_الداخلي"}},
    };
    return table;
}

const SynonymTable& productUnitSynonyms()
{
    // On this sheet a bare "client_ref" points at the product; the unit's own reference needs
    // "unit_ref" or "unit_client_ref". Likewise "base_unit" gives is_base here, while on the items
    // sheet it is a key of its own.
    static const SynonymTable table = {
        {QStringLiteral("product_ref"), {"product_ref", "client_ref", "مرجع_الصنف"}},
        {QStringLiteral("product"), {"product", "product_name", "اسم_الصنف", "الصنف"}},
        {QStringLiteral("unit_ref"), {"unit_ref", "unit_client_ref", "مرجع_الوحدة"}},
        {QStringLiteral("name"), {"unit_name", "اسم_الوحدة", "الوحدة"}},
        {QStringLiteral("code"), {"unit_code", "code", "رمز_الوحدة", "كود_الوحدة"}},
        {QStringLiteral("factor"), {"factor_to_base", "factor", "المعامل_إلى_الأساسية", "معامل_التحويل"}},
        {QStringLiteral("is_base"), {"is_base", "base_unit", "أساسية", "الوحدة_الأساسية"}},
        {QStringLiteral("barcode"), {"barcode", "باركود", "الباركود"}},
        {QStringLiteral("sale_price"), {"sale_price", "سعر_البيع"}},
        {QStringLiteral("purchase_price"), {"purchase_price", "سعر_الشراء"}},
    };
    return table;
}

const SynonymTable& warehouseStockSynonyms()
{
    // minimum_stock is recognised but is not in kWarehouseStockScoringKeys, so its column adds
    // nothing to a score counted over those keys.
    static const SynonymTable table = {
        {QStringLiteral("product_ref"), {"product_ref", "مرجع_الصنف"}},
        {QStringLiteral("product"), {"product", "product_name", "اسم_الصنف", "الصنف"}},
        {QStringLiteral("warehouse_ref"), {"warehouse_ref", "مرجع_المخزن"}},
        {QStringLiteral("warehouse"), {"warehouse", "warehouse_name", "اسم_المخزن", "المخزن"}},
        {QStringLiteral("quantity"), {"quantity", "qty", "الكمية", "الرصيد"}},
        {QStringLiteral("minimum_stock"), {"minimum_stock", "الحد_الأدنى"}},
    };
    return table;
}

// One pass tests both conditions on a record, so list order decides, not the kind of match: with
// ref "B" and name "Tea", a first record named Tea with reference "A" is returned before a later
// record "B". The emptiness tests keep a row without a reference from matching a record whose
// reference text is empty. The result is a copy of the record.
std::optional<Json> findByRefOrName(const Json& records, const QString& ref, const QString& name)
{
    for (const Json& record : records)
        if ((!ref.isEmpty() && textOf(record, "clientRef") == ref)
            || (!name.isEmpty() && normalizeSearch(textOf(record, "name")) == normalizeSearch(name)))
            return record;
    return std::nullopt;
}

QString canonicalInventoryHeader(const QString& title) { return canonicalKey(inventorySynonyms(), title); }
QString canonicalProductUnitHeader(const QString& title) { return canonicalKey(productUnitSynonyms(), title); }
QString canonicalWarehouseStockHeader(const QString& title) { return canonicalKey(warehouseStockSynonyms(), title); }

QString stockImportRef(const QString& userId, const std::optional<QString>& productRef,
                       const std::optional<QString>& warehouseRef, double quantity)
{
    const QString null = QStringLiteral("null");
    // For user u1, product p1 and no warehouse the hashed text is "store-stock-import:u1:p1:null:"
    // followed by the quantity. Changing the prefix, the order or the number format changes the
    // references, and rows imported earlier would no longer be recognised as the same.
    return uuid::v5Url(QStringLiteral("store-stock-import:") + userId + QLatin1Char(':') + productRef.value_or(null)
                       + QLatin1Char(':') + warehouseRef.value_or(null) + QLatin1Char(':')
                       + QString::fromStdString(numberText(quantity)));
}

} // namespace pelvora::store_import

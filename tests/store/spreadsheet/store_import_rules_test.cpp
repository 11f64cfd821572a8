/*
 * Checks the pure rules that turn spreadsheet titles and cell words into fixed keys, flags and
 * account types, with no screen, storage or server involved. A title is normalised and looked up
 * in a synonym table, and the key found then names the column a row is read by. The first test
 * covers that shared path with a small table of its own; the later ones run the account and item
 * header functions over Arabic and English titles.
 */
#include "app/store/spreadsheet/party_import_rules.h"
#include "app/store/spreadsheet/product_import_rules.h"
#include "app/store/spreadsheet/store_import_rules.h"

#include <gtest/gtest.h>

#include <optional>

namespace pelvora::test {
namespace {

// ---- Shared pieces ----

TEST(StoreImportRules, CanonicalKeysFirstEntryWinsAndUnknownTitlesKeepTheirNormalisedForm)
{
    // "name" is listed under both entries on purpose: the lookup must stop at the first, so table
    // order is part of the rule.
    const store_import::SynonymTable table = {{QStringLiteral("name"), {"name", "الاسم"}},
                                              {QStringLiteral("alias"), {"name", "nick_name"}}};
    EXPECT_EQ(store_import::canonicalKey(table, QStringLiteral(" NAME ")), QStringLiteral("name"));
    // Case and the hyphen are levelled before the lookup: "Nick-Name" becomes "nick_name", which
    // only the second entry lists.
    EXPECT_EQ(store_import::canonicalKey(table, QStringLiteral("Nick-Name")), QStringLiteral("alias"));
    EXPECT_EQ(store_import::canonicalKey(table, QStringLiteral("Other Column")), QStringLiteral("other_column"));
    // A key present twice counts twice in a header score.
    EXPECT_EQ(store_import::headerScore(table, {QStringLiteral("name")})({"Name", "الاسم", "nick name"}), 2);

    // Three headers over two cells: the repeated "name" has no cell of its own and must not blank
    // out "Ali", which also comes back trimmed.
    const store_import::ImportRow row({"name", "phone", "name"}, {"  Ali ", "059"});
    EXPECT_EQ(row.value(QStringLiteral("name")), QStringLiteral("Ali"));
    EXPECT_EQ(row.value(QStringLiteral("missing")), QString());
    EXPECT_TRUE(row.hasColumn(QStringLiteral("phone")));
    // Spaces alone count as blank, and so does a cell beyond the last header.
    EXPECT_TRUE(store_import::ImportRow({"name"}, {" ", ""}).isBlank());

    for (const char* yes : {"true", "1", "YES", "نعم", "فعّال", "أساسي", "Base"})
        EXPECT_TRUE(store_import::isTrueWord(QString::fromUtf8(yes))) << yes;
    // An empty cell reads as false, so a flag column left unfilled means no.
    for (const char* no : {"", "لا", "0", "false", "no"})
        EXPECT_FALSE(store_import::isTrueWord(QString::fromUtf8(no))) << no;
}

// ---- Accounts ----

TEST(PartyImportRules, HeadersAndTypeWords)
{
    const struct {
        const char* title;
        const char* key;
    } headers[] = {{"اسم الحساب", "name"},  {"Account-Name", "name"},       {"نوع الحساب", "type"},
                   {"الهاتف", "phone"},      {"له", "receivable_balance"},  {"عليه", "payable_balance"},
                   {"حد الدين", "credit_limit"}, {"مرجع الحساب", "client_ref"}, {"Colour", "colour"}};
    for (const auto& c : headers)
        EXPECT_EQ(store_import::canonicalPartyHeader(QString::fromUtf8(c.title)), QString::fromUtf8(c.key)) << c.title;

    // Phrases naming both roles must give "both", not whichever role is matched first. Unknown
    // words and empty text give nullopt rather than a default type.
    const struct {
        const char* written;
        std::optional<const char*> type;
    } words[] = {{"مورّد", "supplier"},   {"SUPPLIER", "supplier"}, {"التاجر", "supplier"},
                 {"زبون ومورد", "both"},  {"كلاهما", "both"},        {"Customer and supplier", "both"},
                 {" customer ", "customer"}, {"العميل", "customer"}, {"Supplier", "supplier"},
                 {"صديق", std::nullopt},  {"", std::nullopt}};
    for (const auto& c : words) {
        const std::optional<QString> type = store_import::partyTypeWord(QString::fromUtf8(c.written));
        EXPECT_EQ(type, c.type ? std::optional<QString>(QString::fromUtf8(*c.type)) : std::nullopt) << c.written;
    }
}

// ---- Items ----

TEST(ProductImportRules, HeadersOfTheThreeSheets)
{
    const struct {
        // Holding the function in each case lets one title be checked per sheet: "UNIT" is
        // base_unit for inventory, while "Base Unit" is is_base for product units, where
        // client_ref becomes product_ref.
        QString (*key)(const QString&);
        const char* title;
        const char* expected;
    } cases[] = {
        {store_import::canonicalInventoryHeader, "Name", "name"},
        {store_import::canonicalInventoryHeader, "UNIT", "base_unit"},
        {store_import::canonicalInventoryHeader, "price", "sale_price"},
        {store_import::canonicalInventoryHeader, "الكمية الحالية", "stock_quantity"},
        {store_import::canonicalInventoryHeader, "الرصيد الحالي", "stock_quantity"},
        {store_import::canonicalInventoryHeader, "رمز الصنف", "sku"},
        {store_import::canonicalInventoryHeader, "مرجع الصنف", "client_ref"},
        {store_import::canonicalInventoryHeader, "سعر الشراء", "purchase_price"},
        {store_import::canonicalProductUnitHeader, "الوحدة الأساسية", "is_base"},
        {store_import::canonicalProductUnitHeader, "Base Unit", "is_base"},
        {store_import::canonicalProductUnitHeader, "الوحدة", "name"},
        {store_import::canonicalProductUnitHeader, "المعامل إلى الأساسية", "factor"},
        {store_import::canonicalProductUnitHeader, "client_ref", "product_ref"},
        {store_import::canonicalWarehouseStockHeader, "الكمية", "quantity"},
        {store_import::canonicalWarehouseStockHeader, "الحد الأدنى", "minimum_stock"},
        {store_import::canonicalWarehouseStockHeader, "Warehouse Name", "warehouse"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.key(QString::fromUtf8(c.title)), QString::fromUtf8(c.expected)) << c.title;
}

} // namespace
} // namespace pelvora::test

/*
 * Checks the rules behind the store screens on small JSON shops: what staff may see, how money,
 * search text and sync state are shown, which items run short, and how reports and account lists
 * are worked out. No screen or queue takes part; the functions get their data, and where needed
 * the time and language, as arguments, and the tests compare what they return. The parts meet in
 * one place, where a redacted snapshot is fed to the report builder to get the staff's report.
 */
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/core/app_localizer.h"
#include "app/store/backoffice/store_accounts.h"
#include "app/store/backoffice/store_management_privacy.h"
#include "app/store/backoffice/store_reports.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/spreadsheet/warehouse_import_rules.h"

#include <gtest/gtest.h>

using namespace pelvora;
using namespace pelvora::store_screen;
using namespace std::chrono_literals;

namespace {

// Both languages are built outright and handed to the account search, whose results depend on the
// language, so the tests do not follow the locale of the machine.
const AppLocalizer arabic{QLocale(QLocale::Arabic)};
const AppLocalizer english{QLocale(QLocale::English)};

// Besides ordinary records this holds the awkward ones: elements that are not objects ("junk", 7),
// a purchase without id or items, a payment that names invoice 6 as text, and a direction in
// capitals. It builds a fresh value on each call, which lets a test compare a used shop with an
// untouched one.
Json shopWithEverything()
{
    return Json::parse(R"({
      "workspace": {"name": "Shop"},
      "products": [{"id": 1, "name": "Tea", "averagePurchaseCost": 2, "estimatedStockProfit": 9,
                    "units": [{"id": 11, "purchasePrice": 2, "salePrice": 4}, "junk"]},
                   {"id": 2, "name": "Rice"}, 7],
      "invoices": [{"id": 5, "type": "sale", "subtotal": 10, "discount": 0, "total": 10, "paidAmount": 10, "dueAmount": 0,
                    "costTotal": 4, "profitTotal": 6,
                    "items": [{"unitPrice": 5, "lineTotal": 10, "costTotal": 4, "profitTotal": 6}]},
                   {"id": 6, "type": "purchase", "subtotal": 8, "discount": 1, "total": 7, "paidAmount": 7, "dueAmount": 0,
                    "costTotal": 7, "profitTotal": 0,
                    "items": [{"unitPrice": 7, "lineTotal": 7, "costTotal": 7, "profitTotal": 0}]},
                   {"type": "purchase", "total": 3}],
      "payments": [{"id": "a", "direction": "in", "amount": 10, "invoiceId": 5},
                   {"id": "b", "direction": "in", "amount": 7, "invoiceId": "6"},
                   {"id": "c", "direction": "in", "amount": 2},
                   {"id": "d", "direction": "out", "amount": 4, "invoiceId": 5},
                   {"id": "e", "direction": "OUT", "amount": 1}],
      "summary": {"inventoryValue": 20, "profitToday": 6, "customerDebts": 3},
      "warehouses": [{"id": "w1", "name": "Main"}],
      "syncedAt": "2026-12-19T08:00:00.000Z"})");
}

TEST(StorePrivacy, RedactsCostsAndPurchasesByRecordKind)
{
    const Json shop = shopWithEverything();
    // With the flag true the snapshot comes back as it was, even with the elements that are not
    // objects.
    EXPECT_EQ(StoreManagementPrivacy::redactSnapshotForStaff(shop, true), shop);

    const Json staff = StoreManagementPrivacy::redactSnapshotForStaff(shop, false);
    struct Case {
        const char* pointer;
        Json expected; // null: redacted, the key kept
    } cases[] = {
        {"/products/0/averagePurchaseCost", nullptr},
        {"/products/0/estimatedStockProfit", nullptr},
        {"/products/0/units/0/purchasePrice", nullptr},
        {"/products/0/units/0/salePrice", 4},
        {"/invoices/0/total", 10},
        {"/invoices/0/paidAmount", 10},
        {"/invoices/0/costTotal", nullptr},
        {"/invoices/0/profitTotal", nullptr},
        {"/invoices/0/items/0/unitPrice", 5},
        {"/invoices/0/items/0/lineTotal", 10},
        {"/invoices/0/items/0/profitTotal", nullptr},
        {"/invoices/1/subtotal", nullptr},
        {"/invoices/1/discount", nullptr},
        {"/invoices/1/total", nullptr},
        {"/invoices/1/paidAmount", nullptr},
        {"/invoices/1/dueAmount", nullptr},
        {"/invoices/1/items/0/unitPrice", nullptr},
        {"/invoices/1/items/0/lineTotal", nullptr},
        {"/invoices/2/total", nullptr},
        {"/payments/0/amount", 10},      // in, for a sale
        {"/payments/1/amount", nullptr}, // in, for a purchase (its id as text)
        {"/payments/2/amount", 2},       // in, for no invoice
        {"/payments/3/amount", nullptr}, // out, whatever it is for
        {"/payments/4/amount", 1},       // the direction is compared exactly
        {"/summary/inventoryValue", nullptr},
        {"/summary/profitToday", nullptr},
        {"/summary/customerDebts", 3},
        {"/warehouses/0/name", "Main"},
        {"/syncedAt", "2026-12-19T08:00:00.000Z"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pointer);
        const Json::json_pointer at(c.pointer);
        // Asserted before the lookup because at() throws for a missing path, and because a dropped
        // key must not pass for a redacted one, which stays with a null value.
        ASSERT_TRUE(staff.contains(at));
        EXPECT_EQ(staff.at(at), c.expected);
    }
    EXPECT_EQ(staff["products"].size(), 2u) << "elements that are not objects are dropped";
    // Rice had no units key and gains an empty list, so a reader of the redacted snapshot finds a
    // list on each product.
    EXPECT_EQ(staff["products"][1]["units"], Json::array());
    // The "junk" unit is gone: nested lists are filtered like the outer ones.
    EXPECT_EQ(staff["products"][0]["units"].size(), 1u);
    EXPECT_EQ(shop, shopWithEverything()) << "the input is never changed";

    // The three lists and the summary's two hidden figures are added even when the snapshot lacks
    // them. Other keys, such as warehouses, are not made up.
    const Json bare = StoreManagementPrivacy::redactSnapshotForStaff(Json{{"syncedAt", ""}}, false);
    EXPECT_EQ(bare, Json::parse(R"({"syncedAt": "", "products": [], "invoices": [], "payments": [],
                                   "summary": {"inventoryValue": null, "profitToday": null}})"));
}

TEST(StoreScreenRules, MoneySearchKeysAndSyncLabels)
{
    // A missing amount is shown as zero, not as blank text.
    EXPECT_EQ(money(std::nullopt), QStringLiteral("0.00 ₪"));
    EXPECT_EQ(money(2.5), QStringLiteral("2.50 ₪"));
    EXPECT_EQ(money(-3.0), QStringLiteral("-3.00 ₪"));
    // 0.125 has an exact binary form, so this is a true tie; rounding half to even would give
    // 0.12.
    EXPECT_EQ(money(0.125), QStringLiteral("0.13 ₪")) << "an exact tie goes away from zero";
    // Large amounts get no thousands separators and no exponent.
    EXPECT_EQ(money(1234567.0), QStringLiteral("1234567.00 ₪"));

    // The folding shown in these four lines: outer blanks go and inner runs shrink to one, vowel
    // marks are removed, the alef forms become a bare alef, a final teh marbuta becomes heh, and
    // Latin letters turn to lower case.
    EXPECT_EQ(normalizeSearch(QStringLiteral("  أحمد   \t محمد ")), QStringLiteral("احمد محمد"));
    EXPECT_EQ(normalizeSearch(QStringLiteral("مُحَمَّدٌ")), QStringLiteral("محمد"));
    EXPECT_EQ(normalizeSearch(QStringLiteral("إسلام آمنة")), QStringLiteral("اسلام امنه"));
    EXPECT_EQ(normalizeSearch(QStringLiteral("Big SHOP")), QStringLiteral("big shop"));

    // The "local:" prefix of the id outweighs a stored status of "synced". With a server id the
    // status decides, and a record without one counts as synced.
    EXPECT_EQ(syncLabel(Json{{"id", "local:x"}, {"syncStatus", "synced"}}), QStringLiteral("Local - pending sync"));
    EXPECT_EQ(syncLabel(Json{{"id", 4}, {"syncStatus", "pending"}}), QStringLiteral("Local - pending sync"));
    EXPECT_EQ(syncLabel(Json{{"id", 4}}), QStringLiteral("Synced"));
}

TEST(StoreScreenRules, EveryKindOfWhiteSpaceFoldsToOneBlank)
{
    // Pasted from a spreadsheet or another program, a name often carries a space that is not U+0020.
    const QString stored = QStringLiteral("Main Store");
    // The last two names cover a run of different blanks, which must shrink to one, and blanks at
    // both ends, which must vanish.
    const QString typed[] = {QStringLiteral("Main\u00a0Store"), QStringLiteral("Main\u2009Store"), QStringLiteral("Main\u3000Store"),
                             QStringLiteral("Main\u202f\u00a0 Store"), QStringLiteral("\u2003Main  Store\u00a0")};
    for (const QString& name : typed) {
        EXPECT_EQ(normalizeSearch(name), QStringLiteral("main store")) << name.toStdString();
        EXPECT_TRUE(searchMatches(stored, name)) << name.toStdString();
        // Code and name are both folded before the reference is made, so "MAIN" with a trailing
        // no-break space equals "main". A change to the folding would therefore also change the
        // references of warehouses imported earlier, and a new import would no longer find them.
        EXPECT_EQ(store_import::warehouseImportRef(QStringLiteral("u1"), QStringLiteral("MAIN\u00a0"), name),
                  store_import::warehouseImportRef(QStringLiteral("u1"), QStringLiteral("main"), stored))
            << "a re-import finds the same warehouse: " << name.toStdString();
    }
    // Blank and letter folding work together: two special spaces become one, while the hamza and
    // the teh marbuta are folded in the same pass.
    EXPECT_EQ(normalizeSearch(QStringLiteral("مخزن\u00a0\u2009الإدارة")), QStringLiteral("مخزن الاداره"));
}

TEST(StoreScreenRules, StockAlertsAndWarehouseStock)
{
    const Json shop = Json::parse(R"({"products": [
      {"id": 1, "name": "b", "stockQuantity": 3, "minimumStock": 5},
      {"id": 2, "name": "out", "stockQuantity": 0, "minimumStock": 5},
      {"id": 3, "name": "at threshold", "stockQuantity": 5, "minimumStock": 5},
      {"id": 4, "name": "above", "stockQuantity": 6, "minimumStock": 5},
      {"id": 5, "name": "no threshold", "stockQuantity": 1},
      {"id": 6, "name": "minus", "stockQuantity": -2},
      {"id": 7, "name": "a", "stockQuantity": 3, "minimumStock": 4}]})");
    const auto names = [](const Json& list) {
        QStringList out;
        for (const Json& product : list)
            out.append(textOf(product, "name"));
        return out;
    };
    // Zero and below count as out of stock, with or without a minimum.
    EXPECT_EQ(names(outOfStockProducts(shop)), QStringList({"out", "minus"}));
    // Low means above zero and at most the minimum, so 5 of 5 is in and 6 of 5 is not. An item
    // without a minimum is not low at 1, and the items that are out are left to the other list.
    // Both lists keep the shop's order.
    EXPECT_EQ(names(lowStockProducts(shop)), QStringList({"b", "at threshold", "a"}));
    // Alerts join both lists and sort by stock, lowest first: -2, 0, 3, 3, 5. The tie at 3 is
    // settled by name, which puts "a" before "b".
    EXPECT_EQ(names(stockAlerts(shop)), QStringList({"minus", "out", "a", "b", "at threshold"}));

    const Json stocked = Json::parse(R"({"stockQuantity": 9, "warehouseStocks": [{"warehouseId": 1, "quantity": 4}]})");
    // The numeric warehouse id 1 matches the text "1". Once an item lists its warehouses, one that
    // is not listed has 0; the total of 9 is used only when no warehouse is chosen or the item has
    // no such list.
    EXPECT_EQ(availableStockForWarehouse(stocked, QStringLiteral("1")), 4);
    EXPECT_EQ(availableStockForWarehouse(stocked, QStringLiteral("2")), 0);
    EXPECT_EQ(availableStockForWarehouse(stocked, std::nullopt), 9);
    EXPECT_EQ(availableStockForWarehouse(Json{{"stockQuantity", 9}}, QStringLiteral("2")), 9);

    // A transfer needs the first flag set, two warehouses that differ, and a quantity that reads
    // as a number above zero. Each refusal here breaks one of these conditions; fractions such as
    // 0.5 are allowed.
    EXPECT_FALSE(transferSubmittable(true, QStringLiteral("1"), QStringLiteral("1"), "2"));
    EXPECT_FALSE(transferSubmittable(true, QStringLiteral("1"), std::nullopt, "2"));
    EXPECT_FALSE(transferSubmittable(false, QStringLiteral("1"), QStringLiteral("2"), "2"));
    EXPECT_FALSE(transferSubmittable(true, QStringLiteral("1"), QStringLiteral("2"), "abc"));
    EXPECT_FALSE(transferSubmittable(true, QStringLiteral("1"), QStringLiteral("2"), "0"));
    EXPECT_TRUE(transferSubmittable(true, QStringLiteral("1"), QStringLiteral("2"), "0.5"));
}

// ---- Reports ----

const TimePoint kNow = TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 3 / 15) + 12h);

// Makes a sale in warehouse w1 whose profit is a tenth of its total, so the expected profits
// follow from the totals alone.
Json sale(const char* id, TimePoint at, double total, Json items = Json::array())
{
    return Json{{"id", id}, {"type", "sale"}, {"occurredAt", isoUtc(at)}, {"total", total},
                {"profitTotal", total / 10}, {"warehouseId", "w1"}, {"items", std::move(items)}};
}

TEST(StoreReports, RollingPeriodsAndTheCalendarYear)
{
    // The totals are powers of ten, so a sum tells which invoices were counted: 1011 can only be
    // a, b and d.
    const Json shop{{"invoices",
                     Json::array({sale("a", kNow - 23h, 1), sale("b", kNow - 25h, 10), sale("c", kNow - 32 * 24h, 100),
                                  sale("d", kNow + 1h, 1000),
                                  sale("e", TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 12 / 1)), 10000),
                                  Json{{"type", "sale"}, {"occurredAt", "soon"}, {"total", 100000}, {"profitTotal", 8888.9}},
                                  Json{{"type", "purchase"}, {"occurredAt", isoUtc(kNow)}, {"total", 1000000}}})}};
    const StoreReport report = StoreReport::build(shop, kNow, true, true);
    // The day is the last 24 hours, not the calendar day: the sale 23 hours ago fell on the
    // previous date yet counts, and the one 25 hours ago does not. A sale dated an hour ahead
    // counts in each period.
    EXPECT_EQ(report.salesToday, 1 + 1000);
    EXPECT_EQ(report.salesWeek, 1 + 10 + 1000);
    // The sale of 32 days ago has left the rolling month, but it is from February 2026 and so
    // still belongs to the year.
    EXPECT_EQ(report.salesMonth, 1 + 10 + 1000);
    EXPECT_EQ(report.salesYear, 1 + 10 + 100 + 1000) << "December 2025 is last year; an unreadable date counts nowhere";
    ASSERT_TRUE(report.visibleProfits);
    // The tenths add up to 1111.1 for the dated sales, and the undated one brings 8888.9. A
    // tolerance is needed because such fractions are not exact in binary.
    EXPECT_NEAR(*report.visibleProfits, 10000, 1e-9) << "every sale, dated or not";
}

TEST(StoreReports, BestSellersStagnantItemsAndWhatStaffSee)
{
    Json products = Json::array();
    // Only product 1 has stock in w1, 3 units. The others sit in w2, which the shop's warehouse
    // list below leaves out on purpose for the stock value checks.
    for (int i = 1; i <= 10; ++i)
        products.push_back(Json{{"id", i}, {"name", std::string("P").append(std::to_string(i))}, {"stockQuantity", 10},
                                {"averagePurchaseCost", 2},
                                {"warehouseStocks", i == 1 ? Json::array({Json{{"warehouseId", "w1"}, {"quantity", 3}}})
                                                           : Json::array({Json{{"warehouseId", "w2"}, {"quantity", 5}}})}});
    // The two lines of product 1 add up to 5 base units; the line with an empty product id is left
    // out of the ranking.
    const Json lines = Json::parse(R"([{"productId": 1, "productName": "Tea", "baseQuantity": 2},
                                        {"productId": 1, "baseQuantity": 3}, {"productId": "", "baseQuantity": 9}])");
    Json purchase{{"type", "purchase"}, {"items", Json::array({Json{{"productId", 2}, {"baseQuantity", 4}}})}};
    const Json shop{{"products", products},
                    {"warehouses", Json::parse(R"([{"id": "w1", "name": "Main"}, {"id": "w3", "name": "Empty"}])")},
                    {"invoices", Json::array({sale("a", kNow, 100, lines), purchase})},
                    {"summary", {{"inventoryValue", 88}, {"customerDebts", 5}, {"supplierDebts", 6}}}};

    const StoreReport owner = StoreReport::build(shop, kNow, true, true);
    ASSERT_EQ(owner.bestSellers.size(), 1);
    EXPECT_EQ(owner.bestSellers[0].first, QStringLiteral("1")) << "the last line's name wins; without one, the id";
    EXPECT_EQ(owner.bestSellers[0].second, 5.0);
    // Nine items were not sold, and P10 falls off the end. This also shows the shop's order is
    // kept, as sorting by name would put P10 before P2.
    EXPECT_EQ(owner.stagnant, QStringList({"P2", "P3", "P4", "P5", "P6", "P7", "P8", "P9"}))
        << "bought only is stagnant; at most eight";
    ASSERT_TRUE(owner.warehouses);
    ASSERT_EQ(owner.warehouses->size(), 2);
    // 3 units at an average cost of 2. The warehouse's own quantity is used, not the item's
    // stockQuantity of 10.
    EXPECT_EQ((*owner.warehouses)[0].stockValue, 6);
    EXPECT_EQ((*owner.warehouses)[0].sales, 100);
    EXPECT_EQ((*owner.warehouses)[1].stockValue, 0) << "stock elsewhere does not count";
    // Taken from the summary as it stands; the items themselves would give 10 x 10 x 2 = 200.
    EXPECT_EQ(owner.inventoryValue, 88);

    // Follows the staff's path: the snapshot is redacted first, then built with the last flag
    // false. The withheld figures must be absent rather than 0, which would read as a real amount,
    // while sales totals and debts stay.
    const StoreReport staff =
        StoreReport::build(StoreManagementPrivacy::redactSnapshotForStaff(shop, false), kNow, true, false);
    EXPECT_FALSE(staff.warehouses);
    EXPECT_FALSE(staff.visibleProfits);
    EXPECT_FALSE(staff.inventoryValue);
    EXPECT_EQ(staff.salesToday, 100);
    EXPECT_EQ(staff.customerDebts, 5);
    EXPECT_EQ(staff.supplierDebts, 6);

    EXPECT_TRUE(StoreReport::build(shop, kNow, false, true).locked);
    // A shop without invoices, warehouses or summary still gives a report: nothing has sold, so
    // all ten items are stagnant and the list is cut to eight.
    const StoreReport empty = StoreReport::build(Json{{"products", products}}, kNow, true, true);
    EXPECT_TRUE(empty.bestSellers.isEmpty());
    EXPECT_EQ(empty.stagnant.size(), 8);
    EXPECT_EQ(empty.salesYear, 0);
}

// ---- Accounts ----

TEST(StoreAccounts, SearchFindsNamesPhonesTypesAndTheirLabels)
{
    // Party 4 has no type and is treated as a customer, which is why the search for the Arabic
    // customer label finds it as well.
    const Json parties = Json::parse(R"([
      {"id": 1, "name": "أحمد", "phone": "0599", "type": "customer"},
      {"id": 2, "name": "Omar", "type": "supplier"},
      {"id": 3, "name": "مكتبة النور", "type": "both"},
      {"id": 4, "name": "فاطمة"}])");
    const auto ids = [&](const QString& query, const AppLocalizer& texts) {
        QStringList out;
        for (const Json& party : filterParties(parties, query, texts))
            out.append(textOf(party, "id"));
        return out;
    };
    // Both the stored type and its label in the given language are searched. "supplier" finds only
    // party 2 in Arabic, by its stored type, but also party 3 in English, where the label of
    // "both" contains the word. Query and name are folded alike, so a different hamza, a heh for a
    // teh marbuta or added vowel marks still match.
    struct Case {
        const char* query;
        const AppLocalizer* texts;
        QStringList expected;
    } cases[] = {
        {"", &arabic, {"1", "2", "3", "4"}},
        {"تاجر", &arabic, {"2", "3"}},
        {"زبون", &arabic, {"1", "3", "4"}},
        {"supplier", &arabic, {"2"}},
        {"supplier", &english, {"2", "3"}},
        {"إحمد", &arabic, {"1"}},
        {"فاطمه", &arabic, {"4"}},
        {"مَكْتَبَةُ", &arabic, {"3"}},
        {" 0599 ", &english, {"1"}},
        {"nobody", &english, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ids(QString::fromUtf8(c.query), *c.texts), c.expected);
    }
}

TEST(StoreAccounts, CreditLimitEditKeepsTheAccountAndItsServerId)
{
    const Json local = Json::parse(R"({"id": "local:r1", "clientRef": "r1", "name": "Ali", "phone": "1",
                                       "type": "both", "creditLimit": 10, "notes": "n"})");
    // An id with the "local:" prefix is not a server id, so serverId stays empty and clientRef
    // identifies the account. The type and notes travel along with the new limit, since the
    // request describes the account and not just the change.
    StorePartyRequest request = creditLimitRequest(local, 25);
    EXPECT_FALSE(request.serverId);
    EXPECT_EQ(request.clientRef, QStringLiteral("r1"));
    EXPECT_EQ(request.partyType, QStringLiteral("both"));
    EXPECT_EQ(request.creditLimit, 25);
    EXPECT_EQ(request.notes, QStringLiteral("n"));

    // A numeric server id becomes text, a missing type becomes "customer", and a missing clientRef
    // stays absent. A limit of 0 is passed on like any other.
    request = creditLimitRequest(Json{{"id", 42}, {"name", "Ali"}}, 0);
    EXPECT_EQ(request.serverId, QStringLiteral("42"));
    EXPECT_EQ(request.partyType, QStringLiteral("customer"));
    EXPECT_FALSE(request.clientRef);

    // The result is held between 0 and the limit: 100 - 130 would be -30 and gives 0, and a
    // balance of -20 would make 120 but gives 100.
    EXPECT_EQ(remainingCredit(Json{{"creditLimit", 100}, {"receivableBalance", 130}}), 0);
    EXPECT_EQ(remainingCredit(Json{{"creditLimit", 100}, {"receivableBalance", -20}}), 100);
    EXPECT_EQ(remainingCredit(Json{{"creditLimit", 100}, {"receivableBalance", 30}}), 70);
}

} // namespace

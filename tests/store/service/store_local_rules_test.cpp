/*
 * Applies single operations to a small shop snapshot and checks the resulting JSON, or the refusal
 * and the untouched snapshot. Most tests hand a table of cases to one runner, which patches a new
 * copy of the fixture for each case, applies the operation, masks random ids and compares values
 * at JSON pointers. Cases therefore never build on one another. The clock and the maintenance rule
 * are state shared by the whole process, so they are put back after each test. Rounding and the
 * summary are also tested directly, without an operation.
 */
#include "app/store/service/store_local_rules.h"

#include "app/base/clock.h"
#include "app/base/iso_time.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

#include <chrono>
#include <utility>
#include <vector>

using namespace pelvora;
using namespace std::chrono_literals;

namespace {

// A small shop: one item counted in pieces and cartons of 12, stocked in two warehouses; a customer
// linked to a debt-book account and a supplier; a part-paid sale and a purchase without a total.
const char* const kFixture = R"({
  "workspace": {"id": 7, "name": "Shop", "currency": "USD", "publicName": "Old"},
  "products": [
    {"id": 1, "clientRef": "p-1", "name": "Tea", "baseUnit": "piece", "stockQuantity": 50, "minimumStock": 5,
     "averagePurchaseCost": 2.5, "estimatedStockProfit": 9, "isActive": true,
     "units": [
       {"id": 11, "clientRef": "u-11", "name": "حبة", "code": "piece", "factorToBase": 1, "salePrice": 4, "purchasePrice": 2.5, "isBase": true},
       {"id": 12, "clientRef": "u-12", "name": "كرتونة", "code": "carton", "factorToBase": 12, "salePrice": 45, "purchasePrice": 30, "isBase": false}],
     "warehouseStocks": [{"warehouseId": "w1", "quantity": 40, "minimumStock": 5}, {"warehouseId": "w2", "quantity": 10, "minimumStock": 5}]},
    {"id": "local:p-2", "clientRef": "p-2", "name": "Sugar", "baseUnit": "kg", "stockQuantity": 0, "units": [], "warehouseStocks": []}
  ],
  "warehouses": [
    {"id": "w1", "clientRef": "wc-1", "name": "Main", "code": "A", "isDefault": false, "isActive": true},
    {"id": "w2", "clientRef": "wc-2", "name": "Back", "code": "B", "isDefault": true, "isActive": true}
  ],
  "parties": [
    {"id": "c1", "clientRef": "pc-1", "type": "customer", "name": "Ali", "debtBookCustomerId": "d1", "creditLimit": 500,
     "receivableBalance": 0, "payableBalance": 0},
    {"id": "s1", "clientRef": "ps-1", "type": "supplier", "name": "Supplier", "receivableBalance": 120, "payableBalance": 40}
  ],
  "invoices": [
    {"id": "i1", "clientRef": "ic-1", "type": "sale", "total": 250, "paidAmount": 200, "partyId": "c1"},
    {"id": "i2", "clientRef": "ic-2", "type": "purchase", "total": null, "partyId": "s1"}
  ],
  "payments": [{"id": "local:pay-1", "clientRef": "pay-1", "amount": 5}],
  "paymentMethods": [
    {"id": "m1", "clientRef": "mc-1", "name": "Cash", "sortOrder": 1, "isActive": true, "isSystem": true},
    {"id": "m2", "clientRef": "mc-2", "name": "Card", "sortOrder": 3, "isActive": true, "isSystem": false}
  ],
  "debtBookAccounts": [{"id": "d1", "fullName": "Ali Debt", "phone": "0599", "totalDebt": 100, "totalPaid": 20, "balance": 80}],
  "permissions": {"storeMaxDiscountPercent": 10},
  "syncedAt": "2026-12-18T10:00:00.000Z"
})";

Json parse(const char* text) { return Json::parse(text); }

// Fresh UUIDs (line ids, units made without a clientRef) differ at every application.
Json masked(Json value)
{
    // The pattern is not anchored, so a prefix survives: "local:" followed by a UUID becomes
    // "local:<uuid>". It takes lower-case version 4 UUIDs, which includes fixed ones written in a
    // case, such as a clientRef starting with 9c1d0e7a. Short references such as "np" do not match
    // and stay readable in the expected text.
    static const QRegularExpression uuid(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}"));
    if (value.is_string()) {
        QString text = QString::fromStdString(value.get<std::string>());
        text.replace(uuid, QStringLiteral("<uuid>"));
        return text.toStdString();
    }
    // Objects and arrays are walked to any depth. Values are replaced in place, so member names
    // and their order stay as they were; numbers, booleans and null fall through unchanged.
    if (value.is_structured()) {
        for (auto& element : value)
            element = masked(element);
    }
    return value;
}

// Marks a pointer that must not exist in the result. It is recognised by its address, so a case
// has to name this constant rather than repeat the text, which is not valid JSON and would fail to
// parse.
const char* const kAbsent = "<absent>";

// One expectation about the result after masking, so expected text has to say <uuid> wherever a
// random id or a UUID reference would stand.
struct Check {
    // A JSON Pointer such as "/products/0/units/1"; array positions count from 0 after the
    // operation, and a new invoice or payment pushes the older ones back by one.
    const char* pointer;
    const char* expected; // JSON text; numbers compare by value
};

// One row of a table: the fixture with the patch applied, then one operation. The strings are
// literals, so the plain pointers stay valid for the whole run.
struct Case {
    const char* name;
    const char* patch; // JSON Patch on the fixture, "[]" for none
    const char* operation;
    const char* error;  // the refusal expected, or nullptr
    // Read only when no refusal is expected; rows with an error leave it empty.
    std::vector<Check> checks;
};

// Pins the time for tests that depend on "today" and carries the table runner. The runner is
// static because it needs nothing from the fixture object besides the clock already set.
class StoreLocalRulesTest : public ::testing::Test {
protected:
    // Midday in UTC, so the local date is the UTC date in every zone the tests run in.
    void SetUp() override { Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 12 / 19) + 12h)); }
    // Both settings are static and would otherwise reach the next test in the same process. The
    // empty rule also drops the lambdas installed by the maintenance test.
    void TearDown() override { Clock::reset(); StoreLocalRules::setMaintenanceRule({}); }

    // Each case goes one of two ways. An expected refusal uses the in-place call, where a partial
    // change would show in the caller's own snapshot. An expected success uses the call that
    // returns a new snapshot, where a change to the input would show instead.
    static void run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // The fixture is parsed again for every case and patch() returns a changed copy, so a
            // case cannot see the stock or balances of the one before it.
            const Json before = parse(kFixture).patch(parse(c.patch));
            const Json operation = parse(c.operation);
            if (c.error) {
                // Refused in place too: the owned snapshot comes back exactly as it was.
                Json owned = before;
                try {
                    StoreLocalRules::applyLocalOperationInPlace(owned, operation);
                    // Records a failure without leaving the block, so the snapshot is still
                    // compared below. An exception of another type is not caught here and ends the
                    // test with the cases that remain.
                    ADD_FAILURE() << "applied";
                } catch (const StoreStateError& error) {
                    EXPECT_EQ(error.message(), QString::fromUtf8(c.error));
                }
                // Text comparison is stricter than comparing values: it also notices a changed
                // member order or an integer 50 that became 50.0.
                EXPECT_EQ(owned.dump(), before.dump());
                continue;
            }
            const Json input = before;
            // Masking happens after the rules have run, so they work with real ids and the
            // expected text stays the same from run to run.
            const Json after = masked(StoreLocalRules::applyLocalOperation(input, operation));
            EXPECT_EQ(input.dump(), before.dump()) << "the input changed";
            for (const Check& check : c.checks) {
                const Json::json_pointer pointer(check.pointer);
                // This compares pointers, not characters, and must come before the parse below.
                if (check.expected == kAbsent) {
                    // contains() is false as soon as one step of the path is missing, so an array
                    // index past the end counts as absent.
                    EXPECT_FALSE(after.contains(pointer)) << check.pointer;
                    continue;
                }
                // The kind of JSON decides how strict the check is. The scalar "14" matches a
                // stored 14.0, but inside a whole record the number type counts as well: an amount
                // written by the rules appears as 24.0, while an untouched fixture value stays 10.
                const Json expected = parse(check.expected);
                // Stops the runner here, because at() would throw on a missing path. The cases
                // after this one are then not run.
                ASSERT_TRUE(after.contains(pointer)) << check.pointer;
                // Whole records compare as ordered text, so the member order counts too.
                if (expected.is_structured())
                    EXPECT_EQ(after.at(pointer).dump(), expected.dump()) << check.pointer;
                else
                    EXPECT_EQ(after.at(pointer), expected) << check.pointer;
            }
        }
    }
};

// Halves are judged on the stored binary value. 0.125 is exact and goes up to 0.13, and -2.5 goes
// away from zero to -3, but 1.005 is stored slightly below its decimal form and gives 1.0. Text is
// read as a number with surrounding blanks ignored, so " 7.5 " at 0 places gives 8. Text that is
// no number, null and true all give 0.
TEST_F(StoreLocalRulesTest, RoundsInBinaryFloatingPointHalvesAwayFromZero)
{
    const struct {
        Json value;
        int places;
        double expected;
    } cases[] = {
        {0.125, 2, 0.13}, {-0.125, 2, -0.13}, {1.005, 2, 1.0},   {"12.345", 2, 12.35}, {"abc", 2, 0},
        {nullptr, 2, 0},  {true, 2, 0},       {4.123456, 4, 4.1235}, {" 7.5 ", 0, 8},  {-2.5, 0, -3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.dump());
        // Compared without a tolerance: the result has to be the very double that the expected
        // literal stands for.
        EXPECT_EQ(StoreLocalRules::decimal(c.value, c.places), c.expected);
    }
}

// Even an operation of an unknown entity goes through the clean-up. A section that is not an array
// becomes an empty one, and an entry that is not an object, like the 5 among the invoices, is
// dropped.
TEST_F(StoreLocalRulesTest, NormalisesEverySectionAndKeepsWhatNoRuleNames)
{
    const Json snapshot = parse(R"({"products": "text", "invoices": [{"id": 1}, 5], "syncedAt": "2026-01-01", "permissions": {"a": 1}})");
    const Json after = StoreLocalRules::applyLocalOperation(snapshot, parse(R"({"entity": "unknown"})"));
    // Compared as text, so the order is part of the expectation: members already present keep
    // their place, missing sections are added behind them and the summary comes last. Counts are
    // integers and amounts are doubles, which is why 0 and 0.0 both appear.
    EXPECT_EQ(after.dump(), parse(R"({
      "products": [], "invoices": [{"id": 1}], "syncedAt": "2026-01-01", "permissions": {"a": 1},
      "workspace": {"id": "local:workspace", "name": "المحل", "businessType": "shop", "currency": "ILS"},
      "warehouses": [], "parties": [], "payments": [], "paymentMethods": [], "debtBookAccounts": [],
      "summary": {"productsCount": 0, "lowStockCount": 0, "inventoryValue": 0.0, "salesToday": 0.0,
                  "profitToday": 0.0, "customerDebts": 0.0, "supplierDebts": 0.0}})")
                            .dump());
    // Without syncedAt the result says null.
    EXPECT_TRUE(StoreLocalRules::applyLocalOperation(Json::object(), Json::object())["syncedAt"].is_null());
}

// In the first case 3 cartons of 12 take 36 pieces: stock goes from 50 to 14 and warehouse w1 from
// 40 to 4. The total is 3 x 45 = 135, the cost 3 x 30 = 90 and the profit 45. With 30 paid, 105 is
// due and added to the customer's balance. The linked account moves by the full figures: debt 100
// + 135 = 235, paid 20 + 30 = 50, balance 185. The summary's customerDebts is 225 because the
// supplier's receivable of 120 counts too.
TEST_F(StoreLocalRulesTest, Invoices)
{
    // Further sums: 4 cartons need 48 pieces, so allowing negative stock leaves 40 - 48 = -8. A
    // shortfall of 0.0000005 is within the slack and is written as 0. A discount of 120 on 100
    // stops the total at 0, and the profit is 0 - 25 x 2.5 = -62.5. Paying 100 for 80 records 80.
    // A purchase of 5 cartons adds 60 pieces and leaves the average cost alone. Without a
    // warehouse in the operation the default one is used, or the first if none is default. A
    // repeated clientRef records nothing again.
    run({
        {"a part-paid credit sale of 3 cartons", "[]",
         R"({"entity": "invoice", "clientRef": "9c1d0e7a-0000-4000-8000-000000000001", "warehouseId": "w1", "partyId": "c1",
             "paidAmount": 30, "paymentMethod": "Cash", "paymentMethodId": "m1", "notes": "n", "actorUserId": 5,
             "actorName": "Sara", "occurredAt": "2026-12-19T08:00:00.000",
             "items": [{"productId": 1, "productUnitId": 12, "quantity": 3}]})",
         nullptr,
         {{"/invoices/0", R"({"id": "local:<uuid>", "clientRef": "<uuid>", "syncStatus": "pending",
             "invoiceNumber": "محلي-9c1d0e", "type": "sale", "warehouseId": "w1", "warehouseName": "Main",
             "partyId": "c1", "partyName": "Ali", "status": "posted", "paymentStatus": "partial",
             "paymentMethodId": "m1", "paymentMethodName": "Cash", "subtotal": 135.0, "discount": 0.0,
             "total": 135.0, "paidAmount": 30.0, "dueAmount": 105.0, "costTotal": 90.0, "profitTotal": 45.0,
             "notes": "n", "publicToken": "", "shareUrl": "", "createdByUserId": "5", "cashierName": "Sara",
             "occurredAt": "2026-12-19T08:00:00.000",
             "items": [{"id": "local:<uuid>", "productId": 1, "productUnitId": 12, "productName": "Tea",
                        "unitName": "كرتونة", "unitFactor": 12.0, "quantity": 3.0, "baseQuantity": 36.0,
                        "unitPrice": 45.0, "lineTotal": 135.0, "costTotal": 90.0, "profitTotal": 45.0}]})"},
          {"/invoices/1/id", R"("i1")"},
          {"/products/0/stockQuantity", "14"},
          {"/products/0/warehouseStocks/0/quantity", "4"},
          {"/products/0/warehouseStocks/1/quantity", "10"},
          {"/products/0/syncStatus", R"("pending")"},
          {"/parties/0/receivableBalance", "105"},
          {"/debtBookAccounts/0", R"({"id": "d1", "fullName": "Ali Debt", "phone": "0599", "totalDebt": 235.0,
             "totalPaid": 50.0, "balance": 185.0, "syncStatus": "pending"})"},
          {"/summary/salesToday", "135"},
          {"/summary/customerDebts", "225"}}},
        {"4 cartons are more than 40 pieces", "[]",
         R"({"entity": "invoice", "warehouseId": "w1", "items": [{"productId": 1, "productUnitId": 12, "quantity": 4}]})",
         "الكمية المطلوبة من Tea غير متوفرة في المخزن المحدد.", {}},
        {"a line that allows negative stock passes", "[]",
         R"({"entity": "invoice", "warehouseId": "w1", "items": [{"productId": 1, "productUnitId": 12, "quantity": 4, "allowNegativeStock": true}]})",
         nullptr,
         {{"/products/0/warehouseStocks/0/quantity", "-8"}, {"/products/0/stockQuantity", "2"},
          {"/invoices/0/items/0/allowNegativeStock", "true"}, {"/invoices/0/partyName", R"("زبون نقدي")"}}},
        {"a shortfall within the stock slack passes",
         R"([{"op": "replace", "path": "/products/0/warehouseStocks/0/quantity", "value": 11.9999995}])",
         R"({"entity": "invoice", "warehouseId": "w1", "items": [{"productId": 1, "quantity": 12}]})", nullptr,
         {{"/products/0/warehouseStocks/0/quantity", "0"}, {"/invoices/0/items/0/unitName", R"("حبة")"}}},
        {"the second line of one product sees what the first left",
         R"([{"op": "replace", "path": "/products/0/warehouseStocks/0/quantity", "value": 50}])",
         R"({"entity": "invoice", "warehouseId": "w1", "items": [{"productId": 1, "quantity": 30}, {"productId": 1, "quantity": 30}]})",
         "الكمية المطلوبة من Tea غير متوفرة في المخزن المحدد.", {}},
        {"line totals are rounded one by one",
         "[]",
         R"({"entity": "invoice", "items": [{"productId": 1, "quantity": 3, "unitPrice": 0.125}, {"productId": 1, "quantity": 7, "unitPrice": 0.015}]})",
         nullptr,
         {{"/invoices/0/items/0/lineTotal", "0.38"}, {"/invoices/0/items/1/lineTotal", "0.11"},
          {"/invoices/0/subtotal", "0.49"}, {"/invoices/0/warehouseId", R"("w2")"},
          {"/products/0/warehouseStocks/1/quantity", "0"}}},
        {"a discount above the subtotal leaves a total of 0", "[]",
         R"({"entity": "invoice", "warehouseId": "w1", "discount": 120, "items": [{"productId": 1, "quantity": 25}]})", nullptr,
         {{"/invoices/0/subtotal", "100"}, {"/invoices/0/total", "0"}, {"/invoices/0/paymentStatus", R"("unpaid")"},
          {"/invoices/0/profitTotal", "-62.5"}}},
        {"paying more than the total", "[]",
         R"({"entity": "invoice", "warehouseId": "w1", "partyId": "c1", "paidAmount": 100, "items": [{"productId": 1, "quantity": 20}]})",
         nullptr,
         {{"/invoices/0/paidAmount", "80"}, {"/invoices/0/dueAmount", "0"}, {"/invoices/0/paymentStatus", R"("paid")"},
          {"/invoices/0/paymentMethodName", R"("")"}, {"/parties/0/receivableBalance", "0"},
          {"/debtBookAccounts/0/totalDebt", "180"}, {"/debtBookAccounts/0/balance", "80"}}},
        {"a purchase on credit", "[]",
         R"({"entity": "invoice", "invoiceType": "purchase", "warehouseId": "w2", "partyId": "s1",
             "items": [{"productId": 1, "productUnitId": 12, "quantity": 5, "unitPrice": 40}]})", nullptr,
         {{"/invoices/0/total", "200"}, {"/invoices/0/items/0/costTotal", "200"}, {"/invoices/0/profitTotal", "0"},
          {"/parties/1/payableBalance", "240"}, {"/products/0/stockQuantity", "110"},
          {"/products/0/warehouseStocks/1/quantity", "70"}, {"/products/0/averagePurchaseCost", "2.5"}}},
        {"no default warehouse: the first one; a purchase without party has no name",
         R"([{"op": "replace", "path": "/warehouses/1/isDefault", "value": false}])",
         R"({"entity": "invoice", "invoiceType": "purchase", "invoiceNumber": " 77 ", "items": [{"productId": "1", "quantity": 1}]})",
         nullptr,
         {{"/invoices/0/warehouseId", R"("w1")"}, {"/invoices/0/partyName", R"("")"},
          {"/invoices/0/invoiceNumber", R"(" 77 ")"}, {"/invoices/0/items/0/unitPrice", "2.5"}}},
        {"a manual entry makes its product",
         "[]",
         R"({"entity": "invoice", "warehouseId": "w1", "items": [{"productClientRef": "np", "manualEntry": true,
             "unitName": "  ", "quantity": 2, "unitPrice": 3, "allowNegativeStock": true}]})",
         nullptr,
         {{"/products/2", R"({"id": "local:np", "clientRef": "np", "syncStatus": "pending", "name": "صنف جديد",
             "sku": null, "baseUnit": "piece", "stockQuantity": -2.0, "minimumStock": 0, "averagePurchaseCost": 0,
             "defaultSalePrice": 0, "isActive": true,
             "warehouseStocks": [{"warehouseId": "w1", "quantity": -2.0, "minimumStock": 0}],
             "units": [{"id": "local:<uuid>", "clientRef": "<uuid>", "name": "piece", "code": "piece", "factorToBase": 1,
                        "isBase": true, "salePrice": 0, "purchasePrice": 0, "barcode": ""}]})"},
          {"/invoices/0/items/0/manualEntry", "true"}}},
        {"unknown products record nothing", "[]",
         R"({"entity": "invoice", "items": [{"productId": 99, "quantity": 1}, {"productId": 1, "quantity": 0}]})", nullptr,
         {{"/invoices/0/id", R"("i1")"}, {"/products/0/stockQuantity", "50"}}},
        {"an invoice already recorded still brings the automatic warehouse",
         R"([{"op": "replace", "path": "/warehouses", "value": []}])",
         R"({"entity": "invoice", "clientRef": "ic-1", "items": [{"productId": 1, "quantity": 1}]})", nullptr,
         {{"/warehouses/0", R"({"id": "local:auto-default-warehouse", "clientRef": "auto-default-warehouse",
             "name": "المخزن الرئيسي", "code": "MAIN", "isDefault": true, "isActive": true, "syncStatus": "local"})"},
          {"/invoices/0/id", R"("i1")"}, {"/products/0/stockQuantity", "50"}}},
        {"a refused sale leaves no automatic warehouse behind",
         R"([{"op": "replace", "path": "/warehouses", "value": []}])",
         R"({"entity": "invoice", "items": [{"productId": 1, "quantity": 1}]})",
         "الكمية المطلوبة من Tea غير متوفرة في المخزن المحدد.", {}},
        {"a warehouse confirmed since the sale was queued is found by its clientRef", "[]",
         R"({"entity": "invoice", "warehouseId": "local:wc-1", "warehouseClientRef": "wc-1",
             "items": [{"productId": "local:p-1", "productClientRef": "p-1", "quantity": 40}]})", nullptr,
         {{"/invoices/0/warehouseId", R"("w1")"}, {"/invoices/0/warehouseName", R"("Main")"},
          {"/products/0/warehouseStocks/0/quantity", "0"}, {"/products/0/warehouseStocks/1/quantity", "10"}}},
    });
}

// A payment on an invoice is limited to what is still owed. Invoice i1 has 250 - 200 = 50 open, so
// 100 is recorded as 50, the receivable goes from 0 to -50 and the linked account from 20 to 70
// paid and from 80 to 30 in balance. The direction follows the invoice type, not the operation:
// the sale turns the "out" that was sent into "in". A known clientRef is ignored, so applying the
// same payment again does not move balances twice.
TEST_F(StoreLocalRulesTest, Payments)
{
    // On a fully paid invoice the payment is still recorded, with amount 0. A total of null sets
    // no limit, and the types then differ: the purchase leaves the supplier's payable at 40, while
    // the sale lowers the receivable from 0 to -70. Money paid out without an invoice lowers the
    // payable, here 40 - 50 = -10, and leaves the receivable alone. That party is found by its
    // clientRef, yet the payment's partyId stays null because the operation carried no id.
    run({
        {"a payment already recorded", "[]", R"({"entity": "payment", "clientRef": "pay-1", "amount": 9, "partyId": "c1"})",
         nullptr, {{"/payments/0/amount", "5"}, {"/parties/0/receivableBalance", "0"}}},
        {"a payment never pays more than the invoice owes", "[]",
         R"({"entity": "payment", "clientRef": "pay-2", "invoiceId": "i1", "amount": 100, "direction": "out",
             "occurredAt": "2026-12-19T08:00:00.000"})", nullptr,
         {{"/payments/0", R"({"id": "local:pay-2", "clientRef": "pay-2", "syncStatus": "pending", "invoiceId": "i1",
             "partyId": "c1", "direction": "in", "paymentMethodId": null, "method": "cash", "amount": 50.0,
             "reference": "", "notes": "", "createdByUserId": "", "actorName": "", "occurredAt": "2026-12-19T08:00:00.000"})"},
          {"/invoices/0/paidAmount", "250"}, {"/invoices/0/dueAmount", "0"}, {"/invoices/0/paymentStatus", R"("paid")"},
          {"/parties/0/receivableBalance", "-50"}, {"/debtBookAccounts/0/totalPaid", "70"},
          {"/debtBookAccounts/0/balance", "30"}}},
        {"a part payment", R"([{"op": "replace", "path": "/invoices/0/paidAmount", "value": 0}])",
         R"({"entity": "payment", "invoiceClientRef": "ic-1", "amount": 40})", nullptr,
         {{"/invoices/0/paidAmount", "40"}, {"/invoices/0/dueAmount", "210"}, {"/invoices/0/paymentStatus", R"("partial")"}}},
        {"a fully paid invoice takes nothing", R"([{"op": "replace", "path": "/invoices/0/paidAmount", "value": 250}])",
         R"({"entity": "payment", "invoiceId": "i1", "amount": 40})", nullptr,
         {{"/payments/0/amount", "0"}, {"/parties/0/receivableBalance", "0"}}},
        {"a purchase without a total moves no balance", "[]",
         R"({"entity": "payment", "invoiceId": "i2", "amount": 70})", nullptr,
         {{"/payments/0/amount", "70"}, {"/payments/0/direction", R"("out")"}, {"/payments/0/partyId", R"("s1")"},
          {"/parties/1/payableBalance", "40"}, {"/invoices/1/total", "null"}}},
        {"a sale without a total lowers what the customer owes by the whole amount",
         R"([{"op": "replace", "path": "/invoices/0/total", "value": null}])",
         R"({"entity": "payment", "invoiceId": "i1", "amount": 70})", nullptr,
         {{"/payments/0/amount", "70"}, {"/parties/0/receivableBalance", "-70"}}},
        {"money paid to a party without an invoice", "[]",
         R"({"entity": "payment", "partyClientRef": "ps-1", "direction": "out", "amount": 50})", nullptr,
         {{"/payments/0/partyId", "null"}, {"/parties/1/payableBalance", "-10"}, {"/parties/1/receivableBalance", "120"}}},
    });
}

// An adjustment gives the new quantity of one warehouse, and the product total moves by the
// difference: w2 from 10 to 30 adds 20, so 50 becomes 70. The total is checked as well as the
// target. With 8 in total and 10 in w1, a target of 0 would leave -2 and is refused, whereas
// 39.9999995 - 40 is within the slack and becomes 0. A unit cost is kept to four places and goes
// to the base unit's purchase price, not to the carton's.
TEST_F(StoreLocalRulesTest, StockAdjustmentsAndTransfers)
{
    // A transfer moves base pieces and keeps the product total: 2 cartons take 24 from w1 to w3,
    // whose new entry gets the minimum stock of 5. Unlike an adjustment in w9, the move to w3
    // works although the warehouse list lacks it. An unknown product is skipped, but a quantity of
    // 0 or too little stock refuses the whole transfer, including items already moved. References
    // missing on both sides must not match; otherwise the adjustment for local:p-2 would land on
    // the first product once its clientRef is removed.
    run({
        {"an adjustment sets one warehouse and moves the total", "[]",
         R"({"entity": "stock_adjustment", "productId": 1, "warehouseId": "w2", "targetQuantity": 30})", nullptr,
         {{"/products/0/warehouseStocks/1/quantity", "30"}, {"/products/0/stockQuantity", "70"},
          {"/products/0/averagePurchaseCost", "2.5"}}},
        {"an adjustment below zero in total",
         R"([{"op": "replace", "path": "/products/0/stockQuantity", "value": 8}, {"op": "replace", "path": "/products/0/warehouseStocks/0/quantity", "value": 10}])",
         R"({"entity": "stock_adjustment", "productId": 1, "warehouseId": "w1", "targetQuantity": 0})",
         "تسوية المخزون لا يمكن أن تجعل الرصيد سالبًا.", {}},
        {"a negative target", "[]",
         R"({"entity": "stock_adjustment", "productId": 1, "warehouseId": "w1", "targetQuantity": -1})",
         "تسوية المخزون لا يمكن أن تجعل الرصيد سالبًا.", {}},
        {"a total within the slack below zero is written as 0",
         R"([{"op": "replace", "path": "/products/0/stockQuantity", "value": 39.9999995}])",
         R"({"entity": "stock_adjustment", "productId": 1, "warehouseId": "w1", "targetQuantity": 0})", nullptr,
         {{"/products/0/stockQuantity", "0"}, {"/products/0/warehouseStocks/0/quantity", "0"}}},
        {"a unit cost sets the average cost and the base unit's price", "[]",
         R"({"entity": "stock_adjustment", "productClientRef": "p-1", "warehouseClientRef": "wc-1", "targetQuantity": 40, "unitCost": 4.123456})",
         nullptr,
         {{"/products/0/averagePurchaseCost", "4.1235"}, {"/products/0/units/0/purchasePrice", "4.1235"},
          {"/products/0/units/1/purchasePrice", "30"}, {"/products/0/stockQuantity", "50"}}},
        {"a product id alone is not matched by a product without clientRef",
         R"([{"op": "remove", "path": "/products/0/clientRef"}])",
         R"({"entity": "stock_adjustment", "productId": "local:p-2", "warehouseId": "w1", "targetQuantity": 3})", nullptr,
         {{"/products/1/warehouseStocks/0", R"({"warehouseId": "w1", "quantity": 3.0, "minimumStock": 0})"},
          {"/products/1/stockQuantity", "3"}, {"/products/0/stockQuantity", "50"}}},
        {"an unknown warehouse changes nothing", "[]",
         R"({"entity": "stock_adjustment", "productId": 1, "warehouseId": "w9", "targetQuantity": 3})", nullptr,
         {{"/products/0/stockQuantity", "50"}}},
        {"a transfer of 2 cartons into a warehouse without an entry",
         R"([{"op": "replace", "path": "/products/0/warehouseStocks/0/quantity", "value": 24}])",
         R"({"entity": "transfer", "fromWarehouseId": "w1", "toWarehouseId": "w3",
             "items": [{"productId": 1, "productUnitId": 12, "quantity": 2}, {"productId": 99, "quantity": 1}]})", nullptr,
         {{"/products/0/warehouseStocks", R"([{"warehouseId": "w1", "quantity": 0.0, "minimumStock": 5},
             {"warehouseId": "w2", "quantity": 10, "minimumStock": 5}, {"warehouseId": "w3", "quantity": 24.0, "minimumStock": 5}])"},
          {"/products/0/stockQuantity", "50"}}},
        {"a transfer above what the source holds",
         R"([{"op": "replace", "path": "/products/0/warehouseStocks/0/quantity", "value": 24}])",
         R"({"entity": "transfer", "fromWarehouseId": "w1", "toWarehouseId": "w2", "items": [{"productId": 1, "quantity": 25}]})",
         "الكمية المطلوبة من Tea غير متوفرة للتحويل.", {}},
        {"a transfer of nothing", "[]",
         R"({"entity": "transfer", "fromWarehouseId": "w1", "toWarehouseId": "w2", "items": [{"productId": 1, "quantity": 0}]})",
         "الكمية المطلوبة من Tea غير متوفرة للتحويل.", {}},
        {"a transfer whose second item fails keeps none", "[]",
         R"({"entity": "transfer", "fromWarehouseId": "w1", "toWarehouseId": "w2",
             "items": [{"productId": 1, "quantity": 5}, {"productId": "local:p-2", "quantity": 1}]})",
         "الكمية المطلوبة من Sugar غير متوفرة للتحويل.", {}},
        {"a transfer queued before its records were confirmed", "[]",
         R"({"entity": "transfer", "fromWarehouseId": "local:wc-1", "fromWarehouseClientRef": "wc-1",
             "toWarehouseId": "local:wc-2", "toWarehouseClientRef": "wc-2",
             "items": [{"productId": "local:p-1", "productClientRef": "p-1", "productUnitId": "local:u-12", "unitClientRef": "u-12", "quantity": 3}]})",
         nullptr,
         {{"/products/0/warehouseStocks", R"([{"warehouseId": "w1", "quantity": 4.0, "minimumStock": 5},
             {"warehouseId": "w2", "quantity": 46.0, "minimumStock": 5}])"}}},
    });
}

// An upsert first looks for an existing record, then keeps the fields the operation may not set.
// The text serverId "1" finds product id 1 despite a different clientRef, and its stock and cost
// survive the edit. An empty unit list gives one unit with factor 1 named after the base unit. A
// unit counts as base if its factor is 1 or it is flagged so, which makes both units of the new
// product base units. Members the rules do not know, such as "extra", are left out.
TEST_F(StoreLocalRulesTest, Upserts)
{
    // Making a warehouse the default clears the flag on the others, but taking it away appoints no
    // successor. An omitted isDefault keeps the old flag. A blank code is built from the start of
    // the clientRef, 3f2a9c giving WH-3F2A9C. Payment methods are sorted on every change, even
    // when the id to delete is unknown: 2.7 falls between 1 and 3, and a sortOrder of 5 moves Cash
    // behind Card. For the workspace, omitted storefront fields fall back to defaults, and "yes"
    // is not a boolean, so publicEnabled becomes false.
    run({
        {"a product with a blank serverId is a new local one", "[]",
         R"({"entity": "product", "clientRef": "np", "serverId": "  ", "name": "Rice", "units": [
             {"clientRef": "a", "code": "crate", "factorToBase": 1, "isBase": false},
             {"id": 5, "clientRef": "b", "code": "kg", "factorToBase": 12, "isBase": true, "salePrice": 3, "extra": 1}]})",
         nullptr,
         {{"/products/2", R"({"id": "local:np", "clientRef": "np", "syncStatus": "pending", "name": "Rice", "sku": null,
             "baseUnit": "piece", "stockQuantity": 0, "minimumStock": 0, "averagePurchaseCost": 0, "defaultSalePrice": 0,
             "publicVisible": false, "publicAllowOnlineSale": false, "publicMaxQuantity": null, "estimatedStockProfit": 0,
             "isActive": true, "units": [
               {"id": "local:a", "clientRef": "a", "name": "crate", "code": "crate", "factorToBase": 1, "barcode": null,
                "purchasePrice": 0, "salePrice": 0, "isBase": true},
               {"id": 5, "clientRef": "b", "name": "كيلو", "code": "kg", "factorToBase": 12, "barcode": null,
                "purchasePrice": 0, "salePrice": 3, "isBase": true}]})"}}},
        {"an edited product keeps its stock and cost", "[]",
         R"({"entity": "product", "clientRef": "other", "serverId": "1", "name": "Green tea", "baseUnit": "box", "units": []})",
         nullptr,
         {{"/products/0/id", "1"}, {"/products/0/clientRef", R"("other")"}, {"/products/0/stockQuantity", "50"},
          {"/products/0/averagePurchaseCost", "2.5"}, {"/products/0/estimatedStockProfit", "9"},
          {"/products/0/warehouseStocks/0/quantity", "40"}, {"/products/0/isActive", "true"},
          {"/products/0/units/0/name", R"("صندوق")"}, {"/products/0/units/0/factorToBase", "1"},
          {"/products/0/units/1", kAbsent}, {"/products/2", kAbsent}}},
        {"a default warehouse leaves exactly one", "[]",
         R"({"entity": "warehouse", "clientRef": "3f2a9c1e-aaaa-4bbb-8ccc-000000000000", "name": "New", "code": "", "isDefault": true})",
         nullptr,
         {{"/warehouses/2", R"({"id": "local:<uuid>", "clientRef": "<uuid>", "name": "New", "code": "WH-3F2A9C",
             "notes": "", "isDefault": true, "isActive": true, "syncStatus": "pending"})"},
          {"/warehouses/0/isDefault", "false"}, {"/warehouses/1/isDefault", "false"}}},
        {"a warehouse without isDefault keeps its flag", "[]",
         R"({"entity": "warehouse", "clientRef": "x", "serverId": "w2", "name": "Back 2"})", nullptr,
         {{"/warehouses/1/isDefault", "true"}, {"/warehouses/1/clientRef", R"("x")"}, {"/warehouses/1/code", R"("B")"}}},
        {"a warehouse that stops being the default", "[]",
         R"({"entity": "warehouse", "clientRef": "wc-2", "name": "Back", "isDefault": false, "isActive": false})", nullptr,
         {{"/warehouses/1/isDefault", "false"}, {"/warehouses/0/isDefault", "false"}, {"/warehouses/1/isActive", "false"}}},
        {"a party linked to a debt-book account takes its name and phone", "[]",
         R"({"entity": "party", "clientRef": "np", "debtBookCustomerId": "d1", "name": " ", "partyType": "both"})", nullptr,
         {{"/parties/2", R"({"id": "local:np", "clientRef": "np", "debtBookCustomerId": "d1", "syncStatus": "pending",
             "type": "both", "name": "Ali Debt", "phone": "0599", "notes": "", "creditLimit": 0,
             "receivableBalance": 0, "payableBalance": 0})"}}},
        {"an edited party keeps its balances and loses its link", "[]",
         R"({"entity": "party", "clientRef": "ps-1", "name": "Supplier", "partyType": "supplier"})", nullptr,
         {{"/parties/1/receivableBalance", "120"}, {"/parties/1/payableBalance", "40"},
          {"/parties/1/debtBookCustomerId", "null"}}},
        {"deleting an unknown payment method only sorts",
         R"([{"op": "add", "path": "/paymentMethods/0", "value": {"id": "m0", "sortOrder": 2.7}}])",
         R"({"entity": "payment_method", "action": "delete", "id": "m9"})", nullptr,
         {{"/paymentMethods/0/id", R"("m1")"}, {"/paymentMethods/1/id", R"("m0")"}, {"/paymentMethods/2/id", R"("m2")"}}},
        {"renaming a service method keeps it a service method", "[]",
         R"({"entity": "payment_method", "action": "upsert", "id": "m1", "clientRef": "mc-1", "name": "Cash box", "sortOrder": 5})",
         nullptr,
         {{"/paymentMethods/1", R"({"id": "m1", "clientRef": "mc-1", "name": "Cash box", "sortOrder": 5,
             "isActive": true, "isSystem": true})"}}},
        {"the workspace keeps its id and name but never its storefront", "[]",
         R"({"entity": "workspace", "currency": "EUR", "publicEnabled": "yes"})", nullptr,
         {{"/workspace", R"({"id": 7, "name": "Shop", "currency": "EUR", "publicName": "", "businessType": "shop",
             "publicEnabled": false, "publicDescription": "", "publicOrderMode": "manual", "publicMinOrderTotal": 0,
             "syncStatus": "pending"})"}}},
    });
}

// Operations with the entity "maintenance" are handed to an installed callback that edits the
// working snapshot directly. The test covers what surrounds that callback: the summary is worked
// out after it, and a refusal undoes its changes.
TEST_F(StoreLocalRulesTest, MaintenanceOperationsGoToTheirOwnRule)
{
    StoreLocalRules::setMaintenanceRule([](Json& working, const Json& operation) {
        if (operation.value("action", "") == "finalize")
            throw StoreStateError(QStringLiteral("refused"));
        working["maintenance"] = Json{{"orders", Json::array()}};
        // With one piece left at an average cost of 2.5 the inventory value must be 2.5. The
        // fixture's 50 pieces would give 125, so the check shows that the summary sees the
        // callback's change.
        working["products"][0]["stockQuantity"] = 1;
    });
    run({
        {"applied", "[]", R"({"entity": "maintenance", "action": "add_part"})", nullptr,
         {{"/maintenance", R"({"orders": []})"}, {"/summary/inventoryValue", "2.5"}}},
    });
    Json owned = parse(kFixture);
    // Gives the snapshot a filled section for the callback to destroy, so a restore that forgot it
    // would be noticed.
    owned["maintenance"] = Json{{"orders", Json::array({1})}};
    const Json before = owned;
    // Replaces the first callback. It damages two sections before it throws; throwing first would
    // leave nothing to undo and prove nothing about the restore.
    StoreLocalRules::setMaintenanceRule([](Json& working, const Json&) {
        working["maintenance"] = nullptr;
        working["products"] = Json::array();
        throw StoreStateError(QStringLiteral("refused"));
    });
    EXPECT_THROW(StoreLocalRules::applyLocalOperationInPlace(owned, parse(R"({"entity": "maintenance"})")), StoreStateError);
    // The snapshot must come back as it was before the call, without the normalised sections or
    // the new summary either.
    EXPECT_EQ(owned.dump(), before.dump());
}

TEST_F(StoreLocalRulesTest, Summary)
{
    // A text without a zone counts by its local date, one with "Z" by its UTC date.
    const std::string today = isoLocal(Clock::now()).substr(0, 10);
    // Two full days earlier, so the sale of 1000 with this time must stay out of today's figures.
    const std::string lateUtc = isoUtc(Clock::now() - 48h);
    // The first product has exactly its minimum, which already counts as low. The second has no
    // isActive and counts as active; the third is inactive and is left out of every product
    // figure. Among the sales, 23:59 is later than the pinned midday but has the same date, so it
    // counts, while the unreadable "soon" does not.
    const Json snapshot = parse((R"({
      "products": [
        {"isActive": true, "minimumStock": 5, "stockQuantity": 5, "averagePurchaseCost": 2.5},
        {"minimumStock": 5, "stockQuantity": -1, "averagePurchaseCost": 3},
        {"isActive": false, "minimumStock": 0, "stockQuantity": -3}],
      "invoices": [
        {"type": "sale", "total": 10, "profitTotal": 4, "occurredAt": ")" + today + R"(T23:59:00"},
        {"type": "purchase", "total": 100, "occurredAt": ")" + today + R"(T10:00:00"},
        {"type": "sale", "total": 100, "occurredAt": "soon"},
        {"type": "sale", "total": 7, "profitTotal": 1, "occurredAt": ")" + isoUtc(Clock::now()) + R"("},
        {"type": "sale", "total": 1000, "occurredAt": ")" + lateUtc + R"("}],
      "parties": [{"receivableBalance": 100.004, "payableBalance": 1}, {"receivableBalance": 0.004}]
    })").c_str());
    // Stock value is 5 x 2.5 - 1 x 3 = 9.5, so negative stock is subtracted. Sales are 10 + 7 and
    // profit 4 + 1, without the purchase. Debts are added first and rounded afterwards: 100.004 +
    // 0.004 = 100.008 gives 100.01, where rounding each balance would give 100.00.
    EXPECT_EQ(StoreLocalRules::summaryFor(snapshot).dump(),
              parse(R"({"productsCount": 2, "lowStockCount": 2, "inventoryValue": 9.5, "salesToday": 17.0,
                        "profitToday": 5.0, "customerDebts": 100.01, "supplierDebts": 1.0})")
                  .dump());
    // summaryFor() can be called on a snapshot that was never normalised; missing sections count
    // as empty.
    EXPECT_EQ(StoreLocalRules::summaryFor(Json::object())["productsCount"], 0);
}

} // namespace

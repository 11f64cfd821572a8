/*
 * Checks the invoice rules, the product search and the payment helpers on plain JSON, without
 * opening a window. A test takes the fixture snapshot, often alters its copy, and builds the rules
 * from it together with a user's rights. The rules open a draft, which the test then changes
 * through addLine or directly, and the draft is read back through warnings, figures, the save
 * condition or the prepared request. The search tests instead compare an index renewed from an
 * earlier one with an index built from nothing, which serves as the reference answer.
 */
#include "app/core/bidi_text.h"
#include "app/store/backoffice/invoice_draft.h"
#include "app/store/backoffice/invoice_tab.h"

#include <QLocale>
#include <algorithm>
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include <gtest/gtest.h>

namespace pelvora::test {
namespace {

using namespace store_invoice;

const AppLocalizer kArabic{QLocale(QLocale::Arabic)};
const AppLocalizer kEnglish{QLocale(QLocale::English)};

// Has neither a sub-user flag nor a permissions record, and the rules give such a user every right
// the tests ask for.
Json owner() { return Json{{"id", 7}, {"username", "owner"}}; }
Json staff(Json grants = Json::object())
{
    // The grants are merged over these three rights, so a grant can also take one away:
    // canCreateStoreSales set to false leaves a clerk who can only purchase.
    Json rights = Json{{"canAccessStoreManagement", true}, {"canCreateStoreSales", true}, {"canCreateStorePurchases", true}};
    rights.update(grants);
    return Json{{"id", 8}, {"username", "clerk"}, {"isSubUser", true}, {"parentUserId", 7}, {"permissions", rights}};
}
// Rights are worked out anew from the user record for each call, so a test can mix users over one
// store.
AppPermissions rightsOf(const Json& user) { return AppPermissions::fromUser(user); }

// Tea sells by the piece and by the carton of 24 without prices of its own; rice has one unit with
// prices; the stock sits in two warehouses.
Json fixtureStore()
{
    // Several records are awkward on purpose. Tea's piece and Rice's kilo share the barcode 12345,
    // Rice's unit has a stored sale price of 0 beside a product price of 9, and Soap has no units
    // but a barcode of its own. The first payment method is inactive, the general customer's name
    // carries a vowel mark, and Ahmad is 5 below his credit limit. Changing a figure here shifts
    // the expected numbers of many tests.
    return Json::parse(R"({
      "products": [
        {"id": 1, "clientRef": "p-tea", "name": "Tea", "baseUnit": "piece", "defaultSalePrice": 2, "averagePurchaseCost": 1.5,
         "stockQuantity": 30, "minimumStock": 5,
         "units": [{"id": 11, "clientRef": "u-piece", "name": "حبة", "isBase": true, "factorToBase": 1, "barcode": "12345"},
                   {"id": 12, "clientRef": "u-carton", "name": "كرتونة", "factorToBase": 24, "barcode": "ABC"}],
         "warehouseStocks": [{"warehouseId": "w1", "quantity": 30}, {"warehouseId": "w2", "quantity": 0}]},
        {"id": 2, "name": "Rice", "baseUnit": "kg", "defaultSalePrice": 9, "stockQuantity": 5, "minimumStock": 2,
         "units": [{"id": 21, "name": "كيلو", "isBase": true, "factorToBase": 1, "salePrice": 0, "purchasePrice": 3, "barcode": "12345"}]},
        {"id": 3, "name": "Soap", "baseUnit": "carton", "stockQuantity": 1, "barcode": "999"}],
      "warehouses": [{"id": "w1", "clientRef": "wr-1", "name": "Main", "isDefault": true}, {"id": "w2", "name": "Branch"}],
      "parties": [{"id": "c0", "clientRef": "pc-0", "name": "زَبون عام", "type": "customer"},
                  {"id": "c1", "clientRef": "pc-1", "name": "Ahmad", "type": "customer", "creditLimit": 100, "receivableBalance": 95},
                  {"id": "s1", "clientRef": "ps-1", "name": "Omar", "type": "supplier"}],
      "paymentMethods": [{"id": "m0", "name": "Card", "isActive": false}, {"id": "m1", "clientRef": "mc-1", "name": "Cash"}]
    })");
}

// Returns a copy, so a test can alter the record without touching the store. The index must exist,
// because operator[] on a const array does no range check.
Json product(const Json& store, int index) { return store["products"][std::size_t(index)]; }
Json unit(const Json& store, int p, int u) { return store["products"][std::size_t(p)]["units"][std::size_t(u)]; }

// Unit ids are passed as text, such as "11", while the fixture holds the number 11; the rules
// match them all the same. Without a unit id the line carries null, as for a product sold in its
// base unit.
Json line(const Json& productId, double quantity, double price, Json unitId = Json())
{
    return Json{{"productId", productId}, {"unitId", std::move(unitId)}, {"name", "x"}, {"quantity", quantity}, {"unitPrice", price}};
}

// Being the owner is what lifts the limit here: a sub-user holding canEditStorePrices still gets 0
// percent. A policy value of the wrong JSON type grants nothing, so the text "10" gives 0 percent
// and the number 1 does not count as true.
TEST(InvoiceRules, TheStorePolicyLimitsOnlyUsersWithoutTheEditPricesRight)
{
    struct Case {
        const char* name;
        Json policy; // null: no "permissions" in the snapshot
        Json user;
        double maxPercent;
        bool discount;
        bool override_;
    } cases[] = {
        {"no policy", Json(), staff(), 0, false, false},
        {"policy allows", Json{{"storeMaxDiscountPercent", 10}, {"canApplyStoreDiscount", true}, {"canOverrideStoreSalePrice", true}}, staff(), 10, true, true},
        {"the text true allows nothing", Json{{"storeMaxDiscountPercent", "10"}, {"canApplyStoreDiscount", "true"}, {"canOverrideStoreSalePrice", 1}}, staff(), 0, false, false},
        {"policy not a map", Json::array({1}), staff(), 0, false, false},
        {"owner is not limited", Json{{"canApplyStoreDiscount", false}}, owner(), 100, true, true},
        {"a sub-user granted the edit right is still limited", Json(), staff({{"canEditStorePrices", true}}), 0, false, false},
    };
    for (const Case& c : cases) {
        Json store = fixtureStore();
        if (!c.policy.is_null())
            store["permissions"] = c.policy;
        const InvoiceRules rules(store, rightsOf(c.user), kEnglish);
        EXPECT_EQ(rules.maximumDiscountPercent(), c.maxPercent) << c.name;
        EXPECT_EQ(rules.canApplyInvoiceDiscount(), c.discount) << c.name;
        EXPECT_EQ(rules.canOverrideSalePrice(), c.override_) << c.name;
    }
}

// A quick sale is a sale whatever type is asked for, and with no type asked for the user's rights
// decide, so a clerk without the sales right starts on a purchase. Only the staff sale is flagged
// for server approval; the owner's sale and the staff purchase are not.
TEST(InvoiceRules, OpeningPicksTypeAccountWarehouseMethodAndTheStaffFlag)
{
    const Json store = fixtureStore();
    const Json purchasesOnly = staff({{"canCreateStoreSales", false}});
    struct Case {
        const char* name;
        Json user;
        bool quick;
        QString initial;
        QString type;
        bool approval;
        // Empty on a purchase, where no supplier is chosen in advance; a sale starts with the
        // general customer c0.
        std::optional<QString> party;
    } cases[] = {
        {"new invoice by the owner", owner(), false, {}, "sale", false, "c0"},
        {"quick sale ignores the type", owner(), true, "purchase", "sale", false, "c0"},
        {"purchase rights only", purchasesOnly, false, {}, "purchase", false, std::nullopt},
        {"staff sale", staff(), false, "sale", "sale", true, "c0"},
        {"staff purchase", staff(), false, "purchase", "purchase", false, std::nullopt},
    };
    for (const Case& c : cases) {
        const InvoiceRules rules(store, rightsOf(c.user), kEnglish);
        const InvoiceDraft draft = rules.open(c.quick, c.initial);
        EXPECT_EQ(draft.invoiceType, c.type) << c.name;
        EXPECT_EQ(draft.requiresServerApproval, c.approval) << c.name;
        EXPECT_EQ(draft.partyId, c.party) << c.name;
        EXPECT_EQ(draft.warehouseId, QStringLiteral("w1")) << c.name;
        // m0 comes first but is switched off. m1 has no isActive field at all, and that counts as
        // active.
        EXPECT_EQ(draft.paymentMethodId, QStringLiteral("m1")) << c.name << ": the first active method";
        EXPECT_EQ(draft.invoiceStatus, QStringLiteral("paid"));
    }
    // Neither warehouse is marked as default, and the only party has the general customer's name
    // but the wrong type, so the name alone must not be enough.
    Json bare = store;
    bare["warehouses"] = Json::array({Json{{"id", "w9"}}, Json{{"id", "w8"}}});
    bare["parties"] = Json::array({Json{{"id", "s"}, {"name", "زبون عام"}, {"type", "supplier"}}});
    const InvoiceDraft draft = InvoiceRules(bare, rightsOf(owner()), kEnglish).open(false, {});
    EXPECT_EQ(draft.warehouseId, QStringLiteral("w9")) << "without a default, the first";
    EXPECT_FALSE(draft.partyId) << "a supplier is never the general customer";

    // Both conditions have to hold for the same queue entry, and the match may stand anywhere in
    // the queue: the party entry in front is passed over, and a purchase does not count.
    EXPECT_TRUE(InvoiceRules::staffSaleQueued(Json::array({Json{{"entity", "party"}}, Json{{"entity", "invoice"}, {"invoiceType", "sale"}}})));
    EXPECT_FALSE(InvoiceRules::staffSaleQueued(Json::array({Json{{"entity", "invoice"}, {"invoiceType", "purchase"}}})));
}

TEST(InvoiceRules, DefaultPricesFollowTypeAndUnitAndASwitchReplacesTypedPrices)
{
    const Json store = fixtureStore();
    const Json tea = product(store, 0);
    const Json carton = unit(store, 0, 1);
    // The carton has no price of its own, so the product's price is multiplied by the unit's
    // factor: 2 * 24 = 48 for a sale, and the average cost 1.5 * 24 = 36 for a purchase.
    EXPECT_EQ(InvoiceRules::defaultPrice("sale", tea, &carton), 48);
    EXPECT_EQ(InvoiceRules::defaultPrice("purchase", tea, &carton), 36);
    EXPECT_EQ(InvoiceRules::defaultSalePrice(tea, &carton), 48);
    const Json kilo = unit(store, 1, 0);
    // The unit's own 0 is a price and not a gap, so the product's 9 is not used in its place.
    EXPECT_EQ(InvoiceRules::defaultPrice("sale", product(store, 1), &kilo), 0) << "a stored 0 counts";
    EXPECT_EQ(InvoiceRules::defaultPrice("purchase", product(store, 1), &kilo), 3);
    // Soap has no price anywhere and is sold without a unit, which gives 0 and not an error.
    EXPECT_EQ(InvoiceRules::defaultPrice("sale", product(store, 2), nullptr), 0);

    const InvoiceRules rules(store, rightsOf(owner()), kEnglish);
    InvoiceDraft draft = rules.open(false, "sale");
    ASSERT_TRUE(rules.addLine(draft, tea, carton));
    draft.lines[0]["unitPrice"] = 10.0;
    // A manual line has no catalogue product to take prices from, so a refresh can only use the
    // two prices it carries itself.
    draft.lines.push_back(Json{{"manualEntry", true}, {"productName", "Pen"}, {"unitPrice", 3.0}, {"salePrice", 5.0}, {"quantity", 1.0}});
    draft.invoiceType = "purchase";
    rules.refreshPricesForType(draft);
    // The typed 10 is lost: the refresh takes the catalogue cost again, 1.5 * 24 = 36, and also
    // puts the future sale price of 48 on the line.
    EXPECT_EQ(draft.lines[0]["unitPrice"], 36.0);
    EXPECT_EQ(draft.lines[0]["salePrice"], 48.0);
    EXPECT_EQ(draft.lines[1]["unitPrice"], 3.0) << "a manual line keeps its price on a purchase";
    draft.lines[0]["unitPrice"] = 10.0;
    draft.invoiceType = "sale";
    rules.refreshPricesForType(draft);
    EXPECT_EQ(draft.lines[0]["unitPrice"], 48.0);
    // A refresh touches prices only; the quantity stays as it was.
    EXPECT_EQ(draft.lines[0]["quantity"], 1.0);
    EXPECT_EQ(draft.lines[1]["unitPrice"], 5.0) << "and takes its sale price on a sale";
    // A known unit code turns into its Arabic name, and a code that is not known comes back
    // unchanged.
    EXPECT_EQ(InvoiceRules::unitName("carton"), QStringLiteral("كرتونة"));
    EXPECT_EQ(InvoiceRules::unitName("crate"), QStringLiteral("crate"));
}

TEST(InvoiceRules, AddingMergesLinesAndRefusesWhatASaleCannotTake)
{
    Json store = fixtureStore();
    store["products"][2]["stockQuantity"] = 1;
    const InvoiceRules rules(store, rightsOf(owner()), kEnglish);
    InvoiceDraft sale = rules.open(false, "sale");
    const Json soap = product(store, 2);
    ASSERT_TRUE(rules.addLine(sale, soap, std::nullopt));
    // The expected name goes through isolate() because the message wraps it in the same way; a
    // plain "Soap" would not compare equal.
    EXPECT_EQ(sale.status->text, QStringLiteral("Added ") + isolate("Soap") + QStringLiteral(" • 0.0 remaining"));
    EXPECT_EQ(sale.lines[0]["unitName"], "كرتونة") << "the base unit's display name without a unit";
    // One Soap is in stock and one is already on the draft, so the second add is refused. A
    // refusal still sets the status, now as an error, but leaves the lines and their quantities as
    // they were.
    EXPECT_FALSE(rules.addLine(sale, soap, std::nullopt));
    EXPECT_TRUE(sale.status->error);
    EXPECT_EQ(sale.status->text, QStringLiteral("Not enough ") + isolate("Soap") + QStringLiteral(" is available in this warehouse."));
    EXPECT_EQ(sale.lines.size(), 1u);
    EXPECT_EQ(sale.lines[0]["quantity"], 1.0);

    const Json tea = product(store, 0);
    // A carton takes 24 pieces of the 30 in w1, so the message counts 6.0 left in base units.
    ASSERT_TRUE(rules.addLine(sale, tea, unit(store, 0, 1)));
    EXPECT_EQ(sale.status->text, QStringLiteral("Added ") + isolate("Tea") + QStringLiteral(" • 6.0 remaining"));
    // The message below shows the small tolerance in the comparison, which keeps rounding in
    // fractional quantities from refusing a sale of exactly what is there.
    EXPECT_FALSE(rules.addLine(sale, tea, unit(store, 0, 1))) << "48 is more than 30.000001";
    ASSERT_TRUE(rules.addLine(sale, tea, unit(store, 0, 0)));
    ASSERT_TRUE(rules.addLine(sale, tea, unit(store, 0, 0)));
    // Soap, the Tea carton and the Tea piece are three lines: the same product in another unit
    // does not merge.
    EXPECT_EQ(sale.lines.size(), 3u);
    EXPECT_EQ(sale.lines[2]["quantity"], 2.0) << "same product and unit: one line";
    EXPECT_EQ(sale.lines[2]["productClientRef"], "p-tea");
    // The fixture's number 11 is stored on the line as text, the form that line keys and requests
    // use.
    EXPECT_EQ(sale.lines[2]["unitId"], "11");

    InvoiceDraft purchase = rules.open(false, "purchase");
    // Without a warehouse the product's total stockQuantity is the figure used.
    purchase.warehouseId.reset();
    // The stock is read from the record handed to addLine: this copy says 2 while the store still
    // says 1, and the first add reports 1.0.
    Json two = soap;
    two["stockQuantity"] = 2;
    ASSERT_TRUE(rules.addLine(purchase, two, std::nullopt));
    EXPECT_EQ(purchase.status->text, QStringLiteral("Added ") + isolate("Soap") + QStringLiteral(" • 1.0 remaining"));
    // A purchase is not refused for want of stock. After the third add the remainder would be 2 -
    // 3 = -1, and the message shows it as 0.
    ASSERT_TRUE(rules.addLine(purchase, two, std::nullopt));
    ASSERT_TRUE(rules.addLine(purchase, two, std::nullopt));
    EXPECT_EQ(purchase.status->text, QStringLiteral("Added ") + isolate("Soap") + QStringLiteral(" • 0 remaining"));

    // The language belongs to the rules object and not to the draft, so the Arabic text needs
    // rules built with the Arabic localizer.
    InvoiceDraft arabic = InvoiceRules(store, rightsOf(owner()), kArabic).open(false, "sale");
    InvoiceRules(store, rightsOf(owner()), kArabic).addLine(arabic, tea, unit(store, 0, 0));
    EXPECT_EQ(arabic.status->text, QStringLiteral("أضيف ") + isolate("Tea") + QStringLiteral(" للفاتورة • المتبقي 29.0"));
}

TEST(InvoiceRules, StockChecksAddUpUnitsPerProductInTheChosenWarehouse)
{
    Json store = fixtureStore();
    // Only the warehouse figure drops to 24; the total stays at 30, so the checks below can tell
    // which of the two was read.
    store["products"][0]["warehouseStocks"][0]["quantity"] = 24;
    const InvoiceRules rules(store, rightsOf(owner()), kEnglish);
    InvoiceDraft draft = rules.open(false, "sale");
    // Each line alone would fit into 24, one piece and one carton of 24. Only their sum in base
    // units, 1 + 24 = 25, goes over, so checking line by line would let this sale pass.
    draft.lines = Json::array({line(1, 1, 2, "11"), line(1, 1, 48, "12")});
    EXPECT_EQ(rules.stockValidationMessages(draft), QStringList{isolate("Tea") + ": requested 25.0 • available 24.0"});
    EXPECT_FALSE(rules.canSaveInvoice(draft));
    // w2 has an entry for Tea with quantity 0, and that zero is used; the total stock does not
    // fill in for it.
    draft.warehouseId = "w2";
    EXPECT_EQ(rules.stockValidationMessages(draft), QStringList{isolate("Tea") + ": requested 25.0 • available 0.0"});
    draft.warehouseId.reset();
    EXPECT_TRUE(rules.stockValidationMessages(draft).isEmpty()) << "no warehouse: the total stock of 30";
    EXPECT_TRUE(rules.canSaveInvoice(draft));
    // The same 25 pieces against an empty warehouse raise no message on a purchase, since it
    // brings stock in.
    draft.invoiceType = "purchase";
    draft.warehouseId = "w2";
    EXPECT_TRUE(rules.stockValidationMessages(draft).isEmpty());
}

TEST(InvoiceRules, ALineWhoseProductIsGoneIsFoundByItsReferenceOrBlocksSaving)
{
    const Json store = fixtureStore();
    const InvoiceRules rules(store, rightsOf(owner()), kEnglish);
    InvoiceDraft draft = rules.open(false, "sale");
    // The line was written while the product had only a local id. The store now knows Tea as 1, so
    // productId finds nothing and the lookup has to go on to productClientRef.
    Json moved = line("local:p-tea", 31, 2, "11");
    moved["productClientRef"] = "p-tea";
    draft.lines = Json::array({moved});
    ASSERT_TRUE(rules.lineProduct(draft.lines[0]));
    EXPECT_EQ(rules.stockValidationMessages(draft), QStringList{isolate("Tea") + ": requested 31.0 • available 30.0"})
        << "the synchronised id no longer matches; the client reference does";

    // Neither reference exists in the store. Such a line gives no stock message, as there is no
    // stock to compare with, so unknownLineNames is what reports it and the sale is blocked.
    Json gone = line("local:p-gone", 1, 4);
    gone["name"] = "Gone";
    gone["productClientRef"] = "p-gone";
    draft.lines = Json::array({gone});
    EXPECT_FALSE(rules.lineProduct(draft.lines[0]));
    EXPECT_TRUE(rules.stockValidationMessages(draft).isEmpty()) << "never checked as the first product";
    EXPECT_EQ(rules.unknownLineNames(draft), QStringList{"Gone"});
    EXPECT_FALSE(rules.canSaveInvoice(draft));
    // A refresh for a purchase would normally replace the price; with no product found the line
    // keeps its 4.
    draft.invoiceType = "purchase";
    rules.refreshPricesForType(draft);
    EXPECT_EQ(draft.lines[0]["unitPrice"], 4) << "never priced as the first product";
    EXPECT_TRUE(rules.stockNoticeNames(draft, "w1").low.isEmpty());
}

TEST(InvoiceRules, StockNoticeNamesWorkOutOutOfStockAndLowItems)
{
    Json store = fixtureStore();
    // With 5 in w1 and a minimum of 2, selling 3 leaves 2, which is low because the minimum itself
    // counts. Selling 5 leaves 0, which is out of stock and not listed as low as well. Purchasing
    // 1 gives 6 and no notice.
    store["products"][0]["warehouseStocks"][0]["quantity"] = 5;
    store["products"][0]["minimumStock"] = 2;
    const InvoiceRules rules(store, rightsOf(owner()), kEnglish);
    InvoiceDraft draft = rules.open(false, "sale");
    struct Case {
        const char* name;
        QString type;
        Json lines;
        // Each name appears once however many lines carry it, and a line with an empty name is
        // left out: two Pens and a nameless item give just Pen. Rice has no warehouse entries, so
        // its total of 5 is used, and 5 - 3 = 2 meets its minimum of 2.
        QStringList out;
        QStringList low;
    } cases[] = {
        {"sell 3 of 5, minimum 2", "sale", Json::array({line(1, 3, 2, "11")}), {}, {"Tea"}},
        {"sell 5 of 5", "sale", Json::array({line(1, 5, 2, "11")}), {"Tea"}, {}},
        {"purchase raises the projection", "purchase", Json::array({line(1, 1, 2, "11")}), {}, {}},
        {"negative stock items and duplicates", "sale",
         Json::array({Json{{"manualEntry", true}, {"allowNegativeStock", true}, {"productName", "Pen"}, {"quantity", 1}},
                      Json{{"manualEntry", true}, {"allowNegativeStock", true}, {"productName", "Pen"}, {"quantity", 1}},
                      Json{{"manualEntry", true}, {"allowNegativeStock", true}, {"productName", ""}, {"quantity", 1}},
                      line(2, 3, 9, "21")}),
         {"Pen"}, {"Rice"}},
        {"manual purchase at its threshold", "purchase",
         Json::array({Json{{"manualEntry", true}, {"productName", "Ink"}, {"minimumStock", 3}, {"quantity", 3}},
                      Json{{"manualEntry", true}, {"productName", "Big"}, {"minimumStock", 3}, {"quantity", 4}}}),
         {}, {"Ink"}},
    };
    for (const Case& c : cases) {
        // One draft serves all cases, so the type and the lines must both be set each time or a
        // case would inherit them from the one before.
        draft.invoiceType = c.type;
        draft.lines = c.lines;
        const StockNoticeNames names = rules.stockNoticeNames(draft, "w1");
        EXPECT_EQ(names.outOfStock, c.out) << c.name;
        EXPECT_EQ(names.low, c.low) << c.name;
    }
    // A purchase can end in a notice too: 0 in stock plus 2 bought is 2, still under the minimum
    // of 5.
    Json empty = store;
    empty["products"][0]["warehouseStocks"] = Json::array();
    empty["products"][0]["stockQuantity"] = 0;
    empty["products"][0]["minimumStock"] = 5;
    draft.invoiceType = "purchase";
    draft.lines = Json::array({line(1, 2, 1, "11")});
    EXPECT_EQ(InvoiceRules(empty, rightsOf(owner()), kEnglish).stockNoticeNames(draft, "w1").low, QStringList{"Tea"});
}

TEST(InvoiceRules, FiguresHoldTheTotalAndFollowTheStatus)
{
    InvoiceDraft draft;
    // The first line gives 2.5 * 4 = 10. The second has no price and adds 0, so the subtotal stays
    // 10 in every case.
    draft.lines = Json::array({line(1, 2.5, 4), Json{{"quantity", 3}}});
    struct Case {
        QString status, discount, paid;
        // unpaid keeps its sign while due stops at 0: paying 12 on a total of 10 gives -2 and 0.
        double total, paidAmount, unpaid, due;
    } cases[] = {
        {"paid", "2", "0", 8, 8, 0, 0},
        {"partial", "0", "3", 10, 3, 7, 7},
        {"partial", "0", "abc", 10, 0, 10, 10},
        {"partial", "0", "12", 10, 12, -2, 0},
        {"debt", "15", "5", 0, 0, 0, 0},
        {"debt", "x", "0", 10, 0, 10, 10},
    };
    // The status decides whether the paid text is read. "paid" takes the whole total, 10 - 2 = 8,
    // although the text says 0, and "debt" takes 0 although it says 5. Only "partial" reads the
    // text, where "abc" counts as 0. A discount of 15 on 10 holds the total at 0 instead of going
    // negative.
    for (const Case& c : cases) {
        draft.invoiceStatus = c.status;
        draft.discountText = c.discount;
        draft.paidText = c.paid;
        const InvoiceFigures f = InvoiceRules::figures(draft);
        EXPECT_EQ(f.subtotal, 10);
        EXPECT_EQ(f.total, c.total) << c.status.toStdString() << c.discount.toStdString();
        EXPECT_EQ(f.paid, c.paidAmount);
        EXPECT_EQ(f.unpaid, c.unpaid);
        EXPECT_EQ(f.due, c.due);
    }
}

TEST(InvoiceRules, CreditWarningsAndTheBlockOnASale)
{
    const Json store = fixtureStore();
    const InvoiceRules rules(store, rightsOf(owner()), kArabic);
    const QString reached = QStringLiteral("ستصل هذه الفاتورة إلى حد الدين؛ بعدها سيتوقف البيع الآجل حتى تسديد جزء من الرصيد.");
    const QString exceeds = QStringLiteral("سيتم إيقاف الفاتورة الآجلة لأنها تتجاوز حد دين الزبون.");
    const QString atLimit = QStringLiteral("وصل الزبون حد الدين. يسمح بالبيع النقدي فقط حتى تسديد جزء من الرصيد.");
    InvoiceDraft draft = rules.open(false, "sale");
    draft.partyId = "c1";
    draft.invoiceStatus = "debt";
    // A debt invoice receives no money, so it can be saved without a payment method.
    draft.paymentMethodId.reset();
    draft.lines = Json::array({line(2, 1, 5, "21")});
    // The balance of 95 plus 5 lands exactly on the limit of 100. That only warns; the sale is
    // blocked once the sum goes over it, as with 5.02 below.
    EXPECT_EQ(rules.creditWarning(draft), reached);
    EXPECT_TRUE(rules.canSaveInvoice(draft));
    draft.lines[0]["unitPrice"] = 5.02;
    EXPECT_EQ(rules.creditWarning(draft), exceeds);
    EXPECT_FALSE(rules.canSaveInvoice(draft));
    draft.lines[0]["unitPrice"] = 4.0;
    EXPECT_FALSE(rules.creditWarning(draft)) << "95 + 4 stays under the limit";

    Json full = store;
    // Index 1 is c1. Already at the limit, he gets the at-limit text whatever the new invoice
    // adds, and a sale on debt is blocked even at the price of 4 that passed before.
    full["parties"][1]["receivableBalance"] = 100;
    const InvoiceRules fullRules(full, rightsOf(owner()), kArabic);
    EXPECT_EQ(fullRules.creditWarning(draft), atLimit);
    EXPECT_FALSE(fullRules.canSaveInvoice(draft));
    draft.invoiceStatus = "paid";
    // A paid sale needs a payment method again, so it has to be put back before the save check
    // below can pass.
    draft.paymentMethodId = "m1";
    EXPECT_EQ(fullRules.creditWarning(draft), atLimit);
    EXPECT_TRUE(fullRules.canSaveInvoice(draft)) << "a fully paid sale is never blocked";
    // The customer limit concerns sales only, so a purchase from a supplier has no warning even on
    // this store.
    draft.invoiceType = "purchase";
    draft.partyId = "s1";
    EXPECT_FALSE(fullRules.creditWarning(draft));

    // 90 + 10 = 100 meets the limit, 99.99 does not. A party without a creditLimit can owe any
    // sum.
    const Json party{{"creditLimit", 100}, {"receivableBalance", 90}};
    EXPECT_TRUE(InvoiceRules::reachesCreditLimit(party, 10, 0));
    EXPECT_FALSE(InvoiceRules::reachesCreditLimit(party, 9.99, 0));
    EXPECT_FALSE(InvoiceRules::reachesCreditLimit(Json{{"receivableBalance", 90}}, 100, 0)) << "no limit";
}

// Every case starts from a draft that can be saved and changes it a little, so a refusal points to
// the rule named in the case. The draft sells 2 Rice at 100, a subtotal of 200 that the discount
// and payment figures refer to.
TEST(InvoiceRules, TheSaveConditionFailsAtEachBrokenRule)
{
    Json store = fixtureStore();
    // Set before the cases are made, since they point at this store. 10 percent of 200 is 20, so a
    // discount of 20 passes and 20.01 does not.
    store["permissions"] = Json{{"canApplyStoreDiscount", true}, {"storeMaxDiscountPercent", 10}};
    const Json noDiscount = fixtureStore();
    // With no methods to choose from, only an invoice that receives nothing can still be saved.
    Json noMethods = fixtureStore();
    noMethods["paymentMethods"] = Json::array();
    const Json debts = staff({{"canManageStoreDebts", true}});
    struct Case {
        const char* name;
        // Points at one of the three local stores, which therefore have to outlive the cases.
        const Json* store;
        Json user;
        // Runs after the lines are set, so a case can also clear them. A partial payment must lie
        // between nothing and the total: 0 and 200 are refused, 50 is accepted. The discount limit
        // applies to sales, so a purchase of 200 with a discount of 500 is accepted.
        std::function<void(InvoiceDraft&)> change;
        bool saves;
    } cases[] = {
        {"a plain sale", &store, staff(), [](InvoiceDraft&) {}, true},
        {"no lines", &store, staff(), [](InvoiceDraft& d) { d.lines = Json::array(); }, false},
        {"discount at 10 percent", &store, staff(), [](InvoiceDraft& d) { d.discountText = "20"; }, true},
        {"discount above the slack", &store, staff(), [](InvoiceDraft& d) { d.discountText = "20.01"; }, false},
        {"any discount without the policy", &noDiscount, staff(), [](InvoiceDraft& d) { d.discountText = "0.5"; }, false},
        {"owner may give the whole subtotal", &noDiscount, owner(), [](InvoiceDraft& d) { d.discountText = "200"; }, true},
        {"quick sale with a discount", &store, owner(), [](InvoiceDraft& d) { d.quickSale = true; d.discountText = "1"; }, false},
        {"quick sale not paid", &store, owner(), [](InvoiceDraft& d) { d.quickSale = true; d.invoiceStatus = "debt"; }, false},
        {"no payment method", &store, staff(), [](InvoiceDraft& d) { d.paymentMethodId.reset(); }, false},
        {"debt without the debts right", &store, staff(), [](InvoiceDraft& d) { d.invoiceStatus = "debt"; }, false},
        {"debt with the right", &store, debts, [](InvoiceDraft& d) { d.invoiceStatus = "debt"; }, true},
        {"debt without an account", &store, debts, [](InvoiceDraft& d) { d.invoiceStatus = "debt"; d.partyId.reset(); }, false},
        {"partial paying all", &store, debts, [](InvoiceDraft& d) { d.invoiceStatus = "partial"; d.paidText = "200"; }, false},
        {"partial paying nothing", &store, debts, [](InvoiceDraft& d) { d.invoiceStatus = "partial"; d.paidText = "0"; }, false},
        {"partial paying some", &store, debts, [](InvoiceDraft& d) { d.invoiceStatus = "partial"; d.paidText = "50"; }, true},
        {"purchase without a supplier", &store, owner(), [](InvoiceDraft& d) { d.invoiceType = "purchase"; d.partyId.reset(); }, false},
        {"purchase discount above the subtotal", &store, owner(),
         [](InvoiceDraft& d) { d.invoiceType = "purchase"; d.partyId = "s1"; d.discountText = "500"; }, true},
        {"no active method, debt only", &noMethods, owner(), [](InvoiceDraft& d) { d.invoiceStatus = "debt"; }, true},
        {"no active method, paid", &noMethods, owner(), [](InvoiceDraft&) {}, false},
    };
    for (const Case& c : cases) {
        const InvoiceRules rules(*c.store, rightsOf(c.user), kEnglish);
        InvoiceDraft draft = rules.open(false, "sale");
        draft.lines = Json::array({line(2, 2, 100, "21")});
        c.change(draft);
        EXPECT_EQ(rules.canSaveInvoice(draft), c.saves) << c.name;
    }
}

TEST(InvoiceRules, BarcodesMatchUnitsExactlyInSnapshotOrder)
{
    const Json store = fixtureStore();
    const InvoiceRules rules(store, rightsOf(owner()), kEnglish);
    // Blanks around the code are dropped before comparing, as scanned or pasted text may carry
    // them; the code itself has to match in full.
    const std::optional<ProductUnit> spaced = rules.findByBarcode(" 12345 ");
    ASSERT_TRUE(spaced);
    EXPECT_EQ(spaced->product["id"], 1) << "the first product wins a shared code";
    EXPECT_EQ((*spaced->unit)["id"], 11);
    EXPECT_FALSE(rules.findByBarcode("abc")) << "letter case counts";
    EXPECT_TRUE(rules.findByBarcode("ABC"));
    EXPECT_FALSE(rules.findByBarcode("999")) << "a barcode on the product record is not a unit's";
    // After trimming nothing is left, and an empty code finds no unit.
    EXPECT_FALSE(rules.findByBarcode("  "));
}

TEST(InvoiceRules, SearchSuggestsProductUnitsUpToTwelveAndThePickerUpToSixty)
{
    Json store = fixtureStore();
    // The index gets its own copy of the snapshot, so replacing the products in store further down
    // does not disturb it.
    const InvoiceSearchIndex index(std::make_shared<const Json>(store));
    EXPECT_EQ(index.search("كرتونه").size(), 1) << "normalised: teh marbuta";
    // Entries are product and unit pairs, so Tea with its piece and carton counts twice.
    EXPECT_EQ(index.search("tea").size(), 2);
    EXPECT_TRUE(index.search("soap").isEmpty()) << "a product without units is never suggested";
    EXPECT_TRUE(index.search("  ").isEmpty());
    Json many = Json::array();
    // Each product has one unit, so the twelve matches are the products 0 to 11 and the sixty of
    // the picker are 0 to 59: a search stops at its limit in snapshot order.
    for (int i = 0; i < 100; ++i)
        many.push_back(Json{{"id", i}, {"name", "Cola " + std::to_string(i)}, {"units", Json::array({Json{{"id", i}}})}});
    store["products"] = many;
    const InvoiceSearchIndex big(std::make_shared<const Json>(store));
    const QList<int> twelve = big.search("cola");
    ASSERT_EQ(twelve.size(), 12);
    // A match is a position in the index and says nothing by itself; product() turns it into a
    // record.
    EXPECT_EQ(big.product(twelve.last())["id"], 11);

    // The picker filters plain records, so units play no part, and query case and outer blanks are
    // ignored.
    const EntryFilter picker(many);
    const QList<int> sixty = picker.search(" COLA ");
    ASSERT_EQ(sixty.size(), 60);
    EXPECT_EQ(picker.entry(sixty.last())["id"], 59);
    const EntryFilter parties(Json::array({Json{{"name", "Cola 1L"}}, Json{{"name", "شاي"}, {"barcode", "777"}},
                                           Json{{"name", "أحمد"}, {"phone", "0599"}}}));
    EXPECT_EQ(parties.search("COLA").size(), 1);
    EXPECT_EQ(parties.search("777"), QList<int>{1}) << "the barcode matches without the name";
    EXPECT_EQ(parties.search("0599"), QList<int>{2});
    EXPECT_TRUE(parties.search("أَحمد").isEmpty()) << "diacritics are compared as typed";
    // An empty query lists everything in the picker, whereas the suggestions above stay empty for
    // a blank one.
    EXPECT_EQ(parties.search("").size(), 3);
}

// An index made over a changed snapshot from the earlier one's texts finds what a fresh one does.
TEST(InvoiceRules, SearchAfterAChangeFindsWhatAFreshIndexFinds)
{
    const auto product = [](int id, const char* name, Json units) {
        return Json{{"id", id}, {"name", name}, {"sku", "SKU-" + std::to_string(id)}, {"units", std::move(units)}};
    };
    const auto unit = [](int id, const char* name, Json barcode) {
        // The barcode is Json so that the cases can hold text, a number such as 222, or null.
        return Json{{"id", id}, {"name", name}, {"code", "piece"}, {"barcode", std::move(barcode)}};
    };
    // Builds a new snapshot on each call, so the change made for one case cannot reach the next.
    const auto shop = [&] {
        return Json{{"products", Json::array({product(1, "شاي أخضر", Json::array({unit(11, "حبة", "111"), unit(12, "كرتونة", nullptr)})),
                                              product(2, "Cola", Json::array({unit(21, "can", 222)})),
                                              product(3, "Tea bags", Json::array({unit(31, "box", "333")}))})}};
    };
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
    };
    // Each change tests a different way of reusing texts wrongly. Adding in front or removing
    // shifts positions, so reuse by position would pair a text with another product. "Tea bags
    // SKU-3" without a sku reads the same as "Tea bags" joined to "SKU-3", although the fields
    // differ. The number 5 among the units is no record but still takes up a place in the array.
    const std::vector<Case> cases = {
        {"a renamed product", [](Json& s) { s["products"][1]["name"] = "Pepsi"; }},
        {"a new barcode on a unit", [](Json& s) { s["products"][0]["units"][1]["barcode"] = "999"; }},
        {"a product added in front", [&](Json& s) { s["products"].insert(s["products"].begin(), product(4, "Cola zero", Json::array({unit(41, "can", "444")}))); }},
        {"a unit removed", [](Json& s) { s["products"][0]["units"].erase(0); }},
        {"a unit that is not a record", [](Json& s) { s["products"][2]["units"].insert(s["products"][2]["units"].begin(), Json(5)); }},
        {"fields that join into the same text", [](Json& s) { s["products"][2]["name"] = "Tea bags SKU-3"; s["products"][2].erase("sku"); }},
        {"a stock figure only", [](Json& s) { s["products"][1]["stockQuantity"] = 7; }},
    };
    // Turns matches into product and unit ids in the order found, so two indexes are compared by
    // the records they lead to and by their ranking.
    const auto found = [](const InvoiceSearchIndex& index, const char* query) {
        std::vector<std::pair<Json, Json>> matches;
        for (const int match : index.search(query))
            matches.emplace_back(index.product(match)["id"], index.unit(match)["id"]);
        return matches;
    };
    for (const Case& c : cases) {
        const InvoiceSearchIndex before(std::make_shared<const Json>(shop()));
        Json changed = shop();
        c.change(changed);
        // Both new indexes share this one snapshot, so a difference between them can come only
        // from the earlier index.
        const auto now = std::make_shared<const Json>(std::move(changed));
        const InvoiceSearchIndex renewed(now, &before);
        const InvoiceSearchIndex fresh(now);
        ASSERT_EQ(renewed.size(), fresh.size()) << c.name;
        // "pepsi" and "999" exist only after a change, and "bags sku" runs across the join between
        // name and sku.
        for (const char* query : {"cola", "pepsi", "شاي", "999", "111", "222", "piece", "sku-3", "bags sku", "can"})
            EXPECT_EQ(found(renewed, query), found(fresh, query)) << c.name << ": " << query;
    }
}

// What a search read is carried to the next keystroke and over a change of the snapshot: typing
// on, going back and starting again find, at every step, what a fresh index finds, past the twelfth
// match too, with products added, edited, removed or moved before and after where the last reading
// stopped.
TEST(InvoiceRules, KeystrokesAcrossChangesFindWhatAFreshIndexFinds)
{
    // Unit ids come from the product id, so product 4 has the units 40 and 41 and an id names its
    // unit without doubt. Barcodes run from 7000, which lets "700" match several products and
    // "7001" just one until a case gives it to a second.
    const auto product = [](int id, std::string name) {
        return Json{{"id", id},
                    {"name", std::move(name)},
                    {"units", Json::array({Json{{"id", id * 10}, {"name", "can"}, {"barcode", std::to_string(7000 + id)}},
                                           Json{{"id", id * 10 + 1}, {"name", "box"}, {"code", "box"}}})}};
    };
    // Every third product is a Tea, which makes 14 of them and 26 Colas. With two units each, both
    // names have far more than twelve matches.
    const auto shop = [&] {
        Json products = Json::array();
        for (int i = 0; i < 40; ++i)
            products.push_back(product(i, (i % 3 ? "Cola " : "Tea ") + std::to_string(i)));
        return Json{{"products", std::move(products)}};
    };
    struct Case {
        const char* name;
        std::function<void(Json&)> change;
    };
    // A search for "col" has its twelve matches after six Colas, the products 1, 2, 4, 5, 7 and 8.
    // Changes to products 0, 1, 2 and 5 therefore fall before the stop, and product 39 and the one
    // added at the end fall after it. A result kept from before the change would go wrong in a
    // different way for each.
    const std::vector<Case> cases = {
        {"nothing searched changed", [](Json& s) { s["products"][2]["stockQuantity"] = 3; }},
        {"an early product renamed away", [](Json& s) { s["products"][1]["name"] = "Juice 1"; }},
        {"an early product renamed in", [](Json& s) { s["products"][0]["name"] = "Cola light"; }},
        {"a late product renamed in", [](Json& s) { s["products"][39]["name"] = "Cola light"; }},
        {"an early product removed", [](Json& s) { s["products"].erase(1); }},
        {"a product added in front", [&](Json& s) { s["products"].insert(s["products"].begin(), product(99, "Cola zero")); }},
        {"a product added at the end", [&](Json& s) { s["products"].push_back(product(98, "Cola max")); }},
        {"the order reversed", [](Json& s) { std::reverse(s["products"].begin(), s["products"].end()); }},
        {"a barcode changed", [](Json& s) { s["products"][5]["units"][0]["barcode"] = "7001"; }},
    };
    // Compares by ids, since after a reversal or a removal the same position leads to another
    // record.
    const auto found = [](const InvoiceSearchIndex& index, const char* query) {
        std::vector<std::pair<Json, Json>> matches;
        for (const int match : index.search(query))
            matches.emplace_back(index.product(match)["id"], index.unit(match)["id"]);
        return matches;
    };
    // Typed before the change: one reading stopped at the twelfth match, one read everything.
    const std::vector<std::vector<const char*>> typed = {{"c", "co", "col"}, {"t", "te", "tea 3"}};
    // Then one key at a time, back, a fresh start and barcodes; each also as the first key after the change.
    const std::vector<const char*> after = {"cola", "cola 3", "cola 1", "cola", "co", "box", "box b", "t", "tea 3", "700", "7001", "can 7003"};
    for (const Case& c : cases)
        for (const std::vector<const char*>& before : typed) {
            Json changed = shop();
            c.change(changed);
            const auto now = std::make_shared<const Json>(std::move(changed));
            // The keys are typed into the earlier index first and the new one is made from it
            // afterwards; in the other order there would be no reading to carry over.
            const auto renew = [&](const InvoiceSearchIndex& earlier) {
                for (const char* query : before)
                    earlier.search(query);
                return std::make_unique<InvoiceSearchIndex>(now, &earlier);
            };
            const InvoiceSearchIndex earlier(std::make_shared<const Json>(shop()));
            // Lives through the whole sequence of queries, so each answer may build on the one
            // before it, including after going back from "cola 3" to a shorter text.
            const std::unique_ptr<InvoiceSearchIndex> typing = renew(earlier);
            for (const char* query : after) {
                // Made again for every query, because a search leaves something behind for the
                // next one and a reused reference would no longer be fresh.
                const InvoiceSearchIndex fresh(now);
                // Also made per query, so that the query really is the first key after the change.
                const InvoiceSearchIndex again(std::make_shared<const Json>(shop()));
                EXPECT_EQ(found(*typing, query), found(fresh, query)) << c.name << ", after " << before.back() << ": " << query;
                EXPECT_EQ(found(*renew(again), query), found(fresh, query)) << c.name << ", " << query << " first after " << before.back();
            }
        }
}

TEST(InvoiceRules, PreparingTheRequestTakesRecordsAsTheStoreNowStands)
{
    Json store = fixtureStore();
    const InvoiceRules rules(store, rightsOf(owner()), kEnglish);
    InvoiceDraft draft = rules.open(false, "sale");
    ASSERT_TRUE(rules.addLine(draft, product(store, 0), unit(store, 0, 0)));
    // The form's texts become numbers and the name loses its blanks. With Tea at 1 * 2 and the Pen
    // at 2 * 3 the subtotal is 8, and the discount set below leaves 7.
    draft.lines.push_back(manualLine(ManualItemInput{.name = " Pen ", .unit = "kg", .quantity = "2", .unitPrice = "3"}, draft, true));
    draft.invoiceStatus = "debt";
    draft.partyId = "c1";
    draft.discountText = "1";
    const PreparedInvoice debt = rules.prepare(draft, "7", "Sami", "ref-1");
    const StoreInvoiceRequest& r = debt.request;
    // Nothing is paid on a debt, so the method's id and reference stay empty although its name is
    // given.
    EXPECT_EQ(r.paymentMethod, QStringLiteral("Cash")) << "named on a debt invoice too";
    EXPECT_FALSE(r.paymentMethodId);
    EXPECT_FALSE(r.paymentMethodClientRef);
    EXPECT_EQ(r.paidAmount, 0);
    EXPECT_EQ(r.discount, 1);
    // The draft holds only the party's id; the reference and the name are looked up in the store
    // at this moment, and so is the warehouse's reference.
    EXPECT_EQ(r.partyClientRef, QStringLiteral("pc-1"));
    EXPECT_EQ(r.partyName, QStringLiteral("Ahmad"));
    EXPECT_EQ(r.warehouseId, QStringLiteral("w1"));
    EXPECT_EQ(r.warehouseClientRef, QStringLiteral("wr-1"));
    EXPECT_EQ(r.clientRef, QStringLiteral("ref-1"));
    EXPECT_EQ(r.maxDiscountPercent, 100);
    ASSERT_EQ(r.items.size(), 2u);
    // Compares the whole object, so any further key on a catalogue line, a salePrice on a sale for
    // instance, fails here.
    EXPECT_EQ(r.items[0], (Json{{"productId", "1"}, {"productClientRef", "p-tea"}, {"productUnitId", "11"},
                                {"unitClientRef", "u-piece"}, {"quantity", 1.0}, {"unitPrice", 2.0}}));
    const Json manual = r.items[1];
    EXPECT_EQ(manual["productName"], "Pen");
    EXPECT_EQ(manual["unitName"], "kg");
    EXPECT_EQ(manual["allowNegativeStock"], false) << "not a quick sale";
    EXPECT_EQ(manual["salePrice"], 3.0) << "a sale's manual item sells at its price";
    // rfind from position 0 tests whether the text starts with "local:", the mark of an id that
    // the store has not given out yet.
    EXPECT_EQ(manual["productUnitId"].get<std::string>().rfind("local:", 0), 0u);
    EXPECT_TRUE(manual.contains("barcode"));

    draft.partyId.reset();
    draft.invoiceStatus = "paid";
    draft.warehouseId.reset();
    const StoreInvoiceRequest paid = rules.prepare(draft, "7", "Sami", "ref-2").request;
    // The id stays empty while the name falls back to the general customer, so the request still
    // names someone.
    EXPECT_FALSE(paid.partyId);
    EXPECT_EQ(paid.partyName, QStringLiteral("زبون عام"));
    EXPECT_EQ(paid.paymentMethodId, QStringLiteral("m1"));
    EXPECT_EQ(paid.paymentMethodClientRef, QStringLiteral("mc-1"));
    EXPECT_EQ(paid.paidAmount, 7) << "subtotal 8 less the discount";
    EXPECT_EQ(paid.warehouseId, QStringLiteral("w1")) << "no choice: the default warehouse";

    draft.invoiceType = "purchase";
    draft.partyId = "s1";
    const StoreInvoiceRequest purchase = rules.prepare(draft, "7", "Sami", "ref-3").request;
    // The Tea line was added as a sale and never refreshed for the purchase; prepare works out the
    // sale price itself, 2 * 1.
    EXPECT_EQ(purchase.items[0]["salePrice"], 2.0) << "every purchased line carries its future sale price";
    EXPECT_FALSE(purchase.requiresServerApproval);

    // A name of blanks counts as none, so the search goes on from fullName to name and then to
    // username. Without a user the result is empty.
    EXPECT_EQ(actorName(Json{{"fullName", "  "}, {"name", "Sami"}, {"username", "s"}}), QStringLiteral("Sami"));
    EXPECT_EQ(actorName(Json{{"username", "s"}}), QStringLiteral("s"));
    EXPECT_EQ(actorName(std::nullopt), QString());
}

TEST(InvoiceRules, TheManualItemFormRefusesEachFieldOnItsOwn)
{
    const auto check = [](ManualItemInput input, bool purchase, bool withSale = true) {
        // Fields that a call leaves out keep the defaults of ManualItemInput, which form a valid
        // item once a name is given. The designated initialisers have to follow the order in which
        // the struct declares its fields.
        return checkManualItem(input, purchase, withSale, kEnglish);
    };
    EXPECT_FALSE(check({.name = "Pen"}, true).any());
    EXPECT_EQ(check({.name = " "}, false).name, QStringLiteral("Enter an item name."));
    EXPECT_TRUE(check({.name = "Pen", .minimumStock = ""}, true).minimumStock) << "an empty threshold is refused";
    EXPECT_FALSE(check({.name = "Pen", .minimumStock = ""}, false).any()) << "a sale has no threshold";
    // The sale price is lenient about text but not about sign, while the unit price below may be 0
    // but not empty.
    EXPECT_FALSE(check({.name = "Pen", .salePrice = "abc"}, true).any()) << "counts as 0";
    EXPECT_TRUE(check({.name = "Pen", .salePrice = "-1"}, true).salePrice);
    EXPECT_TRUE(check({.name = "Pen", .quantity = "0"}, false).quantity);
    EXPECT_FALSE(check({.name = "Pen", .unitPrice = "0"}, false).any());
    EXPECT_TRUE(check({.name = "Pen", .unitPrice = ""}, false).unitPrice);

    InvoiceDraft quick;
    quick.quickSale = true;
    // Two items with the same name get references of their own, so they remain two separate
    // products.
    const Json a = manualLine({.name = "Pen"}, quick, true);
    const Json b = manualLine({.name = "Pen"}, quick, true);
    EXPECT_EQ(a["allowNegativeStock"], true);
    EXPECT_NE(a["productClientRef"], b["productClientRef"]);
    // The local id is the client reference with a prefix, so one can be derived from the other.
    EXPECT_EQ(a["unitId"], "local:" + a["unitClientRef"].get<std::string>());
    InvoiceDraft purchase;
    purchase.invoiceType = "purchase";
    // With the last argument false the typed 5 is dropped and 0 is stored, so a price the user was
    // not offered does not slip into the line.
    EXPECT_EQ(manualLine({.name = "Pen", .minimumStock = "4", .unitPrice = "3", .salePrice = "5"}, purchase, false)["salePrice"], 0.0);
    EXPECT_EQ(manualLine({.name = "Pen", .minimumStock = "4", .unitPrice = "3", .salePrice = "5"}, purchase, true)["salePrice"], 5.0);
}

} // namespace
} // namespace pelvora::test

namespace pelvora::test {
namespace {

TEST(InvoiceTabRules, PaymentsFollowTheDebtsRightAndHiddenAmounts)
{
    using namespace store_invoice;
    const Json debtsStaff = staff({{"canManageStoreDebts", true}});
    const Json sale{{"id", "local:i-1"}, {"clientRef", "i-1"}, {"type", "sale"}, {"partyId", "c1"}, {"dueAmount", 12.5}};
    const Json settled{{"type", "sale"}, {"dueAmount", 0}};
    // The amount due is null, as when the figure is withheld. A clerk with the debts right may
    // still record a payment against it, while for the owner, who sees all amounts, null means
    // nothing is due.
    const Json purchase{{"id", 5}, {"type", "purchase"}, {"partyId", "s1"}, {"dueAmount", nullptr}};
    struct Case {
        const char* name;
        Json invoice;
        Json user;
        // Hiding depends on the user and the invoice type and not on the debts right: both clerks
        // have the purchase amounts hidden, and only one of them may pay.
        bool hidden;
        bool payable;
    } cases[] = {
        {"sale due, owner", sale, owner(), false, true},
        {"nothing due", settled, owner(), false, false},
        {"staff purchase with the debts right", purchase, debtsStaff, true, true},
        {"staff purchase without it", purchase, staff(), true, false},
        {"owner purchase, nothing due", purchase, owner(), false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(amountsHidden(c.invoice, rightsOf(c.user)), c.hidden) << c.name;
        EXPECT_EQ(canRecordPayment(c.invoice, rightsOf(c.user)), c.payable) << c.name;
    }
    // The ISO time is cut down to day, month and year; text that is no date gives an empty string
    // and not the raw value.
    EXPECT_EQ(invoiceDateText(Json{{"occurredAt", "2024-03-05T10:00:00"}}), QStringLiteral("05/03/2024"));
    EXPECT_EQ(invoiceDateText(Json{{"occurredAt", "soon"}}), QString());

    const Json store = fixtureStore();
    // A sale brings money in and a purchase sends it out. The 20 goes through unchanged against
    // 12.50 due, so any limit has to be applied by the caller.
    const StorePaymentRequest in = invoicePaymentRequest(sale, store, Json{{"id", "m1"}, {"clientRef", "mc-1"}, {"name", "Cash"}}, 20, "7", "Sami");
    EXPECT_EQ(in.direction, QStringLiteral("in"));
    EXPECT_EQ(in.amount, 20) << "not held to the amount due";
    EXPECT_EQ(in.partyClientRef, QStringLiteral("pc-1"));
    EXPECT_EQ(in.invoiceClientRef, QStringLiteral("i-1"));
    EXPECT_EQ(in.method, QStringLiteral("Cash"));
    const StorePaymentRequest out = invoicePaymentRequest(purchase, store, Json{{"id", "m2"}}, 5, "7", "Sami");
    EXPECT_EQ(out.direction, QStringLiteral("out"));
    EXPECT_EQ(out.method, QStringLiteral("كاش")) << "a method without a name";
    EXPECT_EQ(out.partyClientRef, QStringLiteral("ps-1"));
    // A party id that is not in the store leaves the reference empty, and the request is still
    // made.
    EXPECT_EQ(invoicePaymentRequest(Json{{"partyId", "zz"}}, store, Json::object(), 1, "7", "").partyClientRef, std::nullopt);
}

} // namespace
} // namespace pelvora::test

/*
 * Checks the rules behind the store screens as plain functions: JSON records or form drafts go in,
 * and key actions, labels, filtered lists or request objects come out. Most tests walk a table of
 * cases, with a trace or message that names the failing row. Several of them pin how loosely typed
 * data is read, for instance that the text "true" is not the boolean true and that a missing field
 * has a set default. The tests share only two constant localizers, and the last one changes the
 * time zone of the process and puts it back.
 */
#include "app/core/app_localizer.h"
#include "app/store/backoffice/store_backoffice_rules.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_rules.h"

#include <QTimeZone>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace pelvora;
using namespace pelvora::store_screen;

namespace {

// The rules take the language as an argument, so one test can check both without switching any
// global state.
const AppLocalizer arabic{QLocale(QLocale::Arabic)};
const AppLocalizer english{QLocale(QLocale::English)};

// An action needs the exact key combination, in some cases a right, and in some cases the current
// tab. Sync, tab selection and search work with no rights at all, while F7, F8 and F9 also depend
// on the tab, counted from 0.
TEST(StoreKeys, EachKeyFollowsTheRightsAndTheTab)
{
    // The owner has all four rights and the buyer only purchases, so a key that works for the
    // owner and not for the buyer shows that purchases alone are not enough.
    StoreRights owner;
    owner.sales = owner.purchases = owner.inventory = owner.debts = true;
    StoreRights buyer;
    buyer.purchases = true;
    const StoreRights none;
    using A = StoreKeyAction;
    struct Case {
        QKeyCombination keys;
        const StoreRights* rights;
        int tab;
        A expected;
    } cases[] = {
        {Qt::Key_F2, &owner, 0, A::QuickSale},
        {Qt::Key_F2, &buyer, 0, A::None}, // purchases only: no quick sale
        {Qt::Key_F3, &buyer, 3, A::NewInvoice},
        {Qt::Key_F3, &none, 3, A::None},
        {Qt::Key_F5, &none, 5, A::Sync},
        {Qt::Key_F7, &owner, 1, A::AddProduct},
        {Qt::Key_F7, &owner, 0, A::None}, // bound on its own tab only
        {Qt::Key_F7, &buyer, 1, A::None},
        {Qt::Key_F8, &owner, 2, A::AddWarehouse},
        {Qt::Key_F8, &owner, 1, A::None},
        {Qt::Key_F9, &owner, 4, A::AddParty},
        {Qt::Key_F9, &buyer, 4, A::None},
        {Qt::Key_F9, &owner, 0, A::None},
        {QKeyCombination(Qt::AltModifier, Qt::Key_6), &none, 0, A::SelectTab},
        {QKeyCombination(Qt::AltModifier, Qt::Key_7), &owner, 0, A::None},
        {QKeyCombination(Qt::ControlModifier, Qt::Key_F), &none, 2, A::FocusSearch},
        {QKeyCombination(Qt::ShiftModifier, Qt::Key_F2), &owner, 0, A::None},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QKeySequence(c.keys).toString().toStdString() + " on tab " + std::to_string(c.tab));
        EXPECT_EQ(storeKeyAction(c.keys, *c.rights, c.tab), c.expected);
    }
    // Adding or removing a binding breaks this count even when no case above covers the key.
    EXPECT_EQ(storeKeys().size(), 13);
}

// Zero or less is Out whatever the minimum is, so -2 with a minimum of 5 is Out and not Low. The
// minimum itself still counts as Low: 5 of 5 is Low, 5.5 of 5 is in stock. A minimum of 0, or
// none, leaves no room for Low.
TEST(StoreStockHealth, OutLowAndInStock)
{
    struct Case {
        const char* product;
        StockHealth expected;
    } cases[] = {
        {R"({"stockQuantity": 0, "minimumStock": 0})", StockHealth::Out},
        {R"({"stockQuantity": 3, "minimumStock": 0})", StockHealth::InStock},
        {R"({"stockQuantity": 5, "minimumStock": 5})", StockHealth::Low},
        {R"({"stockQuantity": 5.5, "minimumStock": 5})", StockHealth::InStock},
        {R"({"stockQuantity": -2, "minimumStock": 5})", StockHealth::Out},
        {R"({"minimumStock": 5})", StockHealth::Out},
        {R"({"stockQuantity": 1})", StockHealth::InStock},
        {R"({"stockQuantity": "abc", "minimumStock": 5})", StockHealth::Out}, // not a number counts 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.product);
        EXPECT_EQ(stockHealth(Json::parse(c.product)), c.expected);
    }
    EXPECT_EQ(stockHealthLabel(StockHealth::Low, english), QStringLiteral("Low stock"));
    EXPECT_EQ(stockHealthLabel(StockHealth::Out, arabic), QStringLiteral("نفد"));
    EXPECT_EQ(stockHealthColor(StockHealth::InStock), QColor(0x16, 0xA3, 0x4A));
}

TEST(StoreInventorySearch, FindsByNameCodeUnitsAndBarcodesThenFilters)
{
    // One item is out of stock, one is low and one is well stocked, so each filter gives a
    // different result.
    const Json products = Json::parse(R"([
      {"id": 1, "name": "أرز بسمتي", "sku": "R-1", "baseUnit": "piece", "stockQuantity": 0,
       "units": [{"name": "حبة", "code": "piece"}, {"name": "كرتونة", "code": "carton", "barcode": "6291000"}]},
      {"id": 2, "name": "شاي اخضر", "barcode": "111", "stockQuantity": 3, "minimumStock": 5},
      {"id": 3, "name": "Sugar", "stockQuantity": 9, "minimumStock": 5}])");
    // Reduces a result to its ids in order, so the comparisons also check that the original order
    // is kept.
    const auto ids = [](const Json& list) {
        std::vector<int> out;
        for (const Json& p : list)
            out.push_back(p["id"].get<int>());
        return out;
    };
    struct Case {
        const char* query;
        // No filter and kFilterAll are different things. Without a filter every match is returned;
        // kFilterAll keeps only items that are out or low, so it leaves out Sugar with 9 against a
        // minimum of 5, even when the query names it.
        std::optional<QString> filter;
        std::vector<int> expected;
    } cases[] = {
        {"   ", std::nullopt, {1, 2, 3}},
        {"حبة", std::nullopt, {1}},
        {"6291000", std::nullopt, {1}},
        {"r-1", std::nullopt, {1}},
        {"أخضر", std::nullopt, {2}}, // alef forms match
        {"111", std::nullopt, {2}},
        {"", kFilterAll, {1, 2}},
        {"", kFilterOut, {1}},
        {"", kFilterLow, {2}},
        {"sugar", kFilterAll, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(ids(filterProducts(products, QString::fromUtf8(c.query), c.filter)), c.expected);
    }
}

// The draft starts with defaults that these checks rely on: a base unit of piece, a carton of 24
// and a minimum stock of 5. The carton's prices are derived from the piece prices.
TEST(StoreProductForms, UnitsOfTheAddForm)
{
    NewProductDraft draft;
    draft.name = QStringLiteral("Cola");
    Json units = buildProductUnits(draft, true);
    ASSERT_EQ(units.size(), 2u);
    // The whole object is compared, so an extra key fails too; an empty barcode, for example, must
    // not appear as a key.
    EXPECT_EQ(units[0], Json::parse(R"({"name": "حبة", "code": "piece", "factorToBase": 1.0, "isBase": true,
                                         "purchasePrice": 0.0, "salePrice": 0.0})"));
    EXPECT_EQ(units[1]["code"], "carton");
    EXPECT_EQ(units[1]["name"], "كرتونة");
    EXPECT_EQ(units[1]["factorToBase"], 24.0);
    EXPECT_FALSE(units[1].contains("isBase"));

    draft.purchasePrice = QStringLiteral("2.5");
    draft.salePrice = QStringLiteral("3");
    draft.barcode = QStringLiteral("  628 ");
    // Carton prices are the piece prices times the factor: 2.5 × 24 = 60 and 3 × 24 = 72.
    units = buildProductUnits(draft, true);
    EXPECT_EQ(units[1]["purchasePrice"], 60.0);
    EXPECT_EQ(units[1]["salePrice"], 72.0);
    EXPECT_EQ(units[1]["barcode"], "628");
    EXPECT_EQ(buildProductUnits(draft, false)[1]["purchasePrice"], 0.0) << "no purchase field, no cost";

    // A carton has to hold more than one piece. A factor of 1 or less, or one that cannot be read,
    // leaves only the base unit and raises no error.
    for (const char* factor : {"1", "0.5", "abc", ""}) {
        draft.factor = QString::fromLatin1(factor);
        EXPECT_EQ(buildProductUnits(draft, true).size(), 1u) << factor;
    }

    // The code field was left blank, so the request carries no code instead of an empty text, and
    // a new item has no server id yet.
    const StoreProductRequest request = newProductRequest(draft, QStringLiteral("ref-1"), true, false);
    EXPECT_EQ(request.baseUnit, QStringLiteral("piece"));
    EXPECT_EQ(request.defaultSalePrice, 3);
    EXPECT_EQ(request.minimumStock, 5);
    EXPECT_FALSE(request.sku);
    EXPECT_FALSE(request.serverId);

    NewProductDraft shop;
    shop.name = QStringLiteral("Cola");
    shop.publicVisible = false;
    shop.onlineSale = true;
    shop.maxQuantity = QStringLiteral("4");
    // The last argument tells whether the storefront switches were on the form. If they were,
    // their values are sent even when they contradict each other; if not, the draft's online sale
    // value is ignored, as the last check shows.
    const StoreProductRequest shown = newProductRequest(shop, QStringLiteral("ref-2"), false, true);
    EXPECT_FALSE(shown.publicVisible);
    EXPECT_TRUE(shown.publicAllowOnlineSale) << "sent as it stands, though no longer changeable";
    EXPECT_EQ(shown.publicMaxQuantity, 4.0);
    EXPECT_FALSE(newProductRequest(shop, QStringLiteral("ref-2"), false, false).publicAllowOnlineSale) << "switches not shown";
}

// An opening quantity above zero needs a warehouse to go to, while "0" passes without one. The
// threshold must be a number of zero or more; blanks around it and exponent notation are accepted,
// so " 2e1 " reads as 20.
TEST(StoreProductForms, SubmitChecks)
{
    struct Case {
        const char* name;
        const char* threshold;
        const char* opening;
        bool warehouse;
        bool expected;
    } cases[] = {
        {"Tea", "5", "0", false, true},  {"   ", "5", "0", true, false}, {"Tea", "", "0", true, false},
        {"Tea", "5", "", true, false},   {"Tea", "-1", "0", true, false}, {"Tea", "5", "10", false, false},
        {"Tea", "5", "10", true, true},  {"Tea", " 2e1 ", "0", true, true},
    };
    for (const Case& c : cases) {
        NewProductDraft draft;
        draft.name = QString::fromUtf8(c.name);
        draft.threshold = QString::fromLatin1(c.threshold);
        draft.openingQuantity = QString::fromLatin1(c.opening);
        EXPECT_EQ(newProductSubmittable(draft, c.warehouse), c.expected) << c.name << "/" << c.threshold << "/" << c.opening;
    }
    // Filled by position, with the price last. Its "x" blocks submitting only while the price
    // field is shown, so a user who cannot see the field is not held up by it.
    EditProductDraft edit{QStringLiteral("Tea"), {}, QStringLiteral("0.0"), QStringLiteral("x")};
    EXPECT_FALSE(editProductSubmittable(edit, true));
    EXPECT_TRUE(editProductSubmittable(edit, false)) << "the price field is not shown";
    // Zero is a valid quantity; an empty field is not read as zero.
    EXPECT_TRUE(quantitySubmittable(QStringLiteral(" 0 ")));
    EXPECT_FALSE(quantitySubmittable(QStringLiteral("-1")));
    EXPECT_FALSE(quantitySubmittable(QString()));
}

// An edit sends the whole item again, so whatever the form does not show must be carried over from
// the stored record.
TEST(StoreProductForms, EditKeepsUnitsAndPricesUnitsWithoutOne)
{
    const Json product = Json::parse(R"({"id": "local:abc", "clientRef": "abc", "name": "Tea", "sku": "T1", "baseUnit": "piece",
      "minimumStock": 5, "defaultSalePrice": 2, "publicVisible": "true", "publicAllowOnlineSale": true,
      "units": [{"id": "u0", "code": "piece", "isBase": true, "factorToBase": 1, "salePrice": 2},
                {"id": "u1", "code": "carton", "factorToBase": 12},
                {"id": "u2", "code": "box", "factorToBase": 6, "salePrice": 10}]})");
    EditProductDraft draft = editProductDraft(product);
    // Numbers are put in the fields with a decimal part, so a stored 5 appears as "5.0".
    EXPECT_EQ(draft.threshold, QStringLiteral("5.0"));
    EXPECT_EQ(draft.salePrice, QStringLiteral("2.0"));
    draft.salePrice = QStringLiteral("4");
    draft.sku = QStringLiteral("  ");
    // The last argument is a spare reference, used only when the item has none of its own; here
    // "abc" wins over "new".
    StoreProductRequest request = editProductRequest(product, product["units"], draft, true, QStringLiteral("new"));
    EXPECT_EQ(request.units[0]["salePrice"], 4.0);
    // The carton has no price, so it gets one from the new base price: 4 × 12 = 48.
    EXPECT_EQ(request.units[1]["salePrice"], 48.0);
    EXPECT_EQ(request.units[2]["salePrice"], 10) << "a unit with its own price keeps it";
    EXPECT_EQ(request.defaultSalePrice, 4);
    EXPECT_FALSE(request.serverId) << "a local item has no server id";
    EXPECT_FALSE(request.sku) << "a cleared code is sent as none";
    EXPECT_EQ(request.clientRef, QStringLiteral("abc"));
    EXPECT_FALSE(request.publicVisible) << "only the boolean true counts";
    EXPECT_TRUE(request.publicAllowOnlineSale);

    // The same item as the server would know it: a numeric id, which is sent as text, and no
    // reference, so the spare one is used.
    Json synced = product;
    synced["id"] = 42;
    synced.erase("clientRef");
    request = editProductRequest(synced, synced["units"], draft, false, QStringLiteral("new"));
    EXPECT_EQ(request.serverId, QStringLiteral("42"));
    EXPECT_EQ(request.clientRef, QStringLiteral("new"));
    // The draft still holds "4", but without the right to prices it is ignored and the stored 2 is
    // sent.
    EXPECT_EQ(request.defaultSalePrice, 2) << "without the prices right the price stays";
    EXPECT_EQ(request.units, synced["units"]) << "and no unit price is touched";
}

// Only the boolean true marks a warehouse; the text "true" does not, so the first in the list is
// taken. With no warehouses the result is empty and must be tested before use.
TEST(StoreProductForms, DefaultWarehouseIsTheMarkedOneElseTheFirst)
{
    EXPECT_EQ(defaultWarehouse(Json::parse(R"({"warehouses": [{"id": "a"}, {"id": "b", "isDefault": true}]})"))->at("id"), "b");
    EXPECT_EQ(defaultWarehouse(Json::parse(R"({"warehouses": [{"id": "a"}, {"id": "b", "isDefault": "true"}]})"))->at("id"), "a");
    EXPECT_FALSE(defaultWarehouse(Json::object()));
}

TEST(StoreAccountForm, DebtBookMatchesAndTheSubmitCheck)
{
    // Forty numbered accounts, with phones from 05991000 to 05991039, and one account without a
    // phone, which the search has to cope with.
    Json accounts = Json::array();
    for (int index = 0; index < 40; ++index)
        accounts.push_back(Json{{"id", index}, {"fullName", "Name " + std::to_string(index)}, {"phone", "0599" + std::to_string(1000 + index)}});
    accounts.push_back(Json{{"id", "x"}, {"fullName", "Lina"}});
    // A blank query matches everyone, but the list is cut at 30 of the 41.
    EXPECT_EQ(matchingDebtBookAccounts(accounts, QStringLiteral("  ")).size(), 30u);
    // A phone matches on a part from its middle: "91037" is found only in 05991037, the account
    // with index 37.
    const Json byPhone = matchingDebtBookAccounts(accounts, QStringLiteral("91037"));
    ASSERT_EQ(byPhone.size(), 1u);
    EXPECT_EQ(byPhone[0]["id"], 37);
    EXPECT_EQ(matchingDebtBookAccounts(accounts, QStringLiteral("LINA"))[0]["id"], "x");

    struct Case {
        const char* name;
        const char* limit;
        bool expected;
    } cases[] = {{"Ali", "0", true}, {"Ali", "100", true}, {"Ali", "-5", false}, {"Ali", "abc", false}, {"Ali", "", false}, {"  ", "0", false}};
    // The limit must be a number of zero or more. An empty limit is refused and not taken as zero.
    for (const Case& c : cases)
        EXPECT_EQ(partyFormSubmittable(QString::fromLatin1(c.name), QString::fromLatin1(c.limit)), c.expected) << c.name << "/" << c.limit;
}

// A missing status is treated as pending for both the label and the actions. An unknown status
// borrows the pending label but offers no actions, so an order in a state the app does not know
// cannot be moved on.
TEST(StorePublicOrders, StatusesActionsAndItems)
{
    struct Case {
        const char* order;
        const char* label;
        std::vector<QString> actions;
    } cases[] = {
        {R"({"status": "pending"})", "Awaiting confirmation", {"accept", "cancel"}},
        {R"({})", "Awaiting confirmation", {"accept", "cancel"}},
        {R"({"status": "accepted"})", "Confirmed", {"ship", "cancel"}},
        {R"({"status": "shipped"})", "Shipped", {}},
        {R"({"status": "received"})", "Received", {}},
        {R"({"status": "cancelled"})", "Cancelled", {}},
        {R"({"status": "lost"})", "Awaiting confirmation", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        const Json order = Json::parse(c.order);
        EXPECT_EQ(publicOrderStatusLabel(order, english), QString::fromLatin1(c.label));
        std::vector<QString> actions;
        for (const PublicOrderAction& action : publicOrderActions(order))
            actions.push_back(action.action);
        EXPECT_EQ(actions, c.actions);
    }
    // Counts only orders that say "pending". The order without a status is left out, although it
    // gets the pending label and actions above.
    EXPECT_EQ(pendingPublicOrders(Json::parse(R"([{"status": "pending"}, {}, {"status": "pending"}, {"status": "accepted"}])")), 2);
    const Json order = Json::parse(R"({"items": [{"productName": "A", "quantity": 2}, {"productName": "B", "quantity": 1}]})");
    // The separator follows the language: an Arabic comma in one, a Latin comma in the other.
    EXPECT_EQ(publicOrderItemsText(order, arabic), QStringLiteral("A × 2، B × 1"));
    EXPECT_EQ(publicOrderItemsText(order, english), QStringLiteral("A × 2, B × 1"));
}

TEST(StoreStorefront, DraftFromTheWorkspaceAndTheRequest)
{
    // Loosely matching values fall back to the cautious side: the text "true" does not enable the
    // storefront, and "AUTO" is not the exact "auto", so the mode becomes manual. A missing name
    // is replaced by a default one.
    StorefrontDraft draft = storefrontDraft(Json::parse(R"({"publicEnabled": "true", "publicOrderMode": "AUTO", "publicMinOrderTotal": 12.5})"));
    EXPECT_EQ(draft.name, QStringLiteral("المحل"));
    EXPECT_FALSE(draft.publicEnabled);
    EXPECT_EQ(draft.orderMode, QStringLiteral("manual"));
    // Unlike the fields of the item form, this amount is written with two decimals.
    EXPECT_EQ(draft.minimumOrder, QStringLiteral("12.50"));
    // An unreadable minimum is sent as 0 and does not stop the save. The currency comes from the
    // workspace, since the draft does not set it.
    draft.minimumOrder = QStringLiteral("lots");
    const StoreWorkspaceRequest request = storefrontRequest(Json::parse(R"({"currency": "USD"})"), draft);
    EXPECT_EQ(request.publicMinOrderTotal, 0);
    EXPECT_EQ(request.businessType, QStringLiteral("shop"));
    EXPECT_EQ(request.currency, QStringLiteral("USD"));
    EXPECT_EQ(storefrontDraft(Json::parse(R"({"publicEnabled": true, "publicOrderMode": "auto"})")).orderMode, QStringLiteral("auto"));
}

TEST(StorePaymentMethods, SaveQueuesKnownDeletionsThenEveryMethodInOrder)
{
    // Only methods that have a server id need a deletion. The "local:17" entry and the one without
    // an id are dropped, which leaves 5 and 6.
    const Json removed = Json::parse(R"([{"id": "local:17", "clientRef": "17"}, {"id": 5, "clientRef": "c5"}, {"name": "no id"}, {"id": 6}])");
    const QList<PaymentMethodDeletion> deletions = paymentMethodDeletions(removed);
    ASSERT_EQ(deletions.size(), 2);
    EXPECT_EQ(deletions[0].id, QStringLiteral("5"));
    EXPECT_EQ(deletions[0].clientRef, QStringLiteral("c5"));
    EXPECT_FALSE(deletions[1].clientRef);

    const Json working = Json::parse(R"([{"id": "local:9", "clientRef": "9", "name": "New", "isActive": true},
                                          {"id": 1, "name": "Cash", "isActive": false, "isSystem": true},
                                          {"id": 2, "name": "Card"}])");
    // The order number comes from the position in the list, in steps of ten: 10, 20, 30. Moving a
    // row is therefore enough to change the saved order.
    const QList<StorePaymentMethodRequest> upserts = paymentMethodUpserts(working);
    ASSERT_EQ(upserts.size(), 3);
    EXPECT_EQ(upserts[0].sortOrder, 10);
    // A local id is not sent as an id; the reference "9" identifies the new method instead.
    EXPECT_FALSE(upserts[0].id);
    EXPECT_EQ(upserts[0].clientRef, QStringLiteral("9"));
    EXPECT_EQ(upserts[1].id, QStringLiteral("1"));
    EXPECT_FALSE(upserts[1].isActive);
    EXPECT_FALSE(upserts[1].clientRef);
    EXPECT_EQ(upserts[2].sortOrder, 30);
    EXPECT_TRUE(upserts[2].isActive) << "absent counts as active";
    EXPECT_TRUE(paymentMethodsSaveable(working));
    // A list with just one nameless, switched-off method is refused, while a switched-off method
    // beside active ones, as above, can be saved.
    EXPECT_FALSE(paymentMethodsSaveable(Json::parse(R"([{"isActive": false}])")));
}

// The queue holds operations of differing shapes, so every field may be missing. Absent amounts
// show as 0.00, the payment method as cash, a unit factor as 1, and items that are not a list
// count as 0. A unit without a name shows the translated name of its code. Unknown entities share
// one general title and have no description.
TEST(StorePendingOperations, TitlesDescriptionsAndTheGreyLine)
{
    // The party case has two spaces after the colon because the finished title is trimmed, not the
    // name: " Lina " loses only its trailing space. The same trimming turns a product without a
    // name into a bare title ending in a colon.
    struct Case {
        const char* operation;
        const char* title;
        const char* description;
    } cases[] = {
        {R"({"entity": "product", "name": "Tea", "units": [{"name": "حبة", "factorToBase": 1}, {"code": "carton", "factorToBase": 24}]})",
         "صنف: Tea", "حبة: 1، كرتونة: 24"},
        {R"({"entity": "product", "units": [{"code": "box"}]})", "صنف:", "صندوق: 1"},
        {R"({"entity": "invoice", "invoiceType": "purchase", "items": [{}, {}], "paidAmount": 12.5, "paymentMethod": "بطاقة"})",
         "فاتورة شراء معلقة", "2 أصناف • مدفوع 12.50 ₪ • بطاقة"},
        {R"({"entity": "invoice", "items": "junk"})", "فاتورة بيع معلقة", "0 أصناف • مدفوع 0.00 ₪ • cash"},
        {R"({"entity": "party", "name": " Lina ", "partyType": "both", "phone": "0599"})", "حساب:  Lina", "زبون وتاجر • 0599"},
        {R"({"entity": "payment", "amount": 7})", "دفعة معلقة", "المبلغ 7.00 ₪"},
        {R"({"entity": "workspace", "name": "متجر"})", "تحديث إعدادات المتجر", "متجر"},
        {R"({"entity": "maintenance", "action": "create", "customerName": "Ali", "deviceType": "Phone"})", "استلام صيانة معلّق", "Ali • Phone"},
        {R"({"entity": "maintenance", "action": "finalize"})", "فاتورة صيانة معلّقة", ""},
        {R"({"entity": "maintenance", "action": "update", "status": "ready"})", "تحديث صيانة معلّق", "ready"},
        {R"({"entity": "payment_method", "action": "upsert", "name": "Cash"})", "عملية مزامنة معلقة", ""},
        {R"({"entity": "transfer", "type": "create"})", "عملية مزامنة معلقة", ""},
        {R"({})", "عملية مزامنة معلقة", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const Json operation = Json::parse(c.operation);
        EXPECT_EQ(operationTitle(operation, arabic), QString::fromUtf8(c.title));
        EXPECT_EQ(operationDescription(operation, arabic), QString::fromUtf8(c.description));
    }
    const Json invoice = Json::parse(R"({"entity": "invoice", "items": [{}]})");
    EXPECT_EQ(operationDescription(invoice, english), QStringLiteral("1 items • paid 0.00 ₪ • cash"));
    EXPECT_EQ(operationTitle(Json::parse(R"({"entity": "product"})"), english), QStringLiteral("Item:"));

    // The line is entity, slash, type, then the first eight characters of the operation id.
    EXPECT_EQ(operationMetaLine(Json::parse(R"({"entity": "invoice", "type": "create", "opId": "0f8b5c1e-aaaa-4bbb-8ccc-123456789abc"})")),
              QStringLiteral("invoice/create • 0f8b5c1e"));
    // Only the type field is read, so an operation that carries an action instead leaves nothing
    // after the slash.
    EXPECT_EQ(operationMetaLine(Json::parse(R"({"entity": "payment_method", "action": "delete", "opId": "12345678"})")),
              QStringLiteral("payment_method/ • 12345678"));
    // Without an entity the word "operation" stands in, and without an id the bullet is left out
    // too.
    EXPECT_EQ(operationMetaLine(Json::parse(R"({"type": "upsert"})")), QStringLiteral("operation/upsert"));

    // An error made only of white space counts as none. A leading "Exception: " is cut off, so the
    // user sees just the message.
    EXPECT_TRUE(syncErrorMessage(Json::parse(R"({"lastSyncError": "  \n "})")).isEmpty());
    EXPECT_TRUE(syncErrorMessage(Json::object()).isEmpty());
    EXPECT_EQ(syncErrorMessage(Json::parse(R"({"lastSyncError": "Exception: الكمية غير متوفرة"})")), QStringLiteral("الكمية غير متوفرة"));
    EXPECT_EQ(operationIcon(QStringLiteral("maintenance")), QStringLiteral("build"));
    // An empty or unknown entity still gets an icon.
    EXPECT_EQ(operationIcon(QString()), QStringLiteral("sync-problem"));
}

TEST(StoreScreenState, LastSyncLabelInLocalTime)
{
    // Kept for restoring at the end; a null result means the variable was not set, which differs
    // from being set to an empty text.
    const QByteArray saved = qgetenv("TZ");
    // In the POSIX format the sign gives the hours to add to local time to reach UTC, so it is the
    // reverse of the usual notation. 07:04 UTC therefore becomes 09:04.
    qputenv("TZ", "UTC-2"); // two hours ahead of UTC
    // The C library keeps the zone it has already read, so it must be told to read the variable
    // again, here and after restoring it.
    tzset();
    EXPECT_EQ(StoreManagementScreen::syncedAtLabel(QStringLiteral("2026-03-05T07:04:00Z")), QStringLiteral("05/03/2026 09:04"));
    // Text that is not a date is shown unchanged, not as an empty label.
    EXPECT_EQ(StoreManagementScreen::syncedAtLabel(QStringLiteral("yesterday")), QStringLiteral("yesterday"));
    // The variable belongs to the whole process, so the earlier state has to return for any test
    // that runs afterwards; a variable that was not set is removed again, not left empty.
    if (saved.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", saved);
    tzset();
}

} // namespace

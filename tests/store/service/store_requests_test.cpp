/*
 * Sends requests to StoreManagementService over one small shop held in the fake platform's
 * storage, and expects either a StoreStateError with a set Arabic text or one more operation in
 * the pending queue. Builders return closures, tables pair them with the expected refusal, and
 * run() plays each table while watching the queue length. Other tests read the queue back for key
 * order, resolved ids and prices. The shop has to be stored first, because products, warehouses
 * and parties are looked up in it.
 */
#include "app/store/service/store_management_service.h"

#include "app/base/clock.h"
#include "app/store/service/store_storage.h"
#include "support/async.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace pelvora;
using namespace std::chrono_literals;
using test::await;

namespace {

const QString kUser = QStringLiteral("u-1");

// Tea in pieces and cartons of 12 (the carton has no price of its own), plenty in w1; Sugar without
// per-warehouse entries; Rice only in w2; Oil, 40 pieces in w1, also sold by the carton. A customer
// near the credit limit and a supplier.
const char* const kShop = R"({
  "products": [
    {"id": 1, "clientRef": "p-1", "name": "Tea", "defaultSalePrice": 2, "stockQuantity": 1000,
     "units": [{"id": 11, "clientRef": "u-11", "factorToBase": 1, "salePrice": 4},
               {"id": 12, "clientRef": "u-12", "factorToBase": 12, "salePrice": 0}],
     "warehouseStocks": [{"warehouseId": "w1", "quantity": 1000}]},
    {"id": 2, "clientRef": "p-2", "name": "Sugar", "stockQuantity": 3, "units": [{"id": 21, "factorToBase": 1}], "warehouseStocks": []},
    {"id": 3, "clientRef": "p-3", "name": "Rice", "stockQuantity": 9, "units": [], "warehouseStocks": [{"warehouseId": "w2", "quantity": 9}]},
    {"id": 4, "clientRef": "p-4", "name": "Oil", "stockQuantity": 40,
     "units": [{"id": 41, "factorToBase": 1}, {"id": 42, "factorToBase": 12}], "warehouseStocks": [{"warehouseId": "w1", "quantity": 40}]}
  ],
  "warehouses": [{"id": "w1", "clientRef": "wc-1", "name": "Main", "isDefault": true},
                 {"id": "w2", "clientRef": "wc-2", "name": "Back"}],
  "parties": [{"id": "c1", "clientRef": "pc-1", "name": "Ali", "creditLimit": 1000, "receivableBalance": 900},
              {"id": "s1", "clientRef": "ps-1", "name": "Supplier"}]
})";

using Request = std::function<QCoro::Task<void>(const StoreManagementService&)>;

struct Case {
    const char* name;
    Request request;
    const char* refusal; // nullptr: accepted
};

// Lists the names in the object's own iteration order. The expected lists are not alphabetical, so
// the comparison works only while Json keeps members in the order they were added.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (const auto& [key, value] : object.items())
        keys.push_back(key);
    return keys;
}

// Without a unitId the productUnitId key is left out, not set to null. Quantity counts in the
// chosen unit: line(4, 3, 0, 42) means 36 pieces.
Json line(int productId, double quantity, double price, std::optional<int> unitId = std::nullopt)
{
    Json made = {{"productId", productId}, {"quantity", quantity}, {"unitPrice", price}};
    if (unitId)
        made["productUnitId"] = *unitId;
    return made;
}

class StoreRequestsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        await(StoreStorage::storeSnapshot(kUser, Json::parse(kShop)));
    }

    Json queue() { return await(StoreStorage::getPendingOperations(kUser, StoreStorage::Read::Strict)); }

    // Runs every case on the same shop; a refused case must leave the queue as it was.
    void run(const std::vector<Case>& cases)
    {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Accepted rows stay queued while the table goes on, so the length is taken anew for
            // each row.
            const size_t before = queue().size();
            QString refusal;
            try {
                await(c.request(store));
            } catch (const StoreStateError& error) {
                // Only StoreStateError counts as a refusal. Another exception leaves run() and
                // fails the test with the remaining rows unplayed.
                refusal = error.message();
            }
            EXPECT_EQ(refusal, c.refusal ? QString::fromUtf8(c.refusal) : QString());
            EXPECT_EQ(queue().size(), before + (c.refusal ? 0 : 1));
        }
    }

    // A sale of 10 pieces of Tea at 4, paid in full.
    static StoreInvoiceRequest paidSale()
    {
        StoreInvoiceRequest r;
        r.actorUserId = QStringLiteral("9");
        r.actorName = QStringLiteral("Sara");
        r.invoiceType = QStringLiteral("sale");
        // The price equals the catalogue price of a piece, so the total is 40 whether or not the
        // service replaces it. A row that changes lines or discount usually has to move paidAmount
        // too, or a payment rule may answer instead.
        r.items = Json::array({line(1, 10, 4)});
        r.paidAmount = 40;
        r.paymentMethod = QStringLiteral("Cash");
        return r;
    }

    // Every run of the closure starts from a fresh paidSale(), so a row states just its
    // differences. The change is captured by value because the closure outlives this call.
    static Request invoice(std::function<void(StoreInvoiceRequest&)> change)
    {
        return [change](const StoreManagementService& service) {
            StoreInvoiceRequest r = paidSale();
            change(r);
            return service.queueInvoice(kUser, r);
        };
    }

    test::FakePlatform fakes;
    StoreManagementService store;
};

// Some refused rows break two rules at once, and the expected text fixes which is checked first: a
// blank name before the currency x, a missing factor before a salePrice of -1, the type vendor
// before a limit of -1, equal warehouses before an empty item list.
TEST_F(StoreRequestsTest, ChangeRequestsRefuseTheirFirstBrokenRule)
{
    // The closure runs later, inside run(), when these parameters are gone, hence the capture by
    // value here and in the builders below.
    const auto workspace = [](QString name, QString currency) -> Request {
        return [=](const StoreManagementService& s) {
            StoreWorkspaceRequest request;
            request.name = name;
            request.businessType = QStringLiteral("shop");
            request.currency = currency;
            return s.queueWorkspace(kUser, request);
        };
    };
    const auto product = [](Json units, double minimum = 0, QString name = QStringLiteral("Rice")) -> Request {
        return [=](const StoreManagementService& s) {
            StoreProductRequest r;
            r.clientRef = QStringLiteral("r-1");
            r.name = name;
            r.baseUnit = QStringLiteral("kg");
            r.minimumStock = minimum;
            r.units = units;
            return s.queueProduct(kUser, r);
        };
    };
    const auto party = [](QString type, double limit) -> Request {
        return [=](const StoreManagementService& s) {
            StorePartyRequest r;
            r.name = QStringLiteral("Sami");
            r.partyType = type;
            r.creditLimit = limit;
            return s.queueParty(kUser, r);
        };
    };
    // Blank links count as absent: a partyClientRef of one space with an empty invoiceId is
    // refused. One usable link is enough, as pc-1 without an invoice shows.
    const auto payment = [](double amount, std::optional<QString> partyClientRef, std::optional<QString> invoiceId) -> Request {
        return [=](const StoreManagementService& s) {
            StorePaymentRequest r;
            r.amount = amount;
            r.direction = QStringLiteral("in");
            r.partyClientRef = partyClientRef;
            r.invoiceId = invoiceId;
            return s.queuePayment(kUser, r);
        };
    };
    // Leaving the cost out differs from giving a bad one: nullopt passes, -0.5 is refused. A
    // target of 0 is a valid quantity.
    const auto adjustment = [](double target, std::optional<double> cost, std::optional<QString> productId,
                               std::optional<QString> warehouseId) -> Request {
        return [=](const StoreManagementService& s) {
            StoreStockAdjustmentRequest r;
            r.targetQuantity = target;
            r.unitCost = cost;
            r.productId = productId;
            r.warehouseId = warehouseId;
            return s.queueStockAdjustment(kUser, r);
        };
    };
    // The braces fill the request by position, so they rely on its members starting with source,
    // destination and items. Swapped warehouses would still compile, as both are QString.
    const auto transfer = [](QString from, QString to, Json items) -> Request {
        return [=](const StoreManagementService& s) { return s.queueStockTransfer(kUser, {from, to, items}); };
    };
    const QString w1 = QStringLiteral("w1");
    const QString w2 = QStringLiteral("w2");
    // The last rows turn on units. Two lines of 2 cartons of Oil need 24 pieces each and would fit
    // alone, but together they need 48 of the 40 in w1, so quantities are converted and summed per
    // product before the check. Three cartons are 36 and pass. Rice is refused at 10 because w2
    // holds 9.
    run({
        {"a workspace without a name", workspace(QStringLiteral("  "), QStringLiteral("x")), "اسم المحل مطلوب."},
        {"two letters", workspace(QStringLiteral("Shop"), QStringLiteral("IL")), "رمز العملة يجب أن يتكون من ثلاثة أحرف."},
        {"four letters", workspace(QStringLiteral("Shop"), QStringLiteral("ILSS")), "رمز العملة يجب أن يتكون من ثلاثة أحرف."},
        {"letters and a digit", workspace(QStringLiteral("Shop"), QStringLiteral("IL1")), "رمز العملة يجب أن يتكون من ثلاثة أحرف."},
        {"lower-case letters", workspace(QStringLiteral("Shop"), QStringLiteral(" ils ")), nullptr},
        {"a product without a name", product(Json::array(), -1, QStringLiteral(" ")), "اسم الصنف مطلوب."},
        {"a negative minimum", product(Json::array(), -1), "الرصيد الأدنى والأسعار لا يمكن أن تكون سالبة."},
        {"a unit without a factor", product(Json::parse(R"([{"code": "kg", "salePrice": -1}])")),
         "معامل تحويل الوحدة يجب أن يكون أكبر من صفر."},
        {"a unit with a negative price", product(Json::parse(R"([{"factorToBase": 1, "salePrice": -1}])")),
         "أسعار الوحدة لا يمكن أن تكون سالبة."},
        {"no units at all", product(Json::array()), nullptr},
        {"an unknown account type", party(QStringLiteral("vendor"), -1), "نوع الحساب غير صالح."},
        {"a negative credit limit", party(QStringLiteral("both"), -1), "حد الدين لا يمكن أن يكون سالبًا."},
        {"no credit limit", party(QStringLiteral("customer"), 0), nullptr},
        {"a payment of nothing", payment(0, QStringLiteral("pc-1"), std::nullopt), "قيمة الدفعة يجب أن تكون أكبر من صفر."},
        {"a payment linked to nothing", payment(5, QStringLiteral(" "), QStringLiteral("")), "يجب ربط الدفعة بفاتورة أو حساب."},
        {"a payment linked to an account's clientRef", payment(5, QStringLiteral("pc-1"), std::nullopt), nullptr},
        {"a negative cost", adjustment(0, -0.5, QStringLiteral("1"), w1), "كمية أو تكلفة الرصيد الافتتاحي غير صالحة."},
        {"an adjustment without a product", adjustment(1, std::nullopt, QStringLiteral(" "), w1), "يجب ربط تسوية المخزون بصنف."},
        {"an adjustment in an unknown warehouse", adjustment(1, std::nullopt, QStringLiteral("1"), QStringLiteral("w9")),
         "تعذر ربط الصنف أو المخزن لتسوية المخزون."},
        {"an adjustment to 0", adjustment(0, std::nullopt, QStringLiteral("1"), w1), nullptr},
        {"a transfer to the same warehouse", transfer(w1, w1, Json::array()), "يجب اختيار مخزنين مختلفين للتحويل."},
        {"a transfer of nothing", transfer(w1, w2, Json::array({line(1, 0, 0)})), "يجب إضافة كمية صحيحة للتحويل."},
        {"a transfer above the stock", transfer(w2, w1, Json::array({line(3, 10, 0)})),
         "الكمية المطلوبة من Rice غير متوفرة في المخزن المحدد."},
        {"cartons add up before the check", transfer(w1, w2, Json::array({line(4, 2, 0, 42), line(4, 2, 0, 42)})),
         "الكمية المطلوبة من Oil غير متوفرة في المخزن المحدد."},
        {"a transfer within the stock", transfer(w1, w2, Json::array({line(4, 3, 0, 42)})), nullptr},
    });
}

// Comparing whole key lists checks order as well as presence. All four start with opId, entity,
// type and clientRef and end with createdAt and queueSequence, with the entity's own members
// between.
TEST_F(StoreRequestsTest, OperationsCarryTheirMembersInOneOrder)
{
    StoreProductRequest product;
    product.clientRef = QStringLiteral("r-1");
    product.name = QStringLiteral(" Rice ");
    product.baseUnit = QStringLiteral("kg");
    product.units = Json::parse(R"([{"factorToBase": 1, "clientRef": " "}, {"factorToBase": 5, "clientRef": "u-5"}])");
    // Kept for comparison: the queued units get a generated clientRef, which must not appear in
    // the caller's request.
    const Json callersUnits = product.units;
    await(store.queueProduct(kUser, product));
    EXPECT_EQ(product.units, callersUnits);

    StoreStockAdjustmentRequest adjustment;
    // Only clientRefs are given, so the ids have to be looked up in the shop: p-1 leads to 1, wc-1
    // to w1.
    adjustment.productClientRef = QStringLiteral("p-1");
    adjustment.warehouseClientRef = QStringLiteral("wc-1");
    adjustment.targetQuantity = 30;
    adjustment.deferUntilNoPendingInvoices = true;
    await(store.queueStockAdjustment(kUser, adjustment));

    await(store.queueInvoice(kUser, paidSale()));
    await(store.queueStockTransfer(kUser, {QStringLiteral("w1"), QStringLiteral("w2"), Json::array({line(1, 1, 0, 12)})}));

    const Json queued = queue();
    // ASSERT stops the test here, since the indexing below needs all four operations.
    ASSERT_EQ(queued.size(), 4u);
    EXPECT_EQ(keysOf(queued[0]), (std::vector<std::string>{"opId", "entity", "type", "clientRef", "name", "baseUnit",
                                                           "minimumStock", "defaultSalePrice", "publicVisible",
                                                           "publicAllowOnlineSale", "units", "createdAt", "queueSequence"}));
    EXPECT_EQ(queued[0]["name"], "Rice");
    // The blank reference was replaced by a generated one; 36 characters is the length of a
    // hyphenated UUID without braces.
    EXPECT_EQ(queued[0]["units"][0]["clientRef"].get<std::string>().size(), 36u);
    EXPECT_EQ(queued[0]["units"][1]["clientRef"], "u-5");

    // The unset unitCost gets no key at all, while actorUserId and actorName are present although
    // the request leaves them unset.
    EXPECT_EQ(keysOf(queued[1]),
              (std::vector<std::string>{"opId", "entity", "type", "clientRef", "productId", "productClientRef", "warehouseId",
                                        "warehouseClientRef", "targetQuantity", "occurredAt", "actorUserId", "actorName",
                                        "deferUntilNoPendingInvoices", "createdAt", "queueSequence"}));
    // A request carries product ids as text; the operation holds the shop's number.
    EXPECT_EQ(queued[1]["productId"], 1);
    EXPECT_EQ(queued[1]["warehouseId"], "w1");

    EXPECT_EQ(keysOf(queued[3]), (std::vector<std::string>{"opId", "entity", "type", "clientRef", "fromWarehouseId",
                                                           "fromWarehouseClientRef", "toWarehouseId", "toWarehouseClientRef",
                                                           "items", "notes", "occurredAt", "createdAt", "queueSequence"}));
    EXPECT_EQ(queued[3]["fromWarehouseClientRef"], "wc-1");
    EXPECT_EQ(queued[3]["items"][0]["productClientRef"], "p-1");
    EXPECT_EQ(queued[3]["items"][0]["unitClientRef"], "u-12");

    // Rights such as canApplyDiscount decide whether the sale is accepted but are not written into
    // the operation. Without a party there are no party keys.
    EXPECT_EQ(keysOf(queued[2]), (std::vector<std::string>{"opId", "entity", "type", "clientRef", "invoiceType", "paidAmount",
                                                           "paymentMethod", "discount", "notes", "quickSale", "actorUserId",
                                                           "actorName", "occurredAt", "items", "createdAt", "queueSequence"}));
}

// A row aimed at a late rule has to satisfy the earlier ones, so flags and paid amounts often
// change together. A gift without lines is refused for its type.
TEST_F(StoreRequestsTest, InvoiceRules)
{
    // Of a quick sale's total of 40, paying 39.995 passes and 39 does not, so a gap of 0.005 is
    // tolerated. In an ordinary sale paying 10 leaves 30 as credit, which needs
    // canManageStoreDebts and then an account.
    run({
        {"an unknown type comes before the line count",
         invoice([](StoreInvoiceRequest& r) { r.invoiceType = QStringLiteral("gift"); r.items = Json::array(); }),
         "نوع الفاتورة غير صالح."},
        {"no lines", invoice([](StoreInvoiceRequest& r) { r.items = Json::array(); }), "يجب إضافة صنف واحد على الأقل للفاتورة."},
        {"a discount without the right", invoice([](StoreInvoiceRequest& r) { r.discount = 5; r.paidAmount = 35; }),
         "لا تملك صلاحية اعتماد خصم على فاتورة البيع."},
        {"a discount at the limit",
         invoice([](StoreInvoiceRequest& r) {
             // This actor may not set prices, so the catalogue's 4 replaces the 5: 40 x 4 = 160,
             // 10 percent is 16, and 144 settles the rest. At 5 the total would be 184 and 40
             // would stay unpaid.
             r.items = Json::array({line(1, 40, 5)});
             r.canApplyDiscount = true;
             r.maxDiscountPercent = 10;
             r.discount = 16;
             r.paidAmount = 144;
         }),
         nullptr},
        {"a discount above the limit",
         invoice([](StoreInvoiceRequest& r) {
             r.canApplyDiscount = true;
             r.maxDiscountPercent = 10;
             // 10 percent of 40 is 4, so this is 0.01 too much; the payment still settles the
             // remainder exactly.
             r.discount = 4.01;
             r.paidAmount = 35.99;
         }),
         "قيمة الخصم تتجاوز الحد المعتمد لهذا المستخدم."},
        {"an actor who edits prices gives any discount",
         invoice([](StoreInvoiceRequest& r) {
             // This right keeps the price of 4.5 and lifts the discount limit: 45 - 40 = 5,
             // accepted although canApplyDiscount is not set.
             r.canEditStorePrices = true;
             r.items = Json::array({line(1, 10, 4.5)});
             r.discount = 40;
             r.paidAmount = 5;
         }),
         nullptr},
        {"overriding prices still needs the discount right",
         invoice([](StoreInvoiceRequest& r) { r.canOverrideSalePrice = true; r.discount = 1; r.paidAmount = 39; }),
         "لا تملك صلاحية اعتماد خصم على فاتورة البيع."},
        {"a quick sale left short", invoice([](StoreInvoiceRequest& r) { r.quickSale = true; r.paidAmount = 39; }),
         "البيع السريع يجب أن يكون مدفوعًا بالكامل وبدون خصم."},
        {"a quick sale short by less than the slack",
         invoice([](StoreInvoiceRequest& r) { r.quickSale = true; r.paidAmount = 39.995; }), nullptr},
        {"paying more than the total", invoice([](StoreInvoiceRequest& r) { r.paidAmount = 41; }),
         "المبلغ المدفوع لا يمكن أن يتجاوز إجمالي الفاتورة."},
        {"credit without the right", invoice([](StoreInvoiceRequest& r) { r.paidAmount = 10; }),
         "لا تملك صلاحية تسجيل فواتير آجلة أو جزئية."},
        {"credit without an account",
         invoice([](StoreInvoiceRequest& r) { r.paidAmount = 10; r.canManageStoreDebts = true; }),
         "يجب اختيار حساب زبون أو مورد للفواتير الآجلة."},
        {"a purchase without a supplier", invoice([](StoreInvoiceRequest& r) { r.invoiceType = QStringLiteral("purchase"); }),
         "يجب اختيار المورد لفاتورة الشراء."},
        {"credit past the limit names what is left",
         invoice([](StoreInvoiceRequest& r) {
             // Ali has 100 left, so this goes 0.01 over. The override right is needed to keep the
             // price, because the catalogue's 4 would fit the limit.
             r.items = Json::array({line(1, 1, 100.01)});
             r.canOverrideSalePrice = true;
             r.paidAmount = 0;
             r.canManageStoreDebts = true;
             r.partyClientRef = QStringLiteral("pc-1");
         }),
         "تم إيقاف البيع الآجل: المتبقي من حد الدين 100.0."},
        {"credit up to the limit",
         invoice([](StoreInvoiceRequest& r) {
             // 25 x 4 = 100 brings the balance to exactly 1000, which is still allowed.
             r.items = Json::array({line(1, 25, 4)});
             r.paidAmount = 0;
             r.canManageStoreDebts = true;
             r.partyId = QStringLiteral("c1");
         }),
         nullptr},
        {"a manual line allowed below zero in a quick sale",
         invoice([](StoreInvoiceRequest& r) {
             r.quickSale = true;
             // A manual line has a name instead of a productId. The negative stock flag passes
             // here because quickSale is set; the next row drops quickSale and is refused.
             r.items = Json::parse(R"([{"manualEntry": true, "productName": "Bread", "quantity": 2, "unitPrice": 3, "allowNegativeStock": true}])");
             r.paidAmount = 6;
         }),
         nullptr},
        {"the same line in an ordinary sale",
         invoice([](StoreInvoiceRequest& r) {
             r.items = Json::parse(R"([{"manualEntry": true, "productName": "Bread", "quantity": 2, "unitPrice": 3, "allowNegativeStock": true}])");
             r.paidAmount = 6;
         }),
         "السماح بالمخزون السالب متاح للصنف اليدوي في البيع السريع فقط."},
        {"a manual line without a name",
         invoice([](StoreInvoiceRequest& r) { r.items = Json::parse(R"([{"manualEntry": true, "quantity": 1, "unitPrice": 1}])"); }),
         "اسم الصنف اليدوي مطلوب."},
        {"a product the snapshot does not know",
         invoice([](StoreInvoiceRequest& r) { r.items = Json::array({line(99, 1, 40)}); }),
         "تعذر العثور على الصنف في البيانات المحلية."},
        {"more than the warehouse holds",
         invoice([](StoreInvoiceRequest& r) { r.items = Json::array({line(1, 1001, 0)}); r.paidAmount = 4004; }),
         "الكمية المطلوبة من Tea غير متوفرة في المخزن المحدد."},
        {"a purchase on credit checks no stock and no limit",
         invoice([](StoreInvoiceRequest& r) {
             r.invoiceType = QStringLiteral("purchase");
             r.items = Json::array({line(1, 1000, 4)});
             r.paidAmount = 0;
             r.canManageStoreDebts = true;
             r.partyId = QStringLiteral("s1");
         }),
         nullptr},
    });
}

TEST_F(StoreRequestsTest, TheStockCheck)
{
    // Sugar has no warehouse entries, so its total of 3 counts for w1. Rice has entries, but none
    // for w1, so nothing is available there despite a total of 9. Without a warehouse, Oil comes
    // from w1, which is marked isDefault. Lines of 30 and 11 make 41 and fail against 40; with
    // allowNegativeStock on the 11, only 30 counts.
    const struct {
        const char* name;
        Json lines;
        std::optional<QString> warehouseId;
        std::optional<QString> warehouseClientRef;
        const char* refusal;
    } cases[] = {
        {"without warehouse entries the total counts", Json::array({line(2, 3, 0)}), QStringLiteral("w1"), std::nullopt, nullptr},
        {"and is all there is", Json::array({line(2, 4, 0)}), QStringLiteral("w1"), std::nullopt,
         "الكمية المطلوبة من Sugar غير متوفرة في المخزن المحدد."},
        {"with entries elsewhere nothing is available", Json::array({line(3, 1, 0)}), QStringLiteral("w1"), std::nullopt,
         "الكمية المطلوبة من Rice غير متوفرة في المخزن المحدد."},
        {"the warehouse found by its clientRef", Json::array({line(3, 9, 0)}), QStringLiteral("local:wc-2"),
         QStringLiteral("wc-2"), nullptr},
        {"no warehouse given: the default one", Json::array({line(4, 3, 0, 42)}), std::nullopt, std::nullopt, nullptr},
        {"lines of one product add up", Json::array({line(4, 30, 0), line(4, 11, 0)}), std::nullopt, std::nullopt,
         "الكمية المطلوبة من Oil غير متوفرة في المخزن المحدد."},
        {"a line that may go below zero is not counted",
         Json::parse(R"([{"productId": 4, "quantity": 30}, {"productId": 4, "quantity": 11, "allowNegativeStock": true}])"),
         std::nullopt, std::nullopt, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString refusal;
        try {
            await(store.validateStoreStock(kUser, c.lines, c.warehouseId, c.warehouseClientRef));
        } catch (const StoreStateError& error) {
            refusal = error.message();
        }
        EXPECT_EQ(refusal, c.refusal ? QString::fromUtf8(c.refusal) : QString());
    }
}

// The same lines are sent without and then with the right to set prices. The paid amount shows
// which prices were totalled: 24 + 2 x 4 = 32 from the catalogue, 7 + 2 x 1 = 9 as requested.
TEST_F(StoreRequestsTest, ASaleByAnActorWhoMayNotSetPricesTakesTheCataloguePrices)
{
    StoreInvoiceRequest r = paidSale();
    r.items = Json::array({line(1, 1, 7, 12), line(1, 2, 1)});
    r.paidAmount = 32;
    await(store.queueInvoice(kUser, r));
    const Json queued = queue();
    ASSERT_EQ(queued.size(), 1u);
    // A unit price of 0 means none is set, so the carton is priced from defaultSalePrice: 2 x 12 =
    // 24. Starting from the piece price of 4 would give 48.
    EXPECT_EQ(queued[0]["items"][0]["unitPrice"], 24);
    EXPECT_EQ(queued[0]["items"][1]["unitPrice"], 4);

    r.canOverrideSalePrice = true;
    r.clientRef = QStringLiteral("kept");
    r.paidAmount = 9;
    await(store.queueInvoice(kUser, r));
    // Read again, because queued still holds the state before the second sale.
    EXPECT_EQ(queue()[1]["items"][0]["unitPrice"], 7);
}

} // namespace

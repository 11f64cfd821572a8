/*
 * Takes one sale through four stages and expects the same total to the cent at each: the draft's
 * figures, the request prepared from it, the invoice in the stored snapshot and the queued
 * operation. A table gives the lines and the total. Storage for the one user is shared between
 * cases, so the loop begins by storing a fresh snapshot and ends by clearing the queue. The
 * request has to be queued before the snapshot and the queue are read back.
 */
#include "app/base/clock.h"
#include "app/store/backoffice/invoice_draft.h"
#include "app/store/service/store_local_rules.h"
#include "app/store/service/store_management_service.h"
#include "app/store/service/store_storage.h"
#include "support/async.h"
#include "support/fake_platform.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace pelvora::test {
namespace {

using namespace store_invoice;

const QString kUser = QStringLiteral("7");

// One item in stock, a cash method and a customer who owes nothing.
Json shop()
{
    return Json::parse(R"({
      "products": [{"id": 1, "clientRef": "p-tea", "name": "Tea", "baseUnit": "piece", "defaultSalePrice": 2,
                    "stockQuantity": 100, "units": [{"id": 11, "name": "حبة", "isBase": true, "factorToBase": 1}],
                    "warehouseStocks": [{"warehouseId": "w1", "quantity": 100}]}],
      "warehouses": [{"id": "w1", "clientRef": "wr-1", "name": "Main", "isDefault": true}],
      "parties": [{"id": "c1", "clientRef": "pc-1", "name": "Ahmad", "type": "customer", "receivableBalance": 0}],
      "paymentMethods": [{"id": "m1", "clientRef": "mc-1", "name": "Cash", "isActive": true}]
    })");
}

// The ids 1 and 11 match the product and base unit in shop(), so the line resolves to a stocked
// item with a factor of 1.
Json line(double quantity, double price)
{
    return Json{{"productId", 1}, {"unitId", 11}, {"name", "Tea"}, {"quantity", quantity}, {"unitPrice", price}};
}

// Lines whose exact products add up to another cent than their totals to the cent do: a sale paid
// in full at the total the dialog shows is recorded as paid, and nothing lands on the account.
TEST(InvoiceTotals, TheShownCheckedStoredAndSentFiguresAgreeToTheCent)
{
    FakePlatform fakes = installFakePlatform();
    // Rounding comes before adding. 3 x 0.125 = 0.375 gives 0.38 and 7 x 0.015 = 0.105 gives 0.11,
    // together 0.49, while the exact products add up to 0.48. Likewise two lines of 0.005 give
    // 0.01 each and 0.02 together, not 0.01.
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> lines;
        double total;
    } cases[] = {
        {"3 x 0.125 and 7 x 0.015", {{3, 0.125}, {7, 0.015}}, 0.49},
        {"two halves of a cent", {{1, 0.005}, {1, 0.005}}, 0.02},
        {"2 x 1.245 on two lines", {{1, 1.245}, {1, 1.245}}, 2.50},
    };
    int number = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces what the previous case recorded; otherwise the check for exactly one invoice
        // would fail from the second case on.
        await(StoreStorage::storeSnapshot(kUser, shop()));
        const Json store = shop();
        const InvoiceRules rules(store, AppPermissions::fromUser(Json{{"id", 7}, {"username", "owner"}}),
                                 AppLocalizer(QLocale(QLocale::English)));
        InvoiceDraft draft = rules.open(false, QStringLiteral("sale"));
        for (const auto& [quantity, price] : c.lines)
            draft.lines.push_back(line(quantity, price));
        // The test sets a status but no amount, so the paid figures checked below have to be
        // derived from the total.
        draft.invoiceStatus = QStringLiteral("paid");
        draft.partyId = QStringLiteral("c1");
        draft.paymentMethodId = QStringLiteral("m1");

        // What the dialog shows and checks.
        const InvoiceFigures shown = InvoiceRules::figures(draft);
        EXPECT_DOUBLE_EQ(shown.subtotal, c.total);
        EXPECT_DOUBLE_EQ(shown.total, c.total);
        EXPECT_EQ(shown.due, 0);
        ASSERT_TRUE(rules.canSaveInvoice(draft));
        double lineSum = 0;
        // Adding doubles can leave a tiny binary remainder, so the sum goes through money() before
        // it is compared.
        for (const Json& l : draft.lines)
            lineSum += lineTotal(l);
        EXPECT_DOUBLE_EQ(StoreLocalRules::money(Json(lineSum)), shown.subtotal) << "each line shows its part of it";

        // What is sent, and what the record keeps.
        const PreparedInvoice prepared =
            rules.prepare(draft, kUser, QStringLiteral("Sami"), QStringLiteral("ref-") + QString::number(++number));
        EXPECT_DOUBLE_EQ(prepared.request.paidAmount, c.total);
        await(StoreManagementService().queueInvoice(kUser, prepared.request));
        const Json stored = await(StoreManagementService().getSnapshot(kUser));
        ASSERT_EQ(stored["invoices"].size(), 1u);
        const Json& invoice = stored["invoices"][0];
        EXPECT_DOUBLE_EQ(invoice["subtotal"].get<double>(), c.total);
        EXPECT_DOUBLE_EQ(invoice["total"].get<double>(), c.total);
        EXPECT_DOUBLE_EQ(invoice["paidAmount"].get<double>(), c.total);
        EXPECT_EQ(invoice["dueAmount"], 0.0);
        EXPECT_EQ(invoice["paymentStatus"], "paid");
        EXPECT_EQ(stored["parties"][0]["receivableBalance"], 0) << "nothing lands on the customer's account";
        // The operation just queued is the last one, hence back() below.
        const Json queue = await(StoreManagementService().getPendingOperations(kUser));
        EXPECT_DOUBLE_EQ(queue.back()["paidAmount"].get<double>(), c.total) << "the service is sent the same figure";
        await(StoreManagementService().clearPendingOperations(kUser));
    }
}

} // namespace
} // namespace pelvora::test

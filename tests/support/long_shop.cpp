/*
 * Builds one fixed JSON snapshot of a shop whose texts and amounts are long enough to strain a
 * layout. A single loop makes 36 products, 36 parties and 36 invoices together, and remainders of
 * the loop index decide which rows get a long name, a huge amount or a local id. The three arrays
 * then go into the returned object beside fixed warehouses, payment methods and totals. It uses no
 * clock and no random value, so every call gives the same data.
 */
#include "support/long_shop.h"

#include <string>

namespace pelvora::test {

Json longShop()
{
    const char* arabicNames[] = {"زيت زيتون بكر ممتاز من معاصر جنين، عبوة زجاجية خمسة لترات", "شاي", "سكر أبيض ناعم"};
    const char* englishNames[] = {"Premium Palestinian za'atar mix with sumac and toasted sesame, family size", "Tea"};
    const char* partyNames[] = {"شركة الأمل للتجارة العامة والمقاولات والتوريدات – فرع الخليل", "Ahmad Saleh Trading and General Contracting Company",
                                "محمد"};
    Json products = Json::array();
    Json parties = Json::array();
    Json invoices = Json::array();
    for (int i = 0; i < 36; ++i) {
        const std::string n = std::to_string(i + 1);
        // Odd rows are English and even rows Arabic, so neighbours differ in direction: i = 3
        // gives "Tea 4", i = 4 gives "سكر أبيض ناعم 5". The number keeps repeated names distinct.
        const std::string name = i % 2 ? englishNames[(i / 2) % 2] : arabicNames[(i / 2) % 3];
        // Against the minimum of 5 set below, this gives none, too few and plenty in turn: 0, 3,
        // 120.
        const double stock = i % 3 == 0 ? 0 : i % 3 == 1 ? 3 : 120;
        // Both branches are wrapped in Json because a conditional needs one common type, and a
        // string and an int have none.
        Json product{{"id", i % 7 == 6 ? Json("local:p-" + n) : Json(i + 1)},
                     {"name", name + " " + n},
                     {"sku", i % 5 == 0 ? "OLIVE-OIL-EXTRA-VIRGIN-5L-" + n : "SKU-" + n},
                     {"baseUnit", i % 2 ? "carton" : "piece"},
                     {"stockQuantity", stock},
                     {"minimumStock", 5},
                     {"defaultSalePrice", i % 4 == 0 ? 98765432.10 : 12.5 * (i + 1)},
                     {"averagePurchaseCost", i % 4 == 0 ? 87654321.5 : 8.25 * (i + 1)},
                     {"units", Json::array({Json{{"id", 1000 + i}, {"isBase", true}, {"factorToBase", 1},
                                                 {"barcode", "62910415" + std::to_string(10000 + i)}}})}};
        // Same condition as the id above, so the two agree: i = 6 has id "local:p-7" and clientRef
        // "p-7".
        if (i % 7 == 6)
            product["clientRef"] = "p-" + n;
        products.push_back(product);
        parties.push_back({{"id", i % 9 == 8 ? Json("local:c-" + n) : Json(200 + i)},
                           {"name", std::string(partyNames[i % 3]) + " " + n},
                           {"type", i % 3 == 1 ? "supplier" : "customer"},
                           {"phone", "+970 59 123 45" + std::to_string(10 + i)},
                           {"receivableBalance", i % 4 == 0 ? 98765432.10 : 150.75 * i},
                           {"payableBalance", i % 5 == 0 ? 87654321.00 : 20.5 * i},
                           {"creditLimit", i % 2 ? 5000000 : 0}});
        // An invoice holds no party id; its partyName is built exactly as the party of the same i,
        // so change both together. In every fourth row the amounts add up: 90000000.00 paid and
        // 8765432.10 due make 98765432.10.
        invoices.push_back({{"id", i % 8 == 7 ? Json("local:i-" + n) : Json(500 + i)},
                            {"invoiceNumber", "INV-" + std::to_string(100000 + i)},
                            {"type", i % 3 == 2 ? "purchase" : "sale"},
                            {"occurredAt", "2026-12-18T10:00:00"},
                            {"partyName", std::string(partyNames[i % 3]) + " " + n},
                            {"warehouseName", i % 2 ? "Central warehouse of the Hebron branch" : "المستودع الرئيسي في الخليل"},
                            {"cashierName", i % 2 ? "Mohammad Abdelrahman Al-Khatib" : "عبد الرحمن محمود الخطيب"},
                            {"total", i % 4 == 0 ? 98765432.10 : 245.5 * (i + 1)},
                            {"paidAmount", i % 4 == 0 ? 90000000.00 : 100.0 * i},
                            {"dueAmount", i % 4 == 0 ? 8765432.10 : 0},
                            {"paymentMethodName", i % 2 ? "Bank transfer" : "تحويل بنكي"},
                            {"syncStatus", i % 8 == 7 ? "pending" : "synced"}});
    }
    // The summary figures are constants, not sums of the rows. Warehouse and payment method names
    // repeat the texts used in the invoices.
    return Json{{"workspace", {{"name", "متجر النور للمواد الغذائية والتموينية والخضار والفواكه الطازجة ومستلزمات البيت – فرع الخليل الرئيسي"}}},
                {"products", products},
                {"warehouses", Json::array({Json{{"id", "w1"}, {"name", "المستودع الرئيسي في الخليل"}, {"isDefault", true}, {"isActive", true}},
                                            Json{{"id", "w2"}, {"name", "Central warehouse of the Hebron branch"}, {"isActive", false}}})},
                {"parties", parties},
                {"invoices", invoices},
                {"payments", Json::array()},
                {"paymentMethods", Json::array({Json{{"id", "pm1"}, {"name", "نقدي"}}, Json{{"id", "pm2"}, {"name", "تحويل بنكي"}}})},
                {"debtBookAccounts", Json::array()},
                {"summary", {{"inventoryValue", 98765432.10}, {"profitToday", 1234567.89}, {"customerDebts", 98765432.10}, {"supplierDebts", 87654321}}},
                {"maintenance", {{"orders", Json::array()}}}};
}

} // namespace pelvora::test

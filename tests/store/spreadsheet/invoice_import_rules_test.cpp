/*
 * Pins the rules an invoice import applies to spreadsheet text: column titles to keys, header
 * scores, type and direction words, dates, record lookups and derived references. The word and
 * date tests walk a table of inputs and stream the input into the failure message, so one run
 * reports each bad row by its text. The lookup tests parse small JSON snapshots and compare the
 * ids found, because list order decides when several records match. The reference tests compare
 * with UUIDs built from literal names, so a change in the name format makes them fail. The tests
 * share no state and need no order.
 */
#include "app/base/uuid.h"
#include "app/store/service/store_records.h"
#include "app/store/spreadsheet/invoice_import_rules.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace pelvora::test {
namespace {

using namespace invoice_import;

TEST(InvoiceImportRules, TitlesFindTheirKeysFirstKeyWinning)
{
    struct Case {
        const SynonymTable& table;
        QString title;
        QString key;
    };
    // The same title can give different keys by table. "المبلغ المدفوع" is paid_amount for
    // invoices, but for payments it comes back as its own text with the space turned into an
    // underscore, so an unlisted title still yields a usable key.
    const Case cases[] = {
        {invoiceSynonyms(), QStringLiteral("Invoice No"), QStringLiteral("invoice_number")},
        {invoiceSynonyms(), QStringLiteral("رقم الفاتوره"), QStringLiteral("invoice_number")},
        {invoiceSynonyms(), QStringLiteral("رقم-المستند"), QStringLiteral("invoice_number")},
        {invoiceSynonyms(), QStringLiteral("Qty"), QStringLiteral("quantity")},
        {invoiceSynonyms(), QStringLiteral("Unit Price"), QStringLiteral("unit_price")},
        {invoiceSynonyms(), QStringLiteral("Total"), QStringLiteral("total")},
        {invoiceSynonyms(), QStringLiteral("كود الصنف"), QStringLiteral("sku")},
        {invoiceSynonyms(), QStringLiteral("المبلغ المدفوع"), QStringLiteral("paid_amount")},
        {invoiceSynonyms(), QStringLiteral("الباركود"), QStringLiteral("barcode")},
        {paymentSynonyms(), QStringLiteral("نوع الحركة"), QStringLiteral("type")},
        {paymentSynonyms(), QStringLiteral("المبلغ المدفوع"), QStringLiteral("المبلغ_المدفوع")},
        {paymentSynonyms(), QStringLiteral("مرجع الدفعة"), QStringLiteral("client_ref")},
        {paymentMethodSynonyms(), QStringLiteral("طريقة الدفع"), QStringLiteral("name")},
        {paymentMethodSynonyms(), QStringLiteral("Sort Order"), QStringLiteral("sort_order")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(store_import::canonicalKey(c.table, c.title), c.key) << c.title.toStdString();
}

// Scores are compared exactly, so adding a synonym that touches one of these titles can change a
// number here. The invoice template scores 4 as a payment sheet too, the same as its invoice
// score, so the two scores alone do not tell the sheets apart.
TEST(InvoiceImportRules, ExportedSheetsScoreAsTheImportsExpect)
{
    const QStringList lines = {"رقم الفاتورة", "مرجع الفاتورة", "النوع", "التاريخ", "اسم الحساب", "المخزن",
                               "المبلغ المدفوع", "الخصم", "طريقة الدفع", "ملاحظات", "الصنف", "الوحدة",
                               "الكمية", "سعر الوحدة", "الإجمالي", "مرجع الصنف", "رمز الصنف", "مرجع الوحدة",
                               "باركود الوحدة"};
    const QStringList payments = {"التاريخ", "رقم الفاتورة", "الحساب", "الاتجاه", "طريقة الدفع",
                                  "المبلغ", "المرجع", "ملاحظات", "مرجع الدفعة"};
    const QStringList template_ = {"رقم الفاتورة", "النوع", "التاريخ", "اسم الحساب", "المخزن", "المبلغ المدفوع",
                                   "الخصم", "طريقة الدفع", "ملاحظات", "اسم الصنف", "الوحدة", "الكمية",
                                   "سعر الوحدة", "الباركود"};
    EXPECT_EQ(invoiceHeaderScore(lines), 4);
    EXPECT_EQ(paymentHeaderScore(payments), 7);
    EXPECT_EQ(paymentMethodHeaderScore({"مرجع الطريقة", "اسم الطريقة", "الترتيب", "نشطة"}), 3);
    EXPECT_EQ(invoiceHeaderScore(template_), 4);
    EXPECT_EQ(paymentHeaderScore(template_), 4) << "number, date, account and method, but no amount";
}

TEST(InvoiceImportRules, TypeDirectionStatusAndActivityWords)
{
    // An empty result means the word was not recognised, as with returns in either language. "شراء
    // وبيع" holds both a purchase and a sale word and gives purchase, so purchase takes
    // precedence. "مبيعات نقدية" shows that an Arabic sale word is found inside a longer text,
    // while the English "sales" is not taken as a sale.
    const std::pair<QString, QString> types[] = {
        {"مبيعات نقدية", "sale"}, {"فاتورة شراء", "purchase"}, {"Purchase", "purchase"}, {"BUY", "purchase"},
        {"بيع", "sale"}, {"return", ""}, {"مرتجع", ""}, {"شراء وبيع", "purchase"}, {"sales", ""}};
    for (const auto& [text, type] : types)
        EXPECT_EQ(invoiceType(text), type) << text.toStdString();

    // Sale words count as money in and purchase words as money out, beside the plain receipt and
    // payment words. Spaces around the word do not matter, and an unknown or empty cell gives an
    // empty direction instead of a default.
    const std::pair<QString, QString> directions[] = {
        {"Received", "in"}, {" قبض ", "in"}, {"بيع", "in"}, {"تسديد", "out"}, {"Purchase", "out"},
        {"transfer", ""}, {"", ""}};
    for (const auto& [text, direction] : directions)
        EXPECT_EQ(importPaymentDirection(text), direction) << text.toStdString();

    EXPECT_TRUE(isPaidStatus(" PAID "));
    EXPECT_TRUE(isPaidStatus("مدفوعة"));
    // The status has to match as a whole once trimmed and lower-cased. Finding "paid" inside a
    // longer text would mark a partly paid invoice as settled.
    EXPECT_FALSE(isPaidStatus("partially paid"));
    EXPECT_TRUE(isInactiveWord("لا"));
    EXPECT_TRUE(isInactiveWord("غير_فعال"));
    EXPECT_FALSE(isInactiveWord("غير فعال")) << "search normalisation keeps the space";
    EXPECT_FALSE(isInactiveWord("نعم"));
}

TEST(InvoiceImportRules, DatesByTheFirstRuleThatReadsThem)
{
    // A date without a zone is midnight in the time zone of the machine, so the expected value is
    // built in local time as well and holds wherever the test runs.
    const auto local = [](int y, int m, int d) {
        return fromQDateTime(QDateTime(QDate(y, m, d), QTime(0, 0), Qt::LocalTime));
    };
    // Midnight UTC plus whole hours, for texts that name their zone and for serial day numbers,
    // whose result must not move with the machine's zone.
    const auto utc = [](int y, int m, int d, int h = 0) {
        return DateTime{TimePoint(std::chrono::sys_days(std::chrono::year(y) / m / d) + std::chrono::hours(h)), true};
    };
    // Order of the rules matters: "20240305" is read as a calendar date, not as a serial number.
    // Serial 45000 is 15 March 2023 and its fraction is dropped, while 0 and 100001 are refused.
    // Slashed, dashed and dotted dates put the day first. Two-digit years can land in either
    // century: 24 gives 2024 and 99 gives 1999. A day outside its month rolls over: 31 February
    // 2024 is two days past the 29th, so 2 March, and day 0 of May is 30 April.
    const std::pair<QString, std::optional<DateTime>> cases[] = {
        {"2024-03-05", local(2024, 3, 5)},
        {"20240305", local(2024, 3, 5)},
        {"2024-03-05T10:00:00Z", utc(2024, 3, 5, 10)},
        {"45000", utc(2023, 3, 15)},
        {"45000.75", utc(2023, 3, 15)},
        {"٤٥٠٠٠", utc(2023, 3, 15)},
        {"0", std::nullopt},
        {"100001", std::nullopt},
        {"05/03/2024", local(2024, 3, 5)},
        {"05-03-24", local(2024, 3, 5)},
        {"5/3/24", local(2024, 3, 5)},
        {"31.12.99", local(1999, 12, 31)},
        {"31/02/2024", local(2024, 3, 2)},
        {"0/5/2024", local(2024, 4, 30)},
        {"١٥/٠٣/٢٠٢٤", local(2024, 3, 15)},
        {"۱۵-۰۳-۲۰۲۴", local(2024, 3, 15)},
        {"  ", std::nullopt},
        {"yesterday", std::nullopt},
        {"5/3", std::nullopt},
    };
    for (const auto& [text, date] : cases)
        EXPECT_EQ(parseImportDate(text), date) << text.toStdString();
}

TEST(InvoiceImportRules, ProductsMatchInSnapshotOrderByAnyOfTheirMarks)
{
    // Product 3 has no units and one unit of product 2 has no barcode, so the search must cope
    // with missing fields. The stored barcode " 222 " has spaces that the matching case leaves
    // out.
    const Json products = Json::parse(R"([
      {"id": 1, "clientRef": "p-1", "name": "سكر", "sku": "SG-1", "units": [{"id": 11, "barcode": "111"}]},
      {"id": 2, "clientRef": "p-2", "name": "سكر ناعم", "units": [{"id": 21}, {"id": 22, "barcode": " 222 "}]},
      {"id": 3, "name": "شاي أخضر", "units": []}])");
    struct Case {
        LineProduct line;
        std::optional<int> id;
    };
    // The name "x" matches no product, so those rows test one other mark at a time. Client
    // references compare exactly ("P-2" finds nothing), while the sku ignores case and the name
    // ignores the hamza.
    const Case cases[] = {
        {{"p-2", "", "", "x"}, 2},
        {{"", "sg-1", "", "x"}, 1},
        {{"", "", "222", "x"}, 2},
        {{"", "", "", "شاي اخضر"}, 3},
        {{"", "", "222", "سكر"}, 1},  // an earlier product by name wins over a later one by barcode
        {{"P-2", "", "", "x"}, std::nullopt},
        {{"", "", "", "قهوة"}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto product = findProduct(products, c.line);
        // A missing product becomes nullopt before the comparison, so the result is not
        // dereferenced when nothing was found.
        EXPECT_EQ(product ? std::optional<int>(product->at("id").get<int>()) : std::nullopt, c.id)
            << c.line.name.toStdString();
    }
}

TEST(InvoiceImportRules, UnitsWarehousesPartiesAndDuplicates)
{
    const auto norm = store_screen::normalizeSearch;
    // The last entry is a string, not an object, and the lookup has to step over it without
    // throwing.
    const Json units = Json::parse(R"([{"id": 1, "name": "قطعة"}, {"id": 2, "name": "كرتون", "code": "carton", "clientRef": "u-2", "isBase": false},
                                       {"id": 3, "name": "حبة", "isBase": true}, "junk"])");
    const auto unitId = [&](const QString& ref, const QString& name) {
        const auto unit = StoreInvoiceImportMatching::resolveUnit(ref, name, norm, units);
        // Zero stands for "no unit", which works because no unit in the list has that id.
        return unit ? unit->at("id").get<int>() : 0;
    };
    EXPECT_EQ(unitId("", ""), 3) << "the base unit";
    EXPECT_EQ(unitId("u-2", ""), 2);
    EXPECT_EQ(unitId("", "CARTON"), 2) << "by code";
    EXPECT_EQ(unitId("", "قطعة"), 1);
    EXPECT_EQ(unitId("", "كرتونة"), 0) << "no fallback to the base unit";
    // With no unit marked as base, an empty reference and name give the first unit of the list.
    EXPECT_EQ(StoreInvoiceImportMatching::resolveUnit("", "", norm, Json::parse(R"([{"id": 5}, {"id": 6}])"))->at("id"), 5);
    EXPECT_FALSE(StoreInvoiceImportMatching::resolveUnit("", "", norm, Json()));

    // Unlike units, a warehouse name that is not found falls back: to the default one, then to the
    // first in the list. An empty list alone gives none.
    const Json warehouses = Json::parse(R"([{"id": "w1", "name": "الفرع"}, {"id": "w2", "name": "الرئيسي", "isDefault": true}])");
    EXPECT_EQ(findWarehouse(warehouses, " الفرع ")->at("id"), "w1");
    EXPECT_EQ(findWarehouse(warehouses, "")->at("id"), "w2");
    EXPECT_EQ(findWarehouse(warehouses, "مجهول")->at("id"), "w2");
    EXPECT_EQ(findWarehouse(Json::parse(R"([{"id": "a"}, {"id": "b"}])"), "")->at("id"), "a");
    EXPECT_FALSE(findWarehouse(Json::array(), "الفرع"));

    const Json parties = Json::parse(R"([{"id": "c1", "name": "أحمد علي"}])");
    EXPECT_EQ(findParty(parties, "احمد  علي")->at("id"), "c1");
    // Part of a name is not enough for a party, though spelling variants and doubled spaces are
    // forgiven above.
    EXPECT_FALSE(findParty(parties, "أحمد"));

    // A duplicate needs the same type and the same number. The number may be stored as text with
    // spaces or as a JSON number, so 8 equals "8". An empty number does not count as a duplicate,
    // or invoices without one would block each other.
    const Json invoices = Json::parse(R"([{"type": "sale", "invoiceNumber": " INV-7 "}, {"type": "purchase", "invoiceNumber": 8}])");
    EXPECT_TRUE(StoreInvoiceImportMatching::hasDuplicateInvoice(invoices, "sale", "inv-7", norm));
    EXPECT_FALSE(StoreInvoiceImportMatching::hasDuplicateInvoice(invoices, "purchase", "inv-7", norm));
    EXPECT_TRUE(StoreInvoiceImportMatching::hasDuplicateInvoice(invoices, "purchase", "8", norm));
    EXPECT_FALSE(StoreInvoiceImportMatching::hasDuplicateInvoice(invoices, "sale", "", norm));

    const Json methods = Json::parse(R"([{"id": "m1", "name": "كاش", "isActive": false}, {"id": "m2", "clientRef": "ref-2", "name": "Bank"}])");
    EXPECT_EQ(findPaymentMethod(methods, "", "كاش")->at("id"), "m1") << "inactive methods are found too";
    // The reference finds the method even though the name given with it is different.
    EXPECT_EQ(findPaymentMethod(methods, "ref-2", "other")->at("id"), "m2");
    EXPECT_FALSE(findPaymentMethod(methods, "", "visa"));
}

TEST(InvoiceImportRules, ReferencesAreStableVersionFiveNames)
{
    const auto v5 = [](const char* name) { return uuid::v5Url(QString::fromUtf8(name)); };
    EXPECT_EQ(invoiceReference(" own-ref ", "7", "sale", "100"), QStringLiteral("own-ref"));
    // The number is trimmed and lower-cased before it enters the name, so " INV-100 " and
    // "inv-100" give one reference. A blank number gives none.
    EXPECT_EQ(invoiceReference("", "7", "sale", " INV-100 "), v5("store-invoice-import:7:sale:inv-100"));
    EXPECT_NE(invoiceReference("", "7", "sale", "100"), invoiceReference("", "7", "purchase", "100"));
    EXPECT_FALSE(invoiceReference("", "7", "sale", " "));
    // Checks the helper itself against Qt with the standard URL namespace written out, since the
    // other expectations here rely on that helper.
    EXPECT_EQ(v5("store-invoice-import:7:sale:100"), uuid::text(QUuid::createUuidV5(
                                                         QUuid(QStringLiteral("6ba7b811-9dad-11d1-80b4-00c04fd430c8")),
                                                         QByteArray("store-invoice-import:7:sale:100"))));

    // The checks below change this one payment step by step, so their order matters. The invoice
    // number goes into the name when there is one, otherwise the account name takes its place.
    PaymentReferenceInput payment{"", "7", " INV-1 ", "Ali", "in", " 2024-03-05 ", 150, " Cash ", 3};
    EXPECT_EQ(paymentReference(payment), v5("store-payment-import:7:inv-1:in:2024-03-05:150.0:cash:3"));
    payment.invoiceNumber.clear();
    payment.amount = 12.5;
    payment.method.clear();
    // An empty method keeps its place, which leaves two colons in a row. The amount's text is part
    // of the name too: 150 is written "150.0" and 1e21 "1e+21", so another number format would
    // give existing payments new references.
    EXPECT_EQ(paymentReference(payment), v5("store-payment-import:7:ali:in:2024-03-05:12.5::3"));
    payment.amount = 1e21;
    EXPECT_EQ(paymentReference(payment), v5("store-payment-import:7:ali:in:2024-03-05:1e+21::3"));
    payment.clientRefCell = QStringLiteral(" pay-1 ");
    EXPECT_EQ(paymentReference(payment), QStringLiteral("pay-1"));

    // The stored reference wins over the one in the file, and the file's wins over the derived
    // one, so importing again keeps a known method's identity.
    const Json stored = Json{{"clientRef", "m-ref"}};
    EXPECT_EQ(paymentMethodReference(stored, "file-ref", "7", "Cash"), QStringLiteral("m-ref"));
    EXPECT_EQ(paymentMethodReference(Json::object(), " file-ref ", "7", "Cash"), QStringLiteral("file-ref"));
    EXPECT_EQ(paymentMethodReference(std::nullopt, "", "7", " Cash "), v5("store-payment-method:7:cash"));
}

} // namespace
} // namespace pelvora::test

/*
 * Drives the import of store invoices from spreadsheets through the real screen, against a fake
 * server, a fake file picker and a fake file saver. A test stores a small shop on the device,
 * opens the screen, feeds it a table and then reads the snackbar text, the confirmation question,
 * the queue of pending operations and sometimes the working snapshot. The sync endpoint answers
 * 503, so what an import queued can still be read afterwards. The fixture's dialog hook answers
 * questions by itself, and the texts it records stay until a test or resetShop clears them.
 * Between two runs the clock is moved on, because an equal summary shown too soon would be
 * dropped.
 */
#include "app/base/uuid.h"
#include "app/core/app_localizer.h"
#include "app/store/backoffice/invoice_import.h"
#include "app/store/service/store_management_service.h"
#include "app/store/spreadsheet/invoice_import_rules.h"
#include "app/store/spreadsheet/store_workbook.h"
#include "app/store/spreadsheet/xlsx_reader.h"
#include "tests/store/backoffice/store_screen_fixture.h"

#include <utility>

namespace pelvora::test {
namespace {

// Storage and queue are keyed by this id, and it is also part of the names from which the expected
// references are hashed, as in "store-invoice-import:7:sale:100". A user signed in by a test needs
// the same id, or the import would work on other data than the test reads.
const QString kUser = QStringLiteral("7");

// A shop with two items (each with a base unit and a carton), two warehouses, a customer, a
// supplier and one active payment method.
Json importShop()
{
    // Small differences in this data carry test cases. The tea carton is "كرتونة" but the rice
    // carton is "كرتون", so the tea name on a rice row matches no unit. Barcode 999 belongs to the
    // tea carton (unit 12), not its base unit 11. The customer's creditLimit of 0 does not stop an
    // unpaid sale to him: several cases queue one with paidAmount 0.
    return Json::parse(R"({
      "workspace": {"name": "متجر"},
      "products": [
        {"id": 1, "clientRef": "p-tea", "name": "شاي", "sku": "TEA", "stockQuantity": 100, "defaultSalePrice": 5,
         "units": [{"id": 11, "clientRef": "u-tea", "name": "حبة", "code": "piece", "isBase": true, "factorToBase": 1,
                    "salePrice": 5, "barcode": "111"},
                   {"id": 12, "clientRef": "u-tea-box", "name": "كرتونة", "code": "carton", "factorToBase": 10,
                    "salePrice": 45, "barcode": "999"}],
         "warehouseStocks": [{"warehouseId": "w1", "quantity": 60}, {"warehouseId": "w2", "quantity": 40}]},
        {"id": 2, "clientRef": "p-rice", "name": "أرز", "stockQuantity": 50,
         "units": [{"id": 21, "clientRef": "u-rice", "name": "قطعة", "isBase": true, "factorToBase": 1},
                   {"id": 22, "clientRef": "u-rice-box", "name": "كرتون", "factorToBase": 12}],
         "warehouseStocks": [{"warehouseId": "w1", "quantity": 50}, {"warehouseId": "w2", "quantity": 10}]}],
      "warehouses": [{"id": "w1", "clientRef": "wr-1", "name": "الرئيسي", "isDefault": true, "isActive": true},
                     {"id": "w2", "clientRef": "wr-2", "name": "الفرع", "isActive": true}],
      "parties": [{"id": "c1", "clientRef": "pc-1", "name": "أحمد", "type": "customer", "creditLimit": 0},
                  {"id": "s1", "clientRef": "ps-1", "name": "Omar Trading", "type": "supplier"}],
      "invoices": [], "payments": [],
      "paymentMethods": [{"id": "m1", "clientRef": "mc-1", "name": "كاش", "isActive": true, "sortOrder": 0}],
      "summary": {}, "maintenance": {"orders": []}})");
}

// The table goes in twice, as the picked headers and rows and as the single sheet "CSV", so both
// views of the file agree.
PickedSpreadsheet oneSheet(const QStringList& headers, const QList<QStringList>& rows)
{
    return PickedSpreadsheet{headers, rows, {{QStringLiteral("CSV"), SpreadsheetTable{headers, rows}}}};
}

// Joins cells without quoting, so a cell holding a comma or a line break would shift the columns.
// Empty cells keep their place: a row of 14 empty strings becomes 13 commas.
QByteArray csvOf(const QStringList& headers, const QList<QStringList>& rows)
{
    QStringList lines = {headers.join(QLatin1Char(','))};
    for (const QStringList& row : rows)
        lines.append(row.join(QLatin1Char(',')));
    return lines.join(QLatin1Char('\n')).toUtf8();
}

// Numbers by value (15 and 15.0 are the same amount), anything else by its JSON text.
bool sameValue(const Json& a, const Json& b)
{
    // Numbers are compared exactly, with no tolerance; the amounts used here are whole, so a round
    // trip through the workbook must not change them at all.
    if (a.is_number() && b.is_number())
        return a.get<double>() == b.get<double>();
    return json::compact(a) == json::compact(b);
}

// Fixture for import runs that nobody attends: dialogs are answered by a hook, and their texts and
// the snackbars are collected in lists which the tests compare.
class InvoiceImportTest : public StoreScreenTest {
protected:
    void SetUp() override
    {
        StoreScreenTest::SetUp();
        // The service is out of reach: what an import queues stays in the queue to be read.
        server->on("POST", "/store-management/sync", FakeResponse::json(Json{{"message", "offline"}}, 503));
        // The hook is installed before a screen is opened, so messages from the opening are
        // collected too. resetShop empties both lists; a test that skips it has to allow for what
        // is already there.
        AlertHost::TestHook hook;
        hook.dialogOpened = [this](QDialog* dialog) {
            // The answer comes from a later turn of the event loop, by which time the dialog may
            // be gone. The guarded pointer turns null in that case and the callback returns early.
            QPointer<QDialog> guard(dialog);
            if (auto* text = dialog->findChild<QLabel*>(QStringLiteral("dialogText")))
                questions.append(text->text());
            // The click is put off to the event loop because this callback runs while the dialog
            // is still being opened. Pressing the button here would close it before its opener has
            // started to wait for the result.
            QTimer::singleShot(0, dialog, [guard, this] {
                if (!guard)
                    return;
                // The exchange empties the name as it is used, so one assignment to dialogShot
                // gives one picture and later dialogs leave none.
                if (!dialogShot.isEmpty())
                    saveScreenshot(guard, std::exchange(dialogShot, QString()));
                // A dialog without the named button is rejected rather than left open, since a run
                // waiting for its result would otherwise hang.
                if (auto* pressed = guard->findChild<QAbstractButton*>(answer))
                    pressed->click();
                else
                    guard->reject();
            });
        };
        hook.snackShown = [this](const AlertHost::SnackRecord& snack) { snacks.append(snack.text); };
        AlertHost::setTestHook(hook);
    }

    // The same shop is served by the fake server and stored on the device, so the screen shows the
    // same data whichever source it reads. Both are in place before open(), and waitIdle() lets
    // the loading finish before the test acts.
    void openShop(const Json& shop, Json user = owner())
    {
        server->on("GET", "/store-management/snapshot", FakeResponse::json(shop));
        signIn(std::move(user));
        await(StoreStorage::storeSnapshot(kUser, shop));
        open();
        waitIdle();
    }

    // Puts a fresh copy of the shop on the device and into the screen, with an empty queue.
    void resetShop(const Json& shop)
    {
        // The queue is emptied first so that operations of the previous case are not counted with
        // those of the next. The message lists are cleared after the screen has reloaded, which
        // also drops anything the reload itself reported.
        await(StoreManagementService().clearPendingOperations(kUser));
        await(StoreStorage::storeSnapshot(kUser, shop));
        await(screen->showLocalThenSync(false));
        snacks.clear();
        questions.clear();
        // Equal summaries in a row are not suppressed as repeats.
        Clock::advance(std::chrono::seconds(10));
    }

    // Runs an import on a ready table, without the file picker, the confirmation question or a
    // sync afterwards. What remains to observe is the summary and the queue. The drain at the end
    // lets deferred work, such as posted events, run before the caller asserts.
    void importConfirmed(PickedSpreadsheet file)
    {
        store_import::ImportOptions options;
        options.selectedData = std::move(file);
        options.confirmed = true;
        options.syncAfter = false;
        await(invoice_import::importInvoicesFile(screen, std::move(options)));
        drainEvents();
    }

    // Both readers ask a new service object, so they see what was stored and not what the screen
    // holds. The temporary lives until the end of the full expression, so it outlasts the await.
    Json queue() { return await(StoreManagementService().getPendingOperations(kUser)); }
    Json working() { return await(StoreManagementService().getSnapshot(kUser)); }

    // Object name of the button the hook presses. A name that the dialog lacks makes the hook
    // reject it.
    QString answer = QStringLiteral("confirmButton");
    QString dialogShot; // the next dialog's screenshot name
};

// The order matters: the filled-in rows of the first test are written by position, 14 cells to a
// row, and the expected keys are listed in the same order.
const QStringList kTemplateTitles = {"رقم الفاتورة", "النوع",  "التاريخ", "اسم الحساب", "المخزن",
                                     "المبلغ المدفوع", "الخصم", "طريقة الدفع", "ملاحظات", "اسم الصنف",
                                     "الوحدة", "الكمية", "سعر الوحدة", "الباركود"};

// Follows a user's path: save the template, check that its titles are ones the importer
// understands, fill it in as CSV, import it, then import the same file again to see which invoices
// are recognised.
TEST_F(InvoiceImportTest, TheTabsButtonsSaveTheTemplateAndImportAFilledInCopy)
{
    openShop(importShop());
    // The import and template buttons are looked up after this shortcut has switched to the
    // invoices tab.
    press(Qt::Key_4, Qt::AltModifier);
    auto* templateButton = screen->findChild<QAbstractButton*>(QStringLiteral("invoicesTemplate"));
    auto* importButton = screen->findChild<QAbstractButton*>(QStringLiteral("invoicesImport"));
    ASSERT_TRUE(templateButton && importButton);
    saveScreenshot(screen, QStringLiteral("store_invoices_import_buttons_ar"));

    templateButton->click();
    // Saving finishes after click() returns, so the test waits for the fake saver to receive the
    // file instead of reading it at once.
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 1; }));
    EXPECT_EQ(fakes.fileSaver->saves[0].name, invoice_import::kInvoiceTemplateName);
    EXPECT_EQ(fakes.fileSaver->saves[0].extension, QStringLiteral("xlsx"));
    const auto sheets = XlsxReader::read(fakes.fileSaver->saves[0].bytes);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].first, QStringLiteral("Invoices"));
    ASSERT_EQ(sheets[0].second.size(), 1) << "titles only";
    const QStringList titles = sheets[0].second[0];
    EXPECT_EQ(titles, kTemplateTitles);
    // The template is useful only if its own titles map to the importer's keys; a title that did
    // not would send a filled-in copy to the column mapping form.
    QStringList keys;
    for (const QString& title : titles)
        keys.append(invoice_import::canonicalInvoiceHeader(title));
    EXPECT_EQ(keys, (QStringList{"invoice_number", "type", "date", "party", "warehouse", "paid_amount", "discount",
                                 "payment_method", "notes", "product", "unit", "quantity", "unit_price", "barcode"}));

    // Filled in: invoice 100 twice as a sale (rows 1 and 3, the warehouse of row 1 holds) and once
    // as a purchase, two unnumbered sales, a blank row and a return.
    const QList<QStringList> rows = {
        {"100", "بيع", "2024-03-05", "أحمد", "الفرع", "", "", "", "", "شاي", "", "2", "5", ""},
        {"", "", "", "", "", "", "", "", "", "", "", "", "", ""},
        {"100", "بيع", "2024-03-05", "أحمد", "الرئيسي", "", "", "", "", "أرز", "", "1", "7", ""},
        {"", "مبيعات", "", "", "", "5", "", "كاش", "", "شاي", "", "1", "5", ""},
        {"", "بيع", "", "", "", "5", "", "", "", "شاي", "", "1", "5", ""},
        {"100", "فاتورة شراء", "2024-03-01", "Omar Trading", "", "", "", "", "", "أرز", "كرتون", "1", "60", ""},
        {"7", "مرتجع", "", "", "", "", "", "", "", "شاي", "", "1", "5", ""},
    };
    // The file goes in as bytes through the fake picker, so this run also covers CSV parsing and
    // the Arabic titles. The two unnumbered sales name no customer and are therefore paid in full,
    // 5 for one piece at 5: an unpaid sale without a known customer is refused.
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("filled.csv"), csvOf(titles, rows), {}};
    dialogShot = QStringLiteral("store_invoice_import_confirm_ar");
    importButton->click();
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));

    // Six filled rows make four invoices: the two sale rows numbered 100 are joined, the purchase
    // 100 stays apart because the type differs, and the two unnumbered rows stand alone. The
    // return is the one skipped record; the blank row is not counted.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("سيتم إضافة 4 فاتورة إلى المخزون والحسابات. تم تجاوز 1 صف أو فاتورة غير صالحة أو موجودة مسبقًا."
                                           " لن تُستورد حركات الدفع التفصيلية؛ سيُستخدم المدفوع المسجل داخل الفواتير فقط."
                                           " تأكد من استيراد الأرصدة الافتتاحية قبل فواتير البيع."))
        << "the template also reads as a payments table without amounts";
    EXPECT_EQ(snacks.last(), QStringLiteral("تم استيراد 4 فاتورة، وتجاوز 1 سجل."));

    const Json invoices = recordsWith(queue(), "entity", "invoice");
    // The order in the queue is checked by index below, so a change in sorting breaks the lines
    // that follow. The purchase of 1 March comes before the sale of 5 March although it is further
    // down in the file.
    ASSERT_EQ(invoices.size(), 4u) << json::compact(invoices);
    // Undated invoices first, then by date.
    EXPECT_FALSE(invoices[0].contains("invoiceNumber"));
    EXPECT_FALSE(invoices[1].contains("invoiceNumber"));
    EXPECT_EQ(invoices[0]["paymentMethodId"], "m1");
    EXPECT_EQ(invoices[2]["invoiceType"], "purchase");
    // The reference is a hash of user, type and number, so reading the same file again gives the
    // same value and the invoice can be recognised. With the type in the name, sale 100 and
    // purchase 100 do not collide.
    EXPECT_EQ(invoices[2]["clientRef"], uuid::v5Url(u"store-invoice-import:7:purchase:100").toStdString());
    EXPECT_EQ(invoices[2]["partyId"], "s1");
    EXPECT_EQ(invoices[2]["items"][0]["productUnitId"], 22);
    const Json& sale = invoices[3];
    EXPECT_EQ(sale["invoiceType"], "sale");
    EXPECT_EQ(sale["invoiceNumber"], "100");
    EXPECT_EQ(sale["clientRef"], uuid::v5Url(u"store-invoice-import:7:sale:100").toStdString());
    // The two rows of sale 100 name different warehouses. The first row says "الفرع", which is w2,
    // and that holds for the whole invoice, including the rice from the second row.
    EXPECT_EQ(sale["warehouseId"], "w2");
    EXPECT_EQ(sale["partyId"], "c1");
    // Items keep the order of the rows: two pieces of tea at 5, then one of rice at 7. The paid
    // cell is empty, so 0 of the 17 counts as paid.
    ASSERT_EQ(sale["items"].size(), 2u);
    EXPECT_EQ(sale["items"][1]["productId"], 2);
    EXPECT_EQ(sale["items"][1]["unitPrice"], 7.0);
    EXPECT_EQ(sale["paidAmount"], 0.0);

    // The same file again: the numbered invoices are held already; the unnumbered ones have no
    // reference to tell them apart and come in again.
    snacks.clear();
    Clock::advance(std::chrono::seconds(10));
    importButton = screen->findChild<QAbstractButton*>(QStringLiteral("invoicesImport"));
    importButton->click();
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
    // Two unnumbered sales come in again. The three skipped are sale 100, purchase 100 and the
    // return, which is skipped as before.
    EXPECT_EQ(snacks.last(), QStringLiteral("تم استيراد 2 فاتورة، وتجاوز 3 سجل."));
    const Json again = recordsWith(queue(), "entity", "invoice");
    // The queue now also holds four invoices without a number; the empty default lets the count
    // pass over them. The remaining two are the sale and the purchase from the first run.
    EXPECT_EQ(std::count_if(again.begin(), again.end(), [](const Json& op) { return op.value("invoiceNumber", "") == "100"; }), 2);
}

// Runs a table of small files against one shop and compares summary, queue and a few fields, then
// repeats an import as a clerk with fewer rights.
TEST_F(InvoiceImportTest, EachInvoiceCheckDropsOrShapesTheInvoice)
{
    openShop(importShop());
    Json held = importShop();
    // One invoice already in the shop, with both a reference and a number, so a duplicate can be
    // found by either. The number is looked for as "s-50" in the file, which shows that case does
    // not matter.
    held["invoices"] = Json::array({Json{{"id", 50}, {"clientRef", "held-ref"}, {"type", "sale"}, {"invoiceNumber", "S-50"}}});
    const QStringList headers = {"رقم الفاتورة", "مرجع الفاتورة", "النوع", "التاريخ", "الحساب", "الصنف", "الوحدة",
                                 "الكمية", "السعر", "الخصم", "المدفوع", "حالة الدفع", "الباركود"};
    // This text means that no invoice was left after the file was checked. It differs from
    // "imported 0, skipped 1", where an invoice passed those checks and was refused when it was to
    // be added to the store.
    const QString none = QStringLiteral("لم أجد فواتير قابلة للاستيراد. تأكد من وجود الأصناف والحسابات والمخازن قبل الاستيراد.");
    struct Case {
        const char* what;
        QList<QStringList> rows;
        QString summary; // empty: "Imported 1 invoices" in Arabic
        // Does two jobs: a value is the expected paidAmount of the one queued invoice, and no
        // value means the queue must hold no invoice. A case that expects an unpaid invoice must
        // therefore say 0.0 and not leave it out.
        std::optional<double> paid{};
        std::optional<int> unitId{};
        // False for a sale to an unknown customer: the invoice comes in, but without a partyId.
        bool withParty = true;
    };
    // Most rows sell 2 at 5, a subtotal of 10. A discount of 11 or a payment of 10.5 exceeds it
    // and drops the invoice. The status "مدفوعة" fills in the total when no amount is written, so
    // with a discount of 1 it gives 9. A written amount goes before the status: 4 stays 4, and
    // "٥٠٫٠", read as 50, is too much. Barcode 999 finds the tea although the name is "x", yet
    // sells base unit 11. In the last case, quantity 0, a missing item and price -1 cost three
    // rows while the fourth still makes the invoice.
    const Case cases[] = {
        {"discount above the subtotal", {{"1", "", "بيع", "", "أحمد", "شاي", "", "2", "5", "11", "", "", ""}}, none},
        {"paid above the total", {{"1", "", "بيع", "", "أحمد", "شاي", "", "2", "5", "", "10.5", "", ""}}, none},
        {"paid status, no paid amount", {{"1", "", "بيع", "", "أحمد", "شاي", "", "2", "5", "1", "", "مدفوعة", ""}}, {}, 9.0},
        {"status in capitals", {{"1", "", "بيع", "", "أحمد", "شاي", "", "2", "5", "", "", "PAID", ""}}, {}, 10.0},
        {"a written amount wins", {{"1", "", "بيع", "", "أحمد", "شاي", "", "2", "5", "", "٥٠٫٠", "مدفوعة", ""}}, none},
        {"a written amount below the total", {{"1", "", "بيع", "", "أحمد", "شاي", "", "2", "5", "", "4", "مدفوعة", ""}}, {}, 4.0},
        {"purchase from an unknown supplier", {{"1", "", "شراء", "", "Nobody", "أرز", "", "1", "5", "", "", "", ""}}, none},
        {"sale to an unknown customer, paid", {{"1", "", "بيع", "", "Nobody", "شاي", "", "1", "5", "", "5", "", ""}}, {}, 5.0, std::nullopt, false},
        {"sale to an unknown customer on credit, refused by the store",
         {{"1", "", "بيع", "", "Nobody", "شاي", "", "1", "5", "", "", "", ""}}, QStringLiteral("تم استيراد 0 فاتورة، وتجاوز 1 سجل.")},
        {"a carton's barcode sells the base unit", {{"1", "", "بيع", "", "أحمد", "x", "", "1", "5", "", "", "", "999"}}, {}, 0.0, 11},
        {"a unit name the item lacks", {{"1", "", "بيع", "", "أحمد", "أرز", "كرتونة", "1", "5", "", "", "", ""}}, none},
        {"a reference the shop holds", {{"", "held-ref", "بيع", "", "أحمد", "شاي", "", "1", "5", "", "", "", ""}}, none},
        {"a number the shop holds", {{"s-50", "", "بيع", "", "أحمد", "شاي", "", "1", "5", "", "", "", ""}}, none},
        {"invalid rows are counted",
         {{"1", "", "بيع", "", "أحمد", "شاي", "", "0", "5", "", "", "", ""},
          {"1", "", "بيع", "", "أحمد", "", "", "1", "5", "", "", "", ""},
          {"1", "", "بيع", "", "أحمد", "شاي", "", "1", "-1", "", "", "", ""},
          {"1", "", "بيع", "", "أحمد", "شاي", "", "1", "5", "", "", "", ""}},
         QStringLiteral("تم استيراد 1 فاتورة، وتجاوز 3 سجل."), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The shop is put back for each case; otherwise invoice "1" of an earlier case would
        // already be held and the next one would be skipped as a duplicate.
        resetShop(held);
        importConfirmed(oneSheet(headers, c.rows));
        ASSERT_EQ(snacks.size(), 1);
        EXPECT_EQ(snacks[0], c.summary.isEmpty() ? QStringLiteral("تم استيراد 1 فاتورة.") : c.summary);
        const Json invoices = recordsWith(queue(), "entity", "invoice");
        // Stops the test on a wrong count before the code below indexes the first invoice.
        ASSERT_EQ(invoices.size(), c.paid ? 1u : 0u);
        if (!c.paid)
            continue;
        EXPECT_EQ(invoices[0]["paidAmount"], *c.paid);
        EXPECT_EQ(invoices[0].contains("partyId"), c.withParty);
        if (c.unitId) {
            EXPECT_EQ(invoices[0]["items"][0]["productUnitId"], *c.unitId);
        }
    }

    // Rights: a clerk who may only buy skips the sale of the file.
    Json clerk = staff(Json{{"canAccessStoreManagement", true}, {"canCreateStorePurchases", true}});
    // The id must equal kUser, since the shop and the queue of this test are stored under it.
    clerk["id"] = 7;
    signIn(clerk);
    // Reloads the screen after the change of user, so that the import runs with the clerk's rights
    // and not the owner's.
    await(screen->load());
    resetShop(importShop());
    // Both invoices are paid in full and name known parties and items, so the missing right to
    // sell is what separates them. The sale counts as a skipped record and the purchase goes
    // through.
    importConfirmed(oneSheet(headers, {{"1", "", "بيع", "", "أحمد", "شاي", "", "1", "5", "", "5", "", ""},
                                       {"2", "", "شراء", "2023-05-01", "Omar Trading", "أرز", "", "1", "5", "", "5", "", ""}}));
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0], QStringLiteral("تم استيراد 1 فاتورة، وتجاوز 1 سجل."));
    ASSERT_EQ(recordsWith(queue(), "entity", "invoice").size(), 1u);
    EXPECT_EQ(recordsWith(queue(), "entity", "invoice")[0]["invoiceType"], "purchase");
}

// A synced shop holding a purchase paid by bank, a part-paid sale and a payment on account.
Json shopWithHistory()
{
    Json shop = importShop();
    // A second method, used by the purchase and its payment. Its sort order of 1 must survive the
    // round trip.
    shop["paymentMethods"].push_back(Json{{"id", "m2"}, {"clientRef", "mb-2"}, {"name", "Bank"}, {"isActive", true}, {"sortOrder", 1}});
    // The figures agree with the payments below: S-1 is 3 x 5 = 15 with 10 paid and 5 due, P-1 is
    // 10 x 4 = 40 and fully paid. This lets the test rebuild the balances from payment rows alone.
    shop["invoices"] = Json::parse(R"([
      {"id": 501, "clientRef": "inv-s1", "invoiceNumber": "S-1", "type": "sale", "occurredAt": "2024-02-02T10:00:00.000",
       "partyId": "c1", "partyName": "أحمد", "warehouseId": "w1", "warehouseName": "الرئيسي", "subtotal": 15, "discount": 0,
       "total": 15, "paidAmount": 10, "dueAmount": 5, "paymentMethodName": "كاش", "paymentStatus": "partial", "notes": "",
       "items": [{"productId": 1, "productUnitId": 11, "productName": "شاي", "unitName": "حبة", "quantity": 3, "unitPrice": 5, "lineTotal": 15}]},
      {"id": 500, "clientRef": "inv-p1", "invoiceNumber": "P-1", "type": "purchase", "occurredAt": "2024-02-01T09:00:00.000",
       "partyId": "s1", "partyName": "Omar Trading", "warehouseId": "w1", "warehouseName": "الرئيسي", "subtotal": 40, "discount": 0,
       "total": 40, "paidAmount": 40, "dueAmount": 0, "paymentMethodName": "Bank", "paymentStatus": "paid", "notes": "",
       "items": [{"productId": 2, "productUnitId": 21, "productName": "أرز", "unitName": "قطعة", "quantity": 10, "unitPrice": 4, "lineTotal": 40}]}])");
    // Two payments belong to invoices, 10 in for S-1 and 40 out for P-1. The third names a
    // customer but no invoice, so it must come back without changing what either invoice owes.
    shop["payments"] = Json::parse(R"([
      {"id": 900, "clientRef": "pay-3", "partyId": "c1", "partyName": "أحمد", "direction": "in", "method": "كاش", "amount": 5,
       "occurredAt": "2024-02-03T08:00:00.000", "reference": "", "notes": "on account"},
      {"id": 901, "clientRef": "pay-2", "invoiceId": 501, "invoiceNumber": "S-1", "partyName": "أحمد", "direction": "in",
       "method": "كاش", "amount": 10, "occurredAt": "2024-02-02T10:00:00.000", "reference": "R-2", "notes": ""},
      {"id": 902, "clientRef": "pay-1", "invoiceId": 500, "invoiceNumber": "P-1", "partyName": "Omar Trading", "direction": "out",
       "method": "Bank", "amount": 40, "occurredAt": "2024-02-01T09:00:00.000", "reference": "", "notes": ""}])");
    return shop;
}

// Takes the shop through the real export and back: built as a workbook, encoded to xlsx bytes,
// read again and given to the importer's header scoring. What the importer sees is thus what a
// saved file would hold, not the JSON it came from.
PickedSpreadsheet exportedWorkbook(const Json& shop)
{
    const AppLocalizer texts(QLocale(QLocale::Arabic));
    // All three export rights are granted, so the workbook is not cut down by missing rights and
    // holds the payments the test looks for.
    const QByteArray bytes = store_workbook::build(shop, StoreWorkbookRights{true, true, true}, texts).encode();
    return spreadsheet::fromSheets(XlsxReader::read(bytes), invoice_import::invoiceHeaderScore);
}

// Exports a shop with history, imports it into one that has the same items, warehouses and parties
// but no invoices, and compares record by record. A second import of the same workbook must then
// find nothing to add.
TEST_F(InvoiceImportTest, AnExportedStoreReadsBackWithItsPaymentsAndOnlyOnce)
{
    const Json source = shopWithHistory();
    Json empty = importShop();
    // Without methods of its own, the shop must take "كاش" and "Bank" from the workbook before the
    // payments can refer to them.
    empty["paymentMethods"] = Json::array();
    openShop(empty);
    resetShop(empty);
    store_import::ImportOptions options;
    // Confirmation is left unset here, so the question is asked and its sentence on the three
    // payment rows can be checked.
    options.selectedData = exportedWorkbook(source);
    await(invoice_import::importInvoicesFile(screen, options));
    drainEvents();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral(" وسيُعاد بناء أرصدة الفواتير من 3 حركة دفع في المصنف.")))
        << questions[0].toStdString();
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0], QStringLiteral("تم استيراد 2 فاتورة و3 دفعة."));

    const Json ops = queue();
    // The methods keep the references of the source shop instead of getting new ones, so a method
    // is still the same record after the round trip.
    const Json methods = recordsWith(ops, "entity", "payment_method");
    ASSERT_EQ(methods.size(), 2u);
    EXPECT_EQ(methods[0]["clientRef"], "mc-1");
    EXPECT_EQ(methods[1]["clientRef"], "mb-2");
    EXPECT_EQ(methods[1]["sortOrder"], 1);
    // If an invoice brought its paid amount along as well, the money would count twice: S-1 would
    // have 10 from the invoice and 10 from its payment, more than its total of 15.
    for (const Json& invoice : recordsWith(ops, "entity", "invoice"))
        EXPECT_EQ(invoice["paidAmount"], 0.0) << "balances come from the payment rows";

    // The working snapshot already shows the queued records, though the server has accepted none
    // of them, so the rebuilt balances can be read here.
    const Json restored = working();
    for (const Json& original : source["invoices"]) {
        SCOPED_TRACE(original["invoiceNumber"].get<std::string>());
        // Records are matched by clientRef, as neither their position nor their id is expected to
        // survive the import.
        const auto match = std::find_if(restored["invoices"].begin(), restored["invoices"].end(),
                                        [&](const Json& invoice) { return invoice["clientRef"] == original["clientRef"]; });
        ASSERT_NE(match, restored["invoices"].end());
        for (const char* key : {"invoiceNumber", "type", "partyName", "warehouseName", "total", "paidAmount", "dueAmount", "paymentStatus"})
            EXPECT_TRUE(sameValue((*match)[key], original[key])) << key << ": " << json::compact((*match)[key]);
        ASSERT_EQ((*match)["items"].size(), original["items"].size());
        // Compared as doubles, so an id or quantity written as text or with a decimal part still
        // equals the original number.
        for (const char* key : {"productId", "productUnitId", "quantity", "unitPrice"})
            EXPECT_EQ(json::toDouble((*match)["items"][0][key]), json::toDouble(original["items"][0][key])) << key;
    }
    ASSERT_EQ(restored["payments"].size(), 3u);
    for (const Json& original : source["payments"]) {
        const auto match = std::find_if(restored["payments"].begin(), restored["payments"].end(),
                                        [&](const Json& payment) { return payment["clientRef"] == original["clientRef"]; });
        ASSERT_NE(match, restored["payments"].end()) << original["clientRef"];
        for (const char* key : {"direction", "method", "amount", "notes", "reference"})
            EXPECT_TRUE(sameValue((*match)[key], original[key])) << key << ": " << json::compact((*match)[key]);
    }

    // The same workbook again changes nothing.
    snacks.clear();
    Clock::advance(std::chrono::seconds(10));
    options.confirmed = true;
    await(invoice_import::importInvoicesFile(screen, options));
    drainEvents();
    // The queue has the same length as after the first run: no invoice, payment or method was
    // added, as their references are already held.
    EXPECT_EQ(queue().size(), ops.size());
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0], QStringLiteral("لم أجد فواتير قابلة للاستيراد. تأكد من وجود الأصناف والحسابات والمخازن قبل الاستيراد."));
}

// Payment rows replace the paid amounts written on the invoices, so a partial set would leave
// wrong balances. The runs below show when the rows are used, when they are left out as a whole,
// and how a used row finds its invoice, party and method.
TEST_F(InvoiceImportTest, PaymentRowsAreRestoredAllOrNothing)
{
    openShop(importShop());
    const QStringList lineTitles = {"رقم الفاتورة", "النوع", "الحساب", "الصنف", "الكمية", "السعر", "المدفوع"};
    const QStringList paymentTitles = {"رقم الفاتورة", "الحساب", "الاتجاه", "طريقة الدفع", "المبلغ", "التاريخ"};
    const QStringList methodTitles = {"اسم الطريقة", "الترتيب", "نشطة"};
    // Builds a workbook of invoice lines and payments. The methods sheet is added only when it has
    // rows, so an empty list stands for a file without such a sheet.
    const auto workbook = [&](const QList<QStringList>& lines, const QList<QStringList>& payments,
                              const QList<QStringList>& methods) {
        QList<std::pair<QString, QList<QStringList>>> sheets = {{QStringLiteral("Lines"), QList<QStringList>{lineTitles} + lines},
                                                                {QStringLiteral("Payments"), QList<QStringList>{paymentTitles} + payments}};
        if (!methods.isEmpty())
            sheets.append({QStringLiteral("Methods"), QList<QStringList>{methodTitles} + methods});
        return spreadsheet::fromSheets(sheets, invoice_import::invoiceHeaderScore);
    };
    // 2 x 10 = 20, written as fully paid. The 20 serves as a marker below: it stays when the
    // payment rows are left out and becomes 0 when they are used.
    const QList<QStringList> purchase7 = {{"7", "شراء", "Omar Trading", "أرز", "2", "10", "20"}};

    // One unknown method: no payment row comes in, the written paid amount holds.
    resetShop(importShop());
    // "كاش" is known to the shop and "Visa" is not. The good row is held back with the other one,
    // and the summary mentions neither payments nor skipped records.
    importConfirmed(workbook(purchase7, {{"7", "", "قبض", "كاش", "5", ""}, {"7", "", "قبض", "Visa", "5", ""}}, {}));
    EXPECT_EQ(snacks.value(0), QStringLiteral("تم استيراد 1 فاتورة."));
    EXPECT_EQ(recordsWith(queue(), "entity", "invoice")[0]["paidAmount"], 20.0);
    EXPECT_TRUE(recordsWith(queue(), "entity", "payment").empty());

    // A switched-off method of the methods table is neither created nor known.
    resetShop(importShop());
    // "لا" in the last column marks the method as inactive. The shop does not have "آجل" either,
    // so the payment row names an unknown method and is left out.
    importConfirmed(workbook(purchase7, {{"7", "", "قبض", "آجل", "5", ""}}, {{"آجل", "1", "لا"}}));
    EXPECT_TRUE(recordsWith(queue(), "entity", "payment_method").empty());
    EXPECT_TRUE(recordsWith(queue(), "entity", "payment").empty());

    // "قبض" for number 7 with only a purchase 7: linked to it, direction kept. Two equal rows get
    // different references; a row whose invoice was not imported fails and is counted.
    resetShop(importShop());
    // The shop has no item "قهوة", so sale 8 cannot come in, and the payment for it below has no
    // invoice to attach to.
    const QList<QStringList> lines = purchase7 + QList<QStringList>{{"8", "بيع", "أحمد", "قهوة", "1", "5", ""}};
    // The blank method in the last row does not hold back the others, unlike the unknown "Visa"
    // above. The third row has a customer and no number, which makes it a payment on account. The
    // direction is accepted both as "قبض" and as "in".
    const QList<QStringList> payments = {{"7", "", "قبض", "كاش", "5", "2024-01-02"},
                                         {"7", "", "قبض", "كاش", "5", "2024-01-02"},
                                         {"", "أحمد", "in", "Bank", "3", ""},
                                         {"8", "", "in", "", "5", ""}};
    importConfirmed(workbook(lines, payments, {{"Bank", "", "نعم"}}));
    // The two skipped records are sale 8 and its payment.
    EXPECT_EQ(snacks.value(0), QStringLiteral("تم استيراد 1 فاتورة و3 دفعة، وتجاوز 2 سجل."));
    const Json queued = queue();
    ASSERT_EQ(recordsWith(queued, "entity", "payment_method").size(), 1u);
    // The method's reference is hashed from the lower-case name, "bank" for "Bank", so a different
    // spelling in capitals leads to the same method.
    EXPECT_EQ(recordsWith(queued, "entity", "payment_method")[0]["clientRef"], uuid::v5Url(u"store-payment-method:7:bank").toStdString());
    EXPECT_EQ(recordsWith(queued, "entity", "payment_method")[0]["sortOrder"], 1) << "the table held the shop's one method";
    // The written 20 gives way to the two payment rows of 5 that are queued for this invoice.
    EXPECT_EQ(recordsWith(queued, "entity", "invoice")[0]["paidAmount"], 0.0);
    const Json paid = recordsWith(queued, "entity", "payment");
    ASSERT_EQ(paid.size(), 3u);
    const std::string purchaseRef = uuid::v5Url(u"store-invoice-import:7:purchase:7").toStdString();
    EXPECT_EQ(paid[0]["invoiceClientRef"], purchaseRef);
    EXPECT_EQ(paid[0]["direction"], "in");
    // The name ends in a running number, 0 for the first and 1 for its twin, so two equal payments
    // stay two records while a repeated import yields the same pair of references.
    EXPECT_EQ(paid[0]["clientRef"], uuid::v5Url(u"store-payment-import:7:7:in:2024-01-02:5.0:كاش:0").toStdString());
    EXPECT_EQ(paid[1]["clientRef"], uuid::v5Url(u"store-payment-import:7:7:in:2024-01-02:5.0:كاش:1").toStdString());
    EXPECT_EQ(paid[2]["partyId"], "c1");
    // The method was created by this same import and has no id from the server yet, so the payment
    // points to it by clientRef.
    EXPECT_EQ(paid[2]["paymentMethodClientRef"], uuid::v5Url(u"store-payment-method:7:bank").toStdString());
    EXPECT_FALSE(paid[2].contains("invoiceClientRef"));

    // Without the profits right the payment rows are never restored.
    Json clerk = staff(Json{{"canAccessStoreManagement", true}, {"canCreateStorePurchases", true}, {"canManageStoreDebts", true}});
    clerk["id"] = 7;
    signIn(clerk);
    await(screen->load());
    resetShop(importShop());
    // The method "كاش" is known and the row matches purchase 7, so the user's rights are what keep
    // the payment out. The written 20 stays on the invoice.
    importConfirmed(workbook(purchase7, {{"7", "", "قبض", "كاش", "5", ""}}, {}));
    EXPECT_EQ(snacks.value(0), QStringLiteral("تم استيراد 1 فاتورة."));
    EXPECT_EQ(recordsWith(queue(), "entity", "invoice")[0]["paidAmount"], 20.0);
}

// Covers a file without rows, a file whose columns are not all recognised, and the English texts.
// The language change comes last because the first check expects Arabic.
TEST_F(InvoiceImportTest, MissingColumnsAskForTheMappingAndAnEmptyFileSaysSo)
{
    openShop(importShop(), owner());
    // The required columns are missing here too, yet the run reports an empty file and does not
    // ask for a mapping.
    importConfirmed(oneSheet({"رقم الفاتورة"}, {}));
    EXPECT_EQ(snacks.value(0), QStringLiteral("ملف الاستيراد فارغ."));

    // No type column: the mapping form opens with the four required keys; leaving it ends the run.
    snacks.clear();
    store_import::ImportOptions options;
    options.selectedData = oneSheet({"Kind", "Item", "Qty", "Price"}, {{"sale", "شاي", "1", "5"}});
    options.confirmed = true;
    // The task is kept instead of awaited, because it cannot finish until the mapping form is
    // closed and the test itself has to close it.
    QCoro::Task<void> run = invoice_import::importInvoicesFile(screen, options);
    store_screen::StoreFormPage* page = nullptr;
    // Looks the form up again on each try, since it appears some turns of the event loop after the
    // start. Waiting for a column box as well makes sure its content is there and not just the
    // page.
    ASSERT_TRUE(waitUntil([&] {
        page = navigator.findChild<store_screen::StoreFormPage*>();
        return page && page->isVisible() && navigator.findChild<QComboBox*>(QStringLiteral("mappingColumn_unit_price"));
    }));
    EXPECT_TRUE(navigator.findChild<QComboBox*>(QStringLiteral("mappingColumn_type")));
    page->close(false);
    // With the form closed the run can end. Waiting for it here keeps it from reaching into the
    // checks below.
    await(std::move(run));
    drainEvents();
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_TRUE(queue().empty());

    // In English, the question and the summary.
    setInterfaceLanguage(screen, QStringLiteral("en"));
    // The titles match without a mapping form this time. The sale has no account column and is
    // paid in full, 1 x 5, so it is not refused as credit to nobody; the return is the one skipped
    // record.
    options.selectedData = oneSheet({"Type", "Item", "Qty", "Price", "Paid", "Invoice No"}, {{"sale", "شاي", "1", "5", "5", "9"},
                                                                                            {"return", "شاي", "1", "5", "", "10"}});
    options.confirmed = false;
    dialogShot = QStringLiteral("store_invoice_import_confirm_en");
    await(invoice_import::importInvoicesFile(screen, options));
    drainEvents();
    // One question in the whole test: the empty file and the abandoned mapping ended before any
    // was asked.
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions[0], QStringLiteral("1 invoices will be added to inventory and accounts. 1 invalid or duplicate rows/invoices were skipped."
                                           " Import opening stock before sales invoices."));
    EXPECT_EQ(snacks.value(0), QStringLiteral("Imported 1 invoices; skipped 1 records."));
}

} // namespace
} // namespace pelvora::test

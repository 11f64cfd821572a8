/*
 * Drives the store screen's invoice and payment forms with key presses, clicks and typed text
 * against a fake service, then checks the form, the local queue and the messages shown. A test
 * first seeds the stored snapshot and shows the screen through openScreen, because the form takes
 * its items, accounts and stock from there. It then opens a form, fills it, saves it and reads
 * back what was queued. Dialogs that open over the form are answered by the answerDialog callback,
 * which must be set before the click that opens them. The snack texts gather in one shared list,
 * so a test with two phases clears it between them.
 */
#include "app/cards/scan/barcode_scanner_dialog.h"
#include "app/core/bidi_text.h"
#include "app/store/service/store_management_service.h"
#include "tests/store/backoffice/store_screen_fixture.h"
#include "tests/support/keys.h"
#include "tests/support/record_lists.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <mutex>

namespace pelvora::test {
namespace {

using store_screen::StoreFormPage;

// Typed one character at a time, as a keyboard (or a keyboard-wedge scanner) does; QTest's own
// helper takes Latin letters only.
void typeText(QWidget* target, const QString& text)
{
    // Key code 0 names no key, so the field has just the event's text to go by, which is what lets
    // Arabic letters through. sendEvent delivers at once, so each letter is handled before the
    // next is sent.
    for (const QChar c : text) {
        QKeyEvent down(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &up);
    }
    // Runs once after the whole text, so work the field put off (such as a refreshed suggestion
    // list) is done before the caller looks.
    drainEvents();
}

// The text of the invoices list at a row (0: the first invoice) and a column.
QString invoiceCell(const RecordList* list, int row, int column) { return rowTexts(list, row).value(column); }

// The tests count on these figures. Tea has 10 in stock with a minimum of 8, so selling 3.5 leaves
// 6.5 and sets off the low stock notice. Rice has none. Invoice S-90 still owes 12.50 (30 less
// 17.50), while P-91 is settled and has no date. Field names are built from the ids: product 1
// with unit 11 gives "qty-1-11".
Json shop()
{
    return Json::parse(R"({
      "workspace": {"name": "متجر النور"},
      "products": [
        {"id": 1, "clientRef": "p-tea", "name": "شاي", "baseUnit": "piece", "defaultSalePrice": 2, "averagePurchaseCost": 1.5,
         "stockQuantity": 10, "minimumStock": 8,
         "units": [{"id": 11, "name": "حبة", "isBase": true, "factorToBase": 1, "barcode": "12345"}],
         "warehouseStocks": [{"warehouseId": "w1", "quantity": 10}]},
        {"id": 2, "clientRef": "p-rice", "name": "Rice", "baseUnit": "kg", "defaultSalePrice": 9, "averagePurchaseCost": 6,
         "stockQuantity": 0, "minimumStock": 5,
         "units": [{"id": 21, "name": "كيلو", "isBase": true, "factorToBase": 1, "barcode": "777"}],
         "warehouseStocks": [{"warehouseId": "w1", "quantity": 0}]}],
      "warehouses": [{"id": "w1", "clientRef": "wr-1", "name": "الرئيسي", "isDefault": true, "isActive": true}],
      "parties": [{"id": "c0", "name": "زبون عام", "type": "customer", "isGeneralCustomer": true},
                  {"id": "s1", "clientRef": "ps-1", "name": "Omar Trading", "type": "supplier"}],
      "paymentMethods": [{"id": "m1", "clientRef": "mc-1", "name": "نقدي", "isActive": true}],
      "invoices": [{"id": 90, "type": "sale", "invoiceNumber": "S-90", "occurredAt": "2026-12-18T10:00:00", "partyName": "Ahmad",
                    "partyId": "c0", "cashierName": "Sami", "total": 30, "paidAmount": 17.5, "dueAmount": 12.5, "paymentMethodName": "نقدي"},
                   {"id": 91, "type": "purchase", "invoiceNumber": "P-91", "partyName": "Omar Trading", "partyId": "s1",
                    "total": 50, "paidAmount": 50, "dueAmount": 0}],
      "payments": [], "debtBookAccounts": [], "summary": {}, "maintenance": {"orders": []}})");
}

// The store screen's fixture over a shop of two items, a general customer and a supplier.
class InvoiceDialogTest : public StoreScreenTest {
protected:
    void SetUp() override
    {
        // The base goes first, as the lines below use the server it provides. A test can answer a
        // path differently later by calling on() again with the same method and path.
        StoreScreenTest::SetUp();
        server->on("GET", "/store-management/snapshot", FakeResponse::json(shop()));
        server->on("GET", "/public-stores/orders/seller", FakeResponse::json(Json{{"orders", Json::array()}}));
        // Unless a test answers it, the service is down for changes: they stay queued.
        server->on("POST", "/store-management/sync", FakeResponse::json(Json{{"message", "offline"}}, 503));
        // The hook looks at answerDialog at the moment a dialog opens, not when the hook is
        // installed, so a test can change or clear the answer at any time. With no answer set, the
        // dialog simply stays open.
        AlertHost::TestHook hook;
        hook.snackShown = [this](const AlertHost::SnackRecord& snack) { snacks.append(snack.text); };
        hook.dialogOpened = [this](QDialog* dialog) {
            if (answerDialog)
                answerDialog(dialog);
        };
        AlertHost::setTestHook(hook);
    }

    void openScreen(Json user, const Json& stored, const QString& language = QStringLiteral("ar"))
    {
        // Read before the user is moved into signIn; after the move the object can no longer be
        // relied on to hold its id.
        const QString id = json::qtext(user["id"]);
        signIn(std::move(user));
        // Both the working and the confirmed snapshot are stored before the screen is built, so it
        // starts from a shop with no local changes in it.
        await(StoreStorage::storeSnapshot(id, stored));
        await(StoreStorage::storeConfirmedSnapshot(id, stored));
        auto* built = new Screen;
        setInterfaceLanguage(built, language);
        navigator.pushPage(built);
        screen = built;
        // The width matters: at 1100 the invoices list is a table, while at 700 it turns into
        // cards, and the cell checks read the table by row and column.
        navigator.resize(1100, 900);
        navigator.show();
        navigator.activateWindow();
        waitIdle();
    }

    // Matches whichever StoreFormPage is on top, so it also returns the payment form or the new
    // product form while one of those is open. It is null when the store screen or the scan page
    // is the current page.
    StoreFormPage* dialog() const { return qobject_cast<StoreFormPage*>(navigator.currentPage()); }

    // Uses EXPECT because a fatal gtest assertion cannot be used in a function that returns a
    // value. If the form never opens, the failure is recorded and null is returned.
    StoreFormPage* openDialog(bool quickSale, const QString& type = QString())
    {
        screen->createInvoice(quickSale, type);
        EXPECT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
        drainEvents();
        return dialog();
    }

    // Searches anew on each call, so it sees widgets the form has rebuilt since. With the default
    // QWidget type a null result means that no widget of any kind has the name; with a narrower
    // type it can also mean that the widget is of another class.
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        return dialog() ? dialog()->findChild<T*>(name) : nullptr;
    }

    // Sends the key to the widget that has the focus, as a keyboard would, and to the current page
    // when nothing has it. Where the focus was left by the previous step therefore decides who
    // receives the key.
    void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : navigator.currentPage();
        QTest::keyClick(target, Qt::Key(key), modifiers);
        drainEvents();
    }

    // Selecting the old text first makes the typed text replace it instead of being added to it.
    // The keys all go to the same widget before events are drained; typeOver is used where the
    // events between keys matter. The ASSERT leaves this helper, not the test that called it.
    void type(const QString& field, const QString& text)
    {
        auto* edit = find<QLineEdit>(field);
        ASSERT_NE(edit, nullptr) << field.toStdString();
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, text);
        drainEvents();
    }

    // Empty both when the label is absent and when it has no text, so comparing with a full
    // sentence covers either case.
    QString statusLine() const
    {
        auto* label = find<QLabel>(QStringLiteral("invoiceStatusLine"));
        return label ? label->text() : QString();
    }

    // Reads the stored queue rather than the form, and keeps the queue's order. Other entities are
    // dropped, so a warehouse queued along with an invoice does not change the count.
    Json queuedInvoices() const
    {
        Json found = Json::array();
        for (const Json& operation : await(StoreManagementService().getPendingOperations(screen->userId())))
            if (operation.value("entity", "") == "invoice")
                found.push_back(operation);
        return found;
    }

    // Looks through the texts recorded since the list was last cleared, including notices no
    // longer visible. A negative check therefore means the text was never shown in that time.
    bool snackSaid(const QString& part) const
    {
        for (const QString& snack : snacks)
            if (snack.contains(part))
                return true;
        return false;
    }

    // Waits for the form to be gone and the synchronisation to be over. That is no proof of a
    // successful save: a refused save and a plain close end here as well, so callers check the
    // queue or the snacks afterwards.
    void waitSaved() { ASSERT_TRUE(waitUntil([&] { return screen && !screen->isInvoiceDialogOpen() && !screen->isSyncing(); })); drainEvents(); }

    // Called for each dialog that opens while it is set. Tests put it back to null once their
    // dialog is answered, or the next dialog would get the same answer.
    std::function<void(QDialog*)> answerDialog;
};

// Sells tea twice, by name and then by barcode, and follows the remaining stock from 10 to 9 to 8.
// The quantity is then typed over as 3.50, which at a price of 2 gives 7.00. The save has to fill
// in the rest itself: the general customer, the one payment method and the full amount as paid.
TEST_F(InvoiceDialogTest, AQuickSaleByBarcodeAndEnterIsQueuedAndShown)
{
    openScreen(owner(), shop());
    press(Qt::Key_F2);
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    drainEvents();
    EXPECT_EQ(find<QLabel>(QStringLiteral("formTitle"))->text(), QStringLiteral("البيع السريع"));
    EXPECT_EQ(find(QStringLiteral("invoiceTypeSale")), nullptr) << "a quick sale has no type switch";
    EXPECT_EQ(find(QStringLiteral("invoiceWarehouse")), nullptr);
    EXPECT_EQ(find(QStringLiteral("invoiceStatus")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("invoiceDiscountFixed"))->text(), QStringLiteral("0.00 ₪"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("invoicePartyLabel"))->text(), QStringLiteral("الزبون (اختياري)"));
    EXPECT_FALSE(dialog()->saveButton()->hasOnPressed()) << "no lines yet";

    press(Qt::Key_F5);
    EXPECT_FALSE(screen->isSyncing()) << "the screen's keys do nothing behind the dialog";
    // F2 opened the quick sale from the screen; inside the form the same key moves the focus to
    // the search field.
    press(Qt::Key_F2);
    ASSERT_EQ(QApplication::focusWidget(), find(QStringLiteral("invoiceSearchField")));
    typeText(QApplication::focusWidget(), QStringLiteral("شا"));
    EXPECT_EQ(find<QListWidget>(QStringLiteral("invoiceSuggestions"))->count(), 1);
    saveScreenshot(navigator.window(), QStringLiteral("invoice_suggestions_ar"));
    // Completes the name begun above. Return then adds the item and empties the field, so the next
    // code can be typed without touching the focus.
    typeText(QApplication::focusWidget(), QStringLiteral("ي"));
    press(Qt::Key_Return);
    EXPECT_EQ(statusLine(), QStringLiteral("أضيف ") + isolate("شاي") + QStringLiteral(" للفاتورة • المتبقي 9.0"));
    EXPECT_EQ(QApplication::focusWidget(), find(QStringLiteral("invoiceSearchField"))) << "the field keeps the keys";
    EXPECT_TRUE(find<QLineEdit>(QStringLiteral("invoiceSearchField"))->text().isEmpty());
    // The barcode belongs to unit 11 of the same tea, so it raises the existing line from 1 to 2
    // instead of adding a second one.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
    press(Qt::Key_Return);
    EXPECT_EQ(statusLine(), QStringLiteral("أضيف ") + isolate("شاي") + QStringLiteral(" للفاتورة • المتبقي 8.0"));
    ASSERT_EQ(find<QLineEdit>(QStringLiteral("qty-1-11"))->text(), QStringLiteral("2.0")) << "one line, one more";
    // A text that matches nothing leaves the status line at the last item added, which is why the
    // same sentence is expected again.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("nothing"));
    press(Qt::Key_Return);
    EXPECT_EQ(statusLine(), QStringLiteral("أضيف ") + isolate("شاي") + QStringLiteral(" للفاتورة • المتبقي 8.0")) << "no match, no suggestion: nothing";

    type(QStringLiteral("qty-1-11"), QStringLiteral("3.50"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("qty-1-11"))->text(), QStringLiteral("3.50")) << "the typed text stays as typed";
    EXPECT_EQ(find<QLabel>(QStringLiteral("total-1-11"))->text(), QStringLiteral("7.00 ₪"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("summaryTotal"))->text(), QStringLiteral("7.00 ₪"));
    saveScreenshot(navigator.window(), QStringLiteral("invoice_quick_sale_ar"));
    press(Qt::Key_F6);
    waitSaved();

    const Json queued = queuedInvoices();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]["quickSale"], true);
    EXPECT_EQ(queued[0]["paidAmount"], 7.0);
    EXPECT_EQ(queued[0]["paymentMethodId"], "m1");
    EXPECT_EQ(queued[0]["partyName"], "زبون عام");
    ASSERT_EQ(queued[0]["items"].size(), 1u);
    EXPECT_EQ(queued[0]["items"][0]["quantity"], 3.5);
    EXPECT_TRUE(snackSaid(QStringLiteral("أصبح منخفضًا: ") + isolate("شاي"))) << "10 less 3.5 is under the minimum of 8";

    // The notice's action leads to the stock alerts.
    QWidget* snack = navigator.window()->findChild<QWidget*>(QStringLiteral("pelveraSnackBar"));
    ASSERT_NE(snack, nullptr);
    snack->findChild<QAbstractButton*>(QStringLiteral("snackAction"))->click();
    drainEvents();
    EXPECT_EQ(screen->currentTab(), Screen::Inventory);
    EXPECT_EQ(screen->inventoryStockFilter(), QStringLiteral("all"));

    // The notice's action has moved the screen to the inventory, so the invoices tab must be
    // chosen before its table can be found. The two invoices of the shop and the new sale make
    // three.
    press(Qt::Key_4, Qt::AltModifier);
    ASSERT_EQ(screen->snapshot()["invoices"].size(), 3u);
    const RecordList* table = shownRecordList(screen, QStringLiteral("invoicesTable"));
    ASSERT_NE(table, nullptr);
    // The fake service answers changes with 503 here, so the sale is still waiting in the queue
    // when the table is read.
    EXPECT_EQ(invoiceCell(table, 0, 10), QStringLiteral("Local - pending sync")) << "the new invoice first";
    EXPECT_EQ(invoiceCell(table, 0, 6), QStringLiteral("7.00 ₪"));
    saveScreenshot(navigator.window(), QStringLiteral("invoice_tab_ar"));
}

// Takes one tea at a typed price of 10 through the payment states: 4 paid leaves 6 due, and a debt
// leaves all 10 due. Switching to a purchase then drops the customer and puts the average cost of
// 1.50 in place of the typed price.
TEST_F(InvoiceDialogTest, APurchaseSwitchesTypeAccountAndPricesAndSavesWithTheSupplier)
{
    openScreen(owner(), shop(), QStringLiteral("en"));
    openDialog(false);
    EXPECT_EQ(find<QLabel>(QStringLiteral("formTitle"))->text(), QStringLiteral("POS - Sale invoice"));
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("invoicePartyButton"))->text(), QStringLiteral("زبون عام"));
    find<QLineEdit>(QStringLiteral("invoiceSearchField"))->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
    press(Qt::Key_Return);
    type(QStringLiteral("price-1-11"), QStringLiteral("10"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("summarySubtotal"))->text(), QStringLiteral("10.00 ₪"));

    // The status decides the fields: a part paid asks for the amount, a debt for no method.
    const auto status = [&](const QString& value) {
        auto* box = find<QComboBox>(QStringLiteral("invoiceStatus"));
        // Setting the index from code does not emit activated, which Qt keeps for a choice made by
        // the user, so the signal is emitted by hand for the form to react.
        box->setCurrentIndex(box->findData(value));
        emit box->activated(box->currentIndex());
        drainEvents();
    };
    status(QStringLiteral("partial"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("invoicePartyLabel"))->text(), QStringLiteral("Customer required for a balance due"));
    type(QStringLiteral("invoicePaidAmount"), QStringLiteral("4"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("summaryDue"))->text(), QStringLiteral("6.00 ₪"));
    status(QStringLiteral("debt"));
    EXPECT_EQ(find(QStringLiteral("invoicePaidAmount")), nullptr);
    EXPECT_EQ(find(QStringLiteral("invoicePaymentMethod")), nullptr);
    EXPECT_EQ(find<QLabel>(QStringLiteral("summaryDue"))->text(), QStringLiteral("10.00 ₪"));
    status(QStringLiteral("paid"));
    EXPECT_NE(find(QStringLiteral("invoicePaymentMethod")), nullptr);

    find<QAbstractButton>(QStringLiteral("invoiceTypePurchase"))->click();
    drainEvents();
    EXPECT_EQ(find<QAbstractButton>(QStringLiteral("invoicePartyButton"))->text(), QStringLiteral("Tap to choose"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("price-1-11"))->text(), QStringLiteral("1.50")) << "the typed price is replaced";
    EXPECT_NE(find(QStringLiteral("sale-1-11")), nullptr) << "the owner sets the future sale price";
    EXPECT_NE(find(QStringLiteral("invoiceManualItem")), nullptr);
    EXPECT_FALSE(dialog()->saveButton()->hasOnPressed()) << "a purchase needs its supplier";

    // The supplier comes from the picker: the first row of the offered accounts.
    answerDialog = [](QDialog* sheet) {
        // An ASSERT in here leaves the callback alone; the test goes on and then fails at the wait
        // for the supplier's name.
        auto* list = sheet->findChild<QListWidget*>(QStringLiteral("pickerList"));
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->count(), 1) << "suppliers only";
        saveScreenshot(sheet->window(), QStringLiteral("invoice_supplier_picker_en"));
        // Emitting the signal stands in for a mouse click on the row, with no need for its
        // position on screen.
        emit list->itemClicked(list->item(0));
    };
    find<QAbstractButton>(QStringLiteral("invoicePartyButton"))->click();
    // The button takes the supplier's name once the picker has handed its choice back, so this
    // wait also shows that the choice has reached the form.
    ASSERT_TRUE(waitUntil([&] { return find<QAbstractButton>(QStringLiteral("invoicePartyButton"))->text() == QStringLiteral("Omar Trading"); }));
    answerDialog = nullptr;
    ASSERT_TRUE(dialog()->saveButton()->hasOnPressed());
    saveScreenshot(navigator.window(), QStringLiteral("invoice_purchase_en"));
    // Ctrl+Return saves the form just as F6 does in the other tests.
    press(Qt::Key_Return, Qt::ControlModifier);
    waitSaved();
    const Json queued = queuedInvoices();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]["invoiceType"], "purchase");
    EXPECT_EQ(queued[0]["partyId"], "s1");
    EXPECT_EQ(queued[0]["partyClientRef"], "ps-1");
    EXPECT_EQ(queued[0]["items"][0]["unitPrice"], 1.5);
    EXPECT_EQ(queued[0]["items"][0]["salePrice"], 2.0);
}

// A refused save closes the form, queues nothing and gives the reason in a snack. One Rice with an
// average cost of 6 gets a discount of 50, which the form accepts and the save turns down. The
// stock notice must stay away, since it would report a change that never took place.
TEST_F(InvoiceDialogTest, ARefusedSaveTellsWhyAndNamesNoStock)
{
    openScreen(owner(), shop());
    openDialog(false, QStringLiteral("purchase"));
    find<QLineEdit>(QStringLiteral("invoiceSearchField"))->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("777"));
    press(Qt::Key_Return);
    ASSERT_EQ(statusLine(), QStringLiteral("أضيف ") + isolate("Rice") + QStringLiteral(" للفاتورة • المتبقي 0")) << "a purchase is not held to the stock";
    answerDialog = [](QDialog* sheet) { emit sheet->findChild<QListWidget*>(QStringLiteral("pickerList"))->itemClicked(
                                           sheet->findChild<QListWidget*>(QStringLiteral("pickerList"))->item(0)); };
    find<QAbstractButton>(QStringLiteral("invoicePartyButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return find<QAbstractButton>(QStringLiteral("invoicePartyButton"))->text() == QStringLiteral("Omar Trading"); }));
    answerDialog = nullptr;
    type(QStringLiteral("invoiceDiscount"), QStringLiteral("50"));
    ASSERT_TRUE(dialog()->saveButton()->hasOnPressed()) << "the dialog lets a purchase discount pass";
    press(Qt::Key_F6);
    waitSaved();
    EXPECT_TRUE(queuedInvoices().empty());
    EXPECT_TRUE(snackSaid(QStringLiteral("تعذر حفظ الفاتورة: ")));
    EXPECT_FALSE(snackSaid(QStringLiteral("أصبح منخفضًا"))) << "nothing was saved, so no stock changed";
}

// A staff sale counts once the service lists its operation as applied. The first sale is
// acknowledged and leaves the queue; the second gets a successful reply that does not name it, so
// it stays queued and blocks a further sale.
TEST_F(InvoiceDialogTest, AStaffSaleWaitsForTheServiceAndAnUnconfirmedOneBlocksTheNext)
{
    // The flag is shared by the test and the service's handler, which may run while the test does,
    // so both sides take the lock to touch it.
    std::mutex mutex;
    bool acknowledge = true;
    server->on("POST", "/store-management/sync", FakeService::Handler([&](const FakeRequest& request) {
        const Json operation = request.json()["operations"][0];
        Json body = shop();
        // A name found nowhere else: seeing it as the screen's title shows that the reply was
        // taken over, not just received.
        body["workspace"]["name"] = "from the service";
        body["applied"] = Json::array();
        std::lock_guard lock(mutex);
        // Without the opId in "applied" the reply is still a 200 with a full snapshot, so the
        // second sale tests the missing confirmation and not a failed request.
        if (acknowledge)
            body["applied"].push_back({{"opId", operation["opId"]}});
        return FakeResponse::json(body);
    }));
    openScreen(staff(Json{{"canAccessStoreManagement", true}, {"canCreateStoreSales", true}, {"canCreateStorePurchases", true}}), shop());
    openDialog(false, QStringLiteral("sale"));
    find<QLineEdit>(QStringLiteral("invoiceSearchField"))->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
    press(Qt::Key_Return);
    EXPECT_EQ(find<QLabel>(QStringLiteral("price-1-11"))->text(), QStringLiteral("2.00 ₪")) << "staff cannot change the price";
    press(Qt::Key_F6);
    waitSaved();
    EXPECT_TRUE(snackSaid(QStringLiteral("جارٍ تأكيد الفاتورة من الخادم قبل اعتماد البيع…")));
    // A dismissed notice may still exist as a hidden widget, so its visibility is checked rather
    // than whether it can be found.
    for (QWidget* snack : navigator.window()->findChildren<QWidget*>(QStringLiteral("pelveraSnackBar")))
        EXPECT_FALSE(snack->isVisible()) << "the confirmation notice goes once the service took the sale";
    EXPECT_TRUE(queuedInvoices().empty());
    EXPECT_EQ(screen->title(), QStringLiteral("from the service"));
    EXPECT_FALSE(snackSaid(QStringLiteral("تعذر حفظ الفاتورة")));
    // The service's reply carries a cost of 1.5 for this item, so the null comes from the app
    // holding it back from staff.
    EXPECT_TRUE(screen->snapshot()["products"][0]["averagePurchaseCost"].is_null()) << "kept redacted";

    {
        std::lock_guard lock(mutex);
        acknowledge = false;
    }
    // The first sale's texts go, so that the failure message found below must belong to the second
    // sale.
    snacks.clear();
    openDialog(false, QStringLiteral("sale"));
    find<QLineEdit>(QStringLiteral("invoiceSearchField"))->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
    press(Qt::Key_Return);
    press(Qt::Key_F6);
    waitSaved();
    EXPECT_TRUE(snackSaid(QStringLiteral("تعذر حفظ الفاتورة: ")));
    ASSERT_EQ(queuedInvoices().size(), 1u) << "the unconfirmed sale stays queued";
    EXPECT_EQ(queuedInvoices()[0]["requiresServerApproval"], true);

    snacks.clear();
    AlertHost::resetForTesting();
    // Called directly because openDialog expects a form to appear, and here none may. The snack is
    // awaited first; checking for a missing form straight away would pass before the guard had
    // decided.
    screen->createInvoice(false, QStringLiteral("sale"));
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_TRUE(snackSaid(QStringLiteral("هناك عملية بيع لم يؤكدها الخادم بعد.")));
    EXPECT_EQ(dialog(), nullptr) << "the guard opens no dialog";
    EXPECT_FALSE(screen->isInvoiceDialogOpen());
    ASSERT_NE(openDialog(false, QStringLiteral("purchase")), nullptr) << "a purchase opens normally";
    dialog()->close(false);
    waitSaved();
}

// The guard against a second unconfirmed staff sale reads the queue strictly: when the key cannot be
// had, the queue is not taken as empty and no sale form opens beside the queued sale.
TEST_F(InvoiceDialogTest, TheStaffSaleGuardRefusesWhenTheQueueCannotBeRead)
{
    openScreen(staff(Json{{"canAccessStoreManagement", true}, {"canCreateStoreSales", true}}), shop());
    const Json queued = Json::array({Json{{"opId", "op-1"}, {"entity", "invoice"}, {"invoiceType", "sale"}, {"clientRef", "inv-1"}}});
    // The unconfirmed sale is put straight into storage while the key can still be read. The
    // failure is switched on afterwards, so it hits the guard's read and not this setup.
    await(StoreStorage::storePendingOperations(screen->userId(), queued));
    fakes.secureStorage->failReads(FakeSecureStorage::noAnswerError, StoreStorage::kKeyEntry);
    screen->createInvoice(false, QStringLiteral("sale"));
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_TRUE(snackSaid(QStringLiteral("تعذر حفظ الفاتورة: ") + StoreStorage::persistError())) << snacks.join('|').toStdString();
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(screen->isInvoiceDialogOpen());
    // With the key readable again, a strict read returns the very same queue: the refusal neither
    // emptied nor rewrote it.
    fakes.secureStorage->recover();
    EXPECT_EQ(await(StoreStorage::getPendingOperations(screen->userId(), StoreStorage::Read::Strict)), queued);
}

// A manual item must have a name before it is taken, and a scanner closed without a result must
// leave the lines alone. The one "Pen" line added here is counted again after the scanner has
// closed, and is then saved.
TEST_F(InvoiceDialogTest, ManualItemsAndTheScannerAddOnlyWhatTheyShould)
{
    openScreen(owner(), shop(), QStringLiteral("en"));
    openDialog(true);
    answerDialog = [](QDialog* form) {
        QPointer<QDialog> guard(form);
        // The hook fires while the dialog is still opening, so the work is put off to the next
        // turn of the event loop. The timer is tied to the form and the guard is checked, as the
        // form may be gone by then.
        QTimer::singleShot(0, form, [guard] {
            if (!guard)
                return;
            auto* add = guard->findChild<PelveraButton*>(QStringLiteral("manualAdd"));
            add->click();
            drainEvents();
            // The first click has no name to work with, so the form must still be open with its
            // error shown; after the drain that has to be checked before the form is used again.
            ASSERT_TRUE(guard);
            EXPECT_EQ(guard->findChild<QLabel*>(QStringLiteral("manualNameError"))->text(), QStringLiteral("Enter an item name."));
            guard->findChild<QLineEdit*>(QStringLiteral("manualName"))->setText(QStringLiteral("Pen"));
            guard->findChild<QLineEdit*>(QStringLiteral("manualPrice"))->setText(QStringLiteral("4"));
            auto* unit = guard->findChild<QComboBox*>(QStringLiteral("manualUnit"));
            // The unit is found by its code, kept as the entry's data, so the test does not depend
            // on the order or wording of the list.
            unit->setCurrentIndex(unit->findData(QStringLiteral("kg")));
            add->click();
        });
    };
    find<PelveraButton>(QStringLiteral("invoiceManualItem"))->click();
    ASSERT_TRUE(waitUntil([&] { return statusLine() == QStringLiteral("The item was added and will be created when the invoice is saved."); }));
    auto* unit = dialog()->findChild<QLabel*>(QStringLiteral("lineUnit"));
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(unit->text(), QStringLiteral("kg")) << "a manual line shows its unit code";

    // No camera on this desktop: the scanner shows its error state and closing it adds nothing.
    StoreFormPage* invoice = dialog();
    answerDialog = nullptr;
    press(Qt::Key_F4);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() && navigator.currentPage()->objectName() == QStringLiteral("storeScanPage"); }));
    auto* scanner = navigator.currentPage()->findChild<BarcodeScannerDialog*>();
    ASSERT_NE(scanner, nullptr);
    drainEvents();
    saveScreenshot(navigator.window(), QStringLiteral("invoice_scan_page_en"));
    scanner->findChild<QAbstractButton*>(QStringLiteral("closeButton"))->click();
    // Compared with the pointer kept before the scan: the same form has to come back, with its
    // line, not a new one.
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == invoice; }));
    drainEvents();
    EXPECT_EQ(dialog()->findChildren<QLabel*>(QStringLiteral("lineUnit")).size(), 1);
    answerDialog = nullptr;
    press(Qt::Key_F6);
    waitSaved();
    const Json queued = queuedInvoices();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_TRUE(snackSaid(QStringLiteral("Out of stock: ") + isolate("Pen"))) << "a quick sale's unlisted item is sold below stock";
}

// With no warehouse in the shop and the service out of reach, saving a purchase queues the main
// warehouse first and then the invoice that refers to it. The order matters because the invoice
// knows the warehouse by its client reference alone, so the warehouse has to be created first.
TEST_F(InvoiceDialogTest, OfflineWithoutAWarehouseTheMainOneIsQueuedFirstAndNothingSynchronises)
{
    Json bare = shop();
    bare["warehouses"] = Json::array();
    bare["products"][0]["warehouseStocks"] = Json::array();
    // Replaced before the screen opens; otherwise the first refresh would bring warehouse w1 back
    // from the shop set in SetUp.
    server->on("GET", "/store-management/snapshot", FakeResponse::json(bare));
    openScreen(owner(), bare);
    server->on("GET", "/health", FakeResponse::json(Json{{"ok", false}}, 503));
    // The check is run by hand so that the app already knows it is offline when the form opens and
    // when the invoice is saved.
    ASSERT_FALSE(await(ConnectivityService::instance().checkNow()));
    openDialog(false, QStringLiteral("purchase"));
    EXPECT_NE(find(QStringLiteral("invoiceMainWarehouseNote")), nullptr);
    EXPECT_EQ(find(QStringLiteral("invoiceWarehouse")), nullptr);

    // The picker's add button closes it and opens the new product form instead; nothing is chosen.
    answerDialog = [](QDialog* sheet) { sheet->findChild<PelveraButton*>(QStringLiteral("pickerAdd"))->click(); };
    find<PelveraButton>(QStringLiteral("invoiceChooseItem"))->click();
    store_screen::StoreFormPage* productForm = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The invoice is a StoreFormPage too, so the cast alone would accept the form underneath.
        // The "productName" field is what tells the new product form apart.
        productForm = qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage());
        return productForm && productForm->findChild<QLineEdit*>(QStringLiteral("productName"));
    }));
    drainEvents();
    productForm->close(false);
    // The placeholder appears when the invoice has no lines, so it shows both that the form is
    // back on top and that nothing was added.
    ASSERT_TRUE(waitUntil([&] { return find(QStringLiteral("invoiceLinesPlaceholder")) != nullptr; }));
    answerDialog = [](QDialog* sheet) { emit sheet->findChild<QListWidget*>(QStringLiteral("pickerList"))->itemClicked(
                                           sheet->findChild<QListWidget*>(QStringLiteral("pickerList"))->item(0)); };
    find<QAbstractButton>(QStringLiteral("invoicePartyButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return find<QAbstractButton>(QStringLiteral("invoicePartyButton"))->text() == QStringLiteral("Omar Trading"); }));
    answerDialog = nullptr;

    find<QLineEdit>(QStringLiteral("invoiceSearchField"))->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
    press(Qt::Key_Return);
    // Counted just before the save, since opening the screen may already have sent requests; the
    // later check is on the difference.
    const int posts = int(server->requestsTo("POST", "/store-management/sync").size());
    press(Qt::Key_F6);
    waitSaved();
    const Json queue = await(StoreManagementService().getPendingOperations(screen->userId()));
    ASSERT_EQ(queue.size(), 2u) << (snacks.isEmpty() ? std::string() : snacks.last().toStdString());
    EXPECT_EQ(queue[0]["entity"], "warehouse");
    EXPECT_EQ(queue[0]["code"], "MAIN");
    EXPECT_EQ(queue[0]["name"], "المخزن الرئيسي");
    EXPECT_EQ(queue[1]["entity"], "invoice");
    EXPECT_EQ(queue[1]["warehouseClientRef"], queue[0]["clientRef"]) << "the invoice goes to the new warehouse";
    EXPECT_EQ(int(server->requestsTo("POST", "/store-management/sync").size()), posts) << "offline: no synchronisation";
    EXPECT_EQ(screen->snapshot()["invoices"].size(), 3u) << "shown at once from the local store";
}

// A line must stay with its item when a synchronisation changes the item's id from "local:p-tea"
// to 1. The link is the reference "p-tea", which both copies share. When the item then disappears,
// the line becomes unknown and the save is held back.
TEST_F(InvoiceDialogTest, ASynchronisationWhileTheDialogIsOpenKeepsItsLinesOnTheirItems)
{
    Json local = shop();
    local["products"][0]["id"] = "local:p-tea";
    // While the snapshot request fails, the screen keeps the local copy, so the line is made with
    // the local id.
    server->on("GET", "/store-management/snapshot", FakeResponse::json(Json{{"message", "down"}}, 503));
    openScreen(owner(), local);
    openDialog(false, QStringLiteral("sale"));
    find<QLineEdit>(QStringLiteral("invoiceSearchField"))->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
    press(Qt::Key_Return);
    ASSERT_NE(find(QStringLiteral("qty-local:p-tea-11")), nullptr);

    // The service's copy gives the item its own id: the line still finds it by its reference.
    server->on("GET", "/store-management/snapshot", FakeResponse::json(shop()));
    await(screen->sync());
    ASSERT_EQ(screen->snapshot()["products"][0]["id"], 1);
    // The field keeps the name it was made with, although the item's id is now 1. A quantity of 11
    // against a stock of 10 brings up the stock box, and 2 takes it away, so the line is still
    // checked against the tea.
    type(QStringLiteral("qty-local:p-tea-11"), QStringLiteral("11"));
    EXPECT_NE(find(QStringLiteral("invoiceStockBox")), nullptr) << "checked against the item's stock of 10";
    type(QStringLiteral("qty-local:p-tea-11"), QStringLiteral("2"));
    EXPECT_EQ(find(QStringLiteral("invoiceStockBox")), nullptr);
    EXPECT_EQ(find(QStringLiteral("invoiceUnknownBox")), nullptr);
    EXPECT_TRUE(dialog()->saveButton()->hasOnPressed());

    // Gone from the store: never priced or checked as another item, and the invoice waits.
    Json without = shop();
    // Removing the first product moves Rice to its place, so a line that went by position would
    // now be priced and checked as Rice.
    without["products"].erase(0);
    server->on("GET", "/store-management/snapshot", FakeResponse::json(without));
    await(screen->sync());
    type(QStringLiteral("qty-local:p-tea-11"), QStringLiteral("3"));
    EXPECT_NE(find(QStringLiteral("invoiceUnknownBox")), nullptr);
    EXPECT_EQ(find(QStringLiteral("invoiceStockBox")), nullptr);
    EXPECT_FALSE(dialog()->saveButton()->hasOnPressed());
    dialog()->close(false);
    waitSaved();
}

// Each figure of the invoice typed key by key, with the events of each key run before the next as
// between real key strokes: the field stays the same widget with all its characters and the
// keyboard, what follows it (the line total, the totals) follows at once, and the save sends it.
TEST_F(InvoiceDialogTest, EveryFigureTypedKeyByKeyKeepsItsFieldAndIsSaved)
{
    // The sums follow the typed figures: 3.50 at 10.20 is 35.70, less a discount of 1.50 is 34.20,
    // and 20 paid leaves 14.20 due. The future sale price of 12 takes no part in them but must
    // still reach the queue.
    openScreen(owner(), shop(), QStringLiteral("en"));
    openDialog(false, QStringLiteral("purchase"));
    find<QLineEdit>(QStringLiteral("invoiceSearchField"))->setFocus();
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("12345"));
    press(Qt::Key_Return);
    ASSERT_NE(find<QLineEdit>(QStringLiteral("qty-1-11")), nullptr);
    const auto typeKeyByKey = [&](const QString& name, const QString& text) {
        auto* edit = find<QLineEdit>(name);
        ASSERT_NE(edit, nullptr) << name.toStdString();
        typeOver(edit, text);
        // Compares pointers, not contents: a rebuilt field could show the same text and yet have
        // lost the cursor or the keys that were still to come.
        EXPECT_EQ(find<QLineEdit>(name), edit) << name.toStdString() << ": the field being typed in is never made anew";
        EXPECT_EQ(edit->text(), text) << name.toStdString();
        EXPECT_TRUE(edit->hasFocus()) << name.toStdString();
    };
    typeKeyByKey(QStringLiteral("qty-1-11"), QStringLiteral("3.50"));
    typeKeyByKey(QStringLiteral("price-1-11"), QStringLiteral("10.20"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("total-1-11"))->text(), QStringLiteral("35.70 ₪"));
    typeKeyByKey(QStringLiteral("sale-1-11"), QStringLiteral("12"));
    typeKeyByKey(QStringLiteral("invoiceDiscount"), QStringLiteral("1.5"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("summaryDiscount"))->text(), QStringLiteral("1.50 ₪"));
    auto* status = find<QComboBox>(QStringLiteral("invoiceStatus"));
    status->setCurrentIndex(status->findData(QStringLiteral("partial")));
    emit status->activated(status->currentIndex());
    // The field for the amount paid is made when the status becomes partial, so it cannot be
    // looked up before this.
    ASSERT_TRUE(waitUntil([&] { return find<QLineEdit>(QStringLiteral("invoicePaidAmount")) != nullptr; }));
    typeKeyByKey(QStringLiteral("invoicePaidAmount"), QStringLiteral("20"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("summaryTotal"))->text(), QStringLiteral("34.20 ₪"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("summaryDue"))->text(), QStringLiteral("14.20 ₪"));

    answerDialog = [](QDialog* sheet) {
        auto* list = sheet->findChild<QListWidget*>(QStringLiteral("pickerList"));
        emit list->itemClicked(list->item(0));
    };
    find<QAbstractButton>(QStringLiteral("invoicePartyButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return find<QAbstractButton>(QStringLiteral("invoicePartyButton"))->text() == QStringLiteral("Omar Trading"); }));
    answerDialog = nullptr;
    ASSERT_TRUE(waitUntil([&] { return dialog()->saveButton()->hasOnPressed(); }));
    press(Qt::Key_F6);
    waitSaved();
    const Json queued = queuedInvoices();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0]["items"][0]["quantity"], 3.5);
    EXPECT_EQ(queued[0]["items"][0]["unitPrice"], 10.2);
    EXPECT_EQ(queued[0]["items"][0]["salePrice"], 12.0);
    EXPECT_EQ(queued[0]["discount"], 1.5);
    EXPECT_EQ(queued[0]["paidAmount"], 20.0);
}

// Clicking the amount due opens a payment form for an invoice that still owes something, and does
// nothing for a settled one. The form starts with the full 12.50; a part payment of 5 is what gets
// queued.
TEST_F(InvoiceDialogTest, APaymentOnAnInvoiceStillDueIsQueued)
{
    openScreen(owner(), shop(), QStringLiteral("en"));
    screen->selectTab(Screen::Invoices);
    drainEvents();
    screen->resize(700, 800);
    navigator.resize(700, 900);
    RecordList* table = nullptr;
    // The table is caught inside the wait and used after it. The same list changes between cards
    // and columns, so the pointer stays good when the window is widened again.
    ASSERT_TRUE(waitUntil([&] { return (table = shownRecordList(screen, QStringLiteral("invoicesTable"))) && table->showsCards(); }));
    saveScreenshot(navigator.window(), QStringLiteral("invoice_cards_en"));
    navigator.resize(1100, 900);
    ASSERT_TRUE(waitUntil([&] { return !table->showsCards(); }));
    EXPECT_EQ(invoiceCell(table, 0, 1), QStringLiteral("18/12/2026"));
    EXPECT_EQ(invoiceCell(table, 1, 1), QString()) << "no date";
    clickCell(table, 1, 3);
    drainEvents();
    EXPECT_EQ(dialog(), nullptr) << "nothing due: no payment";
    clickCell(table, 0, 3);
    ASSERT_TRUE(waitUntil([&] { return dialog() != nullptr; }));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("paymentAmount"))->text(), QStringLiteral("12.50"));
    EXPECT_EQ(find<QLabel>(QStringLiteral("paymentNote"))->text(), QStringLiteral("Remaining 12.50 ₪"));
    auto* amount = find<QLineEdit>(QStringLiteral("paymentAmount"));
    // Text that is not a number takes the save action away. The 15 that follows serves to check
    // the field itself and is typed over with 5 before saving.
    typeOver(amount, QStringLiteral("abc"));
    EXPECT_FALSE(dialog()->saveButton()->hasOnPressed());
    typeOver(amount, QStringLiteral("15"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("paymentAmount")), amount) << "typing never makes the field anew";
    EXPECT_EQ(amount->text(), QStringLiteral("15"));
    EXPECT_TRUE(amount->hasFocus());
    typeOver(amount, QStringLiteral("5"));
    press(Qt::Key_F6);
    // Waits for the screen's own list of pending operations to be filled, as it is read right
    // below. The payment stays there because the fake service answers changes with 503.
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen && !screen->pendingOperations().empty() && !screen->isSyncing(); }));
    const Json payment = screen->pendingOperations()[0];
    EXPECT_EQ(payment["entity"], "payment");
    // Money comes in because S-90 is a sale. The method is sent by name and by client reference.
    EXPECT_EQ(payment["direction"], "in");
    EXPECT_EQ(payment["amount"], 5.0);
    EXPECT_EQ(payment["method"], "نقدي");
    EXPECT_EQ(payment["paymentMethodClientRef"], "mc-1");
}

} // namespace
} // namespace pelvora::test

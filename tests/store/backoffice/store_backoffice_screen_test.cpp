/*
 * Drives the store back-office screen as a user would, with shortcut keys, typed text and clicks,
 * against a fake server that refuses each upload of queued changes. Most tests seed a shop through
 * openShop, open a form page, save it and then read the operations left in the screen's pending
 * queue. Since uploads fail, the queue shows what a form produced, while the snapshot and labels
 * show what the screen made of it locally. The helpers wait on the shared navigator, screen and
 * server state of the base fixture, so the order is sign in, store the snapshot, open, act, wait,
 * check. Texts are compared literally, which ties those tests to the language they open with.
 */
#include "tests/store/backoffice/store_screen_fixture.h"
#include "tests/support/record_lists.h"

#include "app/cards/scan/barcode_scanner_dialog.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/store/spreadsheet/store_workbook.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QTimer>
#include <QToolButton>

namespace pelvora::test {
namespace {

// The flag turns true once the awaited page flow has ended, so a test can detach this task, work
// on the page meanwhile and poll the flag. The flag is a raw pointer to the caller's local: the
// test must stay in scope until it has seen it set. If the awaited call throws, the flag stays
// false and the test's wait fails.
QCoro::Task<void> openAndMark(QPointer<Screen> screen, bool* done)
{
    co_await screen->openPendingSyncScreen();
    *done = true;
}

// The same pattern as openAndMark for a bare confirmation dialog. The answer itself is dropped,
// because the caller cares about the moment the dialog is done and not about which button ended
// it.
QCoro::Task<void> confirmAndMark(QPointer<QWidget> context, bool* done)
{
    co_await store_screen::confirm(context, QStringLiteral("OK"), QStringLiteral("Sure?"), QStringLiteral("Question"));
    *done = true;
}

class StoreBackOfficeTest : public StoreScreenTest {
protected:
    void SetUp() override
    {
        // The base set-up comes first: server belongs to the base fixture and is used right after.
        StoreScreenTest::SetUp();
        // The service refuses every change, so what the forms queue stays in the queue to be read.
        server->on("POST", "/store-management/sync", FakeResponse::json(Json{{"message", "offline"}}, 503));
    }
    // Seeds the same shop twice, as the stored local copy and as the answer to the snapshot
    // download, so a synchronisation while the screen opens cannot change the data under the test.
    // The shop is taken by value, so edits a test makes to its own Json later do not reach the
    // server's answer.
    void openShop(Json shop, const QString& language = QStringLiteral("ar"), Json user = owner())
    {
        signIn(user);
        const QString id = json::qtext(user["id"]);
        // The local copy is filed under the signed-in user's id and has to be there before the
        // screen opens, since the screen reads it for that user.
        await(StoreStorage::storeSnapshot(id, shop));
        server->on("GET", "/store-management/snapshot", FakeResponse::json(shop));
        open(language);
        waitIdle();
    }

    // Waits for the navigator's top page to be a form. A timeout is recorded with EXPECT, because
    // ASSERT cannot be used in a function that returns a value. The result is then null, so
    // callers check it before use.
    store_screen::StoreFormPage* waitForForm()
    {
        store_screen::StoreFormPage* form = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (form = qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage())) != nullptr; }));
        drainEvents();
        return form;
    }

    // Finds the first child of that name that is not hidden relative to root. isVisibleTo looks at
    // the chain up to root and does not ask whether root itself is on screen. Null means absent or
    // hidden alike, which the tests use to prove that a field is not offered.
    template <typename T>
    T* visible(QWidget* root, const QString& name)
    {
        for (T* widget : root->findChildren<T*>(name))
            if (widget->isVisibleTo(root))
                return widget;
        return nullptr;
    }

    // Replaces the field's whole text through key events, so validation and change handlers run as
    // they do for a user. The ASSERT leaves just this helper: a missing field marks the test
    // failed, but the caller carries on with its next line.
    void type(QWidget* form, const QString& name, const QString& text)
    {
        QLineEdit* field = visible<QLineEdit>(form, name);
        ASSERT_NE(field, nullptr) << name.toStdString();
        field->setFocus();
        field->selectAll();
        // With the old text selected, one Backspace empties the field. Typing an empty string
        // would send no key at all and leave the old text in place.
        if (text.isEmpty())
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClicks(field, text);
        drainEvents();
    }

    // Picks an entry by its data and not by its text, so it does not depend on the language.
    // findData gives -1 for an unknown value, which the check stops before it would clear the
    // selection.
    void choose(QWidget* form, const QString& name, const QVariant& value)
    {
        QComboBox* box = visible<QComboBox>(form, name);
        ASSERT_NE(box, nullptr) << name.toStdString();
        const int index = box->findData(value);
        ASSERT_GE(index, 0);
        box->setCurrentIndex(index);
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so it is sent
        // by hand for handlers that listen to it.
        emit box->activated(index);
        drainEvents();
    }

    // A button without a press handler stands for a form that may not be saved yet, so that is
    // checked before the click. Saving is over when the screen is the top page again. This fits
    // tests where the screen itself is the page; the one opened through openAsRoute compares with
    // routePage instead.
    void saveForm(store_screen::StoreFormPage* form)
    {
        ASSERT_TRUE(form->saveButton()->hasOnPressed());
        form->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen; }));
    }

    // Waits for the queue to hold `count` operations and the synchronisation after them to end.
    Json waitForQueue(std::size_t count)
    {
        // Both conditions are needed: the operation can be queued while the synchronisation it
        // starts is still running. After a timeout the queue is returned as it is, so callers
        // assert its size before they index into it.
        EXPECT_TRUE(waitUntil([&] { return screen->pendingOperations().size() == count && !screen->isSyncing(); }));
        drainEvents();
        return screen->pendingOperations();
    }

    // Shared by the Arabic and English tests. It saves an item with nothing but a name and an
    // opening quantity typed, then follows it through the queue, the local snapshot and the items
    // list. The values not typed, such as the carton of 24 and the threshold of 5, are therefore
    // the form's own defaults.
    void addItemWithOpeningStock(const QString& language)
    {
        Json shop = fixtureShop();
        // Moves the default mark from the first warehouse to the second. If the form simply took
        // the first warehouse, the stock would land there and the check for w2 below would fail.
        shop["warehouses"][0].erase("isDefault");
        shop["warehouses"][1]["isDefault"] = true;
        openShop(shop, language);
        // Alt+2 shows the inventory tab, and F7 there opens the item form.
        press(Qt::Key_2, Qt::AltModifier);
        press(Qt::Key_F7);
        store_screen::StoreFormPage* form = waitForForm();
        ASSERT_NE(form, nullptr);
        EXPECT_FALSE(form->saveButton()->hasOnPressed()) << "no name yet";
        type(form, QStringLiteral("productName"), QStringLiteral("Cola"));
        type(form, QStringLiteral("productOpening"), QStringLiteral("10"));
        waitForTransition();
        saveScreenshot(&navigator, QStringLiteral("store_product_form_%1").arg(language), QSize(1100, 800));
        press(Qt::Key_F6);
        ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen; }));
        // One save gives two operations: the item first, then the stock adjustment that refers to
        // it. The order matters to the checks below, which read them by position.
        const Json queue = waitForQueue(2);
        ASSERT_EQ(queue.size(), 2u);
        const Json& product = queue[0];
        EXPECT_EQ(product["entity"], "product");
        EXPECT_EQ(product["baseUnit"], "piece");
        ASSERT_EQ(product["units"].size(), 2u);
        EXPECT_EQ(product["units"][0]["name"], "حبة");
        EXPECT_EQ(product["units"][1]["code"], "carton");
        EXPECT_EQ(product["units"][1]["factorToBase"], 24.0);
        EXPECT_EQ(product["minimumStock"], 5.0);
        EXPECT_EQ(product["publicVisible"], false);
        const Json& adjustment = queue[1];
        EXPECT_EQ(adjustment["entity"], "stock_adjustment");
        EXPECT_EQ(adjustment["warehouseId"], "w2") << "the warehouse marked default";
        EXPECT_EQ(adjustment["targetQuantity"], 10.0);
        // The new item has not reached the service, so the adjustment names it by the client
        // reference that the item operation carries.
        EXPECT_EQ(adjustment["productClientRef"], product["clientRef"]);
        EXPECT_EQ(adjustment["unitCost"], 0.0) << "the owner sees costs: the typed price, 0";

        // The upload was refused, yet the item is already the last product in the screen's
        // snapshot, with its 10 pieces in w2 alone: the queued operations are applied to the local
        // data.
        const Json& made = screen->snapshot()["products"].back();
        EXPECT_EQ(made["name"], "Cola");
        EXPECT_EQ(made["stockQuantity"], 10.0);
        ASSERT_EQ(made["warehouseStocks"].size(), 1u);
        EXPECT_EQ(made["warehouseStocks"][0]["warehouseId"], "w2");
        EXPECT_EQ(made["warehouseStocks"][0]["quantity"], 10.0);
        drainEvents();
        const RecordList* items = shownRecordList(screen, QStringLiteral("productsTable"));
        ASSERT_NE(items, nullptr);
        QStringList labels = chipCaptions(items);
        // Exactly one chip: the new item is marked as pending and the items that came with the
        // shop are not.
        EXPECT_EQ(labels.count(QStringLiteral("Local - pending sync")), 1) << labels.join(QLatin1Char('|')).toStdString();
        waitForTransition();
        saveScreenshot(&navigator, QStringLiteral("store_inventory_%1").arg(language), QSize(1100, 800));
        saveScreenshot(&navigator, QStringLiteral("store_inventory_narrow_%1").arg(language), QSize(700, 800));
    }
};

TEST_F(StoreBackOfficeTest, F7SavesAnItemWithACartonAndItsOpeningStockInTheDefaultWarehouse)
{
    addItemWithOpeningStock(QStringLiteral("ar"));
}

TEST_F(StoreBackOfficeTest, TheItemFormInEnglish)
{
    addItemWithOpeningStock(QStringLiteral("en"));
}

TEST_F(StoreBackOfficeTest, TheCameraButtonWithoutACameraKeepsTheTypedBarcode)
{
    openShop(fixtureShop());
    // The scanner shows that it has no camera, and is closed. It may open and go within one turn
    // of the wait, so its opening is noted apart from its pointer.
    QPointer<QDialog> scanner;
    bool scannerOpened = false;
    AlertHost::TestHook hook;
    hook.dialogOpened = [&scanner, &scannerOpened](QDialog* dialog) {
        if (qobject_cast<BarcodeScannerDialog*>(dialog)) {
            scanner = dialog;
            scannerOpened = true;
        }
        QPointer<QDialog> guard(dialog);
        // The rejection waits for the next turn of the event loop, so the dialog is closed after
        // its opening has run through and not from inside the hook. The timer is bound to the
        // dialog and the guard is checked again, so nothing is called on a dialog that has gone by
        // then.
        QTimer::singleShot(0, dialog, [guard] {
            if (guard)
                guard->reject();
        });
    };
    AlertHost::setTestHook(hook);
    screen->addProduct();
    store_screen::StoreFormPage* form = waitForForm();
    ASSERT_NE(form, nullptr);
    type(form, QStringLiteral("productBarcode"), QStringLiteral("6291"));
    visible<PelveraButton>(form, QStringLiteral("scanBarcodeButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return scannerOpened; }));
    // The QPointer becomes null when the dialog is destroyed, so this waits for its end and not
    // merely for it to be hidden. Before the scanner has opened the pointer is null as well, which
    // is why the flag is awaited first.
    ASSERT_TRUE(waitUntil([&] { return scanner == nullptr; }));
    drainEvents();
    EXPECT_EQ(visible<QLineEdit>(form, QStringLiteral("productBarcode"))->text(), QStringLiteral("6291"));
    form->close(false);
}

// Opens the same shop for three users and compares the tiles and quick actions, order included,
// with what each one's rights allow. The reports user also holds the profits right, yet the
// expected tiles leave out today's profits and the inventory value.
TEST_F(StoreBackOfficeTest, TheDashboardShowsTilesAndActionsByRight)
{
    struct Case {
        const char* who;
        Json user;
        QStringList tiles;
        QStringList actions;
        bool storefront;
    } cases[] = {
        {"owner", owner(),
         {"Today's sales", "Today's profits", "Inventory value", "Customer debts", "Supplier debts"},
         {"quickSaleButton", "saleInvoiceButton", "purchaseInvoiceButton", "addProductButton", "addWarehouseQuickButton", "addPartyButton"},
         true},
        {"cashier", staff(Json{{"canCreateStoreSales", true}}), {"Today's sales"}, {"quickSaleButton", "saleInvoiceButton"}, false},
        {"reports", staff(Json{{"canViewStoreReports", true}, {"canViewStoreProfits", true}}),
         {"Today's sales", "Customer debts", "Supplier debts"}, {}, false},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.who);
        Json shop = fixtureShop();
        // Without a summary the tiles have no figures to show and must fall back to 0.00 instead
        // of staying blank or disappearing.
        shop.erase("summary");
        openShop(shop, QStringLiteral("en"), c.user);
        QStringList tiles;
        for (QLabel* label : screen->findChildren<QLabel*>(QStringLiteral("summaryTileLabel")))
            if (label->isVisibleTo(screen))
                tiles.append(label->text());
        EXPECT_EQ(tiles, c.tiles);
        for (const QString& amount : labelTexts(QStringLiteral("summaryTileAmount")))
            EXPECT_EQ(amount, QStringLiteral("0.00 ₪")) << "no summary";
        QStringList actions;
        // The search has no object name, so it collects each button of the card. An extra action
        // shown to a user without the right fails the comparison just as a missing one does.
        for (PelveraButton* button : screen->findChild<PelveraCard*>(QStringLiteral("quickActionsCard"))->findChildren<PelveraButton*>())
            actions.append(button->objectName());
        EXPECT_EQ(actions, c.actions);
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("storefrontCard")) != nullptr, c.storefront);
        EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("publicOrdersPanel")) != nullptr, c.storefront);
        // The page and the session are dropped before the next case. Otherwise its sign-in would
        // start on top of the previous user's screen and session.
        navigator.pop();
        drainEvents();
        SessionStore::resetMemoryForTesting();
    }
}

TEST_F(StoreBackOfficeTest, TheStockAlertsPanelCountsAllAndListsTheLowestFour)
{
    Json shop = fixtureShop();
    // Six of the seven are at or below their threshold: 4, 1, 2, 3, 5 and 4.5 against 5. E shows
    // that a quantity equal to the threshold counts, and G, with 9 against 0, does not. The panel
    // lists the lowest four, 1, 2, 3 and 4, so F and E are counted without being listed.
    shop["products"] = Json::parse(R"([
      {"id": 1, "name": "A", "stockQuantity": 4, "minimumStock": 5, "baseUnit": "carton"},
      {"id": 2, "name": "B", "stockQuantity": 1, "minimumStock": 5, "baseUnit": "unknown"},
      {"id": 3, "name": "C", "stockQuantity": 2, "minimumStock": 5},
      {"id": 4, "name": "D", "stockQuantity": 3, "minimumStock": 5},
      {"id": 5, "name": "E", "stockQuantity": 5, "minimumStock": 5},
      {"id": 6, "name": "F", "stockQuantity": 4.5, "minimumStock": 5},
      {"id": 7, "name": "G", "stockQuantity": 9, "minimumStock": 0}])");
    openShop(shop, QStringLiteral("en"));
    EXPECT_EQ(labelTexts(QStringLiteral("stockAlertCounts")), QStringList{"0 out of stock • 6 at the alert threshold"});
    // The rows also cover the three cases of a unit: a code that is not known is shown as it
    // stands, a missing one leaves nothing between the two blanks, and "carton" becomes its Arabic
    // name even on the English screen.
    EXPECT_EQ(labelTexts(QStringLiteral("stockAlertRowDetail")),
              (QStringList{"Available: 1.0 unknown • Alert at: 5.0", "Available: 2.0  • Alert at: 5.0", "Available: 3.0  • Alert at: 5.0",
                           "Available: 4.0 كرتونة • Alert at: 5.0"}));
    EXPECT_EQ(screen->findChild<PelveraCard*>(QStringLiteral("stockAlertPanel"))->property("alertColor").value<QColor>(), QColor(0xB4, 0x53, 0x09));
    visible<PelveraButton>(screen, QStringLiteral("stockAlertReview"))->click();
    drainEvents();
    EXPECT_EQ(screen->currentTab(), Screen::Inventory);
    // The filter "all" covers both kinds of alert, items out of stock and items at the threshold.
    EXPECT_EQ(screen->inventoryStockFilter(), QStringLiteral("all"));
    // Choosing "Out" with no item out of stock is not offered; "Stock alerts" again clears the filter.
    EXPECT_FALSE(visible<QToolButton>(screen, QStringLiteral("outOfStockChip"))->isEnabled());
    visible<QToolButton>(screen, QStringLiteral("stockAlertsChip"))->click();
    drainEvents();
    // The filter is now unset, which is a different state from the filter "all" checked above.
    EXPECT_FALSE(screen->inventoryStockFilter());
}

// A change that leaves the dashboard's alerts, storefront and orders alone writes the new figures
// into the tiles shown; one that changes what else it shows draws the tab again.
TEST_F(StoreBackOfficeTest, AChangeWritesTheDashboardsFiguresInPlaceAndDrawsItAgainForNewAlerts)
{
    Json shop = fixtureShop();
    // A stock of 10 against a threshold of 5 raises no alert, and neither does the 8 used next, so
    // the first change touches figures alone.
    shop["products"] = Json::parse(R"([{"id": 1, "name": "A", "stockQuantity": 10, "minimumStock": 5}])");
    shop["summary"] = {{"inventoryValue", 10}};
    openShop(shop, QStringLiteral("en"));
    // A QPointer tells a redraw from an update in place: it becomes null when the widget is
    // destroyed. A plain pointer could compare equal to a new widget that was given the same
    // address.
    const QPointer<QWidget> drawn = screen->findChild<QWidget*>(QStringLiteral("storeDashboard"));
    ASSERT_TRUE(drawn);
    EXPECT_EQ(labelTexts(QStringLiteral("stockAlertTitle")), QStringList{"Stock is healthy"});
    // Changes the stored copy and has the screen read it again. The server's answer still holds
    // the shop as it was opened, with an inventory value of 10, so the new figures on the tiles
    // can come from nowhere but the stored copy.
    const auto show = [&](int stock, double value) {
        shop["products"][0]["stockQuantity"] = stock;
        shop["summary"]["inventoryValue"] = value;
        await(StoreStorage::storeSnapshot(QStringLiteral("7"), shop));
        await(screen->showLocalThenSync(false));
        drainEvents();
    };

    show(8, 25);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("storeDashboard")), drawn.data()) << "the tab is the one drawn";
    EXPECT_TRUE(labelTexts(QStringLiteral("summaryTileAmount")).contains(QStringLiteral("25.00 ₪")));
    EXPECT_FALSE(labelTexts(QStringLiteral("summaryTileAmount")).contains(QStringLiteral("10.00 ₪")));

    // The notices above the tab are written in place too: a new last-sync time into the chip shown,
    // then a queued change's notice in place of the chip, then its count.
    const QPointer<QLabel> chip = screen->findChild<QLabel*>(QStringLiteral("lastSyncChipText"));
    ASSERT_TRUE(chip);
    const QString synced = chip->text();
    // The stock and value stay at 8 and 25 in the next call, so the sync time is the one thing
    // that differs.
    shop["syncedAt"] = isoUtc(kNow - 3h);
    show(8, 25);
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("lastSyncChipText")), chip.data());
    EXPECT_NE(chip->text(), synced);
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("storeDashboard")), drawn.data());
    // Puts a customer into the queue through the service, without any form, and then lets the
    // screen notice it. A second call raises the count from 1 to 2, which must be written into the
    // same label.
    const auto queue = [&](const char* name) {
        StorePartyRequest party;
        party.name = QString::fromUtf8(name);
        party.partyType = QStringLiteral("customer");
        await(StoreManagementService().queueParty(QStringLiteral("7"), party));
        await(screen->showLocalThenSync(false));
        drainEvents();
    };
    queue("Lina");
    // The chip was destroyed and not just hidden, as the pending notice takes its place.
    EXPECT_FALSE(chip);
    const QPointer<QLabel> count = screen->findChild<QLabel*>(QStringLiteral("pendingSyncNoticeText"));
    ASSERT_TRUE(count);
    EXPECT_EQ(count->text(), QStringLiteral("1 invoices/operations are not synced"));
    queue("Omar");
    EXPECT_EQ(labelTexts(QStringLiteral("pendingSyncNoticeText")), QStringList{"2 invoices/operations are not synced"});
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("pendingSyncNoticeText")), count.data());

    // A stock of 0 against 5 counts as out of stock and not also as at the threshold, hence 1 and
    // 0. The alert panel changes with it, so this time the dashboard is built anew and the old
    // pointer is null.
    show(0, 0);
    EXPECT_FALSE(drawn) << "drawn again";
    EXPECT_EQ(labelTexts(QStringLiteral("stockAlertCounts")), QStringList{"1 out of stock • 0 at the alert threshold"});
    EXPECT_FALSE(labelTexts(QStringLiteral("summaryTileAmount")).contains(QStringLiteral("25.00 ₪")));

    // The header is left as drawn while nothing of it changed: a click on the shown tab still
    // leaves its button checked.
    auto* shownTab = screen->findChild<QToolButton*>(QStringLiteral("storeTab0"));
    shownTab->click();
    drainEvents();
    EXPECT_TRUE(shownTab->isChecked());
}

// Follows the keyboard focus around forms, the quick sale and a dialog. Shortcuts such as F2 reach
// the screen while it has the keyboard, so each step ends by waiting for the focus to be back. The
// screen is opened as a route here, so the page to return to is routePage.
TEST_F(StoreBackOfficeTest, TheScreenKeepsTheKeyboardWhenShownAndAfterItsFormsAndDialogs)
{
    signIn(owner());
    await(StoreStorage::storeSnapshot(QStringLiteral("7"), fixtureShop()));
    openAsRoute(QStringLiteral("en"));
    waitIdle();
    ASSERT_TRUE(waitUntil([&] { return screenHasKeyboard(); })) << "opened from the sidebar, the keys work without a click";
    // Opens the quick sale with F2 and closes it unsaved. It waits for the page to be back and for
    // the screen to stop reporting an open invoice before it looks at the focus. The argument
    // names the preceding step in failure messages.
    const auto quickSaleOpensAndCloses = [&](const char* after) {
        press(Qt::Key_F2);
        auto* sale = waitForForm();
        ASSERT_NE(sale, nullptr) << "F2 after " << after;
        sale->close(false);
        ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == routePage && !screen->isInvoiceDialogOpen(); }));
        ASSERT_TRUE(waitUntil([&] { return screenHasKeyboard(); })) << "after the quick sale opened after " << after;
    };

    press(Qt::Key_2, Qt::AltModifier);
    ASSERT_EQ(screen->currentTab(), Screen::Inventory);
    press(Qt::Key_F7);
    store_screen::StoreFormPage* form = waitForForm();
    ASSERT_NE(form, nullptr);
    type(form, QStringLiteral("productName"), QStringLiteral("Cola"));
    press(Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == routePage; }));
    ASSERT_TRUE(waitUntil([&] { return screenHasKeyboard(); })) << "after the item form saved";
    quickSaleOpensAndCloses("the item form");
    // The second run starts from the state the first one left, so it shows that closing a quick
    // sale gives the keyboard back well enough to open another.
    quickSaleOpensAndCloses("the quick sale");

    // A dialog of its own, while which the focused search goes away with its tab.
    press(Qt::Key_F, Qt::ControlModifier);
    ASSERT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("storeInventorySearch"));
    AlertHost::TestHook hook;
    hook.dialogOpened = [this](QDialog* dialog) {
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [this, guard] {
            // The tab changes while the dialog is still open, before it is rejected. The search
            // field that had the focus is gone when the dialog closes, so the focus cannot simply
            // return to it and the screen has to take it.
            screen->selectTab(Screen::Dashboard);
            if (guard)
                guard->reject();
        });
    };
    AlertHost::setTestHook(hook);
    bool answered = false;
    // Detached, because the confirmation ends when its dialog does, and the test has to keep the
    // event loop turning for that to happen.
    ErrorHooks::detach(confirmAndMark(QPointer<QWidget>(screen.data()), &answered));
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    ASSERT_TRUE(waitUntil([&] { return screenHasKeyboard(); })) << "after its dialog closed";
    quickSaleOpensAndCloses("a dialog");
}

TEST_F(StoreBackOfficeTest, OrderActionsPatchTheOrderThenSynchroniseAndFailuresKeepTheList)
{
    const Json orders = Json::parse(R"({"orders": [{"id": 5, "orderNumber": "PS-5", "status": "pending", "total": 30,
                                                    "items": [{"productName": "A", "quantity": 2}]}]})");
    // Registered before the shop opens, as the screen loads the orders while opening.
    server->on("GET", "/public-stores/orders/seller", FakeResponse::json(orders));
    openShop(fixtureShop(), QStringLiteral("en"));
    answerDialogs("none");
    ASSERT_EQ(screen->publicOrders().size(), 1u);
    EXPECT_EQ(labelTexts(QStringLiteral("publicOrderTitle")), QStringList{"PS-5 • Awaiting confirmation"});
    EXPECT_EQ(labelTexts(QStringLiteral("publicOrdersPanelTitle")), QStringList{"Public store orders (1 awaiting confirmation)"});

    Json accepted = orders;
    accepted["orders"][0]["status"] = "accepted";
    // The answer to the PATCH carries no status, so the "accepted" checked below must come from a
    // fresh download of the list. That is why the list's answer is changed as well before the
    // action runs.
    server->on("PATCH", "/public-stores/orders/5", FakeResponse::json(Json{{"ok", true}}));
    server->on("GET", "/public-stores/orders/seller", FakeResponse::json(accepted));
    const int downloads = snapshotDownloads();
    await(screen->updatePublicOrder(QStringLiteral("5"), QStringLiteral("accept")));
    const QList<FakeRequest> patches = server->requestsTo("PATCH", "/public-stores/orders/5");
    ASSERT_EQ(patches.size(), 1);
    EXPECT_EQ(json::parse(patches[0].body), Json({{"action", "accept"}}));
    EXPECT_EQ(screen->publicOrders()[0]["status"], "accepted");
    EXPECT_EQ(snacks, QStringList{"Order status updated."});
    EXPECT_EQ(snapshotDownloads(), downloads + 1) << "the stock the service took comes down";

    // A refused action shows the service's own message, keeps the orders as they were and starts
    // no snapshot download. The download count therefore stays at one above the starting value.
    server->on("PATCH", "/public-stores/orders/5", FakeResponse::json(Json{{"message", "Order already shipped"}}, 409));
    await(screen->updatePublicOrder(QStringLiteral("5"), QStringLiteral("ship")));
    EXPECT_EQ(snacks.size(), 2);
    EXPECT_EQ(snacks.last(), QStringLiteral("Order already shipped"));
    EXPECT_EQ(screen->publicOrders()[0]["status"], "accepted");
    EXPECT_EQ(snapshotDownloads(), downloads + 1) << "no synchronisation after a failure";
}

// Covers both ways to empty the queue. Deleting one operation just removes its row, while clearing
// all synchronises at once, and leaving the page synchronises again. Counting the requests around
// each step keeps these apart.
TEST_F(StoreBackOfficeTest, ThePendingPageDeletesOneWithoutSyncAndAllWithSync)
{
    openShop(fixtureShop(), QStringLiteral("en"));
    StorePartyRequest party;
    party.name = QStringLiteral("Lina");
    party.partyType = QStringLiteral("customer");
    await(StoreManagementService().queueParty(QStringLiteral("7"), party));
    StoreWarehouseRequest warehouse;
    warehouse.name = QStringLiteral("Back room");
    await(StoreManagementService().queueWarehouse(QStringLiteral("7"), warehouse));
    // The synchronisation meets the refused upload, so both operations are still queued when it
    // ends.
    await(screen->showLocalThenSync(true));
    waitIdle();
    ASSERT_EQ(screen->pendingOperations().size(), 2u);
    ASSERT_EQ(labelTexts(QStringLiteral("pendingSyncNoticeText")), QStringList{"2 invoices/operations are not synced"});
    answerDialogs("confirmButton");

    bool finished = false;
    // The call returns when the pending page is closed, so it runs detached while the test works
    // on that page.
    ErrorHooks::detach(openAndMark(screen, &finished));
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() && navigator.currentPage()->objectName() == "pendingSyncPage"; }));
    QWidget* page = navigator.currentPage();
    drainEvents();
    RecordList* list = shownRecordList(page, QStringLiteral("pendingOperationList"));
    ASSERT_NE(list, nullptr);
    QStringList titles;
    for (int row = 0; row < list->shownCount(); ++row)
        titles.append(list->shownRow(row)->card.title);
    // The account is listed by its name, whereas the warehouse operation gets the general title.
    EXPECT_EQ(titles, (QStringList{"Account: Lina", "Pending sync operation"}));
    waitForTransition();
    saveScreenshot(&navigator, QStringLiteral("store_pending_en"), QSize(1100, 800));

    const int posts = int(server->requestsTo("POST", "/store-management/sync").size());
    QMenu* menu = openRowMenu(list, 0);
    ASSERT_NE(menu, nullptr);
    QAction* remove = menu->findChild<QAction*>(QStringLiteral("pendingOperationDelete"));
    ASSERT_NE(remove, nullptr);
    remove->trigger();
    menu->close();
    // The wait covers the snack as well as the queue, because the message may come after the
    // operation has gone.
    ASSERT_TRUE(waitUntil([&] { return screen->pendingOperations().size() == 1u && !snacks.isEmpty(); }));
    drainEvents();
    EXPECT_EQ(snacks, QStringList{"Pending operation deleted."});
    EXPECT_EQ(int(server->requestsTo("POST", "/store-management/sync").size()), posts) << "deleting one does not synchronise";
    EXPECT_EQ(shownRecordList(page, QStringLiteral("pendingOperationList")), list) << "the same list, its row removed";
    EXPECT_EQ(list->shownCount(), 1);

    const int downloads = snapshotDownloads();
    visible<PelveraButton>(page, QStringLiteral("pendingClearAll"))->click();
    // The download count is part of the wait: an empty queue alone would not show that a
    // synchronisation followed.
    ASSERT_TRUE(waitUntil([&] { return screen->pendingOperations().empty() && snapshotDownloads() == downloads + 1 && !screen->isSyncing(); }));
    drainEvents();
    EXPECT_NE(visible<QLabel>(page, QStringLiteral("pendingEmpty")), nullptr);
    EXPECT_EQ(labelTexts(QStringLiteral("pendingSyncNoticeText")).size(), 0);

    visible<QToolButton>(page, QStringLiteral("pendingPageBack"))->click();
    ASSERT_TRUE(waitUntil([&] { return finished; }));
    // Two above the starting count: one download from clearing all and one from leaving the page.
    EXPECT_EQ(snapshotDownloads(), downloads + 2) << "closing the page synchronises once";
}

TEST_F(StoreBackOfficeTest, TheAccountFormLinksADebtBookCustomerAndKeepsTheLimitForASupplier)
{
    Json shop = fixtureShop();
    shop["debtBookAccounts"] = Json::parse(R"([{"id": 31, "fullName": "Huda Saleh", "phone": "0599123456"}, {"id": 32, "fullName": "Omar"}])");
    openShop(shop, QStringLiteral("en"));
    press(Qt::Key_5, Qt::AltModifier);
    press(Qt::Key_F9);
    store_screen::StoreFormPage* form = waitForForm();
    ASSERT_NE(form, nullptr);
    // The digits are found in the middle of Huda's phone number, 0599123456. Omar has no phone and
    // drops out, which leaves two entries in the box.
    type(form, QStringLiteral("debtBookSearch"), QStringLiteral("9912"));
    ASSERT_EQ(visible<QComboBox>(form, QStringLiteral("debtBookLink"))->count(), 2) << "the unlinked entry and Huda";
    // The service sends the id as the number 31, while the box holds it as text, and the queue
    // below carries it as text too.
    choose(form, QStringLiteral("debtBookLink"), QStringLiteral("31"));
    EXPECT_EQ(visible<QLineEdit>(form, QStringLiteral("partyName"))->text(), QStringLiteral("Huda Saleh"));
    EXPECT_EQ(visible<QLineEdit>(form, QStringLiteral("partyPhone"))->text(), QStringLiteral("0599123456"));
    type(form, QStringLiteral("partyCreditLimit"), QStringLiteral("abc"));
    EXPECT_FALSE(form->saveButton()->hasOnPressed());
    type(form, QStringLiteral("partyCreditLimit"), QStringLiteral("100"));
    // Switching to a supplier hides the limit but does not erase it: the 100 typed before is still
    // queued further down.
    choose(form, QStringLiteral("partyType"), QStringLiteral("supplier"));
    EXPECT_EQ(visible<QLineEdit>(form, QStringLiteral("partyCreditLimit")), nullptr) << "no limit for a supplier";
    saveForm(form);
    const Json queue = waitForQueue(1);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["entity"], "party");
    EXPECT_EQ(queue[0]["partyType"], "supplier");
    EXPECT_EQ(queue[0]["creditLimit"], 100.0);
    EXPECT_EQ(queue[0]["debtBookCustomerId"], "31");
    EXPECT_EQ(queue[0]["name"], "Huda Saleh");
}

TEST_F(StoreBackOfficeTest, TheWarehouseAndStorefrontFormsQueueTheirChanges)
{
    openShop(fixtureShop(), QStringLiteral("en"));
    press(Qt::Key_3, Qt::AltModifier);
    press(Qt::Key_F8);
    store_screen::StoreFormPage* form = waitForForm();
    ASSERT_NE(form, nullptr);
    // A name of blanks counts as no name, so the form cannot be saved.
    type(form, QStringLiteral("warehouseName"), QStringLiteral("   "));
    EXPECT_FALSE(form->saveButton()->hasOnPressed());
    type(form, QStringLiteral("warehouseName"), QStringLiteral("Back room"));
    type(form, QStringLiteral("warehouseCode"), QStringLiteral(" BR "));
    // Ctrl+Return saves the form as F6 does for the item form. The code loses its outer blanks on
    // the way, so " BR " is queued as "BR".
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen; }));
    Json queue = waitForQueue(1);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["entity"], "warehouse");
    EXPECT_EQ(queue[0]["name"], "Back room");
    EXPECT_EQ(queue[0]["code"], "BR");
    EXPECT_EQ(queue[0]["isActive"], true);
    // The key is left out altogether and not sent as false, so the operation says nothing about
    // which warehouse is the default.
    EXPECT_FALSE(queue[0].contains("isDefault"));

    screen->selectTab(Screen::Dashboard);
    drainEvents();
    EXPECT_EQ(labelTexts(QStringLiteral("storefrontTitle")), QStringList{"Your store is not visible to the public"});
    visible<PelveraButton>(screen, QStringLiteral("storefrontSettingsButton"))->click();
    form = waitForForm();
    ASSERT_NE(form, nullptr);
    visible<QCheckBox>(form, QStringLiteral("storePublicSwitch"))->click();
    drainEvents();
    type(form, QStringLiteral("storePublicName"), QStringLiteral("Al Noor"));
    type(form, QStringLiteral("storeMinimumOrder"), QStringLiteral("25"));
    saveForm(form);
    queue = waitForQueue(2);
    ASSERT_EQ(queue.size(), 2u);
    EXPECT_EQ(queue[1]["entity"], "workspace");
    // The store's own name stays as it was; the name typed in the form goes to publicName alone.
    EXPECT_EQ(queue[1]["name"], "متجر النور");
    EXPECT_EQ(queue[1]["publicEnabled"], true);
    EXPECT_EQ(queue[1]["publicName"], "Al Noor");
    EXPECT_EQ(queue[1]["publicMinOrderTotal"], 25.0);
    EXPECT_EQ(queue[1]["currency"], "ILS");
    // The upload was refused, so this title shows that the queued change already applies to the
    // screen's own data.
    EXPECT_EQ(labelTexts(QStringLiteral("storefrontTitle")), QStringList{"Your store is visible to the public"});
}

TEST_F(StoreBackOfficeTest, PaymentMethodsSaveTheShownOrder)
{
    Json shop = fixtureShop();
    shop["paymentMethods"] = Json::parse(R"([{"id": 1, "clientRef": "a", "name": "Cash", "isSystem": true, "sortOrder": 10},
                                              {"id": 2, "clientRef": "b", "name": "Card", "sortOrder": 20},
                                              {"id": 3, "clientRef": "c", "name": "Transfer", "sortOrder": 30}])");
    openShop(shop, QStringLiteral("en"));
    ErrorHooks::detach(screen->managePaymentMethods());
    store_screen::StoreFormPage* form = waitForForm();
    ASSERT_NE(form, nullptr);
    RecordList* list = shownRecordList(form, QStringLiteral("paymentMethodList"));
    ASSERT_NE(list, nullptr);
    // Moves Transfer from the bottom to the top. The first step lifts row 2, giving Cash,
    // Transfer, Card; the second lifts row 1, giving Transfer, Cash, Card. In each round row 0 is
    // also shown to have no move upwards.
    for (int step = 0; step < 2; ++step) {
        ASSERT_EQ(list->shownCount(), 3);
        EXPECT_FALSE(runRowAction(list, 0, QStringLiteral("paymentMethodUp"))) << "the first card moves no higher";
        ASSERT_TRUE(runRowAction(list, 2 - step, QStringLiteral("paymentMethodUp")));
        drainEvents();
    }
    saveForm(form);
    const Json queue = waitForQueue(3);
    ASSERT_EQ(queue.size(), 3u);
    QStringList order;
    for (const Json& operation : queue) {
        EXPECT_EQ(operation["action"], "upsert");
        order.append(json::qtext(operation["name"]) + QLatin1Char('=') + json::qtext(operation["sortOrder"]));
    }
    // The sort orders are given out again by position, 10, 20 and 30. All three methods moved, so
    // each has an operation, and they are queued in the order shown.
    EXPECT_EQ(order, (QStringList{"Transfer=10", "Cash=20", "Card=30"}));
}

TEST_F(StoreBackOfficeTest, TheStockAdjustmentSetsTheCountedQuantityInTheChosenWarehouse)
{
    openShop(fixtureShop(), QStringLiteral("en"));
    const Json tea = screen->snapshot()["products"][0];
    // Detached so that the test can fill in the form while the adjustment waits for it.
    ErrorHooks::detach(screen->adjustProductStock(tea));
    store_screen::StoreFormPage* form = waitForForm();
    ASSERT_NE(form, nullptr);
    ASSERT_TRUE(waitUntil([] { return QApplication::focusWidget(); }));
    EXPECT_EQ(QApplication::focusWidget()->objectName(), QStringLiteral("adjustQuantity")) << "the count is typed at once";
    EXPECT_EQ(visible<QLabel>(form, QStringLiteral("currentStockLine"))->text(), QStringLiteral("Current warehouse stock: 8.0 "));
    // Another warehouse changes the current stock line from 8 to 4 at once, and the quantity
    // queued later belongs to this warehouse.
    choose(form, QStringLiteral("adjustWarehouse"), QStringLiteral("w2"));
    EXPECT_EQ(visible<QLabel>(form, QStringLiteral("currentStockLine"))->text(), QStringLiteral("Current warehouse stock: 4.0 "));
    EXPECT_FALSE(form->saveButton()->hasOnPressed()) << "empty quantity";
    // Zero is a valid count and differs from an empty field: the empty field blocked saving just
    // above, while 0 is saved as the target quantity.
    type(form, QStringLiteral("adjustQuantity"), QStringLiteral("0"));
    saveForm(form);
    const Json queue = waitForQueue(1);
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["entity"], "stock_adjustment");
    EXPECT_EQ(queue[0]["type"], "set_quantity");
    EXPECT_EQ(queue[0]["warehouseId"], "w2");
    EXPECT_EQ(queue[0]["targetQuantity"], 0.0);
    EXPECT_EQ(queue[0]["productUnitId"], "11");
    EXPECT_EQ(queue[0]["unitCost"], 2) << "the base unit's cost, for an owner";
    EXPECT_EQ(queue[0]["actorName"], "Sami");
}

} // namespace
} // namespace pelvora::test

namespace pelvora::test {
namespace {

// Staff without the right to see costs work on a copy with the purchase prices removed. If an edit
// were built from that copy, it would queue an empty cost over the real one, so the test renames
// an item and expects the stored cost of 2 in the operation.
TEST_F(StoreBackOfficeTest, StaffEditingAnItemKeepTheStoredUnitCostsTheyCannotSee)
{
    openShop(fixtureShop(), QStringLiteral("en"), staff(Json{{"canManageStoreInventory", true}}));
    answerDialogs("none");
    screen->selectTab(Screen::Inventory);
    drainEvents();
    ASSERT_TRUE(screen->snapshot()["products"][0]["units"][0]["purchasePrice"].is_null()) << "the screen's copy is redacted";
    QMenu* menu = openRowMenu(shownRecordList(screen, QStringLiteral("productsTable")), 0);
    ASSERT_NE(menu, nullptr);
    // Two entries are expected before the first is triggered by position, so a changed menu fails
    // here and not by running another action.
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions()[0]->trigger(); // "Edit item", on the first row
    menu->close();
    store_screen::StoreFormPage* form = waitForForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(visible<QLineEdit>(form, QStringLiteral("productSalePrice")), nullptr) << "staff may not change prices";
    EXPECT_EQ(visible<QLineEdit>(form, QStringLiteral("productThreshold"))->text(), QStringLiteral("5.0"));
    type(form, QStringLiteral("productName"), QStringLiteral("Green tea"));
    saveForm(form);
    const Json queue = waitForQueue(1);
    ASSERT_EQ(queue.size(), 1u) << snacks.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(queue[0]["name"], "Green tea");
    EXPECT_EQ(queue[0]["serverId"], "1");
    EXPECT_EQ(queue[0]["units"][0]["purchasePrice"], 2) << "taken from the stored copy, not the redacted one";
}

} // namespace
} // namespace pelvora::test

namespace pelvora::test {
namespace {

// A method that was added and removed within one visit to the form must leave no trace in the
// queue. The test also covers two limits: the sole method cannot be deleted, and the form cannot
// be saved while no method is active.
TEST_F(StoreBackOfficeTest, AMethodAddedAndDeletedBeforeSavingQueuesNothingOfItsOwn)
{
    Json shop = fixtureShop();
    shop["paymentMethods"] = Json::parse(R"([{"id": 1, "clientRef": "a", "name": "Cash", "sortOrder": 10}])");
    openShop(shop, QStringLiteral("en"));
    // The name dialog is answered with a name between blanks.
    QStringList titles;
    AlertHost::TestHook hook;
    hook.dialogOpened = [&titles](QDialog* dialog) {
        QPointer<QDialog> guard(dialog);
        // Fills in and confirms the dialog one event loop turn later, when its fields are in
        // place. The blanks around the name check that it is trimmed, as the list shows "Wallet".
        QTimer::singleShot(0, dialog, [guard, &titles] {
            if (!guard)
                return;
            titles.append(guard->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text());
            guard->findChild<QLineEdit*>(QStringLiteral("dialogField"))->setText(QStringLiteral("  Wallet  "));
            guard->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click();
        });
    };
    AlertHost::setTestHook(hook);
    ErrorHooks::detach(screen->managePaymentMethods());
    store_screen::StoreFormPage* form = waitForForm();
    ASSERT_NE(form, nullptr);
    RecordList* list = shownRecordList(form, QStringLiteral("paymentMethodList"));
    ASSERT_NE(list, nullptr);
    EXPECT_FALSE(runRowAction(list, 0, QStringLiteral("paymentMethodDelete"))) << "the only method stays";
    visible<PelveraButton>(form, QStringLiteral("addPaymentMethodButton"))->click();
    const auto names = [&] {
        QStringList shown;
        for (int row = 0; row < list->shownCount(); ++row)
            shown.append(list->shownRow(row)->card.title);
        return shown;
    };
    // The click comes back before the name dialog has been answered, so the second row has to be
    // waited for.
    ASSERT_TRUE(waitUntil([&] { return names().size() == 2; }));
    EXPECT_EQ(names(), (QStringList{"Cash", "Wallet"}));
    EXPECT_EQ(titles, QStringList{"Add payment method"});

    // Hiding Cash leaves Wallet active; deleting Wallet then leaves nothing active to save.
    ASSERT_TRUE(runRowAction(list, 0, QStringLiteral("paymentMethodSwitch")));
    drainEvents();
    EXPECT_EQ(list->shownRow(0)->card.chip, QStringLiteral("Temporarily hidden"));
    EXPECT_TRUE(form->saveButton()->hasOnPressed());
    ASSERT_TRUE(runRowAction(list, 1, QStringLiteral("paymentMethodDelete")));
    drainEvents();
    EXPECT_EQ(names(), QStringList{"Cash"});
    EXPECT_FALSE(form->saveButton()->hasOnPressed()) << "no method active";
    // Makes Cash active again, which allows saving. This is why its operation below carries
    // isActive as true.
    ASSERT_TRUE(runRowAction(list, 0, QStringLiteral("paymentMethodSwitch")));
    drainEvents();
    saveForm(form);
    const Json queue = waitForQueue(1);
    ASSERT_EQ(queue.size(), 1u) << "the added method was never known to the service: no deletion";
    EXPECT_EQ(queue[0]["action"], "upsert");
    EXPECT_EQ(queue[0]["name"], "Cash");
    EXPECT_EQ(queue[0]["isActive"], true);
}

} // namespace
} // namespace pelvora::test

namespace pelvora::test {
namespace {

TEST_F(StoreBackOfficeTest, SpreadsheetEntriesAnnounceThemselvesAndNeedTheInventoryRight)
{
    openShop(fixtureShop(), QStringLiteral("en"));
    QStringList actions;
    // Records each action the screen asks others to carry out. The list has to stay empty, as the
    // screen handles the export, the template and the import itself.
    QObject::connect(screen, &Screen::actionRequested, [&](const QString& action) { actions.append(action); });
    screen->selectTab(Screen::Inventory);
    drainEvents();
    // The exports run for real (their own tests cover the workbooks): each button reaches the file saver.
    EXPECT_NE(visible<PelveraButton>(screen, QStringLiteral("exportStoreDataButton")), nullptr);
    visible<PelveraButton>(screen, QStringLiteral("exportItemsButton"))->click();
    // Each button's result is awaited before the next click, so the number of saves tells which
    // button reached the file saver.
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 1; }));
    visible<PelveraButton>(screen, QStringLiteral("itemsTemplateButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 2; }));
    EXPECT_EQ(fakes.fileSaver->saves.last().name, store_workbook::kProductsTemplateName);
    // The import asks for a file (none given here: the user cancels).
    visible<PelveraButton>(screen, QStringLiteral("importItemsButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSelector->requests.size() == 1; }));
    EXPECT_TRUE(actions.isEmpty());
    // For the owner the last column holds the item actions; the cashier's list below ends with the
    // status instead.
    EXPECT_EQ(headingsOf(shownRecordList(screen, QStringLiteral("productsTable"))).last(), QStringLiteral("Actions"));
    // Leaves the owner's screen and forgets the session, so the cashier signs in afresh.
    navigator.pop();
    drainEvents();
    SessionStore::resetMemoryForTesting();

    // A cashier sees the items without the spreadsheet row, the cost column or any item menu.
    openShop(fixtureShop(), QStringLiteral("en"), staff(Json{{"canCreateStoreSales", true}}));
    screen->selectTab(Screen::Inventory);
    drainEvents();
    EXPECT_EQ(visible<PelveraButton>(screen, QStringLiteral("exportItemsButton")), nullptr);
    RecordList* items = shownRecordList(screen, QStringLiteral("productsTable"));
    ASSERT_NE(items, nullptr);
    // The first row exists, so a refusal to open its actions means that there is no menu for this
    // user, not that the row is missing.
    EXPECT_FALSE(items->openActions(items->shownRow(0)->id)) << "no item menu";
    const QStringList heads = headingsOf(items);
    EXPECT_FALSE(heads.contains(QStringLiteral("Cost price")));
    EXPECT_EQ(heads.last(), QStringLiteral("Status"));
    screen->selectTab(Screen::Dashboard);
    drainEvents();
    EXPECT_NE(visible<QWidget>(screen, QStringLiteral("restoreWorkbookEntry")), nullptr) << "sales alone may restore";
    EXPECT_EQ(visible<QWidget>(screen, QStringLiteral("paymentMethodsEntry")), nullptr);
}

} // namespace
} // namespace pelvora::test

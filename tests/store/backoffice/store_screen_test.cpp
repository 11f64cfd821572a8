/*
 * Drives the store screen as a user would, by keys, clicks and forms, and compares what it shows
 * with what reached the server and the local store. Most tests store a shop under the user's id,
 * open the screen, wait until it is idle and then act. Where the order of events matters, the
 * server's answer is held back so that the state before it can be checked. Where a queued change
 * has to be read, the synchronisation is answered with 503, which leaves the change among the
 * pending operations. The last test walks through the tabs in both languages and several sizes for
 * checked pictures.
 */
#include "tests/store/backoffice/store_screen_fixture.h"
#include "tests/support/record_lists.h"

#include "app/core/app_localizer.h"
#include "app/core/widgets/pelvera_card.h"
#include "tests/support/held_answer.h"
#include "tests/support/keys.h"
#include "tests/support/layout_check.h"
#include "tests/support/long_shop.h"
#include "tests/support/stored_data_outage.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollArea>
#include <QTimer>

namespace pelvora::test {
namespace {

TEST_F(StoreScreenTest, AUserWithoutTheStoreRightSeesOnlyTheRefusal)
{
    signIn(staff(Json::object()));
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->errorText().has_value(); }));
    EXPECT_FALSE(screen->isLoading());
    EXPECT_EQ(screen->errorText(), Screen::refusalText);
    drainEvents();
    EXPECT_EQ(labelTexts(QStringLiteral("storeError")), QStringList{Screen::refusalText});
    // The refusal comes before any exchange: neither the download nor the upload of a
    // synchronisation is asked for.
    EXPECT_EQ(snapshotDownloads(), 0);
    EXPECT_TRUE(server->requestsTo("POST", "/store-management/sync").isEmpty());
}

TEST_F(StoreScreenTest, ShowsTheLocalCopyAtOnceThenTheSynchronisedOneRedactedForStaff)
{
    // Neither grant covers costs or the storefront, which is why costs must read as null and the
    // server's one public order must not appear.
    signIn(staff(Json{{"canAccessStoreManagement", true}, {"canViewStoreReports", true}}));
    Json local = fixtureShop();
    local["workspace"]["name"] = "Local name";
    await(StoreStorage::storeSnapshot(QStringLiteral("8"), local));
    // Holding the download keeps the two stages apart. Until it is released only the stored copy
    // can be on screen, so the title must be "Local name"; afterwards it must be the name the
    // server sent.
    HeldAnswer download(FakeResponse::json(fixtureShop()));
    server->on("GET", "/store-management/snapshot", download.handler());
    open();
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && download.arrived(); }));
    EXPECT_EQ(screen->title(), QStringLiteral("Local name"));
    EXPECT_TRUE(screen->snapshot()["products"][0]["averagePurchaseCost"].is_null());
    download.release();
    ASSERT_TRUE(waitUntil([&] { return !screen->isSyncing(); }));
    waitIdle();
    EXPECT_EQ(screen->title(), QStringLiteral("متجر النور"));
    EXPECT_TRUE(screen->snapshot()["products"][0]["averagePurchaseCost"].is_null()) << "the synchronised copy too";
    EXPECT_TRUE(screen->snapshot()["summary"]["inventoryValue"].is_null());
    // Redaction applies to the copy the screen holds, not to the stored one: tea still costs 2
    // there. Storing the redacted copy would lose the costs.
    EXPECT_EQ(await(StoreStorage::getSnapshot(QStringLiteral("8"), StoreStorage::Read::Strict))["products"][0]["averagePurchaseCost"], 2)
        << "the stored snapshot keeps its costs";
    EXPECT_TRUE(screen->publicOrders().empty()) << "without the storefront right";
    EXPECT_EQ(labelTexts(QStringLiteral("lastSyncChipText")).size(), 1);
}

TEST_F(StoreScreenTest, AnEmptyStoreKeepsLoadingUntilTheFirstSynchronisationFails)
{
    signIn(owner());
    // With nothing stored there is no shop to show, so the screen has to go on loading while the
    // answer is held. The 503 then ends both the run and the loading, and leaves an error text and
    // the general title.
    HeldAnswer download(FakeResponse::json(Json{{"message", "down"}}, 503));
    server->on("GET", "/store-management/snapshot", download.handler());
    open();
    ASSERT_TRUE(waitUntil([&] { return screen->isSyncing() && download.arrived(); }));
    EXPECT_TRUE(screen->isLoading());
    download.release();
    ASSERT_TRUE(waitUntil([&] { return !screen->isSyncing(); }));
    EXPECT_FALSE(screen->isLoading());
    ASSERT_TRUE(screen->errorText());
    EXPECT_FALSE(screen->errorText()->isEmpty());
    EXPECT_EQ(screen->title(), QStringLiteral("إدارة المخزون"));
    // No snapshot means no alerts, so the call must change neither the tab nor the filter. The
    // keyboard test below makes the same call with a shop that has alerts.
    screen->openStockAlerts();
    EXPECT_EQ(screen->currentTab(), Screen::Dashboard) << "no alerts, no jump";
    EXPECT_FALSE(screen->inventoryStockFilter());
}

// While the keyring cannot give the store's key, the tabs say that the stored shop cannot be opened
// now, with a retry, never that it has no accounts; nothing is synchronised from it. Once the key is
// back, the retry shows the shop.
TEST_F(StoreScreenTest, AShopThatCannotBeOpenedNowIsShownAsUnopenedWithARetry)
{
    signIn(owner());
    // Stored before the first outage begins, so a copy exists in each round and the notice cannot
    // be put down to an empty store.
    await(StoreStorage::storeSnapshot(QStringLiteral("7"), fixtureShop()));
    for (const test::StoredDataOutage& outage :
         test::storedDataOutages(fakes, StoreStorage::kKeyEntry, QStringLiteral("store_management_"))) {
        SCOPED_TRACE(outage.name);
        // Counted afresh in each round, because the retry at the end of a round may download and
        // the count only grows.
        const int downloads = snapshotDownloads();
        outage.begin();
        open();
        ASSERT_TRUE(waitUntil([&] { return screen->isLocalDataUnavailable(); }));
        screen->selectTab(Screen::Accounts);
        drainEvents();
        EXPECT_FALSE(screen->isLoading());
        EXPECT_EQ(labelTexts(QStringLiteral("storeLocalUnavailableText")),
                  QStringList{loc(screen).tr(QStringLiteral("shared.local_data_unavailable"))});
        EXPECT_TRUE(labelTexts(QStringLiteral("emptyState")).isEmpty()) << "not an empty list of accounts";
        EXPECT_EQ(snapshotDownloads(), downloads) << "nothing is synchronised over a shop not opened";

        outage.end();
        auto* retry = screen->findChild<PelveraButton*>(QStringLiteral("storeLocalRetry"));
        ASSERT_NE(retry, nullptr);
        retry->click();
        // The two parties of the fixture show that the shop itself is back, not merely that the
        // notice has gone.
        ASSERT_TRUE(waitUntil([&] { return !screen->isLocalDataUnavailable() && screen->snapshot()["parties"].size() == 2; }));
        waitIdle();
        EXPECT_TRUE(labelTexts(QStringLiteral("storeLocalUnavailableText")).isEmpty());
        // The retry must leave the user on the tab chosen during the outage, now with its real
        // contents.
        EXPECT_EQ(screen->currentTab(), Screen::Accounts);
        EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("storeAccounts")));
        // The next outage needs a new screen that meets it while opening.
        navigator.pop();
        drainEvents();
    }
}

TEST_F(StoreScreenTest, KeysSwitchTabsAndF5TwiceStartsOneSynchronisation)
{
    signIn(owner());
    await(StoreStorage::storeSnapshot(QStringLiteral("7"), fixtureShop()));
    open();
    waitIdle();
    // The opening itself downloads once; the count of 2 at the end of the test rests on this.
    ASSERT_EQ(snapshotDownloads(), 1);
    QStringList actions;
    QObject::connect(screen, &Screen::actionRequested, [&](const QString& action) { actions.append(action); });

    // The digits lie one above the tab indexes: Alt+6 shows tab 5 and Alt+1 shows tab 0. Counting
    // down ends on tab 0, outside the inventory, where the F7 check needs to start.
    for (int index = 5; index >= 0; --index) {
        press(Qt::Key_1 + index, Qt::AltModifier);
        EXPECT_EQ(screen->currentTab(), index);
    }
    press(Qt::Key_F7);
    EXPECT_TRUE(actions.isEmpty()) << "F7 acts on the inventory tab only";
    EXPECT_EQ(navigator.currentPage(), screen) << "nor does it open the item form";
    press(Qt::Key_2, Qt::AltModifier);
    press(Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString(),
              QStringLiteral("storeInventorySearch"));
    press(Qt::Key_6, Qt::AltModifier);
    EXPECT_EQ(screen->currentTab(), Screen::Reports);
    press(Qt::Key_F2);
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage()) != nullptr; }))
        << "F2 opens the quick sale";
    qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage())->close(false);
    // Both conditions are needed before going on: the page is back on top, and the screen no
    // longer counts the sale form as open.
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen && !screen->isInvoiceDialogOpen(); }));
    screen->openStockAlerts();
    EXPECT_EQ(screen->currentTab(), Screen::Inventory);
    // Rice and sugar are short of stock, so this time the call moves to the inventory and sets a
    // filter.
    EXPECT_EQ(screen->inventoryStockFilter(), QStringLiteral("all"));
    press(Qt::Key_6, Qt::AltModifier);

    // The held answer keeps the first run open, so the second F5 is certain to arrive during it.
    // One download from opening and one from the first F5 make 2; a third would mean the second
    // key had started or queued another run.
    HeldAnswer download(FakeResponse::json(fixtureShop()));
    server->on("GET", "/store-management/snapshot", download.handler());
    press(Qt::Key_F5);
    ASSERT_TRUE(waitUntil([&] { return download.arrived(); }));
    press(Qt::Key_F5);
    EXPECT_TRUE(screen->isSyncing());
    download.release();
    ASSERT_TRUE(waitUntil([&] { return !screen->isSyncing(); }));
    waitIdle();
    EXPECT_EQ(snapshotDownloads(), 2) << "the second F5 came during the run";
}

TEST_F(StoreScreenTest, TypingInASearchNarrowsTheListAndLeavesTheFieldAndTheRestOfTheTab)
{
    signIn(owner());
    // Codes to type: the keys of the test send Latin text only.
    Json shop = fixtureShop();
    shop["products"][0]["sku"] = "TEA-1";
    shop["products"][1]["sku"] = "RICE-2";
    shop["products"][2]["sku"] = "SUGAR-3";
    server->on("GET", "/store-management/snapshot", FakeResponse::json(shop));
    // The same shop is stored and served, so the opening synchronisation does not take the codes
    // away again.
    await(StoreStorage::storeSnapshot(QStringLiteral("7"), shop));
    open();
    waitIdle();
    const QStringList items{QStringLiteral("شاي"), QStringLiteral("أرز"), QStringLiteral("سكر")};
    const QStringList accounts{QStringLiteral("أحمد"), QStringLiteral("Omar Trading")};
    // Each key typed (a backspace erases), then the names listed after it; none listed shows the
    // no-match text.
    const QString erase = QStringLiteral("\b");
    struct Step {
        QString key;
        QStringList shown;
    };
    // The steps follow the text as it grows. "r" is in RICE-2 and SUGAR-3 but not in TEA-1, "rI"
    // is left only in RICE-2 whatever the case of the letters, "rIq" is nowhere, and erasing the q
    // brings rice back. Among the accounts "Om" still matches both, and "Oma" only Omar Trading.
    const struct {
        int tab;
        const char* field;
        const char* neighbour; // a widget of the tab outside its list
        const char* list;
        QStringList names;
        QString noMatch;
        QList<Step> steps;
    } cases[] = {
        {Screen::Inventory, "storeInventorySearch", "stockAlertsChip", "productsTable", items, QStringLiteral("لا توجد أصناف مطابقة للبحث"),
         {{QStringLiteral("r"), {items[1], items[2]}}, {QStringLiteral("I"), {items[1]}}, {QStringLiteral("q"), {}}, {erase, {items[1]}}}},
        // "customer" holds "om" too.
        {Screen::Accounts, "storeAccountsSearch", "exportDataButton", "partiesTable", accounts, QStringLiteral("لا توجد حسابات مطابقة للبحث"),
         {{QStringLiteral("O"), accounts}, {QStringLiteral("m"), accounts}, {QStringLiteral("a"), {accounts[1]}},
          {QStringLiteral("z"), {}}, {erase, {accounts[1]}}}},
    };
    for (const auto& tabCase : cases) {
        SCOPED_TRACE(tabCase.field);
        screen->selectTab(tabCase.tab);
        drainEvents();
        // The guarded pointers turn null if a search rebuilds the tab and deletes these widgets. A
        // plain pointer would dangle, and a new lookup alone would not tell a new field from the
        // old one.
        QPointer<QLineEdit> field = screen->findChild<QLineEdit*>(QLatin1String(tabCase.field));
        QPointer<QWidget> neighbour = screen->findChild<QWidget*>(QLatin1String(tabCase.neighbour));
        ASSERT_TRUE(field && neighbour);
        // Takes the first text of each row and returns the names in the order of the case, so the
        // check does not depend on how the list is sorted. A missing list counts as no names, as
        // when the no-match text stands in its place.
        const auto shownNames = [&] {
            QStringList listed;
            if (const RecordList* list = shownRecordList(screen, QLatin1String(tabCase.list)))
                for (int row = 0; row < list->shownCount(); ++row)
                    listed.append(rowTexts(list, row).value(0));
            QStringList shown;
            for (const QString& name : tabCase.names)
                if (listed.contains(name))
                    shown.append(name);
            return shown;
        };
        const auto checkField = [&](const QString& typed, const QStringList& expected) {
            ASSERT_TRUE(field) << "the field was made again after " << typed.toStdString();
            EXPECT_EQ(screen->findChild<QLineEdit*>(QLatin1String(tabCase.field)), field.data());
            EXPECT_EQ(QApplication::focusWidget(), field.data());
            EXPECT_EQ(field->text(), typed);
            // The cursor must stay at the end; if it jumped to the start, the next letter would be
            // typed in the wrong place.
            EXPECT_EQ(field->cursorPosition(), typed.size());
            EXPECT_EQ(shownNames(), expected);
            EXPECT_EQ(labelTexts(QStringLiteral("emptyState")), expected.isEmpty() ? QStringList{tabCase.noMatch} : QStringList());
            EXPECT_TRUE(neighbour && neighbour->isVisibleTo(screen)) << "the rest of the tab stays";
        };
        QString typed;
        for (const Step& step : tabCase.steps) {
            // The keyboard is checked after each key, before the next one clicks the field.
            if (step.key == erase) {
                // Sent through the screen and not to the field, so it erases only if the field has
                // kept the keyboard.
                pressKey(screen, QKeyCombination(Qt::Key_Backspace));
                typed.chop(1);
            } else {
                typeKeys(field, step.key);
                typed += step.key;
            }
            // An ASSERT inside the lambda returns only from the lambda. This wrapper stops the
            // test as well, before the next step uses a field that is gone.
            ASSERT_NO_FATAL_FAILURE(checkField(typed, step.shown));
        }
        // The clear button empties the same field, which keeps the keyboard.
        auto* clear = screen->findChild<QAbstractButton*>(QStringLiteral("clearSearchButton"));
        ASSERT_NE(clear, nullptr);
        clear->click();
        drainEvents();
        // With the text gone the whole list is back and the no-match text is not shown.
        checkField(QString(), tabCase.names);
    }
}

TEST_F(StoreScreenTest, AtTheOpeningSizeEveryTableShowsItsHeadingsWhole)
{
    Json shop = fixtureShop();
    // Eleven more items make fourteen rows. Each has at least 4 in stock against a minimum of 2,
    // so none of them adds to the items short of stock.
    for (int i = 4; i <= 14; ++i)
        shop["products"].push_back({{"id", i}, {"name", "Item " + std::to_string(i)}, {"sku", "SKU-" + std::to_string(i)},
                                    {"stockQuantity", i}, {"minimumStock", 2}, {"units", Json::array({Json{{"id", i * 10}, {"isBase", true}}})}});
    signIn(owner());
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        await(StoreStorage::storeSnapshot(QStringLiteral("7"), shop));
        server->on("GET", "/store-management/snapshot", FakeResponse::json(shop));
        openAtOpeningSize(language);
        waitIdle();
        const struct {
            Screen::Tab tab;
            const char* name;
            const char* table;
        } tabs[] = {{Screen::Inventory, "inventory", "productsTable"},
                    {Screen::Accounts, "accounts", "partiesTable"},
                    {Screen::Invoices, "invoices", "invoicesTable"}};
        for (const auto& shown : tabs) {
            screen->selectTab(shown.tab);
            drainEvents();
            // A page still sliding in would be caught half drawn by the screenshot below.
            waitForTransition();
            const QWidget* table = screen->findChild<QWidget*>(QLatin1String(shown.table));
            EXPECT_TRUE(table && table->isVisibleTo(screen)) << shown.name << " shows its table at 1280 × 720";
            // An empty list means no heading is cut; on failure the message prints the headings
            // that are, with the tab and the language.
            EXPECT_EQ(cutTableHeadings(screen), QStringList()) << shown.name << " in " << language.toStdString();
            if (shown.tab == Screen::Inventory && table) {
                // The rows scroll in most of the window, not in a strip under the blocks above them.
                const QScrollArea* scroller = nullptr;
                // Climbs from the table to the nearest scroll area that may show a vertical bar.
                // Areas with that bar switched off are passed over, as they do not scroll the rows
                // up and down.
                for (QWidget* up = table->parentWidget(); up && !scroller; up = up->parentWidget())
                    if (auto* area = qobject_cast<QScrollArea*>(up); area && area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff)
                        scroller = area;
                ASSERT_NE(scroller, nullptr);
                // At least 400 of the window's 720 pixels must be left for the rows.
                EXPECT_GE(scroller->viewport()->height(), 400) << language.toStdString();
            }
            saveScreenshot(window.get(), QStringLiteral("store_%1_1280x720_%2").arg(QLatin1String(shown.name), language),
                           QSize(1280, 720));
        }
        // The same order as in TearDown: the navigator leaves the window before the window is
        // destroyed. The page is then popped so that the next language opens in a window of its
        // own.
        navigator.setParent(nullptr);
        window.reset();
        navigator.pop();
    }
}

TEST_F(StoreScreenTest, TheConnectionReturningSynchronisesOnlyWithWorkPending)
{
    signIn(owner());
    await(StoreStorage::storeSnapshot(QStringLiteral("7"), fixtureShop()));
    open();
    waitIdle();
    const int before = snapshotDownloads();
    // The signal is sent by hand, so the test needs no real change of the network. With nothing
    // queued it must start no run.
    emit ConnectivityService::instance().isOnlineChanged(true);
    drainEvents();
    EXPECT_FALSE(screen->isSyncing());
    EXPECT_EQ(snapshotDownloads(), before);

    // A change the service refuses stays queued; the pending notice replaces the last-sync chip.
    server->on("POST", "/store-management/sync", FakeResponse::json(Json{{"message", "offline"}}, 503));
    StorePartyRequest party;
    party.name = QStringLiteral("Lina");
    party.partyType = QStringLiteral("customer");
    // Queued through the service, behind the screen's back; the screen learns of it only by
    // reading the local store again in the next call.
    await(StoreManagementService().queueParty(QStringLiteral("7"), party));
    await(screen->showLocalThenSync(true));
    drainEvents();
    // The 503 must not drop the operation: it stays queued for a later run, and the notice counts
    // on it.
    ASSERT_EQ(screen->pendingOperations().size(), 1u) << "read again after the failed run";
    EXPECT_TRUE(screen->errorText());
    EXPECT_TRUE(labelTexts(QStringLiteral("lastSyncChipText")).isEmpty());
    ASSERT_EQ(labelTexts(QStringLiteral("pendingSyncNoticeText")).size(), 1);
    // The failed run above has already posted, so only a count above this one shows that the
    // returning connection started another.
    const int posts = int(server->requestsTo("POST", "/store-management/sync").size());
    emit ConnectivityService::instance().isOnlineChanged(true);
    // Started from the event loop, once the change has been told to every page.
    EXPECT_TRUE(waitUntil([&] { return int(server->requestsTo("POST", "/store-management/sync").size()) > posts; }));
    waitIdle();
    EXPECT_GT(int(server->requestsTo("POST", "/store-management/sync").size()), posts);
}

TEST_F(StoreScreenTest, PublicOrdersFollowTheRightAndAFailedFetchKeepsThem)
{
    signIn(owner());
    await(StoreStorage::storeSnapshot(QStringLiteral("7"), fixtureShop()));
    open();
    waitIdle();
    ASSERT_EQ(screen->publicOrders().size(), 1u);
    // Only the orders fail here; the shop's own snapshot is still served. The one order fetched at
    // opening must stay, and the failure must not surface as an error of the store.
    server->on("GET", "/public-stores/orders/seller", FakeResponse::json(Json{{"message", "no"}}, 500));
    await(screen->sync());
    EXPECT_EQ(screen->publicOrders().size(), 1u);
    EXPECT_FALSE(screen->errorText());
}

TEST_F(StoreScreenTest, TheTransferFormStartsFromTheFirstTwoWarehousesAndQueuesTheMove)
{
    signIn(owner());
    Json oneWarehouse = fixtureShop();
    // Takes out w2 and leaves w1, in both the stored and the served shop, so the opening run does
    // not bring the second warehouse back.
    oneWarehouse["warehouses"].erase(1);
    await(StoreStorage::storeSnapshot(QStringLiteral("7"), oneWarehouse));
    server->on("GET", "/store-management/snapshot", FakeResponse::json(oneWarehouse));
    open();
    waitIdle();
    screen->selectTab(Screen::Warehouses);
    auto* transfer = screen->findChild<PelveraButton*>(QStringLiteral("transferStockButton"));
    ASSERT_NE(transfer, nullptr);
    EXPECT_FALSE(transfer->hasOnPressed()) << "one warehouse has nowhere to send to";

    server->on("GET", "/store-management/snapshot", FakeResponse::json(fixtureShop()));
    // With the upload refused, the transfer remains among the pending operations, where the end of
    // the test reads it.
    server->on("POST", "/store-management/sync", FakeResponse::json(Json{{"message", "offline"}}, 503));
    await(screen->sync());
    drainEvents();
    // Looked up again, since the new snapshot may have made the tab draw new buttons.
    transfer = screen->findChild<PelveraButton*>(QStringLiteral("transferStockButton"));
    ASSERT_TRUE(transfer->hasOnPressed());
    transfer->click();
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() != screen; }));
    auto* form = qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage());
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("transferFrom"))->currentData(), QStringLiteral("w1"));
    // The second warehouse is offered although the fixture marks it as not active.
    EXPECT_EQ(form->findChild<QComboBox*>(QStringLiteral("transferTo"))->currentData(), QStringLiteral("w2"));
    form->saveButton()->click();
    EXPECT_EQ(navigator.currentPage(), form) << "no item chosen yet";
    // The picker: a search narrows the items; tapping one chooses it.
    AlertHost::TestHook hook;
    // Stays -1 if the picker does not open, which tells that failure from a search finding nothing
    // (0) or too much (more than 1).
    int listed = -1;
    hook.dialogOpened = [&listed](QDialog* dialog) {
        QPointer<QDialog> guard(dialog);
        // The picker is filled in once the event loop runs again, by when its opening code has
        // finished; the guard covers a picker closed in between.
        QTimer::singleShot(0, dialog, [guard, &listed] {
            if (!guard)
                return;
            guard->findChild<QLineEdit*>(QStringLiteral("pickerSearch"))->setText(QStringLiteral("شاي"));
            drainEvents();
            auto* list = guard->findChild<QListWidget*>(QStringLiteral("pickerList"));
            listed = list->count();
            if (listed > 0)
                emit list->itemClicked(list->item(0));
        });
    };
    AlertHost::setTestHook(hook);
    form->findChild<PelveraButton*>(QStringLiteral("transferItem"))->click();
    // The choice arrives through the event loop and the form may hold more than one button of this
    // name, so the loop looks for a visible one that carries the item's name.
    ASSERT_TRUE(waitUntil([&] {
        for (PelveraButton* button : form->findChildren<PelveraButton*>(QStringLiteral("transferItem")))
            if (button->isVisibleTo(form) && button->label() == QStringLiteral("شاي"))
                return true;
        return false;
    }));
    AlertHost::clearTestHook();
    EXPECT_EQ(listed, 1);
    form->findChild<QLineEdit*>(QStringLiteral("transferQuantity"))->setFocus();
    // Pressed from inside the quantity field, to show that the shortcut saves while a field is
    // being edited.
    press(Qt::Key_Return, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->pendingOperations().empty() && !screen->isSyncing(); }));
    const Json queued = screen->pendingOperations()[0];
    EXPECT_EQ(queued["entity"], "transfer");
    ASSERT_EQ(queued["items"].size(), 1u);
    EXPECT_EQ(queued["items"][0]["productId"], 1);
    EXPECT_EQ(queued["items"][0]["productUnitId"], 11) << "the base unit";
    // The quantity was not typed, so 1 is what the form starts with; unit 11 is the base unit of
    // product 1 in the fixture.
    EXPECT_EQ(queued["items"][0]["quantity"], 1.0);
    EXPECT_EQ(queued["fromWarehouseId"], "w1");
    EXPECT_EQ(queued["toWarehouseId"], "w2");
}

TEST_F(StoreScreenTest, TheCreditLimitFormSavesByF6AndQueuesTheAccount)
{
    signIn(owner());
    await(StoreStorage::storeSnapshot(QStringLiteral("7"), fixtureShop()));
    server->on("POST", "/store-management/sync", FakeResponse::json(Json{{"message", "offline"}}, 503));
    open();
    waitIdle();
    screen->selectTab(Screen::Accounts);
    const Json party = screen->snapshot()["parties"][0];
    // Started without waiting for its end, so that the test can go on and fill in the form it
    // opens.
    ErrorHooks::detach(screen->editPartyCreditLimit(party));
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() != screen; }));
    auto* form = qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage());
    ASSERT_NE(form, nullptr);
    auto* field = form->findChild<QLineEdit*>(QStringLiteral("creditLimitField"));
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("500.00"));
    field->setFocus();
    field->selectAll();
    // A negative limit takes the action away from the save button, and F6 must obey the same rule:
    // the form stays open.
    QTest::keyClicks(field, QStringLiteral("-5"));
    drainEvents();
    EXPECT_FALSE(form->saveButton()->hasOnPressed());
    press(Qt::Key_F6);
    EXPECT_EQ(navigator.currentPage(), form) << "a refused value is not saved";
    press(Qt::Key_F5);
    EXPECT_FALSE(screen->isSyncing()) << "the store screen's keys are inert under the form";

    // Found again by name, since checking the typed value may have redrawn the form.
    field = form->findChild<QLineEdit*>(QStringLiteral("creditLimitField"));
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, QStringLiteral("750"));
    press(Qt::Key_F6);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen; }));
    ASSERT_TRUE(waitUntil([&] { return !screen->pendingOperations().empty() && !screen->isSyncing(); }));
    const Json queued = screen->pendingOperations()[0];
    EXPECT_EQ(queued["entity"], "party");
    EXPECT_EQ(queued["creditLimit"], 750.0);
    // The change is tied to the existing account by its server id, so it is not taken for a new
    // one.
    EXPECT_EQ(queued["serverId"], "c1");
    EXPECT_TRUE(screen->errorText()) << "the failed synchronisation is shown";
}

TEST_F(StoreScreenTest, TheConfirmationTellsConfirmCancelAndDismissApart)
{
    // This clerk gets only the refusal, so no synchronisation runs beside the dialogs; the screen
    // merely serves as their parent.
    signIn(staff(Json::object()));
    open();
    struct Case {
        const char* button; // none: closed outside the buttons
        // Three outcomes need the optional: true for confirm, false for cancel and no value for a
        // dialog closed without a button. A plain bool would merge the last two.
        std::optional<bool> expected;
    } cases[] = {{"confirmButton", true}, {"cancelButton", false}, {nullptr, std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button ? c.button : "dismissed");
        AlertHost::TestHook hook;
        hook.dialogOpened = [&c](QDialog* dialog) {
            QPointer<QDialog> guard(dialog);
            // The name is copied out of the case, so the delayed answer does not depend on the
            // loop variable. The hook has to be in place before confirm is called, as the await
            // ends only once the dialog is answered.
            QTimer::singleShot(0, dialog, [guard, button = c.button] {
                if (!guard)
                    return;
                if (button)
                    guard->findChild<QAbstractButton*>(QLatin1String(button))->click();
                else
                    guard->reject();
            });
        };
        AlertHost::setTestHook(hook);
        EXPECT_EQ(await(store_screen::confirm(screen.data(), QStringLiteral("حذف"), QStringLiteral("متأكد؟"),
                                              QStringLiteral("حذف العملية"))),
                  c.expected);
    }
    AlertHost::clearTestHook();
}

// Every tab with long data at the usual widths, in both languages: each picture is checked for what
// a user would see wrong.
TEST_F(StoreScreenTest, EveryTabInArabicAndEnglish)
{
    signIn(owner());
    const Json shop = longShop();
    // Served as well as stored, so the synchronisation at opening does not replace the long data
    // with the short shop from SetUp.
    server->on("GET", "/store-management/snapshot", FakeResponse::json(shop));
    await(StoreStorage::storeSnapshot(QStringLiteral("7"), shop));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        open(language);
        waitIdle();
        for (const QSize size : {QSize(1024, 640), QSize(1280, 720), QSize(1920, 1080)})
            for (int index = 0; index < Screen::TabCount; ++index) {
                // Names the language, tab and width in each failure; without it the many rounds of
                // the loop could not be told apart.
                SCOPED_TRACE(QStringLiteral("%1 tab %2 %3").arg(language).arg(index).arg(size.width()).toStdString());
                screen->selectTab(index);
                drainEvents();
                saveCheckedScreenshot(&navigator, QStringLiteral("store_tab%1_%2_%3").arg(index).arg(size.width()).arg(language), size);
            }
        screen->selectTab(Screen::Accounts);
        // Narrower than the sizes above, for the accounts only, whose table has to fit into 700
        // pixels.
        saveCheckedScreenshot(&navigator, QStringLiteral("store_accounts_narrow_%1").arg(language), QSize(700, 800));
        screen->selectTab(Screen::Dashboard);
        // A height of 2000 leaves room for far more of the dashboard in one picture than a usual
        // window would show.
        navigator.resize(1100, 2000);
        drainEvents();
        saveCheckedScreenshot(&navigator, QStringLiteral("store_dashboard_full_%1").arg(language));
        // Removes this language's screen before the next one is opened in the same navigator.
        navigator.pop();
        drainEvents();
    }
}

} // namespace
} // namespace pelvora::test

// The store's pending operations and payment methods at 10,000 rows, opened as the program opens
// them: what they make, what they read, where a row's action leads, and what a refresh with the
// same rows or a change of one row announces.
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_storage.h"

#include "shell/composed_app.h"
#include "support/async.h"
#include "support/layout_check.h"
#include "support/long_list_checks.h"
#include "support/record_lists.h"

#include <QAbstractButton>
#include <QToolButton>

namespace pelvora::test {
namespace {

// Row numbers run from 0 to 9999. Two checks rest on this value: the literal last id pm9999, and
// the hidden method 9998, for which 9998 % 3 is 2. A new value means working both out again.
constexpr int kRows = 10000;

QString company(int i) { return QStringLiteral("شركة الأمل للتجارة العامة والمقاولات والتوريدات – فرع الخليل %1").arg(i); }
// Odd numbers give a Latin name and even ones an Arabic name, so neighbouring rows differ in
// direction: method 0 is Arabic, 4321 and 9999 are English.
QString methodName(int i)
{
    return i % 2 ? QStringLiteral("Bank transfer to the Palestine Islamic Bank, Hebron branch %1").arg(i)
                 : QStringLiteral("تحويل بنكي إلى بنك فلسطين الإسلامي فرع الخليل %1").arg(i);
}

// A shop of `methods` payment methods, nothing else.
Json shopOf(int methods)
{
    Json list = Json::array();
    // A method with i % 3 == 2 starts inactive (2, 5, up to 9998), and sortOrder equals i, so the
    // list is expected in the order of the ids.
    for (int i = 0; i < methods; ++i)
        list.push_back({{"id", "pm" + std::to_string(i)}, {"clientRef", "ref" + std::to_string(i)}, {"name", methodName(i).toStdString()},
                        {"isActive", i % 3 != 2}, {"sortOrder", i}});
    return Json{{"workspace", {{"name", "متجر النور للمواد الغذائية والتموينية"}}},
                {"products", Json::array()},
                {"warehouses", Json::array()},
                {"parties", Json::array()},
                {"invoices", Json::array()},
                {"payments", Json::array()},
                {"paymentMethods", list},
                {"debtBookAccounts", Json::array()},
                {"summary", Json::object()},
                {"maintenance", {{"orders", Json::array()}}},
                {"syncedAt", "2026-12-19T10:00:00.000Z"}};
}

// Accounts queued on this device, each with the error of its last try, waiting behind a sale
// that the service refuses (a queue is sent one operation at a time, so the accounts are not tried
// again while the sale is there).
Json queuedAccounts(int count)
{
    Json queue = Json::array();
    for (int i = 0; i < count; ++i)
        queue.push_back({{"opId", "op" + std::to_string(i)},
                         {"entity", "party"},
                         {"type", "upsert"},
                         {"clientRef", "pc-" + std::to_string(i)},
                         {"name", company(i).toStdString()},
                         {"partyType", "customer"},
                         {"phone", "+970 59 123 " + std::to_string(10000 + i)},
                         {"syncStatus", "failed"},
                         {"deferUntilNoPendingInvoices", true},
                         {"lastSyncError", "offline"}});
    // The sale goes in last and takes index `count`: with 10,000 accounts the queue has 10,001
    // operations and the sale is at row 10000.
    queue.push_back({{"opId", "sale"}, {"entity", "invoice"}, {"type", "create"}, {"invoiceType", "sale"}, {"clientRef", "inv-1"},
                     {"items", Json::array()}, {"paidAmount", 0}});
    return queue;
}

// Opens the store with a given shop and queue, then one of its two long pages. A test calls
// openStore first, since the page helpers take its screen, and checks each returned pointer for
// null before going on.
class StoreLongPagesTest : public ComposedScreensTest {
protected:
    StoreManagementScreen* openStore(const Json& shop, const Json& queue, QSize size = QSize(1280, 800))
    {
        onboardingSeen();
        signIn(user(broadRights(), Json{{"id", 42}, {"fullName", "Sami"}}));
        // Shop and queue are stored under "42", the id of the signed-in user, and before the
        // application starts, so that the screen can find them on the device when it opens.
        await(StoreStorage::storeSnapshot(QStringLiteral("42"), shop));
        await(StoreStorage::storePendingOperations(QStringLiteral("42"), queue));
        // The service answers with the same shop that is stored, so a refresh brings back
        // identical rows. The answers are set before the start, because the screen may ask as soon
        // as it opens.
        service.on("GET", QStringLiteral("/store-management/snapshot"), FakeResponse::json(shop));
        // The 503 keeps the queue in place: a sync that succeeded would take operations from it,
        // and the counts of kRows + 1 would no longer hold.
        service.on("POST", QStringLiteral("/store-management/sync"), FakeResponse::json(Json{{"message", "offline"}}, 503));
        if (!startApplication(size))
            return nullptr;
        auto* screen = open<StoreManagementScreen>(StoreManagementScreen::routeName);
        if (screen && !waitUntil([&] { return !screen->isLoading() && !screen->isSyncing(); }, std::chrono::seconds(120)))
            return nullptr;
        return screen;
    }

    // The pending page, opened from the screen's notice as the user opens it, with its rows.
    RecordList* openPending(StoreManagementScreen* screen, int rows)
    {
        QAbstractButton* open = nullptr;
        waitUntil([&] {
            for (QAbstractButton* button : screen->findChildren<QAbstractButton*>(QStringLiteral("openPendingSyncButton")))
                if (button->isVisibleTo(screen))
                    open = button;
            return open != nullptr;
        });
        if (!open) {
            ADD_FAILURE() << "no notice of the queue: " << screen->findChildren<QWidget*>(QStringLiteral("pendingSyncNotice")).size() << " notices";
            return nullptr;
        }
        open->click();
        RecordList* list = nullptr;
        // Page and list are looked up anew on each poll, because the page becomes current some
        // time after the click. The list is ready only with the expected rows and no sync running.
        // After a timeout the caller gets whatever the last poll found, null or not.
        waitUntil([&] {
            QWidget* page = navigator()->currentPage();
            list = page && page->objectName() == QLatin1String("pendingSyncPage") ? shownRecordList(page, QStringLiteral("pendingOperationList")) : nullptr;
            return list && list->shownCount() == rows && !screen->isSyncing();
        }, std::chrono::seconds(120));
        drainEvents();
        return list;
    }

    // The payment methods' form, opened from the dashboard's entry, with its rows.
    RecordList* openMethods(StoreManagementScreen* screen, int rows)
    {
        ErrorHooks::detach(screen->managePaymentMethods());
        RecordList* list = nullptr;
        waitUntil([&] {
            auto* form = qobject_cast<store_screen::StoreFormPage*>(navigator()->currentPage());
            list = form ? shownRecordList(form, QStringLiteral("paymentMethodList")) : nullptr;
            return list && list->shownCount() == rows;
        }, std::chrono::seconds(120));
        drainEvents();
        return list;
    }
};

TEST_F(StoreLongPagesTest, TenThousandPendingOperationsReadAsTheQueueWithFewWidgets)
{
    StoreManagementScreen* screen = openStore(shopOf(1), queuedAccounts(kRows));
    ASSERT_NE(screen, nullptr);
    RecordList* list = openPending(screen, kRows + 1);
    ASSERT_NE(list, nullptr);
    QWidget* page = navigator()->currentPage();
    // With 10,001 rows, even one widget per operation would exceed this limit 25 times over, so
    // the limit need not be exact.
    EXPECT_LT(widgetsUnder(page), 400) << "nothing is made per operation";
    EXPECT_EQ(shownIds(list).first(), QStringLiteral("op0"));
    EXPECT_EQ(shownIds(list).last(), QStringLiteral("sale"));
    // The first, one middle and the last account, read from the model's rows by id. For 4321 the
    // first line must read "party/upsert • op4321".
    for (const int i : {0, 4321, kRows - 1}) {
        SCOPED_TRACE(i);
        const int row = list->model()->rowOf(QStringLiteral("op%1").arg(i));
        ASSERT_GE(row, 0);
        const ListCard& card = list->model()->rows()[row].card;
        EXPECT_EQ(stripIsolates(card.title), QStringLiteral("حساب: ") + company(i));
        EXPECT_EQ(stripIsolates(card.lines.first()), QStringLiteral("party/upsert • op%1").arg(i));
        EXPECT_EQ(card.lines.last(), QStringLiteral("offline"));
    }

    // The same queue again (the page's sync, refused): the model announces nothing.
    ModelChanges changes(list->model());
    // The recorder is attached before the click, so it sees what the refused sync announces. It
    // stays for the rest of the test, which lets the last check of its total cover the dialog and
    // the menu too.
    page->findChild<QToolButton*>(QStringLiteral("pendingPageSync"))->click();
    ASSERT_TRUE(waitUntil([&] { return !screen->isSyncing(); }, std::chrono::seconds(120)));
    drainEvents();
    EXPECT_EQ(shownRecordList(page, QStringLiteral("pendingOperationList")), list) << "the same list, not one drawn anew";
    EXPECT_EQ(changes.total(), 0);

    // Enter on the last row asks before deleting it; the answer "no" keeps it.
    {
        // While this object lives it closes each dialog as it opens, which is the answer "no". The
        // block ends its life before the menu is opened.
        const DialogsClosedAsOpened dialogs;
        // Index 9999 holds op9999, the last account; the sale lies below it at 10000.
        ASSERT_TRUE(activateByKeyboard(list, kRows - 1));
        ASSERT_TRUE(waitUntil([&] { return dialogs.openedAndClosed(QStringLiteral("storeConfirmDialog")); }));
    }
    drainEvents();
    EXPECT_EQ(screen->pendingOperations().size(), size_t(kRows + 1));
    // Its menu by the keyboard offers the same deletion.
    QMenu* menu = openActionsByKeyboard(list, 0);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionNames(menu), QStringList{QStringLiteral("pendingOperationDelete")});
    menu->close();
    EXPECT_EQ(changes.total(), 0);
    EXPECT_LT(widgetsUnder(page), 400);
}

TEST_F(StoreLongPagesTest, TenThousandPaymentMethodsMoveByTheirRowsWithFewWidgets)
{
    StoreManagementScreen* screen = openStore(shopOf(kRows), Json::array());
    ASSERT_NE(screen, nullptr);
    RecordList* list = openMethods(screen, kRows);
    ASSERT_NE(list, nullptr);
    QWidget* form = navigator()->currentPage();
    EXPECT_LT(widgetsUnder(form), 400) << "nothing is made per method";
    EXPECT_EQ(shownIds(list).first(), QStringLiteral("pm0"));
    EXPECT_EQ(shownIds(list).last(), QStringLiteral("pm9999"));
    EXPECT_EQ(list->shownRow(0)->card.title, methodName(0));
    EXPECT_EQ(list->shownRow(kRows - 1)->card.title, methodName(kRows - 1));
    EXPECT_EQ(list->shownRow(kRows - 2)->card.chip, QStringLiteral("مخفية مؤقتًا")) << "9998 is hidden";
    const int found = list->model()->rowOf(QStringLiteral("pm4321"));
    ASSERT_GE(found, 0);
    EXPECT_EQ(list->model()->rows()[found].card.title, methodName(4321));

    // The last method one place up: one row moved, nothing else announced.
    ModelChanges changes(list->model());
    QMenu* menu = openActionsByKeyboard(list, kRows - 1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(actionNames(menu), (QStringList{QStringLiteral("paymentMethodSwitch"), QStringLiteral("paymentMethodUp"),
                                              QStringLiteral("paymentMethodEdit"), QStringLiteral("paymentMethodDelete")}));
    ASSERT_TRUE(chooseByKeyboard(menu, QStringLiteral("paymentMethodUp")));
    drainEvents();
    // mid(9998) leaves the last two ids: pm9998, pm9999 before the move and the reverse after it.
    EXPECT_EQ(shownIds(list).mid(kRows - 2), (QStringList{QStringLiteral("pm9999"), QStringLiteral("pm9998")}));
    EXPECT_EQ(changes.reset + changes.layout + changes.changed, 0);
    // A model may announce the swap as a move or as a removal and an insertion, so either is
    // accepted here.
    EXPECT_GE(changes.moved + changes.inserted, 1);

    // Shown again at checkout: that row alone changes.
    ModelChanges toggled(list->model());
    // The second recorder starts after the move, so its counts hold this step alone. Index 9998
    // now holds pm9999.
    ASSERT_TRUE(runRowAction(list, kRows - 2, QStringLiteral("paymentMethodSwitch")));
    drainEvents();
    EXPECT_EQ(toggled.changedRows, QList<int>{kRows - 2});
    // The total equals the changed count only if no row was moved, inserted or removed and the
    // model was not reset.
    EXPECT_EQ(toggled.total(), toggled.changed);

    // Editing a name asks for it in its dialog.
    {
        const DialogsClosedAsOpened dialogs;
        ASSERT_TRUE(runRowAction(list, 0, QStringLiteral("paymentMethodEdit")));
        ASSERT_TRUE(waitUntil([&] { return dialogs.opened.size() == 1 && dialogs.openedAndClosed(dialogs.opened.first()); }));
    }
    EXPECT_EQ(list->shownRow(0)->card.title, methodName(0)) << "dismissed: the name stays";
    EXPECT_LT(widgetsUnder(form), 400);
    qobject_cast<store_screen::StoreFormPage*>(form)->close(false);
}

// Both pages at the widths of a laptop, a desktop and a wide screen, in both languages, with long data.
TEST_F(StoreLongPagesTest, BothPagesAtEachWidthInBothLanguages)
{
    StoreManagementScreen* screen = openStore(shopOf(60), queuedAccounts(60), QSize(1024, 800));
    ASSERT_NE(screen, nullptr);
    // Arabic goes first because the application starts in it, as the Arabic texts expected above
    // show; only the second pass has to switch.
    for (const char* language : {"ar", "en"}) {
        if (QLatin1String(language) == QLatin1String("en")) {
            ASSERT_TRUE(switchLanguage("en"));
        }
        for (const char* name : {"pending", "methods"}) {
            const bool pending = QLatin1String(name) == QLatin1String("pending");
            RecordList* list = pending ? openPending(screen, 61) : openMethods(screen, 60);
            ASSERT_NE(list, nullptr) << name;
            // A guarded pointer, because closing deletes the page, and the wait at the end of this
            // pass notices that by the pointer becoming null.
            QPointer<QWidget> page = navigator()->currentPage();
            for (const int width : {1024, 1280, 1920}) {
                SCOPED_TRACE(testing::Message() << name << " at " << width << " in " << language);
                root->resize(width, 800);
                drainEvents();
                EXPECT_LT(widgetsUnder(page), 400);
                EXPECT_LE(list->width(), page->width()) << "no wider than its page";
                // Page, width and language all go into the picture's name, so the 2 * 3 * 2 = 12
                // pictures stay apart, for example store_pending_list_1280_en.
                saveCheckedScreenshot(root.get(), QStringLiteral("store_%1_list_%2_%3").arg(QLatin1String(name)).arg(width).arg(QLatin1String(language)),
                                      QSize(width, 800));
            }
            if (pending)
                page->findChild<QToolButton*>(QStringLiteral("pendingPageBack"))->click();
            else
                qobject_cast<store_screen::StoreFormPage*>(page.data())->close(false);
            // The next page opens only once this one is gone and no sync runs, so the search for
            // the current page cannot find the old one.
            ASSERT_TRUE(waitUntil([&] { return page.isNull() && !screen->isSyncing(); }, std::chrono::seconds(120)));
            drainEvents();
        }
    }
}

} // namespace
} // namespace pelvora::test

/*
 * Drives the real home screen inside a navigator against a fake service, from its load to its
 * dialogs, sync runs and layout. A test prepares stored data and service answers, signs a user in,
 * pushes the home route and waits until the load and a run it may have started have ended; then it
 * clicks, advances the clock or calls the screen's own steps through a probe. Dialogs are answered
 * by a hook and snack messages are collected, so tests read both from lists. Session, offline
 * mode, clock and alert hooks are shared by the process, which is why SetUp and TearDown put them
 * into a known state. Two tests hold an answer back to remove the screen while its work is still
 * waiting.
 */
#include "app/shell/home/home_screen.h"

#include "api/service_test_fixture.h"
#include "app/auth/local_security_service.h"
#include "app/base/iso_time.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/services/offline_session_service.h"
#include "app/core/alert_host.h"
#include "app/core/bidi_text.h"
#include "app/services/app_alert_service.h"
#include "app/services/connectivity_service.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/shell/app_top_actions.h"
#include "app/shell/home/home_dialogs.h"
#include "app/shell/home/home_widgets.h"
#include "app/shell/route_guards.h"
#include "app/services/navigator.h"
#include "app/shell/route_table.h"
#include "app/shell/sidebar/app_sidebar.h"
#include "app/store/service/store_storage.h"
#include "support/layout_check.h"
#include "support/screenshot.h"
#include "support/text_places.h"
#include "support/stored_data_outage.h"
#include "support/wait.h"

#include <QBuffer>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <future>

namespace pelvora {

// Reaches the screen's own steps, as its timer, tiles and page would.
struct HomeScreenProbe {
    // The flag tells a background run from one the user asked for; the tests below expect messages
    // only from the latter.
    static QCoro::Task<void> sync(HomeScreen& screen, bool automatic) { return screen.syncOfflineWorkspace(automatic); }
    static QCoro::Task<void> load(HomeScreen& screen) { return screen.loadUser(); }
    // Returns at once; a run it starts goes on in the event loop, so a test has to wait for idle
    // to see its end.
    static void tick(HomeScreen& screen) { screen.maybeSyncOfflineWorkspaceInBackground(); }
    static QCoro::Task<void> statusSheet(HomeScreen& screen) { return screen.showSyncStatusSheet(); }
    static HomeSyncStatusButton* syncButton(HomeScreen& screen) { return screen.syncButton; }
    // Its load and the run a load may start have ended.
    static bool idle(const HomeScreen& screen) { return !screen.isLoadRunning() && !screen.isSyncing(); }
};

namespace {

using namespace std::chrono_literals;
using test::await;
using test::drainEvents;
using test::FakeResponse;
using test::waitUntil;

// Holds no verification status, so the verification button is shown; the id 11 returns as the
// storage key "11" in tests that prepare data for this user.
const Json kMerchant = {{"id", 11},
                        {"role", "merchant"},
                        {"businessName", "Al Noor Market"},
                        {"username", "alnoor"},
                        {"balance", 2450.75},
                        {"permissions",
                         {{"canIssueCards", true},
                          {"canViewBalance", true},
                          {"canTransfer", true},
                          {"canViewTransactions", true},
                          {"canRequestCardPrinting", true},
                          {"canViewInventory", true},
                          {"canScanCards", true},
                          {"canRequestVerification", true}}}};

const Json kAdmin = {{"id", 2},
                     {"role", "admin"},
                     {"fullName", "Lina Haddad"},
                     {"username", "lina.admin"},
                     {"transferVerificationStatus", "approved"},
                     {"balance", -120},
                     {"permissions",
                      {{"canManageUsers", true},
                       {"canViewCustomers", true},
                       {"canManageSystemSettings", true},
                       {"canReviewTopups", true},
                       {"canViewBalance", true},
                       {"canViewTransactions", true}}}};

// May scan offline but has no store management. Without a recorded sync, this user's load finds
// offline access expired and starts a background run.
const Json kDriver = {{"id", 7},
                      {"role", "driver"},
                      {"isSubUser", true},
                      {"fullName", "Sami"},
                      {"transferVerificationStatus", "approved"},
                      {"permissions", {{"canOfflineCardScan", true}, {"canScanCards", true}}}};

// Derives the ids from the barcode, so entries with different barcodes stay distinct: "A" gives
// the card id "id-A" and the queue id "q-A".
Json queued(const QString& barcode)
{
    OfflineRedeemQueueEntry entry;
    entry.barcode = barcode;
    entry.cardId = QStringLiteral("id-") + barcode;
    entry.value = 5;
    entry.queuedAt = QStringLiteral("2025-03-01T10:00:00.000");
    entry.queueId = QStringLiteral("q-") + barcode;
    return entry.toJson();
}

// Lets a test start the sheet without awaiting it and still learn when it ended. The flag has to
// live until the sheet has closed, as it is written only then.
QCoro::Task<void> showSheetAndNote(HomeScreen* screen, bool* ended)
{
    co_await HomeScreenProbe::statusSheet(*screen);
    *ended = true;
}

// An answer of the fake service held back until the test lets it go (or the test ends).
class HeldAnswer {
public:
    // The future is taken from the promise in the initializer list, so the promise has to stay
    // declared before it: members are initialised in order of declaration.
    explicit HeldAnswer(FakeResponse answer) : response(std::move(answer)), released(gate.get_future().share()) {}
    // Frees a handler that is still blocked when a test returns early on a failed assertion.
    ~HeldAnswer() { release(); }

    test::FakeService::Handler handler()
    {
        // The handler captures its own copies of the answer and the shared future, so it can stay
        // registered after this object has gone. Once released, later requests are answered
        // without waiting.
        return [response = response, released = released](const test::FakeRequest&) {
            released.wait();
            return response;
        };
    }
    void release()
    {
        // Setting a promise twice throws, and release runs again from the destructor after a test
        // has called it, so only the first call may reach the promise.
        if (!done) {
            done = true;
            gate.set_value();
        }
    }

private:
    FakeResponse response;
    std::promise<void> gate;
    std::shared_future<void> released;
    bool done = false;
};

class HomeScreenTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        // The base goes first: the fake service and the platform used in the next lines come from
        // it.
        ServiceTest::SetUp();
        ConnectivityService::instance().resetForTesting();
        OfflineSessionService::setOfflineMode(false);
        AppSidebar::resetRefreshClockForTesting();
        // Marks today's security reminder as already shown; otherwise its dialog could open in any
        // of these tests and upset their dialog counts. The one test about it removes the mark
        // again.
        await(LocalSecurityService::markLocalSecuritySetupReminderShown());
        server->on("GET", "/notifications/summary", FakeResponse::json(Json{{"summary", {{"unreadCount", 3}}}}));
        server->on("GET", "/store-management/snapshot", FakeResponse::json(Json::object()));
        // Only the two home routes build the real screen. Any other name yields an empty page
        // titled with its route and keeping the arguments, enough to check where a click led
        // without the needs of the real page.
        navigator.setRouteFactory([](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (name == HomeScreen::routeName)
                return HomeScreen::create(arguments);
            if (name == HomeScreen::offlineSyncRouteName)
                return HomeScreen::createOfflineSync(arguments);
            auto* page = new PageScaffold;
            page->setTitle(name);
            page->setProperty("arguments", arguments);
            return page;
        });
        AppAlertService::setNavigator(&navigator);
        // The first function answers a dialog as it opens, the second records snack messages;
        // without an answer an open dialog would hold the window's input.
        AlertHost::setTestHook({[this](QDialog* dialog) { answer(dialog); },
                                      [this](const AlertHost::SnackRecord& snack) { snacks.append(snack); }});
        PageScaffold::setShellChrome(
            {[](QWidget* bar) -> QList<QWidget*> { return {new AppNotificationAction(bar), new QuickLogoutAction(bar)}; },
             [](QWidget* page, const QString& route) -> QWidget* { return AppSidebar::drawerFor(page, route); }});
        // 1000 is below the width of 1100 from which the screen has no drawer, so tests that leave
        // the size alone see the narrow arrangement.
        window.resize(1000, 800);
        layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        layout->addWidget(&navigator, 1);
    }

    // The home screen on top, shown by the top page or inside its guards.
    HomeScreen* topHome() const
    {
        // The page is the screen itself with the plain factory above, but a frame around it when a
        // test builds guarded routes, hence the search among the children.
        QWidget* page = navigator.currentPage();
        if (auto* home = qobject_cast<HomeScreen*>(page))
            return home;
        return page ? page->findChild<HomeScreen*>() : nullptr;
    }

    // Waits until the home screen on top has shown its load's outcome and its own work has ended;
    // none when its load moved on to another route.
    HomeScreen* settledHome()
    {
        HomeScreen* home = nullptr;
        // The route is looked at first on every pass: a load without a session replaces the page,
        // and waiting for a home screen would then run into the time limit.
        const bool settled = waitUntil([&] {
            const QString route = navigator.currentRouteName();
            if (route != HomeScreen::routeName && route != HomeScreen::offlineSyncRouteName)
                return true;
            // Looked up anew on each pass, as the page on top may change while waiting.
            home = topHome();
            // Recovery counts as an outcome of the load, so the wait also ends there; being idle
            // covers the run that a load may start.
            return home && (!home->isLoading() || home->isSessionRecovery()) && HomeScreenProbe::idle(*home);
        });
        EXPECT_TRUE(settled) << "the home screen's load did not end";
        // Read again after the wait, because the route may have changed on the last pass; the
        // pointer is handed out only while a home route is on top.
        const QString route = navigator.currentRouteName();
        return settled && (route == HomeScreen::routeName || route == HomeScreen::offlineSyncRouteName) ? home : nullptr;
    }

    void TearDown() override
    {
        // The navigator leaves the window and its pages are popped while the hooks, the alert
        // navigator and the shell chrome are still in place; those are withdrawn only afterwards.
        layout->removeWidget(&navigator);
        navigator.setParent(nullptr);
        // Ends when the stack is empty or a pop is refused, so a page that will not go cannot keep
        // the loop running.
        while (navigator.depth() > 0 && navigator.pop()) {
        }
        AlertHost::clearTestHook();
        AppAlertService::setNavigator(nullptr);
        PageScaffold::setShellChrome({});
        OfflineSessionService::setOfflineMode(false);
        resetLocalSecurityStateForTests();
        Clock::reset();
        // Runs what the closed pages have left in the event queue before the base takes down its
        // part of the setup.
        drainEvents();
        ServiceTest::TearDown();
    }

    // Answers every dialog that opens: by the button named in `press`, else by closing it.
    void answer(QDialog* dialog)
    {
        // Recorded before the dialog is answered, so the lists also hold dialogs that are closed
        // at once.
        dialogs.append(dialog->objectName());
        if (auto* title = dialog->findChild<QLabel*>(QStringLiteral("alertTitle")))
            dialogTitles.append(title->text());
        // If the dialog has no button of that name it is rejected like the others, so a leftover
        // name does not leave a dialog open.
        if (!press.isEmpty())
            if (auto* button = dialog->findChild<QAbstractButton*>(press)) {
                button->click();
                return;
            }
        dialog->reject();
    }

    HomeScreen* openHome(const Json& user, bool withSession = true)
    {
        // Without a session the call serves two cases: a user who is not signed in, and one the
        // test has signed in itself beforehand.
        if (withSession)
            signIn(QStringLiteral("t1"), user);
        // The service returns the very record that was signed in, so the refresh during the load
        // changes nothing the test relies on.
        server->on("GET", "/auth/me", FakeResponse::json(Json{{"user", user}}));
        window.show();
        navigator.push(HomeScreen::routeName);
        return settledHome();
    }

    // Dialogs are answered from the event loop, after the page transition's frames.
    bool waitForDialogs(qsizetype count)
    {
        // At least that many: a surplus dialog does not fail here, so tests that forbid one
        // compare the list itself.
        return waitUntil([this, count] { return dialogs.size() >= count; });
    }

    static QStringList targets(const HomeScreen& home)
    {
        // Tiles that act on the spot have no route and are listed as "action", which keeps their
        // place in the order visible.
        QStringList list;
        for (const HomeServiceItem& item : home.serviceItems())
            list.append(item.route.isEmpty() ? QStringLiteral("action") : item.route);
        return list;
    }

    // Null when no tile leads to that route, for instance because the user lacks the right for it.
    static HomeServiceTile* tile(HomeScreen& home, const QString& route)
    {
        for (HomeServiceTile* t : home.findChildren<HomeServiceTile*>())
            if (t->item().route == route)
                return t;
        return nullptr;
    }

    QWidget window;
    QHBoxLayout* layout = nullptr;
    Navigator navigator;
    QStringList dialogs;
    QStringList dialogTitles;
    // The object name of the button to press in the dialogs that open next; empty means closing
    // them.
    QString press;
    QList<AlertHost::SnackRecord> snacks;
    OfflineCardService store;
};

TEST_F(HomeScreenTest, WithoutASessionTheScreenGoesToSignIn)
{
    // Offline mode is switched on beforehand so that the last check can show that going to sign-in
    // has ended it.
    OfflineSessionService::setOfflineMode(true);
    openHome(Json::object(), false);
    EXPECT_EQ(navigator.routeNames(), QStringList({"/login"}));
    EXPECT_FALSE(OfflineSessionService::isOfflineMode());
}

TEST_F(HomeScreenTest, AKeptSessionWithoutPermissionsShowsRecoveryUntilRetried)
{
    // The stored record has no permissions and the refresh fails with 503, so the screen has a
    // session but nothing to decide its tiles by.
    signIn(QStringLiteral("t1"), Json{{"id", 4}, {"username", "kept"}});
    server->on("GET", "/auth/me", FakeResponse::json(Json{{"message", "busy"}}, 503));
    window.show();
    navigator.push(HomeScreen::routeName);
    HomeScreen* home = settledHome();
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->isSessionRecovery());
    EXPECT_FALSE(home->scaffold()->isVisible()) << "no top-bar actions and no drawer";
    EXPECT_EQ(home->findChild<QLabel*>("recoveryPageTitle")->text(), QStringLiteral("استعادة الجلسة"));
    EXPECT_EQ(navigator.routeNames(), QStringList({"/home"})) << "nothing is signed out";

    // The restored record takes the id 4 of the kept session, so it describes the same user and
    // not another one.
    Json restored = kMerchant;
    restored["id"] = 4;
    server->on("GET", "/auth/me", FakeResponse::json(Json{{"user", restored}}));
    auto* retry = home->findChild<PelveraButton*>("retryButton");
    ASSERT_NE(retry, nullptr);
    QTest::mouseClick(retry, Qt::LeftButton);
    // Waits for idle as well, since leaving recovery alone does not mean that the load started by
    // the retry has ended.
    ASSERT_TRUE(waitUntil([&] { return !home->isSessionRecovery() && HomeScreenProbe::idle(*home); }));
    EXPECT_FALSE(home->isLoading());
    EXPECT_EQ(json::qtext(home->user()->value("businessName", Json())), QStringLiteral("Al Noor Market"));
}

TEST_F(HomeScreenTest, TilesOpenTheirRoutesAndTheBalanceCanBeMasked)
{
    HomeScreen* home = openHome(kMerchant);
    ASSERT_NE(home, nullptr);
    EXPECT_FALSE(home->isLoading());
    EXPECT_TRUE(targets(*home).contains("/create-card"));
    // The stack shows that the tile pushes its page over home; the pop brings the same screen back
    // for the next click.
    QTest::mouseClick(tile(*home, "/balance"), Qt::LeftButton);
    EXPECT_EQ(navigator.routeNames(), QStringList({"/home", "/balance"}));
    navigator.pop();

    QTest::mouseClick(tile(*home, "/scan-card"), Qt::LeftButton);
    // For this merchant the scan tile opens its page with an argument, so the route name alone
    // would not describe the target.
    EXPECT_EQ(navigator.currentArguments(), (QVariantMap{{"openTemporaryTransferCreator", true}}));
    navigator.pop();

    auto* card = home->findChild<HomeWelcomeCard*>();
    ASSERT_NE(card, nullptr);
    EXPECT_NE(card->amountText(), QStringLiteral("******"));
    card->eyeButton()->click();
    drainEvents(); // the page drawn before goes
    EXPECT_FALSE(home->isBalanceVisible());
    // The card is looked up again: the toggle redraws the page, and the pointer from before may
    // belong to a card that has been deleted.
    EXPECT_EQ(home->findChild<HomeWelcomeCard*>()->amountText(), QStringLiteral("******"));
    // The choice is stored under the user's id, 11, as false for hidden.
    EXPECT_EQ(fakes.preferences->getBool("home_balance_visible_11"), false);
}

TEST_F(HomeScreenTest, TheServiceLogoReplacesTheAppLogoOnlyWhenItLoads)
{
    // A real PNG is made in memory, since the frame shows the service's logo only once the bytes
    // decode as an image.
    QImage picture(24, 24, QImage::Format_ARGB32);
    picture.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    server->on("GET", "/logo.png", FakeResponse::bytes(png, "image/png"));
    Json user = kMerchant;
    // The spaces have to be trimmed, and /api/logo.png has to reach the service as /logo.png, the
    // path registered above.
    user["printLogoUrl"] = " /api/logo.png ";
    HomeScreen* home = openHome(user);
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitUntil([home] {
        auto* logo = home->findChild<HomeLogoFrame*>();
        return logo && logo->showsServiceLogo();
    }));

    for (const char* refused : {"file:///etc/hostname", "/api/missing.png"}) {
        // The second and third rounds sign the user in afresh with another address; the session
        // kept in memory would otherwise still hold the earlier record.
        SessionStore::resetMemoryForTesting();
        // Forgets the requests of the previous round, so a request found below belongs to this
        // one.
        server->clear();
        user["printLogoUrl"] = refused;
        signIn(QStringLiteral("t1"), user);
        server->on("GET", "/auth/me", FakeResponse::json(Json{{"user", user}}));
        navigator.pushReplacement(HomeScreen::routeName);
        HomeScreen* fresh = settledHome();
        ASSERT_NE(fresh, nullptr);
        // A missing picture has been asked for and refused by then; a local file is never asked for.
        if (QString::fromLatin1(refused).startsWith(QLatin1String("/api"))) {
            ASSERT_TRUE(waitUntil([&] { return !server->requestsTo("GET", "/missing.png").isEmpty(); }));
        }
        // Lets a late outcome of the picture's load arrive before checking that the frame still
        // has the app's logo.
        drainEvents();
        auto* logo = fresh->findChild<HomeLogoFrame*>();
        ASSERT_NE(logo, nullptr);
        EXPECT_FALSE(logo->showsServiceLogo()) << refused;
    }
}

TEST_F(HomeScreenTest, OfflineOnlyTheOfflineRoutesOpen)
{
    Json merchant = kMerchant;
    merchant["permissions"]["canOfflineCardScan"] = true;
    // The clock has hardly moved since this sync, so offline access is not expired and the camera
    // button opens the camera instead of a dialog.
    await(store.recordLastSync("11", "queue"));
    HomeScreen* home = openHome(merchant);
    ASSERT_NE(home, nullptr);
    // The mode changes after the screen has loaded, so the list below shows that an open screen
    // follows it without a new load.
    OfflineSessionService::setOfflineMode(true);
    drainEvents(); // the page drawn before goes
    // Of the merchant's tiles, these two routes and two tiles without a route remain.
    EXPECT_EQ(targets(*home), QStringList({"action", "/store-management", "/debt-book", "action"}));

    // Both buttons lead to pages that need the service: each opens the same notice, and the stack
    // stays at home.
    QTest::mouseClick(home->findChild<PelveraButton*>("quickCardButton"), Qt::LeftButton);
    ASSERT_TRUE(waitForDialogs(1));
    QTest::mouseClick(home->findChild<PelveraButton*>("verificationButton"), Qt::LeftButton);
    ASSERT_TRUE(waitForDialogs(2));
    EXPECT_EQ(dialogTitles, QStringList({"هذه الشاشة غير متاحة بدون إنترنت", "هذه الشاشة غير متاحة بدون إنترنت"}));
    EXPECT_EQ(navigator.routeNames(), QStringList({"/home"}));

    QTest::mouseClick(tile(*home, "/debt-book"), Qt::LeftButton);
    EXPECT_EQ(navigator.routeNames(), QStringList({"/home", "/debt-book"}));
    navigator.pop();
    home->findChild<PelveraButton*>("openCameraButton")->click();
    // The camera has a route of its own for offline scanning.
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/scan-card-offline-camera"));
    for (AppNotificationAction* bell : home->scaffold()->appBar()->findChildren<AppNotificationAction*>())
        EXPECT_FALSE(bell->isVisible()) << "no bell offline";
}

// While the store's queue cannot be read, the badge never counts its operations as none: it says
// that part cannot be read now, and the status page's retry reads it again.
TEST_F(HomeScreenTest, AStoreQueueThatCannotBeReadNowIsSaidSoOnTheBadgeAndReadAgainOnRetry)
{
    // The service refuses the sync, so the two queued operations survive the first pass and are
    // still there for the next.
    server->on("POST", "/store-management/sync", FakeResponse::json(Json{{"message", "down"}}, 503));
    // The ways in which this key and this queue can fail to be read; the loop runs the same story
    // for each of them.
    const QList<test::StoredDataOutage> outages = test::storedDataOutages(fakes, StoreStorage::kKeyEntry, StoreStorage::kQueuePrefix);
    const QString unavailable = AppLocalizer(QLocale(QLocale::Arabic)).tr(QStringLiteral("shared.local_data_unavailable"));
    const QString storeRow = QStringLiteral("عمليات إدارة المخزون المعلقة");
    // None when the page has no such row, so a missing row is told apart from one with an
    // unexpected value.
    const auto storeValue = [&](HomeSyncStatusPage* page) -> std::optional<HomeSyncStatusRow> {
        for (const HomeSyncStatusRow& row : page->rows())
            if (row.label == storeRow)
                return row;
        return std::nullopt;
    };
    await(StoreStorage::storePendingOperations(QStringLiteral("11"),
                                               Json::array({Json{{"opId", "a"}, {"type", "product.upsert"}},
                                                            Json{{"opId", "b"}, {"type", "product.upsert"}}})));
    for (const test::StoredDataOutage& outage : outages) {
        SCOPED_TRACE(outage.name);
        // Begins before home opens, so the very first load already meets the unreadable queue.
        outage.begin();
        HomeScreen* home = openHome(kMerchant);
        ASSERT_NE(home, nullptr);
        EXPECT_TRUE(home->offlineStatus().storeUnavailable);
        HomeSyncStatusButton* button = HomeScreenProbe::syncButton(*home);
        ASSERT_TRUE(button->isVisible());
        // An exclamation mark stands where the number would be, while the tooltip names the
        // reason.
        EXPECT_EQ(button->badgeText(), QStringLiteral("!"));
        EXPECT_TRUE(button->toolTip().contains(unavailable)) << button->toolTip().toStdString();

        QTest::mouseClick(button, Qt::LeftButton);
        HomeSyncStatusPage* page = home->syncStatusPage();
        ASSERT_NE(page, nullptr);
        std::optional<HomeSyncStatusRow> row = storeValue(page);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->value, unavailable);
        ASSERT_NE(page->retryButton(), nullptr);

        // The outage has to end before the click, as the retry reads the queue once more.
        outage.end();
        QTest::mouseClick(page->retryButton(), Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return !home->offlineStatus().storeUnavailable; }));
        // The count, now known, starts a background run; the service refuses it and the queue stays.
        ASSERT_TRUE(waitUntil([&] { return HomeScreenProbe::idle(*home); }));
        EXPECT_EQ(home->offlineStatus().storePendingCount, 2);
        EXPECT_EQ(button->badgeText(), QStringLiteral("2"));
        // The row held so far is a copy from before the retry, so the page is asked again.
        row = storeValue(page);
        ASSERT_TRUE(row);
        EXPECT_EQ(row->value, QStringLiteral("2"));
        // The retry button is there only while something is unreadable.
        EXPECT_EQ(page->retryButton(), nullptr);
        QTest::keyClick(page, Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return home->syncStatusPage() == nullptr; }));
        // Removes this home screen, so the next pass opens a new one that loads under its own
        // outage.
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/blank"));
        drainEvents();
    }
}

// The redeem queue stops being readable while home shows its count: the next run fails, and home
// then shows the queue as unknown, never the count from before; once readable, the count is back.
TEST_F(HomeScreenTest, AQueueThatCannotBeReadNowIsShownAsUnknownNotAsTheCountFromBefore)
{
    // From here the clock moves only when the test advances it, so the background tick comes
    // exactly when asked for.
    Clock::set(Clock::now());
    // Access is thus fresh; the runs in this test come from the two queued redeems, which the
    // refused upload leaves in place.
    await(store.recordLastSync("7", "queue"));
    for (const char* barcode : {"A", "B"})
        await(store.enqueueRedeem("7", queued(barcode)));
    server->on("GET", "/cards/offline-cache", FakeResponse::json(Json{{"cards", Json::array()}, {"settings", Json::object()}}));
    server->on("POST", "/cards/offline-redeem", FakeResponse::json(Json{{"message", "down"}}, 503));
    // The preferences failing the queue's reads; the keyring going away after the store's key was
    // read leaves the queue readable, and its count true.
    const test::StoredDataOutage outage =
        test::storedDataOutages(fakes, OfflineCardService::kKeyEntry, OfflineCardService::kQueuePrefix)[1];
    const QString unknown = QStringLiteral("العمليات المعلّقة لا يمكن قراءتها الآن");
    HomeScreen* home = openHome(kDriver);
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitUntil([&] { return HomeScreenProbe::idle(*home); }));
    HomeSyncStatusButton* button = HomeScreenProbe::syncButton(*home);
    ASSERT_EQ(button->badgeText(), QStringLiteral("2"));
    // Begins only after the badge has shown 2, so a count kept from before would be noticed.
    outage.begin();
    // One full tick makes the next background run due; that run meets the unreadable queue and
    // updates the status.
    Clock::advance(std::chrono::milliseconds(HomeScreen::tickMilliseconds));
    ASSERT_TRUE(waitUntil([&] { return home->offlineStatus().cardsUnavailable && HomeScreenProbe::idle(*home); }));
    EXPECT_EQ(button->badgeText(), QStringLiteral("!"));
    EXPECT_TRUE(button->toolTip().startsWith(unknown)) << button->toolTip().toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
    HomeSyncStatusPage* page = home->syncStatusPage();
    ASSERT_NE(page, nullptr);
    const QString waitingLabel = AppLocalizer(QLocale(QLocale::Arabic)).tr(QStringLiteral("screens_home_screen.102"));
    const QList<HomeSyncStatusRow> rows = page->rows();
    const auto waiting =
        std::find_if(rows.begin(), rows.end(), [&](const HomeSyncStatusRow& row) { return row.label == waitingLabel; });
    // Guards the next line: the end of the list must not be dereferenced if the row is missing.
    ASSERT_NE(waiting, rows.end());
    EXPECT_EQ(waiting->value, QStringLiteral("لا يمكن قراءتها الآن"));
    // The first row repeats the sentence that starts the button's tooltip, so both places tell the
    // same state.
    EXPECT_EQ(rows.first().value, unknown);
    QTest::keyClick(page, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return home->syncStatusPage() == nullptr; }));
    outage.end();
    // Ending the outage changes nothing on the screen by itself; the status is read again by a
    // load.
    await(HomeScreenProbe::load(*home));
    ASSERT_TRUE(waitUntil([&] { return !home->offlineStatus().cardsUnavailable && HomeScreenProbe::idle(*home); }));
    EXPECT_EQ(button->badgeText(), QStringLiteral("2"));
    EXPECT_TRUE(snacks.isEmpty()) << "background runs are silent";
}

TEST_F(HomeScreenTest, ExpiredOfflineAccessStopsTheScanAndStartsABackgroundRun)
{
    // Keeps the timer from firing on its own while the test counts requests.
    Clock::set(Clock::now());
    // The run fails and no sync is recorded, so access stays expired and another run stays due.
    server->on("GET", "/cards/offline-cache", FakeResponse::json(Json{{"message", "down"}}, 503));
    HomeScreen* home = openHome(kDriver);
    ASSERT_NE(home, nullptr);
    EXPECT_TRUE(home->offlineStatus().expired) << "never synchronised";
    EXPECT_GE(server->requestsTo("GET", "/cards/offline-cache").size(), 1) << "started by the load";
    EXPECT_TRUE(snacks.isEmpty()) << "background runs are silent";

    // Still due: the next tries come with the 25 s tick.
    server->clear();
    // One millisecond short of the tick nothing may be asked; the single millisecond added below
    // completes it and starts the run.
    Clock::advance(std::chrono::milliseconds(HomeScreen::tickMilliseconds - 1));
    drainEvents();
    EXPECT_FALSE(home->isSyncing());
    EXPECT_TRUE(server->requestsTo("GET", "/cards/offline-cache").isEmpty());
    Clock::advance(1ms);
    ASSERT_TRUE(waitUntil([&] { return !server->requestsTo("GET", "/cards/offline-cache").isEmpty(); }));
    ASSERT_TRUE(waitUntil([&] { return HomeScreenProbe::idle(*home); }));
    EXPECT_TRUE(snacks.isEmpty());

    // Offline with expired access, the camera button opens the notice that a sync is needed, and
    // no page is pushed.
    OfflineSessionService::setOfflineMode(true);
    drainEvents();
    QTest::mouseClick(home->findChild<PelveraButton*>("openCameraButton"), Qt::LeftButton);
    ASSERT_TRUE(waitForDialogs(1));
    EXPECT_EQ(dialogTitles, QStringList({"المزامنة مطلوبة"}));
    EXPECT_EQ(navigator.routeNames(), QStringList({"/home"}));
}

TEST_F(HomeScreenTest, ADebtBookOnlyUserSynchronisesOnlyOnDemand)
{
    // Has neither offline scanning nor store management, so nothing is queued that a tick would
    // have to send.
    const Json trader = {{"id", 31}, {"role", "merchant"}, {"permissions", {{"canViewBalance", true}}}};
    HomeScreen* home = openHome(trader);
    ASSERT_NE(home, nullptr);
    server->clear();
    // Called directly instead of through the clock: the check concerns the decision of the step,
    // not its timing.
    HomeScreenProbe::tick(*home);
    EXPECT_FALSE(home->isSyncing()) << "nothing is pending";
    drainEvents();
    EXPECT_TRUE(server->requests().isEmpty());

    server->on("GET", "/debt-book/snapshot", FakeResponse::json(Json::object()));
    // A run asked for by the user goes ahead even with nothing pending, and it reports success
    // with the text for an empty queue.
    await(HomeScreenProbe::sync(*home, false));
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0].type, AppAlertType::success);
    EXPECT_EQ(snacks[0].text, QStringLiteral("تم تنزيل أحدث بطاقات الأوفلاين وتحديث مساحة العمل المحلية."));
    EXPECT_EQ(server->requestsTo("GET", "/debt-book/snapshot").size(), 1) << "the debt book is synchronised too";
}

TEST_F(HomeScreenTest, ManualRunsReportTheirOutcome)
{
    await(store.recordLastSync("7", "queue"));
    HomeScreen* home = openHome(kDriver);
    ASSERT_NE(home, nullptr);
    // The messages are compared in English below, so the language is changed before the runs that
    // produce them.
    test::setInterfaceLanguage(home, "en");
    // Queued after the screen has settled, so its load has not sent them and the manual run finds
    // three.
    for (const char* barcode : {"A", "B", "C"})
        await(store.enqueueRedeem("7", queued(QString::fromLatin1(barcode))));
    server->on("GET", "/cards/offline-cache", FakeResponse::json(Json{{"cards", Json::array()}}));
    // A and B are accepted and C is refused: 2 synced and 1 left for review, the figures in the
    // message.
    server->on("POST", "/cards/offline-redeem",
               FakeResponse::json(Json{{"results", Json::array({Json{{"barcode", "A"}, {"ok", true}},
                                                                Json{{"barcode", "B"}, {"ok", true}},
                                                                Json{{"barcode", "C"}, {"ok", false}}})}}));
    await(HomeScreenProbe::sync(*home, false));
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0].text, QStringLiteral("2 pending cards were synced, 1 remain for review, and the latest offline "
                                             "cards were also downloaded."));
    EXPECT_EQ(home->offlineStatus().pendingCount, 1) << "the run reloads the user and the status";
    EXPECT_EQ(home->offlineStatus().rejectedCount, 1);

    // Answers the same path differently from here on, so the second run fails where the first
    // succeeded.
    server->on("GET", "/cards/offline-cache", FakeResponse::json(Json{{"message", "Service unavailable"}}, 503));
    await(HomeScreenProbe::sync(*home, false));
    ASSERT_EQ(snacks.size(), 2);
    EXPECT_EQ(snacks[1].type, AppAlertType::error);
    EXPECT_EQ(snacks[1].duration, 4s);
    EXPECT_TRUE(snacks[1].text.startsWith(QStringLiteral("Offline sync failed: "))) << snacks[1].text.toStdString();
    EXPECT_FALSE(home->isSyncing());

    // The same failure once more, as a background run: the count of messages stays at 2.
    await(HomeScreenProbe::sync(*home, true));
    EXPECT_EQ(snacks.size(), 2) << "a background failure says nothing";
}

TEST_F(HomeScreenTest, TheAnnouncementShowsOncePerScreenAndNeverAfterDismissal)
{
    Json user = kMerchant;
    // The route is where the announcement's action button leads, which the third showing below
    // makes use of.
    user["appAnnouncement"] = {{"enabled", true}, {"version", "2025.3"}, {"title", "New prices"},
                               {"description", "From March the print fee is lower."}, {"route", "/card-print-requests"}};
    HomeScreen* home = openHome(user);
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitForDialogs(1));
    EXPECT_EQ(dialogs, QStringList({"announcementDialog"}));
    // A second load on the same screen finds the version already shown there; draining lets a
    // wrongly queued dialog appear before the count.
    await(HomeScreenProbe::load(*home));
    drainEvents();
    EXPECT_EQ(dialogs.size(), 1) << "never twice on one home screen";

    const auto dialogCount = [this](qsizetype count) { return waitForDialogs(count); };
    // A replacement builds a new screen, which does not know what the old one has shown; only a
    // stored dismissal would stop the dialog.
    navigator.pushReplacement(HomeScreen::routeName);
    EXPECT_TRUE(dialogCount(2)) << "closing stored nothing: a new home screen shows it again";

    // From now on the hook presses the action, which closes the announcement and moves on to its
    // route.
    press = QStringLiteral("announcementAction");
    navigator.pushReplacement(HomeScreen::routeName);
    EXPECT_TRUE(dialogCount(3));
    EXPECT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/card-print-requests"); }));

    press = QStringLiteral("announcementDontShow");
    // Home is no longer on top after the action, so the whole stack is cleared to reach a new home
    // screen.
    navigator.pushNamedAndRemoveUntil(HomeScreen::routeName);
    EXPECT_TRUE(dialogCount(4));
    // The version is stored after the button's click has returned, so the preference is waited for
    // rather than read at once.
    EXPECT_TRUE(waitUntil([&] { return fakes.preferences->getString("home.dismissed_announcement_version").has_value(); }));
    EXPECT_EQ(fakes.preferences->getString("home.dismissed_announcement_version"), QStringLiteral("2025.3"));
    navigator.pushReplacement(HomeScreen::routeName);
    // Waits for the load to end first: counting earlier would pass merely because a dialog had not
    // had time to open.
    ASSERT_NE(settledHome(), nullptr);
    drainEvents();
    EXPECT_EQ(dialogs.size(), 4);
}

TEST_F(HomeScreenTest, TheLocalLockSuggestionOpensTheSecuritySettings)
{
    // Takes back the mark left by SetUp, so the reminder is due when the screen loads.
    fakes.preferences->remove("local_security_reminder_shown_at");
    press = QStringLiteral("securitySetUpNow");
    HomeScreen* home = openHome(kAdmin);
    ASSERT_NE(home, nullptr);
    ASSERT_TRUE(waitForDialogs(1));
    EXPECT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/security-settings"); }));
    EXPECT_EQ(dialogs, QStringList({"homeSecuritySetup"}));
    EXPECT_EQ(navigator.currentArguments(), (QVariantMap{{"showSetupHint", true}}));
    // Showing the suggestion has marked it again, so the question whether to prompt is now
    // answered with no.
    EXPECT_FALSE(await(LocalSecurityService::shouldPromptLocalSecuritySetupReminder())) << "once a day";
}

TEST_F(HomeScreenTest, TheSyncStatusButtonAndPage)
{
    // Ten entries with the barcodes 1000 to 1009, one more than the badge can write out.
    for (int i = 0; i < 10; ++i)
        await(store.enqueueRedeem("7", queued(QString::number(1000 + i))));
    await(store.recordLastSync("7", "queue"));
    // The pending cards start a run with the load; the refusal keeps the ten in the queue.
    server->on("GET", "/cards/offline-cache", FakeResponse::json(Json{{"message", "down"}}, 503));
    HomeScreen* home = openHome(kDriver);
    ASSERT_NE(home, nullptr);
    HomeSyncStatusButton* button = HomeScreenProbe::syncButton(*home);
    ASSERT_TRUE(button->isVisible());
    EXPECT_EQ(button->badgeText(), QStringLiteral("9+"));
    // The tooltip gives the full count, 10, where the badge stops at "9+".
    EXPECT_EQ(button->toolTip(), QStringLiteral("لديك 10 بطاقة معلقة للمزامنة، وسيتم أيضًا تنزيل بطاقات أوفلاين جديدة."));

    QTest::mouseClick(button, Qt::LeftButton);
    HomeSyncStatusPage* page = home->syncStatusPage();
    ASSERT_NE(page, nullptr);
    QStringList labels;
    for (const HomeSyncStatusRow& row : page->rows())
        labels.append(row.label + QStringLiteral("=") + row.value);
    EXPECT_EQ(labels.size(), 5);
    // Only redeems were queued and no cards cached, hence none of none available.
    EXPECT_EQ(labels[2], QStringLiteral("بطاقات الأوفلاين المتاحة=0 من 0"));
    EXPECT_EQ(labels[3], QStringLiteral("بطاقات بانتظار الرفع=10"));
    // No interval was stored, so the default of 60 minutes is shown.
    EXPECT_EQ(labels[4], QStringLiteral("صلاحية الأوفلاين=60 دقيقة"));
    EXPECT_TRUE(page->updateButton()->hasOnPressed());
    QTest::keyClick(page, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return home->syncStatusPage() == nullptr; }));
    bool ended = false;
    // Not awaited: the coroutine runs up to its first wait, by which time the page is open, and it
    // finishes after Escape has closed it.
    showSheetAndNote(home, &ended);
    ASSERT_NE(home->syncStatusPage(), nullptr);
    QTest::keyClick(home->syncStatusPage(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return ended; })) << "showing the page ends once it has closed";

    // Puts a second home screen over the first; this route shows the same screen and also opens
    // its status page by itself.
    navigator.push(HomeScreen::offlineSyncRouteName);
    HomeScreen* second = settledHome();
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(waitUntil([&] { return second->syncStatusPage() != nullptr; }))
        << "\"/offline-sync\" opens the page after the first frame";
}

// A guard or a navigation may take the screen's place while its work waits for the service; what
// comes back then must end without touching the screen (the sanitizer build catches a slip). The
// clock stands still, so the held answers outlast no cap.
TEST_F(HomeScreenTest, TheLockTakingTheScreensPlaceDuringItsLoadEndsTheLoadQuietly)
{
    Clock::set(Clock::now());
    // Replaces the plain factory of the fixture, because the lock can only take the screen's place
    // when the route is built with its guards.
    navigator.setRouteBuilder([](const QString& name, const QVariantMap& arguments) {
        return Navigator::BuiltRoute{name, RouteTable::guardedPage(name, arguments, &HomeScreen::create)};
    });
    window.show();
    // The refreshed record would be shown, or (without permissions) turn the page into recovery.
    Json refreshed = kMerchant;
    refreshed["businessName"] = "Refreshed";
    Json withoutPermissions = refreshed;
    withoutPermissions.erase("permissions");
    // Each record would make the returning load touch the screen in a different way, so both are
    // tried.
    for (const Json& answer : {refreshed, withoutPermissions}) {
        SCOPED_TRACE(answer.contains("permissions") ? "with permissions" : "without permissions");
        SessionStore::resetMemoryForTesting();
        signIn(QStringLiteral("t1"), kMerchant);
        // Created inside the loop, so a failed assertion that leaves the test still releases the
        // waiting request.
        HeldAnswer me(FakeResponse::json(Json{{"user", answer}}));
        server->clear();
        server->on("GET", "/auth/me", me.handler());
        navigator.pushNamedAndRemoveUntil(HomeScreen::routeName);
        // Becomes null when the screen is deleted, which a plain pointer could not tell.
        QPointer<HomeScreen> home;
        // Both conditions are needed: the stored user is already on show, and the refresh has
        // reached the service, so the load is waiting at the held answer.
        ASSERT_TRUE(waitUntil([&] {
            home = topHome();
            return home && !home->isLoading() && !server->requestsTo("GET", "/auth/me").isEmpty();
        })) << "the stored user shows while the refresh runs";

        // The guard reacts by showing the unlock page in place of its content, which deletes the
        // home screen.
        LocalSecurityService::markRelockRequired();
        auto* guard = navigator.currentPage()->findChild<LocalSecurityRouteGuard*>();
        ASSERT_TRUE(guard && guard->showsUnlock());
        ASSERT_TRUE(waitUntil([&] { return home.isNull(); }));

        me.release();
        // The new name in the session proves that the load went on after the answer and was not
        // simply dropped with the screen; only then does the check for side effects mean anything.
        ASSERT_TRUE(waitUntil([] {
            const std::optional<SessionUser> user = AuthService::peekCurrentUser();
            return user && user->value("businessName", Json()) == "Refreshed";
        }));
        drainEvents();
        EXPECT_EQ(navigator.routeNames(), QStringList({"/home"})) << "nothing moved on after the screen had gone";
        EXPECT_TRUE(guard->showsUnlock());
        // Unlocks again, as the next pass would otherwise begin at the lock and not at the home
        // screen.
        await(LocalSecurityService::markLocalUnlockCompleted());
    }
}

TEST_F(HomeScreenTest, ANavigationDuringABackgroundRunLetsTheRunEndWithoutTheScreen)
{
    Clock::set(Clock::now());
    HeldAnswer cache(FakeResponse::json(Json{{"cards", Json::array()}}));
    // Holds the run at its download of the cards; openHome is not used, since it waits for the run
    // to end.
    server->on("GET", "/cards/offline-cache", cache.handler());
    signIn(QStringLiteral("t1"), kDriver);
    server->on("GET", "/auth/me", FakeResponse::json(Json{{"user", kDriver}}));
    // Switched on so that the run's end can be seen from outside once the screen is gone: leaving
    // this mode is the signal waited for below.
    OfflineSessionService::setOfflineMode(true);
    window.show();
    navigator.push(HomeScreen::routeName);
    QPointer<HomeScreen> home;
    ASSERT_TRUE(waitUntil([&] {
        home = topHome();
        return home && home->isSyncing() && !server->requestsTo("GET", "/cards/offline-cache").isEmpty();
    })) << "never synchronised: the load starts a run";

    // Clears the stack, which deletes the home screen while the run still waits for its answer.
    navigator.pushNamedAndRemoveUntil(QStringLiteral("/login"));
    ASSERT_TRUE(waitUntil([&] { return home.isNull(); }));

    cache.release();
    // The run's last step of its own leaves offline mode; the screen's part comes after it.
    ASSERT_TRUE(waitUntil([] { return !OfflineSessionService::isOfflineMode(); }));
    drainEvents();
    // The stack is unchanged and no message was recorded, so the run reached its end without
    // acting for the deleted screen.
    EXPECT_EQ(navigator.routeNames(), QStringList({"/login"}));
    EXPECT_TRUE(snacks.isEmpty());
}

TEST_F(HomeScreenTest, GridColumnsFollowTheSectionWidth)
{
    QList<HomeServiceItem> items;
    for (int i = 0; i < 5; ++i) {
        HomeServiceItem item;
        item.title = QStringLiteral("Tile %1").arg(i);
        item.kind = HomeServiceKind::balance;
        item.route = QStringLiteral("/r%1").arg(i);
        items.append(item);
    }
    // A grid of its own without a navigator: only its geometry is tested, so no action is passed
    // for the tiles.
    HomeServicesGrid grid(items, {});
    // The gap is measured from the first tile to the one on its right, which holds only from left
    // to right.
    grid.setLayoutDirection(Qt::LeftToRight);
    grid.show();
    // Width, tiles in the first row and tile height. The steps lie at 520, 820 and 1180; just
    // below 520 there are three columns, but of lower tiles, so the count falls to 2 there before
    // it grows again.
    const QList<std::tuple<int, int, int>> cases{{519, 3, 104}, {520, 2, 142}, {820, 3, 142}, {1180, 4, 142}};
    for (const auto& [width, columns, height] : cases) {
        // The height depends on the width, so the grid is asked for it at every size.
        grid.resize(width, grid.heightForWidth(width));
        const auto tiles = grid.tiles();
        ASSERT_EQ(tiles.size(), 5);
        int firstRow = 0;
        for (HomeServiceTile* t : tiles)
            if (t->y() == 0)
                ++firstRow;
        // Tiles at the top edge form the first row, so their number is the number of columns.
        EXPECT_EQ(firstRow, columns) << width;
        EXPECT_EQ(tiles[0]->height(), height) << width;
        EXPECT_EQ(tiles[1]->x() - tiles[0]->x() - tiles[0]->width(), 10) << width;
    }
}

TEST_F(HomeScreenTest, CardsRearrangeOnNarrowWidths)
{
    HomeQuickScanCard scan(true, {}, {}, &window);
    scan.show();
    // 559 and 560 are the two sides of the step between the stacked and the wide arrangement.
    scan.resize(559, 300);
    EXPECT_TRUE(scan.isStacked()) << "buttons full width under the text, quick card last";
    EXPECT_GT(scan.quickCardButton()->y(), scan.scanButton()->y());
    scan.resize(560, 300);
    EXPECT_FALSE(scan.isStacked());

    HomeWelcomeData data;
    data.greeting = QStringLiteral("Welcome");
    data.name = QStringLiteral("Sami");
    HomeWelcomeCard welcome(data);
    // Makes "left of" in the checks below mean "before"; in a right-to-left layout the order would
    // be mirrored.
    welcome.setLayoutDirection(Qt::LeftToRight);
    welcome.show();
    welcome.resize(519, 240);
    // The rearrangement may be finished from the event loop, so positions are read only after it
    // has run.
    drainEvents();
    EXPECT_TRUE(welcome.isCompact());
    EXPECT_LT(welcome.nameBlock()->x(), welcome.logoFrame()->x()) << "the name first";
    EXPECT_EQ(welcome.logoFrame()->width(), 64);
    // One pixel wider the card leaves its compact form: the logo moves in front of the name and
    // grows from 64 to 72.
    welcome.resize(520, 240);
    drainEvents();
    EXPECT_FALSE(welcome.isCompact());
    EXPECT_LT(welcome.logoFrame()->x(), welcome.nameBlock()->x()) << "the logo first";
    EXPECT_EQ(welcome.logoFrame()->width(), 72);
}

TEST_F(HomeScreenTest, ADrawerBelow1100WideAndNoneFrom1100)
{
    // Set before the screen opens; the wide case likewise builds a new screen at its own width
    // instead of widening the open one.
    window.resize(1099, 800);
    HomeScreen* narrow = openHome(kMerchant);
    ASSERT_NE(narrow, nullptr);
    EXPECT_TRUE(narrow->scaffold()->hasDrawer());
    window.resize(1100, 800);
    navigator.pushReplacement(HomeScreen::routeName);
    HomeScreen* wide = settledHome();
    ASSERT_NE(wide, nullptr);
    EXPECT_FALSE(wide->scaffold()->hasDrawer());
}

// The last data update inside the Arabic sentence on the balance card, and alone on the status
// page, reads as it was written: the date, then the time, after the words that lead the sentence.
TEST_F(HomeScreenTest, TheLastUpdateKeepsItsDateAndTimeInOrderInArabic)
{
    // Five minutes after the sync stored below, which is within the default interval of 60, so
    // access has not expired.
    Clock::set(parseIso(QStringLiteral("2026-12-28T04:45:00.000"))->time);
    // Written through the settings to get an exact time, where recording a sync would stamp the
    // current one.
    await(store.updateOfflineSettings(QStringLiteral("7"), Json{{"lastSyncAt", "2026-12-28T04:40:00.000"}}));
    server->on("GET", "/cards/offline-cache", FakeResponse::json(Json{{"message", "down"}}, 503));
    HomeScreen* home = openHome(kDriver);
    ASSERT_NE(home, nullptr);
    // The pieces in reading order; their places on the line are compared pair by pair.
    const QStringList stamp{QStringLiteral("2026"), QStringLiteral("12"), QStringLiteral("28"), QStringLiteral("04:40")};
    // Looks at where the text is drawn rather than at the string: in a right-to-left line the
    // parts of a date can change places although the characters are stored in order.
    const auto expectInOrder = [&](const QString& shown, const QStringList& parts, const QFont& font) {
        const QList<qreal> x = test::placesOf(shown, parts, Qt::RightToLeft, font);
        // Adding one to the index avoids subtracting from the size and leaves the loop at once for
        // an empty list.
        for (qsizetype i = 0; i + 1 < x.size(); ++i)
            EXPECT_LT(x[i], x[i + 1]) << parts[i].toStdString() << " left of " << parts[i + 1].toStdString();
    };
    auto* line = home->findChild<QLabel*>(QStringLiteral("balanceSyncLine"));
    ASSERT_NE(line, nullptr);
    // The shown text holds invisible direction marks around the stamp, so they are removed before
    // comparing.
    EXPECT_EQ(stripIsolates(line->text()), QStringLiteral("آخر تحديث للبيانات: 2026-12-28 04:40"));
    {
        SCOPED_TRACE("the balance card's sentence");
        // In a right-to-left line the leading word stands furthest right, so the time that follows
        // it has the smaller position.
        const QList<qreal> lead = test::placesOf(line->text(), {QStringLiteral("آخر"), QStringLiteral("04:40")},
                                                 Qt::RightToLeft, line->font());
        EXPECT_LT(lead[1], lead[0]) << "the time after the leading word";
        expectInOrder(line->text(), stamp, line->font());
    }

    QTest::mouseClick(HomeScreenProbe::syncButton(*home), Qt::LeftButton);
    HomeSyncStatusPage* page = home->syncStatusPage();
    ASSERT_NE(page, nullptr);
    const QList<HomeSyncStatusRow> rows = page->rows();
    ASSERT_GE(rows.size(), 2);
    // The second row holds the stamp alone, without a sentence around it to set the direction, so
    // its order is checked separately.
    EXPECT_EQ(stripIsolates(rows[1].value), QStringLiteral("2026-12-28 04:40"));
    SCOPED_TRACE("the status page's row");
    expectInOrder(rows[1].value, stamp, QFont());
}

TEST_F(HomeScreenTest, Screenshots)
{
    // Two users in two languages give four rounds, with pictures at two widths each and the drawer
    // for the merchant only.
    const QList<std::pair<QString, Json>> users{{QStringLiteral("merchant"), kMerchant}, {QStringLiteral("admin"), kAdmin}};
    for (const auto& [name, user] : users) {
        for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
            // Signs the user in anew in each round, without the session that the previous one left
            // in memory.
            SessionStore::resetMemoryForTesting();
            signIn(QStringLiteral("t1"), user);
            // The menu limits how often it refreshes; clearing that clock lets the new one load
            // its data in every round.
            AppSidebar::resetRefreshClockForTesting();
            test::setInterfaceLanguage(&window, language);
            // At 1280 the pinned menu stands on the start side beside the page.
            auto* sidebar = new AppSidebar(true, QStringLiteral("/home"));
            sidebar->setFixedWidth(AppSidebar::persistentWidth);
            // Index 0 is the start of the row, so the layout puts the menu on the right in Arabic
            // and on the left in English.
            layout->insertWidget(0, sidebar);
            window.resize(1280, 860);
            // The sign-in above has already been done, so only the service's answer and the route
            // remain to be set up.
            openHome(user, false);
            test::saveCheckedScreenshot(&window, QStringLiteral("home_%1_1280_%2").arg(name, language), QSize(1280, 860));
            // Deleting the menu also takes it out of the layout, so the page alone fills the
            // window at 900.
            delete sidebar;
            navigator.pushNamedAndRemoveUntil(QStringLiteral("/blank"));
            drainEvents();

            window.resize(900, 860);
            openHome(user, false);
            test::saveCheckedScreenshot(&window, QStringLiteral("home_%1_900_%2").arg(name, language), QSize(900, 860));
            if (name == QLatin1String("merchant")) {
                // The fixture's factory builds home without guards, so the page on top is the
                // screen itself and the cast holds.
                auto* home = qobject_cast<HomeScreen*>(navigator.currentPage());
                home->scaffold()->openDrawer();
                test::saveCheckedScreenshot(&window, QStringLiteral("home_drawer_900_%1").arg(language), QSize(900, 860));
                // Closed again before the route changes, so the next round starts without an open
                // drawer.
                home->scaffold()->closeDrawer();
            }
            // Leaves the home screen, so the next round builds a new one for its own user and
            // language.
            navigator.pushNamedAndRemoveUntil(QStringLiteral("/blank"));
            drainEvents();
        }
    }
}

} // namespace
} // namespace pelvora

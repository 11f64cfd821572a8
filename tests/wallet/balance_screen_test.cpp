// The balance workspace against the fake service: its loads and their triggers, the money actions
// and the bodies they post, the checks of the three request pages, and how it looks.

#include "app/wallet/balance_screen.h"

#include "app/auth/session_store.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/error_hooks.h"
#include "app/wallet/request_pages.h"
#include "app/wallet/user_amount_page.h"
#include "app/wallet/wallet_rules.h"
#include "app/wallet/wallet_widgets.h"
#include "tests/support/held_answer.h"
#include "tests/support/keys.h"
#include "wallet/wallet_fixture.h"

#include <QPlainTextEdit>
#include <QTest>

#include <atomic>
#include <memory>

namespace pelvora {
namespace {

using test::await;
using test::drainEvents;
using test::FakeRequest;
using test::FakeResponse;
using test::waitUntil;

// Builds the account record the tests sign in with and the service answers with. The base values
// matter to later checks: a balance of 120.5 is what an untouched session still holds, and the
// display name and phone number are what the request pages fill in beforehand. Changing one here
// means changing those expectations too.
Json walletUser(Json permissions, Json extra = Json::object())
{
    Json user{{"id", 5}, {"username", "noor"}, {"displayName", "Noor Stores"}, {"balance", 120.5},
              {"whatsapp", "00970599123456"}, {"permissions", std::move(permissions)}};
    // The extra fields are written last, so an entry with a base name replaces the base value and
    // a new name is added. Passing {"balance", 7} as extra would give a record with 7 instead of
    // 120.5.
    for (auto& [name, value] : extra.items())
        user[name] = value;
    return user;
}

// Body of a /balance/me answer. The user inside it is what the screen takes its new figures from,
// so a test that needs the cached balance left alone writes a body without a user instead of
// calling this. The defaults describe page 1 of 1 with no rows.
Json statement(Json user, int current = 1, int last = 1, Json rows = Json::array())
{
    return Json{{"user", std::move(user)},
                {"statement", std::move(rows)},
                {"pagination", {{"currentPage", current}, {"lastPage", last}}},
                {"summary", Json::object()}};
}

// Fixture that puts the real balance screen on the test navigator, backed by the fake service.
// Tests register their answers, call open(), act on the screen, and then wait with settled()
// before reading its state.
class BalanceScreenTest : public test::WalletScreenTest {
protected:
    void SetUp() override
    {
        WalletScreenTest::SetUp();
        // The balance route alone builds a real page. Every other route name, such as
        // "/elsewhere", yields a blank widget, so a test can leave the balance screen without
        // setting up what another page would need.
        navigator.setRouteFactory([](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (name == BalanceScreen::routeName)
                return BalanceScreen::create(arguments);
            return new QWidget;
        });
        // Default answer for the top-up switch, so that tests with no interest in it see the
        // request offered. A test may register the same path again, and the later answer then
        // takes over.
        server->on("GET", "/app/topup-request-settings", FakeResponse::json(Json{{"topupRequest", {{"enabled", true}}}}));
    }

    // Signs in before the push because the screen starts from the stored session. The push also
    // starts the loads and this call waits for them to end, so a test whose user has wallet
    // permissions must register its /balance/me answer first. Requests made while opening stay in
    // the service's log until clear() is called.
    BalanceScreen* open(const Json& user)
    {
        signIn(QStringLiteral("t1"), user);
        window.show();
        navigator.push(BalanceScreen::routeName);
        BalanceScreen* screen = top<BalanceScreen>();
        EXPECT_TRUE(screen);
        EXPECT_TRUE(settled(screen));
        return screen;
    }

    // The screen's loads have ended and nothing more is due from the event loop.
    static bool settled(BalanceScreen* screen)
    {
        // Two waits are needed because events handled by the drain can start a further refresh,
        // which the second wait then sees through. When the first wait times out the result is
        // false at once, without a second timeout.
        const bool done = waitUntil([screen] { return !screen->isLoading() && !screen->isRefreshing(); });
        drainEvents();
        return done && waitUntil([screen] { return !screen->isRefreshing(); });
    }

    // Reads the service's log, so the count runs from the last server->clear(). Clearing forgets
    // the recorded requests while the registered answers go on working, which lets a test count
    // the loads of a single action.
    QList<FakeRequest> balanceRequests() const { return server->requestsTo("GET", "/balance/me"); }

    // Reads the balance from the session store, not from the screen, to show what a money action
    // left in the cached user. With no user or no readable balance it gives -1, which matches none
    // of the balances the tests expect.
    static double cachedBalance()
    {
        const std::optional<SessionUser> user = await(SessionStore::currentUser());
        return user ? json::toDouble(json::find(*user, "balance")).value_or(-1) : -1;
    }
};

TEST_F(BalanceScreenTest, ShowsTheStoredFiguresAtOnceThenTheAnswerAndReadsOnlyABooleanSwitch)
{
    // The stored balance (120.5) and the answered one (300) differ on purpose, so each check below
    // can tell which of the two the screen is showing.
    const Json user = walletUser({{"canViewBalance", true}, {"canTransfer", true}});
    Json answered = user;
    answered["balance"] = 300;
    // Holding the answer back keeps the screen in the short state between drawing the stored
    // figures and receiving new ones. Without it the answer might arrive before the checks that
    // follow.
    test::HeldAnswer held(FakeResponse::json(statement(answered)));
    server->on("GET", "/balance/me", held.handler());
    // Replaces the fixture's answer with the text "true" in place of the boolean. The screen has
    // to treat it as off, which the checks after the release confirm.
    server->on("GET", "/app/topup-request-settings", FakeResponse::json(Json{{"topupRequest", {{"enabled", "true"}}}}));
    signIn(QStringLiteral("t1"), user);
    window.show();
    navigator.push(BalanceScreen::routeName);
    BalanceScreen* screen = top<BalanceScreen>();
    ASSERT_TRUE(screen);
    // Loading and refreshing are separate states: loading ends once the stored figures can be
    // shown, while refreshing lasts until the held answer is in. settled() can't be used here,
    // since it would wait for that answer.
    ASSERT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
    EXPECT_TRUE(screen->isRefreshing());
    EXPECT_EQ(screen->tab(), BalanceScreen::actionsTab);
    EXPECT_EQ(walletNumber(screen->user(), "balance"), 120.5) << "the stored figures, before the answer";
    EXPECT_TRUE(screen->findChild<QAbstractButton*>(QStringLiteral("topupRequestAction")));
    held.release();
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(walletNumber(screen->user(), "balance"), 300);
    // Only the boolean true keeps the top-up request offered.
    EXPECT_FALSE(screen->topupRequestsEnabled());
    EXPECT_FALSE(screen->findChild<QAbstractButton*>(QStringLiteral("topupRequestAction")));
    ASSERT_EQ(balanceRequests().size(), 1);
    // The first load sends the page and the page size and nothing else. Comparing the raw query
    // also catches a filter parameter sent when no filter was chosen.
    EXPECT_EQ(balanceRequests()[0].rawQuery, "page=1&perPage=8");
}

TEST_F(BalanceScreenTest, AnAccountWithoutWalletPermissionsGetsTheDisabledCardAndSendsNothing)
{
    // Scanning cards is not a wallet permission, so the screen has nothing to load. That is why
    // open() settles here although no /balance/me answer was registered.
    BalanceScreen* screen = open(walletUser({{"canScanCards", true}}));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("walletDisabledCard")));
    EXPECT_TRUE(balanceRequests().isEmpty());
    EXPECT_EQ(screen->scaffold()->title(), QStringLiteral("Balance & transactions"));
}

TEST_F(BalanceScreenTest, OffersTheActionsThePermissionsAllowInTheirOrderAndStyle)
{
    // One permission set with the switch for top-up requests, and the buttons expected from it,
    // written as a single string so that one comparison covers which buttons appear, their order
    // and their style.
    struct Case {
        const char* name;
        Json permissions;
        bool requestsEnabled;
        const char* expected; // action:filled|outlined, in order
    };
    // The order is staff top-up, transfer, top-up request, withdrawal, and the leading button is
    // filled. Withdrawal is the exception: in the last case it stands alone and is still outlined,
    // so the filled style can't be worked out from position alone. Either the finance permission
    // or the manage-users permission brings the staff top-up.
    const QList<Case> cases{
        {"transfer only", {{"canTransfer", true}}, true, "transfer:filled topupRequest:outlined withdrawal:outlined"},
        {"finance and transfer", {{"canTransfer", true}, {"canFinanceTopup", true}}, true,
         "staffTopup:filled transfer:outlined topupRequest:outlined withdrawal:outlined"},
        {"manage users", {{"canManageUsers", true}}, false, "staffTopup:filled withdrawal:outlined"},
        {"nothing, requests on", {{"canViewBalance", true}}, true, "topupRequest:filled withdrawal:outlined"},
        {"nothing, requests off", {{"canViewBalance", true}}, false, "withdrawal:outlined"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList shown;
        for (const BalanceActionButton& button : balanceActions(walletUser(c.permissions), c.requestsEnabled)) {
            // The last branch takes whatever the first three don't match. A new BalanceAction
            // value would therefore be printed as "withdrawal" here until it gets a branch of its
            // own.
            const char* name = button.action == BalanceAction::staffTopup     ? "staffTopup"
                               : button.action == BalanceAction::transfer     ? "transfer"
                               : button.action == BalanceAction::topupRequest ? "topupRequest"
                                                                              : "withdrawal";
            shown << QLatin1String(name) + QLatin1String(button.filled ? ":filled" : ":outlined");
        }
        EXPECT_EQ(shown.join(QLatin1Char(' ')).toStdString(), c.expected);
    }
}

TEST_F(BalanceScreenTest, OverviewTilesAndTheAdminProfitSummaryFollowTheFigures)
{
    const AppLocalizer english(QLocale(QLocale::English));
    // Flattens the tiles into "key=value" words, so a missing, extra or misplaced tile changes the
    // string. The direction isolates around the values are stripped because they are invisible and
    // would make the plain expected text differ.
    const auto keys = [&english](const Json& user) {
        QStringList list;
        for (const BalanceTile& tile : balanceOverviewTiles(user, english))
            list << tile.key + QLatin1Char('=') + stripIsolates(tile.value);
        return list.join(QLatin1Char(' ')).toStdString();
    };
    // The printing balance of 120.50005 lies 0.00005 from the balance of 120.5 and gets no tile of
    // its own. No debt limit is set, so that tile is absent as well, and the account type reads
    // "Unavailable" without a role label.
    EXPECT_EQ(keys(walletUser({}, {{"availablePrintingBalance", 120.50005}})),
              "verification=Not verified transferAccess=Unavailable accountType=Unavailable");
    // Here the printing balance arrives as the text "150" and is still read as a number. It is
    // well away from 120.5, so its tile appears. The role label loses its surrounding spaces.
    EXPECT_EQ(keys(walletUser({{"canTransfer", true}},
                              {{"availablePrintingBalance", "150"}, {"printingDebtLimit", 50},
                               {"transferVerificationStatus", "approved"}, {"roleLabel", " Merchant "}})),
              "printingBalance=150 debtLimit=50 verification=Verified transferAccess=Available accountType=Merchant");
    // A printing debt limit brings one more audit chip: four with the limit of 50, three without
    // it.
    EXPECT_EQ(balanceAuditChips(walletUser({}, {{"printingDebtLimit", 50}})).size(), 4);
    EXPECT_EQ(balanceAuditChips(walletUser({})).size(), 3);

    const Json admin = walletUser({{"canManageUsers", true}});
    // The summary is left out in two cases: when the total fees are 0, even for an administrator,
    // and when the account is a sub-user without the manage-users permission, even with fees of 5.
    EXPECT_FALSE(adminProfitSummary(admin, Json{{"adminProfits", {{"totalAppFees", 0}}}}, english));
    EXPECT_FALSE(adminProfitSummary(walletUser({{"canTransfer", true}}, {{"isSubUser", true}}),
                                    Json{{"adminProfits", {{"totalAppFees", 5}}}}, english));
    // Once there is something to show, all four lines are returned. Amounts the answer doesn't
    // carry become 0, as the first line shows, and the total stands last.
    const auto profits = adminProfitSummary(admin, Json{{"adminProfits", {{"totalAppFees", 12.5}}}}, english);
    ASSERT_TRUE(profits);
    ASSERT_EQ(profits->size(), 4);
    EXPECT_EQ((*profits)[0].amount, 0);
    EXPECT_EQ((*profits)[3].label, QStringLiteral("Total app fees"));
    EXPECT_EQ((*profits)[3].amount, 12.5);
}

TEST_F(BalanceScreenTest, PagingIsClampedAndAPageOffTheEndLoadsTheLastOne)
{
    // A pagination block as the service sends it, the page that was asked for, and what must come
    // out: the clamped current and last page, and the page to load instead, if there is one.
    struct Case {
        Json pagination;
        int requested, current, last;
        std::optional<int> reload;
    };
    // What decides a reload is the page requested, not the page reported. Asked for 2 and told 5
    // of 4, the result is clamped to 4 with no reload, because 2 exists. Asked for 3 with a last
    // page of 2, the result is 2 and a reload at 2. A missing block or a last page of 0 counts as
    // page 1 of 1.
    const QList<Case> cases{
        {Json::object(), 1, 1, 1, std::nullopt},
        {{{"currentPage", 5}, {"lastPage", 4}}, 2, 4, 4, std::nullopt},
        {{{"currentPage", 3}, {"lastPage", 2}}, 3, 2, 2, 2},
        {{{"currentPage", 1}, {"lastPage", 0}}, 1, 1, 1, std::nullopt},
    };
    for (const Case& c : cases) {
        const StatementPaging paging = statementPaging(c.pagination, c.requested);
        EXPECT_EQ(paging.currentPage, c.current) << c.pagination.dump();
        EXPECT_EQ(paging.lastPage, c.last) << c.pagination.dump();
        EXPECT_EQ(paging.reloadAt, c.reload) << c.pagination.dump();
    }

    const Json user = walletUser({{"canViewBalance", true}});
    // Plays a service with two pages that echoes a page off the end: asked for 3, it answers 3 of
    // 2, which is the case that makes the screen correct itself. The user is captured by value
    // because the service keeps the handler after the test body has ended.
    server->on("GET", "/balance/me", [user](const FakeRequest& request) {
        const int page = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
        return FakeResponse::json(statement(user, page > 2 ? 3 : page, 2, Json::array({Json{{"type", "topup"}}})));
    });
    BalanceScreen* screen = open(user);
    // The pager's own button, which the page drawn again replaces.
    ASSERT_TRUE(settled(screen));
    // The pager belongs to the statement tab, so that tab must be shown before its button can be
    // clicked. The log is cleared afterwards so that the count below covers the click alone.
    screen->setTab(BalanceScreen::statementTab);
    server->clear();
    click(screen, "adminPageNext");
    ASSERT_TRUE(waitUntil([this] { return balanceRequests().size() == 1; }));
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->page(), 2);
    EXPECT_EQ(balanceRequests()[0].queryValue(QStringLiteral("page")), QStringLiteral("2"));
    server->clear();
    // Two requests come from this one call. Page 3 is asked for, the answer says the last page is
    // 2, and the screen then loads page 2 by itself and ends up there.
    screen->choosePage(3);
    ASSERT_TRUE(waitUntil([this] { return balanceRequests().size() == 2; }));
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(screen->page(), 2);
    EXPECT_EQ(balanceRequests()[0].queryValue(QStringLiteral("page")), QStringLiteral("3"));
    EXPECT_EQ(balanceRequests()[1].queryValue(QStringLiteral("page")), QStringLiteral("2"));

    // A filter goes back to page 1; the printing-debt filter sends no location filter.
    server->clear();
    // Page 2 is showing at this point, so page=1 in the query proves that choosing a filter goes
    // back to the start. Comparing the whole query also proves that no locationFilter was sent.
    screen->chooseFilter(BalanceAuditFilter::printingDebt);
    ASSERT_TRUE(settled(screen));
    ASSERT_EQ(balanceRequests().size(), 1);
    EXPECT_EQ(balanceRequests()[0].rawQuery, "page=1&perPage=8&printingDebtOnly=true");
    server->clear();
    screen->chooseFilter(BalanceAuditFilter::nearBranch);
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(balanceRequests()[0].rawQuery, "locationFilter=near_branch&page=1&perPage=8");
}

TEST_F(BalanceScreenTest, AFailedLoadKeepsTheFiguresAndClosingItsErrorLoadsAgain)
{
    const Json user = walletUser({{"canViewBalance", true}});
    Json first = user;
    first["balance"] = 5;
    Json third = user;
    third["balance"] = 7;
    // The answers are used one per request, in order: the load on opening gets 5, the load after
    // the filter fails, and the load after the error dialog closes gets 7. The three different
    // outcomes show which load the screen last took its figures from.
    server->on("GET", "/balance/me",
               QList<FakeResponse>{FakeResponse::json(statement(first)),
                                   FakeResponse::json(Json{{"message", "Service unavailable"}}, 422),
                                   FakeResponse::json(statement(third))});
    BalanceScreen* screen = open(user);
    EXPECT_EQ(walletNumber(screen->user(), "balance"), 5);

    bool keptDuringError = false;
    // The state is read inside the dialog hook because it can be seen only while the error is
    // open. It must be read before the click: closing the dialog starts the next load, which
    // replaces 5 with 7.
    when(QStringLiteral("alertDialog"), [&](QDialog* dialog) {
        keptDuringError = walletNumber(screen->user(), "balance") == 5 && !screen->isRefreshing();
        click(dialog, "acknowledgeButton");
    });
    // Choosing a filter starts a load even when it changes nothing in the query. This one is
    // request 2 and fails; acknowledging its dialog sends request 3, which is the count awaited
    // next.
    screen->chooseFilter(BalanceAuditFilter::all);
    ASSERT_TRUE(waitUntil([this] { return balanceRequests().size() == 3; }));
    ASSERT_TRUE(settled(screen));
    ASSERT_FALSE(dialogs.isEmpty());
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Error"));
    EXPECT_EQ(dialogs[0].message, QStringLiteral("Service unavailable"));
    EXPECT_TRUE(keptDuringError);
    EXPECT_EQ(walletNumber(screen->user(), "balance"), 7);
    // The error dialog's report goes out in the background, apart from the API client's own work.
    EXPECT_TRUE(waitUntil([this] {
        const QList<FakeRequest> sent = reports();
        return !sent.isEmpty() && sent.last().body.contains("load_balance");
    }));
}

TEST_F(BalanceScreenTest, OverlappingLoadsKeepOnlyTheLatestAnswer)
{
    const Json user = walletUser({{"canViewBalance", true}});
    Json second = user;
    second["balance"] = 2;
    // The second call is the slow one: its answer arrives after the third's.
    test::HeldAnswer slow(FakeResponse::json(statement(second)));
    // Shared with the handler, which the fake service keeps after this test.
    const auto calls = std::make_shared<std::atomic<int>>(0);
    // Each answer carries its own call number as the balance, so the figure on screen names the
    // load it came from. Call 2 is handed to the held answer and stays open while calls 1 and 3
    // are answered at once.
    server->on("GET", "/balance/me", [calls, user, held = slow.handler()](const FakeRequest& request) {
        const int call = ++*calls;
        if (call == 2)
            return held(request);
        Json answer = user;
        answer["balance"] = call;
        return FakeResponse::json(statement(answer));
    });
    BalanceScreen* screen = open(user);
    screen->chooseFilter(BalanceAuditFilter::outsideBranches);
    // The slow request must have reached the service before the next load starts. Otherwise the
    // load from the balance event could arrive as call 2 and be the one held back, and the test
    // would check the wrong order.
    ASSERT_TRUE(waitUntil([&slow] { return slow.arrived(); }));
    RealtimeNotificationService::notifyBalanceUpdated(Json::object());
    ASSERT_TRUE(waitUntil([&] { return *calls == 3 && walletNumber(screen->user(), "balance") == 3; }));
    // The older answer is let go after the newer one is already on screen. If the screen took
    // answers simply as they came, the balance would fall back from 3 to 2 here.
    ASSERT_TRUE(slow.deliver(QStringLiteral("/balance/me")));
    // Waits for the late answer to be fully worked through. Checking straight after the delivery
    // could pass merely because the answer had not reached the screen yet.
    ASSERT_TRUE(waitUntil([this] { return ApiService::detachedWorkInFlight() == 0 && balanceRequests().size() == 3; }));
    ASSERT_TRUE(settled(screen));
    EXPECT_EQ(walletNumber(screen->user(), "balance"), 3) << "the superseded answer is dropped";
}

TEST_F(BalanceScreenTest, LoadsAgainWhenAPageAboveClosesAndOnBalanceEventsUntilItCloses)
{
    const Json user = walletUser({{"canViewBalance", true}});
    const Json rows = Json::array({Json{{"type", "topup"}, {"balanceDelta", 5}}});
    server->on("GET", "/balance/me", FakeResponse::json(statement(user, 1, 1, rows)));
    BalanceScreen* screen = open(user);
    // Started without awaiting it, because the test has to go on acting while the details page
    // lies above the balance screen.
    ErrorHooks::detach(showTransactionDetails(rows[0], TransactionListing::statement, screen));
    ASSERT_TRUE(waitUntil([this] { return navigator.depth() == 2; }));
    // Counts are taken relative to this point, since opening has loaded already. The balance event
    // must add one load while the screen is covered, and closing the page above must add the
    // second. The first is left to settle before the pop so the two are counted apart.
    const int before = screen->loadCount();
    // Behind another page a balance event still loads.
    RealtimeNotificationService::notifyBalanceUpdated(Json::object());
    ASSERT_TRUE(waitUntil([&] { return screen->loadCount() == before + 1; }));
    ASSERT_TRUE(settled(screen));
    navigator.pop();
    ASSERT_TRUE(waitUntil([&] { return screen->loadCount() == before + 2; }));
    ASSERT_TRUE(settled(screen));

    // From the replacement on, the screen may be gone and its pointer must not be used. The check
    // therefore compares requests seen by the service instead of asking loadCount(). Pending
    // events are run before the notification so that the closing is finished, and again after it
    // so that a load it caused would show.
    const qsizetype sent = balanceRequests().size();
    navigator.pushReplacement(QStringLiteral("/elsewhere"));
    ASSERT_TRUE(waitUntil([this] { return !top<BalanceScreen>(); }));
    drainEvents();
    RealtimeNotificationService::notifyBalanceUpdated(Json::object());
    drainEvents();
    EXPECT_EQ(balanceRequests().size(), sent) << "a closed screen no longer listens";
}

TEST_F(BalanceScreenTest, ATransferPostsOneConfirmationFieldPatchesTheBalanceAndReports)
{
    // Lets the confirmation step pass without a person. The posted body then names the method in
    // localAuthMethod, which is the one confirmation field the request carries.
    approveConfirmations();
    // The fee percent is given as text. It is still read as a number and shown with two decimals,
    // so "2.5" appears as 2.50% in the helper under the amount.
    const Json user = walletUser({{"canTransfer", true}}, {{"effectiveTransferFeePercent", "2.5"}});
    // Later answers carry no user, so the balance the transfer patched in stays the cached one.
    server->on("GET", "/balance/me", QList<FakeResponse>{FakeResponse::json(statement(user)),
                                                          FakeResponse::json(Json{{"statement", Json::array()}})});
    server->on("GET", "/users", FakeResponse::json(Json{{"users", Json::array({Json{{"id", 42}, {"username", "ali"}}})}}));
    server->on("POST", "/wallet/transfer", FakeResponse::json(Json{{"balance", 87.5}}));
    BalanceScreen* screen = open(user);

    ErrorHooks::detach(screen->openTransferDialog());
    UserAmountPage* page = waitForTop<UserAmountPage>();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->lookupTab(), UserAmountPage::phoneTab);
    EXPECT_EQ(stripIsolates(page->amountField()->findChild<QLabel*>(QStringLiteral("fieldHelper"))->text()),
              QStringLiteral("التحويل: App fee 2.50%"));
    page->chooseTab(UserAmountPage::searchTab);
    // Submitting with no account chosen must be refused with a hint. Outside the recipient tab the
    // hint speaks of the phone lookup; on the recipient tab it speaks of the search results, which
    // the amount page test below checks.
    page->submit();
    EXPECT_EQ(page->errorText(), QStringLiteral("Select an account first using the phone lookup."));
    page->searchField()->setText(QStringLiteral(" ali "));
    await(page->performSearch());
    ASSERT_TRUE(page->selected());
    EXPECT_EQ(page->lookupTab(), UserAmountPage::recipientTab) << "one hit is chosen and shown";
    page->amountField()->setText(QStringLiteral(" 12.5 "));
    page->notesField()->setPlainText(QStringLiteral(" thanks "));
    // Drops the requests made so far, so that the check for a balance request further down can be
    // met only by a load that came after the submit.
    server->clear();
    page->submit();

    ASSERT_TRUE(waitUntil([this] { return !server->requestsTo("POST", "/wallet/transfer").isEmpty(); }));
    const Json body = server->requestsTo("POST", "/wallet/transfer")[0].json();
    // The whole body is compared, so an additional field would fail the test. The numeric id 42
    // goes out as text, the amount as a number, and the spaces typed around the amount and the
    // notes are gone.
    EXPECT_EQ(body, (Json{{"recipientId", "42"}, {"amount", 12.5}, {"notes", "thanks"}, {"localAuthMethod", "biometric"}}));
    ASSERT_TRUE(waitUntil([this] {
        return std::any_of(dialogs.begin(), dialogs.end(),
                           [](const test::SeenDialog& d) { return d.name == QLatin1String("transferSuccessDialog"); });
    }));
    // 87.5 is the balance from the transfer's own answer. The reload that follows could not have
    // supplied it, because its answer has no user.
    EXPECT_EQ(cachedBalance(), 87.5);
    EXPECT_FALSE(balanceRequests().isEmpty()) << "the workspace loads again after the transfer";
    ASSERT_TRUE(settled(screen));
}

TEST_F(BalanceScreenTest, AStaffTopUpPatchesNothingAndSaysWhetherTheUserWasNotified)
{
    approveConfirmations();
    const Json user = walletUser({{"canFinanceTopup", true}});
    server->on("GET", "/balance/me", FakeResponse::json(statement(user)));
    server->on("GET", "/users", FakeResponse::json(Json{{"users", Json::array({Json{{"id", "u-9"}, {"username", "sam"}, {"balance", 3}}})}}));
    // The 999 is a trap: the balance in a top-up answer must not be written to the signed-in
    // account, whose cached balance stays 120.5. The recipientNotified flag is what selects the
    // wording that says the user was notified.
    server->on("POST", "/wallet/topup", FakeResponse::json(Json{{"balance", 999}, {"recipientNotified", true}}));
    BalanceScreen* screen = open(user);

    // Without the permission the page does not open.
    ErrorHooks::detach(screen->openTransferDialog());
    ASSERT_TRUE(waitUntil([this] { return !dialogs.isEmpty(); }));
    EXPECT_EQ(dialogs[0].message, QStringLiteral("You do not have permission to transfer balance."));
    // Forgets the refusal, so the dialogs looked through later are those of the top-up itself.
    dialogs.clear();

    ErrorHooks::detach(screen->openTopUpDialog());
    UserAmountPage* page = waitForTop<UserAmountPage>();
    ASSERT_TRUE(page);
    page->searchField()->setText(QStringLiteral("sam"));
    // The lone hit is chosen by the search itself, as in the transfer test, so the form can be
    // submitted without picking a result.
    await(page->performSearch());
    page->amountField()->setText(QStringLiteral("20"));
    page->submit();
    ASSERT_TRUE(waitUntil([this] {
        return std::any_of(dialogs.begin(), dialogs.end(), [](const test::SeenDialog& d) {
            return d.message == QLatin1String("Balance was added and the user was notified successfully.");
        });
    }));
    const Json body = server->requestsTo("POST", "/wallet/topup")[0].json();
    // A text id passes through unchanged, and empty notes are still sent as an empty string. The
    // recipient goes under userId here, whereas a transfer uses recipientId.
    EXPECT_EQ(body, (Json{{"userId", "u-9"}, {"amount", 20}, {"notes", ""}, {"localAuthMethod", "biometric"}}));
    EXPECT_EQ(cachedBalance(), 120.5) << "a staff top-up leaves the own balance alone";
    ASSERT_TRUE(settled(screen));
}

TEST_F(BalanceScreenTest, TheAmountPageAcceptsOnlyAFinitePositiveDecimal)
{
    server->on("GET", "/users", FakeResponse::json(Json{{"users", Json::array({Json{{"id", 1}, {"username", "a"}}, Json{{"id", 2}, {"username", "b"}}})}}));
    QWidget workspace;
    // The page writes its outcome into this shared slot. It stays empty for as long as the input
    // is refused, which is how the loop below tells a refusal from an accepted amount.
    auto result = std::make_shared<std::optional<UserAmountResult>>();
    const auto texts = [](const AppLocalizer&) {
        return UserAmountOptions::Texts{QString(), QStringLiteral("Send"), QStringLiteral("Notes"), QStringLiteral("Transfer")};
    };
    UserAmountPage page({texts, true}, &workspace, result);
    test::setInterfaceLanguage(&page, QStringLiteral("en"));
    page.searchField()->setText(QStringLiteral("x"));
    await(page.performSearch());
    EXPECT_FALSE(page.selected()) << "two hits choose nothing";
    // Results are counted from zero, so 1 picks the second hit, whose id 2 comes back below as the
    // account id "2". Choosing a hit moves the page to the recipient tab.
    page.chooseResult(1);
    EXPECT_EQ(page.lookupTab(), UserAmountPage::recipientTab);

    const QString refused = QStringLiteral("أدخل مبلغًا صحيحًا قبل المتابعة.");
    // Zero and negatives fail for not being positive. "Infinity", "inf", "nan" and "0x10" are in
    // the list because common number parsers accept such forms; a form that relied on the parser
    // alone would let them through.
    for (const char* text : {"0", "-3", "abc", "", "Infinity", "inf", "nan", "0x10"}) {
        page.amountField()->setText(QLatin1String(text));
        page.submit();
        EXPECT_EQ(page.errorText(), refused) << text;
        // Showing the message isn't enough: a refused amount must also leave the result unset, or
        // the caller would go on with it.
        EXPECT_FALSE(*result) << text;
    }
    page.amountField()->setText(QStringLiteral(" 12.5 "));
    page.submit();
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->amount, 12.5);
    EXPECT_EQ((*result)->accountId, QStringLiteral("2"));

    // With no selection on the recipient tab the hint names the search results.
    UserAmountPage other({}, &workspace, result);
    test::setInterfaceLanguage(&other, QStringLiteral("en"));
    other.chooseTab(UserAmountPage::recipientTab);
    other.submit();
    EXPECT_EQ(other.errorText(), QStringLiteral("Select an account first from the search results."));
}

TEST_F(BalanceScreenTest, TheWithdrawalFormChecksInOrderAndWorksOutTheFee)
{
    const AppLocalizer english(QLocale(QLocale::English));
    const Json bank{{"code", "bank"}, {"title", "Bank"}, {"requiresBankName", true}};
    const Json wallet{{"code", "jawwal"}, {"title", "Wallet"}, {"accountLabel", "Wallet number"}};
    WithdrawalOptions options;
    // The first method in the list becomes the selected one, so the form starts on the method that
    // requires a bank name.
    options.methods = {bank, wallet};
    options.minAmount = 50;
    options.feePercent = 1.5;
    WithdrawalForm form(options, walletUser({}));
    EXPECT_EQ(form.accountHolderName, QStringLiteral("Noor Stores"));
    EXPECT_EQ(form.selectedCode, QStringLiteral("bank"));

    // The four typed fields of the form and the one message expected for them. Only the first
    // failing check is reported.
    struct Step {
        const char* amount;
        const char* account;
        const char* holder;
        const char* bankName;
        const char* expected;
    };
    // Each step gets past the check that stopped an earlier one, which fixes the order: a readable
    // amount, the minimum (20 is below 50), account number and holder, then the bank name. A
    // single space counts as empty for both the holder and the bank name.
    const QList<Step> steps{
        {"abc", "", "", "", "Enter a valid withdrawal amount."},
        {"20", "", "", "", "The minimum withdrawal request amount is 50."},
        {"100", "", "Noor", "", "Account number and account holder name are required."},
        {"100", "PS12", " ", "", "Account number and account holder name are required."},
        {"100", "PS12", "Noor", " ", "Enter the bank name for bank transfer withdrawals."},
    };
    for (const Step& step : steps) {
        form.amountText = QLatin1String(step.amount);
        form.destinationAccount = QLatin1String(step.account);
        form.accountHolderName = QLatin1String(step.holder);
        form.bankName = QLatin1String(step.bankName);
        EXPECT_EQ(form.check(english), QString::fromUtf8(step.expected)) << step.amount;
    }
    form.bankName = QStringLiteral("Bank of Palestine");
    EXPECT_FALSE(form.check(english));
    // 1.5 percent of 100 is 1.5, and the total is the amount plus the fee, 101.5. For 0.01 the fee
    // works out at 0.00015 and is given as 0, so the total stays 0.01.
    EXPECT_EQ(form.fee(), 1.5);
    EXPECT_EQ(form.total(), 101.5);
    form.amountText = QStringLiteral("0.01");
    EXPECT_EQ(form.fee(), 0);
    EXPECT_EQ(form.total(), 0.01);

    // A method without a bank name: the field's label from the method, and the typed bank name still goes.
    form.amountText = QStringLiteral("100");
    form.selectedCode = QStringLiteral("jawwal");
    EXPECT_FALSE(form.requiresBankName());
    EXPECT_EQ(form.accountLabel(english), QStringLiteral("Wallet number"));
    EXPECT_EQ(form.result().bankName, QStringLiteral("Bank of Palestine"));

    // Without methods: the built-in bank transfer, and a refusal once all else is right.
    WithdrawalForm none(WithdrawalOptions{}, walletUser({}));
    EXPECT_EQ(none.selectedCode, QStringLiteral("bank_transfer"));
    EXPECT_TRUE(none.requiresBankName());
    EXPECT_EQ(none.accountLabel(english), QStringLiteral("Bank account number"));
    // The holder's name was already filled in from the user, so these three fields complete the
    // form. What remains is the lack of any method, which shows that this refusal comes after the
    // other checks.
    none.amountText = QStringLiteral("10");
    none.destinationAccount = QStringLiteral("1");
    none.bankName = QStringLiteral("B");
    EXPECT_EQ(none.check(english), QStringLiteral("There is no withdrawal method available now."));
}

TEST_F(BalanceScreenTest, AWithdrawalIsConfirmedPostedAndReported)
{
    approveConfirmations();
    const Json user = walletUser({{"canViewBalance", true}});
    server->on("GET", "/balance/me", QList<FakeResponse>{FakeResponse::json(statement(user)),
                                                          FakeResponse::json(Json{{"statement", Json::array()}})});
    // The single method doesn't ask for a bank name, which is why the posted body below has no
    // such field. The fee percent feeds the total shown on the page.
    server->on("GET", "/wallet/withdrawal/options",
               FakeResponse::json(Json{{"methods", Json::array({Json{{"code", "jawwal"}, {"title", "Wallet"}}})},
                                       {"feePercent", 1.5}}));
    server->on("POST", "/wallet/withdrawal", FakeResponse::json(Json{{"balance", 19}, {"message", "Queued for review"}}));
    BalanceScreen* screen = open(user);
    ErrorHooks::detach(screen->openWithdrawalDialog());
    WithdrawalPage* page = waitForTop<WithdrawalPage>();
    ASSERT_TRUE(page);
    page->amountField()->setText(QStringLiteral("100"));
    // The total follows the amount as soon as it is set, before any submit: 100 plus 1.5 percent
    // is 101.50.
    EXPECT_EQ(page->findChild<QLabel*>(QStringLiteral("totalAmount"))->text(),
              QStringLiteral("Total deduction from balance: 101.50"));
    page->accountField()->setText(QStringLiteral(" 0599 "));
    page->submit();
    ASSERT_TRUE(waitUntil([this] {
        return std::any_of(dialogs.begin(), dialogs.end(),
                           [](const test::SeenDialog& d) { return d.message == QLatin1String("Queued for review"); });
    }));
    const Json body = server->requestsTo("POST", "/wallet/withdrawal")[0].json();
    // The account number is posted without the spaces it was typed with, and the holder's name
    // comes from the signed-in user without being typed. The text shown at the end is the
    // service's own message.
    EXPECT_EQ(body, (Json{{"amount", 100}, {"destinationType", "jawwal"}, {"destinationAccount", "0599"},
                          {"accountHolderName", "Noor Stores"}, {"notes", ""}, {"agreementAccepted", true},
                          {"localAuthMethod", "biometric"}}));
    EXPECT_EQ(cachedBalance(), 19);
    ASSERT_TRUE(settled(screen));
}

TEST_F(BalanceScreenTest, ATopUpRequestIsCheckedInOrderAndSentWithoutConfirmation)
{
    const Json user = walletUser({{"canViewBalance", true}});
    server->on("GET", "/balance/me", FakeResponse::json(statement(user)));
    // The two opens get different options. In the first the switch is off, and it wins even though
    // a payment method is offered. In the second a maxAmount of 0 means no upper limit, since 250
    // is accepted below.
    server->on("GET", "/wallet/topup-request/options",
               QList<FakeResponse>{
                   FakeResponse::json(Json{{"topupRequest", {{"enabled", false}}},
                                           {"methods", Json::array({Json{{"id", 1}, {"title", "Bank"}}})}}),
                   FakeResponse::json(Json{{"topupRequest", {{"enabled", true}, {"minAmount", 10}, {"maxAmount", 0}}},
                                           {"methods", Json::array({Json{{"id", 3}, {"title", "Jawwal Pay"},
                                                                          {"accountNumber", "0599000000"}}})}})});
    server->on("POST", "/wallet/topup-request", FakeResponse::json(Json{{"message", "We will review it"}}));
    BalanceScreen* screen = open(user);

    // This call can be awaited because it ends with the dialog and opens no page. The next one is
    // started without awaiting it, as the test has to fill in the page it opens.
    await(screen->openTopupRequestDialog());
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Top-up requests unavailable"));
    dialogs.clear();

    // Fixes the program's clock before the page opens, so nothing on it depends on the day the
    // test runs.
    Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2026) / 4 / 10) + std::chrono::hours(11)));
    ErrorHooks::detach(screen->openTopupRequestDialog());
    TopupRequestPage* page = waitForTop<TopupRequestPage>();
    ASSERT_TRUE(page);
    // The stored number 00970599123456 is shown with a plus sign for the leading 00 and a space
    // after the country code 970.
    EXPECT_EQ(page->senderPhoneField()->text(), QStringLiteral("+970 599123456"));
    EXPECT_EQ(page->senderNameField()->text(), QStringLiteral("Noor Stores"));
    page->setTransferTime(QDateTime(QDate(2026, 4, 10), QTime(14, 30)));
    EXPECT_EQ(page->timeField()->text(), QStringLiteral("2026-04-10 14:30"));
    page->amountField()->setText(QStringLiteral("9.99"));
    // A refused submit ends by itself and can be awaited. The accepted one further down is left
    // running while the test watches for the success dialog.
    await(page->submit());
    EXPECT_EQ(page->errorText(), QStringLiteral("The minimum top-up request amount is 10."));
    page->amountField()->setText(QStringLiteral("nan"));
    await(page->submit());
    EXPECT_EQ(page->errorText(), QStringLiteral("Enter a valid amount and choose a payment method."));
    page->amountField()->setText(QStringLiteral("250"));
    ErrorHooks::detach(page->submit());
    ASSERT_TRUE(waitUntil([this] {
        return std::any_of(dialogs.begin(), dialogs.end(),
                           [](const test::SeenDialog& d) { return d.message == QLatin1String("We will review it"); });
    }));
    const Json body = server->requestsTo("POST", "/wallet/topup-request")[0].json();
    // No localAuthMethod appears, because a request moves no money and asks for no confirmation.
    // The only payment method was chosen without a click, and its id 3 goes out as text.
    EXPECT_EQ(body, (Json{{"amount", 250}, {"paymentMethodId", "3"}, {"senderName", "Noor Stores"},
                          {"senderPhone", "+970 599123456"}, {"transferReference", ""}, {"notes", ""},
                          {"transferredAt", "2026-04-10 14:30"}}));
    EXPECT_EQ(cachedBalance(), 120.5);
    EXPECT_EQ(top<BalanceScreen>(), screen) << "the page closed";
    ASSERT_TRUE(settled(screen));
}

// The top-up form filled by the keys alone: every field typed key by key (over what it was opened
// with) keeps its text and the keyboard, and the request carries what was typed.
TEST_F(BalanceScreenTest, EveryTopUpFieldTypedKeyByKeyIsWhatIsSent)
{
    const Json user = walletUser({{"canViewBalance", true}});
    server->on("GET", "/balance/me", FakeResponse::json(statement(user)));
    server->on("GET", "/wallet/topup-request/options",
               FakeResponse::json(Json{{"topupRequest", {{"enabled", true}, {"minAmount", 10}, {"maxAmount", 0}}},
                                       {"methods", Json::array({Json{{"id", 3}, {"title", "Jawwal Pay"}}})}}));
    server->on("POST", "/wallet/topup-request", FakeResponse::json(Json{{"message", "We will review it"}}));
    BalanceScreen* screen = open(user);
    ErrorHooks::detach(screen->openTopupRequestDialog());
    TopupRequestPage* page = waitForTop<TopupRequestPage>();
    ASSERT_TRUE(page);
    page->setTransferTime(QDateTime(QDate(2026, 4, 10), QTime(14, 30)));
    // The sender's name and phone are filled in when the page opens, so typing over them has to
    // replace the old text, not add to it.
    const QList<std::pair<const char*, QString>> typed{{"amountField", QStringLiteral("250.5")},
                                                      {"senderNameField", QStringLiteral("Sara Shop")},
                                                      {"senderPhoneField", QStringLiteral("0599111222")},
                                                      {"referenceField", QStringLiteral("TX-77")}};
    for (const auto& [name, text] : typed) {
        auto* field = page->findChild<FormField*>(QLatin1String(name));
        ASSERT_TRUE(field) << name;
        test::typeOver(field->lineEdit(), text);
        EXPECT_EQ(field->lineEdit()->text(), text) << name;
        // Focus is checked after every field because a page that rebuilt its fields on each change
        // would take the keyboard away from the person typing.
        EXPECT_TRUE(field->lineEdit()->hasFocus()) << name;
    }
    auto* notes = page->findChild<QPlainTextEdit*>();
    ASSERT_TRUE(notes);
    test::typeKeys(notes, QStringLiteral("paid at noon"));
    EXPECT_EQ(notes->toPlainText(), QStringLiteral("paid at noon"));
    QTest::mouseClick(page->findChild<PelveraButton*>(QStringLiteral("submitButton")), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([this] { return !server->requestsTo("POST", "/wallet/topup-request").isEmpty(); }));
    // The phone goes out exactly as typed, 0599111222, and is not rewritten into the spaced
    // international form that the page fills in by itself.
    EXPECT_EQ(server->requestsTo("POST", "/wallet/topup-request")[0].json(),
              (Json{{"amount", 250.5}, {"paymentMethodId", "3"}, {"senderName", "Sara Shop"}, {"senderPhone", "0599111222"},
                    {"transferReference", "TX-77"}, {"notes", "paid at noon"}, {"transferredAt", "2026-04-10 14:30"}}));
    ASSERT_TRUE(waitUntil([&] { return top<BalanceScreen>() == screen; }));
    ASSERT_TRUE(settled(screen));
}

// A tile caption longer than its tile wraps instead of being cut ("Available printing balanc").
TEST_F(BalanceScreenTest, TileCaptionsThatDoNotFitWrap)
{
    // A printing balance of 158.5 differs from the balance of 120.5, and a debt limit is set, so
    // the tiles with the longer captions are drawn too.
    const Json user = walletUser({{"canTransfer", true}}, {{"availablePrintingBalance", 158.5}, {"printingDebtLimit", 50}});
    server->on("GET", "/balance/me", FakeResponse::json(statement(user, 1, 1, Json::array())));
    BalanceScreen* screen = open(user);
    test::setInterfaceLanguage(&window, QStringLiteral("en"));
    // Whether a caption fits depends on the language and the width, so both are fixed before the
    // summary tab is shown.
    window.resize(1100, 860);
    screen->setTab(BalanceScreen::summaryTab);
    drainEvents();
    QList<QLabel*> captions;
    ASSERT_TRUE(test::waitUntil([&] {
        // The labels are collected anew on each try, since a redraw can replace the ones found
        // earlier.
        captions = screen->findChildren<QLabel*>(QStringLiteral("tileCaption"));
        return !captions.isEmpty() && captions.first()->isVisible();
    }));
    for (QLabel* caption : captions) {
        // Width of the caption on a single line. Captions that fit need no wrapping and are passed
        // over; the rest must wrap and also be tall enough for all their lines, because a wrapped
        // label that is too low would still be cut.
        const int needed = caption->fontMetrics().horizontalAdvance(caption->text());
        if (needed <= caption->contentsRect().width())
            continue;
        EXPECT_TRUE(caption->wordWrap()) << caption->text().toStdString();
        EXPECT_GE(caption->height(), caption->heightForWidth(caption->width())) << caption->text().toStdString() << " shown whole";
    }
}

TEST_F(BalanceScreenTest, Screenshots)
{
    const Json user = walletUser({{"canTransfer", true}, {"canFinanceTopup", true}, {"canManageUsers", true}},
                                 {{"printingDebtLimit", 50}, {"outstandingDebt", 12}, {"availablePrintingBalance", 158.5},
                                  {"transferVerificationStatus", "approved"}, {"roleLabel", "Merchant"}});
    // The two rows have different shapes: one carries the balances before and after and a
    // recipient, the other has neither, so both ways of drawing a row end up in the pictures.
    const Json rows = Json::array(
        {Json{{"type", "transfer_out"}, {"balanceDelta", -25}, {"amount", 25}, {"previousBalance", 145.5},
              {"balanceAfter", 120.5}, {"createdAt", "2026-04-10 14:30"}, {"metadata", {{"recipientUsername", "ali"}}}},
         Json{{"type", "withdrawal_rejected"}, {"balanceDelta", 50}, {"amount", 50}, {"createdAt", "2026-04-09 09:12"}}});
    Json answer = statement(user, 1, 3, rows);
    answer["summary"] = Json{{"adminProfits", {{"transferFees", 4}, {"totalAppFees", 12.5}}}};
    server->on("GET", "/balance/me", FakeResponse::json(answer));
    server->on("GET", "/users", FakeResponse::json(Json{{"users", Json::array({Json{{"id", 42}, {"username", "ali"}, {"whatsapp", "00970599111222"}}})}}));
    BalanceScreen* screen = open(user);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        test::setInterfaceLanguage(&window, language);
        drainEvents();
        for (int tab : {BalanceScreen::summaryTab, BalanceScreen::actionsTab, BalanceScreen::statementTab}) {
            screen->setTab(tab);
            // The filter panel is opened for the statement picture only, so the other two tabs are
            // taken without it.
            if (tab == BalanceScreen::statementTab)
                screen->setFiltersVisible(true);
            // An empty result means that no picture was saved, so the check fails the test in that
            // case.
            EXPECT_FALSE(test::saveScreenshot(&window, QStringLiteral("wallet_balance_tab%1_%2").arg(tab).arg(language),
                                              QSize(1100, 860))
                             .isEmpty());
        }
        ErrorHooks::detach(screen->openTransferDialog());
        UserAmountPage* page = waitForTop<UserAmountPage>();
        ASSERT_TRUE(page);
        page->searchField()->setText(QStringLiteral("ali"));
        page->chooseTab(UserAmountPage::searchTab);
        await(page->performSearch());
        page->amountField()->setText(QStringLiteral("12.5"));
        EXPECT_FALSE(test::saveScreenshot(&window, QStringLiteral("wallet_transfer_%1").arg(language), QSize(1100, 860)).isEmpty());
        // The page must be closed and the balance screen back on top before the second language is
        // drawn. Otherwise the next waitForTop could find the old transfer page.
        page->close();
        ASSERT_TRUE(waitUntil([&] { return top<BalanceScreen>() == screen; }));
        ASSERT_TRUE(settled(screen));
    }
}

// The fee line's label is Arabic in both languages; the line still reads the way its language
// does, so in English the label stands first, on the left.
TEST(FeeSummaryTextTest, ReadsInTheDirectionOfItsLanguageAroundItsArabicLabel)
{
    // A zero percent is tried as well as a real one, so the direction is checked with and without
    // a fee.
    for (const double percent : {0.0, 2.5}) {
        SCOPED_TRACE(percent);
        // Qt judges direction by the first strongly directional character. The label is Arabic in
        // both languages, so an English line that began with the bare label would be taken as
        // right-to-left; the line has to set its own direction.
        const QString english = feeSummaryText(QStringLiteral("الشحن"), percent, AppLocalizer(QLocale(QLocale::English)));
        const QString arabic = feeSummaryText(QStringLiteral("الشحن"), percent, AppLocalizer(QLocale(QLocale::Arabic)));
        EXPECT_FALSE(english.isRightToLeft()) << english.toStdString();
        EXPECT_TRUE(arabic.isRightToLeft()) << arabic.toStdString();
    }
}

} // namespace
} // namespace pelvora

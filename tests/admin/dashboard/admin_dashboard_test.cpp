/*
 * Exercises the administrators' dashboard from its plain helpers up to the running screen. The
 * first tests call the tile selection, report formatting, tile grid and closed page directly with
 * made-up values. The later ones work through the fixture: the fake server is given its answers, a
 * user is signed in, the screen is opened, and the test waits for a load flag to fall before
 * reading labels by object name. What the server recorded shows which requests were made, and the
 * recorded dialogs show what the user was told. Answers must be in place before the screen opens,
 * because opening it starts the report load.
 */
#include "app/admin/components/admin_load_error_card.h"
#include "app/admin/dashboard/admin_dashboard_model.h"
#include "app/admin/dashboard/admin_dashboard_screen.h"
#include "app/admin/dashboard/admin_page_parts.h"
#include "app/auth/app_permissions.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"

#include "admin_screen_fixture.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QToolButton>
#include <QTimeZone>


namespace pelvora {
namespace {

using test::FakeResponse;
using test::HeldAnswer;
using test::waitUntil;

// Builds a sub-user, which matters for the debt book: a main account gets it without any key, a
// sub-user does not. The extras are written last and win over the defaults, so {"role", "support"}
// replaces "merchant".
Json adminWith(Json permissions, Json extra = Json::object())
{
    Json user{{"id", 5}, {"role", "merchant"}, {"isSubUser", true}, {"username", "ops"}, {"permissions", permissions}};
    // Values are replaced whole, not merged: an extra "permissions" would drop the permissions
    // passed as the first argument.
    for (auto it = extra.begin(); it != extra.end(); ++it)
        user[it.key()] = it.value();
    return user;
}

// Nine keys that together open fifteen tiles, because one key can open several: canManageUsers
// alone gives four.
const Json kEveryRight = {{"canManageCardPrintRequests", true}, {"canViewCustomers", true},
                          {"canManageUsers", true},             {"canReviewDevices", true},
                          {"canReviewWithdrawals", true},       {"canReviewTopups", true},
                          {"canManageLocations", true},         {"canManageSystemSettings", true},
                          {"canManageDebtBook", true}};

// Keeps the order of the entries, so comparing the result with a list checks the order along with
// the membership.
QStringList routesOf(const QList<AdminEntry>& entries)
{
    QStringList routes;
    for (const AdminEntry& entry : entries)
        routes.append(entry.route);
    return routes;
}

// Each case compares the complete list of routes, so a missing, surplus or misplaced tile fails.
// The cases also fix how loosely a permission is read: the text "1" grants its key, while false
// and the text "false" both withhold it.
TEST(AdminTilesTest, PermissionsPickTheTilesInTheirFixedOrder)
{
    const AppLocalizer english(QLocale(QLocale::English));
    struct Case {
        const char* name;
        Json user;
        QStringList routes;
    };
    const QList<Case> cases{
        {"every right",
         adminWith(kEveryRight),
         {"/topup-requests", "/withdrawal-requests", "/admin-card-print-requests", "/admin-prepaid-multipay-approvals",
          "/admin-device-requests", "/admin-pending-registrations", "/admin-verification-requests", "/admin-customers",
          "/admin-card-scan-reports", "/admin-debt-book", "/admin-locations", "/admin-notifications",
          "/admin-permissions", "/admin-system-settings", "/admin-support-tickets"}},
        // A main account without keys keeps the debt book only.
        {"debt book only", Json{{"id", 9}, {"role", "merchant"}, {"permissions", Json::object()}}, {"/admin-debt-book"}},
        {"user management",
         adminWith({{"canManageUsers", "1"}}),
         {"/admin-pending-registrations", "/admin-verification-requests", "/admin-card-scan-reports",
          "/admin-support-tickets"}},
        {"marketing and a print reviewer",
         adminWith({{"canManageMarketingAccounts", true}, {"canFinalizeCardPrintRequests", true}}),
         {"/admin-card-print-requests", "/admin-pending-registrations"}},
        {"support role", adminWith(Json::object(), {{"role", "support"}}), {"/admin-support-tickets"}},
        {"nothing", adminWith({{"canManageUsers", false}, {"canViewCustomers", "false"}}), {}},
    };
    for (const Case& c : cases) {
        // Names the case in a failure message, since the expectation below sits on one line for
        // all of them.
        SCOPED_TRACE(c.name);
        const QList<AdminEntry> entries = adminEntriesFor(AppPermissions::fromUser(c.user), english);
        EXPECT_EQ(routesOf(entries), c.routes);
    }
    // The cases above compare routes only; here the wording of a tile is checked once, with its
    // full title and its shorter badge.
    const QList<AdminEntry> all = adminEntriesFor(AppPermissions::fromUser(adminWith(kEveryRight)), english);
    EXPECT_EQ(all.first().title, QStringLiteral("Top-up requests"));
    EXPECT_EQ(all.first().badge, QStringLiteral("Top-ups"));
    // Support tickets come last among the fifteen tiles and have priority 999. A known route with
    // a space after it gets the same number, so the lookup does not trim its text.
    EXPECT_EQ(adminRoutePriority(QStringLiteral("/admin-support-tickets")), 999);
    EXPECT_EQ(adminRoutePriority(QStringLiteral("/admin-customers ")), 999) << "exact text only";
}

// Colour and icon are decided separately: transfer_in and transfer_out share the "sync" icon but
// differ in colour, and withdrawal_rejected and card_debit are both red with different icons.
TEST(AdminReportFormatTest, OperationColourAndIconFollowTheFirstMatchingWord)
{
    using namespace admin_report;
    struct Case {
        const char* type;
        QColor color;
        const char* icon;
    };
    // The last two cases hold the fallback: matching is case-sensitive, so "Withdraw" finds no
    // word and gets teal with "receipt", just as an empty type does.
    for (const Case& c : {Case{"transfer_in", green, "sync"}, Case{"transfer_out", red, "sync"},
                          Case{"withdrawal_rejected", red, "logout"}, Case{"balance_credit", green, "add-card"},
                          Case{"redeem_card", slate, "qr-code"}, Case{"printing_debt_settlement", green, "receipt"},
                          Case{"prepaid_purchase", teal, "credit-card"}, Case{"topup", green, "add-card"},
                          Case{"card_debit", red, "qr-code"}, Case{"Withdraw", teal, "receipt"}, Case{"", teal, "receipt"}}) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(operationColor(QString::fromLatin1(c.type)), c.color);
        EXPECT_EQ(operationIcon(QString::fromLatin1(c.type)), QString::fromLatin1(c.icon));
    }
}

// Report values may arrive as numbers, texts or not at all, and each of them must still give
// something to show instead of an error.
TEST(AdminReportFormatTest, ValuesReadLeniently)
{
    using namespace admin_report;
    const Json values = Json::parse(R"({"int": 7, "real": 3.9, "negative": -3.9, "text": "12", "fraction": "1.5",
        "object": {}, "when": "2024-01-05T13:07:00Z", "odd": "yesterday", "money": 1234.5, "whole": 20})");
    // Captures the values by reference and looks up one key. "absent" is deliberately not in the
    // document, so the expectations on it cover a missing value.
    const auto at = [&values](const char* key) { return json::find(values, key); };
    EXPECT_EQ(integerText(at("int")), QStringLiteral("7"));
    // The fraction is cut off toward zero: 3.9 gives 3 and -3.9 gives -3, where rounding down
    // would give -4.
    EXPECT_EQ(integerText(at("real")), QStringLiteral("3"));
    EXPECT_EQ(integerText(at("negative")), QStringLiteral("-3"));
    EXPECT_EQ(integerText(at("text")), QStringLiteral("12"));
    // A text counts only when it is a whole number: "12" is read as 12, but "1.5" becomes 0, not
    // 1.
    EXPECT_EQ(integerText(at("fraction")), QStringLiteral("0"));
    EXPECT_EQ(integerText(at("object")), QStringLiteral("0"));
    EXPECT_EQ(integerText(at("absent")), QStringLiteral("0"));
    // U+2066 and U+2069 isolate the amount as left-to-right text, so its digits and signs keep
    // their order inside an Arabic sentence. Decimals appear only when there is a fraction: 1234.5
    // becomes 1,234.50 while 20 stays 20.
    EXPECT_EQ(money(at("money")), QStringLiteral("\u20661,234.50\u2069"));
    EXPECT_EQ(money(at("whole")), QStringLiteral("\u206620\u2069"));
    EXPECT_EQ(money(at("absent")), QStringLiteral("\u20660\u2069"));
    // The expected text is worked out from the same moment in UTC, so the test holds in any time
    // zone: two hours ahead of UTC, 13:07 is expected as 15:07.
    const QDateTime utc(QDate(2024, 1, 5), QTime(13, 7), QTimeZone::utc());
    EXPECT_EQ(dateTime(at("when")), utc.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
    // A text that is no date is shown as it came, and a missing one as nothing.
    EXPECT_EQ(dateTime(at("odd")), QStringLiteral("yesterday"));
    EXPECT_EQ(dateTime(at("absent")), QString());
}

// Five tiles with a gap of 14 are laid out at widths on both sides of each limit. The function
// passed in returns the column count and the row height for a width.
TEST(AdminPagePartsTest, GridsFollowTheirWidth)
{
    admin_page::TileGrid grid(
        [](int width) {
            // The limits are exclusive: 1121 gives three columns, 1120 still two; 741 gives two,
            // 740 only one.
            if (width > 1120)
                return std::pair{3, 300};
            if (width > 740)
                return std::pair{2, 320};
            return std::pair{1, 340};
        },
        14);
    for (int i = 0; i < 5; ++i)
        grid.addTile(new QWidget);
    // Height is rows times row height plus the gaps between rows. Five tiles in three columns need
    // 2 rows, 2 * 300 + 14 = 614; in two columns 3 rows, 3 * 320 + 28 = 988; in one column 5 rows,
    // 5 * 340 + 56 = 1756.
    for (const auto& [width, columns, height] : {std::tuple{1121, 3, 2 * 300 + 14}, std::tuple{1120, 2, 3 * 320 + 28},
                                                 std::tuple{741, 2, 3 * 320 + 28}, std::tuple{740, 1, 5 * 340 + 56}}) {
        // columns() takes no width and answers for the grid's present size, so the resize has to
        // come before it.
        grid.resize(width, grid.heightForWidth(width));
        EXPECT_EQ(grid.columns(), columns) << width;
        EXPECT_EQ(grid.heightForWidth(width), height) << width;
    }
}

// A queue's closed page: the load's error with its retry when there is one, else the no-access text.
TEST(AdminPagePartsTest, ClosedPageShowsTheErrorWithItsRetryElseTheLock)
{
    for (const bool failed : {true, false}) {
        // Declared before the page, so the page and the retry callback that refers to this counter
        // are destroyed first.
        int retries = 0;
        const std::optional<ErrorValue> error = failed ? std::optional<ErrorValue>(ErrorValue("Timed out")) : std::nullopt;
        std::unique_ptr<PageScaffold> page(
            admin_page::closedPage(QStringLiteral("Queue"), error, [&retries] { ++retries; }, QStringLiteral("No access")));
        page->resize(800, 600);
        page->show();
        EXPECT_EQ(page->title(), QStringLiteral("Queue")) << failed;
        QStringList shown;
        for (QLabel* label : page->findChildren<QLabel*>())
            shown.append(label->text());
        // Checked in both directions: the no-access text must be there without an error and must
        // be gone with one.
        EXPECT_EQ(shown.contains(QStringLiteral("No access")), !failed);
        auto* card = page->findChild<AdminLoadErrorCard*>();
        // An assertion, because the block below uses the card: it exists exactly when the load
        // failed.
        ASSERT_EQ(card != nullptr, failed);
        if (card) {
            // Kept as it came, worded when shown.
            EXPECT_EQ(card->message(), ErrorMessageService::sanitize(ErrorValue("Timed out")));
            QTest::mouseClick(card->retryButton(), Qt::LeftButton);
            EXPECT_EQ(retries, 1);
        }
    }
}

// One answer that carries the awkward shapes together: a count as text ("12"), a count as a real
// number (4.0), a date that cannot be parsed, one operation without a fee and one with 0.5. Income
// and outgoing are both 100, so the net is exactly 0. The label becomes the period heading, which
// lets a test tell which report is on the screen.
Json reportAnswer(const QString& label)
{
    return Json{{"overview", {{"stats", {{"totalUsers", 120}, {"activeUsers", "12"}, {"totalBalance", 5300.5},
                                         {"dailyCount", 4.0}, {"dailyVolume", 80}}}}},
                {"navigationCounts", {{"pendingAll", 7}}},
                {"report",
                 {{"periodLabel", label.toStdString()},
                  {"period", {{"from", "2024-01-01"}, {"to", "2024-01-07"}}},
                  {"summary", {{"incomeAmount", 100}, {"outgoingAmount", 100}, {"netAmount", 0}, {"incomeCount", 3}}},
                  {"reportWarnings", {"late data"}},
                  {"recentOperations",
                   {{{"type", "transfer_out"}, {"typeLabel", "Transfer"}, {"amount", 5}, {"fee", 0}},
                    {{"type", "topup"}, {"typeLabel", "Top-up"}, {"amount", 10}, {"fee", 0.5},
                     {"userDisplayName", "Sam"}, {"createdAt", "bad date"}}}},
                  {"transactionTypeBreakdown", Json::array()}}}};
}

// Adds two helpers to the admin fixture: one opens the dashboard as a given user through its
// route, the other collects what the labels of one name say.
class AdminDashboardScreenTest : public test::AdminScreenTest {
protected:
    AdminDashboardScreen* openDashboard(const Json& user)
    {
        return open<AdminDashboardScreen>(AdminDashboardScreen::routeName, user);
    }
    // Searches the whole tree below the root and does not leave out hidden labels. The texts come
    // in the order of the children, which is why tests can pick one by its position.
    static QStringList values(QWidget* root, const QString& name)
    {
        QStringList shown;
        for (QLabel* label : root->findChildren<QLabel*>(name))
            shown.append(label->text());
        return shown;
    }
};

// The report answer is registered although no request is expected: a request that did go out would
// succeed and be recorded, so the empty list at the end means that none was sent.
TEST_F(AdminDashboardScreenTest, WithoutAccessOnlyTheLockCardShowsAndNothingIsAsked)
{
    server->on("GET", "/admin/dashboard", FakeResponse::json(reportAnswer("x")));
    // Passes the route guard? No: the screen itself decides when reached directly.
    auto* screen = new AdminDashboardScreen;
    // A sub-user with an empty permission set, as a main account would still have its debt book.
    signIn(QStringLiteral("t1"), Json{{"id", 3}, {"role", "merchant"}, {"isSubUser", true}, {"permissions", Json::object()}});
    navigator.pushPage(screen);
    window.show();
    // Access can only be judged once the user has been read; before that a false could simply mean
    // that nothing is known yet.
    ASSERT_TRUE(waitUntil([&] { return !screen->isUserLoading(); }));
    EXPECT_FALSE(screen->hasAdminAccess());
    ASSERT_NE(screen->findChild<QWidget*>(QStringLiteral("adminDashboardNoAccess")), nullptr);
    EXPECT_EQ(values(screen, QStringLiteral("adminMessageText")),
              QStringList{loc(screen).tr(QStringLiteral("screens_admin_dashboard_screen.020"))});
    // Gives a request that is still queued the chance to go out before the absence of requests is
    // checked.
    test::drainEvents();
    EXPECT_TRUE(server->requestsTo("GET", "/admin/dashboard").isEmpty());
}

// Follows one user with every right through the tabs, the pinned tab bar and a visit to another
// page.
TEST_F(AdminDashboardScreenTest, EveryRightGivesFifteenTilesThreeShortcutsAndThreeTabs)
{
    server->on("GET", "/admin/dashboard", FakeResponse::json(reportAnswer("This week")));
    server->on("GET", "/debt-book/snapshot", FakeResponse::json(Json{{"customers", Json::array()}}));
    // The extras turn the default sub-user into a main account with the admin role.
    AdminDashboardScreen* screen = openDashboard(adminWith(kEveryRight, {{"role", "admin"}, {"isSubUser", false}}));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(waitUntil([&] { return screen->hasAdminAccess() && !screen->isReportLoading(); }));
    EXPECT_EQ(screen->tabLabels().size(), 3);
    EXPECT_EQ(screen->tabLabels().first(), QStringLiteral("مركز الإدارة"));
    EXPECT_EQ(screen->currentTab(), AdminDashboardScreen::AdminCenterTab);

    screen->setCurrentTab(AdminDashboardScreen::ModulesTab);
    QList<QWidget*> cards = screen->findChildren<QWidget*>(QStringLiteral("adminModuleCard"));
    EXPECT_EQ(cards.size(), 15);
    QStringList shortcuts;
    for (QWidget* tile : screen->findChildren<QWidget*>(QStringLiteral("adminShortcutTile")))
        shortcuts.append(tile->property("route").toString());
    // The shortcuts are the first three tiles of the fixed order, each read from the "route"
    // property of its widget.
    EXPECT_EQ(shortcuts, (QStringList{"/topup-requests", "/withdrawal-requests", "/admin-card-print-requests"}));
    // The expected pill is built with the screen's own localizer, so only the count of 15 is fixed
    // here and not the wording.
    const QString fifteen = loc(screen).tr(QStringLiteral("screens_admin_dashboard_screen.053"), {{"count", "15"}});
    EXPECT_TRUE(values(screen, QStringLiteral("adminPillText")).contains(fifteen));

    // Scrolled past the hero, the tab bar stays at the top; back up, it returns to its place.
    auto* scroll = screen->findChild<QScrollArea*>(QStringLiteral("adminPageScroll"));
    ASSERT_NE(scroll, nullptr);
    // The page must be long enough first. Qt clamps setValue() to the maximum, so scrolling
    // earlier could stop short of 600 and leave the tab bar unpinned.
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() > 600; }));
    scroll->verticalScrollBar()->setValue(600);
    EXPECT_TRUE(screen->isTabBarPinned());
    // Measured against the viewport and not the content: the bar has to sit within the top 40
    // pixels of what is visible, even though the page is scrolled by 600.
    EXPECT_EQ(screen->findChild<QTabBar*>()->mapTo(scroll->viewport(), QPoint(0, 0)).y() < 40, true);
    scroll->verticalScrollBar()->setValue(0);
    EXPECT_FALSE(screen->isTabBarPinned());

    // A tile opens its page over the dashboard; coming back shows it as it was.
    const int asked = int(server->requestsTo("GET", "/admin/dashboard").size());
    screen->openTile(QStringLiteral("/admin-locations"));
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == QStringLiteral("/admin-locations"); }));
    navigator.pop();
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == AdminDashboardScreen::routeName; }));
    // The count equals the one taken before the tile was opened, so returning to the dashboard did
    // not load the report again.
    EXPECT_EQ(server->requestsTo("GET", "/admin/dashboard").size(), asked);
}

TEST_F(AdminDashboardScreenTest, OfflineAtOpeningShowsZerosAndTheEmptyState)
{
    // The connectivity service is one shared instance, so whatever an earlier test left in it is
    // cleared before this one sets up its own state.
    ConnectivityService::instance().resetForTesting();
    server->on("GET", "/admin/dashboard", FakeResponse::json(reportAnswer("x")));
    // A probe that the service answers with a server error counts as offline.
    server->on("GET", "/health", FakeResponse::json(Json::object(), 503));
    test::await(ConnectivityService::instance().checkNow());
    // Everything below rests on being offline. If the probe had not taken effect, the report would
    // load and the zeros would fail for a misleading reason.
    ASSERT_FALSE(ConnectivityService::instance().isOnline());
    AdminDashboardScreen* screen = openDashboard(adminWith({{"canViewCustomers", true}}));
    ASSERT_TRUE(waitUntil([&] { return screen->hasAdminAccess(); }));
    test::drainEvents();
    EXPECT_TRUE(server->requestsTo("GET", "/admin/dashboard").isEmpty());
    EXPECT_EQ(screen->tabLabels().size(), 2) << "no debt-book tab for a sub-user without the key";
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("adminReportEmpty")), nullptr);
    // The four metrics fall back to zero, and the third is an amount, which keeps its
    // left-to-right isolates even at 0.
    EXPECT_EQ(values(screen, QStringLiteral("metricValue")),
              (QStringList{"0", "0", QStringLiteral("\u20660\u2069"), "0"}));
    // Without a report there is no period label, so the heading falls back to its general wording
    // and no date range is drawn.
    EXPECT_EQ(values(screen, QStringLiteral("adminPeriodHeading")), QStringList{QStringLiteral("تقرير الفترة الحالية")});
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("adminPeriodRange")), nullptr);
    EXPECT_EQ(values(screen, QStringLiteral("summaryValue")).size(), 5);
    EXPECT_EQ(values(screen, QStringLiteral("adminEmptyText")).size(), 2);
}

// The first answer is held back so that the screen can be used while its load is still running, a
// moment that would otherwise pass too quickly to catch.
TEST_F(AdminDashboardScreenTest, OneReportRequestAtATimeAndAFailureKeepsTheLastReport)
{
    HeldAnswer opening(FakeResponse::json(reportAnswer("Today")));
    server->on("GET", "/admin/dashboard", opening.handler());
    AdminDashboardScreen* screen = openDashboard(adminWith({{"canViewCustomers", true}}));
    // The click has to land during the load, so the test waits until the load has begun, not until
    // it has ended.
    ASSERT_TRUE(waitUntil([&] { return screen->isReportLoading(); }));
    click(screen->findChild<PelveraButton*>(QStringLiteral("periodChip:weekly")));
    EXPECT_EQ(screen->reportPeriod(), QStringLiteral("daily")) << "dropped while the opening load runs";
    opening.release();
    ASSERT_TRUE(waitUntil([&] { return !screen->isReportLoading(); }));
    // One request, and it asked for "daily": the click made during the load was dropped, not kept
    // for later.
    ASSERT_EQ(server->requestsTo("GET", "/admin/dashboard").size(), 1);
    EXPECT_EQ(server->requestsTo("GET", "/admin/dashboard").last().queryValue("period"), QStringLiteral("daily"));

    // What the report shows.
    EXPECT_TRUE(values(screen, QStringLiteral("adminPillText")).contains(QStringLiteral("7 إجراء بانتظار المتابعة")));
    // The count arrived as the text "12" and is shown like a number.
    EXPECT_EQ(values(screen, QStringLiteral("metricDetail")).first(), QStringLiteral("12 نشط"));
    EXPECT_EQ(values(screen, QStringLiteral("metricValue")).at(1), QStringLiteral("7"));
    // Exactly one fee label: the transfer with fee 0 shows none, the top-up shows its 0.5 as 0.50.
    EXPECT_EQ(values(screen, QStringLiteral("operationFee")), QStringList{QStringLiteral("رسوم \u20660.50\u2069")});
    EXPECT_EQ(values(screen, QStringLiteral("adminNoticeLines")), QStringList{QStringLiteral("late data")});
    // The summary pills share one object name, so the net pill is found by its "summaryLabel"
    // property, which holds the Arabic label.
    QWidget* net = nullptr;
    for (QWidget* pill : screen->findChildren<QWidget*>(QStringLiteral("adminSummaryPill")))
        if (pill->property("summaryLabel").toString() == QStringLiteral("الصافي"))
            net = pill;
    ASSERT_NE(net, nullptr);
    // 100 in and 100 out leave a net of 0, and zero takes the green of a gain.
    EXPECT_EQ(net->findChild<QLabel*>(QStringLiteral("summaryValue"))->palette().color(QPalette::WindowText),
              admin_report::green);

    // A chosen period loads at once and selects its chip; a failure keeps the report shown.
    server->on("GET", "/admin/dashboard", FakeResponse::json(Json{{"message", "Report offline"}}, 503));
    click(screen->findChild<PelveraButton*>(QStringLiteral("periodChip:weekly")));
    // Checked without waiting: the period changes in the click itself, before the server has
    // answered.
    EXPECT_EQ(screen->reportPeriod(), QStringLiteral("weekly"));
    ASSERT_TRUE(waitUntil([&] { return !screen->isReportLoading(); }));
    EXPECT_EQ(server->requestsTo("GET", "/admin/dashboard").last().queryValue("period"), QStringLiteral("weekly"));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs.first().title, QStringLiteral("تعذر تحميل تقرير الإدارة"));
    // After the failure the heading still says "Today" although the weekly chip is selected, so
    // the chip shows what was asked for last and the heading what was last loaded.
    EXPECT_EQ(values(screen, QStringLiteral("adminPeriodHeading")), QStringList{QStringLiteral("Today")});
    EXPECT_TRUE(screen->findChild<PelveraButton*>(QStringLiteral("periodChip:weekly"))->property("selected").toBool());
}

// The help button of a queue's top bar: its own text under its own title.
TEST_F(AdminDashboardScreenTest, HelpButtonsShowTheirTextUnderTheirTitle)
{
    window.show();
    auto* page = new PageScaffold;
    // Buttons are added in the order of these rows, so one index serves both lists in the loop
    // below.
    const struct {
        const char* title;
        const char* text;
    } rows[] = {{"screens_admin_device_requests_screen.012", "screens_admin_device_requests_screen.013"},
                {"screens_admin_locations_screen.026", "screens_admin_locations_screen.027"}};
    QList<QToolButton*> buttons;
    for (const auto& row : rows)
        buttons.append(admin_page::addHelpButton(page, page, QStringLiteral("Help"), QString::fromLatin1(row.title),
                                                 QString::fromLatin1(row.text)));
    navigator.pushPage(page);
    const AppLocalizer texts = loc(page);
    for (qsizetype i = 0; i < buttons.size(); ++i) {
        // Dialogs pile up over the loop, so each round waits for one more than it started with and
        // then reads the last.
        const qsizetype before = dialogs.size();
        buttons[i]->click();
        ASSERT_TRUE(waitUntil([&] { return dialogs.size() == before + 1; })) << rows[i].title;
        EXPECT_EQ(dialogs.last().title, texts.tr(QString::fromLatin1(rows[i].title)));
        // The recorded message carries no directional isolates, so they are taken out of the
        // expected text as well.
        EXPECT_EQ(dialogs.last().message, stripIsolates(texts.tr(QString::fromLatin1(rows[i].text))));
    }
}

// Expects little beyond a finished load; its result is the pictures of the dashboard in both
// languages.
TEST_F(AdminDashboardScreenTest, Screenshots)
{
    server->on("GET", "/admin/dashboard", FakeResponse::json(reportAnswer("هذا الأسبوع")));
    server->on("GET", "/debt-book/snapshot", FakeResponse::json(Json{{"customers", Json::array()}}));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // The language is set before the screen opens, so that the whole page is built in it.
        test::setInterfaceLanguage(&window, language);
        AdminDashboardScreen* screen = openDashboard(adminWith(kEveryRight, {{"role", "admin"}, {"isSubUser", false}}));
        ASSERT_TRUE(waitUntil([&] { return screen->hasAdminAccess() && !screen->isReportLoading(); }));
        for (const int tab : {0, 1}) {
            screen->setCurrentTab(tab);
            screenshot(QStringLiteral("admin_dashboard_tab%1_%2").arg(tab).arg(language), QSize(1280, 2400));
        }
        // Back to an ordinary window height after the tall pictures: in a window 2400 high there
        // may be too little left to scroll, and the tab bar would not be pinned.
        window.resize(1280, 800);
        test::drainEvents();
        screen->findChild<QScrollArea*>(QStringLiteral("adminPageScroll"))->verticalScrollBar()->setValue(700);
        screenshot(QStringLiteral("admin_dashboard_pinned_") + language, QSize(1280, 800));
        // Closes this dashboard, so the next language opens a new one.
        navigator.pop();
    }
}

} // namespace
} // namespace pelvora

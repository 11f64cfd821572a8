// Notification routing: the rule tables, the payload normalisation, the customer and registration
// look-ups against the fake service, and the unlock deferral and retry queue on the set clock.
#include "app/admin/customers/admin_customer_screen.h"
#include "app/admin/customers/admin_customers_screen.h"
#include "app/notifications/admin_notifications_screen.h"
#include "app/notifications/notification_navigation_service.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/error_hooks.h"
#include "app/shell/route_table.h"

#include "signin/screen_fixture.h"

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;
using Service = NotificationNavigationService;

// Wraps the permissions in a user object, because the permissions are read from a whole user. The
// tests can then state just the grants that matter to a row.
AppPermissions grants(Json permissions) { return AppPermissions::fromUser(Json{{"permissions", std::move(permissions)}}); }

TEST(NotificationRouting, TheRuleTables)
{
    // Has both the customer and the user management grant, for the rows where the administrators'
    // rules should apply without a refusal.
    const Json admin{{"canViewCustomers", true}, {"canManageUsers", true}};
    // One case of the table. An empty permissions field differs from an empty object: the first
    // means the user is unknown, the second is a known main account without grants.
    struct Row {
        const char* name;
        Json payload;
        bool fromPush;
        std::optional<Json> permissions; // none: the preview of an unknown user
        const char* route;               // "" for none
    };
    // A sub-user: no administrator workspace (a main account has one through its own debt book).
    const Json plain{{"isSubUser", true}};
    // Read the rows as an order of precedence. Marks of an error beat even an explicit route. An
    // actionRoute that is present hides the route key even when it lacks the slash, so that push
    // ends at "/notifications" and not at "/inventory". Type words match in any letter case, as
    // "Redeem_Card" shows. With nothing matched, a push still opens the notification list, while a
    // list item opens nothing.
    const QList<Row> rows{
        {"explicit route, trimmed", {{"actionRoute", "  /transactions "}, {"type", "issue_cards"}}, false, plain, "/transactions"},
        {"explicit route without slash: route not read", {{"actionRoute", "transactions"}, {"route", "/inventory"}}, true, plain, "/notifications"},
        {"route when actionRoute is missing", {{"route", "/inventory"}}, false, plain, "/inventory"},
        {"error type opens nothing", {{"type", "admin_client_crash"}, {"actionRoute", "/home"}}, true, plain, ""},
        {"error source type", {{"sourceType", "ADMIN_APP_ERROR"}}, true, plain, ""},
        {"trace id opens nothing", {{"traceId", " t-1 "}, {"actionRoute", "/home"}}, true, plain, ""},
        {"blank trace id is no error", {{"traceId", "  "}}, true, plain, "/notifications"},
        {"no rule, push", {{"type", "general"}}, true, plain, "/notifications"},
        {"no rule, list item", {{"type", "general"}}, false, plain, ""},
        {"custom admin notification", {{"sourceType", "admin_custom_notification"}}, false, plain, "/notifications"},
        {"card print", {{"transactionType", "card_print_request_refund"}}, false, plain, "/card-print-requests"},
        {"cards", {{"type", "Redeem_Card"}}, false, plain, "/inventory"},
        {"withdrawal, general category", {{"type", "withdrawal_request"}, {"category", "general"}}, false, plain, "/withdrawal-requests"},
        {"withdrawal, financial category", {{"transactionType", "withdrawal_request"}, {"category", "financial"}}, true, plain, "/transactions"},
        {"topup, custom, not financial", {{"messageType", "topup_notice"}, {"source_type", "admin_custom_notification"}}, false, plain, "/topup-requests"},
        {"topup, custom, financial", {{"type", "topup"}, {"sourceType", "admin_custom_notification"}, {"category", "financial"}}, false, plain, "/transactions"},
        {"financial type", {{"type", "app_fee_reversal"}}, false, plain, "/transactions"},
        {"transaction type before type", {{"transactionType", "transfer_in"}, {"type", "account_event"}}, false, plain, "/transactions"},
        {"verification", {{"type", "account_verification_approved"}}, false, plain, "/account-verification"},
        {"security by type", {{"type", "password_changed"}}, false, plain, "/security-settings"},
        {"security by message type", {{"messageType", "new_device_login"}}, false, plain, "/security-settings"},
        {"account event", {{"type", "account_event"}}, false, plain, "/account-settings"},
        {"account category", {{"category", "Account"}}, false, plain, "/account-settings"},
        {"registration", {{"messageType", "registration_done"}}, false, plain, "/account-settings"},
        // Preview: no permissions at all.
        {"preview: admin category", {{"category", "admin"}}, false, std::nullopt, "/admin-dashboard"},
        {"plain user: admin category follows the ordinary rules", {{"category", "admin"}}, false, plain, ""},
        {"main account: admin category", {{"category", "admin"}}, false, Json::object(), "/admin-dashboard"},
        {"preview: registration attempt source", {{"sourceType", "registration_attempt"}}, false, std::nullopt, "/admin-pending-registrations"},
        {"preview: pending verification", {{"type", "admin_pending_verification_request"}}, false, std::nullopt, "/admin-verification-requests"},
        {"preview: device access", {{"type", "admin_device_access"}}, false, std::nullopt, "/admin-device-requests"},
        {"preview: card print", {{"messageType", "admin_card_print_request"}}, false, std::nullopt, "/admin-card-print-requests"},
        {"preview: prepaid", {{"type", "admin_prepaid_multipay_pending"}}, false, std::nullopt, "/admin-prepaid-multipay-approvals"},
        {"preview: topup", {{"type", "admin_topup"}}, false, std::nullopt, "/topup-requests"},
        {"preview: withdrawal", {{"type", "admin_withdrawal"}}, false, std::nullopt, "/withdrawal-requests"},
        {"preview: user context", {{"type", "admin_account_notice"}, {"username", "sam"}}, false, std::nullopt, "/admin-customers"},
        {"preview: not administrative", {{"type", "topup"}}, false, std::nullopt, "/transactions"},
        // Administrators: a rule whose permission fails passes on.
        {"admin: registration", {{"type", "admin_pending_registration_request"}}, false, admin, "/admin-pending-registrations"},
        {"admin: registration by marketing", {{"messageType", "registration_attempt"}}, false, Json{{"canManageMarketingAccounts", true}}, "/admin-pending-registrations"},
        {"admin: verification", {{"type", "x_verification"}}, false, admin, "/admin-verification-requests"},
        {"admin: device access", {{"type", "device_access_requested"}}, false, Json{{"canReviewDevices", true}}, "/admin-device-requests"},
        {"admin: card print by source", {{"sourceType", "card_print_request"}}, false, Json{{"canPrepareCardPrintRequests", true}}, "/admin-card-print-requests"},
        {"admin: prepaid", {{"type", "prepaid_multipay_request"}}, false, admin, "/admin-prepaid-multipay-approvals"},
        {"admin: topup by finance", {{"type", "topup"}}, false, Json{{"canFinanceTopup", true}}, "/topup-requests"},
        {"admin: withdrawal without grant falls to the general rules", {{"type", "withdrawal"}}, false, Json{{"canViewCustomers", true}}, "/transactions"},
        {"admin: withdrawal", {{"type", "withdrawal"}}, false, Json{{"canReviewWithdrawals", true}}, "/withdrawal-requests"},
        {"admin: transfer", {{"type", "wallet_transfer_sent"}}, false, Json{{"canViewTransactions", true}}, "/transactions"},
        {"admin: user context", {{"type", "admin_pending_registration_request"}, {"userId", 5}}, false, Json{{"canViewCustomers", true}}, "/admin-customers"},
        {"admin: admin alert", {{"sourceType", "admin_alert"}}, false, Json{{"canReviewTopups", true}}, "/admin-dashboard"},
        {"admin: nothing administrative", {{"type", "account_event"}}, false, Json{{"canReviewTopups", true}}, "/account-settings"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Only a row with permissions builds an AppPermissions; otherwise resolveRoute gets
        // nothing and uses the preview rules.
        const std::optional<AppPermissions> permissions =
            row.permissions ? std::optional(grants(*row.permissions)) : std::nullopt;
        // The payload is normalised first, as resolveRoute is meant to be tested on the form that
        // normalizePayload returns.
        const std::optional<QString> route = Service::resolveRoute(Service::normalizePayload(row.payload), row.fromPush, permissions);
        // No route becomes a null string, which Qt treats as equal to the empty one, so "" in a
        // row stands for no route. A failing row does not stop the rest.
        EXPECT_EQ(route.value_or(QString()), QString::fromLatin1(row.route));
    }

    // Offline mode overrides even an explicit route and leads home. The switch is static and would
    // leak into later tests; the check between is an EXPECT, so the line that turns it off is
    // reached after a failure too.
    OfflineSessionService::setOfflineMode(true);
    EXPECT_EQ(Service::resolveRoute({{"actionRoute", " /transactions "}}, false, grants(plain)), QStringLiteral("/home"));
    OfflineSessionService::setOfflineMode(false);

    // A list item: its data wins over its own fields, and the centre's preview applies.
    const Json item{{"type", "general"}, {"category", "general"}, {"title", "t"}, {"data", {{"category", "admin"}}}};
    EXPECT_EQ(Service::actionRouteForNotificationItem(item), QStringLiteral("/admin-dashboard"));
    // Without a rule a list item has no route, as fromPush is not set for it.
    EXPECT_EQ(Service::actionRouteForNotificationItem({{"type", "general"}, {"data", Json::object()}}), std::nullopt);
}

TEST(NotificationRouting, PayloadNormalisation)
{
    // Each key shows one rule. A null at the top level is dropped, but nulls further in are kept.
    // Text that holds an object or a list is parsed, also inside parsed text: "inner" turns from
    // "[1, 2]" into a real list. Text that fails to parse, blank text and plain text stay as they
    // are, spaces included.
    const Json data{{"dropped", nullptr},
                    {"object", " {\"a\": 1, \"n\": null, \"inner\": \"[1, 2]\"} "},
                    {"broken", "{not json"},
                    {"blank", "   "},
                    {"plain", " text "},
                    {"list", Json::array({"{\"b\": true}", 3})},
                    {"nested", {{"keep", nullptr}}},
                    {"metadata", "{\"stackTrace\": \"x\"}"}};
    const Json expected{{"object", {{"a", 1}, {"n", nullptr}, {"inner", Json::array({1, 2})}}},
                        {"broken", "{not json"},
                        {"blank", "   "},
                        {"plain", " text "},
                        {"list", Json::array({Json{{"b", true}}, 3})},
                        {"nested", {{"keep", nullptr}}},
                        {"metadata", {{"stackTrace", "x"}}}};
    EXPECT_EQ(Service::normalizePayload(data), expected);
    // The null sourceId disappears, the type "b" from the data replaces the item's own "a", and
    // the data object itself is not carried along.
    EXPECT_EQ(Service::payloadFromNotificationItem({{"type", "a"}, {"sourceId", nullptr}, {"title", "t"}, {"data", {{"type", "b"}}}}),
              (Json{{"type", "b"}, {"title", "t"}}));
}

// The notification service keeps its pending payload and its attempt count in static state, so it
// is reset both before and after each test. Every test starts with "/home" on the stack.
class NotificationOpeningTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        Service::resetForTesting();
        open(QStringLiteral("/home"));
    }
    void TearDown() override
    {
        // Stopping is awaited and the handler removed before the base fixture is torn down, so no
        // opened message can reach a navigator that is going away.
        test::await(RealtimeNotificationService::stop());
        RealtimeNotificationService::setOpenedPayloadHandler(nullptr);
        Service::resetForTesting();
        ScreenTest::TearDown();
    }
    // Starts the opening without waiting for it; the tests then wait for the route to appear.
    // Where no page should be pushed, the tests below await the service call directly instead.
    void openPush(const Json& data) { ErrorHooks::detach(Service::openFromPushPayload(data)); }
    // Returns the result rather than asserting, so the caller decides whether a missing route ends
    // the test.
    bool waitForTop(const QString& route) { return test::waitUntil([&] { return navigator->currentRouteName() == route; }); }
    // Null unless a customer's page is on top, so it serves as a check as well as an accessor.
    AdminCustomerScreen* customerScreen() const { return qobject_cast<AdminCustomerScreen*>(navigator->currentPage()); }
    int pushes() const { return int(navigator->depth()); }
};

// An administrator opens a registration request that names its user: the customer's screen when the
// search finds the user, else the queue when the request is pending, else the rule table.
TEST_F(NotificationOpeningTest, RegistrationRequestsLookUpTheCustomerThenTheQueue)
{
    // The user id is text here while the found customer has the number 77, so the match has to
    // work across both forms.
    const Json notification{{"type", "admin_pending_registration_request"}, {"userId", "77"}, {"requestId", "r-9"}};
    // The wanted customer comes second, so taking the first search result would open the wrong
    // person.
    const Json found{{"customers", Json::array({{{"id", 12}, {"username", "other"}}, {{"id", 77}, {"username", "sam"}}})}};
    const Json pendingRequests{{"requests", Json::array({{{"id", "r-9"}, {"username", "sam"}}})}};
    // One account and what the two look-ups answer for it. The route is where the opening must
    // end.
    struct Row {
        const char* name;
        Json permissions;
        Json customers;
        Json requests;
        const char* route; // "" for the customer's screen
    };
    const Json nobody{{"customers", Json::array()}};
    const Json none{{"requests", Json::array()}};
    // The second and third rows end on the same screen by different ways: once because the queue
    // holds "r-9", once because the rule table sends an administrator there. In the last row the
    // queue holds the request too, but without the manage grant the opening falls through to
    // "/admin-customers".
    const QList<Row> rows{
        {"customer found", {{"canViewCustomers", true}, {"canManageUsers", true}}, found, pendingRequests, ""},
        {"request found", {{"canViewCustomers", true}, {"canManageUsers", true}}, nobody, pendingRequests, "/admin-pending-registrations"},
        {"neither", {{"canViewCustomers", true}, {"canManageUsers", true}}, nobody, none, "/admin-pending-registrations"},
        {"no manage grant, customer found", {{"canViewCustomers", true}}, found, pendingRequests, ""},
        {"no manage grant, not found", {{"canViewCustomers", true}}, nobody, pendingRequests, "/admin-customers"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Puts the stack back to home, so the page opened by the previous row cannot satisfy the
        // wait of this one.
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/home"));
        drainEvents();
        signIn({{"id", 1}, {"username", "admin"}, {"permissions", row.permissions}});
        server->on("GET", "/admin/customers", FakeResponse::json(row.customers));
        server->on("GET", "/admin/registrations/pending", FakeResponse::json(row.requests));
        // The item's own type is "general"; the registration type comes from its data, so this row
        // also relies on the data winning.
        ErrorHooks::detach(Service::openFromNotificationItem({{"type", "general"}, {"data", notification}}));
        // Tests the first character: an empty string marks the rows that end on the customer's
        // screen.
        if (*row.route) {
            EXPECT_TRUE(waitForTop(QString::fromLatin1(row.route)));
        } else {
            // An ASSERT, because the next line dereferences the screen.
            ASSERT_TRUE(test::waitUntil([&] { return customerScreen() != nullptr; }));
            EXPECT_EQ(customerScreen()->customer()["id"], 77);
        }
    }
    // The first search of the whole test is the one from the first row: it asks for the user id,
    // not for a name.
    EXPECT_EQ(server->requestsTo("GET", "/admin/customers").first().rawQuery, "page=1&perPage=20&sort=newest&q=77");
}

TEST_F(NotificationOpeningTest, TheRouteOnTopIsNotPushedAgain)
{
    signIn({{"id", 1}, {"permissions", {{"canViewTransactions", true}}}});
    // The stack is a single page, so the comparison of the route names shows both a second copy
    // and a replacement.
    navigator->pushNamedAndRemoveUntil(QStringLiteral("/transactions"));
    // Without a grant for top-ups the payload falls to the general rule, "/transactions", which is
    // already on top. The call can be awaited because nothing is pushed.
    test::await(Service::openFromPushPayload({{"type", "topup"}}));
    EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/transactions")});

    navigator->pushNamedAndRemoveUntil(QStringLiteral("/app-shell"));
    test::await(Service::openFromPushPayload({{"actionRoute", "/home"}}));
    EXPECT_EQ(navigator->routeNames(), QStringList{QStringLiteral("/app-shell")}) << "the entry screen counts as home";

    test::await(Service::openFromPushPayload(Json::object()));
    EXPECT_EQ(navigator->depth(), 1) << "an empty push opens nothing";
    // The same payload as at the start now does open a page, since "/app-shell" is on top. The
    // earlier silence therefore came from the route on top and not from the payload.
    openPush({{"type", "topup"}});
    EXPECT_TRUE(waitForTop(QStringLiteral("/transactions")));
}

TEST_F(NotificationOpeningTest, AnOpenedPushMessageLeadsToItsScreen)
{
    // A sub-user has no administrator workspace, so the ordinary rules decide and "transfer_in"
    // leads to the transactions.
    signIn({{"id", 1}, {"isSubUser", true}});
    // The handler is registered before the realtime service starts, so it is in place when the
    // message is opened.
    Service::receiveOpenedPushMessages();
    test::await(RealtimeNotificationService::start());
    // Checked first, so that a missing push channel fails here and not as a timeout on the route.
    ASSERT_TRUE(RealtimeNotificationService::pushAvailable());
    platform::PushMessage opened;
    // The metadata is JSON inside a string, the form that normalizePayload unpacks.
    opened.data = Json{{"type", "transfer_in"}, {"metadata", "{\"a\": 1}"}};
    fakes.pushMessaging->openMessage(opened);
    EXPECT_TRUE(waitForTop(QStringLiteral("/transactions")));
}

TEST_F(NotificationOpeningTest, ARelockedAppOpensTheNotificationAfterTheUnlock)
{
    signIn();
    // From here on the app counts as locked, so the notification has to wait and the unlock screen
    // comes first.
    LocalSecurityService::markRelockRequired();
    openPush({{"type", "topup"}});
    ASSERT_TRUE(waitForTop(QStringLiteral("/unlock")));
    // The return route is the page that was on top when the notification came, not the
    // notification's own target.
    EXPECT_EQ(navigator->currentArguments(), (QVariantMap{{QStringLiteral("returnRoute"), QStringLiteral("/home")}}));
    EXPECT_TRUE(Service::hasPending());

    // Another notification while locked replaces the first and does not stack a second unlock.
    openPush({{"type", "account_event"}});
    drainEvents();
    EXPECT_EQ(navigator->routeNames(), (QStringList{QStringLiteral("/home"), QStringLiteral("/unlock")}));

    // The unlock page is closed before the unlock is reported, so "/home" is on top while the
    // replay waits.
    navigator->pop();
    test::await(LocalSecurityService::markLocalUnlockCompleted());
    EXPECT_FALSE(Service::hasPending());
    // One millisecond short of the delay nothing may open yet. The step after it reaches the delay
    // exactly, which pins the limit from both sides.
    Clock::advance(Service::unlockReplayDelay - std::chrono::milliseconds(1));
    drainEvents();
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/home"));
    Clock::advance(std::chrono::milliseconds(1));
    // The account settings belong to the second notification; the first would have led to
    // "/transactions".
    EXPECT_TRUE(waitForTop(QStringLiteral("/account-settings")));
}

TEST_F(NotificationOpeningTest, WithoutANavigatorTheNotificationIsRetriedEightTimes)
{
    // With no navigator each try is a miss: it is counted, and the payload is queued for another
    // try after retryDelay.
    AppAlertService::setNavigator(nullptr);
    openPush({{"type", "topup"}});
    ASSERT_TRUE(test::waitUntil([] { return Service::pendingAttempts() == 1; }));
    // The first miss has been counted already, so the loop starts at 2. Each turn moves the clock
    // by one delay and must add exactly one attempt, with the payload still queued up to
    // maxRetries.
    for (int attempt = 2; attempt <= Service::maxRetries; ++attempt) {
        Clock::advance(Service::retryDelay);
        ASSERT_TRUE(test::waitUntil([&] { return Service::pendingAttempts() == attempt; })) << attempt;
        EXPECT_TRUE(Service::hasPending());
    }
    // One delay past the last allowed attempt the count returns to 0 and the payload is gone.
    Clock::advance(Service::retryDelay);
    ASSERT_TRUE(test::waitUntil([] { return Service::pendingAttempts() == 0; })) << "the ninth miss drops it";
    EXPECT_FALSE(Service::hasPending());
    // The navigator is back and four more delays pass. Staying on "/home" shows that no timer was
    // left behind to open the dropped notification.
    AppAlertService::setNavigator(navigator);
    Clock::advance(Service::retryDelay * 4);
    drainEvents();
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/home"));

    // A navigator that appears in time gets the notification, as a push.
    AppAlertService::setNavigator(nullptr);
    ErrorHooks::detach(Service::openFromNotificationItem({{"type", "general"}, {"category", "general"}}));
    drainEvents();
    EXPECT_FALSE(Service::hasPending()) << "a list item that resolves to nothing is not queued";
    // This payload tells a push from a list item: as a push it leads to "/notifications", as a
    // list item to nothing. Arriving there after the retries shows that the queue remembers where
    // it came from.
    openPush({{"type", "general"}});
    ASSERT_TRUE(test::waitUntil([] { return Service::pendingAttempts() == 1; }));
    Clock::advance(Service::retryDelay);
    ASSERT_TRUE(test::waitUntil([] { return Service::pendingAttempts() == 2; }));
    AppAlertService::setNavigator(navigator);
    Clock::advance(Service::retryDelay);
    EXPECT_TRUE(waitForTop(QStringLiteral("/notifications")));
    EXPECT_FALSE(Service::hasPending());
    // Closing the opened page lets the opening finish, and only then does the attempt count go
    // back to 0.
    navigator->pop();
    EXPECT_TRUE(test::waitUntil([] { return Service::pendingAttempts() == 0; })) << "reset once the opened screen closes";
}

// An account that works in the administration but may not view customers: a notification about a
// user ends where the rule table sends it, and never on that user's page.
TEST_F(NotificationOpeningTest, AUserInThePayloadOpensTheCustomerOnlyForThoseWhoMayViewCustomers)
{
    // The customer would be found by id, user name or phone number alike, so in each row the
    // permission alone decides whether the page opens.
    server->on("GET", "/admin/customers", FakeResponse::json({{"customers", Json::array({{{"id", 77}, {"username", "sam"}, {"whatsapp", "0599111222"}}})}}));
    // One account with one payload, and whether the customer's page may open for them.
    struct Row {
        const char* name;
        Json permissions;
        Json payload;
        bool customer; // the customer's page opens
    };
    const Json managesUsers{{"canManageUsers", true}};
    // The payloads name the user in different ways: as userId, as user_id with a number, by user
    // name and by phone number. Just the first account holds canViewCustomers, and just there the
    // page opens.
    const QList<Row> rows{
        {"may view customers", {{"canViewCustomers", true}}, {{"type", "admin_account_notice"}, {"userId", "77"}}, true},
        {"admin type and user id", managesUsers, {{"type", "admin_account_notice"}, {"userId", "77"}}, false},
        {"admin category and username", {{"canReviewTopups", true}}, {{"category", "admin"}, {"username", "sam"}}, false},
        {"account event and whatsapp", managesUsers, {{"type", "account_event"}, {"whatsapp", "0599111222"}}, false},
        {"member message and user id", managesUsers, {{"messageType", "member_blocked"}, {"user_id", 77}}, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/home"));
        drainEvents();
        // Empties the record of requests, so that the check for no customer search counts this row
        // alone.
        server->clear();
        signIn({{"id", 1}, {"username", "staff"}, {"permissions", row.permissions}});
        // The expected end is taken from the rule table itself with the same grants, so this test
        // need not repeat the routes and stays right when a rule changes.
        const std::optional<QString> route = Service::resolveRoute(Service::normalizePayload(row.payload), true, grants(row.permissions));
        ASSERT_TRUE(route);
        openPush(row.payload);
        // Either end stops the wait, so a wrongly opened customer page fails the comparison below
        // at once rather than by a timeout.
        ASSERT_TRUE(test::waitUntil([&] { return customerScreen() || navigator->currentRouteName() == *route; }));
        EXPECT_EQ(customerScreen() != nullptr, row.customer) << qPrintable(navigator->currentRouteName());
        if (!row.customer) {
            // Hiding the page would not be enough: the account may not even cause a look-up of the
            // customer.
            EXPECT_TRUE(server->requestsTo("GET", "/admin/customers").isEmpty()) << "no customer search either";
        }
    }
}

// The route a notification names goes through the real route table and its guards: a screen the
// account may not open, a name outside the table or a path with arguments never shows the screen.
class GuardedNotificationRouteTest : public NotificationOpeningTest {
protected:
    void SetUp() override
    {
        // The base set-up opens "/home" with the fixture's own builder; the real table takes over
        // for the navigations after it.
        NotificationOpeningTest::SetUp();
        // The real table builds the guarded pages of the two screens under test; every other page
        // it builds (where a refused or unknown route lands, the page the test starts from) is a
        // named stand-in, as their own loading is not what is tested here.
        navigator->setRouteBuilder([](const QString& name, const QVariantMap& arguments) {
            Navigator::BuiltRoute built = RouteTable::buildNamedRoute(name, arguments);
            // Compares the name that came back, not the one asked for. A guard that refuses
            // "/admin-customers" returns another name, and so the page is swapped.
            if (built.name != AdminNotificationsScreen::routeName && built.name != AdminCustomersScreen::routeName) {
                // The page built by the table is not used, so it is deleted here before the label
                // takes its place in the result.
                delete built.page;
                auto* standIn = new QLabel(built.name);
                standIn->setObjectName(built.name);
                built.page = standIn;
            }
            return built;
        });
    }
    // Searches the whole navigator and not just the top page, so a forbidden screen lying below
    // another one is found too. The single customer's page is included because the payload names a
    // user.
    bool showsForbiddenScreen() const
    {
        return navigator->findChild<AdminNotificationsScreen*>() || navigator->findChild<AdminCustomersScreen*>()
            || navigator->findChild<AdminCustomerScreen*>();
    }
};

TEST_F(GuardedNotificationRouteTest, AHostileActionRouteEndsOnTheDeniedPageOrTheEntryScreen)
{
    // The administration is open to this account; its customers and notifications are not.
    signIn({{"id", 1}, {"username", "staff"}, {"permissions", {{"canReviewTopups", true}}}});
    const QString start = QStringLiteral("/topup-requests");
    // One route taken from a notification and the full stack that must remain, from the bottom to
    // the top.
    struct Row {
        const char* actionRoute;
        QStringList stack; // where it ends: the refusal replaces the stack by home
    };
    // The first two names are in the table but refused, and the second is trimmed before that. The
    // other three are unknown, so the app shell is pushed over the start page.
    // "/admin-customers?id=77" is not cut down to the name before the question mark.
    const QList<Row> rows{
        {"/admin-notifications", {RouteTable::homeRoute}},
        {" /admin-customers ", {RouteTable::homeRoute}},
        {"/no-such-screen", {start, RouteTable::appShellRoute}},
        {"/admin-customers?id=77", {start, RouteTable::appShellRoute}},
        {"/admin-customers/77", {start, RouteTable::appShellRoute}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.actionRoute);
        navigator->pushNamedAndRemoveUntil(start);
        drainEvents();
        bool forbiddenSeen = false;
        // Looks on every route change as well, since a screen that is shown and then replaced
        // could be missed by the repeated check in the wait.
        const QMetaObject::Connection watch = QObject::connect(navigator, &Navigator::routeChanged, navigator, [&] {
            forbiddenSeen = forbiddenSeen || showsForbiddenScreen();
        });
        // The payload also has an administrators' type and a user id, so the test shows that
        // neither of them opens the customer's page when the named route fails.
        openPush({{"actionRoute", row.actionRoute}, {"type", "admin_account_notice"}, {"userId", "77"}});
        EXPECT_TRUE(test::waitUntil([&] {
            forbiddenSeen = forbiddenSeen || showsForbiddenScreen();
            return forbiddenSeen || navigator->routeNames() == row.stack;
        })) << qPrintable(navigator->routeNames().join(QLatin1Char(',')));
        // The listener refers to a local of this turn of the loop, so it has to be disconnected
        // before that variable goes out of scope. No ASSERT stands between, so this line is
        // reached in every turn.
        QObject::disconnect(watch);
        EXPECT_FALSE(forbiddenSeen);
        EXPECT_EQ(navigator->routeNames(), row.stack);
    }
}

} // namespace
} // namespace pelvora

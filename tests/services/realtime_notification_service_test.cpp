/*
 * Drives RealtimeNotificationService from start to stop against a fake push platform and local
 * fake HTTP services. Starting initialises push messaging, registers the device token with a list
 * of candidate URLs and attaches three listeners; incoming messages then appear on the
 * notification stream, some also on the balance stream, and opened ones go to a payload handler.
 * The service keeps static state, so SetUp resets it and TearDown stops it. Stream events arrive
 * after the raising call has returned, which is why tests wait or drain the event loop before they
 * look.
 */
#include "app/auth/session_store.h"
#include "app/base/clock.h"
#include "app/core/foundation_testing.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/error_hooks.h"

#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/wait.h"

#include <QTest>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

using platform::PushMessage;
using test::drainEvents;
using test::waitUntil;

// Records every event of both streams.
struct StreamLog {
    // The callbacks hold this, so a log must stay where it was built and not be copied or moved.
    // The subscriptions are declared after the lists and are therefore destroyed before them.
    StreamLog()
    {
        balance = RealtimeNotificationService::balanceUpdatesStream().listen([this](const Json& e) { balanceEvents.append(e); });
        notifications =
            RealtimeNotificationService::notificationsStream().listen([this](const Json& e) { notificationEvents.append(e); });
    }
    QList<Json> balanceEvents;
    QList<Json> notificationEvents;
    platform::Subscription balance;
    platform::Subscription notifications;
};

// Title and body are absent by default, so a test can build a message that carries data alone.
PushMessage message(Json data, std::optional<QString> title = {}, std::optional<QString> body = {})
{
    PushMessage m;
    m.data = std::move(data);
    m.title = std::move(title);
    m.body = std::move(body);
    return m;
}

class RealtimeNotificationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed first, so that the resets and the service setup below already run on the
        // fakes.
        fakes = test::installFakePlatform();
        // The registration's cap waits for the clock, never for a busy machine.
        Clock::set(Clock::now());
        // These resets drop what an earlier test left in static memory, such as a session token or
        // a finished initialisation.
        SessionStore::resetMemoryForTesting();
        testonly::resetAppVersionService();
        RealtimeNotificationService::resetForTesting();
        // Collects the payloads that would open a screen. The handler holds this, so TearDown
        // replaces it with nullptr before the fixture goes away.
        RealtimeNotificationService::setOpenedPayloadHandler([this](const Json& data) { opened.append(data); });
        service.on("POST", QStringLiteral("/notifications/push-token"), test::FakeResponse::json(Json::object()));
        service.start();
        // The fake service is the sole candidate here; a test that needs several endpoints
        // replaces the list.
        RealtimeNotificationService::setCandidateUrlsForTesting(QList<QUrl>{service.url(QStringLiteral("/notifications/push-token"))});
    }
    void TearDown() override
    {
        // Awaited while the fakes and the HTTP service still exist, because both are members of
        // this fixture.
        test::await(RealtimeNotificationService::stop());
        RealtimeNotificationService::resetForTesting();
        RealtimeNotificationService::setOpenedPayloadHandler(nullptr);
        ErrorHooks::resetReporter();
        Clock::reset();
    }

    test::FakePlatform fakes;
    test::FakeService service;
    QList<Json> opened;
};

TEST_F(RealtimeNotificationTest, WithoutPushTheFirstStartDisablesTheBridgeForTheRun)
{
    fakes.pushMessaging->initError = QStringLiteral("push messaging is not available on this platform");
    // A token is on offer, so the absence of a request below is due to the failed initialisation
    // and not to a missing token.
    fakes.pushMessaging->currentToken = QStringLiteral("never-sent");
    test::await(RealtimeNotificationService::start());
    EXPECT_TRUE(RealtimeNotificationService::initAttempted());
    EXPECT_FALSE(RealtimeNotificationService::pushAvailable());
    test::await(RealtimeNotificationService::start());
    // A stop between two starts must not reopen the way to initialisation: the counter stays at 1
    // after three starts.
    test::await(RealtimeNotificationService::stop());
    test::await(RealtimeNotificationService::start());
    EXPECT_EQ(fakes.pushMessaging->initCalls, 1) << "no second attempt during the run";
    EXPECT_EQ(fakes.pushMessaging->foregroundListenerCount(), 0);
    EXPECT_EQ(fakes.pushMessaging->openedListenerCount(), 0);
    EXPECT_EQ(fakes.pushMessaging->tokenListenerCount(), 0);
    EXPECT_EQ(RealtimeNotificationService::subscriptionCount(), 0);
    drainEvents();
    EXPECT_TRUE(service.requests().isEmpty()) << "no token is ever registered";

    // The streams still carry what screens raise.
    StreamLog log;
    // Called without data, it raises an empty JSON object, which is what the notification log is
    // compared with.
    RealtimeNotificationService::notifyNotificationsUpdated();
    RealtimeNotificationService::notifyBalanceUpdated(Json{{"amount", 5}});
    EXPECT_TRUE(log.notificationEvents.isEmpty()) << "delivered after the call returns";
    // The balance event was raised last, so the earlier notification event is expected to be in
    // its log once this wait ends.
    ASSERT_TRUE(waitUntil([&] { return log.balanceEvents.size() == 1; }));
    ASSERT_EQ(log.notificationEvents.size(), 1);
    EXPECT_EQ(log.notificationEvents[0], Json::object());
    EXPECT_EQ(log.balanceEvents[0], (Json{{"amount", 5}}));
}

TEST_F(RealtimeNotificationTest, StartRegistersTheTokenAndAttachesListenersOnce)
{
    // The stored session token should come back as the Bearer header, and the device_id preference
    // as deviceId in the request body.
    fakes.secureStorage->entries.insert(SessionStore::kTokenKey, QStringLiteral("bearer-1"));
    fakes.preferences->setString(QStringLiteral("device_id"), QStringLiteral("device-7"));
    fakes.pushMessaging->currentToken = QStringLiteral("push-token-1");
    test::await(RealtimeNotificationService::start());
    EXPECT_TRUE(RealtimeNotificationService::pushAvailable());
    EXPECT_EQ(fakes.pushMessaging->permissionRequests, 1);
    EXPECT_EQ(fakes.pushMessaging->autoInitEnabled, true);
    EXPECT_TRUE(static_cast<bool>(fakes.pushMessaging->backgroundHandler));

    ASSERT_EQ(service.requests().size(), 1);
    const test::FakeRequest request = service.lastRequest();
    // The body carries the version with its build number, "1.0.24+41", while the X-App-Version
    // header has just "1.0.24".
    EXPECT_EQ(request.json(), (Json{{"token", "push-token-1"}, {"platform", "windows"}, {"deviceId", "device-7"},
                                    {"appVersion", "1.0.24+41"}}));
    EXPECT_EQ(request.header("Authorization"), QByteArray("Bearer bearer-1"));
    EXPECT_EQ(request.header("Content-Type"), QByteArray("application/json"));
    EXPECT_EQ(request.header("X-App-Version"), QByteArray("1.0.24"));

    fakes.pushMessaging->currentToken = QStringLiteral("push-token-1"); // the fake hands its token over once
    test::await(RealtimeNotificationService::start());
    EXPECT_EQ(service.requests().size(), 2) << "every start registers again";
    EXPECT_EQ(fakes.pushMessaging->foregroundListenerCount(), 1);
    EXPECT_EQ(fakes.pushMessaging->openedListenerCount(), 1);
    EXPECT_EQ(fakes.pushMessaging->tokenListenerCount(), 1);
    // One subscription each for foreground messages, opened messages and token refreshes. A second
    // start must leave it at 3, or each message would be handled twice.
    EXPECT_EQ(RealtimeNotificationService::subscriptionCount(), 3);

    // Stopping detaches the listeners but keeps the result of the initialisation, so the next
    // start only has to attach them again.
    test::await(RealtimeNotificationService::stop());
    EXPECT_EQ(fakes.pushMessaging->foregroundListenerCount(), 0);
    EXPECT_EQ(fakes.pushMessaging->tokenListenerCount(), 0);
    test::await(RealtimeNotificationService::start());
    EXPECT_EQ(fakes.pushMessaging->foregroundListenerCount(), 1) << "attached again";
    EXPECT_EQ(fakes.pushMessaging->initCalls, 1) << "without a second initialisation";

    // A new token is registered without an Authorization when nobody is signed in any more.
    SessionStore::resetMemoryForTesting();
    // Clearing the memory alone would not do, since the token could be read again from secure
    // storage.
    fakes.secureStorage->entries.remove(SessionStore::kTokenKey);
    // Forgets the earlier requests, so the wait below can end only on the request for the new
    // token.
    service.clear();
    fakes.pushMessaging->refreshToken(QStringLiteral("push-token-2"));
    ASSERT_TRUE(waitUntil([&] { return !service.requests().isEmpty(); }));
    EXPECT_EQ(service.lastRequest().json().at("token"), "push-token-2");
    EXPECT_FALSE(service.lastRequest().hasHeader("Authorization"));
}

TEST_F(RealtimeNotificationTest, MissingTokenIsNotRegisteredAndStopBeforeStartIsFine)
{
    // Nothing has been started yet, so this stop has no listeners to remove and must simply
    // finish.
    test::await(RealtimeNotificationService::stop());
    // No token is not a failure: push stays available, and just the registration request is left
    // out.
    fakes.pushMessaging->currentToken = QString();
    test::await(RealtimeNotificationService::start());
    drainEvents();
    EXPECT_TRUE(service.requests().isEmpty());
    EXPECT_TRUE(RealtimeNotificationService::pushAvailable());
}

// Candidates are tried in order. A connection error or a 403 leads to the next one, while a
// success or a 500 ends the attempt.
TEST_F(RealtimeNotificationTest, RegistrationMovesOnOnlyAfterARefusalOrAFailure)
{
    test::FakeService refusing;
    refusing.on("POST", QStringLiteral("/notifications/push-token"), test::FakeResponse::json(Json::object(), 403));
    refusing.start();
    test::FakeService failing;
    failing.on("POST", QStringLiteral("/notifications/push-token"), test::FakeResponse::json(Json::object(), 500));
    failing.start();
    // Nothing is expected to listen on this local port, so the attempt fails at the connection and
    // no HTTP status comes back.
    const QUrl unreachable(QStringLiteral("http://127.0.0.1:1/api/notifications/push-token"));
    const QUrl good = service.url(QStringLiteral("/notifications/push-token"));
    fakes.pushMessaging->currentToken = QStringLiteral("push-token-1");

    RealtimeNotificationService::setCandidateUrlsForTesting(
        QList<QUrl>{unreachable, refusing.url(QStringLiteral("/notifications/push-token")), good});
    test::await(RealtimeNotificationService::start());
    EXPECT_EQ(refusing.requests().size(), 1);
    EXPECT_EQ(service.requests().size(), 1) << "a connection error and a 403 move on";

    // The good service stands second and would accept the token, so its count staying at 1 shows
    // that the 500 stopped the search.
    RealtimeNotificationService::setCandidateUrlsForTesting(
        QList<QUrl>{failing.url(QStringLiteral("/notifications/push-token")), good});
    // Needed again because the first start used up the fake's token; without it the second start
    // would have nothing to send.
    fakes.pushMessaging->currentToken = QStringLiteral("push-token-1");
    test::await(RealtimeNotificationService::start());
    EXPECT_EQ(failing.requests().size(), 1);
    EXPECT_EQ(service.requests().size(), 1) << "a 500 ends the registration";
}

TEST_F(RealtimeNotificationTest, MessagesBecomeStreamEventsAndOpenedOnesAreRouted)
{
    // Set before start(), which is where the launch message is picked up.
    fakes.pushMessaging->launchMessage = message(Json{{"type", "support_ticket"}, {"ticketId", 4}});
    // Listening begins before start(), so the launch message is also logged and becomes the first
    // notification event.
    StreamLog log;
    test::await(RealtimeNotificationService::start());
    ASSERT_EQ(opened.size(), 1) << "the message that launched the application";
    EXPECT_EQ(opened[0].at("ticketId"), 4);

    struct Case {
        Json data;
        bool balance;
    };
    // The balance flag follows from category or type. "  FINANCIAL " and " redeem_card" match
    // despite spaces and capitals, "withdrawal_request" does not count, and a category that is the
    // number 7 is ignored without an error.
    const QList<Case> cases{
        {Json::object(), false},
        {Json{{"category", "  FINANCIAL "}}, true},
        {Json{{"type", "TOPUP"}}, true},
        {Json{{"type", " redeem_card"}, {"title", "Card used"}}, true},
        {Json{{"type", "withdrawal_request"}}, false},
        {Json{{"category", 7}}, false},
    };
    for (const Case& c : cases)
        fakes.pushMessaging->receiveForeground(message(c.data, QStringLiteral("Title")));
    // The launch message plus the six cases make seven events; the same offset of one is used when
    // the entries are compared.
    ASSERT_TRUE(waitUntil([&] { return log.notificationEvents.size() == 1 + cases.size(); }));
    // Lets any surplus event still arrive, so the comparisons below would notice it.
    drainEvents();
    QList<Json> expectedBalance;
    for (int i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(log.notificationEvents[1 + i], cases[i].data) << "the data exactly as received";
        if (cases[i].balance)
            expectedBalance.append(cases[i].data);
    }
    EXPECT_EQ(log.balanceEvents, expectedBalance);
    EXPECT_EQ(opened.size(), 1) << "foreground messages never navigate";

    // Opened messages: an empty one does nothing; others are routed with their data.
    log.notificationEvents.clear();
    // A title alone is not enough to act on: with empty data there is neither a stream event nor a
    // routed payload.
    fakes.pushMessaging->openMessage(message(Json::object(), QStringLiteral("Only a title")));
    fakes.pushMessaging->openMessage(message(Json{{"type", "transfer_in"}, {"route", "/balance"}}));
    ASSERT_TRUE(waitUntil([&] { return log.notificationEvents.size() == 1; }));
    drainEvents();
    EXPECT_EQ(log.notificationEvents.size(), 1);
    // This log was not cleared, so it holds the three balance cases from above and the opened
    // "transfer_in", four in all.
    EXPECT_EQ(log.balanceEvents.size(), expectedBalance.size() + 1);
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1], (Json{{"type", "transfer_in"}, {"route", "/balance"}}));

    // A late listener hears nothing of what came before.
    RealtimeNotificationService::notifyNotificationsUpdated(Json{{"n", 1}});
    // Subscribed after the event was raised but before the loop could deliver it; even such a
    // pending event must not reach the new listener.
    StreamLog late;
    drainEvents();
    EXPECT_TRUE(late.notificationEvents.isEmpty());
}

TEST_F(RealtimeNotificationTest, AFailingTokenRefreshReachesTheUnhandledErrorHooks)
{
    QList<UnhandledErrorReport> reports;
    ErrorHooks::setReporter([&](const UnhandledErrorReport& report) { reports.append(report); });
    fakes.pushMessaging->currentToken = QStringLiteral("push-token-1");
    test::await(RealtimeNotificationService::start());
    // One successful registration first, so the later failure can be put down to the missing
    // preferences.
    ASSERT_EQ(service.requests().size(), 1);
    // The device id cannot be read any more.
    platform::Platform::setPreferences(nullptr);
    // A refresh comes from the platform and has no caller awaiting it, so the failure can only
    // surface through the hooks, here under the zone title.
    fakes.pushMessaging->refreshToken(QStringLiteral("push-token-2"));
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
    EXPECT_EQ(reports[0].title, ErrorHooks::zoneTitle);
    platform::Platform::setPreferences(fakes.preferences);
    // The same failure during start() is swallowed.
    platform::Platform::setPreferences(nullptr);
    // Drops the report of the refresh, so the final check covers start() alone.
    reports.clear();
    test::await(RealtimeNotificationService::start());
    drainEvents();
    EXPECT_TRUE(reports.isEmpty());
    // Put back so that the stop() in TearDown runs with preferences in place.
    platform::Platform::setPreferences(fakes.preferences);
}

} // namespace
} // namespace pelvora

/*
 * Tests two parts of ApiService: the request helpers that return an undecoded response, with their
 * time limit, token handling and list of candidate addresses, and the cache shared by its
 * instances for sign-in settings and the notification summary. The request tests make a server
 * hang, refuse or answer and check which error or response comes out. The cache tests move a test
 * clock and count the requests that reach the server.
 */
#include "app/api/api_service.h"

#include "app/base/async.h"
#include "tests/api/service_test_fixture.h"
#include "tests/support/held_answer.h"
#include "tests/support/time_limit.h"

namespace pelvora {
namespace {

using test::await;
using test::FakeResponse;
using namespace std::chrono_literals;

class FallbackTest : public test::ServiceTest {};

// The helper returns a 422 as a response and does not raise it, leaving the status to the caller.
// The new token is taken over even so, without any decoding.
TEST_F(FallbackTest, AnswersOfAnyStatusComeBackUndecodedAndRotateTheToken)
{
    signIn("tok-1");
    server->on("POST", "/notifications/read-all",
               FakeResponse::jsonText(R"({"message":"nope"})", 422).withHeader("x-auth-token", "tok-2"));
    ApiService api;
    const HttpResponse response = await(api.authenticatedPostWithFallback("notifications/read-all", QByteArray("{}")));
    EXPECT_EQ(response.statusCode, 422);
    EXPECT_EQ(server->lastRequest().header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(server->lastRequest().body, "{}");
    // The token may be stored after the response is handed back, so the test waits for it.
    ASSERT_TRUE(test::waitUntil([] { return SessionStore::cachedToken() == QStringLiteral("tok-2"); }));
}

TEST_F(FallbackTest, ATryThatHangsPastItsLimitRaisesTheTimeout)
{
    test::HeldAnswer held(FakeResponse::json(Json::object()));
    server->on("GET", "/admin/support-tickets", held.handler());
    // Pins the test clock before the call starts, so the limit is measured from a known moment.
    Clock::set(Clock::now());
    ApiService api;
    test::Pending<HttpResponse> call(api.authenticatedGetWithFallback("admin/support-tickets"));
    // The request has to be at the server before the limit is tested; otherwise the call could end
    // before sending anything, and the count of 1 below would not hold.
    ASSERT_TRUE(test::waitUntil([&] { return held.arrived(); }));
    ASSERT_TRUE(test::endsAtItsLimit(call, TimeLimits::fallbackTry()));
    EXPECT_THROW(call.result(), TimeoutError);
    // The timeout is final for this address: no second request follows.
    EXPECT_EQ(server->requestsTo("GET", "/admin/support-tickets").size(), 1);
    // The held answer is released last, when the call has already failed.
    EXPECT_TRUE(held.deliver("/admin/support-tickets"));
}

TEST_F(FallbackTest, AConnectionFailureIsRaisedAsItCame)
{
    // Nothing is expected to listen on port 1 of the local machine, so the connection fails
    // without an answer.
    testonly::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    ApiService api;
    // The caller sees the HTTP client's own exception, not one translated to ApiException.
    EXPECT_THROW(await(api.authenticatedGetWithFallback("admin/support-tickets")), HttpClientException);
}

TEST_F(FallbackTest, SupportRequestsCarryTheGuestTokenAndRotateOnlyWhenDecoded)
{
    signIn("tok-1");
    server->on("POST", "/support-tickets/5/messages",
               FakeResponse::json({{"ok", true}}).withHeader("x-auth-token", "tok-2"));
    ApiService api;
    const HttpResponse response =
        await(api.supportPost("support-tickets/5/messages", QByteArray(R"({"text":"hi"})"), QStringLiteral(" guest ")));
    EXPECT_EQ(server->lastRequest().header("X-Support-Ticket-Token"), "guest");
    // Lets background work finish first. Without this wait the next check could pass simply
    // because a token change had not happened yet.
    ASSERT_TRUE(detachedWorkDone());
    EXPECT_EQ(SessionStore::cachedToken(), "tok-1");
    // Decoding is the step that takes over the new token. The response still carries the header,
    // so a caller who skips decoding keeps the old token.
    ApiService::decodeObject(response);
    ASSERT_TRUE(test::waitUntil([] { return SessionStore::cachedToken() == QStringLiteral("tok-2"); }));

    server->on("GET", "/support-tickets/mine", FakeResponse::json(Json::object()));
    await(api.supportGet("support-tickets/mine"));
    EXPECT_FALSE(server->lastRequest().hasHeader("X-Support-Ticket-Token"));
}

TEST_F(FallbackTest, MultipartUploadSendsOneFilePart)
{
    signIn("tok-1");
    server->on("POST", "/support-tickets/5/attachments", FakeResponse::json({{"id", "a1"}}));
    // The file name contains quotes, which would end the quoted name in the part's header. They
    // are sent as %22, while the trailing space stays and does not disturb the lookup of the PDF
    // type.
    ApiService api;
    const Json answer = await(api.supportMultipart("support-tickets/5/attachments", QByteArray("%PDF-1.4"),
                                                   QStringLiteral("Scan \"1\".PDF "), QString()));
    EXPECT_EQ(answer["id"], "a1");
    const auto request = server->lastRequest();
    ASSERT_TRUE(request.part("file"));
    EXPECT_EQ(request.part("file")->contentType, "application/pdf");
    EXPECT_EQ(request.part("file")->content, "%PDF-1.4");
    EXPECT_EQ(request.part("file")->fileName, "Scan %221%22.PDF ");
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
    EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
}

TEST_F(FallbackTest, TheNextAddressAnswersWhenTheFirstHangsPastItsLimit)
{
    test::FakeService second;
    second.start();
    // The delay is longer than one try may take, so the call gives up on this server and goes on
    // to the second.
    server->on("GET", "/tickets", FakeResponse::json({{"from", "first"}}).withDelay(2s));
    second.on("GET", "/tickets", FakeResponse::json({{"from", "second"}}));
    const QList<QUrl> candidates{server->url("/tickets"), second.url("/tickets")};
    const HttpResponse response = await(ApiService::sendToCandidates(
        SessionRefreshingHttpClient(), "GET", candidates, HttpHeaders{{"Accept", "application/json"}}, std::nullopt, true));
    EXPECT_EQ(ApiService::decodeObject(response)["from"], "second");
    // One request on each server shows that the slow address is left behind and not asked again.
    EXPECT_EQ(server->requestsTo("GET", "/tickets").size(), 1);
    EXPECT_EQ(second.requestsTo("GET", "/tickets").size(), 1);

    // A refused connection moves on as well; the last failure is raised as it came.
    const QList<QUrl> refusedThenHanging{QUrl("http://127.0.0.1:1/api/tickets"), server->url("/tickets")};
    // The first address refuses and the second hangs, so the last failure is a timeout. In the
    // opposite order the connection error would be the one raised.
    EXPECT_THROW(await(ApiService::sendToCandidates(SessionRefreshingHttpClient(), "GET", refusedThenHanging,
                                                    HttpHeaders(), std::nullopt, true)),
                 TimeoutError);
    try {
        // With no address to try there is no failure to pass on, so the call raises an
        // ApiException with a message of its own.
        await(ApiService::sendToCandidates(SessionRefreshingHttpClient(), "GET", {}, HttpHeaders(), std::nullopt, true));
        FAIL() << "no exception";
    } catch (const ApiException& error) {
        // Compares through the same text key, so the check does not depend on the language in use.
        EXPECT_EQ(error.message(), ApiService::tr("services_api_service.001"));
    }
}

class SharedCacheTest : public test::ServiceTest {};

// Starts both calls before waiting for either. Awaiting the first before starting the second would
// test the kept answer and not the sharing of a running request. The service lives in the
// coroutine until both calls are done, and the two targets must outlive it.
QCoro::Task<void> twoSettingsCalls(Json* first, Json* second)
{
    ApiService api;
    auto a = api.getAuthSettings();
    auto b = api.getAuthSettings();
    *first = co_await std::move(a);
    *second = co_await std::move(b);
}

TEST_F(SharedCacheTest, SignInSettingsAreSharedInFlightAndKeptFiveMinutes)
{
    // The delay of 50 ms keeps the first request open while the second call joins it.
    server->on("GET", "/app/auth-settings",
               FakeResponse::json({{"auth", {{"otpEnabled", true}, {"minSupportedVersion", "1.0"}}}}).withDelay(50ms));
    Clock::set(TimePoint(std::chrono::seconds(1'800'000'000)));
    Json first, second;
    await(twoSettingsCalls(&first, &second));
    EXPECT_EQ(first, (Json{{"otpEnabled", true}, {"minSupportedVersion", "1.0"}}));
    EXPECT_EQ(second, first);
    ASSERT_EQ(server->requestsTo("GET", "/app/auth-settings").size(), 1);
    const auto request = server->lastRequest();
    EXPECT_FALSE(request.hasHeader("Authorization"));
    EXPECT_FALSE(request.hasHeader("Content-Type"));

    // A new instance gets the kept settings too, since the cache does not belong to one service
    // object.
    ApiService api;
    Json mine = await(api.getAuthSettings());
    mine["otpEnabled"] = false; // a caller's copy never reaches the cache
    // At an age of 4:59 the entry is still used. One more second brings it to exactly 5:00, where
    // it is already expired and a second request goes out. Reading the entry in between does not
    // extend its life.
    Clock::advance(std::chrono::minutes(4) + std::chrono::seconds(59));
    EXPECT_EQ(await(api.getAuthSettings())["otpEnabled"], true);
    EXPECT_EQ(server->requestsTo("GET", "/app/auth-settings").size(), 1);
    Clock::advance(1s);
    await(api.getAuthSettings());
    EXPECT_EQ(server->requestsTo("GET", "/app/auth-settings").size(), 2);
}

TEST_F(SharedCacheTest, AFailedSettingsFetchIsNotKept)
{
    // The answers are given out in order: the first call gets the 503, the second the settings. If
    // the failure were kept, the second call would fail too.
    server->on("GET", "/app/auth-settings",
               QList<FakeResponse>{FakeResponse::jsonText(R"({"message":"down"})", 503),
                                   FakeResponse::json({{"auth", {{"a", 1}}}})});
    ApiService api;
    EXPECT_THROW(await(api.getAuthSettings()), ApiException);
    EXPECT_EQ(await(api.getAuthSettings()), (Json{{"a", 1}}));
}

TEST_F(SharedCacheTest, NotificationSummaryIsKeptTwentySecondsForItsUser)
{
    signIn("tok-1", Json{{"id", 1}});
    server->on("GET", "/notifications/summary", FakeResponse::json({{"unread", 3}}));
    Clock::set(TimePoint(std::chrono::seconds(1'800'000'000)));
    ApiService api;
    EXPECT_EQ(await(api.getNotificationSummary())["unread"], 3);
    EXPECT_EQ(server->lastRequest().queryValue("sync"), "false");
    // After 19 seconds the summary is below its limit of 20, so no new request is made.
    Clock::advance(19s);
    await(api.getNotificationSummary());
    EXPECT_EQ(server->requestsTo("GET", "/notifications/summary").size(), 1);

    // The clock has not moved, so the entry is still fresh, but it belongs to user 1. User 2 must
    // not see it, and a second request follows.
    signIn("tok-2", Json{{"id", 2}});
    await(api.getNotificationSummary());
    EXPECT_EQ(server->requestsTo("GET", "/notifications/summary").size(), 2);

    // The summary fetched just above would still be valid; the third request shows that clearing
    // takes effect at once.
    ApiService::clearNotificationSummaryCache();
    await(api.getNotificationSummary());
    EXPECT_EQ(server->requestsTo("GET", "/notifications/summary").size(), 3);
}

} // namespace
} // namespace pelvora

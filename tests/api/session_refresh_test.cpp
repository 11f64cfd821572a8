/*
 * Drives the session refresh behind ApiService: a 401 whose JSON asks for it leads to one refresh
 * call and one resend with the new token. The tests make the fake service accept a chosen token
 * and refuse others, then count the recorded requests to prove how many sends and refreshes took
 * place. Between them they cover parallel requests, a token replaced meanwhile, a refused refresh
 * and a second 401. The last test checks the static rules of SessionRefreshingHttpClient without a
 * service.
 */
#include "app/api/api_service.h"

#include "app/core/error_message_service.h"
#include "tests/api/service_test_fixture.h"
#include "tests/support/held_answer.h"
#include "tests/support/wait.h"

#include <QCoro/QCoroTimer>
#include <QTimer>

#include <atomic>

namespace pelvora {
namespace {

using test::await;
using test::FakeRequest;
using test::FakeResponse;

const char* const kRefreshRequired = R"({"message":"Session must be renewed","deviceSessionRefreshRequired":true})";

class SessionRefreshTest : public test::ServiceTest {
protected:
    // "/data" answers 401 asking for a refresh unless the request carries `validToken`.
    void serveDataFor(const QByteArray& method, const QString& validToken)
    {
        // The token is captured by value because the handler runs for requests that come long
        // after this function has returned.
        server->on(method, "/data", [validToken](const FakeRequest& request) {
            if (request.header("Authorization") == ("Bearer " + validToken).toUtf8())
                return FakeResponse::json({{"ok", true}, {"body", request.body.toStdString()}});
            return FakeResponse::jsonText(kRefreshRequired, 401);
        });
    }

    // A delay keeps the refresh open long enough for another request to run into it.
    void serveRefresh(const char* token, std::chrono::milliseconds delay = {})
    {
        server->on("POST", "/auth/device-session/refresh",
                   FakeResponse::json({{"token", token}, {"user", {{"id", 1}}}, {"refreshToken", "refresh-2"}})
                       .withDelay(delay));
    }
};

TEST_F(SessionRefreshTest, A401AskingForItRefreshesOnceAndResendsWithTheNewToken)
{
    signIn("old", Json{{"id", 1}}, QStringLiteral("refresh-1"));
    serveDataFor("POST", "new");
    serveRefresh("new");
    ApiService api;
    const Json answer = await(api.postObject("data", Json{{"amount", 5.0}}));
    EXPECT_EQ(answer["ok"], true);

    const auto sends = server->requestsTo("POST", "/data");
    ASSERT_EQ(sends.size(), 2);
    EXPECT_EQ(sends[0].header("Authorization"), "Bearer old");
    EXPECT_EQ(sends[1].header("Authorization"), "Bearer new");
    EXPECT_EQ(sends[0].body, sends[1].body); // the same bytes both times
    const auto refreshes = server->requestsTo("POST", "/auth/device-session/refresh");
    ASSERT_EQ(refreshes.size(), 1);
    EXPECT_EQ(refreshes[0].json()["refreshToken"], "refresh-1");
    // The refresh proves itself with the refresh token in its body, so the expired bearer token is
    // not sent along.
    EXPECT_FALSE(refreshes[0].hasHeader("Authorization"));
    // The new token is also stored, so later requests start with it.
    EXPECT_EQ(SessionStore::cachedToken(), "new");
}

// Takes the service by value, so the coroutine holds its own copy across the suspension. `out` is
// only a pointer and must outlive the task.
QCoro::Task<void> fetchInto(ApiService api, Json* out)
{
    *out = co_await api.getObject(QStringLiteral("data"));
}

QCoro::Task<void> fetchTwice(Json* first, Json* second)
{
    ApiService api;
    // A QCoro task starts running when it is called, so both requests are on their way before the
    // first one is awaited. Awaiting each call directly would send them one after the other and
    // test nothing shared.
    auto a = fetchInto(api, first);
    auto b = fetchInto(api, second);
    co_await std::move(a);
    co_await std::move(b);
}

TEST_F(SessionRefreshTest, ConcurrentRequestsShareOneRefresh)
{
    signIn("old", Json{{"id", 1}}, QStringLiteral("refresh-1"));
    serveDataFor("GET", "new");
    // The delay holds the refresh open while the second 401 arrives, so that request has to join
    // the refresh already running.
    serveRefresh("new", std::chrono::milliseconds(150));
    Json first, second;
    await(fetchTwice(&first, &second));
    EXPECT_EQ(first["ok"], true);
    EXPECT_EQ(second["ok"], true);
    EXPECT_EQ(server->requestsTo("POST", "/auth/device-session/refresh").size(), 1);
    // Two refused sends plus two resends.
    EXPECT_EQ(server->requestsTo("GET", "/data").size(), 4);
}

TEST_F(SessionRefreshTest, ARequestWhoseTokenWasAlreadyReplacedResendsWithoutARefresh)
{
    signIn("old", Json{{"id", 1}}, QStringLiteral("refresh-1"));
    // The first request's 401 is held until another request has rotated the session.
    test::HeldAnswer refused(FakeResponse::jsonText(kRefreshRequired, 401));
    // Only the "newer" token gets an immediate answer; a request with any other token waits for
    // the held 401.
    server->on("GET", "/data", [held = refused.handler()](const FakeRequest& request) {
        if (request.header("Authorization") == "Bearer newer")
            return FakeResponse::json({{"ok", true}});
        return held(request);
    });
    // An answer carrying this header replaces the stored session token without any refresh call.
    server->on("GET", "/rotate", FakeResponse::json(Json::object()).withHeader("x-auth-token", "newer"));
    // Registered although it must stay unused: a wrong refresh would then succeed and show up in
    // the request count below.
    serveRefresh("refreshed");
    ApiService api;
    auto slow = api.getObject("data");
    // The order matters: the slow request must have left with "old" before the session rotates,
    // and "newer" must be stored before the 401 is released. Otherwise the stored token would
    // still equal the refused one and call for an ordinary refresh.
    ASSERT_TRUE(test::waitUntil([&] { return refused.arrived(); }));
    await(api.getObject("rotate"));
    ASSERT_EQ(SessionStore::cachedToken(), "newer");
    refused.release();
    EXPECT_EQ(await(std::move(slow))["ok"], true);
    EXPECT_TRUE(server->requestsTo("POST", "/auth/device-session/refresh").isEmpty());
    const auto sent = server->requestsTo("GET", "/data");
    ASSERT_EQ(sent.size(), 2);
    EXPECT_EQ(sent[1].header("Authorization"), "Bearer newer");
}

TEST_F(SessionRefreshTest, ARefusedRefreshHandsBackTheFirst401)
{
    signIn("old", Json{{"id", 1}}, QStringLiteral("refresh-1"));
    serveDataFor("GET", "new");
    server->on("POST", "/auth/device-session/refresh", FakeResponse::jsonText(R"({"message":"no"})", 401));
    ApiService api;
    try {
        await(api.getObject("data"));
        FAIL() << "no exception";
    } catch (const ApiException& error) {
        // The caller sees the message of the first 401, not the "no" of the failed refresh.
        EXPECT_EQ(error.message(), ErrorMessageService::sanitize(QStringLiteral("Session must be renewed")));
    }
    EXPECT_EQ(server->requestsTo("GET", "/data").size(), 1);
    // A refused refresh leaves the stored session as it was, and the request is not sent again.
    EXPECT_EQ(SessionStore::cachedToken(), "old");
}

TEST_F(SessionRefreshTest, NoRefreshWithoutTheBooleanFlagOrWithoutABearerToken)
{
    signIn("old", Json{{"id", 1}}, QStringLiteral("refresh-1"));
    serveRefresh("new");
    // The flag is the string "true" here, which does not count as a request to refresh.
    server->on("GET", "/text-flag", FakeResponse::jsonText(R"({"deviceSessionRefreshRequired":"true"})", 401));
    // This flag is valid, so only the missing bearer token of the public call can keep the refresh
    // from happening.
    server->on("GET", "/app/usage-policy", FakeResponse::jsonText(kRefreshRequired, 401));
    ApiService api;
    EXPECT_THROW(await(api.getObject("text-flag")), ApiException);
    EXPECT_THROW(await(api.getPublicObject("app/usage-policy")), ApiException);
    EXPECT_TRUE(server->requestsTo("POST", "/auth/device-session/refresh").isEmpty());
    EXPECT_EQ(server->requestsTo("GET", "/text-flag").size(), 1);
}

TEST_F(SessionRefreshTest, ASecond401AfterTheResendIsReturnedWithoutAnotherRefresh)
{
    signIn("old", Json{{"id", 1}}, QStringLiteral("refresh-1"));
    // The refresh hands out "new", but the service accepts only "never", so the resend meets a 401
    // as well. Two sends and one refresh show that the client gives up there instead of looping.
    serveDataFor("GET", "never");
    serveRefresh("new");
    ApiService api;
    EXPECT_THROW(await(api.getObject("data")), ApiException);
    EXPECT_EQ(server->requestsTo("GET", "/data").size(), 2);
    EXPECT_EQ(server->requestsTo("POST", "/auth/device-session/refresh").size(), 1);
}

TEST(SessionRefreshRules, OnlyABooleanTrueInStrictUtf8AsksForARefresh)
{
    EXPECT_TRUE(SessionRefreshingHttpClient::requiresTrustedSessionRefresh(kRefreshRequired));
    EXPECT_FALSE(SessionRefreshingHttpClient::requiresTrustedSessionRefresh(R"({"deviceSessionRefreshRequired":"true"})"));
    EXPECT_FALSE(SessionRefreshingHttpClient::requiresTrustedSessionRefresh("[true]"));
    // The flag itself is right, but the FF byte in another field makes the body invalid UTF-8, and
    // the whole body is then disregarded.
    EXPECT_FALSE(SessionRefreshingHttpClient::requiresTrustedSessionRefresh("{\"deviceSessionRefreshRequired\":true,\"x\":\"\xFF\"}"));
    EXPECT_FALSE(SessionRefreshingHttpClient::requiresTrustedSessionRefresh(""));

    HttpRequest request;
    request.method = "POST";
    request.url = QUrl("https://x/api/a");
    request.headers.set("authorization", "Bearer a");
    // Both redirect settings differ from what the copy must have: it does not take them over but
    // comes back with redirects on and a limit of 5.
    request.followRedirects = false;
    request.maxRedirects = 20;
    const HttpRequest copy = SessionRefreshingHttpClient::copyRequest(request, "{}", QStringLiteral(" b "));
    // The token is trimmed from " b " to "b" and replaces the old value in place, keeping the
    // header's lower-case spelling. The body comes from the argument, not from the request.
    EXPECT_EQ(copy.headers.entries(), (QList<HttpHeaders::Entry>{{"authorization", "Bearer b"}}));
    EXPECT_TRUE(copy.followRedirects);
    EXPECT_EQ(copy.maxRedirects, 5);
    EXPECT_EQ(copy.body, "{}");
}

} // namespace
} // namespace pelvora

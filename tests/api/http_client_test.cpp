/*
 * Runs the HTTP client against a local fake service and checks both what is sent and what comes
 * back. Each network test registers canned answers by method and path, waits for the client's task
 * to finish, then compares the returned response with the requests the fake recorded. Paths are
 * registered without the "/api" prefix, while real URLs and Location headers carry it. The last
 * two tests cover the header list and the origin comparison with no network at all.
 */
#include "app/api/http_client.h"

#include "tests/support/async.h"
#include "tests/support/fake_service.h"

#include <QSslConfiguration>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::FakeService;

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { service.start(); }

    // Waits for the GET to finish, so tests work with a plain response. An exception from the
    // client leaves through this call, which the redirect limit test relies on.
    HttpResponse get(const QString& path, HttpHeaders headers = {})
    {
        return test::await(NetworkClientService::client().get(service.url(path), std::move(headers)));
    }

    FakeService service;
};

TEST_F(HttpClientTest, SendsTheHeadersAndReadsTheWholeAnswer)
{
    service.on("POST", "/echo",
               FakeResponse::jsonText(R"({"ok":true})", 201).withHeader("X-Auth-Token", "rotated"));
    const HttpResponse response = test::await(NetworkClientService::client().post(
        service.url("/echo"), {{"Accept", "application/json"}, {"X-Device-Id", "dev-1"}}, R"({"a":1})"));

    EXPECT_EQ(response.statusCode, 201);
    EXPECT_EQ(response.body, R"({"ok":true})");
    // Sent as "X-Auth-Token" and looked up in lower case: header names match whatever their case.
    EXPECT_EQ(response.header("x-auth-token"), "rotated");
    EXPECT_EQ(response.header("Content-Type"), "application/json");
    EXPECT_EQ(response.request.url, service.url("/echo"));
    const auto request = service.lastRequest();
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.header("X-Device-Id"), "dev-1");
    EXPECT_EQ(request.body, R"({"a":1})");
    EXPECT_FALSE(request.hasHeader("Cookie"));
}

TEST_F(HttpClientTest, ErrorStatusesAreAnswersNotFailures)
{
    service.on("GET", "/gone", FakeResponse::jsonText(R"({"message":"x"})", 404));
    // The 401 carries an authentication challenge, which a network stack may try to answer by
    // itself; the caller must still get the status and the body unchanged.
    service.on("GET", "/auth", FakeResponse::jsonText(R"({"message":"y"})", 401).withHeader("WWW-Authenticate", "Bearer"));
    service.on("GET", "/boom", FakeResponse::bytes("<html>", "text/html", 503));
    EXPECT_EQ(get("/gone").statusCode, 404);
    const HttpResponse unauthorised = get("/auth");
    EXPECT_EQ(unauthorised.statusCode, 401);
    EXPECT_EQ(unauthorised.body, R"({"message":"y"})");
    EXPECT_EQ(get("/boom").body, "<html>");
}

TEST_F(HttpClientTest, FollowsAtMostFiveRedirects)
{
    // Each of /r0 to /r5 points to the next number, and /r6 ends the chain. From /r1 that makes
    // five hops, the most allowed; from /r0 it makes six, so the call throws.
    for (int i = 0; i < 6; ++i)
        service.on("GET", QStringLiteral("/r%1").arg(i),
                   FakeResponse::empty(302).withHeader("Location", QStringLiteral("/api/r%1").arg(i + 1).toLatin1()));
    service.on("GET", "/r6", FakeResponse::jsonText("{}"));

    const HttpResponse fiveHops = get("/r1");
    EXPECT_EQ(fiveHops.statusCode, 200);
    // The request kept in the response is that of the last hop, so its URL tells where the
    // redirects ended.
    EXPECT_EQ(fiveHops.request.url, service.url("/r6"));
    EXPECT_THROW(get("/r0"), HttpClientException);
}

TEST_F(HttpClientTest, AuthorizationStaysOnTheSameOriginOnly)
{
    // Both fakes run at once on different ports, which is enough to make a redirect from one to
    // the other leave the origin.
    FakeService other;
    other.start();
    other.on("GET", "/target", FakeResponse::jsonText("{}"));
    service.on("GET", "/local", FakeResponse::empty(307).withHeader("Location", "/api/here"));
    service.on("GET", "/here", FakeResponse::jsonText("{}"));
    // The target is on another service, so Location has to be a full URL here instead of a path.
    service.on("GET", "/away", FakeResponse::empty(302).withHeader("Location", other.url("/target").toEncoded()));
    const HttpHeaders headers{{"Authorization", "Bearer secret"}, {"X-Device-Id", "dev"}};

    get("/local", headers);
    EXPECT_EQ(service.lastRequest().path, "/here");
    EXPECT_EQ(service.lastRequest().header("Authorization"), "Bearer secret");

    const HttpResponse away = get("/away", headers);
    EXPECT_EQ(away.statusCode, 200);
    // Stops the test if the redirect never arrived, as the checks below read the last recorded
    // request.
    ASSERT_EQ(other.requests().size(), 1);
    EXPECT_FALSE(other.lastRequest().hasHeader("Authorization"));
    // Only the credential is dropped on the way to another origin; ordinary headers still travel
    // along.
    EXPECT_EQ(other.lastRequest().header("X-Device-Id"), "dev");
    EXPECT_FALSE(away.request.headers.contains("authorization"));
}

TEST_F(HttpClientTest, SeeOtherAfterPostTurnsIntoGet)
{
    service.on("POST", "/create", FakeResponse::empty(303).withHeader("Location", "/api/result"));
    // Registered for GET alone, so a client that repeated the POST after the 303 would not get
    // this answer.
    service.on("GET", "/result", FakeResponse::jsonText(R"({"done":true})"));
    const HttpResponse response = test::await(NetworkClientService::client().post(
        service.url("/create"), {{"Content-Type", "application/json"}}, "{}"));
    EXPECT_EQ(response.body, R"({"done":true})");
    EXPECT_EQ(service.lastRequest().method, "GET");
    EXPECT_TRUE(service.lastRequest().body.isEmpty());
}

TEST_F(HttpClientTest, ConnectionFailuresThrowClientExceptions)
{
    // Taken while the service still listens, so the URL names a real port that refuses connections
    // from the next line on.
    const QUrl closed = service.url("/x");
    service.refuseConnections();
    try {
        test::await(NetworkClientService::client().get(closed, {}));
        // Without this, a call that returned normally would skip the handler and the test would
        // pass.
        FAIL() << "no exception";
    } catch (const HttpClientException& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).startsWith(QLatin1String("ClientException: ")));
        EXPECT_EQ(error.url(), closed);
    }
}

TEST(HttpClientTls, TalksToAnHttpsServiceItTrusts)
{
    FakeService secure(FakeService::Scheme::Https);
    secure.start();
    secure.on("GET", "/health", FakeResponse::jsonText(R"({"ok":1})"));
    // The default TLS configuration is shared by the whole process, so the previous one is kept
    // and put back once the answer is in; later tests must not inherit this service's settings.
    const QSslConfiguration previous = QSslConfiguration::defaultConfiguration();
    QSslConfiguration::setDefaultConfiguration(secure.sslConfiguration());
    const HttpResponse response = test::await(NetworkClientService::client().get(secure.url("/health"), {}));
    QSslConfiguration::setDefaultConfiguration(previous);
    EXPECT_EQ(response.statusCode, 200);
    EXPECT_EQ(response.body, R"({"ok":1})");
}

TEST(HttpHeaders, SetReplacesInPlaceIgnoringCase)
{
    // "accept" repeats "Accept" in another case, so the list starts with two entries, not three.
    HttpHeaders headers{{"Accept", "a"}, {"X-One", "1"}, {"accept", "dup"}};
    EXPECT_EQ(headers.size(), 2);
    headers.set("ACCEPT", "b");
    headers.set("X-Two", "2");
    // A replaced header keeps its position and its first spelling: "Accept" stays in front with
    // the value "b", and the new name goes to the end.
    const QList<HttpHeaders::Entry> expected{{"Accept", "b"}, {"X-One", "1"}, {"X-Two", "2"}};
    EXPECT_EQ(headers.entries(), expected);
    headers.remove("x-one");
    EXPECT_FALSE(headers.contains("X-One"));
}

TEST(SameOrigin, ComparesSchemeHostAndEffectivePort)
{
    // A missing port counts as the scheme's default, so https without a port equals https on 443.
    EXPECT_TRUE(sameOrigin(QUrl("https://a.example/x"), QUrl("HTTPS://A.example:443/y")));
    EXPECT_FALSE(sameOrigin(QUrl("https://a.example/x"), QUrl("http://a.example/x")));
    EXPECT_FALSE(sameOrigin(QUrl("http://127.0.0.1:1/x"), QUrl("http://127.0.0.1:2/x")));
}

} // namespace
} // namespace pelvora

/*
 * Runs the service client against a fake server and checks the headers it sends, how a token in a
 * reply replaces the session's, and how replies end as a value or an exception. await() runs a
 * call to its end, but the new token may be stored only afterwards, so the tests wait for it
 * before they look. The signed-in session, the chosen language and the caches are shared between
 * calls, and tests set or empty them where the result depends on it. Several tests repeat a reply
 * with a mebibyte of padding and expect the same outcome from the worker that decodes it. Others
 * call the static helpers directly, without a request.
 */
#include "app/api/api_service.h"

#include "app/api/api_session.h"
#include "app/api/response_text.h"
#include "app/core/app_localizer.h"
#include "app/core/error_message_service.h"
#include "app/core/telemetry_redaction_service.h"
#include "tests/api/service_test_fixture.h"
#include "tests/support/held_workers.h"
#include "tests/support/language_check.h"

#include <QStringList>

#include <functional>

namespace pelvora {
namespace {

using test::await;
using test::FakeResponse;

class ApiServiceTest : public test::ServiceTest {};

TEST_F(ApiServiceTest, HeadersComeInOrderWithDeviceIdAndBearerToken)
{
    // Written out in the order the service expects, not taken from the code under test.
    fakes.preferences->setString("device_id", "  dev-1  ");
    ApiService api;
    // The stored device id has blanks at both ends, and the header carries it trimmed.
    const HttpHeaders anonymous{{"Accept", "application/json"},
                                {"Accept-Language", "ar"},
                                {"Content-Type", "application/json"},
                                {"X-Requested-With", "pelvora-desktop"},
                                {"X-App-Locale", "ar"},
                                {"X-App-Version", "1.0.24"},
                                {"X-App-Build", "41"},
                                {"X-App-Platform", "windows"},
                                {"X-Device-Id", "dev-1"}};
    EXPECT_EQ(await(api.authenticatedHeaders()), anonymous);

    signIn("tok-1");
    // Signing in may change nothing but the added Authorization header.
    HttpHeaders signedIn = anonymous;
    signedIn.set("Authorization", "Bearer tok-1");
    EXPECT_EQ(await(api.authenticatedHeaders()), signedIn);
    // Read from the entries themselves, so the token's place at the end is checked however the
    // comparison above treats order.
    EXPECT_EQ(await(api.authenticatedHeaders()).entries().last(), (HttpHeaders::Entry{"Authorization", "Bearer tok-1"}));
}

TEST_F(ApiServiceTest, PlainCallSendsTheHeadersAndRotatesTheToken)
{
    signIn("tok-1");
    // The new token comes with blanks around it; both the cache and the secure storage must hold
    // "tok-2".
    server->on("POST", "/items", FakeResponse::json({{"ok", true}}).withHeader("x-auth-token", " tok-2 "));
    ApiService api;
    const Json answer = await(api.postObject("items", Json{{"amount", 25.0}, {"note", "a"}}));
    EXPECT_EQ(answer, (Json{{"ok", true}}));
    const auto request = server->lastRequest();
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
    EXPECT_FALSE(request.header("X-Device-Id").isEmpty());
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    // Compared as bytes, because the amount must go out as 25.0 and not as 25.
    EXPECT_EQ(request.body, R"({"amount":25.0,"note":"a"})");
    // The call can return before the token is stored, so the test waits and does not read at once.
    ASSERT_TRUE(test::waitUntil([] { return SessionStore::cachedToken() == QStringLiteral("tok-2"); }));
    EXPECT_EQ(fakes.secureStorage->entries.value("auth_token"), "tok-2");

    // The next request already carries the rotated token.
    server->on("GET", "/items", FakeResponse::json(Json::object()));
    await(api.getObject("items"));
    EXPECT_EQ(server->lastRequest().header("Authorization"), "Bearer tok-2");
}

TEST_F(ApiServiceTest, PublicCallsSendNoSessionAndRotateNothing)
{
    signIn("tok-1");
    // The reply offers a token on purpose: a public call must leave the session's own in place.
    server->on("GET", "/app/usage-policy", FakeResponse::json({{"text", "x"}}).withHeader("x-auth-token", "other"));
    ApiService api;
    await(api.getPublicObject("app/usage-policy"));
    const auto request = server->lastRequest();
    EXPECT_FALSE(request.hasHeader("Authorization"));
    // This differs from an authenticated call made while signed out, which still sends the device
    // id and a content type.
    EXPECT_FALSE(request.hasHeader("X-Device-Id"));
    EXPECT_FALSE(request.hasHeader("Content-Type"));
    // A rotation would run as detached work. Unless that has ended, an unchanged token would prove
    // nothing.
    ASSERT_TRUE(detachedWorkDone());
    EXPECT_EQ(SessionStore::cachedToken(), "tok-1");
}

TEST_F(ApiServiceTest, TheSentTokenComesOnlyFromAnExactBearerHeader)
{
    HttpRequest request;
    EXPECT_EQ(ApiService::authorizationTokenFromRequest(request), std::nullopt);
    // The header's name is found in any case, but the scheme must be spelled "Bearer", so this
    // gives no token.
    request.headers.set("authorization", "bearer abc");
    EXPECT_EQ(ApiService::authorizationTokenFromRequest(request), std::nullopt);
    // Replaces the value set above although the name is spelled differently. Blanks before the
    // scheme and around the token are dropped.
    request.headers.set("AUTHORIZATION", "  Bearer  abc ");
    EXPECT_EQ(ApiService::authorizationTokenFromRequest(request), "abc");
}

TEST(ApiSessionHelpers, BearerTokensAndTokenComparison)
{
    EXPECT_EQ(ApiSession::bearerTokenOf(QStringLiteral(" Bearer  abc ")), "abc");
    EXPECT_EQ(ApiSession::bearerTokenOf(QStringLiteral("bearer abc")), std::nullopt);
    EXPECT_EQ(ApiSession::bearerTokenOf(std::nullopt), std::nullopt);
    // Blanks are ignored here as they are when a header is read, so one token in two spellings is
    // not taken for two sessions.
    EXPECT_TRUE(ApiSession::identicalSessionToken(" a ", "a"));
}

struct ErrorCase;
// Declared before the parameterised fixture so that googletest prints a case by its name. Without
// it a failure would show the struct's raw bytes.
void PrintTo(const ErrorCase& c, std::ostream* out);

// A reply of the service and the words it must end in. Either expectedKey names an entry of the
// text table, or it is empty and expectedMessage is used after the sanitiser.
struct ErrorCase {
    const char* name;
    int status;
    QByteArray contentType;
    QByteArray body;
    // Empty: the sanitised "message" of the body.
    QString expectedKey;
    QString expectedMessage;
    // Whether a failure report must go out as well. In the table below that holds for the 500 and
    // 502 rows and for no other.
    bool reported;
};

void PrintTo(const ErrorCase& c, std::ostream* out) { *out << c.name; }

class ApiErrorMapTest : public test::ServiceTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ApiErrorMapTest, RefusalsBecomeOneCleanMessage)
{
    const ErrorCase& c = GetParam();
    server->on("GET", "/thing", FakeResponse::bytes(c.body, c.contentType, c.status));
    ApiService api;
    // The expected words come from the same table and sanitiser the client uses. The test
    // therefore fixes which text is chosen and does not break when its wording changes.
    const QString expected = c.expectedKey.isEmpty() ? ErrorMessageService::sanitize(c.expectedMessage)
                                                     : AppLocalizer::serviceText(c.expectedKey);
    try {
        await(api.getObject("thing"));
        FAIL() << "no exception";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.message(), expected);
        EXPECT_EQ(error.toString(), "Exception: " + expected);
    }
    const auto sent = reports();
    // The exact count also fails when a report goes out twice, and it makes sent[0] below valid.
    ASSERT_EQ(sent.size(), c.reported ? 1 : 0);
    if (!c.reported)
        return;
    const Json report = sent[0].json();
    EXPECT_EQ(report["title"], "API failure " + std::to_string(c.status));
    EXPECT_EQ(report["message"], expected.toStdString());
    EXPECT_EQ(report["errorKind"], "client_api_failure");
    EXPECT_EQ(report["method"], "GET");
    // The address is masked like any long number: the report carries what the redaction leaves.
    EXPECT_EQ(report["url"], TelemetryRedactionService::scrub(server->url("/thing").toString()).toStdString());
    EXPECT_EQ(report["statusCode"], std::to_string(c.status));
    const QString body = QString::fromUtf8(c.body);
    // Repeats the client's cut: a body over 700 characters keeps its first 700 and gains three
    // dots, 703 in all, before the redaction shortens it further.
    const QString cut = body.size() > 700 ? body.left(700) + "..." : body;
    // The preview passes the sanitiser here and the redaction (500 characters) in the report.
    EXPECT_EQ(QString::fromStdString(report["responsePreview"]),
              TelemetryRedactionService::scrub(ErrorMessageService::sanitize(cut).trimmed()));
}

// 27 + 4960 + 14 = 5001 bytes, so this body is the one that passes the 700 character cut; the
// others in the table are far shorter.
const QByteArray longHtml = "<!DOCTYPE html><html><body>" + QByteArray(4960, 'x') + "</body></html>";

// A 413 ignores the message it came with. An HTML page or an empty body is a failure even with
// status 200, whatever the content type says, but then it is not reported. The row's name becomes
// part of the test's name, so it must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Statuses, ApiErrorMapTest,
    ::testing::Values(
        ErrorCase{"bad_request", 400, "application/json", R"({"message":"Bad amount"})", {}, "Bad amount", false},
        ErrorCase{"unauthorised", 401, "application/json", R"({"message":"Session is over"})", {}, "Session is over", false},
        ErrorCase{"forbidden", 403, "application/json", R"({"message":"Not yours"})", {}, "Not yours", false},
        ErrorCase{"missing_message", 404, "application/json", R"({})", {}, "", false},
        ErrorCase{"too_large", 413, "application/json", R"({"message":"big"})", "services_api_service.002", {}, false},
        ErrorCase{"unprocessable", 422, "application/json", R"({"message":"Card used"})", {}, "Card used", false},
        ErrorCase{"server_json", 500, "application/json", R"({"message":"Server broke"})", {}, "Server broke", true},
        ErrorCase{"gateway_html", 502, "text/html", longHtml, "services_api_service.001", {}, true},
        ErrorCase{"ok_html", 200, "text/html; charset=utf-8", "  <html><body>login</body></html>",
                  "services_api_service.001", {}, false},
        ErrorCase{"ok_json_type_html_body", 200, "application/json", "<html>", "services_api_service.001", {}, false},
        // A page that opens with a space past ASCII is still a page.
        ErrorCase{"ok_html_after_wide_space", 200, "text/html; charset=utf-8", "\xC2\xA0<html>", "services_api_service.001",
                  {}, false},
        ErrorCase{"ok_empty", 200, "application/json", "", "services_api_service.001", {}, false}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.name); });

// A refusal that brings no words of its own keeps its kind and its status, and is worded each
// time it is shown: an error caught in Arabic and kept reads in English once the language is.
TEST_F(ApiServiceTest, ARefusalWithoutWordsIsWordedInTheLanguageItIsShownIn)
{
    struct Case {
        const char* name;
        FakeResponse answer;
        // Both the kind the error must keep and the table entry its text is taken from.
        const char* key;
    };
    // An empty body or a page gives one text, and JSON without words gives another. A message of
    // blanks counts as no message.
    const Case cases[] = {
        {"empty 500", FakeResponse::empty(500), "services_api_service.001"},
        {"500 without a message", FakeResponse::json(Json::object(), 500), "services_error_message_service.001"},
        {"503 with a blank message", FakeResponse::json(Json{{"message", "  "}}, 503), "services_error_message_service.001"},
        {"401 without a message", FakeResponse::json(Json::object(), 401), "services_error_message_service.001"},
        {"gateway page", FakeResponse::bytes("<html><body>down</body></html>", "text/html", 502), "services_api_service.001"},
        {"too large", FakeResponse::json(Json{{"message", "big"}}, 413), "services_api_service.002"},
    };
    ApiService api;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each round ends in English, so Arabic has to be set again before the next error is
        // caught.
        test::useLanguage("ar");
        server->on("GET", "/thing", c.answer);
        // Keeps the very same exception alive after its catch block, so it can be shown once in
        // each language.
        std::exception_ptr kept;
        try {
            await(api.getObject("thing"));
        } catch (const ApiException& error) {
            EXPECT_EQ(error.status(), c.answer.status);
            EXPECT_EQ(error.kind(), QString::fromLatin1(c.key));
            kept = std::current_exception();
        }
        // Rethrowing a null exception_ptr is undefined, so the test must stop here when nothing
        // was caught.
        ASSERT_TRUE(kept) << "no ApiException";
        const QString key = QString::fromLatin1(c.key);
        EXPECT_EQ(ErrorMessageService::sanitize(ErrorValue(kept)), test::tableText(false, key));
        test::useLanguage("en");
        EXPECT_EQ(ErrorMessageService::sanitize(ErrorValue(kept)), test::tableText(true, key));
        EXPECT_EQ(ErrorMessageService::forUser(ErrorValue(kept)), test::tableText(true, key));
        // Asks the original exception itself: message() too must be worded when it is called, not
        // when the error was thrown.
        try {
            std::rethrow_exception(kept);
        } catch (const ApiException& error) {
            EXPECT_EQ(error.message(), test::tableText(true, key));
        }
    }
    test::useLanguage("ar");
    // The service's own words stay its words.
    server->on("GET", "/thing", FakeResponse::json(Json{{"message", "Server broke"}}, 500));
    try {
        await(api.getObject("thing"));
        FAIL() << "no exception";
    } catch (const ApiException& error) {
        // No kind marks words that came from the service. They have no table entry, so they are
        // not put into another language.
        EXPECT_EQ(error.kind(), std::nullopt);
        EXPECT_EQ(error.status(), 500);
        EXPECT_EQ(ErrorMessageService::sanitize(ErrorValue(error)), QStringLiteral("Server broke"));
    }
}

// A body of a mebibyte or more is read on a worker; the caller gets what a small body gives.
TEST_F(ApiServiceTest, ALargeAnswerDecodesAndFailsAsASmallOne)
{
    struct Case {
        const char* name;
        int status;
        QByteArray contentType;
        QByteArray body;
    };
    // The rows cover the ways a call can end: a value, refusals with and without the service's
    // words, pages, broken JSON, and JSON that is not an object. No expected text is listed,
    // because the small body's outcome is the expectation.
    const Case cases[] = {
        {"object", 200, "application/json", R"({"items":[1,2,3],"name":"مرحبا"})"},
        {"refusal", 422, "application/json", R"({"message":"Card used"})"},
        {"unauthorised", 401, "application/json", R"({"message":"Session is over"})"},
        {"server_json", 500, "application/json", R"({"message":"Server broke"})"},
        {"too_large", 413, "application/json", R"({"message":"big"})"},
        {"gateway_html", 502, "text/html", "<html><body>down</body></html>"},
        {"ok_html", 200, "text/html; charset=utf-8", "<html><body>login</body></html>"},
        {"json_type_html_body", 200, "application/json", "<html>"},
        {"invalid", 200, "application/json", R"({"items":[)"},
        {"array", 200, "application/json", "[1,2]"},
    };
    ApiService api;
    // What the caller sees and how many failure reports went out.
    const auto outcome = [&](const Case& c, const QByteArray& body) {
        server->on("GET", "/thing", FakeResponse::bytes(body, c.contentType, c.status));
        // The same report twice in a row is sent once; each of these stands alone.
        ClientErrorReportService::resetForTesting();
        // The log may still hold reports from earlier outcomes, so only the difference is counted.
        const qsizetype before = reports().size();
        // Holds the value or the exception's type and words in one text, so a padded body that
        // ends in another way fails the comparison too.
        QString seen;
        try {
            seen = QString::fromStdString(json::compact(await(api.getObject("thing"))));
        } catch (const ApiException& error) {
            seen = QStringLiteral("ApiException: ") + error.message();
        } catch (const ResponseTypeError& error) {
            seen = QStringLiteral("ResponseTypeError: ") + QString::fromUtf8(error.what());
        }
        return std::pair(seen, reports().size() - before);
    };
    // Trailing white space changes neither the JSON nor whether the text looks like HTML.
    const QByteArray padding(1024 * 1024, ' ');
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The padding alone is 1,048,576 bytes, so each padded body reaches the limit however
        // short the original is.
        const auto small = outcome(c, c.body);
        EXPECT_EQ(outcome(c, c.body + padding), small);
    }

    // A large history decodes whole, and the token it brings is kept.
    signIn("tok-1");
    Json rows = Json::array();
    for (int i = 0; i < 20000; ++i)
        rows.push_back(Json{{"id", i}, {"name", "صنف " + std::to_string(i)}, {"note", std::string(40, 'n')}});
    const Json history{{"rows", rows}};
    const QByteArray text = json::compactBytes(history);
    // A row takes at least 77 bytes, so 20,000 rows exceed 1.5 million. The check keeps the test
    // from passing on the small path if the rows are ever made shorter.
    ASSERT_GE(text.size(), 1024 * 1024);
    server->on("GET", "/history", FakeResponse::jsonText(text).withHeader("x-auth-token", "tok-2"));
    EXPECT_EQ(await(api.getObject("history")), history);
    ASSERT_TRUE(test::waitUntil([] { return SessionStore::cachedToken() == QStringLiteral("tok-2"); }));
}

// A large answer is decoded on a worker; the token it brings is taken before that, so a request
// made while it is decoded already carries the new one.
TEST_F(ApiServiceTest, ARequestMadeWhileALargeAnswerIsDecodedCarriesItsToken)
{
    signIn("tok-1");
    const QByteArray large = json::compactBytes(Json{{"rows", Json::array({1, 2})}}) + QByteArray(1024 * 1024, ' ');
    server->on("GET", "/history", FakeResponse::jsonText(large).withHeader("x-auth-token", "tok-2"));
    server->on("GET", "/items", FakeResponse::json(Json::object()));
    ApiService api;
    // Holds the worker back so that the large answer stays undecoded while the second request is
    // made.
    test::HeldWorkers workers;
    test::Pending<Json> history(api.getObject("history"));
    // Without this check the test could pass with the answer already decoded, and would show
    // nothing about the order.
    ASSERT_TRUE(workers.holding()) << "the answer is decoded on a worker";
    test::Pending<Json> during(api.getObject("items"));
    ASSERT_TRUE(test::waitUntil([&] { return during.ended(); }));
    // The first answer has arrived but is not decoded, as the next check confirms, so the token
    // can only have been taken before the decoding.
    EXPECT_EQ(server->lastRequest().header("Authorization"), "Bearer tok-2");
    EXPECT_FALSE(history.ended());
    ASSERT_TRUE(workers.releaseAndSettle());
    ASSERT_TRUE(history.ended());
    EXPECT_EQ(history.result(), (Json{{"rows", Json::array({1, 2})}}));
}

// Every answer that may come large (a list of every ticket, a card with its details) is decoded
// through the worker path: a padded answer past a mebibyte gives what the small one gives.
TEST_F(ApiServiceTest, AnswersThatMayBeLargeGiveTheSameFromALargeBody)
{
    signIn("tok-1");
    const Json card{{"id", "c1"}, {"barcode", "B-1"}, {"value", 10}, {"status", "unused"}, {"createdAt", "2026-01-05T10:00:00.000Z"}};
    struct Case {
        const char* name;
        const char* path;
        Json answer;
        // Runs one client method and turns its result into text, so that methods with different
        // result types can share the loop below.
        std::function<QString(ApiService&)> call;
    };
    const auto records = [](const JsonRecords& list) {
        QStringList texts;
        for (const Json& record : list)
            texts.append(QString::fromStdString(json::compact(record)));
        return texts.join(QLatin1Char('|'));
    };
    const auto compact = [](const Json& value) { return QString::fromStdString(json::compact(value)); };
    const Case cases[] = {
        {"my tickets", "/support/tickets", Json{{"tickets", Json::array({Json{{"id", 1}}, Json{{"id", 2}}})}},
         [&](ApiService& api) { return records(await(api.getMySupportTickets())); }},
        {"staff tickets", "/admin/support/tickets", Json{{"tickets", Json::array({Json{{"id", 3}}})}},
         [&](ApiService& api) { return records(await(api.getAdminSupportTickets())); }},
        {"staff statuses", "/admin/support/tickets/status-options",
         Json{{"statuses", Json::array({Json{{"key", "open"}}, Json{{"key", "closed"}}})}},
         [&](ApiService& api) { return records(await(api.getAdminSupportTicketStatuses())); }},
        {"card by barcode", "/cards/B-1", Json{{"card", card}, {"autoRedeemed", false}},
         [&](ApiService& api) { return compact(await(api.getCardByBarcode("B-1"))->toMap()); }},
        {"sign-in settings", "/app/auth-settings", Json{{"auth", Json{{"registrationEnabled", true}}}},
         [&](ApiService& api) {
             // Emptied before each call. A cached value would answer the second round without a
             // request, and the large body would never be read.
             ApiService::replaceCachedAuthSettings(std::nullopt);
             return compact(await(api.getAuthSettings()));
         }},
        {"notification summary", "/notifications/summary", Json{{"summary", Json{{"unreadCount", 4}}}},
         [&](ApiService& api) {
             // The summary is cached too, and must be emptied for the same reason.
             ApiService::clearNotificationSummaryCache();
             return compact(await(api.getNotificationSummary()));
         }},
    };
    // Trailing white space changes nothing in the JSON.
    const QByteArray padding(1024 * 1024, ' ');
    ApiService api;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray text = json::compactBytes(c.answer);
        server->on("GET", c.path, FakeResponse::jsonText(text));
        const QString small = c.call(api);
        // Two empty results would be equal as well, so the small one must hold something before it
        // serves as the expectation.
        EXPECT_FALSE(small.isEmpty());
        // Registering the path again replaces the small answer with the padded one.
        server->on("GET", c.path, FakeResponse::jsonText(text + padding));
        EXPECT_EQ(c.call(api), small);
    }
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(ApiServiceTest, BadInputFailsWithTheConversionErrorsNotApiException)
{
    ApiService api;
    // Valid JSON, but a list where an object is asked for, so the failure is one of type and not a
    // refusal by the service.
    server->on("GET", "/list", FakeResponse::jsonText("[1,2]"));
    try {
        await(api.getObject("list"));
        FAIL() << "no exception";
    } catch (const ResponseTypeError& error) {
        // What a screen's catch shows: the generic text, never the conversion's own words.
        EXPECT_EQ(ErrorMessageService::sanitize(error), AppLocalizer::serviceText("services_error_message_service.007"));
    }
    // The byte C3 opens a two-byte UTF-8 character and 28 cannot continue it, so the body is not
    // valid text. The decoding error comes before the status is judged: a 500 here gives neither
    // an ApiException nor a report.
    server->on("GET", "/bytes", FakeResponse::bytes("{\"a\":\"\xC3\x28\"}", "application/json", 500));
    EXPECT_THROW(await(api.getObject("bytes")), ResponseDecodingError);
    EXPECT_TRUE(reports().isEmpty());
}

TEST_F(ApiServiceTest, TheCharsetOfTheContentTypeDecidesTheText)
{
    ApiService api;
    // {"message":"مرفوض"} in Windows-1256.
    server->on("GET", "/cp1256",
               FakeResponse::bytes("{\"message\":\"\xE3\xD1\xDD\xE6\xD6\"}", "application/json; charset=windows-1256", 400));
    try {
        await(api.getObject("cp1256"));
        FAIL() << "no exception";
    } catch (const ApiException& error) {
        // Read as UTF-8 these bytes are not valid, so getting the word at all shows that the named
        // charset was used.
        EXPECT_EQ(error.message(), ErrorMessageService::sanitize(QStringLiteral("مرفوض")));
    }
    server->on("GET", "/utf8", FakeResponse::json({{"name", "مرحبا"}}));
    EXPECT_EQ(await(api.getObject("utf8"))["name"], "مرحبا");
}

TEST_F(ApiServiceTest, TransportFailuresReachTheCallerUnchanged)
{
    // Nothing is expected to listen on port 1 of the local machine, so the connection itself fails
    // and there is no status or body to make an ApiException from.
    testonly::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    ApiService api;
    EXPECT_THROW(await(api.getObject("anything")), HttpClientException);
}

TEST(ApiServiceFields, ConfirmationFieldTakesOneEntryByPrecedence)
{
    // The one-time code wins over the PIN, and the PIN over the local method. A blank entry counts
    // as not given, the sent value is trimmed, and with nothing usable the payload is an empty
    // object.
    EXPECT_EQ(ApiService::transactionConfirmationPayload("biometric", " 123456 ", "1234"), (Json{{"otpCode", "123456"}}));
    EXPECT_EQ(ApiService::transactionConfirmationPayload("pin", "  ", " 4321 "), (Json{{"securityPin", "4321"}}));
    EXPECT_EQ(ApiService::transactionConfirmationPayload(" biometric ", std::nullopt, std::nullopt),
              (Json{{"localAuthMethod", "biometric"}}));
    EXPECT_EQ(ApiService::transactionConfirmationPayload(" ", "", std::nullopt), Json::object());
}

TEST(ApiServiceFields, ContentTypeByFileEnding)
{
    // Only the last ending counts, so "a.jpg.exe" is not an image. Capitals and a trailing blank
    // do not matter, and an unknown or absent ending gives the general binary type.
    const std::pair<const char*, const char*> cases[] = {
        {"photo.JPG", "image/jpeg"},     {"a.jpeg", "image/jpeg"},   {"scan.PDF ", "application/pdf"},
        {"x.png", "image/png"},          {"x.webp", "image/webp"},   {"notes.txt", "text/plain"},
        {"a.jpg.exe", "application/octet-stream"}, {"p", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(ApiService::contentTypeForFileName(name), type) << name;
}

TEST(ApiServiceCards, CardFromApiReadsTheServiceStatusAndPrice)
{
    // The card's value wins over its soldPrice: "20" and 5 give 20. The soldPrice is used when the
    // value cannot be read, as with "n/a" below.
    const VirtualCard card = ApiService::cardFromApi(Json{{"status", "available"}, {"value", "20"}, {"soldPrice", 5}});
    EXPECT_EQ(card.status, CardStatus::unused);
    EXPECT_EQ(card.soldPrice, 20.0);
    EXPECT_EQ(ApiService::cardFromApi(Json{{"status", "used"}, {"value", "n/a"}, {"soldPrice", 5}}).soldPrice, 5.0);
    EXPECT_EQ(ApiService::cardFromApi(Json{{"status", "archived"}}).status, CardStatus::archived);
    EXPECT_EQ(ApiService::doubleFromApi(nullptr), std::nullopt);
    // Blanks and the thousands comma are dropped before reading, so this gives 1250.5.
    const Json text = " 1,250.5 ";
    EXPECT_EQ(ApiService::doubleFromApi(&text), 1250.5);
}

TEST_F(ApiServiceTest, BalancePatchOnlyForTheSignedInAccount)
{
    signIn("tok", Json{{"id", 7}, {"balance", 1.0}});
    ApiService api;
    // Account 7 is signed in and the payload belongs to 8, so the balance stays 1. In the next
    // call the owner is the text "7", which matches the number 7.
    await(api.patchCachedBalanceFromPayload(Json{{"balance", 9}, {"balanceOwnerId", "8"}}));
    EXPECT_EQ((*await(SessionStore::currentUser()))["balance"], 1.0);
    await(api.patchCachedBalanceFromPayload(Json{{"balance", 9}, {"balanceOwnerId", "7"}}));
    EXPECT_EQ((*await(SessionStore::currentUser()))["balance"], 9.0);
    // A payload that names no owner is taken to belong to the signed-in account.
    await(api.patchCachedBalanceFromPayload(Json{{"balance", 11}}));
    EXPECT_EQ((*await(SessionStore::currentUser()))["balance"], 11.0);
    // A balance sent as text is not accepted, so the 11 from the call before stays.
    await(api.patchCachedBalanceFromPayload(Json{{"balance", "12"}}));
    EXPECT_EQ((*await(SessionStore::currentUser()))["balance"], 11.0);

    await(api.patchTrialAmounts(Json{{"trialCardsLimit", 3}, {"trialCardsRemainingAmount", 2.5}}));
    const auto user = *await(SessionStore::currentUser());
    EXPECT_EQ(user["trialCardsLimit"], 3.0);
    // The limit came as the whole number 3 and must be stored as a decimal. The check above cannot
    // tell 3 from 3.0, so the type is checked as well.
    EXPECT_TRUE(user["trialCardsLimit"].is_number_float());
    // The remaining amount is stored under another key than the one it came with.
    EXPECT_EQ(user["trialCardsAvailableAmount"], 2.5);
    await(api.patchVerificationStatus(Json{{"status", "pending"}}));
    EXPECT_EQ((*await(SessionStore::currentUser()))["transferVerificationStatus"], "pending");
}

} // namespace
} // namespace pelvora

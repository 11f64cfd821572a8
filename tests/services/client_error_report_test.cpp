/*
 * Feeds visible errors, failed API calls and crashes to the report service and reads back what the
 * fake server received at /app/report-crash. The fixture fixes the clock and the device id, so
 * whole reports can be compared and suppression windows are crossed by moving the clock instead of
 * waiting. visible() waits for its report to finish, which lets sentCount() be read straight after
 * it.
 */
#include "app/services/client_error_report_service.h"

#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "tests/api/service_test_fixture.h"
#include "tests/support/wait.h"

namespace pelvora {
namespace {

using test::await;
using test::FakeResponse;
using namespace std::chrono_literals;

// Keeps iteration order and does not sort, so comparing the result with an expected list also pins
// the order in which the service adds its keys.
std::vector<std::string> keysOf(const Json& object)
{
    std::vector<std::string> keys;
    for (auto it = object.begin(); it != object.end(); ++it)
        keys.push_back(it.key());
    return keys;
}

class ClientErrorReportTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        fakes.preferences->setString("device_id", "dev-1");
        Clock::set(TimePoint(std::chrono::seconds(1'800'000'000)));
    }
    void visible(const QString& message, const QString& title = QStringLiteral("Error"),
                 std::optional<QString> route = QStringLiteral("/wallet"), std::optional<Json> extra = std::nullopt)
    {
        await(ClientErrorReportService::reportVisibleError(std::move(extra), message, std::move(route), title));
    }
    qsizetype sentCount() { return server->requestsTo("POST", "/app/report-crash").size(); }
};

TEST_F(ClientErrorReportTest, VisibleErrorReportInOrderWithMaskedContext)
{
    signIn("tok-1", Json{{"id", 42}, {"role", "merchant"}});
    Json extra = Json::object();
    extra["screen"] = "transfer";
    extra["recipientPhone"] = "0599123456";
    extra["Shipping"] = "door";
    // Masked by content: only the number and the address inside the text are replaced.
    // recipientPhone above loses its whole value because of its key. The blank and null entries
    // below are left out altogether.
    extra["note"] = "call 0599123456 or a@b.example";
    extra["empty"] = "  ";
    extra["missing"] = nullptr;
    extra["errorKind"] = "transfer_failed";
    visible(QStringLiteral("Transfer refused"), QString(200, QLatin1Char('T')), QStringLiteral(" /wallet "), extra);

    ASSERT_EQ(sentCount(), 1);
    const auto request = server->lastRequest();
    EXPECT_EQ(request.header("Authorization"), "Bearer tok-1");
    EXPECT_EQ(request.header("Content-Type"), "application/json");
    const Json report = request.json();
    // errorKind keeps its fifth place although the context replaces its value, since the key was
    // already there. The other context keys follow role in the order they were added above.
    EXPECT_EQ(keysOf(report),
              (std::vector<std::string>{"title", "message", "platform", "route", "errorKind", "appVersion", "appBuild",
                                        "reportedAt", "deviceId", "details", "accountId", "role", "screen",
                                        "recipientPhone", "Shipping", "note"}));
    // This is the length of a std::string, so it counts UTF-8 bytes, not characters.
    EXPECT_EQ(std::string(report["title"]).size(), 123u);
    EXPECT_EQ(report["route"], "/wallet");
    EXPECT_EQ(report["errorKind"], "transfer_failed"); // the context has the last word
    EXPECT_EQ(report["appVersion"], "1.0.24");
    EXPECT_EQ(report["appBuild"], "41");
    EXPECT_EQ(report["reportedAt"], isoLocal(Clock::now()));
    EXPECT_EQ(report["deviceId"], "dev-1");
    EXPECT_EQ(report["accountId"], "42");
    EXPECT_EQ(report["role"], "merchant");
    EXPECT_EQ(report["recipientPhone"], "محجوب");
    EXPECT_EQ(report["Shipping"], "محجوب"); // contains "pin"
    EXPECT_EQ(report["note"], "call [REDACTED_NUMBER] or [REDACTED_EMAIL]");
    // Built from the masked values, one line per context key in the order added. errorKind
    // therefore ends this text even though it stands fifth in the report.
    EXPECT_EQ(report["details"], "screen: transfer\nrecipientPhone: محجوب\nShipping: محجوب\n"
                                 "note: call [REDACTED_NUMBER] or [REDACTED_EMAIL]\nerrorKind: transfer_failed");
}

TEST_F(ClientErrorReportTest, AVisibleErrorLeavesAsPlainTextWithoutDirectionIsolates)
{
    // Title, message and context as an Arabic interface shows them: Latin runs and numbers isolated.
    const QString title = isolate(QStringLiteral("Internal")) + QLatin1Char(' ') + isolate(QStringLiteral("error"));
    const QString message = QStringLiteral("تعذر إصدار البطاقة ") + isolate(QStringLiteral("CARD-7")) +
                            QStringLiteral(" للعميل ") + isolate(QStringLiteral("Sam Lee"));
    Json extra = Json::object();
    extra["card"] = (QStringLiteral("بطاقة ") + isolate(QStringLiteral("CARD-7"))).toStdString();
    visible(message, title, QStringLiteral("/cards"), extra);
    ASSERT_EQ(sentCount(), 1);
    // Raw bytes are compared instead of parsed JSON, so a leftover invisible isolate or a changed
    // key order fails here. Nobody is signed in, hence no accountId or role.
    const QByteArray expected =
        QByteArray(R"({"title":"Internal error","message":"تعذر إصدار البطاقة CARD-7 للعميل Sam Lee",)"
                   R"("platform":"windows","route":"/cards","errorKind":"client_visible_error","appVersion":"1.0.24",)"
                   R"("appBuild":"41","reportedAt":")")
        + QByteArray::fromStdString(isoLocal(Clock::now()))
        + R"(","deviceId":"dev-1","details":"card: بطاقة CARD-7","card":"بطاقة CARD-7"})";
    EXPECT_EQ(server->lastRequest().body, expected);
}

TEST_F(ClientErrorReportTest, TheSameVisibleErrorWithinEightSecondsIsSentOnce)
{
    visible("A");
    // The window runs from the report that was sent. The repeat at 7 s is held back and does not
    // extend it, so at 8 s the same error goes out again.
    Clock::advance(7s);
    visible("A");
    EXPECT_EQ(sentCount(), 1);
    Clock::advance(1s);
    visible("A");
    EXPECT_EQ(sentCount(), 2);
    // The clock stands still, yet all three go out: 2 + 3 = 5. Only the latest visible error is
    // remembered, so a different one in between makes A new again.
    visible("B");
    visible("A");
    visible("B");
    EXPECT_EQ(sentCount(), 5);
}

TEST_F(ClientErrorReportTest, WithoutUserNoAccountAndARoleFallsBackToRole)
{
    visible("A");
    Json report = server->lastRequest().json();
    EXPECT_FALSE(report.contains("accountId"));
    EXPECT_FALSE(report.contains("role"));
    EXPECT_FALSE(server->lastRequest().hasHeader("Authorization"));

    signIn("tok", Json{{"id", 3}, {"role", "admin"}, {"roleLabel", "Boss"}});
    // A new message keeps the repeat rule out of this check. roleLabel wins over role; the first
    // test has no label and gets the plain role.
    visible("B");
    EXPECT_EQ(server->lastRequest().json()["role"], "Boss");
}

TEST_F(ClientErrorReportTest, ApiFailureReport)
{
    // No route is passed, so the report carries an empty string and not a missing key. Method,
    // URL, status and trimmed preview become context entries, which is why they appear in details.
    await(ClientErrorReportService::reportApiFailure("Server broke", "POST", "  preview  ", 502,
                                                     QUrl("https://api.example/api/items")));
    const Json report = server->lastRequest().json();
    EXPECT_EQ(report["title"], "API failure 502");
    EXPECT_EQ(report["route"], "");
    EXPECT_EQ(report["errorKind"], "client_api_failure");
    EXPECT_EQ(report["details"], "errorKind: client_api_failure\nmethod: POST\nurl: https://api.example/api/items\n"
                                 "statusCode: 502\nresponsePreview: preview");
    EXPECT_EQ(report["statusCode"], "502");
}

TEST_F(ClientErrorReportTest, CrashReportsAreSuppressedFiveMinutesByTraceAndRoute)
{
    ConnectivityService::instance().resetForTesting();
    Json extra = Json::object();
    extra["exceptionClass"] = "StateError";
    extra["errorKind"] = "zoned_error";
    const auto crash = [&](const QString& message, std::optional<QString> trace, const QString& route) {
        await(ClientErrorReportService::reportUnhandledCrash(extra, message, route, std::move(trace),
                                                             "Unhandled zoned error", QStringLiteral("  ")));
    };
    // Trace and route identify a crash; the message does not count while there is a trace. The
    // second call is therefore held back, while the same trace on /wallet is sent.
    crash("first", QStringLiteral("#0 main.cpp:1"), "/home");
    crash("other message", QStringLiteral("#0 main.cpp:1"), "/home");
    EXPECT_EQ(sentCount(), 1);
    crash("first", QStringLiteral("#0 main.cpp:1"), "/wallet");
    EXPECT_EQ(sentCount(), 2);
    // A blank trace counts as none. Both calls share message and route, so the second is a repeat
    // and the count rises only from 2 to 3.
    crash("no trace", std::nullopt, "/home");
    crash("no trace", QStringLiteral("   "), "/home");
    EXPECT_EQ(sentCount(), 3);
    // Exactly five minutes is enough: the end of the window no longer suppresses.
    Clock::advance(std::chrono::minutes(5));
    crash("other message", QStringLiteral("#0 main.cpp:1"), "/home");
    EXPECT_EQ(sentCount(), 4);

    const Json report = server->lastRequest().json();
    EXPECT_EQ(keysOf(report),
              (std::vector<std::string>{"title", "message", "platform", "route", "appVersion", "appBuild",
                                        "reportedAt", "isOnline", "isWeb", "runtimeMode", "deviceId", "stackTrace",
                                        "exceptionClass", "errorKind"}));
    EXPECT_EQ(report["isOnline"], true);
    EXPECT_EQ(report["isWeb"], false);
    EXPECT_EQ(report["runtimeMode"], "release");
    EXPECT_EQ(report["errorKind"], "zoned_error");
}

TEST_F(ClientErrorReportTest, AReportThatCannotBeDeliveredIsDroppedQuietly)
{
    // A service that holds its answer: the report gives up at its cap, on the clock.
    server->on("POST", "/app/report-crash", FakeResponse::json(Json::object()).withDelay(20s));
    auto slow = ClientErrorReportService::reportVisibleError(std::nullopt, "slow", std::nullopt, "Error");
    // The request must have arrived before the clock moves, or the cap would not be tested on a
    // report that is waiting for its answer.
    ASSERT_TRUE(test::waitUntil([this] { return sentCount() == 1; }));
    test::drainEvents();
    EXPECT_FALSE(slow.isReady());
    Clock::advance(TimeLimits::errorReport());
    await(std::move(slow)); // never throws

    // Nothing is expected to listen on port 1, so the connection itself fails. Getting past both
    // calls without an exception is the whole check.
    testonly::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));
    visible("unreachable");
    await(ClientErrorReportService::reportUnhandledCrash(Json::object(), "x", std::nullopt, std::nullopt, "t"));
    SUCCEED();
}

} // namespace
} // namespace pelvora

/*
 * Drives ApiService against a fake server and checks both sides of the exchange: the request a
 * call sends, and what the call makes of the answer. One table covers the requests. The other
 * tests register an answer with server->on, make the call, and then look at its result, the last
 * request or the cached user. Time limits are tested by holding an answer back and watching
 * whether the call ends without it.
 */
#include "tests/api/endpoints_fixture.h"

#include "app/base/async.h"
#include "app/base/clock.h"
#include "tests/support/held_answer.h"
#include "tests/support/time_limit.h"

#include <functional>

namespace pelvora {
namespace {

using test::await;
using test::EndpointCase;
using test::FakeResponse;

class AccountEndpointsTest : public test::EndpointsTest {};

TEST_F(AccountEndpointsTest, EveryMethodSendsItsRequest)
{
    // A row holds a label, the method, the path with its query, the expected body or nullopt, and
    // the call. Trimming differs by field: creating a sub-user keeps the password " p w " whole,
    // while an update sends " pw " as pw and omits a blank one. Ids are percent-encoded in the
    // path, so "s 1" becomes s%201, but a space inside a query value becomes a plus.
    runCases({
        {"usage policy", "GET", "app/usage-policy", std::nullopt, [](ApiService& api) { await(api.getUsagePolicy()); }},
        {"contact info", "GET", "app/contact-info", std::nullopt, [](ApiService& api) { await(api.getContactInfo()); }},
        {"sub-users", "GET", "sub-users", std::nullopt, [](ApiService& api) { await(api.getSubUsers()); }},
        {"new sub-user: user name trimmed and lower-cased, password as given", "POST", "sub-users",
         R"({"fullName":"Sam","username":"mixed","password":" p w ","permissions":{"canViewBalance":true}})",
         [](ApiService& api) { await(api.createSubUser(" Sam ", " MiXed ", " p w ", Json{{"canViewBalance", true}})); }},
        {"sub-user update: blank password left out", "PUT", "sub-users/s%201",
         R"({"fullName":"Sam","permissions":{},"isDisabled":true})",
         [](ApiService& api) { await(api.updateSubUser("s 1", " Sam ", "  ", Json::object(), true)); }},
        {"sub-user update with password", "PUT", "sub-users/s1",
         R"({"fullName":"Sam","password":"pw","permissions":{},"isDisabled":false})",
         [](ApiService& api) { await(api.updateSubUser("s1", "Sam", " pw ", Json::object(), false)); }},
        {"verification status", "GET", "auth/verification", std::nullopt, [](ApiService& api) { await(api.getVerificationStatus()); }},
        {"verification", "POST", "auth/verification",
         R"({"identityDocumentBase64":"ID","selfieImageBase64":"SELF","fullName":"Sam","nationalId":"123",)"
         R"("birthDate":"2000-01-01","requestedRole":" verified ","notes":" n "})",
         [](ApiService& api) {
             // The role and the notes go out with their spaces, unlike the name, the national id
             // and the birth date, which are trimmed.
             await(api.submitVerification("ID", "SELF", " Sam ", " 123 ", " 2000-01-01 ", " verified ", " n "));
         }},
        {"affiliate", "GET", "affiliate/dashboard", std::nullopt, [](ApiService& api) { await(api.getAffiliateDashboard()); }},
        {"devices", "GET", "auth/devices", std::nullopt, [](ApiService& api) { await(api.getMyDevices()); }},
        {"release device", "DELETE", "auth/devices/d%201", std::nullopt, [](ApiService& api) { await(api.releaseMyDevice("d 1")); }},
        {"transfer OTP", "POST", "auth/transfer-security/request-otp", R"({"purpose":"transfer"})",
         [](ApiService& api) { await(api.requestTransferSecurityOtp("transfer")); }},
        {"set PIN", "POST", "auth/security-pin", R"({"pin":"1234","otpCode":"55"})",
         [](ApiService& api) { await(api.updateSecurityPin(" 1234 ", " ", " 55 ")); }},
        {"remove PIN: always a body", "DELETE", "auth/security-pin", "{}", [](ApiService& api) { await(api.removeSecurityPin()); }},
        {"remove PIN with current PIN", "DELETE", "auth/security-pin", R"({"currentPin":"1234"})",
         [](ApiService& api) { await(api.removeSecurityPin(" 1234 ", "")); }},
        {"notifications", "GET", "notifications?filter=unread&page=2&perPage=20&sync=false", std::nullopt,
         [](ApiService& api) { await(api.getAppNotifications("unread", 2)); }},
        {"mark read", "POST", "notifications/n1/read", std::nullopt, [](ApiService& api) { await(api.markNotificationAsRead("n1")); }},
        {"mark all read", "POST", "notifications/read-all", std::nullopt,
         [](ApiService& api) { await(api.markAllNotificationsAsRead()); }},
        {"composer", "GET", "admin/notifications", std::nullopt, [](ApiService& api) { await(api.getAdminNotificationComposer()); }},
        {"send notification", "POST", "admin/notifications",
         R"({"targetType":"user","targetValue":" 5 ","category":"wallet","notificationType":"info","priority":"high",)"
         R"("title":"T","body":"B","actionLabel":"Open"})",
         [](ApiService& api) {
             // Title, body and action label are trimmed and the blank details are left out, but
             // the target value keeps its spaces. Designated initializers must follow the order in
             // which the struct declares its members.
             await(api.sendAdminNotification({.targetType = "user",
                                              .targetValue = " 5 ",
                                              .category = "wallet",
                                              .notificationType = "info",
                                              .priority = "high",
                                              .title = " T ",
                                              .body = " B ",
                                              .details = " ",
                                              .actionLabel = " Open "}));
         }},
        {"prepaid card notifications", "POST", "admin/prepaid-multipay/cards/c1/notifications",
         R"({"enabled":true,"phone":"0599","otpCode":"1"})",
         [](ApiService& api) { await(api.updateAdminPrepaidCardNotifications("c1", true, " 0599 ", {.otpCode = "1"})); }},
        {"store snapshot", "GET", "store-management/snapshot", std::nullopt,
         [](ApiService& api) { await(api.getStoreManagementSnapshot()); }},
        {"store snapshot with history", "GET", "store-management/snapshot?include_full_history=1", std::nullopt,
         [](ApiService& api) { await(api.getStoreManagementSnapshot(true)); }},
        {"store sync as given", "POST", "store-management/sync", R"({"operations":[{"op":"add","qty":1.0}]})",
         [](ApiService& api) { await(api.syncStoreManagement(Json::array({Json{{"op", "add"}, {"qty", 1.0}}}))); }},
        {"maintenance snapshot", "GET", "maintenance-management/snapshot?search=a+b", std::nullopt,
         [](ApiService& api) { await(api.getMaintenanceSnapshot(" a b ", " ")); }},
        {"debt book snapshot", "GET", "debt-book/snapshot", std::nullopt, [](ApiService& api) { await(api.getDebtBookSnapshot()); }},
        {"debt book sync", "POST", "debt-book/sync", R"({"operations":[]})",
         [](ApiService& api) { await(api.syncDebtBook(Json::array())); }},
    });
}

TEST_F(AccountEndpointsTest, PublicReadsSendNoSessionAndGiveTheirMap)
{
    server->on("GET", "/app/usage-policy", FakeResponse::json({{"policy", Json{{"title", "P"}}}}));
    // This answer has no contact member, so the call gives an empty object instead of failing.
    server->on("GET", "/app/contact-info", FakeResponse::json({{"other", 1}}));
    ApiService api;
    EXPECT_EQ(await(api.getUsagePolicy()), (Json{{"title", "P"}}));
    // The headers are checked before the next read goes out, since lastRequest would then describe
    // that one.
    EXPECT_FALSE(server->lastRequest().hasHeader("Authorization"));
    EXPECT_FALSE(server->lastRequest().hasHeader("X-Device-Id"));
    EXPECT_EQ(await(api.getContactInfo()), Json::object());
    EXPECT_FALSE(server->lastRequest().hasHeader("Authorization"));
}

TEST_F(AccountEndpointsTest, TransferOtpResultTakesOnlyWhatTheAnswerHolds)
{
    // The number 1234 is turned into text, whereas the string "false" is not taken for a boolean
    // and leaves otpRequired unset, just as the absent whatsapp stays unset.
    server->on("POST", "/auth/transfer-security/request-otp",
               FakeResponse::json({{"message", "sent"}, {"debugOtpCode", 1234}, {"otpRequired", "false"}}));
    ApiService api;
    OtpRequestResult result = await(api.requestTransferSecurityOtp("transfer"));
    EXPECT_EQ(result.message, QStringLiteral("sent"));
    EXPECT_EQ(result.debugOtpCode, QStringLiteral("1234"));
    EXPECT_EQ(result.whatsapp, std::nullopt);
    EXPECT_EQ(result.otpRequired, std::nullopt);

    server->on("POST", "/auth/transfer-security/request-otp", FakeResponse::json({{"otpRequired", false}, {"whatsapp", "970"}}));
    result = await(api.requestTransferSecurityOtp("transfer"));
    // Comparing with false also proves that the optional is set, because an empty optional does
    // not equal false.
    EXPECT_EQ(result.otpRequired, false);
    EXPECT_EQ(result.whatsapp, QStringLiteral("970"));
    EXPECT_EQ(result.pendingRegistrationId, std::nullopt);
}

TEST_F(AccountEndpointsTest, VerificationPatchesTheStatusItAnswers)
{
    ApiService api;
    // This answer has no status, so the cached user must stay unpatched. The step has to come
    // before the pending answer, which writes transferVerificationStatus into the cached user.
    server->on("POST", "/auth/verification", FakeResponse::json({{"ok", true}}));
    await(api.submitVerification("a", "b", "c", "d", "e", "f", "g"));
    EXPECT_FALSE(cachedUser().contains("transferVerificationStatus"));
    server->on("POST", "/auth/verification", FakeResponse::json({{"status", "pending"}}));
    await(api.submitVerification("a", "b", "c", "d", "e", "f", "g"));
    EXPECT_EQ(cachedUser()["transferVerificationStatus"], Json("pending"));
}

TEST_F(AccountEndpointsTest, StoreCallsGiveUpAfterTheirLimitAndTheDebtBookWaits)
{
    // All three store calls share one limit, half of the fallback try.
    const std::chrono::milliseconds limit = TimeLimits::fallbackTry() / 2;
    Clock::set(Clock::now());
    ApiService api;
    // The lambdas return the API's own task and are not coroutines themselves, so a running call
    // does not depend on their captures. The ApiService is declared earlier and outlives the
    // calls.
    const struct {
        const char* method;
        const char* path;
        std::function<QCoro::Task<Json>()> call;
    } storeCalls[] = {
        {"GET", "/store-management/snapshot", [&] { return api.getStoreManagementSnapshot(); }},
        {"POST", "/store-management/sync", [&] { return api.syncStoreManagement(Json::array()); }},
        {"GET", "/maintenance-management/snapshot", [&] { return api.getMaintenanceSnapshot(); }},
    };
    for (const auto& store : storeCalls) {
        SCOPED_TRACE(store.path);
        test::HeldAnswer held(FakeResponse::json({{"ok", true}}));
        server->on(store.method, store.path, held.handler());
        test::Pending<Json> call(store.call());
        // The request must have reached the server before the limit is tested, or the timeout
        // would say nothing about a missing answer.
        ASSERT_TRUE(test::waitUntil([&] { return held.arrived(); }));
        ASSERT_TRUE(test::endsAtItsLimit(call, limit));
        EXPECT_THROW(call.result(), TimeoutError);
        // The abandoned answer goes out before the fake is reused.
        EXPECT_TRUE(held.deliver(store.path));
    }

    test::HeldAnswer book(FakeResponse::json({{"ok", true}}));
    server->on("GET", "/debt-book/snapshot", book.handler());
    test::Pending<Json> call(api.getDebtBookSnapshot());
    ASSERT_TRUE(test::waitUntil([&] { return book.arrived(); }));
    // Ten limits are about five times the fallback try, far past the point where a store call
    // gives up. Draining the events then lets whatever came due run; without it, ended() could be
    // false merely because the loop had not turned.
    Clock::advance(10 * limit);
    test::drainEvents();
    EXPECT_FALSE(call.ended()) << "the debt book waits for its answer";
    ASSERT_TRUE(book.deliver("/debt-book/snapshot"));
    // The loop has to run until the task has taken in the delivered answer, and only then is the
    // result read.
    ASSERT_TRUE(test::waitUntil([&] { return call.ended(); }));
    EXPECT_EQ(call.result(), (Json{{"ok", true}}));
}

TEST_F(AccountEndpointsTest, MembersOfTheWrongTypeFailWithATypeError)
{
    // A member of the wrong type is an error even where an absent one is not: contact as an array
    // fails here, while an answer without contact gives an empty object. The second row shows that
    // createSubUser also checks the entries of the list it gets back, as an array is no sub-user
    // record.
    expectTypeErrors({
        {"GET", "/sub-users", FakeResponse::json({{"subUsers", "x"}}), [](ApiService& api) { await(api.getSubUsers()); }},
        {"POST", "/sub-users", FakeResponse::json({{"subUsers", Json::array({Json::array()})}}),
         [](ApiService& api) { await(api.createSubUser("a", "b", "c", Json::object())); }},
        {"GET", "/app/usage-policy", FakeResponse::json({{"policy", "x"}}), [](ApiService& api) { await(api.getUsagePolicy()); }},
        {"GET", "/app/contact-info", FakeResponse::json({{"contact", Json::array()}}), [](ApiService& api) { await(api.getContactInfo()); }},
    });
}

} // namespace
} // namespace pelvora

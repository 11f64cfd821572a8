/*
 * Drives the prepaid card, NFC payment and administrator calls of ApiService against a scripted
 * server and checks both directions of the traffic. A table of calls pins the verb, path, query
 * and body that go out. The other tests script an answer, make the call and look at what it left
 * behind: the balance of the cached user, or the file handed to the fake saver. Scripting the same
 * verb and path again replaces the earlier answer. The balance checks run in sequence on one
 * cached user, so the later expected values rest on the calls before them.
 */
#include "tests/api/endpoints_fixture.h"

namespace pelvora {
namespace {

using test::await;
using test::EndpointCase;
using test::FakeResponse;

// GoogleTest names a suite after its fixture class, so this empty subclass gives the prepaid tests
// a name of their own while they share the common setup.
class PrepaidEndpointsTest : public test::EndpointsTest {};

// The arguments carry stray spaces on purpose, so a row fails if trimming is lost or is added
// where the text must go out as given. " Home " has to arrive as "Home", but the card status
// action "freeze " keeps its space. Whole amounts must leave as floating numbers: 100 is expected
// as 100.0.
TEST_F(PrepaidEndpointsTest, EveryMethodSendsItsRequest)
{
    // Ids and lookup texts are encoded as one path segment: " 4000/12 " is trimmed and becomes
    // 4000%2F12, so its slash cannot split the path. A delete, renewal or revocation without a
    // usable confirmation still sends the empty object {}, and an otpCode of " " counts as none.
    // Blank optional fields such as the app version are left out, while the card payment sends its
    // empty expiry texts as "".
    runCases({
        {"cards", "GET", "prepaid-multipay-cards", std::nullopt, [](ApiService& api) { await(api.getPrepaidMultipayCards()); }},
        {"create", "POST", "prepaid-multipay-cards",
         R"({"label":"Home","amount":100.0,"pin":"1234","validityYears":2,"otpCode":"9"})",
         [](ApiService& api) { await(api.createPrepaidMultipayCard(" Home ", 100, " 1234 ", 2, {.otpCode = " 9 "})); }},
        {"update", "PUT", "prepaid-multipay-cards/p1", R"({"label":"Work","validityYears":1})",
         [](ApiService& api) { await(api.updatePrepaidMultipayCard("p1", " Work", 1)); }},
        {"status as given", "POST", "prepaid-multipay-cards/p1/status", R"({"action":"freeze ","securityPin":"1"})",
         [](ApiService& api) { await(api.updatePrepaidMultipayCardStatus("p1", "freeze ", {.securityPin = "1"})); }},
        {"delete: {} without confirmation", "DELETE", "prepaid-multipay-cards/p1", "{}",
         [](ApiService& api) { await(api.deletePrepaidMultipayCard("p1")); }},
        {"renew: {} without confirmation", "POST", "prepaid-multipay-cards/p1/renew", "{}",
         [](ApiService& api) { await(api.renewPrepaidMultipayCard("p1", {.otpCode = " "})); }},
        {"PIN change", "POST", "prepaid-multipay-cards/p1/pin", R"({"currentPin":"1111","newPin":"2222"})",
         [](ApiService& api) { await(api.changePrepaidMultipayCardPin("p1", " 1111", "2222 ")); }},
        {"reload", "POST", "prepaid-multipay-cards/p1/reload", R"({"amount":5.0,"localAuthMethod":"face"})",
         [](ApiService& api) { await(api.reloadPrepaidMultipayCard("p1", 5, {.localAuthMethod = "face"})); }},
        {"reload lookup: one encoded segment", "GET", "prepaid-multipay-cards/lookup/4000%2F12/reload", std::nullopt,
         [](ApiService& api) { await(api.lookupPrepaidMultipayCardForReload(" 4000/12 ")); }},
        {"NFC device", "POST", "prepaid-multipay-cards/p1/nfc/devices",
         R"({"deviceId":"d1","deviceName":"Phone","publicKey":"PK","keyAlgorithm":"ed25519"})",
         [](ApiService& api) { await(api.registerPrepaidMultipayNfcDevice("p1", " d1", " Phone ", "PK ")); }},
        {"NFC revoke: {} without confirmation", "DELETE", "prepaid-multipay-cards/p1/nfc/devices/d%201", "{}",
         [](ApiService& api) { await(api.revokePrepaidMultipayNfcDevice("p1", "d 1")); }},
        {"NFC prepare: blank version left out", "POST", "prepaid-multipay-cards/p1/nfc/prepare",
         R"({"amount":7.5,"pin":"1234","deviceId":"d1"})",
         [](ApiService& api) { await(api.preparePrepaidMultipayNfcPayment("p1", 7.5, " 1234 ", " d1 ", " ")); }},
        {"NFC prepare with version", "POST", "prepaid-multipay-cards/p1/nfc/prepare",
         R"({"amount":7.5,"pin":"1","deviceId":"d1","appVersion":"1.0.24","otpCode":"3"})",
         [](ApiService& api) { await(api.preparePrepaidMultipayNfcPayment("p1", 7.5, "1", "d1", " 1.0.24 ", {.otpCode = "3"})); }},
        {"card payment: texts trimmed, empty ones sent", "POST", "prepaid-multipay-cards/payments",
         R"({"cardNumber":"4000 1234","amount":12.0,"expiryMonth":"","expiryYear":"","securityCode":"123","idempotencyKey":"k-1"})",
         [](ApiService& api) { await(api.acceptPrepaidMultipayCardPayment(" 4000 1234 ", 12, "", " ", " 123 ", "k-1")); }},
        {"NFC payment online", "POST", "prepaid-multipay-cards/nfc/payments",
         R"({"signedPayload":" P ","signature":"S","idempotencyKey":"k-2"})",
         [](ApiService& api) { await(api.acceptPrepaidMultipayNfcPayment(" P ", "S", "k-2", " ", " ")); }},
        {"NFC payment accepted offline", "POST", "prepaid-multipay-cards/nfc/payments",
         R"({"signedPayload":"P","signature":"S","idempotencyKey":"k-3","merchantDeviceId":"m1","acceptedAt":"2025-01-01T10:00:00Z","offlineAccepted":true})",
         [](ApiService& api) {
             // The last argument adds offlineAccepted to the body. The online row above omits it
             // and passes blank device and time, so none of the three members is sent there. The
             // device id and the time are trimmed here, whereas the payload " P " in that row
             // keeps its spaces.
             await(api.acceptPrepaidMultipayNfcPayment("P", "S", "k-3", " m1 ", "2025-01-01T10:00:00Z ", true));
         }},
        {"admin create", "POST", "admin/users/u1/prepaid-multipay-cards",
         R"({"label":"L","amount":50.0,"pin":"1234","validityYears":3})",
         [](ApiService& api) { await(api.adminCreatePrepaidMultipayCardForUser("u1", " L ", 50, " 1234", 3)); }},
        {"approvals: 'all' is sent", "GET", "admin/prepaid-multipay/approvals?status=all&perPage=50", std::nullopt,
         [](ApiService& api) { await(api.getAdminPendingPrepaidMultipayApprovals(" all ", " ")); }},
        {"approvals: search", "GET", "admin/prepaid-multipay/approvals?q=sam&perPage=50", std::nullopt,
         [](ApiService& api) { await(api.getAdminPendingPrepaidMultipayApprovals("", "sam")); }},
        {"review", "POST", "admin/prepaid-multipay/approvals/a1", R"({"action":"approve","otpCode":"1"})",
         [](ApiService& api) { await(api.reviewAdminPrepaidMultipayApproval("a1", " approve ", " ", {.otpCode = "1"})); }},
        {"admin cancel", "POST", "admin/prepaid-multipay/cards/p1/cancel", R"({"confirmed":true,"note":"lost"})",
         [](ApiService& api) { await(api.cancelAdminPrepaidMultipayCard("p1", " lost ")); }},
        {"admin adjust", "POST", "admin/prepaid-multipay/cards/p1/adjust-balance", R"({"amount":-3.0,"securityPin":"2"})",
         [](ApiService& api) { await(api.adjustAdminPrepaidMultipayCardBalance("p1", -3, "", {.securityPin = "2"})); }},
        {"admin status", "POST", "admin/prepaid-multipay/cards/p1/status", R"({"action":"activate"})",
         [](ApiService& api) { await(api.updateAdminPrepaidMultipayCardStatus("p1", " activate ")); }},
        {"settings", "GET", "admin/settings/prepaid-multipay", std::nullopt,
         [](ApiService& api) { await(api.getAdminPrepaidMultipaySettings()); }},
        {"settings update", "PUT", "admin/settings/prepaid-multipay",
         R"({"maxCardAmount":500.0,"maxPaymentAmount":100.0,"maxActiveCards":3,"maxExpiryDays":365,)"
         R"("dailyPaymentAmountLimit":0.0,"dailyPaymentCountLimit":10})",
         [](ApiService& api) { await(api.updateAdminPrepaidMultipaySettings(500, 100, 3, 365, 0, 10)); }},
        {"payments: 'all' card status and blanks left out", "GET", "admin/prepaid-multipay/payments?perPage=50",
         std::nullopt, [](ApiService& api) { await(api.getAdminPrepaidMultipayPayments(" ", "", "", "", "", "all")); }},
        {"payments: every filter", "GET",
         "admin/prepaid-multipay/payments?buyerUserId=1&merchantUserId=2&dateFrom=2025-01-01&dateTo=2025-01-31&q=x&cardStatus=active&perPage=50",
         std::nullopt,
         [](ApiService& api) {
             // Here the card status " active " is trimmed and sent as cardStatus=active, while the
             // row above passes "all" and expects no such parameter. The approvals list differs:
             // its status "all" does go into the query.
             await(api.getAdminPrepaidMultipayPayments(" 1", "2 ", "2025-01-01", "2025-01-31", " x ", " active "));
         }},
    });
}

TEST_F(PrepaidEndpointsTest, BalancePatchesTakeTheAnswersOwnBalance)
{
    ApiService api;
    // No owner check for these cards.
    server->on("POST", "/prepaid-multipay-cards/p1/reload", FakeResponse::json({{"balance", 12}, {"balanceOwnerId", 99}}));
    await(api.reloadPrepaidMultipayCard("p1", 5));
    // The answer holds the whole number 12 and names 99 as the balance owner, yet the value is
    // written to the cached user.
    EXPECT_EQ(cachedUser()["balance"], Json(12.0));
    // Json treats 12 and 12.0 as equal, so the comparison above would pass for an integer too.
    // This check proves that the balance is stored as a floating number.
    EXPECT_TRUE(cachedUser()["balance"].is_number_float());
    server->on("POST", "/prepaid-multipay-cards/p1/reload", FakeResponse::json({{"balance", "13"}}));
    // A balance sent as the text "13" is not converted. The call still succeeds and the cached
    // value stays at 12.0.
    await(api.reloadPrepaidMultipayCard("p1", 5));
    EXPECT_EQ(cachedUser()["balance"], Json(12.0));

    // The merchant's acceptance writes the merchant balance, not the card's.
    server->on("POST", "/prepaid-multipay-cards/payments", FakeResponse::json({{"balance", 1}, {"merchantBalance", 80.5}}));
    // Both balances are in the answer with different values, so picking the wrong member would
    // show up as 1.0 instead of 80.5.
    await(api.acceptPrepaidMultipayCardPayment("4000", 1, "", "", "", "k"));
    EXPECT_EQ(cachedUser()["balance"], Json(80.5));
    server->on("POST", "/prepaid-multipay-cards/nfc/payments", FakeResponse::json({{"merchantBalance", 90}}));
    // This answer has no balance member at all; merchantBalance is enough for the patch, and the
    // whole number 90 is cached as 90.0.
    await(api.acceptPrepaidMultipayNfcPayment("P", "S", "k"));
    EXPECT_EQ(cachedUser()["balance"], Json(90.0));

    // The administrator's card for a user leaves the administrator's balance alone.
    server->on("POST", "/admin/users/u1/prepaid-multipay-cards", FakeResponse::json({{"balance", 3}}));
    // The cache holds 90.0 at this point, so a patch from this answer would be visible as 3.0.
    await(api.adminCreatePrepaidMultipayCardForUser("u1", "L", 1, "1", 1));
    EXPECT_EQ(cachedUser()["balance"], Json(90.0));

    // A refused answer patches nothing.
    server->on("DELETE", "/prepaid-multipay-cards/p1", FakeResponse::json({{"message", "no"}, {"balance", 0}}, 422));
    // The 422 answer carries a balance of 0 next to its message. The call has to raise the error
    // before it touches the cache, or the user would be shown an empty balance.
    EXPECT_THROW(await(api.deletePrepaidMultipayCard("p1")), ApiException);
    EXPECT_EQ(cachedUser()["balance"], Json(90.0));
}

// Covers the two calls here whose result is more than a plain request: the settings, which are
// unwrapped from their member, and the payments list, which is turned into CSV bytes and given to
// the saver.
TEST_F(PrepaidEndpointsTest, SettingsMapAndPaymentsExport)
{
    ApiService api;
    server->on("GET", "/admin/settings/prepaid-multipay", FakeResponse::json({{"prepaidMultipay", Json{{"maxActiveCards", 3}}}}));
    // The caller gets the inner object, without the prepaidMultipay wrapper.
    EXPECT_EQ(await(api.getAdminPrepaidMultipaySettings()), (Json{{"maxActiveCards", 3}}));
    server->on("GET", "/admin/settings/prepaid-multipay", FakeResponse::json({{"prepaidMultipay", "x"}}));
    // With status 200 but a text where the object belongs, the failure is a ResponseTypeError,
    // distinct from the ApiException of a refused request.
    EXPECT_THROW(await(api.getAdminPrepaidMultipaySettings()), ResponseTypeError);

    // Most columns are missing from this row on purpose, and the note contains quotes, so one row
    // tests both the filling of gaps and the escaping.
    const Json payments = Json::array({Json{{"id", 1}, {"amount", 10.0}, {"note", "a \"b\""}}});
    EXPECT_TRUE(await(api.exportAdminPrepaidMultipayPaymentsCsv(payments)).isSaved());
    // An ASSERT stops the test here when nothing was saved; the lines below take the first entry,
    // which an empty list does not have.
    ASSERT_EQ(fakes.fileSaver->saves.size(), 1);
    EXPECT_EQ(fakes.fileSaver->saves.first().name, "prepaid_multipay_payments");
    EXPECT_EQ(fakes.fileSaver->saves.first().extension, "csv");
    // The bytes start with the UTF-8 byte order mark. The id 1 is written in quotes, the amount
    // bare as 10.0, missing fields as empty quotes, and quotes inside the note are doubled. A hex
    // escape in C++ takes in every hex digit that follows it: "\xBF" ends before "id" because i is
    // not one, but a first column starting with a to f or a digit would need a split literal.
    EXPECT_EQ(fakes.fileSaver->saves.first().bytes,
              "\xEF\xBB\xBFid,buyer,merchant,card_label,card_number,card_status,amount,status,note,created_at\n"
              "\"1\",\"\",\"\",\"\",\"\",\"\",10.0,\"\",\"a \"\"b\"\"\",\"\"\n");
    // The number 42 is not a payment object, so the export throws, and the count below stays at 1
    // because no partial file reaches the saver.
    EXPECT_THROW(await(api.exportAdminPrepaidMultipayPaymentsCsv(Json::array({42}))), ResponseTypeError);
    EXPECT_EQ(fakes.fileSaver->saves.size(), 1);
}

} // namespace
} // namespace pelvora

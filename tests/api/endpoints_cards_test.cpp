/*
 * Checks the card endpoints of ApiService from both sides: the request a call puts on the wire,
 * and what the answer does to the returned records, the lastLookupAutoRedeemed flag and the cached
 * user. The first test hands a table to runCases, which gives each row a new ApiService and
 * expects one request that matches to the byte. The other tests register answers on the fake
 * server, call the methods and look at the results. Each test begins signed in as user 7 with
 * balance 1.0 and token tok-1, and the checks on the cache count from there.
 */
#include "tests/api/endpoints_fixture.h"

namespace pelvora {
namespace {

using test::await;
using test::EndpointCase;
using test::FakeResponse;

class CardEndpointsTest : public test::EndpointsTest {};

// Both numbers are exact in binary, so they print as 31.5 and 34.25 in a body and in a query
// alike. In the query the whole object travels as one JSON text, percent-encoded: the brace
// becomes %7B, the quote %22, the colon %3A and the comma %2C.
const Json kLocation = Json{{"latitude", 31.5}, {"longitude", 34.25}};
// The status text "available" is read as CardStatus::unused, which the list test below relies on.
// Several tests also expect the id c1 and the barcode B-1 from this record.
const Json kCard = Json{{"id", "c1"}, {"barcode", "B-1"}, {"value", 10.0}, {"status", "available"}};

// The expected bodies are compared as text, so the order of the keys and the form of the numbers
// count: a value given as 10 must arrive as 10.0 where the request holds a floating-point number.
// An id or barcode is encoded as one path segment, so "A/1 b" becomes A%2F1%20b and its slash does
// not split the path, while a space inside a query value becomes a plus sign.
TEST_F(CardEndpointsTest, EveryMethodSendsItsRequest)
{
    // The lookup rows need this answer because a lookup fails with a type error when the answer
    // has no "card". The other rows keep the default empty object, so they also show that those
    // methods accept an answer without any members.
    const FakeResponse card = FakeResponse::json({{"card", kCard}});
    // Whether a text is trimmed differs from method to method, so the rows pass padded texts on
    // purpose. A blank status is dropped from the card list's query and " used " is trimmed, but
    // the staff list sends " new" as it stands. For existing cards the id "  " is dropped while "
    // b" keeps its space. A request without fields may still send "{}", as delete does, whereas
    // marking a request as printed sends no body at all.
    runCases({
        {"lookup without options", "GET", "cards/A%2F1%20b", std::nullopt,
         [](ApiService& api) { await(api.getCardByBarcode("A/1 b")); }, card},
        {"lookup with auto-redeem and location", "GET",
         "cards/B-1?autoRedeem=1&location=%7B%22latitude%22%3A31.5%2C%22longitude%22%3A34.25%7D", std::nullopt,
         [](ApiService& api) { await(api.getCardByBarcode("B-1", true, kLocation)); }, card},
        {"redeem", "POST", "cards/c1/redeem", R"({"customerName":" Ali ","location":{"latitude":31.5,"longitude":34.25}})",
         [](ApiService& api) { await(api.redeemCard("c1", " Ali ", kLocation)); }},
        {"resell: confirmation, then location", "POST", "cards/c1/resell",
         R"({"securityPin":"1234","location":{"latitude":31.5,"longitude":34.25}})",
         [](ApiService& api) { await(api.resellCard("c1", kLocation, {.securityPin = " 1234 "})); }},
        {"resell with neither", "POST", "cards/c1/resell", "{}", [](ApiService& api) { await(api.resellCard("c1")); }},
        {"delete", "DELETE", "cards/c1", "{}", [](ApiService& api) { await(api.deleteCard("c1")); }},
        {"my cards", "GET", "cards?page=2&perPage=10&status=used", std::nullopt,
         [](ApiService& api) { await(api.getMyCards(2, 10, " used ")); }},
        {"my cards, blank status", "GET", "cards?page=1&perPage=10", std::nullopt,
         [](ApiService& api) { await(api.getMyCards(1, 10, "  ")); }},
        {"offline cache", "GET", "cards/offline-cache", std::nullopt, [](ApiService& api) { await(api.getOfflineCardCache()); }},
        {"offline redeems as given", "POST", "cards/offline-redeem", R"({"items":[{"barcode":" x ","amount":10}]})",
         [](ApiService& api) {
             // The items pass through unchanged: the barcode keeps its spaces and the integer 10
             // stays 10, not 10.0. Json::array makes the single object a list of one element.
             await(api.syncOfflineCardRedeems(Json::array({Json{{"barcode", " x "}, {"amount", 10}}})));
         }},
        {"auto-redeem preference", "PUT", "cards/auto-redeem-on-scan", R"({"enabled":true})",
         [](ApiService& api) { await(api.updateCardAutoRedeemOnScanPreference(true)); }},
        {"issue: empty lists and blank scope left out, empty details sent", "POST", "cards/issue",
         R"({"value":10.0,"quantity":2,"cardType":"standard","printDesign":{"theme":"dark"},"cardDetails":{},"customBarcode":"B1","otpCode":"99"})",
         [](ApiService& api) {
             // Shows which empty members survive when cards are issued. The two user lists are
             // empty and the scope is blank, so all three are left out, but an empty cardDetails
             // object that was given is still sent as {}. The custom barcode and the confirmation
             // code are trimmed, to "B1" and "99".
             await(api.issueCards({.value = 10,
                                   .quantity = 2,
                                   .cardType = "standard",
                                   .visibilityScope = " ",
                                   .printDesign = Json{{"theme", "dark"}},
                                   .cardDetails = Json::object(),
                                   .customBarcode = " B1 ",
                                   .confirmation = {.otpCode = " 99 "}}));
         }},
        {"issue: lists, untrimmed scope and dates", "POST", "cards/issue",
         R"({"value":10.5,"quantity":1,"cardType":"private","allowedUserIds":["5"],"allowedUserPhones":["970599"],)"
         R"("visibilityScope":" restricted ","printDesign":{},"validFrom":" 2025-01-01 "})",
         [](ApiService& api) {
             // Blankness decides whether the scope and the dates are sent, but what is sent is the
             // untrimmed text: " restricted " and " 2025-01-01 " keep their spaces, while the
             // validUntil of one space is left out. A printDesign that was not given still goes
             // out as {}, whereas cardDetails that was not given does not appear.
             await(api.issueCards({.value = 10.5,
                                   .quantity = 1,
                                   .cardType = "private",
                                   .allowedUserIds = {"5"},
                                   .allowedUserPhones = {"970599"},
                                   .visibilityScope = " restricted ",
                                   .validFrom = " 2025-01-01 ",
                                   .validUntil = " "}));
         }},
        {"usage report, defaults", "GET", "cards/usage-report?scope=all&page=1&perPage=20", std::nullopt,
         [](ApiService& api) { await(api.getMyIssuedCardUsageReport(20)); }},
        {"usage report, filters trimmed", "GET", "cards/usage-report?scope=mine&page=3&perPage=20&from=2025-01-01&query=ab",
         std::nullopt, [](ApiService& api) { await(api.getMyIssuedCardUsageReport(20, "mine", 3, " 2025-01-01 ", " ", " ab ")); }},
        {"my print requests", "GET", "cards/print-requests?page=1&perPage=12&compact=true", std::nullopt,
         [](ApiService& api) { await(api.getMyCardPrintRequests()); }},
        {"print request: empty details left out", "POST", "cards/print-requests",
         R"({"idempotencyKey":"k1","value":5.0,"quantity":3,"cardType":"standard","notes":"n","validFrom":"2025-02-01","localAuthMethod":"biometric"})",
         [](ApiService& api) {
             // Differs from issuing in two ways: the texts are trimmed, dates included, so "
             // 2025-02-01 " arrives as "2025-02-01", and an empty cardDetails object is left out
             // instead of being sent as {}.
             await(api.requestCardPrint({.idempotencyKey = " k1 ",
                                         .value = 5,
                                         .quantity = 3,
                                         .cardType = "standard",
                                         .notes = " n ",
                                         .validFrom = " 2025-02-01 ",
                                         .validUntil = " ",
                                         .cardDetails = Json::object(),
                                         .confirmation = {.localAuthMethod = " biometric "}}));
         }},
        {"print request with lists and details", "POST", "cards/print-requests",
         R"({"idempotencyKey":"k1","value":5.0,"quantity":3,"cardType":"private","notes":"","allowedUserIds":["5"],)"
         R"("allowedUserPhones":["970599"],"validUntil":"2025-03-01","cardDetails":{"title":"T"}})",
         [](ApiService& api) {
             // Notes are sent even when nothing was given, as an empty text, while the unset
             // validFrom is dropped. The lists come after the notes and before the dates, and the
             // details come last.
             await(api.requestCardPrint({.idempotencyKey = "k1",
                                         .value = 5,
                                         .quantity = 3,
                                         .cardType = "private",
                                         .allowedUserIds = {"5"},
                                         .allowedUserPhones = {"970599"},
                                         .validUntil = "2025-03-01",
                                         .cardDetails = Json{{"title", "T"}}}));
         }},
        {"existing cards: blank ids dropped, default notes", "POST", "cards/print-requests/existing",
         R"({"idempotencyKey":"k2","cardIds":["a"," b"],"notes":"طلب طباعة من شاشة إنشاء البطاقة"})",
         [](ApiService& api) { await(api.requestExistingCardsPrint({"a", "  ", " b"}, " k2 ")); }},
        {"existing cards: blank notes left out", "POST", "cards/print-requests/existing",
         R"({"idempotencyKey":"k2","cardIds":[],"otpCode":"1"})",
         [](ApiService& api) { await(api.requestExistingCardsPrint({}, "k2", " ", {.otpCode = "1"})); }},
        {"subscription renewal", "POST", "cards/c1/subscription/renew", R"({"durationDays":30})",
         [](ApiService& api) { await(api.renewSubscriptionCard("c1", 30)); }},
        {"prefetch transfer codes", "POST", "wallet/temporary-transfer-code/prefetch", R"({"deviceId":"dev-9","count":5})",
         [](ApiService& api) { await(api.prefetchTemporaryTransferCodes(5, "dev-9")); }},
        {"transfer code", "POST", "wallet/temporary-transfer-code", R"({"amount":25.0,"securityPin":"12"})",
         [](ApiService& api) { await(api.createTemporaryTransferCode(25, {.otpCode = " ", .securityPin = " 12 "})); }},
        {"redeem transfer code as read", "POST", "wallet/temporary-transfer-code/redeem", R"({"payload":" QR "})",
         [](ApiService& api) { await(api.redeemTemporaryTransferCode(" QR ")); }},
        {"staff print requests: status as given", "GET",
         "admin/card-print-requests?status=all&page=2&perPage=8&compact=false&q=x", std::nullopt,
         [](ApiService& api) { await(api.getCardPrintRequests("all", 2, " x ")); }},
        {"staff print requests: blank q", "GET", "admin/card-print-requests?status=+new&page=1&perPage=8&compact=false",
         std::nullopt, [](ApiService& api) { await(api.getCardPrintRequests(" new", 1, " ")); }},
        {"approve", "POST", "admin/card-print-requests/r%201/approve", "{}",
         [](ApiService& api) { await(api.approveCardPrintRequest("r 1")); }},
        {"start", "POST", "admin/card-print-requests/r1/start", R"({"notes":"go"})",
         [](ApiService& api) { await(api.startCardPrintRequest("r1", " go ")); }},
        {"ready", "POST", "admin/card-print-requests/r1/ready", "{}", [](ApiService& api) { await(api.readyCardPrintRequest("r1")); }},
        {"complete", "POST", "admin/card-print-requests/r1/complete", "{}",
         [](ApiService& api) { await(api.completeCardPrintRequest("r1", "  ")); }},
        {"reject", "POST", "admin/card-print-requests/r1/reject", R"({"notes":"bad"})",
         [](ApiService& api) { await(api.rejectCardPrintRequest("r1", "  bad ")); }},
        {"override status", "POST", "admin/card-print-requests/r1/override-status", R"({"status":"printed"})",
         [](ApiService& api) { await(api.overrideCardPrintRequestStatus("r1", " printed ", " ")); }},
        {"mark printed: no body", "POST", "admin/card-print-requests/r1/printed", std::nullopt,
         [](ApiService& api) { await(api.markCardPrintRequestPrinted("r1")); }},
    });
}

// A 404 on a lookup is an ordinary result, no card, and not an exception. It must still clear the
// flag of an earlier lookup, and a token that arrives with it must not replace the stored one.
TEST_F(CardEndpointsTest, LookupOf404GivesNoneAndRotatesNothing)
{
    server->on("GET", "/cards/X", FakeResponse::jsonText(R"({"message":"gone"})", 404).withHeader("x-auth-token", "tok-2"));
    ApiService api;
    // Set by hand so that the check after the call proves a reset; on a new ApiService a false
    // flag could simply be its initial value.
    api.lastLookupAutoRedeemed = true;
    EXPECT_EQ(await(api.getCardByBarcode("X")), std::nullopt);
    EXPECT_FALSE(api.lastLookupAutoRedeemed);
    // Comes before the token is read, so that a token stored by work still running in the
    // background would show up in the check instead of arriving after it.
    ASSERT_TRUE(detachedWorkDone());
    EXPECT_EQ(SessionStore::cachedToken(), QStringLiteral("tok-1"));
}

// One successful lookup has effects in three places: the returned card, the flag on the ApiService
// and the cached user. The attendance scan stands beside the card in the answer but ends up inside
// the card's details.
TEST_F(CardEndpointsTest, LookupPatchesTheUserAndKeepsTheAttendanceScanInTheDetails)
{
    // Registered by path alone, although the call adds ?autoRedeem=1. The balance is an integer
    // here so that its conversion can be seen in the cache.
    server->on("GET", "/cards/B-1",
               FakeResponse::json({{"card", Json{{"id", "c1"}, {"barcode", "B-1"}, {"details", Json{{"title", "T"}}}}},
                                   {"autoRedeemed", true},
                                   {"attendanceScan", Json{{"action", "in"}}},
                                   {"balance", 40},
                                   {"user", Json{{"cardAutoRedeemOnScanEnabled", true}}}}));
    ApiService api;
    const std::optional<VirtualCard> card = await(api.getCardByBarcode("B-1", true));
    // Stops the test when no card came back, since the lines below dereference the optional.
    ASSERT_TRUE(card);
    EXPECT_EQ(card->barcode, "B-1");
    // The scan is added to the details already there; "title" has to survive next to it.
    EXPECT_EQ(card->details, (Json{{"title", "T"}, {"attendanceScan", Json{{"action", "in"}}}}));
    EXPECT_TRUE(api.lastLookupAutoRedeemed);
    EXPECT_EQ(cachedUser()["balance"], Json(40.0));
    // Needed besides the comparison above, because the JSON library treats the integer 40 and 40.0
    // as equal. Only this check shows that the balance is stored as a floating-point number.
    EXPECT_TRUE(cachedUser()["balance"].is_number_float());
    EXPECT_EQ(cachedUser()["cardAutoRedeemOnScanEnabled"], Json(true));

    // Only the boolean true counts, and a refused lookup leaves the flag cleared.
    server->on("GET", "/cards/B-2", FakeResponse::json({{"card", kCard}, {"autoRedeemed", "true"}}));
    // The flag is still true from the B-1 lookup, so the false below also proves that a later
    // lookup overwrites it.
    await(api.getCardByBarcode("B-2"));
    EXPECT_FALSE(api.lastLookupAutoRedeemed);
    // Raised again because the B-2 lookup has just cleared it. The 422 below throws, unlike the
    // 404 that gives no card, so the flag has to be cleared on the way to the exception as well.
    api.lastLookupAutoRedeemed = true;
    server->on("GET", "/cards/B-3", FakeResponse::json({{"message", "used"}}, 422));
    EXPECT_THROW(await(api.getCardByBarcode("B-3")), ApiException);
    EXPECT_FALSE(api.lastLookupAutoRedeemed);
}

// The steps share one cached user and build on each other: the balance goes from 1.0 to 12.0 on
// delete, stays there on resell and becomes 5.5 on issue. Moving or removing a step changes what
// the later checks must expect.
TEST_F(CardEndpointsTest, AnswersBecomeRecordsAndPatchTheCachedUser)
{
    ApiService api;
    server->on("GET", "/cards",
               FakeResponse::json({{"cards", Json::array({kCard})}, {"pagination", Json{{"page", 2}}}}));
    const CardListPage page = await(api.getMyCards(2, 10));
    // An assertion rather than an expectation, because first() on an empty list is not allowed.
    ASSERT_EQ(page.cards.size(), 1);
    EXPECT_EQ(page.cards.first().id, "c1");
    EXPECT_EQ(page.cards.first().status, CardStatus::unused);
    EXPECT_EQ(page.pagination, (Json{{"page", 2}}));
    // The answer carries no summary; the page then holds an empty object, not a null.
    EXPECT_EQ(page.summary, Json::object());

    server->on("GET", "/cards/offline-cache",
               FakeResponse::json({{"cards", Json::array({kCard, kCard})}, {"generatedAt", "t"}}));
    const OfflineCardCache cache = await(api.getOfflineCardCache());
    // The same card is listed twice and both entries stay, so the cache does not merge duplicates.
    EXPECT_EQ(cache.cards.size(), 2);
    EXPECT_EQ(cache.settings, Json::object());
    // The record keeps the whole answer beside its typed members, which is how callers reach a
    // member such as "generatedAt".
    EXPECT_EQ(cache.object["generatedAt"], Json("t"));

    // Delete: the balance, then the trial amounts, the remaining amount as the available one.
    server->on("DELETE", "/cards/c1",
               FakeResponse::json({{"balance", 12}, {"balanceOwnerId", "7"}, {"trialCardsLimit", 50},
                                   {"trialCardsRemainingAmount", 20.5}}));
    // The owner id arrives as the text "7" while the signed-in user's id is the number 7. They
    // have to count as the same account, or the balance would stay at 1.0.
    await(api.deleteCard("c1"));
    EXPECT_EQ(cachedUser()["balance"], Json(12.0));
    EXPECT_EQ(cachedUser()["trialCardsLimit"], Json(50.0));
    EXPECT_EQ(cachedUser()["trialCardsAvailableAmount"], Json(20.5));
    // The remaining amount is stored only under the other name; a second copy under its own name
    // would show up here.
    EXPECT_FALSE(cachedUser().contains("trialCardsRemainingAmount"));

    // A balance of another account stays out of the signed-in user's record.
    server->on("POST", "/cards/c1/resell", FakeResponse::json({{"balance", 99}, {"balanceOwnerId", 8}}));
    // Owner 8 is not user 7, so the 99 is ignored and the 12.0 from the delete remains.
    await(api.resellCard("c1"));
    EXPECT_EQ(cachedUser()["balance"], Json(12.0));

    server->on("POST", "/cards/c1/subscription/renew",
               FakeResponse::json({{"card", kCard}, {"availablePrintingBalance", 3}, {"other", 1}}));
    const CardAnswer renewed = await(api.renewSubscriptionCard("c1", 30));
    ASSERT_TRUE(renewed.card);
    EXPECT_EQ(renewed.card->barcode, "B-1");
    EXPECT_EQ(renewed.object["other"], Json(1));
    // Patched from the top level of the answer, while the unrelated "other" is only reachable
    // through the returned object.
    EXPECT_EQ(cachedUser()["availablePrintingBalance"], Json(3.0));

    server->on("POST", "/cards/issue", FakeResponse::json({{"cards", Json::array({kCard})}, {"balance", 5.5}}));
    // This answer names no owner, so its balance is taken as the signed-in user's.
    EXPECT_EQ(await(api.issueCards({.value = 1, .quantity = 1, .cardType = "standard"})).size(), 1);
    EXPECT_EQ(cachedUser()["balance"], Json(5.5));

    // A print request replaces the whole cached user.
    server->on("POST", "/cards/print-requests", FakeResponse::json({{"user", Json{{"id", 7}, {"username", "new"}}}}));
    // Kept last because it wipes the values built up so far. The check compares the whole object,
    // so a leftover balance or trial amount would fail it.
    await(api.requestCardPrint({.idempotencyKey = "k"}));
    EXPECT_EQ(cachedUser(), (Json{{"id", 7}, {"username", "new"}}));
}

// An absent member and a member of the wrong type are different cases: a list answer without
// "cards" is accepted by the request table above, but "cards" as a text, as an object or with a
// number among its entries must raise ResponseTypeError.
TEST_F(CardEndpointsTest, MembersOfTheWrongTypeFailWithATypeError)
{
    // A failing row is traced by its position counted from 0, so the first card list is 0 and the
    // redeem row is 7. The lookup fails without its card, and also when the details are a text
    // while an attendance scan is there to be added. The redeem row answers with valid JSON that
    // is a list instead of an object.
    expectTypeErrors({
        {"GET", "/cards", FakeResponse::json({{"cards", "x"}}), [](ApiService& api) { await(api.getMyCards(1, 1)); }},
        {"GET", "/cards", FakeResponse::json({{"cards", Json::array({1})}}), [](ApiService& api) { await(api.getMyCards(1, 1)); }},
        {"GET", "/cards", FakeResponse::json({{"pagination", Json::array()}}), [](ApiService& api) { await(api.getMyCards(1, 1)); }},
        {"GET", "/cards/offline-cache", FakeResponse::json({{"settings", "x"}}),
         [](ApiService& api) { await(api.getOfflineCardCache()); }},
        {"GET", "/cards/B", FakeResponse::json({{"ok", true}}), [](ApiService& api) { await(api.getCardByBarcode("B")); }},
        {"GET", "/cards/B", FakeResponse::json({{"card", Json{{"details", "x"}}}, {"attendanceScan", Json::object()}}),
         [](ApiService& api) { await(api.getCardByBarcode("B")); }},
        {"POST", "/cards/issue", FakeResponse::json({{"cards", Json::object()}}),
         [](ApiService& api) { await(api.issueCards({.cardType = "standard"})); }},
        {"POST", "/cards/c/redeem", FakeResponse::jsonText("[1]"), [](ApiService& api) { await(api.redeemCard("c", "n")); }},
    });
}

} // namespace
} // namespace pelvora

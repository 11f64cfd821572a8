/*
 * Checks the balance, transfer, top-up and withdrawal calls of ApiService against a scripted
 * server. A table pins the requests, including which filters and optional fields are left out. The
 * other tests follow answers into the cached user, where a full user object replaces the entry and
 * a lone balance patches one member, and follow lists into the CSV files handed to the fake saver.
 * Several checks depend on the cached user having id 7 and on the values left by the calls before
 * them.
 */
#include "tests/api/endpoints_fixture.h"

namespace pelvora {
namespace {

using test::await;
using test::EndpointCase;
using test::FakeResponse;

class WalletEndpointsTest : public test::EndpointsTest {};

// Shared by the transfer and the withdrawal rows, which expect this object unchanged inside their
// bodies.
const Json kLocation = Json{{"latitude", 31.5}};

// Query texts and path segments are encoded differently. In a query a space turns into a plus, as
// in 0599+1, while a slash in a path id turns into %2F, as in t%2F1.
TEST_F(WalletEndpointsTest, EveryMethodSendsItsRequest)
{
    // The filter value "all" is left out of the query, and the comparison is case-sensitive: "All"
    // is sent. An empty date filter is sent as dateFilter=, and so is an empty country code,
    // whereas a blank search text is dropped. User search keeps its spaces, so " sa " becomes
    // q=+sa+. An approval without an image sends an explicit null, and a rejection with blank
    // notes sends {}.
    runCases({
        {"balance: 'all' and no debt filter left out", "GET", "balance/me?page=2&perPage=8", std::nullopt,
         [](ApiService& api) { await(api.getMyBalance("all", 2, false)); }},
        {"balance: filters", "GET", "balance/me?locationFilter=All&page=1&perPage=8&printingDebtOnly=true", std::nullopt,
         [](ApiService& api) { await(api.getMyBalance("All", 1, true)); }},
        {"transactions: filters", "GET", "transactions/me?locationFilter=near&q=q&printingDebtOnly=true&page=3&perPage=10",
         std::nullopt, [](ApiService& api) { await(api.getMyTransactions("near", " q ", "all", true, 3)); }},
        {"transactions: an empty date filter is sent", "GET", "transactions/me?dateFilter=&page=1&perPage=10", std::nullopt,
         [](ApiService& api) { await(api.getMyTransactions("all", " ", "", false, 1)); }},
        {"transfer: one confirmation field after the location", "POST", "wallet/transfer",
         R"({"recipientId":5,"amount":12.5,"notes":"","location":{"latitude":31.5},"securityPin":"12"})",
         [](ApiService& api) {
             // One confirmation field goes out even when several are filled in. The blank otpCode
             // does not count, the PIN " 12 " is trimmed and sent, and "bio" is dropped because
             // the PIN comes first. The designated initializers have to follow the declaration
             // order of the struct's members, or this does not compile.
             await(api.transferBalance(5, 12.5, "", kLocation, {.otpCode = " ", .securityPin = " 12 ", .localAuthMethod = "bio"}));
         }},
        {"staff top-up", "POST", "wallet/topup", R"({"userId":"u1","amount":10.0,"notes":" n ","localAuthMethod":"pin"})",
         [](ApiService& api) { await(api.topUpUser("u1", 10, " n ", std::nullopt, {.localAuthMethod = " pin "})); }},
        {"sub-user transfer", "POST", "sub-users/s1/balance-transfer", R"({"direction":"to_sub","amount":5.0,"notes":"n"})",
         [](ApiService& api) { await(api.transferSubUserBalance("s1", "to_sub", 5, " n ")); }},
        {"phone lookup with invitation", "GET", "users/lookup-by-phone?phone=0599+1&countryCode=970&invite=1", std::nullopt,
         [](ApiService& api) { await(api.lookupUserByPhone("0599 1", "970", true)); }},
        {"phone lookup", "GET", "users/lookup-by-phone?phone=0599&countryCode=", std::nullopt,
         [](ApiService& api) { await(api.lookupUserByPhone("0599", "")); }},
        {"user search as given", "GET", "users?q=+sa+", std::nullopt, [](ApiService& api) { await(api.searchUsers(" sa ")); }},
        {"top-up settings", "GET", "app/topup-request-settings", std::nullopt,
         [](ApiService& api) { await(api.getTopupRequestSettings()); }},
        {"top-up options", "GET", "wallet/topup-request/options", std::nullopt,
         [](ApiService& api) { await(api.getTopupRequestOptions()); }},
        {"top-up request", "POST", "wallet/topup-request",
         R"({"amount":20.0,"paymentMethodId":3,"senderName":"Sam","senderPhone":"0599","transferReference":"R1","notes":"n"})",
         [](ApiService& api) { await(api.requestTopup(20, 3, " Sam ", " 0599 ", " R1 ", " n ", " ")); }},
        {"top-up request with time", "POST", "wallet/topup-request",
         R"({"amount":20.5,"paymentMethodId":"m","senderName":"","senderPhone":"","transferReference":"","notes":"","transferredAt":"2025-01-01 10:00"})",
         [](ApiService& api) { await(api.requestTopup(20.5, "m", "", "", "", "", " 2025-01-01 10:00 ")); }},
        {"withdrawal options", "GET", "wallet/withdrawal/options", std::nullopt,
         [](ApiService& api) { await(api.getWithdrawalRequestOptions()); }},
        {"withdrawal: blank bank left out, agreement always", "POST", "wallet/withdrawal",
         R"({"amount":50.0,"destinationType":"bank","destinationAccount":"IBAN","accountHolderName":"Sam","notes":"n","agreementAccepted":true})",
         [](ApiService& api) { await(api.requestWithdrawal(50, "bank", "IBAN", "Sam", "n", "  ")); }},
        {"withdrawal with bank, location and confirmation", "POST", "wallet/withdrawal",
         R"({"amount":50.0,"destinationType":"bank","destinationAccount":"IBAN","accountHolderName":"Sam","notes":"",)"
         R"("agreementAccepted":true,"bankName":"B","location":{"latitude":31.5},"otpCode":"1"})",
         [](ApiService& api) { await(api.requestWithdrawal(50, "bank", "IBAN", "Sam", "", " B ", kLocation, {.otpCode = "1"})); }},
        {"top-up requests: absent, 'all' and blank filters left out", "GET", "admin/topup-requests?page=1&perPage=8",
         std::nullopt, [](ApiService& api) { await(api.getTopupRequests(1, std::nullopt, " all ", "")); }},
        {"top-up requests: filters", "GET", "admin/topup-requests?page=2&perPage=8&status=pending&accountingStatus=settled&q=x",
         std::nullopt, [](ApiService& api) { await(api.getTopupRequests(2, " pending ", "settled", " x ")); }},
        {"top-up report", "GET", "admin/topup-requests/report?period=day", std::nullopt,
         [](ApiService& api) { await(api.getTopupRequestsReport(" day ")); }},
        {"top-up report without period", "GET", "admin/topup-requests/report", std::nullopt,
         [](ApiService& api) { await(api.getTopupRequestsReport()); }},
        {"approve top-up: null image sent", "POST", "admin/topup-requests/t%2F1/approve", R"({"approvalImageBase64":null})",
         [](ApiService& api) { await(api.approvePendingTopupRequest("t/1", std::nullopt)); }},
        {"approve top-up with image", "POST", "admin/topup-requests/t1/approve", R"({"approvalImageBase64":" I ","otpCode":"1"})",
         [](ApiService& api) { await(api.approvePendingTopupRequest("t1", " I ", {.otpCode = "1"})); }},
        {"reject top-up: blank notes", "POST", "admin/topup-requests/t1/reject", "{}",
         [](ApiService& api) { await(api.rejectPendingTopupRequest("t1", " ")); }},
        {"follow-up edit", "POST", "admin/topup-requests/t1/follow-up", R"({"deliveryStatus":"delivered","checked":true})",
         [](ApiService& api) { await(api.updateTopupFollowUp("t1", "delivered", true)); }},
        {"accounting settlement", "POST", "admin/topup-requests/t1/follow-up",
         R"({"deliveryStatus":"delivered","checked":false,"accountingStatus":"settled","profitRate":0.05,"profitAmount":2.0})",
         [](ApiService& api) { await(api.updateTopupFollowUp("t1", "delivered", false, "settled", 0.05, 2)); }},
        {"delete top-up", "DELETE", "admin/topup-requests/t1", std::nullopt, [](ApiService& api) { await(api.deleteTopupRequest("t1")); }},
        {"withdrawals", "GET", "admin/withdrawals?page=1&perPage=8", std::nullopt,
         [](ApiService& api) { await(api.getWithdrawalRequests(1, "all", " ")); }},
        {"withdrawals filtered", "GET", "admin/withdrawals?page=1&perPage=8&status=paid&q=a", std::nullopt,
         [](ApiService& api) { await(api.getWithdrawalRequests(1, "paid ", "a")); }},
        {"approve withdrawal", "POST", "admin/withdrawals/w1/approve", R"({"approvalImageBase64":"IMG","notes":"ok","otpCode":"1"})",
         [](ApiService& api) { await(api.approvePendingWithdrawalRequest("w1", "IMG", " ok ", {.otpCode = "1"})); }},
        {"reject withdrawal", "POST", "admin/withdrawals/w1/reject", R"({"notes":"no"})",
         [](ApiService& api) { await(api.rejectPendingWithdrawalRequest("w1", " no ", " ")); }},
    });
}

// Three answers in turn show where the user of a balance page comes from: the answer itself, the
// cached user when the answer has none, and an empty object when there is no cached user either.
TEST_F(WalletEndpointsTest, BalanceReplacesOrPatchesTheCachedUser)
{
    ApiService api;
    // The second entry is a text, not an object, to show that the statement's entries are passed
    // on as they are. A wrong type for the statement as a whole is an error, as the last test of
    // this suite shows.
    const Json statement = Json::array({Json{{"id", 1}, {"amount", 10.0}}, "not converted"});
    server->on("GET", "/balance/me",
               FakeResponse::json({{"user", Json{{"id", 7}, {"username", "me2"}, {"balance", 30}}},
                                   {"statement", statement},
                                   {"balance", 30},
                                   {"pagination", Json{{"page", 1}}}}));
    BalancePage page = await(api.getMyBalance("all", 1, false));
    EXPECT_EQ(page.user, (Json{{"id", 7}, {"username", "me2"}, {"balance", 30}}));
    // A user in the answer replaces the cached one completely, so the new name "me2" must be there
    // along with the balance.
    EXPECT_EQ(cachedUser(), page.user);
    EXPECT_EQ(page.transactions, statement);
    EXPECT_EQ(page.balance, Json(30));
    EXPECT_EQ(page.pagination, (Json{{"page", 1}}));
    // The answer had no summary; the page then holds an empty object, so a caller can read members
    // from it without a null check.
    EXPECT_EQ(page.summary, Json::object());

    // No user this time, just a balance and a foreign owner id: the cached user has id 7, the
    // answer names 99.
    server->on("GET", "/balance/me", FakeResponse::json({{"balance", 12}, {"balanceOwnerId", 99}}));
    page = await(api.getMyBalance("all", 1, false));
    // No owner check on this path.
    EXPECT_EQ(cachedUser()["balance"], Json(12.0));
    // The page reports the cached user after the patch, so both show 12.0 and not the earlier 30.
    EXPECT_EQ(page.user, cachedUser());
    // A missing statement becomes an empty list.
    EXPECT_EQ(page.transactions, Json::array());

    // The copy in memory and the stored entries are both removed. If one stayed, a user could
    // still be found and the empty case below would not be tested.
    SessionStore::resetMemoryForTesting();
    fakes.secureStorage->entries.clear();
    server->on("GET", "/balance/me", FakeResponse::json(Json::object()));
    page = await(api.getMyBalance("all", 1, false));
    EXPECT_EQ(page.user, Json::object());
    // Without a balance in the answer the result is nullopt, which a caller can tell apart from a
    // real balance of zero.
    EXPECT_EQ(page.balance, std::nullopt);
}

// A transfer answer can speak of another person's balance, so its owner id decides whether the
// cached user is patched.
TEST_F(WalletEndpointsTest, TransfersPatchOnlyTheirOwnBalance)
{
    ApiService api;
    // Owner 8 is not the cached user 7, so 50 must not be written and the balance stays at 1.0.
    server->on("POST", "/wallet/transfer", FakeResponse::json({{"balance", 50}, {"balanceOwnerId", 8}}));
    await(api.transferBalance(5, 1));
    EXPECT_EQ(cachedUser()["balance"], Json(1.0));
    // The same answer with the owner given as the text "7" does match the numeric id 7. The ids
    // are therefore not compared by their JSON type.
    server->on("POST", "/wallet/transfer", FakeResponse::json({{"balance", 50}, {"balanceOwnerId", "7"}}));
    await(api.transferBalance(5, 1));
    EXPECT_EQ(cachedUser()["balance"], Json(50.0));

    // The answer to a staff top-up names no owner, and its 80 must not reach the cache, which
    // keeps the 50.0 of the transfer before it.
    server->on("POST", "/wallet/topup", FakeResponse::json({{"balance", 80}}));
    await(api.topUpUser(5, 1, ""));
    EXPECT_EQ(cachedUser()["balance"], Json(50.0));

    // This answer brings two results: the list of sub-users, which the call returns, and the
    // current user, which goes to the cache.
    server->on("POST", "/sub-users/s1/balance-transfer",
               FakeResponse::json({{"subUsers", Json::array({Json{{"id", "s1"}}})},
                                   {"currentUser", Json{{"id", 7}, {"balance", 45}}}}));
    EXPECT_EQ(await(api.transferSubUserBalance("s1", "to_sub", 5, "")), (JsonRecords{Json{{"id", "s1"}}}));
    // The comparison covers the whole object, so the old cached user must be replaced and not
    // merged: nothing but id and balance may remain.
    EXPECT_EQ(cachedUser(), (Json{{"id", 7}, {"balance", 45}}));
}

// An unknown number is an ordinary result of this lookup, so a 404 with a JSON object is returned
// to the caller and not raised.
TEST_F(WalletEndpointsTest, PhoneLookupReturnsThe404Body)
{
    ApiService api;
    // The 404 also carries a new token in its header, which has to be taken over just as from a
    // successful answer.
    server->on("GET", "/users/lookup-by-phone",
               FakeResponse::json({{"found", false}, {"inviteSent", true}}, 404).withHeader("x-auth-token", "tok-2"));
    EXPECT_EQ(await(api.lookupUserByPhone("0599", "970", true)), (Json{{"found", false}, {"inviteSent", true}}));
    // Waits because the token may be stored a little after the call has returned its result.
    ASSERT_TRUE(test::waitUntil([] { return SessionStore::cachedToken() == QStringLiteral("tok-2"); }));

    // Valid JSON is not enough: a list in a 404 is refused because the caller expects an object.
    server->on("GET", "/users/lookup-by-phone", FakeResponse::jsonText("[]", 404));
    EXPECT_THROW(await(api.lookupUserByPhone("0599", "970")), ResponseTypeError);
    // A 404 whose body is a web page, not JSON, fails with the same type error and not with an
    // ApiException.
    server->on("GET", "/users/lookup-by-phone", FakeResponse::bytes("<html>", "text/html", 404));
    EXPECT_THROW(await(api.lookupUserByPhone("0599", "970")), ResponseTypeError);
    // The exception made for 404 does not extend to 422, which is raised as an ordinary refusal.
    server->on("GET", "/users/lookup-by-phone", FakeResponse::json({{"message", "Invalid number"}}, 422));
    EXPECT_THROW(await(api.lookupUserByPhone("0599", "970")), ApiException);
}

// Covers the content of the ledger file and the choice of its name: the user name first, then the
// id, and the word "my" when nobody is cached. It also fixes which failures are returned and which
// are thrown.
TEST_F(WalletEndpointsTest, LedgerExportIsSavedUnderTheCustomersSafeName)
{
    ApiService api;
    const Json transactions = Json::array({Json{{"id", 1}, {"amount", 10.0}, {"description", "a \"b\", c"}}});
    EXPECT_TRUE(await(api.exportMyTransactionsCsv(transactions)).isSaved());
    ASSERT_EQ(fakes.fileSaver->saves.size(), 1);
    // Takes a copy of the first save, which the checks below read; the ASSERT above makes sure
    // that it exists.
    const auto save = fakes.fileSaver->saves.first();
    EXPECT_EQ(save.name, "customer_me_transactions");
    EXPECT_EQ(save.extension, "csv");
    EXPECT_EQ(save.mimeType, "text/csv");
    // Here the id is bare, unlike in the payments export. The description and nearest_branch are
    // written in quotes, so a missing branch gives "" while a missing type or fee gives nothing
    // between the commas. The comma inside the description stays within its quotes and does not
    // start a new column.
    EXPECT_EQ(save.bytes, "\xEF\xBB\xBFid,type,amount,fee,description,location_status,nearest_branch,created_at\n"
                          "1,,10.0,,\"a \"\"b\"\", c\",,\"\",\n");

    // Removes the user from memory and from storage, so the name has to be built without one.
    SessionStore::resetMemoryForTesting();
    fakes.secureStorage->entries.clear();
    await(api.exportMyTransactionsCsv(Json::array()));
    EXPECT_EQ(fakes.fileSaver->saves.last().name, "customer_my_transactions");
    // An empty list still produces a file, with the byte order mark and the header line.
    EXPECT_EQ(fakes.fileSaver->saves.last().bytes,
              "\xEF\xBB\xBFid,type,amount,fee,description,location_status,nearest_branch,created_at\n");

    // The user name becomes part of a file name, so its dots and slashes are replaced by
    // underscores. For example etc/x turns into etc_x, and nothing is left that could lead to
    // another directory.
    await(api.exportCustomerTransactionsCsv(Json{{"username", "../../etc/x"}}, Json::array()));
    EXPECT_EQ(fakes.fileSaver->saves.last().name, "customer_____etc_x_transactions");
    // A null user name is treated as missing, and the id 42 takes its place.
    await(api.exportCustomerTransactionsCsv(Json{{"username", nullptr}, {"id", 42}}, Json::array()));
    EXPECT_EQ(fakes.fileSaver->saves.last().name, "customer_42_transactions");

    // The saver's failure is the caller's to show; a broken list saves nothing.
    fakes.fileSaver->answer = platform::FileSaveResult::Status::Failed;
    EXPECT_TRUE(await(api.exportMyTransactionsCsv(Json::array())).isFailed());
    // Counted after the failed save, so the comparison below holds whether or not the fake records
    // such an attempt.
    const auto saves = fakes.fileSaver->saves.size();
    // The text "x" is not a transaction object. The list must be checked before the saver is
    // called, or a broken file would be recorded.
    EXPECT_THROW(await(api.exportMyTransactionsCsv(Json::array({"x"}))), ResponseTypeError);
    EXPECT_EQ(fakes.fileSaver->saves.size(), saves);
}

TEST_F(WalletEndpointsTest, MembersOfTheWrongTypeFailWithATypeError)
{
    // An absent member is accepted, as the empty balance answer above shows, but a present one of
    // the wrong type is an error. The rows cover a text or an object where a list belongs, a
    // number inside a list of users, and a list where the pagination object belongs.
    expectTypeErrors({
        {"GET", "/users", FakeResponse::json({{"users", "x"}}), [](ApiService& api) { await(api.searchUsers("a")); }},
        {"GET", "/users", FakeResponse::json({{"users", Json::array({1})}}), [](ApiService& api) { await(api.searchUsers("a")); }},
        {"POST", "/sub-users/s/balance-transfer", FakeResponse::json({{"subUsers", Json::object()}}),
         [](ApiService& api) { await(api.transferSubUserBalance("s", "to_sub", 1, "")); }},
        {"GET", "/app/topup-request-settings", FakeResponse::json({{"topupRequest", "x"}}),
         [](ApiService& api) { await(api.getTopupRequestSettings()); }},
        {"GET", "/balance/me", FakeResponse::json({{"pagination", Json::array()}}),
         [](ApiService& api) { await(api.getMyBalance("all", 1, false)); }},
        {"GET", "/balance/me", FakeResponse::json({{"statement", Json::object()}}),
         [](ApiService& api) { await(api.getMyBalance("all", 1, false)); }},
    });
}

} // namespace
} // namespace pelvora

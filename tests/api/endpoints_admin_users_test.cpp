/*
 * Checks the ApiService calls that manage users: accounts, balances, permissions, devices,
 * registrations and verifications. A table fixes the requests, with its expected phone number
 * worked out by the same PhoneNumberService that the program has. The other tests follow behaviour
 * that takes more than one step, namely the repeat of a refused OTP request as GET and the saving
 * of a verification file under a cleaned name. They read the fake server's recorded requests and
 * the fake saver's list, both of which grow with each call.
 */
#include "tests/api/endpoints_fixture.h"

#include "app/auth/phone_number_service.h"

namespace pelvora {
namespace {

using test::await;
using test::EndpointCase;
using test::FakeResponse;

class AdminUserEndpointsTest : public test::EndpointsTest {};

// The flags that come before canManageUsers in the body. The text ends with a comma so that a row
// can put canManageUsers next, with either value, and then add kFlagsRest.
const QByteArray kFlagsOff =
    R"("canIssueCards":false,"canIssueSubShekelCards":false,"canIssueHighValueCards":false,"canIssuePrivateCards":false,)"
    R"("canIssueSingleUseTickets":false,"canIssueAppointmentTickets":false,"canIssueQueueTickets":false,)"
    R"("canReadOwnPrivateCardsOnly":false,"canResellCards":false,"canRequestCardPrinting":false,)"
    R"("canManageCardPrintRequests":false,"canOfflineCardScan":false,"canManageDebtBook":false,)";
// The flags after canManageUsers, without a comma or brace at the end: each row goes on with its
// own extra member and then closes the object.
const QByteArray kFlagsRest =
    R"("canFinanceTopup":false,"canUsePrepaidMultipayCards":false,"canAcceptPrepaidMultipayPayments":false,)"
    R"("canUsePrepaidMultipayNfc":false)";

TEST_F(AdminUserEndpointsTest, EveryMethodSendsItsRequest)
{
    // Worked out, not written by hand, so the rows below test that the number passes through
    // normalization with its country code, whatever form that gives. The rows pass both parts with
    // spaces around them, and the result must be the same.
    const QByteArray normalized = PhoneNumberService::normalize("970", "0599123456").toUtf8();
    // Rules that differ between rows are easy to break here. The ledger filter is compared
    // untrimmed: "all" sends no query, but " all" is sent as +all. A username is trimmed and put
    // in lower case, so " SaMir " becomes samir, while the full name keeps its capitals. Blank
    // notes are dropped from a review, leaving {}, yet a blank rejection reason is sent as empty
    // text. Confirming without OTP sends no body at all, which is not the same as {}.
    runCases({
        {"dashboard", "GET", "admin/dashboard?period=week", std::nullopt, [](ApiService& api) { await(api.getAdminDashboard("week")); }},
        {"customers: defaults", "GET", "admin/customers?page=1&perPage=20&sort=newest", std::nullopt,
         [](ApiService& api) { await(api.getAdminCustomers(1, 20, " ")); }},
        {"customers: summary and search", "GET",
         "admin/customers?page=2&perPage=10&sort=balance&includeFinancialSummary=true&q=sam", std::nullopt,
         [](ApiService& api) { await(api.getAdminCustomers(2, 10, " sam ", "balance", true)); }},
        {"customer ledger: 'all' sends no query", "GET", "admin/customers/c1/transactions", std::nullopt,
         [](ApiService& api) { await(api.getAdminCustomerTransactions("c1", "all")); }},
        {"customer ledger filtered", "GET", "admin/customers/c1/transactions?locationFilter=+all", std::nullopt,
         [](ApiService& api) { await(api.getAdminCustomerTransactions("c1", " all")); }},
        {"new user", "POST", "admin/users",
         R"({"username":"samir","whatsapp":")" + normalized
             + R"(","fullName":"Samir","password":"","countryCode":"970","deliveryMethod":"whatsapp"})",
         [](ApiService& api) { await(api.createAdminUser(" SaMir ", " 0599123456 ", " Samir ", " 970 ", " whatsapp ")); }},
        {"verification", "GET", "admin/users/u1/verification", std::nullopt,
         [](ApiService& api) { await(api.getAdminUserVerification("u1")); }},
        {"verification file", "GET", "admin/verifications/r1/files/selfie", std::nullopt,
         [](ApiService& api) { await(api.downloadAdminVerificationFile("sam_selfie", "selfie", "r1")); },
         FakeResponse::bytes("img", "image/jpeg")},
        {"devices", "GET", "admin/users/u1/devices", std::nullopt, [](ApiService& api) { await(api.getAdminUserDevices("u1")); }},
        {"release device", "DELETE", "admin/users/u1/devices/d%201", std::nullopt,
         [](ApiService& api) { await(api.releaseAdminUserDevice("u1", "d 1")); }},
        {"device policy", "PUT", "admin/users/u1/device-policy", R"({"allowMultiDevice":true,"maxDevices":3})",
         [](ApiService& api) { await(api.updateAdminUserDevicePolicy("u1", true, 3)); }},
        {"card permissions: an override stays in its place", "PUT", "admin/users/u1/card-permissions",
         "{" + kFlagsOff + R"("canManageUsers":true,)" + kFlagsRest + R"(,"canViewReports":true})",
         [](ApiService& api) {
             // The override wins over the false in the flags, and its value takes that flag's
             // place in the middle of the body instead of being added again at the end.
             // canViewReports is not among the flags, so it comes after them. The next row cuts
             // the leading canIssueCards from kFlagsOff with mid and puts the true one in front.
             await(api.updateAdminUserCardPermissions("u1", {.canManageUsers = false},
                                                      Json{{"canManageUsers", true}, {"canViewReports", true}}));
         }},
        {"card permissions: restore defaults last", "PUT", "admin/users/u1/card-permissions",
         R"({"canIssueCards":true,)" + kFlagsOff.mid(QByteArray(R"("canIssueCards":false,)").size())
             + R"("canManageUsers":false,)" + kFlagsRest + R"(,"restoreDefaults":true})",
         [](ApiService& api) { await(api.updateAdminUserCardPermissions("u1", {.canIssueCards = true}, {}, true)); }},
        {"account controls: nulls sent, absent profile fields not", "PUT", "admin/users/u1/account-controls",
         R"({"removePrintLogo":null,"isDisabled":false,"transferVerificationStatus":"approved","role":null,)"
         R"("printingDebtLimit":50.0,"customTopupFeePercent":null,"customWithdrawFeePercent":null,)"
         R"("customTransferFeePercent":1.5,"customCardRedeemFeePercent":null,"customCardResellFeePercent":null,)"
         R"("customCardPrintRequestFeePercent":null,"customCardScanLimit":null,"cardScanLimitExempt":null,)"
         R"("resetCardScanCounter":true,"cardAutoRedeemOnScanForced":null,"otpCode":"1","fullName":"","email":" a@b "})",
         [](ApiService& api) {
             // Two kinds of optional field meet here. A control left unset is sent as null, as
             // with role, while an unset profile field is not sent. Set but empty is not unset:
             // fullName goes out as "", and isDisabled as false, not null. The email keeps its
             // spaces. The code from the second argument stands between the controls and the
             // profile fields.
             await(api.updateAdminUserAccountControls("u1",
                                                      {.isDisabled = false,
                                                       .transferVerificationStatus = "approved",
                                                       .printingDebtLimit = 50,
                                                       .customTransferFeePercent = 1.5,
                                                       .resetCardScanCounter = true,
                                                       .fullName = "",
                                                       .email = " a@b "},
                                                      {.otpCode = "1"}));
         }},
        {"add balance: notes as given", "POST", "admin/users/u1/add-balance", R"({"amount":10.0,"notes":" gift ","securityPin":"2"})",
         [](ApiService& api) { await(api.addAdminUserBalance("u1", 10, " gift ", {.securityPin = "2"})); }},
        {"deduct balance", "POST", "admin/users/u1/deduct-balance", R"({"amount":2.5,"notes":""})",
         [](ApiService& api) { await(api.deductAdminUserBalance("u1", 2.5, "")); }},
        {"send OTP", "POST", "admin/users/u1/send-otp", "{}", [](ApiService& api) { await(api.sendAdminUserOtp("u1")); }},
        {"resend account details", "POST", "admin/users/u1/resend-account-details",
         R"({"regeneratePassword":true,"deliveryMethod":"sms"})",
         [](ApiService& api) { await(api.resendAdminUserAccountDetails("u1", " sms ")); }},
        {"pending registrations", "GET", "admin/registrations/pending", std::nullopt,
         [](ApiService& api) { await(api.getPendingRegistrationRequests()); }},
        {"approve registration", "POST", "admin/registrations/g1/approve",
         R"({"allowUnverifiedWhatsapp":true,"deliveryMethod":"whatsapp"})",
         [](ApiService& api) { await(api.approvePendingRegistrationRequest("g1", "whatsapp ")); }},
        {"confirm without OTP: no body", "POST", "admin/registrations/g1/confirm-without-otp", std::nullopt,
         [](ApiService& api) { await(api.confirmPendingRegistrationWithoutOtp("g1")); }},
        {"reject registration: reason always", "POST", "admin/registrations/g1/reject", R"({"rejectionReason":""})",
         [](ApiService& api) { await(api.rejectPendingRegistrationRequest("g1", "  ")); }},
        {"registration number", "PUT", "admin/registrations/g1/whatsapp", R"({"whatsapp":")" + normalized + R"("})",
         [](ApiService& api) { await(api.updatePendingRegistrationWhatsapp("g1", " 0599123456", "970 ")); }},
        {"pending verifications", "GET", "admin/verifications/pending", std::nullopt,
         [](ApiService& api) { await(api.getPendingVerificationRequests()); }},
        {"approve verification: blank notes", "POST", "admin/verifications/v1/approve", "{}",
         [](ApiService& api) { await(api.approvePendingVerificationRequest("v1", "  ")); }},
        {"reject verification", "POST", "admin/verifications/v1/reject", R"({"notes":"blurred"})",
         [](ApiService& api) { await(api.rejectPendingVerificationRequest("v1", " blurred ")); }},
        {"pending devices", "GET", "admin/devices/pending", std::nullopt,
         [](ApiService& api) { await(api.getPendingDeviceAccessRequests()); }},
        {"review approves", "POST", "admin/devices/d1/approve", R"({"notes":"ok"})",
         [](ApiService& api) { await(api.reviewDeviceAccessRequest("d1", true, "ok")); }},
        {"review rejects", "POST", "admin/devices/d1/reject", "{}",
         [](ApiService& api) { await(api.reviewDeviceAccessRequest("d1", false, "")); }},
        {"approve device", "POST", "admin/devices/d1/approve", "{}",
         [](ApiService& api) { await(api.approvePendingDeviceAccessRequest("d1", " ")); }},
        {"reject device", "POST", "admin/devices/d1/reject", R"({"notes":"no"})",
         [](ApiService& api) { await(api.rejectPendingDeviceAccessRequest("d1", "no")); }},
    });
    // Called on the class, without an instance. The id is encoded, "r 1" becoming r%201, and the
    // address starts at the same base as the fake server's.
    EXPECT_EQ(ApiService::adminVerificationFileUri("r 1", "identity"),
              server->url("/admin/verifications/r%201/files/identity"));
}

TEST_F(AdminUserEndpointsTest, SendOtpRepeatsA405AsGetOnly)
{
    ApiService api;
    // Both verbs are set for one path: POST answers 405 and GET succeeds. The caller must see just
    // the success, with the first refusal hidden.
    server->on("POST", "/admin/users/u1/send-otp", FakeResponse::json({{"message", "Method Not Allowed"}}, 405));
    server->on("GET", "/admin/users/u1/send-otp", FakeResponse::json({{"sent", true}}));
    EXPECT_EQ(await(api.sendAdminUserOtp("u1")), (Json{{"sent", true}}));
    const auto requests = server->requests();
    // Must stop the test on a mismatch, because the lines below index the second request.
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[1].method, "GET");
    // The repeat is a request of its own and has to carry the sign-in header again.
    EXPECT_EQ(requests[1].header("Authorization"), "Bearer tok-1");

    server->clear();
    // Any repeat would show up as a second request, so the count of 1 below proves that a 404 is
    // passed on at once as an exception.
    server->on("POST", "/admin/users/u2/send-otp", FakeResponse::json({{"message", "No such user"}}, 404));
    EXPECT_THROW(await(api.sendAdminUserOtp("u2")), ApiException);
    EXPECT_EQ(server->requests().size(), 1);
}

TEST_F(AdminUserEndpointsTest, VerificationFileIsSavedWithTheExtensionOfItsType)
{
    ApiService api;
    // The content type of the answer decides both the extension and the type given to the saver.
    // The two can part: webp keeps its extension but is saved as application/octet-stream. With no
    // content type the file is taken to be a JPEG.
    const struct {
        QByteArray contentType;
        const char* extension;
        const char* mimeType;
    } cases[] = {
        {"image/png", "png", "image/png"},
        {"image/webp", "webp", "application/octet-stream"},
        {"", "jpg", "image/jpeg"},
    };
    for (const auto& row : cases) {
        // Names the row in a failure message, since the checks in the loop are the same for all
        // three.
        SCOPED_TRACE(row.extension);
        server->on("GET", "/admin/verifications/r1/files/identity", FakeResponse::bytes("IMG", row.contentType));
        // The requested name holds separators and a parent step. The four characters between sam
        // and id reach the saver as three underscores, so the name can't lead to another folder.
        EXPECT_TRUE(await(api.downloadAdminVerificationFile("sam/../id", "identity", "r1")).isSaved());
        // The list keeps growing over the loop, so the newest entry is the one that belongs to
        // this row.
        const auto save = fakes.fileSaver->saves.last();
        EXPECT_EQ(save.name, "sam___id");
        EXPECT_EQ(save.bytes, "IMG");
        EXPECT_EQ(save.extension, row.extension);
        EXPECT_EQ(save.mimeType, row.mimeType);
    }
    // Counted before the failing call: a 404 has a body too, and its JSON must not end up saved as
    // if it were the picture.
    const auto saves = fakes.fileSaver->saves.size();
    server->on("GET", "/admin/verifications/r1/files/identity", FakeResponse::json({{"message", "Gone"}}, 404));
    EXPECT_THROW(await(api.downloadAdminVerificationFile("f", "identity", "r1")), ApiException);
    EXPECT_EQ(fakes.fileSaver->saves.size(), saves);
}

TEST_F(AdminUserEndpointsTest, QueuesOfTheWrongTypeFailWithATypeError)
{
    // A good answer first, so that the failures below are known to come from the types. The record
    // is handed on unchanged, its id still the number 1.
    server->on("GET", "/admin/registrations/pending", FakeResponse::json({{"requests", Json::array({Json{{"id", 1}}})}}));
    ApiService api;
    EXPECT_EQ(await(api.getPendingRegistrationRequests()), (JsonRecords{Json{{"id", 1}}}));
    // The three queues read the same "requests" member, and each row spoils it in another way:
    // text in place of the list, a list that holds text, and a number.
    expectTypeErrors({
        {"GET", "/admin/registrations/pending", FakeResponse::json({{"requests", "x"}}),
         [](ApiService& api) { await(api.getPendingRegistrationRequests()); }},
        {"GET", "/admin/verifications/pending", FakeResponse::json({{"requests", Json::array({"x"})}}),
         [](ApiService& api) { await(api.getPendingVerificationRequests()); }},
        {"GET", "/admin/devices/pending", FakeResponse::json({{"requests", 3}}),
         [](ApiService& api) { await(api.getPendingDeviceAccessRequests()); }},
    });
}

} // namespace
} // namespace pelvora

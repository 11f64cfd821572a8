/*
 * Checks the ApiService calls that read and change the admin settings, payment and withdrawal
 * methods, the message gateway and the permission templates. One large table fixes the method,
 * path and body of the requests, and a small one fixes the failures on members of the wrong type.
 * Between them, two tests follow values back to the caller. One of these covers a side effect:
 * updating the sign-in settings also changes what getAuthSettings returns, so the order of its
 * steps matters.
 */
#include "tests/api/endpoints_fixture.h"

namespace pelvora {
namespace {

using test::await;
using test::EndpointCase;
using test::FakeResponse;

// Adds nothing to its base, from which the tests take the fake server and the table runners. The
// name of its own keeps these tests a separate suite, so a test name such as
// EveryMethodSendsItsRequest can be used in other suites as well.
class AdminSettingsEndpointsTest : public test::EndpointsTest {};

// Nine different values, filled in by position. If two roles were swapped on the way to the body,
// the numbers would no longer match their names in the text below.
const RoleLimits kLimits{1, 2, 3, 4, 5, 6, 7, 8, 9};
// Holds the members without the outer braces, because two bodies use it: the quantity limits wrap
// it alone, and the scan limits put three more members after it. Keep it free of a trailing comma,
// or the first of these is no longer valid JSON.
const QByteArray kLimitsText =
    R"("defaultLimit":1,"restrictedLimit":2,"basicLimit":3,"verifiedLimit":4,"driverLimit":5,"marketerLimit":6,)"
    R"("supportLimit":7,"financeLimit":8,"adminLimit":9)";

TEST_F(AdminSettingsEndpointsTest, EveryMethodSendsItsRequest)
{
    // Text is not treated alike. Instructions and the texts of payment and withdrawal methods are
    // trimmed, so "  Pay here " is sent as "Pay here", but the contact and usage policy texts keep
    // their spaces, as in " Us ". Saving a method picks the verb by whether an id is present, not
    // by its content: nullopt gives POST, "m1" gives PUT, and an empty id still gives PUT, with a
    // path that ends in a slash. Ids are encoded as one path segment, so "w 1" becomes w%201.
    runCases({
        {"fees", "GET", "admin/settings/fees", std::nullopt, [](ApiService& api) { await(api.getFeeSettings()); }},
        {"fees update: reals and the two integers", "PUT", "admin/settings/fees",
         R"({"walletTopupPercent":1.0,"walletTransferPercent":0.5,"cardRedeemPercent":0.0,"cardResellPercent":0.0,)"
         R"("cardPrintRequestPercent":0.0,"cardPrintCardsPerA4Page":10,"cardPrintPageGroupSize":5,"cardPrintPageGroupFee":2.5,)"
         R"("withdrawPercent":0.0,"standardCardIssueCost":0.0,"deliveryCardIssueCost":0.0,"privateCardIssueCost":0.0,)"
         R"("singleUseTicketIssueCost":0.0,"appointmentTicketIssueCost":0.0,"queueTicketIssueCost":0.0,)"
         R"("subscriptionCardIssueCost":0.0,"attendanceCardIssueCost":3.0})",
         [](ApiService& api) {
             // Fees left out here are still sent, as 0.0, so an update replaces the whole set and
             // a caller who means to change one fee must fill in the others. The values 10 and 5
             // stay integers in the body while 1 and 3 become 1.0 and 3.0. Designated initializers
             // must follow the order in which the struct declares its members, or this won't
             // compile.
             await(api.updateFeeSettings({.walletTopupPercent = 1,
                                          .walletTransferPercent = 0.5,
                                          .cardPrintCardsPerA4Page = 10,
                                          .cardPrintPageGroupSize = 5,
                                          .cardPrintPageGroupFee = 2.5,
                                          .attendanceCardIssueCost = 3}));
         }},
        {"transfer", "GET", "admin/settings/transfer", std::nullopt, [](ApiService& api) { await(api.getTransferSettings()); }},
        {"transfer update", "PUT", "admin/settings/transfer", R"({"unverifiedTransferLimit":100.0})",
         [](ApiService& api) { await(api.updateAdminTransferSettings(100)); }},
        {"offline cards", "GET", "admin/settings/offline-cards", std::nullopt,
         [](ApiService& api) { await(api.getOfflineCardSettings()); }},
        {"offline cards update", "PUT", "admin/settings/offline-cards",
         R"({"maxPendingAmount":200.0,"maxPendingCount":20,"maxCachedCards":500,"syncIntervalMinutes":15})",
         [](ApiService& api) { await(api.updateAdminOfflineCardSettings(200, 20, 500, 15)); }},
        {"scan limits", "GET", "admin/settings/card-scan-limits", std::nullopt,
         [](ApiService& api) { await(api.getCardScanLimitSettings()); }},
        {"scan limits update", "PUT", "admin/settings/card-scan-limits",
         "{" + kLimitsText + R"(,"autoRedeemGlobalForced":true,"withoutRedeemChargeEvery":10,"withoutRedeemChargeAmount":0.5})",
         [](ApiService& api) { await(api.updateCardScanLimitSettings({kLimits, true, 10, 0.5})); }},
        {"quantity limits", "GET", "admin/settings/card-quantity-limits", std::nullopt,
         [](ApiService& api) { await(api.getCardQuantityLimitSettings()); }},
        {"quantity limits update", "PUT", "admin/settings/card-quantity-limits", "{" + kLimitsText + "}",
         [](ApiService& api) { await(api.updateCardQuantityLimitSettings(kLimits)); }},
        {"top-up settings", "GET", "admin/settings/topup-request", std::nullopt,
         [](ApiService& api) { await(api.getAdminTopupRequestSettings()); }},
        {"top-up settings update: instructions trimmed, amounts real", "PUT", "admin/settings/topup-request",
         R"({"enabled":true,"instructions":"Pay here","minAmount":0.0,"maxAmount":0.0})",
         [](ApiService& api) { await(api.updateAdminTopupRequestSettings(true, "  Pay here ", 0, 0)); }},
        {"payment methods", "GET", "admin/topup-payment-methods", std::nullopt,
         [](ApiService& api) { await(api.getAdminTopupPaymentMethods()); }},
        {"payment method created", "POST", "admin/topup-payment-methods",
         R"({"title":"Bank","description":"d","imageUrl":"u","accountNumber":"1","isActive":true,"sortOrder":2})",
         [](ApiService& api) { await(api.saveAdminTopupPaymentMethod(std::nullopt, " Bank ", "d ", " u", "1", true, 2)); }},
        {"payment method updated", "PUT", "admin/topup-payment-methods/m1",
         R"({"title":"","description":"","imageUrl":"","accountNumber":"","isActive":false,"sortOrder":0})",
         [](ApiService& api) { await(api.saveAdminTopupPaymentMethod("m1", "", "", "", "", false, 0)); }},
        {"payment method deleted", "DELETE", "admin/topup-payment-methods/m1", std::nullopt,
         [](ApiService& api) { await(api.deleteAdminTopupPaymentMethod("m1")); }},
        {"withdrawal settings", "GET", "admin/settings/withdrawal-request", std::nullopt,
         [](ApiService& api) { await(api.getAdminWithdrawalRequestSettings()); }},
        {"withdrawal settings update", "PUT", "admin/settings/withdrawal-request",
         R"({"enabled":false,"instructions":"","minAmount":5.0,"maxAmount":500.0})",
         [](ApiService& api) { await(api.updateAdminWithdrawalRequestSettings(false, " ", 5, 500)); }},
        {"withdrawal methods", "GET", "admin/withdrawal-methods", std::nullopt,
         [](ApiService& api) { await(api.getAdminWithdrawalMethods()); }},
        {"withdrawal method created", "POST", "admin/withdrawal-methods",
         R"({"code":"bank","title":"Bank","description":"","accountLabel":"IBAN","requiresBankName":true,"isActive":true,"sortOrder":1})",
         [](ApiService& api) { await(api.saveAdminWithdrawalMethod(std::nullopt, " bank", "Bank ", "", " IBAN ", true, true, 1)); }},
        {"withdrawal method updated, even with an empty id", "PUT", "admin/withdrawal-methods/",
         R"({"code":"c","title":"t","description":"d","accountLabel":"a","requiresBankName":false,"isActive":false,"sortOrder":3})",
         [](ApiService& api) { await(api.saveAdminWithdrawalMethod(QString(""), "c", "t", "d", "a", false, false, 3)); }},
        {"withdrawal method deleted", "DELETE", "admin/withdrawal-methods/w%201", std::nullopt,
         [](ApiService& api) { await(api.deleteAdminWithdrawalMethod("w 1")); }},
        {"affiliate", "GET", "admin/settings/affiliate", std::nullopt, [](ApiService& api) { await(api.getAdminAffiliateSettings()); }},
        {"affiliate update", "PUT", "admin/settings/affiliate",
         R"({"enabled":true,"rewardAmount":5.0,"firstTopupMinAmount":20.0,"marketerDebtLimit":100.0})",
         [](ApiService& api) { await(api.updateAdminAffiliateSettings(true, 5, 20, 100)); }},
        {"contact: texts as given", "PUT", "admin/settings/contact",
         R"({"title":" Us ","supportWhatsapp":"970","supportEmail":"a@b","address":" Gaza "})",
         [](ApiService& api) { await(api.updateAdminContactSettings(" Us ", "970", "a@b", " Gaza ")); }},
        {"usage policy", "PUT", "admin/settings/usage-policy", R"({"title":"T ","content":" C"})",
         [](ApiService& api) { await(api.updateAdminUsagePolicy("T ", " C")); }},
        {"sign-in settings", "PUT", "admin/settings/auth",
         R"({"registrationEnabled":true,"loginOtpRequired":false,"registrationWhatsappVerificationRequired":true,)"
         R"("whatsappUsageMode":"otp","messageDeliveryPriority":"whatsapp_first","adminAlertsWhatsappEnabled":false,)"
         R"("adminAlertsSmsEnabled":true,"minSupportedVersion":"1.0.20","latestVersion":"1.0.24","androidStoreUrl":"",)"
         R"("iosStoreUrl":"","webStoreUrl":"https://x"})",
         [](ApiService& api) {
             // Switches not named here go out as false, and the two store addresses not named go
             // out as empty text, so nothing is left out of the body. The texts given with spaces,
             // such as " 1.0.20", arrive trimmed.
             await(api.updateAdminAuthSettings({.registrationEnabled = true,
                                                .registrationWhatsappVerificationRequired = true,
                                                .whatsappUsageMode = " otp ",
                                                .messageDeliveryPriority = "whatsapp_first",
                                                .adminAlertsSmsEnabled = true,
                                                .minSupportedVersion = " 1.0.20",
                                                .latestVersion = "1.0.24 ",
                                                .webStoreUrl = " https://x "}));
         }},
        {"gateway dashboard", "GET", "admin/message-gateway/dashboard", std::nullopt,
         [](ApiService& api) { await(api.getAdminMessageGatewayDashboard()); }},
        {"channel toggle: one encoded segment", "POST", "admin/message-gateway/whatsapp/main%20line/toggle",
         R"({"enabled":false})", [](ApiService& api) { await(api.toggleWhatsAppGatewayChannel("main line", false)); }},
        {"channel test", "POST", "admin/message-gateway/whatsapp/main/test", "{}",
         [](ApiService& api) { await(api.testWhatsAppGatewayChannel("main")); }},
        {"SMS test", "POST", "admin/message-gateway/sms/test", "{}", [](ApiService& api) { await(api.testSmsGateway()); }},
        {"permission templates", "GET", "admin/settings/permissions", std::nullopt,
         [](ApiService& api) { await(api.getPermissionTemplates()); }},
        {"permission templates update", "PUT", "admin/settings/permissions",
         R"({"templates":{"basic":{"canViewBalance":true}}})",
         [](ApiService& api) { await(api.updatePermissionTemplates(Json{{"basic", Json{{"canViewBalance", true}}}})); }},
        {"card store settings", "GET", "admin/settings/external-card-store", std::nullopt,
         [](ApiService& api) { await(api.getAdminExternalCardStoreSettings()); }},
        {"card store settings update as given", "PUT", "admin/settings/external-card-store",
         R"({"enabled":true,"markupPercent":2.5})",
         [](ApiService& api) { await(api.updateAdminExternalCardStoreSettings(Json{{"enabled", true}, {"markupPercent", 2.5}})); }},
    });
}

TEST_F(AdminSettingsEndpointsTest, ReadersGiveTheirMapAndWritersTheMethodsList)
{
    ApiService api;
    // An empty answer gives an empty object. A missing "fees" member is not an error, unlike one
    // of the wrong type.
    server->on("GET", "/admin/settings/fees", FakeResponse::json(Json::object()));
    EXPECT_EQ(await(api.getFeeSettings()), Json::object());
    // Here the settings lie under "transfer", and the caller gets the inner object without that
    // wrapper. The integer 50 comes back as received.
    server->on("GET", "/admin/settings/transfer", FakeResponse::json({{"transfer", Json{{"unverifiedTransferLimit", 50}}}}));
    EXPECT_EQ(await(api.getTransferSettings()), (Json{{"unverifiedTransferLimit", 50}}));

    // Saving a method returns the list from the answer's "methods" member, so a caller can redraw
    // from it without a second request.
    server->on("POST", "/admin/withdrawal-methods", FakeResponse::json({{"methods", Json::array({Json{{"id", "w1"}}})}}));
    EXPECT_EQ(await(api.saveAdminWithdrawalMethod(std::nullopt, "c", "t", "d", "a", false, true, 1)),
              (JsonRecords{Json{{"id", "w1"}}}));
    // With no "methods" in the answer the result is an empty list. A caller can't tell this from a
    // service that has no methods left.
    server->on("PUT", "/admin/withdrawal-methods/w1", FakeResponse::json(Json::object()));
    EXPECT_EQ(await(api.saveAdminWithdrawalMethod("w1", "c", "t", "d", "a", false, true, 1)), JsonRecords());
}

TEST_F(AdminSettingsEndpointsTest, SignInSettingsUpdateRefreshesTheCache)
{
    // One ApiService makes all the calls, because the test is about what an update leaves behind
    // for a later read.
    ApiService api;
    // The two routes answer with opposite values, false from the update and true from the read.
    // The value that getAuthSettings returns therefore tells which of them it came from.
    server->on("PUT", "/admin/settings/auth", FakeResponse::json({{"auth", Json{{"registrationEnabled", false}}}}));
    server->on("GET", "/app/auth-settings", FakeResponse::json({{"auth", Json{{"registrationEnabled", true}}}}));
    await(api.updateAdminAuthSettings({}));
    // Forgets the recorded requests but keeps the routes: the GET answer set above is still served
    // after the second clear further down. Without this call the PUT would still be in the list,
    // and the check for no requests would fail.
    server->clear();
    EXPECT_EQ(await(api.getAuthSettings()), (Json{{"registrationEnabled", false}}));
    EXPECT_TRUE(server->requests().isEmpty());

    // Without "auth" in the answer, the next read asks the service.
    server->on("PUT", "/admin/settings/auth", FakeResponse::json({{"ok", true}}));
    // With no "auth" member the caller gets the whole answer. The cached false must be dropped at
    // this point, since it may no longer match what the service holds.
    EXPECT_EQ(await(api.updateAdminAuthSettings({})), (Json{{"ok", true}}));
    server->clear();
    EXPECT_EQ(await(api.getAuthSettings()), (Json{{"registrationEnabled", true}}));
    // Exactly one request: the true came from the service, and this read fills the cache again for
    // the step below.
    EXPECT_EQ(server->requestsTo("GET", "/app/auth-settings").size(), 1);

    // A refused update leaves the cache as it was.
    server->on("PUT", "/admin/settings/auth", FakeResponse::json({{"message", "no"}, {"auth", Json::object()}}, 422));
    EXPECT_THROW(await(api.updateAdminAuthSettings({})), ApiException);
    server->clear();
    // The value alone would prove little, since the GET route also answers true. The empty request
    // list shows that it came from the cache.
    EXPECT_EQ(await(api.getAuthSettings()), (Json{{"registrationEnabled", true}}));
    EXPECT_TRUE(server->requests().isEmpty());
}

TEST_F(AdminSettingsEndpointsTest, MembersOfTheWrongTypeFailWithATypeError)
{
    // Each row breaks one expectation: a list where an object is needed, a boolean in the same
    // role, an object where a list is needed, and a list whose element is no record. An empty
    // container of the wrong kind counts as wrong too. The DELETE row shows that removing a method
    // also reads the "methods" list of its answer, so a bad list fails the call although the
    // request itself was answered with success.
    expectTypeErrors({
        {"GET", "/admin/settings/fees", FakeResponse::json({{"fees", Json::array()}}), [](ApiService& api) { await(api.getFeeSettings()); }},
        {"GET", "/admin/settings/affiliate", FakeResponse::json({{"affiliate", true}}),
         [](ApiService& api) { await(api.getAdminAffiliateSettings()); }},
        {"GET", "/admin/topup-payment-methods", FakeResponse::json({{"methods", Json::object()}}),
         [](ApiService& api) { await(api.getAdminTopupPaymentMethods()); }},
        {"DELETE", "/admin/withdrawal-methods/w1", FakeResponse::json({{"methods", Json::array({1})}}),
         [](ApiService& api) { await(api.deleteAdminWithdrawalMethod("w1")); }},
    });
}

} // namespace
} // namespace pelvora

/*
 * Checks the ApiService methods for supported locations, public stores, the external card store
 * and external transfers. A table run through runCases pins the exact request of each call, and
 * two further tests register answers and check the records, the cached balance and the errors that
 * follow. The shared records and their expected texts below belong together in pairs, so a change
 * to one needs the same change in the other. The balance checks start from the signed-in user 7,
 * whose cached balance is 1.0 at the start of a test.
 */
#include "tests/api/endpoints_fixture.h"

namespace pelvora {
namespace {

using test::await;
using test::EndpointCase;
using test::FakeResponse;

class LocationEndpointsTest : public test::EndpointsTest {};

// Each text has a space at both ends so that a field sent untrimmed shows up in the comparison;
// the space inside " Shop Gaza " must stay. The last value, false, appears as isActive only when a
// saved location is updated, not when one is submitted.
const MySupportedLocation kMine{" Shop ", " Shop Gaza ", " Omar St ", " 059 ", " 059-1 ", " 970 ", " store ", 31.5, 34.25, false};
// Holds the members without the outer braces, because two rows finish it differently: the
// submission closes it as it is, and the update first appends "isActive":false.
const QByteArray kMineText =
    R"("title":"Shop","displayName":"Shop Gaza","address":"Omar St","phone":"059","displayPhone":"059-1",)"
    R"("displayWhatsapp":"970","type":"store","latitude":31.5,"longitude":34.25)";
// Only the title is padded, and it must arrive padded: the admin methods send the texts as given,
// unlike the methods for the user's own locations.
const AdminSupportedLocation kBranch{" Main ", "Addr", "059", "branch", 31.0, 34.0, true, 2};
// The complete body for both creating and updating. The two calls differ in method and path alone:
// no id gives a POST to the collection, the id "l1" a PUT to that location.
const QByteArray kBranchText =
    R"({"title":" Main ","address":"Addr","phone":"059","type":"branch","latitude":31.0,"longitude":34.0,"isActive":true,"sortOrder":2})";

TEST_F(LocationEndpointsTest, EveryMethodSendsItsRequest)
{
    // The rows pin the choices a caller does not make: the catalogue's per_page=100, the
    // purchase's quantity of 1, and the sync's category, type and depth. A blank search text drops
    // q altogether, while " pubg " is sent trimmed and Arabic text goes out as percent-encoded
    // UTF-8. The transfer methods leave query and body to the caller: the members of the JSON
    // object become query parameters in their order, and an empty object adds no question mark.
    runCases({
        {"dashboard", "GET", "supported-locations/dashboard", std::nullopt,
         [](ApiService& api) { await(api.getSupportedLocationsDashboard()); }},
        {"submission: texts trimmed", "POST", "supported-locations/submissions", "{" + kMineText + "}",
         [](ApiService& api) { await(api.submitSupportedLocation(kMine)); }},
        {"my location saved", "PUT", "supported-locations/my/l1", "{" + kMineText + R"(,"isActive":false})",
         [](ApiService& api) { await(api.saveMySupportedLocation("l1", kMine)); }},
        {"admin locations", "GET", "admin/supported-locations", std::nullopt,
         [](ApiService& api) { await(api.getAdminSupportedLocations()); }},
        {"admin location created, texts untrimmed", "POST", "admin/supported-locations", kBranchText,
         [](ApiService& api) { await(api.saveAdminSupportedLocation(std::nullopt, kBranch)); }},
        {"admin location updated", "PUT", "admin/supported-locations/l1", kBranchText,
         [](ApiService& api) { await(api.saveAdminSupportedLocation("l1", kBranch)); }},
        {"approve: no body", "POST", "admin/supported-locations/l1/approve", std::nullopt,
         [](ApiService& api) { await(api.approveAdminSupportedLocation("l1")); }},
        {"reject: reason always", "POST", "admin/supported-locations/l1/reject", R"({"reason":"far"})",
         [](ApiService& api) { await(api.rejectAdminSupportedLocation("l1", " far ")); }},
        {"delete", "DELETE", "admin/supported-locations/l1", std::nullopt,
         [](ApiService& api) { await(api.deleteAdminSupportedLocation("l1")); }},
        {"stores", "GET", "public-stores", std::nullopt, [](ApiService& api) { await(api.getPublicStores(" ")); }},
        {"stores searched", "GET", "public-stores?q=%D9%85%D8%AA%D8%AC%D8%B1", std::nullopt,
         [](ApiService& api) { await(api.getPublicStores(" متجر ")); }},
        {"store", "GET", "public-stores/s1", std::nullopt, [](ApiService& api) { await(api.getPublicStore("s1")); }},
        {"order: lines as given", "POST", "public-stores/orders", R"({"workspaceId":4,"items":[{"productId":"p","quantity":2}]})",
         [](ApiService& api) {
             // The order lines are the caller's own JSON and are placed under "items" unchanged,
             // so the quantity stays the integer 2.
             await(api.createPublicStoreOrder(4, Json::array({Json{{"productId", "p"}, {"quantity", 2}}})));
         }},
        {"buyer orders", "GET", "public-stores/orders/buyer", std::nullopt, [](ApiService& api) { await(api.getBuyerPublicStoreOrders()); }},
        {"seller orders", "GET", "public-stores/orders/seller", std::nullopt,
         [](ApiService& api) { await(api.getSellerPublicStoreOrders()); }},
        {"order update: the one PATCH", "PATCH", "public-stores/orders/o1", R"({"action":"receive"})",
         [](ApiService& api) { await(api.updatePublicStoreOrder("o1", "receive")); }},
        {"catalogue, blank query", "GET", "external-card-store/catalog?category_id=2&type=2&per_page=100", std::nullopt,
         [](ApiService& api) { await(api.getExternalCardStoreCatalog(2, " ")); }},
        {"catalogue searched", "GET", "external-card-store/catalog?category_id=7&type=2&per_page=100&q=pubg", std::nullopt,
         [](ApiService& api) { await(api.getExternalCardStoreCatalog(7, " pubg ")); }},
        {"purchase: quantity 1, one confirmation field", "POST", "external-card-store/purchase",
         R"({"ean":"123","title":"PUBG 60","price":4.5,"categoryId":7,"quantity":1,"providerPriceUsd":1.25,"localAuthMethod":"face"})",
         [](ApiService& api) {
             // The code and the title are trimmed to "123" and "PUBG 60". Of the three
             // confirmation fields, the blank otpCode and the empty securityPin are both left out,
             // so only localAuthMethod reaches the body.
             await(api.purchaseExternalCard(" 123 ", " PUBG 60 ", 4.5, 7, 1.25, {.otpCode = " ", .securityPin = "", .localAuthMethod = "face"}));
         }},
        {"orders", "GET", "external-card-store/orders?page=3&perPage=12", std::nullopt,
         [](ApiService& api) { await(api.getExternalCardStoreOrdersPayload(3)); }},
        {"admin catalogue, blank q", "GET", "admin/external-card-store/catalog?limit=200", std::nullopt,
         [](ApiService& api) { await(api.getAdminExternalCardStoreCatalog(" ")); }},
        {"admin catalogue, q before limit", "GET", "admin/external-card-store/catalog?q=x&limit=200", std::nullopt,
         [](ApiService& api) { await(api.getAdminExternalCardStoreCatalog("x")); }},
        {"catalogue sync", "POST", "admin/external-card-store/catalog/sync", R"({"categoryId":2,"type":2,"maxDepth":3})",
         [](ApiService& api) { await(api.syncAdminExternalCardStoreCatalog()); }},
        {"catalogue item: only what is given", "PUT", "admin/external-card-store/catalog/card/123", R"({"hidden":true})",
         [](ApiService& api) { await(api.updateAdminExternalCardStoreCatalogItem("card", "123", {.hidden = true})); }},
        {"catalogue item: empty texts are given", "PUT", "admin/external-card-store/catalog/category/7",
         R"({"title":"","description":" d","imageUrl":"u","forceUnavailable":false,"sortOrder":0})",
         [](ApiService& api) {
             // What counts is whether a member was set, not whether its value is empty: "", false
             // and 0 are all sent, and hidden, which is not set here, is absent. That lets a
             // caller clear a title or reset a sort order. The description also keeps its leading
             // space.
             await(api.updateAdminExternalCardStoreCatalogItem(
                 "category", "7", {.title = "", .description = " d", .imageUrl = "u", .forceUnavailable = false, .sortOrder = 0}));
         }},
        {"transfers: the caller's query", "GET", "external-transfers?page=2&employeeId=5&q=a+b", std::nullopt,
         [](ApiService& api) { await(api.getExternalTransfers(Json{{"page", 2}, {"employeeId", "5"}, {"q", "a b"}})); }},
        {"new transfer as given", "POST", "external-transfers", R"({"amount":10.0,"note":" x "})",
         [](ApiService& api) { await(api.createExternalTransfer(Json{{"amount", 10.0}, {"note", " x "}})); }},
        {"transfer update", "PUT", "external-transfers/t1", R"({"status":"done"})",
         [](ApiService& api) { await(api.updateExternalTransfer("t1", Json{{"status", "done"}})); }},
        {"transfer delete", "DELETE", "external-transfers/t1", std::nullopt, [](ApiService& api) { await(api.deleteExternalTransfer("t1")); }},
        {"accounting", "GET", "external-transfers/accounting?from=2025-01-01", std::nullopt,
         [](ApiService& api) { await(api.getExternalTransferAccounting(Json{{"from", "2025-01-01"}})); }},
        {"report, no query", "GET", "external-transfers/report", std::nullopt,
         [](ApiService& api) { await(api.getExternalTransfersReport(Json::object())); }},
        {"settlement", "POST", "external-transfers/settlements", R"({"employeeId":5})",
         [](ApiService& api) { await(api.settleExternalTransferAccount(5)); }},
    });
}

// Lists and objects that the answer leaves out come back empty rather than as errors, and the same
// path is answered more than once with different content as the test goes on.
TEST_F(LocationEndpointsTest, DashboardAndListAnswers)
{
    ApiService api;
    server->on("GET", "/supported-locations/dashboard",
               FakeResponse::json({{"myLocations", Json::array({Json{{"id", "l1"}}})}, {"canSubmit", "true"}}));
    // The text "true" does not count as permission; only the JSON boolean in the second answer
    // sets canSubmit. The locations are absent from this answer and must give an empty list.
    SupportedLocationDashboard dashboard = await(api.getSupportedLocationsDashboard());
    EXPECT_TRUE(dashboard.locations.isEmpty());
    EXPECT_EQ(dashboard.myLocations, (JsonRecords{Json{{"id", "l1"}}}));
    EXPECT_FALSE(dashboard.canSubmit);
    server->on("GET", "/supported-locations/dashboard", FakeResponse::json({{"canSubmit", true}}));
    EXPECT_TRUE(await(api.getSupportedLocationsDashboard()).canSubmit);

    server->on("GET", "/external-card-store/orders",
               FakeResponse::json({{"orders", Json::array({Json{{"id", 1}}})}, {"total", 1}}));
    const ExternalCardOrdersPage orders = await(api.getExternalCardStoreOrdersPayload(1));
    EXPECT_EQ(orders.orders, (JsonRecords{Json{{"id", 1}}}));
    EXPECT_EQ(orders.pagination, Json::object());
    // The total has no check of its own as a typed member; it is read from the whole answer kept
    // in the record.
    EXPECT_EQ(orders.object["total"], Json(1));

    // A purchase's balance belongs to the signed-in user only when no other owner is named.
    server->on("POST", "/external-card-store/purchase", FakeResponse::json({{"balance", 20}, {"balanceOwnerId", 8}}));
    // Owner 8 is not user 7, so the 20 is ignored and the balance from signing in remains. The
    // same purchase answered without an owner then changes it to 20.0.
    await(api.purchaseExternalCard("1", "t", 1, 2, 1));
    EXPECT_EQ(cachedUser()["balance"], Json(1.0));
    server->on("POST", "/external-card-store/purchase", FakeResponse::json({{"balance", 20}}));
    await(api.purchaseExternalCard("1", "t", 1, 2, 1));
    EXPECT_EQ(cachedUser()["balance"], Json(20.0));

    // The offline queue keeps an entry only while its upload raises.
    server->on("POST", "/external-transfers", FakeResponse::json({{"message", "Try later"}}, 503));
    // The body is a well-formed object, so it is the 503 status that has to cause the exception. A
    // call that returned normally would make the transfer look uploaded.
    EXPECT_THROW(await(api.createExternalTransfer(Json::object())), ApiException);
}

// The empty answers in the request table are accepted, so these rows isolate the other case: a
// member that is present but has the wrong type.
TEST_F(LocationEndpointsTest, MembersOfTheWrongTypeFailWithATypeError)
{
    // An object in place of the location list is an error even when it is empty; it is not read as
    // an empty list. The submission sends a default-constructed location because only its answer
    // matters here: the number among "myLocations" must raise the error. The two order rows use
    // the same path, and each registers its answer just before its call.
    expectTypeErrors({
        {"GET", "/supported-locations/dashboard", FakeResponse::json({{"locations", "x"}}),
         [](ApiService& api) { await(api.getSupportedLocationsDashboard()); }},
        {"POST", "/supported-locations/submissions", FakeResponse::json({{"myLocations", Json::array({1})}}),
         [](ApiService& api) { await(api.submitSupportedLocation({})); }},
        {"GET", "/admin/supported-locations", FakeResponse::json({{"locations", Json::object()}}),
         [](ApiService& api) { await(api.getAdminSupportedLocations()); }},
        {"GET", "/external-card-store/orders", FakeResponse::json({{"pagination", "x"}}),
         [](ApiService& api) { await(api.getExternalCardStoreOrdersPayload(1)); }},
        {"GET", "/external-card-store/orders", FakeResponse::json({{"orders", "x"}}),
         [](ApiService& api) { await(api.getExternalCardStoreOrdersPayload(1)); }},
    });
}

} // namespace
} // namespace pelvora

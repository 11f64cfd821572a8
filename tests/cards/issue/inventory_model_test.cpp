/*
 * Drives InventoryModel against a fake HTTP server and checks the requests it sends and the state
 * it ends in. The /health answer picks the route: when it is good, load() fetches pages from the
 * server and a merchant's cards are stored for OfflineCardService to read; when it is a 503,
 * load() lists that stored copy. The signed-in user decides whether there is access at all and
 * whether /cards or /admin/cards is asked.
 */
#include "app/cards/issue/inventory_model.h"

#include "app/cards/scan/offline_card_service.h"
#include "app/services/connectivity_service.h"
#include "tests/api/service_test_fixture.h"

#include <gtest/gtest.h>

using namespace pelvora;
using test::FakeResponse;

namespace {

// Owned by the merchant, so the offline copy keeps it.
Json cardJson(int i, const char* status = "unused")
{
    return Json{{"id", i}, {"barcode", "70" + std::to_string(i)}, {"value", 5}, {"status", status}, {"ownerId", "m1"}};
}

class InventoryModelTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // The connectivity service is one shared instance, so a state left by an earlier test
        // would otherwise decide whether this one starts online.
        ConnectivityService::instance().resetForTesting();
        server->on("GET", "/health", FakeResponse::json(Json{{"ok", true}}));
    }
    const Json merchant{{"id", "m1"}, {"username", "sam"}, {"canViewInventory", true}};
};

} // namespace

TEST_F(InventoryModelTest, MerchantOnlinePageBecomesTheOfflineCopyAndPagesAreKeptInRange)
{
    signIn(QStringLiteral("tok"), merchant);
    server->on("GET", "/cards", [](const test::FakeRequest& request) {
        // The ids carry the asked page: page 3 gives barcodes 703 and 70103, while page 5 would
        // give 705. The cache check below can therefore tell which page was stored.
        const int asked = request.queryValue(QStringLiteral("page")).value_or(QStringLiteral("1")).toInt();
        return FakeResponse::json(Json{{"cards", {cardJson(asked), cardJson(asked + 100)}},
                                       {"pagination", {{"lastPage", 3}, {"currentPage", std::min(asked, 3)}, {"total", 30}}},
                                       {"summary", {{"total", 44}}}});
    });
    InventoryModel model;
    model.page = 5;
    test::await(model.load());
    const auto asked = server->requestsTo("GET", QStringLiteral("/cards"));
    ASSERT_EQ(asked.size(), 2) << "page 5 past the last page loads page 3";
    EXPECT_EQ(asked[1].rawQuery, QByteArray("page=3&perPage=12&status=unused"));
    EXPECT_TRUE(model.access);
    EXPECT_EQ(model.page, 3);
    EXPECT_EQ(model.total, 30);
    EXPECT_EQ(model.summaryTotal, 44);
    EXPECT_FALSE(model.offline);
    const QList<VirtualCard> cached = test::await(OfflineCardService().getCachedCards(QStringLiteral("m1")));
    ASSERT_EQ(cached.size(), 2);
    EXPECT_EQ(cached[0].barcode, QStringLiteral("703"));
}

TEST_F(InventoryModelTest, OfflineMerchantListsTheCachedCardsOfTheChosenStatus)
{
    signIn(QStringLiteral("tok"), merchant);
    QList<VirtualCard> cache;
    // Cards 0 to 5 are unused, 6 to 8 used and 9 archived. The filter leaves 3, while the summary
    // still counts all 10.
    for (int i = 0; i < 10; ++i)
        cache.append(VirtualCard::fromMap(cardJson(i, i < 6 ? "unused" : i < 9 ? "used" : "archived")));
    test::await(OfflineCardService().cacheCards(cache, QStringLiteral("m1")));
    server->on("GET", "/health", FakeResponse::empty(503));
    InventoryModel model;
    model.statusFilter = CardStatus::used;
    test::await(model.load());
    EXPECT_TRUE(model.offline);
    EXPECT_EQ(model.cards.size(), 3);
    EXPECT_EQ(model.total, 3);
    EXPECT_EQ(model.lastPage, 1);
    EXPECT_EQ(model.summaryTotal, 10);
}

TEST_F(InventoryModelTest, NoAccessAsksNothingAndABadFilterChangesNothing)
{
    signIn(QStringLiteral("tok"), Json{{"id", "x"}, {"canViewInventory", false}});
    InventoryModel model;
    test::await(model.load());
    EXPECT_FALSE(model.access);
    EXPECT_FALSE(model.loading);
    EXPECT_TRUE(server->requestsTo("GET", QStringLiteral("/cards")).isEmpty());

    // The same model is used again on purpose: access is still false from the first load, so the
    // check below can show that a rejected filter left it alone.
    signIn(QStringLiteral("tok"), Json{{"id", "a"}, {"canManageUsers", true}});
    model.minimumValue = QStringLiteral("abc");
    test::await(model.load());
    EXPECT_FALSE(model.access) << "the failed load leaves the screen as it was";
    EXPECT_TRUE(server->requestsTo("GET", QStringLiteral("/admin/cards")).isEmpty());

    server->on("GET", "/admin/cards", FakeResponse::json(Json{{"cards", {cardJson(1)}}, {"pagination", {{"lastPage", 0}}}}));
    model.minimumValue = QStringLiteral("10");
    model.issuedFrom = QDate(2026, 3, 4);
    test::await(model.load());
    EXPECT_TRUE(model.adminMode);
    EXPECT_EQ(model.page, 1);
    // Page 1 lies past a last page of 0, so the range has to bottom out at 1, or the model would
    // load a second time.
    EXPECT_EQ(server->requestsTo("GET", QStringLiteral("/admin/cards")).size(), 1) << "a last page of 0 loads once";
    EXPECT_EQ(server->requestsTo("GET", QStringLiteral("/admin/cards"))[0].queryValue(QStringLiteral("issuedFrom")),
              QStringLiteral("2026-03-04"));
}

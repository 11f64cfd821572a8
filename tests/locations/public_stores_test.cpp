/*
 * Checks the rules of buying from public stores, first on plain values and then through the
 * screen. The rule tests feed JSON products and orders straight to the cart and status functions.
 * The screen tests sign in a user, script the server's answers, open the screen by its route,
 * press its real buttons and compare the widgets, the snack bars and the recorded requests. A
 * scripted answer holds until it is set again, so a test swaps one in just before the step that
 * should meet it. Loads are asynchronous, so steps wait for a state of the screen before they read
 * it.
 */
#include "app/api/currency_formatter.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/locations/public_stores.h"
#include "app/locations/public_stores_screen.h"
#include "signin/screen_fixture.h"

#include <QToolButton>

namespace pelvora {
namespace {

using namespace public_stores;
using test::FakeRequest;
using test::FakeResponse;
using test::drainEvents;

TEST(PublicStoresRulesTest, TheAvailableQuantityBoundsTheCart)
{
    struct Case {
        Json product;
        double bound;
    };
    // The bound is the smaller of stock and limit, and a limit of 0 or below means no limit: stock
    // 10 gives 10 with limit 0, 3 with limit 3 and 10 with limit 20. Numbers may come as text;
    // text that is no number counts as 0, so nothing can be bought.
    for (const Case& c : {Case{Json{{"stockQuantity", 10}}, 10}, Case{Json{{"stockQuantity", 10}, {"publicMaxQuantity", 0}}, 10},
                          Case{Json{{"stockQuantity", 10}, {"publicMaxQuantity", 3}}, 3},
                          Case{Json{{"stockQuantity", 10}, {"publicMaxQuantity", 20}}, 10},
                          Case{Json{{"stockQuantity", "2.5"}, {"publicMaxQuantity", -1}}, 2.5},
                          Case{Json{{"stockQuantity", "lots"}}, 0}})
        EXPECT_EQ(availableQuantity(c.product), c.bound) << c.product.dump();

    // A fractional stock is reached exactly: 1, 2, 2.5; then down by one.
    const Json product{{"id", 4}, {"stockQuantity", 2.5}, {"salePrice", "12.5"}};
    // A text id and a numeric one are mixed on purpose: the cart keys both as text, so the id 4
    // above is looked up as "4".
    const Json other{{"id", "p-2"}, {"stockQuantity", 5}, {"salePrice", "n/a"}};
    Cart cart;
    // The third step asks for 3 and is cut to the stock of 2.5.
    for (int i = 0; i < 3; ++i)
        cart.setQuantity(product, cart.quantity(QStringLiteral("4")) + 1);
    EXPECT_EQ(cart.quantity(QStringLiteral("4")), 2.5);
    EXPECT_EQ(quantityText(2.5), QStringLiteral("2.50"));
    cart.setQuantity(product, cart.quantity(QStringLiteral("4")) - 1);
    EXPECT_EQ(cart.quantity(QStringLiteral("4")), 1.5);
    cart.setQuantity(other, 2);
    EXPECT_EQ(quantityText(2), QStringLiteral("2"));
    // 1.5 x 12.5 = 18.75; the two units of p-2 add nothing. The total takes its prices from the
    // products passed in, not from the cart.
    EXPECT_EQ(cart.total({product, other}), 1.5 * 12.5) << "a price that is not a number counts as 0";
    // Setting a product that is already in the cart replaces its quantity and keeps its place.
    cart.setQuantity(other, 3);
    EXPECT_EQ(cart.items().dump(), R"([{"productId":"4","quantity":1.5},{"productId":"p-2","quantity":3.0}])")
        << "one line per product, in the order they entered, quantities with a decimal part";
    // A quantity below 0 acts like 0 and removes the line, so no negative amount can reach an
    // order.
    cart.setQuantity(product, -4);
    EXPECT_EQ(cart.count(), 1) << "down to 0 leaves the cart";
    cart.setQuantity(Json{{"id", 9}, {"stockQuantity", 0}}, 1);
    cart.setQuantity(Json{{"stockQuantity", 5}}, 1);
    EXPECT_EQ(cart.count(), 1) << "no stock, or no id: never in the cart";
}

TEST(PublicStoresRulesTest, OrderStatuses)
{
    struct Case {
        Json order;
        const char* label;
        bool active;
        bool receive;
    };
    // A missing or unknown status is treated as waiting for confirmation, so such an order still
    // counts as active. Receipt can be confirmed in the shipped state alone; received and
    // cancelled end the order.
    for (const Case& c : {Case{Json::object(), "بانتظار التأكيد", true, false}, Case{Json{{"status", "odd"}}, "بانتظار التأكيد", true, false},
                          Case{Json{{"status", "accepted"}}, "مؤكد", true, false}, Case{Json{{"status", "shipped"}}, "مرسل", true, true},
                          Case{Json{{"status", "received"}}, "مستلم", false, false},
                          Case{Json{{"status", "cancelled"}}, "ملغي", false, false}}) {
        const OrderStatus status = statusOf(c.order);
        EXPECT_EQ(std::tuple(status.label, status.active, status.canReceive),
                  std::tuple(QString::fromUtf8(c.label), c.active, c.receive)) << c.order.dump();
    }
}

// The second store has no name, a blank description and no minimum, so that the list also has to
// draw a sparse record.
Json storesReply()
{
    return Json{{"stores", Json::array({Json{{"id", 11}, {"name", "Corner Market"}, {"productsCount", 2},
                                             {"publicMinOrderTotal", 50}},
                                        Json{{"id", 12}, {"description", "  "}}})}};
}

// One product for each way the stock can bind: Rice stops at its limit of 3, Spice at a fractional
// stock of 2.5 with a price given as text, and the last has none. The tests address them by
// position, so their order matters.
Json storeReply()
{
    return Json{{"store", Json{{"id", 11}, {"name", "Corner Market"}, {"description", "Fresh goods"}, {"publicMinOrderTotal", 50}}},
                {"products", Json::array({Json{{"id", 1}, {"name", "Rice"}, {"salePrice", 10}, {"stockQuantity", 10},
                                               {"publicMaxQuantity", 3}, {"unitName", "bag"}},
                                          Json{{"id", 2}, {"name", "Spice"}, {"salePrice", "9.99"}, {"stockQuantity", 2.5}},
                                          Json{{"id", 3}, {"name", "Sold out"}, {"salePrice", 4}, {"stockQuantity", 0}}})}};
}

// Opens the screen as a buyer who may order, with two stores, one loaded store and three orders
// scripted. A test that needs other rights signs in again before it opens the screen, and the new
// user takes the place of this one.
class PublicStoresScreenTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            return name == PublicStoresScreen::routeName ? PublicStoresScreen::create(arguments) : nullptr;
        };
        // Snack bars are kept as text in the order shown, which lets a test wait for the next one;
        // dialogs go on to the base fixture.
        AlertHost::setTestHook({[this](QDialog* dialog) { onDialog(dialog); },
                                      [this](const AlertHost::SnackRecord& snack) { snacks.append(snack.text); }});
        signIn(Json{{"id", 7}, {"username", "buyer"}, {"canBuyPublicStoreProducts", true}});
        server->on("GET", "/public-stores", FakeResponse::json(storesReply()));
        server->on("GET", "/public-stores/11", FakeResponse::json(storeReply()));
        // One order for each case of the orders panel: no status, shipped and already received.
        server->on("GET", "/public-stores/orders/buyer",
                   FakeResponse::json(Json{{"orders", Json::array({Json{{"id", 70}, {"orderNumber", "PS-70"}, {"total", 30}},
                                                                   Json{{"id", 71}, {"orderNumber", "PS-71"}, {"status", "shipped"}},
                                                                   Json{{"id", 72}, {"orderNumber", "PS-72"}, {"status", "received"}}})}}));
    }
    // Waits for a completed load, failed or not, and then drains the queue so that the widgets
    // match the loaded data before a test looks for them.
    PublicStoresScreen* openLoaded()
    {
        auto* screen = qobject_cast<PublicStoresScreen*>(open(PublicStoresScreen::routeName));
        EXPECT_TRUE(screen);
        waitUntil([&] { return screen && screen->completedLoads() > 0; });
        drainEvents();
        return screen;
    }
    // Searches the current page alone, in child order, so an index into the result is the position
    // of the product or order on the page.
    template <typename T = QWidget>
    QList<T*> all(const QString& name) const
    {
        return navigator->currentPage()->findChildren<T*>(name);
    }
    // Matches the list path alone: the orders fetched during the same opening are not counted, so
    // one opening gives a size of 1.
    QList<FakeRequest> storeRequests() const { return server->requestsTo("GET", "/public-stores"); }
    // Needs the store list on show. A store is selected while its products are still loading, so
    // both conditions are awaited; the selection alone would let a test read an empty product
    // list.
    void openFirstStore(PublicStoresScreen* screen)
    {
        click(all(QStringLiteral("storeCard")).first());
        waitUntil([&] { return screen->selectedStore() && !screen->isProductsLoading(); });
        drainEvents();
    }
    // Finds the button anew for each press, because a press changes the cart and the page may be
    // drawn again. The index must be that of a product on the page.
    void press(const QString& name, int product)
    {
        click(all<QToolButton>(name)[product]);
        drainEvents();
    }

    QStringList snacks;
};

TEST_F(PublicStoresScreenTest, WithoutTheViewPermissionNoStoresAreAsked)
{
    // Replaces the user of SetUp before the screen exists, so its very first load already sees the
    // refusal.
    signIn(Json{{"id", 7}, {"username", "buyer"}, {"canViewPublicStores", false}});
    PublicStoresScreen* screen = openLoaded();
    EXPECT_EQ(screen->error(), QStringLiteral("لا تملك صلاحية عرض المتاجر العامة."));
    EXPECT_TRUE(storeRequests().isEmpty());
    EXPECT_TRUE(find(QStringLiteral("unavailableCard")));
    EXPECT_FALSE(find(QStringLiteral("storeSearchField"))->isVisibleTo(screen));
}

TEST_F(PublicStoresScreenTest, TheSearchSendsOnlyTheLastTrimmedChange)
{
    PublicStoresScreen* screen = openLoaded();
    ASSERT_EQ(storeRequests().size(), 1);
    EXPECT_FALSE(storeRequests().first().queryValue("q"));
    EXPECT_EQ(screen->stores().size(), 2);
    EXPECT_EQ(screen->orders().size(), 3);

    screen->searchField()->setText(QStringLiteral("  "));
    // The test clock is moved past the delay, so the pending search fires without real waiting.
    Clock::advance(PublicStoresScreen::searchDelay);
    drainEvents();
    EXPECT_EQ(storeRequests().size(), 1) << "blanks alone change nothing";
    // Both edits fall within one delay, so the first never goes out and the count rises by one, to
    // 2.
    screen->searchField()->setText(QStringLiteral("cor"));
    screen->searchField()->setText(QStringLiteral(" corner "));
    Clock::advance(PublicStoresScreen::searchDelay);
    waitUntil([&] { return storeRequests().size() == 2; });
    EXPECT_EQ(storeRequests().last().queryValue("q"), QStringLiteral("corner"));
    waitUntil([&] { return !screen->isStoresLoading(); });
    // Trimmed, this equals the last search, and it is replaced by the cleared field within the
    // same delay. The single request that follows therefore carries no q.
    screen->searchField()->setText(QStringLiteral("corner  "));
    screen->searchField()->clear();
    Clock::advance(PublicStoresScreen::searchDelay);
    waitUntil([&] { return storeRequests().size() == 3; });
    EXPECT_FALSE(storeRequests().last().queryValue("q")) << "cleared: all stores again";
}

TEST_F(PublicStoresScreenTest, TheCartRespectsStockAndTheMinimumAndGoesOutAsAnOrder)
{
    server->on("POST", "/public-stores/orders", FakeResponse::json(Json::object()));
    PublicStoresScreen* screen = openLoaded();
    test::saveScreenshot(window.get(), QStringLiteral("public_stores_ar"), QSize(1000, 900));
    openFirstStore(screen);
    EXPECT_EQ(find<QLabel>(QStringLiteral("headerTitle"))->text(), QStringLiteral("Corner Market"));
    EXPECT_FALSE(all<QToolButton>(QStringLiteral("plusButton"))[2]->isEnabled()) << "no stock";
    // Nothing of this product is in the cart yet, so there is nothing to take away.
    EXPECT_FALSE(all<QToolButton>(QStringLiteral("minusButton"))[0]->isEnabled());

    // One press more than the limit: the fourth meets a disabled button and the quantity stays 3.
    for (int i = 0; i < 4; ++i)
        press(QStringLiteral("plusButton"), 0);
    EXPECT_EQ(screen->cart().quantity(QStringLiteral("1")), 3) << "capped by publicMaxQuantity";
    EXPECT_FALSE(all<QToolButton>(QStringLiteral("plusButton"))[0]->isEnabled());
    // The steps are 1, 2 and 2.5; the last is cut to the stock and shown with two decimals.
    for (int i = 0; i < 3; ++i)
        press(QStringLiteral("plusButton"), 1);
    EXPECT_EQ(all<QLabel>(QStringLiteral("cartQuantity"))[1]->text(), QStringLiteral("2.50"));
    // Down by whole units from 2.5: 1.5, then 0.5.
    press(QStringLiteral("minusButton"), 1);
    press(QStringLiteral("minusButton"), 1);
    // 3 x 10 + 0.5 x 9.99 = 34.995: below the minimum of 50.
    click(find(QStringLiteral("submitOrderButton")));
    waitUntil([&] { return !snacks.isEmpty(); });
    EXPECT_EQ(snacks.last(), QStringLiteral("الحد الأدنى للطلب ") + CurrencyFormatter::formatAmount(50) + QStringLiteral("."));
    EXPECT_TRUE(server->requestsTo("POST", "/public-stores/orders").isEmpty());

    // Exactly the minimum passes: 3 x 10 + 2 x 10 = 50.
    Json exact = storeReply();
    // Spice at 9.99 cannot hit 50 exactly, so its price is set to 10 and the store is opened again
    // to fetch it.
    exact["products"][1]["salePrice"] = 10;
    server->on("GET", "/public-stores/11", FakeResponse::json(exact));
    click(find(QStringLiteral("backToStoresButton")));
    waitUntil([&] { return !screen->selectedStore(); });
    drainEvents();
    openFirstStore(screen);
    EXPECT_TRUE(screen->cart().isEmpty()) << "leaving a store empties the cart";
    for (int i = 0; i < 3; ++i)
        press(QStringLiteral("plusButton"), 0);
    press(QStringLiteral("plusButton"), 1);
    press(QStringLiteral("plusButton"), 1);
    test::saveScreenshot(window.get(), QStringLiteral("public_stores_cart_ar"), QSize(1000, 900));
    // Both paths were already requested above, so only a rise over these counts shows a load
    // caused by the order.
    const qsizetype storeLoads = server->requestsTo("GET", "/public-stores/11").size();
    const qsizetype orderLoads = server->requestsTo("GET", "/public-stores/orders/buyer").size();
    click(find(QStringLiteral("submitOrderButton")));
    // The orders are fetched again after a successful order; waiting for the end of submitting as
    // well keeps the checks below from running midway.
    waitUntil([&] { return server->requestsTo("GET", "/public-stores/orders/buyer").size() > orderLoads && !screen->isSubmitting(); });
    // The body is compared as raw bytes: ids go out as text although the service sent numbers,
    // quantities keep a decimal part, and no price or total is sent.
    EXPECT_EQ(server->requestsTo("POST", "/public-stores/orders").first().body,
              QByteArray(R"({"workspaceId":"11","items":[{"productId":"1","quantity":3.0},{"productId":"2","quantity":2.0}]})"));
    EXPECT_EQ(snacks.last(), QStringLiteral("تم إرسال الطلب للتاجر بانتظار التأكيد."));
    EXPECT_GT(server->requestsTo("GET", "/public-stores/11").size(), storeLoads) << "the store is opened afresh";
    EXPECT_TRUE(screen->cart().isEmpty());
}

TEST_F(PublicStoresScreenTest, OrderingNeedsTheBuyPermissionAndOnlyShippedOrdersAreReceived)
{
    server->on("PATCH", "/public-stores/orders/71", FakeResponse::json(Json{{"message", "ok"}}));
    language = QStringLiteral("en");
    test::setInterfaceLanguage(window.get(), language);
    PublicStoresScreen* screen = openLoaded();
    const QList<QLabel*> lines = all<QLabel>(QStringLiteral("orderLine"));
    ASSERT_EQ(lines.size(), 3);
    // The status label stays Arabic in the English interface. The order number is isolated so that
    // its left-to-right text does not disturb the order of the rest of the line.
    EXPECT_EQ(lines[0]->text(), isolate(QStringLiteral("PS-70")) + QStringLiteral(" • بانتظار التأكيد"));
    // PS-70, which has no status, and the shipped PS-71 are active; the received PS-72 is not.
    EXPECT_EQ(find<QLabel>(QStringLiteral("ordersTitle"))->text(), QStringLiteral("My orders (2 active)"));
    const QList<PelveraButton*> receive = all<PelveraButton>(QStringLiteral("confirmReceiptButton"));
    ASSERT_EQ(receive.size(), 1);
    test::saveScreenshot(window.get(), QStringLiteral("public_stores_en"), QSize(1000, 900));
    const qsizetype orderLoads = server->requestsTo("GET", "/public-stores/orders/buyer").size();
    click(receive.first());
    waitUntil([&] { return !snacks.isEmpty(); });
    EXPECT_EQ(snacks.last(), QStringLiteral("تم تأكيد استلام الطلب."));
    EXPECT_EQ(server->requestsTo("PATCH", "/public-stores/orders/71").first().json(), (Json{{"action", "receive"}}));
    EXPECT_GT(server->requestsTo("GET", "/public-stores/orders/buyer").size(), orderLoads);

    // Without the buy permission: refused before any request, and no orders panel.
    signIn(Json{{"id", 7}, {"username", "buyer"}});
    navigator->pop();
    screen = openLoaded();
    EXPECT_TRUE(screen->orders().isEmpty());
    openFirstStore(screen);
    press(QStringLiteral("plusButton"), 0);
    click(find(QStringLiteral("submitOrderButton")));
    // The first snack is the receipt above. One bag at 10 is also below the minimum of 50, yet the
    // message names the permission, so that check comes before the minimum.
    waitUntil([&] { return snacks.size() == 2; });
    EXPECT_EQ(snacks.last(), QStringLiteral("لا تملك صلاحية الشراء من المتاجر العامة."));
    EXPECT_TRUE(server->requestsTo("POST", "/public-stores/orders").isEmpty());
}

TEST_F(PublicStoresScreenTest, FailuresShowInTheBannerOrASnackAndKeepWhatWasThere)
{
    PublicStoresScreen* screen = openLoaded();
    server->on("GET", "/public-stores", FakeResponse::json(Json{{"message", "Stores are resting"}}, 503));
    test::await(screen->loadStores(true));
    drainEvents();
    EXPECT_EQ(screen->error(), QStringLiteral("Stores are resting"));
    EXPECT_EQ(screen->stores().size(), 2) << "the previous list stays";
    EXPECT_TRUE(find(QStringLiteral("errorBanner")));

    // A failed order keeps the cart; the message comes as a snack bar.
    server->on("POST", "/public-stores/orders", FakeResponse::json(Json{{"message", "Merchant is closed"}}, 422));
    openFirstStore(screen);
    EXPECT_FALSE(screen->error()) << "opening a store clears the banner";
    // 3 x 10 + 2.5 x 9.99 = 54.975 passes the minimum of 50, so the refusal comes from the server
    // and not from the screen.
    for (int i = 0; i < 3; ++i)
        press(QStringLiteral("plusButton"), 0);
    press(QStringLiteral("plusButton"), 1);
    press(QStringLiteral("plusButton"), 1);
    press(QStringLiteral("plusButton"), 1);
    click(find(QStringLiteral("submitOrderButton")));
    // Waits for the end of submitting too, so that the cart is read in its final state.
    waitUntil([&] { return !snacks.isEmpty() && !screen->isSubmitting(); });
    EXPECT_EQ(snacks.last(), QStringLiteral("Merchant is closed"));
    EXPECT_EQ(screen->cart().count(), 2);

    // A store that fails to open stays selected with its empty card; back returns to the list.
    server->on("GET", "/public-stores/11", FakeResponse::json(Json{{"message", "Store is hidden"}}, 404));
    test::await(screen->openStore(*screen->selectedStore()));
    drainEvents();
    EXPECT_EQ(screen->error(), QStringLiteral("Store is hidden"));
    EXPECT_TRUE(find(QStringLiteral("noProductsCard")));
    // The two lines kept after the failed order are dropped here: opening a store starts with an
    // empty cart even when the load fails.
    EXPECT_TRUE(screen->cart().isEmpty());
    click(find(QStringLiteral("backToStoresButton")));
    waitUntil([&] { return !screen->selectedStore(); });
    EXPECT_EQ(screen->stores().size(), 2);
}

} // namespace
} // namespace pelvora

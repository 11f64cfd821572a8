/*
 * Checks the external card store first through its rules as plain functions, then through the
 * screen, run against a scripted server. The catalog handler answers by category_id from a small
 * fixed tree, so the screen can walk down and back up while the tests count its requests. Searches
 * depend on a delay, which the tests pass by moving Clock forward. Dialogs and snackbars are
 * caught by a hook, so a purchase can be followed from the tile through its confirmation to the
 * body that is sent.
 */
#include "app/api/currency_formatter.h"
#include "app/auth/local_security_service.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/locations/external_card_store.h"
#include "app/locations/external_card_store_screen.h"
#include "app/services/error_hooks.h"
#include "signin/screen_fixture.h"

#include "app/core/widgets/spinner.h"
#include "app/api/remote_image.h"
#include "tests/support/biometrics.h"

#include <QBuffer>
#include <QToolButton>

namespace pelvora {
namespace {

using namespace external_card_store;
using test::FakeRequest;
using test::FakeResponse;
using test::drainEvents;

TEST(ExternalCardStoreRulesTest, TheSearchFoldsArabicLettersCaseAndSpaces)
{
    // The fifth record has no title and the sixth only a categoryId, so they can be found through
    // their other fields alone: "234" matches inside the number 12345 and "77" matches the
    // category.
    const Json items = Json::array({Json{{"title", "مكتبه"}}, Json{{"title", "مصطفي"}}, Json{{"title", "احمد"}},
                                    Json{{"title", "Steam Wallet"}}, Json{{"description", "gift"}, {"ean", 12345}},
                                    Json{{"categoryId", 77}}});
    JsonRecords records(items.begin(), items.end());
    struct Case {
        const char* query;
        QList<int> found;
    };
    // The queries differ from the stored titles by one letter: teh marbuta for heh, alef maqsura
    // for yeh, and alef with hamza or madda for a bare alef. A query of spaces counts as no query
    // and keeps all six records.
    for (const Case& c : {Case{"مكتبة", {0}}, Case{"مصطفى", {1}}, Case{"أحمد", {2}}, Case{"إحمد", {2}},
                          Case{"آحمد", {2}}, Case{"  sTEAM ", {3}}, Case{"234", {4}}, Case{"77", {5}},
                          Case{"   ", {0, 1, 2, 3, 4, 5}}, Case{"nothing", {}}}) {
        SCOPED_TRACE(c.query);
        QList<int> found;
        for (const Json& item : filterItems(records, QString::fromUtf8(c.query)))
            found.append(int(std::find(items.begin(), items.end(), item) - items.begin()));
        EXPECT_EQ(found, c.found);
    }
}

TEST(ExternalCardStoreRulesTest, RecordsReadByTheirRules)
{
    // A numeric string is read as a number, while a missing, null or non-numeric id falls back to
    // the root category, so the record still has a level to open.
    EXPECT_EQ(categoryIdOf(Json{{"id", 14}}), 14);
    EXPECT_EQ(categoryIdOf(Json{{"id", "14"}}), 14);
    for (const Json& odd : {Json::object(), Json{{"id", "abc"}}, Json{{"id", nullptr}}})
        EXPECT_EQ(categoryIdOf(odd), rootCategoryId) << odd.dump();

    // The tile skips discountedPrice; the purchase does not.
    const Json discounted{{"price", 10}, {"discountedPrice", 8}};
    // For the same record the two prices differ, 10 against 8. finalPrice, where present, comes
    // before discountedPrice, and a record with no price at all costs 0.
    EXPECT_EQ(shownPrice(discounted), 10);
    EXPECT_EQ(purchasePrice(discounted), 8);
    EXPECT_EQ(purchasePrice(Json{{"finalPrice", 7.5}, {"discountedPrice", 8}}), 7.5);
    EXPECT_EQ(purchasePrice(Json::object()), 0);
    // The two flags are read strictly but lean opposite ways. Only a real false makes a card
    // unavailable, so the text "no" leaves it on sale; only a real true makes an order pending, so
    // the number 1 doesn't.
    EXPECT_TRUE(isAvailable(Json::object()));
    EXPECT_TRUE(isAvailable(Json{{"available", "no"}}));
    EXPECT_FALSE(isAvailable(Json{{"available", false}}));
    EXPECT_FALSE(isPending(Json{{"cardPending", 1}}));
    EXPECT_TRUE(isPending(Json{{"cardPending", true}}));

    // Details may come as an object or as a list whose first entry is used. Text, an empty list
    // and a list whose first entry isn't an object all count as no details.
    EXPECT_EQ(cardDetails(Json{{"cardDetails", Json::array({Json{{"code", "A"}}})}}), (Json{{"code", "A"}}));
    EXPECT_EQ(cardDetails(Json{{"cardDetails", Json{{"pin", "1"}}}}), (Json{{"pin", "1"}}));
    for (const Json& none : {Json::object(), Json{{"cardDetails", "text"}}, Json{{"cardDetails", Json::array()}},
                             Json{{"cardDetails", Json::array({"x"})}}})
        EXPECT_FALSE(cardDetails(none)) << none.dump();

    // Without pagination the list is one page, and the total is the second argument, the number of
    // records at hand. Page numbers with a fraction are cut, not rounded: 2.9 gives 2.
    const Pagination missing = paginationOf(Json::object(), 4);
    EXPECT_EQ(std::tuple(missing.currentPage, missing.lastPage, missing.total), std::tuple(1, 1, 4));
    const Pagination given = paginationOf(Json{{"currentPage", 2.9}, {"lastPage", 5}, {"total", 50}}, 12);
    EXPECT_EQ(std::tuple(given.currentPage, given.lastPage, given.total), std::tuple(2, 5, 50));

    // Only the leading "Exception: " is removed; the same word later in the message stays.
    EXPECT_EQ(messageOf(std::make_exception_ptr(std::runtime_error("Exception: out of stock; Exception: x"))),
              QStringLiteral("out of stock; Exception: x"));
}

Json level(Json categories, Json cards) { return Json{{"categories", std::move(categories)}, {"cards", std::move(cards)}}; }

// The tree runs from the root to 5, 7 and 9, and each level below the root has at most one
// category, so clicking the first tile leads all the way down. Every id not listed gets the root
// level, including 2, an empty string and an unknown one.
Json catalogFor(const QString& id)
{
    if (id == u"5")
        return level(Json::array({Json{{"id", 7}, {"title", "Level two"}}}), Json::array());
    if (id == u"7")
        return level(Json::array({Json{{"id", 9}, {"title", "Level three"}}}),
                     Json::array({Json{{"ean", "777"}, {"title", "Deep card"}, {"finalPrice", 4}}}));
    if (id == u"9")
        return level(Json::array(), Json::array({Json{{"ean", "999"}, {"title", "Deepest"}}}));
    // The second category has an id that isn't a number. Of the cards, the first can be bought,
    // the second has no ean and the third is unavailable with its own label. The tests pick them
    // by position, so keep the order.
    return level(Json::array({Json{{"id", 5}, {"title", "ألعاب"}, {"description", "بطاقات الألعاب"}},
                              Json{{"id", "abc"}, {"title", "Broken id"}}}),
                 Json::array({Json{{"ean", "111"}, {"title", "مكتبه"}, {"price", 10}, {"discountedPrice", 8},
                                   {"providerPriceUsd", 2.5}, {"imageUrl", " /api/images/111.png "}},
                              Json{{"title", "No code"}, {"price", 3}},
                              Json{{"ean", "333"}, {"title", "Gone"}, {"available", false}, {"availabilityLabel", "نفدت"}}}));
}

// The three orders stand for delivered data, details that aren't usable and a pending order that
// already carries a code. The pagination has no total, so the screen must count the three orders
// itself.
Json ordersPayload()
{
    return Json{{"orders",
                 Json::array({Json{{"title", "Delivered"}, {"chargedAmount", 8}, {"referenceId", "R-1"},
                                   {"cardDetails", Json::array({Json{{"code", "C-100"}, {"pin", "4321"}}})}},
                              Json{{"title", "Without data"}, {"cardDetails", "see email"}},
                              Json{{"title", "Waiting"}, {"cardPending", true}, {"cardDetails", Json{{"code", "X"}}}}})},
                {"pagination", Json{{"currentPage", 1}, {"lastPage", 1}}}};
}

class ExternalCardStoreScreenTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        // The cache is static, so a picture loaded by an earlier test could otherwise appear here
        // without being requested.
        RemoteImage::clearCacheForTesting();
        // A single flat colour lets a test recognise the picture from one pixel on the screen, and
        // PNG keeps that colour exactly.
        QImage picture(40, 20, QImage::Format_RGB32);
        picture.fill(QColor(0xE1, 0x1D, 0x48));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        picture.save(&buffer, "PNG");
        server->on("GET", "/images/111.png", FakeResponse::bytes(png, "image/png"));
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            return name == ExternalCardStoreScreen::routeName ? ExternalCardStoreScreen::create(arguments) : nullptr;
        };
        AlertHost::setTestHook({[this](QDialog* dialog) { onDialog(dialog); },
                                      [this](const AlertHost::SnackRecord& snack) { snacks.append(snack); }});
        signIn(Json{{"id", 7}, {"username", "buyer"}, {"externalCardStoreEnabled", true}, {"canUseExternalCardStore", true}});
        // The level returned depends on each request's category_id; without one, the empty string
        // leads to the root.
        server->on("GET", "/external-card-store/catalog", [](const FakeRequest& request) {
            return FakeResponse::json(catalogFor(request.queryValue(QStringLiteral("category_id")).value_or(QString())));
        });
        server->on("GET", "/external-card-store/orders", FakeResponse::json(ordersPayload()));
    }
    ExternalCardStoreScreen* openLoaded()
    {
        auto* screen = qobject_cast<ExternalCardStoreScreen*>(open(ExternalCardStoreScreen::routeName));
        EXPECT_TRUE(screen);
        waitUntil([&] { return screen && !screen->isLoading(); });
        drainEvents();
        return screen;
    }
    QList<FakeRequest> catalogRequests() const { return server->requestsTo("GET", "/external-card-store/catalog"); }
    // Call this after the request has been seen. Before a load has begun both flags are false, and
    // the wait would end at once.
    void settle(ExternalCardStoreScreen* screen)
    {
        waitUntil([&] { return !screen->isCategoryLoading() && !screen->isLoading(); });
        drainEvents();
    }
    // Searches the current page only. Call it again after a load, because tiles may have been
    // rebuilt.
    template <typename T = QWidget>
    QList<T*> all(const QString& name) const
    {
        return navigator->currentPage()->findChildren<T*>(name);
    }
    static QStringList titles(const JsonRecords& records)
    {
        QStringList result;
        for (const Json& record : records)
            result.append(QString::fromStdString(record.value("title", "")));
        return result;
    }

    QList<AlertHost::SnackRecord> snacks;
};

// Walks root, 5, 7 and 9 and back again. Going back asks the server for 7 and 5 once more, but the
// root is shown from its last load.
TEST_F(ExternalCardStoreScreenTest, LevelsOpenWithATrailAndBackReturnsWithoutARequestAtTheRoot)
{
    ExternalCardStoreScreen* screen = openLoaded();
    ASSERT_EQ(catalogRequests().size(), 1);
    const FakeRequest first = catalogRequests().first();
    // The first load names the root level outright as 2. An empty search sends no q at all, not an
    // empty one.
    EXPECT_EQ(first.queryValue("category_id"), QStringLiteral("2"));
    EXPECT_EQ(first.queryValue("type"), QStringLiteral("2"));
    EXPECT_EQ(first.queryValue("per_page"), QStringLiteral("100"));
    EXPECT_FALSE(first.queryValue("q"));
    const FakeRequest orders = server->requestsTo("GET", "/external-card-store/orders").first();
    EXPECT_EQ(std::pair(orders.queryValue("page"), orders.queryValue("perPage")),
              std::pair(std::optional(QStringLiteral("1")), std::optional(QStringLiteral("12"))));
    // The card's picture replaces its fallback once it has come; the others keep theirs.
    QLabel* picture = all(QStringLiteral("cardTile")).first()->findChild<QLabel*>(QStringLiteral("tileImage"));
    waitUntil([&] { return picture->findChildren<PelveraSpinner*>().isEmpty(); });
    EXPECT_TRUE(picture->property("hasImage").toBool());
    EXPECT_EQ(picture->grab().toImage().pixelColor(picture->width() / 2, picture->height() / 2), QColor(0xE1, 0x1D, 0x48));
    QLabel* fallback = all(QStringLiteral("cardTile"))[1]->findChild<QLabel*>(QStringLiteral("tileImage"));
    EXPECT_FALSE(fallback->property("hasImage").toBool()) << "no address, no picture";
    test::saveScreenshot(window.get(), QStringLiteral("external_card_store_ar"), QSize(1100, 1400));

    // A typed query searches this level; opening a category then clears it and sends no q.
    screen->searchField()->setText(QStringLiteral("مكتبة"));
    // The query ends in teh marbuta and the title in heh, so this also shows the folding at work.
    // The clock hasn't moved yet, so only the local filter can have narrowed the list.
    EXPECT_EQ(titles(screen->shownCards()), QStringList{QStringLiteral("مكتبه")}) << "filtered locally at once";
    Clock::advance(ExternalCardStoreScreen::searchDelay);
    waitUntil([&] { return catalogRequests().size() == 2; });
    EXPECT_EQ(catalogRequests().last().queryValue("q"), QStringLiteral("مكتبة"));
    settle(screen);
    screen->searchField()->clear();
    Clock::advance(ExternalCardStoreScreen::searchDelay);
    waitUntil([&] { return catalogRequests().size() == 3; });
    settle(screen);

    click(all(QStringLiteral("categoryTile")).first());
    waitUntil([&] { return catalogRequests().size() == 4; });
    settle(screen);
    EXPECT_EQ(catalogRequests().last().queryValue("category_id"), QStringLiteral("5"));
    for (const char* level : {"7", "9"}) {
        click(all(QStringLiteral("categoryTile")).first());
        waitUntil([&] { return catalogRequests().last().queryValue("category_id") == QLatin1String(level); });
        settle(screen);
    }
    EXPECT_EQ(titles(screen->trail()), (QStringList{QStringLiteral("ألعاب"), "Level two", "Level three"}));
    // Any search still waiting would fire here, before the requests are counted, so it can't
    // disturb the totals below.
    Clock::advance(ExternalCardStoreScreen::searchDelay);
    drainEvents();
    const qsizetype before = catalogRequests().size();
    EXPECT_FALSE(catalogRequests().last().queryValue("q"));

    click(find(QStringLiteral("backButton")));
    waitUntil([&] { return catalogRequests().size() == before + 1; });
    settle(screen);
    EXPECT_EQ(catalogRequests().last().queryValue("category_id"), QStringLiteral("7"));
    EXPECT_EQ(screen->trail().size(), 2);
    click(find(QStringLiteral("backButton")));
    waitUntil([&] { return catalogRequests().size() == before + 2; });
    settle(screen);
    EXPECT_EQ(catalogRequests().last().queryValue("category_id"), QStringLiteral("5"));
    click(find(QStringLiteral("backButton")));
    waitUntil([&] { return !screen->currentCategory(); });
    drainEvents();
    EXPECT_EQ(catalogRequests().size(), before + 2) << "the root comes back from its last load";
    EXPECT_EQ(titles(screen->shownCategories()), (QStringList{QStringLiteral("ألعاب"), "Broken id"}));

    // An id that is not an integer opens as the root id.
    click(all(QStringLiteral("categoryTile")).last());
    waitUntil([&] { return catalogRequests().size() == before + 3; });
    settle(screen);
    EXPECT_EQ(catalogRequests().last().queryValue("category_id"), QStringLiteral("2"));
    // The id equals the root's, yet a category is open. Whether the screen is at the root is told
    // by currentCategory(), not by the id.
    EXPECT_EQ(screen->currentCategoryId(), 2);
    EXPECT_TRUE(screen->currentCategory());
}

TEST_F(ExternalCardStoreScreenTest, TheSearchWaitsForTheLastChangeAndIsDroppedOffTheStoreTab)
{
    ExternalCardStoreScreen* screen = openLoaded();
    screen->searchField()->setText(QStringLiteral(" st"));
    // Two halves add up to a full delay since the first change, but only half has passed since the
    // second, so nothing may be sent yet. The request that follows has the query trimmed to
    // "steam".
    Clock::advance(ExternalCardStoreScreen::searchDelay / 2);
    screen->searchField()->setText(QStringLiteral(" steam "));
    Clock::advance(ExternalCardStoreScreen::searchDelay / 2);
    drainEvents();
    EXPECT_EQ(catalogRequests().size(), 1) << "the second change restarted the wait";
    Clock::advance(ExternalCardStoreScreen::searchDelay);
    waitUntil([&] { return catalogRequests().size() == 2; });
    EXPECT_EQ(catalogRequests().last().queryValue("q"), QStringLiteral("steam"));
    settle(screen);

    // Spaces alone read as an empty query. That still differs from "steam", so a third request
    // goes out, without q.
    screen->searchField()->setText(QStringLiteral("   "));
    EXPECT_EQ(screen->query(), QString());
    Clock::advance(ExternalCardStoreScreen::searchDelay);
    waitUntil([&] { return catalogRequests().size() == 3; });
    EXPECT_FALSE(catalogRequests().last().queryValue("q"));
    settle(screen);

    // "gift" is waiting when the tab changes. The delay then runs out on the purchases tab, and
    // again after the return, and neither may send a request.
    screen->searchField()->setText(QStringLiteral("gift"));
    click(find(QStringLiteral("purchasesTabButton")));
    waitUntil([&] { return screen->tab() == ExternalCardStoreScreen::purchasesTab; });
    Clock::advance(ExternalCardStoreScreen::searchDelay);
    drainEvents();
    click(find(QStringLiteral("storeTabButton")));
    waitUntil([&] { return screen->tab() == ExternalCardStoreScreen::storeTab; });
    Clock::advance(ExternalCardStoreScreen::searchDelay);
    drainEvents();
    EXPECT_EQ(catalogRequests().size(), 3) << "dropped, and not repeated later";

    // Nor while a level loads.
    test::HeldAnswer held(FakeResponse::json(catalogFor(QStringLiteral("5"))));
    server->on("GET", "/external-card-store/catalog", held.handler());
    ErrorHooks::detach(screen->openCategory(Json{{"id", 5}, {"title", "ألعاب"}}));
    waitUntil([&] { return held.arrived(); });
    EXPECT_TRUE(screen->searchField()->text().isEmpty()) << "opening a level clears the search";
    screen->searchField()->setText(QStringLiteral("level"));
    Clock::advance(ExternalCardStoreScreen::searchDelay);
    drainEvents();
    deliver(held, QStringLiteral("/external-card-store/catalog"));
    settle(screen);
    Clock::advance(ExternalCardStoreScreen::searchDelay);
    drainEvents();
    // Three requests from before and the opened level make four; the text typed during loading
    // added none, even after the level had arrived.
    EXPECT_EQ(catalogRequests().size(), 4);
}

TEST_F(ExternalCardStoreScreenTest, APurchaseIsConfirmedTwiceSendsItsBodyAndOpensThePurchases)
{
    // Biometrics are switched on before the purchase, and the method used is reported in the body
    // as localAuthMethod.
    test::turnOnBiometrics(fakes);
    server->on("POST", "/external-card-store/purchase",
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "Exception: Insufficient balance"}}, 422),
                                   FakeResponse::json(Json::object())});
    ExternalCardStoreScreen* screen = openLoaded();
    const QList<PelveraButton*> buy = all<PelveraButton>(QStringLiteral("buyButton"));
    ASSERT_EQ(buy.size(), 3);
    // The tile shows the price before the discount, 10, while the confirmation dialog and the
    // request body use 8.
    EXPECT_EQ(all<QLabel>(QStringLiteral("cardPrice")).first()->text(), CurrencyFormatter::ils(10));
    EXPECT_FALSE(buy[2]->hasOnPressed());
    EXPECT_EQ(buy[2]->label(), QStringLiteral("غير متوفرة"));

    // No code: nothing at all. A cancelled confirmation: nothing sent.
    click(buy[1]);
    drainEvents();
    EXPECT_TRUE(dialogs.isEmpty());
    steps.append(press(QStringLiteral("cancelButton")));
    click(buy[0]);
    expectDialogs(1);
    drainEvents();
    EXPECT_TRUE(server->requestsTo("POST", "/external-card-store/purchase").isEmpty());

    // The step writes through a reference, so asked must outlive it. It is queued once for each
    // attempt.
    QString asked;
    const DialogStep confirm = [&asked](QDialog* dialog) {
        asked = dialog->findChild<QLabel*>(QStringLiteral("confirmPrice"))->text();
        pressButton(dialog, QStringLiteral("confirmButton"));
    };
    steps.append(confirm);
    click(all<PelveraButton>(QStringLiteral("buyButton")).first());
    waitUntil([&] { return !snacks.isEmpty() && !screen->isPurchasing(); });
    EXPECT_EQ(asked, CurrencyFormatter::ils(8));
    EXPECT_EQ(snacks.last().text, QStringLiteral("Insufficient balance"));
    EXPECT_EQ(snacks.last().type, AppAlertType::error);
    EXPECT_EQ(screen->tab(), ExternalCardStoreScreen::storeTab);

    const qsizetype ordersBefore = server->requestsTo("GET", "/external-card-store/orders").size();
    steps.append(confirm);
    click(all<PelveraButton>(QStringLiteral("buyButton")).first());
    waitUntil([&] { return snacks.size() == 2 && !screen->isPurchasing(); });
    EXPECT_EQ(snacks.last().text, QStringLiteral("تم شراء البطاقة بنجاح."));
    EXPECT_EQ(snacks.last().type, AppAlertType::success);
    EXPECT_EQ(screen->tab(), ExternalCardStoreScreen::purchasesTab);
    const auto orders = server->requestsTo("GET", "/external-card-store/orders");
    ASSERT_GT(orders.size(), ordersBefore);
    EXPECT_EQ(orders.last().queryValue("page"), QStringLiteral("1"));
    // The body is compared as a whole, so an extra field fails too. The price is the discounted 8,
    // and categoryId 2 is the root level on which the card was bought.
    EXPECT_EQ(server->requestsTo("POST", "/external-card-store/purchase").last().json(),
              (Json{{"ean", "111"}, {"title", "مكتبه"}, {"price", 8}, {"categoryId", 2}, {"quantity", 1},
                    {"providerPriceUsd", 2.5}, {"localAuthMethod", "biometric"}}));
}

TEST_F(ExternalCardStoreScreenTest, PurchasesShowDeliveredDataPendingNotesAndPageControls)
{
    language = QStringLiteral("en");
    test::setInterfaceLanguage(window.get(), language);
    ExternalCardStoreScreen* screen = openLoaded();
    click(find(QStringLiteral("purchasesTabButton")));
    waitUntil([&] { return screen->tab() == ExternalCardStoreScreen::purchasesTab; });
    drainEvents();
    EXPECT_EQ(screen->pagination().total, 3) << "no total: the orders of the page";
    EXPECT_EQ(find<QLabel>(QStringLiteral("ordersTotal"))->text(), QStringLiteral("3 عملية"));
    EXPECT_FALSE(find<PelveraButton>(QStringLiteral("previousPageButton"))->hasOnPressed());
    EXPECT_FALSE(find<PelveraButton>(QStringLiteral("nextPageButton"))->hasOnPressed());
    const QList<QWidget*> tiles = all(QStringLiteral("orderTile"));
    ASSERT_EQ(tiles.size(), 3);
    EXPECT_EQ(tiles[0]->findChild<QLabel*>(QStringLiteral("detail_code"))->text(), QStringLiteral("C-100"));
    EXPECT_TRUE(tiles[1]->findChild<QLabel*>(QStringLiteral("noCardDetails")));
    // Being pending wins over the details: the code "X" is in the record but must not be shown.
    EXPECT_TRUE(tiles[2]->findChild<QLabel*>(QStringLiteral("pendingNote")));
    EXPECT_FALSE(tiles[2]->findChild<QWidget*>(QStringLiteral("orderDetailsButton"))) << "whatever its data";
    EXPECT_FALSE(tiles[2]->findChild<QLabel*>(QStringLiteral("detail_code")));
    test::saveScreenshot(window.get(), QStringLiteral("external_card_store_purchases_en"), QSize(1000, 1300));

    // The step leaves the dialog open, and details turns null when the dialog is destroyed, which
    // the last wait relies on.
    QPointer<QDialog> details;
    steps.append([&details](QDialog* dialog) { details = dialog; });
    click(tiles[0]->findChild<QWidget*>(QStringLiteral("orderDetailsButton")));
    waitUntil([&] { return !details.isNull(); });
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Delivered"));
    EXPECT_EQ(details->findChild<QLabel*>(QStringLiteral("detail_pin"))->text(), QStringLiteral("4321"));
    pressButton(details, QStringLiteral("closeButton"));
    waitUntil([&] { return details.isNull(); });
}

} // namespace
} // namespace pelvora

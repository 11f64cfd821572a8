// The merchant's subscription cards: which cards count and in what order, the state and text
// filters, renewal after the confirmation, and the card wizard opened for a new one.
#include "app/admin/cards/subscription_management_screen.h"
#include "app/auth/local_security_service.h"
#include "app/base/clock.h"
#include "app/core/dialogs.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/error_hooks.h"

#include "admin/dashboard/admin_screen_fixture.h"
#include "tests/support/biometrics.h"

#include <QLineEdit>
#include <QToolButton>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;
using test::waitUntil;

// The dates in cardsAnswer are read against this moment: "a" ends exactly 10 days later and is
// expiring, "d" ends 59.5 days later and is active, "c" ended a month before. Moving it changes
// the expected states and filters.
const TimePoint kNow = parseIso(QStringLiteral("2026-03-01T12:00:00Z"))->time;
const Json kIssuer{{"id", 5}, {"username", "gym"}, {"permissions", {{"canIssueCards", true}}}};

// Card "x" has the earliest expiry, so it would lead the list if standard cards were let in. The
// cards come out of expiry order to show that the screen sorts them. Some carry their name as
// subscriptionName and some as title, and both must be searchable.
Json cardsAnswer()
{
    return Json::parse(R"({"cards": [
        {"id": "a", "barcode": "S-100", "value": 50, "cardType": "subscription", "customerName": "Maha",
         "validUntil": "2026-03-11T12:00:00Z", "details": {"subscriptionName": "Gym Monthly"}},
        {"id": "b", "barcode": "S-200", "cardType": "subscription", "details": {"subscriptionName": "Pool"}},
        {"id": "x", "barcode": "G-1", "cardType": "standard", "validUntil": "2026-01-01T00:00:00Z"},
        {"id": "c", "barcode": "S-300", "cardType": "subscription", "validUntil": "2026-02-01T00:00:00Z",
         "details": {"title": "Old plan"}},
        {"id": "d", "barcode": "S-400", "cardType": "subscription", "validUntil": "2026-04-30T00:00:00Z",
         "allowedPhoneNumbers": ["0599123456"], "details": {"title": "swim club"}}
    ]})");
}

// Keeps the order, so one comparison checks both which cards are there and how they are sorted.
QStringList ids(const QList<VirtualCard>& cards)
{
    QStringList list;
    for (const VirtualCard& card : cards)
        list.append(card.id);
    return list;
}

TEST(SubscriptionRulesTest, OrderStatesAndFilters)
{
    QList<VirtualCard> cards;
    // Held in a variable because looping straight over cardsAnswer()["cards"] would, before C++23,
    // read from a temporary that is already destroyed.
    const Json answer = cardsAnswer();
    for (const Json& card : answer["cards"])
        cards.append(ApiService::cardFromApi(card));
    const QList<VirtualCard> subscriptions = SubscriptionManagementScreen::subscriptionsOf(cards);
    EXPECT_EQ(ids(subscriptions), (QStringList{"c", "a", "d", "b"})) << "by expiry, the open-ended card last";

    struct Case {
        const char* filter;
        const char* query;
        QStringList expected;
    };
    // Active means not expired, so it includes the expiring "a" and the open-ended "b". The query
    // is trimmed and ignores case, and it matches phone number, title, customer name and barcode
    // in turn. Filter and query must both hold: "gym" finds "a", but "a" has not expired, so the
    // last case is empty.
    const QList<Case> cases{
        {"all", "", {"c", "a", "d", "b"}},
        {"active", "", {"a", "d", "b"}},
        {"expiring", "", {"a"}},
        {"expired", "", {"c"}},
        {"all", " 0599 ", {"d"}},
        {"all", "SWIM", {"d"}},
        {"all", "maha", {"a"}},
        {"all", "s-3", {"c"}},
        {"expired", "gym", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ids(SubscriptionManagementScreen::visible(subscriptions, QString::fromLatin1(c.filter), QString::fromLatin1(c.query), kNow)),
                  c.expected)
            << c.filter << " / " << c.query;
}

class SubscriptionScreenTest : public test::AdminScreenTest {
protected:
    void SetUp() override
    {
        AdminScreenTest::SetUp();
        // The screen works out the states from the clock, so it is fixed before any screen opens.
        Clock::set(kNow);
        // With biometrics on, a renewal can be confirmed without a code being typed; the request
        // then names "biometric" as its method.
        test::turnOnBiometrics(fakes);
        server->on("GET", "/cards", FakeResponse::json(cardsAnswer()));
    }
    void TearDown() override
    {
        // The clock is static and outlives the fixture; left set, it would give later tests in the
        // same process this date.
        Clock::reset();
        AdminScreenTest::TearDown();
    }
    SubscriptionManagementScreen* openScreen(const Json& user = kIssuer, const QString& language = QStringLiteral("en"))
    {
        test::setInterfaceLanguage(&window, language);
        auto* screen = open<SubscriptionManagementScreen>(SubscriptionManagementScreen::routeName, user);
        EXPECT_TRUE(screen && waitUntil([&] { return !screen->isLoading(); }));
        // The page of that state is drawn after the turn that decided it.
        test::drainEvents();
        return screen;
    }
    // One entry for each load of the list, which is how the tests tell a reload from a mere
    // redraw.
    QList<test::FakeRequest> listings() const { return server->requestsTo("GET", "/cards"); }
    // Finds the card by its cardId property and gives null when no card has that id. Tests look
    // the button up again for each click instead of keeping it, as a reload may replace the cards.
    static QToolButton* renewButton(QWidget* screen, const char* id)
    {
        for (QWidget* card : screen->findChildren<QWidget*>(QStringLiteral("subscriptionCard")))
            if (card->property("cardId").toString() == QLatin1String(id))
                return card->findChild<QToolButton*>(QStringLiteral("renewSubscription"));
        return nullptr;
    }
    // Answers the renewal sheet with `days`.
    void chooseDays(int days)
    {
        // The handler runs later, when the sheet opens, so days is captured by value. It stays in
        // place until `answer` is set again, and returns false for dialogs other than the sheet.
        answer = [days](QDialog* dialog) {
            if (dialog->objectName() != QStringLiteral("renewSubscriptionSheet"))
                return false;
            // 30 days is the sheet's own preselection. Leaving it unclicked also tests that
            // default, since the first renewal expects 30 in the request.
            if (days != 30)
                dialog->findChild<PelveraButton*>(QStringLiteral("renewDays:%1").arg(days))->click();
            dialog->findChild<PelveraButton*>(QStringLiteral("renewContinue"))->click();
            return true;
        };
    }
};

TEST_F(SubscriptionScreenTest, CardsShowTheirStateAndTheFiltersNarrowThem)
{
    SubscriptionManagementScreen* screen = openScreen();
    EXPECT_EQ(listings().first().rawQuery, "page=1&perPage=100");
    EXPECT_EQ(ids(screen->subscriptions()), (QStringList{"c", "a", "d", "b"}));
    QStringList states;
    for (QLabel* state : screen->findChildren<QLabel*>(QStringLiteral("subscriptionState")))
        states.append(state->text());
    // The states stand in the order of the cards c, a, d, b. The open-ended "b" counts as active.
    EXPECT_EQ(states, (QStringList{"Expired", "Expiring", "Active", "Active"}));
    EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("subscriptionDate")).size(), 3) << "no date for the open-ended card";
    screenshot(QStringLiteral("subscriptions_en"), QSize(1100, 800));

    click(screen->findChild<QToolButton*>(QStringLiteral("subscriptionFilters")));
    // The state buttons are looked up after the filters have had a turn to open.
    test::drainEvents();
    click(screen->findChild<PelveraButton*>(QStringLiteral("subscriptionState:expiring")));
    ASSERT_TRUE(waitUntil([&] { return screen->findChildren<QWidget*>(QStringLiteral("subscriptionCard")).size() == 1; }));
    // "pool" matches "b", which is not expiring. The state filter still applies, so nothing is
    // left and the empty notice appears.
    screen->searchField()->setText(QStringLiteral("pool"));
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget*>(QStringLiteral("subscriptionsEmpty")) != nullptr; }));
    EXPECT_EQ(listings().size(), 1) << "filtering loads nothing";
    navigator.pop();
    drainEvents();
    openScreen(kIssuer, QStringLiteral("ar"));
    screenshot(QStringLiteral("subscriptions_ar"), QSize(1100, 800));
}

TEST_F(SubscriptionScreenTest, ARenewalIsConfirmedSentAndFollowedByAReload)
{
    // The answers are served in turn: two renewals succeed and the third is refused.
    server->on("POST", "/cards/a/subscription/renew",
               QList<FakeResponse>{FakeResponse::json(Json::object()), FakeResponse::json(Json::object()),
                                   FakeResponse::json(Json{{"message", "card is blocked"}}, 422)});
    SubscriptionManagementScreen* screen = openScreen();
    chooseDays(30);
    click(renewButton(screen, "a"));
    // Each renewal that is sent adds two dialogs, the sheet and the message on its outcome, so the
    // count runs 2, 4, 6. The listing count goes up by one for each success.
    ASSERT_TRUE(waitUntil([&] { return listings().size() == 2 && dialogs.size() == 2; }));
    EXPECT_EQ(server->requestsTo("POST", "/cards/a/subscription/renew").first().json(),
              Json({{"durationDays", 30}, {"localAuthMethod", "biometric"}}));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Subscription renewed"));

    chooseDays(365);
    click(renewButton(screen, "a"));
    ASSERT_TRUE(waitUntil([&] { return listings().size() == 3 && dialogs.size() == 4; }));
    EXPECT_EQ(server->requestsTo("POST", "/cards/a/subscription/renew").last().json().at("durationDays"), 365);

    // The answer for 365 days is still in place, so this sends a third renewal, the one the server
    // refuses.
    click(renewButton(screen, "a"));
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 6; }));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Renewal failed"));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("card is blocked"));
    // Lets a reload that should not happen reach the server before the listings are counted.
    drainEvents();
    EXPECT_EQ(listings().size(), 3) << "a failed renewal does not reload";

    // The sheet closed without Continue, or a refused confirmation: nothing is sent.
    answer = [](QDialog* dialog) {
        dialog->reject();
        return true;
    };
    click(renewButton(screen, "a"));
    // The rejected sheet adds a single dialog, the seventh, with no message after it. Waiting
    // until the window has no barrier holder makes sure the next click is not blocked by it.
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 7 && !DialogBarrier::holderOf(&window); }));
    chooseDays(90);
    // Three things are switched off so that the confirmation cannot succeed: the device's answer,
    // its biometrics and the user's biometric setting. The sheet itself is still continued, with
    // 90 days.
    fakes.localAuthentication->answer = false;
    fakes.localAuthentication->biometrics = false;
    test::await(LocalSecurityService::setBiometricEnabled(false));
    click(renewButton(screen, "a"));
    // At least 8, because the sheet is the eighth and the confirmation may open dialogs of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() >= 8 && !DialogBarrier::holderOf(&window); }));
    drainEvents();
    // Still the three from before: neither the closed sheet nor the refused confirmation sent
    // anything.
    EXPECT_EQ(server->requestsTo("POST", "/cards/a/subscription/renew").size(), 3);
}

TEST_F(SubscriptionScreenTest, TheWizardOpensPresetAndItsClosingReloads)
{
    SubscriptionManagementScreen* screen = openScreen();
    click(screen->findChild<PelveraButton*>(QStringLiteral("newSubscription")));
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == SubscriptionManagementScreen::createCardRoute; }));
    // The preset type is the sole argument the wizard gets.
    EXPECT_EQ(navigator.currentArguments(), (QVariantMap{{QStringLiteral("cardType"), QStringLiteral("subscription")}}));
    // Opening the wizard loads nothing; the second listing comes from its closing.
    EXPECT_EQ(listings().size(), 1);
    navigator.pop();
    ASSERT_TRUE(waitUntil([&] { return listings().size() == 2 && !screen->isLoading(); })) << "closed without a card: still reloads";
}

TEST_F(SubscriptionScreenTest, WithoutTheRightOnlyNoAccessShowsAndAFailureOffersRetry)
{
    SubscriptionManagementScreen* refused = openScreen(Json{{"id", 6}, {"permissions", {{"canScanCards", true}}}});
    EXPECT_FALSE(refused->hasAccess());
    EXPECT_NE(refused->findChild<QLabel*>(QStringLiteral("subscriptionsNoAccess")), nullptr);
    // The button is still in the page for a refused user, but hidden, so the test checks
    // visibility and not existence.
    EXPECT_FALSE(refused->findChild<PelveraButton*>(QStringLiteral("newSubscription"))->isVisible());
    EXPECT_TRUE(listings().isEmpty());
    navigator.pop();
    drainEvents();

    // Replaces the answer from SetUp: the opening load fails and the retry gets the cards.
    server->on("GET", "/cards",
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "cards down"}}, 500), FakeResponse::json(cardsAnswer())});
    // The permissions are empty, so access here can come from the role alone.
    SubscriptionManagementScreen* screen = openScreen(Json{{"id", 1}, {"role", "admin"}, {"permissions", Json::object()}});
    EXPECT_TRUE(screen->hasAccess()) << "administrators manage subscriptions";
    EXPECT_EQ(screen->error(), QStringLiteral("cards down"));
    click(screen->findChild<PelveraButton*>(QStringLiteral("subscriptionsRetry")));
    // Four of the five cards in the answer, as the standard one is left out.
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && screen->subscriptions().size() == 4; }));
    EXPECT_FALSE(screen->error());
}

} // namespace
} // namespace pelvora

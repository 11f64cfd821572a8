// The prepaid card's face by the keyboard alone, in the program as it is composed: Tab reaches the
// face of the card opened, which draws the focus ring and is named by what it shows, and Enter or
// Space shows or hides its number as a tap does.
#include "app/prepaid/prepaid_cards_screen.h"

#include "shell/composed_app.h"
#include "support/keys.h"
#include "tests/support/biometrics.h"

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

class PrepaidFaceKeysTest : public test::ComposedAppTest {};

TEST_F(PrepaidFaceKeysTest, TabReachesTheFaceAndEnterOrSpaceShowsOrHidesTheNumber)
{
    const Json card{{"id", 1},          {"status", "active"},     {"label", "Family"},     {"cardNumber", "6000 **** **** 0001"},
                    {"expiryMonth", 3}, {"rawCardNumber", "6000123412340001"},            {"expiryYear", 2027},
                    {"balance", 50},    {"loadedAmount", 80},     {"spentAmount", 30}};
    service.on("GET", QStringLiteral("/prepaid-multipay-cards"),
               FakeResponse::json(Json{{"cards", {card}}, {"payments", Json::array()}, {"selfService", {{"canCreate", true}}}}));
    onboardingSeen();
    test::turnOnBiometrics(fakes);
    fakes.nfc->state = platform::NfcAvailability::NotSupported;
    signIn(user(Json{{"canUsePrepaidMultipayCards", true}}, Json{{"fullName", "Maha Saleh"}}));
    test::await(SessionStore::token());
    setPin(true);
    ASSERT_TRUE(startApplication());
    QPointer<PrepaidMultipayCardsScreen> screen = open<PrepaidMultipayCardsScreen>(PrepaidMultipayCardsScreen::routeName);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return screen && screen->loadsFinished() >= 1; }));
    ASSERT_TRUE(test::loadsEnded(QPointer<QWidget>(screen.data())));
    ASSERT_TRUE(test::tabTo(root.get(), QStringLiteral("prepaidCardRow"))) << "Tab reaches the card in the list";
    test::pressKey(root.get(), QKeyCombination(Qt::Key_Return));
    ASSERT_TRUE(waitUntil([&] { return screen && screen->state().selectedCardId; })) << "the card opens";
    struct Step {
        Qt::Key key;
        bool revealed; // after the key
    };
    for (const Step& step : {Step{Qt::Key_Return, true}, Step{Qt::Key_Space, false}, Step{Qt::Key_Space, true}}) {
        SCOPED_TRACE(QKeySequence(step.key).toString().toStdString());
        test::drainEvents();
        QWidget* face = test::tabTo(root.get(), QStringLiteral("prepaidCardFace"));
        ASSERT_TRUE(face) << "Tab reaches the card's face";
        EXPECT_FALSE(face->accessibleName().isEmpty());
        EXPECT_TRUE(test::focusRingBox(face).isValid()) << "the face shows that it has the keyboard";
        test::pressKey(root.get(), QKeyCombination(step.key));
        ASSERT_TRUE(waitUntil([&] { return screen && screen->state().revealedCardIds.contains(QStringLiteral("1")) == step.revealed; }));
    }
}

} // namespace
} // namespace pelvora

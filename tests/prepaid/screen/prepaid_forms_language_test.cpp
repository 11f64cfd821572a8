// The forms the prepaid cards screen pushes over itself follow a change of language in place: the
// screen is awaiting them, so each stays the same page, keeping what was typed, the focus, the
// choice and the refusal shown, and nothing is sent.

#include "admin/dashboard/admin_screen_fixture.h"
#include "app/core/foundation_testing.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/prepaid/prepaid_cards_screen.h"
#include "app/prepaid/prepaid_form_page.h"
#include "support/language_check.h"
#include "tests/support/biometrics.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QTest>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

// Opens three of the screen's forms in turn on a fake server's card list, types into each and
// switches the language to English and back to Arabic. Each form is opened in Arabic, and the
// texts read then are what later readings are compared with. The page, the field and the years
// list are held through QPointer, so one that was destroyed and built anew reads as null instead
// of dangling. Each row closes its form before the next row unwinds the navigator and pushes the
// screen again.
Json cardsAnswer()
{
    const Json card{{"id", 1},
                    {"status", "active"},
                    {"label", "Family"},
                    {"cardNumber", "6000 **** **** 0001"},
                    {"rawCardNumber", "6000123412340001"},
                    {"expiryMonth", 3},
                    {"expiryYear", 2027},
                    {"balance", 50},
                    {"loadedAmount", 80},
                    {"spentAmount", 30}};
    return Json{{"cards", {card}}, {"payments", Json::array()}, {"selfService", {{"canCreate", true}}}};
}

class PrepaidFormsLanguageTest : public test::AdminScreenTest {
protected:
    void SetUp() override
    {
        AdminScreenTest::SetUp();
        test::turnOnBiometrics(fakes);
        fakes.nfc->state = platform::NfcAvailability::NotSupported;
        server->on("GET", "/prepaid-multipay-cards", FakeResponse::json(cardsAnswer()));
    }

    // The locale service is reset only after the base fixture has torn down, so the language a row
    // leaves set is not carried into the next test.
    void TearDown() override
    {
        AdminScreenTest::TearDown();
        testonly::resetAppLocaleService();
    }
};

TEST_F(PrepaidFormsLanguageTest, PushedFormsFollowTheLanguageKeepingWhatWasTyped)
{
    struct Row {
        const char* name;
        const char* opener; // pressed on the screen (or its window's bar)
        bool onCard;        // the card is tapped first, for its actions
        const char* typed;
        const char* text;
        bool choosesYears;
        bool showsRefusal; // confirm pressed once typed: the amount is refused
    };
    // The card's balance is 50, so the payment of 90 is more than it holds and brings up the
    // refusal, while the reload of 25 is typed without being confirmed.
    const Row rows[] = {
        {"new card", "topAddCard", false, "nameField", "Gift", true, false},
        {"reload", "prepaidAction:reload", true, "amountField", "25", false, false},
        {"payment amount", "prepaidAction:viewForPayment", true, "amountField", "90", false, true},
    };
    signIn(QStringLiteral("t1"), Json{{"id", 17},
                                      {"username", "maha"},
                                      {"permissions", {{"canUsePrepaidMultipayCards", true}}}});
    window.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::useLanguage("ar");
        // Stops at depth 0 or as soon as a pop is declined, so a page that will not leave cannot
        // make this loop endless.
        while (navigator.depth() > 0 && navigator.pop()) {
        }
        navigator.push(PrepaidMultipayCardsScreen::routeName);
        PrepaidMultipayCardsScreen* screen = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            // findChild looks only at descendants, so when the current page is itself the screen
            // the cast below finds it.
            screen = navigator.currentPage() ? navigator.currentPage()->findChild<PrepaidMultipayCardsScreen*>() : nullptr;
            if (!screen)
                screen = qobject_cast<PrepaidMultipayCardsScreen*>(navigator.currentPage());
            return screen && screen->loadsFinished() >= 1;
        }));
        test::drainEvents();
        if (row.onCard) {
            click(screen->findChild<QWidget*>(QStringLiteral("prepaidCardRow")));
            ASSERT_TRUE(waitUntil([&] { return screen->findChild<QWidget*>(QLatin1String(row.opener)); }));
        }
        click(screen->window()->findChild<QWidget*>(QLatin1String(row.opener)));
        QPointer<PrepaidFormPage> page;
        ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<PrepaidFormPage*>(navigator.currentPage())); }));
        test::drainEvents();
        QPointer<QLineEdit> field = page->findChild<QLineEdit*>(QLatin1String(row.typed));
        ASSERT_TRUE(field);
        field->setFocus(Qt::OtherFocusReason);
        QTest::keyClicks(field, QString::fromLatin1(row.text));
        QPointer<QComboBox> years = page->findChild<QComboBox*>(QStringLiteral("yearsField"));
        if (row.choosesYears) {
            ASSERT_TRUE(years);
            // A combo box emptied and filled again selects its first entry, so index 2 tells a
            // choice that was kept from one that was lost.
            years->setCurrentIndex(2);
        }
        if (row.showsRefusal) {
            page->confirmButton()->click();
            // isVisibleTo asks about the label within the page only. The refusal must be there as
            // soon as the click returns, as nothing waits for it.
            ASSERT_TRUE(page->findChild<QWidget*>(QStringLiteral("amountError"))->isVisibleTo(page));
        }
        test::drainEvents();
        // Read after the refusal is up, so its text is among those that have to change.
        const QStringList arabic = test::shownTexts(page);
        ASSERT_FALSE(test::withArabicLetters(test::shownTexts(page)).isEmpty()) << "opened in Arabic";
        // Counted after the confirm click, so the comparison below covers the language switches
        // alone.
        const qsizetype sent = server->requests().size();
        for (const char* to : {"en", "ar"}) {
            SCOPED_TRACE(to);
            const bool english = QLatin1String(to) == QLatin1String("en");
            test::useLanguage(to);
            EXPECT_TRUE(test::readsInNewLanguage(page, english, arabic));
            ASSERT_TRUE(page) << "the same page";
            EXPECT_EQ(navigator.currentPage(), page.data());
            ASSERT_TRUE(field) << "the same field";
            EXPECT_EQ(field->text(), QString::fromLatin1(row.text));
            // The window's own focusWidget is asked because it remembers the focused child even
            // when the window is not the active one.
            EXPECT_EQ(field->window()->focusWidget(), field.data()) << "the focus stays";
            if (row.choosesYears) {
                ASSERT_TRUE(years);
                EXPECT_EQ(years->currentIndex(), 2);
            }
            // The label may be absent or merely hidden in the rows without a refusal; both count
            // as not shown, and the null check has to come first.
            EXPECT_EQ(page->findChild<QWidget*>(QStringLiteral("amountError")) != nullptr
                          && page->findChild<QWidget*>(QStringLiteral("amountError"))->isVisibleTo(page),
                      row.showsRefusal);
            EXPECT_EQ(server->requests().size(), sent) << "nothing asked or sent";
        }
        // The wait requires a current page that is not a form, so the next row does not start
        // while this one is still closing.
        page->close();
        ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() && !qobject_cast<PrepaidFormPage*>(navigator.currentPage()); }));
    }
}

} // namespace
} // namespace pelvora

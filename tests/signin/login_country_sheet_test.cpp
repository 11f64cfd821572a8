// The sign-in screen's own country sheet: its texts in the interface language, the height the user
// drags it to, and the pick that the country field then shows.
#include "app/signin/login_screen.h"
#include "app/core/app_locale_service.h"
#include "app/core/bidi_text.h"
#include "app/core/country_selector.h"
#include "app/services/navigator.h"

#include "signin/auth_screen_fixture.h"
#include "support/wait.h"

#include <QLabel>
#include <QListWidget>

namespace pelvora {
namespace {

// Runs the country sheet of the sign-in screen once per interface language, with the expected
// texts supplied as the test parameter. The fixture sets the language, opens the sign-in route and
// keeps its country field; each test then opens the sheet from that field. The sheet is searched,
// dragged or clicked like a user would, and the outcome is read from its widgets or from the
// field.
struct SheetTexts {
    // Serves as the locale to set, the suffix of the screenshots and the name of the test
    // instance, so it must stay plain letters.
    const char* language;
    QString title;
    QString searchLabel;
    QString noMatch;
};

class LoginCountrySheetTest : public test::AuthScreenTest, public ::testing::WithParamInterface<SheetTexts> {
protected:
    void SetUp() override
    {
        language = QString::fromLatin1(GetParam().language);
        // Screens take the application's language when the route table builds them.
        fakesForLocale = test::installFakePlatform();
        test::await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(language)));
        AuthScreenTest::SetUp();
        open(QStringLiteral("/login"));
        country = find<CountrySelectorField>(QStringLiteral("countrySelectorField"));
        ASSERT_TRUE(country);
    }
    void TearDown() override
    {
        AuthScreenTest::TearDown();
        // The locale service is shared by the whole process, so without this the next test would
        // start in this one's language.
        testonly::resetAppLocaleService();
    }

    CountrySelectionSheet* openSheet()
    {
        click(country->entry());
        CountrySelectionSheet* sheet = nullptr;
        // EXPECT rather than ASSERT, because ASSERT needs a function that returns void. Callers
        // assert the returned pointer themselves.
        EXPECT_TRUE(test::waitUntil([&] {
            sheet = window->findChild<CountrySelectionSheet*>();
            return sheet && sheet->isVisible();
        }));
        return sheet;
    }
    // Closed means the sheet no longer exists under the window; one that is merely hidden still
    // counts as open.
    bool sheetClosed() const { return !window->findChild<CountrySelectionSheet*>(); }
    // Its height as a share of the window, to the pixel.
    static int shownPercent(CountrySelectionSheet* sheet)
    {
        // Whole pixels rarely give an exact share, so the result is rounded: 77.6 counts as 78.
        return qRound(100.0 * sheet->height() / sheet->parentWidget()->height());
    }
    // Drags by dy pixels from a point near the top edge. A negative dy pulls upwards and makes the
    // sheet taller.
    static void drag(CountrySelectionSheet* sheet, int dy)
    {
        const QPoint grip(sheet->width() / 2, 16);
        QTest::mousePress(sheet, Qt::LeftButton, {}, grip);
        QTest::mouseMove(sheet, grip + QPoint(0, dy));
        QTest::mouseRelease(sheet, Qt::LeftButton, {}, grip + QPoint(0, dy));
        test::drainEvents();
    }

    test::FakePlatform fakesForLocale;
    CountrySelectorField* country = nullptr;
};

TEST_P(LoginCountrySheetTest, ShowsItsTextsInTheInterfaceLanguageAndTheCodeUnderEachName)
{
    CountrySelectionSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("countrySheetTitle"))->text(), GetParam().title);
    EXPECT_EQ(sheet->findChild<QLabel*>(QStringLiteral("countrySearchLabel"))->text(), GetParam().searchLabel);
    auto* search = sheet->findChild<QLineEdit*>(QStringLiteral("countrySearch"));
    EXPECT_TRUE(search->hasFocus());
    EXPECT_TRUE(sheet->look().dialCodeAsSubtitle);
    EXPECT_EQ(sheet->findChild<QListWidget*>(QStringLiteral("countryList"))->count(), 192);
    EXPECT_EQ(shownPercent(sheet), 78);
    test::saveScreenshot(window.get(), QStringLiteral("login_country_sheet_") + language);

    // 970 is a calling code in the list, but the search doesn't accept it with 00 in front, which
    // gives a query without matches.
    QTest::keyClicks(search, QStringLiteral("00970"));
    auto* noMatch = sheet->findChild<QLabel*>(QStringLiteral("countryNoMatch"));
    EXPECT_TRUE(noMatch->isVisible());
    EXPECT_EQ(noMatch->text(), GetParam().noMatch);
    test::saveScreenshot(window.get(), QStringLiteral("login_country_sheet_no_match_") + language);
}

TEST_P(LoginCountrySheetTest, DragsBetween45And94PercentAndClosesBelow)
{
    CountrySelectionSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    drag(sheet, -300);
    EXPECT_EQ(shownPercent(sheet), 94);
    drag(sheet, 400);
    EXPECT_EQ(shownPercent(sheet), 45) << "a pull past the smallest height springs back to it";
    EXPECT_FALSE(sheetClosed());

    // The same 400 pixels as before, but now starting from the smallest height, so this pull
    // closes the sheet instead of stopping at 45 percent.
    drag(sheet, 400);
    EXPECT_TRUE(test::waitUntil([&] { return sheetClosed(); }));
    EXPECT_EQ(country->selectedDialCode(), QStringLiteral("970")) << "closed without a choice";
}

TEST_P(LoginCountrySheetTest, APickWithASharedCodeShowsTheFirstRowOfThatCode)
{
    CountrySelectionSheet* sheet = openSheet();
    ASSERT_TRUE(sheet);
    // Leaves a single row, whose calling code 7 is shared with another country.
    QTest::keyClicks(sheet->findChild<QLineEdit*>(QStringLiteral("countrySearch")), QStringLiteral("kz"));
    auto* list = sheet->findChild<QListWidget*>(QStringLiteral("countryList"));
    ASSERT_EQ(list->count(), 1);
    // Item views take mouse events on their viewport, and visualItemRect is in the viewport's
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(0)).center());

    EXPECT_TRUE(test::waitUntil([&] { return country->selectedDialCode() == QStringLiteral("7"); }));
    // The field goes by the calling code alone, so it shows the first country with 7 and not the
    // row that was clicked. The name is expected in Arabic in both languages, and the invisible
    // direction marks are removed before comparing.
    EXPECT_EQ(stripIsolates(country->displayText()), QStringLiteral("روسيا (+7)"));
    EXPECT_TRUE(test::waitUntil([&] { return sheetClosed(); }));
}

// Three tests in two languages make six runs. The last argument names each run by its language
// instead of a number.
INSTANTIATE_TEST_SUITE_P(
    Languages, LoginCountrySheetTest,
    ::testing::Values(SheetTexts{"ar", QStringLiteral("اختر الدولة"), QStringLiteral("ابحث باسم الدولة أو كود الاتصال"),
                                 QStringLiteral("لا توجد دولة بهذا البحث")},
                      SheetTexts{"en", QStringLiteral("Choose Country"), QStringLiteral("Search by country name or calling code"),
                                 QStringLiteral("No country matches this search")}),
    [](const ::testing::TestParamInfo<SheetTexts>& info) { return std::string(info.param.language); });

} // namespace
} // namespace pelvora

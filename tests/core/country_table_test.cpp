/*
 * Checks the country table's rows and their order, the lookup by dial code, the search, and the
 * picker widgets built on them. Order is part of the data: a dial code shared by several countries
 * resolves to its first row, so moving a row can change which country "1" or "7" shows. The widget
 * tests open a real window, let the sheet appear, type into its search box and click a drawn row.
 * The sheet's answer comes back through an awaited task, the field's through its changed signal.
 */
#include "app/core/bidi_text.h"
#include "app/core/country_selector.h"
#include "app/core/country_table.h"
#include "support/async.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>

#include <QMap>
#include <QSet>
#include <QStringList>

using namespace pelvora;

namespace {

QStringList isoCodes(const std::vector<CountryOption>& rows)
{
    QStringList codes;
    for (const auto& row : rows)
        codes << row.isoCode;
    return codes;
}

} // namespace

TEST(CountryTable, HasTheFixedRowsInOrder)
{
    const auto& rows = countryOptions();
    // Asserted, since the checks below index up to row 191 and would run past the end of a shorter
    // table.
    ASSERT_EQ(rows.size(), 192u);
    EXPECT_EQ(rows[0].isoCode, "PS");
    EXPECT_EQ(rows[0].dialCode, "970");
    EXPECT_EQ(stripIsolates(rows[0].label()), QStringLiteral("فلسطين (+970)"));
    EXPECT_TRUE(rows[0].label().contains(isolate(QStringLiteral("+970")))) << "the code reads +970 beside an Arabic name";
    EXPECT_EQ(rows[26].isoCode, "US");
    EXPECT_EQ(rows[26].name, QStringLiteral("الولايات المتحدة / كندا"));
    // RU at 59 stands before KZ at 99, which is what makes "7" resolve to RU.
    EXPECT_EQ(rows[59].isoCode, "RU");
    EXPECT_EQ(rows[99].isoCode, "KZ");
    EXPECT_EQ(rows[57].isoCode, "XK");
    EXPECT_EQ(rows[191].isoCode, "BB");

    // ISO codes are unique; dial codes too, apart from "1" (six rows) and "7" (two); no other
    // code is a prefix of another, which the phone display's first-match scan relies on.
    QSet<QString> iso;
    QMap<QString, int> dialCount;
    for (const auto& row : rows) {
        EXPECT_EQ(row.isoCode.size(), 2);
        EXPECT_TRUE(row.dialCode.size() >= 1 && row.dialCode.size() <= 3) << row.dialCode.toStdString();
        iso.insert(row.isoCode);
        ++dialCount[row.dialCode];
    }
    EXPECT_EQ(iso.size(), 192);
    for (auto it = dialCount.cbegin(); it != dialCount.cend(); ++it) {
        // With these counts the 192 rows hold 186 distinct codes: 192 - 6 - 2 rows with a code of
        // their own, plus "1" and "7".
        const int expected = it.key() == "1" ? 6 : it.key() == "7" ? 2 : 1;
        EXPECT_EQ(it.value(), expected) << it.key().toStdString();
        // Both loops run over all the codes, so each pair is tried in both directions. A code "97"
        // beside "970" would fail here, because a scan for the first match could stop at the
        // shorter one.
        for (auto other = dialCount.cbegin(); other != dialCount.cend(); ++other) {
            if (other != it) {
                EXPECT_FALSE(other.key().startsWith(it.key()))
                    << it.key().toStdString() << " prefixes " << other.key().toStdString();
            }
        }
    }
}

TEST(CountryTable, SharedAndUnknownDialCodesResolveToTheFirstRow)
{
    EXPECT_EQ(countryOptionForDialCode("1").isoCode, "US");
    EXPECT_EQ(countryOptionForDialCode("7").isoCode, "RU");
    EXPECT_EQ(countryOptionForDialCode("962").isoCode, "JO");
    // An unknown or empty code still yields a row, the first one, so callers get a country in
    // every case tested here.
    EXPECT_EQ(countryOptionForDialCode("999").isoCode, "PS");
    EXPECT_EQ(countryOptionForDialCode("").isoCode, "PS");
    EXPECT_EQ(countryOptionForDialCode(" 962").isoCode, "PS"); // exact text only
}

TEST(CountryTable, Search)
{
    struct Case {
        const char* query;
        QStringList expected;
    };
    // Digits match anywhere in the dial code: "97" finds 970 and 971 but also SR, whose code is
    // 597. A leading + is accepted, a leading 00 is not, and Arabic-Indic digits are not
    // converted. Letters match in either case, and spaces around the query are dropped.
    const std::vector<Case> cases{
        {"+970", {"PS"}},
        {"970", {"PS"}},
        {"00970", {}},
        {"97", {"PS", "AE", "QA", "BH", "IL", "NP", "BT", "MN", "SR"}},
        {"ps", {"PS"}},
        {"PS", {"PS"}},
        {" sa ", {"SA"}},
        {"مصر", {"EG"}},
        {"٩٧٠", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isoCodes(searchCountryOptions(QString::fromUtf8(c.query))), c.expected) << c.query;

    // A query that is blank after trimming filters nothing and gives the whole table.
    EXPECT_EQ(searchCountryOptions("   ").size(), 192u);
    EXPECT_EQ(searchCountryOptions("").size(), 192u);

    // The names are Arabic, so a Latin letter can match only through the ISO code, in either of
    // its two positions.
    const auto withA = searchCountryOptions("a");
    EXPECT_EQ(withA.size(), 21u);
    for (const auto& row : withA)
        EXPECT_TRUE(row.isoCode.contains('A')) << row.isoCode.toStdString();
}

// ---- Pickers ------------------------------------------------------------------------------

namespace {

// Pending events run first so that a sheet opened by a click or a task exists before the search
// for it. The result is null when no sheet is open, so callers assert it.
CountrySelectionSheet* openSheet(QWidget* window)
{
    QCoreApplication::processEvents();
    return window->findChild<CountrySelectionSheet*>();
}

// Reads the ISO code stored in each item's data, so the result does not depend on how the row's
// text is written or isolated.
QStringList listedIsoCodes(CountrySelectionSheet* sheet)
{
    auto* list = sheet->findChild<QListWidget*>("countryList");
    QStringList codes;
    for (int i = 0; i < list->count(); ++i)
        codes << list->item(i)->data(Qt::UserRole + 1).toString();
    return codes;
}

// visualItemRect() is given in the viewport's coordinates, so the click goes to the viewport and
// not to the list itself. The row has to be on screen; the tests narrow the search first and click
// row 0.
void clickRow(CountrySelectionSheet* sheet, int row)
{
    auto* list = sheet->findChild<QListWidget*>("countryList");
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(list->item(row)).center());
}

} // namespace

TEST(CountrySelector, FieldShowsTheFirstRowOfItsCode)
{
    struct Case {
        const char* code;
        bool compact;
        QString expected;
    };
    const Case cases[] = {
        {"970", false, QStringLiteral("فلسطين (+970)")},
        {"999", false, QStringLiteral("فلسطين (+970)")},
        {"999", true, QStringLiteral("+970")},
        {"1", false, QStringLiteral("الولايات المتحدة / كندا (+1)")},
        {"7", true, QStringLiteral("+7")},
    };
    for (const auto& c : cases) {
        CountrySelectorField field(c.code, QStringLiteral("الدولة"), c.compact);
        EXPECT_EQ(stripIsolates(field.displayText()), c.expected) << c.code;
        // The code must come from the resolved row: for "999" the field isolates +970, not +999.
        EXPECT_TRUE(field.displayText().contains(isolate(QLatin1Char('+') + field.selectedCountry().dialCode))) << c.code;
    }
    CountrySelectorField field("7");
    EXPECT_EQ(field.selectedCountry().isoCode, "RU");
}

TEST(CountrySelector, SheetSearchesAndYieldsTheTappedRow)
{
    QWidget window;
    window.resize(800, 1000);
    window.show();

    // The task is kept and awaited only after the click below. Awaiting it here would wait for a
    // choice that this same thread has yet to make.
    auto task = showCountrySelectionSheet(&window);
    CountrySelectionSheet* sheet = openSheet(&window);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->height(), 780);
    EXPECT_EQ(sheet->findChild<QLabel*>("countrySheetTitle")->text(), QStringLiteral("اختيار الدولة"));
    auto* search = sheet->findChild<QLineEdit*>("countrySearch");
    EXPECT_EQ(search->placeholderText(), QStringLiteral("ابحث باسم الدولة أو رمز الاتصال"));
    EXPECT_EQ(listedIsoCodes(sheet).size(), 192);

    QTest::keyClicks(search, "97");
    EXPECT_EQ(listedIsoCodes(sheet), (QStringList{"PS", "AE", "QA", "BH", "IL", "NP", "BT", "MN", "SR"}));

    search->setText("00970");
    auto* noMatch = sheet->findChild<QLabel*>("countryNoMatch");
    EXPECT_TRUE(noMatch->isVisible());
    EXPECT_EQ(noMatch->text(), QStringLiteral("لا توجد دولة مطابقة"));

    // JM shares dial code 1 with US, the first row of that code, so this pick shows that the sheet
    // returns the tapped row itself and not a lookup by its code.
    search->setText("jm");
    ASSERT_EQ(listedIsoCodes(sheet), QStringList{"JM"});
    clickRow(sheet, 0);

    const auto picked = pelvora::test::await(std::move(task));
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->isoCode, "JM");
    EXPECT_EQ(picked->dialCode, "1");
}

TEST(CountrySelector, FieldReportsThePickAndKeepsNoChoiceOfItsOwn)
{
    QWidget window;
    window.resize(600, 800);
    auto* field = new CountrySelectorField("962", "", false, &window);
    window.show();
    QStringList reported;
    QObject::connect(field, &CountrySelectorField::changed, [&](const QString& code) { reported << code; });

    // Closed without a choice: nothing is reported.
    QTest::mouseClick(field, Qt::LeftButton);
    CountrySelectionSheet* sheet = openSheet(&window);
    ASSERT_TRUE(sheet);
    QTest::keyClick(sheet->findChild<QLineEdit*>("countrySearch"), Qt::Key_Escape);
    // Waits until the closed sheet is gone, otherwise the next openSheet() could find the old one.
    QTRY_VERIFY(!window.findChild<CountrySelectionSheet*>());
    EXPECT_TRUE(reported.isEmpty());

    QTest::mouseClick(field, Qt::LeftButton);
    sheet = openSheet(&window);
    ASSERT_TRUE(sheet);
    QTest::keyClicks(sheet->findChild<QLineEdit*>("countrySearch"), "kz");
    clickRow(sheet, 0);
    // The signal carries the dial code alone. KZ is tapped, "7" is reported, and setting "7" below
    // shows RU, the first row with that code.
    QTRY_COMPARE(reported, QStringList{"7"});
    EXPECT_EQ(field->selectedDialCode(), "962"); // the screen owns the choice
    field->setSelectedDialCode(reported.front());
    EXPECT_EQ(field->selectedCountry().isoCode, "RU");
}

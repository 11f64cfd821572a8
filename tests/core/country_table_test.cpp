#include "app/core/country_table.h"

#include <gtest/gtest.h>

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
    ASSERT_EQ(rows.size(), 192u);
    EXPECT_EQ(rows[0].isoCode, "PS");
    EXPECT_EQ(rows[0].dialCode, "970");
    EXPECT_EQ(rows[0].label(), QStringLiteral("فلسطين (+970)"));
    EXPECT_EQ(rows[26].isoCode, "US");
    EXPECT_EQ(rows[26].name, QStringLiteral("الولايات المتحدة / كندا"));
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
        const int expected = it.key() == "1" ? 6 : it.key() == "7" ? 2 : 1;
        EXPECT_EQ(it.value(), expected) << it.key().toStdString();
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

    EXPECT_EQ(searchCountryOptions("   ").size(), 192u);
    EXPECT_EQ(searchCountryOptions("").size(), 192u);

    const auto withA = searchCountryOptions("a");
    EXPECT_EQ(withA.size(), 21u);
    for (const auto& row : withA)
        EXPECT_TRUE(row.isoCode.contains('A')) << row.isoCode.toStdString();
}

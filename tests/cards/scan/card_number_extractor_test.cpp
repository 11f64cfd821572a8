/*
 * Tests the search for 16-digit card numbers in free text and the policy that decides which scan
 * options a user sees. The search runs over a table whose rows each go through both
 * extractCandidates and extractFirst, and the digit normalisation it depends on for Arabic digits
 * is also checked alone. The policy tests pass a user as JSON with a role and permissions, or no
 * user at all, and ask one question at a time.
 */
#include "app/cards/scan/card_number_extractor.h"
#include "app/cards/scan/scan_card_presentation_policy.h"

#include <gtest/gtest.h>

using namespace pelvora;

namespace {

// The second number is the first one reversed, so a row with both also shows the order in which
// they are returned.
const QString kNumber = QStringLiteral("1234567890123456");
const QString kOther = QStringLiteral("6543210987654321");

// `name` is printed only when a row fails. Test names are built from the index, as "case0",
// because GoogleTest does not accept spaces or punctuation in them.
struct ExtractCase {
    const char* name;
    QString text;
    QStringList expected;
};

class CardNumberExtraction : public testing::TestWithParam<ExtractCase> {};

TEST_P(CardNumberExtraction, FindsExactlyTheSixteenDigitRuns)
{
    const ExtractCase& c = GetParam();
    EXPECT_EQ(CardNumberExtractor::extractCandidates(c.text), c.expected) << c.name;
    // extractFirst has to agree with the list: its first entry, or nothing when the list is empty.
    const auto first = CardNumberExtractor::extractFirst(c.text);
    if (c.expected.isEmpty())
        EXPECT_FALSE(first.has_value());
    else
        EXPECT_EQ(first, c.expected.first());
}

// Spaces, tabs, hyphens and dashes join digits into one run, other characters end it, and only a
// run of exactly 16 counts. Two numbers joined by " - " form one run of 32 and give nothing, while
// a comma leaves two runs of 16 and gives both. A no-break space does not join, so it splits a
// number into 8 and 8. A repeated number is listed once.
INSTANTIATE_TEST_SUITE_P(
    Table, CardNumberExtraction,
    testing::Values(
        ExtractCase{"plain", kNumber, {kNumber}},
        ExtractCase{"groups with spaces", QStringLiteral("1234 5678 9012 3456"), {kNumber}},
        ExtractCase{"groups with hyphens", QStringLiteral("1234-5678-9012-3456"), {kNumber}},
        ExtractCase{"en dash, em dash and tab", QStringLiteral("1234\u20135678\u20149012\t3456"), {kNumber}},
        ExtractCase{"Arabic-Indic digits", QStringLiteral("١٢٣٤٥٦٧٨٩٠١٢٣٤٥٦"), {kNumber}},
        ExtractCase{"Extended Arabic-Indic digits", QStringLiteral("۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶"), {kNumber}},
        ExtractCase{"three digit systems mixed", QStringLiteral("12٣٤ ۵۶78 ٩٠۱2 3456"), {kNumber}},
        ExtractCase{"fifteen digits", QStringLiteral("123456789012345"), {}},
        ExtractCase{"seventeen digits are not shortened", QStringLiteral("12345678901234567"), {}},
        ExtractCase{"two numbers joined by spaces make 32 digits", kNumber + QStringLiteral(" - ") + kOther, {}},
        ExtractCase{"comma between two numbers", kNumber + QStringLiteral(",") + kOther, {kNumber, kOther}},
        ExtractCase{"line break between two numbers", kNumber + QStringLiteral("\n") + kOther, {kNumber, kOther}},
        ExtractCase{"word between two numbers", kOther + QStringLiteral(" or ") + kNumber, {kOther, kNumber}},
        ExtractCase{"the same number twice", kNumber + QStringLiteral(" and ") + kNumber, {kNumber}},
        ExtractCase{"separators around the number", QStringLiteral("  -") + kNumber + QStringLiteral(" -"), {kNumber}},
        ExtractCase{"after a colon, before a full stop",
                    QStringLiteral("Card:1234 5678 9012 3456."), {kNumber}},
        ExtractCase{"no-break space ends the run", QStringLiteral("12345678\u00A090123456"), {}},
        ExtractCase{"slash ends the run", QStringLiteral("12345678/90123456"), {}},
        ExtractCase{"a character outside the BMP ends the run",
                    QStringLiteral("1234567890123456\U0001F600") + kOther, {kNumber, kOther}},
        ExtractCase{"empty", QString(), {}},
        ExtractCase{"no digits", QStringLiteral("hello world"), {}}),
    [](const testing::TestParamInfo<ExtractCase>& info) { return "case" + std::to_string(info.index); });

TEST(CardNumberExtractor, NormalizeDigitsChangesOnlyTheTwoArabicDigitSystems)
{
    // Each digit is replaced by one ASCII digit in its place, and the space between the two
    // systems stays.
    EXPECT_EQ(CardNumberExtractor::normalizeDigits(QStringLiteral("٠١٢٣٤٥٦٧٨٩ ۰۱۲۳۴۵۶۷۸۹")),
              QStringLiteral("0123456789 0123456789"));
    // Letters, punctuation, ASCII digits and other digit systems (full-width, Devanagari) stay.
    const QString untouched = QStringLiteral("abc, 123! ١٢٣ \uFF11\u0967 \U0001D7D8");
    // Only the Arabic-Indic digits in the middle become "123". The last character lies outside the
    // BMP and takes two UTF-16 units, which must stay together.
    EXPECT_EQ(CardNumberExtractor::normalizeDigits(untouched), QStringLiteral("abc, 123! 123 \uFF11\u0967 \U0001D7D8"));
    // A lone surrogate is kept as it is.
    const QString lone = QString(QChar(0xD83D)) + QStringLiteral("٥") + QString(QChar(0xDE00));
    // The digit stands between a high and a low surrogate, so neither has its partner beside it;
    // the digit is still converted and both halves are kept.
    EXPECT_EQ(CardNumberExtractor::normalizeDigits(lone), QString(QChar(0xD83D)) + QStringLiteral("5") + QString(QChar(0xDE00)));
}

// ---- Presentation policy ----

Json everyPermission(const char* role)
{
    // Grants the same permissions to whatever role is passed, so a different answer for two roles
    // can only come from the role.
    return Json{{"role", role},
                {"permissions",
                 {{"canOfflineCardScan", true},
                  {"canAcceptPrepaidMultipayPayments", true},
                  {"canUsePrepaidMultipayNfc", true}}}};
}

TEST(ScanCardPresentationPolicy, OfflineModeHidesNfcAndUsageIdentityButNotTheOfflineOption)
{
    const Json admin = everyPermission("admin");
    EXPECT_TRUE(ScanCardPresentationPolicy::canShowNfc(admin, false));
    EXPECT_TRUE(ScanCardPresentationPolicy::canRevealUsageIdentity(admin, false));
    EXPECT_FALSE(ScanCardPresentationPolicy::canShowNfc(admin, true));
    EXPECT_FALSE(ScanCardPresentationPolicy::canRevealUsageIdentity(admin, true));
    EXPECT_TRUE(ScanCardPresentationPolicy::canShowOfflineMode(admin));

    // Support may see the usage identity as admin may, but a merchant with the very same
    // permissions may not.
    EXPECT_TRUE(ScanCardPresentationPolicy::canRevealUsageIdentity(everyPermission("support"), false));
    EXPECT_FALSE(ScanCardPresentationPolicy::canRevealUsageIdentity(everyPermission("merchant"), false));

    // NFC needs both grants.
    Json half = everyPermission("merchant");
    // One grant is withdrawn and the other kept, so the refusal shows that a single one is not
    // enough.
    half["permissions"]["canUsePrepaidMultipayNfc"] = false;
    EXPECT_FALSE(ScanCardPresentationPolicy::canShowNfc(half, false));

    // Without a user each question is answered with no, even when the device is online.
    EXPECT_FALSE(ScanCardPresentationPolicy::canShowOfflineMode(std::nullopt));
    EXPECT_FALSE(ScanCardPresentationPolicy::canShowNfc(std::nullopt, false));
    EXPECT_FALSE(ScanCardPresentationPolicy::canRevealUsageIdentity(std::nullopt, false));
}

} // namespace

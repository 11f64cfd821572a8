/*
 * Runs the phone number helpers over rows of input and expected result. normalize() turns typed
 * text into bare international digits, and isSupportedMobile() judges a number in that same form,
 * so its cases rest on the prefix rules pinned by the first test. The other two take no dial code:
 * one tells phone-like text from other input, the other splits a stored number into code and
 * remainder for display.
 */
#include "app/auth/phone_number_service.h"

#include <gtest/gtest.h>

using namespace pelvora;

TEST(PhoneNumberService, Normalize)
{
    struct Case {
        const char* dialCode;
        const char* typed;
        const char* expected;
    };
    // In the first row the blanks go, leaving 0599123456; then the leading 0 is dropped and 970
    // put in front. With an empty dial code the 0 is dropped just the same, but nothing replaces
    // it.
    const Case cases[] = {
        {"970", " 0599 123 456 ", "970599123456"},   // local with blanks and trunk 0
        {"970", "+962 79-123-4567", "962791234567"}, // "+" keeps the other country's code
        {"970", "00962791234567", "962791234567"},   // "00" prefix dropped
        {"970", "970599123456", "970599123456"},     // already international
        {"970", "599123456", "970599123456"},
        {"+970", "0599123456", "970599123456"},      // dial code loses its non-digits too
        {"", "0599123456", "599123456"},              // no code at all
        {"970", "abc", ""},
        {"970", "", ""},
        {"970", "+", ""},
        {"970", "٠٥٩٩١٢٣٤٥٦", ""},                  // Arabic-Indic digits are not digits here
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhoneNumberService::normalize(QString::fromUtf8(c.dialCode), QString::fromUtf8(c.typed)),
                  QString::fromUtf8(c.expected))
            << c.dialCode << " / " << c.typed;
    }
    EXPECT_EQ(PhoneNumberService::defaultDialCode, "970");
}

TEST(PhoneNumberService, IsSupportedMobile)
{
    // The length is taken after normalizing: 970599123456 has 12 digits, within the accepted 6 to
    // 15.
    EXPECT_TRUE(PhoneNumberService::isSupportedMobile("0599123456", "970"));
    EXPECT_TRUE(PhoneNumberService::isSupportedMobile("123456", ""));           // 6 digits
    EXPECT_FALSE(PhoneNumberService::isSupportedMobile("12345", ""));           // 5 digits
    // The "+" marks the number as complete, so the 0 is not exchanged for 970 and stays in front.
    EXPECT_FALSE(PhoneNumberService::isSupportedMobile("+0599123456", "970"));  // starts with 0
    EXPECT_TRUE(PhoneNumberService::isSupportedMobile("+123456789012345", "970"));  // 15 digits
    EXPECT_FALSE(PhoneNumberService::isSupportedMobile("+1234567890123456", "970")); // 16 digits
    EXPECT_FALSE(PhoneNumberService::isSupportedMobile("", "970"));
}

TEST(PhoneNumberService, LooksLikePhoneInput)
{
    struct Case {
        const char* text;
        bool expected;
    };
    // A leading "+" is enough, even before a letter. Without one the digits count: 5 are too few,
    // 9 are enough, and "user123456" fails despite its six.
    const Case cases[] = {
        {"+1", true},
        {"  +x", true},
        {"12345", false},
        {"123-456-789", true},
        {"(059) 912 3456", true},
        {"user123456", false},
        {"ahmad", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PhoneNumberService::looksLikePhoneInput(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(PhoneNumberService, LocalDisplay)
{
    struct Case {
        std::optional<QString> stored;
        const char* expected;
    };
    // Separators and a leading 00 are removed before the start of the number is matched with a
    // known dial code. Null and text without digits both give an empty string, not a lone "+".
    const Case cases[] = {
        {QStringLiteral("970599123456"), "+970 599123456"},
        {QStringLiteral("00962791234567"), "+962 791234567"},
        {QStringLiteral("970"), "+970"},                 // a code equal to the whole number does not split
        {QStringLiteral("15551234567"), "+1 5551234567"},
        {QStringLiteral("77011234567"), "+7 7011234567"}, // first row with "7" wins
        {QStringLiteral("999123"), "+999123"},           // no row matches
        {QStringLiteral("+970-599-123-456"), "+970 599123456"},
        {QStringLiteral("abc"), ""},
        {std::nullopt, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PhoneNumberService::localDisplay(c.stored), QString::fromUtf8(c.expected))
            << c.stored.value_or("<none>").toStdString();
    }
}

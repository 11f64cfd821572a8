/*
 * Checks how scanned text becomes a prepaid card payload, and what is then derived from or
 * demanded of it. A table feeds JSON, base64, link and pipe-separated texts to one parser, which
 * returns a payload or nothing. The remaining tests cover bare card numbers, masking and expiry
 * labels, the order of the submission checks, and payment keys that must differ even within one
 * microsecond. The key test alone sets the shared clock, and it resets it at the end.
 */
#include "app/cards/scan/prepaid_scan_payload.h"

#include "app/base/clock.h"
#include "app/base/crypto.h"

#include <gtest/gtest.h>

using namespace pelvora;
using Payload = PrepaidMultipayScanPayload;

namespace {

const QString kNumber = QStringLiteral("9012345678901234");

// An absent month or year is an empty optional, whereas an absent amount is 0 and an absent label
// is an empty string.
struct Expected {
    QString number;
    std::optional<int> month;
    std::optional<int> year;
    double amount = 0;
    QString label;
};

// Leaves out the padding, so the parser has to cope with a length that is not a multiple of four.
QString base64Url(const QByteArray& bytes)
{
    return QString::fromLatin1(crypto::base64UrlEncode(bytes, crypto::Base64Padding::Without));
}

} // namespace

TEST(PrepaidScanPayload, EveryFormIsRecognisedOrRefused)
{
    const QByteArray nfcRecord = R"({"version":1,"type":"prepaid_multipay_card","cardNumber":"9012345678901234",)"
                                 R"("expiryMonth":7,"expiryYear":2029,"label":"Main","issuedAt":"2026-01-01T00:00:00.000Z"})";
    // Chosen so that its standard base64 holds a "+".
    const QByteArray withPlus = R"({"rawCardNumber":"9012345678901234","label":"~~~>"})";
    const QString standard = QString::fromLatin1(crypto::base64Encode(withPlus));
    // The link case below depends on the "+"; without one, that link would decode normally and its
    // expected refusal would fail.
    ASSERT_TRUE(standard.contains(QLatin1Char('+')));

    struct Case {
        const char* name;
        QString text;
        // Empty when the text must be refused.
        std::optional<Expected> expected;
    };
    // A blank or unreadable value passes its turn to the next synonym: in the third row the number
    // comes from "number", the amount 30 from "amount" and the label from "name". Without a type,
    // rawCardNumber is enough but "number" is not. The same standard base64 is accepted when
    // scanned directly and refused inside a link, where "+" turns into a space and spoils it. The
    // pipe form joins the parts after the year with a space, giving "Main Branch", and keeps the
    // year 29 as 29.
    const QList<Case> cases{
        {"NFC card record", QString::fromUtf8(nfcRecord), Expected{kNumber, 7, 2029, 0, QStringLiteral("Main")}},
        {"synonyms, type in capitals, grouped number, amount as text",
         QStringLiteral(R"({"type":"  PREPAID_CARD ","card_number":"9012 3456 7890 1234","payment_amount":"12.5"})"),
         Expected{kNumber, {}, {}, 12.5, {}}},
        {"blank synonyms are passed over",
         QStringLiteral(R"({"cardNumber":"  ","number":"9012345678901234","paymentAmount":"x","amount":30,"label":" ","name":"Shop"})"),
         Expected{kNumber, {}, {}, 30, QStringLiteral("Shop")}},
        {"no type but a raw number", QStringLiteral(R"({"rawCardNumber":"9012345678901234"})"), Expected{kNumber, {}, {}, 0, {}}},
        {"no type and only number", QStringLiteral(R"({"number":"9012345678901234"})"), std::nullopt},
        {"accepted type without digits", QStringLiteral(R"({"type":"prepaid_card","cardNumber":"abc"})"), std::nullopt},
        {"base64url without padding", base64Url(nfcRecord), Expected{kNumber, 7, 2029, 0, QStringLiteral("Main")}},
        {"standard base64 with its +", standard, Expected{kNumber, {}, {}, 0, QStringLiteral("~~~>")}},
        {"broken base64url", base64Url(nfcRecord).chopped(3) + QStringLiteral("*"), std::nullopt},
        {"base64 of invalid UTF-8", base64Url("{\"cardNumber\":\"9012345678901234\xff\"}"), std::nullopt},
        {"link parameter data", QStringLiteral("https://pelvora.app/pay?x=1&data=") + base64Url(nfcRecord),
         Expected{kNumber, 7, 2029, 0, QStringLiteral("Main")}},
        {"+ in a link query reads as a space", QStringLiteral("https://pelvora.app/pay?data=") + standard, std::nullopt},
        {"link carrying the card", QStringLiteral("https://pelvora.app/p?cardNumber=9012345678901234&amount=30&expiryMonth=7&expiryYear=2029"),
         Expected{kNumber, 7, 2029, 30, QString()}},
        {"pipe form of six parts", QStringLiteral("prepaid_card | 9012345678901234 | 07 | 29 | Main | Branch"),
         Expected{kNumber, 7, 29, 0, QStringLiteral("Main Branch")}},
        {"pipe form of two parts", QStringLiteral("PREPAID_MULTIPAY_CARD|9012345678901234"), Expected{kNumber, {}, {}, 0, {}}},
        {"pipe form with a type it does not take", QStringLiteral("pelvora_prepaid_multipay_card|9012345678901234"), std::nullopt},
        {"pipe form of one part", QStringLiteral("prepaid_card"), std::nullopt},
        {"a plain number is not a payload", kNumber, std::nullopt},
        {"an issued card's JSON", QStringLiteral(R"({"type":"gift","barcode":"1"})"), std::nullopt},
        {"blank", QStringLiteral("   "), std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Payload> got = Payload::tryParse(c.text);
        // Fatal, so past this point the payload and the expectation are either both there or both
        // missing.
        ASSERT_EQ(got.has_value(), c.expected.has_value());
        if (!got)
            continue;
        EXPECT_EQ(got->cardNumber, c.expected->number);
        EXPECT_EQ(got->expiryMonth, c.expected->month);
        EXPECT_EQ(got->expiryYear, c.expected->year);
        EXPECT_EQ(got->amount, c.expected->amount);
        EXPECT_EQ(got->label, c.expected->label);
    }
}

TEST(PrepaidScanPayload, PlainNumbersMaskingAndExpiryLabels)
{
    // A number of 16 digits beginning with 9 is taken in groups or from the end of a link. One
    // beginning with 8 and one of 15 digits are refused below.
    EXPECT_EQ(Payload::tryParsePlainCardNumber(QStringLiteral("9012-3456-7890-1234"))->cardNumber, kNumber);
    EXPECT_EQ(Payload::tryParsePlainCardNumber(QStringLiteral("https://x.test/card/9012345678901234"))->cardNumber, kNumber);
    EXPECT_FALSE(Payload::tryParsePlainCardNumber(QStringLiteral("8012345678901234")));
    EXPECT_FALSE(Payload::tryParsePlainCardNumber(QStringLiteral("901234567890123")));

    Payload payload;
    payload.cardNumber = QStringLiteral("123");
    // With three digits there is no group of four to keep visible, so the number is shown as it
    // is.
    EXPECT_EQ(payload.maskedCardNumber(), QStringLiteral("123"));
    payload.cardNumber = QStringLiteral("9000000000001234");
    // The last four digits stay readable and the rest become fixed groups of stars.
    EXPECT_EQ(payload.maskedCardNumber(), QStringLiteral("**** **** **** 1234"));
    payload.expiryMonth = 12;
    EXPECT_EQ(payload.expiryLabel(), QString()) << "needs a year too";
    payload.expiryYear = 2100;
    // The label takes the last two digits of the year and pads them, so 2100 gives "00" rather
    // than "0".
    EXPECT_EQ(payload.expiryLabel(), QStringLiteral("12/00"));
    payload.expiryMonth = 5;
    payload.expiryYear = 2027;
    EXPECT_EQ(payload.expiryLabel(), QStringLiteral("05/27"));
    // The two helpers give the halves of the label separately, padded in the same way: 5 becomes
    // "05" and 2027 becomes "27".
    EXPECT_EQ(prepaidExpiryMonthText(payload), QStringLiteral("05"));
    EXPECT_EQ(prepaidExpiryYearText(payload), QStringLiteral("27"));
    EXPECT_EQ(prepaidExpiryMonthText(Payload{}), QString());
}

TEST(PrepaidScanPayload, SubmissionChecksRunInTheirOrder)
{
    using Problem = PrepaidSubmissionProblem;
    struct Case {
        PrepaidPaymentSubmission submission;
        // Empty when the submission passes.
        std::optional<Problem> problem;
    };
    // The first row has no amount, a code of two digits and a month without a year, yet reports
    // the missing amount, so that check comes first. The second row has an amount and reports the
    // code. A month without a year, or one of three digits, is a bad expiry. The last row leaves
    // out both month and year and passes.
    const QList<Case> cases{
        {{0, QStringLiteral("12"), QStringLiteral("7"), {}}, Problem::MissingAmount},
        {{40, QStringLiteral("12"), {}, {}}, Problem::BadCode},
        {{40, QStringLiteral("12a"), {}, {}}, Problem::BadCode},
        {{40, QStringLiteral("123"), QStringLiteral("07"), {}}, Problem::BadExpiry},
        {{40, QStringLiteral("123"), QStringLiteral("007"), QStringLiteral("29")}, Problem::BadExpiry},
        {{40, QStringLiteral("123"), QStringLiteral("07"), QStringLiteral("29")}, std::nullopt},
        {{40, QStringLiteral("123"), QStringLiteral("13"), QStringLiteral("2029")}, std::nullopt},
        {{15, QStringLiteral("123"), {}, {}}, std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(checkPrepaidSubmission(c.submission), c.problem) << c.submission.code.toStdString();
}

TEST(PrepaidScanPayload, PaymentKeysCarryTheTimeAndTheScreen)
{
    Clock::set(TimePoint(std::chrono::microseconds(1767225600123456)));
    // Carries the latest time used from one call to the next. The function updates it, so a caller
    // has to keep it and pass the same variable each time.
    std::int64_t last = 0;
    EXPECT_EQ(newPrepaidPaymentKey(77, last), QStringLiteral("scan-prepaid:1767225600123456:77"));
    // The same microsecond again still gives a new key.
    EXPECT_EQ(newPrepaidPaymentKey(77, last), QStringLiteral("scan-prepaid:1767225600123457:77"));
    // The previous key ran one microsecond ahead of the clock, at 457. Ten more bring the clock
    // from 456 to 466, which is past it, so the next key uses the clock's own time again.
    Clock::advance(std::chrono::microseconds(10));
    EXPECT_EQ(newPrepaidPaymentKey(77, last), QStringLiteral("scan-prepaid:1767225600123466:77"));
    // No fixture does this here, and the fixed time would otherwise remain for later tests.
    Clock::reset();
}

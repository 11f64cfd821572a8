/*
 * Runs the scrubber over a table of inputs and expected texts, then tests its length limit
 * separately. One parameterised body serves the whole table, so covering another masking rule
 * takes only another row.
 */
#include "app/core/telemetry_redaction_service.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

struct ScrubCase {
    const char* input;
    const char* expected;
};

class ScrubTest : public ::testing::TestWithParam<ScrubCase> {};

TEST_P(ScrubTest, MasksWhatMustNotLeave)
{
    EXPECT_EQ(TelemetryRedactionService::scrub(QString::fromUtf8(GetParam().input)),
              QString::fromUtf8(GetParam().expected));
}

// The rows fix the whole output, not just the absence of the secret: "password: hunter2" comes out
// with "=" for the colon, a JSON key loses its quotes, "bearer" gains a capital, and the text
// after the secret stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScrubTest,
    ::testing::Values(
        ScrubCase{"  ", ""},
        ScrubCase{"login failed password: hunter2 for user", "login failed password=[REDACTED] for user"},
        ScrubCase{R"({"otpCode":"123456","x":1})", R"({otpCode=[REDACTED],"x":1})"},
        ScrubCase{"PIN=4321&next", "PIN=[REDACTED]&next"},
        ScrubCase{"header bearer abc.def-ghi, next", "header Bearer [REDACTED], next"},
        ScrubCase{"write to Someone.X@mail.example.com now", "write to [REDACTED_EMAIL] now"},
        ScrubCase{"call +972 (59) 123-4567 today", "call [REDACTED_NUMBER] today"},
        ScrubCase{"number 123456789 here", "number [REDACTED_NUMBER] here"},
        // Nine characters are the least the number pattern takes.
        ScrubCase{"number 12345678 stays", "number 12345678 stays"},
        ScrubCase{"ref 1234567890123 and 42", "ref [REDACTED_NUMBER] and 42"},
        // Texts as an Arabic interface shows them: the isolates go, and a number split by them is
        // still one number.
        ScrubCase{"\u2068Internal\u2069 \u2068error\u2069", "Internal error"},
        ScrubCase{"اتصل \u2068+970\u2069 \u2068599\u2069 \u2068123\u2069 \u2068456\u2069",
                  "اتصل [REDACTED_NUMBER]"}));

TEST(ScrubLimit, CutsToTheLimitAndAddsAnEllipsis)
{
    const QString title(200, QLatin1Char('x'));
    const QString cut = TelemetryRedactionService::scrub(title, 120);
    // The limit counts the kept text without the dots: 120 + 3 = 123.
    EXPECT_EQ(cut.size(), 123);
    EXPECT_TRUE(cut.endsWith(QLatin1String("xxx...")));
    EXPECT_EQ(TelemetryRedactionService::scrub(QString(500, QLatin1Char('y'))).size(), 500);
    // With no limit given, 500 characters pass whole and 501 become 500 + 3, which pins the
    // default at 500.
    EXPECT_EQ(TelemetryRedactionService::scrub(QString(501, QLatin1Char('y'))).size(), 503);
}

} // namespace
} // namespace pelvora

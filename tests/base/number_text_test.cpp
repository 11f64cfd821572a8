/*
 * Checks the text form of numbers and decimal rounding, on hand-picked tables and on random
 * values. The tables pin the borders where the format changes and the exact ties. The random loops
 * compare against an independent source: strtod must read the text back to the same double, and
 * printf must give the same decimals away from ties. The last test covers rounding that goes
 * through the text and back to a double. The generators have fixed seeds, so a failing value turns
 * up again on the next run.
 */
#include "app/base/number_text.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>

using pelvora::fixedDecimals;
using pelvora::numberText;
using pelvora::roundToDecimals;

// The fixed form covers magnitudes from 1e-6 up to, but not including, 1e21. So 1e20 is written
// out in full and 1e21 becomes "1e+21", with a plus sign that small exponents like "1e-7" have no
// counterpart for. 0.1 + 0.2 needs 17 digits, because "0.3" would read back as another double.
TEST(NumberText, RealsInShortestFormWithPointZeroAndExponentOutsideTheFixedRange)
{
    const struct {
        double value;
        const char* text;
    } cases[] = {
        {25.0, "25.0"},
        {0.1, "0.1"},
        {-7.25, "-7.25"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1.0 / 3.0, "0.3333333333333333"},
        {0.1 + 0.2, "0.30000000000000004"},
        {123456789.125, "123456789.125"},
        {1e20, "100000000000000000000.0"},
        {123456789012345680000.0, "123456789012345680000.0"},
        {1e21, "1e+21"},
        {1.5e21, "1.5e+21"},
        {-2.5e300, "-2.5e+300"},
        {1e-6, "0.000001"},
        {1.25e-6, "0.00000125"},
        {1e-7, "1e-7"},
        {-1.5e-7, "-1.5e-7"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "Infinity"},
        {-std::numeric_limits<double>::infinity(), "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberText(c.value), c.text) << c.text;
}

TEST(NumberText, IntegersHaveNoPointZero)
{
    EXPECT_EQ(numberText(25), "25");
    // This is -(2^53 + 1), which no double can hold. A detour through double would end in 992
    // instead of 993.
    EXPECT_EQ(numberText(std::int64_t{-9007199254740993}), "-9007199254740993");
    // The largest unsigned value does not fit a signed 64-bit integer, where the same bits would
    // read as -1.
    EXPECT_EQ(numberText(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615");
    // Appending keeps what the string already holds and adds no separator, so "42" and "0.5" run
    // together as "420.5".
    std::string out = "x=";
    pelvora::appendNumberText(out, 42);
    pelvora::appendNumberText(out, 0.5);
    EXPECT_EQ(out, "x=420.5");
}

TEST(NumberText, EveryFiniteDoubleReadsBackExactly)
{
    std::mt19937_64 random(20260102);
    for (int i = 0; i < 200000; ++i) {
        // Random bits, rather than a uniform range, reach every exponent, including subnormal
        // values. Some patterns are NaN or infinite and are skipped below, since NaN does not even
        // equal itself.
        const double value = std::bit_cast<double>(random());
        if (!std::isfinite(value))
            continue;
        const std::string text = numberText(value);
        ASSERT_EQ(std::strtod(text.c_str(), nullptr), value) << text;
        // Fixed form exactly for 1e-6 <= |x| < 1e21, always with a point there.
        const double magnitude = std::fabs(value);
        // Zero is below 1e-6 but still prints as "0.0", so it needs its own condition.
        const bool fixed = magnitude == 0 || (magnitude >= 1e-6 && magnitude < 1e21);
        ASSERT_EQ(text.find('e') == std::string::npos, fixed) << text;
        if (fixed) {
            ASSERT_NE(text.find('.'), std::string::npos) << text;
        }
    }
}

TEST(FixedDecimals, ExactBinaryValueRoundedWithTiesAwayFromZero)
{
    const struct {
        double value;
        int places;
        const char* text;
    } cases[] = {
        {0.125, 2, "0.13"},    // exact tie: away from zero (printf gives 0.12)
        {-0.125, 2, "-0.13"},
        {1.005, 2, "1.00"},    // the double is 1.00499999999999989...
        {2.675, 2, "2.67"},    // 2.67499999999999982...
        {2.5, 0, "3"},
        {-2.5, 0, "-3"},
        {0.5, 0, "1"},
        {1.5, 0, "2"},
        {9.5, 0, "10"},
        {99.995, 2, "100.00"}, // 99.99500000000000454... is above the tie
        {0.375, 2, "0.38"},
        {1.0 / 1024, 9, "0.000976563"}, // 0.0009765625, a tie at 9 places
        {1234.5, 2, "1234.50"},
        {1999.999, 2, "2000.00"},
        {0.004, 2, "0.00"},
        {-0.004, 2, "-0.00"},
        {0.0, 2, "0.00"},
        {25.0, 0, "25"},
        {0.1, 20, "0.10000000000000000555"},
        {1e20, 1, "100000000000000000000.0"},
        {1e21, 2, "1e+21"},
        {std::numeric_limits<double>::quiet_NaN(), 2, "NaN"},
        {-std::numeric_limits<double>::infinity(), 2, "-Infinity"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(fixedDecimals(c.value, c.places), c.text) << c.text;
    // -1 and 101 lie just outside the accepted number of places and must throw instead of being
    // clamped.
    EXPECT_THROW(fixedDecimals(1.0, -1), std::out_of_range);
    EXPECT_THROW(fixedDecimals(1.0, 101), std::out_of_range);
}

TEST(FixedDecimals, AgreesWithExactPrintfExceptOnTiesWhichGoUp)
{
    // glibc's printf rounds the exact value correctly, ties to even; away from ties the two agree.
    std::mt19937_64 random(7);
    // The random number is the exponent, so small and large magnitudes from 1e-7 to 1e7 come up
    // equally often.
    std::uniform_real_distribution<double> magnitude(-7, 7);
    for (int i = 0; i < 100000; ++i) {
        const double value = std::pow(10.0, magnitude(random)) * (random() & 1 ? -1 : 1);
        const int places = static_cast<int>(random() % 8);
        char expected[512];
        std::snprintf(expected, sizeof expected, "%.*f", places, value);
        ASSERT_EQ(fixedDecimals(value, places), expected) << value << " " << places;
    }
    // Dyadic values on ties at 3 places: k/16 has 4 decimals, the last a 5 when k is odd.
    for (int k = 1; k < 400; k += 2) {
        // Sixteenths are exact in binary, so four decimals show the whole value. For k = 1 that is
        // "0.0625"; dropping the final 5 leaves "0.062", and one unit up gives the expected
        // "0.063".
        const double value = k / 16.0;
        char truncated[64];
        std::snprintf(truncated, sizeof truncated, "%.4f", value);
        std::string expected(truncated, std::strlen(truncated) - 1);
        // Round the kept digits up by one unit in the last place.
        for (auto at = expected.size(); at-- > 0;) {
            if (expected[at] == '.')
                continue;
            if (expected[at] != '9') {
                ++expected[at];
                break;
            }
            expected[at] = '0';
            if (at == 0)
                expected.insert(expected.begin(), '1');
        }
        ASSERT_EQ(fixedDecimals(value, 3), expected) << value;
        // Away from zero means that a negative tie is the mirror image of the positive one.
        ASSERT_EQ(fixedDecimals(-value, 3), "-" + expected) << value;
    }
}

TEST(FixedDecimals, RoundToDecimalsReadsTheTextBack)
{
    EXPECT_EQ(roundToDecimals(0.125, 2), 0.13);
    EXPECT_EQ(roundToDecimals(1.005, 2), 1.0);
    EXPECT_EQ(roundToDecimals(2.5 * 0.07, 2), 0.18); // 0.17500000000000002
    // Beyond the fixed range the text has an exponent, and it must still read back to the same
    // value.
    EXPECT_EQ(roundToDecimals(1e22, 2), 1e22);
    EXPECT_TRUE(std::isnan(roundToDecimals(std::nan(""), 2)));
}

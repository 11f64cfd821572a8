/*
 * Checks how moments are written as ISO 8601 texts, read back and passed through QDateTime. A
 * reading gives a moment plus a flag that tells whether the text named a zone. The fixture moves
 * the process to Gaza's zone before each test body and restores the environment afterwards, so the
 * local texts in the tables can be fixed strings. Expected moments are built from UTC fields,
 * independent of the zone in force. The last test changes the zone itself and takes the C
 * library's reading as the expected one.
 */
#include "app/base/iso_time.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <random>
#include <tuple>
#include <vector>

using namespace std::chrono;
using pelvora::DateTime;
using pelvora::TimePoint;

namespace {

// Local time is Gaza's (UTC+2, UTC+3 in summer) while a test runs, whatever the machine's.
class IsoTime : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Copied into a string before setenv runs, because setenv may overwrite or free the
        // storage this pointer leads to.
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
        setenv("TZ", "Asia/Gaza", 1);
        tzset();
    }
    void TearDown() override
    {
        // An unset TZ and an empty one mean different things to the C library, so a variable that
        // was not there is removed, not set to an empty text.
        if (saved_)
            setenv("TZ", saved_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> saved_;
};

// The date becomes a count of days and the rest is added as durations, so the local zone plays no
// part. us is the entire fraction of the second: 123000 is 123 ms.
TimePoint utc(int y, unsigned mo, unsigned d, int h = 0, int mi = 0, int s = 0, long us = 0)
{
    return sys_days(year(y) / mo / d) + hours(h) + minutes(mi) + seconds(s) + microseconds(us);
}

} // namespace

TEST_F(IsoTime, WritesMillisecondsAlwaysAndMicrosecondsWhenNotZero)
{
    // Both texts of a row name one moment: 01:04:05 UTC is 03:04:05 in Gaza's winter, and 21:30 on
    // 1 July is 00:30 on 2 July in summer. A fraction of whole milliseconds takes three digits,
    // any other six, so 1 µs gives .000001.
    const struct {
        TimePoint time;
        const char* utcText;
        const char* localText;
    } cases[] = {
        {utc(2026, 1, 2, 1, 4, 5), "2026-01-02T01:04:05.000Z", "2026-01-02T03:04:05.000"},
        {utc(2026, 1, 2, 1, 4, 5, 123000), "2026-01-02T01:04:05.123Z", "2026-01-02T03:04:05.123"},
        {utc(2026, 1, 2, 1, 4, 5, 123456), "2026-01-02T01:04:05.123456Z", "2026-01-02T03:04:05.123456"},
        {utc(2026, 1, 2, 1, 4, 5, 1), "2026-01-02T01:04:05.000001Z", "2026-01-02T03:04:05.000001"},
        {utc(2025, 7, 1, 21, 30), "2025-07-01T21:30:00.000Z", "2025-07-02T00:30:00.000"}, // summer, next day
        {utc(1969, 12, 31, 23, 59, 59, 999999), "1969-12-31T23:59:59.999999Z", "1970-01-01T01:59:59.999999"},
        {utc(2024, 2, 29, 12), "2024-02-29T12:00:00.000Z", "2024-02-29T14:00:00.000"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(pelvora::isoUtc(c.time), c.utcText);
        EXPECT_EQ(pelvora::isoLocal(c.time), c.localText);
        EXPECT_EQ(pelvora::isoText({c.time, true}), c.utcText);
        EXPECT_EQ(pelvora::isoText({c.time, false}), c.localText);
    }
    // Years that need a sign: -1 is written with four digits, 12345 with a plus and six digits, a
    // form the parse table below reads back.
    EXPECT_EQ(pelvora::isoUtc(utc(-1, 1, 1)), "-0001-01-01T00:00:00.000Z");
    EXPECT_EQ(pelvora::isoUtc(utc(12345, 6, 7)), "+012345-06-07T00:00:00.000Z");
}

TEST_F(IsoTime, ParsesTheFormsTheServiceSends)
{
    // The flag is true when the text carried Z or an offset. An offset is subtracted to reach UTC:
    // 03:04:05 at +03:00 is 00:04:05, and 03:04:05.1 at -0530 is 08:34:05.1. A date alone stands
    // for local midnight, so 2 January in Gaza is 22:00 UTC on the 1st. One trailing space or an
    // unpadded field is enough to refuse a text.
    const struct {
        const char* text;
        std::optional<DateTime> expected;
    } cases[] = {
        {"2026-01-02T03:04:05.123456Z", DateTime{utc(2026, 1, 2, 3, 4, 5, 123456), true}},
        {"2026-01-02T03:04:05.000Z", DateTime{utc(2026, 1, 2, 3, 4, 5), true}},
        {"2026-01-02t03:04:05z", DateTime{utc(2026, 1, 2, 3, 4, 5), true}},
        {"2026-01-02T03:04:05.5Z", DateTime{utc(2026, 1, 2, 3, 4, 5, 500000), true}},
        {"2026-01-02T03:04:05.123456789Z", DateTime{utc(2026, 1, 2, 3, 4, 5, 123456), true}}, // cut, not rounded
        {"2026-01-02T03:04:05,25Z", DateTime{utc(2026, 1, 2, 3, 4, 5, 250000), true}},
        {"2026-01-02T03:04:05+03:00", DateTime{utc(2026, 1, 2, 0, 4, 5), true}},
        {"2026-01-02T03:04:05.1-0530", DateTime{utc(2026, 1, 2, 8, 34, 5, 100000), true}},
        {"2026-01-02T01:00:00+02", DateTime{utc(2026, 1, 1, 23), true}},
        {"2026-01-02 03:04:05 Z", DateTime{utc(2026, 1, 2, 3, 4, 5), true}},
        {"20260102T030405Z", DateTime{utc(2026, 1, 2, 3, 4, 5), true}},
        // Without a zone: Gaza's wall time.
        {"2026-01-02T03:04:05.123", DateTime{utc(2026, 1, 2, 1, 4, 5, 123000), false}},
        {"2026-01-02 03:04", DateTime{utc(2026, 1, 2, 1, 4), false}},
        {"2026-01-02T03", DateTime{utc(2026, 1, 2, 1), false}},
        {"2025-07-02T00:30:00", DateTime{utc(2025, 7, 1, 21, 30), false}},
        {"2026-01-02", DateTime{utc(2026, 1, 1, 22), false}},
        {"20260102", DateTime{utc(2026, 1, 1, 22), false}},
        {"2024-02-29T00:00:00Z", DateTime{utc(2024, 2, 29), true}},
        {"+012345-06-07T00:00:00Z", DateTime{utc(12345, 6, 7), true}},
        // Not dates.
        {"", std::nullopt},
        {"2026", std::nullopt},
        {"2026-1-2", std::nullopt},
        {"2026-13-01", std::nullopt},
        {"2026-02-29", std::nullopt},
        {"2026-01-32", std::nullopt},
        {"2026-01-02T24:00:00", std::nullopt},
        {"2026-01-02T03:60", std::nullopt},
        {"2026-01-02T03:04:60", std::nullopt},
        {"2026-01-02T", std::nullopt},
        {"2026-01-02T3:04", std::nullopt},
        {"2026-01-02T03:", std::nullopt},
        {"2026-01-02T03:04:05.", std::nullopt},
        {"2026-01-02Z", std::nullopt},
        {"2026-01-02T03:04:05+3", std::nullopt},
        {"2026-01-02T03:04:05+24:00", std::nullopt},
        {"2026-01-02T03:04:05 ", std::nullopt},
        {"2026-01-02T03:04:05Zjunk", std::nullopt},
        {" 2026-01-02", std::nullopt},
        {"not a date", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pelvora::parseIso(std::string_view(c.text)), c.expected) << c.text;
    EXPECT_EQ(pelvora::parseIso(QStringLiteral("2026-01-02T03:04:05Z")), (DateTime{utc(2026, 1, 2, 3, 4, 5), true}));
    // Arabic-Indic digits do not count in a date, though json::parseDouble reads them in an
    // amount.
    EXPECT_FALSE(pelvora::parseIso(QStringLiteral("٢٠٢٦-01-02")).has_value());
}

TEST_F(IsoTime, WrittenTextsReadBackAsTheSameMoment)
{
    std::mt19937_64 random(3);
    // The range starts in 1900 so that moments before 1970, whose counts are negative, are read
    // back too.
    std::uniform_int_distribution<long long> micros(utc(1900, 1, 1).time_since_epoch().count(),
                                                    utc(2200, 1, 1).time_since_epoch().count());
    for (int i = 0; i < 20000; ++i) {
        // A random count of microseconds is a whole number of milliseconds about once in a
        // thousand, so every third one is cut down to be one.
        TimePoint time{microseconds(micros(random))};
        if (i % 3 == 0)
            time = floor<milliseconds>(time); // the three-digit form
        ASSERT_EQ(pelvora::parseIso(pelvora::isoUtc(time)), (DateTime{time, true})) << pelvora::isoUtc(time);
    }
    // Local texts too, away from the repeated hour when clocks go back.
    for (const TimePoint time : {utc(2026, 1, 2, 1, 4, 5, 123456), utc(2025, 7, 1, 21, 30), utc(1999, 12, 31, 22)})
        EXPECT_EQ(pelvora::parseIso(pelvora::isoLocal(time)), (DateTime{time, false}));
}

TEST_F(IsoTime, ConvertsToAndFromQDateTimeAtMillisecondPrecision)
{
    // QDateTime counts milliseconds: 123456 µs goes in and 123000 µs comes back.
    const DateTime value{utc(2026, 1, 2, 1, 4, 5, 123456), false};
    const QDateTime local = pelvora::toQDateTime(value);
    EXPECT_EQ(local.timeSpec(), Qt::LocalTime);
    EXPECT_EQ(local.toString(Qt::ISODateWithMs), QStringLiteral("2026-01-02T03:04:05.123"));
    EXPECT_EQ(pelvora::fromQDateTime(local), (DateTime{utc(2026, 1, 2, 1, 4, 5, 123000), false}));

    // This moment is -1 µs from the epoch. Rounding toward zero would make it 0 ms, which is
    // already 1970.
    const QDateTime inUtc = pelvora::toQDateTime({utc(1969, 12, 31, 23, 59, 59, 999999), true});
    EXPECT_EQ(inUtc.timeSpec(), Qt::UTC);
    EXPECT_EQ(inUtc.toMSecsSinceEpoch(), -1); // floored, not rounded toward zero
    EXPECT_EQ(pelvora::fromQDateTime(inUtc), (DateTime{TimePoint(milliseconds(-1)), true}));
    EXPECT_EQ(pelvora::fromQDateTime(QDateTime()), std::nullopt);
}

// A local text reads as the C library's mktime reads its wall time, in zones with summer time, a
// half-hour change, several changes of rule and none, on the days around each change of offset
// as well as away from them. The zone is changed in the environment only, as a user's session
// would: the reading follows it without a call to tzset.
TEST_F(IsoTime, LocalTextsReadAsTheCLibraryReadsThemAcrossChangesOfOffset)
{
    // Leaves out tm_isdst and tm_gmtoff, so the two moments of a repeated hour compare equal.
    const auto wallOf = [](std::time_t t) {
        std::tm parts{};
        localtime_r(&t, &parts);
        return std::tuple(parts.tm_year, parts.tm_mon, parts.tm_mday, parts.tm_hour, parts.tm_min, parts.tm_sec);
    };
    const auto offsetAt = [](std::time_t t) {
        std::tm parts{};
        localtime_r(&t, &parts);
        return parts.tm_gmtoff;
    };
    std::mt19937_64 random(7);
    for (const char* zone : {"Europe/Berlin", "America/Sao_Paulo", "Australia/Lord_Howe", "Asia/Kolkata", "UTC",
                             "Asia/Gaza"}) {
        setenv("TZ", zone, 1);
        // Has to come before offsetAt: localtime_r need not reread TZ, so the scan below counts on
        // the new zone having been taken up here.
        ASSERT_TRUE(pelvora::parseIso(std::string_view("2000-01-01T00:00:00")).has_value()); // the zone is read
        std::vector<std::time_t> days; // noon (UTC) of each day whose offset differs from the next day's
        for (std::time_t noon = std::time_t(sys_days(year(1990) / 1 / 1).time_since_epoch().count()) * 86400 + 43200;
             noon < std::time_t(sys_days(year(2036) / 1 / 1).time_since_epoch().count()) * 86400; noon += 86400) {
            // Keeps a day when the offset changes between its noon and the next. The random share
            // adds others: about 16800 days give some 42, which zones without a change in these
            // years depend on to pass the count below.
            if (offsetAt(noon) != offsetAt(noon + 86400) || random() % 400 == 0)
                days.push_back(noon);
        }
        ASSERT_GT(days.size(), 30u) << zone;
        for (const std::time_t noon : days) {
            // Three days in half-hour steps, 144 texts, with a day on either side of the one that
            // may hold the change.
            for (std::time_t t = noon - 86400; t < noon + 2 * 86400; t += 30 * 60) {
                std::tm wall{};
                // t serves as a plain counter of wall time here. gmtime_r knows no summer time, so
                // hours the zone skips or repeats become texts as well.
                gmtime_r(&t, &wall); // a wall time near the change, written as text
                char text[32];
                std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &wall);
                // mktime rewrites the struct it is given, so it gets a copy and wall keeps the
                // fields of the text.
                std::tm parts = wall;
                // gmtime_r left 0 here, which would tell mktime that this is standard time; -1
                // lets it decide by the zone's rules.
                parts.tm_isdst = -1;
                const std::time_t expected = std::mktime(&parts);
                const std::optional<DateTime> read = pelvora::parseIso(std::string_view(text));
                ASSERT_TRUE(read.has_value()) << zone << ' ' << text;
                const auto seconds = std::time_t(duration_cast<std::chrono::seconds>(read->time.time_since_epoch()).count());
                // In the hour that repeats, either reading names the wall time; elsewhere, the one.
                if (seconds != expected) {
                    ASSERT_EQ(wallOf(seconds), wallOf(expected)) << zone << ' ' << text;
                    // The clock must also be the one in the text. Berlin's repeated 02:30 in
                    // autumn passes with either moment; the skipped 02:30 in spring is shown by no
                    // moment, so there the reading has to equal mktime's.
                    ASSERT_EQ(wallOf(seconds), std::tuple(wall.tm_year, wall.tm_mon, wall.tm_mday, wall.tm_hour,
                                                          wall.tm_min, wall.tm_sec))
                        << zone << ' ' << text;
                }
                // False even while the zone is UTC: the flag tells what the text said, not which
                // offset applied.
                EXPECT_FALSE(read->utc);
            }
        }
    }
}

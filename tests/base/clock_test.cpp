#include "app/base/clock.h"

#include <gtest/gtest.h>

using namespace std::chrono;
using pelvora::Clock;
using pelvora::TimePoint;

namespace {

class ClockTest : public ::testing::Test {
protected:
    void TearDown() override { Clock::reset(); }
};

} // namespace

TEST_F(ClockTest, FollowsTheSystemClockUntilSet)
{
    const auto before = floor<microseconds>(system_clock::now());
    const TimePoint now = Clock::now();
    const auto after = floor<microseconds>(system_clock::now());
    EXPECT_FALSE(Clock::isSet());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST_F(ClockTest, SetStandsStillAdvanceMovesItAndResetReturnsToRealTime)
{
    const TimePoint start = sys_days(year(2026) / 1 / 2) + hours(3) + microseconds(7);
    Clock::set(start);
    EXPECT_TRUE(Clock::isSet());
    EXPECT_EQ(Clock::now(), start);
    EXPECT_EQ(Clock::now(), start); // does not run on by itself

    Clock::advance(minutes(4) + seconds(59));
    EXPECT_EQ(Clock::now() - start, minutes(4) + seconds(59));
    Clock::advance(seconds(1));
    EXPECT_EQ(Clock::now() - start, minutes(5));
    EXPECT_EQ(Clock::nowUtc(), (pelvora::DateTime{start + minutes(5), true}));
    EXPECT_EQ(Clock::nowLocal(), (pelvora::DateTime{start + minutes(5), false}));
    EXPECT_EQ(Clock::nowQt().toMSecsSinceEpoch(), floor<milliseconds>(start + minutes(5)).time_since_epoch().count());
    EXPECT_EQ(Clock::nowQt().timeSpec(), Qt::LocalTime);

    Clock::reset();
    EXPECT_FALSE(Clock::isSet());
    const auto before = floor<microseconds>(system_clock::now());
    const TimePoint now = Clock::now();
    EXPECT_LE(before, now);
    EXPECT_LE(now, floor<microseconds>(system_clock::now()));
}

TEST_F(ClockTest, AdvanceWithoutSetStartsFromRealTime)
{
    const auto before = floor<microseconds>(system_clock::now());
    Clock::advance(hours(1));
    EXPECT_TRUE(Clock::isSet());
    EXPECT_GE(Clock::now(), before + hours(1));
    EXPECT_LE(Clock::now(), floor<microseconds>(system_clock::now()) + hours(1));
}

/*
 * Checks the program's clock in its two modes: following the system clock, and standing at a value
 * that a test sets and moves by hand. Readings in real time are bracketed between two direct
 * readings of the system clock, those on a set clock are compared exactly. The mode outlives a
 * single test, so the fixture returns the clock to real time after each one.
 */
#include "app/base/clock.h"
#include "app/base/clock_timer.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

using namespace std::chrono;
using pelvora::Clock;
using pelvora::TimePoint;

namespace {

class ClockTest : public ::testing::Test {
protected:
    // Runs after a failed assertion too, so a clock left set does not leak into the next test.
    void TearDown() override { Clock::reset(); }
};

} // namespace

TEST_F(ClockTest, FollowsTheSystemClockUntilSet)
{
    // Cut to whole microseconds, since an uncut value could lie a fraction past a reading that was
    // cut.
    const auto before = floor<microseconds>(system_clock::now());
    const TimePoint now = Clock::now();
    const auto after = floor<microseconds>(system_clock::now());
    EXPECT_FALSE(Clock::isSet());
    EXPECT_LE(before, now);
    EXPECT_LE(now, after);
}

TEST_F(ClockTest, SetStandsStillAdvanceMovesItAndResetReturnsToRealTime)
{
    // The odd 7 microseconds would be lost in a clock that kept only milliseconds, so the
    // equalities below cover its precision as well.
    const TimePoint start = sys_days(year(2026) / 1 / 2) + hours(3) + microseconds(7);
    Clock::set(start);
    EXPECT_TRUE(Clock::isSet());
    EXPECT_EQ(Clock::now(), start);
    EXPECT_EQ(Clock::now(), start); // does not run on by itself

    Clock::advance(minutes(4) + seconds(59));
    EXPECT_EQ(Clock::now() - start, minutes(4) + seconds(59));
    Clock::advance(seconds(1));
    EXPECT_EQ(Clock::now() - start, minutes(5));
    // Both readings carry the same time point and differ only in the flag: no zone offset is added
    // to the local one.
    EXPECT_EQ(Clock::nowUtc(), (pelvora::DateTime{start + minutes(5), true}));
    EXPECT_EQ(Clock::nowLocal(), (pelvora::DateTime{start + minutes(5), false}));
    // QDateTime holds milliseconds, so 03:05:00.000007 is expected as 03:05:00.000.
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

// A step of the system clock moves the wall reading only; time passing moves both, and a timer
// waits on the monotonic one.
TEST_F(ClockTest, AStepOfTheSystemClockLeavesTheMonotonicReadingAndTheTimersAlone)
{
    Clock::set(sys_days(year(2026) / 1 / 2));
    const auto wall = Clock::now();
    const auto monotonic = Clock::monotonicNow();
    pelvora::ClockTimer timer;
    timer.setSingleShot(true);
    int fired = 0;
    QObject::connect(&timer, &pelvora::ClockTimer::timeout, [&] { ++fired; });
    timer.start(seconds(6));

    Clock::stepWallClock(-hours(1));
    EXPECT_EQ(Clock::now(), wall - hours(1));
    EXPECT_EQ(Clock::monotonicNow(), monotonic);
    Clock::advance(seconds(6));
    EXPECT_EQ(Clock::now(), wall - hours(1) + seconds(6));
    EXPECT_EQ(Clock::monotonicNow(), monotonic + seconds(6));
    // Turns the event loop so that a due timeout can be delivered before the count is read.
    QCoreApplication::processEvents();
    EXPECT_EQ(fired, 1) << "the timer is due six seconds on, whatever the wall clock says";

    Clock::stepWallClock(hours(2));
    // Steps add up: one hour back and two forward leave the wall reading one hour ahead, plus the
    // six seconds advanced.
    EXPECT_EQ(Clock::now(), wall + hours(1) + seconds(6));
    EXPECT_EQ(Clock::monotonicNow(), monotonic + seconds(6));
}

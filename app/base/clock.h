#pragma once

#include "app/base/iso_time.h"

#include <QDateTime>

namespace pelvora {

// A reading of the monotonic clock, to the microsecond: it only moves forward, whatever is done to
// the system clock.
using MonotonicTime = std::chrono::time_point<std::chrono::steady_clock, Microseconds>;

// The one source of "now" for every rule that compares times, so tests can put it where they need
// it: now() for moments that are stored, shown or compared with the service's (expiries), and
// monotonicNow() for spacing within the run. ClockTimer and clockDelay follow the monotonic reading:
// while the clock is set they fire only as it is moved on; plain QTimers are not affected.
class Clock {
public:
    static TimePoint now() noexcept;
    static DateTime nowLocal() noexcept { return {now(), false}; }
    static DateTime nowUtc() noexcept { return {now(), true}; }
    static QDateTime nowQt(); // local time, to the millisecond
    // For every "not within N seconds" rule that compares two moments of this run (spacing,
    // suppression windows, cache ages): a system clock set back or forward does not move it.
    // While a test has set the clock it moves with set() and advance(), not with stepWallClock().
    static MonotonicTime monotonicNow() noexcept;

    // For tests: the clock stands still at `time` until it is advanced or reset.
    static void set(TimePoint time);
    // Moves the set time on; when none is set, sets it to the real time plus `by`.
    static void advance(Microseconds by);
    // For tests: the system clock is stepped by `by` (back when negative), as a user or a time
    // service sets it: now() moves, monotonicNow() and the timers do not. Sets the clock when it
    // is not set.
    static void stepWallClock(Microseconds by);
    // Back to the system clock.
    static void reset();
    static bool isSet() noexcept;
};

} // namespace pelvora

#pragma once

#include "app/base/iso_time.h"

#include <QDateTime>

namespace pelvora {

// The one source of "now" for every rule that compares times (cache ages, expiries, cooldowns),
// so tests can put it where they need it. ClockTimer and clockDelay follow it: while the clock is
// set they fire only as it is moved on; plain QTimers are not affected.
class Clock {
public:
    static TimePoint now() noexcept;
    static DateTime nowLocal() noexcept { return {now(), false}; }
    static DateTime nowUtc() noexcept { return {now(), true}; }
    static QDateTime nowQt(); // local time, to the millisecond

    // For tests: the clock stands still at `time` until it is advanced or reset.
    static void set(TimePoint time);
    // Moves the set time on; when none is set, sets it to the real time plus `by`.
    static void advance(Microseconds by);
    // Back to the system clock.
    static void reset();
    static bool isSet() noexcept;
};

} // namespace pelvora

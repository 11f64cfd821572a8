#include "app/base/clock.h"

#include "app/base/clock_timer.h"

#include <atomic>
#include <cstdint>
#include <limits>

namespace pelvora {

namespace {

constexpr std::int64_t kUnset = std::numeric_limits<std::int64_t>::min();
// Microseconds since the epoch of the set time, or kUnset. Atomic so any thread may read it.
std::atomic<std::int64_t> setTime{kUnset};
// While the clock is set, the monotonic reading is the set time plus this: the wall clock's steps
// taken back out.
std::atomic<std::int64_t> monotonicOffset{0};

TimePoint systemNow() noexcept
{
    return std::chrono::floor<Microseconds>(std::chrono::system_clock::now());
}

// The steady clock, counted from the wall time at the process's first reading, so that a reading
// of the real clock and one of a test's set clock near the real time lie close together.
std::int64_t steadyNowUs() noexcept
{
    static const std::int64_t anchor = systemNow().time_since_epoch().count()
        - std::chrono::floor<Microseconds>(std::chrono::steady_clock::now()).time_since_epoch().count();
    return std::chrono::floor<Microseconds>(std::chrono::steady_clock::now()).time_since_epoch().count() + anchor;
}

} // namespace

TimePoint Clock::now() noexcept
{
    const std::int64_t fixed = setTime.load(std::memory_order_acquire);
    return fixed == kUnset ? systemNow() : TimePoint(Microseconds(fixed));
}

QDateTime Clock::nowQt() { return toQDateTime(nowLocal()); }

MonotonicTime Clock::monotonicNow() noexcept
{
    const std::int64_t fixed = setTime.load(std::memory_order_acquire);
    const std::int64_t us = fixed == kUnset ? steadyNowUs() : fixed + monotonicOffset.load(std::memory_order_acquire);
    return MonotonicTime(Microseconds(us));
}

void Clock::stepWallClock(Microseconds by)
{
    monotonicOffset.fetch_sub(by.count(), std::memory_order_acq_rel);
    advance(by);
}

void Clock::set(TimePoint time)
{
    setTime.store(time.time_since_epoch().count(), std::memory_order_release);
    ClockTimer::clockAdvanced();
}

void Clock::advance(Microseconds by)
{
    std::int64_t current = setTime.load(std::memory_order_acquire);
    std::int64_t next;
    do {
        const std::int64_t base = current == kUnset ? systemNow().time_since_epoch().count() : current;
        next = base + by.count();
    } while (!setTime.compare_exchange_weak(current, next, std::memory_order_acq_rel));
    ClockTimer::clockAdvanced();
}

void Clock::reset()
{
    if (isSet())
        ClockTimer::clockReset();
    setTime.store(kUnset, std::memory_order_release);
    monotonicOffset.store(0, std::memory_order_release);
}

bool Clock::isSet() noexcept { return setTime.load(std::memory_order_acquire) != kUnset; }

} // namespace pelvora

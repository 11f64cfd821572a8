#pragma once

// How long the GUI thread goes without turning its event loop (the window is frozen that long),
// and its own processor time, for the benchmarks of work a user waits for in the window.
#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>

#include <time.h>

namespace pelvora::bench {

using SteadyClock = std::chrono::steady_clock;

inline double millis(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The processor time of the calling thread.
inline double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The longest gap between two turns of the GUI thread's event loop while it runs: a timer due
// every millisecond notes the time between its calls (a timer due at every turn would keep the
// thread busy while it waits, and count in its processor time).
class Heartbeat {
public:
    Heartbeat()
    {
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(1);
        QObject::connect(&timer, &QTimer::timeout, [this] { beat(); });
    }
    void start()
    {
        longest = {};
        last = SteadyClock::now();
        timer.start();
    }
    // The longest hold since start.
    double stop()
    {
        beat();
        timer.stop();
        return millis(longest);
    }

private:
    void beat()
    {
        const auto now = SteadyClock::now();
        longest = std::max(longest, now - last);
        last = now;
    }
    QTimer timer;
    SteadyClock::time_point last;
    SteadyClock::duration longest{};
};

} // namespace pelvora::bench

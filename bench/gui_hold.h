#pragma once

// How long the GUI thread goes without turning its event loop (the window is frozen that long),
// and its own processor time, for the benchmarks of work a user waits for in the window.
#include "bench/bench_summary.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <chrono>


namespace pelvora::bench {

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

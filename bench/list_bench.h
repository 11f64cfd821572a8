#pragma once

// What the benchmarks of long lists share: the program's memory, a cap on a list that does not
// open, and the worst step of scrolling its rows from top to bottom.

#include "bench/bench_summary.h"
#include "support/wait.h"

#include <QAbstractScrollArea>
#include <QScrollBar>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <unistd.h>

namespace pelvora::bench {

// The program's resident memory.
inline double residentMegabytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* file = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(file, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(file);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Ends the program when a list does not open within the cap: the GUI thread may be held inside one
// event for many minutes, which no wait on it can cut short.
class OpenWatch {
public:
    OpenWatch(std::string name, std::chrono::seconds cap) : name(std::move(name)), cap(cap), watcher([this] { watch(); }) {}
    ~OpenWatch()
    {
        {
            std::lock_guard lock(mutex);
            done = true;
        }
        wake.notify_all();
        watcher.join();
    }

private:
    void watch()
    {
        std::unique_lock lock(mutex);
        if (!wake.wait_for(lock, cap, [this] { return done; })) {
            std::printf("%s: the list did not open within the cap of %lld s (first paint > %lld ms)\n", name.c_str(),
                        static_cast<long long>(cap.count()), static_cast<long long>(cap.count() * 1000));
            std::fflush(stdout);
            std::_Exit(3);
        }
    }

    std::string name;
    std::chrono::seconds cap;
    std::mutex mutex;
    std::condition_variable wake;
    bool done = false;
    std::thread watcher;
};

inline void paintNow(QWidget* window)
{
    test::drainEvents();
    window->repaint();
}

// Of the scrollers shown under `screen`, the one with the longest way to scroll: the rows' own, or
// the page a list of widgets grows in.
inline QAbstractScrollArea* rowsScroller(QWidget* screen)
{
    QAbstractScrollArea* area = nullptr;
    for (QAbstractScrollArea* shown : screen->findChildren<QAbstractScrollArea*>())
        if (shown->isVisible() && (!area || shown->verticalScrollBar()->maximum() > area->verticalScrollBar()->maximum()))
            area = shown;
    return area;
}

// The steps of scrolling `area` from top to bottom a page at a time, each page painted.
inline IterationTimes scrollSteps(QAbstractScrollArea* area, QWidget* window)
{
    IterationTimes steps;
    QScrollBar* bar = area->verticalScrollBar();
    const int step = std::max(1, bar->pageStep());
    for (int value = 0;; value = std::min(value + step, bar->maximum())) {
        const auto start = SteadyClock::now();
        bar->setValue(value);
        paintNow(window);
        steps.add(millis(SteadyClock::now() - start));
        if (value >= bar->maximum())
            break;
    }
    return steps;
}

// The worst step of scrolling the rows (of the scrollers shown under `screen`, the one with the
// longest way to scroll) from top to bottom a page at a time, each page painted.
inline double worstScrollStep(QWidget* screen, QWidget* window)
{
    QAbstractScrollArea* area = rowsScroller(screen);
    if (!area)
        return 0;
    const double worst = scrollSteps(area, window).worst();
    area->verticalScrollBar()->setValue(0);
    return worst;
}

} // namespace pelvora::bench

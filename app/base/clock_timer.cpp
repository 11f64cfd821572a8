#include "app/base/clock_timer.h"

#include "app/base/clock.h"

#include <QCoro/QCoroSignal>

#include <algorithm>
#include <vector>

namespace pelvora {

namespace {

// The timers that wait on the set clock. Timers live on the UI thread, and so does this list.
std::vector<ClockTimer*>& manualTimers()
{
    static std::vector<ClockTimer*> timers;
    return timers;
}

void forget(ClockTimer* timer)
{
    auto& timers = manualTimers();
    timers.erase(std::remove(timers.begin(), timers.end(), timer), timers.end());
}

std::int64_t setNowUs() { return Clock::monotonicNow().time_since_epoch().count(); }

} // namespace

ClockTimer::ClockTimer(QObject* parent) : QObject(parent)
{
    realTimer_.setTimerType(Qt::PreciseTimer); // a cap must never end before its time
    connect(&realTimer_, &QTimer::timeout, this, &ClockTimer::timeout);
}

ClockTimer::~ClockTimer() { forget(this); }

void ClockTimer::start(std::chrono::milliseconds interval)
{
    interval_ = interval;
    start();
}

void ClockTimer::start()
{
    stop();
    ++generation_;
    if (!Clock::isSet()) {
        manual_ = false;
        realTimer_.setSingleShot(singleShot_);
        realTimer_.start(interval_);
        return;
    }
    manual_ = true;
    manualActive_ = true;
    deadlineUs_ = setNowUs() + std::chrono::microseconds(interval_).count();
    manualTimers().push_back(this);
    scheduleDue(); // a zero interval is due at once
}

void ClockTimer::stop()
{
    ++generation_;
    realTimer_.stop();
    if (manualActive_) {
        manualActive_ = false;
        forget(this);
    }
    deliveryQueued_ = false;
}

bool ClockTimer::isActive() const noexcept { return manual_ ? manualActive_ : realTimer_.isActive(); }

void ClockTimer::scheduleDue()
{
    if (!manualActive_ || deliveryQueued_ || deadlineUs_ > setNowUs())
        return;
    deliveryQueued_ = true;
    const std::uint64_t generation = generation_;
    QMetaObject::invokeMethod(this, [this, generation] { fireManual(generation); }, Qt::QueuedConnection);
}

void ClockTimer::fireManual(std::uint64_t generation)
{
    if (generation != generation_ || !manualActive_)
        return;
    deliveryQueued_ = false;
    if (singleShot_) {
        manualActive_ = false;
        forget(this);
    } else {
        // One tick per delivery; a long advance delivers the missed ticks one after another.
        deadlineUs_ += std::max<std::int64_t>(1, std::chrono::microseconds(interval_).count());
        scheduleDue();
    }
    emit timeout();
}

void ClockTimer::clockAdvanced()
{
    const std::vector<ClockTimer*> timers = manualTimers(); // delivery may change the list
    for (ClockTimer* timer : timers)
        timer->scheduleDue();
}

void ClockTimer::clockReset()
{
    const std::int64_t now = setNowUs();
    const std::vector<ClockTimer*> timers = manualTimers();
    for (ClockTimer* timer : timers) {
        const auto left = std::chrono::milliseconds(std::max<std::int64_t>(0, (timer->deadlineUs_ - now) / 1000));
        timer->stop();
        timer->manual_ = false;
        // A single shot keeps what it had left; a periodic timer starts its interval anew.
        timer->realTimer_.setSingleShot(timer->singleShot_);
        timer->realTimer_.start(timer->singleShot_ ? left : timer->interval_);
    }
}

QCoro::Task<void> clockDelay(std::chrono::milliseconds delay)
{
    ClockTimer timer;
    timer.setSingleShot(true);
    timer.start(delay);
    co_await qCoro(&timer, &ClockTimer::timeout);
}

} // namespace pelvora

#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QTimer>

#include <chrono>
#include <cstdint>

namespace pelvora {

// A timer that runs on the Clock: on the system clock it is a precise QTimer; while a test has
// set the clock it fires only when Clock::advance() moves the set time past its deadline, so caps,
// countdowns and periodic ticks are tested without real waits. Which of the two it is gets decided
// each time it starts. Its timeout is always delivered from the event loop, never from inside
// Clock::advance().
class ClockTimer : public QObject {
    Q_OBJECT
public:
    explicit ClockTimer(QObject* parent = nullptr);
    ~ClockTimer() override;

    void setSingleShot(bool singleShot) noexcept { singleShot_ = singleShot; }
    bool isSingleShot() const noexcept { return singleShot_; }
    void setInterval(std::chrono::milliseconds interval) noexcept { interval_ = interval; }
    std::chrono::milliseconds interval() const noexcept { return interval_; }

    void start();
    void start(std::chrono::milliseconds interval);
    void stop();
    bool isActive() const noexcept;

    // Fires `object`'s slot once after `delay` on the Clock, unless `object` is gone by then.
    template <typename Functor>
    static void singleShot(std::chrono::milliseconds delay, const QObject* context, Functor&& slot)
    {
        auto* timer = new ClockTimer();
        timer->setSingleShot(true);
        QObject::connect(timer, &ClockTimer::timeout, context, std::forward<Functor>(slot));
        QObject::connect(timer, &ClockTimer::timeout, timer, &QObject::deleteLater);
        QObject::connect(context, &QObject::destroyed, timer, &QObject::deleteLater);
        timer->start(delay);
    }

    // For Clock::advance: delivers every timer whose deadline the set time has reached.
    static void clockAdvanced();
    // For Clock::reset: timers waiting on the set time go back to real time with what they had left.
    static void clockReset();

signals:
    void timeout();

private:
    void fireManual(std::uint64_t generation);
    void scheduleDue();

    QTimer realTimer_;
    std::chrono::milliseconds interval_{0};
    bool singleShot_ = false;
    bool manual_ = false;
    bool manualActive_ = false;
    bool deliveryQueued_ = false;
    std::int64_t deadlineUs_ = 0; // on the set clock's monotonic reading, in microseconds
    std::uint64_t generation_ = 0; // renewed by every start and stop, so a queued delivery can tell
};

// Waits `delay` on the Clock (see ClockTimer).
QCoro::Task<void> clockDelay(std::chrono::milliseconds delay);

} // namespace pelvora

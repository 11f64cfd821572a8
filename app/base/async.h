#pragma once

#include "app/base/clock_timer.h"

#include <QCoro/QCoroTask>
#include <QObject>
#include <QPointer>
#include <QString>

#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <variant>
#include <vector>

namespace pelvora {

// What withTimeout throws when it stops waiting. Its text says "timed out", which the error
// texts recognise as a time-out.
class TimeoutError : public std::runtime_error {
public:
    explicit TimeoutError(std::chrono::milliseconds after);
    std::chrono::milliseconds after() const noexcept { return after_; }

private:
    std::chrono::milliseconds after_;
};

// Says whether a QObject (a screen, a dialog) still exists, for the first thing a coroutine
// does after a co_await that the object may not survive:
//
//     LiveGuard self(this);
//     const Json answer = co_await api.load();
//     if (!self.alive())
//         co_return;
template <typename T = QObject>
class LiveGuard {
public:
    explicit LiveGuard(T* object) noexcept : object_(object) {}
    bool alive() const noexcept { return !object_.isNull(); }
    explicit operator bool() const noexcept { return alive(); }
    T* get() const noexcept { return object_.data(); }
    T* operator->() const noexcept { return object_.data(); }

private:
    QPointer<T> object_;
};

namespace detail {

// A one-shot event that any number of coroutines can wait for; fire() resumes them in the
// order they started waiting. Firing again does nothing.
class Event {
public:
    bool fired() const noexcept { return fired_; }

    void fire()
    {
        if (fired_)
            return;
        fired_ = true;
        std::vector<std::coroutine_handle<>> waiters;
        waiters.swap(waiters_);
        for (const std::coroutine_handle<> waiter : waiters)
            waiter.resume();
    }

    auto wait() noexcept
    {
        struct Awaiter {
            Event* event;
            bool await_ready() const noexcept { return event->fired_; }
            void await_suspend(std::coroutine_handle<> handle) { event->waiters_.push_back(handle); }
            void await_resume() const noexcept {}
        };
        return Awaiter{this};
    }

private:
    bool fired_ = false;
    std::vector<std::coroutine_handle<>> waiters_;
};

// The result or the error of one task, kept after the task is gone. `wake` fires when the task
// settles (and, for withTimeout, when the time is up).
template <typename T>
struct Outcome {
    using Value = std::conditional_t<std::is_void_v<T>, std::monostate, T>;

    Event wake;
    bool done = false;
    std::optional<Value> value;
    std::exception_ptr error;

    void settleWith(std::exception_ptr failure)
    {
        error = std::move(failure);
        done = true;
        wake.fire();
    }
};

// Runs `task` to its end and keeps its outcome; nobody needs to wait for it. The outcome is held
// here until the task ends, so its waiters may go away at any time.
template <typename T>
QCoro::Task<void> settle(std::shared_ptr<Outcome<T>> outcome, QCoro::Task<T> task)
{
    std::exception_ptr failure;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await task;
            outcome->value.emplace();
        } else {
            outcome->value.emplace(co_await task);
        }
    } catch (...) {
        failure = std::current_exception();
    }
    outcome->settleWith(failure);
}

template <typename T>
struct TimedOutcome : Outcome<T> {
    // Owned here rather than by the waiting coroutine: when the time is up, the waiter ends
    // inside this timer's signal, and the running task keeps the timer alive past it.
    ClockTimer timer;
};

template <typename T>
QCoro::Task<T> waitWithin(std::shared_ptr<TimedOutcome<T>> outcome, std::chrono::milliseconds limit)
{
    co_await outcome->wake.wait();
    if (!outcome->done)
        throw TimeoutError(limit);
    outcome->timer.stop();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*outcome->value);
}

} // namespace detail

// Waits for `task` at most `limit` on the Clock (see ClockTimer), then throws TimeoutError. It only stops waiting: the task
// runs on to its end and its result or error is dropped.
template <typename T>
QCoro::Task<T> withTimeout(QCoro::Task<T> task, std::chrono::milliseconds limit)
{
    auto outcome = std::make_shared<detail::TimedOutcome<T>>();
    detail::settle<T>(outcome, std::move(task));
    if (!outcome->done) {
        outcome->timer.setSingleShot(true);
        QObject::connect(&outcome->timer, &ClockTimer::timeout, [event = &outcome->wake] { event->fire(); });
        outcome->timer.start(limit);
    }
    return detail::waitWithin<T>(std::move(outcome), limit);
}

namespace detail {

// Runs `job` on a thread of the program's worker pool, then `done` on the main thread (never when
// the program has already gone).
void runOnWorker(std::function<void()> job, std::function<void()> done);

} // namespace detail

// Runs `work` on a worker thread and resumes the caller on the main thread with its result or its
// error, so long pure work (sealing a large value, say) does not hold the window. `work` must own
// or only read what it uses, and nothing the main thread may change while it runs. Pass a named
// lambda: GCC 12 mishandles one made inside the co_await expression.
template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> onWorkerThread(Work work)
{
    using T = std::invoke_result_t<Work&>;
    auto outcome = std::make_shared<detail::Outcome<T>>();
    auto job = std::make_shared<Work>(std::move(work));
    detail::runOnWorker(
        [outcome, job] {
            try {
                if constexpr (std::is_void_v<T>) {
                    (*job)();
                    outcome->value.emplace();
                } else {
                    outcome->value.emplace((*job)());
                }
            } catch (...) {
                outcome->error = std::current_exception();
            }
        },
        [outcome] {
            outcome->done = true;
            outcome->wake.fire();
        });
    co_await outcome->wake.wait();
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    if constexpr (!std::is_void_v<T>)
        co_return std::move(*outcome->value);
}

// Resumes the caller at the event loop's next turn, after what already waits there (the window's
// paint of rows just set) has run.
QCoro::Task<void> nextTurn();

// Frees `value` on a worker thread: freeing a large tree (a whole shop) takes longer than making it.
template <typename T>
void destroyOnWorkerThread(T value)
{
    auto doomed = std::make_shared<T>(std::move(value));
    // The value is moved out inside the job, so it ends there whoever drops the last reference.
    detail::runOnWorker([doomed] { [[maybe_unused]] const T gone = std::move(*doomed); }, {});
}

// One call shared by everyone who asks while it runs: the first caller starts it, callers that
// come while it runs wait for the same result (each gets a copy) or the same error, and once it
// has ended the next caller starts a new one. A failure is not kept.
//
// `start` with `args` is invoked at once to begin the call and must give a QCoro::Task<T>;
// pass a member function and the object rather than a capturing lambda:
//     co_await settingsCall.run(&ApiService::fetchAuthSettings, this);
// Only the call's own task runs after the first suspension, so this object may go away before.
template <typename T>
class SharedInFlight {
public:
    // Joins the call in flight, or starts one.
    template <typename Start, typename... Args>
    QCoro::Task<T> run(Start start, Args... args)
    {
        return runFor(QString(), std::move(start), std::move(args)...);
    }

    // Joins the call in flight only when it was started for the same key (a user id); otherwise
    // starts a new one, which becomes the call in flight. The other one still ends for its callers.
    template <typename Start, typename... Args>
    QCoro::Task<T> runFor(QString key, Start start, Args... args)
    {
        if (auto call = current_.lock(); call && !call->done && call->key == key)
            return share(std::move(call));
        return share(begin(std::move(key), std::move(start), std::move(args)...));
    }

    // Always starts a new call, which becomes the call in flight.
    template <typename Start, typename... Args>
    QCoro::Task<T> restart(Start start, Args... args)
    {
        return share(begin(QString(), std::move(start), std::move(args)...));
    }

    // The next caller starts a new call; those waiting for the current one still get its result.
    void forget() noexcept { current_.reset(); }

    bool inFlight() const noexcept
    {
        const auto call = current_.lock();
        return call && !call->done;
    }

private:
    struct Call : detail::Outcome<T> {
        QString key;
    };

    template <typename Start, typename... Args>
    std::shared_ptr<Call> begin(QString key, Start start, Args... args)
    {
        auto call = std::make_shared<Call>();
        call->key = std::move(key);
        current_ = call; // a call that ends at once must still not be joined afterwards: see done
        QCoro::Task<T> task;
        try {
            task = std::invoke(std::move(start), std::move(args)...);
        } catch (...) {
            call->settleWith(std::current_exception());
            return call;
        }
        detail::settle<T>(call, std::move(task));
        return call;
    }

    static QCoro::Task<T> share(std::shared_ptr<Call> call)
    {
        co_await call->wake.wait();
        if (call->error)
            std::rethrow_exception(call->error);
        if constexpr (!std::is_void_v<T>)
            // QCoro takes a co_return operand as U&&, so a plain lvalue would be moved out and
            // every caller after the first would get an empty value: hand each one a copy.
            co_return T(*call->value);
    }

    // Weak: the running task keeps its call alive, and an ended call is never joined.
    std::weak_ptr<Call> current_;
};

} // namespace pelvora

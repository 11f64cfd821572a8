#pragma once

#include <QCoro/QCoroTask>

#include <exception>
#include <memory>
#include <optional>
#include <type_traits>

namespace pelvora::test {

namespace detail {

// QCoro's waitFor never leaves its event loop when the task throws, so the error is caught inside
// a wrapper coroutine and rethrown once the loop is done.
template <typename T>
QCoro::Task<std::optional<T>> capture(QCoro::Task<T> task, std::exception_ptr* error)
{
    try {
        co_return std::optional<T>(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
        co_return std::nullopt;
    }
}

inline QCoro::Task<bool> captureVoid(QCoro::Task<void> task, std::exception_ptr* error)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    co_return true;
}

} // namespace detail

// Runs a task to completion on the test's event loop and returns its result (or rethrows).
template <typename T>
T await(QCoro::Task<T>&& task)
{
    std::exception_ptr error;
    auto result = QCoro::waitFor(detail::capture<T>(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
    return std::move(*result);
}

inline void await(QCoro::Task<void>&& task)
{
    std::exception_ptr error;
    QCoro::waitFor(detail::captureVoid(std::move(task), &error));
    if (error)
        std::rethrow_exception(error);
}

// A task left running while the test goes on (moves the set clock, lets a held answer go): `ended()`
// says whether it has ended, `result()` then gives its value or throws its error.
template <typename T>
class Pending {
public:
    explicit Pending(QCoro::Task<T>&& task) : state(std::make_shared<State>()) { runner = run(std::move(task), state); }

    bool ended() const { return state->ended; }
    T result()
    {
        if (state->error)
            std::rethrow_exception(state->error);
        if constexpr (!std::is_void_v<T>)
            return std::move(*state->value);
    }

private:
    struct State {
        bool ended = false;
        std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
        std::exception_ptr error;
    };
    static QCoro::Task<void> run(QCoro::Task<T> task, std::shared_ptr<State> state)
    {
        try {
            if constexpr (std::is_void_v<T>) {
                co_await std::move(task);
                state->value = true;
            } else {
                state->value = co_await std::move(task);
            }
        } catch (...) {
            state->error = std::current_exception();
        }
        state->ended = true;
    }

    std::shared_ptr<State> state;
    QCoro::Task<void> runner;
};

} // namespace pelvora::test

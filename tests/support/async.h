#pragma once

#include <QCoro/QCoroTask>

#include <exception>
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

} // namespace pelvora::test

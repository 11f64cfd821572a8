#pragma once

#include "support/async.h"

#include <QCoro/QCoroTask>

#include <exception>

namespace pelvora::test {

// A task cannot carry an exception_ptr as its value (the promise keeps one itself).
struct CapturedError {
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<CapturedError> captureError(QCoro::Task<T> task)
{
    try {
        co_await std::move(task);
    } catch (...) {
        co_return CapturedError{std::current_exception()};
    }
    co_return CapturedError{};
}

// Runs a task that is expected to fail and hands back its error (null when it succeeded): the
// shared await() cannot carry an exception out of its nested loop.
template <typename T>
std::exception_ptr awaitError(QCoro::Task<T>&& task)
{
    return await(captureError<T>(std::move(task))).error;
}

} // namespace pelvora::test

// Expects `task` to fail with an exception of `type`.
#define EXPECT_TASK_THROWS(task, type)                                                      \
    do {                                                                                    \
        const std::exception_ptr error_ = ::pelvora::test::awaitError(task);                \
        EXPECT_TRUE(error_) << "the task succeeded";                                        \
        if (error_) {                                                                       \
            EXPECT_THROW(std::rethrow_exception(error_), type);                             \
        }                                                                                   \
    } while (false)

#pragma once

#include "tests/support/async.h"

#include <QCoro/QCoroTask>

#include <exception>
#include <optional>
#include <type_traits>
#include <utility>

namespace pelvora::test {

// QCoro::waitFor cannot carry an exception out of its nested loop (it waits forever), so the
// task's outcome is caught inside and rethrown here.
template <typename T>
struct Settled {
    std::optional<std::conditional_t<std::is_void_v<T>, bool, T>> value;
    std::exception_ptr error;
};

template <typename T>
QCoro::Task<Settled<T>> settleTask(QCoro::Task<T> task)
{
    Settled<T> settled;
    try {
        if constexpr (std::is_void_v<T>) {
            co_await std::move(task);
            settled.value = true;
        } else {
            settled.value.emplace(co_await std::move(task));
        }
    } catch (...) {
        settled.error = std::current_exception();
    }
    co_return settled;
}

// Runs the task to its end on the event loop; gives its result or rethrows its error.
template <typename T>
T run(QCoro::Task<T>&& task)
{
    Settled<T> settled = await(settleTask<T>(std::move(task)));
    if (settled.error)
        std::rethrow_exception(settled.error);
    if constexpr (!std::is_void_v<T>)
        return std::move(*settled.value);
}

} // namespace pelvora::test

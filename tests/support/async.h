#pragma once

#include <QCoro/QCoroTask>

namespace pelvora::test {

// Runs a task to completion on the test's event loop and returns its result (or rethrows).
template <typename T>
T await(QCoro::Task<T>&& task)
{
    return QCoro::waitFor(std::move(task));
}

inline void await(QCoro::Task<void>&& task) { QCoro::waitFor(std::move(task)); }

} // namespace pelvora::test

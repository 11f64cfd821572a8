#pragma once

#include "app/base/clock.h"

#include "support/async.h"
#include "support/wait.h"

#include <gtest/gtest.h>

#include <chrono>

namespace pelvora::test {

// Moves the set clock a millisecond short of `limit`, then onto it: a task that waits out that
// limit must still run after the first step and end after the second.
template <typename T>
::testing::AssertionResult endsAtItsLimit(Pending<T>& task, std::chrono::milliseconds limit)
{
    Clock::advance(limit - std::chrono::milliseconds(1));
    drainEvents();
    if (task.ended())
        return ::testing::AssertionFailure() << "ended a millisecond short of its limit of " << limit.count() << " ms";
    Clock::advance(std::chrono::milliseconds(1));
    if (!waitUntil([&] { return task.ended(); }))
        return ::testing::AssertionFailure() << "still waiting at its limit of " << limit.count() << " ms";
    return ::testing::AssertionSuccess();
}

} // namespace pelvora::test

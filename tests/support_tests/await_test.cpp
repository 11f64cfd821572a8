#include "tests/support/async.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <stdexcept>

namespace {

QCoro::Task<int> failing()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw std::runtime_error("boom");
}

QCoro::Task<void> failingVoid()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw std::runtime_error("boom");
}

QCoro::Task<int> answer()
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    co_return 42;
}

} // namespace

// A task that throws must reach the test as the same error, not hang the event loop.
TEST(Await, RethrowsTheTasksErrorInsteadOfHanging)
{
    EXPECT_THROW(pelvora::test::await(failing()), std::runtime_error);
    EXPECT_THROW(pelvora::test::await(failingVoid()), std::runtime_error);
    EXPECT_EQ(pelvora::test::await(answer()), 42);
}

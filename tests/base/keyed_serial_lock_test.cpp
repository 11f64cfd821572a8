#include "app/base/keyed_serial_lock.h"

#include "support/async.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace pelvora;
using namespace std::chrono_literals;

namespace {

using Log = std::shared_ptr<QStringList>;

// One action: notes its start, waits, then notes its end or fails.
QCoro::Task<QString> step(Log log, QString name, std::chrono::milliseconds wait, bool fail)
{
    log->append(name + " start");
    co_await QCoro::sleepFor(wait);
    if (fail) {
        log->append(name + " fail");
        throw std::runtime_error("step failed");
    }
    log->append(name + " end");
    co_return name;
}

QCoro::Task<QString> runStep(KeyedSerialLock& lock, QString key, Log log, QString name,
                             std::chrono::milliseconds wait, bool fail = false)
{
    return lock.run<QString>(key, [=] { return step(log, name, wait, fail); });
}

QCoro::Task<void> noteNow(Log log, QString name)
{
    log->append(name);
    co_return;
}

} // namespace

TEST(KeyedSerialLock, OneKeyRunsInCallOrderAndSurvivesAFailure)
{
    KeyedSerialLock lock;
    const Log log = std::make_shared<QStringList>();
    // A waits longest and C shortest, so without the lock they would finish in reverse.
    auto a = runStep(lock, "user-1", log, "A", 40ms);
    auto b = runStep(lock, "user-1", log, "B", 20ms, true);
    auto c = runStep(lock, "user-1", log, "C", 1ms);
    EXPECT_TRUE(lock.hasEntry("user-1"));

    EXPECT_EQ(test::await(std::move(a)), "A");
    EXPECT_THROW(test::await(std::move(b)), std::runtime_error);
    EXPECT_EQ(test::await(std::move(c)), "C");

    EXPECT_EQ(*log, QStringList({"A start", "A end", "B start", "B fail", "C start", "C end"}));
    EXPECT_FALSE(lock.hasEntry("user-1"));

    // The key is usable again after going idle, also by an action that never suspends.
    test::await(lock.run<void>("user-1", [=] { return noteNow(log, "D"); }));
    EXPECT_EQ(log->last(), "D");
    EXPECT_FALSE(lock.hasEntry("user-1"));
}

TEST(KeyedSerialLock, DifferentKeysDoNotWaitForEachOther)
{
    KeyedSerialLock lock;
    const Log log = std::make_shared<QStringList>();
    auto slow = runStep(lock, "user-1", log, "slow", 60ms);
    auto fast = runStep(lock, "user-2", log, "fast", 1ms);

    EXPECT_EQ(test::await(std::move(fast)), "fast");
    EXPECT_TRUE(lock.hasEntry("user-1")) << "the slow action is still running";
    EXPECT_FALSE(lock.hasEntry("user-2"));
    EXPECT_EQ(test::await(std::move(slow)), "slow");

    EXPECT_EQ(*log, QStringList({"slow start", "fast start", "fast end", "slow end"}));
    EXPECT_FALSE(lock.hasEntry("user-1"));
}

TEST(KeyedSerialLock, AnActionThatCannotStartStillReleasesItsTurn)
{
    KeyedSerialLock lock;
    const Log log = std::make_shared<QStringList>();
    auto first = runStep(lock, "k", log, "first", 10ms);
    auto broken = lock.run<int>("k", std::function<QCoro::Task<int>()>{});
    auto last = runStep(lock, "k", log, "last", 1ms);

    EXPECT_EQ(test::await(std::move(first)), "first");
    EXPECT_THROW(test::await(std::move(broken)), std::bad_function_call);
    EXPECT_EQ(test::await(std::move(last)), "last");
    EXPECT_FALSE(lock.hasEntry("k"));
}

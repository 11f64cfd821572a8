#include "app/base/keyed_serial_lock.h"

#include "app/base/async.h"
#include "support/async.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <stdexcept>

using namespace pelvora;
using namespace std::chrono_literals;

namespace {

using Log = std::shared_ptr<QStringList>;

// Opened by the test when an action may go on, so the order of ends is the test's, not the timers'.
using Gate = std::shared_ptr<detail::Event>;

Gate gate() { return std::make_shared<detail::Event>(); }

// One action: notes its start, waits for its gate, then notes its end or fails.
QCoro::Task<QString> step(Log log, QString name, Gate open, bool fail)
{
    log->append(name + " start");
    co_await open->wait();
    if (fail) {
        log->append(name + " fail");
        throw std::runtime_error("step failed");
    }
    log->append(name + " end");
    co_return name;
}

QCoro::Task<QString> runStep(KeyedSerialLock& lock, QString key, Log log, QString name, Gate open, bool fail = false)
{
    return lock.run<QString>(key, [=] { return step(log, name, open, fail); });
}

QCoro::Task<void> noteNow(Log log, QString name)
{
    log->append(name);
    co_return;
}

// One turn of the long run below: it holds `witness` for as long as any frame of its run lives.
// Every fourth turn waits for the next event loop round, every fifth fails (before or after that
// wait), the rest end at once.
QCoro::Task<int> turn(std::shared_ptr<int> witness, int index)
{
    if (index % 4 == 0)
        co_await QCoro::sleepFor(0ms);
    if (index % 5 == 0)
        throw std::runtime_error("turn failed");
    co_return *witness + index;
}

QCoro::Task<void> awaitTurn(QCoro::Task<int> task, std::shared_ptr<int> finished)
{
    try {
        co_await std::move(task);
    } catch (const std::exception&) {
    } // a failed turn counts as finished too
    ++*finished;
}

} // namespace

TEST(KeyedSerialLock, OneKeyRunsInCallOrderAndSurvivesAFailure)
{
    KeyedSerialLock lock;
    const Log log = std::make_shared<QStringList>();
    const Gate openA = gate(), openB = gate(), openC = gate();
    auto a = runStep(lock, "user-1", log, "A", openA);
    auto b = runStep(lock, "user-1", log, "B", openB, true);
    auto c = runStep(lock, "user-1", log, "C", openC);
    EXPECT_TRUE(lock.hasEntry("user-1"));
    // C and B may go on before A: without the lock they would end in reverse.
    openC->fire();
    openB->fire();
    test::drainEvents();
    EXPECT_EQ(*log, QStringList({"A start"})) << "B and C wait for A's turn";
    openA->fire();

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
    const Gate openSlow = gate(), openFast = gate();
    auto slow = runStep(lock, "user-1", log, "slow", openSlow);
    auto fast = runStep(lock, "user-2", log, "fast", openFast);
    openFast->fire();

    EXPECT_EQ(test::await(std::move(fast)), "fast");
    EXPECT_TRUE(lock.hasEntry("user-1")) << "the slow action is still running";
    EXPECT_FALSE(lock.hasEntry("user-2"));
    openSlow->fire();
    EXPECT_EQ(test::await(std::move(slow)), "slow");

    EXPECT_EQ(*log, QStringList({"slow start", "fast start", "fast end", "slow end"}));
    EXPECT_FALSE(lock.hasEntry("user-1"));
}

TEST(KeyedSerialLock, AnActionThatCannotStartStillReleasesItsTurn)
{
    KeyedSerialLock lock;
    const Log log = std::make_shared<QStringList>();
    const Gate openFirst = gate(), openLast = gate();
    auto first = runStep(lock, "k", log, "first", openFirst);
    auto broken = lock.run<int>("k", std::function<QCoro::Task<int>()>{});
    auto last = runStep(lock, "k", log, "last", openLast);
    openLast->fire();
    openFirst->fire();

    EXPECT_EQ(test::await(std::move(first)), "first");
    EXPECT_THROW(test::await(std::move(broken)), std::bad_function_call);
    EXPECT_EQ(test::await(std::move(last)), "last");
    EXPECT_FALSE(lock.hasEntry("k"));
}

// A cashier's shift of store operations: many turns on a few keys, some awaited, some given up by
// their callers at once, some waited for only briefly. Once every turn has ended, nothing of any
// run is left: no entry in the lock and no frame still holding what its action was given.
TEST(KeyedSerialLock, TenThousandTurnsLeaveNothingBehind)
{
    KeyedSerialLock lock;
    const auto witness = std::make_shared<int>(1);
    const auto finished = std::make_shared<int>(0);
    const QStringList keys{QStringLiteral("user-1"), QStringLiteral("user-2"), QStringLiteral("user-3")};
    constexpr int turns = 10'000;
    int awaited = 0;
    for (int index = 0; index < turns; ++index) {
        const QString key = keys[index % keys.size()];
        QCoro::Task<int> task = lock.run<int>(key, [witness, index] { return turn(witness, index); });
        if (index % 3 == 0)
            continue; // abandoned: the caller drops its task, the turn still runs in its place
        if (index % 7 == 0)
            task = withTimeout(std::move(task), 0ms); // a caller that stops waiting at once
        awaitTurn(std::move(task), finished);
        ++awaited;
    }
    ASSERT_TRUE(test::waitUntil([&] {
        return *finished == awaited && !lock.hasEntry(keys[0]) && !lock.hasEntry(keys[1]) && !lock.hasEntry(keys[2]);
    }));
    test::drainEvents();
    EXPECT_EQ(witness.use_count(), 1) << "frames of ended turns still alive";
}

#include "app/base/async.h"
#include "app/base/clock_timer.h"

#include "support/async.h" // pelvora::test::await
#include "support/wait.h"
#include "app/base/clock.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroSignal>
#include <QCoro/QCoroTimer>
#include <QPointer>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <variant>

using namespace std::chrono_literals;
using pelvora::LiveGuard;
using pelvora::SharedInFlight;
using pelvora::TimeoutError;
using pelvora::withTimeout;

namespace {

// What a task ended with: its value or the text of its error.
using Ended = std::variant<int, std::string>;

// Awaits the task and catches its error, so the test's event loop always gets an answer.
QCoro::Task<Ended> ended(QCoro::Task<int> task)
{
    try {
        co_return Ended(co_await task);
    } catch (const TimeoutError& error) {
        co_return Ended(std::string("timeout: ") + error.what());
    } catch (const std::exception& error) {
        co_return Ended(std::string(error.what()));
    }
}

struct Probe {
    int starts = 0;
    int finishes = 0;
};

QCoro::Task<int> slowValue(std::shared_ptr<Probe> probe, int value, std::chrono::milliseconds delay)
{
    ++probe->starts;
    co_await QCoro::sleepFor(delay);
    ++probe->finishes;
    co_return value;
}

QCoro::Task<int> slowFailure(std::shared_ptr<Probe> probe, std::chrono::milliseconds delay)
{
    ++probe->starts;
    co_await QCoro::sleepFor(delay);
    ++probe->finishes;
    throw std::runtime_error("service unreachable");
}

QCoro::Task<int> immediateValue(int value) { co_return value; }

QCoro::Task<void> pause(std::chrono::milliseconds delay) { co_await QCoro::sleepFor(delay); }

// Awaits tasks that already run side by side, in order.
QCoro::Task<std::vector<Ended>> allOf(std::vector<QCoro::Task<int>> tasks)
{
    std::vector<Ended> results;
    for (auto& task : tasks)
        results.push_back(co_await ended(std::move(task)));
    co_return results;
}

// A task that ends only when the test opens its gate: no real time passes in these tests.
QCoro::Task<int> gated(std::shared_ptr<pelvora::detail::Event> gate, int value)
{
    co_await gate->wait();
    co_return value;
}

// Keeps what the task ended with in `out`, so the test can check it while the loop runs.
QCoro::Task<void> keep(QCoro::Task<int> task, std::optional<Ended>* out) { *out = co_await ended(std::move(task)); }

struct SetClock {
    SetClock() { pelvora::Clock::set(std::chrono::sys_days(std::chrono::year(2026) / 3 / 1)); }
    ~SetClock() { pelvora::Clock::reset(); }
};

// Like gated, counting its start and its end; with `fails`, a failure once the gate opens.
QCoro::Task<int> gatedProbe(std::shared_ptr<Probe> probe, std::shared_ptr<pelvora::detail::Event> gate, int value, bool fails)
{
    ++probe->starts;
    co_await gate->wait();
    ++probe->finishes;
    if (fails)
        throw std::runtime_error("service unreachable");
    co_return value;
}

// Brace-initialised so the calls start left to right (a function's arguments may start in any order).
struct AwaitAll {
    template <typename... Tasks>
    AwaitAll(Tasks... tasks)
    {
        std::vector<QCoro::Task<int>> list;
        (list.push_back(std::move(tasks)), ...);
        results = pelvora::test::await(allOf(std::move(list)));
    }
    std::vector<Ended> results;
};

} // namespace

TEST(WithTimeout, AnswerOrErrorWithinTheLimitPassThrough)
{
    auto probe = std::make_shared<Probe>();
    EXPECT_EQ(pelvora::test::await(ended(withTimeout(slowValue(probe, 7, 10ms), 2000ms))), Ended(7));
    EXPECT_EQ(pelvora::test::await(ended(withTimeout(slowFailure(probe, 10ms), 2000ms))),
              Ended(std::string("service unreachable")));
    EXPECT_EQ(pelvora::test::await(ended(withTimeout(immediateValue(3), 0ms))), Ended(3)); // done before any wait
    EXPECT_EQ(probe->finishes, 2);
    pelvora::test::await(pause(30ms)); // the stopped timers stay quiet
}

TEST(WithTimeout, GivesUpWaitingButTheTaskRunsToItsEnd)
{
    SetClock clock;
    auto probe = std::make_shared<Probe>();
    auto gate = std::make_shared<pelvora::detail::Event>();
    std::optional<Ended> result;
    auto waiting = keep(withTimeout(gatedProbe(probe, gate, 7, false), 30ms), &result);
    pelvora::Clock::advance(30ms);
    ASSERT_TRUE(pelvora::test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, Ended(std::string("timeout: The operation timed out after 30 ms")));
    EXPECT_EQ(probe->starts, 1);
    EXPECT_EQ(probe->finishes, 0); // still running when the wait ended
    gate->fire();
    EXPECT_EQ(probe->finishes, 1); // not cancelled
    pelvora::test::await(std::move(waiting));

    // A task that fails after the time-out fails quietly.
    auto late = std::make_shared<pelvora::detail::Event>();
    result.reset();
    auto failing = keep(withTimeout(gatedProbe(probe, late, 0, true), 10ms), &result);
    pelvora::Clock::advance(10ms);
    ASSERT_TRUE(pelvora::test::waitUntil([&] { return result.has_value(); }));
    EXPECT_TRUE(std::get<std::string>(*result).starts_with("timeout:"));
    late->fire();
    EXPECT_EQ(probe->finishes, 2);
    pelvora::test::await(std::move(failing));
    pelvora::test::drainEvents();
    EXPECT_TRUE(std::get<std::string>(*result).starts_with("timeout:"));
}

TEST(SharedInFlight, ConcurrentCallersShareOneCallAndTheNextCallStartsAnew)
{
    SharedInFlight<int> inFlight;
    auto probe = std::make_shared<Probe>();
    auto results = AwaitAll{inFlight.run(slowValue, probe, 1, 50ms), inFlight.run(slowValue, probe, 2, 50ms),
                            inFlight.run(slowValue, probe, 3, 50ms)}.results;
    EXPECT_EQ(results, (std::vector<Ended>{1, 1, 1}));
    EXPECT_EQ(probe->starts, 1);
    EXPECT_FALSE(inFlight.inFlight());

    results = AwaitAll{inFlight.run(slowValue, probe, 4, 10ms)}.results;
    EXPECT_EQ(results, (std::vector<Ended>{4}));
    EXPECT_EQ(probe->starts, 2);

    // A call that ends at once is not kept either.
    results = AwaitAll{inFlight.run(immediateValue, 5), inFlight.run(immediateValue, 6)}.results;
    EXPECT_EQ(results, (std::vector<Ended>{5, 6}));
}

TEST(SharedInFlight, AFailureReachesEveryWaiterAndIsNotKept)
{
    SharedInFlight<int> inFlight;
    auto probe = std::make_shared<Probe>();
    auto results = AwaitAll{inFlight.run(slowFailure, probe, 30ms), inFlight.run(slowValue, probe, 9, 30ms)}.results;
    EXPECT_EQ(results, (std::vector<Ended>{std::string("service unreachable"), std::string("service unreachable")}));
    EXPECT_EQ(probe->starts, 1);
    EXPECT_EQ((AwaitAll{inFlight.run(slowValue, probe, 9, 10ms)}.results), (std::vector<Ended>{9}));
    EXPECT_EQ(probe->starts, 2);
}

TEST(SharedInFlight, KeysRestartAndForgetDecideWhatIsJoined)
{
    using pelvora::detail::Event;
    SharedInFlight<int> inFlight;
    auto probe = std::make_shared<Probe>();

    // Another key starts its own call, which becomes the one in flight.
    auto gate = std::make_shared<Event>();
    auto one = inFlight.runFor("user-1", gatedProbe, probe, gate, 1, false);
    auto two = inFlight.runFor("user-2", gatedProbe, probe, gate, 2, false);
    auto three = inFlight.runFor("user-2", gatedProbe, probe, gate, 3, false);
    gate->fire();
    auto results = AwaitAll{std::move(one), std::move(two), std::move(three)}.results;
    EXPECT_EQ(results, (std::vector<Ended>{1, 2, 2}));
    EXPECT_EQ(probe->starts, 2);

    // A restart replaces the call in flight; the older one ends for its own caller and, ending
    // first, does not clear the newer one.
    probe = std::make_shared<Probe>();
    auto older = std::make_shared<Event>();
    auto newer = std::make_shared<Event>();
    auto first = inFlight.run(gatedProbe, probe, older, 1, false);
    auto second = inFlight.restart(gatedProbe, probe, newer, 2, false);
    older->fire();
    EXPECT_EQ((AwaitAll{std::move(first)}.results), (std::vector<Ended>{1}));
    EXPECT_TRUE(inFlight.inFlight());
    auto joined = inFlight.run(gatedProbe, probe, std::make_shared<Event>(), 3, false);
    newer->fire();
    results = AwaitAll{std::move(joined), std::move(second)}.results;
    EXPECT_EQ(results, (std::vector<Ended>{2, 2}));
    EXPECT_EQ(probe->starts, 2);

    // Forgetting makes the next caller start anew; the earlier caller keeps its result.
    probe = std::make_shared<Probe>();
    gate = std::make_shared<Event>();
    auto before = inFlight.run(gatedProbe, probe, gate, 1, false);
    inFlight.forget();
    auto after = inFlight.run(gatedProbe, probe, gate, 2, false);
    gate->fire();
    results = AwaitAll{std::move(before), std::move(after)}.results;
    EXPECT_EQ(results, (std::vector<Ended>{1, 2}));
    EXPECT_EQ(probe->starts, 2);
}

TEST(SharedInFlight, CallersMayOutliveTheSharedObject)
{
    auto probe = std::make_shared<Probe>();
    auto inFlight = std::make_unique<SharedInFlight<int>>();
    auto a = inFlight->run(slowValue, probe, 8, 30ms);
    auto b = inFlight->run(slowValue, probe, 9, 30ms);
    inFlight.reset();
    EXPECT_EQ((AwaitAll{std::move(a), std::move(b)}.results), (std::vector<Ended>{8, 8}));
}

namespace {

// Touches the object once the gate's timer fires, if the object is still there. The gate is the
// program's own timer: QCoro's wait on QTimer's private-signal timeout binds a null reference.
QCoro::Task<int> touchWhenOpened(LiveGuard<QObject> guard, pelvora::ClockTimer* gate)
{
    co_await qCoro(gate, &pelvora::ClockTimer::timeout);
    if (!guard.alive())
        co_return -1;
    guard->setObjectName("touched");
    co_return 1;
}

} // namespace

TEST(LiveGuard, SaysWhetherTheObjectSurvivedTheAwait)
{
    pelvora::ClockTimer gate;
    gate.setSingleShot(true);
    auto screen = std::make_unique<QObject>();
    auto kept = touchWhenOpened(LiveGuard(screen.get()), &gate);
    gate.start(std::chrono::milliseconds(0));
    EXPECT_EQ(pelvora::test::await(std::move(kept)), 1);
    EXPECT_EQ(screen->objectName(), QStringLiteral("touched"));

    // The object goes while the task waits; only then does the gate open.
    QPointer<QObject> closing = new QObject;
    auto gone = touchWhenOpened(LiveGuard(closing.data()), &gate);
    closing->deleteLater();
    ASSERT_TRUE(pelvora::test::waitUntil([&] { return closing.isNull(); }));
    gate.start(std::chrono::milliseconds(0));
    EXPECT_EQ(pelvora::test::await(std::move(gone)), -1);
}

namespace {

QCoro::Task<QString> slowText(QString value)
{
    co_await QCoro::sleepFor(20ms);
    co_return value;
}

QCoro::Task<QStringList> bothTexts(SharedInFlight<QString>* inFlight)
{
    auto first = inFlight->run(slowText, QStringLiteral("shared value"));
    auto second = inFlight->run(slowText, QStringLiteral("other"));
    QStringList results;
    results << co_await std::move(first);
    results << co_await std::move(second);
    co_return results;
}

} // namespace

// A value that can be moved from must reach every waiter whole, not only the first one.
TEST(SharedInFlight, EveryWaiterGetsTheWholeValue)
{
    SharedInFlight<QString> inFlight;
    EXPECT_EQ(pelvora::test::await(bothTexts(&inFlight)), (QStringList{"shared value", "shared value"}));
}


TEST(WithTimeout, OnTheSetClockTheCapEndsExactlyWhenTheClockReachesIt)
{
    SetClock clock;
    auto gate = std::make_shared<pelvora::detail::Event>();
    std::optional<Ended> result;
    auto waiting = keep(withTimeout(gated(gate, 1), 3000ms), &result);

    pelvora::Clock::advance(2999ms);
    pelvora::test::drainEvents();
    EXPECT_FALSE(result.has_value()); // one millisecond short of the cap
    pelvora::Clock::advance(1ms);
    ASSERT_TRUE(pelvora::test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, Ended(std::string("timeout: The operation timed out after 3000 ms")));
    gate->fire(); // the task still runs to its end, quietly
    pelvora::test::await(std::move(waiting));

    // An answer before the cap passes through, and the stopped cap stays quiet afterwards.
    auto second = std::make_shared<pelvora::detail::Event>();
    result.reset();
    auto answered = keep(withTimeout(gated(second, 2), 3000ms), &result);
    second->fire();
    ASSERT_TRUE(pelvora::test::waitUntil([&] { return result.has_value(); }));
    EXPECT_EQ(*result, Ended(2));
    pelvora::Clock::advance(10s);
    pelvora::test::drainEvents();
    EXPECT_EQ(*result, Ended(2));
}

TEST(ClockTimer, TicksFollowTheSetClockAndGoBackToRealTimeOnReset)
{
    std::optional<SetClock> clock(std::in_place);
    pelvora::ClockTimer tick;
    int ticks = 0;
    QObject::connect(&tick, &pelvora::ClockTimer::timeout, [&] { ++ticks; });
    tick.start(25s);
    EXPECT_TRUE(tick.isActive());

    pelvora::Clock::advance(24s);
    pelvora::test::drainEvents();
    EXPECT_EQ(ticks, 0);
    pelvora::Clock::advance(1s);
    ASSERT_TRUE(pelvora::test::waitUntil([&] { return ticks == 1; }));
    pelvora::Clock::advance(75s); // three intervals at once: three ticks, one after another
    ASSERT_TRUE(pelvora::test::waitUntil([&] { return ticks == 4; }));
    pelvora::test::drainEvents();
    EXPECT_EQ(ticks, 4);

    tick.stop();
    pelvora::Clock::advance(60s);
    pelvora::test::drainEvents();
    EXPECT_EQ(ticks, 4);
    EXPECT_FALSE(tick.isActive());

    // A single shot started on the set clock finishes on real time after a reset.
    pelvora::ClockTimer once;
    once.setSingleShot(true);
    int fired = 0;
    QObject::connect(&once, &pelvora::ClockTimer::timeout, [&] { ++fired; });
    once.start(20ms);
    clock.reset();
    ASSERT_TRUE(pelvora::test::waitUntil([&] { return fired == 1; }));
    EXPECT_FALSE(once.isActive());
}

namespace {

// The work waits until the main thread has turned its event loop once more, so it ends only when
// the main thread is not held while it runs.
QCoro::Task<int> workedWhileTheMainThreadTurns(std::thread::id& ranOn, std::thread::id& resumedOn)
{
    auto turned = std::make_shared<std::atomic<bool>>(false);
    QTimer::singleShot(0, [turned] { *turned = true; });
    const auto work = [turned, &ranOn] {
        ranOn = std::this_thread::get_id();
        const auto cap = std::chrono::steady_clock::now() + 30s;
        while (!*turned && std::chrono::steady_clock::now() < cap)
            std::this_thread::yield();
        return *turned ? 7 : -1;
    };
    const int value = co_await pelvora::onWorkerThread(work);
    resumedOn = std::this_thread::get_id();
    co_return value;
}

} // namespace

TEST(OnWorkerThread, WorksBesideTheMainThreadAndResumesOnItWithTheValueOrTheError)
{
    const std::thread::id main = std::this_thread::get_id();
    std::thread::id ranOn, resumedOn;
    EXPECT_EQ(pelvora::test::await(workedWhileTheMainThreadTurns(ranOn, resumedOn)), 7);
    EXPECT_NE(ranOn, main);
    EXPECT_EQ(resumedOn, main);

    try {
        pelvora::test::await(pelvora::onWorkerThread([]() -> int { throw std::runtime_error("sealing failed"); }));
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "sealing failed");
    }

    // A value that can only be moved comes back whole.
    const std::unique_ptr<std::string> moved =
        pelvora::test::await(pelvora::onWorkerThread([] { return std::make_unique<std::string>(100000, 'x'); }));
    ASSERT_TRUE(moved);
    EXPECT_EQ(moved->size(), 100000u);
}

TEST(DestroyOnWorkerThread, TheValueEndsOnAnotherThreadWhateverHoldsItLast)
{
    struct Ended {
        std::mutex lock;
        std::optional<std::thread::id> on;
        int count = 0;
    };
    // Notes where it ends; a moved-from one ends without a note.
    struct Marked {
        std::shared_ptr<Ended> ended;
        explicit Marked(std::shared_ptr<Ended> e) : ended(std::move(e)) {}
        Marked(Marked&&) = default;
        Marked& operator=(Marked&&) = default;
        ~Marked()
        {
            if (!ended)
                return;
            const std::lock_guard hold(ended->lock);
            ended->on = std::this_thread::get_id();
            ++ended->count;
        }
    };
    auto ended = std::make_shared<Ended>();
    pelvora::destroyOnWorkerThread(Marked(ended));
    ASSERT_TRUE(pelvora::test::waitUntil([&] {
        const std::lock_guard hold(ended->lock);
        return ended->count > 0;
    }));
    const std::lock_guard hold(ended->lock);
    EXPECT_EQ(ended->count, 1);
    EXPECT_NE(*ended->on, std::this_thread::get_id());
}

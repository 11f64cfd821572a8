#pragma once

#include <QCoro/QCoroTask>
#include <QHash>
#include <QString>

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>

namespace pelvora {

// Runs the actions given for one key strictly one after another, in the order they were handed in;
// actions of different keys run freely. Each store owns one (usually a static member, so every
// instance of the store shares it) and must outlive the actions it runs.
//
// An action must never wait for another run() of the same key: it would wait for its own turn.
//
// The action returns the task without being a coroutine itself, e.g. `[=] { return save(userId, entry); }`
// calling a named coroutine with its parameters (a capturing lambda coroutine would lose its
// captures at its first suspension).
class KeyedSerialLock {
public:
    template <typename T>
    QCoro::Task<T> run(QString key, std::function<QCoro::Task<T>()> action);

    // True while an action for the key is queued or running; an idle key has no entry.
    bool hasEntry(const QString& key) const { return tails.contains(key); }

private:
    // The end of a key's chain: done once the action that stored it has finished. Only the next
    // action in the chain ever waits on it, so one waiting coroutine is enough.
    struct Tail {
        bool done = false;
        std::coroutine_handle<> waiter;
    };

    struct TailAwaiter {
        std::shared_ptr<Tail> tail;
        bool await_ready() const noexcept { return !tail || tail->done; }
        void await_suspend(std::coroutine_handle<> handle) noexcept { tail->waiter = handle; }
        void await_resume() const noexcept {}
    };

    // The lock itself; run<T> only carries the result across it.
    QCoro::Task<void> runInTurn(QString key, std::function<QCoro::Task<void>()> action);
    template <typename T>
    static QCoro::Task<void> storeResult(std::shared_ptr<std::optional<T>> slot,
                                         std::function<QCoro::Task<T>()> action);

    // Stores the new tail before anything waits, so a call made meanwhile queues behind this one;
    // gives the previous tail (null when the key was idle).
    std::shared_ptr<Tail> enter(const QString& key, const std::shared_ptr<Tail>& own);
    // Runs on every path, failure included, so the actions behind never stall.
    void leave(const QString& key, const std::shared_ptr<Tail>& own) noexcept;

    QHash<QString, std::shared_ptr<Tail>> tails;
};

template <typename T>
QCoro::Task<T> KeyedSerialLock::run(QString key, std::function<QCoro::Task<T>()> action)
{
    auto slot = std::make_shared<std::optional<T>>();
    // Built apart from the co_await: g++ 12 mishandles a capturing lambda in an awaited expression.
    // Called once, in turn: the action moves on rather than being copied with all it holds.
    std::function<QCoro::Task<void>()> store = [slot, action = std::move(action)]() mutable {
        return storeResult<T>(slot, std::move(action));
    };
    co_await runInTurn(std::move(key), std::move(store));
    co_return std::move(**slot);
}

template <typename T>
QCoro::Task<void> KeyedSerialLock::storeResult(std::shared_ptr<std::optional<T>> slot,
                                               std::function<QCoro::Task<T>()> action)
{
    slot->emplace(co_await action());
}

template <>
inline QCoro::Task<void> KeyedSerialLock::run<void>(QString key, std::function<QCoro::Task<void>()> action)
{
    return runInTurn(std::move(key), std::move(action));
}

} // namespace pelvora

#include "app/base/keyed_serial_lock.h"

namespace pelvora {

QCoro::Task<void> KeyedSerialLock::runInTurn(QString key, std::function<QCoro::Task<void>()> action)
{
    const std::shared_ptr<Tail> own = std::make_shared<Tail>();
    TailAwaiter previous{enter(key, own)};
    co_await previous;
    std::exception_ptr error;
    try {
        co_await action();
    } catch (...) {
        error = std::current_exception();
    }
    leave(key, own);
    if (error)
        std::rethrow_exception(error);
}

std::shared_ptr<KeyedSerialLock::Tail> KeyedSerialLock::enter(const QString& key, const std::shared_ptr<Tail>& own)
{
    std::shared_ptr<Tail> previous = tails.value(key);
    tails.insert(key, own);
    return previous;
}

void KeyedSerialLock::leave(const QString& key, const std::shared_ptr<Tail>& own) noexcept
{
    own->done = true;
    const std::coroutine_handle<> next = std::exchange(own->waiter, {});
    // Still the tail: nobody queued behind this action, so the key goes idle.
    const auto it = tails.constFind(key);
    if (it != tails.cend() && it.value() == own)
        tails.erase(it);
    // The next action starts here, after this one's bookkeeping is finished.
    if (next)
        next.resume();
}

} // namespace pelvora

#pragma once

#include <QCoro/QCoroTask>

#include <functional>

namespace pelvora {

// Realtime notifications of the signed-in session. start() runs after every online sign-in and
// every unlock; stop() when the session ends and completes once every live subscription is
// cancelled. Neither ever fails towards the caller.
class RealtimeNotificationService {
public:
    static QCoro::Task<void> start();
    static QCoro::Task<void> stop();

    static bool isRunning() { return running; }

    // A live subscription's cancellation, awaited by stop(). The push and message subscriptions
    // register theirs here when they open.
    using Cancellation = std::function<QCoro::Task<void>()>;
    static void addSubscription(Cancellation cancel);
    static int subscriptionCount();

private:
    static inline bool running = false;
};

} // namespace pelvora

/*
 * Keeps one process-wide list of cancellation callbacks, which stop() takes over and awaits one at
 * a time in the order they were added; start() only sets the running flag.
 */
#include "app/notifications/realtime_notification_service.h"

#include <QList>
#include <QtGlobal>

namespace pelvora {

namespace {

QList<RealtimeNotificationService::Cancellation>& subscriptions()
{
    static QList<RealtimeNotificationService::Cancellation> list;
    return list;
}

} // namespace

QCoro::Task<void> RealtimeNotificationService::start()
{
    running = true;
    co_return;
}

QCoro::Task<void> RealtimeNotificationService::stop()
{
    // Forget them first: a start during the wait opens fresh ones.
    QList<Cancellation> live = std::move(subscriptions());
    subscriptions().clear();
    // Cleared before the first wait, not after the loop, so a start() made meanwhile keeps its
    // true.
    running = false;
    for (Cancellation& cancel : live) {
        // Caught per callback, so that one throwing a std::exception does not keep the later ones
        // from being cancelled.
        try {
            co_await cancel();
        } catch (const std::exception& error) {
            qWarning("Realtime notifications: a subscription failed to cancel: %s", error.what());
        }
    }
}

void RealtimeNotificationService::addSubscription(Cancellation cancel) { subscriptions().append(std::move(cancel)); }

int RealtimeNotificationService::subscriptionCount() { return int(subscriptions().size()); }

} // namespace pelvora

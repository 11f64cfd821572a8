/*
 * Answers the push messaging interface without any push client behind it: initialising fails,
 * settings are accepted without effect, queries give no value, and listeners are only stored.
 */
#include "plugins/firebase_core/firebase_core_service.h"

namespace pelvora::plugins {

QCoro::Task<void> FirebaseCoreService::initializeCore()
{
    throw platform::PushMessagingError("push messaging is not available on this platform");
    // Never reached, but it makes this function a coroutine: the error is then carried by the task
    // to whoever awaits it, instead of leaving the call itself.
    co_return;
}

// The handler is dropped, as no background message could reach it.
void FirebaseCoreService::setBackgroundMessageHandler(std::function<QCoro::Task<void>(platform::PushMessage)>) {}

QCoro::Task<void> FirebaseCoreService::setAutoInitEnabled(bool) { co_return; }

QCoro::Task<void> FirebaseCoreService::requestPermission(bool, bool, bool) { co_return; }

QCoro::Task<void> FirebaseCoreService::setForegroundPresentationOptions(bool, bool, bool) { co_return; }

QCoro::Task<std::optional<platform::PushMessage>> FirebaseCoreService::initialMessage() { co_return std::nullopt; }

QCoro::Task<std::optional<QString>> FirebaseCoreService::token() { co_return std::nullopt; }

platform::Subscription FirebaseCoreService::onTokenRefresh(std::function<void(const QString&)> listener)
{
    // The caller still gets a real subscription from the list, though nothing here notifies it.
    return tokenListeners.add(std::move(listener));
}

platform::Subscription FirebaseCoreService::onForegroundMessage(std::function<void(const platform::PushMessage&)> listener)
{
    return foregroundListeners.add(std::move(listener));
}

platform::Subscription FirebaseCoreService::onMessageOpened(std::function<void(const platform::PushMessage&)> listener)
{
    return openedListeners.add(std::move(listener));
}

} // namespace pelvora::plugins

#pragma once

#include "app/platform/push_messaging.h"

namespace pelvora::plugins {

// Push messaging on this desktop: the push client has no native side here, so initialising the
// core fails, no token exists and no message ever arrives.
class FirebaseCoreService : public platform::PushMessaging {
public:
    QCoro::Task<void> initializeCore() override;
    void setBackgroundMessageHandler(std::function<QCoro::Task<void>(platform::PushMessage)> handler) override;
    QCoro::Task<void> setAutoInitEnabled(bool enabled) override;
    QCoro::Task<void> requestPermission(bool alert, bool badge, bool sound) override;
    QCoro::Task<void> setForegroundPresentationOptions(bool alert, bool badge, bool sound) override;
    QCoro::Task<std::optional<platform::PushMessage>> initialMessage() override;
    QCoro::Task<std::optional<QString>> token() override;
    platform::Subscription onTokenRefresh(std::function<void(const QString&)> listener) override;
    platform::Subscription onForegroundMessage(std::function<void(const platform::PushMessage&)> listener) override;
    platform::Subscription onMessageOpened(std::function<void(const platform::PushMessage&)> listener) override;

private:
    // Never notified; kept so subscriptions behave as anywhere else.
    platform::ListenerList<QString> tokenListeners;
    platform::ListenerList<platform::PushMessage> foregroundListeners;
    platform::ListenerList<platform::PushMessage> openedListeners;
};

} // namespace pelvora::plugins

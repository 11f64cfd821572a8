#pragma once

#include "app/base/json.h"
#include "app/platform/subscription.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <functional>
#include <optional>
#include <stdexcept>

namespace pelvora::platform {

// Push messaging could not do what was asked (on this desktop: it has no push side at all).
class PushMessagingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PushMessage {
    Json data = Json::object();   // the sender's data map, as received
    std::optional<QString> title; // the notification part, when the message has one
    std::optional<QString> body;
};

// The push-messaging client with its core initialisation.
class PushMessaging {
public:
    virtual ~PushMessaging() = default;

    // Initialises the push core with its default configuration. Throws PushMessagingError where
    // push cannot start.
    virtual QCoro::Task<void> initializeCore() = 0;
    // The entry point run for messages received while the application is in the background.
    virtual void setBackgroundMessageHandler(std::function<QCoro::Task<void>(PushMessage)> handler) = 0;
    virtual QCoro::Task<void> setAutoInitEnabled(bool enabled) = 0;
    virtual QCoro::Task<void> requestPermission(bool alert, bool badge, bool sound) = 0;
    virtual QCoro::Task<void> setForegroundPresentationOptions(bool alert, bool badge, bool sound) = 0;
    // The message whose opening launched the application, if any.
    virtual QCoro::Task<std::optional<PushMessage>> initialMessage() = 0;
    // The device's push token; std::nullopt when there is none.
    virtual QCoro::Task<std::optional<QString>> token() = 0;

    virtual Subscription onTokenRefresh(std::function<void(const QString&)> listener) = 0;
    virtual Subscription onForegroundMessage(std::function<void(const PushMessage&)> listener) = 0;
    virtual Subscription onMessageOpened(std::function<void(const PushMessage&)> listener) = 0;
};

} // namespace pelvora::platform

#pragma once

#include "app/base/json.h"
#include "app/platform/push_messaging.h"
#include "app/platform/subscription.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pelvora {

// An application-wide broadcast of string-keyed maps: any number of listeners, no replay for late
// listeners, and every event reaches the listeners that were there when it was added, after the
// adding call has returned. Never closed.
class RealtimeStream {
public:
    using Listener = std::function<void(const Json& event)>;

    platform::Subscription listen(Listener listener);
    void add(Json event);
    int listenerCount() const { return int(state->listeners.size()); }

private:
    struct State {
        std::map<int, Listener> listeners;
        int next = 0;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
};

// The bridge between the application and push messaging, and the application's realtime channel.
// start() initialises push once per run; when that works it listens to foreground and opened
// messages and registers the device's push token with the service (again at every start and on
// every new token). Every message becomes events on the balance and notification streams, and an
// opened one is handed to notification routing. On this desktop push has no native side: the
// first start fails and the bridge stays off for the run, while the streams carry the events that
// screens raise themselves. All members are static.
class RealtimeNotificationService {
public:
    // Never fails towards the caller. Call it once a signed-in user is established.
    static QCoro::Task<void> start();
    // Cancels the live subscriptions and waits for them; keeps the initialisation and the token.
    static QCoro::Task<void> stop();

    static RealtimeStream& balanceUpdatesStream();
    static RealtimeStream& notificationsStream();
    static void notifyBalanceUpdated(Json payload);
    static void notifyNotificationsUpdated(Json payload = Json::object());
    // Whether a message's data asks for the balance again: a financial message, or one whose type
    // moves money.
    static bool shouldRefreshBalance(const Json& data);

    // Hands the background entry point to the push client, at most once per run.
    static void registerBackgroundHandler();

    // Where an opened message's data goes: notification routing's openFromPushPayload, which is
    // installed by the start-up once it exists. Not awaited; nothing set drops the payload.
    using OpenedPayloadHandler = std::function<void(const Json& data)>;
    static void setOpenedPayloadHandler(OpenedPayloadHandler handler);

    // Another live subscription whose cancellation stop() waits for, beside the push ones.
    using Cancellation = std::function<QCoro::Task<void>()>;
    static void addSubscription(Cancellation cancel);
    // The live subscriptions: the push listeners attached and those added above.
    static int subscriptionCount();

    static bool initAttempted() { return initAttemptedValue; }
    static bool pushAvailable() { return pushAvailableValue; }

    // Tests: the state of a new run (the streams keep their listeners); the token registration
    // sent to these addresses instead of the configured ones.
    static void resetForTesting();
    static void setCandidateUrlsForTesting(std::optional<QList<QUrl>> urls);

private:
    static QCoro::Task<void> ensureInitialized();
    static void startLocalListeners();
    static QCoro::Task<void> syncCurrentToken();
    static QCoro::Task<void> registerToken(QString token);
    static void handleForegroundMessage(const platform::PushMessage& message);
    static void handleNotificationOpen(const platform::PushMessage& message);
    static void onTokenRefresh(const QString& token);
    static QString tr(const QString& key);

    static inline bool initAttemptedValue = false;
    static inline bool pushAvailableValue = false;
    static inline bool backgroundHandlerRegistered = false;
};

// The entry point the push client runs for messages received in the background: it initialises
// the push core (ignoring any error) and reads nothing of the message.
QCoro::Task<void> firebaseMessagingBackgroundHandler(platform::PushMessage message);

// Notifications the device shows itself. On this desktop there are none.
class LocalNotificationService {
public:
    // One of the start-up warm-up tasks; completes at once.
    static QCoro::Task<void> initialize();
    // Shows a foreground message; shows nothing here.
    static void show(const QString& title, const QString& body, const Json& payload);
};

} // namespace pelvora

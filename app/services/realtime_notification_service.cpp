/*
 * Connects the platform's push messages to the rest of the program. start initializes push once
 * per run, attaches the listeners and registers the device token; incoming messages then become
 * events on two streams, and go on to LocalNotificationService or to the opened-payload handler.
 * The subscriptions live in one shared BridgeState, which stop empties and a later start fills
 * again without repeating the initialization.
 */
#include "app/services/realtime_notification_service.h"

#include "app/api/http_client.h"
#include "app/auth/device_id.h"
#include "app/auth/auth_service.h"
#include "app/core/app_config.h"
#include "app/core/app_localizer.h"
#include "app/core/app_version_service.h"
#include "app/base/async.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"

#include <QTimer>

#include <chrono>
#include <vector>

namespace pelvora {

// ---- Streams ----

platform::Subscription RealtimeStream::listen(Listener listener)
{
    // Ids grow and are not reused, so a late cancellation cannot remove a newer listener. The
    // subscription holds just a weak reference and may outlive the stream.
    const int id = state->next++;
    state->listeners.emplace(id, std::move(listener));
    std::weak_ptr<State> weak = state;
    return platform::Subscription([weak, id] {
        if (auto alive = weak.lock())
            alive->listeners.erase(id);
    });
}

void RealtimeStream::add(Json event)
{
    // The listeners of this moment, each reached later unless it has cancelled by then.
    QList<int> ids;
    for (const auto& [id, listener] : state->listeners)
        ids.append(id);
    // Events are not kept: one added while nobody listens is lost to later listeners.
    if (ids.isEmpty())
        return;
    std::weak_ptr<State> weak = state;
    QTimer::singleShot(0, [weak, ids, event = std::move(event)] {
        for (const int id : ids) {
            // Looked up again for each id, because a listener may end the stream or cancel others.
            // With listeners 0 and 1, if 0 cancels 1 during its call, 1 is skipped.
            const auto alive = weak.lock();
            if (!alive)
                return;
            const auto it = alive->listeners.find(id);
            if (it == alive->listeners.end())
                continue;
            const RealtimeStream::Listener listener = it->second; // may cancel itself
            listener(event);
        }
    });
}

// ---- State ----

namespace {

// What start and stop share. stop clears the subscriptions, but the opened handler and the
// candidate addresses stay.
struct BridgeState {
    platform::Subscription foreground;
    platform::Subscription opened;
    platform::Subscription tokenRefresh;
    QList<RealtimeNotificationService::Cancellation> others;
    RealtimeNotificationService::OpenedPayloadHandler openedHandler;
    // Without a value the addresses come from AppConfig; a present but empty list means that no
    // request is made.
    std::optional<QList<QUrl>> candidateUrls;
};

// The instance through which the bearer token is read.
AuthService& authService()
{
    static AuthService service;
    return service;
}

BridgeState& bridge()
{
    static BridgeState state;
    return state;
}

constexpr std::chrono::seconds registrationLimit{5};
const QString pushTokenPath = QStringLiteral("notifications/push-token");

QString textOf(const Json& data, const char* key)
{
    return json::qtext(json::find(data, key)).value_or(QString());
}

Json dataOf(const platform::PushMessage& message)
{
    // Anything but an object becomes an empty object, so the handlers can look up keys without
    // checking the type first.
    return message.data.is_object() ? message.data : Json::object();
}

} // namespace

RealtimeStream& RealtimeNotificationService::balanceUpdatesStream()
{
    static RealtimeStream stream;
    return stream;
}

RealtimeStream& RealtimeNotificationService::notificationsStream()
{
    static RealtimeStream stream;
    return stream;
}

void RealtimeNotificationService::notifyBalanceUpdated(Json payload) { balanceUpdatesStream().add(std::move(payload)); }

void RealtimeNotificationService::notifyNotificationsUpdated(Json payload)
{
    notificationsStream().add(std::move(payload));
}

// ---- Start and stop ----

QCoro::Task<void> RealtimeNotificationService::start()
{
    try {
        co_await ensureInitialized();
    } catch (...) {
        co_return;
    }
    // A start that overlaps the first one arrives here with the flag still false and leaves the
    // rest to the first.
    if (!pushAvailableValue)
        co_return;
    try {
        // Attached before the token is sent, so messages that arrive during those requests find
        // their listeners.
        startLocalListeners();
        co_await syncCurrentToken();
        BridgeState& state = bridge();
        // Repeated starts keep the existing subscription; a second one would register every new
        // token twice.
        if (!state.tokenRefresh.active())
            state.tokenRefresh = platform::Platform::pushMessaging().onTokenRefresh(
                ErrorHooks::platformCallback<const QString&>(&RealtimeNotificationService::onTokenRefresh));
    } catch (...) {
        // start() never fails towards its caller.
    }
}

QCoro::Task<void> RealtimeNotificationService::ensureInitialized()
{
    if (initAttemptedValue)
        co_return;
    // Before anything is awaited: an overlapping start finds it set and returns.
    initAttemptedValue = true;
    try {
        platform::PushMessaging& push = platform::Platform::pushMessaging();
        co_await push.initializeCore();
        registerBackgroundHandler();
        co_await push.setAutoInitEnabled(true);
        // The answer is not looked at, so a refusal that comes back as a result does not turn push
        // off; an exception does.
        co_await push.requestPermission(true, true, true);
        co_await push.setForegroundPresentationOptions(true, true, true);
        // The message whose opening launched the program takes the same path as one opened while
        // it runs.
        const std::optional<platform::PushMessage> launching = co_await push.initialMessage();
        if (launching)
            handleNotificationOpen(*launching);
        pushAvailableValue = true;
    } catch (...) {
        // Push cannot start here; no retry during this run.
        pushAvailableValue = false;
    }
}

void RealtimeNotificationService::registerBackgroundHandler()
{
    if (backgroundHandlerRegistered)
        return;
    platform::Platform::pushMessaging().setBackgroundMessageHandler(&firebaseMessagingBackgroundHandler);
    // Set after the call, so a call that throws leaves the handler marked as not registered.
    backgroundHandlerRegistered = true;
}

void RealtimeNotificationService::startLocalListeners()
{
    BridgeState& state = bridge();
    platform::PushMessaging& push = platform::Platform::pushMessaging();
    if (!state.foreground.active())
        state.foreground = push.onForegroundMessage(ErrorHooks::platformCallback<const platform::PushMessage&>(
            &RealtimeNotificationService::handleForegroundMessage));
    if (!state.opened.active())
        state.opened = push.onMessageOpened(ErrorHooks::platformCallback<const platform::PushMessage&>(
            &RealtimeNotificationService::handleNotificationOpen));
}

QCoro::Task<void> RealtimeNotificationService::stop()
{
    BridgeState& state = bridge();
    // The list is taken out before the first wait, so a subscription added while the old ones are
    // being cancelled goes into the fresh list and is not lost. clear gives the moved-from list a
    // definite state.
    QList<Cancellation> others = std::move(state.others);
    state.others.clear();
    state.foreground.cancel();
    state.opened.cancel();
    state.tokenRefresh.cancel();
    // Started together, then waited for together.
    std::vector<QCoro::Task<void>> cancellations;
    for (Cancellation& cancel : others) {
        // cancel may throw before it returns a task, so the call and the later wait are guarded
        // separately, and one failure does not keep the others from being cancelled.
        try {
            cancellations.push_back(cancel());
        } catch (const std::exception& error) {
            qWarning("Realtime notifications: a subscription failed to cancel: %s", error.what());
        }
    }
    for (QCoro::Task<void>& cancellation : cancellations) {
        try {
            co_await std::move(cancellation);
        } catch (const std::exception& error) {
            qWarning("Realtime notifications: a subscription failed to cancel: %s", error.what());
        }
    }
}

void RealtimeNotificationService::addSubscription(Cancellation cancel) { bridge().others.append(std::move(cancel)); }

int RealtimeNotificationService::subscriptionCount()
{
    const BridgeState& state = bridge();
    // The three platform subscriptions count while active, the added ones for as long as they are
    // listed: foreground and opened active plus two added give 1 + 1 + 0 + 2 = 4.
    return int(state.foreground.active()) + int(state.opened.active()) + int(state.tokenRefresh.active()) +
           int(state.others.size());
}

// ---- Token ----

QCoro::Task<void> RealtimeNotificationService::syncCurrentToken()
{
    try {
        const std::optional<QString> token = co_await platform::Platform::pushMessaging().token();
        // Without a token there is nothing to register yet; one issued later arrives through
        // onTokenRefresh.
        if (!token || token->isEmpty())
            co_return;
        co_await registerToken(*token);
    } catch (...) {
        // Registration from start() is best effort.
    }
}

void RealtimeNotificationService::onTokenRefresh(const QString& token)
{
    // Not awaited; what fails before the requests reaches the unhandled-error hooks.
    ErrorHooks::detach(registerToken(token));
}

// Takes the token by value because the detached call outlives the reference its caller was given.
// The lookups before the requests are unguarded: their errors go to syncCurrentToken, which drops
// them, or to the zone hook.
QCoro::Task<void> RealtimeNotificationService::registerToken(QString token)
{
    const std::optional<QString> bearer = co_await authService().token();
    const QString deviceId = co_await DeviceIdentity::getOrCreateDeviceId();
    const platform::PackageInfo package = co_await AppVersionService::packageInfo();
    const HeaderList publicHeaders = co_await AppVersionService::publicHeaders(true);
    HttpHeaders headers;
    for (const auto& [name, value] : publicHeaders)
        headers.set(name, value);
    // Signed out, the token is still registered, just without an Authorization header.
    if (bearer && !bearer->isEmpty())
        headers.set(QStringLiteral("Authorization"), QStringLiteral("Bearer ") + *bearer);

    Json body = Json::object();
    body["token"] = token.toStdString();
    body["platform"] = "windows";
    body["deviceId"] = deviceId.toStdString();
    // Version 1.4.0 with build number 27 is sent as "1.4.0+27".
    body["appVersion"] = (package.version + QLatin1Char('+') + package.buildNumber).toStdString();
    const QByteArray encoded = json::compactBytes(body);

    const QList<QUrl> candidates = bridge().candidateUrls ? *bridge().candidateUrls : AppConfig::apiCandidateUris(pushTokenPath);
    // Its own client: neither the sign-in refresh nor the token rotation of the API client applies.
    NetworkHttpClient client(&NetworkClientService::manager());
    // Tries the addresses in order until one gives an answer other than 401 or 403. If the first
    // times out, the second answers 401 and the third 500, the third ends the loop and a fourth is
    // not asked.
    for (const QUrl& url : candidates) {
        try {
            // The limit holds for each request separately, so three silent addresses take about 15
            // seconds.
            const HttpResponse response = co_await withTimeout(client.post(url, headers, encoded), registrationLimit);
            if (response.statusCode == 401 || response.statusCode == 403)
                continue;
            co_return;
        } catch (...) {
            continue;
        }
    }
}

// ---- Messages ----

void RealtimeNotificationService::handleForegroundMessage(const platform::PushMessage& message)
{
    const Json data = dataOf(message);
    // The balance stream hears of messages that concern it, while the notifications stream gets
    // every foreground message, even one without data.
    if (shouldRefreshBalance(data))
        notifyBalanceUpdated(data);
    notifyNotificationsUpdated(data);
    // The message's own title wins over the one in its data, even when it is present but empty.
    const QString title = message.title ? *message.title : textOf(data, "title");
    const QString body = message.body ? *message.body : textOf(data, "body");
    // A body alone gets the localized default title; with neither title nor body nothing is passed
    // on, though the streams have already been told.
    if (!title.isEmpty() || !body.isEmpty())
        LocalNotificationService::show(title.isEmpty() ? tr(QStringLiteral("services_app_alert_service.004")) : title,
                                       body, data);
    // A foreground message never navigates.
}

void RealtimeNotificationService::handleNotificationOpen(const platform::PushMessage& message)
{
    const Json data = dataOf(message);
    // An opened message without data has nowhere to lead, so unlike a foreground message it does
    // not reach the streams either.
    if (data.empty())
        return;
    if (shouldRefreshBalance(data))
        notifyBalanceUpdated(data);
    notifyNotificationsUpdated(data);
    // Called through a copy, so the handler may replace itself while it runs.
    if (const OpenedPayloadHandler handler = bridge().openedHandler)
        handler(data);
}

void RealtimeNotificationService::setOpenedPayloadHandler(OpenedPayloadHandler handler)
{
    bridge().openedHandler = std::move(handler);
}

QString RealtimeNotificationService::tr(const QString& key) { return AppLocalizer::serviceText(key); }

// ---- Tests ----

void RealtimeNotificationService::resetForTesting()
{
    BridgeState& state = bridge();
    state.foreground.cancel();
    state.opened.cancel();
    state.tokenRefresh.cancel();
    // Drops the added subscriptions without running their cancellations, because this function
    // does not wait for anything.
    state.others.clear();
    state.candidateUrls.reset();
    // With the flags back to false the next start goes through the whole initialization again.
    initAttemptedValue = false;
    pushAvailableValue = false;
    backgroundHandlerRegistered = false;
}

void RealtimeNotificationService::setCandidateUrlsForTesting(std::optional<QList<QUrl>> urls)
{
    bridge().candidateUrls = std::move(urls);
}

// ---- Background and local notifications ----

QCoro::Task<void> firebaseMessagingBackgroundHandler(platform::PushMessage)
{
    // Prepares the push core and does not read the message. A failure is dropped here, so it does
    // not reach the platform code that runs the handler.
    try {
        co_await platform::Platform::pushMessaging().initializeCore();
    } catch (...) {
    }
}

QCoro::Task<void> LocalNotificationService::initialize() { co_return; }

void LocalNotificationService::show(const QString&, const QString&, const Json&) {}

} // namespace pelvora

#include "app/shell/launch_decision.h"

#include "app/auth/auth_service.h"
#include "app/auth/local_security_service.h"
#include "app/base/async.h"
#include "app/services/connectivity_service.h"
#include "app/core/error_message_service.h"
#include "app/services/realtime_notification_service.h"
#include "app/platform/platform.h"
#include "app/services/error_hooks.h"
#include "app/shell/route_table.h"

namespace pelvora {

namespace {

AuthService& authService()
{
    static AuthService service;
    return service;
}

// Reads that the decision waits for side by side. A failed read counts as no user, or not
// signed in.
QCoro::Task<std::optional<SessionUser>> readUser()
{
    try {
        co_return co_await authService().currentUser();
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> readLoggedIn()
{
    try {
        co_return co_await authService().isLoggedIn();
    } catch (...) {
        co_return false;
    }
}

bool asksForFreshSignIn(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const AuthRequestException& failure) {
        if (failure.deviceSessionOtpRequired)
            return true;
    } catch (...) {
    }
    return ErrorMessageService::requiresFreshLogin(ErrorMessageService::sanitize(ErrorValue(error)));
}

} // namespace

QString launchStateName(LaunchState state)
{
    switch (state) {
    case LaunchState::onboarding: return QStringLiteral("onboarding");
    case LaunchState::login: return QStringLiteral("login");
    case LaunchState::unlock: return QStringLiteral("unlock");
    case LaunchState::home: return QStringLiteral("home");
    case LaunchState::homeOffline: return QStringLiteral("homeOffline");
    case LaunchState::updateRequired: return QStringLiteral("updateRequired");
    }
    return QString();
}

// ---- The bounded decision ----

QCoro::Task<LaunchDecision> LaunchDecider::safeResolveLaunchState()
{
    try {
        co_return co_await withTimeout(resolveLaunchState(), liveLimit);
    } catch (const std::exception& error) {
        qWarning("Launch decision: falling back to the stored state: %s", error.what());
    } catch (...) {
    }
    try {
        co_return co_await withTimeout(resolveCachedLaunchState(), storedLimit);
    } catch (const std::exception& error) {
        qWarning("Launch decision: falling back to sign-in: %s", error.what());
    } catch (...) {
    }
    co_return LaunchDecision::of(LaunchState::login);
}

// ---- Steps ----

bool LaunchDecider::onboardingSeen()
{
    return platform::Platform::preferences().getBool(onboardingSeenKey) == true;
}

void LaunchDecider::startRealtime() { ErrorHooks::detach(RealtimeNotificationService::start()); }

QCoro::Task<void> LaunchDecider::stopRealtime() { co_await RealtimeNotificationService::stop(); }

QCoro::Task<std::optional<AppUpdateRequirement>> LaunchDecider::checkForRequiredUpdate()
{
    // Unreachable, slow or unreadable: no update required.
    try {
        co_return co_await withTimeout(VersionGate::fetchRequiredUpdate(), updateCheckLimit);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> LaunchDecider::probeOnline()
{
    bool answered = false;
    try {
        answered = co_await withTimeout(ConnectivityService::instance().checkNow(), probeLimit);
    } catch (...) {
        answered = false;
    }
    co_return answered || ConnectivityService::instance().isOnline();
}

QCoro::Task<std::optional<SessionUser>> LaunchDecider::readUserWithin(std::chrono::milliseconds limit)
{
    try {
        co_return co_await withTimeout(authService().currentUser(), limit);
    } catch (...) {
        co_return std::nullopt;
    }
}

QCoro::Task<bool> LaunchDecider::hasConfiguredLocalSecurityWithin()
{
    // Unknown counts as configured: the lock is the safe side.
    try {
        co_return co_await withTimeout(LocalSecurityService::hasConfiguredLocalSecurity(), securityCheckLimit);
    } catch (...) {
        co_return true;
    }
}

QCoro::Task<bool> LaunchDecider::canUseTrustedUnlockWithin()
{
    try {
        co_return co_await withTimeout(LocalSecurityService::canUseTrustedUnlock(), securityCheckLimit);
    } catch (...) {
        co_return false;
    }
}

QCoro::Task<bool> LaunchDecider::canOpenOfflineWorkspace(std::optional<SessionUser> user)
{
    try {
        co_return co_await RouteTable::canUseOfflineWorkspaceForUser(std::move(user));
    } catch (...) {
        co_return false;
    }
}

// ---- The live decision ----

namespace {

int runningLiveDecisions = 0;

struct RunningLiveDecision {
    RunningLiveDecision() { ++runningLiveDecisions; }
    ~RunningLiveDecision() { --runningLiveDecisions; }
    RunningLiveDecision(const RunningLiveDecision&) = delete;
    RunningLiveDecision& operator=(const RunningLiveDecision&) = delete;
};

} // namespace

int LaunchDecider::liveDecisionsRunning() { return runningLiveDecisions; }

QCoro::Task<LaunchDecision> LaunchDecider::resolveLaunchState()
{
    const RunningLiveDecision running;
    co_await LocalSecurityService::syncRelockStateForLaunch();

    // Side by side; each waited for in turn below.
    QCoro::Task<std::optional<AppUpdateRequirement>> updateCheck = checkForRequiredUpdate();
    QCoro::Task<std::optional<SessionUser>> userRead = readUser();
    QCoro::Task<bool> loggedInRead = readLoggedIn();

    const std::optional<AppUpdateRequirement> requirement = co_await std::move(updateCheck);
    if (requirement && requirement->isRequired)
        co_return LaunchDecision{LaunchState::updateRequired, requirement};
    if (!onboardingSeen())
        co_return LaunchDecision::of(LaunchState::onboarding);

    std::optional<SessionUser> user = co_await std::move(userRead);
    const bool loggedIn = co_await std::move(loggedInRead);
    const bool online = co_await probeOnline();

    if (!loggedIn) {
        co_await stopRealtime();
        co_return LaunchDecision::of(LaunchState::login);
    }
    if (!user) {
        co_await stopRealtime();
        user = co_await refreshAndReadUser();
        // The realtime service stays stopped.
        if (!user)
            co_return LaunchDecision::of(LaunchState::home);
    }

    const bool configured = co_await hasConfiguredLocalSecurityWithin();
    if (LocalSecurityService::consumeSkipNextUnlock()) {
        bool offlineWorkspace = false;
        if (!online)
            offlineWorkspace = co_await canOpenOfflineWorkspace(user);
        if (offlineWorkspace) {
            co_await stopRealtime();
            co_return LaunchDecision::of(LaunchState::homeOffline);
        }
        startRealtime();
        co_return LaunchDecision::of(LaunchState::home);
    }

    const bool relock = LocalSecurityService::relockRequired();
    const bool trusted = co_await canUseTrustedUnlockWithin();
    if (configured && relock) {
        co_await stopRealtime();
        co_return LaunchDecision::of(LaunchState::unlock);
    }
    if (!online) {
        co_await stopRealtime();
        const bool offlineWorkspace = co_await canOpenOfflineWorkspace(user);
        co_return LaunchDecision::of(offlineWorkspace ? LaunchState::homeOffline : LaunchState::home);
    }

    std::exception_ptr refreshError;
    try {
        // True, or false for a network problem: the user stays on home either way.
        co_await authService().tryRefreshCurrentUser();
    } catch (...) {
        refreshError = std::current_exception();
    }
    if (!refreshError) {
        startRealtime();
        co_return LaunchDecision::of(LaunchState::home);
    }
    co_return co_await decideAfterRefreshFailure(refreshError, configured, trusted);
}

QCoro::Task<std::optional<SessionUser>> LaunchDecider::refreshAndReadUser()
{
    try {
        co_await withTimeout(authService().tryRefreshCurrentUser(), userRefreshLimit);
    } catch (...) {
        // At the cap or failed: read what is stored anyway.
    }
    co_return co_await readUserWithin(userReadLimit);
}

QCoro::Task<LaunchDecision> LaunchDecider::decideAfterRefreshFailure(std::exception_ptr error, bool configured,
                                                                     bool trusted)
{
    co_await stopRealtime();
    const bool freshSignIn = asksForFreshSignIn(error);
    const std::optional<SessionUser> user = co_await readUser();
    if (freshSignIn) {
        if (!user)
            co_return LaunchDecision::of(LaunchState::login);
        if (configured && trusted)
            co_return LaunchDecision::of(LaunchState::unlock);
        co_await stopRealtime();
        co_return LaunchDecision::of(LaunchState::login);
    }
    if (!user)
        co_return LaunchDecision::of(LaunchState::login);
    startRealtime();
    co_return LaunchDecision::of(LaunchState::home);
}

// ---- The stored-state decision ----

QCoro::Task<LaunchDecision> LaunchDecider::resolveCachedLaunchState()
{
    co_await LocalSecurityService::syncRelockStateForLaunch();
    if (!onboardingSeen())
        co_return LaunchDecision::of(LaunchState::onboarding);
    const std::optional<SessionUser> user = co_await readUser();
    const bool loggedIn = co_await readLoggedIn();
    if (!loggedIn) {
        co_await stopRealtime();
        co_return LaunchDecision::of(LaunchState::login);
    }
    if (!user) {
        co_await stopRealtime();
        co_return LaunchDecision::of(LaunchState::home);
    }
    const bool configured = co_await hasConfiguredLocalSecurityWithin();
    if (configured && LocalSecurityService::relockRequired())
        co_return LaunchDecision::of(LaunchState::unlock);
    if (!ConnectivityService::instance().isOnline()) {
        co_await stopRealtime();
        const bool offlineWorkspace = co_await canOpenOfflineWorkspace(user);
        co_return LaunchDecision::of(offlineWorkspace ? LaunchState::homeOffline : LaunchState::home);
    }
    co_return LaunchDecision::of(LaunchState::home);
}

} // namespace pelvora

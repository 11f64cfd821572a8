#pragma once

#include "app/auth/session_store.h"
#include "app/services/version_gate.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <chrono>
#include <optional>

namespace pelvora {

enum class LaunchState { onboarding, login, unlock, home, homeOffline, updateRequired };

QString launchStateName(LaunchState state);

// The first screen to show; only updateRequired carries a requirement.
struct LaunchDecision {
    LaunchState state = LaunchState::login;
    std::optional<AppUpdateRequirement> requirement;

    static LaunchDecision of(LaunchState state) { return {state, std::nullopt}; }
};

// Which screen the user sees first, decided from the live state within 3 s, else from the stored
// state within 2 s more, else the sign-in screen. Every slow step has its own cap. A decision
// that fails falls back exactly as one that runs out of time does. The decisions start or stop
// the realtime notifications as they go; a live decision that outlives its cap still does so,
// only its result is ignored.
class LaunchDecider {
public:
    static inline const QString onboardingSeenKey = QStringLiteral("onboarding_seen_v1");

    static constexpr std::chrono::milliseconds liveLimit{3000};
    static constexpr std::chrono::milliseconds storedLimit{2000};
    static constexpr std::chrono::milliseconds updateCheckLimit{1200};
    static constexpr std::chrono::milliseconds probeLimit{900};
    static constexpr std::chrono::milliseconds userRefreshLimit{2000};
    static constexpr std::chrono::milliseconds userReadLimit{1000};
    static constexpr std::chrono::milliseconds securityCheckLimit{1000};

    // Never fails, never takes much more than 5 s.
    static QCoro::Task<LaunchDecision> safeResolveLaunchState();
    static QCoro::Task<LaunchDecision> resolveLaunchState();
    static QCoro::Task<LaunchDecision> resolveCachedLaunchState();

    static QCoro::Task<bool> canOpenOfflineWorkspace(std::optional<SessionUser> user);

    // Live decisions still running. One past its cap is not cancelled: it runs on to its end (and
    // may start the realtime service), so a test waits for none to be left before the next begins.
    static int liveDecisionsRunning();

private:
    static QCoro::Task<std::optional<AppUpdateRequirement>> checkForRequiredUpdate();
    static QCoro::Task<bool> probeOnline();
    static QCoro::Task<std::optional<SessionUser>> readUserWithin(std::chrono::milliseconds limit);
    static QCoro::Task<bool> hasConfiguredLocalSecurityWithin();
    static QCoro::Task<bool> canUseTrustedUnlockWithin();
    static QCoro::Task<std::optional<SessionUser>> refreshAndReadUser();
    static QCoro::Task<LaunchDecision> decideAfterRefreshFailure(std::exception_ptr error, bool configured,
                                                                 bool trusted);
    static bool onboardingSeen();
    static void startRealtime();
    static QCoro::Task<void> stopRealtime();
};

} // namespace pelvora

#pragma once

#include "app/auth/session_store.h"
#include "app/core/app_localizer.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace pelvora {

// ---- Balance visibility: per user, kept across restarts ----
// "home_balance_visible_" and the trimmed user id, or "guest" without one.
QString balanceVisibilityKey(const std::optional<SessionUser>& user);
// Absent means shown; a choice that cannot be read now means hidden.
bool resolveBalanceVisibility(const std::optional<SessionUser>& user);
// A write the preferences store refuses is dropped (the screen keeps the choice for now).
void storeBalanceVisibility(const std::optional<SessionUser>& user, bool visible);

// ---- Verification ----
enum class VerificationState { verified, underReview, unverified };
// Verified: isVerified true, or the status "approved" (trimmed, any case); under review: "pending".
VerificationState verificationState(const std::optional<SessionUser>& user);

// ---- The service's announcement ----
struct AppAnnouncement {
    bool enabled = false;
    QString version;
    QString title;
    QString description;
    QString imageUrl;
    QString route;
    QString actionLabel; // empty when absent

    // "appAnnouncement" of the user (empty when absent or not a map); every text trimmed.
    static AppAnnouncement fromUser(const std::optional<SessionUser>& user);
};

inline const QString kDismissedAnnouncementKey = QStringLiteral("home.dismissed_announcement_version");

// The announcement to show now: enabled, with a version that this screen has not shown and the
// user has not dismissed for good.
std::optional<AppAnnouncement> announcementToShow(const std::optional<SessionUser>& user,
                                                  const std::optional<QString>& shownByThisScreen);
void dismissAnnouncementForGood(const QString& version);

// ---- The sync status button ----
// The pending count on the button's badge: the count, or "9+" above 9.
QString pendingBadgeText(std::int64_t pendingCount);
QString syncStatusText(bool syncing, std::int64_t pendingCount, const AppLocalizer& loc, bool queueUnknown = false);

// What a count that cannot be read now shows in its place.
QString unreadableCountText(const AppLocalizer& loc);

} // namespace pelvora

#pragma once

#include "app/auth/session_store.h"
#include "app/core/app_localizer.h"
#include "app/base/iso_time.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <cstdint>
#include <optional>

namespace pelvora {

// What the home screen shows of the user's offline work.
struct HomeOfflineStatus {
    static constexpr std::int64_t kDefaultSyncIntervalMinutes = 60;
    static constexpr std::int64_t kMinSyncIntervalMinutes = 5;
    static constexpr std::int64_t kMaxSyncIntervalMinutes = 1440;

    std::int64_t pendingCount = 0; // queued redemptions plus pending store operations
    std::int64_t storePendingCount = 0;
    std::int64_t availableCount = 0;
    std::int64_t cachedCount = 0;
    std::int64_t rejectedCount = 0;
    std::int64_t syncIntervalMinutes = kDefaultSyncIntervalMinutes;
    std::optional<QString> lastSyncAt;
    bool expired = false;
    // A part of the offline work that could not be read now (its key cannot be had, or the
    // preferences store failed the read): its counts are not known, so they are left out of the
    // counts above and the screen says that part cannot be read rather than showing it as none.
    bool storeUnavailable = false;
    bool cardsUnavailable = false;

    bool partUnavailable() const { return storeUnavailable || cardsUnavailable; }

    bool operator==(const HomeOfflineStatus&) const = default;
};

// The user's `id` as text, trimmed; none when the user or the id is absent or blank.
std::optional<QString> homeUserId(const std::optional<SessionUser>& user);

// The offline status of the user from the offline card store and the store's queue (defaults
// without a user or an id). Never fails: a part that cannot be read now is marked so.
QCoro::Task<HomeOfflineStatus> resolveOfflineOverview(std::optional<SessionUser> user);

// True when the user may scan offline and has cached cards, queued, rejected or unknown entries on
// this device; false when they cannot be read now.
QCoro::Task<bool> resolveOfflineWorkspace(std::optional<SessionUser> user);

// Offline access has expired when there is no readable last sync, or when the whole minutes since
// it reach the interval.
bool offlineAccessExpired(const std::optional<QString>& lastSyncAt, std::int64_t intervalMinutes, TimePoint now);

// The interval the settings give, 60 when absent, kept within 5 and 1440.
std::int64_t clampSyncInterval(std::optional<std::int64_t> minutes);

// "2024-01-05 09:03" in local time, or "No sync yet" for an absent or unreadable time.
QString formatSyncTimestamp(const std::optional<QString>& value, const AppLocalizer& loc);

} // namespace pelvora

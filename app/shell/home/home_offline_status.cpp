#include "app/shell/home/home_offline_status.h"

#include "app/auth/app_permissions.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/base/clock.h"
#include "app/core/bidi_text.h"
#include "app/shell/home/home_services.h"
#include "app/store/service/store_management_service.h"

#include <QDateTime>

#include <algorithm>

namespace pelvora {

namespace {

// Read as strictly as for a change: a queue whose key cannot be had now, or whose read failed, is
// told from an empty one (none), so the count never silently leaves the store's operations out.
QCoro::Task<std::optional<std::int64_t>> storePendingCount(QString userId)
{
    std::optional<std::int64_t> count;
    try {
        const Json queue = co_await StoreManagementService().getPendingOperationsStrict(userId);
        count = std::int64_t(queue.size());
    } catch (const std::exception&) {
    }
    co_return count;
}

// The offline card store's overview, read strictly as the store's queue is; none when any of it
// (the redeem queue and the rejected list among it) cannot be read now, so a queue that cannot be
// opened is never counted as none pending.
QCoro::Task<std::optional<OfflineCardOverview>> cardOverview(QString userId)
{
    std::optional<OfflineCardOverview> overview;
    try {
        overview = co_await OfflineCardService().offlineOverview(userId, OfflineCardService::ReadMode::Strict);
    } catch (const std::exception&) {
    }
    co_return overview;
}

} // namespace

std::optional<QString> homeUserId(const std::optional<SessionUser>& user)
{
    if (!user || !user->is_object())
        return std::nullopt;
    const auto id = json::qtext(json::find(*user, "id"));
    if (!id || id->trimmed().isEmpty())
        return std::nullopt;
    return id->trimmed();
}

std::int64_t clampSyncInterval(std::optional<std::int64_t> minutes)
{
    return std::clamp(minutes.value_or(HomeOfflineStatus::kDefaultSyncIntervalMinutes),
                      HomeOfflineStatus::kMinSyncIntervalMinutes, HomeOfflineStatus::kMaxSyncIntervalMinutes);
}

bool offlineAccessExpired(const std::optional<QString>& lastSyncAt, std::int64_t intervalMinutes, TimePoint now)
{
    if (!lastSyncAt)
        return true;
    const auto parsed = parseIso(*lastSyncAt);
    if (!parsed)
        return true;
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - parsed->time).count();
    return minutes >= intervalMinutes;
}

QCoro::Task<HomeOfflineStatus> resolveOfflineOverview(std::optional<SessionUser> user)
{
    HomeOfflineStatus status;
    const auto userId = homeUserId(user);
    if (!userId)
        co_return status;
    const AppPermissions permissions = AppPermissions::fromUser(user);
    std::int64_t storePending = 0;
    if (permissions.canAccessStoreManagement()) {
        const std::optional<std::int64_t> read = co_await storePendingCount(*userId);
        storePending = read.value_or(0);
        status.storeUnavailable = !read;
    }
    status.pendingCount = storePending;
    status.storePendingCount = storePending;
    if (!permissions.canOfflineCardScan())
        co_return status;

    const std::optional<OfflineCardOverview> read = co_await cardOverview(*userId);
    if (!read) {
        // Nothing is decided from what cannot be read: not expired, no counts.
        status.cardsUnavailable = true;
        co_return status;
    }
    const OfflineCardOverview& overview = *read;
    const Json& settings = overview.settings.values;
    status.syncIntervalMinutes = clampSyncInterval(json::toInt(json::find(settings, "syncIntervalMinutes")));
    status.lastSyncAt = json::qtext(json::find(settings, "lastSyncAt"));
    status.expired = offlineAccessExpired(status.lastSyncAt, status.syncIntervalMinutes, Clock::now());
    status.pendingCount = storePending + overview.summary.count;
    status.availableCount = overview.availableCount;
    status.cachedCount = overview.cachedCount;
    status.rejectedCount = overview.summary.rejectedCount;
    co_return status;
}

QCoro::Task<bool> resolveOfflineWorkspace(std::optional<SessionUser> user)
{
    const auto userId = homeUserId(user);
    if (!userId || !AppPermissions::fromUser(user).canOfflineCardScan())
        co_return false;
    bool found = false;
    try {
        found = co_await OfflineCardService().hasOfflineWorkspace(*userId);
    } catch (const std::exception&) {
    }
    co_return found;
}

QString formatSyncTimestamp(const std::optional<QString>& value, const AppLocalizer& loc)
{
    const auto parsed = value ? parseIso(*value) : std::nullopt;
    if (!parsed)
        return loc.tr(QStringLiteral("screens_home_screen.092"));
    const QString stamp = toQDateTime(*parsed).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
    // Held together left to right, in the Arabic sentence of the balance card and alone in a
    // right-to-left row of the status page alike: its digit runs and dashes are weak and would come
    // out as "04:40 28-12-2026".
    return loc.isArabic() ? isolateLeftToRight(stamp) : stamp;
}

} // namespace pelvora

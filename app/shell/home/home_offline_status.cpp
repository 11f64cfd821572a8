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

QCoro::Task<std::int64_t> storePendingCount(QString userId)
{
    const Json queue = co_await StoreManagementService().getPendingOperations(userId);
    co_return std::int64_t(queue.size());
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
    if (permissions.canAccessStoreManagement())
        storePending = co_await storePendingCount(*userId);
    status.pendingCount = storePending;
    status.storePendingCount = storePending;
    if (!permissions.canOfflineCardScan())
        co_return status;

    const OfflineCardOverview overview = co_await OfflineCardService().offlineOverview(*userId);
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
    co_return co_await OfflineCardService().hasOfflineWorkspace(*userId);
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

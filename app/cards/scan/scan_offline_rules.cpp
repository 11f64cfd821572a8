/*
 * Works out what the scan screen may do and say while offline: how old the stored copy may get,
 * whether a card can be redeemed without a connection, and what a queued redeem holds. The
 * functions keep no state; the current time comes in as an argument. snapshot() feeds the interval
 * and last sync it derives into syncRequired(), and OfflineStatusCardState::from() turns that
 * snapshot into a colour and label.
 */
#include "app/cards/scan/scan_offline_rules.h"

#include "app/auth/app_permissions.h"
#include "app/cards/scan/scan_card_presentation.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/user_display_name.h"

#include <algorithm>
#include <chrono>

namespace pelvora {

int ScanOfflineRules::syncInterval(const OfflineCardSettings& settings)
{
    const std::int64_t minutes = settings.syncIntervalMinutes();
    // Clamping happens in 64 bits before the cast, so a huge stored value cannot overflow int. 3
    // becomes 5, 90 stays 90 and 2000 becomes 1440.
    return int(std::clamp<std::int64_t>(minutes, kMinSyncIntervalMinutes, kMaxSyncIntervalMinutes));
}

std::optional<DateTime> ScanOfflineRules::lastSync(const OfflineCardSettings& settings)
{
    const auto text = settings.lastSyncAt();
    if (!text)
        return std::nullopt;
    // Unparsable text gives none, which syncRequired() treats like a copy that was never
    // synchronised.
    return parseIso(*text);
}

bool ScanOfflineRules::syncRequired(bool offlineScreen, const std::optional<DateTime>& lastSync, int intervalMinutes,
                                    TimePoint now)
{
    if (!offlineScreen)
        return false;
    if (!lastSync)
        return true;
    // The cast drops the part minute: with an interval of 60, an age of 59 min 59 s counts as 59
    // and passes, while 60 min requires a sync. A last sync later than now gives zero or less, so
    // no sync is required.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(now - lastSync->time).count();
    return minutes >= intervalMinutes;
}

OfflineStatusSnapshot ScanOfflineRules::snapshot(const OfflineCardOverview& overview, bool offlineScreen, TimePoint now)
{
    OfflineStatusSnapshot snapshot;
    snapshot.availableCount = overview.availableCount;
    snapshot.syncIntervalMinutes = syncInterval(overview.settings);
    snapshot.lastSyncAt = lastSync(overview.settings);
    // Must come after the two lines above, since it reads the clamped interval and parsed time
    // from the snapshot.
    snapshot.syncRequired = syncRequired(offlineScreen, snapshot.lastSyncAt, snapshot.syncIntervalMinutes, now);
    return snapshot;
}

std::optional<QString> ScanOfflineRules::validationMessage(const VirtualCard& card, const std::optional<Json>& user,
                                                           const AppLocalizer& texts, TimePoint now)
{
    const AppPermissions permissions = AppPermissions::fromUser(user);
    // Admins and users who can monitor offline cards skip the card type rules, but the validity
    // window below still applies to them. A non-restricted delivery card passes for a driver and
    // is refused for other users without these rights.
    if (!permissions.isAdminRole() && !permissions.canMonitorOfflineCards()) {
        const bool restricted = card.visibilityScope == QLatin1String("restricted");
        if (permissions.isDriverRole()) {
            if (!restricted && card.cardType != QLatin1String("delivery"))
                return texts.text(
                    QStringLiteral("الأوفلاين للسائق متاح للبطاقات الخاصة وبطاقات التوصيل فقط. حدث البيانات أو افحص البطاقة عند توفر اتصال."),
                    QStringLiteral("Offline mode for drivers is available for private cards and delivery cards only. "
                                   "Sync data or scan when connected."));
        } else if (!restricted) {
            return texts.text(
                QStringLiteral("الأوفلاين متاح للبطاقات الخاصة فقط. البطاقات العامة تحتاج اتصال مباشر قبل اعتمادها."),
                QStringLiteral("Offline mode is available for private cards only. Public cards require a direct "
                               "connection before approval."));
        }
    }
    // Both ends of the window are inclusive: a card is accepted exactly at validFrom and exactly
    // at validUntil. A missing bound sets no limit on that side.
    if (card.validFrom && now < card.validFrom->time)
        return texts.text(QStringLiteral("لم يبدأ وقت صلاحية هذه البطاقة بعد. يمكن فحصها من "),
                          QStringLiteral("This card's validity period has not started yet. It can be scanned from "))
            + isolate(ScanCardPresentation::formatDate(card.validFrom)) + QLatin1Char('.');
    if (card.validUntil && now > card.validUntil->time)
        return texts.text(QStringLiteral("انتهى الوقت المخصص لهذه البطاقة. حدث البيانات أو تواصل مع الإدارة قبل الفحص."),
                          QStringLiteral("This card's allocated time has expired. Sync data or contact the admin "
                                         "before scanning."));
    return std::nullopt;
}

Json ScanOfflineRules::queueEntry(const VirtualCard& card, const std::optional<Json>& user, const QString& ownerName,
                                  const AppLocalizer& texts, TimePoint now)
{
    OfflineRedeemQueueEntry entry;
    entry.barcode = card.barcode;
    entry.cardId = card.id;
    entry.value = card.value;
    entry.sourceOwnerId = card.ownerId;
    entry.sourceOwnerUsername = card.ownerUsername;
    entry.sourceIssuedById = card.issuedById;
    entry.sourceIssuedByUsername = card.issuedByUsername;
    // The customer is the user passed in, not the card's owner. Without a user, an empty object
    // keeps the call valid.
    entry.customerName = UserDisplayName::fromMap(user.value_or(Json::object()),
                                                  texts.tr(QStringLiteral("screens_scan_card_screen.060")));
    entry.offlineCardOwnerName = ownerName;
    entry.queuedAt = QString::fromStdString(isoLocal(now));
    return entry.toJson();
}

QString ScanOfflineRules::unknownCardMessage(bool paused, const AppLocalizer& texts)
{
    if (paused)
        return texts.tr(QStringLiteral("screens_scan_card_screen.079"));
    return texts.tr(QStringLiteral("screens_scan_card_screen.040")) + QLatin1Char('\n')
        + texts.tr(QStringLiteral("screens_scan_card_screen.080"));
}

OfflineStatusCardState OfflineStatusCardState::from(const OfflineStatusSnapshot& snapshot, bool syncRunning)
{
    // The order sets the priority. A required sync stays red even while one is running or cards
    // are available; Ready needs at least one card and no sync running.
    if (snapshot.syncRequired)
        return {Kind::SyncRequired, ScanCardPresentation::red, QStringLiteral("يحتاج تحديث")};
    if (syncRunning)
        return {Kind::Syncing, ScanCardPresentation::amber, QStringLiteral("جارٍ التحديث")};
    if (snapshot.availableCount > 0)
        return {Kind::Ready, ScanCardPresentation::green, QStringLiteral("جاهز")};
    return {Kind::NotUpdated, ScanCardPresentation::amber, QStringLiteral("غير محدث")};
}

} // namespace pelvora

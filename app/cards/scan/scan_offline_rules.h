#pragma once

#include "app/api/virtual_card.h"
#include "app/cards/scan/offline_card_records.h"
#include "app/base/iso_time.h"
#include "app/base/json.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>

namespace pelvora {

class AppLocalizer;

// The offline store's status as the scan screen shows it.
struct OfflineStatusSnapshot {
    std::int64_t availableCount = 0;
    int syncIntervalMinutes = 60;
    std::optional<DateTime> lastSyncAt;
    // The copy has expired on the offline screen: offline work is blocked until a sync.
    bool syncRequired = false;

    bool operator==(const OfflineStatusSnapshot&) const = default;
};

// The rules of offline scanning on the scan screen, apart from the screen.
class ScanOfflineRules {
public:
    static constexpr int kMinSyncIntervalMinutes = 5;
    static constexpr int kMaxSyncIntervalMinutes = 1440;

    // The allowed offline period of the stored settings: truncated, 60 when missing, within 5..1440.
    static int syncInterval(const OfflineCardSettings& settings);
    // lastSyncAt of the settings; none when missing or unparsable.
    static std::optional<DateTime> lastSync(const OfflineCardSettings& settings);
    // Only on the offline screen: never synchronised, or at least the interval in whole minutes
    // since the last synchronisation.
    static bool syncRequired(bool offlineScreen, const std::optional<DateTime>& lastSync, int intervalMinutes,
                             TimePoint now);
    static OfflineStatusSnapshot snapshot(const OfflineCardOverview& overview, bool offlineScreen, TimePoint now);

    // Why the card may not be redeemed offline by this user, in the interface language; none
    // when it may. Driver and general-card rules first, then the card's validity window.
    static std::optional<QString> validationMessage(const VirtualCard& card, const std::optional<Json>& user,
                                                    const AppLocalizer& texts, TimePoint now);

    // The queue entry of an offline redeem (without queueId: the store gives one).
    static Json queueEntry(const VirtualCard& card, const std::optional<Json>& user, const QString& ownerName,
                           const AppLocalizer& texts, TimePoint now);

    // The not-found answer of an offline lookup: the pause text after too many unknown scans, else
    // the not-found text and the note that the barcode was kept.
    static QString unknownCardMessage(bool paused, const AppLocalizer& texts);
};

// The offline status card's state, first that applies.
struct OfflineStatusCardState {
    enum class Kind { SyncRequired, Syncing, Ready, NotUpdated };
    Kind kind = Kind::NotUpdated;
    QColor color;
    // Arabic in both languages.
    QString label;

    static OfflineStatusCardState from(const OfflineStatusSnapshot& snapshot, bool syncRunning);
};

} // namespace pelvora

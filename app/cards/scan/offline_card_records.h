#pragma once

#include "app/api/virtual_card.h"
#include "app/base/json.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

namespace pelvora {

// The records of the per-user offline card store. The store keeps them as JSON maps (field order
// fixed, keys it does not know kept as they are); these types read and build those maps.

// The offline limits the service sets, with the last synchronisation. `values` is the stored
// object with the three defaults filled in where a key is absent; every stored key is returned as
// stored, the getters read numbers only (a text is not parsed).
struct OfflineCardSettings {
    static constexpr double kDefaultMaxPendingAmount = 500;
    static constexpr std::int64_t kDefaultMaxPendingCount = 50;
    static constexpr std::int64_t kDefaultSyncIntervalMinutes = 60;

    Json values = Json::object();

    // {maxPendingAmount, maxPendingCount, syncIntervalMinutes} from the stored numbers or the
    // defaults, then every stored key copied over them.
    static OfflineCardSettings withDefaults(const Json& stored);

    double maxPendingAmount() const;
    std::int64_t maxPendingCount() const;     // truncated
    std::int64_t syncIntervalMinutes() const; // truncated, not clamped
    // "all", "private_only", "driver_private_delivery" or anything else (own and allowed cards).
    std::optional<QString> offlineScope() const;
    std::optional<QString> lastSyncAt() const;
    // "scan_screen", "queue" or "inventory".
    std::optional<QString> lastSyncSource() const;

    const Json& toJson() const { return values; }
};

// One redeem made offline, waiting to be sent.
struct OfflineRedeemQueueEntry {
    static constexpr const char* kPending = "pending";

    QString barcode;
    QString cardId;
    double value = 0;
    std::optional<QString> sourceOwnerId;
    std::optional<QString> sourceOwnerUsername;
    std::optional<QString> sourceIssuedById;
    std::optional<QString> sourceIssuedByUsername;
    QString customerName;         // the redeeming user's display name
    QString offlineCardOwnerName; // the name the merchant typed for the card holder
    QString queuedAt;             // local time
    QString status = QString::fromLatin1(kPending);
    std::optional<QString> queueId; // given by enqueueRedeem when none

    // The fields in their order; an absent source field is null, an absent queueId is left out.
    Json toJson() const;
    // Tolerant: missing or mistyped members keep the defaults.
    static OfflineRedeemQueueEntry fromJson(const Json& map);

    // What acknowledgement matches on: the queueId when it is not empty, else barcode|queuedAt.
    static QString identity(const Json& entry);
};

// One answered redeem of a synchronisation: the queue entry's fields, then the outcome.
struct OfflineRedeemHistoryEntry {
    static constexpr const char* kConfirmed = "confirmed";
    static constexpr const char* kRejected = "rejected";

    OfflineRedeemQueueEntry redeem; // redeem.status is "confirmed" or "rejected"
    std::optional<QString> message; // the service's text
    QString syncedAt;               // local time of the run
    bool confirmedOffline = true;

    bool isConfirmed() const { return redeem.status == QLatin1String(kConfirmed); }

    // A copy of the stored queue map with status, message, syncedAt and confirmedOffline set
    // (status keeps its place; the others follow the queue entry's fields).
    static Json fromQueueEntry(Json queueEntry, bool confirmed, std::optional<QString> message, QString syncedAt);
    static OfflineRedeemHistoryEntry fromJson(const Json& map);
};

// A barcode scanned offline that was not in the offline copy, looked up once online.
struct OfflineUnknownCardLookup {
    static constexpr const char* kPendingLookup = "pending_lookup";

    QString barcode;
    QString status = QString::fromLatin1(kPendingLookup);
    QString queuedAt;
    QString message;                     // a finished text in the language of the moment
    std::optional<QString> lastCheckedAt; // set by the online resolution

    Json toJson() const; // lastCheckedAt only when set
    static OfflineUnknownCardLookup fromJson(const Json& map);
};

// One offline scan of a barcode that was not in the copy.
struct OfflineScanAttempt {
    QString barcode;
    QString at; // local time

    Json toJson() const;
};

// A card number shown once on the inventory screen.
struct OfflineRevealedCardEntry {
    QString barcode;
    QString revealedAt;                   // local time
    std::optional<QString> retryAllowedAt; // local time, or null

    Json toJson() const;
};

// The queue at a glance (computed, not stored).
struct OfflineRedeemSummary {
    std::int64_t count = 0; // queue length
    double amount = 0;      // sum of the queue's values, a missing value counting 0
    std::int64_t rejectedCount = 0;
    Json rejected = Json::array(); // the rejected list
    Json items = Json::array();    // the queue
};

// Everything the offline screens show of one user's store (computed, not stored).
struct OfflineCardOverview {
    std::int64_t cachedCount = 0;
    std::int64_t availableCount = 0; // cached cards not used
    std::int64_t usedCount = 0;
    QList<VirtualCard> cards;
    OfflineRedeemSummary summary;
    OfflineCardSettings settings; // defaults filled in
    Json history = Json::array();
    Json unknownLookups = Json::array();
    // False when the settings could not be opened now (their key was not to be had): they show
    // their defaults, and nothing, such as an expiry, may be decided from what they lack.
    bool settingsRead = true;
};

} // namespace pelvora

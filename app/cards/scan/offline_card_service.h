#pragma once

#include "app/api/virtual_card.h"
#include "app/cards/scan/offline_card_records.h"
#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>

#include <optional>
#include <stdexcept>
#include <string>

namespace pelvora {

class KeyedSerialLock;

// enqueueRedeem refused the entry: the queue is at its count or amount limit. The message is the
// finished text for the merchant.
class OfflineQueueLimitError : public std::runtime_error {
public:
    OfflineQueueLimitError(QString key, QString message);
    // "services_offline_card_service.max_count_reached" or "…max_amount_reached".
    const QString& key() const { return keyText; }
    const QString& message() const { return text; }

private:
    QString keyText;
    QString text;
};

// redeemCard queued the entry but could not store the card's used mark (the key store or the
// preferences refused it). The redeem stands: its queue entry stays, the card reads as used
// (findCachedCard) and a second redeem of it is refused. `cause` is the refusal.
class OfflineRedeemMarkError : public std::runtime_error {
public:
    explicit OfflineRedeemMarkError(std::exception_ptr cause);
    std::exception_ptr cause() const { return refusal; }

private:
    std::exception_ptr refusal;
};

// The device's per-user memory for redeeming cards without a connection: the offline card copy,
// the offline limits, the redeem queue, the rejected redeems and the sync history, the unknown
// barcodes and their scan log, and the recently revealed card numbers.
//
// Everything lives in the preferences store under a prefix and the user id, each value an
// encrypted envelope under the key entry "offline_cards_aes_key_v1". Instances hold nothing:
// every operation reads the store again, and the tasks do not refer to the instance, so screens
// make and drop instances freely. Every read-modify-write of one user's values runs behind that
// user's lock (shared by all instances), so two overlapping writes of one user never lose each
// other's changes. Reads never fail because of stored data (missing, blank, malformed or
// undecryptable values read as empty, and so does a value whose key cannot be had now); a change
// that meets a value whose key cannot be had fails with StoredValueUnavailable and writes nothing;
// writes pass on key-store and preferences errors, leaving the previous value in place.
class OfflineCardService {
public:
    static inline const QString kKeyEntry = QStringLiteral("offline_cards_aes_key_v1");
    // Preference key prefixes; the user id follows.
    static inline const QString kCachePrefix = QStringLiteral("offline_cards_cache_");
    static inline const QString kSettingsPrefix = QStringLiteral("offline_cards_settings_");
    static inline const QString kQueuePrefix = QStringLiteral("offline_redeem_queue_");
    static inline const QString kRejectedPrefix = QStringLiteral("offline_redeem_rejected_");
    static inline const QString kHistoryPrefix = QStringLiteral("offline_redeem_history_");
    static inline const QString kUnknownPrefix = QStringLiteral("offline_unknown_cards_");
    static inline const QString kRevealedPrefix = QStringLiteral("offline_revealed_cards_");
    static inline const QString kScanAttemptsPrefix = QStringLiteral("offline_scan_attempts_");

    static constexpr int kHistoryLimit = 100;
    // Unknown scans younger than this many whole minutes count; this many in the window pause.
    static constexpr int kScanAttemptWindowMinutes = 3;
    static constexpr int kScanAttemptPauseCount = 8;
    static constexpr int kRevealSeconds = 300;

    static inline const QString kMaxCountReachedKey = QStringLiteral("services_offline_card_service.max_count_reached");
    static inline const QString kMaxAmountReachedKey = QStringLiteral("services_offline_card_service.max_amount_reached");
    static inline const QString kPendingLookupKey = QStringLiteral("services_offline_card_service.pending_lookup");
    // The lastSyncSource of settings stored with a downloaded copy, until the run records its own.
    static inline const QString kDownloadSyncSource = QStringLiteral("download");

    // How a read meets a value whose key cannot be had now: Lenient reads it as empty (a list shown
    // in passing); Strict fails with StoredValueUnavailable, so a read that decides something, or
    // shows a count, tells "cannot be opened now" from "nothing stored".
    enum class ReadMode { Lenient, Strict };

    // ---- The offline card copy ----
    // A plain (legacy) stored list is rewritten as an envelope on this read.
    QCoro::Task<QList<VirtualCard>> getCachedCards(QString userId) const;
    // The first cached card whose barcode equals the text exactly; an empty barcode never matches.
    // A card whose redeem is queued is found used even when its mark was never stored (see
    // redeemCard), so the scan never offers to redeem it again.
    QCoro::Task<std::optional<VirtualCard>> findCachedCard(QString userId, QString barcode) const;
    // Replaces the copy by the server snapshot, filtered by the settings' offlineScope, keeping the
    // local state of used and queued cards. This is a synchronisation run's copy: it carries its own
    // time, in the same write: `settings` is stored whole when it is not empty, with lastSyncAt now
    // and lastSyncSource kDownloadSyncSource; otherwise the stored settings get lastSyncAt now.
    QCoro::Task<void> cacheCards(QList<VirtualCard> cards, QString userId, Json settings = Json::object()) const;
    // Replaces the copy by a page of cards shown online (filtered and merged as cacheCards does,
    // without a scope), and nothing else: the settings and their lastSyncAt stay, so the copy's age
    // is still that of the last synchronisation and an expired copy stays expired.
    QCoro::Task<void> cacheShownCards(QList<VirtualCard> cards, QString userId) const;
    // Adds or replaces cards by barcode; blank barcodes are skipped.
    QCoro::Task<void> mergeCardsIntoCache(QList<VirtualCard> cards, QString userId) const;
    QCoro::Task<void> removeCardsByBarcode(QSet<QString> barcodes, QString userId) const;
    // Every cached card with exactly this barcode becomes used now, by `usedBy` (else its previous
    // usedBy), for `customerName`.
    QCoro::Task<void> markCardUsed(QString barcode, QString customerName, std::optional<QString> usedBy,
                                   QString userId) const;
    QCoro::Task<void> clearCachedCards(QString userId) const;
    // Clears the copy when `expired` holds for the settings stored at that moment, read under the
    // lock (a run storing a fresh copy meanwhile is seen); true when it cleared. Settings that
    // cannot be opened now say nothing of an expiry: the copy stays.
    QCoro::Task<bool> clearCachedCardsIfExpired(QString userId,
                                                std::function<bool(const OfflineCardSettings&)> expired) const;

    // ---- Settings ----
    QCoro::Task<OfflineCardSettings> offlineSettings(QString userId) const;
    // Merges the changes into the settings (the defaults become stored); empty changes do nothing.
    QCoro::Task<void> updateOfflineSettings(QString userId, Json changes) const;
    // lastSyncAt = now and, when the source is not blank, lastSyncSource = the trimmed source.
    QCoro::Task<void> recordLastSync(QString userId, QString source) const;

    // ---- The redeem queue ----
    QCoro::Task<Json> getRedeemQueue(QString userId, ReadMode mode = ReadMode::Lenient) const;
    // Appends a copy of the entry (an object) with its queueId, or a new version-4 one. Checks the
    // limits again under the lock, so two overlapping redeems cannot pass a limit together:
    // OfflineQueueLimitError when the queue is full or the value would take it over the amount.
    QCoro::Task<void> enqueueRedeem(QString userId, Json entry) const;
    // The redeem of one card: queues the entry as enqueueRedeem does, then marks the entry's card
    // used by `usedBy` for the entry's customerName, in one turn of the lock; true when queued. These
    // are two writes: when the card's redeem is already queued (an earlier redeem, perhaps one whose
    // mark a crash cut off), nothing is queued, the missing mark is stored, and the answer is false.
    // A mark refused after the entry was queued fails with OfflineRedeemMarkError.
    QCoro::Task<bool> redeemCard(QString userId, Json entry, std::optional<QString> usedBy) const;
    // The message for the merchant when queueing `value` would break a limit, else none. Checked
    // before the merchant types a name; enqueueRedeem checks again.
    QCoro::Task<std::optional<QString>> validateCanQueueRedeem(QString userId, double value) const;
    // Removes the stored entries whose identity matches one of `entries`; entries queued meanwhile
    // stay. The key goes when the queue becomes empty.
    QCoro::Task<void> acknowledgeRedeems(QString userId, Json entries) const;
    QCoro::Task<Json> getRejectedRedeems(QString userId) const;
    // An empty list removes the key.
    QCoro::Task<void> replaceRejectedRedeems(QString userId, Json entries) const;
    QCoro::Task<Json> getSyncHistory(QString userId) const;
    // The entries, in their order, in front of the history; the first 100 are kept.
    QCoro::Task<void> appendSyncHistory(QString userId, Json entries) const;
    QCoro::Task<OfflineRedeemSummary> pendingRedeemSummary(QString userId) const;

    // ---- The whole store ----
    // Strict: every value it reads is read strictly (the overview fails rather than count a value
    // that cannot be opened now as empty); Lenient: only the settings are, and settingsRead tells.
    QCoro::Task<OfflineCardOverview> offlineOverview(QString userId, ReadMode mode = ReadMode::Lenient) const;
    // Cached cards, queued, rejected or unknown entries exist.
    QCoro::Task<bool> hasOfflineWorkspace(QString userId) const;

    // ---- Unknown barcodes ----
    QCoro::Task<Json> getUnknownCardLookups(QString userId) const;
    // An empty list removes the key.
    QCoro::Task<void> replaceUnknownCardLookups(QString userId, Json lookups) const;
    // Settles the lookups of a run: each stored lookup whose barcode was in `lookedUp` becomes the
    // entry of that barcode in `stillUnknown`, or leaves when there is none (found); the lookups
    // queued meanwhile stay. An empty list removes the key.
    QCoro::Task<void> settleUnknownCardLookups(QString userId, Json lookedUp, Json stillUnknown) const;
    // Appends a pending lookup unless the barcode is already listed.
    QCoro::Task<void> enqueueUnknownCardLookup(QString userId, QString barcode) const;
    // Logs the scan; true when 8 or more unknown scans fall within the last 3 minutes.
    QCoro::Task<bool> recordUnknownOfflineScan(QString userId, QString barcode) const;
    QCoro::Task<void> clearUnknownOfflineScans(QString userId) const;

    // ---- Revealed card numbers (the inventory shows a number once, then makes the user wait) ----
    // With `allowReveal` the number may be shown for 300 s; without it, until the next
    // syncRevealedCards, which then gives it 300 s.
    QCoro::Task<void> markCardRevealed(QString userId, QString barcode, bool allowReveal) const;
    QCoro::Task<QStringList> getRevealedCards(QString userId) const;
    QCoro::Task<bool> isCardRevealed(QString userId, QString barcode) const;
    // Keeps the reveals of the user's current unused cards that have not expired.
    QCoro::Task<void> syncRevealedCards(QString userId, QList<VirtualCard> cards) const;

    // The lock of one user's values, shared by every instance.
    static KeyedSerialLock& userLock();
};

} // namespace pelvora

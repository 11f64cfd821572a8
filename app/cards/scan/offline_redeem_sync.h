#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QSet>
#include <QString>

#include <cstdint>

namespace pelvora {

class ApiService;

// What one exchange of the redeem queue did.
struct OfflineRedeemSyncResult {
    // The number of queue entries uploaded (0: the queue was empty and nothing was sent).
    std::int64_t sentCount = 0;
    // The service's answer (results, balance, balanceOwnerId and whatever else it holds).
    Json answer = Json::object();
    // Barcodes of the results whose ok is true.
    QSet<QString> acceptedBarcodes;
    // One history entry per answered queue entry, in queue order.
    Json outcomes = Json::array();
    // The user's queue was already being uploaded by another run: this one sent nothing and ended
    // at once (offlineRedeemUploadEnded tells when the other has).
    bool alreadyRunning = false;

    std::int64_t rejectedCount() const;
};

// Downloads the offline card copy with the service's offline limits (GET cards/offline-cache) and
// stores it for the user, filtered and merged with the local state (OfflineCardService::cacheCards).
QCoro::Task<void> downloadOfflineCardCopy(ApiService api, QString userId);

// Sends a snapshot of one user's redeem queue to the service (POST cards/offline-redeem, which
// patches the signed-in user's balance itself) and applies the per-card answer. An empty snapshot
// sends nothing. Used by the scan screen's synchronisation and the home screen's background run.
//
// One upload of a user's queue at a time within the program: a call made while another is in
// flight ends at once as already running (alreadyRunning), never waiting behind a request that may
// take any time. The snapshot is narrowed to the entries still queued (read strictly), so an entry
// another run has sent and had acknowledged meanwhile is not sent again; when none is left, nothing
// is sent. An entry still queued after an answer (a rejected one) goes again, as with any later run.
//
// A failed upload passes to the caller with the store untouched: the queue only changes once the
// answer has arrived.
QCoro::Task<OfflineRedeemSyncResult> syncOfflineRedeemQueue(ApiService api, QString userId, Json queue);

// Whether an upload of this user's queue is in flight.
bool offlineRedeemUploadInFlight(const QString& userId);

// Ends once no upload of this user's queue is in flight: at once when none is, else after the one
// in flight has ended, however it ended. For a screen whose run found the upload running and shows
// its state.
QCoro::Task<void> offlineRedeemUploadEnded(QString userId);

// Applies the service's answer to the queue snapshot that was uploaded:
// the entries whose barcode was accepted leave the queue (matched by their identity, so redeems
// queued during the upload stay); the rejected list becomes this answer's rejections only; every
// answered entry goes to the front of the history; accepted cards leave the offline copy. An entry
// the answer does not mention stays queued and is recorded nowhere.
QCoro::Task<OfflineRedeemSyncResult> applyOfflineRedeemAnswer(QString userId, Json uploaded, Json answer);

} // namespace pelvora

#include "app/cards/scan/offline_redeem_sync.h"

#include "app/api/api_service.h"
#include "app/cards/scan/offline_card_records.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/base/async.h"

#include <QHash>
#include <QTimer>

#include <memory>
#include <utility>

namespace pelvora {
namespace {

// A missing barcode compares as the empty text.
QString barcodeText(const Json& map) { return json::qtext(json::find(map, "barcode")).value_or(QString()); }

// Only the JSON boolean true accepts; the text "true" does not.
bool isAccepted(const Json& result)
{
    const Json* ok = json::find(result, "ok");
    return ok && ok->is_boolean() && ok->get<bool>();
}

// The users whose queue is being uploaded, each with what its end fires. Apart from the store's
// own lock, which a redeem made during the upload needs.
QHash<QString, std::shared_ptr<detail::Event>>& uploadsInFlight()
{
    static QHash<QString, std::shared_ptr<detail::Event>> uploads;
    return uploads;
}

// Marks the user's upload in flight for as long as it lives, on every path.
class UploadInFlight {
public:
    explicit UploadInFlight(QString userId) : userId(std::move(userId))
    {
        uploadsInFlight().insert(this->userId, ended);
    }
    ~UploadInFlight()
    {
        uploadsInFlight().remove(userId);
        // Those waiting go on from the event loop, not from inside the upload's end.
        QTimer::singleShot(0, [ended = ended] { ended->fire(); });
    }
    UploadInFlight(const UploadInFlight&) = delete;
    UploadInFlight& operator=(const UploadInFlight&) = delete;

private:
    QString userId;
    std::shared_ptr<detail::Event> ended = std::make_shared<detail::Event>();
};

QCoro::Task<OfflineRedeemSyncResult> upload(ApiService api, QString userId, Json snapshot)
{
    const Json stored = co_await OfflineCardService().getRedeemQueue(userId, OfflineCardService::ReadMode::Strict);
    QSet<QString> queued;
    for (const Json& entry : stored)
        queued.insert(OfflineRedeemQueueEntry::identity(entry));
    Json queue = Json::array();
    for (const Json& entry : snapshot) {
        if (entry.is_object() && queued.contains(OfflineRedeemQueueEntry::identity(entry)))
            queue.push_back(entry);
    }
    if (queue.empty())
        co_return OfflineRedeemSyncResult();
    Json answer = co_await api.syncOfflineCardRedeems(queue);
    co_return co_await applyOfflineRedeemAnswer(std::move(userId), std::move(queue), std::move(answer));
}

} // namespace

bool offlineRedeemUploadInFlight(const QString& userId) { return uploadsInFlight().contains(userId); }

QCoro::Task<void> offlineRedeemUploadEnded(QString userId)
{
    const std::shared_ptr<detail::Event> ended = uploadsInFlight().value(userId);
    if (ended)
        co_await ended->wait();
}

std::int64_t OfflineRedeemSyncResult::rejectedCount() const
{
    std::int64_t count = 0;
    for (const Json& outcome : outcomes) {
        if (!OfflineRedeemHistoryEntry::fromJson(outcome).isConfirmed())
            ++count;
    }
    return count;
}

QCoro::Task<void> downloadOfflineCardCopy(ApiService api, QString userId)
{
    OfflineCardCache copy = co_await api.getOfflineCardCache();
    co_await OfflineCardService().cacheCards(std::move(copy.cards), userId, std::move(copy.settings));
}

QCoro::Task<OfflineRedeemSyncResult> syncOfflineRedeemQueue(ApiService api, QString userId, Json queue)
{
    if (!queue.is_array() || queue.empty())
        co_return OfflineRedeemSyncResult();
    if (offlineRedeemUploadInFlight(userId)) {
        OfflineRedeemSyncResult running;
        running.alreadyRunning = true;
        co_return running;
    }
    const UploadInFlight inFlight(userId);
    co_return co_await upload(std::move(api), std::move(userId), std::move(queue));
}

QCoro::Task<OfflineRedeemSyncResult> applyOfflineRedeemAnswer(QString userId, Json uploaded, Json answer)
{
    OfflineRedeemSyncResult result;
    result.sentCount = uploaded.is_array() ? std::int64_t(uploaded.size()) : 0;
    result.answer = answer.is_object() ? std::move(answer) : Json::object();

    // Each result's barcode read once; an entry takes the first result of its barcode, so a later
    // result with the same barcode never replaces an earlier one in the index. The results stay
    // where they are, in the answer the result keeps.
    QHash<QString, const Json*> firstResult;
    if (const Json* list = json::find(result.answer, "results"); list && list->is_array()) {
        firstResult.reserve(qsizetype(list->size()));
        for (const Json& answered : *list) {
            if (!answered.is_object())
                continue;
            const QString barcode = barcodeText(answered);
            if (isAccepted(answered) && !barcode.isEmpty())
                result.acceptedBarcodes.insert(barcode);
            if (!firstResult.contains(barcode))
                firstResult.insert(barcode, &answered);
        }
    }

    const QString syncedAt = QString::fromStdString(isoLocal(Clock::now()));
    Json acknowledged = Json::array();
    Json rejected = Json::array();
    if (!uploaded.is_array())
        uploaded = Json::array();
    for (const Json& entry : uploaded) {
        if (!entry.is_object())
            continue;
        const QString barcode = barcodeText(entry);
        if (result.acceptedBarcodes.contains(barcode))
            acknowledged.push_back(entry);
        const auto answered = firstResult.constFind(barcode);
        if (answered == firstResult.constEnd())
            continue;
        const bool confirmed = isAccepted(**answered);
        Json outcome = OfflineRedeemHistoryEntry::fromQueueEntry(entry, confirmed,
                                                                 json::qtext(json::find(**answered, "message")), syncedAt);
        if (!confirmed)
            rejected.push_back(outcome);
        result.outcomes.push_back(std::move(outcome));
    }

    const OfflineCardService store;
    co_await store.acknowledgeRedeems(userId, std::move(acknowledged));
    co_await store.replaceRejectedRedeems(userId, std::move(rejected));
    // The history keeps its first entries only: those past them need not be copied into it.
    Json newest = Json::array();
    for (std::size_t i = 0; i < result.outcomes.size() && i < std::size_t(OfflineCardService::kHistoryLimit); ++i)
        newest.push_back(result.outcomes[i]);
    co_await store.appendSyncHistory(userId, std::move(newest));
    co_await store.removeCardsByBarcode(result.acceptedBarcodes, userId);
    co_return result;
}

} // namespace pelvora

#include "app/external_transfers/external_transfer_offline_service.h"

#include "app/api/api_service.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/crypto.h"
#include "app/base/uuid.h"
#include "app/core/error_message_service.h"
#include "app/platform/platform.h"

#include <algorithm>

namespace pelvora {

namespace {

QString clientRefOf(const Json& entry) { return json::qtext(json::find(entry, "clientRef")).value_or(QString()); }

QString now() { return QString::fromStdString(isoLocal(Clock::now())); }

} // namespace

KeyedSerialLock& ExternalTransferOfflineService::tails()
{
    static KeyedSerialLock lock;
    return lock;
}

QString ExternalTransferOfflineService::queueKey(const QString& accountId) { return queuePrefix + accountId; }

QString ExternalTransferOfflineService::snapshotKey(const QString& accountId, const QString& filterText)
{
    QString key = snapshotPrefix + accountId;
    if (!filterText.isEmpty())
        key += QLatin1Char('_') + QString::fromLatin1(crypto::base64UrlEncode(filterText.toUtf8(), crypto::Base64Padding::With));
    return key;
}

// ---- The queue ----

QCoro::Task<QList<Json>> ExternalTransferOfflineService::readQueue(QString accountId)
{
    const std::optional<QString> stored = co_await platform::Platform::secureStorage().read(queueKey(accountId));
    co_return queueFromStored(stored);
}

QCoro::Task<void> ExternalTransferOfflineService::writeQueue(QString accountId, QList<Json> entries)
{
    if (entries.isEmpty()) {
        co_await platform::Platform::secureStorage().remove(queueKey(accountId));
        co_return;
    }
    Json list = Json::array();
    for (Json& entry : entries)
        list.push_back(std::move(entry));
    co_await platform::Platform::secureStorage().write(queueKey(accountId), QString::fromStdString(json::compact(list)));
}

QCoro::Task<QList<Json>> ExternalTransferOfflineService::getPending(QString accountId)
{
    co_return co_await readQueue(std::move(accountId));
}

QCoro::Task<Json> ExternalTransferOfflineService::enqueue(Json transfer, QString accountId, std::optional<QString> clientRef)
{
    const QString given = clientRef.value_or(QString()).trimmed();
    const QString ref = given.isEmpty() ? uuid::v4() : given;
    Json payload = transfer.is_object() ? std::move(transfer) : Json::object();
    payload["clientRef"] = ref.toStdString();
    const Json entry{{"clientRef", ref.toStdString()},
                     {"localId", (QStringLiteral("local:") + ref).toStdString()},
                     {"payload", std::move(payload)},
                     {"queuedAt", now().toStdString()},
                     {"syncStatus", "pending"}};
    std::function<QCoro::Task<void>()> action = [accountId, entry] { return appendUnlocked(accountId, entry); };
    co_await tails().run<void>(accountId, std::move(action));
    co_return entry;
}

QCoro::Task<void> ExternalTransferOfflineService::appendUnlocked(QString accountId, Json entry)
{
    QList<Json> entries = co_await readQueue(accountId);
    const QString ref = clientRefOf(entry);
    for (const Json& queued : entries)
        if (clientRefOf(queued) == ref)
            co_return;
    entries.append(std::move(entry));
    co_await writeQueue(accountId, std::move(entries));
}

QCoro::Task<void> ExternalTransferOfflineService::deletePending(QString clientRef, QString accountId)
{
    std::function<QCoro::Task<void>()> action = [clientRef, accountId] { return deleteUnlocked(clientRef, accountId); };
    co_await tails().run<void>(accountId, std::move(action));
}

QCoro::Task<void> ExternalTransferOfflineService::deleteUnlocked(QString clientRef, QString accountId)
{
    QList<Json> entries = co_await readQueue(accountId);
    entries.removeIf([&](const Json& entry) { return clientRefOf(entry) == clientRef; });
    co_await writeQueue(accountId, std::move(entries));
}

QCoro::Task<int> ExternalTransferOfflineService::syncPending(std::shared_ptr<ApiService> api, QString accountId)
{
    std::function<QCoro::Task<int>()> action = [api, accountId] { return syncPendingUnlocked(api, accountId); };
    co_return co_await tails().run<int>(accountId, std::move(action));
}

QCoro::Task<int> ExternalTransferOfflineService::syncPendingUnlocked(std::shared_ptr<ApiService> api, QString accountId)
{
    const QList<Json> walk = co_await readQueue(accountId);
    int accepted = 0;
    for (const Json& entry : walk) {
        const QString ref = clientRefOf(entry);
        QString failure;
        try {
            const Json* payload = json::find(entry, "payload");
            if (!payload || !payload->is_object())
                throw std::runtime_error("The queued transfer has no body to send");
            co_await api->createExternalTransfer(*payload);
            QList<Json> entries = co_await readQueue(accountId);
            entries.removeIf([&](const Json& queued) { return clientRefOf(queued) == ref; });
            co_await writeQueue(accountId, std::move(entries));
            ++accepted;
            continue;
        } catch (...) {
            failure = ErrorValue(std::current_exception()).text();
        }
        co_await markFailed(accountId, ref, failure);
    }
    co_return accepted;
}

QCoro::Task<void> ExternalTransferOfflineService::markFailed(QString accountId, QString clientRef, QString error)
{
    QList<Json> entries = co_await readQueue(accountId);
    for (Json& entry : entries) {
        if (clientRefOf(entry) != clientRef)
            continue;
        entry["syncStatus"] = "failed";
        entry["lastSyncError"] = error.toStdString();
        entry["lastSyncAttemptAt"] = now().toStdString();
        co_await writeQueue(accountId, std::move(entries));
        co_return;
    }
}

// ---- Snapshots ----

ExternalTransferOfflineService::SplitReply ExternalTransferOfflineService::split(Json reply, const QList<Json>& queued)
{
    auto records = std::make_shared<QList<Json>>(queued);
    SplitReply made;
    made.first = records->size();
    const auto transfers = reply.find("transfers");
    if (transfers != reply.end() && transfers->is_array()) {
        Json::array_t& list = *transfers->get_ptr<Json::array_t*>();
        made.split = std::all_of(list.begin(), list.end(), [](const Json& transfer) { return transfer.is_object(); });
        records->reserve(records->size() + qsizetype(list.size()));
        for (Json& transfer : list)
            if (transfer.is_object())
                records->append(made.split ? std::move(transfer) : transfer);
        if (made.split)
            list.clear();
    }
    made.rest = std::make_shared<const Json>(std::move(reply));
    made.records = std::move(records);
    return made;
}

std::string ExternalTransferOfflineService::SplitReply::text() const
{
    if (!split)
        return json::compact(*rest);
    // Written member by member in the reply's order, the transfers from the records: the same
    // text as the whole reply's.
    std::string out = "{";
    for (auto member = rest->begin(); member != rest->end(); ++member) {
        if (out.size() > 1)
            out += ',';
        json::appendCompact(out, Json(member.key()));
        out += ':';
        if (member.key() != "transfers") {
            json::appendCompact(out, member.value());
            continue;
        }
        out += '[';
        for (qsizetype i = first; i < records->size(); ++i) {
            if (i > first)
                out += ',';
            json::appendCompact(out, records->at(i));
        }
        out += ']';
    }
    out += '}';
    return out;
}

QCoro::Task<std::optional<Json>> ExternalTransferOfflineService::getSnapshot(QString accountId, QString filterText)
{
    const std::optional<QString> stored =
        co_await platform::Platform::secureStorage().read(snapshotKey(accountId, filterText));
    co_return snapshotFromStored(stored);
}

QCoro::Task<void> ExternalTransferOfflineService::saveSnapshot(QString accountId, Json reply, QString filterText)
{
    co_await saveSnapshot(std::move(accountId), std::make_shared<const Json>(std::move(reply)), std::move(filterText));
}

QCoro::Task<void> ExternalTransferOfflineService::saveSnapshot(QString accountId, std::shared_ptr<const Json> reply,
                                                               QString filterText)
{
    // The reply is only read, and the caller's copy stays alive until the text is made.
    const auto compact = [reply] { return QString::fromStdString(json::compact(*reply)); };
    const QString text = co_await onWorkerThread(compact);
    co_await platform::Platform::secureStorage().write(snapshotKey(accountId, filterText), text);
}

QCoro::Task<void> ExternalTransferOfflineService::saveSnapshot(QString accountId, SplitReply reply, QString filterText)
{
    // The records are never changed and the caller keeps them alive until the text is made.
    const auto compact = [reply] { return QString::fromStdString(reply.text()); };
    const QString text = co_await onWorkerThread(compact);
    co_await platform::Platform::secureStorage().write(snapshotKey(accountId, filterText), text);
}

} // namespace pelvora

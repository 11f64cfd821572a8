#include "app/debtbook/debt_book_service.h"

#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/base/keyed_serial_lock.h"
#include "app/base/uuid.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/platform/platform.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <cmath>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace pelvora {
namespace {

using platform::Platform;

const QString kLocalPrefix = QStringLiteral("local:");

// ---- storage ----------------------------------------------------------------------------------

const EncryptedValueCodec& codec() { return DebtBookService::storedCodec(); }

QString snapshotKey(const QString& userId) { return DebtBookService::kSnapshotPrefix + userId; }
QString queueKey(const QString& userId) { return DebtBookService::kQueuePrefix + userId; }

// A value whose key cannot be had now: a lenient read gives it as empty, a strict one fails with
// StoredValueUnavailable. A change or a synchronisation reads strictly and so writes nothing then,
// and a keyring that fails one call never costs the queued changes.
enum class Read { Lenient, Strict };

QCoro::Task<Json> decodeStored(std::optional<QString> stored, bool isList)
{
    if (isList)
        co_return co_await codec().decodeList(stored);
    co_return co_await codec().decodeObject(stored);
}

QCoro::Task<Json> readStored(QString key, Read strictness, bool isList)
{
    const std::optional<QString> stored = Platform::preferences().getString(key);
    if (strictness == Read::Strict)
        co_return co_await decodeStored(stored, isList);
    Json value = isList ? Json::array() : Json::object();
    try {
        value = co_await decodeStored(stored, isList);
    } catch (const StoredValueUnavailable&) {
    }
    co_return value;
}

QCoro::Task<Json> readStoredBook(QString userId, Read strictness)
{
    return readStored(snapshotKey(userId), strictness, false);
}

QCoro::Task<Json> readQueue(QString userId, Read strictness)
{
    return readStored(queueKey(userId), strictness, true);
}

// The preferences are set only once every envelope exists, and together, so a failed write leaves
// the old values and a crash never leaves the queue and the book apart.
QCoro::Task<platform::StringWrite> encoded(QString key, Json value)
{
    // The project's one compact writer, so reals inside the cipher text follow the number rule.
    QByteArray text = co_await codec().encodeCompactBytes(json::compact(value));
    co_return platform::StringWrite{std::move(key), std::nullopt, std::move(text)};
}

// An empty queue is no key at all.
QCoro::Task<platform::StringWrite> encodedQueue(QString userId, Json queue)
{
    if (queue.empty())
        co_return platform::StringWrite{queueKey(userId), std::nullopt};
    co_return co_await encoded(queueKey(userId), std::move(queue));
}

// ---- small readers ----------------------------------------------------------------------------

std::string nowText() { return isoLocal(Clock::now()); }

QString textOf(const Json& map, const char* key) { return json::qtext(json::find(map, key)).value_or(QString()); }

std::string utf8(const QString& text) { return text.toStdString(); }

// Amounts are numbers; a number sent as text is read too, anything else counts 0.
std::optional<double> numberOf(const Json& map, const char* key) { return json::toDouble(json::find(map, key)); }

// An id the service gave (not empty, not made on this device).
bool isServiceId(const QString& id) { return !id.isEmpty() && !id.startsWith(kLocalPrefix); }

// A book of this many records or more is shaped, written out and rebuilt on a worker: its records
// are copied, compared and freed there, not while the window waits. A short one stays on the
// calling thread, where it costs less than the trip.
constexpr std::size_t kWorkerFrom = 500;

std::size_t recordsOf(const Json& map) { return DebtBookService::recordsOf(map); }

template <typename Work>
QCoro::Task<std::invoke_result_t<Work&>> onWorkerWhen(bool offThread, Work work)
{
    if (!offThread)
        co_return work();
    co_return co_await onWorkerThread(std::move(work));
}

// The value a JSON text cannot hold: nothing is queued or stored with one.
bool holdsNonFinite(const Json& value)
{
    if (value.is_number_float())
        return !std::isfinite(value.get<double>());
    if (value.is_structured()) {
        for (const Json& element : value) {
            if (holdsNonFinite(element))
                return true;
        }
    }
    return false;
}

// ---- the book ---------------------------------------------------------------------------------

QCoro::Task<Json> readBook(QString userId, Read strictness)
{
    Json stored = co_await readStoredBook(std::move(userId), strictness);
    const bool isLong = recordsOf(stored) >= kWorkerFrom;
    auto shape = [stored = std::move(stored)]() mutable { return DebtBookService::bookFromStored(std::move(stored)); };
    co_return co_await onWorkerWhen(isLong, std::move(shape));
}

// The compact text of the stored form of the book, its lists moved out of `snapshot`.
std::string storedBookText(Json snapshot, const std::string& now)
{
    Json book = Json::object();
    book["customers"] = DebtBookService::takeObjects(snapshot, "customers");
    book["entries"] = DebtBookService::takeObjects(snapshot, "entries");
    const Json* summary = json::find(snapshot, "summary");
    book["summary"] = summary && summary->is_object() ? *summary : Json::object();
    const Json* syncedAt = json::find(snapshot, "syncedAt");
    book["syncedAt"] = json::hasValue(syncedAt) ? *syncedAt : Json(now);
    // The project's one compact writer, so reals inside the cipher text follow the number rule.
    return json::compact(book);
}

QCoro::Task<platform::StringWrite> encodedBook(QString userId, Json snapshot)
{
    const bool isLong = recordsOf(snapshot) >= kWorkerFrom;
    auto write = [snapshot = std::move(snapshot), now = nowText()]() mutable { return storedBookText(std::move(snapshot), now); };
    std::string text = co_await onWorkerWhen(isLong, std::move(write));
    QByteArray sealed = co_await codec().encodeCompactBytes(std::move(text));
    co_return platform::StringWrite{snapshotKey(userId), std::nullopt, std::move(sealed)};
}

QCoro::Task<void> storeBook(QString userId, Json snapshot)
{
    std::vector<platform::StringWrite> writes;
    writes.push_back(co_await encodedBook(std::move(userId), std::move(snapshot)));
    co_await Platform::preferences().setStringsOffThread(std::move(writes));
}

// The places of a customer's entries, in the entries' order: those naming it by its id and those
// naming it by its local reference (entryBelongsToCustomer's two names), from entries grouped by
// the customer they name.
std::vector<std::size_t> entriesOf(const Json& customer, const QHash<QString, std::vector<std::size_t>>& byOwner)
{
    static const std::vector<std::size_t> none;
    const auto placesOf = [&byOwner](const QString& owner) -> const std::vector<std::size_t>& {
        const auto found = byOwner.constFind(owner);
        return found == byOwner.constEnd() ? none : *found;
    };
    const QString id = textOf(customer, "id");
    const QString local = kLocalPrefix + textOf(customer, "clientRef");
    const std::vector<std::size_t>& byId = placesOf(id);
    if (local == id)
        return byId;
    const std::vector<std::size_t>& byLocal = placesOf(local);
    std::vector<std::size_t> places;
    places.reserve(byId.size() + byLocal.size());
    std::merge(byId.begin(), byId.end(), byLocal.begin(), byLocal.end(), std::back_inserter(places));
    return places;
}

// Every customer's totals from the entries held, debtors first, newest activity first. The entries
// are grouped by their customer first, so a book of thousands of both costs their sum, not their
// product.
Json rebuilt(Json customers, Json entries, const std::string& now)
{
    QHash<QString, std::vector<std::size_t>> byOwner;
    for (std::size_t at = 0; at < entries.size(); ++at)
        byOwner[textOf(entries[at], "customerId")].push_back(at);
    for (Json& customer : customers) {
        double debt = 0;
        double paid = 0;
        std::optional<QString> newest;
        for (const std::size_t at : entriesOf(customer, byOwner)) {
            const Json& entry = entries[at];
            const QString type = textOf(entry, "type");
            const double amount = numberOf(entry, "amount").value_or(0.0);
            if (type == u"debt")
                debt += amount;
            else if (type == u"payment")
                paid += amount;
            const QString occurredAt = textOf(entry, "occurredAt");
            if (!newest || occurredAt > *newest)
                newest = occurredAt;
        }
        customer["totalDebt"] = debt;
        customer["totalPaid"] = paid;
        customer["balance"] = debt - paid;
        customer["remainingAmount"] = debt - paid;
        if (newest && !newest->isEmpty())
            customer["lastEntryAt"] = utf8(*newest);
        customer["updatedAt"] = now;
    }

    // Sorted by keys read once per customer, not once per comparison.
    struct Place {
        bool owes;
        QString lastEntryAt;
        std::size_t at;
    };
    std::vector<Place> order;
    order.reserve(customers.size());
    for (std::size_t at = 0; at < customers.size(); ++at)
        order.push_back({numberOf(customers[at], "balance").value_or(0.0) > 0, textOf(customers[at], "lastEntryAt"), at});
    std::stable_sort(order.begin(), order.end(), [](const Place& a, const Place& b) {
        if (a.owes != b.owes)
            return a.owes;
        return a.lastEntryAt > b.lastEntryAt;
    });

    Json sorted = Json::array();
    std::int64_t open = 0;
    double totalDebt = 0;
    double totalPaid = 0;
    for (const Place& place : order) {
        Json& customer = customers[place.at];
        if (DebtBookService::remainingAmount(customer) > 0)
            ++open;
        totalDebt += numberOf(customer, "totalDebt").value_or(0.0);
        totalPaid += numberOf(customer, "totalPaid").value_or(0.0);
        sorted.push_back(std::move(customer));
    }
    Json summary = Json::object();
    summary["customersCount"] = std::int64_t(sorted.size());
    summary["openCustomersCount"] = open;
    summary["totalDebt"] = totalDebt;
    summary["totalPaid"] = totalPaid;
    summary["totalBalance"] = totalDebt - totalPaid;
    summary["totalRemainingAmount"] = totalDebt - totalPaid;

    Json book = Json::object();
    book["customers"] = std::move(sorted);
    book["entries"] = std::move(entries);
    book["summary"] = std::move(summary);
    book["syncedAt"] = now;
    return book;
}

// ---- the queue --------------------------------------------------------------------------------

Json operationHead(const char* entity, const char* type)
{
    Json operation = Json::object();
    operation["opId"] = utf8(uuid::v4());
    operation["entity"] = entity;
    operation["type"] = type;
    return operation;
}

// The parts of one local edit: the lists it changed and the operation it queues.
struct Edit {
    Json customers;
    Json entries;
    Json operation;
    Json result;
};

// Runs inside the user's turn (it does not take the lock again). The operation is queued in the
// same write as the book that shows it.
QCoro::Task<Json> commit(QString userId, Edit edit)
{
    if (holdsNonFinite(edit.operation))
        throw std::invalid_argument("a debt-book operation holds a number that is not finite");
    Json queue = co_await readQueue(userId, Read::Strict);
    queue.push_back(std::move(edit.operation));
    std::vector<platform::StringWrite> writes;
    writes.push_back(co_await encodedQueue(userId, std::move(queue)));
    const bool isLong = edit.customers.size() + edit.entries.size() >= kWorkerFrom;
    auto rebuild = [customers = std::move(edit.customers), entries = std::move(edit.entries), now = nowText()]() mutable {
        return rebuilt(std::move(customers), std::move(entries), now);
    };
    Json book = co_await onWorkerWhen(isLong, std::move(rebuild));
    writes.push_back(co_await encodedBook(std::move(userId), std::move(book)));
    co_await Platform::preferences().setStringsOffThread(std::move(writes));
    co_return std::move(edit.result);
}

QCoro::Task<Edit> startEdit(QString userId)
{
    Json book = co_await readBook(std::move(userId), Read::Strict);
    co_return Edit{std::move(book["customers"]), std::move(book["entries"]), Json(), Json()};
}

Json::iterator findMatch(Json& list, const QString& ref)
{
    return std::find_if(list.begin(), list.end(), [&](const Json& record) {
        return DebtBookService::matchesRef(record, ref);
    });
}

Json::iterator requireMatch(Json& list, const QString& ref, const QString& notFound)
{
    const auto found = findMatch(list, ref);
    if (found == list.end())
        throw DebtBookRecordNotFound(notFound);
    return found;
}

// Puts the text under `key` when `when` holds for it.
void putIf(Json& operation, const char* key, const QString& value, bool (*when)(const QString&))
{
    if (when(value))
        operation[key] = utf8(value);
}

bool notEmpty(const QString& text) { return !text.isEmpty(); }

// ---- the edits, each run in the user's turn ---------------------------------------------------

QCoro::Task<Json> upsertCustomerNow(QString userId, std::optional<QString> ref, QString fullName, QString phone,
                                    QString notes)
{
    Edit edit = co_await startEdit(userId);
    const std::string now = nowText();

    const auto found = ref ? findMatch(edit.customers, *ref) : edit.customers.end();
    const bool exists = found != edit.customers.end();
    const Json previous = exists ? *found : Json::object();

    QString clientRef = textOf(previous, "clientRef");
    if (clientRef.isEmpty())
        clientRef = ref && ref->startsWith(kLocalPrefix) ? ref->mid(kLocalPrefix.size()) : uuid::v4();
    const QString idText = textOf(previous, "id");
    const Json id = idText.isEmpty() ? Json(utf8(kLocalPrefix + clientRef)) : previous.at("id");
    const double remaining = DebtBookService::remainingAmount(previous);

    Json record = Json::object();
    record["id"] = id;
    record["clientRef"] = utf8(clientRef);
    record["fullName"] = utf8(fullName.trimmed());
    record["phone"] = utf8(phone.trimmed());
    record["notes"] = utf8(notes.trimmed());
    record["totalDebt"] = numberOf(previous, "totalDebt").value_or(0.0);
    record["totalPaid"] = numberOf(previous, "totalPaid").value_or(0.0);
    record["balance"] = remaining;
    record["remainingAmount"] = remaining;
    if (const Json* lastEntryAt = json::find(previous, "lastEntryAt"))
        record["lastEntryAt"] = *lastEntryAt;
    const Json* createdAt = json::find(previous, "createdAt");
    record["createdAt"] = createdAt ? *createdAt : Json(now);
    record["updatedAt"] = now;
    if (exists)
        *found = record;
    else
        edit.customers.push_back(record);

    Json operation = operationHead("customer", "upsert");
    operation["clientRef"] = utf8(clientRef);
    putIf(operation, "serverId", json::qtext(id), isServiceId);
    operation["fullName"] = record["fullName"];
    operation["phone"] = record["phone"];
    operation["notes"] = record["notes"];
    operation["updatedAt"] = now;
    edit.operation = std::move(operation);
    edit.result = std::move(record);
    co_return co_await commit(std::move(userId), std::move(edit));
}

QCoro::Task<void> deleteCustomerNow(QString userId, QString ref)
{
    Edit edit = co_await startEdit(userId);
    const auto found = requireMatch(edit.customers, ref, DebtBookService::kCustomerNotFound);
    const Json customer = *found;
    edit.customers.erase(found);

    Json kept = Json::array();
    for (Json& entry : edit.entries) {
        if (!DebtBookService::entryBelongsToCustomer(entry, customer))
            kept.push_back(std::move(entry));
    }
    edit.entries = std::move(kept);

    Json operation = operationHead("customer", "delete");
    putIf(operation, "clientRef", textOf(customer, "clientRef"), notEmpty);
    putIf(operation, "serverId", textOf(customer, "id"), isServiceId);
    edit.operation = std::move(operation);
    co_await commit(std::move(userId), std::move(edit));
}

QCoro::Task<Json> addEntryNow(QString userId, QString customerRef, QString entryType, QString note, double amount)
{
    Edit edit = co_await startEdit(userId);
    const std::string now = nowText();
    const auto found = requireMatch(edit.customers, customerRef, DebtBookService::kCustomerNotFound);
    const QString customerId = textOf(*found, "id");
    const QString customerClientRef = textOf(*found, "clientRef");

    const QString clientRef = uuid::v4();
    Json entry = Json::object();
    entry["id"] = utf8(kLocalPrefix + clientRef);
    entry["clientRef"] = utf8(clientRef);
    entry["customerId"] = utf8(isServiceId(customerId) ? customerId : kLocalPrefix + customerClientRef);
    entry["type"] = utf8(entryType);
    entry["amount"] = amount;
    entry["note"] = utf8(note.trimmed());
    entry["occurredAt"] = now;
    entry["createdAt"] = now;
    entry["updatedAt"] = now;
    entry["metadata"] = Json{{"source", "offline_local"}};
    edit.entries.insert(edit.entries.begin(), entry);

    Json operation = operationHead("entry", "create");
    operation["clientRef"] = utf8(clientRef);
    putIf(operation, "customerId", customerId, isServiceId);
    putIf(operation, "customerClientRef", customerClientRef, notEmpty);
    operation["entryType"] = utf8(entryType);
    operation["amount"] = amount;
    operation["note"] = entry["note"];
    operation["occurredAt"] = now;
    edit.operation = std::move(operation);
    edit.result = std::move(entry);
    co_return co_await commit(std::move(userId), std::move(edit));
}

QCoro::Task<Json> updateEntryNow(QString userId, QString entryRef, QString entryType, QString note, double amount)
{
    Edit edit = co_await startEdit(userId);
    const std::string now = nowText();
    const auto found = requireMatch(edit.entries, entryRef, DebtBookService::kEntryNotFound);

    // A missing client reference is made for the operation only; the entry keeps none.
    QString clientRef = textOf(*found, "clientRef");
    if (clientRef.isEmpty())
        clientRef = uuid::v4();
    const QString id = textOf(*found, "id");
    Json entry = *found;
    entry["type"] = utf8(entryType);
    entry["amount"] = amount;
    entry["note"] = utf8(note.trimmed());
    entry["occurredAt"] = now;
    entry["updatedAt"] = now;
    *found = entry;

    Json operation = operationHead("entry", "update");
    operation["clientRef"] = utf8(clientRef);
    putIf(operation, "serverId", id, isServiceId);
    operation["entryType"] = utf8(entryType);
    operation["amount"] = amount;
    operation["note"] = entry["note"];
    operation["occurredAt"] = now;
    edit.operation = std::move(operation);
    edit.result = std::move(entry);
    co_return co_await commit(std::move(userId), std::move(edit));
}

QCoro::Task<void> deleteEntryNow(QString userId, QString entryRef)
{
    Edit edit = co_await startEdit(userId);
    const auto found = requireMatch(edit.entries, entryRef, DebtBookService::kEntryNotFound);
    const Json entry = *found;
    edit.entries.erase(found);

    Json operation = operationHead("entry", "delete");
    putIf(operation, "clientRef", textOf(entry, "clientRef"), notEmpty);
    putIf(operation, "serverId", textOf(entry, "id"), isServiceId);
    putIf(operation, "customerId", textOf(entry, "customerId"), isServiceId);
    edit.operation = std::move(operation);
    co_await commit(std::move(userId), std::move(edit));
}

// ---- synchronisation --------------------------------------------------------------------------

QSet<QString> acknowledgedIds(const Json& answer)
{
    QSet<QString> ids;
    const Json* applied = json::find(answer, "applied");
    if (!json::hasValue(applied))
        return ids;
    if (!applied->is_array())
        throw ResponseTypeError("TypeError: the debt-book answer's applied is not a list");
    for (const Json& element : *applied) {
        if (!element.is_object())
            continue;
        const QString opId = textOf(element, "opId");
        if (!opId.isEmpty())
            ids.insert(opId);
    }
    return ids;
}

// The queue may have grown while the request ran: only acknowledged operations leave it, and the
// service's book is taken only when nothing is left and the stored book is still the one marked
// before the request (a run that began later and answered first stored a newer book).
QCoro::Task<void> settleSync(QString userId, StoredRowMark before, QSet<QString> acknowledged, Json answer)
{
    const Json queue = co_await readQueue(userId, Read::Strict);
    Json kept = Json::array();
    for (const Json& operation : queue) {
        if (!acknowledged.contains(textOf(operation, "opId")))
            kept.push_back(operation);
    }
    std::vector<platform::StringWrite> writes;
    if (!acknowledged.isEmpty())
        writes.push_back(co_await encodedQueue(userId, kept));
    if (kept.empty() && StoredRowMark::of(snapshotKey(userId)) == before)
        writes.push_back(co_await encodedBook(std::move(userId), std::move(answer)));
    co_await Platform::preferences().setStringsOffThread(std::move(writes));
}

// The service's book replaces the local one only when nothing local happened since the request
// began: the queue is empty and the stored book is still the one marked before the request.
// Otherwise the local book stays, and the next synchronisation brings the service's.
QCoro::Task<void> takeServiceBook(QString userId, StoredRowMark before, Json answer)
{
    const Json queue = co_await readQueue(userId, Read::Strict);
    if (!queue.empty() || StoredRowMark::of(snapshotKey(userId)) != before)
        co_return;
    co_await storeBook(std::move(userId), std::move(answer));
}

template <typename T>
QCoro::Task<T> inTurn(const QString& userId, std::function<QCoro::Task<T>()> action)
{
    return DebtBookService::queueTails().run<T>(userId, std::move(action));
}

QCoro::Task<void> refreshNow(ApiService api, QString userId)
{
    const StoredRowMark before = StoredRowMark::of(snapshotKey(userId));
    Json answer = co_await api.getDebtBookSnapshot();
    // Held once and handed on: a long book is not copied into the turn and again into its call.
    auto held = std::make_shared<Json>(std::move(answer));
    std::function<QCoro::Task<void>()> take = [userId, before, held] {
        return takeServiceBook(userId, before, std::move(*held));
    };
    co_await inTurn<void>(userId, std::move(take));
}

QCoro::Task<void> syncNow(ApiService api, QString userId)
{
    Json operations = co_await readQueue(userId, Read::Strict);
    if (operations.empty()) {
        co_await refreshNow(std::move(api), std::move(userId));
        co_return;
    }
    const StoredRowMark before = StoredRowMark::of(snapshotKey(userId));
    Json answer = co_await api.syncDebtBook(std::move(operations));
    QSet<QString> acknowledged = acknowledgedIds(answer);
    auto held = std::make_shared<Json>(std::move(answer));
    std::function<QCoro::Task<void>()> settle = [userId, before, acknowledged, held] {
        return settleSync(userId, before, acknowledged, std::move(*held));
    };
    co_await inTurn<void>(userId, std::move(settle));
}

// What a screen shows. Read strictly, so that a book that cannot be read now
// (its key cannot be had, the preferences store failed the read) is told from an empty one rather
// than shown as one.
QCoro::Task<DebtBookService::BookAndQueue> readShown(QString userId)
{
    DebtBookService::BookAndQueue read;
    try {
        read.book = co_await readBook(userId, Read::Strict);
        read.queue = co_await readQueue(userId, Read::Strict);
    } catch (const StoredValueUnavailable&) {
        read.unavailable = true;
    } catch (const platform::PreferencesError&) {
        read.unavailable = true;
    }
    if (read.unavailable) {
        read.book = DebtBookService::bookFromStored(Json::object());
        read.queue = Json::array();
    }
    co_return read;
}

} // namespace

DebtBookRecordNotFound::DebtBookRecordNotFound(const QString& message) : std::runtime_error(message.toStdString()) {}

KeyedSerialLock& DebtBookService::queueTails()
{
    static KeyedSerialLock lock;
    return lock;
}

bool DebtBookService::matchesRef(const Json& record, const QString& ref)
{
    if (ref.isEmpty() || !record.is_object())
        return false;
    const QString clientRef = textOf(record, "clientRef");
    return ref == textOf(record, "id") || ref == clientRef || ref == kLocalPrefix + clientRef;
}

bool DebtBookService::entryBelongsToCustomer(const Json& entry, const Json& customer)
{
    const QString owner = textOf(entry, "customerId");
    return owner == textOf(customer, "id") || owner == kLocalPrefix + textOf(customer, "clientRef");
}

QString DebtBookService::referenceOf(const Json& record)
{
    const QString id = textOf(record, "id");
    return id.isEmpty() ? textOf(record, "clientRef") : id;
}

QCoro::Task<DebtBookSnapshot> DebtBookService::getSnapshot(QString userId) const
{
    return readBook(std::move(userId), Read::Lenient);
}

QCoro::Task<Json> DebtBookService::getPendingOperations(QString userId) const
{
    return readQueue(std::move(userId), Read::Lenient);
}

QCoro::Task<DebtBookService::BookAndQueue> DebtBookService::getSnapshotAndQueue(QString userId) const
{
    return readShown(std::move(userId));
}

QCoro::Task<void> DebtBookService::replaceSnapshot(QString userId, Json snapshot) const
{
    return inTurn<void>(userId, [userId, snapshot] { return storeBook(userId, snapshot); });
}

QCoro::Task<DebtBookSnapshot> DebtBookService::refreshFromServer(ApiService api, QString userId) const
{
    co_await refreshNow(std::move(api), userId);
    co_return co_await readBook(userId, Read::Lenient);
}

QCoro::Task<DebtBookService::BookAndQueue> DebtBookService::syncPending(ApiService api, QString userId) const
{
    co_await syncNow(std::move(api), userId);
    co_return co_await readShown(userId);
}

QCoro::Task<DebtBookCustomer> DebtBookService::upsertCustomerLocally(QString userId, std::optional<QString> customerRef,
                                                                     QString fullName, QString phone,
                                                                     QString notes) const
{
    return inTurn<Json>(userId, [=] { return upsertCustomerNow(userId, customerRef, fullName, phone, notes); });
}

QCoro::Task<void> DebtBookService::deleteCustomerLocally(QString userId, QString customerRef) const
{
    return inTurn<void>(userId, [=] { return deleteCustomerNow(userId, customerRef); });
}

QCoro::Task<DebtBookEntry> DebtBookService::addEntryLocally(QString userId, QString customerRef, QString entryType,
                                                            QString note, double amount) const
{
    return inTurn<Json>(userId, [=] { return addEntryNow(userId, customerRef, entryType, note, amount); });
}

QCoro::Task<DebtBookEntry> DebtBookService::updateEntryLocally(QString userId, QString entryRef, QString entryType,
                                                               QString note, double amount) const
{
    return inTurn<Json>(userId, [=] { return updateEntryNow(userId, entryRef, entryType, note, amount); });
}

QCoro::Task<void> DebtBookService::deleteEntryLocally(QString userId, QString entryRef) const
{
    return inTurn<void>(userId, [=] { return deleteEntryNow(userId, entryRef); });
}

} // namespace pelvora

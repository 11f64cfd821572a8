/*
 * Works out the order in which queued store operations are sent and replays a queue over a
 * confirmed snapshot in that same order. Each operation is first reduced to a key of priority,
 * queue number and creation time; an index list is merge-sorted by those keys, and the sorted copy
 * is then applied one operation at a time. Sending and replaying share this one order, so a change
 * to the priorities or the comparison affects both.
 */
#include "app/store/service/store_management_service.h"

#include "app/base/iso_time.h"
#include "app/store/service/store_fields.h"
#include "app/store/service/store_local_rules.h"

#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The order queued store operations are sent and replayed in. Apart from the requests, so that it
// can be tried on any queue alone.

namespace pelvora {
namespace {

using store_fields::isTrue;
using store_fields::textOf;

struct OrderKey {
    int priority = 9;
    std::optional<std::int64_t> sequence;
    TimePoint createdAt;
};

TimePoint createdAtOf(const Json& operation)
{
    const Json* created = json::find(operation, "createdAt");
    // occurredAt is consulted only when there is no createdAt member. A createdAt that is there
    // but does not parse goes straight to the 1970 fallback, which sorts the operation ahead of
    // later-dated ones of its priority.
    const Json* value = created ? created : json::find(operation, "occurredAt");
    if (json::hasValue(value)) {
        if (const std::optional<DateTime> parsed = parseIso(json::text(*value)))
            return parsed->time;
    }
    // The start of 1970 in local time.
    return parseIso(std::string_view("1970-01-01T00:00:00"))->time;
}

OrderKey orderKey(const Json& operation)
{
    OrderKey key;
    key.priority = StoreManagementService::syncPriority(operation);
    const Json* sequence = json::find(operation, "queueSequence");
    // A queueSequence stored as text counts as absent, so the creation time decides for that
    // operation.
    if (sequence && sequence->is_number())
        key.sequence = json::toInt(*sequence);
    key.createdAt = createdAtOf(operation);
    return key;
}

// Within one priority, sequences 4 and 7 decide whatever the times say, while 4 against a missing
// sequence is decided by the times. Zero is a tie.
int compareKeys(const OrderKey& a, const OrderKey& b)
{
    if (a.priority != b.priority)
        return a.priority < b.priority ? -1 : 1;
    if (a.sequence && b.sequence && *a.sequence != *b.sequence)
        return *a.sequence < *b.sequence ? -1 : 1;
    if (a.createdAt != b.createdAt)
        return a.createdAt < b.createdAt ? -1 : 1;
    return 0;
}

// A merge sort that only ever asks the comparison, so an order that is not transitive (sequence
// numbers compared only when both have one) still gives some order, never undefined behaviour.
void mergeSort(std::vector<size_t>& order, const std::vector<OrderKey>& keys, size_t begin, size_t end,
               std::vector<size_t>& scratch)
{
    if (end - begin < 2)
        return;
    const size_t middle = begin + (end - begin) / 2;
    mergeSort(order, keys, begin, middle, scratch);
    mergeSort(order, keys, middle, end, scratch);
    size_t left = begin;
    size_t right = middle;
    size_t out = begin;
    // The right half gives its element only when it is strictly smaller, so operations that tie
    // keep their queue order.
    while (left < middle && right < end)
        scratch[out++] = compareKeys(keys[order[right]], keys[order[left]]) < 0 ? order[right++] : order[left++];
    while (left < middle)
        scratch[out++] = order[left++];
    while (right < end)
        scratch[out++] = order[right++];
    // The merge one level up reads its halves from `order`, so the merged range has to be copied
    // back before returning.
    std::copy(scratch.begin() + qsizetype(begin), scratch.begin() + qsizetype(end), order.begin() + qsizetype(begin));
}

} // namespace

// Lower goes first. A product (1) and a party (4) thus precede an invoice (5 or 6) even when they
// were queued after it.
int StoreManagementService::syncPriority(const Json& operation)
{
    const std::string entity = textOf(operation, "entity");
    const std::string action = textOf(operation, "action");
    if (entity == "workspace")
        return 0;
    if (entity == "product")
        return 1;
    if (entity == "warehouse")
        return 2;
    if (entity == "payment_method")
        return 3;
    if (entity == "party")
        return 4;
    // A deferred adjustment gets 8 and so follows invoices and transfers; any other gets 5.
    if (entity == "stock_adjustment")
        return isTrue(operation, "deferUntilNoPendingInvoices") ? 8 : 5;
    if (entity == "maintenance" && action == "create")
        return 5;
    if (entity == "invoice")
        return textOf(operation, "invoiceType") == "purchase" ? 5 : 6;
    if (entity == "transfer")
        return 7;
    // Has to stand before the general maintenance test below, which would give 8. A repair's steps
    // thus run create 5, other updates 8, finalize 10, delivered 11.
    if (entity == "maintenance" && action == "update" && textOf(operation, "status") == "delivered")
        return 11;
    if (entity == "maintenance" && action == "finalize")
        return 10;
    if (entity == "maintenance")
        return 8;
    return 9;
}

int StoreManagementService::syncPriorityCompare(const Json& a, const Json& b)
{
    return compareKeys(orderKey(a), orderKey(b));
}

std::vector<size_t> StoreManagementService::syncOrder(const Json& operations)
{
    // Keys are made once per operation, so the sort does not parse dates again at each comparison.
    std::vector<OrderKey> keys;
    keys.reserve(operations.size());
    for (const Json& operation : operations)
        keys.push_back(orderKey(operation));
    std::vector<size_t> order(keys.size());
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::vector<size_t> scratch(order.size());
    mergeSort(order, keys, 0, order.size(), scratch);
    return order;
}

Json StoreManagementService::sortedForSync(const Json& operations)
{
    const Json list = StoreLocalRules::list(operations);
    Json sorted = Json::array();
    // The indexes belong to `list`, not to `operations`, so both the sort and the lookup must use
    // `list`.
    for (const size_t i : syncOrder(list))
        sorted.push_back(list[i]);
    return sorted;
}

StoreManagementService::Replay StoreManagementService::replayReporting(const Json& confirmed, const Json& operations)
{
    Replay replay;
    replay.snapshot = confirmed.is_object() ? confirmed : Json::object();
    for (const Json& operation : sortedForSync(operations)) {
        // An operation awaiting approval is neither shown in the snapshot nor reported as refused.
        if (isTrue(operation, "requiresServerApproval"))
            continue;
        // A refused operation leaves the snapshot as it was (the rules undo their own changes).
        try {
            StoreLocalRules::applyLocalOperationInPlace(replay.snapshot, operation);
        } catch (const StoreStateError& error) {
            replay.refused.push_back(Refusal{operation, error.message()});
        } catch (const std::exception& error) {
            replay.refused.push_back(Refusal{operation, QString::fromUtf8(error.what())});
        }
    }
    return replay;
}

Json StoreManagementService::replayPendingOperations(const Json& confirmed, const Json& operations)
{
    return replayReporting(confirmed, operations).snapshot;
}

} // namespace pelvora

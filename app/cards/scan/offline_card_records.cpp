/*
 * Converts the offline card records to JSON and back. Reading is lenient: an absent member becomes
 * none, an empty text or a default, and a number of the wrong type counts as absent.
 * OfflineCardSettings works differently from the other records, keeping the JSON object itself and
 * reading a value from it on each call. A queue entry's JSON is also the base of a history entry,
 * so the history reader hands the shared members to the queue reader.
 */
#include "app/cards/scan/offline_card_records.h"

namespace pelvora {
namespace {

std::string utf8(const QString& text) { return text.toStdString(); }

// None is written as an explicit null, so the key is still present; memberText() reads null and
// absent alike as none.
Json optionalText(const std::optional<QString>& text) { return text ? Json(utf8(*text)) : Json(nullptr); }

// The member's text form; absent or null give none.
std::optional<QString> memberText(const Json& map, const char* key) { return json::qtext(json::find(map, key)); }

QString memberTextOrEmpty(const Json& map, const char* key) { return memberText(map, key).value_or(QString()); }

// The stored numbers are JSON numbers; a text is not read as one.
std::optional<double> memberNumber(const Json& map, const char* key)
{
    const Json* value = json::find(map, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

std::optional<std::int64_t> memberWholeNumber(const Json& map, const char* key)
{
    const Json* value = json::find(map, key);
    if (!value || !value->is_number())
        return std::nullopt;
    return json::toInt(*value);
}

} // namespace

// ---- OfflineCardSettings ----------------------------------------------------------------------

OfflineCardSettings OfflineCardSettings::withDefaults(const Json& stored)
{
    // Anything but an object counts as empty, which leaves just the defaults.
    const Json source = stored.is_object() ? stored : Json::object();
    OfflineCardSettings settings;
    settings.values["maxPendingAmount"] = memberNumber(source, "maxPendingAmount").value_or(kDefaultMaxPendingAmount);
    settings.values["maxPendingCount"] = memberWholeNumber(source, "maxPendingCount").value_or(kDefaultMaxPendingCount);
    settings.values["syncIntervalMinutes"] =
        memberWholeNumber(source, "syncIntervalMinutes").value_or(kDefaultSyncIntervalMinutes);
    // Copies every stored member as it stands, unknown ones included, over the defaults set above.
    // A maxPendingCount stored as the text "50" therefore replaces the number in values.
    for (auto it = source.begin(); it != source.end(); ++it)
        settings.values[it.key()] = it.value();
    return settings;
}

// The default is applied again here and in the two getters below, because values can hold a member
// that is not a number even after withDefaults().
double OfflineCardSettings::maxPendingAmount() const
{
    return memberNumber(values, "maxPendingAmount").value_or(kDefaultMaxPendingAmount);
}

std::int64_t OfflineCardSettings::maxPendingCount() const
{
    return memberWholeNumber(values, "maxPendingCount").value_or(kDefaultMaxPendingCount);
}

std::int64_t OfflineCardSettings::syncIntervalMinutes() const
{
    return memberWholeNumber(values, "syncIntervalMinutes").value_or(kDefaultSyncIntervalMinutes);
}

std::optional<QString> OfflineCardSettings::offlineScope() const { return memberText(values, "offlineScope"); }
std::optional<QString> OfflineCardSettings::lastSyncAt() const { return memberText(values, "lastSyncAt"); }
std::optional<QString> OfflineCardSettings::lastSyncSource() const { return memberText(values, "lastSyncSource"); }

// ---- OfflineRedeemQueueEntry ------------------------------------------------------------------

Json OfflineRedeemQueueEntry::toJson() const
{
    // Room for the queue id also when the entry has none yet: the queue adds it without moving the rest.
    json::ObjectBuilder map(12);
    // These eleven members are always written, with null for an absent source field; queueId makes
    // the twelfth and is left out when there is none. A new member means raising the builder's
    // size too.
    map.add("barcode", utf8(barcode))
        .add("cardId", utf8(cardId))
        .add("value", value)
        .add("sourceOwnerId", optionalText(sourceOwnerId))
        .add("sourceOwnerUsername", optionalText(sourceOwnerUsername))
        .add("sourceIssuedById", optionalText(sourceIssuedById))
        .add("sourceIssuedByUsername", optionalText(sourceIssuedByUsername))
        .add("customerName", utf8(customerName))
        .add("offlineCardOwnerName", utf8(offlineCardOwnerName))
        .add("queuedAt", utf8(queuedAt))
        .add("status", utf8(status));
    if (queueId)
        map.add("queueId", utf8(*queueId));
    return std::move(map).take();
}

// No member is required: an empty object gives empty texts, value 0, status kPending and no
// queueId. Callers that need a barcode have to check for it themselves.
OfflineRedeemQueueEntry OfflineRedeemQueueEntry::fromJson(const Json& map)
{
    OfflineRedeemQueueEntry entry;
    entry.barcode = memberTextOrEmpty(map, "barcode");
    entry.cardId = memberTextOrEmpty(map, "cardId");
    entry.value = memberNumber(map, "value").value_or(0);
    entry.sourceOwnerId = memberText(map, "sourceOwnerId");
    entry.sourceOwnerUsername = memberText(map, "sourceOwnerUsername");
    entry.sourceIssuedById = memberText(map, "sourceIssuedById");
    entry.sourceIssuedByUsername = memberText(map, "sourceIssuedByUsername");
    entry.customerName = memberTextOrEmpty(map, "customerName");
    entry.offlineCardOwnerName = memberTextOrEmpty(map, "offlineCardOwnerName");
    entry.queuedAt = memberTextOrEmpty(map, "queuedAt");
    entry.status = memberText(map, "status").value_or(QString::fromLatin1(kPending));
    entry.queueId = memberText(map, "queueId");
    return entry;
}

// Without a queue id the key is built from two members: barcode "123" queued at "T1" gives
// "123|T1". An entry's identity therefore changes once it receives a queue id, and entries without
// one that share both members count as the same.
QString OfflineRedeemQueueEntry::identity(const Json& entry)
{
    const QString queueId = memberTextOrEmpty(entry, "queueId");
    if (!queueId.isEmpty())
        return queueId;
    return memberTextOrEmpty(entry, "barcode") + u'|' + memberTextOrEmpty(entry, "queuedAt");
}

// ---- OfflineRedeemHistoryEntry ----------------------------------------------------------------

Json OfflineRedeemHistoryEntry::fromQueueEntry(Json queueEntry, bool confirmed, std::optional<QString> message,
                                               QString syncedAt)
{
    // Takes over the queue entry's object and keeps its other members, so the barcode, value and
    // owners carry into the history. Only its status is replaced by the outcome; a non-object
    // input still yields the four members set here.
    Json map = queueEntry.is_object() ? std::move(queueEntry) : Json::object();
    map["status"] = confirmed ? kConfirmed : kRejected;
    map["message"] = optionalText(message);
    map["syncedAt"] = utf8(syncedAt);
    // Set for rejected entries as well, so the outcome has to be read from status and not from
    // this flag.
    map["confirmedOffline"] = true;
    return map;
}

OfflineRedeemHistoryEntry OfflineRedeemHistoryEntry::fromJson(const Json& map)
{
    OfflineRedeemHistoryEntry entry;
    entry.redeem = OfflineRedeemQueueEntry::fromJson(map);
    entry.message = memberText(map, "message");
    entry.syncedAt = memberTextOrEmpty(map, "syncedAt");
    const Json* confirmedOffline = json::find(map, "confirmedOffline");
    // Only a JSON true counts; an absent member, a text or the number 1 gives false. The null test
    // must stay first, as the later ones follow the pointer.
    entry.confirmedOffline = confirmedOffline && confirmedOffline->is_boolean() && confirmedOffline->get<bool>();
    return entry;
}

// ---- the smaller records ----------------------------------------------------------------------

Json OfflineUnknownCardLookup::toJson() const
{
    Json map = Json::object();
    map["barcode"] = utf8(barcode);
    map["status"] = utf8(status);
    map["queuedAt"] = utf8(queuedAt);
    map["message"] = utf8(message);
    // Left out when none, unlike retryAllowedAt in the revealed card entry, which is written as
    // null.
    if (lastCheckedAt)
        map["lastCheckedAt"] = utf8(*lastCheckedAt);
    return map;
}

OfflineUnknownCardLookup OfflineUnknownCardLookup::fromJson(const Json& map)
{
    OfflineUnknownCardLookup lookup;
    lookup.barcode = memberTextOrEmpty(map, "barcode");
    // A lookup stored without a status is read as still pending.
    lookup.status = memberText(map, "status").value_or(QString::fromLatin1(kPendingLookup));
    lookup.queuedAt = memberTextOrEmpty(map, "queuedAt");
    lookup.message = memberTextOrEmpty(map, "message");
    lookup.lastCheckedAt = memberText(map, "lastCheckedAt");
    return lookup;
}

Json OfflineScanAttempt::toJson() const
{
    Json map = Json::object();
    map["barcode"] = utf8(barcode);
    map["at"] = utf8(at);
    return map;
}

Json OfflineRevealedCardEntry::toJson() const
{
    Json map = Json::object();
    map["barcode"] = utf8(barcode);
    map["revealedAt"] = utf8(revealedAt);
    map["retryAllowedAt"] = optionalText(retryAllowedAt);
    return map;
}

} // namespace pelvora

/*
 * Converts card records between JSON and VirtualCard, copies them with changes and reads their
 * free-form details. fromMap accepts camelCase and snake_case keys and loosely typed values, with
 * defaults for what is missing; toMap writes snake_case keys alone. The helpers in the anonymous
 * namespace hold the conversion rules for both directions. The getters at the end look into the
 * details object on each call, and some borrow a more general entry when their own is missing.
 */
#include "app/api/virtual_card.h"

#include "app/base/clock.h"
#include "app/base/number_text.h"

#include <initializer_list>
#include <string_view>

namespace pelvora {

QString cardStatusName(CardStatus status)
{
    // Naming each status without a default label lets compilers warn when a new one is not
    // handled. unused shares the final return, so there is a name on every path.
    switch (status) {
    case CardStatus::used:
        return QStringLiteral("used");
    case CardStatus::archived:
        return QStringLiteral("archived");
    case CardStatus::unused:
        break;
    }
    return QStringLiteral("unused");
}

// CardStatus::used becomes "CardStatus.used". toString prints this form, while the JSON carries
// the bare name from cardStatusName.
QString cardStatusText(CardStatus status) { return QStringLiteral("CardStatus.") + cardStatusName(status); }

std::optional<CardStatus> cardStatusFromName(const QString& name)
{
    // Compares against cardStatusName so that both directions share one set of names. The match is
    // exact, so "Used" gives none, and a new status has to be added to this list to be recognised.
    for (CardStatus status : {CardStatus::unused, CardStatus::used, CardStatus::archived}) {
        if (cardStatusName(status) == name)
            return status;
    }
    return std::nullopt;
}

namespace {

std::optional<QString> textOf(const Json* value) { return json::qtext(value); }

// The fallback covers two cases alike: no value at all, and a value that does not convert.
double doubleFromDynamic(const Json* value, double fallback = 0)
{
    return value ? json::toDouble(*value, json::Commas::Drop).value_or(fallback) : fallback;
}

std::int64_t intFromDynamic(const Json* value)
{
    return value ? json::toInt(*value, json::Commas::Drop).value_or(0) : 0;
}

// An array gives one entry per element with nothing filtered. A string is split at commas, and its
// pieces are trimmed and dropped when empty: "a, ,b " gives "a" and "b". Any other type gives an
// empty list.
QStringList stringListFromDynamic(const Json* value)
{
    QStringList list;
    if (!value)
        return list;
    if (value->is_array()) {
        for (const Json& element : *value)
            list.append(json::qtext(element));
    } else if (value->is_string()) {
        const QString text = QString::fromStdString(value->get<std::string>());
        if (text.trimmed().isEmpty())
            return list;
        for (const QString& piece : text.split(QLatin1Char(','))) {
            const QString trimmed = piece.trimmed();
            if (!trimmed.isEmpty())
                list.append(trimmed);
        }
    }
    return list;
}

// The callers decide what a missing date means: fromMap puts the current time in for createdAt and
// leaves its other dates empty.
std::optional<DateTime> dateFromDynamic(const Json* value)
{
    const std::optional<QString> text = textOf(value);
    if (!text)
        return std::nullopt;
    return parseIso(*text);
}

// An absent value becomes JSON null instead of being left out, so toMap writes the same set of
// keys for each card.
Json textOrNull(const std::optional<QString>& value) { return value ? Json(value->toStdString()) : Json(nullptr); }

Json dateOrNull(const std::optional<DateTime>& value) { return value ? Json(isoText(*value)) : Json(nullptr); }

Json textList(const QStringList& list)
{
    Json array = Json::array();
    for (const QString& item : list)
        array.push_back(item.toStdString());
    return array;
}

template <typename T>
void replaceIfGiven(T& field, const std::optional<T>& change)
{
    if (change)
        field = *change;
}

// For fields that are optional themselves, where the template cannot settle on one T: the field
// asks for an optional and the change for the text in it. An empty change keeps the old text, so
// copyWith can set such a field but not clear it.
void replaceIfGiven(std::optional<QString>& field, const std::optional<QString>& change)
{
    if (change)
        field = change;
}

} // namespace

VirtualCard VirtualCard::fromMap(const Json& map)
{
    // About forty lookups, most of them of a spelling the map does not hold.
    const json::Members members(map);
    VirtualCard card;
    card.id = textOf(members.find("id")).value_or(QString());
    card.barcode = textOf(members.find("barcode")).value_or(QString());
    card.value = doubleFromDynamic(members.find("value"));
    card.cardType = textOf(members.findFirst({"cardType", "card_type"})).value_or(QStringLiteral("standard"));
    card.originalCardType = textOf(members.findFirst({"originalCardType", "original_card_type"}));
    card.visibilityScope = textOf(members.findFirst({"visibilityScope", "visibility_scope"})).value_or(QStringLiteral("general"));
    // The one field where a camelCase value that is not a number gives way to the snake_case one.
    const std::optional<double> camelCost =
        members.find("issueCost") ? json::toDouble(*members.find("issueCost"), json::Commas::Drop) : std::nullopt;
    // Tests whether there is a number, not whether it differs from zero, so an issueCost of 0
    // stays 0. With "abc" there and 2.5 in issue_cost the result is 2.5; with neither usable it is
    // 0.
    card.issueCost = camelCost ? *camelCost : doubleFromDynamic(members.find("issue_cost"));
    // A card without a creation date counts as created now, so reading the same map twice can give
    // two different times.
    card.createdAt = dateFromDynamic(members.findFirst({"createdAt", "issuedAt", "created_at"})).value_or(Clock::nowLocal());
    card.ownerId = textOf(members.findFirst({"ownerId", "owner_id"}));
    card.ownerUsername = textOf(members.findFirst({"ownerUsername", "owner_username"}));
    card.issuedById = textOf(members.findFirst({"issuedById", "issued_by_id"}));
    card.issuedByUsername = textOf(members.findFirst({"issuedByUsername", "issued_by_username"}));
    card.redeemedById = textOf(members.findFirst({"redeemedById", "redeemed_by_id"}));
    card.allowedUserIds = stringListFromDynamic(members.findFirst({"allowedUserIds", "allowed_user_ids"}));
    card.allowedUsernames = stringListFromDynamic(members.findFirst({"allowedUsernames", "allowed_usernames"}));
    card.allowedPhoneNumbers = stringListFromDynamic(members.findFirst({"allowedPhoneNumbers", "allowed_phone_numbers"}));
    card.customerName = textOf(members.findFirst({"customerName", "customer_name"}));
    card.validFrom = dateFromDynamic(members.findFirst({"validFrom", "valid_from"}));
    card.validUntil = dateFromDynamic(members.findFirst({"validUntil", "valid_until"}));
    const Json* details = members.find("details");
    // A text, list or null under this key is replaced by an empty object, so the getters have an
    // object to look into.
    card.details = details && details->is_object() ? *details : Json::object();
    card.lastResoldAt = dateFromDynamic(members.findFirst({"lastResoldAt", "last_resold_at"}));
    card.useCount = intFromDynamic(members.findFirst({"useCount", "use_count"}));
    card.resaleCount = intFromDynamic(members.findFirst({"resaleCount", "resale_count"}));
    card.totalRedeemedValue = doubleFromDynamic(members.findFirst({"totalRedeemedValue", "total_redeemed_value"}));
    // A missing status and a name that cardStatusFromName does not know both end as unused.
    card.status = cardStatusFromName(textOf(members.find("status")).value_or(QString())).value_or(CardStatus::unused);
    card.usedAt = dateFromDynamic(members.findFirst({"usedAt", "redeemedAt", "used_at"}));
    card.usedBy = textOf(members.findFirst({"usedBy", "redeemedByDisplayName", "redeemedByUsername", "used_by"}));
    const Json* sold = members.findFirst({"soldPrice", "sold_price"});
    // Keeps "no price" apart from a price of 0: soldPrice stays empty unless a value is there. A
    // value that is there but does not convert gives 0.
    if (json::hasValue(sold))
        card.soldPrice = doubleFromDynamic(sold);
    return card;
}

// Each key written here is also one that fromMap looks up, so renaming a key needs a change on
// both sides or the field is lost on the way back.
Json VirtualCard::toMap() const
{
    // 28 is the number of add calls below; change it together with them.
    json::ObjectBuilder map(28);
    map.add("id", id.toStdString());
    map.add("barcode", barcode.toStdString());
    map.add("value", value);
    map.add("card_type", cardType.toStdString());
    map.add("original_card_type", textOrNull(originalCardType));
    map.add("visibility_scope", visibilityScope.toStdString());
    map.add("issue_cost", issueCost);
    map.add("created_at", isoText(createdAt));
    map.add("owner_id", textOrNull(ownerId));
    map.add("owner_username", textOrNull(ownerUsername));
    map.add("issued_by_id", textOrNull(issuedById));
    map.add("issued_by_username", textOrNull(issuedByUsername));
    map.add("redeemed_by_id", textOrNull(redeemedById));
    map.add("allowed_user_ids", textList(allowedUserIds));
    map.add("allowed_usernames", textList(allowedUsernames));
    map.add("allowed_phone_numbers", textList(allowedPhoneNumbers));
    map.add("customer_name", textOrNull(customerName));
    map.add("valid_from", dateOrNull(validFrom));
    map.add("valid_until", dateOrNull(validUntil));
    map.add("details", details);
    map.add("last_resold_at", dateOrNull(lastResoldAt));
    map.add("use_count", useCount);
    map.add("resale_count", resaleCount);
    map.add("total_redeemed_value", totalRedeemedValue);
    map.add("status", cardStatusName(status).toStdString());
    map.add("used_at", dateOrNull(usedAt));
    map.add("used_by", textOrNull(usedBy));
    map.add("sold_price", soldPrice ? Json(*soldPrice) : Json(nullptr));
    return std::move(map).take();
}

VirtualCard VirtualCard::copyWith(const VirtualCardChanges& changes) const
{
    // Starting from a full copy carries over the fields that have no line below, such as id,
    // barcode and createdAt.
    VirtualCard copy = *this;
    replaceIfGiven(copy.allowedUserIds, changes.allowedUserIds);
    replaceIfGiven(copy.allowedUsernames, changes.allowedUsernames);
    replaceIfGiven(copy.cardType, changes.cardType);
    replaceIfGiven(copy.customerName, changes.customerName);
    replaceIfGiven(copy.details, changes.details);
    replaceIfGiven(copy.issueCost, changes.issueCost);
    replaceIfGiven(copy.issuedById, changes.issuedById);
    replaceIfGiven(copy.issuedByUsername, changes.issuedByUsername);
    replaceIfGiven(copy.ownerId, changes.ownerId);
    replaceIfGiven(copy.ownerUsername, changes.ownerUsername);
    // Written out because soldPrice is optional in the card itself: the template wants a plain
    // field beside an optional change, and the other overload takes text only. The same goes for
    // usedAt.
    if (changes.soldPrice)
        copy.soldPrice = changes.soldPrice;
    replaceIfGiven(copy.status, changes.status);
    if (changes.usedAt)
        copy.usedAt = changes.usedAt;
    replaceIfGiven(copy.usedBy, changes.usedBy);
    replaceIfGiven(copy.value, changes.value);
    replaceIfGiven(copy.visibilityScope, changes.visibilityScope);
    return copy;
}

QString VirtualCard::toString() const
{
    // A missing original type prints as the word null. The seven values go into one arg call,
    // which fills the places in a single pass, so a "%3" inside an id is left alone.
    return QStringLiteral("VirtualCard(id: %1, barcode: %2, value: %3, cardType: %4, originalCardType: %5, "
                          "visibilityScope: %6, status: %7)")
        .arg(id, barcode, QString::fromStdString(numberText(value)), cardType,
             originalCardType.value_or(QStringLiteral("null")), visibilityScope, cardStatusText(status));
}

// ---- Getters over details -------------------------------------------------------------------

std::optional<QString> VirtualCard::title() const { return textOf(json::find(details, "title")); }
std::optional<QString> VirtualCard::description() const { return textOf(json::find(details, "description")); }
std::optional<QString> VirtualCard::location() const { return textOf(json::find(details, "location")); }
std::optional<DateTime> VirtualCard::appointmentStartsAt() const { return dateFromDynamic(json::find(details, "startsAt")); }
std::optional<DateTime> VirtualCard::appointmentEndsAt() const { return dateFromDynamic(json::find(details, "endsAt")); }

std::optional<QString> VirtualCard::subscriptionName() const
{
    // The specific entry comes first, then the general one, as in subscriptionDetails,
    // employeeName and department. Details that hold just a title of "Gold" give "Gold" as
    // subscription name and as employee name.
    const std::optional<QString> own = textOf(json::find(details, "subscriptionName"));
    return own ? own : title();
}

std::optional<QString> VirtualCard::subscriptionDetails() const
{
    const std::optional<QString> own = textOf(json::find(details, "subscriptionDetails"));
    return own ? own : description();
}

std::optional<QString> VirtualCard::employeeName() const
{
    const std::optional<QString> own = textOf(json::find(details, "employeeName"));
    return own ? own : title();
}

std::optional<QString> VirtualCard::employeeCode() const { return textOf(json::find(details, "employeeCode")); }

std::optional<QString> VirtualCard::department() const
{
    const std::optional<QString> own = textOf(json::find(details, "department"));
    return own ? own : location();
}

std::optional<QString> VirtualCard::attendanceSystem() const { return textOf(json::find(details, "attendanceSystem")); }

bool VirtualCard::isTrial() const
{
    const Json* flag = json::find(details, "isTrial");
    // Only a JSON boolean counts, so the text "true" does not make a trial card. is_boolean guards
    // get<bool>, which throws on another type.
    return flag && flag->is_boolean() && flag->get<bool>();
}

std::optional<QString> VirtualCard::trialLabel() const { return textOf(json::find(details, "trialLabel")); }

QString VirtualCard::resolvedOriginalCardType() const
{
    // A blank original type counts as missing. The original comes back trimmed and in lower case,
    // " Delivery " as "delivery", while cardType is returned untouched.
    const QString original = originalCardType.value_or(QString()).trimmed().toLower();
    return original.isEmpty() ? cardType : original;
}

bool VirtualCard::isLoadedAsDeliveryForDriver() const
{
    // A card of type "delivery" whose original type is "standard" gives true. Without an original
    // type the fallback is cardType itself, so both sides read "delivery" and the result is false.
    return cardType == QLatin1String("delivery") && resolvedOriginalCardType() != QLatin1String("delivery");
}

} // namespace pelvora

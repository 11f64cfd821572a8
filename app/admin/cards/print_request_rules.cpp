/*
 * Holds the rules by which staff screens read card print requests: status names and their texts,
 * the cards to print, the design to print them with and the actions on offer. The functions work
 * on the JSON of a request or card and keep no state beyond constant tables. Card data passes
 * through cardMap, which settles differing key spellings before a VirtualCard is made.
 * printableCards builds on that, and actionsFor combines its result with the status to choose
 * buttons.
 */
#include "app/admin/cards/print_request_rules.h"

#include "app/cards/issue/card_print_requests_model.h"
#include "app/core/app_localizer.h"
#include "app/core/user_display_name.h"

#include <stdexcept>

namespace pelvora::print_request_admin {

namespace {

// Missing text becomes an empty string, so callers can trim and test it without a separate check
// for absence.
QString textAt(const Json& object, std::string_view key)
{
    return json::qtext(json::find(object, key)).value_or(QString());
}

} // namespace

// The list is built on first use and lives until the program ends, so the returned reference stays
// valid. filterValues takes over its order.
const QStringList& workflowStatuses()
{
    static const QStringList statuses{QStringLiteral("pending_review"), QStringLiteral("approved"), QStringLiteral("printing"),
                                      QStringLiteral("ready"),          QStringLiteral("completed"), QStringLiteral("rejected")};
    return statuses;
}

// Wraps the six statuses in "all" and "archive", eight values in total. Each also has an entry in
// statusTextKey; a status added to the workflow needs one there too.
const QStringList& filterValues()
{
    static const QStringList values = QStringList{QStringLiteral("all")} + workflowStatuses() + QStringList{QStringLiteral("archive")};
    return values;
}

// "ready" gives the key ending in ".008". A name not in the table is returned unchanged, without
// the prefix.
QString statusTextKey(const QString& status)
{
    static const QList<std::pair<QString, const char*>> keys{
        {QStringLiteral("all"), "004"},      {QStringLiteral("pending_review"), "005"}, {QStringLiteral("approved"), "006"},
        {QStringLiteral("printing"), "007"}, {QStringLiteral("ready"), "008"},          {QStringLiteral("completed"), "009"},
        {QStringLiteral("rejected"), "010"}, {QStringLiteral("archive"), "029"}};
    for (const auto& [name, number] : keys)
        if (name == status)
            return QStringLiteral("screens_admin_card_print_requests_screen.") + QLatin1String(number);
    return status;
}

// A request without a status counts as awaiting review, so actionsFor offers approve and reject
// for it.
QString statusOf(const Json& request)
{
    const std::optional<QString> status = json::qtext(json::find(request, "status"));
    return status ? *status : QStringLiteral("pending_review");
}

namespace {

// The label is for display only and wins over the status here; actionsFor reads the status itself,
// so a label cannot change which buttons appear.
QString shownStatus(const Json& request)
{
    const std::optional<QString> label = json::qtext(json::find(request, "statusLabel"));
    return label ? *label : statusOf(request);
}

} // namespace

// Only the raw name "pending_review" is translated. A request with that status and the label
// "Waiting" shows "Waiting", and one with status "ready" and no label shows "ready".
QString chipText(const Json& request, const AppLocalizer& texts)
{
    const QString shown = shownStatus(request);
    if (shown == QLatin1String("pending_review"))
        return texts.tr(QStringLiteral("screens_admin_card_print_requests_screen.pending_status"));
    return shown;
}

QColor chipColor(const Json& request) { return CardPrintRequestsModel::statusColor(shownStatus(request)); }

// Types not named here, "standard" and unknown ones included, share the last label.
QString cardTypeLabel(const QString& cardType, const AppLocalizer& texts)
{
    if (cardType == QLatin1String("single_use"))
        return texts.tr(QStringLiteral("screens_admin_card_print_requests_screen.018"));
    if (cardType == QLatin1String("delivery"))
        return texts.tr(QStringLiteral("shared.delivery_card_label"));
    if (cardType == QLatin1String("appointment"))
        return texts.tr(QStringLiteral("screens_card_print_requests_screen.055"));
    if (cardType == QLatin1String("queue"))
        return texts.tr(QStringLiteral("screens_card_print_requests_screen.056"));
    return texts.tr(QStringLiteral("screens_admin_card_print_requests_screen.019"));
}

// Copies a card into a map with one fixed set of keys. For each target the first source key that
// has a value wins, so {"cardType": "queue"} yields card_type "queue", and issuedAt is preferred
// to createdAt for created_at.
Json cardMap(const Json& card)
{
    struct Source {
        const char* target;
        // An initializer_list does not own its elements; they stay alive here because the table
        // below is static and initialised in place.
        std::initializer_list<std::string_view> keys;
        bool list = false;
    };
    static const Source sources[] = {
        {"id", {"id"}},
        {"barcode", {"barcode"}},
        {"value", {"value"}},
        {"card_type", {"card_type", "cardType"}},
        {"original_card_type", {"original_card_type", "originalCardType"}},
        {"visibility_scope", {"visibility_scope", "visibilityScope"}},
        {"issue_cost", {"issue_cost", "issueCost"}},
        {"owner_id", {"owner_id", "ownerId"}},
        {"owner_username", {"owner_username", "ownerUsername"}},
        {"issued_by_id", {"issued_by_id", "issuedById"}},
        {"issued_by_username", {"issued_by_username", "issuedByUsername"}},
        {"redeemed_by_id", {"redeemed_by_id", "redeemedById"}},
        {"allowed_user_ids", {"allowed_user_ids", "allowedUserIds"}, true},
        {"allowed_usernames", {"allowed_usernames", "allowedUsernames"}, true},
        {"allowed_phone_numbers", {"allowed_phone_numbers", "allowedPhoneNumbers"}, true},
        {"customer_name", {"customer_name", "customerName"}},
        {"created_at", {"created_at", "issuedAt", "createdAt"}},
        {"valid_from", {"valid_from", "validFrom"}},
        {"valid_until", {"valid_until", "validUntil"}},
        {"details", {"details", "card_details", "cardDetails"}},
        {"last_resold_at", {"last_resold_at", "lastResoldAt"}},
        {"use_count", {"use_count", "useCount"}},
        {"resale_count", {"resale_count", "resaleCount"}},
        {"total_redeemed_value", {"total_redeemed_value", "totalRedeemedValue"}},
        {"status", {"status"}},
        {"used_at", {"used_at", "redeemedAt"}},
        {"used_by", {"used_by", "redeemedByUsername"}},
        {"sold_price", {"sold_price"}},
    };
    Json map = Json::object();
    for (const Source& source : sources) {
        const Json* found = nullptr;
        for (std::string_view key : source.keys)
            if (const Json* value = json::find(card, key); json::hasValue(value)) {
                found = value;
                break;
            }
        // Every target key is written, even when nothing was found: list fields become an empty
        // array and the others null.
        map[source.target] = found ? *found : (source.list ? Json::array() : Json());
    }
    return map;
}

VirtualCard cardFromAny(const Json& card) { return VirtualCard::fromMap(cardMap(card)); }

// The keys are tried in order of preference. An empty "cards" array is passed over, so a filled
// "issuedCards" is used next; lists are never merged.
QList<VirtualCard> printableCards(const Json& request)
{
    for (std::string_view key : {"cards", "issuedCards", "printableCards", "generatedCards", "preparedCards", "cardsSnapshot"}) {
        const Json* list = json::find(request, key);
        if (!list || !list->is_array() || list->empty())
            continue;
        // Only the first non-empty list counts, even when none of its cards can be printed.
        QList<VirtualCard> cards;
        for (const Json& item : *list) {
            if (!item.is_object())
                continue;
            VirtualCard card = cardFromAny(item);
            // A card whose barcode is missing or only spaces is left out. The trimming is for this
            // test alone, and the stored barcode keeps its spaces.
            if (!card.barcode.trimmed().isEmpty())
                cards.append(std::move(card));
        }
        return cards;
    }
    return {};
}

// Builds the print settings from the request, with defaults for what is absent. A design that has
// a value but is no object throws std::invalid_argument, so callers must be ready for that; no
// design at all gives the defaults.
CardDesignSettings designFromRequest(const Json& request, const QString& productName)
{
    const Json* design = json::find(request, "printDesign");
    if (!json::hasValue(design))
        design = json::find(request, "print_design");
    Json object = Json::object();
    if (json::hasValue(design)) {
        if (!design->is_object())
            throw std::invalid_argument("printDesign is not an object");
        object = *design;
    }
    CardDesignSettings settings;
    settings.showLogo = true;
    const Json* stamp = json::find(object, "showStamp");
    // Only a JSON boolean counts: the string "false" leaves the stamp on.
    settings.showStamp = stamp && stamp->is_boolean() ? stamp->get<bool>() : true;
    const QString logoText = textAt(object, "logoText").trimmed();
    // A blank logo text falls back to the display name taken from the request, with the product
    // name passed along.
    settings.logoText = !logoText.isEmpty() ? logoText : UserDisplayName::fromMap(request, productName);
    settings.stampText = json::qtext(json::find(object, "stampText"));
    settings.valueUnitText = json::qtext(json::find(object, "valueUnitText"));
    // The design's own logo address comes first, then the one on the request; if both are blank
    // the setting stays unset.
    QString logoUrl = textAt(object, "logoUrl").trimmed();
    if (logoUrl.isEmpty())
        logoUrl = textAt(request, "printLogoUrl").trimmed();
    settings.printLogoUrl = logoUrl.isEmpty() ? std::nullopt : std::optional<QString>(logoUrl);
    return settings;
}

// Print, export and override are offered in every state. A pending request without printable cards
// adds approve and reject and sets the hint; an approved one without them adds complete, which
// disappears once it has a card with a barcode.
CardActions actionsFor(const Json& request)
{
    CardActions actions;
    actions.buttons = {QStringLiteral("print"), QStringLiteral("export"), QStringLiteral("override")};
    const QString status = statusOf(request);
    const bool hasCards = !printableCards(request).isEmpty();
    if (status == QLatin1String("pending_review"))
        actions.buttons << QStringLiteral("approve") << QStringLiteral("reject");
    if (!hasCards && (status == QLatin1String("approved") || status == QLatin1String("printing") || status == QLatin1String("ready")))
        actions.buttons << QStringLiteral("complete");
    actions.approvalHint = !hasCards && status == QLatin1String("pending_review");
    return actions;
}

// Equal input gives equal text, so two requests can be compared as strings. Notes are trimmed
// first, so "urgent" and " urgent " match, whereas the ids and the card type are taken exactly as
// given.
QString requestFingerprint(const QString& ownerId, const QString& chargeUserId, double value, int quantity,
                           const QString& cardType, const QString& notes)
{
    Json object = Json::object();
    object["userId"] = ownerId.toStdString();
    object["chargeUserId"] = chargeUserId.toStdString();
    object["value"] = value;
    object["quantity"] = quantity;
    object["cardType"] = cardType.toStdString();
    object["notes"] = notes.trimmed().toStdString();
    return QString::fromStdString(json::compact(object));
}

} // namespace pelvora::print_request_admin

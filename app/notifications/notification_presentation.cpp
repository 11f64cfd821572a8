/*
 * Turns one notification item into what the list row and the detail sheet show: kind, icon,
 * colours, title, details, chips and a copyable error report. The functions keep no state; they
 * read the item and its nested "data" map, some also the "metadata" map inside that. Names and
 * texts are looked up by firstNonEmptyString, which takes the first filled key of an ordered list,
 * and displayUser builds on it for people. sheetChips joins the results of the smaller functions
 * into one list. Labels come from the localizer, except in the error report, whose labels are
 * fixed Arabic text.
 */
#include "app/notifications/notification_presentation.h"

#include "app/api/currency_formatter.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/services/error_hooks.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace pelvora {

namespace {

// The general accent: rows of financial and general notifications use it, and so do the chips for
// people and cards that have no status of their own.
const QColor teal(0x0F, 0x76, 0x6E);
const QColor navy(0x0F, 0x17, 0x2A);
// Used both for rows of the admin kind and for the status "pending".
const QColor amber(0xB4, 0x53, 0x09);
const QColor green(0x16, 0xA3, 0x4A);
const QColor red(0xDC, 0x26, 0x26);
// The colour of chips that carry no meaning of their own.
const QColor neutral(0x47, 0x55, 0x69);

// Adds this screen's prefix, so "045" becomes "screens_notifications_screen.045". A text that
// belongs to another screen needs its full key instead.
QString key(const char* number) { return QStringLiteral("screens_notifications_screen.") + QLatin1String(number); }

// A missing field and an empty one both come back as an empty string, so callers test for
// emptiness alone.
QString textOf(const Json& map, std::string_view name) { return json::qtext(json::find(map, name)).value_or(QString()); }
QString trimmedOf(const Json& map, std::string_view name) { return textOf(map, name).trimmed(); }
// For codes that are compared with lower-case words. Texts meant for display use trimmedOf, which
// keeps their case.
QString normalizedOf(const Json& map, std::string_view name) { return trimmedOf(map, name).toLower(); }

const Json& emptyMap()
{
    // Static, so that the functions that return a reference to it can do so after the call has
    // ended.
    static const Json empty = Json::object();
    return empty;
}

const Json& metadataOf(const Json& map)
{
    const Json* metadata = json::find(map, "metadata");
    // A "metadata" that is absent or is not an object reads as an empty map, so look-ups in it
    // simply find nothing.
    return metadata && metadata->is_object() ? *metadata : emptyMap();
}

// The comparison is exact, so a caller that wants to ignore case or outer spaces must normalize
// the value first.
bool isOneOf(const QString& value, std::initializer_list<const char*> words)
{
    for (const char* word : words)
        if (value == QLatin1String(word))
            return true;
    return false;
}

std::optional<double> numberOf(const Json& map, std::string_view name)
{
    const Json* value = json::find(map, name);
    // A number sent as text, such as "12.5", is not converted and counts as absent. A real zero is
    // returned as a value.
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

// A name or code placed inside a sentence keeps its own reading order.
QString withName(const AppLocalizer& texts, const char* number, const char* placeholder, const QString& value)
{
    return texts.tr(key(number), {{QString::fromLatin1(placeholder), isolate(value)}});
}

} // namespace

// The reference points into the item, or to the shared empty map when "data" is absent or not an
// object. The item must therefore outlive it; do not pass a temporary and keep the result.
const Json& NotificationPresentation::dataOf(const Json& item)
{
    const Json* data = json::find(item, "data");
    return data && data->is_object() ? *data : emptyMap();
}

// ---- Kind ----

NotificationKind NotificationPresentation::kind(const Json& item)
{
    const QString category = normalizedOf(item, "category");
    const QString source = normalizedOf(item, "sourceType");
    const QString type = normalizedOf(item, "type");
    // The order of the tests decides mixed cases: a stated category of "financial" or "account"
    // wins over the source, and the source over the type. An item with category "financial" and
    // source "admin_alert" is financial.
    if (category == QLatin1String("financial"))
        return NotificationKind::financial;
    if (category == QLatin1String("account"))
        return NotificationKind::account;
    if (source == QLatin1String("admin_custom_notification") || source == QLatin1String("admin_alert")
        || category == QLatin1String("admin"))
        return NotificationKind::admin;
    if (type == QLatin1String("financial_transaction"))
        return NotificationKind::financial;
    if (type == QLatin1String("account_event") || type.startsWith(QLatin1String("account_")))
        return NotificationKind::account;
    // The last resort looks for these words anywhere in the type, so "password_changed" counts as
    // an account notification.
    for (const char* word : {"verification", "password", "profile", "credential", "registration"})
        if (type.contains(QLatin1String(word)))
            return NotificationKind::account;
    return NotificationKind::general;
}

QString NotificationPresentation::categoryLabel(NotificationKind kind, const AppLocalizer& texts)
{
    // There is no default branch, which lets compiler warnings point out a kind added later
    // without a label. The general kind leaves the switch and takes the text after it.
    switch (kind) {
    case NotificationKind::financial:
        return texts.tr(key("045"));
    case NotificationKind::account:
        return texts.tr(key("049"));
    case NotificationKind::admin:
        return texts.tr(key("065"));
    case NotificationKind::general:
        break;
    }
    return texts.tr(key("046"));
}

QString NotificationPresentation::kindIcon(NotificationKind kind)
{
    switch (kind) {
    case NotificationKind::financial:
        return "wallet"_icon;
    case NotificationKind::account:
        return "verified-user"_icon;
    case NotificationKind::admin:
        return "admin-panel-settings"_icon;
    case NotificationKind::general:
        break;
    }
    return "notifications"_icon;
}

QColor NotificationPresentation::rowColor(NotificationKind kind)
{
    switch (kind) {
    case NotificationKind::account:
        return navy;
    case NotificationKind::admin:
        return amber;
    // Financial rows deliberately share the general colour; the icon and the label still tell the
    // two apart.
    case NotificationKind::financial:
    case NotificationKind::general:
        break;
    }
    return teal;
}

// ---- Type, status, priority ----

QString NotificationPresentation::transactionType(const Json& item)
{
    // The type inside "data" goes before the item's own "type", which is read when the first has
    // no value. The result is trimmed and in lower case, so " TopUp " becomes "topup".
    const Json* value = json::find(dataOf(item), "transactionType");
    const QString text = json::hasValue(value) ? json::qtext(*value) : textOf(item, "type");
    return text.trimmed().toLower();
}

QString NotificationPresentation::typeLabel(const Json& item, const AppLocalizer& texts)
{
    const QString type = transactionType(item);
    struct Label {
        QList<const char*> types;
        const char* key;
    };
    // Several spellings can share one label. Words must be written in lower case, because the type
    // they are compared with has been lowered. Full keys are stored since the last row takes its
    // text from another screen.
    static const QList<Label> labels{
        {{"topup", "wallet_topup_received"}, "screens_notifications_screen.069"},
        {{"transfer_in", "wallet_transfer_received"}, "screens_notifications_screen.070"},
        {{"transfer_out", "wallet_transfer_sent"}, "screens_notifications_screen.071"},
        {{"withdrawal_request", "withdrawal"}, "screens_notifications_screen.072"},
        {{"withdrawal_rejected", "withdrawal_refund"}, "screens_notifications_screen.073"},
        {{"withdrawal_completed"}, "screens_notifications_screen.074"},
        {{"issue_cards"}, "screens_notifications_screen.075"},
        {{"redeem_card"}, "screens_notifications_screen.076"},
        {{"resell_card"}, "screens_notifications_screen.077"},
        {{"account_verification_approved"}, "screens_notifications_screen.078"},
        {{"account_verification_rejected"}, "screens_notifications_screen.079"},
        {{"admin_pending_verification_request"}, "screens_notifications_screen.080"},
        {{"admin_pending_registration_request"}, "screens_notifications_screen.081"},
        {{"admin_custom_notification"}, "screens_notifications_screen.082"},
        {{"admin_usage_instruction"}, "screens_admin_notifications_screen.052"},
    };
    for (const Label& label : labels)
        if (std::any_of(label.types.begin(), label.types.end(), [&](const char* word) { return type == QLatin1String(word); }))
            return texts.tr(QString::fromLatin1(label.key));
    // A type that is not in the table gets this common label, so the caller has a text to show in
    // either case.
    return texts.tr(key("083"));
}

QString NotificationPresentation::visualIcon(const Json& item)
{
    const QString type = transactionType(item);
    // These types bring money in, a withdrawal refund included, and the next group takes it out.
    // Types outside the three groups fall back to the icon of their kind.
    if (isOneOf(type, {"topup", "balance_credit", "transfer_in", "withdrawal_refund"}))
        return "call-received"_icon;
    if (isOneOf(type, {"transfer_out", "manual_deduction", "withdrawal"}))
        return "call-made"_icon;
    if (isOneOf(type, {"issue_cards", "printed_cards_received", "card_print_request_completed"}))
        return "layers"_icon;
    return kindIcon(kind(item));
}

std::optional<QString> NotificationPresentation::statusValue(const Json& item)
{
    const Json& data = dataOf(item);
    // The first key with a non-blank value wins. A "status" of spaces and a "requestStatus" of
    // "Pending" give "pending". The lower case matters, since statusLabel and statusColor compare
    // exactly.
    for (std::string_view name : {"status", "requestStatus", "verificationStatus"})
        if (const QString value = normalizedOf(data, name); !value.isEmpty())
            return value;
    return std::nullopt;
}

std::optional<QString> NotificationPresentation::statusLabel(const QString& status, const AppLocalizer& texts)
{
    static const QList<std::pair<const char*, const char*>> labels{
        {"pending", "084"}, {"approved", "085"}, {"completed", "086"}, {"rejected", "087"}, {"failed", "088"}};
    for (const auto& [value, number] : labels)
        if (status == QLatin1String(value))
            return texts.tr(key(number));
    // An unknown status has no label, and sheetChips then leaves the chip out instead of showing a
    // raw code.
    return std::nullopt;
}

QColor NotificationPresentation::statusColor(const QString& status)
{
    if (status == QLatin1String("pending"))
        return amber;
    if (status == QLatin1String("approved") || status == QLatin1String("completed"))
        return green;
    if (status == QLatin1String("rejected") || status == QLatin1String("failed"))
        return red;
    // A status outside the five known words is shown without a judgement of good or bad.
    return neutral;
}

QString NotificationPresentation::priorityLabel(const QString& priority, const AppLocalizer& texts)
{
    if (priority == QLatin1String("urgent"))
        return texts.tr(key("061"));
    if (priority == QLatin1String("important"))
        return texts.tr(key("060"));
    // Other texts, an empty one included, get this label, so a caller that wants no chip for a
    // missing priority has to check that itself.
    return texts.tr(key("062"));
}

// ---- Row lines ----

QString NotificationPresentation::stripFieldLabel(const QString& text)
{
    // Matches a field name at the start of a line, in Arabic or English, followed by an ordinary
    // or a full-width colon and the spaces around it. The colon is required: "Title: Offer" loses
    // its label, while "Title page" stays whole. The Unicode option lets the space classes match
    // spaces beyond ASCII.
    static const QRegularExpression label(
        QStringLiteral("^(?:عنوان(?:\\s+الرسالة|\\s+الإشعار)?|العنوان|title|subject|تفاصيل(?:\\s+الرسالة|\\s+الإشعار)?|التفاصيل|"
                       "details|description|message|body)\\s*[:：]\\s*"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
    QStringList kept;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        line = line.trimmed();
        const QRegularExpressionMatch match = label.match(line);
        // The pattern is anchored and the line already trimmed, so the match starts at position 0
        // and its length is what to cut. One label is removed per line: "Title: Body: x" becomes
        // "Body: x".
        if (match.hasMatch())
            line.remove(0, match.capturedLength());
        // Tested after the label is cut, so a line that held nothing else disappears too: "Title:"
        // followed by "Hello" gives just "Hello".
        if (!line.trimmed().isEmpty())
            kept.append(line);
    }
    return kept.join(QLatin1Char('\n')).trimmed();
}

QString NotificationPresentation::listTitle(const Json& item)
{
    // Titles made for errors and messages go before the plain "title", and "message" serves when
    // no real title exists. The item's own title is used when "data" offers none of them.
    const std::optional<QString> title = firstNonEmptyString(
        dataOf(item), {"errorTitle", "clientTitle", "messageTitle", "notificationTitle", "subject", "title", "message"});
    return stripFieldLabel(title.value_or(textOf(item, "title")));
}

QString NotificationPresentation::listDetails(const Json& item, const QString& title)
{
    const std::optional<QString> details = firstNonEmptyString(
        dataOf(item), {"messageDetails", "details", "description", "errorMessage", "responsePreview", "message", "body"});
    const QString stripped = stripFieldLabel(details.value_or(textOf(item, "body")));
    // The title and the details can come from the same field: when "data" holds nothing but a
    // "message", both pick it. The details are then empty, so the row does not show one text
    // twice. The comparison works because listTitle strips labels in the same way.
    return stripped.trimmed() == title.trimmed() ? QString() : stripped;
}

QString NotificationPresentation::rowDetailsLine(const Json& item)
{
    const QString details = listDetails(item, listTitle(item));
    const std::optional<double> amount = numberOf(dataOf(item), "amount");
    // This asks whether an amount exists, not whether it differs from zero, so an amount of 0 is
    // still shown.
    if (!amount)
        return details.trimmed().isEmpty() ? QString() : details;
    const QString money = CurrencyFormatter::ils(*amount);
    // The money stands first, and the dash is added only when details follow it.
    return details.trimmed().isEmpty() ? money : money + QStringLiteral(" - ") + details;
}

// ---- People ----

std::optional<QString> NotificationPresentation::firstNonEmptyString(const Json& map, Keys keys, Keys metadataKeys)
{
    // Values are trimmed before the test, so a field of spaces counts as missing and the next key
    // is tried. The order of the keys is the order of preference.
    for (std::string_view name : keys)
        if (const QString value = trimmedOf(map, name); !value.isEmpty())
            return value;
    // Nested metadata is consulted after the direct keys have failed, so a value on the map itself
    // wins over the same name in its metadata.
    const Json& metadata = metadataOf(map);
    for (std::string_view name : metadataKeys)
        if (const QString value = trimmedOf(metadata, name); !value.isEmpty())
            return value;
    return std::nullopt;
}

std::optional<QString> NotificationPresentation::displayUser(const Json& map, Keys displayKeys, Keys usernameKeys,
                                                             Keys metadataDisplayKeys, Keys metadataUsernameKeys)
{
    // A display name found in either place wins over a username, even when the name comes from
    // metadata and the username from the map itself.
    if (std::optional<QString> name = firstNonEmptyString(map, displayKeys, metadataDisplayKeys))
        return name;
    std::optional<QString> username = firstNonEmptyString(map, usernameKeys, metadataUsernameKeys);
    if (!username)
        return std::nullopt;
    // The sign marks a username and is not doubled: "user1" becomes "@user1", and "@user1" stays
    // as it is.
    return username->startsWith(QLatin1Char('@')) ? *username : QStringLiteral("@") + *username;
}

std::optional<QString> NotificationPresentation::actorLabel(const Json& data)
{
    // The keys go from the explicit actor over the sender to the plain user. A notification that
    // names just its sender therefore still has an actor.
    return displayUser(data,
                       {"actorDisplayName", "sentByDisplayName", "fromDisplayName", "senderDisplayName", "userDisplayName",
                        "accountLabel", "fullName"},
                       {"actorUsername", "sentByUsername", "fromUsername", "senderUsername", "username"},
                       {"actorDisplayName", "byDisplayName"}, {"actorUsername", "byUsername"});
}

std::optional<QString> NotificationPresentation::senderLabel(const Json& data)
{
    // Narrower than actorLabel: it reads the two "sentBy" fields and no metadata, so it is empty
    // when the sender is known under other names alone.
    return displayUser(data, {"sentByDisplayName"}, {"sentByUsername"});
}

QList<NotificationChip> NotificationPresentation::primaryContextChips(const Json& data, const AppLocalizer& texts)
{
    QList<NotificationChip> chips;
    const std::optional<QString> actor = actorLabel(data);
    if (actor)
        chips.append({"person"_icon, withName(texts, "068", "name", *actor), teal});
    const std::optional<QString> from =
        displayUser(data, {"fromDisplayName", "senderDisplayName"}, {"fromUsername", "senderUsername"},
                    {"senderDisplayName", "sourceDisplayName"}, {"senderUsername", "sourceUsername"});
    // The actor may have been taken from the same fields. If "data" holds just a "fromDisplayName"
    // of "A", the actor is "A" too and this chip is left out. The final texts are compared, so a
    // display name and a username of one account count as different.
    if (from && from != actor)
        chips.append({"call-received"_icon, texts.text(QStringLiteral("من"), QStringLiteral("From")) + QStringLiteral(": ") + isolate(*from), green});
    const std::optional<QString> to =
        displayUser(data, {"targetDisplayName", "toDisplayName", "recipientDisplayName"},
                    {"targetUsername", "toUsername", "recipientUsername"}, {"recipientDisplayName", "targetDisplayName"},
                    {"recipientUsername", "targetUsername"});
    // The receiver is shown when it repeats neither of the two above. An absent actor or sender
    // differs from a present name, so it does not suppress the chip.
    if (to && to != actor && to != from)
        chips.append({"call-made"_icon, texts.text(QStringLiteral("إلى"), QStringLiteral("To")) + QStringLiteral(": ") + isolate(*to), teal});
    return chips;
}

// ---- Cards ----

bool NotificationPresentation::hasCardContext(const Json& data, const QString& transactionType)
{
    // The type is normalized here because sheetChips passes it as it came.
    if (isOneOf(transactionType.trimmed().toLower(),
                {"issue_cards", "printed_cards_received", "delete_card", "redeem_card", "resell_card", "card_print_request",
                 "card_print_request_completed", "card_print_request_refund"}))
        return true;
    // For other types a single filled card field is enough. Metadata is not searched here, so a
    // card field that exists only there does not bring up the card chips.
    return firstNonEmptyString(data, {"cardBarcode", "cardSourceUsername", "cardSourceDisplayName", "cardUsedByUsername",
                                      "cardUsedByDisplayName", "cardCustomerName"})
        .has_value();
}

std::optional<QString> NotificationPresentation::cardSourceLabel(const Json& data, const AppLocalizer& texts)
{
    // A person or account as the source is more telling than a code, so the source type is read
    // when no user is named.
    if (std::optional<QString> user =
            displayUser(data, {"cardSourceDisplayName", "cardIssuedByDisplayName", "cardOwnerDisplayName"},
                        {"cardSourceUsername", "cardIssuedByUsername", "cardOwnerUsername"}))
        return user;
    const std::optional<QString> source = firstNonEmptyString(data, {"cardSourceType"}, {"sourceType"});
    if (!source)
        return std::nullopt;
    if (*source == QLatin1String("card_print_request"))
        return texts.tr(key("055"));
    if (*source == QLatin1String("local") || *source == QLatin1String("issued_cards"))
        return texts.tr(key("056"));
    if (*source == QLatin1String("app"))
        return texts.tr(key("057"));
    // A code without a translation is shown unchanged, so the origin is not lost.
    return source;
}

QList<NotificationChip> NotificationPresentation::cardContextChips(const Json& data, const QString& transactionType,
                                                                   const AppLocalizer& texts)
{
    QList<NotificationChip> chips;
    // Several fields read below, such as the actor, also occur in notifications that have nothing
    // to do with cards. Without this check those would get card chips.
    if (!hasCardContext(data, transactionType))
        return chips;
    // Uses the actor's own fields alone, not the wider list of actorLabel, so a sender or receiver
    // is not presented as the one who handled the card.
    if (const auto by = displayUser(data, {"actorDisplayName"}, {"actorUsername"}, {"byDisplayName"}, {"byUsername"}))
        chips.append({"person"_icon, withName(texts, "050", "name", *by), teal});
    if (const auto source = cardSourceLabel(data, texts))
        chips.append({"add-card"_icon, withName(texts, "051", "source", *source), teal});
    if (const auto usedBy = displayUser(data, {"cardUsedByDisplayName", "redeemedByDisplayName"},
                                        {"cardUsedByUsername", "redeemedByUsername"}))
        chips.append({"checklist"_icon, withName(texts, "052", "name", *usedBy), teal});
    if (const auto customer = firstNonEmptyString(data, {"cardCustomerName"}, {"customerName"}))
        chips.append({"badge"_icon, withName(texts, "053", "name", *customer), teal});
    // Here and for the customer, metadata uses the shorter key, "barcode" for "cardBarcode", which
    // displays the same kind of value.
    if (const auto barcode = firstNonEmptyString(data, {"cardBarcode"}, {"barcode"}))
        chips.append({"qr-code"_icon, withName(texts, "054", "barcode", *barcode), teal});
    return chips;
}

// ---- The sheet ----

QList<NotificationChip> NotificationPresentation::sheetChips(const Json& item, const AppLocalizer& texts)
{
    const Json& data = dataOf(item);
    const NotificationKind itemKind = kind(item);
    // The chips appear in the order they are appended. These two exist for each item, since both
    // the kind and the type have a fallback label.
    QList<NotificationChip> chips{{kindIcon(itemKind), categoryLabel(itemKind, texts), teal},
                                  {"category"_icon, typeLabel(item, texts), teal}};
    // Both conditions must hold: a status is present and it has a label. The colour comes from the
    // same normalized value.
    if (const std::optional<QString> status = statusValue(item))
        if (const std::optional<QString> label = statusLabel(*status, texts))
            chips.append({"flag"_icon, *label, statusColor(*status)});
    // The amount and the fee are independent of each other, and a zero in either still gives a
    // chip.
    if (const std::optional<double> amount = numberOf(data, "amount"))
        chips.append({"payments"_icon, CurrencyFormatter::ils(*amount), neutral});
    if (const std::optional<double> fee = numberOf(data, "fee"))
        chips.append({"percent"_icon, CurrencyFormatter::ils(*fee), neutral});
    const Json* explicitType = json::find(data, "transactionType");
    // The same choice as in transactionType, but without trimming or lowering, which
    // hasCardContext does itself.
    const QString chipType = json::hasValue(explicitType) ? json::qtext(*explicitType) : textOf(item, "type");
    chips.append(cardContextChips(data, chipType, texts));
    const std::optional<QString> sender = senderLabel(data);
    if (sender)
        chips.append({"admin-panel-settings"_icon, withName(texts, "067", "name", *sender), neutral});
    chips.append(primaryContextChips(data, texts));
    if (const std::optional<QString> actor = actorLabel(data); actor && actor != sender)
        chips.append({"person-pin"_icon, withName(texts, "068", "name", *actor), neutral});
    if (const QString priority = trimmedOf(data, "priority"); !priority.isEmpty())
        chips.append({"priority-high"_icon, priorityLabel(priority, texts), neutral});
    // The trace identifier is read from the item itself, not from its "data" map as the fields
    // above are.
    if (const QString trace = trimmedOf(item, "traceId"); !trace.isEmpty())
        chips.append({"bug-report"_icon, withName(texts, "089", "trace", trace), neutral});
    return chips;
}

std::optional<QString> NotificationPresentation::stackTrace(const Json& item)
{
    // Within each map the full trace goes before the preview. The direct fields go before
    // metadata, so a direct preview is taken ahead of a full trace in metadata.
    return firstNonEmptyString(dataOf(item), {"stackTrace", "stackTracePreview"}, {"stackTrace", "stackTracePreview"});
}

std::optional<QString> NotificationPresentation::copyableErrorReport(const Json& item)
{
    const Json& data = dataOf(item);
    const std::optional<QString> trace = stackTrace(item);
    const QString traceId = trimmedOf(item, "traceId");
    const QString type = trimmedOf(item, "type");
    // The error types are compared with their case kept, as the type is trimmed but not lowered
    // here.
    const bool errorType = isOneOf(type, {"admin_client_crash", "admin_client_error", "admin_app_error"})
        || trimmedOf(item, "sourceType") == QLatin1String("admin_client_crash");
    // One sign is enough for a report: an error type or source, a stack trace, or a trace
    // identifier. An ordinary notification has none of them and gets no report.
    if (!errorType && !trace && traceId.isEmpty())
        return std::nullopt;

    // The title line is written even when the title is empty, so the report has a fixed first
    // line.
    QStringList lines{QStringLiteral("عنوان الإشعار: ") + trimmedOf(item, "title")};
    // Lines without a value are left out, so the report carries no bare labels. The order of the
    // calls below is the order of the lines.
    const auto add = [&lines](const QString& label, const QString& value) {
        if (!value.isEmpty())
            lines.append(label + value);
    };
    add(QStringLiteral("وقت الإشعار: "), trimmedOf(item, "createdAt"));
    add(QStringLiteral("رمز التتبع: "), traceId);
    add(QStringLiteral("نوع الإشعار: "), type);
    add(QStringLiteral("نوع الخطأ: "), trimmedOf(data, "errorKind"));
    add(QStringLiteral("فئة الاستثناء: "), trimmedOf(data, "exceptionClass"));
    add(QStringLiteral("المكتبة: "), trimmedOf(data, "library"));
    // The key's name is taken from ErrorHooks so that it is spelled in one place. The temporary
    // std::string lives until the end of the whole expression, long enough for the string view
    // made from it.
    add(QStringLiteral("سياق الواجهة: "), trimmedOf(data, ErrorHooks::frameworkContextKey.toStdString()));
    add(QStringLiteral("المنصة: "), trimmedOf(data, "platform"));
    const QString version = trimmedOf(data, "appVersion");
    const QString build = trimmedOf(data, "appBuild");
    // Version and build share one line, so "1.2" and "34" read as "1.2+34". The line is left out
    // when both are empty.
    if (!version.isEmpty() || !build.isEmpty())
        lines.append(QStringLiteral("إصدار التطبيق: ") + version + QLatin1Char('+') + build);
    add(QStringLiteral("معرف الجهاز: "), trimmedOf(data, "deviceId"));
    add(QStringLiteral("وقت البلاغ: "), trimmedOf(data, "reportedAt"));
    add(QStringLiteral("المسار: "), trimmedOf(data, "route"));
    add(QStringLiteral("طريقة الطلب: "), trimmedOf(data, "method"));
    add(QStringLiteral("رابط الطلب: "), trimmedOf(data, "url"));
    add(QStringLiteral("الحساب: "), trimmedOf(data, "accountLabel"));
    // Long texts get a blank line and a heading of their own, which keeps multi-line content apart
    // from the single-line fields above.
    const auto section = [&lines](const QString& heading, const QString& text) {
        if (!text.isEmpty())
            lines << QString() << heading << text;
    };
    section(QStringLiteral("نص الإشعار:"), trimmedOf(item, "body"));
    section(QStringLiteral("التفاصيل الكاملة:"), trimmedOf(data, "details"));
    // The trace comes last because it can be very long; the parts a reader needs first stay at the
    // top.
    section(QStringLiteral("الأثر البرمجي الكامل:"), trace.value_or(QString()));
    return lines.join(QLatin1Char('\n'));
}

} // namespace pelvora

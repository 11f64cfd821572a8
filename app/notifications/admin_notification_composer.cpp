/*
 * Keeps the state of the administrators' notification form and its rules, free of widgets. A
 * target type decides what kind of target value is needed: none for "all", an account id for
 * "user", an entry of an offered audience for the rest. The select methods keep the type, the
 * value and the chosen account in step. Before sending, check() finds faults that belong to a
 * field, targetComplete() catches a missing account, and request() then gathers what is sent.
 */
#include "app/notifications/admin_notification_composer.h"

namespace pelvora {

namespace {

// The number is the last part of the text's key: "014" gives
// "screens_admin_notifications_screen.014".
QString key(const char* number) { return QStringLiteral("screens_admin_notifications_screen.") + QLatin1String(number); }

// Pairs each sent value with the number of its label, keeping the order of the rows as the order
// of the drop-down.
QList<AdminNotificationOption> options(const AppLocalizer& texts, std::initializer_list<std::pair<const char*, const char*>> rows)
{
    QList<AdminNotificationOption> list;
    for (const auto& [value, number] : rows)
        list.append({QString::fromLatin1(value), texts.tr(key(number))});
    return list;
}

QString textOf(const Json& map, std::string_view name) { return json::qtext(json::find(map, name)).value_or(QString()); }

} // namespace

QList<AdminNotificationOption> AdminNotificationComposer::targetTypes(const AppLocalizer& texts)
{
    // These values are compared as plain strings in audienceForTarget(), targetNeedsChoice() and
    // targetComplete(), so a change here has to be made there too.
    return options(texts, {{"all", "014"}, {"user", "015"}, {"role", "016"}, {"verification_status", "017"}, {"permission", "018"}});
}

QList<AdminNotificationOption> AdminNotificationComposer::categories(const AppLocalizer& texts)
{
    return options(texts, {{"general", "023"}, {"account", "024"}, {"financial", "025"}, {"cards", "026"}, {"security", "027"}});
}

QList<AdminNotificationOption> AdminNotificationComposer::types(const AppLocalizer& texts)
{
    return options(texts, {{"admin_custom_notification", "046"},
                           {"admin_account_notice", "047"},
                           {"admin_card_notice", "048"},
                           {"admin_financial_notice", "049"},
                           {"admin_security_notice", "050"},
                           {"admin_maintenance_notice", "051"},
                           {"admin_usage_instruction", "052"}});
}

QList<AdminNotificationOption> AdminNotificationComposer::priorities(const AppLocalizer& texts)
{
    return options(texts, {{"normal", "030"}, {"important", "031"}, {"urgent", "032"}});
}

QList<AdminNotificationOption> AdminNotificationComposer::audienceOptions(const QList<Json>& audience)
{
    QList<AdminNotificationOption> list;
    for (const Json& element : audience) {
        AdminNotificationOption option{textOf(element, "value"), textOf(element, "label")};
        if (!option.value.isEmpty() && !option.label.isEmpty())
            list.append(option);
    }
    return list;
}

QString AdminNotificationComposer::userDisplayName(const Json& account)
{
    QString name;
    // The first field that is not blank wins. With displayName "  ", businessName "Nour Shop" and
    // username "nour" the result is "Nour Shop @nour".
    for (const char* field : {"displayName", "businessName", "fullName"})
        if (name = textOf(account, field).trimmed(); !name.isEmpty())
            break;
    const QString username = textOf(account, "username").trimmed();
    if (!name.isEmpty() && !username.isEmpty())
        return name + QStringLiteral(" @") + username;
    if (!name.isEmpty())
        return name;
    if (!username.isEmpty())
        return QStringLiteral("@") + username;
    const std::optional<QString> id = json::qtext(json::find(account, "id"));
    return id ? *id : QStringLiteral("-");
}

void AdminNotificationComposer::selectTargetType(const QString& type)
{
    // The old value belongs to the old type: a role left in place would otherwise go out as an
    // account id after switching to "user".
    targetType = type;
    targetValue.clear();
    chosenAccount.reset();
    searchResults.clear();
}

void AdminNotificationComposer::chooseAccount(const Json& account)
{
    // The whole account is kept for display, but what is sent is its id. An account without an id
    // leaves the value empty, and targetComplete() then refuses it.
    chosenAccount = account;
    targetValue = textOf(account, "id");
}

void AdminNotificationComposer::selectCategory(const std::optional<QString>& value)
{
    category = value.value_or(QStringLiteral("general"));
}

void AdminNotificationComposer::selectType(const std::optional<QString>& value)
{
    notificationType = value.value_or(QStringLiteral("admin_custom_notification"));
}

void AdminNotificationComposer::selectPriority(const std::optional<QString>& value)
{
    priority = value.value_or(QStringLiteral("normal"));
}

void AdminNotificationComposer::applyUsageInstructionTemplate(const AppLocalizer& texts)
{
    // The three kinds are overwritten even when the administrator had picked others; the texts
    // below are treated more gently.
    category = QStringLiteral("general");
    notificationType = QStringLiteral("admin_usage_instruction");
    priority = QStringLiteral("important");
    // Only blank inputs are filled: what the administrator typed stays.
    if (title.trimmed().isEmpty())
        title = texts.tr(key("054"));
    if (body.trimmed().isEmpty())
        body = texts.tr(key("055"));
    if (details.trimmed().isEmpty())
        details = texts.tr(key("056"));
}

const QList<Json>& AdminNotificationComposer::audienceForTarget() const
{
    // Static, because the method returns a reference that must stay valid after the call. It
    // serves "all" and "user", which have no audience list.
    static const QList<Json> none;
    if (targetType == QLatin1String("role"))
        return roles;
    if (targetType == QLatin1String("verification_status"))
        return verificationStatuses;
    if (targetType == QLatin1String("permission"))
        return permissions;
    return none;
}

bool AdminNotificationComposer::targetNeedsChoice() const
{
    // The same three types as in audienceForTarget(): those whose value is picked from a list.
    return targetType == QLatin1String("role") || targetType == QLatin1String("verification_status")
        || targetType == QLatin1String("permission");
}

AdminNotificationComposer::FormErrors AdminNotificationComposer::check(const AppLocalizer& texts) const
{
    FormErrors errors;
    if (title.trimmed().isEmpty())
        errors.title = texts.tr(key("010"));
    if (body.trimmed().isEmpty())
        errors.body = texts.tr(key("011"));
    // A missing account for "user" gives no error here; targetComplete() catches it.
    if (targetNeedsChoice() && targetValue.isEmpty())
        errors.target = texts.tr(key("007"));
    return errors;
}

bool AdminNotificationComposer::targetComplete() const
{
    // With type "user" and no account chosen, check() reports no target error but this returns
    // false.
    return targetType == QLatin1String("all") || !targetValue.trimmed().isEmpty();
}

// The values go by position, and swapping two of the texts would still compile.
AdminNotification AdminNotificationComposer::request() const
{
    // The endpoint trims the texts and leaves the optional ones out when blank.
    return {targetType, targetValue, category, notificationType, priority, title, body, details, actionRoute, actionLabel};
}

} // namespace pelvora

/*
 * Turns loose JSON replies into the short texts, colours and numbers shown beside the settings
 * form. The readers take a missing or wrongly typed member as a plain default (false, zero, a dash
 * or a fixed text), so a partial reply still gives something to show. The coroutines at the top
 * cover the rest: a titled error alert, the permission check, and a request whose failure is
 * carried as a value.
 */
#include "app/admin/settings/settings_tools.h"

#include "app/admin/settings/system_settings_editor.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/base/iso_time.h"
#include "app/base/number_text.h"
#include "app/services/app_alert_service.h"

namespace pelvora::settings_tools {

namespace {

// Strict on purpose: the number 1 or the text "true" is not a boolean and counts as false, as does
// a missing member.
bool isTrue(const Json& object, const char* key)
{
    const Json* value = json::find(object, key);
    return value && value->is_boolean() && value->get<bool>();
}

QString trimmedText(const Json& object, const char* key)
{
    return json::qtext(json::find(object, key)).value_or(QString()).trimmed();
}

QString nameOr(const Json& object, const char* key)
{
    const QString name = json::qtext(json::find(object, key)).value_or(QString());
    return name.isEmpty() ? QStringLiteral("-") : name;
}

} // namespace

QCoro::Task<void> showErrorTitled(QPointer<QWidget> context, ErrorValue error, QString title)
{
    AppAlertService::ErrorOptions options;
    options.title = std::move(title);
    co_await AppAlertService::showError(std::move(context), std::move(error), std::move(options));
}

QCoro::Task<bool> canManageSystemSettings()
{
    std::optional<SessionUser> user = AuthService::peekCurrentUser();
    if (!user)
        user = co_await AuthService().currentUser();
    // With no user in memory or in store, fromUser gets an empty optional.
    co_return AppPermissions::fromUser(user).canManageSystemSettings();
}

// C++ does not allow co_await inside a catch handler. Holding the exception as a value lets the
// caller leave the try block first and then await an alert about it.
QCoro::Task<Captured> capture(QCoro::Task<Json> request)
{
    Captured result;
    try {
        result.reply = co_await std::move(request);
    } catch (...) {
        result.failure = std::current_exception();
    }
    co_return result;
}

QString channelStatusLabel(const Json& channel)
{
    // A missing isEnabled reads as false, so a channel without that member is shown as stopped by
    // hand, whatever its health says.
    if (!isTrue(channel, "isEnabled"))
        return QStringLiteral("موقوف يدويًا");
    if (isTrue(channel, "isBlocked"))
        return QStringLiteral("متوقف ويحتاج تفعيل");
    const QString status = trimmedText(channel, "lastHealthStatus");
    if (status == u"healthy")
        return QStringLiteral("سليم");
    if (status == u"manual_enabled")
        return QStringLiteral("تم تفعيله");
    if (status == u"failed")
        return QStringLiteral("فشل");
    if (status.isEmpty() || status == u"unknown")
        return QStringLiteral("غير مفحوص");
    return status;
}

// Works on the Arabic label, not on the status code, so a change of wording in channelStatusLabel
// must be matched here. The blocked label holds "تفعيل" but not "تفعيله", so it falls through to
// red.
QColor channelStatusColor(const QString& label)
{
    if (label.contains(QStringLiteral("سليم")) || label.contains(QStringLiteral("تفعيله")))
        return QColor(0x0F, 0x76, 0x6E);
    if (label.contains(QStringLiteral("غير")))
        return QColor(0xB4, 0x53, 0x09);
    return QColor(0xDC, 0x26, 0x26);
}

QString shortDateTime(const Json* value)
{
    const QString text = json::qtext(value).value_or(QString()).trimmed();
    if (text.isEmpty())
        return QStringLiteral("—");
    const std::optional<DateTime> moment = parseIso(text);
    if (!moment)
        return text;
    // Converted before formatting, so the day can move too: 22:30 UTC on 03/01 shows as "03/02
    // 01:30" at UTC+3.
    const QDateTime local = toQDateTime(*moment).toLocalTime();
    return local.toString(QStringLiteral("MM/dd HH:mm"));
}

QString counter(const Json& object, std::initializer_list<const char*> path)
{
    const Json* value = &object;
    for (const char* key : path) {
        value = json::find(*value, key);
        if (!value)
            return QStringLiteral("0");
    }
    // The path must end at a number; a text or an object there gives "0" as well.
    return value->is_number() ? json::qtext(*value) : QStringLiteral("0");
}

QString paymentParties(const Json& payment)
{
    return nameOr(payment, "buyerUsername") + QStringLiteral(" ← ") + nameOr(payment, "merchantUsername");
}

QString paymentDetails(const Json& payment)
{
    const QString note = json::qtext(json::find(payment, "note")).value_or(QString());
    const QString createdAt = json::qtext(json::find(payment, "createdAt")).value_or(QString());
    return note.isEmpty() ? createdAt : note + QStringLiteral(" · ") + createdAt;
}

double amountOf(const Json& object, const char* key)
{
    const Json* value = json::find(object, key);
    return value && value->is_number() ? value->get<double>() : 0.0;
}

// A card can count twice: with one hidden category and one card both hidden and forced
// unavailable, hidden is 2 and unavailable is 1.
CatalogCounts countCatalog(const QList<Json>& categories, const QList<Json>& cards)
{
    CatalogCounts counts;
    counts.categories = int(categories.size());
    counts.cards = int(cards.size());
    for (const Json& category : categories)
        counts.hidden += isTrue(category, "hidden") ? 1 : 0;
    for (const Json& card : cards) {
        counts.hidden += isTrue(card, "hidden") ? 1 : 0;
        counts.unavailable += isTrue(card, "forceUnavailable") ? 1 : 0;
    }
    return counts;
}

QString providerBalanceText(const Json& balance)
{
    const Json* amount = json::find(balance, "amount");
    // Both conditions are needed: an amount that comes without available being true is not shown.
    // 12.5 becomes "$12.5000".
    if (isTrue(balance, "available") && amount && amount->is_number())
        return QStringLiteral("$") + QString::fromStdString(fixedDecimals(amount->get<double>(), 4));
    QString text = QStringLiteral("غير متاح حالياً");
    const QString error = json::qtext(json::find(balance, "error")).value_or(QString());
    if (!error.isEmpty())
        text += QStringLiteral(" - ") + error;
    return text;
}

QString catalogKey(const Json& item, bool card)
{
    return json::qtext(json::find(item, card ? "ean" : "id")).value_or(QString());
}

int sortOrderOf(const Json& item)
{
    const Json* value = json::find(item, "sortOrder");
    if (!value || !value->is_number())
        return 0;
    return int(json::toInt(*value).value_or(0));
}

int wholeNumberOrZero(const QString& text) { return SystemSettingsEditor::integerOr(text, 0); }

} // namespace pelvora::settings_tools

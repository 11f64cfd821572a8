#include "app/cards/scan/scan_card_presentation.h"

#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/cards/scan/scan_card_presentation_policy.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"

#include <QDateTime>

#ifndef PELVORA_CARD_DETAILS_REVEAL_USER_ID
#define PELVORA_CARD_DETAILS_REVEAL_USER_ID "1"
#endif

namespace pelvora {

namespace {

bool isTicketType(const QString& type)
{
    return type == QLatin1String("single_use") || type == QLatin1String("appointment") || type == QLatin1String("queue")
        || type == QLatin1String("subscription") || type == QLatin1String("attendance");
}

QString trimmed(const std::optional<QString>& text) { return text.value_or(QString()).trimmed(); }

// A formatted date placed in a sentence keeps its own order; "-" for none is the screen's own text.
QString isolatedDate(const QString& formatted)
{
    return formatted == QLatin1String("-") ? formatted : isolate(formatted);
}

QString orDash(const std::optional<QString>& text)
{
    const QString value = trimmed(text);
    return value.isEmpty() ? QStringLiteral("-") : value;
}

// The labels of the five named types, shared by the card's and the bare type's label.
std::optional<QString> namedTypeLabel(const QString& type, const AppLocalizer& texts)
{
    if (type == QLatin1String("delivery"))
        return texts.tr(QStringLiteral("shared.delivery_card_label"));
    if (type == QLatin1String("appointment"))
        return texts.text(QStringLiteral("تذكرة موعد"), QStringLiteral("Appointment Ticket"));
    if (type == QLatin1String("queue"))
        return texts.text(QStringLiteral("تذكرة طابور"), QStringLiteral("Queue Ticket"));
    if (type == QLatin1String("subscription"))
        return texts.text(QStringLiteral("بطاقة اشتراك"), QStringLiteral("Subscription Card"));
    if (type == QLatin1String("attendance"))
        return texts.text(QStringLiteral("بطاقة حضور وانصراف"), QStringLiteral("Attendance Card"));
    return std::nullopt;
}

QString userIdText(const std::optional<Json>& user)
{
    if (!user || !user->is_object())
        return {};
    return json::qtext(json::find(*user, "id")).value_or(QString()).trimmed();
}

QString usernameText(const std::optional<Json>& user)
{
    if (!user || !user->is_object())
        return {};
    return json::qtext(json::find(*user, "username")).value_or(QString()).trimmed();
}

QString formatFields(const QDateTime& moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd  HH:mm"));
}

} // namespace

// ---- Labels ----

bool ScanCardPresentation::isLocationBound(const VirtualCard& card)
{
    if (card.cardType == QLatin1String("single_use") || card.cardType == QLatin1String("delivery"))
        return true;
    const QString scope = card.visibilityScope.trimmed().toLower();
    return scope == QLatin1String("location") || scope == QLatin1String("place") || scope == QLatin1String("branch")
        || scope == QLatin1String("specific");
}

QString ScanCardPresentation::cardTypeLabel(const VirtualCard& card, const AppLocalizer& texts)
{
    if (const auto named = namedTypeLabel(card.cardType, texts))
        return *named;
    if (isLocationBound(card))
        return texts.tr(QStringLiteral("screens_scan_card_screen.065"));
    if (card.isPrivate())
        return texts.tr(QStringLiteral("screens_scan_card_screen.066"));
    return texts.tr(QStringLiteral("screens_scan_card_screen.067"));
}

QString ScanCardPresentation::rawCardTypeLabel(const QString& type, const AppLocalizer& texts)
{
    const QString normalized = type.trimmed().toLower();
    if (const auto named = namedTypeLabel(normalized, texts))
        return *named;
    if (normalized == QLatin1String("single_use"))
        return texts.text(QStringLiteral("بطاقة دخول"), QStringLiteral("Entry Card"));
    return texts.tr(QStringLiteral("shared.balance_card_label"));
}

QString ScanCardPresentation::visibilityLabel(const VirtualCard& card, const AppLocalizer& texts)
{
    const QString& type = card.cardType;
    if (type == QLatin1String("delivery"))
        return texts.tr(QStringLiteral("shared.delivery_card_badge"));
    if (type == QLatin1String("appointment"))
        return texts.text(QStringLiteral("موعد"), QStringLiteral("Appointment"));
    if (type == QLatin1String("queue"))
        return texts.text(QStringLiteral("طابور"), QStringLiteral("Queue"));
    if (type == QLatin1String("subscription"))
        return texts.text(QStringLiteral("اشتراك"), QStringLiteral("Subscription"));
    if (type == QLatin1String("attendance"))
        return texts.text(QStringLiteral("حضور"), QStringLiteral("Attendance"));
    if (isLocationBound(card))
        return texts.tr(QStringLiteral("screens_scan_card_screen.065"));
    if (card.isPrivate())
        return texts.tr(QStringLiteral("screens_scan_card_screen.058"));
    return texts.tr(QStringLiteral("screens_scan_card_screen.059"));
}

QString ScanCardPresentation::statusLabel(CardStatus status, const AppLocalizer& texts)
{
    switch (status) {
    case CardStatus::used:
        return texts.tr(QStringLiteral("screens_scan_card_screen.053"));
    case CardStatus::archived:
        return texts.tr(QStringLiteral("screens_scan_card_screen.054"));
    case CardStatus::unused:
        break;
    }
    return texts.tr(QStringLiteral("screens_scan_card_screen.055"));
}

QString ScanCardPresentation::cardAmountLabel(const VirtualCard& card, const AppLocalizer& texts)
{
    if (isTicketType(card.cardType) && !(card.value > 0))
        return cardTypeLabel(card, texts);
    return CurrencyFormatter::ils(card.value);
}

// ---- Time window and colour ----

std::optional<CardTemporalStatus> ScanCardPresentation::cardTemporalStatus(const VirtualCard& card, TimePoint now)
{
    const bool subscription = card.isSubscription();
    if (!subscription && !card.isAttendance())
        return std::nullopt;
    if (card.validFrom && now < card.validFrom->time) {
        return CardTemporalStatus{subscription ? QStringLiteral("الاشتراك لم يبدأ") : QStringLiteral("لم يبدأ الدوام"),
                                  QStringLiteral("يبدأ في ") + isolatedDate(formatLocalDate(card.validFrom)), amber, false};
    }
    if (card.validUntil && now > card.validUntil->time) {
        return CardTemporalStatus{subscription ? QStringLiteral("الاشتراك منتهي") : QStringLiteral("خارج فترة الصلاحية"),
                                  QStringLiteral("انتهى في ") + isolatedDate(formatLocalDate(card.validUntil)), red, false};
    }
    QStringList parts;
    if (card.validFrom)
        parts.append(QStringLiteral("من ") + isolatedDate(formatLocalDate(card.validFrom)));
    if (card.validUntil)
        parts.append(QStringLiteral("حتى ") + isolatedDate(formatLocalDate(card.validUntil)));
    const QString detail = parts.isEmpty() ? QStringLiteral("لا توجد نافذة زمنية محددة.") : parts.join(QStringLiteral(" - "));
    return CardTemporalStatus{subscription ? QStringLiteral("اشتراك فعال") : QStringLiteral("بطاقة حضور فعالة"), detail,
                              green, true};
}

QColor ScanCardPresentation::cardAccent(const VirtualCard& card, bool redeemedNow, TimePoint now)
{
    if (const auto window = cardTemporalStatus(card, now); window && !window->active)
        return window->color;
    return card.status != CardStatus::used || redeemedNow ? green : red;
}

QString ScanCardPresentation::headline(const VirtualCard& card, bool redeemedNow, const AppLocalizer& texts,
                                       TimePoint now)
{
    if (redeemedNow)
        return texts.text(QStringLiteral("تم اعتماد البطاقة"), QStringLiteral("Card approved"));
    if (card.status == CardStatus::used)
        return texts.tr(QStringLiteral("screens_scan_card_screen.015"));
    const auto window = cardTemporalStatus(card, now);
    if (!window || window->active)
        return texts.tr(QStringLiteral("screens_scan_card_screen.016"));
    return window->label;
}

// ---- Kinds ----

bool ScanCardPresentation::isInformationalCard(const VirtualCard& card)
{
    return card.isSubscription() || card.isAttendance();
}

bool ScanCardPresentation::isBalanceCard(const VirtualCard& card)
{
    return !card.isSingleUse() && !card.isAppointment() && !card.isQueueTicket();
}

// ---- Who may do what ----

bool ScanCardPresentation::canCurrentUserRedeemCard(const VirtualCard& card, const AppPermissions& permissions,
                                                    const std::optional<Json>& user)
{
    const bool balanceType = card.cardType == QLatin1String("standard") || card.cardType == QLatin1String("delivery");
    if (!card.isPrivate() && balanceType)
        return permissions.canRedeemCards();
    if (!permissions.canReadOwnPrivateCardsOnly())
        return true;
    if (!card.isPrivate())
        return false;
    const QString id = userIdText(user);
    if (!id.isEmpty()) {
        if (id == trimmed(card.ownerId) || id == trimmed(card.issuedById) || card.allowedUserIds.contains(id))
            return true;
    }
    const QString username = usernameText(user);
    return !username.isEmpty() && card.allowedUsernames.contains(username);
}

bool ScanCardPresentation::canOfferRedeem(const VirtualCard& card, const std::optional<Json>& user)
{
    const AppPermissions permissions = AppPermissions::fromUser(user);
    return permissions.canRedeemCards() && card.status != CardStatus::used && !isInformationalCard(card)
        && canCurrentUserRedeemCard(card, permissions, user);
}

bool ScanCardPresentation::canAccessScanScreen(const std::optional<Json>& user)
{
    const AppPermissions permissions = AppPermissions::fromUser(user);
    return permissions.canOpenCardTools() || permissions.canReviewCards();
}

bool ScanCardPresentation::canRevealCardUsageIdentity(const std::optional<Json>& user, bool offlineMode)
{
    return ScanCardPresentationPolicy::canRevealUsageIdentity(user, offlineMode);
}

QString ScanCardPresentation::revealUserId() { return QStringLiteral(PELVORA_CARD_DETAILS_REVEAL_USER_ID); }

bool ScanCardPresentation::canRevealSensitiveCardData(const std::optional<Json>& user, bool offlineMode)
{
    if (offlineMode)
        return false;
    const AppPermissions permissions = AppPermissions::fromUser(user);
    if (permissions.canIssueCards() || permissions.canManageUsers())
        return true;
    // An empty setting grants nobody.
    const QString privileged = revealUserId();
    if (privileged.isEmpty() || !user || !user->is_object())
        return false;
    return json::qtext(json::find(*user, "id")).value_or(QString()) == privileged;
}

// ---- Texts ----

QString ScanCardPresentation::usedCardDetails(const VirtualCard& card, bool revealIdentity, const AppLocalizer& texts)
{
    const QString time = isolatedDate(formatLocalDate(card.usedAt));
    const QString usedAtLine = texts.text(QStringLiteral("وقت الاستخدام: "), QStringLiteral("Used at: ")) + time;
    if (!revealIdentity)
        return usedAtLine;
    const QString usedBy = trimmed(card.usedBy);
    const QString who = usedBy.isEmpty() ? texts.text(QStringLiteral("غير معروف"), QStringLiteral("Unknown")) : isolate(usedBy);
    QStringList lines{texts.text(QStringLiteral("عند: "), QStringLiteral("By: ")) + who, usedAtLine};
    if (const QString customer = trimmed(card.customerName); !customer.isEmpty())
        lines.append(texts.text(QStringLiteral("المستفيد: "), QStringLiteral("Customer: ")) + isolate(customer));
    return lines.join(QLatin1Char('\n'));
}

QString ScanCardPresentation::cardUsageNote(const VirtualCard& card, const AppLocalizer& texts)
{
    const QString& type = card.cardType;
    if (type == QLatin1String("delivery")) {
        QString note = texts.tr(QStringLiteral("shared.delivery_card_payments_note"));
        if (const QString driver = driverDeliveryProxyNote(card, texts); !driver.isEmpty())
            note += QLatin1Char('\n') + driver;
        return note;
    }
    if (type == QLatin1String("appointment") || type == QLatin1String("queue"))
        return trimmed(card.title());
    if (type == QLatin1String("subscription")) {
        const QString details = trimmed(card.subscriptionDetails());
        return details.isEmpty() ? trimmed(card.subscriptionName()) : details;
    }
    if (type == QLatin1String("attendance")) {
        QStringList parts;
        // Each value isolated: a Latin name keeps its place in the list.
        if (const QString name = trimmed(card.employeeName()); !name.isEmpty())
            parts.append(isolate(name));
        if (const QString code = trimmed(card.employeeCode()); !code.isEmpty())
            parts.append(texts.text(QStringLiteral("رقم"), QStringLiteral("No.")) + QStringLiteral(": ") + isolate(code));
        if (const QString department = trimmed(card.department()); !department.isEmpty())
            parts.append(isolate(department));
        if (const QString system = trimmed(card.attendanceSystem()); !system.isEmpty())
            parts.append(isolate(system));
        return parts.join(QStringLiteral(" - "));
    }
    return {};
}

QString ScanCardPresentation::driverDeliveryProxyNote(const VirtualCard& card, const AppLocalizer& texts)
{
    if (!card.isLoadedAsDeliveryForDriver())
        return {};
    return texts.tr(QStringLiteral("shared.driver_delivery_proxy_note"),
                    {{QStringLiteral("type"), rawCardTypeLabel(card.resolvedOriginalCardType(), texts)}});
}

std::optional<Json> ScanCardPresentation::attendanceScanInfo(const VirtualCard& card)
{
    if (!card.isAttendance())
        return std::nullopt;
    const Json* scan = json::find(card.details, "attendanceScan");
    if (!scan || !scan->is_object())
        return std::nullopt;
    return *scan;
}

QString ScanCardPresentation::formatDate(const std::optional<DateTime>& value)
{
    if (!value)
        return QStringLiteral("-");
    return formatFields(toQDateTime(*value));
}

QString ScanCardPresentation::formatLocalDate(const std::optional<DateTime>& value)
{
    if (!value)
        return QStringLiteral("-");
    return formatFields(toQDateTime(*value).toLocalTime());
}

// ---- Details page ----

QList<CardDetailRow> ScanCardPresentation::detailRows(const VirtualCard& card, bool revealIdentity,
                                                      const AppLocalizer& texts)
{
    const auto key = [&texts](const char* id) { return texts.tr(QLatin1String("screens_scan_card_screen.") + QLatin1String(id)); };
    QList<CardDetailRow> rows;
    rows.append({key("023"), card.barcode});
    rows.append({key("019"), statusLabel(card.status, texts)});
    rows.append({key("024"), cardTypeLabel(card, texts)});
    if (const QString note = cardUsageNote(card, texts); !note.trimmed().isEmpty())
        rows.append({texts.tr(QStringLiteral("shared.usage_label")), note});
    rows.append({key("025"), visibilityLabel(card, texts)});
    rows.append({key("026"), cardAmountLabel(card, texts)});
    // Arabic in both languages.
    rows.append({isBalanceCard(card) ? QStringLiteral("رسوم عند الاستخدام") : key("027"),
                 CurrencyFormatter::ils(card.issueCost)});
    rows.append({key("028"), orDash(card.ownerUsername)});
    rows.append({key("029"), orDash(card.issuedByUsername)});
    if (revealIdentity) {
        rows.append({key("030"), orDash(card.usedBy)});
        rows.append({key("031"), orDash(card.customerName)});
    }
    rows.append({key("032"), formatDate(card.createdAt)});
    rows.append({key("033"), formatDate(card.usedAt)});
    rows.append({key("034"), formatDate(card.lastResoldAt)});
    rows.append({key("035"), QString::number(card.useCount)});
    rows.append({key("036"), QString::number(card.resaleCount)});
    rows.append({key("037"), CurrencyFormatter::ils(card.totalRedeemedValue)});
    if (card.validFrom || card.validUntil) {
        QString window = card.validFrom ? isolatedDate(formatDate(card.validFrom)) : QStringLiteral("غير محدد");
        if (card.validUntil)
            window += QStringLiteral(" -> ") + isolatedDate(formatDate(card.validUntil));
        rows.append({QStringLiteral("الصلاحية"), window, true});
    }
    if (card.isAppointment()) {
        if (const auto start = card.appointmentStartsAt()) {
            QString when = isolatedDate(formatDate(start));
            if (const auto end = card.appointmentEndsAt())
                when += QStringLiteral(" -> ") + isolatedDate(formatDate(end));
            rows.append({QStringLiteral("الموعد"), when, true});
        }
    }
    if (const QString place = trimmed(card.location()); !place.isEmpty())
        rows.append({QStringLiteral("الموقع"), place, true});
    if (const QString notes = trimmed(card.description()); !notes.isEmpty())
        rows.append({QStringLiteral("ملاحظات"), notes, true});
    QStringList allowed;
    for (const QString& username : card.allowedUsernames)
        allowed.append(isolate(username));
    rows.append({key("038"), allowed.isEmpty() ? QStringLiteral("-") : allowed.join(QStringLiteral("، ")), true});
    return rows;
}

} // namespace pelvora

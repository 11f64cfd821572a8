/*
 * Holds what the prepaid cards screen shows and decides what may be done with it, without drawing
 * or sending requests. A load ends in applyOnline with the service's answer or in applySnapshot
 * with the saved copy; both set the rights and the lists, then settle the selection. The queries
 * below derive a card's actions, payments and visible sections from those rights, the card's
 * status and the view flags. The free functions at the end read card records tolerantly, with
 * defaults for missing values, and turn them into labels, colours and dates.
 */
#include "app/prepaid/prepaid_cards_state.h"

#include "app/core/app_localizer.h"

#include <QRegularExpression>

#include <algorithm>
#include <stdexcept>

namespace pelvora {

using namespace prepaid_cards;

namespace {

// Strict on purpose: a null pointer, the text "true" or the number 1 all count as false, so a
// right or limit is switched on by a real JSON boolean alone.
bool isTrue(const Json* value) { return value && value->is_boolean() && value->get<bool>(); }

// Walks up to three nested keys, as in settings, nfc, enabled. A missing step, or one that is not
// an object, ends in nullptr, so callers need a single null check for the whole path.
const Json* at(const Json& object, const char* first, const char* second = nullptr, const char* third = nullptr)
{
    const Json* value = json::find(object, first);
    for (const char* key : {second, third}) {
        if (!key || !value)
            break;
        value = value->is_object() ? json::find(*value, key) : nullptr;
    }
    return value;
}

// A list of objects as copies; absent or null is empty, anything else is refused.
QList<Json> objectList(const Json& response, const char* key)
{
    QList<Json> list;
    const Json* value = json::find(response, key);
    if (!json::hasValue(value))
        return list;
    if (!value->is_array())
        throw std::invalid_argument(std::string("\"") + key + "\" is not a list");
    // One bad element refuses the whole list, so a caller gets a complete list or an exception,
    // not a shortened one.
    for (const Json& element : *value) {
        if (!element.is_object())
            throw std::invalid_argument(std::string("an element of \"") + key + "\" is not an object");
        list.append(element);
    }
    return list;
}

bool oneOf(const QString& value, std::initializer_list<const char*> options)
{
    for (const char* option : options)
        if (value == QLatin1String(option))
            return true;
    return false;
}

} // namespace

// ---- Loading ----

void PrepaidCardsState::applyOnline(const Json& response, const Rights& rights)
{
    // Both lists are read into locals before a member is touched: if either is malformed the
    // exception leaves the previous cards, payments and rights in place.
    QList<Json> newCards = objectList(response, "cards");
    QList<Json> newPayments = objectList(response, "payments");
    authorized = true;
    canUseCards = rights.canUse;
    canAcceptPayments = rights.canAccept;
    canUseNfc = rights.canNfc;
    canManage = rights.manager;
    offlineMode = false;
    nfcEnabled = isTrue(at(response, "settings", "nfc", "enabled"));
    const Json* maxAmount = at(response, "settings", "maxCardAmount");
    // A missing or non-numeric maximum becomes 0, while the active card limit below falls back to
    // 1.
    maxCardAmount = maxAmount && maxAmount->is_number() ? maxAmount->get<double>() : 0;
    const Json* maxActive = at(response, "selfService", "maxActiveCards");
    maxActiveCards = maxActive && maxActive->is_number() ? json::toInt(*maxActive).value_or(1) : 1;
    limitReached = isTrue(at(response, "selfService", "limitReached"));
    // A manager may create cards whatever the self-service answer says; other users need its
    // explicit true.
    canCreate = rights.manager || isTrue(at(response, "selfService", "canCreate"));
    cards = std::move(newCards);
    payments = std::move(newPayments);
    // Revealed numbers and print ticks outlive a reload, but ids that are no longer listed are
    // dropped here, so they cannot apply to a card that has gone.
    QSet<QString> listed;
    for (const Json& card : cards)
        listed.insert(idOf(card));
    revealedCardIds.intersect(listed);
    selectedForPrint.intersect(listed);
    // Must follow the assignment of cards, because it looks the selected id up in the new list.
    applySelectionRule();
    loading = false;
}

// The saved copy carries cards, payments and two contactless flags; the other rights are fixed
// here. Accepting payments and managing are off, which removes the actions that depend on them.
void PrepaidCardsState::applySnapshot(const PrepaidOfflineSnapshot& snapshot)
{
    authorized = true;
    canUseCards = true;
    canAcceptPayments = false;
    canUseNfc = snapshot.canUsePrepaidNfc;
    canManage = false;
    nfcEnabled = snapshot.nfcEnabled;
    offlineMode = true;
    // Offline the limit is one card: with one saved card limitReached is true and canCreate false,
    // and with none it is the reverse.
    maxActiveCards = 1;
    limitReached = !snapshot.cards.isEmpty();
    canCreate = snapshot.cards.isEmpty();
    cards = snapshot.cards;
    payments = snapshot.payments;
    applySelectionRule();
    loading = false;
}

// Keeps the selection while its card is still listed, otherwise moves it to the first card, or
// clears it when the list is empty.
void PrepaidCardsState::applySelectionRule()
{
    if (selectedCardId)
        for (const Json& card : cards)
            if (idOf(card) == *selectedCardId)
                return;
    if (cards.isEmpty())
        selectedCardId.reset();
    else
        selectedCardId = idOf(cards.first());
}

// ---- List ----

std::optional<Json> PrepaidCardsState::selectedCard() const
{
    if (cards.isEmpty())
        return std::nullopt;
    if (selectedCardId)
        for (const Json& card : cards)
            if (idOf(card) == *selectedCardId)
                return card;
    // Reached when no id is selected or the selected one is not listed, so a non-empty list always
    // yields a card.
    return cards.first();
}

void PrepaidCardsState::openDetails(const Json& card)
{
    const Json* id = json::find(card, "id");
    selectedCardId = json::hasValue(id) ? std::optional<QString>(idOf(card)) : std::nullopt;
    // The filter and the two expandable sections belong to one visit of the details, so a newly
    // opened card starts with them reset.
    activityFilter = QStringLiteral("all");
    showCardDetails = false;
    showAdvancedActions = false;
    viewMode = QStringLiteral("details");
}

// Leaves selectedCardId as it is, so the same card stays selected behind the list.
void PrepaidCardsState::backToList()
{
    viewMode = QStringLiteral("list");
    activityFilter = QStringLiteral("all");
    showCardDetails = false;
    showAdvancedActions = false;
}

void PrepaidCardsState::selectPrintable()
{
    // Replaces earlier ticks instead of adding to them. Ticks are stored by id, which is why a
    // card without one is passed over.
    selectedForPrint.clear();
    for (const Json& card : cards)
        if (oneOf(statusOf(card), {"active", "frozen"}) && !idOf(card).isEmpty())
            selectedForPrint.insert(idOf(card));
}

bool PrepaidCardsState::isPrintable(const Json& card) const
{
    return canUseCards && !offlineMode && oneOf(statusOf(card), {"active", "frozen"}) && !idOf(card).isEmpty();
}

QList<Json> PrepaidCardsState::cardsToPrint() const
{
    // Walks the cards and not the ticks: the set has no order, so the printout follows the order
    // of the list.
    QList<Json> chosen;
    for (const Json& card : cards)
        if (selectedForPrint.contains(idOf(card)))
            chosen.append(card);
    return chosen;
}

// ---- Details ----

QStringList PrepaidCardsState::cardActions(const Json& card) const
{
    // The order of the appends is the order of the result. For an active card with canUseCards
    // set, no right to accept payments and the advanced section closed, it gives toggleNumber,
    // viewForPayment, print, reload.
    const QString s = statusOf(card);
    const bool active = s == QLatin1String("active");
    const bool tagManaged = canManage && contactlessReady();
    QStringList actions{QStringLiteral("toggleNumber")};
    if (canUseCards && active)
        actions << QStringLiteral("viewForPayment");
    if (canUseCards && oneOf(s, {"active", "frozen"}))
        actions << QStringLiteral("print");
    if (showAdvancedActions && active && contactlessReady())
        actions << QStringLiteral("contactlessPayment");
    if (showAdvancedActions && active && tagManaged)
        actions << QStringLiteral("saveToTag");
    // Unlike saveToTag this does not ask for an active card, so a device can still be unlinked
    // from a frozen or expired one.
    if (showAdvancedActions && tagManaged)
        actions << QStringLiteral("unlinkDevice");
    if (canAcceptPayments && active)
        actions << QStringLiteral("acceptContactless") << QStringLiteral("acceptBarcode");
    // A spent card can be reloaded although it can no longer be printed or used for payment.
    if (canUseCards && oneOf(s, {"active", "frozen", "spent"}))
        actions << QStringLiteral("reload");
    if (showAdvancedActions && canUseCards && s == QLatin1String("expired"))
        actions << QStringLiteral("renew");
    if (showAdvancedActions && canUseCards && oneOf(s, {"pending_approval", "active", "frozen"}))
        actions << QStringLiteral("edit");
    return actions;
}

bool PrepaidCardsState::statusSectionShown(const Json& card) const
{
    return showAdvancedActions && canManage && !oneOf(statusOf(card), {"cancelled", "expired", "rejected"});
}

QStringList PrepaidCardsState::statusActions(const Json& card) const
{
    // Looks at the status alone; the right to manage is checked by statusSectionShown. The list is
    // empty for statuses such as pending_approval and spent.
    const QString s = statusOf(card);
    QStringList actions;
    if (s == QLatin1String("active"))
        actions << QStringLiteral("freeze");
    if (s == QLatin1String("frozen"))
        actions << QStringLiteral("activate");
    if (oneOf(s, {"active", "frozen"}))
        actions << QStringLiteral("changeCode");
    return actions;
}

bool PrepaidCardsState::showsVisualCard(const Json& card) const
{
    return canUseCards && oneOf(statusOf(card), {"active", "frozen"});
}

bool PrepaidCardsState::showsActivationBox(const Json& card) const
{
    return statusOf(card) == QLatin1String("active") && contactlessReady();
}

QList<Json> PrepaidCardsState::paymentsForCard(const Json& card) const
{
    const QString id = idOf(card);
    QList<Json> all;
    for (const Json& payment : payments)
        if (textOf(payment, "prepaidCardId") == id)
            all.append(payment);
    // The card record may carry payments of its own, which can repeat those of the shared list.
    // They are appended second, so the shared copy wins when duplicates are removed.
    if (const Json* own = json::find(card, "payments"); own && own->is_array())
        for (const Json& payment : *own)
            if (payment.is_object())
                all.append(payment);
    QList<Json> unique;
    QSet<QString> seen;
    for (const Json& payment : all) {
        const QString paymentId = textOf(payment, "id");
        // Payments without an id cannot be compared, so they are all kept.
        if (!paymentId.isEmpty()) {
            if (seen.contains(paymentId))
                continue;
            seen.insert(paymentId);
        }
        unique.append(payment);
    }
    // Newest first, comparing createdAt as text, which matches time order as long as the texts
    // share one ISO format and zone. A payment without a date sorts last, and equal dates keep
    // their earlier order.
    std::stable_sort(unique.begin(), unique.end(), [](const Json& a, const Json& b) {
        return textOf(a, "createdAt") > textOf(b, "createdAt");
    });
    return unique;
}

// The key "all", like an unknown one, lets every entry through. The payments filter matches part
// of the type, so prepaid_multipay_payment_out passes while prepaid_multipay_reload does not:
// "multipay" does not contain "payment".
bool PrepaidCardsState::matchesActivityFilter(const Json& entry) const
{
    const QString type = textOf(entry, "type");
    if (activityFilter == QLatin1String("payments"))
        return type.contains(QLatin1String("payment"));
    if (activityFilter == QLatin1String("reloads"))
        return oneOf(type, {"prepaid_multipay_reload", "prepaid_multipay_create", "prepaid_multipay_admin_credit",
                            "prepaid_multipay_admin_debit", "prepaid_multipay_reject_refund", "prepaid_multipay_refund"});
    if (activityFilter == QLatin1String("status"))
        return oneOf(type, {"prepaid_multipay_approve", "prepaid_multipay_update", "prepaid_multipay_renew",
                            "prepaid_multipay_freeze", "prepaid_multipay_activate", "prepaid_multipay_cancel"});
    if (activityFilter == QLatin1String("security"))
        return type == QLatin1String("prepaid_multipay_pin_change");
    return true;
}

// ---- Presentation ----

namespace prepaid_cards {

QString textOf(const Json& record, const char* key)
{
    const Json* value = json::find(record, key);
    return json::hasValue(value) ? json::qtext(*value) : QString();
}

QString idOf(const Json& card) { return textOf(card, "id"); }

// A card with no status counts as active, and so gets the actions, label and colour of an active
// card.
QString statusOf(const Json& card)
{
    const Json* value = json::find(card, "status");
    return json::hasValue(value) ? json::qtext(*value) : QStringLiteral("active");
}

double realOf(const Json& record, const char* key) { return json::toDouble(json::find(record, key)).value_or(0); }

QString statusLabel(const QString& status, const AppLocalizer& texts)
{
    static const struct {
        const char* status;
        const char* arabic;
        const char* english;
    } labels[] = {
        {"pending_approval", "بانتظار الموافقة", "Pending Approval"},
        {"active", "نشطة", "Active"},
        {"frozen", "مجمدة", "Frozen"},
        {"spent", "مستهلكة", "Spent"},
        {"cancelled", "ملغاة", "Cancelled"},
        {"rejected", "مرفوضة", "Rejected"},
        {"expired", "منتهية", "Expired"},
    };
    // A status that is not in the table is shown as it came.
    for (const auto& label : labels)
        if (status == QLatin1String(label.status))
            return texts.text(QString::fromUtf8(label.arabic), QString::fromLatin1(label.english));
    return status;
}

QColor statusColor(const QString& status)
{
    if (oneOf(status, {"pending_approval", "frozen"}))
        return QColor(0xB4, 0x53, 0x09);
    if (status == QLatin1String("active"))
        return QColor(0x16, 0xA3, 0x4A);
    if (oneOf(status, {"cancelled", "rejected"}))
        return QColor(0xDC, 0x26, 0x26);
    if (status == QLatin1String("expired"))
        return QColor(0x94, 0xA3, 0xB8);
    return QColor(0x0F, 0x76, 0x6E);
}

// The colour groups are independent of the activity filters: a reload and a refund share a filter
// but not a colour. Types not named here, such as prepaid_multipay_create, take the last colour.
QColor activityColor(const QString& type)
{
    if (oneOf(type, {"prepaid_multipay_approve", "prepaid_multipay_update", "prepaid_multipay_activate",
                     "prepaid_multipay_payment_out"}))
        return QColor(0x0F, 0x76, 0x6E);
    if (oneOf(type, {"prepaid_multipay_reload", "prepaid_multipay_renew"}))
        return QColor(0x16, 0xA3, 0x4A);
    if (oneOf(type, {"prepaid_multipay_reject_refund", "prepaid_multipay_cancel"}))
        return QColor(0xDC, 0x26, 0x26);
    if (oneOf(type, {"prepaid_multipay_refund", "prepaid_multipay_freeze"}))
        return QColor(0xB4, 0x53, 0x09);
    return QColor(0x0F, 0x17, 0x2A);
}

QString warningText(const QString& code)
{
    if (code == QLatin1String("awaiting_admin_approval"))
        return QStringLiteral("بانتظار موافقة الإدارة");
    if (code == QLatin1String("expiring_soon"))
        return QStringLiteral("قرب انتهاء البطاقة");
    if (code == QLatin1String("daily_amount_near_limit"))
        return QStringLiteral("قرب حد المبلغ اليومي");
    if (code == QLatin1String("daily_count_near_limit"))
        return QStringLiteral("قرب حد عدد العمليات");
    return code;
}

QString formatDateTime(const std::optional<DateTime>& value)
{
    if (!value)
        return QStringLiteral("-");
    // The fields as written: a text with a zone in UTC, one without in its own wall time.
    const QDateTime moment = toQDateTime(*value);
    return (value->utc ? moment.toUTC() : moment).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

// Text that parseIso cannot read is shown as "-".
QString formatDateTime(const QString& isoText) { return formatDateTime(parseIso(isoText)); }

// Gives the validity in whole years, rounded up and kept between 1 and 5. With today 15 June 2025,
// an expiry on 1 March 2027 gives 2, and one on 1 September 2027 lies past the 15 June 2027 mark
// and gives 3.
int validityYearsFromCard(const Json& card, const DateTime& nowLocal)
{
    const std::optional<DateTime> parsed = parseIso(textOf(card, "expiresAt"));
    if (!parsed)
        return 1;
    const QDateTime expiry = toQDateTime(*parsed);
    // Both moments are brought to local time first, so the difference of years is taken in one
    // calendar.
    const QDateTime now = toQDateTime(nowLocal).toLocalTime();
    int years = expiry.toLocalTime().date().year() - now.date().year();
    const QDate anniversary(now.date().year() + years, now.date().month(), 1);
    // The day is cut to the month's length because 29 February may not exist in the target year:
    // from 29 February 2024 the mark in 2025 is 28 February.
    const QDate mark(anniversary.year(), anniversary.month(), std::min(now.date().day(), anniversary.daysInMonth()));
    if (expiry > QDateTime(mark, QTime(0, 0)))
        years += 1;
    return std::clamp(years, 1, 5);
}

// Unreadable input gives 0, which a caller cannot tell from a typed zero.
double typedAmount(const QString& text)
{
    return json::parseDouble(text).value_or(0);
}

bool isThreeDigitCode(const QString& text)
{
    // Names the digits 0 to 9, so Arabic-Indic digits do not match. The pattern is static and
    // built once.
    static const QRegularExpression code(QStringLiteral("^[0-9]{3}$"));
    return code.match(text).hasMatch();
}

int actionColumns(int width) { return width >= 600 ? 3 : 2; }
// The lower bounds are inclusive: 519 gives one column, 520 and 759 give two, and 760 goes
// straight to four.
int summaryColumns(int width) { return width >= 760 ? 4 : width >= 520 ? 2 : 1; }
int detailsColumns(int width) { return width >= 900 ? 3 : width >= 560 ? 2 : 1; }

} // namespace prepaid_cards

} // namespace pelvora

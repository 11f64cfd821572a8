/*
 * Works out which card types an account may request for printing and what a request costs, reading
 * two JSON objects that are set at construction. Listed options or permissions give the types,
 * while role and verification decide whether balance cards must be private. charges() joins these
 * rules to the typed text: it parses the numbers, settles privacy, prices one card and adds the
 * percentage fee. A missing numeric setting counts as 0, and no method changes the stored objects,
 * so calls need no order.
 */
#include "app/cards/issue/print_request_rules.h"

#include "app/cards/issue/card_issue_form.h"

#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/base/iso_time.h"
#include "app/base/number_text.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/app_icons.h"

#include <algorithm>
#include <cmath>

namespace pelvora {

namespace {

const QString kStandard = QStringLiteral("standard");
const QString kSingleUse = QStringLiteral("single_use");
const QString kAppointment = QStringLiteral("appointment");
const QString kQueue = QStringLiteral("queue");
const QString kDelivery = QStringLiteral("delivery");

// Types without a rank of their own, delivery among them, share 999 and so sort behind the four
// ranked ones.
int rankOf(const QString& type)
{
    if (type == kStandard)
        return 0;
    if (type == kSingleUse)
        return 1;
    if (type == kAppointment)
        return 2;
    if (type == kQueue)
        return 3;
    return 999;
}

QString screenKey(const char* number) { return QStringLiteral("screens_card_print_requests_screen.") + QLatin1String(number); }

} // namespace

// Anything but a JSON object becomes an empty object, so later lookups find no field and fall back
// to their defaults instead of meeting an array or null.
PrintRequestRules::PrintRequestRules(Json user, Json fees)
    : currentUser(user.is_object() ? std::move(user) : Json::object()),
      feeSettings(fees.is_object() ? std::move(fees) : Json::object())
{
}

double PrintRequestRules::number(const Json& map, const char* key) const
{
    return json::toDouble(json::find(map, key)).value_or(0);
}

QStringList PrintRequestRules::listedIssuanceOptions(const Json& user)
{
    QStringList listed;
    if (const Json* options = json::find(user, "cardIssuanceOptions"); options && options->is_array()) {
        for (const Json& entry : *options) {
            const QString type = json::qtext(entry).trimmed();
            // Delivery is dropped here, and the permission fallback in issuablePrintCardTypes()
            // does not add it either, so it is not offered for a print request. Duplicates in the
            // list are kept.
            if (!type.isEmpty() && type != kDelivery)
                listed.append(type);
        }
    }
    return listed;
}

bool PrintRequestRules::canIssueGeneralBalanceCards(const Json& user)
{
    const AppPermissions permissions = AppPermissions::fromUser(user);
    return permissions.isAdminRole() || permissions.canManageUsers() || permissions.canManageCardPrintRequests();
}

QStringList PrintRequestRules::issuablePrintCardTypes() const
{
    // A non-empty list from the service replaces the permission checks below entirely. A list
    // holding only blanks or delivery counts as empty and falls through to them.
    if (const QStringList listed = listedIssuanceOptions(currentUser); !listed.isEmpty())
        return listed;
    const AppPermissions permissions = AppPermissions::fromUser(currentUser);
    // Without this permission the ticket permissions are not looked at, so the result is empty;
    // with it, standard is present whatever the others say.
    if (!permissions.canIssueCards())
        return {};
    QStringList types{kStandard};
    if (permissions.canIssueSingleUseTickets())
        types.append(kSingleUse);
    if (permissions.canIssueAppointmentTickets())
        types.append(kAppointment);
    if (permissions.canIssueQueueTickets())
        types.append(kQueue);
    return types;
}

QStringList PrintRequestRules::sortedPrintableTypes() const
{
    QStringList types = issuablePrintCardTypes();
    // The sort must be stable: types of equal rank, such as two unknown ones at 999, keep the
    // order in which the service listed them.
    std::stable_sort(types.begin(), types.end(),
                     [](const QString& a, const QString& b) { return rankOf(a) < rankOf(b); });
    return types;
}

int PrintRequestRules::minimumCardQuantity() const
{
    const double minimum = std::trunc(number(currentUser, "cardOperationMinQuantity"));
    // A fraction is cut, so 2.9 gives 2, and 0.5 or a missing field gives 1. The cap at 1e9 comes
    // before the cast because converting a double beyond the range of int is undefined.
    return minimum < 1 ? 1 : int(std::min(minimum, 1e9));
}

bool PrintRequestRules::isBalanceCardType(const QString& type) { return type == kStandard || type == kDelivery; }

QString PrintRequestRules::cardTypeLabelKey(const QString& type)
{
    if (type == kSingleUse)
        return screenKey("027");
    if (type == kAppointment)
        return screenKey("055");
    if (type == kQueue)
        return screenKey("056");
    if (type == kDelivery)
        return QStringLiteral("shared.delivery_card_label");
    return screenKey("028");
}

QString PrintRequestRules::cardTypeDescriptionKey(const QString& type)
{
    if (type == kSingleUse)
        return screenKey("065");
    if (type == kAppointment)
        return screenKey("067");
    if (type == kQueue)
        return screenKey("068");
    if (type == kDelivery)
        return screenKey("066");
    return screenKey("069");
}

QString PrintRequestRules::cardTypeUsageNoteKey(const QString& type)
{
    return type == kDelivery ? QStringLiteral("shared.delivery_card_payments_note") : QString();
}

QString PrintRequestRules::cardTypeIcon(const QString& type) { return CardIssueForm::cardTypeIcon(type); }

bool PrintRequestRules::isVerifiedAccount() const
{
    return json::qtext(json::find(currentUser, "transferVerificationStatus")).value_or(QStringLiteral("unverified"))
           == QLatin1String("approved");
}

bool PrintRequestRules::canIssueGeneralBalanceCards() const { return canIssueGeneralBalanceCards(currentUser); }

// Tickets are private for everyone. A balance card may be general only when three conditions hold
// together: a role or permission that allows it, an account that is not a driver's, and an
// approved verification. An administrator who is still unverified therefore gets true here.
bool PrintRequestRules::mustCreatePrivateBalanceCards(const QString& type) const
{
    if (!isBalanceCardType(type))
        return true;
    const bool mayIssueGeneral = canIssueGeneralBalanceCards() && !AppPermissions::fromUser(currentUser).isDriverRole()
                                 && isVerifiedAccount();
    return !mayIssueGeneral;
}

bool PrintRequestRules::isSubUser() const
{
    return json::toBool(json::find(currentUser, "isSubUser")).value_or(false);
}

QString PrintRequestRules::subUserPrintLimitMessage(const AppLocalizer& texts) const
{
    const Json* limits = json::find(currentUser, "subUserOperationalLimits");
    const Json map = limits && limits->is_object() ? *limits : Json::object();
    const double limit = number(map, "printRequestMaxAmount");
    const double debtLimit = number(map, "printingDebtLimit");
    // The debt limit has its own wording and is mentioned only when it is above 0; a missing
    // "printingDebtLimit" reads as 0 and selects the shorter text.
    if (debtLimit > 0)
        return texts.tr(screenKey("049"), {{QStringLiteral("limit"), CurrencyFormatter::ils(limit)},
                                           {QStringLiteral("debtLimit"), CurrencyFormatter::ils(debtLimit)}});
    return texts.tr(screenKey("054"), {{QStringLiteral("limit"), CurrencyFormatter::ils(limit)}});
}

double PrintRequestRules::issueFeePerCard(const QString& type, bool isPrivate) const
{
    const QString t = type.trimmed().toLower();
    const bool ticket = t == kSingleUse || t == kAppointment || t == kQueue;
    // A type that matches none of the named ones is priced as a standard card.
    double fee = t == kSingleUse     ? number(feeSettings, "singleUseTicketIssueCost")
                 : t == kAppointment ? number(feeSettings, "appointmentTicketIssueCost")
                 : t == kQueue       ? number(feeSettings, "queueTicketIssueCost")
                 : t == kDelivery    ? number(feeSettings, "deliveryCardIssueCost")
                                     : number(feeSettings, "standardCardIssueCost");
    // The private surcharge is added for balance cards only. With a standard cost of 0.20 and a
    // private cost of 0.10, a private standard card costs 0.30, while a ticket keeps its own cost.
    if (isPrivate && !ticket)
        fee += number(feeSettings, "privateCardIssueCost");
    return fee > 0 ? fee : 0;
}

double PrintRequestRules::creationIssueFeePerCard(const QString& type, bool isPrivate, double cardValue) const
{
    const double fee = issueFeePerCard(type, isPrivate);
    if (!isBalanceCardType(type) || !isPrivate)
        return fee;
    // A private balance card costs at least 1% of its value and never below 0.02. With a
    // configured fee of 0.20, a value of 50 gives 0.50, and a value of 5 (1% is 0.05) stays at
    // 0.20.
    return std::max({fee, roundToDecimals(cardValue * 0.01, 2), 0.02});
}

double PrintRequestRules::cardRequestFeeAmount(double amount, double percent)
{
    // Written as negated comparisons so that NaN, which fails every comparison, also ends in 0.
    if (!(amount > 0) || !(percent > 0))
        return 0;
    const double fee = roundToDecimals(amount * (percent / 100), 2);
    // A fee that rounds to nothing is raised to 0.01: 1% of 0.30 is 0.003, which rounds to 0 and
    // is charged as 0.01.
    return fee > 0 ? fee : 0.01;
}

double PrintRequestRules::availablePrintingBalance() const { return number(currentUser, "availablePrintingBalance"); }

double PrintRequestRules::customFeePercent() const { return number(currentUser, "customCardPrintRequestFeePercent"); }

double PrintRequestRules::cardValueFromText(const QString& text)
{
    const std::optional<double> value = json::parseDouble(text.trimmed());
    // Text that is no number, and infinities or NaN, all count as 0, which keeps them out of the
    // sums in charges().
    return value && std::isfinite(*value) ? *value : 0;
}

int PrintRequestRules::quantityFromText(const QString& text)
{
    const std::optional<std::int64_t> value = json::parseInt(text.trimmed().toStdString());
    // The bounds keep the cast to int within range; a number outside them gives 0, as unreadable
    // text does. The minimum quantity is not applied here.
    return value && *value <= 1'000'000'000 && *value >= -1'000'000'000 ? int(*value) : 0;
}

PrintRequestRules::Charges PrintRequestRules::charges(const QString& type, const QString& valueText,
                                                      const QString& quantityText, bool hasBeneficiaries) const
{
    Charges c;
    c.cardValue = cardValueFromText(valueText);
    c.quantity = quantityFromText(quantityText);
    // Naming a recipient makes even an otherwise general card private, which changes both the
    // price per card and what is charged now.
    c.isPrivate = mustCreatePrivateBalanceCards(type) || !isBalanceCardType(type) || hasBeneficiaries;
    c.perCardIssueFee = creationIssueFeePerCard(type, c.isPrivate, c.cardValue);
    // Private cards pay the issue fee now and no card value; general ones pay the value now and
    // the issue fee on use. Ten general cards of 50 at a fee of 0.20 give a value charge of 500
    // and 2 on use; a 2% request fee adds 10, so 510 is charged now. Private, the same ten cost
    // 0.50 each: 5 now plus 0.10, or 5.10.
    if (c.isPrivate) {
        c.issueFeeNow = c.quantity * c.perCardIssueFee;
    } else {
        c.valueCharge = c.quantity * c.cardValue;
        c.issueFeeOnUse = c.quantity * c.perCardIssueFee;
    }
    // The percentage is taken on what is charged now, so a fee put off until use does not raise
    // it.
    c.requestFee = cardRequestFeeAmount(c.valueCharge + c.issueFeeNow, customFeePercent());
    c.chargedNow = c.valueCharge + c.issueFeeNow + c.requestFee;
    return c;
}

QString PrintRequestRules::dateTimeText(const QString& value, const QString& blank)
{
    if (value.trimmed().isEmpty())
        return blank;
    const std::optional<DateTime> parsed = parseIso(value.trimmed());
    if (!parsed)
        return value;
    // The value's own fields: a UTC time stays in UTC.
    return toQDateTime(*parsed).toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

} // namespace pelvora

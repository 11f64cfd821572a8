/*
 * Turns the entries of a card issuing wizard into labels, checks, costs, a preview card and the
 * issue request. The selected type steers most of it: which fields count, who can be targeted,
 * which checks apply and which fee is read. Two validation methods read the same fields, one to
 * open the wizard's steps and one before sending; issueRequest checks nothing itself, so it
 * belongs after them. The request, the preview and the print fallbacks share cardDetails, so a
 * change there reaches all three. PrintRequestMemory stands apart and keeps one idempotency key
 * for as long as the content of a print request stays the same.
 */
#include "app/cards/issue/card_issue_form.h"

#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/phone_number_service.h"
#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "app/base/number_text.h"
#include "app/base/uuid.h"
#include "app/cards/issue/print_request_rules.h"
#include "app/cards/scan/card_number_extractor.h"
#include "app/core/app_localizer.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/app_icons.h"
#include "app/platform/platform.h"
#include "app/platform/preferences.h"

#include <algorithm>
#include <cmath>

namespace pelvora {

namespace {

// These codes are data as well as names: the selected one goes into the request's card type and,
// for four of them, into the details as ticketKind. Changing a string here changes what is sent.
// Most comparisons below are exact, so a code in other letter case counts as an unknown type.
const QString kStandard = QStringLiteral("standard");
const QString kDelivery = QStringLiteral("delivery");
const QString kSingleUse = QStringLiteral("single_use");
const QString kAppointment = QStringLiteral("appointment");
const QString kQueue = QStringLiteral("queue");
const QString kSubscription = QStringLiteral("subscription");
const QString kAttendance = QStringLiteral("attendance");
// A visibility scope, not a card type, which is why typeRank does not list it.
const QString kRestricted = QStringLiteral("restricted");

QString key(const char* number) { return QStringLiteral("screens_create_card_screen.") + QLatin1String(number); }

// When the field gives no text the result is an empty string, so callers test for emptiness and
// cannot tell an absent field from an empty one.
QString textOf(const Json& map, const char* name) { return json::qtext(json::find(map, name)).value_or(QString()); }

double fix2(double value) { return roundToDecimals(value, 2); }

// A value that cannot be converted gives an empty string, not an error. Callers that must omit a
// time therefore test the optional before they call this.
std::string utcText(const QDateTime& value)
{
    const std::optional<DateTime> moment = fromQDateTime(value);
    return moment ? isoUtc(moment->time) : std::string();
}

QString plainNumber(int value) { return QString::number(value); }

} // namespace

// ---- Types ----

int CardIssueForm::typeRank(const QString& type)
{
    // The position in this list is the display order. A type that is not listed ranks 999 and so
    // sorts after all the listed ones; a new type needs an entry here to get its own place.
    static const QStringList order{kStandard, kDelivery, kSingleUse, kAppointment, kQueue, kSubscription, kAttendance};
    const qsizetype index = order.indexOf(type);
    return index < 0 ? 999 : int(index);
}

QStringList CardIssueForm::sortedTypes(QStringList types)
{
    // Unlisted types share the rank 999, and the stable sort keeps them in the order they came in.
    // For example x, queue, standard, y becomes standard, queue, x, y.
    std::stable_sort(types.begin(), types.end(), [](const QString& a, const QString& b) { return typeRank(a) < typeRank(b); });
    return types;
}

// The defaults are applied on each call, also when the type is changed later. The step moves only
// from 0 to 1, so choosing another type further on does not throw the user back.
void CardIssueForm::selectCardType(const QString& type)
{
    applyCardTypeDefaults(type);
    if (step == 0)
        step = 1;
}

// Returns to the type choice and drops what depended on the type. The scope is set directly here,
// so the recipients have to be emptied by hand as setVisibilityScope would do. Quantity, value
// text, custom number and print texts are left as they were.
void CardIssueForm::clearSelectedCardType()
{
    selectedType.clear();
    visibilityScope = QStringLiteral("general");
    validFrom.reset();
    validUntil.reset();
    appointmentStart.reset();
    appointmentEnd.reset();
    location.clear();
    detailsTitle.clear();
    detailsDescription.clear();
    recipients = {};
    recipientPhones = {};
    step = 0;
}

// Returns a text key, not the translated text; the caller still has to look it up. An empty or
// unknown type gets the key of the standard card, as in the description and icon lookups below.
QString CardIssueForm::cardTypeLabelKey(const QString& type)
{
    if (type == kSingleUse)
        return key("003");
    if (type == kDelivery)
        return QStringLiteral("shared.delivery_card_label");
    if (type == kAppointment)
        return key("069");
    if (type == kQueue)
        return key("070");
    if (type == kSubscription)
        return key("087");
    if (type == kAttendance)
        return key("088");
    return key("002");
}

QString CardIssueForm::cardTypeDescriptionKey(const QString& type)
{
    if (type == kSingleUse)
        return key("089");
    if (type == kDelivery)
        return key("090");
    if (type == kAppointment)
        return key("091");
    if (type == kQueue)
        return key("092");
    if (type == kSubscription)
        return key("093");
    if (type == kAttendance)
        return key("094");
    return key("095");
}

QString CardIssueForm::cardTypeIcon(const QString& type)
{
    if (type == kDelivery)
        return "local-shipping"_icon;
    if (type == kSingleUse)
        return "receipt"_icon;
    if (type == kAppointment)
        return "calendar"_icon;
    if (type == kQueue)
        return "groups"_icon;
    if (type == kSubscription)
        return "repeating-event"_icon;
    if (type == kAttendance)
        return "badge"_icon;
    return "credit-card"_icon;
}

// This also decides whether the typed value counts: faceValue returns 0 for the other types even
// if valueText still holds a number from an earlier choice.
bool CardIssueForm::hasValueField() const
{
    return selectedType == kStandard || selectedType == kDelivery || selectedType == kAppointment;
}

std::optional<QString> CardIssueForm::valueFieldLabel(const AppLocalizer& texts) const
{
    if (!hasValueField())
        return std::nullopt;
    if (selectedType == kAppointment)
        return texts.text(QStringLiteral("القيمة المالية إن وجدت"), QStringLiteral("Monetary value if any"));
    return texts.tr(key("035"));
}

std::optional<std::pair<QString, bool>> CardIssueForm::typeNote(const AppLocalizer& texts) const
{
    if (selectedType == kDelivery)
        return std::pair{texts.tr(QStringLiteral("shared.delivery_card_create_note")), true};
    if (selectedType == kSingleUse)
        return std::pair{texts.tr(key("036")), false};
    return std::nullopt;
}

QString CardIssueForm::typeDetailsTitle(const AppLocalizer& texts) const
{
    if (selectedType == kAppointment)
        return texts.tr(key("096"));
    if (selectedType == kQueue)
        return texts.tr(key("097"));
    if (selectedType == kSubscription)
        return texts.tr(key("098"));
    if (selectedType == kAttendance)
        return texts.tr(key("099"));
    return texts.tr(key("100"));
}

QString CardIssueForm::typeTitleFieldLabel(const AppLocalizer& texts) const
{
    if (selectedType == kAppointment)
        return texts.tr(key("101"));
    if (selectedType == kQueue)
        return texts.tr(key("102"));
    if (selectedType == kSubscription)
        return texts.tr(key("103"));
    if (selectedType == kAttendance)
        return texts.tr(key("104"));
    return texts.tr(key("105"));
}

QString CardIssueForm::typeLocationFieldLabel(const AppLocalizer& texts) const
{
    if (selectedType == kQueue)
        return texts.tr(key("107"));
    if (selectedType == kSubscription)
        return texts.tr(key("108"));
    if (selectedType == kAttendance)
        return texts.tr(key("109"));
    return texts.tr(key("106"));
}

QString CardIssueForm::typeDescriptionFieldLabel(const AppLocalizer& texts) const
{
    if (selectedType == kAppointment)
        return texts.tr(key("110"));
    // The same text key as the subscription's section title in typeDetailsTitle, so editing that
    // text changes both places.
    if (selectedType == kSubscription)
        return texts.tr(key("098"));
    if (selectedType == kAttendance)
        return texts.tr(key("111"));
    return texts.tr(key("112"));
}

QString CardIssueForm::quantityHint(const AppLocalizer& texts) const
{
    // Attendance comes first because its checks refuse more than one card, so the page and minimum
    // hint would not fit it.
    if (selectedType == kAttendance)
        return texts.text(QStringLiteral("بطاقة واحدة لكل موظف."), QStringLiteral("One card per employee."));
    return texts.text(QStringLiteral("كل صفحة A4 تحتوي 35 بطاقة. الحد الأدنى %1."),
                      QStringLiteral("Each A4 page contains 35 cards. Minimum: %1."))
        .arg(minimumCardQuantity());
}

// Gives the moment a picker should open at, which may be borrowed from a related field and is not
// the stored value; dateValue gives that. With no validity end, an appointment end on 5 March and
// a validity start on 1 March, the validUntil picker opens at 5 March. Nothing is returned when
// the whole chain is empty.
std::optional<QDateTime> CardIssueForm::pickerStart(DateField field) const
{
    const auto first = [](const std::optional<QDateTime>& a, const std::optional<QDateTime>& b) { return a ? a : b; };
    switch (field) {
    case DateField::appointmentStart:
        return appointmentStart;
    case DateField::appointmentEnd:
        return first(appointmentEnd, appointmentStart);
    case DateField::subscriptionStart:
        return validFrom;
    case DateField::subscriptionEnd:
        // The subscription end shares its member with validUntil but skips the appointment times
        // in its fallback.
        return first(validUntil, validFrom);
    case DateField::validFrom:
        return first(validFrom, appointmentStart);
    case DateField::validUntil:
        return first(first(validUntil, appointmentEnd), validFrom);
    }
    return std::nullopt;
}

// Reads without fallbacks, so an empty field shows as empty. The subscription dates and the
// validity dates are two names for the same two members, and setDate must keep the same mapping.
std::optional<QDateTime> CardIssueForm::dateValue(DateField field) const
{
    switch (field) {
    case DateField::appointmentStart:
        return appointmentStart;
    case DateField::appointmentEnd:
        return appointmentEnd;
    case DateField::subscriptionStart:
    case DateField::validFrom:
        return validFrom;
    case DateField::subscriptionEnd:
    case DateField::validUntil:
        return validUntil;
    }
    return std::nullopt;
}

// An empty value clears the field. Order between start and end is not tested here, so a reversed
// pair can be stored until the validation methods report it.
void CardIssueForm::setDate(DateField field, std::optional<QDateTime> value)
{
    switch (field) {
    case DateField::appointmentStart:
        appointmentStart = value;
        // A pick fills an empty validity start; clearing leaves it.
        if (value && !validFrom)
            validFrom = value;
        break;
    case DateField::appointmentEnd:
        appointmentEnd = value;
        // The end follows the same rule as the start. A first pick of 10:00 also sets an empty
        // validity end to 10:00; a second pick of 12:00 moves only the appointment, because the
        // validity end is no longer empty.
        if (value && !validUntil)
            validUntil = value;
        break;
    case DateField::subscriptionStart:
    case DateField::validFrom:
        validFrom = value;
        break;
    case DateField::subscriptionEnd:
    case DateField::validUntil:
        validUntil = value;
        break;
    }
}

std::pair<QDate, QDate> CardIssueForm::pickerRange(QDate today)
{
    // For a day in 2026 the range is 1 January 2025 to 1 January 2031: whole years counted from
    // the calendar year, not from the day itself.
    return {QDate(today.year() - 1, 1, 1), QDate(today.year() + 5, 1, 1)};
}

// ---- Visibility and recipients ----

bool CardIssueForm::canIssuePrivateCards() const { return AppPermissions::fromUser(user).canIssuePrivateCards(); }

// The permission matters only for balance cards; other types can be aimed at chosen users without
// it.
bool CardIssueForm::canPickTargetedUsers() const { return canIssuePrivateCards() || !isBalanceCard(selectedType); }

CardIssueForm::VisibilityChoice CardIssueForm::visibilityChoice() const
{
    // This test must come first. A standard card without the permission falls through to the
    // public note, since it is a balance card and the second test does not catch it.
    if (canIssuePrivateCards() && selectedType == kStandard)
        return VisibilityChoice::publicOrPrivate;
    if (!isBalanceCard(selectedType))
        return VisibilityChoice::privateOnly;
    return VisibilityChoice::publicNote;
}

// Recipients belong to the restricted scope alone. Leaving it empties both lists, so that a later
// request does not carry people chosen for another scope; going back to it starts with empty
// lists.
void CardIssueForm::setVisibilityScope(const QString& scope)
{
    visibilityScope = scope;
    if (scope != kRestricted) {
        recipients = {};
        recipientPhones = {};
    }
}

// Only classifies the number and changes no list. The caller looks the number up when told to and
// then hands the answer to acceptLookupAnswer.
CardIssueForm::PhoneCheck CardIssueForm::checkRecipientPhone(const QString& typed, QString* normalized) const
{
    const QString phone = PhoneNumberService::normalize(recipientDialCode, typed.trimmed());
    // Written before the checks, so the caller gets the normalized number for rejected input too.
    if (normalized)
        *normalized = phone;
    if (phone.size() < 6)
        return PhoneCheck::invalid;
    if (recipientPhones.contains(phone))
        return PhoneCheck::alreadyListed;
    // A recipient found earlier is stored as a user and not as a phone, so the number is also
    // compared with each chosen user's whatsapp field. The comparison is exact: a stored number in
    // another notation does not match.
    for (const Json& chosen : recipients)
        if (textOf(chosen, "whatsapp") == phone)
            return PhoneCheck::alreadyListed;
    return PhoneCheck::lookUp;
}

// Returns true when the answer named a registered user, who joins the recipients, and false when
// the number itself was kept among the phones. The user counts only if exists is a real boolean
// true and user is an object; any other shape takes the phone path.
bool CardIssueForm::acceptLookupAnswer(const Json& answer, const QString& normalizedPhone)
{
    const Json* exists = json::find(answer, "exists");
    const Json* found = json::find(answer, "user");
    if (exists && exists->is_boolean() && exists->get<bool>() && found && found->is_object()) {
        const QString id = textOf(*found, "id");
        QList<Json> next;
        // A user already chosen is taken out and appended again with the new data, so each id
        // stays single. With ids 7 and 9 listed, an answer for 7 leaves 9, 7.
        for (const Json& chosen : recipients)
            if (textOf(chosen, "id") != id)
                next.append(chosen);
        next.append(*found);
        recipients = next;
        return true;
    }
    QStringList phones = recipientPhones;
    // No test for a repeated number is made here; checkRecipientPhone has to run first and answers
    // alreadyListed for a number in this list.
    phones.append(normalizedPhone);
    recipientPhones = phones;
    return false;
}

void CardIssueForm::removeRecipientPhone(const QString& phone)
{
    QStringList phones = recipientPhones;
    // Compares the exact text, so pass the number as it is stored in the list, in its normalized
    // form.
    phones.removeAll(phone);
    recipientPhones = phones;
}

void CardIssueForm::removeRecipient(const QString& id)
{
    QList<Json> next;
    for (const Json& chosen : recipients)
        if (textOf(chosen, "id") != id)
            next.append(chosen);
    recipients = next;
}

// Picks the first name that is not blank. A display name is used as it is, while a username or,
// failing that, the id is only handed to UserDisplayName as its fallback.
QString CardIssueForm::userOptionLabel(const Json& user)
{
    const QString displayName = textOf(user, "displayName").trimmed();
    if (!displayName.isEmpty())
        return displayName;
    const QString username = textOf(user, "username").trimmed();
    if (!username.isEmpty())
        return UserDisplayName::fromMap(user, username);
    return UserDisplayName::fromMap(user, textOf(user, "id"));
}

// Users without an id are left out, so this list can be shorter than the recipients shown.
QStringList CardIssueForm::selectedAllowedUserIds() const
{
    QStringList ids;
    for (const Json& chosen : recipients)
        if (const QString id = textOf(chosen, "id"); !id.isEmpty())
            ids.append(id);
    return ids;
}

QStringList CardIssueForm::selectedAllowedUserPhones() const
{
    QStringList phones;
    for (const QString& phone : recipientPhones)
        if (const QString trimmed = phone.trimmed(); !trimmed.isEmpty())
            phones.append(trimmed);
    return phones;
}

// ---- Checks ----

int CardIssueForm::quantity() const { return PrintRequestRules::quantityFromText(quantityText); }

double CardIssueForm::faceValue() const { return hasValueField() ? PrintRequestRules::cardValueFromText(valueText) : 0; }

int CardIssueForm::minimumCardQuantity() const
{
    // A chosen type that is not a balance card has no account minimum. Before a type is chosen,
    // the account's minimum applies.
    if (hasSelectedType() && !isBalanceCard(selectedType))
        return 1;
    // The same reading as print requests: a value that does not read as a number counts as absent.
    return PrintRequestRules(user.value_or(Json::object()), Json::object()).minimumCardQuantity();
}

// Keeps only 0 to 9 after the digits are normalized, so separators may be typed: 1234-5678 9012
// 3456 gives 16 digits. The length is not enforced here; both validation methods ask for exactly
// 16.
QString CardIssueForm::normalizedCustomBarcode() const
{
    QString digits;
    for (const QChar c : CardNumberExtractor::normalizeDigits(customBarcodeText))
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    return digits;
}

std::optional<QString> CardIssueForm::validateAmountForCardType(const AppLocalizer& texts, double value) const
{
    // Written as a negation so that a value that is not a number is refused too, which a plain
    // test for zero or less would let through.
    if (isBalanceCard(selectedType) && !(value > 0))
        return texts.tr(key("071"));
    // An appointment may be free, so 0 passes and only a negative amount is refused.
    if (selectedType == kAppointment && value < 0)
        return texts.tr(key("072"));
    return std::nullopt;
}

// Returns the first problem found, or nothing when the step is complete. The order matters: later
// checks rely on earlier ones, and the user sees one message at a time. issueProblem repeats these
// rules with its own texts, so a changed rule has to be changed in both.
std::optional<QString> CardIssueForm::propertiesStepValidationMessage(const AppLocalizer& texts) const
{
    const auto pair = [&texts](const char* arabic, const char* english) {
        return std::optional<QString>(texts.text(QString::fromUtf8(arabic), QString::fromUtf8(english)));
    };
    const int q = quantity();
    if (!hasSelectedType())
        return pair("اختر نوع البطاقة أولًا.", "Select a card type first.");
    if (q < 1)
        return pair("أدخل كمية صحيحة للبطاقات.", "Enter a valid card quantity.");
    // A custom number is exempt because it requires exactly one card, which the next check
    // enforces. With a minimum of 35, one card with a custom number passes here. Quick mode is not
    // exempt, unlike in issueProblem.
    if (!useCustomBarcode && q < minimumCardQuantity())
        return texts.text(QStringLiteral("الكمية أقل من الحد الأدنى %1."), QStringLiteral("Quantity is below the minimum of %1."))
            .arg(plainNumber(minimumCardQuantity()));
    if (useCustomBarcode && q != 1)
        return pair("يمكن تخصيص رقم البطاقة عند إصدار بطاقة واحدة فقط.", "Custom card number is only available when issuing one card.");
    if (useCustomBarcode && normalizedCustomBarcode().size() != 16)
        return pair("رقم البطاقة المخصص يجب أن يتكون من 16 رقمًا.", "Custom card number must be 16 digits.");
    if (const std::optional<QString> amount = validateAmountForCardType(texts, faceValue()))
        return amount;
    const bool noTitle = detailsTitle.trimmed().isEmpty();
    if (selectedType == kAppointment && (noTitle || !appointmentStart))
        return pair("أدخل عنوان الموعد ووقت بدايته قبل المتابعة.", "Enter the appointment title and start time before continuing.");
    // The start can be read without a test because the check above has already returned when it is
    // empty. An end equal to the start is refused as well.
    if (selectedType == kAppointment && appointmentEnd && !(*appointmentEnd > *appointmentStart))
        return pair("نهاية الموعد يجب أن تكون بعد بدايته.", "Appointment end time must be after the start time.");
    if (selectedType == kQueue && noTitle)
        return pair("أدخل عنوان التذكرة التنظيمية قبل المتابعة.", "Enter the organizational ticket title before continuing.");
    if (selectedType == kSubscription && noTitle)
        return pair("أدخل اسم الاشتراك قبل المتابعة.", "Enter the subscription name before continuing.");
    if (selectedType == kSubscription && (!validFrom || !validUntil))
        return pair("حدد بداية ونهاية الاشتراك قبل المتابعة.", "Set the subscription start and end before continuing.");
    if (selectedType == kAttendance && noTitle)
        return pair("أدخل اسم الموظف أو عنوان بطاقة الحضور قبل المتابعة.",
                    "Enter the employee name or attendance card title before continuing.");
    if (selectedType == kAttendance && q > 1)
        return pair("بطاقات الحضور تصدر بطاقة واحدة لكل موظف.", "Attendance cards issue one card per employee.");
    // Applies to every type, but only when both ends are set. For a subscription the check above
    // has made sure that they are.
    if (validFrom && validUntil && !(*validUntil > *validFrom))
        return pair("تاريخ انتهاء الصلاحية يجب أن يكون بعد تاريخ البداية.", "Expiry date must be after the start date.");
    return std::nullopt;
}

QString CardIssueForm::noPermissionNotice(const AppLocalizer& texts)
{
    return texts.text(QStringLiteral("إصدار البطاقات غير مفعل لهذا الحساب. تواصل مع الإدارة لتفعيل صلاحية الإصدار."),
                      QStringLiteral("Card issuing is not enabled for this account. Contact admin to enable the issuing permission."));
}

// The last gate before sending: it gives a title and a message for the first obstacle, or nothing
// when the cards can be issued. It adds the account's permission to the rules of the properties
// step, and tests it first so that a user who cannot issue is not asked to correct fields.
std::optional<CardIssueProblem> CardIssueForm::issueProblem(const AppLocalizer& texts) const
{
    const auto keyed = [&texts](const char* title, const char* message) {
        return std::optional<CardIssueProblem>(CardIssueProblem{texts.tr(key(title)), texts.tr(key(message))});
    };
    const QString incomplete = texts.tr(key("004"));
    const int q = quantity();
    if (!canIssue)
        return CardIssueProblem{incomplete, noPermissionNotice(texts)};
    if (!hasSelectedType())
        return keyed("113", "114");
    if (q <= 0)
        return CardIssueProblem{incomplete, texts.tr(key("073"))};
    // Quick mode may go below the account's minimum, but the later checks still apply to it.
    if (!quickMode && !useCustomBarcode && q < minimumCardQuantity()) {
        TextParams params;
        params.append({QStringLiteral("count"), plainNumber(minimumCardQuantity())});
        return CardIssueProblem{incomplete, texts.tr(key("074"), params)};
    }
    if (useCustomBarcode && (q != 1 || normalizedCustomBarcode().size() != 16)) {
        const QString title = texts.text(QStringLiteral("تحقق من رقم البطاقة"), QStringLiteral("Check Card Number"));
        // The outer test fails for two reasons. With exactly one card only the digits can be
        // wrong; otherwise the quantity is reported first, even if the digits are wrong too.
        if (q == 1)
            return CardIssueProblem{title, texts.text(QStringLiteral("رقم البطاقة المخصص يجب أن يتكون من 16 رقمًا."),
                                                      QStringLiteral("Custom card number must be 16 digits."))};
        return CardIssueProblem{title, texts.text(QStringLiteral("يمكن تخصيص الرقم عند إصدار بطاقة واحدة فقط."),
                                                  QStringLiteral("Custom number is only available when issuing one card."))};
    }
    if (const std::optional<QString> amount = validateAmountForCardType(texts, faceValue()))
        return CardIssueProblem{incomplete, *amount};
    const bool noTitle = detailsTitle.trimmed().isEmpty();
    if (selectedType == kAppointment && (noTitle || !appointmentStart))
        return keyed("079", "080");
    // Reads the start without a test, so it must stay after the check that returns when the start
    // is empty.
    if (selectedType == kAppointment && appointmentEnd && !(*appointmentEnd > *appointmentStart))
        return keyed("081", "082");
    if (selectedType == kQueue && noTitle)
        return keyed("083", "084");
    if (selectedType == kSubscription && noTitle)
        return keyed("115", "116");
    if (selectedType == kSubscription && (!validFrom || !validUntil))
        return keyed("117", "118");
    if (selectedType == kAttendance && noTitle)
        return keyed("119", "120");
    if (selectedType == kAttendance && q >= 2)
        return keyed("121", "122");
    if (validFrom && validUntil && !(*validUntil > *validFrom))
        return keyed("085", "086");
    return std::nullopt;
}

// Step 1 stays the limit while a property is wrong. Once they are all right, steps 2 and 3 open
// together, and a later edit that breaks a rule lowers the limit again.
int CardIssueForm::highestReachableStep(const AppLocalizer& texts) const
{
    if (!hasSelectedType())
        return 0;
    return propertiesStepValidationMessage(texts) ? 1 : 3;
}

// ---- Costs ----

double CardIssueForm::feeAmount(const char* name) const { return json::toDouble(json::find(feeSettings, name)).value_or(0); }

double CardIssueForm::issueFeePerCardForType(const QString& type, bool isPrivate) const
{
    // Unlike the comparisons elsewhere in the form, the type is trimmed and lower-cased here. A
    // type without a fee of its own is charged as a standard card.
    const QString code = type.trimmed().toLower();
    const char* name = code == kSingleUse      ? "singleUseTicketIssueCost"
                       : code == kAppointment  ? "appointmentTicketIssueCost"
                       : code == kQueue        ? "queueTicketIssueCost"
                       : code == kSubscription ? "subscriptionCardIssueCost"
                       : code == kAttendance   ? "attendanceCardIssueCost"
                       : code == kDelivery     ? "deliveryCardIssueCost"
                                               : "standardCardIssueCost";
    double fee = feeAmount(name);
    const bool ticket = code == kSingleUse || code == kAppointment || code == kQueue || code == kSubscription
                        || code == kAttendance;
    // The private surcharge is for standard, delivery and unknown types; the ticket types pay the
    // same fee in both cases. With a delivery cost of 0.05 and a surcharge of 0.03 a private
    // delivery card costs 0.08.
    if (isPrivate && !ticket)
        fee += feeAmount("privateCardIssueCost");
    // A setting that is missing reads as 0, and a negative sum is cut to 0, so a fee cannot become
    // a credit.
    return fee > 0 ? fee : 0;
}

double CardIssueForm::creationIssueFeePerCardForType(const QString& type, bool isPrivate, double value) const
{
    // For a private balance card this configured fee is only one of three candidates. With a fee
    // of 0.10 a value of 50 costs 0.50, from the percentage; with a fee of 0 a value of 1 costs
    // 0.02, from the floor.
    const double fee = issueFeePerCardForType(type, isPrivate);
    if (!isPrivate || !isBalanceCard(type))
        return fee;
    // A private balance card costs at least 1 % of its value and never under 0.02.
    return std::max({fee, fix2(value * 0.01), 0.02});
}

CardIssueCosts CardIssueForm::costs() const
{
    // A private example: 10 standard cards of 30, at most 0.30 configured, 100 of free value left.
    // The fee is 0.30 per card and the requested value 300, a third of it free. Fees of 3.00 lose
    // 1.00, so 2.00 is charged, 0.20 per card.
    CardIssueCosts c;
    c.isPrivate = isPrivateIssuance();
    c.quantity = quantity();
    c.faceValue = faceValue();
    const int q = c.quantity;
    c.creationFeePerCard = creationIssueFeePerCardForType(selectedType, c.isPrivate, c.faceValue);
    if (c.isPrivate && isBalanceCard(selectedType))
        c.requestedPrivateValue = fix2(c.faceValue * q);
    const Json currentUser = user.value_or(Json::object());
    // The account's own limit wins over the one in the fee settings, and 100 stands in when
    // neither has one.
    c.monthlyFreeLimit = json::toDouble(json::find(currentUser, "monthlyPrivateCardFreeValueLimit"))
                             .value_or(json::toDouble(json::find(feeSettings, "monthlyPrivateCardFreeValueLimit")).value_or(100));
    // Without a remaining figure the account is treated as having used nothing this month.
    c.monthlyFreeRemaining = json::toDouble(json::find(currentUser, "monthlyPrivateCardFreeValueRemaining")).value_or(c.monthlyFreeLimit);
    if (c.requestedPrivateValue > 0)
        c.freeValueApplied = std::min(c.requestedPrivateValue, c.monthlyFreeRemaining);
    if (q >= 1 && c.requestedPrivateValue > 0) {
        // The waiver is proportional to value, not to a number of cards. The lower bound matters
        // when the remaining figure is negative: the share is then 0 and the full fee stays.
        const double share = std::clamp(c.freeValueApplied / c.requestedPrivateValue, 0.0, 1.0);
        c.waivedFees = fix2(c.creationFeePerCard * q * share);
    }
    if (q >= 1)
        c.chargedFeeTotal = std::max(0.0, fix2(c.creationFeePerCard * q - c.waivedFees));
    // Spreads the fee left after the waiver over the cards. With no quantity there is nothing to
    // divide, so the fee before any waiver is shown.
    if (c.isPrivate)
        c.chargedFeePerCard = q > 0 ? fix2(c.chargedFeeTotal / q) : c.creationFeePerCard;
    // A private card charges only its fee now, a public one its face value plus chargedFeePerCard.
    // That field is assigned above for private cards alone; otherwise it keeps the value it starts
    // with.
    c.chargeNowPerCard = c.isPrivate ? c.chargedFeePerCard : c.faceValue + c.chargedFeePerCard;
    // The private total is taken from the fee sum and not multiplied back, because the rounded
    // share per card can drift: 2.00 over 3 cards is 0.67 each, which would make 2.01.
    c.totalChargeNow = c.isPrivate ? c.chargedFeeTotal : c.chargeNowPerCard * q;
    return c;
}

// The four texts cover balance or other card, private or public. They describe the rules that
// costs applies, so a change in what is charged there needs a change here. The limit shown is the
// one costs resolves for this account.
QString CardIssueForm::issueCostPolicyNote(const AppLocalizer& texts) const
{
    const bool balance = isBalanceCard(selectedType);
    const bool isPrivate = isPrivateIssuance();
    if (balance && isPrivate)
        return texts.text(QStringLiteral("هذه بطاقة رصيد خاصة: لا يتم خصم قيمة البطاقة من رصيدك عند الإصدار. أول %1 من مجموع قيم البطاقات الخاصة شهريًا لأي حساب مسجل تشمل رسوم إصدار مجانية، وبعدها تُخصم رسوم الإصدار فقط."),
                          QStringLiteral("This is a private balance card: the card value is not deducted from your balance upon issuance. The first %1 of monthly private card values for any registered account includes free issue fees, after which only issue fees are deducted."))
            .arg(CurrencyFormatter::ils(costs().monthlyFreeLimit));
    if (balance)
        return texts.text(QStringLiteral("هذه بطاقة رصيد عامة: يتم خصم قيمة البطاقة فقط عند الإنشاء، ورسوم الاستخدام لا تظهر ضمن تكلفة الإنشاء."),
                          QStringLiteral("This is a public balance card: only the card value is deducted upon creation, and usage fees do not appear in the creation cost."));
    if (isPrivate)
        return texts.text(QStringLiteral("رسوم الإصدار لهذه العملية تُخصم الآن حسب نوع البطاقة."),
                          QStringLiteral("Issue fees for this operation are deducted now based on the card type."));
    return texts.text(QStringLiteral("لا تظهر رسوم الاستخدام ضمن تكلفة الإنشاء، ويتم احتسابها عند استخدام البطاقة."),
                      QStringLiteral("Usage fees do not appear in the creation cost and are calculated when the card is used."));
}

// ---- Request ----

std::optional<Json> CardIssueForm::cardDetails() const
{
    // Blank entries are left out, not sent as empty text, and a form without any detail gives no
    // object at all. The preview also calls this, so it must work on a form that is not yet valid.
    Json details = Json::object();
    const QString title = detailsTitle.trimmed();
    const QString description = detailsDescription.trimmed();
    const QString place = location.trimmed();
    if (quickMode)
        details["quickIssue"] = true;
    if (!title.isEmpty())
        details["title"] = title.toStdString();
    if (!description.isEmpty())
        details["description"] = description.toStdString();
    if (!place.isEmpty())
        details["location"] = place.toStdString();
    // Depends on the stored time and not on the type, so a start that is set is sent with whatever
    // type is selected.
    if (appointmentStart)
        details["startsAt"] = utcText(*appointmentStart);
    if (appointmentEnd)
        details["endsAt"] = utcText(*appointmentEnd);
    if (selectedType == kAppointment || selectedType == kQueue || selectedType == kSubscription || selectedType == kAttendance)
        details["ticketKind"] = selectedType.toStdString();
    if (selectedType == kSubscription) {
        // Written even when the title is blank, which the validation methods refuse but an
        // unfinished preview can still contain.
        details["subscriptionName"] = title.toStdString();
        if (!description.isEmpty())
            details["subscriptionDetails"] = description.toStdString();
    }
    if (selectedType == kAttendance) {
        details["employeeName"] = title.toStdString();
        // For attendance the one place entry fills three fields: location, department and
        // attendanceSystem. The description is likewise repeated below as employeeCode and
        // integrationReference.
        if (!place.isEmpty()) {
            details["department"] = place.toStdString();
            details["attendanceSystem"] = place.toStdString();
        }
        if (!description.isEmpty()) {
            details["employeeCode"] = description.toStdString();
            details["integrationReference"] = description.toStdString();
        }
    }
    if (details.empty())
        return std::nullopt;
    return details;
}

// An address is given only if the logo is shown, the account's own logo is chosen and a user is
// present. hasAccountLogo ignores both switches and only tells whether there is a logo to offer.
std::optional<QString> CardIssueForm::logoAddress() const
{
    if (!showLogo || !useAccountLogo || !user)
        return std::nullopt;
    const Json* address = json::find(*user, "printLogoUrl");
    if (!address)
        return std::nullopt;
    return json::qtext(*address);
}

Json CardIssueForm::printDesign(const AppLocalizer& texts) const
{
    // The texts come from the same settings as the printed sheet, so the design sent with the
    // request and the one drawn agree, defaults included.
    const CardDesignSettings settings = pdfDesignSettings(texts);
    Json design = Json::object();
    design["logoText"] = settings.logoText.toStdString();
    design["stampText"] = settings.stampText.value_or(QString()).toStdString();
    // The key is always present and is null without a logo. The object has no flag for the logo,
    // so a hidden logo is visible to the receiver only through this null. The stamp differs: its
    // text is sent even when showStamp is false.
    design["logoUrl"] = settings.printLogoUrl ? Json(settings.printLogoUrl->toStdString()) : Json(nullptr);
    design["showStamp"] = showStamp;
    return design;
}

CardIssueRequest CardIssueForm::issueRequest(int count, double value, const MoneyRequestConfirmation& confirmation,
                                             const AppLocalizer& texts) const
{
    // Count and value are the caller's arguments and are not read from the form again; everything
    // else but the confirmation comes from the form as it stands now.
    CardIssueRequest request;
    request.value = value;
    request.quantity = count;
    request.cardType = selectedType;
    request.allowedUserIds = selectedAllowedUserIds();
    request.allowedUserPhones = selectedAllowedUserPhones();
    request.visibilityScope = effectiveVisibilityScope();
    request.printDesign = printDesign(texts);
    if (validFrom)
        request.validFrom = QString::fromStdString(utcText(*validFrom));
    if (validUntil)
        request.validUntil = QString::fromStdString(utcText(*validUntil));
    request.cardDetails = cardDetails();
    // Text left in the field is ignored when the custom number is switched off, and an entry
    // without digits leaves the number unset.
    if (useCustomBarcode && !normalizedCustomBarcode().isEmpty())
        request.customBarcode = normalizedCustomBarcode();
    request.confirmation = confirmation;
    return request;
}

// Recognises the message by its words, in Arabic or English. It must name the PIN, a second means
// such as biometric or OTP, and a confirmation: "Confirm with PIN or biometric" matches, "Wrong
// PIN" does not. Rewording such messages can stop them from matching.
bool CardIssueForm::isLocalSecurityRequiredMessage(const QString& text)
{
    const QString lower = text.toLower();
    const bool names = lower.contains(QStringLiteral("البصمة")) || lower.contains(QStringLiteral("biometric"))
                       || lower.contains(QStringLiteral("otp"));
    const bool confirm = lower.contains(QStringLiteral("تأكيد")) || lower.contains(QStringLiteral("confirm"));
    return lower.contains(QStringLiteral("pin")) && names && confirm;
}

// ---- Print design and preview ----

CardDesignSettings CardIssueForm::pdfDesignSettings(const AppLocalizer& texts) const
{
    CardDesignSettings settings;
    settings.showLogo = showLogo;
    settings.showStamp = showStamp;
    const QString title = printTitle.trimmed();
    // A blank title or stamp is replaced by a translated default, so both texts are always set in
    // the result. Whether they are shown is decided by the two flags and not by an empty text.
    settings.logoText = title.isEmpty() ? texts.tr(key("001")) : title;
    const QString stamp = stampText.trimmed();
    settings.stampText = stamp.isEmpty() ? texts.tr(key("019")) : stamp;
    settings.printLogoUrl = logoAddress();
    settings.valueUnitText.reset();
    return settings;
}

// Prefers the typed title, then the account's name, and uses the default brand text only as the
// last fallback. logoText in the design settings skips the account's name, so the two can differ.
QString CardIssueForm::resolvedIssuerName(const AppLocalizer& texts) const
{
    const QString title = printTitle.trimmed();
    if (!title.isEmpty())
        return title;
    return UserDisplayName::fromMap(user.value_or(Json::object()), texts.tr(key("001")));
}

bool CardIssueForm::hasAccountLogo() const
{
    return user && !json::qtext(json::find(*user, "printLogoUrl")).value_or(QString()).trimmed().isEmpty();
}

void CardIssueForm::savePrintPreferences() const
{
    platform::Preferences& preferences = platform::Platform::preferences();
    // Blank texts are written as well, so clearing a field also clears what was remembered for it.
    preferences.setString(lastPrintTitleKey, printTitle.trimmed());
    preferences.setString(lastPrintStampKey, stampText.trimmed());
    preferences.setString(lastDetailsTitleKey, detailsTitle.trimmed());
    preferences.setString(lastDetailsDescriptionKey, detailsDescription.trimmed());
    preferences.setString(lastLocationKey, location.trimmed());
}

VirtualCard CardIssueForm::previewCard() const
{
    VirtualCard card;
    // The id and the number are constants, so they do not make two previews differ. The number has
    // 16 digits, the length that a custom card number must have.
    card.id = QStringLiteral("preview");
    card.barcode = QStringLiteral("1234567890123456");
    // Read as the request reads it, so "12,5" previews as 12.5.
    card.value = json::parseDouble(valueText).value_or(0);
    card.cardType = selectedType;
    card.visibilityScope = effectiveVisibilityScope();
    card.issueCost = 0;
    card.createdAt = Clock::nowLocal();
    card.details = cardDetails().value_or(Json::object());
    card.status = CardStatus::unused;
    return card;
}

// Two equal signatures mean that the preview would show the same content. createdAt is left out on
// purpose of that: previewCard stamps the current time on each call, so including it would make
// every signature new. A field that starts to affect the drawn card has to be added here.
QString CardIssueForm::previewSignature(const VirtualCard& card, const QString& issuerName, const CardDesignSettings& settings)
{
    const auto flag = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    const QStringList parts{card.id,
                            card.barcode,
                            QString::fromStdString(fixedDecimals(card.value, 2)),
                            card.cardType,
                            card.visibilityScope,
                            card.title().value_or(QString()),
                            QString::fromStdString(json::compact(card.details)),
                            card.validUntil ? QString::fromStdString(isoText(*card.validUntil)) : QString(),
                            QStringLiteral("1"),
                            issuerName,
                            flag(settings.showLogo),
                            flag(settings.showStamp),
                            settings.logoText,
                            settings.stampText.value_or(QString()),
                            settings.printLogoUrl.value_or(QString())};
    return parts.join(QLatin1Char('|'));
}

QString CardIssueForm::cardValueLabel(const AppLocalizer& texts, double value) const
{
    // A positive amount is shown for each type. Only a value of zero or less reaches the wording
    // by type below, and standard or delivery cards then still show a formatted amount.
    if (value > 0)
        return CurrencyFormatter::ils(value);
    if (selectedType == kSingleUse || selectedType == kQueue || selectedType == kAttendance)
        return texts.text(QStringLiteral("تذكرة استخدام تنظيمي"), QStringLiteral("Organizational Use Ticket"));
    if (selectedType == kAppointment || selectedType == kSubscription)
        return texts.text(QStringLiteral("بدون قيمة مالية"), QStringLiteral("No Monetary Value"));
    return CurrencyFormatter::ils(value);
}

// An open end is written with one word and one date, and an empty window gives an empty string, so
// the dash that formatDateTime returns for a missing date does not appear for an unset end.
QString CardIssueForm::formatValidityWindow(const AppLocalizer& texts) const
{
    if (!validFrom && !validUntil)
        return QString();
    if (!validFrom)
        return texts.text(QStringLiteral("حتى"), QStringLiteral("Until")) + QLatin1Char(' ') + formatDateTime(validUntil);
    if (!validUntil)
        return texts.text(QStringLiteral("من"), QStringLiteral("From")) + QLatin1Char(' ') + formatDateTime(validFrom);
    return formatDateTime(validFrom) + QStringLiteral(" - ") + formatDateTime(validUntil);
}

QString CardIssueForm::formatDateTime(const std::optional<QDateTime>& value)
{
    if (!value || !value->isValid())
        return QStringLiteral("-");
    // Converted to local time before the parts are taken, so a value in UTC can show another hour
    // or day. The fields are zero-padded: 5 March 2026 at 9:07 reads 2026/03/05 09:07.
    const QDateTime local = value->toLocalTime();
    return QStringLiteral("%1/%2/%3 %4:%5")
        .arg(local.date().year(), 4, 10, QLatin1Char('0'))
        .arg(local.date().month(), 2, 10, QLatin1Char('0'))
        .arg(local.date().day(), 2, 10, QLatin1Char('0'))
        .arg(local.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QString CardIssueForm::formatDateTime(const std::optional<DateTime>& value)
{
    return value ? formatDateTime(std::optional<QDateTime>(toQDateTime(*value))) : QStringLiteral("-");
}

// ---- Output ----

QList<VirtualCard> CardIssueForm::cardsWithPrintFallbacks(const QList<VirtualCard>& cards) const
{
    // The fallbacks are read once from the form as it is now, so call this before the form is
    // cleared or changed after issuing.
    const double fallbackValue = PrintRequestRules::cardValueFromText(valueText);
    const Json fallbackDetails = cardDetails().value_or(Json::object());
    const QString scope = effectiveVisibilityScope();
    QList<VirtualCard> completed;
    for (const VirtualCard& card : cards) {
        VirtualCardChanges changes;
        // A card value of zero or less counts as missing and takes the typed value.
        changes.value = card.value > 0 ? card.value : fallbackValue;
        changes.cardType = !card.cardType.trimmed().isEmpty() ? card.cardType
                           : !selectedType.trimmed().isEmpty() ? selectedType
                                                               : kStandard;
        changes.visibilityScope = card.visibilityScope.trimmed().isEmpty() ? scope : card.visibilityScope;
        // Details are taken as a whole and not merged: a card with a single field of its own gets
        // none of the form's fields.
        changes.details = card.details.is_object() && !card.details.empty() ? card.details : fallbackDetails;
        completed.append(card.copyWith(changes));
    }
    return completed;
}

QString CardIssueForm::pdfFileName(TimePoint now)
{
    QString stamp = QString::fromStdString(isoLocal(now));
    // A colon is not allowed in Windows file names, and a dot could be taken for the start of an
    // extension. A time such as 14:30:05.120 becomes 14-30-05-120. The name returned has no
    // extension.
    stamp.replace(QLatin1Char(':'), QLatin1Char('-')).replace(QLatin1Char('.'), QLatin1Char('-'));
    return QStringLiteral("pelvora_cards_") + stamp;
}

// ---- Print requests ----

PrintRequestMemory::Estimate PrintRequestMemory::estimate(int cardCount)
{
    Estimate e;
    // Rounds up to sheets of 35: 35 cards give 69 / 35 = 1 page and 36 give 70 / 35 = 2. No cards,
    // or a negative count, still gives one page.
    e.pages = std::clamp((std::max(cardCount, 0) + 34) / 35, 1, 9999);
    // One unit of fee for each three pages begun: 3 pages cost 1 and 4 pages cost 2. So 100 cards
    // take 3 pages and cost 1.
    e.fee = (e.pages + 2) / 3;
    return e;
}

// The ids keep their order, so the same cards in another order count as another request. Building
// it as JSON quotes each id, which keeps neighbouring ids and the notes from running together.
QString PrintRequestMemory::fingerprint(const QStringList& cardIds, const QString& notes)
{
    Json object = Json::object();
    Json ids = Json::array();
    for (const QString& id : cardIds)
        ids.push_back(id.toStdString());
    object["cardIds"] = ids;
    object["notes"] = notes.toStdString();
    return QString::fromStdString(json::compact(object));
}

QString PrintRequestMemory::keyFor(const QStringList& cardIds, const QString& notes)
{
    const QString next = fingerprint(cardIds, notes);
    // Repeating a request with the same cards and notes gets the same key, so a retry can be
    // recognised as the request already sent. Only the latest fingerprint is kept: changing the
    // notes and then changing them back gives a third key, not the first.
    if (next != signature || !idempotencyKey) {
        signature = next;
        idempotencyKey = uuid::v4();
    }
    return *idempotencyKey;
}

// After this the next request gets a new key even if its cards and notes are the same. Calling it
// before a retry would make that retry look like a separate request.
void PrintRequestMemory::forget()
{
    signature.reset();
    idempotencyKey.reset();
}

} // namespace pelvora

#include "app/cards/issue/print_request_form.h"

#include "app/base/uuid.h"

namespace pelvora {

namespace {

const QString kStandard = QStringLiteral("standard");

void addUnlessBlank(Json& object, const char* key, const QString& text)
{
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty())
        object[key] = trimmed.toStdString();
}

Json stringList(const QStringList& texts)
{
    Json list = Json::array();
    for (const QString& text : texts)
        list.push_back(text.toStdString());
    return list;
}

} // namespace

PrintRequestForm::PrintRequestForm(PrintRequestRules rules)
    : currentRules(std::move(rules)), types(currentRules.sortedPrintableTypes())
{
    selected = types.isEmpty() || types.contains(kStandard) ? kStandard : types.first();
    quantityText = QString::number(currentRules.minimumCardQuantity());
}

void PrintRequestForm::selectType(const QString& type)
{
    selected = type;
    if (!PrintRequestRules::isBalanceCardType(type))
        return;
    users.clear();
    phones.clear();
    for (QString* field : {&title, &description, &location, &startsAt, &endsAt, &validFrom, &validUntil})
        field->clear();
}

PrintRequestForm::PhoneOutcome PrintRequestForm::addAllowedPhone()
{
    if (!currentRules.isVerifiedAccount())
        return PhoneOutcome::NotVerified;
    const QString typed = phoneText.trimmed();
    QString digits;
    for (const QChar c : typed)
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9'))
            digits.append(c);
    if (digits.size() <= 5)
        return PhoneOutcome::Ignored;
    if (typed.startsWith(QLatin1Char('+')))
        digits.prepend(QLatin1Char('+'));
    phoneText.clear();
    if (phones.contains(digits))
        return PhoneOutcome::AlreadyListed;
    phones.append(digits);
    return PhoneOutcome::Added;
}

void PrintRequestForm::removeUser(const QString& id)
{
    users.removeIf([&id](const Json& user) { return json::qtext(json::find(user, "id")).value_or(QString()) == id; });
}

QStringList PrintRequestForm::allowedUserIds() const
{
    QStringList ids;
    for (const Json& user : users) {
        const QString id = json::qtext(json::find(user, "id")).value_or(QString());
        if (!id.isEmpty())
            ids.append(id);
    }
    return ids;
}

PrintRequestRules::Charges PrintRequestForm::charges() const
{
    return currentRules.charges(selected, valueText, quantityText, !allowedUserIds().isEmpty() || !phones.isEmpty());
}

std::optional<PrintRequestForm::InputError> PrintRequestForm::inputError() const
{
    const auto key = [](const char* n) { return QStringLiteral("screens_card_print_requests_screen.") + QLatin1String(n); };
    const PrintRequestRules::Charges c = charges();
    if (!(c.quantity > 0) || (isBalanceType() && !(c.cardValue > 0)))
        return InputError{key("002"), key("003")};
    const int minimum = currentRules.minimumCardQuantity();
    if (c.quantity < minimum)
        return InputError{key("057"), key("058"), minimum};
    if (selected == QLatin1String("appointment") && (title.trimmed().isEmpty() || startsAt.trimmed().isEmpty()))
        return InputError{key("061"), key("062")};
    if (selected == QLatin1String("queue") && title.trimmed().isEmpty())
        return InputError{key("063"), key("064")};
    return std::nullopt;
}

bool PrintRequestForm::exceedsPrintableBalance() const
{
    return charges().chargedNow > currentRules.availablePrintingBalance();
}

Json PrintRequestForm::cardDetails() const
{
    Json details = Json::object();
    addUnlessBlank(details, "title", title);
    addUnlessBlank(details, "description", description);
    addUnlessBlank(details, "location", location);
    addUnlessBlank(details, "startsAt", startsAt);
    addUnlessBlank(details, "endsAt", endsAt);
    return details;
}

CardPrintRequest PrintRequestForm::prepareRequest()
{
    CardPrintRequest request;
    request.value = isBalanceType() ? PrintRequestRules::cardValueFromText(valueText) : 0.0;
    request.quantity = PrintRequestRules::quantityFromText(quantityText);
    request.cardType = selected;
    request.notes = notes.trimmed();
    request.allowedUserIds = allowedUserIds();
    request.allowedUserPhones = phones;
    request.validFrom = validFrom.trimmed();
    request.validUntil = validUntil.trimmed();
    request.cardDetails = cardDetails();

    // The content in the request's own order; the key follows it.
    Json content = Json::object();
    content["value"] = request.value;
    content["quantity"] = request.quantity;
    content["cardType"] = request.cardType.toStdString();
    content["notes"] = request.notes.toStdString();
    content["allowedUserIds"] = stringList(request.allowedUserIds);
    content["allowedUserPhones"] = stringList(request.allowedUserPhones);
    content["validFrom"] = request.validFrom.toStdString();
    content["validUntil"] = request.validUntil.toStdString();
    content["cardDetails"] = request.cardDetails;
    const QString text = QString::fromStdString(json::compact(content));
    if (fingerprint != text) {
        fingerprint = text;
        key = uuid::v4();
    }
    request.idempotencyKey = key;
    return request;
}

} // namespace pelvora

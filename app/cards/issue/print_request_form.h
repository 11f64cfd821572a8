#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/base/json.h"
#include "app/cards/issue/print_request_rules.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora {

// One opening of the print request page: its fields, the rules over them, and the request it
// sends. The idempotency key stays while the content last sent is unchanged, so the service can
// tell a repeated send of the same request; changed content, or a new opening, gets a new key.
class PrintRequestForm {
public:
    explicit PrintRequestForm(PrintRequestRules rules);

    // A reload of the screen while the page is open changes the rules, not the offered types.
    void setRules(PrintRequestRules next) { currentRules = std::move(next); }
    const PrintRequestRules& rules() const { return currentRules; }

    const QStringList& printableTypes() const { return types; }
    const QString& cardType() const { return selected; }
    bool isBalanceType() const { return PrintRequestRules::isBalanceCardType(selected); }
    // Picking a balance type empties the beneficiaries and the ticket fields.
    void selectType(const QString& type);
    // "3" for balance types, else "4".
    QString lastStepNumber() const { return isBalanceType() ? QStringLiteral("3") : QStringLiteral("4"); }

    QString valueText;
    QString quantityText;
    QString title;
    QString description;
    QString location;
    QString startsAt;
    QString endsAt;
    QString validFrom;
    QString validUntil;
    QString notes;
    QString phoneText;

    enum class PhoneOutcome { NotVerified, Ignored, Added, AlreadyListed };
    PhoneOutcome addAllowedPhone();
    void removePhone(const QString& phone) { phones.removeAll(phone); }
    const QStringList& allowedPhones() const { return phones; }

    // The picker opens only for a verified account.
    bool mayPickUsers() const { return currentRules.isVerifiedAccount(); }
    void setChosenUsers(QList<Json> chosen) { users = std::move(chosen); }
    void removeUser(const QString& id);
    const QList<Json>& chosenUsers() const { return users; }

    PrintRequestRules::Charges charges() const;

    struct InputError {
        QString titleKey;
        QString messageKey;
        int count = 0; // {count} of the message, when it has one
    };
    // The first input that stops a send, in the page's order.
    std::optional<InputError> inputError() const;
    // The amount charged now is above the printable balance: nothing is sent.
    bool exceedsPrintableBalance() const;

    // The request of the fields as they are now, keeping or renewing the idempotency key.
    CardPrintRequest prepareRequest();
    const QString& idempotencyKey() const { return key; }

private:
    QStringList allowedUserIds() const;
    Json cardDetails() const;

    PrintRequestRules currentRules;
    QStringList types;
    QString selected;
    QStringList phones;
    QList<Json> users;
    std::optional<QString> fingerprint;
    QString key;
};

} // namespace pelvora

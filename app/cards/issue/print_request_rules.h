#pragma once

#include "app/base/json.h"

#include <QString>
#include <QStringList>

namespace pelvora {

class AppLocalizer;

// What a merchant's print request may ask for and what it charges, from the current user and the
// service's fee settings as the print requests screen last loaded them. No side effects.
class PrintRequestRules {
public:
    PrintRequestRules(Json user, Json fees);

    // The types the account may request, in the service's order, then sorted by type rank.
    QStringList issuablePrintCardTypes() const;
    QStringList sortedPrintableTypes() const;
    // At least 1; applies to every type.
    int minimumCardQuantity() const;

    // The user's "cardIssuanceOptions" trimmed, without blanks and delivery; the issuing wizard
    // reads the same list first.
    static QStringList listedIssuanceOptions(const Json& user);
    // Administrators, user managers and print request managers may issue general balance cards.
    static bool canIssueGeneralBalanceCards(const Json& user);

    static bool isBalanceCardType(const QString& type);
    // Text keys of a type's label and description; the usage note is empty but for delivery cards.
    static QString cardTypeLabelKey(const QString& type);
    static QString cardTypeDescriptionKey(const QString& type);
    static QString cardTypeUsageNoteKey(const QString& type);
    // The design-system icon name of a type's tile.
    static QString cardTypeIcon(const QString& type);

    bool isVerifiedAccount() const;
    bool canIssueGeneralBalanceCards() const;
    bool mustCreatePrivateBalanceCards(const QString& type) const;
    bool isSubUser() const;
    QString subUserPrintLimitMessage(const AppLocalizer& texts) const;

    double issueFeePerCard(const QString& type, bool isPrivate) const;
    double creationIssueFeePerCard(const QString& type, bool isPrivate, double cardValue) const;
    static double cardRequestFeeAmount(double amount, double percent);

    double availablePrintingBalance() const;
    double customFeePercent() const;

    // The figures shown before sending: card value charge, issue fee now, issue fee on use,
    // request fee and the amount charged now.
    struct Charges {
        bool isPrivate = false;
        double cardValue = 0;
        double quantity = 0;
        double perCardIssueFee = 0;
        double valueCharge = 0;
        double issueFeeNow = 0;
        double issueFeeOnUse = 0;
        double requestFee = 0;
        double chargedNow = 0;
    };
    // `valueText` and `quantityText` as typed; `hasBeneficiaries` when a chosen user (with an id) or
    // a phone number is listed.
    Charges charges(const QString& type, const QString& valueText, const QString& quantityText,
                    bool hasBeneficiaries) const;
    static double cardValueFromText(const QString& text);
    static int quantityFromText(const QString& text);
    // A request's date-time as "yyyy-MM-dd HH:mm" in its own fields; blank gives `blank`, a text
    // that is no date-time is shown as it is.
    static QString dateTimeText(const QString& value, const QString& blank);

    const Json& user() const { return currentUser; }

private:
    double number(const Json& map, const char* key) const;

    Json currentUser;
    Json feeSettings;
};

} // namespace pelvora

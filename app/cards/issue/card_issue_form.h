#pragma once

#include "app/api/endpoints/endpoint_types.h"
#include "app/api/virtual_card.h"
#include "app/cards/issue/card_face.h"
#include "app/cards/issue/card_issuing_rules.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora {

class AppLocalizer;

// What the issue will take from the balance, per card and for the batch. Shown only: the request
// carries the value and the quantity, never these figures.
struct CardIssueCosts {
    bool isPrivate = false;
    int quantity = 0;
    double faceValue = 0;
    double creationFeePerCard = 0;
    double requestedPrivateValue = 0;
    double monthlyFreeLimit = 100;
    double monthlyFreeRemaining = 100;
    double freeValueApplied = 0;
    double waivedFees = 0;
    double chargedFeeTotal = 0;
    double chargedFeePerCard = 0;
    double chargeNowPerCard = 0;
    double totalChargeNow = 0;
};

// A refused check: the dialog's title and message.
struct CardIssueProblem {
    QString title;
    QString message;
};

// The issuing wizard's inputs and every rule over them, without widgets: the type table, the
// visibility and recipients, the data step's and the issue action's checks, the costs, the request
// body, the print design and the print fallbacks. The screen owns one and draws it.
class CardIssueForm : public CardIssuingState {
public:
    QString valueText;
    QString customBarcodeText;
    bool useCustomBarcode = false;
    std::optional<QDateTime> validFrom;
    std::optional<QDateTime> validUntil;
    bool showLogo = true;
    bool showStamp = true;
    QString recipientDialCode = QStringLiteral("970");

    // ---- Types ----
    static int typeRank(const QString& type);
    static QStringList sortedTypes(QStringList types);
    QStringList sortedIssuableTypes() const { return sortedTypes(issuableCardTypesFromUser(user)); }
    bool hasSelectedType() const { return !selectedType.trimmed().isEmpty(); }
    // A type card's tap: the type's defaults, and from step 0 on to step 1.
    void selectCardType(const QString& type);
    // Back to step 0 without the type and what hangs on it; value, quantity and custom number stay.
    void clearSelectedCardType();
    static QString cardTypeLabelKey(const QString& type);
    static QString cardTypeDescriptionKey(const QString& type);
    static QString cardTypeIcon(const QString& type);
    // The value field's label, or none for types without a value.
    std::optional<QString> valueFieldLabel(const AppLocalizer& texts) const;
    bool hasValueField() const;
    // The note box of single-use and delivery cards: its text and whether it is the amber one.
    std::optional<std::pair<QString, bool>> typeNote(const AppLocalizer& texts) const;
    QString typeDetailsTitle(const AppLocalizer& texts) const;
    QString typeTitleFieldLabel(const AppLocalizer& texts) const;
    QString typeLocationFieldLabel(const AppLocalizer& texts) const;
    QString typeDescriptionFieldLabel(const AppLocalizer& texts) const;
    QString quantityHint(const AppLocalizer& texts) const;
    // The custom number switch may change only while exactly one card is asked for.
    bool customBarcodeSwitchable() const { return quantity() == 1; }

    // Date-time fields: the picker's starting value and what a pick does.
    enum class DateField { appointmentStart, appointmentEnd, subscriptionStart, subscriptionEnd, validFrom, validUntil };
    std::optional<QDateTime> pickerStart(DateField field) const;
    void setDate(DateField field, std::optional<QDateTime> value);
    std::optional<QDateTime> dateValue(DateField field) const;
    // The pickers' range: 1 January of the previous year to 1 January five years on.
    static std::pair<QDate, QDate> pickerRange(QDate today);

    // ---- Visibility and recipients ----
    bool isPrivateIssuance() const { return effectiveVisibilityScope() == QLatin1String("restricted"); }
    bool canIssuePrivateCards() const;
    bool canPickTargetedUsers() const;
    enum class VisibilityChoice { publicOrPrivate, privateOnly, publicNote };
    VisibilityChoice visibilityChoice() const;
    bool showsRecipientsEditor() const { return canPickTargetedUsers() && isPrivateIssuance(); }
    // Choosing anything but private empties both recipient lists.
    void setVisibilityScope(const QString& scope);
    enum class PhoneCheck { invalid, alreadyListed, lookUp };
    // The typed number against the lists: `normalized` gets the international digits.
    PhoneCheck checkRecipientPhone(const QString& typed, QString* normalized) const;
    // A lookup's answer: the found account (replacing one with its id, moved to the end) and true,
    // else the invited number and false.
    bool acceptLookupAnswer(const Json& answer, const QString& normalizedPhone);
    void removeRecipientPhone(const QString& phone);
    void removeRecipient(const QString& id);
    static QString userOptionLabel(const Json& user);
    QStringList selectedAllowedUserIds() const;
    QStringList selectedAllowedUserPhones() const;

    // ---- Checks ----
    int quantity() const;
    // The value the issue uses: 0 for the types without a value field.
    double faceValue() const;
    int minimumCardQuantity() const;
    QString normalizedCustomBarcode() const;
    std::optional<QString> validateAmountForCardType(const AppLocalizer& texts, double value) const;
    // The data step's first failing rule.
    std::optional<QString> propertiesStepValidationMessage(const AppLocalizer& texts) const;
    // The issue action's first failing rule.
    std::optional<CardIssueProblem> issueProblem(const AppLocalizer& texts) const;
    int highestReachableStep(const AppLocalizer& texts) const;
    static QString noPermissionNotice(const AppLocalizer& texts);

    // ---- Costs ----
    double feeAmount(const char* key) const;
    double issueFeePerCardForType(const QString& type, bool isPrivate) const;
    double creationIssueFeePerCardForType(const QString& type, bool isPrivate, double faceValue) const;
    CardIssueCosts costs() const;
    QString issueCostPolicyNote(const AppLocalizer& texts) const;

    // ---- Request ----
    std::optional<Json> cardDetails() const;
    Json printDesign(const AppLocalizer& texts) const;
    CardIssueRequest issueRequest(int quantity, double value, const MoneyRequestConfirmation& confirmation,
                                  const AppLocalizer& texts) const;
    // Whether a refusal asks for a fresh confirmation on the device.
    static bool isLocalSecurityRequiredMessage(const QString& text);

    // ---- Print design and preview ----
    std::optional<QString> logoAddress() const;
    CardDesignSettings pdfDesignSettings(const AppLocalizer& texts) const;
    QString resolvedIssuerName(const AppLocalizer& texts) const;
    bool hasAccountLogo() const;
    void savePrintPreferences() const;
    VirtualCard previewCard() const;
    static QString previewSignature(const VirtualCard& card, const QString& issuerName, const CardDesignSettings& settings);
    QString cardValueLabel(const AppLocalizer& texts, double value) const;
    QString formatValidityWindow(const AppLocalizer& texts) const;
    // Local year/month/day hour:minute; "-" for none.
    static QString formatDateTime(const std::optional<QDateTime>& value);
    static QString formatDateTime(const std::optional<DateTime>& value);

    // ---- Output ----
    QList<VirtualCard> cardsWithPrintFallbacks(const QList<VirtualCard>& cards) const;
    // "pelvora_cards_" and the local time, ":" and "." made "-".
    static QString pdfFileName(TimePoint now);
};

// The memory of the last print request: its idempotency key stays while the same cards are asked
// for again after a failure, and is forgotten once a request went through.
class PrintRequestMemory {
public:
    struct Estimate {
        int pages = 1;
        int fee = 0;
    };
    static Estimate estimate(int cardCount);
    static QString fingerprint(const QStringList& cardIds, const QString& notes);
    // The key for these cards: kept when the fingerprint is the last one, else a new one.
    QString keyFor(const QStringList& cardIds, const QString& notes);
    void forget();
    const std::optional<QString>& key() const { return idempotencyKey; }

private:
    std::optional<QString> signature;
    std::optional<QString> idempotencyKey;
};

} // namespace pelvora

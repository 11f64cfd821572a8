#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora {

// The rule side of the card issuing wizard: which types the signed-in user may issue, the defaults
// a chosen type sets, when a balance card must be private, the remembered print texts and the
// top-up of signed offline transfer slots in quick issue mode. The wizard's screen owns one and
// draws it.
class CardIssuingState {
public:
    // The remembered print texts, written trimmed whenever a sheet is printed or saved.
    static inline const QString lastPrintTitleKey = QStringLiteral("create_card.last_print_title");
    static inline const QString lastPrintStampKey = QStringLiteral("create_card.last_print_stamp");
    static inline const QString lastDetailsTitleKey = QStringLiteral("create_card.last_details_title");
    static inline const QString lastDetailsDescriptionKey = QStringLiteral("create_card.last_details_description");
    static inline const QString lastLocationKey = QStringLiteral("create_card.last_location");

    std::optional<Json> user;
    Json feeSettings = Json::object();
    bool canIssue = false;
    QString selectedType;
    QString visibilityScope = QStringLiteral("general");
    QString quantityText = QStringLiteral("35");
    QString printTitle;
    QString stampText;
    QString detailsTitle;
    QString detailsDescription;
    QString location;
    std::optional<QDateTime> appointmentStart;
    std::optional<QDateTime> appointmentEnd;
    QList<Json> recipients;
    QStringList recipientPhones;
    // Print with the account's own logo; the load sets it to whether the account has one.
    bool useAccountLogo = true;
    int step = 0;
    bool loading = true;
    bool quickMode = false;
    int shownSlotCount = 0;
    std::optional<QString> initialCardType;

    static bool isBalanceCard(const QString& type);
    static bool needsTypeDetails(const QString& type);
    static QStringList issuableCardTypesFromUser(const std::optional<Json>& user);

    bool isVerifiedAccount() const;
    bool canIssueGeneralBalanceCards() const;
    // The private-balance rule.
    bool mustCreatePrivateBalanceCard(const QString& type) const;
    // Every type but the balance ones is private by nature; so is the wizard before a type is chosen.
    bool requiresTargetedPrivateCard() const { return !isBalanceCard(selectedType); }
    // The scope the cards carry: "restricted" when the type or the account leaves no choice, else
    // the user's choice.
    QString effectiveVisibilityScope() const;

    // How the route opens the wizard: its own card type, else the arguments' "cardType"; quick
    // mode from the route or an argument "quick" that is exactly true.
    void open(const QString& screenCardType, const Json& arguments, bool quickRoute);
    void applyCardTypeDefaults(const QString& type);
    // Fills the five texts from the preferences; a stored empty text counts.
    void loadSavedPrintPreferences();
    // The load's state update, from the user and fees just read; `defaultTitle` is the text of
    // the wizard's default print title.
    void applyLoaded(std::optional<Json> loadedUser, Json fees, const QString& defaultTitle);

    // Keeps at least five signed offline transfer slots for the user; failures are silent and
    // leave the recounted number.
    static QCoro::Task<int> ensureOfflineTemporaryTransferSlots(std::optional<Json> user);
};

} // namespace pelvora

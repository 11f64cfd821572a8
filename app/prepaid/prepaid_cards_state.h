#pragma once

#include "app/base/iso_time.h"
#include "app/base/json.h"
#include "app/prepaid/prepaid_offline_cache.h"

#include <QColor>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora {

class AppLocalizer;

// What the prepaid cards screen knows and shows; the screen widget draws it and its rules below
// decide it, so tests read them without widgets.
struct PrepaidCardsState {
    bool loading = true;
    bool reloading = false;
    bool nfcActivating = false;
    bool nfcWriting = false;
    bool nfcPublishing = false;
    bool authorized = true;
    bool canUseCards = false;
    bool canAcceptPayments = false;
    bool canUseNfc = false;
    bool canManage = false;
    bool nfcEnabled = false;
    double maxCardAmount = 0;
    bool offlineMode = false;
    bool canCreate = true;
    bool limitReached = false;
    qint64 maxActiveCards = 1;
    QList<Json> cards;
    QList<Json> payments;
    QSet<QString> revealedCardIds;
    QSet<QString> selectedForPrint;
    std::optional<QString> selectedCardId;
    QString activityFilter = QStringLiteral("all");
    QString viewMode = QStringLiteral("list");
    bool showCardDetails = false;
    bool showAdvancedActions = false;
    bool initialActionApplied = false;
    QString userId;

    // The rights a load read from the user.
    struct Rights {
        bool canUse = false;
        bool canAccept = false;
        bool canNfc = false;
        bool manager = false;
    };

    // An online answer of the card list. Throws std::invalid_argument when "cards" or
    // "payments" is not a list of objects.
    void applyOnline(const Json& response, const Rights& rights);
    // The device's copy: never accepting, never managing, never creating.
    void applySnapshot(const PrepaidOfflineSnapshot& snapshot);
    // Keeps a selection that is still listed, else the first card, else none.
    void applySelectionRule();

    // The selected card, else the first, else none.
    std::optional<Json> selectedCard() const;
    // The row tapped: its details, with the expanded blocks closed.
    void openDetails(const Json& card);
    void backToList();
    // Every active or frozen card with an id.
    void selectPrintable();
    bool isPrintable(const Json& card) const;
    // The ticked cards in list order.
    QList<Json> cardsToPrint() const;

    // The buttons of a card, by name, in their order (see the card actions table).
    QStringList cardActions(const Json& card) const;
    // The buttons of the status section; meaningful only while statusSectionShown().
    QStringList statusActions(const Json& card) const;
    bool statusSectionShown(const Json& card) const;
    bool showsVisualCard(const Json& card) const;
    bool showsActivationBox(const Json& card) const;
    bool contactlessReady() const { return nfcEnabled && canUseNfc; }

    // This card's payments of the user's list, then its own, without repeated ids, newest first.
    QList<Json> paymentsForCard(const Json& card) const;
    bool matchesActivityFilter(const Json& entry) const;
};

namespace prepaid_cards {

QString idOf(const Json& card);
// "active" when absent.
QString statusOf(const Json& card);
QString textOf(const Json& record, const char* key);
double realOf(const Json& record, const char* key);

QString statusLabel(const QString& status, const AppLocalizer& texts);
QColor statusColor(const QString& status);
QColor activityColor(const QString& type);
QString warningText(const QString& code);

// "2024-03-05 07:08" from the parsed fields as written (no conversion), "-" when unreadable.
QString formatDateTime(const QString& isoText);
QString formatDateTime(const std::optional<DateTime>& value);

// 1 to 5 from the card's expiry: whole years from now, a started year counting.
int validityYearsFromCard(const Json& card, const DateTime& nowLocal);

// A typed amount, read by the one number reader (json::parseDouble); 0 when unreadable.
double typedAmount(const QString& text);
// Exactly three ASCII digits.
bool isThreeDigitCode(const QString& text);

// Columns of the action grid, the summary and the details grid for an available width.
int actionColumns(int width);
int summaryColumns(int width);
int detailsColumns(int width);

} // namespace prepaid_cards

} // namespace pelvora

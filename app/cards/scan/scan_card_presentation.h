#pragma once

#include "app/api/virtual_card.h"
#include "app/base/iso_time.h"
#include "app/base/json.h"

#include <QColor>
#include <QList>
#include <QString>

#include <optional>

namespace pelvora {

class AppLocalizer;
class AppPermissions;

// The time window of a subscription or attendance card.
struct CardTemporalStatus {
    QString label;
    QString detail;
    QColor color;
    bool active = false;
};

// One tile of the card details page.
struct CardDetailRow {
    QString label;
    QString value;
    bool wide = false;
};

// Every word and colour with which the scan screen shows a looked-up card, and who may redeem a
// card or see what: pure functions of the card, the screen's copy of the signed-in user and the
// screen's mode. `now` is passed in so the window rules are exact at their ends.
class ScanCardPresentation {
public:
    static inline const QColor green = QColor(0x16, 0xA3, 0x4A);
    static inline const QColor red = QColor(0xDC, 0x26, 0x26);
    static inline const QColor amber = QColor(0xB4, 0x53, 0x09);

    // ---- Labels ----
    // single_use and delivery cards, and scopes "location", "place", "branch", "specific" (any
    // case, surrounding blanks ignored).
    static bool isLocationBound(const VirtualCard& card);
    static QString cardTypeLabel(const VirtualCard& card, const AppLocalizer& texts);
    // A bare type text (trimmed, any case).
    static QString rawCardTypeLabel(const QString& type, const AppLocalizer& texts);
    static QString visibilityLabel(const VirtualCard& card, const AppLocalizer& texts);
    static QString statusLabel(CardStatus status, const AppLocalizer& texts);
    // Tickets show their type unless they carry a value above 0; every other card its value.
    static QString cardAmountLabel(const VirtualCard& card, const AppLocalizer& texts);

    // ---- Time window and colour ----
    // Subscription and attendance cards only; the window includes its ends.
    static std::optional<CardTemporalStatus> cardTemporalStatus(const VirtualCard& card, TimePoint now);
    static QColor cardAccent(const VirtualCard& card, bool redeemedNow, TimePoint now);
    // The result's headline: approved, already used, valid, or the window's label.
    static QString headline(const VirtualCard& card, bool redeemedNow, const AppLocalizer& texts, TimePoint now);

    // ---- Kinds ----
    // Subscription and attendance cards: never offered for redemption.
    static bool isInformationalCard(const VirtualCard& card);
    static bool isBalanceCard(const VirtualCard& card);

    // ---- Who may do what ----
    static bool canCurrentUserRedeemCard(const VirtualCard& card, const AppPermissions& permissions,
                                         const std::optional<Json>& user);
    // The redeem action is offered: canRedeemCards, not used, not informational, and allowed above.
    static bool canOfferRedeem(const VirtualCard& card, const std::optional<Json>& user);
    static bool canAccessScanScreen(const std::optional<Json>& user);
    static bool canRevealCardUsageIdentity(const std::optional<Json>& user, bool offlineMode);
    // The details page: never offline; with canIssueCards or canManageUsers; else only the user
    // whose id is the build's reveal user id.
    static bool canRevealSensitiveCardData(const std::optional<Json>& user, bool offlineMode);
    // The build setting PELVORA_CARD_DETAILS_REVEAL_USER_ID ("1" unless configured).
    static QString revealUserId();

    // ---- Texts ----
    // One to three lines under a used card; the usage time in local time.
    static QString usedCardDetails(const VirtualCard& card, bool revealIdentity, const AppLocalizer& texts);
    static QString cardUsageNote(const VirtualCard& card, const AppLocalizer& texts);
    static QString driverDeliveryProxyNote(const VirtualCard& card, const AppLocalizer& texts);
    static std::optional<Json> attendanceScanInfo(const VirtualCard& card);
    // "yyyy-MM-dd  HH:mm" of the moment as it is written (UTC stays UTC); none gives "-".
    static QString formatDate(const std::optional<DateTime>& value);
    // The same after conversion to local time.
    static QString formatLocalDate(const std::optional<DateTime>& value);

    // ---- Details page ----
    static QList<CardDetailRow> detailRows(const VirtualCard& card, bool revealIdentity, const AppLocalizer& texts);
};

} // namespace pelvora

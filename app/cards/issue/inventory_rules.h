#pragma once

#include "app/api/virtual_card.h"
#include "app/base/iso_time.h"
#include "app/cards/scan/offline_card_records.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace pelvora {

class AppLocalizer;
class InventoryModel;

// What the inventory list shows and offers, decided from its state alone so that the rules are
// tested without widgets.
namespace inventory_rules {

enum class RowKind { offlineBanner, offlineFollowup, adminActions, userPrintAction, empty, card, pagination };
struct Row {
    RowKind kind;
    int index = -1; // the card's position for a card row
    friend bool operator==(const Row&, const Row&) = default;
};
QList<Row> listRows(const InventoryModel& state);

// The unused cards, in list order.
QList<VirtualCard> printableCards(const QList<VirtualCard>& cards);

// The card's menu entries, in order: "print", "delete", "transfer", "admin_delete".
QStringList menuEntries(const VirtualCard& card, bool canPrint, bool canDelete, bool adminMode);

QString kindLabel(const VirtualCard& card, const AppLocalizer& texts);
QString rawCardTypeLabel(const QString& type, const AppLocalizer& texts);
// The value, or the ticket's kind for a free appointment or queue ticket.
QString headline(const VirtualCard& card, const AppLocalizer& texts);

// "40 card • page 2 of 4".
QString pagingText(std::int64_t total, int page, int lastPage, const AppLocalizer& texts);
// "Showing 13 - 24 of 40", or the empty-section line.
QString rangeText(int page, int pageSize, int shown, std::int64_t total, const AppLocalizer& texts);
QString statusLabel(CardStatus status, const AppLocalizer& texts);

// Day/month/year without leading zeros, from the time as stored.
QString footerDate(const DateTime& time);
// Local YYYY/MM/DD HH:mm, "-" for none.
QString localDateTime(const std::optional<DateTime>& time);
QString localDateTime(const QString& isoText);

// The date picker's start, and what a picked date does to the two issue-date filters.
QDate initialPickDate(bool isFrom, const std::optional<QDate>& from, const std::optional<QDate>& to, const QDate& today);
void applyPickedDate(bool isFrom, const QDate& picked, std::optional<QDate>& from, std::optional<QDate>& to);

// The administrators' create dialog: a value that is not a number is 0, a count that is not a
// whole number is 1, an empty type is "standard".
struct CreateRequest {
    double value = 0;
    int quantity = 1;
    QString cardType;
};
CreateRequest createRequest(const QString& valueText, const QString& countText, const QString& cardType);

// The figures of the offline follow-up panel.
struct FollowupLine {
    QString title;
    QString text;
};
struct Followup {
    std::int64_t saved = 0;
    std::int64_t awaiting = 0;
    double pendingAmount = 0;
    std::int64_t revealed = 0;
    std::int64_t unknown = 0;
    std::int64_t maxPendingCount = 0;
    std::int64_t syncIntervalMinutes = 0;
    QString lastSyncAt;
    QString lastSyncSource;
    QList<FollowupLine> alerts;  // the three oldest unknown numbers
    QList<FollowupLine> history; // the three newest sync results
};
Followup followup(const std::optional<OfflineCardOverview>& overview, int revealedCount, const AppLocalizer& texts);

} // namespace inventory_rules

} // namespace pelvora

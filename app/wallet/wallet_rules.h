#pragma once

#include "app/base/json.h"

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace pelvora {

class AppLocalizer;

// The wallet's warm amber of pending, limited and outgoing things (the theme's own amber is lighter).
inline const QColor kWalletAmber = QColor(0xB4, 0x53, 0x09);

// ---- Amounts ------------------------------------------------------------------------------------

// A typed amount, read by the one number reader (json::parseDouble); anything else (hex,
// "Infinity", "nan", letters) reads as 0, which every page then refuses.
double typedAmount(const QString& text);

// A figure the service sent: a number as it is, a text read as a decimal number, else 0.
double walletNumber(const Json* value);
double walletNumber(const Json& object, std::string_view key);
// A member's text form (an id may come as a number); empty when absent or null.
QString walletText(const Json& object, std::string_view key);

// The fee summary under an amount: "<label>: " then the fee (or the free offer) and the limits,
// joined by " • ".
QString feeSummaryText(const QString& label, double percent, const AppLocalizer& texts,
                       std::optional<double> minAmount = std::nullopt, std::optional<double> maxAmount = std::nullopt);

// ---- The balance workspace ----------------------------------------------------------------------

enum class BalanceAuditFilter { all, nearBranch, outsideBranches, printingDebt };

struct BalanceFilterRequest {
    QString locationFilter; // "all" sends none
    bool printingDebtOnly = false;
};
BalanceFilterRequest balanceFilterRequest(BalanceAuditFilter filter);

enum class BalanceAction { staffTopup, transfer, topupRequest, withdrawalRequest };
struct BalanceActionButton {
    BalanceAction action;
    bool filled = false;
};
// The money actions a workspace user may start, in their order and style.
QList<BalanceActionButton> balanceActions(const Json& user, bool topupRequestsEnabled);

struct BalanceTile {
    QString key; // which fact: "printingBalance", "debtLimit", "currentDebt", "verification", "transferAccess", "accountType"
    QString icon;
    QString label;
    QString value;
    QColor color;
};
QList<BalanceTile> balanceOverviewTiles(const Json& user, const AppLocalizer& texts);

struct ProfitTile {
    QString label;
    double amount = 0;
};
// The administrators' profit summary; none when it is not shown.
std::optional<QList<ProfitTile>> adminProfitSummary(const Json& user, const Json& summary, const AppLocalizer& texts);

// The statement filters offered: "Printing debt" only to an account with a debt limit or a debt.
QList<BalanceAuditFilter> balanceAuditChips(const Json& user);

// The page the answer shows: current page clamped into 1 .. last page (a last page below 1 counts
// as 1), and the page to load again when the requested one ran off the end.
struct StatementPaging {
    int currentPage = 1;
    int lastPage = 1;
    std::optional<int> reloadAt;
};
StatementPaging statementPaging(const Json& pagination, int requestedPage);

// One page of a review queue: its records (objects only), the paging and the total (the number of
// records when the service sends none).
struct QueuePage {
    QList<Json> rows;
    StatementPaging paging;
    int total = 0;
};
QueuePage readQueuePage(const Json& answer, int requestedPage);

// ---- Requests -----------------------------------------------------------------------------------

// "2026-04-10 14:30".
QString topupRequestTimeText(const QDateTime& time);

} // namespace pelvora

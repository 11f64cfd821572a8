/*
 * Turns the service's JSON and the user's permissions into the plain values the wallet screens
 * draw: amounts, the fee line, action buttons, tiles, filters and paging. The functions keep no
 * state between calls and build no widgets. Texts are made with the localizer passed in, so a
 * change of language needs a new call. Absent figures read as 0 through walletNumber, which lets
 * the tile and filter rules compare numbers without first testing that they are there. A queue's
 * answer goes through readQueuePage, which leaves the page arithmetic to statementPaging.
 */
#include "app/wallet/wallet_rules.h"

#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"

#include <algorithm>
#include <cmath>

namespace pelvora {

namespace {

// The number is the text after the dot, so its leading zeros count: "036" gives
// "screens_balance_screen.036".
QString balanceKey(const char* number) { return QStringLiteral("screens_balance_screen.") + QLatin1String(number); }

const QColor kGrey(0x64, 0x74, 0x8B);

} // namespace

double typedAmount(const QString& text) { return json::parseDouble(text).value_or(0); }

double walletNumber(const Json* value) { return json::toDouble(value).value_or(0); }

double walletNumber(const Json& object, std::string_view key) { return walletNumber(json::find(object, key)); }

QString walletText(const Json& object, std::string_view key) { return json::qtext(json::find(object, key)).value_or(QString()); }

QString feeSummaryText(const QString& label, double percent, const AppLocalizer& texts, std::optional<double> minAmount,
                       std::optional<double> maxAmount)
{
    // The fee or the free offer is added in either case, so the list is never empty and the line
    // never stops after its colon. With a percent of 2, a minimum of 10 and no maximum, two parts
    // are joined by one bullet.
    QStringList parts;
    if (percent > 0)
        parts << texts.tr(balanceKey("136"), {{QStringLiteral("percent"), CurrencyFormatter::formatAmount(percent)}});
    else
        parts << texts.text(QStringLiteral("مجانا عرض خاص"), QStringLiteral("Free special offer"));
    // A limit of 0 or less is left out just like an absent one.
    if (minAmount && *minAmount > 0)
        parts << texts.tr(balanceKey("138"), {{QStringLiteral("amount"), CurrencyFormatter::formatAmount(*minAmount)}});
    if (maxAmount && *maxAmount > 0)
        parts << texts.tr(balanceKey("139"), {{QStringLiteral("amount"), CurrencyFormatter::formatAmount(*maxAmount)}});
    // The label is Arabic in both languages: isolated, so that it does not turn an English line
    // right to left.
    return isolate(label) + QStringLiteral(": ") + parts.join(QStringLiteral(" \u2022 "));
}

BalanceFilterRequest balanceFilterRequest(BalanceAuditFilter filter)
{
    // A printing debt is not a place, so that choice keeps the location at "all" and sets the flag
    // instead; no choice narrows by both. The plain `all` leaves the switch for the return below
    // it, as would a value outside the list.
    switch (filter) {
    case BalanceAuditFilter::nearBranch:
        return {QStringLiteral("near_branch"), false};
    case BalanceAuditFilter::outsideBranches:
        return {QStringLiteral("outside_branches"), false};
    case BalanceAuditFilter::printingDebt:
        return {QStringLiteral("all"), true};
    case BalanceAuditFilter::all:
        break;
    }
    return {QStringLiteral("all"), false};
}

// At most one button is filled: the first one added, since `actions.isEmpty()` is read before its
// own append. A user who may only transfer, with top-up requests on, gets a filled transfer, then
// an outlined request and an outlined withdrawal. When the withdrawal is the only action, nothing
// is filled.
QList<BalanceActionButton> balanceActions(const Json& user, bool topupRequestsEnabled)
{
    const AppPermissions permissions = AppPermissions::fromUser(user);
    QList<BalanceActionButton> actions;
    if (permissions.canManageUsers() || permissions.canFinanceTopup())
        actions.append({BalanceAction::staffTopup, true});
    if (permissions.canTransfer())
        actions.append({BalanceAction::transfer, actions.isEmpty()});
    if (topupRequestsEnabled)
        actions.append({BalanceAction::topupRequest, actions.isEmpty()});
    // Offered to everyone who reaches the workspace, and always outlined.
    actions.append({BalanceAction::withdrawalRequest, false});
    return actions;
}

// The first three tiles depend on the figures and the last three are added for everyone, so the
// list holds three to six tiles in a fixed order.
QList<BalanceTile> balanceOverviewTiles(const Json& user, const AppLocalizer& texts)
{
    const double balance = walletNumber(user, "balance");
    const double printing = walletNumber(user, "availablePrintingBalance");
    const double limit = walletNumber(user, "printingDebtLimit");
    const double debt = walletNumber(user, "outstandingDebt");
    const AppPermissions permissions = AppPermissions::fromUser(user);
    QList<BalanceTile> tiles;
    // The tolerance keeps rounding noise in the doubles from showing the same balance twice: 50
    // against 50.00005 adds no tile, 50 against 80 does.
    if (std::fabs(printing - balance) > 0.0001)
        tiles.append({QStringLiteral("printingBalance"), "printer"_icon, texts.tr(balanceKey("117")),
                      CurrencyFormatter::ils(printing), AppTheme::primaryTeal});
    if (limit > 0)
        tiles.append({QStringLiteral("debtLimit"), "credit-score"_icon, texts.tr(balanceKey("118")),
                      CurrencyFormatter::ils(limit), kWalletAmber});
    if (debt > 0)
        tiles.append({QStringLiteral("currentDebt"), "warning"_icon, texts.tr(balanceKey("119")),
                      CurrencyFormatter::ils(debt), AppTheme::danger});
    // An absent status is an empty optional, which equals no text, so it counts as not verified.
    // The match is exact, letter case included.
    const bool verified = json::qtext(json::find(user, "transferVerificationStatus")) == QStringLiteral("approved");
    tiles.append({QStringLiteral("verification"), "verified-user"_icon, texts.tr(balanceKey("120")),
                  texts.tr(balanceKey(verified ? "036" : "037")), verified ? AppTheme::success : kWalletAmber});
    const bool transfers = permissions.canTransfer();
    tiles.append({QStringLiteral("transferAccess"), "payments"_icon, texts.tr(balanceKey("121")),
                  texts.tr(balanceKey(transfers ? "039" : "040")), transfers ? AppTheme::success : kGrey});
    const QString role = json::qtext(json::find(user, "roleLabel")).value_or(QString()).trimmed();
    tiles.append({QStringLiteral("accountType"), "badge"_icon, texts.tr(balanceKey("122")),
                  role.isEmpty() ? texts.tr(balanceKey("040")) : isolate(role), AppTheme::primaryTeal});
    return tiles;
}

std::optional<QList<ProfitTile>> adminProfitSummary(const Json& user, const Json& summary, const AppLocalizer& texts)
{
    if (!AppPermissions::fromUser(user).hasAdminWorkspaceAccess())
        return std::nullopt;
    const Json* profits = json::find(summary, "adminProfits");
    // The pointer is tested before it is read through. The total alone decides whether the summary
    // shows: at 0 or below there is none, even if one of the other figures is positive.
    if (!profits || !profits->is_object() || profits->empty() || walletNumber(*profits, "totalAppFees") <= 0)
        return std::nullopt;
    return QList<ProfitTile>{
        {texts.text(QStringLiteral("أرباح قراءة البطاقات"), QStringLiteral("Card scan profits")),
         walletNumber(*profits, "cardReadProfits")},
        {texts.text(QStringLiteral("رسوم التحويلات"), QStringLiteral("Transfer fees")), walletNumber(*profits, "transferFees")},
        {texts.text(QStringLiteral("رسوم التطبيق الأخرى"), QStringLiteral("Other app fees")),
         walletNumber(*profits, "otherAppFees")},
        {texts.text(QStringLiteral("إجمالي رسوم التطبيق"), QStringLiteral("Total app fees")),
         walletNumber(*profits, "totalAppFees")}};
}

QList<BalanceAuditFilter> balanceAuditChips(const Json& user)
{
    QList<BalanceAuditFilter> chips{BalanceAuditFilter::all, BalanceAuditFilter::nearBranch,
                                    BalanceAuditFilter::outsideBranches};
    // Either figure is enough, so an account whose limit was set to 0 keeps the filter while it
    // still owes something.
    if (walletNumber(user, "printingDebtLimit") > 0 || walletNumber(user, "outstandingDebt") > 0)
        chips.append(BalanceAuditFilter::printingDebt);
    return chips;
}

StatementPaging statementPaging(const Json& pagination, int requestedPage)
{
    StatementPaging paging;
    paging.lastPage = std::max<int>(1, int(json::toInt(json::find(pagination, "lastPage")).value_or(1)));
    const int current = int(json::toInt(json::find(pagination, "currentPage")).value_or(1));
    // std::clamp needs a lower bound that is not above the upper one; raising the last page to at
    // least 1 beforehand ensures that. A last page of 0 with a current page of 4 gives page 1 of
    // 1.
    paging.currentPage = std::clamp(current, 1, paging.lastPage);
    // The comparison uses the page that was asked for, not the one in the answer. Asking for page
    // 5 of 3 sets `reloadAt` to 3; asking for page 3 leaves it empty.
    if (paging.lastPage < requestedPage)
        paging.reloadAt = paging.lastPage;
    return paging;
}

QueuePage readQueuePage(const Json& answer, int requestedPage)
{
    QueuePage page;
    const Json* pagination = json::find(answer, "pagination");
    // Paging that is missing or not an object becomes an empty object and reads as page 1 of 1. If
    // a later page was requested, `reloadAt` then becomes 1.
    const Json paging = pagination && pagination->is_object() ? *pagination : Json::object();
    page.paging = statementPaging(paging, requestedPage);
    if (const Json* list = json::find(answer, "requests"); list && list->is_array())
        for (const Json& entry : *list)
            if (entry.is_object())
                page.rows.append(entry);
    // This comes after the loop because the fallback counts the rows kept, without the entries
    // that were skipped as non-objects.
    page.total = int(json::toInt(json::find(paging, "total")).value_or(page.rows.size()));
    return page;
}

// The fields are written as `time` holds them, with no change of time zone, and the seconds are
// dropped. Padding keeps the width fixed: 9:05 becomes "09:05".
QString topupRequestTimeText(const QDateTime& time)
{
    const QDate date = time.date();
    return QStringLiteral("%1-%2-%3 %4:%5")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'))
        .arg(time.time().hour(), 2, 10, QLatin1Char('0'))
        .arg(time.time().minute(), 2, 10, QLatin1Char('0'));
}

} // namespace pelvora

/*
 * Builds the admin tiles a user may see and turns the service's JSON values into display text,
 * colours and icons. adminEntriesFor() checks a table of rows against the permissions, drops the
 * forbidden ones and sorts the rest through adminRoutePriority(), so a tile's place depends on its
 * route and not on its row. The admin_report helpers keep no state; money() reads through number()
 * and dateTime() through text(), which decide what a missing value becomes.
 */
#include "app/admin/dashboard/admin_dashboard_model.h"

#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/base/iso_time.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/app_icons.h"

#include <algorithm>
#include <functional>

namespace pelvora {

// The route has to match a listed one exactly, leading slash and case included.
// /admin-support-tickets is not in the table, so it gets 999 and its tile follows the listed ones.
int adminRoutePriority(const QString& route)
{
    static const QList<std::pair<QString, int>> order{
        {QStringLiteral("/topup-requests"), 10},
        {QStringLiteral("/withdrawal-requests"), 20},
        {QStringLiteral("/admin-card-print-requests"), 30},
        {QStringLiteral("/admin-prepaid-multipay-approvals"), 40},
        {QStringLiteral("/admin-device-requests"), 50},
        {QStringLiteral("/admin-pending-registrations"), 60},
        {QStringLiteral("/admin-verification-requests"), 70},
        {QStringLiteral("/admin-customers"), 80},
        {QStringLiteral("/admin-card-scan-reports"), 90},
        {QStringLiteral("/admin-debt-book"), 100},
        {QStringLiteral("/admin-locations"), 110},
        {QStringLiteral("/admin-notifications"), 120},
        {QStringLiteral("/admin-permissions"), 130},
        {QStringLiteral("/admin-system-settings"), 140},
    };
    for (const auto& [name, priority] : order)
        if (name == route)
            return priority;
    return 999;
}

QList<AdminEntry> adminEntriesFor(const AppPermissions& p, const AppLocalizer& t)
{
    using admin_report::amber;
    using admin_report::green;
    using admin_report::slate;
    using admin_report::teal;
    const auto tr = [&t](const char* number) {
        return t.tr(QStringLiteral("screens_admin_dashboard_screen.") + QLatin1String(number));
    };
    struct Row {
        bool shown;
        QString route;
        QString icon;
        QColor color;
        QString title;
        QString subtitle;
        QString badge;
    };
    const bool users = p.canManageUsers();
    const bool settings = p.canManageSystemSettings();
    // Texts are looked up for hidden rows too; the condition only decides what is copied below.
    // Some conditions join several rights: pending registrations open to user managers or
    // marketing account managers, support tickets to the admin role, the support role or user
    // managers.
    const QList<Row> rows{
        {p.canManageCardPrintRequests(), QStringLiteral("/admin-card-print-requests"), "printer"_icon, teal, tr("004"),
         tr("005"), tr("021")},
        {p.canViewCustomers(), QStringLiteral("/admin-customers"), "groups"_icon, teal, tr("006"), tr("007"), tr("022")},
        {users || p.canManageMarketingAccounts(), QStringLiteral("/admin-pending-registrations"),
         "how-to-register"_icon, slate, tr("087"), tr("088"), tr("089")},
        {users, QStringLiteral("/admin-verification-requests"), "verified-user"_icon, green,
         t.text(QStringLiteral("طلبات التوثيق"), QStringLiteral("Verification requests")),
         t.text(QStringLiteral("مراجعة واعتماد ملفات التوثيق."), QStringLiteral("Review and approve verification files.")),
         t.text(QStringLiteral("توثيق"), QStringLiteral("Verification"))},
        {users, QStringLiteral("/admin-card-scan-reports"), "qr-scanner"_icon, teal,
         t.text(QStringLiteral("تقارير فحص البطاقات"), QStringLiteral("Card scan reports")),
         t.text(QStringLiteral("قراءات ونسب الاستخدام."), QStringLiteral("Scan readings and usage rates.")),
         t.text(QStringLiteral("تقارير"), QStringLiteral("Reports"))},
        {p.canReviewDevices(), QStringLiteral("/admin-device-requests"), "devices"_icon, amber, tr("008"), tr("009"),
         tr("023")},
        {p.canReviewWithdrawals(), QStringLiteral("/withdrawal-requests"), "logout"_icon, slate, tr("010"), tr("011"),
         tr("024")},
        {p.canReviewTopups(), QStringLiteral("/topup-requests"), "add-card"_icon, teal, tr("012"), tr("013"), tr("025")},
        {p.canManageLocations(), QStringLiteral("/admin-locations"), "location"_icon, slate, tr("014"), tr("015"),
         tr("026")},
        {settings, QStringLiteral("/admin-system-settings"), "tune"_icon, slate, tr("016"), tr("017"), tr("027")},
        {settings, QStringLiteral("/admin-notifications"), "notifications-active"_icon, teal,
         t.text(QStringLiteral("إشعارات الإدارة"), QStringLiteral("Admin notifications")),
         t.text(QStringLiteral("إرسال ومتابعة إشعارات المستخدمين."), QStringLiteral("Send and track user notifications.")),
         t.text(QStringLiteral("إرسال"), QStringLiteral("Send"))},
        {p.isAdminRole() || p.isSupportRole() || users, QStringLiteral("/admin-support-tickets"), "support-agent"_icon,
         slate, t.text(QStringLiteral("تذاكر التواصل"), QStringLiteral("Support tickets")),
         t.text(QStringLiteral("فصل ومتابعة محادثات الدعم."), QStringLiteral("Manage separated support conversations.")),
         t.text(QStringLiteral("دعم"), QStringLiteral("Support"))},
        {settings, QStringLiteral("/admin-prepaid-multipay-approvals"), "verified"_icon, amber, tr("090"), tr("091"),
         tr("092")},
        {settings, QStringLiteral("/admin-permissions"), "rule"_icon, slate, tr("018"), tr("019"), tr("028")},
        {p.canManageDebtBook(), QStringLiteral("/admin-debt-book"), "book"_icon, amber, tr("029"), tr("030"), tr("031")},
    };
    QList<AdminEntry> entries;
    // AdminEntry is filled by position, and its field order differs from Row's. Five of its six
    // fields are strings, so two swapped ones would still compile.
    for (const Row& row : rows)
        if (row.shown)
            entries.append({row.title, row.subtitle, row.icon, row.color, row.route, row.badge});
    // Top-up requests are the eighth row but have priority 10, so they move to the front when
    // shown. Stability matters for equal priorities, such as two unlisted routes with 999 each.
    std::stable_sort(entries.begin(), entries.end(), [](const AdminEntry& a, const AdminEntry& b) {
        return adminRoutePriority(a.route) < adminRoutePriority(b.route);
    });
    return entries;
}

namespace admin_report {

double number(const Json* value)
{
    // A number sent as text, such as "12.5", is not parsed and gives 0, so money() formats zero
    // for it.
    if (!value || !value->is_number())
        return 0;
    return value->get<double>();
}

QString integerText(const Json* value) { return QString::number(json::toInt(value).value_or(0)); }

QString money(const Json* value) { return CurrencyFormatter::ils(number(value)); }

QString text(const Json* value)
{
    if (!json::hasValue(value))
        return {};
    return json::qtext(*value);
}

QString dateTime(const Json* value)
{
    // Kept so that a value that does not parse is shown as it came instead of being dropped.
    const QString shown = text(value);
    const std::optional<DateTime> parsed = parseIso(shown);
    if (!parsed)
        return shown;
    // The conversion can change the date as well as the hour: 22:30 UTC becomes 01:30 of the next
    // day where local time is three hours ahead.
    return toQDateTime(*parsed).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm"));
}

QColor operationColor(const QString& type)
{
    const auto has = [&type](const char* word) { return type.contains(QLatin1String(word)); };
    // Matching is by substring and case-sensitive, and these words win over the next group.
    // transfer_out turns red here, while transfer_in passes this loop and turns green in the next.
    for (const char* word : {"withdraw", "out", "deduction", "debit"})
        if (has(word))
            return red;
    for (const char* word : {"topup", "credit", "in", "refund"})
        if (has(word))
            return green;
    // card_payment gets slate; prepaid_card is held back here and falls through to teal.
    if (has("card") && !has("prepaid"))
        return slate;
    return teal;
}

QString operationIcon(const QString& type)
{
    const auto has = [&type](const char* word) { return type.contains(QLatin1String(word)); };
    // The order decides when a type holds several words: card_topup gets the add-card icon and
    // prepaid_card the credit-card icon, because the plain card test comes last.
    if (has("withdraw"))
        return "logout"_icon;
    if (has("topup") || has("credit"))
        return "add-card"_icon;
    if (has("transfer"))
        return "sync"_icon;
    if (has("prepaid"))
        return "credit-card"_icon;
    if (has("card"))
        return "qr-code"_icon;
    return "receipt"_icon;
}

} // namespace admin_report

} // namespace pelvora

/*
 * Turns a store snapshot into report figures, and those figures into widgets. `StoreReport::build`
 * does all the reading, summing and checking of rights; `reportsView` then only words and lays out
 * what it is given. Figures the user may not see are left unset in the report rather than hidden
 * later, so the view decides by their presence. Periods are measured against the `now` passed in,
 * and money is formatted only when shown.
 */
#include "app/store/backoffice/store_reports.h"

#include "app/base/number_text.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/store/backoffice/store_screen_rules.h"
#include "app/store/backoffice/store_screen_widgets.h"

#include <QDateTime>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QLabel>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace pelvora {

using namespace store_screen;
using namespace std::chrono_literals;

namespace {

bool isSale(const Json& invoice) { return textOf(invoice, "type") == QLatin1String("sale"); }

// A moment marked as UTC keeps its UTC year, any other takes the local one. A sale at 23:30 UTC on
// 31 December thus stays in the old year even where local clocks already show 1 January.
int yearOf(const DateTime& moment)
{
    const QDateTime at = toQDateTime(moment);
    return moment.utc ? at.toUTC().date().year() : at.toLocalTime().date().year();
}

} // namespace

StoreReport StoreReport::build(const Json& snapshot, TimePoint now, bool canViewReports, bool canViewProfits)
{
    StoreReport report;
    // Returns before the snapshot is read, so a locked report carries no figures at all.
    if (!canViewReports) {
        report.locked = true;
        return report;
    }
    const Json invoices = listOf(snapshot, "invoices");
    const Json products = listOf(snapshot, "products");
    const Json warehouses = listOf(snapshot, "warehouses");
    const Json summary = summaryOf(snapshot);

    // Without warehouses, or without the right to see profits, the member stays unset and the view
    // leaves out the whole section, heading included.
    if (!warehouses.empty() && canViewProfits) {
        QList<Warehouse> rows;
        for (const Json& warehouse : warehouses) {
            const QString id = textOf(warehouse, "id");
            Warehouse row{textOf(warehouse, "name"), 0, 0};
            for (const Json& product : products)
                for (const Json& entry : listOf(product, "warehouseStocks"))
                    if (textOf(entry, "warehouseId") == id) {
                        // Stock is valued at its average purchase cost: 4 pieces at 2.5 add 10.
                        // Only the first entry a product has for this warehouse is counted, as the
                        // loop then moves on to the next product.
                        row.stockValue += numberOf(entry, "quantity") * numberOf(product, "averagePurchaseCost");
                        break;
                    }
            for (const Json& invoice : invoices)
                if (isSale(invoice) && textOf(invoice, "warehouseId") == id)
                    row.sales += numberOf(invoice, "total");
            rows.append(row);
        }
        report.warehouses = rows;
    }

    const int thisYear = QDateTime::fromMSecsSinceEpoch(
                             std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count())
                             .toLocalTime()
                             .date()
                             .year();
    // A hash has no dependable order, so `soldOrder` keeps the ids in the order they were first
    // met. This later settles ties between best sellers.
    QHash<QString, double> sold;
    QHash<QString, QString> soldNames;
    QStringList soldOrder;
    double profits = 0;
    for (const Json& invoice : invoices) {
        if (!isSale(invoice))
            continue;
        const double total = numberOf(invoice, "total");
        // Added before the date is looked at: an invoice whose date cannot be read still counts in
        // the profits and the sold quantities, but in none of the periods.
        profits += numberOf(invoice, "profitTotal");
        if (const std::optional<DateTime> at = parseIso(textOf(invoice, "occurredAt"))) {
            const auto age = now - at->time;
            // The periods are ages counted back from `now`, not calendar days or months, and each
            // is tested on its own. A sale 30 hours old is missing from today's figure but counts
            // in both the week and the month.
            if (age <= 24h)
                report.salesToday += total;
            if (age <= 7 * 24h)
                report.salesWeek += total;
            if (age <= 31 * 24h)
                report.salesMonth += total;
            // The year, in contrast, is the calendar year. On 10 January a sale from 20 December
            // is 21 days old, so it counts in the month but not in the year.
            if (yearOf(*at) == thisYear)
                report.salesYear += total;
        }
        for (const Json& line : listOf(invoice, "items")) {
            const QString id = textOf(line, "productId");
            if (id.isEmpty())
                continue;
            // Must come before the line below, because `sold[id]` inserts the id and `contains`
            // would then be true for every line.
            if (!sold.contains(id))
                soldOrder.append(id);
            sold[id] += numberOf(line, "baseQuantity");
            // Each line overwrites the name, so the last one read stands, with the id in its place
            // if that line has no name.
            soldNames[id] = json::hasValue(json::find(line, "productName")) ? textOf(line, "productName") : id;
        }
    }
    // The profits were summed whatever the user's rights, but they leave this function only here.
    // The debts below do not depend on this right.
    if (canViewProfits) {
        report.visibleProfits = profits;
        report.inventoryValue = numberOf(summary, "inventoryValue");
    }
    report.customerDebts = numberOf(summary, "customerDebts");
    report.supplierDebts = numberOf(summary, "supplierDebts");

    // Largest quantity first, with ties left in order of first sale: A 5, B 9, C 5 becomes B, A,
    // C. A sort that is not stable could swap A and C from one build to the next.
    std::stable_sort(soldOrder.begin(), soldOrder.end(), [&](const QString& a, const QString& b) { return sold[a] > sold[b]; });
    for (const QString& id : soldOrder.mid(0, 5))
        report.bestSellers.append({soldNames.value(id), sold.value(id)});
    // Stagnant means found on no sale line in the snapshot, however old the sales are. The first
    // eight such products are taken in the snapshot's order, so the list is a sample and not a
    // ranking.
    for (const Json& product : products) {
        if (report.stagnant.size() == 8)
            break;
        if (!sold.contains(textOf(product, "id")))
            report.stagnant.append(textOf(product, "name"));
    }
    for (const Json& product : stockAlerts(snapshot))
        report.alerts.append(textOf(product, "name"));
    return report;
}

namespace store_screen {

namespace {

QWidget* divider(QWidget* parent)
{
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: #E2E8F0;"));
    return line;
}

QWidget* textRow(const QString& title, const QString& text, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("reportTextRow"));
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(4, 8, 4, 8);
    column->setSpacing(4);
    QLabel* heading = AppTheme::label(title, AppTheme::sectionTitle(), row);
    heading->setObjectName(QStringLiteral("reportTextTitle"));
    QLabel* body = AppTheme::label(text, AppTheme::body(), row);
    body->setObjectName(QStringLiteral("reportTextValue"));
    body->setWordWrap(true);
    column->addWidget(heading);
    column->addWidget(body);
    return row;
}

QString joinedNames(const QStringList& names) { return names.join(QStringLiteral("، ")); }

} // namespace

// The title takes the spare width and wraps, while the value keeps its natural width at the
// trailing edge, which changes sides with the layout direction.
QWidget* reportTile(const QString& title, const QString& value, QWidget* parent)
{
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("reportTile"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 6, 4, 6);
    QLabel* titleLabel = AppTheme::label(title, AppTheme::body(), row);
    titleLabel->setObjectName(QStringLiteral("reportTileTitle"));
    titleLabel->setWordWrap(true);
    TextStyle bold = AppTheme::body();
    bold.weight = 700;
    QLabel* valueLabel = AppTheme::label(value, bold, row);
    valueLabel->setObjectName(QStringLiteral("reportTileValue"));
    line->addWidget(titleLabel, 1);
    line->addWidget(valueLabel, 0, Qt::AlignTrailing);
    return row;
}

// Lays the report out from top to bottom without working out any figure. A locked report gives
// just the explaining card; otherwise the optional parts appear only if `build` filled them in.
QWidget* reportsView(const StoreReport& report, const AppLocalizer& texts, QWidget* parent)
{
    if (report.locked)
        return lockedCard(texts.text(QStringLiteral("التقارير محمية بصلاحية مستقلة"),
                                     QStringLiteral("Reports require a dedicated permission")),
                          texts.text(QStringLiteral("يمكن لمالك الحساب منح صلاحية عرض تقارير المحل لهذا الموظف من إدارة المستخدمين التابعين."),
                                     QStringLiteral("The account owner can grant this employee store-report access from sub-user management.")),
                          parent);

    // Made without a parent, since `scrolling` receives it at the end along with the real one.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    if (report.warehouses) {
        QLabel* heading = AppTheme::label(texts.text(QStringLiteral("تقرير المخازن"), QStringLiteral("Warehouse report")),
                                          AppTheme::sectionTitle(), content);
        column->addWidget(heading);
        for (const StoreReport::Warehouse& warehouse : *report.warehouses)
            column->addWidget(reportTile(warehouse.name,
                                         texts.text(QStringLiteral("قيمة المخزون"), QStringLiteral("Inventory value")) +
                                             QStringLiteral(": ") + money(warehouse.stockValue) + QStringLiteral(" • ") +
                                             texts.text(QStringLiteral("المبيعات"), QStringLiteral("Sales")) +
                                             QStringLiteral(": ") + money(warehouse.sales),
                                         content));
        column->addWidget(divider(content));
    }
    // Captures by reference, which holds because it is called only within this function, while
    // `column` and `texts` exist.
    const auto tile = [&](const QString& arabic, const QString& english, double value) {
        column->addWidget(reportTile(texts.text(arabic, english), money(value), content));
    };
    tile(QStringLiteral("مبيعات اليوم"), QStringLiteral("Today's sales"), report.salesToday);
    tile(QStringLiteral("مبيعات الأسبوع"), QStringLiteral("This week's sales"), report.salesWeek);
    tile(QStringLiteral("مبيعات الشهر"), QStringLiteral("This month's sales"), report.salesMonth);
    tile(QStringLiteral("مبيعات السنة"), QStringLiteral("This year's sales"), report.salesYear);
    // Tested for presence, not for value: a profit of 0 still gets its tile, and only a missing
    // right leaves it out.
    if (report.visibleProfits)
        tile(QStringLiteral("إجمالي الأرباح الظاهرة"), QStringLiteral("Total visible profits"), *report.visibleProfits);
    if (report.inventoryValue)
        tile(QStringLiteral("قيمة المخزون"), QStringLiteral("Inventory value"), *report.inventoryValue);
    tile(QStringLiteral("ديون الزبائن"), QStringLiteral("Customer debts"), report.customerDebts);
    tile(QStringLiteral("ديون التجار"), QStringLiteral("Supplier debts"), report.supplierDebts);
    column->addWidget(divider(content));

    // Each entry reads as the name with the quantity sold in brackets, such as "Rice (12)".
    QStringList best;
    for (const auto& [name, quantity] : report.bestSellers)
        best.append(name + QStringLiteral(" (") + QString::fromStdString(numberText(quantity)) + QStringLiteral(")"));
    column->addWidget(textRow(texts.text(QStringLiteral("أكثر الأصناف مبيعًا"), QStringLiteral("Best selling items")),
                              best.isEmpty() ? texts.text(QStringLiteral("لا توجد مبيعات بعد"), QStringLiteral("No sales yet"))
                                             : joinedNames(best),
                              content));
    column->addWidget(textRow(texts.text(QStringLiteral("الأصناف الراكدة"), QStringLiteral("Stagnant items")),
                              report.stagnant.isEmpty()
                                  ? texts.text(QStringLiteral("لا توجد أصناف راكدة"), QStringLiteral("No stagnant items"))
                                  : joinedNames(report.stagnant),
                              content));
    column->addWidget(textRow(texts.text(QStringLiteral("تنبيهات المخزون"), QStringLiteral("Stock alerts")),
                              report.alerts.isEmpty()
                                  ? texts.text(QStringLiteral("كل الأصناف أعلى من حد التنبيه"),
                                               QStringLiteral("All items are above the alert threshold"))
                                  : joinedNames(report.alerts),
                              content));
    // A fixed explanation that takes nothing from the report, so it is the same for every store.
    column->addWidget(textRow(texts.text(QStringLiteral("حركة المستخدمين"), QStringLiteral("User activity")),
                              texts.text(QStringLiteral("تُحفظ كل عمليات الإضافة والفواتير والدفعات في سجل النشاط على السيرفر."),
                                         QStringLiteral("All add operations, invoices, and payments are saved in the activity log on the server.")),
                              content));
    // Takes up the spare height, so a short report stays at the top instead of spreading its rows
    // apart.
    column->addStretch(1);
    return scrolling(content, parent);
}

} // namespace store_screen

} // namespace pelvora

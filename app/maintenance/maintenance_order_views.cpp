// The three tabs: the dashboard's latest orders, the (filtered) list of every order and the reports,
// with the order card both lists share.

#include "app/maintenance/maintenance_management_screen.h"

#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/record_list.h"
#include "app/maintenance/maintenance_orders.h"
#include "app/maintenance/maintenance_screen_parts.h"
#include "app/base/async.h"
#include "app/services/error_hooks.h"
#include "app/store/service/store_local_rules.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>

#include <functional>
#include <utility>

namespace pelvora {

using maintenance_screen::both;
using maintenance_screen::kProfitGreen;
using maintenance_screen::label;
using maintenance_screen::mapOf;
using maintenance_screen::statusChip;
using maintenance_screen::textOf;

namespace {

// Counts the orders actually taken: latestOrders() skips entries that are not objects before it
// counts.
constexpr int kDashboardOrders = 8;
// From this many orders on, the screen's first rows are made on a worker; below, the hop costs more.
constexpr size_t kRowsOnWorker = 1000;

// A missing member becomes null. The result is a copy, so a label's text function can keep it
// after the order it came from is gone.
Json copyOf(const Json* value) { return value ? *value : Json(); }

// An order's row in the list: its id, else its client reference before the service gave it one.
QString orderId(const Json& order)
{
    // An order with id "17" gives "17"; one with only clientRef "a1" gives "ref:a1". The prefix
    // keeps a client reference from being taken for a service id with the same text. prepareRows()
    // and showOrders() both look rows up by this value, so they must go on sharing it.
    const QString id = textOf(order, "id");
    return id.isEmpty() ? QStringLiteral("ref:") + textOf(order, "clientRef") : id;
}

// A tab's scrolling column.
QWidget* scrollingColumn(QVBoxLayout** column)
{
    // Gives back the outer scroll area, while `column` receives the layout of the widget inside
    // it. Callers add their cards to the layout; adding moves a card into the inner widget even if
    // it was made with the area as its parent.
    auto* area = new QScrollArea;
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    *column = new QVBoxLayout(inner);
    (*column)->setSpacing(10);
    // Done after the inner widget has its layout, because Qt does not show a scrolled widget whose
    // layout is set later. The area owns the widget from here on.
    area->setWidget(inner);
    return area;
}

// Runs `action` when the widget it watches is clicked (an order card opens its details).
class ClickFilter : public QObject {
public:
    // The watched widget is also the parent, so the filter is deleted together with it and callers
    // need not keep the pointer.
    ClickFilter(QWidget* watched, std::function<void()> action) : QObject(watched), action(std::move(action))
    {
        watched->installEventFilter(this);
        watched->setCursor(Qt::PointingHandCursor);
    }
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease)
            action();
        // The event is only observed: returning false lets the card handle the release as usual.
        return false;
    }

private:
    std::function<void()> action;
};

} // namespace

// Builds one dashboard card from the order. Whatever depends on the language is passed as a
// function of the localizer, and these functions capture values, never the order itself, since
// they can run after this method has returned. orderRow() lays out the same content for the list,
// so a change here usually belongs there too.
QWidget* MaintenanceManagementScreen::orderCard(const Json& order, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("orderCard"));
    auto* column = new QVBoxLayout;
    column->setSpacing(4);
    auto* titleRow = new QHBoxLayout;
    // Each part is isolated on its own, so that Arabic text next to Latin letters or digits cannot
    // reorder the pieces around the bullet.
    titleRow->addWidget(label(isolate(textOf(order, "orderNumber")) + QStringLiteral(" • ") + isolate(textOf(order, "deviceType")),
                              AppTheme::sectionTitle(), card), 1);
    const QString status = textOf(order, "status");
    titleRow->addWidget(statusChip(status, card));
    column->addLayout(titleRow);
    TextStyle bold = AppTheme::body();
    bold.weight = 700;
    column->addWidget(label(textOf(order, "customerName"), bold, card));
    // A phone number reads left to right even inside an Arabic line; without this its groups or a
    // leading plus could change sides.
    column->addWidget(label(QStringLiteral("☎ ") + isolateLeftToRight(textOf(order, "customerPhone")), AppTheme::mutedLabel(), card));
    const QString location = textOf(order, "location");
    const QString device = isolate(textOf(order, "brand") + QLatin1Char(' ') + textOf(order, "model"));
    const QString place = location.isEmpty() ? QStringLiteral("-") : isolate(location);
    column->addWidget(ownLabel([device, place](const AppLocalizer& words) {
        return device + QStringLiteral("  •  ") + words.text(QStringLiteral("المكان"), QStringLiteral("Location")) + QStringLiteral(": ") + place;
    }, AppTheme::mutedLabel(), card));
    auto* bottom = new QHBoxLayout;
    // An order without a technician gives an empty object here, which shows as a dash rather than
    // as an empty name.
    const Json& assigned = mapOf(json::find(order, "assignedTo"));
    const QString technician = assigned.empty() ? QStringLiteral("-") : isolate(textOf(assigned, "name"));
    bottom->addWidget(ownLabel([technician](const AppLocalizer& words) {
        return words.text(QStringLiteral("الفني"), QStringLiteral("Technician")) + QStringLiteral(": ") + technician;
    }, AppTheme::mutedLabel(), card), 1);
    // The raw total is kept instead of finished text, because its formatting depends on the
    // language the label is asked for.
    const Json total = copyOf(json::find(order, "total"));
    bottom->addWidget(ownLabel([total](const AppLocalizer& words) { return money(&total, words.isArabic()); }, bold, card));
    column->addLayout(bottom);
    card->contentLayout()->addLayout(column);
    // The filter holds its own copy of the order, so the card still opens its details after the
    // screen's data has been replaced. The card owns the filter.
    new ClickFilter(card, [this, order] { ErrorHooks::detach(details(order)); });
    return card;
}

// "Latest" rests on the order of the list, which is kept newest first: a local create puts its
// order at the front. Nothing is sorted here.
Json MaintenanceManagementScreen::latestOrders() const
{
    // The first few, read in place: the list may hold thousands.
    Json latest = Json::array();
    if (const Json* orders = json::find(shown, "orders"); orders && orders->is_array()) {
        for (const Json& order : *orders) {
            if (latest.size() == size_t(kDashboardOrders))
                break;
            // Entries that are not objects are passed over without using up a place. With 5000
            // orders only the first eight objects are copied.
            if (order.is_object())
                latest.push_back(order);
        }
    }
    return latest;
}

// Collects in one value what reportsView() draws from: the two permissions, the summary and the
// technicians' figures. Anything more that the view comes to read from the screen has to be added
// here too, or this value no longer describes the view.
Json MaintenanceManagementScreen::reportsInput() const
{
    // A member the section lacks is given as null, so the result has the same keys in every case.
    const auto member = [this](const char* key) {
        const Json* value = json::find(shown, key);
        return value ? *value : Json();
    };
    return Json{{"reports", canViewReports()}, {"profits", canViewProfits()}, {"summary", member("summary")},
                {"technicianPerformance", member("technicianPerformance")}};
}

QWidget* MaintenanceManagementScreen::dashboardView()
{
    QVBoxLayout* column = nullptr;
    QWidget* view = scrollingColumn(&column);
    view->setObjectName(QStringLiteral("dashboardView"));
    column->addWidget(ownLabel(both("آخر الصيانات", "Latest maintenance"), AppTheme::sectionTitle(), view));
    const Json latest = latestOrders();
    if (latest.empty()) {
        auto* empty = new PelveraCard(view);
        empty->setObjectName(QStringLiteral("noOrdersCard"));
        empty->contentLayout()->addWidget(ownLabel(both("لا توجد عمليات صيانة مسجلة.", "No maintenance orders."), AppTheme::body(), empty));
        column->addWidget(empty);
    }
    for (const Json& order : latest)
        column->addWidget(orderCard(order, view));
    // Takes the space left over, so that a few cards stay at the top instead of spreading over the
    // height.
    column->addStretch();
    return view;
}

// Creates the empty list and its message and keeps both in members. showOrders() and prepareRows()
// use them without a check, so this view has to exist before either runs.
QWidget* MaintenanceManagementScreen::ordersView()
{
    auto* view = new QWidget;
    view->setObjectName(QStringLiteral("ordersView"));
    auto* column = new QVBoxLayout(view);
    column->setSpacing(10);
    noOrders = ownLabel(both("لا توجد صيانات مطابقة.", "No matching orders."), AppTheme::body(), view);
    noOrders->setAlignment(Qt::AlignCenter);
    column->addWidget(noOrders);
    orders = new RecordList(QStringLiteral("orderList"), view);
    // Cards at every width, as the orders have always been shown.
    orders->setCardsBelow(QWIDGETSIZE_MAX);
    // The three kinds match, in order, the three cells that orderRow() fills: title, status and
    // total. The headings are empty because the rows are shown as cards.
    orders->setColumns({{QString(), CellKind::Name}, {QString(), CellKind::Chip}, {QString(), CellKind::Amount}});
    // The row carries only an id, and the record is looked up at the moment of the click. So the
    // details open with the record held now, and a row whose record is no longer held does
    // nothing.
    orders->setActivation([this](const ListRow& row) {
        if (const Json* order = orderRows.recordOf(row.id))
            ErrorHooks::detach(details(*order));
    });
    // The list takes the tab's height and scrolls its own rows; with few it ends at its last one.
    column->addWidget(orders, 1);
    column->addStretch(0);
    return view;
}

// Takes the translated words out of the localizer once, as plain strings. orderRow() can then run
// on a worker without touching the localizer or the screen.
MaintenanceManagementScreen::RowWords MaintenanceManagementScreen::rowWords(const AppLocalizer& words)
{
    // The language code is also the mark by which showOrders() tells whether rows made earlier
    // still fit.
    return RowWords{words.isArabic() ? QStringLiteral("ar") : QStringLiteral("en"), words.isArabic(),
                    words.text(QStringLiteral("المكان"), QStringLiteral("Location")),
                    words.text(QStringLiteral("الفني"), QStringLiteral("Technician"))};
}

// Works from its arguments alone, because prepareRows() calls it on a worker thread as well as
// showOrders() on the screen's own. Reading a widget or a member of the screen here would break
// that.
ListRow MaintenanceManagementScreen::orderRow(const Json& order, const RowWords& words)
{
    const QString status = textOf(order, "status");
    const Json& assigned = mapOf(json::find(order, "assignedTo"));
    const QString location = textOf(order, "location");
    const QString device = isolate(textOf(order, "brand") + QLatin1Char(' ') + textOf(order, "model"));
    const QString place = location.isEmpty() ? QStringLiteral("-") : isolate(location);
    const QString technician = assigned.empty() ? QStringLiteral("-") : isolate(textOf(assigned, "name"));
    const QString total = money(json::find(order, "total"), words.arabic);
    const QString title = isolate(textOf(order, "orderNumber")) + QStringLiteral(" • ") + isolate(textOf(order, "deviceType"));
    ListRow row;
    row.id = orderId(order);
    // Same order as the columns set in ordersView(). The amount cell carries the number beside its
    // text; a total that is missing or not a number counts as 0.
    row.cells = {{title, {}, {}, {}}, {MaintenanceOrders::statusLabel(status), {}, AppTheme::primaryTeal, {}},
                 {total, json::toDouble(json::find(order, "total")).value_or(0.0), {}, {}}};
    row.card = ListCard{"home-repair"_icon,
                        title,
                        {textOf(order, "customerName"), QStringLiteral("☎ ") + isolateLeftToRight(textOf(order, "customerPhone")),
                         device + QStringLiteral("  •  ") + words.location + QStringLiteral(": ") + place,
                         words.technician + QStringLiteral(": ") + technician},
                        MaintenanceOrders::statusLabel(status),
                        AppTheme::primaryTeal,
                        total,
                        {},
                        {}};
    return row;
}

// Makes the rows for a large first fill ahead of time, off the screen's thread. The result is only
// an offer: showOrders() builds for itself whatever it does not find here.
QCoro::Task<MaintenanceManagementScreen::PreparedRows> MaintenanceManagementScreen::prepareRows(const Json& section)
{
    const Json* list = json::find(section, "orders");
    // Only an empty list showing at least kRowsOnWorker orders is worth the hop: 999 orders return
    // at once with nothing prepared, 1000 go to the worker. Once the list has rows, this step is
    // skipped.
    if (orders->model()->rowCount() > 0 || !list || !list->is_array() || list->size() < kRowsOnWorker)
        co_return PreparedRows{};
    const RowWords words = rowWords(loc(this));
    // Only read there: `section` is the caller's and is not changed while it waits.
    const auto make = [list, words] {
        // Each row is stored with the address of the record it was made from. If two orders share
        // an id the later one replaces the earlier, and showOrders() notices by the address.
        QHash<QString, std::pair<const Json*, ListRow>> rows;
        rows.reserve(qsizetype(list->size()));
        for (const Json& order : *list) {
            if (order.is_object())
                rows.insert(orderId(order), {&order, orderRow(order, words)});
        }
        return rows;
    };
    PreparedRows made;
    made.rows = co_await onWorkerThread(make);
    // The language is the one read before the wait. If it changes meanwhile, showOrders() sees the
    // difference and drops these rows.
    made.language = words.language;
    co_return made;
}

void MaintenanceManagementScreen::showOrders()
{
    const RowWords words = rowWords(loc(this));
    // Rows kept from before hold words of the old language, so they are all forgotten and built
    // again.
    if (rowsLanguage != words.language)
        orderRows.forget();
    rowsLanguage = words.language;
    // Rows made beforehand count only for the records they were made from, in this language.
    PreparedRows made = std::exchange(preparedRows, {});
    QHash<QString, std::pair<const Json*, ListRow>> prepared;
    if (made.language == words.language)
        prepared = std::move(made.rows);
    const Json* all = json::find(shown, "orders");
    // Static, so that `list` can be bound as a reference in both cases and thousands of orders are
    // not copied.
    static const Json none = Json::array();
    const Json& list = all && all->is_array() ? *all : none;
    QList<ListRow> rows = orderRows.rowsOf(
        list, orderId,
        [&words, &prepared](const Json& order) {
            const auto found = prepared.find(orderId(order));
            // The id alone is not enough: the address must match too, so a row made from another
            // copy of the record, or from a second order with the same id, is built anew. The
            // stored address is only compared, never followed.
            if (found == prepared.end() || found->first != &order)
                return orderRow(order, words);
            // Moved out rather than copied, as the prepared rows are dropped when this call ends.
            return std::move(found->second);
        },
        *orders->model());
    orders->setRows(std::move(rows));
    // Asked after setRows(), so that the count belongs to the new rows. Exactly one of message and
    // list is visible.
    noOrders->setVisible(orders->shownCount() == 0);
    orders->setVisible(orders->shownCount() > 0);
}

QWidget* MaintenanceManagementScreen::periodCard(LanguageTexts::Text title, const Json& period, QWidget* parent)
{
    auto* card = new PelveraCard(parent);
    card->setObjectName(QStringLiteral("periodCard"));
    card->contentLayout()->addWidget(ownLabel(std::move(title), AppTheme::sectionTitle(), card));
    auto* values = new QHBoxLayout;
    // Adds one captioned figure to the row. It captures by reference, which is fine only because
    // it is called within this method; the texts it is given must own their data.
    const auto value = [&](LanguageTexts::Text name, LanguageTexts::Text text, std::optional<QColor> color) {
        auto* box = new QVBoxLayout;
        box->addWidget(ownLabel(std::move(name), AppTheme::mutedLabel(), card));
        TextStyle style = AppTheme::sectionTitle();
        if (color)
            style.color = *color;
        box->addWidget(ownLabel(std::move(text), style, card));
        values->addLayout(box);
    };
    const auto amount = [&](const char* key) -> LanguageTexts::Text {
        // The figure is copied into the returned function, since `period` may be gone by the time
        // the label asks for its text.
        const Json figure = copyOf(json::find(period, key));
        return [figure](const AppLocalizer& words) { return money(&figure, words.isArabic()); };
    };
    const Json* count = json::find(period, "count");
    // A period without a count, or with a null one, shows 0 orders.
    const QString orders = json::hasValue(count) ? json::qtext(*count) : QStringLiteral("0");
    value(both("عدد الصيانات", "Orders"), [orders](const AppLocalizer&) { return orders; }, std::nullopt);
    value(both("الإيراد", "Revenue"), amount("revenue"), std::nullopt);
    // Cost and profit go together under one permission, just as periodTotals() leaves both null
    // without it.
    if (canViewProfits()) {
        value(both("التكلفة", "Cost"), amount("cost"), std::nullopt);
        value(both("الربح", "Profit"), amount("profit"), kProfitGreen);
    }
    card->contentLayout()->addLayout(values);
    return card;
}

QWidget* MaintenanceManagementScreen::reportsView()
{
    QVBoxLayout* column = nullptr;
    QWidget* view = scrollingColumn(&column);
    view->setObjectName(QStringLiteral("reportsView"));
    // Checked before any figure is read: without the permission the tab holds one card, centred by
    // the stretch above and below it.
    if (!canViewReports()) {
        auto* locked = new PelveraCard(view);
        locked->setObjectName(QStringLiteral("reportsLockedCard"));
        locked->contentLayout()->addWidget(ownLabel(both("لا تملك صلاحية عرض تقارير الصيانة.",
                                                         "You do not have permission to view maintenance reports."),
                                                    AppTheme::body(), locked));
        column->addStretch();
        column->addWidget(locked);
        column->addStretch();
        return view;
    }
    // Missing levels read as empty objects, so a section without a summary still gives three
    // cards, each with 0 orders.
    const Json& summary = mapOf(json::find(shown, "summary"));
    column->addWidget(periodCard(both("اليوم", "Today"), mapOf(json::find(summary, "today")), view));
    column->addWidget(periodCard(both("هذا الشهر", "This month"), mapOf(json::find(summary, "month")), view));
    column->addWidget(periodCard(both("هذه السنة", "This year"), mapOf(json::find(summary, "year")), view));
    column->addWidget(ownLabel(both("أداء فنيي الصيانة", "Technician performance"), AppTheme::sectionTitle(), view));
    const Json rows = StoreLocalRules::list(shown.value("technicianPerformance", Json()));
    if (rows.empty()) {
        auto* none = new PelveraCard(view);
        none->contentLayout()->addWidget(ownLabel(both("لا توجد عمليات مسندة لفنيين بعد.", "No assigned maintenance yet."), AppTheme::body(), none));
        column->addWidget(none);
    }
    for (const Json& row : rows) {
        auto* card = new PelveraCard(view);
        card->setObjectName(QStringLiteral("technicianRow"));
        auto* line = new QHBoxLayout;
        auto* text = new QVBoxLayout;
        const QString name = textOf(mapOf(json::find(row, "employee")), "name");
        text->addWidget(label(name.isEmpty() ? QStringLiteral("-") : isolate(name), AppTheme::sectionTitle(), card));
        // A count that is missing or empty reads as 0, so the line never ends in a bare colon.
        const auto countOf = [&](const char* key) { const QString v = textOf(row, key); return v.isEmpty() ? QStringLiteral("0") : v; };
        const QString completed = countOf("completedCount");
        const QString active = countOf("activeCount");
        const Json revenue = copyOf(json::find(row, "revenue"));
        text->addWidget(ownLabel([completed, active, revenue](const AppLocalizer& words) {
            return words.text(QStringLiteral("المنجزة"), QStringLiteral("Completed")) + QStringLiteral(": ") + completed + QStringLiteral("  •  ")
                   + words.text(QStringLiteral("النشطة"), QStringLiteral("Active")) + QStringLiteral(": ") + active + QStringLiteral("  •  ")
                   + words.text(QStringLiteral("الإيراد"), QStringLiteral("Revenue")) + QStringLiteral(": ") + money(&revenue, words.isArabic());
        }, AppTheme::mutedLabel(), card));
        line->addLayout(text, 1);
        // Without the profit permission the label is not created at all, rather than created and
        // left empty.
        if (canViewProfits()) {
            TextStyle green = AppTheme::sectionTitle();
            green.color = kProfitGreen;
            const Json profit = copyOf(json::find(row, "profit"));
            line->addWidget(ownLabel([profit](const AppLocalizer& words) { return money(&profit, words.isArabic()); }, green, card));
        }
        card->contentLayout()->addLayout(line);
        column->addWidget(card);
    }
    column->addStretch();
    return view;
}

} // namespace pelvora

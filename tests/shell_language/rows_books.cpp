/*
 * Adds the debt book, its archive and the maintenance orders to the table of routes, each with a
 * search field to type into and a refresh to send. Each row first answers the screen's load with
 * one set of data, then opens the search once that load is in. The refresh asks the same path
 * again but is answered with different data, a later date or one more order, so the result check
 * looks for something the first load could not have shown. The expected words are built for the
 * language passed to the check.
 */
#include "shell_language/route_rows.h"

#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/debtbook/admin_debt_book_screen.h"
#include "app/debtbook/debt_book_reports.h"
#include "app/debtbook/debt_book_screen.h"
#include "app/maintenance/maintenance_management_screen.h"

#include "support/wait.h"

#include <QLabel>
#include <QLocale>
#include <QToolButton>

namespace pelvora {
namespace {

// One customer who owes 100 and has paid nothing, with a summary that agrees: total 100, paid 0,
// one open customer. Only the synchronisation date differs between the calls.
Json debtBook(const char* syncedAt)
{
    return Json{{"customers", Json::array({Json{{"id", 17}, {"fullName", "Sara Ali"}, {"phone", "0599"},
                                                {"totalDebt", 100}, {"remainingAmount", 100}}})},
                {"entries", Json::array()},
                {"summary", {{"customersCount", 1}, {"openCustomersCount", 1}, {"totalDebt", 100}, {"totalPaid", 0}}},
                {"syncedAt", syncedAt}};
}

// The date given by the synchronisation's answer and looked for afterwards. The first load says
// 2024-01-31, so a pill showing 2024-03-02 has taken its date from the later answer.
const char* kHeldSync = "2024-03-02T08:15:00Z";

AppLocalizer wordsOf(bool english) { return AppLocalizer(QLocale(english ? QLocale::English : QLocale::Arabic)); }

// The book once loaded, with its search field open.
std::function<QWidget*(QWidget*, Navigator*)> openSearch()
{
    return [](QWidget* screen, Navigator*) -> QWidget* {
        // One test serves both books: the screen is tried as the debt book, then as the archive,
        // and any other screen never settles. Loading and synchronising must both be over, since
        // the row's own action asks for the same snapshot path.
        const auto settled = [screen] {
            if (auto* book = qobject_cast<DebtBookScreen*>(screen))
                return !book->isLoading() && !book->isSyncing();
            auto* archive = qobject_cast<AdminDebtBookScreen*>(screen);
            return archive && !archive->isLoading() && !archive->isSyncing();
        };
        auto* toggle = screen->findChild<QToolButton*>(QStringLiteral("searchToggle"));
        // The toggle was looked up before the wait, so it has to exist as soon as the screen does,
        // not only after the load.
        if (!test::waitUntil(settled) || !toggle)
            return nullptr;
        toggle->click();
        return screen;
    };
}

// The synchronisation: the "last synchronised" pill shows the date of the answer, in its words.
test::RouteRow::Action bookSync(QString lastSyncKey)
{
    test::RouteRow::Action action;
    action.method = "GET";
    action.path = QStringLiteral("/debt-book/snapshot");
    action.answer = test::FakeResponse::json(debtBook(kHeldSync));
    action.start = [](QWidget* page) { page->findChild<QToolButton*>(QStringLiteral("syncButton"))->click(); };
    // The key is captured by value because the check runs long after bookSync has returned.
    action.resultShown = [lastSyncKey](QWidget* page, bool english) {
        QWidget* pill = page->findChild<QWidget*>(QStringLiteral("lastSyncPill"));
        QLabel* text = pill ? pill->findChild<QLabel*>(QStringLiteral("pillText")) : nullptr;
        const AppLocalizer words = wordsOf(english);
        const Json date(kHeldSync);
        // Keeps the part of the key before the first dot and adds another number:
        // screens_debt_book_screen.033 gives screens_debt_book_screen.001. Each book thus takes
        // this text from its own group of keys.
        const QString none = words.tr(lastSyncKey.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".001"));
        // The date is wrapped in isolates here and the label is compared unstripped, so the pill
        // must carry the same marks as well as the same words.
        return text && text->text() == words.tr(lastSyncKey, {{QStringLiteral("date"), isolate(debtBookDateText(&date, none))}});
    };
    return action;
}

// The load is answered without the second order and the refresh with it, so order o9 on the page
// proves that the refresh was drawn.
Json maintenanceSection(bool withNew)
{
    Json orders = Json::array({Json{{"id", "o1"}, {"orderNumber", "M-100"}, {"deviceType", "Phone"}, {"customerName", "Ali"},
                                    {"brand", "Apple"}, {"model", "A1"}, {"location", "Shelf 2"}, {"total", 20}}});
    if (withNew)
        orders.push_back(Json{{"id", "o9"}, {"orderNumber", "M-900"}, {"deviceType", "Tablet"}, {"customerName", "Huda"},
                              {"brand", "Acme"}, {"model", "T9"}, {"location", "Shelf 9"}, {"total", 40}});
    return Json{{"orders", orders}, {"permissions", Json::object()}, {"summary", Json::object()}};
}

const test::AddRouteRows rows({
    {
        QStringLiteral("debt book"), DebtBookScreen::routeName, {}, Json::object(), Json::object(),
        [](test::FakeService& service) {
            service.on("GET", QStringLiteral("/debt-book/snapshot"), test::FakeResponse::json(debtBook("2024-01-31T21:05:00Z")));
        },
        openSearch(), QStringLiteral("searchField"), false, bookSync(QStringLiteral("screens_debt_book_screen.033")),
    },
    {
        QStringLiteral("debt book archive"), AdminDebtBookScreen::routeName, {}, Json::object(), Json::object(),
        [](test::FakeService& service) {
            service.on("GET", QStringLiteral("/debt-book/snapshot"), test::FakeResponse::json(debtBook("2024-01-31T21:05:00Z")));
        },
        openSearch(), QStringLiteral("searchField"), false, bookSync(QStringLiteral("screens_admin_debt_book_screen.007")),
    },
    {
        QStringLiteral("maintenance"), MaintenanceManagementScreen::routeName, {}, Json{{"canAccessStoreManagement", true}},
        Json::object(),
        [](test::FakeService& service) {
            // The store's snapshot and sync are answered with empty lists; the order this row
            // starts from comes from the maintenance snapshot below.
            service.on("GET", QStringLiteral("/store-management/snapshot"), test::FakeResponse::json(Json{{"products", Json::array()}}));
            service.on("POST", QStringLiteral("/store-management/sync"), test::FakeResponse::json(Json{{"applied", Json::array()}}));
            service.on("GET", QStringLiteral("/maintenance-management/snapshot"), test::FakeResponse::json(maintenanceSection(false)));
        },
        // The search lives among the filters, shown by their toggle once the first load is in.
        [](QWidget* screen, Navigator*) -> QWidget* {
            auto* orders = qobject_cast<MaintenanceManagementScreen*>(screen);
            // The cast is checked first, so the wait never runs on a null screen.
            if (!orders || !test::waitUntil([orders] { return orders->completedLoads() >= 1; }))
                return nullptr;
            orders->findChild<QToolButton*>(QStringLiteral("filterToggle"))->click();
            return screen;
        },
        QStringLiteral("searchField"), false,
        test::RouteRow::Action{
            "GET", QStringLiteral("/maintenance-management/snapshot"), test::FakeResponse::json(maintenanceSection(true)),
            [](QWidget* page) { page->findChild<QToolButton*>(QStringLiteral("refreshButton"))->click(); },
            {},
            [](QWidget* page, bool english) {
                // In English this is "Acme T9  •  Location: Shelf 9", with two spaces on both
                // sides of the dot. Order o1 would read Apple A1 and Shelf 2, so it cannot match.
                const QString expected = QStringLiteral("Acme T9  •  ") + wordsOf(english).text(QStringLiteral("المكان"), QStringLiteral("Location"))
                                         + QStringLiteral(": Shelf 9");
                // Any label of the page may hold the line, so the check does not depend on the
                // card's object names. isVisibleTo asks whether the label would show if the page
                // did, which rules out labels hidden inside it.
                for (QLabel* label : page->findChildren<QLabel*>())
                    if (stripIsolates(label->text()) == expected && label->isVisibleTo(page))
                        return true;
                return false;
            },
        },
    },
});

} // namespace
} // namespace pelvora

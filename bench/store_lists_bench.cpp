// The store's lists opened at 1,000 and 10,000 rows on the program's own backends (the SQLite
// preferences in a temporary folder, the session keyring under a service name of its own, the fake
// service on loopback, down for changes): the inventory, the warehouses, the invoices and the
// accounts, each in a shop holding that many of its records. For each list, from the store screen
// on its dashboard: the time until the tab's first rows are painted (the tab chosen, what it queued
// run, the window painted), the worst GUI hold while scrolling the list from its top to its bottom a
// page at a time (each step painted), one keystroke in the tab's search until painted (the lists
// that have one), a change arriving (a synchronised shop with one record renamed) until painted,
// seven times over for its median and worst,
// and the program's memory over the screen on its dashboard (resident, freed memory given back first). Beside them, in the same run, the
// floor: the same number of rows in a bare QTableView over a plain model (a proxy for its search).
// Every step runs on the GUI thread from its start to its paint, so its time is the window's hold.
// Goals at 10,000 rows: first rows painted within 300 ms, no hold over 50 ms (scrolling, the
// keystroke, the change), memory under 150 MB over the screen, and from 1,000 to 10,000 rows the
// first paint and the holds growing less than 3 times.
#include "app/auth/session_store.h"
#include "app/core/app_theme.h"
#include "app/platform/desktop_services.h"
#include "app/platform/platform.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/service/store_storage.h"
#include "bench/bench_summary.h"
#include "bench/list_bench.h"
#include "bench/store_screen_bench.h"
#include "bench/store_shop.h"
#include "plugins/secure_storage/secure_storage_service.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/wait.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <tuple>
#include <malloc.h>

using namespace pelvora;
using bench::millis;
using bench::SteadyClock;

namespace {

enum class List { Inventory, Warehouses, Invoices, Accounts };

const char* nameOf(List list)
{
    switch (list) {
    case List::Inventory:
        return "inventory";
    case List::Warehouses:
        return "warehouses";
    case List::Invoices:
        return "invoices";
    default:
        return "accounts";
    }
}

std::string numbered(const char* text, int i) { return QStringLiteral("%1%2").arg(QString::fromUtf8(text)).arg(i).toStdString(); }

// A shop holding `rows` records of the list's kind (long names in both scripts) and a few of the others.
Json shop(List list, int rows)
{
    const auto count = [&](List kind) { return kind == list ? rows : 3; };
    Json products = Json::array();
    for (int j = 0; j < count(List::Inventory); ++j) {
        Json product = bench::shopProduct(j);
        product["name"] = numbered(j % 2 ? "Premium Palestinian za'atar mix with sumac, family size " : "زيت زيتون بكر ممتاز من معاصر جنين ", j);
        product["stockQuantity"] = j % 3 == 0 ? 0 : 100000;
        products.push_back(std::move(product));
    }
    Json warehouses = Json::array();
    for (int j = 0; j < count(List::Warehouses); ++j)
        warehouses.push_back({{"id", j == 0 ? std::string("w1") : numbered("w-", j)}, {"name", numbered("المستودع رقم ", j)},
                              {"isDefault", j == 0}, {"isActive", j % 5 != 4}});
    Json parties = Json::array();
    for (int j = 0; j < count(List::Accounts); ++j)
        parties.push_back({{"id", numbered("c", j)}, {"clientRef", numbered("pc-", j)},
                           {"name", numbered("شركة الأمل للتجارة العامة والمقاولات – فرع الخليل ", j)},
                           {"type", j % 3 == 1 ? "supplier" : "customer"}, {"phone", numbered("+970 59 123 ", 10000 + j)},
                           {"receivableBalance", 150.75 * j}, {"payableBalance", 20.5 * j}, {"creditLimit", j % 2 ? 5000 : 0}});
    Json invoices = Json::array();
    for (int j = 0; j < count(List::Invoices); ++j)
        invoices.push_back({{"id", 500000 + j}, {"invoiceNumber", numbered("INV-", 100000 + j)}, {"type", "sale"},
                            {"occurredAt", "2026-12-18T10:00:00"}, {"partyName", numbered("شركة الأمل للتجارة العامة ", j)},
                            {"warehouseName", "الرئيسي"}, {"cashierName", "Mohammad Abdelrahman Al-Khatib"}, {"total", 245.5 * (j + 1)},
                            {"paidAmount", 100.0}, {"dueAmount", 245.5 * (j + 1) - 100.0}, {"paymentMethodName", "نقدي"}});
    return Json{{"workspace", {{"id", 1}, {"name", "متجر"}, {"currency", "ILS"}}},
                {"products", std::move(products)},
                {"warehouses", std::move(warehouses)},
                {"parties", std::move(parties)},
                {"paymentMethods", {{{"id", "m1"}, {"name", "نقدي"}, {"isActive", true}}}},
                {"invoices", std::move(invoices)},
                {"payments", Json::array()},
                {"debtBookAccounts", Json::array()},
                {"summary", Json::object()},
                {"maintenance", {{"orders", Json::array()}}},
                {"syncedAt", "2026-12-19T08:00:00.000Z"}};
}

// The changes measured on each list, for their median and worst.
constexpr int kChanges = 7;

struct Figures {
    double firstPaint = 0;
    double scrollWorst = 0;
    double scrollMedian = 0;
    double keystroke = -1; // none: the list has no search
    double change = 0;
    double changeWorst = 0;
    double memory = 0;
    double resident = 0;
};

void typeKey(QWidget* target, QChar c, int key = 0)
{
    const QString text = c.isNull() ? QString() : QString(c);
    QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &down);
    QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &up);
}

// The store screen of a signed-in owner over the shop, on the real preferences and keyring.
struct OpenStore : bench::RealStoreScreen {
    explicit OpenStore(const Json& snapshot) : RealStoreScreen(snapshot, QSize(1280, 800)) {}

    Figures measure(List list, int rows)
    {
        Figures figures;
        test::drainEvents();
        malloc_trim(0);
        const double base = bench::residentMegabytes();
        const auto tab = list == List::Inventory    ? StoreManagementScreen::Inventory
                         : list == List::Warehouses ? StoreManagementScreen::Warehouses
                         : list == List::Invoices   ? StoreManagementScreen::Invoices
                                                    : StoreManagementScreen::Accounts;
        const auto start = SteadyClock::now();
        screen->selectTab(tab);
        test::drainEvents();
        navigator.repaint();
        figures.firstPaint = millis(SteadyClock::now() - start);

        QAbstractScrollArea* area = bench::rowsScroller(screen);
        if (!area)
            throw std::runtime_error("the list does not scroll");
        const bench::IterationTimes steps = bench::scrollSteps(area, &navigator);
        figures.scrollWorst = steps.worst();
        figures.scrollMedian = steps.median();
        area->verticalScrollBar()->setValue(0);
        test::drainEvents();

        const char* search = list == List::Inventory ? "storeInventorySearch" : list == List::Accounts ? "storeAccountsSearch" : nullptr;
        if (search) {
            auto* field = screen->findChild<QLineEdit*>(QLatin1String(search));
            if (!field)
                throw std::runtime_error("no search field");
            field->setFocus();
            const auto typed = SteadyClock::now();
            typeKey(field, QLatin1Char('9'));
            test::drainEvents();
            navigator.repaint();
            figures.keystroke = millis(SteadyClock::now() - typed);
            typeKey(field, QChar(), Qt::Key_Backspace);
            test::drainEvents();
        }

        // One record renamed at a time, as a synchronisation brings it, a few times over: each until painted.
        const char* key = list == List::Inventory    ? "products"
                          : list == List::Warehouses ? "warehouses"
                          : list == List::Invoices   ? "invoices"
                                                     : "parties";
        bench::IterationTimes changes;
        for (int n = 0; n < kChanges; ++n) {
            Json next = screen->snapshot();
            Json& record = next[key][std::size_t((rows / 2 + n * 37) % rows)];
            record[list == List::Invoices ? "partyName" : "name"] = numbered("renamed ", n);
            const Json queue = screen->pendingOperations();
            const auto changed = SteadyClock::now();
            screen->showSynchronised(std::move(next), queue);
            test::drainEvents();
            navigator.repaint();
            changes.add(millis(SteadyClock::now() - changed));
        }
        figures.change = changes.median();
        figures.changeWorst = changes.worst();
        malloc_trim(0);
        figures.resident = bench::residentMegabytes();
        figures.memory = figures.resident - base;
        return figures;
    }

};

// The floor: the same rows as plain texts in a bare table view.
class PlainModel : public QAbstractTableModel {
public:
    explicit PlainModel(int rows) : count(rows) {}
    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : 8; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return index.column() == 0 ? names.value(index.row(), QStringLiteral("صنف رقم %1").arg(index.row())) : QString::number(index.row() * 8 + index.column());
    }
    void rename(int row)
    {
        names.insert(row, QStringLiteral("renamed"));
        emit dataChanged(index(row, 0), index(row, 7));
    }

private:
    int count;
    QHash<int, QString> names;
};

Figures measureFloor(int rows)
{
    Figures figures;
    QWidget window;
    window.resize(1280, 800);
    window.show();
    test::drainEvents();
    malloc_trim(0);
    const double base = bench::residentMegabytes();
    const auto start = SteadyClock::now();
    auto* model = new PlainModel(rows);
    auto* proxy = new QSortFilterProxyModel(&window);
    proxy->setSourceModel(model);
    model->setParent(&window);
    auto* view = new QTableView(&window);
    view->setModel(proxy);
    view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    view->setGeometry(window.rect());
    view->show();
    test::drainEvents();
    window.repaint();
    figures.firstPaint = millis(SteadyClock::now() - start);
    const bench::IterationTimes steps = bench::scrollSteps(view, &window);
    figures.scrollWorst = steps.worst();
    figures.scrollMedian = steps.median();
    view->verticalScrollBar()->setValue(0);
    const auto typed = SteadyClock::now();
    proxy->setFilterFixedString(QStringLiteral("9"));
    test::drainEvents();
    window.repaint();
    figures.keystroke = millis(SteadyClock::now() - typed);
    proxy->setFilterFixedString(QString());
    test::drainEvents();
    const auto changed = SteadyClock::now();
    model->rename(rows / 2);
    test::drainEvents();
    window.repaint();
    figures.change = millis(SteadyClock::now() - changed);
    figures.changeWorst = figures.change;
    malloc_trim(0);
    figures.resident = bench::residentMegabytes();
    figures.memory = figures.resident - base;
    return figures;
}

void report(benchmark::State& state, const Figures& figures)
{
    state.counters["first_paint_ms"] = figures.firstPaint;
    state.counters["scroll_worst_ms"] = figures.scrollWorst;
    state.counters["scroll_median_ms"] = figures.scrollMedian;
    state.counters["keystroke_ms"] = figures.keystroke;
    state.counters["change_ms"] = figures.change;
    state.counters["change_worst_ms"] = figures.changeWorst;
    state.counters["memory_mb"] = figures.memory;
    state.counters["resident_mb"] = figures.resident;
}

void BM_List(benchmark::State& state, List list)
{
    const int rows = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        OpenStore store(shop(list, rows));
        state.ResumeTiming();
        report(state, store.measure(list, rows));
    }
}

void BM_Floor(benchmark::State& state)
{
    for (auto _ : state)
        report(state, measureFloor(int(state.range(0))));
}

void BM_Inventory(benchmark::State& state) { BM_List(state, List::Inventory); }
void BM_Warehouses(benchmark::State& state) { BM_List(state, List::Warehouses); }
void BM_Invoices(benchmark::State& state) { BM_List(state, List::Invoices); }
void BM_Accounts(benchmark::State& state) { BM_List(state, List::Accounts); }
BENCHMARK(BM_Floor)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Inventory)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Warehouses)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Invoices)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Accounts)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

const char* met(bool yes) { return yes ? "met" : "NOT met"; }

void printSummary(const bench::SummaryReporter& reporter)
{
    const auto floorSmall = reporter.find("BM_Floor/1000");
    const auto floorLarge = reporter.find("BM_Floor/10000");
    for (const List list : {List::Inventory, List::Warehouses, List::Invoices, List::Accounts}) {
        const std::string function = std::string("BM_") + char(std::toupper(nameOf(list)[0])) + (nameOf(list) + 1);
        const auto small = reporter.find(function + "/1000");
        const auto large = reporter.find(function + "/10000");
        for (const auto& [rows, run, floor] : {std::tuple{1000, small, floorSmall}, std::tuple{10000, large, floorLarge}}) {
            if (!run)
                continue;
            const auto floorOf = [&](const char* counter) { return floor ? floor->counter(counter) : 0.0; };
            std::printf("%s at %d rows: first rows painted %.1f ms (floor %.1f); scrolling top to bottom holds %.1f ms at worst "
                        "(median %.1f; floor %.1f, %.1f)",
                        nameOf(list), rows, run->counter("first_paint_ms"), floorOf("first_paint_ms"), run->counter("scroll_worst_ms"),
                        run->counter("scroll_median_ms"), floorOf("scroll_worst_ms"), floorOf("scroll_median_ms"));
            if (run->counter("keystroke_ms") >= 0)
                std::printf("; a search keystroke %.1f ms (floor %.1f)", run->counter("keystroke_ms"), floorOf("keystroke_ms"));
            std::printf("; a change arriving %.1f ms median, %.1f worst (floor %.1f); memory %.1f MB over the screen (resident %.1f MB; floor %.1f MB)\n",
                        run->counter("change_ms"), run->counter("change_worst_ms"), floorOf("change_ms"), run->counter("memory_mb"), run->counter("resident_mb"),
                        floorOf("memory_mb"));
        }
        if (!large)
            continue;
        const double hold = std::max({large->counter("scroll_worst_ms"), large->counter("keystroke_ms"), large->counter("change_worst_ms")});
        std::printf("  %s goals at 10,000 rows: first paint %.1f ms within 300: %s; worst hold %.1f ms under 50: %s; memory %.1f MB "
                    "under 150: %s",
                    nameOf(list), large->counter("first_paint_ms"), met(large->counter("first_paint_ms") <= 300), hold, met(hold <= 50),
                    large->counter("memory_mb"), met(large->counter("memory_mb") < 150));
        if (small) {
            const double smallHold = std::max({small->counter("scroll_worst_ms"), small->counter("keystroke_ms"), small->counter("change_worst_ms")});
            const double paintGrowth = bench::ratio(large->counter("first_paint_ms"), small->counter("first_paint_ms"));
            const double holdGrowth = bench::ratio(hold, smallHold);
            std::printf("; growth 1,000 to 10,000: paint %.2f x, holds %.2f x, under 3 x: %s", paintGrowth, holdGrowth,
                        met(paintGrowth < 3 && holdGrowth < 3));
        }
        std::printf("\n");
    }
}

} // namespace

int main(int argc, char** argv) { return bench::runStoreBenchmarks(argc, argv, printSummary); }

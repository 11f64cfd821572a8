// The long lists outside the store, opened as the user opens them, at 1,000 and 10,000 rows: the
// external transfers' follow-ups, the debt book's customers and the repair shop's orders, on the
// program's own preferences (SQLite in a folder of the benchmark's own) with the fake service on
// loopback. For each list and size it notes the time from the screen being pushed until its first
// rows are painted, the longest the GUI thread goes without turning its event loop while the list
// is scrolled from top to bottom a page at a time (each page painted), one keystroke in its search
// until painted (for the orders, whose search the service answers, the search sent by Enter until
// its rows are painted), one change arriving until painted with its longest hold, and the
// program's memory over the same screen open with no rows. Beside them, in the same run, the floor:
// the same number of rows in a bare QTableView over a plain model. A list that does not open
// within the cap (60 s) is reported as such and the program ends there. Goals at 10,000 rows: first
// rows painted within 300 ms, no hold over 50 ms, memory under 150 MB over the empty screen, and
// from 1,000 to 10,000 rows the paint and the holds growing under 3 times. Last, the transfers'
// workbook at 10,000 rows: from the click on its button until the program's save dialog is asked
// for (the file saver of the platform, which the benchmark answers), with the GUI thread's longest
// hold meanwhile, beside the same workbook built and encoded alone; goal: within 2 s.
#include "app/auth/session_store.h"
#include "app/base/clock.h"
#include "app/core/alert_host.h"
#include "app/core/app_theme.h"
#include "app/core/foundation_testing.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/debtbook/debt_book_customer_screen.h"
#include "app/debtbook/debt_book_screen.h"
#include "app/external_transfers/external_transfer_export.h"
#include "app/external_transfers/external_transfer_followups_screen.h"
#include "app/maintenance/maintenance_management_screen.h"
#include "app/platform/desktop_services.h"
#include "app/platform/platform.h"
#include "app/services/app_alert_service.h"
#include "app/services/client_error_report_service.h"
#include "app/services/connectivity_service.h"
#include "app/services/navigator.h"
#include "bench/bench_summary.h"
#include "bench/gui_hold.h"
#include "bench/list_bench.h"
#include "debtbook/long_book.h"
#include "external_transfers/long_list.h"
#include "maintenance/long_orders.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/long_answer.h"
#include "support/wait.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QSortFilterProxyModel>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>

using namespace pelvora;
using bench::Heartbeat;
using bench::IterationTimes;
using bench::millis;
using bench::SteadyClock;

namespace {

constexpr std::chrono::seconds kCap{60};
constexpr int kIterations = 3;

QLineEdit* shownField(QWidget* screen, const char* name)
{
    QWidget* holder = screen->findChild<QWidget*>(QLatin1String(name));
    auto* field = qobject_cast<QLineEdit*>(holder);
    if (!field && holder)
        field = holder->findChild<QLineEdit*>();
    return field;
}

void click(QWidget* screen, const char* name)
{
    if (auto* button = screen->findChild<QToolButton*>(QLatin1String(name)))
        button->click();
    test::drainEvents();
}

// One list as the benchmark opens it.
struct ListCase {
    const char* name;
    // The service's answers for `rows` rows; `changed` makes the answer in which one row changed.
    std::function<void(test::FakeService&, int rows, int changed)> serve;
    std::function<QWidget*()> make;
    // Its first `rows` rows are there to be painted.
    std::function<bool(QWidget*, int rows)> loaded;
    // What it loads after them has ended (the book's synchronisation).
    std::function<bool(QWidget*)> settled;
    // Shows the search field, for the keystroke.
    std::function<QLineEdit*(QWidget*)> searchField;
    // The search, once the field has its text: for most a keystroke, for the orders Enter and the answer.
    bool searchBySending = false;
    // Brings the change the service now answers with onto the screen.
    std::function<void(QWidget*)> fetchChange;
};

Json bookUser() { return Json{{"id", 7}, {"username", "owner"}, {"name", "Sami"}}; }

const ListCase kTransfers{
    "Transfers",
    [](test::FakeService& service, int rows, int changed) {
        Json reply = test::longTransferReply(rows);
        if (changed > 0 && changed <= rows)
            reply["transfers"][changed - 1]["delivery_status"] = changed % 2 == 0 ? "arrived" : "not_arrived";
        service.on("GET", QStringLiteral("/external-transfers"), test::longAnswer(reply));
    },
    [] { return static_cast<QWidget*>(new ExternalTransferFollowupsScreen); },
    [](QWidget* screen, int) {
        auto* s = qobject_cast<ExternalTransferFollowupsScreen*>(screen);
        return s && s->completedLoads() >= 1 && !s->isLoadInFlight();
    },
    [](QWidget*) { return true; },
    [](QWidget* screen) {
        click(screen, "filterToggle");
        return shownField(screen, "searchField");
    },
    false,
    [](QWidget* screen) {
        auto* s = qobject_cast<ExternalTransferFollowupsScreen*>(screen);
        const int done = s->completedLoads();
        test::await(s->load(true));
        test::waitUntil([&] { return s->completedLoads() > done && !s->isLoadInFlight(); }, kCap);
    },
};

const ListCase kDebtBook{
    "DebtBook",
    [](test::FakeService& service, int rows, int changed) {
        Json book = test::longBook(rows);
        if (changed > 0 && changed <= rows)
            book["customers"][changed - 1]["remainingAmount"] = 4321.0 + changed;
        service.on("GET", QStringLiteral("/debt-book/snapshot"), test::longAnswer(book));
        service.on("POST", QStringLiteral("/debt-book/sync"), test::FakeResponse::json(Json{{"results", Json::array()}}));
    },
    [] { return static_cast<QWidget*>(new DebtBookScreen); },
    [](QWidget* screen, int rows) {
        auto* s = qobject_cast<DebtBookScreen*>(screen);
        // Counted where they are: a copy of the book at every look would be the benchmark's own cost.
        const Json* customers = s ? json::find(s->book(), "customers") : nullptr;
        return s && !s->isLoading() && customers && customers->size() == size_t(rows);
    },
    [](QWidget* screen) {
        auto* s = qobject_cast<DebtBookScreen*>(screen);
        return s && !s->isSyncing();
    },
    [](QWidget* screen) {
        click(screen, "searchToggle");
        return shownField(screen, "searchField");
    },
    false,
    [](QWidget* screen) {
        auto* s = qobject_cast<DebtBookScreen*>(screen);
        test::await(s->syncAndRefresh(false));
        test::waitUntil([&] { return !s->isSyncing(); }, kCap);
    },
};

// One customer's ledger of `rows` entries: the book's other list.
const ListCase kDebtEntries{
    "DebtEntries",
    [](test::FakeService& service, int rows, int changed) {
        Json book = test::longBook(1, rows);
        if (changed > 0 && changed <= rows)
            book["entries"][changed - 1]["amount"] = 4321 + changed;
        service.on("GET", QStringLiteral("/debt-book/snapshot"), test::longAnswer(book));
        service.on("POST", QStringLiteral("/debt-book/sync"), test::FakeResponse::json(Json{{"results", Json::array()}}));
    },
    [] { return static_cast<QWidget*>(new DebtBookCustomerScreen(QStringLiteral("1"))); },
    [](QWidget* screen, int rows) {
        auto* s = qobject_cast<DebtBookCustomerScreen*>(screen);
        return s && !s->isLoading() && s->entries().size() == size_t(rows);
    },
    [](QWidget* screen) {
        auto* s = qobject_cast<DebtBookCustomerScreen*>(screen);
        return s && !s->isSyncing();
    },
    // The ledger has no search.
    [](QWidget*) { return static_cast<QLineEdit*>(nullptr); },
    false,
    [](QWidget* screen) {
        auto* s = qobject_cast<DebtBookCustomerScreen*>(screen);
        test::await(s->syncAndRefresh(false));
        test::waitUntil([&] { return !s->isSyncing(); }, kCap);
    },
};

const ListCase kOrders{
    "Orders",
    [](test::FakeService& service, int rows, int changed) {
        Json section = test::longOrdersSection(rows);
        if (changed > 0 && changed <= rows)
            section["orders"][changed - 1]["status"] = changed % 2 == 0 ? "completed" : "in_progress";
        service.on("GET", QStringLiteral("/maintenance-management/snapshot"), test::longAnswer(section));
    },
    [] { return static_cast<QWidget*>(new MaintenanceManagementScreen); },
    [](QWidget* screen, int) {
        auto* s = qobject_cast<MaintenanceManagementScreen*>(screen);
        if (!s || s->completedLoads() < 1)
            return false;
        // The orders' own tab, as the user opens it.
        if (auto* tabs = s->findChild<QTabWidget*>(QStringLiteral("maintenanceTabs")); tabs && tabs->currentIndex() != 1)
            tabs->setCurrentIndex(1);
        return true;
    },
    [](QWidget*) { return true; },
    [](QWidget* screen) {
        click(screen, "filterToggle");
        return shownField(screen, "searchField");
    },
    true,
    [](QWidget* screen) {
        auto* s = qobject_cast<MaintenanceManagementScreen*>(screen);
        const int done = s->completedLoads();
        test::await(s->load());
        test::waitUntil([&] { return s->completedLoads() > done; }, kCap);
    },
};

// The platform of the program on its own preferences, the fake service on loopback and a signed-in
// owner; the screens are pushed as the program pushes its pages.
struct Program {
    Program()
    {
        fakes = test::installFakePlatform();
        // Timers wait on the set clock: the 15 s poll and the search's pause to ask the service fire
        // only when moved, so they never run into a step being timed.
        Clock::set(std::chrono::time_point_cast<Microseconds>(std::chrono::system_clock::now()));
        if (!folder.isValid())
            throw std::runtime_error("no temporary folder");
        platform::Platform::setPreferences(std::make_shared<platform::SqlitePreferences>(folder.filePath("pelvora.sqlite")));
        SessionStore::resetMemoryForTesting();
        ClientErrorReportService::resetForTesting();
        ConnectivityService::instance().resetForTesting();
        AlertHost::resetForTesting();
        // A dialog a screen opens by itself (a failed load) would hold the window: closed as it opens.
        AlertHost::setTestHook({[](QDialog* dialog) { QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); }); }, {}});
        server.start();
        testonly::setApiBaseUrl(server.baseUrl().toString());
        server.on("POST", "/app/report-crash", test::FakeResponse::json(Json::object()));
        server.on("GET", "/health", test::FakeResponse::json(Json{{"ok", true}}));
        server.on("GET", "/store-management/snapshot", test::FakeResponse::json(Json{{"products", Json::array()}}));
        server.on("POST", "/store-management/sync", test::FakeResponse::json(Json{{"message", "offline"}}, 503));
        const Json payload{{"token", "token-1"}, {"user", bookUser()}};
        if (!test::await(SessionStore::saveAuthPayload(payload, SessionStore::sessionEpoch())))
            throw std::runtime_error("no session");
        AppAlertService::setNavigator(&navigator);
        navigator.resize(1280, 800);
        navigator.show();
    }
    ~Program()
    {
        closeScreen();
        navigator.hide();
        AppAlertService::setNavigator(nullptr);
        AlertHost::clearTestHook();
        testonly::setApiBaseUrl(QString());
        try {
            test::await(SessionStore::wipe());
        } catch (const std::exception&) {
        }
        SessionStore::resetMemoryForTesting();
        platform::Platform::setPreferences(nullptr);
    }

    // Pushes the screen and waits until its first rows are painted; the time that took.
    double openScreen(const ListCase& list, int rows, const std::string& name)
    {
        const bench::OpenWatch watch(name, kCap);
        const auto start = SteadyClock::now();
        screen = list.make();
        navigator.pushPage(screen);
        if (!test::waitUntil([&] { return screen && list.loaded(screen, rows); }, kCap))
            throw std::runtime_error(name + ": the list did not load");
        bench::paintNow(&navigator);
        const double took = millis(SteadyClock::now() - start);
        if (!test::waitUntil([&] { return screen && list.settled(screen); }, kCap))
            throw std::runtime_error(name + ": the list did not settle");
        test::drainEvents();
        return took;
    }

    void closeScreen()
    {
        while (navigator.pop()) {
        }
        // The last page is put out too: left as the root, the screen would show again under the
        // next one pushed, load its rows beside it and be counted in its time and memory.
        if (navigator.currentPage() == screen)
            navigator.pushReplacementPage(new QWidget);
        test::drainEvents();
        screen.clear();
    }

    test::FakePlatform fakes;
    QTemporaryDir folder;
    test::FakeService server;
    Navigator navigator;
    QPointer<QWidget> screen;
};

struct Figures {
    IterationTimes paint, paintHold, scroll, search, change, changeHold;
    double memory = 0;
};

void report(benchmark::State& state, const Figures& f)
{
    f.paint.report(state, "paint");
    f.paintHold.report(state, "paint_hold");
    f.scroll.report(state, "scroll_hold");
    f.search.report(state, "search");
    f.change.report(state, "change");
    f.changeHold.report(state, "change_hold");
    state.counters["memory_mb"] = f.memory;
}

void BM_List(benchmark::State& state, const ListCase* list)
{
    const int rows = int(state.range(0));
    const std::string name = std::string(list->name) + "/" + std::to_string(rows);
    Program program;
    Heartbeat heartbeat;
    Figures figures;

    // The same screen with no rows, for what the rows cost in memory.
    list->serve(program.server, 0, 0);
    program.openScreen(*list, 0, name);
    const double empty = bench::residentMegabytes();
    program.closeScreen();

    int change = 0;
    for (auto _ : state) {
        list->serve(program.server, rows, 0);
        heartbeat.start();
        figures.paint.add(program.openScreen(*list, rows, name));
        figures.paintHold.add(heartbeat.stop());
        figures.memory = std::max(figures.memory, bench::residentMegabytes() - empty);
        QWidget* screen = program.screen;

        figures.scroll.add(bench::worstScrollStep(screen, &program.navigator));

        QLineEdit* field = list->searchField(screen);
        if (field) {
            field->setFocus();
            // A number no row holds: every row is looked at.
            QTest::keyClicks(field, QStringLiteral("059999999"));
            test::drainEvents();
            const auto start = SteadyClock::now();
            if (list->searchBySending) {
                auto* orders = qobject_cast<MaintenanceManagementScreen*>(screen);
                const int done = orders->completedLoads();
                QTest::keyClick(field, Qt::Key_Return);
                test::waitUntil([&] { return orders->completedLoads() > done; }, kCap);
            } else {
                QTest::keyClick(field, Qt::Key_9);
            }
            bench::paintNow(&program.navigator);
            figures.search.add(millis(SteadyClock::now() - start));
            field->clear();
            if (list->searchBySending) {
                auto* orders = qobject_cast<MaintenanceManagementScreen*>(screen);
                const int done = orders->completedLoads();
                QTest::keyClick(field, Qt::Key_Return);
                test::waitUntil([&] { return orders->completedLoads() > done; }, kCap);
            }
            test::drainEvents();
        }

        list->serve(program.server, rows, 1 + (change++ * 37) % rows);
        const auto start = SteadyClock::now();
        heartbeat.start();
        list->fetchChange(screen);
        bench::paintNow(&program.navigator);
        figures.changeHold.add(heartbeat.stop());
        figures.change.add(millis(SteadyClock::now() - start));
        program.closeScreen();
    }
    report(state, figures);
}

// The floor: the rows as plain texts in a bare table over a plain model.
class PlainModel : public QAbstractTableModel {
public:
    explicit PlainModel(int rows)
    {
        for (int n = 1; n <= rows; ++n) {
            const Json row = test::longTransferRow(n);
            texts.append({QString::fromStdString(row.value("beneficiary_name", std::string())),
                          QString::fromStdString(row.value("beneficiary_mobile", std::string())),
                          QString::number(row.value("amount", 0.0)), QString::fromStdString(row.value("destination_name", std::string())),
                          QString::fromStdString(row.value("delivery_status", std::string())),
                          QString::fromStdString(row.value("created_by_name", std::string())),
                          QString::fromStdString(row.value("created_at", std::string()))});
        }
    }
    int rowCount(const QModelIndex& = {}) const override { return int(texts.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 7; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(texts[index.row()][index.column()]) : QVariant();
    }
    void change(int row)
    {
        texts[row][4] = texts[row][4] == QLatin1String("arrived") ? QStringLiteral("pending") : QStringLiteral("arrived");
        emit dataChanged(index(row, 0), index(row, 6));
    }

private:
    QList<QStringList> texts;
};

void BM_Floor(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Heartbeat heartbeat;
    Figures figures;
    QWidget window;
    window.resize(1280, 800);
    window.show();
    test::drainEvents();
    const double empty = bench::residentMegabytes();
    int change = 0;
    for (auto _ : state) {
        heartbeat.start();
        const auto start = SteadyClock::now();
        auto* model = new PlainModel(rows);
        auto* proxy = new QSortFilterProxyModel;
        proxy->setSourceModel(model);
        proxy->setFilterKeyColumn(-1);
        auto* view = new QTableView(&window);
        view->setModel(proxy);
        view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
        view->setGeometry(window.rect());
        view->show();
        bench::paintNow(&window);
        figures.paint.add(millis(SteadyClock::now() - start));
        figures.paintHold.add(heartbeat.stop());
        figures.memory = std::max(figures.memory, bench::residentMegabytes() - empty);
        figures.scroll.add(bench::worstScrollStep(&window, &window));
        proxy->setFilterFixedString(QStringLiteral("059999999"));
        const auto typed = SteadyClock::now();
        proxy->setFilterFixedString(QStringLiteral("0599999999"));
        bench::paintNow(&window);
        figures.search.add(millis(SteadyClock::now() - typed));
        proxy->setFilterFixedString(QString());
        heartbeat.start();
        const auto changing = SteadyClock::now();
        model->change((change++ * 37) % rows);
        bench::paintNow(&window);
        figures.change.add(millis(SteadyClock::now() - changing));
        figures.changeHold.add(heartbeat.stop());
        delete view;
        delete proxy;
        delete model;
        test::drainEvents();
    }
    report(state, figures);
}

// The transfers' workbook: the click on its button until the save dialog is asked for.
void BM_TransferWorkbook(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const std::string name = "TransferWorkbook/" + std::to_string(rows);
    Program program;
    Heartbeat heartbeat;
    IterationTimes toDialog, hold;
    kTransfers.serve(program.server, rows, 0);
    program.openScreen(kTransfers, rows, name);
    auto* button = program.screen->findChild<PelveraButton*>(QStringLiteral("exportButton"));
    if (!button)
        throw std::runtime_error(name + ": no export button");
    for (auto _ : state) {
        program.fakes.fileSaver->saves.clear();
        heartbeat.start();
        const auto start = SteadyClock::now();
        button->click();
        if (!test::waitUntil([&] { return !program.fakes.fileSaver->saves.isEmpty(); }, kCap))
            throw std::runtime_error(name + ": the save dialog was not asked for");
        toDialog.add(millis(SteadyClock::now() - start));
        hold.add(heartbeat.stop());
    }
    toDialog.report(state, "dialog");
    hold.report(state, "dialog_hold");
}

// Its baseline: the same rows' workbook built and encoded alone, on the calling thread.
void BM_TransferWorkbookAlone(benchmark::State& state)
{
    const Json reply = test::longTransferReply(int(state.range(0)));
    QList<Json> transfers;
    for (const Json& row : reply.at("transfers"))
        transfers.append(row);
    IterationTimes built;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        benchmark::DoNotOptimize(external_transfers::exportSheet(transfers).encode());
        built.add(millis(SteadyClock::now() - start));
    }
    built.report(state, "dialog");
}

BENCHMARK_CAPTURE(BM_List, Transfers, &kTransfers)->Arg(1000)->Arg(10000)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_List, DebtBook, &kDebtBook)->Arg(1000)->Arg(10000)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_List, DebtEntries, &kDebtEntries)->Arg(1000)->Arg(10000)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_List, Orders, &kOrders)->Arg(1000)->Arg(10000)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Floor)->Arg(1000)->Arg(10000)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferWorkbook)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TransferWorkbookAlone)->Arg(10000)->Iterations(5)->Unit(benchmark::kMillisecond);

const char* met(bool yes) { return yes ? "met" : "NOT met"; }

void printSummary(const bench::SummaryReporter& reporter)
{
    const auto floorOf = [&](int rows) { return reporter.find("BM_Floor/" + std::to_string(rows)); };
    for (const char* list : {"Transfers", "DebtBook", "DebtEntries", "Orders"}) {
        const auto small = reporter.find(std::string("BM_List/") + list + "/1000");
        const auto large = reporter.find(std::string("BM_List/") + list + "/10000");
        for (const auto& [rows, result] : {std::pair{1000, small}, std::pair{10000, large}}) {
            if (!result)
                continue;
            const auto floor = floorOf(rows);
            const auto f = [&](const std::string& key) { return result->counter(key); };
            const auto b = [&](const std::string& key) { return floor ? floor->counter(key) : 0.0; };
            std::printf("%s at %d rows: first rows painted median %.1f ms, worst %.1f (floor %.1f); hold while opening worst %.1f ms; "
                        "scrolling top to bottom worst hold %.1f ms (floor %.1f); search %.1f ms median, worst %.1f (floor %.1f); "
                        "a change until painted %.1f ms median, worst %.1f, its worst hold %.1f ms (floor %.1f); memory %.1f MB over "
                        "the empty screen (floor %.1f)\n",
                        list, rows, f("paint_median_ms"), f("paint_worst_ms"), b("paint_median_ms"), f("paint_hold_worst_ms"),
                        f("scroll_hold_worst_ms"), b("scroll_hold_worst_ms"), f("search_median_ms"), f("search_worst_ms"),
                        b("search_median_ms"), f("change_median_ms"), f("change_worst_ms"), f("change_hold_worst_ms"),
                        b("change_hold_worst_ms"), f("memory_mb"), b("memory_mb"));
        }
        if (!large)
            continue;
        const auto f = [&](const std::string& key) { return large->counter(key); };
        std::printf("  %s goals at 10,000: first paint within 300 ms %s (%.1f); no hold over 50 ms while scrolling %s (%.1f), "
                    "while a change arrives %s (%.1f); memory under 150 MB %s (%.1f)\n",
                    list, met(f("paint_worst_ms") <= 300), f("paint_worst_ms"), met(f("scroll_hold_worst_ms") <= 50),
                    f("scroll_hold_worst_ms"), met(f("change_hold_worst_ms") <= 50), f("change_hold_worst_ms"),
                    met(f("memory_mb") < 150), f("memory_mb"));
        const std::string named = list;
        bench::goalAtMost(f("paint_worst_ms"), 300, named + ": first rows painted at 10,000 rows, worst in ms");
        bench::goalAtMost(f("scroll_hold_worst_ms"), 50, named + ": the worst hold scrolling 10,000 rows, in ms");
        bench::goalAtMost(f("change_hold_worst_ms"), 50, named + ": the worst hold of a change arriving at 10,000 rows, in ms");
        bench::goal(f("memory_mb") < 150, named + ": memory at 10,000 rows under 150 MB over the empty screen");
        if (small) {
            const auto s = [&](const std::string& key) { return small->counter(key); };
            const double paintGrowth = bench::ratio(f("paint_median_ms"), s("paint_median_ms"));
            const double scrollGrowth = bench::ratio(f("scroll_hold_worst_ms"), s("scroll_hold_worst_ms"));
            const double changeGrowth = bench::ratio(f("change_hold_worst_ms"), s("change_hold_worst_ms"));
            std::printf("  %s growth 1,000 -> 10,000: paint x%.2f %s, scrolling hold x%.2f %s, change hold x%.2f %s\n", list,
                        paintGrowth, met(paintGrowth < 3), scrollGrowth, met(scrollGrowth < 3), changeGrowth, met(changeGrowth < 3));
            bench::goal(paintGrowth < 3, named + ": first paint growing under 3 times from 1,000 to 10,000 rows");
            bench::goal(scrollGrowth < 3, named + ": scrolling hold growing under 3 times from 1,000 to 10,000 rows");
            bench::goal(changeGrowth < 3, named + ": change hold growing under 3 times from 1,000 to 10,000 rows");
        }
    }
    if (const auto book = reporter.find("BM_TransferWorkbook/10000")) {
        const auto alone = reporter.find("BM_TransferWorkbookAlone/10000");
        const double baseline = alone ? alone->counter("dialog_median_ms") : 0.0;
        std::printf("Transfers' workbook at 10,000 rows: click until the save dialog median %.1f ms, worst %.1f (the workbook built "
                    "alone %.1f ms median, worst %.1f); the GUI's worst hold meanwhile %.1f ms\n",
                    book->counter("dialog_median_ms"), book->counter("dialog_worst_ms"), baseline,
                    alone ? alone->counter("dialog_worst_ms") : 0.0, book->counter("dialog_hold_worst_ms"));
        bench::goalAtMost(book->counter("dialog_worst_ms"), 2000, "the transfers' workbook at 10,000 rows: click to save dialog, worst in ms");
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    AppTheme::applyLightTheme(app);
    const int status = bench::runBenchmarks(argc, argv, printSummary);
    platform::Platform::clear();
    return status;
}

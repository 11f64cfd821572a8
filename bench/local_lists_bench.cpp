// The long lists a local store fills, opened as the user opens them, at 1,000 and 10,000 rows: the
// card inventory shown from the copy saved on the device while it is offline, the store's pending
// operations and its payment methods, on the program's own backends (the SQLite preferences in a
// folder of the benchmark's own, the session keyring) with the fake service on loopback. For each
// list and size it notes the time from the page being opened until its first rows are painted and
// the longest hold of the GUI thread meanwhile, the longest hold while the rows are scrolled from
// top to bottom a page at a time (each page painted), one change arriving until painted with its
// longest hold (a card of the copy changed and the inventory reloaded; the queue sent again and
// refused; a method hidden), and the program's memory over the same page opened with no rows.
// None of the three has a search of its own. Beside them, in the same run, the floor: the same
// number of rows in a bare QTableView over a plain model. A list that does not open within the cap
// (60 s) is reported as such and the program ends there. Goals at 10,000 rows: first rows painted
// within 300 ms, no hold over 50 ms, memory under 150 MB over the empty page, and from 1,000 to
// 10,000 rows the paint and the holds growing under 3 times.
#include "app/cards/issue/inventory_screen.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/core/widgets/record_list.h"
#include "app/services/error_hooks.h"
#include "bench/gui_hold.h"
#include "bench/list_bench.h"
#include "bench/store_screen_bench.h"

#include <QAbstractItemModel>
#include <QAbstractTableModel>
#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QHeaderView>
#include <QMenu>
#include <QTableView>
#include <QToolButton>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace pelvora;
using bench::Heartbeat;
using bench::IterationTimes;
using bench::millis;
using bench::SteadyClock;

namespace {

constexpr std::chrono::seconds kCap{60};
constexpr int kIterations = 3;
const QString kOwner = bench::StoreScreenBench::owner;

struct Figures {
    IterationTimes paint, paintHold, scroll, change, changeHold;
    double memory = 0;
};

void report(benchmark::State& state, const Figures& f)
{
    f.paint.report(state, "paint");
    f.paintHold.report(state, "paint_hold");
    f.scroll.report(state, "scroll_hold");
    f.change.report(state, "change");
    f.changeHold.report(state, "change_hold");
    state.counters["memory_mb"] = f.memory;
}

// Times `open` until `ready` holds and the page is painted, with the longest hold meanwhile.
template <typename Open, typename Ready>
void timeOpening(Figures& figures, QWidget* window, const std::string& name, Open open, Ready ready)
{
    const bench::OpenWatch watch(name, kCap);
    Heartbeat heartbeat;
    heartbeat.start();
    const auto start = SteadyClock::now();
    open();
    if (!test::waitUntil(ready, kCap))
        throw std::runtime_error(name + ": the page did not open");
    bench::paintNow(window);
    figures.paint.add(millis(SteadyClock::now() - start));
    figures.paintHold.add(heartbeat.stop());
}

template <typename Change>
void timeChange(Figures& figures, QWidget* window, Change change)
{
    Heartbeat heartbeat;
    heartbeat.start();
    const auto start = SteadyClock::now();
    change();
    bench::paintNow(window);
    figures.change.add(millis(SteadyClock::now() - start));
    figures.changeHold.add(heartbeat.stop());
}

// ---- The card inventory, offline, from the saved copy ----

QList<VirtualCard> savedCards(int count, int changed = -1)
{
    QList<VirtualCard> cards;
    cards.reserve(count);
    for (int i = 0; i < count; ++i) {
        const std::string number = std::to_string(i);
        cards.append(VirtualCard::fromMap(Json{{"id", "c" + number},
                                               {"barcode", "70" + std::to_string(1000000 + i)},
                                               {"value", i == changed ? 999 : 5 + i % 500},
                                               {"status", "unused"},
                                               {"ownerId", kOwner.toStdString()},
                                               {"createdAt", "2026-03-05T10:00:00"},
                                               {"issuedByUsername", "Mohammad Abdelrahman Al-Khatib"},
                                               {"details", {{"title", "بطاقة اشتراك شهرية لنادي الأمل الرياضي " + number}}}}));
    }
    return cards;
}

// The program of a signed-in merchant whose device is offline, on its own backends.
struct Offline {
    Offline()
    {
        fakes = test::installFakePlatform();
        if (!folder.isValid())
            throw std::runtime_error("no temporary folder");
        platform::Platform::setPreferences(std::make_shared<platform::SqlitePreferences>(folder.filePath("pelvora.sqlite")));
        platform::Platform::setSecureStorage(bench::storeKeyring());
        SessionStore::resetMemoryForTesting();
        ClientErrorReportService::resetForTesting();
        ConnectivityService::instance().resetForTesting();
        AlertHost::resetForTesting();
        AlertHost::setTestHook({[](QDialog* dialog) { QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); }); }, {}});
        server.start();
        testonly::setApiBaseUrl(server.baseUrl().toString());
        server.on("POST", "/app/report-crash", test::FakeResponse::json(Json::object()));
        server.on("GET", "/health", test::FakeResponse::empty(503));
        const Json user{{"id", kOwner.toInt()},
                        {"username", "owner"},
                        {"permissions", {{"canViewInventory", true}, {"canIssueCards", true}, {"canPrintCards", true}, {"canDeleteCards", true}}}};
        if (!test::await(SessionStore::saveAuthPayload(Json{{"token", "token-1"}, {"user", user}}, SessionStore::sessionEpoch())))
            throw std::runtime_error("no session");
        AppAlertService::setNavigator(&navigator);
        navigator.resize(1280, 800);
        navigator.show();
    }
    ~Offline()
    {
        close();
        navigator.hide();
        AppAlertService::setNavigator(nullptr);
        AlertHost::clearTestHook();
        testonly::setApiBaseUrl(QString());
        try {
            test::await(SessionStore::wipe());
            test::await(bench::storeKeyring()->remove(OfflineCardService::kKeyEntry));
        } catch (const std::exception&) {
        }
        SessionStore::resetMemoryForTesting();
        platform::Platform::setPreferences(nullptr);
    }
    void close()
    {
        while (navigator.pop()) {
        }
        test::drainEvents();
    }

    test::FakePlatform fakes;
    QTemporaryDir folder;
    test::FakeService server;
    Navigator navigator;
};

void openInventory(Figures& figures, Offline& program, int rows, const std::string& name, QPointer<InventoryScreen>& screen)
{
    timeOpening(figures, &program.navigator, name, [&] {
        screen = new InventoryScreen;
        program.navigator.pushPage(screen);
    }, [&] { return screen && !screen->model().loading && screen->model().cards.size() == rows; });
}

void BM_CardInventory(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const std::string name = "CardInventory/" + std::to_string(rows);
    Offline program;
    Figures figures;
    QPointer<InventoryScreen> screen;
    {
        Figures none;
        openInventory(none, program, 0, name, screen);
        const double empty = bench::residentMegabytes();
        program.close();
        test::await(OfflineCardService().cacheCards(savedCards(rows), kOwner));
        int changed = 0;
        for (auto _ : state) {
            openInventory(figures, program, rows, name, screen);
            figures.memory = std::max(figures.memory, bench::residentMegabytes() - empty);
            figures.scroll.add(bench::worstScrollStep(screen, &program.navigator));
            // One card of the copy changed, the inventory loaded again (F5).
            const int card = (changed++ * 37) % rows;
            test::await(OfflineCardService().mergeCardsIntoCache(savedCards(rows, card).mid(card, 1), kOwner));
            timeChange(figures, &program.navigator, [&] { test::await(screen->load()); });
            program.close();
        }
    }
    report(state, figures);
}

// ---- The store's pending operations and payment methods ----

Json shopOf(int methods)
{
    Json list = Json::array();
    for (int i = 0; i < methods; ++i)
        list.push_back({{"id", "pm" + std::to_string(i)}, {"clientRef", "ref" + std::to_string(i)},
                        {"name", "تحويل بنكي إلى بنك فلسطين الإسلامي فرع الخليل " + std::to_string(i)}, {"isActive", true}, {"sortOrder", i}});
    return Json{{"workspace", {{"name", "متجر النور"}}}, {"products", Json::array()}, {"warehouses", Json::array()},
                {"parties", Json::array()}, {"invoices", Json::array()}, {"payments", Json::array()},
                {"paymentMethods", list}, {"debtBookAccounts", Json::array()}, {"summary", Json::object()},
                {"maintenance", {{"orders", Json::array()}}}, {"syncedAt", "2026-12-19T10:00:00.000Z"}};
}

// Accounts queued behind a sale the service refuses, so that a sending of the queue tries the sale
// alone (a queue is sent one operation at a time).
Json queuedAccounts(int count)
{
    Json queue = Json::array();
    for (int i = 0; i < count; ++i)
        queue.push_back({{"opId", "op" + std::to_string(i)}, {"entity", "party"}, {"type", "upsert"},
                         {"clientRef", "pc-" + std::to_string(i)}, {"name", "شركة الأمل للتجارة العامة – فرع الخليل " + std::to_string(i)},
                         {"partyType", "customer"}, {"phone", "+970 59 123 " + std::to_string(10000 + i)}, {"syncStatus", "failed"},
                         {"deferUntilNoPendingInvoices", true}, {"lastSyncError", "offline"}});
    if (count > 0)
        queue.push_back({{"opId", "sale"}, {"entity", "invoice"}, {"type", "create"}, {"invoiceType", "sale"}, {"clientRef", "inv-1"},
                         {"items", Json::array()}, {"paidAmount", 0}});
    return queue;
}

QWidget* currentPage(bench::StoreScreenBench& store) { return store.navigator.currentPage(); }

void openPending(Figures& figures, bench::RealStoreScreen& store, size_t operations, const std::string& name)
{
    timeOpening(figures, &store.navigator, name, [&] { ErrorHooks::detach(store.screen->openPendingSyncScreen()); }, [&] {
        QWidget* page = currentPage(store);
        return page && page->objectName() == QLatin1String("pendingSyncPage") && store.screen->pendingOperations().size() == operations;
    });
}

// Leaves the pending page; leaving sends the queue once, which ends first.
void leavePending(bench::RealStoreScreen& store)
{
    store.navigator.pop();
    test::waitUntil([&] { return currentPage(store) == store.screen && !store.screen->isSyncing(); }, kCap);
    test::drainEvents();
}

void BM_PendingOperations(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const std::string name = "PendingOperations/" + std::to_string(rows);
    Figures figures;
    {
        bench::RealStoreScreen store(shopOf(1), QSize(1280, 800));
        Figures none;
        openPending(none, store, 0, name);
        const double empty = bench::residentMegabytes();
        leavePending(store);
        for (auto _ : state) {
            test::await(StoreStorage::storePendingOperations(kOwner, queuedAccounts(rows)));
            test::await(store.screen->showLocalThenSync(false));
            openPending(figures, store, size_t(rows) + 1, name);
            figures.memory = std::max(figures.memory, bench::residentMegabytes() - empty);
            QWidget* page = currentPage(store);
            figures.scroll.add(bench::worstScrollStep(page, &store.navigator));
            // The queue sent again from the page, refused: the sale's try is noted and the page drawn again.
            timeChange(figures, &store.navigator, [&] {
                page->findChild<QToolButton*>(QStringLiteral("pendingPageSync"))->click();
                test::waitUntil([&] { return !store.screen->isSyncing(); }, kCap);
            });
            leavePending(store);
        }
        test::await(StoreStorage::storePendingOperations(kOwner, Json::array()));
    }
    report(state, figures);
}

void openMethods(Figures& figures, bench::RealStoreScreen& store, const std::string& name)
{
    timeOpening(figures, &store.navigator, name, [&] { ErrorHooks::detach(store.screen->managePaymentMethods()); },
                [&] { return qobject_cast<store_screen::StoreFormPage*>(currentPage(store)) != nullptr; });
}

// Hides the first method by its row's action, or by its switch where the rows are widgets.
void hideFirstMethod(QWidget* form)
{
    if (auto* list = form->findChild<RecordList*>(QStringLiteral("paymentMethodList"))) {
        const ListRow* first = list->shownRow(0);
        if (!first || !list->openActions(first->id))
            return;
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            if (auto* action = menu->findChild<QAction*>(QStringLiteral("paymentMethodSwitch")))
                action->trigger();
            menu->close();
        }
        return;
    }
    if (auto* toggle = form->findChild<QCheckBox*>(QStringLiteral("paymentMethodSwitch")))
        toggle->click();
}

void BM_PaymentMethods(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const std::string name = "PaymentMethods/" + std::to_string(rows);
    Figures figures;
    double empty = 0;
    {
        bench::RealStoreScreen store(shopOf(1), QSize(1280, 800));
        Figures none;
        openMethods(none, store, name);
        empty = bench::residentMegabytes();
        qobject_cast<store_screen::StoreFormPage*>(currentPage(store))->close(false);
        test::drainEvents();
    }
    {
        bench::RealStoreScreen store(shopOf(rows), QSize(1280, 800));
        for (auto _ : state) {
            openMethods(figures, store, name);
            figures.memory = std::max(figures.memory, bench::residentMegabytes() - empty);
            auto* form = qobject_cast<store_screen::StoreFormPage*>(currentPage(store));
            figures.scroll.add(bench::worstScrollStep(form, &store.navigator));
            timeChange(figures, &store.navigator, [&] { hideFirstMethod(form); });
            form->close(false);
            test::drainEvents();
        }
    }
    report(state, figures);
}

// ---- The floor: the rows as plain texts in a bare table over a plain model ----

class PlainRows : public QAbstractTableModel {
public:
    explicit PlainRows(int rows)
    {
        for (int i = 0; i < rows; ++i)
            texts.append({QStringLiteral("بطاقة اشتراك شهرية لنادي الأمل الرياضي %1").arg(i), QStringLiteral("70%1").arg(1000000 + i),
                          QString::number(5 + i % 500), QStringLiteral("2026/03/05 10:00")});
    }
    int rowCount(const QModelIndex& = {}) const override { return int(texts.size()); }
    int columnCount(const QModelIndex& = {}) const override { return 4; }
    QVariant data(const QModelIndex& index, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(texts[index.row()][index.column()]) : QVariant();
    }
    void change(int row)
    {
        texts[row][2] = texts[row][2] + QLatin1Char('0');
        emit dataChanged(index(row, 0), index(row, 3));
    }

private:
    QList<QStringList> texts;
};

void BM_Floor(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Figures figures;
    QWidget window;
    window.resize(1280, 800);
    window.show();
    test::drainEvents();
    const double empty = bench::residentMegabytes();
    int changed = 0;
    for (auto _ : state) {
        PlainRows* model = nullptr;
        QTableView* view = nullptr;
        timeOpening(figures, &window, "Floor", [&] {
            model = new PlainRows(rows);
            view = new QTableView(&window);
            view->setModel(model);
            view->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
            view->setGeometry(window.rect());
            view->show();
        }, [] { return true; });
        figures.memory = std::max(figures.memory, bench::residentMegabytes() - empty);
        figures.scroll.add(bench::worstScrollStep(&window, &window));
        timeChange(figures, &window, [&] { model->change((changed++ * 37) % rows); });
        delete view;
        delete model;
        test::drainEvents();
    }
    report(state, figures);
}

BENCHMARK(BM_Floor)->Arg(1000)->Arg(10000)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CardInventory)->Arg(1000)->Arg(10000)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PendingOperations)->Arg(1000)->Arg(10000)->Iterations(kIterations)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PaymentMethods)->Arg(1000)->Arg(10000)->Iterations(kIterations)->Unit(benchmark::kMillisecond);

void printSummary(const bench::SummaryReporter& reporter)
{
    for (const char* list : {"CardInventory", "PendingOperations", "PaymentMethods"}) {
        const auto small = reporter.find(std::string("BM_") + list + "/1000");
        const auto large = reporter.find(std::string("BM_") + list + "/10000");
        for (const auto& [rows, result] : {std::pair{1000, small}, std::pair{10000, large}}) {
            if (!result)
                continue;
            const auto floor = reporter.find("BM_Floor/" + std::to_string(rows));
            const auto f = [&](const std::string& key) { return result->counter(key); };
            const auto b = [&](const std::string& key) { return floor ? floor->counter(key) : 0.0; };
            std::printf("%s at %d rows: first rows painted median %.1f ms, worst %.1f (floor %.1f); hold while opening worst %.1f ms; "
                        "scrolling top to bottom worst hold %.1f ms (floor %.1f); a change until painted %.1f ms median, worst %.1f, "
                        "its worst hold %.1f ms (floor %.1f); memory %.1f MB over the empty page (floor %.1f)\n",
                        list, rows, f("paint_median_ms"), f("paint_worst_ms"), b("paint_median_ms"), f("paint_hold_worst_ms"),
                        f("scroll_hold_worst_ms"), b("scroll_hold_worst_ms"), f("change_median_ms"), f("change_worst_ms"),
                        f("change_hold_worst_ms"), b("change_hold_worst_ms"), f("memory_mb"), b("memory_mb"));
        }
        if (!large)
            continue;
        const auto f = [&](const std::string& key) { return large->counter(key); };
        const std::string at = std::string(list) + " at 10,000: ";
        bench::goalAtMost(f("paint_worst_ms"), 300, at + "first rows painted, ms");
        bench::goalAtMost(std::max({f("paint_hold_worst_ms"), f("scroll_hold_worst_ms"), f("change_hold_worst_ms")}), 50,
                          at + "longest GUI hold (opening, scrolling, a change), ms");
        bench::goal(f("memory_mb") < 150, at + "memory under 150 MB over the empty page (" + std::to_string(int(f("memory_mb"))) + ")");
        if (small) {
            const auto s = [&](const std::string& key) { return small->counter(key); };
            bench::goalAtMost(bench::ratio(f("paint_median_ms"), s("paint_median_ms")), 3, std::string(list) + " paint growth 1,000 -> 10,000");
            bench::goalAtMost(bench::ratio(f("scroll_hold_worst_ms"), s("scroll_hold_worst_ms")), 3,
                              std::string(list) + " scrolling hold growth 1,000 -> 10,000");
        }
    }
}

} // namespace

int main(int argc, char** argv) { return bench::runStoreBenchmarks(argc, argv, printSummary); }

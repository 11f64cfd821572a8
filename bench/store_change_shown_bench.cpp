// A store change at 10,000 products, on the program's own backends: the SQLite preferences in a
// temporary folder and the session keyring (under a service name of its own, emptied at the end);
// the service is the fake one on loopback, down for changes so that they stay queued. One change is
// a stock adjustment of one product through the store's entry path (stored), then the store screen
// reading the stored shop again and showing it, with everything that queues behind it run (shown).
// For each change it notes how long the GUI thread went at most without turning its event loop (the
// longest hold: the window is frozen that long), apart for storing and for showing, the GUI thread's
// own processor time for the whole change (work moved to a worker thread is not in it), and the time
// from the start to the change shown. Two cases: the store screen alone on its dashboard, and the
// cashier's invoice dialog open over it, where after each change one key is typed into the invoice
// search and timed until the window has painted what it changed; every other change that key is a
// backspace, which the search cannot answer from what it read before. The key followed by the whole
// page painted again is noted beside it. Beside them, in the same run, the floor: the same
// changes stored with no store screen open. Goal: the worst hold of 20 changes under 100 ms in both
// cases, and the first keystroke after a change under 16 ms at worst.
#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/base/uuid.h"
#include "app/core/alert_host.h"
#include "app/core/app_theme.h"
#include "app/core/foundation_testing.h"
#include "app/platform/desktop_services.h"
#include "app/platform/platform.h"
#include "app/services/app_alert_service.h"
#include "app/services/client_error_report_service.h"
#include "app/services/connectivity_service.h"
#include "app/services/navigator.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_management_service.h"
#include "app/store/service/store_storage.h"
#include "bench/bench_summary.h"
#include "bench/gui_hold.h"
#include "bench/store_shop.h"
#include "bench/store_screen_bench.h"
#include "plugins/secure_storage/secure_storage_service.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/wait.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace pelvora;
using bench::Heartbeat;
using bench::millis;
using bench::SteadyClock;
using bench::threadCpuMillis;

namespace {

constexpr int kProducts = 10000;
constexpr int kChanges = 20;
const QString kOwner = QStringLiteral("7");

Json shop()
{
    Json products = Json::array();
    for (int j = 0; j < kProducts; ++j) {
        Json product = bench::shopProduct(j);
        product["clientRef"] = uuid::v4().toStdString();
        products.push_back(std::move(product));
    }
    return Json{{"workspace", {{"id", 1}, {"name", "متجر"}, {"currency", "ILS"}}},
                {"products", std::move(products)},
                {"warehouses", {{{"id", "w1"}, {"name", "الرئيسي"}, {"isDefault", true}, {"isActive", true}}}},
                {"parties", {{{"id", "c0"}, {"name", "زبون عام"}, {"type", "customer"}, {"isGeneralCustomer", true}}}},
                {"paymentMethods", {{{"id", "m1"}, {"name", "نقدي"}, {"isActive", true}}}},
                {"invoices", Json::array()},
                {"payments", Json::array()},
                {"debtBookAccounts", Json::array()},
                {"summary", Json::object()},
                {"maintenance", {{"orders", Json::array()}}},
                {"syncedAt", "2026-12-19T08:00:00.000Z"}};
}

// A stock adjustment of one product in the main warehouse.
Json adjustment(int n)
{
    const int product = (n * 37) % kProducts;
    return {{"opId", uuid::v4().toStdString()},
            {"entity", "stock_adjustment"},
            {"type", "create"},
            {"clientRef", uuid::v4().toStdString()},
            {"productId", 1000 + product},
            {"warehouseId", "w1"},
            {"targetQuantity", 90000 + n},
            {"reason", "bench"},
            {"createdAt", "2026-12-19T08:00:00.000"}};
}

// The store screen of a signed-in owner over the shop, on the real preferences and keyring.
struct OpenStore : bench::RealStoreScreen {
    OpenStore() : RealStoreScreen(shop(), QSize(1280, 720)) {}

    struct Times {
        double store = 0;
        double show = 0;
        double storeHold = 0;
        double showHold = 0;
        double cpu = 0;
    };

    // One change, stored and (unless `shown` is false: the floor) shown, with what it queued run.
    Times change(int n, bool shown = true)
    {
        Times took;
        heartbeat.start();
        const double cpuBefore = threadCpuMillis();
        const auto start = SteadyClock::now();
        test::await(StoreManagementService().enqueueAndApply(kOwner, adjustment(n)));
        test::drainEvents();
        const auto stored = SteadyClock::now();
        took.storeHold = heartbeat.stop();
        heartbeat.start();
        if (shown) {
            test::await(screen->showLocalThenSync(false));
            test::drainEvents();
        }
        took.showHold = heartbeat.stop();
        took.cpu = threadCpuMillis() - cpuBefore;
        took.store = millis(stored - start);
        took.show = millis(SteadyClock::now() - stored);
        return took;
    }

    // The query in the invoice search before a change: typed but its last character (the next key
    // types on), or whole (the next key is a backspace). Either way the query matches no product,
    // so a search that reads from the start reads every one.
    void typeQuery(bool whole)
    {
        QLineEdit* field = invoiceSearch();
        field->setFocus();
        field->selectAll();
        for (const QChar c : whole ? kQuery : kQuery.chopped(1))
            typeKey(field, c);
        test::drainEvents();
    }

    struct Keystroke {
        double shown = 0; // until the window has painted what the key changed
        double wholePage = 0; // the key, then the dialog's whole page painted again
    };
    // The first key typed into the invoice search after a change (its last character, or a
    // backspace), until the window has painted what it changed; then, for comparison, the whole
    // page repainted after the key.
    Keystroke keystroke(bool back)
    {
        QLineEdit* field = invoiceSearch();
        Keystroke took;
        const auto start = SteadyClock::now();
        if (back)
            typeKey(field, QChar(), Qt::Key_Backspace);
        else
            typeKey(field, kQuery.back());
        const auto typed = SteadyClock::now();
        test::drainEvents();
        took.shown = millis(SteadyClock::now() - start);
        const auto painting = SteadyClock::now();
        invoicePage()->repaint();
        took.wholePage = millis(typed - start) + millis(SteadyClock::now() - painting);
        return took;
    }

    static void typeKey(QWidget* target, QChar c, int key = 0)
    {
        const QString text = c.isNull() ? QString() : QString(c);
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &up);
    }

    static inline const QString kQuery = QStringLiteral("لا يوجد");

    Heartbeat heartbeat;
};

enum class Case { Floor, StoreScreen, DialogOpen };

void run(benchmark::State& state, Case which)
{
    for (auto _ : state) {
        OpenStore store;
        const bool shown = which != Case::Floor;
        if (which == Case::Floor)
            store.close(); // the shop stays stored; nothing shows it
        if (which == Case::DialogOpen)
            store.openInvoiceDialog();
        store.change(0, shown); // the first change reads the stored shop in; not counted
        bench::IterationTimes totals, holds, storeHolds, showHolds, cpu, stores, shows, keys, backs, wholePages;
        double storeTime = 0, showTime = 0;
        for (int n = 1; n <= kChanges; ++n) {
            // Every other change, the first key after it is a backspace.
            const bool back = n % 2 == 0;
            if (which == Case::DialogOpen)
                store.typeQuery(back);
            const OpenStore::Times took = store.change(n, shown);
            storeTime += took.store;
            showTime += took.show;
            stores.add(took.store);
            shows.add(took.show);
            totals.add(took.store + took.show);
            holds.add(std::max(took.storeHold, took.showHold));
            storeHolds.add(took.storeHold);
            showHolds.add(took.showHold);
            cpu.add(took.cpu);
            if (which == Case::DialogOpen) {
                const OpenStore::Keystroke key = store.keystroke(back);
                (back ? backs : keys).add(key.shown);
                wholePages.add(key.wholePage);
            }
        }
        holds.report(state, "hold");
        storeHolds.report(state, "store_hold");
        showHolds.report(state, "show_hold");
        cpu.report(state, "gui_cpu");
        totals.report(state, "shown");
        stores.report(state, "store");
        shows.report(state, "show");
        state.counters["store_ms"] = storeTime / kChanges;
        state.counters["show_ms"] = showTime / kChanges;
        if (!keys.empty()) {
            keys.report(state, "key");
            backs.report(state, "back");
            wholePages.report(state, "whole_page");
        }
    }
}

void BM_ChangeStoredWithoutTheScreen(benchmark::State& state) { run(state, Case::Floor); }
void BM_ChangeOnTheStoreScreen(benchmark::State& state) { run(state, Case::StoreScreen); }
void BM_ChangeWithTheDialogOpen(benchmark::State& state) { run(state, Case::DialogOpen); }
BENCHMARK(BM_ChangeStoredWithoutTheScreen)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ChangeOnTheStoreScreen)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ChangeWithTheDialogOpen)->Iterations(1)->Unit(benchmark::kSecond);

using bench::ratio;

void printSummary(const bench::SummaryReporter& reporter)
{
    const auto floor = reporter.find("BM_ChangeStoredWithoutTheScreen");
    const auto screen = reporter.find("BM_ChangeOnTheStoreScreen");
    const auto dialog = reporter.find("BM_ChangeWithTheDialogOpen");
    for (const auto& [name, run] : {std::pair{"floor, stored with no screen", floor}, std::pair{"store screen alone", screen},
                                    std::pair{"invoice dialog open", dialog}})
        if (run) {
            std::printf("%s: a change holds the GUI thread at most %.1f ms at a time (worst of %d; median %.1f; worst while "
                        "storing %.1f, while showing %.1f), %.1f ms of its time in all (worst; median %.1f); shown %.1f ms after "
                        "it began (worst; median %.1f: stored %.1f ms, shown %.1f ms on average)\n",
                        name, run->counter("hold_worst_ms"), kChanges, run->counter("hold_median_ms"),
                        run->counter("store_hold_worst_ms"), run->counter("show_hold_worst_ms"), run->counter("gui_cpu_worst_ms"),
                        run->counter("gui_cpu_median_ms"), run->counter("shown_worst_ms"), run->counter("shown_median_ms"),
                        run->counter("store_ms"), run->counter("show_ms"));
            std::printf("  stored: median %.1f ms, worst %.1f; shown after that: median %.1f ms, worst %.1f\n",
                        run->counter("store_median_ms"), run->counter("store_worst_ms"), run->counter("show_median_ms"),
                        run->counter("show_worst_ms"));
        }
    if (dialog)
        std::printf("invoice dialog open: the first keystroke in its search after a change, until the window has painted it, "
                    "takes %.1f ms at worst (typing on: worst %.1f, median %.1f; a backspace: worst %.1f, median %.1f); goal: "
                    "under 16 ms. With the dialog's whole page repainted after the key: worst %.1f, median %.1f\n",
                    std::max(dialog->counter("key_worst_ms"), dialog->counter("back_worst_ms")), dialog->counter("key_worst_ms"),
                    dialog->counter("key_median_ms"), dialog->counter("back_worst_ms"), dialog->counter("back_median_ms"),
                    dialog->counter("whole_page_worst_ms"), dialog->counter("whole_page_median_ms"));
    if (dialog)
        bench::goal(std::max(dialog->counter("key_worst_ms"), dialog->counter("back_worst_ms")) < 16,
                    "the first keystroke after a change painted under 16 ms");
    if (floor && screen && dialog) {
        std::printf("worst hold of %d changes: %.1f ms with the store screen alone, %.1f ms with the invoice dialog open "
                    "(%.1f ms storing alone, no screen); goal: both under 100 ms\n",
                    kChanges, screen->counter("hold_worst_ms"), dialog->counter("hold_worst_ms"), floor->counter("hold_worst_ms"));
        bench::goal(std::max(screen->counter("hold_worst_ms"), dialog->counter("hold_worst_ms")) < 100,
                    "no change holds the window 100 ms, with the store screen or the invoice dialog");
        std::printf("  beside storing alone, ratio of medians of the holds: %.2f with the store screen alone, %.2f with the "
                    "invoice dialog open; of the times until shown: %.2f and %.2f\n",
                    ratio(screen->counter("hold_median_ms"), floor->counter("hold_median_ms")),
                    ratio(dialog->counter("hold_median_ms"), floor->counter("hold_median_ms")),
                    ratio(screen->counter("shown_median_ms"), floor->counter("shown_median_ms")),
                    ratio(dialog->counter("shown_median_ms"), floor->counter("shown_median_ms")));
    }
}

} // namespace

int main(int argc, char** argv) { return bench::runStoreBenchmarks(argc, argv, printSummary); }

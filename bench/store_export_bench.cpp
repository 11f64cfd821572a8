// The whole-store workbook export. First the workbook alone: built from a shop of 1,000 and of
// 10,000 products (two units each, two warehouses) with 200 and 2,000 invoices of five lines and
// one payment each, then encoded; its growth from the smallest to the largest shop is set beside the
// growth of the data (10 times the products and the invoices). Then the export as a user starts it
// from the store screen at 10,000 products and 2,000 invoices: the longest time the GUI thread goes
// without turning its event loop (the window is frozen that long) from the start until the file is
// handed to the file saver, with the service answering the full history and with the service down
// (the local copy). Beside it, in the same run, the floor: the full-history fetch alone, which the
// export waits for before it builds anything. Goal: the export never holds the window over 100 ms,
// and the workbook grows about as the data does.
#include "app/api/api_service.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_spreadsheet_actions.h"
#include "app/store/spreadsheet/store_workbook.h"
#include "bench/bench_summary.h"
#include "bench/gui_hold.h"
#include "bench/store_shop.h"
#include "bench/store_screen_bench.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/wait.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

using namespace pelvora;
using bench::Heartbeat;
using bench::millis;
using bench::numbered;
using bench::SteadyClock;

namespace {

constexpr int kLinesPerInvoice = 5;

Json shop(int productCount, int invoiceCount)
{
    Json products = Json::array();
    for (int j = 0; j < productCount; ++j) {
        Json product = bench::shopProduct(j);
        product["clientRef"] = numbered("p-", j);
        product["units"][0]["clientRef"] = numbered("u-", 2 * j);
        product["units"][1]["clientRef"] = numbered("u-", 2 * j + 1);
        product["warehouseStocks"] = {{{"warehouseId", "w1"}, {"quantity", 60000}}, {{"warehouseId", "w2"}, {"quantity", 40000}}};
        products.push_back(std::move(product));
    }
    Json invoices = Json::array();
    Json payments = Json::array();
    for (int i = 0; i < invoiceCount; ++i) {
        Json items = Json::array();
        for (int k = 0; k < kLinesPerInvoice; ++k) {
            const int product = (i * 7919 + k * 104729) % productCount;
            items.push_back({{"productId", 1000 + product}, {"productUnitId", 50000 + 2 * product}, {"productName", numbered("صنف رقم ", product)},
                             {"unitName", "حبة"}, {"quantity", 1 + k}, {"unitPrice", 4.0}, {"lineTotal", 4.0 * (1 + k)},
                             {"costTotal", 2.5 * (1 + k)}, {"profitTotal", 1.5 * (1 + k)}});
        }
        const bool purchase = i % 4 == 0;
        invoices.push_back({{"id", 9000 + i}, {"invoiceNumber", numbered(purchase ? "P-" : "S-", i)}, {"clientRef", numbered("i-", i)},
                            {"type", purchase ? "purchase" : "sale"}, {"occurredAt", "2026-12-01T10:00:00.000Z"},
                            {"partyName", "زبون عام"}, {"warehouseName", "الرئيسي"}, {"subtotal", 60.0}, {"discount", 0},
                            {"total", 60.0}, {"paidAmount", 60.0}, {"dueAmount", 0}, {"paymentMethodName", "نقدي"},
                            {"paymentStatus", "paid"}, {"items", std::move(items)}});
        payments.push_back({{"direction", purchase ? "out" : "in"}, {"invoiceId", 9000 + i}, {"invoiceNumber", numbered("S-", i)},
                            {"amount", 60.0}, {"method", "نقدي"}, {"clientRef", numbered("pay-", i)},
                            {"occurredAt", "2026-12-01T10:00:00.000Z"}});
    }
    return Json{{"workspace", {{"id", 1}, {"name", "متجر"}, {"currency", "ILS"}}},
                {"products", std::move(products)},
                {"warehouses",
                 {{{"id", "w1"}, {"clientRef", "w-1"}, {"name", "الرئيسي"}, {"isDefault", true}, {"isActive", true}},
                  {{"id", "w2"}, {"clientRef", "w-2"}, {"name", "الفرع"}, {"isDefault", false}, {"isActive", true}}}},
                {"parties", {{{"id", "c0"}, {"clientRef", "a-0"}, {"name", "زبون عام"}, {"type", "customer"}, {"isGeneralCustomer", true}}}},
                {"paymentMethods", {{{"id", "m1"}, {"clientRef", "m-1"}, {"name", "نقدي"}, {"isActive", true}}}},
                {"invoices", std::move(invoices)},
                {"payments", std::move(payments)},
                {"debtBookAccounts", Json::array()},
                {"summary", Json::object()},
                {"maintenance", {{"orders", Json::array()}}},
                {"syncedAt", "2026-12-19T08:00:00.000Z"}};
}

// Building the workbook (the time of the benchmark) and encoding it (a counter), with every right.
void BM_StoreWorkbook(benchmark::State& state)
{
    const Json snapshot = shop(int(state.range(0)), int(state.range(1)));
    const AppLocalizer texts{QLocale(QLocale::Arabic)};
    double encoding = 0;
    bench::IterationTimes builds, encodes, wholes;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        const XlsxWorkbook book = store_workbook::build(snapshot, {.reports = true, .debts = true, .profits = true}, texts);
        const auto built = SteadyClock::now();
        state.PauseTiming();
        const auto encodeStart = SteadyClock::now();
        benchmark::DoNotOptimize(book.encode());
        const double encoded = millis(SteadyClock::now() - encodeStart);
        encoding += encoded;
        state.ResumeTiming();
        state.SetIterationTime(std::chrono::duration<double>(built - start).count());
        builds.add(millis(built - start));
        encodes.add(encoded);
        wholes.add(millis(built - start) + encoded);
    }
    state.counters["encode_ms"] = encoding / double(state.iterations());
    builds.report(state, "build");
    encodes.report(state, "encode");
    wholes.report(state, "build_encode");
}
BENCHMARK(BM_StoreWorkbook)
    ->Args({1000, 200})
    ->Args({1000, 2000})
    ->Args({10000, 200})
    ->Args({10000, 2000})
    ->UseManualTime()
    ->Iterations(3)
    ->Unit(benchmark::kMillisecond);

// The store screen of a signed-in owner (every right: the export asks for the full history) over
// the largest shop, which the fake service also answers as the full history.
struct OpenStore : bench::StoreScreenBench {
    OpenStore()
    {
        fakes = test::installFakePlatform();
        open(snapshot, QSize(1280, 720));
        // With its charset the fake service sends the shop uncompressed: compressing tens of
        // megabytes would outlast the fetch's time limit, and the client's time is not what is measured.
        test::FakeResponse history = test::FakeResponse::json(snapshot);
        history.contentType = "application/json; charset=utf-8";
        server.on("GET", "/store-management/snapshot", history);
        AlertHost::TestHook hook;
        hook.snackShown = [this](const AlertHost::SnackRecord& snack) { snacks.append(snack.text); };
        AlertHost::setTestHook(hook);
    }
    ~OpenStore()
    {
        close();
        AlertHost::clearTestHook();
        SessionStore::resetMemoryForTesting();
    }

    bool savedTheLocalCopy() const { return snacks.contains(store_spreadsheet::kLocalExportNotice); }

    // One export, from the start until the file is handed to the saver: the longest hold and the time.
    std::pair<double, double> exportOnce()
    {
        const qsizetype before = fakes.fileSaver->saves.size();
        heartbeat.start();
        const auto start = SteadyClock::now();
        screen->exportWorkspaceExcel();
        if (!test::waitUntil([&] { return fakes.fileSaver->saves.size() > before; }, std::chrono::minutes(5)))
            throw std::runtime_error("the export did not reach the file saver");
        const double took = millis(SteadyClock::now() - start);
        return {heartbeat.stop(), took};
    }

    Json snapshot = shop(10000, 2000);
    QStringList snacks;
    Heartbeat heartbeat;
    test::FakePlatform fakes;
};

// Each export, and each fetch of the floor, from a screen opened for it; a few of them, for a median
// and a worst.
constexpr int kRuns = 3;

// The longest hold and the time of each run, their medians and worsts, and the mean time.
struct RunTimes {
    void add(double hold, double took)
    {
        holds.add(hold);
        tooks.add(took);
        total += took;
    }
    void report(benchmark::State& state) const
    {
        holds.report(state, "hold");
        tooks.report(state, "took");
        state.counters["took_ms"] = total / double(state.iterations());
    }
    bench::IterationTimes holds, tooks;
    double total = 0;
};

void BM_ExportFromTheScreen(benchmark::State& state)
{
    const bool serviceDown = state.range(0) == 1;
    RunTimes times;
    for (auto _ : state) {
        OpenStore store;
        if (serviceDown)
            store.server.on("GET", "/store-management/snapshot", test::FakeResponse::json(Json{{"message", "down"}}, 503));
        const auto [hold, took] = store.exportOnce();
        test::drainEvents();
        if (store.savedTheLocalCopy() != serviceDown)
            throw std::runtime_error(serviceDown ? "the export did not fall back to the local copy" : "the full history did not come");
        times.add(hold, took);
    }
    times.report(state);
}
BENCHMARK(BM_ExportFromTheScreen)->Arg(0)->Arg(1)->Iterations(kRuns)->Unit(benchmark::kSecond);

// The floor: the full-history fetch alone, over the same screen and service.
void BM_FullHistoryFetchAlone(benchmark::State& state)
{
    RunTimes times;
    for (auto _ : state) {
        OpenStore store;
        store.heartbeat.start();
        const auto start = SteadyClock::now();
        const Json history = test::await(ApiService().getStoreManagementSnapshot(true));
        if (!history.contains("invoices"))
            throw std::runtime_error("the full history did not come");
        test::drainEvents();
        const double took = millis(SteadyClock::now() - start);
        times.add(store.heartbeat.stop(), took);
    }
    times.report(state);
}
BENCHMARK(BM_FullHistoryFetchAlone)->Iterations(kRuns)->Unit(benchmark::kSecond);

using bench::ratio;

void printSummary(const bench::SummaryReporter& reporter)
{
    const auto small = reporter.find("BM_StoreWorkbook/1000/200");
    const auto large = reporter.find("BM_StoreWorkbook/10000/2000");
    for (const char* name : {"BM_StoreWorkbook/1000/200", "BM_StoreWorkbook/1000/2000", "BM_StoreWorkbook/10000/200",
                             "BM_StoreWorkbook/10000/2000"})
        if (const auto run = reporter.find(name)) {
            std::printf("%s: built in %.1f ms (%.1f ms of processor time), encoded in %.1f ms\n", name, run->realTime, run->cpuTime,
                        run->counter("encode_ms"));
            std::printf("  built: median %.1f ms, worst %.1f; encoded: median %.1f ms, worst %.1f\n", run->counter("build_median_ms"),
                        run->counter("build_worst_ms"), run->counter("encode_median_ms"), run->counter("encode_worst_ms"));
        }
    if (small && large) {
        std::printf("10 times the products and the invoices: the build takes %.1f times as long (%.1f times the processor "
                    "time), build and encoding %.1f times\n",
                    large->realTime / small->realTime, large->cpuTime / small->cpuTime,
                    (large->realTime + large->counter("encode_ms")) / (small->realTime + small->counter("encode_ms")));
        std::printf("  ratio of medians: the build %.1f times, build and encoding %.1f times\n",
                    ratio(large->counter("build_median_ms"), small->counter("build_median_ms")),
                    ratio(large->counter("build_encode_median_ms"), small->counter("build_encode_median_ms")));
    }
    const auto full = reporter.find("BM_ExportFromTheScreen/0");
    const auto local = reporter.find("BM_ExportFromTheScreen/1");
    const auto fetch = reporter.find("BM_FullHistoryFetchAlone");
    for (const auto& [name, run] : {std::pair{"export with the full history", full}, std::pair{"export of the local copy", local},
                                    std::pair{"floor, the full-history fetch alone", fetch}})
        if (run)
            std::printf("%s at 10,000 products and 2,000 invoices: the GUI thread held at most %.1f ms at a time (worst of %d; "
                        "median %.1f), %.0f ms in all (mean; median %.0f, worst %.0f)\n",
                        name, run->counter("hold_worst_ms"), kRuns, run->counter("hold_median_ms"), run->counter("took_ms"),
                        run->counter("took_median_ms"), run->counter("took_worst_ms"));
    if (full && local && fetch)
        std::printf("  beside the floor, ratio of medians of the times in all: %.2f with the full history, %.2f of the local copy\n",
                    ratio(full->counter("took_median_ms"), fetch->counter("took_median_ms")),
                    ratio(local->counter("took_median_ms"), fetch->counter("took_median_ms")));
    if (full && local) {
        std::printf("longest hold of the window during an export: %.1f ms (goal: under 100 ms)\n",
                    std::max(full->counter("hold_worst_ms"), local->counter("hold_worst_ms")));
        bench::goal(std::max(full->counter("hold_worst_ms"), local->counter("hold_worst_ms")) < 100,
                    "no export holds the window 100 ms");
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::drawOffscreenUnlessAsked();
    QApplication app(argc, argv);
    AppTheme::applyLightTheme(app);
    return bench::runBenchmarks(argc, argv, printSummary);
}

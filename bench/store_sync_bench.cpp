// The store's synchronisation of a long queue on the program's own backends: the SQLite preferences
// in a temporary folder, the session keyring (under a service name of its own, emptied at the end)
// and the fake service over loopback. A queue of 1,000 and of 10,000 new products, as a long
// offline day leaves it, is sent by one run, in three mixes of what the service does with them: the
// first refused and the rest applied, every other one refused, every one refused. Each step is the
// time from one request's arrival at the service to the next one's (the answer, the step's booking
// in the store, the next request). The floor, in the same run, sends the same operations one per
// request through the same client to the same service and books nothing. Goal: a step of the 10,000
// queue takes at most twice a step of the 1,000 queue (the run grows with the queue, not with its
// square), and a step at most 3 times the floor's.
#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/base/uuid.h"
#include "app/core/foundation_testing.h"
#include "app/platform/desktop_services.h"
#include "app/platform/platform.h"
#include "app/store/service/store_management_service.h"
#include "app/store/service/store_storage.h"
#include "bench/bench_summary.h"
#include "plugins/secure_storage/secure_storage_service.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/wait.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using namespace pelvora;
using SteadyClock = std::chrono::steady_clock;
using bench::millis;

namespace {

const QString kUser = QStringLiteral("7");
// A run still going after this long is reported as not done, and the runs after it are not made
// (it still holds the store).
constexpr auto kCap = std::chrono::minutes(4);
bool capped = false;

enum Mix { FirstRefused, EveryOtherRefused, AllRefused };
const char* const kMixNames[] = {"first refused, the rest applied", "every other refused", "all refused"};

bool refusedIn(Mix mix, int i)
{
    switch (mix) {
    case FirstRefused:
        return i == 0;
    case EveryOtherRefused:
        return i % 2 == 0;
    case AllRefused:
        return true;
    }
    return true;
}

std::shared_ptr<platform::SecureStorage>& keyring()
{
    static std::shared_ptr<platform::SecureStorage> service;
    return service;
}

Json confirmedShop()
{
    return Json{{"workspace", {{"id", 1}, {"name", "متجر"}, {"currency", "ILS"}}},
                {"products", Json::array()},
                {"warehouses", {{{"id", "w1"}, {"name", "الرئيسي"}, {"isDefault", true}}}},
                {"parties", Json::array()},
                {"invoices", Json::array()},
                {"payments", Json::array()},
                {"paymentMethods", Json::array()},
                {"debtBookAccounts", Json::array()},
                {"maintenance", {{"orders", Json::array()}}},
                {"syncedAt", "2026-12-19T08:00:00.000Z"}};
}

Json queueOf(int count)
{
    Json operations = Json::array();
    for (int i = 0; i < count; ++i)
        operations.push_back({{"opId", uuid::v4().toStdString()},
                              {"entity", "product"},
                              {"type", "upsert"},
                              {"clientRef", "q-" + std::to_string(i)},
                              {"name", "صنف " + std::to_string(i)},
                              {"baseUnit", "قطعة"},
                              {"units", Json::array()},
                              {"queueSequence", i + 1},
                              {"createdAt", "2026-12-19T08:00:00.000"}});
    return operations;
}

// The fake service of one run: refuses the mix's operations, applies the rest, and notes when each
// request arrived.
struct SyncService {
    explicit SyncService(Mix mix, int count)
    {
        for (int i = 0; i < count; ++i)
            if (refusedIn(mix, i))
                refused.insert("q-" + std::to_string(i));
        server.on("POST", "/store-management/sync", test::FakeService::Handler([this](const test::FakeRequest& request) {
            const Json operation = request.json()["operations"][0];
            std::lock_guard lock(mutex);
            arrivals.push_back(SteadyClock::now());
            if (refused.count(operation.value("clientRef", "")))
                return test::FakeResponse::json({{"message", "رفض الخادم العملية"}}, 422);
            Json body = confirmedShop();
            body["applied"] = {{{"opId", operation["opId"]}}};
            return test::FakeResponse::json(body);
        }));
        server.on("GET", "/store-management/snapshot", test::FakeResponse::json(confirmedShop()));
        server.start();
        testonly::setApiBaseUrl(server.baseUrl().toString());
    }
    ~SyncService() { testonly::setApiBaseUrl(QString()); }

    size_t arrived()
    {
        std::lock_guard lock(mutex);
        return arrivals.size();
    }
    // The steps between arrivals, the last one up to `end`.
    bench::IterationTimes steps(SteadyClock::time_point end)
    {
        std::lock_guard lock(mutex);
        bench::IterationTimes times;
        for (size_t i = 0; i < arrivals.size(); ++i)
            times.add(millis((i + 1 < arrivals.size() ? arrivals[i + 1] : end) - arrivals[i]));
        return times;
    }

    test::FakeService server;
    std::mutex mutex;
    std::set<std::string> refused;
    std::vector<SteadyClock::time_point> arrivals;
};

struct Outcome {
    bool done = false;
    QString failure;
};

QCoro::Task<void> syncInto(std::shared_ptr<Outcome> outcome)
{
    try {
        co_await StoreManagementService().syncPending(ApiService(), kUser);
    } catch (const StoreManagementSyncException& error) {
        outcome->failure = error.message();
    } catch (const std::exception& error) {
        outcome->failure = QString::fromUtf8(error.what());
    }
    outcome->done = true;
}

// Built outside the coroutine: g++ 12 cannot place an initializer list in a coroutine frame.
Json oneOperation(const Json& operation) { return Json::array({StoreManagementService::operationPayload(operation)}); }

// The floor: the same requests one after the other, nothing booked.
QCoro::Task<void> sendAll(Json operations, std::shared_ptr<Outcome> outcome)
{
    ApiService api;
    for (const Json& operation : operations) {
        Json body = oneOperation(operation);
        try {
            co_await api.syncStoreManagement(std::move(body));
        } catch (const std::exception&) {
        }
    }
    outcome->done = true;
}

void signIn()
{
    const Json payload{{"token", "token-1"}, {"user", {{"id", 7}, {"username", "owner"}, {"name", "Sami"}}}};
    if (!test::await(SessionStore::saveAuthPayload(payload, SessionStore::sessionEpoch())))
        throw std::runtime_error("no session");
}

void BM_SyncQueue(benchmark::State& state)
{
    const int count = int(state.range(0));
    const Mix mix = Mix(state.range(1));
    for (auto _ : state) {
        if (capped) {
            state.SkipWithError("an earlier run did not end within the cap");
            break;
        }
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        platform::Platform::setPreferences(std::make_shared<platform::SqlitePreferences>(dir.filePath("pelvora.sqlite")));
        platform::Platform::setSecureStorage(keyring());
        SessionStore::resetMemoryForTesting();
        signIn();
        const Json operations = queueOf(count);
        test::await(StoreStorage::storeConfirmedSnapshot(kUser, confirmedShop()));
        test::await(StoreStorage::storeSnapshot(kUser, confirmedShop()));
        test::await(StoreStorage::storePendingOperations(kUser, operations));

        bench::IterationTimes floorSteps;
        SteadyClock::duration floorTotal{};
        {
            SyncService service(mix, count);
            auto outcome = std::make_shared<Outcome>();
            const auto start = SteadyClock::now();
            sendAll(operations, outcome);
            test::waitUntil([&] { return outcome->done; }, kCap);
            const auto end = SteadyClock::now();
            floorTotal = end - start;
            floorSteps = service.steps(end);
        }

        SyncService service(mix, count);
        auto outcome = std::make_shared<Outcome>();
        const auto start = SteadyClock::now();
        syncInto(outcome);
        const bool done = test::waitUntil([&] { return outcome->done; }, kCap);
        const auto end = SteadyClock::now();
        if (!done) {
            capped = true;
            // Kept: the benchmark library holds on to the text.
            static std::string message;
            message = "not done within the cap: " + std::to_string(service.arrived()) + " of " + std::to_string(count) +
                      " sent in " + std::to_string(int(millis(end - start) / 1000)) + " s";
            state.SkipWithError(message.c_str());
            break;
        }
        const bench::IterationTimes steps = service.steps(end);
        state.counters["sent"] = double(service.arrived());
        state.counters["run_s"] = millis(end - start) / 1000;
        state.counters["floor_s"] = millis(floorTotal) / 1000;
        steps.report(state, "step");
        floorSteps.report(state, "floor_step");
        const size_t left = test::await(StoreStorage::getPendingOperations(kUser, StoreStorage::Read::Strict)).size();
        if (left != service.refused.size())
            throw std::runtime_error("the run left " + std::to_string(left) + " queued, not " +
                                     std::to_string(service.refused.size()));
        try {
            test::await(SessionStore::wipe());
            test::await(keyring()->remove(StoreStorage::kKeyEntry));
        } catch (const std::exception&) {
        }
        platform::Platform::setPreferences(nullptr);
    }
}
BENCHMARK(BM_SyncQueue)
    ->ArgsProduct({{1000, 10000}, {FirstRefused, EveryOtherRefused, AllRefused}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void printSummary(const bench::SummaryReporter& reporter)
{
    for (const int mix : {FirstRefused, EveryOtherRefused, AllRefused}) {
        std::optional<double> smallMedian;
        for (const int count : {1000, 10000}) {
            const std::string name = "BM_SyncQueue/" + std::to_string(count) + "/" + std::to_string(mix);
            const auto run = reporter.find(name);
            if (!run)
                continue;
            std::printf("%d queued, %s: run %.2f s (floor %.2f s), %g sent; a step: median %.3f ms, worst %.3f ms; "
                        "the floor's: median %.3f ms, worst %.3f ms; ratio of medians %.2f\n",
                        count, kMixNames[mix], run->counter("run_s"), run->counter("floor_s"), run->counter("sent"),
                        run->counter("step_median_ms"),
                        run->counter("step_worst_ms"), run->counter("floor_step_median_ms"),
                        run->counter("floor_step_worst_ms"),
                        bench::ratio(run->counter("step_median_ms"), run->counter("floor_step_median_ms")));
            bench::goalAtMost(bench::ratio(run->counter("step_median_ms"), run->counter("floor_step_median_ms")), 3,
                              name + ": a step beside the floor's, ratio of medians");
            if (count == 1000)
                smallMedian = run->counter("step_median_ms");
            else if (smallMedian)
                bench::goalAtMost(bench::ratio(run->counter("step_median_ms"), *smallMedian), 2,
                                  name + ": a step of 10,000 queued beside one of 1,000, ratio of medians");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Only the preferences and the keyring are real; the rest of the platform is not touched.
    const test::FakePlatform fakes = test::installFakePlatform();
    keyring() = std::make_shared<plugins::SecureStorageService>(QStringLiteral("pelvora-bench-") +
                                                                QUuid::createUuid().toString(QUuid::WithoutBraces));
    const int status = bench::runBenchmarks(argc, argv, printSummary, " (is a session keyring running? scripts/bench starts one)");
    platform::Platform::clear();
    keyring().reset();
    return status;
}

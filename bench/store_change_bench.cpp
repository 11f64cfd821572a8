// The store's change path on the program's own backends: the SQLite preferences in a temporary
// folder and the session keyring (under a service name of its own, emptied at the end).
// 1,000 sale invoices are queued one after the other into a shop of 1,000 and of 10,000 products
// with 50 warehouses through the store's one entry path: each change checks for a duplicate,
// applies the sale to the working snapshot and re-encrypts and rewrites the whole queue and snapshot.
// Every 50 changes the floor is measured beside it: the compact texts of the snapshot and the queue
// the change left, ready, each sealed once into its stored bytes, both written in one write as the
// store writes them (bytes, no text between). The keyring reads the change makes (the
// key is read at every use, so that a key replaced elsewhere is seen) are counted and timed apart;
// the floor has the key in hand. Goal: a change takes at most 3 times the floor.
#include "app/base/uuid.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/platform/desktop_services.h"
#include "app/platform/platform.h"
#include "app/store/service/store_management_service.h"
#include "app/store/service/store_storage.h"
#include "bench/bench_summary.h"
#include "bench/store_shop.h"
#include "plugins/secure_storage/secure_storage_service.h"
#include "support/async.h"
#include "support/fake_platform.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <vector>
#include <memory>
#include <stdexcept>

using namespace pelvora;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kWarehouses = 50;
constexpr int kSales = 1000;
constexpr int kBaselineEvery = 50;
const QString kUser = QStringLiteral("bench-user");

using bench::millis;

// The session keyring, with its reads counted and timed.
class CountingKeyring : public platform::SecureStorage {
public:
    explicit CountingKeyring(std::shared_ptr<platform::SecureStorage> keyring) : inner(std::move(keyring)) {}

    QCoro::Task<std::optional<QString>> read(QString key) override
    {
        const auto start = SteadyClock::now();
        std::optional<QString> value = co_await inner->read(std::move(key));
        readTime += SteadyClock::now() - start;
        ++reads;
        co_return value;
    }
    QCoro::Task<void> write(QString key, QString value) override { return inner->write(std::move(key), std::move(value)); }
    QCoro::Task<void> remove(QString key) override { return inner->remove(std::move(key)); }

    std::int64_t reads = 0;
    SteadyClock::duration readTime{};

private:
    std::shared_ptr<platform::SecureStorage> inner;
};

std::shared_ptr<CountingKeyring>& keyring()
{
    static std::shared_ptr<CountingKeyring> service;
    return service;
}

// The floor of one change: the ready texts sealed with the key in hand into their stored bytes and
// written as the store writes them, both in one write of the preferences store, as bytes (no text
// between).
void sealAndWrite(platform::Preferences& preferences, const std::string& snapshot, const std::string& queue,
                  const QByteArray& key)
{
    std::vector<platform::StringWrite> writes;
    for (const auto& [name, plain] : {std::pair{"bench_snapshot", &snapshot}, std::pair{"bench_queue", &queue}})
        writes.push_back(platform::StringWrite{
            QString::fromLatin1(name), std::nullopt,
            EncryptedValueEnvelope::sealToBytes(QByteArrayView(plain->data(), qsizetype(plain->size())), key, false)});
    preferences.setStrings(writes);
}

using bench::numbered;

std::string warehouseId(int i) { return numbered("w", i % kWarehouses); }

// Product j is stocked in warehouses j, j+1 and j+2 (modulo 50).
Json shop(int products)
{
    Json snapshot = Json::object();
    snapshot["workspace"] = {{"id", 1}, {"name", "متجر"}, {"currency", "ILS"}};
    Json list = Json::array();
    for (int j = 0; j < products; ++j) {
        Json stocks = Json::array();
        for (int k = 0; k < 3; ++k)
            stocks.push_back({{"warehouseId", warehouseId(j + k)}, {"quantity", 100000}, {"minimumStock", 5}});
        Json product = bench::shopProduct(j);
        product["clientRef"] = uuid::v4().toStdString();
        product["stockQuantity"] = 300000;
        product["warehouseStocks"] = std::move(stocks);
        list.push_back(std::move(product));
    }
    snapshot["products"] = std::move(list);
    Json warehouses = Json::array();
    for (int i = 0; i < kWarehouses; ++i)
        warehouses.push_back({{"id", warehouseId(i)}, {"name", numbered("مخزن ", i)}, {"isDefault", i == 0}});
    snapshot["warehouses"] = std::move(warehouses);
    Json parties = Json::array();
    for (int i = 0; i < 20; ++i)
        parties.push_back({{"id", numbered("c", i)}, {"type", "customer"}, {"name", numbered("زبون ", i)},
                           {"receivableBalance", 0}, {"payableBalance", 0}});
    snapshot["parties"] = std::move(parties);
    snapshot["invoices"] = Json::array();
    snapshot["payments"] = Json::array();
    snapshot["paymentMethods"] = {{{"id", "m1"}, {"name", "نقدي"}, {"sortOrder", 1}}};
    snapshot["debtBookAccounts"] = Json::array();
    snapshot["syncedAt"] = "2026-12-19T08:00:00.000Z";
    return snapshot;
}

// Three lines of products stocked in the sale's warehouse, part paid by a customer.
Json sale(int i, int products)
{
    const int warehouse = i % kWarehouses;
    Json items = Json::array();
    for (int k = 0; k < 3; ++k) {
        const int product = (warehouse + kWarehouses * ((i * 7 + k * 13) % (products / kWarehouses))) % products;
        items.push_back({{"productId", 1000 + product}, {"productUnitId", 50000 + 2 * product}, {"quantity", 1 + k},
                         {"unitPrice", 4.0}});
    }
    return {{"opId", uuid::v4().toStdString()},     {"entity", "invoice"},
            {"type", "create"},                    {"clientRef", uuid::v4().toStdString()},
            {"invoiceType", "sale"},               {"warehouseId", warehouseId(warehouse)},
            {"partyId", numbered("c", i % 20)}, {"paidAmount", 10},
            {"paymentMethod", "نقدي"},             {"items", std::move(items)},
            {"createdAt", "2026-12-19T08:00:00.000"}};
}

void change(const QString& userId, Json operation)
{
    test::await(StoreManagementService().enqueueAndApply(userId, std::move(operation)));
}

void BM_SaleChange(benchmark::State& state)
{
    const int products = int(state.range(0));
    for (auto _ : state) {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        auto preferences = std::make_shared<platform::SqlitePreferences>(dir.filePath("pelvora.sqlite"));
        platform::Platform::setPreferences(preferences);
        platform::Platform::setSecureStorage(keyring());
        test::await(StoreStorage::storeSnapshot(kUser, shop(products)));

        SteadyClock::duration changes{};
        SteadyClock::duration baselines{};
        int baselineCount = 0;
        bench::IterationTimes changeTimes, baselineTimes;
        const std::int64_t readsBefore = keyring()->reads;
        const SteadyClock::duration readTimeBefore = keyring()->readTime;
        for (int i = 0; i < kSales; ++i) {
            const Json operation = sale(i, products);
            const auto start = SteadyClock::now();
            change(kUser, operation);
            const SteadyClock::duration took = SteadyClock::now() - start;
            changes += took;
            changeTimes.add(millis(took));
            if (i % kBaselineEvery == 0) {
                const std::int64_t reads = keyring()->reads;
                const SteadyClock::duration readTime = keyring()->readTime;
                const StoreStorage::Read strict = StoreStorage::Read::Strict;
                const std::string snapshot = json::compact(test::await(StoreStorage::getSnapshot(kUser, strict)));
                const std::string queue = json::compact(test::await(StoreStorage::getPendingOperations(kUser, strict)));
                const QByteArray key = test::await(StoreStorage::getOrCreateSecretKey());
                // The reads made for the floor's own set-up are not the change's.
                keyring()->reads = reads;
                keyring()->readTime = readTime;
                const auto before = SteadyClock::now();
                sealAndWrite(*preferences, snapshot, queue, key);
                const SteadyClock::duration floor = SteadyClock::now() - before;
                baselines += floor;
                baselineTimes.add(millis(floor));
                ++baselineCount;
            }
        }
        state.counters["change_ms"] = millis(changes) / kSales;
        state.counters["seal_write_ms"] = millis(baselines) / baselineCount;
        changeTimes.report(state, "change");
        baselineTimes.report(state, "seal_write");
        state.counters["keyring_reads"] = double(keyring()->reads - readsBefore) / kSales;
        state.counters["keyring_ms"] = millis(keyring()->readTime - readTimeBefore) / kSales;
        platform::Platform::setPreferences(nullptr);
    }
}
BENCHMARK(BM_SaleChange)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kSecond);

using bench::ratio;

void printSummary(const bench::SummaryReporter& reporter)
{
    for (const char* name : {"BM_SaleChange/1000", "BM_SaleChange/10000"}) {
        if (const auto run = reporter.find(name)) {
            std::printf("%s: %.3f ms per change, %.3f ms per seal-and-write of the ready snapshot and queue texts, "
                        "ratio %.2f; apart: %.1f keyring reads per change, %.3f ms of the change\n",
                        name, run->counter("change_ms"), run->counter("seal_write_ms"),
                        run->counter("change_ms") / run->counter("seal_write_ms"), run->counter("keyring_reads"),
                        run->counter("keyring_ms"));
            std::printf("  a change: median %.3f ms, worst %.3f ms (of %d); a seal-and-write: median %.3f ms, worst %.3f ms "
                        "(of %d); ratio of medians %.2f\n",
                        run->counter("change_median_ms"), run->counter("change_worst_ms"), kSales,
                        run->counter("seal_write_median_ms"), run->counter("seal_write_worst_ms"), kSales / kBaselineEvery,
                        ratio(run->counter("change_median_ms"), run->counter("seal_write_median_ms")));
            bench::goalAtMost(ratio(run->counter("change_median_ms"), run->counter("seal_write_median_ms")), 3,
                              std::string(name) + ": a change beside its floor, ratio of medians");
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Only the preferences and the keyring are real; the rest of the platform is not touched.
    const test::FakePlatform fakes = test::installFakePlatform();
    keyring() = std::make_shared<CountingKeyring>(std::make_shared<plugins::SecureStorageService>(
        QStringLiteral("pelvora-bench-") + QUuid::createUuid().toString(QUuid::WithoutBraces)));
    const int status = bench::runBenchmarks(argc, argv, printSummary, " (is a session keyring running? scripts/bench starts one)");
    try {
        test::await(keyring()->remove(StoreStorage::kKeyEntry));
    } catch (const std::exception&) {
    }
    platform::Platform::clear();
    keyring().reset();
    return status;
}

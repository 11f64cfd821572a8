// The preferences store's writes in a burst past its log's bound, on SQLite in a temporary folder:
// 200 writes of a 1 MB value (an offline card copy) with the log bounded at 16 MB, while a second
// connection (another instance of the program) holds a read open, so the log cannot be started
// again. The worst single write is reported beside the median write of the same burst, which is
// the floor: a write that met the bound costs no more than one that did not. Goal: the worst write
// under 100 ms.
#include "app/platform/desktop_services.h"
#include "bench/bench_summary.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <vector>

using namespace pelvora;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kWrites = 200;
constexpr qint64 kLogLimit = 16 * 1024 * 1024;

double millis(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

void BM_WriteBurstWithReader(benchmark::State& state)
{
    for (auto _ : state) {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        const QString file = dir.filePath("pelvora.sqlite");
        std::vector<double> writes;
        {
            platform::SqlitePreferences preferences(file);
            preferences.setLogLimitForTesting(kLogLimit);
            preferences.setString("offline_cards_cache_u1", QString(1'000'000, QChar('s')));
            {
                // The other instance: a read left open keeps the log's first frames in use.
                QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reader"));
                reader.setDatabaseName(file);
                if (!reader.open())
                    throw std::runtime_error("the reader did not open");
                QSqlQuery(reader).exec(QStringLiteral("BEGIN"));
                QSqlQuery read(reader);
                read.exec(QStringLiteral("SELECT key FROM preferences"));
                read.next();
                for (int i = 0; i < kWrites; ++i) {
                    const QString value(1'000'000, QChar('a' + i % 26));
                    const auto start = SteadyClock::now();
                    preferences.setString(QStringLiteral("offline_cards_cache_u%1").arg(1 + i % 2), value);
                    writes.push_back(millis(SteadyClock::now() - start));
                }
                read.finish();
                QSqlQuery(reader).exec(QStringLiteral("ROLLBACK"));
                reader.close();
            }
            QSqlDatabase::removeDatabase(QStringLiteral("reader"));
        }
        std::sort(writes.begin(), writes.end());
        state.counters["worst_ms"] = writes.back();
        state.counters["median_ms"] = writes[writes.size() / 2];
    }
}
BENCHMARK(BM_WriteBurstWithReader)->Iterations(1)->Unit(benchmark::kMillisecond);

void printSummary(const bench::SummaryReporter& reporter)
{
    if (const auto run = reporter.find("BM_WriteBurstWithReader")) {
        std::printf("BM_WriteBurstWithReader: worst write %.1f ms (goal < 100), median write %.1f ms, "
                    "ratio %.1f\n",
                    run->counter("worst_ms"), run->counter("median_ms"),
                    run->counter("worst_ms") / run->counter("median_ms"));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv, printSummary);
}

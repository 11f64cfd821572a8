// A million text lookups with two parameters, as a busy list screen does them: hash lookups in
// both tables, the Arabic checks and two placeholder replacements each. Goal: under 0.5 s.
#include "app/core/app_localizer.h"
#include "bench/bench_summary.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace pelvora;

namespace {

constexpr int lookups = 1'000'000;
// "Showing: {shown} • Total: {total}"
const QString key = QStringLiteral("screens_admin_customers_screen.043");

void runLookups(benchmark::State& state, QLocale locale)
{
    const AppLocalizer localizer(std::move(locale));
    const TextParams params = {{QStringLiteral("shown"), QStringLiteral("20")},
                               {QStringLiteral("total"), QStringLiteral("1250")}};
    qsizetype length = 0;
    for (auto _ : state) {
        for (int i = 0; i < lookups; ++i)
            length += localizer.tr(key, std::nullopt, params).size();
    }
    benchmark::DoNotOptimize(length);
    state.counters["lookups/s"] =
        benchmark::Counter(static_cast<double>(lookups) * static_cast<double>(state.iterations()),
                           benchmark::Counter::kIsRate);
}

void BM_TrMillionArabic(benchmark::State& state)
{
    runLookups(state, QLocale(QLocale::Arabic));
}

void BM_TrMillionEnglish(benchmark::State& state)
{
    runLookups(state, QLocale(QLocale::English));
}

BENCHMARK(BM_TrMillionArabic)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TrMillionEnglish)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Load the tables before timing: that happens once per process.
    (void)TextTables::builtIn();
    return bench::runBenchmarks(argc, argv);
}

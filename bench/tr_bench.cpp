// A million text lookups with two parameters, as a busy list screen does them: hash lookups in
// both tables, the Arabic checks and two placeholder replacements each. Goal: under 0.5 s.
// Beside them, in turn within each iteration, the least such a lookup costs: one QHash lookup in
// the same table and the two replacements on the same text.
#include "app/core/app_localizer.h"
#include "bench/bench_summary.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace pelvora;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int lookups = 1'000'000;
// Both sides take turns this many lookups at a time, so a machine busy with other work slows both alike.
constexpr int kRound = 100'000;
// "Showing: {shown} • Total: {total}"
const QString key = QStringLiteral("screens_admin_customers_screen.043");

using bench::millis;

void runLookups(benchmark::State& state, QLocale locale)
{
    const AppLocalizer localizer(std::move(locale));
    const TextTable& table = localizer.isArabic() ? TextTables::builtIn().arabic : TextTables::builtIn().english;
    const TextParams params = {{QStringLiteral("shown"), QStringLiteral("20")},
                               {QStringLiteral("total"), QStringLiteral("1250")}};
    const QString shown = QStringLiteral("{shown}");
    const QString total = QStringLiteral("{total}");
    qsizetype length = 0;
    bench::IterationTimes trTimes, bareTimes;
    SteadyClock::duration trTotal{};
    for (auto _ : state) {
        SteadyClock::duration tr{}, bare{};
        for (int done = 0; done < lookups; done += kRound) {
            const auto a = SteadyClock::now();
            for (int i = 0; i < kRound; ++i)
                length += localizer.tr(key, std::nullopt, params).size();
            const auto b = SteadyClock::now();
            for (int i = 0; i < kRound; ++i) {
                QString value = table.value(key);
                value.replace(shown, params[0].second);
                value.replace(total, params[1].second);
                length += value.size();
            }
            const auto c = SteadyClock::now();
            tr += b - a;
            bare += c - b;
        }
        trTotal += tr;
        trTimes.add(millis(tr));
        bareTimes.add(millis(bare));
        state.SetIterationTime(std::chrono::duration<double>(tr).count());
    }
    benchmark::DoNotOptimize(length);
    state.counters["lookups/s"] = static_cast<double>(lookups) * static_cast<double>(state.iterations())
                                  / std::chrono::duration<double>(trTotal).count();
    trTimes.report(state, "tr");
    bareTimes.report(state, "bare");
}

void BM_TrMillionArabic(benchmark::State& state)
{
    runLookups(state, QLocale(QLocale::Arabic));
}

void BM_TrMillionEnglish(benchmark::State& state)
{
    runLookups(state, QLocale(QLocale::English));
}

BENCHMARK(BM_TrMillionArabic)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TrMillionEnglish)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void printSummary(const bench::SummaryReporter& reporter)
{
    const std::pair<const char*, const char*> runs[] = {{"BM_TrMillionArabic", "Arabic"}, {"BM_TrMillionEnglish", "English"}};
    for (const auto& [name, language] : runs) {
        const auto run = reporter.find(name);
        if (!run)
            continue;
        const double bare = run->counter("bare_median_ms");
        std::printf("%s, a million lookups: median %.1f ms, worst %.1f ms, mean %.1f ms (goal < 500 ms)\n", language,
                    run->counter("tr_median_ms"), run->counter("tr_worst_ms"), run->realTime);
        bench::goal(run->counter("tr_median_ms") < 500, std::string(language) + ": a million lookups under 500 ms, median");
        std::printf("  bare QHash lookup + two replacements: median %.1f ms, worst %.1f ms; ratio of medians %.2f\n",
                    bare, run->counter("bare_worst_ms"), bench::ratio(run->counter("tr_median_ms"), bare));
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Load the tables before timing: that happens once per process.
    (void)TextTables::builtIn();
    return bench::runBenchmarks(argc, argv, printSummary);
}

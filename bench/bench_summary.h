#pragma once

// The figures a benchmark program prints at its end. With --benchmark_repetitions a benchmark
// reports every repetition and then its mean, median, standard deviation and coefficient of
// variation, all under the same function name: the summary takes the median, never whichever of
// those came last. Without repetitions it takes the one run.
#include <QtGlobal>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <time.h>
#include <unistd.h>

namespace pelvora::bench {

using SteadyClock = std::chrono::steady_clock;

inline double millis(SteadyClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// `figure` as a multiple of `baseline`; 0 when the baseline has no figure.
inline double ratio(double figure, double baseline) { return baseline > 0 ? figure / baseline : 0.0; }

// Prints whether a goal is met, on a line of its own: scripts/bench lists the lines of the goals
// missed at its end, and ends non-zero when there is one.
inline void goal(bool met, const std::string& what)
{
    std::printf("%s: %s\n", met ? "goal met" : "GOAL MISSED", what.c_str());
}

// The same, with the figure and its bound in the line: met when `figure` is at most `bound`.
inline void goalAtMost(double figure, double bound, const std::string& what)
{
    char text[64];
    std::snprintf(text, sizeof text, " %.2f (goal <= %.2f)", figure, bound);
    goal(figure > 0 && figure <= bound, what + text);
}

// The processor time of the calling thread: what a step cost apart from its waits (on the disk,
// on another thread).
inline double threadCpuMillis()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// The time of each iteration of one timed step, for its median and its worst: a mean hides the one
// iteration that waited on the disk or on another thread, and is moved by it.
class IterationTimes {
public:
    void add(double millis) { times.push_back(millis); }
    bool empty() const { return times.empty(); }
    // The middle time (the mean of the two middle ones for an even count); 0 when none was added.
    double median() const
    {
        if (times.empty())
            return 0;
        std::vector<double> sorted = times;
        std::sort(sorted.begin(), sorted.end());
        const std::size_t half = sorted.size() / 2;
        return sorted.size() % 2 == 1 ? sorted[half] : (sorted[half - 1] + sorted[half]) / 2;
    }
    double worst() const { return times.empty() ? 0 : *std::max_element(times.begin(), times.end()); }
    // `<name>_median_ms` and `<name>_worst_ms` on the benchmark's counters.
    void report(benchmark::State& state, const std::string& name) const
    {
        state.counters[name + "_median_ms"] = median();
        state.counters[name + "_worst_ms"] = worst();
    }

private:
    std::vector<double> times;
};

class SummaryReporter : public benchmark::ConsoleReporter {
public:
    using ConsoleReporter::ConsoleReporter;

    struct Result {
        double realTime = 0; // in the benchmark's own time unit
        double cpuTime = 0;  // of the benchmark's thread, same unit
        std::map<std::string, double> counters;

        double counter(const std::string& name) const
        {
            const auto it = counters.find(name);
            return it == counters.end() ? 0 : it->second;
        }
    };

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred) {
                failed.push_back(nameOf(run) + ": " + run.error_message);
                continue;
            }
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (run.run_type == Run::RT_Aggregate && !median)
                continue;
            const std::string key = nameOf(run);
            // A median always wins; of plain runs, a repetition never replaces the median.
            if (!median && medians.count(key))
                continue;
            Result result;
            result.realTime = run.GetAdjustedRealTime();
            result.cpuTime = run.GetAdjustedCPUTime();
            for (const auto& [name, counter] : run.counters)
                result.counters[name] = counter.value;
            results[key] = std::move(result);
            if (median)
                medians[key] = true;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    // By function name, with the argument when there is one: "PairedRatio", "BM_Redeem/1000".
    std::optional<Result> find(const std::string& name) const
    {
        const auto it = results.find(name);
        if (it == results.end())
            return std::nullopt;
        return it->second;
    }

    // The runs that ended in an error, each with its reason.
    const std::vector<std::string>& failures() const { return failed; }

private:
    static std::string nameOf(const Run& run)
    {
        return run.run_name.args.empty() ? run.run_name.function_name
                                         : run.run_name.function_name + "/" + run.run_name.args;
    }

    std::map<std::string, Result> results;
    std::map<std::string, bool> medians;
    std::vector<std::string> failed;
};

// The lines' colours as --benchmark_color (or BENCHMARK_COLOR) asks, which the library applies
// only to the reporter it makes itself: "auto" colours the lines for a terminal alone; the counters
// stay in columns.
inline benchmark::ConsoleReporter::OutputOptions outputOptions(int argc, char** argv)
{
    const char* fromEnvironment = std::getenv("BENCHMARK_COLOR");
    std::string color = fromEnvironment ? fromEnvironment : "auto";
    const std::string flag = "--benchmark_color=";
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]).substr(0, flag.size()) == flag)
            color = argv[i] + flag.size();
    }
    std::transform(color.begin(), color.end(), color.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    const char* term = std::getenv("TERM");
    const bool colored = color == "auto" ? isatty(fileno(stdout)) && term && std::string_view(term) != "dumb"
                                         : !(color == "false" || color == "no" || color == "off" || color == "0"
                                             || color == "f" || color == "n");
    return colored ? benchmark::ConsoleReporter::OO_ColorTabular : benchmark::ConsoleReporter::OO_Tabular;
}

// Runs the benchmarks the command line names, then `summary` with what they reported; 1 when a run
// threw (with `hint` after its reason) or ended in an error, or the command line holds an argument
// no benchmark knows, else 0. Every benchmark program ends through here, so scripts/bench can tell
// a failed one.
template <typename Summary>
int runBenchmarks(int& argc, char** argv, Summary summary, const char* hint = "")
{
    // Read before the library takes its own flags out of the command line.
    const benchmark::ConsoleReporter::OutputOptions options = outputOptions(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    SummaryReporter reporter(options);
    int status = 0;
    try {
        benchmark::RunSpecifiedBenchmarks(&reporter);
        summary(reporter);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "benchmark failed: %s%s\n", error.what(), hint);
        status = 1;
    }
    for (const std::string& failure : reporter.failures()) {
        std::fprintf(stderr, "benchmark failed: %s%s\n", failure.c_str(), hint);
        status = 1;
    }
    benchmark::Shutdown();
    return status;
}

// A benchmark that draws does so offscreen, unless its runner names a platform (a real display).
inline void drawOffscreenUnlessAsked()
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The same for a program whose benchmarks print nothing beyond their own lines.
inline int runBenchmarks(int& argc, char** argv)
{
    return runBenchmarks(argc, argv, [](const SummaryReporter&) {});
}

} // namespace pelvora::bench

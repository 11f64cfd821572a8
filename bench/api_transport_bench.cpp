// Sequential GETs to the fake service through ApiService (headers, the session-refreshing client,
// charset decoding, the error map) against the same GETs through a bare QNetworkAccessManager, in
// one run. Goal: the ApiService time per request at most 1.2 times the bare one.
#include "app/api/api_service.h"
#include "app/core/foundation_testing.h"

#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "bench/bench_summary.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace pelvora;

namespace {

test::FakeService* service = nullptr;

constexpr int kRequests = 1000;

void bareGet(QNetworkAccessManager& manager, const QNetworkRequest& request)
{
    QNetworkReply* reply = manager.get(request);
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    benchmark::DoNotOptimize(reply->readAll());
    reply->deleteLater();
}

// Both sides in turn, a few requests at a time within each iteration, so a machine busy with
// other work slows both alike and their ratio means something. Each request is timed on its own:
// a request is what the user waits for.
void BM_PairedRequests(benchmark::State& state)
{
    using Clock = std::chrono::steady_clock;
    constexpr int kBatch = 50;
    QNetworkAccessManager manager;
    QNetworkRequest request(service->url("/ping"));
    request.setRawHeader("Accept", "application/json");
    ApiService api;
    Clock::duration bare{}, client{};
    bench::IterationTimes bareTimes, clientTimes;
    const auto millis = [](Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); };
    for (auto _ : state) {
        const auto start = Clock::now();
        Clock::duration iterationBare{}, iterationClient{};
        for (int done = 0; done < kRequests; done += kBatch) {
            for (int i = 0; i < kBatch; ++i) {
                const auto a = Clock::now();
                bareGet(manager, request);
                const auto took = Clock::now() - a;
                iterationBare += took;
                bareTimes.add(millis(took));
            }
            for (int i = 0; i < kBatch; ++i) {
                const auto a = Clock::now();
                benchmark::DoNotOptimize(test::await(api.getObject(QStringLiteral("ping"))));
                const auto took = Clock::now() - a;
                iterationClient += took;
                clientTimes.add(millis(took));
            }
        }
        bare += iterationBare;
        client += iterationClient;
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    const double requests = double(state.iterations()) * kRequests;
    state.counters["bare_us"] = std::chrono::duration<double, std::micro>(bare).count() / requests;
    state.counters["api_us"] = std::chrono::duration<double, std::micro>(client).count() / requests;
    state.counters["ratio"] = double(client.count()) / double(bare.count());
    bareTimes.report(state, "bare");
    clientTimes.report(state, "api");
}

BENCHMARK(BM_PairedRequests)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void printSummary(const bench::SummaryReporter& reporter)
{
    const auto paired = reporter.find("BM_PairedRequests");
    if (!paired)
        return;
    std::printf("per request: ApiService %.1f us, bare QNetworkAccessManager %.1f us, ratio %.2f (goal <= 1.20)\n",
                paired->counter("api_us"), paired->counter("bare_us"), paired->counter("ratio"));
    bench::goalAtMost(paired->counter("ratio"), 1.20, "a request through ApiService beside a bare one, ratio");
    // The counters are in milliseconds; a request takes microseconds.
    const double bareMedian = paired->counter("bare_median_ms");
    std::printf("  ApiService median %.1f us, worst %.1f us; bare median %.1f us, worst %.1f us; ratio of medians %.2f\n",
                paired->counter("api_median_ms") * 1000, paired->counter("api_worst_ms") * 1000, bareMedian * 1000,
                paired->counter("bare_worst_ms") * 1000, bench::ratio(paired->counter("api_median_ms"), bareMedian));
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const test::FakePlatform fakes = test::installFakePlatform();
    test::FakeService fake;
    fake.start();
    fake.on("GET", "/ping", test::FakeResponse::json({{"ok", true}, {"name", "مرحبا"}}));
    service = &fake;
    testonly::setApiBaseUrl(fake.baseUrl().toString());
    const int status = bench::runBenchmarks(argc, argv, printSummary);
    service = nullptr;
    return status;
}

// Sequential GETs to the fake service through ApiService (headers, the session-refreshing client,
// charset decoding, the error map) against the same GETs through a bare QNetworkAccessManager.
// Goal: the ApiService time per request at most 1.2 times the bare one.
#include "app/api/api_service.h"
#include "app/core/foundation_testing.h"

#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"

#include <QApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <benchmark/benchmark.h>

using namespace pelvora;

namespace {

test::FakeService* service = nullptr;

void BM_BareNetworkAccessManager(benchmark::State& state)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(service->url("/ping"));
    request.setRawHeader("Accept", "application/json");
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            QNetworkReply* reply = manager.get(request);
            QEventLoop loop;
            QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
            loop.exec();
            benchmark::DoNotOptimize(reply->readAll());
            reply->deleteLater();
        }
    }
}

void BM_ApiService(benchmark::State& state)
{
    ApiService api;
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i)
            benchmark::DoNotOptimize(test::await(api.getObject(QStringLiteral("ping"))));
    }
}

BENCHMARK(BM_BareNetworkAccessManager)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ApiService)->Unit(benchmark::kMillisecond)->Iterations(3);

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
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    service = nullptr;
    return 0;
}

// A merchant's offline shift and its synchronisation: 500 redeems queued one by one (every write
// of the queue encrypted again, the limits raised so all of them fit), then the whole queue sent to
// the fake service and its 500 answers applied. Goal: under 2 s for the lot.
#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/offline_redeem_sync.h"
#include "app/base/clock.h"
#include "app/core/foundation_testing.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

#include <optional>
#include <stdexcept>

using namespace pelvora;

namespace {

constexpr int kRedeems = 500;
const QString kUser = QStringLiteral("u1");

QString barcodeOf(int i) { return QString::number(4716000000000000LL + i * 7919LL); }

VirtualCard cardOf(int i)
{
    VirtualCard card;
    card.id = QString::number(100000 + i);
    card.barcode = barcodeOf(i);
    card.value = 5.0 + (i % 40) * 2.5;
    card.visibilityScope = QStringLiteral("restricted");
    card.ownerId = kUser;
    card.ownerUsername = QStringLiteral("merchant");
    card.issuedById = QStringLiteral("7");
    card.issuedByUsername = QStringLiteral("issuer");
    return card;
}

Json entryOf(const VirtualCard& card)
{
    OfflineRedeemQueueEntry entry;
    entry.barcode = card.barcode;
    entry.cardId = card.id;
    entry.value = card.value;
    entry.sourceOwnerId = card.ownerId;
    entry.sourceOwnerUsername = card.ownerUsername;
    entry.sourceIssuedById = card.issuedById;
    entry.sourceIssuedByUsername = card.issuedByUsername;
    entry.customerName = QStringLiteral("متجر الاختبار");
    entry.offlineCardOwnerName = QStringLiteral("أحمد - بطاقة ") + card.id;
    entry.queuedAt = QString::fromStdString(isoLocal(Clock::now()));
    return entry.toJson();
}

// Every item accepted.
test::FakeResponse acceptAll(const test::FakeRequest& request)
{
    const Json body = request.json();
    Json results = Json::array();
    for (const Json& item : body["items"])
        results.push_back(Json{{"barcode", item["barcode"]}, {"ok", true}, {"message", "ok"}});
    return test::FakeResponse::json({{"results", results}, {"balance", 1000.0}});
}

void prepare(test::FakePlatform& fakes)
{
    fakes = test::installFakePlatform();
    SessionStore::resetMemoryForTesting();
    const Json session = {{"token", "t1"}, {"user", {{"id", "u1"}, {"username", "merchant"}}}};
    test::await(SessionStore::saveAuthPayload(session, SessionStore::sessionEpoch()));
    const OfflineCardService store;
    test::await(store.updateOfflineSettings(kUser, Json{{"maxPendingAmount", 1e9}, {"maxPendingCount", 10000}}));
}

QCoro::Task<void> enqueueAll(QList<VirtualCard> cards)
{
    const OfflineCardService store;
    for (const VirtualCard& card : cards)
        co_await store.enqueueRedeem(kUser, entryOf(card));
}

// The offline redeem as the scan screen makes it: check the limits, queue, mark the copy.
QCoro::Task<void> redeemAll(QList<VirtualCard> cards)
{
    const OfflineCardService store;
    for (const VirtualCard& card : cards) {
        const std::optional<QString> refusal = co_await store.validateCanQueueRedeem(kUser, card.value);
        if (refusal)
            throw std::runtime_error("limit reached");
        co_await store.enqueueRedeem(kUser, entryOf(card));
        co_await store.markCardUsed(card.barcode, QStringLiteral("merchant"), QStringLiteral("merchant"), kUser);
    }
}

QCoro::Task<void> synchronise()
{
    const OfflineCardService store;
    const Json queue = co_await store.getRedeemQueue(kUser);
    const OfflineRedeemSyncResult result = co_await syncOfflineRedeemQueue(ApiService(), kUser, queue);
    if (result.acceptedBarcodes.size() != kRedeems)
        throw std::runtime_error("not every redeem was accepted: " + std::to_string(result.acceptedBarcodes.size()) + " of " + std::to_string(queue.size()) + " " + json::compact(result.answer).substr(0, 300));
    const Json left = co_await store.getRedeemQueue(kUser);
    if (!left.empty())
        throw std::runtime_error("the queue was not drained");
}

QList<VirtualCard> cards()
{
    QList<VirtualCard> list;
    for (int i = 0; i < kRedeems; ++i)
        list.append(cardOf(i));
    return list;
}

// The measure: 500 enqueues and one synchronisation.
void BM_Enqueue500AndSync(benchmark::State& state)
{
    const QList<VirtualCard> all = cards();
    test::FakePlatform fakes;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(fakes);
        state.ResumeTiming();
        test::await(enqueueAll(all));
        test::await(synchronise());
    }
}

// The same with the whole scan-screen path per redeem and a copy of 500 cards marked used one by one.
void BM_Redeem500WithCopyAndSync(benchmark::State& state)
{
    const QList<VirtualCard> all = cards();
    test::FakePlatform fakes;
    for (auto _ : state) {
        state.PauseTiming();
        prepare(fakes);
        test::await(OfflineCardService().cacheCards(all, kUser));
        state.ResumeTiming();
        test::await(redeemAll(all));
        test::await(synchronise());
    }
}

BENCHMARK(BM_Enqueue500AndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_Redeem500WithCopyAndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    test::FakeService service;
    service.start();
    service.on("POST", "/cards/offline-redeem", test::FakeService::Handler(acceptAll));
    service.on("POST", "/app/report-crash", test::FakeResponse::json(Json::object()));
    testonly::setApiBaseUrl(service.baseUrl().toString());

    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

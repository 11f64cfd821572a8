// The preferences store's writes in a burst of offline redeems, as the program makes them: on
// SQLite in a folder of its own with the program's bound of the log (256 MiB), 200 redeems over a
// 10,000-card copy, each writing the queue (one entry more) and the copy, both sealed envelopes of
// the sizes the program writes (the copy about 8 MB), while another instance of the program reads
// the copy in a loop on a thread of its own. Each write is timed alone; sealing the next values
// falls between the writes, as in a redeem. The worst single write is reported beside the median
// copy write of the same burst, which is the floor: a write that met a copy of the log into the file
// costs no more than one that did not. Goal: the worst write under 100 ms, the log within its bound.
#include "app/api/virtual_card.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/base/clock.h"
#include "app/base/crypto.h"
#include "app/base/json.h"
#include "app/platform/desktop_services.h"
#include "bench/bench_summary.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

using namespace pelvora;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kRedeems = 200;
constexpr int kCards = 10'000;
const QString kCopyKey = QStringLiteral("offline_cards_cache_u1");
const QString kQueueKey = QStringLiteral("offline_redeem_queue_u1");

using bench::millis;

// The compact text of a 10,000-card copy as the offline store keeps it.
std::string copyText()
{
    Json list = Json::array();
    for (int i = 0; i < kCards; ++i) {
        VirtualCard card;
        card.id = QString::number(100000 + i);
        card.barcode = QString::number(4716000000000000LL + i * 7919LL);
        card.value = 5.0 + (i % 40) * 2.5;
        card.visibilityScope = QStringLiteral("restricted");
        card.ownerId = QStringLiteral("u1");
        card.ownerUsername = QStringLiteral("merchant");
        card.issuedById = QStringLiteral("7");
        card.issuedByUsername = QStringLiteral("issuer");
        card.createdAt = DateTime{Clock::now(), false};
        list.push_back(card.toMap());
    }
    return json::compact(list);
}

// The queue of `count` entries as the offline store keeps it.
std::string queueText(int count)
{
    Json list = Json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(Json{{"barcode", std::to_string(4716000000000000LL + i * 7919LL)},
                            {"cardId", std::to_string(100000 + i)},
                            {"value", 5.0 + (i % 40) * 2.5},
                            {"customerName", "متجر الاختبار"},
                            {"offlineCardOwnerName", "أحمد - بطاقة " + std::to_string(100000 + i)},
                            {"queuedAt", "2026-12-28T10:00:00.000"},
                            {"queueId", "0b7c2f9e-4a51-4d1e-9d7e-" + std::to_string(100000000000LL + i)}});
    return json::compact(list);
}

QByteArray sealed(const std::string& plain, const QByteArray& key)
{
    return EncryptedValueEnvelope::sealToBytes(QByteArrayView(plain.data(), qsizetype(plain.size())), key, true);
}

// Another instance of the program on the same file, reading the copy over and over on a thread of
// its own, as a second window or process does while the first one redeems.
class LoopingReader {
public:
    explicit LoopingReader(const QString& file)
        : thread([this, file] { run(file); })
    {
        while (!started.load())
            std::this_thread::yield();
    }
    ~LoopingReader()
    {
        stop = true;
        thread.join();
    }
    int readsMade() const { return reads.load(); }

private:
    void run(const QString& file)
    {
        platform::SqlitePreferences other(file);
        started = true;
        while (!stop) {
            benchmark::DoNotOptimize(other.getString(kCopyKey));
            ++reads;
        }
    }

    std::atomic<bool> started{false};
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread thread;
};

void BM_RedeemWritesBesideALoopingReader(benchmark::State& state)
{
    const std::string copy = copyText();
    const QByteArray key = crypto::randomBytes(crypto::kAesKeySize);
    for (auto _ : state) {
        QTemporaryDir dir;
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        const QString file = dir.filePath("pelvora.sqlite");
        const QString log = file + QStringLiteral("-wal");
        bench::IterationTimes all, copies;
        int slowWrites = 0;
        qint64 largestLog = 0;
        std::uint64_t fullCopies = 0;
        int reads = 0;
        qint64 copyBytes = 0;
        {
            platform::SqlitePreferences preferences(file);
            preferences.setUtf8Versioned(kCopyKey, sealed(copy, key));
            const std::uint64_t copiesBefore = preferences.fullCopiesTriedForTesting();
            {
                const LoopingReader reader(file);
                for (int i = 0; i < kRedeems; ++i) {
                    const QByteArray queue = sealed(queueText(i + 1), key);
                    const QByteArray list = sealed(copy, key);
                    copyBytes = list.size();
                    auto start = SteadyClock::now();
                    preferences.setUtf8Versioned(kQueueKey, queue);
                    const double queueWrite = millis(SteadyClock::now() - start);
                    largestLog = std::max(largestLog, QFileInfo(log).size());
                    start = SteadyClock::now();
                    preferences.setUtf8Versioned(kCopyKey, list);
                    const double copyWrite = millis(SteadyClock::now() - start);
                    largestLog = std::max(largestLog, QFileInfo(log).size());
                    for (const double write : {queueWrite, copyWrite}) {
                        all.add(write);
                        slowWrites += write > 100 ? 1 : 0;
                    }
                    copies.add(copyWrite);
                }
                reads = reader.readsMade();
            }
            fullCopies = preferences.fullCopiesTriedForTesting() - copiesBefore;
        }
        state.counters["worst_ms"] = all.worst();
        state.counters["median_copy_ms"] = copies.median();
        state.counters["writes_over_100ms"] = double(slowWrites);
        state.counters["largest_log_MB"] = double(largestLog) / (1024 * 1024);
        state.counters["full_copies"] = double(fullCopies);
        state.counters["reads"] = reads;
        state.counters["copy_MB"] = double(copyBytes) / (1024 * 1024);
    }
}
BENCHMARK(BM_RedeemWritesBesideALoopingReader)->Iterations(1)->Unit(benchmark::kMillisecond);

void printSummary(const bench::SummaryReporter& reporter)
{
    if (const auto run = reporter.find("BM_RedeemWritesBesideALoopingReader")) {
        std::printf("%d redeems at %d cards (copy %.1f MB sealed) beside a reader in a loop (%.0f reads): worst write "
                    "%.1f ms (goal < 100), median copy write %.1f ms, ratio %.1f; %.0f writes over 100 ms; largest log "
                    "%.0f MB, bound 256 MB; %.0f full copies of the log\n",
                    kRedeems, kCards, run->counter("copy_MB"), run->counter("reads"), run->counter("worst_ms"),
                    run->counter("median_copy_ms"), run->counter("worst_ms") / run->counter("median_copy_ms"),
                    run->counter("writes_over_100ms"), run->counter("largest_log_MB"), run->counter("full_copies"));
        bench::goal(run->counter("worst_ms") < 100, "the worst write of a burst beside a looping reader under 100 ms");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv, printSummary);
}

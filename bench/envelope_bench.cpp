// Sealing and opening a large offline snapshot through the envelope, against the least any
// implementation must do: dump the JSON, AES-256-GCM it with OpenSSL, write the stored text with
// its byte fields in base64 (OpenSSL's), as bytes with no text between, and back. The envelope's key and its stamp are on the
// program's own backends: the session keyring (under a service name of its own, emptied at the
// end) and the SQLite preferences in a temporary folder.
#include "app/auth/encrypted_value_envelope.h"
#include "app/base/crypto.h"
#include "app/platform/desktop_services.h"
#include "app/platform/platform.h"
#include "bench/bench_summary.h"
#include "plugins/secure_storage/secure_storage_service.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

using namespace pelvora;

namespace {

// About 1 MB of compact JSON shaped like the offline card cache.
const Json& snapshot()
{
    // Kept for the whole run, so the envelope and the raw side work on the same value.
    static const Json cards = [] {
        Json list = Json::array();
        const char* types[] = {"standard", "delivery", "single_use", "subscription"};
        int i = 0;
        // The size is checked after every batch of 100 cards, because each check dumps the whole
        // list. The list therefore ends with a multiple of 100 cards and at least 1,000,000 bytes.
        while (list.dump().size() < 1'000'000) {
            // `i` runs on across the batches while `k` starts again, so ids and barcodes stay
            // distinct: the third batch starts with id 100200.
            for (int k = 0; k < 100; ++k, ++i) {
                // Every fifth card is used and has a customer name and a time of use; the others
                // hold null in both. Card 5, for example, has id 100005, barcode 4716000000039595,
                // value 17.5, type "delivery" and status "used".
                list.push_back({
                    {"id", 100000 + i},
                    {"barcode", std::to_string(4716000000000000LL + i * 7919LL)},
                    {"value", 5.0 + (i % 40) * 2.5},
                    {"issueCost", 0.25 * (i % 8)},
                    {"cardType", types[i % 4]},
                    {"status", i % 5 == 0 ? "used" : "active"},
                    {"visibilityScope", i % 3 == 0 ? "restricted" : "public"},
                    {"ownerId", "u-" + std::to_string(i % 17)},
                    {"ownerUsername", "merchant" + std::to_string(i % 17)},
                    {"allowedUserIds", Json::array({"u-3", "u-" + std::to_string(i % 11)})},
                    {"issuedByUsername", "مدير الفرع"},
                    {"customerName", i % 5 == 0 ? Json("عميل رقم " + std::to_string(i)) : Json(nullptr)},
                    {"createdAt", "2024-05-17T10:21:33.125"},
                    {"usedAt", i % 5 == 0 ? Json("2024-06-02T18:04:11.500") : Json(nullptr)},
                });
            }
        }
        return list;
    }();
    return cards;
}

// 32 bytes are the 256 bits the cipher takes. The key is made once for the process, since
// `rawOpen` must use the one `rawSeal` used; the envelope's own key plays no part here.
const QByteArray& rawKey()
{
    static const QByteArray key = crypto::randomBytes(32);
    return key;
}

// What one sealing yields: a 12-byte nonce, a cipher text exactly as long as the plain text, and a
// 16-byte tag. `rawOpen` needs all three.
struct RawSealed {
    QByteArray nonce;
    QByteArray cipherText;
    QByteArray tag;
};

// GCM adds no padding, so the output buffer has the size of the input. Each call draws a fresh
// nonce, because GCM must not meet the same nonce twice under one key. Its 12 bytes are OpenSSL's
// default length for GCM, so no length has to be set.
RawSealed rawSeal(const std::string& plain)
{
    RawSealed out{crypto::randomBytes(12), QByteArray(qsizetype(plain.size()), Qt::Uninitialized),
                  QByteArray(16, Qt::Uninitialized)};
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    EVP_EncryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(rawKey().data()),
                       reinterpret_cast<const unsigned char*>(out.nonce.data()));
    EVP_EncryptUpdate(ctx, reinterpret_cast<unsigned char*>(out.cipherText.data()), &length,
                      reinterpret_cast<const unsigned char*>(plain.data()), int(plain.size()));
    // GCM has no last block to write, hence the null output. The call is still needed: the tag can
    // be read only after it.
    EVP_EncryptFinal_ex(ctx, nullptr, &length);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_GET_TAG, 16, out.tag.data());
    EVP_CIPHER_CTX_free(ctx);
    return out;
}

// Gives the plain text back, or an empty array when the tag does not match the cipher text, nonce
// and key.
QByteArray rawOpen(const RawSealed& sealed)
{
    QByteArray plain(sealed.cipherText.size(), Qt::Uninitialized);
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    int length = 0;
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, reinterpret_cast<const unsigned char*>(rawKey().data()),
                       reinterpret_cast<const unsigned char*>(sealed.nonce.data()));
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &length,
                      reinterpret_cast<const unsigned char*>(sealed.cipherText.data()), int(sealed.cipherText.size()));
    // The expected tag has to be in the context before the final call, which is where it is
    // compared.
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, 16, const_cast<char*>(sealed.tag.data()));
    // The update has already written decrypted bytes by now, so they are dropped when the tag does
    // not match.
    if (EVP_DecryptFinal_ex(ctx, nullptr, &length) != 1)
        plain.clear();
    EVP_CIPHER_CTX_free(ctx);
    return plain;
}

// Base64 turns each started group of 3 bytes into 4 characters, and `EVP_EncodeBlock` writes a
// closing NUL as well, hence the extra byte. The 16-byte tag needs 24 characters plus that NUL;
// the returned length leaves the NUL out, and truncating to it removes it.
QByteArray rawBase64(const QByteArray& bytes)
{
    QByteArray text(4 * ((bytes.size() + 2) / 3) + 1, Qt::Uninitialized);
    const int length = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
    text.truncate(length);
    return text;
}

// The reverse of `rawBase64`, with 3 bytes for every 4 characters. The tag's 24 characters decode
// to 18 bytes, and its "==" takes 2 off to leave 16. The nonce's 16 characters have no padding and
// give 12.
QByteArray rawUnbase64(QByteArrayView text)
{
    QByteArray bytes(3 * (text.size() / 4) + 3, Qt::Uninitialized);
    const int length = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data()),
                                       reinterpret_cast<const unsigned char*>(text.data()), int(text.size()));
    // A negative length means the text was not valid base64; the caller then gets an empty field.
    if (length < 0)
        return {};
    // EVP_DecodeBlock counts the padding as bytes.
    const int padding = int(text.endsWith("==") ? 2 : text.endsWith('=') ? 1 : 0);
    bytes.truncate(length - padding);
    return bytes;
}

// The text as it is stored, as its bytes (no UTF-16 copy between): the compact JSON object, its
// byte fields in base64.
QByteArray rawText(const RawSealed& sealed)
{
    const QByteArray nonce = rawBase64(sealed.nonce);
    const QByteArray cipherText = rawBase64(sealed.cipherText);
    const QByteArray tag = rawBase64(sealed.tag);
    QByteArray text;
    // The fixed characters of the object come to 63, so 80 covers them and the appends below need
    // no second allocation of a text of this size.
    text.reserve(80 + nonce.size() + cipherText.size() + tag.size());
    text.append("{\"v\":1,\"alg\":\"AES-256-GCM\",\"nonce\":\"").append(nonce);
    text.append("\",\"cipherText\":\"").append(cipherText);
    text.append("\",\"mac\":\"").append(tag).append("\"}");
    return text;
}

// The fields back from the stored text, found by their names.
RawSealed rawFields(const QByteArray& text)
{
    // Each name is passed with its colon and the opening quote of its value, so the value starts
    // right after the match. Base64 contains no quote, so the next one ends it without any JSON
    // parsing. A name that is not found gives an empty field.
    const auto field = [&](QByteArrayView name) {
        const qsizetype start = text.indexOf(name);
        if (start < 0)
            return QByteArray();
        const qsizetype from = start + name.size();
        return rawUnbase64(QByteArrayView(text).sliced(from, text.indexOf('"', from) - from));
    };
    // These strings must match what `rawText` writes, character for character, including the
    // absence of spaces.
    return RawSealed{field("\"nonce\":\""), field("\"cipherText\":\""), field("\"mac\":\"")};
}

// The entry the codec is given for its key; `main` removes the same entry at the end.
const QString codecEntry = QStringLiteral("offline_cards_aes_key_v1");

// As the offline store has it: the key read once and kept while its stamp in the preferences holds.
const EncryptedValueCodec& codec()
{
    // One instance serves all the envelope benchmarks. It is made on the first call, which comes
    // from a running benchmark and so after `main` has installed the preferences and the secure
    // storage.
    static const EncryptedValueCodec instance(codecEntry, true, EncryptedValueCodec::KeyUse::KeepWhileStamped);
    return instance;
}

using Clock = std::chrono::steady_clock;

using bench::millis;

// One `step` per iteration, each iteration's time kept for the step's median and worst.
template <typename Step>
void timeEach(benchmark::State& state, Step step)
{
    bench::IterationTimes times;
    for (auto _ : state) {
        const auto start = Clock::now();
        // The step's local values are destroyed before it returns, so freeing its results counts
        // in its time, for the envelope and the raw side alike.
        step();
        times.add(millis(Clock::now() - start));
    }
    times.report(state, "step");
}

// A full round trip through the codec; its counterpart in the summary is `RawGcmDumpParse`.
void EnvelopeSealOpen(benchmark::State& state)
{
    const Json& value = snapshot();
    timeEach(state, [&] {
        const QString text = QCoro::waitFor(codec().encode(value));
        std::optional<Json> back = QCoro::waitFor(codec().decode(text));
        benchmark::DoNotOptimize(back);
    });
    // The rate counts the JSON once per round trip, not once for each direction. The dump happens
    // after the loop and is not timed.
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(value.dump().size()));
}

// The same round trip by hand: dump, seal, write the text, find the fields, open, parse.
void RawGcmDumpParse(benchmark::State& state)
{
    const Json& value = snapshot();
    timeEach(state, [&] {
        const QByteArray text = rawText(rawSeal(value.dump()));
        const QByteArray plain = rawOpen(rawFields(text));
        // Parses straight from the decrypted bytes, with no string made in between.
        Json back = Json::parse(plain.cbegin(), plain.cend());
        benchmark::DoNotOptimize(back);
    });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(value.dump().size()));
}

void EnvelopeSeal(benchmark::State& state)
{
    timeEach(state, [] {
        QString text = QCoro::waitFor(codec().encode(snapshot()));
        benchmark::DoNotOptimize(text);
    });
}

void RawSeal(benchmark::State& state)
{
    timeEach(state, [] {
        QByteArray text = rawText(rawSeal(snapshot().dump()));
        benchmark::DoNotOptimize(text);
    });
}

// The text is sealed once before the loop, so only the opening is timed, and each iteration opens
// the same text.
void EnvelopeOpen(benchmark::State& state)
{
    const QString text = QCoro::waitFor(codec().encode(snapshot()));
    timeEach(state, [&] {
        std::optional<Json> back = QCoro::waitFor(codec().decode(text));
        benchmark::DoNotOptimize(back);
    });
}

// As with `EnvelopeOpen`, sealing is left outside the loop; finding the fields, base64, decryption
// and parsing are what is timed.
void RawOpen(benchmark::State& state)
{
    const QByteArray text = rawText(rawSeal(snapshot().dump()));
    timeEach(state, [&] {
        const QByteArray plain = rawOpen(rawFields(text));
        Json back = Json::parse(plain.cbegin(), plain.cend());
        benchmark::DoNotOptimize(back);
    });
}

// Both pairs in turn within each iteration, so a machine busy with other work slows both alike
// and the ratio stays meaningful.
void PairedRatio(benchmark::State& state)
{
    const Json& value = snapshot();
    // Sums over all iterations, used for the means and the overall ratio; the two lists below keep
    // the single times for median and worst.
    Clock::duration envelope{}, raw{};
    bench::IterationTimes envelopeTimes, rawTimes;
    for (auto _ : state) {
        const auto start = Clock::now();
        {
            const QString text = QCoro::waitFor(codec().encode(value));
            std::optional<Json> back = QCoro::waitFor(codec().decode(text));
            benchmark::DoNotOptimize(back);
        }
        // The block above has ended, so its text and value are already freed and that cost falls
        // to the envelope. The second block does the same for the raw side.
        const auto middle = Clock::now();
        {
            const QByteArray text = rawText(rawSeal(value.dump()));
            const QByteArray plain = rawOpen(rawFields(text));
            Json back = Json::parse(plain.cbegin(), plain.cend());
            benchmark::DoNotOptimize(back);
        }
        const auto end = Clock::now();
        envelope += middle - start;
        raw += end - middle;
        envelopeTimes.add(millis(middle - start));
        rawTimes.add(millis(end - middle));
        // Manual timing needs a time set in each iteration. It covers both sides, so the
        // benchmark's own time is their sum and the separate figures are found in the counters.
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    const double n = double(state.iterations());
    state.counters["envelope_ms"] = millis(envelope) / n;
    state.counters["raw_ms"] = millis(raw) / n;
    // A ratio of totals, which equals the ratio of the two means since both are divided by the
    // same count.
    state.counters["ratio"] = double(envelope.count()) / double(raw.count());
    envelopeTimes.report(state, "envelope");
    rawTimes.report(state, "raw");
}

// The minimum time is counted in the manual time, thus over both sides together. The summary finds
// these benchmarks by their function names, so a rename here has to be made there too.
BENCHMARK(PairedRatio)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(EnvelopeSealOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(RawGcmDumpParse)->Unit(benchmark::kMillisecond);
BENCHMARK(EnvelopeSeal)->Unit(benchmark::kMillisecond);
BENCHMARK(RawSeal)->Unit(benchmark::kMillisecond);
BENCHMARK(EnvelopeOpen)->Unit(benchmark::kMillisecond);
BENCHMARK(RawOpen)->Unit(benchmark::kMillisecond);

// The envelope's cost as a multiple of the raw pair's, once the runs are done.
void printRatios(const bench::SummaryReporter& reporter)
{
    // When a filter leaves the paired run out, this part is skipped and the separate pairs below
    // are still printed.
    if (const auto paired = reporter.find("PairedRatio")) {
        std::printf("paired run: envelope seal+open %.3f ms, raw GCM + base64 text + dump/parse %.3f ms, ratio %.2f\n",
                    paired->counter("envelope_ms"), paired->counter("raw_ms"), paired->counter("ratio"));
        std::printf("  envelope median %.3f ms, worst %.3f ms; raw median %.3f ms, worst %.3f ms; ratio of medians %.2f\n",
                    paired->counter("envelope_median_ms"), paired->counter("envelope_worst_ms"),
                    paired->counter("raw_median_ms"), paired->counter("raw_worst_ms"),
                    bench::ratio(paired->counter("envelope_median_ms"), paired->counter("raw_median_ms")));
        // The goal is judged on the medians, so one slow iteration hardly moves it: a raw median
        // of 10 ms allows the envelope 13 ms. A missing or zero median makes `bench::ratio` return
        // 0, which `goalAtMost` counts as missed.
        bench::goalAtMost(bench::ratio(paired->counter("envelope_median_ms"), paired->counter("raw_median_ms")), 1.30,
                          "the envelope's seal and open beside the raw pair, ratio of medians");
    }
    // The envelope's name stands first and its raw counterpart second, as the ratios divide the
    // first by the second. These benchmarks ran one after the other rather than in turn, so a
    // change in the machine's load between them shows in their ratio.
    const std::pair<const char*, const char*> pairs[] = {
        {"EnvelopeSealOpen", "RawGcmDumpParse"}, {"EnvelopeSeal", "RawSeal"}, {"EnvelopeOpen", "RawOpen"}};
    for (const auto& [envelope, raw] : pairs) {
        const auto e = reporter.find(envelope);
        const auto r = reporter.find(raw);
        // A pair is compared only when both halves reported a result; the last test guards the
        // division.
        if (!e || !r || r->realTime <= 0)
            continue;
        std::printf("%-16s %8.3f ms  vs %-16s %8.3f ms  ratio %.2f\n", envelope, e->realTime, raw,
                    r->realTime, e->realTime / r->realTime);
        std::printf("  median %.3f ms, worst %.3f ms  vs  median %.3f ms, worst %.3f ms; ratio of medians %.2f\n",
                    e->counter("step_median_ms"), e->counter("step_worst_ms"), r->counter("step_median_ms"),
                    r->counter("step_worst_ms"), bench::ratio(e->counter("step_median_ms"), r->counter("step_median_ms")));
        bench::goalAtMost(bench::ratio(e->counter("step_median_ms"), r->counter("step_median_ms")), 1.30,
                          std::string(envelope) + " beside " + raw + ", ratio of medians");
    }
}

} // namespace

// The backends have to be installed before the benchmarks run, since the codec keeps its key and
// stamp there, and cleaned up after them. `folder` is declared first so that it outlives
// everything using the database in it.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv); // QCoro::waitFor runs a local event loop
    QTemporaryDir folder;
    if (!folder.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    platform::Platform::setPreferences(std::make_shared<platform::SqlitePreferences>(folder.filePath("pelvora.sqlite")));
    // The random part gives each run a service name of its own, so its key entry cannot collide
    // with that of another run.
    const auto keyring = std::make_shared<plugins::SecureStorageService>(
        QStringLiteral("pelvora-bench-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    platform::Platform::setSecureStorage(keyring);
    // Also the first call of `snapshot`, so the list is built here and not inside a timed
    // iteration.
    std::printf("snapshot: %zu cards, %zu bytes of JSON\n", snapshot().size(), snapshot().dump().size());

    // Exceptions derived from `std::exception` that a benchmark throws are turned into status 1
    // inside, so the cleanup below is still reached.
    const int status =
        bench::runBenchmarks(argc, argv, printRatios, " (is a session keyring running? scripts/bench starts one)");
    // Cleanup only: a failure to remove the entry is ignored, and the exit status stays that of
    // the benchmarks.
    try {
        QCoro::waitFor(keyring->remove(codecEntry));
    } catch (const std::exception&) {
    }
    // Done while `folder` still exists; its directory is deleted when `main` returns.
    platform::Platform::clear();
    return status;
}

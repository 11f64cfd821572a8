// The offline card store on the program's own backends: the SQLite preferences in a temporary
// folder and the session keyring (under a service name of its own, emptied at the end). Each
// figure is printed beside its baseline, measured in the same run:
// - one offline redeem (limit check, enqueue, mark used) against the two writes it makes at the
//   least, made apart from the program's code: the queue and the card list, each a ready compact
//   text sealed with OpenSSL's AES-256-GCM into the same envelope and written with INSERT OR
//   REPLACE through the SQLite C API at the store's settings (the same rows, the same bytes but
//   for the nonce), in a file of its own, at 100, 1,000 and 10,000 cards; goal, by the iterations'
//   medians: at most 1.25 times it at 100 cards, 1.15 at 1,000, 1.10 at 10,000;
// - the same pairs over a shift of 5,000 redeems at 500 cards: a redeem's growth from the first
//   hundred to the last beside the floor's; goal: within 1.3 times it;
// - how long a redeem holds the window at 10,000 cards, the first after the copy was stored (it
//   reads the copy) and the worst of the rest; goal: never over 100 ms;
// - applying a synchronisation answer to 500 and to 5,000 uploaded entries (every one accepted,
//   each card leaving a copy of as many cards); goal: 10 times the entries take about 10 times as
//   long, at most 15 (a scan of every result per entry took 52 times);
// - a burst of back-to-back redeems, 200 over 10,000 cards and 5,000 over 500 cards: the largest
//   preferences log seen beside its bound (goal: within it), and the burst's time beside the same
//   burst without the bound, in turn with it (what the copies that the bound forces cost);
// - a merchant's shift: 500 redeems over a 500-card copy, then one synchronisation with the fake
//   service over loopback; goal: under 2 s;
// - one unrelated preference write with a 10,000-card copy stored against the same write in an
//   empty store; goal: at most 2 times it.
// Each figure comes with the median and the worst of its iterations: a write now and then waits for
// the log's copy (the bound's brief wait, up to 40 ms), which moves a mean over 20 iterations but
// not the median. The redeem and its floor are also given on the processor alone.
#include "app/api/api_service.h"
#include "app/auth/session_store.h"
#include "app/base/clock.h"
#include "app/base/crypto.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/offline_redeem_sync.h"
#include "app/core/foundation_testing.h"
#include "app/platform/desktop_services.h"
#include "bench/bench_summary.h"
#include "bench/gui_hold.h"
#include "plugins/secure_storage/secure_storage_service.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUuid>
#include <benchmark/benchmark.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

using namespace pelvora;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kShift = 500;
const QString kUser = QStringLiteral("u1");
// The shop a redeem names, and the user the card is marked used by.
const QString kCustomer = QStringLiteral("متجر الاختبار");
const QString kMerchant = QStringLiteral("merchant");

std::shared_ptr<plugins::SecureStorageService>& keyring()
{
    static std::shared_ptr<plugins::SecureStorageService> service;
    return service;
}

using bench::millis;

// A fresh SQLite store installed as the preferences, with a signed-in merchant and limits that
// let every redeem of the run fit.
class RealStore {
public:
    RealStore()
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        preferences = std::make_shared<platform::SqlitePreferences>(dir.filePath("pelvora.sqlite"));
        platform::Platform::setPreferences(preferences);
        platform::Platform::setSecureStorage(keyring());
        SessionStore::resetMemoryForTesting();
        const Json session = {{"token", "t1"}, {"user", {{"id", "u1"}, {"username", "merchant"}}}};
        test::await(SessionStore::saveAuthPayload(session, SessionStore::sessionEpoch()));
        test::await(OfflineCardService().updateOfflineSettings(kUser, Json{{"maxPendingAmount", 1e9}, {"maxPendingCount", 100000}}));
    }

    // Closes the store and opens it again, as at the next start of the program: what was written
    // is in the file, no longer in its log.
    void reopen()
    {
        platform::Platform::setPreferences(nullptr);
        preferences.reset();
        preferences = std::make_shared<platform::SqlitePreferences>(dir.filePath("pelvora.sqlite"));
        platform::Platform::setPreferences(preferences);
    }

    QTemporaryDir dir;
    std::shared_ptr<platform::SqlitePreferences> preferences;
};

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
    card.createdAt = DateTime{Clock::now(), false};
    return card;
}

QList<VirtualCard> cards(int count)
{
    QList<VirtualCard> list;
    for (int i = 0; i < count; ++i)
        list.append(cardOf(i));
    return list;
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
    entry.customerName = kCustomer;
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

// The offline redeem as the scan screen makes it: check the limits, then queue and mark the copy in
// one turn.
QCoro::Task<void> redeem(VirtualCard card)
{
    const OfflineCardService store;
    const std::optional<QString> refusal = co_await store.validateCanQueueRedeem(kUser, card.value);
    if (refusal)
        throw std::runtime_error("limit reached");
    if (!co_await store.redeemCard(kUser, entryOf(card), kMerchant))
        throw std::runtime_error("already queued");
}

QCoro::Task<void> redeemAll(QList<VirtualCard> list)
{
    for (const VirtualCard& card : list)
        co_await redeem(card);
}

QCoro::Task<void> enqueueAll(QList<VirtualCard> list)
{
    const OfflineCardService store;
    for (const VirtualCard& card : list)
        co_await store.enqueueRedeem(kUser, entryOf(card));
}

QCoro::Task<void> synchronise(int expected)
{
    const OfflineCardService store;
    const Json queue = co_await store.getRedeemQueue(kUser);
    const OfflineRedeemSyncResult result = co_await syncOfflineRedeemQueue(ApiService(), kUser, queue);
    if (result.acceptedBarcodes.size() != expected)
        throw std::runtime_error("not every redeem was accepted");
    const Json left = co_await store.getRedeemQueue(kUser);
    if (!left.empty())
        throw std::runtime_error("the queue was not drained");
}

// The least a change of a stored list costs, apart from the program's code: its compact text,
// ready, sealed with OpenSSL into the envelope text the store keeps ({"v":1,"alg":"AES-256-GCM",
// "nonce":…,"cipherText":…,"mac":…}, base64 fields) and written as the store writes a row, with
// INSERT OR REPLACE through the SQLite C API, at the store's settings. Between iterations, untimed,
// its log is looked after as the program's thread looks after its own (tendLog).
class RawStore {
public:
    explicit RawStore(const QString& path)
    {
        if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) != SQLITE_OK)
            throw std::runtime_error("the floor's file cannot be opened");
        for (const char* statement :
             {"PRAGMA page_size = 16384", "PRAGMA journal_mode = WAL", "PRAGMA busy_timeout = 5000",
              "PRAGMA synchronous = NORMAL", "PRAGMA wal_autocheckpoint = 0", "PRAGMA journal_size_limit = -1",
              "PRAGMA secure_delete = FAST",
              "CREATE TABLE IF NOT EXISTS preferences (version INTEGER PRIMARY KEY AUTOINCREMENT, "
              "key TEXT NOT NULL UNIQUE, type TEXT NOT NULL, value)"})
            run(statement);
        if (sqlite3_prepare_v3(db, "INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?, 'string', ?)", -1,
                               SQLITE_PREPARE_PERSISTENT, &insert, nullptr)
            != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
        cipher = EVP_CIPHER_CTX_new();
        sqlite3_wal_hook(
            db,
            [](void* frames, sqlite3*, const char*, int count) {
                *static_cast<sqlite3_int64*>(frames) = count;
                return SQLITE_OK;
            },
            &logFrames);
    }
    ~RawStore()
    {
        EVP_CIPHER_CTX_free(cipher);
        sqlite3_finalize(insert);
        sqlite3_close(db);
    }
    RawStore(const RawStore&) = delete;
    RawStore& operator=(const RawStore&) = delete;

    void sealAndWrite(const char* key, const std::string& plain, const QByteArray& secret)
    {
        seal(plain, secret);
        sqlite3_bind_text(insert, 1, key, -1, SQLITE_STATIC);
        sqlite3_bind_blob(insert, 2, text.data(), int(text.size()), SQLITE_STATIC);
        if (sqlite3_step(insert) != SQLITE_DONE)
            throw std::runtime_error(sqlite3_errmsg(db));
        sqlite3_reset(insert);
        writtenSinceCopy += text.size();
        largestValue = std::max(largestValue, text.size());
    }

    // Untimed, between iterations: what the program's own thread does for its log, for the
    // floor's. The log is copied into the file and started again once as many bytes of values
    // were written since the last copy as make the program's store copy its own (32 MB) without
    // waiting for a pause, its new header written by a write that changes nothing (the first write
    // into a log started again flushes its header to disk). Its file is made longer ahead of the
    // writes, by 1 MB or four times what the last redeem added, through SQLite's size hint, while
    // no value written passed 1 MB. Copied after every redeem, and every hundred over a shift,
    // the floor's log file grew as it was written, while the program's is made longer ahead of its
    // writes: the shift's first hundred floors then paid for the growth that the program's did not
    // (1.32 to 1.66 ms beside the program's 1.21 to 1.45), and that floor grew 5.5 to 7.0 times
    // over the shift where the floor tended as the program tends its log grows 6.6 to 10.3 times
    // (at 100 cards the two floors are alike).
    void tendLog()
    {
        constexpr std::size_t copyEveryBytes = 32 * 1024 * 1024;
        constexpr sqlite3_int64 aheadAtLeast = 1024 * 1024;
        if (writtenSinceCopy >= copyEveryBytes) {
            writtenSinceCopy = 0;
            run("PRAGMA wal_checkpoint(RESTART)");
            run("BEGIN IMMEDIATE");
            run("PRAGMA user_version = 0");
            run("COMMIT");
        }
        const sqlite3_int64 end = 32 + logFrames * (16384 + 24);
        const sqlite3_int64 added = std::max<sqlite3_int64>(0, end - lastEnd);
        lastEnd = end;
        if (largestValue > std::size_t(aheadAtLeast))
            return;
        run("BEGIN IMMEDIATE");
        sqlite3_file* log = nullptr;
        sqlite3_int64 length = 0;
        if (sqlite3_file_control(db, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log && log->pMethods
            && log->pMethods->xFileSize(log, &length) == SQLITE_OK && length < end + 2 * added) {
            // The hint only acts with a step of growth set; the step is taken off again, so that
            // the floor's own writes past the file's end grow it as they would without it.
            int rounding = 64 * 1024;
            int none = 0;
            sqlite3_int64 to = end + std::max(aheadAtLeast, 4 * added);
            log->pMethods->xFileControl(log, SQLITE_FCNTL_CHUNK_SIZE, &rounding);
            log->pMethods->xFileControl(log, SQLITE_FCNTL_SIZE_HINT, &to);
            log->pMethods->xFileControl(log, SQLITE_FCNTL_CHUNK_SIZE, &none);
        }
        run("ROLLBACK");
    }

private:
    void run(const char* statement)
    {
        if (sqlite3_exec(db, statement, nullptr, nullptr, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }

    static std::size_t base64Size(std::size_t bytes) { return (bytes + 2) / 3 * 4; }

    void put(const char* part)
    {
        const std::size_t size = std::strlen(part);
        std::memcpy(text.data() + at, part, size);
        at += size;
    }
    void putBase64(const unsigned char* bytes, std::size_t size)
    {
        at += std::size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + at), bytes, int(size)));
    }

    void seal(const std::string& plain, const QByteArray& secret)
    {
        unsigned char nonce[12];
        unsigned char tag[16];
        RAND_bytes(nonce, sizeof nonce);
        sealed.resize(plain.size() + 16);
        int written = 0;
        int last = 0;
        if (EVP_EncryptInit_ex(cipher, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) != 1
            || EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_SET_IVLEN, sizeof nonce, nullptr) != 1
            || EVP_EncryptInit_ex(cipher, nullptr, nullptr, reinterpret_cast<const unsigned char*>(secret.constData()), nonce) != 1
            || EVP_EncryptUpdate(cipher, sealed.data(), &written, reinterpret_cast<const unsigned char*>(plain.data()),
                                 int(plain.size()))
                   != 1
            || EVP_EncryptFinal_ex(cipher, sealed.data() + written, &last) != 1
            || EVP_CIPHER_CTX_ctrl(cipher, EVP_CTRL_GCM_GET_TAG, sizeof tag, tag) != 1)
            throw std::runtime_error("the floor's seal failed");
        const std::size_t cipherSize = std::size_t(written + last);
        // EVP_EncodeBlock ends each block with a zero byte: one more byte of room.
        text.resize(64 + base64Size(sizeof nonce) + base64Size(cipherSize) + base64Size(sizeof tag) + 1);
        at = 0;
        put("{\"v\":1,\"alg\":\"AES-256-GCM\",\"nonce\":\"");
        putBase64(nonce, sizeof nonce);
        put("\",\"cipherText\":\"");
        putBase64(sealed.data(), cipherSize);
        put("\",\"mac\":\"");
        putBase64(tag, sizeof tag);
        put("\"}");
        text.resize(at);
    }

    sqlite3* db = nullptr;
    sqlite3_stmt* insert = nullptr;
    EVP_CIPHER_CTX* cipher = nullptr;
    std::vector<unsigned char> sealed;
    std::vector<char> text;
    std::size_t at = 0;
    std::size_t writtenSinceCopy = 0;
    std::size_t largestValue = 0;
    // The log's frames after the last commit, as SQLite tells them, and where it ended at the last
    // tending.
    sqlite3_int64 logFrames = 0;
    sqlite3_int64 lastEnd = 0;
};

Json mapsOf(const QList<VirtualCard>& list)
{
    Json maps = Json::array();
    for (const VirtualCard& card : list)
        maps.push_back(card.toMap());
    return maps;
}

// What a redeem writes at the least, in a store of its own: the queue with one entry more, then the
// card list with one more card marked used, the same bytes as the redeem writes. Each text is made
// ready beforehand, as the redeem path keeps them; the mark is put into the list's text untimed
// (`markNext`), in the order the redeems mark the cards.
class RedeemFloor {
public:
    RedeemFloor(const QList<VirtualCard>& copy, QByteArray secret)
        : copyText(json::compact(mapsOf(copy))), secret(std::move(secret))
    {
        if (!dir.isValid())
            throw std::runtime_error("no temporary folder");
        store = std::make_unique<RawStore>(dir.filePath("floor.sqlite"));
        std::size_t at = 1;
        for (const VirtualCard& card : copy) {
            Json entry = entryOf(card);
            entry["queueId"] = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            entryTexts.push_back(json::compact(entry));
            VirtualCardChanges changes;
            changes.status = CardStatus::used;
            changes.customerName = kCustomer;
            changes.usedBy = kMerchant;
            changes.usedAt = Clock::nowLocal();
            cards.push_back(Card{at, json::compact(card.toMap()), json::compact(card.copyWith(changes).toMap())});
            at += cards.back().text.size() + 1;
        }
        // The copy as the program's store holds it before its first redeem, so that the two logs
        // grow in step and reach the bound's brief waits at the same redeem.
        store->sealAndWrite("floor_copy", copyText, this->secret);
    }

    // The next card of the copy marked used in the list's text, as the next redeem marks it.
    void markNext()
    {
        if (marked >= cards.size())
            return;
        const Card& card = cards[marked++];
        copyText.replace(card.at + grown, card.text.size(), card.markedText);
        grown += card.markedText.size() - card.text.size();
    }

    void redeem()
    {
        queueText.pop_back();
        if (queueText.size() > 1)
            queueText += ',';
        queueText += entryTexts[next++ % entryTexts.size()];
        queueText += ']';
        store->sealAndWrite("floor_queue", queueText, secret);
        store->sealAndWrite("floor_copy", copyText, secret);
    }

    // Untimed, between iterations.
    void tendLog() { store->tendLog(); }

private:
    QTemporaryDir dir;
    std::unique_ptr<RawStore> store;
    // A card's text at its place in the list's text as first written, and its text once marked.
    struct Card {
        std::size_t at;
        std::string text;
        std::string markedText;
    };
    std::vector<std::string> entryTexts;
    std::vector<Card> cards;
    std::size_t marked = 0;
    // What the marks so far added to the list's text.
    std::size_t grown = 0;
    std::string queueText = "[]";
    std::string copyText;
    QByteArray secret;
    size_t next = 0;
};

// Runs the measured step and then its baseline in turn every iteration, so a machine busy with
// other work slows both alike and their ratio means something. The iteration time is the
// measured step's. Counters, for `name` each of the two: `name_ms` the mean, `name_median_ms` and
// `name_worst_ms` of the iterations, `name_cpu_ms` the mean processor time; `ratio` of the means.
template <typename Measured, typename Baseline>
void pairedRuns(benchmark::State& state, Measured measured, Baseline baseline, const std::string& measuredName,
                const std::string& baselineName, const std::function<void()>& untimed = {})
{
    SteadyClock::duration measuredTime{}, baselineTime{};
    double measuredProcessor = 0, baselineProcessor = 0;
    bench::IterationTimes measuredTimes, baselineTimes;
    for (auto _ : state) {
        if (untimed)
            untimed();
        const double p0 = bench::threadCpuMillis();
        const auto a = SteadyClock::now();
        measured();
        const auto b = SteadyClock::now();
        const double p1 = bench::threadCpuMillis();
        baseline();
        const auto c = SteadyClock::now();
        const double p2 = bench::threadCpuMillis();
        measuredTime += b - a;
        baselineTime += c - b;
        measuredProcessor += p1 - p0;
        baselineProcessor += p2 - p1;
        measuredTimes.add(millis(b - a));
        baselineTimes.add(millis(c - b));
        state.SetIterationTime(std::chrono::duration<double>(b - a).count());
    }
    const double n = double(state.iterations());
    state.counters[measuredName + "_ms"] = millis(measuredTime) / n;
    state.counters[baselineName + "_ms"] = millis(baselineTime) / n;
    state.counters[measuredName + "_cpu_ms"] = measuredProcessor / n;
    state.counters[baselineName + "_cpu_ms"] = baselineProcessor / n;
    measuredTimes.report(state, measuredName);
    baselineTimes.report(state, baselineName);
    state.counters["ratio"] = double(measuredTime.count()) / double(baselineTime.count());
}

// One redeem at a time, each followed by its floor over a card list of the same size.
void BM_RedeemAgainstSealAndWrite(benchmark::State& state)
{
    const int size = int(state.range(0));
    const QList<VirtualCard> copy = cards(size);
    RealStore store;
    test::await(OfflineCardService().cacheCards(copy, kUser));
    // The first redeem of the process reads the key from the keyring; the steady state is timed.
    test::await(redeem(copy[0]));
    const QByteArray key = test::await(EncryptedValueCodec(OfflineCardService::kKeyEntry).getOrCreateSecretKey());
    RedeemFloor floor(copy, key);
    // The floor's queue holds as many entries, and its list as many marked cards, as the program's
    // before each pair.
    floor.markNext();
    floor.redeem();

    int next = 1;
    pairedRuns(
        state, [&] { test::await(redeem(copy[next++ % size])); }, [&] { floor.redeem(); }, "redeem",
        "seal_write", [&] {
            floor.markNext();
            floor.tendLog();
        });
}

// A shift of 5,000 redeems at 500 cards, each beside its floor: past the copy's cards, fresh ones
// it does not hold, so each redeem still writes the queue (one entry longer each time) and the
// copy. The medians of the first hundred pairs and of the last hundred.
void BM_RedeemShiftGrowth(benchmark::State& state)
{
    constexpr int cardsHeld = 500;
    const int redeems = int(state.range(0));
    const QList<VirtualCard> copy = cards(cardsHeld);
    for (auto _ : state) {
        RealStore store;
        test::await(OfflineCardService().cacheCards(copy, kUser));
        test::await(redeem(copy[0]));
        const QByteArray key = test::await(EncryptedValueCodec(OfflineCardService::kKeyEntry).getOrCreateSecretKey());
        QList<VirtualCard> all = copy;
        for (int i = cardsHeld; i < redeems; ++i)
            all.append(cardOf(i));
        RedeemFloor floor(copy, key);
        floor.markNext();
        floor.redeem();
        bench::IterationTimes firstRedeems, lastRedeems, firstFloors, lastFloors;
        constexpr int edge = 100;
        for (int i = 1; i < redeems; ++i) {
            if (i <= cardsHeld)
                floor.markNext();
            floor.tendLog();
            const auto a = SteadyClock::now();
            test::await(redeem(all[i]));
            const auto b = SteadyClock::now();
            floor.redeem();
            const auto c = SteadyClock::now();
            if (i <= edge) {
                firstRedeems.add(millis(b - a));
                firstFloors.add(millis(c - b));
            } else if (i >= redeems - edge) {
                lastRedeems.add(millis(b - a));
                lastFloors.add(millis(c - b));
            }
        }
        state.counters["redeem_first_ms"] = firstRedeems.median();
        state.counters["redeem_last_ms"] = lastRedeems.median();
        state.counters["redeem_last_worst_ms"] = lastRedeems.worst();
        state.counters["floor_first_ms"] = firstFloors.median();
        state.counters["floor_last_ms"] = lastFloors.median();
        state.counters["floor_last_worst_ms"] = lastFloors.worst();
        platform::Platform::setPreferences(nullptr);
    }
}

// How long redeems hold the window at 10,000 cards: the copy stored afresh (as a synchronisation
// leaves it), then a burst of redeems, each timed by the window's heartbeat. The first reads the
// stored copy; the rest find it remembered.
void BM_RedeemWindowHold(benchmark::State& state)
{
    const QList<VirtualCard> copy = cards(int(state.range(0)));
    constexpr int burst = 20;
    RealStore store;
    bench::Heartbeat heartbeat;
    bench::IterationTimes firstHolds, otherHolds;
    int next = 0;
    for (auto _ : state) {
        state.PauseTiming();
        test::await(OfflineCardService().cacheCards(copy, kUser));
        store.reopen();
        state.ResumeTiming();
        for (int i = 0; i < burst; ++i) {
            heartbeat.start();
            test::await(redeem(copy[next++ % copy.size()]));
            (i == 0 ? firstHolds : otherHolds).add(heartbeat.stop());
        }
    }
    firstHolds.report(state, "first_hold");
    otherHolds.report(state, "other_hold");
}

// The uploaded queue of `count` entries (each with its identity), stored as the queue, and the
// answer accepting every one.
struct Upload {
    Json queue = Json::array();
    Json answer;
};

Upload uploadOf(const QList<VirtualCard>& list)
{
    Upload upload;
    Json results = Json::array();
    for (int i = 0; i < list.size(); ++i) {
        Json entry = entryOf(list[i]);
        entry["queueId"] = QStringLiteral("q%1").arg(i).toStdString();
        upload.queue.push_back(std::move(entry));
        results.push_back(Json{{"barcode", list[i].barcode.toStdString()}, {"ok", true}, {"message", "ok"}});
    }
    upload.answer = Json{{"results", std::move(results)}, {"balance", 1000.0}};
    return upload;
}

void BM_ApplyAnswer(benchmark::State& state)
{
    const QList<VirtualCard> copy = cards(int(state.range(0)));
    const Upload upload = uploadOf(copy);
    RealStore store;
    const EncryptedValueCodec codec(OfflineCardService::kKeyEntry);
    bench::IterationTimes applied;
    for (auto _ : state) {
        state.PauseTiming();
        test::await(OfflineCardService().cacheCards(copy, kUser));
        store.preferences->setString(OfflineCardService::kQueuePrefix + kUser, test::await(codec.encode(upload.queue)));
        state.ResumeTiming();
        const auto start = SteadyClock::now();
        const OfflineRedeemSyncResult result = test::await(applyOfflineRedeemAnswer(kUser, upload.queue, upload.answer));
        if (result.acceptedBarcodes.size() != copy.size() || !test::await(OfflineCardService().getRedeemQueue(kUser)).empty())
            throw std::runtime_error("the answer was not applied whole");
        applied.add(millis(SteadyClock::now() - start));
    }
    applied.report(state, "apply");
}

// Redeems back to back over a fresh copy, each of another card; the largest log file seen after
// each one.
struct BurstRun {
    double millis = 0;
    double largestBytes = 0;
};

BurstRun burst(const QList<VirtualCard>& copy, int redeems, bool bounded)
{
    auto store = std::make_unique<RealStore>();
    if (!bounded)
        store->preferences->setLogLimitForTesting(0);
    test::await(OfflineCardService().cacheCards(copy, kUser));
    const QString log = store->dir.filePath("pelvora.sqlite-wal");
    BurstRun run;
    const auto start = SteadyClock::now();
    for (int i = 0; i < redeems; ++i) {
        // Every card once: a card already queued is refused. Past the copy's cards, fresh ones that
        // it does not hold; each redeem still writes the queue and the copy.
        test::await(redeem(i < copy.size() ? copy[i] : cardOf(i)));
        run.largestBytes = std::max(run.largestBytes, double(QFileInfo(log).size()));
    }
    run.millis = millis(SteadyClock::now() - start);
    platform::Platform::setPreferences(nullptr);
    return run;
}

// The burst with the log's bound and without it, in turn (the order swapped every iteration), so
// that a machine busy with other work slows both alike. The iteration time is the bounded one's.
void BM_RedeemBurst(benchmark::State& state)
{
    const QList<VirtualCard> copy = cards(int(state.range(0)));
    const int redeems = int(state.range(1));
    BurstRun bounded, unbounded;
    bench::IterationTimes boundedTimes, unboundedTimes;
    bool boundedFirst = true;
    for (auto _ : state) {
        BurstRun with, without;
        if (boundedFirst) {
            with = burst(copy, redeems, true);
            without = burst(copy, redeems, false);
        } else {
            without = burst(copy, redeems, false);
            with = burst(copy, redeems, true);
        }
        boundedFirst = !boundedFirst;
        bounded.millis += with.millis;
        unbounded.millis += without.millis;
        bounded.largestBytes = std::max(bounded.largestBytes, with.largestBytes);
        unbounded.largestBytes = std::max(unbounded.largestBytes, without.largestBytes);
        boundedTimes.add(with.millis);
        unboundedTimes.add(without.millis);
        state.SetIterationTime(with.millis / 1000);
    }
    const double n = double(state.iterations());
    state.counters["bounded_ms"] = bounded.millis / n;
    state.counters["unbounded_ms"] = unbounded.millis / n;
    state.counters["largest_log_MB"] = bounded.largestBytes / (1024 * 1024);
    state.counters["unbounded_log_MB"] = unbounded.largestBytes / (1024 * 1024);
    state.counters["ratio"] = bounded.millis / unbounded.millis;
    boundedTimes.report(state, "bounded");
    unboundedTimes.report(state, "unbounded");
}

// A merchant's shift on a fresh store, the key read from the keyring on first use, then the queue
// sent and its answers applied. With the copy every redeem goes through the scan screen's path
// over a 500-card copy; without it the queue alone is filled.
void shift(benchmark::State& state, bool withCopy)
{
    const QList<VirtualCard> copy = cards(kShift);
    std::unique_ptr<RealStore> store;
    bench::IterationTimes shifts;
    for (auto _ : state) {
        state.PauseTiming();
        store.reset();
        store = std::make_unique<RealStore>();
        if (withCopy)
            test::await(OfflineCardService().cacheCards(copy, kUser));
        state.ResumeTiming();
        const auto start = SteadyClock::now();
        test::await(withCopy ? redeemAll(copy) : enqueueAll(copy));
        test::await(synchronise(kShift));
        shifts.add(millis(SteadyClock::now() - start));
    }
    shifts.report(state, "shift");
}

void BM_Redeem500WithCopyAndSync(benchmark::State& state) { shift(state, true); }
void BM_Enqueue500AndSync(benchmark::State& state) { shift(state, false); }

// The same toggle in a store holding a 10,000-card copy and in an empty one, in turn. The copy was
// written in an earlier run of the program; right after it is written, the first writes that follow
// also copy the log into the file now and then.
void BM_PreferenceWriteBesideCopy(benchmark::State& state)
{
    RealStore full;
    test::await(OfflineCardService().cacheCards(cards(10'000), kUser));
    full.reopen();
    QTemporaryDir emptyDir;
    platform::SqlitePreferences empty(emptyDir.filePath("pelvora.sqlite"));

    bool on = false;
    pairedRuns(
        state,
        [&] {
            on = !on;
            full.preferences->setBool(QStringLiteral("onboarding_completed"), on);
        },
        [&] { empty.setBool(QStringLiteral("onboarding_completed"), on); }, "with_copy", "empty");
}

// Ten fresh stores each: one run of 20 pairs moves its ratio by some hundredths from one run to the
// next, with the machine's other work; the median of ten moves less.
BENCHMARK(BM_RedeemAgainstSealAndWrite)->Arg(100)->Arg(1000)->Arg(10000)->UseManualTime()
    ->Unit(benchmark::kMillisecond)->Iterations(20)->Repetitions(10);
BENCHMARK(BM_RedeemShiftGrowth)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_RedeemWindowHold)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_ApplyAnswer)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_RedeemBurst)->Args({10000, 200})->Args({500, 5000})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Redeem500WithCopyAndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Enqueue500AndSync)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_PreferenceWriteBesideCopy)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(200);

void printSummary(const bench::SummaryReporter& reporter)
{
    for (const auto& [size, bound] : {std::pair{"100", 1.25}, std::pair{"1000", 1.15}, std::pair{"10000", 1.10}}) {
        if (const auto run = reporter.find(std::string("BM_RedeemAgainstSealAndWrite/") + size)) {
            // The goal is the medians': a mean of 20 redeems at 10,000 cards also holds the bound's
            // brief waits (up to some tens of milliseconds), which fall on either side's writes.
            std::printf("one redeem at %5s cards: %8.3f ms, its floor's two seal-and-writes (queue, copy) %8.3f ms, ratio %.2f\n",
                        size, run->counter("redeem_ms"), run->counter("seal_write_ms"),
                        run->counter("redeem_ms") / run->counter("seal_write_ms"));
            std::printf("    median %.3f ms (worst %.3f) against %.3f ms (worst %.3f), ratio %.2f; on the processor %.3f "
                        "against %.3f ms, ratio %.2f\n",
                        run->counter("redeem_median_ms"), run->counter("redeem_worst_ms"),
                        run->counter("seal_write_median_ms"), run->counter("seal_write_worst_ms"),
                        run->counter("redeem_median_ms") / run->counter("seal_write_median_ms"),
                        run->counter("redeem_cpu_ms"), run->counter("seal_write_cpu_ms"),
                        run->counter("redeem_cpu_ms") / run->counter("seal_write_cpu_ms"));
            bench::goalAtMost(run->counter("redeem_median_ms") / run->counter("seal_write_median_ms"), bound,
                              std::string("a redeem at ") + size + " cards beside its floor, ratio of medians");
        }
    }
    if (const auto run = reporter.find("BM_RedeemShiftGrowth/5000")) {
        const double grown = bench::ratio(run->counter("redeem_last_ms"), run->counter("redeem_first_ms"));
        const double floorGrown = bench::ratio(run->counter("floor_last_ms"), run->counter("floor_first_ms"));
        std::printf("a shift of 5,000 redeems at 500 cards: a redeem %.3f ms at first, %.3f ms at the end (worst %.3f), "
                    "grown %.2f times; its floor %.3f ms, then %.3f ms (worst %.3f), grown %.2f times\n",
                    run->counter("redeem_first_ms"), run->counter("redeem_last_ms"), run->counter("redeem_last_worst_ms"),
                    grown, run->counter("floor_first_ms"), run->counter("floor_last_ms"),
                    run->counter("floor_last_worst_ms"), floorGrown);
        bench::goalAtMost(bench::ratio(grown, floorGrown), 1.3, "a redeem's growth over a shift beside its floor's");
    }
    if (const auto run = reporter.find("BM_RedeemWindowHold/10000")) {
        std::printf("the window held by a redeem at 10,000 cards: the first after the copy is stored %.1f ms median "
                    "(worst %.1f), the others %.1f ms median (worst %.1f)\n",
                    run->counter("first_hold_median_ms"), run->counter("first_hold_worst_ms"),
                    run->counter("other_hold_median_ms"), run->counter("other_hold_worst_ms"));
        bench::goalAtMost(std::max(run->counter("first_hold_worst_ms"), run->counter("other_hold_worst_ms")), 100,
                          "the longest a redeem held the window, in ms");
    }
    const auto small = reporter.find("BM_ApplyAnswer/500");
    const auto large = reporter.find("BM_ApplyAnswer/5000");
    if (small && large) {
        std::printf("a synchronisation answer applied to 500 entries: %.1f ms, to 5,000: %.1f ms, ratio %.2f for 10 times the "
                    "entries (goal: near 10, at most 15)\n",
                    small->realTime, large->realTime, large->realTime / small->realTime);
        std::printf("    median %.1f ms (worst %.1f) and %.1f ms (worst %.1f), ratio %.2f\n", small->counter("apply_median_ms"),
                    small->counter("apply_worst_ms"), large->counter("apply_median_ms"), large->counter("apply_worst_ms"),
                    large->counter("apply_median_ms") / small->counter("apply_median_ms"));
        bench::goalAtMost(large->counter("apply_median_ms") / small->counter("apply_median_ms"), 15,
                          "an answer applied to 10 times the entries, ratio of medians");
    }
    for (const char* args : {"10000/200", "500/5000"}) {
        if (const auto run = reporter.find(std::string("BM_RedeemBurst/") + args)) {
            std::printf("burst of redeems (cards/redeems %s): largest log %.0f MB, bound 256 MB (goal: within it); %.0f ms, "
                        "without the bound %.0f ms (largest log %.0f MB), ratio %.2f\n",
                        args, run->counter("largest_log_MB"), run->counter("bounded_ms"), run->counter("unbounded_ms"),
                        run->counter("unbounded_log_MB"), run->counter("ratio"));
            std::printf("    median %.0f ms (worst %.0f), without the bound %.0f ms (worst %.0f), ratio %.2f\n",
                        run->counter("bounded_median_ms"), run->counter("bounded_worst_ms"),
                        run->counter("unbounded_median_ms"), run->counter("unbounded_worst_ms"),
                        run->counter("bounded_median_ms") / run->counter("unbounded_median_ms"));
            bench::goal(run->counter("largest_log_MB") <= 256, std::string("the log within its bound over a burst of ") + args);
        }
    }
    if (const auto run = reporter.find("BM_Redeem500WithCopyAndSync"))
        std::printf("500 redeems over 500 cards + sync: %.0f ms (%.0f ms of it on the processor), goal 2000 ms, ratio %.2f (goal < 1); "
                    "median %.0f ms, worst %.0f ms\n",
                    run->realTime, run->cpuTime, run->realTime / 2000.0, run->counter("shift_median_ms"),
                    run->counter("shift_worst_ms"));
    if (const auto run = reporter.find("BM_Redeem500WithCopyAndSync"))
        bench::goal(run->realTime < 2000, "500 redeems over 500 cards and their synchronisation under 2 s");
    if (const auto run = reporter.find("BM_Enqueue500AndSync"))
        std::printf("500 enqueues + sync: %.0f ms; median %.0f ms, worst %.0f ms\n", run->realTime,
                    run->counter("shift_median_ms"), run->counter("shift_worst_ms"));
    if (const auto run = reporter.find("BM_PreferenceWriteBesideCopy")) {
        std::printf("one preference write: %.3f ms with a 10,000-card copy stored, %.3f ms in an empty store, ratio %.2f (goal <= 2)\n",
                    run->counter("with_copy_ms"), run->counter("empty_ms"),
                    run->counter("with_copy_ms") / run->counter("empty_ms"));
        std::printf("    median %.3f ms (worst %.3f) against %.3f ms (worst %.3f), ratio %.2f\n",
                    run->counter("with_copy_median_ms"), run->counter("with_copy_worst_ms"), run->counter("empty_median_ms"),
                    run->counter("empty_worst_ms"), run->counter("with_copy_median_ms") / run->counter("empty_median_ms"));
        bench::goalAtMost(run->counter("with_copy_median_ms") / run->counter("empty_median_ms"), 2,
                          "a preference write beside a stored copy, ratio of medians");
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // Only the preferences and the keyring are real; the rest of the platform is not touched.
    const test::FakePlatform fakes = test::installFakePlatform();
    keyring() = std::make_shared<plugins::SecureStorageService>(QStringLiteral("pelvora-bench-")
                                                               + QUuid::createUuid().toString(QUuid::WithoutBraces));
    test::FakeService service;
    service.start();
    service.on("POST", "/cards/offline-redeem", test::FakeService::Handler(acceptAll));
    service.on("POST", "/app/report-crash", test::FakeResponse::json(Json::object()));
    testonly::setApiBaseUrl(service.baseUrl().toString());

    const int status = bench::runBenchmarks(argc, argv, printSummary, " (is a session keyring running? scripts/bench starts one)");
    for (const QString& entry : {OfflineCardService::kKeyEntry, SessionStore::kTokenKey, SessionStore::kUserKey,
                                 SessionStore::kDeviceRefreshTokenKey}) {
        try {
            test::await(keyring()->remove(entry));
        } catch (const std::exception&) {
        }
    }
    platform::Platform::clear();
    keyring().reset();
    return status;
}

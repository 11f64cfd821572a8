// Every offline queue against a power cut: a child process writes a stream of entries through the
// real SQLite preferences and the session keyring and reports each write the store acknowledged;
// it is killed with SIGKILL while it writes, the store is reopened, and the queue must hold every
// acknowledged entry exactly once, in order, plus at most the one write that was under way, and a
// value that was readable before must still read. A card whose redeem is queued is never redeemed
// again, wherever the kill fell among the redeem's writes. scripts/test starts a session keyring.
//
// PELVORA_CRASH_KILLS sets the kills per store (20 by default; scripts/fuzz asks for more).

#include "app/auth/encrypted_value_envelope.h"
#include "app/auth/session_store.h"
#include "app/base/iso_time.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/prepaid_multipay_nfc_queue_service.h"
#include "app/cards/scan/temporary_transfer.h"
#include "app/debtbook/debt_book_service.h"
#include "app/external_transfers/external_transfer_offline_service.h"
#include "app/platform/desktop_services.h"
#include "app/platform/platform.h"
#include "app/store/service/store_storage.h"
#include "plugins/secure_storage/secure_storage_service.h"

#include "tests/support/async.h"
#include "tests/support/fake_platform.h"
#include "tests/support/wait.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QUuid>

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <memory>
#include <string_view>
#include <thread>

using namespace pelvora;
using pelvora::test::await;
using pelvora::test::waitUntil;

namespace {

const QString kUser = QStringLiteral("crash-user");

// ---- the stores: one write of an entry with a given id, and the ids the store holds ----------

// What a reopened store holds: the ids in order, or nothing when a stored value does not read.
using Ids = std::optional<QStringList>;

QStringList idsOf(const Json& list, const char* field)
{
    QStringList ids;
    for (const Json& entry : list)
        ids.append(json::qtext(json::find(entry, field)).value_or(QString()));
    return ids;
}

// The entries are built outside the coroutines: g++ 12 cannot compile a braced Json inside one.
Json entryWith(const char* field, const QString& id)
{
    return Json{{field, id.toStdString()}, {"barcode", id.toStdString()}, {"value", 1}, {"amount", 1},
                {"queuedAt", "2026-01-02T03:04:05.000"}};
}

// Far above what a run queues, so every redeem is accepted.
Json generousLimits() { return Json{{"maxPendingCount", 1000000}, {"maxPendingAmount", 1e9}}; }

QCoro::Task<void> writeRedeem(QString id)
{
    const OfflineCardService store;
    co_await store.enqueueRedeem(kUser, entryWith("queueId", id));
}

QCoro::Task<void> prepareRedeems()
{
    const OfflineCardService store;
    co_await store.updateOfflineSettings(kUser, generousLimits());
}

QCoro::Task<Ids> readRedeems()
{
    const std::optional<QString> stored =
        platform::Platform::preferences().getString(OfflineCardService::kQueuePrefix + kUser);
    if (!stored)
        co_return QStringList();
    const EncryptedValueCodec codec(OfflineCardService::kKeyEntry);
    const std::optional<Json> value = co_await codec.decode(stored);
    if (!value || !value->is_array())
        co_return std::nullopt;
    co_return idsOf(*value, "queueId");
}

// The cards of the offline copy are built outside the coroutines too.
QList<VirtualCard> cardsWith(const QString& id)
{
    return {VirtualCard::fromMap(Json{{"id", "card-" + id.toStdString()}, {"barcode", id.toStdString()},
                                      {"value", 1}, {"status", "unused"}})};
}

// A second redeem of the card with this barcode.
Json secondRedeemOf(const QString& barcode)
{
    Json entry = entryWith("queueId", barcode + QStringLiteral("-again"));
    entry["barcode"] = barcode.toStdString();
    return entry;
}

// A card is put in the copy, then redeemed: its queue entry, then its mark.
QCoro::Task<void> writeCardRedeem(QString id)
{
    const OfflineCardService store;
    co_await store.mergeCardsIntoCache(cardsWith(id), kUser);
    const bool queued = co_await store.redeemCard(kUser, entryWith("queueId", id), QStringLiteral("merchant"));
    if (!queued)
        throw std::runtime_error("a fresh card's redeem was refused");
}

// The queue's ids, and after them each queued card that would be redeemed again. A kill may land
// between a redeem's two writes; its card is then tried as the next start would: looked up (it
// must read as used) and redeemed once more (it must be refused).
QCoro::Task<Ids> readCardRedeems()
{
    const Ids queued = co_await readRedeems();
    if (!queued)
        co_return queued;
    // Said when a kill fell between the two writes, to show that the kills reach that point.
    const std::optional<QString> copy =
        platform::Platform::preferences().getString(OfflineCardService::kCachePrefix + kUser);
    const EncryptedValueCodec codec(OfflineCardService::kKeyEntry);
    const std::optional<Json> stored = co_await codec.decode(copy);
    const Json cards = stored && stored->is_array() ? *stored : Json::array();
    for (const Json& map : cards) {
        const QString barcode = json::qtext(json::find(map, "barcode")).value_or(QString());
        if (queued->contains(barcode) && VirtualCard::fromMap(map).status != CardStatus::used)
            std::printf("offline_card_redeem: a kill fell between the queue entry and the mark of %s\n",
                        qPrintable(barcode));
    }
    const OfflineCardService store;
    QStringList ids = *queued;
    for (const QString& id : *queued) {
        const std::optional<VirtualCard> card = co_await store.findCachedCard(kUser, id);
        const bool again = co_await store.redeemCard(kUser, secondRedeemOf(id), QStringLiteral("merchant"));
        if (!card || card->status != CardStatus::used || again)
            ids.append(id + QStringLiteral(" redeemable again"));
    }
    co_return ids;
}

QCoro::Task<Json> storeQueueWithAppended(QString id)
{
    Json operations = co_await StoreStorage::takePendingOperationsForChange(kUser);
    operations.push_back(entryWith("id", id));
    co_await StoreStorage::storePendingOperations(kUser, operations);
    co_return Json();
}

QCoro::Task<void> writeStoreOperation(QString id)
{
    std::function<QCoro::Task<Json>()> action = [id] { return storeQueueWithAppended(id); };
    co_await StoreStorage::serialized<Json>(kUser, std::move(action));
}

QCoro::Task<Ids> readStoreOperations()
{
    const std::optional<QString> stored =
        platform::Platform::preferences().getString(StoreStorage::kQueuePrefix + kUser);
    if (!stored)
        co_return QStringList();
    const std::optional<Json> value = co_await StoreStorage::decode(stored);
    if (!value || !value->is_array())
        co_return std::nullopt;
    co_return idsOf(*value, "id");
}

QCoro::Task<void> writeContactless(QString id)
{
    co_await PrepaidMultipayNfcQueueService::enqueue(kUser, entryWith("idempotencyKey", id));
}

// The keyring-held queues are plain JSON lists.
QCoro::Task<Ids> readKeyringList(QString entry, const char* field)
{
    const std::optional<QString> stored = co_await platform::Platform::secureStorage().read(entry);
    if (!stored)
        co_return QStringList();
    const std::optional<Json> value = json::parse(stored->toUtf8());
    if (!value || !value->is_array())
        co_return std::nullopt;
    co_return idsOf(*value, field);
}

QCoro::Task<Ids> readContactless()
{
    return readKeyringList(PrepaidMultipayNfcQueueService::queueKey(kUser), "idempotencyKey");
}

QCoro::Task<void> writeExternalTransfer(QString id)
{
    ExternalTransferOfflineService store;
    co_await store.enqueue(entryWith("note", id), kUser, id);
}

QCoro::Task<Ids> readExternalTransfers()
{
    return readKeyringList(ExternalTransferOfflineService::queueKey(kUser), "clientRef");
}

// A slot that expires later than every one before it, so the pool keeps the write order.
Json slotWith(const QString& id)
{
    const QStringList parts = id.split(QLatin1Char('-'));
    const auto order = std::chrono::seconds(parts.value(0).toLongLong() * 100000 + parts.value(1).toLongLong());
    const TimePoint expiry = std::chrono::sys_days(std::chrono::year(2099) / 1 / 1) + order;
    return Json{{"id", id.toStdString()}, {"token", "t"}, {"secret", "s"}, {"expiresAt", isoUtc(expiry)}};
}

QCoro::Task<void> writeSlot(QString id)
{
    QList<Json> fetched{slotWith(id)};
    // The merge is silent; what it gives back is what the screens count as ready.
    const QList<Json> pool = co_await OfflineTransferCodeService::mergeSlots(kUser, std::move(fetched));
    const bool held = std::any_of(pool.begin(), pool.end(), [&](const Json& slot) {
        return json::qtext(json::find(slot, "id")) == id;
    });
    if (!held)
        throw std::runtime_error("the pool does not hold the slot");
}

QCoro::Task<Ids> readSlots()
{
    return readKeyringList(OfflineTransferCodeService::keyPrefix + kUser, "id");
}

QCoro::Task<void> writeDebtCustomer(QString id)
{
    const DebtBookService book;
    co_await book.upsertCustomerLocally(kUser, std::nullopt, id, QStringLiteral("0599000000"), QString());
}

// The queue's customers; an edit writes its operation and the book together, so the book holds
// exactly the customers queued, in the same order.
QCoro::Task<Ids> readDebtBook()
{
    platform::Preferences& preferences = platform::Platform::preferences();
    const EncryptedValueCodec codec(DebtBookService::kKeyEntry);
    const std::optional<QString> queueText = preferences.getString(DebtBookService::kQueuePrefix + kUser);
    const std::optional<QString> bookText = preferences.getString(DebtBookService::kSnapshotPrefix + kUser);
    const std::optional<Json> queue = co_await codec.decode(queueText);
    const std::optional<Json> book = co_await codec.decode(bookText);
    if ((queueText && (!queue || !queue->is_array())) || (bookText && (!book || !book->is_object())))
        co_return std::nullopt;
    const QStringList queued = queue ? idsOf(*queue, "fullName") : QStringList();
    const Json* customers = book ? json::find(*book, "customers") : nullptr;
    const QStringList kept = customers ? idsOf(*customers, "fullName") : QStringList();
    if (queued != kept)
        co_return QStringList{QStringLiteral("book ") + kept.join(QLatin1Char(',')) + QStringLiteral(" apart from queue")};
    co_return queued;
}

// One session per write: the token, the user and the refresh token all carry the write's id.
Json sessionWith(const QString& id)
{
    const std::string text = id.toStdString();
    return Json{{"token", "token-" + text}, {"user", {{"id", "7"}, {"name", text}}}, {"refreshToken", "refresh-" + text}};
}

QCoro::Task<void> writeSession(QString id)
{
    const bool saved = co_await SessionStore::saveAuthPayload(sessionWith(id), SessionStore::sessionEpoch());
    if (!saved)
        throw std::runtime_error("the session store refused a session");
}

// The session is no queue: it holds the last saved session, so its "ids" are the write each of
// its three values comes from, and each must be the last acknowledged one or the one under way.
QCoro::Task<Ids> readSession()
{
    SessionStore::resetMemoryForTesting();
    const std::optional<QString> token = co_await SessionStore::token();
    const std::optional<SessionUser> user = co_await SessionStore::currentUser();
    const std::optional<QString> refresh = co_await SessionStore::deviceRefreshToken();
    if (!token && !user && !refresh)
        co_return QStringList();
    if (!token || !user || !refresh)
        co_return std::nullopt;
    co_return QStringList{token->mid(6), json::qtext(json::find(*user, "name")).value_or(QString()), refresh->mid(8)};
}

QCoro::Task<void> nothingToPrepare() { co_return; }

// A store that is not crash-safe on purpose, to show that the kills find one: it keeps one value
// per entry and rewrites the whole queue at every write, first removing every entry and then
// writing each again, one write per step. A kill inside a rewrite leaves only the entries written
// back so far. It lives here alone, never in the application.
const QString kBrokenPrefix = QStringLiteral("crash_broken_queue_");

QStringList brokenQueue()
{
    const platform::Preferences& preferences = platform::Platform::preferences();
    QStringList ids;
    while (const std::optional<QString> id = preferences.getString(kBrokenPrefix + QString::number(ids.size())))
        ids.append(*id);
    return ids;
}

QCoro::Task<void> writeBroken(QString id)
{
    platform::Preferences& preferences = platform::Platform::preferences();
    QStringList ids = brokenQueue();
    for (qsizetype i = 0; i < ids.size(); ++i)
        preferences.remove(kBrokenPrefix + QString::number(i));
    ids.append(id);
    for (qsizetype i = 0; i < ids.size(); ++i)
        preferences.setString(kBrokenPrefix + QString::number(i), ids[i]);
    co_return;
}

QCoro::Task<Ids> readBroken() { co_return brokenQueue(); }

struct Store {
    const char* name;
    // A queue keeps every write; the session keeps only the last one.
    bool keepsAll;
    QCoro::Task<void> (*prepare)();
    QCoro::Task<void> (*write)(QString id);
    QCoro::Task<Ids> (*read)();
    // Keyring entries the store uses, removed after the test.
    QStringList entries;
};

const std::vector<Store>& stores()
{
    static const std::vector<Store> all = {
        {"offline_redeem_queue", true, prepareRedeems, writeRedeem, readRedeems, {OfflineCardService::kKeyEntry}},
        {"offline_card_redeem", true, prepareRedeems, writeCardRedeem, readCardRedeems,
         {OfflineCardService::kKeyEntry}},
        {"store_queue", true, nothingToPrepare, writeStoreOperation, readStoreOperations, {StoreStorage::kKeyEntry}},
        {"contactless_queue", true, nothingToPrepare, writeContactless, readContactless,
         {PrepaidMultipayNfcQueueService::queueKey(kUser)}},
        {"external_transfers", true, nothingToPrepare, writeExternalTransfer, readExternalTransfers,
         {ExternalTransferOfflineService::queueKey(kUser)}},
        {"transfer_slot_pool", true, nothingToPrepare, writeSlot, readSlots,
         {OfflineTransferCodeService::keyPrefix + kUser}},
        {"debt_book", true, nothingToPrepare, writeDebtCustomer, readDebtBook, {DebtBookService::kKeyEntry}},
        {"session_store", false, nothingToPrepare, writeSession, readSession,
         {SessionStore::kTokenKey, SessionStore::kUserKey, SessionStore::kDeviceRefreshTokenKey}},
    };
    return all;
}

const Store& brokenStore()
{
    static const Store broken{"broken_two_step_queue", true, nothingToPrepare, writeBroken, readBroken, {}};
    return broken;
}

const Store& storeNamed(const QString& name)
{
    for (const Store& store : stores()) {
        if (name == QLatin1String(store.name))
            return store;
    }
    if (name == QLatin1String(brokenStore().name))
        return brokenStore();
    throw std::invalid_argument("no such store");
}

// The real backends: the keyring under a service name of the test's own, the preferences file.
void installBackends(const QString& service, const QString& database)
{
    platform::Platform::setSecureStorage(std::make_shared<plugins::SecureStorageService>(service));
    platform::Platform::setPreferences(std::make_shared<platform::SqlitePreferences>(database));
}

void say(const QByteArray& line)
{
    // Straight to the pipe: nothing waits in a buffer when the kill comes.
    const QByteArray out = line + '\n';
    ASSERT_EQ(::write(STDOUT_FILENO, out.constData(), size_t(out.size())), out.size());
}

} // namespace

// The child: runs only when the parent starts it. Writes ids "<round>-1", "<round>-2", … and
// prints "ack <id>" after each write the store acknowledged, until it is killed.
TEST(CrashSafetyChild, DISABLED_WritesUntilKilled)
{
    const QString store = qEnvironmentVariable("PELVORA_CRASH_STORE");
    ASSERT_FALSE(store.isEmpty()) << "started by CrashSafety only";
    installBackends(qEnvironmentVariable("PELVORA_CRASH_SERVICE"), qEnvironmentVariable("PELVORA_CRASH_DATABASE"));
    const Store& target = storeNamed(store);
    await(target.prepare());
    say("ready");
    const QString round = qEnvironmentVariable("PELVORA_CRASH_ROUND");
    for (int n = 1;; ++n) {
        const QString id = round + QLatin1Char('-') + QString::number(n);
        await(target.write(id));
        say("ack " + id.toUtf8());
    }
}

// What a series of kills found: the rounds run, the checks passed, what the store held at the end,
// and the first fault: either the store's (`lost`: a value that no longer reads, or not the
// acknowledged entries) or the harness's own (a child that would not start or stop).
struct KillRun {
    int rounds = 0;
    int checks = 0;
    QStringList held;
    bool lost = false;
    std::string fault;
};

// The real keyring under a service name of the test's own, and a preferences file in a fresh folder.
class KillHarness : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << "run through scripts/test";
        ASSERT_TRUE(dir.isValid());
        installBackends(service, database());
    }
    void TearDown() override
    {
        for (const QString& entry : entries) {
            try {
                await(platform::Platform::secureStorage().remove(entry));
            } catch (const platform::SecureStorageError&) {
            }
        }
        platform::Platform::setPreferences(nullptr);
        platform::Platform::setSecureStorage(nullptr);
    }
    QString database() const { return dir.filePath(QStringLiteral("pelvora.sqlite")); }

    // Up to `kills` rounds of: start a child writing through the store, kill it, reopen the store
    // and check it; stops at the first fault.
    KillRun killWhileWriting(const Store& store, int kills);

    QTemporaryDir dir;
    const QString service = QStringLiteral("pelvora-crash-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    // Keyring entries removed after the test.
    QStringList entries;
};

KillRun KillHarness::killWhileWriting(const Store& store, int kills)
{
    KillRun run;
    auto fault = [&run](bool lost, const std::string& what) {
        run.lost = lost;
        run.fault = "round " + std::to_string(run.rounds) + ": " + what;
        return run;
    };
    for (int round = 1; round <= kills; ++round) {
        run.rounds = round;
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PELVORA_CRASH_STORE"), QLatin1String(store.name));
        env.insert(QStringLiteral("PELVORA_CRASH_SERVICE"), service);
        env.insert(QStringLiteral("PELVORA_CRASH_DATABASE"), database());
        env.insert(QStringLiteral("PELVORA_CRASH_ROUND"), QString::number(round));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--gtest_filter=CrashSafetyChild.DISABLED_WritesUntilKilled"),
                     QStringLiteral("--gtest_also_run_disabled_tests")});
        if (!child.waitForStarted())
            return fault(false, "the child did not start");

        // The kill comes after a random number of acknowledged writes, zero included, so it lands
        // anywhere in the stream: before the first write, inside one, or between two.
        const int acksBeforeKill = int(QRandomGenerator::global()->bounded(0, 6));
        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        QList<qint64> seenAt; // when "ready" and then each ack were seen, in microseconds
        auto acks = [&] {
            output += child.readAllStandardOutput();
            const int seen = int(output.count("ack "));
            const qsizetype marks = output.contains("ready\n") ? seen + 1 : 0;
            while (seenAt.size() < marks)
                seenAt.append(clock.nsecsElapsed() / 1000);
            return seen;
        };
        const bool due = waitUntil([&] {
            const int seen = acks();
            return child.state() == QProcess::NotRunning || (output.contains("ready\n") && seen >= acksBeforeKill);
        }, std::chrono::seconds(120));
        if (!due)
            return fault(false, "the child acknowledged only " + std::to_string(acks()) + " writes");
        if (child.state() != QProcess::Running)
            return fault(false, "the child ended by itself");
        // An ack is seen at once, so a kill sent then always lands at the start of the next write,
        // in its reads, and never among its own writes. The kill comes instead after a random part
        // of the last write's length, so that it lands anywhere in the write under way. (This is
        // where the fault is placed, not a wait for a state.)
        if (seenAt.size() >= 2) {
            const qint64 lastWrite = seenAt.last() - seenAt[seenAt.size() - 2];
            if (lastWrite > 0)
                std::this_thread::sleep_for(std::chrono::microseconds(QRandomGenerator::global()->bounded(lastWrite)));
        }
        ::kill(pid_t(child.processId()), SIGKILL);
        if (!waitUntil([&] { return child.state() == QProcess::NotRunning; }))
            return fault(false, "the child outlived its kill");
        output += child.readAllStandardOutput();

        QStringList acknowledged;
        for (const QByteArray& line : output.split('\n')) {
            if (line.startsWith("ack "))
                acknowledged.append(QString::fromUtf8(line.mid(4)));
        }

        // Reopened from the files and the keyring, as the next start of the program would.
        installBackends(service, database());
        const Ids now = await(store.read());
        // It read before this round (empty at first), so it must read now.
        if (!now)
            return fault(true, "the stored queue no longer reads");
        const QString underWay = QString::number(round) + QLatin1Char('-') + QString::number(acknowledged.size() + 1);
        if (store.keepsAll) {
            const QStringList expected = run.held + acknowledged;
            if (*now != expected && *now != expected + QStringList{underWay})
                return fault(true, "held " + now->join(',').toStdString() + ", expected " + expected.join(',').toStdString()
                                       + " (and perhaps " + underWay.toStdString() + ")");
        } else {
            // Each value is the last acknowledged write's (what it held before, when the child
            // acknowledged none) or the one under way.
            QStringList allowed = acknowledged.isEmpty() ? run.held : QStringList{acknowledged.last()};
            allowed.append(underWay);
            for (const QString& value : *now) {
                if (!allowed.contains(value))
                    return fault(true, "a value of write " + value.toStdString() + ", expected one of "
                                           + allowed.join(',').toStdString());
            }
            if (!acknowledged.isEmpty() && now->isEmpty())
                return fault(true, "an acknowledged session is gone");
        }
        run.held = *now;
        ++run.checks;
    }
    return run;
}

int killsPerStore()
{
    const int asked = qEnvironmentVariableIntValue("PELVORA_CRASH_KILLS");
    return asked > 0 ? asked : 20;
}

class CrashSafety : public KillHarness, public ::testing::WithParamInterface<Store> {
protected:
    void SetUp() override
    {
        entries = GetParam().entries;
        KillHarness::SetUp();
    }
};

TEST_P(CrashSafety, KilledWhileWritingKeepsEveryAcknowledgedEntryOnceAndStaysReadable)
{
    const Store& store = GetParam();
    const KillRun run = killWhileWriting(store, killsPerStore());
    ASSERT_TRUE(run.fault.empty()) << run.fault;
    std::printf("%s: %d kills, %d checks passed, %lld entries held\n", store.name, run.rounds, run.checks,
                static_cast<long long>(run.held.size()));
}

// The kills must find a store that is not crash-safe: one that rewrites its queue in steps loses
// acknowledged entries when a kill lands inside a rewrite, and the harness says so.
TEST_F(KillHarness, ReportsTheEntriesABrokenStoreLoses)
{
    // It stops at the first loss; a kill misses the rewrite now and then (early, with nothing held).
    const KillRun run = killWhileWriting(brokenStore(), std::max(killsPerStore(), 40));
    EXPECT_TRUE(run.lost) << (run.fault.empty() ? "no loss found in " + std::to_string(run.rounds) + " kills" : run.fault);
    std::printf("%s: the loss was found after %d kills (%s)\n", brokenStore().name, run.rounds, run.fault.c_str());
}

namespace {

// Preferences that refuse every change while `refusing` is set, as a full disk or a locked file does.
class RefusingPreferences : public pelvora::test::FakePreferences {
public:
    bool refusing = false;
    void setString(const QString& key, const QString& value) override
    {
        refuse();
        FakePreferences::setString(key, value);
    }
    std::optional<qint64> setStringVersioned(const QString& key, const QString& value) override
    {
        refuse();
        return FakePreferences::setStringVersioned(key, value);
    }
    void remove(const QString& key) override
    {
        refuse();
        FakePreferences::remove(key);
    }

private:
    void refuse() const
    {
        if (refusing)
            throw platform::PreferencesError("disk full");
    }
};

} // namespace

// A write the storage refuses reaches the caller as a failure (so no screen reports it saved), and
// the store keeps what it held.
TEST_P(CrashSafety, AWriteTheStorageRefusesFailsAndLeavesTheStoreAsItWas)
{
    const Store& store = GetParam();
    auto preferences = std::make_shared<RefusingPreferences>();
    auto keyring = std::make_shared<pelvora::test::FakeSecureStorage>();
    platform::Platform::setPreferences(preferences);
    platform::Platform::setSecureStorage(keyring);
    await(store.prepare());
    await(store.write(QStringLiteral("1-1")));
    const Ids before = await(store.read());
    ASSERT_TRUE(before && before->contains(QStringLiteral("1-1")));

    preferences->refusing = true;
    // The store's key stays readable; only the values cannot change.
    keyring->failWrites(QStringLiteral("the keyring refused"));
    keyring->failRemoves(QStringLiteral("the keyring refused"));
    EXPECT_ANY_THROW(await(store.write(QStringLiteral("1-2"))));
    preferences->refusing = false;
    keyring->recover();

    const Ids after = await(store.read());
    ASSERT_TRUE(after.has_value());
    EXPECT_EQ(*after, *before);
}

INSTANTIATE_TEST_SUITE_P(Stores, CrashSafety, ::testing::ValuesIn(stores()),
                         [](const ::testing::TestParamInfo<Store>& info) { return std::string(info.param.name); });

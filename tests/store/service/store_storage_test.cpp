/*
 * Checks how StoreStorage keeps a user's working snapshot, confirmed snapshot and operation queue:
 * each is an encrypted JSON envelope in the preferences, under one key in the secure storage. The
 * tests write through StoreStorage and inspect the raw entries, or plant raw entries and read them
 * through it. Failures are produced by switches on the two fake stores, which have to be turned
 * back before normal behaviour is checked again. The last test covers the order in which changes
 * of one user and of different users run.
 */
#include "app/store/service/store_storage.h"

#include "app/base/async.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/platform/platform.h"
#include "app/store/service/store_local_rules.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/refusing_preferences.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace pelvora;
using test::await;

namespace {

const QString kUser = QStringLiteral("u-1");

using test::RefusingPreferences;

// The strict mode throws when a stored snapshot cannot be judged, where the lenient one returns an
// empty object.
constexpr StoreStorage::Read kStrict = StoreStorage::Read::Strict;

// The plaintext of a stored envelope, opened with OpenSSL alone.
std::string openWithOpenSsl(const Json& envelope, const QByteArray& key)
{
    const QByteArray nonce = QByteArray::fromBase64(QByteArray::fromStdString(envelope["nonce"].get<std::string>()));
    const QByteArray cipher = QByteArray::fromBase64(QByteArray::fromStdString(envelope["cipherText"].get<std::string>()));
    QByteArray tag = QByteArray::fromBase64(QByteArray::fromStdString(envelope["mac"].get<std::string>()));
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    // GCM does not pad, so the plaintext is exactly as long as the cipher text.
    std::string plain(size_t(cipher.size()), '\0');
    int length = 0;
    int finalLength = 0;
    // The cipher is chosen first without key or nonce, because the nonce length has to be set
    // before the nonce itself is passed in the second init call.
    EVP_DecryptInit_ex(ctx, EVP_aes_256_gcm(), nullptr, nullptr, nullptr);
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_IVLEN, int(nonce.size()), nullptr);
    EVP_DecryptInit_ex(ctx, nullptr, nullptr, reinterpret_cast<const unsigned char*>(key.constData()),
                       reinterpret_cast<const unsigned char*>(nonce.constData()));
    EVP_DecryptUpdate(ctx, reinterpret_cast<unsigned char*>(plain.data()), &length,
                      reinterpret_cast<const unsigned char*>(cipher.constData()), int(cipher.size()));
    EVP_CIPHER_CTX_ctrl(ctx, EVP_CTRL_GCM_SET_TAG, int(tag.size()), tag.data());
    // The tag is compared in this call, so it has to be set beforehand. Until it returns 1, the
    // bytes already in plain are unverified, hence the marker text on failure.
    const int ok = EVP_DecryptFinal_ex(ctx, reinterpret_cast<unsigned char*>(plain.data()) + length, &finalLength);
    EVP_CIPHER_CTX_free(ctx);
    return ok == 1 ? plain.substr(0, size_t(length + finalLength)) : std::string("<failed>");
}

using Gate = std::shared_ptr<detail::Event>;

// The coroutine keeps its own copies of name and gate while suspended, but log is a bare pointer
// and must outlive it. A null gate means it runs through without waiting.
QCoro::Task<void> step(std::vector<std::string>* log, std::string name, Gate gate)
{
    log->push_back(name + "+");
    if (gate)
        co_await gate->wait();
    log->push_back(name + "-");
}

class StoreStorageTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        preferences = std::make_shared<RefusingPreferences>();
        // Comes after installFakePlatform() so that the store which can refuse writes is the one
        // in use.
        platform::Platform::setPreferences(preferences);
    }

    std::optional<QString> stored(const QString& prefix) const { return preferences->getString(prefix + kUser); }
    // Writes the raw text past StoreStorage, so nothing is encrypted. It stands for an entry that
    // something else left behind.
    void put(const QString& prefix, const QString& text) { preferences->setString(prefix + kUser, text); }
    // Needs an existing entry, since the optional is dereferenced unchecked.
    Json storedJson(const QString& prefix) const { return Json::parse(stored(prefix)->toStdString()); }
    QByteArray key() const
    {
        return QByteArray::fromBase64(fakes.secureStorage->entries.value(StoreStorage::kKeyEntry).toLatin1());
    }

    test::FakePlatform fakes;
    std::shared_ptr<RefusingPreferences> preferences;
};

TEST_F(StoreStorageTest, NothingStoredReadsEmptyAndWritesNothing)
{
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), Json::object());
    EXPECT_EQ(await(StoreStorage::getConfirmedSnapshot(kUser)), Json::object());
    EXPECT_EQ(await(StoreStorage::getPendingOperations(kUser, kStrict)), Json::array());
    EXPECT_TRUE(preferences->values.isEmpty());
    // Reading with nothing stored must not create a key either.
    EXPECT_EQ(fakes.secureStorage->writeCount, 0);
}

TEST_F(StoreStorageTest, WritesTheStoreEnvelopeThatOpenSslOpens)
{
    const Json snapshot = Json::parse(R"({"products": [{"id": 1, "name": "شاي", "price": 2.5}], "syncedAt": null})");
    await(StoreStorage::storeSnapshot(kUser, snapshot));
    const Json envelope = storedJson(StoreStorage::kSnapshotPrefix);
    std::vector<std::string> keys;
    for (const auto& [name, value] : envelope.items())
        keys.push_back(name);
    // The order of the members is part of the format being checked, not just their presence.
    EXPECT_EQ(keys, (std::vector<std::string>{"v", "nonce", "cipherText", "mac"}));
    EXPECT_EQ(envelope["v"], 1);
    EXPECT_EQ(key().size(), 32);
    // The plaintext has to be the compact JSON byte for byte, including the Arabic name, the
    // fraction and the null.
    EXPECT_EQ(openWithOpenSsl(envelope, key()), json::compact(snapshot));
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), snapshot);

    // One key for every user; every write draws a fresh nonce.
    await(StoreStorage::storeSnapshot(QStringLiteral("u-2"), snapshot));
    EXPECT_EQ(fakes.secureStorage->entries.size(), 1);
    // Both users share the key, and GCM loses its protection when a nonce repeats under one key,
    // so equal content must still get different nonces.
    EXPECT_NE(Json::parse(preferences->getString(StoreStorage::kSnapshotPrefix + "u-2")->toStdString())["nonce"],
              envelope["nonce"]);
}

TEST_F(StoreStorageTest, ReadsValuesOfEarlierVersionsAndUpgradesThemInPlace)
{
    const QString envelope = await(StoreStorage::encode(Json{{"a", 1}}));
    Json altered = Json::parse(envelope.toStdString());
    // Only the tag changes; nonce and cipher text stay genuine, so the case depends on the tag
    // being checked.
    altered["mac"] = "AAAAAAAAAAAAAAAAAAAAAA==";
    const QString alteredText = QString::fromStdString(altered.dump());
    // A plain value of the expected kind is returned and rewritten encrypted. Text that fits
    // neither form reads as empty and stays untouched. In the queue row the stray 5 is dropped
    // from what is read, but the upgraded entry still holds it, because the stored value is
    // encrypted as it was found.
    const struct {
        const char* name;
        QString prefix;
        QString text;
        Json read;
        bool upgraded;
        Json storedValue; // what the entry holds afterwards, decrypted
    } cases[] = {
        {"a plain snapshot", StoreStorage::kSnapshotPrefix, R"({"products":[{"id":1}]})",
         Json::parse(R"({"products":[{"id":1}]})"), true, Json::parse(R"({"products":[{"id":1}]})")},
        {"a plain queue", StoreStorage::kQueuePrefix, R"([{"opId":"a"},5])", Json::parse(R"([{"opId":"a"}])"), true,
         Json::parse(R"([{"opId":"a"},5])")},
        {"a plain confirmed snapshot", StoreStorage::kConfirmedPrefix, R"({"v":2})", Json::parse(R"({"v":2})"), true,
         Json::parse(R"({"v":2})")},
        {"text that is not JSON", StoreStorage::kSnapshotPrefix, "not json", Json::object(), false, nullptr},
        {"a plain number", StoreStorage::kQueuePrefix, "42", Json::array(), false, nullptr},
        {"an altered envelope", StoreStorage::kSnapshotPrefix, alteredText, Json::object(), false, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.prefix, c.text);
        std::function<QCoro::Task<Json>(QString)> read = [](QString user) { return StoreStorage::getSnapshot(user, kStrict); };
        if (c.prefix == StoreStorage::kQueuePrefix)
            read = [](QString user) { return StoreStorage::getPendingOperations(user, kStrict); };
        else if (c.prefix == StoreStorage::kConfirmedPrefix)
            read = StoreStorage::getConfirmedSnapshot;
        EXPECT_EQ(await(read(kUser)), c.read);
        if (!c.upgraded) {
            EXPECT_EQ(*stored(c.prefix), c.text);
            continue;
        }
        EXPECT_TRUE(stored(c.prefix)->startsWith(R"({"v":1,"nonce":")"));
        EXPECT_EQ(await(StoreStorage::decode(stored(c.prefix))), c.storedValue);
        // The second read goes through the encrypted entry and must give the same result as the
        // first did from plain text.
        EXPECT_EQ(await(read(kUser)), c.read);
    }
}

// A plain value of an earlier version may hold the only copy of operations not yet sent: when its
// encrypted rewrite is refused (a full disk) it stays as it was, reads as it is, and the next read
// upgrades it.
TEST_F(StoreStorageTest, ARefusedUpgradeKeepsThePlainValueForTheNextRead)
{
    const struct {
        const char* name;
        QString prefix;
        QString text;
        std::function<QCoro::Task<Json>(QString)> read;
    } cases[] = {
        {"a plain queue", StoreStorage::kQueuePrefix, R"([{"opId":"a","entity":"invoice"}])",
         [](QString user) { return StoreStorage::getPendingOperations(user, kStrict); }},
        {"a plain snapshot", StoreStorage::kSnapshotPrefix, R"({"products":[{"id":1}]})",
         [](QString user) { return StoreStorage::getSnapshot(user, kStrict); }},
        {"a plain confirmed snapshot", StoreStorage::kConfirmedPrefix, R"({"v":2})", StoreStorage::getConfirmedSnapshot},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        put(c.prefix, c.text);
        const Json value = Json::parse(c.text.toStdString());
        preferences->refuseWrites = true;
        EXPECT_EQ(await(c.read(kUser)), value);
        // The failed rewrite must neither throw nor touch the entry, as the read above already
        // returned the full value.
        EXPECT_EQ(stored(c.prefix), c.text);
        preferences->refuseWrites = false;
        EXPECT_EQ(await(c.read(kUser)), value);
        ASSERT_TRUE(stored(c.prefix));
        EXPECT_TRUE(stored(c.prefix)->startsWith(R"({"v":1,"nonce":")"));
        EXPECT_EQ(await(StoreStorage::decode(stored(c.prefix))), value);
    }
}

TEST_F(StoreStorageTest, ALostKeyIsReplacedAndEarlierValuesReadEmpty)
{
    await(StoreStorage::storeSnapshot(kUser, Json{{"a", 1}}));
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), (Json{{"a", 1}}));
    // The key disappears after a read that succeeded with it, so a key remembered from that read
    // must not hide the loss.
    fakes.secureStorage->entries.clear();
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), Json::object());
    // The read itself put a new key in place, before anything was written.
    EXPECT_EQ(key().size(), 32);
    await(StoreStorage::storeSnapshot(kUser, Json{{"b", 2}}));
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), (Json{{"b", 2}}));
    EXPECT_EQ(openWithOpenSsl(storedJson(StoreStorage::kSnapshotPrefix), key()), R"({"b":2})");
}

TEST_F(StoreStorageTest, AKeyTheKeyringCannotDecryptIsDroppedOtherKeyringErrorsFailWrites)
{
    await(StoreStorage::storeSnapshot(kUser, Json{{"a", 1}}));
    const QString oldKey = fakes.secureStorage->entries.value(StoreStorage::kKeyEntry);
    // An error of this kind means the stored key can never be read again, so it is replaced and
    // the old snapshot reads as empty.
    fakes.secureStorage->failReads(QStringLiteral("javax.crypto.BadPaddingException: BAD_DECRYPT"));
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), Json::object());
    fakes.secureStorage->recover();
    EXPECT_NE(fakes.secureStorage->entries.value(StoreStorage::kKeyEntry), oldKey);
    EXPECT_EQ(key().size(), 32);

    await(StoreStorage::storeSnapshot(kUser, Json{{"b", 2}}));
    // This error says nothing about the key's condition, so the key is kept.
    fakes.secureStorage->failReads(test::FakeSecureStorage::noAnswerError);
    // Not known to be empty: shown as empty, but no change starts from it.
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, StoreStorage::Read::Lenient)), Json::object());
    EXPECT_THROW(await(StoreStorage::getSnapshot(kUser, kStrict)), StoreStateError);
    // Refused by the read of what the write keeps (the stored maintenance section) before the key is asked.
    EXPECT_THROW(await(StoreStorage::storeSnapshot(kUser, Json{{"c", 3}})), StoreStateError);
    // With its own maintenance section the write needs nothing from the stored value, so the
    // keyring's error arrives unchanged.
    EXPECT_THROW(await(StoreStorage::storeSnapshot(kUser, Json{{"c", 3}, {"maintenance", Json::object()}})),
                 platform::SecureStorageError);
    fakes.secureStorage->recover();
    // Neither the key nor the entry was lost during the failures.
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), (Json{{"b", 2}}));
}

TEST_F(StoreStorageTest, SeesEveryWriteOfAnotherInstance)
{
    await(StoreStorage::storeSnapshot(kUser, Json{{"a", 1}}));
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), (Json{{"a", 1}}));
    // Another process writes the entry...
    put(StoreStorage::kSnapshotPrefix, await(StoreStorage::encode(Json{{"b", 2}})));
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), (Json{{"b", 2}}));
    // ...or replaces the key, so the unchanged entry no longer opens.
    fakes.secureStorage->entries[StoreStorage::kKeyEntry] = QString::fromLatin1(QByteArray(32, 'k').toBase64());
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), Json::object());
}

TEST_F(StoreStorageTest, KeepsTheMaintenanceSection)
{
    await(StoreStorage::storeSnapshot(kUser, Json{{"maintenance", {{"orders", {1}}}}}));
    // A null section counts as not given, so the stored one is carried over.
    await(StoreStorage::storeSnapshot(kUser, Json{{"products", Json::array()}, {"maintenance", nullptr}}));
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)),
              Json::parse(R"({"products": [], "maintenance": {"orders": [1]}})"));
    // Also when a change took the stored value over before writing its own.
    Json taken = await(StoreStorage::takeSnapshotForChange(kUser));
    taken.erase("maintenance");
    await(StoreStorage::storeSnapshot(kUser, taken));
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict))["maintenance"], Json::parse(R"({"orders": [1]})"));
    // An empty list is still a section of its own and replaces the stored one. The products are
    // gone as well: only maintenance is carried over.
    await(StoreStorage::storeSnapshot(kUser, Json{{"maintenance", {{"orders", Json::array()}}}}));
    EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), Json::parse(R"({"maintenance": {"orders": []}})"));

    await(StoreStorage::storeConfirmedSnapshot(kUser, Json{{"maintenance", {{"orders", {2}}}}}));
    EXPECT_EQ(await(StoreStorage::preserveConfirmedMaintenance(kUser, Json{{"a", 1}})),
              Json::parse(R"({"a": 1, "maintenance": {"orders": [2]}})"));
    // A section that is present wins even when it is not an object.
    EXPECT_EQ(await(StoreStorage::preserveConfirmedMaintenance(kUser, Json{{"maintenance", 3}})), (Json{{"maintenance", 3}}));
}

TEST_F(StoreStorageTest, TheQueueEntryExistsOnlyWhileTheQueueHoldsOperations)
{
    await(StoreStorage::storePendingOperations(kUser, Json::parse(R"([{"opId": "a"}])")));
    EXPECT_EQ(openWithOpenSsl(storedJson(StoreStorage::kQueuePrefix), key()), R"([{"opId":"a"}])");
    await(StoreStorage::storePendingOperations(kUser, Json::array()));
    // An empty queue removes the entry instead of storing an encrypted empty list.
    EXPECT_FALSE(stored(StoreStorage::kQueuePrefix));
    EXPECT_EQ(await(StoreStorage::getPendingOperations(kUser, kStrict)), Json::array());
}

// Every write the preferences store refuses (a full disk) fails with the save-failure text and
// leaves the stored value as it was: a download or an acknowledgement is never reported as stored.
TEST_F(StoreStorageTest, EveryRefusedWriteFailsWithTheSaveFailureAndLeavesTheStoredValue)
{
    await(StoreStorage::storeSnapshot(kUser, Json{{"a", 1}}));
    await(StoreStorage::storeConfirmedSnapshot(kUser, Json{{"c", 1}}));
    await(StoreStorage::storePendingOperations(kUser, Json::parse(R"([{"opId": "a"}])")));
    const struct {
        const char* name;
        std::function<QCoro::Task<void>()> write;
    } cases[] = {
        {"the working snapshot", [] { return StoreStorage::storeSnapshot(kUser, Json{{"a", 2}}); }},
        {"the confirmed snapshot", [] { return StoreStorage::storeConfirmedSnapshot(kUser, Json{{"c", 2}}); }},
        {"the queue", [] { return StoreStorage::storePendingOperations(kUser, Json::parse(R"([{"opId": "b"}])")); }},
        {"the emptied queue", [] { return StoreStorage::storePendingOperations(kUser, Json::array()); }},
        {"a change: an operation added to the queue and the working snapshot it changed",
         [] {
             return StoreStorage::storeChange(kUser, Json::parse(R"([{"opId": "a"}])"), Json{{"opId", "b"}}, Json{{"a", 3}},
                                              StoreLocalRules::Changes{});
         }},
    };
    preferences->refuseWrites = true;
    // Emptying the queue is a removal, not a write, so it needs its own switch.
    preferences->refuseRemoves = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            await(c.write());
            ADD_FAILURE() << "stored";
        } catch (const StoreStateError& error) {
            EXPECT_EQ(error.message(), StoreStorage::persistError());
        }
        // All three entries are checked after every case, so a change that stored its queue but
        // not its snapshot would show up.
        EXPECT_EQ(await(StoreStorage::getSnapshot(kUser, kStrict)), (Json{{"a", 1}}));
        EXPECT_EQ(await(StoreStorage::getConfirmedSnapshot(kUser)), (Json{{"c", 1}}));
        EXPECT_EQ(await(StoreStorage::getPendingOperations(kUser, kStrict)), Json::parse(R"([{"opId": "a"}])"));
    }
}

// The refusal is worded in the program's language from the text tables: Arabic in the Arabic
// program, English in the English one.
TEST_F(StoreStorageTest, TheRefusalReadsInTheProgramsLanguage)
{
    const QString key = QStringLiteral("services_store_storage.save_failed");
    const struct {
        const char* language;
        QString expected;
    } cases[] = {{"ar", TextTables::builtIn().arabic.value(key)}, {"en", TextTables::builtIn().english.value(key)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(QString::fromLatin1(c.language))));
        preferences->refuseWrites = true;
        QString refusal;
        try {
            await(StoreStorage::storeSnapshot(kUser, Json{{"a", 1}}));
        } catch (const StoreStateError& error) {
            refusal = error.message();
        }
        preferences->refuseWrites = false;
        // A missing text reads as an empty string and would match a refusal that was never thrown.
        EXPECT_FALSE(c.expected.isEmpty());
        EXPECT_EQ(refusal, c.expected);
    }
    const QString& arabic = cases[0].expected;
    EXPECT_TRUE(std::any_of(arabic.begin(), arabic.end(), [](QChar c) { return c.script() == QChar::Script_Arabic; }))
        << "the Arabic program's refusal is Arabic";
    // The locale service is one shared instance, so the language set in the loop would otherwise
    // carry over into later tests.
    await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(QStringLiteral("ar"))));
}

TEST_F(StoreStorageTest, OneUsersChangesRunInTurnWhileAnotherUsersDoNotWait)
{
    std::vector<std::string> log;
    auto gate = std::make_shared<detail::Event>();
    // The functions are named variables that live to the end of the test, so they outlast the
    // tasks made from them.
    const std::function<QCoro::Task<void>()> first = [&log, gate] { return step(&log, "a1", gate); };
    const std::function<QCoro::Task<void>()> second = [&log] { return step(&log, "a2", nullptr); };
    const std::function<QCoro::Task<void>()> other = [&log] { return step(&log, "b1", nullptr); };
    auto a1 = StoreStorage::serialized<void>(QStringLiteral("a"), first);
    auto a2 = StoreStorage::serialized<void>(QStringLiteral("a"), second);
    auto b1 = StoreStorage::serialized<void>(QStringLiteral("b"), other);
    await(std::move(b1));
    // The gate is still closed: a1 has started and waits, a2 has not started, and the other user
    // is already finished.
    EXPECT_EQ(log, (std::vector<std::string>{"a1+", "b1+", "b1-"}));
    // The synchronisation lock of the same user is another chain.
    auto sync = StoreStorage::serializedSync<void>(QStringLiteral("a"), other);
    await(std::move(sync));
    gate->fire();
    // This can finish only after a1 does, so the log ends with a1-, a2+, a2- even though a1 is
    // awaited last.
    await(std::move(a2));
    await(std::move(a1));
    EXPECT_EQ(log, (std::vector<std::string>{"a1+", "b1+", "b1-", "b1+", "b1-", "a1-", "a2+", "a2-"}));
}

} // namespace

#include "app/cards/scan/prepaid_multipay_nfc_queue_service.h"

#include "app/platform/secure_storage.h"
#include "support/async.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

using namespace pelvora;
using namespace std::chrono_literals;
using test::await;
using Queue = PrepaidMultipayNfcQueueService;

namespace {

Json entry(const char* key, double amount = 15)
{
    Json e{{"signedPayload", "{}"}, {"signature", "sig"}};
    if (key)
        e["idempotencyKey"] = key;
    e["amount"] = amount;
    return e;
}

QStringList keysOf(const QList<Json>& entries)
{
    QStringList keys;
    for (const Json& e : entries)
        keys.append(json::qtext(json::find(e, "idempotencyKey")).value_or(QStringLiteral("-")));
    return keys;
}

class PrepaidNfcQueueTest : public testing::Test {
protected:
    void SetUp() override { fakes = test::installFakePlatform(); }

    QList<Json> pending(const QString& scope) { return await(Queue::getPending(scope)); }

    test::FakePlatform fakes;
};

} // namespace

TEST_F(PrepaidNfcQueueTest, ScopesShareTrimmedKeysAndEntriesStayWhole)
{
    EXPECT_EQ(Queue::queueKey(QStringLiteral(" 42 ")), QStringLiteral("prepaid_multipay_nfc_merchant_queue_v2_NDI"));
    EXPECT_EQ(Queue::queueKey(QStringLiteral("  ")), QStringLiteral("prepaid_multipay_nfc_merchant_queue_v2_unscoped"));
    EXPECT_EQ(Queue::queueKey(QStringLiteral("تاجر")), QStringLiteral("prepaid_multipay_nfc_merchant_queue_v2_2KrYp9is2LE"));

    await(Queue::enqueue(QStringLiteral(" 42 "), entry("a")));
    await(Queue::enqueue(QStringLiteral("42"), entry("a", 20)));
    await(Queue::enqueue(QStringLiteral("42"), entry(nullptr)));
    EXPECT_EQ(fakes.secureStorage->entries.value(Queue::queueKey(QStringLiteral("42"))).toStdString(),
              R"([{"signedPayload":"{}","signature":"sig","idempotencyKey":"a","amount":15.0},)"
              R"({"signedPayload":"{}","signature":"sig","idempotencyKey":"a","amount":20.0},)"
              R"({"signedPayload":"{}","signature":"sig","amount":15.0}])");
    EXPECT_TRUE(pending(QStringLiteral("7")).isEmpty());

    // Nothing to remove: nothing written.
    const int writes = fakes.secureStorage->writeCount;
    await(Queue::removeSynced(QStringLiteral("42"), {QStringLiteral("zzz")}));
    await(Queue::removeSynced(QStringLiteral("42"), {}));
    EXPECT_EQ(fakes.secureStorage->writeCount, writes);

    // Both entries of the key go; the one without a key stays until it is the last.
    await(Queue::removeSynced(QStringLiteral("42"), {QStringLiteral("a")}));
    EXPECT_EQ(keysOf(pending(QStringLiteral("42"))), QStringList{QStringLiteral("-")});
    await(Queue::removeSynced(QStringLiteral("42"), {QStringLiteral("-"), QString()}));
    EXPECT_EQ(pending(QStringLiteral("42")).size(), 1);

    // A stored object instead of a list reads as empty, and the next entry replaces it.
    fakes.secureStorage->entries[Queue::queueKey(QStringLiteral("9"))] = QStringLiteral(R"({"idempotencyKey":"x"})");
    EXPECT_TRUE(pending(QStringLiteral("9")).isEmpty());
    await(Queue::enqueue(QStringLiteral("9"), entry("b")));
    EXPECT_EQ(keysOf(pending(QStringLiteral("9"))), QStringList{QStringLiteral("b")});
    await(Queue::removeSynced(QStringLiteral("9"), {QStringLiteral("b")}));
    EXPECT_FALSE(fakes.secureStorage->entries.contains(Queue::queueKey(QStringLiteral("9")))) << "an empty queue has no key";
}

TEST_F(PrepaidNfcQueueTest, LegacyQueuesMoveIntoSecureStorageOnce)
{
    const QString scoped = Queue::legacyKey + QStringLiteral("_42");
    fakes.preferences->setString(scoped, QStringLiteral("[]"));
    fakes.preferences->setString(Queue::legacyKey, QStringLiteral(R"([{"idempotencyKey":"u1"},5])"));

    // The scope's own legacy queue, even an empty one, moves and is removed.
    EXPECT_TRUE(pending(QStringLiteral(" 42")).isEmpty());
    EXPECT_EQ(fakes.secureStorage->entries.value(Queue::queueKey(QStringLiteral("42"))), QStringLiteral("[]"));
    EXPECT_FALSE(fakes.preferences->contains(scoped));
    EXPECT_TRUE(pending(QStringLiteral("42")).isEmpty());
    EXPECT_TRUE(fakes.preferences->contains(Queue::legacyKey)) << "a scope with its own value never looks further";

    // The unscoped legacy queue goes to the first merchant without a value; the next finds nothing.
    EXPECT_EQ(keysOf(pending(QStringLiteral("7"))), QStringList{QStringLiteral("u1")});
    EXPECT_FALSE(fakes.preferences->contains(Queue::legacyKey));
    EXPECT_TRUE(pending(QStringLiteral("8")).isEmpty());

    // A legacy value that is not text fails the read and stays.
    fakes.preferences->setInt(Queue::legacyKey, 3);
    EXPECT_ANY_THROW(pending(QStringLiteral("8")));
    EXPECT_TRUE(fakes.preferences->contains(Queue::legacyKey));
}

TEST_F(PrepaidNfcQueueTest, StorageFailuresReachTheCallerAndTheQueueSurvivesARestart)
{
    await(Queue::enqueue(QStringLiteral("42"), entry("a")));
    fakes.secureStorage->failWrites(test::FakeSecureStorage::noAnswerError);
    EXPECT_THROW(await(Queue::enqueue(QStringLiteral("42"), entry("b"))), platform::SecureStorageError);
    fakes.secureStorage->failReads(test::FakeSecureStorage::decryptError);
    EXPECT_THROW(pending(QStringLiteral("42")), platform::SecureStorageError);
    fakes.secureStorage->recover();

    // A new run of the application: the service keeps nothing in memory, so the stored queue is all.
    const auto stored = fakes.secureStorage->entries;
    fakes = test::installFakePlatform();
    fakes.secureStorage->entries = stored;
    EXPECT_EQ(keysOf(pending(QStringLiteral("42"))), QStringList{QStringLiteral("a")});
}

TEST_F(PrepaidNfcQueueTest, ConcurrentChangesOfOneScopeAreNotLost)
{
    fakes.secureStorage->delay = 5ms;
    await(Queue::enqueue(QStringLiteral("42"), entry("a")));
    // A removal of what was sent, racing with a new acceptance.
    QCoro::Task<void> removal = Queue::removeSynced(QStringLiteral("42"), {QStringLiteral("a")});
    QCoro::Task<void> addition = Queue::enqueue(QStringLiteral(" 42"), entry("b"));
    await(std::move(removal));
    await(std::move(addition));
    EXPECT_EQ(keysOf(pending(QStringLiteral("42"))), QStringList{QStringLiteral("b")});
}

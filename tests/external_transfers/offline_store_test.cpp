/*
 * Runs the offline store against a fake server and a fake secure storage, so each step can be
 * checked both by the requests sent and by the text left behind. A queued entry goes from enqueue
 * into the account's stored queue, then syncPending posts it and either takes it out or marks it
 * failed. Snapshots of list replies live beside the queues, under keys built from the account and
 * the filter text. The later tests make the storage fail or slow down, to pin what survives.
 */
#include "transfer_fixture.h"

#include "app/base/iso_time.h"

namespace pelvora::test {
namespace {

using Store = ExternalTransferOfflineService;

class OfflineStoreTest : public TransferTest {
protected:
    // googletest builds a new fixture object for each test, so neither the service nor the store
    // carries anything over from the test before.
    std::shared_ptr<ApiService> api = std::make_shared<ApiService>();
    Store store;

    Json transfer(const char* name) { return Json{{"beneficiaryName", name}, {"amount", 10.0}}; }
};

TEST_F(OfflineStoreTest, SyncSendsEveryEntryOnceAndKeepsOnlyTheRefusedOne)
{
    // The answer depends on the name in the body rather than on a call count, so only "second" is
    // refused, in whatever order the posts arrive.
    server->on("POST", "/external-transfers", [](const FakeRequest& request) {
        return request.json().value("beneficiaryName", "") == "second"
                   ? FakeResponse::json(Json{{"message", "refused"}}, 422)
                   : FakeResponse::json(Json{{"transfer", Json::object()}}, 201);
    });
    for (const char* name : {"first", "second", "third"})
        await(store.enqueue(transfer(name), "7", QString::fromLatin1(name)));

    // The result counts accepted entries, not attempts: three posts go out, one gets 422, and the
    // call returns 2. The refusal in the middle does not stop "third" from being sent.
    EXPECT_EQ(await(store.syncPending(api, "7")), 2);

    const QList<FakeRequest> posts = server->requestsTo("POST", "/external-transfers");
    ASSERT_EQ(posts.size(), 3);
    EXPECT_EQ(posts[0].json().value("clientRef", ""), "first");
    EXPECT_EQ(posts[2].json().value("clientRef", ""), "third");
    const Json queue = storedQueue("7");
    // A size check that fails ends the test here, before queue[0] could index an empty or null
    // value.
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["clientRef"], "second");
    EXPECT_EQ(queue[0]["syncStatus"], "failed");
    EXPECT_FALSE(queue[0].value("lastSyncError", "").empty());
    EXPECT_TRUE(parseIso(QString::fromStdString(queue[0].value("lastSyncAttemptAt", ""))).has_value());

    // The failed entry is sent again next time; once accepted the key goes rather than "[]".
    server->on("POST", "/external-transfers", FakeResponse::json(Json::object(), 201));
    EXPECT_EQ(await(store.syncPending(api, "7")), 1);
    EXPECT_TRUE(storedQueue("7").is_null());
}

TEST_F(OfflineStoreTest, EmptyQueueSendsNothingAndStoresNothing)
{
    EXPECT_EQ(await(store.syncPending(api, "7")), 0);
    EXPECT_TRUE(server->requestsTo("POST", "/external-transfers").isEmpty());
    // The check covers the whole storage, so writing an empty queue under the key would fail it
    // too.
    EXPECT_TRUE(fakes.secureStorage->entries.isEmpty());
}

TEST_F(OfflineStoreTest, EnqueueBuildsTheEntryAndKeepsClientReferencesUnique)
{
    // With the clock set, queuedAt can be compared as exact text with a later reading of
    // Clock::now().
    Clock::set(TimePoint{} + std::chrono::hours(24 * 365 * 56));
    // The reference is trimmed to "ref-1" and replaces the "old" one already in the payload, so
    // the entry and the body to be sent carry the same clientRef.
    const Json entry = await(store.enqueue(Json{{"amount", 5}, {"clientRef", "old"}}, "7", QStringLiteral("  ref-1 ")));
    EXPECT_EQ(entry["clientRef"], "ref-1");
    EXPECT_EQ(entry["localId"], "local:ref-1");
    EXPECT_EQ(entry["payload"], (Json{{"amount", 5}, {"clientRef", "ref-1"}}));
    EXPECT_EQ(entry["syncStatus"], "pending");
    EXPECT_EQ(entry["queuedAt"], isoLocal(Clock::now()));

    // A repeated reference does not replace the queued entry. The call returns an entry with the
    // new amount 99, but the stored queue still holds the first one with amount 5, so the returned
    // value does not show what is stored.
    const Json again = await(store.enqueue(Json{{"amount", 99}}, "7", QStringLiteral("ref-1")));
    EXPECT_EQ(again["payload"]["amount"], 99);
    EXPECT_EQ(storedQueue("7"), Json::array({entry}));

    // A reference of blanks counts as none, and one of 36 characters is generated, the length of a
    // UUID written with hyphens.
    const Json generated = await(store.enqueue(Json::object(), "7", QStringLiteral("   ")));
    EXPECT_EQ(generated["clientRef"].get<std::string>().size(), 36u);
    EXPECT_EQ(await(store.getPending("7")).size(), 2);

    await(store.deletePending("ref-1", "7"));
    // Deleting the last entry removes the key itself, just as a fully accepted sync does.
    await(store.deletePending(QString::fromStdString(generated["clientRef"]), "7"));
    EXPECT_TRUE(storedQueue("7").is_null());
}

TEST_F(OfflineStoreTest, EntryWithoutObjectBodyFailsEverySyncAndStays)
{
    // The text is put straight into the storage, since the test needs shapes that bypass enqueue:
    // an entry whose payload is an array, and a bare number in place of an entry.
    fakes.secureStorage->entries.insert(Store::queueKey("7"), R"([{"clientRef":"x","payload":[1]},5])");
    // The second round starts from the entry the first one marked failed, which shows that
    // repeated failure neither drops it nor gets it posted.
    for (int round = 0; round < 2; ++round)
        EXPECT_EQ(await(store.syncPending(api, "7")), 0);
    EXPECT_TRUE(server->requestsTo("POST", "/external-transfers").isEmpty());
    const Json queue = storedQueue("7");
    ASSERT_EQ(queue.size(), 1u) << "the element that is no object is dropped on the first write";
    EXPECT_EQ(queue[0]["syncStatus"], "failed");
}

TEST_F(OfflineStoreTest, DamagedValuesReadAsEmpty)
{
    fakes.secureStorage->entries.insert(Store::queueKey("7"), "not json");
    // This value is valid JSON but an array. A snapshot has to be an object, so it reads as
    // missing, just like text that does not parse.
    fakes.secureStorage->entries.insert(Store::snapshotKey("7", "{}"), "[1,2]");
    EXPECT_TRUE(await(store.getPending("7")).isEmpty());
    EXPECT_FALSE(await(store.getSnapshot("7", "{}")).has_value());

    await(store.enqueue(transfer("a"), "7"));
    EXPECT_EQ(storedQueue("7").size(), 1u);
}

TEST_F(OfflineStoreTest, SnapshotKeysFollowTheFilterText)
{
    // The key ends in the Base64 form of the filter text, so "{}" gives "e30=". An empty filter
    // adds no suffix at all, not even the underscore, and so has a different key from "{}".
    struct Case {
        QString account, filter, key;
    } cases[] = {
        {"7", "", "external_transfer_snapshot_v1_7"},
        {"7", "{}", "external_transfer_snapshot_v1_7_e30="},
        {"7", R"({"from":"2026-01-02"})", "external_transfer_snapshot_v1_7_eyJmcm9tIjoiMjAyNi0wMS0wMiJ9"},
        {"31", "{}", "external_transfer_snapshot_v1_31_e30="},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Store::snapshotKey(c.account, c.filter), c.key) << c.filter.toStdString();

    const Json reply{{"transfers", Json::array({Json{{"id", 1}}})}, {"canCreate", true}};
    await(store.saveSnapshot("7", reply, "{}"));
    EXPECT_EQ(await(store.getSnapshot("7", "{}")), reply);
    // A snapshot is found only under the same account and the same filter text; there is no
    // fallback to the unfiltered one or to another account.
    EXPECT_FALSE(await(store.getSnapshot("7", "")).has_value());
    EXPECT_FALSE(await(store.getSnapshot("8", "{}")).has_value());
}

// A reply whose transfers were moved out into the list's records is stored as the text it came as.
TEST_F(OfflineStoreTest, ASplitReplyKeepsItsRecordsAndIsStoredAsItCame)
{
    const QList<Json> queued{Json{{"id", "local-1"}, {"offline_pending", true}}};
    // The quotes and Arabic letters make the text comparison cover escaping, and 10.5 covers how a
    // fraction is written.
    const Json one{{"id", 1}, {"amount", 10.5}, {"beneficiary_name", "سامي \"ب\""}};
    // In the first case "transfers" stands between two other members, so the text must put the
    // list back in its old place. With [one, 5, null] only the object becomes a record, yet the
    // stored text keeps all three elements.
    const struct {
        const char* what;
        Json reply;
        QList<Json> records;
    } cases[] = {
        {"transfers between members",
         Json{{"canCreate", true}, {"transfers", Json::array({one, Json{{"id", 2}}})}, {"employees", Json::array()}},
         {queued[0], one, Json{{"id", 2}}}},
        {"no transfers", Json{{"canCreate", false}}, {queued[0]}},
        {"a transfer that is not an object", Json{{"transfers", Json::array({one, 5, nullptr})}}, {queued[0], one}},
        {"no list", Json{{"transfers", "none"}}, {queued[0]}},
    };
    for (const auto& c : cases) {
        const Store::SplitReply split = Store::split(c.reply, queued);
        EXPECT_EQ(*split.records, c.records) << c.what;
        // The reply's own records start after the queued ones. With one queued row that index is
        // 1, even when the reply brings no record.
        EXPECT_EQ(split.first, 1) << c.what;
        EXPECT_EQ(split.text(), json::compact(c.reply)) << c.what;
        await(store.saveSnapshot("7", split, "{}"));
        EXPECT_EQ(await(store.getSnapshot("7", "{}")), c.reply) << c.what;
    }
}

TEST_F(OfflineStoreTest, StorageFailuresReachTheCaller)
{
    // A storage that fails is not the same as a damaged value: it must throw, not read as an empty
    // queue, or the caller would take queued transfers for gone.
    fakes.secureStorage->stopAnswering();
    EXPECT_THROW(await(store.getPending("7")), platform::SecureStorageError);
    EXPECT_THROW(await(store.enqueue(transfer("a"), "7")), platform::SecureStorageError);
    EXPECT_THROW(await(store.syncPending(api, "7")), platform::SecureStorageError);
    EXPECT_THROW(await(store.saveSnapshot("7", Json::object(), "{}")), platform::SecureStorageError);
}

TEST_F(OfflineStoreTest, FailedRemovalAfterAcceptedSendCountsAsFailedSend)
{
    server->on("POST", "/external-transfers", FakeResponse::json(Json::object(), 201));
    await(store.enqueue(transfer("a"), "7", QStringLiteral("a")));
    await(store.enqueue(transfer("b"), "7", QStringLiteral("b")));
    // Two entries are needed here. While "b" is still queued, taking out "a" means writing the
    // shorter queue, which is what fails; a lone entry would leave by removing the key.
    fakes.secureStorage->failWrites("keyring locked");
    EXPECT_THROW(await(store.syncPending(api, "7")), platform::SecureStorageError)
        << "recording the failure fails too, the one case in which the call itself fails";
    fakes.secureStorage->recover();

    // The last entry leaves by a delete, which fails here: it stays, marked failed.
    fakes.secureStorage->failRemoves("keyring locked");
    // The failed call left both entries stored, so both are tried again. "a" leaves by a write,
    // which works now, and counts as 1; "b" was accepted too but could not be removed, so it does
    // not count.
    EXPECT_EQ(await(store.syncPending(api, "7")), 1);
    const Json queue = storedQueue("7");
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["clientRef"], "b");
    EXPECT_EQ(queue[0]["syncStatus"], "failed");
}

TEST_F(OfflineStoreTest, ChangesOfOneAccountRunOneAfterAnother)
{
    // The delay keeps each storage call open long enough for the changes to overlap. If they were
    // not queued up, several calls would read the same old queue and the last write would wipe out
    // the others.
    fakes.secureStorage->delay = std::chrono::milliseconds(5);
    // A QCoro task starts running when it is created, so all six calls are under way before the
    // first one is awaited.
    std::vector<QCoro::Task<Json>> running;
    for (int i = 0; i < 5; ++i)
        running.push_back(store.enqueue(transfer("a"), "7", QString::number(i)));
    running.push_back(store.enqueue(transfer("b"), "8"));
    for (auto& task : running)
        await(std::move(task));
    const Json queue = storedQueue("7");
    ASSERT_EQ(queue.size(), 5u);
    // The entries must also stand in the order of the calls, not merely all be there.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(queue[i]["clientRef"], std::to_string(i));
    EXPECT_EQ(storedQueue("8").size(), 1u);
}

} // namespace
} // namespace pelvora::test

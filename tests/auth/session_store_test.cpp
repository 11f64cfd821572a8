/*
 * Tests the session store against fake secure storage and fake preferences. Token, user and
 * refresh token belong in secure storage, with token and user also cached in static memory; the
 * preferences only hold legacy copies, which are moved over or removed. An epoch number guards
 * slow work: a save carries the epoch it started from and is refused once that has moved on. Tests
 * therefore look at three places, memory, secure storage and preferences, and reset the memory to
 * imitate a restart.
 */
#include "app/auth/session_store.h"

#include "tests/support/async.h"
#include "tests/support/fake_platform.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

using test::await;

class SessionStoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        // The cache is static and would otherwise carry the session of an earlier test into this
        // one, hiding what the fresh fakes contain.
        SessionStore::resetMemoryForTesting();
    }
    void TearDown() override { SessionStore::resetMemoryForTesting(); }

    test::FakeSecureStorage& secure() { return *fakes.secureStorage; }
    test::FakePreferences& prefs() { return *fakes.preferences; }

    // Saves under the current epoch, so a false result comes from the payload or the storage and
    // not from a stale epoch.
    bool save(const char* payload)
    {
        return await(SessionStore::saveAuthPayload(Json::parse(payload), SessionStore::sessionEpoch()));
    }

    test::FakePlatform fakes;
};

TEST_F(SessionStoreTest, LegacyTokenMovesIntoSecureStorage)
{
    prefs().setString("auth_token", "  legacy  ");
    // Reading is what triggers the move; the blanks around the legacy value are trimmed before it
    // is returned and stored.
    EXPECT_EQ(await(SessionStore::token()), "legacy");
    EXPECT_EQ(secure().entries.value("auth_token"), "legacy");
    EXPECT_FALSE(prefs().contains("auth_token"));
}

TEST_F(SessionStoreTest, LegacyTokenThatCannotBeMovedIsDroppedEverywhere)
{
    prefs().setString("auth_token", "legacy");
    // With secure writes failing, the token is given up: it is neither returned nor left in the
    // preferences, so the user counts as logged out.
    secure().failWrites(test::FakeSecureStorage::noAnswerError);
    EXPECT_EQ(await(SessionStore::token()), std::nullopt);
    EXPECT_FALSE(prefs().contains("auth_token"));
    EXPECT_FALSE(secure().entries.contains("auth_token"));
    EXPECT_FALSE(await(SessionStore::isLoggedIn()));
}

TEST_F(SessionStoreTest, UnreadableSecureUserGivesWayToAValidLegacyCopy)
{
    secure().entries.insert("auth_user_json", "not json");
    prefs().setString("auth_user_json", R"({"id":7,"username":"sam"})");
    // Peeking looks at memory only, so it finds nothing until currentUser() below has loaded the
    // user.
    EXPECT_EQ(SessionStore::peekCurrentUser(), std::nullopt);

    const auto user = await(SessionStore::currentUser());
    ASSERT_TRUE(user);
    EXPECT_EQ((*user)["username"], "sam");
    EXPECT_EQ(secure().entries.value("auth_user_json"), R"({"id":7,"username":"sam"})");
    EXPECT_FALSE(prefs().contains("auth_user_json"));
    EXPECT_TRUE(SessionStore::peekCurrentUser());
}

TEST_F(SessionStoreTest, ALegacyUserThatIsNotAMapIsRemoved)
{
    // Both values are valid JSON, an array and a string, but not objects, so parsing alone would
    // not reject them.
    secure().entries.insert("auth_user_json", "[1]");
    prefs().setString("auth_user_json", "\"text\"");
    EXPECT_EQ(await(SessionStore::currentUser()), std::nullopt);
    EXPECT_FALSE(secure().entries.contains("auth_user_json"));
    EXPECT_FALSE(prefs().contains("auth_user_json"));
}

TEST_F(SessionStoreTest, CurrentUserIsACopy)
{
    ASSERT_TRUE(save(R"({"token":"t1","user":{"id":1,"balance":5}})"));
    // The returned user is changed and then read again: a reference into the cache would let
    // callers alter the session without saving it.
    auto user = await(SessionStore::currentUser());
    (*user)["extra"] = true;
    EXPECT_FALSE(await(SessionStore::currentUser())->contains("extra"));
}

TEST_F(SessionStoreTest, PayloadSaveStoresTheWholeSessionAndSurvivesARestart)
{
    secure().entries.insert("device_session_refresh_token", "old-refresh");
    prefs().setString("auth_token", "legacy");
    const auto epoch = SessionStore::sessionEpoch();
    ASSERT_TRUE(save(R"({"token":" t1 ","user":{"id":1,"role":"admin"},"refreshToken":"r1"})"));
    // A successful save raises the epoch by exactly one, which makes the epoch held by any other
    // pending save stale.
    EXPECT_EQ(SessionStore::sessionEpoch(), epoch + 1);
    EXPECT_EQ(secure().entries.value("auth_token"), "t1");
    EXPECT_EQ(secure().entries.value("auth_user_json"), R"({"id":1,"role":"admin"})");
    EXPECT_EQ(secure().entries.value("device_session_refresh_token"), "r1");
    EXPECT_FALSE(prefs().contains("auth_token"));

    // Stands in for a restart: memory is empty, storage is untouched, and the reads below have to
    // load from it.
    SessionStore::resetMemoryForTesting();
    EXPECT_EQ(SessionStore::cachedToken(), std::nullopt);
    EXPECT_EQ(await(SessionStore::token()), "t1");
    EXPECT_EQ((*await(SessionStore::currentUser()))["role"], "admin");
    EXPECT_EQ(await(SessionStore::deviceRefreshToken()), "r1");
}

TEST_F(SessionStoreTest, PayloadWithoutUserKeepsTheUserAndWithoutRefreshTokenDeletesIt)
{
    ASSERT_TRUE(save(R"({"token":"t1","user":{"id":1},"refreshToken":"r1"})"));
    // The missing parts are treated differently: the user with id 1 stays, while r1 is deleted and
    // not left beside the new token t2.
    ASSERT_TRUE(save(R"({"token":"t2"})"));
    EXPECT_EQ(await(SessionStore::currentUser()), Json::parse(R"({"id":1})"));
    EXPECT_FALSE(secure().entries.contains("device_session_refresh_token"));
    EXPECT_EQ(await(SessionStore::deviceRefreshToken()), std::nullopt);
}

TEST_F(SessionStoreTest, PayloadIsRefusedForAnOldEpochOrWithoutToken)
{
    ASSERT_TRUE(save(R"({"token":"t1","user":{"id":1}})"));
    // The epoch from before the first save. The token t2 itself is valid, so only the epoch can
    // cause the refusal.
    const auto staleEpoch = SessionStore::sessionEpoch() - 1;
    EXPECT_FALSE(await(SessionStore::saveAuthPayload(Json::parse(R"({"token":"t2"})"), staleEpoch)));
    // A token of blanks is empty after trimming and counts as missing.
    EXPECT_FALSE(save(R"({"token":"  ","user":{"id":2}})"));
    EXPECT_EQ(await(SessionStore::token()), "t1");
    EXPECT_EQ(secure().entries.value("auth_token"), "t1");
}

TEST_F(SessionStoreTest, APayloadThatCannotBeStoredWholeIsNotKeptAtAll)
{
    ASSERT_TRUE(save(R"({"token":"t1","user":{"id":1}})"));
    // Only the refresh token write fails, so the token and user of the same payload could be
    // stored and must be taken back.
    secure().failWrites(test::FakeSecureStorage::noAnswerError, QStringLiteral("device_session_refresh_token"));
    const auto epoch = SessionStore::sessionEpoch();
    EXPECT_FALSE(save(R"({"token":"t2","user":{"id":1},"refreshToken":"r2"})"));
    // The epoch moves even though the save failed, because the previous session is gone as well:
    // neither t1 nor t2 is left in memory or storage.
    EXPECT_EQ(SessionStore::sessionEpoch(), epoch + 1);
    EXPECT_EQ(SessionStore::cachedToken(), std::nullopt);
    EXPECT_EQ(SessionStore::peekCurrentUser(), std::nullopt);
    EXPECT_TRUE(secure().entries.isEmpty());
}

TEST_F(SessionStoreTest, TwoSavesOfOneEpochKeepOnlyTheFirst)
{
    secure().delay = std::chrono::milliseconds(5);
    const auto epoch = SessionStore::sessionEpoch();
    auto first = SessionStore::saveAuthPayload(Json::parse(R"({"token":"a"})"), epoch);
    // Both saves are started before either is awaited and carry the same epoch. The first one
    // raises it, so the second is refused and "b" cannot overwrite "a".
    auto second = SessionStore::saveAuthPayload(Json::parse(R"({"token":"b"})"), epoch);
    EXPECT_TRUE(await(std::move(first)));
    EXPECT_FALSE(await(std::move(second)));
    EXPECT_EQ(await(SessionStore::token()), "a");
}

TEST_F(SessionStoreTest, TokenRotationTakesOnlyTheSentToken)
{
    ASSERT_TRUE(save(R"({"token":"t1"})"));
    prefs().setString("auth_token", "legacy");
    // The second argument is the token the request was sent with. It is not the current t1, so a
    // late answer to an older token cannot replace the session; the next call shows that a blank
    // new token is ignored too.
    await(SessionStore::cacheToken("rotated", "other"));
    await(SessionStore::cacheToken("   ", "t1"));
    EXPECT_EQ(await(SessionStore::token()), "t1");

    // Both arguments are trimmed, so " t1 " matches the current token and "rotated" is stored
    // without blanks.
    await(SessionStore::cacheToken(" rotated ", " t1 "));
    EXPECT_EQ(SessionStore::cachedToken(), "rotated");
    EXPECT_EQ(secure().entries.value("auth_token"), "rotated");
    EXPECT_FALSE(prefs().contains("auth_token"));
}

TEST_F(SessionStoreTest, AFailedRotationWriteKeepsTheTokenInMemoryOnly)
{
    ASSERT_TRUE(save(R"({"token":"t1"})"));
    secure().failWrites(test::FakeSecureStorage::noAnswerError);
    await(SessionStore::cacheToken("rotated", "t1"));
    EXPECT_EQ(await(SessionStore::token()), "rotated");
    // The old t1 must not stay in storage once it has been replaced. The session goes on from
    // memory, but a restart would find no token.
    EXPECT_FALSE(secure().entries.contains("auth_token"));
}

TEST_F(SessionStoreTest, CacheCurrentUserRefusesAnotherAccount)
{
    ASSERT_TRUE(save(R"({"token":"t1","user":{"id":1,"name":"a"}})"));
    // Ids are compared as text: "2" is another account than the cached number 1 and is refused,
    // while the string "1" below is the same account.
    await(SessionStore::cacheCurrentUser(Json::parse(R"({"id":" 2 ","name":"b"})")));
    EXPECT_EQ((*await(SessionStore::currentUser()))["name"], "a");
    await(SessionStore::cacheCurrentUser(Json::parse(R"({"id":"1","name":"c"})")));
    EXPECT_EQ((*await(SessionStore::currentUser()))["name"], "c");
    // A user without an id cannot be told apart and is accepted. It replaces the whole cached
    // user, so the id is gone afterwards.
    await(SessionStore::cacheCurrentUser(Json::parse(R"({"name":"no id"})")));
    EXPECT_EQ((*await(SessionStore::currentUser()))["name"], "no id");
    EXPECT_EQ(secure().entries.value("auth_user_json"), R"({"name":"no id"})");
}

TEST_F(SessionStoreTest, PatchMergesTopLevelFields)
{
    ASSERT_TRUE(save(R"({"token":"t1","user":{"id":1,"balance":5,"permissions":{"a":true}}})"));
    await(SessionStore::patchCurrentUser(Json::object()));
    // The merge is shallow: id is kept and balance replaced, but permissions is exchanged as a
    // whole, so "a" disappears. The empty patch before it changes nothing.
    await(SessionStore::patchCurrentUser(Json::parse(R"({"balance":7.5,"permissions":{"b":true}})")));
    EXPECT_EQ(await(SessionStore::currentUser()), Json::parse(R"({"id":1,"balance":7.5,"permissions":{"b":true}})"));
}

TEST_F(SessionStoreTest, APatchStartedBeforeALogoutIsDropped)
{
    ASSERT_TRUE(save(R"({"token":"t1","user":{"id":1}})"));
    SessionStore::resetMemoryForTesting(); // the patch must load the user from storage, so it waits
    secure().delay = std::chrono::milliseconds(20);
    auto patch = SessionStore::patchCurrentUser(Json::parse(R"({"balance":9})"));
    // The order matters: the epoch rises while the patch is still waiting for storage, so the
    // patch finds itself outdated when it resumes and does not write the user back after the wipe.
    SessionStore::raiseSessionEpoch();
    auto wipe = SessionStore::wipe();
    await(std::move(patch));
    await(std::move(wipe));
    EXPECT_EQ(SessionStore::peekCurrentUser(), std::nullopt);
    EXPECT_TRUE(secure().entries.isEmpty());
}

TEST_F(SessionStoreTest, WipeClearsMemoryAndStorage)
{
    ASSERT_TRUE(save(R"({"token":"t1","user":{"id":1},"refreshToken":"r"})"));
    // A legacy copy has to go as well, or the next read could bring a user back after the wipe.
    prefs().setString("auth_user_json", "{}");
    await(SessionStore::wipe());
    EXPECT_EQ(SessionStore::cachedToken(), std::nullopt);
    EXPECT_TRUE(secure().entries.isEmpty());
    EXPECT_FALSE(prefs().contains("auth_user_json"));
    EXPECT_EQ(await(SessionStore::token()), std::nullopt);
}

TEST(SessionStoreHelpers, PermissionSnapshot)
{
    EXPECT_FALSE(SessionStore::hasPermissionSnapshot(std::nullopt));
    // Presence counts, not the value: a flag that is false still shows that permissions were
    // delivered. An empty permissions object says nothing and does not count.
    EXPECT_TRUE(SessionStore::hasPermissionSnapshot(Json::parse(R"({"canScanCards":false})")));
    EXPECT_FALSE(SessionStore::hasPermissionSnapshot(Json::parse(R"({"permissions":{}})")));
    EXPECT_TRUE(SessionStore::hasPermissionSnapshot(Json::parse(R"({"permissions":{"x":false}})")));
}

} // namespace
} // namespace pelvora

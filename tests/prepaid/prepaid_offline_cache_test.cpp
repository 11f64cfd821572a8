/*
 * Checks how one user's cards are stored on the device and read back, with a fake secure storage
 * in place of the real one. Each test plants or saves a record, then loads it for some user id and
 * checks what comes back. The storage map is shared by the steps of a test, so the order of saves,
 * loads and planted records matters.
 */
#include "app/prepaid/prepaid_offline_cache.h"

#include "app/platform/secure_storage.h"
#include "support/async.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

using namespace pelvora;
using test::await;
using Cache = PrepaidMultipayOfflineCacheService;

namespace {

QList<Json> numbered(int count, const char* key)
{
    QList<Json> list;
    for (int i = 0; i < count; ++i)
        list.append(Json{{key, i}});
    return list;
}

class PrepaidOfflineCacheTest : public testing::Test {
protected:
    void SetUp() override { fakes = test::installFakePlatform(); }

    // Gives direct access to a user's raw record, past the checks of save and load. Indexing
    // creates an empty record when there is none, and the id must be one that has a key.
    QString& entry(const QString& user) { return fakes.secureStorage->entries[*Cache::keyForUser(user)]; }

    test::FakePlatform fakes;
};

TEST_F(PrepaidOfflineCacheTest, SavesPerTrimmedUserAndLoadsBackForTheOwnerOnly)
{
    EXPECT_EQ(Cache::keyForUser(QStringLiteral(" 17 ")), QStringLiteral("prepaid_multipay_cards_offline_cache_v1:MTc"));
    // A record under the key without a user, holding one card; the load below must return the two
    // saved ones instead and remove this.
    fakes.secureStorage->entries[Cache::legacyKey] = QStringLiteral(R"({"cards":[{"id":1}]})");

    await(Cache::save(QStringLiteral(" 17 "), numbered(2, "id"), numbered(25, "pid"), true, false, true));
    const auto loaded = await(Cache::load(QStringLiteral("17")));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->cards, numbered(2, "id"));
    EXPECT_EQ(loaded->payments, numbered(20, "pid")) << "the first 20 payments only";
    EXPECT_TRUE(loaded->nfcEnabled);
    EXPECT_TRUE(loaded->canUsePrepaidCards);
    EXPECT_FALSE(loaded->canAcceptPrepaidPayments);
    EXPECT_TRUE(loaded->canUsePrepaidNfc);
    EXPECT_TRUE(loaded->cachedAt);
    EXPECT_FALSE(fakes.secureStorage->entries.contains(Cache::legacyKey)) << "the shared record goes at the first load";
    EXPECT_TRUE(entry("17").startsWith(QStringLiteral(R"({"ownerUserId":"17","cachedAt":")")));

    // No cards: nothing written, the older record stays.
    await(Cache::save(QStringLiteral("17"), {}, numbered(1, "pid"), false, false, false));
    EXPECT_EQ(await(Cache::load(QStringLiteral("17")))->cards.size(), 2);

    // A record another user's id sits under this key is not theirs to see.
    entry("18") = entry("17");
    EXPECT_FALSE(await(Cache::load(QStringLiteral("18"))));
}

TEST_F(PrepaidOfflineCacheTest, UnreadableRecordsAndBlankUsersGiveNothing)
{
    // Each text alone must make the whole record count as absent: one bad card among good ones is
    // enough, and so is a missing owner.
    const std::pair<const char*, const char*> unreadable[] = {
        {"empty cards", R"({"ownerUserId":"5","cards":[]})"},
        {"no cards", R"({"ownerUserId":"5"})"},
        {"cards not a list", R"({"ownerUserId":"5","cards":{"id":1}})"},
        {"a card not an object", R"({"ownerUserId":"5","cards":[{"id":1},2]})"},
        {"payments not a list", R"({"ownerUserId":"5","cards":[{"id":1}],"payments":"x"})"},
        {"no owner", R"({"cards":[{"id":1}]})"},
        {"malformed", R"({"ownerUserId":)"},
        {"a list", R"([])"},
        {"empty", ""},
    };
    for (const auto& [name, text] : unreadable) {
        entry("5") = QString::fromUtf8(text);
        EXPECT_FALSE(await(Cache::load(QStringLiteral("5")))) << name;
    }
    // A missing payments list is tolerated where a wrong type was not, and the owner matches once
    // its spaces are trimmed.
    entry("5") = QStringLiteral(R"({"ownerUserId":" 5 ","cards":[{"id":1}],"nfcEnabled":"true","canUsePrepaidNfc":1})");
    const auto loose = await(Cache::load(QStringLiteral("5")));
    ASSERT_TRUE(loose);
    EXPECT_FALSE(loose->nfcEnabled) << "only the literal true counts";
    EXPECT_FALSE(loose->canUsePrepaidNfc);
    EXPECT_TRUE(loose->payments.isEmpty());
    EXPECT_FALSE(loose->cachedAt);

    // A user id of spaces: nothing saved, nothing loaded, the shared record left alone.
    fakes.secureStorage->entries[Cache::legacyKey] = QStringLiteral("{}");
    const int writes = fakes.secureStorage->writeCount;
    await(Cache::save(QStringLiteral("   "), numbered(1, "id"), {}, true, true, true));
    EXPECT_FALSE(await(Cache::load(QStringLiteral("   "))));
    EXPECT_EQ(fakes.secureStorage->writeCount, writes);
    EXPECT_TRUE(fakes.secureStorage->entries.contains(Cache::legacyKey));

    // Load removes the shared record, which is still stored here, so a failing removal reaches the
    // caller as an exception and not as an empty result.
    fakes.secureStorage->failRemoves(QStringLiteral("keyring gone"));
    EXPECT_THROW(await(Cache::load(QStringLiteral("5"))), platform::SecureStorageError);
}

} // namespace

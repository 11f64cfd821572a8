/*
 * Checks how the home screen's offline status is worked out from what is stored on the device:
 * pending, cached and rejected cards, the sync interval, the last sync and whether offline access
 * has expired. The tests fill the offline card store and the store-management queue for user 7,
 * then await the overview and compare its fields. Writer and reader meet only through the fake
 * platform, so the user id and the storage keys have to agree on both sides. The clock is set to a
 * fixed moment before each test, which makes the ages of syncs exact. Unreadable parts are
 * simulated by a keyring that fails for one key at a time.
 */
#include "app/shell/home/home_offline_status.h"

#include "app/cards/scan/offline_card_service.h"
#include "app/base/clock.h"
#include "app/store/service/store_storage.h"
#include "support/async.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace pelvora {
namespace {

using namespace std::chrono_literals;
using test::await;

const AppLocalizer english(QLocale(QLocale::English, QLocale::UnitedStates));
// Noon UTC on 1 March 2025; the ages in the tests are counted back from here.
const TimePoint kNow = TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + 12h);

// The store records a sync as local time without a zone, so expected values are written the same
// way and hold in whatever zone the tests run.
QString localText(TimePoint time) { return QString::fromStdString(isoLocal(time)); }

// Gives the tests a fake platform, a fixed clock and the offline card store through which they
// prepare the data.
class HomeOfflineStatusTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        Clock::set(kNow);
    }
    // The clock is shared by the whole process; left set, it would stay at the fixed time for the
    // tests that follow.
    void TearDown() override { Clock::reset(); }

    test::FakePlatform fakes;
    OfflineCardService store;
};

TEST_F(HomeOfflineStatusTest, IntervalIsKeptWithinFiveMinutesAndADay)
{
    // The interval is held between 5 and 1440 minutes, and an absent one becomes 60.
    EXPECT_EQ(clampSyncInterval(2), 5);
    EXPECT_EQ(clampSyncInterval(5000), 1440);
    EXPECT_EQ(clampSyncInterval(std::nullopt), 60);
    EXPECT_EQ(clampSyncInterval(30), 30);

    // The id is a number here while the store is addressed with the text "7"; both have to lead to
    // the same entries.
    const Json user = {{"id", 7}, {"permissions", {{"canOfflineCardScan", true}}}};
    // The same limits apply to a stored setting on its way to the overview: 2 comes out as 5, and
    // 5000 as 1440.
    await(store.updateOfflineSettings("7", Json{{"syncIntervalMinutes", 2}}));
    EXPECT_EQ(await(resolveOfflineOverview(user)).syncIntervalMinutes, 5);
    await(store.updateOfflineSettings("7", Json{{"syncIntervalMinutes", 5000}}));
    EXPECT_EQ(await(resolveOfflineOverview(user)).syncIntervalMinutes, 1440);
}

TEST_F(HomeOfflineStatusTest, ExpiryCountsWholeMinutesSinceTheLastSync)
{
    // The limit itself already counts as expired: 60 whole minutes against an interval of 60.
    EXPECT_TRUE(offlineAccessExpired(localText(kNow - 60min), 60, kNow));
    // 59 minutes and 59 seconds are cut to 59 whole minutes, which is below 60.
    EXPECT_FALSE(offlineAccessExpired(localText(kNow - 59min - 59s), 60, kNow));
    // With no time, or one that cannot be parsed, access counts as expired.
    EXPECT_TRUE(offlineAccessExpired(std::nullopt, 60, kNow));
    EXPECT_TRUE(offlineAccessExpired(QStringLiteral("yesterday"), 60, kNow));
    EXPECT_FALSE(offlineAccessExpired(localText(kNow + 5min), 60, kNow)) << "a time ahead of the clock";
    // The UTC text carries its zone, which has to be honoured: two hours are 120 minutes, past the
    // limit of 60.
    EXPECT_TRUE(offlineAccessExpired(QString::fromStdString(isoUtc(kNow - 2h)), 60, kNow));
}

TEST_F(HomeOfflineStatusTest, ValuesFromTheOfflineStore)
{
    // With no user, or a user without an id, there is nothing to look up, and the default status
    // comes back.
    EXPECT_EQ(await(resolveOfflineOverview(std::nullopt)), HomeOfflineStatus{});
    EXPECT_EQ(await(resolveOfflineOverview(Json{{"username", "x"}, {"permissions", {{"canOfflineCardScan", true}}}})),
              HomeOfflineStatus{});
    EXPECT_EQ(await(resolveOfflineOverview(Json{{"id", 3}, {"role", "merchant"}})), HomeOfflineStatus{})
        << "without offline scanning only the store's count would be read";

    const Json driver = {{"id", 7}, {"permissions", {{"canOfflineCardScan", true}}}};
    const HomeOfflineStatus fresh = await(resolveOfflineOverview(driver));
    EXPECT_TRUE(fresh.expired) << "never synchronised";
    EXPECT_EQ(fresh.lastSyncAt, std::nullopt);
    EXPECT_FALSE(await(resolveOfflineWorkspace(driver)));

    QList<VirtualCard> cards;
    for (const char* barcode : {"1111222233334444", "5555666677778888", "9999000011112222"}) {
        VirtualCard card;
        card.id = QString::fromLatin1(barcode);
        card.barcode = QString::fromLatin1(barcode);
        card.value = 10;
        card.ownerId = QStringLiteral("7");
        cards.append(card);
    }
    await(store.cacheCards(cards, "7"));
    // Using one card takes it out of the available ones but not out of the cache: 3 cached, 2
    // available.
    await(store.markCardUsed("1111222233334444", "Shop", std::nullopt, "7"));
    for (const char* barcode : {"1111222233334444", "5555666677778888"}) {
        OfflineRedeemQueueEntry entry;
        entry.barcode = QString::fromLatin1(barcode);
        entry.value = 10;
        entry.queuedAt = localText(kNow);
        await(store.enqueueRedeem("7", entry.toJson()));
    }
    // The rejected list is replaced as a whole, so its single entry gives a rejected count of 1,
    // apart from the pending 2.
    await(store.replaceRejectedRedeems("7", Json::array({Json{{"barcode", "x"}}})));
    // The sync is stamped with the fixed clock, so the last sync equals the local text of kNow and
    // its age is zero minutes.
    await(store.recordLastSync("7", "queue"));

    const HomeOfflineStatus status = await(resolveOfflineOverview(driver));
    EXPECT_EQ(status.pendingCount, 2);
    EXPECT_EQ(status.storePendingCount, 0);
    EXPECT_EQ(status.cachedCount, 3);
    EXPECT_EQ(status.availableCount, 2);
    EXPECT_EQ(status.rejectedCount, 1);
    EXPECT_EQ(status.syncIntervalMinutes, 60);
    EXPECT_EQ(status.lastSyncAt, localText(kNow));
    EXPECT_FALSE(status.expired);
    EXPECT_TRUE(await(resolveOfflineWorkspace(driver)));
    // The same user's data is still stored; only the missing permission closes the workspace.
    EXPECT_FALSE(await(resolveOfflineWorkspace(Json{{"id", 7}}))) << "the workspace needs offline scanning";
}

// A part whose key cannot be had now is marked, never counted as nothing pending; the other part
// still counts.
TEST_F(HomeOfflineStatusTest, APartThatCannotBeReadNowIsMarkedAndLeftOutOfTheCount)
{
    // With both permissions the pending count adds two sources: one store operation and two queued
    // redeems make 3.
    const Json user = {{"id", 7}, {"permissions", {{"canOfflineCardScan", true}, {"canAccessStoreManagement", true}}}};
    await(StoreStorage::storePendingOperations(QStringLiteral("7"), Json::array({Json{{"opId", "a"}}})));
    for (const char* barcode : {"1111222233334444", "5555666677778888"}) {
        OfflineRedeemQueueEntry entry;
        entry.barcode = QString::fromLatin1(barcode);
        entry.value = 10;
        entry.queuedAt = localText(kNow);
        await(store.enqueueRedeem("7", entry.toJson()));
    }
    await(store.recordLastSync("7", "queue"));
    // The pending figure follows from the part left readable: 3 with both, 2 when the store's key
    // fails, 1 when the cards' key fails.
    const struct {
        const char* name;
        std::optional<QString> failingKey;
        bool storeUnavailable;
        bool cardsUnavailable;
        std::int64_t pending;
        // Last: before any synchronisation there are no settings, whose read needs no key; the
        // queue's own read tells.
        bool settingsStored = true;
    } cases[] = {
        {"both read", std::nullopt, false, false, 3},
        {"the store's key", StoreStorage::kKeyEntry, true, false, 2},
        {"the cards' key", OfflineCardService::kKeyEntry, false, true, 1},
        {"the cards' key, never synchronised", OfflineCardService::kKeyEntry, false, true, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without the settings entry the overview finds no last sync, which would normally mean
        // expired; the check at the end of the loop shows that the unreadable queue prevents that
        // conclusion.
        if (!c.settingsStored)
            fakes.preferences->remove(OfflineCardService::kSettingsPrefix + QStringLiteral("7"));
        // A keyring of its own, so that no key is kept from the one before.
        auto keyring = std::make_shared<test::FakeSecureStorage>();
        // The new keyring starts with the same keys, so data written earlier can still be read,
        // except through the key made to fail next.
        keyring->entries = fakes.secureStorage->entries;
        // The failure is limited to one entry; failing the whole keyring would mark both parts and
        // prove nothing about the other one.
        if (c.failingKey)
            keyring->failReads(test::FakeSecureStorage::noAnswerError, *c.failingKey);
        platform::Platform::setSecureStorage(keyring);
        const HomeOfflineStatus status = await(resolveOfflineOverview(user));
        EXPECT_EQ(status.storeUnavailable, c.storeUnavailable);
        EXPECT_EQ(status.cardsUnavailable, c.cardsUnavailable);
        EXPECT_EQ(status.pendingCount, c.pending);
        EXPECT_FALSE(status.expired) << "nothing is decided from what cannot be read";
    }
}

TEST_F(HomeOfflineStatusTest, SyncTimeInLocalTime)
{
    // A variable that was not set comes back as a null array, which differs from an empty one;
    // that is how the end of the test knows whether to unset it or put it back.
    const QByteArray previous = qgetenv("TZ");
    qputenv("TZ", "UTC-2"); // two hours ahead of UTC, in POSIX spelling
    // The C library keeps the zone it has read, so it has to be told after each change of the
    // variable.
    tzset();
    // The Z marks UTC, so 07:03 becomes 09:03 in a zone two hours ahead.
    EXPECT_EQ(formatSyncTimestamp(QStringLiteral("2024-01-05T07:03:00.000Z"), english), QStringLiteral("2024-01-05 09:03"));
    EXPECT_EQ(formatSyncTimestamp(QStringLiteral("2024-01-05T07:03:00.000"), english), QStringLiteral("2024-01-05 07:03"))
        << "a text without a zone is local time already";
    if (previous.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", previous);
    // Puts the previous zone back into effect before the remaining checks, whose inputs hold no
    // time to convert.
    tzset();
    EXPECT_EQ(formatSyncTimestamp(std::nullopt, english), QStringLiteral("No sync yet"));
    EXPECT_EQ(formatSyncTimestamp(QStringLiteral("soon"), english), QStringLiteral("No sync yet"));
    // The fallback text follows the localizer passed in, not the language of the interface.
    EXPECT_EQ(formatSyncTimestamp(std::nullopt, AppLocalizer(QLocale(QLocale::Arabic))), QStringLiteral("لا توجد مزامنة بعد"));
}

TEST_F(HomeOfflineStatusTest, UserIds)
{
    // Numbers and padded text lead to one form of the id; empty, null or missing ids give none.
    EXPECT_EQ(homeUserId(Json{{"id", 42}}), QStringLiteral("42"));
    EXPECT_EQ(homeUserId(Json{{"id", " 42 "}}), QStringLiteral("42"));
    EXPECT_EQ(homeUserId(Json{{"id", ""}}), std::nullopt);
    EXPECT_EQ(homeUserId(Json{{"id", nullptr}}), std::nullopt);
    EXPECT_EQ(homeUserId(std::nullopt), std::nullopt);
}

} // namespace
} // namespace pelvora

// A synchronised offline card copy and its last-sync stamp are stored together or not at all; a
// page shown online stores no stamp.

#include "app/cards/scan/offline_card_service.h"

#include "app/base/clock.h"
#include "app/base/iso_time.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/refusing_preferences.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

using namespace pelvora;
using namespace std::chrono_literals;
using test::await;

namespace {

// Owner of each test card and the key under which the copies and settings are read back.
const QString kUser = QStringLiteral("u1");
const TimePoint kNow = TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + 11h);

// The id is derived from the barcode, so cards with different barcodes never share one.
VirtualCard card(const QString& barcode)
{
    VirtualCard c;
    c.id = QStringLiteral("id-") + barcode;
    c.barcode = barcode;
    c.value = 10;
    c.cardType = QStringLiteral("standard");
    c.visibilityScope = QStringLiteral("restricted");
    c.ownerId = kUser;
    return c;
}

QStringList barcodesOf(const QList<VirtualCard>& cards)
{
    QStringList barcodes;
    for (const VirtualCard& c : cards)
        barcodes.append(c.barcode);
    return barcodes;
}

// The stored stamp is local time as text, so the expected value is built the same way and the
// tests hold in whatever zone they run.
QString localText(TimePoint time) { return QString::fromStdString(isoLocal(time)); }

class OfflineCardCopyTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        preferences = std::make_shared<test::RefusingPreferences>();
        platform::Platform::setPreferences(preferences);
        // The clock is set before the first copy is stored, so that copy is stamped with kNow. It
        // then moves on five minutes, and a stamp written later by mistake would differ from the
        // first.
        Clock::set(kNow);
        await(store.cacheCards({card("A")}, kUser, Json{{"syncIntervalMinutes", 60}}));
        Clock::advance(5min);
    }
    void TearDown() override { Clock::reset(); }

    test::FakePlatform fakes;
    std::shared_ptr<test::RefusingPreferences> preferences;
    // Constructed with the fixture, before SetUp installs the preferences, so the service has to
    // look them up when it is used.
    OfflineCardService store;
};

TEST_F(OfflineCardCopyTest, ARefusedWriteFailsAndLeavesTheCopyAndItsStampAsTheyWere)
{
    struct Case {
        const char* name;
        QString refused;
        Json settings;
    };
    // Either of the two writes may be the one refused, each with and without new settings. The
    // interval of 30 differs from the stored 60, so a partly applied write would show.
    const Case cases[] = {
        {"the stamp, with settings", OfflineCardService::kSettingsPrefix, Json{{"syncIntervalMinutes", 30}}},
        {"the stamp, without settings", OfflineCardService::kSettingsPrefix, Json::object()},
        {"the copy, with settings", OfflineCardService::kCachePrefix, Json{{"syncIntervalMinutes", 30}}},
        {"the copy, without settings", OfflineCardService::kCachePrefix, Json::object()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        preferences->refusePrefix = c.refused;
        EXPECT_THROW(await(store.cacheCards({card("B")}, kUser, c.settings)), platform::PreferencesError);
        // Lifted before reading back, so that the checks below and the next row work on a store
        // that accepts writes. The rows share one store, and each relies on the one before having
        // changed nothing.
        preferences->refusePrefix.reset();
        EXPECT_EQ(barcodesOf(await(store.getCachedCards(kUser))), QStringList{"A"});
        const OfflineCardSettings settings = await(store.offlineSettings(kUser));
        EXPECT_EQ(settings.lastSyncAt(), localText(kNow));
        EXPECT_EQ(settings.syncIntervalMinutes(), 60);
    }
}

TEST_F(OfflineCardCopyTest, ACopyWithoutSettingsStillCarriesItsOwnTime)
{
    // Gives the settings a source other than the one from SetUp, so the last check can tell that
    // storing cards without settings keeps it.
    await(store.recordLastSync(kUser, QStringLiteral("inventory")));
    Clock::advance(5min);
    await(store.cacheCards({card("C")}, kUser));
    EXPECT_EQ(barcodesOf(await(store.getCachedCards(kUser))), QStringList{"C"});
    const OfflineCardSettings settings = await(store.offlineSettings(kUser));
    // Five minutes from SetUp and five from this test: the stamp is that of the new copy, not of
    // the record made in between.
    EXPECT_EQ(settings.lastSyncAt(), localText(kNow + 10min));
    EXPECT_EQ(settings.syncIntervalMinutes(), 60) << "the stored settings stay";
    EXPECT_EQ(settings.lastSyncSource(), QStringLiteral("inventory"));
}

} // namespace

// A page shown online is not a synchronisation: it writes the cards and nothing of the settings.
TEST_F(OfflineCardCopyTest, AShownPageReplacesTheCopyAndLeavesItsTimeAlone)
{
    // With writes to the settings refused, the call below could not succeed if it tried to store
    // any.
    preferences->refusePrefix = OfflineCardService::kSettingsPrefix;
    await(store.cacheShownCards({card("C")}, kUser));
    preferences->refusePrefix.reset();
    EXPECT_EQ(barcodesOf(await(store.getCachedCards(kUser))), QStringList{"C"});
    const OfflineCardSettings settings = await(store.offlineSettings(kUser));
    EXPECT_EQ(settings.lastSyncAt(), localText(kNow));
    // Still the source that SetUp's cacheCards left behind.
    EXPECT_EQ(settings.lastSyncSource(), OfflineCardService::kDownloadSyncSource);
}

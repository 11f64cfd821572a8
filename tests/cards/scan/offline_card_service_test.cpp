/*
 * Runs the offline card store through its card copy, settings, redeem queue, sync history, unknown
 * scans and revealed cards, and checks both what the calls return and what text they leave in the
 * preferences. The service keeps each kind of value under a prefix joined with the user's id,
 * sealed with a key from the keyring; the helpers write and open such values round the service, so
 * a test can set up a state or look at it directly. One fixture works on fake preferences, the
 * other on a SQLite file that a second connection also writes to. The clock is held at one moment
 * and moves by explicit steps, which lets time limits be checked to the second.
 */
#include "app/cards/scan/offline_card_service.h"

#include "app/auth/session_store.h"
#include "app/base/crypto.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/platform/desktop_services.h"
#include "app/core/app_localizer.h"
#include "app/base/clock.h"
#include "app/base/keyed_serial_lock.h"
#include "support/async.h"
#include "support/fake_platform.h"

#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <stdexcept>
#include <thread>

using namespace pelvora;
using namespace std::chrono_literals;
using test::await;

namespace {

// The user whose values the fixtures' helpers read and write: they append this id to a prefix to
// get the preference key, and the `card` helper makes it the owner by default.
const QString kUser = QStringLiteral("u1");

// A fixed moment with a fraction below the millisecond, so the microsecond form is exercised.
const TimePoint kNow = TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 3 / 1) + 11h + 5min + 9s + 123456us);

// The defaults give a restricted standard card owned by `kUser`, which the service keeps under
// each offline scope tested here. A test names only what differs; passing `std::nullopt` as the
// owner gives a card that belongs to nobody.
VirtualCard card(const QString& barcode, std::optional<QString> owner = kUser,
                 const QString& visibility = QStringLiteral("restricted"),
                 const QString& type = QStringLiteral("standard"), double value = 10)
{
    VirtualCard c;
    c.id = QStringLiteral("id-") + barcode;
    c.barcode = barcode;
    c.value = value;
    c.cardType = type;
    c.visibilityScope = visibility;
    c.ownerId = std::move(owner);
    // A fixed time, not the moment of the run, so a card built twice with the same arguments gives
    // the same map. The comparison of whole stored maps further down depends on that.
    c.createdAt = DateTime{kNow - 24h, false};
    return c;
}

// Keeps order and duplicates, so comparing its result with a list checks the order of the cards as
// well as which ones are there.
QStringList barcodesOf(const QList<VirtualCard>& cards)
{
    QStringList barcodes;
    for (const VirtualCard& c : cards)
        barcodes.append(c.barcode);
    return barcodes;
}

// Builds the map through `OfflineRedeemQueueEntry::toJson`, so it has the full set of keys of a
// real entry. Without a `queueId` the entry is one that `enqueueRedeem` must give an id; written
// straight into the store, it stays without one.
Json queueEntry(const QString& barcode, double value, std::optional<QString> queueId = std::nullopt,
                const QString& queuedAt = QStringLiteral("2025-03-01T10:00:00.000"))
{
    OfflineRedeemQueueEntry entry;
    entry.barcode = barcode;
    entry.cardId = QStringLiteral("id-") + barcode;
    entry.value = value;
    entry.customerName = QStringLiteral("Shop");
    // The encryption check searches the stored text for part of this name, so it must remain a
    // readable word that Base64 text is not expected to contain by chance.
    entry.offlineCardOwnerName = QStringLiteral("Ahmad - Card 1");
    entry.queuedAt = queuedAt;
    entry.queueId = std::move(queueId);
    return entry.toJson();
}

// The expected text is computed and not written out, because local time depends on the zone of the
// machine that runs the tests.
QString localText(TimePoint time) { return QString::fromStdString(isoLocal(time)); }

// GoogleTest builds a new fixture for each test, so no test sees another's values. `store` is
// constructed together with the fixture, before `SetUp` installs the fakes, so these tests rely on
// the service finding the platform when it is called, not when it is built.
class OfflineCardServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Installed again for each test: the platform is process-wide, and the returned handle
        // lets the test look into the same preferences and keyring the service uses.
        fakes = test::installFakePlatform();
        Clock::set(kNow);
    }
    // The held time is global as well; left in place, it would reach whatever test runs next in
    // this process.
    void TearDown() override { Clock::reset(); }

    // The raw text, not decoded, or nothing when the key is absent. Tests use it to tell a removed
    // key from a stored empty list, a difference the service's own getters hide.
    std::optional<QString> stored(const QString& prefix) const
    {
        return fakes.preferences->getString(prefix + kUser);
    }

    // Writes a value straight into the store, as an envelope or as plain legacy JSON.
    void put(const QString& prefix, const Json& value, bool plain = false)
    {
        // The codec is given the same keyring entry name as the service uses, so the service can
        // open the envelope. The plain form is compact JSON with no envelope.
        const QString text = plain ? QString::fromStdString(json::compact(value))
                                   : await(EncryptedValueCodec(OfflineCardService::kKeyEntry).encode(value));
        // Takes no lock, checks no limit and adds no ids, so it can create states that
        // `enqueueRedeem` would refuse or change. Whatever was stored under the key is replaced.
        fakes.preferences->setString(prefix + kUser, text);
    }

    // Numbers the entries from 1: `queue({300, 180})` stores Q1 with id q1 for 300 and Q2 with id
    // q2 for 180, 480 in all, which leaves 20 under the default limit of 500.
    void queue(std::initializer_list<double> values)
    {
        Json list = Json::array();
        int n = 0;
        for (double value : values) {
            ++n;
            list.push_back(queueEntry(QStringLiteral("Q%1").arg(n), value, QStringLiteral("q%1").arg(n)));
        }
        put(OfflineCardService::kQueuePrefix, list);
    }

    test::FakePlatform fakes;
    OfflineCardService store;
};

// ---- the card copy ------------------------------------------------------------------------------

TEST_F(OfflineCardServiceTest, CacheCardsKeepsTheCardsOfItsScope)
{
    // Somebody else's card that `kUser` may still use. The user comes second in the list, so a
    // check of the first id alone would miss it.
    VirtualCard allowed = card("allowed-restricted", QStringLiteral("other"));
    allowed.allowedUserIds = {QStringLiteral("x"), kUser};
    // One card for each reason to keep or drop: owned in three variants, allowed, foreign and
    // unowned. The last two may pass under the scope "all" only.
    const QList<VirtualCard> snapshot = {
        card("own-restricted"),
        card("own-general", kUser, "general"),
        card("own-general-delivery", kUser, "general", "delivery"),
        allowed,
        card("other-restricted", QStringLiteral("other")),
        card("unowned-general", std::nullopt, "general"),
    };
    // A missing scope and an unknown one give the same result: owned cards of whatever visibility,
    // plus allowed ones. `private_only` then drops the user's general cards, while
    // `driver_private_delivery` takes back the general card whose type is delivery.
    struct Case {
        const char* scope;
        QStringList expected;
    } cases[] = {
        {"all",
         {"own-restricted", "own-general", "own-general-delivery", "allowed-restricted", "other-restricted",
          "unowned-general"}},
        {"", {"own-restricted", "own-general", "own-general-delivery", "allowed-restricted"}},
        {"something_else", {"own-restricted", "own-general", "own-general-delivery", "allowed-restricted"}},
        {"private_only", {"own-restricted", "allowed-restricted"}},
        {"driver_private_delivery", {"own-restricted", "own-general-delivery", "allowed-restricted"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scope);
        // For the empty scope the key is left out altogether, so that case covers settings that
        // are given but name no scope.
        Json settings = Json::object();
        if (*c.scope)
            settings["offlineScope"] = c.scope;
        // The cases share one store and "all" runs first with six cards. The shorter lists after
        // it therefore also show that an unused, unqueued card leaves the copy when a new
        // snapshot's scope excludes it, and that the earlier scope does not linger once new
        // settings are given.
        await(store.cacheCards(snapshot, kUser, settings));
        EXPECT_EQ(barcodesOf(await(store.getCachedCards(kUser))), c.expected);
    }
}

// A snapshot must not undo what happened offline: a card used or queued here stays used or present
// even if the server does not know it yet. The barcodes say which state each card is in and
// whether the second snapshot still lists it.
TEST_F(OfflineCardServiceTest, CacheCardsKeepsLocalStateOfUsedAndQueuedCards)
{
    VirtualCard usedHere = card("used-listed");
    usedHere.status = CardStatus::used;
    usedHere.customerName = QStringLiteral("Shop");
    usedHere.usedBy = QStringLiteral("cashier");
    usedHere.issuedById = QStringLiteral("issuer-old");
    VirtualCard usedGone = card("used-gone");
    usedGone.status = CardStatus::used;
    await(store.cacheCards({usedHere, card("queued-gone"), usedGone, card("plain-gone"), card("plain-listed")}, kUser));
    // Only the queue knows about this card: its copy was stored as unused. If it survives the next
    // snapshot, the queue entry is the reason and not a used mark.
    put(OfflineCardService::kQueuePrefix, Json::array({queueEntry("queued-gone", 10, QStringLiteral("q1"))}));

    // The service still lists the used card as unused, with a new value and no issuer.
    VirtualCard listed = card("used-listed", kUser, "restricted", "delivery", 25);
    listed.issuedById.reset();
    listed.allowedUsernames = {QStringLiteral("driver")};
    // The two entries with one barcode stand first and last in the snapshot with values 1 and 2.
    // That separates the rule for the place, taken from the first, from the rule for the content,
    // taken from the last.
    VirtualCard first = card("dup", kUser, "restricted", "standard", 1);
    VirtualCard second = card("dup", kUser, "restricted", "standard", 2);
    await(store.cacheCards({first, listed, card("plain-listed", kUser, "restricted", "standard", 7), second}, kUser));

    // The old copy held five cards. Two are listed again, `queued-gone` and `used-gone` are kept
    // in their old relative order, and `plain-gone` disappears because it was neither used nor
    // queued.
    const QList<VirtualCard> cards = await(store.getCachedCards(kUser));
    // Snapshot order (the duplicate once, in the first one's place, with the later value), then
    // the local cards the snapshot no longer lists that are used or queued.
    ASSERT_EQ(barcodesOf(cards), QStringList({"dup", "used-listed", "plain-listed", "queued-gone", "used-gone"}));
    EXPECT_EQ(cards[0].value, 2);
    // The merge works field by field. Status, customer and `usedBy` come from the local mark,
    // while value, type and allowed names come from the snapshot: the value goes from 10 to 25 and
    // the card stays used.
    const VirtualCard& kept = cards[1];
    EXPECT_EQ(kept.status, CardStatus::used);
    EXPECT_EQ(kept.customerName, QStringLiteral("Shop"));
    EXPECT_EQ(kept.usedBy, QStringLiteral("cashier"));
    EXPECT_EQ(kept.value, 25);
    EXPECT_EQ(kept.cardType, QStringLiteral("delivery"));
    EXPECT_EQ(kept.allowedUsernames, QStringList({"driver"}));
    EXPECT_EQ(kept.issuedById, QStringLiteral("issuer-old")); // the server gave none
    EXPECT_EQ(cards[2].value, 7);
}

// Settings passed to `cacheCards` replace the stored ones, and leaving the argument out keeps
// them, along with the record of the last sync that lives among them.
TEST_F(OfflineCardServiceTest, CacheCardsStoresSettingsOnlyWhenGiven)
{
    Json settings = {{"maxPendingAmount", 200}, {"offlineScope", "all"}, {"extra", "kept"}};
    await(store.cacheCards({card("A")}, kUser, settings));
    // The spaces round the source are there to be trimmed; the value read back is the bare
    // `scan_screen`.
    await(store.recordLastSync(kUser, QStringLiteral("  scan_screen ")));
    // No settings this time. If this call wrote defaults or a sync time of its own, the source
    // read next would no longer be `scan_screen`.
    await(store.cacheCards({card("B")}, kUser));
    OfflineCardSettings read = await(store.offlineSettings(kUser));
    EXPECT_EQ(read.lastSyncAt(), localText(kNow));
    EXPECT_EQ(read.lastSyncSource(), QStringLiteral("scan_screen"));

    // A new snapshot with settings replaces them whole, carrying the download's own time, so a
    // copy stored whole is never taken for one that was never synchronised.
    Clock::advance(std::chrono::minutes(5));
    await(store.cacheCards({card("C")}, kUser, Json{{"maxPendingCount", 3}}));
    read = await(store.offlineSettings(kUser));
    EXPECT_EQ(read.maxPendingCount(), 3);
    // Back to the default of 500 although 200 was stored before, which shows a replacement and not
    // a merge. The vanished scope at the end shows the same for a key without a default.
    EXPECT_EQ(read.maxPendingAmount(), 500);
    EXPECT_EQ(read.lastSyncAt(), localText(kNow + std::chrono::minutes(5)));
    EXPECT_EQ(read.lastSyncSource(), OfflineCardService::kDownloadSyncSource);
    EXPECT_FALSE(read.offlineScope());
}

// The barcode is the identity in the card copy: merging, marking, finding and removing all go by
// it, and the indexes checked here follow from merges replacing in place and adding at the end.
TEST_F(OfflineCardServiceTest, MergeMarkAndRemoveWorkByBarcode)
{
    await(store.cacheCards({card("A"), card("B")}, kUser));
    // B is already there and keeps its place with the new value 50, the card whose barcode is
    // blank is skipped, and C is added at the end.
    await(store.mergeCardsIntoCache({card("B", kUser, "restricted", "standard", 50), card("  "), card("C")}, kUser));
    QList<VirtualCard> cards = await(store.getCachedCards(kUser));
    ASSERT_EQ(barcodesOf(cards), QStringList({"A", "B", "C"}));
    EXPECT_EQ(cards[1].value, 50);

    // A card that names an earlier user but is not marked as used, so that marking it without a
    // name can show whether the stored name survives.
    VirtualCard previouslyUsed = card("D");
    previouslyUsed.usedBy = QStringLiteral("earlier");
    await(store.mergeCardsIntoCache({previouslyUsed}, kUser));
    await(store.markCardUsed("A", "Shop", QStringLiteral("cashier"), kUser));
    // Passing no name leaves `usedBy` as it was. An empty overwrite here would lose the only
    // record of who used the card.
    await(store.markCardUsed("D", "Shop", std::nullopt, kUser));
    cards = await(store.getCachedCards(kUser));
    EXPECT_EQ(cards[0].status, CardStatus::used);
    EXPECT_EQ(cards[0].customerName, QStringLiteral("Shop"));
    EXPECT_EQ(cards[0].usedBy, QStringLiteral("cashier"));
    ASSERT_TRUE(cards[0].usedAt);
    // The time of use comes from `Clock`, so it equals the held moment exactly.
    EXPECT_EQ(cards[0].usedAt->time, kNow);
    EXPECT_EQ(cards[3].usedBy, QStringLiteral("earlier"));
    EXPECT_EQ(cards[1].status, CardStatus::unused);

    // An empty barcode finds nothing, and the next check shows that the match is case-sensitive:
    // "a" does not find A.
    EXPECT_FALSE(await(store.findCachedCard(kUser, "")));
    EXPECT_FALSE(await(store.findCachedCard(kUser, "a")));
    EXPECT_EQ(await(store.findCachedCard(kUser, "C"))->id, QStringLiteral("id-C"));

    // A barcode that is not in the copy is ignored and does not stop the others from being
    // removed.
    await(store.removeCardsByBarcode({"A", "C", "missing"}, kUser));
    EXPECT_EQ(barcodesOf(await(store.getCachedCards(kUser))), QStringList({"B", "D"}));
    await(store.clearCachedCards(kUser));
    // Clearing removes the key itself instead of storing an empty list.
    EXPECT_FALSE(stored(OfflineCardService::kCachePrefix));
}

// Values stored as plain JSON are still readable. Reading the card list rewrites it as an
// envelope, while reading the queue leaves its text untouched, so a maintainer should not expect a
// mere read of the queue to encrypt it.
TEST_F(OfflineCardServiceTest, OnlyTheCardListIsUpgradedOnRead)
{
    const Json legacyCards = Json::array({card("A").toMap(), card("B").toMap()});
    put(OfflineCardService::kCachePrefix, legacyCards, true);
    put(OfflineCardService::kQueuePrefix, Json::array({queueEntry("A", 10)}), true);
    // Taken before the first read, so the later comparison covers the whole text, not just the
    // entries in it.
    const QString legacyQueue = *stored(OfflineCardService::kQueuePrefix);

    EXPECT_EQ(barcodesOf(await(store.getCachedCards(kUser))), QStringList({"A", "B"}));
    EXPECT_TRUE(EncryptedValueCodec::isEncryptedPayload(*stored(OfflineCardService::kCachePrefix)));
    // The second read goes through the envelope that the first one stored, so the upgrade is shown
    // to lose no card.
    EXPECT_EQ(barcodesOf(await(store.getCachedCards(kUser))), QStringList({"A", "B"}));

    EXPECT_EQ(await(store.getRedeemQueue(kUser)).size(), 1u);
    EXPECT_EQ(*stored(OfflineCardService::kQueuePrefix), legacyQueue);

    // Blank text reads as nothing and is left alone.
    fakes.preferences->setString(OfflineCardService::kCachePrefix + kUser, "   ");
    // The key exists here, but its text is only spaces. It must neither fail as broken JSON nor be
    // upgraded to an encrypted empty list.
    EXPECT_TRUE(await(store.getCachedCards(kUser)).isEmpty());
    EXPECT_EQ(*stored(OfflineCardService::kCachePrefix), QStringLiteral("   "));
}

// Everything is stored under `u1`, and the same questions asked for `u2` come back empty. Only the
// user id at the end of the key separates them.
TEST_F(OfflineCardServiceTest, UsersAreKeptApart)
{
    await(store.cacheCards({card("A")}, kUser));
    await(store.enqueueRedeem(kUser, queueEntry("A", 10)));
    EXPECT_TRUE(await(store.getCachedCards("u2")).isEmpty());
    EXPECT_TRUE(await(store.getRedeemQueue("u2")).empty());
    EXPECT_FALSE(await(store.hasOfflineWorkspace("u2")));
}

// ---- settings -----------------------------------------------------------------------------------

TEST_F(OfflineCardServiceTest, SettingsFillDefaultsAndKeepStoredKeys)
{
    // Nothing is stored yet, so this shows the bare defaults: an amount of 500, 50 entries and 60
    // minutes.
    OfflineCardSettings settings = await(store.offlineSettings(kUser));
    EXPECT_EQ(settings.values, (Json{{"maxPendingAmount", 500.0}, {"maxPendingCount", 50}, {"syncIntervalMinutes", 60}}));

    // The 7.9 checks two things: the accessor cuts the fraction off and gives 7, not 8, while
    // `values` still holds 7.9, so saving the settings again would not lose the fraction.
    put(OfflineCardService::kSettingsPrefix, Json{{"offlineScope", "all"}, {"maxPendingCount", 3}, {"syncIntervalMinutes", 7.9}});
    settings = await(store.offlineSettings(kUser));
    EXPECT_EQ(settings.maxPendingCount(), 3);
    EXPECT_EQ(settings.syncIntervalMinutes(), 7);
    EXPECT_EQ(settings.values["syncIntervalMinutes"], 7.9); // returned as stored
    EXPECT_EQ(settings.offlineScope(), QStringLiteral("all"));

    // A text is not read as a number.
    put(OfflineCardService::kSettingsPrefix, Json{{"maxPendingAmount", "20"}});
    // The amount is stored as the text "20". The accessor falls back to 500 instead of turning the
    // text into a limit of 20.
    EXPECT_EQ(await(store.offlineSettings(kUser)).maxPendingAmount(), 500);

    // An update writes the defaults along with the changes; an empty one writes nothing.
    fakes.preferences->remove(OfflineCardService::kSettingsPrefix + kUser);
    // The key was removed just above, so a write would show at once as a key that exists again.
    await(store.updateOfflineSettings(kUser, Json::object()));
    EXPECT_FALSE(stored(OfflineCardService::kSettingsPrefix));
    // A blank source still records the time but adds no source key, which is why the expected map
    // holds `lastSyncAt` and nothing about where it came from.
    await(store.recordLastSync(kUser, "  "));
    // Decoded directly, because `offlineSettings` fills in defaults on read and would hide whether
    // they were really written.
    const Json written = *await(EncryptedValueCodec(OfflineCardService::kKeyEntry).decode(stored(OfflineCardService::kSettingsPrefix)));
    EXPECT_EQ(written, (Json{{"maxPendingAmount", 500.0}, {"maxPendingCount", 50}, {"syncIntervalMinutes", 60},
                             {"lastSyncAt", localText(kNow).toStdString()}}));
}

// ---- the redeem queue ---------------------------------------------------------------------------

TEST_F(OfflineCardServiceTest, QueueLimits)
{
    // Fifty entries worth 1 each add up to 50, far below 500. If a redeem is refused with this
    // queue, the count alone is the reason.
    const Json fiftyEntries = [] {
        Json list = Json::array();
        for (int i = 0; i < 50; ++i)
            list.push_back(queueEntry(QStringLiteral("C%1").arg(i), 1, QStringLiteral("q%1").arg(i)));
        return list;
    }();
    Json fortyNine = fiftyEntries;
    fortyNine.erase(fortyNine.end() - 1);

    // A null `settings` means that none are stored, and an empty `refusal` means that the redeem
    // is accepted. The amount limit is inclusive: 300 + 180 + 20 = 500 passes and 500.01 does not.
    // The count must be below its limit before the new entry: 49 leaves room for one, 50 does not.
    struct Case {
        const char* name;
        Json queue;
        Json settings;
        double value;
        std::optional<QString> refusal;
    } cases[] = {
        {"480 + 20 reaches the limit exactly", Json::array({queueEntry("A", 300, "a"), queueEntry("B", 180, "b")}),
         Json(), 20, std::nullopt},
        {"480 + 20.01 goes over", Json::array({queueEntry("A", 300, "a"), queueEntry("B", 180, "b")}), Json(), 20.01,
         OfflineCardService::kMaxAmountReachedKey},
        {"a missing value counts 0", Json::array({Json{{"barcode", "A"}, {"queueId", "a"}}}), Json(), 500, std::nullopt},
        {"49 entries leave room for one", fortyNine, Json(), 1, std::nullopt},
        {"50 entries are full even when the amount fits", fiftyEntries, Json(), 1,
         OfflineCardService::kMaxCountReachedKey},
        {"a stored count limit of 3", Json::array({queueEntry("A", 1, "a"), queueEntry("B", 1, "b"), queueEntry("C", 1, "c")}),
         Json{{"maxPendingCount", 3}}, 1, OfflineCardService::kMaxCountReachedKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Queue and settings are both set anew for each case, since the entry accepted in one case
        // and the limit stored in another would otherwise carry over.
        put(OfflineCardService::kQueuePrefix, c.queue);
        if (c.settings.is_object())
            put(OfflineCardService::kSettingsPrefix, c.settings);
        else
            fakes.preferences->remove(OfflineCardService::kSettingsPrefix + kUser);

        // Gives the text for the user, or nothing when there is room. It reserves nothing, so the
        // answer may be out of date by the time the redeem is queued.
        const std::optional<QString> message = await(store.validateCanQueueRedeem(kUser, c.value));
        EXPECT_EQ(message, c.refusal ? std::optional(AppLocalizer::serviceText(*c.refusal)) : std::nullopt);

        // The enqueue checks again under the lock and refuses the same way.
        std::optional<QString> refusedWith;
        // Only the limit error is caught. Another exception ends the test as a failure instead of
        // passing for a refusal.
        try {
            await(store.enqueueRedeem(kUser, queueEntry("NEW", c.value)));
        } catch (const OfflineQueueLimitError& error) {
            refusedWith = error.key();
            EXPECT_EQ(error.message(), AppLocalizer::serviceText(error.key()));
        }
        EXPECT_EQ(refusedWith, c.refusal);
        // A refused redeem must leave the queue as it was, and an accepted one adds exactly one
        // entry.
        EXPECT_EQ(await(store.getRedeemQueue(kUser)).size(), c.queue.size() + (c.refusal ? 0 : 1));
    }
}

TEST_F(OfflineCardServiceTest, TwoOverlappingRedeemsCannotPassOneLimitTogether)
{
    // 480 is taken, so 20 is left. Either redeem of 15 fits alone and gives 495, but both together
    // would reach 510.
    queue({300, 180});
    fakes.secureStorage->delay = 5ms; // every step waits, so the two redeems interleave
    // Both are told there is room before the merchant types a name...
    EXPECT_FALSE(await(store.validateCanQueueRedeem(kUser, 15)));
    // The same answer twice, because a check changes nothing. This is why a check alone can't hold
    // the limit and the enqueue has to repeat it.
    EXPECT_FALSE(await(store.validateCanQueueRedeem(kUser, 15)));
    // ...then both are queued at once: only the first fits.
    QCoro::Task<void> first = store.enqueueRedeem(kUser, queueEntry("X", 15));
    // A `QCoro::Task` starts running when it is created, so both redeems are under way before
    // either is awaited. The second comes from another instance, so the limit holds only if the
    // lock is shared between instances.
    QCoro::Task<void> second = OfflineCardService().enqueueRedeem(kUser, queueEntry("Y", 15));
    EXPECT_NO_THROW(await(std::move(first)));
    EXPECT_THROW(await(std::move(second)), OfflineQueueLimitError);

    const Json stored = await(store.getRedeemQueue(kUser));
    ASSERT_EQ(stored.size(), 3u);
    // The lock is handed over in the order of asking: the redeem that started first is the one
    // that got in.
    EXPECT_EQ(stored[2]["barcode"], "X");
    // Once both have ended, the lock keeps no entry for the user, even though one of them ended by
    // throwing. Otherwise entries would pile up per user.
    EXPECT_FALSE(OfflineCardService::userLock().hasEntry(kUser));
}

TEST_F(OfflineCardServiceTest, QueueReadsBackFromANewInstance)
{
    const Json entry = queueEntry("A", 20);
    // Sent without a `queueId`, so the service must add one; the second entry brings its own,
    // which has to be kept.
    await(store.enqueueRedeem(kUser, entry));
    await(store.enqueueRedeem(kUser, queueEntry("B", 5, QStringLiteral("given-id"))));

    const QString text = *stored(OfflineCardService::kQueuePrefix);
    EXPECT_TRUE(EncryptedValueCodec::isEncryptedPayload(text));
    EXPECT_FALSE(text.contains(QStringLiteral("Ahmad")));

    // A new instance reads the same queue, so the state belongs to the store and not to the object
    // that queued it.
    const Json queue = await(OfflineCardService().getRedeemQueue(kUser));
    ASSERT_EQ(queue.size(), 2u);
    // Collected by walking the object, which checks the order of the keys too. It is the order
    // they were written in, not the alphabetical one, with the added `queueId` last.
    std::vector<std::string> keys;
    for (auto it = queue[0].begin(); it != queue[0].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"barcode", "cardId", "value", "sourceOwnerId", "sourceOwnerUsername",
                                              "sourceIssuedById", "sourceIssuedByUsername", "customerName",
                                              "offlineCardOwnerName", "queuedAt", "status", "queueId"}));
    EXPECT_EQ(queue[0]["value"], 20.0);
    // A field with no value is stored as null and its key stays, so the set of keys is the same
    // whether or not the owner is known.
    EXPECT_TRUE(queue[0]["sourceOwnerId"].is_null());
    EXPECT_EQ(queue[0]["status"], "pending");
    // The form of a random UUID in lower case without braces: the third group starts with the
    // version 4, and the fourth with 8, 9, a or b for the variant.
    static const QRegularExpression v4("^[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}$");
    EXPECT_TRUE(v4.match(json::qtext(queue[0]["queueId"])).hasMatch());
    EXPECT_EQ(queue[1]["queueId"], "given-id");

    const OfflineRedeemSummary summary = await(OfflineCardService().pendingRedeemSummary(kUser));
    EXPECT_EQ(summary.count, 2);
    // The sum of the two entries, 20 + 5.
    EXPECT_EQ(summary.amount, 25);
    EXPECT_EQ(summary.rejectedCount, 0);
}

// An uploaded entry must be removed without taking its look-alikes with it. The two A entries
// differ only in `queueId`, the two B entries have no id and differ only in time, so each pair can
// be told apart in just one way.
TEST_F(OfflineCardServiceTest, AcknowledgementMatchesByIdentity)
{
    put(OfflineCardService::kQueuePrefix,
        Json::array({queueEntry("A", 1, QStringLiteral("qa")), queueEntry("A", 1, QStringLiteral("qa2")),
                     queueEntry("B", 1, std::nullopt, "2025-03-01T10:00:00.000"),
                     queueEntry("B", 1, std::nullopt, "2025-03-01T10:05:00.000")}));
    // Stands for the list a sync is uploading. The queue may grow meanwhile, so the
    // acknowledgement must remove entries by identity and not empty the whole queue or cut by
    // position.
    const Json snapshot = await(store.getRedeemQueue(kUser));
    // Queued while the snapshot was being uploaded.
    await(store.enqueueRedeem(kUser, queueEntry("A", 1)));

    // The first A by its queueId (barcode and time alone would not match it), the first B by
    // barcode and queuedAt.
    Json acknowledged = Json::array({snapshot[0], snapshot[2]});
    // With the time altered, barcode and `queuedAt` no longer fit the stored entry, so only the
    // `queueId` can match it.
    acknowledged[0]["queuedAt"] = "changed";
    await(store.acknowledgeRedeems(kUser, acknowledged));
    Json left = await(store.getRedeemQueue(kUser));
    // Five entries less two: the second A, the later B, and the A queued during the upload. That
    // last one has the same barcode and time as the acknowledged A once had and still stays,
    // because its id is its own.
    ASSERT_EQ(left.size(), 3u);
    EXPECT_EQ(left[0]["queueId"], "qa2");
    EXPECT_EQ(left[1]["queuedAt"], "2025-03-01T10:05:00.000");
    EXPECT_EQ(left[2]["barcode"], "A");

    await(store.acknowledgeRedeems(kUser, left));
    EXPECT_TRUE(await(store.getRedeemQueue(kUser)).empty());
    // When the last entry is acknowledged, the key goes too, so no empty list is left behind.
    EXPECT_FALSE(stored(OfflineCardService::kQueuePrefix));
}

// The history holds 100 entries, newest first. A batch goes in front in its own order and the
// overflow falls off the old end.
TEST_F(OfflineCardServiceTest, HistoryKeepsTheNewestHundred)
{
    Json old = Json::array();
    for (int i = 0; i < 99; ++i)
        old.push_back(Json{{"barcode", QStringLiteral("old%1").arg(i).toStdString()}});
    put(OfflineCardService::kHistoryPrefix, old);
    // 99 old entries and 3 new ones make 102, so `old97` and `old98` are dropped. The new ones
    // take places 0 to 2, and the old ones run from `old0` at 3 to `old96` at 99.
    await(store.appendSyncHistory(kUser, Json::array({Json{{"barcode", "n1"}}, Json{{"barcode", "n2"}}, Json{{"barcode", "n3"}}})));
    // An empty batch changes nothing; the checks below read the history after it.
    await(store.appendSyncHistory(kUser, Json::array()));

    const Json history = await(store.getSyncHistory(kUser));
    ASSERT_EQ(history.size(), 100u);
    EXPECT_EQ(history[0]["barcode"], "n1");
    EXPECT_EQ(history[2]["barcode"], "n3");
    EXPECT_EQ(history[3]["barcode"], "old0");
    EXPECT_EQ(history[99]["barcode"], "old96");
}

// Both lists follow the queue's rule that an empty list is stored as no key at all. The rejected
// entries are also counted in the summary, apart from the pending ones.
TEST_F(OfflineCardServiceTest, RejectedAndUnknownListsRemoveTheirKeyWhenEmptied)
{
    await(store.replaceRejectedRedeems(kUser, Json::array({queueEntry("A", 1, "qa")})));
    EXPECT_EQ(await(store.getRejectedRedeems(kUser)).size(), 1u);
    EXPECT_EQ(await(store.pendingRedeemSummary(kUser)).rejectedCount, 1);
    await(store.replaceRejectedRedeems(kUser, Json::array()));
    EXPECT_FALSE(stored(OfflineCardService::kRejectedPrefix));

    await(store.enqueueUnknownCardLookup(kUser, "1234"));
    // The same barcode scanned twice stays one lookup.
    await(store.enqueueUnknownCardLookup(kUser, "1234"));
    const Json lookups = await(store.getUnknownCardLookups(kUser));
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0], (Json{{"barcode", "1234"}, {"status", "pending_lookup"},
                                {"queuedAt", localText(kNow).toStdString()},
                                {"message", AppLocalizer::serviceText(OfflineCardService::kPendingLookupKey).toStdString()}}));
    // Local time without a zone, to the microsecond.
    static const QRegularExpression localForm("^2025-03-01T\\d\\d:05:09\\.123456$");
    // The pattern leaves the hour open because it depends on the machine's zone. The fraction is
    // that of `kNow`, which shows that nothing below the millisecond was cut off.
    EXPECT_TRUE(localForm.match(json::qtext(lookups[0]["queuedAt"])).hasMatch());
    await(store.replaceUnknownCardLookups(kUser, Json::array()));
    EXPECT_FALSE(stored(OfflineCardService::kUnknownPrefix));
}

// A redeem is two writes, the queue entry and then the card's mark; the program may end between them.
TEST_F(OfflineCardServiceTest, ACardWhoseRedeemIsQueuedIsUsedEvenWithoutItsMark)
{
    await(store.cacheCards({card("A"), card("B")}, kUser));
    // `enqueueRedeem` writes the queue entry and leaves the card copy alone, which is the state an
    // end between the two writes would leave.
    await(store.enqueueRedeem(kUser, queueEntry("A", 10, QStringLiteral("first"))));

    // The stored copy still says unused. The lookup lays the queue entry over it, so status,
    // customer and time of use come from the entry: the time is its 10:00 and not the clock's.
    const std::optional<VirtualCard> found = await(store.findCachedCard(kUser, "A"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->status, CardStatus::used);
    EXPECT_EQ(found->customerName, QStringLiteral("Shop"));
    ASSERT_TRUE(found->usedAt);
    EXPECT_EQ(isoText(*found->usedAt), "2025-03-01T10:00:00.000");

    // The second redeem queues nothing and stores the mark the first one left out.
    const Json second = queueEntry("A", 10, QStringLiteral("second"));
    // False means that nothing was queued. The barcode decides that, not the `queueId`, so a
    // repeated redeem can't be counted twice even under a new id.
    EXPECT_FALSE(await(store.redeemCard(kUser, second, QStringLiteral("merchant"))));
    const Json queue = await(store.getRedeemQueue(kUser));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["queueId"], "first");
    const EncryptedValueCodec codec(OfflineCardService::kKeyEntry);
    // Opened directly: a read through the service would show the card as used because of the
    // queue, whether or not the mark had really been stored.
    const std::optional<Json> copy = await(codec.decode(stored(OfflineCardService::kCachePrefix)));
    ASSERT_TRUE(copy && copy->size() == 2u);
    const VirtualCard marked = VirtualCard::fromMap((*copy)[0]);
    EXPECT_EQ(marked.status, CardStatus::used);
    EXPECT_EQ(marked.usedBy, QStringLiteral("merchant"));
    EXPECT_EQ(marked.customerName, QStringLiteral("Shop"));
    // B was not redeemed, so storing the mark for A must leave it as it was.
    EXPECT_EQ(VirtualCard::fromMap((*copy)[1]).status, CardStatus::unused);

    // A card not queued yet is queued and marked in one call.
    EXPECT_TRUE(await(store.redeemCard(kUser, queueEntry("B", 10), QStringLiteral("merchant"))));
    EXPECT_EQ(await(store.getRedeemQueue(kUser)).size(), 2u);
    EXPECT_EQ(await(store.findCachedCard(kUser, "B"))->usedBy, QStringLiteral("merchant"));
    // The same redeem again is turned down and the queue keeps its two entries.
    EXPECT_FALSE(await(store.redeemCard(kUser, queueEntry("B", 10), QStringLiteral("merchant"))));
    EXPECT_EQ(await(store.getRedeemQueue(kUser)).size(), 2u);
}

// ---- the whole store ----------------------------------------------------------------------------

TEST_F(OfflineCardServiceTest, WorkspaceAndOverview)
{
    EXPECT_FALSE(await(store.hasOfflineWorkspace(kUser)));
    // One barcode waiting for lookup is enough to count as a workspace, even with no card copy,
    // settings or queue.
    await(store.enqueueUnknownCardLookup(kUser, "1234"));
    EXPECT_TRUE(await(store.hasOfflineWorkspace(kUser)));

    await(store.cacheCards({card("A"), card("B"), card("C")}, kUser, Json{{"syncIntervalMinutes", 30}}));
    await(store.markCardUsed("B", "Shop", QStringLiteral("cashier"), kUser));
    // B is both marked and queued, and must count once: three cards, one used and two available.
    // The settings likewise mix the stored interval of 30 with the default amount of 500.
    await(store.enqueueRedeem(kUser, queueEntry("B", 10)));
    await(store.appendSyncHistory(kUser, Json::array({Json{{"barcode", "Z"}}})));

    const OfflineCardOverview overview = await(store.offlineOverview(kUser));
    EXPECT_EQ(overview.cachedCount, 3);
    EXPECT_EQ(overview.availableCount, 2);
    EXPECT_EQ(overview.usedCount, 1);
    EXPECT_EQ(barcodesOf(overview.cards), QStringList({"A", "B", "C"}));
    EXPECT_EQ(overview.summary.count, 1);
    EXPECT_EQ(overview.summary.amount, 10);
    EXPECT_EQ(overview.settings.syncIntervalMinutes(), 30);
    EXPECT_EQ(overview.settings.maxPendingAmount(), 500);
    EXPECT_EQ(overview.history.size(), 1u);
    EXPECT_EQ(overview.unknownLookups.size(), 1u);
}

// ---- unknown scans ------------------------------------------------------------------------------

TEST_F(OfflineCardServiceTest, EighthUnknownScanInARowPauses)
{
    // Seven scans five seconds apart, each with a new barcode and each allowed. The eighth comes
    // 35 seconds after the first, well within three minutes, so all seven still count.
    for (int i = 1; i <= 7; ++i) {
        EXPECT_FALSE(await(store.recordUnknownOfflineScan(kUser, QStringLiteral("n%1").arg(i)))) << i;
        Clock::advance(5s);
    }
    EXPECT_TRUE(await(store.recordUnknownOfflineScan(kUser, "n8")));
    EXPECT_TRUE(await(store.recordUnknownOfflineScan(kUser, "n9"))); // scanning goes on, paused again

    // A found card starts the count again.
    await(store.clearUnknownOfflineScans(kUser));
    // Clearing removes the whole log, so the next unknown scan is the first of a new row and is
    // allowed.
    EXPECT_FALSE(stored(OfflineCardService::kScanAttemptsPrefix));
    EXPECT_FALSE(await(store.recordUnknownOfflineScan(kUser, "n10")));
}

TEST_F(OfflineCardServiceTest, UnknownScanWindow)
{
    // `at` is the time given to all seven earlier attempts, and `counts` says whether they still
    // weigh in. The window is open at its far end: 179 seconds ago counts, 180 does not. A future
    // time counts, a text with a zone is understood, and one that is no time is dropped.
    struct Case {
        const char* name;
        QString at;
        bool counts;
    } cases[] = {
        {"2 min 59 s ago", localText(kNow - 179s), true},
        {"3 min ago", localText(kNow - 180s), false},
        {"an hour ago", localText(kNow - 1h), false},
        {"in the future", localText(kNow + 1h), true},
        {"with a zone", QString::fromStdString(isoUtc(kNow - 60s)), true},
        {"not a time", QStringLiteral("yesterday"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Json log = Json::array();
        for (int i = 0; i < 7; ++i)
            log.push_back(Json{{"barcode", "old"}, {"at", c.at.toStdString()}});
        // Replaces the log left by the case before, so each case starts with exactly seven
        // attempts.
        put(OfflineCardService::kScanAttemptsPrefix, log);
        // Seven earlier attempts plus this one pause only when the earlier ones still count.
        EXPECT_EQ(await(store.recordUnknownOfflineScan(kUser, "new")), c.counts);
        const Json kept = await(EncryptedValueCodec(OfflineCardService::kKeyEntry).decodeList(stored(OfflineCardService::kScanAttemptsPrefix)));
        // Attempts that no longer count are also removed from the stored log in the same call.
        // That leaves 7 + 1 = 8 entries or just the new one, and keeps the log from growing with
        // old scans.
        EXPECT_EQ(kept.size(), c.counts ? 8u : 1u);
        EXPECT_EQ(kept.back(), (Json{{"barcode", "new"}, {"at", localText(kNow).toStdString()}}));
    }
}

// ---- revealed card numbers ----------------------------------------------------------------------

TEST_F(OfflineCardServiceTest, RevealWithRetryLastsThreeHundredSeconds)
{
    // The barcode is trimmed before it is stored. The repeat adds no second entry and the blank
    // one adds none at all, so the list holds a single A.
    await(store.markCardRevealed(kUser, "  A  ", true));
    await(store.markCardRevealed(kUser, "A", true)); // already recorded
    await(store.markCardRevealed(kUser, "   ", true));
    EXPECT_EQ(await(store.getRevealedCards(kUser)), QStringList({"A"}));
    // The time limit excludes its end: at 299 seconds the card is still revealed, at 300 it is
    // not. The check that finds it expired also rewrites the list, and here removes the key.
    Clock::advance(299s);
    EXPECT_TRUE(await(store.isCardRevealed(kUser, "A")));
    Clock::advance(1s);
    EXPECT_FALSE(await(store.isCardRevealed(kUser, "A")));
    EXPECT_FALSE(stored(OfflineCardService::kRevealedPrefix)); // pruned to nothing
}

TEST_F(OfflineCardServiceTest, RevealWithoutRetryLastsUntilTheCardsAreSynced)
{
    // Without retry the entry has no end of its own, so all three are still there a day later. The
    // limited time begins only with `syncRevealedCards`.
    await(store.markCardRevealed(kUser, "A", false));
    await(store.markCardRevealed(kUser, "B", false));
    await(store.markCardRevealed(kUser, "C", false));
    Clock::advance(24h);
    EXPECT_EQ(await(store.getRevealedCards(kUser)), QStringList({"A", "B", "C"}));

    VirtualCard used = card("B");
    used.status = CardStatus::used;
    // The sync sorts the three: A is still listed and unused and now gets its 300 seconds, B is
    // dropped because it is used, and C because it is not listed.
    await(store.syncRevealedCards(kUser, {card("A"), used})); // C is no longer the user's
    EXPECT_EQ(await(store.getRevealedCards(kUser)), QStringList({"A"}));
    Clock::advance(299s);
    EXPECT_TRUE(await(store.isCardRevealed(kUser, "A")));
    // Synced again at 299 seconds. If this started a new period, A would still be revealed one
    // second later; instead it ends at 300 seconds after the first sync.
    await(store.syncRevealedCards(kUser, {card("A")})); // keeps its time, does not extend it
    Clock::advance(1s);
    EXPECT_FALSE(await(store.isCardRevealed(kUser, "A")));
}

// ---- the store on the real preferences ----------------------------------------------------------

// The SQLite preferences, counting the reads that had to fetch a stored text.
class CountingPreferences : public platform::SqlitePreferences {
public:
    using SqlitePreferences::SqlitePreferences;
    // The real read runs first and its answer is passed on unchanged. The counters are mutable
    // because the overridden methods are const.
    platform::VersionedString getStringIfChanged(const QString& key, std::optional<qint64> knownVersion) const override
    {
        platform::VersionedString read = SqlitePreferences::getStringIfChanged(key, knownVersion);
        ++readStatements;
        count(key, read);
        return read;
    }
    // One call counts as a single statement however many keys it asks for, while each key counts
    // as one look at its row. The answers are in the order of the keys, so the index pairs them.
    std::vector<platform::VersionedString> getStringsIfChanged(const std::vector<platform::VersionedKey>& keys) const override
    {
        std::vector<platform::VersionedString> reads = SqlitePreferences::getStringsIfChanged(keys);
        ++readStatements;
        for (std::size_t i = 0; i < keys.size(); ++i)
            count(keys[i].key, reads[i]);
        return reads;
    }
    mutable int textReads = 0;
    // Every look at a row, by key, text read or not.
    mutable QMap<QString, int> rowReads;
    // Every read made of the store, of one row or several.
    mutable int readStatements = 0;

private:
    void count(const QString& key, const platform::VersionedString& read) const
    {
        // A text comes back only when the caller doesn't already know the row's current version,
        // so this counts values that really had to be fetched. The look itself is counted in
        // either case, and also for a row that is not stored.
        if (read.text)
            ++textReads;
        ++rowReads[key];
    }
};

// The store as the program runs it: SQLite preferences in a temporary folder, with a second
// connection to the same file standing in for another process of the program.
class OfflineCardStoreOnSqlite : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        ASSERT_TRUE(dir.isValid());
        preferences = std::make_shared<CountingPreferences>(file());
        // Must follow the installation of the fakes, which brings its own preferences. The keyring
        // remains the fake one, so a test can change its key or silence it.
        platform::Platform::setPreferences(preferences);
        Clock::set(kNow);
    }
    void TearDown() override
    {
        Clock::reset();
        // Takes the counting preferences away from the process-wide platform, so that nothing uses
        // the SQLite file after the fixture and its folder are gone.
        platform::Platform::setPreferences(nullptr);
    }

    QString file() const { return dir.filePath("pelvora.sqlite"); }
    QByteArray key() const
    {
        // Takes the key straight from the fake's entries, where it is held as Base64. Something
        // must have been sealed before, since the entry has to exist.
        return *crypto::base64Decode(fakes.secureStorage->entries.value(OfflineCardService::kKeyEntry).toLatin1());
    }
    // What another process writes: an envelope under the keyring's key, through its own connection.
    void writeElsewhere(const QString& prefix, const Json& value)
    {
        const QString text = await(EncryptedValueCodec(OfflineCardService::kKeyEntry).encode(value));
        // The write goes past the service and its lock; only the row's new version tells the
        // service that what it remembers is out of date.
        elsewhere.setString(prefix + kUser, text);
    }
    // The stored value opened with `withKey` alone, read through the other connection.
    std::optional<Json> openStored(const QString& prefix, const QByteArray& withKey) const
    {
        const Json envelope = Json::parse(elsewhere.getString(prefix + kUser)->toStdString());
        // A value that is not an AES-256-GCM envelope gives nothing, just like one that doesn't
        // open, so a result also proves that the value was stored encrypted.
        if (envelope.value("alg", "") != "AES-256-GCM")
            return std::nullopt;
        auto bytes = [&](const char* name) {
            return *crypto::base64Decode(QByteArray::fromStdString(envelope.at(name).get<std::string>()));
        };
        try {
            // GCM checks the tag while opening, so a wrong key throws instead of giving garbage.
            // Tests use the empty result to show which of two keys sealed a value.
            const QByteArray plain = EncryptedValueEnvelope{bytes("nonce"), bytes("cipherText"), bytes("mac")}.open(withKey);
            return Json::parse(plain.toStdString());
        } catch (const std::exception&) {
            return std::nullopt;
        }
    }

    // The barcode is taken by value: a coroutine keeps its own copy in its frame, while a
    // reference could dangle once the redeem is suspended.
    QCoro::Task<void> redeem(QString barcode)
    {
        const OfflineCardService service;
        const std::optional<QString> refusal = co_await service.validateCanQueueRedeem(kUser, 10);
        // Throwing makes a refusal reach the test through `await`, so a plain `await(redeem(...))`
        // also asserts that the redeem went through.
        if (refusal)
            throw std::runtime_error(refusal->toStdString());
        // The screen's redeem: the queue entry and the card's mark under one turn of the lock.
        const bool queued = co_await service.redeemCard(kUser, queueEntry(barcode, 10), QStringLiteral("merchant"));
        if (!queued)
            throw std::runtime_error("the card's redeem was already queued");
    }

    // The order of the members matters. `elsewhere` needs the folder's path when it is built, and
    // members are destroyed in reverse, so the preferences are released before the folder is
    // deleted.
    QTemporaryDir dir;
    test::FakePlatform fakes;
    std::shared_ptr<CountingPreferences> preferences;
    platform::SqlitePreferences elsewhere{dir.filePath("pelvora.sqlite")};
    OfflineCardService store;
};

// Remembered values are trusted only as long as their rows are unchanged. Each replacement or
// removal made through the other connection must show in the next read, whether of one card, the
// list or the overview.
TEST_F(OfflineCardStoreOnSqlite, AnotherProcessesWriteIsSeenAfterARememberedRead)
{
    await(store.cacheCards({card("A"), card("B"), card("C")}, kUser));
    ASSERT_TRUE(await(store.findCachedCard(kUser, "B")).has_value());
    await(store.enqueueRedeem(kUser, queueEntry("B", 10, QStringLiteral("mine"))));
    await(store.markCardUsed("B", "Shop", QStringLiteral("merchant"), kUser));
    EXPECT_EQ(await(store.findCachedCard(kUser, "B"))->status, CardStatus::used);

    // Both rows are replaced whole: B and the entry `mine` are gone, and what the service
    // remembers of them must go as well.
    writeElsewhere(OfflineCardService::kCachePrefix, Json::array({card("D").toMap()}));
    writeElsewhere(OfflineCardService::kQueuePrefix, Json::array({queueEntry("X", 5, QStringLiteral("theirs"))}));
    EXPECT_TRUE(await(store.findCachedCard(kUser, "D")).has_value());
    EXPECT_FALSE(await(store.findCachedCard(kUser, "B")).has_value());
    EXPECT_EQ(barcodesOf(await(store.getCachedCards(kUser))), QStringList({"D"}));
    EXPECT_EQ(await(store.offlineOverview(kUser)).summary.count, 1);

    // A change made here builds on the other process's value, not on the remembered one.
    await(store.enqueueRedeem(kUser, queueEntry("D", 10, QStringLiteral("next"))));
    const Json queue = await(store.getRedeemQueue(kUser));
    ASSERT_EQ(queue.size(), 2u) << queue.dump();
    EXPECT_EQ(queue[0]["queueId"], "theirs");
    EXPECT_EQ(queue[1]["queueId"], "next");

    // A row that is removed has no new text to fetch, yet the remembered list must still be
    // dropped.
    elsewhere.remove(OfflineCardService::kCachePrefix + kUser);
    EXPECT_TRUE(await(store.getCachedCards(kUser)).isEmpty());
    EXPECT_FALSE(await(store.findCachedCard(kUser, "D")).has_value());
}

// Once read, a value is only read again when its row changed; a redeem opens nothing and asks the
// keyring nothing, and what it stores is still the envelope of the plain maps.
TEST_F(OfflineCardStoreOnSqlite, ARedeemReadsNoStoredTextAndNoKeyAndKeepsTheStoredForm)
{
    QList<VirtualCard> cards;
    for (int i = 0; i < 100; ++i)
        cards.append(card(QStringLiteral("C%1").arg(i)));
    await(store.cacheCards(cards, kUser));
    // The first redeem may still read the key and the stored values. The counts are taken after
    // it, so they cover only the work on values that are already remembered.
    await(redeem("C0"));

    preferences->textReads = 0;
    const int keyringReads = fakes.secureStorage->readCount;
    await(redeem("C1"));
    await(redeem("C2"));
    EXPECT_EQ(await(store.findCachedCard(kUser, "C2"))->status, CardStatus::used);
    const OfflineCardOverview overview = await(store.offlineOverview(kUser));
    // C0, C1 and C2 are used, with one queue entry each.
    EXPECT_EQ(overview.usedCount, 3);
    EXPECT_EQ(overview.summary.count, 3);
    EXPECT_EQ(preferences->textReads, 0) << "nothing changed elsewhere: nothing is read again";
    EXPECT_EQ(fakes.secureStorage->readCount, keyringReads) << "the key stays while its stamp does";

    // Read through the other connection, so it doesn't pass through the counting preferences, and
    // opened from the stored text rather than from what the service remembers.
    const std::optional<Json> stored = openStored(OfflineCardService::kCachePrefix, key());
    ASSERT_TRUE(stored.has_value());
    ASSERT_EQ(stored->size(), 100u);
    EXPECT_EQ((*stored)[50], card("C50").toMap()) << "an untouched card is stored as it was";
    const VirtualCard marked = VirtualCard::fromMap((*stored)[2]);
    EXPECT_EQ(marked.status, CardStatus::used);
    EXPECT_EQ(marked.usedBy, QString("merchant"));
    EXPECT_EQ(marked.customerName, QString("Shop"));
    const std::optional<Json> queue = openStored(OfflineCardService::kQueuePrefix, key());
    ASSERT_TRUE(queue.has_value());
    EXPECT_EQ(queue->size(), 3u);
}

// A marked card is remembered as a later read of the stored copy gives it, whatever form another
// writer left its map in, and whatever texts the mark brings.
TEST_F(OfflineCardStoreOnSqlite, AMarkedCardIsRememberedAsItsStoredMapReadsBack)
{
    await(store.cacheCards({card("A")}, kUser));
    // A map with a number as id, a value with a thousands comma, two spellings of the card type,
    // ids in one comma-separated text and a status that is no known one. The mark must not lead to
    // a remembered card that differs from what parsing the stored map gives.
    const Json odd = Json::parse(R"({"id": 7, "barcode": "B", "value": "1,000", "cardType": "delivery",
        "card_type": "standard", "allowedUserIds": "u1, u2", "owner_id": "user-1", "details": {"title": "x"},
        "validUntil": "2027-01-02T03:04:05", "issuedAt": "2026-01-02T03:04:05.5+03:00", "status": "odd",
        "soldPrice": "n/a", "useCount": "3"})");
    Json plain = card("C").toMap();
    plain["created_at"] = nullptr; // read as the time of reading
    writeElsewhere(OfflineCardService::kCachePrefix, Json::array({card("A").toMap(), odd, plain}));
    const OfflineCardService service;
    // One name in Arabic letters and one that is a lone surrogate, which is not valid UTF-16 and
    // can't pass unchanged through UTF-8. The remembered name must therefore be the one that comes
    // back from the stored text, not the one passed in.
    for (const auto& [barcode, by] : {std::pair{"B", QStringLiteral("تاجر")}, std::pair{"C", QString(QChar(0xd800))}}) {
        ASSERT_FALSE(await(service.validateCanQueueRedeem(kUser, 10)).has_value());
        ASSERT_TRUE(await(service.redeemCard(kUser, queueEntry(barcode, 10), by)));
    }
    // Reset after the redeems so that the next read shows whether it was answered from memory.
    // Without that check, both sides of the comparison could come from the same stored text.
    preferences->textReads = 0;
    const QList<VirtualCard> remembered = await(store.getCachedCards(kUser));
    ASSERT_EQ(preferences->textReads, 0) << "the remembered cards, not a new read";
    const std::optional<Json> stored = openStored(OfflineCardService::kCachePrefix, key());
    ASSERT_TRUE(stored.has_value());
    QList<VirtualCard> readBack;
    for (const Json& map : *stored)
        readBack.append(VirtualCard::fromMap(map));
    // Compares whole cards. This also works for C, whose null creation time is read as the current
    // time, because the clock stands still between the two readings.
    EXPECT_EQ(remembered, readBack);
    EXPECT_EQ(remembered.value(1).status, CardStatus::used);
    EXPECT_NE(remembered.value(2).usedBy, QString(QChar(0xd800))) << "the lone surrogate as the stored text gives it";
}

// Each step of a redeem (the check before the name is typed, then the redeem in its turn) looks at
// each row it needs once, so another process's write is still seen, and at the key's stamp once,
// all in one read of the store; the key it seals with is the one that look vouched for.
TEST_F(OfflineCardStoreOnSqlite, EachStepOfARedeemLooksAtARowOnce)
{
    QList<VirtualCard> cards;
    for (int i = 0; i < 20; ++i)
        cards.append(card(QStringLiteral("C%1").arg(i)));
    await(store.cacheCards(cards, kUser));
    // Makes the key and brings the values into memory first, so the steps below show the looks of
    // a normal redeem and not those of a first use.
    await(redeem("C0"));

    const QString stamp = EncryptedValueCodec::stampKey(OfflineCardService::kKeyEntry);
    const QString settings = OfflineCardService::kSettingsPrefix + kUser;
    const QString queue = OfflineCardService::kQueuePrefix + kUser;
    const QString copy = OfflineCardService::kCachePrefix + kUser;
    // `looks` lists the rows a step may look at and how often. It is compared as a whole, so an
    // extra row fails the test as much as a missing one.
    struct Step {
        const char* name;
        std::function<void()> run;
        QMap<QString, int> looks;
    };
    // The check needs the limits and the queue but not the cards, the redeem needs all of them,
    // and the lookup skips the limits. The lookup still needs the queue, because a queued card
    // counts as used even without its mark.
    const Step steps[] = {
        {"check", [&] { EXPECT_FALSE(await(store.validateCanQueueRedeem(kUser, 10)).has_value()); },
         {{stamp, 1}, {settings, 1}, {queue, 1}}},
        {"redeem", [&] { EXPECT_TRUE(await(store.redeemCard(kUser, queueEntry("C1", 10), QStringLiteral("merchant")))); },
         {{stamp, 1}, {settings, 1}, {queue, 1}, {copy, 1}}},
        {"lookup", [&] { EXPECT_EQ(await(store.findCachedCard(kUser, "C2"))->status, CardStatus::unused); },
         {{stamp, 1}, {queue, 1}, {copy, 1}}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        preferences->rowReads.clear();
        preferences->readStatements = 0;
        step.run();
        EXPECT_EQ(preferences->rowReads, step.looks);
        EXPECT_EQ(preferences->readStatements, 1);
    }
}

// A step reads its rows in one look, before it writes: another process's copy, queue, limits or key,
// written between two redeems, are what the next redeem builds on or refuses by.
TEST_F(OfflineCardStoreOnSqlite, ARedeemBuildsOnAnotherProcessesCopyQueueAndKey)
{
    await(store.cacheCards({card("A"), card("B"), card("C")}, kUser));
    await(store.updateOfflineSettings(kUser, Json{{"maxPendingCount", 3}}));
    await(redeem("A"));

    // Their copy no longer has A and brings D; their queue has dropped this process's entry for A.
    // Redeeming D works only on their values, since the remembered copy does not know that card.
    writeElsewhere(OfflineCardService::kCachePrefix, Json::array({card("B").toMap(), card("D").toMap()}));
    writeElsewhere(OfflineCardService::kQueuePrefix, Json::array({queueEntry("X", 5, QStringLiteral("theirs"))}));
    await(redeem("D"));
    const Json queue = await(store.getRedeemQueue(kUser));
    ASSERT_EQ(queue.size(), 2u) << queue.dump();
    EXPECT_EQ(queue[0]["queueId"], "theirs");
    EXPECT_EQ(queue[1]["barcode"], "D");
    std::optional<Json> copy = openStored(OfflineCardService::kCachePrefix, key());
    ASSERT_TRUE(copy.has_value());
    ASSERT_EQ(copy->size(), 2u) << copy->dump();
    EXPECT_EQ(VirtualCard::fromMap((*copy)[0]).status, CardStatus::unused);
    EXPECT_EQ(VirtualCard::fromMap((*copy)[1]).status, CardStatus::used) << "their card D, marked";

    // Their queue fills the count: the check and the redeem both refuse.
    writeElsewhere(OfflineCardService::kQueuePrefix,
                   Json::array({queueEntry("X", 5), queueEntry("Y", 5), queueEntry("Z", 5)}));
    EXPECT_EQ(await(store.validateCanQueueRedeem(kUser, 10)), AppLocalizer::serviceText(OfflineCardService::kMaxCountReachedKey));
    EXPECT_THROW(await(store.redeemCard(kUser, queueEntry("B", 10), QStringLiteral("merchant"))), OfflineQueueLimitError);
    // Emptied again, so that the next redeem is not refused by the limit of 3 and the test can go
    // on to the changed key.
    writeElsewhere(OfflineCardService::kQueuePrefix, Json::array());

    // Their new key: the values sealed with the old one read as nothing, and the redeem seals with
    // the new one.
    const QByteArray first = key();
    // 32 bytes, the length of an AES-256 key.
    const QByteArray second = crypto::randomBytes(32);
    fakes.secureStorage->entries.insert(OfflineCardService::kKeyEntry, QString::fromLatin1(crypto::base64Encode(second)));
    // The stamp is what tells the service that its kept key is out of date. It is in the
    // preferences, so checking it costs no question to the keyring.
    elsewhere.setString(EncryptedValueCodec::stampKey(OfflineCardService::kKeyEntry), "2025-03-01T11:05:10.000Z");
    await(redeem("B"));
    EXPECT_FALSE(openStored(OfflineCardService::kQueuePrefix, first).has_value());
    ASSERT_TRUE(openStored(OfflineCardService::kQueuePrefix, second).has_value());
    // Just the entry for B. The queue under the old key read as nothing, so the new one starts
    // from an empty list, and the limits fall back to their defaults for the same reason.
    EXPECT_EQ(openStored(OfflineCardService::kQueuePrefix, second)->size(), 1u);
    copy = openStored(OfflineCardService::kCachePrefix, second);
    ASSERT_TRUE(copy.has_value()) << "the copy, too, is sealed with their key";
}

// `task`, then whether `*ran` held when it ended.
QCoro::Task<void> thenNote(QCoro::Task<void> task, const bool* ran, bool* ranWhenEnded)
{
    // The flag is copied straight after the redeem ends, before control returns to `await`. Were
    // it read after `await`, turns of the event loop made by the waiting itself could be taken for
    // turns made during the redeem.
    co_await std::move(task);
    *ranWhenEnded = *ran;
}

// A redeem over a large copy writes it, and reads it when another process stored it, away from the
// window's thread: the window's events run while the redeem is under way. Over a small copy the
// redeem ends without a turn of the event loop.
TEST_F(OfflineCardStoreOnSqlite, ARedeemOverALargeCopyLetsTheWindowRun)
{
    struct Case {
        const char* name;
        int cards;
        bool storedElsewhere;
        bool windowRuns;
    };
    const Case cases[] = {
        {"a small copy", 20, false, false},
        {"a large copy, written", 10000, false, true},
        {"a large copy stored by another process, read", 2000, true, true},
    };
    // Goes into the barcodes, K0-0 or K1-0 for example, so a case doesn't meet a barcode that an
    // earlier one has used or queued; the store is shared by all three.
    int next = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<VirtualCard> cards;
        for (int i = 0; i < c.cards; ++i)
            cards.append(card(QStringLiteral("K%1-%2").arg(next).arg(i)));
        await(store.cacheCards(cards, kUser));
        // Makes the key and brings the values into memory, so the measured redeem has only the
        // work its case is about.
        await(redeem(cards[0].barcode));
        if (c.storedElsewhere) {
            // Built from the unmarked cards and stored from outside, so the remembered copy is out
            // of date and the measured redeem must first read and open the whole text again.
            Json maps = Json::array();
            for (const VirtualCard& each : cards)
                maps.push_back(each.toMap());
            writeElsewhere(OfflineCardService::kCachePrefix, maps);
        }
        bool ran = false;
        bool ranDuring = false;
        // A redeem that holds the window ends before the timer fires: the timer goes with this case.
        QObject caseScope;
        // A timer of zero fires at the next turn of the event loop, so `ran` becomes true only if
        // the loop got a turn. `caseScope` is declared after `ran` and destroyed before it, so a
        // late timer can't write to a flag that is gone.
        QTimer::singleShot(0, &caseScope, [&] { ran = true; });
        await(thenNote(redeem(cards[1].barcode), &ran, &ranDuring));
        EXPECT_EQ(ranDuring, c.windowRuns);
        EXPECT_EQ(await(store.findCachedCard(kUser, cards[1].barcode))->status, CardStatus::used);
        ++next;
    }
}

// Whether the thread `tid` of this process is asleep in the kernel (Linux).
bool asleep(pid_t tid)
{
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(tid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    // The state letter follows the command name, which is in brackets and may itself contain a
    // bracket; that is why the last one is searched for. In `12 (a) b) S 1` the letter stands two
    // places after the last bracket. A file that can't be read counts as not asleep.
    const qsizetype end = line.lastIndexOf(')');
    return end >= 0 && line.size() > end + 2 && line.at(end + 2) == 'S';
}

// Every offline lookup removes the scan log's row, which is not stored: the removal commits
// nothing, and another process's queue committed while it waits for the write lock is what the
// next redeem builds on.
TEST_F(OfflineCardStoreOnSqlite, ARedeemBuildsOnAQueueWrittenElsewhereDuringALookup)
{
    await(store.cacheCards({card("A"), card("B"), card("C")}, kUser));
    await(redeem("A"));
    // Their queue continues this one: the entry for A stays and their own for C is added. Three
    // entries at the end therefore mean that neither side's redeem was lost.
    Json theirs = await(store.getRedeemQueue(kUser));
    ASSERT_EQ(theirs.size(), 1u);
    theirs.push_back(queueEntry("C", 10, QStringLiteral("theirs")));
    // Sealed before the thread starts, so the thread has only SQL to do and leaves the service's
    // codec and the keyring to this thread.
    const QByteArray sealed = await(EncryptedValueCodec(OfflineCardService::kKeyEntry).encode(theirs)).toUtf8();

    // Their connection takes the write lock and writes the queue, and commits once this process's
    // removal is waiting for the lock.
    const pid_t here = gettid();
    // Two flags hand over the turns. `holding` says that their write is made but not committed,
    // `removing` that this thread is about to start its removal.
    std::atomic<bool> holding{false};
    std::atomic<bool> removing{false};
    // The connection is opened inside the thread because Qt allows a database connection to be
    // used only by the thread that created it.
    std::thread other([&] {
        const QString name = QStringLiteral("their-queue-writer");
        {
            // The inner block ends the life of the handle before `removeDatabase`, which must not
            // be called while the connection is still in use.
            QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            handle.setDatabaseName(file());
            // `BEGIN IMMEDIATE` takes the write lock at once rather than at the first write, so
            // this process's removal has to wait until the commit.
            if (handle.open() && QSqlQuery(handle).exec(QStringLiteral("BEGIN IMMEDIATE"))) {
                QSqlQuery write(handle);
                write.prepare(QStringLiteral("INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?, 'string', ?)"));
                write.addBindValue(OfflineCardService::kQueuePrefix + kUser);
                write.addBindValue(sealed);
                write.exec();
                holding = true;
                while (!removing)
                    std::this_thread::yield();
                // An upper bound on the wait. If the main thread is not seen asleep, the commit
                // still happens after four seconds, and the test goes on to its checks instead of
                // hanging.
                const auto cap = std::chrono::steady_clock::now() + 4s;
                while (!asleep(here) && std::chrono::steady_clock::now() < cap)
                    std::this_thread::yield();
                QSqlQuery(handle).exec(QStringLiteral("COMMIT"));
            }
            // Set here too for the case where opening or locking failed; the main thread waits for
            // this flag in a loop without a limit.
            holding = true;
            handle.close();
        }
        QSqlDatabase::removeDatabase(name);
    });
    // Covers leaving the test early: it releases the thread from its wait and joins it, since
    // destroying a `std::thread` that is still joinable ends the program.
    auto joined = qScopeGuard([&] {
        removing = true;
        other.join();
    });
    while (!holding)
        std::this_thread::yield();
    // Looks at the queue while their write is still uncommitted, so the service now remembers the
    // state from before it. That is what makes the next redeem a real test.
    EXPECT_EQ(await(store.findCachedCard(kUser, "B"))->status, CardStatus::unused);
    removing = true;
    await(store.clearUnknownOfflineScans(kUser));
    other.join();
    // The thread was joined just above, and a second join would throw, so the guard is switched
    // off.
    joined.dismiss();

    await(redeem("B"));
    const Json queue = await(store.getRedeemQueue(kUser));
    // A, their entry for C, then B. With the queue remembered from the lookup, the redeem would
    // have written A and B only and overwritten theirs.
    ASSERT_EQ(queue.size(), 3u) << queue.dump();
    EXPECT_EQ(queue[0]["barcode"], "A");
    EXPECT_EQ(queue[1]["queueId"], "theirs");
    EXPECT_EQ(queue[2]["barcode"], "B");
}

TEST_F(OfflineCardStoreOnSqlite, AKeyChangedByAnotherProcessOrALogoutIsNeverUsedStale)
{
    // Creates the key and leaves it kept in memory, so the test has something that can go stale.
    await(store.enqueueRedeem(kUser, queueEntry("A", 10)));
    const QByteArray first = key();

    // Another process drops the key and makes a new one, renewing the stamp as the codec does.
    const QByteArray second = crypto::randomBytes(32);
    fakes.secureStorage->entries.insert(OfflineCardService::kKeyEntry, QString::fromLatin1(crypto::base64Encode(second)));
    elsewhere.setString(EncryptedValueCodec::stampKey(OfflineCardService::kKeyEntry), "2025-03-01T11:05:10.000Z");
    // The queue's own row has not changed, so its version alone would let the remembered entries
    // through. The new stamp must discard them together with the key.
    EXPECT_TRUE(await(store.getRedeemQueue(kUser)).empty()) << "values of the old key read as nothing";
    await(store.enqueueRedeem(kUser, queueEntry("B", 10)));
    EXPECT_FALSE(openStored(OfflineCardService::kQueuePrefix, first).has_value());
    ASSERT_TRUE(openStored(OfflineCardService::kQueuePrefix, second).has_value());
    // Only B: the entry for A could not be carried over, since its text no longer opens.
    EXPECT_EQ(openStored(OfflineCardService::kQueuePrefix, second)->size(), 1u);

    // After a logout the key is read from the keyring again before it is used.
    const int reads = fakes.secureStorage->readCount;
    // Raising the epoch drops the kept key although stamp and key are the same as before. Exactly
    // one more keyring read follows, and because the key is unchanged, B is still readable and C
    // joins it.
    SessionStore::raiseSessionEpoch();
    await(store.enqueueRedeem(kUser, queueEntry("C", 10)));
    EXPECT_EQ(fakes.secureStorage->readCount, reads + 1);
    EXPECT_EQ(await(store.getRedeemQueue(kUser)).size(), 2u);
}

TEST_F(OfflineCardStoreOnSqlite, AValueThatCouldNotBeOpenedIsNotRememberedAsEmpty)
{
    await(store.enqueueRedeem(kUser, queueEntry("A", 10)));
    // Changes the row behind the service's back, so the remembered queue can't answer and the next
    // read has to open the stored text.
    writeElsewhere(OfflineCardService::kQueuePrefix, Json::array({queueEntry("A", 10), queueEntry("B", 10)}));

    SessionStore::raiseSessionEpoch(); // the kept key goes, so the next read asks the keyring
    fakes.secureStorage->stopAnswering();
    // The read gives an empty list, but the change right after it throws. If it took the
    // unreadable value for an empty queue, it would store C alone and destroy the other process's
    // two entries.
    EXPECT_TRUE(await(store.getRedeemQueue(kUser)).empty());
    EXPECT_THROW(await(store.enqueueRedeem(kUser, queueEntry("C", 10))), StoredValueUnavailable);

    fakes.secureStorage->recover();
    // As soon as the keyring answers again, the same stored text opens, so the failed read was not
    // kept as a result for this row version.
    EXPECT_EQ(await(store.getRedeemQueue(kUser)).size(), 2u) << "the other process's queue, untouched";
    await(store.enqueueRedeem(kUser, queueEntry("C", 10)));
    EXPECT_EQ(await(store.getRedeemQueue(kUser)).size(), 3u);
}

} // namespace

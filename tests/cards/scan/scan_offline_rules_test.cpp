/*
 * Checks the rules for redeeming cards offline by calling them as plain functions, with the card,
 * the user, the localizer and the current time all passed in. Cards come from one helper and
 * differ in type and scope, and a test changes a single field where it needs a validity window.
 * The sync checks follow stored settings from JSON through the clamped interval to the snapshot,
 * and that snapshot type is what the status card turns into a label. With one fixed noon as the
 * time, each limit can be tested to the second.
 */
#include "app/cards/scan/scan_offline_rules.h"

#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace pelvora;
using namespace std::chrono_literals;

namespace {

// Messages are compared with literal English text, so the language is fixed here and not taken
// from the system.
const AppLocalizer english{QLocale(QLocale::English)};
const TimePoint kNow = TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 6 / 1) + 12h);

// Type and scope are what the redemption rules decide on. No validity window and no issuer are
// set, so date checks pass and the issuer fields of a queue entry come out null.
VirtualCard card(const QString& type, const QString& scope)
{
    VirtualCard c;
    c.id = QStringLiteral("id1");
    c.barcode = QStringLiteral("1111222233334444");
    c.cardType = type;
    c.visibilityScope = scope;
    c.value = 25;
    c.ownerId = QStringLiteral("9");
    c.ownerUsername = QStringLiteral("owner9");
    return c;
}

TEST(ScanOfflineRules, WhoMayRedeemWhichCardOffline)
{
    const Json admin{{"role", "admin"}};
    const Json monitor{{"role", "merchant"}, {"permissions", {{"canMonitorOfflineCards", true}}}};
    const Json cashier{{"role", "cashier"}};
    const Json driver{{"role", "driver"}};
    // The validator returns the reason for a refusal, so an empty optional means the card may be
    // redeemed.
    const auto allowed = [](const VirtualCard& c, const Json& user) {
        return !ScanOfflineRules::validationMessage(c, user, english, kNow).has_value();
    };
    EXPECT_TRUE(allowed(card("standard", "general"), admin));
    EXPECT_TRUE(allowed(card("standard", "general"), monitor));
    // Without the admin role or the monitoring permission, a cashier needs the restricted scope. A
    // driver is judged by card type instead, so a general delivery card passes and a general
    // standard card does not.
    EXPECT_FALSE(allowed(card("standard", "general"), cashier));
    EXPECT_TRUE(allowed(card("standard", "restricted"), cashier));
    EXPECT_TRUE(allowed(card("delivery", "general"), driver));
    EXPECT_FALSE(allowed(card("standard", "general"), driver));
    // The arrow reads the optional directly, which relies on these two combinations having been
    // refused. The wording follows the user's role: the delivery card a driver may redeem gives a
    // cashier the private-cards text.
    EXPECT_TRUE(ScanOfflineRules::validationMessage(card("standard", "general"), driver, english, kNow)
                    ->startsWith(QStringLiteral("Offline mode for drivers")));
    EXPECT_TRUE(ScanOfflineRules::validationMessage(card("delivery", "general"), cashier, english, kNow)
                    ->startsWith(QStringLiteral("Offline mode is available for private cards only.")));

    // The validity window applies to everybody, administrators included.
    VirtualCard expired = card("standard", "restricted");
    // One second past the end is enough to refuse, even for an admin.
    expired.validUntil = DateTime{kNow - 1s, false};
    EXPECT_EQ(ScanOfflineRules::validationMessage(expired, admin, english, kNow),
              QStringLiteral("This card's allocated time has expired. Sync data or contact the admin before scanning."));
    VirtualCard early = card("standard", "restricted");
    early.validFrom = DateTime{TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 7 / 1) + 8h), true};
    EXPECT_EQ(ScanOfflineRules::validationMessage(early, admin, english, kNow),
              QStringLiteral("This card's validity period has not started yet. It can be scanned from ")
                  + isolate(QStringLiteral("2025-07-01  08:00")) + QLatin1Char('.'));
}

TEST(ScanOfflineRules, IntervalIsClampedAndExpiryCountsWholeMinutes)
{
    // Stored settings go through withDefaults first, so this covers the default and the clamping
    // together.
    const auto interval = [](Json stored) { return ScanOfflineRules::syncInterval(OfflineCardSettings::withDefaults(stored)); };
    // The interval stays within 5 to 1440 minutes: 1 is raised to 5 and 10000 is lowered to 1440.
    // A missing value gives 60, and 90.9 is cut to 90, not rounded to 91.
    EXPECT_EQ(interval(Json{{"syncIntervalMinutes", 1}}), 5);
    EXPECT_EQ(interval(Json{{"syncIntervalMinutes", 10000}}), 1440);
    EXPECT_EQ(interval(Json::object()), 60);
    EXPECT_EQ(interval(Json{{"syncIntervalMinutes", 90.9}}), 90);

    // 59 minutes 59 seconds counts as 59 whole minutes, below the interval of 60. Exactly 60
    // minutes reaches it, so the limit itself already requires a sync.
    const DateTime last59{kNow - 59min - 59s, false};
    const DateTime last60{kNow - 60min, false};
    EXPECT_FALSE(ScanOfflineRules::syncRequired(true, last59, 60, kNow));
    EXPECT_TRUE(ScanOfflineRules::syncRequired(true, last60, 60, kNow));
    EXPECT_TRUE(ScanOfflineRules::syncRequired(true, std::nullopt, 60, kNow));
    // The online screen never requires a sync.
    EXPECT_FALSE(ScanOfflineRules::syncRequired(false, std::nullopt, 60, kNow));

    OfflineCardOverview overview;
    overview.availableCount = 12;
    // An unreadable sync time is dropped and then counts as never synced, so a sync is required
    // although 12 cards are available.
    overview.settings = OfflineCardSettings::withDefaults(Json{{"lastSyncAt", "not a date"}});
    const OfflineStatusSnapshot snapshot = ScanOfflineRules::snapshot(overview, true, kNow);
    EXPECT_EQ(snapshot.availableCount, 12);
    EXPECT_FALSE(snapshot.lastSyncAt);
    EXPECT_TRUE(snapshot.syncRequired);
}

TEST(ScanOfflineRules, QueueEntryFieldsInOrder)
{
    // The business name is preferred to the username, and its surrounding spaces are trimmed.
    const Json user{{"id", "5"}, {"username", "shop5"}, {"businessName", " Corner Shop "}};
    const Json entry = ScanOfflineRules::queueEntry(card("standard", "restricted"), user, QStringLiteral("Ahmad - Card 1"),
                                                    english, kNow);
    std::vector<std::string> keys;
    for (auto it = entry.begin(); it != entry.end(); ++it)
        keys.push_back(it.key());
    // This order is not alphabetical, so the check holds only while Json keeps keys in the order
    // they were inserted.
    EXPECT_EQ(keys, (std::vector<std::string>{"barcode", "cardId", "value", "sourceOwnerId", "sourceOwnerUsername",
                                              "sourceIssuedById", "sourceIssuedByUsername", "customerName",
                                              "offlineCardOwnerName", "queuedAt", "status"}));
    EXPECT_EQ(entry["customerName"], "Corner Shop");
    EXPECT_EQ(entry["offlineCardOwnerName"], "Ahmad - Card 1");
    EXPECT_EQ(entry["sourceOwnerId"], "9");
    // A missing issuer keeps its key with a null value; the key is not left out.
    EXPECT_TRUE(entry["sourceIssuedById"].is_null());
    EXPECT_EQ(entry["value"].get<double>(), 25.0);
    EXPECT_EQ(entry["status"], "pending");
    EXPECT_EQ(entry["queuedAt"], isoLocal(kNow));
    // A user without a name is "User".
    EXPECT_EQ(ScanOfflineRules::queueEntry(card("standard", "restricted"), Json{{"id", "5"}}, QStringLiteral("x"), english,
                                           kNow)["customerName"],
              "User");
}

// The states are tried in order: a required sync wins even while an update runs, then the running
// update, then ready if there are cards. With none of these, a count of 0 gives the last label.
TEST(OfflineStatusCardState, FirstStateThatApplies)
{
    OfflineStatusSnapshot snapshot;
    snapshot.availableCount = 12;
    snapshot.syncRequired = true;
    EXPECT_EQ(OfflineStatusCardState::from(snapshot, true).label, QStringLiteral("يحتاج تحديث"));
    snapshot.syncRequired = false;
    EXPECT_EQ(OfflineStatusCardState::from(snapshot, true).label, QStringLiteral("جارٍ التحديث"));
    EXPECT_EQ(OfflineStatusCardState::from(snapshot, false).label, QStringLiteral("جاهز"));
    snapshot.availableCount = 0;
    const OfflineStatusCardState notUpdated = OfflineStatusCardState::from(snapshot, false);
    EXPECT_EQ(notUpdated.label, QStringLiteral("غير محدث"));
    EXPECT_EQ(notUpdated.color, QColor(0xB4, 0x53, 0x09));
}

TEST(ScanOfflineRules, UnknownCardMessageIsLongerThanTheBareNotFoundText)
{
    const QString notFound = english.tr(QStringLiteral("screens_scan_card_screen.040"));
    EXPECT_NE(ScanOfflineRules::unknownCardMessage(false, english), notFound);
    // The line break after the not-found text proves that more follows it, so a message cut back
    // to the bare text would fail here.
    EXPECT_TRUE(ScanOfflineRules::unknownCardMessage(false, english).startsWith(notFound + QLatin1Char('\n')));
    EXPECT_EQ(ScanOfflineRules::unknownCardMessage(true, english), english.tr(QStringLiteral("screens_scan_card_screen.079")));
}

} // namespace

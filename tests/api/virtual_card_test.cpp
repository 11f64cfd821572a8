/*
 * Covers how a card is read from loosely typed JSON, written in the cache format and read back,
 * and what is derived from its fields. Reading accepts camel case and snake case keys as well as
 * numbers given as text, while writing uses snake case keys alone, in a fixed order. What toMap
 * writes must give an equal card when passed to fromMap again, so a change to one side usually
 * needs the other.
 */
#include "app/api/virtual_card.h"

#include "app/base/clock.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

Json parse(const char* text) { return Json::parse(text); }

TEST(VirtualCardFromMap, ReadsCamelAndSnakeTolerantly)
{
    const VirtualCard card = VirtualCard::fromMap(parse(R"({
        "id": 42, "barcode": "B-1", "value": "1,250.5", "card_type": "delivery", "status": "USED",
        "issueCost": "n/a", "issue_cost": 3, "useCount": "many", "use_count": 4,
        "allowedUserIds": " 7, ,8 ,", "allowed_usernames": [5, 6], "ownerUsername": 99,
        "createdAt": "2026-01-02T03:04:05.123456Z", "valid_from": "not a date",
        "details": {"title": "Gym", "isTrial": "true"}, "sold_price": "n/a"})"));
    EXPECT_EQ(card.id, "42");
    EXPECT_EQ(card.barcode, "B-1");
    // The thousands comma is dropped before the number is read.
    EXPECT_DOUBLE_EQ(card.value, 1250.5);
    EXPECT_EQ(card.cardType, "delivery");
    EXPECT_EQ(card.status, CardStatus::unused); // names match case-sensitively
    // "n/a" is not a number, so reading moves on to the snake case key and finds 3. Counts behave
    // differently, as the next line shows.
    EXPECT_DOUBLE_EQ(card.issueCost, 3);
    EXPECT_EQ(card.useCount, 0); // the first present key wins for counts
    // The text is split at commas, each part is trimmed and blank parts are dropped, so " 7, ,8 ,"
    // leaves two ids.
    EXPECT_EQ(card.allowedUserIds, QStringList({"7", "8"}));
    EXPECT_EQ(card.allowedUsernames, QStringList({"5", "6"}));
    EXPECT_EQ(card.ownerUsername, "99");
    ASSERT_TRUE(card.createdAt.utc);
    EXPECT_EQ(isoText(card.createdAt), "2026-01-02T03:04:05.123456Z");
    // An unreadable date gives no value instead of an error.
    EXPECT_FALSE(card.validFrom.has_value());
    EXPECT_EQ(card.subscriptionName(), "Gym");
    // The text "true" is not taken for the boolean.
    EXPECT_FALSE(card.isTrial());
    EXPECT_EQ(card.soldPrice, 0.0); // present but not a number
    EXPECT_EQ(card.visibilityScope, "general");
}

TEST(VirtualCardFromMap, DefaultsForAnEmptyMap)
{
    // A card without a creation time gets the current one, so the clock is fixed during the read
    // to make the result predictable.
    Clock::set(TimePoint(std::chrono::seconds(1'700'000'000)));
    const VirtualCard card = VirtualCard::fromMap(Json::object());
    Clock::reset();
    EXPECT_EQ(card.cardType, "standard");
    EXPECT_EQ(card.createdAt, (DateTime{TimePoint(std::chrono::seconds(1'700'000'000)), false}));
    // An absent price stays empty, unlike a present but unreadable one, which becomes 0.
    EXPECT_FALSE(card.soldPrice.has_value());
    EXPECT_FALSE(card.ownerId.has_value());
    EXPECT_TRUE(card.details.is_object());
    EXPECT_EQ(card.status, CardStatus::unused);
}

TEST(VirtualCardToMap, WritesTheCacheFormatThatReadsBackEqual)
{
    const VirtualCard card = VirtualCard::fromMap(parse(R"({
        "id": "c1", "barcode": "123", "value": 20, "cardType": "subscription", "originalCardType": " Single_Use ",
        "visibilityScope": "restricted", "issueCost": 1.5, "createdAt": "2026-03-04T05:06:07.890",
        "issuedById": "u1", "allowedPhoneNumbers": ["0591"], "validUntil": "2026-04-01T00:00:00Z",
        "details": {"b": 1, "a": [true]}, "useCount": 2, "resaleCount": "1,000", "totalRedeemedValue": 7.25,
        "status": "archived", "redeemedAt": "2026-03-05 10:00:00.000001", "redeemedByUsername": "sam",
        "soldPrice": 19.5})"));
    const Json map = card.toMap();
    // The keys in the order they must be written. It is not alphabetical, so the JSON type has to
    // keep insertion order.
    const char* keys[] = {"id", "barcode", "value", "card_type", "original_card_type", "visibility_scope",
                          "issue_cost", "created_at", "owner_id", "owner_username", "issued_by_id",
                          "issued_by_username", "redeemed_by_id", "allowed_user_ids", "allowed_usernames",
                          "allowed_phone_numbers", "customer_name", "valid_from", "valid_until", "details",
                          "last_resold_at", "use_count", "resale_count", "total_redeemed_value", "status",
                          "used_at", "used_by", "sold_price"};
    // Must come before the loop, which uses the position in the map as an index into `keys`; a
    // longer map would run past the array.
    ASSERT_EQ(map.size(), std::size(keys));
    size_t index = 0;
    for (auto it = map.begin(); it != map.end(); ++it, ++index)
        EXPECT_EQ(it.key(), keys[index]);
    // A missing value is still written, as null, and reads back as no value.
    EXPECT_TRUE(map["owner_id"].is_null());
    // A local time is written without "Z". The fraction has three digits when milliseconds are
    // enough and six when there are microseconds, as in "used_at", whose space also becomes a "T".
    EXPECT_EQ(map["created_at"], "2026-03-04T05:06:07.890");
    EXPECT_EQ(map["valid_until"], "2026-04-01T00:00:00.000Z");
    EXPECT_EQ(map["used_at"], "2026-03-05T10:00:00.000001");
    EXPECT_EQ(map["status"], "archived");
    EXPECT_EQ(map["resale_count"], 1000);

    const VirtualCard back = VirtualCard::fromMap(map);
    EXPECT_EQ(back, card);
    EXPECT_FALSE(back.ownerId.has_value());
    // The stored " Single_Use " is trimmed and put in lower case when resolved.
    EXPECT_EQ(back.resolvedOriginalCardType(), "single_use");
    EXPECT_TRUE(back.isPrivate());
    EXPECT_FALSE(back.isLoadedAsDeliveryForDriver());
}

TEST(VirtualCard, DerivedGettersAndCopyWith)
{
    VirtualCard card;
    card.cardType = "delivery";
    // An empty original type falls back to the card type. The card then counts as a delivery card
    // from the start, not as one loaded for delivery; it takes a different original type, such as
    // "queue", to make that true.
    card.originalCardType = "";
    EXPECT_EQ(card.resolvedOriginalCardType(), "delivery");
    EXPECT_FALSE(card.isLoadedAsDeliveryForDriver());
    card.originalCardType = "queue";
    EXPECT_TRUE(card.isLoadedAsDeliveryForDriver());

    card.details = parse(R"({"title": "T", "location": "L", "isTrial": true, "startsAt": "2026-01-01"})");
    // The same "title" detail also serves as the subscription name, so the meaning depends on the
    // kind of card.
    EXPECT_EQ(card.employeeName(), "T");
    EXPECT_EQ(card.department(), "L");
    EXPECT_TRUE(card.isTrial());
    EXPECT_TRUE(card.appointmentStartsAt().has_value());

    card.customerName = "Old";
    VirtualCardChanges changes;
    // An empty optional means "unchanged", so a copy made this way cannot clear the customer name.
    changes.customerName = std::nullopt;
    changes.status = CardStatus::used;
    changes.value = 5;
    const VirtualCard changed = card.copyWith(changes);
    EXPECT_EQ(changed.customerName, "Old"); // none keeps the value
    EXPECT_EQ(changed.status, CardStatus::used);
    EXPECT_EQ(changed.value, 5);
    // The value is printed with a decimal even when whole, and the status with its type name in
    // front.
    EXPECT_EQ(changed.toString(),
              "VirtualCard(id: , barcode: , value: 5.0, cardType: delivery, originalCardType: queue, "
              "visibilityScope: general, status: CardStatus.used)");
}

} // namespace
} // namespace pelvora

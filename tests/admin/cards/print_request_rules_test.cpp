// The print-request rules apart from the screen: which cards a request prints and how they are
// read, the design it prints in, and what each request card offers.
#include "app/admin/cards/print_request_rules.h"
#include "app/core/app_localizer.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

namespace rules = print_request_admin;

// Keeps order and blanks as they are, so the comparisons also catch a reordered list or a trimmed
// barcode.
QStringList barcodes(const QList<VirtualCard>& cards)
{
    QStringList list;
    for (const VirtualCard& card : cards)
        list.append(card.barcode);
    return list;
}

TEST(PrintRequestRulesTest, PrintableCardsComeFromTheFirstNonEmptyList)
{
    const Json withBarcode{{"barcode", "P1"}};
    struct Case {
        const char* name;
        Json request;
        QStringList expected;
    };
    // The choice of list is made before its cards are looked at. In the second case issuedCards
    // has two entries and is chosen; both are then dropped, one for a blank barcode and one for
    // having none, and the result stays empty instead of falling back to P1. In the third, the
    // string and the number are skipped, while " B2 " keeps its blanks: trimming decides whether a
    // barcode is blank but does not change it. In the fourth, a string under cards is passed over
    // like an empty list.
    const QList<Case> cases{
        {"empty cards, printable cards next", {{"cards", Json::array()}, {"printableCards", {withBarcode}}}, {"P1"}},
        {"first non-empty list has no barcodes",
         {{"issuedCards", {Json{{"barcode", "  "}}, Json{{"id", 3}}}}, {"printableCards", {withBarcode}}}, {}},
        {"only objects count", {{"cards", {Json("B0"), Json{{"barcode", " B2 "}}, 7}}}, {" B2 "}},
        {"a list that is not one", {{"cards", "B1"}, {"cardsSnapshot", {withBarcode}}}, {"P1"}},
        {"nothing", Json::object(), {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(barcodes(rules::printableCards(c.request)), c.expected) << c.name;
}

TEST(PrintRequestRulesTest, CamelAndSnakeCaseCardsReadTheSame)
{
    // The two objects hold the same values, but the keys differ by more than their case:
    // created_at pairs with issuedAt, details with cardDetails, used_at with redeemedAt and
    // used_by with redeemedByUsername. A new card field belongs in both.
    const Json snake = Json::parse(R"({"id": 9, "barcode": "C9", "value": 25, "card_type": "subscription",
        "original_card_type": "standard", "visibility_scope": "restricted", "issue_cost": 0.5, "owner_id": 4,
        "owner_username": "sam", "issued_by_id": 2, "issued_by_username": "adm", "redeemed_by_id": 8,
        "allowed_user_ids": [4], "allowed_usernames": ["sam"], "allowed_phone_numbers": ["0599"],
        "customer_name": "Maha", "created_at": "2026-01-02T03:04:05Z", "valid_from": "2026-01-02T00:00:00Z",
        "valid_until": "2026-02-01T00:00:00Z", "details": {"subscriptionName": "Gym"},
        "last_resold_at": "2026-01-03T00:00:00Z", "use_count": 2, "resale_count": 1, "total_redeemed_value": 5,
        "status": "used", "used_at": "2026-01-04T00:00:00Z", "used_by": "ali", "sold_price": 20})");
    const Json camel = Json::parse(R"({"id": 9, "barcode": "C9", "value": 25, "cardType": "subscription",
        "originalCardType": "standard", "visibilityScope": "restricted", "issueCost": 0.5, "ownerId": 4,
        "ownerUsername": "sam", "issuedById": 2, "issuedByUsername": "adm", "redeemedById": 8,
        "allowedUserIds": [4], "allowedUsernames": ["sam"], "allowedPhoneNumbers": ["0599"],
        "customerName": "Maha", "issuedAt": "2026-01-02T03:04:05Z", "validFrom": "2026-01-02T00:00:00Z",
        "validUntil": "2026-02-01T00:00:00Z", "cardDetails": {"subscriptionName": "Gym"},
        "lastResoldAt": "2026-01-03T00:00:00Z", "useCount": 2, "resaleCount": 1, "totalRedeemedValue": 5,
        "status": "used", "redeemedAt": "2026-01-04T00:00:00Z", "redeemedByUsername": "ali", "sold_price": 20})");
    const VirtualCard fromSnake = rules::cardFromAny(snake);
    EXPECT_EQ(fromSnake, rules::cardFromAny(camel));
    // Equality alone would also hold if both spellings lost the same field, so a few values are
    // checked on their own, among them a list, a date and a nested name.
    EXPECT_EQ(fromSnake.cardType, QStringLiteral("subscription"));
    EXPECT_EQ(fromSnake.subscriptionName(), QStringLiteral("Gym"));
    EXPECT_EQ(fromSnake.allowedPhoneNumbers, QStringList{QStringLiteral("0599")});
    EXPECT_TRUE(fromSnake.validUntil.has_value());
    EXPECT_EQ(fromSnake.usedBy, QStringLiteral("ali"));

    // The snake_case key wins over its camelCase twin, and a null falls through to the next one.
    const Json both{{"card_type", nullptr}, {"cardType", "queue"}, {"created_at", "2026-01-01T00:00:00Z"},
                    {"createdAt", "2027-01-01T00:00:00Z"}};
    // map is const, so operator[] cannot add a key; the empty list read below has to have been put
    // there by cardMap.
    const Json map = rules::cardMap(both);
    EXPECT_EQ(map["card_type"], "queue");
    EXPECT_EQ(map["created_at"], "2026-01-01T00:00:00Z");
    EXPECT_EQ(map["allowed_user_ids"], Json::array()) << "lists default to empty";
}

TEST(PrintRequestRulesTest, TheDesignComesFromTheRequest)
{
    // Without a design, logo and stamp are both on and the logo text is the business name,
    // trimmed. The second argument is the last resort, used when the request names nobody, as the
    // empty request shows.
    const CardDesignSettings plain = rules::designFromRequest(Json{{"businessName", " Sam Shop "}}, QStringLiteral("بيلفورا"));
    EXPECT_TRUE(plain.showLogo);
    EXPECT_TRUE(plain.showStamp);
    EXPECT_EQ(plain.logoText, QStringLiteral("Sam Shop"));
    EXPECT_EQ(plain.stampText, std::nullopt) << "the sheet prints its own default stamp";
    EXPECT_EQ(plain.printLogoUrl, std::nullopt);
    EXPECT_EQ(rules::designFromRequest(Json::object(), QStringLiteral("pelvora")).logoText, QStringLiteral("pelvora"));

    // A logoText of blanks counts as missing, so the text falls through to the username. The logo
    // address lies outside the design here and is still found, with its blanks trimmed.
    const Json snake{{"print_design", {{"showStamp", false}, {"logoText", "  "}, {"stampText", "OK"}, {"valueUnitText", "ILS"}}},
                     {"printLogoUrl", " https://x/logo.png "},
                     {"username", "sam"}};
    const CardDesignSettings designed = rules::designFromRequest(snake, QStringLiteral("pelvora"));
    EXPECT_FALSE(designed.showStamp);
    EXPECT_EQ(designed.logoText, QStringLiteral("sam"));
    EXPECT_EQ(designed.stampText, QStringLiteral("OK"));
    EXPECT_EQ(designed.valueUnitText, QStringLiteral("ILS"));
    EXPECT_EQ(designed.printLogoUrl, QStringLiteral("https://x/logo.png"));
    // With a logo address in both places, the design's own wins over the one on the request.
    const Json own{{"printDesign", {{"logoUrl", "https://y/l.png"}, {"showStamp", "no"}}}, {"printLogoUrl", "https://x"}};
    EXPECT_EQ(rules::designFromRequest(own, {}).printLogoUrl, QStringLiteral("https://y/l.png"));
    EXPECT_TRUE(rules::designFromRequest(own, {}).showStamp) << "only a boolean turns the stamp off";
    // A design that is present but not an object throws instead of giving the defaults, so a
    // caller has to be ready for the exception.
    EXPECT_THROW(rules::designFromRequest(Json{{"printDesign", "gold"}}, {}), std::exception);
}

TEST(PrintRequestRulesTest, ButtonsAndChipsFollowTheStatus)
{
    const Json card = Json::array({Json{{"barcode", "B"}}});
    // buttons is compared as a list, so the order counts as well as the names.
    struct Case {
        Json request;
        QStringList buttons;
        bool hint;
    };
    const QStringList always{"print", "export", "override"};
    // A request without a status is handled like one under review. The hint shows there when the
    // request has no cards and goes once it has one. Complete is offered for approved, printing
    // and ready requests without cards; the approved one that already carries a card does not get
    // it, nor does a completed one.
    const QList<Case> cases{
        {Json::object(), always + QStringList{"approve", "reject"}, true},
        {{{"status", "pending_review"}, {"cards", card}}, always + QStringList{"approve", "reject"}, false},
        {{{"status", "approved"}, {"cards", card}}, always, false},
        {{{"status", "approved"}}, always + QStringList{"complete"}, false},
        {{{"status", "printing"}}, always + QStringList{"complete"}, false},
        {{{"status", "ready"}}, always + QStringList{"complete"}, false},
        {{{"status", "completed"}}, always, false},
    };
    for (const Case& c : cases) {
        const rules::CardActions actions = rules::actionsFor(c.request);
        EXPECT_EQ(actions.buttons, c.buttons) << c.request.dump();
        EXPECT_EQ(actions.approvalHint, c.hint) << c.request.dump();
    }

    // The locale is given outright so that the expected words do not depend on the machine running
    // the tests.
    const AppLocalizer english(QLocale(QLocale::English));
    EXPECT_EQ(rules::chipText(Json::object(), english), QStringLiteral("Review"));
    EXPECT_EQ(rules::chipText(Json{{"statusLabel", "Awaiting ink"}, {"status", "approved"}}, english), QStringLiteral("Awaiting ink"));
    // The colour follows the same text as the chip: statusLabel comes before status. "Awaiting
    // ink" matches no status, so the chip gets the neutral colour and not the one for approved,
    // checked last. A label that is itself a status word, such as "ready", does get that status's
    // colour.
    EXPECT_EQ(rules::chipColor(Json{{"statusLabel", "Awaiting ink"}, {"status", "approved"}}), QColor(0x64, 0x74, 0x8B));
    EXPECT_EQ(rules::chipColor(Json{{"statusLabel", "ready"}}), QColor(0x16, 0xA3, 0x4A));
    EXPECT_EQ(rules::chipColor(Json{{"status", "approved"}}), QColor(0x0F, 0x76, 0x6E));
}

TEST(PrintRequestRulesTest, Fingerprints)
{
    const QString base = rules::requestFingerprint("4", "4", 10, 35, "standard", " note ");
    // The exact text is pinned, since fingerprints are compared as strings: the keys stand in this
    // order, not alphabetically, and the value 10 is written as 10.0 while the quantity stays a
    // whole number.
    EXPECT_EQ(base, QStringLiteral(R"({"userId":"4","chargeUserId":"4","value":10.0,"quantity":35,"cardType":"standard","notes":"note"})"));
    EXPECT_EQ(rules::requestFingerprint("4", "4", 10, 35, "standard", "note"), base) << "notes compared trimmed";
    // Charging another user or asking for another card type makes it a different request, even
    // with all else equal.
    EXPECT_NE(rules::requestFingerprint("4", "5", 10, 35, "standard", "note"), base);
    EXPECT_NE(rules::requestFingerprint("4", "4", 10, 35, "delivery", "note"), base);
}

} // namespace
} // namespace pelvora

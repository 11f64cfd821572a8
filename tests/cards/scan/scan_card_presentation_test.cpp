/*
 * Checks the text, colours and permission rules the scan screen shows for a card, without any
 * widget. The functions are static and take the card, the user record, the localizer and often the
 * time, so a test builds a card with the helper, changes the fields it is about and compares the
 * result. Some labels are Arabic even with the English localizer, and user text is expected inside
 * bidirectional isolates. Rules about who may redeem or see details are tested apart from the rows
 * and notes that show them.
 */
#include "app/auth/app_permissions.h"
#include "app/cards/scan/scan_card_presentation.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace pelvora;
using namespace std::chrono_literals;

namespace {

// Passed explicitly to each call that translates, so the expected labels do not depend on the
// language of the machine running the tests.
const AppLocalizer english{QLocale(QLocale::English)};
const AppLocalizer arabic{QLocale(QLocale::Arabic)};
// Noon UTC on 2025-06-01, handed to the functions as an argument; the application's clock is not
// changed here.
const TimePoint kNow = TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 6 / 1) + 12h);

// Defaults to a public card worth 10 with no time window, owner or allowed users, so a test states
// just what it changes.
VirtualCard card(const QString& type, const QString& scope = QStringLiteral("general"), double value = 10)
{
    VirtualCard c;
    c.id = QStringLiteral("c1");
    c.barcode = QStringLiteral("1111222233334444");
    c.cardType = type;
    c.visibilityScope = scope;
    c.value = value;
    return c;
}

struct LabelCase {
    QString type;
    QString scope;
    QString typeLabel;
    QString visibilityLabel;
};

TEST(ScanCardPresentation, TypeAndVisibilityLabelsFirstMatchingRowWins)
{
    // The order of the rules matters: a delivery or subscription card keeps its own label though
    // its scope is "restricted", and single_use reads as location specific before its scope is
    // considered. " BRANCH " and "Place" match after trimming and ignoring case.
    const QList<LabelCase> cases{
        {"delivery", "restricted", "Delivery card", "Delivery"},
        {"appointment", "general", "Appointment Ticket", "Appointment"},
        {"queue", "general", "Queue Ticket", "Queue"},
        {"subscription", "restricted", "Subscription Card", "Subscription"},
        {"attendance", "general", "Attendance Card", "Attendance"},
        {"single_use", "restricted", "Location specific", "Location specific"},
        {"standard", " BRANCH ", "Location specific", "Location specific"},
        {"standard", "Place", "Location specific", "Location specific"},
        {"standard", "restricted", "Private financial", "Private"},
        // Only the location test folds case: "Restricted" is not private.
        {"standard", "Restricted", "Public financial", "Public"},
        {"standard", "general", "Public financial", "Public"},
    };
    for (const LabelCase& c : cases) {
        const VirtualCard subject = card(c.type, c.scope);
        EXPECT_EQ(ScanCardPresentation::cardTypeLabel(subject, english), c.typeLabel) << c.type.toStdString() << c.scope.toStdString();
        EXPECT_EQ(ScanCardPresentation::visibilityLabel(subject, english), c.visibilityLabel)
            << c.type.toStdString() << c.scope.toStdString();
    }
    EXPECT_FALSE(card("standard", "Restricted").isPrivate());
    EXPECT_EQ(ScanCardPresentation::cardTypeLabel(card("appointment"), arabic), QStringLiteral("تذكرة موعد"));
}

TEST(ScanCardPresentation, RawTypeLabelCallsSingleUseAnEntryCard)
{
    // This label trims and ignores case, and calls single_use an entry card where cardTypeLabel
    // says "Location specific". "standard" gives the balance card label.
    EXPECT_EQ(ScanCardPresentation::rawCardTypeLabel(QStringLiteral(" Single_Use "), english), QStringLiteral("Entry Card"));
    EXPECT_EQ(ScanCardPresentation::rawCardTypeLabel(QStringLiteral("queue"), english), QStringLiteral("Queue Ticket"));
    EXPECT_EQ(ScanCardPresentation::rawCardTypeLabel(QStringLiteral("standard"), english), QStringLiteral("Balance card"));

    // A delivery card that carries an original type is one loaded for a driver. Its note names
    // that type and becomes the second line of the usage note; without an original type the note
    // is empty.
    VirtualCard driver = card("delivery");
    driver.originalCardType = QStringLiteral("single_use");
    EXPECT_EQ(ScanCardPresentation::driverDeliveryProxyNote(driver, english),
              QStringLiteral("Loaded for the driver as delivery behavior. Original type: Entry Card"));
    EXPECT_EQ(ScanCardPresentation::cardUsageNote(driver, english),
              QStringLiteral("Delivery card can be used for payments\nLoaded for the driver as delivery behavior. "
                             "Original type: Entry Card"));
    EXPECT_TRUE(ScanCardPresentation::driverDeliveryProxyNote(card("delivery"), english).isEmpty());
}

TEST(ScanCardPresentation, AmountLabelShowsTicketTypeOnlyWithoutValue)
{
    // A ticket worth 0 shows its type in place of an amount, and with a value of 15 it shows the
    // number. A balance card shows its number even at 0. U+2066 and U+2069 isolate the number so
    // that it keeps its place in right-to-left text.
    EXPECT_EQ(ScanCardPresentation::cardAmountLabel(card("appointment", "general", 0), english),
              QStringLiteral("Appointment Ticket"));
    EXPECT_EQ(ScanCardPresentation::cardAmountLabel(card("appointment", "general", 15), english),
              QStringLiteral("\u206615\u2069"));
    EXPECT_EQ(ScanCardPresentation::cardAmountLabel(card("standard", "general", 0), english), QStringLiteral("\u20660\u2069"));
    EXPECT_EQ(ScanCardPresentation::statusLabel(CardStatus::archived, english), QStringLiteral("Archived"));
}

DateTime at(TimePoint t) { return DateTime{t, false}; }

TEST(ScanCardPresentation, TimeWindowIncludesItsEndsAndColoursTheAccent)
{
    // Ended one hour before now. The window then decides the accent and the headline, and
    // redeeming is not offered even to a user with canRedeemCards.
    VirtualCard expired = card("subscription");
    expired.validUntil = at(kNow - 1h);
    auto window = ScanCardPresentation::cardTemporalStatus(expired, kNow);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->label, QStringLiteral("الاشتراك منتهي"));
    EXPECT_TRUE(window->detail.startsWith(QStringLiteral("انتهى في ")));
    EXPECT_FALSE(window->active);
    EXPECT_EQ(ScanCardPresentation::cardAccent(expired, false, kNow), ScanCardPresentation::red);
    EXPECT_FALSE(ScanCardPresentation::canOfferRedeem(expired, Json{{"permissions", {{"canRedeemCards", true}}}}));
    EXPECT_EQ(ScanCardPresentation::headline(expired, false, english, kNow), QStringLiteral("الاشتراك منتهي"));

    VirtualCard early = card("attendance");
    // One minute before its start the card is already recognised but not active; amber separates
    // "not yet" from the red of "no longer".
    early.validFrom = at(kNow + 1min);
    window = ScanCardPresentation::cardTemporalStatus(early, kNow);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->label, QStringLiteral("لم يبدأ الدوام"));
    EXPECT_EQ(ScanCardPresentation::cardAccent(early, false, kNow), ScanCardPresentation::amber);

    // Exactly at both ends the card is active.
    VirtualCard exact = card("attendance");
    exact.validFrom = at(kNow);
    exact.validUntil = at(kNow);
    window = ScanCardPresentation::cardTemporalStatus(exact, kNow);
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->active);
    EXPECT_EQ(window->label, QStringLiteral("بطاقة حضور فعالة"));
    // The expected dates come from formatLocalDate, so the comparison holds in whatever time zone
    // the test runs.
    const QString when = ScanCardPresentation::formatLocalDate(exact.validFrom);
    EXPECT_EQ(window->detail, QStringLiteral("من ") + isolate(when) + QStringLiteral(" - حتى ") + isolate(when));

    // A subscription without dates is active and says that no window is set. A balance card has no
    // window status at all, so the result itself is empty.
    const auto open = ScanCardPresentation::cardTemporalStatus(card("subscription"), kNow);
    ASSERT_TRUE(open);
    EXPECT_TRUE(open->active);
    EXPECT_EQ(open->detail, QStringLiteral("لا توجد نافذة زمنية محددة."));
    EXPECT_FALSE(ScanCardPresentation::cardTemporalStatus(card("standard"), kNow));

    // The boolean tells whether this scan has just approved the card. The same used card is green
    // and "approved" with it, red and "already used" without it.
    VirtualCard used = card("standard");
    used.status = CardStatus::used;
    EXPECT_EQ(ScanCardPresentation::cardAccent(used, false, kNow), ScanCardPresentation::red);
    EXPECT_EQ(ScanCardPresentation::cardAccent(used, true, kNow), ScanCardPresentation::green);
    EXPECT_EQ(ScanCardPresentation::headline(used, true, english, kNow), QStringLiteral("Card approved"));
    EXPECT_EQ(ScanCardPresentation::headline(used, false, english, kNow), QStringLiteral("Card already used"));
    EXPECT_EQ(ScanCardPresentation::headline(card("standard"), false, english, kNow),
              QStringLiteral("Card is valid and ready"));
}

TEST(ScanCardPresentation, WhoMayRedeem)
{
    // The own-cards limit still lets a public balance card through, but refuses a queue ticket in
    // spite of canRedeemCards.
    const Json limited{{"id", 7},
                       {"username", "shop7"},
                       {"permissions", {{"canRedeemCards", true}, {"canReadOwnPrivateCardsOnly", true}}}};
    const AppPermissions permissions = AppPermissions::fromUser(limited);
    EXPECT_TRUE(ScanCardPresentation::canCurrentUserRedeemCard(card("standard"), permissions, limited));
    EXPECT_FALSE(ScanCardPresentation::canCurrentUserRedeemCard(card("queue"), permissions, limited));

    // A private card opens by allowed username, by owner or by allowed user id. Each ground is
    // removed before the next is set, so each one is shown to suffice alone. The owner " 7 "
    // matches the numeric id 7 because ids are trimmed and compared as text.
    VirtualCard privateCard = card("standard", "restricted");
    EXPECT_FALSE(ScanCardPresentation::canCurrentUserRedeemCard(privateCard, permissions, limited));
    privateCard.allowedUsernames = {QStringLiteral("shop7")};
    EXPECT_TRUE(ScanCardPresentation::canCurrentUserRedeemCard(privateCard, permissions, limited));
    privateCard.allowedUsernames.clear();
    privateCard.ownerId = QStringLiteral(" 7 ");
    EXPECT_TRUE(ScanCardPresentation::canCurrentUserRedeemCard(privateCard, permissions, limited));
    privateCard.ownerId.reset();
    privateCard.allowedUserIds = {QStringLiteral("7")};
    EXPECT_TRUE(ScanCardPresentation::canCurrentUserRedeemCard(privateCard, permissions, limited));

    // Without the own-cards limit, any ticket goes; a public balance card still needs canRedeemCards.
    const Json plain{{"permissions", {{"canScanCards", true}}}};
    const AppPermissions scanOnly = AppPermissions::fromUser(plain);
    EXPECT_TRUE(ScanCardPresentation::canCurrentUserRedeemCard(card("queue"), scanOnly, plain));
    EXPECT_FALSE(ScanCardPresentation::canCurrentUserRedeemCard(card("standard"), scanOnly, plain));
    // Offering the button is stricter than the rule above: the same user passes
    // canCurrentUserRedeemCard for this ticket, yet is not offered the redemption.
    EXPECT_FALSE(ScanCardPresentation::canOfferRedeem(card("queue"), plain));
}

TEST(ScanCardPresentation, WhatIsRevealedToWhom)
{
    // The build's reveal user ("1" unless set otherwise) sees the details online, its id read as text;
    // an empty setting grants nobody.
    const QString revealId = ScanCardPresentation::revealUserId();
    bool numeric = false;
    const qlonglong revealNumber = revealId.toLongLong(&numeric);
    // A numeric setting is given as a JSON number, so the check covers an id that must be turned
    // into text before it is compared.
    const Json revealUser{{"id", numeric ? Json(revealNumber) : Json(revealId.toStdString())}};
    EXPECT_EQ(ScanCardPresentation::canRevealSensitiveCardData(revealUser, false), !revealId.isEmpty());
    EXPECT_FALSE(ScanCardPresentation::canRevealSensitiveCardData(revealUser, true));
    // The suffix makes an id that differs from the setting whatever the build put there, an empty
    // one included.
    const Json other{{"id", (revealId + QStringLiteral("-other")).toStdString()}};
    EXPECT_FALSE(ScanCardPresentation::canRevealSensitiveCardData(other, false));
    // canManageUsers reveals the details online to a user who is not the reveal user. The two
    // offline calls in this group are both refused.
    EXPECT_TRUE(ScanCardPresentation::canRevealSensitiveCardData(Json{{"id", 2}, {"permissions", {{"canManageUsers", true}}}}, false));
    EXPECT_FALSE(ScanCardPresentation::canRevealSensitiveCardData(Json{{"id", 2}, {"permissions", {{"canIssueCards", true}}}}, true));

    EXPECT_FALSE(ScanCardPresentation::canAccessScanScreen(Json{{"permissions", {{"canTransfer", true}}}}));
    EXPECT_TRUE(ScanCardPresentation::canAccessScanScreen(Json{{"permissions", {{"canReviewCards", true}}}}));

    VirtualCard used = card("standard");
    used.status = CardStatus::used;
    // A blank name counts as no name and reads "Unknown", and a missing time reads "-". Without
    // the right to see identities just the time line is left, so neither the user nor the customer
    // is named.
    used.usedBy = QStringLiteral("  ");
    used.customerName = QStringLiteral("Omar");
    EXPECT_EQ(ScanCardPresentation::usedCardDetails(used, true, english),
              QStringLiteral("By: Unknown\nUsed at: -\nCustomer: ") + isolate(QStringLiteral("Omar")));
    used.usedBy = QStringLiteral(" sam ");
    EXPECT_TRUE(ScanCardPresentation::usedCardDetails(used, true, english)
                    .startsWith(QStringLiteral("By: ") + isolate(QStringLiteral("sam")) + QLatin1Char('\n')));
    EXPECT_EQ(ScanCardPresentation::usedCardDetails(used, false, english), QStringLiteral("Used at: -"));
    // Offline, even an admin does not see who used a card.
    const bool adminOnline = ScanCardPresentation::canRevealCardUsageIdentity(Json{{"role", "admin"}}, false);
    const bool adminOffline = ScanCardPresentation::canRevealCardUsageIdentity(Json{{"role", "admin"}}, true);
    EXPECT_TRUE(adminOnline);
    EXPECT_FALSE(adminOffline);
}

TEST(ScanCardPresentation, DateFormAndUsageNotes)
{
    // The seconds are dropped, not rounded: 03:04:05 prints as 03:04, with two spaces between date
    // and time.
    const DateTime utc{TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 1 / 2) + 3h + 4min + 5s), true};
    EXPECT_EQ(ScanCardPresentation::formatDate(utc), QStringLiteral("2025-01-02  03:04"));
    EXPECT_EQ(ScanCardPresentation::formatDate(std::nullopt), QStringLiteral("-"));

    // The name is stored with blanks around it and shown trimmed.
    VirtualCard attendance = card("attendance");
    attendance.details = Json{{"employeeName", " Sara "}, {"employeeCode", "E7"}, {"location", "Gaza"}};
    // Each value isolated, so a Latin name keeps its place in the Arabic list.
    EXPECT_EQ(ScanCardPresentation::cardUsageNote(attendance, english),
              isolate(QStringLiteral("Sara")) + QStringLiteral(" - No.: ") + isolate(QStringLiteral("E7")) + QStringLiteral(" - ")
                  + isolate(QStringLiteral("Gaza")));
    VirtualCard subscription = card("subscription");
    subscription.details = Json{{"title", "Gym"}};
    EXPECT_EQ(ScanCardPresentation::cardUsageNote(subscription, english), QStringLiteral("Gym"));
    // Empty until the details hold an attendanceScan object, which is then returned unchanged.
    EXPECT_FALSE(ScanCardPresentation::attendanceScanInfo(attendance));
    attendance.details["attendanceScan"] = Json{{"action", "check_out"}};
    EXPECT_EQ(ScanCardPresentation::attendanceScanInfo(attendance), (Json{{"action", "check_out"}}));
}

TEST(ScanCardPresentation, DetailRowsFollowTheCard)
{
    VirtualCard appointment = card("appointment", "restricted", 0);
    appointment.details = Json{{"title", "Dentist"}, {"startsAt", "2025-06-02T09:00:00"}, {"description", " bring id "}};
    appointment.allowedUsernames = {QStringLiteral("a"), QStringLiteral("b")};
    // The second argument is false, so identity rows such as "Used by" are absent. Comparing the
    // whole list fixes the order too, with the rows taken from the ticket's details and the
    // allowed users at the end.
    const QList<CardDetailRow> rows = ScanCardPresentation::detailRows(appointment, false, english);
    QStringList labels;
    for (const CardDetailRow& row : rows)
        labels.append(row.label);
    EXPECT_EQ(labels, (QStringList{"Barcode", "Status", "Card type", "Usage", "Visibility", "Card value", "Issue cost",
                                   "Owner", "Issued by", "Issue date", "Usage date", "Last resale", "Usage count",
                                   "Resale count", "Total redeemed value", "الموعد", "ملاحظات", "Allowed users"}));
    EXPECT_EQ(rows.last().value, isolate(QStringLiteral("a")) + QStringLiteral("، ") + isolate(QStringLiteral("b")));
    EXPECT_TRUE(rows.last().wide);
    // Third from the end is the start time: 2025-06-02T09:00:00 is shown as 2025-06-02  09:00. The
    // description after it is trimmed.
    EXPECT_EQ(rows.at(rows.size() - 3).value, isolate(QStringLiteral("2025-06-02  09:00")));
    EXPECT_EQ(rows.at(rows.size() - 2).value, QStringLiteral("bring id"));

    // A balance card names its issue cost the usage fee; identity rows only when revealed.
    VirtualCard standard = card("standard");
    // Just the end is set, so the validity row starts with the text for an unset beginning,
    // followed by the arrow and the end date.
    standard.validUntil = at(kNow);
    const QList<CardDetailRow> revealed = ScanCardPresentation::detailRows(standard, true, english);
    QStringList revealedLabels;
    for (const CardDetailRow& row : revealed)
        revealedLabels.append(row.label);
    EXPECT_TRUE(revealedLabels.contains(QStringLiteral("رسوم عند الاستخدام")));
    EXPECT_TRUE(revealedLabels.contains(QStringLiteral("Used by")));
    EXPECT_TRUE(revealedLabels.contains(QStringLiteral("Customer name")));
    const auto window = std::find_if(revealed.begin(), revealed.end(),
                                     [](const CardDetailRow& row) { return row.label == QStringLiteral("الصلاحية"); });
    // An assertion, not an expectation, because the next line dereferences the iterator and must
    // not run when the row was not found.
    ASSERT_NE(window, revealed.end());
    EXPECT_TRUE(window->value.startsWith(QStringLiteral("غير محدد -> ")));
}

} // namespace

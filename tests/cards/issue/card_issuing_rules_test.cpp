/*
 * Checks the rules that decide what an account may issue and how the issuing state starts. The
 * state derives the issuable types and the default visibility from the user object, so the user
 * has to be in place before type defaults are applied, and open() comes before applyLoaded() when
 * quick mode is wanted. The last test uses a fake server to follow the topping up of offline
 * transfer slots.
 */
#include "app/cards/issue/card_issuing_rules.h"

#include "app/cards/scan/temporary_transfer.h"
#include "app/services/connectivity_service.h"
#include "tests/api/service_test_fixture.h"

#include <gtest/gtest.h>

using namespace pelvora;
using test::FakeResponse;

TEST(CardIssuingState, IssuableTypesFromOptionsPermissionsAndVerification)
{
    // An explicit option list is trimmed and stripped of blanks, and delivery drops out for this
    // user. Without a list the flags decide: the appointment flag also opens subscription and
    // attendance, a driver keeps standard alone despite the queue flag, and an approved user
    // without canIssueCards gets nothing.
    const struct {
        Json user;
        QStringList types;
    } cases[] = {
        {Json{{"cardIssuanceOptions", {"delivery", " queue ", ""}}}, {"queue"}},
        {Json::object(), {"standard"}},
        {Json{{"transferVerificationStatus", "approved"}}, {}},
        {Json{{"canIssueCards", true}, {"role", "driver"}, {"canIssueQueueTickets", true}}, {"standard"}},
        {Json{{"canIssueCards", true}, {"canIssueAppointmentTickets", true}, {"canIssueQueueTickets", true}},
         {"standard", "appointment", "subscription", "attendance", "queue"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CardIssuingState::issuableCardTypesFromUser(c.user), c.types) << c.user.dump();
    EXPECT_EQ(CardIssuingState::issuableCardTypesFromUser(std::nullopt), QStringList{QStringLiteral("standard")});
}

TEST(CardIssuingState, TypeDefaultsAndPrivateBalanceRule)
{
    const Json admin{{"role", "admin"}, {"transferVerificationStatus", "approved"}};
    // A public start needs the admin role and the approved status together. Each restricted row
    // lacks one of them, and canManageUsers does not make up for the role.
    const struct {
        Json user;
        const char* scope;
    } scopes[] = {
        {admin, "general"},
        {Json{{"role", "admin"}}, "restricted"},
        {Json{{"role", "driver"}, {"canManageUsers", true}, {"transferVerificationStatus", "approved"}}, "restricted"},
        {Json{{"transferVerificationStatus", "approved"}}, "restricted"},
    };
    for (const auto& s : scopes) {
        CardIssuingState state;
        state.user = s.user;
        state.applyCardTypeDefaults(QStringLiteral("standard"));
        EXPECT_EQ(state.visibilityScope, QString::fromLatin1(s.scope)) << s.user.dump();
    }

    CardIssuingState state;
    state.user = admin;
    // Attendance is issued one card at a time and privately, so it sets both fields. Going back to
    // standard keeps the 1, since only an unusable quantity is replaced by 35.
    state.applyCardTypeDefaults(QStringLiteral("attendance"));
    EXPECT_EQ(state.quantityText, QStringLiteral("1"));
    EXPECT_EQ(state.visibilityScope, QStringLiteral("restricted"));
    state.applyCardTypeDefaults(QStringLiteral("standard"));
    EXPECT_EQ(state.quantityText, QStringLiteral("1")) << "a whole number above 0 stays";
    for (const char* bad : {"0", "abc"}) {
        state.quantityText = QString::fromLatin1(bad);
        state.applyCardTypeDefaults(QStringLiteral("standard"));
        EXPECT_EQ(state.quantityText, QStringLiteral("35")) << bad;
    }
    state.location = QStringLiteral("Gaza");
    // Each change of type resets the details: the ticket brings its own title and drops the
    // location typed before, and the return to standard empties the title again.
    state.applyCardTypeDefaults(QStringLiteral("single_use"));
    EXPECT_EQ(state.detailsTitle, QStringLiteral("بطاقة استخدام خاص"));
    EXPECT_TRUE(state.location.isEmpty());
    state.applyCardTypeDefaults(QStringLiteral("standard"));
    EXPECT_TRUE(state.detailsTitle.isEmpty());
}

TEST(CardIssuingState, LoadSelectsTheOnlyTypeAndQuickMode)
{
    CardIssuingState unverified;
    // An unverified user has a single issuable type, so loading selects it and moves straight to
    // step 1. The display name becomes the print title.
    unverified.applyLoaded(Json{{"displayName", "متجر النور"}}, Json::object(), QStringLiteral("بيلفورا"));
    EXPECT_EQ(unverified.selectedType, QStringLiteral("standard"));
    EXPECT_EQ(unverified.visibilityScope, QStringLiteral("restricted"));
    EXPECT_EQ(unverified.step, 1);
    EXPECT_EQ(unverified.printTitle, QStringLiteral("متجر النور"));
    EXPECT_FALSE(unverified.useAccountLogo);

    CardIssuingState quick;
    // The mode has to be known before loading, which then picks the type and quantity. The result
    // is one standard card, although the arguments name queue and the user may issue both.
    quick.open(QString(), Json{{"quick", true}, {"cardType", "queue"}}, false);
    EXPECT_TRUE(quick.quickMode);
    quick.applyLoaded(Json{{"canIssueCards", true}, {"canIssueQueueTickets", true}}, Json::object(), QString());
    EXPECT_EQ(quick.selectedType, QStringLiteral("standard"));
    EXPECT_EQ(quick.quantityText, QStringLiteral("1"));

    CardIssuingState notQuick;
    notQuick.open(QString(), Json{{"quick", "true"}}, false);
    EXPECT_FALSE(notQuick.quickMode) << "only the boolean true";
}

class CardIssuingSlotsTest : public test::ServiceTest {};

TEST_F(CardIssuingSlotsTest, TopsUpToFiveSlotsOnlyWhenOnlineAndAllowed)
{
    signIn(QStringLiteral("tok"));
    const Json user{{"id", "u9"}, {"canTransfer", true}};
    Json pool = Json::array();
    for (int i = 0; i < 3; ++i)
        pool.push_back(Json{{"id", std::string("s").append(std::to_string(i))}, {"publicToken", "t"}, {"signingSecret", "k"},
                             {"expiresAt", "2099-01-01T00:00:00Z"}, {"quota", 1}});
    server->on("POST", "/wallet/temporary-transfer-code/prefetch", FakeResponse::json(Json{{"slots", pool}}));
    // Nothing is stored yet, so the full 5 are asked for. The result counts the slots actually
    // held, here the 3 the server gave.
    EXPECT_EQ(test::await(CardIssuingState::ensureOfflineTemporaryTransferSlots(user)), 3);
    const auto asked = server->requestsTo("POST", QStringLiteral("/wallet/temporary-transfer-code/prefetch"));
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].json()["count"], 5);

    // Forgets the first request, so the check below concerns the second call alone. Without
    // canTransfer nothing is fetched, yet the 3 stored slots are still counted.
    server->clear();
    Json refused = user;
    refused["canTransfer"] = false;
    EXPECT_EQ(test::await(CardIssuingState::ensureOfflineTemporaryTransferSlots(refused)), 3);
    EXPECT_TRUE(server->requestsTo("POST", QStringLiteral("/wallet/temporary-transfer-code/prefetch")).isEmpty());
}

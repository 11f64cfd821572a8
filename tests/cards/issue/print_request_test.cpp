/*
 * Checks the print request logic without widgets, from the account's rights to the body that is
 * posted. The rules are built from a user and a fee table and answer which types, fees and privacy
 * apply; the form is built on those rules and holds the typed text, the beneficiaries and the
 * idempotency key. Both can be tested with plain JSON and need no server. The last test joins the
 * parts: it fills a form, turns it into a request and compares what the API service sends to a
 * fake server.
 */
#include "app/cards/issue/print_request_form.h"
#include "app/cards/issue/print_request_rules.h"

#include "tests/api/service_test_fixture.h"

#include <gtest/gtest.h>

using namespace pelvora;

namespace {

// An approved account that may issue general balance cards and has 1000 to print with. Keys in
// extra replace those of the base, so a test can withdraw one condition and leave the rest in
// place.
Json verifiedMerchant(Json extra = Json::object())
{
    Json user{{"id", 5}, {"transferVerificationStatus", "approved"}, {"canManageCardPrintRequests", true},
              {"canIssueCards", true}, {"availablePrintingBalance", 1000}};
    user.update(extra);
    return user;
}

} // namespace

TEST(PrintRequestRules, PrintableTypesFromOptionsOrPermissions)
{
    // Listed options win when at least one is a known type; they are trimmed, and delivery and
    // blanks are dropped. If nothing is left, the rights flags decide. The result has a fixed
    // order whatever the input order, and subscription goes last.
    const struct {
        Json user;
        QStringList types;
    } cases[] = {
        {Json{{"cardIssuanceOptions", {" queue ", "delivery", "", "standard"}}}, {"standard", "queue"}},
        {Json{{"cardIssuanceOptions", {"delivery"}}, {"canIssueCards", true}, {"canIssueQueueTickets", true}},
         {"standard", "queue"}},
        {Json{{"cardIssuanceOptions", {"delivery"}}}, {}},
        {Json{{"canIssueCards", true}, {"canIssueAppointmentTickets", true}, {"canIssueSingleUseTickets", true}},
         {"standard", "single_use", "appointment"}},
        {Json{{"cardIssuanceOptions", {"subscription", "queue", "standard"}}}, {"standard", "queue", "subscription"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrintRequestRules(c.user, {}).sortedPrintableTypes(), c.types) << c.user.dump();

    // Zero, negative and null minimums fall back to 1, so a request cannot be for no cards. A
    // fraction is cut, not rounded: 12.7 gives 12.
    for (const auto& [minimum, expected] : {std::pair{Json(0), 1}, {Json(-5), 1}, {Json(nullptr), 1}, {Json(35), 35},
                                            {Json(12.7), 12}})
        EXPECT_EQ(PrintRequestRules(Json{{"cardOperationMinQuantity", minimum}}, {}).minimumCardQuantity(), expected);

    // Subscription has no label or price of its own here. It takes the label of standard cards,
    // and its private fee is the sum of both costs, 0.05 + 0.1 = 0.15.
    const PrintRequestRules unknown(Json::object(), Json{{"standardCardIssueCost", 0.05}, {"privateCardIssueCost", 0.1}});
    EXPECT_EQ(PrintRequestRules::cardTypeLabelKey(QStringLiteral("subscription")),
              PrintRequestRules::cardTypeLabelKey(QStringLiteral("standard")));
    EXPECT_TRUE(unknown.mustCreatePrivateBalanceCards(QStringLiteral("subscription")));
    EXPECT_DOUBLE_EQ(unknown.issueFeePerCard(QStringLiteral("subscription"), true), 0.15);
}

TEST(PrintRequestRules, GeneralBalanceCardsNeedRightsVerificationAndNoDriverRole)
{
    EXPECT_FALSE(PrintRequestRules(verifiedMerchant(), {}).mustCreatePrivateBalanceCards(QStringLiteral("standard")));
    // Each line below changes one thing in an account that would otherwise qualify, so a failure
    // points at the condition that is no longer checked. In the last one the account is untouched
    // and the ticket type alone forces private cards.
    EXPECT_TRUE(PrintRequestRules(verifiedMerchant({{"role", "driver"}}), {}).mustCreatePrivateBalanceCards(QStringLiteral("standard")));
    EXPECT_TRUE(PrintRequestRules(verifiedMerchant({{"transferVerificationStatus", "pending"}}), {})
                    .mustCreatePrivateBalanceCards(QStringLiteral("standard")));
    EXPECT_TRUE(PrintRequestRules(verifiedMerchant(), {}).mustCreatePrivateBalanceCards(QStringLiteral("queue")));
}

TEST(PrintRequestRules, ChargeFigures)
{
    const Json fees{{"standardCardIssueCost", 0.05}, {"privateCardIssueCost", 0.1}, {"queueTicketIssueCost", 0.3}};
    const Json unverified = verifiedMerchant({{"transferVerificationStatus", "unverified"}});
    // General cards charge their value now and the issue fee on use: 10 x 35 = 350 and 35 x 0.05 =
    // 1.75. Private cards charge the fee alone, 35 x 0.15 = 5.25. A request fee of 2.5 percent
    // adds 0.13125, rounded to 0.13, for a total of 5.38.
    const struct {
        const char* name;
        Json user;
        Json fees;
        const char* type;
        const char* value;
        const char* quantity;
        double perCard, valueCharge, now, onUse, requestFee, total;
    } cases[] = {
        {"general standard", verifiedMerchant(), fees, "standard", "10", "35", 0.05, 350, 0, 1.75, 0, 350},
        {"private standard", unverified, fees, "standard", "10", "35", 0.15, 0, 5.25, 0, 0, 5.25},
        {"private with request fee", verifiedMerchant({{"transferVerificationStatus", "unverified"}, {"customCardPrintRequestFeePercent", 2.5}}), fees,
         "standard", "10", "35", 0.15, 0, 5.25, 0, 0.13, 5.38},
        {"value floor", unverified, Json::object(), "standard", "50", "1", 0.5, 0, 0.5, 0, 0, 0.5},
        {"two-cent floor", unverified, Json::object(), "standard", "1", "1", 0.02, 0, 0.02, 0, 0, 0.02},
        {"queue tickets", verifiedMerchant(), fees, "queue", "", "10", 0.3, 0, 3, 0, 0, 3},
        {"unreadable value", verifiedMerchant(), fees, "standard", "abc", "12.5", 0.05, 0, 0, 0, 0, 0},
    };
    // Without a fee table the private fee comes from the value: 50 gives 0.5, one percent, while 1
    // gives 0.02, the least fee, and not 0.01. Unreadable value or quantity makes the charges zero
    // but leaves the fee per card as it is.
    for (const auto& c : cases) {
        const auto charges = PrintRequestRules(c.user, c.fees)
                                 .charges(QString::fromLatin1(c.type), QString::fromLatin1(c.value),
                                          QString::fromLatin1(c.quantity), false);
        EXPECT_NEAR(charges.perCardIssueFee, c.perCard, 1e-9) << c.name;
        EXPECT_NEAR(charges.valueCharge, c.valueCharge, 1e-9) << c.name;
        EXPECT_NEAR(charges.issueFeeNow, c.now, 1e-9) << c.name;
        EXPECT_NEAR(charges.issueFeeOnUse, c.onUse, 1e-9) << c.name;
        EXPECT_NEAR(charges.requestFee, c.requestFee, 1e-9) << c.name;
        EXPECT_NEAR(charges.chargedNow, c.total, 1e-9) << c.name;
    }
    // The fee is the percentage of the amount, but at least one cent once both are above zero: 1
    // percent of 0.1 would be 0.001 and becomes 0.01. A zero amount or zero percent stays free.
    for (const auto& [amount, percent, fee] : {std::tuple{100.0, 2.5, 2.5}, {0.1, 1.0, 0.01}, {0.0, 5.0, 0.0}, {50.0, 0.0, 0.0}})
        EXPECT_DOUBLE_EQ(PrintRequestRules::cardRequestFeeAmount(amount, percent), fee) << amount << " " << percent;

    // A listed beneficiary makes general cards private.
    const auto withPhone = PrintRequestRules(verifiedMerchant(), fees).charges(QStringLiteral("standard"),
                                                                              QStringLiteral("10"), QStringLiteral("35"), true);
    // The account itself qualifies for general cards, so the true passed as last argument is what
    // makes the difference. The fee moves from use to now and rises from 0.05 to 0.15 per card.
    EXPECT_TRUE(withPhone.isPrivate);
    EXPECT_NEAR(withPhone.issueFeeNow, 35 * 0.15, 1e-9);
}

TEST(PrintRequestRules, DateTimesInTheirOwnFields)
{
    const auto dateTimeText = &PrintRequestRules::dateTimeText;
    // The hour is taken as written: the Z does not shift it to local time, so the result is the
    // same in each time zone. Seconds are cut off.
    EXPECT_EQ(dateTimeText(QStringLiteral("2026-03-04T07:05:09Z"), QStringLiteral("-")), QStringLiteral("2026-03-04 07:05"));
    EXPECT_EQ(dateTimeText(QStringLiteral("2026-03-04 17:45:00"), QStringLiteral("-")), QStringLiteral("2026-03-04 17:45"));
    // Text that is no date is shown unchanged, so nothing the server sent gets lost. The fallback
    // is for blank text.
    EXPECT_EQ(dateTimeText(QStringLiteral("yesterday"), QStringLiteral("-")), QStringLiteral("yesterday"));
    EXPECT_EQ(dateTimeText(QStringLiteral("  "), QStringLiteral("never")), QStringLiteral("never"));
}

TEST(PrintRequestForm, OpensOnTheAccountsTypesAndChecksInputsInOrder)
{
    PrintRequestForm tickets(PrintRequestRules(Json{{"cardIssuanceOptions", {"queue", "single_use"}}}, {}));
    // The options list queue first, yet the form opens on single_use, because it takes the first
    // type in the sorted order.
    EXPECT_EQ(tickets.cardType(), QStringLiteral("single_use"));
    EXPECT_EQ(tickets.lastStepNumber(), QStringLiteral("4"));
    EXPECT_EQ(tickets.quantityText, QStringLiteral("1"));

    PrintRequestForm none(PrintRequestRules(Json::object(), {}));
    // With no type on offer the form still needs a valid one and settles on standard, which has
    // three steps.
    EXPECT_EQ(none.cardType(), QStringLiteral("standard"));
    EXPECT_EQ(none.lastStepNumber(), QStringLiteral("3"));

    PrintRequestForm form(PrintRequestRules(verifiedMerchant({{"cardOperationMinQuantity", 10},
                                                              {"canIssueAppointmentTickets", true},
                                                              {"canIssueQueueTickets", true}}),
                                            {}));
    // A missing error turns into an empty key, so the checks below fail with a readable difference
    // and do not read an empty optional.
    const auto errorOf = [&form] { return form.inputError().value_or(PrintRequestForm::InputError{}).messageKey; };
    const QString prefix = QStringLiteral("screens_card_print_requests_screen.");
    form.valueText = QStringLiteral("abc");
    EXPECT_EQ(errorOf(), prefix + QStringLiteral("003"));
    form.valueText = QStringLiteral("10");
    form.quantityText = QStringLiteral("9");
    EXPECT_EQ(errorOf(), prefix + QStringLiteral("058"));
    // The error carries the minimum itself, 10, for use in the message; the typed 9 is just below
    // it and 10 passes.
    EXPECT_EQ(form.inputError()->count, 10);
    form.quantityText = QStringLiteral("10");
    EXPECT_FALSE(form.inputError());
    form.selectType(QStringLiteral("appointment"));
    form.title = QStringLiteral("Dentist");
    // A title alone is not enough for an appointment. The same form passes as a queue ticket, so
    // the demand belongs to the type.
    EXPECT_EQ(errorOf(), prefix + QStringLiteral("062"));
    form.selectType(QStringLiteral("queue"));
    EXPECT_FALSE(form.inputError());

    // Beneficiaries: digits only with the leading plus; short texts stay in the field.
    form.phoneText = QStringLiteral(" +970 59-123 4567 ");
    EXPECT_EQ(form.addAllowedPhone(), PrintRequestForm::PhoneOutcome::Added);
    form.phoneText = QStringLiteral("12-345");
    EXPECT_EQ(form.addAllowedPhone(), PrintRequestForm::PhoneOutcome::Ignored);
    // Too few digits is not treated as an entry, so the text stays for the user to finish. A
    // number that is already listed, in contrast, empties the field.
    EXPECT_EQ(form.phoneText, QStringLiteral("12-345"));
    form.phoneText = QStringLiteral("+970591234567");
    // The comparison is made on the cleaned number, so the spaced and hyphenated form added above
    // matches this one.
    EXPECT_EQ(form.addAllowedPhone(), PrintRequestForm::PhoneOutcome::AlreadyListed);
    EXPECT_EQ(form.phoneText, QString());
    EXPECT_EQ(form.allowedPhones(), QStringList{QStringLiteral("+970591234567")});
    // Ids are compared as text, so the number 7 and the text 7 are removed together and 8 is left.
    form.setChosenUsers({Json{{"id", 7}}, Json{{"id", "7"}}, Json{{"id", 8}}});
    form.removeUser(QStringLiteral("7"));
    EXPECT_EQ(form.chosenUsers().size(), 1);

    // Back to balance cards empties the beneficiaries and the ticket fields.
    form.selectType(QStringLiteral("standard"));
    EXPECT_TRUE(form.allowedPhones().isEmpty());
    EXPECT_TRUE(form.chosenUsers().isEmpty());
    EXPECT_TRUE(form.title.isEmpty());

    // This account has the right to issue cards but no verification status, which is enough to
    // refuse phones and the user picker.
    PrintRequestForm unverified(PrintRequestRules(Json{{"canIssueCards", true}}, {}));
    unverified.phoneText = QStringLiteral("0591234567");
    EXPECT_EQ(unverified.addAllowedPhone(), PrintRequestForm::PhoneOutcome::NotVerified);
    EXPECT_FALSE(unverified.mayPickUsers());
    // Without a printable balance every charge is over the limit.
    unverified.valueText = QStringLiteral("1");
    EXPECT_TRUE(unverified.exceedsPrintableBalance());
}

TEST(PrintRequestForm, IdempotencyKeyFollowsTheContent)
{
    PrintRequestForm form(PrintRequestRules(verifiedMerchant(), {}));
    form.valueText = QStringLiteral("10");
    form.quantityText = QStringLiteral("35");
    // The key is kept together with the content it was made for: an unchanged form gives the same
    // key again, so a repeated send can be recognised as one request.
    const QString first = form.prepareRequest().idempotencyKey;
    EXPECT_EQ(QUuid::fromString(first).version(), QUuid::Random);
    EXPECT_EQ(form.prepareRequest().idempotencyKey, first);
    form.notes = QStringLiteral("  ");
    EXPECT_EQ(form.prepareRequest().idempotencyKey, first) << "notes are sent trimmed";
    form.notes = QStringLiteral("rush");
    const QString second = form.prepareRequest().idempotencyKey;
    EXPECT_NE(second, first);
    form.notes.clear();
    // Clearing the notes restores the content of the first request, but the key has to differ from
    // the one just used for the other content.
    EXPECT_NE(form.prepareRequest().idempotencyKey, second) << "a change back is new content again";

    PrintRequestForm reopened(PrintRequestRules(verifiedMerchant(), {}));
    reopened.valueText = QStringLiteral("10");
    reopened.quantityText = QStringLiteral("35");
    // Equal content in a new form gets a different key. The key is random and not computed from
    // the content, so two deliberate orders for the same cards stay separate.
    EXPECT_NE(reopened.prepareRequest().idempotencyKey, first);
}

// Adds the fake server and the sign-in that the plain rule and form tests do without.
class PrintRequestSendTest : public test::ServiceTest {};

TEST_F(PrintRequestSendTest, RequestBodyInOrder)
{
    signIn(QStringLiteral("tok"), verifiedMerchant());
    server->on("POST", "/cards/print-requests", test::FakeResponse::json(Json{{"message", "ok"}}));

    PrintRequestForm form(PrintRequestRules(verifiedMerchant({{"canIssueQueueTickets", true}}), {}));
    form.selectType(QStringLiteral("queue"));
    // A value is typed although tickets have none; the body must carry 0.0 in its place.
    form.valueText = QStringLiteral("99");
    form.quantityText = QStringLiteral("10");
    form.title = QStringLiteral(" عيادة ");
    form.location = QStringLiteral("Branch 2");
    form.validUntil = QStringLiteral("2026-05-01 18:00");
    form.notes = QStringLiteral(" please ");
    form.phoneText = QStringLiteral("0591234567");
    form.addAllowedPhone();
    // The second user has no id and cannot be named in the request, so it is left out of
    // allowedUserIds. The numeric id 12 is sent as text.
    form.setChosenUsers({Json{{"id", 12}, {"username", "sara"}}, Json{{"username", "no id"}}});
    CardPrintRequest request = form.prepareRequest();
    // The PIN is put on the prepared request and not in the form, so it plays no part in choosing
    // the idempotency key.
    request.confirmation.securityPin = QStringLiteral("1234");
    test::await(ApiService().requestCardPrint(request));

    const Json body = server->lastRequest().json();
    // The keys are added in the order the body is expected to have, because the comparison below
    // works on the serialised text. Title and notes were typed with spaces around them and are
    // expected trimmed.
    Json expected = Json::object();
    expected["idempotencyKey"] = form.idempotencyKey().toStdString();
    expected["value"] = 0.0;
    expected["quantity"] = 10;
    expected["cardType"] = "queue";
    expected["notes"] = "please";
    expected["allowedUserIds"] = {"12"};
    expected["allowedUserPhones"] = {"0591234567"};
    expected["validUntil"] = "2026-05-01 18:00";
    expected["cardDetails"] = Json{{"title", "عيادة"}, {"location", "Branch 2"}};
    expected["securityPin"] = "1234";
    EXPECT_EQ(json::compact(body), json::compact(expected));
    // The raw body is searched because JSON comparison treats 0 and 0.0 as equal; the value has to
    // be written as a decimal number.
    EXPECT_TRUE(server->lastRequest().body.contains("\"value\":0.0"));
}

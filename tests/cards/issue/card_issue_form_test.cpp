/*
 * Exercises the card issuing form from the loaded account and fee settings through to the body
 * posted to the server. The cost, check and recipient tests build a form with formFor, type into
 * its public text fields and read derived answers such as costs() or issueProblem(), which follow
 * the fields as they stand at the call. Loading comes first, then the type, then visibility, value
 * and quantity. Only the request body test goes through ApiService to a fake server.
 */
#include "app/cards/issue/card_issue_form.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/base/iso_time.h"
#include "app/core/app_localizer.h"
#include "app/platform/platform.h"
#include "app/platform/preferences.h"
#include "tests/api/service_test_fixture.h"

#include <QTimeZone>
#include <gtest/gtest.h>

using namespace pelvora;
using test::FakeResponse;

namespace {

// Pins the language, so the English literals expected below do not depend on the locale of the
// machine running the tests.
const AppLocalizer english{QLocale(QLocale::English)};

// Counts days within March 2026: utc(2, 9) is 2 March at 09:00. The fixed UTC zone lets the
// request body test expect 08:00:00.000Z for utc(1, 8) wherever it runs.
QDateTime utc(int day, int hour, int minute = 0)
{
    return QDateTime(QDate(2026, 3, day), QTime(hour, minute), Qt::UTC);
}

// An approved administrator who may choose between public and private cards.
CardIssueForm formFor(Json user, const QString& type, Json fees = Json::object())
{
    CardIssueForm form;
    // The account is loaded before the type is chosen because the type's starting visibility
    // depends on it: a standard card starts public for approvedAdmin and private for an unverified
    // user.
    form.applyLoaded(std::move(user), std::move(fees), english.tr(QStringLiteral("screens_create_card_screen.001")));
    form.selectCardType(type);
    return form;
}

// Returns a new object on each call, so a test can add allowance or minimum keys without changing
// another test's user. The admin role and the approved status together let a standard card be
// public.
Json approvedAdmin()
{
    return Json{{"id", 7}, {"role", "admin"}, {"canIssueCards", true}, {"canIssuePrivateCards", true},
                {"canIssueAppointmentTickets", true}, {"canIssueQueueTickets", true}, {"canIssueSingleUseTickets", true},
                {"transferVerificationStatus", "approved"}};
}

} // namespace

TEST(CardIssueFormCosts, PrivateBalanceBatchWithTheMonthlyAllowance)
{
    // The private surcharge comes on top of the type's own fee: 0.5 + 0.25 = 0.75 per card. The
    // batch is worth 20 x 8 = 160, of which 100 fits the free allowance, so 100/160 of the 6.00 in
    // fees is waived: 3.75, leaving 2.25.
    const Json fees{{"standardCardIssueCost", 0.5}, {"privateCardIssueCost", 0.25}};
    Json user = approvedAdmin();
    user["monthlyPrivateCardFreeValueLimit"] = 100;
    user["monthlyPrivateCardFreeValueRemaining"] = 100;
    CardIssueForm form = formFor(user, QStringLiteral("standard"), fees);
    form.setVisibilityScope(QStringLiteral("restricted"));
    form.valueText = QStringLiteral("20");
    form.quantityText = QStringLiteral("8");
    CardIssueCosts c = form.costs();
    EXPECT_DOUBLE_EQ(form.issueFeePerCardForType(QStringLiteral("standard"), true), 0.75);
    EXPECT_DOUBLE_EQ(c.creationFeePerCard, 0.75);
    EXPECT_DOUBLE_EQ(c.requestedPrivateValue, 160);
    EXPECT_DOUBLE_EQ(c.freeValueApplied, 100);
    EXPECT_DOUBLE_EQ(c.waivedFees, 3.75);
    EXPECT_DOUBLE_EQ(c.chargedFeeTotal, 2.25);
    // 2.25 / 8 is 0.28125, rounded to 0.28 per card. The total is not rebuilt from that rounded
    // share, which would give 0.28 x 8 = 2.24 instead of 2.25.
    EXPECT_DOUBLE_EQ(c.chargedFeePerCard, 0.28);
    EXPECT_DOUBLE_EQ(c.chargeNowPerCard, 0.28);
    EXPECT_DOUBLE_EQ(c.totalChargeNow, 2.25);

    // The form holds its own copy of the user, so the changed object has to be assigned back
    // before costs() can see it. With no allowance left, the full 8 x 0.75 = 6 is charged.
    user["monthlyPrivateCardFreeValueRemaining"] = 0;
    form.user = user;
    c = form.costs();
    EXPECT_DOUBLE_EQ(c.waivedFees, 0);
    EXPECT_DOUBLE_EQ(c.chargedFeeTotal, 6);
    EXPECT_DOUBLE_EQ(c.chargeNowPerCard, 0.75);

    form.quantityText.clear();
    c = form.costs();
    EXPECT_DOUBLE_EQ(c.chargeNowPerCard, 0.75) << "no quantity: the creation fee itself";
    EXPECT_DOUBLE_EQ(c.totalChargeNow, 0);
}

TEST(CardIssueFormCosts, PublicBatchesMinimumFeesTicketsAndAbsentValues)
{
    CardIssueForm form = formFor(approvedAdmin(), QStringLiteral("standard"));
    ASSERT_EQ(form.effectiveVisibilityScope(), QStringLiteral("general"));
    form.valueText = QStringLiteral("20");
    form.quantityText = QStringLiteral("35");
    CardIssueCosts c = form.costs();
    // A public card is paid for at its face value: 20 each, 20 x 35 = 700 for the batch. In the
    // private batch of the previous test only fees were charged, and the 160 of value stayed out
    // of the total.
    EXPECT_DOUBLE_EQ(c.chargeNowPerCard, 20);
    EXPECT_DOUBLE_EQ(c.totalChargeNow, 700);
    EXPECT_TRUE(form.issueCostPolicyNote(english).startsWith(QStringLiteral("This is a public balance card")));

    // Empty fee settings: a private balance card still costs 1 % of its value, at least 0.02.
    form.setVisibilityScope(QStringLiteral("restricted"));
    // 1 % of 1 is 0.01, which the floor lifts to 0.02; 1 % of 10 is 0.1 and stays as it is.
    for (const auto& [value, fee] : {std::pair{"1", 0.02}, std::pair{"10", 0.1}}) {
        form.valueText = QString::fromLatin1(value);
        EXPECT_DOUBLE_EQ(form.costs().creationFeePerCard, fee) << value;
    }
    EXPECT_TRUE(form.issueCostPolicyNote(english).contains(CurrencyFormatter::ils(100)))
        << "limit defaults to 100 without allowance keys";

    // Tickets carry no surcharge and no allowance, and a value is never charged.
    const Json ticketFees{{"singleUseTicketIssueCost", 0.3}, {"appointmentTicketIssueCost", 0.4}, {"privateCardIssueCost", 9}};
    // The privateCardIssueCost of 9 would stand out if it leaked into a ticket's price. Five
    // tickets stay at 5 x 0.3 = 1.5, and two appointments at 2 x 0.4 = 0.8 even with 50 typed as
    // their value.
    CardIssueForm ticket = formFor(approvedAdmin(), QStringLiteral("single_use"), ticketFees);
    ticket.quantityText = QStringLiteral("5");
    EXPECT_DOUBLE_EQ(ticket.costs().chargeNowPerCard, 0.3);
    EXPECT_DOUBLE_EQ(ticket.costs().totalChargeNow, 1.5);
    CardIssueForm appointment = formFor(approvedAdmin(), QStringLiteral("appointment"), ticketFees);
    appointment.valueText = QStringLiteral("50");
    appointment.quantityText = QStringLiteral("2");
    EXPECT_DOUBLE_EQ(appointment.costs().totalChargeNow, 0.8);

    // Values that are not numbers count as absent.
    CardIssueForm odd = formFor(approvedAdmin(), QStringLiteral("standard"),
                                Json{{"standardCardIssueCost", "abc"}, {"monthlyPrivateCardFreeValueLimit", "x"}});
    // An unreadable fee turns into 0, but an unreadable limit goes back to its default of 100.
    EXPECT_DOUBLE_EQ(odd.issueFeePerCardForType(QStringLiteral("standard"), false), 0);
    EXPECT_DOUBLE_EQ(odd.costs().monthlyFreeLimit, 100);

    // Before a type is chosen the wizard is private, so the standard card shows the surcharge.
    CardIssueForm none;
    none.applyLoaded(approvedAdmin(), Json{{"standardCardIssueCost", 0.5}, {"privateCardIssueCost", 0.25}}, QString());
    none.clearSelectedCardType();
    // The answer of isPrivateIssuance() is handed on as the surcharge flag, so a price shown
    // before any choice reads 0.5 + 0.25 = 0.75.
    EXPECT_TRUE(none.isPrivateIssuance());
    EXPECT_DOUBLE_EQ(none.issueFeePerCardForType(QStringLiteral("standard"), none.isPrivateIssuance()), 0.75);
}

TEST(CardIssueFormChecks, MinimumQuantityFromTheAccount)
{
    // The minimum is cut to a whole number, 2.9 to 2, and is lifted to 1 when it is 0 or -4. The
    // same 70 that binds a standard card leaves a queue ticket at 1.
    const struct {
        Json minimum;
        const char* type;
        int expected;
    } cases[] = {
        {70, "standard", 70}, {2.9, "standard", 2}, {0, "standard", 1}, {-4, "standard", 1},
        {nullptr, "standard", 1}, {"abc", "standard", 1}, {70, "queue", 1},
    };
    for (const auto& c : cases) {
        Json user = approvedAdmin();
        // A null in the table means that the key is left out of the user, not that it is present
        // with a null value.
        if (!c.minimum.is_null())
            user["cardOperationMinQuantity"] = c.minimum;
        EXPECT_EQ(formFor(user, QString::fromLatin1(c.type)).minimumCardQuantity(), c.expected) << c.minimum.dump();
    }
}

TEST(CardIssueFormChecks, BothTablesInTheirOrder)
{
    // Finds a text by the number behind the screen's key prefix. Rows that use it follow the
    // translations, while rows with literals also pin the exact wording and the numbers put into
    // it.
    const auto key = [](const char* n) { return english.tr(QStringLiteral("screens_create_card_screen.") + QLatin1String(n)); };
    // One row runs one form through both checks. The data step answers with a message alone, the
    // issue action with a title and a message, and their wording can differ for the same fault, so
    // each side has its own expectation.
    struct Case {
        const char* name;
        std::function<void(CardIssueForm&)> setUp;
        QString stepMessage; // empty: the data step passes
        QString issueTitle;
        QString issueMessage; // empty: the issue passes
    };
    const QString incomplete = key("004");
    // Some rows also fix which check wins. The appointment of -5 has neither title nor start, yet
    // both sides complain about the value, so the value is checked before the details. Sixteen
    // Arabic-Indic digits pass as a custom number, while fifteen Latin ones fail on length.
    const Case cases[] = {
        {"minimum 70", [](CardIssueForm& f) { f.user->operator[]("cardOperationMinQuantity") = 70; f.quantityText = "35"; },
         "Quantity is below the minimum of 70.", incomplete,
         "The minimum number of cards for this account is 70 cards per operation."},
        {"no quantity", [](CardIssueForm& f) { f.quantityText = " "; }, "Enter a valid card quantity.", incomplete, key("073")},
        {"zero value", [](CardIssueForm& f) { f.valueText = "0"; }, key("071"), incomplete, key("071")},
        {"text value", [](CardIssueForm& f) { f.valueText = "abc"; }, key("071"), incomplete, key("071")},
        {"custom number in Arabic-Indic digits",
         [](CardIssueForm& f) { f.quantityText = "1"; f.useCustomBarcode = true; f.customBarcodeText = "١٢٣٤٥٦٧٨٩٠١٢٣٤٥٦"; }, {}, {}, {}},
        {"custom number of 15 digits",
         [](CardIssueForm& f) { f.quantityText = "1"; f.useCustomBarcode = true; f.customBarcodeText = "123456789012345"; },
         "Custom card number must be 16 digits.", "Check Card Number", "Custom card number must be 16 digits."},
        {"custom number for two cards",
         [](CardIssueForm& f) { f.quantityText = "2"; f.useCustomBarcode = true; f.customBarcodeText = "1234567890123456"; },
         "Custom card number is only available when issuing one card.", "Check Card Number",
         "Custom number is only available when issuing one card."},
        {"custom number under the minimum",
         [](CardIssueForm& f) { f.user->operator[]("cardOperationMinQuantity") = 70; f.quantityText = "1";
                                // A custom number works for one card only, so holding it to the
                                // minimum of 70 would make it unusable on such an account. A
                                // single card therefore passes here.
                                f.useCustomBarcode = true; f.customBarcodeText = "1234567890123456"; }, {}, {}, {}},
        {"appointment without a value",
         [](CardIssueForm& f) { f.selectCardType("appointment"); f.valueText = ""; f.detailsTitle = "Clinic";
                                // An empty value passes for an appointment, whereas a standard
                                // card is refused even with 0 typed.
                                f.appointmentStart = utc(2, 9); }, {}, {}, {}},
        {"appointment of -5",
         [](CardIssueForm& f) { f.selectCardType("appointment"); f.valueText = "-5"; }, key("072"), incomplete, key("072")},
        {"appointment without a start",
         [](CardIssueForm& f) { f.selectCardType("appointment"); f.detailsTitle = "Clinic"; },
         "Enter the appointment title and start time before continuing.", key("079"), key("080")},
        {"appointment ending as it starts",
         [](CardIssueForm& f) { f.selectCardType("appointment"); f.detailsTitle = "Clinic"; f.appointmentStart = utc(2, 9);
                                // Equal times are refused: the end has to lie strictly after the
                                // start. The validity window further down follows the same rule.
                                f.appointmentEnd = utc(2, 9); },
         "Appointment end time must be after the start time.", key("081"), key("082")},
        {"queue of 3 under a minimum of 70",
         [](CardIssueForm& f) { f.user->operator[]("cardOperationMinQuantity") = 70; f.selectCardType("queue");
                                // Three tickets pass under a minimum of 70, in line with
                                // minimumCardQuantity() giving 1 for a queue.
                                f.quantityText = "3"; f.detailsTitle = "Desk"; }, {}, {}, {}},
        {"queue without a title", [](CardIssueForm& f) { f.selectCardType("queue"); },
         "Enter the organizational ticket title before continuing.", key("083"), key("084")},
        {"subscription without an end",
         [](CardIssueForm& f) { f.selectCardType("subscription"); f.detailsTitle = "Gym"; f.validFrom = utc(1, 8); },
         "Set the subscription start and end before continuing.", key("117"), key("118")},
        {"two attendance cards",
         [](CardIssueForm& f) { f.selectCardType("attendance"); f.detailsTitle = "Sara"; f.quantityText = "2"; },
         "Attendance cards issue one card per employee.", key("121"), key("122")},
        {"validity window ending at its start",
         [](CardIssueForm& f) { f.validFrom = utc(3, 8); f.validUntil = utc(3, 8); },
         "Expiry date must be after the start date.", key("085"), key("086")},
        {"validity window with one end", [](CardIssueForm& f) { f.validUntil = utc(3, 8); }, {}, {}, {}},
    };
    for (const Case& c : cases) {
        // A new form for each row keeps one row's changes out of the next. The value 10 is typed
        // before setUp runs, so a row can still replace it.
        CardIssueForm form = formFor(approvedAdmin(), QStringLiteral("standard"));
        form.valueText = QStringLiteral("10");
        c.setUp(form);
        const std::optional<QString> step = form.propertiesStepValidationMessage(english);
        EXPECT_EQ(step.value_or(QString()), c.stepMessage) << c.name;
        // A message from the data step holds the wizard at step 1; without one, the steps up to 3
        // are open.
        EXPECT_EQ(form.highestReachableStep(english), step ? 1 : 3) << c.name;
        const std::optional<CardIssueProblem> issue = form.issueProblem(english);
        // An absent problem is turned into an empty string, which is how the table writes a pass.
        EXPECT_EQ(issue ? issue->title : QString(), c.issueTitle) << c.name;
        EXPECT_EQ(issue ? issue->message : QString(), c.issueMessage) << c.name;
    }

    // Only the issue action checks the permission, and it skips the minimum in quick mode.
    CardIssueForm form = formFor(approvedAdmin(), QStringLiteral("standard"));
    form.valueText = QStringLiteral("5");
    form.user->operator[]("cardOperationMinQuantity") = 70;
    form.quantityText = QStringLiteral("1");
    form.quickMode = true;
    EXPECT_TRUE(form.propertiesStepValidationMessage(english).has_value());
    EXPECT_FALSE(form.issueProblem(english).has_value());
    // The issue has just passed with this same form, so the permission alone accounts for the new
    // problem.
    form.canIssue = false;
    EXPECT_EQ(form.issueProblem(english)->message, CardIssueForm::noPermissionNotice(english));
    // Without a type even the data step is out of reach. The message asks for the type although
    // the quantity of 1 is still below the 70 set above.
    form.clearSelectedCardType();
    EXPECT_EQ(form.highestReachableStep(english), 0);
    EXPECT_EQ(*form.propertiesStepValidationMessage(english), QStringLiteral("Select a card type first."));
}

TEST(CardIssueFormRecipients, NumbersAccountsAndVisibility)
{
    CardIssueForm form = formFor(approvedAdmin(), QStringLiteral("standard"));
    form.setVisibilityScope(QStringLiteral("restricted"));
    QString phone;
    // Outer blanks are trimmed and the leading 0 is replaced by 970. The check is a coarse one:
    // five digits still go to the lookup, while +1 does not.
    EXPECT_EQ(form.checkRecipientPhone(QStringLiteral(" 0599123456 "), &phone), CardIssueForm::PhoneCheck::lookUp);
    EXPECT_EQ(phone, QStringLiteral("970599123456"));
    EXPECT_EQ(form.checkRecipientPhone(QStringLiteral("59912"), &phone), CardIssueForm::PhoneCheck::lookUp);
    EXPECT_EQ(form.checkRecipientPhone(QStringLiteral("+1"), &phone), CardIssueForm::PhoneCheck::invalid);

    // A number without an account makes the call return false but is still kept as a phone
    // recipient, which is why the next check finds it listed.
    EXPECT_FALSE(form.acceptLookupAnswer(Json{{"exists", false}}, QStringLiteral("970599123456")));
    EXPECT_EQ(form.checkRecipientPhone(QStringLiteral("0599123456"), &phone), CardIssueForm::PhoneCheck::alreadyListed);
    EXPECT_TRUE(form.acceptLookupAnswer(Json{{"exists", true}, {"user", {{"id", 3}, {"username", "a"}, {"whatsapp", "970599000111"}}}}, {}));
    EXPECT_TRUE(form.acceptLookupAnswer(Json{{"exists", true}, {"user", {{"id", 4}, {"displayName", " Hala "}}}}, {}));
    // This number was not added as a phone. It is found as the whatsapp of the account with id 3.
    EXPECT_EQ(form.checkRecipientPhone(QStringLiteral("0599000111"), &phone), CardIssueForm::PhoneCheck::alreadyListed);
    // Ids are compared as text, so "3" meets the earlier 3. The old entry goes and the new one is
    // appended, which leaves account 4 in front for the label check below, where its name is also
    // trimmed.
    EXPECT_TRUE(form.acceptLookupAnswer(Json{{"exists", true}, {"user", {{"id", "3"}, {"username", "b"}}}}, {}));
    EXPECT_EQ(form.selectedAllowedUserIds(), (QStringList{"4", "3"})) << "the same id replaced and moved last";
    EXPECT_EQ(CardIssueForm::userOptionLabel(form.recipients[0]), QStringLiteral("Hala"));

    // Public cards have no recipients, so the change of scope empties the accounts and the bare
    // numbers alike.
    form.setVisibilityScope(QStringLiteral("general"));
    EXPECT_TRUE(form.recipients.isEmpty());
    EXPECT_TRUE(form.recipientPhones.isEmpty());

    // A standard card that must be private, without the right to pick recipients: private, no editor.
    CardIssueForm unverified = formFor(Json{{"id", 8}, {"canIssueCards", true}}, QStringLiteral("standard"));
    EXPECT_EQ(unverified.effectiveVisibilityScope(), QStringLiteral("restricted"));
    EXPECT_FALSE(unverified.showsRecipientsEditor());
    EXPECT_EQ(unverified.visibilityChoice(), CardIssueForm::VisibilityChoice::publicNote);

    // With the right, the choice stays; choosing public leaves the cards private.
    Json mayPick{{"id", 9}, {"canIssueCards", true}, {"canIssuePrivateCards", true}};
    CardIssueForm forced = formFor(mayPick, QStringLiteral("standard"));
    EXPECT_EQ(forced.visibilityChoice(), CardIssueForm::VisibilityChoice::publicOrPrivate);
    forced.setVisibilityScope(QStringLiteral("general"));
    EXPECT_TRUE(forced.showsRecipientsEditor());
    // The delivery type takes away the choice of visibility but not the recipients editor, so
    // neither answer can be derived from the other.
    forced.selectCardType(QStringLiteral("delivery"));
    EXPECT_EQ(forced.visibilityChoice(), CardIssueForm::VisibilityChoice::publicNote);
    EXPECT_TRUE(forced.showsRecipientsEditor());
}

TEST(CardIssueFormTypes, OrderDatesAndClearing)
{
    // The order is a fixed one, not alphabetical: standard leads, attendance follows queue, and
    // custom goes behind them all.
    EXPECT_EQ(CardIssueForm::sortedTypes({"attendance", "custom", "queue", "standard", "delivery"}),
              (QStringList{"standard", "delivery", "queue", "attendance", "custom"}));
    // The range runs from 1 January of the year before to 1 January five years on; the month and
    // day of the given date drop out.
    EXPECT_EQ(CardIssueForm::pickerRange(QDate(2026, 7, 4)), std::pair(QDate(2025, 1, 1), QDate(2031, 1, 1)));

    CardIssueForm form = formFor(approvedAdmin(), QStringLiteral("appointment"));
    // Setting the appointment start also copies the moment into an empty validFrom. The later move
    // to the 4th must not drag along a validity start that is already there.
    form.setDate(CardIssueForm::DateField::appointmentStart, utc(2, 9));
    EXPECT_EQ(form.validFrom, utc(2, 9));
    form.setDate(CardIssueForm::DateField::appointmentStart, utc(4, 9));
    EXPECT_EQ(form.validFrom, utc(2, 9)) << "only an empty validity start is filled";
    // The subscription start and validFrom act as one value: clearing the first empties the
    // second. The picker for validUntil then has no start to offer, although the appointment start
    // is still set to the 4th.
    form.setDate(CardIssueForm::DateField::subscriptionStart, std::nullopt);
    EXPECT_FALSE(form.dateValue(CardIssueForm::DateField::validFrom).has_value());
    EXPECT_EQ(form.pickerStart(CardIssueForm::DateField::validUntil), std::nullopt);

    form.valueText = QStringLiteral("12");
    form.quantityText = QStringLiteral("4");
    form.detailsTitle = QStringLiteral("Clinic");
    // Dropping the type takes its title and appointment start with it, while value and quantity
    // survive for the next type chosen.
    form.clearSelectedCardType();
    EXPECT_EQ(form.step, 0);
    EXPECT_TRUE(form.detailsTitle.isEmpty());
    EXPECT_FALSE(form.appointmentStart.has_value());
    EXPECT_EQ(form.valueText, QStringLiteral("12"));
    EXPECT_EQ(form.quantityText, QStringLiteral("4"));

    CardIssueForm attendance = formFor(approvedAdmin(), QStringLiteral("attendance"));
    EXPECT_EQ(attendance.cardValueLabel(english, 0), QStringLiteral("Organizational Use Ticket"));
    // The type is written straight to the field, past selectCardType and its defaults, so the same
    // form shows how the label depends on the type.
    attendance.selectedType = QStringLiteral("subscription");
    EXPECT_EQ(attendance.cardValueLabel(english, 0), QStringLiteral("No Monetary Value"));
}

TEST(CardIssueFormRequest, LocalSecurityMessages)
{
    // Case does not matter, but a call to confirm and the word PIN both have to be there. Each
    // refused text lacks one of them: the first only reports a wrong pin, the second names the otp
    // alone.
    EXPECT_TRUE(CardIssueForm::isLocalSecurityRequiredMessage(QStringLiteral("Please CONFIRM with your PIN or OTP")));
    EXPECT_TRUE(CardIssueForm::isLocalSecurityRequiredMessage(QStringLiteral("يرجى تأكيد العملية بـ PIN أو البصمة")));
    EXPECT_FALSE(CardIssueForm::isLocalSecurityRequiredMessage(QStringLiteral("wrong pin or otp")));
    EXPECT_FALSE(CardIssueForm::isLocalSecurityRequiredMessage(QStringLiteral("confirm the otp")));
}

TEST(CardIssueFormPrint, DesignPreviewSignatureAndOutputNames)
{
    // Installed before anything is saved, so that savePrintPreferences() writes to the fake store
    // and the test reads back from the same one.
    const test::FakePlatform fakes = test::installFakePlatform();
    Json user = approvedAdmin();
    user["displayName"] = "Noor Store";
    user["printLogoUrl"] = "https://cdn.example/logo.png";
    CardIssueForm form = formFor(user, QStringLiteral("standard"));
    // An empty print title makes logoText fall back to the default text, not to the account's
    // display name. The issuer name, by contrast, does come from the display name.
    form.printTitle.clear();
    EXPECT_EQ(form.printDesign(english),
              (Json{{"logoText", "Pelvera"}, {"stampText", "Valid for circulation"}, {"logoUrl", "https://cdn.example/logo.png"},
                    {"showStamp", true}}));
    EXPECT_EQ(form.resolvedIssuerName(english), QStringLiteral("Noor Store"));
    form.showLogo = false;
    EXPECT_TRUE(form.printDesign(english)["logoUrl"].is_null());

    // Captures the form by reference and works the signature out again on each call, so it
    // reflects edits made in between.
    const auto signature = [&form] {
        return CardIssueForm::previewSignature(form.previewCard(), form.resolvedIssuerName(english), form.pdfDesignSettings(english));
    };
    const QString first = signature();
    // The signature covers what the preview draws, in fifteen parts. A newly drawn property left
    // out of it would make two different previews look the same.
    EXPECT_EQ(first.split(QLatin1Char('|')).size(), 15);
    form.quantityText = QStringLiteral("70");
    form.recipientPhones = {QStringLiteral("970599123456")};
    EXPECT_EQ(signature(), first) << "quantity and recipients are not drawn";
    form.valueText = QStringLiteral("abc");
    EXPECT_EQ(signature(), first) << "an unreadable value previews as 0";
    form.stampText = QStringLiteral("Paid");
    EXPECT_NE(signature(), first);

    // The rest of the name depends on the machine's time zone, so only the 14 characters of the
    // prefix are compared.
    EXPECT_EQ(CardIssueForm::pdfFileName(TimePoint(std::chrono::milliseconds(0))).left(14), QStringLiteral("pelvora_cards_"));
    // A QDateTime built without a zone is local time, and the name is written in local time too,
    // so 14:05:09.120 comes back unchanged. Hyphens stand in for the colons, which Windows does
    // not allow in file names.
    const QDateTime local(QDate(2025, 3, 1), QTime(14, 5, 9, 120));
    EXPECT_EQ(CardIssueForm::pdfFileName(fromQDateTime(local)->time), QStringLiteral("pelvora_cards_2025-03-01T14-05-09-120"));

    // The remembered texts are device-wide keys.
    form.detailsTitle = QStringLiteral("  Desk ");
    form.savePrintPreferences();
    EXPECT_EQ(platform::Platform::preferences().getString(QStringLiteral("create_card.last_details_title")), QStringLiteral("Desk"));

    VirtualCard bare;
    // Type and scope are emptied to give the fallbacks gaps to fill: the value comes from the
    // typed 15, the type from the selection and the scope from the effective one, not the raw
    // choice.
    bare.cardType.clear();
    bare.visibilityScope.clear();
    form.valueText = QStringLiteral("15");
    const VirtualCard completed = form.cardsWithPrintFallbacks({bare}).first();
    EXPECT_DOUBLE_EQ(completed.value, 15);
    EXPECT_EQ(completed.cardType, QStringLiteral("standard"));
    EXPECT_EQ(completed.visibilityScope, form.effectiveVisibilityScope());
}

// The preview draws the value the request sends: both read the typed text with the one reader.
TEST(CardIssueFormPrint, ThePreviewReadsTheTypedValueAsTheRequestDoes)
{
    const test::FakePlatform fakes = test::installFakePlatform();
    CardIssueForm form = formFor(approvedAdmin(), QStringLiteral("standard"));
    // A comma before a single digit is read as a decimal comma, before three digits as a group
    // separator: 12,5 is 12.5 and 1,000 is 1000. The escaped text is an Arabic-Indic 3, the Arabic
    // decimal separator and a 5.
    const struct {
        const char* typed;
        double value;
    } cases[] = {{"12,5", 12.5}, {"1,000", 1000}, {" 20 ", 20}, {"\u0663\u066B\u0665", 3.5}, {"abc", 0}, {"", 0}};
    for (const auto& c : cases) {
        // Adds the typed text to the failure message of both checks in this pass.
        SCOPED_TRACE(c.typed);
        form.valueText = QString::fromUtf8(c.typed);
        EXPECT_DOUBLE_EQ(form.previewCard().value, c.value);
        EXPECT_DOUBLE_EQ(form.previewCard().value, form.faceValue());
    }
}

TEST(CardIssueFormPrint, PrintRequestEstimateAndKey)
{
    // The figures fit 35 cards to a page and a fee of 0.5 per page: 36 cards spill onto a second
    // page, and 106 = 3 x 35 + 1 need a fourth. An empty request still counts as one page.
    EXPECT_EQ(PrintRequestMemory::estimate(36).pages, 2);
    EXPECT_EQ(PrintRequestMemory::estimate(36).fee, 1);
    EXPECT_EQ(PrintRequestMemory::estimate(106).pages, 4);
    EXPECT_EQ(PrintRequestMemory::estimate(106).fee, 2);
    EXPECT_EQ(PrintRequestMemory::estimate(0).pages, 1);
    EXPECT_EQ(PrintRequestMemory::fingerprint({"a", "b"}, "n"), QStringLiteral(R"({"cardIds":["a","b"],"notes":"n"})"));

    PrintRequestMemory memory;
    // The key is tied to the card ids and notes. Asking again with the same content gives the same
    // key, so a repeat can be recognised as the same request, while adding card b yields another
    // key.
    const QString first = memory.keyFor({"a"}, "n");
    EXPECT_EQ(memory.keyFor({"a"}, "n"), first) << "kept while the request is unchanged";
    EXPECT_NE(memory.keyFor({"a", "b"}, "n"), first);
    memory.forget();
    EXPECT_FALSE(memory.key().has_value());
}

class CardIssueFormBodyTest : public test::ServiceTest {};

TEST_F(CardIssueFormBodyTest, IssueBodyByteForByte)
{
    signIn(QStringLiteral("tok"));
    server->on("POST", "/cards/issue", FakeResponse::json(Json{{"ok", true}}));
    CardIssueForm form = formFor(approvedAdmin(), QStringLiteral("attendance"));
    form.printTitle = QStringLiteral(" Noor ");
    form.detailsTitle = QStringLiteral(" Sara ");
    form.location = QStringLiteral("HR");
    form.detailsDescription = QStringLiteral("E-17");
    form.validFrom = utc(1, 8);
    // An account and a bare number end up in two separate lists of the body, and the numeric id 11
    // goes out as the string "11".
    form.acceptLookupAnswer(Json{{"exists", true}, {"user", {{"id", 11}}}}, {});
    form.acceptLookupAnswer(Json{{"exists", false}}, QStringLiteral("970599123456"));
    MoneyRequestConfirmation confirmation;
    confirmation.securityPin = QStringLiteral(" 1234 ");
    // Quantity and value are handed in as arguments; 1 and 0 appear in the body as "quantity":1
    // and "value":0.0.
    const QList<VirtualCard> cards = test::await(ApiService().issueCards(form.issueRequest(1, 0, confirmation, english)));
    EXPECT_TRUE(cards.isEmpty()) << "an answer without cards is an empty batch";
    const auto sent = server->requestsTo("POST", QStringLiteral("/cards/issue"));
    // Has to stop the test when nothing was sent, because the next check indexes the first
    // request.
    ASSERT_EQ(sent.size(), 1);
    // Compared as text, so key order, the 0.0 and the null logoUrl count as well. Attendance
    // repeats the general fields under its own names: title as employeeName, location as
    // department and attendanceSystem, description as employeeCode and integrationReference. The
    // unset validity end is left out, not sent as null.
    EXPECT_EQ(sent[0].body.toStdString(),
              R"({"value":0.0,"quantity":1,"cardType":"attendance","allowedUserIds":["11"],)"
              R"("allowedUserPhones":["970599123456"],"visibilityScope":"restricted",)"
              R"("printDesign":{"logoText":"Noor","stampText":"Valid for circulation","logoUrl":null,"showStamp":true},)"
              R"("validFrom":"2026-03-01T08:00:00.000Z","cardDetails":{"title":"Sara","description":"E-17","location":"HR",)"
              R"("ticketKind":"attendance","employeeName":"Sara","department":"HR","attendanceSystem":"HR",)"
              R"("employeeCode":"E-17","integrationReference":"E-17"},"securityPin":"1234"})");
}

// How a wallet movement is told: every type and source type the client knows, the party, source,
// card and description lines, the sentence and the details rows, in the ledger and in the
// balance statement where the two differ.

#include "app/wallet/transaction_presentation.h"

#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

const AppLocalizer& english()
{
    static const AppLocalizer texts(QLocale(QLocale::English));
    return texts;
}

// A line as shown, without direction isolates; "-none-" when there is none.
std::string shown(const std::optional<QString>& line)
{
    return line ? stripIsolates(*line).toStdString() : std::string("-none-");
}

std::string rowLabels(const TransactionPresentation& p)
{
    QStringList labels;
    for (const TransactionDetailRow& row : p.detailRows)
        labels << row.label;
    return labels.join(QStringLiteral("|")).toStdString();
}

constexpr const char* kNone = "-none-";
const QString kFixedRows = QStringLiteral(
    "Operation confirmation|Previous balance|Transaction amount|Fee / deduction|Balance effect|Current balance");

// Only the fields a case names are checked (nullptr: not checked).
struct Case {
    const char* name;
    Json entry;
    TransactionListing listing = TransactionListing::ledger;
    const char* label = nullptr;
    const char* icon = nullptr;
    const char* accent = nullptr;
    const char* amount = nullptr;
    const char* confirmation = nullptr;
    const char* trail = nullptr;
    const char* related = nullptr;
    const char* source = nullptr;
    const char* card = nullptr;
    const char* description = nullptr;
    const char* rows = nullptr; // after the six fixed rows
};

TEST(TransactionPresentation, TellsEveryKindOfMovementAsTheTablesSay)
{
    using L = TransactionListing;
    const Json none = Json::object();
    const QList<Case> cases{
        {"sent, nothing else", Json{{"type", "transfer_out"}, {"balanceDelta", -25}}, L::ledger, "Transfer sent", "call-made",
         "#b45309", "-25", "This transfer was sent from this account.", kNone, kNone, kNone, kNone, kNone, ""},
        {"zero delta by sign", Json{{"type", "app_fee_reversal"}}, L::ledger, "app_fee_reversal", "add-circle", "#16a34a",
         "+0", "This transaction increased the current balance of this account."},
        {"blank type", Json{{"type", " "}, {"balanceDelta", -2}}, L::ledger, "Unknown transaction", "remove-circle",
         "#b45309", "-2", "This transaction decreased the current balance of this account."},
        {"absent type", Json{{"balanceDelta", 4.5}}, L::ledger, "Unknown transaction", "add-circle", "#16a34a", "+4.50"},
        {"top-up", Json{{"type", "topup"}, {"balanceDelta", -1}}, L::ledger, "Top-up", "call-received", "#b45309", "-1",
         "The balance was added to this account successfully."},
        {"received", Json{{"type", "transfer_in"}, {"balanceDelta", 10}}, L::ledger, "Transfer received", "call-received",
         "#16a34a", "+10", "This transfer was received into this account."},
        {"redeemed", Json{{"type", "redeem_card"}, {"balanceDelta", 5}}, L::ledger, "Card redeemed", "call-received",
         "#16a34a", nullptr, "The card was redeemed and its value was added to the balance."},
        {"resold", Json{{"type", "resell_card"}, {"balanceDelta", 5}}, L::ledger, "Card resold", "call-made", "#b45309",
         nullptr, "The card was resold and its value was deducted from the balance."},
        {"issued with debt", Json{{"type", "issue_cards"}, {"metadata", {{"usedPrintingDebt", 3}}}}, L::ledger,
         "Cards issued", "add-card", "#0f766e", nullptr,
         "Cards were issued and part of the printing debt was settled on this account."},
        {"issued", Json{{"type", "issue_cards"}}, L::ledger, nullptr, nullptr, nullptr, nullptr,
         "Cards were issued and their cost was charged to this account."},
        {"withdrawal request", Json{{"type", "withdrawal_request"}, {"balanceDelta", -50}}, L::ledger,
         "Withdrawal request", "call-made", "#b45309", "-50",
         "The withdrawal request was recorded and deducted from the balance."},
        {"withdrawal rejected in the ledger", Json{{"type", "withdrawal_rejected"}, {"balanceDelta", 50}}, L::ledger,
         "Withdrawal rejected", "add-circle", "#dc2626", "+50",
         "The withdrawal request was rejected and the amount was returned to the balance.", kNone, kNone},
        {"withdrawal rejected in the statement", Json{{"type", "withdrawal_rejected"}, {"balanceDelta", 50}},
         L::statement, "Withdrawal rejected", "block", "#dc2626", "+50", nullptr, kNone, "Withdrawal was rejected",
         nullptr, nullptr, nullptr, "Related party"},
        {"withdrawal completed", Json{{"type", "withdrawal_completed"}, {"balanceDelta", -50}}, L::ledger,
         "Withdrawal completed", "remove-circle", "#b45309", nullptr,
         "The withdrawal request was approved and the amount was deducted permanently from the balance."},
        {"printing debt settled", Json{{"type", "balance_credit"}, {"metadata", {{"sourceType", "printing_debt_settlement"}}}},
         L::ledger, "Printing debt settlement", "call-received", nullptr, nullptr,
         "Printing debt was settled and the amount was added to this account.", "Source: Printing debt settlement"},
        {"settlement with blanks is not recognised",
         Json{{"type", "balance_credit"}, {"metadata", {{"sourceType", " printing_debt_settlement "}}}}, L::ledger,
         "Balance credit", nullptr, nullptr, nullptr, "The balance was added to this account successfully."},
        {"fee credit", Json{{"type", "app_fee_credit"}, {"balanceDelta", 1}}, L::ledger, "Application fee credit",
         "add-circle", "#16a34a", nullptr, "Application fees were credited to this account."},

        // Parties and the third line of the ledger row.
        {"recipient by user name", Json{{"type", "transfer_out"}, {"metadata", {{"recipientUsername", "ali"}}}}, L::ledger,
         nullptr, nullptr, nullptr, nullptr, nullptr, "Sent to @ali", "Sent to @ali"},
        {"recipient with an @", Json{{"type", "transfer_out"}, {"metadata", {{"recipientUsername", "@ali"}}}}, L::ledger,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Sent to @ali"},
        {"recipient display name first",
         Json{{"type", "transfer_out"}, {"metadata", {{"recipientDisplayName", "Ali Hasan"}, {"recipientUsername", "ali"}}}},
         L::ledger, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Sent to @Ali Hasan"},
        {"equal source not repeated", Json{{"type", "topup"}, {"metadata", {{"byUsername", "admin1"}, {"sourceUsername", "admin1"}}}},
         L::ledger, nullptr, nullptr, nullptr, nullptr, nullptr, "By: @admin1", nullptr, nullptr, nullptr, nullptr,
         "Performed by|Transaction source|Related party"},
        {"performer and source", Json{{"type", "topup"}, {"metadata", {{"byUsername", "admin1"}, {"sourceUsername", "shop2"}}}},
         L::ledger, nullptr, nullptr, nullptr, nullptr, nullptr, "By: @admin1 · Source: @shop2"},
        {"customer only", Json{{"type", "topup"}, {"metadata", {{"customerName", "Omar"}}}}, L::ledger, nullptr, nullptr,
         nullptr, nullptr, nullptr, "For customer Omar", "For customer Omar", kNone},
        {"fee origin only on the details page", Json{{"type", "app_fee_credit"}, {"metadata", {{"sourceType", "card_redeem"}}}},
         L::ledger, nullptr, nullptr, nullptr, nullptr, nullptr, "Source: Card redemption", "Source: card redeem fees",
         "Card redemption", kNone, nullptr, "Transaction source|Related party"},
        {"issued by", Json{{"type", "issue_cards"}, {"metadata", {{"byDisplayName", "Lina"}}}}, L::ledger, nullptr, nullptr,
         nullptr, nullptr, nullptr, "By: Lina", "Issued by @Lina"},
        {"card line", Json{{"type", "redeem_card"}, {"metadata", {{"cardId", 77}, {"cardCustomerName", "Omar"}}}}, L::ledger,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Card: 77 - Customer: Omar"},
        {"card line in full",
         Json{{"type", "redeem_card"},
              {"metadata", {{"cardBarcode", "P-1"}, {"cardId", "77"}, {"scannerUsername", "sam"}, {"cardUsedAt", " 2025-01-02 "}}}},
         L::ledger, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "Card: P-1 - Used by: @sam - Used at: 2025-01-02"},

        // Descriptions.
        {"cleaned description", Json{{"type", "transfer_in"}, {"description", "Transfer  of 50 ₪ ILS"}, {"id", 9}}, L::ledger,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Transfer of 50",
         "Description|Transaction ID"},
        {"blank description and id", Json{{"type", "transfer_in"}, {"description", "  "}, {"id", " "}}, L::ledger, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNone, ""},
        {"issued count", Json{{"type", "issue_cards"}, {"description", "x"}, {"metadata", {{"quantity", 5}}}}, L::ledger,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "Issued 5 cards and charged the operation to this account."},
        {"issued none", Json{{"type", "issue_cards"}, {"description", "x"}, {"metadata", {{"quantity", 0}}}}, L::ledger,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "Issued cards and charged the operation to this account."},
        {"withdrawal to a blank title",
         Json{{"type", "withdrawal_request"}, {"description", "x"},
              {"metadata", {{"destinationTitle", " "}, {"destinationTypeLabel", "Bank"}}}},
         L::ledger, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "The withdrawal request was recorded and linked to this account."},
        {"withdrawal to a destination",
         Json{{"type", "withdrawal_request"}, {"description", "x"}, {"metadata", {{"destinationTypeLabel", "Bank"}}}},
         L::ledger, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "The withdrawal request to Bank was recorded and linked to this account."},
        {"rejected withdrawal described", Json{{"type", "withdrawal_rejected"}, {"description", "x"}}, L::ledger, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "The withdrawal amount was returned to the balance after the request was rejected."},
        {"completed withdrawal described", Json{{"type", "withdrawal_completed"}, {"description", "x"}}, L::ledger, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "The withdrawal was completed and closed on this account."},
        {"redeemed without fee", Json{{"type", "redeem_card"}, {"description", "x"}, {"fee", 0}}, L::ledger, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "The card was redeemed and its value was added to the balance."},
        {"redeemed with fee", Json{{"type", "redeem_card"}, {"description", "x"}, {"fee", 0.5}}, L::ledger, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "The card was redeemed and its net value was added after fees."},
        {"resold with fee", Json{{"type", "resell_card"}, {"description", "x"}, {"fee", 1}}, L::ledger, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "The card was resold and its value with fees was deducted from the balance."},
        {"resold without fee", Json{{"type", "resell_card"}, {"description", "x"}}, L::ledger, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "The card was resold and its value was deducted from the balance."},
        {"fees from a transfer", Json{{"type", "app_fee_credit"}, {"description", "x"}, {"metadata", {{"sourceType", " transfer "}}}},
         L::ledger, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "These fees came from a balance transfer."},
        {"fees from a top-up", Json{{"type", "app_fee_credit"}, {"description", "x"}, {"metadata", {{"sourceType", "topup"}}}},
         L::ledger, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "These fees came from a balance top-up."},
        {"fees from a resale", Json{{"type", "app_fee_credit"}, {"description", "x"}, {"metadata", {{"sourceType", "resell_card"}}}},
         L::ledger, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "These fees came from a card resale."},
        {"fees of another origin", Json{{"type", "app_fee_credit"}, {"description", "x"}}, L::ledger, nullptr, nullptr,
         nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
         "Service fees linked to a financial operation were credited to this account."},

        // The statement's own rules.
        {"statement: withdrawal request waits", Json{{"type", "withdrawal_request"}, {"metadata", {{"recipientUsername", "x"}}}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, kNone, "Waiting for withdrawal review"},
        {"statement: completed withdrawal", Json{{"type", "withdrawal_completed"}}, L::statement, nullptr, nullptr, nullptr,
         nullptr, nullptr, kNone, "Withdrawal delivered successfully"},
        {"statement: sender of a sent transfer is a source",
         Json{{"type", "transfer_out"}, {"metadata", {{"senderUsername", "ali"}}}}, L::statement, nullptr, nullptr, nullptr,
         nullptr, nullptr, nullptr, kNone, "@ali", nullptr, nullptr, "Transaction source"},
        {"statement: top-up by", Json{{"type", "topup"}, {"metadata", {{"byUsername", "admin1"}, {"recipientUsername", "r"}}}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "By @admin1"},
        {"statement: top-up for a customer", Json{{"type", "topup"}, {"metadata", {{"customerName", " Omar "}}}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "For customer Omar"},
        {"statement: top-up recipient is nobody", Json{{"type", "topup"}, {"metadata", {{"recipientUsername", "r"}}}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNone},
        {"statement: issued for a customer is nobody", Json{{"type", "issue_cards"}, {"metadata", {{"customerName", "Omar"}}}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNone},
        {"statement: received from", Json{{"type", "transfer_in"}, {"metadata", {{"senderFullName", "Hala"}}}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Received from @Hala"},
        {"statement: fee credit, only a source type",
         Json{{"type", "app_fee_credit"}, {"metadata", {{"sourceType", "card_redeem"}}}}, L::statement, nullptr, nullptr,
         nullptr, nullptr, nullptr, kNone, "Source: card redeem fees", "Card redemption", nullptr, nullptr,
         "Related party|Transaction source"},
        {"statement: fee credit to a target", Json{{"type", "app_fee_credit"}, {"metadata", {{"targetUsername", "t1"}, {"sourceUsername", "s1"}}}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Credited to @t1 from application fees"},
        {"statement: fee credit from a source", Json{{"type", "app_fee_credit"}, {"metadata", {{"sourceUsername", "s1"}}}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, "Credited from @s1 as application fees"},
        {"statement: a manual credit shown as sent", Json{{"type", "balance_credit"}, {"metadata", {{"sourceType", "admin_manual_credit"}}}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNone, "admin_manual_credit"},
        {"statement: card source keys are not read", Json{{"type", "redeem_card"}, {"metadata", {{"cardSourceDisplayName", "X"}}}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNone},
        {"statement: card user is a source",
         Json{{"type", "redeem_card"}, {"metadata", {{"cardUsedByDisplayName", "Ali"}}}, {"description", "d"}, {"id", "t-1"}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, kNone, "Ali", "Used by: Ali", nullptr,
         "Transaction source|Card details|Description|Transaction ID"},
        {"statement: no performed-by line", Json{{"type", "transfer_in"}, {"metadata", {{"username", "u"}, {"actorUsername", "a"}}}},
         L::statement, nullptr, nullptr, nullptr, nullptr, nullptr, kNone, kNone, kNone, nullptr, nullptr, ""},
        {"ledger: the performer's own keys", Json{{"type", "transfer_in"}, {"metadata", {{"username", "u"}}}}, L::ledger,
         nullptr, nullptr, nullptr, nullptr, nullptr, "By: @u", kNone, kNone, nullptr, nullptr, "Performed by"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TransactionPresentation p = presentTransaction(c.entry, c.listing, english());
        const auto check = [](const char* expected, const std::string& actual) {
            if (expected) {
                EXPECT_EQ(actual, expected);
            }
        };
        check(c.label, p.label.toStdString());
        check(c.icon, p.icon.toStdString());
        check(c.accent, p.accent.name().toStdString());
        check(c.amount, stripIsolates(p.signedAmount).toStdString());
        check(c.confirmation, p.confirmation.toStdString());
        check(c.trail, shown(p.trailLine));
        check(c.related, shown(p.relatedParty));
        check(c.source, shown(p.source));
        check(c.card, shown(p.card));
        check(c.description, shown(p.description));
        if (c.rows) {
            EXPECT_EQ(rowLabels(p), (kFixedRows + (*c.rows ? QStringLiteral("|") + QLatin1String(c.rows) : QString())).toStdString());
        }
    }
}

TEST(TransactionPresentation, NamesEachSourceTypeInTheLedgerAndFewerInTheStatement)
{
    struct Row {
        const char* sourceType;
        const char* ledger;
        const char* statement;
    };
    const QList<Row> rows{
        {"topup", "Balance top-up", "Balance top-up"},
        {"finance_topup", "Balance top-up", "Balance top-up"},
        {"transfer", "Balance transfer", "Balance transfer"},
        {"card_redeem", "Card redemption", "Card redemption"},
        {"redeem_card", "Card redemption", "Card redemption"},
        {"card_resell", "Card resale", "Card resale"},
        {"resell_card", "Card resale", "Card resale"},
        {"card_print_request", "Card print request", "Card print request"},
        {"admin_manual_credit", "Administrative balance credit", "admin_manual_credit"},
        {"admin_manual_deduction", "Administrative balance deduction", "admin_manual_deduction"},
        {"printing_debt_settlement", "Printing debt settlement", "printing_debt_settlement"},
        {"prepaid_multipay_card", "Prepaid card", "prepaid_multipay_card"},
        {"prepaid_multipay_card_payment", "Prepaid card payment", "prepaid_multipay_card_payment"},
        {"prepaid_multipay_nfc_payment", "Prepaid card payment", "prepaid_multipay_nfc_payment"},
        {"gift", "gift", "gift"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.sourceType);
        const Json entry{{"type", "balance_credit"}, {"metadata", {{"sourceType", row.sourceType}}}};
        EXPECT_EQ(shown(presentTransaction(entry, TransactionListing::ledger, english()).source), row.ledger);
        EXPECT_EQ(shown(presentTransaction(entry, TransactionListing::statement, english()).source), row.statement);
    }
}

TEST(TransactionPresentation, StatementFiguresAndDetailValues)
{
    const Json entry{{"type", "transfer_out"}, {"balanceDelta", -25}, {"previousBalance", 100}, {"amount", 25},
                     {"createdAt", "2025-03-01 10:00"}};
    const TransactionPresentation p = presentTransaction(entry, TransactionListing::statement, english());
    QStringList figures;
    for (const TransactionDetailRow& figure : p.figures)
        figures << figure.label + QLatin1Char('=') + stripIsolates(figure.value);
    EXPECT_EQ(figures.join(QStringLiteral("; ")).toStdString(),
              "Previous balance=100; Transaction amount=25; Fee / deduction=0; Current balance=0");
    EXPECT_EQ(p.createdAt, QStringLiteral("2025-03-01 10:00"));
    EXPECT_EQ(presentTransaction(Json::object(), TransactionListing::ledger, english()).createdAt, QStringLiteral("-"));
    // The effect and the confirmation in the accent colour, the balance after in teal.
    EXPECT_EQ(p.detailRows[0].color, QColor(0xB4, 0x53, 0x09));
    EXPECT_EQ(stripIsolates(p.detailRows[4].value), QStringLiteral("-25"));
    EXPECT_EQ(p.detailRows[5].color, QColor(0x0F, 0x76, 0x6E));
    EXPECT_FALSE(p.detailRows[1].color);
}

} // namespace
} // namespace pelvora

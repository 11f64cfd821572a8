/*
 * Checks the state behind the prepaid card screens without any window: the buttons a card offers,
 * the merging of online answers and offline snapshots, list filters, and the texts and column
 * counts derived for display. PrepaidCardsState has public fields, so a test either sets rights
 * and lists directly or goes through applyOnline and applySnapshot and reads the fields back.
 * Cards and payments are plain JSON, which is why absent and mistyped fields are among the cases.
 */
#include "app/prepaid/prepaid_cards_state.h"

#include "app/core/app_localizer.h"

#include <gtest/gtest.h>

using namespace pelvora;
using namespace prepaid_cards;

namespace {

// A null status leaves the key out altogether, which is how the matrix tests the default for a
// card without one.
Json card(const char* status, int id = 1)
{
    Json c{{"id", id}};
    if (status)
        c["status"] = status;
    return c;
}

// The defaults describe a plain card holder. Braced values follow the field order, so Who{false,
// true} may accept payments but not use cards.
struct Who {
    bool use = true, accept = false, manage = false, nfc = false, advanced = false;
};

PrepaidCardsState stateFor(const Who& who)
{
    PrepaidCardsState state;
    state.canUseCards = who.use;
    state.canAcceptPayments = who.accept;
    state.canManage = who.manage;
    // One flag drives both NFC fields, so the matrix does not tell apart a device without NFC and
    // a service that has it switched off.
    state.nfcEnabled = who.nfc;
    state.canUseNfc = who.nfc;
    state.showAdvancedActions = who.advanced;
    return state;
}

// The buttons each card offers, by status and rights.
TEST(PrepaidCardActionsTest, ActionMatrix)
{
    const Who holder{};
    const Who holderNfcAdvanced{true, false, false, true, true};
    const Who everything{true, true, true, true, true};
    // Differs from the set above only in showAdvancedActions. An active card then loses
    // contactlessPayment, saveToTag, unlinkDevice and edit, as well as the whole status section.
    const Who everythingCollapsed{true, true, true, true, false};
    const Who merchant{false, true};
    const Who managerAdvanced{true, false, true, false, true};
    // Actions are compared as one joined string, so their order counts as well. An empty
    // statusActions differs from nullptr: the section is shown but offers nothing, as for a
    // manager's pending card.
    const struct {
        const char* name;
        Who who;
        const char* status;
        const char* actions;
        const char* statusActions; // nullptr: no status section
    } rows[] = {
        {"active holder", holder, "active", "toggleNumber,viewForPayment,print,reload", nullptr},
        {"active, contactless, advanced", holderNfcAdvanced, "active", "toggleNumber,viewForPayment,print,contactlessPayment,reload,edit", nullptr},
        {"absent status is active", holder, nullptr, "toggleNumber,viewForPayment,print,reload", nullptr},
        {"every right, advanced", everything, "active",
         "toggleNumber,viewForPayment,print,contactlessPayment,saveToTag,unlinkDevice,acceptContactless,acceptBarcode,reload,edit",
         "freeze,changeCode"},
        {"every right, collapsed", everythingCollapsed, "active",
         "toggleNumber,viewForPayment,print,acceptContactless,acceptBarcode,reload", nullptr},
        {"frozen, manager", managerAdvanced, "frozen", "toggleNumber,print,reload,edit", "activate,changeCode"},
        {"spent holder", holder, "spent", "toggleNumber,reload", nullptr},
        {"expired, collapsed", holder, "expired", "toggleNumber", nullptr},
        {"expired, advanced manager", managerAdvanced, "expired", "toggleNumber,renew", nullptr},
        {"pending, advanced manager", managerAdvanced, "pending_approval", "toggleNumber,edit", ""},
        {"spent, advanced manager", managerAdvanced, "spent", "toggleNumber,reload", ""},
        {"merchant", merchant, "active", "toggleNumber,acceptContactless,acceptBarcode", nullptr},
        {"cancelled, every right", everything, "cancelled", "toggleNumber,unlinkDevice", nullptr},
    };
    for (const auto& row : rows) {
        // The rows share the same expectations, so a failure would not show which row it came from
        // without this trace.
        SCOPED_TRACE(row.name);
        const PrepaidCardsState state = stateFor(row.who);
        const Json c = card(row.status);
        EXPECT_EQ(state.cardActions(c).join(','), QString::fromLatin1(row.actions));
        EXPECT_EQ(state.statusSectionShown(c), row.statusActions != nullptr);
        if (row.statusActions) {
            EXPECT_EQ(state.statusActions(c).join(','), QString::fromLatin1(row.statusActions));
        }
    }

    // The state is that of an ordinary holder; what is frozen is the card passed in. Freezing
    // hides the activation box but keeps the visual card, while a spent card loses the visual one.
    PrepaidCardsState frozen = stateFor(holderNfcAdvanced);
    EXPECT_FALSE(frozen.showsActivationBox(card("frozen")));
    EXPECT_TRUE(frozen.showsActivationBox(card("active")));
    EXPECT_TRUE(frozen.showsVisualCard(card("frozen")));
    EXPECT_FALSE(frozen.showsVisualCard(card("spent")));
    EXPECT_FALSE(stateFor(merchant).showsVisualCard(card("active")));
}

TEST(PrepaidCardsLoadTest, OnlineAnswersSnapshotsAndSelection)
{
    PrepaidCardsState state;
    // Id "9" is in none of the cards that follow, so it must vanish from both sets and from the
    // selection, while "1" and "2" stay.
    state.revealedCardIds = {"1", "9"};
    state.selectedForPrint = {"2", "9"};
    state.selectedCardId = QStringLiteral("9");
    // The numeric ids of the answer have to match the text ids in the sets. Null payments are
    // accepted here, unlike the text refused further down.
    state.applyOnline(Json{{"cards", {card("active", 1), card("frozen", 2)}}, {"payments", nullptr}}, {true, false, false, false});
    EXPECT_FALSE(state.loading);
    EXPECT_EQ(state.selectedCardId, QStringLiteral("1")) << "the selected card is gone: the first";
    EXPECT_EQ(state.revealedCardIds, QSet<QString>{"1"});
    EXPECT_EQ(state.selectedForPrint, QSet<QString>{"2"});
    EXPECT_FALSE(state.nfcEnabled);
    // The answer has no settings or selfService, so these are the defaults: a card amount of 0 and
    // one active card.
    EXPECT_EQ(state.maxCardAmount, 0);
    EXPECT_EQ(state.maxActiveCards, 1);
    EXPECT_FALSE(state.limitReached);
    EXPECT_FALSE(state.canCreate) << "only a manager may create without the service's word";
    // Of the rights, only the fourth has changed, and it is enough for canCreate while the answer
    // says nothing about it. With no cards left, the selection is cleared.
    state.applyOnline(Json{{"cards", Json::array()}}, {true, false, false, true});
    EXPECT_TRUE(state.canCreate);
    EXPECT_FALSE(state.selectedCardId);

    state.applyOnline(Json{{"cards", {card("active", 4)}},
                           {"settings", {{"nfc", {{"enabled", true}}}, {"maxCardAmount", 500}}},
                           {"selfService", {{"maxActiveCards", 2.9}, {"limitReached", true}, {"canCreate", "true"}}}},
                      {true, true, true, false});
    EXPECT_TRUE(state.nfcEnabled);
    EXPECT_EQ(state.maxCardAmount, 500);
    // The 2.9 in the answer is cut to 2, not rounded to 3.
    EXPECT_EQ(state.maxActiveCards, 2);
    EXPECT_TRUE(state.limitReached);
    EXPECT_FALSE(state.canCreate) << "only the literal true";
    // A card that is not an object, or payments that are not a list, make the whole answer
    // invalid.
    EXPECT_THROW(state.applyOnline(Json{{"cards", {1}}}, {}), std::invalid_argument);
    EXPECT_THROW(state.applyOnline(Json{{"payments", "x"}}, {}), std::invalid_argument);

    // Offline: the sets are not pruned, nothing accepted, managed or created.
    state.revealedCardIds = {"gone"};
    PrepaidOfflineSnapshot snapshot;
    snapshot.cards = {card("active", 7)};
    snapshot.nfcEnabled = true;
    // The snapshot grants this and NFC, so the refusals below must come from being offline and not
    // from the snapshot.
    snapshot.canAcceptPrepaidPayments = true;
    state.applySnapshot(snapshot);
    EXPECT_TRUE(state.offlineMode);
    EXPECT_FALSE(state.canAcceptPayments);
    EXPECT_FALSE(state.canManage);
    EXPECT_FALSE(state.canCreate);
    EXPECT_TRUE(state.limitReached);
    EXPECT_FALSE(state.canUseNfc);
    // Kept from the last online answer that was applied.
    EXPECT_EQ(state.maxCardAmount, 500);
    EXPECT_EQ(state.revealedCardIds, QSet<QString>{"gone"});
    // The selection is still corrected offline, unlike the sets: card 7 is the only one in the
    // snapshot.
    EXPECT_EQ(state.selectedCardId, QStringLiteral("7"));
    EXPECT_FALSE(state.isPrintable(card("active", 7))) << "no printing offline";
}

TEST(PrepaidCardsListTest, PrintablesPaymentsAndFilters)
{
    PrepaidCardsState state;
    state.canUseCards = true;
    // The last card is active but has no id, so it cannot be put into a selection that works by
    // id.
    state.cards = {card("active", 1), card("frozen", 2), card("spent", 3), card("pending_approval", 4), Json{{"status", "active"}}};
    state.selectedForPrint = {"3"};
    state.selectPrintable();
    // The old selection is replaced, not extended: the spent card 3 drops out, and the active and
    // frozen ones come in.
    EXPECT_EQ(state.selectedForPrint, (QSet<QString>{"1", "2"}));
    state.selectedForPrint = {"2", "1"};
    EXPECT_EQ(state.cardsToPrint(), (QList<Json>{card("active", 1), card("frozen", 2)})) << "in list order";

    // The user's payments of the card, then its own; a repeated id once, payments without ids all.
    Json c = card("active", 5);
    c["payments"] = {{{"id", 10}, {"createdAt", "2024-03-05T07:08:00Z"}, {"note", "own"}}, {{"createdAt", "2024-01-01"}}};
    // The card is matched by id as text or number, "5" or 5, and the payment of card 6 is left
    // out. Payment 10 stands both here and in the card, with different notes to show which copy is
    // kept.
    state.payments = {Json{{"id", 10}, {"prepaidCardId", "5"}, {"createdAt", "2024-03-05T07:08:00Z"}, {"note", "list"}},
                      Json{{"id", 11}, {"prepaidCardId", 6}},
                      Json{{"prepaidCardId", 5}, {"createdAt", "2025-01-01"}}};
    const QList<Json> mine = state.paymentsForCard(c);
    // Two payments come from the list and one from the card, newest first. The note "list" at
    // index 1 shows that the user's copy of payment 10 won.
    ASSERT_EQ(mine.size(), 3);
    EXPECT_EQ(mine[0]["createdAt"], "2025-01-01");
    EXPECT_EQ(mine[1]["note"], "list");
    EXPECT_EQ(mine[2]["createdAt"], "2024-01-01");

    const struct {
        const char* filter;
        const char* type;
        bool shown;
    } filters[] = {
        {"payments", "prepaid_multipay_payment_out", true}, {"payments", "merchant_payment_refund", true},
        {"payments", "prepaid_multipay_reload", false},     {"reloads", "prepaid_multipay_admin_debit", true},
        {"status", "prepaid_multipay_freeze", true},        {"status", "prepaid_multipay_pin_change", false},
        {"security", "prepaid_multipay_pin_change", true},  {"security", "", false},
        {"unknown", "anything", true},                      {"all", "", true},
    };
    // "all" and a filter the state does not know let everything through, while a known filter
    // refuses an empty type. A code change counts as security and not as status.
    for (const auto& row : filters) {
        state.activityFilter = QString::fromLatin1(row.filter);
        EXPECT_EQ(state.matchesActivityFilter(Json{{"type", row.type}}), row.shown) << row.filter << " " << row.type;
    }

    state.openDetails(Json{{"status", "active"}});
    EXPECT_FALSE(state.selectedCardId) << "a card without an id selects none";
    EXPECT_EQ(state.viewMode, QStringLiteral("details"));
    // Set by hand to show that going back to the list also hides the details again.
    state.showCardDetails = true;
    state.backToList();
    EXPECT_EQ(state.viewMode, QStringLiteral("list"));
    EXPECT_FALSE(state.showCardDetails);
}

TEST(PrepaidCardsTextTest, DatesStatusesAmountsCodesAndValidity)
{
    // Times are shown in UTC: 07:08 at +03:00 becomes 04:08, and a time without an offset is kept
    // as it stands. Text that is no date gives a dash.
    EXPECT_EQ(formatDateTime(QStringLiteral("2024-03-05T07:08:00Z")), QStringLiteral("2024-03-05 07:08"));
    EXPECT_EQ(formatDateTime(QStringLiteral("2024-03-05T07:08:00+03:00")), QStringLiteral("2024-03-05 04:08"));
    EXPECT_EQ(formatDateTime(QStringLiteral("2024-03-05T07:08:00")), QStringLiteral("2024-03-05 07:08"));
    EXPECT_EQ(formatDateTime(QStringLiteral("no date")), QStringLiteral("-"));

    const AppLocalizer english(QLocale(QLocale::English));
    EXPECT_EQ(statusLabel("frozen", english), QStringLiteral("Frozen"));
    // A status without a label of its own is shown as its code, and its colour falls back to a
    // fixed one.
    EXPECT_EQ(statusLabel("archived", english), QStringLiteral("archived"));
    EXPECT_EQ(statusColor("archived"), QColor(0x0F, 0x76, 0x6E));
    EXPECT_EQ(warningText("expiring_soon"), QStringLiteral("قرب انتهاء البطاقة"));

    // Spaces are trimmed and a comma counts as the decimal point, so "12,5" is 12.5. Text that is
    // no finite number gives 0, but negative amounts pass through, so a caller cannot take the
    // result to be positive.
    const std::pair<const char*, double> amounts[] = {{" 0.5 ", 0.5}, {"0", 0}, {"-5", -5}, {"abc", 0}, {"12,5", 12.5},
                                                      {"", 0},        {"inf", 0}, {".5", 0.5}};
    for (const auto& [text, value] : amounts)
        EXPECT_EQ(typedAmount(QString::fromLatin1(text)), value) << text;
    EXPECT_TRUE(isThreeDigitCode("007"));
    // Only the digits 0 to 9 count; Arabic-Indic ones are refused although Unicode calls them
    // digits too.
    for (const QString& refused : {QStringLiteral("12"), QStringLiteral("1234"), QStringLiteral("١٢٣"), QStringLiteral("12a")})
        EXPECT_FALSE(isThreeDigitCode(refused)) << refused.toStdString();

    // A fixed time keeps the results below from changing with the clock.
    const DateTime now = *parseIso(QStringLiteral("2026-03-10T15:00:00"));
    // The time left is rounded up to whole years and held between 1 and 5. From 10 March 2026, 10
    // March 2027 gives 1, the day after gives 2, and ten years ahead gives 5. An absent, past or
    // unreadable date gives 1.
    const struct {
        const char* expiresAt;
        int years;
    } validity[] = {{nullptr, 1}, {"2025-01-01T00:00:00", 1}, {"2027-03-10T00:00:00", 1}, {"2027-03-11T00:00:00", 2},
                    {"2036-03-10T00:00:00", 5}, {"soon", 1}};
    for (const auto& row : validity) {
        Json c = Json::object();
        if (row.expiresAt)
            c["expiresAt"] = row.expiresAt;
        EXPECT_EQ(validityYearsFromCard(c, now), row.years) << (row.expiresAt ? row.expiresAt : "absent");
    }
    // The widths stand on both sides of a limit: the wider layout begins at 600 and at 760
    // themselves, not one above.
    EXPECT_EQ(actionColumns(599), 2);
    EXPECT_EQ(actionColumns(600), 3);
    EXPECT_EQ(summaryColumns(759), 2);
    EXPECT_EQ(summaryColumns(760), 4);
    EXPECT_EQ(summaryColumns(519), 1);
    EXPECT_EQ(detailsColumns(900), 3);
}

} // namespace

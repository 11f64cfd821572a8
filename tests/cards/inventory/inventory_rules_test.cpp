/*
 * Checks the rules behind the inventory list without building a widget: which rows appear, what a
 * card's menu offers, how cards are labelled, and how paging, dates, the create dialog's input and
 * the offline figures become text or numbers. The rules are called directly with small models and
 * cards built here. Most tests walk a table of cases, so a new rule usually needs one more entry.
 * Labels depend on the localizer passed in, which is English throughout.
 */
#include "app/cards/issue/inventory_model.h"
#include "app/cards/issue/inventory_rules.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace pelvora;
using namespace pelvora::inventory_rules;

namespace {

// Builds a card that differs from the others only in what a test is about. The default value is
// not zero, which matters to the headline, and the barcode is the same for each card, so tests
// that tell cards apart set their own.
VirtualCard card(CardStatus status, const char* type = "standard", const char* scope = "general", double value = 5)
{
    VirtualCard c;
    c.barcode = QStringLiteral("7001");
    c.status = status;
    c.cardType = QString::fromLatin1(type);
    c.visibilityScope = QString::fromLatin1(scope);
    c.value = value;
    return c;
}

AppLocalizer english() { return AppLocalizer(QLocale(QLocale::English)); }

// Reduces the rows to their kinds, so that the tables can compare order and presence without the
// card indexes.
QList<RowKind> kinds(const InventoryModel& model)
{
    QList<RowKind> out;
    for (const Row& row : listRows(model))
        out.append(row.kind);
    return out;
}

} // namespace

// The cases show what decides each row. A print row needs an unused card, and the follow-up panel
// needs both the right and an overview. An administrator gets the actions row in place of the
// print row and the panel. An empty page shows the empty row and no pagination.
TEST(InventoryRulesTest, ListRowsFollowTheState)
{
    using K = RowKind;
    struct Case {
        const char* name;
        bool offline, monitor, overview, admin, print;
        QList<CardStatus> cards;
        QList<K> rows;
    };
    const QList<Case> cases{
        {"merchant with an unused card", false, false, false, false, true, {CardStatus::used, CardStatus::unused},
         {K::userPrintAction, K::card, K::card, K::pagination}},
        {"no unused card: no print row", false, false, false, false, true, {CardStatus::used}, {K::card, K::pagination}},
        {"offline with the panel, empty page", true, true, true, false, true, {}, {K::offlineBanner, K::offlineFollowup, K::empty}},
        {"monitor without an overview", false, true, false, false, false, {CardStatus::used}, {K::card, K::pagination}},
        {"administrator never sees the panel", false, true, true, true, true, {CardStatus::unused},
         {K::adminActions, K::card, K::pagination}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InventoryModel model;
        model.offline = c.offline;
        model.mayMonitorOfflineCards = c.monitor;
        // An overview with nothing in it still counts as present; a missing one hides the panel.
        if (c.overview)
            model.overview = OfflineCardOverview{};
        model.adminMode = c.admin;
        model.mayPrint = c.print;
        for (CardStatus status : c.cards)
            model.cards.append(card(status));
        EXPECT_EQ(kinds(model), c.rows);
    }
    InventoryModel model;
    model.cards = {card(CardStatus::used), card(CardStatus::used)};
    // No unused card means no row comes before the cards, so row 1 is the second card. Its index
    // points into the model's card list.
    EXPECT_EQ(listRows(model)[1], (Row{K::card, 1}));
}

TEST(InventoryRulesTest, MenuEntriesAndPrintableCards)
{
    struct Case {
        CardStatus status;
        bool print, del, admin;
        QStringList entries;
    };
    // The status limits the menu before the rights do: a used card offers a merchant nothing, even
    // with both rights. An administrator may transfer an archived card but not delete it.
    const QList<Case> cases{
        {CardStatus::unused, true, true, false, {QStringLiteral("print"), QStringLiteral("delete")}},
        {CardStatus::used, true, true, false, {}},
        {CardStatus::unused, false, true, true, {QStringLiteral("transfer"), QStringLiteral("admin_delete")}},
        {CardStatus::archived, true, true, true, {QStringLiteral("transfer")}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(menuEntries(card(c.status), c.print, c.del, c.admin), c.entries) << int(c.status) << c.admin;

    // The two unused cards stand at positions 1 and 3 and get their own barcodes, so the checks
    // can tell that the filter keeps them in list order.
    QList<VirtualCard> list{card(CardStatus::used), card(CardStatus::unused), card(CardStatus::archived), card(CardStatus::unused)};
    list[1].barcode = QStringLiteral("b");
    list[3].barcode = QStringLiteral("d");
    const QList<VirtualCard> printable = printableCards(list);
    ASSERT_EQ(printable.size(), 2);
    EXPECT_EQ(printable[0].barcode, QStringLiteral("b"));
    EXPECT_EQ(printable[1].barcode, QStringLiteral("d"));
}

TEST(InventoryRulesTest, KindLabelsHeadlinesAndTypeNames)
{
    const AppLocalizer texts = english();
    struct Case {
        const char* type;
        const char* scope;
        QString label;
    };
    // The type is decided before the scope: a restricted delivery card still reads as a delivery
    // card. For standard cards the spelling of the scope counts, as "restricted" and "Restricted"
    // take different texts.
    const QList<Case> cases{
        {"delivery", "restricted", texts.tr(QStringLiteral("shared.delivery_card_label"))},
        {"appointment", "general", QStringLiteral("Appointment ticket")},
        {"queue", "general", QStringLiteral("Queue ticket")},
        {"single_use", "general", texts.tr(QStringLiteral("screens_scan_card_screen.065"))},
        {"standard", " Branch ", texts.tr(QStringLiteral("screens_scan_card_screen.065"))},
        {"standard", "restricted", texts.tr(QStringLiteral("screens_scan_card_screen.066"))},
        {"standard", "Restricted", texts.tr(QStringLiteral("screens_scan_card_screen.067"))},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kindLabel(card(CardStatus::unused, c.type, c.scope), texts), c.label) << c.type << c.scope;

    // A ticket without a value is headed by its kind alone; with a value of 3 the headline must
    // say something else.
    EXPECT_EQ(headline(card(CardStatus::unused, "queue", "general", 0), texts), QStringLiteral("Queue ticket"));
    EXPECT_NE(headline(card(CardStatus::unused, "queue", "general", 3), texts), QStringLiteral("Queue ticket"));
    // The raw type is matched without regard to case or surrounding spaces.
    EXPECT_EQ(rawCardTypeLabel(QStringLiteral(" Single_Use "), texts), QStringLiteral("Entry card"));
    EXPECT_EQ(rawCardTypeLabel(QStringLiteral("subscription"), texts), texts.tr(QStringLiteral("shared.balance_card_label")));
}

TEST(InventoryRulesTest, PagingRangeAndDates)
{
    const AppLocalizer texts = english();
    EXPECT_EQ(pagingText(40, 2, 4, texts), QStringLiteral("40 card • page 2 of 4"));
    // Page 2 at 12 a page skips 12 cards, so the range starts at 13, and the 12 cards shown end it
    // at 24.
    EXPECT_EQ(rangeText(2, 12, 12, 40, texts), QStringLiteral("Showing 13 - 24 of 40"));
    EXPECT_EQ(rangeText(1, 12, 0, 0, texts), QStringLiteral("No cards in this section"));

    // Half past eleven at night in UTC is already 6 March in zones further east. The footer must
    // keep the stored day and not convert it.
    EXPECT_EQ(footerDate(*parseIso(QStringLiteral("2025-03-05T23:30:00Z"))), QStringLiteral("5/3/2025")) << "as stored";
    // Text that is no time and a missing time both give a dash, so callers need no check of their
    // own.
    EXPECT_EQ(localDateTime(QStringLiteral("not a time")), QStringLiteral("-"));
    EXPECT_EQ(localDateTime(std::optional<DateTime>()), QStringLiteral("-"));
    EXPECT_EQ(localDateTime(QStringLiteral("2026-01-02T03:04:05")), QStringLiteral("2026/01/02 03:04"));

    // The picks build on one another, so their order matters. With nothing picked, the dialog
    // starts at today. A from-date of 1 April lies after the to-date of 1 March and pulls it
    // along. The reverse does not hold: a to-date of 1 February stays before the from-date, which
    // is left alone.
    const QDate today(2026, 6, 1);
    std::optional<QDate> from;
    std::optional<QDate> to;
    EXPECT_EQ(initialPickDate(false, from, to, today), today);
    applyPickedDate(false, QDate(2026, 3, 1), from, to);
    EXPECT_EQ(initialPickDate(false, from, to, today), QDate(2026, 3, 1));
    EXPECT_EQ(initialPickDate(true, from, to, today), today) << "the from-date starts from itself";
    applyPickedDate(true, QDate(2026, 4, 1), from, to);
    EXPECT_EQ(to, QDate(2026, 4, 1)) << "a later from-date moves the to-date";
    applyPickedDate(false, QDate(2026, 2, 1), from, to);
    EXPECT_EQ(to, QDate(2026, 2, 1)) << "an earlier to-date is taken as picked";
    EXPECT_EQ(from, QDate(2026, 4, 1));
}

TEST(InventoryRulesTest, CreateRequestReadsTheDialog)
{
    struct Case {
        QString value, count, type;
        double sentValue;
        int quantity;
        QString sentType;
    };
    // Spaces around the numbers are ignored. A value that is not a number becomes 0, while a count
    // that is empty or not whole, such as "2.5", becomes 1. An empty type falls back to
    // "standard".
    const QList<Case> cases{
        {QStringLiteral(" 12.5 "), QStringLiteral(" 3 "), QStringLiteral("delivery"), 12.5, 3, QStringLiteral("delivery")},
        {QStringLiteral("abc"), QString(), QString(), 0, 1, QStringLiteral("standard")},
        {QStringLiteral("5"), QStringLiteral("2.5"), QStringLiteral("single_use"), 5, 1, QStringLiteral("single_use")},
    };
    for (const Case& c : cases) {
        const CreateRequest request = createRequest(c.value, c.count, c.type);
        EXPECT_DOUBLE_EQ(request.value, c.sentValue) << c.value.toStdString();
        EXPECT_EQ(request.quantity, c.quantity) << c.count.toStdString();
        EXPECT_EQ(request.cardType, c.sentType);
    }
}

TEST(InventoryRulesTest, FollowupFigures)
{
    const AppLocalizer texts = english();
    // Without an overview the figures are zero or empty, but the number of revealed cards is
    // passed in separately and still shows.
    const Followup none = followup(std::nullopt, 2, texts);
    EXPECT_EQ(none.saved, 0);
    EXPECT_EQ(none.revealed, 2);
    EXPECT_TRUE(none.lastSyncAt.isEmpty());

    OfflineCardOverview overview;
    overview.cachedCount = 9;
    overview.summary.count = 2;
    overview.summary.amount = 17.5;
    // The sync time is unreadable and the source has spaces around it on purpose: the first is
    // kept and later shown as a dash, the second is trimmed.
    overview.settings.values = Json{{"maxPendingCount", 50}, {"syncIntervalMinutes", 30}, {"lastSyncAt", "bad"},
                                    {"lastSyncSource", " queue "}};
    for (int i = 0; i < 5; ++i)
        overview.unknownLookups.push_back(Json{{"barcode", std::string("u").append(std::to_string(i))}});
    // The first three entries each lack something different: one has no message, one has no
    // barcode, and one is empty. They are also the three that are kept, so the checks below see
    // each fallback.
    overview.history.push_back(Json{{"barcode", "h0"}, {"status", "rejected"}});
    overview.history.push_back(Json{{"message", " done "}});
    overview.history.push_back(Json::object());
    for (int i = 3; i < 12; ++i)
        overview.history.push_back(Json{{"barcode", std::string("h").append(std::to_string(i))}});
    const Followup figures = followup(overview, 4, texts);
    EXPECT_EQ(figures.saved, 9);
    EXPECT_EQ(figures.awaiting, 2);
    EXPECT_DOUBLE_EQ(figures.pendingAmount, 17.5);
    EXPECT_EQ(figures.unknown, 5);
    EXPECT_EQ(figures.maxPendingCount, 50);
    EXPECT_EQ(figures.syncIntervalMinutes, 30);
    EXPECT_EQ(figures.lastSyncSource, QStringLiteral("queue"));
    EXPECT_EQ(localDateTime(figures.lastSyncAt), QStringLiteral("-"));
    // Five lookups, u0 to u4, are cut to the first three.
    ASSERT_EQ(figures.alerts.size(), 3) << "the three oldest";
    EXPECT_EQ(figures.alerts[0].title, QStringLiteral("u0"));
    EXPECT_EQ(figures.alerts[2].text, QStringLiteral("Awaiting verification when internet is available."));
    ASSERT_EQ(figures.history.size(), 3) << "the three newest";
    // The text is the message if there is one, otherwise the status, otherwise a general sentence.
    // A missing barcode is replaced in the title.
    EXPECT_EQ(figures.history[0].text, QStringLiteral("rejected"));
    EXPECT_EQ(figures.history[1].title, QStringLiteral("Sync batch"));
    EXPECT_EQ(figures.history[1].text, QStringLiteral("done"));
    EXPECT_EQ(figures.history[2].text, QStringLiteral("Offline activity synced."));
}

// How a notification is classified, labelled and summed up: the kind, type, status and priority
// tables, the row's lines, the chips of the details sheet and the copyable error report.
#include "app/api/currency_formatter.h"
#include "app/core/bidi_text.h"
#include "app/notifications/notification_presentation.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

using P = NotificationPresentation;

// The expected labels are written out per language, so each check passes the localizer it means
// instead of relying on a current one.
const AppLocalizer english(QLocale(QLocale::English));
const AppLocalizer arabic(QLocale(QLocale::Arabic));

// Builds a notification whose `data` is an object even when the caller gives none. The second
// argument replaces a `data` entry already in `fields`.
Json item(Json fields, Json data = Json::object())
{
    fields["data"] = std::move(data);
    return fields;
}

// Flattens each chip to `icon|label`, so that one list comparison checks the number of chips,
// their order, their icons and their texts. The isolates are stripped here, so an expected text
// that may hold some, such as an amount, has to be stripped as well before it is compared.
QStringList labels(const QList<NotificationChip>& chips)
{
    QStringList shown;
    for (const NotificationChip& chip : chips)
        shown.append(chip.icon + QLatin1Char('|') + stripIsolates(chip.label));
    return shown;
}

TEST(NotificationPresentation, KindsTypesStatusesAndPriorities)
{
    struct KindRow {
        Json item;
        NotificationKind kind;
    };
    // A category that names a kind wins over type and source type, after trimming and without
    // regard to case: " Financial " beats `admin_alert`. The category "general" settles nothing,
    // so the type `password_changed` still gives account and the source type `admin_alert` still
    // gives admin. A bare `topup` stays general, because that type alone does not make an item
    // financial.
    const QList<KindRow> kinds{
        {{{"category", "admin"}, {"type", "financial_transaction"}}, NotificationKind::admin},
        {{{"category", " Financial "}, {"sourceType", "admin_alert"}}, NotificationKind::financial},
        {{{"category", "general"}, {"type", "password_changed"}}, NotificationKind::account},
        {{{"type", "ACCOUNT_LOCKED"}}, NotificationKind::account},
        {{{"sourceType", "admin_alert"}, {"category", "general"}}, NotificationKind::admin},
        {{{"sourceType", "admin_custom_notification"}}, NotificationKind::admin},
        {{{"type", "financial_transaction"}}, NotificationKind::financial},
        {{{"type", "topup"}}, NotificationKind::general},
        {Json::object(), NotificationKind::general},
    };
    for (const KindRow& row : kinds)
        EXPECT_EQ(P::kind(row.item), row.kind) << row.item.dump();
    EXPECT_EQ(P::categoryLabel(NotificationKind::admin, arabic), QStringLiteral("إداري"));

    struct TypeRow {
        Json item;
        const char* label;
        const char* icon;
    };
    // Label and icon are worked out separately and may disagree. `balance_credit` has no label of
    // its own but gets the incoming arrow, while `wallet_topup_received` is labelled as a top-up
    // and keeps the plain bell. In the first row the transaction type in `data` overrides the
    // item's own type, trimmed and in any case. In the last row the icon comes from the account
    // kind.
    const QList<TypeRow> types{
        {item({{"type", "general"}}, {{"transactionType", " WITHDRAWAL "}}), "Withdrawal request", "call-made"},
        {item({{"type", "balance_credit"}}), "General notification", "call-received"},
        {item({{"type", "wallet_topup_received"}}), "Balance top-up", "notifications"},
        {item({{"type", "transfer_out"}, {"category", "financial"}}), "Outgoing transfer", "call-made"},
        {item({{"type", "issue_cards"}}), "Card issuance", "layers"},
        {item({{"type", "admin_usage_instruction"}, {"sourceType", "admin_custom_notification"}}), "In-app usage instruction",
         "admin-panel-settings"},
        // A present but empty transaction type is not replaced by the type.
        {item({{"type", "topup"}, {"category", "account"}}, {{"transactionType", ""}}), "General notification", "verified-user"},
    };
    for (const TypeRow& row : types) {
        SCOPED_TRACE(row.item.dump());
        EXPECT_EQ(P::typeLabel(row.item, english), QString::fromUtf8(row.label));
        EXPECT_EQ(P::visualIcon(row.item), QString::fromLatin1(row.icon));
    }

    // A blank `status` counts as absent, so the lookup moves on to `requestStatus`, whose value
    // comes back trimmed and in lower case. The label and colour lookups below are given that
    // normalised form.
    const Json approved = item({{"type", "x"}}, {{"status", " "}, {"requestStatus", " Approved "}});
    ASSERT_EQ(P::statusValue(approved), QStringLiteral("approved"));
    EXPECT_EQ(P::statusLabel(QStringLiteral("approved"), arabic), QStringLiteral("معتمد"));
    EXPECT_EQ(P::statusColor(QStringLiteral("approved")), QColor(0x16, 0xA3, 0x4A));
    EXPECT_EQ(P::statusColor(QStringLiteral("pending")), QColor(0xB4, 0x53, 0x09));
    EXPECT_EQ(P::statusColor(QStringLiteral("failed")), QColor(0xDC, 0x26, 0x26));
    // An unknown status has no label at all, so its raw text is not passed off as one.
    EXPECT_EQ(P::statusLabel(QStringLiteral("on_hold"), english), std::nullopt);
    // A status inside `metadata` is not read, unlike the names and card fields that the chips take
    // from there.
    EXPECT_EQ(P::statusValue(item(Json::object(), {{"metadata", {{"status", "approved"}}}})), std::nullopt);

    EXPECT_EQ(P::priorityLabel(QStringLiteral("urgent"), english), QStringLiteral("Urgent"));
    EXPECT_EQ(P::priorityLabel(QStringLiteral("important"), english), QStringLiteral("Important"));
    // The priority is matched exactly as written: upper case is not recognised and falls back to
    // the normal label.
    EXPECT_EQ(P::priorityLabel(QStringLiteral("URGENT"), english), QStringLiteral("Normal"));
}

TEST(NotificationPresentation, RowLines)
{
    // Works line by line: "Title:" and the Arabic label go, the latter even with spaces and a
    // full-width colon, each remaining line is trimmed and the blank one is dropped. "subjectless"
    // has no colon after it and stays whole.
    EXPECT_EQ(P::stripFieldLabel(QStringLiteral("Title: Hello\r\n  \n عنوان الرسالة ： مرحبا \nsubjectless")),
              QStringLiteral("Hello\nمرحبا\nsubjectless"));

    // An error title in `data` goes before the item's own title and loses its label too, here
    // written in lower case.
    const Json labelled = item({{"title", "own"}}, {{"errorTitle", "title: Crash in scan"}});
    EXPECT_EQ(P::listTitle(labelled), QStringLiteral("Crash in scan"));
    // A blank subject does not hide the item's own title, which is shown trimmed.
    EXPECT_EQ(P::listTitle(item({{"title", " own "}}, {{"subject", "  "}})), QStringLiteral("own"));

    // Details equal to the title are dropped, unless an amount stands in front.
    const Json same = item({{"title", "Top-up"}, {"body", "Details: Top-up"}});
    // The body is compared after its label is removed: "Details: Top-up" becomes "Top-up", equals
    // the title and leaves an empty line.
    EXPECT_EQ(P::rowDetailsLine(same), QString());
    Json withAmount = same;
    withAmount["data"]["amount"] = 25;
    // The body still repeats the title here, so the amount stands alone, without a separator.
    EXPECT_EQ(P::rowDetailsLine(withAmount), CurrencyFormatter::ils(25));
    // A description in `data` is used in place of the body. It differs from the title, so it
    // follows the amount.
    withAmount["data"]["description"] = "from Sam";
    EXPECT_EQ(P::rowDetailsLine(withAmount), CurrencyFormatter::ils(25) + QStringLiteral(" - from Sam"));
    withAmount["data"]["amount"] = "25";
    EXPECT_EQ(P::rowDetailsLine(withAmount), QStringLiteral("from Sam")) << "a text is no amount";
}

TEST(NotificationPresentation, PeopleAndCardChips)
{
    // A value found through the second key list gets an "@" in front, but not a second one if it
    // already has it.
    EXPECT_EQ(P::displayUser({{"u", "sam"}}, {"n"}, {"u"}), QStringLiteral("@sam"));
    EXPECT_EQ(P::displayUser({{"u", "@sam"}}, {"n"}, {"u"}), QStringLiteral("@sam"));
    // The blank value is passed over and the search goes on into `metadata` with the last key
    // list. What is found there is shown without an "@".
    EXPECT_EQ(P::displayUser({{"n", " "}, {"metadata", {{"m", "Sam A"}}}}, {"n"}, {"u"}, {"m"}), QStringLiteral("Sam A"));
    EXPECT_EQ(P::displayUser({{"n", ""}}, {"n"}, {"u"}), std::nullopt);

    // The related user is also the sender: one sender chip and one related-user chip.
    const Json sentByActor = item({{"type", "general"}}, {{"sentByUsername", "admin"}});
    EXPECT_EQ(labels(P::sheetChips(sentByActor, english)),
              (QStringList{"notifications|General", "category|General notification", "admin-panel-settings|Sent by: @admin",
                           "person|Related user: @admin"}));

    // A related user who is not the sender shows twice; sender and recipient chips follow.
    const Json transfer = item({{"type", "transfer_in"}, {"category", "financial"}, {"traceId", " t-7 "}},
                               {{"actorDisplayName", "Lina"},
                                {"senderUsername", "omar"},
                                {"metadata", {{"recipientDisplayName", "Huda"}}},
                                {"status", "completed"},
                                {"amount", 12.5},
                                {"fee", 0.5},
                                {"priority", "urgent"}});
    // The fields come from three levels: the trace id from the item, most others from `data`, the
    // recipient from `metadata`. The list fixes the order of the chips, and the trace id is shown
    // trimmed.
    EXPECT_EQ(labels(P::sheetChips(transfer, english)),
              (QStringList{"wallet|Financial", "category|Incoming transfer", "flag|Completed",
                           "payments|" + stripIsolates(CurrencyFormatter::ils(12.5)), "percent|" + stripIsolates(CurrencyFormatter::ils(0.5)),
                           "person|Related user: Lina", "call-received|From: @omar", "call-made|To: Huda",
                           "person-pin|Related user: Lina", "priority-high|Urgent", "bug-report|Trace: t-7"}));

    // Cards: context from the type or from a card field, sources from the table or as they came.
    const Json cardData{{"actorUsername", "sam"},     {"cardSourceType", "issued_cards"}, {"redeemedByDisplayName", "Ali"},
                        {"metadata", {{"customerName", "Noor"}, {"barcode", "123"}}}};
    // The type is trimmed and matched in any case, so " Redeem_Card " gives card context.
    // `issued_cards` is translated through the source table, while customer and barcode are found
    // in `metadata`.
    EXPECT_EQ(labels(P::cardContextChips(cardData, QStringLiteral(" Redeem_Card "), english)),
              (QStringList{"person|By @sam", "add-card|Card source: Local issue", "checklist|Used by Ali", "badge|Customer: Noor",
                           "qr-code|Card 123"}));
    // With a type that is not about cards, neither the source type nor the redeemer in `cardData`
    // is enough to bring up the chips. A `cardBarcode` directly in the data is, as the next check
    // shows.
    EXPECT_TRUE(P::cardContextChips(cardData, QStringLiteral("topup"), english).isEmpty()) << "metadata gives no context";
    EXPECT_FALSE(P::cardContextChips({{"cardBarcode", "9"}}, QStringLiteral("topup"), english).isEmpty());
    // A source that is not in the table is shown as it came, a source type in `metadata` is used
    // too, and a card owner goes before the source type.
    EXPECT_EQ(P::cardSourceLabel({{"cardSourceType", "kiosk"}}, english), QStringLiteral("kiosk"));
    EXPECT_EQ(P::cardSourceLabel({{"metadata", {{"sourceType", "card_print_request"}}}}, arabic), QStringLiteral("طلب طباعة البطاقات"));
    EXPECT_EQ(P::cardSourceLabel({{"cardOwnerUsername", "z"}, {"cardSourceType", "app"}}, english), QStringLiteral("@z"));
}

TEST(NotificationPresentation, CopyableErrorReport)
{
    // A title and a general type alone give no report, so there is nothing to copy for an ordinary
    // notification.
    EXPECT_EQ(P::copyableErrorReport(item({{"type", "general"}, {"title", "Hi"}})), std::nullopt);

    // A trace id is enough to turn the same ordinary notification into a report. The labels are
    // Arabic whatever the interface language is, as the method takes no localizer.
    const std::optional<QString> traced =
        P::copyableErrorReport(item({{"type", "general"}, {"title", "Hi"}, {"createdAt", "2026-01-02"}, {"traceId", "t-1"}}));
    ASSERT_TRUE(traced);
    EXPECT_EQ(*traced, QStringLiteral("عنوان الإشعار: Hi\nوقت الإشعار: 2026-01-02\nرمز التتبع: t-1\nنوع الإشعار: general"));

    const Json crash = item({{"type", "admin_client_crash"}, {"title", "Crash"}, {"body", "It broke"}},
                            {{"errorKind", "zoned_error"},
                             {"appBuild", "17"},
                             {"route", "/home"},
                             {"details", "line 1\nline 2"},
                             {"metadata", {{"stackTrace", "#0 main"}}}});
    // Fields without a value leave no line behind: this item has no time and no trace id. A build
    // number without a version is written as "+17". The long texts follow as sections of their
    // own, each after an empty line, and keep their line breaks.
    EXPECT_EQ(P::copyableErrorReport(crash),
              QStringLiteral("عنوان الإشعار: Crash\nنوع الإشعار: admin_client_crash\nنوع الخطأ: zoned_error\n"
                             "إصدار التطبيق: +17\nالمسار: /home\n\nنص الإشعار:\nIt broke\n\nالتفاصيل الكاملة:\nline 1\nline 2\n\n"
                             "الأثر البرمجي الكامل:\n#0 main"));
    // A preview of the stack trace is enough for a report, even with an unknown type and no title.
    EXPECT_TRUE(P::copyableErrorReport(item({{"type", "x"}}, {{"stackTracePreview", "#1"}})));
}

} // namespace
} // namespace pelvora

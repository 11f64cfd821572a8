// The reading rules both support screens share: the chat timeline's order, delivery marks,
// realtime notice filtering, attachment sizes and the names attachments are saved under.
#include "app/support/support_ticket_records.h"

#include "app/platform/file_saver.h"

#include <gtest/gtest.h>

namespace pelvora::support {
namespace {

// Feeds literal JSON records to the reading functions and compares the results with exact strings,
// enum values or booleans, without a screen or a server. The larger groups of cases sit in local
// tables walked by a loop, and a failing row is named by dumping its JSON. kindsAndTimes flattens
// a timeline into kind@time strings, so one list comparison covers both the order of the entries
// and the _timelineKind marker that chatTimeline puts on them.
QStringList kindsAndTimes(const JsonRecords& entries)
{
    QStringList out;
    for (const Json& entry : entries)
        out << textOr(entry, "_timelineKind") + QLatin1Char('@') + textOr(entry, "createdAt");
    return out;
}

TEST(SupportRecords, TimelineMergesTheThreeListsNewestFirstByPlainText)
{
    EXPECT_TRUE(chatTimeline(Json::object()).isEmpty());
    // The message "b" and a status event share 10:00, which pins the tie: the message comes first.
    // The empty status object is kept as "status@", and its empty time sorts below any real one,
    // so it ends up last.
    const Json ticket = {
        {"messages",
         {{{"createdAt", "2026-01-02T10:00"}, {"body", "b"}},
          {{"createdAt", "2026-01-01T09:00"}},
          {{"createdAt", "2026-01-03T08:00"}}}},
        {"statusEvents", {{{"createdAt", "2026-01-02T10:00"}}, Json::object()}},
        // Older than two of the messages: it stands above them.
        {"attachments", {{{"createdAt", "2026-01-01T12:00"}, {"id", 4}}}},
    };
    const JsonRecords timeline = chatTimeline(ticket);
    EXPECT_EQ(kindsAndTimes(timeline),
              (QStringList{"message@2026-01-03T08:00", "message@2026-01-02T10:00", "status@2026-01-02T10:00",
                           "attachment@2026-01-01T12:00", "message@2026-01-01T09:00", "status@"}));
    // Entries keep their fields; lists that are not objects give nothing.
    EXPECT_EQ(timeline[1]["body"], "b");
    EXPECT_TRUE(chatTimeline(Json{{"messages", {1, "x"}}}).isEmpty());
}

TEST(SupportRecords, DeliveryAndSides)
{
    struct Case {
        Json message;
        Delivery delivery;
    };
    // A readAt of blanks counts as unset, yet " x" is enough for delivered: the value is tested
    // for being non-blank, not parsed as a date. When both marks are set, read wins.
    const Case cases[] = {
        {Json::object(), Delivery::sent},
        {{{"readAt", "   "}, {"deliveredAt", ""}}, Delivery::sent},
        {{{"deliveredAt", " x"}}, Delivery::delivered},
        {{{"readAt", "2026"}, {"deliveredAt", "2025"}}, Delivery::read},
    };
    for (const Case& c : cases)
        EXPECT_EQ(deliveryOf(c.message), c.delivery) << c.message.dump();

    // The two readings differ on "Customer" with a capital: exact refuses it and folded accepts
    // it. A missing senderKind is not a customer in either, and attachments follow the exact
    // reading.
    const Json lower{{"senderKind", "customer"}}, capital{{"senderKind", "Customer"}}, none = Json::object();
    EXPECT_TRUE(isCustomerMessageExact(lower));
    EXPECT_FALSE(isCustomerMessageExact(capital));
    EXPECT_TRUE(isCustomerMessageFolded(capital));
    EXPECT_FALSE(isCustomerMessageExact(none));
    EXPECT_FALSE(isCustomerMessageFolded(none));
    EXPECT_FALSE(isCustomerAttachment(Json{{"uploaderKind", "Customer"}}));
}

TEST(SupportRecords, NoticesAboutSupportTickets)
{
    struct Case {
        Json notice;
        QString ticketId;
        bool concerns;
    };
    // ticketId comes first, then the trimmed part of sourceId before the colon, so " 42 :reply"
    // gives "42". A null ticketId falls through to sourceId, but a blank one ends the search with
    // no id. A wallet notice counts as soon as an id is found, and a support type counts even
    // without one.
    const Case cases[] = {
        {{{"type", " Support_Ticket_Message "}, {"ticketId", 7}}, "7", true},
        {{{"type", "support_ticket"}}, "", true},
        {{{"sourceType", "SUPPORT_TICKET"}}, "", true},
        {{{"type", "wallet"}, {"sourceId", " 42 :reply"}}, "42", true},
        {{{"type", "wallet"}, {"ticketId", "  "}, {"sourceId", "42:reply"}}, "", false},
        {{{"type", "wallet"}, {"ticketId", nullptr}, {"sourceId", "9"}}, "9", true},
        {{{"type", "wallet_topup"}}, "", false},
        {Json::object(), "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(noticeTicketId(c.notice), c.ticketId) << c.notice.dump();
        EXPECT_EQ(concernsSupportTickets(c.notice), c.concerns) << c.notice.dump();
    }
}

TEST(SupportRecords, SizesAndImages)
{
    // Whole numbers and strings holding whole numbers are read; the floating 2048.0 and "12.5"
    // give "0 B". The unit is chosen before rounding: 1048575 is still below 1048576, so it is
    // divided by 1024 and rounds to "1024.0 KB".
    const std::pair<Json, QString> sizes[] = {
        {Json::object(), "0 B"},          {{{"sizeBytes", 0}}, "0 B"},
        {{{"sizeBytes", 1023}}, "1023 B"}, {{{"sizeBytes", 1024}}, "1.0 KB"},
        {{{"sizeBytes", 1536}}, "1.5 KB"}, {{{"sizeBytes", "2048"}}, "2.0 KB"},
        {{{"sizeBytes", 2048.0}}, "0 B"},  {{{"sizeBytes", "12.5"}}, "0 B"},
        {{{"sizeBytes", 1048575}}, "1024.0 KB"}, {{{"sizeBytes", 1048576}}, "1.0 MB"},
    };
    for (const auto& [attachment, text] : sizes)
        EXPECT_EQ(formatBytes(attachment), text) << attachment.dump();
    EXPECT_TRUE(isImageAttachment(Json{{"mimeType", "IMAGE/PNG"}}));
    EXPECT_FALSE(isImageAttachment(Json{{"mimeType", "application/pdf"}}));
    EXPECT_FALSE(isImageAttachment(Json::object()));
}

TEST(SupportRecords, SavedNamesAreOneCleanFileNameComponent)
{
    struct Case {
        Json attachment;
        QString base;
        QString extension;
        QString mime;
    };
    const QString pdf = platform::MimeType::pdf, other = platform::MimeType::other;
    // A suffix is cut from the base only where it serves as the extension. ".PDF" differs in case
    // from the "pdf" the MIME type gives, so "Scan.PDF" stays whole, and "p-n_g" is no extension
    // at all. Backslashes turn into underscores, which leaves one path component. The literal
    // "\x01" "c.txt" is split because the hex escape would otherwise swallow the "c".
    const Case cases[] = {
        {{{"name", "report.pdf"}, {"mimeType", "application/pdf"}}, "report", "pdf", pdf},
        {{{"mimeType", "application/pdf"}}, "support-file", "pdf", pdf},
        {{{"name", "my file?.txt"}}, "my_file_", "txt", other},
        {{{"name", "Scan.PDF"}, {"mimeType", "application/pdf"}}, "Scan.PDF", "pdf", pdf},
        {{{"name", "photo"}, {"mimeType", "image/jpeg"}}, "photo", "jpg", platform::MimeType::jpeg},
        {{{"name", "a.p-n_g"}, {"mimeType", "image/png"}}, "a.p-n_g", "png", platform::MimeType::png},
        {{{"name", "..\\..\\win.ini"}}, ".._.._win", "ini", other},
        // Control characters, dot-only names and device names never leave the folder or fail.
        {{{"name", "a\tb\x01" "c.txt"}}, "a_b_c", "txt", other},
        {{{"name", " .. "}}, "support-file", "", other},
        {{{"name", "CON.txt"}}, "_CON", "txt", other},
        {{{"name", "lpt1"}, {"mimeType", "application/pdf"}}, "_lpt1", "pdf", pdf},
    };
    for (const Case& c : cases) {
        const SavedName saved = savedNameFor(c.attachment);
        EXPECT_EQ(saved.baseName, c.base) << c.attachment.dump();
        EXPECT_EQ(saved.extension, c.extension) << c.attachment.dump();
        EXPECT_EQ(saved.mimeType, c.mime) << c.attachment.dump();
    }
    // The ends are trimmed first, then one underscore replaces each bad character: blank, slash,
    // blank between "a" and "b" give three, without merging.
    EXPECT_EQ(safeFileName(QStringLiteral(" a / b : c ")), QStringLiteral("a___b___c"));
}

TEST(SupportRecords, ASingleTicketAnswerMustCarryAnObject)
{
    // A missing ticket and one that is a string both throw, so a caller gets an error instead of
    // an empty record.
    EXPECT_EQ(ticketOf(Json{{"ticket", {{"id", 1}}}})["id"], 1);
    EXPECT_THROW(ticketOf(Json::object()), std::exception);
    EXPECT_THROW(ticketOf(Json{{"ticket", "1"}}), std::exception);
}

} // namespace
} // namespace pelvora::support

// Writes the seed corpora with the application's own writers: `make_corpus <fuzz folder>`.
#include "app/auth/local_security_service.h"
#include "app/base/iso_time.h"
#include "app/base/json.h"
#include "app/auth/encrypted_value_envelope.h"
#include "app/cards/scan/offline_card_records.h"
#include "app/cards/scan/offline_card_service.h"
#include "app/cards/scan/temporary_transfer.h"
#include "app/debtbook/debt_book_service.h"
#include "app/external_transfers/external_transfer_offline_service.h"
#include "app/cards/scan/prepaid_multipay_nfc.h"
#include "app/cards/scan/prepaid_multipay_nfc_queue_service.h"
#include "app/store/service/store_storage.h"
#include "app/store/spreadsheet/xlsx_sheet_writer.h"
#include "app/api/csv_export.h"

#include <QCoro/QCoroTask>
#include "fuzz_support.h"
#include "spreadsheet_support.h"

#include <QDir>
#include <QFile>

#include <chrono>
#include <cstdio>

using namespace pelvora;

namespace {

// The fuzz folder from the command line. main() sets it before the first seed(), which builds its
// paths from it.
QString root;

// Writes one file, <root>/<target>/corpus/<name>, for example iso_time/corpus/utc, creating the
// folders it needs and replacing an earlier seed of that name. A failure is reported on standard
// error and the run goes on with the next seed.
void seed(const char* target, const char* name, const QByteArray& bytes)
{
    const QString dir = root + QLatin1Char('/') + QLatin1String(target) + QStringLiteral("/corpus");
    QDir().mkpath(dir);
    QFile file(dir + QLatin1Char('/') + QLatin1String(name));
    // write() returns the number of bytes taken, or -1, so one comparison covers both a failed and
    // a partial write.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        std::fprintf(stderr, "cannot write %s/%s\n", target, name);
}

// The workbook parts of the hand-made seeds, in the order the XLSX target's second input form
// takes them (workbook, its relations, shared strings, styles, first sheet, second sheet).
QList<QByteArray> handWorkbookParts(bool date1904)
{
    // The literal is cut in two around the date1904 value; wrapping the first piece in QByteArray
    // makes each + a concatenation, as two character pointers cannot be added. The flag moves the
    // day that serial numbers count from: 45306 is 2024-01-15 when it is 0 and 2028-01-16 when it
    // is 1, so one sheet gives two sets of dates.
    const QByteArray workbook = QByteArray(R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904=")") + (date1904 ? "1" : "0") + R"("/>
<sheets><sheet name="Accounts" sheetId="1" r:id="rId1"/><sheet name="Empty" sheetId="2" r:id="rId2"/></sheets></workbook>)";
    // One target is relative to the workbook's folder and the other absolute within the package.
    // They lead to xl/worksheets/sheet1.xml and xl/worksheets/sheet2.xml, the names zippedParts()
    // stores the sheets under, so a renamed sheet has to change in both places.
    const QByteArray relations = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Target="worksheets/sheet1.xml"/><Relationship Id="rId2" Target="/xl/worksheets/sheet2.xml"/>
</Relationships>)";
    // Cells refer to these strings by zero-based position, so their order matters. String 1 is
    // split into two formatted runs, "Ah" and "med " with a trailing blank, followed by a phonetic
    // hint "X" that is not part of the cell's text. String 2 holds the escape _x000A_, which
    // stands for a line feed.
    const QByteArray shared = R"(<?xml version="1.0"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><si><t>name</t></si>
<si><r><t>Ah</t></r><r><t xml:space="preserve">med </t></r><rPh sb="0" eb="1"><t>X</t></rPh></si><si><t>a_x000A_b</t></si></sst>)";
    // A cell's s attribute is a position in cellXfs, not a number format id: s="1" leads to the
    // built-in date format 14, s="2" to the custom date 164, s="3" to the built-in time 20 and
    // s="4" to the elapsed hours of 165. An xf inserted in the middle would shift the meaning of
    // the sheet's fifth row.
    const QByteArray styles = R"(<?xml version="1.0"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd"/><numFmt numFmtId="165" formatCode="[h]:mm"/></numFmts>
<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="20"/><xf numFmtId="165"/></cellXfs>
</styleSheet>)";
    // The third row and its cells carry no r attribute, so their place follows from what came
    // before: row 3, columns A and B. Row 4 is absent. In row 5 the fraction of a serial number is
    // the time of day: 45306.5 is noon, 0.75 is 18:00, and 1.5 under [h]:mm is 36:00. B2 is a
    // number cell whose text starts with a zero.
    const QByteArray sheet = QByteArray(R"(<?xml version="1.0"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>phone</t></is></c><c r="C1" t="str"><f>1+1</f><v>balance</v></c></row>
<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2"><v>0599123456789</v></c><c r="C2"><v>2.5</v></c><c r="D2" t="b"><v>1</v></c></row>
<row><c t="e"><v>#DIV/0!</v></c><c t="s"><v>2</v></c></row>
<row r="5"><c r="A5" s="1"><v>45306</v></c><c r="B5" s="2"><v>45306.5</v></c><c r="C5" s="3"><v>0.75</v></c><c r="D5" s="4"><v>1.5</v></c></row>
</sheetData></worksheet>)");
    const QByteArray empty = R"(<?xml version="1.0"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)";
    return {workbook, relations, shared, styles, sheet, empty};
}

QByteArray zippedParts(const QList<QByteArray>& parts)
{
    // Names and parts are paired by position, so this order has to stay that of the list
    // handWorkbookParts() returns, and parts may hold at most six entries.
    static const char* const names[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                                        "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"};
    QList<std::pair<QByteArray, QByteArray>> named;
    for (qsizetype i = 0; i < parts.size(); ++i)
        named.append({names[i], parts[i]});
    return fuzzStoredZip(named);
}

void spreadsheetSeeds()
{
    CsvWriter writer(QStringLiteral(u"الاسم,phone,balance"));
    // Between them the two rows have a comma inside a field, quotes, a line break, an empty field
    // and a number in Arabic digits with Arabic separators.
    writer.addRow({{QStringLiteral(u"محمد, علي"), true}, {QStringLiteral("0599123456"), false}, {QStringLiteral("12.5"), false}});
    writer.addRow({{QStringLiteral("say \"hi\"\nthere"), true}, {QString(), false}, {QStringLiteral(u"١٬٢٣٤٫٥"), false}});
    seed("csv_reading", "own_export", writer.bytes());
    // Semicolons separate the fields here, and the quoted "1,5" holds a comma that belongs to the
    // value. The same text goes into three seeds that differ in byte order and mark.
    const QString arabic = QStringLiteral(u"الاسم;الهاتف;الرصيد\r\nشاي;\"1,5\";٢٠\r\n");
    QByteArray utf16le("\xff\xfe");
    QByteArray utf16be("\xfe\xff");
    QByteArray unmarked;
    // Each UTF-16 unit is split by hand, so the bytes do not depend on the machine's own order:
    // U+0627 becomes 27 06 in the little-endian texts and 06 27 in the big-endian one. The
    // unmarked text has the little-endian bytes without the leading FF FE, which leaves a reader
    // only the content to tell the encoding by.
    for (const QChar c : arabic) {
        utf16le += char(c.unicode() & 0xff);
        utf16le += char(c.unicode() >> 8);
        unmarked += char(c.unicode() & 0xff);
        unmarked += char(c.unicode() >> 8);
        utf16be += char(c.unicode() >> 8);
        utf16be += char(c.unicode() & 0xff);
    }
    seed("csv_reading", "utf16le_marked", utf16le);
    seed("csv_reading", "utf16le_unmarked", unmarked);
    seed("csv_reading", "utf16be_marked", utf16be);
    // "الاسم\tالرصيد" in Windows-1256, which is not valid UTF-8.
    seed("csv_reading", "windows1256_tabs", "\xc7\xe1\xc7\xd3\xe3\tbalance\n\xd4\xc7\xed\t5\n");
    // The header is the third line. The two title lines above it have as many commas as the
    // header, so counting delimiters does not tell them apart.
    seed("csv_reading", "titles_above_header", "Shop accounts,,\n2026,,\nname,phone,balance\nTea,1,2\n");

    // The workbook writer's own output (deflated, as every real file is).
    XlsxSheet sheet;
    sheet.name = QStringLiteral(u"الحسابات");
    sheet.titles = {QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("balance")};
    sheet.titleStyle.fill = QColor(0, 128, 128);
    sheet.columnWidths = {24, 17, 17};
    // Each row has three cells, in the order of the titles and column widths. The phone is given
    // as text, which keeps its leading zero, and the balance as a number; the second row's phone
    // is empty.
    sheet.rows = {{QStringLiteral(u"محمد"), QStringLiteral("0599123456"), 12.5}, {QStringLiteral("Tea"), QString(), 3.0}};
    seed("xlsx_reading", "own_writer", sheet.encode());
    // Hand-made workbooks: shared and inline strings, dates and times, and a 1904 workbook, both
    // as a zip and as the parts apart (the target's second input form).
    seed("xlsx_reading", "hand_zip", zippedParts(handWorkbookParts(false)));
    seed("xlsx_reading", "hand_zip_1904", zippedParts(handWorkbookParts(true)));
    // XML 1.0 does not allow the byte 0x01, so it cannot occur inside a part, and splitting at it
    // gives the six parts back unchanged.
    seed("xlsx_reading", "hand_parts", handWorkbookParts(false).join('\x01'));
    seed("xlsx_reading", "hand_parts_1904", handWorkbookParts(true).join('\x01'));
}

} // namespace

// Returns 2 when the argument count is wrong. The card, the redeem entry, the slot and the
// transfer code are built once and then seeded for several targets in different wrappings, so a
// change to one of them reaches several corpora. The stores' own writers come after fuzzSetUp(),
// which installs the storages they write to.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_corpus <fuzz folder>\n");
        return 2;
    }
    root = QString::fromLocal8Bit(argv[1]);
    using namespace std::chrono;
    // A fixed moment, 2026-01-02 03:04:05.123456, instead of the clock. Its last three digits are
    // not zero, so a writer or reader that stopped at milliseconds would lose 456 microseconds.
    const TimePoint moment = sys_days(year(2026) / 1 / 2) + hours(3) + minutes(4) + seconds(5) + microseconds(123456);
    seed("iso_time", "utc", QByteArray::fromStdString(isoUtc(moment)));
    seed("iso_time", "local", QByteArray::fromStdString(isoLocal(moment)));
    // One millisecond past midnight: the fraction needs its leading zeros, as .001, and has no
    // microseconds left over.
    seed("iso_time", "whole_ms", QByteArray::fromStdString(isoUtc(sys_days(year(1999) / 12 / 31) + milliseconds(1))));
    // A year of five digits, one more than the usual ISO form has.
    seed("iso_time", "far_year", QByteArray::fromStdString(isoUtc(sys_days(year(12345) / 6 / 7))));


    // The same sixteen digits twice, grouped by blanks and then by hyphens, which gives the
    // target's check for repeated candidates something to work on.
    seed("card_number", "spaced", QStringLiteral("card 1234 5678 9012 3456, again 1234-5678-9012-3456").toUtf8());
    // One number in Arabic-Indic digits and then in the extended forms that Persian uses. The
    // target accepts only ASCII digits in a candidate, so these have to be converted before they
    // may be returned.
    seed("card_number", "arabic_digits", QStringLiteral(u"رقم ١٢٣٤٥٦٧٨٩٠١٢٣٤٥٦ و ۱۲۳۴۵۶۷۸۹۰۱۲۳۴۵۶").toUtf8());

    const Json value = Json::parse(R"({"cardNumber":"1234567890123456","amount":25.5,"items":[{"id":1}]})");
    const std::string plain = json::compact(value);
    // The view borrows the bytes of plain, which therefore has to be a named variable that lives
    // through the call. Both sealed seeds come from this one result and differ only in the flag
    // given to toText().
    const auto sealed = EncryptedValueEnvelope::seal(QByteArrayView(plain.data(), qsizetype(plain.size())), fuzzKey());
    seed("envelope", "with_alg", sealed.toText(true).toUtf8());
    seed("envelope", "without_alg", sealed.toText(false).toUtf8());
    // The unsealed JSON itself, as a counterpart to the two sealed texts of the same value.
    seed("envelope", "legacy_plain", QByteArray::fromStdString(plain));

    PrepaidMultipayNfcPayload card;
    card.rawCardNumber = QStringLiteral("9012345678901234");
    card.expiryMonth = 5;
    card.expiryYear = 2027;
    card.label = QStringLiteral(u"بطاقة");
    card.issuedAt = moment;
    const QByteArray cardJson = QByteArray::fromStdString(json::compact(card.toJson()));
    OfflineRedeemQueueEntry redeem;
    redeem.barcode = QStringLiteral("1234567890123456");
    redeem.cardId = QStringLiteral("c1");
    redeem.value = 10;
    redeem.queuedAt = QStringLiteral("2026-01-02T03:04:05.000");
    // A braced list whose elements are all pairs starting with a text becomes a JSON object, here
    // {"id":"s1","token":"t1",...}. Lists are therefore spelled out with Json::array() in the
    // seeds below, since a list of such pairs would turn into an object too. The expiry in 2099
    // lies long after the moment the code is signed for.
    const Json slot = {{"id", "s1"}, {"token", "t1"}, {"secret", "k1"}, {"expiresAt", "2099-01-01T00:00:00.000Z"}};
    const std::optional<Json> transferCode =
        signOfflineTransferCode(slot, 25.5, moment, Json{{"id", "7"}, {"username", "shop"}});

    // In this target's seeds the first line is the content type and the rest, after the line feed,
    // is the body; the next seed adds a charset parameter to the type.
    seed("service_answer", "nfc_card", "application/json\n" + cardJson);
    seed("service_answer", "redeems", "application/json; charset=utf-8\n"
                                          + QByteArray::fromStdString(json::compact(Json{{"data", Json::array({redeem.toJson()})}})));
    // Signing may give no code; the seed is then left out instead of being written empty.
    if (transferCode)
        seed("service_answer", "transfer_code", "application/json\n" + QByteArray::fromStdString(json::compact(*transferCode)));

    // A user, a statement page and a support ticket in the shapes the service answers them.
    const Json user = {{"id", 7}, {"username", "shop"}, {"displayName", "متجر النور"}, {"role", "merchant"},
                       {"balance", "1,250.5"}, {"printingBalance", 20}, {"debtLimit", 100}, {"currentDebt", "15"},
                       {"permissions", Json::array({"wallet.transfer", "wallet.topup_request"})}};
    // Amounts come in several forms here: plain numbers such as 100, a text "15", and a text with
    // a thousands comma, "1,250.5".
    seed("service_answer", "user", "application/json\n" + QByteArray::fromStdString(json::compact(Json{{"data", user}})));
    // The page number 4 lies beyond lastPage 2, and todayProfit is a text while totalProfit is a
    // number.
    const Json statement = {{"data", Json::array({Json{{"id", 1}, {"amount", -25.5}, {"type", "transfer_out"}}})},
                            {"pagination", {{"page", 4}, {"lastPage", 2}, {"total", 31}}},
                            {"summary", {{"totalProfit", 12.5}, {"todayProfit", "3"}}}};
    seed("service_answer", "statement_page", "application/json\n" + QByteArray::fromStdString(json::compact(statement)));
    // Several fields are at odds with each other: a .txt name with an image type, a size given as
    // text, and "Customer" beside "customer". The name con.txt is also a reserved device name on
    // Windows. The sourceId joins the ticket's id and the message's id with a colon.
    const Json ticket = {{"ticket", {{"id", "t1"}, {"status", "open"}}},
                         {"messages", Json::array({Json{{"id", "m1"}, {"body", "مرحبا"}, {"senderKind", "Customer"},
                                                        {"createdAt", isoUtc(moment)}, {"readAt", isoUtc(moment)}}})},
                         {"statusEvents", Json::array({Json{{"status", "closed"}, {"createdAt", "2026-01-03"}}})},
                         {"attachments", Json::array({Json{{"name", "con.txt"}, {"mimeType", "image/png"},
                                                           {"sizeBytes", "2048"}, {"uploaderKind", "customer"}}})},
                         {"type", "support_ticket_message"}, {"sourceId", "t1:m1"}};
    seed("service_answer", "support_ticket", "application/json\n" + QByteArray::fromStdString(json::compact(ticket)));

    // A store snapshot and a queue of its operations in the shapes the service and the queue keep.
    const Json store = {
        {"snapshot",
         {{"workspace", {{"name", "shop"}, {"currency", "ILS"}}},
          {"warehouses", Json::array({Json{{"id", "w1"}, {"name", "main"}, {"isDefault", true}}})},
          {"products", Json::array({Json{{"id", "p1"}, {"name", "tea"}, {"baseUnit", "piece"}, {"salePrice", 5},
                                         {"purchasePrice", 3}, {"stockQuantity", 10},
                                         {"warehouseStocks", Json::array({Json{{"warehouseId", "w1"}, {"quantity", 10}}})}}})},
          {"parties", Json::array({Json{{"id", "c1"}, {"name", "Ali"}, {"type", "customer"}, {"receivableBalance", 0}}})},
          {"invoices", Json::array()}}},
        {"operations",
         Json::array({Json{{"opId", "o1"}, {"entity", "product"}, {"clientRef", "p2"}, {"name", "sugar"}, {"sku", "S1"},
                           {"baseUnit", "piece"}, {"salePrice", "2.5"}},
                      Json{{"opId", "o2"}, {"entity", "invoice"}, {"invoiceType", "sale"}, {"clientRef", "i1"},
                           {"partyId", "c1"}, {"warehouseId", "w1"}, {"paidAmount", 5}, {"occurredAt", isoUtc(moment)},
                           {"items", Json::array({Json{{"productId", "p1"}, {"quantity", 2}, {"unitPrice", 5}}})}},
                      Json{{"opId", "o3"}, {"entity", "payment"}, {"partyId", "c1"}, {"amount", 5}, {"type", "in"}},
                      Json{{"opId", "o4"}, {"entity", "stock_adjustment"}, {"productId", "p1"}, {"warehouseId", "w1"},
                           {"quantity", -1}},
                      Json{{"opId", "o5"}, {"entity", "warehouse"}, {"action", "delete"}, {"id", "w1"}}})}};
    // The operations refer to the snapshot by id, so an id changed in one half must change in the
    // other. Operation o2 sells two of p1 from w1 to c1 at 5 each, 10 in all with 5 paid; o3 is a
    // payment of the remaining 5. The last one deletes w1, which o2 and o4 use, so the order of
    // the queue matters.
    seed("store_records", "snapshot_and_queue", QByteArray::fromStdString(json::compact(store)));

    seed("scan_payload", "nfc_card_json", cardJson);
    // The same card JSON in the URL alphabet of Base64 and without the closing = signs, so a
    // reader cannot count on a length divisible by four.
    seed("scan_payload", "base64url", cardJson.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The bare digits of the card that the two seeds above hold as JSON.
    seed("scan_payload", "plain_number", "9012345678901234");
    if (transferCode)
        seed("scan_payload", "transfer_code", QByteArray::fromStdString(json::compact(*transferCode)));

    // The NFC framing of the target: [format][type length][type][payload length, 2 bytes][payload].
    QByteArray frames;
    // The records are laid end to end with no count or end mark, so a reader finds the next one
    // only through the lengths.
    for (const platform::NdefRecord& record : PrepaidMultipayNfcService::messageFromPayload(card).records) {
        frames += char(record.typeNameFormat);
        // The type's length has a single byte, enough for 255 at most.
        frames += char(record.type.size());
        frames += record.type;
        // The high byte comes first: a payload of 300 bytes is written as 01 2C. Two bytes reach
        // to 65535.
        frames += char(record.payload.size() >> 8);
        frames += char(record.payload.size() & 0xff);
        frames += record.payload;
    }
    seed("nfc_message", "card", frames);

    // A notification page in the shape the service answers (the application only reads these).
    const Json page = {{"data",
                        {{"notifications", Json::array({Json{{"id", 1}, {"title", "تم الشحن"}, {"body", "Done\n    at line 3"},
                                                             {"isRead", false}, {"createdAt", isoUtc(moment)}}})},
                         {"pagination", {{"page", 1}, {"totalPages", 3}}}}}};
    // The body's second line is indented and begins with "at", like a line of a stack trace, and
    // page 1 of 3 means that more pages follow.
    seed("notification_page", "page", QByteArray::fromStdString(json::compact(page)));

    // Push messages' data and list items as the service sends them: flat texts, JSON held in a text,
    // an explicit route, an error report, and an administrator's account to route by.
    const Json admin = {{"role", "admin"},
                        {"permissions", {{"canViewCustomers", true}, {"canManageUsers", true}, {"canReviewTopups", true}}}};
    // The first of each pair is the seed's file name and so has to be unique. In push_nested, data
    // is a text to be parsed a second time, and its items hold the number 1 beside the text "[2]",
    // which looks like JSON itself; its route has blanks on both sides.
    const std::pair<const char*, Json> pushes[] = {
        {"push_topup", {{"type", "topup"}, {"category", "financial"}, {"title", "تم الشحن"}, {"body", "10 ₪"}}},
        {"push_registration", {{"messageType", "admin_pending_registration_request"}, {"category", "admin"},
                               {"targetUserId", "42"}, {"user", admin}}},
        {"push_nested", {{"data", "{\"sourceType\":\"card_print_request\",\"items\":[1,\"[2]\"]}"},
                         {"transactionType", "card_print_request_completed"}, {"route", " /card-print-requests "}}},
        {"push_explicit_route", {{"actionRoute", "/scan-card"}, {"type", "account_event"}, {"username", "ali"}}},
        {"push_error", {{"type", "admin_client_crash"}, {"traceId", "t-1"}, {"stackTracePreview", "at main"}}},
        {"list_item", {{"id", 7}, {"type", "withdrawal_request"}, {"category", "account"},
                       {"data", {{"sourceType", "admin_custom_notification"}, {"withdrawalId", 3}}}}},
    };
    for (const auto& [name, push] : pushes)
        seed("notification_routing", name, QByteArray::fromStdString(json::compact(push)));

    // What the offline stores themselves write, sealed under the key the target reads with.
    FuzzPlatform& platform =
        fuzzSetUp({OfflineCardService::kKeyEntry, StoreStorage::kKeyEntry, DebtBookService::kKeyEntry});
    const OfflineCardService cards;
    // The entry has to be stored before the map is read, so the task is awaited here. The seed is
    // then the raw text found under the store's own prefix and the user "u", not a copy of the
    // format made by hand; if nothing was stored it would be empty.
    QCoro::waitFor(cards.enqueueRedeem(QStringLiteral("u"), redeem.toJson()));
    seed("stored_values", "redeem_queue",
         platform.preferences->getString(OfflineCardService::kQueuePrefix + QStringLiteral("u")).value_or(QString()).toUtf8());
    QCoro::waitFor(StoreStorage::storePendingOperations(QStringLiteral("u"), Json::array({Json{{"id", "op1"}, {"type", "upsert"}}})));
    seed("stored_values", "store_queue",
         platform.preferences->getString(StoreStorage::kQueuePrefix + QStringLiteral("u")).value_or(QString()).toUtf8());
    // This queue and the slot pool below are read back from secure storage, while the two queues
    // above come from the preferences.
    QCoro::waitFor(PrepaidMultipayNfcQueueService::enqueue(QStringLiteral("u"), Json{{"idempotencyKey", "k1"}, {"amount", 5}}));
    seed("stored_values", "contactless_queue",
         platform.secure->values.value(PrepaidMultipayNfcQueueService::queueKey(QStringLiteral("u"))).toUtf8());
    // The slot that the transfer code above was signed with.
    QCoro::waitFor(OfflineTransferCodeService::mergeSlots(QStringLiteral("u"), {slot}));
    seed("stored_values", "slot_pool",
         platform.secure->values.value(OfflineTransferCodeService::keyPrefix + QStringLiteral("u")).toUtf8());
    // The debt book's book and queue in the envelope its store seals them in (its requests are not
    // in the fuzz build), and the external transfers' queue and list reply as the store writes them.
    const Json book = {{"customers", Json::array({Json{{"id", "c1"}, {"clientRef", "r1"}, {"fullName", "Ali"},
                                                        {"balance", "12.5"}, {"totalDebt", 20}, {"totalPaid", 7.5}}})},
                       {"entries", Json::array({Json{{"id", "e1"}, {"customerId", "c1"}, {"type", "debt"}, {"amount", 20},
                                                      {"occurredAt", isoLocal(moment)}}})},
                       {"summary", {{"totalBalance", 12.5}}},
                       {"syncedAt", isoLocal(moment)}};
    // The figures agree with each other: a debt of 20 less 7.5 paid leaves the balance of 12.5,
    // which the customer holds as text and the summary as a number.
    seed("stored_values", "debt_book", QCoro::waitFor(DebtBookService::storedCodec().encode(book)).toUtf8());
    // This customer has a clientRef but no id, unlike the one in the book.
    const Json debtQueue = Json::array({Json{{"opId", "o1"}, {"entity", "customer"}, {"type", "upsert"},
                                             {"clientRef", "r2"}, {"fullName", "Sara"}, {"phone", "0599000000"}}});
    seed("stored_values", "debt_queue", QCoro::waitFor(DebtBookService::storedCodec().encode(debtQueue)).toUtf8());
    // The reference x1 appears three times, on its own, within localId and inside the payload, and
    // has to be changed in all three together.
    const Json transfer = {{"clientRef", "x1"}, {"localId", "local:x1"},
                           {"payload", {{"clientRef", "x1"}, {"amount", 50}, {"recipientName", "Omar"}}},
                           {"queuedAt", isoLocal(moment)}, {"syncStatus", "failed"}, {"lastSyncError", "offline"}};
    // Written as plain JSON, without an envelope, first as a bare list and then as a reply object
    // whose total of 1 matches its one transfer.
    seed("stored_values", "external_transfers", QByteArray::fromStdString(json::compact(Json::array({transfer}))));
    seed("stored_values", "external_snapshot",
         QByteArray::fromStdString(json::compact(Json{{"data", Json::array({transfer})}, {"total", 1}})));

    // The service puts its result into the installed secure storage, and the next line reads it
    // from there under the literal entry name.
    QCoro::waitFor(LocalSecurityService::savePin(QStringLiteral("1234")));
    seed("pin_hash", "current", platform.secure->values.value(QStringLiteral("device_pin_hash")).toUtf8());
    // The digest an earlier version kept: SHA-256 of the PIN, in hex.
    seed("pin_hash", "legacy", "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4");

    spreadsheetSeeds();

    // The redeem entry from above as a plain, unsealed list, the counterpart to the redeem_queue
    // seed that went through the store.
    seed("stored_values", "legacy_list", QByteArray::fromStdString(json::compact(Json::array({redeem.toJson()}))));
    return 0;
}

/*
 * Tests the path from file bytes to picked headers and rows: header detection, title normalising,
 * number parsing, column picks, CSV and XLSX. The XLSX reader is fed from three sources: archives
 * zipped here from literal XML, files from libxlsxwriter and files converted by LibreOffice. The
 * literal parts refer to each other by relationship id, string index and style index, so changing
 * one part can alter the expected texts of a test further down. Which row and sheet win depends on
 * the score function passed in, usually the one below with its short list of known titles.
 */
#include "app/store/spreadsheet/spreadsheet_reading.h"
#include "app/store/spreadsheet/xlsx_reader.h"
#include "second_readers.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <map>

using namespace pelvora;

namespace {

// Entries must be in normalised form, because cells are normalised before they are looked up here;
// an entry such as "Account Name" would never match.
const QStringList kKnown = {QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("balance"),
                            QStringLiteral("الاسم"), QStringLiteral("الهاتف")};

// Counts matching cells, not distinct titles, so a repeated title counts twice. The row "name",
// "phone", "", "balance" scores 3.
int headerScore(const QStringList& row)
{
    int score = 0;
    for (const QString& cell : row)
        if (kKnown.contains(StoreImportHeaderNormalizer::normalize(cell)))
            ++score;
    return score;
}

// Decodes UTF-8 explicitly, so Arabic literals and byte escapes come out as intended.
QStringList cells(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* text : texts)
        out.append(QString::fromUtf8(text));
    return out;
}

// A zip of the given parts, written with minizip's writer.
QByteArray zipOf(const std::map<std::string, QByteArray>& parts, int level = Z_DEFAULT_COMPRESSION)
{
    // The zip writer works on a path, so the archive goes through a temporary file. Its bytes are
    // read back before the directory is removed on return.
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("book.zip")).toLocal8Bit();
    zipFile zip = zipOpen64(path.constData(), APPEND_STATUS_CREATE);
    // The map hands out the parts sorted by name, so the relationships are stored before the
    // workbook part, whatever order the caller lists them in.
    for (const auto& [name, data] : parts) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, level, 1);
        zipWriteInFileInZip(zip, data.constData(), unsigned(data.size()));
        zipCloseFileInZip(zip);
    }
    // Closing writes the central directory, without which the file is not a readable zip, so it
    // has to come before the read.
    zipClose(zip, nullptr);
    QFile file(QString::fromLocal8Bit(path));
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

// One target is relative to the workbook's folder and the other is absolute from the package root.
// Both forms must resolve to a sheet part.
const QByteArray kRels = R"(<?xml version="1.0"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId2" Type="worksheet" Target="worksheets/sheet2.xml"/>
<Relationship Id="rId1" Type="worksheet" Target="/xl/worksheets/sheet1.xml"/>
</Relationships>)";

// Lists sheet 2 before sheet 1, so a reader that sorted by sheet id or by part name would return
// them in the wrong order. The flag selects the 1904 date system.
QByteArray workbookXml(bool date1904)
{
    return QByteArray(R"(<?xml version="1.0"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<workbookPr date1904=")") + (date1904 ? "1" : "0") + R"("/>
<sheets><sheet name="Second" sheetId="2" r:id="rId2"/><sheet name="First" sheetId="1" r:id="rId1"/></sheets></workbook>)";
}

// A cell's s attribute is an index into cellXfs, not a format id: s="1" leads to built-in date
// format 14, s="2" to custom format 164, s="3" to built-in time format 20 and s="4" to the elapsed
// hours of 165. The quoted "T" and the escaped hyphens in 164 are literal text and must not keep
// it from being seen as a date.
const QByteArray kStyles = R"(<?xml version="1.0"?>
<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<numFmts count="2"><numFmt numFmtId="164" formatCode="yyyy\-mm\-dd&quot;T&quot;"/><numFmt numFmtId="165" formatCode="[h]:mm"/></numFmts>
<cellXfs count="5"><xf numFmtId="0"/><xf numFmtId="14"/><xf numFmtId="164"/><xf numFmtId="20"/><xf numFmtId="165"/></cellXfs>
</styleSheet>)";

// Cells point here by position. String 1 is split into formatted runs that join to "Ahmed " with
// its trailing space, and its phonetic text is left out. String 2 spells a line feed as the escape
// _x000A_.
const QByteArray kShared = R"(<?xml version="1.0"?>
<sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">
<si><t>name</t></si>
<si><r><t>Ah</t></r><r><rPr><b/></rPr><t xml:space="preserve">med </t></r><rPh sb="0" eb="1"><t>PHONETIC</t></rPh></si>
<si><t>line_x000A_break</t></si>
</sst>)";

// Sheet "Second" (listed first in the workbook): every kind of cell; sheet "First": empty.
const QByteArray kSheet2 = R"(<?xml version="1.0"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>
<row r="1"><c r="A1" t="s"><v>0</v></c><c r="B1" t="inlineStr"><is><t>phone</t></is></c><c r="D1" t="str"><f>1+1</f><v>balance</v></c></row>
<row r="2"><c r="A2" t="s"><v>1</v></c><c r="B2"><v>0599123456789</v></c><c r="C2"><v>5</v></c><c r="D2"><v>2.5</v></c></row>
<row><c t="b"><v>1</v></c><c t="e"><v>#DIV/0!</v></c><c><v>3.0</v></c><c t="s"><v>2</v></c></row>
<row r="5"><c r="A5" s="1"><v>45306</v></c><c r="B5" s="2"><v>45306.5</v></c><c r="C5" s="3"><v>0.75</v></c><c r="D5" s="4"><v>0.5</v></c></row>
</sheetData></worksheet>)";

const QByteArray kEmptySheet = R"(<?xml version="1.0"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData/></worksheet>)";

QByteArray handWorkbook(bool date1904 = false)
{
    return zipOf({{"xl/workbook.xml", workbookXml(date1904)},
                  {"xl/_rels/workbook.xml.rels", kRels},
                  {"xl/styles.xml", kStyles},
                  {"xl/sharedStrings.xml", kShared},
                  {"xl/worksheets/sheet1.xml", kEmptySheet},
                  {"xl/worksheets/sheet2.xml", kSheet2}});
}

} // namespace

TEST(SpreadsheetHeaders, BestRowAmongTheFirstTwenty)
{
    // The two title rows above the header score 0 and the header scores 3, so index 2 wins
    // although it is not the first filled row.
    const QList<QStringList> titled = {cells({"Shop accounts", "", ""}), cells({"2026", "", ""}),
                                       cells({"name", "phone", "balance"}), cells({"Tea", "1", "2"})};
    EXPECT_EQ(StoreSpreadsheetHeaderDetection::findBestHeaderRow(titled, headerScore), 2);

    // A header below row 20 is never found; the best non-blank row above it is used.
    QList<QStringList> deep(20, cells({" ", ""}));
    deep[3] = cells({"Tea", "1"});
    // Rows 3 and 5 both score 0; row 5 wins because it has three filled cells against two. The
    // real header, appended next, sits at index 20, the twenty-first row.
    deep[5] = cells({"Tea", "1", "x"});
    deep.append(cells({"name", "phone"}));
    EXPECT_EQ(StoreSpreadsheetHeaderDetection::findBestHeaderRow(deep, headerScore), 5);

    // Equal score and cells: the earlier row stays.
    EXPECT_EQ(StoreSpreadsheetHeaderDetection::findBestHeaderRow({cells({"a", "b"}), cells({"c", "d"})}, headerScore), 0);
    // Blank cells and an empty row leave nothing to choose, which gives no row instead of row 0.
    EXPECT_EQ(StoreSpreadsheetHeaderDetection::findBestHeaderRow({cells({" "}), {}}, headerScore), std::nullopt);
}

TEST(SpreadsheetHeaders, NormalisedTitles)
{
    struct Case {
        const char* title;
        const char* normalized;
    };
    // A run of spaces and signs between words becomes one underscore, as in "ACCOUNT / name".
    // Byte-order mark, tatweel and vowel marks vanish, and variants of alef, yeh, kaf and teh
    // marbuta fold into one letter. An underscore left at the end stays: "Price ($)" gives
    // "price_".
    const Case cases[] = {
        {"\xEF\xBB\xBF Account Name ", "account_name"},
        {"account-name", "account_name"},
        {"ACCOUNT / name", "account_name"},
        {"account_name", "account_name"},
        {"اسم الحساب", "اسم_الحساب"},
        {"أسـمُ الحسابِ", "اسم_الحساب"},
        {"إجمالي الفاتورة", "اجمالي_الفاتوره"},
        {"ی ک ى", "ي_ك_ي"},
        {"Price ($)", "price_"},
    };
    for (const Case& c : cases) {
        const QString once = StoreImportHeaderNormalizer::normalize(QString::fromUtf8(c.title));
        EXPECT_EQ(once, QString::fromUtf8(c.normalized)) << c.title;
        // Normalising twice must change nothing, since a title may already be a normalised key
        // when it gets here.
        EXPECT_EQ(StoreImportHeaderNormalizer::normalize(once), once) << c.title;
    }
    EXPECT_TRUE(StoreImportHeaderNormalizer::matchesAny(QStringLiteral("account_name"),
                                                        {QStringLiteral("name"), QStringLiteral("Account Name")}));
    // Titles are compared whole, so "name" does not match inside "account_name".
    EXPECT_FALSE(StoreImportHeaderNormalizer::matchesAny(QStringLiteral("account_name"), {QStringLiteral("name")}));
}

TEST(SpreadsheetNumbers, ArabicDigitsAndSeparators)
{
    struct Case {
        const char* text;
        std::optional<double> value;
    };
    // The Arabic thousands mark is dropped and the Arabic decimal mark becomes the point. The
    // plain comma is dropped as a grouping mark too, so "1,5" reads as 15, not 1.5. A currency
    // sign after the number is ignored.
    const Case cases[] = {
        {"١٬٢٣٤٫٥", 1234.5}, {"1,5", 15.0}, {"12 ₪", 12.0}, {"abc", std::nullopt}, {"", std::nullopt},
        {"۳۴", 34.0},       {"-2.5e3", -2500.0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(spreadsheet::parseNumber(QString::fromUtf8(c.text)), c.value) << c.text;
}

TEST(SpreadsheetCsvReading, FindsTheHeaderAndKeepsTheRest)
{
    // Semicolons separate the fields here, one quoted field contains a semicolon, and a title line
    // and a blank line stand above the header.
    const QByteArray bytes = "Accounts of the shop\n\nname;phone;balance\nTea;\"05;99\";1\n\nSugar;2;\n";
    const PickedSpreadsheet picked = spreadsheet::readCsv(bytes, headerScore);
    EXPECT_EQ(picked.headers, cells({"name", "phone", "balance"}));
    ASSERT_EQ(picked.rows.size(), 3);
    EXPECT_EQ(picked.rows[0], cells({"Tea", "05;99", "1"}));
    // A blank line below the header stays as a row with one empty cell; it is neither dropped nor
    // widened to the header's three columns. The line end after the last record adds no row.
    EXPECT_EQ(picked.rows[1], cells({""}));
    EXPECT_EQ(picked.rows[2], cells({"Sugar", "2", ""}));
    ASSERT_EQ(picked.sheets.size(), 1);
    EXPECT_EQ(picked.sheets[0].first, QStringLiteral("CSV"));

    // No bytes at all give an empty result without an exception, unlike the file of blank lines
    // below.
    EXPECT_TRUE(spreadsheet::readCsv(QByteArray(), headerScore).headers.isEmpty());
    try {
        spreadsheet::readCsv("\n \n", headerScore);
        FAIL() << "a file of blank lines has no header";
    } catch (const SpreadsheetContentError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetContentError::Kind::NoHeaderRow);
    }
}

TEST(SpreadsheetColumnMapping, PicksMustBeCompleteAndDistinct)
{
    // Stands in for a synonym table: the Arabic title gives the key "name" and other titles give
    // their normalised text.
    const auto keyOf = [](const QString& title) {
        const QString n = StoreImportHeaderNormalizer::normalize(title);
        return n == QStringLiteral("الاسم") ? QStringLiteral("name") : n;
    };
    const QStringList headers = {QStringLiteral("الاسم"), QStringLiteral("mobile"), QStringLiteral("note")};
    QStringList keys;
    for (const QString& h : headers)
        keys.append(keyOf(h));
    const QStringList required = {QStringLiteral("name"), QStringLiteral("phone")};

    auto picks = spreadsheet::preselectColumns(keys, required);
    // One entry per required key, holding a column index. "name" finds column 0, while "mobile" is
    // not known as "phone", so that pick stays open.
    EXPECT_EQ(picks, (QList<std::optional<qsizetype>>{0, std::nullopt}));
    EXPECT_FALSE(spreadsheet::picksComplete(picks));
    picks[1] = 0;
    // Every key has a column now, but both use column 0, and one column may not serve two keys.
    EXPECT_FALSE(spreadsheet::picksComplete(picks));
    // The name moves to "note"; the column titled with the name's synonym loses its key.
    picks = {2, 1};
    EXPECT_TRUE(spreadsheet::picksComplete(picks));
    // The picks are in the order of the required keys: name takes column 2 and phone column 1.
    // Column 0 would still give "name" by its title, so it gets a placeholder and the key appears
    // once.
    EXPECT_EQ(spreadsheet::applyColumnPicks(headers, keyOf, required, picks),
              (QStringList{QStringLiteral("__unmapped_0"), QStringLiteral("phone"), QStringLiteral("name")}));
}

TEST(XlsxReading, CellTextsOfEveryKindInWorkbookOrder)
{
    const auto sheets = XlsxReader::read(handWorkbook());
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets[0].first, QStringLiteral("Second"));
    EXPECT_EQ(sheets[1].first, QStringLiteral("First"));
    EXPECT_TRUE(sheets[1].second.isEmpty());
    const QList<QStringList>& rows = sheets[0].second;
    ASSERT_EQ(rows.size(), 5);
    // C1 is missing from the XML; the reference D1 leaves an empty cell in its place, so "balance"
    // stays in the fourth column.
    EXPECT_EQ(rows[0], cells({"name", "phone", "", "balance"}));
    // Number cells keep the text of the file. Going through a double would lose the leading zero
    // of the phone number, and the next row's "3.0" would become "3".
    EXPECT_EQ(rows[1], cells({"Ahmed ", "0599123456789", "5", "2.5"}));
    // This row and its cells carry no references, so they are placed by counting on from the
    // previous row and cell.
    EXPECT_EQ(rows[2], cells({"true", "#DIV/0!", "3.0", "line\nbreak"}));
    // The XML has no row 4. It is filled in with blanks so that row 5 keeps its index.
    EXPECT_EQ(rows[3], cells({"", "", "", ""}));
    // Serial 45306 is 15 January 2024 and its half day is noon. With a time format the fraction
    // alone counts: 0.75 of a day is 18:00:00 and 0.5 is 12:00:00.
    EXPECT_EQ(rows[4], cells({"2024-01-15T00:00:00.000Z", "2024-01-15T12:00:00.000Z", "18:00:00", "12:00:00"}));

    // The 1904 date system moves every date by 1462 days.
    const auto shifted = XlsxReader::read(handWorkbook(true));
    // Four years with one leap day are 1461 days; the one day more turns 15 January 2024 into 16
    // January 2028.
    EXPECT_EQ(shifted[0].second[4][0], QStringLiteral("2028-01-16T00:00:00.000Z"));

    // The empty sheet is skipped; the data sheet is the best.
    const PickedSpreadsheet picked = spreadsheet::readFile(QStringLiteral("Book.XLSX"), handWorkbook(), headerScore);
    EXPECT_EQ(picked.headers, cells({"name", "phone", "", "balance"}));
    // The pick lists sheets with content, so "First" is absent here although the reader itself
    // returned it.
    ASSERT_EQ(picked.sheets.size(), 1);
}

TEST(XlsxReading, ReadsWhatLibxlsxwriterWrites)
{
    QTemporaryDir dir;
    const QByteArray path = dir.filePath(QStringLiteral("w.xlsx")).toLocal8Bit();
    lxw_workbook* workbook = workbook_new(path.constData());
    lxw_worksheet* empty = workbook_add_worksheet(workbook, "Notes");
    (void)empty;
    // Two sheets with the same cells force a tie in the score. The third row has no first cell,
    // which must come back as an empty text.
    for (const char* name : {"Items", "Copy"}) {
        lxw_worksheet* sheet = workbook_add_worksheet(workbook, name);
        worksheet_write_string(sheet, 0, 0, "name", nullptr);
        worksheet_write_string(sheet, 0, 1, "balance", nullptr);
        worksheet_write_string(sheet, 1, 0, "شاي", nullptr);
        worksheet_write_number(sheet, 1, 1, 25, nullptr);
        worksheet_write_number(sheet, 2, 1, 0.1, nullptr);
    }
    // Closing is what writes the file and releases the workbook, so it has to succeed before the
    // file is opened.
    ASSERT_EQ(workbook_close(workbook), LXW_NO_ERROR);
    QFile file(QString::fromLocal8Bit(path));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const PickedSpreadsheet picked = spreadsheet::readFile(QStringLiteral("w.xlsx"), file.readAll(), headerScore);
    // Equal scores: the earlier sheet is the best.
    ASSERT_EQ(picked.sheets.size(), 2);
    EXPECT_EQ(picked.sheets[0].first, QStringLiteral("Items"));
    EXPECT_EQ(picked.rows, (QList<QStringList>{cells({"شاي", "25"}), cells({"", "0.1"})}));

    try {
        // This archive has neither styles nor shared strings, yet the error is about emptiness, so
        // leaving out those parts is not a fault in itself.
        spreadsheet::readFile(QStringLiteral("w.xlsx"), zipOf({{"xl/workbook.xml", workbookXml(false)},
                                                                {"xl/_rels/workbook.xml.rels", kRels},
                                                                {"xl/worksheets/sheet1.xml", kEmptySheet},
                                                                {"xl/worksheets/sheet2.xml", kEmptySheet}}),
                              headerScore);
        FAIL() << "a workbook of empty sheets is empty";
    } catch (const SpreadsheetContentError& error) {
        EXPECT_EQ(error.kind(), SpreadsheetContentError::Kind::EmptyWorkbook);
    }
}

// A workbook as LibreOffice writes it (its own styles, shared strings, date and time formats,
// booleans, a gap in a row, a shorter last row) reads into the same cell texts as ours.
TEST(XlsxReading, ReadsWhatLibreOfficeWrites)
{
    if (!test::libreOffice())
        GTEST_SKIP() << "no soffice (Debian's libreoffice-calc-nogui, installed by scripts/setup)";
    QTemporaryDir dir;
    QFile csv(dir.filePath(QStringLiteral("prices.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("الاسم,name,qty,price,barcode,when,at,flag,,gap\n"
              "شاي,Tea,5,2.5,6291041500213,2026-12-19,10:30:00,TRUE,,x\n"
              "\"Line\nbreak\",B,-3,0.1,,2026-12-19 08:15:00,,FALSE\n");
    // Flushes the text to disk; soffice reads the file by its path.
    csv.close();
    QString error;
    // Comma, double quote, UTF-8, from line 1.
    ASSERT_TRUE(test::convertWithLibreOffice({csv.fileName()}, QStringLiteral("xlsx"), dir.path(),
                                             QStringLiteral("CSV:44,34,76,1"), &error))
        << error.toStdString();
    QFile book(dir.filePath(QStringLiteral("prices.xlsx")));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly)) << "soffice wrote no workbook";
    const QByteArray bytes = book.readAll();

    const auto sheets = XlsxReader::read(bytes);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].first, QStringLiteral("prices"));
    // The last record has 8 fields and is padded to the width of 10. "when" has a date in one row
    // and a date with a time in the next, and both come out as full timestamps.
    const QList<QStringList> expected = {
        cells({"الاسم", "name", "qty", "price", "barcode", "when", "at", "flag", "", "gap"}),
        // The long barcode became a number there and still reads whole; the time alone keeps its own text.
        cells({"شاي", "Tea", "5", "2.5", "6291041500213", "2026-12-19T00:00:00.000Z", "10:30:00", "true", "", "x"}),
        cells({"Line\nbreak", "B", "-3", "0.1", "", "2026-12-19T08:15:00.000Z", "", "false", "", ""}),
    };
    EXPECT_EQ(sheets[0].second, expected);

    // The exact title "name" is enough to single out the first row, which scores 1 while the data
    // rows score 0.
    const auto score = [](const QStringList& row) { return int(row.count(QStringLiteral("name"))); };
    const PickedSpreadsheet picked = spreadsheet::readFile(QStringLiteral("prices.xlsx"), bytes, score);
    EXPECT_EQ(picked.headers, expected[0]);
    EXPECT_EQ(picked.rows, expected.mid(1));
}

TEST(XlsxReading, RefusesWhatItCannotSafelyRead)
{
    // Zeros compress extremely well, so 64 MiB make a small archive that unpacks to a large part.
    QByteArray bomb(64 * 1024 * 1024, '\0');
    QByteArray deep = "<?xml version=\"1.0\"?><worksheet><sheetData>";
    for (int i = 0; i < 200; ++i)
        deep += "<a>";
    const QByteArray dtd = "<?xml version=\"1.0\"?><!DOCTYPE x [<!ENTITY e \"lol\">]><worksheet><sheetData/></worksheet>";
    // Replaces one sheet and keeps the workbook, relationships and other sheet valid, so a refusal
    // comes from the sheet passed in.
    const auto with = [](const QByteArray& sheet) {
        return zipOf({{"xl/workbook.xml", workbookXml(false)},
                      {"xl/_rels/workbook.xml.rels", kRels},
                      {"xl/worksheets/sheet1.xml", kEmptySheet},
                      {"xl/worksheets/sheet2.xml", sheet}});
    };
    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"not a zip", QByteArray("name,phone\n")},
        {"zip bomb", zipOf({{"xl/workbook.xml", workbookXml(false)}, {"xl/big.bin", bomb}}, 9)},
        {"deep nesting", with(deep)},
        {"document type", with(dtd)},
        {"no workbook part", zipOf({{"hello.txt", "hi"}})},
    };
    for (const Case& c : cases)
        EXPECT_THROW(XlsxReader::read(c.bytes), SpreadsheetReadError) << c.what;

    // XML that is not well formed is not a workbook.
    const auto sheetWith = [&](const QByteArray& data) {
        // Wraps the data in a well-formed worksheet, leaving the data as the one broken piece.
        // Cases about the root or the whole part call with() directly.
        return with("<?xml version=\"1.0\"?><worksheet><sheetData>" + data + "</sheetData></worksheet>");
    };
    // Several of these pass in HTML or in lenient parsers. XML predefines five entities and &nbsp;
    // is not one of them, attribute values need quotes, and character zero is not allowed even as
    // a reference.
    const Case malformed[] = {
        {"crossed tags", sheetWith("<row><c><v>1</c></v></row>")},
        {"unclosed element", with("<worksheet><sheetData><row>")},
        {"empty part", with("")},
        {"undeclared entity", sheetWith("<row><c t=\"str\"><v>&nbsp;</v></c></row>")},
        {"bare ampersand", sheetWith("<row><c t=\"str\"><v>a & b</v></c></row>")},
        {"character zero", sheetWith("<row><c t=\"str\"><v>&#0;</v></c></row>")},
        {"< in an attribute", sheetWith("<row><c r=\"A<1\"><v>1</v></c></row>")},
        {"unquoted attribute", sheetWith("<row r=1/>")},
        {"-- in a comment", sheetWith("<!-- a -- b -->")},
        {"text before the root", with("junk<worksheet/>")},
        {"second root", with("<worksheet/><worksheet/>")},
    };
    for (const Case& c : malformed)
        EXPECT_THROW(XlsxReader::read(c.bytes), SpreadsheetReadError) << c.what;
}

// The same cells however a writer spells its XML: namespace prefixes, single quotes, comments and
// instructions, character data, entities and character references, CR LF line ends, a byte-order
// mark, a UTF-16 part.
TEST(XlsxReading, XmlAsOtherWritersSpellIt)
{
    const QByteArray shared = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?><sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
        "<si><t>name</t></si><si><t>Ali &amp; &#x639;&#1604;&#1610; &#x1F600;</t></si></sst>").toUtf8();
    // FF FE marks little-endian UTF-16. The units are appended in the machine's own byte order, so
    // mark and text agree on a little-endian machine. Each unit is two bytes, hence the doubled
    // size.
    QByteArray utf16("\xFF\xFE");
    const QString text = QString::fromUtf8(shared);
    utf16.append(reinterpret_cast<const char*>(text.utf16()), text.size() * 2);
    // Mixes the spellings in one sheet: a byte-order mark, a prefix on each element, spaces around
    // "=", and a value split between plain text and CDATA sections, one of them empty.
    const QByteArray sheet = "\xEF\xBB\xBF<?xml version='1.0'?>\r\n<!-- by another writer -->"
        "<x:worksheet xmlns:x=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><x:sheetData>"
        "<x:row r = '1'><x:c r='A1' t='s'><x:v>0</x:v></x:c><x:c r=\"B1\" t=\"inlineStr\"><x:is><x:t>a &lt;b&gt; &quot;c&quot;</x:t></x:is></x:c></x:row>"
        "<?note skipped?><x:row><x:c t=\"s\"><x:v>1</x:v></x:c><x:c t=\"str\"><x:v><![CDATA[]]>x<![CDATA[ <y> & z]]></x:v></x:c></x:row>"
        "<x:row><x:c t=\"str\"><x:v>one\r\ntwo\rthree&#13;</x:v></x:c><x:c><x:v> 12 </x:v></x:c></x:row>"
        "</x:sheetData></x:worksheet>";
    const auto sheets = XlsxReader::read(zipOf({{"xl/workbook.xml", workbookXml(false)},
                                                {"xl/_rels/workbook.xml.rels", kRels},
                                                {"xl/sharedStrings.xml", utf16},
                                                {"xl/worksheets/sheet1.xml", kEmptySheet},
                                                {"xl/worksheets/sheet2.xml", sheet}}));
    ASSERT_EQ(sheets.size(), 2);
    // Line ends in the file are unified, so CR LF and a lone CR both become a line feed, but the
    // reference &#13; is real content and stays a carriage return. Spaces around the number 12 are
    // trimmed, and &lt; inside CDATA-free text becomes "<".
    EXPECT_EQ(sheets[0].second, (QList<QStringList>{cells({"name", "a <b> \"c\""}),
                                                    cells({"Ali & علي 😀", "x <y> & z"}),
                                                    cells({"one\ntwo\nthree\r", "12"})}));
}

/*
 * Builds workbooks from JSON snapshots of a store and checks what they hold once encoded to xlsx
 * bytes. The first checks read the bytes back with the project's own XlsxReader and compare cell
 * texts, which shows how rights, missing values and id lookups shape the rows. Others hand the
 * same bytes to openpyxl and LibreOffice and compare what those see with the XlsxWorkbook model,
 * so a mistake shared by our writer and reader still shows. These outside checks are skipped where
 * the tool is not installed. The last ones cover the items export and the import templates.
 */
#include "app/store/spreadsheet/store_workbook.h"

#include "app/core/app_localizer.h"
#include "app/store/spreadsheet/spreadsheet_text.h"
#include "app/store/spreadsheet/xlsx_reader.h"
#include "second_readers.h"

#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelvora;

namespace {

// Sheet names and the account type are expected in this language, while column titles, yes/no and
// the invoice type are expected in Arabic. That is why the expected rows mix the two.
const AppLocalizer english{QLocale(QLocale::English)};

// Two items (one with no stock in the second warehouse), two warehouses, a sale and a purchase
// whose second line names an item that is gone, and payments in and out.
const char* const kSnapshot = R"({
  "products": [
    {"id": 1, "clientRef": "p-1", "name": "Tea", "baseUnit": "piece", "defaultSalePrice": 4, "minimumStock": 5,
     "stockQuantity": 50, "sku": "T1", "averagePurchaseCost": 2.25,
     "units": [{"id": 11, "clientRef": "u-11", "name": "carton", "code": "c", "factorToBase": 12, "isBase": false, "barcode": "999"},
               {"id": 12, "clientRef": "u-12", "name": "piece", "code": "p", "factorToBase": 1, "isBase": true,
                "barcode": "6291041500213", "salePrice": 4, "purchasePrice": 2.5}],
     "warehouseStocks": [{"warehouseId": "1", "quantity": 40, "minimumStock": 3}]},
    {"id": 2, "clientRef": "p-2", "name": "Sugar", "baseUnit": "kg", "stockQuantity": 0, "minimumStock": 2, "averagePurchaseCost": 1.5}
  ],
  "parties": [{"clientRef": "a-1", "type": "both", "name": "Ali", "phone": "0599", "receivableBalance": 10,
               "payableBalance": 3, "creditLimit": 100}],
  "warehouses": [{"id": 1, "clientRef": "w-1", "name": "Main", "isDefault": true, "isActive": true},
                 {"id": 2, "clientRef": "w-2", "name": "Back", "isDefault": false, "isActive": true}],
  "invoices": [
    {"id": 7, "invoiceNumber": "S-1", "clientRef": "i-7", "type": "sale", "occurredAt": "2026-12-01T10:00:00.000Z",
     "total": 8, "items": [{"productId": 1, "productUnitId": 12, "productName": "Tea", "unitName": "piece",
                             "quantity": 2, "unitPrice": 4, "lineTotal": 8, "costTotal": 5, "profitTotal": 3}]},
    {"id": 8, "invoiceNumber": "P-1", "clientRef": "i-8", "type": "purchase", "total": 30,
     "items": [{"productId": 99, "productUnitId": 5, "productName": "Gone", "quantity": 5, "unitPrice": 6, "lineTotal": 30}]}
  ],
  "payments": [{"direction": "in", "invoiceId": 7, "amount": 8, "method": "cash", "clientRef": "pay-1"},
               {"direction": "out", "amount": 1, "paymentMethod": "bank", "clientRef": "pay-2"},
               {"direction": "in", "invoiceId": 8, "amount": 2, "clientRef": "pay-3"}],
  "paymentMethods": "not a list"
})";

// The map sorts by sheet name and so loses the order in the file. A test that cares about the
// order passes a list, which gets the names as they are read.
QMap<QString, QList<QStringList>> readBack(const XlsxWorkbook& book, QStringList* order = nullptr)
{
    QMap<QString, QList<QStringList>> sheets;
    for (const auto& [name, rows] : XlsxReader::read(book.encode())) {
        sheets.insert(name, rows);
        if (order)
            order->append(name);
    }
    return sheets;
}

// Expected cells are written as text, numbers too, because the reader hands back every cell as a
// string. The literals hold Arabic, hence the UTF-8 conversion.
QStringList row(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* text : texts)
        out.append(QString::fromUtf8(text));
    return out;
}

} // namespace

TEST(StoreWorkbook, FullRightsHoldEverySheetColumnAndRecord)
{
    QStringList order;
    const auto sheets =
        readBack(store_workbook::build(Json::parse(kSnapshot), {.reports = true, .debts = true, .profits = true}, english),
                 &order);
    // All nine sheets are there even though paymentMethods in the snapshot is no list; a sheet
    // without records keeps its place.
    EXPECT_EQ(order, (QStringList{"Inventory", "Product Units", "Accounts", "Warehouses", "Warehouse Stocks",
                                  "Invoices", "Invoice Lines", "Payments", "Payment Methods"}));
    EXPECT_EQ(sheets["Inventory"][0], row({"اسم الصنف", "الوحدة الأساسية", "الباركود", "سعر البيع", "سعر الشراء",
                                           "الحد الأدنى", "الرصيد الحالي", "رمز الصنف", "مرجع الصنف"}));
    // The base unit gives barcode and purchase price; without a unit the average cost stands.
    EXPECT_EQ(sheets["Inventory"][1], row({"Tea", "piece", "6291041500213", "4", "2.5", "5", "50", "T1", "p-1"}));
    // Sugar has no units, so barcode and sale price stay blank rather than 0, and the purchase
    // price is its average cost of 1.5. Tea above has an average cost of 2.25, but the 2.5 of its
    // base unit wins, although that unit stands second in the list.
    EXPECT_EQ(sheets["Inventory"][2], row({"Sugar", "kg", "", "", "1.5", "2", "0", "", "p-2"}));
    // The carton comes first because units keep the order of the snapshot. It has neither a sale
    // nor a purchase price of its own, so the last two cells are blank and nothing is worked out
    // from the piece price and the factor of 12.
    EXPECT_EQ(sheets["Product Units"][1], row({"p-1", "Tea", "u-11", "carton", "c", "12", "لا", "999", "", ""}));
    EXPECT_EQ(sheets["Accounts"][1], row({"a-1", "Customer and supplier", "Ali", "0599", "", "10", "3", "100"}));
    // Titles and cells have to be left out together when a right is missing; unequal widths would
    // put values under the wrong title.
    EXPECT_EQ(sheets["Accounts"][0].size(), sheets["Accounts"][1].size());
    EXPECT_EQ(sheets["Warehouses"][1], row({"w-1", "Main", "", "نعم", "نعم", ""}));
    // Items × warehouses; no stock entry reads 0 with the item's own minimum.
    ASSERT_EQ(sheets["Warehouse Stocks"].size(), 5);
    // The stock entry names its warehouse as the text "1" while the warehouse has the number 1,
    // and they still match. Its own minimum of 3 goes before the item's 5.
    EXPECT_EQ(sheets["Warehouse Stocks"][1], row({"p-1", "Tea", "w-1", "Main", "40", "3"}));
    EXPECT_EQ(sheets["Warehouse Stocks"][2], row({"p-1", "Tea", "w-2", "Back", "0", "5"}));
    EXPECT_EQ(sheets["Invoices"][2][2], QStringLiteral("شراء"));
    const QList<QStringList>& lines = sheets["Invoice Lines"];
    ASSERT_EQ(lines.size(), 3);
    // From column 10 on come name, unit, quantity, unit price, line total, item reference, item
    // code, unit reference, unit barcode, cost and profit. The references and the barcode are not
    // in the invoice line itself: they are looked up through productId 1 and productUnitId 12.
    EXPECT_EQ(lines[1].mid(10), row({"Tea", "piece", "2", "4", "8", "p-1", "T1", "u-12", "6291041500213", "5", "3"}));
    // A line whose item is gone has no item or unit references.
    EXPECT_EQ(lines[2].mid(10), row({"Gone", "", "5", "6", "30", "", "", "", "", "", ""}));
    EXPECT_EQ(sheets["Payments"].size(), 4);
    // This payment gives its method under "paymentMethod" and the first one under "method"; both
    // keys have to be read.
    EXPECT_EQ(sheets["Payments"][2][4], QStringLiteral("bank"));
    // A value that is not a list counts as no records, so only the title row is left.
    EXPECT_EQ(sheets["Payment Methods"], (QList<QStringList>{row({"مرجع الطريقة", "اسم الطريقة", "الترتيب", "نشطة"})}));
}

// Only the reports right is given. The test relies on debts and profits being off when they are
// not named.
TEST(StoreWorkbook, SubUserSeesNoProfitsAndNoAccountsWithoutDebts)
{
    const auto sheets = readBack(store_workbook::build(Json::parse(kSnapshot), {.reports = true}, english));
    EXPECT_FALSE(sheets["Inventory"][0].contains(QStringLiteral("سعر الشراء")));
    EXPECT_FALSE(sheets["Product Units"][0].contains(QStringLiteral("سعر الشراء")));
    // The sheet itself stays, but with six title columns instead of eight and without a row for
    // Ali.
    EXPECT_EQ(sheets["Accounts"], (QList<QStringList>{row({"مرجع الحساب", "نوع الحساب", "اسم الحساب", "الهاتف",
                                                           "ملاحظات", "له"})}));
    const QList<QStringList>& lines = sheets["Invoice Lines"];
    EXPECT_FALSE(lines[0].contains(QStringLiteral("التكلفة")));
    EXPECT_FALSE(lines[0].contains(QStringLiteral("الربح")));
    // Purchase amounts are empty; sale amounts stay.
    EXPECT_EQ(lines[1].mid(13, 2), row({"4", "8"}));
    EXPECT_EQ(lines[2].mid(13, 2), row({"", ""}));
    // Only the incoming payment of the sale is left.
    ASSERT_EQ(sheets["Payments"].size(), 2);
    EXPECT_EQ(sheets["Payments"][1].last(), QStringLiteral("pay-1"));
    // The name has no extension, and month and day are padded to two digits.
    EXPECT_EQ(store_workbook::fileName(QDate(2026, 3, 4)), QStringLiteral("store_data_2026-03-04"));
}

// Lines and payments find their item and invoice by id, whether the id is a number or its text,
// and the first record of an id when two share it.
TEST(StoreWorkbook, LinesAndPaymentsFindTheFirstRecordOfTheirId)
{
    // Numbers and texts are crossed on purpose: unit "9" is asked for as 9, invoice "3" as 3 and
    // invoice 4 as "4". Items 5 and "5" count as the same id, and the item without an id must not
    // be taken for one that was not found.
    const Json snapshot = Json::parse(R"({
      "products": [{"clientRef": "no-id"}, {"id": 5, "clientRef": "first", "sku": "F", "units": [{"id": "9", "clientRef": "u-9"}]},
                   {"id": "5", "clientRef": "second", "sku": "S"}],
      "invoices": [{"id": "3", "type": "purchase", "items": [{"productId": "5", "productUnitId": 9}, {"productId": 6}]},
                   {"id": 4, "type": "sale", "items": [{"productId": 5, "productUnitId": 10}]}],
      "payments": [{"direction": "in", "invoiceId": 3, "clientRef": "of-purchase"},
                   {"direction": "in", "invoiceId": "4", "clientRef": "of-sale"},
                   {"direction": "in", "invoiceId": 99, "clientRef": "of-unknown"}]
    })");
    const auto sheets = readBack(store_workbook::build(snapshot, {.reports = true}, english));
    const QList<QStringList>& lines = sheets["Invoice Lines"];
    ASSERT_EQ(lines.size(), 4);
    // Without the profits right, column 15 starts the last four: item reference, item code, unit
    // reference and unit barcode. "first" and "F" show that the later item "5" did not replace the
    // earlier one.
    EXPECT_EQ(lines[1].mid(15), row({"first", "F", "u-9", ""}));
    EXPECT_EQ(lines[2].mid(15), row({"", "", "", ""})) << "no such item";
    // Unit 10 does not exist, but item 5 does, so only the unit's cells are blank.
    EXPECT_EQ(lines[3].mid(15), row({"first", "F", "", ""})) << "no such unit";
    const QList<QStringList>& payments = sheets["Payments"];
    // "of-purchase" is left out, which happens only if invoiceId 3 finds the invoice "3". A
    // payment whose invoice is unknown cannot be told to belong to a purchase, and it stays.
    ASSERT_EQ(payments.size(), 3);
    EXPECT_EQ(payments[1].last(), QStringLiteral("of-sale"));
    EXPECT_EQ(payments[2].last(), QStringLiteral("of-unknown"));
}

namespace {

// What openpyxl makes of a workbook: every cell's type and value, and the first sheet's title look.
const char* const kOpenpyxlDump = R"PY(
import json, sys, openpyxl
from openpyxl.utils import get_column_letter
book = openpyxl.load_workbook(sys.argv[1])
def text(v):
    if v is None: return ''
    if isinstance(v, bool): return 'true' if v else 'false'
    if isinstance(v, float) and v.is_integer(): return str(int(v))
    return str(v)
sheets = []
for s in book.worksheets:
    a1 = s['A1']
    sheets.append({'name': s.title,
                   'rows': [[[c.data_type, text(c.value)] for c in r] for r in s.iter_rows()],
                   'bold': bool(a1.font.b),
                   'font': str(a1.font.color.rgb) if a1.font.color is not None else '',
                   'fill': str(a1.fill.fgColor.rgb) if a1.fill.fill_type == 'solid' else '',
                   'align': '%s/%s' % (a1.alignment.horizontal, a1.alignment.vertical),
                   'height': s.row_dimensions[1].height or 0,
                   'widths': [s.column_dimensions[get_column_letter(i + 1)].width for i in range(s.max_column)]})
print(json.dumps({'active': book.active.title, 'sheets': sheets}))
)PY";

// The cell of the model at a row of the file (row 0 holds the titles); absent reads as blank.
QVariant modelCell(const XlsxSheet& sheet, qsizetype row, qsizetype column)
{
    // value() gives an empty default past the end of a list, so rows shorter than the titles, or
    // cells beyond the written ones, need no range check here.
    if (row == 0)
        return sheet.titles.value(column);
    return sheet.rows.value(row - 1).value(column);
}

// Another reader's rows of one sheet against what we wrote: a number cell reads as the same number
// (and, where the reader tells types, as a number), a text as the same characters in a text cell, a
// blank as blank. No cell beyond the written ones holds anything.
void expectSheetHolds(const XlsxSheet& sheet, const QList<QStringList>& texts, const QList<QStringList>& types = {})
{
    SCOPED_TRACE(sheet.name.toStdString());
    // The loop below indexes sheet.rows by the rows that were read, so the counts have to agree
    // first. A failed ASSERT leaves only this helper; the caller goes on with the next sheet.
    ASSERT_EQ(texts.size(), sheet.rows.size() + 1);
    for (qsizetype r = 0; r < texts.size(); ++r) {
        // The longer of the two rows is walked. A cell the reader lost then meets the written
        // text, and a cell it has too many meets a blank, so both fail.
        const qsizetype width = std::max(texts[r].size(), r == 0 ? sheet.titles.size() : sheet.rows[r - 1].size());
        for (qsizetype c = 0; c < width; ++c) {
            const QVariant expected = modelCell(sheet, r, c);
            const QString seen = texts[r].value(c);
            const QString type = types.value(r).value(c);
            const std::string where = "row " + std::to_string(r + 1) + ", column " + std::to_string(c + 1);
            // The type of the model's variant decides what is expected: only a double has to read
            // as a number, everything else is compared as text.
            if (expected.typeId() == QMetaType::Double) {
                bool ok = false;
                EXPECT_EQ(seen.toDouble(&ok), expected.toDouble()) << where << ": " << seen.toStdString();
                EXPECT_TRUE(ok) << where;
                if (!types.isEmpty()) {
                    EXPECT_EQ(type.toStdString(), "n") << where;
                }
            } else if (expected.toString().isEmpty()) {
                // The type of a blank is not compared, because openpyxl reports an empty cell as
                // "n" as well.
                EXPECT_TRUE(seen.isEmpty()) << where << ": " << seen.toStdString();
            } else {
                EXPECT_EQ(seen.toStdString(), expected.toString().toStdString()) << where;
                if (!types.isEmpty()) {
                    // Text alone is not enough: "=1+2" would look the same as a formula, but
                    // openpyxl gives that the type "f".
                    EXPECT_EQ(type.toStdString(), "s") << where;
                }
            }
        }
    }
}

// Returns the path, or an empty string if the file cannot be opened or takes fewer bytes than
// given. The file is closed on return, so another program can read it at once.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return {};
    return path;
}

// Opens the workbook with openpyxl and checks every sheet, in order, and the title look.
void expectOpenpyxlReads(const QString& python, const XlsxWorkbook& book)
{
    // The folder is deleted when this function ends, so it has to outlive the Python run.
    QTemporaryDir dir;
    const QString path = writeFile(dir, QStringLiteral("book.xlsx"), book.encode());
    ASSERT_FALSE(path.isEmpty());
    QString error;
    const std::optional<QByteArray> out = test::runPython(python, QString::fromUtf8(kOpenpyxlDump), {path}, &error);
    ASSERT_TRUE(out.has_value()) << error.toStdString();
    const std::optional<Json> seen = json::parse(*out);
    ASSERT_TRUE(seen.has_value()) << out->toStdString();
    // The workbook has to open on its first sheet.
    EXPECT_EQ(json::text((*seen)["active"]), book.sheets.first().name.toStdString());
    const Json& sheets = (*seen)["sheets"];
    ASSERT_EQ(sheets.size(), size_t(book.sheets.size()));
    for (qsizetype i = 0; i < book.sheets.size(); ++i) {
        const XlsxSheet& model = book.sheets[i];
        const Json& sheet = sheets[size_t(i)];
        EXPECT_EQ(json::text(sheet["name"]), model.name.toStdString());
        QList<QStringList> texts;
        QList<QStringList> types;
        // The script gives each cell as a pair of type and value. Types and texts are split into
        // two lists of the same shape, so that one row and column index fits both.
        for (const Json& row : sheet["rows"]) {
            texts.append(QStringList());
            types.append(QStringList());
            for (const Json& cell : row) {
                types.last().append(json::qtext(cell[0]));
                texts.last().append(json::qtext(cell[1]));
            }
        }
        expectSheetHolds(model, texts, types);
        SCOPED_TRACE(model.name.toStdString());
        EXPECT_EQ(sheet["bold"].get<bool>(), model.styleTitles && model.titleStyle.bold);
        if (model.styleTitles) {
            EXPECT_EQ(json::text(sheet["font"]), "FFFFFFFF");
            // openpyxl gives colours as alpha, red, green, blue in capitals, while QColor::name()
            // gives "#rrggbb". A fill of "#1a2b3c" is thus expected as "FF1A2B3C".
            EXPECT_EQ(json::text(sheet["fill"]), "FF" + model.titleStyle.fill.name().mid(1).toUpper().toStdString());
            EXPECT_EQ(json::text(sheet["align"]), "center/center");
            EXPECT_EQ(sheet["height"].get<double>(), model.titleStyle.height);
        } else {
            // The script leaves the fill empty unless it is solid, so an unstyled title row must
            // not have one.
            EXPECT_EQ(json::text(sheet["fill"]), "");
        }
        // The file keeps a little padding beside the width asked for.
        const Json& widths = sheet["widths"];
        for (qsizetype c = 0; c < model.columnWidths.size(); ++c)
            EXPECT_NEAR(widths.at(size_t(c)).get<double>(), model.columnWidths[c], 1.0) << "column " << c + 1;
    }
}

// The store snapshot with texts that a careless writer would turn into a formula or a number.
Json trickySnapshot()
{
    // Each of the three keys is missing in the plain snapshot and is added here. The texts land in
    // the Accounts, Warehouses and Inventory sheets, and "+5" in the items export too.
    Json snapshot = Json::parse(kSnapshot);
    snapshot["parties"][0]["notes"] = "=1+2";
    snapshot["warehouses"][1]["code"] = "0042";
    snapshot["products"][1]["sku"] = "+5";
    return snapshot;
}

} // namespace

TEST(StoreWorkbook, OpenpyxlReadsTheSameSheetsAndNumbers)
{
    const std::optional<QString> python = test::openpyxlPython();
    if (!python)
        GTEST_SKIP() << "no python3 with openpyxl (Debian's python3-openpyxl, installed by scripts/setup)";
    const StoreWorkbookRights all{.reports = true, .debts = true, .profits = true};
    struct Case {
        const char* what;
        XlsxWorkbook book;
    };
    // The model is kept beside its name, because the expected cells, widths and title style are
    // taken from it and not written out by hand.
    const Case cases[] = {
        {"whole store", store_workbook::build(trickySnapshot(), all, english)},
        {"items export", store_workbook::itemsExport(trickySnapshot(), true)},
        {"products template", store_workbook::productsTemplate(true)},
        {"accounts template", store_workbook::accountsTemplate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        expectOpenpyxlReads(*python, c.book);
    }
}

TEST(StoreWorkbook, LibreOfficeOpensTheExportsSheetBySheet)
{
    if (!test::libreOffice())
        GTEST_SKIP() << "no soffice (Debian's libreoffice-calc-nogui, installed by scripts/setup)";
    const StoreWorkbookRights all{.reports = true, .debts = true, .profits = true};
    // The first part becomes the file name, and LibreOffice builds the names of the CSV files from
    // it.
    const QList<std::pair<QString, XlsxWorkbook>> books = {
        {QStringLiteral("store"), store_workbook::build(trickySnapshot(), all, english)},
        {QStringLiteral("items"), store_workbook::itemsExport(trickySnapshot(), true)},
    };
    QTemporaryDir dir;
    QStringList files;
    for (const auto& [name, book] : books)
        files.append(writeFile(dir, name + QStringLiteral(".xlsx"), book.encode()));
    // Comma, double quote, UTF-8, from line 1, raw values rather than as shown, every sheet to its own file.
    const QString csv = QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1");
    QString error;
    // One run converts both workbooks; the CSV files go into the same folder as the xlsx files.
    ASSERT_TRUE(test::convertWithLibreOffice(files, csv, dir.path(), QString(), &error)) << error.toStdString();
    for (const auto& [name, book] : books) {
        for (const XlsxSheet& sheet : book.sheets) {
            // With every sheet in its own file, LibreOffice joins the workbook's base name and the
            // sheet name, as in "store-Inventory.csv".
            QFile file(dir.filePath(QStringLiteral("%1-%2.csv").arg(name, sheet.name)));
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString() << " not written";
            QList<QStringList> rows;
            for (const QString& record : csv::splitRecords(QString::fromUtf8(file.readAll()), QLatin1Char(',')))
                rows.append(csv::parseLine(record, QLatin1Char(',')));
            // CSV does not say whether a cell was a number or a text, so no types are passed and
            // only values are compared.
            expectSheetHolds(sheet, rows);
        }
    }
}

TEST(StoreItemsExport, ColumnsFollowTheProfitsRightAndNumbersAreReal)
{
    // Each item lacks something different: Tea's base unit has no purchase price and its stock is
    // a number in text form, Salt's stock is no number and its only unit is not marked as base,
    // and Rice has nothing but a name.
    const Json snapshot = Json::parse(R"({"products": [
        {"name": "Tea", "baseUnit": "piece", "stockQuantity": "12.5", "averagePurchaseCost": 2,
         "units": [{"isBase": true, "barcode": "0123456789012"}]},
        {"name": "Salt", "stockQuantity": "lots", "units": [{"barcode": "7", "purchasePrice": 1.25}]},
        {"name": "Rice"}]})");
    const auto full = XlsxReader::read(store_workbook::itemsExport(snapshot, true).encode());
    ASSERT_EQ(full.size(), 1);
    EXPECT_EQ(full[0].first, QStringLiteral("Inventory"));
    const QList<QStringList>& rows = full[0].second;
    EXPECT_EQ(rows[0], row({"اسم الصنف", "الوحدة الأساسية", "سعر الشراء", "سعر البيع", "الحد الأدنى", "الباركود",
                            "الكمية الحالية", "رمز الصنف", "مرجع الصنف"}));
    // Missing prices and minimums read 0 here, where the Inventory sheet of the whole store leaves
    // a missing sale price blank. Tea falls back to its average cost of 2, and the leading zero of
    // the barcode survives only because it is written as text.
    EXPECT_EQ(rows[1], row({"Tea", "piece", "2", "0", "0", "0123456789012", "12.5", "", ""}));
    // "lots" becomes 0. Without a base unit, the unit that is there still gives the barcode 7 and
    // the price 1.25.
    EXPECT_EQ(rows[2], row({"Salt", "", "1.25", "0", "0", "7", "0", "", ""}));
    EXPECT_EQ(rows[3], row({"Rice", "", "0", "0", "0", "", "0", "", ""}));

    const auto staff = XlsxReader::read(store_workbook::itemsExport(snapshot, false).encode());
    // One column fewer than the nine above, the purchase price.
    EXPECT_EQ(staff[0].second[0].size(), 8);
    EXPECT_FALSE(staff[0].second[0].contains(QStringLiteral("سعر الشراء")));
    // A snapshot without a products list still gives a sheet with its title row.
    const auto empty = XlsxReader::read(store_workbook::itemsExport(Json::object(), false).encode());
    EXPECT_EQ(empty[0].second.size(), 1);
    EXPECT_EQ(store_workbook::itemsExportFileName(QDate(2026, 1, 2)), QStringLiteral("inventory_2026-01-02"));
}

TEST(StoreTemplates, TitlesAndSampleRows)
{
    const auto products = XlsxReader::read(store_workbook::productsTemplate(true).encode());
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].first, QStringLiteral("Import"));
    // These are the first eight columns of the items export, in the same order; only the item
    // reference is missing.
    EXPECT_EQ(products[0].second,
              (QList<QStringList>{row({"اسم الصنف", "الوحدة الأساسية", "سعر الشراء", "سعر البيع", "الحد الأدنى",
                                       "الباركود", "الكمية الحالية", "رمز الصنف"}),
                                  row({"مثال صنف", "piece", "10", "15", "5", "123456789", "0", "ITEM-001"})}));
    const auto staff = XlsxReader::read(store_workbook::productsTemplate(false).encode());
    EXPECT_EQ(staff[0].second[0].size(), 7);
    // The sample price 10 has to go together with its title, or the cells after it would slide
    // under the wrong column.
    EXPECT_EQ(staff[0].second[1], row({"مثال صنف", "piece", "15", "5", "123456789", "0", "ITEM-001"}));

    const auto accounts = XlsxReader::read(store_workbook::accountsTemplate().encode());
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].first, QStringLiteral("Accounts"));
    // The blank notes cell still counts, so the sample row is as wide as the titles.
    EXPECT_EQ(accounts[0].second, (QList<QStringList>{row({"نوع الحساب", "اسم الحساب", "الهاتف", "ملاحظات"}),
                                                      row({"زبون", "مثال زبون", "0590000000", ""})}));
}

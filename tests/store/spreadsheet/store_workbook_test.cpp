#include "app/store/spreadsheet/store_workbook.h"

#include "app/core/app_localizer.h"
#include "app/store/spreadsheet/xlsx_reader.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QFile>
#include <gtest/gtest.h>

using namespace pelvora;

namespace {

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
    EXPECT_EQ(order, (QStringList{"Inventory", "Product Units", "Accounts", "Warehouses", "Warehouse Stocks",
                                  "Invoices", "Invoice Lines", "Payments", "Payment Methods"}));
    EXPECT_EQ(sheets["Inventory"][0], row({"اسم الصنف", "الوحدة الأساسية", "الباركود", "سعر البيع", "سعر الشراء",
                                           "الحد الأدنى", "الرصيد الحالي", "رمز الصنف", "مرجع الصنف"}));
    // The base unit gives barcode and purchase price; without a unit the average cost stands.
    EXPECT_EQ(sheets["Inventory"][1], row({"Tea", "piece", "6291041500213", "4", "2.5", "5", "50", "T1", "p-1"}));
    EXPECT_EQ(sheets["Inventory"][2], row({"Sugar", "kg", "", "", "1.5", "2", "0", "", "p-2"}));
    EXPECT_EQ(sheets["Product Units"][1], row({"p-1", "Tea", "u-11", "carton", "c", "12", "لا", "999", "", ""}));
    EXPECT_EQ(sheets["Accounts"][1], row({"a-1", "Customer and supplier", "Ali", "0599", "", "10", "3", "100"}));
    EXPECT_EQ(sheets["Accounts"][0].size(), sheets["Accounts"][1].size());
    EXPECT_EQ(sheets["Warehouses"][1], row({"w-1", "Main", "", "نعم", "نعم", ""}));
    // Items × warehouses; no stock entry reads 0 with the item's own minimum.
    ASSERT_EQ(sheets["Warehouse Stocks"].size(), 5);
    EXPECT_EQ(sheets["Warehouse Stocks"][1], row({"p-1", "Tea", "w-1", "Main", "40", "3"}));
    EXPECT_EQ(sheets["Warehouse Stocks"][2], row({"p-1", "Tea", "w-2", "Back", "0", "5"}));
    EXPECT_EQ(sheets["Invoices"][2][2], QStringLiteral("شراء"));
    const QList<QStringList>& lines = sheets["Invoice Lines"];
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[1].mid(10), row({"Tea", "piece", "2", "4", "8", "p-1", "T1", "u-12", "6291041500213", "5", "3"}));
    // A line whose item is gone has no item or unit references.
    EXPECT_EQ(lines[2].mid(10), row({"Gone", "", "5", "6", "30", "", "", "", "", "", ""}));
    EXPECT_EQ(sheets["Payments"].size(), 4);
    EXPECT_EQ(sheets["Payments"][2][4], QStringLiteral("bank"));
    EXPECT_EQ(sheets["Payment Methods"], (QList<QStringList>{row({"مرجع الطريقة", "اسم الطريقة", "الترتيب", "نشطة"})}));
}

TEST(StoreWorkbook, SubUserSeesNoProfitsAndNoAccountsWithoutDebts)
{
    const auto sheets = readBack(store_workbook::build(Json::parse(kSnapshot), {.reports = true}, english));
    EXPECT_FALSE(sheets["Inventory"][0].contains(QStringLiteral("سعر الشراء")));
    EXPECT_FALSE(sheets["Product Units"][0].contains(QStringLiteral("سعر الشراء")));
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
    EXPECT_EQ(store_workbook::fileName(QDate(2026, 3, 4)), QStringLiteral("store_data_2026-03-04"));
}

TEST(StoreWorkbook, OpenpyxlReadsTheSameSheetsAndNumbers)
{
    if (QProcess::execute(QStringLiteral("python3"), {QStringLiteral("-c"), QStringLiteral("import openpyxl")}) != 0)
        GTEST_SKIP() << "python3-openpyxl is not installed";
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("store.xlsx"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(store_workbook::build(Json::parse(kSnapshot), {.debts = true, .profits = true}, english).encode());
    file.close();
    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import sys, openpyxl\n"
                                 "b = openpyxl.load_workbook(sys.argv[1])\n"
                                 "print('|'.join(b.sheetnames)); print(b.active.title)\n"
                                 "s = b['Inventory']; print(repr(s['G2'].value), s['A1'].font.b, s['A1'].fill.fgColor.rgb)\n"),
                  path});
    ASSERT_TRUE(python.waitForFinished(60000));
    const QStringList out = QString::fromUtf8(python.readAllStandardOutput()).split(QLatin1Char('\n'));
    ASSERT_GE(out.size(), 3) << python.readAllStandardError().toStdString();
    EXPECT_EQ(out[0], QStringLiteral("Inventory|Product Units|Accounts|Warehouses|Warehouse Stocks|Invoices|Invoice "
                                     "Lines|Payments|Payment Methods"));
    EXPECT_EQ(out[1], QStringLiteral("Inventory"));
    EXPECT_EQ(out[2], QStringLiteral("50.0 True FF0F766E"));
}

TEST(StoreItemsExport, ColumnsFollowTheProfitsRightAndNumbersAreReal)
{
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
    EXPECT_EQ(rows[1], row({"Tea", "piece", "2", "0", "0", "0123456789012", "12.5", "", ""}));
    EXPECT_EQ(rows[2], row({"Salt", "", "1.25", "0", "0", "7", "0", "", ""}));
    EXPECT_EQ(rows[3], row({"Rice", "", "0", "0", "0", "", "0", "", ""}));

    const auto staff = XlsxReader::read(store_workbook::itemsExport(snapshot, false).encode());
    EXPECT_EQ(staff[0].second[0].size(), 8);
    EXPECT_FALSE(staff[0].second[0].contains(QStringLiteral("سعر الشراء")));
    const auto empty = XlsxReader::read(store_workbook::itemsExport(Json::object(), false).encode());
    EXPECT_EQ(empty[0].second.size(), 1);
    EXPECT_EQ(store_workbook::itemsExportFileName(QDate(2026, 1, 2)), QStringLiteral("inventory_2026-01-02"));
}

TEST(StoreTemplates, TitlesAndSampleRows)
{
    const auto products = XlsxReader::read(store_workbook::productsTemplate(true).encode());
    ASSERT_EQ(products.size(), 1);
    EXPECT_EQ(products[0].first, QStringLiteral("Import"));
    EXPECT_EQ(products[0].second,
              (QList<QStringList>{row({"اسم الصنف", "الوحدة الأساسية", "سعر الشراء", "سعر البيع", "الحد الأدنى",
                                       "الباركود", "الكمية الحالية", "رمز الصنف"}),
                                  row({"مثال صنف", "piece", "10", "15", "5", "123456789", "0", "ITEM-001"})}));
    const auto staff = XlsxReader::read(store_workbook::productsTemplate(false).encode());
    EXPECT_EQ(staff[0].second[0].size(), 7);
    EXPECT_EQ(staff[0].second[1], row({"مثال صنف", "piece", "15", "5", "123456789", "0", "ITEM-001"}));

    const auto accounts = XlsxReader::read(store_workbook::accountsTemplate().encode());
    ASSERT_EQ(accounts.size(), 1);
    EXPECT_EQ(accounts[0].first, QStringLiteral("Accounts"));
    EXPECT_EQ(accounts[0].second, (QList<QStringList>{row({"نوع الحساب", "اسم الحساب", "الهاتف", "ملاحظات"}),
                                                      row({"زبون", "مثال زبون", "0590000000", ""})}));
}

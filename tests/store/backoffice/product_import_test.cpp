/*
 * Drives the item import through a real store screen and reads back what it leaves behind: the
 * queued operations, the confirmation question, the closing summary and the working copy. Some
 * tests hand a table straight to importProducts and await it; others put file bytes in the fake
 * file selector and call importProductsFile, which goes on after it returns, so they wait for a
 * summary, a page or an error report. Rows are matched against the stored shop, then queued as
 * "product" operations, with "stock_adjustment" operations for the quantities. The stored items
 * below therefore decide what each row becomes.
 */
#include "tests/store/backoffice/store_import_fixture.h"

#include "app/store/backoffice/product_import.h"
#include "app/store/service/store_local_rules.h"
#include "app/store/spreadsheet/xlsx_sheet_writer.h"

namespace pelvora::test {
namespace {

// Builds the stored state that the rows are matched against. Tea has a server id, a barcode and
// two priced units; rice has only a "local:" id and no barcode, so it can be found by code or name
// and must be queued without a server id. Changing a reference, price or id here changes the
// expectations of several tests.
Json productShop()
{
    Json shop = fixtureShop();
    shop["warehouses"] = Json::parse(R"([
        {"id": "w1", "clientRef": "wr-1", "name": "الرئيسي", "isDefault": true, "isActive": true},
        {"id": "w2", "clientRef": "wr-2", "name": "Branch", "isActive": true}])");
    shop["products"] = Json::parse(R"([
        {"id": 1, "clientRef": "p-tea", "name": "شاي", "sku": "TEA-1", "baseUnit": "piece", "stockQuantity": 0,
         "publicVisible": true, "publicAllowOnlineSale": true, "publicMaxQuantity": 3,
         "units": [{"id": 11, "clientRef": "u-11", "name": "حبة", "code": "piece", "factorToBase": 1, "isBase": true,
                    "purchasePrice": 2, "salePrice": 2.5, "barcode": "111"},
                   {"id": 12, "clientRef": "u-12", "name": "كرتونة", "code": "carton", "factorToBase": 24,
                    "isBase": false, "purchasePrice": 40, "salePrice": 55, "barcode": ""}]},
        {"id": "local:p-rice", "clientRef": "p-rice", "name": "أرز", "sku": "RICE", "baseUnit": "kg",
         "units": [{"id": "local:u-r", "clientRef": "u-r", "code": "kg", "factorToBase": 1, "isBase": true}]}])");
    return shop;
}

// Nine rows go in. The blank last one is not counted, which gives the 8 in the question; four rows
// become items and four are skipped, which gives the summary at the end.
TEST_F(StoreImportTest, ItemRowsAreValidatedDeduplicatedAndMatchedByBarcodeCodeThenName)
{
    openStore(productShop());
    const PickedSpreadsheet file = table(
        {"Name", "Unit", "Price", "Barcode", "Item Code", "Quantity", "Cost"},
        {{"Black tea", "piece", "3", "111", "", "", ""},  // the tea by barcode: renamed
         {"Other", "piece", "3", "111", "", "", ""},      // the same barcode again
         {"Rice bag", "kg", "4", "999", "rice", "", ""},  // unknown barcode, known code: made on the device
         {"Milk", "liter", "", "", "", "", ""},           // no sale price
         {"Milk", "liter", "0", "", "", "7", "1.5"},      // new, price 0, opening stock
         {"Milk", "liter", "1", "222", "", "", ""},       // same name with a barcode: a second item
         {"Salt", "piece", "1", "", "", "ten", ""},       // unreadable quantity
         {"Sugar", "", "1", "", "", "", ""},              // no base unit
         {"", "", "", "", "", "", ""}});
    await(store_import::importProducts(screen, given(file, false)));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Up to 8 products will be imported or updated.")));

    // Operations are read in queue order, which follows the rows: tea, rice, then the two Milk
    // items.
    const Json products = queued("product");
    ASSERT_EQ(products.size(), 4u);
    EXPECT_EQ(products[0]["clientRef"], "p-tea");
    // The stored id is the number 1, but it is queued as text.
    EXPECT_EQ(products[0]["serverId"], "1");
    EXPECT_EQ(products[0]["name"], "Black tea");
    EXPECT_EQ(products[1]["clientRef"], "p-rice");
    EXPECT_FALSE(products[1].contains("serverId"));
    EXPECT_EQ(products[2]["name"], "Milk");
    // A price of "0" is a valid price, while an empty price drops the row, as it did for the first
    // Milk row.
    EXPECT_EQ(products[2]["defaultSalePrice"], 0.0);
    EXPECT_NE(products[2]["clientRef"], products[3]["clientRef"]);
    const Json milkUnits = products[2]["units"];
    ASSERT_EQ(milkUnits.size(), 1u);
    // The table has no column for unit names, so the Arabic name is derived from the code "liter".
    EXPECT_EQ(milkUnits[0]["name"], "لتر");
    EXPECT_EQ(milkUnits[0]["code"], "liter");
    EXPECT_EQ(milkUnits[0]["purchasePrice"], 1.5);

    // The opening stock goes to the default warehouse, at the row's cost.
    const Json stock = queued("stock_adjustment");
    // Only the Milk row with quantity 7 makes an adjustment; the empty quantities of the other
    // imported rows mean no change, not a stock of zero.
    ASSERT_EQ(stock.size(), 1u);
    EXPECT_EQ(stock[0]["productClientRef"], products[2]["clientRef"]);
    EXPECT_EQ(stock[0]["warehouseClientRef"], "wr-1");
    EXPECT_EQ(stock[0]["targetQuantity"], 7.0);
    EXPECT_EQ(stock[0]["unitCost"], 1.5);
    EXPECT_EQ(stock[0]["actorName"], "Sami");
    EXPECT_EQ(snacks.last(), QStringLiteral("Imported 4 items and adjusted stock for 1; skipped 4 rows or stock balances."));
}

TEST_F(StoreImportTest, AKnownItemKeepsItsStorefrontAndItsUnitsWhenTheFileListsNone)
{
    // Staff without the profits right see no purchase prices; the device's copy still has them.
    openStore(productShop(), staff(Json{{"canAccessStoreManagement", true}, {"canManageStoreInventory", true}}));
    // The file has neither barcode nor code, so tea is found by name alone. Its price of 3 goes to
    // the base unit, and the carton is carried over from the stored item.
    await(store_import::importProducts(screen, given(table({"اسم الصنف", "الوحدة الأساسية", "سعر البيع"},
                                                           {{"شاي", "piece", "3"}}))));
    const Json products = queued("product");
    ASSERT_EQ(products.size(), 1u);
    const Json& tea = products[0];
    // The file has no columns for these settings. They have to be copied from the stored item, or
    // an import of prices would reset what the storefront shows.
    EXPECT_EQ(tea["publicVisible"], true);
    EXPECT_EQ(tea["publicAllowOnlineSale"], true);
    EXPECT_EQ(tea["publicMaxQuantity"], 3.0);
    ASSERT_EQ(tea["units"].size(), 2u);
    EXPECT_EQ(recordWith(tea["units"], "code", "piece")["salePrice"], 3.0);
    EXPECT_EQ(recordWith(tea["units"], "code", "piece")["purchasePrice"], 2);
    EXPECT_EQ(recordWith(tea["units"], "code", "carton")["purchasePrice"], 40);
    EXPECT_EQ(recordWith(tea["units"], "code", "carton")["id"], 12);
    // With nothing skipped, the summary ends without its second half.
    EXPECT_EQ(snacks.last(), QStringLiteral("Imported 1 items and adjusted stock for 0."));
}

// Makes one row in which every cell is text, numbers included, so quantities and factors have to
// be parsed by the import.
QVariantList cells(std::initializer_list<const char*> texts)
{
    QVariantList row;
    for (const char* text : texts)
        row.append(QString::fromUtf8(text));
    return row;
}

XlsxSheet sheet(const char* name, std::initializer_list<const char*> titles, QList<QVariantList> rows)
{
    XlsxSheet made;
    made.name = QString::fromUtf8(name);
    for (const char* title : titles)
        made.titles.append(QString::fromUtf8(title));
    made.rows = std::move(rows);
    return made;
}

// Three sheets describe the same items and are joined by the item reference. The two skipped
// entries in the summary are the stock rows with an unknown warehouse and with quantity "x"; the
// unit with factor 0 is dropped without being counted.
TEST_F(StoreImportTest, AWorkbookWithUnitsAndWarehouseStocksSetsEachWarehouseAndGivesTheSameReferencesAgain)
{
    openStore(productShop());
    XlsxWorkbook book;
    book.sheets = {
        sheet("Inventory", {"اسم الصنف", "الوحدة الأساسية", "سعر البيع", "سعر الشراء", "الباركود", "الكمية الحالية", "مرجع الصنف"},
              {cells({"شاي", "piece", "3", "", "111", "99", "p-tea"}), cells({"Coffee", "box", "10", "6", "", "5", "p-cof"}),
               cells({"Juice", "bottle", "4", "", "", "", ""})}),
        sheet("Product Units",
              {"مرجع الصنف", "اسم الصنف", "مرجع الوحدة", "اسم الوحدة", "رمز الوحدة", "المعامل إلى الأساسية", "أساسية",
               "الباركود", "سعر البيع", "سعر الشراء"},
              {cells({"p-tea", "شاي", "", "حبة", "piece", "1", "نعم", "111", "3", ""}),
               cells({"p-tea", "شاي", "", "كرتونة", "carton", "24", "لا", "", "60", ""}),
               cells({"p-cof", "Coffee", "", "علبة", "pack", "6", "", "", "50", "30"}),
               cells({"p-cof", "Coffee", "", "صندوق", "box", "1", "", "", "10", ""}),
               cells({"p-cof", "Coffee", "", "سيء", "bad", "0", "", "", "", ""})}),
        sheet("Warehouse Stocks", {"مرجع الصنف", "اسم الصنف", "مرجع المخزن", "اسم المخزن", "الكمية", "الحد الأدنى"},
              {cells({"p-tea", "شاي", "wr-1", "الرئيسي", "5", ""}), cells({"p-tea", "", "wr-2", "", "2.5", ""}),
               cells({"p-cof", "Coffee", "", "Nowhere", "4", ""}), cells({"p-cof", "Coffee", "wr-1", "", "x", ""})})};
    // The workbook is encoded to real file bytes, so reading the spreadsheet is covered as well as
    // importing it.
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("store.xlsx"), book.encode(), {}};
    screen->importProductsFile();
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks.last(), QStringLiteral("Imported 3 items and adjusted stock for 2; skipped 2 rows or stock balances."));

    const Json products = queued("product");
    ASSERT_EQ(products.size(), 3u);
    const Json& tea = products[0]["units"];
    ASSERT_EQ(tea.size(), 2u);
    // The carton is the stored one: same id and reference, its price kept since the file gives none.
    EXPECT_EQ(recordWith(tea, "code", "carton")["id"], 12);
    EXPECT_EQ(recordWith(tea, "code", "carton")["clientRef"], "u-12");
    EXPECT_EQ(recordWith(tea, "code", "carton")["purchasePrice"], 40);
    EXPECT_EQ(recordWith(tea, "code", "carton")["salePrice"], 60.0);
    // No base flag among Coffee's units: the one whose code is the base unit; the bad factor is left out.
    const Json& coffee = products[1]["units"];
    // The box row has no cost and takes the 6 of the Inventory sheet, since it is the base unit;
    // pack keeps its own 30.
    ASSERT_EQ(coffee.size(), 2u);
    EXPECT_EQ(recordWith(coffee, "code", "box")["isBase"], true);
    EXPECT_EQ(recordWith(coffee, "code", "box")["purchasePrice"], 6.0);
    EXPECT_EQ(recordWith(coffee, "code", "pack")["purchasePrice"], 30.0);
    // Juice has no row in the units sheet, so its single unit comes from the base unit column.
    EXPECT_EQ(products[2]["units"][0]["code"], "bottle");

    const Json stock = queued("stock_adjustment");
    // Both adjustments are tea's, from the warehouse sheet. The 99 and the 5 in the Inventory
    // sheet make none, not even for Coffee, whose warehouse rows were both skipped.
    ASSERT_EQ(stock.size(), 2u);
    // Version-5 names, computed apart from this code base.
    EXPECT_EQ(stock[0]["clientRef"], "5b792c06-57eb-5715-b917-e06d6e544041");
    EXPECT_EQ(stock[0]["targetQuantity"], 5.0);
    // The file gives tea no cost, so the stored purchase price of 2 is used.
    EXPECT_EQ(stock[0]["unitCost"], 2);
    EXPECT_EQ(stock[1]["clientRef"], "2d85ea29-c7bf-5499-ae91-5b0ec17556ef");
    EXPECT_EQ(stock[1]["warehouseClientRef"], "wr-2");

    // The same file again, later: the adjustments carry the same references.
    Clock::advance(5s);
    screen->importProductsFile();
    ASSERT_TRUE(waitUntil([&] { return snacks.size() == 2; }));
    const Json again = queued("stock_adjustment");
    // The queue grows instead of being replaced: two adjustments from each run, and three items
    // from each run below.
    ASSERT_EQ(again.size(), 4u);
    EXPECT_EQ(again[2]["clientRef"], stock[0]["clientRef"]);
    EXPECT_EQ(again[3]["clientRef"], stock[1]["clientRef"]);
    EXPECT_EQ(queued("product").size(), 6u);
    // Tea, rice, Coffee and Juice. Juice has no reference or barcode in the file, so the second
    // run has to find it by name.
    EXPECT_EQ(working()["products"].size(), 4u) << "the second run updated the same items";
}

TEST_F(StoreImportTest, ItemImportEndsQuietlyWhenTheFormIsLeftAndAtTheFirstRefusal)
{
    openStore(productShop(), owner(), QStringLiteral("ar"));
    // These titles include no price column, and the import stops at a form. The later file has one
    // and reaches its rows without a form being answered.
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("items.csv"), QByteArray("name,unit\nTea,piece\n"), {}};
    screen->importProductsFile();
    store_screen::StoreFormPage* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage())) != nullptr; }));
    waitForTransition();
    saveScreenshot(&navigator, QStringLiteral("store_import_items_mapping_ar"));
    form->close(false);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen; }));
    // Lets work that is still pending run first; otherwise the empty lists below could just mean
    // that nothing had happened yet.
    drainEvents();
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_TRUE(questions.isEmpty());

    // A negative minimum stock is the service's to refuse: the rows before it stay queued, and the
    // refusal reaches the unhandled-error report instead of a summary.
    QList<UnhandledErrorReport> reports;
    ErrorHooks::setReporter([&reports](const UnhandledErrorReport& report) { reports.append(report); });
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("items.csv"),
                                                    QByteArray("name,unit,price,minimum_stock\nBread,piece,1,2\nCake,piece,1,-1\nTart,piece,1,\n"), {}};
    screen->importProductsFile();
    ASSERT_TRUE(waitUntil([&] { return !reports.isEmpty(); }));
    ErrorHooks::resetReporter();
    EXPECT_TRUE(reports[0].message.contains(QStringLiteral("الرصيد الأدنى والأسعار لا يمكن أن تكون سالبة.")));
    // Bread was queued before Cake was refused, and Tart, though valid, is not reached.
    ASSERT_EQ(queued("product").size(), 1u);
    EXPECT_EQ(queued("product")[0]["name"], "Bread");
    drainEvents();
    EXPECT_TRUE(snacks.isEmpty());
}

// Without a warehouse the items are still imported and their two quantities count as skipped
// balances. Deferring differs: the quantity of Bread is neither queued nor counted as skipped,
// because the caller takes it over.
TEST_F(StoreImportTest, OpeningStockNeedsAWarehouseAndIsLeftToTheCallerWhenDeferred)
{
    Json shop = productShop();
    shop["warehouses"] = Json::array();
    openStore(shop);
    const PickedSpreadsheet file = table({"name", "unit", "price", "quantity"}, {{"Bread", "piece", "1", "2"}, {"Cake", "piece", "1", "3"}});
    await(store_import::importProducts(screen, given(file)));
    EXPECT_EQ(queued("product").size(), 2u);
    EXPECT_EQ(snacks.last(), QStringLiteral("Imported 2 items and adjusted stock for 0; skipped 2 rows or stock balances."));
    // Takes the first screen off before the second shop is opened.
    navigator.pop();
    drainEvents();

    openStore(productShop());
    store_import::ImportOptions deferred = given(table({"name", "unit", "price", "quantity"},
                                                       {{"Bread", "piece", "1", "2"}, {"Cake", "piece", "1", "many"}}));
    // Deferring does not switch off the checks: the unreadable "many" still drops the whole Cake
    // row, which is the one skipped here.
    deferred.deferStockAdjustments = true;
    await(store_import::importProducts(screen, std::move(deferred)));
    EXPECT_TRUE(queued("stock_adjustment").empty());
    EXPECT_EQ(snacks.last(), QStringLiteral("Imported 1 items and adjusted stock for 0; skipped 1 rows or stock balances."));
}

} // namespace
} // namespace pelvora::test

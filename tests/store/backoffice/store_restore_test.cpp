/*
 * Checks the restore of a store workbook, both through the screen and rule by rule. The screen
 * tests put an encoded workbook in the fake file selector, await the restore, then read the
 * questions asked, the snack messages, the working store and the queue of pending operations. The
 * other tests pass parsed sheets to the functions that choose sheets by permission, or hand-made
 * tables to the stock snapshot pass. The sample shop's quantities recur in the expectations: 20
 * and 10 in stock, 2 sold, 24 pieces to a carton.
 */
#include "tests/store/backoffice/store_import_fixture.h"

#include "app/core/app_localizer.h"
#include "app/store/backoffice/store_restore.h"
#include "app/store/spreadsheet/store_workbook.h"
#include "app/store/spreadsheet/xlsx_reader.h"

namespace pelvora::test {
namespace {

// A shop with two warehouses, two accounts, an item in two units stocked in both warehouses, and
// one sale on account of two pieces from the main warehouse.
Json sourceShop()
{
    // The figures must agree with each other: 20 and 10 make the stockQuantity of 30, and 2 pieces
    // at 3 make the subtotal, total and due amount of 6. Changing the stock or the sold quantity
    // here shifts the seed and final targets expected below.
    return Json::parse(R"({
      "workspace": {"name": "Shop"},
      "warehouses": [
        {"id": "w1", "clientRef": "wr-1", "name": "الرئيسي", "code": "MAIN", "isDefault": true, "isActive": true, "notes": ""},
        {"id": "w2", "clientRef": "wr-2", "name": "الفرع", "code": "BR", "isDefault": false, "isActive": true, "notes": "خلفي"}],
      "parties": [
        {"id": "c1", "clientRef": "pc-1", "name": "أحمد", "type": "customer", "phone": "0599", "notes": "",
         "creditLimit": 100, "receivableBalance": 0, "payableBalance": 0},
        {"id": "s1", "clientRef": "ps-1", "name": "مورد الشمال", "type": "both", "phone": "", "notes": "",
         "creditLimit": 0, "receivableBalance": 0, "payableBalance": 0}],
      "products": [
        {"id": "p1", "clientRef": "p-tea", "name": "شاي", "sku": "TEA", "baseUnit": "piece", "defaultSalePrice": 3,
         "minimumStock": 2, "stockQuantity": 30,
         "units": [{"id": "u1", "clientRef": "u-1", "name": "حبة", "code": "piece", "factorToBase": 1, "isBase": true,
                    "purchasePrice": 2, "salePrice": 3, "barcode": "111"},
                   {"id": "u2", "clientRef": "u-2", "name": "كرتونة", "code": "carton", "factorToBase": 24,
                    "isBase": false, "purchasePrice": 40, "salePrice": 60, "barcode": ""}],
         "warehouseStocks": [{"warehouseId": "w1", "quantity": 20}, {"warehouseId": "w2", "quantity": 10}]}],
      "invoices": [
        {"id": "i1", "clientRef": "inv-1", "invoiceNumber": "S-1", "type": "sale", "occurredAt": "2026-12-18T10:00:00.000Z",
         "partyId": "c1", "partyName": "أحمد", "warehouseId": "w1", "warehouseName": "الرئيسي", "subtotal": 6,
         "discount": 0, "total": 6, "paidAmount": 0, "dueAmount": 6, "paymentStatus": "unpaid",
         "items": [{"productId": "p1", "productUnitId": "u1", "productName": "شاي", "unitName": "حبة", "quantity": 2,
                    "unitPrice": 3, "lineTotal": 6}]}],
      "payments": [], "paymentMethods": []})");
}

// Keeps the list keys present but empty, so a record found after a restore can only have come from
// the workbook.
Json emptyShop()
{
    return Json{{"workspace", {{"name", "Shop"}}}, {"products", Json::array()}, {"warehouses", Json::array()},
                {"parties", Json::array()},        {"invoices", Json::array()}, {"payments", Json::array()},
                {"paymentMethods", Json::array()}};
}

// Goes through the real exporter, with all three rights granted, and encodes the result to the
// bytes a picked file would hold. The restore tests therefore cover writer and reader as a pair: a
// header changed on one side alone shows up here.
QByteArray exportedWorkbook(const Json& shop)
{
    return store_workbook::build(shop, StoreWorkbookRights{true, true, true}, AppLocalizer::current()).encode();
}

// Matches ids as JSON values, so a number and the same number as text differ. A warehouse without
// an entry gives -1, which keeps "not listed" apart from a real stock of 0.
double stockIn(const Json& product, const Json& warehouse)
{
    for (const Json& entry : product.value("warehouseStocks", Json::array()))
        if (entry.value("warehouseId", Json()) == warehouse.value("id", Json()))
            return entry.value("quantity", 0.0);
    return -1;
}

TEST_F(StoreImportTest, AnExportedStoreRestoresIntoAnEmptyOneWithItsFinalStock)
{
    openStore(emptyShop());
    // The same picked file serves the second restore further down, which does not set it again.
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("store_data.xlsx"), exportedWorkbook(sourceShop()), {}};
    await(store_restore::restoreStoreWorkbook(screen));
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("The workbook will be read once")));

    const Json store = working();
    ASSERT_EQ(store["warehouses"].size(), 2u);
    // Looked up by name, so the checks do not lean on the order in which the records were
    // restored.
    const Json main = recordWith(store["warehouses"], "name", "الرئيسي");
    const Json branch = recordWith(store["warehouses"], "name", "الفرع");
    EXPECT_EQ(main["code"], "MAIN");
    EXPECT_EQ(main["isDefault"], true);
    EXPECT_EQ(branch["notes"], "خلفي");
    ASSERT_EQ(store["parties"].size(), 2u);
    EXPECT_EQ(recordWith(store["parties"], "name", "مورد الشمال")["type"], "both");
    EXPECT_EQ(recordWith(store["parties"], "name", "أحمد")["creditLimit"], 100.0);
    ASSERT_EQ(store["products"].size(), 1u);
    // A reference into store, which is a local copy, so tea, main and branch keep describing the
    // first restore even after the second one has run.
    const Json& tea = store["products"][0];
    EXPECT_EQ(tea["clientRef"], "p-tea");
    EXPECT_EQ(tea["units"].size(), 2u);
    ASSERT_EQ(store["invoices"].size(), 1u) << snacks.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(store["invoices"][0]["invoiceNumber"], "S-1");

    // The final stock is the file's, after the sale replayed.
    EXPECT_EQ(stockIn(tea, main), 20.0);
    EXPECT_EQ(stockIn(tea, branch), 10.0);
    EXPECT_EQ(tea["stockQuantity"], 30.0);

    // Seed (file plus what the sale took out), then final, held until no invoice is queued.
    const Json stock = queued("stock_adjustment");
    // Two passes over two warehouses: entries 0 and 1 are the seed for main and branch, 2 and 3
    // the final stock. Main is seeded with 20 + 2 = 22 so that replaying the sale of 2 brings it
    // to 20; the branch sold nothing and is seeded with its plain 10.
    ASSERT_EQ(stock.size(), 4u);
    EXPECT_EQ(stock[0]["targetQuantity"], 22.0);
    EXPECT_EQ(stock[1]["targetQuantity"], 10.0);
    // The seed must not wait for the invoices, since they draw on it. An absent key counts as not
    // deferred.
    EXPECT_FALSE(stock[0].value("deferUntilNoPendingInvoices", false));
    EXPECT_EQ(stock[2]["targetQuantity"], 20.0);
    EXPECT_EQ(stock[2]["deferUntilNoPendingInvoices"], true);
    EXPECT_EQ(stock[3]["deferUntilNoPendingInvoices"], true);
    // The purchase price of the base unit, the piece, and not the 40 of a carton, because
    // adjustments are counted in base units.
    EXPECT_EQ(stock[2]["unitCost"], 2.0);
    // The items went in without stock of their own: every adjustment is a restore pass's.
    QSet<std::string> refs;
    for (const Json& adjustment : stock)
        refs.insert(adjustment["clientRef"].get<std::string>());
    EXPECT_EQ(refs.size(), 4u);
    EXPECT_TRUE(snacks.contains(QStringLiteral("Imported or updated 2 warehouses.")));
    EXPECT_TRUE(snacks.contains(QStringLiteral("Imported 1 items and adjusted stock for 0.")));

    // Again: the invoice is a duplicate, the stock passes are a new run with new references.
    Clock::advance(5s);
    await(store_restore::restoreStoreWorkbook(screen));
    EXPECT_EQ(working()["invoices"].size(), 1u);
    EXPECT_EQ(working()["products"].size(), 1u);
    const Json again = queued("stock_adjustment");
    // The first run's four adjustments are still queued and the new ones follow them, so indexes 4
    // to 7 belong to the second run.
    ASSERT_EQ(again.size(), 8u);
    for (std::size_t at = 4; at < 8; ++at)
        EXPECT_FALSE(refs.contains(again[at]["clientRef"].get<std::string>()));
    // main carries the id from the first restore, so this also shows that the warehouse kept its
    // id: with another one stockIn would give -1.
    EXPECT_EQ(stockIn(working()["products"][0], main), 20.0);
}

TEST_F(StoreImportTest, WithoutTheInventoryRightNoItemsWarehousesOrStockAreRestored)
{
    Json shop = sourceShop();
    // The open shop keeps its items and warehouses but has no invoices, so the invoice in the file
    // is new while the records it names already exist.
    shop["invoices"] = Json::array();
    openStore(shop, staff(Json{{"canAccessStoreManagement", true}, {"canCreateStoreSales", true}, {"canManageStoreDebts", true}}));
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("store_data.xlsx"), exportedWorkbook(sourceShop()), {}};
    await(store_restore::restoreStoreWorkbook(screen));
    ASSERT_EQ(questions.size(), 1);
    QStringList entities;
    for (const Json& operation : await(StoreStorage::getPendingOperations(screen->userId(), StoreStorage::Read::Strict)))
        entities.append(QString::fromStdString(operation.value("entity", "")));
    // The whole queue is compared, so a product, warehouse or stock adjustment that slipped in
    // would fail here. The order counts too: both accounts come before the invoice that refers to
    // one of them.
    EXPECT_EQ(entities, (QStringList{QStringLiteral("party"), QStringLiteral("party"), QStringLiteral("invoice")})) << snacks.join(QLatin1Char('\n')).toStdString();
}

// Gets the sample workbook's tables without a screen: the reader yields rows of text for each
// sheet, and fromSheets turns them into tables with headers, using the store's own header score.
QList<std::pair<QString, SpreadsheetTable>> exportedSheets()
{
    QList<std::pair<QString, QList<QStringList>>> read = XlsxReader::read(exportedWorkbook(sourceShop()));
    return spreadsheet::fromSheets(read, store_restore::storeWorkbookHeaderScore).sheets;
}

TEST(StoreRestoreRules, EachKindNeedsItsRightAndTheStockPassesNeedInvoicesWithInventory)
{
    const auto sheets = exportedSheets();
    // Deferring needs both the invoices and the stocks sheet: "sales only" has the first without
    // the second, "inventory only" the reverse, and neither defers.
    const struct {
        const char* name;
        Json user;
        bool warehouses, accounts, items, invoices, stocks, deferred;
    } cases[] = {
        {"owner", owner(), true, true, true, true, true, true},
        {"sales only", staff(Json{{"canCreateStoreSales", true}}), false, false, false, true, false, false},
        {"inventory only", staff(Json{{"canManageStoreInventory", true}}), true, false, true, false, true, false},
        {"debts only", staff(Json{{"canManageStoreDebts", true}}), false, true, false, false, false, false},
    };
    for (const auto& c : cases) {
        const AppPermissions rights = AppPermissions::fromUser(c.user);
        const store_restore::RestoreSheets chosen = store_restore::chooseSheets(sheets, rights);
        EXPECT_EQ(chosen.warehouses.has_value(), c.warehouses) << c.name;
        EXPECT_EQ(chosen.accounts.has_value(), c.accounts) << c.name;
        EXPECT_EQ(chosen.items.has_value(), c.items) << c.name;
        EXPECT_EQ(chosen.invoices.has_value(), c.invoices) << c.name;
        EXPECT_EQ(chosen.warehouseStocks.has_value(), c.stocks) << c.name;
        EXPECT_EQ(store_restore::defersStock(chosen, rights), c.deferred) << c.name;
        EXPECT_TRUE(store_restore::canImportStoreWorkbook(rights)) << c.name;
    }
    // The arrow access below relies on the owner case above, where these sheets were all chosen.
    // The first header tells which sheet was picked: a warehouse reference for warehouses, an
    // account reference for accounts.
    const store_restore::RestoreSheets owned = store_restore::chooseSheets(sheets, AppPermissions::fromUser(owner()));
    EXPECT_EQ(owned.warehouses->headers.value(0), QStringLiteral("مرجع المخزن"));
    EXPECT_EQ(owned.accounts->headers.value(0), QStringLiteral("مرجع الحساب"));
    EXPECT_EQ(owned.invoices->headers.size(), 21);
    EXPECT_FALSE(store_restore::canImportStoreWorkbook(AppPermissions::fromUser(staff(Json{{"canViewStoreReports", true}}))));

    // Without an invoices sheet the items import sets stock itself.
    QList<std::pair<QString, SpreadsheetTable>> withoutInvoices;
    for (const auto& sheet : sheets)
        if (!sheet.first.startsWith(QLatin1String("Invoice")))
            withoutInvoices.append(sheet);
    const AppPermissions all = AppPermissions::fromUser(owner());
    // The owner has the rights to defer, as the first case shows, so the false here comes from the
    // missing sheets alone.
    EXPECT_FALSE(store_restore::defersStock(store_restore::chooseSheets(withoutInvoices, all), all));
}

TEST_F(StoreImportTest, AWorkbookOfWarehouseStocksAloneHasNothingToRestore)
{
    // The shop does hold the item and warehouse named in the sheet, so the refusal is not caused
    // by names that match nothing.
    openStore(sourceShop());
    XlsxWorkbook book;
    XlsxSheet stocks;
    stocks.name = QStringLiteral("Warehouse Stocks");
    // A warehouse named only by its name: too little for a warehouses sheet.
    stocks.titles = {"مرجع الصنف", "اسم الصنف", "المخزن", "الكمية"};
    stocks.rows = {{QStringLiteral("p-tea"), QStringLiteral("شاي"), QStringLiteral("الرئيسي"), 5.0}};
    book.sheets = {stocks};
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("stocks.xlsx"), book.encode(), {}};
    await(store_restore::restoreStoreWorkbook(screen));
    // The restore gives up before asking for confirmation. The next two checks pin the rest: one
    // message and an empty queue.
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(snacks, QStringList{QStringLiteral("No importable sheets were found, or your permissions do not allow importing them.")});
    EXPECT_TRUE(await(StoreStorage::getPendingOperations(screen->userId(), StoreStorage::Read::Strict)).empty());
}

TEST_F(StoreImportTest, TheSeedPassAddsSoldBaseUnitsAndSkipsRowsItCannotPlace)
{
    Json shop = sourceShop();
    shop["products"].push_back(Json::parse(R"({"id": "p2", "clientRef": "p-rice", "name": "أرز", "baseUnit": "kg",
        "units": [{"id": "u3", "clientRef": "u-3", "code": "kg", "factorToBase": 1, "isBase": true}]})"));
    openStore(shop);
    // The first two rows reach tea in the main warehouse by different ways, one by references and
    // one by names, so 7 replaces 5 instead of being added to it.
    const SpreadsheetTable stocks{{"مرجع الصنف", "اسم الصنف", "مرجع المخزن", "اسم المخزن", "الكمية"},
                                  {{"p-tea", "", "wr-1", "", "5"},
                                   {"", "شاي", "", "الرئيسي", "7"},   // the same target: the later quantity
                                   {"p-rice", "", "", "Nowhere", "9"},  // an unknown warehouse: no stock anywhere
                                   {"p-rice", "", "wr-2", "", "-1"},
                                   {"p-rice", "", "wr-2", "", "4"}}};
    // Only sales raise the seed. Two cartons of 24 give 48, and the row's blank warehouse means
    // the default one; the single piece adds 1. The purchase of 5 and the sale of 0 change
    // nothing, which leaves 7 + 48 + 1 = 56.
    const SpreadsheetTable invoices{{"النوع", "الصنف", "الوحدة", "الكمية", "سعر الوحدة", "المخزن"},
                                    {{"بيع", "شاي", "كرتونة", "2", "60", ""},      // 48 pieces from the default
                                     {"sale", "شاي", "piece", "1", "3", "الرئيسي"},
                                     {"شراء", "شاي", "", "5", "2", ""},
                                     {"مبيعات", "شاي", "", "0", "3", ""}}};
    // With no item rows, the carton's factor of 24 can only come from the open shop.
    const SpreadsheetTable items{{"اسم الصنف"}, {}};
    await(store_restore::applyRestoredStockSnapshot(screen, QStringLiteral("run-1"), true, items, invoices, stocks));
    Json stock = queued("stock_adjustment");
    ASSERT_EQ(stock.size(), 2u);
    EXPECT_EQ(stock[0]["productClientRef"], "p-tea");
    EXPECT_EQ(stock[0]["targetQuantity"], 7.0 + 48 + 1);
    // A fixed reference can be expected because it is derived, not drawn at random. The final pass
    // below has the same run id yet gets another reference, so the two passes do not collide.
    EXPECT_EQ(stock[0]["clientRef"], "52a7e4e5-f91c-5b8a-8fec-32ce0fbb0ca4");
    EXPECT_EQ(stock[1]["productClientRef"], "p-rice");
    EXPECT_EQ(stock[1]["warehouseClientRef"], "wr-2");
    EXPECT_EQ(stock[1]["targetQuantity"], 4.0);

    // The same tables as the final pass: with the flag false the sold units are not added, so
    // tea's target is the file's 7. The last argument marks the adjustments as deferred.
    await(store_restore::applyRestoredStockSnapshot(screen, QStringLiteral("run-1"), false, items, invoices, stocks, true));
    stock = queued("stock_adjustment");
    ASSERT_EQ(stock.size(), 4u);
    EXPECT_EQ(stock[2]["clientRef"], "d484508b-a0a4-534f-bff8-bb6f619bf605");
    EXPECT_EQ(stock[2]["targetQuantity"], 7.0);
    EXPECT_EQ(stock[2]["deferUntilNoPendingInvoices"], true);
}

} // namespace
} // namespace pelvora::test

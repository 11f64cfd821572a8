#include "tests/store/backoffice/store_import_fixture.h"

#include "app/store/backoffice/party_import.h"
#include "app/store/backoffice/warehouse_import.h"

#include <QComboBox>

namespace pelvora::test {
namespace {

using store_import::ImportOptions;

// ---- Accounts ----

TEST_F(StoreImportTest, AccountsMatchByNameKeepWhatTheFileDoesNotSayAndCountInvalidRows)
{
    openStore(fixtureShop());
    const PickedSpreadsheet file = table(
        {"نوع الحساب", "اسم الحساب", "حد الدين", "له", "عليه"},
        {{"", "", "", "", ""},
         {"زبون", "  أحمد ", "", "999", "1"},            // matched: keeps phone, limit, reference
         {"supplier", "omar   TRADING", "50", "", ""},   // matched, made on this device: no server id
         {"مورد", "Lina", "-5", "", ""},                 // negative limit
         {"customer", "Sara", "", "", ""},               // new, limit 0
         {"friend", "Huda", "", "", ""},                 // unknown type
         {"زبون", "Noor", "ten", "", ""},                // unreadable limit
         {"", "", "", "", ""},
         {"", "", "", "", ""}});
    await(store_import::importParties(screen, given(file, false)));

    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].contains(QStringLiteral("Up to 6 accounts will be imported or updated by name.")));
    const Json parties = queued("party");
    ASSERT_EQ(parties.size(), 3u);
    const Json& ahmad = parties[0];
    EXPECT_EQ(ahmad["name"], "أحمد");
    EXPECT_EQ(ahmad["serverId"], "c1");
    EXPECT_EQ(ahmad["clientRef"], "pc-1");
    EXPECT_EQ(ahmad["phone"], "0599000000");
    EXPECT_EQ(ahmad["creditLimit"], 500.0);
    EXPECT_EQ(ahmad["partyType"], "customer");
    const Json& omar = parties[1];
    EXPECT_FALSE(omar.contains("serverId"));
    EXPECT_EQ(omar["clientRef"], "pc-2");
    EXPECT_EQ(omar["creditLimit"], 50.0);
    EXPECT_EQ(parties[2]["name"], "Sara");
    EXPECT_EQ(parties[2]["creditLimit"], 0.0);
    EXPECT_FALSE(parties[2]["clientRef"].get<std::string>().empty());
    // Balance columns are never read.
    EXPECT_EQ(recordWith(working()["parties"], "name", "أحمد")["receivableBalance"], 120);
    EXPECT_EQ(snacks.last(), QStringLiteral("Imported or updated 3 accounts; skipped 3 invalid rows. Opening balances were not imported."));
}

TEST_F(StoreImportTest, AccountColumnsWithTheirOwnPhoneAndNotesOverwriteAndTwoNewRowsAreTwoAccounts)
{
    openStore(fixtureShop(), owner(), QStringLiteral("ar"));
    await(store_import::importParties(screen, given(table({"Name", "Type", "Phone", "Notes", "Party Ref"},
                                                          {{"احمد", "زبون", "", "جديد", ""},
                                                           {"Rami", "زبون", "1", "", ""},
                                                           {"Rami", "زبون", "2", "", ""},
                                                           {"Dana", "both", "", "", "ref-d"}}))));
    const Json parties = queued("party");
    ASSERT_EQ(parties.size(), 4u);
    EXPECT_EQ(parties[0]["phone"], "");
    EXPECT_EQ(parties[0]["notes"], "جديد");
    EXPECT_NE(parties[1]["clientRef"], parties[2]["clientRef"]);
    EXPECT_EQ(parties[3]["clientRef"], "ref-d");
    EXPECT_EQ(parties[3]["partyType"], "both");
    EXPECT_EQ(snacks.last(), QStringLiteral("تم استيراد أو تحديث 4 حساب. لم تُستورد الأرصدة الافتتاحية."));
}

TEST_F(StoreImportTest, AccountsMappingFormOpensOnlyWhenARequiredColumnIsUnknown)
{
    openStore(fixtureShop());
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("accounts.csv"),
                                                    QByteArray("اسم الحساب,Kind\nFadi,supplier\n"), {}};
    screen->importPartiesFile();
    store_screen::StoreFormPage* form = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage())) != nullptr; }));
    drainEvents();
    auto* name = form->findChild<QComboBox*>(QStringLiteral("mappingColumn_name"));
    auto* type = form->findChild<QComboBox*>(QStringLiteral("mappingColumn_type"));
    ASSERT_TRUE(name && type);
    EXPECT_EQ(name->currentIndex(), 0);
    EXPECT_EQ(type->currentIndex(), -1);
    EXPECT_FALSE(form->saveButton()->hasOnPressed());
    waitForTransition();
    saveScreenshot(&navigator, QStringLiteral("store_import_accounts_mapping_en"));
    type->setCurrentIndex(1);
    emit type->activated(1);
    drainEvents();
    form = qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage());
    ASSERT_NE(form, nullptr);
    form->submitForm();
    ASSERT_TRUE(waitUntil([&] { return !snacks.isEmpty(); }));
    const Json parties = queued("party");
    ASSERT_EQ(parties.size(), 1u);
    EXPECT_EQ(parties[0]["partyType"], "supplier");

    // A file with both known titles imports without the form; an empty one says so.
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("accounts.csv"),
                                                    QByteArray("اسم الحساب,نوع الحساب\nGhada,زبون\nHani,زبون\n"), {}};
    screen->importPartiesFile();
    ASSERT_TRUE(waitUntil([&] { return snacks.size() == 2; }));
    EXPECT_EQ(queued("party").size(), 3u);
    EXPECT_EQ(navigator.currentPage(), screen);
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("accounts.csv"), QByteArray(), {}};
    screen->importPartiesFile();
    ASSERT_TRUE(waitUntil([&] { return snacks.size() == 3; }));
    EXPECT_EQ(snacks.last(), QStringLiteral("The import file is empty."));
}

TEST_F(StoreImportTest, ImportsNeedTheirRightAndADeclinedQuestionQueuesNothing)
{
    openStore(fixtureShop(), staff(Json{{"canAccessStoreManagement", true}, {"canCreateStoreSales", true}}));
    const PickedSpreadsheet accounts = table({"name", "type"}, {{"Ali", "customer"}});
    const PickedSpreadsheet warehouses = table({"name"}, {{"Depot"}});
    await(store_import::importParties(screen, given(accounts, false)));
    await(store_import::importWarehouses(screen, given(warehouses, false)));
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(snacks.isEmpty());
    navigator.pop();
    drainEvents();

    openStore(fixtureShop());
    answerDialogs("cancelButton");
    await(store_import::importParties(screen, given(accounts, false)));
    await(store_import::importWarehouses(screen, given(warehouses, false)));
    EXPECT_EQ(questions.size(), 2);
    EXPECT_TRUE(snacks.isEmpty());
    EXPECT_TRUE(await(StoreStorage::getPendingOperations(screen->userId(), StoreStorage::Read::Strict)).empty());
}

// ---- Warehouses ----

Json warehouseShop()
{
    Json shop = fixtureShop();
    shop["warehouses"] = Json::parse(R"([
        {"id": "w1", "clientRef": "wr-1", "name": "الرئيسي", "code": "MAIN", "isDefault": true, "isActive": true, "notes": "قديم"},
        {"id": "local:wr-2", "clientRef": "wr-2", "name": "Branch", "code": "BR", "isActive": true}])");
    return shop;
}

TEST_F(StoreImportTest, WarehousesMatchByReferenceCodeOrNameInListOrderAndFlagsReadAsWords)
{
    openStore(warehouseShop());
    // The export's own titles.
    const PickedSpreadsheet file = table({"مرجع المخزن", "اسم المخزن", "الرمز", "افتراضي", "نشط"},
                                         {{"wr-2", " الرئيسي ", "", "", "نعم"},  // names the first by name: the first wins
                                          {"", "Other", "br", "لا", "0"},      // the second by code
                                          {"", "New", "", "", ""},             // new: active, not default
                                          {"", "", "X", "", ""}});              // no name
    await(store_import::importWarehouses(screen, given(file, false)));
    EXPECT_TRUE(questions.value(0).contains(QStringLiteral("4 warehouses will be added or updated, matching by reference, code, then name.")));
    const Json ops = queued("warehouse");
    ASSERT_EQ(ops.size(), 3u);
    EXPECT_EQ(ops[0]["clientRef"], "wr-1");
    EXPECT_EQ(ops[0]["serverId"], "w1");
    EXPECT_EQ(ops[0]["isActive"], true);
    EXPECT_EQ(ops[0]["isDefault"], false);
    // No notes column: the stored notes stay.
    EXPECT_EQ(ops[0]["notes"], "قديم");
    EXPECT_EQ(ops[1]["clientRef"], "wr-2");
    EXPECT_FALSE(ops[1].contains("serverId"));
    EXPECT_EQ(ops[1]["isActive"], false);
    EXPECT_EQ(ops[2]["isActive"], true);
    EXPECT_EQ(snacks.last(), QStringLiteral("Imported or updated 3 warehouses; skipped 1 invalid rows."));
}

TEST_F(StoreImportTest, NewWarehousesTakeTheSameNameBasedReferenceOnEveryImport)
{
    openStore(warehouseShop());
    const PickedSpreadsheet file = table({"Warehouse Name", "Code", "Notes", "Active"},
                                         {{"مخزن الشمال", "WH-9", "", "yes"}, {"main", "", "x", "1"}});
    await(store_import::importWarehouses(screen, given(file)));
    const Json first = queued("warehouse");
    Clock::advance(5s);
    await(store_import::importWarehouses(screen, given(file)));
    // The second run names the same warehouses with the same content: the queue keeps one of each.
    const Json ops = queued("warehouse");
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_EQ(ops, first);
    // Second-reader check of the version-5 names: computed apart from this code base.
    EXPECT_EQ(ops[0]["clientRef"], "3b187238-2726-51e5-a6cd-6d48e1784a72");
    EXPECT_EQ(ops[1]["clientRef"], "ebd87f9c-031c-54c1-a0ce-0c8c296f2289");
    // Without a default column no default flag is sent; the notes column speaks even when empty.
    EXPECT_FALSE(ops[0].contains("isDefault"));
    EXPECT_EQ(ops[0]["notes"], "");
    // No duplicates in the store.
    EXPECT_EQ(working()["warehouses"].size(), 4u);
    EXPECT_EQ(snacks, (QStringList{QStringLiteral("Imported or updated 2 warehouses."), QStringLiteral("Imported or updated 2 warehouses.")}));
}

TEST_F(StoreImportTest, AWarehouseFileWithoutRowsIsReported)
{
    openStore(warehouseShop());
    await(store_import::importWarehouses(screen, given(table({"name"}, {}))));
    EXPECT_EQ(snacks, QStringList{QStringLiteral("The warehouse file is empty or invalid.")});
}

} // namespace
} // namespace pelvora::test

#include "tests/store/backoffice/store_import_fixture.h"

#include "app/core/app_locale_service.h"
#include "app/store/backoffice/product_import.h"
#include "tests/support/missing_once_keyring.h"
#include "tests/support/refusing_preferences.h"
#include "tests/support/stored_data_outage.h"

#include <QLineEdit>

#include <functional>

namespace pelvora::test {
namespace {

Json costedShop()
{
    Json shop = fixtureShop();
    shop["products"] = Json::parse(R"([
        {"id": 1, "clientRef": "p-tea", "name": "Tea", "sku": "TEA-1", "baseUnit": "piece", "stockQuantity": 0,
         "units": [{"id": 11, "clientRef": "u-11", "name": "piece", "code": "piece", "factorToBase": 1, "isBase": true,
                    "purchasePrice": 2, "salePrice": 2.5, "barcode": "111"},
                   {"id": 12, "clientRef": "u-12", "name": "carton", "code": "carton", "factorToBase": 24,
                    "isBase": false, "purchasePrice": 40, "salePrice": 55, "barcode": "112"}]}])");
    return shop;
}

class StoreChangeReadsTest : public StoreImportTest {
protected:
    void SetUp() override
    {
        StoreImportTest::SetUp();
        keyring = std::make_shared<MissingOnceKeyring>(StoreStorage::kKeyEntry);
        fakes.secureStorage = keyring;
        platform::Platform::setSecureStorage(keyring);
    }

    store_screen::StoreFormPage* waitForForm()
    {
        store_screen::StoreFormPage* form = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (form = qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage())) != nullptr; }));
        drainEvents();
        return form;
    }

    void type(QWidget* form, const char* name, const QString& text)
    {
        QLineEdit* field = nullptr;
        for (QLineEdit* candidate : form->findChildren<QLineEdit*>(QString::fromLatin1(name)))
            if (candidate->isVisibleTo(form))
                field = candidate;
        ASSERT_NE(field, nullptr) << name;
        field->setFocus();
        field->selectAll();
        QTest::keyClicks(field, text);
        drainEvents();
    }

    // Saves the open form with the keyring set to miss its next read of the store's key.
    void saveMissingARead(store_screen::StoreFormPage* form)
    {
        ASSERT_NE(form, nullptr);
        ASSERT_TRUE(form->saveButton()->hasOnPressed());
        keyring->armed = true;
        form->saveButton()->click();
    }

    std::shared_ptr<MissingOnceKeyring> keyring;
};

// Runs an import and marks `finished` once the run has ended.
QCoro::Task<void> importAndMark(QPointer<Screen> screen, store_import::ImportOptions options, bool* finished)
{
    co_await store_import::importProducts(screen.data(), std::move(options));
    *finished = true;
}

enum class Change { EditByStaffWhoSeeNoCosts, ItemsOnlyImportOfAKnownItem, OpeningStockOfANewItem };

struct ChangeCase {
    const char* name;
    Change change;
    // The entities the change queued before the read that failed.
    std::vector<const char*> queuedBefore;
};

class StoreChangeReadsCases : public StoreChangeReadsTest, public ::testing::WithParamInterface<ChangeCase> {
protected:
    void act(Change change)
    {
        switch (change) {
        case Change::EditByStaffWhoSeeNoCosts: {
            const Json shown = screen->snapshot()["products"][0];
            ASSERT_TRUE(shown["units"][0]["purchasePrice"].is_null()) << "the screen's copy hides the costs";
            ErrorHooks::detach(screen->editProduct(shown));
            store_screen::StoreFormPage* form = waitForForm();
            type(form, "productName", QStringLiteral("Black tea"));
            saveMissingARead(form);
            break;
        }
        case Change::ItemsOnlyImportOfAKnownItem:
            keyring->armed = true;
            ErrorHooks::detach(store_import::importProducts(screen, given(table({"Name", "Unit", "Price"}, {{"Tea", "piece", "3"}}))));
            break;
        case Change::OpeningStockOfANewItem: {
            screen->addProduct();
            store_screen::StoreFormPage* form = waitForForm();
            type(form, "productName", QStringLiteral("Cola"));
            type(form, "productOpening", QStringLiteral("10"));
            // The read after the item is queued, for its opening stock.
            const QString queueKey = StoreStorage::kQueuePrefix + screen->userId();
            keyring->when = [this, queueKey] { return fakes.preferences->contains(queueKey); };
            saveMissingARead(form);
            break;
        }
        }
    }
};

// Every change built from what the device stores reads it strictly: when the key cannot be read
// for it, the change is refused with the store's save-failure text, and nothing is queued or
// written over the stored item (whose purchase prices and units a lenient, empty read would lose).
TEST_P(StoreChangeReadsCases, AChangeBuiltFromTheStoredShopIsRefusedWhenItsReadFails)
{
    const ChangeCase& c = GetParam();
    const bool staffWithoutCosts = c.change == Change::EditByStaffWhoSeeNoCosts;
    const Json user = staffWithoutCosts ? staff(Json{{"canAccessStoreManagement", true}, {"canManageStoreInventory", true},
                                                     {"canEditStorePrices", true}})
                                        : owner();
    openStore(costedShop(), user);
    const Json before = working()["products"];
    act(c.change);
    EXPECT_TRUE(waitUntil([&] { return snacks.contains(StoreStorage::persistError()); })) << "the refusal is shown";
    EXPECT_EQ(keyring->missed, 1);
    waitIdle();
    const Json queue = await(StoreStorage::getPendingOperations(screen->userId(), StoreStorage::Read::Strict));
    ASSERT_EQ(queue.size(), c.queuedBefore.size()) << queue.dump();
    for (std::size_t i = 0; i < queue.size(); ++i)
        EXPECT_EQ(queue[i]["entity"], c.queuedBefore[i]);
    const Json after = working()["products"];
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after[0], before[0]) << "the stored item is as it was";
}

// The items import reads the stored shop before its first row: when that read fails, however it
// fails, the user is told, the run ends with nothing queued, and no crash report is made of it.
TEST_F(StoreChangeReadsTest, TheItemsImportShowsAFailedReadOfTheStoredShop)
{
    openStore(costedShop());
    QList<UnhandledErrorReport> reports;
    ErrorHooks::setReporter([&reports](const UnhandledErrorReport& report) { reports.append(report); });
    for (const StoredDataOutage& outage : storedDataOutages(fakes, StoreStorage::kKeyEntry, StoreStorage::kSnapshotPrefix)) {
        SCOPED_TRACE(outage.name);
        AlertHost::resetForTesting();
        snacks.clear();
        outage.begin();
        bool finished = false;
        ErrorHooks::detach(importAndMark(screen.data(), given(table({"Name", "Unit", "Price"}, {{"Tea", "piece", "3"}})), &finished));
        EXPECT_TRUE(waitUntil([&] { return finished; }));
        outage.end();
        EXPECT_EQ(snacks, QStringList({StoreStorage::persistError()}));
        EXPECT_TRUE(queued("product").empty());
    }
    ErrorHooks::resetReporter();
    EXPECT_TRUE(reports.isEmpty()) << reports.value(0).message.toStdString();
}

class NewItemFormRefusals : public StoreChangeReadsTest, public ::testing::WithParamInterface<const char*> {
protected:
    void TearDown() override
    {
        StoreChangeReadsTest::TearDown();
        testonly::resetAppLocaleService();
    }
};

// The new-item form saves while it stays open. A save the keyring or a filling disk refuses is
// said over the form, stores nothing and leaves the form as it was typed; saved again once the
// refusal has passed, the same item is queued once and the form closes.
TEST_P(NewItemFormRefusals, TheFormStaysOpenWithWhatWasTypedAndNothingIsStored)
{
    const QString language = QString::fromLatin1(GetParam());
    // The program's language: the refusal is worded in it.
    await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(language)));
    openStore(costedShop(), owner(), language);
    auto disk = std::make_shared<RefusingPreferences>();
    disk->values = fakes.preferences->values;
    platform::Platform::setPreferences(disk);
    const struct {
        const char* name;
        std::function<void()> refuse;
        std::function<void()> allow;
    } refusals[] = {
        {"keyring", [this] { keyring->armed = true; }, [this] { keyring->armed = false; }},
        {"disk", [disk] { disk->writesBeforeFull = 1; }, [disk] { disk->writesBeforeFull.reset(); }},
    };
    int saved = 0;
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.name);
        AlertHost::resetForTesting();
        snacks.clear();
        screen->addProduct();
        store_screen::StoreFormPage* form = waitForForm();
        ASSERT_NE(form, nullptr);
        const QString name = QStringLiteral("Cola ") + QString::fromLatin1(refusal.name);
        type(form, "productName", name);
        refusal.refuse();
        form->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return snacks.contains(StoreStorage::persistError()); }));
        ASSERT_TRUE(waitUntil([&] { return !form->saveButton()->isLoading(); }));
        drainEvents();
        saveScreenshot(&navigator, QStringLiteral("store_new_item_refused_%1_%2").arg(QLatin1String(refusal.name), language));
        EXPECT_EQ(navigator.currentPage(), form) << "the form stays open";
        EXPECT_EQ(form->findChild<QLineEdit*>(QStringLiteral("productName"))->text(), name);
        EXPECT_EQ(queued("product").size(), std::size_t(saved)) << "nothing is stored";

        refusal.allow();
        form->saveButton()->click();
        ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen; }));
        waitIdle();
        const Json items = queued("product");
        ASSERT_EQ(items.size(), std::size_t(++saved));
        EXPECT_EQ(json::qtext(items.back()["name"]), name);
    }
    platform::Platform::setPreferences(fakes.preferences);
}

INSTANTIATE_TEST_SUITE_P(Languages, NewItemFormRefusals, ::testing::Values("ar", "en"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

INSTANTIATE_TEST_SUITE_P(
    Callers, StoreChangeReadsCases,
    ::testing::Values(ChangeCase{"EditByStaffWhoSeeNoCosts", Change::EditByStaffWhoSeeNoCosts, {}},
                      ChangeCase{"ItemsOnlyImportOfAKnownItem", Change::ItemsOnlyImportOfAKnownItem, {}},
                      ChangeCase{"OpeningStockOfANewItem", Change::OpeningStockOfANewItem, {"product"}}),
    [](const ::testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelvora::test

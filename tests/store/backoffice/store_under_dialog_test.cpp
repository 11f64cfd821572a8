// The store screen under the invoice dialog: a change made while the dialog is open is in the
// dialog's snapshot at once, and on the screen once the dialog has closed.
#include "app/store/service/store_management_service.h"
#include "tests/store/backoffice/store_screen_fixture.h"
#include "tests/support/record_lists.h"

namespace pelvora::test {
namespace {

QStringList shownTexts(QWidget* root, const QString& name)
{
    const RecordList* list = shownRecordList(root, name);
    return list ? cellTexts(list) : QStringList();
}

TEST_F(StoreScreenTest, AChangeMadeUnderTheInvoiceDialogIsOnTheScreenWhenTheDialogCloses)
{
    signIn(owner());
    await(StoreStorage::storeSnapshot(QStringLiteral("7"), fixtureShop()));
    open(QStringLiteral("en"));
    waitIdle();
    screen->selectTab(Screen::Inventory);
    drainEvents();
    ASSERT_EQ(shownTexts(screen, QStringLiteral("productsTable")).count(QStringLiteral("12")), 1) << "the tea's stock";

    screen->createInvoice();
    ASSERT_TRUE(waitUntil([&] { return qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage()) != nullptr; }));
    // The tea counted again at 30 in the main warehouse (8 there, 4 in the other) while the dialog is open.
    await(StoreManagementService().enqueueAndApply(QStringLiteral("7"),
                                                   Json{{"opId", "op-1"}, {"entity", "stock_adjustment"}, {"type", "create"},
                                                        {"clientRef", "adj-1"}, {"productId", 1}, {"warehouseId", "w1"},
                                                        {"targetQuantity", 30}, {"createdAt", "2026-12-19T08:00:00.000"}}));
    await(screen->showLocalThenSync(false));
    drainEvents();
    EXPECT_EQ(recordWith(screen->snapshot()["products"], "name", "شاي")["stockQuantity"], 34) << "the dialog reads it at once";

    qobject_cast<store_screen::StoreFormPage*>(navigator.currentPage())->close(false);
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen && !screen->isInvoiceDialogOpen(); }));
    drainEvents();
    EXPECT_EQ(screen->currentTab(), Screen::Inventory);
    const QStringList cells = shownTexts(screen, QStringLiteral("productsTable"));
    EXPECT_EQ(cells.count(QStringLiteral("34.0")), 1) << cells.join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(cells.count(QStringLiteral("12")), 0);
}

} // namespace
} // namespace pelvora::test

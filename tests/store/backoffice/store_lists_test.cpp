// The store's lists at 10,000 rows, opened as the program opens them: what they make, what they
// read, where a row's action leads, and what a refresh with the same rows changes.
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/store/service/store_storage.h"

#include "shell/composed_app.h"
#include "support/async.h"
#include "support/record_lists.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

namespace pelvora::test {
namespace {

constexpr int kRows = 10000;

// A numbered text (built through QString: g++ 12 warns falsely on std::string concatenation here).
std::string numbered(const char* text, int i) { return QStringLiteral("%1%2").arg(QString::fromUtf8(text)).arg(i).toStdString(); }

// Long names in both scripts, long codes and amounts up to 98,765,432.10, numbered so that the
// first, the last and a searched row can be told apart.
Json bigShop(int count)
{
    const char* arabic = "زيت زيتون بكر ممتاز من معاصر جنين، عبوة زجاجية خمسة لترات ";
    const char* english = "Premium Palestinian za'atar mix with sumac and toasted sesame, family size ";
    const char* company = "شركة الأمل للتجارة العامة والمقاولات والتوريدات – فرع الخليل ";
    Json products = Json::array();
    Json warehouses = Json::array();
    Json parties = Json::array();
    Json invoices = Json::array();
    for (int i = 0; i < count; ++i) {
        const std::string name = numbered(i % 2 ? english : arabic, i);
        products.push_back({{"id", i + 1},
                            {"name", name},
                            {"sku", numbered("OLIVE-OIL-EXTRA-VIRGIN-", i)},
                            {"baseUnit", "piece"},
                            {"stockQuantity", i % 3 == 0 ? 0 : 120},
                            {"minimumStock", 5},
                            {"defaultSalePrice", i % 4 == 0 ? 98765432.10 : 12.5 * (i + 1)},
                            {"averagePurchaseCost", 8.25},
                            {"units", Json::array({Json{{"id", 100000 + i}, {"isBase", true}, {"factorToBase", 1},
                                                        {"barcode", numbered("62910415", 10000 + i)}}})},
                            {"warehouseStocks", Json::array({Json{{"warehouseId", numbered("w", i)}, {"quantity", i % 3 == 0 ? 0 : 120}}})}});
        warehouses.push_back({{"id", numbered("w", i)}, {"name", numbered("المستودع رقم ", i)}, {"isDefault", i == 0}, {"isActive", i % 5 != 4}});
        parties.push_back({{"id", numbered("c", i)},
                           {"clientRef", numbered("pc-", i)},
                           {"name", numbered(company, i)},
                           {"type", i % 3 == 1 ? "supplier" : "customer"},
                           {"phone", numbered("+970 59 123 ", 10000 + i)},
                           {"receivableBalance", i % 4 == 0 ? 98765432.10 : 150.75 * i},
                           {"payableBalance", 20.5 * i},
                           {"creditLimit", i % 2 ? 5000000 : 0}});
        invoices.push_back({{"id", 500000 + i},
                            {"invoiceNumber", numbered("INV-", 100000 + i)},
                            {"type", "sale"},
                            {"occurredAt", "2026-12-18T10:00:00"},
                            {"partyName", numbered(company, i)},
                            {"warehouseName", "المستودع الرئيسي في الخليل"},
                            {"cashierName", "Mohammad Abdelrahman Al-Khatib"},
                            {"total", 245.5 * (i + 1)},
                            {"paidAmount", 100.0},
                            {"dueAmount", 245.5 * (i + 1) - 100.0},
                            {"paymentMethodName", "تحويل بنكي"}});
    }
    return Json{{"workspace", {{"name", "متجر النور للمواد الغذائية والتموينية"}}},
                {"products", products},
                {"warehouses", warehouses},
                {"parties", parties},
                {"invoices", invoices},
                {"payments", Json::array()},
                {"paymentMethods", Json::array({Json{{"id", "pm1"}, {"name", "نقدي"}, {"isActive", true}}})},
                {"debtBookAccounts", Json::array()},
                {"summary", Json::object()},
                {"maintenance", {{"orders", Json::array()}}},
                {"syncedAt", "2026-12-19T10:00:00.000Z"}};
}

struct ListCase {
    StoreManagementScreen::Tab tab;
    const char* list;
    QString first;  // the first row's first cell
    QString last;   // the last row's
    const char* search; // the tab's search field; none: the list has no search
    QString query;
    QString found; // the row the query finds
    const char* action; // the menu action of the first row; none: the rows have no actions
    const char* formField; // a field of the page the action opens
};

class StoreListsTest : public ComposedScreensTest {
protected:
    StoreManagementScreen* openStore(const Json& shop, QSize size = QSize(1280, 720))
    {
        onboardingSeen();
        signIn(user(broadRights(), Json{{"id", 42}, {"fullName", "Sami"}}));
        await(StoreStorage::storeSnapshot(QStringLiteral("42"), shop));
        service.on("GET", QStringLiteral("/store-management/snapshot"), FakeResponse::json(shop));
        if (!startApplication(size))
            return nullptr;
        auto* screen = open<StoreManagementScreen>(StoreManagementScreen::routeName);
        if (screen && !waitUntil([&] { return !screen->isLoading() && !screen->isSyncing(); }, std::chrono::seconds(120)))
            return nullptr;
        return screen;
    }

    static QList<ListCase> cases()
    {
        const QString arabic = QStringLiteral("زيت زيتون بكر ممتاز من معاصر جنين، عبوة زجاجية خمسة لترات");
        const QString english = QStringLiteral("Premium Palestinian za'atar mix with sumac and toasted sesame, family size");
        const QString company = QStringLiteral("شركة الأمل للتجارة العامة والمقاولات والتوريدات – فرع الخليل");
        return {{StoreManagementScreen::Inventory, "productsTable", arabic + QStringLiteral(" 0"), english + QStringLiteral(" 9999"),
                 "storeInventorySearch", QStringLiteral("OLIVE-OIL-EXTRA-VIRGIN-4321"), english + QStringLiteral(" 4321"), "editItemAction",
                 "productName"},
                {StoreManagementScreen::Warehouses, "warehousesList", QStringLiteral("المستودع رقم 0 • افتراضي"),
                 QStringLiteral("المستودع رقم 9999"), nullptr, {}, {}, nullptr, nullptr},
                {StoreManagementScreen::Invoices, "invoicesTable", QStringLiteral("INV-100000"), QStringLiteral("INV-109999"), nullptr, {}, {},
                 "recordPaymentAction", "paymentAmount"},
                {StoreManagementScreen::Accounts, "partiesTable", company + QStringLiteral(" 0"), company + QStringLiteral(" 9999"),
                 "storeAccountsSearch", QStringLiteral("123 14321"), company + QStringLiteral(" 4321"), "creditLimitAction", "creditLimitField"}};
    }
};

QString firstCell(const RecordList* list, int row)
{
    const ListRow* shown = list->shownRow(row);
    if (!shown)
        return {};
    // A list of cards reads by its cards' titles.
    return stripIsolates(shown->cells.isEmpty() || list->showsCards() ? shown->card.title : shown->cells[0].text);
}

TEST_F(StoreListsTest, EachListHoldsTenThousandRowsWithoutAWidgetPerRow)
{
    StoreManagementScreen* screen = openStore(bigShop(kRows));
    ASSERT_NE(screen, nullptr);
    for (const ListCase& shown : cases()) {
        SCOPED_TRACE(shown.list);
        screen->selectTab(shown.tab);
        drainEvents();
        RecordList* list = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (list = shownRecordList(screen, QLatin1String(shown.list))) != nullptr; }));
        EXPECT_LT(list->findChildren<QWidget*>().size(), 100) << "widgets under the list";
        EXPECT_LT(screen->findChildren<QWidget*>().size(), 600) << "widgets of the whole screen";
        ASSERT_EQ(list->shownCount(), kRows);
        EXPECT_EQ(firstCell(list, 0), shown.first);
        EXPECT_EQ(firstCell(list, kRows - 1), shown.last);

        // The same rows again (a synchronisation that brings nothing new) change nothing on screen.
        QSignalSpy changed(list->model(), &QAbstractItemModel::dataChanged);
        QSignalSpy inserted(list->model(), &QAbstractItemModel::rowsInserted);
        QSignalSpy removed(list->model(), &QAbstractItemModel::rowsRemoved);
        QSignalSpy reset(list->model(), &QAbstractItemModel::modelReset);
        const QPointer<RecordList> before(list);
        await(screen->sync());
        drainEvents();
        EXPECT_EQ(shownRecordList(screen, QLatin1String(shown.list)), before.data()) << "the same list, not one drawn anew";
        EXPECT_EQ(changed.count() + inserted.count() + removed.count() + reset.count(), 0);

        if (shown.search) {
            auto* field = screen->findChild<QLineEdit*>(QLatin1String(shown.search));
            ASSERT_NE(field, nullptr);
            field->setFocus();
            QTest::keyClicks(field, shown.query);
            drainEvents();
            ASSERT_EQ(list->shownCount(), 1);
            EXPECT_EQ(firstCell(list, 0), shown.found);
            auto* clear = field->parentWidget()->findChild<QAbstractButton*>(QStringLiteral("clearSearchButton"));
            ASSERT_NE(clear, nullptr);
            clear->click();
            drainEvents();
            EXPECT_EQ(list->shownCount(), kRows);
        }

        if (shown.action) {
            QMenu* menu = openRowMenu(list, 0);
            ASSERT_NE(menu, nullptr);
            QAction* action = menu->findChild<QAction*>(QLatin1String(shown.action));
            ASSERT_NE(action, nullptr);
            action->trigger();
            menu->close();
            store_screen::StoreFormPage* form = nullptr;
            ASSERT_TRUE(waitUntil([&] { return (form = qobject_cast<store_screen::StoreFormPage*>(navigator()->currentPage())) != nullptr; }));
            EXPECT_NE(form->findChild<QLineEdit*>(QLatin1String(shown.formField)), nullptr);
            form->close(false);
            ASSERT_TRUE(waitUntil([&] { return screenOf(navigator()->currentPage()) == screen; }));
        }
    }
}

// Every list at the widths of a laptop, a desktop and a wide screen, in both languages, with
// long data: nothing is cut, and the narrow window shows cards.
TEST_F(StoreListsTest, TheListsAtEachWidthInBothLanguages)
{
    StoreManagementScreen* screen = openStore(bigShop(60), QSize(1024, 768));
    ASSERT_NE(screen, nullptr);
    for (const char* language : {"ar", "en"}) {
        if (QLatin1String(language) == QLatin1String("en")) {
            ASSERT_TRUE(switchLanguage("en"));
        }
        for (const QSize size : {QSize(1024, 768), QSize(1280, 800), QSize(1920, 1080)}) {
            root->resize(size);
            drainEvents();
            for (const ListCase& shown : cases()) {
                SCOPED_TRACE(testing::Message() << shown.list << " at " << size.width() << " in " << language);
                screen->selectTab(shown.tab);
                drainEvents();
                RecordList* list = nullptr;
                ASSERT_TRUE(waitUntil([&] { return (list = shownRecordList(screen, QLatin1String(shown.list))) != nullptr; }));
                EXPECT_EQ(cutTableHeadings(screen), QStringList());
                EXPECT_LE(list->width(), screen->width()) << "no wider than its pane";
                saveScreenshot(root.get(), QStringLiteral("store_list_%1_%2_%3").arg(QLatin1String(shown.list)).arg(size.width()).arg(QLatin1String(language)), size);
            }
        }
    }
}

} // namespace
} // namespace pelvora::test

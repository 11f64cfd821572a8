/*
 * Opens the maintenance screen on ten thousand orders inside the composed application and checks
 * that the list stays cheap and correct. The fixture registers the service's answers, starts the
 * application and hands back the screen once its first load is done. The tests then drive it
 * through keys and clicks, and wait on the screen's count of completed loads before reading the
 * list. Widget counts and model change counts stand in for timing, so the results don't depend on
 * the machine's speed.
 */
#include "app/core/alert_host.h"
#include "app/maintenance/maintenance_management_screen.h"

#include "maintenance/long_orders.h"
#include "shell/composed_app.h"
#include "support/keys.h"
#include "support/long_list_checks.h"
#include "support/screenshot.h"

#include <QDialog>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

namespace pelvora {
namespace {

using Screen = MaintenanceManagementScreen;
using test::waitUntil;

constexpr int kOrders = 10000;

class LongOrdersTest : public test::ComposedAppTest {
protected:
    // Gives null when the application doesn't start or the first load doesn't finish in time, so
    // callers must assert the result before using it.
    Screen* openOrders(QSize size = QSize(1280, 800))
    {
        onboardingSeen();
        signIn(user(Json{{"canAccessStoreManagement", true}}));
        setPin(true);
        // The answers have to be in place before the application starts, since it may ask for them
        // while starting.
        service.on("GET", QStringLiteral("/store-management/snapshot"), test::FakeResponse::json(Json{{"products", Json::array()}}));
        service.on("POST", QStringLiteral("/store-management/sync"), test::FakeResponse::json(Json{{"message", "down"}}, 503));
        service.on("GET", QStringLiteral("/maintenance-management/snapshot"), test::longAnswer(test::longOrdersSection(kOrders)));
        if (!startApplication(size))
            return nullptr;
        QPointer<Screen> screen = open<Screen>(Screen::routeName);
        // The QPointer turns null if the screen is destroyed during the wait, so the condition
        // tests it before each read.
        if (!screen || !waitUntil([&] { return screen && screen->completedLoads() >= 1; }, std::chrono::minutes(2)))
            return nullptr;
        screen->findChild<QTabWidget*>(QStringLiteral("maintenanceTabs"))->setCurrentIndex(1);
        test::drainEvents();
        return screen;
    }
};

// Ten thousand orders open as the rows of one view: few widgets, the rows as the section holds them,
// an order's details by Enter, the same orders fetched again change nothing, and a search narrows
// the rows in place.
TEST_F(LongOrdersTest, TenThousandOrdersReadAsTheSectionWithFewWidgets)
{
    QPointer<Screen> screen = openOrders();
    ASSERT_TRUE(screen);
    RecordList* list = screen->orderList();
    ASSERT_TRUE(list && list->isVisible());
    // The limit covers the whole screen, tabs and filters included; even one widget per order
    // would exceed it 25 times over.
    EXPECT_LT(test::widgetsUnder(screen), 400) << "nothing is made per order";
    ASSERT_EQ(list->shownCount(), kOrders);
    const QStringList ids = test::shownIds(list);
    EXPECT_EQ(ids.first(), QStringLiteral("o1"));
    EXPECT_EQ(ids.last(), QStringLiteral("o10000"));
    // The isolates are invisible direction marks around mixed Arabic and Latin text, removed so
    // that the plain words can be compared. Order 1 is odd and so a Laptop; order 10000 is even
    // and has the Arabic name.
    EXPECT_EQ(stripIsolates(list->shownRow(0)->card.title), QStringLiteral("M-1 • Laptop"));
    EXPECT_EQ(stripIsolates(list->shownRow(kOrders - 1)->card.lines.first()),
              QStringLiteral("عبد الرحمن محمد سليمان أبو الخير الفلسطيني 10000"));

    // The last order's details by Enter.
    {
        const test::DialogsClosedAsOpened dialogs;
        ASSERT_TRUE(test::activateByKeyboard(list, kOrders - 1));
        ASSERT_TRUE(waitUntil([&] { return dialogs.openedAndClosed(QStringLiteral("orderDetailsSheet")); }));
    }

    // The same orders again: the model announces nothing.
    test::ModelChanges changes(list->model());
    // The count is read before the click, so a load that finishes at once is still noticed.
    const int loads = screen->completedLoads();
    screen->findChild<QToolButton*>(QStringLiteral("refreshButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return screen && screen->completedLoads() > loads; }, std::chrono::minutes(2)));
    test::drainEvents();
    EXPECT_EQ(changes.total(), 0);

    // A search the service answers with one order: that row alone stays.
    Json found = test::longOrdersSection(0);
    found["orders"].push_back(test::longOrder(4321));
    service.on("GET", QStringLiteral("/maintenance-management/snapshot"), test::longAnswer(found));
    screen->findChild<QToolButton*>(QStringLiteral("filterToggle"))->click();
    QLineEdit* search = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_TRUE(search && search->isVisible());
    test::typeKeys(search, QStringLiteral("M-4321"));
    // Read after typing and just before Return, so a load completed while typing isn't taken for
    // the search's own.
    const int before = screen->completedLoads();
    test::pressKey(search, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return screen && screen->completedLoads() > before; }, std::chrono::minutes(2)));
    EXPECT_EQ(test::shownIds(list), QStringList{QStringLiteral("o4321")});
    // The other 9,999 rows must leave as removals; a reset would make the view drop its selection
    // and scroll position.
    EXPECT_EQ(changes.reset, 0) << "rows removed, never the whole view";
    EXPECT_LT(test::widgetsUnder(screen), 400);
}

// The orders at the three widths, in both languages, with long names.
TEST_F(LongOrdersTest, ScreenshotsAtThreeWidthsInBothLanguages)
{
    QPointer<Screen> screen = openOrders();
    ASSERT_TRUE(screen);
    // Arabic comes first because the application is taken to start in it; only the English pass
    // needs a switch.
    for (const char* language : {"ar", "en"}) {
        if (QLatin1String(language) == QLatin1String("en")) {
            ASSERT_TRUE(switchLanguage("en"));
        }
        test::saveAtThreeWidths(root.get(), screen, QStringLiteral("maintenance_orders"), QLatin1String(language));
    }
    // Puts the language back so that the English choice doesn't outlast this test.
    ASSERT_TRUE(switchLanguage("ar"));
}

} // namespace
} // namespace pelvora

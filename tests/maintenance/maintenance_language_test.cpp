/*
 * Starts the composed app against a fake service, opens the maintenance screen and changes the
 * language while a reload waits for its answer. The service replies and the queued work are in
 * place before the start, so the first load meets them. The state of the screen is then moved away
 * from its defaults, noted, and compared after the switches. The held reply carries an order that
 * the first reply lacks, which tells the two loads apart once it is delivered.
 */
#include "app/core/bidi_text.h"
#include "app/maintenance/maintenance_management_screen.h"
#include "app/maintenance/maintenance_orders.h"
#include "app/store/service/store_management_service.h"

#include "shell/composed_app.h"
#include "support/held_answer.h"
#include "support/keys.h"
#include "support/long_list_checks.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QToolButton>

namespace pelvora {
namespace {

using test::waitUntil;
using Screen = MaintenanceManagementScreen;

// A number serves as both id and order number, so the cards of two replies can be told apart by
// it. The texts in the orders are Latin and the labels around them come from the screen.
Json section(const QStringList& numbers)
{
    Json orders = Json::array();
    for (const QString& number : numbers)
        orders.push_back(Json{{"id", number.toStdString()}, {"orderNumber", number.toStdString()}, {"deviceType", "Phone"},
                              {"customerName", "Ali"}, {"customerPhone", "0599"}, {"brand", "Apple"}, {"model", "A1"},
                              {"location", "Shelf 2"}, {"total", 20}});
    return Json{{"orders", orders},
                {"permissions", {{"canViewStoreReports", true}, {"canViewStoreProfits", true}}},
                {"summary", {{"today", {{"count", 1}, {"revenue", 20}, {"cost", 5}, {"profit", 15}}}}},
                {"technicianPerformance", Json::array()}};
}

// What keeps the screen from reading in the language just switched to, but for the order statuses,
// which read alike in both on purpose.
QStringList wrongTexts(QWidget* screen, bool english, const QStringList& arabicBefore)
{
    QStringList wrong = test::wrongLanguageTexts(screen, english, arabicBefore);
    // The labels stay Arabic in English too, so they would be reported as wrong there. removeAll
    // drops entries equal to a whole label; a longer text that merely contains a status is still
    // reported.
    for (const char* status : {"received", "diagnosing", "waiting_customer", "waiting_parts", "in_progress", "completed",
                               "delivered", "cancelled"})
        wrong.removeAll(MaintenanceOrders::statusLabel(QLatin1String(status)));
    return wrong;
}

class MaintenanceLanguageTest : public test::ComposedAppTest {
protected:
    // Counts the requests that reached the fake service, those still held included. Two equal
    // counts mean that nothing was fetched in between.
    qsizetype sections() const { return service.requestsTo("GET", QStringLiteral("/maintenance-management/snapshot")).size(); }
};

// The orders screen stays the same object through a change of language: the search typed key by key
// with its cursor and the keyboard, the open filters, the chosen tab and the armed retry stay; its own
// texts follow, nothing is loaded again, and a load held across the switches ends in the new language.
TEST_F(MaintenanceLanguageTest, TheOrdersFollowTheLanguageInPlaceWithTheSearchAndTheLoadInFlight)
{
    onboardingSeen();
    signIn(user(Json{{"canAccessStoreManagement", true}}));
    setPin(true);
    service.on("GET", QStringLiteral("/store-management/snapshot"), test::FakeResponse::json(Json{{"products", Json::array()}}));
    // The 503 keeps the queued contact from being acknowledged, so it goes on waiting and the
    // retry has a reason to stay armed.
    service.on("POST", QStringLiteral("/store-management/sync"), test::FakeResponse::json(Json{{"message", "down"}}, 503));
    service.on("GET", QStringLiteral("/maintenance-management/snapshot"), test::FakeResponse::json(section({"M-100"})));
    // Maintenance work waiting: the retry is armed while online.
    test::await(StoreManagementService().enqueueAndApply(
        QStringLiteral("42"), Json{{"opId", "x"}, {"entity", "maintenance"}, {"type", "contact"}, {"clientRef", "k1"}}));
    ASSERT_TRUE(startApplication());
    QPointer<Screen> screen = open<Screen>(Screen::routeName);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return screen && screen->completedLoads() >= 1; }));
    ASSERT_TRUE(screen->isSyncRetryArmed());

    screen->findChild<QToolButton*>(QStringLiteral("filterToggle"))->click();
    QPointer<QTabWidget> tabs = screen->findChild<QTabWidget*>(QStringLiteral("maintenanceTabs"));
    tabs->setCurrentIndex(1);
    QPointer<QLineEdit> search = screen->findChild<QLineEdit*>(QStringLiteral("searchField"));
    ASSERT_TRUE(search && search->isVisible());
    // Typing leaves the cursor at 3, behind the last letter, and one Left takes it to 2. A field
    // that was built again or refilled with setText would have its cursor at the end, so 2 shows
    // that the field was left alone.
    test::typeKeys(search, QStringLiteral("Ali"));
    test::pressKey(screen, Qt::Key_Left);
    ASSERT_EQ(search->cursorPosition(), 2);

    test::HeldAnswer held(test::FakeResponse::json(section({"M-100", "M-900"})));
    service.on("GET", QStringLiteral("/maintenance-management/snapshot"), held.handler());
    const int loads = screen->completedLoads();
    screen->findChild<QToolButton*>(QStringLiteral("refreshButton"))->click();
    ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
    // Taken once the held request has arrived, so the count includes it. The same count after the
    // switches and after the delivery means that one request served the whole reload.
    const qsizetype sent = sections();
    test::drainEvents();
    // The Arabic texts as they stand with the load in flight are the reference for the switch back
    // to Arabic.
    const QStringList arabicBefore = test::shownTexts(screen);

    const auto keptAsItWas = [&] {
        // A failed fatal check leaves this lambda alone and the test body goes on, so the later
        // waits test the screen pointer again before using it.
        ASSERT_TRUE(screen && search && tabs) << "the screen is gone";
        EXPECT_EQ(screenOf(navigator()->currentPage()), screen.data()) << "the same screen";
        EXPECT_EQ(search->text(), QStringLiteral("Ali"));
        EXPECT_EQ(search->cursorPosition(), 2);
        EXPECT_EQ(QApplication::focusWidget(), search);
        EXPECT_TRUE(search->isVisible()) << "the filters stay open";
        EXPECT_EQ(tabs->currentIndex(), 1);
        EXPECT_TRUE(screen->isSyncRetryArmed());
        EXPECT_EQ(screen->completedLoads(), loads) << "the load is still held";
        EXPECT_EQ(sections(), sent) << "nothing loaded again";
    };
    QStringList wrong;
    ASSERT_TRUE(switchLanguage("en"));
    // The list is filled anew at each poll, so a timeout prints the texts that were still wrong at
    // the last try.
    EXPECT_TRUE(waitUntil([&] { return screen && (wrong = wrongTexts(screen, true, {})).isEmpty(); })) << wrong.join(QStringLiteral(" | ")).toStdString();
    keptAsItWas();
    ASSERT_TRUE(switchLanguage("ar"));
    EXPECT_TRUE(waitUntil([&] { return screen && (wrong = wrongTexts(screen, false, arabicBefore)).isEmpty(); }))
        << wrong.join(QStringLiteral(" | ")).toStdString();
    keptAsItWas();
    // The reload was sent in Arabic. With this third switch English is in force when its answer
    // comes, so the new cards must take their labels from the current language, not from the one
    // the load began in.
    ASSERT_TRUE(switchLanguage("en"));

    ASSERT_TRUE(held.deliver(QStringLiteral("/maintenance-management/snapshot")));
    ASSERT_TRUE(waitUntil([&] { return screen && screen->completedLoads() == loads + 1; }));
    QStringList cards;
    ASSERT_TRUE(search && tabs);
    // M-900 stands in the held reply alone and "Location:" is an English label, so the two cards
    // together show that the new data arrived and was drawn in the new language.
    EXPECT_TRUE(waitUntil([&] {
        cards = test::cardTexts(screen->orderList());
        return cards.contains(QStringLiteral("M-900 • Phone")) && cards.contains(QStringLiteral("Apple A1  •  Location: Shelf 2"));
    })) << cards.join(QStringLiteral(" | ")).toStdString();
    EXPECT_TRUE(waitUntil([&] { return screen && (wrong = wrongTexts(screen, true, {})).isEmpty(); })) << wrong.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(sections(), sent) << "the load was sent once";
    EXPECT_EQ(search->text(), QStringLiteral("Ali"));
    EXPECT_EQ(QApplication::focusWidget(), search);
    EXPECT_EQ(tabs->currentIndex(), 1);
    // Returns to Arabic, the language the test began in.
    ASSERT_TRUE(switchLanguage("ar"));
}

} // namespace
} // namespace pelvora

/*
 * Checks the vertical spacing inside the inventory's tools dialog at several window widths. The
 * fixture registers the server's replies and signs in; the test then builds a fresh screen for
 * each width, opens the dialog, finds its widgets by object name and compares their positions in
 * the filter card's coordinates. Each pass must close its dialog before the screen that opened it
 * goes out of scope.
 */
#include "app/cards/issue/inventory_screen.h"

#include "app/services/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/services/connectivity_service.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/error_hooks.h"
#include "tests/cards/card_screen_fixture.h"
#include "tests/cards/loaded_screen.h"
#include "tests/support/screenshot.h"
#include "tests/support/wait.h"

#include <QApplication>
#include <QDialog>
#include <gtest/gtest.h>

using namespace pelvora;
using test::FakeResponse;

namespace {

// An administrator's inventory with its tools sheet held open until the test closes it.
class InventoryToolsLayoutTest : public test::CardScreenTest {
protected:
    void SetUp() override
    {
        CardScreenTest::SetUp();
        // The service is a single instance shared by the whole process, so state left by an
        // earlier test would otherwise carry over.
        ConnectivityService::instance().resetForTesting();
        answer = [](QDialog* dialog) { return dialog->objectName() == QLatin1String("inventoryTools"); };
        server->on("GET", "/health", FakeResponse::json(Json{{"ok", true}}));
        server->on("GET", "/admin/cards", FakeResponse::json(Json{{"cards", Json::array()},
                                                                  {"pagination", {{"lastPage", 1}, {"total", 0}}}}));
        signIn(QStringLiteral("tok"), Json{{"id", "a1"}, {"username", "boss"}, {"canManageUsers", true}, {"canPrintCards", true}});
    }
};

} // namespace

// The filter buttons keep the card's 12 px from the last row of fields, however many fields a
// row holds at the window's width (one, two or three).
TEST_F(InventoryToolsLayoutTest, FilterButtonsSitTwelveBelowTheLastFields)
{
    for (const int width : {600, 1000, 1200}) {
        SCOPED_TRACE(width);
        std::unique_ptr<InventoryScreen> shown;
        InventoryScreen& screen = *test::showLoaded(shown, QStringLiteral("en"), QSize(width, 1100));
        // The result is not awaited here: the test itself has to measure and close the dialog
        // while it is open.
        ErrorHooks::detach(screen.openInventoryTools());
        ASSERT_TRUE(test::waitUntil([&] { return screen.toolsOpen(); }));
        QDialog* sheet = screen.window()->findChild<QDialog*>(QStringLiteral("inventoryTools"));
        ASSERT_NE(sheet, nullptr);
        auto* card = sheet->findChild<PelveraCard*>(QStringLiteral("adminFilters"));
        ASSERT_NE(card, nullptr);
        auto* apply = card->findChild<PelveraButton*>(QStringLiteral("applyFiltersButton"));
        auto* clear = card->findChild<PelveraButton*>(QStringLiteral("clearFiltersButton"));
        auto* lastField = card->findChild<PelveraButton*>(QStringLiteral("toDateField"));
        ASSERT_TRUE(apply && clear && lastField);
        // The fields' grid: the last field sits in its labelled box inside it.
        QWidget* grid = lastField->parentWidget()->parentWidget();
        // Mapping to the card makes widgets with different parents comparable. The point at y =
        // height lies just past the last pixel row, so a grid at 40 that is 100 high ends at 140,
        // and buttons at 152 give exactly 12.
        const auto bottomOf = [card](QWidget* widget) { return widget->mapTo(card, QPoint(0, widget->height())).y(); };
        // Positions mean nothing until the layout has run, hence the wait for a visible button and
        // a grid with a real bottom edge.
        ASSERT_TRUE(test::waitUntil([&] { return apply->isVisible() && bottomOf(grid) > 0; }));
        EXPECT_EQ(apply->mapTo(card, QPoint(0, 0)).y() - bottomOf(grid), 12);
        EXPECT_EQ(apply->mapTo(card, QPoint(0, 0)).y(), clear->mapTo(card, QPoint(0, 0)).y()) << "one row";
        if (width == 1000)
            test::saveScreenshot(screen.window(), QStringLiteral("inventory_admin_tools_spacing_en"));
        sheet->reject();
        ASSERT_TRUE(test::waitUntil([&] { return !screen.toolsOpen(); }));
    }
}

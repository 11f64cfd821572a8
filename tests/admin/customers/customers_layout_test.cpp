// The administrators' customer list in the program as it is composed, at the opening size with the
// navigation menu pinned: in both languages everything it shows fits the pane beside the menu.
#include "app/admin/customers/admin_customers_screen.h"

#include "shell/composed_app.h"
#include "support/screenshot.h"

#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

// Twelve customers whose names, user names, e-mails and amounts are long enough to press against
// the edges of a card. The status alternates with the index, so customer 0 is pending and customer
// 1 approved, and both chip wordings get measured. Three pages are announced for the footer, and
// the summary carries large totals for its own card.
Json longCustomers()
{
    Json list = Json::array();
    for (int i = 0; i < 12; ++i)
        list.push_back({{"id", 300 + i},
                        {"username", "merchant.account." + std::to_string(i)},
                        {"displayName", "Bank of Palestine Ramallah Branch " + std::to_string(i)},
                        {"whatsapp", "970599000111"},
                        {"email", "accounts.department" + std::to_string(i) + "@example-store.ps"},
                        {"balance", 1250000.75},
                        {"adminProfitTotal", 98765.5},
                        {"transferVerificationStatus", i % 2 ? "approved" : "pending"},
                        {"createdAt", "2026-03-04T05:06:07"}});
    return {{"customers", list},
            {"pagination", {{"currentPage", 1}, {"lastPage", 3}}},
            {"summary",
             {{"totalCustomers", 1200}, {"totalBalances", 12345678.5}, {"totalPrintingDebt", 456789.25},
              {"totalAdminProfits", 987654.5}, {"printingDebtUsersCount", 37}}}};
}

class CustomersLayoutTest : public test::ComposedAppTest {
protected:
    // The last round leaves the interface in English. Arabic is put back before the base class
    // takes the application down, so that the language does not carry over into the next test.
    void TearDown() override
    {
        test::useLanguage("ar");
        ComposedAppTest::TearDown();
    }

    // What of the list lies outside the pane: a horizontal bar, a widget not wholly inside the
    // visible width of the scrolling column, or a card shorter than its wrapped texts need.
    static QStringList outsideThePane(AdminCustomersScreen* screen)
    {
        QStringList found;
        auto* scroll = screen->findChild<QScrollArea*>();
        if (!scroll)
            return {"no scrolling column"};
        // The range is checked as well as the visibility: with the bar switched off by policy,
        // content wider than the viewport still gives a maximum above 0.
        if (scroll->horizontalScrollBar()->isVisible() || scroll->horizontalScrollBar()->maximum() > 0)
            found << QStringLiteral("horizontal scroll bar (range %1)").arg(scroll->horizontalScrollBar()->maximum());
        // Pane and widgets are both mapped into the screen's coordinates, so their edges can be
        // compared directly whatever the nesting between them.
        const QRect pane(scroll->viewport()->mapTo(screen, QPoint(0, 0)), scroll->viewport()->size());
        QList<QWidget*> checked;
        // A name that is not found is skipped here without a word, so the caller has to assert for
        // itself that the parts it depends on exist.
        for (const char* name : {"runSearch", "clearSearch", "searchField", "quickSummary", "counters", "summaryCard",
                                 "searchPanel", "adminPaginationFooter"})
            if (auto* widget = screen->findChild<QWidget*>(QLatin1String(name)))
                checked << widget;
        checked << screen->findChildren<QWidget*>(QStringLiteral("customerCard"));
        for (const char* name : {"balanceChip", "statusChip", "profitChip", "createdChip"})
            checked << screen->findChildren<QWidget*>(QLatin1String(name));
        for (QWidget* widget : checked) {
            if (!widget->isVisible())
                continue;
            // QRect::right() is left + width - 1 on both sides of the comparison: a pane at x 0
            // and 800 wide ends at 799, and a widget ending at 799 still fits. Only left and right
            // count, since the column scrolls vertically.
            const QRect at(widget->mapTo(screen, QPoint(0, 0)), widget->size());
            if (at.left() < pane.left() || at.right() > pane.right())
                found << QStringLiteral("%1 at x %2..%3, pane %4..%5")
                             .arg(widget->objectName())
                             .arg(at.left())
                             .arg(at.right())
                             .arg(pane.left())
                             .arg(pane.right());
            // heightForWidth() gives -1 for a widget whose height does not depend on its width,
            // which can never exceed the real height, so such a card is not reported.
            if (widget->objectName() == QLatin1String("customerCard") && widget->height() < widget->heightForWidth(widget->width()))
                found << QStringLiteral("customerCard %1 high, needs %2").arg(widget->height()).arg(widget->heightForWidth(widget->width()));
        }
        return found;
    }
};

TEST_F(CustomersLayoutTest, TheListFitsItsPaneInBothLanguages)
{
    // Both answers are registered before the application starts, because its first requests may go
    // out as soon as it opens.
    service.on("GET", QStringLiteral("/admin/customers"), FakeResponse::json(longCustomers()));
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
    onboardingSeen();
    signIn(user(Json{{"canViewCustomers", true}, {"canManageUsers", true}}, Json{{"role", "admin"}, {"fullName", "Rami Haddad"}}));
    test::await(SessionStore::token());
    setPin(true);
    test::useLanguage("ar");
    ASSERT_TRUE(startApplication());
    // A QPointer turns null when the screen is destroyed, so the check at the start of each
    // language round catches a screen that did not survive the switch.
    QPointer<AdminCustomersScreen> screen = open<AdminCustomersScreen>(AdminCustomersScreen::routeName);
    ASSERT_TRUE(screen);
    // The list face alone is not enough: it can stay up while a refresh runs, and measuring then
    // would judge the old rows.
    const auto settled = [&] {
        return screen->face() == AdminCustomersScreen::Face::List && !screen->isRefreshing();
    };
    ASSERT_TRUE(waitUntil(settled));
    auto* toggle = screen->findChild<QToolButton*>(QStringLiteral("searchToggle"));
    ASSERT_TRUE(toggle);
    toggle->click();
    ASSERT_TRUE(waitUntil([&] { return screen->findChild<QLineEdit*>(QStringLiteral("searchField")); }));
    // The field is looked up anew for each event instead of being held in a pointer, so nothing
    // here depends on the same widget staying alive between the keys.
    QTest::keyClicks(screen->findChild<QLineEdit*>(QStringLiteral("searchField")), QStringLiteral("Bank of Palestine"));
    QTest::keyClick(screen->findChild<QLineEdit*>(QStringLiteral("searchField")), Qt::Key_Return);
    ASSERT_TRUE(waitUntil(settled));
    screen->toggleSummary();
    // The summary card has to exist before measuring, as the helper would otherwise pass over it.
    ASSERT_TRUE(waitUntil([&] { return settled() && screen->findChild<QWidget*>(QStringLiteral("summaryCard")); }));

    for (const char* language : {"ar", "en"}) {
        // The application was started in Arabic, so only the second round switches.
        if (QLatin1String(language) == QLatin1String("en")) {
            ASSERT_TRUE(switchLanguage("en"));
        }
        ASSERT_TRUE(screen);
        test::drainEvents();
        test::saveScreenshot(root.get(), QStringLiteral("admin_customers_pane_") + QLatin1String(language));
        // The two search buttons are asserted by name because the measuring helper ignores absent
        // widgets; without this a closed search panel would pass.
        ASSERT_TRUE(screen->findChild<QToolButton*>(QStringLiteral("runSearch"))) << language;
        ASSERT_TRUE(screen->findChild<QToolButton*>(QStringLiteral("clearSearch"))) << language;
        const QStringList outside = outsideThePane(screen);
        EXPECT_TRUE(outside.isEmpty()) << language << ":\n" << outside.join(QLatin1Char('\n')).toStdString();
        // The cards, further down the column.
        auto* scroll = screen->findChild<QScrollArea*>();
        auto* card = screen->findChild<QWidget*>(QStringLiteral("customerCard"));
        ASSERT_TRUE(scroll && card);
        // Leaves 16 pixels above the first card. A card at y 10 would ask for -6, which the scroll
        // bar clamps to 0.
        scroll->verticalScrollBar()->setValue(card->mapTo(scroll->widget(), QPoint(0, 0)).y() - 16);
        test::saveScreenshot(root.get(), QStringLiteral("admin_customers_pane_cards_") + QLatin1String(language));
        // Back to the top, so that the next language's first picture starts from the same place.
        scroll->verticalScrollBar()->setValue(0);
    }
}

} // namespace
} // namespace pelvora

// The debt book and its ledger in the composed program, the side menu pinned beside them: Tab from
// the top of the page walks the page's own controls before it goes on to the side menu, as on
// every other page.
#include "app/auth/session_store.h"
#include "app/debtbook/debt_book_customer_screen.h"
#include "app/debtbook/debt_book_screen.h"
#include "app/services/error_hooks.h"
#include "app/shell/sidebar/app_sidebar.h"

#include "shell/composed_app.h"

#include <QApplication>
#include <QTest>

namespace pelvora::test {
namespace {

// One customer who still owes everything: totalPaid is 0, so remainingAmount equals totalDebt at
// 1500, and the summary repeats those totals with one open customer. The entries are empty, so the
// ledger case opens a page without entry rows.
Json book()
{
    return Json{{"customers", Json::array({Json{{"id", 17}, {"clientRef", "c17"}, {"fullName", "Sara Ali"}, {"phone", ""},
                                                {"totalDebt", 1500}, {"totalPaid", 0}, {"remainingAmount", 1500}}})},
                {"entries", Json::array()},
                {"summary", {{"customersCount", 1}, {"openCustomersCount", 1}, {"totalDebt", 1500}, {"totalPaid", 0}}},
                {"syncedAt", "2024-01-31T21:05:00Z"}};
}

// The bool parameter picks the page to walk: false is the book itself, true the ledger of its one
// customer.
class DebtBookTabOrderTest : public ComposedAppTest, public ::testing::WithParamInterface<bool> {
protected:
    // Tabs from the page's first control until `target` has the keyboard; how many it took, or -1
    // when the side menu had it first (or it never came).
    static int tabsTo(QWidget* page, const QString& target)
    {
        QWidget* first = nullptr;
        // The walk starts at the topmost visible, enabled widget that takes Tab focus. Positions
        // are mapped to the page because y() is relative to each widget's own parent; the strict
        // comparison keeps the one found first when two share a height.
        for (QWidget* widget : page->findChildren<QWidget*>())
            if (widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus)
                && (!first || widget->mapTo(page, QPoint(0, 0)).y() < first->mapTo(page, QPoint(0, 0)).y()))
                first = widget;
        if (!first)
            return -1;
        first->setFocus(Qt::TabFocusReason);
        // The bound ends a walk in which Tab circles among widgets that are neither the target nor
        // in the side menu. A target that is itself the first control gives 0, one reached by a
        // single Tab gives 1.
        for (int tabs = 0; tabs < 200; ++tabs) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused)
                return -1;
            if (focused->objectName() == target)
                return tabs;
            // Focus may sit on a control deep inside the side menu, so the whole parent chain is
            // searched.
            for (QWidget* up = focused; up; up = up->parentWidget())
                if (qobject_cast<AppSidebar*>(up))
                    return -1;
            QTest::keyClick(focused, Qt::Key_Tab);
            drainEvents();
        }
        return -1;
    }
};

TEST_P(DebtBookTabOrderTest, ThePageComesBeforeTheSideMenu)
{
    const bool ledger = GetParam();
    onboardingSeen();
    signIn(user(Json{{"canManageDebtBook", true}}, Json{{"fullName", "Rami Haddad"}}));
    await(SessionStore::token());
    setPin(true);
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", Json{{"unreadCount", 0}}}}));
    service.on("GET", QStringLiteral("/debt-book/snapshot"), FakeResponse::json(book()));
    Navigator* nav = startApplication(QSize(1280, 720));
    ASSERT_TRUE(nav);
    QPointer<DebtBookScreen> screen = open<DebtBookScreen>(DebtBookScreen::routeName);
    ASSERT_TRUE(screen);
    // The QPointer turns null if the screen is deleted while events run, so each poll tests it
    // before use.
    ASSERT_TRUE(waitUntil([&] { return screen && !screen->isLoading() && !screen->isSyncing(); }));
    ASSERT_TRUE(root->findChild<AppSidebar*>()) << "the side menu is pinned at this width";
    QPointer<QWidget> page = screen.data();
    QString target = QStringLiteral("addCustomerButton");
    if (ledger) {
        ErrorHooks::detach(screen->openCustomer(book()["customers"][0]));
        QPointer<DebtBookCustomerScreen> opened;
        ASSERT_TRUE(waitUntil([&] { return (opened = qobject_cast<DebtBookCustomerScreen*>(nav->currentPage())); }));
        ASSERT_TRUE(waitUntil([&] { return opened && !opened->isLoading() && !opened->isSyncing(); }));
        page = opened.data();
        target = QStringLiteral("addDebtButton");
    }
    // Tab skips hidden widgets, so the walk must not begin until the target is shown.
    ASSERT_TRUE(waitUntil([&] {
        QWidget* shown = page ? page->findChild<QWidget*>(target) : nullptr;
        return shown && shown->isVisible();
    }));
    const int tabs = tabsTo(page, target);
    EXPECT_GE(tabs, 0) << target.toStdString() << " is reached before the side menu";
    // A result of -1 passes this check too; the lower bound above is what catches the side menu
    // coming first.
    EXPECT_LT(tabs, 20) << target.toStdString() << " is reached within the page's own controls";
}

INSTANTIATE_TEST_SUITE_P(Pages, DebtBookTabOrderTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Ledger" : "Book"; });

} // namespace
} // namespace pelvora::test

// The way back from a page pushed over another: the page frame's back arrow on the leading side,
// pointing the way the page's language reads, and Escape, in the program as it is composed.
#include "app/admin/customers/admin_customer_screen.h"
#include "app/admin/customers/admin_customers_screen.h"
#include "app/core/app_theme.h"
#include "app/core/alert_host.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/shell/route_table.h"

#include "shell/composed_app.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelvora {
namespace {

using test::waitUntil;

class BackArrowTest : public test::ComposedAppTest {
protected:
    void TearDown() override
    {
        AlertHost::clearTestHook();
        ComposedAppTest::TearDown();
    }

    void signInAsAdmin()
    {
        onboardingSeen();
        signIn(user(Json{{"isAdmin", true}, {"canViewSecuritySettings", true}, {"canViewContact", true},
                         {"canViewUsagePolicy", true}, {"canScanCards", true}, {"canViewLocations", true},
                         {"canViewBalance", true}, {"canViewTransactions", true}, {"canTransfer", true},
                         {"canIssueCards", true}, {"canViewCustomers", true}, {"canManageUsers", true},
                         {"canManageSystemSettings", true}, {"canManageLocations", true}, {"canOpenExternalCardStore", true},
                         {"canUseExternalCardStore", true}, {"canViewExternalTransfers", true}, {"canManageDebtBook", true},
                         {"canReviewTopups", true}, {"canReviewWithdrawals", true}, {"canReviewDevices", true},
                         {"canRequestVerification", true}, {"canManageSubUsers", true}, {"canViewSubUsers", true},
                         {"canViewAffiliateCenter", true}, {"canRequestCardPrinting", true},
                         {"canManageCardPrintRequests", true}, {"canViewInventory", true},
                         {"canOpenPrepaidMultipayCards", true}, {"canUsePrepaidMultipayCards", true},
                         {"canAcceptPrepaidMultipayContactless", true}},
                    Json{{"role", "admin"}, {"fullName", "Rami Haddad"}}));
        test::await(SessionStore::token());
        setPin(true);
    }

    // The frames of a page, outermost first.
    static QList<PageScaffold*> framesOf(QWidget* page)
    {
        QList<PageScaffold*> frames = page ? page->findChildren<PageScaffold*>() : QList<PageScaffold*>();
        if (auto* own = qobject_cast<PageScaffold*>(page))
            frames.prepend(own);
        return frames;
    }

    // The frame's back arrow shown on the page, else a way back the page put in its own bar before
    // the leading side; null when the page shows neither.
    static QAbstractButton* wayBack(QWidget* page)
    {
        for (PageScaffold* frame : framesOf(page)) {
            if (!frame->isVisible())
                continue;
            if (frame->backArrow()->isVisible())
                return frame->backArrow();
            if (auto* own = frame->appBar()->findChild<QAbstractButton*>(QStringLiteral("backButton"), Qt::FindDirectChildrenOnly);
                own && own->isVisible())
                return own;
        }
        return nullptr;
    }

    // Until the page change has finished drawing over the pages.
    bool settled() { return waitUntil([&] { return !navigator()->isInTransition(); }); }
};

// The administrators' customer page over their list, in Arabic and then in English: the arrow on the
// leading side pointing the way the language reads; Escape and the arrow each take the page away.
TEST_F(BackArrowTest, TheCustomerPageOverTheListHasTheBackArrowInBothLanguages)
{
    signInAsAdmin();
    service.on("GET", QStringLiteral("/admin/customers/7/transactions"), test::FakeResponse::json(Json::object()));
    service.on("GET", QStringLiteral("/admin/users/7/devices"), test::FakeResponse::json({{"devices", Json::array()}}));
    Navigator* nav = startApplication();
    ASSERT_TRUE(nav);
    auto* list = open<AdminCustomersScreen>(AdminCustomersScreen::routeName);
    ASSERT_TRUE(list);
    ASSERT_TRUE(settled());
    EXPECT_EQ(wayBack(nav->currentPage()), nullptr) << "the first page has nothing to go back to";

    const auto openCustomer = [&]() -> AdminCustomerScreen* {
        emit list->customerOpened(Json{{"id", 7}, {"username", "sam"}, {"fullName", "Sami Odeh"}}, false, true);
        AdminCustomerScreen* page = nullptr;
        if (!waitUntil([&] { return (page = qobject_cast<AdminCustomerScreen*>(nav->currentPage())) != nullptr; }))
            return nullptr;
        return settled() ? page : nullptr;
    };
    const auto backToTheList = [&] {
        return waitUntil([&] { return nav->depth() == 1 && nav->currentRouteName() == AdminCustomersScreen::routeName; });
    };

    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        const bool english = QLatin1String(language) == QLatin1String("en");
        if (english) {
            ASSERT_TRUE(switchLanguage("en"));
        }
        AdminCustomerScreen* page = openCustomer();
        ASSERT_TRUE(page);
        // The page may draw its frame again once loaded: the arrow looked at is the one it shows.
        QAbstractButton* back = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (back = wayBack(page)) != nullptr; }));
        EXPECT_EQ(back->objectName(), QStringLiteral("appBarBack")) << "the frame's own arrow";
        const qreal middle = back->mapTo(page, back->rect().center()).x();
        if (english)
            EXPECT_LT(middle, page->width() / 2) << "on the left, where English starts";
        else
            EXPECT_GT(middle, page->width() / 2) << "on the right, where Arabic starts";
        const Qt::LayoutDirection reading = english ? Qt::LeftToRight : Qt::RightToLeft;
        const Qt::LayoutDirection other = english ? Qt::RightToLeft : Qt::LeftToRight;
        const QImage shown = back->icon().pixmap(QSize(22, 22)).toImage();
        EXPECT_EQ(shown, icons().icon("arrow-back"_icon, AppTheme::ink, reading).pixmap(QSize(22, 22)).toImage());
        EXPECT_NE(shown, icons().icon("arrow-back"_icon, AppTheme::ink, other).pixmap(QSize(22, 22)).toImage());
        EXPECT_FALSE(back->toolTip().isEmpty());
        test::saveScreenshot(root.get(), QStringLiteral("back_arrow_customer_page_1280_%1").arg(QLatin1String(language)),
                             QSize(1280, 720));

        QWidget* focus = QApplication::focusWidget();
        QTest::keyClick(focus && page->isAncestorOf(focus) ? focus : static_cast<QWidget*>(page), Qt::Key_Escape);
        EXPECT_TRUE(backToTheList()) << "Escape goes back";

        page = openCustomer();
        ASSERT_TRUE(page);
        ASSERT_TRUE(waitUntil([&] { return (back = wayBack(page)) != nullptr; }));
        QTest::mouseClick(back, Qt::LeftButton);
        EXPECT_TRUE(backToTheList()) << "the arrow goes back";
    }
    ASSERT_TRUE(switchLanguage("ar"));
}

// Every route of the table pushed over home: the page shows a way back, and it takes the page away.
TEST_F(BackArrowTest, EveryRoutePushedOverHomeHasAVisibleBackArrowThatPopsIt)
{
    signInAsAdmin();
    // A dialog a screen opens by itself (the camera's, a load's error) is closed as it opens: it would
    // hold the window's input.
    AlertHost::setTestHook({[](QDialog* dialog) { dialog->reject(); }, {}});
    Navigator* nav = startApplication();
    ASSERT_TRUE(nav);
    QStringList checked;
    QStringList missing;
    for (const RouteDefinition& route : RouteTable::routes()) {
        if (route.name == RouteTable::homeRoute)
            continue;
        SCOPED_TRACE(route.name.toStdString());
        ASSERT_TRUE(open(RouteTable::homeRoute));
        // Shown over home, or moved on elsewhere (a guard's refusal, a screen that needs arguments).
        if (!open(route.name, {}, true) || nav->depth() != 2)
            continue;
        if (framesOf(nav->currentPage()).isEmpty())
            continue; // a page without the frame (sign-in, a guard's refusal) draws no app bar
        ASSERT_TRUE(settled());
        // A screen for the signed-out (the password reset) may send the user on, replacing itself.
        QAbstractButton* back = nullptr;
        waitUntil([&] { return (back = wayBack(nav->currentPage())) || nav->currentRouteName() != route.name; });
        if (nav->depth() != 2 || nav->currentRouteName() != route.name)
            continue;
        if (!back) {
            missing.append(route.name);
            continue;
        }
        // A screen that draws its page again once loaded shows a new arrow: the shown one is pressed.
        const auto backHome = [&] { return nav->depth() == 1 && nav->currentRouteName() == RouteTable::homeRoute; };
        EXPECT_TRUE(waitUntil([&] {
            if (backHome())
                return true;
            if (QAbstractButton* shown = wayBack(nav->currentPage()); shown && shown->isVisible())
                QTest::mouseClick(shown, Qt::LeftButton);
            return backHome();
        })) << "the arrow did not go back";
        checked.append(route.name);
    }
    EXPECT_TRUE(missing.isEmpty()) << "no way back shown: " << missing.join(' ').toStdString();
    EXPECT_GT(checked.size(), 10) << "most routes were checked: " << checked.join(' ').toStdString();
}

} // namespace
} // namespace pelvora

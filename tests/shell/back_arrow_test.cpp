// The way back from a page pushed over another: the page frame's back arrow on the leading side,
// pointing the way the page's language reads, and Escape, in the program as it is composed.
#include "app/admin/customers/admin_customer_screen.h"
#include "app/admin/customers/admin_customers_screen.h"
#include "app/core/app_theme.h"
#include "app/core/alert_host.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/external_transfers/external_transfer_followups_screen.h"
#include "app/notifications/admin_notifications_screen.h"
#include "app/shell/home/home_screen.h"
#include "app/shell/home/home_widgets.h"
#include "app/shell/route_table.h"
#include "app/support/support_chat_page.h"
#include "app/support/support_tickets_screen.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/services/app_alert_service.h"
#include "app/services/error_hooks.h"

#include "shell/composed_app.h"
#include "support/screenshot.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QPlainTextEdit>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace pelvora {
namespace {

using test::drainEvents;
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

// The arrow of a page points out of the side it stands on: the side its language starts from.
bool pointsOutward(QAbstractButton* arrow, QWidget* page)
{
    const bool onTheRight = arrow->mapTo(page, arrow->rect().center()).x() > page->width() / 2;
    const Qt::LayoutDirection outward = onTheRight ? Qt::RightToLeft : Qt::LeftToRight;
    return arrow->icon().pixmap(QSize(22, 22)).toImage() ==
        icons().icon("arrow-back"_icon, AppTheme::ink, outward).pixmap(QSize(22, 22)).toImage();
}

void pressKey(QWidget* fallback, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* focus = QApplication::focusWidget();
    QTest::keyClick(focus ? focus : fallback, Qt::Key(key), modifiers);
}

// The customer's chat over the support screen, in both languages: its arrow stands on the leading
// side and points out of it as every page's does; Escape, the arrow and the platform's back key
// each close it, back to the screen beneath.
TEST_F(BackArrowTest, TheSupportChatGoesBackAsEveryPageDoes)
{
    onboardingSeen();
    signIn(user(test::broadRights(), Json{{"role", "admin"}, {"fullName", "Sam Saleh"}}));
    test::await(SessionStore::token());
    setPin(true);
    const Json ticket{{"id", 12}, {"title", "Card not charged"}, {"status", "open"}};
    Json full = ticket;
    full["messages"] = {{{"senderKind", "customer"}, {"body", "Card not charged"}, {"createdAt", "2026-12-18T10:00:00"}}};
    service.on("GET", QStringLiteral("/support/tickets"), test::FakeResponse::json(Json{{"tickets", {ticket}}}));
    service.on("GET", QStringLiteral("/support/tickets/12"), test::FakeResponse::json(Json{{"ticket", full}}));
    Navigator* nav = startApplication();
    ASSERT_TRUE(nav);
    auto* support = open<SupportTicketsScreen>(SupportTicketsScreen::routeName);
    ASSERT_TRUE(support);
    const auto openChat = [&]() -> QWidget* {
        PelveraCard* tile = nullptr;
        if (!waitUntil([&] { return !support->isLoading() && (tile = support->findChild<PelveraCard*>(QStringLiteral("ticketTile"))); }))
            return nullptr;
        QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
        if (!waitUntil([&] { return support->chatPage() && nav->currentPage() == support->chatPage() && !support->isTicketLoading(); }))
            return nullptr;
        return settled() ? support->chatPage() : nullptr;
    };
    const auto closed = [&] { return waitUntil([&] { return nav->depth() == 1 && !support->chatPage(); }); };

    for (const char* language : {"ar", "en"}) {
        SCOPED_TRACE(language);
        const bool english = QLatin1String(language) == QLatin1String("en");
        if (english) {
            ASSERT_TRUE(switchLanguage("en"));
        }
        QWidget* chat = openChat();
        ASSERT_TRUE(chat);
        auto* back = chat->findChild<QAbstractButton*>(QStringLiteral("chatBackButton"));
        ASSERT_TRUE(back && back->isVisible());
        const qreal middle = back->mapTo(chat, back->rect().center()).x();
        EXPECT_EQ(middle < chat->width() / 2, english) << "on the side the language starts from";
        EXPECT_TRUE(pointsOutward(back, chat));
        EXPECT_EQ(back->toolTip(), test::tableText(english, QStringLiteral("shared.back")));
        test::saveScreenshot(root.get(), QStringLiteral("back_arrow_support_chat_1280_%1").arg(QLatin1String(language)),
                             QSize(1280, 720));

        // Typed into the composer, which leaves Escape to the page.
        auto* composer = chat->findChild<QPlainTextEdit*>(QStringLiteral("composerField"));
        ASSERT_TRUE(composer);
        composer->setFocus(Qt::OtherFocusReason);
        pressKey(chat, Qt::Key_Escape);
        EXPECT_TRUE(closed()) << "Escape closes the chat";

        ASSERT_TRUE(chat = openChat());
        QTest::mouseClick(chat->findChild<QAbstractButton*>(QStringLiteral("chatBackButton")), Qt::LeftButton);
        EXPECT_TRUE(closed()) << "the arrow closes the chat";

        ASSERT_TRUE(chat = openChat());
        pressKey(chat, Qt::Key_Left, Qt::AltModifier);
        EXPECT_TRUE(closed()) << "the platform's back key closes the chat";
    }
    ASSERT_TRUE(switchLanguage("ar"));
}

// A page laid out right to left in both languages keeps its arrow on the right in English, pointing
// out of that side as Arabic pages' arrows do.
TEST_F(BackArrowTest, APageReadingRightToLeftInBothLanguagesPointsItsArrowOutOfItsSide)
{
    signInAsAdmin();
    ASSERT_TRUE(startApplication());
    ASSERT_TRUE(switchLanguage("en"));
    ASSERT_TRUE(open(RouteTable::homeRoute));
    ASSERT_TRUE(open(ExternalTransferFollowupsScreen::routeName, {}, true));
    ASSERT_TRUE(settled());
    QWidget* page = navigator()->currentPage();
    QAbstractButton* back = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (back = wayBack(page)) != nullptr; }));
    EXPECT_GT(back->mapTo(page, back->rect().center()).x(), page->width() / 2) << "on the right, where the page starts";
    EXPECT_TRUE(pointsOutward(back, page));
    ASSERT_TRUE(switchLanguage("ar"));
}

// What a widget of the page does with Escape comes before the way back: the open list of a choice
// closes and its page stays; only the next Escape goes back. The sync status page of "/offline-sync"
// is that route's page: Escape there goes back at once, leaving no home screen under its name.
TEST_F(BackArrowTest, EscapeIsTheFocusedWidgetsBeforeItGoesBack)
{
    onboardingSeen();
    signIn(user(test::broadRights(), Json{{"role", "admin"}, {"fullName", "Rami Haddad"}}));
    test::await(SessionStore::token());
    setPin(true);
    service.on("GET", QStringLiteral("/admin/notifications"),
               test::FakeResponse::json(Json{{"audiences", Json::object()}, {"recentBatches", Json::array()}}));
    Navigator* nav = startApplication();
    ASSERT_TRUE(nav);
    const auto onTop = [&](const QString& route, int depth) {
        drainEvents();
        return nav->depth() == depth && nav->currentRouteName() == route;
    };

    ASSERT_TRUE(open(RouteTable::homeRoute));
    auto* home = open<HomeScreen>(HomeScreen::offlineSyncRouteName, {}, true);
    ASSERT_TRUE(home);
    ASSERT_TRUE(settled());
    ASSERT_TRUE(waitUntil([&] { return home->syncStatusPage() && home->syncStatusPage()->isVisible(); }));
    pressKey(home, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return onTop(RouteTable::homeRoute, 1); })) << "Escape on the sync status page goes back";

    auto* composer = open<AdminNotificationsScreen>(AdminNotificationsScreen::routeName, {}, true);
    ASSERT_TRUE(composer);
    ASSERT_TRUE(settled());
    QComboBox* choice = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (choice = composer->findChild<QComboBox*>(QStringLiteral("categoryPicker"))) && choice->isVisible(); }));
    choice->setFocus(Qt::OtherFocusReason);
    choice->showPopup();
    ASSERT_TRUE(waitUntil([&] { return choice->view()->isVisible(); }));
    QTest::keyClick(choice->view(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !choice->view()->isVisible(); })) << "Escape closes the open list";
    EXPECT_TRUE(onTop(AdminNotificationsScreen::routeName, 2)) << "and the page stays";
    pressKey(composer, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return onTop(RouteTable::homeRoute, 1); })) << "the next Escape goes back";
}

// The platform's back key and the mouse's back button under an open dialog: the dialog holds them,
// so the page beneath and the dialog both stay; once it is closed, the same key goes back.
TEST_F(BackArrowTest, ThePlatformsBackKeyLeavesADialogsPageAlone)
{
    signInAsAdmin();
    Navigator* nav = startApplication();
    ASSERT_TRUE(nav);
    ASSERT_TRUE(open(RouteTable::homeRoute));
    auto* list = open<AdminCustomersScreen>(AdminCustomersScreen::routeName, {}, true);
    ASSERT_TRUE(list);
    ASSERT_TRUE(settled());
    QPointer<QWidget> page = nav->currentPage();
    const auto answered = std::make_shared<bool>(false);
    ErrorHooks::detach([](QPointer<QWidget> context, std::shared_ptr<bool> finished) -> QCoro::Task<void> {
        co_await AppAlertService::showInfo(context, QStringLiteral("Saved"), QStringLiteral("Customers"));
        *finished = true;
    }(list, answered));
    QPointer<QDialog> dialog;
    ASSERT_TRUE(waitUntil([&] {
        for (QDialog* shown : root->findChildren<QDialog*>())
            if (shown->isVisible())
                dialog = shown;
        return dialog != nullptr;
    }));

    pressKey(dialog, Qt::Key_Left, Qt::AltModifier);
    QWidget* inside = QApplication::focusWidget() ? QApplication::focusWidget() : dialog.data();
    QTest::mouseClick(inside, Qt::BackButton);
    QTest::mouseClick(list, Qt::BackButton);
    drainEvents();
    EXPECT_TRUE(page && nav->currentPage() == page.data()) << "the page beneath stays";
    EXPECT_EQ(nav->depth(), 2);
    EXPECT_TRUE(dialog && dialog->isVisible()) << "the dialog stays open";
    EXPECT_FALSE(*answered) << "and its answer is still to come";

    dialog->reject();
    ASSERT_TRUE(waitUntil([&] { return *answered; }));
    pressKey(list, Qt::Key_Left, Qt::AltModifier);
    EXPECT_TRUE(waitUntil([&] { return nav->depth() == 1; })) << "without the dialog the back key goes back";
}

} // namespace
} // namespace pelvora

// The side menu follows the window's width in the program as it is composed: pinned beside every page
// on a wide window, a drawer behind the menu button of every page on a narrow one, whichever width the
// pages were built at; and no menu beside the sign-in form the entry screen shows, even once the
// session exists while the device protection prompt is over it.
#include "app/core/alert_host.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/shell/route_table.h"
#include "app/shell/sidebar/app_sidebar.h"
#include "app/signin/login_screen.h"

#include "shell/composed_app.h"
#include "support/cut_texts.h"
#include "support/screenshot.h"

#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

class SidebarWidthTest : public test::ComposedScreensTest {
protected:
    void resizeTo(int width)
    {
        root->resize(width, 720);
        test::drainEvents();
    }

    // The shown menus of the window, pinned and drawer alike.
    QList<AppSidebar*> shownMenus() const
    {
        QList<AppSidebar*> shown;
        for (AppSidebar* menu : root->findChildren<AppSidebar*>())
            if (menu->isVisible())
                shown.append(menu);
        return shown;
    }
    bool pinnedShown() const
    {
        for (AppSidebar* menu : shownMenus())
            if (menu->objectName() == QLatin1String("appSidebarPinned"))
                return true;
        return false;
    }

    // The outermost frame of a page (home's frame sits inside the entry screen).
    static PageScaffold* frameOf(QWidget* page)
    {
        if (auto* own = qobject_cast<PageScaffold*>(page))
            return own;
        return page ? page->findChild<PageScaffold*>() : nullptr;
    }
    static QToolButton* menuButtonOf(QWidget* page)
    {
        PageScaffold* frame = frameOf(page);
        return frame ? frame->appBar()->findChild<QToolButton*>(QStringLiteral("drawerButton")) : nullptr;
    }
};

TEST_F(SidebarWidthTest, TheMenuFollowsTheWindowPinnedThenNarrowThenWideWithAPushedPage)
{
    onboardingSeen();
    signIn(user(test::broadRights(), Json{{"role", "merchant"}, {"fullName", "Rami Haddad"}}));
    test::await(SessionStore::token());
    setPin(true);
    test::useLanguage("ar");
    Navigator* nav = startApplication(QSize(1280, 720));
    ASSERT_TRUE(nav);
    QPointer<QWidget> home = nav->currentPage();
    ASSERT_TRUE(frameOf(home)) << "home shows its frame";
    EXPECT_TRUE(pinnedShown());
    ASSERT_TRUE(open(QStringLiteral("/contact-us"), {}, true));
    QPointer<QWidget> builtWide = nav->currentPage();
    ASSERT_EQ(nav->depth(), 2);
    EXPECT_FALSE(menuButtonOf(builtWide)->isVisible()) << "beside the pinned menu, no menu button";

    // Narrowed: the pinned menu goes, and the page built beside it offers the drawer.
    resizeTo(1024);
    EXPECT_FALSE(pinnedShown());
    QToolButton* button = menuButtonOf(builtWide);
    ASSERT_TRUE(button && button->isVisible()) << "the page built wide offers the menu once narrow";
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(shownMenus().size(), 1);
    AppSidebar* drawer = shownMenus().first();
    EXPECT_EQ(drawer->objectName(), QStringLiteral("appSidebarDrawer"));
    EXPECT_EQ(drawer->width(), 360);
    EXPECT_EQ(drawer->mapTo(root.get(), QPoint(0, 0)).x() + drawer->width(), 1024) << "on the start side in Arabic";
    test::saveScreenshot(root.get(), QStringLiteral("sidebar_width_drawer_1024_ar"));

    // Widened with the drawer open: it goes, and the pinned menu is the only one shown.
    resizeTo(1920);
    EXPECT_TRUE(pinnedShown());
    EXPECT_EQ(shownMenus().size(), 1) << "one menu only";
    EXPECT_FALSE(menuButtonOf(builtWide)->isVisible());

    // Home, built wide and waiting below, offers the drawer once it is shown at a narrow width.
    resizeTo(1024);
    ASSERT_TRUE(nav->pop());
    ASSERT_TRUE(waitUntil([&] { return nav->depth() == 1 && nav->currentPage() == home.data(); }));
    test::drainEvents();
    button = menuButtonOf(home);
    ASSERT_TRUE(button && button->isVisible()) << "home offers the menu at 1024";
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_EQ(shownMenus().size(), 1);
    EXPECT_EQ(shownMenus().first()->objectName(), QStringLiteral("appSidebarDrawer"));
    QTest::keyClick(shownMenus().first(), Qt::Key_Escape);
    EXPECT_TRUE(shownMenus().isEmpty()) << "Escape closes the drawer";

    // A page built narrow, widened: no menu button, and nothing beside the pinned menu.
    ASSERT_TRUE(open(QStringLiteral("/contact-us"), {}, true));
    QPointer<QWidget> builtNarrow = nav->currentPage();
    ASSERT_TRUE(menuButtonOf(builtNarrow)->isVisible());
    resizeTo(1920);
    EXPECT_TRUE(pinnedShown());
    EXPECT_FALSE(menuButtonOf(builtNarrow)->isVisible()) << "the page built narrow drops its menu button";
    EXPECT_FALSE(frameOf(builtNarrow)->hasDrawer());
    EXPECT_EQ(shownMenus().size(), 1);
    test::saveScreenshot(root.get(), QStringLiteral("sidebar_width_pinned_1920_ar"));
    ASSERT_TRUE(nav->pop());
    ASSERT_TRUE(waitUntil([&] { return nav->currentPage() == home.data(); }));
    test::drainEvents();
    EXPECT_FALSE(menuButtonOf(home)->isVisible()) << "nor home, below it";
}

// Signed in from the sign-in form the entry screen shows: while the protection prompt is over it, the
// form is whole, with no pinned menu over it.
class SignInWithoutMenu : public SidebarWidthTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SignInWithoutMenu, WhileTheProtectionPromptShows)
{
    const QString language = QLatin1String(GetParam());
    onboardingSeen();
    const Json signedInUser = user(test::broadRights(), Json{{"role", "merchant"}});
    service.on("POST", QStringLiteral("/auth/request-otp"), FakeResponse::json({{"otpRequired", false}}));
    service.on("POST", QStringLiteral("/auth/login"), FakeResponse::json({{"token", "token-9"}, {"user", signedInUser}}));
    service.on("GET", QStringLiteral("/auth/me"), FakeResponse::json({{"user", signedInUser}}));
    test::useLanguage(GetParam());
    Navigator* nav = startApplication(QSize(1280, 720));
    ASSERT_TRUE(nav);
    QPointer<LoginScreen> form = root->findChild<LoginScreen*>();
    ASSERT_TRUE(form && form->isVisible()) << "the entry screen shows the sign-in form";
    for (const auto& [name, text] : {std::pair{"identifierField", "cashier"}, std::pair{"passwordField", "pw"}}) {
        QWidget* field = form->findChild<QWidget*>(QLatin1String(name));
        ASSERT_TRUE(field) << name;
        field->findChild<QLineEdit*>()->setText(QLatin1String(text));
    }
    bool prompted = false;
    AlertHost::setTestHook({[&](QDialog* dialog) {
                                prompted = true;
                                test::drainEvents();
                                EXPECT_FALSE(pinnedShown()) << "no menu over the form";
                                if (form) {
                                    EXPECT_EQ(test::cutTexts(form), QStringList()) << "the form is whole";
                                }
                                test::saveScreenshot(root.get(), QStringLiteral("sidebar_width_signin_prompt_") + language);
                                dialog->reject();
                            },
                            {}});
    auto* submit = form->findChild<QAbstractButton*>(QStringLiteral("signInButton"));
    ASSERT_TRUE(submit);
    QTest::mouseClick(submit, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return nav->currentRouteName() == RouteTable::homeRoute; }, std::chrono::seconds(15)));
    EXPECT_TRUE(prompted) << "the protection prompt was shown";
    EXPECT_TRUE(waitUntil([&] { return pinnedShown(); })) << "the menu comes with home";
}

INSTANTIATE_TEST_SUITE_P(BothLanguages, SignInWithoutMenu, ::testing::Values("ar", "en"));

} // namespace
} // namespace pelvora

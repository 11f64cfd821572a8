// "/offline-sync" in the composed program: the page it opens is the route's page, so leaving it
// (Escape or its back arrow) goes back to where the user came from, never to a home screen left
// under the route's name.
#include "app/auth/session_store.h"
#include "app/shell/home/home_screen.h"
#include "app/shell/home/home_widgets.h"

#include "shell/composed_app.h"

#include <QApplication>
#include <QTest>
#include <QToolButton>

namespace pelvora::test {
namespace {

class OfflineSyncRouteTest : public ComposedAppTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OfflineSyncRouteTest, LeavingTheStatusPageGoesBack)
{
    const bool byEscape = GetParam();
    onboardingSeen();
    signIn(user(Json{{"canOfflineCardScan", true}, {"canScanCards", true}}, Json{{"fullName", "Rami Haddad"}}));
    await(SessionStore::token());
    setPin(true);
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", Json{{"unreadCount", 0}}}}));
    Navigator* nav = startApplication();
    ASSERT_TRUE(nav);
    const QString under = nav->currentRouteName();
    const int depth = nav->depth();
    QPointer<HomeScreen> sync = open<HomeScreen>(HomeScreen::offlineSyncRouteName, {}, true);
    ASSERT_TRUE(sync);
    QPointer<HomeSyncStatusPage> page;
    ASSERT_TRUE(waitUntil([&] { return sync && (page = sync->syncStatusPage()) && page->isVisible(); }));

    if (byEscape) {
        QWidget* keyboard = QApplication::focusWidget();
        QTest::keyClick(keyboard && page->isAncestorOf(keyboard) ? keyboard : page.data(), Qt::Key_Escape);
    } else {
        auto* back = page->findChild<QToolButton*>(QStringLiteral("syncStatusBack"));
        ASSERT_TRUE(back);
        QTest::mouseClick(back, Qt::LeftButton, {}, back->rect().center());
    }
    EXPECT_TRUE(waitUntil([&] { return nav->currentRouteName() == under && nav->depth() == depth; }))
        << "on " << nav->currentRouteName().toStdString() << " at depth " << nav->depth();
}

INSTANTIATE_TEST_SUITE_P(Ways, OfflineSyncRouteTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Escape" : "BackArrow"; });

} // namespace
} // namespace pelvora::test

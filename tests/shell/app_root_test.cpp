#include "app/core/app_locale_service.h"
#include "app/shell/app_root.h"
#include "app/shell/connectivity_banner.h"
#include "app/shell/desktop_sidebar_shell.h"
#include "app/shell/entry_point.h"

#include "shell_fixture.h"

#include "app/core/app_localizer.h"

#include <QCoroTimer>
#include <QElapsedTimer>

namespace pelvora {
namespace {

class AppRootTest : public test::ShellTest {};

int quickDone = 0;

struct WarmUpTasks {
    static QCoro::Task<void> never() { co_await QCoro::sleepFor(std::chrono::hours(1)); }
    static QCoro::Task<void> quick()
    {
        ++quickDone;
        co_return;
    }
    static QCoro::Task<void> fails()
    {
        throw std::runtime_error("no store");
        co_return;
    }
    static QCoro::Task<void> failsToStart() { throw std::runtime_error("cannot even start"); }
};

TEST_F(AppRootTest, TheRootHoldsTheOneNavigatorAndStartsOnTheEntryScreen)
{
    shell::installApplicationServices();
    AppRoot root;
    EXPECT_EQ(AppAlertService::navigator(), root.navigator());
    EXPECT_EQ(root.navigator()->depth(), 0) << "an empty box until the first route";
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.navigator()->depth() == 1; }, 1000));
    EXPECT_EQ(root.navigator()->currentRouteName(), QStringLiteral("/app-shell"));
    EXPECT_EQ(AppRouteObserver::instance().currentRouteName(), QStringLiteral("/app-shell"));

    // No stored language: Arabic, right to left.
    EXPECT_EQ(root.layoutDirection(), Qt::RightToLeft);
    EXPECT_EQ(root.windowTitle(), QStringLiteral("بيلفورا"));
    test::await(AppLocaleService::instance().setLocale(QLocale(QLocale::English)));
    EXPECT_EQ(root.layoutDirection(), Qt::LeftToRight);
    EXPECT_EQ(root.windowTitle(), loc(&root).tr(QStringLiteral("main.001")));
    EXPECT_EQ(root.locale().language(), QLocale::English);
}

TEST_F(AppRootTest, TextScaleIsClampedOnThePagesButNotOnTheBanner)
{
    AppRoot root;
    const QList<std::pair<double, double>> cases{{2.0, 1.4}, {0.5, 0.8}, {1.1, 1.1}, {1.4, 1.4}};
    for (const auto& [asked, shown] : cases) {
        root.setSystemTextScale(asked);
        EXPECT_DOUBLE_EQ(root.textScale(), shown) << asked;
        EXPECT_DOUBLE_EQ(root.scaledLayer()->property("textScaleFactor").toDouble(), shown);
    }
    EXPECT_TRUE(root.scaledLayer()->isAncestorOf(root.navigator()));
    EXPECT_FALSE(root.scaledLayer()->isAncestorOf(root.banner())) << "the banner lies above the clamp";
}

TEST_F(AppRootTest, WarmUpTasksRunSideBySideAndEachIsCapped)
{
    QElapsedTimer timer;
    timer.start();
    QList<AppRoot::StartupTask> tasks{&WarmUpTasks::never, &WarmUpTasks::fails, &WarmUpTasks::failsToStart, &WarmUpTasks::quick};
    test::await(AppRoot::runStartupTasks(std::move(tasks), std::chrono::milliseconds(300)));
    EXPECT_EQ(quickDone, 1) << "not held up by the task before it";
    EXPECT_GE(timer.elapsed(), 280);
    EXPECT_LT(timer.elapsed(), 1500) << "the stuck task ends the warm-up at its cap";

    // The real warm-up starts after the first frame.
    AppRoot root;
    root.resize(800, 500);
    EXPECT_FALSE(root.warmUpStarted());
    root.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return root.warmUpStarted(); }, 2000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return AppLocaleService::instance().languageCode().has_value(); }, 2000))
        << "the stored language loaded";
}

TEST_F(AppRootTest, TheSidebarIsPinnedFrom1100WideForASignedInUnlockedUser)
{
    QWidget window;
    auto* content = new QLabel(QStringLiteral("page"));
    auto* shell = new AdaptiveDesktopSidebarShell(content, &window);
    // Plain pages: only the route names matter here.
    Navigator navigator;
    navigator.setRouteFactory([](const QString& name, const QVariantMap&) { return new QLabel(name); });
    AppRouteObserver::instance().attach(&navigator);
    const auto layOut = [&](int width) {
        window.resize(width, 700);
        shell->setGeometry(window.rect());
        shell->rebuild();
        QTest::qWait(1);
    };

    navigator.push(QStringLiteral("/home"));
    QTest::qWait(10);
    layOut(1280);
    EXPECT_FALSE(shell->isPinned()) << "nobody signed in";

    signIn();
    test::await(SessionStore::token());
    for (const auto& [width, pinned] : QList<std::pair<int, bool>>{{1099, false}, {1100, true}, {1280, true}}) {
        layOut(width);
        EXPECT_EQ(shell->isPinned(), pinned) << width;
    }
    // Arabic: the menu on the right, the page inset by 341 from it.
    shell->setLayoutDirection(Qt::RightToLeft);
    layOut(1280);
    ASSERT_NE(shell->sidebar(), nullptr);
    EXPECT_EQ(shell->sidebar()->geometry(), QRect(1280 - 340, 0, 340, 700));
    EXPECT_EQ(content->geometry(), QRect(0, 0, 1280 - 341, 700));
    shell->setLayoutDirection(Qt::LeftToRight);
    layOut(1280);
    EXPECT_EQ(shell->sidebar()->geometry(), QRect(0, 0, 340, 700));
    EXPECT_EQ(content->geometry(), QRect(341, 0, 1280 - 341, 700));

    navigator.push(QStringLiteral("/login"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !shell->isPinned(); }, 1000)) << "no menu on the sign-in routes";
    EXPECT_EQ(content->geometry(), QRect(0, 0, 1280, 700));
    navigator.pop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return shell->isPinned(); }, 1000));
    LocalSecurityService::markRelockRequired();
    EXPECT_FALSE(shell->isPinned()) << "none while relocked";
}

} // namespace
} // namespace pelvora

#include "app/signin/otp_verification_screen.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_theme.h"
#include "app/shell/app_root.h"
#include "app/shell/connectivity_banner.h"
#include "app/shell/desktop_sidebar_shell.h"
#include "app/shell/entry_point.h"
#include "app/shell/sidebar/app_sidebar.h"

#include "shell_fixture.h"

#include "app/core/app_localizer.h"

#include "support/held_answer.h"
#include "support/wait.h"

#include <QCoroTimer>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;
using test::waitUntil;

class AppRootTest : public test::ShellTest {};

int quickDone = 0;
// What the stuck task waits for: nothing on its own; the test lets it go once it is done with it.
std::shared_ptr<detail::Event> stuckTaskGate;

struct WarmUpTasks {
    static QCoro::Task<void> never()
    {
        const std::shared_ptr<detail::Event> gate = stuckTaskGate;
        co_await gate->wait();
    }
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

    static QCoro::Task<void> runAll(QList<AppRoot::StartupTask> tasks, bool* done)
    {
        co_await AppRoot::runStartupTasks(std::move(tasks), std::chrono::milliseconds(300));
        *done = true;
    }
};

TEST_F(AppRootTest, TheRootHoldsTheOneNavigatorAndStartsOnTheEntryScreen)
{
    shell::installApplicationServices();
    AppRoot root;
    EXPECT_EQ(AppAlertService::navigator(), root.navigator());
    EXPECT_EQ(root.navigator()->depth(), 0) << "an empty box until the first route";
    ASSERT_TRUE(waitUntil([&] { return root.navigator()->depth() == 1; }));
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

// Qt's own dialogs and context menus speak the interface's language.
TEST_F(AppRootTest, QtsOwnTextsFollowTheLanguage)
{
    AppRoot root;
    const auto saveAs = [] { return QCoreApplication::translate("QFileDialog", "Save As"); };
    const auto copy = [] { return QCoreApplication::translate("QWidgetTextControl", "&Copy"); };
    EXPECT_NE(saveAs(), QStringLiteral("Save As")) << "Arabic, with Qt's translations installed by scripts/setup";
    EXPECT_NE(copy(), QStringLiteral("&Copy"));
    test::await(AppLocaleService::instance().setLocale(QLocale(QLocale::English)));
    EXPECT_EQ(saveAs(), QStringLiteral("Save As"));
    test::await(AppLocaleService::instance().setLocale(QLocale(QLocale::Arabic)));
    EXPECT_NE(saveAs(), QStringLiteral("Save As"));
}

// The system's text size reaches the first page's labels clamped to 0.8..1.4, and the connectivity
// banner's text as it is.
TEST_F(AppRootTest, TextScaleIsClampedOnThePagesButNotOnTheBanner)
{
    const QList<std::pair<double, double>> cases{{1.0, 1.0}, {2.0, 1.4}, {0.5, 0.8}, {1.1, 1.1}};
    int pageBase = 0;
    int bannerBase = 0;
    for (const auto& [system, pages] : cases) {
        SCOPED_TRACE(system);
        fakes.systemTextScale->value = system;
        // The splash stands while the launch waits for the service's settings: held here, with the
        // launch's time limits on the standing clock, so a fast build cannot have left it already.
        Clock::set(Clock::now());
        testonly::resetAppVersionService();
        test::HeldAnswer settings(test::FakeResponse::json(Json{{"auth", Json::object()}}));
        service.on("GET", QStringLiteral("/app/auth-settings"), settings.handler());
        AppRoot root;
        EXPECT_DOUBLE_EQ(root.textScale(), pages);
        QLabel* tagline = nullptr;
        ASSERT_TRUE(waitUntil([&] {
            QWidget* page = root.navigator()->currentPage();
            return page && (tagline = page->findChild<QLabel*>(QStringLiteral("splashTagline")));
        })) << "the first route shows the splash";
        const int bannerSize = root.banner()->textFont().pixelSize();
        if (system == 1.0) {
            pageBase = tagline->font().pixelSize();
            bannerBase = bannerSize;
            ASSERT_GT(pageBase, 0);
            settings.release();
            continue;
        }
        EXPECT_EQ(tagline->font().pixelSize(), qRound(pageBase * pages));
        EXPECT_EQ(bannerSize, qRound(bannerBase * system)) << "the banner is not clamped";
        settings.release();
    }
    Clock::reset();
    EXPECT_DOUBLE_EQ(AppTheme::textScale(), 1.0) << "the scale went with the root";
    AppRoot root;
    EXPECT_TRUE(root.scaledLayer()->isAncestorOf(root.navigator()));
    EXPECT_FALSE(root.scaledLayer()->isAncestorOf(root.banner())) << "the banner lies above the clamp";
}

TEST_F(AppRootTest, WarmUpTasksRunSideBySideAndEachIsCapped)
{
    quickDone = 0; // counts this run's quick task only, however often the test is repeated
    stuckTaskGate = std::make_shared<detail::Event>();
    Clock::set(Clock::now());
    QList<AppRoot::StartupTask> tasks{&WarmUpTasks::never, &WarmUpTasks::fails, &WarmUpTasks::failsToStart, &WarmUpTasks::quick};
    bool done = false;
    WarmUpTasks::runAll(std::move(tasks), &done);
    EXPECT_EQ(quickDone, 1) << "not held up by the task before it";
    Clock::advance(std::chrono::milliseconds(299));
    drainEvents();
    EXPECT_FALSE(done) << "the stuck task holds the warm-up up to its cap";
    Clock::advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(waitUntil([&] { return done; })) << "and no longer";
    stuckTaskGate->fire(); // the task given up on still ends
    Clock::reset();

    // The real warm-up starts after the first frame.
    AppRoot root;
    root.resize(800, 500);
    EXPECT_FALSE(root.warmUpStarted());
    root.show();
    ASSERT_TRUE(waitUntil([&] { return root.warmUpStarted(); }));
    ASSERT_TRUE(waitUntil([&] { return AppLocaleService::instance().languageCode().has_value(); }))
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
        drainEvents();
    };

    navigator.push(QStringLiteral("/home"));
    drainEvents(); // the route observer tells the shell after the turn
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
    ASSERT_TRUE(waitUntil([&] { return !shell->isPinned(); })) << "no menu on the sign-in routes";
    EXPECT_EQ(content->geometry(), QRect(0, 0, 1280, 700));
    navigator.pop();
    ASSERT_TRUE(waitUntil([&] { return shell->isPinned(); }));
    // The sign-in's code page has no route name but belongs to the sign-in: the session may already
    // exist while it still shows (the device protection prompt over it).
    OtpVerificationArguments code;
    code.purpose = QStringLiteral("login");
    code.username = QStringLiteral("cashier");
    navigator.pushPage(new OtpVerificationScreen(code));
    ASSERT_TRUE(waitUntil([&] { return !shell->isPinned(); })) << "no menu beside the sign-in code page";
    EXPECT_EQ(content->geometry(), QRect(0, 0, 1280, 700));
    navigator.pop();
    ASSERT_TRUE(waitUntil([&] { return shell->isPinned(); }));
    LocalSecurityService::markRelockRequired();
    EXPECT_FALSE(shell->isPinned()) << "none while relocked";
}

// The pinned menu outlives the screens beside it: on every screen shown it reads the user again,
// as a menu made with that screen would, so a right granted or taken away on the service shows.
TEST_F(AppRootTest, ThePinnedMenuFollowsTheUsersRightsFromScreenToScreen)
{
    shell::installApplicationServices();
    Clock::set(TimePoint(std::chrono::sys_days(std::chrono::year(2025) / 6 / 1)));
    AppSidebar::resetRefreshClockForTesting();
    const auto answerRights = [&](bool canTransfer) {
        service.on("GET", QStringLiteral("/auth/me"), FakeResponse::json(Json{{"user", user({{"canTransfer", canTransfer}})}}));
    };
    signIn(user({{"canTransfer", false}}));
    answerRights(false);
    test::await(SessionStore::token());
    QWidget window;
    window.resize(1280, 700);
    auto* shell = new AdaptiveDesktopSidebarShell(new QLabel(QStringLiteral("page")), &window);
    shell->setGeometry(window.rect());
    Navigator navigator;
    navigator.setRouteFactory([](const QString& name, const QVariantMap&) { return new QLabel(name); });
    AppRouteObserver::instance().attach(&navigator);
    window.show();
    navigator.push(QStringLiteral("/home"));
    const auto menu = [&] { return qobject_cast<AppSidebar*>(shell->sidebar()); };
    ASSERT_TRUE(waitUntil([&] { return shell->isPinned() && menu() && menu()->hasLoadedUser(); }));
    const auto offersTransfer = [&] {
        for (const AppSidebar::ShownItem& item : menu()->shownItems())
            if (item.route == QLatin1String("/quick-transfer"))
                return true;
        return false;
    };
    EXPECT_FALSE(offersTransfer());

    struct Step {
        bool granted;
        QString route; // empty: back
    };
    for (const Step& step : {Step{true, QStringLiteral("/balance")}, Step{false, QString()}}) {
        SCOPED_TRACE(step.granted ? "granted" : "revoked");
        answerRights(step.granted);
        Clock::advance(std::chrono::seconds(AppSidebar::userRefreshSeconds));
        const QPointer<QWidget> sameMenu = shell->sidebar();
        step.route.isEmpty() ? (void)navigator.pop() : (void)navigator.push(step.route);
        EXPECT_TRUE(waitUntil([&] { return offersTransfer() == step.granted; }));
        EXPECT_EQ(shell->sidebar(), sameMenu.data()) << "the one pinned menu, not a new one";
    }
}

} // namespace
} // namespace pelvora

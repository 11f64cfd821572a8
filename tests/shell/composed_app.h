#pragma once

#include "app/base/work_in_flight.h"
#include "app/core/alert_host.h"
#include "app/core/app_locale_service.h"
#include "app/core/widgets/spinner.h"
#include "app/shell/app_lifecycle_shell.h"
#include "app/shell/app_root.h"
#include "app/shell/entry_point.h"
#include "app/shell/route_guards.h"
#include "app/shell/splash_screen.h"

#include "shell/shell_fixture.h"
#include "support/language_check.h"

#include <QAbstractButton>
#include <QDialog>
#include <QGuiApplication>
#include <QPointer>

#include <algorithm>
#include <chrono>
#include <memory>

namespace pelvora::test {

// Waits until what `pane` loads has come back: no request to the service and no job on a worker is
// under way, and no spinner of the pane is shown. The events already queued run first: a page
// drawn anew (a language change, a reload) starts its loads only once they have.
inline bool loadsEnded(const QPointer<QWidget>& pane)
{
    drainEvents();
    return waitUntil([&] {
        if (WorkInFlight::count() != 0)
            return false;
        if (!pane)
            return true;
        const QList<PelveraSpinner*> spinners = pane->findChildren<PelveraSpinner*>();
        return std::none_of(spinners.begin(), spinners.end(), [&](const PelveraSpinner* spinner) { return spinner->isVisibleTo(pane); });
    });
}

// The program as it is composed: its services, the application root with the real route table and
// its guards, shown at the opening size, and the sidebar's own language switch. Screen tests of
// navigation, pushed pages or a change of language open their screens through it.
class ComposedAppTest : public ShellTest {
protected:
    void TearDown() override
    {
        root.reset();
        // What a closed screen left waiting on a time limit (a contactless read waiting for a card)
        // ends at its limit, as it would in the program, before the process ends.
        Clock::set(Clock::now());
        Clock::advance(std::chrono::minutes(2));
        drainEvents();
        ShellTest::TearDown();
    }

    // The root once its start has settled: its first page is shown and the launch decision has
    // ended (null when that never came), so a route opened next is not replaced by it.
    Navigator* startApplication(QSize size = QSize(1280, 720))
    {
        shell::installApplicationServices();
        root = std::make_unique<AppRoot>();
        root->resize(size);
        root->show();
        Navigator* nav = root->navigator();
        const bool settled = waitUntil([&] {
            return root->warmUpStarted() && nav->depth() >= 1 && !nav->currentRouteName().isEmpty() &&
                LaunchDecider::liveDecisionsRunning() == 0 && screenOf(nav->currentPage()) != nullptr;
        }, std::chrono::seconds(15));
        // The window's activation resumes the program (the relock check, a connectivity probe, the
        // user's refresh): that work ends before the test counts what its screen asks.
        const bool resumed = settled && waitUntil([] {
            return QGuiApplication::applicationState() == Qt::ApplicationActive && AppLifecycleObserver::workRunning() == 0 &&
                !ConnectivityService::instance().isProbing();
        });
        if (resumed)
            drainEvents();
        else if (settled)
            ADD_FAILURE() << "the program did not settle after its window's activation: state " << QGuiApplication::applicationState()
                          << ", state work " << AppLifecycleObserver::workRunning();
        else
            ADD_FAILURE() << "the start did not settle: route " << nav->currentRouteName().toStdString() << ", depth "
                          << nav->depth() << ", decisions " << LaunchDecider::liveDecisionsRunning() << ", screen "
                          << (screenOf(nav->currentPage()) ? "shown" : "none");
        return resumed ? nav : nullptr;
    }

    Navigator* navigator() const { return root ? root->navigator() : nullptr; }

    // The screen a routed page shows once its guards have let it through, else null (the page itself
    // for a page pushed without a route).
    static QWidget* screenOf(QWidget* page)
    {
        if (!page)
            return nullptr;
        const QList<RouteGuardFrame*> frames = page->findChildren<RouteGuardFrame*>();
        if (frames.isEmpty() && !qobject_cast<RouteGuardFrame*>(page))
            return page;
        QList<RouteGuardFrame*> all = frames;
        if (auto* own = qobject_cast<RouteGuardFrame*>(page))
            all.prepend(own);
        for (RouteGuardFrame* frame : all) {
            QWidget* content = frame->content();
            if (content && !qobject_cast<RouteGuardFrame*>(content)) {
                // A refusal's fallback moves on elsewhere: no screen of the route.
                const bool fallback = content->objectName() == QLatin1String("permissionDeniedFallback") ||
                    content->objectName() == QLatin1String("offlineAccessFallback");
                return qobject_cast<SplashScreen*>(content) || fallback ? nullptr : content;
            }
        }
        return nullptr;
    }

    // Opens a route over the whole stack (`over` false) or over what is shown, and waits until its
    // screen is shown; null when the guards moved on elsewhere or it never showed.
    template <typename Screen = QWidget>
    Screen* open(const QString& route, const QVariantMap& arguments = {}, bool over = false)
    {
        Navigator* nav = navigator();
        if (!nav || !(over ? nav->push(route, arguments) : nav->pushNamedAndRemoveUntil(route, arguments)))
            return nullptr;
        QWidget* screen = nullptr;
        waitUntil([&] {
            return nav->currentRouteName() != route || (screen = screenOf(nav->currentPage())) != nullptr;
        }, std::chrono::seconds(10));
        return nav->currentRouteName() == route ? qobject_cast<Screen*>(screen) : nullptr;
    }

    // The sidebar's language entry, pressed as the user does (where no sidebar is shown, as on the
    // sign-in screens, the same toggle it calls); waits until the language is `code`.
    ::testing::AssertionResult switchLanguage(const char* code)
    {
        const bool english = QLatin1String(code) == QLatin1String("en");
        if (AppLocaleService::instance().effectiveLocale().language() == (english ? QLocale::English : QLocale::Arabic))
            return ::testing::AssertionFailure() << "the language is already " << code;
        auto* entry = root ? root->findChild<QAbstractButton*>(QStringLiteral("sidebarLanguage")) : nullptr;
        if (entry && entry->isVisible())
            entry->click();
        else
            ErrorHooks::detach(AppLocaleService::instance().toggleLocale());
        if (!waitUntil([&] {
                return AppLocaleService::instance().effectiveLocale().language() == (english ? QLocale::English : QLocale::Arabic);
            }))
            return ::testing::AssertionFailure() << "the language did not change to " << code;
        // What the change queued (the screens' own redraws) has run.
        drainEvents();
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<AppRoot> root;
};

// The composed program for looking at its screens: a dialog a screen opens by itself (a load's
// error) is closed as it opens, as it would hold the window's input, and the language goes back to
// Arabic after the test.
class ComposedScreensTest : public ComposedAppTest {
protected:
    void SetUp() override
    {
        ComposedAppTest::SetUp();
        AlertHost::setTestHook({[](QDialog* dialog) { dialog->reject(); }, {}});
    }
    void TearDown() override
    {
        AlertHost::clearTestHook();
        useLanguage("ar");
        ComposedAppTest::TearDown();
    }

    // What the pane loads has come back: no spinner of it is shown.
    static void settle(const QPointer<QWidget>& pane) { EXPECT_TRUE(loadsEnded(pane)) << "the view's loads have ended"; }
};

// The rights of a user who may open most of the route table.
inline Json broadRights()
{
    Json rights{{"isAdmin", true}};
    for (const char* key : {"canViewSecuritySettings", "canViewContact", "canViewUsagePolicy", "canScanCards", "canViewLocations", "canViewBalance", "canViewTransactions", "canTransfer", "canIssueCards", "canViewCustomers", "canManageSystemSettings", "canReviewTopups", "canFinanceTopup", "canWithdraw", "canReviewWithdrawals", "canReviewDevices", "canManageUsers", "canRequestVerification", "canViewSubUsers", "canManageSubUsers", "canViewAffiliateCenter", "canAccessStoreManagement", "canRequestCardPrinting", "canManageCardPrintRequests", "canViewInventory", "canManageDebtBook", "canManageLocations", "canUseExternalCardStore", "canViewPublicStores", "canViewExternalTransfers", "canUsePrepaidMultipayCards", "canAcceptPrepaidMultipayPayments", "canUsePrepaidMultipayNfc", "canOfflineCardScan", "canViewAccountSettings", "canOpenCardTools", "canRedeemCards", "canReviewCards", "canOpenQuickTransfer", "canViewQuickTransfer"})
        rights[key] = true;
    return rights;
}

} // namespace pelvora::test

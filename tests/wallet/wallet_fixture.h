/*
 * Lets a test play the user of the wallet pages in a real window: canned answers stand in for the
 * service, the navigator holds the pages, and a hook catches the dialogs. Set-up ties shared
 * alert, route and page-chrome state to members of this fixture, so tear-down has to untie them
 * before those members go. A dialog passes through onDialog, which records its text and then gives
 * it to a queued step or closes it. Steps are therefore queued before the action that opens their
 * dialog, and the records are compared afterwards.
 */
#pragma once

#include "api/service_test_fixture.h"
#include "app/auth/local_security_service.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/services/app_route_observer.h"
#include "app/shell/app_top_actions.h"
#include "app/services/navigator.h"
#include "support/screenshot.h"
#include "support/wait.h"
#include "tests/support/biometrics.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

#include <functional>

namespace pelvora::test {

// What a dialog showed, without direction isolates.
struct SeenDialog {
    QString name;
    QString title;
    QString message;
};

// The wallet screens in a window with the application's navigator, against the fake service.
// Every dialog is recorded and answered: by the next step queued for its name, else acknowledged.
class WalletScreenTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        ConnectivityService::instance().resetForTesting();
        AlertHost::resetForTesting();
        server->on("GET", "/notifications/summary", FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
        server->on("GET", "/health", FakeResponse::json(Json::object()));
        AppAlertService::setNavigator(&navigator);
        // The hook captures this fixture, so it must be cleared in TearDown; a dialog shown later
        // would reach a destroyed object.
        AlertHost::setTestHook({[this](QDialog* dialog) { onDialog(dialog); }, {}});
        AppRouteObserver::instance().attach(&navigator);
        PageScaffold::setShellChrome(
            {[](QWidget* bar) -> QList<QWidget*> { return {new AppNotificationAction(bar), new QuickLogoutAction(bar)}; }, {}});
        window.resize(1100, 860);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&navigator);
        setInterfaceLanguage(&window, QStringLiteral("en"));
    }

    void TearDown() override
    {
        // Undoes addWidget(), which had made the navigator a child of the window.
        window.layout()->removeWidget(&navigator);
        navigator.setParent(nullptr);
        // Ends on an empty stack or on a pop() that returns false, so a page that will not leave
        // cannot hang the tear-down.
        while (navigator.depth() > 0 && navigator.pop()) {
        }
        AppRouteObserver::instance().resetForTesting();
        AlertHost::clearTestHook();
        AppAlertService::setNavigator(nullptr);
        PageScaffold::setShellChrome({});
        drainEvents();
        ServiceTest::TearDown();
    }

    // Confirmations pass by biometrics.
    void approveConfirmations()
    {
        test::turnOnBiometrics(fakes);
    }

    // Steps for one name run in the order queued, each once: with two queued, the third dialog of
    // that name gets the default answer.
    void when(const QString& dialogName, std::function<void(QDialog*)> step) { steps[dialogName].append(std::move(step)); }

    void onDialog(QDialog* dialog)
    {
        SeenDialog seen{dialog->objectName(), {}, {}};
        // If both labels exist the later name wins, so dialogTitle overrides alertTitle; with
        // neither the title stays empty.
        for (const char* name : {"alertTitle", "dialogTitle"})
            if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name)))
                seen.title = stripIsolates(label->text());
        for (const char* name : {"alertMessage", "dialogText"})
            if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name)))
                seen.message = stripIsolates(label->text());
        dialogs.append(seen);
        QList<std::function<void(QDialog*)>>& queue = steps[dialog->objectName()];
        if (!queue.isEmpty()) {
            // The step leaves the queue before it runs, so a step that opens another dialog of the
            // same name meets the next step, not itself.
            queue.takeFirst()(dialog);
            return;
        }
        if (auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton")))
            button->click();
        else
            dialog->reject();
    }

    // A missing button fails the test but returns from this helper only; the caller carries on.
    static void click(QWidget* parent, const char* name)
    {
        auto* button = parent->findChild<QAbstractButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        button->click();
    }

    // The page on top, when it is of type T.
    template <typename T>
    T* top() const
    {
        // The page may itself be a T or merely contain one; null when there is no page or no T in
        // it.
        QWidget* page = navigator.currentPage();
        if (auto* own = qobject_cast<T*>(page))
            return own;
        return page ? page->findChild<T*>() : nullptr;
    }

    template <typename T>
    T* waitForTop()
    {
        // Null after a timeout, with the failure already recorded, so callers assert on the result
        // before using it.
        T* found = nullptr;
        EXPECT_TRUE(waitUntil([&] { return (found = top<T>()) != nullptr; }));
        return found;
    }

    // Declared before the navigator and so destroyed after it; the other way round, the window
    // could delete a child that is a plain member.
    QWidget window;
    Navigator navigator;
    QList<SeenDialog> dialogs;
    QHash<QString, QList<std::function<void(QDialog*)>>> steps;
};

} // namespace pelvora::test

#pragma once

#include "api/service_test_fixture.h"
#include "app/base/clock.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/shell/app_top_actions.h"
#include "app/services/navigator.h"
#include "app/shell/route_table.h"
#include "app/shell/sidebar/app_sidebar.h"
#include "support/held_answer.h"
#include "support/language_check.h"
#include "support/layout_check.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

#include <functional>
#include <future>

namespace pelvora::test {

// Types `text` into the rejection-reason dialog and confirms it.
inline bool confirmReason(QDialog* dialog, const QString& text)
{
    auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"));
    auto* confirm = dialog->findChild<QAbstractButton*>(QStringLiteral("confirmButton"));
    if (!field || !confirm)
        return false;
    field->setPlainText(text);
    confirm->click();
    return true;
}

// One dialog as the test saw it open.
struct SeenDialog {
    QString name;
    QString title;
    QString message;
};

// The administration screens inside a navigator in a window, with the shell's top actions and
// side menu, against the fake service. A route of the table builds its screen; any other name is
// a labelled page. Dialogs are recorded and answered by `answer` (else acknowledged or closed).
class AdminScreenTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        // Answers are held back on purpose here: the calls with a time limit (a code request)
        // must not give up on a held answer on a busy machine.
        TimeLimits::setScaleForTesting(1.0);
        ConnectivityService::instance().resetForTesting();
        AppSidebar::resetRefreshClockForTesting();
        server->on("GET", "/notifications/summary", FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
        navigator.setRouteFactory([](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (const RouteDefinition* route = RouteTable::find(name))
                return route->build(arguments);
            auto* page = new PageScaffold;
            page->setObjectName(QStringLiteral("screen:") + name);
            page->setTitle(name);
            return page;
        });
        AppAlertService::setNavigator(&navigator);
        AlertHost::setTestHook({[this](QDialog* dialog) { onDialog(dialog); },
                                      [this](const AlertHost::SnackRecord& snack) { snacks.append(snack.text); }});
        PageScaffold::setShellChrome(
            {[](QWidget* bar) -> QList<QWidget*> { return {new AppNotificationAction(bar), new QuickLogoutAction(bar)}; },
             [](QWidget* page, const QString& route) -> QWidget* { return AppSidebar::drawerFor(page, route); }});
        window.resize(1280, 900);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(&navigator, 1);
    }

    void TearDown() override
    {
        answer = nullptr;
        while (navigator.depth() > 0 && navigator.pop()) {
        }
        navigator.setParent(nullptr);
        drainEvents();
        AlertHost::clearTestHook();
        AppAlertService::setNavigator(nullptr);
        PageScaffold::setShellChrome({});
        ServiceTest::TearDown();
    }

    void onDialog(QDialog* dialog)
    {
        SeenDialog seen{dialog->objectName(), {}, {}};
        if (auto* title = dialog->findChild<QLabel*>(QStringLiteral("alertTitle")))
            seen.title = stripIsolates(title->text());
        else if (auto* heading = dialog->findChild<QLabel*>(QStringLiteral("dialogTitle")))
            seen.title = heading->text();
        if (auto* message = dialog->findChild<QLabel*>(QStringLiteral("alertMessage")))
            seen.message = stripIsolates(message->text()); // the dialog isolates Latin runs
        dialogs.append(seen);
        if (answer && answer(dialog))
            return;
        if (auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton"))) {
            button->click();
            return;
        }
        dialog->reject();
    }

    // Opens `route` for a signed-in `user` and returns the screen of type T inside its page.
    template <typename T>
    T* open(const QString& route, const Json& user)
    {
        signIn(QStringLiteral("t1"), user);
        window.show();
        // A page popped just before may still be leaving.
        const QPointer<QWidget> before = navigator.currentPage();
        navigator.push(route);
        T* screen = nullptr;
        EXPECT_TRUE(waitUntil([&] {
            QWidget* page = navigator.currentPage();
            if (page && page == before)
                return false;
            screen = page ? (qobject_cast<T*>(page) ? qobject_cast<T*>(page) : page->findChild<T*>()) : nullptr;
            return screen != nullptr;
        }));
        return screen;
    }

    void screenshot(const QString& name, QSize size) { saveCheckedScreenshot(&window, name, size); }

    static void click(QWidget* widget)
    {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    QStringList dialogTitles() const
    {
        QStringList titles;
        for (const SeenDialog& seen : dialogs)
            titles.append(seen.title);
        return titles;
    }

    QWidget window;
    Navigator navigator;
    std::function<bool(QDialog*)> answer;
    QList<SeenDialog> dialogs;
    QStringList snacks;
};

// For the pages that follow a change of language: the side menu asks for the user again once a
// minute by the clock, held still here so a slow run sends nothing during the switches that the
// pages did not send; the language is put back afterwards.
class AdminLanguageTest : public AdminScreenTest {
protected:
    void SetUp() override
    {
        AdminScreenTest::SetUp();
        Clock::set(TimePoint(std::chrono::seconds(1'700'000'000)));
    }
    void TearDown() override
    {
        useLanguage("ar");
        AdminScreenTest::TearDown();
    }
};

} // namespace pelvora::test

#pragma once

// The service suite with a window holding the navigator and the sign-in routes, short time limits,
// and the dialogs answered by a script the test writes.

#include "app/api/http_client.h"
#include "app/api/time_limits.h"
#include "app/auth/local_security_service.h"
#include "app/signin/otp_support.h"
#include "app/services/offline_session_service.h"
#include "app/core/app_localizer.h"
#include "app/services/contact_info_service.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/navigator.h"

#include "support/held_answer.h"
#include "support/screenshot.h"
#include "support/service_suite.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>

namespace pelvora::test {

inline QString arText(const QString& key) { return AppLocalizer(QLocale(QLocale::Arabic)).tr(key); }
inline QString arText(const QString& key, const TextParams& params)
{
    return AppLocalizer(QLocale(QLocale::Arabic)).tr(key, params);
}

// What a dialog showed when it opened.
struct ShownDialog {
    QString name;
    QString title;
    QString message;
};

class ScreenTest : public ServiceSuite {
protected:
    void SetUp() override
    {
        ServiceSuite::SetUp();
        resetLocalSecurityStateForTests();
        // A listener that an earlier test of the same program left on the notifier (a lambda
        // without a context object) must not hear this test's changes.
        QObject::disconnect(&LocalSecurityService::notifier(), &LocalSecurityNotifier::securityStateVersionChanged,
                            nullptr, nullptr);
        ContactInfoService::resetForTesting();
        ApiService::replaceCachedAuthSettings(std::nullopt);
        OfflineSessionService::setOfflineMode(false);
        RealtimeNotificationService::resetForTesting();
        TimeLimits::setScaleForTesting(0.02);
        Clock::set(TimePoint(std::chrono::seconds(1'700'000'000)));
        server->on("GET", "/app/auth-settings", FakeResponse::json({{"auth", {{"registrationEnabled", true}}}}));
        server->on("GET", "/app/contact-info", FakeResponse::json({{"contact", Json::object()}}));
        server->on("POST", "/auth/register/pending", FakeResponse::json({{"hasPendingRegistration", false}}));

        window = std::make_unique<QWidget>();
        setInterfaceLanguage(window.get(), language);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        navigator = new Navigator(window.get());
        layout->addWidget(navigator);
        navigator->setRouteFactory([this](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (routes)
                if (QWidget* page = routes(name, arguments))
                    return page;
            // Routes of other subsystems: a named placeholder.
            auto* page = new QLabel(name);
            page->setObjectName(name);
            return page;
        });
        AppAlertService::setNavigator(navigator);
        AlertHost::setTestHook({[this](QDialog* dialog) { onDialog(dialog); }, {}});
        window->resize(1000, 760);
        window->show();
    }

    void TearDown() override
    {
        AlertHost::clearTestHook();
        AppAlertService::setNavigator(nullptr);
        window.reset();
        drainEvents();
        resetLocalSecurityStateForTests();
        OfflineSessionService::setOfflineMode(false);
        // Work the test left running ends under its short limits.
        ServiceSuite::TearDown();
        TimeLimits::setScaleForTesting(1.0);
    }

    // ---- Dialogs ----
    using DialogStep = std::function<void(QDialog*)>;

    void onDialog(QDialog* dialog)
    {
        ShownDialog shown{dialog->objectName(), {}, {}};
        for (const char* name : {"alertTitle", "dialogTitle", "pageTitle"})
            if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name)); label && shown.title.isEmpty())
                shown.title = label->text();
        for (const char* name : {"alertMessage", "dialogText", "infoLine"})
            if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name)); label && shown.message.isEmpty())
                shown.message = label->text();
        // Alerts isolate codes and names inside Arabic text; the tests compare the words.
        for (QString* text : {&shown.title, &shown.message})
            text->remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]")));
        dialogs.append(shown);
        if (!steps.isEmpty())
            steps.takeFirst()(dialog);
        else if (auto* acknowledge = dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton")))
            // Alerts nobody scripted are read and closed.
            click(acknowledge);
    }

    static void click(QWidget* widget)
    {
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }
    static void pressButton(QDialog* dialog, const QString& name)
    {
        auto* button = dialog->findChild<QAbstractButton*>(name);
        ASSERT_TRUE(button) << qPrintable(name);
        click(button);
    }
    // A step that presses the named button as soon as the dialog is open.
    static DialogStep press(const QString& name)
    {
        return [name](QDialog* dialog) { pressButton(dialog, name); };
    }
    // A step that types into the named field of the dialog, then presses the named button.
    static DialogStep type(const QString& field, const QString& text, const QString& button)
    {
        return [field, text, button](QDialog* dialog) {
            auto* edit = dialog->findChild<QWidget*>(field)->findChild<QLineEdit*>();
            ASSERT_TRUE(edit) << qPrintable(field);
            edit->setText(text);
            pressButton(dialog, button);
        };
    }
    // Lets the event loop run until the condition holds; a test failure when it never does.
    static void waitUntil(const std::function<bool()>& condition)
    {
        EXPECT_TRUE(test::waitUntil(condition)) << "condition not reached";
    }
    void expectDialogs(int count)
    {
        EXPECT_TRUE(test::waitUntil([&] { return dialogs.size() >= count; })) << "dialogs shown: " << dialogs.size();
    }

    // Lets a held answer go, waits until the client has received it, then lets what follows at
    // once run: whoever waited for it has resumed by then.
    static void deliver(HeldAnswer& held, const QString& path)
    {
        EXPECT_TRUE(held.deliver(path)) << qPrintable(path);
        drainEvents();
    }
    // Waits until the page is deleted (a navigation removes pages later).
    static bool waitUntilGone(const QPointer<QWidget>& page)
    {
        return test::waitUntil([&] { return page.isNull(); });
    }

    // ---- Screens ----
    QWidget* open(const QString& route, const QVariantMap& arguments = {})
    {
        EXPECT_TRUE(navigator->push(route, arguments));
        drainEvents();
        return navigator->currentPage();
    }
    bool waitForRoute(const QString& route)
    {
        return test::waitUntil([&] { return navigator->currentRouteName() == route; });
    }
    template <typename T = QWidget>
    T* find(const QString& name) const
    {
        QWidget* page = navigator->currentPage();
        return page ? page->findChild<T*>(name) : nullptr;
    }
    QLineEdit* field(const QString& name) const
    {
        QWidget* holder = find(name);
        return holder ? holder->findChild<QLineEdit*>() : nullptr;
    }

    // A stored session, as a sign-in leaves it.
    void signIn(Json user = Json{{"id", 7}, {"username", "sam"}, {"whatsapp", "970599123456"}}) { signInAs(std::move(user)); }

    // The real screens behind route names; set before SetUp runs (the rest open placeholders).
    std::function<QWidget*(const QString&, const QVariantMap&)> routes;
    QString language = QStringLiteral("ar");
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    QList<DialogStep> steps;
    QList<ShownDialog> dialogs;
};

} // namespace pelvora::test

// The balance screen in the composed program while the service fails its loads: the first failure
// is told in a dialog that Escape closes, the reload that follows and every later one is told in
// the page with a retry, in the language shown, and the user can leave the page all the while.
#include "app/auth/session_store.h"
#include "app/core/alert_host.h"
#include "app/core/bidi_text.h"
#include "app/wallet/balance_screen.h"

#include "shell/composed_app.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QTest>

namespace pelvora::test {
namespace {

class BalanceFailuresTest : public ComposedAppTest {
protected:
    void TearDown() override
    {
        AlertHost::clearTestHook();
        useLanguage("ar");
        ComposedAppTest::TearDown();
    }

    QList<QPointer<QDialog>> opened;
};

TEST_F(BalanceFailuresTest, ASecondFailedLoadIsShownInThePageAndThePageCanBeLeft)
{
    onboardingSeen();
    signIn(user(broadRights(), Json{{"role", "admin"}, {"fullName", "Rami Haddad"}}));
    await(SessionStore::token());
    setPin(true);
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", Json{{"unreadCount", 0}}}}));
    service.on("GET", QStringLiteral("/app/topup-request-settings"), FakeResponse::json(Json{{"topupRequest", {{"enabled", true}}}}));
    // A failure with no words of its own: the program words it, in the language shown.
    service.on("GET", QStringLiteral("/balance/me"), FakeResponse::empty(500));
    AlertHost::setTestHook({[this](QDialog* dialog) { opened.append(dialog); }, {}});
    useLanguage("ar");
    Navigator* nav = startApplication();
    ASSERT_TRUE(nav);
    const QString under = nav->currentRouteName();
    QPointer<BalanceScreen> screen = open<BalanceScreen>(BalanceScreen::routeName, {}, true);
    ASSERT_TRUE(screen);

    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1 && opened[0] && opened[0]->isVisible(); })) << "the first failure's dialog";
    QPointer<QDialog> dialog = opened[0];
    QWidget* keyboard = QApplication::focusWidget();
    ASSERT_TRUE(keyboard && dialog->isAncestorOf(keyboard)) << "the dialog holds the keyboard";
    QTest::keyClick(keyboard, Qt::Key_Escape);
    ASSERT_TRUE(waitUntil([&] { return !dialog || !dialog->isVisible(); })) << "Escape closes the error dialog";

    // Closing it loaded again, which failed again: told in the page, not in a second dialog.
    const auto failureText = [&]() -> QString {
        auto* message = screen ? screen->findChild<QLabel*>(QStringLiteral("balanceLoadFailureMessage")) : nullptr;
        return message && message->isVisible() ? stripIsolates(message->text()) : QString();
    };
    ASSERT_TRUE(waitUntil([&] { return !failureText().isEmpty(); })) << "the page shows the failure";
    EXPECT_EQ(service.requestsTo("GET", QStringLiteral("/balance/me")).size(), 2);
    EXPECT_EQ(failureText(), tableText(false, QStringLiteral("services_api_service.001")));
    saveScreenshot(root.get(), QStringLiteral("balance_load_failure_ar"));
    ASSERT_TRUE(switchLanguage("en"));
    EXPECT_TRUE(waitUntil([&] { return failureText() == tableText(true, QStringLiteral("services_api_service.001")); }))
        << "the failure is worded in the language shown: " << failureText().toStdString();
    saveScreenshot(root.get(), QStringLiteral("balance_load_failure_en"));

    // A retry that fails again stays in the page.
    auto* retry = screen->findChild<QAbstractButton*>(QStringLiteral("balanceRetry"));
    ASSERT_TRUE(retry && retry->isVisible());
    QTest::mouseClick(retry, Qt::LeftButton, {}, retry->rect().center());
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("GET", QStringLiteral("/balance/me")).size() == 3 && !screen->isRefreshing(); }));
    ASSERT_TRUE(waitUntil([&] { return !failureText().isEmpty(); }));
    EXPECT_EQ(opened.size(), 1) << "no dialog after the first";

    // Nothing covers the way back.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : screen.data(), Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return nav->currentRouteName() == under; })) << "Escape leaves the page";
}

} // namespace
} // namespace pelvora::test

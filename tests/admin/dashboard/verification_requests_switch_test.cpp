// A verification request's details, opened over the queue in the program as it is composed: after a
// change of language its Download, Reject and Approve still reach the queue that opened it, each
// request is sent once, and each result is told in the language shown when it comes.
#include "app/admin/dashboard/admin_verification_requests_screen.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_button.h"

#include "shell/composed_app.h"
#include "support/held_answer.h"

#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::HeldAnswer;
using test::waitUntil;

class VerificationRequestsSwitchTest : public test::ComposedAppTest {
protected:
    void TearDown() override
    {
        // The hook holds references to variables of the test's body, which are gone by now, so it
        // is removed before the rest is taken down. The language is put back for the tests that
        // follow.
        AlertHost::clearTestHook();
        test::useLanguage("ar");
        ComposedAppTest::TearDown();
    }
    qsizetype sent(const char* method, const char* path) const { return service.requestsTo(method, QLatin1String(path)).size(); }
    // Builds the full translation key from its number: "002" gives the key that ends in ".002".
    static QString text(const char* number)
    {
        return QStringLiteral("screens_admin_verification_requests_screen.") + QLatin1String(number);
    }
};

TEST_F(VerificationRequestsSwitchTest, TheDetailsActionsWorkAfterASwitchInTheNewLanguage)
{
    QStringList titles;
    AlertHost::setTestHook({[&](QDialog* dialog) {
                                // The form for the reason is filled in and confirmed without being
                                // recorded. `titles` therefore counts results: 1 after the
                                // download, 2 after the rejection, 3 after the approval.
                                if (auto* reason = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"))) {
                                    reason->setPlainText(QStringLiteral("Blurred photo"));
                                    dialog->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click();
                                    return;
                                }
                                const auto* title = dialog->findChild<QLabel*>(QStringLiteral("alertTitle"));
                                // Isolates are marks for mixed text direction; they are removed so
                                // that titles compare as plain text. A dialog without a title is
                                // recorded by its object name, which makes an unexpected one show
                                // up in the count.
                                titles.append(title ? stripIsolates(title->text()) : dialog->objectName());
                                if (auto* button = dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton")))
                                    button->click();
                                else
                                    dialog->reject();
                            },
                            {}});
    const Json request{{"id", 7}, {"user", {{"fullName", "Huda Nasser"}, {"username", "huda"}}}, {"nationalId", "401"}};
    service.on("GET", QStringLiteral("/admin/verifications/pending"), FakeResponse::json(Json{{"requests", {request}}}));
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
    service.on("GET", QStringLiteral("/admin/verifications/7/files/identity"), FakeResponse::bytes("png-bytes", "image/png"));
    // The rejection is set to fail, so the details stay open and the same page can be used for the
    // approval.
    service.on("POST", QStringLiteral("/admin/verifications/7/reject"), FakeResponse::json(Json{{"message", "Locked"}}, 422));
    // Onboarding, session, PIN and language are all arranged before startApplication(), so that
    // the program comes up with them in place.
    onboardingSeen();
    signIn(user(Json{{"canManageUsers", true}}, Json{{"role", "admin"}, {"fullName", "Rami Haddad"}}));
    test::await(SessionStore::token());
    setPin(true);
    test::useLanguage("ar");
    ASSERT_TRUE(startApplication());
    // QPointers here and for the details let the test tell surviving widgets from replaced ones
    // after the switches.
    QPointer<AdminVerificationRequestsScreen> queue = open<AdminVerificationRequestsScreen>(AdminVerificationRequestsScreen::routeName);
    ASSERT_TRUE(queue);
    QWidget* card = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        card = !queue->isLoading() ? queue->findChild<QWidget*>(QStringLiteral("verificationCard")) : nullptr;
        return card && card->isVisible();
    }));
    test::drainEvents();
    QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
    ASSERT_TRUE(waitUntil([&] { return navigator()->currentPage() && navigator()->currentPage()->objectName() == "verificationDetails"; }));
    QPointer<QWidget> details = navigator()->currentPage();
    // Taken once the details are open, so the later comparison sees loads caused by the switches
    // and no others.
    const qsizetype listLoads = sent("GET", "/admin/verifications/pending");
    // An odd number of switches, ending in English, which is why the titles of the first two
    // results are expected as English texts.
    ASSERT_TRUE(switchLanguage("en"));
    ASSERT_TRUE(switchLanguage("ar"));
    ASSERT_TRUE(switchLanguage("en"));
    // Stops the test if either widget is gone, since the presses below go through both.
    ASSERT_TRUE(queue && details) << "the same queue and details";
    EXPECT_EQ(root->findChild<AdminVerificationRequestsScreen*>(), queue.data());
    EXPECT_EQ(navigator()->currentPage(), details.data());
    EXPECT_EQ(sent("GET", "/admin/verifications/pending"), listLoads) << "the queue is not loaded again";
    // The button is looked up by name at each press, so a button that a switch replaced within the
    // page is still found. A failed ASSERT leaves this lambda, not the whole test.
    const auto press = [&](const char* name) {
        auto* button = details->findChild<PelveraButton*>(QLatin1String(name));
        ASSERT_TRUE(button) << name;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    };

    press("download:identity");
    ASSERT_TRUE(waitUntil([&] { return titles.size() == 1; })) << "the download ended";
    // A click handler connected once more at each switch would send several requests for one
    // press; exactly one is allowed.
    EXPECT_EQ(sent("GET", "/admin/verifications/7/files/identity"), 1);
    EXPECT_EQ(titles.last(), QStringLiteral("File ready"));

    press("rejectVerification");
    // The title comes from the alert and busyId() from the queue; both must be settled before the
    // page is examined and the approval is pressed.
    ASSERT_TRUE(waitUntil([&] { return titles.size() == 2 && !queue->busyId(); })) << "the rejection ended";
    EXPECT_EQ(sent("POST", "/admin/verifications/7/reject"), 1);
    EXPECT_EQ(titles.last(), QStringLiteral("Could not reject verification"));
    EXPECT_EQ(navigator()->currentPage(), details.data()) << "a failed decision keeps the details open";

    // Approved while the language changes back to Arabic: the result is told in Arabic.
    HeldAnswer held(FakeResponse::json(Json::object()));
    service.on("POST", QStringLiteral("/admin/verifications/7/approve"), held.handler());
    press("approveVerification");
    // Waits until the request has reached the service, so that the switch certainly falls between
    // the request and its answer.
    ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
    ASSERT_TRUE(switchLanguage("ar"));
    held.release();
    ASSERT_TRUE(waitUntil([&] { return titles.size() == 3; })) << "the approval ended";
    EXPECT_EQ(sent("POST", "/admin/verifications/7/approve"), 1);
    // The expected title is looked up after the switch, so it is in the language now shown.
    EXPECT_EQ(titles.last(), loc(queue).tr(text("002")));
    // Guards the check above: if the lookup itself still gave English, both sides would match and
    // the mistake would go unseen.
    EXPECT_NE(titles.last(), QStringLiteral("Verification approved"));
    // The page closes after the result has been told, so the route is waited for. The details have
    // no route of their own, and the queue's name shows that they are gone.
    EXPECT_TRUE(waitUntil([&] { return navigator()->currentRouteName() == AdminVerificationRequestsScreen::routeName; }))
        << "the details close after the decision";
}

} // namespace
} // namespace pelvora

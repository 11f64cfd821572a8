/*
 * Drives the real settings screen against a scripted service and checks what it shows, sends and
 * stores. A test signs in or leaves a bare token, registers the service's answers, opens the
 * screen through the fixture, which waits for its first load, and then clicks or starts an action.
 * Dialogs are answered by the steps set beforehand and counted over the whole test, so steps and
 * answers have to be in place before the action that meets them.
 */
#include "account_fixture.h"

#include "app/auth/local_security_service.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/split_row.h"
#include "app/services/error_hooks.h"

#include <QTabWidget>
#include <QToolButton>

namespace pelvora::test {
namespace {

using View = AccountSettingsScreen::View;

class AccountSettingsScreenTest : public AccountScreenTest {
protected:
    AccountSettingsScreen* openScreen()
    {
        auto* screen = qobject_cast<AccountSettingsScreen*>(open(AccountSettingsScreen::routeName));
        EXPECT_TRUE(screen);
        // Callers read view() and the fields at once, so the first load has to be over; before
        // that the page has not yet settled on a view.
        waitUntil([screen] { return screen->completedLoads() > 0; });
        return screen;
    }

    static DialogStep typePin(QString first, QString second)
    {
        // The strings are captured by value because the step runs later, when the dialog opens,
        // after typePin has returned.
        return [first, second](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("newPin"))->setText(first);
            dialog->findChild<QLineEdit*>(QStringLiteral("confirmPin"))->setText(second);
            pressButton(dialog, QStringLiteral("confirmButton"));
        };
    }
};

TEST_F(AccountSettingsScreenTest, ApprovedProfileLeavesOnlyListedFieldsEditableAndSendsTheUsernameNormalised)
{
    // Approval locks the profile except for the names in editableProfileFields. The user here has
    // no email or birthDate, and those fields are expected to be locked as well: being empty does
    // not open them.
    signIn(Json{{"id", 7}, {"username", "sam"}, {"fullName", "Sami Odeh"}, {"whatsapp", "970599123456"},
                {"transferVerificationStatus", "approved"}, {"editableProfileFields", {"username"}}});
    server->on("PUT", "/auth/profile", FakeResponse::json({{"user", {{"id", 7}, {"username", "sami.store"}}}}));
    AccountSettingsScreen* screen = openScreen();
    ASSERT_EQ(screen->view(), View::Tabs);
    EXPECT_TRUE(find(QStringLiteral("username"))->isEnabled());
    for (const char* locked : {"fullName", "email", "whatsapp", "birthDate"})
        EXPECT_FALSE(find(QString::fromLatin1(locked))->isEnabled()) << locked;
    EXPECT_TRUE(find(QStringLiteral("completionNotice"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("lockedNotice"))->isVisible());
    // The stored digits 970599123456 are shown with a plus sign and a space after 970; the user's
    // data holds the plain digits.
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("whatsapp"))->text(), QStringLiteral("+970 599123456"));
    shoot(QStringLiteral("account_settings_profile"));

    find<QLineEdit>(QStringLiteral("username"))->setText(QStringLiteral("  Sami.Store "));
    click(find(QStringLiteral("saveButton")));
    // The result dialog marks the end of the save, so the request can be counted after it.
    expectDialogs(1);
    const QList<FakeRequest> puts = server->requestsTo("PUT", "/auth/profile");
    ASSERT_EQ(puts.size(), 1);
    // Trimming and lower-casing apply to what is sent: "  Sami.Store " leaves as "sami.store",
    // while the line edit is expected to keep the raw text, as checked below.
    EXPECT_EQ(puts[0].json()["username"], "sami.store");
    EXPECT_EQ(puts[0].json()["fullName"], "Sami Odeh");
    // Locked fields are not treated alike in the body: fullName still goes along with its stored
    // value, whatsapp is left out.
    EXPECT_FALSE(puts[0].json().contains("whatsapp"));
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("username"))->text(), QStringLiteral("  Sami.Store "));
    EXPECT_EQ(dialogs[0].title, arText(QStringLiteral("screens_account_settings_screen.001")));
}

TEST_F(AccountSettingsScreenTest, WithoutAUserTheScreenOffersRecoveryOrSignIn)
{
    AccountSettingsScreen* screen = openScreen();
    EXPECT_EQ(screen->view(), View::SignIn);
    click(find(QStringLiteral("signInButton")));
    EXPECT_TRUE(waitForRoute(QStringLiteral("/login")));
    // A depth of 1 shows that the sign-in page took the place of this screen, so there is no way
    // back to a page without a user.
    EXPECT_EQ(navigator->depth(), 1);

    // A stored token whose user cannot be read: the session stays and Retry is offered.
    fakes.secureStorage->entries.insert(SessionStore::kTokenKey, QStringLiteral("token-1"));
    server->on("GET", "/auth/me", FakeResponse::json({{"message", "down"}}, 503));
    screen = openScreen();
    EXPECT_EQ(screen->view(), View::SessionRecovery);
    EXPECT_TRUE(find(QStringLiteral("retryButton"))->isVisible());
}

TEST_F(AccountSettingsScreenTest, ShellChromeShowsOnlyWhileAUserIsHeld)
{
    // The chrome is static state shared by the pages of the whole process, so the old value is
    // kept here and put back at the end; otherwise the bell and drawer would show up in later
    // tests.
    const PageScaffold::ShellChrome before = PageScaffold::shellChrome();
    PageScaffold::ShellChrome chrome;
    chrome.appBarActions = [](QWidget* bar) {
        auto* bell = new QToolButton(bar);
        bell->setObjectName(QStringLiteral("bell"));
        return QList<QWidget*>{bell};
    };
    chrome.drawer = [](QWidget* page, const QString&) { return new QWidget(page); };
    PageScaffold::setShellChrome(chrome);

    fakes.secureStorage->entries.insert(SessionStore::kTokenKey, QStringLiteral("token-1"));
    server->on("GET", "/auth/me", FakeResponse::json({{"message", "down"}}, 503));
    AccountSettingsScreen* screen = openScreen();
    ASSERT_EQ(screen->view(), View::SessionRecovery);
    // The page title follows the view as well: in recovery it speaks of restoring the session.
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("pageTitle"))->text(), QStringLiteral("استعادة الجلسة"));
    EXPECT_FALSE(find(QStringLiteral("bell"))->isVisible());
    EXPECT_FALSE(find(QStringLiteral("drawerButton"))->isVisible());

    // Registering the same method and path again replaces the 503, so the retry gets a user and
    // the same screen object moves from SessionRecovery to Tabs without being opened anew.
    server->on("GET", "/auth/me", FakeResponse::json({{"user", {{"id", 7}, {"username", "sam"}}}}));
    click(find(QStringLiteral("retryButton")));
    waitUntil([screen] { return screen->view() == View::Tabs; });
    EXPECT_TRUE(find(QStringLiteral("bell"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("drawerButton"))->isVisible());
    PageScaffold::setShellChrome(before);
}

TEST_F(AccountSettingsScreenTest, CardsAndTilesStandSideBySideOnlyWhenWideEnough)
{
    signIn(Json{{"id", 7}, {"username", "sam"}});
    AccountSettingsScreen* screen = openScreen();
    ASSERT_EQ(screen->view(), View::Tabs);
    auto* cards = find<SplitRow>(QStringLiteral("profileCards"));
    auto* tiles = find<SplitRow>(QStringLiteral("protectionTiles"));
    // Each row gives a window width and the two layouts expected at it. At 759 the window is one
    // short of 760, so the cards stack while the panel still has its 680; at 700 the panel,
    // narrower than the window, is under 680 and the tiles stack too.
    struct Case {
        int windowWidth;
        bool cardsBeside;
        bool tilesBeside;
    };
    // The cards follow the window (760); the tiles follow their panel (680), which is narrower.
    for (const Case& step : {Case{1000, true, true}, Case{760, true, true}, Case{759, false, true}, Case{700, false, false}}) {
        window->resize(step.windowWidth, 760);
        find<QTabWidget>(QStringLiteral("tabs"))->setCurrentIndex(2);
        // Layout follows the resize through events, so the expected state is polled for. If it
        // never comes, the checks below name the row that differs and its width.
        waitUntil([&] { return tiles->isSideBySide() == step.tilesBeside && cards->isSideBySide() == step.cardsBeside; });
        EXPECT_EQ(cards->isSideBySide(), step.cardsBeside) << step.windowWidth;
        EXPECT_EQ(tiles->isSideBySide(), step.tilesBeside) << step.windowWidth;
    }
}

TEST_F(AccountSettingsScreenTest, PinIsSetWithoutConfirmationForAnAccountWithoutPhoneAndKeptOnlyOnceAccepted)
{
    signIn(Json{{"id", 7}, {"username", "sam"}});
    // The list is used up in order: the first PIN that reaches the service gets the 422, the
    // second gets the user.
    server->on("POST", "/auth/security-pin", QList<FakeResponse>{FakeResponse::json({{"message", "رفض الخادم"}}, 422),
                                                                  FakeResponse::json({{"user", {{"id", 7}, {"username", "sam"}}}})});
    AccountSettingsScreen* screen = openScreen();

    // A mismatch keeps the dialog open with its error; the service refuses the first PIN.
    steps = {[](QDialog* dialog) {
                 // Both entries are the same here, so the error comes from the length: three
                 // digits where four are asked for.
                 dialog->findChild<QLineEdit*>(QStringLiteral("newPin"))->setText(QStringLiteral("123"));
                 dialog->findChild<QLineEdit*>(QStringLiteral("confirmPin"))->setText(QStringLiteral("123"));
                 pressButton(dialog, QStringLiteral("confirmButton"));
                 EXPECT_TRUE(dialog->isVisible());
                 EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("pinError"))->text(), QStringLiteral("أدخل 4 أرقام متطابقة."));
                 // typePin returns a step, called at once on the dialog that is still open. The
                 // corrected entry therefore adds no dialog to the count.
                 typePin(QStringLiteral("1234"), QStringLiteral("1234"))(dialog);
             }};
    ErrorHooks::detach(screen->createOrChangePin());
    // Two dialogs so far: the PIN entry and the failure message. The count runs on, so the second
    // attempt brings it to four.
    expectDialogs(2);
    EXPECT_EQ(dialogs[1].title, QStringLiteral("تعذر تحديث PIN"));
    // The PIN is stored locally after the service has accepted it; storing it earlier would leave
    // the device with a PIN the account does not have.
    EXPECT_FALSE(await(LocalSecurityService::hasPin()));

    steps = {typePin(QStringLiteral("4321"), QStringLiteral("4321"))};
    ErrorHooks::detach(screen->createOrChangePin());
    expectDialogs(4);
    EXPECT_EQ(dialogs[3].title, QStringLiteral("تم تفعيل PIN"));
    EXPECT_TRUE(await(LocalSecurityService::hasPin()));
    EXPECT_TRUE(screen->hasPin());
    const QList<FakeRequest> posts = server->requestsTo("POST", "/auth/security-pin");
    // Two posts for three entries: "123" was stopped in the dialog and never sent.
    ASSERT_EQ(posts.size(), 2);
    EXPECT_EQ(posts[1].json(), Json({{"pin", "4321"}}));
}

TEST_F(AccountSettingsScreenTest, DeletionEndsOnSignInAndARefusalKeepsTheSession)
{
    signIn();
    // The first deletion is refused with 409 and the second succeeds. The dismissed question in
    // between must not use up an answer.
    server->on("DELETE", "/auth/account", QList<FakeResponse>{FakeResponse::json({{"message", "لا يمكن حذف الحساب الآن"}}, 409),
                                                               FakeResponse::json({{"ok", true}})});
    server->on("POST", "/auth/logout", FakeResponse::json(Json::object()));
    AccountSettingsScreen* screen = openScreen();
    QPointer<QWidget> page(screen);

    steps = {press(QStringLiteral("confirmButton"))};
    ErrorHooks::detach(screen->deleteAccount());
    expectDialogs(2);
    EXPECT_EQ(dialogs[1].title, arText(QStringLiteral("screens_account_settings_screen.059")));
    EXPECT_EQ(dialogs[1].message, QStringLiteral("لا يمكن حذف الحساب الآن"));
    // The message can appear before deleteAccount has run to its end. Waiting for idle lets the
    // refused attempt finish before the session is checked and the next deletion starts.
    waitUntil([screen] { return !screen->isBusy(); });
    EXPECT_TRUE(await(SessionStore::token()).has_value());
    EXPECT_EQ(navigator->currentPage(), screen);

    // Dismissing the question sends nothing.
    steps = {press(QStringLiteral("cancelButton"))};
    ErrorHooks::detach(screen->deleteAccount());
    expectDialogs(3);
    // Pending events run first, so that a request sent late would be counted too. The expected 1
    // is the refused attempt from before.
    drainEvents();
    EXPECT_EQ(server->requestsTo("DELETE", "/auth/account").size(), 1);

    steps = {press(QStringLiteral("confirmButton"))};
    ErrorHooks::detach(screen->deleteAccount());
    EXPECT_TRUE(waitForRoute(QStringLiteral("/login")));
    EXPECT_EQ(navigator->depth(), 1);
    EXPECT_FALSE(await(SessionStore::token()).has_value());
    // Deleting the account also leaves a request to skip the next local unlock.
    EXPECT_TRUE(LocalSecurityService::skipNextUnlockPending());
    // Four in all: question and refusal, the dismissed question, and the last question. The
    // successful deletion shows no dialog of its own and just moves to sign-in.
    EXPECT_EQ(dialogs.size(), 4);
}

} // namespace
} // namespace pelvora::test

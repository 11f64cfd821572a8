// The sign-in screens as the program composes them: a change of language keeps each screen the same
// object with what was typed, ticked and focused, and asks the service for nothing again; the
// forgot-password screen closes after its reset; the code step gives the keyboard back to the code.
#include "app/api/api_service.h"
#include "app/auth/local_security_service.h"
#include "app/core/alert_host.h"
#include "app/core/bidi_text.h"
#include "app/services/contact_info_service.h"
#include "app/signin/device_unlock_screen.h"
#include "app/signin/forgot_password_screen.h"
#include "app/signin/otp_support.h"
#include "app/signin/otp_verification_screen.h"

#include "shell/composed_app.h"
#include "support/held_answer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <cctype>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

// Alerts are read and closed as they open; their titles are kept.
class SignInComposedTest : public test::ComposedAppTest {
protected:
    // The hook goes in after the base set-up and the two resets, so the list of alerts covers what
    // the test itself causes.
    void SetUp() override
    {
        ComposedAppTest::SetUp();
        // What an earlier test loaded is asked again here.
        ContactInfoService::resetForTesting();
        // This call and the one above are static, so what they clear belongs to the process and
        // not to the fixture. With a value left over, a screen could skip its GET, and the test
        // that counts requests would wait in vain for the first one.
        ApiService::replaceCachedAuthSettings(std::nullopt);
        // The title is read before the button is pressed, because the press closes the dialog. A
        // dialog without an "alertTitle" label is listed under its object name, and one without an
        // "acknowledgeButton" is listed but left open. Isolate marks are stripped so that a title
        // can be compared with a plain translated string.
        AlertHost::setTestHook({[this](QDialog* dialog) {
                                    auto* title = dialog->findChild<QLabel*>(QStringLiteral("alertTitle"));
                                    alerts.append(title ? stripIsolates(title->text()) : dialog->objectName());
                                    if (auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton")))
                                        ok->click();
                                },
                                {}});
    }
    void TearDown() override
    {
        // Cleared first, because the hook captures this fixture and appends to its list; left in
        // place, it would write into a destroyed object when the next dialog opens.
        AlertHost::clearTestHook();
        ComposedAppTest::TearDown();
    }

    // Finds the line edit by the name of the widget around it, since findChild looks at
    // descendants and not at the widget it is called on. A null screen, a missing holder or a
    // holder without a line edit all give null, so the call can stand in a waitUntil condition
    // while the screen is still being built.
    static QLineEdit* lineIn(QWidget* screen, const char* holder)
    {
        QWidget* found = screen ? screen->findChild<QWidget*>(QLatin1String(holder)) : nullptr;
        return found ? found->findChild<QLineEdit*>() : nullptr;
    }

    // One entry per dialog, in the order they opened. Nothing empties it during a test, so a test
    // that repeats steps must compare with a size taken beforehand.
    QStringList alerts;
};

// ---- A change of language, screen by screen ----

enum class Session { SignedOut, SignedIn, OfflineWorkspace, Locked };

// One case of the language test: how to reach the screen, what to do on it before the switch, and
// which requests must not be repeated.
struct LanguageRow {
    const char* name;
    const char* route; // "/": the page the program starts with
    // Each value but SignedOut signs a user in and stores a PIN. OfflineWorkspace also stores a
    // workspace before the start, and Locked asks for a new unlock after it.
    Session session;
    const char* screenClass;
    const char* field = nullptr; // the holder of the line typed into; none: nothing is typed
    const char* tick = nullptr;  // a check box or tab pressed first, which stays pressed
    // With an empty list no request is counted for the row.
    QList<std::pair<QByteArray, QString>> loads; // what the screen asks once when it opens
    QStringList fixedArabic{};                   // widgets whose texts are Arabic in both languages
};

// Must stay above the table: objects in one source file are initialised in the order they are
// defined, and the rows copy this list while the table is being built.
const QList<std::pair<QByteArray, QString>> signInLoads{{"GET", QStringLiteral("/app/auth-settings")},
                                                         {"GET", QStringLiteral("/app/contact-info")}};

// Two rows use "/security-settings" and differ in session: signed in, the settings screen itself
// is expected; locked, the unlock screen must appear in its place. The "/" row needs a field,
// because the test looks that line up without checking for null.
const LanguageRow languageRows[] = {
    {"app shell", "/", Session::SignedOut, "pelvora::AppLifecycleShell", "identifierField", nullptr, signInLoads},
    {"login", "/login", Session::SignedOut, "pelvora::LoginScreen", "passwordField", nullptr, signInLoads},
    {"offline login", "/login-offline", Session::OfflineWorkspace, "pelvora::LoginScreen", nullptr, nullptr, signInLoads},
    {"register", "/register", Session::SignedOut, "pelvora::RegisterScreen", "fullNameField", "termsBox",
     {{"GET", QStringLiteral("/app/auth-settings")}, {"POST", QStringLiteral("/auth/register/pending")}}},
    {"forgot password", "/forgot-password", Session::SignedOut, "pelvora::ForgotPasswordScreen", "nationalIdField", nullptr,
     {{"GET", QStringLiteral("/app/contact-info")}}, {QStringLiteral("heroCard")}},
    {"unlock", "/unlock", Session::SignedIn, "pelvora::DeviceUnlockScreen", "pinField", nullptr, {},
     {QStringLiteral("unlockSubtitle")}},
    {"unlock under the lock guard", "/security-settings", Session::Locked, "pelvora::DeviceUnlockScreen", "pinField",
     nullptr, {}, {QStringLiteral("unlockSubtitle")}},
    {"security settings", "/security-settings", Session::SignedIn, "pelvora::SecuritySettingsScreen", nullptr, "tab2",
     {{"GET", QStringLiteral("/auth/devices")}}},
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const LanguageRow& row, std::ostream* out) { *out << row.name; }

class SignInLanguageTest : public SignInComposedTest, public ::testing::WithParamInterface<LanguageRow> {};

// The texts of the named widgets and of everything inside them.
QStringList textsOf(QWidget* screen, const QStringList& names)
{
    // May hold a text twice, for instance when a named label is also covered by shownTexts. That
    // does no harm, as the caller only asks whether a text is contained.
    QStringList texts;
    for (const QString& name : names) {
        for (QWidget* widget : screen->findChildren<QWidget*>(name)) {
            // A named widget can be a label itself, so its own text is read as well as the texts
            // gathered from the widget.
            if (auto* label = qobject_cast<QLabel*>(widget))
                texts.append(stripIsolates(label->text()).trimmed());
            texts.append(test::shownTexts(widget));
        }
    }
    return texts;
}

TEST_P(SignInLanguageTest, TheScreenStaysWithWhatWasTypedAndReadsInTheNewLanguage)
{
    const LanguageRow& row = GetParam();
    // All state and answers are put in place before the program starts, so that the first page
    // already meets them. Each row gets the same four answers, whether or not its screen asks for
    // them.
    onboardingSeen();
    if (row.session != Session::SignedOut) {
        signIn(user(Json{{"canViewSecuritySettings", true}, {"canOfflineCardScan", true}}));
        test::await(SessionStore::token());
        setPin(true);
    }
    if (row.session == Session::OfflineWorkspace)
        storeOfflineWorkspace();
    service.on("GET", QStringLiteral("/app/auth-settings"), FakeResponse::json(Json{{"auth", {{"registrationEnabled", true}}}}));
    service.on("GET", QStringLiteral("/app/contact-info"),
               FakeResponse::json(Json{{"contact", {{"supportWhatsapp", "970599000000"}}}}));
    service.on("POST", QStringLiteral("/auth/register/pending"), FakeResponse::json(Json{{"hasPendingRegistration", false}}));
    service.on("GET", QStringLiteral("/auth/devices"),
               FakeResponse::json(Json{{"devices", Json::array({Json{{"id", 1}, {"deviceId", "8f3a2c10"},
                                                                     {"deviceName", "Front desk laptop"},
                                                                     {"isActiveDevice", true}}})}}));
    Navigator* nav = startApplication();
    ASSERT_TRUE(nav);
    // Set after the start and before the route is opened, so the guard finds the lock when
    // "/security-settings" is asked for and shows the unlock screen.
    if (row.session == Session::Locked)
        LocalSecurityService::markRelockRequired();

    // A QPointer turns null when its widget is deleted, which is how the later checks tell a kept
    // screen from one that was rebuilt.
    QPointer<QWidget> screen;
    if (QLatin1String(row.route) == QLatin1String("/")) {
        // Nothing is opened here, so the test waits for the start page to settle. The screen is
        // looked up afresh on each poll, as the current page may change until one with the field
        // is there.
        ASSERT_TRUE(waitUntil([&] { return (screen = screenOf(nav->currentPage())) && lineIn(screen, row.field); }));
    } else {
        screen = open(QString::fromLatin1(row.route));
    }
    ASSERT_TRUE(screen);
    // Compares the exact class with its namespace, so a base or derived class would not pass.
    ASSERT_STREQ(screen->metaObject()->className(), row.screenClass);
    // The same class also serves the "/unlock" row; this flag tells that the guard put it up. The
    // cast cannot give null, since the class name was checked just before.
    if (row.session == Session::Locked) {
        EXPECT_TRUE(qobject_cast<DeviceUnlockScreen*>(screen)->isGuardPresentation());
    }

    // Once the screen shows what the user works with.
    const char* shownFirst = row.tick ? row.tick : row.field;
    if (shownFirst) {
        ASSERT_TRUE(waitUntil([&] {
            QWidget* widget = screen ? screen->findChild<QWidget*>(QLatin1String(shownFirst)) : nullptr;
            return widget && widget->isVisible();
        }));
    }
    // Events still queued may replace the page, so they run before the screen is checked again and
    // used.
    test::drainEvents();
    ASSERT_TRUE(screen) << "the screen stays once shown";
    QPointer<QAbstractButton> ticked;
    // Pressed before the field is clicked, because the press may take the keyboard and the field
    // must have it last.
    if (row.tick) {
        ticked = screen->findChild<QAbstractButton*>(QLatin1String(row.tick));
        QTest::mouseClick(ticked, Qt::LeftButton);
        ASSERT_TRUE(ticked->isChecked());
    }
    QPointer<QLineEdit> edit = row.field ? lineIn(screen, row.field) : nullptr;
    // After typing, the cursor stands at 2, and the Left key moves it to 1. Setting the same text
    // again would put it back at 2, so the later check for size minus one also catches a line that
    // was refilled.
    const QString typed = QStringLiteral("12");
    if (row.field) {
        ASSERT_TRUE(edit);
        QTest::mouseClick(edit, Qt::LeftButton);
        QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Left);
        ASSERT_EQ(edit->text(), typed);
    }
    test::drainEvents();
    // In rows without a field this is whatever has the keyboard at this point, and the same widget
    // is expected after each switch.
    QPointer<QWidget> focused = QApplication::focusWidget();
    if (row.field) {
        ASSERT_EQ(focused.data(), edit.data());
    }
    // Taken while the screen is still in its first language and used in both passes of the loop as
    // the text to compare with.
    const QStringList arabicBefore = test::shownTexts(screen);
    // The counts before the switch, in the order of the row's loads. Each waits for a first
    // request and then drains the queue, so that one still on its way is not mistaken later for a
    // repeat.
    QList<qsizetype> asked;
    for (const auto& [method, path] : row.loads) {
        EXPECT_TRUE(waitUntil([&] { return service.requestsTo(method, path).size() >= 1; })) << path.toStdString();
        test::drainEvents();
        asked.append(service.requestsTo(method, path).size());
    }

    // Goes to English and back to Arabic without typing again, so the second pass also shows that
    // the first left text, cursor and focus alone.
    for (const char* to : {"en", "ar"}) {
        SCOPED_TRACE(to);
        const bool english = QLatin1String(to) == QLatin1String("en");
        ASSERT_TRUE(switchLanguage(to));
        ASSERT_TRUE(screen) << "the screen is not deleted";
        EXPECT_EQ(screenOf(nav->currentPage()), screen.data()) << "the same screen is shown";
        // Read after the switch, so the list holds what those widgets show now. In the Arabic pass
        // it is empty, because Arabic texts need no exception there.
        const QStringList fixed = english ? textsOf(screen, row.fixedArabic) : QStringList();
        QStringList wrong;
        // The list is rebuilt on each poll, since texts may change over several turns of the event
        // loop. The failure message is put together after the wait has ended, so it names the
        // texts still wrong at the last poll.
        EXPECT_TRUE(waitUntil([&] {
            wrong.clear();
            for (const QString& text : test::wrongLanguageTexts(screen, english, arabicBefore))
                if (!fixed.contains(text))
                    wrong.append(text);
            return wrong.isEmpty();
        })) << "still wrong: " << wrong.join(QStringLiteral(" | ")).toStdString();
        if (row.field) {
            ASSERT_TRUE(edit);
            EXPECT_EQ(edit->text(), typed);
            EXPECT_EQ(edit->cursorPosition(), typed.size() - 1);
        }
        EXPECT_EQ(QApplication::focusWidget(), focused.data()) << "the keyboard where it was";
        if (row.tick) {
            ASSERT_TRUE(ticked);
            EXPECT_TRUE(ticked->isChecked());
        }
        // Compared with the count before the switch, not with one: if a path stood at 1, it must
        // still stand at 1 after English and again after Arabic.
        for (qsizetype at = 0; at < row.loads.size(); ++at)
            EXPECT_EQ(service.requestsTo(row.loads[at].first, row.loads[at].second).size(), asked[at])
                << row.loads[at].second.toStdString() << " asked again";
    }
}

INSTANTIATE_TEST_SUITE_P(Routes, SignInLanguageTest, ::testing::ValuesIn(languageRows),
                         [](const ::testing::TestParamInfo<LanguageRow>& info) {
                             // GoogleTest refuses spaces in a test name, so "unlock under the lock
                             // guard" becomes "unlock_under_the_lock_guard". Two rows must not end
                             // up with the same name.
                             std::string name = info.param.name;
                             // The cast matters because isalnum is undefined for a negative char
                             // value.
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c)))
                                     c = '_';
                             return name;
                         });

// ---- A request on its way through a change of language ----

struct HeldRow {
    // One request held back during a switch: what to fill in, what to press, which answer to
    // release and which message to expect.
    const char* name;
    const char* route;
    // Needs at least one entry, as the test waits for the first without checking the list.
    QList<std::pair<const char*, QString>> lines; // filled in before the press
    const char* tick;
    const char* button;
    QByteArray method;
    QString path;
    FakeResponse answer;
    // A translation key and not the text; the test looks it up in English.
    const char* titleKey; // of the message that ends it
};

void PrintTo(const HeldRow& row, std::ostream* out) { *out << row.name; }

class SignInHeldRequestTest : public SignInComposedTest, public ::testing::WithParamInterface<HeldRow> {};

// Sent once, before the switch; its message, built when it shows, reads in the new language.
TEST_P(SignInHeldRequestTest, EndsWithItsMessageInTheNewLanguage)
{
    const HeldRow& row = GetParam();
    onboardingSeen();
    service.on("GET", QStringLiteral("/app/auth-settings"), FakeResponse::json(Json{{"auth", {{"registrationEnabled", true}}}}));
    service.on("POST", QStringLiteral("/auth/register/pending"), FakeResponse::json(Json{{"hasPendingRegistration", false}}));
    test::HeldAnswer held(row.answer);
    // Registered before the start. The handler keeps the answer back until deliver is called,
    // which fixes the order of request, switch and answer.
    service.on(row.method, row.path, held.handler());
    ASSERT_TRUE(startApplication());
    QPointer<QWidget> screen = open(QString::fromLatin1(row.route));
    ASSERT_TRUE(screen);
    // Waits for the first line to be visible and takes the remaining fields, the box and the
    // button to be there with it.
    ASSERT_TRUE(waitUntil([&] { return lineIn(screen, row.lines.first().first) && lineIn(screen, row.lines.first().first)->isVisible(); }));
    for (const auto& [holder, text] : row.lines)
        lineIn(screen, holder)->setText(text);
    if (row.tick)
        screen->findChild<QAbstractButton*>(QLatin1String(row.tick))->setChecked(true);
    QTest::mouseClick(screen->findChild<QWidget*>(QLatin1String(row.button)), Qt::LeftButton);
    // Without this wait the language could change before the request is sent, and the test would
    // no longer cover one under way.
    ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));

    ASSERT_TRUE(switchLanguage("en"));
    ASSERT_TRUE(held.deliver(row.path));
    // Translated by a localizer made for English here, apart from the one the program uses. A
    // title built in Arabic before the switch would not match it.
    const QString title = AppLocalizer(QLocale(QLocale::English)).tr(QString::fromLatin1(row.titleKey));
    EXPECT_TRUE(waitUntil([&] { return alerts.contains(title); })) << "shown: " << alerts.join(QStringLiteral(" | ")).toStdString();
    // Still one request after the answer came, so the switch did not send it again.
    EXPECT_EQ(service.requestsTo(row.method, row.path).size(), 1);
    EXPECT_TRUE(screen);
}

// Login and register are refused with 422, while the forgot-password request gets an ordinary
// answer, so both an error message and a success message are met after a switch.
INSTANTIATE_TEST_SUITE_P(
    Requests, SignInHeldRequestTest,
    ::testing::Values(HeldRow{"login", "/login", {{"identifierField", QStringLiteral("cashier")}, {"passwordField", QStringLiteral("secret")}},
                              nullptr, "signInButton", "POST", QStringLiteral("/auth/request-otp"),
                              FakeResponse::json(Json{{"message", "Wrong password"}}, 422), "screens_login_screen.002"},
                      HeldRow{"register", "/register",
                              {{"fullNameField", QStringLiteral("Sama Store")}, {"whatsappField", QStringLiteral("0599123456")}},
                              "termsBox", "submitButton", "POST", QStringLiteral("/auth/register"),
                              FakeResponse::json(Json{{"message", "Number already registered"}}, 422),
                              "screens_register_screen.008"},
                      HeldRow{"forgot password", "/forgot-password", {{"usernameField", QStringLiteral("sama")}}, nullptr,
                              "sendCodeButton", "POST", QStringLiteral("/auth/password-reset/request-otp"),
                              FakeResponse::json(Json{{"message", "sent"}}), "screens_forgot_password_screen.008"}),
    [](const ::testing::TestParamInfo<HeldRow>& info) {
        // Same replacement as for the language rows: "forgot password" becomes "forgot_password".
        std::string name = info.param.name;
        for (char& c : name)
            if (!std::isalnum(static_cast<unsigned char>(c)))
                c = '_';
        return name;
    });

// ---- The forgot-password screen ----

// In the program the screen sits inside its route's guard frames: after a reset it still closes,
// back to the sign-in screen it was opened from.
TEST_F(SignInComposedTest, ForgotPasswordClosesAfterASuccessfulReset)
{
    onboardingSeen();
    // An empty object is enough for the reset to count as successful.
    service.on("POST", QStringLiteral("/auth/password-reset/reset"), FakeResponse::json(Json::object()));
    Navigator* nav = startApplication();
    ASSERT_TRUE(nav);
    // Opened first so that there is a page underneath to go back to.
    ASSERT_TRUE(open(QStringLiteral("/login")));
    QPointer<QWidget> screen = open<ForgotPasswordScreen>(QStringLiteral("/forgot-password"), {}, true);
    ASSERT_TRUE(screen);
    // The code is filled in without asking for one first; the reset depends on the three fields
    // alone.
    lineIn(screen, "usernameField")->setText(QStringLiteral("sama"));
    lineIn(screen, "codeField")->setText(QStringLiteral("7777"));
    lineIn(screen, "newPasswordField")->setText(QStringLiteral("secret12"));
    QTest::mouseClick(screen->findChild<QWidget*>(QStringLiteral("resetButton")), Qt::LeftButton);

    // Waiting for the request before the route tells a press that sent nothing from a screen that
    // did not close.
    ASSERT_TRUE(waitUntil([&] { return service.requestsTo("POST", QStringLiteral("/auth/password-reset/reset")).size() == 1; }));
    EXPECT_TRUE(waitUntil([&] { return nav->currentRouteName() == QLatin1String("/login"); }))
        << "still on " << nav->currentRouteName().toStdString();
    // Checks the whole stack and not just its top, so a leftover page below the sign-in screen
    // would show.
    EXPECT_EQ(nav->routeNames(), QStringList{QStringLiteral("/login")});
    EXPECT_EQ(alerts.size(), 1);
}

// ---- The code step ----

// After "Resend" and the dialog that tells how it went, the keyboard is back in the code field,
// whether the service sent the code or refused.
TEST_F(SignInComposedTest, AfterResendTheKeyboardGoesBackToTheCode)
{
    onboardingSeen();
    // With a fixed time, the resend cooldown runs out when the test advances the clock and not by
    // waiting.
    Clock::set(TimePoint(std::chrono::seconds(1'700'000'000)));
    Navigator* nav = startApplication();
    ASSERT_TRUE(nav);
    // Both rounds run in one program, so alerts and the clock carry over from the first to the
    // second.
    for (const bool sent : {true, false}) {
        SCOPED_TRACE(sent ? "sent" : "refused");
        // Sign-in and resend use the same path. Each round therefore begins with the accepting
        // answer, or sign-in would never reach the code page; the refused round swaps in the 429
        // once that page is open.
        service.on("POST", QStringLiteral("/auth/request-otp"), FakeResponse::json(Json{{"message", "Code sent"}}));
        ASSERT_TRUE(open(QStringLiteral("/login")));
        QPointer<QWidget> login;
        // Waits for the keyboard as well as the fields, so that the screen's own focusing is over
        // before the form is filled in. The page is looked up again on each poll while the route
        // changes.
        ASSERT_TRUE(waitUntil([&] {
            login = screenOf(nav->currentPage());
            return login && lineIn(login, "identifierField") && lineIn(login, "identifierField")->hasFocus();
        }));
        lineIn(login, "identifierField")->setText(QStringLiteral("0599123456"));
        lineIn(login, "passwordField")->setText(QStringLiteral("secret"));
        QTest::mouseClick(login->findChild<QWidget*>(QStringLiteral("signInButton")), Qt::LeftButton);
        QPointer<OtpVerificationScreen> page;
        ASSERT_TRUE(waitUntil([&] { return (page = qobject_cast<OtpVerificationScreen*>(nav->currentPage())); }))
            << alerts.join(QStringLiteral(" | ")).toStdString();
        QLineEdit* code = lineIn(page, "codeField");
        ASSERT_TRUE(waitUntil([&] { return code->hasFocus(); }));
        // Part of a code, typed before the resend and compared at the end: getting the keyboard
        // back must not cost the user what was typed.
        QTest::keyClicks(code, QStringLiteral("12"));

        if (!sent)
            service.on("POST", QStringLiteral("/auth/request-otp"),
                       FakeResponse::json(Json{{"message", "Too many codes"}}, 429));
        // One second past the cooldown, to be clear of its boundary. The button follows a little
        // later, hence the wait below.
        Clock::advance(std::chrono::seconds(otp::resendCooldownSeconds + 1));
        auto* resend = page->findChild<QAbstractButton*>(QStringLiteral("resendButton"));
        ASSERT_TRUE(waitUntil([&] { return resend->isEnabled(); }));
        const qsizetype shown = alerts.size();
        QTest::mouseClick(resend, Qt::LeftButton);
        // The alert alone is not enough: the hook closes it as it opens, while the controller may
        // still be finishing the resend.
        ASSERT_TRUE(waitUntil([&] { return alerts.size() == shown + 1 && !page->controller().isResending; }));
        test::drainEvents();
        EXPECT_TRUE(waitUntil([&] { return code->hasFocus(); }))
            << "the keyboard is in " << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString() : "nothing");
        EXPECT_EQ(code->text(), QStringLiteral("12"));
    }
}

} // namespace
} // namespace pelvora

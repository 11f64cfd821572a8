/*
 * Drives the alert service through a real window and checks what the user sees, where the
 * navigator ends up and what is sent to the server. An error text is first turned into a decision
 * (title, message, report or not, fresh sign-in or not), then shown in a dialog which a hook on
 * AlertHost answers, and closing the dialog may navigate. The fixture replaces the platform, the
 * clock and the API address, and records dialogs, snack bars and opened routes for the tests to
 * compare. Time-outs and durations are reached by advancing the clock, so that a test must first
 * let the awaited work start and then move the time.
 */
#include "app/auth/local_security_service.h"
#include "app/services/offline_session_service.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/services/client_error_report_service.h"
#include "app/base/clock.h"
#include "app/base/clock_timer.h"
#include "app/core/foundation_testing.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/navigator.h"

#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/layout_check.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace pelvora {
namespace {

// Expected texts are looked up by key in the Arabic catalogue, so rewording a translation does not
// break the tests.
QString text(const char* key) { return AppLocalizer(QLocale(QLocale::Arabic)).tr(QString::fromLatin1(key)); }
QString englishText(const char* key)
{
    return AppLocalizer(QLocale(QLocale::English)).tr(QString::fromLatin1(key));
}

// A main window with the navigator, a few routes open, and the dialogs answered by the test.
class AlertServiceTest : public ::testing::Test {
protected:
    // Service state is static and outlives a test, so it is reset here before the window exists.
    // Every test then starts with offline mode off, a fixed time and /cards/detail on top of
    // /cards and /home.
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        testonly::resetAppLocaleService();
        resetLocalSecurityStateForTests();
        AlertHost::resetForTesting();
        OfflineSessionService::setOfflineMode(false);
        // A fixed start time; the tests move it with Clock::advance and so hit limits to the
        // millisecond without real waiting.
        Clock::set(TimePoint(std::chrono::seconds(1'700'000'000)));
        // Visible-error reports go nowhere unless a test starts a fake service for them.
        testonly::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api"));

        window = std::make_unique<QWidget>();
        test::setInterfaceLanguage(window.get(), QStringLiteral("ar"));
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window owns the navigator, so the fixture keeps a plain pointer.
        navigator = new Navigator(window.get());
        layout->addWidget(navigator);
        // The factory runs at the moment a route is built, so the record shows whether offline
        // mode was already off and the subscriptions already stopped by then. Reading those values
        // after the navigation could not prove the order.
        navigator->setRouteFactory([this](const QString& name, const QVariantMap&) -> QWidget* {
            opened.append({name, OfflineSessionService::isOfflineMode(), RealtimeNotificationService::subscriptionCount()});
            auto* page = new QLabel(name);
            page->setAlignment(Qt::AlignCenter);
            return page;
        });
        for (const char* route : {"/home", "/cards", "/cards/detail"})
            navigator->push(QString::fromLatin1(route));
        // Forgets the three routes pushed above, so that opened holds just what the code under
        // test navigates to.
        opened.clear();
        AppAlertService::setNavigator(navigator);
        window->resize(900, 700);
        window->show();
    }

    // The order matters. The hook captures this fixture and the service points at the navigator,
    // so both are detached before the window is destroyed; the events left over then run while the
    // test clock is still in place, and the real clock and settings come back last.
    void TearDown() override
    {
        AlertHost::clearTestHook();
        AppAlertService::setNavigator(nullptr);
        window.reset();
        test::drainEvents();
        Clock::reset();
        testonly::resetAppLocaleService();
        testonly::setApiBaseUrl(QString());
    }

    // Asks the navigator each time, because an alert may have replaced the page that an earlier
    // call returned.
    QWidget* page() const { return navigator->currentPage(); }

    // Answers every dialog by pressing the named button, after noting what it showed.
    void answerWith(const QString& buttonName)
    {
        // The hook has two parts, one called with each dialog and one with each snack bar record.
        // The button name is captured by value because the hook goes on being used after this
        // method has returned.
        AlertHost::setTestHook({[this, buttonName](QDialog* dialog) {
                                          dialogs.append(describe(dialog));
                                          // With an empty name the dialog is noted and left open,
                                          // which suits tests that want just the snack bar
                                          // records.
                                          if (buttonName.isEmpty())
                                              return;
                                          if (auto* button = dialog->findChild<QAbstractButton*>(buttonName))
                                              QTest::mouseClick(button, Qt::LeftButton);
                                      },
                                      [this](const AlertHost::SnackRecord& snack) { snacks.append(snack); }});
    }

    // A copy of the dialog's texts, since the dialog itself may be gone by the time the awaited
    // alert completes and the test compares.
    struct Shown {
        QString title;
        QString message;
        QStringList buttons;
    };
    // Finds the parts by object name, so the names are a contract between the dialog and these
    // tests. A label that is not found leaves an empty string, which then fails the comparison in
    // the test.
    static Shown describe(QDialog* dialog)
    {
        Shown shown;
        if (auto* title = dialog->findChild<QLabel*>(QStringLiteral("alertTitle")))
            shown.title = title->text();
        if (auto* message = dialog->findChild<QLabel*>(QStringLiteral("alertMessage")))
            shown.message = message->text();
        // Buttons without an object name are left out, which lets a test compare the whole list of
        // names.
        for (auto* button : dialog->findChildren<QAbstractButton*>())
            if (!button->objectName().isEmpty())
                shown.buttons.append(button->objectName());
        return shown;
    }

    // The application state seen by the route factory while it built the page, used to prove what
    // had happened before a navigation.
    struct Opened {
        QString name;
        bool offlineMode;
        int liveSubscriptions;
    };

    test::FakePlatform fakes;
    std::unique_ptr<QWidget> window;
    Navigator* navigator = nullptr;
    QList<Opened> opened;
    // Grows over a whole test and is not cleared between dialogs: the third alert of a test is
    // dialogs[2], and loops use last().
    QList<Shown> dialogs;
    QList<AlertHost::SnackRecord> snacks;
};

// Checks the decision alone, with no dialog shown. The error text decides just for the error kind:
// the same refused connection or 401 text given as information is neither a network failure nor a
// reason to sign in again.
TEST_F(AlertServiceTest, DecisionsByKindAndError)
{
    const QString networkTitle = text("services_app_alert_service.007");
    // One input and its expected outcome; reportVisibleError is the caller's wish, report is what
    // the service makes of it.
    struct Case {
        const char* name;
        AppAlertType type;
        QString error;
        bool reportVisibleError;
        bool network;
        bool report;
        bool freshLogin;
    };
    // A wish to report is not enough: the refused connection and the time-out ask for a report and
    // get none. A lost session is both reported and sent to a fresh sign-in.
    const Case cases[] = {
        {"plain error", AppAlertType::error, QStringLiteral("Card not found"), true, false, true, false},
        {"not reported on request", AppAlertType::error, QStringLiteral("Card not found"), false, false, false, false},
        {"connection refused", AppAlertType::error, QStringLiteral("SocketException: Connection refused"), true, true,
         false, false},
        {"time-out", AppAlertType::error, QStringLiteral("TimeoutException after 0:00:10"), true, true, false, false},
        {"session gone", AppAlertType::error, QStringLiteral("401 Unauthorized"), true, false, true, true},
        {"success", AppAlertType::success, QStringLiteral("Saved"), true, false, false, false},
        {"info", AppAlertType::info, QStringLiteral("SocketException: Connection refused"), true, false, false, false},
        {"info session text", AppAlertType::info, QStringLiteral("401 Unauthorized"), true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto decision = AppAlertService::decide(c.type, ErrorValue(c.error), QStringLiteral("Save failed"),
                                                      c.reportVisibleError);
        EXPECT_EQ(decision.networkFailure, c.network);
        EXPECT_EQ(decision.report, c.report);
        EXPECT_EQ(decision.freshLogin, c.freshLogin);
        // A network failure drops the caller's "Save failed" for the fixed title; the other rows
        // keep it, after the same cleaning that messages get.
        EXPECT_EQ(decision.title, c.network ? networkTitle : ErrorMessageService::forUser(ErrorValue(QStringLiteral("Save failed"))));
        EXPECT_EQ(decision.message, ErrorMessageService::forUser(ErrorValue(c.error)));
    }

    // A blank title passes the sanitiser like a message.
    EXPECT_EQ(AppAlertService::decide(AppAlertType::info, ErrorValue(QStringLiteral("x")), QStringLiteral("  "), true).title,
              text("services_error_message_service.001"));
    // Without a navigator the network title is the cleaned title given.
    AppAlertService::setNavigator(nullptr);
    // The "Exception: " prefix is removed, so the expected title is that of plain "Save failed".
    EXPECT_EQ(AppAlertService::decide(AppAlertType::error, ErrorValue(QStringLiteral("Connection refused")),
                                      QStringLiteral("Exception: Save failed"), true)
                  .title,
              ErrorMessageService::forUser(ErrorValue(QStringLiteral("Save failed"))));
}

// The number is returned as bare digits, without plus sign, spaces or hyphens: "+970-59-912-3456"
// becomes 970599123456. Both the Arabic and the Latin spelling of the word are accepted.
TEST_F(AlertServiceTest, SupportPhoneNeedsTheWordAndEightDigits)
{
    struct Case {
        QString text;
        std::optional<QString> phone;
    };
    // Two rows mark the limit: "12-34-5678" has eight digits and counts, "123 4567" has seven and
    // does not. The "Call" row has digits enough but lacks the word.
    const Case cases[] = {
        {QStringLiteral("راسلنا على واتساب 0599 123 456"), QStringLiteral("0599123456")},
        {QStringLiteral("Message support on WhatsApp: +970-59-912-3456 any time"), QStringLiteral("970599123456")},
        {QStringLiteral("WhatsApp 12-34-5678"), QStringLiteral("12345678")},
        {QStringLiteral("WhatsApp 123 4567"), std::nullopt},
        {QStringLiteral("Call +970 599 123 456"), std::nullopt},
        {QStringLiteral("whatsapp +970 599 123 456"), std::nullopt}, // the word is matched as written
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(AppAlertService::extractSupportPhone(c.text), c.phone);
    }
    // Every kind gets the button.
    const auto success = AppAlertService::decide(AppAlertType::success, ErrorValue(cases[0].text), QStringLiteral("t"), true);
    EXPECT_EQ(success.supportPhone, QStringLiteral("0599123456"));
    // The shown message of an Arabic interface isolates the number's groups; the number still
    // counts as one.
    const auto isolated = AppAlertService::decide(AppAlertType::error, ErrorValue(cases[1].text), QStringLiteral("t"), true);
    // This first check makes sure that the shown text really differs from the given one; without
    // it the second would not prove that the isolates do no harm.
    EXPECT_NE(isolated.message, cases[1].text);
    EXPECT_EQ(isolated.supportPhone, QStringLiteral("970599123456"));
}

TEST_F(AlertServiceTest, DialogsCompleteWhenClosedAndShowWhatWasDecided)
{
    bool closed = false;
    // The hook runs while the alert is still being awaited. The click is put off to the event
    // loop, so the hook returns first and the dialog is closed from outside it; with the dialog as
    // the timer's context, the click is dropped if the dialog is gone by then.
    AlertHost::setTestHook({[&](QDialog* dialog) {
                                      dialogs.append(describe(dialog));
                                      EXPECT_FALSE(closed);
                                      QTimer::singleShot(0, dialog, [dialog] {
                                          QTest::mouseClick(dialog->findChild<QAbstractButton*>(
                                                                QStringLiteral("acknowledgeButton")),
                                                            Qt::LeftButton);
                                      });
                                  },
                                  {}});
    test::await(AppAlertService::showSuccess(page(), QStringLiteral("تم حفظ البطاقة")));
    closed = true;
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, text("services_app_alert_service.001"));
    EXPECT_EQ(dialogs[0].message, QStringLiteral("تم حفظ البطاقة"));
    // With no phone number in the text and no lost session, acknowledging is the one named button.
    EXPECT_EQ(dialogs[0].buttons, QStringList({QStringLiteral("acknowledgeButton")}));
    EXPECT_EQ(navigator->routeNames().size(), 3) << "a success never navigates";

    // Esc and clicks beside an alert do not close it.
    AlertHost::setTestHook({[&](QDialog* dialog) {
                                      QTest::keyClick(dialog, Qt::Key_Escape);
                                      // The dialog's parent is the barrier laid over the window;
                                      // the point (5, 5) is in its corner, beside the dialog.
                                      auto* barrier = dialog->parentWidget();
                                      QTest::mouseClick(barrier, Qt::LeftButton, {}, QPoint(5, 5));
                                      EXPECT_TRUE(dialog->isVisible());
                                      // Closes the dialog in the permitted way, since the await
                                      // below would otherwise not end.
                                      dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton"))->click();
                                  },
                                  {}});
    test::await(AppAlertService::showInfo(page(), QStringLiteral("message"), QStringLiteral("Notice")));
}

// A failed host lookup is a network failure like a refused connection, and the title set in the
// options must not appear.
TEST_F(AlertServiceTest, NetworkFailureGetsTheFixedTitleWhateverTheCallerGave)
{
    answerWith(QStringLiteral("acknowledgeButton"));
    AppAlertService::ErrorOptions options;
    options.title = QStringLiteral("Could not save");
    test::await(AppAlertService::showError(page(), ErrorValue(QStringLiteral("SocketException: Failed host lookup")),
                                           options));
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, text("services_app_alert_service.007"));
}

// What acknowledging does depends on the language and on the kind of network failure. In Arabic a
// refused connection empties the stack down to /home, while a time-out leaves all three routes; in
// English the refused connection leaves the stack alone too.
TEST_F(AlertServiceTest, AcknowledgingAnUnreachableServerReturnsHomeInArabicOnly)
{
    answerWith(QStringLiteral("acknowledgeButton"));
    // The Arabic text of a time-out does not begin with the network title's: it just closes.
    test::await(AppAlertService::showError(page(), ErrorValue(QStringLiteral("TimeoutException: operation timed out"))));
    EXPECT_EQ(navigator->routeNames().size(), 3);
    // Holds the refused connection, the text that leads home in Arabic; it is used again in
    // English so that the language is the one difference.
    const ErrorValue timeout(QStringLiteral("SocketException: Connection refused"));
    test::await(AppAlertService::showError(page(), timeout));
    EXPECT_EQ(navigator->routeNames(), QStringList({QStringLiteral("/home")})) << "every other route removed";

    // English interface: the same dialog just closes.
    navigator->push(QStringLiteral("/cards"));
    // The window's language and the locale service are switched separately, and the English title
    // checked at the end shows that the alert followed.
    test::setInterfaceLanguage(window.get(), QStringLiteral("en"));
    test::await(AppLocaleService::instance().setLocale(QLocale(QLocale::English)));
    test::await(AppAlertService::showError(page(), timeout));
    EXPECT_EQ(navigator->routeNames(), QStringList({QStringLiteral("/home"), QStringLiteral("/cards")}));
    // Two dialogs from the Arabic half and one from the English, so index 2 is the English one.
    ASSERT_EQ(dialogs.size(), 3);
    EXPECT_EQ(dialogs[2].title, englishText("services_app_alert_service.007"));
}

// The report must carry what the user saw, not the raw error: "Exception: Card limit reached" is
// shown and sent as "Card limit reached".
TEST_F(AlertServiceTest, VisibleErrorsAreReportedAsShownNetworkFailuresNever)
{
    test::FakeService server;
    server.start();
    server.on("POST", "/app/report-crash", test::FakeResponse::json(Json::object()));
    // Replaces the unreachable address from SetUp, so that reports of this test arrive at the fake
    // server.
    testonly::setApiBaseUrl(server.baseUrl().toString());
    ClientErrorReportService::resetForTesting();
    answerWith(QStringLiteral("acknowledgeButton"));

    AppAlertService::ErrorOptions options;
    options.title = QStringLiteral("Could not issue card CARD-7");
    // These entries end up at the top level of the report, next to title and message, as the check
    // on "screen" shows.
    options.extraContext = Json{{"screen", "cards"}, {"action", "issue"}};
    test::await(AppAlertService::showError(page(), ErrorValue(QStringLiteral("Exception: Card limit reached")), options));
    // The report may still be under way when the dialog has completed, so its arrival is waited
    // for.
    ASSERT_TRUE(server.waitForRequests(1));
    const Json report = server.lastRequest().json();
    // As shown, without the direction isolates the Arabic interface puts around the Latin runs.
    EXPECT_NE(dialogs[0].title, QStringLiteral("Could not issue card CARD-7"));
    EXPECT_EQ(json::qtext(report["title"]), QStringLiteral("Could not issue card CARD-7"));
    EXPECT_EQ(json::qtext(report["message"]), stripIsolates(dialogs[0].message));
    EXPECT_EQ(json::qtext(report["message"]), QStringLiteral("Card limit reached"));
    // The route is the navigator's top one, the last of the three pushed in SetUp.
    EXPECT_EQ(json::qtext(report["route"]), QStringLiteral("/cards/detail"));
    EXPECT_EQ(json::qtext(report["errorKind"]), QStringLiteral("client_visible_error"));
    EXPECT_EQ(json::qtext(report["screen"]), QStringLiteral("cards"));

    // Starts the count again, so the size checked below covers just the four alerts that follow.
    server.clear();
    test::await(AppAlertService::showError(page(), ErrorValue(QStringLiteral("SocketException: Connection refused"))));
    // An ordinary error with reporting switched off in the options; it would be sent otherwise.
    test::await(AppAlertService::showError(page(), ErrorValue(QStringLiteral("Another failure")),
                                           {std::nullopt, std::nullopt, true, false}));
    test::await(AppAlertService::showInfo(page(), QStringLiteral("Card limit reached"), QStringLiteral("Note")));
    // A reported error after them: once it has arrived, anything the others sent would have too.
    test::await(AppAlertService::showError(page(), ErrorValue(QStringLiteral("Exception: Last failure"))));
    ASSERT_TRUE(server.waitForRequests(1));
    ASSERT_EQ(server.requests().size(), 1) << "network failures, unreported errors and information are not sent";
    EXPECT_EQ(json::qtext(server.lastRequest().json()["message"]), QStringLiteral("Last failure"));
    // The server is destroyed at the end of this scope, before TearDown runs, so its address is
    // given up here.
    testonly::setApiBaseUrl(QString());
}

// A live realtime subscription that takes a second on the clock to cancel; the navigation to the
// sign-in screen waits for it.
struct SlowCancel {
    // Static, because the subscription is registered as a plain function with no object behind it.
    // The test has to clear both flags before each case.
    static inline bool started = false;
    static inline bool cancelled = false;
    static QCoro::Task<void> run()
    {
        started = true;
        EXPECT_TRUE(OfflineSessionService::isOfflineMode()) << "offline mode goes off after the stop";
        // Suspends until the test advances the clock by a second, which holds the sign-in back
        // long enough to check that nothing has opened yet.
        co_await clockDelay(std::chrono::seconds(1));
        cancelled = true;
    }
};

// The required order is: stop the subscriptions, turn offline mode off, then open /login as the
// only route. The slow cancellation stretches the first step so that the state in the middle can
// be checked.
TEST_F(AlertServiceTest, SessionGoneLeadsToSignInInOrder)
{
    struct Case {
        QString button;
        bool dialogWaitsForTheRestart; // "Sign in again" does; acknowledging does not
    };
    // Acknowledging lets the dialog complete at once while the restart goes on behind it; signing
    // in again keeps the dialog's task pending until the sign-in screen is open.
    for (const Case& c : {Case{QStringLiteral("acknowledgeButton"), false}, Case{QStringLiteral("signInAgainButton"), true}}) {
        SCOPED_TRACE(c.button.toStdString());
        // Starts with offline mode on, so that finding it off at /login means the restart turned
        // it off.
        OfflineSessionService::setOfflineMode(true);
        SlowCancel::started = SlowCancel::cancelled = false;
        RealtimeNotificationService::addSubscription(&SlowCancel::run);
        answerWith(c.button);
        opened.clear();
        // Kept as a task and not awaited here: in the second case it cannot complete before the
        // clock moves, and this very test moves it below.
        auto dialog = AppAlertService::showError(page(), ErrorValue(QStringLiteral("401 Unauthorized")));
        ASSERT_TRUE(test::waitUntil([] { return SlowCancel::started; }));
        // Gives a dialog that may complete early the chance to do so, and a navigation that comes
        // too soon the chance to show.
        test::drainEvents();
        EXPECT_EQ(dialog.isReady(), !c.dialogWaitsForTheRestart);
        EXPECT_TRUE(opened.isEmpty());

        Clock::advance(std::chrono::seconds(1));
        if (c.dialogWaitsForTheRestart) {
            ASSERT_TRUE(test::waitUntil([&] { return dialog.isReady(); }));
            EXPECT_FALSE(opened.isEmpty()) << "the sign-in screen is there when the dialog completes";
        }
        // After acknowledging, the dialog has long completed and the navigation comes on its own,
        // so it is waited for separately.
        ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }));
        ASSERT_FALSE(dialogs.isEmpty());
        EXPECT_TRUE(dialogs.last().buttons.contains(QStringLiteral("signInAgainButton")));
        EXPECT_TRUE(SlowCancel::cancelled);
        EXPECT_EQ(opened.last().name, QStringLiteral("/login"));
        // Both values were recorded while /login was being built, so they prove the order and not
        // just the final state.
        EXPECT_FALSE(opened.last().offlineMode);
        EXPECT_EQ(opened.last().liveSubscriptions, 0);
        EXPECT_EQ(navigator->routeNames(), QStringList({QStringLiteral("/login")}));
        EXPECT_TRUE(navigator->currentArguments().isEmpty());
        // Puts an ordinary page back for the next case; the route this adds to opened is cleared
        // at the start of that case.
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/home"));
    }

    // A trusted device with a PIN unlocks instead.
    test::await(LocalSecurityService::markDeviceTrusted(QStringLiteral("cashier")));
    // Trust and PIN are both stored before the session is lost, as the choice between /unlock and
    // /login falls when the restart navigates.
    test::await(LocalSecurityService::savePin(QStringLiteral("1234")));
    answerWith(QStringLiteral("acknowledgeButton"));
    opened.clear();
    // Another wording that counts as a lost session. The subscriptions were stopped in the loop
    // above, so no clock has to be moved this time.
    test::await(AppAlertService::showError(page(), ErrorValue(QStringLiteral("Exception: jwt expired"))));
    ASSERT_TRUE(test::waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(navigator->routeNames(), QStringList({QStringLiteral("/unlock")}));
}

TEST_F(AlertServiceTest, ContactSupportOpensAnSmsAndKeepsTheDialogOpen)
{
    // The launcher refuses, which brings up the snack bar with the advice to copy the number.
    fakes.urlLauncher->answer = false;
    AlertHost::setTestHook({[&](QDialog* dialog) {
                                      dialogs.append(describe(dialog));
                                      auto* sms = dialog->findChild<QAbstractButton*>(QStringLiteral("contactSupportButton"));
                                      EXPECT_NE(sms, nullptr);
                                      if (sms) {
                                          QTest::mouseClick(sms, Qt::LeftButton);
                                          // Waits inside the hook, so the events run while the
                                          // dialog is still open; only then does its visibility
                                          // say anything.
                                          EXPECT_TRUE(test::waitUntil([&] { return !snacks.isEmpty(); }));
                                          EXPECT_TRUE(dialog->isVisible());
                                      }
                                      dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton"))->click();
                                  },
                                  [&](const AlertHost::SnackRecord& snack) { snacks.append(snack); }});
    // Reporting is switched off, as this test is about the support button alone.
    test::await(AppAlertService::showError(
        page(), ErrorValue(QStringLiteral("الحساب موقوف. تواصل مع الدعم عبر واتساب +970 59-912 3456")),
        {std::nullopt, std::nullopt, true, false}));
    ASSERT_EQ(fakes.urlLauncher->opened.size(), 1);
    // The plus sign, spaces and hyphen of "+970 59-912 3456" are gone from the link.
    EXPECT_EQ(fakes.urlLauncher->opened[0].toString(), QStringLiteral("sms:970599123456"));
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0].type, AppAlertType::error);
    EXPECT_EQ(snacks[0].text, QStringLiteral("تعذر فتح رسائل SMS الآن. انسخ الرقم وتواصل يدويًا."));
}

TEST_F(AlertServiceTest, SmsLauncherThatNeverAnswersGivesUpAfterEightSeconds)
{
    // The fake launcher waits on this event before it answers. The pointer is shared, so the test
    // can fire the event long after the service has stopped waiting.
    const auto launcherAnswers = std::make_shared<detail::Event>();
    fakes.urlLauncher->hold = launcherAnswers;
    // No dialog part is needed, because openSms is called directly.
    AlertHost::setTestHook({{}, [&](const AlertHost::SnackRecord& snack) { snacks.append(snack); }});
    auto sms = AppAlertService::openSms(QStringLiteral("+970 599 123 456"));
    // Makes sure the launcher has been asked before the time moves.
    ASSERT_TRUE(test::waitUntil([&] { return !fakes.urlLauncher->opened.isEmpty(); }));
    // One millisecond short of the limit nothing may have happened; the single millisecond added
    // below completes the 8000.
    Clock::advance(std::chrono::milliseconds(7999));
    test::drainEvents();
    EXPECT_FALSE(sms.isReady());
    EXPECT_TRUE(snacks.isEmpty());
    Clock::advance(std::chrono::milliseconds(1));
    ASSERT_TRUE(test::waitUntil([&] { return sms.isReady(); }));
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_EQ(snacks[0].type, AppAlertType::error);
    // The launcher that was given up on still ends; its late answer shows nothing.
    launcherAnswers->fire();
    // Lets the late answer run through, so that a second snack bar would be counted.
    test::drainEvents();
    EXPECT_EQ(snacks.size(), 1);
}

// A repeat is known by its kind together with its trimmed text. Both must match, and the earlier
// one must be less than four seconds old, for the new one to be dropped.
TEST_F(AlertServiceTest, IdenticalSnackBarsWithinFourSecondsShowOnce)
{
    // Installs the recorder for snack bars; no dialog appears in this test.
    answerWith(QString());
    AlertHost::showSnack(page(), QStringLiteral("Saved"), std::chrono::seconds(3), AppAlertType::success);
    AlertHost::showSnack(page(), QStringLiteral("  Saved "), std::chrono::seconds(3), AppAlertType::success);
    EXPECT_EQ(snacks.size(), 1) << "same kind and trimmed text";
    AlertHost::showSnack(page(), QStringLiteral("Saved"), std::chrono::seconds(3), AppAlertType::info);
    EXPECT_EQ(snacks.size(), 2) << "another kind";
    // 3999 ms after the first information bar, the repeat is still dropped.
    Clock::advance(std::chrono::milliseconds(3999));
    AlertHost::showSnack(page(), QStringLiteral("Saved"), std::chrono::seconds(3), AppAlertType::info);
    EXPECT_EQ(snacks.size(), 2);
    // A full four seconds after the dropped repeat as well, so the bar is due whether or not a
    // dropped one starts the time anew.
    Clock::advance(std::chrono::milliseconds(4000));
    AlertHost::showSnack(page(), QStringLiteral("Saved"), std::chrono::seconds(3), AppAlertType::info);
    EXPECT_EQ(snacks.size(), 3);

    // Without a window nothing is shown, but it still counts.
    AlertHost::showSnack(nullptr, QStringLiteral("Offline"), std::chrono::seconds(3), AppAlertType::error);
    ASSERT_EQ(snacks.size(), 4);
    // The record exists although no window could show it. The same text on a real page right after
    // is then dropped, so a message without a window uses up its turn.
    EXPECT_FALSE(snacks[3].shown);
    AlertHost::showSnack(page(), QStringLiteral("Offline"), std::chrono::seconds(3), AppAlertType::error);
    EXPECT_EQ(snacks.size(), 4);

    // One snack bar at a time in the window, gone after its duration.
    AlertHost::showSnack(page(), QStringLiteral("First"), std::chrono::milliseconds(1500));
    AlertHost::showSnack(page(), QStringLiteral("Second"), std::chrono::milliseconds(1500));
    // Lets the first bar be removed before the bars are counted.
    test::drainEvents();
    auto bars = window->findChildren<QWidget*>(QStringLiteral("pelveraSnackBar"));
    ASSERT_EQ(bars.size(), 1);
    EXPECT_EQ(bars[0]->findChild<QLabel*>(QStringLiteral("snackText"))->text(), QStringLiteral("Second"));
    // Still there one millisecond before its 1500 ms are over; the removal itself needs the event
    // loop, hence the wait at the end.
    Clock::advance(std::chrono::milliseconds(1499));
    test::drainEvents();
    EXPECT_EQ(window->findChildren<QWidget*>(QStringLiteral("pelveraSnackBar")).size(), 1);
    Clock::advance(std::chrono::milliseconds(1));
    EXPECT_TRUE(test::waitUntil([&] { return window->findChildren<QWidget*>(QStringLiteral("pelveraSnackBar")).isEmpty(); }));
}

// The error dialog at its opening size, in Arabic, with a phone number (or a date with its time) at
// every place of its sentence: however the message wraps, the number is on one line and in order.
TEST_F(AlertServiceTest, ANumberRunStaysWholeOnOneLineOfAnArabicError)
{
    test::await(AppLocaleService::instance().setLocale(QLocale(QLocale::Arabic)));
    window->resize(1280, 720);
    const QString sentence = QStringLiteral("تعذر إكمال الطلب الآن بسبب خلل مؤقت في الخدمة، يرجى التواصل مع الدعم الفني على الرقم");
    const QStringList words = sentence.split(QLatin1Char(' '));
    // The text put into the message and the text expected on the line are kept apart, as the
    // characters stored and the order seen can differ in right-to-left text.
    struct Run {
        QString written;
        QString shownAs; // its characters in the order a reader sees them
    };
    const Run runs[] = {{QStringLiteral("+970 59 123 4567"), QStringLiteral("+970 59 123 4567")},
                        {QStringLiteral("2026-04-10 14:30"), QStringLiteral("2026-04-10 14:30")}};
    int checked = 0;
    for (const Run& run : runs) {
        // The run after each word of the sentence in turn, so that some place falls at a line's end.
        for (int at = 1; at <= words.size(); ++at) {
            // The first `at` words, the run, then the rest. With `at` 1 the run is the second item
            // of the message; with 16, the number of words, it comes last.
            const QString message = QStringList(words.mid(0, at)).join(QLatin1Char(' ')) + QLatin1Char(' ') + run.written +
                                    QLatin1Char(' ') + QStringList(words.mid(at)).join(QLatin1Char(' '));
            SCOPED_TRACE(message.toStdString());
            QStringList lines;
            // The dialog is measured while it is open, since the label's width and font count; the
            // lines are collected here and judged after it has closed.
            AlertHost::setTestHook({[&](QDialog* dialog) {
                                        auto* label = dialog->findChild<QLabel*>(QStringLiteral("alertMessage"));
                                        ASSERT_TRUE(label);
                                        // The label's own lines: its text laid out in its font at its width.
                                        QTextLayout layout(label->text(), label->font());
                                        QTextOption option(label->alignment());
                                        option.setWrapMode(QTextOption::WordWrap);
                                        // The label's own direction is taken over, because a
                                        // layout with another one could order the runs
                                        // differently.
                                        option.setTextDirection(label->layoutDirection());
                                        layout.setTextOption(option);
                                        layout.beginLayout();
                                        // createLine returns an invalid line once the text is used
                                        // up, which ends the loop. Each line needs its width
                                        // before its start and length can be read.
                                        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
                                            line.setLineWidth(label->contentsRect().width());
                                            lines.append(label->text().mid(line.textStart(), line.textLength()));
                                        }
                                        layout.endLayout();
                                        // In order: from its second character to its last, the run goes rightwards
                                        // (the first stands where the directions meet, its place ambiguous).
                                        const QString shown = label->text();
                                        // The sentence has no plus sign and no digit, so the first
                                        // hit is the start of the run. Both runs have 16
                                        // characters, so last is first + 15; a no-break space in
                                        // place of a space keeps that count.
                                        const qsizetype first = shown.indexOf(run.written.left(1));
                                        const qsizetype last = first + run.written.size() - 1;
                                        for (int i = 0; i < layout.lineCount(); ++i) {
                                            const QTextLine line = layout.lineAt(i);
                                            // Positions are compared just on a line that holds the
                                            // whole run. A run broken over two lines is left for
                                            // the check after the dialog.
                                            if (first >= line.textStart() && last < line.textStart() + line.textLength()) {
                                                EXPECT_LT(line.cursorToX(int(first + 1)), line.cursorToX(int(last)))
                                                    << "the run reads left to right";
                                            }
                                        }
                                        // One picture for each run, with the run after the eighth
                                        // of the 16 words.
                                        if (at == words.size() / 2)
                                            test::saveScreenshot(window.get(), QStringLiteral("alert_number_whole_ar"));
                                        dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton"))->click();
                                    },
                                    {}});
            AppAlertService::ErrorOptions options;
            options.reportVisibleError = false;
            test::await(AppAlertService::showError(page(), ErrorValue(message), options));
            // A message on a single line could not break the run, and the case would prove
            // nothing.
            ASSERT_GT(lines.size(), 1) << "the message wraps";
            int holding = 0;
            for (const QString& line : lines) {
                // The spaces inside the run may be no-break ones; it reads as written.
                const QString plain = stripIsolates(line).replace(QChar(0x00A0), QLatin1Char(' '));
                // The whole run on this line counts as a hit. Otherwise its first four characters,
                // "+970" or "2026", must not be here either, as they would mean that the run was
                // split.
                if (plain.contains(run.shownAs))
                    ++holding;
                else
                    EXPECT_FALSE(plain.contains(run.written.left(4))) << "a line holds part of the run: " << line.toStdString();
            }
            // Exactly one line: none would mean a split or altered run, two a doubled one.
            EXPECT_EQ(holding, 1) << lines.join(QStringLiteral(" | ")).toStdString();
            ++checked;
        }
    }
    // Guards against loops that silently did nothing; 16 places for each of two runs make 32.
    EXPECT_GT(checked, 20);
}

// Takes an error dialog and a snack bar in both languages, with texts that mix a card number and a
// phone number into the sentence.
TEST_F(AlertServiceTest, Screenshots)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        test::setInterfaceLanguage(window.get(), language);
        test::await(AppLocaleService::instance().setLocale(QLocale(language == QLatin1String("en") ? QLocale::English
                                                                                                  : QLocale::Arabic)));
        AlertHost::setTestHook({[&, language](QDialog* dialog) {
                                          // Taken inside the hook, as the dialog is gone once the
                                          // button below has been pressed.
                                          test::saveCheckedScreenshot(window.get(), QStringLiteral("alert_error_") + language);
                                          dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton"))->click();
                                      },
                                      {}});
        AppAlertService::ErrorOptions options;
        options.reportVisibleError = false;
        options.title = language == QLatin1String("en") ? QStringLiteral("Could not issue the card")
                                                         : QStringLiteral("تعذر إصدار البطاقة");
        test::await(AppAlertService::showError(
            page(),
            ErrorValue(language == QLatin1String("en")
                           ? QStringLiteral("The balance is not enough for card CARD-2041. Contact support on WhatsApp +970 599 123 456.")
                           : QStringLiteral("الرصيد غير كافٍ للبطاقة CARD-2041. تواصل مع الدعم عبر واتساب +970 599 123 456.")),
            options));
        // Shown after the dialog has closed, so the two are photographed apart. The clock is not
        // advanced, so the three seconds do not run out before the picture is taken.
        AlertHost::showSnack(page(), language == QLatin1String("en") ? QStringLiteral("Support number copied")
                                                                           : QStringLiteral("تم نسخ رقم الدعم"),
                                   std::chrono::seconds(3), AppAlertType::success);
        test::saveCheckedScreenshot(window.get(), QStringLiteral("alert_snack_") + language);
    }
}

} // namespace
} // namespace pelvora

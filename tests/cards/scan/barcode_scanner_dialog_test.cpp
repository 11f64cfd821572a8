/*
 * Drives the scanner dialog against a fake camera: a test feeds it codes with detect(), and the
 * dialog either closes with the first usable code or hands it to a resolver and shows the answer
 * in place. The fixture catches the dialog through the AlertHost hook, so tests reach its buttons
 * and state through `opened`. The resolver and action helpers are coroutines that answer at once,
 * wait for a gate or throw. Tests that open the dialog through its static open() finish by closing
 * it and awaiting the task, which yields the code or nothing.
 */
#include "app/cards/scan/barcode_scanner_dialog.h"

#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/platform/desktop_services.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/layout_check.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QLabel>
#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>

using namespace pelvora;
using namespace std::chrono_literals;
using test::await;
using test::drainEvents;

namespace {

using Answer = BarcodeScannerDialogAnswer;

// Records the code it was asked about, so tests can check both how often the resolver ran and the
// exact text it got. The parameters are values because the coroutine may outlive the lambda that
// called it.
QCoro::Task<Answer> answerWith(Answer answer, std::shared_ptr<QStringList> codes, QString code)
{
    codes->append(code);
    co_return answer;
}

// Answers once the test fires the gate.
QCoro::Task<Answer> heldAnswer(std::shared_ptr<pelvora::detail::Event> gate, Answer answer)
{
    // The task stays suspended here until the test fires the gate, which leaves room to close the
    // dialog in between.
    co_await gate->wait();
    co_return answer;
}

// The co_return is never reached, but it makes this function a coroutine. Without it the exception
// would leave the call itself instead of being kept in the task and rethrown where the task is
// awaited.
QCoro::Task<Answer> failWith(QString text)
{
    throw std::runtime_error(text.toStdString());
    co_return std::nullopt;
}

// Counts its runs, so a test can tell that each click ran the action once.
QCoro::Task<Answer> actionAnswer(Answer answer, std::shared_ptr<int> calls)
{
    ++*calls;
    co_return answer;
}

// A result with no action, items or custom content; tests add the parts they need. Its green
// differs from the red that the throwing resolver test expects for an error.
BarcodeScannerDialogResult plainResult(const QString& title, const QString& message = {})
{
    BarcodeScannerDialogResult result;
    result.title = title;
    result.message = message;
    result.color = QColor(0x16, 0xA3, 0x4A);
    result.icon = "verified"_icon;
    return result;
}

class BarcodeScannerDialogTest : public testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        page = std::make_unique<QWidget>();
        test::setInterfaceLanguage(page.get(), QStringLiteral("en"));
        page->resize(900, 820);
        page->show();
        // The cast keeps other dialogs from replacing `opened`, so it refers to the latest scanner
        // dialog. Snack texts are collected for the torch failure check.
        AlertHost::setTestHook({[this](QDialog* dialog) {
                                          if (auto* scanner = qobject_cast<BarcodeScannerDialog*>(dialog))
                                              opened = scanner;
                                      },
                                      [this](const AlertHost::SnackRecord& snack) { snacks.append(snack.text); }});
    }

    void TearDown() override
    {
        // The hook captures this fixture, so it goes first. The page is destroyed next, and the
        // events are drained so that work still queued runs before the test ends. The clock is
        // shared by all tests and must not stay set.
        AlertHost::clearTestHook();
        AlertHost::resetForTesting();
        page.reset();
        drainEvents();
        Clock::reset();
    }

    // Without a resolver the dialog closes on the first usable code; with one it stays open and
    // shows the answer.
    BarcodeScannerDialogOptions options(std::function<QCoro::Task<Answer>(QString)> resolver = {})
    {
        BarcodeScannerDialogOptions o;
        o.title = QStringLiteral("Scan barcode");
        o.hint = QStringLiteral("Point the camera at the card.");
        o.backgroundColor = QColor(Qt::transparent);
        o.resolver = std::move(resolver);
        return o;
    }

    // Opens the dialog and waits until its camera runs.
    QCoro::Task<std::optional<QString>> open(BarcodeScannerDialogOptions o)
    {
        // The task is started before the wait, because the hook fills `opened` only once the
        // dialog is up. A test that opens a second dialog clears `opened` first, or the wait could
        // be met by the earlier one.
        auto task = BarcodeScannerDialog::open(page.get(), std::move(o));
        // This is EXPECT because ASSERT returns without a value and cannot be used in a function
        // that returns a task. Tests that go on to use `opened` rely on this wait having
        // succeeded.
        EXPECT_TRUE(test::waitUntil([this] { return opened && camera() && camera()->starts > 0; }));
        return task;
    }

    // Asked anew on each call, so that after a second opening it gives the latest controller. The
    // waits check it for null before using it.
    test::FakeCameraController* camera() const { return fakes.cameraScanner->lastController(); }

    bool waitFor(const std::function<bool()>& condition) { return test::waitUntil(condition); }

    // Empty when the label does not exist, which a result with its own content also causes.
    QString shownTitle() const
    {
        auto* label = opened->findChild<QLabel*>(QStringLiteral("resultTitle"));
        return label ? label->text() : QString();
    }

    test::FakePlatform fakes;
    std::unique_ptr<QWidget> page;
    // Becomes null by itself when the dialog is deleted, so a test can ask whether the dialog
    // still exists without touching freed memory.
    QPointer<BarcodeScannerDialog> opened;
    QStringList snacks;
};

TEST_F(BarcodeScannerDialogTest, WithoutResolverClosesOnTheFirstNonEmptyCodeTrimmed)
{
    auto task = open(options());
    ASSERT_TRUE(opened);
    camera()->detect({QString(), QStringLiteral("   ")});
    drainEvents();
    EXPECT_TRUE(opened && opened->isVisible()) << "a detection of blank codes is ignored";
    // The blank entry is skipped, the second is trimmed and returned, and "other" is never
    // considered.
    camera()->detect({QStringLiteral("  "), QStringLiteral(" 1234567890123456 "), QStringLiteral("other")});
    EXPECT_EQ(await(std::move(task)), QStringLiteral("1234567890123456"));
}

TEST_F(BarcodeScannerDialogTest, ResolverAnswerShowsInPlaceAndScanAgainRestartsTheCamera)
{
    auto codes = std::make_shared<QStringList>();
    auto task = open(options([codes](QString code) { return answerWith(std::nullopt, codes, code); }));
    // Both codes arrive in one detection, yet only the first is resolved, as "A1" without its
    // spaces. The resolver answers with nothing, which the dialog turns into a fallback result of
    // its own.
    camera()->detect({QStringLiteral(" A1 "), QStringLiteral("B2")});
    ASSERT_TRUE(waitFor([this] { return opened->currentResult().has_value(); }));
    EXPECT_EQ(*codes, QStringList{QStringLiteral("A1")});
    EXPECT_FALSE(camera()->current.running) << "the camera is stopped before resolving";
    EXPECT_EQ(opened->currentResult()->title, QStringLiteral("Could not show the scan result"));
    EXPECT_EQ(opened->currentResult()->message, QStringLiteral("No valid data was received after reading the barcode."));
    EXPECT_EQ(shownTitle(), QStringLiteral("Could not show the scan result"));

    // Further codes are ignored until the user scans again.
    camera()->detect({QStringLiteral("C3")});
    drainEvents();
    EXPECT_EQ(codes->size(), 1);

    // The 120 ms before the camera starts again run on the set clock.
    Clock::set(Clock::now());
    // Counting starts, not asking whether the camera runs, shows that the restart happens exactly
    // once and not before its time.
    const int startsBefore = camera()->starts;
    auto* again = opened->findChild<ScanButton*>(QStringLiteral("scanAgainButton"));
    ASSERT_TRUE(again && again->isVisible());
    again->click();
    // The click must have taken effect before the clock moves, or the advance could pass before
    // the delay has begun.
    ASSERT_TRUE(waitFor([this] { return !opened->isCodeHandled(); }));
    Clock::advance(119ms);
    drainEvents();
    EXPECT_EQ(camera()->starts, startsBefore) << "the camera waits 120 ms before starting again";
    // 119 ms and 1 ms make the full 120 ms, so the start is pinned to that very millisecond.
    Clock::advance(1ms);
    ASSERT_TRUE(waitFor([&] { return camera()->starts == startsBefore + 1; }));
    EXPECT_FALSE(opened->currentResult());
    EXPECT_FALSE(opened->isCodeHandled());
    // A new code reaches the resolver again, which shows that the handled flag was really cleared
    // and not only the view.
    camera()->detect({QStringLiteral("D4")});
    ASSERT_TRUE(waitFor([&] { return codes->size() == 2; }));
    opened->reject();
    EXPECT_EQ(await(std::move(task)), std::nullopt);
}

TEST_F(BarcodeScannerDialogTest, ThrowingResolverShowsItsOwnText)
{
    auto task = open(options([](QString) { return failWith(QStringLiteral("lookup exploded")); }));
    camera()->detect({QStringLiteral("X")});
    ASSERT_TRUE(waitFor([this] { return opened->currentResult().has_value(); }));
    // The message is the text of the exception, and the red marks the result as an error.
    EXPECT_EQ(opened->currentResult()->message, QStringLiteral("lookup exploded"));
    EXPECT_EQ(opened->currentResult()->color, QColor(0xDC, 0x26, 0x26));
    opened->reject();
    await(std::move(task));
}

TEST_F(BarcodeScannerDialogTest, PrimaryActionReplacesTheResultOrClosesTheDialog)
{
    auto calls = std::make_shared<int>(0);
    BarcodeScannerDialogResult first = plainResult(QStringLiteral("Card found"));
    first.primaryActionLabel = QStringLiteral("Withdraw and approve");
    BarcodeScannerDialogResult second = plainResult(QStringLiteral("Shown again"));
    // `second` has to be complete before the action of `first` captures it below, because the
    // lambda keeps a copy.
    second.primaryActionLabel = QStringLiteral("Close now");
    second.onPrimaryAction = [calls] { return actionAnswer(std::nullopt, calls); };
    first.onPrimaryAction = [calls, second] { return actionAnswer(second, calls); };
    auto codes = std::make_shared<QStringList>();
    auto task = open(options([codes, first](QString code) { return answerWith(first, codes, code); }));
    camera()->detect({QStringLiteral("A")});
    ASSERT_TRUE(waitFor([this] { return opened->currentResult().has_value(); }));

    // The same button pointer is used for both results, so the dialog must relabel its button and
    // not build a new one.
    auto* action = opened->findChild<ScanButton*>(QStringLiteral("primaryActionButton"));
    ASSERT_TRUE(action && action->isVisible() && action->isEnabled());
    EXPECT_EQ(action->text(), QStringLiteral("Withdraw and approve"));
    action->click();
    ASSERT_TRUE(waitFor([this] { return opened->currentResult() && opened->currentResult()->title == QStringLiteral("Shown again"); }));
    EXPECT_TRUE(opened->isVisible());
    EXPECT_EQ(action->text(), QStringLiteral("Close now"));
    // This action answers with nothing, which closes the dialog; the first one answered with a
    // result, which replaced the view.
    action->click();
    EXPECT_EQ(await(std::move(task)), std::nullopt);
    EXPECT_EQ(*calls, 2);
}

TEST_F(BarcodeScannerDialogTest, AnAnswerArrivingAfterTheDialogClosedTouchesNothing)
{
    // The two rounds close the dialog at its two waiting points: while the resolver is running,
    // and while a primary action is.
    for (const bool duringAction : {false, true}) {
        SCOPED_TRACE(duringAction ? "primary action" : "resolver");
        opened.clear();
        auto gate = std::make_shared<pelvora::detail::Event>();
        BarcodeScannerDialogResult found = plainResult(QStringLiteral("Card found"));
        found.primaryActionLabel = QStringLiteral("Withdraw and approve");
        // The lambda copies `found` before the action is assigned, so the copy it answers with has
        // a label but no action.
        found.onPrimaryAction = [gate, found] { return heldAnswer(gate, found); };
        auto codes = std::make_shared<QStringList>();
        auto task = open(options([gate, found, codes, duringAction](QString code) {
            if (duringAction)
                return answerWith(found, codes, code);
            return heldAnswer(gate, found);
        }));
        // A second guarded pointer watches this one dialog until it is destroyed, whatever the
        // hook does to `opened`.
        const QPointer<BarcodeScannerDialog> dialog = opened;
        camera()->detect({QStringLiteral("A")});
        if (duringAction) {
            ASSERT_TRUE(waitFor([&] { return dialog->currentResult().has_value(); }));
            dialog->findChild<ScanButton*>(QStringLiteral("primaryActionButton"))->click();
            ASSERT_TRUE(dialog->isActionBusy());
        } else {
            // No wait is needed: the dialog must already count as resolving when detect() returns.
            ASSERT_TRUE(dialog->isResolving());
        }
        dialog->reject();
        EXPECT_EQ(await(std::move(task)), std::nullopt);
        // The gate may fire only after the dialog has been destroyed, otherwise the late answer
        // would meet a closed but living object and prove less.
        ASSERT_TRUE(waitFor([&] { return dialog.isNull(); }));
        gate->fire();
        // The suspended coroutine resumes around here. There is nothing left to check, so the test
        // passes by getting through without a crash.
        drainEvents();
    }
}

TEST_F(BarcodeScannerDialogTest, ResultViewParts)
{
    // A label without an action: a disabled button; content replaces icon and title; a blank
    // message shows no body line; hideHint drops the line under the header.
    BarcodeScannerDialogResult result = plainResult(QStringLiteral("Hidden title"), QStringLiteral("   "));
    result.primaryActionLabel = QStringLiteral("Nothing to do");
    result.hideHint = true;
    // The widget is created with the parent it is given, so Qt deletes it together with that
    // parent.
    result.content = [](QWidget* parent) {
        auto* label = new QLabel(QStringLiteral("custom block"), parent);
        label->setObjectName(QStringLiteral("customBlock"));
        return static_cast<QWidget*>(label);
    };
    result.items = {{QStringLiteral("Barcode"), QStringLiteral("A"), "qr-code"_icon}};
    auto codes = std::make_shared<QStringList>();
    auto task = open(options([codes, result](QString code) { return answerWith(result, codes, code); }));
    camera()->detect({QStringLiteral("A")});
    ASSERT_TRUE(waitFor([this] { return opened->currentResult().has_value(); }));
    drainEvents();
    EXPECT_TRUE(opened->findChild<QLabel*>(QStringLiteral("customBlock")));
    EXPECT_FALSE(opened->findChild<QLabel*>(QStringLiteral("resultTitle")));
    EXPECT_FALSE(opened->findChild<QWidget*>(QStringLiteral("resultIcon")));
    EXPECT_FALSE(opened->findChild<QLabel*>(QStringLiteral("resultMessage")));
    EXPECT_EQ(opened->findChildren<QWidget*>(QStringLiteral("resultItem")).size(), 1);
    // The hint label is hidden but still exists, unlike the title, icon and message, which are not
    // found at all.
    EXPECT_FALSE(opened->findChild<QLabel*>(QStringLiteral("hintLabel"))->isVisible());
    auto* action = opened->findChild<ScanButton*>(QStringLiteral("primaryActionButton"));
    EXPECT_TRUE(action->isVisible());
    EXPECT_FALSE(action->isEnabled());
    opened->reject();
    await(std::move(task));

    // Without a label there is no action button; a message shows under the header.
    opened.clear();
    BarcodeScannerDialogResult bare = plainResult(QStringLiteral("Scan error"), QStringLiteral("Not found"));
    auto task2 = open(options([codes, bare](QString code) { return answerWith(bare, codes, code); }));
    camera()->detect({QStringLiteral("B")});
    ASSERT_TRUE(waitFor([this] { return opened && opened->currentResult().has_value(); }));
    EXPECT_FALSE(opened->findChild<ScanButton*>(QStringLiteral("primaryActionButton"))->isVisible());
    // The message appears twice: in the line under the header, where it takes the place of the
    // hint, and in the body.
    EXPECT_EQ(opened->findChild<QLabel*>(QStringLiteral("hintLabel"))->text(), QStringLiteral("Not found"));
    EXPECT_TRUE(opened->findChild<QLabel*>(QStringLiteral("resultMessage")));
    opened->reject();
    await(std::move(task2));
}

TEST_F(BarcodeScannerDialogTest, LeavingTheApplicationStopsTheCameraAndReturningStartsIt)
{
    auto codes = std::make_shared<QStringList>();
    auto task = open(options([codes](QString code) { return answerWith(plainResult(QStringLiteral("R")), codes, code); }));
    EXPECT_TRUE(camera()->current.running);
    // The state is handed to the dialog directly, since a test cannot suspend the real
    // application.
    opened->handleApplicationState(Qt::ApplicationSuspended);
    ASSERT_TRUE(waitFor([this] { return !camera()->current.running; }));
    opened->handleApplicationState(Qt::ApplicationActive);
    ASSERT_TRUE(waitFor([this] { return camera()->current.running; }));

    // With a result shown, coming back does not restart the camera.
    camera()->detect({QStringLiteral("A")});
    ASSERT_TRUE(waitFor([this] { return opened->currentResult().has_value(); }));
    // The number of starts is compared because it would also show a restart that was stopped again
    // at once.
    const int starts = camera()->starts;
    opened->handleApplicationState(Qt::ApplicationActive);
    drainEvents();
    EXPECT_EQ(camera()->starts, starts);
    opened->reject();
    await(std::move(task));
}

TEST_F(BarcodeScannerDialogTest, TorchFollowsTheCameraAndReportsFailures)
{
    auto task = open(options());
    auto* torch = opened->findChild<ScanButton*>(QStringLiteral("torchButton"));
    ASSERT_TRUE(torch);
    EXPECT_TRUE(torch->isEnabled());
    EXPECT_EQ(torch->text(), QStringLiteral("Turn on light"));
    torch->click();
    ASSERT_TRUE(waitFor([this] { return opened->isTorchOn(); }));
    EXPECT_EQ(torch->text(), QStringLiteral("Turn off light"));

    // From here on the fake camera fails each torch change. The light is on at this point, so the
    // failed click was meant to turn it off and the flag has to stay true.
    camera()->torchError = QStringLiteral("Exception: torch is busy");
    torch->click();
    ASSERT_TRUE(waitFor([this] { return !snacks.isEmpty(); }));
    EXPECT_TRUE(opened->isTorchOn()) << "a failed toggle keeps the flag";

    // Only the torch field of the running camera's state changes, so the disabled button can come
    // from nothing else.
    platform::CameraScannerState state = camera()->current;
    state.torch = platform::TorchState::Unavailable;
    camera()->changeState(state);
    // Checked without a wait, so the button has to follow the state change synchronously.
    EXPECT_FALSE(torch->isEnabled());
    opened->reject();
    await(std::move(task));
}

TEST_F(BarcodeScannerDialogTest, CameraErrorMessages)
{
    const AppLocalizer english{QLocale(QLocale::English)};
    const QString noCamera = QStringLiteral("No camera was found. Close this window and enter the card number manually.");
    const QString allow = QStringLiteral("Allow camera access in your browser settings, then open the scanner again.");
    const QString busy = QStringLiteral("Close any other app using the camera, then try again.");
    // The rows pin the matching rules: case does not matter ("Access DENIED"), and "not found"
    // counts with a space, a hyphen or neither. "Not Allowed" with a space is not taken as a
    // permission error and gets the general advice, as does an empty text.
    const QList<std::pair<QString, QString>> cases{
        {QStringLiteral("NotFoundError"), noCamera},
        {QStringLiteral("Not Found"), noCamera},
        {QStringLiteral("not-found: 8"), noCamera},
        {QStringLiteral("Requested device not found"), noCamera},
        {QStringLiteral("NotAllowedError"), allow},
        {QStringLiteral("camera permission missing"), allow},
        {QStringLiteral("Access DENIED"), allow},
        {QStringLiteral("Not Allowed"), busy},
        {QStringLiteral("NotReadableError"), busy},
        {QString(), busy},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(BarcodeScannerDialog::friendlyMessage(text, english), expected) << text.toStdString();
}

TEST_F(BarcodeScannerDialogTest, DesktopWithoutCameraShowsTheNoCameraView)
{
    // Replaces the fake scanner from SetUp and must come before the dialog opens, as the dialog is
    // expected to fail at its first start.
    platform::Platform::setCameraScanner(std::make_shared<platform::UnavailableCameraScanner>());
    // The fixture's own open() would wait for a fake camera to start, which cannot happen here, so
    // the dialog is opened directly.
    auto task = BarcodeScannerDialog::open(page.get(), options());
    ASSERT_TRUE(waitFor([this] { return opened && opened->startError().has_value(); }));
    drainEvents();
    auto* errorView = opened->findChild<QWidget*>(QStringLiteral("cameraErrorView"));
    ASSERT_TRUE(errorView);
    EXPECT_TRUE(errorView->isVisible());
    EXPECT_EQ(opened->findChild<QLabel*>(QStringLiteral("cameraErrorTitle"))->text(), QStringLiteral("Could not start the camera"));
    EXPECT_EQ(opened->findChild<QLabel*>(QStringLiteral("cameraErrorMessage"))->text(),
              QStringLiteral("No camera was found. Close this window and enter the card number manually."));
    // The close button still works.
    opened->findChild<ScanButton*>(QStringLiteral("closeButton"))->click();
    EXPECT_EQ(await(std::move(task)), std::nullopt);
}

TEST_F(BarcodeScannerDialogTest, EmbeddedHasNoFrameAndClosesOnACode)
{
    BarcodeScannerDialogOptions o = options();
    o.embedded = true;
    o.scannerHeight = 400;
    // Built without the static open(), so there is no task to await; the result is read from the
    // finished signal and scannedCode().
    auto* dialog = new BarcodeScannerDialog(std::move(o), page.get());
    // Makes the dialog an ordinary child of the page instead of a window of its own.
    dialog->setWindowFlags(Qt::Widget);
    dialog->setGeometry(0, 0, 900, 820);
    // -1 is neither Accepted (1) nor Rejected (0), so it shows that the signal has not come yet.
    int finished = -1;
    QObject::connect(dialog, &QDialog::finished, [&finished](int code) { finished = code; });
    dialog->show();
    ASSERT_TRUE(waitFor([this] { return camera() && camera()->current.running; }));
    EXPECT_FALSE(dialog->findChild<QWidget*>(QStringLiteral("scannerCard")));
    camera()->detect({QStringLiteral("CODE-1")});
    // Nothing is drained after detect(), so the dialog must finish within that call.
    EXPECT_EQ(finished, QDialog::Accepted);
    EXPECT_EQ(dialog->scannedCode(), QStringLiteral("CODE-1"));
    // Deleted while `finished` is still alive, because the connected lambda writes to it by
    // reference.
    delete dialog;
}

} // namespace

namespace {

TEST_F(BarcodeScannerDialogTest, NoCameraViewScreenshots)
{
    platform::Platform::setCameraScanner(std::make_shared<platform::UnavailableCameraScanner>());
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // Without this the second round could find the dialog of the first, whose start error is
        // already set.
        opened.clear();
        test::setInterfaceLanguage(page.get(), language);
        // Read after the language is set, so the title and hint follow it; options() on its own
        // would give English texts in both rounds.
        const AppLocalizer texts = loc(page.get());
        BarcodeScannerDialogOptions o = options();
        o.title = texts.tr(QStringLiteral("screens_scan_card_screen.001"));
        o.hint = texts.tr(QStringLiteral("screens_scan_card_screen.041"));
        auto task = BarcodeScannerDialog::open(page.get(), std::move(o));
        ASSERT_TRUE(waitFor([this] { return opened && opened->startError().has_value(); }));
        test::saveCheckedScreenshot(page.get(), QStringLiteral("scanner_dialog_no_camera_") + language, QSize(900, 820));
        opened->reject();
        await(std::move(task));
    }
}

} // namespace

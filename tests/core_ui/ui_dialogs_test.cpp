/*
 * Drives the rejection reason dialog, the local security prompt and the cashier beep through fake
 * platform services and a clock the tests move by hand. A test first hands answer() its steps,
 * then awaits the call that opens a dialog; the alert service's test hook passes that dialog to
 * the next step, which types and clicks as a user would, and the awaited result is checked. The
 * fixture's count of opened dialogs tells a prompt that never came from one that was declined, as
 * both give false.
 */
#include "app/auth/local_security_service.h"
#include "app/core/app_alert_service.h"
#include "app/core/cashier_sound.h"
#include "app/base/clock.h"
#include "app/core/foundation_testing.h"
#include "app/core/local_security_prompt.h"
#include "app/core/rejection_reason_dialog.h"

#include "core_ui/qt_printers.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pelvora {
namespace {

using test::await;

class DialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        testonly::resetAppLocaleService();
        resetLocalSecurityStateForTests();
        // A fixed instant, so the reminder's interval passes only when a test advances the clock.
        Clock::set(TimePoint(std::chrono::seconds(1'700'000'000)));
        page = std::make_unique<QWidget>();
        test::setInterfaceLanguage(page.get(), QStringLiteral("en"));
        page->resize(800, 600);
        page->show();
    }

    // The hook captures this fixture, so it goes first. The page is destroyed before the events
    // are drained, so that whatever its end leaves queued runs while the fixture still exists.
    void TearDown() override
    {
        AppAlertService::clearTestHook();
        page.reset();
        test::drainEvents();
        Clock::reset();
    }

    // Each opened dialog is handed to the next step in turn.
    void answer(QList<std::function<void(QDialog*)>> steps)
    {
        // Replaces any steps left over but keeps `opened`, which therefore counts over the whole
        // test.
        pending = std::move(steps);
        AppAlertService::setTestHook({[this](QDialog* dialog) {
                                          ++opened;
                                          // A dialog no step expects is counted and rejected, so
                                          // the test fails on its count instead of waiting for an
                                          // answer.
                                          if (pending.isEmpty()) {
                                              dialog->reject();
                                              return;
                                          }
                                          // The step leaves the list before it runs, so a dialog
                                          // opened from inside it would get the following step.
                                          pending.takeFirst()(dialog);
                                      },
                                      {}});
    }

    static QAbstractButton* button(QDialog* dialog, const char* name)
    {
        return dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    test::FakePlatform fakes;
    std::unique_ptr<QWidget> page;
    QList<std::function<void(QDialog*)>> pending;
    int opened = 0;
};

TEST_F(DialogTest, RejectionReasonIsRequiredAndTrimmed)
{
    answer({[this](QDialog* dialog) {
        auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"));
        auto* error = dialog->findChild<QLabel*>(QStringLiteral("reasonError"));
        ASSERT_NE(field, nullptr);
        // focusWidget() names the child that holds focus within the dialog, even when its window
        // is not the active one.
        EXPECT_EQ(dialog->focusWidget(), field) << "focused at once";
        EXPECT_FALSE(error->isVisible());
        QTest::keyClicks(field, QStringLiteral("   "));
        QTest::mouseClick(button(dialog, "confirmButton"), Qt::LeftButton);
        EXPECT_TRUE(dialog->isVisible()) << "a blank reason keeps the dialog open";
        EXPECT_TRUE(error->isVisible());
        EXPECT_EQ(error->text(), QStringLiteral("A rejection reason is required before you continue."));
        // The test does not clear the three blanks typed earlier, so the expected result has
        // spaces trimmed from it.
        QTest::keyClicks(field, QStringLiteral("Duplicate request  "));
        EXPECT_TRUE(error->isVisible()) << "the error stays until the next confirmation";
        test::saveScreenshot(page.get(), QStringLiteral("rejection_reason_dialog_en"));
        QTest::mouseClick(button(dialog, "confirmButton"), Qt::LeftButton);
    }});
    const auto reason = await(showRejectionReasonDialog(page.get(), QStringLiteral("Confirm rejection"),
                                                        QStringLiteral("Rejection reason")));
    EXPECT_EQ(reason, QStringLiteral("Duplicate request"));
}

TEST_F(DialogTest, RejectionReasonOptionalGivesAnEmptyText)
{
    answer({[this](QDialog* dialog) { QTest::mouseClick(button(dialog, "confirmButton"), Qt::LeftButton); }});
    // The last argument, false, lets an empty field be confirmed.
    const auto reason = await(showRejectionReasonDialog(page.get(), QStringLiteral("Reject"), QStringLiteral("Reject request"), false));
    // Confirming with no text must differ from closing: a present but empty value here, nullopt
    // when the dialog is dismissed.
    ASSERT_TRUE(reason.has_value());
    EXPECT_EQ(*reason, QString());
}

TEST_F(DialogTest, RejectionReasonClosedAnyOtherWayGivesNone)
{
    // The cancel button, the Escape key, and a click on the dialog's parent near its top left
    // corner.
    const QList<std::function<void(QDialog*)>> ways = {
        [this](QDialog* dialog) { QTest::mouseClick(button(dialog, "cancelButton"), Qt::LeftButton); },
        [](QDialog* dialog) { QTest::keyClick(dialog->focusWidget() ? dialog->focusWidget() : dialog, Qt::Key_Escape); },
        [](QDialog* dialog) { QTest::mouseClick(dialog->parentWidget(), Qt::LeftButton, {}, QPoint(4, 4)); },
    };
    for (int i = 0; i < ways.size(); ++i) {
        SCOPED_TRACE(i);
        answer({[way = ways[i]](QDialog* dialog) {
            // Text is typed first, to show that dismissing drops it rather than returning it.
            QTest::keyClicks(dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonField")), QStringLiteral("typed"));
            way(dialog);
        }});
        EXPECT_EQ(await(showRejectionReasonDialog(page.get(), QStringLiteral("Confirm"), QStringLiteral("Title"))),
                  std::nullopt);
    }
    // Deferred deletions run only once events are processed, so they are drained before looking
    // for leftover dialogs.
    test::drainEvents();
    EXPECT_TRUE(page->findChildren<QDialog*>().isEmpty()) << "closed dialogs are deleted";
}

TEST_F(DialogTest, SecurityPromptNeverShowsWithAPin)
{
    await(LocalSecurityService::savePin(QStringLiteral("1234")));
    answer({});
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    EXPECT_EQ(opened, 0);
}

TEST_F(DialogTest, SecurityPromptAsksOnceADay)
{
    answer({[this](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Protect this device"));
        test::saveScreenshot(page.get(), QStringLiteral("local_security_prompt_en"));
        QTest::mouseClick(button(dialog, "cancelButton"), Qt::LeftButton);
    }});
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(await(LocalSecurityService::shouldPromptLocalSecuritySetupReminder())) << "declining stores the time";

    // No step is left, so a prompt here would be rejected and also give false; only `opened`
    // staying at 1 shows that none appeared.
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    Clock::advance(std::chrono::hours(23));
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    EXPECT_EQ(opened, 1);

    // 23 + 1 hours is exactly 24, which already counts as due. It also shows that the silent check
    // at 23 hours did not restart the interval.
    Clock::advance(std::chrono::hours(1));
    answer({[this](QDialog* dialog) { QTest::mouseClick(button(dialog, "openSettingsButton"), Qt::LeftButton); }});
    EXPECT_TRUE(await(showOptionalLocalSecuritySetupPrompt(page.get()))) << "24 hours later it asks again";
    EXPECT_EQ(opened, 2);
}

// Neither a hidden page nor a null pointer may open the prompt, and neither may store the time as
// declining does, or the user would lose a day's reminder unseen.
TEST_F(DialogTest, SecurityPromptForAScreenThatWentAwayLeavesTheReminderDue)
{
    answer({});
    page->hide();
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(QPointer<QWidget>())));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(await(LocalSecurityService::shouldPromptLocalSecuritySetupReminder()));
}

TEST_F(DialogTest, CashierBeepIsTheSystemClick)
{
    await(playCashierBeep());
    await(playCashierBeep());
    EXPECT_EQ(fakes.systemSound->clicks, 2);
}

} // namespace
} // namespace pelvora

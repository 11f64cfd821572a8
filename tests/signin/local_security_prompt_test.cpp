// The optional reminder to protect the device: never with a PIN, at most once a day, and nothing
// for a screen that has gone.
#include "app/signin/local_security_prompt.h"

#include "app/auth/local_security_service.h"
#include "app/base/clock.h"
#include "app/core/foundation_testing.h"
#include "app/core/alert_host.h"

#include "support/async.h"
#include "support/dialog_fixture.h"
#include "support/fake_platform.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QDialog>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pelvora {
namespace {

using test::await;

// Runs the security reminder against a scripted dialog and a clock the test can move. Each test
// lists its replies with answer() before it awaits the prompt, and opened counts the dialogs that
// really appeared. The prompt's result is true when the user chooses to open the settings, and
// false when they decline or nothing is shown.
class LocalSecurityPromptTest : public test::ScriptedDialogTest {};

TEST_F(LocalSecurityPromptTest, SecurityPromptNeverShowsWithAPin)
{
    await(LocalSecurityService::savePin(QStringLiteral("1234")));
    answer({});
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    EXPECT_EQ(opened, 0);
}

TEST_F(LocalSecurityPromptTest, SecurityPromptAsksOnceADay)
{
    answer({[this](QDialog* dialog) {
        EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("dialogTitle"))->text(), QStringLiteral("Protect this device"));
        test::saveScreenshot(page.get(), QStringLiteral("local_security_prompt_en"));
        QTest::mouseClick(button(dialog, "cancelButton"), Qt::LeftButton);
    }});
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    EXPECT_EQ(opened, 1);
    EXPECT_FALSE(await(LocalSecurityService::shouldPromptLocalSecuritySetupReminder())) << "declining stores the time";

    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    // Time counts from the decline, and the calls that showed nothing don't restart it: 23 hours
    // is too early, and one more makes the full 24.
    Clock::advance(std::chrono::hours(23));
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    EXPECT_EQ(opened, 1);

    Clock::advance(std::chrono::hours(1));
    // A new script for the second dialog; opened is not reset and goes on to 2.
    answer({[this](QDialog* dialog) { QTest::mouseClick(button(dialog, "openSettingsButton"), Qt::LeftButton); }});
    EXPECT_TRUE(await(showOptionalLocalSecuritySetupPrompt(page.get()))) << "24 hours later it asks again";
    EXPECT_EQ(opened, 2);
}

TEST_F(LocalSecurityPromptTest, SecurityPromptForAScreenThatWentAwayLeavesTheReminderDue)
{
    answer({});
    // Two ways for a screen to be gone: hidden here, and a null pointer below.
    page->hide();
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(QPointer<QWidget>())));
    EXPECT_EQ(opened, 0);
    // Nothing was shown, so no time was stored and the next visible screen can still ask.
    EXPECT_TRUE(await(LocalSecurityService::shouldPromptLocalSecuritySetupReminder()));
}

} // namespace
} // namespace pelvora

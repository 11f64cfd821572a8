// The optional reminder to protect the device: never with a PIN, at most once a day, and nothing
// for a screen that has gone.
#include "app/signin/local_security_prompt.h"

#include "app/auth/local_security_service.h"
#include "app/base/clock.h"
#include "app/core/foundation_testing.h"
#include "app/core/alert_host.h"

#include "support/async.h"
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

class LocalSecurityPromptTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        testonly::resetAppLocaleService();
        resetLocalSecurityStateForTests();
        Clock::set(TimePoint(std::chrono::seconds(1'700'000'000)));
        page = std::make_unique<QWidget>();
        test::setInterfaceLanguage(page.get(), QStringLiteral("en"));
        page->resize(800, 600);
        page->show();
    }

    void TearDown() override
    {
        AlertHost::clearTestHook();
        page.reset();
        test::drainEvents();
        Clock::reset();
    }

    // Each opened dialog is handed to the next step in turn; one nobody scripted is closed.
    void answer(QList<std::function<void(QDialog*)>> steps)
    {
        pending = std::move(steps);
        AlertHost::setTestHook({[this](QDialog* dialog) {
                                          ++opened;
                                          if (pending.isEmpty()) {
                                              dialog->reject();
                                              return;
                                          }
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
    Clock::advance(std::chrono::hours(23));
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    EXPECT_EQ(opened, 1);

    Clock::advance(std::chrono::hours(1));
    answer({[this](QDialog* dialog) { QTest::mouseClick(button(dialog, "openSettingsButton"), Qt::LeftButton); }});
    EXPECT_TRUE(await(showOptionalLocalSecuritySetupPrompt(page.get()))) << "24 hours later it asks again";
    EXPECT_EQ(opened, 2);
}

TEST_F(LocalSecurityPromptTest, SecurityPromptForAScreenThatWentAwayLeavesTheReminderDue)
{
    answer({});
    page->hide();
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(page.get())));
    EXPECT_FALSE(await(showOptionalLocalSecuritySetupPrompt(QPointer<QWidget>())));
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(await(LocalSecurityService::shouldPromptLocalSecuritySetupReminder()));
}

} // namespace
} // namespace pelvora

/*
 * Replaces the platform services and resets the locale and security state before the page is
 * built, so that no test starts from another's leftovers. A test queues its steps with `answer`
 * before it triggers the code; from then on a hook in AlertHost runs one step per dialog.
 */
#pragma once

// A shown page in English on a set clock, with every dialog the code opens handed to scripted steps.
#include "app/auth/local_security_service.h"
#include "app/base/clock.h"
#include "app/core/alert_host.h"
#include "app/core/foundation_testing.h"

#include "support/fake_platform.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QAbstractButton>
#include <QDialog>
#include <QList>
#include <QWidget>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace pelvora::test {

class ScriptedDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = installFakePlatform();
        testonly::resetAppLocaleService();
        resetLocalSecurityStateForTests();
        Clock::set(TimePoint(std::chrono::seconds(1'700'000'000)));
        page = std::make_unique<QWidget>();
        setInterfaceLanguage(page.get(), QStringLiteral("en"));
        page->resize(800, 600);
        page->show();
    }

    void TearDown() override
    {
        // Cleared first, because the hook holds a pointer to this fixture.
        AlertHost::clearTestHook();
        page.reset();
        drainEvents();
        Clock::reset();
    }

    // Each opened dialog is handed to the next step in turn; one nobody scripted is closed.
    void answer(QList<std::function<void(QDialog*)>> steps)
    {
        // Calling again drops the steps still queued, while `opened` keeps counting.
        pending = std::move(steps);
        AlertHost::setTestHook({[this](QDialog* dialog) {
                                    ++opened;
                                    if (pending.isEmpty()) {
                                        dialog->reject();
                                        return;
                                    }
                                    // The step leaves the queue before it runs, so a dialog opened
                                    // from inside it gets the following step.
                                    pending.takeFirst()(dialog);
                                },
                                {}});
    }

    static QAbstractButton* button(QDialog* dialog, const char* name)
    {
        // Null when the dialog has no button of that object name.
        return dialog->findChild<QAbstractButton*>(QString::fromLatin1(name));
    }

    FakePlatform fakes;
    std::unique_ptr<QWidget> page;
    QList<std::function<void(QDialog*)>> pending;
    int opened = 0;
};

} // namespace pelvora::test

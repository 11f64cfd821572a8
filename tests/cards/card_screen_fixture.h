#pragma once

// The service fixture of the card screens' tests: the light theme, no PDF left from an earlier test,
// connectivity forgotten after each test, and every dialog recorded by name and texts, then answered
// by the test or closed.

#include "app/cards/issue/pdf_service.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/services/connectivity_service.h"
#include "tests/api/service_test_fixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QStringList>
#include <QTimer>

#include <functional>

namespace pelvora::test {

// The dialog's label texts without isolates, joined by "|".
inline QString dialogText(QDialog* dialog)
{
    QStringList texts;
    for (QLabel* label : dialog->findChildren<QLabel*>())
        texts.append(stripIsolates(label->text()));
    return texts.join(QLatin1Char('|'));
}

class CardScreenTest : public ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        AppTheme::applyLightTheme(*qApp);
        AlertHost::resetForTesting();
        PDFService::instance().resetForTesting();
        // Each dialog is recorded as "<object name>:<texts>". `answer`, when set, may take it (it
        // says so by returning true); otherwise a confirmation is confirmed where
        // `confirmConfirmations` is set, and the rest are closed.
        AlertHost::TestHook hook;
        hook.dialogOpened = [this](QDialog* dialog) {
            dialogs.append(dialog->objectName() + QLatin1Char(':') + dialogText(dialog));
            if (answer && answer(dialog))
                return;
            if (confirmConfirmations && dialog->objectName() == QLatin1String("confirmDialog")) {
                QTimer::singleShot(0, dialog, [dialog] { dialog->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click(); });
                return;
            }
            QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
        };
        AlertHost::setTestHook(hook);
    }

    void TearDown() override
    {
        AlertHost::clearTestHook();
        ConnectivityService::instance().resetForTesting();
        ServiceTest::TearDown();
    }

    bool confirmConfirmations = false;
    QStringList dialogs;
    std::function<bool(QDialog*)> answer;
};

} // namespace pelvora::test

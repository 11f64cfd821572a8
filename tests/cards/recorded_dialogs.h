#pragma once

// The card screens' tests see every dialog: each is recorded by name and texts, then answered by the
// test or closed.

#include "app/core/app_alert_service.h"
#include "app/core/bidi_text.h"

#include <QAbstractButton>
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

// Records each dialog as "<object name>:<texts>" in `dialogs`. `answer`, when set, may take the
// dialog (it says so by returning true); otherwise a confirmation is confirmed when `confirm` is
// set, and the rest are closed.
inline void recordAndAnswerDialogs(QStringList& dialogs, const std::function<bool(QDialog*)>& answer, bool confirm)
{
    AppAlertService::TestHook hook;
    hook.dialogOpened = [&dialogs, &answer, confirm](QDialog* dialog) {
        dialogs.append(dialog->objectName() + QLatin1Char(':') + dialogText(dialog));
        if (answer && answer(dialog))
            return;
        if (confirm && dialog->objectName() == QLatin1String("confirmDialog")) {
            QTimer::singleShot(0, dialog, [dialog] { dialog->findChild<QAbstractButton*>(QStringLiteral("confirmButton"))->click(); });
            return;
        }
        QTimer::singleShot(0, dialog, [dialog] { dialog->reject(); });
    };
    AppAlertService::setTestHook(hook);
}

} // namespace pelvora::test

/*
 * Stands in for the user in screen tests: it hooks into AlertHost, notes what each dialog and
 * snack bar says, and then answers the dialog from the event loop. Call install before the screen
 * under test can show anything.
 */
#pragma once

#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"

#include <QDialog>
#include <QLabel>
#include <QTimer>

#include <functional>

namespace pelvora::test {

// Records every dialog and snack bar the screens show, and answers each dialog: by `answer` when
// set (it may fill fields and press buttons), else by closing it.
struct DialogRecorder {
    struct Seen {
        QString name;
        QString title;
        QStringList lines;
    };
    QList<Seen> dialogs;
    QStringList snacks;
    std::function<void(QDialog*)> answer;

    // Both hooks hold a pointer to this recorder, so it must stay where it is and outlive anything
    // that can still show a dialog.
    void install()
    {
        AlertHost::TestHook hook;
        hook.dialogOpened = [this](QDialog* dialog) {
            Seen seen{dialog->objectName(), {}, {}};
            // A dialog may use either label name; if it has both, "dialogTitle" wins because it is
            // looked up last.
            for (const char* name : {"alertTitle", "dialogTitle"})
                if (auto* label = dialog->findChild<QLabel*>(QLatin1String(name)))
                    seen.title = label->text();
            for (const char* name : {"alertMessage", "dialogText", "line"})
                for (QLabel* label : dialog->findChildren<QLabel*>(QLatin1String(name)))
                    seen.lines.append(label->text());
            dialogs.append(seen);
            // The dialog may be destroyed before the timer fires, and the guard then turns null.
            QPointer<QDialog> guard(dialog);
            // The answer is copied now, so setting another one later affects only dialogs opened
            // after that.
            std::function<void(QDialog*)> respond = answer;
            // Answering from the event loop lets this hook return first, so a dialog is not closed
            // in the middle of being opened.
            QTimer::singleShot(0, dialog, [guard, respond] {
                if (!guard)
                    return;
                if (respond)
                    respond(guard);
                else
                    guard->reject();
            });
        };
        hook.snackShown = [this](const AlertHost::SnackRecord& snack) { snacks.append(snack.text); };
        AlertHost::setTestHook(hook);
    }

    QStringList titles() const
    {
        QStringList list;
        for (const Seen& seen : dialogs)
            list.append(seen.title);
        return list;
    }
};

} // namespace pelvora::test

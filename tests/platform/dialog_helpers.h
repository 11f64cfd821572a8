#pragma once

#include <QApplication>
#include <QDeadlineTimer>
#include <QWidget>

// Waits (running the event loop) for a visible top-level widget of type T; nullptr after 5 s.
template <typename T>
T* waitForTopLevel()
{
    QDeadlineTimer deadline(5000);
    while (!deadline.hasExpired()) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* found = qobject_cast<T*>(widget); found && found->isVisible())
                return found;
        }
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return nullptr;
}

// Deletes the dialogs closed so far (their deleteLater() waits for an event loop that may not come).
inline void deleteClosedDialogs()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

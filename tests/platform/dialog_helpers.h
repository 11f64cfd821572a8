#pragma once

#include "support/wait.h"

#include <QApplication>
#include <QWidget>

// Waits (running the event loop) for a visible top-level widget of type T; nullptr when none came
// within the wait's cap.
template <typename T>
T* waitForTopLevel()
{
    T* found = nullptr;
    pelvora::test::waitUntil([&found] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (auto* candidate = qobject_cast<T*>(widget); candidate && candidate->isVisible()) {
                found = candidate;
                return true;
            }
        }
        return false;
    });
    return found;
}

// Deletes the dialogs closed so far (their deleteLater() waits for an event loop that may not come).
inline void deleteClosedDialogs()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

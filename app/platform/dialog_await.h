#pragma once

#include <QApplication>
#include <QDialog>
#include <QPointer>

#include <coroutine>
#include <memory>

namespace pelvora::platform {

// The window a platform dialog opens over: the active window while it is shown (a closed dialog
// can still be the active window until it is deleted, and a child of it would go with it).
inline QWidget* dialogParent()
{
    QWidget* active = QApplication::activeWindow();
    return active && active->isVisible() ? active : nullptr;
}

// `int code = co_await OpenDialog(dialog);` opens the dialog with open() and resumes when it has
// finished, with its result code. Never exec(): the application keeps one event loop. A dialog
// destroyed before it finished counts as rejected. The resumption is posted to the application
// object, so the awaiting coroutine never runs inside the dialog's own signal or destructor.
// The caller keeps ownership of the dialog (deleteLater() it afterwards).
class OpenDialog {
public:
    explicit OpenDialog(QDialog* dialog) : state(std::make_shared<State>())
    {
        state->dialog = dialog;
    }

    bool await_ready() const noexcept { return state->dialog.isNull(); }

    void await_suspend(std::coroutine_handle<> handle)
    {
        // The connections hold the shared state, not this awaiter, which the coroutine machinery
        // may move.
        std::weak_ptr<State> weak = state;
        state->finished = QObject::connect(state->dialog.data(), &QDialog::finished,
                                           [weak, handle](int code) { finish(weak, handle, code); });
        state->destroyed = QObject::connect(state->dialog.data(), &QObject::destroyed,
                                            [weak, handle] { finish(weak, handle, QDialog::Rejected); });
        state->dialog->open();
    }

    int await_resume() const noexcept { return state->result; }

private:
    struct State {
        QPointer<QDialog> dialog;
        QMetaObject::Connection finished;
        QMetaObject::Connection destroyed;
        int result = QDialog::Rejected;
        ~State()
        {
            QObject::disconnect(finished);
            QObject::disconnect(destroyed);
        }
    };

    static void finish(const std::weak_ptr<State>& weak, std::coroutine_handle<> handle, int code)
    {
        auto state = weak.lock();
        if (!state)
            return;
        QObject::disconnect(state->finished);
        QObject::disconnect(state->destroyed);
        state->result = code;
        QMetaObject::invokeMethod(QCoreApplication::instance(), [handle] { handle.resume(); },
                                  Qt::QueuedConnection);
    }

    std::shared_ptr<State> state;
};

} // namespace pelvora::platform

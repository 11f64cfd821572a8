#pragma once

#include <QCoro/QCoroTask>
#include <QColor>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>

class QDialog;
class QWidget;

namespace pelvora {

enum class AppAlertType { success, error, info };

// Where the application's dialogs and snack bars appear: every dialog opens through runDialog,
// inside the window of the screen that asks, and every snack bar through showSnack. What to show
// and what follows (the error dialog's decisions) belongs to AppAlertService above. All members
// are static.
class AlertHost {
public:
    // The widget a dialog or its texts fall back to when the asking screen gave none: the
    // application's navigator, which the services layer sets.
    static void setFallbackContext(QWidget* widget);
    static QWidget* fallbackContext();

    // ---- Dialogs ----
    // Opens `dialog` inside the window of `context` (else the fallback's) above a dimming barrier,
    // tells the test hook, and completes with the dialog's result code once it has finished. The
    // dialog is deleted afterwards. Every dialog of the application opens through here. While it
    // is open it holds the window's keyboard and clicks (see DialogBarrier); when it closes, the
    // focus goes back to where it was.
    static QCoro::Task<int> runDialog(QPointer<QWidget> context, QDialog* dialog, bool barrierDismissible);

    // ---- Snack bars ----
    static void showSnack(QWidget* context, const QString& message,
                          std::chrono::milliseconds duration = std::chrono::seconds(3),
                          AppAlertType type = AppAlertType::info);
    // A snack bar with one action button; it closes when the action is used. A zero duration
    // keeps it until the action or its close button is pressed.
    struct SnackAction {
        QString label;
        std::function<void()> run;
    };
    static void showSnack(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                          AppAlertType type, SnackAction action);
    // Takes the snack bar of the context's window away at once, if one shows.
    static void hideSnack(QWidget* context);

    // ---- Looks ----
    struct Style {
        QColor accent;
        QColor soft;
        QString icon;
    };
    static Style styleFor(AppAlertType type);
    static QString typeName(AppAlertType type);

    // ---- Tests ----
    struct SnackRecord {
        QString text;
        AppAlertType type = AppAlertType::info;
        std::chrono::milliseconds duration{0};
        bool shown = false; // false when there was no window to show it in
        QString actionLabel; // empty without an action
    };
    struct TestHook {
        // Called from the event loop just after a dialog has opened; answer it by pressing its
        // buttons (they have object names) or by closing it.
        std::function<void(QDialog* dialog)> dialogOpened;
        std::function<void(const SnackRecord& snack)> snackShown;
    };
    static void setTestHook(TestHook hook);
    static void clearTestHook();
    // Forgets the snack bar suppression state.
    static void resetForTesting();

    static constexpr std::chrono::milliseconds snackSuppression{4000};

private:
    static void showSnackBar(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                             AppAlertType type, const SnackAction* action);
};

} // namespace pelvora

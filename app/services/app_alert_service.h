#pragma once

#include "app/core/error_message_service.h"
#include "app/base/json.h"
#include "app/core/widgets/app_icons.h"

#include <QCoro/QCoroTask>
#include <QColor>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QDialog;
class QWidget;

namespace pelvora {

class Navigator;

enum class AppAlertType { success, error, info };

// The one way the application shows the outcome of an action: modal success, error and
// information dialogs, and floating snack bars. Dialogs open inside the window of the screen that
// asks, are awaited (never a nested event loop), and complete when closed. Around the error dialog
// sit three decisions: a network failure gets a fixed title and is not reported; any other visible
// error is reported; an error meaning the login session is gone leads to the unlock or sign-in
// screen. All members are static.
class AppAlertService {
public:
    // ---- The navigator ----
    // The application's one navigator; the shell sets it. "Mounted" means set and alive.
    static void setNavigator(Navigator* navigator);
    static Navigator* navigator();

    // ---- Dialogs and snack bars ----
    struct ErrorOptions {
        std::optional<QString> title;
        // Screen, action and what the user entered (never a password); travels with the report.
        std::optional<Json> extraContext;
        bool includeSupportGuidance = true; // accepted; changes nothing
        bool reportVisibleError = true;
    };
    static QCoro::Task<void> showError(QPointer<QWidget> context, ErrorValue error, ErrorOptions options);
    static QCoro::Task<void> showError(QPointer<QWidget> context, ErrorValue error);
    static QCoro::Task<void> showSuccess(QPointer<QWidget> context, QString message,
                                         std::optional<QString> title = std::nullopt);
    static QCoro::Task<void> showInfo(QPointer<QWidget> context, QString message, QString title);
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

    // Opens `dialog` inside the window of `context` (else the navigator's) above a dimming barrier,
    // tells the test hook, and completes with the dialog's result code once it has finished. The
    // dialog is deleted afterwards. Every dialog of the application opens through here. While it
    // is open it holds the window's keyboard and clicks (see DialogBarrier); when it closes, the
    // focus goes back to where it was.
    static QCoro::Task<int> runDialog(QPointer<QWidget> context, QDialog* dialog, bool barrierDismissible);

    // ---- Decisions ----
    struct Style {
        QColor accent;
        QColor soft;
        QString icon;
    };
    static Style styleFor(AppAlertType type);
    static QString typeName(AppAlertType type);

    // What a dialog of `type` for this error shows and does.
    struct Decision {
        QString title;
        QString message;
        bool networkFailure = false;
        bool report = false;
        std::optional<QString> supportPhone;
        bool returnHome = false;
        bool freshLogin = false;
    };
    static Decision decide(AppAlertType type, const ErrorValue& error, const std::optional<QString>& title,
                           bool reportVisibleError);

    static std::optional<QString> extractSupportPhone(const QString& text);
    static bool shouldReturnHomeOnAcknowledge(const QString& text);
    static bool messageContainsAny(const QString& text, const QString& key);
    // The route that holds `context`, trimmed; none when it is in no route or nothing is mounted.
    static std::optional<QString> currentRouteName(const QWidget* context);

    // Opens an SMS to the digits of `phone` (waiting at most 8 s); says so in a snack bar when it
    // cannot.
    static QCoro::Task<void> openSms(QString phone);
    // Leaves the signed-in part: realtime notifications stopped, offline mode off, then "/unlock"
    // when trusted unlock is possible, else "/login", with every other route removed.
    static QCoro::Task<void> restartLoginFlow();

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
    static constexpr std::chrono::milliseconds smsLaunchLimit{8000};

    enum DialogAnswer { Acknowledged = 1, SignInAgain = 2 };

private:
    static void showSnackBar(QWidget* context, const QString& message, std::chrono::milliseconds duration,
                             AppAlertType type, const SnackAction* action);
    static QCoro::Task<void> show(QPointer<QWidget> context, ErrorValue error, QString title, AppAlertType type,
                                  std::optional<Json> extraContext, bool reportVisibleError);
};

} // namespace pelvora

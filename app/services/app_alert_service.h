#pragma once

#include "app/core/alert_host.h"
#include "app/core/error_message_service.h"
#include "app/base/json.h"
#include "app/core/widgets/app_icons.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QString>

#include <chrono>
#include <functional>
#include <optional>

class QWidget;

namespace pelvora {

class Navigator;

// The one way the application shows the outcome of an action: modal success, error and
// information dialogs. They open through AlertHost inside the window of the screen that asks, are
// awaited (never a nested event loop), and complete when closed. Around the error dialog sit three
// decisions: a network failure gets a fixed title and is not reported; any other visible error is
// reported; an error meaning the login session is gone leads to the unlock or sign-in screen. All
// members are static.
class AppAlertService {
public:
    // ---- The navigator ----
    // The application's one navigator; the shell sets it. "Mounted" means set and alive. It is
    // also where AlertHost opens what has no screen of its own.
    static void setNavigator(Navigator* navigator);
    static Navigator* navigator();

    // ---- Dialogs ----
    struct ErrorOptions {
        std::optional<QString> title;
        // Screen, action and what the user entered (never a password); travels with the report.
        std::optional<Json> extraContext;
        bool includeSupportGuidance = true; // accepted; changes nothing
        bool reportVisibleError = true;
        // Escape closes it as its OK does (where OK only closes it): for an error the screen tells
        // again in its own page, so that the dialog never holds the user.
        bool closesWithEscape = false;
    };
    static QCoro::Task<void> showError(QPointer<QWidget> context, ErrorValue error, ErrorOptions options);
    static QCoro::Task<void> showError(QPointer<QWidget> context, ErrorValue error);
    static QCoro::Task<void> showSuccess(QPointer<QWidget> context, QString message,
                                         std::optional<QString> title = std::nullopt);
    static QCoro::Task<void> showInfo(QPointer<QWidget> context, QString message, QString title);

    // ---- Decisions ----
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

    static constexpr std::chrono::milliseconds smsLaunchLimit{8000};

    enum DialogAnswer { Acknowledged = 1, SignInAgain = 2 };

private:
    static QCoro::Task<void> show(QPointer<QWidget> context, ErrorValue error, QString title, AppAlertType type,
                                  std::optional<Json> extraContext, bool reportVisibleError, bool closesWithEscape = false);
};

} // namespace pelvora

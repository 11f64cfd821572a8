#pragma once

#include "app/auth/auth_service.h"
#include "app/signin/device_unlock_controller.h"
#include "app/core/app_localizer.h"

#include <QCoro/QCoroTask>
#include <QPointer>
#include <QVariantMap>
#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;

namespace pelvora {

class FormField;
class PelveraButton;

// Reopens the saved session of a trusted device with the local PIN or biometrics. Shown as the
// route "/unlock", or by the shell's lock guard in place of the route it guards; after the unlock
// it makes sure the session has its permission data, starts the realtime notifications and
// replaces the whole stack with the return route (the guard's screen does not navigate: the guard
// shows the guarded route by itself once the lock is open).
class DeviceUnlockScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/unlock");

    enum class Presentation { Route, Guard };

    DeviceUnlockScreen(std::optional<QString> returnRoute, QVariantMap routeArguments,
                       Presentation presentation = Presentation::Route, QWidget* parent = nullptr);

    // "/unlock" with its optional {"returnRoute": text}.
    static QWidget* create(const QVariantMap& arguments);
    // The lock guard's screen for the route it stands in for.
    static QWidget* createForGuard(const QString& guardedRoute, const QVariantMap& guardedArguments = {});

    const DeviceUnlockController& controller() const { return state; }
    bool isGuardPresentation() const { return presentation == Presentation::Guard; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<void> load();
    void maybeAutoPromptBiometric();
    QCoro::Task<void> unlockBiometric();
    QCoro::Task<void> unlockPin();
    QCoro::Task<void> loginAnotherAccount();
    QCoro::Task<void> showError(QString titleKey, QString message);

    // What the end of an unlock needs, taken from the screen before it starts: under the guard the
    // screen is replaced (and deleted) as soon as the unlock is recorded, and the rest goes on
    // without it. `screen` is cleared then, so nothing shows or navigates from a screen that left.
    struct Completion {
        QPointer<DeviceUnlockScreen> screen;
        AuthService auth;
        QString returnRoute;
        bool underGuard = false;
    };
    Completion completion();
    static QCoro::Task<void> completeUnlock(Completion run);
    static QCoro::Task<void> finishLocalUnlock(Completion run);
    static void endBusy(const Completion& run);
    // The PIN field takes the keyboard once the screen shows it.
    void focusPin();

    void build();
    void refresh();
    QWidget* buildMainCard();

    DeviceUnlockController state;
    QVariantMap routeArguments;
    Presentation presentation;
    AuthService auth;

    QStackedWidget* pages = nullptr;
    QLabel* title = nullptr;
    QLabel* subtitle = nullptr;
    QWidget* pinSection = nullptr;
    FormField* pinField = nullptr;
    PelveraButton* pinButton = nullptr;
    QLabel* retryLine = nullptr;
    PelveraButton* biometricButton = nullptr;
};

} // namespace pelvora

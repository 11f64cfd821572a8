#pragma once

#include "app/auth/auth_service.h"
#include "app/auth/screens/device_unlock_controller.h"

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
    void changeEvent(QEvent* event) override;

private:
    QCoro::Task<void> load();
    void maybeAutoPromptBiometric();
    QCoro::Task<void> unlockBiometric();
    QCoro::Task<void> unlockPin();
    QCoro::Task<void> completeUnlock();
    QCoro::Task<void> finishLocalUnlock();
    QCoro::Task<void> loginAnotherAccount();
    QCoro::Task<void> showError(QString titleKey, QString message);
    // Still on screen for dialogs and navigation: alive and, under the guard, still locked.
    bool stillShown() const;

    void build();
    void refresh();
    QWidget* buildMainCard();

    DeviceUnlockController state;
    QVariantMap routeArguments;
    Presentation presentation;
    AuthService auth;
    bool unlockedUnderGuard = false;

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

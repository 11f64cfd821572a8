#pragma once

#include "app/auth/auth_service.h"
#include "app/signin/login_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

namespace pelvora {

class CountrySelectorField;
class FormField;
class LanguageTexts;
class NoticeBox;
class PelveraButton;

// The sign-in screen. Online ("/login"): a username or phone number with its dial code and a
// password; the service is asked for a sign-in code and the screen either signs in at once or
// hands over to the code screen. Offline ("/login-offline"): one button that opens the unlock
// screen for the session already saved on this device.
class LoginScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/login");
    static inline const QString offlineRouteName = QStringLiteral("/login-offline");

    explicit LoginScreen(LoginController controller, QWidget* parent = nullptr);

    // "/login" and "/login-offline", with the optional argument "initialIdentifier".
    static QWidget* create(const QVariantMap& arguments);
    static QWidget* createOffline(const QVariantMap& arguments);

    const LoginController& controller() const { return state; }

protected:
    // Tab goes through the form in reading order, the password's eye included.
    bool focusNextPrevChild(bool next) override;

private:
    QCoro::Task<void> loadAuthSettings();
    QCoro::Task<void> continueToOtp();
    QCoro::Task<void> finishLogin(QString identifier);
    QCoro::Task<bool> setupLocalSecurityIfNeeded(QString identifier);
    QCoro::Task<void> openSavedSessionWithLocalSecurity();
    QCoro::Task<void> showMessage(QString message, std::optional<QString> username = std::nullopt);
    void openRoute(const QString& name);
    void submitFromUsername();
    void submitFromPassword();
    void refresh();
    QWidget* buildLoginControls();

    LoginController state;
    AuthService auth;
    LanguageTexts* screenTexts = nullptr;
    NoticeBox* offlineNotice = nullptr;
    CountrySelectorField* countrySelector = nullptr;
    FormField* identifierField = nullptr;
    FormField* passwordField = nullptr;
    PelveraButton* submitButton = nullptr;
    QWidget* secondaryActions = nullptr;
    QPushButton* supportButton = nullptr;
    NoticeBox* registrationNotice = nullptr;
};

} // namespace pelvora

#pragma once

#include "app/auth/auth_service.h"
#include "app/signin/forgot_password_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace pelvora {

class CountrySelectorField;
class FormField;
class LanguageTexts;
class PelveraButton;

// Regains access in three independent steps on one page: find the username from identity data,
// ask for a recovery code for a username, and set a new password with that code. After a reset
// the screen closes itself.
class ForgotPasswordScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/forgot-password");

    explicit ForgotPasswordScreen(QWidget* parent = nullptr);

    static QWidget* create(const QVariantMap& arguments);

    const ForgotPasswordController& controller() const { return state; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QCoro::Task<void> loadSupportContact();
    QCoro::Task<void> pickBirthDate();
    QCoro::Task<void> lookupAccount();
    QCoro::Task<void> requestOtp();
    QCoro::Task<void> resetPassword();
    QCoro::Task<void> showError(QString titleKey, QString message, Json extraContext);
    void refresh();
    QWidget* buildHeroCard();
    QWidget* buildMainCard();
    Json requestContext() const;

    ForgotPasswordController state;
    AuthService auth;
    LanguageTexts* screenTexts = nullptr;
    QVBoxLayout* supportSlot = nullptr;
    FormField* nationalIdField = nullptr;
    FormField* birthDateField = nullptr;
    CountrySelectorField* countrySelector = nullptr;
    FormField* phoneField = nullptr;
    PelveraButton* lookupButton = nullptr;
    FormField* usernameField = nullptr;
    PelveraButton* sendButton = nullptr;
    QLabel* debugLine = nullptr;
    FormField* codeField = nullptr;
    FormField* passwordField = nullptr;
    PelveraButton* resetButton = nullptr;
};

} // namespace pelvora

#pragma once

#include "app/auth/auth_service.h"
#include "app/signin/register_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QCheckBox;
class QPushButton;
class QStackedLayout;

namespace pelvora {

class CountrySelectorField;
class FormField;
class LanguageTexts;
class NoticeBox;
class PelveraButton;

// Asks for an account with a full name, a WhatsApp number with its dial code and the acceptance
// of the terms, then hands over to the code screen. A registration of this device that waits for
// its code goes straight there; a referral captured from an invite link is attached.
class RegisterScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/register");

    explicit RegisterScreen(QWidget* parent = nullptr);

    static QWidget* create(const QVariantMap& arguments);

    const RegisterController& controller() const { return state; }

private:
    QCoro::Task<void> loadSettings();
    QCoro::Task<void> loadPendingReferral();
    QCoro::Task<void> checkPendingRegistrationForDevice();
    QCoro::Task<void> submit();
    void refresh();
    QWidget* buildRegisterControls();
    QWidget* buildDisabledState();
    QWidget* buildSecondaryActions(QWidget* parent, QPushButton** support);
    void backToLogin(const QVariantMap& arguments = {});
    void openSupport();

    RegisterController state;
    AuthService auth;
    LanguageTexts* screenTexts = nullptr;
    QStackedLayout* pages = nullptr;
    FormField* fullNameField = nullptr;
    CountrySelectorField* countrySelector = nullptr;
    FormField* whatsappField = nullptr;
    QWidget* referralCard = nullptr;
    NoticeBox* referralCode = nullptr;
    QCheckBox* termsBox = nullptr;
    PelveraButton* submitButton = nullptr;
    QPushButton* supportButton = nullptr;
    QPushButton* disabledSupportButton = nullptr;
};

} // namespace pelvora

#pragma once

#include "app/auth/auth_service.h"
#include "app/auth/screens/otp_verification_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;
class QTimer;

namespace pelvora {

class FormField;
class NoticeBox;
class PelveraButton;

// Takes the code the service sent by SMS and completes a sign-in ("login": signs in, runs the
// finishing steps and opens the next screen) or a registration ("register": sends it with the code,
// then back to the sign-in screen; no session is stored). Opened by the sign-in and registration
// screens only, under the route name below.
class OtpVerificationScreen : public QWidget {
    Q_OBJECT

public:
    static inline const QString routeName = QStringLiteral("/otp-verification");

    explicit OtpVerificationScreen(OtpVerificationArguments arguments, QWidget* parent = nullptr);

    // The route's arguments are OtpVerificationArguments::toMap().
    static QWidget* create(const QVariantMap& arguments);

    const OtpVerificationController& controller() const { return state; }

private:
    void startTimer();
    QCoro::Task<void> resend();
    QCoro::Task<void> verify();
    QCoro::Task<void> verifyRegistration(QString code);
    QCoro::Task<void> verifyLogin(QString code);
    void refresh();
    QWidget* buildMainCard();

    OtpVerificationController state;
    AuthService auth;
    QTimer* timer = nullptr;
    NoticeBox* infoNote = nullptr;
    QLabel* destination = nullptr;
    FormField* codeField = nullptr;
    NoticeBox* debugBox = nullptr;
    PelveraButton* verifyButton = nullptr;
    QLabel* countdown = nullptr;
    QPushButton* resendButton = nullptr;
};

} // namespace pelvora

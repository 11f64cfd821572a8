#pragma once

#include "app/auth/auth_service.h"
#include "app/signin/otp_verification_controller.h"

#include <QCoro/QCoroTask>
#include <QWidget>

class QLabel;
class QPushButton;

namespace pelvora {

class AuthScreenShell;
class ClockTimer;
class FormField;
class NoticeBox;
class PageRedraw;
class PelveraButton;

// Takes the code the service sent by SMS and completes a sign-in ("login": signs in, runs the
// finishing steps and opens the next screen) or a registration ("register": sends it with the code,
// then back to the sign-in screen; no session is stored). The sign-in and registration screens
// build it and push it as a page of its own: it has no route, so the password it holds never
// travels as route arguments. Having no route to be built anew from, it gives its texts again
// itself on a change of language, keeping the code typed so far and the countdown.
class OtpVerificationScreen : public QWidget {
    Q_OBJECT

public:
    explicit OtpVerificationScreen(OtpVerificationArguments arguments, QWidget* parent = nullptr);

    const OtpVerificationController& controller() const { return state; }

private:
    void startTimer();
    QCoro::Task<void> resend();
    QCoro::Task<void> verify();
    QCoro::Task<void> verifyRegistration(QString code);
    QCoro::Task<void> verifyLogin(QString code);
    void refresh();
    void retranslate();
    QWidget* buildMainCard();

    OtpVerificationController state;
    AuthService auth;
    ClockTimer* timer = nullptr;
    PageRedraw* redraw = nullptr;
    AuthScreenShell* shell = nullptr;
    NoticeBox* infoNote = nullptr;
    QLabel* destination = nullptr;
    FormField* codeField = nullptr;
    NoticeBox* debugBox = nullptr;
    PelveraButton* verifyButton = nullptr;
    QLabel* countdown = nullptr;
    QPushButton* resendButton = nullptr;
};

} // namespace pelvora

#include "app/signin/otp_verification_screen.h"

#include "app/auth/local_security_service.h"
#include "app/auth/referral_attribution_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/signin/screen_support.h"
#include "app/services/offline_session_service.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/base/clock_timer.h"
#include "app/core/error_message_service.h"
#include "app/signin/local_security_prompt.h"
#include "app/core/widgets/auth_screen_shell.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/navigator.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_otp_verification_screen.") + QLatin1String(number); }

QCoro::Task<void> showFailure(QPointer<QWidget> context, std::exception_ptr failure, QString title)
{
    AppAlertService::ErrorOptions options;
    options.title = title;
    co_await AppAlertService::showError(context, ErrorValue(ErrorMessageService::sanitize(ErrorValue(failure))),
                                        std::move(options));
}

} // namespace

OtpVerificationScreen::OtpVerificationScreen(OtpVerificationArguments arguments, QWidget* parent)
    : QWidget(parent), state(std::move(arguments))
{
    setObjectName(QStringLiteral("otpVerificationScreen"));
    useReadingOrderFocus(this);
    if (state.isRegisterFlow())
        OfflineSessionService::setOfflineMode(false);
    const AppLocalizer texts = loc(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    shell = new AuthScreenShell(texts.tr(key("006")), texts.tr(state.subtitleKey()), buildMainCard(), 500, true, this);
    root->addWidget(shell);
    redraw = new PageRedraw(this, [this] { retranslate(); });

    // On the settable clock, so the countdown can be driven by tests.
    timer = new ClockTimer(this);
    timer->setObjectName(QStringLiteral("countdownTimer"));
    connect(timer, &ClockTimer::timeout, this, [this] {
        if (!state.tick())
            timer->stop();
        refresh();
    });
    startTimer();
}

QWidget* OtpVerificationScreen::buildMainCard()
{
    const AppLocalizer texts = loc(this);
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    column->addWidget(new IconTile("sms"_icon, 64, AppTheme::primaryTeal, form), 0, Qt::AlignHCenter);

    infoNote = new NoticeBox(QString(), AppTheme::primaryTeal, std::nullopt, form);
    infoNote->setObjectName(QStringLiteral("infoNote"));
    column->addWidget(infoNote);

    destination = wrappedLabel(state.destinationLine(texts), {15, 700, AppTheme::mutedText, 1.3}, Qt::AlignCenter, form);
    destination->setObjectName(QStringLiteral("destinationLine"));
    column->addWidget(destination);

    codeField = new FormField(texts.tr(key("009")), "password"_icon, form);
    codeField->setObjectName(QStringLiteral("codeField"));
    QLineEdit* edit = codeField->lineEdit();
    edit->setMaxLength(6);
    edit->setPlaceholderText(QStringLiteral("••••••"));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    edit->setLayoutDirection(Qt::LeftToRight);
    codeField->setCodeStyle(28, AppTheme::primaryTeal);
    connect(edit, &QLineEdit::returnPressed, this, [this] { detach(verify(), "Code verification"); });
    column->addWidget(codeField);
    focusWhenShown(this, edit);

    debugBox = new NoticeBox(QString(), AppTheme::amber, std::nullopt, form);
    debugBox->setObjectName(QStringLiteral("debugCodeBox"));
    column->addWidget(debugBox);

    verifyButton = new PelveraButton(texts.tr(state.buttonKey()), form);
    verifyButton->setObjectName(QStringLiteral("verifyButton"));
    verifyButton->setButtonIcon("verified-user"_icon);
    verifyButton->setButtonWidth(PelveraButton::fullWidth);
    verifyButton->setOnPressed([this] { detach(verify(), "Code verification"); });
    column->addWidget(verifyButton);

    auto* resendRow = new QHBoxLayout;
    resendRow->setSpacing(8);
    countdown = wrappedLabel(QString(), {14, 600, AppTheme::mutedText, 1.3}, Qt::AlignLeading | Qt::AlignVCenter, form);
    countdown->setObjectName(QStringLiteral("countdownLine"));
    resendRow->addWidget(countdown, 1);
    resendButton = textButton(QString(), form);
    resendButton->setObjectName(QStringLiteral("resendButton"));
    connect(resendButton, &QPushButton::clicked, this, [this] { detach(resend(), "Code resend"); });
    resendRow->addWidget(resendButton);
    column->addLayout(resendRow);
    refresh();
    return form;
}

void OtpVerificationScreen::refresh()
{
    const AppLocalizer texts = loc(this);
    const QString info = state.infoMessage.value_or(QString());
    infoNote->setText(info);
    infoNote->setVisible(!info.isEmpty());
    debugBox->setText(state.debugCode ? texts.tr(key("010"), {{QStringLiteral("debugCode"), *state.debugCode}})
                                      : QString());
    debugBox->setVisible(state.debugCode.has_value());
    verifyButton->setLoading(state.isVerifying);
    countdown->setText(state.resendLabel(texts));
    resendButton->setText(state.isResending ? texts.tr(key("013")) : texts.tr(key("014")));
    resendButton->setEnabled(state.resendEnabled());
}

void OtpVerificationScreen::retranslate()
{
    // In place: the typed code, its cursor, the focus and the countdown stay as they are.
    const AppLocalizer texts = loc(this);
    shell->setTexts(texts.tr(key("006")), texts.tr(state.subtitleKey()));
    const QString caption = texts.tr(key("009"));
    codeField->captionLabel()->setText(caption);
    codeField->lineEdit()->setAccessibleName(caption);
    destination->setText(state.destinationLine(texts));
    verifyButton->setLabel(texts.tr(state.buttonKey()));
    refresh();
}

void OtpVerificationScreen::startTimer()
{
    timer->stop();
    state.restartCountdown();
    refresh();
    timer->start(otp::countdownTick);
}

QCoro::Task<void> OtpVerificationScreen::resend()
{
    if (state.secondsLeft >= 1 || state.isResending)
        co_return;
    LiveGuard<QWidget> self(this);
    AuthService auth = this->auth;
    state.isResending = true;
    refresh();
    std::exception_ptr failure;
    try {
        const OtpRequestResult result = co_await auth.requestOtp(state.arguments().purpose, state.resendInput());
        if (!self)
            co_return;
        state.applyResend(result);
        startTimer();
        // In the language shown when the answer came.
        const AppLocalizer texts = loc(this);
        const QString message = OtpVerificationController::resendMessage(texts, result);
        co_await AppAlertService::showSuccess(QPointer<QWidget>(this), message, texts.tr(key("004")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        try {
            co_await showFailure(QPointer<QWidget>(this), failure, loc(this).tr(key("005")));
        } catch (const std::exception& error) {
            qWarning("Resend failure not shown: %s", error.what());
        }
    }
    if (!self)
        co_return;
    state.isResending = false;
    refresh();
    // The dialog gave the keyboard back to the resend button, which the countdown has just turned
    // off: the next thing typed is the new code.
    codeField->lineEdit()->setFocus(Qt::OtherFocusReason);
}

QCoro::Task<void> OtpVerificationScreen::verify()
{
    if (state.isVerifying)
        co_return;
    LiveGuard<QWidget> self(this);
    const std::optional<QString> code = OtpVerificationController::acceptedCode(codeField->text());
    if (!code) {
        const AppLocalizer texts = loc(this);
        AppAlertService::ErrorOptions options;
        options.title = texts.tr(key("001"));
        co_await AppAlertService::showError(QPointer<QWidget>(this), ErrorValue(texts.tr(key("015"))), options);
        co_return;
    }
    state.isVerifying = true;
    refresh();
    std::exception_ptr failure;
    try {
        if (state.isRegisterFlow())
            co_await verifyRegistration(*code);
        else
            co_await verifyLogin(*code);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        try {
            co_await showFailure(QPointer<QWidget>(this), failure, loc(this).tr(key("003")));
        } catch (const std::exception& error) {
            qWarning("Verification failure not shown: %s", error.what());
        }
    }
    if (!self)
        co_return;
    state.isVerifying = false;
    refresh();
}

QCoro::Task<void> OtpVerificationScreen::verifyRegistration(QString code)
{
    LiveGuard<QWidget> self(this);
    AuthService auth = this->auth;
    const Json answer = co_await auth.registerAccount(state.registrationInput(code));
    if (!self)
        co_return;
    const AppLocalizer texts = loc(this);
    const QString message = OtpVerificationController::registrationSuccessMessage(texts, answer);
    co_await AppAlertService::showSuccess(QPointer<QWidget>(this), message, texts.tr(key("002")));
    if (!self)
        co_return;
    co_await ReferralAttributionService::clearPendingReferralCode();
    if (!self)
        co_return;
    if (Navigator* navigator = navigatorFor(this))
        navigator->pushNamedAndRemoveUntil(QStringLiteral("/login"));
}

QCoro::Task<void> OtpVerificationScreen::verifyLogin(QString code)
{
    LiveGuard<QWidget> self(this);
    AuthService auth = this->auth;
    const OtpVerificationArguments args = state.arguments();
    const QString postAuthRoute = state.postAuthRoute();
    co_await auth.login(args.username, args.password.value_or(QString()), code);
    co_await LocalSecurityService::markLocalUnlockCompleted();
    co_await LocalSecurityService::markDeviceTrusted(args.username.trimmed().toLower());
    OfflineSessionService::setOfflineMode(args.offlineMode);
    if (!args.offlineMode)
        co_await RealtimeNotificationService::start();
    if (!self)
        co_return;
    co_await leaveAfterSignIn(QPointer<QWidget>(this), postAuthRoute);
}

} // namespace pelvora

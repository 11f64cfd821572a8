/*
 * Shows the unlock page, turns a correct PIN or a passed biometric prompt into a recorded local
 * unlock, and then refreshes the account before moving on. The methods change the state and call
 * refresh(), which copies it to the widgets built once by build(). Both ways of unlocking lead
 * through completeUnlock() to finishLocalUnlock(). The screen can be destroyed during a co_await,
 * so later code checks the LiveGuard, or the QPointer in the Completion, before touching it.
 */
#include "app/signin/device_unlock_screen.h"

#include "app/auth/local_security_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/signin/screen_support.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/page_redraw.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/pelvera_logo.h"
#include "app/core/widgets/spinner.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/navigator.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QEvent>
#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_device_unlock_screen.") + QLatin1String(number); }

QString retryText(const AppLocalizer& texts, int seconds)
{
    return texts.tr(key("014"), {{QStringLiteral("seconds"), QString::number(seconds)}});
}

QLinearGradient tealGradient()
{
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setColorAt(0, QColor(0x0F, 0x76, 0x6E));
    gradient.setColorAt(1, QColor(0x14, 0xB8, 0xA6));
    return gradient;
}

} // namespace

DeviceUnlockScreen::DeviceUnlockScreen(std::optional<QString> returnRoute, QVariantMap routeArguments,
                                       Presentation presentation, QWidget* parent)
    : QWidget(parent), state(returnRoute), routeArguments(std::move(routeArguments)), presentation(presentation)
{
    setObjectName(QStringLiteral("deviceUnlockScreen"));
    useReadingOrderFocus(this);
    build();
    // A change of language sets the texts again in place: the PIN typed so far, the focus, the
    // retry wait and an unlock on its way stay.
    new PageRedraw(this, [this] { refresh(); });
    // Loading starts last because it ends in refresh(), which needs the widgets made by build().
    detach(load(), "Unlock screen load");
}

QWidget* DeviceUnlockScreen::create(const QVariantMap& arguments)
{
    return new DeviceUnlockScreen(std::nullopt, arguments, Presentation::Route);
}

// The guarded route is only the starting return route, as a valid "returnRoute" among the guarded
// arguments replaces it. Neither is navigated to from here: completeUnlock() drops the screen
// under the guard, and finishLocalUnlock() then stops before the navigator.
QWidget* DeviceUnlockScreen::createForGuard(const QString& guardedRoute, const QVariantMap& guardedArguments)
{
    return new DeviceUnlockScreen(guardedRoute, guardedArguments, Presentation::Guard);
}

void DeviceUnlockScreen::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The route is known once the screen is shown in it.
    state.readRouteArguments(routeArguments);
    // Focus needs both a loaded PIN flag and a visible screen, and either may come last, so this
    // call and the one in load() cover both orders.
    focusPin();
    // The navigator gives the focus to the page it has just shown, after this: take it back then,
    // so that the first digits typed reach the field.
    QTimer::singleShot(0, this, [this] { focusPin(); });
}

// ---- Layout ----

void DeviceUnlockScreen::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    // refresh() selects these pages by index, 0 for the spinner and 1 for the form, so the loading
    // page has to be added first.
    pages = new QStackedWidget(this);
    root->addWidget(pages);

    auto* loadingPage = new QWidget(pages);
    auto* loadingBox = new QVBoxLayout(loadingPage);
    auto* spinner = new PelveraSpinner(36, 3, loadingPage);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    loadingBox->addStretch(1);
    loadingBox->addWidget(spinner, 0, Qt::AlignCenter);
    loadingBox->addStretch(1);
    pages->addWidget(loadingPage);

    auto* column = new QWidget;
    auto* columnLayout = new QVBoxLayout(column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->setSpacing(0);
    columnLayout->addWidget(new PelveraLogo(78), 0, Qt::AlignHCenter);
    columnLayout->addSpacing(22);
    columnLayout->addWidget(buildMainCard());
    columnLayout->addSpacing(14);
    auto* signOut = textButton(QString(), column);
    // refresh() finds this button by its object name to set its text, so a rename here alone would
    // leave the button blank.
    signOut->setObjectName(QStringLiteral("anotherAccountButton"));
    connect(signOut, &QPushButton::clicked, this, [this] { detach(loginAnotherAccount(), "Sign-out from the unlock screen"); });
    columnLayout->addWidget(signOut, 0, Qt::AlignHCenter);
    pages->addWidget(centeredScrollPage(column, 460, pages));

    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, AppTheme::pageBackground);
    setPalette(palette);
    refresh();
}

QWidget* DeviceUnlockScreen::buildMainCard()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("unlockCard"));
    card->setPadding(QMargins(26, 28, 26, 26));
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(0);
    column->addWidget(new IconTile("lock-open"_icon, 68, AppTheme::primaryTeal, card), 0, Qt::AlignHCenter);
    column->addSpacing(16);
    title = wrappedLabel(QString(), AppTheme::pageTitle(), Qt::AlignCenter, card);
    title->setObjectName(QStringLiteral("unlockTitle"));
    column->addWidget(title);
    column->addSpacing(6);
    subtitle = wrappedLabel(QString(), AppTheme::mutedLabel(), Qt::AlignCenter, card);
    subtitle->setObjectName(QStringLiteral("unlockSubtitle"));
    // The greeting is Arabic in both languages.
    subtitle->setLayoutDirection(Qt::RightToLeft);
    column->addWidget(subtitle);
    column->addSpacing(22);

    pinSection = new QWidget(card);
    auto* pinColumn = new QVBoxLayout(pinSection);
    pinColumn->setContentsMargins(0, 0, 0, 0);
    pinColumn->setSpacing(12);
    pinField = new FormField(QString(), "password"_icon, pinSection);
    pinField->setObjectName(QStringLiteral("pinField"));
    pinField->setConcealable(true);
    pinField->eyeAction()->setVisible(false);
    QLineEdit* edit = pinField->lineEdit();
    // The limit matches the length that the handler below waits for and that classifyPin()
    // accepts, so the three have to change together.
    edit->setMaxLength(4);
    edit->setPlaceholderText(QStringLiteral("••••"));
    edit->setInputMethodHints(Qt::ImhDigitsOnly);
    edit->setLayoutDirection(Qt::LeftToRight);
    pinField->setCodeStyle(28, AppTheme::ink);
    // The fourth character starts the check without a button: "123" does nothing, "1234" calls
    // unlockPin(). Clearing the field fires this signal too, but with size 0, so emptying it after
    // a wrong PIN starts no new attempt.
    connect(edit, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.size() == 4)
            detach(unlockPin(), "PIN unlock");
    });
    connect(edit, &QLineEdit::returnPressed, this, [this] { detach(unlockPin(), "PIN unlock"); });
    pinColumn->addWidget(pinField);
    pinButton = new PelveraButton(QString(), pinSection);
    pinButton->setObjectName(QStringLiteral("unlockPinButton"));
    pinButton->setButtonIcon("lock-open"_icon);
    pinButton->setButtonWidth(PelveraButton::fullWidth);
    pinColumn->addWidget(pinButton);
    retryLine = wrappedLabel(QString(), {13.5, 700, AppTheme::danger, 1.3}, Qt::AlignCenter, pinSection);
    retryLine->setObjectName(QStringLiteral("retryLine"));
    pinColumn->addWidget(retryLine);
    column->addWidget(pinSection);
    column->addSpacing(12);

    biometricButton = new PelveraButton(QString(), card);
    biometricButton->setObjectName(QStringLiteral("unlockBiometricButton"));
    biometricButton->setButtonIcon("fingerprint"_icon);
    biometricButton->setButtonWidth(PelveraButton::fullWidth);
    column->addWidget(biometricButton);
    return card;
}

void DeviceUnlockScreen::refresh()
{
    const AppLocalizer texts = loc(this);
    pages->setCurrentIndex(state.loading ? 0 : 1);
    title->setText(texts.text(QStringLiteral("فتح التطبيق"), QStringLiteral("Open app")));
    subtitle->setText(state.subtitle());
    if (auto* signOut = findChild<QPushButton*>(QStringLiteral("anotherAccountButton")))
        signOut->setText(texts.tr(key("005")));

    pinSection->setVisible(state.pinSet);
    pinField->captionLabel()->setText(texts.tr(key("011")));
    pinButton->setLabel(texts.tr(key("012")));
    pinButton->setLoading(state.busy);
    // While a wait is left the button has no handler, but a fourth digit or Enter in the field
    // still reaches unlockPin(), which asks for the remaining wait again and so can bring the
    // button back.
    if (state.pinButtonEnabled())
        pinButton->setOnPressed([this] { detach(unlockPin(), "PIN unlock"); });
    else
        pinButton->setOnPressed({});
    retryLine->setText(retryText(texts, state.retrySeconds));
    retryLine->setVisible(state.retrySeconds > 0);

    biometricButton->setVisible(state.biometricsAvailable);
    biometricButton->setLabel(texts.tr(key("013")));
    biometricButton->setOutlined(state.biometricButtonOutlined());
    biometricButton->setGradient(state.biometricButtonOutlined() ? std::nullopt
                                                                 : std::optional<QLinearGradient>(tealGradient()));
    if (state.busy)
        biometricButton->setOnPressed({});
    else
        biometricButton->setOnPressed([this] { detach(unlockBiometric(), "Biometric unlock"); });
}

// ---- Loading ----

QCoro::Task<void> DeviceUnlockScreen::load()
{
    LiveGuard<QWidget> self(this);
    // The results are gathered field by field, so a read that throws keeps the ones before it: if
    // canUseBiometrics() fails, the name and hasPin stay as read, while both biometric flags are
    // false and the wait is 0.
    DeviceUnlockController::Loaded loaded;
    try {
        loaded.trustedUsername = co_await LocalSecurityService::trustedUsername();
        loaded.hasPin = co_await LocalSecurityService::hasPin();
        loaded.canUseBiometrics = co_await LocalSecurityService::canUseBiometrics();
        loaded.biometricEnabled = co_await LocalSecurityService::isBiometricEnabled();
        loaded.retrySeconds = co_await LocalSecurityService::pinRetryAfterSeconds();
    } catch (const std::exception& error) {
        // The screen still offers the sign-out; a keyring that cannot answer leaves no method.
        qWarning("Unlock screen could not read local security: %s", error.what());
    }
    if (!self)
        co_return;
    // This comes first because the three calls after it read the state: until loading is false the
    // form stays hidden and takeAutoPrompt() refuses.
    state.applyLoaded(loaded);
    refresh();
    focusPin();
    maybeAutoPromptBiometric();
}

void DeviceUnlockScreen::focusPin()
{
    if (state.pinSet && isVisible() && !state.busy)
        pinField->lineEdit()->setFocus();
}

void DeviceUnlockScreen::maybeAutoPromptBiometric()
{
    // The offer is used up here, before the timer fires. If a PIN check has begun by then, the
    // prompt is skipped and does not open by itself later.
    if (!state.takeAutoPrompt())
        return;
    // After the next frame, when the screen is still there and nothing else runs.
    QTimer::singleShot(0, this, [this] {
        if (!state.busy)
            detach(unlockBiometric(), "Biometric unlock");
    });
}

// ---- Unlocking ----

DeviceUnlockScreen::Completion DeviceUnlockScreen::completion()
{
    return Completion{QPointer<DeviceUnlockScreen>(this), auth, state.returnRoute(), presentation == Presentation::Guard};
}

void DeviceUnlockScreen::endBusy(const Completion& run)
{
    if (!run.screen)
        return;
    run.screen->state.busy = false;
    run.screen->refresh();
}

QCoro::Task<void> DeviceUnlockScreen::unlockBiometric()
{
    if (state.busy)
        co_return;
    LiveGuard<QWidget> self(this);
    // Taken now: a passed prompt records the unlock itself, and under the guard the screen may
    // be gone by the time it answers.
    Completion run = completion();
    // Busy is set before the co_await, so a button press or a completed PIN that arrives during
    // the prompt is turned away by the busy checks.
    state.busy = true;
    refresh();
    bool passed = false;
    try {
        passed = co_await LocalSecurityService::authenticateWithBiometrics();
    } catch (const std::exception& error) {
        qWarning("Biometric unlock failed: %s", error.what());
    }
    // A passed prompt is handled before the self check, because the unlock must still be completed
    // when the screen has gone. Only the failed branch below touches the widgets.
    if (passed) {
        co_await completeUnlock(std::move(run));
        co_return;
    }
    if (!self)
        co_return;
    state.busy = false;
    refresh();
    if (state.pinSet)
        pinField->lineEdit()->setFocus();
}

QCoro::Task<void> DeviceUnlockScreen::unlockPin()
{
    if (state.busy)
        co_return;
    LiveGuard<QWidget> self(this);
    // Messages are put in the language shown when they open.
    try {
        // The stored wait may be out of date, so the service is asked again. With 30 stored and 0
        // returned, the attempt goes on with the PIN typed; with 12 returned, the line and the
        // dialog show 12 and no PIN is checked.
        if (state.retrySeconds > 0) {
            const int remaining = co_await LocalSecurityService::pinRetryAfterSeconds();
            if (!self)
                co_return;
            state.retrySeconds = remaining;
            refresh();
            if (remaining > 0) {
                const QString message = retryText(loc(this), remaining);
                co_await showError(key("003"), message);
                co_return;
            }
        }
        const QString pin = pinField->text().trimmed();
        if (state.classifyPin(pin) == DeviceUnlockController::PinEntry::Incomplete) {
            co_await showError(key("001"), loc(this).tr(key("002")));
            co_return;
        }
        // An incomplete entry has returned by now, so busy covers only a real check. From here a
        // failed attempt has to clear it again, or later attempts would be turned away.
        state.busy = true;
        refresh();
        const bool correct = co_await LocalSecurityService::verifyPin(pin);
        if (!self)
            co_return;
        if (correct) {
            pinField->lineEdit()->clear();
            // The record can be made this late, unlike in unlockBiometric(), because the self
            // check just above has shown that the screen still exists.
            co_await completeUnlock(completion());
            co_return;
        }
        // The wait is read again after the failed check, and its value picks the message: 0 gives
        // the text of key 004, while 30 gives the retry text with 30 and, through refresh(), a
        // button without a handler.
        const int seconds = co_await LocalSecurityService::pinRetryAfterSeconds();
        if (!self)
            co_return;
        state.busy = false;
        pinField->lineEdit()->clear();
        state.retrySeconds = seconds;
        refresh();
        const QString message = seconds == 0 ? loc(this).tr(key("004")) : retryText(loc(this), seconds);
        co_await showError(key("003"), message);
    } catch (const std::exception& error) {
        qWarning("PIN unlock failed: %s", error.what());
        if (self) {
            state.busy = false;
            refresh();
        }
    }
}

QCoro::Task<void> DeviceUnlockScreen::completeUnlock(Completion run)
{
    // Recording comes before the account is refreshed. When it fails, the unlock goes no further,
    // the buttons work again and no dialog is shown.
    try {
        co_await LocalSecurityService::markLocalUnlockCompleted();
    } catch (const std::exception& error) {
        qWarning("Unlock could not be recorded: %s", error.what());
        endBusy(run);
        co_return;
    }
    // The guard now shows the guarded route in the screen's place: from here on the screen
    // neither talks nor navigates, and is not touched again.
    if (run.underGuard)
        run.screen = nullptr;

    bool refreshed = false;
    std::exception_ptr failure;
    try {
        refreshed = co_await run.auth.tryRefreshCurrentUser();
        std::optional<SessionUser> user = co_await run.auth.currentUser();
        // A user with a permission snapshot is enough to finish, even when the refresh returned
        // false. Otherwise the trusted-device session gets one renewal and the user is read again.
        if (AuthService::hasPermissionSnapshot(user)) {
            co_await finishLocalUnlock(run);
            co_return;
        }
        const bool renewed = co_await run.auth.refreshTrustedDeviceSession();
        if (renewed)
            user = co_await run.auth.currentUser();
        if (renewed && AuthService::hasPermissionSnapshot(user)) {
            co_await finishLocalUnlock(run);
            co_return;
        }
    } catch (...) {
        // The error is stored because C++ does not allow co_await inside a catch block, and the
        // recovery below has to wait for calls. Errors from finishLocalUnlock() land here too.
        failure = std::current_exception();
    }

    bool quiet = false;
    if (failure) {
        bool deviceOtp = false;
        try {
            std::rethrow_exception(failure);
        } catch (const AuthRequestException& error) {
            deviceOtp = error.deviceSessionOtpRequired;
        } catch (...) {
        }
        const bool freshLogin = !deviceOtp && ErrorMessageService::requiresFreshLogin(ErrorValue(failure));
        if (deviceOtp || freshLogin) {
            bool finish = false;
            try {
                // Both cases try one renewal. If it returns false, a fresh-login error still
                // finishes when a stored user exists and isLoggedIn() is true, while a device-code
                // error sets quiet. If a call throws, finish and quiet stay false and the dialog
                // below can open.
                finish = co_await run.auth.refreshTrustedDeviceSession();
                if (!finish && freshLogin) {
                    const std::optional<SessionUser> stored = co_await run.auth.currentUser();
                    const bool loggedIn = co_await run.auth.isLoggedIn();
                    finish = stored.has_value() && loggedIn;
                }
                // Without the device's code there is nothing to say: the user retries or signs out.
                quiet = !finish && deviceOtp;
            } catch (const std::exception& error) {
                // A refresh that cannot reach the service ends like any other failed refresh.
                qWarning("Trusted-device refresh failed: %s", error.what());
            }
            if (finish) {
                try {
                    co_await finishLocalUnlock(run);
                } catch (const std::exception& error) {
                    qWarning("Unlock could not finish: %s", error.what());
                }
                co_return;
            }
        }
    }

    // Under the guard the pointer was cleared above, so a failed refresh ends here without a
    // message, just as it does when the screen has been closed.
    if (!run.screen)
        co_return;
    endBusy(run);
    if (quiet)
        co_return;
    const AppLocalizer texts = loc(run.screen.data());
    // Without an exception the text depends on the first refresh: true gives key 016, false gives
    // key 017, the same as for an exception.
    const QString message =
        failure ? texts.tr(key("017")) : texts.tr(DeviceUnlockController::permissionFailureKey(refreshed));
    co_await run.screen->showError(key("015"), message);
}

QCoro::Task<void> DeviceUnlockScreen::finishLocalUnlock(Completion run)
{
    // These two steps run before the pointer check because they are due under the guard as well;
    // only the navigation depends on the screen.
    co_await RealtimeNotificationService::start();
    co_await LocalSecurityService::clearSecuritySetupRequirement();
    if (!run.screen)
        co_return;
    if (Navigator* navigator = navigatorFor(run.screen.data()))
        navigator->pushNamedAndRemoveUntil(run.returnRoute);
}

QCoro::Task<void> DeviceUnlockScreen::loginAnotherAccount()
{
    LiveGuard<QWidget> self(this);
    // The local copy lets the sign-out run without going through this, which may be destroyed
    // while the call is waiting.
    AuthService auth = this->auth;
    try {
        co_await auth.logout();
        co_await LocalSecurityService::clearTrustedState();
    } catch (const std::exception& error) {
        qWarning("Sign-out from the unlock screen: %s", error.what());
    }
    if (!self)
        co_return;
    if (Navigator* navigator = navigatorFor(this))
        navigator->pushReplacement(QStringLiteral("/login"));
}

// titleKey is a localizer key translated here, while message is shown as given, so callers
// translate it first.
QCoro::Task<void> DeviceUnlockScreen::showError(QString titleKey, QString message)
{
    AppAlertService::ErrorOptions options;
    options.title = loc(this).tr(titleKey);
    co_await AppAlertService::showError(QPointer<QWidget>(this), ErrorValue(message), std::move(options));
}

} // namespace pelvora

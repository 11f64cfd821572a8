/*
 * Builds the sign-in form and runs the coroutines behind its button and the Enter key. Both ways
 * lead to continueToOtp(), which either opens the saved session in offline mode or checks the
 * input, asks the service for a code and then signs in directly or pushes the code screen. The
 * widgets show what the controller object holds, so a change to its state needs refresh()
 * afterwards. Work is started detached and can outlive the screen, so after an await a LiveGuard
 * is checked before members are touched again. Errors and refusals end in showMessage(), which
 * blocks Enter while its dialog is open.
 */
#include "app/signin/login_screen.h"

#include "app/core/widgets/reading_order_focus.h"
#include "app/auth/local_security_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/signin/otp_verification_screen.h"
#include "app/signin/screen_support.h"
#include "app/services/offline_session_service.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/core/country_selector.h"
#include "app/core/error_message_service.h"
#include "app/signin/local_security_prompt.h"
#include "app/core/widgets/auth_screen_shell.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/navigator.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_login_screen.") + QLatin1String(number); }

QLinearGradient tealGradient()
{
    QLinearGradient gradient(0, 0, 1, 0);
    gradient.setColorAt(0, QColor(0x0F, 0x76, 0x6E));
    gradient.setColorAt(1, QColor(0x14, 0xB8, 0xA6));
    return gradient;
}

// The sign-in screen's own country sheet: the shared table and search in a sheet the user can
// drag between 45 % and 94 % of the window, with texts in the interface language and the
// calling code under each name.
CountrySheetLook countrySheet(const AppLocalizer& texts)
{
    CountrySheetLook look;
    look.title = texts.text(QStringLiteral("اختر الدولة"), QStringLiteral("Choose Country"));
    look.searchHint.clear();
    look.searchLabel = texts.text(QStringLiteral("ابحث باسم الدولة أو كود الاتصال"),
                                  QStringLiteral("Search by country name or calling code"));
    look.noMatchText = texts.text(QStringLiteral("لا توجد دولة بهذا البحث"), QStringLiteral("No country matches this search"));
    look.dialCodeAsSubtitle = true;
    look.height = 0.78;
    look.minHeight = 0.45;
    look.maxHeight = 0.94;
    look.cornerRadius = 24;
    return look;
}

} // namespace

// buildLoginControls() registers its texts with screenTexts, so that object has to exist before
// the shell's arguments are evaluated. The same call creates identifierField, which is why its
// first text is set only afterwards.
LoginScreen::LoginScreen(LoginController controller, QWidget* parent) : QWidget(parent), state(std::move(controller))
{
    setObjectName(QStringLiteral("loginScreen"));
    // The screen's own texts follow a change of language in place: what was typed, the focus and a
    // sign-in on its way stay.
    screenTexts = new LanguageTexts(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* shell = new AuthScreenShell(QString(), QString(), buildLoginControls(), 520, true, this);
    screenTexts->add(shell, [shell](const AppLocalizer& t) { shell->setTexts(t.tr(key("004")), t.tr(QStringLiteral("main.006"))); });
    root->addWidget(shell);
    identifierField->setText(state.initialIdentifierText());
    // This state belongs to the service, not to the screen: building the online form passes false
    // and so ends an earlier offline mode.
    OfflineSessionService::setOfflineMode(state.offlineMode);
    // A constructor cannot await, so the task is detached. A QCoro task starts at once, so the
    // widgets that refresh() touches must exist by now.
    detach(loadAuthSettings(), "Sign-in settings");
}

QWidget* LoginScreen::create(const QVariantMap& arguments)
{
    return new LoginScreen(LoginController::forRoute(routeName, arguments));
}

QWidget* LoginScreen::createOffline(const QVariantMap& arguments)
{
    return new LoginScreen(LoginController::forRoute(offlineRouteName, arguments));
}

// ---- Layout ----

QWidget* LoginScreen::buildLoginControls()
{
    // Runs inside the constructor and returns a form without a parent for the shell to place.
    // Captions start empty and are supplied by the callbacks given to screenTexts.
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    offlineNotice = new NoticeBox(QString(), AppTheme::amber, std::nullopt, form);
    offlineNotice->setObjectName(QStringLiteral("offlineNotice"));
    screenTexts->text(offlineNotice, [](const AppLocalizer& t) { return t.tr(key("026")); });
    column->addWidget(offlineNotice);

    countrySelector = new CountrySelectorField(state.dialCode, QString(), false, form);
    screenTexts->add(countrySelector, [this](const AppLocalizer& t) {
        countrySelector->setLabel(t.text(QStringLiteral("الدولة"), QStringLiteral("Country")));
        countrySelector->setSheetLook(countrySheet(t));
    });
    // The choice is stored for loginIdentifierInput(), which reads it at submit time; the typed
    // text is not rewritten when the country changes.
    connect(countrySelector, &CountrySelectorField::changed, this, [this](const QString& dialCode) {
        state.dialCode = dialCode;
        countrySelector->setSelectedDialCode(dialCode);
    });
    column->addWidget(countrySelector);

    identifierField = new FormField(QString(), "person"_icon, form);
    identifierField->setObjectName(QStringLiteral("identifierField"));
    screenTexts->add(identifierField, [this](const AppLocalizer& t) {
        identifierField->setCaption(t.tr(key("005")));
        identifierField->setHelperText(t.text(QStringLiteral("اكتب اسم المستخدم أو رقم الهاتف بدون ضغط بجانب كود الدولة."),
                                              QStringLiteral("Enter username or phone number.")));
    });
    connect(identifierField->lineEdit(), &QLineEdit::returnPressed, this, [this] { submitFromUsername(); });
    column->addWidget(identifierField);
    focusWhenShown(this, identifierField->lineEdit());

    passwordField = new FormField(QString(), "lock"_icon, form);
    passwordField->setObjectName(QStringLiteral("passwordField"));
    screenTexts->add(passwordField, [this](const AppLocalizer& t) {
        passwordField->setCaption(t.tr(key("006")));
        // Shown or hidden as the user left it; only the eye's tips follow.
        passwordField->setConcealable(passwordField->eyeAction() ? passwordField->isConcealed() : true, t.tr(key("021")),
                                      t.tr(key("022")));
    });
    connect(passwordField->lineEdit(), &QLineEdit::returnPressed, this, [this] { submitFromPassword(); });
    column->addWidget(passwordField);
    column->addSpacing(4);

    submitButton = new PelveraButton(QString(), form);
    submitButton->setObjectName(QStringLiteral("signInButton"));
    screenTexts->set(submitButton, &PelveraButton::setLabel, [this](const AppLocalizer& t) {
        return state.offlineMode ? t.text(QStringLiteral("فتح الجلسة عبر PIN أو البصمة"), QStringLiteral("Unlock with PIN or biometric"))
                                 : t.tr(key("007"));
    });
    submitButton->setButtonIcon("login"_icon);
    submitButton->setGradient(tealGradient());
    submitButton->setButtonHeight(54);
    submitButton->setButtonWidth(PelveraButton::fullWidth);
    submitButton->setOnPressed([this] { detach(continueToOtp(), "Sign-in"); });
    column->addWidget(submitButton);

    auto* actions = new WrappingButtonRow(Qt::AlignHCenter, 8, form);
    secondaryActions = actions;
    QPushButton* create = textButton(QString(), actions);
    create->setObjectName(QStringLiteral("createAccountButton"));
    screenTexts->text(create, [](const AppLocalizer& t) { return t.tr(key("008")); });
    connect(create, &QPushButton::clicked, this, [this] { openRoute(QStringLiteral("/register")); });
    actions->addButton(create);
    supportButton = textButton(QString(), actions);
    supportButton->setObjectName(QStringLiteral("supportButton"));
    screenTexts->text(supportButton, [](const AppLocalizer& t) { return t.text(QStringLiteral("الدعم"), QStringLiteral("Support")); });
    connect(supportButton, &QPushButton::clicked, this, [this] { openRoute(QStringLiteral("/support-tickets")); });
    actions->addButton(supportButton);
    column->addWidget(actions);

    registrationNotice = new NoticeBox(QString(), AppTheme::amber, "support-agent"_icon, form);
    registrationNotice->setObjectName(QStringLiteral("registrationDisabledNotice"));
    screenTexts->text(registrationNotice, [](const AppLocalizer& t) { return t.tr(key("014")); });
    column->addWidget(registrationNotice);

    // The pointers used by refresh() are all set by now; a call further up would reach a null
    // widget.
    refresh();
    return form;
}

// Derives visibility and the busy look from state alone, so it can be repeated after any change.
// Offline hides the secondary actions as a whole, which takes the support button along whatever
// its own flag says.
void LoginScreen::refresh()
{
    const bool online = !state.offlineMode;
    offlineNotice->setVisible(!online);
    countrySelector->setVisible(online);
    identifierField->setVisible(online);
    passwordField->setVisible(online);
    secondaryActions->setVisible(online);
    supportButton->setVisible(state.showsSupportLink());
    registrationNotice->setVisible(!state.registrationEnabled);
    submitButton->setLoading(state.isSubmitting);
}

// ---- Settings ----

QCoro::Task<void> LoginScreen::loadAuthSettings()
{
    LiveGuard<QWidget> self(this);
    const std::optional<AuthPageSettings> loaded = co_await loadAuthPageSettings("Sign-in");
    // When nothing was loaded the defaults stay: registration counts as enabled and the support
    // button stays hidden, as no number is known.
    if (!loaded || !self)
        co_return;
    state.applySettings(loaded->settings, loaded->supportWhatsapp);
    refresh();
}

// ---- Keyboard ----

void LoginScreen::submitFromUsername()
{
    // Enter in a field while this screen's message is open would send the sign-in that just
    // failed again.
    if (state.messageOpen)
        return;
    // With "sami" typed and no password, Enter moves to the password field; with both filled it
    // signs in like the button.
    switch (LoginController::afterIdentifierSubmitted(identifierField->text(), passwordField->text())) {
    case LoginController::KeyboardStep::Submit:
        detach(continueToOtp(), "Sign-in");
        break;
    case LoginController::KeyboardStep::FocusPassword:
        passwordField->lineEdit()->setFocus();
        break;
    case LoginController::KeyboardStep::Nothing:
        break;
    }
}

void LoginScreen::submitFromPassword()
{
    if (state.messageOpen)
        return;
    if (LoginController::afterPasswordSubmitted(identifierField->text(), passwordField->text())
        == LoginController::KeyboardStep::Submit)
        detach(continueToOtp(), "Sign-in");
}

void LoginScreen::openRoute(const QString& name)
{
    Navigator* navigator = navigatorFor(this);
    // The name check keeps a second click from stacking the same page twice.
    if (!navigator || navigator->currentRouteName() == name)
        return;
    navigator->push(name);
}

// ---- Signing in ----

QCoro::Task<void> LoginScreen::continueToOtp()
{
    // Comes before the offline branch because that path sets the same flag; a second press or
    // Enter while it is set ends here.
    if (state.isSubmitting)
        co_return;
    if (state.offlineMode) {
        co_await openSavedSessionWithLocalSecurity();
        co_return;
    }
    LiveGuard<QWidget> self(this);
    // A copy in the coroutine frame keeps the service object alive for a call still running after
    // the screen has gone.
    AuthService auth = this->auth;
    const AppLocalizer texts = loc(this);
    // Both values are read once, before the first suspension, so the code request, the login and
    // the code screen get the same pair even if the fields are edited meanwhile.
    const QString identifier = state.loginIdentifierInput(identifierField->text());
    const QString password = passwordField->text();
    // A failed check returns before the flag is set, so the form stays usable. No username is
    // passed, so the message has no "For user" prefix.
    if (const std::optional<QString> invalid = LoginController::validate(password, identifier)) {
        const QString message = texts.tr(*invalid);
        co_await showMessage(message);
        co_return;
    }
    state.isSubmitting = true;
    refresh();
    // C++ allows no co_await inside a catch handler, so the exception is kept and shown after it.
    std::exception_ptr failure;
    try {
        OtpRequestInput input;
        input.identifier = identifier;
        input.password = password;
        const OtpRequestResult result = co_await auth.requestOtp(QStringLiteral("login"), input);
        if (!self)
            co_return;
        state.isSubmitting = false;
        refresh();
        // Only a plain false skips the code; any other answer goes on to the code screen.
        if (result.otpRequired == false) {
            co_await auth.login(identifier, password, QString());
            if (!self)
                co_return;
            // Awaited inside the try, so a failure in these last steps is shown as a sign-in error
            // too.
            co_await finishLogin(identifier);
        } else if (Navigator* navigator = navigatorFor(this)) {
            navigator->pushPage(new OtpVerificationScreen(state.otpArguments(identifier, password, result)));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (!failure || !self)
        co_return;
    state.isSubmitting = false;
    refresh();
    const QString message = ErrorMessageService::sanitize(ErrorValue(failure));
    // The identifier as sent goes along, so the text names it and the report records it instead of
    // the field's current content.
    co_await showMessage(message, identifier);
}

// The unlock is marked and notifications are started even when the screen has been closed
// meanwhile, as neither needs it; the security setup and the change of route are skipped then. The
// identifier is taken by value because a reference parameter of a coroutine could outlive its
// argument.
QCoro::Task<void> LoginScreen::finishLogin(QString identifier)
{
    LiveGuard<QWidget> self(this);
    co_await LocalSecurityService::markLocalUnlockCompleted();
    co_await RealtimeNotificationService::start();
    if (!self)
        co_return;
    co_await setupLocalSecurityIfNeeded(identifier);
    if (!self)
        co_return;
    state.isSubmitting = false;
    refresh();
    const QString postAuthRoute = state.postAuthRoute();
    co_await leaveAfterSignIn(QPointer<QWidget>(this), postAuthRoute);
}

// Asks the user nothing. It returns false only when the screen closed during the two queries; the
// later steps use no member, so they need no further check.
QCoro::Task<bool> LoginScreen::setupLocalSecurityIfNeeded(QString identifier)
{
    LiveGuard<QWidget> self(this);
    const bool canUse = co_await LocalSecurityService::canUseBiometrics();
    const bool enabled = co_await LocalSecurityService::isBiometricEnabled();
    if (!self)
        co_return false;
    // A biometric setting that is on where the device cannot use it is turned off; the other three
    // combinations stay as they are.
    if (enabled && !canUse)
        co_await LocalSecurityService::setBiometricEnabled(false);
    // Trimmed and in lower case, so "Sami " and "sami" are marked as the same name.
    co_await LocalSecurityService::markDeviceTrusted(identifier.trimmed().toLower());
    co_return true;
}

QCoro::Task<void> LoginScreen::openSavedSessionWithLocalSecurity()
{
    LiveGuard<QWidget> self(this);
    AuthService auth = this->auth;
    state.isSubmitting = true;
    refresh();
    // Stays false when a read below throws a std::exception, which turns the failure into the
    // ordinary refusal; the cause goes only to the log.
    bool canOpen = false;
    try {
        const std::optional<SessionUser> user = co_await auth.currentUser();
        QString savedUsername;
        if (user)
            savedUsername = json::qtext(json::find(*user, "username")).value_or(QString()).trimmed();
        const bool loggedIn = co_await auth.isLoggedIn();
        const bool trustedUnlock = co_await LocalSecurityService::canUseTrustedUnlock();
        // All three must hold: a session with the name "sami" but without trusted unlock is
        // refused.
        canOpen = loggedIn && !savedUsername.isEmpty() && trustedUnlock;
    } catch (const std::exception& error) {
        qWarning("Saved session could not be read: %s", error.what());
    }
    if (!self)
        co_return;
    if (canOpen) {
        // The flag stays set on success, since this screen is being replaced. Without a navigator
        // the code falls through to the refusal.
        if (Navigator* navigator = navigatorFor(this)) {
            navigator->pushReplacement(QStringLiteral("/unlock"), {{QStringLiteral("returnRoute"), state.postAuthRoute()}});
            co_return;
        }
    }
    state.isSubmitting = false;
    refresh();
    const QString message = LoginController::offlineRefusal(loc(this));
    co_await showMessage(message);
}

QCoro::Task<void> LoginScreen::showMessage(QString message, std::optional<QString> username)
{
    LiveGuard<LoginScreen> self(this);
    const AppLocalizer texts = loc(this);
    AppAlertService::ErrorOptions options;
    options.title = texts.tr(key("002"));
    // Read before the dialog opens, so the report describes the fields as they were when the
    // message was raised.
    options.extraContext = state.errorContext(username, identifierField->text(), passwordField->text());
    const QString shown = LoginController::failureMessage(texts, message, username);
    state.messageOpen = true;
    std::exception_ptr failure;
    try {
        co_await AppAlertService::showError(QPointer<QWidget>(this), ErrorValue(shown), std::move(options));
    } catch (...) {
        // Held back so that messageOpen is cleared on failure too; otherwise Enter would stay
        // blocked. It is rethrown to the awaiting caller below.
        failure = std::current_exception();
    }
    if (self)
        self->state.messageOpen = false;
    if (failure)
        std::rethrow_exception(failure);
}

// Qt's own tab chain takes over when focusInReadingOrder() returns false.
bool LoginScreen::focusNextPrevChild(bool next) { return focusInReadingOrder(this, next) || QWidget::focusNextPrevChild(next); }

} // namespace pelvora

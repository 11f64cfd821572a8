#include "app/signin/register_screen.h"

#include "app/auth/referral_attribution_service.h"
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
#include "app/core/widgets/auth_screen_shell.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_check_box.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/spinner.h"
#include "app/services/navigator.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <exception>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_register_screen.") + QLatin1String(number); }

QString supportLabel(const AppLocalizer& texts) { return texts.text(QStringLiteral("الدعم"), QStringLiteral("Support")); }

// A plain page on the light background.
QWidget* plainPage(QWidget* content)
{
    auto* page = new QWidget;
    page->setAutoFillBackground(true);
    QPalette palette = page->palette();
    palette.setColor(QPalette::Window, AppTheme::pageBackground);
    page->setPalette(palette);
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(content);
    return page;
}

} // namespace

RegisterScreen::RegisterScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("registerScreen"));
    useReadingOrderFocus(this);
    // The screen's own texts follow a change of language in place: what was typed and ticked, the
    // focus and a registration on its way stay.
    screenTexts = new LanguageTexts(this);
    pages = new QStackedLayout(this);

    auto* checking = new QWidget;
    auto* checkingColumn = new QVBoxLayout(checking);
    auto* spinner = new PelveraSpinner(36, 3, checking);
    spinner->setObjectName(QStringLiteral("loadingIndicator"));
    checkingColumn->addStretch(1);
    checkingColumn->addWidget(spinner, 0, Qt::AlignCenter);
    checkingColumn->addStretch(1);
    pages->addWidget(plainPage(checking));
    pages->addWidget(plainPage(buildDisabledState()));
    auto* shell = new AuthScreenShell(QString(), QString(), buildRegisterControls(), 760, false);
    screenTexts->add(shell, [shell](const AppLocalizer& t) { shell->setTexts(t.tr(key("009")), t.tr(QStringLiteral("main.006"))); });
    pages->addWidget(shell);
    refresh();

    OfflineSessionService::setOfflineMode(false);
    detach(loadSettings(), "Registration settings");
    detach(loadPendingReferral(), "Pending referral");
    detach(checkPendingRegistrationForDevice(), "Pending registration");
}

QWidget* RegisterScreen::create(const QVariantMap&) { return new RegisterScreen; }

// ---- Layout ----

QWidget* RegisterScreen::buildRegisterControls()
{
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    fullNameField = new FormField(QString(), "badge"_icon, form);
    fullNameField->setObjectName(QStringLiteral("fullNameField"));
    screenTexts->add(fullNameField, [this](const AppLocalizer& t) { fullNameField->setCaption(t.tr(key("011"))); });
    column->addWidget(fullNameField);
    focusWhenShown(this, fullNameField->lineEdit());

    // The dial code stands left of the number whatever the language, as numbers are written.
    auto* phoneRow = new QWidget(form);
    phoneRow->setLayoutDirection(Qt::LeftToRight);
    auto* phoneLayout = new QHBoxLayout(phoneRow);
    phoneLayout->setContentsMargins(0, 0, 0, 0);
    phoneLayout->setSpacing(10);
    countrySelector = new CountrySelectorField(state.countryCode, QString(), true, phoneRow);
    screenTexts->set(countrySelector, &CountrySelectorField::setLabel, [](const AppLocalizer& t) {
        return t.text(QStringLiteral("الدولة"), QStringLiteral("Country"));
    });
    countrySelector->setFixedWidth(132);
    connect(countrySelector, &CountrySelectorField::changed, this, [this](const QString& dialCode) {
        state.countryCode = dialCode;
        countrySelector->setSelectedDialCode(dialCode);
    });
    phoneLayout->addWidget(countrySelector, 0, Qt::AlignTop);
    whatsappField = new FormField(QString(), "chat"_icon, phoneRow);
    whatsappField->setObjectName(QStringLiteral("whatsappField"));
    // Its caption reads in the interface's direction inside the left-to-right row.
    screenTexts->add(whatsappField, [this](const AppLocalizer& t) {
        whatsappField->setCaption(t.tr(key("017")));
        whatsappField->setLayoutDirection(t.textDirection());
    });
    whatsappField->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    whatsappField->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9+]*")), whatsappField->lineEdit()));
    phoneLayout->addWidget(whatsappField, 1);
    // The code's box stands as tall as the caption and entry beside it.
    countrySelector->setFixedHeight(qMax(countrySelector->minimumSizeHint().height(), whatsappField->sizeHint().height()));
    column->addWidget(phoneRow);

    auto* referral = new QFrame(form);
    referral->setObjectName(QStringLiteral("referralCard"));
    referral->setStyleSheet(QStringLiteral("QFrame#referralCard { background: %1; border: 1px solid %2; border-radius: 18px; }")
                                .arg(AppTheme::withAlpha(AppTheme::primaryTeal, 0.06).name(QColor::HexArgb),
                                     AppTheme::withAlpha(AppTheme::primaryTeal, 0.22).name(QColor::HexArgb)));
    auto* referralRow = new QHBoxLayout(referral);
    referralRow->setContentsMargins(14, 14, 14, 14);
    referralRow->setSpacing(12);
    referralRow->addWidget(new IconTile("verified-user"_icon, 40, AppTheme::primaryTeal, referral), 0, Qt::AlignTop);
    auto* referralTexts = new QVBoxLayout;
    referralTexts->setSpacing(4);
    referralTexts->addWidget(screenTexts->text(AppTheme::label(QString(), {15, 800, AppTheme::primaryTeal, 0}, referral),
                                               [](const AppLocalizer& t) {
                                                   return t.text(QStringLiteral("إحالة مطبقة تلقائيًا"), QStringLiteral("Applied referral"));
                                               }));
    referralTexts->addWidget(screenTexts->text(
        wrappedLabel(QString(), {13.5, 500, AppTheme::mutedText, 1.4}, Qt::AlignLeading | Qt::AlignVCenter, referral),
        [](const AppLocalizer& t) {
            return t.text(QStringLiteral("سيتم استخدام رمز الإحالة الملتقط من رابط الدعوة تلقائيًا في هذا التسجيل."),
                          QStringLiteral("This registration will use the referral code captured from your invite link."));
        }));
    referralCode = new NoticeBox(QString(), AppTheme::primaryTeal, std::nullopt, referral);
    referralCode->setObjectName(QStringLiteral("referralCode"));
    referralTexts->addWidget(referralCode);
    referralRow->addLayout(referralTexts, 1);
    referralCard = referral;
    column->addWidget(referral);

    termsBox = new PelveraCheckBox(QString(), form);
    termsBox->setObjectName(QStringLiteral("termsBox"));
    screenTexts->text(termsBox, [](const AppLocalizer& t) { return t.tr(key("042")); });
    termsBox->setFont(AppTheme::font(14.5, 600));
    termsBox->setCursor(Qt::PointingHandCursor);
    connect(termsBox, &QCheckBox::toggled, this, [this](bool checked) { state.termsAccepted = checked; });
    column->addWidget(termsBox);

    submitButton = new PelveraButton(QString(), form);
    submitButton->setObjectName(QStringLiteral("submitButton"));
    screenTexts->set(submitButton, &PelveraButton::setLabel, [](const AppLocalizer& t) { return t.tr(key("023")); });
    submitButton->setButtonIcon("arrow-forward"_icon);
    submitButton->setIconAfterLabel(true);
    submitButton->setButtonHeight(54);
    submitButton->setButtonWidth(PelveraButton::fullWidth);
    submitButton->setOnPressed([this] { detach(submit(), "Registration"); });
    column->addWidget(submitButton);

    column->addWidget(buildSecondaryActions(form, &supportButton));
    return form;
}

QWidget* RegisterScreen::buildSecondaryActions(QWidget* parent, QPushButton** support)
{
    auto* actions = new WrappingButtonRow(Qt::AlignHCenter, 8, parent);
    QPushButton* login = textButton(QString(), actions);
    login->setObjectName(QStringLiteral("loginButton"));
    screenTexts->text(login, [](const AppLocalizer& t) { return t.tr(key("040")); });
    connect(login, &QPushButton::clicked, this, [this] { backToLogin(); });
    actions->addButton(login);
    *support = screenTexts->text(textButton(QString(), actions), supportLabel);
    (*support)->setObjectName(QStringLiteral("supportButton"));
    connect(*support, &QPushButton::clicked, this, [this] { openSupport(); });
    actions->addButton(*support);
    return actions;
}

QWidget* RegisterScreen::buildDisabledState()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("registrationDisabledCard"));
    card->setPadding(QMargins(32, 32, 32, 32));
    card->setShadowLevel(PelveraShadowLevel::soft);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(12);
    auto* pause = new QLabel(card);
    pause->setPixmap(icons().icon("pause"_icon, AppTheme::amber).pixmap(64, 64));
    pause->setFixedSize(64, 64);
    column->addWidget(pause, 0, Qt::AlignHCenter);
    column->addWidget(screenTexts->text(wrappedLabel(QString(), AppTheme::pageTitle(), Qt::AlignCenter, card),
                                        [](const AppLocalizer& t) { return t.tr(key("043")); }));
    column->addWidget(screenTexts->text(wrappedLabel(QString(), {15, 500, AppTheme::mutedText, 1.5}, Qt::AlignCenter, card),
                                        [](const AppLocalizer& t) { return t.tr(key("044")); }));
    disabledSupportButton = screenTexts->text(textButton(QString(), card), supportLabel);
    disabledSupportButton->setObjectName(QStringLiteral("disabledSupportButton"));
    connect(disabledSupportButton, &QPushButton::clicked, this, [this] { openSupport(); });
    column->addWidget(disabledSupportButton, 0, Qt::AlignHCenter);
    auto* back = new PelveraButton(QString(), card);
    back->setObjectName(QStringLiteral("backToLoginButton"));
    screenTexts->set(back, &PelveraButton::setLabel, [](const AppLocalizer& t) { return t.tr(key("046")); });
    back->setOutlined(true);
    back->setButtonHeight(54);
    back->setButtonWidth(PelveraButton::fullWidth);
    back->setOnPressed([this] { backToLogin(); });
    column->addWidget(back);

    auto* holder = new QWidget;
    auto* holderColumn = new QVBoxLayout(holder);
    holderColumn->addStretch(1);
    holderColumn->addWidget(new ResponsiveScaffoldContainer(card, 560, QMargins(24, 24, 24, 24), true));
    holderColumn->addStretch(1);
    return holder;
}

void RegisterScreen::refresh()
{
    pages->setCurrentIndex(state.isCheckingPendingRegistration ? 0 : (state.registrationEnabled ? 2 : 1));
    supportButton->setVisible(state.showsSupportLink());
    disabledSupportButton->setVisible(state.showsSupportLink());
    referralCard->setVisible(state.showsReferral());
    referralCode->setText(state.referralPhone.value_or(QString()));
    submitButton->setLoading(state.isSubmitting);
}

void RegisterScreen::backToLogin(const QVariantMap& arguments)
{
    if (Navigator* navigator = navigatorFor(this))
        navigator->pushReplacement(QStringLiteral("/login"), arguments);
}

void RegisterScreen::openSupport()
{
    if (Navigator* navigator = navigatorFor(this))
        navigator->push(QStringLiteral("/support-tickets"));
}

// ---- Loading ----

QCoro::Task<void> RegisterScreen::loadSettings()
{
    LiveGuard<QWidget> self(this);
    const std::optional<AuthPageSettings> loaded = co_await loadAuthPageSettings("Registration");
    if (!loaded || !self)
        co_return;
    state.applySettings(loaded->settings, loaded->supportWhatsapp);
    refresh();
}

QCoro::Task<void> RegisterScreen::loadPendingReferral()
{
    LiveGuard<QWidget> self(this);
    const std::optional<QString> code = co_await ReferralAttributionService::getPendingReferralCode();
    if (!self)
        co_return;
    state.referralPhone = code;
    refresh();
}

QCoro::Task<void> RegisterScreen::checkPendingRegistrationForDevice()
{
    LiveGuard<QWidget> self(this);
    AuthService auth = this->auth;
    std::optional<PendingRegistrationLookupResult> result;
    try {
        result = co_await auth.getPendingRegistrationForCurrentDevice();
    } catch (const std::exception& error) {
        qInfo("Pending registration not checked: %s", error.what());
    }
    if (!self)
        co_return;
    if (result) {
        if (const std::optional<OtpVerificationArguments> otp = state.pendingOtpArguments(*result)) {
            if (Navigator* navigator = navigatorFor(this))
                navigator->pushReplacementPage(new OtpVerificationScreen(*otp));
        }
    }
    if (!self)
        co_return;
    state.isCheckingPendingRegistration = false;
    refresh();
}

// ---- Submitting ----

QCoro::Task<void> RegisterScreen::submit()
{
    if (state.isSubmitting)
        co_return;
    LiveGuard<QWidget> self(this);
    AuthService auth = this->auth;
    const QString fullName = fullNameField->text();
    const QString whatsappText = whatsappField->text();
    if (const std::optional<QString> invalid = state.validate(fullName, whatsappText)) {
        const AppLocalizer texts = loc(this);
        AppAlertService::ErrorOptions options;
        options.title = texts.tr(key("007"));
        options.extraContext = state.errorContext(QStringLiteral("local_validation"), fullName, whatsappText);
        const QString message = texts.tr(*invalid);
        co_await AppAlertService::showError(QPointer<QWidget>(this), ErrorValue(message), std::move(options));
        co_return;
    }
    state.isSubmitting = true;
    refresh();
    std::exception_ptr failure;
    try {
        const QString whatsapp = state.registrationWhatsappInput(whatsappText);
        const OtpRequestResult result =
            co_await auth.startRegistration(fullName.trimmed(), whatsapp, state.countryCode, state.referralPhone);
        if (!self)
            co_return;
        const RegisterController::StartOutcome outcome = state.outcomeOf(result, fullName, whatsapp);
        switch (outcome.kind) {
        case RegisterController::StartOutcome::Kind::LoginRequired: {
            // In the language shown when the answer came, as every message built here.
            const QString title = loc(this).tr(key("028"));
            co_await AppAlertService::showInfo(QPointer<QWidget>(this), outcome.message, title);
            if (self)
                backToLogin({{QStringLiteral("initialIdentifier"), outcome.loginIdentifier}});
            break;
        }
        case RegisterController::StartOutcome::Kind::Registered: {
            const QString title = loc(this).tr(key("009"));
            co_await AppAlertService::showSuccess(QPointer<QWidget>(this), outcome.message, title);
            if (self)
                backToLogin();
            break;
        }
        case RegisterController::StartOutcome::Kind::Otp:
            if (Navigator* navigator = navigatorFor(this))
                navigator->pushPage(new OtpVerificationScreen(outcome.otp));
            break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        try {
            AppAlertService::ErrorOptions options;
            options.title = loc(this).tr(key("008"));
            options.extraContext = state.errorContext(QStringLiteral("start_registration"), fullName, whatsappText);
            const QString message = ErrorMessageService::sanitize(ErrorValue(failure));
            co_await AppAlertService::showError(QPointer<QWidget>(this), ErrorValue(message), std::move(options));
        } catch (const std::exception& error) {
            qWarning("Registration failure not shown: %s", error.what());
        }
    }
    if (!self)
        co_return;
    state.isSubmitting = false;
    refresh();
}

} // namespace pelvora

/*
 * Lets a person find their username, ask for a recovery code and set a new password, each with its
 * own button on one scrolling page. The steps share the username field, which a lookup fills but
 * which can also be typed. Each step is a coroutine of the same shape: read the fields, validate,
 * set a busy flag, call the auth service, show the outcome, clear the flag. refresh() turns the
 * flags into button labels and actions, so it follows each change of them. The screen can be
 * deleted during a wait, so later code tests a LiveGuard first.
 */
#include "app/signin/forgot_password_screen.h"

#include "app/auth/phone_number_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/signin/otp_support.h"
#include "app/signin/screen_support.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/bidi_text.h"
#include "app/core/choice_dialogs.h"
#include "app/base/async.h"
#include "app/services/contact_info_service.h"
#include "app/core/country_selector.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/language_texts.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/core/widgets/support_contact_card.h"
#include "app/services/navigator.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QAction>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <exception>
#include <functional>
#include <memory>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_forgot_password_screen.") + QLatin1String(number); }

// The button comes without a label or an action. refresh() gives it both, so a further step button
// also needs its own configure() call there.
PelveraButton* stepButton(std::optional<QString> icon, QWidget* parent)
{
    auto* button = new PelveraButton(QString(), parent);
    button->setButtonIcon(icon);
    button->setButtonHeight(54);
    button->setButtonWidth(PelveraButton::fullWidth);
    return button;
}

} // namespace

ForgotPasswordScreen::ForgotPasswordScreen(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("forgotPasswordScreen"));
    useReadingOrderFocus(this);
    // The screen's own texts follow a change of language in place: what was typed, the focus and
    // each step on its way stay.
    screenTexts = new LanguageTexts(this);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    auto* scaffold = new PageScaffold(this);
    screenTexts->set(scaffold, &PageScaffold::setTitle, [](const AppLocalizer& t) { return t.tr(key("016")); });

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);
    // Both cards register or create what later lines rely on: buildMainCard() uses screenTexts,
    // which must exist by now, and it creates the fields and buttons that refresh() dereferences.
    column->addWidget(buildHeroCard());
    column->addWidget(buildMainCard());
    column->addStretch(1);
    // The page scrolls as a whole; the column keeps its width rule inside.
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The scroll area is resizable, so its content follows the width of the viewport and wraps
    // instead of scrolling sideways.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(new ResponsiveScaffoldContainer(content, 860, QMargins(0, 14, 0, 24), true));
    QWidget* body = scroll;
    scaffold->setBody(body);
    root->addWidget(scaffold);
    // The step buttons and the revealed code, from the state.
    screenTexts->alsoOnChange([this](const AppLocalizer&) { refresh(); });
    // Started last because a QCoro task runs at once up to its first suspension, and this one ends
    // by filling supportSlot, which buildMainCard() creates.
    detach(loadSupportContact(), "Support contact");
}

QWidget* ForgotPasswordScreen::create(const QVariantMap&) { return new ForgotPasswordScreen; }

// ---- Layout ----

QWidget* ForgotPasswordScreen::buildHeroCard()
{
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("heroCard"));
    card->setPadding(QMargins(24, 24, 24, 24));
    QLinearGradient gradient(1, 0, 0, 1);
    gradient.setColorAt(0, QColor(0x0F, 0x76, 0x6E));
    gradient.setColorAt(1, QColor(0x14, 0xB8, 0xA6));
    card->setGradient(gradient);
    card->setShadowLevel(PelveraShadowLevel::premium);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(8);
    // Fixed Arabic texts, in every language.
    QLabel* title = wrappedLabel(QStringLiteral("استعادة كلمة المرور"), {AppTheme::pageTitle().size, AppTheme::pageTitle().weight,
                                                                       Qt::white, 0},
                                 Qt::AlignRight | Qt::AlignVCenter, card);
    title->setLayoutDirection(Qt::RightToLeft);
    column->addWidget(title);
    QLabel* line = wrappedLabel(QStringLiteral("تحقق سريع ثم عيّن كلمة مرور جديدة."),
                                {AppTheme::mutedLabel().size, AppTheme::mutedLabel().weight, AppTheme::withAlpha(Qt::white, 0.7), 0},
                                Qt::AlignRight | Qt::AlignVCenter, card);
    line->setLayoutDirection(Qt::RightToLeft);
    column->addWidget(line);
    return card;
}

QWidget* ForgotPasswordScreen::buildMainCard()
{
    // A field's caption, in the language shown.
    const auto caption = [this](FormField* field, const char* number) {
        screenTexts->add(field, [field, number](const AppLocalizer& t) { field->setCaption(t.tr(key(number))); });
    };
    auto* card = new PelveraCard;
    card->setObjectName(QStringLiteral("recoveryCard"));
    card->setPadding(QMargins(20, 20, 20, 20));
    card->setShadowLevel(PelveraShadowLevel::soft);
    QVBoxLayout* column = card->contentLayout();
    column->setSpacing(0);
    column->addWidget(screenTexts->text(AppTheme::label(QString(), AppTheme::pageTitle(), card), [](const AppLocalizer& t) {
        return t.text(QStringLiteral("استعادة الحساب"), QStringLiteral("Account recovery"));
    }));
    column->addSpacing(18);
    // Reserves the place above the identity box. The slot stays empty until loadSupportContact()
    // has a number, and since the column has no spacing of its own, an empty slot leaves no gap.
    supportSlot = new QVBoxLayout;
    supportSlot->setSpacing(0);
    column->addLayout(supportSlot);

    auto* identity = new QFrame(card);
    identity->setObjectName(QStringLiteral("identityBox"));
    // The rule names the object because QLabel is also a QFrame: a bare QFrame rule would draw the
    // border around the labels inside the box too. HexArgb keeps the alpha in the colour text; the
    // default form of name() would drop it and paint the box opaque.
    identity->setStyleSheet(QStringLiteral("QFrame#identityBox { background: %1; border: 1px solid %2; border-radius: 18px; }")
                                .arg(AppTheme::withAlpha(AppTheme::primaryTeal, 0.04).name(QColor::HexArgb),
                                     AppTheme::withAlpha(AppTheme::primaryTeal, 0.1).name(QColor::HexArgb)));
    auto* box = new QVBoxLayout(identity);
    box->setContentsMargins(16, 16, 16, 16);
    box->setSpacing(12);
    box->addWidget(screenTexts->text(AppTheme::label(QString(), AppTheme::sectionTitle(), identity), [](const AppLocalizer& t) {
        return t.text(QStringLiteral("تحقق من بياناتك"), QStringLiteral("Verify your details"));
    }));
    nationalIdField = new FormField(QString(), "badge"_icon, identity);
    nationalIdField->setObjectName(QStringLiteral("nationalIdField"));
    caption(nationalIdField, "019");
    // A hint only chooses the layout of an on-screen keyboard. It does not stop other characters,
    // so validateLookupInputs() still has to check them; hyphens are accepted there.
    nationalIdField->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    box->addWidget(nationalIdField);
    focusWhenShown(this, nationalIdField->lineEdit());

    birthDateField = new FormField(QString(), "calendar"_icon, identity);
    birthDateField->setObjectName(QStringLiteral("birthDateField"));
    caption(birthDateField, "020");
    // Nobody can type here, so the text comes only from pickBirthDate(), already in the form the
    // lookup check expects. The event filter makes a click on the text open the picker, and the
    // calendar icon needs its own connection below.
    birthDateField->lineEdit()->setReadOnly(true);
    birthDateField->lineEdit()->setCursor(Qt::PointingHandCursor);
    birthDateField->lineEdit()->installEventFilter(this);
    QAction* calendarAction =
        birthDateField->lineEdit()->addAction(icons().icon("calendar"_icon, AppTheme::primaryTeal), QLineEdit::TrailingPosition);
    calendarAction->setObjectName(QStringLiteral("calendarAction"));
    connect(calendarAction, &QAction::triggered, this, [this] { detach(pickBirthDate(), "Birth date"); });
    box->addWidget(birthDateField);

    countrySelector = new CountrySelectorField(state.dialCode, QString(), false, identity);
    screenTexts->set(countrySelector, &CountrySelectorField::setLabel, [](const AppLocalizer& t) { return t.tr(key("021")); });
    connect(countrySelector, &CountrySelectorField::changed, this, [this](const QString& dialCode) {
        // The state takes the dial code of the matching country option rather than the raw signal
        // value, and the selector is set to the same one, so both agree. refresh() then redraws
        // the prefix of the phone field.
        state.dialCode = countryOptionForDialCode(dialCode).dialCode;
        countrySelector->setSelectedDialCode(state.dialCode);
        refresh();
    });
    box->addWidget(countrySelector);

    phoneField = new FormField(QString(), "phone"_icon, identity);
    phoneField->setObjectName(QStringLiteral("phoneField"));
    caption(phoneField, "022");
    phoneField->lineEdit()->setInputMethodHints(Qt::ImhDialableCharactersOnly);
    // Phone digits read left to right even when the page around them runs right to left.
    phoneField->lineEdit()->setLayoutDirection(Qt::LeftToRight);
    box->addWidget(phoneField);

    lookupButton = stepButton(std::nullopt, identity);
    lookupButton->setObjectName(QStringLiteral("lookupButton"));
    lookupButton->setOutlined(true);
    box->addWidget(lookupButton);
    column->addWidget(identity);
    column->addSpacing(18);

    // This field lies outside the identity box because it serves the two steps below it: someone
    // who knows the username can skip the lookup altogether.
    usernameField = new FormField(QString(), "person"_icon, card);
    usernameField->setObjectName(QStringLiteral("usernameField"));
    caption(usernameField, "045");
    column->addWidget(usernameField);
    column->addSpacing(12);
    sendButton = stepButton("chat"_icon, card);
    sendButton->setObjectName(QStringLiteral("sendCodeButton"));
    column->addWidget(sendButton);
    // Has no text of its own; refresh() shows it only while the state holds a code that is not
    // empty.
    debugLine = AppTheme::label(QString(), {14, 900, QColor(0xB4, 0x53, 0x09), 0}, card);
    debugLine->setObjectName(QStringLiteral("debugLine"));
    column->addSpacing(14);
    column->addWidget(debugLine);
    column->addSpacing(18);

    codeField = new FormField(QString(), "verified-user"_icon, card);
    codeField->setObjectName(QStringLiteral("codeField"));
    caption(codeField, "027");
    codeField->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
    column->addWidget(codeField);
    column->addSpacing(12);
    passwordField = new FormField(QString(), "password"_icon, card);
    passwordField->setObjectName(QStringLiteral("newPasswordField"));
    caption(passwordField, "048");
    passwordField->setConcealable(true);
    column->addWidget(passwordField);
    column->addSpacing(16);
    resetButton = stepButton("check-circle"_icon, card);
    resetButton->setObjectName(QStringLiteral("resetButton"));
    column->addWidget(resetButton);
    return card;
}

// Rebuilds everything that depends on both the state and the language: the phone prefix, the three
// buttons and the revealed code. It only reads the state, so calling it more often than needed
// does no harm.
void ForgotPasswordScreen::refresh()
{
    const AppLocalizer texts = loc(this);
    // For dial code 970 the prefix reads +970 and two spaces. Without the isolation, right-to-left
    // text could place the plus sign on the wrong side of the digits.
    phoneField->setPrefixText(isolate(QStringLiteral("+") + state.dialCode) + QStringLiteral("  "));
    const auto configure = [](PelveraButton* button, bool running, const QString& idle, const QString& busy,
                              std::function<void()> action) {
        button->setLabel(running ? busy : idle);
        button->setLoading(running);
        // A running step leaves its button with an empty action, so a second press starts nothing.
        // The flag test at the top of each step covers calls that come by another way.
        button->setOnPressed(running ? std::function<void()>() : std::move(action));
    };
    configure(lookupButton, state.isLookingUp, texts.tr(key("024")), texts.tr(key("023")),
              [this] { detach(lookupAccount(), "Account lookup"); });
    configure(sendButton, state.isSendingOtp, texts.tr(key("026")), texts.tr(key("025")),
              [this] { detach(requestOtp(), "Recovery code"); });
    configure(resetButton, state.isResetting, texts.tr(key("049")), texts.tr(key("028")),
              [this] { detach(resetPassword(), "Password reset"); });
    const bool showDebug = state.debugOtpCode && !state.debugOtpCode->isEmpty();
    debugLine->setText(showDebug ? texts.tr(key("047"), {{QStringLiteral("code"), *state.debugOtpCode}}) : QString());
    debugLine->setVisible(showDebug);
}

bool ForgotPasswordScreen::eventFilter(QObject* watched, QEvent* event)
{
    // The event is only observed: it still goes on to the base class and the line edit. The picker
    // is detached because an event filter has to answer at once and cannot wait for a coroutine.
    if (watched == birthDateField->lineEdit() && event->type() == QEvent::MouseButtonRelease)
        detach(pickBirthDate(), "Birth date");
    return QWidget::eventFilter(watched, event);
}

Json ForgotPasswordScreen::requestContext() const
{
    // Reads the fields at the moment of the call. After a request that can differ from what was
    // sent, if the person typed during the wait. The code and the new password are left out of it.
    return ForgotPasswordController::errorContext(usernameField->text(), phoneField->text());
}

// ---- Steps ----

QCoro::Task<void> ForgotPasswordScreen::loadSupportContact()
{
    // The coroutine's frame outlives the screen if the page is left during the wait, but the
    // members do not. Every use of a member after the request therefore comes after the test of
    // self.
    LiveGuard<QWidget> self(this);
    QString number;
    try {
        const ContactInfoService::Contact contact = co_await ContactInfoService::getContactInfo();
        number = ContactInfoService::supportWhatsapp(contact);
    } catch (const std::exception& error) {
        // The page works without the support card, so a failure is logged and no dialog interrupts
        // the person.
        qInfo("Support contact not loaded: %s", error.what());
        co_return;
    }
    if (!self)
        co_return;
    state.supportWhatsapp = number.isEmpty() ? std::nullopt : std::optional<QString>(number);
    // The slot's count is 0 only until the card is added, so running this again cannot add a
    // second one.
    if (state.supportWhatsapp && supportSlot->count() == 0) {
        const AppLocalizer texts = loc(this);
        auto* support = new SupportContactCard(texts.tr(key("018")), *state.supportWhatsapp, texts.tr(key("042")), this);
        support->setObjectName(QStringLiteral("supportCard"));
        screenTexts->add(support, [support](const AppLocalizer& t) {
            // The lookups by object name answer null when the card has no such label, hence the
            // tests before each use.
            if (auto* title = support->findChild<QLabel*>(QStringLiteral("supportTitle")))
                title->setText(t.tr(key("018")));
            if (auto* description = support->findChild<QLabel*>(QStringLiteral("supportDescription")))
                description->setText(t.tr(key("042")));
            // The card draws its buttons' labels once; they follow from here.
            support->smsButton()->setLabel(t.text(QStringLiteral("إرسال SMS"), QStringLiteral("Send SMS")));
            support->copyButton()->setLabel(t.tr(QStringLiteral("widgets_support_contact_card.005")));
        });
        supportSlot->addWidget(support);
        // The gap is added together with the card, so a page without a support number has no blank
        // strip.
        supportSlot->addSpacing(20);
    }
}

QCoro::Task<void> ForgotPasswordScreen::pickBirthDate()
{
    LiveGuard<QWidget> self(this);
    // Today is read once and used for both the starting date and the upper limit, so the two still
    // agree if midnight passes in between.
    const QDate today = QDate::currentDate();
    const QDate initial = ForgotPasswordController::initialPickerDate(birthDateField->text(), today);
    const AppLocalizer texts = loc(this);
    choice_dialogs::DateChoice choice;
    choice.initial = initial;
    choice.first = ForgotPasswordController::firstPickerDate();
    choice.last = today;
    choice.title = texts.tr(key("004"));
    choice.backLabel = texts.tr(key("005"));
    choice.goLabel = texts.tr(key("006"));
    choice.objectName = QStringLiteral("birthDatePicker");
    const std::optional<QDate> picked = co_await choice_dialogs::pickDate(QPointer<QWidget>(this), choice);
    // A dismissed picker gives no date, and the field then keeps what it had.
    if (self && picked)
        birthDateField->setText(ForgotPasswordController::formatDate(*picked));
}

QCoro::Task<void> ForgotPasswordScreen::lookupAccount()
{
    // Stops a second run while one is waiting. The flag is set only after validation, so the early
    // return for invalid input has nothing to clear.
    if (state.isLookingUp)
        co_return;
    LiveGuard<QWidget> self(this);
    // The copy lives in the coroutine's frame, so the call does not depend on the screen's own
    // member, which is gone if the screen is deleted during the request.
    AuthService auth = this->auth;
    const AppLocalizer texts = loc(this);
    // All inputs are copied before the first wait, so typing or choosing another country meanwhile
    // cannot change what this run sends.
    const QString nationalId = nationalIdField->text().trimmed();
    const QString birthDate = birthDateField->text().trimmed();
    const QString dialCode = state.dialCode;
    // Normalizing comes before the check because the limits of 6 to 15 digits apply to the full
    // international number, not to the text in the field.
    const QString whatsapp = PhoneNumberService::normalize(dialCode, phoneField->text());
    if (const std::optional<QString> invalid =
            ForgotPasswordController::validateLookupInputs(birthDate, nationalId, whatsapp)) {
        const QString message = texts.tr(*invalid);
        co_await showError(key("010"), message, requestContext());
        co_return;
    }
    state.isLookingUp = true;
    refresh();
    // C++ does not allow co_await inside a catch handler. The exception is kept here and the error
    // dialog is awaited after the handler has ended.
    std::exception_ptr failure;
    try {
        const Json answer = co_await auth.lookupAccountByIdentity(nationalId, birthDate, whatsapp, dialCode);
        const std::optional<QString> username = ForgotPasswordController::lookedUpUsername(answer);
        // An answer without a user takes the same path as a failed request: the catch below stores
        // the exception and the error dialog shows it.
        if (!username)
            throw std::runtime_error("TypeError: the recovery answer names no user");
        if (self) {
            usernameField->setText(*username);
            // In the language shown when the answer came, as every message built after a request.
            const AppLocalizer shown = loc(this);
            const QString message = shown.tr(key("039"), {{QStringLiteral("username"), usernameField->text()}});
            // The flag is still set during this wait, so the lookup button stays busy until the
            // message call returns.
            co_await AppAlertService::showSuccess(QPointer<QWidget>(this), message, shown.tr(key("011")));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        const QString message = ErrorMessageService::sanitize(ErrorValue(failure));
        co_await showError(key("012"), message, requestContext());
    }
    // Tested again because the screen may also have gone while a message was being awaited.
    // Success and failure both pass here, so a screen that is still alive gets its button back.
    if (!self)
        co_return;
    state.isLookingUp = false;
    refresh();
}

QCoro::Task<void> ForgotPasswordScreen::requestOtp()
{
    if (state.isSendingOtp)
        co_return;
    LiveGuard<QWidget> self(this);
    AuthService auth = this->auth;
    const AppLocalizer texts = loc(this);
    const QString username = usernameField->text().trimmed();
    // This step needs only the username, so the report for invalid input carries that alone and
    // not the phone number.
    if (const std::optional<QString> invalid = ForgotPasswordController::validateUsernameInput(username)) {
        const QString message = texts.tr(*invalid);
        Json context = Json::object();
        context["username"] = username.toStdString();
        co_await showError(key("007"), message, std::move(context));
        co_return;
    }
    state.isSendingOtp = true;
    refresh();
    std::exception_ptr failure;
    try {
        const OtpRequestResult result = co_await auth.requestPasswordResetOtp(username);
        if (self) {
            // A code the service reveals shows only in a build made for testing.
            state.debugOtpCode = otp::visibleDebugCode(result.debugOtpCode);
            // Puts the code on the page before the message appears. The button stays busy here,
            // since isSendingOtp is cleared only at the end.
            refresh();
            const AppLocalizer shown = loc(this);
            co_await AppAlertService::showSuccess(QPointer<QWidget>(this), shown.tr(key("038")), shown.tr(key("008")));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        const QString message = ErrorMessageService::sanitize(ErrorValue(failure));
        co_await showError(key("009"), message, requestContext());
    }
    if (!self)
        co_return;
    state.isSendingOtp = false;
    refresh();
}

QCoro::Task<void> ForgotPasswordScreen::resetPassword()
{
    if (state.isResetting)
        co_return;
    LiveGuard<QWidget> self(this);
    AuthService auth = this->auth;
    const AppLocalizer texts = loc(this);
    const QString username = usernameField->text().trimmed();
    const QString code = codeField->text().trimmed();
    // Taken exactly as typed, while the username and the code lose their outer spaces: trimming
    // would quietly set a different password from the one entered.
    const QString newPassword = passwordField->text();
    if (const std::optional<QString> invalid = ForgotPasswordController::validateResetInputs(newPassword, code, username)) {
        const QString message = texts.tr(*invalid);
        co_await showError(key("013"), message, requestContext());
        co_return;
    }
    state.isResetting = true;
    refresh();
    std::exception_ptr failure;
    // Set only once the success message has been awaited with the screen still alive. A failed
    // reset leaves it false, so the page stays open for another try.
    bool done = false;
    try {
        co_await auth.resetPassword(username, code, newPassword);
        if (self) {
            const AppLocalizer shown = loc(this);
            co_await AppAlertService::showSuccess(QPointer<QWidget>(this), shown.tr(key("040")), shown.tr(key("014")));
            done = true;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self) {
        const QString message = ErrorMessageService::sanitize(ErrorValue(failure));
        co_await showError(key("015"), message, requestContext());
    }
    if (!self)
        co_return;
    // The state is settled before the page closes, because pop() can end the life of this screen.
    // Nothing after pop() may touch a member.
    state.isResetting = false;
    refresh();
    if (done) {
        // The page on the stack is the route's guard frame around this screen; it closes only while
        // it is the one on top.
        Navigator* navigator = navigatorFor(this);
        // The first test of pageOf() is needed because two null pointers would compare equal. The
        // comparison matters because another page may have been opened on top during the waits,
        // and pop() would then close that one.
        if (navigator && navigator->pageOf(this) && navigator->pageOf(this) == navigator->currentPage())
            navigator->pop();
    }
}

// The parameters are taken by value because a coroutine can outlive its caller's temporaries;
// references could dangle after the first suspension. Callers must know that the screen is alive,
// since the title is translated here through this. The message arrives finished, already
// translated or sanitized.
QCoro::Task<void> ForgotPasswordScreen::showError(QString titleKey, QString message, Json extraContext)
{
    AppAlertService::ErrorOptions options;
    options.title = loc(this).tr(titleKey);
    options.extraContext = std::move(extraContext);
    co_await AppAlertService::showError(QPointer<QWidget>(this), ErrorValue(message), std::move(options));
}

} // namespace pelvora

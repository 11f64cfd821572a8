/*
 * Confirms a sensitive operation with the person at the device and turns what they did into a
 * TransferSecurityResult. confirmTransfer goes down a ladder: the exemption for accounts without a
 * phone, biometrics, the PIN dialog, the code page, and last a dialog that points to the security
 * settings. The PIN dialog and the code page write their answer into an Outcome shared with the
 * coroutine that opened them, which reads it once AlertHost::runDialog resumes. The screen or the
 * dialog can disappear during a wait, so their pointers are tested again before widgets are used.
 */
#include "app/signin/transfer_security_service.h"

#include "app/api/api_service.h"
#include "app/auth/local_security_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/signin/otp_support.h"
#include "app/signin/screen_support.h"
#include "app/auth/session_store.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/base/async.h"
#include "app/base/clock_timer.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/responsive_scaffold_container.h"
#include "app/services/navigator.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace pelvora {

namespace {

// Builds the text key from its number: "003" gives "services_transfer_security_service.003".
QString serviceKey(const char* number)
{
    return QStringLiteral("services_transfer_security_service.") + QLatin1String(number);
}

// Keys borrowed from the device unlock screen; the PIN dialog uses them for a PIN of the wrong
// length, a wrong PIN and a wait in seconds.
QString unlockKey(const char* number) { return QStringLiteral("screens_device_unlock_screen.") + QLatin1String(number); }

// What a dialog or the code page hands back: the answer, or the failure of a local store that
// must reach the caller.
struct Outcome {
    // Stays default-constructed when the dialog closes without an answer, and is then handed on as
    // it is. A default result therefore has to mean "not approved".
    TransferSecurityResult result;
    // Set by the PIN dialog alone and rethrown by confirmWithPin. The code page shows its failures
    // itself and leaves this null.
    std::exception_ptr error;
};

// Tests that the widget still exists, not that it is visible: a hidden screen still counts.
bool stillShown(const QPointer<QWidget>& context) { return !context.isNull(); }

// ---- The PIN dialog ----

class TransferPinDialog : public PelveraDialog {
public:
    // The outcome is shared with confirmWithPin, so the answer can still be read when the dialog
    // has been destroyed.
    TransferPinDialog(const AppLocalizer& texts, std::shared_ptr<Outcome> outcome)
        : PelveraDialog(false), texts(texts), outcome(std::move(outcome))
    {
        setObjectName(QStringLiteral("transferPinDialog"));
        setLayoutDirection(texts.textDirection());
        setMaximumDialogWidth(440);

        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(26, 26, 26, 22);
        column->setSpacing(0);
        column->addLayout(dialogHeader("lock"_icon, AppTheme::primaryTeal, texts.tr(serviceKey("003")), this));
        column->addSpacing(12);
        column->addWidget(dialogText(texts.tr(serviceKey("005")), this));
        column->addSpacing(16);

        field = new FormField(texts.tr(serviceKey("006")), "password"_icon, this);
        field->setObjectName(QStringLiteral("pinField"));
        field->setConcealable(true);
        // The entry is concealed and the eye action hidden, so the field offers no button for
        // uncovering the digits.
        field->eyeAction()->setVisible(false);
        // The same length that submit() demands. The digits hint below steers on-screen keyboards
        // and does not filter what a hardware keyboard types; verifyPin has the last word.
        field->lineEdit()->setMaxLength(4);
        field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
        // Digits run left to right even when the dialog itself is laid out for Arabic.
        field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
        column->addWidget(field);
        column->addSpacing(6);

        errorLabel = wrappedLabel(QString(), {13.5, 700, AppTheme::danger, 1.3}, Qt::AlignLeading, this);
        errorLabel->setObjectName(QStringLiteral("pinError"));
        errorLabel->hide();
        column->addWidget(errorLabel);
        column->addSpacing(18);

        auto* actions = new WrappingButtonRow(Qt::AlignTrailing, 12, this);
        cancel = textButton(texts.tr(serviceKey("007")), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        confirm = new PelveraButton(texts.tr(serviceKey("009")), this);
        confirm->setObjectName(QStringLiteral("confirmButton"));
        confirm->setButtonHeight(48);
        confirm->setButtonIcon("check-circle"_icon);
        confirm->setOnPressed([this] { startSubmit(); });
        actions->addButton(cancel);
        actions->addButton(confirm);
        column->addWidget(actions);

        // Typing after a failed attempt takes the message and the field's error look away; while
        // no message is shown nothing is restyled.
        connect(field->lineEdit(), &QLineEdit::textEdited, this, [this] {
            if (!errorLabel->isHidden())
                setError(std::nullopt);
        });
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this] { startSubmit(); });
        field->lineEdit()->setFocus();
    }

    ~TransferPinDialog() override
    {
        // The typed PIN leaves memory with the dialog.
        field->lineEdit()->clear();
    }

private:
    // The field stays enabled while a PIN is being checked, so Enter can arrive a second time. The
    // busy flag drops that call; without it one entry could start two runs of verifyPin.
    void startSubmit()
    {
        if (busy)
            return;
        submit();
    }

    // Detached from the button; every failure ends here.
    QCoro::Task<void> submit()
    {
        // Trimmed before the length test: "12 " counts as two characters and is refused here,
        // without reaching verifyPin.
        const QString pin = field->text().trimmed();
        if (pin.size() != 4) {
            setError(texts.tr(unlockKey("002")));
            co_return;
        }
        // Set after the length test, so the early return above leaves the buttons usable.
        setBusy(true);
        setError(std::nullopt);
        LiveGuard<QDialog> self(this);
        // A copy of the shared pointer in the coroutine's own frame. The member dies with the
        // dialog, but the catch block must still be able to store an error after that.
        const std::shared_ptr<Outcome> answer = outcome;
        try {
            const bool correct = co_await LocalSecurityService::verifyPin(pin);
            if (!self)
                co_return;
            if (correct) {
                // Recorded before the result is filled in. If the store fails here, control goes
                // to the catch block and the caller gets the error instead of an approval,
                // although the PIN was right.
                co_await LocalSecurityService::setLastLocalAuthMethod(QStringLiteral("pin"));
                if (!self)
                    co_return;
                // Filled in before done(), because closing the dialog is what lets confirmWithPin
                // go on and read it.
                answer->result = TransferSecurityResult::withPin(pin);
                done(QDialog::Accepted);
                co_return;
            }
            // Asked after a wrong PIN to choose the message: 0 gives the plain wrong-PIN text, 30
            // gives the waiting text with "30" put in for seconds.
            const int seconds = co_await LocalSecurityService::pinRetryAfterSeconds();
            if (!self)
                co_return;
            setBusy(false);
            setError(seconds < 1 ? texts.tr(unlockKey("004"))
                                 : texts.tr(unlockKey("014"), {{QStringLiteral("seconds"), QString::number(seconds)}}));
        } catch (...) {
            // Nobody awaits this coroutine, so an exception leaving it would reach no caller. It
            // is stored, the dialog is closed, and confirmWithPin throws it again.
            answer->error = std::current_exception();
            if (self)
                reject();
        }
    }

    // While busy the confirm button shows its loading state and cancel is disabled; submit() lifts
    // this again after a wrong PIN, when the dialog stays open.
    void setBusy(bool value)
    {
        busy = value;
        confirm->setLoading(value);
        cancel->setEnabled(!value);
    }

    // An empty optional removes the message and the field's error look together, so the two cannot
    // disagree.
    void setError(const std::optional<QString>& text)
    {
        errorLabel->setText(text.value_or(QString()));
        errorLabel->setVisible(text.has_value());
        field->lineEdit()->setProperty("error", text.has_value());
        // A style sheet does not look at a changed dynamic property by itself; unpolish and polish
        // make the field take up the new "error" value.
        field->lineEdit()->style()->unpolish(field->lineEdit());
        field->lineEdit()->style()->polish(field->lineEdit());
    }

    // Held by value: submit() reads it long after the constructor's reference argument may have
    // gone.
    AppLocalizer texts;
    std::shared_ptr<Outcome> outcome;
    FormField* field = nullptr;
    QLabel* errorLabel = nullptr;
    QPushButton* cancel = nullptr;
    PelveraButton* confirm = nullptr;
    bool busy = false;
};

// ---- The local-security dialog ----

class LocalSecurityRequiredDialog : public PelveraDialog {
public:
    // Needs no Outcome, since the dialog code is the whole answer: Accepted means the user wants
    // the security settings.
    explicit LocalSecurityRequiredDialog(const AppLocalizer& texts) : PelveraDialog(true)
    {
        setObjectName(QStringLiteral("localSecurityRequiredDialog"));
        setLayoutDirection(texts.textDirection());
        setMaximumDialogWidth(460);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(26, 26, 26, 22);
        column->setSpacing(0);
        column->addLayout(dialogHeader("verified-user"_icon, AppTheme::amber, texts.tr(serviceKey("019")), this));
        column->addSpacing(12);
        column->addWidget(dialogText(texts.tr(serviceKey("020")), this));
        column->addSpacing(20);

        auto* actions = new WrappingButtonRow(Qt::AlignTrailing, 12, this);
        auto* cancel = textButton(texts.tr(serviceKey("007")), this);
        cancel->setObjectName(QStringLiteral("cancelButton"));
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        auto* settings = new PelveraButton(texts.tr(serviceKey("021")), this);
        settings->setObjectName(QStringLiteral("securitySettingsButton"));
        settings->setButtonHeight(48);
        settings->setButtonIcon("verified-user"_icon);
        // Just closes the dialog; showLocalSecurityRequiredDialog opens the settings afterwards,
        // when this dialog is out of the way.
        settings->setOnPressed([this] { accept(); });
        actions->addButton(cancel);
        actions->addButton(settings);
        column->addWidget(actions);
    }
};

// ---- The code page ----

// Shown as a page over the whole window; the system back action (Esc) closes it as a refusal.
class TransferOtpPage : public PelveraDialog {
public:
    // Builds the widgets with empty info, error and resend texts; refresh() fills them from the
    // state. No code is requested here, that waits for the first showEvent.
    TransferOtpPage(const AppLocalizer& texts, QString purpose, std::shared_ptr<Outcome> outcome)
        : PelveraDialog(false), texts(texts), purpose(std::move(purpose)), outcome(std::move(outcome))
    {
        setObjectName(QStringLiteral("transferOtpPage"));
        setLayoutDirection(texts.textDirection());
        setMaximumDialogWidth(100000);

        // On the settable clock, so the cooldown can be driven by tests.
        timer = new ClockTimer(this);
        timer->setObjectName(QStringLiteral("cooldownTimer"));
        connect(timer, &ClockTimer::timeout, this, [this] { tick(); });
        // Stops the countdown as soon as the page is closed, so that tick() does not go on
        // redrawing it until it is deleted.
        connect(this, &QDialog::finished, timer, &ClockTimer::stop);

        auto* root = new QVBoxLayout(this);
        root->setContentsMargins(0, 0, 0, 0);
        root->setSpacing(0);

        auto* bar = new QWidget(this);
        bar->setFixedHeight(64);
        auto* barRow = new QHBoxLayout(bar);
        barRow->setContentsMargins(14, 8, 20, 8);
        barRow->setSpacing(8);
        close = new QToolButton(bar);
        close->setObjectName(QStringLiteral("closeButton"));
        close->setIcon(icons().icon("close"_icon, AppTheme::ink));
        close->setIconSize(QSize(22, 22));
        close->setToolTip(texts.tr(serviceKey("007")));
        close->setAutoRaise(true);
        close->setCursor(Qt::PointingHandCursor);
        close->setFixedSize(44, 44);
        connect(close, &QToolButton::clicked, this, &QDialog::reject);
        barRow->addWidget(close);
        auto* title = AppTheme::label(texts.tr(serviceKey("013")), AppTheme::sectionTitle(), bar);
        title->setObjectName(QStringLiteral("pageTitle"));
        barRow->addWidget(title, 1);
        root->addWidget(bar);
        auto* divider = new QFrame(this);
        divider->setProperty("role", QStringLiteral("divider"));
        root->addWidget(divider);

        auto* card = new PelveraCard;
        card->setPadding(QMargins(24, 26, 24, 22));
        QVBoxLayout* column = card->contentLayout();
        column->setSpacing(0);
        column->addWidget(new IconTile("sms"_icon, 64, AppTheme::primaryTeal, card), 0, Qt::AlignHCenter);
        column->addSpacing(16);
        infoLabel = wrappedLabel(QString(), AppTheme::body(), Qt::AlignCenter, card);
        infoLabel->setObjectName(QStringLiteral("infoLine"));
        column->addWidget(infoLabel);
        column->addSpacing(18);

        field = new FormField(texts.tr(serviceKey("014")), "password"_icon, card);
        field->setObjectName(QStringLiteral("codeField"));
        // Limits the typing to six characters; whether the text counts as a code is decided by
        // acceptedCode in verify().
        field->lineEdit()->setMaxLength(6);
        field->lineEdit()->setInputMethodHints(Qt::ImhDigitsOnly);
        field->lineEdit()->setLayoutDirection(Qt::LeftToRight);
        field->lineEdit()->setPlaceholderText(QStringLiteral("••••••"));
        field->setCodeStyle(26, AppTheme::primaryTeal);
        connect(field->lineEdit(), &QLineEdit::returnPressed, this, [this] { verify(); });
        column->addWidget(field);
        column->addSpacing(6);
        errorLabel = wrappedLabel(QString(), {13.5, 700, AppTheme::danger, 1.3}, Qt::AlignCenter, card);
        errorLabel->setObjectName(QStringLiteral("errorLine"));
        column->addWidget(errorLabel);
        column->addSpacing(14);

        confirm = new PelveraButton(texts.tr(serviceKey("009")), card);
        confirm->setObjectName(QStringLiteral("confirmButton"));
        confirm->setButtonIcon("verified-user"_icon);
        confirm->setButtonWidth(PelveraButton::fullWidth);
        column->addWidget(confirm);
        column->addSpacing(8);
        resend = textButton(QString(), card);
        resend->setObjectName(QStringLiteral("resendButton"));
        connect(resend, &QPushButton::clicked, this, [this] { send(); });
        column->addWidget(resend, 0, Qt::AlignHCenter);

        auto* body = new ResponsiveScaffoldContainer(card, 560, QMargins(0, 28, 0, 28), false, this);
        root->addWidget(body, 1);
        // Has to come last: it writes to the labels and buttons created above, whose pointers are
        // null until then.
        refresh();
    }

    // Removes the typed code when the page goes. The field is still alive here, because child
    // widgets are deleted later, by the base class destructor.
    ~TransferOtpPage() override { field->lineEdit()->clear(); }

    // Asks for far more room than a screen has, in step with the maximum width set in the
    // constructor, so the page is not held down to the size of its content.
    QSize sizeHint() const override { return {100000, 100000}; }
    // The wrapped labels would otherwise make the height depend on the width, which competes with
    // the fixed size hint.
    bool hasHeightForWidth() const override { return false; }

protected:
    void showEvent(QShowEvent* event) override
    {
        PelveraDialog::showEvent(event);
        // A widget can be shown more than once, for example after being hidden. The flag keeps the
        // automatic request to the first time; later requests come from the resend button.
        if (firstShow) {
            firstShow = false;
            // After the first frame, and only while the page is still there.
            QTimer::singleShot(0, this, [this] { send(); });
        }
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        // Esc closes the page even while a code is being requested, when the close button is
        // disabled. The outcome is left untouched, so the answer is a refusal.
        if (event->key() == Qt::Key_Escape) {
            event->accept();
            reject();
            return;
        }
        PelveraDialog::keyPressEvent(event);
    }

private:
    // Detached from the button and the first frame; no failure escapes the page.
    QCoro::Task<void> send()
    {
        // The first frame and the resend button pass through the same gate; a call that is turned
        // down changes nothing.
        if (!state.maySend())
            co_return;
        // Set and drawn before the wait, so that the buttons are already blocked when the request
        // goes out. An error from an earlier try disappears at the same moment.
        state.sending = true;
        state.error.reset();
        refresh();
        LiveGuard<QDialog> self(this);
        const std::shared_ptr<Outcome> answer = outcome;
        try {
            ApiService api;
            const OtpRequestResult result = co_await api.requestTransferSecurityOtp(purpose);
            if (!self)
                co_return;
            // The server can answer that no code is needed. The page then closes with the no-phone
            // answer and the user types nothing; sending stays set, so verify() ignores a late
            // Enter.
            if (result.otpRequired == false) {
                answer->result = TransferSecurityResult::noPhoneAccount();
                done(QDialog::Accepted);
                co_return;
            }
            state.sent = true;
            state.sending = false;
            // visibleDebugCode decides whether there is a code to show; without one the info line
            // uses the general text.
            state.debugCode = otp::visibleDebugCode(result.debugOtpCode);
            state.info = state.debugCode ? texts.tr(serviceKey("012"), {{QStringLiteral("code"), *state.debugCode}})
                                         : texts.tr(serviceKey("011"));
            // Started after a successful request only, so a failed one does not make the user wait
            // before trying again.
            startCooldown();
        } catch (...) {
            if (!self)
                co_return;
            state.sending = false;
            // The user sees the cleaned text, never a raw exception.
            state.error = ErrorMessageService::sanitize(ErrorValue(std::current_exception()));
        }
        // Reached after success and after failure alike. The early returns above skip it because
        // the page is gone or closing.
        refresh();
    }

    void startCooldown()
    {
        // Stopped first, so that the new countdown begins with a full tick and not with the rest
        // of an old one.
        timer->stop();
        state.cooldown = otp::resendCooldownSeconds;
        timer->start(otp::countdownTick);
    }

    void tick()
    {
        // Counts 3, 2, 1 and then stops at 0: a cooldown of 3 takes three ticks, and the value
        // does not go below zero.
        if (state.cooldown <= 1) {
            timer->stop();
            state.cooldown = 0;
        } else {
            --state.cooldown;
        }
        refresh();
    }

    // Checks the form of the code and hands it to the caller inside the result; nothing is sent to
    // the server from here.
    void verify()
    {
        // refresh() takes the handler from the confirm button during a request, but Enter in the
        // field still arrives here.
        if (state.sending)
            return;
        if (const std::optional<QString> code = TransferSecurityOtpState::acceptedCode(field->text())) {
            outcome->result = TransferSecurityResult::withOtp(*code);
            done(QDialog::Accepted);
            return;
        }
        // The message is the field's own label text, repeated as the instruction of what to enter.
        state.error = texts.tr(serviceKey("014"));
        refresh();
    }

    // The one place that carries the state over to the widgets. A change to the state becomes
    // visible only through a call to it.
    void refresh()
    {
        infoLabel->setText(state.infoLine(texts));
        errorLabel->setText(state.error.value_or(QString()));
        errorLabel->setVisible(state.error.has_value());
        resend->setText(state.resendLabel(texts));
        resend->setEnabled(state.resendEnabled());
        close->setEnabled(!state.sending);
        // An empty handler takes the action from the confirm button during a request; the real one
        // is put back by the refresh that follows.
        if (state.sending)
            confirm->setOnPressed({});
        else
            confirm->setOnPressed([this] { verify(); });
    }

    AppLocalizer texts;
    QString purpose;
    std::shared_ptr<Outcome> outcome;
    TransferSecurityOtpState state;
    ClockTimer* timer = nullptr;
    QToolButton* close = nullptr;
    QLabel* infoLabel = nullptr;
    FormField* field = nullptr;
    QLabel* errorLabel = nullptr;
    PelveraButton* confirm = nullptr;
    QPushButton* resend = nullptr;
    bool firstShow = true;
};

} // namespace

// ---- The confirmation ----

QCoro::Task<std::optional<MoneyRequestConfirmation>> TransferSecurityService::approvedProof(QPointer<QWidget> context,
                                                                                             TransferSecurityOptions options)
{
    const TransferSecurityResult result = co_await confirmTransfer(context, std::move(options));
    // Tested here again because confirmTransfer can return an approval without looking at the
    // screen, as on its early no-phone path.
    if (!context || !result.approved)
        co_return std::nullopt;
    co_return result.proof();
}

QCoro::Task<TransferSecurityResult> TransferSecurityService::confirmTransfer(QPointer<QWidget> context,
                                                                             TransferSecurityOptions options)
{
    // Read once and used twice: for the exemption below and for the choice between PIN and code.
    const bool pinStored = co_await LocalSecurityService::hasPin();
    // Applies when the caller allows it and no PIN is stored. The string stays empty without a
    // signed-in user or without a number, and either way the no-phone answer is returned before
    // biometrics are considered.
    if (options.allowNoPhoneAccount && !pinStored) {
        const std::optional<SessionUser> user = co_await SessionStore::currentUser();
        QString whatsapp;
        if (user)
            whatsapp = json::qtext(json::find(*user, "whatsapp")).value_or(QString()).trimmed();
        if (whatsapp.isEmpty())
            co_return TransferSecurityResult::noPhoneAccount();
    }

    // Switched on is not enough, the device must also be able to do it now. If it is not, the flow
    // goes on to the PIN or the code.
    bool biometric = co_await LocalSecurityService::isBiometricEnabled();
    if (biometric)
        biometric = co_await LocalSecurityService::canUseBiometrics();
    // One test covers the store reads above, since none of them opens anything. From here on
    // windows appear over the context.
    if (!stillShown(context))
        co_return TransferSecurityResult::refused();

    if (biometric) {
        const bool passed = co_await LocalSecurityService::authenticateWithBiometrics();
        if (!stillShown(context))
            co_return TransferSecurityResult::refused();
        // A failed or cancelled biometric check is not a refusal yet; the next step of the ladder
        // is offered.
        if (passed)
            co_return TransferSecurityResult::biometric();
    }

    if (pinStored) {
        const TransferSecurityResult answer = co_await confirmWithPin(context);
        if (!stillShown(context))
            co_return TransferSecurityResult::refused();
        // Cancelling the PIN dialog is "not approved" as well, so with the fallback allowed the
        // code page opens after a cancel too.
        if (answer.approved || !options.allowOtpFallback)
            co_return answer;
        co_return co_await confirmWithOtp(context, options.otpPurpose);
    }

    if (options.allowOtpFallback)
        co_return co_await confirmWithOtp(context, options.otpPurpose);
    // Neither a PIN nor a code is possible here. The answer is a refusal even if the user goes to
    // the settings, so the operation has to be started again afterwards.
    co_await showLocalSecurityRequiredDialog(context);
    co_return TransferSecurityResult::refused();
}

QCoro::Task<TransferSecurityResult> TransferSecurityService::confirmWithPin(QPointer<QWidget> context)
{
    auto outcome = std::make_shared<Outcome>();
    // Needs a live context: confirmTransfer has tested it with no wait in between. The same holds
    // for the two functions below.
    auto* dialog = new TransferPinDialog(loc(context.data()), outcome);
    co_await AlertHost::runDialog(context, dialog, false);
    // Comes before the result is returned, so that a broken local store is not mistaken for a
    // cancelled dialog.
    if (outcome->error)
        std::rethrow_exception(outcome->error);
    co_return outcome->result;
}

QCoro::Task<TransferSecurityResult> TransferSecurityService::confirmWithOtp(QPointer<QWidget> context,
                                                                            QString purpose)
{
    auto outcome = std::make_shared<Outcome>();
    auto* page = new TransferOtpPage(loc(context.data()), std::move(purpose), outcome);
    co_await AlertHost::runDialog(context, page, false);
    // An approval given on the page is dropped when the screen underneath has gone in the
    // meantime.
    if (!stillShown(context))
        co_return TransferSecurityResult::refused();
    co_return outcome->result;
}

QCoro::Task<void> TransferSecurityService::showLocalSecurityRequiredDialog(QPointer<QWidget> context)
{
    auto* dialog = new LocalSecurityRequiredDialog(loc(context.data()));
    const int code = co_await AlertHost::runDialog(context, dialog, true);
    // A caller that has gone opens nothing more.
    if (code != QDialog::Accepted || !stillShown(context))
        co_return;
    // Without a navigator for this widget the dialog simply closes and nothing is opened.
    if (Navigator* navigator = navigatorFor(context.data()))
        navigator->push(QStringLiteral("/security-settings"));
}

} // namespace pelvora

/*
 * Shows a signed-in user's profile, password and login protection in three tabs, and carries out
 * the changes made there. load() gathers the user and the device's protection state into members,
 * view() picks one page of a stack from them, and refresh() writes the members back into the
 * widgets. The actions are coroutines started from button handlers: they set the shared busy flag,
 * await the service or the device, then reload or apply the answer and clear the flag. Since the
 * screen can be deleted during any wait, they test a LiveGuard before using its members again.
 * build() has to run before the first refresh().
 */
#include "app/account/account_settings_screen.h"

#include "app/auth/app_permissions.h"
#include "app/auth/local_security_service.h"
#include "app/auth/phone_number_service.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/core/widgets/language_texts.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/choice_dialogs.h"
#include "app/core/dialogs.h"
#include "app/core/error_message_service.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/split_row.h"
#include "app/services/realtime_notification_service.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"
#include "app/services/quick_logout.h"
#include "app/core/widgets/reading_order_focus.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <exception>
#include <memory>

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_account_settings_screen.") + QLatin1String(number); }
QString securityKey(const char* number) { return QStringLiteral("screens_security_settings_screen.") + QLatin1String(number); }

// A missing field reads as empty text, so an input is emptied rather than left with the value of
// an earlier user.
QString textOf(const Json& user, const QString& name)
{
    return json::qtext(json::find(user, name.toStdString())).value_or(QString());
}

QLabel* line(const QString& text, const TextStyle& style, const char* objectName, QWidget* parent)
{
    QLabel* label = wrappedLabel(text, style, Qt::AlignLeading | Qt::AlignVCenter, parent);
    label->setObjectName(QLatin1String(objectName));
    return label;
}

} // namespace

AccountSettingsScreen::AccountSettingsScreen(QWidget* parent) : AccountPage(parent)
{
    setObjectName(QStringLiteral("accountSettingsScreen"));
    useReadingOrderFocus(this);
    ownTexts = new LanguageTexts(this);
    // Has to come before anything that calls refresh(), which uses the widgets created here
    // without testing them for null.
    build();
    // The texts that depend on the state are set with it, and again on a change of language.
    ownTexts->alsoOnChange([this](const AppLocalizer&) { refresh(); });
}

QWidget* AccountSettingsScreen::create(const QVariantMap&) { return new AccountSettingsScreen; }

Navigator* AccountSettingsScreen::navigator() const { return navigatorOf(this); }

AccountSettingsScreen::View AccountSettingsScreen::view() const
{
    // The order of the tests is the rule: loading hides everything else, and a recoverable session
    // hides the tabs even when an earlier load left a user in state. The sign-in page is reached
    // only with no user and nothing to recover.
    if (loading)
        return View::Loading;
    if (sessionRecoverable)
        return View::SessionRecovery;
    if (state.user)
        return canView ? View::Tabs : View::NoPermission;
    return View::SignIn;
}

// ---- Loading ----

QCoro::Task<void> AccountSettingsScreen::load()
{
    LiveGuard self(this);
    // Only a load without a user shows the loading page. A reload after a PIN or biometric change
    // keeps the tabs on screen while it runs.
    loading = !state.user.has_value();
    loadError.reset();
    refresh();
    try {
        // A user that is already at hand saves the awaited call; currentUser() is asked only when
        // the peek finds none.
        std::optional<Json> user = AuthService::peekCurrentUser();
        if (!user)
            user = co_await auth.currentUser();
        if (!self)
            co_return;
        const QString token = (co_await auth.token()).value_or(QString()).trimmed();
        if (!self)
            co_return;
        // A token without a user means the session may still be good, so one refresh is tried
        // before giving up. Its failure is swallowed on purpose: the second currentUser() decides,
        // and a user still missing is handled just below.
        if (!user && !token.isEmpty()) {
            try {
                co_await auth.tryRefreshCurrentUser();
            } catch (...) {
            }
            if (!self)
                co_return;
            user = co_await auth.currentUser();
        }
        if (!self)
            co_return;
        if (!user) {
            // With a token left, the session counts as recoverable and view() offers the retry
            // page. Without one the flag is false, and a screen that never had a user falls
            // through to the sign-in page.
            sessionRecoverable = !token.isEmpty();
            canView = false;
            loading = false;
            ++loadsDone;
            refresh();
            co_return;
        }
        // The three device answers go into locals first. Writing them to members between the waits
        // would let a refresh() in the meantime show a mixture of old and new state.
        const bool hasPin = co_await LocalSecurityService::hasPin();
        if (!self)
            co_return;
        const bool usable = co_await LocalSecurityService::canUseBiometrics();
        if (!self)
            co_return;
        const bool switchedOn = co_await LocalSecurityService::isBiometricEnabled();
        if (!self)
            co_return;
        // Nothing is awaited from here to the end of the block, so the flags, the user, the inputs
        // and the device state change together.
        sessionRecoverable = false;
        loadError.reset();
        canView = AppPermissions::fromUser(*user).canViewAccountSettings();
        state.applyUser(*user);
        fillInputs(*user);
        pinStored = hasPin;
        biometricUsable = usable;
        // A stored switch counts only while the device can use biometrics: switched on but not
        // usable gives false, and the tile then shows the off state.
        biometricOn = switchedOn && usable;
        loading = false;
    } catch (...) {
        loadError = ErrorValue(std::current_exception());
    }
    if (!self)
        co_return;
    // This sits after the handler because co_await is not allowed inside a catch block. The token
    // decides between recovery and the other pages; if reading it fails too, it stays empty and
    // the session is not treated as recoverable. state.user is left as it was before the failed
    // load.
    if (loadError) {
        QString token;
        try {
            token = (co_await auth.token()).value_or(QString()).trimmed();
        } catch (...) {
        }
        if (!self)
            co_return;
        sessionRecoverable = !token.isEmpty();
        loading = false;
    }
    // Counts finished loads, failed ones included; the early exit for a missing user counts
    // itself. A load cut short by the screen's deletion is not counted.
    ++loadsDone;
    refresh();
}

// Replaces the text of every profile input, so a reload also replaces text that was typed but not
// saved. save() does not call it and leaves the inputs as they were typed.
void AccountSettingsScreen::fillInputs(const Json& user)
{
    for (const QString& name : AccountSettingsController::profileKeys) {
        const QString value = textOf(user, name);
        // Each name in profileKeys needs a row in buildProfileTab(), or this lookup finds no input
        // to write to. The phone is put into its local display form here, and save() does not read
        // that text back.
        profileFields[name].input->setText(name == QLatin1String("whatsapp") ? PhoneNumberService::localDisplay(value) : value);
    }
}

// ---- Profile ----

QCoro::Task<void> AccountSettingsScreen::save()
{
    // Tested here as well as in refresh(), so a press that arrives while another action is running
    // starts no second request.
    if (state.profileLocked || busy)
        co_return;
    LiveGuard self(this);
    setBusy(true);
    ProfileUpdateInput input;
    // The names have to match the row names in buildProfileTab() exactly, since they are the keys
    // of profileFields. All texts are read before the first wait, so later typing cannot get into
    // a request that is already under way.
    const auto typed = [this](const char* name) { return profileFields[QLatin1String(name)].input->text(); };
    input.businessName = typed("businessName");
    input.fullName = typed("fullName");
    input.username = typed("username");
    input.email = typed("email");
    input.address = typed("address");
    input.nationalId = typed("nationalId");
    input.birthDate = typed("birthDate");
    input.referralPhone = typed("referralPhone");
    // Carries the error out of the handler so that the awaited alert can be shown after it. The
    // other actions use the same pattern.
    std::exception_ptr failure;
    try {
        const Json answer = co_await auth.updateProfile(std::move(input));
        const Json* user = json::find(answer, "user");
        // An answer without a user object is treated as a failure even though the request itself
        // returned. state is not touched in that case, and the user sees the failure alert.
        if (!user || !user->is_object())
            throw std::runtime_error("The profile answer holds no user");
        if (self) {
            // user points into answer, which therefore has to live until this copy is made. The
            // refresh() that follows applies the new lock and the new set of editable fields to
            // the inputs.
            state.applySavedUser(*user);
            refresh();
            co_await AppAlertService::showSuccess(QPointer<QWidget>(this), loc(this).tr(key("039")), loc(this).tr(key("001")));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        co_await account::showFailure(QPointer<QWidget>(this), ErrorValue(failure), loc(this).tr(key("002")));
    }
    // Runs after the awaited alerts, on success and on failure alike, so the button shows its
    // loading state until they return.
    if (self)
        setBusy(false);
}

QCoro::Task<void> AccountSettingsScreen::pickBirthDate()
{
    // The calendar action has its own handler, so the edit rule is tested here too and not only
    // through the enabled state of the input.
    if (!state.canEditField(QStringLiteral("birthDate")))
        co_return;
    LiveGuard self(this);
    const choice_dialogs::DateChoice choice = account::birthDateChoice();
    const std::optional<QDate> picked = co_await choice_dialogs::pickDate(QPointer<QWidget>(this), choice);
    if (!self || !picked)
        co_return;
    // The input is read-only for typing, but setText() still works. 7 March 1990 is written as
    // "1990-03-07", and save() later sends exactly this text.
    profileFields[QStringLiteral("birthDate")].input->setText(AccountSettingsController::dateText(*picked));
}

// ---- Password ----

QCoro::Task<void> AccountSettingsScreen::changePassword()
{
    if (busy)
        co_return;
    LiveGuard self(this);
    const QString current = currentPassword.input->text().trimmed();
    const QString next = newPassword.input->text();
    const QString confirmed = confirmPassword.input->text();
    // Checked before setBusy(true), so this early return has no busy flag to clear and no request
    // has been sent.
    if (const auto refusal = AccountSettingsController::checkPassword(current, next, confirmed)) {
        co_await account::showFailure(QPointer<QWidget>(this), loc(this).tr(refusal->textKey), loc(this).tr(refusal->titleKey), false);
        co_return;
    }
    setBusy(true);
    std::exception_ptr failure;
    try {
        co_await auth.changePassword(current, next);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // The three inputs are emptied only after success. After a refusal by the service the entries
    // stay, so the user can correct one without typing all of them again.
    if (!failure) {
        currentPassword.input->clear();
        newPassword.input->clear();
        confirmPassword.input->clear();
        co_await AppAlertService::showSuccess(QPointer<QWidget>(this), loc(this).tr(key("043")), loc(this).tr(key("006")));
    } else {
        co_await account::showFailure(QPointer<QWidget>(this), ErrorValue(failure), loc(this).tr(key("007")));
    }
    if (self)
        setBusy(false);
}

// ---- Login protection ----

QCoro::Task<std::optional<QString>> AccountSettingsScreen::askPin(QPointer<QWidget> context, bool change)
{
    // The new PIN is returned to createOrChangePin(), which does the storing; nothing is saved
    // here. An empty result means the dialog ended without an accepted pair.
    const AppLocalizer words = loc(context);
    QVBoxLayout* column = nullptr;
    PelveraDialog* dialog = choice_dialogs::frame(QStringLiteral("accountPinDialog"),
                                                 change ? QStringLiteral("تعديل PIN") : QStringLiteral("تفعيل PIN"), 420, &column);
    const auto pinInput = [dialog, column](const QString& label, const QString& icon, const char* name) {
        account::Field made = account::field(label, icon, name, dialog, true);
        made.input->setMaxLength(4);
        // This is only a hint to on-screen keyboards and filters nothing: letters from a hardware
        // keyboard still get in. The digit rule is enforced by acceptPin() when the dialog is
        // confirmed.
        made.input->setInputMethodHints(Qt::ImhDigitsOnly);
        QAction* eye = made.input->addAction(icons().icon("eye"_icon, AppTheme::mutedText), QLineEdit::TrailingPosition);
        eye->setObjectName(QStringLiteral("showPin"));
        // The input pointer is captured by value because made is a local of this lambda and is
        // gone when the eye is pressed. Using the input as context ends the connection together
        // with the input.
        QObject::connect(eye, &QAction::triggered, made.input, [input = made.input] {
            input->setEchoMode(input->echoMode() == QLineEdit::Password ? QLineEdit::Normal : QLineEdit::Password);
        });
        column->addWidget(made.box);
        return made.input;
    };
    QLineEdit* first = pinInput(QStringLiteral("PIN جديد"), "password"_icon, "newPin");
    QLabel* error = line(QString(), {13, 600, AppTheme::danger, 1.3}, "pinError", dialog);
    error->hide();
    // Places the message directly below the first field: with its box at index 2, the message goes
    // to 3 and the second field, added next, follows it. This needs the box to be the input's
    // direct parent; otherwise indexOf() gives -1 and the message lands at index 0.
    column->insertWidget(column->indexOf(first->parentWidget()) + 1, error);
    QLineEdit* second = pinInput(words.text(QStringLiteral("تأكيد PIN"), QStringLiteral("Confirm PIN")), "verified-user"_icon, "confirmPin");
    // Shared between this coroutine and the confirm callback: the callback writes the accepted
    // PIN, and the coroutine reads it once the dialog has ended. Entries such as 1234 and 1243
    // leave it empty, show the error and make the callback return false. If the callback never
    // runs, as on cancelling, it is empty as well.
    auto result = std::make_shared<std::optional<QString>>();
    choice_dialogs::addActions(dialog, column, words.tr(QStringLiteral("shared.cancel")),
                              words.text(QStringLiteral("حفظ"), QStringLiteral("Save")), false,
                              [result, first, second, error] {
                                  *result = AccountSettingsController::acceptPin(first->text(), second->text());
                                  if (*result)
                                      return true;
                                  error->setText(QStringLiteral("أدخل 4 أرقام متطابقة."));
                                  error->show();
                                  return false;
                              });
    co_await AlertHost::runDialog(context, dialog, true);
    co_return *result;
}

QCoro::Task<void> AccountSettingsScreen::createOrChangePin()
{
    LiveGuard self(this);
    // Remembered before load() renews pinStored. For a first PIN, pinStored is true by the time
    // the alert is shown, while existed is still false and selects the "enabled" title instead of
    // the "changed" one.
    const bool existed = pinStored;
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    options.allowNoPhoneAccount = true;
    options.otpPurpose = TransferSecurityService::pinPurpose;
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(QPointer<QWidget>(this), options);
    // The identity check comes before the new PIN is asked for. Stopping at either step returns
    // before setBusy(true), with nothing changed on the service or the device.
    if (!self || !confirmation.approved)
        co_return;
    const std::optional<QString> pin = co_await askPin(QPointer<QWidget>(this), existed);
    if (!self || !pin)
        co_return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        const AccountSettingsController::PinProof proof = AccountSettingsController::proofOf(confirmation);
        // This copy keeps the ApiService alive for the whole request, even if the member is
        // replaced or released during the wait.
        const std::shared_ptr<ApiService> client = api;
        const Json answer = co_await client->updateSecurityPin(*pin, proof.currentPin, proof.otpCode);
        // Unlike in save(), an answer without a user is no failure here; the cached user is then
        // simply not renewed. Caching comes before load(), which asks AuthService for the current
        // user.
        if (const Json* user = json::find(answer, "user"); user && user->is_object())
            co_await auth.cacheCurrentUser(*user);
        // The device keeps the PIN only once the service holds it too.
        co_await LocalSecurityService::savePin(*pin);
        if (self) {
            // load() sets pinStored again and, through refresh(), switches the tile's texts and
            // shows the remove button. It waits several times itself, so self is tested again
            // after it.
            co_await load();
            if (self)
                co_await AppAlertService::showSuccess(QPointer<QWidget>(this), QStringLiteral("تم تحديث حماية الدخول بنجاح."),
                                                      existed ? QStringLiteral("تم تعديل PIN") : QStringLiteral("تم تفعيل PIN"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        co_await account::showFailure(QPointer<QWidget>(this), ErrorValue(failure), loc(this).text(QStringLiteral("تعذر تحديث PIN"), QStringLiteral("Failed to update PIN")));
    }
    if (self)
        setBusy(false);
}

QCoro::Task<void> AccountSettingsScreen::removePin()
{
    // The button is hidden without a PIN, and this covers a call that arrives all the same.
    if (!pinStored)
        co_return;
    LiveGuard self(this);
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    options.otpPurpose = TransferSecurityService::pinPurpose;
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(QPointer<QWidget>(this), options);
    // The confirmation is obtained before the question, and its PIN or code is held in this
    // coroutine until the user agrees. Declining the question discards it unused.
    if (!self || !confirmation.approved)
        co_return;
    const AppLocalizer words = loc(this);
    choice_dialogs::Question question;
    question.title = words.text(QStringLiteral("إلغاء PIN"), QStringLiteral("Disable PIN"));
    question.text = words.text(QStringLiteral("سيتم إلغاء استخدام PIN في حماية الدخول والعمليات."),
                               QStringLiteral("PIN will be disabled from protecting login and transactions."));
    question.backLabel = words.tr(QStringLiteral("shared.cancel"));
    question.goLabel = question.title;
    question.destructive = true;
    const bool yes = co_await choice_dialogs::ask(QPointer<QWidget>(this), question);
    if (!self || !yes)
        co_return;
    setBusy(true);
    std::exception_ptr failure;
    try {
        const AccountSettingsController::PinProof proof = AccountSettingsController::proofOf(confirmation);
        const std::shared_ptr<ApiService> client = api;
        const Json answer = co_await client->removeSecurityPin(proof.currentPin, proof.otpCode);
        if (const Json* user = json::find(answer, "user"); user && user->is_object())
            co_await auth.cacheCurrentUser(*user);
        // Reached only when the service accepted the removal. A refused request throws above, so
        // the device keeps its PIN and the two stay in step.
        co_await LocalSecurityService::removePin();
        // There is no success alert: the reload clears pinStored, which changes the status text
        // and hides the remove button.
        if (self)
            co_await load();
    } catch (...) {
        failure = std::current_exception();
    }
    if (self && failure) {
        co_await account::showFailure(QPointer<QWidget>(this), ErrorValue(failure), loc(this).text(QStringLiteral("تعذر إلغاء PIN"), QStringLiteral("Failed to disable PIN")));
    }
    if (self)
        setBusy(false);
}

QCoro::Task<void> AccountSettingsScreen::setBiometric(bool on)
{
    if (!biometricUsable)
        co_return;
    LiveGuard self(this);
    setBusy(true);
    std::exception_ptr failure;
    try {
        // Starts as true because only switching on asks for a biometric check. If that check is
        // not passed, nothing is written, no alert appears, and only the busy flag is cleared.
        bool go = true;
        if (on)
            go = co_await LocalSecurityService::authenticateWithBiometrics();
        if (go) {
            // Does not depend on the screen: if it was closed during the check, the setting is
            // still written, and only the reload and the alert are skipped.
            co_await LocalSecurityService::setBiometricEnabled(on);
            if (on)
                co_await LocalSecurityService::markLocalUnlockCompleted();
            if (self)
                co_await load();
            if (self)
                co_await AppAlertService::showSuccess(QPointer<QWidget>(this), QStringLiteral("تم تحديث طريقة حماية الدخول."),
                                                      on ? QStringLiteral("تم تفعيل البصمة") : QStringLiteral("تم إلغاء البصمة"));
        }
    } catch (...) {
        failure = std::current_exception();
    }
    // Has to come before the rethrow, which ends the coroutine; after it, the screen would stay
    // busy.
    if (self)
        setBusy(false);
    // Not shown here: it goes to the report of unhandled errors.
    if (failure)
        std::rethrow_exception(failure);
}

// ---- Deletion ----

QCoro::Task<void> AccountSettingsScreen::deleteAccount()
{
    if (busy)
        co_return;
    LiveGuard self(this);
    const AppLocalizer words = loc(this);
    choice_dialogs::Question question;
    question.title = words.tr(key("056"));
    question.text = words.tr(key("057"));
    question.backLabel = words.tr(key("058"));
    question.goLabel = words.tr(key("056"));
    question.destructive = true;
    const bool yes = co_await choice_dialogs::ask(QPointer<QWidget>(this), question);
    if (!self || !yes)
        co_return;
    setBusy(true);
    // Holds only an error of the deletion request itself. Errors of the later clean-up are kept
    // apart, because by then there is no account to go back to.
    std::exception_ptr refused;
    try {
        co_await auth.deleteAccount();
    } catch (...) {
        refused = std::current_exception();
    }
    // Nothing local has been touched yet, so after a refusal the notifications and the device's
    // protection state go on as before.
    if (refused) {
        if (self) {
            co_await account::showFailure(QPointer<QWidget>(this), ErrorValue(refused), loc(this).tr(key("059")));
        }
        if (self)
            setBusy(false);
        co_return;
    }
    // The account is gone on the service: a failing clean-up step is reported, never shown as a
    // refused deletion, and the steps after it still run so the user ends signed out.
    const auto step = [](std::exception_ptr error) {
        if (error)
            ErrorHooks::reportZoneError(error);
    };
    std::exception_ptr error;
    try {
        // This step and the ones after it do not test self: they use no members, so the clean-up
        // completes even if the screen has been closed meanwhile.
        co_await RealtimeNotificationService::stop();
    } catch (...) {
        error = std::current_exception();
    }
    // exchange() hands the error over and resets the variable in one go. If stop() throws and the
    // next step succeeds, the first error is reported once and the second call receives null and
    // does nothing.
    step(std::exchange(error, nullptr));
    try {
        co_await LocalSecurityService::clearTrustedState();
    } catch (...) {
        error = std::current_exception();
    }
    step(std::exchange(error, nullptr));
    try {
        co_await LocalSecurityService::clearRelockRequirement();
    } catch (...) {
        error = std::current_exception();
    }
    step(std::exchange(error, nullptr));
    LocalSecurityService::skipNextUnlock();
    if (!self)
        co_return;
    // Comes before the navigation because it uses the widgets, and leaving for "/login" may take
    // this screen down.
    setBusy(false);
    if (Navigator* nav = navigator())
        nav->pushNamedAndRemoveUntil(QStringLiteral("/login"));
}

// ---- Building ----

void AccountSettingsScreen::setBusy(bool value)
{
    // One flag serves all actions. refresh() turns it into the loading state of the save, password
    // and delete buttons and takes the handler away from the logout button.
    busy = value;
    refresh();
}

void AccountSettingsScreen::build()
{
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    page = new PageScaffold(this);
    root->addWidget(page);
    views = new QStackedWidget;
    views->setObjectName(QStringLiteral("views"));

    // The pages have to be added in the order of the View values, since refresh() casts a View to
    // the index: loading 0, recovery 1, tabs 2, no permission 3, sign-in 4. A page inserted in
    // between would shift the later ones.
    views->addWidget(new PelveraPageLoadingContent);

    auto* recovery = new QWidget;
    auto* recoveryColumn = new QVBoxLayout(recovery);
    auto* recoveryCard = account::noticeCard(ownTexts, "sync-problem"_icon,
                                             account::words(QStringLiteral("تعذر استعادة بيانات الحساب مؤقتًا"),
                                                            QStringLiteral("Account data could not be restored temporarily")),
                                             "sessionRecoveryCard", recovery);
    recoveryCard->setMaximumWidth(680);
    // Created empty, because its text depends on loadError; refresh() fills it.
    recoveryText = line(QString(), AppTheme::body(), "recoveryText", recoveryCard);
    recoveryText->setAlignment(Qt::AlignCenter);
    recoveryCard->contentLayout()->addWidget(recoveryText);
    auto* retry = ownTexts->set(new PelveraButton(QString(), recoveryCard), &PelveraButton::setLabel,
                                account::words(QStringLiteral("إعادة المحاولة"), QStringLiteral("Retry")));
    retry->setObjectName(QStringLiteral("retryButton"));
    retry->setButtonIcon("sync"_icon);
    // A button handler cannot wait, so the task is started detached. load() catches its own errors
    // and leads back to this page if the session is still only recoverable.
    retry->setOnPressed([this] { detach(load()); });
    recoveryCard->contentLayout()->addWidget(retry, 0, Qt::AlignHCenter);
    recoveryColumn->addWidget(recoveryCard, 0, Qt::AlignCenter);
    views->addWidget(recovery);

    tabs = new QTabWidget;
    tabs->setObjectName(QStringLiteral("tabs"));
    tabs->addTab(buildProfileTab(), icons().icon("person"_icon, AppTheme::primaryTeal), QString());
    tabs->addTab(buildPasswordTab(), icons().icon("lock"_icon, AppTheme::primaryTeal), QString());
    tabs->addTab(buildAccountTab(), icons().icon("supervised-user"_icon, AppTheme::primaryTeal), QString());
    // Tab titles belong to the tab bar and not to a label of their own, so they are set by index.
    // The numbers 0 to 2 have to follow the addTab() calls above.
    ownTexts->add(tabs, [this](const AppLocalizer& words) {
        tabs->setTabText(0, words.tr(key("009")));
        tabs->setTabText(1, words.tr(key("010")));
        tabs->setTabText(2, words.tr(key("068")));
    });
    views->addWidget(tabs);

    auto* denied = new QWidget;
    auto* deniedColumn = new QVBoxLayout(denied);
    deniedColumn->addWidget(account::noticeCard(ownTexts, "lock"_icon, account::words(key("060")), "noPermissionCard", denied), 0, Qt::AlignCenter);
    views->addWidget(denied);

    auto* signIn = new QWidget;
    auto* signInColumn = new QVBoxLayout(signIn);
    auto* goToLogin = ownTexts->set(new PelveraButton(QString(), signIn), &PelveraButton::setLabel, account::words(key("063")));
    goToLogin->setObjectName(QStringLiteral("signInButton"));
    goToLogin->setButtonIcon("login"_icon);
    goToLogin->setOnPressed([this] {
        if (Navigator* nav = navigator())
            nav->pushNamedAndRemoveUntil(QStringLiteral("/login"));
    });
    signInColumn->addWidget(goToLogin, 0, Qt::AlignCenter);
    views->addWidget(signIn);

    page->setBody(views);
}

QWidget* AccountSettingsScreen::buildProfileTab()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);
    // Both notices are built regardless of the user; refresh() shows or hides them after each
    // change of state.
    completionNotice = account::noticeCard(ownTexts, "info"_icon, account::words(key("048")), "completionNotice", column);
    layout->addWidget(completionNotice);
    auto* locked = account::noticeCard(ownTexts, "lock"_icon, account::words(key("047")), "lockedNotice", column);
    locked->setColor(AppTheme::withAlpha(AppTheme::amber, 0.12));
    lockedNotice = locked;
    layout->addWidget(lockedNotice);

    // name is the key in profileFields as well as the user's JSON field, so it has to be one of
    // profileKeys. label is the last part of a text key: "020" becomes
    // "screens_account_settings_screen.020".
    struct FieldRow {
        const char* name;
        const char* label;
        QString icon;
    };
    const QList<FieldRow> basic{{"businessName", "080", "storefront"_icon}, {"fullName", "020", "person"_icon},
                            {"username", "021", "badge"_icon},          {"whatsapp", "022", "phone"_icon},
                            {"email", "023", "email"_icon},             {"address", "024", "location"_icon}};
    const QList<FieldRow> identity{{"nationalId", "026", "credit-card"_icon}, {"birthDate", "027", "calendar"_icon},
                               {"referralPhone", "028", "groups"_icon}};
    // Builds one card and, as a side effect, registers its inputs in profileFields, which the rest
    // of the class relies on.
    const auto card = [&](const char* title, const QList<FieldRow>& rows) {
        auto* box = new PelveraCard(column);
        box->setPadding(QMargins(20, 20, 20, 20));
        box->contentLayout()->setSpacing(12);
        box->contentLayout()->addWidget(account::heading(ownTexts, account::words(key(title)), box));
        for (const FieldRow& row : rows) {
            account::Field made = account::field(ownTexts, account::words(key(row.label)), row.icon, row.name, box);
            profileFields.insert(QLatin1String(row.name), made);
            box->contentLayout()->addWidget(made.box);
        }
        return box;
    };
    SplitRow::Options cardsSplit;
    cardsSplit.minWidthBeside = 760;
    cardsSplit.shares = {3, 2};
    cardsSplit.spacing = 16;
    cardsSplit.basis = SplitRow::Basis::Window;
    // C++ leaves open which of the two card() calls runs first. The map ends up the same, because
    // the lists share no name, and the argument position decides which side a card takes. The
    // birth date lookup below must stay after this line.
    auto* cards = new SplitRow(card("019", basic), card("025", identity), cardsSplit, column);
    cards->setObjectName(QStringLiteral("profileCards"));
    layout->addWidget(cards);
    QLineEdit* birthDate = profileFields[QStringLiteral("birthDate")].input;
    // Keeps typed text out, so the value comes either from the loaded user or from the picker in
    // ISO form.
    birthDate->setReadOnly(true);
    QAction* pick = birthDate->addAction(icons().icon("calendar"_icon, AppTheme::primaryTeal), QLineEdit::TrailingPosition);
    pick->setObjectName(QStringLiteral("pickBirthDate"));
    connect(pick, &QAction::triggered, this, [this] { detach(pickBirthDate()); });

    // Gets no handler here: refresh() sets or removes it according to the profile lock.
    saveButton = ownTexts->set(new PelveraButton(QString(), column), &PelveraButton::setLabel, account::words(key("011")));
    saveButton->setObjectName(QStringLiteral("saveButton"));
    saveButton->setButtonIcon("check"_icon);
    saveButton->setButtonWidth(PelveraButton::fullWidth);
    saveButton->setButtonHeight(54);
    layout->addWidget(saveButton);
    layout->addStretch(1);
    return centeredScrollPage(column, 1200, nullptr, QMargins(20, 18, 20, 28), true);
}

QWidget* AccountSettingsScreen::buildPasswordTab()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    // These inputs are kept out of profileFields, so the loop over the edit rule in refresh()
    // leaves them alone and the password can be changed while the profile is locked.
    currentPassword = account::field(ownTexts, account::words(key("013")), "lock"_icon, "currentPassword", column, true);
    newPassword = account::field(ownTexts, account::words(key("014")), "password"_icon, "newPassword", column, true);
    confirmPassword = account::field(ownTexts, account::words(key("045")), "verified-user"_icon, "confirmPassword", column, true);
    for (const account::Field& made : {currentPassword, newPassword, confirmPassword})
        layout->addWidget(made.box);
    passwordButton = ownTexts->set(new PelveraButton(QString(), column), &PelveraButton::setLabel, account::words(key("015")));
    passwordButton->setObjectName(QStringLiteral("passwordButton"));
    passwordButton->setButtonIcon("shield"_icon);
    passwordButton->setButtonWidth(PelveraButton::fullWidth);
    passwordButton->setButtonHeight(54);
    // This handler is set once and stays while busy; changePassword() itself returns at once in
    // that case.
    passwordButton->setOnPressed([this] { detach(changePassword()); });
    layout->addWidget(passwordButton);
    layout->addStretch(1);
    return centeredScrollPage(column, 1200, nullptr, QMargins(20, 18, 20, 28), true);
}

// Builds the common frame of the PIN and biometric tiles and hands the parts that change back
// through the pointer arguments, for refresh() to fill. status, description and main must not be
// null; second may be null, which gives a tile with a single button.
QWidget* AccountSettingsScreen::protectionTile(const char* objectName, QLabel** status, QLabel** description,
                                               PelveraButton** main, PelveraButton** second, QWidget* parent)
{
    auto* tile = new PelveraCard(parent);
    tile->setObjectName(QLatin1String(objectName));
    tile->setPadding(QMargins(18, 18, 18, 18));
    tile->contentLayout()->setSpacing(8);
    // Created empty under a fixed name: the caller finds it by "tileTitle" and attaches the
    // translated text. Renaming it here would make findChild() return null there.
    tile->contentLayout()->addWidget(account::heading(QString(), tile, "tileTitle"));
    *status = line(QString(), {14, 800, AppTheme::success, 1.3}, "tileStatus", tile);
    tile->contentLayout()->addWidget(*status);
    *description = line(QString(), AppTheme::body(), "tileDescription", tile);
    tile->contentLayout()->addWidget(*description);
    auto* buttons = new WrappingButtonRow(Qt::AlignLeading, 10, tile);
    *main = new PelveraButton(QString(), tile);
    (*main)->setObjectName(QStringLiteral("tileMainButton"));
    (*main)->setButtonHeight(44);
    buttons->addButton(*main);
    if (second) {
        *second = new PelveraButton(QString(), tile);
        (*second)->setObjectName(QStringLiteral("tileRemoveButton"));
        (*second)->setOutlined(true);
        (*second)->setButtonIcon("delete"_icon);
        (*second)->setButtonHeight(44);
        buttons->addButton(*second);
    }
    tile->contentLayout()->addWidget(buttons);
    return tile;
}

QWidget* AccountSettingsScreen::buildAccountTab()
{
    auto* column = new QWidget;
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(16);

    auto* panel = new PelveraCard(column);
    panel->setObjectName(QStringLiteral("protectionPanel"));
    panel->setPadding(QMargins(20, 20, 20, 20));
    panel->contentLayout()->setSpacing(12);
    panel->contentLayout()->addWidget(account::heading(ownTexts, account::words(key("074")), panel));
    protectionStatus = line(QString(), {14, 800, AppTheme::success, 1.3}, "protectionStatus", panel);
    panel->contentLayout()->addWidget(protectionStatus);
    QWidget* pinTile = protectionTile("pinTile", &pinStatus, &pinDescription, &pinButton, &pinRemoveButton, panel);
    // Both tiles contain a "tileTitle", so the search starts at the tile; from the panel it could
    // return the title of the other one.
    ownTexts->text(pinTile->findChild<QLabel*>(QStringLiteral("tileTitle")), account::words(key("075")));
    pinButton->setButtonIcon("password"_icon);
    pinButton->setOnPressed([this] { detach(createOrChangePin()); });
    // The remove label never depends on state and can be bound here. The label of pinButton
    // changes with pinStored and is therefore set in refresh().
    ownTexts->set(pinRemoveButton, &PelveraButton::setLabel, account::words(securityKey("064")));
    pinRemoveButton->setOnPressed([this] { detach(removePin()); });
    QWidget* biometricTile = protectionTile("biometricTile", &biometricStatus, &biometricDescription, &biometricButton, nullptr, panel);
    ownTexts->text(biometricTile->findChild<QLabel*>(QStringLiteral("tileTitle")), account::words(key("076")));
    // Its label and handler depend on whether biometrics are usable and switched on, so refresh()
    // supplies both.
    biometricButton->setButtonIcon("fingerprint"_icon);
    SplitRow::Options tilesSplit;
    tilesSplit.minWidthBeside = 680;
    tilesSplit.spacing = 12;
    tilesSplit.measured = panel;
    auto* tiles = new SplitRow(pinTile, biometricTile, tilesSplit, panel);
    tiles->setObjectName(QStringLiteral("protectionTiles"));
    panel->contentLayout()->addWidget(tiles);
    layout->addWidget(panel);

    auto* logoutCard = new PelveraCard(column);
    logoutCard->setPadding(QMargins(20, 20, 20, 20));
    logoutCard->contentLayout()->addWidget(account::heading(ownTexts, account::words(key("053")), logoutCard));
    // The handler comes from refresh(), which leaves it out while an action is running.
    logoutButton = ownTexts->set(new PelveraButton(QString(), logoutCard), &PelveraButton::setLabel, account::words(key("055")));
    logoutButton->setObjectName(QStringLiteral("logoutButton"));
    logoutButton->setOutlined(true);
    logoutButton->setButtonIcon("logout"_icon);
    logoutButton->setButtonHeight(48);
    logoutCard->contentLayout()->addWidget(logoutButton, 0, Qt::AlignLeading);
    layout->addWidget(logoutCard);

    auto* deleteCard = new PelveraCard(column);
    deleteCard->setObjectName(QStringLiteral("deleteCard"));
    deleteCard->setColor(AppTheme::withAlpha(AppTheme::danger, 0.06));
    deleteCard->setPadding(QMargins(20, 20, 20, 20));
    QLabel* deleteTitle = account::heading(ownTexts, account::words(key("056")), deleteCard);
    deleteTitle->setStyleSheet(QStringLiteral("color: %1;").arg(AppTheme::danger.name()));
    deleteCard->contentLayout()->addWidget(deleteTitle);
    deleteButton = ownTexts->set(new PelveraButton(QString(), deleteCard), &PelveraButton::setLabel, account::words(key("056")));
    deleteButton->setObjectName(QStringLiteral("deleteButton"));
    deleteButton->setDestructive(true);
    deleteButton->setButtonIcon("delete"_icon);
    deleteButton->setButtonHeight(48);
    deleteCard->contentLayout()->addWidget(deleteButton, 0, Qt::AlignLeading);
    layout->addWidget(deleteCard);
    layout->addStretch(1);
    return centeredScrollPage(column, 1200, nullptr, QMargins(20, 18, 20, 28), true);
}

// Derives what is shown from the members alone, so it can be called after any change and repeated
// without harm. An action changes the members and then calls this instead of adjusting single
// widgets. It also runs on a change of language, which is why it sets the state-dependent texts
// anew each time.
void AccountSettingsScreen::refresh()
{
    const AppLocalizer words = loc(this);
    const View shown = view();
    views->setCurrentIndex(int(shown));
    // After a failed load the reason is shown; without an error, as when a token exists but no
    // user came back, the general text about the saved session takes its place.
    recoveryText->setText(loadError ? ErrorMessageService::sanitize(*loadError)
                                    : words.text(QStringLiteral("جلستك محفوظة ولم يتم تسجيل خروجك. أعد المحاولة عند استقرار الاتصال."),
                                                 QStringLiteral("Your session is saved and you were not signed out. Retry when the connection is stable.")));
    page->setTitle(shown == View::SessionRecovery ? words.text(QStringLiteral("استعادة الجلسة"), QStringLiteral("Restore session"))
                                                  : words.tr(key("008")));
    // Without a loaded user there is no one to sign out or to offer the side menu to.
    page->setChromeShown(shown != View::SessionRecovery && shown != View::SignIn);

    // Without a user canEditField() is false for every key, so the inputs stay disabled until a
    // load succeeds.
    for (auto it = profileFields.cbegin(); it != profileFields.cend(); ++it)
        account::setFieldEnabled(it.value(), state.canEditField(it.key()));
    completionNotice->setVisible(state.hasPendingProfileCompletion());
    lockedNotice->setVisible(state.profileLocked);
    saveButton->setLoading(busy);
    // The lock can come or go with each load or save, so the handler is chosen anew here. save()
    // tests the lock as well.
    if (state.profileLocked)
        saveButton->setOnPressed({});
    else
        saveButton->setOnPressed([this] { detach(save()); });
    passwordButton->setLoading(busy);

    // Either method is enough: with no PIN but biometrics on, the panel reports the protected
    // state.
    const bool protectedDevice = pinStored || biometricOn;
    protectionStatus->setText(words.tr(key(protectedDevice ? "070" : "071")));
    protectionStatus->setStyleSheet(QStringLiteral("color: %1;").arg((protectedDevice ? AppTheme::success : AppTheme::amber).name()));
    pinStatus->setText(words.tr(securityKey(pinStored ? "020" : "021")));
    pinStatus->setStyleSheet(QStringLiteral("color: %1;").arg((pinStored ? AppTheme::success : AppTheme::amber).name()));
    pinDescription->setText(words.tr(securityKey("031")));
    pinButton->setLabel(words.tr(securityKey(pinStored ? "029" : "030")));
    pinRemoveButton->setVisible(pinStored);

    // Three cases: switched on gives the success colour, usable but off gives amber, and not
    // usable is muted. load() sets biometricOn only when biometrics are usable, so the first case
    // needs no second test.
    const QColor biometricColor = biometricOn ? AppTheme::success : biometricUsable ? AppTheme::amber : AppTheme::mutedText;
    biometricStatus->setText(words.tr(securityKey(biometricOn ? "020" : "021")));
    biometricStatus->setStyleSheet(QStringLiteral("color: %1;").arg(biometricColor.name()));
    biometricDescription->setText(biometricUsable ? words.tr(securityKey("022")) : words.tr(key("077")));
    biometricButton->setLabel(words.tr(securityKey(biometricOn ? "064" : "034")));
    // The handler reads biometricOn when the button is pressed, so it requests the opposite of the
    // state at that moment and not of the one at this refresh.
    if (biometricUsable)
        biometricButton->setOnPressed([this] { detach(setBiometric(!biometricOn)); });
    else
        biometricButton->setOnPressed({});

    // No handler while busy, so a quick logout cannot start from this button in the middle of a
    // running change.
    if (busy)
        logoutButton->setOnPressed({});
    else
        logoutButton->setOnPressed([this] { detach(quickLogout(QPointer<QWidget>(this))); });
    deleteButton->setLoading(busy);
    // Stays set while busy, unlike the logout handler, because deleteAccount() returns at once in
    // that case.
    deleteButton->setOnPressed([this] { detach(deleteAccount()); });
}

} // namespace pelvora

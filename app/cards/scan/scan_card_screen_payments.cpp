// The scan screen's money flows beside cards: prepaid card payments from a scan, temporary
// transfer codes (online and from offline slots), and contactless payments with the merchant's
// offline queue.

#include "app/cards/scan/scan_card_screen.h"

#include "app/api/api_service.h"
#include "app/api/currency_formatter.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/auth/device_id.h"
#include "app/signin/transfer_security_service.h"
#include "app/base/async.h"
#include "app/base/clock.h"
#include "app/cards/scan/prepaid_multipay_nfc_queue_service.h"
#include "app/cards/scan/scan_card_presentation_policy.h"
#include "app/cards/scan/scan_payment_views.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/services/connectivity_service.h"
#include "app/core/error_message_service.h"
#include "app/locations/transaction_location_service.h"
#include "app/services/error_hooks.h"

#include <QLineEdit>
#include <QTimer>

#include <stdexcept>

namespace pelvora {

namespace {

// Red marks failed results, teal marks offers still waiting for the cashier's action, and green
// marks completed payments and transfers.
const QColor kRed(0xDC, 0x26, 0x26);
const QColor kTeal(0x0F, 0x76, 0x6E);
const QColor kGreen(0x16, 0xA3, 0x4A);

// Turns a short id into a translation key, so scanKey("202") gives "screens_scan_card_screen.202".
// The ids must match entries in the translation tables, since nothing here checks them.
QString scanKey(const char* id) { return QLatin1String("screens_scan_card_screen.") + QLatin1String(id); }

// Builds the options for an error alert. With quiet set, the alert is still shown but carries no
// support guidance and is not reported, which suits conditions the user can resolve, such as NFC
// being switched off.
AppAlertService::ErrorOptions titled(const QString& title, bool quiet = false)
{
    AppAlertService::ErrorOptions options;
    options.title = title;
    if (quiet) {
        options.includeSupportGuidance = false;
        options.reportVisibleError = false;
    }
    return options;
}

bool isOnline() { return ConnectivityService::instance().isOnline(); }

// A number the answer may leave out; any other type makes the answer malformed.
std::optional<double> optionalNumber(const Json& answer, const char* key)
{
    const Json* value = json::find(answer, key);
    if (!json::hasValue(value))
        return std::nullopt;
    if (!value->is_number())
        throw std::runtime_error(std::string("Unexpected answer: ") + key + " is not a number");
    return value->get<double>();
}

// Has no primary action, so a dialog showing this result offers nothing to confirm.
BarcodeScannerDialogResult failureResult(const QString& title, const QString& message)
{
    BarcodeScannerDialogResult result;
    result.title = title;
    result.message = message;
    result.color = kRed;
    result.icon = "error"_icon;
    return result;
}

} // namespace

// ---- Shared ----

QCoro::Task<void> ScanCardScreen::storeBalance(double balance)
{
    // The screen can be destroyed while a coroutine is suspended. The guard is a local tied to the
    // screen, and it must be tested after a co_await before any member is touched; the other
    // coroutines here follow the same pattern.
    LiveGuard self(this);
    // Works on a copy so that the cache write does not depend on the live user object, which may
    // change or go away during the wait.
    Json copy = user && user->is_object() ? *user : Json::object();
    copy["balance"] = balance;
    AuthService session;
    co_await session.cacheCurrentUser(copy);
    if (!self)
        co_return;
    // Looks at the user again after the wait and changes only the balance, so other fields updated
    // in the meantime are kept.
    if (user && user->is_object())
        (*user)["balance"] = balance;
    refreshView();
}

// The address separates screens that exist at the same time, and lastPaymentKeyMicros is passed
// along as the time part. Callers take one key for each payment they submit or queue.
QString ScanCardScreen::newPrepaidPaymentKey() const
{
    // The screen's address: stable while it lives, distinct between screens alive together.
    return ::pelvora::newPrepaidPaymentKey(std::uint64_t(reinterpret_cast<quintptr>(this)), lastPaymentKeyMicros);
}

// ---- Prepaid card payments ----

BarcodeScannerDialogResult ScanCardScreen::resolvePrepaidMultipayDialogResult(const PrepaidMultipayScanPayload& payload)
{
    const AppLocalizer texts = loc(this);
    if (args.offline)
        return failureResult(texts.tr(scanKey("202")), texts.tr(scanKey("203")));
    BarcodeScannerDialogResult result;
    result.color = kTeal;
    result.icon = "credit-card"_icon;
    result.hideHint = true;
    // Captures the payload and texts by value, since the dialog calls this after the method has
    // returned.
    result.content = [payload, texts](QWidget* parent) {
        return buildPrepaidMultipayScannerResultContent(payload, texts, parent);
    };
    result.primaryActionLabel = texts.tr(scanKey("204"));
    result.primaryActionIcon = "payments"_icon;
    // The result can outlive the screen, so the action holds a QPointer and not a bare this. The
    // pointer is tested in actOn at the moment of the press.
    const QPointer<ScanCardScreen> screen(this);
    const ScreenAction pay = [payload](ScanCardScreen& on) { return on.handlePrepaidMultipayScan(payload, false); };
    result.onPrimaryAction = [screen, pay] { return ScanCardScreen::actOn(screen, pay); };
    return result;
}

// Bridge between a dialog button and a method of the screen. If the screen is gone by the time of
// the press it gives no answer. The action is taken by value so that it stays in the coroutine
// frame while the payment or redemption it started is suspended.
QCoro::Task<BarcodeScannerDialogAnswer> ScanCardScreen::actOn(QPointer<ScanCardScreen> screen, ScreenAction action)
{
    if (!screen)
        co_return std::nullopt;
    BarcodeScannerDialogAnswer answer = co_await action(*screen);
    co_return answer;
}

// Runs a prepaid payment from amount to receipt: ask for a missing amount, show the approval
// dialog, check the entries, send, store the new balance, and return a success result. An empty
// answer means the flow stopped without a result to show, for example because the cashier
// cancelled. Thrown errors are turned into a failure result by prepaidPaymentFailure.
QCoro::Task<BarcodeScannerDialogAnswer> ScanCardScreen::handlePrepaidMultipayScan(PrepaidMultipayScanPayload payload,
                                                                                  bool showErrorAlert)
{
    LiveGuard self(this);
    if (args.offline) {
        if (showErrorAlert)
            co_await AppAlertService::showError(this, loc(this).tr(scanKey("203")), titled(loc(this).tr(scanKey("202"))));
        co_return std::nullopt;
    }
    // Written as a negated comparison so that zero, negative and NaN amounts all lead to the
    // prompt; NaN <= 0 would be false and let it through.
    if (!(payload.amount > 0)) {
        const std::optional<double> amount = co_await promptPrepaidPrintedCardAmount(this, payload);
        if (!self || !amount)
            co_return std::nullopt;
        payload = payload.withAmount(*amount);
    }
    // C++ does not allow co_await inside a catch handler, so the exception is kept here and
    // handled after the try block.
    std::exception_ptr failure;
    try {
        const std::optional<PrepaidPaymentSubmission> submission = co_await showPrepaidApprovalDialog(this, payload);
        if (!self || !submission)
            co_return std::nullopt;
        // Entry problems are caught before a key is made or a request is sent. They are shown in
        // an alert whatever showErrorAlert says, and the flow ends with no answer.
        if (const auto problem = checkPrepaidSubmission(*submission)) {
            QString message;
            // Title for a missing amount or a bad code; only the bad expiry case replaces it.
            QString title = loc(this).tr(scanKey("212"));
            switch (*problem) {
            case PrepaidSubmissionProblem::MissingAmount:
                message = loc(this).text(QStringLiteral("المبلغ غير موجود في طلب الدفع. اطلب من صاحب البطاقة توليد طلب دفع جديد "
                                                    "بالمبلغ المطلوب."),
                                     QStringLiteral("Amount is missing from the payment request. Ask the cardholder to "
                                                    "generate a new payment request with the required amount."));
                break;
            case PrepaidSubmissionProblem::BadCode:
                message = loc(this).tr(scanKey("213"));
                break;
            case PrepaidSubmissionProblem::BadExpiry:
                title = loc(this).tr(scanKey("214"));
                message = loc(this).tr(scanKey("215"));
                break;
            }
            co_await AppAlertService::showError(this, message, titled(title));
            co_return std::nullopt;
        }
        // Made only once the submission has passed its checks, so cancelled or rejected entries
        // use no key.
        const QString key = newPrepaidPaymentKey();
        ApiService client;
        // The cashier sees the payment is on its way, and a second press sends nothing meanwhile.
        ++prepaidPaymentsInFlight;
        refreshView();
        Json answer;
        // The refusal is held back so that the in-flight counter goes down after a failure as well
        // as after a success. Rethrowing straight from the request would leave the count raised.
        std::exception_ptr refusal;
        try {
            // Charges the amount from the approval dialog, not the one in the payload. The receipt
            // below uses the same submitted figure.
            answer = co_await client.acceptPrepaidMultipayCardPayment(
                payload.cardNumber, submission->amount, submission->expiryMonth, submission->expiryYear, submission->code, key);
        } catch (...) {
            refusal = std::current_exception();
        }
        // Must come before the decrement: the counter is a member of the screen and no longer
        // exists once the screen is gone.
        if (!self)
            co_return std::nullopt;
        --prepaidPaymentsInFlight;
        refreshView();
        // Rethrown into the outer try, so a refused request ends in the same failure handling as a
        // malformed answer.
        if (refusal)
            std::rethrow_exception(refusal);
        if (const std::optional<double> balance = optionalNumber(answer, "merchantBalance")) {
            co_await storeBalance(*balance);
            if (!self)
                co_return std::nullopt;
        }
        // Stays empty when the answer has no payment part or that part has no remaining balance;
        // the receipt is then built without a figure. A payment that is present but not an object
        // is treated as malformed.
        std::optional<double> remaining;
        if (const Json* payment = json::find(answer, "payment"); json::hasValue(payment)) {
            if (!payment->is_object())
                throw std::runtime_error("Unexpected answer: payment is not an object");
            remaining = optionalNumber(*payment, "remainingCardBalance");
        }
        BarcodeScannerDialogResult result;
        result.color = kGreen;
        result.icon = "check-circle"_icon;
        result.hideHint = true;
        const double paid = submission->amount;
        result.content = [payload, remaining, paid, texts = loc(this)](QWidget* parent) {
            return buildPrepaidPaymentSuccessContent(payload, remaining, paid, texts, parent);
        };
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    BarcodeScannerDialogAnswer refused = co_await prepaidPaymentFailure(failure, showErrorAlert);
    co_return refused;
}

// Turns an exception into a sanitized message and returns it as a red result. With showErrorAlert
// the same message also appears in an alert first, so both a caller with an open result dialog and
// one without can tell the cashier. A null failure gives no answer.
QCoro::Task<BarcodeScannerDialogAnswer> ScanCardScreen::prepaidPaymentFailure(std::exception_ptr failure, bool showErrorAlert)
{
    if (!failure)
        co_return std::nullopt;
    LiveGuard self(this);
    const QString message = ErrorMessageService::sanitize(ErrorValue(failure));
    if (showErrorAlert) {
        co_await AppAlertService::showError(this, message, titled(loc(this).tr(scanKey("137"))));
        if (!self)
            co_return std::nullopt;
    }
    co_return failureResult(loc(this).tr(scanKey("137")), message);
}

// ---- Temporary transfer codes ----

bool ScanCardScreen::canCreateTemporaryTransferCode() const
{
    if (args.offline || !AppPermissions::fromUser(user).canTransfer())
        return false;
    return isOnline() || offlineTransferSlots > 0;
}

BarcodeScannerDialogResult ScanCardScreen::resolveTemporaryTransferDialogResult(const TemporaryTransferPayload& code)
{
    const AppLocalizer texts = loc(this);
    // Turns away the user's own code before any request is made. A code without a sender id cannot
    // be compared, so it goes on to the normal offer.
    if (code.senderId && *code.senderId == userId()) {
        BarcodeScannerDialogResult refused = failureResult(
            texts.text(QStringLiteral("رمز غير صالح لهذا الحساب"), QStringLiteral("Code Invalid for This Account")),
            texts.text(QStringLiteral("لا يمكنك استخدام رمز التحويل المؤقت على نفس الحساب الذي أنشأه."),
                       QStringLiteral("You cannot use a temporary transfer code on the same account that created it.")));
        return refused;
    }
    BarcodeScannerDialogResult result;
    result.title = texts.tr(scanKey("123"));
    result.message = texts.tr(scanKey("124"));
    result.color = kTeal;
    result.icon = "qr-code"_icon;
    // The code's own figures, shown before the server has confirmed anything. After redemption the
    // result prefers the server's figures.
    result.items = {
        {texts.tr(scanKey("125")), CurrencyFormatter::ils(code.amount), "payments"_icon},
        {texts.tr(scanKey("126")), CurrencyFormatter::ils(code.netAmount), "wallet"_icon},
        {texts.tr(scanKey("127")), code.senderUsername.isEmpty() ? texts.tr(scanKey("128")) : code.senderUsername, "person"_icon},
        {texts.tr(scanKey("129")), transferDateText(code.expiry), "clock"_icon},
    };
    result.primaryActionLabel = texts.tr(scanKey("130"));
    result.primaryActionIcon = "download-done"_icon;
    const QPointer<ScanCardScreen> screen(this);
    // Copies the code into the action, because the reference passed to this method may be gone
    // when the button is pressed.
    const ScreenAction redeem = [code](ScanCardScreen& on) { return on.redeemTemporaryTransferCodeFromScan(code); };
    result.onPrimaryAction = [screen, redeem] { return ScanCardScreen::actOn(screen, redeem); };
    return result;
}

// Redeems the code with the server and returns a green receipt or a red failure. No alert is shown
// from here; either outcome goes back as the dialog's answer.
QCoro::Task<BarcodeScannerDialogAnswer> ScanCardScreen::redeemTemporaryTransferCodeFromScan(TemporaryTransferPayload code)
{
    AppLocalizer texts = loc(this);
    LiveGuard self(this);
    // The location is optional. If capturing it fails, for instance because permission is denied,
    // the redemption goes ahead without one.
    std::optional<Json> location;
    try {
        location = co_await TransactionLocationService::captureCurrentLocation();
    } catch (...) {
        location.reset();
    }
    if (!self)
        co_return std::nullopt;
    std::exception_ptr failure;
    try {
        ApiService client;
        const Json answer = co_await client.redeemTemporaryTransferCode(code.qrText, location);
        if (!self)
            co_return std::nullopt;
        const std::optional<double> gross = optionalNumber(answer, "grossAmount");
        const std::optional<double> credited = optionalNumber(answer, "creditedAmount");
        // The answer may omit the balance; the stored one then stays as it is and no refresh is
        // made here.
        if (const std::optional<double> balance = optionalNumber(answer, "balance")) {
            co_await storeBalance(*balance);
            if (!self)
                co_return std::nullopt;
            texts = loc(this); // the language may have changed during the wait
        }
        // Takes the name from the answer, then the one in the code, and finally a generic word for
        // a user, so the row is not left blank.
        QString sender = json::qtext(json::find(answer, "senderUsername")).value_or(code.senderUsername);
        if (sender.isEmpty())
            sender = texts.text(QStringLiteral("مستخدم"), QStringLiteral("User"));
        BarcodeScannerDialogResult result;
        result.title = texts.tr(scanKey("131"));
        result.message = texts.tr(scanKey("132"));
        result.color = kGreen;
        result.icon = "check-circle"_icon;
        // Server figures win and the code's figures fill gaps. For a code of 100 gross and 98 net,
        // an answer giving only grossAmount 100 still shows 98 as credited.
        result.items = {
            {texts.tr(scanKey("125")), CurrencyFormatter::ils(gross.value_or(code.amount)), "payments"_icon},
            {texts.tr(scanKey("133")), CurrencyFormatter::ils(credited.value_or(code.netAmount)), "wallet"_icon},
            {texts.text(QStringLiteral("من الحساب"), QStringLiteral("From Account")), sender, "person"_icon},
        };
        co_return result;
    } catch (...) {
        failure = std::current_exception();
    }
    // Built from the local texts and not through this, because a request that throws reaches this
    // line without a check that the screen still exists.
    co_return failureResult(texts.text(QStringLiteral("تعذر استلام التحويل"), QStringLiteral("Failed to Receive Transfer")),
                            ErrorMessageService::sanitize(ErrorValue(failure)));
}

// Creates a code either through the server or from a prepared offline slot. The order is
// availability, amount, security confirmation, then creation, so an unconfirmed transfer uses no
// slot and sends no request.
QCoro::Task<void> ScanCardScreen::showTemporaryTransferCreator()
{
    LiveGuard self(this);
    if (!canCreateTemporaryTransferCode()) {
        // Online, text 198 is shown, as the cause is then the screen's mode or the account's
        // permission. Without a connection it is 197.
        co_await AppAlertService::showInfo(this, loc(this).tr(scanKey(isOnline() ? "198" : "197")), loc(this).tr(scanKey("123")));
        co_return;
    }
    std::exception_ptr failure;
    try {
        const std::optional<double> amount = co_await showTransferAmountDialog(this);
        if (!self || !amount || !(*amount > 0))
            co_return;
        // Decided once: the rest of the run follows this choice.
        const bool offlineNow = !isOnline();
        const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this, {});
        if (!self || !confirmation.approved)
            co_return;
        std::optional<TemporaryTransferPayload> record;
        if (offlineNow) {
            record = co_await createOfflineTemporaryTransferPayload(*amount);
            // No further message is needed when the slots have run out, since
            // createOfflineTemporaryTransferPayload has already told the user.
            if (!self || !record)
                co_return;
        } else {
            // The proof from the security confirmation goes with the online request. The offline
            // branch depends only on the approval itself.
            const MoneyRequestConfirmation proof = confirmation.proof();
            ApiService client;
            const Json answer = co_await client.createTemporaryTransferCode(*amount, proof);
            if (!self)
                co_return;
            record = TemporaryTransferPayload::fromMap(answer);
        }
        co_await showTemporaryTransferCodeDialog(this, *record);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure && self)
        co_await AppAlertService::showError(
            this, ErrorMessageService::sanitize(ErrorValue(failure)),
            titled(loc(this).text(QStringLiteral("تعذر إنشاء الرمز المؤقت"), QStringLiteral("Failed to Create Temporary Code"))));
}

// Brings the displayed count in line with local storage. Without a signed-in user there is no pool
// to read, so the count becomes zero at once.
QCoro::Task<void> ScanCardScreen::loadOfflineTransferSlotCount()
{
    const QString id = userId();
    if (id.isEmpty()) {
        offlineTransferSlots = 0;
        refreshView();
        co_return;
    }
    LiveGuard self(this);
    const int count = co_await OfflineTransferCodeService::countAvailableSlots(id);
    if (!self)
        co_return;
    offlineTransferSlots = count;
    refreshView();
}

// Tops the local pool up to its target size while there is a connection, so that codes can be
// created later without one. It needs a signed-in user with transfer permission, and it reports no
// errors.
QCoro::Task<void> ScanCardScreen::ensureOfflineTemporaryTransferSlots()
{
    const QString id = userId();
    if (id.isEmpty() || !isOnline() || !AppPermissions::fromUser(user).canTransfer())
        co_return;
    LiveGuard self(this);
    const int count = co_await OfflineTransferCodeService::countAvailableSlots(id);
    if (!self)
        co_return;
    // The pool is full, so nothing is fetched. The view is refreshed only if the displayed count
    // was out of date.
    if (count >= OfflineTransferCodeService::targetSize) {
        if (count != offlineTransferSlots) {
            offlineTransferSlots = count;
            refreshView();
        }
        co_return;
    }
    bool failed = false;
    try {
        const QString deviceId = co_await DeviceIdentity::getOrCreateDeviceId();
        ApiService client;
        // Asks only for the shortfall: if the target were 10 and 3 slots were left, 7 would be
        // requested.
        const Json answer = co_await client.prefetchTemporaryTransferCodes(OfflineTransferCodeService::targetSize - count, deviceId);
        // The whole list is checked before anything is stored. One malformed slot rejects the
        // batch and leaves the pool as it was, while an answer without slots merges an empty list.
        QList<Json> fetched;
        if (const Json* slotList = json::find(answer, "slots"); json::hasValue(slotList)) {
            if (!slotList->is_array())
                throw std::runtime_error("Unexpected answer: slots is not a list");
            for (const Json& slot : *slotList) {
                if (!slot.is_object())
                    throw std::runtime_error("Unexpected answer: a slot is not an object");
                fetched.append(slot);
            }
        }
        // Runs even if the screen has closed, so slots already fetched from the server still reach
        // storage. It uses the id saved at the start and not a member; only the count below needs
        // the screen.
        const QList<Json> merged = co_await OfflineTransferCodeService::mergeSlots(id, fetched);
        if (self) {
            offlineTransferSlots = int(merged.size());
            refreshView();
        }
    } catch (...) {
        // Silent: the count shows what the pool holds.
        failed = true;
    }
    // After a failure the count is read back from storage instead of being worked out from the
    // batch that did not arrive.
    if (failed && self)
        co_await loadOfflineTransferSlotCount();
}

// Takes one prepared slot, signs it for the amount and turns it into a displayable record. An
// empty result means no code was made.
QCoro::Task<std::optional<TemporaryTransferPayload>> ScanCardScreen::createOfflineTemporaryTransferPayload(double amount)
{
    const QString id = userId();
    if (id.isEmpty())
        co_return std::nullopt;
    AppLocalizer texts = loc(this);
    // Copied before the first wait so that the code is signed with the user who started the
    // transfer, even if the live user object changes meanwhile.
    const Json sender = user && user->is_object() ? *user : Json::object();
    LiveGuard self(this);
    const std::optional<Json> slot = co_await OfflineTransferCodeService::takeNextSlot(id);
    if (!self)
        co_return std::nullopt;
    texts = loc(this); // the language may have changed during the wait
    if (!slot) {
        // The displayed count may have claimed a slot that storage no longer had, so it is
        // corrected before the message appears.
        co_await loadOfflineTransferSlotCount();
        if (self)
            co_await AppAlertService::showInfo(
                this,
                texts.text(QStringLiteral("لا يوجد لديك رصيد محلي جاهز من الرموز المؤقتة. افتح الشاشة أثناء الاتصال لتجهيز دفعة "
                                          "جديدة."),
                           QStringLiteral("You have no local temporary transfer codes ready. Open the screen while "
                                          "connected to prepare a new batch.")),
                texts.text(QStringLiteral("رمز تحويل مؤقت"), QStringLiteral("Temporary Transfer Code")));
        co_return std::nullopt;
    }
    // A slot that cannot sign stays consumed; no other slot is tried.
    const std::optional<Json> qr = signOfflineTransferCode(*slot, amount, Clock::now(), sender);
    // Counted again whether or not signing worked, because the slot has left the pool either way.
    // After this wait only locals are used, so the screen need not be checked again.
    co_await loadOfflineTransferSlotCount();
    if (!qr)
        co_return std::nullopt;
    co_return offlineTransferRecord(*qr);
}

// ---- Contactless ----

bool ScanCardScreen::canUseNfcScanner() const { return ScanCardPresentationPolicy::canShowNfc(user, args.offline); }

// Names the offline queue that belongs to this user. Saving and syncing must use the same scope,
// or saved payments would not be found again.
QString ScanCardScreen::nfcScope() const { return userId().trimmed(); }

// Starts at most one automatic read per screen. The done flag is set only when a read is really
// scheduled, so a call refused by a condition does not use up the chance.
void ScanCardScreen::maybeReadNfcAutomatically()
{
    if (nfcAutoReadDone || !args.autoReadNfc || args.offline || !canUseNfcScanner())
        return;
    // A barcode handed over at opening takes precedence over waiting for a contactless tap.
    if (args.initialBarcode && !args.initialBarcode->isEmpty())
        return;
    nfcAutoReadDone = true;
    // The zero delay lets the current event finish before reading starts. Passing this as the
    // context makes Qt drop the call if the screen is destroyed first.
    QTimer::singleShot(0, this, [this] { ErrorHooks::detach(readNfcFromUnifiedScanner()); });
}

// Wraps a contactless read with permission and NFC checks, the reading state and error display.
// The work itself is in readNfcNow, whose exceptions end up here.
QCoro::Task<void> ScanCardScreen::readNfcFromUnifiedScanner()
{
    if (nfcReading || loading)
        co_return;
    LiveGuard self(this);
    // A lambda, so the title is looked up when an alert needs it and follows the language in use
    // at that time.
    const auto unavailable = [this] {
        return loc(this).text(QStringLiteral("الدفع بدون تلامس غير متاح"), QStringLiteral("Contactless Payment Unavailable"));
    };
    if (!canUseNfcScanner()) {
        co_await AppAlertService::showError(this,
                                            loc(this).text(QStringLiteral("لا يملك هذا الحساب صلاحية قبول الدفع بدون تلامس."),
                                                       QStringLiteral("This account is not allowed to accept contactless payments.")),
                                            titled(unavailable(), true));
        co_return;
    }
    const bool available = co_await PrepaidMultipayNfcService::isAvailable();
    if (!self)
        co_return;
    if (!available) {
        co_await AppAlertService::showError(
            this, loc(this).text(QStringLiteral("فعّل الاتصال القريب ثم حاول مرة أخرى."), QStringLiteral("Enable NFC and try again.")),
            titled(unavailable(), true));
        co_return;
    }
    nfcReading = true;
    refreshView();
    std::exception_ptr failure;
    try {
        co_await readNfcNow();
    } catch (...) {
        failure = std::current_exception();
    }
    // If the screen is gone, the reading flag went with it and there is nothing left to reset.
    if (!self)
        co_return;
    if (failure) {
        co_await AppAlertService::showError(
            this, ErrorMessageService::sanitize(ErrorValue(failure)),
            titled(loc(this).text(QStringLiteral("تعذر قراءة الدفع بدون تلامس"), QStringLiteral("Failed to Read Contactless Payment")),
                   true));
        if (!self)
            co_return;
    }
    // Cleared on success and on failure alike, since exceptions were captured above. It comes
    // after the error alert, so no new read starts during that wait.
    nfcReading = false;
    refreshView();
}

// Reads one record and routes it by kind: a card goes through the ordinary search, anything else
// is handled as a payment authorization. Errors are left to readNfcFromUnifiedScanner.
QCoro::Task<void> ScanCardScreen::readNfcNow()
{
    LiveGuard self(this);
    const PrepaidMultipayNfcReadResult read = co_await PrepaidMultipayNfcService::readAny();
    if (!self)
        co_return;
    if (read.kind == PrepaidMultipayNfcReadResult::Kind::Card) {
        // The search recognises the record's JSON as a prepaid payload.
        setCodeText(QString::fromStdString(json::compact(read.card.toJson())));
        co_await search();
        co_return;
    }
    co_await acceptNfcPaymentAuthorizationFromScan(read.payment);
}

// Accepts a buyer's signed payment authorization, online at once or by saving it for later. The
// expiry check comes before both routes, so an expired authorization is neither sent nor queued.
// Errors are thrown for the reading method to display.
QCoro::Task<void> ScanCardScreen::acceptNfcPaymentAuthorizationFromScan(PrepaidMultipayNfcPaymentAuthorization authorization)
{
    // Accepted still at the very instant of expiry.
    if (Clock::now() > authorization.expiresAt)
        throw std::runtime_error("انتهت صلاحية إذن الدفع بدون تلامس. اطلب من المشتري إنشاء إذن جديد.");
    const QString amount = CurrencyFormatter::ils(authorization.amount);
    LiveGuard self(this);
    // The route is chosen once. If the online request fails, the exception goes to the caller and
    // the payment is not moved to the offline queue.
    if (!args.offline && isOnline()) {
        const QString key = newPrepaidPaymentKey();
        const QString deviceId = co_await DeviceIdentity::getOrCreateDeviceId();
        ApiService client;
        const Json answer = co_await client.acceptPrepaidMultipayNfcPayment(authorization.signedPayload, authorization.signature,
                                                                            key, deviceId);
        if (!self)
            co_return;
        if (const std::optional<double> balance = optionalNumber(answer, "merchantBalance")) {
            co_await storeBalance(*balance);
            if (!self)
                co_return;
        }
        // A missing status compares unequal to "approved", so only an explicit approval reaches
        // the success message. Otherwise the service's own message is thrown, or a general one if
        // it sent none.
        if (json::qtext(json::find(answer, "status")) != QStringLiteral("approved"))
            throw std::runtime_error(
                json::qtext(json::find(answer, "message")).value_or(QStringLiteral("تعذر اعتماد العملية.")).toStdString());
        co_await AppAlertService::showSuccess(
            this,
            loc(this).text(QStringLiteral("تم استلام ") + amount + QStringLiteral(" من شاشة الفحص الموحدة."),
                       amount + QStringLiteral(" received from the unified scan screen.")),
            loc(this).text(QStringLiteral("تم قبول الدفع بدون تلامس"), QStringLiteral("Contactless Payment Accepted")));
        co_return;
    }
    // The saved message follows only when this returns. If storage fails the exception skips it,
    // so the merchant is not told that an unsaved payment was kept.
    co_await enqueueOfflineNfcPayment(authorization);
    if (self)
        co_await AppAlertService::showSuccess(
            this,
            loc(this).text(QStringLiteral("تم حفظ ") + amount + QStringLiteral(" محليًا وسيتم اعتماده تلقائيًا عند توفر الإنترنت."),
                       amount + QStringLiteral(" saved locally and will be approved automatically when internet is available.")),
            loc(this).text(QStringLiteral("تم حفظ الدفع"), QStringLiteral("Payment Saved")));
}

// Stores what is needed to submit the payment later. The field names must match those read in
// syncOfflineNfcPayments.
QCoro::Task<void> ScanCardScreen::enqueueOfflineNfcPayment(PrepaidMultipayNfcPaymentAuthorization authorization)
{
    // Scope and key are taken before the wait, while the screen surely exists. Nothing after the
    // wait uses the screen, so the entry is still saved if it closes.
    const QString scope = nfcScope();
    const QString key = newPrepaidPaymentKey();
    const QString deviceId = co_await DeviceIdentity::getOrCreateDeviceId();
    Json entry = Json::object();
    entry["signedPayload"] = authorization.signedPayload.toStdString();
    entry["signature"] = authorization.signature.toStdString();
    // Saved with the entry, so every later attempt sends the same key. The sync also uses it to
    // remove the entry from the queue.
    entry["idempotencyKey"] = key.toStdString();
    entry["merchantDeviceId"] = deviceId.toStdString();
    entry["amount"] = authorization.amount;
    // Records when the merchant took the payment; the sync sends this time along, since the
    // request itself may go out much later.
    entry["acceptedAt"] = isoUtc(Clock::now());
    entry["queuedAt"] = isoUtc(Clock::now());
    co_await PrepaidMultipayNfcQueueService::enqueue(scope, entry);
}

// Submits the saved payments and removes those the server answered. With three entries, one
// approved, one refused and one failing to send, two keys are removed, one approval and one
// refusal are reported, and the third entry waits for the next run.
QCoro::Task<void> ScanCardScreen::syncOfflineNfcPayments()
{
    if (!isOnline() || nfcSyncRunning)
        co_return;
    // Set before the first wait, so a second call on this screen returns at once and does not send
    // the same entries in parallel.
    nfcSyncRunning = true;
    const QString scope = nfcScope();
    LiveGuard self(this);
    bool storageFailed = false;
    try {
        const QList<Json> entries = co_await PrepaidMultipayNfcQueueService::getPending(scope);
        if (!entries.isEmpty()) {
            // Holds the keys of entries that got an answer, approved or refused. A refusal counts
            // too, so it is not submitted again on each run.
            QSet<QString> answered;
            int approved = 0;
            QStringList refusals;
            ApiService client;
            // Goes on even if the screen closes, using only locals, so payments already under way
            // are still settled and removed.
            for (const Json& entry : entries) {
                const QString key = json::qtext(json::find(entry, "idempotencyKey")).value_or(QString());
                Json answer;
                try {
                    answer = co_await client.acceptPrepaidMultipayNfcPayment(
                        json::qtext(json::find(entry, "signedPayload")).value_or(QString()),
                        json::qtext(json::find(entry, "signature")).value_or(QString()), key,
                        json::qtext(json::find(entry, "merchantDeviceId")), json::qtext(json::find(entry, "acceptedAt")), true);
                } catch (...) {
                    // Sent again on the next run.
                    continue;
                }
                // Removal works by key, so an entry without one cannot be marked as answered.
                if (!key.isEmpty())
                    answered.insert(key);
                // Only an approval is counted as one; a refusal is said as the service said it.
                if (json::qtext(json::find(answer, "status")) == QStringLiteral("approved")) {
                    ++approved;
                } else {
                    const QString message =
                        json::qtext(json::find(answer, "message")).value_or(QStringLiteral("تعذر اعتماد العملية."));
                    // Identical messages are shown once; five refusals for the same reason give a
                    // single line.
                    if (!refusals.contains(message))
                        refusals.append(message);
                }
            }
            // Done before any alert, so the queue is up to date whether or not the screen can
            // still show the outcome.
            co_await PrepaidMultipayNfcQueueService::removeSynced(scope, answered);
            // Messages must not cover an open scanner dialog or another route. The guard is tested
            // first, because the other two conditions read the screen.
            const bool mayShow = self && !scannerDialogOpen && isTopRoute();
            if (mayShow && approved > 0)
                co_await AppAlertService::showSuccess(
                    this,
                    loc(this).text(QStringLiteral("تم اعتماد %1 عملية دفع بدون تلامس محفوظة.").arg(approved),
                               QStringLiteral("%1 saved contactless payment(s) have been approved.").arg(approved)),
                    loc(this).text(QStringLiteral("تمت مزامنة الدفع"), QStringLiteral("Payment Synced")));
            // The success alert may have waited a long time, so the screen is checked again before
            // the refusals are shown.
            if (mayShow && self && !refusals.isEmpty())
                co_await AppAlertService::showError(
                    this, refusals.join(QLatin1Char('\n')),
                    titled(loc(this).text(QStringLiteral("لم تُعتمد دفعة محفوظة"), QStringLiteral("Saved Payment Not Approved")), true));
        }
    } catch (...) {
        // Failed sends are caught inside the loop, so reading or updating the queue is what mainly
        // leads here.
        storageFailed = true;
    }
    // Shown at most once per screen, as each later sync could hit the same storage problem. The
    // flag is set before the alert's wait.
    if (storageFailed && self && !scannerDialogOpen && !nfcSyncErrorShown) {
        nfcSyncErrorShown = true;
        co_await AppAlertService::showError(
            this,
            loc(this).text(QStringLiteral("لم تُحذف العمليات. تعذر فتح التخزين الآمن أو تحديث الطابور؛ أعد المحاولة من اتصال آمن."),
                       QStringLiteral("Payments were not deleted. Secure storage could not be opened or updated; retry from "
                                      "a secure connection.")),
            titled(loc(this).text(QStringLiteral("تعذر الوصول إلى الدفعات المحفوظة"), QStringLiteral("Unable to Access Saved Payments")),
                   true));
    }
    // Cleared only after the alerts, so a new sync cannot begin while this one is still reporting.
    if (self)
        nfcSyncRunning = false;
}

// ---- Background work ----

QCoro::Task<void> ScanCardScreen::prepareBackgroundScanData()
{
    // A QCoro task starts running as soon as it is called. Creating both before awaiting either
    // lets the sync proceed while the top-up waits on the network.
    QCoro::Task<void> topUp = ensureOfflineTemporaryTransferSlots();
    QCoro::Task<void> payments = syncOfflineNfcPayments();
    // Each task has its own try block, so an error in the top-up does not prevent waiting for the
    // sync to finish.
    try {
        co_await std::move(topUp);
    } catch (...) {
    }
    try {
        co_await std::move(payments);
    } catch (...) {
    }
}

} // namespace pelvora

// The scan screen's road from a code to a shown card, redemption on scan, and the two actions on
// a card: redeem and reactivate.

#include "app/cards/scan/scan_card_screen.h"

#include "app/api/api_service.h"
#include "app/auth/app_permissions.h"
#include "app/auth/auth_service.h"
#include "app/auth/local_security_service.h"
#include "app/signin/transfer_security_service.h"
#include "app/cards/scan/card_number_extractor.h"
#include "app/cards/scan/scan_card_presentation.h"
#include "app/cards/scan/scan_card_screen_dialogs.h"
#include "app/core/alert_host.h"
#include "app/services/app_alert_service.h"
#include "app/core/app_localizer.h"
#include "app/base/async.h"
#include "app/core/error_message_service.h"
#include "app/core/user_display_name.h"
#include "app/locations/transaction_location_service.h"
#include "app/services/error_hooks.h"

#include <QLineEdit>

namespace pelvora {

namespace {

// Turns the text in the code field into a shown card or a prepaid payment, then lets the merchant
// act on that card. A search runs searchWith, then lookupCard, which counts the lookup, then
// lookupCardNow, which asks the service or hands over to the offline copy. Redeem and resell
// refuse to start while a lookup runs, check permissions on the stored user, and write a returned
// balance back into it. Methods that wait hold a LiveGuard and test it before they touch the
// screen again, because the screen can close during a co_await. The user, the shown card,
// autoRedeemedCode and the processing flag are shared between these paths.
QString scanKey(const char* id) { return QLatin1String("screens_scan_card_screen.") + QLatin1String(id); }

AppAlertService::ErrorOptions titled(const QString& title)
{
    AppAlertService::ErrorOptions options;
    options.title = title;
    return options;
}

// Tells a missing balance from a zero one: {"balance": 0} gives 0.0 and is stored by the callers,
// while no key, or text such as "12.5", gives nullopt and leaves the stored balance alone.
std::optional<double> balanceOf(const Json& answer)
{
    const Json* value = json::find(answer, "balance");
    if (!value || !value->is_number())
        return std::nullopt;
    return value->get<double>();
}

} // namespace

// ---- Search and lookup ----

bool ScanCardScreen::isLookupCode(const QString& code)
{
    // The limit is inclusive: a code of exactly maxLookupCodeLength UTF-16 units still passes.
    if (code.isEmpty() || code.size() > maxLookupCodeLength)
        return false;
    // Control characters such as a tab or a line feed refuse the whole code. An ordinary space is
    // not in this category, so "12 34" passes.
    for (const QChar c : code)
        if (c.category() == QChar::Other_Control)
            return false;
    return true;
}

QCoro::Task<void> ScanCardScreen::search() { co_await searchWith(true); }

// With allowAutoRedeem false the lookup only shows the card, even for a user whose redemption on
// scan is forced.
QCoro::Task<void> ScanCardScreen::searchWith(bool allowAutoRedeem)
{
    if (loading || isPrepaidPaymentInFlight())
        co_return;
    LiveGuard self(this);
    if (args.offline) {
        // The gate tells the merchant itself about an expired copy, so a refusal ends the search
        // without another message.
        const bool ready = co_await ensureOfflineAccessReady();
        if (!self || !ready)
            co_return;
    }
    // A true answer means this screen's route is being replaced, so nothing more may be searched
    // here.
    const bool movedOnline = co_await promptMoveOnlineIfAvailable(loc(this).tr(scanKey("076")));
    if (!self || movedOnline)
        co_return;
    // Read after the dialogs above, so the search uses the text as it stands when they close.
    const QString text = codeField->text().trimmed();
    if (text.isEmpty())
        co_return;
    // Tried on the whole trimmed text, before extraction can put a different code in its place. A
    // prepaid payload never reaches the card lookup.
    if (const std::optional<PrepaidMultipayScanPayload> prepaid = PrepaidMultipayScanPayload::tryParse(text)) {
        co_await payPrepaidFromSearch(*prepaid);
        co_return;
    }
    // When no card number is found in the text, the text itself is looked up.
    const QString code = CardNumberExtractor::extractFirst(text).value_or(text);
    if (code != text)
        codeField->setText(code);
    searching = true;
    refreshView();
    const CardLookupResult answer = co_await lookupCard(code, allowAutoRedeem);
    if (!self)
        co_return;
    // "Not found" is recognised by its shown text, so this key must stay the one lookupCardNow
    // uses. Only then is the code tried as a plain prepaid number, so a card known to the service
    // wins over a prepaid reading of the same digits.
    if (!answer.card && answer.message == loc(this).tr(scanKey("040"))) {
        if (const auto printed = PrepaidMultipayScanPayload::tryParsePlainCardNumber(code)) {
            co_await payPrepaidFromSearch(*printed);
            co_return;
        }
    }
    // An answer without a card also removes the one shown before, so the merchant cannot act on
    // the previous card after a failed search.
    setCurrentCard(answer.card);
    searching = false;
    refreshView();
    // lookupCardNow has already shown the ended session, so that message is left out here.
    if (answer.message && !ErrorMessageService::requiresFreshLogin(*answer.message)) {
        // Not awaited: whatever follows a search (the resale's success) may show above it.
        ErrorHooks::detach(AppAlertService::showError(this, *answer.message, titled(loc(this).tr(scanKey("039")))));
    }
}

// The payload is taken by value, so this coroutine's own frame holds it through the payment. The
// search state is closed before the payment begins, because the payment has its own dialogs.
QCoro::Task<void> ScanCardScreen::payPrepaidFromSearch(PrepaidMultipayScanPayload payload)
{
    setCurrentCard(std::nullopt);
    searching = false;
    refreshView();
    // Errors are shown as dialogs; the balance shown follows the stored user.
    const BarcodeScannerDialogAnswer paid = co_await handlePrepaidMultipayScan(payload, true);
    Q_UNUSED(paid);
}

QCoro::Task<ScanCardScreen::CardLookupResult> ScanCardScreen::lookupCard(QString code, bool allowAutoRedeem)
{
    // Counted from the first step: the answer replaces the shown card, which cannot be acted on
    // meanwhile.
    LiveGuard self(this);
    // A counter rather than a flag, because lookups can overlap. Two of them take it 1, 2, 1, 0,
    // and the first to end does not release the card while the other still runs.
    ++lookupsInFlight;
    refreshView();
    CardLookupResult answer;
    std::exception_ptr failure;
    try {
        answer = co_await lookupCardNow(code, allowAutoRedeem);
    } catch (...) {
        // Kept instead of passed on at once, so the count is also taken back after a failure.
        // Without that, one failed lookup would leave the screen counting a lookup that has ended.
        failure = std::current_exception();
    }
    if (self) {
        --lookupsInFlight;
        refreshView();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

QCoro::Task<ScanCardScreen::CardLookupResult> ScanCardScreen::lookupCardNow(QString code, bool allowAutoRedeem)
{
    if (args.offline) {
        CardLookupResult offlineAnswer = co_await lookupOfflineCard(code);
        co_return offlineAnswer;
    }
    LiveGuard self(this);
    // Made when the answer is there: the language may have changed during the wait.
    const AppLocalizer opening = loc(this);
    // Called after waits, when the screen may be gone: loc(this) is used only while it lives,
    // otherwise the copy made at the start.
    const auto texts = [&] { return self ? loc(this) : opening; };
    // A code that cannot be a card is never put into the service's path.
    if (!isLookupCode(code)) {
        // autoRedeemedCode stands for the latest lookup only, so a refused code ends the earlier
        // mark too.
        autoRedeemedCode.reset();
        co_return CardLookupResult{std::nullopt, texts().tr(scanKey("040")), false};
    }
    // Both the caller and the user's state must agree. For example, allowed and forced sends true,
    // while not allowed and forced sends false.
    const bool wantAutoRedeem = allowAutoRedeem && (autoRedeem.enabled || autoRedeem.forced);
    std::optional<Json> location;
    try {
        // The location is optional for a lookup: when it cannot be read, the lookup goes on
        // without one.
        location = co_await TransactionLocationService::captureCurrentLocationIfPermitted();
    } catch (...) {
        location.reset();
    }
    CardLookupResult result;
    std::exception_ptr failure;
    try {
        ApiService client;
        const std::optional<VirtualCard> found = co_await client.getCardByBarcode(code, wantAutoRedeem, location);
        // Read from the client of this very call. A client shared between lookups could hold
        // another lookup's answer here.
        const bool redeemed = client.lastLookupAutoRedeemed;
        AuthService session;
        const std::optional<Json> refreshed = co_await session.currentUser();
        // The stored user is read again after the lookup, and the redemption switch is derived
        // from it at once so that the two do not drift apart.
        if (self && refreshed) {
            user = refreshed;
            syncAutoRedeemState(user);
        }
        if (!found) {
            if (self)
                autoRedeemedCode.reset();
            result = CardLookupResult{std::nullopt, texts().tr(scanKey("040")), false};
        } else {
            if (self) {
                // Set only when this lookup redeemed the card. A card that was merely found clears
                // the mark left by an earlier scan.
                if (redeemed)
                    autoRedeemedCode = found->barcode;
                else
                    autoRedeemedCode.reset();
            }
            result = CardLookupResult{found, std::nullopt, redeemed};
        }
    } catch (...) {
        // C++ allows no co_await inside a catch handler, so the failure is carried out and the
        // dialog is awaited below.
        failure = std::current_exception();
    }
    if (!failure)
        co_return result;
    if (self)
        autoRedeemedCode.reset();
    const QString message = ErrorMessageService::sanitize(ErrorValue(failure));
    // Only an ended session is shown here; the caller shows every other failure, once.
    if (ErrorMessageService::requiresFreshLogin(message) && self)
        co_await AppAlertService::showError(this, message, titled(loc(this).tr(scanKey("039"))));
    // The message is returned even when its dialog was shown here. searchWith recognises an ended
    // session by it and stays quiet.
    co_return CardLookupResult{std::nullopt, message, false};
}

// ---- Redemption on scan ----

void ScanCardScreen::syncAutoRedeemState(const std::optional<Json>& map) { autoRedeem = ScanAutoRedeemState::fromUser(map); }

// Switching on needs a confirmation, available biometrics and a passed biometric check, in that
// order; switching off goes straight to the service. The wish is fixed by the decision at the top
// and does not change during the dialogs.
QCoro::Task<void> ScanCardScreen::toggleAutoRedeemOnScan()
{
    const ScanAutoRedeemToggle toggle = ScanAutoRedeemToggle::decide(autoRedeem, args.offline, autoRedeemToggling);
    LiveGuard self(this);
    switch (toggle.step) {
    case ScanAutoRedeemToggle::Step::Nothing:
        co_return;
    case ScanAutoRedeemToggle::Step::ExplainForced:
        co_await AppAlertService::showInfo(this, loc(this).tr(toggle.messageKey), loc(this).tr(toggle.titleKey));
        co_return;
    case ScanAutoRedeemToggle::Step::ConfirmEnable: {
        const bool confirmed = co_await showScanConfirmDialog(this, loc(this).tr(scanKey("187")), loc(this).tr(scanKey("188")),
                                                              loc(this).tr(QStringLiteral("shared.cancel")),
                                                              loc(this).tr(scanKey("189")), "fingerprint"_icon);
        if (!confirmed || !self)
            co_return;
        bool available = false;
        try {
            // An error while asking counts as no biometrics, so the switch stays as it is instead
            // of going on without the check.
            available = co_await LocalSecurityService::canUseBiometrics();
        } catch (...) {
            available = false;
        }
        if (!self)
            co_return;
        if (!available) {
            co_await AppAlertService::showError(this, loc(this).tr(scanKey("191")), titled(loc(this).tr(scanKey("190"))));
            co_return;
        }
        bool confirmedByBiometrics = false;
        try {
            // A refused check and a failed one end the same way: nothing is sent.
            confirmedByBiometrics = co_await LocalSecurityService::authenticateWithBiometrics();
        } catch (...) {
            confirmedByBiometrics = false;
        }
        if (!self)
            co_return;
        if (!confirmedByBiometrics) {
            co_await AppAlertService::showError(this, loc(this).tr(scanKey("193")), titled(loc(this).tr(scanKey("192"))));
            co_return;
        }
        break;
    }
    case ScanAutoRedeemToggle::Step::SendDisable:
        break;
    }
    co_await sendAutoRedeemPreference(toggle.wish);
}

QCoro::Task<void> ScanCardScreen::sendAutoRedeemPreference(bool wish)
{
    LiveGuard self(this);
    // Stays on until the answer has been applied, or until the error dialog has been closed.
    autoRedeemToggling = true;
    refreshView();
    std::exception_ptr failure;
    try {
        ApiService client;
        const Json answer = co_await client.updateCardAutoRedeemOnScanPreference(wish);
        Json map = Json::object();
        // The record in the answer comes first, then the stored user. If neither is an object, the
        // map stays empty and the current user is kept.
        if (const Json* returned = json::find(answer, "user"); returned && returned->is_object()) {
            map = *returned;
        } else {
            AuthService session;
            const std::optional<Json> stored = co_await session.currentUser();
            if (stored && stored->is_object())
                map = *stored;
        }
        if (!self)
            co_return;
        // The service decides: the switch shows what the returned record says, not the wish.
        if (!map.empty())
            user = map;
        syncAutoRedeemState(user);
        AlertHost::showSnack(this, loc(this).tr(scanKey(wish ? "194" : "195")), std::chrono::seconds(3),
                                   AppAlertType::success);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    if (failure) {
        co_await AppAlertService::showError(this, ErrorValue(failure), titled(loc(this).tr(scanKey("196"))));
        if (!self)
            co_return;
    }
    autoRedeemToggling = false;
    refreshView();
}

// ---- Redeem ----

QCoro::Task<void> ScanCardScreen::redeem()
{
    // While a lookup runs, the card shown is about to be replaced: never redeem it then.
    if (!card || isLookupInFlight())
        co_return;
    // The card is copied into redeemCard's parameter, which matters because that method clears the
    // shown card while it still runs.
    co_await redeemCard(*card, true);
}

// Checks the general right first, then the right to this one card, and marks the screen as
// processing only after both. showFeedback governs the dialogs of the checks and of the online
// path; without it a refusal is only a false result.
QCoro::Task<bool> ScanCardScreen::redeemCard(VirtualCard target, bool showFeedback)
{
    LiveGuard self(this);
    const AppPermissions permissions = AppPermissions::fromUser(user);
    if (!permissions.canRedeemCards()) {
        if (showFeedback)
            co_await AppAlertService::showError(this, loc(this).tr(scanKey("022")), titled(loc(this).tr(scanKey("043"))));
        co_return false;
    }
    if (!ScanCardPresentation::canCurrentUserRedeemCard(target, permissions, user)) {
        if (showFeedback)
            co_await AppAlertService::showError(
                this,
                loc(this).text(QStringLiteral("هذا الحساب مقيّد لبطاقاته الخاصة فقط."),
                           QStringLiteral("This account is restricted to its own private cards only.")),
                titled(loc(this).text(QStringLiteral("لا يمكن استرداد هذه البطاقة"), QStringLiteral("Cannot Redeem This Card"))));
        co_return false;
    }
    processing = true;
    refreshView();
    if (args.offline) {
        // The offline flow says what happened itself; the answer does not follow it.
        co_await redeemOffline();
        co_return true;
    }

    const QString customerName = UserDisplayName::fromMap(user.value_or(Json::object()), loc(this).tr(scanKey("060")));
    std::exception_ptr failure;
    try {
        // Inside the try, unlike the location of a lookup: if this throws, no redeem is sent and
        // the failure is reported below.
        const std::optional<Json> location = co_await TransactionLocationService::captureCurrentLocation();
        ApiService client;
        const Json answer = co_await client.redeemCard(target.id, customerName, location);
        const std::optional<double> balance = balanceOf(answer);
        if (!self)
            co_return false;
        // The card, the field and the mark are cleared together, which leaves the screen ready for
        // the next scan.
        setCurrentCard(std::nullopt);
        codeField->clear();
        autoRedeemedCode.reset();
        // Only the balance key is changed. An answer of 40 turns a stored 100 into 40 and leaves
        // the rest of the user untouched.
        if (balance && user && user->is_object())
            (*user)["balance"] = *balance;
        refreshView();
        if (showFeedback)
            co_await AppAlertService::showInfo(this, loc(this).tr(scanKey("183")), loc(this).tr(scanKey("182")));
        // Tested again because the screen can close while the dialog is open. The redeem has
        // succeeded by then, so the result is true either way.
        if (self) {
            processing = false;
            refreshView();
        }
        co_return true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return false;
    if (showFeedback) {
        co_await AppAlertService::showError(this, ErrorValue(failure), titled(loc(this).tr(scanKey("046"))));
        if (!self)
            co_return false;
    }
    processing = false;
    refreshView();
    co_return false;
}

// ---- Reactivate ----

QCoro::Task<void> ScanCardScreen::resell()
{
    if (!card || isLookupInFlight())
        co_return;
    // Copied because two prompts and a request follow, during which the shown card can change. The
    // card that was confirmed is the one sent.
    const VirtualCard target = *card;
    LiveGuard self(this);
    if (!AppPermissions::fromUser(user).canResellCards()) {
        co_await AppAlertService::showError(this, loc(this).tr(scanKey("047")), titled(loc(this).tr(scanKey("043"))));
        co_return;
    }
    const bool confirmed = co_await showScanConfirmDialog(this, loc(this).tr(scanKey("048")), loc(this).tr(scanKey("049")),
                                                          loc(this).tr(scanKey("050")), loc(this).tr(scanKey("011")),
                                                          "sync"_icon);
    if (!self || !confirmed)
        co_return;
    TransferSecurityOptions options;
    options.allowOtpFallback = true;
    // The approval's proof goes with the request below, so this step has to come before it.
    const TransferSecurityResult confirmation = co_await TransferSecurityService::confirmTransfer(this, options);
    if (!self || !confirmation.approved)
        co_return;

    // Set only after both prompts, so a cancelled one leaves no state to undo.
    processing = true;
    refreshView();
    std::exception_ptr failure;
    try {
        const std::optional<Json> location = co_await TransactionLocationService::captureCurrentLocation();
        ApiService client;
        const MoneyRequestConfirmation proof = confirmation.proof();
        const Json answer = co_await client.resellCard(target.id, location, proof);
        const std::optional<double> balance = balanceOf(answer);
        if (!self)
            co_return;
        // Looked up again to show its new state; never with redemption on scan, which would
        // redeem the card that was just made usable again.
        co_await searchWith(false);
        if (!self)
            co_return;
        // Written after the search, because the lookup may replace the whole user with the stored
        // one and would overwrite a balance set earlier.
        if (balance && user && user->is_object())
            (*user)["balance"] = *balance;
        co_await AppAlertService::showSuccess(this, loc(this).tr(scanKey("052")), loc(this).tr(scanKey("051")));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Covers the location, the request and the search after it, since they share one try block.
    if (failure) {
        co_await AppAlertService::showError(this, ErrorValue(failure), titled(loc(this).tr(scanKey("046"))));
        if (!self)
            co_return;
    }
    processing = false;
    refreshView();
}

} // namespace pelvora

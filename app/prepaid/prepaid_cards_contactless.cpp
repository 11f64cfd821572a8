/*
 * Runs the payment steps of the prepaid card screen as coroutines: linking or unlinking a device,
 * writing a card to an NFC tag, publishing a contactless payment authorization and showing a QR
 * code for direct payment. Linking, writing and publishing first pass through
 * contactlessCardReady, then ask for consent or input, raise a busy flag in the shared model and
 * hand over to a common helper with the texts for the outcome. The screen can be destroyed during
 * an await, so code that touches it afterwards tests a LiveGuard first. Cards are taken by value
 * because a coroutine can outlive its caller's argument.
 */
#include "app/prepaid/prepaid_cards_screen.h"

#include "app/admin/dashboard/admin_dialogs.h"
#include "app/api/currency_formatter.h"
#include "app/auth/auth_service.h"
#include "app/auth/device_id.h"
#include "app/auth/local_security_service.h"
#include "app/auth/phone_number_service.h"
#include "app/base/async.h"
#include "app/cards/scan/prepaid_multipay_nfc.h"
#include "app/core/app_localizer.h"
#include "app/core/app_theme.h"
#include "app/core/app_version_service.h"
#include "app/services/connectivity_service.h"
#include "app/core/user_display_name.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/qr_code_view.h"
#include "app/prepaid/prepaid_card_face.h"
#include "app/prepaid/prepaid_card_payload.h"
#include "app/prepaid/prepaid_form_page.h"

#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>

namespace pelvora {

using namespace prepaid_cards;
using Nfc = PrepaidMultipayNfcService;

namespace {

// The match is exact: an empty status or any other value counts as not active, and the contactless
// steps then refuse the card.
bool isActive(const Json& card) { return statusOf(card) == QLatin1String("active"); }

// Gives null both when the key is missing and when its value is not an object, so callers test one
// pointer. The result points into the given object and must not be used once that object is gone.
const Json* objectAt(const Json& object, const char* key)
{
    const Json* value = json::find(object, key);
    return value && value->is_object() ? value : nullptr;
}

// Falls back to 0 when no whole number can be read, so a payment binding saved from an answer
// without a sequence starts at 0.
qint64 wholeOf(const Json& object, const char* key) { return json::toInt(json::find(object, key)).value_or(0); }

} // namespace

// ---- Contactless --------------------------------------------------------------------------------

QCoro::Task<bool> PrepaidMultipayCardsScreen::ensureNfcFeatureEnabled()
{
    // No LiveGuard is needed in this method, because nothing after the error dialog touches the
    // screen. A false result means the user has already been shown the reason, so callers just
    // stop.
    if (model.nfcEnabled)
        co_return true;
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    co_await showError(texts().text(QStringLiteral("الدفع بدون تلامس غير مفعل"), QStringLiteral("Contactless Payment Disabled")),
                       texts().text(QStringLiteral("الدفع بدون تلامس غير مفعل حاليًا من إعدادات النظام."),
                                  QStringLiteral("Contactless payment is currently disabled in the system settings.")));
    co_return false;
}

// Common gate for linking, tag writing and publishing. The system setting is tested before the
// card, so with the feature off an inactive card gets the message about the setting and not
// inactiveMessage. The method shows its own errors; on false the caller returns without another
// message.
QCoro::Task<bool> PrepaidMultipayCardsScreen::contactlessCardReady(Json card, QString inactiveMessage)
{
    LiveGuard self(this);
    const bool enabled = co_await ensureNfcFeatureEnabled();
    if (!self || !enabled)
        co_return false;
    if (isActive(card))
        co_return true;
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    co_await showError(texts().text(QStringLiteral("بطاقة غير نشطة"), QStringLiteral("Card Not Active")), std::move(inactiveMessage));
    co_return false;
}

// Checks go from the general to the particular: setting, card status, then NFC on the device. Only
// when all three pass does changeDeviceLink ask the user, so nobody confirms a link that could not
// be started.
QCoro::Task<void> PrepaidMultipayCardsScreen::activateNfcPayment(Json card)
{
    // Linking and unlinking share this flag, so neither begins while the other is marked as
    // running.
    if (model.nfcActivating)
        co_return;
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    const bool ready = co_await contactlessCardReady(card, texts().text(QStringLiteral("يمكن تجهيز الدفع بدون تلامس للبطاقات النشطة فقط."),
                                                                      QStringLiteral("Contactless payment can only be set up for active cards.")));
    if (!self || !ready)
        co_return;
    const bool available = co_await Nfc::isAvailable();
    if (!self)
        co_return;
    if (!available) {
        co_await showError(texts().text(QStringLiteral("الاتصال القريب غير متاح"), QStringLiteral("NFC Not Available")),
                           texts().text(QStringLiteral("فعّل الاتصال القريب على الجهاز ثم حاول مرة أخرى."),
                                      QStringLiteral("Enable NFC on the device then try again.")));
        co_return;
    }
    co_await changeDeviceLink(card, true);
}

// Goes straight to changeDeviceLink without the readiness or NFC checks. A device can therefore be
// unlinked even when the card is no longer active or contactless payment is turned off.
QCoro::Task<void> PrepaidMultipayCardsScreen::revokeThisNfcDevice(Json card)
{
    if (model.nfcActivating)
        co_return;
    co_await changeDeviceLink(card, false);
}

// One body for both directions: link selects the wording and the step to run, while confirmation,
// busy flag and reporting stay the same. Callers test nfcActivating beforehand; this method only
// sets it.
QCoro::Task<void> PrepaidMultipayCardsScreen::changeDeviceLink(Json card, bool link)
{
    LiveGuard self(this);
    // What linking and unlinking say, side by side, in the language shown when it is shown.
    const auto say = [link](const char* linkArabic, const char* linkEnglish, const char* unlinkArabic,
                            const char* unlinkEnglish) -> LanguageTexts::Text {
        // The literals are UTF-8 bytes and must be decoded as such to keep the Arabic intact. The
        // returned function captures the two strings by value, so it can be called long after this
        // lambda has returned, and it picks the language only at that call.
        const QString arabic = QString::fromUtf8(link ? linkArabic : unlinkArabic);
        const QString english = QString::fromUtf8(link ? linkEnglish : unlinkEnglish);
        return [arabic, english](const AppLocalizer& texts) { return texts.text(arabic, english); };
    };
    // One localizer is used for the title, question and both buttons, so the whole question
    // appears in a single language. The outcome texts further down stay unresolved, since the
    // language may change while the step runs.
    const AppLocalizer asked = loc(this);
    const QString title = say("تجهيز الدفع بدون تلامس", "Set Up Contactless Payment", "إلغاء ربط الجهاز", "Unlink Device")(asked);
    const QString question =
        say("سيتم ربط هذه البطاقة بهذا الجهاز وإنشاء مفتاح توقيع محفوظ محليًا. البطاقة داخلية لبيلفورا وليست بطاقة دولية.",
            "This card will be linked to this device and a locally stored signing key will be created. The card is "
            "internal to Pelvora and is not an international card.",
            "سيتم منع هذا الجهاز من إنشاء أذونات دفع بدون تلامس جديدة لهذه البطاقة.",
            "This device will be prevented from creating new contactless payment authorizations for this card.")(asked);
    const QString noLabel = say("إلغاء", "Cancel", "تراجع", "Back")(asked);
    const QString yesLabel = say("تفعيل", "Activate", "إلغاء الربط", "Unlink")(asked);
    const std::optional<MoneyRequestConfirmation> confirmation = co_await askAndConfirm(title, question, noLabel, yesLabel);
    // Without a confirmation nothing has been changed yet: the flag is still down and neither the
    // service nor the stored key has been touched.
    if (!self || !confirmation)
        co_return;
    // Raised before the step is created, because a QCoro task starts running as soon as its
    // coroutine is called, not when it is awaited. Creating the step first would let it begin with
    // the flag still down.
    model.nfcActivating = true;
    changed();
    QCoro::Task<void> step = link ? registerThisNfcDevice(card, *confirmation) : unlinkThisNfcDevice(card, *confirmation);
    // Named, not temporaries of the await: g++ 12 destroys those too early.
    LanguageTexts::Text errorTitle = say("تعذر تجهيز الجهاز", "Could Not Set Up Device", "تعذر إلغاء ربط الجهاز", "Could Not Unlink Device");
    LanguageTexts::Text successTitle = say("تم تجهيز الجهاز", "Device Set Up", "تم إلغاء الربط", "Device Unlinked");
    LanguageTexts::Text successMessage = say("أصبح هذا الجهاز مخولًا بإنشاء أذونات دفع بدون تلامس لهذه البطاقة.",
                              "This device is now authorized to create contactless payment authorizations for this card.",
                              "تم إيقاف الدفع بدون تلامس لهذه البطاقة على هذا الجهاز.",
                              "Contactless payment for this card on this device has been disabled.");
    // The pointer to member tells the shared helper which busy flag belongs to this flow, so
    // linking and tag writing can use the same code with different flags.
    co_await runContactlessFlow(&PrepaidCardsState::nfcActivating, std::move(step), std::move(errorTitle), std::move(successTitle),
                                std::move(successMessage));
}

// Order matters here: the card must be usable, then its data revealed, then the user asked to hold
// a tag near, and only then is nfcWriting raised. Cancelling at any of these points leaves the
// flag down and the tag unwritten.
QCoro::Task<void> PrepaidMultipayCardsScreen::writeCardToNfc(Json card)
{
    if (model.nfcWriting)
        co_return;
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    const bool ready = co_await contactlessCardReady(card, texts().text(QStringLiteral("يمكن حفظ البطاقة على وسم للبطاقات النشطة فقط."),
                                                                      QStringLiteral("Cards can only be saved to a tag when active.")));
    if (!self || !ready)
        co_return;
    // The payload further down is built from the card's data, so the reveal has to succeed before
    // the write is offered.
    const bool revealed = co_await ensureCardRevealed(card);
    if (!self || !revealed)
        co_return;
    const bool yes = co_await ask(texts().text(QStringLiteral("حفظ البطاقة على وسم"), QStringLiteral("Save Card to Tag")),
                                  texts().text(QStringLiteral("قرّب وسمًا فارغًا أو قابلًا للكتابة من الجهاز. لن يتم تخزين الرقم السري للبطاقة داخل الوسم."),
                                             QStringLiteral("Hold an empty or writable tag near the device. The card PIN will not be stored in the tag.")),
                                  texts().text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                  texts().text(QStringLiteral("بدء الكتابة"), QStringLiteral("Start Writing")));
    if (!self || !yes)
        co_return;
    model.nfcWriting = true;
    changed();
    // Named, not temporaries of the await: g++ 12 destroys those too early.
    LanguageTexts::Text errorTitle = [](const AppLocalizer& t) { return t.text(QStringLiteral("تعذر حفظ البطاقة"), QStringLiteral("Could Not Save Card")); };
    LanguageTexts::Text successTitle = [](const AppLocalizer& t) { return t.text(QStringLiteral("تم حفظ البطاقة"), QStringLiteral("Card Saved")); };
    LanguageTexts::Text successMessage = [](const AppLocalizer& t) {
        return t.text(QStringLiteral("تم حفظ بيانات البطاقة على الوسم بنجاح."), QStringLiteral("Card data has been saved to the tag successfully."));
    };
    // The write task is created in the argument list and starts at once, which is why the flag and
    // the repaint come before this call.
    co_await runContactlessFlow(&PrepaidCardsState::nfcWriting, Nfc::writeCard(PrepaidMultipayNfcPayload::fromCard(card)),
                                std::move(errorTitle), std::move(successTitle), std::move(successMessage));
}

// Returns the amount and card code, or nullopt when the dialog is cancelled, the screen is gone or
// the input is refused. In the last case the error has already been shown, so the caller needs no
// message of its own.
QCoro::Task<std::optional<PrepaidNfcPaymentInput>> PrepaidMultipayCardsScreen::showNfcPaymentInput()
{
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    auto* dialog = new AdminFormDialog(texts().text(QStringLiteral("الدفع بدون تلامس"), QStringLiteral("Contactless Payment")), {},
                                       texts().text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")),
                                       texts().text(QStringLiteral("تجهيز"), QStringLiteral("Prepare")), this);
    dialog->setObjectName(QStringLiteral("nfcPaymentDialog"));
    QLineEdit* amount = addPrepaidField(dialog->content(), dialog, texts().text(QStringLiteral("المبلغ"), QStringLiteral("Amount")),
                                        QStringLiteral("amountField"));
    amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QLineEdit* code = addPrepaidField(dialog->content(), dialog, texts().text(QStringLiteral("كود البطاقة"), QStringLiteral("Card Code")),
                                      QStringLiteral("codeField"));
    code->setEchoMode(QLineEdit::Password);
    code->setMaxLength(3);
    code->setInputMethodHints(Qt::ImhDigitsOnly);
    // Shared between this coroutine and the check callback, so the typed values can be read after
    // the dialog has finished without touching its line edits.
    auto typed = std::make_shared<std::pair<QString, QString>>();
    // This check only copies the fields and accepts everything. Validation follows after the
    // dialog closes, so wrong input ends the flow with an error and does not keep the form open,
    // unlike the amount page for direct payment.
    dialog->setCheck([amount, code, typed] {
        *typed = {amount->text().trimmed(), code->text().trimmed()};
        return true;
    });
    const bool yes = co_await runAdminFormDialog(this, dialog);
    if (!self || !yes)
        co_return std::nullopt;
    const PrepaidNfcPaymentInput input{typedAmount(typed->first), typed->second};
    // Written as a test for a positive amount, which zero, negative numbers and NaN all fail. An
    // amount of 25 with a code that isThreeDigitCode rejects is refused as well, since both parts
    // must hold.
    if (input.amount > 0 && isThreeDigitCode(input.code))
        co_return input;
    co_await showError(texts().text(QStringLiteral("بيانات غير مكتملة"), QStringLiteral("Incomplete Data")),
                       texts().text(QStringLiteral("أدخل مبلغًا صحيحًا وكود البطاقة من 3 أرقام."),
                                  QStringLiteral("Enter a valid amount and the 3-digit card code.")));
    co_return std::nullopt;
}

// Prepares a payment that another phone can read from this one. Online, the service issues the
// authorization and the device signs it; offline, the device builds one from its own data. Either
// way the result is published once, and the success title tells the user which of the two was
// made.
QCoro::Task<void> PrepaidMultipayCardsScreen::publishHcePaymentAuthorization(Json card)
{
    if (model.nfcPublishing)
        co_return;
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    const bool ready = co_await contactlessCardReady(card, texts().text(QStringLiteral("يمكن تجهيز الدفع بدون تلامس للبطاقات النشطة فقط."),
                                                                      QStringLiteral("Contactless payment can only be set up for active cards.")));
    if (!self || !ready)
        co_return;
    const std::optional<PrepaidNfcPaymentInput> input = co_await showNfcPaymentInput();
    if (!self || !input)
        co_return;
    const std::optional<MoneyRequestConfirmation> confirmation = co_await confirmed();
    if (!self || !confirmation)
        co_return;
    model.nfcPublishing = true;
    changed();
    // Own reference to the service, so the request can finish even if the screen and its api
    // member are destroyed during an await.
    const std::shared_ptr<ApiService> client = api;
    // C++ does not allow co_await inside a catch handler, so the exception is stored here and
    // reported after the try block has ended.
    std::exception_ptr failure;
    bool builtOffline = false;
    PrepaidMultipayNfcPaymentAuthorization authorization;
    try {
        const QString cardId = idOf(card);
        const QString deviceId = co_await DeviceIdentity::getOrCreateDeviceId();
        const QString version = co_await AppVersionService::currentVersion();
        // Last look at the screen inside the try block. What follows uses only locals, the copied
        // client and static services, so a payment that has begun is carried through even if the
        // screen closes.
        if (!self)
            co_return;
        bool built = false;
        if (ConnectivityService::instance().isOnline()) {
            std::exception_ptr onlineFailure;
            try {
                const Json answer = co_await client->preparePrepaidMultipayNfcPayment(cardId, input->amount, input->code, deviceId,
                                                                                  version, *confirmation);
                // A missing or malformed authorization becomes an empty object, so
                // signAuthorization still receives an object and there is no null pointer to
                // follow.
                const Json* given = objectAt(answer, "authorization");
                const Json payload = given ? *given : Json::object();
                authorization = co_await Nfc::signAuthorization(payload, cardId);
                // The binding follows the service's sequence.
                co_await Nfc::savePaymentBinding(cardId, textOf(payload, "cardRef"), deviceId, wholeOf(payload, "sequence"));
                // Set only after preparing, signing and saving the binding have all succeeded. A
                // failure in any of the three leaves it false, and the connection state then
                // decides between an error and the offline path.
                built = true;
            } catch (...) {
                onlineFailure = std::current_exception();
            }
            // Only a device that went offline meanwhile falls back to the offline authorization.
            if (onlineFailure && ConnectivityService::instance().isOnline())
                std::rethrow_exception(onlineFailure);
        }
        // Reached when the device was offline from the start or lost its connection during the
        // online attempt. For example, if the request fails and isOnline() is now false, nothing
        // is rethrown and the authorization is replaced as a whole. The card code and the
        // confirmation are not passed on this path.
        if (!built) {
            authorization = co_await Nfc::buildOfflinePaymentAuthorization(version, cardId, input->amount);
            builtOffline = true;
        }
        co_await Nfc::publishHcePaymentAuthorization(authorization);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    // Taken from whichever authorization was built last. After a failure it may hold no useful
    // time, but the string is used only in the success message.
    const QString until = formatDateTime(DateTime{authorization.expiresAt, false});
    // Named, not temporaries of the await: g++ 12 destroys those too early.
    LanguageTexts::Text errorTitle = [](const AppLocalizer& t) {
        return t.text(QStringLiteral("تعذر تجهيز دفع بدون وسم"), QStringLiteral("Could Not Prepare Tagless Payment"));
    };
    // Captures the offline flag by value, because the title may be resolved after this point in
    // whatever language is then shown.
    LanguageTexts::Text successTitle = [builtOffline](const AppLocalizer& t) {
        return builtOffline ? t.text(QStringLiteral("تم تجهيز دفع محفوظ محليًا"), QStringLiteral("Offline Payment Prepared"))
                            : t.text(QStringLiteral("تم تجهيز دفع بدون تلامس"), QStringLiteral("Contactless Payment Prepared"));
    };
    LanguageTexts::Text successMessage = [until](const AppLocalizer& t) {
        return t.text(QStringLiteral("قرّب هذا الهاتف من هاتف التاجر قبل ") + until + QStringLiteral(". يستخدم التاجر اختصار قبول الدفع بدون تلامس."),
                      QStringLiteral("Hold this phone near the merchant's phone before ") + until
                          + QStringLiteral(". The merchant uses the contactless payment acceptance shortcut."));
    };
    // Uses the finishing helper and not runContactlessFlow, since that one takes its texts
    // together with the step, while here the title and expiry are known only after the step has
    // run.
    co_await finishContactlessFlow(&PrepaidCardsState::nfcPublishing, failure, std::move(errorTitle), std::move(successTitle),
                                   std::move(successMessage));
}

// ---- The device's own link to a card ----------------------------------------------------------

QCoro::Task<void> PrepaidMultipayCardsScreen::registerThisNfcDevice(Json card, MoneyRequestConfirmation confirmation)
{
    LiveGuard self(this);
    // Keeps the service alive through the request even if the screen goes away meanwhile.
    const std::shared_ptr<ApiService> client = api;
    const QString cardId = idOf(card);
    // The key pair must exist before the request, because registration sends its public half.
    // Asking for an existing pair first means that repeating the registration does not call for a
    // new key each time.
    const PrepaidSigningKeyPair keys = co_await Nfc::getOrCreateSigningKeyPair(cardId);
    const QString deviceId = co_await DeviceIdentity::getOrCreateDeviceId();
    const QString deviceName = co_await LocalSecurityService::currentDeviceDisplayName();
    if (!self)
        co_return;
    // After this call the screen is no longer needed: the binding is saved from locals, so a
    // registration the service has accepted is also recorded on the device when the user has left
    // the screen.
    const Json answer = co_await client->registerPrepaidMultipayNfcDevice(cardId, deviceId, deviceName, keys.publicKey,
                                                                      QStringLiteral("ed25519"), confirmation);
    const Json* deviceValue = objectAt(answer, "device");
    const Json device = deviceValue ? *deviceValue : Json::object();
    // The reference is looked for at the top level first and then inside device. An answer with an
    // empty top-level cardRef and a device holding cardRef "R7" and lastSequence 4 saves the
    // binding as "R7" with 4.
    QString cardRef = textOf(answer, "cardRef");
    if (cardRef.isEmpty())
        cardRef = textOf(device, "cardRef");
    // With no reference in either place no binding is stored, and the registration still ends
    // without an error.
    if (!cardRef.isEmpty())
        co_await Nfc::savePaymentBinding(cardId, cardRef, deviceId, wholeOf(device, "lastSequence"));
}

QCoro::Task<void> PrepaidMultipayCardsScreen::unlinkThisNfcDevice(Json card, MoneyRequestConfirmation confirmation)
{
    LiveGuard self(this);
    const std::shared_ptr<ApiService> client = api;
    const QString cardId = idOf(card);
    const QString deviceId = co_await DeviceIdentity::getOrCreateDeviceId();
    if (!self)
        co_return;
    // The service is told first and the local key deleted only afterwards. If the request throws,
    // the key stays, so the device does not lose its key while the service still counts it as
    // linked.
    co_await client->revokePrepaidMultipayNfcDevice(cardId, deviceId, confirmation);
    co_await Nfc::deleteSigningKeyPair(cardId);
}

// ---- Direct payment -----------------------------------------------------------------------------

QCoro::Task<void> PrepaidMultipayCardsScreen::showCardForDirectPayment(Json card)
{
    LiveGuard self(this);
    // In the language shown when used: a step may end after a change of language.
    const auto texts = [this] { return loc(this); };
    const bool revealed = co_await ensureCardRevealed(card);
    if (!self || !revealed)
        co_return;
    // Refers to the local texts, which lives in this coroutine's frame and so survives the awaits.
    // Both reach the screen through this, so neither may be called once the guard has failed.
    const auto unavailableTitle = [&texts] { return texts().text(QStringLiteral("بيانات البطاقة غير متاحة"), QStringLiteral("Card Data Unavailable")); };
    // Revealing can succeed without yielding a full number. Stopping here spares the user from
    // entering an amount for a code that could not be built.
    if (prepaidResolvedRawCardNumber(card).isEmpty()) {
        co_await showError(unavailableTitle(),
                           texts().text(QStringLiteral("تعذر تحميل رقم البطاقة الكامل لهذه البطاقة حاليًا. حدّث الصفحة ثم حاول مرة أخرى."),
                                      QStringLiteral("Could not load the full card number for this card. Refresh the page and try again.")));
        co_return;
    }
    const std::optional<double> amount = co_await showDirectPaymentAmountDialog(realOf(card, "balance"));
    if (!self || !amount)
        co_return;
    QString payload;
    // Same pattern as in publishing: the error dialog must be awaited, which a catch handler does
    // not permit, so the exception is carried out of it.
    std::exception_ptr failure;
    try {
        payload = prepaidCardPaymentPayload(card, *amount);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        co_await showFailure(unavailableTitle(), failure);
        co_return;
    }

    auto* dialog = new AdminFormDialog(texts().text(QStringLiteral("بطاقة دفع مسبق جاهزة"), QStringLiteral("Prepaid Card Ready")), {},
                                       texts().text(QStringLiteral("تم"), QStringLiteral("Done")),
                                       texts().text(QStringLiteral("فحص كتاجر"), QStringLiteral("Scan as Merchant")), this);
    dialog->setObjectName(QStringLiteral("directPaymentReady"));
    dialog->setMaximumDialogWidth(520);
    dialog->setConfirmIcon("qr-scanner"_icon);
    // Only users who can accept payments see the scan button; for the others the dialog just shows
    // the code and closes.
    dialog->confirmButton()->setVisible(model.canAcceptPayments);
    auto* scrollArea = new QScrollArea(dialog);
    scrollArea->setWidgetResizable(true);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setMinimumHeight(420);
    // Created without a parent on purpose: setWidget below gives the scroll area ownership of it,
    // and with it of the labels and the code placed inside.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    // Whether the number is shown open is read from the model and not assumed, although the card
    // has passed the reveal step, so the face agrees with the rest of the screen.
    PrepaidCardFace::Content face{card, model.revealedCardIds.contains(idOf(card)), true, {}, {}};
    // There may be no signed-in user. Owner name and phone are then left empty and the card is
    // still drawn.
    const std::optional<SessionUser> user = AuthService::peekCurrentUser();
    face.ownerName = user ? UserDisplayName::fromMap(*user, QString()) : QString();
    face.issuerPhone = user ? PhoneNumberService::localDisplay(json::qtext(json::find(*user, "whatsapp"))) : QString();
    column->addWidget(new PrepaidCardFace(face, texts(), {}, dialog));
    QLabel* hint = AppTheme::label(texts().text(QStringLiteral("اعرض هذا الرمز للتاجر. المبلغ وتاريخ الانتهاء مرفقان تلقائيًا، والتاجر يدخل كود البطاقة الثلاثي فقط."),
                                              QStringLiteral("Show this code to the merchant. The amount and expiry are included automatically; the merchant only needs to enter the 3-digit card code.")),
                                   {13, 500, AppTheme::mutedText, 1.5}, content);
    hint->setWordWrap(true);
    hint->setAlignment(Qt::AlignCenter);
    column->addWidget(hint);
    QLabel* due = AppTheme::label(texts().text(QStringLiteral("المبلغ المطلوب دفعه"), QStringLiteral("Amount to Pay")) + QStringLiteral(": ")
                                      + CurrencyFormatter::ils(*amount),
                                  {16, 800, AppTheme::ink, 0}, content);
    due->setObjectName(QStringLiteral("amountToPay"));
    due->setAlignment(Qt::AlignCenter);
    due->setTextInteractionFlags(Qt::TextSelectableByMouse);
    column->addWidget(due);
    auto* qr = new QrCodeView(payload, 220, content);
    qr->setObjectName(QStringLiteral("paymentQr"));
    column->addWidget(qr, 0, Qt::AlignHCenter);
    scrollArea->setWidget(content);
    dialog->content()->addWidget(scrollArea);
    const bool scan = co_await runAdminFormDialog(this, dialog);
    // The permission is tested again because the model may have changed while the dialog was open.
    // The scanner receives the same payload that the QR code shows.
    if (self && scan && model.canAcceptPayments)
        openUnifiedScanner(payload);
}

// Asks for an amount up to the given balance and returns it, or nullopt on cancel or when the
// screen is gone. The limit is the balance passed at the start; it is not read again while the
// page is open.
QCoro::Task<std::optional<double>> PrepaidMultipayCardsScreen::showDirectPaymentAmountDialog(double balance)
{
    LiveGuard self(this);
    using Texts = const AppLocalizer&;
    // Texts are given as functions of the localizer, so the open page can be worded again when the
    // language changes. Plain strings would stay in the language it was opened in.
    auto* page = new PrepaidFormPage([](Texts t) { return t.text(QStringLiteral("تحديد مبلغ الدفع"), QStringLiteral("Set Payment Amount")); },
                                     [](Texts t) { return t.text(QStringLiteral("إلغاء"), QStringLiteral("Cancel")); },
                                     [](Texts t) { return t.text(QStringLiteral("متابعة"), QStringLiteral("Continue")); }, this);
    page->setObjectName(QStringLiteral("directPaymentAmountPage"));
    page->confirmButton()->setButtonIcon("check"_icon);
    // This label and the one for the balance note start empty and get their wording from the
    // addTexts callback.
    QLabel* explanation = AppTheme::label(QString(), {14, 500, AppTheme::mutedText, 1.5}, page);
    explanation->setWordWrap(true);
    page->content()->addWidget(explanation);
    QLineEdit* field = page->addField([](Texts t) { return t.text(QStringLiteral("المبلغ المطلوب"), QStringLiteral("Required Amount")); },
                                      QStringLiteral("amountField"));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QLabel* verified = AppTheme::label(QString(), {12, 500, AppTheme::hint, 0}, page);
    page->content()->addWidget(verified);
    QLabel* error = AppTheme::label({}, {12, 700, AppTheme::danger, 0}, page);
    error->setObjectName(QStringLiteral("amountError"));
    error->hide();
    page->content()->addWidget(error);
    // textEdited fires for the user's typing only, not for setText. With the label as context
    // object, the connection ends when the label is destroyed.
    QObject::connect(field, &QLineEdit::textEdited, error, [error] { error->hide(); });
    // The refusal shown, kept to be given again in a new language.
    auto refusal = std::make_shared<PrepaidFormPage::Text>();
    page->addTexts([explanation, verified, error, refusal](Texts t) {
        explanation->setText(t.text(QStringLiteral("أدخل المبلغ المطلوب دفعه. سيظهر للتاجر جاهزًا، ولن يحتاج إلا إلى كود البطاقة الثلاثي."),
                                    QStringLiteral("Enter the amount to pay. It will appear ready for the merchant who only needs the 3-digit card code.")));
        verified->setText(t.text(QStringLiteral("سيتم التحقق من الرصيد قبل إنشاء الطلب."),
                                 QStringLiteral("Balance will be verified before creating the request.")));
        // Empty until the first refusal. The test is needed because calling an empty function
        // would throw.
        if (*refusal)
            error->setText((*refusal)(t));
    });
    // Holds the accepted amount outside the page. It is filled just before the check returns true,
    // so the code after the await need not parse the field again.
    auto chosen = std::make_shared<std::optional<double>>();
    page->setCheck([field, error, chosen, balance, refusal] {
        const double amount = typedAmount(field->text());
        // The negated form also catches NaN, which a test for zero or less would let through. With
        // a balance of 50, an entry of 50 is accepted, 50.01 is refused as above the balance and 0
        // as not valid. With a balance of 0 every amount is refused.
        if (!(amount > 0) || amount > balance) {
            if (amount > 0)
                *refusal = [](Texts t) { return t.text(QStringLiteral("المبلغ أكبر من الرصيد المتاح."), QStringLiteral("Amount exceeds available balance.")); };
            else
                *refusal = [](Texts t) { return t.text(QStringLiteral("أدخل مبلغًا صحيحًا."), QStringLiteral("Enter a valid amount.")); };
            // Resolved through the label's current language at the moment of refusal. Returning
            // false afterwards refuses the entry and leaves chosen unset.
            error->setText((*refusal)(loc(error)));
            error->show();
            return false;
        }
        *chosen = amount;
        return true;
    });
    const bool accepted = co_await PrepaidFormPage::run(page);
    if (!self || !accepted)
        co_return std::nullopt;
    co_return std::optional<double>(*chosen);
}

} // namespace pelvora

/*
 * Drives the scan screen through its payment paths: prepaid cards that are typed, scanned or read
 * by NFC, temporary transfer codes, and contactless payments sent at once or queued. A test signs
 * in, sets the fake server's answers, opens the screen and then checks requests, alerts, stored
 * data and the user's balance. Dialogs are answered by handlers that must be registered before the
 * action that opens them. Requests add up during a test, so later counts include earlier steps.
 * Opening the screen also starts work by itself, such as filling the slot pool and syncing queued
 * payments, so stored data is prepared before or after opening on purpose.
 */
#include "scan_screen_fixture.h"

#include "app/api/currency_formatter.h"
#include "app/core/app_localizer.h"

#include <memory>
#include <utility>
#include "app/cards/scan/prepaid_multipay_nfc_queue_service.h"
#include "app/cards/scan/scan_payment_views.h"
#include "app/core/widgets/qr_code_view.h"
#include "tests/support/biometrics.h"

#include <QLineEdit>
#include <QPainter>
#include <ZXing/ReadBarcode.h>

namespace {

const QString kPrepaid = QStringLiteral("9012345678901234");

Json prepaidMerchant(Json extra = Json::object())
{
    Json permissions{{"canScanCards", true}, {"canAcceptPrepaidMultipayPayments", true}, {"canUsePrepaidMultipayNfc", true},
                     {"canTransfer", true}};
    // The extras are written last, so they can switch off one of the permissions above as well as
    // add one.
    for (auto& [key, value] : extra.items())
        permissions[key] = value;
    return merchant(std::move(permissions));
}

platform::NdefRecord paymentRecord(const std::string& signedPayload)
{
    // The signed payload travels as a string inside the record, not as nested JSON, so its exact
    // text can reach the server unchanged. The signature is the same for any payload: these tests
    // cover its transport, not its verification.
    const Json record{{"version", 1}, {"type", "prepaid_multipay_nfc_signed_payment"}, {"signedPayload", signedPayload},
                      {"signature", "c2ln"}};
    return {platform::NdefRecord::Media, PrepaidMultipayNfcService::paymentMimeType.toLatin1(), {}, json::compactBytes(record)};
}

// The text of the QR code in `image`, read by ZXing.
QString decodeQr(const QImage& image)
{
    // A quiet zone around the symbol, which the view leaves to its frame.
    QImage framed(image.width() + 40, image.height() + 40, QImage::Format_Grayscale8);
    // A new QImage holds uninitialised pixels, so without this fill the margin could be noise that
    // hides the symbol.
    framed.fill(Qt::white);
    QPainter painter(&framed);
    painter.drawImage(20, 20, image);
    // Painting has to be finished before the pixels are read through constBits.
    painter.end();
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::QRCode);
    // The row stride is passed because QImage pads rows to four bytes: a width of 250 has rows of
    // 252 bytes. The view only points at the pixels, so framed must live until the read returns.
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(framed.constBits(), framed.width(), framed.height(), ZXing::ImageFormat::Lum, int(framed.bytesPerLine())),
        hints);
    // An unreadable symbol gives an empty string, so a comparison with the expected text fails
    // without a separate error path.
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

// Adds the payment steps the tests share. The helpers that answer dialogs only register a handler
// and return at once, so they come before the call that opens the dialog.
class ScanPaymentFlowsTest : public ScanCardScreenTest {
protected:
    void SetUp() override
    {
        ScanCardScreenTest::SetUp();
        // Opening the screen asks for transfer slots by itself. An empty list keeps the pool as
        // the test left it, unless the test registers another answer.
        server->on("POST", "/wallet/temporary-transfer-code/prefetch", FakeResponse::json(Json{{"slots", Json::array()}}));
    }

    // The sender's confirmation passes by biometrics.
    void confirmByBiometrics()
    {
        test::turnOnBiometrics(fakes);
    }

    // One unexpired slot in user u1's pool; the pool's storage key.
    QString seedOneSlot(Json id)
    {
        // The pool is stored per user, under the prefix followed by the user's id.
        const QString key = OfflineTransferCodeService::keyPrefix + QStringLiteral("u1");
        // This writes straight to storage, so it has to run before the screen is opened for the
        // slot to be counted on loading. The id is taken as given, which lets tests seed it as a
        // number or as text.
        fakes.secureStorage->entries[key] = QString::fromStdString(json::compact(Json::array(
            {Json{{"id", std::move(id)}, {"publicToken", "tok"}, {"signingSecret", "s"}, {"expiresAt", "2025-06-01T13:00:00Z"}}})));
        return key;
    }

    // The approval dialog answered with `code`.
    void approveWith(const QString& code)
    {
        // The code is captured by value because the handler runs after this method has returned.
        when(QStringLiteral("prepaidApprovalDialog"), [code](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("prepaidCodeField"))->setText(code);
            click(dialog, "approveButton");
        });
    }

    void answerAmount(const char* dialogName, const char* fieldName, const QString& amount)
    {
        // The field name is captured as a bare pointer and read when the dialog opens, so callers
        // must pass a string literal. The amount is copied.
        when(QLatin1String(dialogName), [fieldName, amount](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QLatin1String(fieldName))->setText(amount);
            click(dialog, "continueButton");
        });
    }

    QList<FakeRequest> payments() const { return server->requestsTo("POST", QStringLiteral("/prepaid-multipay-cards/payments")); }

    // Reads the tag the fake NFC will present once the session polls.
    void readTag(ScanCardScreen* screen, const platform::NdefMessage& message)
    {
        auto tag = std::make_shared<test::FakeNfcTag>();
        tag->current = message;
        // The read finishes only after a tag is found, so it is started here and awaited at the
        // end. The tag is presented once the session runs, since before that nothing is listening
        // for it.
        QCoro::Task<void> read = screen->readNfcFromUnifiedScanner();
        // A failed assertion leaves only this helper; the calling test continues with its next
        // line.
        ASSERT_TRUE(waitFor([this] { return fakes.nfc->sessionRunning(); }));
        fakes.nfc->discover(tag);
        await(std::move(read));
    }
};

} // namespace

// ---- Prepaid card payments ----

TEST_F(ScanPaymentFlowsTest, TypedPrepaidPayloadPaysWithItsBodyInOrder)
{
    signIn(prepaidMerchant());
    // The merchant balance in this answer is what the screen should show as the user's balance
    // afterwards, 140.
    server->on("POST", "/prepaid-multipay-cards/payments",
               FakeResponse::json(Json{{"merchantBalance", 140}, {"payment", {{"remainingCardBalance", 10}}}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    const QString payload = QStringLiteral(R"({"type":"prepaid_card","cardNumber":"9012345678901234","amount":40,"expiryMonth":7,"expiryYear":2029})");

    // Refused locally first, in the checks' order: nothing is sent.
    for (const QString& code : {QStringLiteral("12"), QStringLiteral("1a3")}) {
        // "12" is too short, while "1a3" has the right length but contains a letter, so both
        // length and digits are covered.
        approveWith(code);
        type(screen, payload);
        await(screen->search());
        EXPECT_EQ(alerts().last().title, QStringLiteral("Incomplete data"));
        EXPECT_EQ(alerts().last().message, QStringLiteral("Enter the payment amount and the 3-digit verification code."));
    }
    approveWith(QStringLiteral("123"));
    // The code is valid this time, so the check gets as far as the expiry. A month without a year
    // is refused as incomplete.
    type(screen, QStringLiteral(R"({"type":"prepaid_card","cardNumber":"9012345678901234","amount":40,"expiryMonth":7})"));
    await(screen->search());
    EXPECT_EQ(alerts().last().title, QStringLiteral("Incomplete card data"));
    EXPECT_TRUE(payments().isEmpty());

    approveWith(QStringLiteral("123"));
    type(screen, payload);
    await(screen->search());
    ASSERT_EQ(payments().size(), 1);
    const Json body = payments()[0].json();
    QStringList keys;
    for (const auto& [key, value] : body.items())
        keys.append(QString::fromStdString(key));
    // The list is compared in order, so moving a field in the request body fails here as well as
    // dropping one.
    EXPECT_EQ(keys, (QStringList{"cardNumber", "amount", "expiryMonth", "expiryYear", "securityCode", "idempotencyKey"}));
    EXPECT_EQ(body["cardNumber"], kPrepaid.toStdString());
    EXPECT_EQ(body["amount"], 40);
    // Month and year are sent as two-digit text: 7 becomes "07" and 2029 becomes "29".
    EXPECT_EQ(body["expiryMonth"], "07");
    EXPECT_EQ(body["expiryYear"], "29");
    EXPECT_EQ(body["securityCode"], "123");
    EXPECT_TRUE(QString::fromStdString(body["idempotencyKey"].get<std::string>()).startsWith(QStringLiteral("scan-prepaid:")));
    EXPECT_FALSE(server->requestsTo("GET", "/cards/" + kPrepaid).size()) << "a payload never reaches the card lookup";
    EXPECT_EQ((*screen->userMap())["balance"], 140);

    // A printed number the lookup does not know: the amount is asked, no expiry is sent.
    server->onPrefix("GET", "/cards/", FakeResponse::json(Json{{"message", "not found"}}, 404));
    answerAmount("prepaidAmountDialog", "prepaidAmountField", QStringLiteral("15"));
    QString shownExpiry;
    // The handler writes to a local variable by reference, which works because the search that
    // opens the dialog is awaited in this scope.
    when(QStringLiteral("prepaidApprovalDialog"), [&shownExpiry](QDialog* dialog) {
        shownExpiry = labelText(dialog, "prepaidExpiryValue");
        test::saveScreenshot(dialog, QStringLiteral("scan_prepaid_approval_en"));
        dialog->findChild<QLineEdit*>(QStringLiteral("prepaidCodeField"))->setText(QStringLiteral("321"));
        click(dialog, "approveButton");
    });
    type(screen, QStringLiteral("9012 3456 7890 1234"));
    await(screen->search());
    ASSERT_EQ(payments().size(), 2);
    EXPECT_EQ(shownExpiry, QStringLiteral("Not set"));
    EXPECT_EQ(payments()[1].json()["amount"], 15.0);
    // A missing expiry is still sent, as an empty string, while the dialog shows it as "Not set".
    EXPECT_EQ(payments()[1].json()["expiryMonth"], "");
    EXPECT_NE(payments()[1].json()["idempotencyKey"], body["idempotencyKey"]) << "a new key for every request";
}

// While its request is held, a typed payment shows it is working; a second press, on the button or
// with Enter, opens nothing and sends nothing. Once answered the search is offered again.
TEST_F(ScanPaymentFlowsTest, APaymentInFlightShowsItIsWorkingAndIsNotSentTwice)
{
    signIn(prepaidMerchant());
    const QString payload = QStringLiteral(R"({"type":"prepaid_card","cardNumber":"9012345678901234","amount":40})");
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        test::setInterfaceLanguage(host.get(), QLatin1String(language));
        // The answer is held back until deliver() is called, which keeps the payment in flight for
        // as long as the checks below need.
        HeldAnswer held(FakeResponse::json(Json{{"merchantBalance", 140}}));
        server->on("POST", "/prepaid-multipay-cards/payments", held.handler());
        // Requests from the first language are still recorded in the second pass, so the check at
        // the end compares with this count, not with 1.
        const qsizetype sent = payments().size();
        ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
        ASSERT_TRUE(screen);
        // The search button and the code field belong to manual entry, which has to be opened
        // before they can be visible.
        button(screen, "scan-toggle-manual-entry")->click();
        ScanButton* search = button(screen, "scanSearchButton");
        auto* field = screen->findChild<QLineEdit*>(QStringLiteral("scanCodeField"));
        ASSERT_TRUE(search && field);
        drainEvents();
        ASSERT_TRUE(search->isVisible() && search->isEnabled());

        approveWith(QStringLiteral("123"));
        type(screen, payload);
        // The button is clicked instead of awaiting search(), because that call could not finish
        // while the answer is held.
        search->click();
        ASSERT_TRUE(waitFor([&] { return held.arrived(); }));
        drainEvents();
        EXPECT_TRUE(screen->isPrepaidPaymentInFlight());
        EXPECT_TRUE(search->isBusy());
        EXPECT_FALSE(search->isEnabled());
        test::saveScreenshot(host.get(), QStringLiteral("scan_prepaid_payment_in_flight_") + QLatin1String(language));

        const auto approvals = [this] {
            return std::count_if(dialogs.cbegin(), dialogs.cend(),
                                 [](const SeenDialog& d) { return d.name == QLatin1String("prepaidApprovalDialog"); });
        };
        const auto approvalsBefore = approvals();
        // If a second approval did open, this handler would answer it, so the failure would show
        // up in the counts and not as a blocked dialog.
        approveWith(QStringLiteral("123"));
        search->click();
        QTest::keyClick(field, Qt::Key_Return);
        // Calling search() directly goes past the disabled button, so the method itself must
        // refuse while a payment is in flight. If it waited for the held answer, this await could
        // not finish.
        await(screen->search());
        drainEvents();
        EXPECT_EQ(approvals(), approvalsBefore) << "no second approval opened";
        // No second approval opened, so its handler is still registered. It is removed so that it
        // cannot answer a dialog in the next pass.
        steps.erase(QStringLiteral("prepaidApprovalDialog"));

        ASSERT_TRUE(held.deliver(QStringLiteral("/prepaid-multipay-cards/payments")));
        ASSERT_TRUE(waitFor([screen] { return !screen->isPrepaidPaymentInFlight(); }));
        EXPECT_EQ(payments().size(), sent + 1) << "two presses, one request";
        EXPECT_FALSE(search->isBusy());
        EXPECT_TRUE(search->isEnabled());
    }
}

// The order matters because a later step would also accept the input of an earlier one as plain
// text to look up. The request checks show which step took each code.
TEST_F(ScanPaymentFlowsTest, ScannerResolverTriesPrepaidThenTransferThenTheLookup)
{
    signIn(prepaidMerchant());
    server->on("POST", "/prepaid-multipay-cards/payments", FakeResponse::json(Json{{"merchantBalance", 90}}));
    server->on("POST", "/wallet/temporary-transfer-code/redeem",
               FakeResponse::json(Json{{"balance", 150}, {"senderUsername", "sara"}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));

    const BarcodeScannerDialogAnswer prepaid =
        await(screen->resolveScannerDialogResult(QStringLiteral(R"({"rawCardNumber":"9012345678901234","amount":12.5})")));
    // A raw card number with an amount is enough to be taken as a prepaid card, without a type
    // field. Nothing is paid yet: the payment runs when the primary action is called.
    ASSERT_TRUE(prepaid && prepaid->onPrimaryAction);
    EXPECT_EQ(prepaid->primaryActionLabel, QStringLiteral("Approve payment"));
    approveWith(QStringLiteral("555"));
    const BarcodeScannerDialogAnswer paid = await(prepaid->onPrimaryAction());
    ASSERT_TRUE(paid);
    EXPECT_EQ(paid->color, QColor(0x16, 0xA3, 0x4A));
    // content builds a new widget on each call. No dialog takes this one over, so it is deleted
    // below.
    auto* content = paid->content(screen);
    EXPECT_FALSE(content->findChild<QWidget*>(QStringLiteral("prepaidRemaining"))) << "no payment in the answer";
    delete content;

    const QString transfer = QStringLiteral(
        R"({"type": "pelvera_temp_transfer", "amount": 25, "netAmount": 24, "senderUsername": "", "expiresAt": "2025-06-01T12:01:00Z"})");
    const BarcodeScannerDialogAnswer preview = await(screen->resolveScannerDialogResult(transfer));
    ASSERT_TRUE(preview);
    EXPECT_EQ(preview->title, QStringLiteral("Temporary transfer code"));
    ASSERT_EQ(preview->items.size(), 4);
    // An empty sender name is shown as "User" in the preview. After redemption the name comes from
    // the server's answer, "sara".
    EXPECT_EQ(preview->items[2].value, QStringLiteral("User"));
    // The code expires at 12:01:00 and the clock stands at 12:00:00, so the shown time is 60
    // seconds ahead.
    EXPECT_EQ(preview->items[3].value, transferDateText(Clock::now() + 60s));
    for (const FakeRequest& request : server->requests())
        EXPECT_FALSE(request.path.startsWith(QStringLiteral("/cards"))) << "no lookup for a transfer code";

    const BarcodeScannerDialogAnswer received = await(preview->onPrimaryAction());
    ASSERT_TRUE(received);
    EXPECT_EQ(received->title, QStringLiteral("Received successfully"));
    EXPECT_EQ(received->items[0].value, CurrencyFormatter::ils(25)) << "the code's own amounts without an answer's";
    EXPECT_EQ(received->items[1].value, CurrencyFormatter::ils(24));
    EXPECT_EQ(received->items[2].value, QStringLiteral("sara"));
    const Json redeemBody = server->requestsTo("POST", QStringLiteral("/wallet/temporary-transfer-code/redeem"))[0].json();
    // The scanned text had spaces after its colons and commas. The code is sent as compact JSON,
    // with its key order and the empty sender name kept.
    EXPECT_EQ(redeemBody["payload"],
              R"({"type":"pelvera_temp_transfer","amount":25,"netAmount":24,"senderUsername":"","expiresAt":"2025-06-01T12:01:00Z"})");
    EXPECT_EQ((*screen->userMap())["balance"], 150);

    // The sender's own code, and a code with a text amount (which goes to the lookup).
    const BarcodeScannerDialogAnswer own =
        await(screen->resolveScannerDialogResult(QStringLiteral(R"({"type":"temporary_transfer_code","senderId":"u1"})")));
    // The sender id u1 is the signed-in user, so the code is refused before any request, and no
    // action is offered.
    ASSERT_TRUE(own);
    EXPECT_EQ(own->title, QStringLiteral("Code Invalid for This Account"));
    EXPECT_FALSE(own->onPrimaryAction);
    server->onPrefix("GET", "/cards/", FakeResponse::json(Json{{"message", "not found"}}, 404));
    await(screen->resolveScannerDialogResult(QStringLiteral(R"({"type":"pelvera_temp_transfer","amount":"25"})")));
    // The count is still 1 from the redemption above, so neither of these two codes was redeemed.
    EXPECT_EQ(server->requestsTo("POST", QStringLiteral("/wallet/temporary-transfer-code/redeem")).size(), 1);
}

TEST_F(ScanPaymentFlowsTest, OfflineScreenRefusesPrepaidCards)
{
    // The user may accept prepaid payments, so the refusal below comes from the offline screen and
    // not from a missing permission.
    signIn(merchant({{"canScanCards", true}, {"canOfflineCardScan", true}, {"canAcceptPrepaidMultipayPayments", true}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
    // The parse result is dereferenced unchecked, which relies on the 16 digits being accepted as
    // a plain card number.
    const BarcodeScannerDialogResult result = screen->resolvePrepaidMultipayDialogResult(
        *PrepaidMultipayScanPayload::tryParsePlainCardNumber(kPrepaid));
    EXPECT_EQ(result.title, QStringLiteral("Prepaid card"));
    EXPECT_EQ(result.message, QStringLiteral("Redeeming prepaid cards requires a live internet connection."));
    EXPECT_FALSE(result.onPrimaryAction);
}

// ---- Temporary transfer codes ----

TEST_F(ScanPaymentFlowsTest, CreatorConfirmsSendsAndCountsTheCodeDown)
{
    signIn(prepaidMerchant());
    // The creator asks the sender to confirm before sending, so biometrics must be on by then. The
    // method used shows up in the request as localAuthMethod.
    confirmByBiometrics();
    server->on("POST", "/wallet/temporary-transfer-code",
               FakeResponse::json(Json{{"qrPayload", "QR-ONLINE-1"}, {"amount", 25}, {"feeAmount", 1}, {"netAmount", 24},
                                       {"expiresAt", "2025-06-01T12:01:00Z"}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    ASSERT_TRUE(screen->canCreateTemporaryTransferCode());

    // Nothing that reads as an amount above zero goes on, and nothing is said.
    for (const char* typed : {"0", "-3", "abc"}) {
        answerAmount("transferAmountDialog", "transferAmountField", QString::fromLatin1(typed));
        await(screen->showTemporaryTransferCreator());
    }
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_TRUE(server->requestsTo("POST", QStringLiteral("/wallet/temporary-transfer-code")).isEmpty());

    // The spaces around the number check that the input is trimmed; the request below carries
    // 25.0.
    answerAmount("transferAmountDialog", "transferAmountField", QStringLiteral(" 25 "));
    // A QPointer becomes null when its dialog is destroyed, which is how the test sees the dialog
    // close by itself.
    QPointer<QDialog> shown;
    QString countdown;
    // This handler presses nothing, so the dialog stays open and its countdown can be watched.
    when(QStringLiteral("temporaryTransferCodeDialog"), [&](QDialog* dialog) {
        shown = dialog;
        countdown = labelText(dialog, "transferCountdown");
        test::saveScreenshot(dialog, QStringLiteral("scan_transfer_code_en"));
    });
    // The creator ends only when its dialog closes, so it is kept as a running task while the
    // clock is moved.
    QCoro::Task<void> creator = screen->showTemporaryTransferCreator();
    ASSERT_TRUE(waitFor([&] { return !shown.isNull(); }));
    // The server's expiry of 12:01:00 less the clock's 12:00:00 leaves one minute.
    EXPECT_EQ(countdown, QStringLiteral("Countdown: 01:00"));
    const Json body = server->requestsTo("POST", QStringLiteral("/wallet/temporary-transfer-code"))[0].json();
    EXPECT_EQ(json::compact(body), R"({"amount":25.0,"localAuthMethod":"biometric"})");
    // After 59 of the 60 seconds the dialog must still be open with one second left. The next
    // second brings it to zero and ends the creator.
    Clock::advance(59s);
    drainEvents();
    ASSERT_TRUE(shown);
    EXPECT_EQ(labelText(shown, "transferCountdown"), QStringLiteral("Countdown: 00:01"));
    Clock::advance(1s);
    await(std::move(creator));
    EXPECT_TRUE(waitFor([&] { return shown.isNull(); })) << "closed by itself at zero";

    // An expired code shows 00:00 and closes at the first tick.
    TemporaryTransferPayload expired;
    expired.qrText = QStringLiteral("QR-OLD");
    // Five seconds past expiry would be negative time, and the countdown stops at 00:00 instead.
    expired.expiry = Clock::now() - 5s;
    when(QStringLiteral("temporaryTransferCodeDialog"), [&](QDialog* dialog) {
        shown = dialog;
        countdown = labelText(dialog, "transferCountdown");
    });
    QCoro::Task<void> stale = showTemporaryTransferCodeDialog(screen, expired);
    ASSERT_TRUE(waitFor([&] { return !shown.isNull(); }));
    EXPECT_EQ(countdown, QStringLiteral("Countdown: 00:00"));
    Clock::advance(1s);
    await(std::move(stale));

    // Asked for by the route: the creator opens by itself once the screen has loaded.
    bool asked = false;
    when(QStringLiteral("transferAmountDialog"), [&asked](QDialog* dialog) {
        asked = true;
        // Rejecting the amount dialog ends the creator that the route started, without a request
        // for a code.
        dialog->reject();
    });
    open(QStringLiteral("/scan-card"), {{"openTemporaryTransferCreator", true}});
    EXPECT_TRUE(waitFor([&asked] { return asked; }));
}

TEST_F(ScanPaymentFlowsTest, OfflineCreatorSignsFromThePoolOrSaysNoneIsReady)
{
    signIn(prepaidMerchant());
    confirmByBiometrics();
    const QString poolKey = seedOneSlot(41);
    test::setInterfaceLanguage(host.get(), QStringLiteral("ar"));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    EXPECT_EQ(screen->offlineTransferSlotCount(), 1);
    // The device goes offline only after the screen has loaded the pool, so the creator has to
    // sign with the stored slot instead of asking the server.
    goOffline();
    ASSERT_TRUE(screen->canCreateTemporaryTransferCode());

    answerAmount("transferAmountDialog", "transferAmountField", QStringLiteral("25"));
    QString shownQr;
    QString decodedQr;
    when(QStringLiteral("temporaryTransferCodeDialog"), [&](QDialog* dialog) {
        auto* view = dialog->findChild<QrCodeView*>();
        shownQr = view->text();
        // The widget is rendered and decoded again, which tests the drawn symbol itself and not
        // just the text it was given.
        decodedQr = decodeQr(view->grab().toImage());
        test::saveScreenshot(dialog, QStringLiteral("scan_transfer_code_offline_ar"));
        click(dialog, "closeButton");
    });
    await(screen->showTemporaryTransferCreator());
    const auto qr = json::parse(shownQr.toStdString());
    ASSERT_TRUE(qr);
    EXPECT_EQ(decodedQr, shownQr) << "the drawn QR reads back as its text";
    // The offline code has its own type, different from the one used for codes created online.
    EXPECT_EQ((*qr)["type"], "pelvera_temp_transfer_offline");
    // The slot id was stored as the number 41 and is written into the code as text.
    EXPECT_EQ((*qr)["slotId"], "41");
    EXPECT_EQ((*qr)["senderUsername"], "shop1");
    // Taking the last slot removes the whole storage entry; no empty list is left under the key.
    EXPECT_FALSE(fakes.secureStorage->entries.contains(poolKey)) << "the slot is used up";
    EXPECT_EQ(screen->offlineTransferSlotCount(), 0);

    // No slot left: the creator itself says so.
    await(screen->showTemporaryTransferCreator());
    EXPECT_EQ(alerts().last().message, loc(screen).tr(QStringLiteral("screens_scan_card_screen.197")));
}

TEST_F(ScanPaymentFlowsTest, TopUpFillsAnEmptyPoolWithOneRequest)
{
    signIn(prepaidMerchant());
    Json fetched = Json::array();
    // The slots are listed with the latest expiry first: id 5 expires on 6 June and id 1 on 2
    // June. Storing them as received would put id 5 first, so the check on the first entry proves
    // the sorting.
    for (int i = 5; i >= 1; --i)
        fetched.push_back(Json{{"id", i}, {"publicToken", "t"}, {"signingSecret", "s"},
                               {"expiresAt", "2025-06-0" + std::to_string(1 + i) + "T00:00:00Z"}});
    server->on("POST", "/wallet/temporary-transfer-code/prefetch", FakeResponse::json(Json{{"slots", fetched}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    // Nothing here calls the top-up; opening the screen starts it, so the test waits for the pool
    // to fill.
    ASSERT_TRUE(waitFor([screen] { return screen->offlineTransferSlotCount() == 5; }));
    const QList<FakeRequest> prefetches = server->requestsTo("POST", QStringLiteral("/wallet/temporary-transfer-code/prefetch"));
    ASSERT_EQ(prefetches.size(), 1);
    // The pool was empty, so the request asks for all 5 slots that fill it.
    EXPECT_EQ(prefetches[0].json()["count"], 5);
    const auto stored = json::parse(fakes.secureStorage->entries.value(OfflineTransferCodeService::keyPrefix + QStringLiteral("u1")).toStdString());
    ASSERT_TRUE(stored && stored->size() == 5);
    EXPECT_EQ((*stored)[0]["id"], 1) << "sorted by expiry";

    // Full: no request.
    await(screen->ensureOfflineTemporaryTransferSlots());
    EXPECT_EQ(server->requestsTo("POST", QStringLiteral("/wallet/temporary-transfer-code/prefetch")).size(), 1);
}

// ---- Contactless ----

TEST_F(ScanPaymentFlowsTest, ContactlessPaymentsOnlineOfflineAndRefused)
{
    signIn(prepaidMerchant());
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    // The permit expires 30 seconds after the test's noon, and its amount is text, not a number.
    const std::string valid = R"({"amount":"15","expiresAt":"2025-06-01T12:00:30Z"})";

    server->on("POST", "/prepaid-multipay-cards/nfc/payments",
               FakeResponse::json(Json{{"status", "approved"}, {"merchantBalance", 120}}));
    readTag(screen, {{paymentRecord(valid)}});
    EXPECT_EQ(alerts().last().title, QStringLiteral("Contactless Payment Accepted"));
    EXPECT_EQ((*screen->userMap())["balance"], 120);
    const Json sent = server->requestsTo("POST", QStringLiteral("/prepaid-multipay-cards/nfc/payments"))[0].json();
    EXPECT_EQ(sent["signedPayload"], valid);
    // This flag marks payments accepted without a connection and sent later, so a live payment
    // must not carry it.
    EXPECT_FALSE(sent.contains("offlineAccepted"));

    // The refusal arrives in a successful response, so the status in the body decides the outcome.
    // The server's own message is shown.
    server->on("POST", "/prepaid-multipay-cards/nfc/payments",
               FakeResponse::json(Json{{"status", "declined"}, {"message", "Card frozen"}}));
    readTag(screen, {{paymentRecord(valid)}});
    EXPECT_EQ(alerts().last().title, QStringLiteral("Failed to Read Contactless Payment"));
    EXPECT_EQ(alerts().last().message, QStringLiteral("Card frozen"));

    // A payload without an expiry time is refused with the same message as an expired permit.
    readTag(screen, {{paymentRecord(R"({"amount":"15"})")}});
    EXPECT_EQ(alerts().last().message, QStringLiteral("انتهت صلاحية إذن الدفع بدون تلامس. اطلب من المشتري إنشاء إذن جديد."));

    // Offline device: queued with its key, the device id and two UTC times.
    goOffline();
    // This is the same payload that was sent online above. Without a connection it is saved
    // instead of failing.
    readTag(screen, {{paymentRecord(valid)}});
    EXPECT_EQ(alerts().last().title, QStringLiteral("Payment Saved"));
    const QList<Json> queued = await(PrepaidMultipayNfcQueueService::getPending(QStringLiteral("u1")));
    ASSERT_EQ(queued.size(), 1);
    QStringList keys;
    for (const auto& [key, value] : queued[0].items())
        keys.append(QString::fromStdString(key));
    EXPECT_EQ(keys, (QStringList{"signedPayload", "signature", "idempotencyKey", "merchantDeviceId", "amount", "acceptedAt", "queuedAt"}));
    // The amount "15" from the payload is queued as a number.
    EXPECT_EQ(queued[0]["amount"], 15.0);
    EXPECT_TRUE(QString::fromStdString(queued[0]["idempotencyKey"]).startsWith(QStringLiteral("scan-prepaid:")));
    // The acceptance time is recorded in UTC with milliseconds, and lies before the permit's
    // expiry at 12:00:30.
    EXPECT_EQ(queued[0]["acceptedAt"], "2025-06-01T12:00:10.000Z");
    EXPECT_FALSE(QString::fromStdString(queued[0]["merchantDeviceId"]).isEmpty());

    // Switched off: nothing is read.
    fakes.nfc->state = platform::NfcAvailability::Disabled;
    // Earlier reads have already started sessions, so the check compares with this count to show
    // that no new one began.
    const int sessions = fakes.nfc->sessionsStarted;
    await(screen->readNfcFromUnifiedScanner());
    EXPECT_EQ(alerts().last().message, QStringLiteral("Enable NFC and try again."));
    EXPECT_EQ(fakes.nfc->sessionsStarted, sessions);
}

TEST_F(ScanPaymentFlowsTest, ACardRecordGoesToThePrepaidPaymentPrompt)
{
    signIn(prepaidMerchant());
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    // The record carries a card number without an amount, so the screen has to ask for the amount
    // before it can pay.
    PrepaidMultipayNfcPayload card;
    card.rawCardNumber = kPrepaid;
    bool prompted = false;
    when(QStringLiteral("prepaidAmountDialog"), [&prompted](QDialog* dialog) {
        prompted = true;
        dialog->reject();
    });
    readTag(screen, PrepaidMultipayNfcService::messageFromPayload(card));
    EXPECT_TRUE(prompted);
    // The code field receives the card as compact JSON, the same form that can be typed there as a
    // payload.
    EXPECT_EQ(screen->codeText().toStdString(), json::compact(card.toJson()));
    EXPECT_FALSE(screen->isNfcReading());
}

TEST_F(ScanPaymentFlowsTest, SyncRemovesAnsweredEntriesAndCountsOnlyApprovals)
{
    signIn(prepaidMerchant());
    // The entries are queued before the screen is opened, because opening it starts the sync by
    // itself.
    for (const char* key : {"k1", "k2", "k3", "k4"})
        await(PrepaidMultipayNfcQueueService::enqueue(
            QStringLiteral("u1"), Json{{"signedPayload", "{}"}, {"signature", "s"}, {"idempotencyKey", key}, {"amount", 5.0},
                                       {"acceptedAt", "2025-06-01T11:00:00.000Z"}, {"queuedAt", "2025-06-01T11:00:00.000Z"}}));
    // Only k2 gets an error, so it stays in the queue. k1 and k3 are approved, while k4 is
    // declined, which is still a final answer and removes it. That makes two approvals in the
    // first alert and one refusal in the second.
    server->on("POST", "/prepaid-multipay-cards/nfc/payments", [](const FakeRequest& request) {
        const std::string key = request.json()["idempotencyKey"];
        if (key == "k2")
            return FakeResponse::json(Json{{"message", "busy"}}, 500);
        if (key == "k4")
            return FakeResponse::json(Json{{"status", "declined"}, {"message", "Card frozen"}});
        return FakeResponse::json(Json{{"status", "approved"}});
    });
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    // Both conditions are needed: the alerts show that results were reported, and the flag shows
    // that the queue is no longer being changed.
    ASSERT_TRUE(waitFor([this, screen] { return alerts().size() >= 2 && !screen->isNfcSyncRunning(); }));
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Payment Synced"));
    EXPECT_EQ(alerts()[0].message, QStringLiteral("2 saved contactless payment(s) have been approved."));
    EXPECT_EQ(alerts()[1].message, QStringLiteral("Card frozen"));
    const QList<Json> left = await(PrepaidMultipayNfcQueueService::getPending(QStringLiteral("u1")));
    ASSERT_EQ(left.size(), 1);
    EXPECT_EQ(left[0]["idempotencyKey"], "k2");
    // k1 goes out first, so the queue is sent in the order it was filled. Its amount and queuedAt
    // stay behind on the device, and offlineAccepted is added for the server.
    const Json sent = server->requestsTo("POST", QStringLiteral("/prepaid-multipay-cards/nfc/payments"))[0].json();
    EXPECT_EQ(json::compact(sent),
              R"({"signedPayload":"{}","signature":"s","idempotencyKey":"k1","acceptedAt":"2025-06-01T11:00:00.000Z","offlineAccepted":true})");

    // Every request failing: nothing removed, nothing said.
    server->on("POST", "/prepaid-multipay-cards/nfc/payments", FakeResponse::json(Json{{"message", "busy"}}, 500));
    // The two earlier alerts are still recorded, so silence means that this number does not grow.
    const qsizetype said = alerts().size();
    await(screen->syncOfflineNfcPayments());
    EXPECT_EQ(alerts().size(), said);
    EXPECT_EQ(await(PrepaidMultipayNfcQueueService::getPending(QStringLiteral("u1"))).size(), 1);
}

TEST_F(ScanPaymentFlowsTest, ContactlessRouteReadsOnlyWithThePermission)
{
    // The NFC permission is missing here, while scanning and accepting prepaid payments are
    // allowed. The screen therefore opens without the no-access view, but hides the NFC option and
    // starts no read.
    signIn(merchant({{"canScanCards", true}, {"canAcceptPrepaidMultipayPayments", true}}));
    ScanCardScreen* refused = open(QStringLiteral("/prepaid-multipay-contactless-accept"));
    drainEvents();
    EXPECT_FALSE(refused->isNfcReading());
    EXPECT_EQ(fakes.nfc->sessionsStarted, 0);
    EXPECT_FALSE(button(refused, "scan-nfc-option")->isVisibleTo(refused));
    EXPECT_FALSE(refused->findChild<QWidget*>(QStringLiteral("scanNoAccess"))->isVisibleTo(refused));

    signIn(prepaidMerchant());
    ScanCardScreen* allowed = open(QStringLiteral("/prepaid-multipay-contactless-accept"));
    ASSERT_TRUE(waitFor([this] { return fakes.nfc->sessionRunning(); })) << "a read starts by itself";
    EXPECT_TRUE(allowed->isNfcReading());
    EXPECT_EQ(button(allowed, "scan-nfc-option")->text(), QStringLiteral("Reading"));
    EXPECT_FALSE(button(allowed, "scan-nfc-option")->isEnabled());
    // No tag is presented, so the read has to end through its time limit. Moving the clock by 30
    // seconds reaches it without a real wait.
    Clock::advance(30s);
    ASSERT_TRUE(waitFor([allowed] { return !allowed->isNfcReading(); }));
    EXPECT_EQ(alerts().last().title, QStringLiteral("Failed to Read Contactless Payment"));
    EXPECT_EQ(fakes.nfc->stops.last(), QStringLiteral("انتهت مهلة NFC."));
}

TEST_F(ScanPaymentFlowsTest, SyncWhileTheScannerIsOpenRemovesButSaysNothing)
{
    signIn(prepaidMerchant());
    server->on("POST", "/prepaid-multipay-cards/nfc/payments", FakeResponse::json(Json{{"status", "approved"}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    // The payment is queued after the screen has opened, and the sync is called by hand once the
    // scanner is open, so its result arrives under the dialog.
    await(PrepaidMultipayNfcQueueService::enqueue(QStringLiteral("u1"), Json{{"signedPayload", "{}"}, {"idempotencyKey", "k1"}}));
    QCoro::Task<void> scanner = screen->openScannerDialog();
    ASSERT_TRUE(waitFor([screen] { return screen->isScannerDialogOpen(); }));
    await(screen->syncOfflineNfcPayments());
    EXPECT_TRUE(await(PrepaidMultipayNfcQueueService::getPending(QStringLiteral("u1"))).isEmpty());
    // The payment was approved and removed from the queue, yet the success alert is held back
    // while the scanner is showing.
    EXPECT_TRUE(alerts().isEmpty());

    // The keyring failing: said once per screen, the queue left as it was.
    await(PrepaidMultipayNfcQueueService::enqueue(QStringLiteral("u1"), Json{{"idempotencyKey", "k2"}}));
    // Reading the secure storage now fails. The sync must not take that for an empty queue, or k2
    // would be lost.
    fakes.secureStorage->failReads(test::FakeSecureStorage::noAnswerError);
    await(screen->syncOfflineNfcPayments());
    EXPECT_TRUE(alerts().isEmpty()) << "not over the scanner";
    // Closing the scanner lets its task finish, and alerts may be shown again from then on.
    for (auto* dialog : host->findChildren<BarcodeScannerDialog*>())
        dialog->reject();
    await(std::move(scanner));
    // The failure under the scanner was not reported and does not count as said. The first of
    // these two syncs reports it and the second stays silent, which leaves one alert.
    await(screen->syncOfflineNfcPayments());
    await(screen->syncOfflineNfcPayments());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Unable to Access Saved Payments"));
    // Storage has to work again before the queue can be read to show that k2 is still there.
    fakes.secureStorage->recover();
    EXPECT_EQ(await(PrepaidMultipayNfcQueueService::getPending(QStringLiteral("u1"))).size(), 1);
}

TEST_F(ScanPaymentFlowsTest, AFailedTakeOfTheLastSlotShowsTheCreatorsError)
{
    signIn(prepaidMerchant());
    confirmByBiometrics();
    const QString poolKey = seedOneSlot("41");
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    goOffline();
    // Using the last slot deletes the storage entry, so a failing removal means the slot could not
    // be taken.
    fakes.secureStorage->failRemoves(test::FakeSecureStorage::noAnswerError);
    answerAmount("transferAmountDialog", "transferAmountField", QStringLiteral("25"));
    await(screen->showTemporaryTransferCreator());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Failed to Create Temporary Code"));
    // Showing a code here would let the same slot sign a second one later, as it remains in
    // storage.
    for (const SeenDialog& d : dialogs)
        EXPECT_NE(d.name, QStringLiteral("temporaryTransferCodeDialog")) << "no code from a slot still in the pool";
    EXPECT_TRUE(fakes.secureStorage->entries.contains(poolKey));
}

TEST_F(ScanPaymentFlowsTest, RedemptionFailuresAndBadTopUpAnswersStayInPlace)
{
    signIn(prepaidMerchant());
    // One element is an object and the other plain text. The whole answer is dropped, so the valid
    // slot is not stored either.
    server->on("POST", "/wallet/temporary-transfer-code/prefetch",
               FakeResponse::json(Json{{"slots", Json::array({Json{{"id", 1}, {"expiresAt", "2025-06-02T00:00:00Z"}}, "x"})}}));
    server->on("POST", "/wallet/temporary-transfer-code/redeem",
               FakeResponse::json(Json{{"message", "This transfer code was already used."}}, 409));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    // The top-up is awaited directly, so the checks below do not depend on when the one started by
    // opening finishes.
    await(screen->ensureOfflineTemporaryTransferSlots());
    EXPECT_EQ(screen->offlineTransferSlotCount(), 0) << "an answer with a text element merges nothing";
    EXPECT_FALSE(fakes.secureStorage->entries.contains(OfflineTransferCodeService::keyPrefix + QStringLiteral("u1")));

    const auto code = TemporaryTransferPayload::tryParse(QStringLiteral(R"({"type":"temporary_transfer_code","qrPayload":"Q"})"));
    const BarcodeScannerDialogAnswer failed = await(screen->redeemTemporaryTransferCodeFromScan(*code));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->title, QStringLiteral("Failed to Receive Transfer"));
    EXPECT_EQ(failed->message, QStringLiteral("This transfer code was already used."));
    // A refused redemption leaves the balance at its starting value of 100.
    EXPECT_EQ((*screen->userMap())["balance"], 100);

    // Typed, a transfer code is only a code to look up.
    server->onPrefix("GET", "/cards/", FakeResponse::json(Json{{"message", "not found"}}, 404));
    type(screen, QStringLiteral(R"({"type":"pelvera_temp_transfer","amount":25})"));
    await(screen->search());
    // The one recorded request is the failed redemption above. Typing a code of the same kind adds
    // none.
    EXPECT_EQ(server->requestsTo("POST", QStringLiteral("/wallet/temporary-transfer-code/redeem")).size(), 1);
    ASSERT_TRUE(waitFor([this] { return !alerts().isEmpty(); }));
    EXPECT_EQ(alerts().last().title, QStringLiteral("Scan failed"));
}

TEST_F(ScanPaymentFlowsTest, ArabicOptionsPreviewAndSuccessViews)
{
    signIn(prepaidMerchant());
    test::setInterfaceLanguage(host.get(), QStringLiteral("ar"));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    button(screen, "scan-toggle-additional-options")->click();
    ASSERT_TRUE(waitFor([screen] { return screen->areOtherOptionsShown(); }));
    EXPECT_TRUE(button(screen, "scan-nfc-option")->isVisibleTo(screen));
    EXPECT_TRUE(button(screen, "scan-temporary-transfer")->isVisibleTo(screen));
    drainEvents();
    test::saveScreenshot(screen, QStringLiteral("scan_payment_options_ar"));

    PrepaidMultipayScanPayload payload = *PrepaidMultipayScanPayload::tryParse(
        QStringLiteral("prepaid_card|9012345678901234|7|2029|فرع|غزة"));
    // The scanned text holds the number, the expiry and two names but no amount, so the amount is
    // set by hand for the views.
    payload.amount = 40;
    const AppLocalizer texts = loc(screen);
    for (const auto& [name, view] :
         {std::pair{"scan_prepaid_preview_ar", buildPrepaidMultipayScannerResultContent(payload, texts, nullptr)},
          std::pair{"scan_prepaid_success_ar", buildPrepaidPaymentSuccessContent(payload, 12.5, 40, texts, nullptr)}}) {
        // The views are built without a parent, so nothing else would delete them. Both exist
        // before the loop starts, and each is taken over in its own turn.
        std::unique_ptr<QWidget> owned(view);
        owned->setLayoutDirection(Qt::RightToLeft);
        // The width is fixed and the height follows the content, which keeps the screenshot from
        // cutting anything off.
        owned->resize(440, owned->sizeHint().height());
        test::saveScreenshot(owned.get(), QLatin1String(name));
    }
}

TEST_F(ScanPaymentFlowsTest, ACameraScannedTransferCodeIsPreviewedInTheScanner)
{
    signIn(prepaidMerchant());
    test::setInterfaceLanguage(host.get(), QStringLiteral("ar"));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    QCoro::Task<void> scanner = screen->openScannerDialog();
    // The camera starts after the dialog opens, so a code can be fed in only once its controller
    // exists.
    ASSERT_TRUE(waitFor([this] { return fakes.cameraScanner->lastController() != nullptr; }));
    auto* dialog = host->findChild<BarcodeScannerDialog*>();
    ASSERT_TRUE(dialog);
    fakes.cameraScanner->lastController()->detect({QStringLiteral(
        R"({"type":"pelvera_temp_transfer","amount":25,"netAmount":24,"senderUsername":"Sara","expiresAt":"2025-06-01T12:01:00Z"})")});
    // A detected code is resolved asynchronously, so the result is read only when it is set and
    // resolving has ended.
    ASSERT_TRUE(waitFor([dialog] { return dialog->currentResult().has_value() && !dialog->isResolving(); }));
    EXPECT_EQ(dialog->currentResult()->primaryActionLabel, loc(screen).tr(QStringLiteral("screens_scan_card_screen.130")));
    drainEvents();
    test::saveScreenshot(dialog, QStringLiteral("scan_transfer_preview_ar"));
    // The scanner task ends when its dialog closes, so without this the await below would not
    // return.
    dialog->reject();
    await(std::move(scanner));
}

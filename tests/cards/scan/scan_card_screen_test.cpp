/*
 * Drives the scan screen through its widgets and coroutines against a fake server, fake platform
 * services and a clock the test moves, online and offline. A test signs in, registers server
 * answers, opens a route and then awaits or holds one of the screen's tasks. Dialogs are answered
 * by handlers given to when before the action that opens them, and alerts and dialogs are recorded
 * for the checks afterwards. The offline tests first fill the device's copy through
 * OfflineCardService, because the screen judges that copy as it opens. Some state is static, such
 * as offline mode and the shell chrome, and outlasts a screen.
 */
#include "app/auth/encrypted_value_envelope.h"
#include "app/base/iso_time.h"
#include "app/base/keyed_serial_lock.h"
#include "app/core/app_localizer.h"
#include "scan_screen_fixture.h"
#include "tests/support/biometrics.h"
#include "tests/support/layout_check.h"
#include "tests/support/refusing_preferences.h"

namespace {

// ---- Routes ----

TEST(ScanCardScreenRoutes, FiveRoutesAndTheirArguments)
{
    using Arguments = ScanCardScreen::Arguments;
    // The barcode is a number here, as a caller might pass it; the arguments must turn it into the
    // text "1234567890123456".
    const QVariantMap flags{{"autoOpenScanner", true}, {"autoReadNfc", true}, {"openTemporaryTransferCreator", true},
                            {"initialBarcode", 1234567890123456LL}};
    const auto scan = Arguments::forRoute(QStringLiteral("/scan-card"), flags);
    ASSERT_TRUE(scan);
    EXPECT_FALSE(scan->offline);
    EXPECT_TRUE(scan->autoOpenScanner && scan->autoReadNfc && scan->openTemporaryTransferCreator);
    EXPECT_EQ(scan->initialBarcode, QStringLiteral("1234567890123456"));

    // The text "true" is not what opens the camera: this route opens it by itself, as the offline
    // camera route below does with no arguments at all. On the plain offline route the same text
    // is ignored.
    const auto camera = Arguments::forRoute(QStringLiteral("/scan-card-camera"), {{"autoOpenScanner", "true"}});
    ASSERT_TRUE(camera);
    EXPECT_TRUE(camera->autoOpenScanner);
    EXPECT_FALSE(camera->openTemporaryTransferCreator);

    const auto offline = Arguments::forRoute(QStringLiteral("/scan-card-offline"), {{"autoOpenScanner", "true"}});
    ASSERT_TRUE(offline);
    EXPECT_TRUE(offline->offline);
    EXPECT_FALSE(offline->autoOpenScanner) << "only the boolean true counts";
    EXPECT_TRUE(Arguments::forRoute(QStringLiteral("/scan-card-offline-camera"), {})->autoOpenScanner);

    // Offline mode is static state, so it is switched on just while the arguments are made and put
    // back before the checks, where a failed assertion would leave the test early.
    OfflineSessionService::setOfflineMode(true);
    const auto contactless = Arguments::forRoute(QStringLiteral("/prepaid-multipay-contactless-accept"), flags);
    OfflineSessionService::setOfflineMode(false);
    ASSERT_TRUE(contactless);
    EXPECT_TRUE(contactless->offline && contactless->autoReadNfc);
    // The same flags asked for the camera and gave a barcode; the contactless route drops both.
    EXPECT_FALSE(contactless->autoOpenScanner || contactless->initialBarcode);
    EXPECT_FALSE(Arguments::forRoute(QStringLiteral("/home"), {}));
    // A code is refused when it holds a control character such as a line break, or is too long, as
    // 129 characters are.
    EXPECT_TRUE(ScanCardScreen::isLookupCode(kNumber));
    EXPECT_FALSE(ScanCardScreen::isLookupCode(QStringLiteral("12\n34")));
    EXPECT_FALSE(ScanCardScreen::isLookupCode(QString(129, QLatin1Char('1'))));
}

// ---- Online lookup ----

TEST_F(ScanCardScreenTest, TypedTextIsLookedUpAsItsCardNumberWithThePosition)
{
    signIn(merchant({{"canScanCards", true}, {"canRedeemCards", true}}));
    // A fix that is already available is sent with the lookup. The check on permissionRequests
    // below makes sure the screen did not ask the user to obtain it.
    platform::Position position;
    position.latitude = 31.5;
    position.longitude = 34.46;
    position.accuracy = 8;
    fakes.geolocation->position = position;
    // The answer is registered for the bare number, so the lookup succeeds just if "Card: 1234
    // 5678 9012 3456." was reduced to its 16 digits, without words, blanks or the full stop.
    server->on("GET", "/cards/" + kNumber, FakeResponse::json(Json{{"card", cardJson(kNumber)}, {"autoRedeemed", false}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));

    type(screen, QStringLiteral("Card: 1234 5678 9012 3456."));
    await(screen->search());
    EXPECT_EQ(screen->codeText(), kNumber);
    ASSERT_TRUE(screen->currentCard());
    const QList<FakeRequest> lookups = server->requestsTo("GET", "/cards/" + kNumber);
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_FALSE(lookups[0].queryValue(QStringLiteral("autoRedeem"))) << "a verified merchant scans manually";
    // The position travels as JSON text inside one query parameter, so it is parsed before its
    // fields are read. A missing parameter becomes an empty string and fails the assertion that
    // follows.
    const auto location = json::parse(lookups[0].queryValue(QStringLiteral("location")).value_or(QString()).toStdString());
    ASSERT_TRUE(location);
    EXPECT_EQ((*location)["latitude"], 31.5);
    EXPECT_EQ((*location)["source"], "device_gps");
    EXPECT_FALSE(fakes.geolocation->permissionRequests) << "the lookup never asks for permission";

    EXPECT_EQ(labelText(screen, "resultHeadline"), QStringLiteral("Card is valid and ready"));
    // An unused card and canRedeemCards give the redeem button. Reselling is neither permitted to
    // this user nor possible for an unused card.
    EXPECT_TRUE(button(screen, "scan-redeem-button"));
    EXPECT_FALSE(button(screen, "scan-resell-button"));
    EXPECT_FALSE(button(screen, "scan-show-details")) << "user u1 is not the reveal user";
}

TEST_F(ScanCardScreenTest, UnverifiedMerchantScansWithRedemptionOnScan)
{
    // A verification that is "pending" forces redemption on scan, so the user does not have to
    // switch anything on.
    signIn(merchant({{"canScanCards", true}, {"canRedeemCards", true}, {"canResellCards", true}}, "pending"));
    // The server reports the card as used because this very lookup redeemed it; autoRedeemed is
    // what tells that apart from a card used earlier.
    server->on("GET", "/cards/" + kNumber,
               FakeResponse::json(Json{{"card", cardJson(kNumber, "used")}, {"autoRedeemed", true}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    EXPECT_TRUE(screen->autoRedeemState().forced);
    type(screen, kNumber);
    await(screen->search());
    EXPECT_EQ(server->lastRequest().queryValue(QStringLiteral("autoRedeem")), QStringLiteral("1"));
    // The screen remembers which barcode the lookup redeemed. That makes a used card read "Card
    // approved" and hides the resell button; the next answer with autoRedeemed false clears it,
    // and the same card then reads as already used and can be resold.
    EXPECT_EQ(screen->autoRedeemedBarcode(), kNumber);
    EXPECT_EQ(labelText(screen, "resultHeadline"), QStringLiteral("Card approved"));
    EXPECT_FALSE(button(screen, "scan-redeem-button"));
    EXPECT_FALSE(screen->findChild<QLabel*>(QStringLiteral("resultNote")));
    EXPECT_FALSE(button(screen, "scan-resell-button"));

    // Looked up again and not redeemed this time: already used.
    server->on("GET", "/cards/" + kNumber,
               FakeResponse::json(Json{{"card", cardJson(kNumber, "used")}, {"autoRedeemed", false}}));
    await(screen->search());
    EXPECT_FALSE(screen->autoRedeemedBarcode());
    EXPECT_EQ(labelText(screen, "resultHeadline"), QStringLiteral("Card already used"));
    EXPECT_TRUE(button(screen, "scan-resell-button"));
}

TEST_F(ScanCardScreenTest, UnknownCardAndCodesThatCannotBeCardsShowNotFound)
{
    signIn(merchant({{"canScanCards", true}}));
    // The exact path answers with the card although the prefix below matches it as well; other
    // numbers get the 404.
    server->on("GET", "/cards/" + kNumber, FakeResponse::json(Json{{"card", cardJson(kNumber)}}));
    server->onPrefix("GET", "/cards/", FakeResponse::json(Json{{"message", "not found"}}, 404));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    // A card is found first, so that the failed lookup has something to remove. Left in place, the
    // old card could be redeemed under the new number.
    type(screen, kNumber);
    await(screen->search());
    ASSERT_TRUE(screen->currentCard());

    type(screen, QStringLiteral("999"));
    await(screen->search());
    EXPECT_FALSE(screen->currentCard()) << "a failed lookup removes the card shown before";
    ASSERT_TRUE(waitFor([this] { return alerts().size() == 1; }));
    EXPECT_EQ(alerts().last().title, QStringLiteral("Scan failed"));
    EXPECT_EQ(alerts().last().message, QStringLiteral("The card could not be found."));
    EXPECT_EQ(screen->codeText(), QStringLiteral("999"));

    // Too long, or holding a control character: answered the same way without a request.
    server->clear();
    // lookupCard gives the same text as a 404 and no exception, so callers treat an impossible
    // code like an unknown card.
    for (const QString& code : {QString(129, QLatin1Char('7')), QStringLiteral("12\u000734")}) {
        const ScanCardScreen::CardLookupResult answer = await(screen->lookupCard(code));
        EXPECT_FALSE(answer.card);
        EXPECT_EQ(answer.message, QStringLiteral("The card could not be found."));
    }
    // Just card paths are checked, so other requests the screen may make do not disturb the test.
    for (const FakeRequest& request : server->requests())
        EXPECT_FALSE(request.path.startsWith(QStringLiteral("/cards"))) << request.path.toStdString();
}

TEST_F(ScanCardScreenTest, EnterUnderTheErrorDialogDoesNotLookUpAgain)
{
    signIn(merchant({{"canScanCards", true}}));
    server->onPrefix("GET", "/cards/", FakeResponse::json(Json{{"message", "not found"}}, 404));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    // The field belongs to the manual entry part, which is opened first so that the field can take
    // focus.
    button(screen, "scan-toggle-manual-entry")->click();
    auto* field = screen->findChild<QLineEdit*>(QStringLiteral("scanCodeField"));
    type(screen, QStringLiteral("999"));
    // The window must be active and the field focused before a key is sent. Otherwise the key
    // would go elsewhere and a missing second lookup would prove nothing.
    host->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(host.get()));
    field->setFocus();
    ASSERT_TRUE(waitFor([field] { return field->hasFocus(); }));
    const auto lookups = [] { return server->requestsTo("GET", "/cards/999").size(); };
    // Keys go where the window sends them, as a keyboard's would.
    const auto pressEnter = [this] { QTest::keyClick(host->windowHandle(), Qt::Key_Return); };

    // A QPointer, because Enter may close the dialog and delete it; the later checks must see null
    // and not a dangling pointer.
    QPointer<QDialog> notFound;
    // The handler just records the dialog and leaves it open, so the second Enter is pressed while
    // it still covers the field.
    when(QStringLiteral("alertDialog"), [&notFound](QDialog* d) { notFound = d; });
    pressEnter();
    ASSERT_TRUE(waitFor([&] { return notFound; }));
    EXPECT_EQ(alerts().last().message, QStringLiteral("The card could not be found."));
    EXPECT_EQ(lookups(), 1);

    // Enter belongs to the dialog now (it may close it), never to the field beneath.
    pressEnter();
    // Gives a key that reached the field time to start its lookup. Checked at once, the count
    // would still be 1 even if the search had been triggered.
    drainEvents();
    EXPECT_FALSE(screen->isLookupInFlight()) << "the key reached the field beneath the dialog";
    EXPECT_EQ(lookups(), 1);

    // Closed, the field searches on Enter again.
    if (notFound && notFound->isVisible())
        click(notFound, "acknowledgeButton");
    ASSERT_TRUE(waitFor([&] { return !notFound || !notFound->isVisible(); }));
    field->setFocus();
    // Counted again here, so the last check asks for exactly one more lookup, whatever the number
    // was before.
    const qsizetype before = lookups();
    pressEnter();
    ASSERT_TRUE(waitFor([&] { return lookups() == before + 1; }));
}

// ---- Redeem and resell ----

TEST_F(ScanCardScreenTest, RedeemSendsNameAndPositionWithoutConfirmationAndPatchesTheBalance)
{
    signIn(merchant({{"canScanCards", true}, {"canRedeemCards", true}}));
    server->on("GET", "/cards/" + kNumber, FakeResponse::json(Json{{"card", cardJson(kNumber)}}));
    server->on("POST", "/cards/card-" + kNumber + "/redeem", FakeResponse::json(Json{{"balance", 125.5}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    type(screen, kNumber);
    await(screen->search());
    ASSERT_TRUE(button(screen, "scan-redeem-button"));
    // Called directly with feedback on, which shows the success dialog. The result is true once
    // the server has accepted the redemption.
    const bool redeemed = await(screen->redeemCard(*screen->currentCard(), true));
    EXPECT_TRUE(redeemed);

    const QList<FakeRequest> posts = server->requestsTo("POST", "/cards/card-" + kNumber + "/redeem");
    ASSERT_EQ(posts.size(), 1);
    const Json body = posts[0].json();
    EXPECT_EQ(body["customerName"], "Corner Shop");
    EXPECT_FALSE(body.contains("location")) << "no position without a fix";
    EXPECT_FALSE(body.contains("otpCode") || body.contains("securityPin") || body.contains("localAuthMethod"));
    // Only the success information: no confirmation of any kind.
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("Approved successfully"));
    // After a success the card and the text field are emptied for the next customer, and the
    // balance of the answer replaces the one in the signed-in user's record.
    EXPECT_FALSE(screen->currentCard());
    EXPECT_TRUE(screen->codeText().isEmpty());
    EXPECT_EQ((*screen->userMap())["balance"], 125.5);
    EXPECT_FALSE(screen->isProcessing());
}

TEST_F(ScanCardScreenTest, RedeemWithoutFeedbackAndWithoutBalance)
{
    signIn(merchant({{"canScanCards", true}, {"canRedeemCards", true}}));
    server->on("GET", "/cards/" + kNumber, FakeResponse::json(Json{{"card", cardJson(kNumber)}}));
    // The answers are used in turn: the first redemption succeeds with no balance in its body, the
    // second is refused with 422.
    server->on("POST", "/cards/card-" + kNumber + "/redeem",
               QList<FakeResponse>{FakeResponse::json(Json::object()),
                                   FakeResponse::json(Json{{"message", "Card blocked"}}, 422)});
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    type(screen, kNumber);
    await(screen->search());
    // A copy, because a successful redemption empties the screen's current card. The same copy
    // serves for the screen opened later without the permission.
    const VirtualCard found = *screen->currentCard();
    EXPECT_TRUE(await(screen->redeemCard(found, false)));
    EXPECT_EQ((*screen->userMap())["balance"], 100) << "an answer without balance keeps the old one";
    EXPECT_FALSE(screen->currentCard());
    EXPECT_TRUE(dialogs.isEmpty());

    type(screen, kNumber);
    await(screen->search());
    // Feedback off silences refusals as well as successes, so the caller learns of the failure
    // just from the false result.
    EXPECT_FALSE(await(screen->redeemCard(*screen->currentCard(), false)));
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_TRUE(screen->currentCard()) << "a refused redemption leaves the card for another try";
    EXPECT_FALSE(screen->isProcessing());

    // Without canRedeemCards nothing is sent.
    server->clear();
    Json scanOnly = merchant({{"canScanCards", true}});
    signIn(scanOnly);
    ScanCardScreen* other = open(QStringLiteral("/scan-card"));
    // The card is handed in directly, past the missing button: redeemCard checks the permission
    // itself and sends nothing. Hiding the button is not the guard.
    EXPECT_FALSE(await(other->redeemCard(found, true)));
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Unavailable"));
    EXPECT_TRUE(server->requestsTo("POST", "/cards/card-" + kNumber + "/redeem").isEmpty());
}

TEST_F(ScanCardScreenTest, ResaleIsConfirmedAndTheLookupAfterItNeverRedeemsOnScan)
{
    // Forced redemption on scan: every normal lookup asks for it.
    signIn(merchant({{"canScanCards", true}, {"canRedeemCards", true}, {"canResellCards", true}}, "pending"));
    // Reactivating a card asks for a local confirmation, and the request later names "biometric"
    // as its method. Without biometrics switched on in the fake, the resale would not get that
    // far.
    test::turnOnBiometrics(fakes);
    // The first answer serves the search, the second the lookup that follows the resale, when the
    // card is unused again.
    server->on("GET", "/cards/" + kNumber,
               QList<FakeResponse>{FakeResponse::json(Json{{"card", cardJson(kNumber, "used")}, {"autoRedeemed", false}}),
                                   FakeResponse::json(Json{{"card", cardJson(kNumber, "unused")}, {"autoRedeemed", false}})});
    server->on("POST", "/cards/card-" + kNumber + "/resell", FakeResponse::json(Json{{"balance", 75}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    type(screen, kNumber);
    await(screen->search());
    ASSERT_TRUE(button(screen, "scan-resell-button"));

    // Cancelled at the question: nothing is sent.
    when(QStringLiteral("scanConfirmDialog"), [](QDialog* d) { click(d, "cancelButton"); });
    await(screen->resell());
    EXPECT_TRUE(server->requestsTo("POST", "/cards/card-" + kNumber + "/resell").isEmpty());

    when(QStringLiteral("scanConfirmDialog"), [](QDialog* d) { click(d, "confirmButton"); });
    await(screen->resell());
    const QList<FakeRequest> resales = server->requestsTo("POST", "/cards/card-" + kNumber + "/resell");
    ASSERT_EQ(resales.size(), 1);
    EXPECT_EQ(resales[0].json()["localAuthMethod"], "biometric");
    // Two lookups in all: the search, and the refresh after the confirmed resale. The cancelled
    // attempt added none. Just the first carries autoRedeem=1, although redemption on scan is
    // forced for this user.
    const QList<FakeRequest> lookups = server->requestsTo("GET", "/cards/" + kNumber);
    ASSERT_EQ(lookups.size(), 2);
    EXPECT_EQ(lookups[0].queryValue(QStringLiteral("autoRedeem")), QStringLiteral("1"));
    EXPECT_FALSE(lookups[1].queryValue(QStringLiteral("autoRedeem"))) << "the card just reactivated is not redeemed again";
    ASSERT_TRUE(screen->currentCard());
    EXPECT_EQ(screen->currentCard()->status, CardStatus::unused);
    // The balance comes from the answer to the resale, not from the lookup after it.
    EXPECT_EQ((*screen->userMap())["balance"], 75);
    EXPECT_EQ(alerts().last().title, QStringLiteral("Card reactivated"));
    EXPECT_FALSE(screen->isProcessing());
}

TEST_F(ScanCardScreenTest, WhileALookupRunsTheShownCardCannotBeRedeemedOrReactivated)
{
    signIn(merchant({{"canScanCards", true}, {"canRedeemCards", true}, {"canResellCards", true}}));
    const QString next = QStringLiteral("6543210987654321");
    server->on("POST", "/cards/card-" + kNumber + "/redeem", FakeResponse::json(Json{{"balance", 125}}));
    server->on("POST", "/cards/card-" + kNumber + "/resell", FakeResponse::json(Json{{"balance", 75}}));
    // Each state of the shown card with the action it offers.
    const QList<std::pair<const char*, const char*>> cases{{"unused", "scan-redeem-button"},
                                                           {"used", "scan-resell-button"}};
    // Both actions are tried on both states. The unused card offers redeem, the used one resell,
    // and neither may start while another card is on its way.
    for (const auto& [status, action] : cases) {
        SCOPED_TRACE(status);
        server->clear();
        dialogs.clear();
        server->on("GET", "/cards/" + kNumber, FakeResponse::json(Json{{"card", cardJson(kNumber, status)}}));
        // HeldAnswer keeps the response back until release is called, so the lookup stays in
        // flight for as long as the checks need.
        HeldAnswer slow(FakeResponse::json(Json{{"card", cardJson(next)}}));
        server->on("GET", "/cards/" + next, slow.handler());
        ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
        type(screen, kNumber);
        await(screen->search());
        ASSERT_TRUE(button(screen, action));
        EXPECT_TRUE(button(screen, action)->isEnabled());

        type(screen, next);
        // The task is kept, not awaited: the lookup cannot end before the answer is released
        // further down, so awaiting it here would wait for good.
        auto lookup = screen->search();
        // The request has to reach the server first; from then on the screen is known to be
        // waiting for the answer.
        ASSERT_TRUE(waitFor([&] { return !server->requestsTo("GET", "/cards/" + next).isEmpty(); }));
        EXPECT_TRUE(screen->isLookupInFlight());
        ASSERT_TRUE(button(screen, action));
        EXPECT_FALSE(button(screen, action)->isEnabled()) << "the card shown is about to be replaced";
        // The click tests the disabled button, the two direct calls test the methods behind it.
        // Both need the guard, because a method can be reached without its button.
        button(screen, action)->click();
        await(screen->redeem());
        await(screen->resell());
        drainEvents();
        EXPECT_TRUE(dialogs.isEmpty()) << "no question, no result";
        EXPECT_TRUE(server->requestsTo("POST", "/cards/card-" + kNumber + "/redeem").isEmpty());
        EXPECT_TRUE(server->requestsTo("POST", "/cards/card-" + kNumber + "/resell").isEmpty());

        slow.release();
        // Once the answer arrives the new card replaces the old one, and its redeem button is
        // enabled again. In the "used" round this also shows that the resell action went away with
        // the old card.
        await(std::move(lookup));
        ASSERT_TRUE(screen->currentCard());
        EXPECT_EQ(screen->currentCard()->barcode, next);
        EXPECT_FALSE(screen->isLookupInFlight());
        ASSERT_TRUE(button(screen, "scan-redeem-button"));
        EXPECT_TRUE(button(screen, "scan-redeem-button")->isEnabled());
    }
}

// ---- The screen replaced mid-flow ----

TEST_F(ScanCardScreenTest, AnAnswerArrivingAfterTheScreenWasReplacedTouchesNothing)
{
    Json user = merchant({{"canScanCards", true}, {"canRedeemCards", true}, {"canResellCards", true},
                          {"canOfflineCardScan", true}});
    // The merchant is verified and chose redemption on scan, so the switch flow below turns it off
    // and sends its PUT without a question.
    user["cardAutoRedeemOnScanEnabled"] = true;
    signIn(user);
    test::turnOnBiometrics(fakes);
    const QString next = QStringLiteral("6543210987654321");
    const QString cardPath = "/cards/card-" + kNumber;
    // One row per action that waits for the server. heldPath names the request whose answer is
    // kept back, and start returns the running task so that the test can finish it after the
    // screen has gone.
    struct Flow {
        const char* name;
        const char* shownStatus; // the card on screen when the flow starts; none when null
        QByteArray method;
        QString heldPath;
        std::function<QCoro::Task<void>(ScanCardScreen*)> start;
    };
    const QList<Flow> flows{
        {"lookup", nullptr, "GET", "/cards/" + next,
         [next](ScanCardScreen* screen) {
             type(screen, next);
             return screen->search();
         }},
        {"camera lookup", nullptr, "GET", "/cards/" + next,
         [next](ScanCardScreen* screen) { return ignoreResult(screen->resolveScannerDialogResult(next)); }},
        {"redeem", "unused", "POST", cardPath + "/redeem", [](ScanCardScreen* screen) { return screen->redeem(); }},
        {"reactivation", "used", "POST", cardPath + "/resell", [](ScanCardScreen* screen) { return screen->resell(); }},
        {"auto-redeem switch", nullptr, "PUT", QStringLiteral("/cards/auto-redeem-on-scan"),
         [](ScanCardScreen* screen) { return screen->toggleAutoRedeemOnScan(); }},
        {"synchronisation", nullptr, "GET", QStringLiteral("/cards/offline-cache"),
         [](ScanCardScreen* screen) { return screen->syncOfflineCardsForCurrentUser(); }},
    };
    for (const Flow& flow : flows) {
        SCOPED_TRACE(flow.name);
        // The offline copy has its own answer with cards and settings. The other flows share one
        // body that holds a card, a balance and a user, from which each reads what it needs.
        HeldAnswer slow(flow.method == "GET" && flow.heldPath.startsWith(QStringLiteral("/cards/offline"))
                            ? FakeResponse::json(Json{{"cards", Json::array()}, {"settings", Json::object()}})
                            : FakeResponse::json(Json{{"card", cardJson(next)}, {"balance", 90}, {"user", user}}));
        server->on(flow.method, flow.heldPath, slow.handler());
        ScanCardScreen* opened = open(QStringLiteral("/scan-card"));
        if (flow.shownStatus) {
            server->on("GET", "/cards/" + kNumber, FakeResponse::json(Json{{"card", cardJson(kNumber, flow.shownStatus)}}));
            type(opened, kNumber);
            await(opened->search());
            ASSERT_TRUE(opened->currentCard());
        }
        // Just the reactivation asks this question. In the other flows the handler stays unused,
        // which is why steps is cleared at the end of each round.
        when(QStringLiteral("scanConfirmDialog"), [](QDialog* d) { click(d, "confirmButton"); });
        const QPointer<ScanCardScreen> screen(opened);
        // The server keeps its record between rounds, and the first two flows hold the same path.
        // Comparing with the count before the start makes sure that this round's request is the
        // one waited for.
        const qsizetype before = server->requestsTo(flow.method, flow.heldPath).size();
        QCoro::Task<void> running = flow.start(opened);
        ASSERT_TRUE(waitFor([&] { return server->requestsTo(flow.method, flow.heldPath).size() > before; }));

        // The order is the point: the request is under way, the screen is replaced and deleted,
        // and the answer is released after that. Released earlier, it would reach a screen that
        // still exists.
        navigator->pushReplacement(QStringLiteral("/home"));
        ASSERT_TRUE(waitFor([&] { return screen.isNull(); })) << "the replaced screen is deleted";
        // A dialog shown before the replacement, such as the reactivation's question, is allowed,
        // so the count is taken here and must not grow afterwards.
        const qsizetype shown = dialogs.size();
        slow.release();
        // The task is awaited even though its screen is gone: it has to run to its end without
        // touching a deleted object.
        await(std::move(running));
        drainEvents();
        EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/home"));
        EXPECT_EQ(dialogs.size(), shown) << "nothing is shown for a screen that has gone";
        steps.clear();
    }
}

// ---- Auto redeem switch ----

TEST_F(ScanCardScreenTest, AutoRedeemSwitch)
{
    Json user = merchant({{"canScanCards", true}, {"canRedeemCards", true}});
    user["cardAutoRedeemOnScanEnabled"] = true;
    signIn(user);
    Json off = user;
    off["cardAutoRedeemOnScanEnabled"] = false;
    // This answer is used for both PUT requests, so the server reports the switch as off even
    // after the request to turn it on.
    server->on("PUT", "/cards/auto-redeem-on-scan", FakeResponse::json(Json{{"user", off}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    // The pointer is kept for the whole test, so the button must be updated in place when the
    // state changes.
    ScanButton* toggle = button(screen, "scan-auto-redeem");
    ASSERT_TRUE(toggle);
    EXPECT_EQ(toggle->text(), QStringLiteral("Auto redeem enabled"));

    // Switching off asks nothing.
    await(screen->toggleAutoRedeemOnScan());
    const QList<FakeRequest> puts = server->requestsTo("PUT", "/cards/auto-redeem-on-scan");
    ASSERT_EQ(puts.size(), 1);
    EXPECT_EQ(puts[0].json(), (Json{{"enabled", false}}));
    EXPECT_EQ(toggle->text(), QStringLiteral("Manual redeem"));
    EXPECT_EQ(snacks.last(), QStringLiteral("Auto redeem on scan was disabled."));
    EXPECT_TRUE(dialogs.isEmpty());

    // Switching on needs biometrics, which this desktop does not have.
    when(QStringLiteral("scanConfirmDialog"), [](QDialog* d) { click(d, "confirmButton"); });
    // The question is confirmed, yet the missing biometrics stop the action before the request, so
    // the number of PUT requests stays at 1.
    await(screen->toggleAutoRedeemOnScan());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Biometrics unavailable"));
    EXPECT_EQ(server->requestsTo("PUT", "/cards/auto-redeem-on-scan").size(), 1);

    // With biometrics, the answer decides what the switch shows.
    fakes.localAuthentication->deviceSupported = true;
    fakes.localAuthentication->biometrics = true;
    fakes.localAuthentication->answer = true;
    when(QStringLiteral("scanConfirmDialog"), [](QDialog* d) { click(d, "confirmButton"); });
    await(screen->toggleAutoRedeemOnScan());
    // The request asks for true, but the answer still holds the record with false. The button
    // follows the record and stays at "Manual redeem", while the snack names what was asked for.
    EXPECT_EQ(server->requestsTo("PUT", "/cards/auto-redeem-on-scan").last().json(), (Json{{"enabled", true}}));
    EXPECT_EQ(toggle->text(), QStringLiteral("Manual redeem"));
    EXPECT_EQ(snacks.last(), QStringLiteral("Auto redeem on scan was enabled."));
}

TEST_F(ScanCardScreenTest, ForcedAutoRedeemOnlyExplains)
{
    // A null verification status counts as unverified, so the switch shows an explanation and
    // sends nothing.
    signIn(merchant({{"canScanCards", true}, {"canRedeemCards", true}}, nullptr));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    await(screen->toggleAutoRedeemOnScan());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("Auto redeem cannot be disabled"));
    EXPECT_EQ(alerts()[0].message,
              QStringLiteral("This option cannot be disabled. Disabling auto redeem is available for verified accounts."));
    EXPECT_TRUE(server->requestsTo("PUT", "/cards/auto-redeem-on-scan").isEmpty());
}

// ---- Code input ----

TEST_F(ScanCardScreenTest, CameraDetectionResolvesThroughTheScreenAndRedeemsFromTheDialog)
{
    signIn(merchant({{"canScanCards", true}, {"canRedeemCards", true}}));
    server->on("GET", "/cards/" + kNumber, FakeResponse::json(Json{{"card", cardJson(kNumber)}}));
    server->on("POST", "/cards/card-" + kNumber + "/redeem", FakeResponse::json(Json{{"balance", 150}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    QPointer<BarcodeScannerDialog> scanner;
    // The handler just keeps the scanner, so it stays open while the test plays the camera and
    // presses the button in it.
    when(QStringLiteral("barcodeScannerDialog"), [&scanner](QDialog* d) { scanner = qobject_cast<BarcodeScannerDialog*>(d); });
    button(screen, "scan-open-camera")->click();
    // Codes are injected after the fake camera reports that it runs. The dialog exists earlier
    // than that, so waiting for the dialog alone would not be enough.
    ASSERT_TRUE(waitFor([&] { return scanner && fakes.cameraScanner->lastController()
                                  && fakes.cameraScanner->lastController()->current.running; }));
    EXPECT_TRUE(screen->isScannerDialogOpen());
    // The detected text has blanks around it; the screen's field must get the bare number.
    fakes.cameraScanner->lastController()->detect({QStringLiteral(" ") + kNumber + QStringLiteral(" ")});
    ASSERT_TRUE(waitFor([&] { return scanner->currentResult().has_value(); }));
    EXPECT_EQ(screen->codeText(), kNumber) << "the screen behind shows the same card";
    ASSERT_TRUE(screen->currentCard());
    EXPECT_EQ(labelText(scanner, "summaryHeadline"), QStringLiteral("Card is valid and ready"));
    // The dialog's main button goes through the screen's redemption: one POST is sent, the scanner
    // closes and the success alert appears.
    auto* action = scanner->findChild<ScanButton*>(QStringLiteral("primaryActionButton"));
    ASSERT_TRUE(action && action->isEnabled());
    EXPECT_EQ(action->text(), QStringLiteral("Withdraw and approve"));
    action->click();
    ASSERT_TRUE(waitFor([&] { return !screen->isScannerDialogOpen(); }));
    EXPECT_EQ(server->requestsTo("POST", "/cards/card-" + kNumber + "/redeem").size(), 1);
    EXPECT_EQ(alerts().last().title, QStringLiteral("Approved successfully"));
}

TEST_F(ScanCardScreenTest, CameraLookupErrorShowsTheErrorResult)
{
    signIn(merchant({{"canScanCards", true}}));
    server->onPrefix("GET", "/cards/", FakeResponse::json(Json{{"message", "x"}}, 404));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    // Called without opening the camera. A failed lookup still gives a result to show, with the
    // scanned code as the first item and the reason as the second, and no main action, since there
    // is no card to redeem.
    const BarcodeScannerDialogAnswer answer = await(screen->resolveScannerDialogResult(QStringLiteral("QR-77")));
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->title, QStringLiteral("Scan error"));
    EXPECT_EQ(answer->message, QStringLiteral("The card could not be found."));
    ASSERT_EQ(answer->items.size(), 2);
    EXPECT_EQ(answer->items[0].value, QStringLiteral("QR-77"));
    EXPECT_EQ(answer->items[1].value, QStringLiteral("Scan failed"));
    EXPECT_FALSE(answer->primaryActionLabel);
}

TEST_F(ScanCardScreenTest, NumbersFromAMessage)
{
    signIn(merchant({{"canScanCards", true}}));
    const QString other = QStringLiteral("6543210987654321");
    // Each number is answered with a card of its own. "/cards/" has 7 characters, so mid(7) leaves
    // the barcode.
    server->onPrefix("GET", "/cards/", [](const FakeRequest& request) {
        const QString barcode = request.path.mid(7);
        return FakeResponse::json(Json{{"card", cardJson(barcode)}});
    });
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));

    // Two different numbers in one message open the chooser. Picking the second option must search
    // the second number, which shows that the choice is used and not simply the first match.
    fakes.clipboard->content = QStringLiteral("first ") + kNumber + QStringLiteral(", then ") + other;
    when(QStringLiteral("cardNumberChooser"), [](QDialog* d) {
        const QList<ScanButton*> options = d->findChildren<ScanButton*>(QStringLiteral("cardNumberOption"));
        ASSERT_EQ(options.size(), 2);
        options[1]->click();
    });
    await(screen->readCardNumberFromClipboard());
    EXPECT_EQ(screen->codeText(), other);
    EXPECT_EQ(screen->currentCard()->barcode, other);

    // The same number twice is searched at once.
    fakes.clipboard->content = kNumber + QStringLiteral(" ") + QStringLiteral("\n") + kNumber;
    await(screen->readCardNumberFromClipboard());
    EXPECT_EQ(screen->currentCard()->barcode, kNumber);
    // Still just the chooser from before: a number found twice counts once, so no second question
    // was asked.
    EXPECT_EQ(dialogs.size(), 1);

    // An empty clipboard gives an alert of its own and no lookup. Reading a written number needs a
    // camera, which this setup does not offer for it.
    fakes.clipboard->content.reset();
    await(screen->readCardNumberFromClipboard());
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0].title, QStringLiteral("No Card Number Found"));

    await(screen->readWrittenCardNumber());
    EXPECT_EQ(alerts().last().title, QStringLiteral("Camera Unavailable"));
}

TEST_F(ScanCardScreenTest, InitialBarcodeIsSearchedOnceAndSuppressesTheCamera)
{
    signIn(merchant({{"canScanCards", true}}));
    server->on("GET", "/cards/" + kNumber, FakeResponse::json(Json{{"card", cardJson(kNumber)}}));
    // Both wishes are given together. The barcode wins: it is searched and the camera stays
    // closed, so no camera controller is ever made.
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"),
                                  {{"initialBarcode", 1234567890123456LL}, {"autoOpenScanner", true}});
    EXPECT_EQ(screen->codeText(), kNumber);
    ASSERT_TRUE(waitFor([screen] { return screen->currentCard().has_value(); }));
    // Gives a second search or a late camera start the chance to happen before the two are ruled
    // out.
    drainEvents();
    EXPECT_EQ(server->requestsTo("GET", "/cards/" + kNumber).size(), 1);
    EXPECT_FALSE(screen->isScannerDialogOpen());
    EXPECT_TRUE(fakes.cameraScanner->controllers().isEmpty());
}

TEST_F(ScanCardScreenTest, SwitchingToOfflineNeedsThePermission)
{
    signIn(merchant({{"canScanCards", true}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    // Without canOfflineCardScan the switch ends in an alert; neither the route nor the session's
    // mode may change.
    await(screen->switchScanMode());
    EXPECT_EQ(alerts().last().title, QStringLiteral("Offline Mode Unavailable"));
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/scan-card"));
    EXPECT_FALSE(OfflineSessionService::isOfflineMode());

    signIn(merchant({{"canScanCards", true}, {"canOfflineCardScan", true}}));
    // Going offline downloads the card copy first, since there is no way to fetch it afterwards.
    // An empty copy is enough for the switch to go on.
    server->on("GET", "/cards/offline-cache", FakeResponse::json(Json{{"cards", Json::array()}, {"settings", Json::object()}}));
    screen = open(QStringLiteral("/scan-card"));
    await(screen->switchScanMode());
    EXPECT_EQ(server->requestsTo("GET", "/cards/offline-cache").size(), 1) << "synchronised before going offline";
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/scan-card-offline"));
    EXPECT_TRUE(OfflineSessionService::isOfflineMode());
}

TEST_F(ScanCardScreenTest, NoAccessShowsTheLockExceptForContactlessAcceptance)
{
    signIn(merchant({{"canTransfer", true}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("scanNoAccess"))->isVisible());
    EXPECT_EQ(labelText(screen, "noAccessText"), QStringLiteral("You do not have access to the card screen"));
    // The same user, who may not scan at all, gets this route without the lock, so access is
    // decided per route and not by the permission alone.
    screen = open(QStringLiteral("/prepaid-multipay-contactless-accept"));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("scanNoAccess"))->isVisible());
}

// ---- Offline ----

class OfflineScanTest : public ScanCardScreenTest {
protected:
    void SetUp() override
    {
        ScanCardScreenTest::SetUp();
        user = merchant({{"canScanCards", true}, {"canRedeemCards", true}, {"canOfflineCardScan", true}});
        signIn(user);
    }

    // Fills the device's copy for user u1 with a sync interval of 60 minutes and a limit of 500 on
    // the amount waiting to be sent. A fresh copy is stamped now; otherwise the stamp lies two
    // hours back, which is past the interval and makes the copy expired.
    void cacheCopy(QList<VirtualCard> cards, bool fresh = true)
    {
        await(store.cacheCards(cards, QStringLiteral("u1"), Json{{"syncIntervalMinutes", 60}, {"maxPendingAmount", 500}}));
        if (fresh) {
            await(store.recordLastSync(QStringLiteral("u1"), QStringLiteral("scan_screen")));
        } else {
            // Downloaded two hours ago, past its hour.
            const std::string stale = isoLocal(Clock::now() - std::chrono::hours(2));
            await(store.updateOfflineSettings(QStringLiteral("u1"), Json{{"lastSyncAt", stale}}));
        }
    }

    // Restricted, because a public card is refused offline. The default of 25 stays well below the
    // limit of 500; a test of the limit passes a larger value.
    static VirtualCard privateCard(const QString& barcode, double value = 25)
    {
        VirtualCard c = VirtualCard::fromMap(cardJson(barcode, "unused", "restricted"));
        c.value = value;
        return c;
    }

    Json user;
    OfflineCardService store;
};

TEST_F(OfflineScanTest, OfflineRedeemIsQueuedAndSentOnTheNextOnlineTick)
{
    // The copy has to be filled before the screen opens, because the screen counts the usable
    // cards and checks the age of the copy on opening.
    cacheCopy({privateCard(kNumber)});
    goOffline();
    ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
    EXPECT_TRUE(OfflineSessionService::isOfflineMode());
    EXPECT_EQ(screen->offlineStatus().availableCount, 1);
    EXPECT_FALSE(screen->isOfflineUseBlocked());

    type(screen, kNumber);
    await(screen->search());
    ASSERT_TRUE(screen->currentCard());
    ASSERT_TRUE(button(screen, "scan-redeem-button"));

    // The dialog is tried twice. Three blanks are not a name, so saving leaves it open; the second
    // text is saved trimmed, as the queue entry shows below.
    when(QStringLiteral("offlineOwnerNameDialog"), [](QDialog* d) {
        auto* field = d->findChild<QLineEdit*>(QStringLiteral("ownerNameField"));
        field->setText(QStringLiteral("   "));
        click(d, "saveButton");
        EXPECT_TRUE(d->isVisible()) << "a blank name saves nothing";
        field->setText(QStringLiteral("  Ahmad - Card 1 "));
        click(d, "saveButton");
    });
    EXPECT_TRUE(await(screen->redeemCard(*screen->currentCard(), true)));
    const Json queue = await(store.getRedeemQueue(QStringLiteral("u1")));
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(queue[0]["offlineCardOwnerName"], "Ahmad - Card 1");
    EXPECT_EQ(queue[0]["customerName"], "Corner Shop");
    EXPECT_EQ(queue[0]["barcode"], kNumber.toStdString());
    // The card on screen is marked as used at once, with the merchant as its user, though the
    // server knows nothing of it yet. This keeps it from being redeemed a second time before the
    // sync.
    EXPECT_EQ(screen->currentCard()->status, CardStatus::used);
    EXPECT_EQ(screen->currentCard()->usedBy, QStringLiteral("shop1"));
    EXPECT_FALSE(screen->isProcessing());
    EXPECT_EQ(alerts().last().title, QStringLiteral("Saved offline"));
    EXPECT_EQ(alerts().last().message,
              QStringLiteral("The scan will sync once internet is available.\nThe name linked to the card was saved: Ahmad - Card 1"));
    EXPECT_TRUE(server->requestsTo("POST", "/cards/offline-redeem").isEmpty());

    // A tick while offline sends nothing.
    Clock::advance(std::chrono::milliseconds(ScanCardScreen::tickIntervalMs));
    // Moving the clock is what makes the tick due; draining the events then lets it run. Offline
    // it must leave the queue alone.
    drainEvents();
    EXPECT_FALSE(screen->isOfflineSyncRunning());
    EXPECT_TRUE(server->requestsTo("POST", "/cards/offline-redeem").isEmpty());

    server->on("GET", "/cards/offline-cache",
               FakeResponse::json(Json{{"cards", Json::array()}, {"settings", Json{{"syncIntervalMinutes", 60}}}}));
    // The answer names the barcode with ok true. That acknowledgement is what allows the entry to
    // leave the queue.
    server->on("POST", "/cards/offline-redeem",
               FakeResponse::json(Json{{"results", Json::array({Json{{"barcode", kNumber.toStdString()}, {"ok", true}}})},
                                       {"balance", 125}}));
    // The connection comes back; the screen may already start a run, then the tick starts the
    // next one. Either way the queue goes out once and is acknowledged.
    const QPointer<ScanCardScreen> guard(screen);
    goOnline();
    Clock::advance(std::chrono::milliseconds(ScanCardScreen::tickIntervalMs));
    ASSERT_TRUE(waitFor([this] { return !server->requestsTo("POST", "/cards/offline-redeem").isEmpty(); }));
    // The request is seen before its answer is processed, so the run must end before the queue is
    // read. The guard covers a screen that was deleted in the meantime.
    ASSERT_TRUE(waitFor([&] { return guard && !guard->isOfflineSyncRunning(); }));
    const QList<FakeRequest> uploads = server->requestsTo("POST", "/cards/offline-redeem");
    ASSERT_EQ(uploads.size(), 1);
    // The upload carries the queue entry exactly as it was stored, the holder's name included.
    EXPECT_EQ(uploads[0].json()["items"], queue);
    EXPECT_TRUE(await(store.getRedeemQueue(QStringLiteral("u1"))).empty());
    const OfflineCardSettings settings = await(store.offlineSettings(QStringLiteral("u1")));
    EXPECT_EQ(settings.lastSyncSource(), QStringLiteral("scan_screen"));
}

TEST_F(OfflineScanTest, TheOnlineScreenSynchronisesEvery25Seconds)
{
    server->on("GET", "/cards/offline-cache",
               FakeResponse::json(Json{{"cards", Json::array()}, {"settings", Json{{"syncIntervalMinutes", 60}}}}));
    ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
    const auto tick = std::chrono::milliseconds(ScanCardScreen::tickIntervalMs);
    // One round would not tell a repeating timer from a single shot. Round 1 expects 0 downloads
    // before the tick and 1 after it, round 2 expects 1 and then 2.
    for (int round = 1; round <= 2; ++round) {
        const auto downloads = [] { return server->requestsTo("GET", "/cards/offline-cache").size(); };
        // One millisecond short of the interval nothing may run; the missing millisecond then
        // starts the run. Together they fix the interval exactly.
        Clock::advance(tick - 1ms);
        drainEvents();
        EXPECT_FALSE(screen->isOfflineSyncRunning()) << "round " << round;
        EXPECT_EQ(downloads(), round - 1);
        Clock::advance(1ms);
        ASSERT_TRUE(waitFor([&] { return downloads() == round; }));
        // The run must be over before the next round, which begins by checking that none is
        // running.
        ASSERT_TRUE(waitFor([screen] { return !screen->isOfflineSyncRunning(); }));
    }
}

TEST_F(OfflineScanTest, ALatinHolderNameKeepsItsOrderInTheArabicSuccessMessage)
{
    // The language is set before the screen opens, so its texts are built in Arabic from the
    // start.
    test::setInterfaceLanguage(host.get(), QStringLiteral("ar"));
    cacheCopy({privateCard(kNumber)});
    goOffline();
    ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
    type(screen, kNumber);
    await(screen->search());
    ASSERT_TRUE(screen->currentCard());
    const QString name = QStringLiteral("Ahmad - Card 1");
    when(QStringLiteral("offlineOwnerNameDialog"), [name](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("ownerNameField"))->setText(name);
        click(d, "saveButton");
    });
    QPointer<QDialog> saved;
    // Kept open on purpose by a handler that does not click, because the label has to be examined
    // while it is shown.
    when(QStringLiteral("alertDialog"), [&saved](QDialog* d) { saved = d; });
    // The redemption does not finish until the alert is acknowledged, so the task is held and
    // awaited after the click.
    auto redeeming = screen->redeem();
    ASSERT_TRUE(waitFor([&] { return saved; }));
    auto* message = saved->findChild<QLabel*>(QStringLiteral("alertMessage"));
    // Text, font and direction are copied before the click, since the label may be deleted
    // together with its dialog.
    const QString shown = message->text();
    const QFont font = message->font();
    const Qt::LayoutDirection direction = message->layoutDirection();
    test::saveScreenshot(host.get(), QStringLiteral("scan_offline_saved_with_holder_name_ar"), QSize(1100, 900));
    click(saved, "acknowledgeButton");
    await(std::move(redeeming));
    EXPECT_EQ(alerts().last().title, QStringLiteral("تم الحفظ أوفلاين"));
    // The message wraps the name in invisible isolate characters, so they are removed before the
    // end of the text is compared.
    ASSERT_TRUE(stripIsolates(shown).endsWith(QStringLiteral(": ") + name)) << shown.toStdString();
    EXPECT_EQ(direction, Qt::RightToLeft);

    // The sentence with the name, as drawn: "Ahmad" stays left of "1", as the merchant typed it.
    const QString line = shown.split(QLatin1Char('\n')).last();
    // These are positions in the stored text, where "Ahmad" always comes before the last "1". What
    // counts is where the two are drawn, because right-to-left layout could swap them.
    const qsizetype ahmad = line.indexOf(QStringLiteral("Ahmad"));
    const qsizetype one = line.lastIndexOf(QLatin1Char('1'));
    ASSERT_TRUE(ahmad >= 0 && one > ahmad);
    EXPECT_TRUE(drawnLeftOf(line, ahmad, one, font, direction));
    // The queue keeps the plain name.
    const Json queue = await(store.getRedeemQueue(QStringLiteral("u1")));
    ASSERT_EQ(queue.size(), 1u);
    // The isolates belong to the display. Stored with the name, they would be sent to the server
    // as part of it.
    EXPECT_EQ(queue[0]["offlineCardOwnerName"], name.toStdString());
}

TEST_F(OfflineScanTest, RefusalsBeforeTheNamePrompt)
{
    // Two reasons to be refused offline: the first card is public, and the second is private but
    // worth 600, above the 500 that may wait for a sync.
    VirtualCard general = VirtualCard::fromMap(cardJson(QStringLiteral("1111222233334444")));
    cacheCopy({general, privateCard(kNumber, 600)});
    goOffline();
    ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));

    type(screen, QStringLiteral("1111222233334444"));
    await(screen->search());
    await(screen->redeem());
    EXPECT_EQ(alerts().last().title, QStringLiteral("Offline Scan Not Allowed"));

    // Over the pending amount: refused before the merchant types a name.
    type(screen, kNumber);
    await(screen->search());
    await(screen->redeem());
    EXPECT_EQ(alerts().last().title, QStringLiteral("Could not complete action"));
    // Looks through the dialogs seen so far: neither refusal may come after the name prompt.
    for (const SeenDialog& d : dialogs)
        EXPECT_NE(d.name, QStringLiteral("offlineOwnerNameDialog"));

    // Cancelling the prompt queues nothing and gives the controls back.
    cacheCopy({privateCard(QStringLiteral("5555666677778888"))});
    type(screen, QStringLiteral("5555666677778888"));
    await(screen->search());
    when(QStringLiteral("offlineOwnerNameDialog"), [](QDialog* d) { click(d, "cancelButton"); });
    await(screen->redeem());
    EXPECT_TRUE(await(store.getRedeemQueue(QStringLiteral("u1"))).empty());
    EXPECT_EQ(screen->currentCard()->status, CardStatus::unused);
    EXPECT_FALSE(screen->isProcessing());
}

// The program ended between a redeem's queue entry and its card's mark: the card is used all the same.
TEST_F(OfflineScanTest, ACardWhoseRedeemIsQueuedIsNotRedeemedAgain)
{
    const VirtualCard stale = privateCard(kNumber);
    cacheCopy({stale, privateCard(QStringLiteral("5555666677778888"))});
    // The entry is built by the same rules the screen uses and queued directly, while the card in
    // the copy stays unused. That is the state left behind when the program ends between the two
    // writes.
    const Json first =
        ScanOfflineRules::queueEntry(stale, user, QStringLiteral("Ahmad"), AppLocalizer::current(), Clock::now());
    await(store.enqueueRedeem(QStringLiteral("u1"), first));
    goOffline();
    ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
    type(screen, kNumber);
    await(screen->search());
    ASSERT_TRUE(screen->currentCard());
    // The copy alone would say unused. The lookup has to take the queue into account as well.
    EXPECT_EQ(screen->currentCard()->status, CardStatus::used);
    EXPECT_FALSE(button(screen, "scan-redeem-button")) << "a used card offers no redeem";

    // Redeemed as it was shown before the mark: refused after the name, and queued once.
    when(QStringLiteral("offlineOwnerNameDialog"), [](QDialog* d) {
        d->findChild<QLineEdit*>(QStringLiteral("ownerNameField"))->setText(QStringLiteral("Ahmad"));
        click(d, "saveButton");
    });
    // The old card object still says unused, so the prompt opens and the refusal comes when the
    // entry is to be stored. redeemCard answers true here though nothing new was queued, so true
    // does not mean that an entry was added.
    EXPECT_TRUE(await(screen->redeemCard(stale, true)));
    EXPECT_EQ(alerts().last().title, QStringLiteral("Card already used"));
    EXPECT_EQ(alerts().last().message, QStringLiteral("This card is already used."));
    EXPECT_EQ(await(store.getRedeemQueue(QStringLiteral("u1"))).size(), 1u);
    EXPECT_EQ(screen->currentCard()->status, CardStatus::used);
    EXPECT_FALSE(screen->isProcessing());
}

// A redeem the device cannot store is said so on the screen: nothing queued (the merchant may try
// again), or queued with the card's mark refused (the card counts as used and is not queued twice).
TEST_F(OfflineScanTest, ARedeemTheDeviceCannotStoreIsSaidSoOnTheScreen)
{
    // refused is the key prefix whose writes fail. queued and shown give the state expected
    // afterwards, and alreadyUsed the title of a second attempt, left empty where nothing was
    // queued.
    const struct {
        const char* name;
        const char* language;
        QString refused;
        QString title;
        QString message;
        std::size_t queued;
        CardStatus shown;
        QString alreadyUsed;
    } cases[] = {
        {"queue_refused_en", "en", OfflineCardService::kQueuePrefix, QStringLiteral("Could not complete action"),
         QStringLiteral("The redeem was not saved on this device and was not queued for sync: disk full"), 0,
         CardStatus::unused, {}},
        {"mark_refused_en", "en", OfflineCardService::kCachePrefix, QStringLiteral("Saved offline, with a warning"),
         QStringLiteral("The redeem was saved and will sync once internet is available, but the card's used status "
                        "could not be saved on this device: disk full"),
         1, CardStatus::used, QStringLiteral("Card already used")},
        {"mark_refused_ar", "ar", OfflineCardService::kCachePrefix, QStringLiteral("تم حفظ السحب أوفلاين مع تنبيه"),
         QStringLiteral("تم حفظ السحب وستتم مزامنته عند توفر الإنترنت، لكن تعذر حفظ حالة البطاقة كمستخدمة على هذا "
                        "الجهاز: disk full"),
         1, CardStatus::used, QStringLiteral("البطاقة مستخدمة مسبقًا")},
    };
    // The rows rest on the order of the writes: the queue entry first, the card's mark second. A
    // refused queue leaves 0 entries and an unused card; a refused mark leaves 1 entry, and the
    // card counts as used because of it. The other order could mark a card as used with nothing to
    // send.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::setInterfaceLanguage(host.get(), QLatin1String(c.language));
        // A new store for each row, so the queue and the copy start out empty and the expected
        // counts hold.
        auto preferences = std::make_shared<test::RefusingPreferences>();
        platform::Platform::setPreferences(preferences);
        cacheCopy({privateCard(kNumber)});
        goOffline();
        ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
        ASSERT_TRUE(screen);
        type(screen, kNumber);
        await(screen->search());
        ASSERT_TRUE(screen->currentCard());
        // A copy from before the attempt, used again for the second press, when the screen's own
        // card has already changed.
        const VirtualCard shown = *screen->currentCard();
        const auto nameAhmad = [](QDialog* d) {
            d->findChild<QLineEdit*>(QStringLiteral("ownerNameField"))->setText(QStringLiteral("Ahmad"));
            click(d, "saveButton");
        };
        when(QStringLiteral("offlineOwnerNameDialog"), nameAhmad);
        const QString picture = QStringLiteral("scan_offline_redeem_") + QLatin1String(c.name);
        // The picture is taken while the alert is open; the click then lets the redemption finish.
        when(QStringLiteral("alertDialog"), [this, picture](QDialog* d) {
            test::saveScreenshot(host.get(), picture, QSize(1100, 900));
            click(d, "acknowledgeButton");
        });
        // Refusing starts here and not earlier, because filling the copy and opening the screen
        // have to write without trouble.
        preferences->refusePrefix = c.refused;
        EXPECT_TRUE(await(screen->redeemCard(shown, true)));
        EXPECT_EQ(alerts().last().title, c.title);
        EXPECT_EQ(alerts().last().message, c.message);
        EXPECT_EQ(await(store.getRedeemQueue(QStringLiteral("u1"))).size(), c.queued);
        EXPECT_EQ(screen->currentCard()->status, c.shown);
        EXPECT_FALSE(screen->isProcessing());

        // Pressed again while the disk is still full: a queued redeem is refused as used, queued once.
        if (c.queued == 1) {
            when(QStringLiteral("offlineOwnerNameDialog"), nameAhmad);
            EXPECT_TRUE(await(screen->redeemCard(shown, true)));
            EXPECT_EQ(alerts().last().title, c.alreadyUsed);
            EXPECT_EQ(await(store.getRedeemQueue(QStringLiteral("u1"))).size(), 1u);
        }
        // With writes allowed again, the stored card must agree with the screen: used where the
        // entry was queued, although its own mark had been refused, and unused where nothing was
        // queued.
        preferences->refusePrefix.reset();
        EXPECT_EQ(await(store.findCachedCard(QStringLiteral("u1"), kNumber))->status, c.shown);
    }
}

TEST_F(OfflineScanTest, ACopyWhoseSettingsCannotBeOpenedNowIsNotClearedAsExpired)
{
    cacheCopy({privateCard(kNumber)});
    goOffline();
    SessionStore::raiseSessionEpoch(); // the store's kept key goes, so its next read asks the keyring
    // Just the entry with the store's key fails to read, and it is set to fail before the screen
    // opens, since that is when the age of the copy is checked.
    fakes.secureStorage->failReads(test::FakeSecureStorage::noAnswerError, OfflineCardService::kKeyEntry);
    ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
    ASSERT_TRUE(screen);
    // The check below reads the copy itself and needs the key too, so the keyring must answer
    // again first.
    fakes.secureStorage->recover();
    EXPECT_EQ(await(store.getCachedCards(QStringLiteral("u1"))).size(), 1) << "a keyring hiccup never empties the copy";
}

TEST_F(OfflineScanTest, ExpiredCopyBlocksScanningUntilASync)
{
    // The stamp is two hours old with an interval of 60 minutes. Opening the screen is enough to
    // find the copy expired and clear it.
    cacheCopy({privateCard(kNumber)}, false);
    goOffline();
    ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
    EXPECT_TRUE(screen->isOfflineUseBlocked());
    EXPECT_EQ(screen->offlineStatus().availableCount, 0) << "the expired copy is cleared";
    EXPECT_TRUE(await(store.getCachedCards(QStringLiteral("u1"))).isEmpty());
    EXPECT_FALSE(button(screen, "scan-open-camera")->isEnabled());
    EXPECT_FALSE(button(screen, "scanSearchButton")->isEnabled());
    // The text can still be typed while the camera and search buttons are off. That is why search
    // checks the block itself and answers "Sync required" below.
    EXPECT_TRUE(screen->findChild<QLineEdit*>(QStringLiteral("scanCodeField"))->isEnabled());
    auto* status = screen->findChild<OfflineStatusCard*>();
    ASSERT_TRUE(status);
    EXPECT_EQ(status->title(), QStringLiteral("الأوفلاين: يحتاج تحديث"));
    EXPECT_EQ(button(screen, "offlineCountButton")->accent(), QColor(0xDC, 0x26, 0x26));
    auto* banner = screen->findChild<OfflineModeBanner*>();
    ASSERT_TRUE(banner);
    EXPECT_EQ(banner->color(), QColor(0xDC, 0x26, 0x26));

    type(screen, kNumber);
    await(screen->search());
    EXPECT_EQ(alerts().last().title, QStringLiteral("Sync required"));
    EXPECT_FALSE(screen->currentCard());
}

// Inside the store's lock, once let go: what a run storing a fresh copy writes, a new stamp.
QCoro::Task<void> storeFreshStampWhenLetGo(std::shared_ptr<detail::Event> go)
{
    // The event is a shared pointer taken by value, so it stays alive for as long as this
    // coroutine is suspended on it.
    co_await go->wait();
    const Json settings{{"syncIntervalMinutes", 60}, {"lastSyncAt", isoLocal(Clock::now())}};
    // Written straight to the preferences in the encoded form kept under the settings key. This
    // runs while the user's lock is held, and a store call that takes the same lock would wait for
    // itself.
    const QString text = co_await EncryptedValueCodec(OfflineCardService::kKeyEntry).encode(settings);
    platform::Platform::preferences().setString(OfflineCardService::kSettingsPrefix + QStringLiteral("u1"), text);
}

TEST_F(OfflineScanTest, ACopyMadeFreshWhileTheScreenFoundItExpiredIsNotCleared)
{
    cacheCopy({privateCard(kNumber)});
    goOffline();
    ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
    ASSERT_TRUE(screen);
    // Two hours against an interval of 60 minutes: the copy was fresh when the screen opened and
    // is expired now, so the next refresh would clear it.
    Clock::advance(std::chrono::hours(2));

    // A run holds the store while the screen reads the copy as expired, then stores a fresh stamp.
    auto go = std::make_shared<detail::Event>();
    // Takes the lock for u1 and keeps it until the event fires, in the place of another run that
    // is still writing.
    QCoro::Task<void> run = OfflineCardService::userLock().run<void>(
        QStringLiteral("u1"), [go] { return storeFreshStampWhenLetGo(go); });
    // Started while the lock is taken, and kept as a task: awaited here, it would never finish, as
    // the event is fired further down.
    QCoro::Task<void> refresh = screen->refreshOfflineCardStatus();
    EXPECT_FALSE(refresh.isReady()) << "the screen waits for the store";
    go->fire();
    await(std::move(run));
    await(std::move(refresh));
    // The age must be judged again once the lock is obtained. A decision made before the wait
    // would clear the copy that had just been stored.
    EXPECT_EQ(await(store.getCachedCards(QStringLiteral("u1"))).size(), 1) << "the fresh copy stays";
    EXPECT_FALSE(screen->isOfflineUseBlocked());
}

TEST_F(OfflineScanTest, UnknownOfflineCodeIsKeptAndNeverTheBareNotFound)
{
    cacheCopy({privateCard(kNumber)});
    goOffline();
    ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
    // Offline, an unknown number may simply be missing from the copy, so the answer adds a second
    // line, and the barcode is stored under the user to be checked later.
    const ScanCardScreen::CardLookupResult answer = await(screen->lookupCard(QStringLiteral("9999888877776666")));
    EXPECT_FALSE(answer.card);
    EXPECT_EQ(answer.message, QStringLiteral("The card could not be found.\nThe barcode was saved locally and will be "
                                             "checked automatically when the internet is available."));
    const Json lookups = await(store.getUnknownCardLookups(QStringLiteral("u1")));
    ASSERT_EQ(lookups.size(), 1u);
    EXPECT_EQ(lookups[0]["barcode"], "9999888877776666");
}

TEST_F(OfflineScanTest, OfflineScreenWhileOnlineOffersToMoveOnline)
{
    cacheCopy({privateCard(kNumber)});
    // Opened without goOffline, so the route is offline while the connection is there. Each search
    // then asks first whether to move online.
    ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
    type(screen, kNumber);
    when(QStringLiteral("scanConfirmDialog"), [](QDialog* d) { click(d, "cancelButton"); });
    await(screen->search());
    EXPECT_TRUE(screen->currentCard()) << "staying offline goes on with the offline lookup";

    when(QStringLiteral("scanConfirmDialog"), [](QDialog* d) { click(d, "confirmButton"); });
    // Confirming leaves the offline route and also ends the session's offline mode; changing just
    // the route would keep later screens offline.
    await(screen->search());
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/scan-card"));
    EXPECT_FALSE(OfflineSessionService::isOfflineMode());
    EXPECT_EQ(dialogs.first().title, QStringLiteral("Online is available"));
}

TEST_F(OfflineScanTest, WithoutThePermissionTheOfflineScreenSendsTheUserAway)
{
    // Replaces the fixture's user with one who lacks canOfflineCardScan.
    signIn(merchant({{"canScanCards", true}}));
    goOffline();
    // The returned screen is not kept, because it sends the user to /home and may be deleted by
    // the time of the checks.
    open(QStringLiteral("/scan-card-offline"));
    ASSERT_TRUE(waitFor([this] { return navigator->currentRouteName() == QStringLiteral("/home"); }));
    EXPECT_EQ(alerts().first().title, QStringLiteral("Offline Mode Unavailable"));
    EXPECT_FALSE(OfflineSessionService::isOfflineMode());
}

TEST_F(OfflineScanTest, LeadingButtonGoesBackOrOpensTheDrawer)
{
    cacheCopy({privateCard(kNumber)});
    PageScaffold::ShellChrome chrome;
    // The drawer is made as a child of the page, so the page owns it and findChild can locate it
    // by its name.
    chrome.drawer = [](QWidget* page, const QString&) -> QWidget* {
        auto* drawer = new QWidget(page);
        drawer->setObjectName(QStringLiteral("shellDrawer"));
        return drawer;
    };
    PageScaffold::setShellChrome(chrome);
    ScanCardScreen* first = open(QStringLiteral("/scan-card-offline"));
    ScanButton* lead = button(first, "offlineLeadingButton");
    // With no route beneath it there is nothing to go back to, so the button opens the drawer
    // instead.
    EXPECT_EQ(lead->scanIcon(), "menu"_icon) << "opened as the first route";
    lead->click();
    ASSERT_TRUE(first->findChild<QWidget*>(QStringLiteral("shellDrawer")));
    EXPECT_TRUE(first->findChild<QWidget*>(QStringLiteral("shellDrawer"))->isVisible());

    // Two pushes put /home directly below the new screen, which turns the same button into a way
    // back.
    navigator->push(QStringLiteral("/home"));
    navigator->push(QStringLiteral("/scan-card-offline"));
    auto* second = qobject_cast<ScanCardScreen*>(navigator->currentPage());
    ASSERT_TRUE(second);
    drainEvents();
    lead = button(second, "offlineLeadingButton");
    EXPECT_EQ(lead->scanIcon(), "arrow-back"_icon);
    lead->click();
    EXPECT_EQ(navigator->currentRouteName(), QStringLiteral("/home"));
    // The chrome is static and would otherwise stay in place for the tests that follow.
    PageScaffold::setShellChrome({});
}

TEST_F(OfflineScanTest, StatusPageAndItsUpdateButton)
{
    cacheCopy({privateCard(kNumber), privateCard(QStringLiteral("5555666677778888"))});
    // Held, so the run is seen under way for as long as the test looks.
    HeldAnswer download(
        FakeResponse::json(Json{{"cards", Json::array()}, {"settings", Json{{"syncIntervalMinutes", 90}}}}));
    server->on("GET", "/cards/offline-cache", download.handler());
    ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
    EXPECT_EQ(button(screen, "offlineCountButton")->text(), QStringLiteral("2"));
    EXPECT_EQ(button(screen, "offlineCountButton")->accent(), QColor(0x16, 0xA3, 0x4A));
    EXPECT_EQ(screen->findChild<OfflineStatusCard*>()->title(), QStringLiteral("الأوفلاين: جاهز"));

    // The task lasts until the page is closed, so it is held and awaited after the back button.
    // The coroutine runs at once up to its first wait, so the page can be looked up on the next
    // line.
    auto task = screen->showOfflineStatusSheet();
    auto* page = screen->findChild<OfflineStatusPage*>();
    ASSERT_TRUE(page);
    // The first rows read from the copy: 2 cards, and the interval of 60 that cacheCopy stored,
    // with the number isolated from the word after it.
    EXPECT_EQ(page->rowValue(0), QStringLiteral("2"));
    EXPECT_EQ(page->rowValue(2), isolate(QStringLiteral("60")) + QStringLiteral(" minutes"));
    EXPECT_EQ(page->rowValue(3), QStringLiteral("Ready for offline scanning."));
    page->updateButton()->click();
    // The click starts the run through the event loop, so it is waited for. While the answer is
    // held the button stays off, which prevents a second run, and the status card behind the page
    // shows the update.
    ASSERT_TRUE(waitFor([screen] { return screen->isOfflineSyncRunning(); }));
    EXPECT_FALSE(page->updateButton()->isEnabled());
    EXPECT_EQ(screen->findChild<OfflineStatusCard*>()->title(), QStringLiteral("الأوفلاين: جارٍ التحديث"));
    download.release();
    ASSERT_TRUE(waitFor([screen] { return !screen->isOfflineSyncRunning(); }));
    EXPECT_TRUE(page->updateButton()->isEnabled());
    click(page, "backButton");
    await(std::move(task));
    // The page may be deleted or just hidden after the back button; both count as closed.
    EXPECT_FALSE(screen->findChild<OfflineStatusPage*>(QString(), Qt::FindDirectChildrenOnly) &&
                 screen->findChild<OfflineStatusPage*>()->isVisible());
}

} // namespace

namespace {

// ---- Pictures ----

TEST_F(ScanCardScreenTest, ScreenshotsOnlineWithACardFound)
{
    // Managing users shows the details whatever the build's reveal user is.
    signIn(merchant({{"canScanCards", true}, {"canRedeemCards", true}, {"canResellCards", true}, {"canManageUsers", true}}));
    Json found = cardJson(kNumber);
    // Replaces the value from the helper, so the picture shows an amount of 50.
    found["value"] = 50;
    server->on("GET", "/cards/" + kNumber, FakeResponse::json(Json{{"card", found}}));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // Set before the screen opens; a new screen is opened for each language.
        test::setInterfaceLanguage(host.get(), language);
        ScanCardScreen* screen = open(QStringLiteral("/scan-card"));
        button(screen, "scan-toggle-manual-entry")->click();
        type(screen, kNumber);
        await(screen->search());
        test::saveCheckedScreenshot(host.get(), QStringLiteral("scan_screen_online_card_") + language, QSize(1100, 900));
        ASSERT_TRUE(button(screen, "scan-show-details"));
        // The details stay open until the back button is clicked, so the task is held while the
        // picture is taken and awaited after the click.
        auto details = screen->showCardDetails();
        test::saveCheckedScreenshot(host.get(), QStringLiteral("scan_card_details_") + language, QSize(1100, 900));
        click(screen->findChild<QWidget*>(QStringLiteral("cardDetailsPage")), "backButton");
        await(std::move(details));
    }
}

// Adds nothing to the offline fixture but a suite name of its own, which lets the pictures be
// selected or left out by a test filter.
class OfflineScanPictures : public OfflineScanTest {};

TEST_F(OfflineScanPictures, ScreenshotsOfflineWithTheStatusPanel)
{
    cacheCopy({privateCard(kNumber), privateCard(QStringLiteral("5555666677778888"))});
    goOffline();
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        test::setInterfaceLanguage(host.get(), language);
        ScanCardScreen* screen = open(QStringLiteral("/scan-card-offline"));
        // Opens the additional options before the first picture, so the status panel is part of
        // it.
        button(screen, "scan-toggle-additional-options")->click();
        test::saveCheckedScreenshot(host.get(), QStringLiteral("scan_screen_offline_status_") + language, QSize(1100, 900));
        auto task = screen->showOfflineStatusSheet();
        test::saveCheckedScreenshot(host.get(), QStringLiteral("scan_screen_offline_status_page_") + language, QSize(1100, 900));
        click(screen->findChild<OfflineStatusPage*>(), "backButton");
        // The status page has to be closed and its task finished before the next round replaces
        // the screen.
        await(std::move(task));
    }
}

} // namespace

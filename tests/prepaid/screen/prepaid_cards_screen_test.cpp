/*
 * Drives the prepaid cards screen through its widgets against a test HTTP server, fake device
 * services and recorded dialogs. The fixture signs a user in, pushes the screen and waits for its
 * first load; a test then presses buttons or runs the screen's flows, while the answer callback
 * fills in the dialogs they raise. Results are read from the screen's state, the requests
 * received, secure storage and the pages opened. Flows that need a form page are started without
 * waiting, because the test itself must fill that page. Two tests use no screen and check the card
 * face and the action grid alone.
 */
#include "app/prepaid/prepaid_cards_screen.h"

#include "admin/dashboard/admin_screen_fixture.h"
#include "app/auth/local_security_service.h"
#include "app/core/app_localizer.h"
#include "app/cards/scan/barcode_scanner_dialog.h"
#include "app/cards/scan/prepaid_multipay_nfc.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/qr_code_view.h"
#include "app/prepaid/prepaid_card_face.h"
#include "app/prepaid/prepaid_form_page.h"
#include "app/prepaid/prepaid_offline_cache.h"
#include "app/prepaid/prepaid_screen_parts.h"
#include "tests/support/biometrics.h"
#include "tests/support/held_answer.h"
#include "tests/support/held_workers.h"

#include <QBuffer>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPdfDocument>
#include <QToolButton>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;
using Nfc = PrepaidMultipayNfcService;

const char* kCards = "/prepaid-multipay-cards";

// Builds the signed-in user. The entries of extra are written over the two default rights, so a
// test can add a right or take one away by passing false. Id 17 is also the owner under which the
// offline copy is looked up.
Json holder(Json extra = Json::object())
{
    Json permissions{{"canUsePrepaidMultipayCards", true}, {"canUsePrepaidMultipayNfc", true}};
    for (const auto& [key, value] : extra.items())
        permissions[key] = value;
    return Json{{"id", 17}, {"username", "maha"}, {"fullName", "Maha Saleh"}, {"permissions", permissions}};
}

// The card with a full raw number, which the barcode and the payment payload need. Its balance of
// 50 is the limit that the direct payment test probes with 50.01 and 50. The second activity entry
// has neither label nor date, yet must still get its row.
Json activeCard()
{
    return Json{{"id", 1},
                {"status", "active"},
                {"label", "Family"},
                {"cardNumber", "6000 **** **** 0001"},
                {"rawCardNumber", "6000123412340001"},
                {"expiryLabel", "03/27"},
                {"expiryMonth", 3},
                {"expiryYear", 2027},
                {"balance", 50},
                {"loadedAmount", 80},
                {"spentAmount", 30},
                {"dailyUsage", {{"amount", 5}, {"amountLimit", 200}, {"count", 1}, {"countLimit", 10}}},
                {"createdAt", "2026-01-02T08:30:00Z"},
                {"warnings", {"expiring_soon"}},
                {"activity", {{{"type", "prepaid_multipay_reload"}, {"label", "Reload"}, {"amount", 30}, {"createdAt", "2026-02-01T10:00:00Z"}},
                              {{"type", "prepaid_multipay_approve"}, {"amount", 0}}}}};
}

// One card for each of three statuses: the active and the frozen one can be ticked for printing,
// the spent one cannot. The settings block is what switches contactless payment on; a test that
// answers without it gets those flows refused.
Json cardsAnswer()
{
    return Json{{"cards", {activeCard(), {{"id", 2}, {"status", "frozen"}, {"label", "Shop"}, {"cardNumber", "6000 **** **** 0002"}},
                           {{"id", 3}, {"status", "spent"}, {"label", "Old"}}}},
                {"payments", {{{"id", 70}, {"prepaidCardId", 1}, {"amount", 12.5}, {"merchantUsername", "shop1"},
                               {"remainingCardBalance", 50}, {"createdAt", "2026-03-01T09:00:00Z"}}}},
                {"settings", {{"nfc", {{"enabled", true}}}}},
                {"selfService", {{"canCreate", true}}}};
}

// Fixture for the screen tests: builds the tested screen through the real route table, stands in
// for every other route, and scripts dialogs through answer.
class PrepaidCardsScreenTest : public test::AdminScreenTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first: the lines after it already use its server, navigator and
        // fakes.
        AdminScreenTest::SetUp();
        test::turnOnBiometrics(fakes);
        // The desktop has no NFC.
        fakes.nfc->state = platform::NfcAvailability::NotSupported;
        server->on("GET", kCards, FakeResponse::json(cardsAnswer()));
        // Other routes open as labelled pages that keep their arguments.
        navigator.setRouteFactory([this](const QString& name, const QVariantMap& arguments) -> QWidget* {
            // Just the screen under test is built for real. Any other route yields an empty
            // scaffold named after it, and its name and arguments are noted in opened, so a test
            // can check a navigation without the target page's code.
            if (name == PrepaidMultipayCardsScreen::routeName)
                return RouteTable::find(name)->build(arguments);
            opened.append({name, arguments});
            auto* page = new PageScaffold;
            page->setObjectName(QStringLiteral("screen:") + name);
            return page;
        });
    }

    // Signs in before the push, since the first load depends on the user's rights, and returns
    // once that load is over. On a timeout the failure is recorded, but the pointer may be null or
    // its screen not loaded yet.
    PrepaidMultipayCardsScreen* openScreen(const Json& user = holder(), const QVariantMap& arguments = {})
    {
        signIn(QStringLiteral("t1"), user);
        window.show();
        navigator.push(PrepaidMultipayCardsScreen::routeName, arguments);
        PrepaidMultipayCardsScreen* screen = nullptr;
        // The screen pushed last, wherever it is on the stack: once its first load is done it may
        // already have opened a page of its own over it (the payments tab's scanner).
        EXPECT_TRUE(waitUntil([&] {
            // Cleared on each poll so that a screen that has left the stack is not kept from an
            // earlier round. The loop has no early exit: the last match wins, which is the newest
            // when two cards screens are stacked.
            screen = nullptr;
            for (QWidget* page : navigator.pages())
                if (auto* cards = qobject_cast<PrepaidMultipayCardsScreen*>(page))
                    screen = cards;
            return screen && screen->loadsFinished() >= 1;
        }));
        test::drainEvents();
        return screen;
    }

    template <typename T = QWidget>
    static T* child(QWidget* root, const QString& name)
    {
        return root->findChild<T*>(name);
    }
    // Collects the action names in the order findChildren gives them, which the tests compare as a
    // list. It looks at presence, not visibility. The prefix is 14 characters long, so
    // "prepaidAction:print" gives "print".
    static QStringList actionsShown(QWidget* screen)
    {
        QStringList names;
        auto* section = screen->findChild<QWidget*>(QStringLiteral("cardActionsSection"));
        if (!section)
            return names;
        for (QWidget* button : section->findChildren<QWidget*>())
            if (button->objectName().startsWith(QLatin1String("prepaidAction:")))
                names.append(button->objectName().mid(14));
        return names;
    }
    void press(QWidget* screen, const QString& name)
    {
        auto* button = screen->findChild<QWidget*>(name);
        // A failed assertion returns from this helper, not from the test, so the caller runs on
        // and its next expectation fails as well.
        ASSERT_NE(button, nullptr) << name.toStdString();
        click(button);
    }
    // The page pushed over the screen, once it is on top.
    PrepaidFormPage* formPage()
    {
        PrepaidFormPage* page = nullptr;
        // The cast gives null while another page is on top, so this waits out a push that happens
        // after asynchronous work. If none comes, the result is null.
        EXPECT_TRUE(waitUntil([&] {
            page = qobject_cast<PrepaidFormPage*>(navigator.currentPage());
            return page != nullptr;
        }));
        test::drainEvents();
        return page;
    }
    // Every named field must exist below root, as must the confirm button. The text is set
    // directly, without key events, and the click comes last. With an empty list it just confirms,
    // which is how plain questions are answered.
    void fillAndConfirm(QWidget* root, const QList<std::pair<QString, QString>>& fields)
    {
        for (const auto& [name, text] : fields)
            root->findChild<QLineEdit*>(name)->setText(text);
        root->findChild<PelveraButton*>(QStringLiteral("confirmButton"))->click();
    }
    // Answers the next form dialog with `fields`; every other dialog as by default.
    void answerForm(QList<std::pair<QString, QString>> fields)
    {
        // The handler holds its own copy of the fields, because it runs after this method has
        // returned. It stays in place until answer is set again, so one call serves several
        // dialogs in a row. Returning false leaves the dialog to the default answer.
        answer = [this, fields](QDialog* dialog) {
            if (dialog->objectName() != QStringLiteral("adminFormDialog") && dialog->objectName() != QStringLiteral("prepaidQuestion")
                && dialog->objectName() != QStringLiteral("nfcPaymentDialog"))
                return false;
            fillAndConfirm(dialog, fields);
            return true;
        };
    }

    // The reachability probe's answer decides.
    void setOnline(bool online)
    {
        // A 200 from the health route stands for online and a 503 for offline. The other routes
        // keep answering in both cases, so being offline here is what the connectivity service
        // believes, not a lost connection.
        server->on("GET", "/health", FakeResponse::json(Json::object(), online ? 200 : 503));
        Clock::advance(std::chrono::seconds(10));
        test::await(ConnectivityService::instance().checkNow());
        ASSERT_EQ(ConnectivityService::instance().isOnline(), online);
    }

    // Name and arguments of each route opened besides the tested screen, oldest first. It grows
    // for the whole test unless the test clears it.
    QList<std::pair<QString, QVariantMap>> opened;
};

// Walks one screen from the list through the print selection, the card details and revealing. The
// steps build on each other: the selection, the open card, the advanced actions and the revealed
// card all stay in the screen's state.
TEST_F(PrepaidCardsScreenTest, ListDetailsRevealAndTheDeviceCopy)
{
    PrepaidMultipayCardsScreen* screen = openScreen();
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("prepaidCardRow")).size(), 3);
    EXPECT_EQ(screen->findChildren<QCheckBox*>(QStringLiteral("printTick")).size(), 2) << "active and frozen only";
    // Both buttons are looked up from the window, not below the screen. The print button stays
    // hidden until something is selected.
    EXPECT_TRUE(child(screen->window(), QStringLiteral("topAddCard"))->isVisibleTo(screen->window()));
    EXPECT_FALSE(child(screen->window(), QStringLiteral("printSelected"))->isVisibleTo(screen->window()));
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("paymentRow")).size(), 1);
    EXPECT_EQ(stripIsolates(child<QLabel>(screen, QStringLiteral("paymentTitle"))->text()), QStringLiteral("دفع إلى shop1"));
    EXPECT_EQ(child<QLabel>(screen, QStringLiteral("paymentSecondLine"))->text(), QString()) << "the merchant is in the title already";
    // A payment of 12.5 is shown as money leaving the card, with a minus and two decimals. The
    // direction marks around it are stripped before comparing.
    EXPECT_EQ(stripIsolates(child<QLabel>(screen, QStringLiteral("paymentAmount"))->text()), QStringLiteral("-12.50"));

    // The answer is kept for this user.
    const auto snapshot = test::await(PrepaidMultipayOfflineCacheService::load(QStringLiteral("17")));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->cards.size(), 3);
    EXPECT_TRUE(snapshot->nfcEnabled);

    press(screen, QStringLiteral("selectPrintable"));
    // Two of the three cards: the spent one is left out, in step with its missing tick box.
    ASSERT_TRUE(waitUntil([&] { return screen->state().selectedForPrint.size() == 2; }));
    auto* print = child<QToolButton>(screen->window(), QStringLiteral("printSelected"));
    EXPECT_TRUE(print->isVisibleTo(screen->window()));
    EXPECT_EQ(print->text(), QStringLiteral("2"));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        test::setInterfaceLanguage(&window, language);
        test::drainEvents();
        screenshot(QStringLiteral("prepaid_cards_list_") + language, QSize(1280, 900));
    }
    test::setInterfaceLanguage(&window, QStringLiteral("ar"));

    // Opening a card shows the short action list first; the advanced switch below adds contactless
    // payment and edit, and the order is part of the check.
    screen->selectCard(activeCard());
    test::drainEvents();
    EXPECT_EQ(actionsShown(screen), (QStringList{"toggleNumber", "viewForPayment", "print", "reload"}));
    ASSERT_NE(child(screen, QStringLiteral("activationBox")), nullptr);
    // Everything is hidden at first: even the masked number with its 6000 and 0001 appears after
    // the reveal.
    EXPECT_EQ(child<QLabel>(screen, QStringLiteral("faceNumber"))->text(), QStringLiteral("•••• •••• •••• ••••"));
    press(screen, QStringLiteral("advancedToggle"));
    ASSERT_TRUE(waitUntil([&] { return screen->state().showAdvancedActions; }));
    test::drainEvents();
    EXPECT_EQ(actionsShown(screen), (QStringList{"toggleNumber", "viewForPayment", "print", "contactlessPayment", "reload", "edit"}));
    EXPECT_EQ(child(screen, QStringLiteral("statusSection")), nullptr) << "no manager";

    // Revealing asks for the confirmation; hiding does not; revealing again asks again.
    press(screen, QStringLiteral("prepaidAction:toggleNumber"));
    ASSERT_TRUE(waitUntil([&] { return screen->state().revealedCardIds.contains("1"); }));
    test::drainEvents();
    // Revealing changes two things: the face goes from dots to the partly masked cardNumber, while
    // the barcode carries the full rawCardNumber.
    EXPECT_EQ(child<QLabel>(screen, QStringLiteral("faceNumber"))->text(), QStringLiteral("6000 **** **** 0001"));
    EXPECT_EQ(child<PrepaidBarcodeBox>(screen, QStringLiteral("prepaidBarcode"))->code(), QStringLiteral("6000123412340001"));
    press(screen, QStringLiteral("detailsToggle"));
    ASSERT_TRUE(waitUntil([&] { return screen->state().showCardDetails; }));
    test::drainEvents();
    EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("activityRow")).size(), 2);
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        test::setInterfaceLanguage(&window, language);
        test::drainEvents();
        screenshot(QStringLiteral("prepaid_cards_details_") + language, QSize(1280, 2000));
    }
    // Neither a reload nor an approval counts as a security entry, so the filter leaves out both
    // activities and the empty notice takes their place.
    screen->setActivityFilter(QStringLiteral("security"));
    test::drainEvents();
    EXPECT_NE(child(screen, QStringLiteral("noActivity")), nullptr);
    // Refusal is set before hiding: that the card still hides shows that hiding asks for no
    // confirmation. The direct call afterwards tries to reveal again and is awaited, so the final
    // check sees the settled outcome.
    fakes.localAuthentication->answer = false;
    press(screen, QStringLiteral("prepaidAction:toggleNumber"));
    ASSERT_TRUE(waitUntil([&] { return !screen->state().revealedCardIds.contains("1"); }));
    test::await(screen->toggleCardNumber(activeCard()));
    EXPECT_FALSE(screen->state().revealedCardIds.contains("1")) << "refused: stays hidden";
}

// Runs one load per cause and checks what the user is shown: the stored copy, an error, or the
// notice that the feature is not enabled. The copy is used when the service cannot be reached,
// when just offline use was asked for, and when the account has no rights; a 500 does not bring it
// up.
TEST_F(PrepaidCardsScreenTest, OfflineCopyByCause)
{
    const Json other = holder(Json{{"canUsePrepaidMultipayCards", false}, {"canUsePrepaidMultipayNfc", false}});
    // A closed port makes the request fail as a network error, with no status code. That differs
    // from the 500 in the table, where the server did answer.
    const QString closedPort = QStringLiteral("http://127.0.0.1:1/api");
    const struct {
        const char* name;
        bool snapshot;
        Json user;
        QVariantMap arguments;
        std::optional<FakeResponse> serverAnswer; // none: unreachable
        bool offline;
        bool errorDialog;
        // Whether the test server saw the list request. In the unreachable rows it is false
        // because the API address points at another port, so it says nothing there about what the
        // screen tried.
        bool requested;
    } rows[] = {
        {"unreachable with a copy", true, holder(), {}, std::nullopt, true, false, false},
        {"unreachable without a copy", false, holder(), {}, std::nullopt, false, true, false},
        {"server error with a copy", true, holder(), {}, FakeResponse::json(Json{{"message", "boom"}}, 500), false, true, true},
        {"offline only with a copy", true, holder(), {{"offlineOnly", true}}, FakeResponse::json(cardsAnswer()), true, false, false},
        {"offline only without a copy", false, holder(), {{"offlineOnly", true}}, FakeResponse::json(cardsAnswer()), false, false, false},
        {"no rights with a copy", true, other, {}, FakeResponse::json(cardsAnswer()), true, false, false},
        {"no user id", true, Json{{"username", "maha"}, {"permissions", {{"canUsePrepaidMultipayCards", true}}}}, {},
         FakeResponse::json(cardsAnswer()), false, false, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        // Each row starts from empty storage; otherwise the copy saved for an earlier row would
        // turn up in those that expect none.
        fakes.secureStorage->entries.clear();
        if (row.snapshot)
            test::await(PrepaidMultipayOfflineCacheService::save("17", {activeCard()}, {}, true, false, false));
        if (row.serverAnswer) {
            // Set again in each such row, since an earlier row may have pointed the API at the
            // closed port.
            testonly::setApiBaseUrl(server->baseUrl().toString());
            server->on("GET", kCards, *row.serverAnswer);
        } else {
            testonly::setApiBaseUrl(closedPort);
        }
        server->clear();
        dialogs.clear();
        // The body behind the error dialog, seen while it is open (a network failure then goes home).
        std::optional<bool> notEnabledBehindError;
        // Watches without answering: false leaves the alert to the default answer. The optional
        // does two jobs: having a value means that an alert came up while a cards screen was on
        // the stack, and the value tells whether the not-enabled notice stood behind it.
        answer = [&](QDialog* dialog) {
            if (dialog->objectName() == QStringLiteral("alertDialog"))
                for (QWidget* page : navigator.pages())
                    if (auto* cards = qobject_cast<PrepaidMultipayCardsScreen*>(page))
                        notEnabledBehindError = cards->findChild<QWidget*>(QStringLiteral("prepaidNotEnabled")) != nullptr;
            return false;
        };
        signIn(QStringLiteral("t1"), row.user);
        window.show();
        navigator.push(PrepaidMultipayCardsScreen::routeName, row.arguments);
        // A guarded pointer, since a network failure may close the screen while the test still
        // waits on it.
        QPointer<PrepaidMultipayCardsScreen> screen;
        ASSERT_TRUE(waitUntil([&] {
            if (!screen)
                screen = qobject_cast<PrepaidMultipayCardsScreen*>(navigator.currentPage());
            // Either the load is over or an alert was seen. The optional counts here by having a
            // value, so a recorded false ends the wait as well.
            return (screen && screen->loadsFinished() >= 1) || notEnabledBehindError;
        }));
        test::drainEvents();
        EXPECT_EQ(!server->requestsTo("GET", kCards).isEmpty(), row.requested);
        EXPECT_EQ(notEnabledBehindError.has_value(), row.errorDialog);
        if (row.errorDialog) {
            EXPECT_TRUE(*notEnabledBehindError) << "the first load failed: nothing to show";
            ASSERT_TRUE(waitUntil([&] { return !screen || screen->loadsFinished() >= 1; }));
            // Empties the stack so that the next row starts afresh; a refused pop ends the loop
            // too. The checks further down are then skipped, as the screen may be gone.
            while (navigator.depth() > 0 && navigator.pop()) {
            }
            test::drainEvents();
            continue;
        }
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->state().offlineMode, row.offline);
        EXPECT_EQ(child(screen, QStringLiteral("offlineBanner")) != nullptr, row.offline);
        // Without an alert the screen shows one of two things: the offline banner over the copy,
        // or the not-enabled notice. Asking for offline use with no copy stored gives the notice,
        // without an error.
        EXPECT_EQ(child(screen, QStringLiteral("prepaidNotEnabled")) != nullptr, !row.offline);
        if (row.offline) {
            EXPECT_EQ(child(screen->window(), QStringLiteral("topAddCard"))->isVisibleTo(screen->window()), false);
            EXPECT_TRUE(screen->findChildren<QCheckBox*>(QStringLiteral("printTick")).isEmpty());
            EXPECT_NE(child(screen, QStringLiteral("limitNotice")), nullptr);
            // These conditions pick a single row, the unreachable one with a copy: the other
            // offline rows carry arguments or another user.
            if (!row.requested && row.arguments.isEmpty() && row.user == holder())
                screenshot(QStringLiteral("prepaid_cards_offline_ar"), QSize(1280, 800));
        }
        navigator.pop();
        test::drainEvents();
    }
    testonly::setApiBaseUrl(server->baseUrl().toString());
}

// The tab argument makes the screen open the scanner by itself after its first load, for a user
// who may accept payments. This happens once per screen, and later loads must not repeat it.
TEST_F(PrepaidCardsScreenTest, PaymentsTabOpensTheScannerOnceForAMerchant)
{
    // No settings here, so contactless payment is off; the scanner must open all the same.
    server->on("GET", kCards, FakeResponse::json(Json{{"cards", {activeCard()}}}));
    PrepaidMultipayCardsScreen* screen =
        openScreen(holder(Json{{"canAcceptPrepaidMultipayPayments", true}}), {{"openPaymentsTab", true}});
    ASSERT_TRUE(waitUntil([&] { return opened.size() == 1; }));
    EXPECT_EQ(opened.first().first, QStringLiteral("/scan-card"));
    EXPECT_EQ(opened.first().second.value("autoReadNfc"), QVariant(true));
    navigator.pop();
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() == screen; }));
    // Runs a second load after the scanner was closed, the moment at which a repeated opening
    // would show.
    test::await(screen->load());
    test::drainEvents();
    EXPECT_EQ(opened.size(), 1) << "once per screen";

    // Without the right nothing opens.
    navigator.pop();
    opened.clear();
    // Another argument that asks for accepting payments, this time with a user who lacks the right
    // to do so.
    openScreen(holder(), {{"autoAcceptNfc", true}});
    test::drainEvents();
    EXPECT_TRUE(opened.isEmpty());
}

// Follows creating, reloading, freezing and editing a card, and changing its code, on one screen.
// Recorded dialogs and requests carry over from step to step, so the checks on the first request
// or the last dialog rely on the order.
TEST_F(PrepaidCardsScreenTest, CreateReloadAndStatusActions)
{
    server->on("POST", kCards, FakeResponse::json(Json{{"card", {{"id", 9}}}}));
    server->on("POST", "/prepaid-multipay-cards/2/status", FakeResponse::json(Json::object()));
    PrepaidMultipayCardsScreen* screen = openScreen();

    // The checks run in order after the page has closed; nothing is sent for a refused input.
    const struct {
        const char* name;
        const char* amount;
        const char* code;
        const char* title;
    } refused[] = {{"", "x", "1", "اسم البطاقة مطلوب"}, {"Gift", "0", "123", "بيانات غير صالحة"}, {"Gift", "5", "١٢٣", "بيانات غير صالحة"}};
    for (const auto& row : refused) {
        const qsizetype before = dialogs.size();
        // Started without waiting for its end, which comes after the form page has been filled
        // below.
        screen->showCreateCardDialog();
        fillAndConfirm(formPage(), {{"nameField", row.name}, {"amountField", row.amount}, {"codeField", row.code}});
        ASSERT_TRUE(waitUntil([&] { return dialogs.size() == before + 1; }));
        EXPECT_EQ(dialogs.last().title, QString::fromUtf8(row.title));
    }
    EXPECT_TRUE(server->requestsTo("POST", kCards).isEmpty());

    screen->showCreateCardDialog();
    PrepaidFormPage* page = formPage();
    // The third entry stands for three years, as the request body shows below.
    page->findChild<QComboBox*>(QStringLiteral("yearsField"))->setCurrentIndex(2);
    fillAndConfirm(page, {{"nameField", " Gift "}, {"amountField", "0.5"}, {"codeField", "007"}});
    ASSERT_TRUE(waitUntil([&] { return dialogTitles().contains(QStringLiteral("تمت إضافة البطاقة")); }));
    // The refused inputs sent nothing, so the first request is this one. The name arrives trimmed,
    // and the code as text: as a number, 007 would lose its zeros.
    const Json body = server->requestsTo("POST", kCards).first().json();
    EXPECT_EQ(body.at("label"), "Gift");
    EXPECT_EQ(body.at("amount"), 0.5);
    EXPECT_EQ(body.at("pin"), "007");
    EXPECT_EQ(body.at("validityYears"), 3);
    EXPECT_EQ(body.at("localAuthMethod"), "biometric");
    EXPECT_EQ(screen->state().viewMode, QStringLiteral("details"));
    EXPECT_EQ(screen->state().selectedCardId, QStringLiteral("1")) << "card 9 is not listed: the first";

    // Reload: a zero amount is refused; freezing reloads without a success dialog.
    const qsizetype before = dialogs.size();
    screen->showReloadCardDialog(activeCard());
    fillAndConfirm(formPage(), {{"amountField", "0"}});
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == before + 1; }));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("مبلغ غير صالح"));

    answerForm({});
    const int loads = screen->loadsFinished();
    test::await(screen->updateStatus(Json{{"id", 2}, {"status", "active"}}, QStringLiteral("freeze")));
    EXPECT_EQ(server->requestsTo("POST", "/prepaid-multipay-cards/2/status").first().json().at("action"), "freeze");
    // Exactly one more load: the list is fetched again after the change. The last dialog being the
    // question itself shows that nothing followed it.
    EXPECT_EQ(screen->loadsFinished(), loads + 1);
    EXPECT_EQ(dialogs.last().name, QStringLiteral("prepaidQuestion")) << "no success dialog";

    // Edit: the name is required; the duration starts from the card's expiry.
    server->on("PUT", "/prepaid-multipay-cards/1", FakeResponse::json(Json{{"card", {{"id", 1}}}}));
    Json expiring = activeCard();
    // An expiry decades ahead comes out as 5 years in the form, and that value is sent when left
    // untouched.
    expiring["expiresAt"] = "2099-01-01T00:00:00";
    int shownYears = 0;
    // The blank name comes first and must send nothing, so the first PUT found afterwards is the
    // one with the valid name.
    for (const char* name : {" ", "Family Plus"}) {
        answer = [&, name](QDialog* dialog) {
            if (dialog->objectName() != QStringLiteral("adminFormDialog"))
                return false;
            shownYears = dialog->findChild<QComboBox*>(QStringLiteral("yearsField"))->currentData().toInt();
            fillAndConfirm(dialog, {{"nameField", name}});
            return true;
        };
        test::await(screen->editCardDetails(expiring));
    }
    EXPECT_EQ(shownYears, 5);
    EXPECT_TRUE(dialogTitles().contains(QStringLiteral("اسم البطاقة مطلوب")));
    const Json edited = server->requestsTo("PUT", "/prepaid-multipay-cards/1").first().json();
    EXPECT_EQ(edited.at("label"), "Family Plus");
    EXPECT_EQ(edited.at("validityYears"), 5);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تم تعديل البطاقة"));

    // The current code has two digits and the new one three, so the refusal is due to the current
    // one.
    answerForm({{"currentCodeField", "12"}, {"newCodeField", "456"}});
    test::await(screen->changeSecurityCode(activeCard()));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("كود غير صالح"));
}

// A scan looks the card up, and the reload form opens for it after the scanner's primary action.
// The card found is not in the list, which shows that the reload works from the lookup's answer:
// its request path carries id 44.
TEST_F(PrepaidCardsScreenTest, ReloadByBarcodeReloadsTheLastCardFound)
{
    server->on("GET", "/prepaid-multipay-cards/lookup/6000999/reload", FakeResponse::json(Json{{"message", "not found"}}, 404));
    server->on("GET", "/prepaid-multipay-cards/lookup/6000123412340001/reload",
               FakeResponse::json(Json{{"card", {{"id", 44}, {"label", " "}, {"balance", 20}}}}));
    PrepaidMultipayCardsScreen* screen = openScreen();
    QPointer<BarcodeScannerDialog> scanner;
    // Claims the scanner by returning true and leaves it open, so that the test can feed it codes;
    // other dialogs get the default answer.
    answer = [&](QDialog* dialog) {
        scanner = qobject_cast<BarcodeScannerDialog*>(dialog);
        return scanner != nullptr;
    };
    screen->scanAndReloadPrepaidCard();
    ASSERT_TRUE(waitUntil([&] { return scanner != nullptr; }));
    EXPECT_NE(scanner->findChild<QWidget*>(QStringLiteral("cameraErrorView")), nullptr) << "no camera here";
    // A failed lookup shows in the scanner; a found card is kept for after it closes.
    scanner->handleDetect({QStringLiteral("6000999")});
    ASSERT_TRUE(waitUntil([&] { return !scanner->isResolving() && scanner->currentResult(); }));
    // Clears the failed result before the next code. The wait after it also asks for a primary
    // action, because running that action is the next step.
    test::await(scanner->resetScanner());
    scanner->handleDetect({QStringLiteral("6000123412340001")});
    ASSERT_TRUE(waitUntil([&] { return !scanner->isResolving() && scanner->currentResult() && scanner->currentResult()->onPrimaryAction; }));
    // The label is a single space, so a general title is used in its place.
    EXPECT_EQ(scanner->currentResult()->title, QStringLiteral("بطاقة دفع مسبق"));
    EXPECT_EQ(stripIsolates(scanner->currentResult()->message), QStringLiteral("الرصيد الحالي: 20"));
    test::await(scanner->runPrimaryAction());
    PrepaidFormPage* page = formPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), QStringLiteral("شحن البطاقة"));
    server->on("POST", "/prepaid-multipay-cards/44/reload", FakeResponse::json(Json{{"card", {{"id", 44}}}}));
    fillAndConfirm(page, {{"amountField", "5"}});
    ASSERT_TRUE(waitUntil([&] { return dialogTitles().contains(QStringLiteral("تم شحن البطاقة")); }));
    EXPECT_EQ(server->requestsTo("POST", "/prepaid-multipay-cards/44/reload").first().json().at("amount"), 5);
    EXPECT_EQ(screen->state().selectedCardId, QStringLiteral("1")) << "card 44 is not in the list: the first";
    EXPECT_TRUE(waitUntil([&] { return !screen->state().reloading; })) << "free once the dialog is dismissed";
}

// Both halves hold back a server answer, close the screen, then let the answer in. What must not
// happen is a write to storage or a dialog on behalf of a screen that no longer exists.
TEST_F(PrepaidCardsScreenTest, AnswersAfterTheScreenHasGoneAreIgnored)
{
    // A load in flight.
    {
        test::HeldAnswer held(FakeResponse::json(cardsAnswer()));
        server->on("GET", kCards, held.handler());
        signIn(QStringLiteral("t1"), holder());
        window.show();
        navigator.push(PrepaidMultipayCardsScreen::routeName);
        ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
        // Turns null when the page is destroyed, which is the moment the answer may be let go;
        // released earlier, it would reach a living screen.
        QPointer<QWidget> screen = navigator.currentPage();
        navigator.pushReplacement(QStringLiteral("/home"));
        ASSERT_TRUE(waitUntil([&] { return !screen; }));
        held.release();
    }
    // Waits for the abandoned work to run out. Without this, the two checks below could pass
    // merely because the answer had not been handled yet.
    ASSERT_TRUE(waitUntil([&] { return ApiService::detachedWorkInFlight() == 0; }));
    test::drainEvents();
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_FALSE(test::await(PrepaidMultipayOfflineCacheService::load("17"))) << "nothing saved for a screen that is gone";

    // An action in flight.
    server->on("GET", kCards, FakeResponse::json(cardsAnswer()));
    QPointer<PrepaidMultipayCardsScreen> screen = openScreen();
    test::HeldAnswer renew(FakeResponse::json(Json{{"card", {{"id", 1}}}}));
    server->on("POST", "/prepaid-multipay-cards/1/renew", renew.handler());
    answerForm({});
    // The task is kept and awaited at the end: it must finish although the screen it ran on has
    // been destroyed.
    auto flow = screen->renewCard(activeCard());
    ASSERT_TRUE(waitUntil([&] { return renew.arrived(); }));
    // Taken after the question was answered, so that dialog is part of the count and any further
    // one would be a message shown too late.
    const qsizetype shown = dialogs.size();
    navigator.pushReplacement(QStringLiteral("/home"));
    ASSERT_TRUE(waitUntil([&] { return !screen; }));
    renew.release();
    test::await(std::move(flow));
    EXPECT_EQ(dialogs.size(), shown) << "no success dialog over another screen";
}

// Follows a card's contactless binding through one long sequence. The service sets the sequence
// number to 8, the first offline payment takes 9, a rejected one leaves it at 9, and a rejected
// one with the device gone offline takes 10. Keys and binding live in storage and carry over
// between the steps, so these cannot be reordered.
TEST_F(PrepaidCardsScreenTest, ContactlessOnThisDesktop)
{
    server->on("POST", "/prepaid-multipay-cards/1/nfc/prepare",
               FakeResponse::json(Json{{"authorization", {{"type", "prepaid_multipay_nfc_payment"}, {"cardRef", "ref-1"}, {"sequence", 8},
                                                          {"amount", "5.00"}, {"expiresAt", "2026-03-01T09:31:00Z"}}}}));
    // This answer has no card reference, which matters for the set-up further down: the device is
    // registered, yet no binding is stored.
    server->on("POST", "/prepaid-multipay-cards/1/nfc/devices", FakeResponse::json(Json{{"device", {{"lastSequence", 3}}}}));
    PrepaidMultipayCardsScreen* screen = openScreen();

    // No NFC: set-up stops before its question; writing reaches the write and fails there.
    test::await(screen->activateNfcPayment(activeCard()));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("الاتصال القريب غير متاح"));
    // One dialog in all: the availability check comes before the confirmation question.
    EXPECT_EQ(dialogs.size(), 1);
    answerForm({});
    test::await(screen->writeCardToNfc(activeCard()));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تعذر حفظ البطاقة"));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("NFC غير متاح أو غير مفعل على هذا الجهاز."));
    // The busy flag must fall on the failure path too, or the screen would stay marked as writing.
    EXPECT_FALSE(screen->state().nfcWriting);

    // An inactive card and refused inputs stop before anything is sent.
    test::await(screen->publishHcePaymentAuthorization(Json{{"id", 2}, {"status", "frozen"}}));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("بطاقة غير نشطة"));
    // Zero, a trailing letter and a code of two digits: each pair has one wrong part, and all
    // three end under the same title.
    for (const auto& [amount, code] : {std::pair{"0", "007"}, std::pair{"5a", "007"}, std::pair{"5", "07"}}) {
        answerForm({{"amountField", amount}, {"codeField", code}});
        test::await(screen->publishHcePaymentAuthorization(activeCard()));
        EXPECT_EQ(dialogs.last().title, QStringLiteral("بيانات غير مكتملة")) << amount << " " << code;
    }
    EXPECT_TRUE(server->requestsTo("POST", "/prepaid-multipay-cards/1/nfc/prepare").isEmpty());

    // Online: the service's payload is signed and the binding follows its sequence; there is no
    // card emulation to hand it to.
    answerForm({{"amountField", "5"}, {"codeField", "007"}});
    test::await(screen->publishHcePaymentAuthorization(activeCard()));
    const Json prepared = server->requestsTo("POST", "/prepaid-multipay-cards/1/nfc/prepare").first().json();
    EXPECT_EQ(prepared.at("pin"), "007");
    EXPECT_EQ(prepared.at("amount"), 5);
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تعذر تجهيز دفع بدون وسم"));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("دفع NFC بدون وسم مدعوم على Android فقط."));
    // The hand-over failed, yet the binding is there: it is stored from the service's answer
    // whatever becomes of the payload, so the number 8 counts as used.
    const auto binding = test::await(Nfc::paymentBinding("1"));
    ASSERT_TRUE(binding);
    EXPECT_EQ(binding->cardRef, QStringLiteral("ref-1"));
    EXPECT_EQ(binding->lastSequence, 8);
    EXPECT_FALSE(screen->state().nfcPublishing);

    // Offline, the device builds the authorization from its binding and takes the next sequence.
    setOnline(false);
    answerForm({{"amountField", "5"}, {"codeField", "007"}});
    test::await(screen->publishHcePaymentAuthorization(activeCard()));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تعذر تجهيز دفع بدون وسم"));
    // One above the 8 from the service. The number moves on even though the hand-over failed
    // again, so the next authorization gets a fresh one.
    EXPECT_EQ(test::await(Nfc::paymentBinding("1"))->lastSequence, 9);
    EXPECT_EQ(server->requestsTo("POST", "/prepaid-multipay-cards/1/nfc/prepare").size(), 1);

    // A refused online preparation: offline only when the device dropped out meanwhile.
    setOnline(true);
    // The order matters: the plain rejection must leave the sequence at 9, and the second round,
    // where the device falls offline while the answer is held, builds its own authorization with
    // 10.
    for (const bool dropped : {false, true}) {
        test::HeldAnswer held(FakeResponse::json(Json{{"message", "rejected"}}, 422));
        server->on("POST", "/prepaid-multipay-cards/1/nfc/prepare", held.handler());
        answerForm({{"amountField", "5"}, {"codeField", "007"}});
        auto flow = screen->publishHcePaymentAuthorization(activeCard());
        ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
        if (dropped)
            setOnline(false);
        held.release();
        // The flow was started without waiting because its answer is held back; the cleared flag
        // tells that it is over.
        ASSERT_TRUE(waitUntil([&] { return !screen->state().nfcPublishing; }));
        EXPECT_EQ(dialogs.last().message, dropped ? QStringLiteral("دفع NFC بدون وسم مدعوم على Android فقط.") : QStringLiteral("rejected"));
        EXPECT_EQ(test::await(Nfc::paymentBinding("1"))->lastSequence, dropped ? 10 : 9);
    }
    setOnline(true);

    // Set-up where the tag reader works: an answer without a card reference stores no binding.
    fakes.nfc->state = platform::NfcAvailability::Enabled;
    // Removes the keys left from the earlier payments, so that the public key compared below
    // belongs to a pair made by this set-up.
    test::await(Nfc::deleteSigningKeyPair("1"));
    answerForm({});
    test::await(screen->activateNfcPayment(activeCard()));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تم تجهيز الجهاز"));
    const Json registered = server->requestsTo("POST", "/prepaid-multipay-cards/1/nfc/devices").first().json();
    EXPECT_EQ(QString::fromStdString(registered.at("publicKey").get<std::string>()),
              fakes.secureStorage->entries.value(Nfc::publicKeyKey("1")));
    EXPECT_FALSE(test::await(Nfc::paymentBinding("1")));

    // Contactless switched off: every flow but unlink says so.
    server->on("GET", kCards, FakeResponse::json(Json{{"cards", {activeCard()}}}));
    // The switch reaches the screen with a load; changing the server's answer alone would have no
    // effect on the flows.
    test::await(screen->load());
    for (auto flow : {&PrepaidMultipayCardsScreen::activateNfcPayment, &PrepaidMultipayCardsScreen::writeCardToNfc,
                      &PrepaidMultipayCardsScreen::publishHcePaymentAuthorization}) {
        test::await((screen->*flow)(activeCard()));
        EXPECT_EQ(dialogs.last().title, QStringLiteral("الدفع بدون تلامس غير مفعل"));
    }

    // Unlink asks nothing of the switch; refused by the service, the keys and binding stay.
    test::await(Nfc::savePaymentBinding("1", "ref-1", "device", 2));
    // Matched by prefix, because the path goes on after the last slash with a part that the test
    // does not fix.
    server->onPrefix("DELETE", "/prepaid-multipay-cards/1/nfc/devices/", FakeResponse::json(Json{{"message", "locked"}}, 409));
    answerForm({});
    test::await(screen->revokeThisNfcDevice(activeCard()));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تعذر إلغاء ربط الجهاز"));
    EXPECT_TRUE(test::await(Nfc::paymentBinding("1")));
    EXPECT_TRUE(fakes.secureStorage->entries.contains(Nfc::privateKeyKey("1")));
    server->onPrefix("DELETE", "/prepaid-multipay-cards/1/nfc/devices/", FakeResponse::json(Json::object()));
    // The local keys and binding go once the service has agreed. Dropped on a refusal, they would
    // leave a device that is still registered but can no longer sign.
    test::await(screen->revokeThisNfcDevice(activeCard()));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("تم إلغاء الربط"));
    EXPECT_FALSE(test::await(Nfc::paymentBinding("1")));
    EXPECT_FALSE(fakes.secureStorage->entries.contains(Nfc::privateKeyKey("1")));
}

// Each contactless flow of one card refuses a card that is not active under one title, each with
// its own reason, before it asks anything.
TEST_F(PrepaidCardsScreenTest, ContactlessFlowsRefuseAnInactiveCardWithTheirOwnReason)
{
    PrepaidMultipayCardsScreen* screen = openScreen();
    const struct {
        QCoro::Task<void> (PrepaidMultipayCardsScreen::*flow)(Json);
        const char* reason;
    } rows[] = {
        {&PrepaidMultipayCardsScreen::activateNfcPayment, "يمكن تجهيز الدفع بدون تلامس للبطاقات النشطة فقط."},
        {&PrepaidMultipayCardsScreen::writeCardToNfc, "يمكن حفظ البطاقة على وسم للبطاقات النشطة فقط."},
        {&PrepaidMultipayCardsScreen::publishHcePaymentAuthorization, "يمكن تجهيز الدفع بدون تلامس للبطاقات النشطة فقط."},
    };
    // NFC is reported as not supported throughout, and still the reason given is about the card:
    // its status is checked before the device.
    for (const auto& row : rows) {
        const qsizetype before = dialogs.size();
        test::await((screen->*row.flow)(Json{{"id", 2}, {"status", "frozen"}}));
        // Exactly one new dialog means that no question came before the refusal; it also makes
        // sure that there is a last dialog to read.
        ASSERT_EQ(dialogs.size(), before + 1) << row.reason;
        EXPECT_EQ(dialogs.last().title, QStringLiteral("بطاقة غير نشطة"));
        EXPECT_EQ(dialogs.last().message, QString::fromUtf8(row.reason));
    }
}

// A revealed face without a number encodes the payment text, which Code128 cannot carry (it is
// longer than a Code128 symbol holds, and Arabic besides): the reader icon shows, not a failure.
TEST(PrepaidCardFaceTest, BarcodeOrPlaceholder)
{
    const AppLocalizer english(QLocale(QLocale::English));
    // The bars field tells whether a barcode is drawn. The first two rows hold the same card, so
    // revealing alone makes the difference; the other two have no number and fall back to the
    // payload.
    const struct {
        const char* name;
        Json card;
        bool revealed;
        bool bars;
    } rows[] = {
        {"masked", activeCard(), false, false},
        {"revealed number", activeCard(), true, true},
        {"payload, Latin label", Json{{"id", 5}, {"label", "Gift"}}, true, false},
        {"payload, Arabic label", Json{{"id", 5}, {"label", "هدية"}}, true, false},
    };
    for (const auto& row : rows) {
        PrepaidCardFace face({row.card, row.revealed, false, {}, {}}, english, {});
        face.resize(600, 420);
        // Paints the face without showing it. The box is asked afterwards what it drew, so this
        // has to come first.
        face.grab();
        auto* box = face.findChild<PrepaidBarcodeBox*>();
        EXPECT_EQ(box->drewBars(), row.bars) << row.name;
    }
    // Pins the exact text, including the order of the keys and what absent data becomes: an empty
    // number, null for the expiry and 0.0 for the amount.
    EXPECT_EQ(PrepaidCardFace::barcodeText(Json{{"label", "Gift"}}),
              QStringLiteral(R"({"type":"prepaid_multipay_card","cardNumber":"","expiryMonth":null,"expiryYear":null,"amount":0.0,"label":"Gift"})"));
}

// Three columns from 600 pixels, else two; a lone button on the last row takes the whole row.
TEST(PrepaidActionGridTest, ColumnsAndTheLoneLastButton)
{
    // The gap is 8 pixels. At 900 wide, three columns give (900 - 16) / 3 = 294, and ten buttons
    // fill three rows and leave one alone at 900. At 599 wide, two columns give (599 - 8) / 2 =
    // 295, and of five buttons the last stands alone at 599.
    const struct {
        int buttons;
        int width;
        int lastWidth;
        int rows;
    } cases[] = {{10, 900, 900, 4}, {6, 900, 294, 2}, {5, 599, 599, 3}, {4, 599, 295, 2}, {1, 700, 700, 1}};
    for (const auto& row : cases) {
        QList<QWidget*> buttons;
        for (int i = 0; i < row.buttons; ++i)
            buttons.append(new PelveraButton(QStringLiteral("x")));
        prepaid_parts::ActionGrid grid(buttons);
        grid.setLayoutDirection(Qt::LeftToRight);
        // The height follows from the width, because the width decides the number of columns and
        // so of rows.
        grid.resize(row.width, grid.heightForWidth(row.width));
        grid.show();
        EXPECT_EQ(buttons.last()->width(), row.lastWidth) << row.buttons << " at " << row.width;
        // A single button fills its row, so the column formula does not hold for it.
        if (row.buttons > 1) {
            EXPECT_EQ(buttons.first()->width(), row.width >= 600 ? (row.width - 16) / 3 : (row.width - 8) / 2)
            << row.buttons << " at " << row.width;
        }
        // Buttons of one row share their top edge, so the number of distinct tops is the number of
        // rows.
        QSet<int> tops;
        for (QWidget* button : buttons)
            tops.insert(button->y());
        EXPECT_EQ(tops.size(), row.rows) << row.buttons << " at " << row.width;
    }
}

// Covers paying by showing a code, first as a plain card holder and then as a merchant: the amount
// page checks the input against the balance, then a dialog shows the code that carries card and
// amount.
TEST_F(PrepaidCardsScreenTest, DirectPaymentAmountPageAndReadyDialog)
{
    PrepaidMultipayCardsScreen* screen = openScreen();
    QString shownPayload;
    bool scanShown = true;
    // Reads the dialog while it is open and then cancels it. The payload doubles as the signal
    // that the dialog came up, and scanShown starts as true so that finding it false proves that
    // the dialog was read.
    answer = [&](QDialog* dialog) {
        if (dialog->objectName() != QStringLiteral("directPaymentReady"))
            return false;
        shownPayload = dialog->findChild<QrCodeView*>(QStringLiteral("paymentQr"))->text();
        scanShown = dialog->findChild<QWidget*>(QStringLiteral("confirmButton"))->isVisibleTo(dialog);
        test::saveScreenshot(dialog->window(), QStringLiteral("prepaid_direct_payment_ready"), QSize(1280, 1000));
        dialog->findChild<QAbstractButton*>(QStringLiteral("cancelButton"))->click();
        return true;
    };
    screen->showCardForDirectPayment(activeCard());
    PrepaidFormPage* page = formPage();
    auto* error = page->findChild<QLabel*>(QStringLiteral("amountError"));
    fillAndConfirm(page, {{"amountField", "50.01"}});
    screenshot(QStringLiteral("prepaid_direct_payment_amount_ar"), QSize(1000, 700));
    // All four attempts use the same page, since a refused amount does not close it. 50.01 is just
    // above the balance of 50, and "12,5" is refused because of its comma.
    for (const auto& [typed, message] : {std::pair{"50.01", "المبلغ أكبر من الرصيد المتاح."}, std::pair{"0", "أدخل مبلغًا صحيحًا."},
                                         std::pair{"", "أدخل مبلغًا صحيحًا."}, std::pair{"12,5", "أدخل مبلغًا صحيحًا."}}) {
        fillAndConfirm(page, {{"amountField", typed}});
        EXPECT_TRUE(error->isVisibleTo(page)) << typed;
        EXPECT_EQ(error->text(), QString::fromUtf8(message));
    }
    QTest::keyClick(page->findChild<QLineEdit*>(QStringLiteral("amountField")), Qt::Key_5);
    EXPECT_FALSE(error->isVisibleTo(page)) << "typing clears the error";
    // Exactly the balance is allowed: the limit is inclusive.
    fillAndConfirm(page, {{"amountField", "50"}});
    ASSERT_TRUE(waitUntil([&] { return !shownPayload.isEmpty(); }));
    EXPECT_EQ(shownPayload, QStringLiteral(R"({"type":"prepaid_multipay_card","cardNumber":"6000123412340001","expiryMonth":3,)"
                                           R"("expiryYear":2027,"amount":50.0,"label":"Family"})"));
    EXPECT_FALSE(scanShown) << "only a merchant scans";
    // The code carries the full number, so the card counts as revealed from here on.
    EXPECT_TRUE(screen->state().revealedCardIds.contains("1"));

    // A card without any number: the error, no amount page.
    const qsizetype pages = navigator.depth();
    // This flow can be awaited at once, as it ends at the error and opens no page to fill in.
    test::await(screen->showCardForDirectPayment(Json{{"id", 3}, {"status", "active"}}));
    EXPECT_EQ(dialogs.last().title, QStringLiteral("بيانات البطاقة غير متاحة"));
    EXPECT_EQ(navigator.depth(), pages);

    // A merchant scans the code as a merchant: the scan screen opens on it.
    navigator.pop();
    PrepaidMultipayCardsScreen* merchant = openScreen(holder(Json{{"canAcceptPrepaidMultipayPayments", true}}));
    answer = [](QDialog* dialog) {
        if (dialog->objectName() != QStringLiteral("directPaymentReady"))
            return false;
        dialog->findChild<PelveraButton*>(QStringLiteral("confirmButton"))->click();
        return true;
    };
    merchant->showCardForDirectPayment(activeCard());
    fillAndConfirm(formPage(), {{"amountField", "12.125"}});
    ASSERT_TRUE(waitUntil([&] { return !opened.isEmpty(); }));
    EXPECT_EQ(opened.last().first, QStringLiteral("/scan-card"));
    // The amount 12.125 is rounded to two decimals, with the half going up, before it enters the
    // code: 12.13.
    EXPECT_TRUE(opened.last().second.value("initialBarcode").toString().contains(QStringLiteral("\"amount\":12.13,")));
}

// The number of print jobs is the measure in this test: it stays the same when a card cannot be
// revealed and grows by one for each accepted call, however many cards the sheet holds.
TEST_F(PrepaidCardsScreenTest, PrintingRevealsOnceAndSkipsCardsWithoutNumbers)
{
    Json answerJson = cardsAnswer();
    // Gives the frozen card a number as well, so that both cards selected for printing have one.
    answerJson["cards"][1]["rawCardNumber"] = "6000123412340002";
    server->on("GET", kCards, FakeResponse::json(answerJson));
    PrepaidMultipayCardsScreen* screen = openScreen();
    test::await(screen->printPrepaidCard(Json{{"status", "active"}}));
    EXPECT_TRUE(fakes.printing->printed.isEmpty()) << "a card without an id is never revealed";

    screen->selectPrintable();
    test::await(screen->printSelectedPrepaidCards());
    ASSERT_EQ(fakes.printing->printed.size(), 1);
    EXPECT_EQ(screen->state().revealedCardIds, (QSet<QString>{"1", "2"}));
    // QBuffer reads from this array without copying it, so the array must outlive the buffer, and
    // the buffer the document that loads from it.
    QByteArray bytes = fakes.printing->printed.first();
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    EXPECT_EQ(document.pageCount(), 1);
    EXPECT_TRUE(document.metaData(QPdfDocument::MetaDataField::Title).toString().startsWith("prepaid_cards_a4_"));

    // Already revealed: no second confirmation; refusing it would stop the print.
    fakes.localAuthentication->answer = false;
    test::await(screen->printSelectedPrepaidCards());
    EXPECT_EQ(fakes.printing->printed.size(), 2);
    test::await(screen->printPrepaidCard(answerJson["cards"][1]));
    EXPECT_EQ(fakes.printing->printed.size(), 3);
    // The refused confirmation falls back to a code, whose request is held so that it can end here.
    test::HeldAnswer codeSent(FakeResponse::json(Json{{"message", "sent"}}));
    server->on("POST", "/auth/transfer-security/request-otp", codeSent.handler());
    // Card 3 has not been revealed, so this print needs the confirmation that is now refused.
    test::await(screen->printPrepaidCard(Json{{"id", 3}, {"status", "spent"}}));
    EXPECT_EQ(fakes.printing->printed.size(), 3) << "refused confirmation prints nothing";
    ASSERT_TRUE(waitUntil([&] { return codeSent.arrived(); }));
    EXPECT_TRUE(codeSent.deliver(QStringLiteral("/auth/transfer-security/request-otp")));
}

// A print whose file is still being made when its screen closes ends there: no print dialog, no
// message, for one card as for the sheet.
TEST_F(PrepaidCardsScreenTest, ClosedWhileItsPrintIsMadeItShowsNothing)
{
    Json answerJson = cardsAnswer();
    answerJson["cards"][1]["rawCardNumber"] = "6000123412340002";
    server->on("GET", kCards, FakeResponse::json(answerJson));
    // The notice of a file being made waits on the clock: a slow turn shows none over the screen.
    Clock::set(Clock::now());
    // Both ways of printing as callables. The sheet also has to select its cards each time,
    // because the selection belongs to a screen and each round opens a new one.
    const struct {
        const char* name;
        std::function<QCoro::Task<void>(PrepaidMultipayCardsScreen*)> print;
    } prints[] = {
        {"one card", [](PrepaidMultipayCardsScreen* screen) { return screen->printPrepaidCard(activeCard()); }},
        {"the sheet",
         [](PrepaidMultipayCardsScreen* screen) {
             screen->selectPrintable();
             return screen->printSelectedPrepaidCards();
         }},
    };
    for (const auto& print : prints) {
        SCOPED_TRACE(print.name);
        QPointer<PrepaidMultipayCardsScreen> screen = openScreen();
        ASSERT_TRUE(screen);
        // Printed once first, so that the card is revealed and the file is all that is left to wait for.
        test::await(print.print(screen));
        // The counts are taken after the first print, so that its job and any messages are not
        // charged to the second.
        const qsizetype printed = fakes.printing->printed.size();
        ASSERT_GE(printed, 1);
        const qsizetype shownDialogs = dialogs.size();
        const qsizetype shownSnacks = snacks.size();

        // Holds the workers from here on; made before the first print, it would have kept that one
        // from finishing.
        test::HeldWorkers workers;
        // Starts the second print without waiting for it, as it cannot end while the workers are
        // held.
        test::Pending<void> printing(print.print(screen));
        ASSERT_TRUE(workers.holding()) << "the file is made on a worker";
        // Left for another page, as the sidebar leaves it.
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/home"));
        ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));
        // Released after the screen is gone, so the finished file comes back to a flow that has
        // lost its screen. The checks below mean something because that work has settled by then.
        ASSERT_TRUE(workers.releaseAndSettle());
        test::drainEvents();
        // The flow must come to an end and not hang on its lost screen.
        EXPECT_TRUE(printing.ended());
        EXPECT_EQ(fakes.printing->printed.size(), printed);
        EXPECT_EQ(dialogs.size(), shownDialogs);
        EXPECT_EQ(snacks.size(), shownSnacks);
    }
}

} // namespace
} // namespace pelvora

// The scan screen in the composed program across a change of language: the same screen throughout,
// with its card, typed code and work in flight, and none of its start-up actions run again.

#include "app/cards/scan/barcode_scanner_dialog.h"
#include "app/cards/scan/card_details_page.h"
#include "app/cards/scan/prepaid_multipay_nfc.h"
#include "app/cards/scan/scan_card_screen.h"
#include "app/core/alert_host.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/scan_widgets.h"

#include "shell/composed_app.h"
#include "support/held_answer.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <algorithm>
#include <ostream>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

const QString kNumber = QStringLiteral("1234567890123456");
const QString kLookup = QStringLiteral("/cards/") + kNumber;
const QString kRedeem = QStringLiteral("/cards/card-1/redeem");

Json cardJson()
{
    return Json{{"id", "card-1"},         {"barcode", kNumber.toStdString()}, {"value", 25},
                {"cardType", "standard"}, {"visibilityScope", "general"},     {"status", "unused"},
                {"ownerId", "7"},         {"createdAt", "2025-05-01T10:00:00Z"}};
}

const Json kRights{{"canScanCards", true},          {"canRedeemCards", true},
                   {"canIssueCards", true},         {"canTransfer", true},
                   {"canAcceptPrepaidMultipayPayments", true}, {"canUsePrepaidMultipayNfc", true}};

// A dialog as it was shown: its kind and words.
struct Shown {
    QString name;
    QString title;
};

class ScanLanguageTest : public test::ComposedAppTest {
protected:
    void SetUp() override
    {
        ComposedAppTest::SetUp();
        AlertHost::setTestHook({[this](QDialog* dialog) { answer(dialog); }, {}});
    }

    void TearDown() override
    {
        AlertHost::clearTestHook();
        ComposedAppTest::TearDown();
    }

    // The camera dialog and every other dialog are closed at once; alerts are acknowledged.
    void answer(QDialog* dialog)
    {
        Shown seen{qobject_cast<BarcodeScannerDialog*>(dialog) ? QStringLiteral("camera") : dialog->objectName(), {}};
        if (auto* title = dialog->findChild<QLabel*>(QStringLiteral("alertTitle")))
            seen.title = stripIsolates(title->text());
        dialogs.append(seen);
        if (auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton")))
            ok->click();
        else
            dialog->reject();
    }

    ScanCardScreen* openSignedIn(const QString& route, const QVariantMap& arguments = {})
    {
        onboardingSeen();
        signIn(user(kRights, Json{{"transferVerificationStatus", "approved"}}));
        setPin(true);
        service.on("GET", kLookup, FakeResponse::json(Json{{"card", cardJson()}, {"autoRedeemed", false}}));
        if (!startApplication())
            return nullptr;
        root->activateWindow();
        auto* screen = open<ScanCardScreen>(route, arguments);
        return screen && waitUntil([screen] { return !screen->isLoading(); }) ? screen : nullptr;
    }

    // Opens the manual entry, looks the card up through it, then types a code of which only part is
    // written, the keyboard in it.
    static void showCardAndType(const QPointer<ScanCardScreen>& screen, QLineEdit*& field)
    {
        field = screen->findChild<QLineEdit*>(QStringLiteral("scanCodeField"));
        ASSERT_TRUE(field);
        screen->findChild<ScanButton*>(QStringLiteral("scan-toggle-manual-entry"))->click();
        ASSERT_TRUE(screen->isManualEntryShown());
        if (!screen->currentCard()) {
            field->setText(kNumber);
            QTest::keyClick(field, Qt::Key_Return);
            ASSERT_TRUE(waitUntil([&screen] { return !screen || screen->currentCard().has_value(); }));
            ASSERT_TRUE(screen) << "the screen was replaced";
        }
        field->setFocus();
        field->clear();
        QTest::keyClicks(field, QStringLiteral("98765"));
        field->setCursorPosition(2);
        ASSERT_TRUE(waitUntil([field] { return field->hasFocus(); }));
    }

    QList<Shown> dialogs;
};

// A mode of the screen: a route with its arguments and the start-up work they ask for.
struct Mode {
    const char* name;
    const char* route;
    QVariantMap arguments;
    bool lookup;   // the initial code is looked up by itself, once
    bool camera;   // the camera dialog opens by itself, once
    bool nfc;      // a contactless read starts by itself, once
    bool creator;  // the temporary-transfer creator opens by itself, once
};

void PrintTo(const Mode& mode, std::ostream* out) { *out << mode.name; }

class ScanLanguageModes : public ScanLanguageTest, public ::testing::WithParamInterface<Mode> {};

// Every mode of the screen, opened with its route's own start-up work: after a switch both ways it is
// the same screen with the same card, manual entry, typed code, cursor and keyboard; nothing was looked
// up, opened or read again; and its own words are in the new language.
TEST_P(ScanLanguageModes, KeepItsStateAndRunNothingAgain)
{
    const Mode& mode = GetParam();
    QPointer<ScanCardScreen> screen = openSignedIn(QLatin1String(mode.route), mode.arguments);
    ASSERT_TRUE(screen);
    const auto opened = [&](const char* kind) {
        return std::count_if(dialogs.begin(), dialogs.end(), [kind](const Shown& d) { return d.name == QLatin1String(kind); });
    };
    if (mode.lookup) {
        ASSERT_TRUE(waitUntil([&] { return !screen || screen->currentCard().has_value(); }));
        ASSERT_TRUE(screen && screen->currentCard()) << "the initial code is looked up";
    }
    if (mode.camera) {
        ASSERT_TRUE(waitUntil([&] { return opened("camera") == 1 && !screen->isScannerDialogOpen(); }));
    }
    if (mode.nfc) {
        ASSERT_TRUE(waitUntil([&] { return fakes.nfc->sessionsStarted == 1; }));
    }
    if (mode.creator) {
        ASSERT_TRUE(waitUntil([&] { return !dialogs.isEmpty(); })) << "the transfer creator opens";
    }
    QLineEdit* field = nullptr;
    showCardAndType(screen, field);
    if (HasFatalFailure())
        return;
    test::drainEvents();
    EXPECT_EQ(service.requestsTo("GET", kLookup).size(), 1) << "one lookup: the start-up's or the typed one";
    const qsizetype dialogsBefore = dialogs.size();
    const int sessionsBefore = fakes.nfc->sessionsStarted;
    const QStringList arabicBefore = test::shownTexts(screen);

    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        const bool english = QLatin1String(language) == QLatin1String("en");
        ASSERT_TRUE(switchLanguage(language));
        EXPECT_TRUE(test::readsInNewLanguage(screen, english, arabicBefore));
        ASSERT_TRUE(screen) << "the screen was replaced";
        EXPECT_EQ(screenOf(navigator()->currentPage()), screen.data());
        ASSERT_TRUE(screen->currentCard());
        EXPECT_EQ(screen->currentCard()->barcode, kNumber);
        EXPECT_TRUE(screen->isManualEntryShown());
        EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("scan-manual-entry"))->isVisible());
        EXPECT_EQ(field->text(), QStringLiteral("98765"));
        EXPECT_EQ(field->cursorPosition(), 2);
        EXPECT_TRUE(waitUntil([field] { return field->hasFocus(); })) << "the keyboard stays in the field";
        EXPECT_EQ(service.requestsTo("GET", kLookup).size(), 1) << "nothing looked up again";
        EXPECT_EQ(dialogs.size(), dialogsBefore) << "no dialog opened by itself again";
        EXPECT_EQ(fakes.nfc->sessionsStarted, sessionsBefore) << "no contactless read started again";
    }
    if (mode.nfc) {
        // The read still waiting for a card ends at its limit, as it would on the desk.
        Clock::set(Clock::now());
        Clock::advance(PrepaidMultipayNfcService::sessionLimit + std::chrono::seconds(1));
        EXPECT_TRUE(waitUntil([&] { return !fakes.nfc->stops.isEmpty(); }));
        test::drainEvents();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Routes, ScanLanguageModes,
    ::testing::Values(Mode{"scan with a code and the transfer creator", "/scan-card",
                           {{"initialBarcode", kNumber}, {"openTemporaryTransferCreator", true}}, true, false, false, true},
                      Mode{"camera", "/scan-card-camera", {}, false, true, false, false},
                      Mode{"scan reading contactless", "/scan-card", {{"autoReadNfc", true}}, false, false, true, false},
                      Mode{"contactless accept", "/prepaid-multipay-contactless-accept", {}, false, false, true, false}),
    [](const ::testing::TestParamInfo<Mode>& info) {
        QString name = QString::fromLatin1(info.param.name);
        name.replace(QLatin1Char(' '), QLatin1Char('_'));
        return name.toStdString();
    });

// A redemption sent before the switch ends on the same screen, its outcome said in the new language.
TEST_F(ScanLanguageTest, ARedeemInFlightShowsItsOutcomeInTheNewLanguage)
{
    QPointer<ScanCardScreen> screen = openSignedIn(QStringLiteral("/scan-card"));
    ASSERT_TRUE(screen);
    QLineEdit* field = nullptr;
    showCardAndType(screen, field);
    if (HasFatalFailure())
        return;
    test::HeldAnswer held(FakeResponse::json(Json{{"balance", 125}}));
    service.on("POST", kRedeem, held.handler());
    auto* redeem = screen->findChild<ScanButton*>(QStringLiteral("scan-redeem-button"));
    ASSERT_TRUE(redeem);
    const qsizetype dialogsBefore = dialogs.size();
    redeem->click();
    ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));

    ASSERT_TRUE(switchLanguage("en"));
    ASSERT_TRUE(held.deliver(kRedeem));
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() > dialogsBefore; })) << "the outcome is shown";
    EXPECT_EQ(dialogs.last().title, QStringLiteral("Approved successfully"));
    ASSERT_TRUE(screen) << "the screen was replaced";
    EXPECT_TRUE(waitUntil([&] { return !screen->isProcessing(); }));
    EXPECT_FALSE(screen->currentCard()) << "the redeemed card is cleared";
    EXPECT_EQ(service.requestsTo("POST", kRedeem).size(), 1);
    switchLanguage("ar");
}

// The card's details, open over the screen, follow the language as the same page.
TEST_F(ScanLanguageTest, TheCardDetailsPageFollowsTheLanguage)
{
    QPointer<ScanCardScreen> screen = openSignedIn(QStringLiteral("/scan-card"));
    ASSERT_TRUE(screen);
    // A single-use card: the fee row of a balance card is Arabic in both languages on purpose.
    Json singleUse = cardJson();
    singleUse["cardType"] = "single_use";
    service.on("GET", kLookup, FakeResponse::json(Json{{"card", singleUse}, {"autoRedeemed", false}}));
    QLineEdit* field = nullptr;
    showCardAndType(screen, field);
    if (HasFatalFailure())
        return;
    screen->findChild<ScanButton*>(QStringLiteral("scan-show-details"))->click();
    QPointer<CardDetailsPage> page;
    ASSERT_TRUE(waitUntil([&] { return (page = screen->findChild<CardDetailsPage*>()) && page->isVisible(); }));
    const QStringList arabicBefore = test::shownTexts(page);

    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(switchLanguage(language));
        EXPECT_TRUE(test::readsInNewLanguage(page, QLatin1String(language) == QLatin1String("en"), arabicBefore));
        ASSERT_TRUE(page && screen) << "the page or its screen was replaced";
        EXPECT_TRUE(page->isVisible());
    }
}

} // namespace
} // namespace pelvora

// The quick transfer against the fake service: the fee and its fallbacks, the checks before and
// after the lookup, the posted body, the report kept under the form and its PDF read back.

#include "app/wallet/quick_transfer_screen.h"
#include "app/core/widgets/qr_code_view.h"

#include "app/core/widgets/auth_form_widgets.h"
#include "app/core/app_localizer.h"
#include "app/services/error_hooks.h"
#include "tests/support/cut_texts.h"
#include "tests/support/held_workers.h"
#include "tests/support/keys.h"
#include "wallet/wallet_fixture.h"

#include <ZXing/ReadBarcode.h>

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QPdfDocument>

namespace pelvora {
namespace {

using test::await;
using test::drainEvents;
using test::FakeResponse;
using test::waitUntil;

// No fee percentage is set here, so transfers by this account use the one percent fallback. The id
// 5 is also what the self-transfer case relies on, and a test that needs a phone for the receive
// code adds it to a copy.
const Json kSender{{"id", 5}, {"username", "noor"}, {"balance", 500}, {"permissions", {{"canTransfer", true}}}};
// The id is a number here but is expected as the string "42" in the posted body.
const Json kRecipient{{"id", 42}, {"username", "ali"}, {"fullName", "Ali Hasan"}, {"whatsapp", "00970599111222"},
                      {"role", "verified_member"}};

// Tests register the fake answers first, then call open, then fill, and then start
// lookupRecipient, which runs from the lookup through the confirmation to the transfer and its
// report. Handlers given to when() must be in place before the lookup starts, because the dialogs
// they answer appear during that run.
class QuickTransferScreenTest : public test::WalletScreenTest {
protected:
    void SetUp() override
    {
        WalletScreenTest::SetUp();
        // A route other than the quick transfer gets an empty widget, so a push elsewhere succeeds
        // without building a real page. The factory has to be set before open pushes the route.
        navigator.setRouteFactory([](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (name == QuickTransferScreen::routeName)
                return QuickTransferScreen::create(arguments);
            return new QWidget;
        });
    }

    // Signs in before pushing, so the screen is created with the given user already in the
    // session, and returns once loading has ended. The checks are EXPECT because gtest's ASSERT
    // macros can't be used in a function that returns a value.
    QuickTransferScreen* open(const Json& user)
    {
        signIn(QStringLiteral("t1"), user);
        window.show();
        navigator.push(QuickTransferScreen::routeName);
        QuickTransferScreen* screen = top<QuickTransferScreen>();
        EXPECT_TRUE(screen);
        EXPECT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
        drainEvents();
        return screen;
    }

    // Sets the texts directly, without key events or focus. The keyboard test types them key by
    // key instead.
    void fill(QuickTransferScreen* screen, const QString& phone, const QString& amount)
    {
        screen->phoneField()->setText(phone);
        screen->amountField()->setText(amount);
    }

    // Reads the server's record at the moment of the call, so a test that needs a later state must
    // wait first. server->clear() resets the count.
    QList<test::FakeRequest> transfers() const { return server->requestsTo("POST", "/wallet/transfer"); }
};

// Pure functions called without a screen, so this is a plain TEST without the fixture.
TEST(QuickTransferRules, TheFeeFallsBackToOnePercentAndRoundsToHundredths)
{
    struct Case {
        Json user;
        double amount, fee, net;
    };
    // With no percentage, 100 costs 1 and leaves 99. An explicit 0 counts as set and does not fall
    // back to one percent. One percent of 0.01 is 0.0001, which rounds to a fee of 0. The text "3"
    // is not taken as a percentage, so the custom 2 applies: 50 costs 1 and leaves 49. When both
    // are numbers the effective one wins: 1.5, not 2.
    const QList<Case> cases{
        {Json::object(), 100, 1, 99},
        {Json{{"effectiveTransferFeePercent", 0}}, 100, 0, 100},
        {Json{{"effectiveTransferFeePercent", 100}}, 100, 100, 0},
        {Json::object(), 0.01, 0, 0.01},
        {Json{{"effectiveTransferFeePercent", "3"}, {"customTransferFeePercent", 2}}, 50, 1, 49},
        {Json{{"effectiveTransferFeePercent", 1.5}, {"customTransferFeePercent", 2}}, 100, 1.5, 98.5},
    };
    for (const Case& c : cases) {
        // EXPECT_EQ compares doubles exactly, with no tolerance, so a result that misses the
        // rounded hundredth by a tiny fraction fails.
        EXPECT_EQ(quick_transfer::fee(c.user, c.amount), c.fee) << c.user.dump() << " " << c.amount;
        EXPECT_EQ(quick_transfer::net(c.user, c.amount), c.net) << c.user.dump() << " " << c.amount;
    }
    // The digits are 970599123456: the first four and last two stay, and the six between them
    // become four dots, so the mask does not show how long the number is.
    EXPECT_EQ(quick_transfer::maskedPhone(QStringLiteral("+970 599123456")), QStringLiteral("9705••••56"));
    // With just four digits there is nothing to hide between the two ends, so the text comes back
    // unchanged, plus sign and space included.
    EXPECT_EQ(quick_transfer::maskedPhone(QStringLiteral("+12 34")), QStringLiteral("+12 34"));
    // The locale is named outright so the expected labels don't depend on the language of the
    // machine running the test.
    const AppLocalizer english(QLocale(QLocale::English));
    // A role without a label of its own, here the upper-case ADMIN, falls back to the general
    // "User".
    EXPECT_EQ(quick_transfer::roleLabel(QStringLiteral("ADMIN"), english), QStringLiteral("User"));
    EXPECT_EQ(quick_transfer::roleLabel(QStringLiteral("advanced_member"), english), QStringLiteral("Merchant"));
}

// Two stages of refusal: blank phones and bad amounts must not even cause a lookup, while an
// unknown recipient, the sender's own account and a fee that eats the whole amount are found out
// after it.
TEST_F(QuickTransferScreenTest, RefusesWhatCannotBeSentBeforeAnyTransfer)
{
    // The answer depends on the phone asked for: one number yields the sender's own record, one a
    // real recipient, and the rest a 404 that also says exists is false.
    server->on("GET", "/users/lookup-by-phone", [](const test::FakeRequest& request) {
        const QString phone = request.queryValue(QStringLiteral("phone")).value_or(QString());
        if (phone == QLatin1String("0599000005"))
            return FakeResponse::json(Json{{"exists", true}, {"user", kSender}});
        if (phone == QLatin1String("0599111222"))
            return FakeResponse::json(Json{{"exists", true}, {"user", kRecipient}});
        return FakeResponse::json(Json{{"exists", false}, {"message", "No account"}}, 404);
    });
    // At 100 percent a transfer of 100 costs 100 and leaves 0 to credit.
    Json greedy = kSender;
    greedy["effectiveTransferFeePercent"] = 100;
    struct Case {
        const char* phone;
        const char* amount;
        const char* title;
        const char* message;
        // Tells the two stages apart: one lookup request is expected when true, none when false.
        bool looksUp;
    };
    // "Infinity" has its own row because an infinite value would pass a bare greater-than-zero
    // test; it must be refused just like "abc".
    const QList<Case> cases{
        {" ", "10", "Phone required", "Enter a phone number to find the recipient.", false},
        {"0599111222", "0", "Invalid amount", "Enter a valid amount greater than zero before completing the transfer.", false},
        {"0599111222", "-5", "Invalid amount", "Enter a valid amount greater than zero before completing the transfer.", false},
        {"0599111222", "abc", "Invalid amount", "Enter a valid amount greater than zero before completing the transfer.", false},
        {"0599111222", "Infinity", "Invalid amount", "Enter a valid amount greater than zero before completing the transfer.", false},
        {"0599999999", "10", "Error", "Could not determine the recipient account.", true},
        {"0599000005", "10", "Error", "You cannot transfer to yourself.", true},
    };
    // One screen serves the whole table, so a refusal must leave the form usable for the next
    // case.
    QuickTransferScreen* screen = open(kSender);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.phone + std::string(" ") + c.amount);
        dialogs.clear();
        // Drops the recorded requests but keeps the registered answers, which the later cases
        // still need. Without it the lookup count would add up over the cases.
        server->clear();
        fill(screen, QLatin1String(c.phone), QLatin1String(c.amount));
        await(screen->lookupRecipient());
        // ASSERT, since the next lines index the first dialog; exactly one also means a refusal
        // isn't followed by a second message.
        ASSERT_EQ(dialogs.size(), 1);
        EXPECT_EQ(dialogs[0].title.toStdString(), c.title);
        EXPECT_EQ(dialogs[0].message.toStdString(), c.message);
        EXPECT_EQ(server->requestsTo("GET", "/users/lookup-by-phone").size(), c.looksUp ? 1 : 0);
        EXPECT_TRUE(transfers().isEmpty());
    }

    // A fee that leaves nothing to send: refused after the lookup, before any confirmation.
    navigator.pop();
    // The first screen is popped before this one is opened, and open signs in again, so the new
    // screen works with the 100 percent user.
    QuickTransferScreen* costly = open(greedy);
    dialogs.clear();
    fill(costly, QStringLiteral("0599111222"), QStringLiteral("100"));
    await(costly->lookupRecipient());
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].message, QStringLiteral("المبلغ بعد الخصم غير صالح للتحويل."));
    EXPECT_TRUE(transfers().isEmpty());
}

// The same transfer runs three times on one screen, with a different outcome of the share each
// time. The transfer itself succeeds in each round, so the answer of the share is what varies.
TEST_F(QuickTransferScreenTest, AFailedShareOfTheReportIsToldAndACancelledOneSaysNothing)
{
    approveConfirmations();
    server->on("GET", "/users/lookup-by-phone", FakeResponse::json(Json{{"exists", true}, {"user", kRecipient}}));
    server->on("POST", "/wallet/transfer", FakeResponse::json(Json{{"balance", 400}}));
    QuickTransferScreen* screen = open(kSender);
    // told says whether the failure's reason must reach the user. A cancelled share is the user's
    // own choice and, like a saved one, must not produce that message.
    const struct {
        const char* name;
        platform::FileSaveResult answer;
        bool told;
    } cases[] = {
        {"saved", platform::FileSaveResult::saved(QStringLiteral("/fake/r.pdf")), false},
        {"cancelled", platform::FileSaveResult::cancelled(), false},
        {"failed", platform::FileSaveResult::failed(QStringLiteral("disk full")), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dialogs.clear();
        // Emptied in each round, otherwise the wait below would be satisfied at once by the share
        // of the round before.
        fakes.printing->shared.clear();
        fakes.printing->shareAnswer = c.answer;
        // Both fields are filled again because the amount is cleared once a transfer has gone
        // through.
        fill(screen, QStringLiteral("0599111222"), QStringLiteral("10"));
        when(QStringLiteral("quickTransferConfirmDialog"), [](QDialog* dialog) { click(dialog, "confirmButton"); });
        when(QStringLiteral("transferReportDialog"), [](QDialog* dialog) { click(dialog, "downloadButton"); });
        // Started without awaiting it, so the test can wait in two steps: first until the share
        // has reached the fake, then until the screen is no longer busy and the next round may
        // begin.
        ErrorHooks::detach(screen->lookupRecipient());
        ASSERT_TRUE(waitUntil([this] { return !fakes.printing->shared.isEmpty(); }));
        ASSERT_TRUE(waitUntil([screen] { return !screen->isBusy(); }));
        // Searches the seen dialogs for the reason instead of counting them, so other dialogs
        // shown on the way don't affect the result.
        const auto toldOfIt = [this] {
            for (const test::SeenDialog& d : dialogs)
                if (d.message.contains(QStringLiteral("disk full")))
                    return true;
            return false;
        };
        // A message that must come can be waited for; one that must not come can't, so its absence
        // is checked once, after the screen has stopped being busy.
        if (c.told)
            EXPECT_TRUE(waitUntil(toldOfIt)) << "a failed share is not passed over in silence";
        else
            EXPECT_FALSE(toldOfIt());
    }
}

// A report still being drawn when the screen closes is not shared: no dialog over another page.
TEST_F(QuickTransferScreenTest, ClosedWhileItsReportIsDrawnItSharesNothing)
{
    approveConfirmations();
    server->on("GET", "/users/lookup-by-phone", FakeResponse::json(Json{{"exists", true}, {"user", kRecipient}}));
    server->on("POST", "/wallet/transfer", FakeResponse::json(Json{{"balance", 400}}));
    // The page the screen is left for.
    navigator.pushPage(new QWidget);
    // QPointer turns null when the screen is destroyed, which is how the test learns below that it
    // is gone; a raw pointer would just dangle.
    const QPointer<QuickTransferScreen> screen = open(kSender);
    // The notice of a file being made waits on the clock: a slow turn shows none over the screen.
    Clock::set(Clock::now());
    fill(screen, QStringLiteral("0599111222"), QStringLiteral("10"));
    when(QStringLiteral("quickTransferConfirmDialog"), [](QDialog* dialog) { click(dialog, "confirmButton"); });
    when(QStringLiteral("transferReportDialog"), [](QDialog* dialog) { click(dialog, "downloadButton"); });
    // Created after the screen has loaded and before the transfer starts, so the work it holds
    // back is the drawing of the report and not part of opening the screen.
    test::HeldWorkers workers;
    ErrorHooks::detach(screen->lookupRecipient());
    ASSERT_TRUE(workers.holding());
    ASSERT_EQ(transfers().size(), 1) << "what is held is the report of the transfer";
    // Dialogs up to this point belong to the transfer itself. The count is compared at the end, so
    // one more after leaving the screen is a failure.
    const qsizetype shown = dialogs.size();
    // The order matters: leave the page, wait until the screen is destroyed, and then let the
    // drawing finish. Released earlier, the report could be shared by a screen that is still open,
    // and the test would prove nothing.
    ASSERT_TRUE(navigator.pop());
    ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));
    ASSERT_TRUE(workers.releaseAndSettle());
    // Gives events still queued after the release their turn, so a late share or dialog shows up
    // before the two checks.
    drainEvents();
    EXPECT_TRUE(fakes.printing->shared.isEmpty());
    EXPECT_EQ(dialogs.size(), shown);
}

// Follows one successful transfer from end to end: the lookup query, the posted body, the report
// kept on the screen, and the PDF handed to the share.
TEST_F(QuickTransferScreenTest, PostsTheTransferKeepsItsReportAndSharesItAsAPdf)
{
    approveConfirmations();
    server->on("GET", "/users/lookup-by-phone", FakeResponse::json(Json{{"exists", true}, {"user", kRecipient}}));
    // pendingApproval is what turns the report's status into "pending" and brings up the pending
    // icon checked below.
    server->on("POST", "/wallet/transfer", FakeResponse::json(Json{{"pendingApproval", true}, {"balance", 400}}));
    QuickTransferScreen* screen = open(kSender);
    // The blanks around the number are deliberate: the lookup must send it trimmed, while the
    // field keeps the text exactly as entered.
    fill(screen, QStringLiteral(" 0599111222 "), QStringLiteral("100"));
    when(QStringLiteral("quickTransferConfirmDialog"), [](QDialog* dialog) { click(dialog, "confirmButton"); });
    when(QStringLiteral("transferReportDialog"), [](QDialog* dialog) { click(dialog, "downloadButton"); });
    ErrorHooks::detach(screen->lookupRecipient());
    ASSERT_TRUE(waitUntil([this] { return !fakes.printing->shared.isEmpty(); }));
    ASSERT_TRUE(waitUntil([screen] { return !screen->isBusy(); }));

    const QList<test::FakeRequest> lookups = server->requestsTo("GET", "/users/lookup-by-phone");
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(lookups[0].queryValue(QStringLiteral("phone")), QStringLiteral("0599111222"));
    // The country code travels as its own parameter; the phone stays in its local form with the
    // leading zero.
    EXPECT_EQ(lookups[0].queryValue(QStringLiteral("countryCode")), QStringLiteral("970"));
    ASSERT_EQ(transfers().size(), 1);
    // The amount posted is the full 100, not the 99 left after the fee, and the id has become a
    // string. Comparing whole objects also catches an extra field.
    EXPECT_EQ(transfers()[0].json(),
              (Json{{"recipientId", "42"}, {"amount", 100}, {"notes", ""}, {"localAuthMethod", "biometric"}}));

    // The answer sent no fee and no net: the report works them out; the amount is cleared, the phone kept.
    ASSERT_TRUE(screen->lastReport());
    const Json& report = *screen->lastReport();
    EXPECT_EQ(report["status"], "pending");
    // One percent of 100 is 1, which leaves 99 credited.
    EXPECT_EQ(quick_transfer::reportNumber(report, "fee"), 1);
    EXPECT_EQ(quick_transfer::reportNumber(report, "creditedAmount"), 99);
    EXPECT_EQ(quick_transfer::reportNumber(report, "balance"), 400);
    EXPECT_TRUE(screen->amountField()->text().isEmpty());
    EXPECT_EQ(screen->phoneField()->text(), QStringLiteral(" 0599111222 "));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("transferReportCard")));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("pendingIcon")));

    // Exactly one share: the click on the download button must not hand the file over twice.
    ASSERT_EQ(fakes.printing->shared.size(), 1);
    EXPECT_EQ(fakes.printing->shared[0].fileName, QStringLiteral("pelvera-transfer-report.pdf"));
    // QBuffer works on this array through a pointer and the document reads through the buffer.
    // Declared in this order, they are destroyed in reverse, so the document goes before what it
    // reads from.
    QByteArray pdf = fakes.printing->shared[0].pdf;
    QBuffer buffer(&pdf);
    buffer.open(QIODevice::ReadOnly);
    QPdfDocument document;
    document.load(&buffer);
    ASSERT_EQ(document.pageCount(), 1);
    // A4 in points: 210 mm / 25.4 x 72 is 595.28, and 297 mm gives 841.89. Half a point is left
    // for rounding.
    const QSizeF page = document.pagePointSize(0);
    EXPECT_NEAR(page.width(), 595.28, 0.5);
    EXPECT_NEAR(page.height(), 841.89, 0.5);
    // Arabic text taken from a PDF can come back as presentation forms, the shaped variants of the
    // letters. Compatibility normalization folds them to the plain letters used in the expected
    // words, which would otherwise not match.
    const QString text = document.getAllText(0).text().normalized(QString::NormalizationForm_KC);
    // The pending status, the recipient, the credited amount and the balance must be real text in
    // the page, not part of a picture.
    for (const char* expected : {"بانتظار الموافقة", "Ali Hasan", "99", "400"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(expected))) << expected << " in " << text.toStdString();
}

// The recipient's name beside its role chip, whole: in lines of its own width, never over the chip
// nor past the preview's edge.
QStringList recipientCut(QDialog* dialog)
{
    auto* preview = dialog->findChild<QWidget*>(QStringLiteral("recipientPreview"));
    auto* name = dialog->findChild<QLabel*>(QStringLiteral("recipientName"));
    auto* chip = dialog->findChild<QLabel*>(QStringLiteral("roleChip"));
    // Returns an entry instead of an empty list, since empty means that nothing is cut: a dialog
    // without these widgets must fail, not pass. It also keeps the null pointers from being used
    // below.
    if (!preview || !name || !chip)
        return {QStringLiteral("no recipient shown")};
    QStringList found;
    // Positions are relative to a widget's own parent, so both rectangles are mapped into the
    // preview before they are compared.
    const QRect nameAt(name->mapTo(preview, QPoint(0, 0)), name->size());
    const QRect chipAt(chip->mapTo(preview, QPoint(0, 0)), chip->size());
    if (!preview->rect().contains(nameAt))
        found.append(QStringLiteral("the name reaches past the preview"));
    if (nameAt.intersects(chipAt))
        found.append(QStringLiteral("the name lies over the role chip"));
    // The height its lines take as the label draws them at its width.
    const int needed = name->wordWrap() ? name->fontMetrics()
                                              .boundingRect(QRect(0, 0, name->contentsRect().width(), 100000),
                                                            Qt::TextWordWrap | int(name->alignment()), name->text())
                                              .height()
                                        : name->sizeHint().height();
    // One pixel of shortfall is allowed: with 40 needed, a height of 39 passes and 38 is reported.
    // A wrapping label loses text by height, so width is checked just for a name kept on a single
    // line. The rectangle measured above is 100000 high so that it never limits the result.
    if (name->height() + 1 < needed || (!name->wordWrap() && name->width() < name->sizeHint().width()))
        found.append(QStringLiteral("the name is cut at %1 x %2 of %3").arg(name->width()).arg(name->height()).arg(needed));
    return found;
}

// The report after a transfer, at the window's opening size in both languages: its buttons show
// their whole captions ("Download report" was cut when the two buttons shared the width equally),
// and a long recipient name is whole in the confirmation and the report.
TEST_F(QuickTransferScreenTest, TheReportDialogShowsItsButtonsWhole)
{
    approveConfirmations();
    Json recipient = kRecipient;
    // Long enough to put pressure on both the role chip and the edge of the preview.
    recipient["fullName"] = "Abdulrahman Mohammad Abu Al-Hayja General Trading and Contracting Company";
    server->on("GET", "/users/lookup-by-phone", FakeResponse::json(Json{{"exists", true}, {"user", recipient}}));
    server->on("POST", "/wallet/transfer", FakeResponse::json(Json{{"balance", 400}}));
    window.resize(1280, 720);
    QuickTransferScreen* screen = open(kSender);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        SCOPED_TRACE(language.toStdString());
        // The same screen is switched from one language to the other, and the queued events run
        // before the form is filled and the dialogs are opened.
        test::setInterfaceLanguage(&window, language);
        drainEvents();
        fill(screen, QStringLiteral("0599111222"), QStringLiteral("10"));
        bool seen = false;
        // The checks come before the click, since confirming closes the dialog that they measure.
        when(QStringLiteral("quickTransferConfirmDialog"), [language](QDialog* dialog) {
            test::saveScreenshot(dialog, QStringLiteral("wallet_transfer_confirm_%1").arg(language));
            EXPECT_EQ(recipientCut(dialog), QStringList()) << "in the confirmation";
            EXPECT_EQ(test::cutTexts(dialog), QStringList());
            click(dialog, "confirmButton");
        });
        // Holds seen by reference. That is sound because the loop body does not end before the
        // flag is set and the screen has stopped being busy.
        when(QStringLiteral("transferReportDialog"), [&seen, language](QDialog* dialog) {
            seen = true;
            test::saveScreenshot(dialog, QStringLiteral("wallet_transfer_report_%1").arg(language));
            const auto* download = dialog->findChild<QWidget*>(QStringLiteral("downloadButton"));
            EXPECT_TRUE(download && download->isVisible());
            EXPECT_EQ(recipientCut(dialog), QStringList()) << "in the report";
            EXPECT_EQ(test::cutTexts(dialog), QStringList());
            // Closes the report without downloading it, so no PDF is drawn or shared in this test.
            dialog->reject();
        });
        ErrorHooks::detach(screen->lookupRecipient());
        ASSERT_TRUE(waitUntil([&seen] { return seen; }));
        ASSERT_TRUE(waitUntil([screen] { return !screen->isBusy(); }));
    }
}

// The form driven by the keys alone: each field typed key by key keeps its text and the keyboard
// (the lookup redraws nothing), Enter in a field looks the number up, and Escape on the
// confirmation closes it with nothing sent.
TEST_F(QuickTransferScreenTest, KeysTypeTheFormEnterLooksUpAndEscapeSendsNothing)
{
    approveConfirmations();
    server->on("GET", "/users/lookup-by-phone", FakeResponse::json(Json{{"exists", true}, {"user", kRecipient}}));
    QuickTransferScreen* screen = open(kSender);
    // The inner line edits are kept so that one of them can be compared by address after the
    // lookup: a form built anew would have a different one, even with the same text.
    QLineEdit* phone = screen->phoneField()->lineEdit();
    QLineEdit* amount = screen->amountField()->lineEdit();
    test::typeKeys(phone, QStringLiteral("0599111222"));
    test::typeKeys(amount, QStringLiteral("150"));
    EXPECT_EQ(phone->text(), QStringLiteral("0599111222"));
    EXPECT_EQ(amount->text(), QStringLiteral("150"));
    // The Return below is sent to the window, so it starts a lookup through this field just
    // because the field holds the keyboard.
    ASSERT_TRUE(amount->hasFocus());

    // The handler stores the dialog without answering it, so the confirmation stays open for the
    // Escape key. QPointer covers the case that closing also deletes the dialog, and the wait
    // after Escape accepts either outcome.
    QPointer<QDialog> confirmation;
    when(QStringLiteral("quickTransferConfirmDialog"), [&confirmation](QDialog* dialog) { confirmation = dialog; });
    test::pressKey(&window, QKeyCombination(Qt::Key_Return));
    ASSERT_TRUE(waitUntil([&] { return confirmation && confirmation->isVisible(); }));
    const QList<test::FakeRequest> lookups = server->requestsTo("GET", "/users/lookup-by-phone");
    ASSERT_EQ(lookups.size(), 1);
    EXPECT_EQ(lookups[0].queryValue(QStringLiteral("phone")), QStringLiteral("0599111222"));
    EXPECT_EQ(screen->amountField()->lineEdit(), amount) << "the lookup draws the form anew";

    // Sent to the dialog itself; the wait that follows checks that the screen also gives up its
    // busy state after a refusal by key.
    test::pressKey(confirmation, QKeyCombination(Qt::Key_Escape));
    ASSERT_TRUE(waitUntil([&] { return !confirmation || !confirmation->isVisible(); }));
    ASSERT_TRUE(waitUntil([screen] { return !screen->isBusy(); }));
    EXPECT_TRUE(transfers().isEmpty());
    EXPECT_EQ(server->requestsTo("GET", "/users/lookup-by-phone").size(), 1) << "Escape is not a second Enter";
    // The amount is cleared by a completed transfer, not by an abandoned one, so the user can
    // confirm again without retyping it.
    EXPECT_EQ(screen->amountField()->lineEdit()->text(), QStringLiteral("150"));
}

// Checks the payload as text first, then the size rule, and last the code on a real screen, whose
// picture is decoded again.
TEST_F(QuickTransferScreenTest, TheReceiveCodeCarriesTheUserAndReadsBack)
{
    // The comparison is on the exact text, so key order and the absence of spaces count. A numeric
    // id becomes a string, and the leading 00970 is rewritten as +970 and a space.
    EXPECT_EQ(quick_transfer::receivePayload(Json{{"id", 42}, {"username", "ali"}, {"whatsapp", "00970599111222"}}),
              QStringLiteral(R"({"type":"pelvera_transfer","userId":"42","username":"ali","phone":"+970 599111222"})"));
    // Missing values stay in the payload as empty strings, so a reader finds the same four keys
    // each time. An id that is already text passes through unchanged.
    EXPECT_EQ(quick_transfer::receivePayload(Json{{"id", "u-1"}}),
              QStringLiteral(R"({"type":"pelvera_transfer","userId":"u-1","username":"","phone":""})"));
    // The side stays between 160 and 240: a width of 150 is raised to 160, 250 gives 218, which is
    // 32 less, and 300 and 400 both stop at 240.
    for (const auto& [width, side] : QList<std::pair<int, int>>{{150, 160}, {250, 218}, {300, 240}, {400, 240}})
        EXPECT_EQ(quick_transfer::receiveCodeSide(width), side) << width;

    Json merchant = kSender;
    merchant["whatsapp"] = "00970599000005";
    signIn(QStringLiteral("t1"), merchant);
    window.show();
    // Replaces the factory from SetUp, which does not know the receive route. For the same reason
    // open is not used here, and its steps are written out.
    navigator.setRouteFactory([](const QString& name, const QVariantMap& arguments) -> QWidget* {
        return name == QuickTransferScreen::receiveRouteName ? QuickTransferScreen::createReceive(arguments) : new QWidget;
    });
    navigator.push(QuickTransferScreen::receiveRouteName);
    QuickTransferScreen* screen = top<QuickTransferScreen>();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([screen] { return !screen->isLoading(); }));
    drainEvents();
    auto* code = screen->findChild<QrCodeView*>(QStringLiteral("receiveCode"));
    ASSERT_TRUE(code);
    const QString expected = QStringLiteral(R"({"type":"pelvera_transfer","userId":"5","username":"noor","phone":"+970 599000005"})");
    EXPECT_EQ(code->text(), expected);
    EXPECT_EQ(screen->scaffold()->title(), QStringLiteral("استلام التاجر"));

    // Drawn with a quiet zone around it, the picture decodes to the same text.
    QImage picture(code->width() + 40, code->height() + 40, QImage::Format_Grayscale8);
    // A new QImage has undefined content, so it must be painted white before the code is drawn.
    // The offset of 20 within 40 extra pixels leaves the same margin on each side, which a QR
    // reader needs to find the code.
    picture.fill(Qt::white);
    code->render(&picture, QPoint(20, 20));
    // Grayscale8 is one byte per pixel, which matches Lum. The row length has to be passed because
    // QImage pads rows to four bytes: a picture 258 wide takes 260 bytes a row, and without it the
    // rows would be read askew.
    const ZXing::Result decoded = ZXing::ReadBarcode(
        ZXing::ImageView(picture.constBits(), picture.width(), picture.height(), ZXing::ImageFormat::Lum,
                         int(picture.bytesPerLine())),
        ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
    ASSERT_TRUE(decoded.isValid());
    EXPECT_EQ(QString::fromStdString(decoded.text()), expected);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        test::setInterfaceLanguage(&window, language);
        drainEvents();
        EXPECT_FALSE(test::saveScreenshot(&window, QStringLiteral("wallet_receive_code_%1").arg(language), QSize(1100, 860)).isEmpty());
    }
}

// Takes pictures of the filled form in both languages. No lookup is started, so no answers are
// registered; the one thing checked is that each picture was saved.
TEST_F(QuickTransferScreenTest, Screenshots)
{
    QuickTransferScreen* screen = open(kSender);
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        test::setInterfaceLanguage(&window, language);
        drainEvents();
        fill(screen, QStringLiteral("0599111222"), QStringLiteral("100"));
        EXPECT_FALSE(test::saveScreenshot(&window, QStringLiteral("wallet_quick_transfer_%1").arg(language), QSize(1100, 860)).isEmpty());
    }
}

} // namespace
} // namespace pelvora

// The review page a queue pushes over itself follows a change of language in place: the queue is
// awaiting it, so it stays the same page, keeping the note, its cursor and focus, the image and
// the refusal shown, and nothing is sent.

#include "app/core/app_localizer.h"
#include "app/core/foundation_testing.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/wallet/review_decision_page.h"
#include "app/wallet/topup_requests_screen.h"
#include "app/wallet/withdrawal_requests_screen.h"
#include "support/language_check.h"
#include "wallet/wallet_fixture.h"

#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

// Drives the two review queues through approval and rejection, then switches the language while
// the review page is open and compares it with what was recorded just before. The fixture supplies
// the routes and canned server replies, and one table-driven test runs the same steps for each
// row. A row opens a fresh queue, clicks a tile's button, fills in the page, takes a snapshot,
// then goes to English and back to Arabic. Rows share one navigator and one server, so each must
// leave its queue idle before the next begins.
const Json kReviewer{{"id", 2},
                     {"role", "admin"},
                     {"permissions", {{"canReviewTopups", true}, {"canReviewWithdrawals", true}}}};

// One shape serves both queues: it carries a payment method title as well as a destination label,
// and only the id differs between the two lists.
Json pending(const char* id)
{
    return Json{{"id", id},
                {"user", {{"username", "noor"}, {"displayName", "Noor Stores"}}},
                {"status", "pending"},
                {"amount", 150},
                {"paymentMethodTitle", "Jawwal Pay"},
                {"destinationTypeLabel", "Bank transfer"},
                {"createdAt", "2026-04-10T11:30:00.000Z"}};
}

class PushedPagesLanguageTest : public test::WalletScreenTest {
protected:
    void SetUp() override
    {
        WalletScreenTest::SetUp();
        navigator.setRouteFactory([](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (name == TopupRequestsScreen::routeName)
                return TopupRequestsScreen::create(arguments);
            if (name == WithdrawalRequestsScreen::routeName)
                return WithdrawalRequestsScreen::create(arguments);
            // Any other route name gets a blank widget, so the factory never returns null.
            return new QWidget;
        });
        // The reply holds only a message and no user, so it has no permissions to put in place of
        // those in kReviewer.
        server->on("GET", "/auth/me", FakeResponse::json(Json{{"message", "later"}}, 503));
        // The window takes the application's language, as the shell's does.
        window.unsetLocale();
        window.unsetLayoutDirection();
    }

    void TearDown() override
    {
        WalletScreenTest::TearDown();
        // The language is application-wide state, so it is reset here to keep the last one used
        // from reaching later tests.
        testonly::resetAppLocaleService();
    }
};

TEST_F(PushedPagesLanguageTest, TheReviewPageFollowsTheLanguageKeepingWhatWasGiven)
{
    struct Row {
        const char* name;
        QString route;
        const char* queuePath;
        const char* button; // on the pending request's tile
        bool typesNote;
        bool attachesImage;
        bool showsRefusal; // pressed before typing: the refusal of what is missing
    };
    const Row rows[] = {
        {"top-up approval", TopupRequestsScreen::routeName, "/admin/topup-requests", "approveButton", false, false, true},
        {"top-up rejection", TopupRequestsScreen::routeName, "/admin/topup-requests", "rejectButton", true, false, true},
        {"withdrawal approval", WithdrawalRequestsScreen::routeName, "/admin/withdrawals", "approveButton", true, true, false},
        {"withdrawal rejection", WithdrawalRequestsScreen::routeName, "/admin/withdrawals", "rejectButton", true, false, true},
    };
    server->on("GET", "/admin/topup-requests", FakeResponse::json(Json{{"requests", Json::array({pending("t1")})}}));
    server->on("GET", "/admin/withdrawals", FakeResponse::json(Json{{"requests", Json::array({pending("w1")})}}));
    signIn(QStringLiteral("t1"), kReviewer);
    window.show();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        test::useLanguage("ar");
        // Unwinds the pages of the previous row. The loop also ends when pop() returns false, so a
        // page that can't be popped doesn't hang it.
        while (navigator.depth() > 0 && navigator.pop()) {
        }
        navigator.push(row.route);
        auto* queue = qobject_cast<ReviewQueueScreen*>(navigator.currentPage());
        ASSERT_TRUE(queue);
        ASSERT_TRUE(waitUntil([&] { return queue->canReview() && !queue->isLoading() && !queue->requests().isEmpty(); }));
        QWidget* tile = nullptr;
        // The lambda assigns tile as it polls, so the pointer is ready once the wait succeeds.
        ASSERT_TRUE(waitUntil([&] { return (tile = queue->findChild<QWidget*>(QStringLiteral("requestTile"))) != nullptr; }));
        QTest::mouseClick(tile->findChild<PelveraButton*>(QLatin1String(row.button)), Qt::LeftButton);
        // A QPointer turns null when its object is destroyed, which lets the later checks notice a
        // page that was replaced instead of updated.
        QPointer<ReviewDecisionPage> page = waitForTop<ReviewDecisionPage>();
        ASSERT_TRUE(page);
        if (row.showsRefusal) {
            page->findChild<PelveraButton*>(QStringLiteral("submitButton"))->click();
            ASSERT_TRUE(page->errorText());
        }
        QPointer<QPlainTextEdit> note = page->noteField();
        // Typing "no transfer" leaves the cursor at 11, the end. setPlainText() would put it at 0,
        // so a position inside the text tells a kept field from a refilled one.
        int cursor = -1;
        if (row.typesNote) {
            ASSERT_TRUE(note);
            note->setFocus(Qt::OtherFocusReason);
            QTest::keyClicks(note, QStringLiteral("no transfer"));
            // The cursor inside the note, not at its end.
            QTest::keyClick(note, Qt::Key_Left);
            cursor = note->textCursor().position();
        }
        if (row.attachesImage) {
            fakes.fileSelector->file = platform::PickedFile{QStringLiteral("receipt.png"), QByteArray("\x89PNG"), QString()};
            page->findChild<PelveraButton*>(QStringLiteral("imageButton"))->click();
            ASSERT_TRUE(waitUntil([&] { return !page->image().isEmpty(); }));
        }
        // Pending events run first, so the texts and the request count below describe a settled
        // page.
        test::drainEvents();
        const QStringList arabic = test::shownTexts(page);
        ASSERT_FALSE(test::withArabicLetters(test::shownTexts(page)).isEmpty()) << "opened in Arabic";
        const QString image = page->image();
        const bool refused = page->errorText().has_value();
        const qsizetype sent = server->requests().size();
        // The second pass returns to the starting language, so both directions are covered.
        for (const char* to : {"en", "ar"}) {
            SCOPED_TRACE(to);
            const bool english = QLatin1String(to) == QLatin1String("en");
            test::useLanguage(to);
            EXPECT_TRUE(test::readsInNewLanguage(page, english, arabic));
            ASSERT_TRUE(page) << "the same page";
            EXPECT_EQ(navigator.currentPage(), page.data());
            EXPECT_EQ(page->image(), image);
            EXPECT_EQ(page->errorText().has_value(), refused);
            if (row.typesNote) {
                ASSERT_EQ(page->noteField(), note.data()) << "the same field";
                EXPECT_EQ(note->toPlainText(), QStringLiteral("no transfer"));
                EXPECT_EQ(note->textCursor().position(), cursor);
                // focusWidget() is asked of the window because hasFocus() would also need that
                // window to be active.
                EXPECT_EQ(note->window()->focusWidget(), note.data()) << "the focus stays";
            }
            EXPECT_EQ(server->requests().size(), sent) << "nothing asked or sent";
        }
        // Closing without a decision ends the queue's wait. The next row starts only once
        // busyRequest() is clear.
        page->close();
        ASSERT_TRUE(waitUntil([&] { return !queue->busyRequest(); }));
    }
}

} // namespace
} // namespace pelvora

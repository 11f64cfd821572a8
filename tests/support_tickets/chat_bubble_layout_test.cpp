// A chat message is shown whole: each bubble of the customer's chat, opened as the program opens it,
// is as tall as its word-wrapped text, in both languages and at a wide and a narrow window.
#include "app/core/widgets/pelvera_card.h"
#include "app/support/support_chat_page.h"
#include "app/support/support_tickets_screen.h"

#include "shell/composed_app.h"
#include "support/screenshot.h"

#include <QFontMetrics>
#include <QLabel>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

// Must wrap into at least 5 lines in a window 1280 wide and 8 in one 640 wide, as the cases below
// demand, so shortening it can fail the test. The Latin name inside the Arabic makes the wrapped
// text mix both directions.
const QString arabicBody = QStringLiteral(
    "مرحبا، حاولت الشحن من Bank of Palestine ولم يصل المبلغ. انتظرت ساعتين ثم حاولت مرة ثانية من الفرع نفسه "
    "وظهر لي أن العملية تمت بنجاح، لكن الرصيد في حسابي لم يتغير حتى الآن. أرفقت صورة الإيصال في الرسالة السابقة، "
    "وأرجو أن تراجعوا العملية وتخبروني متى يصل المبلغ إلى حسابي، فأنا أحتاجه اليوم لدفع فاتورة الكهرباء قبل الموعد. "
    "وشكرا لكم على المتابعة السريعة، وأنا بانتظار ردكم في أقرب وقت ممكن.");
const QString englishBody = QStringLiteral(
    "Hello, I tried topping up from Bank of Palestine and the amount did not arrive. I waited two hours and then "
    "tried once more from the same branch; it said the operation went through, but the balance in my account has "
    "not changed yet. I attached a photo of the receipt in the previous message. Please review the operation and "
    "tell me when the amount reaches my account, as I need it today to pay the electricity bill before it is due. "
    "Thank you for following this up quickly; I am waiting for your answer as soon as you can.");

class ChatBubbleLayoutTest : public test::ComposedAppTest {
protected:
    void TearDown() override
    {
        // Runs after a failed ASSERT as well, so a test that stopped in English still hands Arabic
        // back to whatever runs next.
        test::useLanguage("ar");
        ComposedAppTest::TearDown();
    }
};

TEST_F(ChatBubbleLayoutTest, ABubbleIsAsTallAsItsWrappedTextInBothLanguagesAndWidths)
{
    onboardingSeen();
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
    Json ticket{{"id", 12}, {"title", "Card not charged"}, {"status", "open"}};
    // The list entry is made while the ticket has no messages yet; they are added afterwards for
    // the answer to ticket 12.
    service.on("GET", QStringLiteral("/support/tickets"), FakeResponse::json(Json{{"tickets", {ticket}}}));
    ticket["messages"] = {{{"senderKind", "customer"}, {"body", arabicBody.toStdString()}, {"createdAt", "2026-12-18T10:00:00"}},
                          {{"senderKind", "support"}, {"body", englishBody.toStdString()}, {"createdAt", "2026-12-18T10:02:00"}}};
    service.on("GET", QStringLiteral("/support/tickets/12"), FakeResponse::json(Json{{"ticket", ticket}}));
    signIn(user(Json::object(), Json{{"role", "merchant"}, {"fullName", "Sam Saleh"}}));
    test::await(SessionStore::token());
    setPin(true);
    test::useLanguage("ar");
    ASSERT_TRUE(startApplication());
    auto* screen = open<SupportTicketsScreen>(SupportTicketsScreen::routeName);
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading() && screen->findChild<PelveraCard*>(QStringLiteral("ticketTile")); }));
    auto* tile = screen->findChild<PelveraCard*>(QStringLiteral("ticketTile"));
    QTest::mouseClick(tile, Qt::LeftButton, {}, tile->rect().center());
    // The page must exist, be the one in front and have its ticket loaded; before that there may
    // be no bubbles to measure.
    ASSERT_TRUE(waitUntil([&] { return screen->chatPage() && navigator()->currentPage() == screen->chatPage() && !screen->isTicketLoading(); }));
    QPointer<support::SupportChatPage> chat = screen->chatPage();

    // Every message's text wholly inside its bubble, the bubble wholly inside its row; the text of
    // at least `lines` lines.
    const auto shownWhole = [&](int lines) -> ::testing::AssertionResult {
        // Collected afresh on each call, so labels rebuilt by a switch or a resize are measured,
        // not ones kept from an earlier case.
        const QList<QLabel*> bodies = chat->findChildren<QLabel*>(QStringLiteral("messageBody"));
        if (bodies.size() != 2)
            return ::testing::AssertionFailure() << bodies.size() << " message texts";
        for (QLabel* body : bodies) {
            QWidget* bubble = body->parentWidget();
            QWidget* row = bubble->parentWidget();
            // Content width plus the side margins gives back the label's full width: 500 wide with
            // margins of 10 is 480 + 10 + 10. So the needed height is asked for exactly the width
            // the text has now.
            const int needed = body->heightForWidth(body->contentsRect().width() + body->contentsMargins().left() + body->contentsMargins().right());
            const int lineHeight = QFontMetrics(body->font()).lineSpacing();
            if (!body->isVisible() || body->width() < 100)
                return ::testing::AssertionFailure() << "a text " << body->width() << " wide";
            if (body->height() < needed)
                return ::testing::AssertionFailure() << "a text " << body->width() << " wide needs " << needed << " but shows "
                                                     << body->height() << " (" << body->height() / lineHeight << " lines)";
            // Keeps the check above from passing for the wrong reason: text that did not wrap
            // would need one line and fit easily. With a line spacing of 20 and lines = 5, the
            // needed height must be at least 100.
            if (needed < lines * lineHeight)
                return ::testing::AssertionFailure() << "a text of only " << needed / lineHeight << " lines";
            // geometry() is in the parent's coordinates, the same ones the bubble's contentsRect()
            // uses, so the two compare without mapping. The row check below does the same one
            // level up.
            if (!bubble->contentsRect().contains(body->geometry()))
                return ::testing::AssertionFailure() << "the text reaches past its bubble";
            if (!row->rect().contains(bubble->geometry()))
                return ::testing::AssertionFailure() << "the bubble is cut by its row";
        }
        return ::testing::AssertionSuccess();
    };

    struct Case {
        const char* language;
        QSize window;
        int lines;
    };
    const char* language = "ar";
    // Neighbouring cases differ in width or in language, not in both, so a failure points to one
    // change. The minimum line count is higher for the narrow window, where the same text wraps
    // more.
    for (const Case& shown : {Case{"ar", {1280, 720}, 5}, Case{"ar", {640, 720}, 8}, Case{"en", {640, 720}, 8}, Case{"en", {1280, 720}, 5}}) {
        SCOPED_TRACE(QStringLiteral("%1 at %2").arg(QLatin1String(shown.language)).arg(shown.window.width()).toStdString());
        if (QLatin1String(shown.language) != QLatin1String(language)) {
            // The assignment records the language as it is passed on. The switch therefore happens
            // once, before the third case, and the fourth finds English already set.
            ASSERT_TRUE(switchLanguage(language = shown.language));
        }
        root->resize(shown.window);
        test::drainEvents();
        ASSERT_TRUE(chat);
        // The layout may settle some time after the resize, so the check is repeated for up to ten
        // seconds. The part after << runs only on failure and measures again to say what was
        // wrong.
        EXPECT_TRUE(waitUntil([&] { return bool(shownWhole(shown.lines)); }, std::chrono::seconds(10))) << shownWhole(shown.lines).message();
        // A failed EXPECT does not stop the test, so a failing case gets its picture too, named
        // for example support_chat_bubbles_ar_640.
        test::saveScreenshot(root.get(), QStringLiteral("support_chat_bubbles_%1_%2").arg(QLatin1String(shown.language)).arg(shown.window.width()));
    }
}

} // namespace
} // namespace pelvora

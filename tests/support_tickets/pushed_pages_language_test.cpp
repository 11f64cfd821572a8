// The support pages pushed without a route (the desk's action pages and both chat pages), opened
// through their real flows in the program as it is composed: a change of language in the sidebar
// reaches their texts in place, and what the user typed, chose and scrolled to, the keyboard and the
// page itself stay; nothing is asked again.
#include "app/support/admin_support_tickets_screen.h"

#include "app/core/app_locale_service.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/support/support_chat_page.h"
#include "app/support/support_tickets_screen.h"
#include "app/support/support_widgets.h"

#include "shell/composed_app.h"
#include "support/language_check.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include <functional>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

const Json staff{{"id", 1}, {"username", "rana"}, {"role", "support"}};
const Json customer{{"id", 7}, {"username", "sam"}, {"fullName", "Sam Saleh"}};

// A conversation long enough to scroll, with the page's own words in it: senders, delivery
// states, a status change and an attachment.
Json conversation(const Json& ticket)
{
    // Works on a copy, so the caller's ticket stays without messages and can still serve as the
    // short entry in a list answer.
    Json full = ticket;
    Json messages = Json::array();
    // Even numbers come from the customer and odd ones from support, 12 messages a side. The count
    // matters: the timeline must have more than 200 pixels to scroll, or check() stops.
    for (int i = 0; i < 24; ++i)
        messages.push_back({{"senderKind", i % 2 ? "support" : "customer"}, {"body", "Message " + std::to_string(i)},
                            {"createdAt", "2026-12-18T10:00:00"}, {"readAt", "2026-12-18T10:05:00"}});
    full["messages"] = messages;
    full["statusEvents"] = {{{"toStatusLabel", "In progress"}, {"staffName", "Rana"}, {"actorDisplayName", "Rana"},
                             {"createdAt", "2026-12-18T10:05:30"}}};
    full["attachments"] = {{{"id", 4}, {"name", "photo.png"}, {"mimeType", "image/png"}, {"uploaderKind", "customer"},
                            {"sizeBytes", 2048}, {"createdAt", "2026-12-18T10:01:00"}}};
    return full;
}

// Registers the answers for the staff side and the customer side alike, so a test only picks who
// signs in. check() then walks one Row: open the page, type, choose, scroll, and compare after
// each switch.
class SupportPagesLanguageTest : public test::ComposedAppTest {
protected:
    void SetUp() override
    {
        // The base class goes first, since the lines below already use what it sets up. The
        // answers are registered here so that they are in place before startAs() starts the
        // program.
        ComposedAppTest::SetUp();
        onboardingSeen();
        service.on("GET", "/notifications/summary", FakeResponse::json({{"summary", {{"unreadCount", 0}}}}));
        const Json claimed{{"id", 32}, {"title", "Card"}, {"claimed", true}, {"createdByUserId", 9}, {"status", "pending"}};
        service.on("GET", "/admin/support/tickets", FakeResponse::json({{"tickets", {claimed}}}));
        // The second entry, index 1, is the one the status row picks; with it chosen the page is
        // expected to show customStatusField.
        service.on("GET", "/admin/support/tickets/status-options",
                   FakeResponse::json({{"statuses", {{{"value", "open"}, {"label", "Bank queue"}}, {{"value", "custom"}, {"label", "Other state"}}}}}));
        service.on("GET", "/admin/support/tickets/32", FakeResponse::json({{"ticket", conversation(claimed)}}));
        // A single user, so the follower row has one userTile to find and click.
        service.on("GET", "/users", FakeResponse::json({{"users", {{{"id", 6}, {"fullName", "Amal Odeh"}, {"username", "amal"}}}}}));
        const Json own{{"id", 12}, {"title", "Card not charged"}, {"status", "open"}, {"statusLabel", "Open"}};
        service.on("GET", "/support/tickets", FakeResponse::json({{"tickets", {own}}}));
        service.on("GET", "/support/tickets/12", FakeResponse::json({{"ticket", conversation(own)}}));
        service.on("GET", "/app/contact-info", FakeResponse::json({{"contact", {{"supportWhatsapp", "+970 599 111 222"}}}}));
    }
    void TearDown() override
    {
        test::useLanguage("ar");
        ComposedAppTest::TearDown();
    }
    // Signs in as `who` and starts the program.
    void startAs(const Json& who)
    {
        signIn(user(Json::object(), who));
        test::await(SessionStore::token());
        setPin(true);
        // Set before the start, so the program comes up in Arabic and the first switch in check()
        // is a real change.
        test::useLanguage("ar");
        ASSERT_TRUE(startApplication());
        // From here time stands still: what refreshes itself after a while (the bell's count, the
        // side menu's user) does not run in the middle of the switches.
        Clock::set(Clock::now());
    }
    // Asked anew at each use, because the page in front changes when a click pushes another one.
    QWidget* top() const { return navigator()->currentPage(); }
    static void click(QWidget* widget)
    {
        // Takes the result of a lookup directly: a name that is not found arrives as null and
        // fails here instead of being dereferenced below. ASSERT needs a function that returns
        // void.
        ASSERT_TRUE(widget);
        QTest::mouseClick(widget, Qt::LeftButton, {}, widget->rect().center());
    }

    // One page to walk through. The members from choose on have defaults, so a row for a page with
    // nothing to choose or scroll can end after its field.
    struct Row {
        // More than a label for the trace: check() compares it with "create" to decide whether a
        // ticket has to be opened first.
        const char* name;
        // Selects the screen the walk begins on: the staff desk when true, the customer's ticket
        // screen when false.
        bool staffSide;
        // Presses what the user presses on the open ticket (or the desk) to push the page.
        std::function<void(QWidget* shown)> open;
        // The object name the page in front must have once it has been opened.
        const char* page;
        // The field typed into, key by key, with the keyboard on it.
        const char* field;
        // Chooses what the page offers (none: nothing to choose) and tells whether it is still chosen.
        std::function<void(QWidget* page)> choose{};
        std::function<bool(QWidget* page)> chosen{};
        // A scroll area whose position stays (none: the page does not scroll its own list).
        const char* scrolled = nullptr;
    };
    static std::function<void(QWidget*)> press(const char* name)
    {
        // Keeps the pointer, not a copy of the text, so the name must outlive the row; the string
        // literals passed here do. The widget is looked up when the row is opened, not when it is
        // built.
        return [name](QWidget* shown) { click(shown->findChild<QWidget*>(QLatin1String(name))); };
    }
    void check(const Row& row);
};

void SupportPagesLanguageTest::check(const Row& row)
{
    SCOPED_TRACE(row.name);
    // A row normally ends in Arabic, but one cut short by an ASSERT may have stopped in English.
    // Setting the language here gives the next row the same start.
    test::useLanguage("ar");
    if (row.staffSide) {
        auto* desk = open<AdminSupportTicketsScreen>(AdminSupportTicketsScreen::routeName);
        ASSERT_TRUE(desk);
        waitUntil([&] { return desk->currentView() == AdminSupportTicketsScreen::View::desk; });
        test::drainEvents();
        // The create page is pushed from the desk itself. The other staff rows start from the chat
        // of an open ticket, so the first ticket is clicked and its loading waited for.
        if (QLatin1String(row.name) != QLatin1String("create")) {
            // value(0) gives null for an empty list, which click() reports as a failure.
            click(desk->findChildren<PelveraCard*>(QStringLiteral("ticketRow")).value(0));
            waitUntil([&] { return desk->isChatOpen() && !desk->isOpening() && !desk->isBusy(); });
            test::drainEvents();
        }
    } else {
        auto* screen = open<SupportTicketsScreen>(SupportTicketsScreen::routeName);
        ASSERT_TRUE(screen);
        waitUntil([&] { return !screen->isLoading(); });
        test::drainEvents();
    }
    // The staff chat row has no step here: opening the ticket above has already pushed the page it
    // examines.
    if (row.open)
        row.open(top());
    ASSERT_TRUE(test::waitUntil([&] { return top()->objectName() == QLatin1String(row.page); })) << "opened";
    QPointer<QWidget> page = top();
    ASSERT_TRUE(navigator()->currentRouteName().isEmpty()) << "pushed without a route";
    test::drainEvents();

    QWidget* holder = page->findChild<QWidget*>(QLatin1String(row.field));
    ASSERT_TRUE(holder) << row.field;
    QWidget* field = holder;
    // The name may belong to a SupportField, which wraps either a line edit or a text edit. Keys,
    // focus and cursor have to go to the editor inside, so the wrapper is replaced by it.
    if (auto* supportField = qobject_cast<support::SupportField*>(holder))
        field = supportField->lineEdit() ? static_cast<QWidget*>(supportField->lineEdit()) : supportField->textEdit();
    // Reads the editor at the moment of the call, whichever of the two kinds it is. It uses a
    // plain pointer, so after a switch it may be called only once the page is known to be alive.
    const auto typed = [field] {
        auto* line = qobject_cast<QLineEdit*>(field);
        return line ? line->text() : qobject_cast<QPlainTextEdit*>(field)->toPlainText();
    };
    field->setFocus(Qt::OtherFocusReason);
    QTest::keyClicks(field, QStringLiteral("Amal 9"));
    const QString text = typed();
    // Compares the end rather than the whole, which allows for a field that already held text when
    // the page opened.
    ASSERT_TRUE(text.endsWith(QStringLiteral("Amal 9")));
    if (auto* line = qobject_cast<QLineEdit*>(field))
        line->setCursorPosition(2);
    // Choosing involves clicks that can take the keyboard away, so the focus is put back on the
    // field before the state is recorded.
    if (row.choose) {
        row.choose(page);
        test::drainEvents();
        field->setFocus(Qt::OtherFocusReason);
    }
    QScrollBar* scroll = nullptr;
    if (row.scrolled) {
        auto* area = page->findChild<QScrollArea*>(QLatin1String(row.scrolled));
        ASSERT_TRUE(area);
        scroll = area->verticalScrollBar();
        // The timeline is expected to open at its end. Waiting for that first keeps a late jump to
        // the end from undoing the position set next.
        ASSERT_TRUE(test::waitUntil([&] { return scroll->maximum() > 200 && scroll->value() == scroll->maximum(); }));
        // Halfway is far from both ends, so a jump to the top or the bottom shows: with a maximum
        // of 900 the value must stay 450.
        scroll->setValue(scroll->maximum() / 2);
    }
    const int scrolledTo = scroll ? scroll->value() : 0;
    // Every search has been answered before the switches.
    ASSERT_TRUE(test::waitUntil([&] { return !page->findChild<QWidget*>(QStringLiteral("searchSpinner")) ||
                                             !page->findChild<QWidget*>(QStringLiteral("searchSpinner"))->isVisibleTo(page); }));
    test::drainEvents();
    const QStringList arabicTexts = test::shownTexts(page);
    // Counted after the searches are answered and the events drained, so a request caused by the
    // typing is not blamed on a switch.
    const qsizetype asked = service.requests().size();

    for (const char* to : {"en", "ar"}) {
        SCOPED_TRACE(to);
        const bool toEnglish = QLatin1String(to) == QLatin1String("en");
        ASSERT_TRUE(switchLanguage(to));
        // In English no word of the old language is left; back in Arabic the page reads as it did.
        EXPECT_TRUE(test::readsInNewLanguage(page, toEnglish, arabicTexts));
        // The pointer turns null if the switch destroyed the page. This must come before the
        // checks below, which use the field, its cursor and the scroll bar inside that page.
        ASSERT_TRUE(page) << "the same page";
        EXPECT_EQ(top(), page.data());
        EXPECT_EQ(page->layoutDirection(), toEnglish ? Qt::LeftToRight : Qt::RightToLeft);
        EXPECT_EQ(typed(), text);
        // focusWidget() of the window names the child that holds the focus even when the window
        // itself is not active.
        EXPECT_EQ(field->window()->focusWidget(), field) << "the keyboard stays";
        if (auto* line = qobject_cast<QLineEdit*>(field)) {
            EXPECT_EQ(line->cursorPosition(), 2);
        }
        if (row.chosen) {
            EXPECT_TRUE(row.chosen(page)) << "the choice stays";
        }
        if (scroll) {
            EXPECT_EQ(scroll->value(), scrolledTo) << "the messages stay where they were scrolled to";
        }
        EXPECT_EQ(service.requests().size(), asked) << "nothing is asked again";
    }
}

TEST_F(SupportPagesLanguageTest, TheDesksPushedPagesFollowTheLanguageAndKeepWhatTheUserDid)
{
    // Builds the matching pair for a segmented choice: the first function clicks the button for
    // the value, the second tells whether that value is still selected.
    const auto segment = [](const char* choice, const char* value) {
        return std::pair<std::function<void(QWidget*)>, std::function<bool(QWidget*)>>{
            [=](QWidget* page) { click(page->findChild<support::SegmentedChoice*>(QLatin1String(choice))->button(QLatin1String(value))); },
            [=](QWidget* page) { return page->findChild<support::SegmentedChoice*>(QLatin1String(choice))->selected() == QLatin1String(value); }};
    };
    const auto [chooseAdmin, adminChosen] = segment("actorChoice", "admin");
    const auto [replyAsAdmin, repliesAsAdmin] = segment("replyAsChoice", "admin");
    // The rows share one start of the program, and check() opens the desk again by its route for
    // each of them.
    const Row rows[] = {
        {"status", true, press("action:status"), "statusPage", "noteField",
         [chooseAdmin](QWidget* page) {
             auto* options = page->findChild<QComboBox*>(QStringLiteral("statusOptions"));
             options->setCurrentIndex(1);
             // Setting the index from code does not emit activated(), which Qt keeps for a choice
             // made by the user, so it is emitted by hand.
             emit options->activated(1);
             chooseAdmin(page);
         },
         [adminChosen](QWidget* page) {
             // The custom field's visibility is checked too, so an index that survives while the
             // part of the page depending on it disappears still fails.
             return page->findChild<QComboBox*>(QStringLiteral("statusOptions"))->currentIndex() == 1 && adminChosen(page) &&
                    page->findChild<QWidget*>(QStringLiteral("customStatusField"))->isVisibleTo(page);
         }},
        {"follower", true, press("action:follower"), "followerPage", "followerSearch",
         [](QWidget* page) {
             // The tile appears some time after the typing, so it is waited for before the click.
             EXPECT_TRUE(test::waitUntil([&] { return page->findChild<PelveraCard*>(QStringLiteral("userTile")); }));
             click(page->findChild<PelveraCard*>(QStringLiteral("userTile")));
         },
         [](QWidget* page) {
             // The user must still be shown as chosen and the add button must still have its
             // action.
             return page->findChild<QWidget*>(QStringLiteral("chosenUser")) &&
                    page->findChild<PelveraButton*>(QStringLiteral("addButton"))->hasOnPressed();
         }},
        {"title", true, press("action:edit"), "titlePage", "titleField"},
        {"create", true, press("createButton"), "createPage", "userIdField"},
        {"staff chat", true, {}, "supportChatPage", "composerField", replyAsAdmin, repliesAsAdmin, "timeline"},
    };

    startAs(staff);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        check(row);
    }
}

TEST_F(SupportPagesLanguageTest, TheCustomersChatFollowsTheLanguageAndKeepsWhatTheUserDid)
{
    startAs(customer);
    // The opening step clicks the first ticket in the list. The two empty entries leave out the
    // choice, so typing, focus and scroll position are what this row watches.
    check({"customer chat", false, [](QWidget* shown) { click(shown->findChildren<PelveraCard*>(QStringLiteral("ticketTile")).value(0)); },
           "supportChatPage", "composerField", {}, {}, "timeline"});
}

} // namespace
} // namespace pelvora

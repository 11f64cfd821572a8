/*
 * Drives the device request screen through real button clicks and compares what reaches a fake
 * server with what the screen then shows. Each test registers its answers first, opens the queue,
 * clicks, and waits until the request has arrived and the screen is idle again before checking
 * anything. The dialogs list grows through a test and the answer callback responds to dialogs as
 * they open, so expected dialog counts are running totals.
 */
#include "app/admin/dashboard/admin_device_requests_screen.h"
#include "app/admin/components/admin_section_header.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/pelvera_button.h"

#include "admin_screen_fixture.h"

namespace pelvora {
namespace {

using test::FakeResponse;
using test::HeldAnswer;
using test::waitUntil;

const Json kReviewer{{"id", 4}, {"role", "admin"}, {"username", "rev"}, {"permissions", {{"canReviewDevices", true}}}};

Json pending()
{
    // The second request has no device name, device id, date or full name and pads its username,
    // so its card has to rely on its fallbacks.
    return Json{{"requests",
                 {{{"id", 31}, {"deviceName", "Pixel 8"}, {"deviceId", "dev-31"}, {"createdAt", "2025-02-01 10:00"},
                   {"user", {{"fullName", "Omar Saleh"}, {"username", "omar"}}}},
                  {{"id", 32}, {"user", {{"username", "  nadia "}}}}}}};
}

class AdminDeviceRequestsTest : public test::AdminScreenTest {
protected:
    AdminDeviceRequestsScreen* openQueue(const Json& user = kReviewer)
    {
        auto* screen = open<AdminDeviceRequestsScreen>(AdminDeviceRequestsScreen::routeName, user);
        // A non-fatal check is used because the fatal ASSERT macros cannot appear in a function
        // that returns a value.
        EXPECT_TRUE(waitUntil([&] { return screen && !screen->isLoading(); }));
        return screen;
    }
    static QList<AdminDeviceRequestCard*> cards(QWidget* screen)
    {
        // Searches again on each call, so a test gets the cards present after a reload instead of
        // pointers kept from before it.
        return screen->findChildren<AdminDeviceRequestCard*>();
    }
};

TEST_F(AdminDeviceRequestsTest, CardsShowTheRequestAndDecisionsSendTheirBodies)
{
    server->on("GET", "/admin/devices/pending", FakeResponse::json(pending()));
    server->on("POST", "/admin/devices/31/approve", FakeResponse::json(Json{{"message", "ok"}}));
    server->on("POST", "/admin/devices/32/reject", FakeResponse::json(Json{{"message", "ok"}}));
    AdminDeviceRequestsScreen* screen = openQueue();
    test::drainEvents();
    ASSERT_EQ(cards(screen).size(), 2);
    const auto texts = [&](const char* name) {
        QStringList shown;
        for (ClampedText* text : screen->findChildren<ClampedText*>(QLatin1String(name)))
            shown.append(text->text());
        return shown;
    };
    EXPECT_EQ(texts("deviceRequestName"), (QStringList{"Omar Saleh", "nadia"}));
    // The last card belongs to request 32, which names no device, so both halves of the line come
    // from translated texts.
    EXPECT_EQ(texts("deviceRequestDevice").last(),
              loc(screen).tr("widgets_admin_admin_device_request_card.001") + " • " +
                  loc(screen).tr("widgets_admin_admin_device_request_card.002"));

    click(cards(screen).first()->approveButton());
    // Both conditions are needed: the request is recorded before the screen has handled its
    // answer, and busyId() is also empty before any decision starts.
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/admin/devices/31/approve").size() == 1 && !screen->busyId(); }));
    EXPECT_EQ(server->requestsTo("POST", "/admin/devices/31/approve").first().json(), Json::object());
    // One GET comes from opening the screen and one from the reload after approval.
    EXPECT_EQ(server->requestsTo("GET", "/admin/devices/pending").size(), 2) << "a decision reloads";
    EXPECT_TRUE(dialogs.isEmpty()) << "a successful decision shows no message";

    // A closed reason dialog frees the card; a confirmed one sends only the trimmed notes.
    answer = [](QDialog* dialog) { dialog->reject(); return true; };
    click(cards(screen).last()->rejectButton());
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1 && !screen->busyId(); }));
    EXPECT_TRUE(cards(screen).last()->rejectButton()->isEnabled());
    answer = [](QDialog* dialog) { return test::confirmReason(dialog, "  lost phone  "); };
    click(cards(screen).last()->rejectButton());
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/admin/devices/32/reject").size() == 1 && !screen->busyId(); }));
    // The whole body is compared, so an extra field would fail as surely as untrimmed notes.
    EXPECT_EQ(server->requestsTo("POST", "/admin/devices/32/reject").first().json(), (Json{{"notes", "lost phone"}}));
}

TEST_F(AdminDeviceRequestsTest, OneDecisionAtATimeAndFailuresKeepTheList)
{
    server->on("GET", "/admin/devices/pending", FakeResponse::json(pending()));
    // Holding the 422 answer back keeps the approval of 31 in flight, so the busy state can be
    // checked before release().
    HeldAnswer held(FakeResponse::json(Json{{"message", "Device is blocked"}}, 422));
    server->on("POST", "/admin/devices/31/approve", held.handler());
    AdminDeviceRequestsScreen* screen = openQueue();
    click(cards(screen).first()->approveButton());
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/admin/devices/31/approve").size() == 1; }));
    EXPECT_EQ(screen->busyId(), QStringLiteral("31"));
    EXPECT_TRUE(cards(screen).first()->approveButton()->isLoading());
    click(cards(screen).last()->approveButton());
    // Running the pending events gives a wrongly accepted second click the chance to send its
    // request before its absence is checked.
    test::drainEvents();
    EXPECT_TRUE(server->requestsTo("POST", "/admin/devices/32/approve").isEmpty());
    held.release();
    ASSERT_TRUE(waitUntil([&] { return !screen->busyId(); }));
    test::drainEvents();
    // Comparing the full list proves that the failure raised exactly one dialog.
    EXPECT_EQ(dialogTitles(), QStringList{loc(screen).tr("screens_admin_device_requests_screen.update_error_title")});
    EXPECT_EQ(cards(screen).size(), 2);

    // A failing reload keeps the cards and adds the error card above them.
    server->on("GET", "/admin/devices/pending", FakeResponse::json(Json{{"message", "Queue unavailable"}}, 500));
    // The route now answers with a 500, and load() is awaited directly because no click starts
    // this reload.
    test::await(screen->load());
    test::drainEvents();
    EXPECT_EQ(cards(screen).size(), 2);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("admin-load-error")), nullptr);
    EXPECT_EQ(screen->error(), QStringLiteral("Queue unavailable"));
}

TEST_F(AdminDeviceRequestsTest, WithoutTheRightTheLockCardShowsAndNothingIsAsked)
{
    // A usable answer is registered so that an empty request log can only mean the screen did not
    // ask.
    server->on("GET", "/admin/devices/pending", FakeResponse::json(pending()));
    auto* screen = new AdminDeviceRequestsScreen;
    // The permission is the text "false", not a boolean, so a check that took any non-empty string
    // as true would fail here.
    signIn(QStringLiteral("t1"), Json{{"id", 3}, {"permissions", {{"canReviewDevices", "false"}}}});
    navigator.pushPage(screen);
    window.show();
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    test::drainEvents();
    EXPECT_FALSE(screen->mayReview());
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("adminMessageCard")), nullptr);
    EXPECT_TRUE(server->requestsTo("GET", "/admin/devices/pending").isEmpty());
}

TEST_F(AdminDeviceRequestsTest, Screenshots)
{
    server->on("GET", "/admin/devices/pending", FakeResponse::json(pending()));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        test::setInterfaceLanguage(&window, language);
        openQueue();
        screenshot(QStringLiteral("admin_device_requests_") + language, QSize(1100, 700));
        // Popping the page lets the next language start with a newly opened screen.
        navigator.pop();
    }
}

} // namespace
} // namespace pelvora

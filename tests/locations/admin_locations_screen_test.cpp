/*
 * Drives the admin locations screen against a scripted server, fake services and queued dialog
 * steps, and checks what it shows and sends. The fixture signs in a manager and answers the list
 * request with three fixed records, whose order matters because the tests pick cards by index.
 * Every successful change is answered with a full list that replaces the one on screen, so a test
 * that needs the three records again has to reload them.
 */
#include "app/admin/components/admin_load_error_card.h"
#include "app/admin/components/admin_section_header.h"
#include "app/core/bidi_text.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/locations/admin_locations_screen.h"
#include "app/locations/location_form_dialog.h"
#include "app/services/error_hooks.h"
#include "signin/screen_fixture.h"

#include <QPlainTextEdit>
#include <QToolButton>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::HeldAnswer;
using test::drainEvents;

const Json kManager{{"id", 1}, {"username", "admin"}, {"isAdmin", true}, {"canManageLocations", true}};

Json record(int id, const char* title, Json extra = Json::object())
{
    Json location{{"id", id}, {"title", title}, {"address", "Main St."}};
    location.update(extra);
    return location;
}

// The first record leaves out status and isActive to reach the defaults. The second is pending,
// and its linked name differs from its creator only by outer spaces. The third is rejected,
// inactive and the only one with coordinates and a sort order.
Json locations()
{
    return Json{{"locations",
                 Json::array({record(1, "Old Branch"),
                              record(2, "New Shop", {{"status", "pending"}, {"type", "shop"}, {"linkedDisplayName", " Omar "},
                                                     {"createdByDisplayName", "Omar"}}),
                              record(3, "Refused", {{"status", "rejected"}, {"isActive", false},
                                                    {"createdByDisplayName", "Staff"}, {"latitude", 31.4},
                                                    {"longitude", 34.3}, {"sortOrder", 4}})})}};
}

class AdminLocationsScreenTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            return name == AdminLocationsScreen::routeName ? AdminLocationsScreen::create(arguments) : nullptr;
        };
        signIn(kManager);
        server->on("GET", "/admin/supported-locations", FakeResponse::json(locations()));
    }
    // ASSERT_ macros can't be used in a function that returns a value, so a wrong page type is
    // only recorded, and the null check in the wait keeps that case from dereferencing screen.
    // Draining the events lets queued work finish before cards are looked up.
    AdminLocationsScreen* openLoaded()
    {
        auto* screen = qobject_cast<AdminLocationsScreen*>(open(AdminLocationsScreen::routeName));
        EXPECT_TRUE(screen);
        waitUntil([&] { return screen && !screen->isLoading(); });
        drainEvents();
        return screen;
    }
    // Cards come in child order, which the tests treat as list order. Fetch them again after each
    // load instead of keeping old pointers, since a new list may bring new cards.
    static QList<AdminLocationCard*> cards(QWidget* screen) { return screen->findChildren<AdminLocationCard*>(); }
    // Gives nullptr when the card has no such button, which is how the tests prove that an action
    // isn't offered.
    static QToolButton* button(AdminLocationCard* card, const char* name)
    {
        return card->findChild<QToolButton*>(QLatin1String(name));
    }
    // Returns the status text first and the activity text second. Both pills must exist with a
    // label inside, because the lookups are used directly.
    static QStringList pills(AdminLocationCard* card)
    {
        QStringList shown;
        for (const char* name : {"statusPill", "activityPill"})
            shown.append(card->findChild<QWidget*>(QLatin1String(name))->findChild<QLabel*>()->text());
        return shown;
    }
    static QList<int> ids(const JsonRecords& records)
    {
        QList<int> result;
        for (const Json& location : records)
            result.append(location["id"].get<int>());
        return result;
    }
    // The step only remembers the dialog and leaves it open for the test to work with. It writes
    // through a reference, so slot must outlive the queued step; being a QPointer, it turns null
    // once the dialog is destroyed, and the tests wait for that as the sign of closing.
    static DialogStep keep(QPointer<QDialog>& slot)
    {
        return [&slot](QDialog* dialog) { slot = dialog; };
    }
};

// An admin without the permission gets neither a request nor cards. For a manager, a failed first
// load sets error() to the server's message, and the retry clears it.
TEST_F(AdminLocationsScreenTest, WithoutThePermissionNothingIsAskedAndAFailedFirstLoadOffersARetry)
{
    signIn(Json{{"id", 2}, {"username", "clerk"}, {"isAdmin", true}});
    AdminLocationsScreen* screen = openLoaded();
    EXPECT_FALSE(screen->isPermitted());
    EXPECT_TRUE(server->requestsTo("GET", "/admin/supported-locations").isEmpty());
    EXPECT_TRUE(cards(screen).isEmpty());
    navigator->pop();

    signIn(kManager);
    // The answers are served in order: the first load gets the 500 and the retry gets the list.
    server->on("GET", "/admin/supported-locations",
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "Locations are unavailable"}}, 500),
                                   FakeResponse::json(locations())});
    screen = openLoaded();
    ASSERT_TRUE(screen->error());
    EXPECT_EQ(*screen->error(), QStringLiteral("Locations are unavailable"));
    auto* retry = screen->findChild<AdminLoadErrorCard*>();
    ASSERT_TRUE(retry);
    click(retry->retryButton());
    waitUntil([&] { return screen->isPermitted(); });
    drainEvents();
    EXPECT_EQ(cards(screen).size(), 3);
    EXPECT_FALSE(screen->error());
}

TEST_F(AdminLocationsScreenTest, CardsShowStatusActivityAccountsAndOnlyPendingOnesAreModerated)
{
    AdminLocationsScreen* screen = openLoaded();
    const QList<AdminLocationCard*> shown = cards(screen);
    ASSERT_EQ(shown.size(), 3);
    const auto card = [&](const char* key) { return test::arText(QStringLiteral("widgets_admin_admin_location_card.") + key); };
    // No status counts as approved; only a false isActive is disabled.
    EXPECT_EQ(pills(shown[0]), (QStringList{card("006"), card("004")}));
    // Record 2 is pending (008) and record 3 rejected (007). Record 2 has no isActive, so it shows
    // 004 like the first, while the false in record 3 gives 005.
    EXPECT_EQ(pills(shown[1]), (QStringList{card("008"), card("004")}));
    EXPECT_EQ(pills(shown[2]), (QStringList{card("007"), card("005")}));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(button(shown[i], "approveLocationButton") != nullptr, i == 1);
        EXPECT_EQ(button(shown[i], "rejectLocationButton") != nullptr, i == 1);
        EXPECT_TRUE(button(shown[i], "mapLocationButton") && button(shown[i], "deleteLocationButton"));
    }
    // The linked name arrives as " Omar " and is shown trimmed inside bidi isolates. After
    // trimming it equals the creator's name, so the creator line (010) has to be missing.
    QStringList accounts;
    for (QLabel* label : shown[1]->findChildren<QLabel*>())
        accounts.append(label->text());
    EXPECT_TRUE(accounts.contains(test::arText("widgets_admin_admin_location_card.009", {{"account", isolate(QStringLiteral("Omar"))}})));
    EXPECT_FALSE(accounts.contains(test::arText("widgets_admin_admin_location_card.010", {{"account", isolate(QStringLiteral("Omar"))}})))
        << "the creator is the linked account";
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("locationsCount"))->text(),
              test::arText("screens_admin_locations_screen.025", {{"count", "3"}}));
    test::saveScreenshot(window.get(), QStringLiteral("admin_locations_ar"), QSize(1200, 800));
    test::setInterfaceLanguage(window.get(), QStringLiteral("en"));
    ErrorHooks::detach(screen->load());
    waitUntil([&] { return server->requestsTo("GET", "/admin/supported-locations").size() == 2; });
    drainEvents();
    test::saveScreenshot(window.get(), QStringLiteral("admin_locations_en"), QSize(1200, 800));

    // The map button opens the external search for a placed location.
    click(button(cards(screen)[2], "mapLocationButton"));
    waitUntil([&] { return !fakes.urlLauncher->opened.isEmpty(); });
    EXPECT_TRUE(fakes.urlLauncher->opened.first().toString().endsWith(QStringLiteral("query=31.4,34.3")));
}

// Follows record 2 through approval, a cancelled and a refused rejection, and deletion. dialogs
// keeps growing through the whole test, so each expected number is a running total.
TEST_F(AdminLocationsScreenTest, ModerationRunsOneActionAtATimeAndTakesTheReturnedList)
{
    const Json afterApprove{{"locations", Json::array({record(2, "New Shop", {{"status", "approved"}})})}};
    HeldAnswer held(FakeResponse::json(afterApprove));
    server->on("POST", "/admin/supported-locations/2/approve", held.handler());
    server->on("POST", "/admin/supported-locations/2/reject",
               FakeResponse::json(Json{{"message", "Already moderated"}}, 422));
    server->on("DELETE", "/admin/supported-locations/2", FakeResponse::json(Json{{"locations", Json::array()}}));
    AdminLocationsScreen* screen = openLoaded();

    click(button(cards(screen)[1], "approveLocationButton"));
    waitUntil([&] { return held.arrived(); });
    EXPECT_EQ(screen->busyId(), QStringLiteral("2"));
    EXPECT_TRUE(button(cards(screen)[1], "approveLocationButton")->property("busy").toBool());
    // This button belongs to another card, so the check shows that one running action blocks the
    // others too, not only its own record.
    click(button(cards(screen)[0], "deleteLocationButton"));
    drainEvents();
    EXPECT_TRUE(server->requestsTo("DELETE", "/admin/supported-locations/1").isEmpty()) << "ignored while busy";
    held.release();
    waitUntil([&] { return !screen->busyId(); });
    // Three records became one because the answer's list is taken as it is, not merged into the
    // old one.
    EXPECT_EQ(ids(screen->locations()), QList<int>{2});
    EXPECT_TRUE(server->requestsTo("POST", "/admin/supported-locations/2/approve").first().body.isEmpty());

    // Reject: a cancelled reason sends nothing; a refused one shows its own title and keeps the list.
    server->on("GET", "/admin/supported-locations", FakeResponse::json(locations()));
    ErrorHooks::detach(screen->load());
    waitUntil([&] { return screen->locations().size() == 3; });
    drainEvents();
    steps.append(press(QStringLiteral("cancelButton")));
    click(button(cards(screen)[1], "rejectLocationButton"));
    expectDialogs(1);
    waitUntil([&] { return !screen->busyId(); });
    EXPECT_TRUE(server->requestsTo("POST", "/admin/supported-locations/2/reject").isEmpty());
    drainEvents();
    steps.append([](QDialog* dialog) {
        dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"))->setPlainText(QStringLiteral("  wrong pin  "));
        pressButton(dialog, QStringLiteral("confirmButton"));
    });
    click(button(cards(screen)[1], "rejectLocationButton"));
    // Three so far: the cancelled reason, the confirmed reason and the message about the 422. The
    // last is at index 2.
    expectDialogs(3);
    EXPECT_EQ(dialogs[2].title, test::arText("screens_admin_locations_screen.029"));
    waitUntil([&] { return !screen->busyId(); });
    EXPECT_EQ(server->requestsTo("POST", "/admin/supported-locations/2/reject").first().json(), (Json{{"reason", "wrong pin"}}));
    EXPECT_EQ(screen->locations().size(), 3);

    // Delete goes at once, with no question.
    drainEvents();
    click(button(cards(screen)[1], "deleteLocationButton"));
    waitUntil([&] { return screen->locations().isEmpty(); });
    EXPECT_EQ(dialogs.size(), 3);
}

TEST_F(AdminLocationsScreenTest, TheDialogCreatesWithDefaultsAndEditsByItsId)
{
    server->on("POST", "/admin/supported-locations",
               FakeResponse::json(Json{{"locations", Json::array({record(8, "Created")})}}));
    server->on("PUT", "/admin/supported-locations/3",
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "Sort order taken"}}, 422),
                                   FakeResponse::json(Json{{"locations", Json::array({record(3, "Edited")})}})});
    AdminLocationsScreen* screen = openLoaded();

    QPointer<QDialog> form;
    steps.append(keep(form));
    click(find<QToolButton>(QStringLiteral("addLocationButton")));
    waitUntil([&] { return !form.isNull(); });
    auto* dialog = qobject_cast<LocationFormDialog*>(form.data());
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->value(QStringLiteral("type")), QStringLiteral("branch"));
    EXPECT_EQ(dialog->value(QStringLiteral("sortOrder")), QStringLiteral("0"));
    EXPECT_TRUE(dialog->switchValue());
    // Nothing has been typed yet, so the form answers with a message and no request is posted. The
    // count of 2 includes the form itself.
    pressButton(dialog, QStringLiteral("submitButton"));
    expectDialogs(2);
    EXPECT_EQ(dialogs[1].title, test::arText("screens_admin_locations_screen.002"));
    EXPECT_TRUE(server->requestsTo("POST", "/admin/supported-locations").isEmpty());
    // Each odd value falls back: the blank type to branch, latitude "x" to 31.5 and sort order
    // "1.5" to 0, as it isn't a whole number. Longitude "34.2" is readable and is kept; phone is
    // untouched and goes out as an empty string.
    for (const auto& [name, text] : {std::pair{"title", "North"}, {"address", "Road 5"}, {"type", " "},
                                     {"latitude", "x"}, {"longitude", "34.2"}, {"sortOrder", "1.5"}})
        dialog->findChild<QWidget*>(QLatin1String(name))->findChild<QLineEdit*>()->setText(QString::fromUtf8(text));
    pressButton(dialog, QStringLiteral("submitButton"));
    waitUntil([&] { return form.isNull(); });
    EXPECT_EQ(server->requestsTo("POST", "/admin/supported-locations").first().json(),
              (Json{{"title", "North"}, {"address", "Road 5"}, {"phone", ""}, {"type", "branch"}, {"latitude", 31.5},
                    {"longitude", 34.2}, {"isActive", true}, {"sortOrder", 0}}));
    EXPECT_EQ(ids(screen->locations()), QList<int>{8});
    EXPECT_EQ(dialogs.size(), 2) << "no message after a save";

    // Editing keeps the record's id in the path; a refusal keeps the dialog open with its values.
    server->on("GET", "/admin/supported-locations", FakeResponse::json(locations()));
    // Saving replaced the list with record 8 alone, so record 3 has to be loaded again before it
    // can be edited.
    ErrorHooks::detach(screen->load());
    waitUntil([&] { return screen->locations().size() == 3; });
    drainEvents();
    steps.append(keep(form));
    click(button(cards(screen)[2], "editLocationButton"));
    waitUntil([&] { return !form.isNull(); });
    dialog = qobject_cast<LocationFormDialog*>(form.data());
    EXPECT_EQ(dialog->value(QStringLiteral("latitude")), QStringLiteral("31.4"));
    EXPECT_EQ(dialog->value(QStringLiteral("sortOrder")), QStringLiteral("4"));
    EXPECT_FALSE(dialog->switchValue());
    pressButton(dialog, QStringLiteral("submitButton"));
    // The total is now four: create form, its message, edit form and the message about the refused
    // PUT.
    expectDialogs(4);
    EXPECT_EQ(dialogs[3].title, test::arText("screens_admin_locations_screen.003"));
    waitUntil([&] { return !dialog->isBusy(); });
    pressButton(dialog, QStringLiteral("submitButton"));
    waitUntil([&] { return form.isNull(); });
    EXPECT_EQ(ids(screen->locations()), QList<int>{3});
    EXPECT_EQ(server->requestsTo("PUT", "/admin/supported-locations/3").last().json()["sortOrder"], 4);
}

} // namespace
} // namespace pelvora

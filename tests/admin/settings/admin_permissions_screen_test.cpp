// The role permission templates driven offscreen over the fake service: what the switches show,
// the save body that keeps what the catalogue does not list, the lock and the failed load.
#include "app/admin/settings/admin_permissions_screen.h"

#include "admin/settings/settings_screen_fixture.h"
#include "app/core/widgets/auth_form_widgets.h"

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;

// The argument is the numeric tail of a text key, so key("045") looks up
// "screens_admin_permissions_screen.045". Comparing against the looked-up text keeps the wording
// itself out of the tests.
QString key(const char* number) { return test::arText(QStringLiteral("screens_admin_permissions_screen.") + QLatin1String(number)); }

class AdminPermissionsScreenTest : public test::SettingsScreenTest {
protected:
    void SetUp() override
    {
        SettingsScreenTest::SetUp();
        // Just this one route name yields a page; another name gives nullptr.
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            return name == AdminPermissionsScreen::routeName ? AdminPermissionsScreen::create(arguments) : nullptr;
        };
    }
    AdminPermissionsScreen* openTemplates()
    {
        open(AdminPermissionsScreen::routeName);
        // The cast gives null when the page on top is not the templates screen, and the wait below
        // is then skipped because its lambda dereferences the pointer.
        auto* screen = qobject_cast<AdminPermissionsScreen*>(navigator->currentPage());
        // Editor, Locked and LoadError all end this wait, so a caller has to check which face it
        // got.
        if (screen)
            waitUntil([screen] { return screen->face() != AdminPermissionsScreen::Face::Loading; });
        return screen;
    }
};

TEST_F(AdminPermissionsScreenTest, SwitchesShowOnlyTrueAndTheSaveKeepsUnknownKeysAndRoles)
{
    signInAdmin();
    // The values are mixed on purpose: one real true, the number 1, the string "true" and a key
    // with no switch in this test. "retired" is a template whose role is absent from the role list
    // in the answer below.
    const Json templates = {
        {"basic", {{"canTransfer", true}, {"canViewBalance", 1}, {"canWithdraw", "true"}, {"legacyFlag", "x"}}},
        {"retired", {{"canIssueCards", true}}}};
    // The first role has a label but no value and the second a value but no label, so each
    // exercises one fallback. No template exists for "driver" yet.
    server->on("GET", "/admin/settings/permissions",
               FakeResponse::json({{"roles", Json::array({{{"label", "User"}}, {{"value", "driver"}}})}, {"templates", templates}}));
    server->on("PUT", "/admin/settings/permissions", FakeResponse::json({{"ok", true}}));
    AdminPermissionsScreen* screen = openTemplates();
    ASSERT_EQ(screen->face(), AdminPermissionsScreen::Face::Editor);
    ASSERT_EQ(screen->roles().size(), 2);
    // A role without a value is taken as "basic", which ties it to that template and to the
    // switches named "basic.*". A missing label reads "-".
    EXPECT_EQ(screen->roles()[0].value, "basic");
    EXPECT_EQ(screen->roles()[1].label, "-");
    const auto toggle = [&](const char* name) { return find<ToggleSwitch>(QLatin1String(name)); };
    ASSERT_TRUE(toggle("basic.canTransfer"));
    EXPECT_TRUE(toggle("basic.canTransfer")->value());
    // Only a JSON true turns a switch on: both 1 and "true" show as off, although neither is
    // rewritten in the template just by being shown.
    EXPECT_FALSE(toggle("basic.canViewBalance")->value());
    EXPECT_FALSE(toggle("basic.canWithdraw")->value());
    test::saveScreenshot(window.get(), QStringLiteral("admin_permissions_ar"));

    click(toggle("basic.canViewBalance"));
    // Emitting a signal changes no property by itself, so the switch reading true on the next line
    // proves that a handler took the change.
    emit toggle("driver.canScanCards")->changeRequested(true);
    EXPECT_TRUE(toggle("driver.canScanCards")->value());
    // Changes stay in the screen until the save button is pressed; a switch alone sends no PUT.
    EXPECT_TRUE(server->requestsTo("PUT", "/admin/settings/permissions").isEmpty());

    click(find("saveButton"));
    waitUntil([&] { return !screen->isSaving() && dialogs.size() == 1; });
    EXPECT_EQ(dialogs[0].title, key("001"));
    EXPECT_EQ(dialogs[0].message, key("045"));
    const QList<test::FakeRequest> saved = server->requestsTo("PUT", "/admin/settings/permissions");
    ASSERT_EQ(saved.size(), 1);
    // The comparison is on bytes, so key order counts too. The clicked canViewBalance turns from 1
    // into true, the untouched canWithdraw stays the string "true", and legacyFlag and "retired"
    // go back as they came. "driver" is added last and holds just the one key that was changed.
    EXPECT_EQ(saved[0].body,
              QByteArray(R"({"templates":{"basic":{"canTransfer":true,"canViewBalance":true,"canWithdraw":"true","legacyFlag":"x"},)"
                         R"("retired":{"canIssueCards":true},"driver":{"canScanCards":true}}})"));
}

TEST_F(AdminPermissionsScreenTest, WithoutThePermissionNothingIsRequested)
{
    signInAdmin(false);
    AdminPermissionsScreen* screen = openTemplates();
    EXPECT_EQ(screen->face(), AdminPermissionsScreen::Face::Locked);
    // Pending events run first, so that a request queued by the opening would be recorded before
    // the list is checked.
    drainEvents();
    EXPECT_TRUE(server->requests().isEmpty());
    EXPECT_EQ(find<QLabel>("lockText")->text(), key("046"));
}

TEST_F(AdminPermissionsScreenTest, AFailedOrMalformedLoadShowsTheErrorCardAndRetries)
{
    signInAdmin();
    // The answers are used in order, one per GET: a 500 with a message, a 200 whose role is a
    // number and which has no templates, then a valid answer with an empty role list.
    server->on("GET", "/admin/settings/permissions",
               QList<FakeResponse>{FakeResponse::json({{"message", "الخدمة غير متاحة"}}, 500),
                                   FakeResponse::json({{"roles", Json::array({1})}}),
                                   FakeResponse::json({{"roles", Json::array()}, {"templates", {{"basic", Json::object()}}}})});
    AdminPermissionsScreen* screen = openTemplates();
    ASSERT_EQ(screen->face(), AdminPermissionsScreen::Face::LoadError);
    EXPECT_EQ(find<QLabel>("adminLoadErrorMessage")->text(), QStringLiteral("الخدمة غير متاحة"));
    test::saveScreenshot(window.get(), QStringLiteral("admin_permissions_error_ar"));

    click(find("adminLoadErrorRetry"));
    // The error face is already showing before the click, so the face alone could satisfy the wait
    // at once. The request count of 2 ties it to the retry.
    waitUntil([&] { return server->requestsTo("GET", "/admin/settings/permissions").size() == 2
                           && screen->face() != AdminPermissionsScreen::Face::Loading; });
    // The second answer had status 200, so this error comes from the shape of the body and not
    // from the status.
    EXPECT_EQ(screen->face(), AdminPermissionsScreen::Face::LoadError);

    click(find("adminLoadErrorRetry"));
    waitUntil([&] { return screen->face() == AdminPermissionsScreen::Face::Editor; });
    EXPECT_TRUE(screen->roles().isEmpty());
    // Templates are kept even when no role is there to show them.
    EXPECT_EQ(screen->templates(), (Json{{"basic", Json::object()}}));
    // Without a role the page says so instead of showing a save button alone.
    ASSERT_TRUE(test::waitUntil([&] {
        auto* empty = find<QLabel>("noRolesText");
        return empty && empty->isVisible();
    })) << "an empty state is shown";
    EXPECT_EQ(find("saveButton"), nullptr);
    EXPECT_EQ(find("roleTabs"), nullptr);
    test::saveScreenshot(window.get(), QStringLiteral("admin_permissions_no_roles_ar"));
}

class AdminPermissionsEnglishTest : public AdminPermissionsScreenTest {
protected:
    // GoogleTest constructs the fixture before it calls SetUp, so the language is already chosen
    // when SetUp runs.
    AdminPermissionsEnglishTest() { language = QStringLiteral("en"); }
};

TEST_F(AdminPermissionsEnglishTest, RoleTabsAndGroupsReadInEnglish)
{
    signInAdmin();
    server->on("GET", "/admin/settings/permissions",
               FakeResponse::json({{"roles", Json::array({{{"value", "basic"}, {"label", "User"}}, {{"value", "driver"}, {"label", "Driver"}}})},
                                   {"templates", {{"basic", {{"canViewBalance", true}}}}}}));
    AdminPermissionsScreen* screen = openTemplates();
    ASSERT_EQ(screen->face(), AdminPermissionsScreen::Face::Editor);
    auto* tabs = find<TabRows>("roleTabs");
    ASSERT_EQ(tabs->count(), 2);
    // Tabs follow the order of the roles in the answer, and their text is the label sent by the
    // service.
    EXPECT_EQ(tabs->tabText(1), "Driver");
    EXPECT_TRUE(find<ToggleSwitch>("basic.canViewBalance")->value());
    test::saveScreenshot(window.get(), QStringLiteral("admin_permissions_en"));
}

} // namespace
} // namespace pelvora

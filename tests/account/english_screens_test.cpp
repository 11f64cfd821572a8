// The account pages in English, left to right, saved into the build's screenshots/ folder.
#include "account_fixture.h"

#include "app/core/app_locale_service.h"

namespace pelvora::test {
namespace {

class EnglishAccountScreensTest : public AccountScreenTest {
protected:
    // Set in the constructor because SetUp below already reads it, as does shoot() for the file
    // name.
    EnglishAccountScreensTest() { language = QStringLiteral("en"); }
    void SetUp() override
    {
        // Screens take the application's language when they are built.
        fakesForLocale = installFakePlatform();
        // The order matters: the fake platform is in place before the locale service is used, and
        // the change is awaited to its end before the base set-up runs.
        await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(language)));
        AccountScreenTest::SetUp();
    }
    void TearDown() override
    {
        AccountScreenTest::TearDown();
        // The locale service is one shared instance, so it is reset after the base has torn down;
        // otherwise English would carry over into the next test.
        testonly::resetAppLocaleService();
    }

    FakePlatform fakesForLocale;
};

TEST_F(EnglishAccountScreensTest, PagesReadLeftToRight)
{
    // The user holds the permissions of the restricted pages, so the pictures show their content
    // and not a notice about missing access.
    signIn(Json{{"id", 7}, {"username", "sam"}, {"fullName", "Sami Odeh"},
                {"permissions", {{"canViewSubUsers", true}, {"canManageSubUsers", true}, {"canViewAffiliateCenter", true},
                                 {"canRequestVerification", true}}}});
    // One sub-user gives the list a row to draw.
    server->on("GET", "/sub-users", FakeResponse::json({{"subUsers", {{{"id", 3}, {"username", "rami"}, {"permissions", {{"canTransfer", true}}}}}}}));
    server->on("GET", "/affiliate/dashboard", FakeResponse::json({{"affiliate", {{"enabled", true}, {"shareCode", "sam"}}}}));
    server->on("GET", "/auth/verification", FakeResponse::json({{"verification", {{"status", "pending"}}}}));
    struct Page {
        QString route;
        const char* picture;
    };
    for (const Page& shown : {Page{AccountSettingsScreen::routeName, "account_settings_profile"},
                              Page{SubUsersScreen::routeName, "sub_users_list"},
                              Page{AffiliateCenterScreen::routeName, "affiliate_center"},
                              Page{AccountVerificationScreen::routeName, "account_verification"}}) {
        // A failure inside the loop names the route it happened on.
        SCOPED_TRACE(shown.route.toStdString());
        QWidget* page = open(shown.route);
        ASSERT_TRUE(page);
        EXPECT_EQ(page->layoutDirection(), Qt::LeftToRight);
        // The loading content is looked up afresh on each poll, as it may be deleted or merely
        // hidden; either counts as loaded. A picture taken earlier would show the spinner.
        waitUntil([page] { return !page->findChild<PelveraPageLoadingContent*>() ||
                                  !page->findChild<PelveraPageLoadingContent*>()->isVisible(); });
        shoot(QLatin1String(shown.picture));
    }
}

} // namespace
} // namespace pelvora::test

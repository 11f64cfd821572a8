/*
 * Tests the queue of verification requests and the details page it opens: derived names, what the
 * cards show, how decisions end, how files are saved and what a failed reload leaves behind. The
 * flows load a list from the fake service, and those about one request open its details and click
 * there. The decisions run through the queue screen, whose busyId() is empty again once one has
 * ended. Recorded dialogs add up over a whole test, so the expected counts do too. Captions are
 * looked up through loc(screen) instead of being spelled out, so they match the language on show.
 */
#include "app/admin/dashboard/admin_verification_requests_screen.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"

#include "admin_screen_fixture.h"

#include <QPlainTextEdit>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::HeldAnswer;
using test::waitUntil;

const Json kManager{{"id", 4}, {"role", "admin"}, {"username", "rev"}, {"permissions", {{"canManageUsers", true}}}};

// Request 7 has padded and blank values to be cleaned, request 8 has an id and nothing else, so
// its card shows the fallbacks. Request 7 must stay first: openFirst takes the first one, and the
// service paths in the tests contain its id.
Json pending()
{
    return Json{{"requests",
                 {{{"id", 7}, {"user", {{"fullName", "Huda Nasser"}, {"username", "huda"}, {"phone", " 0599 "}, {"whatsapp", "970599"}}},
                   {"requestedRoleLabel", "Merchant"}, {"nationalId", "401"}, {"notes", "   "}},
                  {{"id", 8}}}}};
}

TEST(AdminVerificationRulesTest, NamesAndSavedFileNames)
{
    // The name falls back in steps: the trimmed full name, then "@" with the username when the
    // full name is blank, then "@-" when there is no user at all.
    EXPECT_EQ(AdminVerificationRequestsScreen::displayName(Json{{"user", {{"fullName", " Huda "}}}}), QStringLiteral("Huda"));
    EXPECT_EQ(AdminVerificationRequestsScreen::displayName(Json{{"user", {{"fullName", " "}, {"username", "h1"}}}}),
              QStringLiteral("@h1"));
    EXPECT_EQ(AdminVerificationRequestsScreen::displayName(Json::object()), QStringLiteral("@-"));
    EXPECT_EQ(AdminVerificationRequestsScreen::fileNameFor("identity", "12"), QStringLiteral("identity-12"));
    // The id becomes part of a file name, so path parts in it must not lead to another folder. The
    // test fixes the prefix and the absence of "/" and "..", and leaves open what replaces them.
    const QString unsafe = AdminVerificationRequestsScreen::fileNameFor("selfie", "../../etc/passwd");
    EXPECT_TRUE(unsafe.startsWith(QStringLiteral("selfie-")));
    EXPECT_FALSE(unsafe.contains(QLatin1Char('/')));
    EXPECT_FALSE(unsafe.contains(QStringLiteral("..")));
}

class AdminVerificationRequestsTest : public test::AdminScreenTest {
protected:
    // Needs a response for the pending list to be registered beforehand. It waits for both the
    // first load and a refresh to end, then drains the events so that queued work on the cards is
    // done.
    AdminVerificationRequestsScreen* openQueue()
    {
        auto* screen = open<AdminVerificationRequestsScreen>(AdminVerificationRequestsScreen::routeName, kManager);
        EXPECT_TRUE(waitUntil([&] { return screen && !screen->isLoading() && !screen->isRefreshing(); }));
        test::drainEvents();
        return screen;
    }
    QWidget* openFirst(AdminVerificationRequestsScreen* screen)
    {
        // openDetails hands back the page at once, but the navigator may reach it later. Waiting
        // until it is the current page keeps later clicks from landing during the change.
        QWidget* details = screen->openDetails(screen->requests().first());
        EXPECT_TRUE(waitUntil([&] { return navigator.currentPage() == details; }));
        return details;
    }
};

TEST_F(AdminVerificationRequestsTest, CardsCountAndReadTheRequest)
{
    // The list is held back so that the screen can be examined while it is still loading.
    HeldAnswer held(FakeResponse::json(pending()));
    server->on("GET", "/admin/verifications/pending", held.handler());
    // openQueue can't be used in this test: it waits for loading to end, which doesn't happen
    // before held.release().
    signIn(QStringLiteral("t1"), kManager);
    window.show();
    navigator.push(AdminVerificationRequestsScreen::routeName);
    AdminVerificationRequestsScreen* screen = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        screen = window.findChild<AdminVerificationRequestsScreen*>();
        return screen && screen->findChild<QLabel*>(QStringLiteral("verificationCount"));
    }));
    // The count is shown during loading as well, as 0. It becomes 2 once the list has arrived.
    const QString zero = loc(screen).tr("screens_admin_verification_requests_screen.031", {{"count", "0"}});
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("verificationCount"))->text(), zero);
    held.release();
    ASSERT_TRUE(waitUntil([&] { return !screen->isLoading(); }));
    test::drainEvents();
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("verificationCount"))->text(),
              loc(screen).tr("screens_admin_verification_requests_screen.031", {{"count", "2"}}));
    const QList<PelveraCard*> cards = screen->findChildren<PelveraCard*>(QStringLiteral("verificationCard"));
    // ASSERT stops the test on a wrong number of cards, before cards[0] and cards[1] are read.
    ASSERT_EQ(cards.size(), 2);
    // The phone row depends on the request having a number: one for request 7, none for request 8.
    EXPECT_EQ(cards[0]->findChildren<QWidget*>(QStringLiteral("verificationPhone")).size(), 1);
    EXPECT_TRUE(cards[1]->findChildren<QWidget*>(QStringLiteral("verificationPhone")).isEmpty());
    EXPECT_EQ(cards[1]->findChild<QLabel*>(QStringLiteral("verificationName"))->text(), QStringLiteral("@-"));
    // Without a requested role the card shows a fallback caption in place of the role's label.
    EXPECT_EQ(cards[1]->findChild<QWidget*>(QStringLiteral("verificationRole"))->findChild<QLabel*>()->text(),
              loc(screen).tr("screens_admin_verification_requests_screen.034"));

    QWidget* details = openFirst(screen);
    QStringList values;
    for (QLabel* value : details->findChildren<QLabel*>(QStringLiteral("verificationValue")))
        values.append(value->text());
    // The order is username, WhatsApp number, national id, birth date, role and date of the
    // request. Missing dates keep their row with a dash, whereas notes of three spaces lose
    // theirs, which leaves six values and not seven.
    EXPECT_EQ(values, (QStringList{"huda", "970599", "401", "-", "Merchant", "-"})) << "blank notes give no row";
}

TEST_F(AdminVerificationRequestsTest, DecisionsCloseOnlyTheDetailsPage)
{
    server->on("GET", "/admin/verifications/pending", FakeResponse::json(pending()));
    // The body says "Approved" but the status is 422, so the screen has to judge the result by the
    // status and not by the message.
    server->on("POST", "/admin/verifications/7/approve", FakeResponse::json(Json{{"message", "Approved"}}, 422));
    AdminVerificationRequestsScreen* screen = openQueue();
    QWidget* details = openFirst(screen);

    // A failed approval leaves the details open.
    click(details->findChild<PelveraButton*>(QStringLiteral("approveVerification")));
    // The alert may open before the work is over; waiting for busyId() as well makes sure that the
    // rejection below starts from an idle queue.
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1 && !screen->busyId(); }));
    EXPECT_EQ(dialogs.first().title, loc(screen).tr("screens_admin_verification_requests_screen.004"));
    EXPECT_EQ(navigator.currentPage(), details);
    // An approval sends an empty object, with the request's id in the path alone.
    EXPECT_EQ(server->requestsTo("POST", "/admin/verifications/7/approve").first().json(), Json::object());

    // A blank reason never reaches the service; a real one does, and then the details close.
    server->on("POST", "/admin/verifications/7/reject", FakeResponse::json(Json::object()));
    int formDialogs = 0;
    answer = [&](QDialog* dialog) {
        // Other dialogs, such as the missing-data error and the final result, go back to onDialog
        // to be acknowledged.
        if (dialog->objectName() != QStringLiteral("adminFormDialog"))
            return false;
        auto* field = dialog->findChild<QPlainTextEdit*>(QStringLiteral("reasonField"));
        auto* confirm = dialog->findChild<PelveraButton*>(QStringLiteral("confirmButton"));
        field->setPlainText(QStringLiteral("   "));
        confirm->click();
        // Counts forms, not attempts. The blank try and the real one happen in the same dialog, so
        // the total stays at 1.
        ++formDialogs;
        EXPECT_TRUE(dialog->isVisible()) << "stays open with its text";
        // The confirming click is queued so that it runs after this function has returned, not
        // inside it.
        field->setPlainText(QStringLiteral(" Blurred photo "));
        // The missing-data error is answered first; then the reason is confirmed.
        QMetaObject::invokeMethod(confirm, [confirm] { confirm->click(); }, Qt::QueuedConnection);
        // True keeps onDialog from rejecting the form, which has to stay open for the queued
        // click.
        return true;
    };
    click(details->findChild<PelveraButton*>(QStringLiteral("rejectVerification")));
    ASSERT_TRUE(waitUntil([&] { return server->requestsTo("POST", "/admin/verifications/7/reject").size() == 1 && !screen->busyId(); }));
    EXPECT_EQ(formDialogs, 1);
    EXPECT_TRUE(dialogTitles().contains(loc(screen).tr("screens_admin_verification_requests_screen.008")));
    // The reason is trimmed and travels under the key "notes".
    EXPECT_EQ(server->requestsTo("POST", "/admin/verifications/7/reject").first().json(), (Json{{"notes", "Blurred photo"}}));
    EXPECT_EQ(dialogs.last().title, loc(screen).tr("screens_admin_verification_requests_screen.010"));
    // The details close after the service has answered, possibly a little later than the request
    // is seen, hence the wait. A depth of 1 then shows that one page was taken off, not two.
    ASSERT_TRUE(waitUntil([&] { return navigator.currentRouteName() == AdminVerificationRequestsScreen::routeName; }));
    EXPECT_EQ(navigator.depth(), 1) << "the queue itself stays";
}

TEST_F(AdminVerificationRequestsTest, FilesAreSavedUnderTheirKindAndType)
{
    server->on("GET", "/admin/verifications/pending", FakeResponse::json(pending()));
    // The content type of each response decides the extension: image/png gives "png" and
    // image/jpeg gives "jpg".
    server->on("GET", "/admin/verifications/7/files/identity", FakeResponse::bytes("png-bytes", "image/png"));
    server->on("GET", "/admin/verifications/7/files/selfie", FakeResponse::bytes("jpeg-bytes", "image/jpeg"));
    AdminVerificationRequestsScreen* screen = openQueue();
    QWidget* details = openFirst(screen);
    click(details->findChild<PelveraButton*>(QStringLiteral("download:identity")));
    // Each download ends with a dialog. Waiting for the first before starting the second fixes the
    // order of the saved files.
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1; }));
    click(details->findChild<PelveraButton*>(QStringLiteral("download:selfie")));
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 2; }));
    ASSERT_EQ(fakes.fileSaver->saves.size(), 2);
    // The name is made of the kind and the request's id, and the extension is handed over
    // separately.
    EXPECT_EQ(fakes.fileSaver->saves[0].name, QStringLiteral("identity-7"));
    EXPECT_EQ(fakes.fileSaver->saves[0].extension, QStringLiteral("png"));
    EXPECT_EQ(fakes.fileSaver->saves[1].name, QStringLiteral("selfie-7"));
    EXPECT_EQ(fakes.fileSaver->saves[1].extension, QStringLiteral("jpg"));
    EXPECT_EQ(dialogs.last().title, loc(screen).tr("screens_admin_verification_requests_screen.014"));
}

TEST_F(AdminVerificationRequestsTest, AFailedReloadKeepsTheListAndSaysSo)
{
    server->on("GET", "/admin/verifications/pending", FakeResponse::json(pending()));
    AdminVerificationRequestsScreen* screen = openQueue();
    // Takes the place of the response registered above for the same path, so the next load fails.
    server->on("GET", "/admin/verifications/pending", FakeResponse::json(Json{{"message", "Down"}}, 500));
    test::await(screen->load(true));
    test::drainEvents();
    // The two requests from the first load are still held after the failure, so the administrator
    // keeps a working list.
    EXPECT_EQ(screen->requests().size(), 2);
    // Comparing the whole list shows that the failure is told once.
    EXPECT_EQ(dialogTitles(), QStringList{loc(screen).tr("screens_admin_verification_requests_screen.001")});
    // The good response is put back before the pictures, because openQueue loads the list again in
    // each round.
    server->on("GET", "/admin/verifications/pending", FakeResponse::json(pending()));
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        test::setInterfaceLanguage(&window, language);
        // The queue opened earlier is taken off first, so that openQueue builds a new one in the
        // language just set.
        navigator.pop();
        openQueue();
        screenshot(QStringLiteral("admin_verification_requests_") + language, QSize(1280, 700));
    }
}

} // namespace
} // namespace pelvora

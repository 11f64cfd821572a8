// A verification request's details, pushed over the queue without a route, follow a change of
// language in place: the same page with the keyboard where it was, the captions in the new
// language and what the service gave as it came.
#include "app/admin/dashboard/admin_verification_requests_screen.h"
#include "app/base/clock.h"
#include "app/core/widgets/pelvera_button.h"

#include "admin_screen_fixture.h"
#include "support/language_check.h"

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

using VerificationDetailsLanguageTest = test::AdminLanguageTest;

TEST_F(VerificationDetailsLanguageTest, TheDetailsFollowTheLanguageAndKeepTheRequestAsItCame)
{
    // Each field of the details is filled, so all seven rows show and a value changed by the
    // switch would be noticed.
    const Json request{{"id", 7},
                       {"user", {{"fullName", "Huda Nasser"}, {"username", "huda"}, {"whatsapp", "970599"}}},
                       {"requestedRoleLabel", "Wholesaler"},
                       {"nationalId", "401"},
                       {"birthDate", "1990-03-05"},
                       {"createdAt", "2026-03-04 10:00"},
                       {"notes", "Blurred photo"}};
    server->on("GET", "/admin/verifications/pending", FakeResponse::json(Json{{"requests", {request}}}));
    // Set before the queue is built: the Arabic texts are the starting point that the loop
    // compares with.
    test::useLanguage("ar");
    auto* queue = open<AdminVerificationRequestsScreen>(AdminVerificationRequestsScreen::routeName,
                                                        Json{{"id", 4}, {"role", "admin"}, {"username", "rev"},
                                                             {"permissions", {{"canManageUsers", true}}}});
    ASSERT_TRUE(queue);
    QWidget* card = nullptr;
    // The card is looked up again on each pass, since one found earlier could have been replaced
    // while the list was being drawn.
    ASSERT_TRUE(waitUntil([&] {
        test::drainEvents();
        card = !queue->isLoading() ? queue->findChild<QWidget*>(QStringLiteral("verificationCard")) : nullptr;
        return card && card->isVisible();
    }));
    click(card);
    // The details are recognised by object name because they are pushed without a route.
    ASSERT_TRUE(waitUntil([&] { return navigator.currentPage() && navigator.currentPage()->objectName() == "verificationDetails"; }));
    // A QPointer turns null when its widget is deleted. Should the switch build a new page, the
    // checks in the loop would see it instead of reading a dead pointer.
    QPointer<QWidget> details = navigator.currentPage();
    // Reads the labels anew on each call, so one function gives the values before and after a
    // switch.
    const auto values = [&] {
        QStringList shown;
        for (QLabel* value : details->findChildren<QLabel*>(QStringLiteral("verificationValue")))
            shown.append(value->text());
        return shown;
    };
    const QStringList given = values();
    EXPECT_EQ(given, (QStringList{"huda", "970599", "401", "1990-03-05", "Wholesaler", "2026-03-04 10:00", "Blurred photo"}));
    QPointer<PelveraButton> approve = details->findChild<PelveraButton*>(QStringLiteral("approveVerification"));
    // Puts the keyboard on a button whose caption changes, the case in which a rebuilt button
    // would lose it.
    approve->setFocus(Qt::OtherFocusReason);
    const QString approveArabic = approve->label();
    const qsizetype sent = server->requests().size();

    // Goes to English and back, so the texts must follow in both directions on the same page.
    for (const char* to : {"en", "ar"}) {
        SCOPED_TRACE(to);
        const bool toEnglish = QLatin1String(to) == QLatin1String("en");
        test::useLanguage(to);
        // Kept outside the condition so that a failed wait can list the texts that had not
        // changed.
        QStringList left;
        EXPECT_TRUE(waitUntil([&] {
            left = details ? test::oldLanguageTexts(details, toEnglish) : QStringList();
            return details && left.isEmpty();
        })) << "still shown: " << left.join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(details && approve) << "the same page";
        EXPECT_EQ(navigator.currentPage(), details.data());
        // In English the caption must differ from the Arabic one, so both sides are false; back in
        // Arabic both are true.
        EXPECT_EQ(approve->label() == approveArabic, !toEnglish);
        EXPECT_EQ(values(), given) << "the service's values as they came";
        EXPECT_EQ(stripIsolates(details->findChild<QLabel*>(QStringLiteral("pageTitle"))->text()), QStringLiteral("Huda Nasser"));
        // focusWidget() names the window's focus child even when the window is not active, which
        // hasFocus() would need.
        EXPECT_EQ(approve->window()->focusWidget(), approve.data()) << "the keyboard stays";
        EXPECT_EQ(details->layoutDirection(), toEnglish ? Qt::LeftToRight : Qt::RightToLeft);
        // Compares all requests and not just those for the list: the page must be redrawn from
        // what it already holds.
        EXPECT_EQ(server->requests().size(), sent) << "nothing asked again";
    }
}

} // namespace
} // namespace pelvora

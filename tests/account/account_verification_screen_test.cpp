/*
 * Checks how the verification screen takes in images, validates a request, sends it and reacts to
 * the status it gets back. The fixture signs in a user who may request verification, answers the
 * status request with the state a test passes in, and waits for the first load. Images go through
 * the fake file selector into one of two slots, and submit() then either complains in a dialog or
 * posts the prepared data. An approved status makes the screen leave by itself, so that test opens
 * it without the helper.
 */
#include "account_fixture.h"

#include "app/core/widgets/icon_badge.h"
#include "app/core/widgets/split_row.h"
#include "app/services/error_hooks.h"

#include <QBuffer>
#include <QImage>

namespace pelvora::test {
namespace {

// Returns real PNG data, because a pick is decoded and bytes that are no image are refused.
QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 110));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // QImage::save needs the device open for writing; the buffer writes straight into bytes
    // through the pointer it was given.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class AccountVerificationScreenTest : public AccountScreenTest {
protected:
    // The sign-in and the answer come before open(), since the screen asks for the status as it
    // loads.
    AccountVerificationScreen* openScreen(Json verification)
    {
        signIn(Json{{"id", 7}, {"username", "sam"}, {"permissions", {{"canRequestVerification", true}}}});
        server->on("GET", "/auth/verification", FakeResponse::json({{"verification", std::move(verification)}}));
        auto* screen = qobject_cast<AccountVerificationScreen*>(open(AccountVerificationScreen::routeName));
        EXPECT_TRUE(screen);
        waitUntil([screen] { return screen->completedLoads() > 0; });
        return screen;
    }

    // True picks for the identity document and false for the selfie, the same meaning slot() gives
    // its argument. The name is independent of the bytes, so a test can make the two disagree.
    void pick(AccountVerificationScreen* screen, bool identity, QByteArray bytes, const char* name = "id.png")
    {
        fakes.fileSelector->file = platform::PickedFile{QString::fromLatin1(name), std::move(bytes), {}};
        // The flag outlives this helper: the pick may still be closing its dialog.
        auto done = std::make_shared<bool>(false);
        // The lambda has no captures on purpose: its object is gone at the end of this statement
        // while the coroutine may still be suspended. Parameters are copied into the coroutine's
        // frame and live as long as it does.
        ErrorHooks::detach([](AccountVerificationScreen* s, bool slot, std::shared_ptr<bool> flag) -> QCoro::Task<void> {
            co_await s->pickImage(slot);
            *flag = true;
        }(screen, identity, done));
        waitUntil([done] { return *done; });
    }
};

TEST_F(AccountVerificationScreenTest, RejectedRequestFlagsTheImagesAndAResubmissionSendsThePreparedJpegs)
{
    AccountVerificationScreen* screen = openScreen(
        Json{{"status", "rejected"}, {"fullName", "Sami Khaled Odeh Nasser"}, {"nationalId", "401234567"},
             {"latestRequest", {{"requestedRole", "driver"}, {"reviewNotes", "صورة غير واضحة"}}}});
    EXPECT_EQ(screen->requestedRole(), QStringLiteral("driver"));
    EXPECT_TRUE(find(QStringLiteral("reasonBox"))->isVisible());
    EXPECT_TRUE(find(QStringLiteral("rejectedLine"))->isVisible());
    EXPECT_EQ(find<QLabel>(QStringLiteral("checklistHeading"))->text(), arText(QStringLiteral("screens_account_verification_screen.128")));
    EXPECT_EQ(screen->findChildren<QLabel*>(QStringLiteral("requirementFlagged")).size(), 3);

    // Refused picks leave the slot as it was.
    pick(screen, true, QByteArray(26214401, 'x'));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].message, arText(QStringLiteral("screens_account_verification_screen.030")));
    pick(screen, true, QByteArray("%PDF-1.7 not an image"));
    expectDialogs(2);
    EXPECT_EQ(dialogs[1].message, arText(QStringLiteral("screens_account_verification_screen.029")));
    EXPECT_FALSE(screen->slot(true).filled());

    pick(screen, true, png(400, 300));
    // A name ending in .webp on PNG bytes is accepted: the content decides, and the name serves
    // for the caption.
    pick(screen, false, png(300, 400), "selfie.webp");
    ASSERT_TRUE(screen->slot(true).filled() && screen->slot(false).filled());
    EXPECT_TRUE(screen->slot(false).caption.startsWith(QStringLiteral("selfie.webp - ")));
    EXPECT_TRUE(screen->slot(false).caption.endsWith(QStringLiteral(" KB")));
    find<QLineEdit>(QStringLiteral("birthDateField"))->setText(QStringLiteral("1990-03-07"));
    shoot(QStringLiteral("account_verification"));

    // Both answers are set before submitting, because the screen is expected to end up pending
    // after the post; the earlier GET answer still said rejected.
    server->on("POST", "/auth/verification", FakeResponse::json({{"status", "pending"}}));
    server->on("GET", "/auth/verification", FakeResponse::json({{"verification", {{"status", "pending"}}}}));
    ErrorHooks::detach(screen->submit());
    expectDialogs(3);
    EXPECT_EQ(dialogs[2].title, arText(QStringLiteral("screens_account_verification_screen.002")));
    // The success dialog may come before the new status is in place, so the status is waited for
    // separately.
    waitUntil([screen] { return screen->status() == QLatin1String("pending"); });
    const QList<FakeRequest> posts = server->requestsTo("POST", "/auth/verification");
    ASSERT_EQ(posts.size(), 1);
    const Json body = posts[0].json();
    // The slot holds the image as a data URI already prepared for sending, and the body carries
    // that very string.
    EXPECT_EQ(body["identityDocumentBase64"], screen->slot(true).dataUri.toStdString());
    EXPECT_EQ(body["requestedRole"], "driver");
    EXPECT_EQ(body["birthDate"], "1990-03-07");
    EXPECT_EQ(body["fullName"], "Sami Khaled Odeh Nasser");
    // The held user is updated as well, so other screens see the pending state without a new
    // sign-in.
    EXPECT_EQ(AuthService::peekCurrentUser().value_or(Json())["transferVerificationStatus"], "pending");
}

TEST_F(AccountVerificationScreenTest, NarrowWindowsStackTheRoleChoiceAndTheStatusIcon)
{
    openScreen(Json{{"status", "pending"}});
    auto* roles = find<SplitRow>(QStringLiteral("roleChoice"));
    auto* status = find<SplitRow>(QStringLiteral("statusRow"));
    // Checked at the starting width first; without this, a row that was stacked from the beginning
    // would pass the narrow check.
    EXPECT_TRUE(roles->isSideBySide());
    EXPECT_TRUE(status->isSideBySide());
    EXPECT_EQ(find<IconBadge>(QStringLiteral("statusIcon"))->icon(), QStringLiteral("hourglass"));
    window->resize(480, 760);
    waitUntil([&] { return !roles->isSideBySide() && !status->isSideBySide(); });
    // The picture is taken ahead of the final checks, so a layout that fails them can still be
    // looked at.
    shoot(QStringLiteral("account_verification_narrow"));
    EXPECT_FALSE(roles->isSideBySide());
    EXPECT_FALSE(status->isSideBySide());
}

TEST_F(AccountVerificationScreenTest, SubmissionChecksComeInOrder)
{
    AccountVerificationScreen* screen = openScreen(Json::object());
    EXPECT_EQ(screen->requestedRole(), QStringLiteral("verified_member"));
    // Submits and expects exactly one more dialog than before, carrying the given message. A check
    // that let the form through, or complained twice, would break the count or the text.
    const auto attempt = [&](const char* expectedKey) {
        const qsizetype before = dialogs.size();
        ErrorHooks::detach(screen->submit());
        expectDialogs(int(before) + 1);
        EXPECT_EQ(dialogs.last().message, arText(QLatin1String(expectedKey)));
    };
    // Nothing is attached or typed yet. Each later attempt mends what the last message was about
    // and leaves the other errors in place, so the message shown tells which check runs first.
    attempt("screens_account_verification_screen.016");
    pick(screen, true, png(40, 30));
    pick(screen, false, png(40, 30));
    // Repeated spaces do not count as words: this is a name of three words and is refused, while
    // the four-word one below passes and the next check, on the still invalid values, speaks up.
    find<QLineEdit>(QStringLiteral("fullNameField"))->setText(QStringLiteral("Sami  Odeh   Nasser"));
    find<QLineEdit>(QStringLiteral("nationalIdField"))->setText(QStringLiteral("401"));
    find<QLineEdit>(QStringLiteral("birthDateField"))->setText(QStringLiteral("1990-13-40"));
    attempt("screens_account_verification_screen.031");
    find<QLineEdit>(QStringLiteral("fullNameField"))->setText(QStringLiteral("Sami  Odeh   Nasser  Ali"));
    attempt("screens_account_verification_screen.026");
    EXPECT_TRUE(server->requestsTo("POST", "/auth/verification").isEmpty());
}

TEST_F(AccountVerificationScreenTest, ApprovalLeavesTheScreen)
{
    // openScreen() is not used here, as it would wait on a page that approval takes away.
    signIn();
    server->on("GET", "/auth/verification", FakeResponse::json({{"verification", {{"status", "approved"}}}}));
    navigator->push(QStringLiteral("/home"));
    open(AccountVerificationScreen::routeName);
    EXPECT_TRUE(waitForRoute(QStringLiteral("/home")));
    // This time the screen replaces /home and has no page to return to, so it goes to the account
    // settings instead. The depth of 1 shows that it did not stay underneath.
    navigator->pushReplacement(AccountVerificationScreen::routeName);
    EXPECT_TRUE(waitForRoute(QStringLiteral("/account-settings")));
    EXPECT_EQ(navigator->depth(), 1);
}

} // namespace
} // namespace pelvora::test

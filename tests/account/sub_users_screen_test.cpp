/*
 * Drives the opened sub-users screen over the fixture's fake server, from typed fields and menu
 * actions to the request bodies sent. Each test signs in and opens the screen through openScreen,
 * which waits until the list has loaded. Saves and transfers run detached while the test waits for
 * the dialogs they raise, so the number of dialogs is read before each start. Server answers must
 * be registered before the action that needs them, and the recorded requests are read once the
 * dialogs have appeared.
 */
#include "account_fixture.h"

#include "app/auth/local_security_service.h"
#include "app/services/error_hooks.h"

#include <QMenu>

#include <tuple>
#include <QTabWidget>
#include <QToolButton>

namespace pelvora::test {
namespace {

// Three permissions with an integer limit of 15: the edit test relies on this to show that a save
// sends the full map and a floating-point limit.
const Json rami{{"id", 31}, {"fullName", "Rami"}, {"username", "rami"}, {"isDisabled", false},
                {"permissions", {{"canTransfer", true}, {"canScanCards", true}, {"storeMaxDiscountPercent", 15}}}};
// Her one permission gives no chip of its own, which is why her card is expected to show a single
// chip for having none.
const Json lina{{"id", 32}, {"username", "lina"}, {"isDisabled", true}, {"permissions", {{"canAccessStoreManagement", true}}}};

class SubUsersScreenTest : public AccountScreenTest {
protected:
    // Signing in and registering the list answer come first, because opening the screen starts the
    // load. A failure is noted with EXPECT, since ASSERT can't be used in a function that returns
    // a value.
    SubUsersScreen* openScreen(Json permissions = Json{{"canViewSubUsers", true}, {"canManageSubUsers", true}})
    {
        signIn(Json{{"id", 7}, {"username", "owner"}, {"permissions", std::move(permissions)}});
        server->on("GET", "/sub-users", FakeResponse::json({{"subUsers", {rami, lina}}}));
        auto* screen = qobject_cast<SubUsersScreen*>(open(SubUsersScreen::routeName));
        EXPECT_TRUE(screen);
        waitUntil([screen] { return !screen->isLoading(); });
        return screen;
    }

    QAction* menuItem(int card, const char* value)
    {
        // The buttons are looked up on each call and not kept, so no pointer has to survive a
        // change of the list. The card number must be a position in the current list, because
        // value() gives null beyond its end.
        QList<QToolButton*> buttons = navigator->currentPage()->findChildren<QToolButton*>(QStringLiteral("actionsButton"));
        return buttons.value(card)->findChild<QMenu*>()->findChild<QAction*>(QLatin1String(value));
    }
};

TEST_F(SubUsersScreenTest, CreateSendsTheNormalisedUsernameAndTheWholeMapThenResets)
{
    SubUsersScreen* screen = openScreen();
    ASSERT_TRUE(screen->canManage());
    const QList<QWidget*> cards = screen->findChildren<QWidget*>(QStringLiteral("subUserCard"));
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[1]->findChildren<QLabel*>(QStringLiteral("permissionChip")).size(), 1); // "No permissions"

    // pattern tells whether the refusal must be the username one, known by the range 3 to 64 in
    // its message.
    struct Refusal {
        const char* username;
        const char* password;
        bool pattern;
    };
    // The names fail by length, by a character that isn't allowed, and by being empty. The last
    // row has a valid name, so the blank password is what gets refused, with another message.
    for (const Refusal& row : {Refusal{"ab", "secret", true}, Refusal{"a_b", "secret", true}, Refusal{"", "secret", true},
                               Refusal{"sami01", "  ", false}}) {
        SCOPED_TRACE(row.username);
        field(QStringLiteral("usernameField"));
        screen->findChild<QLineEdit*>(QStringLiteral("usernameField"))->setText(QLatin1String(row.username));
        screen->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QLatin1String(row.password));
        const qsizetype before = dialogs.size();
        ErrorHooks::detach(screen->save());
        expectDialogs(int(before) + 1);
        EXPECT_EQ(dialogs.last().message.contains(QStringLiteral("3 إلى 64")), row.pattern);
    }
    EXPECT_TRUE(server->requestsTo("POST", "/sub-users").isEmpty());

    // The answer lists one user where the screen shows two, so a count of one afterwards proves
    // that the list was taken from the answer.
    server->on("POST", "/sub-users", FakeResponse::json({{"subUsers", {rami}}}));
    screen->findChild<QLineEdit*>(QStringLiteral("fullNameField"))->setText(QStringLiteral(" Sami "));
    screen->findChild<QLineEdit*>(QStringLiteral("usernameField"))->setText(QStringLiteral("  Sami01 "));
    // The password must arrive with its blanks as typed, while the full name and username are
    // trimmed and the username is lowercased.
    screen->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral(" pass word "));
    screen->applyStoreRole(QStringLiteral("supervisor"));
    EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("storeMaxDiscountPercent"))->text(), QStringLiteral("20"));
    shoot(QStringLiteral("sub_users_list"));
    const qsizetype before = dialogs.size();
    ErrorHooks::detach(screen->save());
    expectDialogs(int(before) + 1);
    const QList<FakeRequest> posts = server->requestsTo("POST", "/sub-users");
    ASSERT_EQ(posts.size(), 1);
    const Json body = posts[0].json();
    EXPECT_EQ(body["username"], "sami01");
    EXPECT_EQ(body["fullName"], "Sami");
    EXPECT_EQ(body["password"], " pass word ");
    Json expected = SubUserForm::defaultPermissions();
    SubUserForm supervisor;
    supervisor.applyStoreRole(QStringLiteral("supervisor"));
    // Compared as text, so the order of the keys counts as well as their values.
    EXPECT_EQ(json::compact(body["permissions"]), json::compact(supervisor.permissions));
    // The dump shows that the limit is sent as 20.0; comparing values would also accept an integer
    // 20.
    EXPECT_EQ(body["permissions"]["storeMaxDiscountPercent"].dump(), "20.0");
    EXPECT_EQ(screen->records().size(), 1);
    // After a successful create the form is back at its defaults, so the supervisor preset does
    // not carry over to the next user.
    EXPECT_EQ(screen->form().permissions, expected);
    EXPECT_TRUE(screen->findChild<QLineEdit*>(QStringLiteral("usernameField"))->text().isEmpty());
}

TEST_F(SubUsersScreenTest, EditUpdatesWithTheDisabledFlagAndATrimmedOptionalPassword)
{
    SubUsersScreen* screen = openScreen();
    menuItem(0, "edit")->trigger();
    EXPECT_EQ(screen->currentTab(), 1);
    EXPECT_FALSE(screen->findChild<QLineEdit*>(QStringLiteral("usernameField"))->isEnabled());
    // The record's integer 15 is shown as "15.0", the form's text for loaded limits.
    EXPECT_EQ(screen->findChild<QLineEdit*>(QStringLiteral("storeMaxDiscountPercent"))->text(), QStringLiteral("15.0"));
    shoot(QStringLiteral("sub_users_editor"));
    server->on("PUT", "/sub-users/31", FakeResponse::json({{"subUsers", {rami, lina}}}));
    // When editing, a blank password means no change and is left out of the request, and a typed
    // one is trimmed, unlike on create.
    for (const char* typed : {"   ", " newpass1 "}) {
        screen->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QLatin1String(typed));
        const qsizetype before = dialogs.size();
        ErrorHooks::detach(screen->save());
        expectDialogs(int(before) + 1);
        // Opens the editor again after each save, so the next round also updates the same user and
        // does not create one.
        menuItem(0, "edit")->trigger();
    }
    const QList<FakeRequest> puts = server->requestsTo("PUT", "/sub-users/31");
    ASSERT_EQ(puts.size(), 2);
    EXPECT_FALSE(puts[0].json().contains("password"));
    EXPECT_EQ(puts[1].json()["password"], "newpass1");
    EXPECT_EQ(puts[0].json()["isDisabled"], false);
    EXPECT_FALSE(puts[0].json().contains("username"));
    EXPECT_EQ(puts[0].json()["permissions"].size(), 23u);
    EXPECT_EQ(puts[0].json()["permissions"]["storeMaxDiscountPercent"], 15.0);
}

TEST_F(SubUsersScreenTest, NarrowCardsMoveTheChipIntoTheTitleRowAndTheMenuBelow)
{
    SubUsersScreen* screen = openScreen();
    QWidget* card = screen->findChildren<QWidget*>(QStringLiteral("subUserCard")).value(0);
    ASSERT_TRUE(card);
    // A function and not stored values, because the positions must be measured again after each
    // resize. All three are given in the card's own coordinates.
    const auto parts = [card] {
        const auto box = [card](const char* name, bool tool) {
            QWidget* part = tool ? static_cast<QWidget*>(card->findChild<QToolButton*>(QLatin1String(name)))
                                 : card->findChild<QLabel*>(QLatin1String(name));
            return QRect(part->mapTo(card, QPoint(0, 0)), part->size());
        };
        return std::tuple{box("cardTitle", false), box("statusChip", false), box("actionsButton", true)};
    };
    for (const int width : {1000, 700}) {
        window->resize(width, 760);
        // The card switches its layout at a width of 720, which a window of 700 can't reach.
        // Waiting for the layout's geometry to match the card keeps the test from measuring
        // positions of the previous width.
        waitUntil([&] { return (card->width() >= 720) == (width == 1000) && card->layout()->geometry().width() == card->width(); });
        drainEvents();
        const auto [title, chip, menu] = parts();
        SCOPED_TRACE(width);
        EXPECT_GE(menu.top(), chip.bottom()); // the menu stands under the chip in both
        if (width == 1000) {
            EXPECT_LT(chip.right(), card->width() / 2); // both at the trailing (left) edge, beside the texts
            EXPECT_LT(menu.right(), card->width() / 2);
        } else {
            EXPECT_LT(std::abs(chip.center().y() - title.center().y()), title.height()); // the chip closes the title row
            EXPECT_GT(menu.left(), card->width() / 2); // the menu at the start (right)
        }
    }
    shoot(QStringLiteral("sub_users_list_narrow"));
}

TEST_F(SubUsersScreenTest, ViewOnlyUserSeesOneTabAndNoActions)
{
    SubUsersScreen* screen = openScreen(Json{{"canViewSubUsers", true}});
    EXPECT_TRUE(screen->canView());
    EXPECT_FALSE(screen->canManage());
    // Without the manage permission the editor tab is missing altogether, while the action buttons
    // below are still there but disabled.
    EXPECT_EQ(screen->findChild<QTabWidget*>(QStringLiteral("tabs"))->count(), 1);
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("viewOnlyCard"))->isVisible());
    for (QToolButton* button : screen->findChildren<QToolButton*>(QStringLiteral("actionsButton")))
        EXPECT_FALSE(button->isEnabled());
}

TEST_F(SubUsersScreenTest, TransferReadsTheAmountStrictlyAndSendsThePinAsProof)
{
    // The PIN has to be stored before the transfer, which asks for it and sends it along.
    await(LocalSecurityService::savePin(QStringLiteral("1357")));
    SubUsersScreen* screen = openScreen();
    const auto fill = [](QString amount) {
        // The amount is captured by value because the step runs later, after fill has returned.
        return [amount](QDialog* dialog) {
            dialog->findChild<QLineEdit*>(QStringLiteral("amountField"))->setText(amount);
            pressButton(dialog, QStringLiteral("confirmButton"));
        };
    };
    for (const char* refused : {"Infinity", "nan", "0", "abc"}) {
        SCOPED_TRACE(refused);
        steps = {fill(QLatin1String(refused))};
        const qsizetype before = dialogs.size();
        ErrorHooks::detach(screen->transferBalance(rami, QStringLiteral("to_sub")));
        // Two dialogs for each refused amount: the one asking for it and the refusal. No PIN is
        // asked for.
        expectDialogs(int(before) + 2);
        EXPECT_EQ(dialogs.last().title, arText(QStringLiteral("screens_sub_users_screen.088")));
    }
    server->on("POST", "/sub-users/31/balance-transfer",
               FakeResponse::json({{"subUsers", {rami}}, {"currentUser", {{"id", 7}, {"username", "owner"}, {"balance", 75}}}}));
    // The steps answer the dialogs in order, first the amount and then the PIN; the third dialog
    // is the success notice.
    steps = {fill(QStringLiteral(" 25 ")), type(QStringLiteral("pinField"), QStringLiteral("1357"), QStringLiteral("confirmButton"))};
    const qsizetype before = dialogs.size();
    ErrorHooks::detach(screen->transferBalance(rami, QStringLiteral("to_sub")));
    expectDialogs(int(before) + 3);
    EXPECT_EQ(dialogs.last().title, arText(QStringLiteral("screens_sub_users_screen.090")));
    const QList<FakeRequest> posts = server->requestsTo("POST", "/sub-users/31/balance-transfer");
    ASSERT_EQ(posts.size(), 1);
    // Comparing raw bytes pins the order of the fields, the amount as 25.0 and the empty notes,
    // which are sent and not left out.
    EXPECT_EQ(posts[0].body, QByteArray(R"({"direction":"to_sub","amount":25.0,"notes":"","securityPin":"1357"})"));
    EXPECT_EQ(screen->records().size(), 1);
    // The signed-in user is updated from the same answer as the list, so the new balance shows
    // without another request.
    EXPECT_EQ(AuthService::peekCurrentUser().value_or(Json())["balance"], 75);
}

} // namespace
} // namespace pelvora::test

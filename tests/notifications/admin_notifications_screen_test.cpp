// The administrators' notification composer over the fake service: the access check, the form
// checks, the body it sends, the template, the account search and what a send leaves behind.
#include "app/core/widgets/pelvera_button.h"
#include "app/notifications/admin_notifications_screen.h"
#include "app/services/error_hooks.h"

#include "signin/screen_fixture.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QToolButton>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;
using Face = AdminNotificationsScreen::Face;

// The answer mixes complete and incomplete options: of the three roles one has an empty value and
// one is a bare string, and the permission has no label. Of the roles just "merchant" may reach
// the picker, and the single batch must give exactly one row in the list.
const Json composerAnswer{
    {"audiences",
     {{"roles", Json::array({{{"value", "merchant"}, {"label", "Merchant"}}, {{"value", ""}, {"label", "Blank"}}, "x"})},
      {"verificationStatuses", Json::array({{{"value", "verified"}, {"label", "Verified"}}})},
      {"permissions", Json::array({{{"value", "canTransfer"}}})}}},
    {"recentBatches",
     Json::array({{{"title", "Maintenance"}, {"body", "Tonight"}, {"recipientCount", 12}, {"targetLabel", "All users"},
                   {"sentByUsername", "root"}, {"createdAt", "2026-12-18 09:00"}}})}};

TEST(AdminNotificationComposer, TheFormRules)
{
    const AppLocalizer english(QLocale(QLocale::English));
    AdminNotificationComposer form;
    // Three spaces count as no title, the body is left at its default, and a role target is picked
    // without a value, so one check has to report all three errors together.
    form.title = "   ";
    form.selectTargetType(QStringLiteral("role"));
    AdminNotificationComposer::FormErrors errors = form.check(english);
    EXPECT_EQ(errors.title, QStringLiteral("Enter a notification title."));
    EXPECT_EQ(errors.body, QStringLiteral("Enter the message body."));
    EXPECT_EQ(errors.target, QStringLiteral("Please choose the required target."));

    // An account and a result list are put in place first, so that the switch to another target
    // type has something to clear.
    form.chooseAccount({{"id", 5}});
    form.searchResults = {Json{{"id", 5}}};
    form.selectTargetType(QStringLiteral("user"));
    EXPECT_TRUE(form.targetValue.isEmpty());
    EXPECT_FALSE(form.chosenAccount);
    EXPECT_TRUE(form.searchResults.isEmpty()) << "a new target type starts over";
    // The form check stays silent about a missing account although targetComplete() is false. The
    // screen reports that case with a dialog when sending, so both answers are needed.
    EXPECT_FALSE(form.check(english).target) << "an account is checked at sending";
    EXPECT_FALSE(form.targetComplete());

    // The title is the one text already typed here. The template must leave it alone, fill the
    // blank body and details, and set the type and the priority.
    form.title = "Typed";
    form.applyUsageInstructionTemplate(english);
    EXPECT_EQ(form.title, QStringLiteral("Typed"));
    EXPECT_EQ(form.body, english.tr(QStringLiteral("screens_admin_notifications_screen.055")));
    EXPECT_EQ(form.details, english.tr(QStringLiteral("screens_admin_notifications_screen.056")));
    EXPECT_EQ(form.category + "|" + form.notificationType + "|" + form.priority,
              QStringLiteral("general|admin_usage_instruction|important"));
    // No priority falls back to "normal", even though the template has just set "important".
    form.selectPriority(std::nullopt);
    EXPECT_EQ(form.priority, QStringLiteral("normal"));

    struct NameRow {
        Json account;
        const char* shown;
    };
    // The rows follow the order of preference: a full name with the trimmed user name after it,
    // then the business name because a blank display name is skipped, then the user name alone
    // before the id, then the id as text, and "-" when nothing is known.
    const QList<NameRow> names{{{{"fullName", "Sam A"}, {"username", " sam "}}, "Sam A @sam"},
                               {{{"displayName", " "}, {"businessName", "Shop"}}, "Shop"},
                               {{{"username", "sam"}, {"id", 3}}, "@sam"},
                               {{{"id", 3}}, "3"},
                               {Json::object(), "-"}};
    for (const NameRow& row : names)
        EXPECT_EQ(AdminNotificationComposer::userDisplayName(row.account), QString::fromUtf8(row.shown)) << row.account.dump();
}

// Holds the steps the screen tests share: signing in with or without the grant, opening the
// composer, typing, picking and reading back what was posted.
class AdminNotificationsScreenTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        // Just the composer's route is known here. Another name gives a null page, so a test
        // cannot land on some other screen by accident.
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            return name == AdminNotificationsScreen::routeName ? AdminNotificationsScreen::create(arguments) : nullptr;
        };
        ScreenTest::SetUp();
        server->on("GET", "/admin/notifications", FakeResponse::json(composerAnswer));
    }
    // With false the permission key is still sent, but as a refusal, so the test covers an
    // explicit false and not a missing entry.
    void signInAdmin(bool allowed = true)
    {
        signIn(Json{{"id", 1}, {"username", "admin"}, {"permissions", {{"canManageSystemSettings", allowed}}}});
    }
    // Waits for the first load to end, whether it succeeded or failed, so callers check face()
    // themselves. The result is null when another page is on top.
    AdminNotificationsScreen* openComposer()
    {
        open(AdminNotificationsScreen::routeName);
        auto* screen = qobject_cast<AdminNotificationsScreen*>(navigator->currentPage());
        if (screen)
            waitUntil([screen] { return !screen->isLoading(); });
        return screen;
    }
    // Looks for a line edit first, then for a text area. Both setters emit the change signal, so
    // the form follows as it does when somebody types. An unknown name records a failure but lets
    // the test run on.
    void fill(const QString& name, const QString& text)
    {
        if (auto* line = find<QLineEdit>(name))
            line->setText(text);
        else if (auto* area = find<QPlainTextEdit>(name))
            area->setPlainText(text);
        else
            ADD_FAILURE() << "no field " << name.toStdString();
    }
    // Picks by the option's data, not by its label, so it works in either language. The assertions
    // leave this helper only; the calling test continues after a failed pick.
    void choose(const QString& picker, const QString& value)
    {
        auto* box = find<QComboBox>(picker);
        ASSERT_TRUE(box) << picker.toStdString();
        const int index = box->findData(value);
        ASSERT_GE(index, 0) << value.toStdString();
        box->setCurrentIndex(index);
        // Setting the index in code does not emit activated, which Qt keeps for a choice by the
        // user, so the signal is emitted by hand.
        emit box->activated(index);
    }
    // Reads the recorded requests afresh on each call, in order of sending, so the size is the
    // number of posts since the test began and index 1 is the second send.
    QList<Json> sentBodies() const
    {
        QList<Json> bodies;
        for (const test::FakeRequest& request : server->requestsTo("POST", "/admin/notifications"))
            bodies.append(request.json());
        return bodies;
    }
};

TEST_F(AdminNotificationsScreenTest, WithoutThePermissionTheLockPageShowsAndNothingIsAsked)
{
    signInAdmin(false);
    AdminNotificationsScreen* screen = openComposer();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->face(), Face::Locked);
    EXPECT_TRUE(find(QStringLiteral("lockedPage")));
    // An empty record shows that the permission is checked before the first request and not after
    // its answer.
    EXPECT_TRUE(server->requestsTo("GET", "/admin/notifications").isEmpty());
}

TEST_F(AdminNotificationsScreenTest, AFailedFirstLoadShowsOnlyTheErrorCardAndCanBeRetried)
{
    signInAdmin();
    // The list is used up in order: the first load gets the 422, the retry gets the full answer.
    server->on("GET", "/admin/notifications",
               QList<FakeResponse>{FakeResponse::json({{"message", "Service down"}}, 422), FakeResponse::json(composerAnswer)});
    AdminNotificationsScreen* screen = openComposer();
    EXPECT_EQ(screen->face(), Face::LoadError);
    EXPECT_FALSE(find(QStringLiteral("composerCard")));
    // Takes the first button of this class on the page, without a name. That finds the retry as
    // long as the error face has no other such button before it.
    auto* retry = navigator->currentPage()->findChild<PelveraButton*>();
    ASSERT_TRUE(retry);
    click(retry);
    waitUntil([&] { return screen->face() == Face::Composer; });
    EXPECT_EQ(navigator->currentPage()->findChildren<QFrame*>(QStringLiteral("recentBatch")).size(), 1);
}

TEST_F(AdminNotificationsScreenTest, TheSendBodyAndWhatASendLeaves)
{
    signInAdmin();
    // One answer for each send below: the first has a summary and batches, the second has neither,
    // the third is a failure.
    server->on("POST", "/admin/notifications",
               QList<FakeResponse>{FakeResponse::json({{"summary", {{"recipientCount", 42}}}, {"recentBatches", composerAnswer["recentBatches"]}}),
                                   FakeResponse::json({{"ok", true}}), FakeResponse::json({{"message", "Quota reached"}}, 422)});
    AdminNotificationsScreen* screen = openComposer();
    ASSERT_EQ(screen->face(), Face::Composer);
    test::saveScreenshot(window.get(), QStringLiteral("admin_notifications_ar"));
    // The counter is declared before the subscription because the listener holds a reference to
    // it; locals are destroyed in reverse order, so the counter outlives the subscription.
    int events = 0;
    const platform::Subscription counting = RealtimeNotificationService::notificationsStream().listen([&](const Json&) { ++events; });

    // A title of blanks is refused at the field.
    fill(QStringLiteral("titleField"), QStringLiteral("   "));
    click(find(QStringLiteral("sendNotification")));
    drainEvents();
    // Visibility is asked relative to the screen, so the result does not depend on the window
    // itself being shown.
    EXPECT_TRUE(find<QLabel>(QStringLiteral("titleError"))->isVisibleTo(screen));
    EXPECT_TRUE(find<QLabel>(QStringLiteral("bodyError"))->isVisibleTo(screen));
    EXPECT_TRUE(sentBodies().isEmpty());

    fill(QStringLiteral("titleField"), QStringLiteral("  Update  "));
    fill(QStringLiteral("bodyField"), QStringLiteral(" New prices \n"));
    // A route of blanks has to vanish from the body altogether, which the comparison of the whole
    // body below checks.
    fill(QStringLiteral("actionRouteField"), QStringLiteral("   "));
    EXPECT_EQ(find<QLabel>(QStringLiteral("previewTitle"))->text(), QStringLiteral("Update")) << "the preview follows the typing";
    click(find(QStringLiteral("sendNotification")));
    // The dialog count runs over the whole test, so each send expects one more and reads the
    // newest by its index.
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, test::arText(QStringLiteral("screens_admin_notifications_screen.003")));
    EXPECT_EQ(dialogs[0].message, test::arText(QStringLiteral("screens_admin_notifications_screen.004"), {{"count", "42"}}));
    ASSERT_EQ(sentBodies().size(), 1);
    // The whole body is compared, so an extra key would fail too. An empty target value is still
    // sent, while the blank details, action label and action route are left out.
    EXPECT_EQ(sentBodies()[0], (Json{{"targetType", "all"}, {"targetValue", ""}, {"category", "general"},
                                     {"notificationType", "admin_custom_notification"}, {"priority", "normal"},
                                     {"title", "Update"}, {"body", "New prices"}}));
    EXPECT_EQ(events, 1);
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("titleField"))->text(), QStringLiteral("  Update  ")) << "the form keeps its contents";

    // A role target with its value, the optional texts sent trimmed; no batches and no summary.
    choose(QStringLiteral("targetTypePicker"), QStringLiteral("role"));
    auto* roles = find<QComboBox>(QStringLiteral("targetValuePicker"));
    ASSERT_TRUE(roles);
    EXPECT_EQ(roles->count(), 1) << "options without a value or a label are left out";
    // Nothing is preselected, so a role is sent only after somebody has picked one.
    EXPECT_EQ(roles->currentIndex(), -1);
    choose(QStringLiteral("targetValuePicker"), QStringLiteral("merchant"));
    choose(QStringLiteral("priorityPicker"), QStringLiteral("urgent"));
    fill(QStringLiteral("detailsField"), QStringLiteral(" More "));
    fill(QStringLiteral("actionLabelField"), QStringLiteral(" Open "));
    // Title and body are still those of the first send, as the form was not emptied, and the
    // action route field still holds its blanks.
    click(find(QStringLiteral("sendNotification")));
    expectDialogs(2);
    // An answer without a summary is reported as zero recipients, not as an error.
    EXPECT_EQ(dialogs[1].message, test::arText(QStringLiteral("screens_admin_notifications_screen.004"), {{"count", "0"}}));
    ASSERT_EQ(sentBodies().size(), 2);
    EXPECT_EQ(sentBodies()[1]["targetValue"], "merchant");
    EXPECT_EQ(sentBodies()[1]["priority"], "urgent");
    EXPECT_EQ(sentBodies()[1]["details"], "More");
    EXPECT_EQ(sentBodies()[1]["actionLabel"], "Open");
    EXPECT_FALSE(sentBodies()[1].contains("actionRoute"));
    EXPECT_TRUE(find(QStringLiteral("noBatches"))) << "an answer without batches empties the list";

    // The same form goes out a third time and meets the 422, so the error dialog appears and the
    // event count stays at the two successful sends.
    click(find(QStringLiteral("sendNotification")));
    expectDialogs(3);
    EXPECT_EQ(dialogs[2].title, test::arText(QStringLiteral("screens_admin_notifications_screen.005")));
    EXPECT_EQ(events, 2) << "no event after a failed send";
}

TEST_F(AdminNotificationsScreenTest, AnAccountTargetNeedsAChosenAccountAndOnlyTheLatestSearchCounts)
{
    signInAdmin();
    server->on("POST", "/admin/notifications", FakeResponse::json({{"summary", {{"recipientCount", 1}}}}));
    AdminNotificationsScreen* screen = openComposer();
    choose(QStringLiteral("targetTypePicker"), QStringLiteral("user"));
    fill(QStringLiteral("titleField"), QStringLiteral("Hello"));
    fill(QStringLiteral("bodyField"), QStringLiteral("Body"));
    // Title and body are valid here, so the missing account is the sole reason for the refusal,
    // and nothing is posted.
    click(find(QStringLiteral("sendNotification")));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, test::arText(QStringLiteral("screens_admin_notifications_screen.006")));
    EXPECT_TRUE(sentBodies().isEmpty());

    // Holding back the first answer lets the second search overtake it, which fixes the order of
    // arrival instead of leaving it to timing.
    test::HeldAnswer first(FakeResponse::json({{"customers", Json::array({{{"id", 1}, {"username", "old"}}})}}));
    server->on("GET", "/admin/customers", first.handler());
    fill(QStringLiteral("accountSearch"), QStringLiteral(" ol "));
    click(find(QStringLiteral("accountSearchButton")));
    waitUntil([&] { return first.arrived(); });
    EXPECT_TRUE(screen->isSearching());
    // The new answer serves the second search only; the first request already waits in the held
    // handler.
    server->on("GET", "/admin/customers",
               FakeResponse::json({{"customers", Json::array({{{"id", 9}, {"fullName", "Sam"}, {"username", "sam"}}})}}));
    fill(QStringLiteral("accountSearch"), QStringLiteral("sam"));
    QTest::keyClick(find<QLineEdit>(QStringLiteral("accountSearch")), Qt::Key_Return);
    waitUntil([&] { return find(QStringLiteral("accountChip:9")) != nullptr; });
    // The late answer is released only after account 9 is shown. If it were accepted now, chip 1
    // would appear.
    deliver(first, QStringLiteral("/admin/customers"));
    EXPECT_FALSE(find(QStringLiteral("accountChip:1"))) << "the older answer is dropped";
    // The first request is the one typed as " ol ", so this also shows that the search text is
    // trimmed.
    EXPECT_EQ(server->requestsTo("GET", "/admin/customers").first().rawQuery, "page=1&perPage=8&sort=newest&q=ol");

    click(find(QStringLiteral("accountChip:9")));
    // The id arrives as the number 9 but is kept and sent as text.
    waitUntil([&] { return screen->composer().targetValue == QLatin1String("9"); });
    EXPECT_TRUE(find(QStringLiteral("chosenAccountLine")));
    test::saveScreenshot(window.get(), QStringLiteral("admin_notifications_account_ar"));
    click(find(QStringLiteral("sendNotification")));
    expectDialogs(2);
    // One post in total: the refused attempt at the start never left the screen.
    ASSERT_EQ(sentBodies().size(), 1);
    EXPECT_EQ(sentBodies()[0]["targetType"], "user");
    EXPECT_EQ(sentBodies()[0]["targetValue"], "9");

    choose(QStringLiteral("targetTypePicker"), QStringLiteral("permission"));
    EXPECT_TRUE(screen->composer().targetValue.isEmpty());
    EXPECT_FALSE(screen->composer().chosenAccount);
}

// Runs the same fixture in English; the language is set before the base set-up runs.
class AdminNotificationsEnglishTest : public AdminNotificationsScreenTest {
protected:
    void SetUp() override
    {
        language = QStringLiteral("en");
        AdminNotificationsScreenTest::SetUp();
    }
};

TEST_F(AdminNotificationsEnglishTest, TheTemplateFillsOnlyBlankInputs)
{
    signInAdmin();
    AdminNotificationsScreen* screen = openComposer();
    // Only the title is typed. It must survive the template, while the blank body takes the
    // template's text and the pickers move to its type and priority.
    fill(QStringLiteral("titleField"), QStringLiteral("Mine"));
    click(find(QStringLiteral("usageTemplate")));
    drainEvents();
    EXPECT_EQ(find<QLineEdit>(QStringLiteral("titleField"))->text(), QStringLiteral("Mine"));
    EXPECT_EQ(find<QPlainTextEdit>(QStringLiteral("bodyField"))->toPlainText(),
              loc(screen).tr(QStringLiteral("screens_admin_notifications_screen.055")));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("typePicker"))->currentData().toString(), QStringLiteral("admin_usage_instruction"));
    EXPECT_EQ(find<QComboBox>(QStringLiteral("priorityPicker"))->currentData().toString(), QStringLiteral("important"));
    test::saveScreenshot(window.get(), QStringLiteral("admin_notifications_en"));
}

} // namespace
} // namespace pelvora

// The account screens opened as the program opens them, the language switched in the sidebar both
// ways: each stays the same object with what was typed, attached and scrolled to, loads nothing
// again, and a save under way across the switch ends with its result in the new language.
#include "app/account/account_settings_screen.h"
#include "app/account/account_verification_screen.h"
#include "app/account/affiliate_center_screen.h"
#include "app/account/sub_users_screen.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/core/widgets/pelvera_button.h"

#include "shell/composed_app.h"
#include "support/held_answer.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QImage>
#include <QLineEdit>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>

#include <functional>
#include <optional>

namespace pelvora::test {
namespace {

QByteArray png()
{
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(QColor(40, 120, 110));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Uses a localizer of its own, so the expected text does not depend on the language the
// application is in at that moment.
QString english(const QString& key) { return AppLocalizer(QLocale(QLocale::English)).tr(key); }

// Clicks as a user would, so the button must exist and be visible. ASSERT_TRUE leaves this
// function alone, which is why it returns void and why the caller carries on after a failed press.
void press(QWidget* screen, const QString& name)
{
    auto* button = screen->findChild<QAbstractButton*>(name);
    ASSERT_TRUE(button && button->isVisible()) << qPrintable(name);
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
}

// One screen's scenario. The rows below fill it by position, so a member added or moved here
// shifts the values in each of them; new ones belong at the end with a default.
struct Case {
    const char* name;
    QString route;
    Json permissions;
    std::function<void(FakeService&)> arrange;
    // What the user does before typing (a tab opened, images attached).
    std::function<void(QWidget* screen, FakePlatform& fakes)> prepare;
    const char* field = nullptr; // the line typed into, by object name; none: nothing is typed
    QStringList loads;           // GET paths the screen loads once
    // The action held across the switch.
    QByteArray method;
    QString path;
    FakeResponse answer;
    const char* button;
    QString successTitle; // its success dialog's title key; empty: the screen itself shows the result
    // Counts requests to the action's method and path over the whole test, the first load included
    // where it uses the same ones.
    qsizetype sentInAll = 1;
    // State the user made that must survive (beyond the typed line).
    std::function<bool(QWidget* screen)> kept = {};
};

// Found by GoogleTest when it prints a parameter; without it a failure would show the raw bytes of
// the struct.
void PrintTo(const Case& row, std::ostream* out) { *out << row.name; }

class AccountLanguageChangeTest : public ComposedAppTest, public ::testing::WithParamInterface<Case> {
protected:
    void SetUp() override
    {
        ComposedAppTest::SetUp();
        // Dialogs are noted and acknowledged as they appear, so none stays open and holds up the
        // action that is waiting for it.
        AlertHost::setTestHook({[this](QDialog* dialog) {
                                    // The title is read before the click closes the dialog. The
                                    // invisible direction marks U+2066 to U+2069 are taken out,
                                    // since titles are compared with plain translations that do
                                    // not have them.
                                    if (auto* title = dialog->findChild<QLabel*>(QStringLiteral("alertTitle")))
                                        titles.append(title->text().remove(QRegularExpression(QStringLiteral("[\\x{2066}-\\x{2069}]"))));
                                    if (auto* ok = dialog->findChild<QAbstractButton*>(QStringLiteral("acknowledgeButton")))
                                        ok->click();
                                },
                                {}});
    }
    void TearDown() override
    {
        // The hook holds a pointer to this fixture, so it is removed before the rest is torn down.
        AlertHost::clearTestHook();
        ComposedAppTest::TearDown();
    }

    QStringList titles;
};

// Runs in two parts. First the screen is filled with work and the language goes to English and
// back, with each item checked after both switches. Then an action is started and its answer held
// while the language changes once more, which shows that a running operation survives as well.
TEST_P(AccountLanguageChangeTest, TheScreenStaysWithItsWorkAndFollowsBothWays)
{
    const Case& row = GetParam();
    onboardingSeen();
    signIn(user(row.permissions, Json{{"fullName", "Sami Odeh"}}));
    await(SessionStore::token());
    setPin(true);
    // The answers are registered before the application starts, so the screen's first load already
    // finds them.
    row.arrange(service);
    ASSERT_TRUE(startApplication());
    // A QPointer becomes null when its widget is deleted, which is how a destroyed screen is told
    // apart from one that stayed.
    QPointer<QWidget> screen = open(row.route);
    ASSERT_TRUE(screen);
    // Loaded: no loading page or spinner on show.
    ASSERT_TRUE(loadsEnded(screen));
    ASSERT_TRUE(screen) << "the screen went before the test began";
    if (row.prepare)
        row.prepare(screen, fakes);

    QPointer<QLineEdit> edit = row.field ? screen->findChild<QLineEdit*>(QLatin1String(row.field)) : nullptr;
    QString typed;
    int cursor = -1;
    if (row.field) {
        ASSERT_TRUE(edit && edit->isVisible()) << row.field;
        // Goes through mouse and keys so that focus and cursor are set as in real use; setText
        // alone would give the line no focus to lose.
        QTest::mouseClick(edit, Qt::LeftButton);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, QStringLiteral("sami01"));
        QTest::keyClick(edit, Qt::Key_Left);
        QTest::keyClick(edit, Qt::Key_Left);
        typed = edit->text();
        // Read back after the two arrow keys and not worked out, because the test asks that the
        // switch leaves the position alone, whatever it is.
        cursor = edit->cursorPosition();
        ASSERT_EQ(QApplication::focusWidget(), edit.data());
    }
    // Screens without this scroll area skip the check. Halfway down is chosen because a position
    // of 0 would look the same after the contents had been rebuilt and reset.
    auto* scroll = qobject_cast<QScrollArea*>(screen->findChild<QScrollArea*>(QStringLiteral("dashboardScroll")));
    if (scroll)
        scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum() / 2);
    const int scrolled = scroll ? scroll->verticalScrollBar()->value() : 0;
    drainEvents(); // parts drawn again while typing are on show
    // Taken once, before the first switch, as the Arabic text that later readings are compared
    // with.
    const QStringList arabic = shownTexts(screen);
    const auto sent = [&](const QString& path) { return service.requestsTo("GET", path).size(); };

    // English first, since the application starts in Arabic; the second pass returns to the
    // language of the snapshot and catches texts that change in one direction and not back.
    for (const char* language : {"en", "ar"}) {
        SCOPED_TRACE(language);
        const bool toEnglish = QLatin1String(language) == QLatin1String("en");
        ASSERT_TRUE(switchLanguage(language));
        ASSERT_TRUE(screen) << "the screen was deleted";
        // The first check rules out deletion, this one that a second screen was put on top or in
        // its place.
        EXPECT_EQ(screenOf(navigator()->currentPage()), screen.data()) << "the screen was replaced";
        EXPECT_TRUE(readsInNewLanguage(screen, toEnglish, arabic));
        if (edit) {
            EXPECT_EQ(edit->text(), typed);
            EXPECT_EQ(edit->cursorPosition(), cursor);
            EXPECT_EQ(QApplication::focusWidget(), edit.data()) << "the keyboard stays where it was";
        }
        if (scroll) {
            EXPECT_EQ(scroll->verticalScrollBar()->value(), scrolled);
        }
        if (row.kept) {
            EXPECT_TRUE(row.kept(screen));
        }
        // The count is for the whole test so far, so 1 means that the opening load was the last; a
        // reload caused by the switch would make it 2.
        for (const QString& path : row.loads)
            EXPECT_EQ(sent(path), 1) << "loaded again: " << qPrintable(path);
    }

    // The action under way while the language changes ends on the same screen, in the new language.
    ASSERT_TRUE(screen);
    // The loop ended in Arabic, so going to English below is a real change. The held answer keeps
    // the request open until deliver() lets it through.
    HeldAnswer held(row.answer);
    service.on(row.method, row.path, held.handler());
    press(screen, QLatin1String(row.button));
    // The request has to reach the service before the switch; otherwise the action might start in
    // the new language and prove nothing about one under way.
    ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
    ASSERT_TRUE(switchLanguage("en"));
    ASSERT_TRUE(held.deliver(row.path));
    ASSERT_TRUE(screen);
    // The title is built after the answer arrives and so must be in English, even though the
    // button was pressed in Arabic. Without a title key, the texts on the screen are read instead.
    if (!row.successTitle.isEmpty())
        EXPECT_TRUE(waitUntil([&] { return titles.contains(english(row.successTitle)); }))
            << "dialogs: " << titles.join(QStringLiteral(" | ")).toStdString();
    else
        EXPECT_TRUE(readsInNewLanguage(screen, true, arabic));
    // The affiliate refresh repeats the GET of the first load, so its row expects 1 + 1 = 2; the
    // rows that save or submit use a method of their own and expect 1.
    EXPECT_EQ(service.requestsTo(row.method, row.path).size(), row.sentInAll);
    EXPECT_EQ(screenOf(navigator()->currentPage()), screen.data());
}

// Serves both as the list the sub-users screen loads and as the answer to its save.
const Json subUser{{"id", 31}, {"username", "rami"}, {"fullName", "Rami Saleh"}, {"permissions", {{"canTransfer", true}}}};

INSTANTIATE_TEST_SUITE_P(
    AccountRoutes, AccountLanguageChangeTest,
    ::testing::Values(
        Case{"AccountSettings", AccountSettingsScreen::routeName, Json::object(), [](FakeService&) {}, {}, "fullName", {},
             "PUT", QStringLiteral("/auth/profile"), FakeResponse::json({{"user", {{"id", 42}, {"username", "cashier"}}}}),
             "saveButton", QStringLiteral("screens_account_settings_screen.001")},
        Case{"AccountVerification", AccountVerificationScreen::routeName, Json{{"canRequestVerification", true}},
             [](FakeService& service) {
                 // The saved details already form a request that can be sent, with a four-word
                 // name and a valid date, so the preparation just adds the images and the role.
                 service.on("GET", QStringLiteral("/auth/verification"),
                            FakeResponse::json({{"verification", {{"status", "unverified"}, {"fullName", "Sami Khaled Odeh Nasser"},
                                                                  {"nationalId", "401234567"}, {"birthDate", "1990-03-07"}}}}));
             },
             [](QWidget* screen, FakePlatform& fakes) {
                 auto* verification = qobject_cast<AccountVerificationScreen*>(screen);
                 fakes.fileSelector->file = platform::PickedFile{QStringLiteral("id.png"), png(), {}};
                 // Both pickers name their button pickButton, so the search starts inside the
                 // picker that is meant. The wait after it lets the first image settle before the
                 // second pick starts.
                 press(screen->findChild<QWidget*>(QStringLiteral("identityPicker")), QStringLiteral("pickButton"));
                 ASSERT_TRUE(waitUntil([&] { return verification->slot(true).filled(); }));
                 press(screen->findChild<QWidget*>(QStringLiteral("selfiePicker")), QStringLiteral("pickButton"));
                 ASSERT_TRUE(waitUntil([&] { return verification->slot(false).filled(); }));
                 press(screen, QStringLiteral("role:driver"));
             },
             "notesField", {QStringLiteral("/auth/verification")}, "POST", QStringLiteral("/auth/verification"),
             FakeResponse::json({{"status", "pending"}}), "submitButton", QStringLiteral("screens_account_verification_screen.002"), 1,
             [](QWidget* screen) {
                 // The images and the chosen role exist only in the screen until they are
                 // submitted, so a rebuilt page would have lost them.
                 auto* verification = qobject_cast<AccountVerificationScreen*>(screen);
                 return verification->slot(true).filled() && verification->slot(false).filled() &&
                        verification->requestedRole() == QLatin1String("driver");
             }},
        Case{"SubUsers", SubUsersScreen::routeName, Json{{"canManageSubUsers", true}},
             [](FakeService& service) {
                 service.on("GET", QStringLiteral("/sub-users"), FakeResponse::json({{"subUsers", {subUser}}}));
             },
             [](QWidget* screen, FakePlatform&) {
                 // The form is on the second tab. Events are drained after changing to it so that
                 // its controls are visible, which press() insists on.
                 screen->findChild<QTabWidget*>(QStringLiteral("tabs"))->setCurrentIndex(1);
                 drainEvents();
                 screen->findChild<QLineEdit*>(QStringLiteral("passwordField"))->setText(QStringLiteral("secret1"));
                 press(screen, QStringLiteral("preset:supervisor"));
             },
             "usernameField", {QStringLiteral("/sub-users")}, "POST", QStringLiteral("/sub-users"),
             FakeResponse::json({{"subUsers", {subUser}}}), "saveButton", QStringLiteral("screens_admin_permissions_screen.001"), 1,
             [](QWidget* screen) {
                 // canViewStoreReports is looked at as a sign that the supervisor preset is still
                 // applied; the tab and the password line are the other things a rebuild would
                 // reset.
                 auto* subUsers = qobject_cast<SubUsersScreen*>(screen);
                 return subUsers->currentTab() == 1 && subUsers->form().isOn(QStringLiteral("canViewStoreReports")) &&
                        screen->findChild<QLineEdit*>(QStringLiteral("passwordField"))->text() == QLatin1String("secret1");
             }},
        // The refresh under way ends with the dashboard drawn in the new language.
        Case{"AffiliateCenter", AffiliateCenterScreen::routeName, Json{{"canViewAffiliateCenter", true}},
             [](FakeService& service) {
                 service.on("GET", QStringLiteral("/affiliate/dashboard"),
                            FakeResponse::json({{"affiliate", {{"enabled", true}, {"shareCode", "sam"}, {"rewardAmount", 5}}}}));
             },
             {}, nullptr, {QStringLiteral("/affiliate/dashboard")}, "GET", QStringLiteral("/affiliate/dashboard"),
             FakeResponse::json({{"affiliate", {{"enabled", false}, {"shareCode", "sam"}}}}), "refreshButton", QString(), 2}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

} // namespace
} // namespace pelvora::test

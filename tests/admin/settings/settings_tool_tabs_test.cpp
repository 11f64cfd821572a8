// The settings editor's live tools over the fake service: the message gateway monitor, the
// payment method dialogs and deletes, and the external card store catalogue and balance.
#include "admin/settings/settings_screen_fixture.h"
#include "app/core/widgets/auth_form_widgets.h"
#include "app/core/widgets/pelvera_button.h"

#include <QCheckBox>
#include <QToolButton>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;

// Gives the Arabic text for a short number: key("006") looks up
// "screens_admin_system_settings_screen.006".
QString key(const char* number) { return test::arText(QStringLiteral("screens_admin_system_settings_screen.") + QLatin1String(number)); }

// Starts its tests on a fully loaded editor with an emptied request log, so the requests they
// count come from their own actions.
class SettingsToolTabsTest : public test::SettingsScreenTest {
protected:
    AdminSystemSettingsScreen* openLoaded(const Json& sections = Json::object())
    {
        signInAdmin();
        answerSections(sections);
        AdminSystemSettingsScreen* screen = openEditor();
        if (screen)
            waitForReport(screen);
        // Emptied only after the report has ended, or a late report request would shift positions
        // such as sent()[1]. The registered answers stay: the method dialog test clears the log
        // midway and still gets replies it set earlier.
        server->clear();
        return screen;
    }
    // Runs an action of the screen and waits until it has ended, its alerts closed.
    void runTool(AdminSystemSettingsScreen* screen, const std::function<void()>& action)
    {
        bool finished = false;
        // Connected before the action runs, since a tool that has nothing to send may end inside
        // action() itself.
        const QMetaObject::Connection connection =
            QObject::connect(screen, &AdminSystemSettingsScreen::toolFinished, [&] { finished = true; });
        action();
        // An expectation and not an assertion, so the disconnect below runs even after a timeout.
        EXPECT_TRUE(test::waitUntil([&] { return finished; })) << "the tool did not finish";
        // The slot writes to the local `finished`. Left connected, it would write to a dead
        // variable when a later tool ends.
        QObject::disconnect(connection);
    }
    // What reached the service's settings endpoints (error reports left aside).
    static QList<test::FakeRequest> sent()
    {
        QList<test::FakeRequest> requests = server->requests();
        // Filters a local copy, so positions in the result count without the error reports and the
        // server's own log is left as it is.
        requests.removeIf([](const test::FakeRequest& r) { return r.path == QLatin1String("/app/report-crash"); });
        return requests;
    }
    // Call it again after an action: a reply can rebuild the rows, and pointers from an earlier
    // call may be gone by then.
    template <typename T = QWidget>
    QList<T*> all(const QString& name) const
    {
        return navigator->currentPage()->findChildren<T*>(name);
    }
};

// Four tool runs share one page. The refresh opens no dialog and the other three open one each, so
// `dialogs` is read at 0, 1 and 2.
TEST_F(SettingsToolTabsTest, GatewayMonitorShowsTokensAndAFailedTestRefreshesBeforeItsError)
{
    AdminSystemSettingsScreen* screen = openLoaded();
    showTab(screen, AdminSystemSettingsScreen::MessagingTab);
    // Nothing is read until asked.
    ASSERT_EQ(all("noChannelsCard").size(), 1);
    EXPECT_EQ(all("gatewayStat0").first()->findChild<QLabel*>("statValue")->text(), QStringLiteral("0 إرسال"));

    // Channel a is switched off yet reports healthy, which shows that the manual stop wins in the
    // label. The slash in its key is there for the path encoding checked further down.
    const Json channelA = {{"channelKey", "a/1"}, {"displayName", "Main"}, {"tokenLastEight", "ABCD1234"},
                           {"isEnabled", false}, {"lastHealthStatus", "healthy"}};
    // Channel b is enabled but blocked: its label asks for activation, while its button still
    // offers the manual stop because isEnabled is true.
    const Json channelB = {{"channelKey", "b"}, {"isEnabled", true}, {"isBlocked", true}};
    const Json board = {{"summary", {{"whatsapp", {{"sentCount24h", 12}}}, {"blockedChannels", 1}}},
                        {"channels", Json::array({channelA, channelB})}};
    Json stopped = board;
    stopped["channels"][1]["lastFailureReason"] = "token expired";
    // Two answers in a row: the refresh button gets `board`, and the read that follows the failed
    // test gets `stopped`, which differs only in channel b's failure reason.
    server->on("GET", "/admin/message-gateway/dashboard", QList<FakeResponse>{FakeResponse::json(board), FakeResponse::json(stopped)});
    server->on("POST", "/admin/message-gateway/whatsapp/b/test", FakeResponse::json({{"message", "فشل التوكن"}}, 422));
    // Registered with a plain slash, as the path reads once decoded. The blank message and the
    // empty channel list let the test see the default text and the empty card.
    server->on("POST", "/admin/message-gateway/whatsapp/a/1/toggle",
               FakeResponse::json({{"message", " "}, {"dashboard", {{"channels", Json::array()}}}}));

    runTool(screen, [&] { click(find("gatewayRefreshButton")); });
    QList<QWidget*> cards = all("channelCard");
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0]->findChild<QLabel*>("channelStatus")->text(), QStringLiteral("موقوف يدويًا"));
    EXPECT_EQ(cards[1]->findChild<QLabel*>("channelStatus")->text(), QStringLiteral("متوقف ويحتاج تفعيل"));
    EXPECT_EQ(cards[0]->findChild<PelveraButton*>("channelToggleButton")->label(), QStringLiteral("تفعيل يدوي"));
    EXPECT_EQ(cards[1]->findChild<PelveraButton*>("channelToggleButton")->label(), QStringLiteral("إيقاف يدوي"));
    test::saveScreenshot(window.get(), QStringLiteral("admin_system_settings_messages_ar"));

    // By the time the error shows, the card already carries what the refresh brought.
    QString noteWhenShown;
    // Runs while the error dialog is open and records the page at that moment. A look after
    // runTool() could not tell whether the refresh came before the error or after it.
    steps = {[&](QDialog* dialog) {
        for (QLabel* label : navigator->currentPage()->findChildren<QLabel*>())
            if (label->text().startsWith(QStringLiteral("آخر خطأ: ")))
                noteWhenShown = label->text();
        pressButton(dialog, QStringLiteral("acknowledgeButton"));
    }};
    runTool(screen, [&] { click(all("channelCard")[1]->findChild<PelveraButton*>("channelTestButton")); });
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, QStringLiteral("فشل اختبار التوكن"));
    EXPECT_EQ(dialogs[0].message, QStringLiteral("فشل التوكن"));
    EXPECT_EQ(noteWhenShown, QStringLiteral("آخر خطأ: token expired"));
    // Guards the indexes below. Entry 0 is the read by the refresh button, 1 the failed test, 2
    // the refresh it caused.
    ASSERT_GE(sent().size(), 3);
    EXPECT_EQ(sent()[1].path, "/admin/message-gateway/whatsapp/b/test");
    EXPECT_EQ(sent()[2].path, "/admin/message-gateway/dashboard");

    // The manual toggle sends the opposite of the token's state; a blank message gives the default.
    runTool(screen, [&] { click(all("channelCard")[0]->findChild<PelveraButton*>("channelToggleButton")); });
    EXPECT_EQ(sent().last().json(), (Json{{"enabled", true}}));
    // The key's own slash must travel as %2F, or "a/1" would split into two path segments.
    EXPECT_TRUE(sent().last().rawPath.endsWith("/whatsapp/a%2F1/toggle")) << sent().last().rawPath.constData();
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[1].title, QStringLiteral("تم التفعيل"));
    EXPECT_EQ(dialogs[1].message, QStringLiteral("تم تحديث حالة التوكن."));
    // The page took the dashboard inside the toggle's reply, which has no channels. The last
    // request is still the toggle, so no separate read followed it.
    EXPECT_EQ(all("noChannelsCard").size(), 1);

    // A check that ran without success is information, not an error.
    server->on("POST", "/admin/message-gateway/sms/test", FakeResponse::json({{"ok", false}}));
    runTool(screen, [&] { click(find("smsTestButton")); });
    ASSERT_EQ(dialogs.size(), 3);
    // The request itself succeeded and only its "ok" is false, so the plain alert is used, with
    // the default text because the reply has no message.
    EXPECT_EQ(dialogs[2].name, "alertDialog");
    EXPECT_EQ(dialogs[2].title, QStringLiteral("فحص SMS"));
    EXPECT_EQ(dialogs[2].message, QStringLiteral("تم تنفيذ الفحص."));
}

TEST_F(SettingsToolTabsTest, MethodDialogsCheckTheirFieldsAndTheRepliesReplaceTheLists)
{
    // The top-up method has an id and the withdrawal method has none; the second is needed for the
    // refused delete at the end.
    AdminSystemSettingsScreen* screen =
        openLoaded({{"topup_methods", Json::array({{{"id", 4}, {"title", "Bank"}, {"accountNumber", "123"}, {"isActive", false}}})},
                    {"withdrawal_methods", Json::array({{{"title", "No id"}, {"code", "bank"}}})}});
    showTab(screen, AdminSystemSettingsScreen::TopupTab);
    server->on("POST", "/admin/topup-payment-methods",
               FakeResponse::json({{"methods", Json::array({{{"id", 9}, {"title", "Wallet"}, {"accountNumber", "0599"}}})}}));
    // The reply list is empty on purpose. When the edited row disappears, the page has taken the
    // service's list and not patched its own.
    server->on("PUT", "/admin/topup-payment-methods/4", FakeResponse::json({{"methods", Json::array()}}));
    server->on("DELETE", "/admin/topup-payment-methods/9", FakeResponse::json({{"methods", Json::array()}}));

    // Editing opens with the method's own state and goes to its id.
    steps = {[&](QDialog* dialog) {
        EXPECT_FALSE(dialog->findChild<ToggleSwitch*>("isActive")->value());
        // The method came without a sortOrder, and the form shows 0 for it. The name belongs to
        // the wrapping widget, so the line edit is looked up inside it.
        EXPECT_EQ(dialog->findChild<QWidget*>("sortOrder")->findChild<QLineEdit*>()->text(), "0");
        pressButton(dialog, "saveButton");
    }};
    runTool(screen, [&] { click(all("topupMethodRow")[0]->findChild<QToolButton*>("editMethodButton")); });
    EXPECT_EQ(dialogs[0].title, key("006"));
    EXPECT_EQ(sent().last().method, "PUT");
    // A save sends the whole method, with empty texts for the fields it lacked. The id goes into
    // the path and not into the body.
    EXPECT_EQ(sent().last().body,
              QByteArray(R"({"title":"Bank","description":"","imageUrl":"","accountNumber":"123","isActive":false,"sortOrder":0})"));
    EXPECT_TRUE(all("topupMethodRow").isEmpty());

    // A blank account number is refused inside the dialog, which stays open; then it is created.
    server->clear();
    dialogs.clear();
    // The first step answers the form and the second the alert that the refusal opens over it.
    steps = {[&](QDialog* dialog) {
                 dialog->findChild<QWidget*>("title")->findChild<QLineEdit*>()->setText(" Wallet ");
                 dialog->findChild<QWidget*>("accountNumber")->findChild<QLineEdit*>()->setText("  ");
                 pressButton(dialog, "saveButton");
             },
             press("acknowledgeButton")};
    // Clicked without runTool(), because the tool has not ended while the form stays open. The
    // later save ends it.
    click(find("addTopupMethodButton"));
    expectDialogs(2);
    EXPECT_EQ(dialogs[0].title, key("005"));
    EXPECT_EQ(dialogs[1].title, key("003"));
    EXPECT_EQ(dialogs[1].message, key("036"));
    QDialog* form = window->findChild<QDialog*>("topupMethodDialog");
    ASSERT_TRUE(form);
    // Lets a save that was wrongly queued reach the service first, so the empty log below really
    // means that nothing was sent.
    drainEvents();
    EXPECT_TRUE(sent().isEmpty());
    form->findChild<QWidget*>("accountNumber")->findChild<QLineEdit*>()->setText(" 0599 ");
    // 2.5 is not a whole number, so the order falls back to 0; it is not cut to 2.
    form->findChild<QWidget*>("sortOrder")->findChild<QLineEdit*>()->setText("2.5");
    runTool(screen, [&] { pressButton(form, "saveButton"); });
    ASSERT_EQ(sent().size(), 1);
    EXPECT_EQ(sent()[0].method, "POST");
    // The title and account number go out trimmed, and a new method is active unless switched off.
    EXPECT_EQ(sent()[0].body,
              QByteArray(R"({"title":"Wallet","description":"","imageUrl":"","accountNumber":"0599","isActive":true,"sortOrder":0})"));
    ASSERT_EQ(all("topupMethodRow").size(), 1);

    // The row came from the POST reply with id 9, and the DELETE answer is registered for 9, so
    // the id given by the service is the one used.
    runTool(screen, [&] { click(all("topupMethodRow")[0]->findChild<QToolButton*>("deleteMethodButton")); });
    EXPECT_EQ(sent().last().method, "DELETE");
    EXPECT_TRUE(all("topupMethodRow").isEmpty());

    // A method without an id cannot be deleted.
    server->clear();
    // This method has a code but no id, and the code is not used in its place. The tool still
    // ends, after its message, without a request.
    runTool(screen, [&] { click(all("withdrawalMethodRow")[0]->findChild<QToolButton*>("deleteMethodButton")); });
    EXPECT_EQ(dialogs.last().message, QStringLiteral("تعذر تحديد طريقة السحب المطلوبة."));
    EXPECT_TRUE(sent().isEmpty());
}

TEST_F(SettingsToolTabsTest, CatalogueChangesSendOnlyTheirFieldAndTheBalanceRefreshKeepsTypedSettings)
{
    const Json controls = {{"categories", Json::array({{{"id", 2}, {"title", "Games"}, {"hidden", true}}})},
                           {"cards", Json::array({{{"ean", "5901"}, {"providerPriceUsd", 1.5}, {"sortOrder", 3.9}},
                                                  {{"title", "No key"}}})}};
    AdminSystemSettingsScreen* screen = openLoaded(
        {{"external_card_store", {{"catalogControls", controls}, {"externalCardStore", {{"apiToken", "old"}}}}}});
    showTab(screen, AdminSystemSettingsScreen::CardStoreTab);
    QList<QWidget*> cardRows = all("catalogCardRow");
    ASSERT_EQ(cardRows.size(), 2);
    // The price is shown with four decimals, and a sortOrder of 3.9 is cut to 3, not rounded to 4.
    EXPECT_EQ(cardRows[0]->findChild<QLabel*>("catalogSubtitle")->text(), QStringLiteral("EAN: 5901 | $1.5000 | ترتيب: 3"));
    // Card changes are addressed by EAN, as in the path ending in card/5901. The second card has
    // none, so its switch is disabled.
    EXPECT_FALSE(cardRows[1]->findChild<ToggleSwitch*>("catalogHiddenSwitch")->isEnabled());
    test::saveScreenshot(window.get(), QStringLiteral("admin_system_settings_card_store_ar"));

    Json after = controls;
    after["cards"][0]["hidden"] = true;
    // One answer serves the three PUT requests below, since the switch, the checkbox and the edit
    // form share this path.
    server->on("PUT", "/admin/external-card-store/catalog/card/5901", FakeResponse::json({{"catalogControls", after}}));
    runTool(screen, [&] { click(all("catalogCardRow")[0]->findChild<ToggleSwitch*>("catalogHiddenSwitch")); });
    EXPECT_EQ(sent().last().body, QByteArray(R"({"hidden":true})"));
    EXPECT_TRUE(all("catalogCardRow")[0]->findChild<ToggleSwitch*>("catalogHiddenSwitch")->value());

    runTool(screen, [&] { all("catalogCardRow")[0]->findChild<QCheckBox*>("catalogUnavailableBox")->click(); });
    EXPECT_EQ(sent().last().body, QByteArray(R"({"forceUnavailable":true})"));

    steps = {[&](QDialog* dialog) {
        dialog->findChild<QWidget*>("title")->findChild<QLineEdit*>()->setText("Shown");
        dialog->findChild<QWidget*>("sortOrder")->findChild<QLineEdit*>()->setText("x1");
        pressButton(dialog, "saveButton");
    }};
    runTool(screen, [&] { click(all("catalogCardRow")[0]->findChild<QToolButton*>("catalogEditButton")); });
    // The edit form sends its four fields, blank ones included, but neither hidden nor
    // forceUnavailable. "x1" is not a number, so the order becomes 0.
    EXPECT_EQ(sent().last().body, QByteArray(R"({"title":"Shown","description":"","imageUrl":"","sortOrder":0})"));

    // The reply has empty controls, so both lists are replaced by nothing and the alert counts 0
    // sections and 0 cards.
    server->on("POST", "/admin/external-card-store/catalog/sync", FakeResponse::json({{"catalogControls", Json::object()}}));
    runTool(screen, [&] { click(find("catalogSyncButton")); });
    EXPECT_EQ(sent().last().body, QByteArray(R"({"categoryId":2,"type":2,"maxDepth":3})"));
    EXPECT_EQ(dialogs.last().message, QStringLiteral("الأقسام: 0، البطاقات: 0."));
    EXPECT_TRUE(all("catalogCardRow").isEmpty());

    // Typed but not saved. The refresh below brings another token, "service"; the balance must be
    // taken from that reply while the typed "new" stays.
    typeInto("external_card_store.apiToken", "new");
    server->on("GET", "/admin/settings/external-card-store",
               FakeResponse::json({{"providerBalance", {{"available", true}, {"amount", 7}}},
                                   {"externalCardStore", {{"apiToken", "service"}}}}));
    runTool(screen, [&] { click(find("balanceRefreshButton")); });
    EXPECT_EQ(find<QLabel>("providerBalance")->text(), "$7.0000");
    EXPECT_EQ(field("external_card_store.apiToken")->text(), "new");
}

} // namespace
} // namespace pelvora

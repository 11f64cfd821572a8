// The system settings editor driven offscreen over the fake service: the reads and the exact
// bodies of the writes, the lock without the permission, a failed section left out of the save,
// the sign-in settings cache after a save, and the payments report's CSV.
#include "admin/settings/settings_screen_fixture.h"

#include "app/core/widgets/auth_form_widgets.h"
#include "app/core/widgets/pelvera_button.h"

#include <QComboBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStackedWidget>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;

// Expands a short number to this screen's text key, so key("035") reads
// "screens_admin_system_settings_screen.035".
QString key(const char* number) { return test::arText(QStringLiteral("screens_admin_system_settings_screen.") + QLatin1String(number)); }

// Fifteen reads feed the editor but a full save makes thirteen writes, because the top-up and
// withdrawal method lists are read and not written back. Contact, sign-in and usage policy are
// read under "/app/" and written under "/admin/settings/", so the read path can't be reused as the
// write path.
const char* const sectionReads[] = {
    "/app/contact-info", "/app/auth-settings", "/admin/settings/transfer", "/admin/settings/offline-cards",
    "/admin/settings/fees", "/admin/settings/card-scan-limits", "/admin/settings/topup-request",
    "/admin/settings/withdrawal-request", "/admin/settings/affiliate", "/admin/topup-payment-methods",
    "/admin/withdrawal-methods", "/app/usage-policy", "/admin/settings/prepaid-multipay",
    "/admin/settings/card-quantity-limits", "/admin/settings/external-card-store"};

// Most sections are deliberately partial, so the save tests can tell a loaded value from a
// default: fees sends two keys while its saved body has seventeen. Offline cards and withdrawal
// requests have no entry at all. Padded strings such as " Gaza " and " Send " show which fields
// are trimmed. Changing a value here changes the exact bodies expected below.
Json serviceSections()
{
    return Json{
        {"contact", {{"title", "Pelvora"}, {"supportWhatsapp", "970599"}, {"supportEmail", "a@b.c"}, {"address", " Gaza "}}},
        {"auth", {{"registrationEnabled", true}, {"loginOtpRequired", false}, {"whatsappUsageMode", " Financial "},
                  {"adminAlertsWhatsappEnabled", false}, {"androidStoreUrl", "https://a"}}},
        {"transfer", {{"unverifiedTransferLimit", 150}}},
        {"fees", {{"walletTopupPercent", 2}, {"cardPrintCardsPerA4Page", 40}}},
        {"card_scan_limits", {{"defaultLimit", 25}, {"autoRedeemGlobalForced", true}, {"withoutRedeemChargeAmount", 0.5}}},
        {"topup_requests", {{"enabled", true}, {"instructions", " Send "}, {"minAmount", 5}}},
        {"affiliate", {{"enabled", true}, {"rewardAmount", 5.0}}},
        {"usage_policy", {{"title", "T"}, {"content", "C"}}},
        {"prepaid_multipay", {{"maxActiveCards", 3}}},
        {"card_quantity_limits", {{"adminLimit", 9}}},
        {"topup_methods", Json::array({{{"id", 4}, {"title", "Bank"}, {"accountNumber", "123"}}})},
        {"external_card_store",
         {{"externalCardStore",
           {{"enabled", true}, {"apiToken", "tok"}, {"profitPercent", 4},
            {"profitPercentsByRole", {{"driver", {{"role", "driver"}, {"label", "Driver"}, {"profitPercent", 2}}}}}}},
          {"providerBalance", {{"available", true}, {"amount", 12.5}}}}},
    };
}

class AdminSystemSettingsScreenTest : public test::SettingsScreenTest {};

TEST_F(AdminSystemSettingsScreenTest, ReadsEverySectionOnceAndSavesThirteenBodiesInTheirNumberForms)
{
    signInAdmin();
    answerSections(serviceSections());
    // This answer holds a single key, unlike the five in the section read, so the end of the test
    // can tell which of the two was cached.
    server->on("PUT", "/admin/settings/auth", FakeResponse::json({{"auth", {{"registrationEnabled", true}}}}));
    AdminSystemSettingsScreen* screen = openEditor();
    ASSERT_TRUE(screen);
    ASSERT_EQ(screen->face(), AdminSystemSettingsScreen::Face::Editor);
    waitForReport(screen);
    // Exactly one GET per path: a section read twice fails here just as a section left out does.
    for (const char* path : sectionReads)
        EXPECT_EQ(server->requestsTo("GET", QLatin1String(path)).size(), 1) << path;
    EXPECT_TRUE(dialogs.isEmpty());
    EXPECT_EQ(screen->currentTab(), AdminSystemSettingsScreen::ContactTab);
    // The loaded 150 is shown with two decimals in this field, while the affiliate amounts in a
    // later test show as plain "5" and "50".
    EXPECT_EQ(field("transfer.unverifiedTransferLimit")->text(), "150.00");
    // The service sent no minimum version, so this text is the editor's default.
    EXPECT_EQ(field("auth.minSupportedVersion")->text(), "1.0.24");

    showTab(screen, AdminSystemSettingsScreen::AppTab);
    // An emptied limit does not go back to the loaded 150: the body below carries the default
    // 200.0.
    typeInto("transfer.unverifiedTransferLimit", "");
    // The service did not send this flag. It starts on, so one click makes it false in the saved
    // body.
    click(find("auth.adminAlertsSmsEnabled"));
    showTab(screen, AdminSystemSettingsScreen::FeesTab);
    // A count drops its fraction, so 35.5 is saved as 35 and not rounded up to 36.
    typeInto("fees.cardPrintCardsPerA4Page", "35.5");
    typeInto("fees.walletTransferPercent", " 2.5 ");
    // Negative limits are not clamped: -5 reaches the body as -5.
    typeInto("card_scan_limits.restrictedLimit", "-5");
    showTab(screen, AdminSystemSettingsScreen::OfflineTab);
    // Text that is no number falls back to the default, here 50.
    typeInto("offline.maxPendingCount", "abc");
    // Forgets the requests made while loading, so the count after the save covers the save alone.
    // The answers set up earlier stay in place.
    server->clear();

    click(find("saveButton"));
    // The busy state has to begin within the click itself, before events are processed again.
    EXPECT_TRUE(screen->isSaving());
    waitUntil([&] { return !screen->isSaving(); });
    // Twelve bodies in the table below plus the card store. The exact total also shows that saving
    // doesn't read the sections again.
    EXPECT_EQ(server->requests().size(), 13);
    ASSERT_EQ(dialogs.size(), 1);
    EXPECT_EQ(dialogs[0].title, key("001"));
    EXPECT_EQ(dialogs[0].message, key("035"));

    // Bodies are compared byte for byte, so key order and number form both matter. Amounts and
    // percentages keep a decimal point (2 becomes 2.0), while counts are whole numbers. Trimming
    // differs by field: " Financial " becomes "financial" and " Send " becomes "Send", but the
    // address keeps its spaces as " Gaza ".
    const std::pair<const char*, const char*> bodies[] = {
        {"/admin/settings/contact", R"({"title":"Pelvora","supportWhatsapp":"970599","supportEmail":"a@b.c","address":" Gaza "})"},
        {"/admin/settings/auth",
         R"({"registrationEnabled":true,"loginOtpRequired":false,"registrationWhatsappVerificationRequired":true,)"
         R"("whatsappUsageMode":"financial","messageDeliveryPriority":"whatsapp","adminAlertsWhatsappEnabled":false,)"
         R"("adminAlertsSmsEnabled":false,"minSupportedVersion":"1.0.24","latestVersion":"1.0.24",)"
         R"("androidStoreUrl":"https://a","iosStoreUrl":"","webStoreUrl":""})"},
        {"/admin/settings/transfer", R"({"unverifiedTransferLimit":200.0})"},
        {"/admin/settings/fees",
         R"({"walletTopupPercent":2.0,"walletTransferPercent":2.5,"cardRedeemPercent":1.0,"cardResellPercent":1.0,)"
         R"("cardPrintRequestPercent":1.0,"cardPrintCardsPerA4Page":35,"cardPrintPageGroupSize":3,"cardPrintPageGroupFee":1.0,)"
         R"("withdrawPercent":1.0,"standardCardIssueCost":0.0,"deliveryCardIssueCost":0.0,"privateCardIssueCost":0.01,)"
         R"("singleUseTicketIssueCost":0.02,"appointmentTicketIssueCost":0.25,"queueTicketIssueCost":0.1,)"
         R"("subscriptionCardIssueCost":0.25,"attendanceCardIssueCost":0.1})"},
        {"/admin/settings/card-scan-limits",
         R"({"defaultLimit":25,"restrictedLimit":-5,"basicLimit":30,"verifiedLimit":60,"driverLimit":200,"marketerLimit":40,)"
         R"("supportLimit":0,"financeLimit":0,"adminLimit":0,"autoRedeemGlobalForced":true,"withoutRedeemChargeEvery":0,)"
         R"("withoutRedeemChargeAmount":0.5})"},
        {"/admin/settings/offline-cards", R"({"maxPendingAmount":500.0,"maxPendingCount":50,"maxCachedCards":1000,"syncIntervalMinutes":60})"},
        {"/admin/settings/prepaid-multipay",
         R"({"maxCardAmount":500.0,"maxPaymentAmount":250.0,"maxActiveCards":3,"maxExpiryDays":365,)"
         R"("dailyPaymentAmountLimit":500.0,"dailyPaymentCountLimit":20})"},
        {"/admin/settings/topup-request", R"({"enabled":true,"instructions":"Send","minAmount":5.0,"maxAmount":10000.0})"},
        {"/admin/settings/withdrawal-request", R"({"enabled":false,"instructions":"","minAmount":100.0,"maxAmount":10000.0})"},
        {"/admin/settings/card-quantity-limits",
         R"({"defaultLimit":1,"restrictedLimit":1,"basicLimit":30,"verifiedLimit":30,"driverLimit":30,"marketerLimit":10,)"
         R"("supportLimit":1,"financeLimit":1,"adminLimit":9})"},
        {"/admin/settings/affiliate", R"({"enabled":true,"rewardAmount":5.0,"firstTopupMinAmount":100.0,"marketerDebtLimit":50.0})"},
        {"/admin/settings/usage-policy", R"({"title":"T","content":"C"})"},
    };
    for (const auto& [path, body] : bodies)
        EXPECT_EQ(bodyOf("PUT", QLatin1String(path)), QByteArray(body)) << path;
    // The base URL comes from the editor's default because the service sent none. The per-role
    // percentages are flattened on the way out: the loaded driver object with role, label and
    // profitPercent 2 is written as "driver":2.0.
    const QByteArray store = QByteArray(R"({"enabled":true,"baseUrl":")")
                             + SystemSettingsEditor::defaultExternalCardStoreBaseUrl().toUtf8()
                             + R"(","apiToken":"tok","bearerToken":"","username":"","password":"","platform":"android",)"
                               R"("appVersion":"99.0.0","appBuildNumber":"999","language":"ar","discountPercent":0.0,)"
                               R"("usdToIlsRate":3.05,"profitPercent":4.0,"profitPercentsByRole":{"driver":2.0}})";
    EXPECT_EQ(bodyOf("PUT", "/admin/settings/external-card-store"), store);

    // The saved sign-in settings are what the sign-in screens read next, without a request.
    server->clear();
    // The result equals the PUT's one-key answer, neither the body that was sent nor the section
    // read at the start. A save therefore has to replace the cached settings with what the service
    // replied.
    EXPECT_EQ(test::await(ApiService().getAuthSettings()), (Json{{"registrationEnabled", true}}));
    EXPECT_TRUE(server->requestsTo("GET", "/app/auth-settings").isEmpty());
    test::saveScreenshot(window.get(), QStringLiteral("admin_system_settings_offline_ar"));
}

TEST_F(AdminSystemSettingsScreenTest, WithoutThePermissionOnlyTheVersionIsReadAndTheLockShows)
{
    signInAdmin(false);
    answerSections();
    AdminSystemSettingsScreen* screen = openEditor();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->face(), AdminSystemSettingsScreen::Face::Locked);
    // Without this a request still waiting in the event queue would be missed by the check below,
    // which expects none at all.
    drainEvents();
    EXPECT_TRUE(server->requests().isEmpty());
    ASSERT_TRUE(find<QLabel>("lockText"));
    EXPECT_EQ(find<QLabel>("lockText")->text(), key("058"));
    test::saveScreenshot(window.get(), QStringLiteral("admin_system_settings_locked_ar"));
}

TEST_F(AdminSystemSettingsScreenTest, FailedSectionsShowTheirFallbacksOnceAndAreLeftOutOfTheSave)
{
    signInAdmin();
    answerSections(serviceSections());
    // These answers must be set after answerSections, as they replace the good answers it has just
    // given for the same two paths.
    server->on("GET", "/admin/settings/affiliate", FakeResponse::json({{"message", "down"}}, 500));
    server->on("GET", "/admin/settings/external-card-store", FakeResponse::json({{"message", "down"}}, 503));
    AdminSystemSettingsScreen* screen = openEditor();
    ASSERT_EQ(screen->face(), AdminSystemSettingsScreen::Face::Editor);
    // Two sections failed, yet one dialog covers both.
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, key("016"));
    EXPECT_EQ(dialogs[0].message,
              QStringLiteral("تعذر تحميل بعض أقسام إعدادات النظام مؤقتًا، وتم عرض القيم المتاحة أو الافتراضية لحين إعادة المحاولة."));
    // A failed affiliate read shows the programme on with its defaults.
    EXPECT_TRUE(screen->editor().flag("affiliate.enabled"));
    // The fixture's affiliate section was replaced by the error, so 5 and 50 are the editor's own
    // defaults.
    EXPECT_EQ(field("affiliate.rewardAmount")->text(), "5");
    EXPECT_EQ(field("affiliate.marketerDebtLimit")->text(), "50");
    waitForReport(screen);
    server->clear();

    click(find("saveButton"));
    waitUntil([&] { return !screen->isSaving(); });
    // The thirteen writes of a full save less the two sections that failed to load. Writing those
    // would overwrite the service's real values with defaults the admin never chose.
    EXPECT_EQ(server->requests().size(), 11);
    EXPECT_TRUE(server->requestsTo("PUT", "/admin/settings/affiliate").isEmpty());
    EXPECT_TRUE(server->requestsTo("PUT", "/admin/settings/external-card-store").isEmpty());
    ASSERT_EQ(dialogs.size(), 2);
    EXPECT_EQ(dialogs[1].title, key("001"));
    // The success text is followed by a line break and further text, so a save that skipped
    // sections reads differently from a complete one.
    EXPECT_TRUE(dialogs[1].message.startsWith(key("035") + u'\n')) << qPrintable(dialogs[1].message);
}

TEST_F(AdminSystemSettingsScreenTest, AFailedWriteIsReportedAndTheButtonStaysBusyUntilTheAlertCloses)
{
    signInAdmin();
    answerSections(serviceSections());
    // One write out of the save is refused; the others keep their good answers.
    server->on("PUT", "/admin/settings/fees", FakeResponse::json({{"message", "رسوم غير صالحة"}}, 422));
    AdminSystemSettingsScreen* screen = openEditor();
    waitForReport(screen);
    bool busyWhileShown = false;
    // The step runs while the alert is open, which is the only moment the busy state can be
    // sampled with the alert on screen. It then presses the button that closes the alert and lets
    // the save finish.
    steps = {[&](QDialog* dialog) {
        busyWhileShown = screen->isSaving();
        pressButton(dialog, QStringLiteral("acknowledgeButton"));
    }};
    click(find("saveButton"));
    // Both conditions are needed: the dialog must have been recorded and the save must have ended,
    // which happens only once the alert is closed.
    waitUntil([&] { return !screen->isSaving() && dialogs.size() == 1; });
    EXPECT_TRUE(busyWhileShown);
    EXPECT_EQ(dialogs[0].title, key("002"));
    EXPECT_EQ(dialogs[0].message, QStringLiteral("رسوم غير صالحة"));
    // The refusal of the fees does not stop the contact section from being written in the same
    // save.
    EXPECT_EQ(server->requestsTo("PUT", "/admin/settings/contact").size(), 1);
}

TEST_F(AdminSystemSettingsScreenTest, PaymentsReportExportsTheShownRowsByteForByteOnlyWhenSaved)
{
    signInAdmin();
    Json sections = serviceSections();
    // The first row is full and has quotes and a comma in its note; the second has just an id and
    // an amount. The summary counts 120 payments against two rows, so an export built from the
    // summary's count would not match.
    sections["payments"] = {
        {"payments",
         Json::array({{{"id", 7}, {"buyerUsername", "sam"}, {"merchantUsername", "shop"}, {"cardLabel", "Main"},
                       {"cardNumber", "5000"}, {"cardStatus", "active"}, {"amount", 12.5}, {"status", "done"},
                       {"note", "say \"hi\", ok"}, {"createdAt", "2026-04-26 10:00"}},
                      {{"id", 8}, {"amount", 3}}})},
        {"summary", {{"count", 120}, {"totalAmount", 15.5}}}};
    answerSections(sections);
    AdminSystemSettingsScreen* screen = openEditor();
    waitForReport(screen);
    ASSERT_EQ(screen->payments().size(), 2);
    const test::FakeRequest query = server->requestsTo("GET", "/admin/prepaid-multipay/payments").last();
    // Empty filters are left out of the query altogether, leaving just the page size.
    EXPECT_EQ(query.rawQuery, "perPage=50");
    showTab(screen, AdminSystemSettingsScreen::PrepaidTab);
    test::saveScreenshot(window.get(), QStringLiteral("admin_system_settings_prepaid_ar"));

    // Cancelling the file dialog is no error and no success, so it must end without a message.
    fakes.fileSaver->answer = platform::FileSaveResult::Status::Cancelled;
    click(find("reportCsvButton"));
    // The fake saver records a cancelled attempt as well. That is why the saved file is the second
    // entry, index 1, further down.
    ASSERT_TRUE(test::waitUntil([&] { return fakes.fileSaver->saves.size() == 1; }));
    drainEvents();
    EXPECT_TRUE(dialogs.isEmpty());

    fakes.fileSaver->answer = platform::FileSaveResult::Status::Saved;
    click(find("reportCsvButton"));
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, key("128"));
    ASSERT_EQ(fakes.fileSaver->saves.size(), 2);
    const auto& save = fakes.fileSaver->saves[1];
    EXPECT_EQ(save.name, "prepaid_multipay_payments");
    EXPECT_EQ(save.extension, "csv");
    // The file starts with the UTF-8 byte order mark and its lines end in a bare line feed. Every
    // column but the amount is quoted, the id included, and quotes inside a value are doubled, so
    // say "hi", ok becomes "say ""hi"", ok". Missing values become empty quoted strings. Amounts
    // stay in their short form, 12.5 and 3.
    EXPECT_EQ(save.bytes, QByteArray("\xEF\xBB\xBF"
                                     "id,buyer,merchant,card_label,card_number,card_status,amount,status,note,created_at\n"
                                     "\"7\",\"sam\",\"shop\",\"Main\",\"5000\",\"active\",12.5,\"done\",\"say \"\"hi\"\", ok\",\"2026-04-26 10:00\"\n"
                                     "\"8\",\"\",\"\",\"\",\"\",\"\",3,\"\",\"\",\"\"\n"));
}

TEST_F(AdminSystemSettingsScreenTest, ReportFiltersGoIntoTheQueryTrimmed)
{
    signInAdmin();
    answerSections(serviceSections());
    AdminSystemSettingsScreen* screen = openEditor();
    waitForReport(screen);
    showTab(screen, AdminSystemSettingsScreen::PrepaidTab);
    // The spaces are there to be trimmed: the query below carries 12 and card without them.
    typeInto("report.buyerUserId", " 12 ");
    typeInto("report.q", " card ");
    auto* status = find<QComboBox>("reportCardStatus");
    ASSERT_TRUE(status);
    status->setCurrentIndex(2);
    // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so the
    // test raises it by hand. Index 2 stands for "frozen" in the query.
    emit status->activated(2);
    // Clearing first means that a request seen by the wait below can come only from the refresh,
    // not from the report loaded with the screen.
    server->clear();
    click(find("reportRefreshButton"));
    waitUntil([&] { return !server->requests().isEmpty() && !screen->isReportLoading(); });
    EXPECT_EQ(server->requests().last().rawQuery, "buyerUserId=12&q=card&cardStatus=frozen&perPage=50");
}

// Every field of the form tabs, typed into key by key: the field keeps the keyboard and what was
// typed, and the save sends it. The store's catalogue search reloads its tab on Enter and gives
// the new field the keyboard and the text back.
TEST_F(AdminSystemSettingsScreenTest, EveryFieldTakesItsKeysOneByOneAndKeepsTheKeyboard)
{
    signInAdmin();
    answerSections(serviceSections());
    AdminSystemSettingsScreen* screen = openEditor();
    ASSERT_TRUE(screen);
    waitForReport(screen);
    // Qt gives keyboard focus only within the active window, so the hasFocus checks below depend
    // on this.
    window->activateWindow();
    for (const int tab : {AdminSystemSettingsScreen::ContactTab, AdminSystemSettingsScreen::AppTab,
                          AdminSystemSettingsScreen::OfflineTab, AdminSystemSettingsScreen::AffiliateTab,
                          AdminSystemSettingsScreen::PolicyTab, AdminSystemSettingsScreen::FeesTab}) {
        showTab(screen, tab);
        // The stack's page index is the same number as the tab constant, so a new tab has to be
        // added at the same position in both.
        QWidget* view = screen->findChild<QStackedWidget*>(QStringLiteral("tabViews"))->widget(tab);
        QList<QWidget*> fields;
        // Fields are collected from the page itself instead of a list of names, so a field added
        // to one of these tabs is covered without changing the test.
        for (QLineEdit* edit : view->findChildren<QLineEdit*>())
            fields.append(edit);
        for (QPlainTextEdit* edit : view->findChildren<QPlainTextEdit*>())
            fields.append(edit);
        ASSERT_FALSE(fields.isEmpty()) << tab;
        for (QWidget* widget : fields) {
            // The id sits on the widget around the edit, not on the edit. It is also the key under
            // which the editor holds the value, such as "contact.title".
            const QString id = widget->parentWidget()->objectName();
            // QPointer turns null when the widget is destroyed, which is how a field rebuilt in
            // the middle of typing is noticed instead of being read after its deletion.
            QPointer<QWidget> edit = widget;
            // The static cast holds because the list has only line edits and plain text edits, so
            // whatever is not the first is the second.
            const auto text = [&] {
                auto* line = qobject_cast<QLineEdit*>(edit.data());
                return line ? line->text() : static_cast<QPlainTextEdit*>(edit.data())->toPlainText();
            };
            click(edit);
            // Select all and delete, so the loaded value doesn't mix with the typed one.
            QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClick(edit, Qt::Key_Backspace);
            QString typed;
            for (const char key : {'1', '5', '0'}) {
                QTest::keyClick(edit, key);
                typed += QLatin1Char(key);
                // Events run after every single key, giving a deferred rebuild the chance to
                // happen between "1", "15" and "150". Typing the whole text in one go could hide
                // it.
                drainEvents();
                ASSERT_TRUE(edit) << qPrintable(id) << ": drawn anew while typed in";
                EXPECT_TRUE(edit->hasFocus()) << qPrintable(id) << " after " << qPrintable(typed);
                EXPECT_EQ(text(), typed) << qPrintable(id);
            }
            // The widget showing 150 isn't enough: the save reads the editor, so the value must
            // have arrived there as well.
            EXPECT_EQ(screen->editor().text(id), QStringLiteral("150")) << qPrintable(id);
        }
    }
    server->clear();
    click(find("saveButton"));
    waitUntil([&] { return !screen->isSaving(); });
    // The same typed 150 takes three forms in the bodies: a string in contact and policy, 150.0
    // for an amount and 150 for a count.
    EXPECT_EQ(bodyOf("PUT", "/admin/settings/contact"),
              QByteArray(R"({"title":"150","supportWhatsapp":"150","supportEmail":"150","address":"150"})"));
    EXPECT_EQ(bodyOf("PUT", "/admin/settings/usage-policy"), QByteArray(R"({"title":"150","content":"150"})"));
    EXPECT_EQ(bodyOf("PUT", "/admin/settings/offline-cards"),
              QByteArray(R"({"maxPendingAmount":150.0,"maxPendingCount":150,"maxCachedCards":150,"syncIntervalMinutes":150})"));

    showTab(screen, AdminSystemSettingsScreen::CardStoreTab);
    QPointer<QLineEdit> search = find<QLineEdit>("catalogSearch");
    ASSERT_TRUE(search);
    click(search);
    QTest::keyClicks(search, QStringLiteral("ean"));
    server->clear();
    QTest::keyClick(search, Qt::Key_Return);
    // Waiting for the old field to be destroyed matters as much as the request. Otherwise the
    // lookup below could return the old field, which trivially still has its text and focus.
    ASSERT_TRUE(test::waitUntil([&] { return !server->requestsTo("GET", "/admin/external-card-store/catalog").isEmpty() && search.isNull(); }));
    drainEvents();
    EXPECT_EQ(server->requestsTo("GET", "/admin/external-card-store/catalog").first().queryValue("q"), QStringLiteral("ean"));
    QLineEdit* again = find<QLineEdit>("catalogSearch");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->text(), QStringLiteral("ean"));
    EXPECT_TRUE(again->hasFocus());
}

} // namespace
} // namespace pelvora

namespace pelvora {
namespace {

class AdminSystemSettingsEnglishTest : public test::SettingsScreenTest {
protected:
    // Set in the constructor because SetUp runs after it.
    AdminSystemSettingsEnglishTest() { language = QStringLiteral("en"); }
};

TEST_F(AdminSystemSettingsEnglishTest, TabsAndFieldsReadInEnglishLeftToRight)
{
    signInAdmin();
    answerSections(serviceSections());
    AdminSystemSettingsScreen* screen = openEditor();
    ASSERT_EQ(screen->face(), AdminSystemSettingsScreen::Face::Editor);
    waitForReport(screen);
    auto* tabs = find<TabRows>("settingsTabs");
    ASSERT_EQ(tabs->count(), AdminSystemSettingsScreen::TabCount);
    EXPECT_EQ(tabs->tabText(AdminSystemSettingsScreen::MessagingTab), "Messages");
    // Fixed Arabic titles stay Arabic in English.
    EXPECT_EQ(tabs->tabText(AdminSystemSettingsScreen::PrepaidTab), QStringLiteral("بطاقات الدفع"));
    EXPECT_EQ(screen->layoutDirection(), Qt::LeftToRight);
    showTab(screen, AdminSystemSettingsScreen::AppTab);
    test::saveScreenshot(window.get(), QStringLiteral("admin_system_settings_app_en"));
    showTab(screen, AdminSystemSettingsScreen::FeesTab);
    test::saveScreenshot(window.get(), QStringLiteral("admin_system_settings_fees_en"));
}

} // namespace
} // namespace pelvora

namespace pelvora {
namespace {

class AdminSystemSettingsLifecycleTest : public test::SettingsScreenTest {};

TEST_F(AdminSystemSettingsLifecycleTest, ReloadReadsEverySectionAgainAndReopensOnTheFirstTab)
{
    signInAdmin();
    answerSections(serviceSections());
    AdminSystemSettingsScreen* screen = openEditor();
    waitForReport(screen);
    showTab(screen, AdminSystemSettingsScreen::FeesTab);
    // An edit that is never saved, there to show that a reload discards it.
    typeInto("fees.walletTopupPercent", "9");
    server->clear();
    click(find("reloadButton"));
    // The loading face appears within the click, so the wait below cannot be met by the editor
    // that was showing before.
    EXPECT_EQ(screen->face(), AdminSystemSettingsScreen::Face::Loading);
    waitUntil([&] { return screen->face() == AdminSystemSettingsScreen::Face::Editor; });
    EXPECT_EQ(screen->currentTab(), AdminSystemSettingsScreen::ContactTab);
    // Back to the loaded 2; the typed 9 is gone.
    EXPECT_EQ(field("fees.walletTopupPercent")->text(), "2");
    for (const char* path : sectionReads) {
        // The sign-in settings are still fresh in the client's cache.
        const int expected = QLatin1String(path) == QLatin1String("/app/auth-settings") ? 0 : 1;
        EXPECT_EQ(server->requestsTo("GET", QLatin1String(path)).size(), expected) << path;
    }
}

TEST_F(AdminSystemSettingsLifecycleTest, AValueOfTheWrongTypeEndsTheFirstLoadOnTheLockCard)
{
    signInAdmin();
    Json sections = serviceSections();
    // A string where the editor expects a number. The answer is still valid JSON with a good
    // status, so what fails is applying the value, not the request.
    sections["fees"]["walletTopupPercent"] = "2";
    answerSections(sections);
    AdminSystemSettingsScreen* screen = openEditor();
    expectDialogs(1);
    EXPECT_EQ(dialogs[0].title, key("016"));
    // This account has the permission, yet the lock face is shown: it is also where a first load
    // ends when a section cannot be applied.
    EXPECT_EQ(screen->face(), AdminSystemSettingsScreen::Face::Locked);
    // What came before the fees was applied.
    EXPECT_EQ(screen->editor().text("contact.title"), "Pelvora");
    drainEvents();
    // The payments report is not requested after a load that ended this way. Draining first
    // catches a request that was merely late.
    EXPECT_TRUE(server->requestsTo("GET", "/admin/prepaid-multipay/payments").isEmpty());
}

TEST_F(AdminSystemSettingsLifecycleTest, ClosingTheScreenWhileItLoadsOrSavesShowsNothing)
{
    signInAdmin();
    answerSections(serviceSections());
    // A held answer leaves its request open until the test delivers it, which fixes the moment of
    // closing between request and reply.
    test::HeldAnswer heldRead(FakeResponse::json({{"fees", Json::object()}}));
    server->on("GET", "/admin/settings/fees", heldRead.handler());
    // A page below the screen, so that pop has somewhere to return to.
    navigator->push(QStringLiteral("/home"));
    // Opened directly, because openEditor waits for the load to finish and the held read keeps it
    // from finishing.
    QPointer<QWidget> first = open(AdminSystemSettingsScreen::routeName);
    // Popping before the request has arrived would test a screen that had not begun this read.
    waitUntil([&] { return heldRead.arrived(); });
    navigator->pop();
    // The screen must be destroyed, not merely hidden, before the answer is let go. The late reply
    // then has to cope with a receiver that no longer exists.
    ASSERT_TRUE(waitUntilGone(first));
    deliver(heldRead, QStringLiteral("/admin/settings/fees"));

    // Sets the normal answers again, so the held read of the fees doesn't block the second
    // opening.
    answerSections(serviceSections());
    test::HeldAnswer heldWrite(FakeResponse::json({{"ok", true}}));
    server->on("PUT", "/admin/settings/fees", heldWrite.handler());
    AdminSystemSettingsScreen* screen = openEditor();
    waitForReport(screen);
    click(find("saveButton"));
    waitUntil([&] { return heldWrite.arrived(); });
    QPointer<QWidget> second = screen;
    navigator->pop();
    ASSERT_TRUE(waitUntilGone(second));
    deliver(heldWrite, QStringLiteral("/admin/settings/fees"));
    // Alerts raised by either late answer would appear while these events run, so one check covers
    // both the load and the save.
    drainEvents();
    EXPECT_TRUE(dialogs.isEmpty());
}

} // namespace
} // namespace pelvora

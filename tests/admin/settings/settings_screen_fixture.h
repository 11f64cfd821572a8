/*
 * Gives tests a window whose routes know one page, the system settings editor, and a fake service
 * that answers what that page reads and saves. A test signs in and registers the answers before it
 * opens the page, because opening starts the load. openEditor() returns once the loading face is
 * gone; the payments report that follows is waited for on its own. The typing helper then works on
 * the open page, and bodyOf() reads back what the service received.
 */
#pragma once

// The settings screens over the fake service: a signed-in administrator, every settings section
// answered, and helpers to type into the editor's fields.

#include "app/admin/settings/admin_system_settings_screen.h"

#include "signin/screen_fixture.h"

#include "app/core/widgets/tab_rows.h"

namespace pelvora::test {

class SettingsScreenTest : public ScreenTest {
protected:
    void SetUp() override
    {
        // Set before the base set-up runs, so the routes are already in place when it does.
        // Another route name gives a null page.
        routes = [](const QString& name, const QVariantMap& arguments) -> QWidget* {
            if (name == AdminSystemSettingsScreen::routeName)
                return AdminSystemSettingsScreen::create(arguments);
            return nullptr;
        };
        ScreenTest::SetUp();
    }

    void signInAdmin(bool permitted = true)
    {
        signIn(Json{{"id", 1}, {"username", "admin"}, {"permissions", {{"canManageSystemSettings", permitted}}}});
    }

    // Every section read answers with `sections[name]` (an empty group when not given).
    void answerSections(const Json& sections = Json::object())
    {
        // A row maps the name used in `sections` to the path that is read and the member that
        // wraps the reply. The names can differ: "offline" is answered under "offlineCards".
        const std::pair<const char*, std::pair<const char*, const char*>> reads[] = {
            {"contact", {"/app/contact-info", "contact"}},
            {"auth", {"/app/auth-settings", "auth"}},
            {"transfer", {"/admin/settings/transfer", "transfer"}},
            {"offline", {"/admin/settings/offline-cards", "offlineCards"}},
            {"fees", {"/admin/settings/fees", "fees"}},
            {"card_scan_limits", {"/admin/settings/card-scan-limits", "cardScanLimits"}},
            {"topup_requests", {"/admin/settings/topup-request", "topupRequest"}},
            {"withdrawal_requests", {"/admin/settings/withdrawal-request", "withdrawalRequest"}},
            {"affiliate", {"/admin/settings/affiliate", "affiliate"}},
            {"topup_methods", {"/admin/topup-payment-methods", "methods"}},
            {"withdrawal_methods", {"/admin/withdrawal-methods", "methods"}},
            {"usage_policy", {"/app/usage-policy", "policy"}},
            {"prepaid_multipay", {"/admin/settings/prepaid-multipay", "prepaidMultipay"}},
            {"card_quantity_limits", {"/admin/settings/card-quantity-limits", "cardQuantityLimits"}},
        };
        for (const auto& [name, read] : reads) {
            // The two payment method sections are lists, so they default to an empty array and the
            // rest to an empty object. Comparing through QByteArray compares the text; two bare
            // pointers would compare addresses.
            const bool list = QByteArray(read.second) == "methods";
            Json reply = Json::object();
            reply[read.second] = sections.value(name, list ? Json::array() : Json::object());
            server->on("GET", QLatin1String(read.first), FakeResponse::json(reply));
        }
        // This reply is not wrapped: what a test gives is the whole body, so members such as
        // catalogControls stand at its top level.
        server->on("GET", "/admin/settings/external-card-store",
                   FakeResponse::json(sections.value("external_card_store", Json::object())));
        server->on("GET", "/admin/prepaid-multipay/payments",
                   FakeResponse::json(sections.value("payments", Json{{"payments", Json::array()}})));
        // Contact, auth and usage policy are read under /app but saved under /admin/settings, so
        // the paths of the table above cannot be reused here.
        for (const char* path : {"/admin/settings/contact", "/admin/settings/auth", "/admin/settings/transfer",
                                 "/admin/settings/fees", "/admin/settings/card-scan-limits",
                                 "/admin/settings/offline-cards", "/admin/settings/prepaid-multipay",
                                 "/admin/settings/topup-request", "/admin/settings/withdrawal-request",
                                 "/admin/settings/card-quantity-limits", "/admin/settings/affiliate",
                                 "/admin/settings/usage-policy", "/admin/settings/external-card-store"})
            server->on("PUT", QLatin1String(path), FakeResponse::json({{"ok", true}}));
    }

    AdminSystemSettingsScreen* openEditor()
    {
        open(AdminSystemSettingsScreen::routeName);
        auto* screen = qobject_cast<AdminSystemSettingsScreen*>(navigator->currentPage());
        // The cast gives null when another page is current, and callers get that null back. Any
        // face other than Loading ends the wait.
        if (screen)
            waitUntil([screen] { return screen->face() != AdminSystemSettingsScreen::Face::Loading; });
        return screen;
    }
    // Waits until the payments report that follows a load has ended too.
    void waitForReport(AdminSystemSettingsScreen* screen)
    {
        // The request is waited for first: before it goes out the report is not loading either,
        // and the second wait alone could end too early.
        waitUntil([&] { return !server->requestsTo("GET", "/admin/prepaid-multipay/payments").isEmpty(); });
        waitUntil([screen] { return !screen->isReportLoading(); });
    }

    // Replaces a field's text as typing would.
    void typeInto(const QString& id, const QString& text)
    {
        QLineEdit* edit = field(id);
        // A failed assertion leaves this helper only; the calling test goes on.
        ASSERT_TRUE(edit) << qPrintable(id);
        edit->selectAll();
        // Key presses make the field emit its edit signals as for a user, which setText() does not
        // do for textEdited. An empty `text` leaves the field blank.
        QTest::keyClick(edit, Qt::Key_Backspace);
        if (!text.isEmpty())
            QTest::keyClicks(edit, text);
    }
    void showTab(AdminSystemSettingsScreen* screen, int tab)
    {
        screen->selectTab(tab);
        drainEvents();
    }
    // The compact text of a request body, as it went over the wire.
    static QByteArray bodyOf(const QByteArray& method, const QString& path)
    {
        const QList<FakeRequest> sent = server->requestsTo(method, path);
        return sent.isEmpty() ? QByteArray("<none>") : sent.last().body;
    }
};

} // namespace pelvora::test

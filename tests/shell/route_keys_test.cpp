// Every routed screen driven from the keyboard with real key events: its first text field typed
// into key by key, then Enter, F5 and Escape. A screen that redraws its page from one of its own
// widgets' signals must do it after the signal, never delete the field under the key event (a
// Release build crashes on that), and a field being typed in keeps its text and the keyboard.
#include "app/auth/permission_catalog.h"
#include "app/base/clock.h"
#include "app/shell/route_table.h"

#include "signin/screen_fixture.h"

#include <QApplication>
#include <QDialog>
#include <QHash>
#include <QRegularExpression>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSet>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;

// Routes whose screen shows no text field when it opens for an administrator with every right
// (their forms sit in dialogs or further steps): they still take Enter, F5 and Escape.
const QSet<QString>& routesWithoutAField()
{
    static const QSet<QString> names{
        QStringLiteral("/app-shell"),
        QStringLiteral("/login-offline"),
        QStringLiteral("/unlock"),
        QStringLiteral("/security-settings"),
        QStringLiteral("/home"),
        QStringLiteral("/offline-sync"),
        QStringLiteral("/usage-policy"),
        QStringLiteral("/contact-us"),
        QStringLiteral("/scan-card"),
        QStringLiteral("/scan-card-camera"),
        QStringLiteral("/scan-card-offline"),
        QStringLiteral("/scan-card-offline-camera"),
        QStringLiteral("/prepaid-multipay-cards"),
        QStringLiteral("/prepaid-multipay-contactless-accept"),
        QStringLiteral("/supported-locations"),
        QStringLiteral("/approved-merchants"),
        QStringLiteral("/merchant-directions"),
        QStringLiteral("/external-transfers"),
        QStringLiteral("/external-transfer-accounting"),
        QStringLiteral("/admin-permissions"),
        QStringLiteral("/debt-book"),
        QStringLiteral("/admin-debt-book"),
        QStringLiteral("/balance"),
        QStringLiteral("/transactions"),
        QStringLiteral("/merchant-receive"),
        QStringLiteral("/topup-requests"),
        QStringLiteral("/withdrawal-requests"),
        QStringLiteral("/admin-dashboard"),
        QStringLiteral("/admin-device-requests"),
        QStringLiteral("/admin-verification-requests"),
        QStringLiteral("/sub-users"),
        QStringLiteral("/affiliate-center"),
        QStringLiteral("/store-management"),
        QStringLiteral("/card-print-requests"),
        QStringLiteral("/maintenance-management"),
        QStringLiteral("/notifications"),
        QStringLiteral("/card-usage-report"),
        QStringLiteral("/create-card"),
        QStringLiteral("/inventory"),
    };
    return names;
}

// Routes whose search field, or the dialog or page holding their form, shows once a button of the
// page is pressed.
const QHash<QString, QString>& revealButtons()
{
    static const QHash<QString, QString> buttons{
        {QStringLiteral("/admin-locations"), QStringLiteral("addLocationButton")},
        {QStringLiteral("/admin-support-tickets"), QStringLiteral("topCreateButton")},
        {QStringLiteral("/admin-customers"), QStringLiteral("searchToggle")},
        {QStringLiteral("/admin-prepaid-multipay-approvals"), QStringLiteral("prepaidFilters")},
        {QStringLiteral("/admin-card-print-requests"), QStringLiteral("printRequestFilters")},
        {QStringLiteral("/subscriptions"), QStringLiteral("subscriptionFilters")},
        {QStringLiteral("/admin-card-scan-reports"), QStringLiteral("mode:attendance")},
    };
    return buttons;
}

// Routes whose field is meant to give up its text on Enter (a sent message, a sign-in that
// moves on), so only the absence of a crash is checked after it.
const QSet<QString>& routesThatUseTheTextOnEnter()
{
    static const QSet<QString> names{};
    return names;
}

// Search screens: Enter runs the search and the field, drawn again or not, keeps the keyboard.
const QSet<QString>& searchesKeepingTheKeyboard()
{
    static const QSet<QString> names{
        QStringLiteral("/admin-customers"),        QStringLiteral("/admin-prepaid-multipay-approvals"),
        QStringLiteral("/admin-card-print-requests"), QStringLiteral("/admin-card-scan-reports"),
        QStringLiteral("/subscriptions"),          QStringLiteral("/admin-pending-registrations"),
        QStringLiteral("/public-stores"),          QStringLiteral("/external-card-store"),
    };
    return names;
}

std::vector<std::string> routeNames()
{
    std::vector<std::string> names;
    for (const RouteDefinition& route : RouteTable::routes())
        names.push_back(route.name.toStdString());
    return names;
}

Json everyRight()
{
    Json permissions = Json::object();
    for (const PermissionGroup& group : PermissionCatalog::groups())
        for (const QString& key : group.keys)
            permissions[key.toStdString()] = true;
    return Json{{"id", 1}, {"username", "admin"}, {"role", "admin"}, {"isAdmin", true}, {"permissions", permissions}};
}

// The first field of the page a user can type into, in the order the keyboard visits them.
QWidget* firstTextField(QWidget* page)
{
    QList<QWidget*> candidates;
    for (QLineEdit* edit : page->findChildren<QLineEdit*>())
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly() && edit->focusPolicy() != Qt::NoFocus)
            candidates.append(edit);
    for (QPlainTextEdit* edit : page->findChildren<QPlainTextEdit*>())
        if (edit->isVisible() && edit->isEnabled() && !edit->isReadOnly())
            candidates.append(edit);
    if (candidates.isEmpty())
        return nullptr;
    // Follow the focus chain from the page so the first field is the one Tab reaches first.
    for (QWidget* at = page->nextInFocusChain(); at && at != page; at = at->nextInFocusChain())
        if (candidates.contains(at))
            return at;
    return candidates.first();
}

// The form dialog a button opened, wherever the alert service placed it.
QDialog* shownDialog()
{
    for (QWidget* widget : QApplication::allWidgets())
        if (auto* dialog = qobject_cast<QDialog*>(widget); dialog && dialog->isVisible())
            return dialog;
    return nullptr;
}

QString textOf(QWidget* field)
{
    if (auto* line = qobject_cast<QLineEdit*>(field))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(field))
        return plain->toPlainText();
    return {};
}

// A name that finds the field again after a redraw: its own, or the nearest named holder's.
QString pathOf(QWidget* field, QWidget* page)
{
    QStringList names;
    for (QWidget* at = field; at && at != page; at = at->parentWidget())
        if (!at->objectName().isEmpty() && !at->objectName().startsWith(QLatin1String("qt_")))
            names.prepend(at->objectName());
    return names.join(u'/');
}

QWidget* fieldAt(QWidget* page, const QString& path)
{
    QWidget* at = page;
    for (const QString& name : path.split(u'/', Qt::SkipEmptyParts)) {
        if (!at)
            return nullptr;
        at = at->findChild<QWidget*>(name);
    }
    if (!at || at == page)
        return nullptr;
    if (qobject_cast<QLineEdit*>(at) || qobject_cast<QPlainTextEdit*>(at))
        return at;
    if (auto* line = at->findChild<QLineEdit*>())
        return line;
    return at->findChild<QPlainTextEdit*>();
}

class RouteKeysTest : public test::ScreenTest, public ::testing::WithParamInterface<std::string> {
protected:
    void SetUp() override
    {
        routes = [](const QString& name, const QVariantMap& arguments) { return RouteTable::buildScreen(name, arguments); };
        ScreenTest::SetUp();
        // Every other call gets an empty object: the screens show their empty or error states.
        for (const QByteArray method : {"GET", "POST", "PUT", "PATCH", "DELETE"})
            server->onPrefix(method, QStringLiteral("/"), FakeResponse::json(Json::object()));
        signIn(everyRight());
        QObject::connect(&NetworkClientService::manager(), &QNetworkAccessManager::finished, window.get(),
                         [this] { ++answered; });
    }

    void TearDown() override
    {
        // A contactless read the screen started waits for a card up to its limit: it ends there now,
        // as it would in the program, rather than being left waiting when the process ends.
        Clock::set(Clock::now());
        Clock::advance(std::chrono::minutes(2));
        drainEvents();
        ScreenTest::TearDown();
    }

    void pressOnFocus(Qt::Key key)
    {
        // Where the keyboard is: the page's field, or the dialog the page opened.
        QWidget* target = QApplication::focusWidget();
        if (!target)
            target = navigator->currentPage();
        ASSERT_TRUE(target);
        QTest::keyClick(target, key);
        drainEvents();
    }

    qsizetype answered = 0;
};

TEST_P(RouteKeysTest, TypingEnterF5AndEscapeKeepTheFieldAndTheScreen)
{
    const QString route = QString::fromStdString(GetParam());
    ASSERT_TRUE(navigator->push(route, {}));
    drainEvents();
    QPointer<QWidget> page = navigator->currentPage();
    ASSERT_TRUE(page) << qPrintable(route);
    window->activateWindow();

    if (const auto reveal = revealButtons().constFind(route); reveal != revealButtons().constEnd()) {
        QWidget* button = nullptr;
        ASSERT_TRUE(test::waitUntil([&] { return page && (button = page->findChild<QWidget*>(*reveal)) && button->isVisible(); }))
            << qPrintable(route) << ": no " << qPrintable(*reveal);
        click(button);
        drainEvents();
    }
    // The page, or the dialog it opened: the first field is looked for there.
    QPointer<QWidget> root = page;
    QWidget* field = nullptr;
    if (!routesWithoutAField().contains(route)) {
        ASSERT_TRUE(test::waitUntil([&] {
            if (QDialog* dialog = shownDialog())
                root = dialog;
            else if (navigator->currentPage() != page)
                root = navigator->currentPage(); // a form opened as a page of its own
            return root && (field = firstTextField(root)) != nullptr;
        })) << qPrintable(route) << ": no text field shown";
    }

    if (field) {
        const QString path = pathOf(field, root);
        QPointer<QWidget> typedInto = field;
        QTest::mouseClick(field, Qt::LeftButton, {}, QPoint(8, field->height() / 2));
        field->setFocus(Qt::MouseFocusReason);
        drainEvents();
        const QString before = textOf(field);
        QString typed;
        for (const QChar key : QStringLiteral("ab1")) {
            ASSERT_TRUE(typedInto) << qPrintable(route) << ": the field went away while typed in";
            QTest::keyClick(typedInto.data(), key.toLatin1());
            typed += key;
            drainEvents();
            ASSERT_TRUE(typedInto) << qPrintable(route) << ": the field was drawn anew while typed in";
            EXPECT_TRUE(typedInto->hasFocus()) << qPrintable(route) << ": the field lost the keyboard after " << qPrintable(typed);
        }
        EXPECT_TRUE(textOf(typedInto).contains(typed)) << qPrintable(route) << ": " << qPrintable(textOf(typedInto))
                                                       << " (was " << qPrintable(before) << ")";

        pressOnFocus(Qt::Key_Return);
        ASSERT_TRUE(page) << qPrintable(route) << ": Enter closed the screen";
        if (root && root->isVisible() && !routesThatUseTheTextOnEnter().contains(route)) {
            QWidget* again = fieldAt(root, path);
            if (!path.isEmpty() && again) {
                EXPECT_TRUE(textOf(again).contains(typed)) << qPrintable(route) << ": Enter lost the typed text";
            }
            if (searchesKeepingTheKeyboard().contains(route)) {
                // A screen may show its loading page meanwhile; a field shown has the keyboard.
                if (again) {
                    EXPECT_TRUE(again->hasFocus()) << qPrintable(route) << ": Enter took the keyboard from the search";
                }
                // Every request the service received has its answer back and the search is shown
                // again: the redraws the answers bring leave the text and the keyboard in it.
                ASSERT_TRUE(test::waitUntil([&] {
                    drainEvents();
                    return answered >= server->requests().size() && (again = fieldAt(root, path)) != nullptr;
                })) << qPrintable(route);
                EXPECT_TRUE(textOf(again).contains(typed)) << qPrintable(route) << ": an answer lost the typed text";
                EXPECT_TRUE(again->hasFocus()) << qPrintable(route) << ": an answer took the keyboard from the search";
            }
        }
    } else {
        pressOnFocus(Qt::Key_Return);
    }
    // F5 loads again where it is: the page on top (the screen, or the form it opened) stays.
    QPointer<QWidget> top = navigator->currentPage();
    pressOnFocus(Qt::Key_F5);
    EXPECT_TRUE(top && navigator->currentPage() == top.data()) << qPrintable(route) << ": F5 left the page";
    // Escape goes to what holds the keyboard first: an open dialog closes and its page stays; a
    // first page, with nothing below it to go back to, stays too.
    top = navigator->currentPage();
    QPointer<QDialog> dialog = shownDialog();
    const int depth = navigator->depth();
    pressOnFocus(Qt::Key_Escape);
    if (dialog || depth == 1) {
        EXPECT_TRUE(top && navigator->currentPage() == top.data()) << qPrintable(route) << ": Escape left the page";
    }
    // What the keys started runs out here.
    drainEvents();
}

INSTANTIATE_TEST_SUITE_P(EveryRoute, RouteKeysTest, ::testing::ValuesIn(routeNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             QString name = QString::fromStdString(info.param);
                             name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]")), QStringLiteral("_"));
                             return (QStringLiteral("r") + name).toStdString();
                         });

} // namespace
} // namespace pelvora

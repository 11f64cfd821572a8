// The keyboard alone through the forms, in the program as it is composed and in both languages: Tab
// walks every control of the form in reading order (line by line from the top, each line from the
// start side), only what is shown, around from the last back to the first without leaving the form
// for the side menu; Shift+Tab walks the same way back. Every enabled field and button of the form is
// among the stops, and a form's fixed Save/Cancel bar comes after its last field.
#include "app/core/alert_host.h"
#include "app/signin/login_screen.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/wallet/quick_transfer_screen.h"

#include "shell/composed_app.h"
#include "shell_language/route_rows.h"
#include "support/cut_texts.h"
#include "support/screenshot.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QButtonGroup>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTabBar>
#include <QTest>
#include <QTextEdit>

#include <algorithm>
#include <functional>

namespace pelvora::test {
namespace {

using Opener = std::function<QWidget*(AppRoot* root, std::function<QWidget*(const QString& route)> openRoute, FakeService& service)>;

struct Form {
    const char* name;
    bool signedIn;
    // Opens the form from the started program; returns it (null: failed). Unset: the row of the
    // language table named `row` opens it, as its user, with its answers and the page it pushes
    // (with both, the row gives the user and the answers).
    Opener open;
    // Object names of controls in the order they must come (each a stop or holding one); the walk
    // starts at the first. Empty: it starts at the row's field (else the form's first line).
    QStringList inOrder;
    // The control that must be the last stop before Tab comes round again.
    QString last = {};
    QString row = {};
};

// The focused widget's stop: the widget named in `names` that holds it, else its own name.
QString nameOf(const QWidget* focused)
{
    for (const QWidget* up = focused; up; up = up->parentWidget())
        if (!up->objectName().isEmpty())
            return up->objectName();
    return QString::fromLatin1(focused->metaObject()->className());
}

// The frames a widget is read in, outermost first: the form, then the content of each scrolling
// column around the widget, which is read whole in the column's place.
QList<const QWidget*> framesOf(const QWidget* widget, const QWidget* form)
{
    QList<const QWidget*> frames;
    for (const QWidget* up = widget->parentWidget(); up && up != form; up = up->parentWidget())
        if (auto* area = qobject_cast<const QScrollArea*>(up); area && area->widget() && area->widget()->isAncestorOf(widget))
            frames.prepend(area->widget());
    frames.prepend(form);
    return frames;
}

// Where `widget` stands in `frame`: its own place, or that of the scrolling column holding it there.
QRect placeIn(const QWidget* widget, const QWidget* frame)
{
    const QWidget* shown = widget;
    for (const QWidget* up = widget->parentWidget(); up && up != frame; up = up->parentWidget())
        if (qobject_cast<const QScrollArea*>(up))
            shown = up;
    return QRect(shown->mapTo(frame, QPoint(0, 0)), shown->size());
}

// Whether `b` comes after `a` when reading `form`: lower down, or on the same line further along.
bool readsAfter(const QWidget* a, const QWidget* b, const QWidget* form)
{
    const QList<const QWidget*> fa = framesOf(a, form);
    const QList<const QWidget*> fb = framesOf(b, form);
    const QWidget* frame = form;
    for (int i = 0; i < fa.size() && i < fb.size() && fa[i] == fb[i]; ++i)
        frame = fa[i];
    const QRect ra = placeIn(a, frame);
    const QRect rb = placeIn(b, frame);
    if (ra == rb)
        return true; // one scrolling column: read inside it, above
    if (rb.center().y() >= ra.bottom())
        return true;
    if (rb.center().y() < ra.top())
        return false;
    return form->layoutDirection() == Qt::RightToLeft ? rb.right() < ra.right() : rb.left() > ra.left();
}

const RouteRow* rowNamed(const QString& name)
{
    for (const RouteRow& row : routeRows())
        if (row.name == name)
            return &row;
    return nullptr;
}

bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
        qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget) ||
        qobject_cast<const QTextEdit*>(widget) || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTabBar*>(widget);
}

// A widget that holds others or only shows text, which draws nothing to say it has the keyboard.
bool isBareFrame(const QWidget* widget)
{
    if (isControl(widget) || qobject_cast<const QAbstractItemView*>(widget))
        return false;
    const QByteArray kind = widget->metaObject()->className();
    return qobject_cast<const QAbstractScrollArea*>(widget) || qobject_cast<const QLabel*>(widget) || kind == "QWidget" ||
        kind == "QFrame" || kind == "QStackedWidget";
}

// The controls a user may work with in `form`: every shown, enabled field and button, less the
// parts of another control (a spin box's line, a tab bar's arrows) and the scroll bars.
QList<QWidget*> controlsOf(const QWidget* form)
{
    QList<QWidget*> controls;
    for (QWidget* widget : form->findChildren<QWidget*>()) {
        if (!isControl(widget) || !widget->isVisibleTo(form) || !widget->isEnabled())
            continue;
        bool part = false;
        for (const QWidget* up = widget->parentWidget(); up && up != form && !part; up = up->parentWidget())
            part = isControl(up) || qobject_cast<const QAbstractSpinBox*>(up);
        if (!part)
            controls.append(widget);
    }
    return controls;
}

// Presses `opener` on the screen `route` shows (its loads answered by `answers`) and returns the
// dialog it opens, left open.
Opener dialogFrom(const QString& route, const char* opener, std::function<void(FakeService&)> answers = {})
{
    return [route, opener, answers](AppRoot* root, std::function<QWidget*(const QString&)> openRoute, FakeService& service) -> QWidget* {
        if (answers)
            answers(service);
        QPointer<QWidget> screen = openRoute(route);
        QPointer<QAbstractButton> button;
        if (!screen || !waitUntil([&] {
                button = screen ? screen->findChild<QAbstractButton*>(QLatin1String(opener)) : nullptr;
                return button && button->isVisible() && button->isEnabled();
            }))
            return nullptr;
        AlertHost::setTestHook({[](QDialog*) {}, {}});
        button->click();
        QDialog* dialog = nullptr;
        waitUntil([&] {
            for (QDialog* shown : root->findChildren<QDialog*>())
                if (shown->isVisible())
                    dialog = shown;
            return dialog != nullptr;
        });
        return dialog;
    };
}

// The screen `route` shows once its loads have ended (the page it shows while loading is put away,
// with what it held), its loads answered by `answers`.
Opener routeWith(const QString& route, std::function<void(FakeService&)> answers = {})
{
    return [route, answers](AppRoot*, std::function<QWidget*(const QString&)> openRoute, FakeService& service) -> QWidget* {
        if (answers)
            answers(service);
        QPointer<QWidget> screen = openRoute(route);
        return screen && loadsEnded(screen) ? screen.data() : nullptr;
    };
}

// The page named `page` that `opener` on the screen `route` pushes.
Opener pushedFrom(const QString& route, const char* opener, const char* page, std::function<void(FakeService&)> answers = {})
{
    return [route, opener, page, answers](AppRoot* root, std::function<QWidget*(const QString&)> openRoute, FakeService& service) -> QWidget* {
        QPointer<QWidget> screen = routeWith(route, answers)(root, openRoute, service);
        QPointer<QWidget> button;
        if (!screen || !waitUntil([&] {
                button = screen ? screen->findChild<QWidget*>(QLatin1String(opener)) : nullptr;
                return button && button->isVisible() && button->isEnabled();
            }))
            return nullptr;
        QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
        QWidget* shown = nullptr;
        waitUntil([&] {
            shown = root->findChild<QWidget*>(QLatin1String(page));
            return shown && shown->isVisible();
        });
        return shown;
    };
}

class TabOrder : public ComposedScreensTest, public ::testing::WithParamInterface<std::pair<int, const char*>> {
protected:
    // Tab round the form from its first field and Shift+Tab back, in `language`.
    void walkRound(const Form& form, const RouteRow* row, QWidget* shown, const char* language, const QString& shot)
    {
        SCOPED_TRACE(language);
        // From the form's first field.
        const QString firstName = !form.inOrder.isEmpty() ? form.inOrder.first() : row && !form.open ? row->field : QString();
        QWidget* first = firstName.isEmpty() ? nullptr : shown->findChild<QWidget*>(firstName);
        // Else the first field shown, or the first control where there is none.
        for (QWidget* control : firstName.isEmpty() ? controlsOf(shown) : QList<QWidget*>())
            if (!first || (qobject_cast<QLineEdit*>(control) && !qobject_cast<QLineEdit*>(first)))
                first = control;
        ASSERT_TRUE(first) << "the first field " << firstName.toStdString();
        if (auto* line = first->findChild<QLineEdit*>(); line && !qobject_cast<QLineEdit*>(first))
            first = line;
        first->setFocus(Qt::TabFocusReason);
        ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == first; }));

        // Around once, and a few more to see it come round.
        const QList<QPointer<QWidget>> forward = walk(Qt::Key_Tab, Qt::NoModifier, 300);
        QList<QWidget*> ring{first};
        for (const QPointer<QWidget>& met : forward) {
            ASSERT_TRUE(met) << "Tab left the keyboard nowhere after " << nameOf(ring.last()).toStdString();
            if (met == first)
                break;
            ring.append(met);
        }
        ASSERT_LT(ring.size(), forward.size()) << "Tab came round to the first field";
        // Only what the user sees take the keyboard: no stop outside the form, hidden, or a bare frame
        // (a scrolling area, a panel) that shows nothing when it has it.
        for (QWidget* stop : ring) {
            ASSERT_TRUE(shown->isAncestorOf(stop)) << nameOf(stop).toStdString() << " is in the form";
            EXPECT_TRUE(stop->isVisible()) << nameOf(stop).toStdString() << " is shown";
            EXPECT_FALSE(isBareFrame(stop)) << nameOf(stop).toStdString() << " (" << stop->metaObject()->className() << ") is a control";
        }
        // Read from where the ring comes round: the one step that goes back up the form.
        QList<int> wraps;
        for (int i = 0; i < ring.size(); ++i)
            if (!readsAfter(ring[(i + ring.size() - 1) % ring.size()], ring[i], shown))
                wraps.append(i);
        if (!wraps.isEmpty())
            std::rotate(ring.begin(), ring.begin() + wraps.first(), ring.end());
        QStringList names;
        for (QWidget* stop : ring)
            names.append(nameOf(stop));
        SCOPED_TRACE(names.join(QStringLiteral(" > ")).toStdString());
        EXPECT_EQ(wraps.size(), 1) << "once round the form, one step back to its top";
        for (int i = 1; i < ring.size(); ++i)
            EXPECT_TRUE(readsAfter(ring[i - 1], ring[i], shown)) << nameOf(ring[i]).toStdString() << " after "
                                                                << nameOf(ring[i - 1]).toStdString();
        int previous = -1;
        for (const QString& name : form.inOrder) {
            const int at = int(names.indexOf(name));
            EXPECT_GE(at, 0) << name.toStdString() << " is reached";
            EXPECT_GT(at, previous) << name.toStdString() << " in its place";
            previous = std::max(previous, at);
        }
        if (!form.last.isEmpty()) {
            EXPECT_EQ(names.last(), form.last);
        }
        // Every field and button of the form is a stop, or the stop of its own entry or holder; a choice
        // of one among a few buttons is one stop, its arrows moving between them.
        for (QWidget* control : controlsOf(shown)) {
            auto* button = qobject_cast<QAbstractButton*>(control);
            const QList<QAbstractButton*> choice = button && button->group() && button->group()->exclusive()
                ? button->group()->buttons() : QList<QAbstractButton*>{};
            const bool reached = std::any_of(ring.begin(), ring.end(), [control, &choice](QWidget* stop) {
                return stop == control || stop->isAncestorOf(control) || control->isAncestorOf(stop) ||
                    choice.contains(qobject_cast<QAbstractButton*>(stop));
            });
            EXPECT_TRUE(reached) << nameOf(control).toStdString() << " (" << control->metaObject()->className() << ") is reached";
        }

        // Shift+Tab from the first stop: the same stops, backwards, round to it.
        ring.first()->setFocus(Qt::TabFocusReason);
        const QList<QPointer<QWidget>> backward = walk(Qt::Key_Tab, Qt::ShiftModifier, int(ring.size()));
        QList<QWidget*> expected;
        for (int i = int(ring.size()) - 1; i >= 0; --i)
            expected.append(ring[i]);
        QList<QWidget*> got;
        for (const QPointer<QWidget>& met : backward)
            got.append(met.data());
        EXPECT_EQ(got, expected) << "Shift+Tab walks the same way back";
        saveScreenshot(root.get(), QStringLiteral("tab_order_%1_%2").arg(QString::fromLatin1(form.name).replace(QLatin1Char(' '), QLatin1Char('_')), shot));
    }
    // The focused widgets met pressing `key` `times` times.
    static QList<QPointer<QWidget>> walk(int key, Qt::KeyboardModifiers modifiers, int times)
    {
        QList<QPointer<QWidget>> met;
        for (int i = 0; i < times; ++i) {
            QWidget* focused = QApplication::focusWidget();
            if (!focused)
                break;
            QTest::keyClick(focused, Qt::Key(key), modifiers);
            drainEvents();
            met.append(QApplication::focusWidget());
        }
        return met;
    }
};

QWidget* openStoreForm(AppRoot* root, std::function<QWidget*(const QString& route)> openRoute, FakeService& service)
{
    service.on("GET", QStringLiteral("/store-management/snapshot"),
               FakeResponse::json(Json::parse(R"({"workspace": {"name": "متجر النور"}, "products": [],
                 "warehouses": [{"id": "w1", "name": "الرئيسي", "isDefault": true, "isActive": true}],
                 "parties": [], "invoices": [], "payments": [], "paymentMethods": [], "debtBookAccounts": [],
                 "summary": {"inventoryValue": 0, "profitToday": 0, "customerDebts": 0, "supplierDebts": 0},
                 "maintenance": {"orders": []}})")));
    auto* store = qobject_cast<StoreManagementScreen*>(openRoute(StoreManagementScreen::routeName));
    if (!store)
        return nullptr;
    store->addProduct();
    store_screen::StoreFormPage* form = nullptr;
    waitUntil([&] { return (form = root->findChild<store_screen::StoreFormPage*>()) && form->isVisible(); });
    // A name, so that Save can be pressed.
    if (auto* name = form ? form->findChild<QLineEdit*>(QStringLiteral("productName")) : nullptr)
        QTest::keyClicks(name, QStringLiteral("Olive oil"));
    return form;
}

const QList<Form>& forms()
{
    static const QList<Form> all{
        {"sign-in", false,
         [](AppRoot* root, std::function<QWidget*(const QString&)>, FakeService&) -> QWidget* {
             LoginScreen* form = nullptr;
             waitUntil([&] { return (form = root->findChild<LoginScreen*>()) && form->isVisible(); });
             return form;
         },
         {QStringLiteral("countrySelectorValue"), QStringLiteral("identifierField"), QStringLiteral("passwordField"),
          QStringLiteral("eyeButton"), QStringLiteral("signInButton"), QStringLiteral("supportButton")},
         QStringLiteral("supportButton")},
        {"product form", true, openStoreForm,
         {QStringLiteral("formCloseButton"), QStringLiteral("productName"), QStringLiteral("productSku"),
          QStringLiteral("productSalePrice"), QStringLiteral("formCancelButton"), QStringLiteral("formSaveButton")},
         QStringLiteral("formSaveButton")},
        {"quick transfer", true,
         [](AppRoot*, std::function<QWidget*(const QString&)> openRoute, FakeService&) {
             return openRoute(QuickTransferScreen::routeName);
         },
         {QStringLiteral("phoneField"), QStringLiteral("amountField"), QStringLiteral("continueButton")},
         QStringLiteral("continueButton")},
        {"registration", true, {}, {}, {}, QStringLiteral("/register refused")},
        {"password recovery", true, {}, {}, QStringLiteral("resetButton"), QStringLiteral("/forgot-password code sent")},
        {"account settings", true, {}, {}, QStringLiteral("saveButton"), QStringLiteral("account settings: profile saved")},
        {"account verification", true, {}, {}, QStringLiteral("submitButton"), QStringLiteral("account verification")},
        {"sub-user editor", true, {}, {}, QStringLiteral("saveButton"), QStringLiteral("sub-users: a new one saved")},
        {"top-up request", true, {}, {}, QStringLiteral("submitButton"), QStringLiteral("balance: a top-up request")},
        {"prepaid card form", true, {}, {}, QStringLiteral("confirmButton"), QStringLiteral("prepaid cards: new card form")},
        {"prepaid reload", true, {}, {}, QStringLiteral("confirmButton"), QStringLiteral("prepaid cards: reload form")},
        {"support chat", true, {}, {}, {}, QStringLiteral("customer support chat")},
        {"maintenance new order", true, dialogFrom(QStringLiteral("/maintenance-management"), "receiveButton"), {}, QStringLiteral("saveButton"),
         QStringLiteral("maintenance")},
        {"location form", true, dialogFrom(QStringLiteral("/admin-locations"), "addLocationButton",
                    [](FakeService& service) {
                        service.on("GET", QStringLiteral("/admin/supported-locations"), FakeResponse::json(Json{{"locations", Json::array()}}));
                    }),
         {}, QStringLiteral("submitButton"), {}},
        {"new customer", true,
         pushedFrom(QStringLiteral("/admin-customers"), "addUser", "createCustomerPage",
                    [](FakeService& service) {
                        service.on("GET", QStringLiteral("/admin/customers"), FakeResponse::json(Json{{"customers", Json::array()}}));
                    }),
         {}, {}, {}},
        {"customer page", true,
         pushedFrom(QStringLiteral("/admin-customers"), "customerCard", "adminCustomerScreen",
                    [](FakeService& service) {
                        const Json customer{{"id", 100}, {"username", "customer0"}, {"fullName", "Sara Ali"}, {"phone", "+970 59 123 4567"},
                                            {"balance", 120.5}, {"role", "merchant"}};
                        service.on("GET", QStringLiteral("/admin/customers"), FakeResponse::json(Json{{"customers", {customer}}}));
                        service.on("GET", QStringLiteral("/admin/customers/100/transactions"), FakeResponse::json(Json{{"customer", customer}}));
                        service.on("GET", QStringLiteral("/admin/users/100/devices"), FakeResponse::json(Json{{"devices", Json::array()}}));
                        service.on("GET", QStringLiteral("/admin/users/100/verification"), FakeResponse::json(Json{{"verificationRequest", nullptr}}));
                    }),
         {}, {}, {}},
        {"print request", true,
         pushedFrom(QStringLiteral("/card-print-requests"), "newPrintRequestButton", "printRequestPage",
                    [](FakeService& service) {
                        service.on("GET", QStringLiteral("/cards/print-requests"), FakeResponse::json({{"requests", Json::array()}}));
                    }),
         {}, {}, {}},
        {"card issue", true, routeWith(QStringLiteral("/create-card")), {}, {}, {}},
        {"new ticket", true,
         routeWith(QStringLiteral("/support-tickets"),
                   [](FakeService& service) {
                       service.on("GET", QStringLiteral("/support/tickets"), FakeResponse::json(Json{{"tickets", Json::array()}}));
                       service.on("GET", QStringLiteral("/app/contact-info"), FakeResponse::json(Json{{"contact", Json::object()}}));
                   }),
         {}, {}, {}},
        {"system settings", true, routeWith(QStringLiteral("/admin-system-settings")), {}, {}, {}},
        {"permission templates", true,
         routeWith(QStringLiteral("/admin-permissions"),
                   [](FakeService& service) {
                       service.on("GET", QStringLiteral("/admin/settings/permissions"),
                                  FakeResponse::json(Json{{"roles", Json::array({Json{{"value", "merchant"}, {"label", "Merchant"}},
                                                                                 Json{{"value", "driver"}, {"label", "Driver"}}})},
                                                          {"templates", Json::object()}}));
                   }),
         {}, {}, {}},
        {"notification composer", true,
         routeWith(QStringLiteral("/admin-notifications"),
                   [](FakeService& service) {
                       service.on("GET", QStringLiteral("/admin/notifications"),
                                  FakeResponse::json(Json{{"audiences", Json::object()}, {"recentBatches", Json::array()}}));
                   }),
         {}, {}, {}},
        {"debt book customer", true, dialogFrom(QStringLiteral("/debt-book"), "addCustomerButton"), {}, {}, QStringLiteral("debt book")},
        {"external transfer", true, dialogFrom(QStringLiteral("/external-transfers"), "addButton"), {}, {},
         QStringLiteral("external transfers: the report, failing")},
    };
    return all;
}

TEST_P(TabOrder, TabWalksTheFormInReadingOrderAndShiftTabWalksItBack)
{
    const Form& form = forms()[GetParam().first];
    const RouteRow* row = form.row.isEmpty() ? nullptr : rowNamed(form.row);
    ASSERT_TRUE(form.row.isEmpty() || row) << "the language table has the row " << form.row.toStdString();
    onboardingSeen();
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
    if (form.signedIn) {
        Json rights = row && !row->permissions.empty() ? row->permissions : broadRights();
        Json extra = row && !row->userExtra.empty() ? row->userExtra : Json{{"role", "admin"}, {"fullName", "Rami Haddad"}};
        signIn(user(std::move(rights), std::move(extra)));
        await(SessionStore::token());
        setPin(true);
    }
    if (row && row->arrange)
        row->arrange(service);
    useLanguage(GetParam().second);
    Navigator* nav = startApplication(QSize(1280, 720));
    ASSERT_TRUE(nav);
    QPointer<QWidget> shown;
    if (row && !form.open) {
        QPointer<QWidget> screen = open(row->route, row->arguments);
        ASSERT_TRUE(screen) << "the route opened";
        shown = row->pushPage ? row->pushPage(screen, nav) : screen.data();
        settle(nav->currentPage());
    } else {
        shown = form.open(root.get(), [this](const QString& route) { return open(route); }, service);
    }
    ASSERT_TRUE(shown) << "opened";
    drainEvents();
    root->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == root.get(); }));
    walkRound(form, row, shown, GetParam().second, QLatin1String(GetParam().second));
    // Again in the other language: what the switch draws anew is walked the same way.
    if (HasFatalFailure())
        return;
    const char* other = QLatin1String(GetParam().second) == QLatin1String("ar") ? "en" : "ar";
    ASSERT_TRUE(switchLanguage(other));
    ASSERT_TRUE(shown) << "the form stays open across the switch";
    walkRound(form, row, shown, other, QLatin1String(GetParam().second) + QStringLiteral("_then_") + QLatin1String(other));
}

QList<std::pair<int, const char*>> cases()
{
    QList<std::pair<int, const char*>> all;
    for (int i = 0; i < forms().size(); ++i)
        for (const char* language : {"ar", "en"})
            all.append({i, language});
    return all;
}

INSTANTIATE_TEST_SUITE_P(Forms, TabOrder, ::testing::ValuesIn(cases()), [](const auto& info) {
    QString name = QLatin1String(forms()[info.param.first].name);
    name.replace(QLatin1Char(' '), QLatin1Char('_')).replace(QLatin1Char('-'), QLatin1Char('_'));
    return (name + QLatin1Char('_') + QLatin1String(info.param.second)).toStdString();
});

} // namespace
} // namespace pelvora::test

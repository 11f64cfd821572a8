// The keyboard alone through the forms, in the program as it is composed and in both languages: Tab
// walks every control of the form in reading order (line by line from the top, each line from the
// start side), only what is shown, around from the last back to the first without leaving the form
// for the side menu; Shift+Tab walks the same way back.
#include "app/core/alert_host.h"
#include "app/signin/login_screen.h"
#include "app/store/backoffice/store_management_screen.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/wallet/quick_transfer_screen.h"

#include "shell/composed_app.h"
#include "support/cut_texts.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QDialog>
#include <QLineEdit>
#include <QScrollArea>
#include <QTest>

#include <algorithm>
#include <functional>

namespace pelvora::test {
namespace {

struct Form {
    const char* name;
    bool signedIn;
    // Opens the form from the started program; returns it (null: failed).
    std::function<QWidget*(AppRoot* root, std::function<QWidget*(const QString& route)> openRoute, FakeService& service)> open;
    // Object names of controls in the order they must come (each a stop or holding one).
    QStringList inOrder;
    // The control that must be the last stop before Tab comes round again.
    QString last = {};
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

class TabOrder : public ComposedScreensTest, public ::testing::WithParamInterface<std::pair<int, const char*>> {
protected:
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
    };
    return all;
}

TEST_P(TabOrder, TabWalksTheFormInReadingOrderAndShiftTabWalksItBack)
{
    const Form& form = forms()[GetParam().first];
    onboardingSeen();
    service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", {{"unreadCount", 0}}}}));
    if (form.signedIn) {
        signIn(user(broadRights(), Json{{"role", "merchant"}, {"fullName", "Rami Haddad"}}));
        await(SessionStore::token());
        setPin(true);
    }
    useLanguage(GetParam().second);
    ASSERT_TRUE(startApplication(QSize(1280, 720)));
    QPointer<QWidget> shown = form.open(root.get(), [this](const QString& route) { return open(route); }, service);
    ASSERT_TRUE(shown) << "opened";
    drainEvents();
    root->activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::activeWindow() == root.get(); }));
    // From the form's first field.
    QWidget* first = shown->findChild<QWidget*>(form.inOrder.first());
    ASSERT_TRUE(first);
    if (auto* line = first->findChild<QLineEdit*>(); line && !qobject_cast<QLineEdit*>(first))
        first = line;
    first->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == first; }));

    // Around once, and a few more to see it come round.
    const QList<QPointer<QWidget>> forward = walk(Qt::Key_Tab, Qt::NoModifier, 60);
    QList<QWidget*> ring{first};
    for (const QPointer<QWidget>& met : forward) {
        ASSERT_TRUE(met) << "Tab left the keyboard nowhere after " << nameOf(ring.last()).toStdString();
        if (met == first)
            break;
        ring.append(met);
    }
    ASSERT_LT(ring.size(), forward.size()) << "Tab came round to the first field";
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
    for (QWidget* stop : ring) {
        EXPECT_TRUE(stop->isVisible()) << nameOf(stop).toStdString() << " is shown";
        EXPECT_TRUE(shown->isAncestorOf(stop)) << nameOf(stop).toStdString() << " is in the form";
    }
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
    saveScreenshot(root.get(), QStringLiteral("tab_order_%1_%2").arg(QString::fromLatin1(form.name).replace(QLatin1Char(' '), QLatin1Char('_'))).arg(QLatin1String(GetParam().second)));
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

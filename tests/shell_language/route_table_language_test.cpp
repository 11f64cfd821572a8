#include "shell/composed_app.h"
#include "shell_language/route_rows.h"

#include "support/held_answer.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTest>
#include <QTextEdit>

#include <chrono>

namespace pelvora::test {

namespace {

// Every row of the features' files, then a plain row for each route that none of them names.
QList<RouteRow> allRows()
{
    QList<RouteRow> rows = routeRows();
    QSet<QString> named;
    for (const RouteRow& row : rows)
        named.insert(row.route);
    for (const RouteDefinition& route : RouteTable::routes())
        if (!named.contains(route.name) && route.name != RouteTable::appShellRoute)
            rows.append(RouteRow{route.name, route.name});
    for (RouteRow& row : rows)
        if (row.name.isEmpty())
            row.name = row.route;
    return rows;
}

std::string caseName(const ::testing::TestParamInfo<RouteRow>& info)
{
    QString name = info.param.name;
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9]+")), QStringLiteral("_"));
    name.remove(QRegularExpression(QStringLiteral("^_+|_+$")));
    return QStringLiteral("%1_%2").arg(info.index).arg(name.isEmpty() ? QStringLiteral("root") : name).toStdString();
}

// The field a row types into: by name (the field, or the one inside a holder of that name), else the
// first shown editable line or text box of the page.
QWidget* fieldOf(QWidget* page, const QString& name)
{
    const auto editable = [](QWidget* widget) {
        if (!widget || !widget->isVisible() || !widget->isEnabled())
            return false;
        if (auto* line = qobject_cast<QLineEdit*>(widget))
            return !line->isReadOnly();
        if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
            return !box->isReadOnly();
        if (auto* box = qobject_cast<QTextEdit*>(widget))
            return !box->isReadOnly();
        return false;
    };
    if (!name.isEmpty()) {
        QWidget* named = page->findChild<QWidget*>(name);
        if (editable(named))
            return named;
        if (!named)
            return nullptr;
        for (QWidget* inside : named->findChildren<QWidget*>())
            if (editable(inside))
                return inside;
        return nullptr;
    }
    for (QWidget* widget : page->findChildren<QWidget*>())
        if (editable(widget))
            return widget;
    return nullptr;
}

QString textOf(const QWidget* field)
{
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->text();
    if (auto* box = qobject_cast<const QPlainTextEdit*>(field))
        return box->toPlainText();
    if (auto* box = qobject_cast<const QTextEdit*>(field))
        return box->toPlainText();
    return {};
}

int cursorOf(const QWidget* field)
{
    if (auto* line = qobject_cast<const QLineEdit*>(field))
        return line->cursorPosition();
    if (auto* box = qobject_cast<const QPlainTextEdit*>(field))
        return box->textCursor().position();
    if (auto* box = qobject_cast<const QTextEdit*>(field))
        return box->textCursor().position();
    return -1;
}

QStringList requestLines(const QList<FakeRequest>& requests)
{
    QStringList lines;
    for (const FakeRequest& request : requests)
        // A report says what it reports.
        lines.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path
                     + (request.path.endsWith(QLatin1String("/report-crash")) ? QLatin1Char(' ') + QString::fromUtf8(request.body.left(400)) : QString()));
    return lines;
}

} // namespace

// Failures name the row, not its bytes.
namespace {

class RouteTableLanguage : public ComposedAppTest, public ::testing::WithParamInterface<RouteRow> {
protected:
    // Signs in as the row's user, starts the program in Arabic and stops the clock.
    Navigator* startAs(const RouteRow& row)
    {
        onboardingSeen();
        Json permissions = row.permissions.empty() ? broadRights() : row.permissions;
        Json extra = row.userExtra.empty() ? Json{{"role", "admin"}, {"fullName", "Rami Haddad"}} : row.userExtra;
        signIn(user(std::move(permissions), std::move(extra)));
        await(SessionStore::token());
        setPin(true);
        // The bell's count, as the service gives it (a page drawn anew has a new bell, which reads the
        // count kept from the last answer).
        service.on("GET", QStringLiteral("/notifications/summary"), FakeResponse::json(Json{{"summary", Json{{"unreadCount", 0}}}}));
        if (row.arrange)
            row.arrange(service);
        useLanguage("ar");
        Navigator* nav = startApplication();
        // From here time stands still: what refreshes itself after a while (the side menu's user) does
        // not run in the middle of the switches.
        Clock::set(Clock::now());
        return nav;
    }

    // Opens the row's route with its loads failing as `failLoads` makes them fail, and switches the
    // language both ways.
    void walkFailedLoads(const std::function<void(FakeService&)>& failLoads);

    // The page shown reads only the new language once what the switch queued has run: none of its
    // texts, tooltips or field hints is still the old language's value of a key.
    static void expectNoLeftovers(const QPointer<QWidget>& page, bool nowEnglish)
    {
        using namespace std::chrono_literals;
        QStringList left;
        EXPECT_TRUE(waitUntil([&] { return !page || (left = oldLanguageLeftovers(page, nowEnglish)).isEmpty(); }, 5s))
            << "still in the old language: " << left.join(QStringLiteral(" | ")).toStdString();
    }
};

// In English the page shows no Arabic letters but in `kept`.
void expectOnlyKeptArabic(const QPointer<QWidget>& page, const QStringList& kept)
{
    using namespace std::chrono_literals;
    QStringList arabic;
    EXPECT_TRUE(waitUntil([&] {
        if (!page)
            return true;
        arabic = withArabicLetters(shownTexts(page));
        arabic.removeIf([&](const QString& text) { return kept.contains(text); });
        return arabic.isEmpty();
    }, 5s)) << "Arabic in English: " << arabic.join(QStringLiteral(" | ")).toStdString();
}

// Each route in the composed program: the screen and the page it pushed stay the same objects
// through a change of language both ways, with what was typed, its cursor and the keyboard; nothing
// is asked of the service because of the switch; an action started before the switches is sent once
// and its result is shown in the language of the end.
TEST_P(RouteTableLanguage, KeepsTheScreenAndItsWorkThroughALanguageChange)
{
    using namespace std::chrono_literals;
    const RouteRow& row = GetParam();
    Navigator* nav = startAs(row);
    ASSERT_TRUE(nav);

    QPointer<QWidget> screen = open(row.route, row.arguments);
    if (!screen) {
        if (!routeRows().isEmpty() && std::any_of(routeRows().begin(), routeRows().end(), [&](const RouteRow& r) { return r.name == row.name; }))
            FAIL() << "the screen of " << row.route.toStdString() << " did not open";
        GTEST_SKIP() << "not opened by this user without arguments";
    }
    QPointer<QWidget> page = screen;
    if (row.pushPage) {
        page = row.pushPage(screen, nav);
        ASSERT_TRUE(page) << "the page the screen pushes did not open";
    }
    QPointer<QWidget> shownPage = nav->currentPage();
    drainEvents();
    ASSERT_TRUE(screen && page) << "the screen was replaced while it opened (page " << (shownPage ? "kept" : "gone")
                                << ", route now " << nav->currentRouteName().toStdString() << ")";

    QPointer<QWidget> field = row.typeNothing ? nullptr : fieldOf(page, row.field);
    if (!row.field.isEmpty() && !row.typeNothing) {
        ASSERT_TRUE(field) << "the field " << row.field.toStdString() << " is not shown";
    }
    QString typed;
    int cursor = -1;
    if (field) {
        QTest::mouseClick(field, Qt::LeftButton);
        field->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(field, QStringLiteral("4521"));
        typed = textOf(field);
        cursor = cursorOf(field);
    }

    std::unique_ptr<HeldAnswer> held;
    if (row.action) {
        held = std::make_unique<HeldAnswer>(row.action->answer);
        service.on(row.action->method, row.action->path, held->handler());
        row.action->start(page);
        ASSERT_TRUE(waitUntil([&] { return held->arrived(); })) << "the action's request was not sent";
    }

    service.clear();
    for (const char* to : {"en", "ar", "en"}) {
        SCOPED_TRACE(to);
        ASSERT_TRUE(switchLanguage(to));
        if (!arabicInBothLanguages(row.route))
            expectNoLeftovers(shownPage, QLatin1String(to) == QLatin1String("en"));
        if (row.arabicInEnglish && QLatin1String(to) == QLatin1String("en"))
            expectOnlyKeptArabic(shownPage, *row.arabicInEnglish);
        ASSERT_TRUE(screen) << "the screen was deleted by the change of language";
        ASSERT_TRUE(page) << "the pushed page was deleted by the change of language";
        EXPECT_EQ(nav->currentPage(), shownPage.data()) << "the page shown is the one shown before";
        if (!row.pushPage) {
            EXPECT_EQ(screenOf(nav->currentPage()), screen.data()) << "the same screen";
        }
        if (field) {
            ASSERT_TRUE(field) << "the field typed into was replaced";
            EXPECT_EQ(textOf(field), typed);
            EXPECT_EQ(cursorOf(field), cursor);
            // Starting the action pressed something else, which took the keyboard.
            if (!row.action) {
                EXPECT_TRUE(field->hasFocus()) << "the keyboard stays in the field";
            }
        }
    }
    // The report of a failed answer to the opening's loads may be posted late, while the switches
    // run; it tells of a request made before them (one made because of them is listed itself). A
    // load the fake has no answer for is told to the user, and reported as such, naming its request.
    QList<FakeRequest> duringSwitch = service.requests();
    const auto madeDuringSwitch = [&](const QByteArray& body) {
        for (const FakeRequest& request : duringSwitch)
            if (body.contains("No fake answer for " + request.method + " /api" + request.path.toUtf8() + '"'))
                return true;
        return false;
    };
    duringSwitch.removeIf([&](const FakeRequest& request) {
        if (request.path != QLatin1String("/app/report-crash"))
            return false;
        if (request.body.contains("client_api_failure"))
            return true;
        return request.body.contains("\"errorKind\":\"client_visible_error\"") && request.body.contains("No fake answer for ")
               && !madeDuringSwitch(request.body);
    });
    EXPECT_TRUE(duringSwitch.isEmpty()) << "asked because of the switch: "
                                        << requestLines(duringSwitch).join(QStringLiteral(", ")).toStdString();

    if (row.action) {
        ASSERT_TRUE(held->deliver(row.action->path));
        if (row.action->finish)
            row.action->finish(page);
        EXPECT_EQ(service.requestsTo(row.action->method, row.action->path).size(), 0)
            << "sent again after the switch";
        ASSERT_TRUE(screen);
        // A form that closes once its request is answered tells its result on the screen under it.
        EXPECT_TRUE(waitUntil([&] { return row.action->resultShown(page ? page.data() : screen.data(), true); }, 10s))
            << "the result is shown in English";
    }
    useLanguage("ar");
}

// Each route with its loads failing once the program has started, the two ways a load fails: the
// service cannot be reached, or it answers 500 with nothing to say (an error with no words of its
// own, worded by the program). What the screen shows then, its errors included, reads in the
// language of each switch.
TEST_P(RouteTableLanguage, ShowsARefusedLoadInTheNewLanguage)
{
    walkFailedLoads([](FakeService& service) { service.refuseConnections(); });
}

TEST_P(RouteTableLanguage, ShowsAWordlessServerErrorInTheNewLanguage)
{
    walkFailedLoads([](FakeService& service) { service.answerEverything(FakeResponse::empty(500)); });
}

void RouteTableLanguage::walkFailedLoads(const std::function<void(FakeService&)>& failLoads)
{
    const RouteRow& row = GetParam();
    if (arabicInBothLanguages(row.route))
        GTEST_SKIP() << "the screen is Arabic in both languages";
    const QList<RouteRow> rows = allRows();
    const auto first = std::find_if(rows.begin(), rows.end(), [&](const RouteRow& r) { return r.route == row.route; });
    if (first != rows.end() && first->name != row.name)
        GTEST_SKIP() << "the route is walked by its first row";
    RouteRow plain{row.name, row.route, row.arguments, row.permissions, row.userExtra};
    Navigator* nav = startAs(plain);
    ASSERT_TRUE(nav);
    failLoads(service);
    QPointer<QWidget> screen = open(row.route, row.arguments);
    if (!screen)
        GTEST_SKIP() << "not opened by this user with its loads failing";
    // The loads have failed: nothing is waiting on the service any more.
    drainEvents();
    QPointer<QWidget> shownPage = nav->currentPage();
    for (const char* to : {"en", "ar"}) {
        SCOPED_TRACE(to);
        ASSERT_TRUE(switchLanguage(to));
        ASSERT_TRUE(shownPage) << "the page was deleted by the change of language";
        expectNoLeftovers(shownPage, QLatin1String(to) == QLatin1String("en"));
    }
    useLanguage("ar");
}

INSTANTIATE_TEST_SUITE_P(Routes, RouteTableLanguage, ::testing::ValuesIn(allRows()), caseName);

} // namespace
} // namespace pelvora::test

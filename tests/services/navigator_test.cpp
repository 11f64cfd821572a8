/*
 * Exercises the Navigator as a stack of named pages: pushing, popping, replacing, clearing and
 * unwinding, along with the routeChanged signal and the reading of route arguments. The fixture's
 * factory turns a name into a QLabel page, and refuses one name so that failed navigation can be
 * tested. Tests compare the list of route names after each step. Removed pages go through deferred
 * deletion, so a test must flush those deletes before it checks that a page is gone.
 */
#include "app/services/navigator.h"

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QSignalSpy>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

class NavigatorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        navigator.setRouteFactory([this](const QString& name, const QVariantMap& arguments) -> QWidget* {
            // A null page is how the factory refuses a route; every push variant is then expected
            // to return false and leave the stack alone.
            if (name == QLatin1String("/missing"))
                return nullptr;
            built.append(name);
            auto* page = new QLabel(name);
            // Keeps what the factory was given on the page itself, so a test can compare it with
            // what the navigator reports through currentArguments().
            page->setProperty("arguments", arguments);
            return page;
        });
    }

    // No event loop runs in these tests, so nothing else would carry out the pending deleteLater()
    // calls. The null receiver means the objects of this thread, whichever they are.
    static void flushDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    Navigator navigator;
    QStringList built;
};

TEST_F(NavigatorTest, PushPopAndTheCurrentRoute)
{
    QSignalSpy changes(&navigator, &Navigator::routeChanged);
    EXPECT_EQ(navigator.currentRouteName(), QString());
    EXPECT_FALSE(navigator.pop());

    ASSERT_TRUE(navigator.push(QStringLiteral("/home")));
    ASSERT_TRUE(navigator.push(QStringLiteral("/contact-us"), {{QStringLiteral("x"), 1}}));
    EXPECT_EQ(navigator.routeNames(), QStringList({QStringLiteral("/home"), QStringLiteral("/contact-us")}));
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/contact-us"));
    EXPECT_EQ(navigator.currentArguments().value(QStringLiteral("x")).toInt(), 1);
    EXPECT_EQ(navigator.currentPage()->property("arguments").toMap().value(QStringLiteral("x")).toInt(), 1);

    // QPointer becomes null when the widget is destroyed, which makes the deletion visible without
    // touching a dangling pointer.
    QPointer<QWidget> top = navigator.currentPage();
    // A widget nested in a page belongs to that page's route, while the navigator itself lies in
    // none and gives nullopt.
    auto* inside = new QWidget(top);
    EXPECT_EQ(navigator.routeNameOf(inside), QStringLiteral("/contact-us"));
    EXPECT_EQ(navigator.routeNameOf(&navigator), std::nullopt);

    EXPECT_TRUE(navigator.pop());
    flushDeletes();
    EXPECT_TRUE(top.isNull()) << "a popped page is deleted";
    EXPECT_EQ(navigator.currentRouteName(), QStringLiteral("/home"));
    EXPECT_FALSE(navigator.pop()) << "the last route stays";
    EXPECT_EQ(navigator.depth(), 1);

    // Two pushes and one successful pop make three signals; the two refused pops add none. Each
    // signal carries the new name first and then the previous one, which is empty for the first
    // route.
    ASSERT_EQ(changes.count(), 3);
    EXPECT_EQ(changes.at(0), QVariantList({QStringLiteral("/home"), QString()}));
    EXPECT_EQ(changes.at(1), QVariantList({QStringLiteral("/contact-us"), QStringLiteral("/home")}));
    EXPECT_EQ(changes.at(2), QVariantList({QStringLiteral("/home"), QStringLiteral("/contact-us")}));
}

TEST_F(NavigatorTest, ReplacementAndClearingTheStack)
{
    navigator.push(QStringLiteral("/home"));
    navigator.push(QStringLiteral("/a"));
    navigator.push(QStringLiteral("/b"));
    QPointer<QWidget> b = navigator.currentPage();

    ASSERT_TRUE(navigator.pushReplacement(QStringLiteral("/c")));
    EXPECT_EQ(navigator.routeNames(), QStringList({QStringLiteral("/home"), QStringLiteral("/a"), QStringLiteral("/c")}));
    flushDeletes();
    EXPECT_TRUE(b.isNull());

    // The predicate names the route to keep. From "/home", "/a", "/c" the top two are removed,
    // "/home" matches and stays, and "/d" goes on top of it.
    ASSERT_TRUE(navigator.pushNamedAndRemoveUntil(QStringLiteral("/d"), {}, [](const QString& name) {
        return name == QLatin1String("/home");
    }));
    EXPECT_EQ(navigator.routeNames(), QStringList({QStringLiteral("/home"), QStringLiteral("/d")}));

    // Without a predicate nothing is kept, so the new route becomes the whole stack.
    ASSERT_TRUE(navigator.pushNamedAndRemoveUntil(QStringLiteral("/login")));
    EXPECT_EQ(navigator.routeNames(), QStringList({QStringLiteral("/login")}));
    EXPECT_EQ(navigator.currentPage()->parentWidget(), &navigator);
    flushDeletes();
    // Counts the page labels still owned by the navigator. It has to follow the flush, since a
    // page waiting for deletion could still be among the children.
    EXPECT_EQ(navigator.findChildren<QLabel*>().size(), 1) << "removed pages are gone";
}

TEST_F(NavigatorTest, UnknownRoutesChangeNothing)
{
    navigator.push(QStringLiteral("/home"));
    navigator.push(QStringLiteral("/a"));
    // Created after the two good pushes, so a count above zero could only come from the refused
    // calls.
    QSignalSpy changes(&navigator, &Navigator::routeChanged);
    EXPECT_FALSE(navigator.push(QStringLiteral("/missing")));
    EXPECT_FALSE(navigator.pushReplacement(QStringLiteral("/missing")));
    EXPECT_FALSE(navigator.pushNamedAndRemoveUntil(QStringLiteral("/missing")));
    EXPECT_EQ(navigator.routeNames(), QStringList({QStringLiteral("/home"), QStringLiteral("/a")}));
    EXPECT_EQ(changes.count(), 0);

    Navigator bare;
    EXPECT_FALSE(bare.push(QStringLiteral("/home"))) << "no route table yet";
}

TEST_F(NavigatorTest, PopUntilStopsAtTheNamedRoute)
{
    for (const char* name : {"/home", "/a", "/b", "/c"})
        navigator.push(QString::fromLatin1(name));
    // Removes "/c" and "/b" and leaves the named route itself in place.
    navigator.popUntil(QStringLiteral("/a"));
    EXPECT_EQ(navigator.routeNames(), QStringList({QStringLiteral("/home"), QStringLiteral("/a")}));
    // With no match the unwinding ends at the first route, so the stack does not become empty.
    navigator.popUntil(QStringLiteral("/nowhere"));
    EXPECT_EQ(navigator.routeNames(), QStringList({QStringLiteral("/home")}));
}

// A flag is true only for a real boolean: the text "true" and the number 1 both count as false.
// Texts are more lenient, as 7 becomes "7", but a null value and a missing key both give nullopt.
TEST(RouteArguments, FlagsAndTexts)
{
    const QVariantMap arguments{{QStringLiteral("on"), true},         {QStringLiteral("text"), QStringLiteral("true")},
                                {QStringLiteral("one"), 1},           {QStringLiteral("seven"), 7},
                                {QStringLiteral("name"), QStringLiteral("x")}, {QStringLiteral("none"), QVariant()}};
    EXPECT_TRUE(route_args::flag(arguments, QStringLiteral("on")));
    EXPECT_FALSE(route_args::flag(arguments, QStringLiteral("text")));
    EXPECT_FALSE(route_args::flag(arguments, QStringLiteral("one")));
    EXPECT_FALSE(route_args::flag(arguments, QStringLiteral("missing")));
    EXPECT_EQ(route_args::text(arguments, QStringLiteral("seven")), QStringLiteral("7"));
    EXPECT_EQ(route_args::text(arguments, QStringLiteral("name")), QStringLiteral("x"));
    EXPECT_EQ(route_args::text(arguments, QStringLiteral("none")), std::nullopt);
    EXPECT_EQ(route_args::text(arguments, QStringLiteral("missing")), std::nullopt);
}

} // namespace
} // namespace pelvora

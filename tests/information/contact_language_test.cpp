// The contact screen in the composed program follows a change of language in place: its own texts
// (and the built-in address put in where the service gave none) follow, the title the service gave
// stays as it came, the reading place stays and nothing is fetched again.

#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/information/contact_us_screen.h"
#include "app/services/contact_info_service.h"
#include "app/core/widgets/page_scaffold.h"

#include "shell/composed_app.h"

#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

using test::tableText;

class ContactLanguageTest : public test::ComposedAppTest {
protected:
    // The contact service keeps static state that outlives a test, so it is reset before the body
    // and again after it. Without this, a contact left by another test could take the place of the
    // answer registered here.
    void SetUp() override
    {
        ComposedAppTest::SetUp();
        ContactInfoService::resetForTesting();
    }
    void TearDown() override
    {
        ComposedAppTest::TearDown();
        ContactInfoService::resetForTesting();
    }
};

TEST_F(ContactLanguageTest, TheContactFollowsTheLanguageInPlace)
{
    onboardingSeen();
    // The service gives a title of its own and no address.
    service.on("GET", QStringLiteral("/app/contact-info"),
               FakeResponse::json(Json{{"contact", {{"title", "Pelvora Help Desk"}, {"supportWhatsapp", "+970 59 912 3456"}}}}));
    signIn(user(Json{{"canViewContact", true}}));
    test::await(SessionStore::token());
    setPin(true);
    // At only 420 pixels high the page overflows, which gives the scroll position of 40 used below
    // room to exist.
    ASSERT_TRUE(startApplication(QSize(1280, 420)));
    // The QPointer turns null if a language change destroys the screen, so the loop can detect a
    // rebuilt screen instead of reading a dead one.
    QPointer<ContactUsScreen> screen = open<ContactUsScreen>(QStringLiteral("/contact-us"));
    ASSERT_TRUE(screen);
    ASSERT_TRUE(waitUntil([&] { return screen && !screen->isLoading(); }));
    auto* scroll = screen->findChild<QScrollArea*>();
    ASSERT_TRUE(scroll);
    ASSERT_TRUE(waitUntil([&] { return scroll->verticalScrollBar()->maximum() >= 40; })) << "taller than the window";
    scroll->verticalScrollBar()->setValue(40);
    // Counted once loading has ended, so the comparison at the end covers only requests caused by
    // the language changes.
    const qsizetype fetched = service.requestsTo("GET", QStringLiteral("/app/contact-info")).size();
    // Finds the address by its kind, since label texts change with the language. Isolates are
    // stripped so that the value compares equal to the plain table text; without an address item
    // the result is empty.
    const auto address = [&screen]() -> QString {
        for (QWidget* item : screen->findChildren<QWidget*>(QStringLiteral("contactItem")))
            if (item->property("kind").toInt() == int(ContactUsController::Kind::address))
                return stripIsolates(item->findChild<QLabel*>(QStringLiteral("itemValue"))->text());
        return {};
    };
    ASSERT_EQ(address(), tableText(false, "services_contact_info_service.002"));

    // The check above found the Arabic address, so going to English first makes both steps real
    // changes.
    for (const char* to : {"en", "ar"}) {
        SCOPED_TRACE(to);
        const bool english = QLatin1String(to) == QLatin1String("en");
        ASSERT_TRUE(switchLanguage(to));
        // Declared outside the wait so that a timeout can print the texts still in the old
        // language.
        QStringList left;
        EXPECT_TRUE(waitUntil([&] { return screen && (left = test::oldLanguageTexts(screen, english)).isEmpty(); }))
            << left.join(QStringLiteral(" | ")).toStdString();
        ASSERT_TRUE(screen) << "the same screen";
        EXPECT_EQ(screenOf(navigator()->currentPage()), screen.data());
        EXPECT_EQ(screen->findChild<PageScaffold*>(QStringLiteral("contactPage"))->title(), QStringLiteral("Pelvora Help Desk"))
            << "the service's title as it came";
        EXPECT_EQ(address(), tableText(english, "services_contact_info_service.002")) << "the built-in address follows";
        // Comparing with the pointer taken before the change must come before its scroll bar is
        // read again.
        ASSERT_EQ(screen->findChild<QScrollArea*>(), scroll) << "the same page";
        EXPECT_EQ(scroll->verticalScrollBar()->value(), 40) << "the reading place";
    }
    EXPECT_EQ(service.requestsTo("GET", QStringLiteral("/app/contact-info")).size(), fetched) << "nothing fetched again";
}

} // namespace
} // namespace pelvora

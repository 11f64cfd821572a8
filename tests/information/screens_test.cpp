/*
 * Drives the contact, usage policy and onboarding screens and the support card as real widgets,
 * against a fake HTTP service shared by a suite and platform fakes installed anew for each test. A
 * test typically registers its answers, opens a screen in a chosen language and size, then acts
 * through clicks or the controller. Work such as requests, link opening and finishing is
 * asynchronous, so results are waited for before labels, opened links, snacks and requests are
 * checked. Opening a screen destroys the window opened before it, so pointers to earlier screens
 * must not be used afterwards. The last test saves pictures of the screens' states.
 */
#include "app/api/http_client.h"
#include "app/core/alert_host.h"
#include "app/core/app_localizer.h"
#include "app/base/clock.h"
#include "app/services/client_error_report_service.h"
#include "app/services/contact_info_service.h"
#include "app/core/foundation_testing.h"
#include "app/information/contact_us_screen.h"
#include "app/information/onboarding_screen.h"
#include "app/information/usage_policy_screen.h"
#include "app/core/widgets/app_icons.h"
#include "app/core/widgets/page_loading.h"
#include "app/core/widgets/page_scaffold.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/core/widgets/pelvera_card.h"
#include "app/core/widgets/support_contact_card.h"
#include "app/services/error_hooks.h"

#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/held_answer.h"
#include "support/screenshot.h"
#include "support/wait.h"

#include <QCoro/QCoroTimer>
#include <QLabel>
#include <QPushButton>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace pelvora {
namespace {

using test::FakeResponse;

// Expected texts come from the same tables by key, in a fixed language that doesn't depend on the
// window under test.
QString english(const char* key) { return AppLocalizer(QLocale(QLocale::English)).tr(QString::fromLatin1(key)); }
QString arabic(const char* key) { return AppLocalizer(QLocale(QLocale::Arabic)).tr(QString::fromLatin1(key)); }

class ScreenTest : public ::testing::Test {
protected:
    // One server serves all tests of a suite. The onboarding suite inherits these functions, so it
    // gets a server of its own; the pointer is null between suites.
    static void SetUpTestSuite()
    {
        server = new test::FakeService();
        server->start();
    }
    static void TearDownTestSuite()
    {
        delete server;
        server = nullptr;
    }

    // Puts the process-wide state into a known condition before each test. The API address must
    // point at the fake server before a screen is opened, because screens fetch by themselves.
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        testonly::resetAppLocaleService();
        testonly::setApiBaseUrl(server->baseUrl().toString());
        ContactInfoService::resetForTesting();
        AlertHost::resetForTesting();
        // A failure a test repeated within seconds meets is reported again.
        ClientErrorReportService::resetForTesting();
        server->clear();
        // Registered after the clear, so each test starts with an answer for crash reports. A
        // failing screen sends one in the background.
        server->on("POST", "/app/report-crash", FakeResponse::json(Json::object()));
        // The hook captures this fixture and collects every snack it is given, which lets tests
        // check both their order and their absence. It has to be removed before the fixture goes.
        AlertHost::setTestHook({{}, [this](const AlertHost::SnackRecord& snack) { snacks.append(snack); }});
    }

    // The order matters: the window goes while the fake service is still the API address, and
    // draining then lets queued work finish before the shared state is reset. The clock is reset
    // because the picture test freezes it.
    void TearDown() override
    {
        AlertHost::clearTestHook();
        window.reset();
        test::drainEvents();
        ContactInfoService::resetForTesting();
        Clock::reset();
        testonly::setApiBaseUrl(QString());
    }

    // A window in the given language holding one screen.
    template <typename Screen, typename... Args>
    Screen* open(const QString& language, QSize size, Args&&... args)
    {
        // Replacing the window deletes the previous one with its screen. The language is set
        // before the screen is built, so its constructor already sees the right locale and
        // direction.
        window = std::make_unique<QWidget>();
        test::setInterfaceLanguage(window.get(), language);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        // The window is passed last as the parent and owns the screen, so callers must not delete
        // the returned pointer.
        auto* screen = new Screen(std::forward<Args>(args)..., window.get());
        layout->addWidget(screen);
        window->resize(size);
        window->show();
        return screen;
    }

    // Collects the texts of all descendants of type T with this object name, in the order
    // findChildren returns them. Callers compare the whole list, so a missing, extra or reordered
    // item fails.
    template <typename T>
    static QStringList texts(QWidget* root, const QString& name)
    {
        QStringList result;
        for (auto* label : root->findChildren<T*>(name))
            result.append(label->text());
        return result;
    }

    // Static because the suite's set-up creates it before any fixture object exists.
    static inline test::FakeService* server = nullptr;
    test::FakePlatform fakes;
    std::unique_ptr<QWidget> window;
    QList<AlertHost::SnackRecord> snacks;
};

// ---- Contact ----

TEST_F(ScreenTest, ContactItemsValuesAndLinks)
{
    const AppLocalizer en(QLocale(QLocale::English));
    struct Case {
        QString whatsapp;
        QString value;
        std::optional<QUrl> link;
    };
    // The first number loses its spaces and hyphen, and its link also drops the plus sign. The
    // second gains a plus in the value while its leading zero stays in the link. Text without
    // digits is only trimmed and gets no link.
    for (const Case& c : {Case{"+970 59 912-3456", "+970599123456", QUrl("https://wa.me/970599123456")},
                          Case{"0599123456", "+0599123456", QUrl("https://wa.me/0599123456")},
                          Case{"  ask at the desk ", "ask at the desk", std::nullopt}}) {
        SCOPED_TRACE(c.whatsapp.toStdString());
        const auto items = ContactUsController::items({{"supportWhatsapp", c.whatsapp}, {"supportEmail", "a@b.co"}}, en);
        // Three items come out although the input names only two: the address item is made even
        // when the service gives no address.
        ASSERT_EQ(items.size(), 3);
        EXPECT_EQ(items[0].label, "Direct contact & WhatsApp");
        EXPECT_EQ(items[0].value, c.value);
        EXPECT_EQ(items[0].link, c.link);
        EXPECT_EQ(items[1].label, "Official email");
        EXPECT_EQ(items[1].link, QUrl("mailto:a@b.co"));
        EXPECT_EQ(items[2].label, "Head office");
        EXPECT_EQ(items[2].link, std::nullopt) << "the address opens nothing";
    }
}

TEST_F(ScreenTest, ContactScreenFetchesAnewAndOpensLinks)
{
    // A cached copy exists; the screen still asks.
    server->on("GET", "/app/contact-info",
               FakeResponse::json({{"contact", {{"title", "Support"}, {"supportWhatsapp", "+970 59 912 3456"}}}}));
    // This first request fills the cache, so the count of two further down shows that the screen
    // asked the service again.
    test::await(ContactInfoService::getContactInfo());
    // The answer is held back until released, which keeps the loading state open for as long as
    // the checks need. Its title differs from the cached one, so the title shown later tells which
    // copy was used.
    test::HeldAnswer answer(
        FakeResponse::json({{"contact", {{"title", "Pelvora help"}, {"supportWhatsapp", "+970 59 912 3456"}}}}));
    server->on("GET", "/app/contact-info", answer.handler());
    auto* screen = open<ContactUsScreen>("en", QSize(1000, 800));
    ASSERT_TRUE(test::waitUntil([&] { return answer.arrived(); }));
    // Pending events run first, so a screen that showed the cached copy early would be caught by
    // the loading check.
    test::drainEvents();
    EXPECT_TRUE(screen->isLoading());
    EXPECT_NE(screen->findChild<PelveraPageLoadingScaffold*>(), nullptr);
    answer.release();
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(server->requestsTo("GET", "/app/contact-info").size(), 2);
    test::drainEvents();
    auto* page = screen->findChild<PageScaffold*>("contactPage");
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->title(), "Pelvora help");
    // The answer gave neither email nor address, so both come from the built-in contact; the phone
    // number is shown without its spaces.
    EXPECT_EQ(texts<QLabel>(screen, "itemValue"),
              QStringList({"+970599123456", ContactInfoService::builtInSupportEmail(),
                           ContactInfoService::fallbackContact().value("address")}));

    auto items = screen->findChildren<PelveraCard*>("contactItem");
    ASSERT_EQ(items.size(), 3);
    // The address is clicked before the phone number on purpose. Had it opened anything, the
    // comparison with a list of exactly one link would fail.
    QTest::mouseClick(items[2], Qt::LeftButton);
    QTest::mouseClick(items[0], Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !fakes.urlLauncher->opened.isEmpty(); }));
    EXPECT_EQ(fakes.urlLauncher->opened, QList<QUrl>({QUrl("https://wa.me/970599123456")}));
    EXPECT_TRUE(snacks.isEmpty());

    // The launcher now reports failure but still records the link, so both the attempt and the
    // error snack can be checked.
    fakes.urlLauncher->answer = false;
    QTest::mouseClick(items[1], Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(fakes.urlLauncher->opened.last().scheme(), "mailto");
    EXPECT_EQ(snacks[0].type, AppAlertType::error);
    EXPECT_EQ(snacks[0].text, "تعذر فتح وسيلة التواصل الآن.");
}

TEST_F(ScreenTest, ContactScreenWithoutTheServiceShowsTheBuiltInContact)
{
    // A 503 must end loading like a good answer does, with the built-in contact in place of the
    // service's.
    server->on("GET", "/app/contact-info", FakeResponse::json({{"message", "down"}}, 503));
    auto* screen = open<ContactUsScreen>("ar", QSize(600, 800));
    ASSERT_TRUE(test::waitUntil([&] { return !screen->isLoading(); }));
    EXPECT_EQ(screen->contact(), ContactInfoService::fallbackContact());
    EXPECT_EQ(screen->findChild<PageScaffold*>("contactPage")->title(), arabic("services_contact_info_service.001"));
}

TEST_F(ScreenTest, SupportContactCardSmsAndCopy)
{
    // The arguments are the title, the phone number and a description of blanks only.
    auto* card = open<SupportContactCard>("en", QSize(700, 400), QString("Support"), QString("+970 59 912 3456"),
                                          QString("  "));
    EXPECT_EQ(card->findChild<QLabel*>("supportDescription"), nullptr) << "a blank description is left out";
    QTest::mouseClick(card->smsButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !fakes.urlLauncher->opened.isEmpty(); }));
    EXPECT_EQ(fakes.urlLauncher->opened[0].scheme(), "sms");
    // Unlike the WhatsApp link on the contact screen, the SMS link keeps the number's plus sign
    // and spaces.
    EXPECT_EQ(fakes.urlLauncher->opened[0].path(), "+970 59 912 3456") << "the number goes unchanged";
    EXPECT_TRUE(snacks.isEmpty());

    fakes.urlLauncher->answer = false;
    QTest::mouseClick(card->smsButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !snacks.isEmpty(); }));
    EXPECT_EQ(snacks[0].type, AppAlertType::error);
    EXPECT_EQ(snacks[0].text, english("widgets_support_contact_card.002"));

    QTest::mouseClick(card->copyButton(), Qt::LeftButton);
    EXPECT_EQ(fakes.clipboard->content, "+970 59 912 3456");
    // The failed SMS left the first snack, so the copy confirmation is the second.
    ASSERT_EQ(snacks.size(), 2);
    EXPECT_EQ(snacks[1].type, AppAlertType::success);
    EXPECT_EQ(snacks[1].text, english("widgets_support_contact_card.001"));

    EXPECT_FALSE(card->buttonsStacked());
    // The card goes from 700 to 340 pixels wide. Events are drained so that the new layout is in
    // place before it is read.
    window->resize(340, 400);
    test::drainEvents();
    EXPECT_TRUE(card->buttonsStacked()) << "narrow: one button above the other";
}

// ---- Usage policy ----

TEST_F(ScreenTest, UsagePolicyTitlesAndContent)
{
    const AppLocalizer en(QLocale(QLocale::English));
    const QString generic = english("screens_usage_policy_screen.001");
    struct Case {
        Json policy;
        QString title;
        bool content;
    };
    // An empty, missing or null title gives way to the generic one. Content made only of white
    // space counts as none, while a single letter is enough.
    for (const Case& c : {Case{{{"title", "Terms"}, {"content", "1. Be kind\n2. Pay on time"}}, "Terms", true},
                          Case{{{"title", ""}, {"content", "x"}}, generic, true},
                          Case{{{"content", " \n\t "}}, generic, false},
                          Case{{{"title", nullptr}}, generic, false}}) {
        SCOPED_TRACE(c.policy.dump());
        UsagePolicyController controller;
        controller.applyPolicy(c.policy);
        EXPECT_FALSE(controller.loading);
        EXPECT_EQ(controller.shownTitle(en), c.title);
        EXPECT_EQ(controller.hasContent(), c.content);
    }
    // A failure leaves the controller in the same visible state as a policy without title and
    // content: not loading, nothing to show, generic title.
    UsagePolicyController failed;
    failed.applyFailure();
    EXPECT_FALSE(failed.loading);
    EXPECT_FALSE(failed.hasContent());
    EXPECT_EQ(failed.shownTitle(en), generic);
}

TEST_F(ScreenTest, UsagePolicyScreenShowsThePolicyOrTheNoPolicyText)
{
    server->on("GET", "/app/usage-policy",
               FakeResponse::json({{"policy", {{"title", "Terms of use"}, {"content", "First line\nSecond line"}}}}));
    auto* screen = open<UsagePolicyScreen>("en", QSize(1100, 800));
    // Checked before the event loop runs again, so the answer can't have been handled yet and no
    // held answer is needed.
    EXPECT_TRUE(screen->state().loading);
    EXPECT_NE(screen->findChild<PelveraPageLoadingContent*>(), nullptr);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->state().loading; }));
    test::drainEvents();
    EXPECT_EQ(screen->findChild<PageScaffold*>()->title(), "Terms of use");
    EXPECT_EQ(screen->findChild<QLabel*>("policyTitle")->text(), "Terms of use");
    EXPECT_EQ(screen->findChild<QLabel*>("policyContent")->text(), "First line\nSecond line");

    server->on("GET", "/app/usage-policy", FakeResponse::json({{"message", "boom"}}, 500));
    // This deletes the first screen, so its pointer must not be used from here on.
    auto* failing = open<UsagePolicyScreen>("en", QSize(1100, 800));
    ASSERT_TRUE(test::waitUntil([&] { return !failing->state().loading; }));
    test::drainEvents();
    EXPECT_EQ(failing->findChild<PageScaffold*>()->title(), english("screens_usage_policy_screen.001"));
    // The failed request shows the no-policy text in the content label, so the page isn't left
    // blank.
    EXPECT_EQ(failing->findChild<QLabel*>("policyContent")->text(), english("screens_usage_policy_screen.003"));
    EXPECT_TRUE(snacks.isEmpty()) << "the user is not told of the failure";
    // The service is told, in the background: waited for here, so the report lands in this test.
    EXPECT_TRUE(test::waitUntil([&] { return !server->requestsTo("POST", "/app/report-crash").isEmpty(); }));
}

TEST_F(ScreenTest, LeavingTheUsagePolicyBeforeTheAnswerChangesNothing)
{
    test::HeldAnswer answer(FakeResponse::json({{"policy", {{"title", "T"}}}}));
    server->on("GET", "/app/usage-policy", answer.handler());
    QPointer<UsagePolicyScreen> screen = open<UsagePolicyScreen>("en", QSize(800, 600));
    ASSERT_TRUE(test::waitUntil([&] { return answer.arrived(); }));
    // The request must still be open here, or the late answer further down would test nothing.
    ASSERT_TRUE(screen->state().loading);
    // The answer comes only after the screen has gone.
    window.reset();
    // A null QPointer shows that the screen went with its window, so the answer delivered next
    // finds no screen waiting.
    ASSERT_TRUE(screen.isNull());
    ASSERT_TRUE(answer.deliver(QStringLiteral("/app/usage-policy")));
    test::drainEvents();
    EXPECT_TRUE(snacks.isEmpty());
    // Leaving a screen isn't an error: the late answer may cause neither a snack nor a crash
    // report, and the single request shows there was no retry.
    EXPECT_TRUE(server->requestsTo("POST", "/app/report-crash").isEmpty()) << "nothing failed";
    EXPECT_EQ(server->requestsTo("GET", "/app/usage-policy").size(), 1);
}

// ---- Onboarding ----

// A finish callback that takes a while and counts its calls.
struct Finish {
    // Static because the callback is a plain function with no object behind it. The onboarding
    // set-up resets both values before each test.
    static inline int calls = 0;
    static inline bool fail = false;
    static QCoro::Task<void> run()
    {
        // Counted before the first suspension. The task starts running as soon as it is called, so
        // a test can read the count right after a click.
        ++calls;
        // The pause keeps the controller in its finishing state long enough for further clicks to
        // arrive during it.
        co_await QCoro::sleepFor(std::chrono::milliseconds(80));
        // Thrown after the pause, so the failure reaches the controller through the awaited task
        // and not from the call itself.
        if (fail)
            throw std::runtime_error("preferences unavailable");
    }
};

class OnboardingTest : public ScreenTest {
protected:
    // The base set-up comes first, as it prepares the service and the fakes; the counters would
    // otherwise carry over from the previous test.
    void SetUp() override
    {
        ScreenTest::SetUp();
        Finish::calls = 0;
        Finish::fail = false;
    }
    OnboardingScreen* openOnboarding(const QString& language = "en")
    {
        return open<OnboardingScreen>(language, QSize(900, 760), OnboardingController::FinishCallback(&Finish::run));
    }
};

TEST_F(OnboardingTest, NextPagesForwardAndGetStartedFinishesOnce)
{
    auto* screen = openOnboarding();
    auto* next = screen->nextButton();
    EXPECT_EQ(next->label(), english("screens_onboarding_screen.003"));
    EXPECT_EQ(next->buttonIcon(), "chevron-forward"_icon);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(screen->controller().currentPage(), 1);
    QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_EQ(screen->controller().currentPage(), 2);
    // Two clicks led from page 0 to page 2, the last one. Only a further click may call the
    // callback.
    EXPECT_EQ(Finish::calls, 0) << "Next only pages forward";
    EXPECT_EQ(next->label(), english("screens_onboarding_screen.002"));
    EXPECT_EQ(next->buttonIcon(), "arrow-forward"_icon);

    // The first of these clicks starts finishing, and the other two arrive while the button is
    // loading. The count of one below shows that they were ignored.
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(next, Qt::LeftButton);
    EXPECT_TRUE(screen->controller().isFinishing());
    EXPECT_TRUE(next->isLoading());
    // Skip is a second way to finish, so it has to be disabled while the first is under way.
    EXPECT_FALSE(screen->skipButton()->isEnabled());
    ASSERT_TRUE(test::waitUntil([&] { return !screen->controller().isFinishing(); }));
    EXPECT_EQ(Finish::calls, 1);
    EXPECT_FALSE(next->isLoading());
}

// The forward icon of "Next" and "Get Started" points along the reading direction: right in English,
// left in Arabic, on the first and the last page, and after the language changed under the open
// screen (as the issuing wizard's forward button does: a directional icon drawn in the button's
// direction).
TEST_F(OnboardingTest, TheForwardIconPointsAlongTheReadingDirection)
{
    const auto picture = [](const QString& name, Qt::LayoutDirection direction) {
        return icons().pixmap(name, QSize(48, 48), Qt::black, direction).toImage();
    };
    // Where the ink of a row lies, on average.
    const auto inkX = [](const QImage& image, int y) {
        // Averages the x of the pixels that are more than half opaque. Ink at 20, 21 and 22 gives
        // 21; a row without ink gives -1, which no real position can equal.
        double sum = 0;
        int count = 0;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y).alpha() > 128) {
                sum += x;
                ++count;
            }
        return count ? sum / count : -1.0;
    };
    const QImage plain = picture("chevron-forward"_icon, Qt::LeftToRight);
    // Row 24 is the middle of the 48-pixel picture, where the tip lies, and row 16 cuts the upper
    // arm. This settles which way the plain picture points before others are compared with it.
    ASSERT_GT(inkX(plain, 24), inkX(plain, 16) + 4) << "the plain chevron's tip is on the right";
    // Adds up the differences in opacity pixel by pixel, so equal pictures give 0. Both must have
    // the same size, because b is read at a's coordinates.
    const auto distance = [](const QImage& a, const QImage& b) {
        qint64 sum = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                sum += std::abs(a.pixelColor(x, y).alpha() - b.pixelColor(x, y).alpha());
        return sum;
    };
    // True when the button draws its icon turned to the left: nearer the plain picture mirrored than
    // the plain one (the smoothing of the edges may differ by a shade).
    const auto pointsLeft = [&](const PelveraButton* button) {
        const QString name = button->buttonIcon().value_or(QString());
        const QImage shown = picture(name, button->layoutDirection());
        const QImage right = picture(name, Qt::LeftToRight);
        const QImage left = right.mirrored(true, false);
        // A symmetrical icon would equal its own mirror image, and the comparison below could then
        // say nothing about direction.
        EXPECT_GT(distance(right, left), 0) << name.toStdString() << " has a direction";
        return distance(shown, left) < distance(shown, right);
    };

    struct Case {
        const char* opened;
        const char* shown; // the language at the check, after a change under the open screen
        int page;
    };
    // The first four cases keep the language they were opened in. The last three change it under
    // the open screen, to catch a direction fixed when the screen was built.
    const Case cases[] = {{"en", "en", 0}, {"en", "en", 2}, {"ar", "ar", 0}, {"ar", "ar", 2},
                          {"en", "ar", 0}, {"en", "ar", 2}, {"ar", "en", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.opened) + " to " + c.shown + ", page " + std::to_string(c.page));
        auto* screen = openOnboarding(QString::fromLatin1(c.opened));
        // The page is set before the language, so the change meets a button that already has its
        // icon for that page.
        screen->controller().setCurrentPage(c.page);
        test::setInterfaceLanguage(window.get(), QString::fromLatin1(c.shown));
        EXPECT_EQ(screen->nextButton()->buttonIcon(), c.page == 2 ? "arrow-forward"_icon : "chevron-forward"_icon);
        // Only the language shown at the check counts: opened in English and changed to Arabic on
        // page 2, the arrow must point left.
        EXPECT_EQ(pointsLeft(screen->nextButton()), QLatin1String(c.shown) == QLatin1String("ar"));
    }
}

TEST_F(OnboardingTest, SkipFinishesFromTheFirstPage)
{
    auto* screen = openOnboarding();
    QTest::mouseClick(screen->skipButton(), Qt::LeftButton);
    EXPECT_EQ(Finish::calls, 1);
    EXPECT_EQ(screen->controller().currentPage(), 0);
    // Both presses come while finishing runs. Skip is disabled and Next is loading, so neither may
    // call the callback again or turn the page.
    QTest::mouseClick(screen->skipButton(), Qt::LeftButton);
    QTest::mouseClick(screen->nextButton(), Qt::LeftButton);
    ASSERT_TRUE(test::waitUntil([&] { return !screen->controller().isFinishing(); }));
    EXPECT_EQ(Finish::calls, 1);
    EXPECT_EQ(screen->controller().currentPage(), 0) << "the loading button ignored the press";
}

TEST_F(OnboardingTest, SwipingBackTurnsTheLabelBackToNext)
{
    for (const QString& language : {QStringLiteral("en"), QStringLiteral("ar")}) {
        SCOPED_TRACE(language.toStdString());
        auto* screen = openOnboarding(language);
        // Jumps straight to the last page, where the label is the finishing one; the swipe then
        // has a page to go back to.
        screen->controller().setCurrentPage(2);
        const QString last = AppLocalizer(screen->locale()).tr("screens_onboarding_screen.002");
        EXPECT_EQ(screen->nextButton()->label(), last);
        QWidget* pager = screen->pager();
        const int y = pager->height() / 2;
        // Backwards is towards the reading direction's start: a drag to the right in English,
        // to the left in Arabic.
        const int from = language == "en" ? pager->width() / 4 : pager->width() * 3 / 4;
        // On a pager 800 pixels wide, English drags from 200 to 600 and Arabic from 600 to 200.
        const int to = language == "en" ? pager->width() * 3 / 4 : pager->width() / 4;
        // Only a press and a release are sent, with no moves between, so the pager has to judge
        // the swipe from its two end points.
        QTest::mousePress(pager, Qt::LeftButton, {}, QPoint(from, y));
        QTest::mouseRelease(pager, Qt::LeftButton, {}, QPoint(to, y));
        EXPECT_EQ(screen->controller().currentPage(), 1);
        EXPECT_EQ(screen->nextButton()->label(), AppLocalizer(screen->locale()).tr("screens_onboarding_screen.003"));
    }
}

TEST_F(OnboardingTest, AFailingFinishClearsFinishingAndIsReported)
{
    QList<UnhandledErrorReport> reports;
    // The reporter writes to a local list by reference, so it must be reset before this test
    // returns.
    ErrorHooks::setReporter([&](const UnhandledErrorReport& report) { reports.append(report); });
    Finish::fail = true;
    auto* screen = openOnboarding();
    QTest::mouseClick(screen->skipButton(), Qt::LeftButton);
    // The exception comes after the callback's pause, so the report has to be waited for.
    ASSERT_TRUE(test::waitUntil([&] { return !reports.isEmpty(); }));
    ErrorHooks::resetReporter();
    // Finishing must be cleared and Skip enabled again after a failure, or the user would be stuck
    // on this screen.
    EXPECT_FALSE(screen->controller().isFinishing());
    EXPECT_TRUE(screen->skipButton()->isEnabled());
    EXPECT_EQ(reports[0].message, "preferences unavailable");
    EXPECT_EQ(reports[0].title, ErrorHooks::zoneTitle);
}

TEST_F(OnboardingTest, SlideTextsByKey)
{
    // Compares keys and not translated texts, so new wording in the tables doesn't affect this
    // test.
    EXPECT_EQ(OnboardingController::slides().size(), 3);
    EXPECT_EQ(OnboardingController::slideFor("speed").headingKey, "screens_onboarding_screen.005");
    EXPECT_EQ(OnboardingController::slideFor("other").headingKey, "screens_onboarding_screen.006");
    EXPECT_EQ(OnboardingController::slideFor("other").textKey, "screens_onboarding_screen.009");
}

// ---- Pictures ----

TEST_F(ScreenTest, Screenshots)
{
    Clock::set(Clock::now()); // the loading spinner stands still on its first frame
    server->on("GET", "/app/contact-info",
               FakeResponse::json({{"contact",
                                    {{"title", "تواصل معنا"},
                                     {"supportWhatsapp", "+970 59 912 3456"},
                                     {"supportEmail", "support@pelvora.com"},
                                     {"address", "رام الله - شارع الإرسال"}}}}));
    // Built once outside the loops, because each pass hands the same answer to a new held one.
    const FakeResponse policyAnswer =
        FakeResponse::json({{"policy",
                             {{"title", "سياسة الاستخدام"},
                              {"content", "1. تُستخدم البطاقات الرقمية للأغراض المصرح بها فقط.\n"
                                          "2. يلتزم المستخدم بحماية رمز PIN وعدم مشاركته.\n"
                                          "3. Balances are shown in ILS and updated after every transfer."}}}});
    // Two languages by two sizes make four passes, and each saves six pictures.
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        for (const QSize size : {QSize(1280, 860), QSize(420, 860)}) {
            // The suffix, such as _1280_ar, gives the pictures of each pass their own names.
            const QString suffix = QStringLiteral("_%1_%2").arg(size.width()).arg(language);
            auto* contact = open<ContactUsScreen>(language, size);
            ASSERT_TRUE(test::waitUntil([&] { return !contact->isLoading(); }));
            test::saveScreenshot(window.get(), "contact_us" + suffix);

            // Holding the answer makes the loading picture possible: it is taken after the request
            // has arrived and before the release. Each pass registers a handler of its own.
            test::HeldAnswer held(policyAnswer);
            server->on("GET", "/app/usage-policy", held.handler());
            auto* policy = open<UsagePolicyScreen>(language, size);
            ASSERT_TRUE(test::waitUntil([&] { return held.arrived(); }));
            test::saveScreenshot(window.get(), "usage_policy_loading" + suffix);
            held.release();
            ASSERT_TRUE(test::waitUntil([&] { return !policy->state().loading; }));
            test::saveScreenshot(window.get(), "usage_policy" + suffix);

            auto* onboarding = open<OnboardingScreen>(language, size, OnboardingController::FinishCallback(&Finish::run));
            test::saveScreenshot(window.get(), "onboarding_first" + suffix);
            // Two steps lead from the first of the three pages to the last. A third would start
            // finishing and change the button in the picture.
            test::await(onboarding->controller().goNext());
            test::await(onboarding->controller().goNext());
            test::saveScreenshot(window.get(), "onboarding_last" + suffix);

            // The card gets a window of its own size: 560 pixels wide in the 1280 pass and 380 in
            // the 420 pass.
            auto* card = open<SupportContactCard>(language, QSize(size.width() < 600 ? 380 : 560, 300),
                                                  language == "ar" ? QString("الدعم الفني") : QString("Technical support"),
                                                  QString("+970 59 912 3456"),
                                                  language == "ar" ? QString("تواصل معنا عبر واتساب أو رسالة نصية.")
                                                                   : QString("Contact us via WhatsApp or a text message."));
            Q_UNUSED(card);
            test::saveScreenshot(window.get(), "support_contact_card" + suffix);
        }
    }
}

} // namespace
} // namespace pelvora

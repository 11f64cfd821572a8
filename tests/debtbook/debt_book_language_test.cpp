/*
 * Runs the whole application against a fake service and switches its language while a debt book
 * screen is open. Both tests run once for the book and once for the administrators' archive, with
 * the route and its text key as the parameter. The fixture opens the screen and waits until it has
 * settled, and the tests then switch languages, poll until the visible texts have followed, and
 * count snapshot requests to show that no switch loads data. Screens and widgets are held in
 * QPointers, so one that was destroyed and rebuilt shows up as null instead of passing for the old
 * one.
 */
#include "app/core/app_localizer.h"
#include "app/core/bidi_text.h"
#include "app/debtbook/admin_debt_book_screen.h"
#include "app/debtbook/debt_book_customer_screen.h"
#include "app/debtbook/debt_book_reports.h"
#include "app/debtbook/debt_book_screen.h"

#include "debtbook/book_settled.h"
#include "shell/composed_app.h"
#include "support/held_answer.h"
#include "support/keys.h"
#include "support/long_list_checks.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

namespace pelvora {
namespace {

using test::waitUntil;

// Two customers chosen for the search and the filter: both names begin with "Sa", but just
// customer 17 goes on with "r", and only that one still owes something. The summary agrees with
// them: two customers, one of them open, 1500 in debt.
Json book(const char* syncedAt)
{
    return Json{
        {"customers", Json::array({Json{{"id", 17}, {"clientRef", "c17"}, {"fullName", "Sara Ali"}, {"phone", ""},
                                        {"totalDebt", 1500}, {"totalPaid", 0}, {"remainingAmount", 1500},
                                        {"lastEntryAt", "2024-01-31T21:05:00Z"}},
                                   Json{{"id", 18}, {"fullName", "Samir"}, {"phone", "0599"}, {"remainingAmount", 0}}})},
        {"entries", Json::array()},
        {"summary", {{"customersCount", 2}, {"openCustomersCount", 1}, {"totalDebt", 1500}, {"totalPaid", 0}}},
        {"syncedAt", syncedAt},
    };
}

// The dates of the first and the held snapshot differ, so the pill shows which of the two answers
// the screen has taken in.
const char* kFirstSync = "2024-01-31T21:05:00Z";
const char* kHeldSync = "2024-03-02T08:15:00Z";

// A route of the book, and the text key of its "last synchronised" pill.
struct BookRoute {
    // Becomes the last part of the test name, so it may hold only letters, digits and underscores
    // and must differ between routes.
    const char* name;
    QString route;
    QString lastSyncKey;
};

// What keeps `page` from reading in the language just switched to, but for the book's dates, which
// read alike in both on purpose.
QStringList wrongTexts(QWidget* page, bool english, const QStringList& arabicBefore)
{
    QStringList wrong = page ? test::wrongLanguageTexts(page, english, arabicBefore) : QStringList{QStringLiteral("(gone)")};
    // Drops a text when no Arabic letters remain after both known dates are cut out of it. A book
    // date carries an Arabic morning or evening marker even in English, so without this a correct
    // English pill would be reported.
    wrong.removeIf([](const QString& text) {
        QString rest = text;
        for (const char* at : {kFirstSync, kHeldSync}) {
            const Json date(at);
            rest.remove(debtBookDateText(&date, QString()));
        }
        return test::withArabicLetters({rest}).isEmpty();
    });
    // The allowance for dates applies to English alone; for Arabic the unfiltered findings are
    // returned.
    return english ? wrong : test::wrongLanguageTexts(page, english, arabicBefore);
}

// Waits until the page reads in the new language (and `ready` holds); the failure lists what does not.
template <typename Page>
::testing::AssertionResult readsInNewLanguage(const QPointer<Page>& page, bool english, const QStringList& arabicBefore,
                                              const std::function<bool()>& ready = {})
{
    // Filled again at each poll, so the failure message lists what was wrong at the last attempt.
    // An empty ready is tested before it is called and adds no condition.
    QStringList wrong;
    if (waitUntil([&] { return (wrong = wrongTexts(page, english, arabicBefore)).isEmpty() && (!ready || ready()); }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "still wrong: " << wrong.join(QStringLiteral(" | ")).toStdString();
}

class DebtBookLanguageTest : public test::ComposedAppTest, public ::testing::WithParamInterface<BookRoute> {
protected:
    // Sign-in, PIN and the snapshot answer are set before the application starts, because the
    // screen synchronises as it opens. Returns null if the start fails, the screen does not open
    // or it does not settle in time, so callers must check the result.
    QWidget* openBook()
    {
        onboardingSeen();
        signIn(user());
        setPin(true);
        service.on("GET", QStringLiteral("/debt-book/snapshot"), test::FakeResponse::json(book(kFirstSync)));
        if (!startApplication())
            return nullptr;
        QPointer<QWidget> screen = open(GetParam().route);
        // The pointer is tested again inside the wait, since events handled between two polls can
        // destroy the screen.
        return screen && waitUntil([&] { return screen && test::bookSettled(screen); }) ? screen.data() : nullptr;
    }

    // A missing pill or label gives an empty text, so a caller that polls just goes on waiting.
    QString lastSyncText(QWidget* screen) const
    {
        QWidget* pill = screen->findChild<QWidget*>(QStringLiteral("lastSyncPill"));
        QLabel* text = pill ? pill->findChild<QLabel*>(QStringLiteral("pillText")) : nullptr;
        return text ? text->text() : QString();
    }
    // The words come from the language at the moment of the call, so inside a wait the expected
    // text follows the switch.
    QString expectedLastSync(QWidget* screen, const char* syncedAt) const
    {
        const AppLocalizer words = loc(screen);
        const Json date(syncedAt);
        // Takes the part before the dot and adds another number: screens_debt_book_screen.033
        // leads to screens_debt_book_screen.001. That text is what debtBookDateText returns when
        // there is no date.
        const QString prefix = GetParam().lastSyncKey.section(QLatin1Char('.'), 0, 0) + QStringLiteral(".001");
        return words.tr(GetParam().lastSyncKey, {{QStringLiteral("date"), isolate(debtBookDateText(&date, words.tr(prefix)))}});
    }
    // Counts from the start of the application, so the request made on opening is included.
    qsizetype snapshots() const { return service.requestsTo("GET", QStringLiteral("/debt-book/snapshot")).size(); }
};

// The book stays the same object through a change of language: the search typed key by key with its
// cursor and the keyboard, the chosen filter and the open panel stay; its own texts follow, nothing
// is loaded again, and a synchronisation held across both switches ends in the language of the moment.
TEST_P(DebtBookLanguageTest, TheBookFollowsTheLanguageInPlaceWithItsSearchAndItsSync)
{
    QPointer<QWidget> screen = openBook();
    ASSERT_TRUE(screen);
    ASSERT_EQ(snapshots(), 1) << "the synchronisation on opening";

    screen->findChild<QToolButton*>(QStringLiteral("searchToggle"))->click();
    // The filter button is optional here; what matters is that the debtors filter is visible
    // afterwards, which is asserted next.
    if (auto* filters = screen->findChild<QToolButton*>(QStringLiteral("filterToggle")))
        filters->click();
    QPointer<QToolButton> debtors = screen->findChild<QToolButton*>(QStringLiteral("filterDebtors"));
    ASSERT_TRUE(debtors && debtors->isVisible());
    debtors->click();
    QPointer<QLineEdit> field = screen->findChild<QWidget*>(QStringLiteral("searchField"))->findChild<QLineEdit*>();
    ASSERT_TRUE(field && field->isVisible());
    test::typeKeys(field, QStringLiteral("Sar"));
    // Moves the cursor from 3 to 2, away from the end where typing leaves it, so a field that was
    // filled in anew would be noticed.
    test::pressKey(screen, Qt::Key_Left);
    ASSERT_EQ(field->text(), QStringLiteral("Sar"));
    ASSERT_EQ(field->cursorPosition(), 2);
    ASSERT_EQ(screen->findChild<RecordList*>(QStringLiteral("customerList"))->shownCount(), 1);
    test::HeldAnswer held(test::FakeResponse::json(book(kHeldSync)));
    // Replaces the immediate answer, so the next synchronisation stays open until deliver is
    // called.
    service.on("GET", QStringLiteral("/debt-book/snapshot"), held.handler());
    screen->findChild<QToolButton*>(QStringLiteral("syncButton"))->click();
    // The request must have arrived before the first switch; otherwise the switches would not
    // happen during a synchronisation.
    ASSERT_TRUE(waitUntil([&] { return held.arrived(); }));
    test::drainEvents();
    // The Arabic texts while the synchronisation is running, kept as the reference for the switch
    // back to Arabic.
    const QStringList syncingBefore = test::shownTexts(screen);

    // An ASSERT inside a lambda leaves only the lambda, so the test body goes on after a failure
    // here.
    const auto keptAsItWas = [&] {
        ASSERT_TRUE(screen && field && debtors) << "the screen is gone";
        EXPECT_EQ(screenOf(navigator()->currentPage()), screen.data()) << "the same screen";
        EXPECT_EQ(field->text(), QStringLiteral("Sar"));
        EXPECT_EQ(field->cursorPosition(), 2);
        EXPECT_EQ(QApplication::focusWidget(), field);
        EXPECT_TRUE(debtors->isChecked() && debtors->isVisible());
        EXPECT_EQ(screen->findChild<RecordList*>(QStringLiteral("customerList"))->shownCount(), 1);
        // One request from opening and one that is held; a third would mean that a switch loaded
        // the book.
        EXPECT_EQ(snapshots(), 2) << "nothing loaded again";
    };
    ASSERT_TRUE(switchLanguage("en"));
    EXPECT_TRUE(readsInNewLanguage(screen, true, {}));
    keptAsItWas();
    ASSERT_TRUE(switchLanguage("ar"));
    EXPECT_TRUE(readsInNewLanguage(screen, false, syncingBefore));
    keptAsItWas();
    ASSERT_TRUE(switchLanguage("en"));

    ASSERT_TRUE(held.deliver(QStringLiteral("/debt-book/snapshot")));
    ASSERT_TRUE(waitUntil([&] { return screen && test::bookSettled(screen); }));
    // The pill must carry the date of the held answer in English, the language at delivery,
    // although the request began in Arabic.
    EXPECT_TRUE(waitUntil([&] { return screen && lastSyncText(screen) == expectedLastSync(screen, kHeldSync); }))
        << lastSyncText(screen).toStdString();
    EXPECT_TRUE(readsInNewLanguage(screen, true, {}));
    EXPECT_EQ(snapshots(), 2) << "the synchronisation was sent once";
    ASSERT_TRUE(field);
    EXPECT_EQ(field->text(), QStringLiteral("Sar"));
    EXPECT_EQ(QApplication::focusWidget(), field);
    // A switch after the synchronisation has ended must rebuild the pill from the date already
    // received, as no further answer is coming.
    ASSERT_TRUE(switchLanguage("ar"));
    EXPECT_TRUE(waitUntil([&] {
        return screen && test::oldLanguageTexts(screen, false).isEmpty() && lastSyncText(screen) == expectedLastSync(screen, kHeldSync);
    })) << "back in Arabic, with the new date";
}

// Covers each TEST_P of this fixture, including the one below, since GoogleTest combines tests and
// parameters when the program starts. The names end in /Book and /Archive.
INSTANTIATE_TEST_SUITE_P(Routes, DebtBookLanguageTest,
                         ::testing::Values(BookRoute{"Book", DebtBookScreen::routeName,
                                                     QStringLiteral("screens_debt_book_screen.033")},
                                           BookRoute{"Archive", AdminDebtBookScreen::routeName,
                                                     QStringLiteral("screens_admin_debt_book_screen.007")}),
                         [](const ::testing::TestParamInfo<BookRoute>& info) { return std::string(info.param.name); });

// The ledger the book pushes follows a change of language and, closed afterwards, hands back to the
// same book, which reads its customers again as it does after every visit to a ledger.
TEST_P(DebtBookLanguageTest, TheLedgerOpenedFromTheBookWorksAfterASwitch)
{
    QPointer<QWidget> screen = openBook();
    ASSERT_TRUE(screen);
    ASSERT_TRUE(test::activateByKeyboard(screen->findChild<RecordList*>(QStringLiteral("customerList")), 0));
    QPointer<DebtBookCustomerScreen> ledger;
    // The assignment is part of the condition: the cast gives null until the ledger is the current
    // page. After that the pointer keeps following it.
    ASSERT_TRUE(waitUntil([&] { return (ledger = qobject_cast<DebtBookCustomerScreen*>(navigator()->currentPage())); }));
    // bookSettled knows just the two book screens and answers false for a ledger, so its flags are
    // read directly.
    ASSERT_TRUE(waitUntil([&] { return ledger && !ledger->isLoading() && !ledger->isSyncing(); }));
    // Taken once the ledger is at rest and used as the baseline, so requests made by opening it do
    // not count against the switch.
    const qsizetype loaded = snapshots();

    ASSERT_TRUE(switchLanguage("en"));
    ASSERT_TRUE(ledger) << "the pushed ledger stays";
    EXPECT_EQ(navigator()->currentPage(), ledger.data());
    EXPECT_TRUE(readsInNewLanguage(ledger, true, {}));
    EXPECT_EQ(snapshots(), loaded) << "nothing loaded again";

    ASSERT_TRUE(navigator()->pop());
    // Waits for two things: the ledger is destroyed, and the current page is the very book object
    // from before.
    ASSERT_TRUE(waitUntil([&] { return !ledger && screenOf(navigator()->currentPage()) == screen.data(); }))
        << "back on the same book";
    // The book reads its customers again on return, so its texts are judged only after that has
    // ended.
    EXPECT_TRUE(waitUntil([&] { return screen && test::bookSettled(screen); }));
    EXPECT_TRUE(readsInNewLanguage(screen, true, {}));
}

} // namespace
} // namespace pelvora

// The issuer's card usage report over the fake service: who is let in, the query the tools sheet
// builds, the pager and what a row says.
#include "app/admin/cards/issued_card_usage_report_screen.h"
#include "app/core/widgets/pelvera_button.h"

#include "admin/dashboard/admin_screen_fixture.h"

#include <QComboBox>
#include <QLineEdit>
#include <QToolButton>

namespace pelvora {
namespace {

using test::drainEvents;
using test::FakeResponse;
using test::waitUntil;

const QString kReport = QStringLiteral("/cards/usage-report");

// The figures are picked for their edge cases: a fractional usedCards, a row without
// visibilityScope and with a value of 0, and a currentPage of 2 although the tests ask for page 1.
Json reportAnswer()
{
    return Json::parse(R"({
        "summary": {"totalCards": 40, "usedCards": 3.7, "usedToday": 1, "usedAmount": 12.5},
        "items": [
            {"status": "used", "visibilityScope": "restricted", "barcode": "7001", "redeemedByDisplayName": "Sara",
             "redeemedByUsername": "sara", "redeemedAt": "2026-03-04 10:00", "value": 5},
            {"status": "available", "barcode": "7002", "value": 0}
        ],
        "pagination": {"currentPage": 2, "lastPage": 3}})");
}

class UsageReportTest : public test::AdminScreenTest {
protected:
    // The route is registered here because opening the screen loads at once; a test that needs
    // other answers registers the same route again before it opens the screen.
    void SetUp() override
    {
        AdminScreenTest::SetUp();
        server->on("GET", kReport, FakeResponse::json(reportAnswer()));
    }
    // Signs in user 5 with just the given permissions and hands the screen back once its first
    // load, or its refusal to load, has settled. Tests can then look for widgets without waiting
    // themselves.
    IssuedCardUsageReportScreen* openReport(const Json& permissions)
    {
        auto* screen = open<IssuedCardUsageReportScreen>(IssuedCardUsageReportScreen::routeName,
                                                         Json{{"id", 5}, {"username", "sam"}, {"permissions", permissions}});
        // EXPECT rather than ASSERT, since gtest's ASSERT macros return void and cannot be used in
        // a function with a result. The check on screen comes first so that the wait does not run
        // on a null pointer.
        EXPECT_TRUE(screen && waitUntil([&] { return !screen->isLoading(); }));
        // The page of that state is drawn after the turn that decided it.
        drainEvents();
        return screen;
    }
    // Tests count loads by the size of this list, and last() is the newest request.
    QList<test::FakeRequest> reports() const { return server->requestsTo("GET", kReport); }
    // Gives a handler for `answer` that takes the tools sheet without closing it, so the test can
    // work its widgets afterwards. Other dialogs get false and are left unhandled by it.
    std::function<bool(QDialog*)> keepSheet()
    {
        return [this](QDialog* dialog) {
            if (dialog->objectName() != QStringLiteral("usageReportToolsSheet"))
                return false;
            sheet = dialog;
            return true;
        };
    }
    // A QPointer turns null by itself when the dialog is deleted. That lets isNull() mean "not
    // opened yet" before the click and "closed" after Apply.
    QPointer<QDialog> sheet;
};

TEST_F(UsageReportTest, OnlyIssuersPrintersAndInventoryViewersAreLetIn)
{
    // Scanning cards is not one of the rights that open the report. The refusal must also keep the
    // request from being sent, which the empty request list below proves.
    IssuedCardUsageReportScreen* refused = openReport(Json{{"canScanCards", true}});
    EXPECT_FALSE(refused->isAuthorised());
    EXPECT_NE(refused->findChild<QWidget*>(QStringLiteral("usageNotAllowed")), nullptr);
    EXPECT_FALSE(refused->findChild<QToolButton*>(QStringLiteral("usageReportTools"))->isEnabled());
    EXPECT_TRUE(reports().isEmpty());
    navigator.pop();
    drainEvents();

    IssuedCardUsageReportScreen* screen = openReport(Json{{"canViewInventory", true}});
    EXPECT_TRUE(screen->isAuthorised());
    ASSERT_EQ(reports().size(), 1);
    // With nothing typed in the sheet, the from, to and query parameters are left out altogether
    // rather than sent empty.
    EXPECT_EQ(reports().first().rawQuery, "scope=all&page=1&perPage=20");
}

TEST_F(UsageReportTest, TheSheetSetsTheQueryAndOnlyApplyOrEnterLoads)
{
    IssuedCardUsageReportScreen* screen = openReport(Json{{"canIssueCards", true}});
    answer = keepSheet();
    click(screen->findChild<QToolButton*>(QStringLiteral("usageReportTools")));
    ASSERT_TRUE(waitUntil([&] { return !sheet.isNull(); }));
    auto* scope = sheet->findChild<QComboBox*>(QStringLiteral("usageScope"));
    scope->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which QComboBox keeps for a choice made by the
    // user, so the test emits it by hand.
    emit scope->activated(1);
    sheet->findChild<QLineEdit*>(QStringLiteral("usageFrom"))->setText(QStringLiteral("2025-01-31"));
    // A date of blanks counts as no date: the query checked below has a from but no to.
    sheet->findChild<QLineEdit*>(QStringLiteral("usageTo"))->setText(QStringLiteral("   "));
    // Gives a load wrongly started by the scope change time to reach the server before the
    // requests are counted.
    drainEvents();
    EXPECT_EQ(screen->scope(), QStringLiteral("private"));
    EXPECT_EQ(reports().size(), 1) << "a scope change does not load";

    QLineEdit* search = sheet->findChild<QLineEdit*>(QStringLiteral("usageSearch"));
    // The blanks around the text are trimmed before sending, so " 70 " arrives as query=70.
    search->setText(QStringLiteral(" 70 "));
    QTest::keyClick(search, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return reports().size() == 2 && !screen->isLoading(); }));
    EXPECT_FALSE(sheet.isNull()) << "Enter leaves the sheet open";
    EXPECT_EQ(reports().last().rawQuery, "scope=private&page=1&perPage=20&from=2025-01-31&query=70");

    sheet->findChild<PelveraButton*>(QStringLiteral("usageApply"))->click();
    // Apply sends the third request and also closes the sheet; waiting for the null pointer covers
    // the dialog's deletion, which may come a turn later.
    ASSERT_TRUE(waitUntil([&] { return reports().size() == 3 && sheet.isNull() && !screen->isLoading(); }));

    // The answer's page and last page drive the pager.
    EXPECT_EQ(screen->page(), 2);
    EXPECT_EQ(screen->lastPage(), 3);
    // The request asked for page 1 but the answer says 2 of 3. Next therefore asks for 2 + 1 = 3;
    // counting from the asked page would give 2.
    click(screen->findChild<PelveraButton*>(QStringLiteral("usageNext")));
    ASSERT_TRUE(waitUntil([&] { return reports().size() == 4 && !screen->isLoading(); }));
    EXPECT_EQ(reports().last().queryValue("page"), QStringLiteral("3"));
}

TEST_F(UsageReportTest, RowsSummaryAndPagerAsTheAnswerSays)
{
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        // The language is set before the screen opens, so the page is built in it from the start.
        test::setInterfaceLanguage(&window, language);
        IssuedCardUsageReportScreen* screen = openReport(Json{{"canRequestCardPrinting", true}});
        EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("usageRow")).size(), 2);
        // Of the two items, the one worth 5 shows an amount and the one worth 0 does not.
        EXPECT_EQ(screen->findChildren<QWidget*>(QStringLiteral("usageValue")).size(), 1) << "no amount for a value of 0";
        QStringList tiles;
        for (QLabel* value : screen->findChildren<QLabel*>(QStringLiteral("usageTileValue")))
            tiles.append(value->text());
        // 3.7 used cards show as 3: the fraction is cut off, where rounding would give 4. The
        // comparison stops after the three counts, so the amount is not checked here.
        EXPECT_EQ(tiles.mid(0, 3), (QStringList{"40", "3", "1"}));
        screenshot(QStringLiteral("card_usage_report_") + language, QSize(1100, 900));
        navigator.pop();
        drainEvents();
    }

    struct Case {
        Json card;
        QString title;
        QString detail;
    };
    // First, a missing barcode leaves the title ending in its dash, and a missing scope reads as a
    // public card. Second, a used card without redeemer or time falls back to the "not used" words
    // and a dash. Third, an available card says it is not used yet, even though it carries a
    // redeemer's name. The texts are Arabic although the loop above ended in English.
    const QList<Case> cases{
        {{{"status", "used"}, {"redeemedByUsername", "sara"}, {"redeemedAt", "10:00"}}, "بطاقة عامة - ", "sara - 10:00"},
        {{{"status", "used"}, {"barcode", "9"}, {"visibilityScope", "restricted"}}, "بطاقة خاصة - 9", "غير مستخدمة - -"},
        {{{"status", "available"}, {"redeemedByUsername", "x"}}, "بطاقة عامة - ", "لم تستخدم بعد"},
    };
    for (const Case& c : cases) {
        const IssuedCardUsageReportScreen::RowText text = IssuedCardUsageReportScreen::rowText(c.card);
        EXPECT_EQ(text.title, c.title);
        EXPECT_EQ(text.detail, c.detail);
    }
}

TEST_F(UsageReportTest, WithoutPaginationTheAskedPageShowsAndAFailureOffersRetry)
{
    // Replaces the answer from SetUp with two that are served in turn: the failure for the opening
    // load, the empty page for the retry.
    server->on("GET", kReport,
               QList<FakeResponse>{FakeResponse::json(Json{{"message", "report offline"}}, 500),
                                   FakeResponse::json(Json{{"items", Json::array()}, {"summary", {{"totalCards", 2}}}})});
    IssuedCardUsageReportScreen* screen = openReport(Json{{"canIssueCards", true}});
    // The error shown is the message from the body of the failed answer.
    ASSERT_EQ(screen->error(), QStringLiteral("report offline"));
    auto* retry = screen->findChild<QAbstractButton*>(QStringLiteral("adminLoadErrorRetry"));
    ASSERT_NE(retry, nullptr);
    retry->click();
    ASSERT_TRUE(waitUntil([&] { return reports().size() == 2 && !screen->isLoading(); }));
    EXPECT_FALSE(screen->error());
    // The second answer has no pagination, so the page stays the asked one and the last page is 1.
    // With a single page there is nothing to turn, hence no pager below.
    EXPECT_EQ(screen->page(), 1);
    EXPECT_EQ(screen->lastPage(), 1);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("usageEmpty")), nullptr);
    EXPECT_NE(screen->findChild<QWidget*>(QStringLiteral("usageSummary")), nullptr) << "the summary stays above an empty page";
    EXPECT_EQ(screen->findChild<QWidget*>(QStringLiteral("usagePager")), nullptr);
}

} // namespace
} // namespace pelvora

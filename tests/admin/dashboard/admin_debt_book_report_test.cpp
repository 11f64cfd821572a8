/*
 * Checks the dashboard's debt book tab and the text and PDF reports made from it. A test stores a
 * book under the owner's id, sets the connectivity, chooses the language and opens the dashboard,
 * in that order, because the screen reads the stored book as it opens. Offline runs keep that book
 * from being replaced, while two online ones swap in a keyring that misses a single read to see
 * how a book that cannot be opened is treated. Results are read from the tab's widgets, the report
 * functions and the fakes for clipboard and printing. The keyring and the clock are shared by the
 * whole process, so a test that replaces one puts it back.
 */
#include "app/admin/components/admin_section_header.h"
#include "app/admin/dashboard/admin_dashboard_screen.h"
#include "app/core/app_localizer.h"
#include "app/services/connectivity_service.h"
#include "app/core/widgets/pelvera_button.h"
#include "app/debtbook/debt_book_service.h"

#include "admin_screen_fixture.h"
#include "support/held_workers.h"
#include "support/missing_once_keyring.h"
#include "support/pdf_pages.h"
#include "support/stored_data_outage.h"

#include <QBuffer>
#include <QPdfDocument>

namespace pelvora {
namespace {

using test::FakeResponse;
using test::waitUntil;

// A main account: the debt book is its own, the tab is there without any key.
const Json kOwner{{"id", 77}, {"role", "merchant"}, {"username", "shop"}, {"permissions", {{"canViewCustomers", true}}}};

// The summary figures are the same whatever customers are passed. A report that says 7 customers
// and 5 debtors has therefore taken them from the summary and not counted the list. The 5.0 is a
// real number on purpose and must still be printed as 5.
Json book(Json customers)
{
    return Json{{"customers", std::move(customers)},
                {"entries", Json::array()},
                {"summary", {{"customersCount", 7}, {"openCustomersCount", 5.0}, {"totalDebt", 1250.5}, {"totalPaid", 300}}}};
}

// Seven customers of whom five owe something: 900.25, 200, 140, 10 and 1. Zero and the negative
// balance are no debts and must stay out. The rest cover the fallbacks: a phone with spaces around
// it, no phone, no name at all, only a business name and only a user name.
Json fiveDebtors()
{
    return Json::array({{{"id", 1}, {"fullName", "Low"}, {"phone", " 0591 "}, {"balance", 10}},
                        {{"id", 2}, {"fullName", "Zero"}, {"balance", 0}},
                        {{"id", 3}, {"fullName", "Top"}, {"phone", "0593"}, {"balance", 900.25}},
                        {{"id", 4}, {"fullName", "Negative"}, {"balance", -50}},
                        {{"id", 5}, {"phone", "0595"}, {"balance", 200}},
                        {{"id", 6}, {"businessName", "Mid Store"}, {"balance", 140}},
                        {{"id", 7}, {"username", "tail"}, {"phone", "0597"}, {"balance", 1}}});
}

class AdminDebtBookReportTest : public test::AdminScreenTest {
protected:
    // The book stored on this device, offline so that no synchronisation replaces it.
    AdminDashboardScreen* openWithBook(const Json& stored, const QString& language = QStringLiteral("en"))
    {
        // "77" is the id of kOwner, who is signed in below; the book has to lie under that id to
        // be the one the dashboard reads.
        test::await(DebtBookService().replaceSnapshot(QStringLiteral("77"), stored));
        server->on("GET", "/health", FakeResponse::json(Json::object(), 503));
        // The probe has to finish before the screen opens, or the opening could still take the
        // device for online.
        test::await(ConnectivityService::instance().checkNow());
        test::setInterfaceLanguage(&window, language);
        auto* screen = open<AdminDashboardScreen>(AdminDashboardScreen::routeName, kOwner);
        // EXPECT and not ASSERT, because this function returns a value and a fatal assertion can
        // only be used in a function returning void.
        EXPECT_TRUE(waitUntil([&] { return screen->hasAdminAccess() && !screen->debtBookSnapshot().empty(); }));
        test::drainEvents();
        screen->setCurrentTab(AdminDashboardScreen::DebtBookTab);
        return screen;
    }
    // The child of that name that is shown (a tab drawn again leaves its old page hidden).
    static QWidget* shownChild(QWidget* root, const QString& name)
    {
        // A widget counts as visible only when its ancestors are too, so children of a hidden page
        // are passed over. With several visible matches the last one wins, and with none the
        // result is null.
        QWidget* found = nullptr;
        for (QWidget* child : root->findChildren<QWidget*>(name))
            if (child->isVisible())
                found = child;
        return found;
    }
    // Reads the text of all pages. The page count and the size of the first page, in points, are
    // filled in only when the caller passes somewhere to put them.
    static QString pdfText(const QByteArray& pdf, int* pages = nullptr, QSizeF* size = nullptr)
    {
        // The buffer is declared before the document that reads from it, so it is destroyed after
        // it.
        QBuffer buffer;
        buffer.setData(pdf);
        buffer.open(QIODevice::ReadOnly);
        QPdfDocument document;
        document.load(&buffer);
        if (pages)
            *pages = document.pageCount();
        // A document that failed to load has no page to measure, so the size is left as the caller
        // set it.
        if (size && document.pageCount() > 0)
            *size = document.pagePointSize(0);
        QString all;
        for (int page = 0; page < document.pageCount(); ++page)
            all += document.getAllText(page).text();
        return all;
    }
};

// Compares the report as one text, so order, fallbacks, spacing and line ends are all fixed
// together.
TEST_F(AdminDebtBookReportTest, TextReportListsEveryDebtorHighestFirst)
{
    AdminDashboardScreen* screen = openWithBook(book(fiveDebtors()));
    EXPECT_EQ(screen->tabLabels().size(), 3);
    const QString expected = QStringLiteral(
        "Admin report - Debt book\n"
        "Customers: 7\n"
        "Debtors: 5\n"
        "Total debt: \u20661,250.50\u2069\n"
        "Total paid: \u2066300\u2069\n"
        "\n"
        "Debtors:\n"
        "- Top | 0593 | \u2066900.25\u2069\n"
        "- - | 0595 | \u2066200\u2069\n"
        "- Mid Store | No phone | \u2066140\u2069\n"
        "- Low | 0591 | \u206610\u2069\n"
        "- tail | 0597 | \u20661\u2069\n");
    EXPECT_EQ(screen->debtBookReportText(), expected);

    // The tab shows the three highest; the phone falls back to its own text there.
    QStringList names;
    for (ClampedText* name : screen->findChildren<ClampedText*>(QStringLiteral("adminDebtorName")))
        names.append(name->text());
    EXPECT_EQ(names, (QStringList{"Top", "-", "Mid Store"}));
    QStringList phones;
    for (ClampedText* phone : screen->findChildren<ClampedText*>(QStringLiteral("adminDebtorPhone")))
        phones.append(phone->text());
    // The last of the three shown is Mid Store, which has no phone. The tab words this as "No
    // phone number", the report only as "No phone".
    EXPECT_EQ(phones.last(), QStringLiteral("No phone number"));

    click(screen->findChild<PelveraButton*>(QStringLiteral("debtReportCopy")));
    // The dialog is waited for before the clipboard is read, since it reports the copy as done.
    ASSERT_TRUE(waitUntil([&] { return dialogs.size() == 1; }));
    EXPECT_EQ(fakes.clipboard->content, expected);
    EXPECT_EQ(dialogs.first().title, QStringLiteral("Copied"));
}

// While the book stored on this device cannot be opened, the tab says so with a retry and offers
// no figures and no report of an empty book; the retry shows the book once it can be read.
TEST_F(AdminDebtBookReportTest, ABookThatCannotBeOpenedNowIsSaidSoAndShownAfterRetry)
{
    // Stored once, while storage still works. Each round below then makes this same book
    // unreadable and readable again.
    test::await(DebtBookService().replaceSnapshot(QStringLiteral("77"), book(fiveDebtors())));
    server->on("GET", "/health", FakeResponse::json(Json::object(), 503));
    test::await(ConnectivityService::instance().checkNow());
    test::setInterfaceLanguage(&window, QStringLiteral("en"));
    // Runs the same steps for each kind of outage, which concerns either the key entry or the
    // stored values with the debt book prefix.
    for (const test::StoredDataOutage& outage :
         test::storedDataOutages(fakes, DebtBookService::kKeyEntry, QStringLiteral("debt_book_"))) {
        SCOPED_TRACE(outage.name);
        // The outage begins before the screen opens, so it is the very first read that fails.
        outage.begin();
        auto* screen = open<AdminDashboardScreen>(AdminDashboardScreen::routeName, kOwner);
        ASSERT_TRUE(waitUntil([&] { return screen->isDebtBookUnavailable(); }));
        test::drainEvents();
        screen->setCurrentTab(AdminDashboardScreen::DebtBookTab);
        QWidget* tab = shownChild(screen, QStringLiteral("adminDebtBookTab"));
        ASSERT_TRUE(tab);
        auto* card = tab->findChild<QWidget*>(QStringLiteral("loadErrorCard"));
        ASSERT_TRUE(card && card->isVisible());
        EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("loadErrorText"))->text(),
                  AppLocalizer(QLocale(QLocale::English)).tr(QStringLiteral("shared.local_data_unavailable")));
        // Figures or report buttons here would present an unreadable book as one without debts, so
        // none of them may even exist in the tab.
        for (const char* hidden : {"debtReportCopy", "debtReportPrint", "debtReportPdf", "adminSectionPill", "adminNoDebtors"})
            EXPECT_EQ(tab->findChild<QWidget*>(QLatin1String(hidden)), nullptr) << hidden;
        screenshot(QStringLiteral("admin_debt_book_unavailable_en"), QSize(1280, 720));

        outage.end();
        // Only after the outage has ended can the retry succeed; the screen is the same one, not
        // opened again.
        click(card->findChild<QWidget*>(QStringLiteral("retryButton")));
        ASSERT_TRUE(waitUntil([&] { return !screen->isDebtBookUnavailable() && !screen->sortedDebtors().isEmpty(); }));
        test::drainEvents();
        EXPECT_EQ(screen->findChildren<ClampedText*>(QStringLiteral("adminDebtorName")).size(), 3);
        // The error card may still exist as a child of the old, hidden page, so its visibility is
        // checked and not its absence.
        for (QWidget* stale : screen->findChildren<QWidget*>(QStringLiteral("loadErrorCard")))
            EXPECT_FALSE(stale->isVisible());
        // The next outage needs a dashboard that opens while it lasts, so this one is closed.
        navigator.pop();
        test::drainEvents();
    }
}

// Online, a book that cannot be opened is not synchronised. The keyring misses only the book's
// read, so the queue could still be read and sent, and the service leaves every operation queued,
// so that each run sends the queue again: only the retry, once the book opens, sends it.
TEST_F(AdminDebtBookReportTest, OnlineNothingIsSynchronisedWhileTheBookCannotBeOpened)
{
    const QString user = QStringLiteral("77");
    test::await(DebtBookService().replaceSnapshot(user, book(fiveDebtors())));
    // Adds an eighth customer on this device only. Without an id it is a new one, and the change
    // waits in the queue for the next synchronisation.
    test::await(DebtBookService().upsertCustomerLocally(user, std::nullopt, QStringLiteral("New"), QStringLiteral("0590"), QString()));
    server->on("GET", "/health", FakeResponse::json(Json::object()));
    // The service confirms no operation as applied, so the queue is never emptied and a second run
    // would show up as a second request.
    server->on("POST", "/debt-book/sync", FakeResponse::json(Json{{"applied", Json::array()}}));
    test::await(ConnectivityService::instance().checkNow());
    ASSERT_TRUE(ConnectivityService::instance().isOnline());
    auto keyring = std::make_shared<test::MissingOnceKeyring>(DebtBookService::kKeyEntry);
    // The replacement takes over the entries already stored, among them the key the book was
    // written with; without it the book would stay closed after the one missed read as well.
    keyring->entries = fakes.secureStorage->entries;
    platform::Platform::setSecureStorage(keyring);
    // Armed only now, after the book and the queued change were written, so that the setup does
    // not use up the miss.
    keyring->armed = true;
    test::setInterfaceLanguage(&window, QStringLiteral("en"));
    auto* screen = open<AdminDashboardScreen>(AdminDashboardScreen::routeName, kOwner);
    ASSERT_TRUE(waitUntil([&] { return screen->isDebtBookUnavailable(); }));
    test::drainEvents();
    // The opening used up the single miss, so the retry below finds the key.
    EXPECT_EQ(keyring->missed, 1);
    screen->setCurrentTab(AdminDashboardScreen::DebtBookTab);
    QWidget* retry = shownChild(screen, QStringLiteral("retryButton"));
    ASSERT_TRUE(retry);
    click(retry);
    ASSERT_TRUE(waitUntil([&] { return !server->requestsTo("POST", "/debt-book/sync").isEmpty(); }));
    // The book with its customer added on this device, as the run left it.
    ASSERT_TRUE(waitUntil([&] { return !screen->isDebtBookUnavailable() && screen->debtBookSnapshot().value("customers", Json()).size() == 8; }));
    test::drainEvents();
    // Had the opening also synchronised, the operation still queued would have been sent twice.
    EXPECT_EQ(server->requestsTo("POST", "/debt-book/sync").size(), 1) << "only the retry's run sent the queue";
    // The platform's storage is shared beyond this test, so the fixture's own one is put back.
    platform::Platform::setSecureStorage(fakes.secureStorage);
}

// Online, the book the synchronisation leaves is read as strictly as the local one: when the
// keyring misses that read, the tab says the book cannot be opened instead of showing it empty.
TEST_F(AdminDebtBookReportTest, OnlineABookThatCannotBeReadAfterItsSynchronisationIsSaidSo)
{
    const QString user = QStringLiteral("77");
    test::await(DebtBookService().replaceSnapshot(user, book(fiveDebtors())));
    Json fromService = book(fiveDebtors());
    // One changed name makes the service's book differ from the local one, so storing it changes
    // the preference value that the keyring's condition watches.
    fromService["customers"][0]["fullName"] = "From the service";
    server->on("GET", "/debt-book/snapshot", FakeResponse::json(fromService));
    server->on("GET", "/health", FakeResponse::json(Json::object()));
    test::await(ConnectivityService::instance().checkNow());
    ASSERT_TRUE(ConnectivityService::instance().isOnline());
    auto keyring = std::make_shared<test::MissingOnceKeyring>(DebtBookService::kKeyEntry);
    keyring->entries = fakes.secureStorage->entries;
    platform::Platform::setSecureStorage(keyring);
    // The first read of the key once the service's book is stored: the read after the run.
    const QString bookKey = DebtBookService::kSnapshotPrefix + user;
    // The value as it stands before the screen opens, to be compared with later.
    const QVariant before = fakes.preferences->values.value(bookKey);
    // The key and the old value are captured by copy, as the keyring calls this later. While the
    // stored value is unchanged the reads go through, so the local book still opens and the
    // synchronisation can run.
    keyring->when = [this, bookKey, before] { return fakes.preferences->values.value(bookKey) != before; };
    keyring->armed = true;
    test::setInterfaceLanguage(&window, QStringLiteral("en"));
    auto* screen = open<AdminDashboardScreen>(AdminDashboardScreen::routeName, kOwner);
    // Both are required: the miss alone would not show that the screen took notice of it.
    ASSERT_TRUE(waitUntil([&] { return keyring->missed == 1 && screen->isDebtBookUnavailable(); }));
    test::drainEvents();
    // Not even the book read before the synchronisation is kept, so no figures remain behind the
    // error card.
    EXPECT_TRUE(screen->debtBookSnapshot().empty());
    screen->setCurrentTab(AdminDashboardScreen::DebtBookTab);
    QWidget* card = shownChild(screen, QStringLiteral("loadErrorCard"));
    ASSERT_TRUE(card);
    EXPECT_EQ(card->findChild<QLabel*>(QStringLiteral("loadErrorText"))->text(),
              AppLocalizer(QLocale(QLocale::English)).tr(QStringLiteral("shared.local_data_unavailable")));
    platform::Platform::setSecureStorage(fakes.secureStorage);
}

// Looks into the PDF through its extracted text, once with debtors and once without, and follows
// it to the share and print dialogs.
TEST_F(AdminDebtBookReportTest, PdfIsOneA4PageWithTheTableOrTheNoDebtLine)
{
    AdminDashboardScreen* screen = openWithBook(book(fiveDebtors()));
    int pages = 0;
    QSizeF size;
    const QString text = pdfText(screen->debtBookReportPdf(), &pages, &size);
    EXPECT_EQ(pages, 1);
    // A4 is 210 by 297 mm, which is 595.28 by 841.89 points at 72 to the inch; one point of
    // tolerance allows for rounding.
    EXPECT_NEAR(size.width(), 595.28, 1);
    EXPECT_NEAR(size.height(), 841.89, 1);
    for (const char* shown : {"Mid Store", "0593", "900.25", "Remaining"})
        EXPECT_TRUE(text.contains(QLatin1String(shown))) << shown;
    // A customer with a negative balance owes nothing and must not reach the table.
    EXPECT_FALSE(text.contains(QStringLiteral("Negative")));

    click(screen->findChild<PelveraButton*>(QStringLiteral("debtReportPdf")));
    click(screen->findChild<PelveraButton*>(QStringLiteral("debtReportPrint")));
    // Both buttons were clicked without waiting in between, so either result may arrive first; the
    // wait ends when each has delivered once.
    ASSERT_TRUE(waitUntil([&] { return fakes.printing->shared.size() == 1 && fakes.printing->printed.size() == 1; }));
    EXPECT_EQ(fakes.printing->shared.first().fileName, QStringLiteral("admin_debt_book_report.pdf"));
    EXPECT_TRUE(fakes.printing->printed.first().startsWith("%PDF"));

    navigator.pop();
    // The only customer has a balance of 0, so the book is not empty but has no debtor, which is
    // the case that shows the no-debt line.
    AdminDashboardScreen* empty = openWithBook(book(Json::array({{{"id", 2}, {"fullName", "Zero"}, {"balance", 0}}})));
    EXPECT_TRUE(empty->debtBookReportText().endsWith(QStringLiteral("Debtors:\n- There are no open debts right now\n")));
    const QString emptyText = pdfText(empty->debtBookReportPdf());
    EXPECT_TRUE(emptyText.contains(QStringLiteral("There are no open debts right now"))) << emptyText.toStdString();
    // "Remaining" appeared in the PDF with debtors; its absence shows that the table is left out
    // altogether and not drawn empty.
    EXPECT_FALSE(emptyText.contains(QStringLiteral("Remaining")));
    EXPECT_EQ(empty->findChild<QLabel*>(QStringLiteral("adminDebtSubtitle"))->text(), QStringLiteral("There are no open debts right now."));
    EXPECT_NE(empty->findChild<QLabel*>(QStringLiteral("adminNoDebtors")), nullptr);
}

// A report still being made when the dashboard closes ends there: no print or share dialog, no message.
TEST_F(AdminDebtBookReportTest, ClosedWhileItsReportIsMadeItShowsNothing)
{
    for (const char* button : {"debtReportPdf", "debtReportPrint"}) {
        SCOPED_TRACE(button);
        // The guarded pointer turns null when the dashboard is destroyed, which the wait further
        // down relies on.
        const QPointer<AdminDashboardScreen> screen = openWithBook(book(fiveDebtors()));
        ASSERT_TRUE(screen);
        // The notice of a file being made waits on the clock: a slow turn shows none over the screen.
        Clock::set(Clock::now());
        // Dialogs and snacks add up over both rounds, so each round compares with its own starting
        // counts instead of with zero.
        const qsizetype shownDialogs = dialogs.size();
        const qsizetype shownSnacks = snacks.size();
        // Set up before the click, so that the report's work is caught and held instead of running
        // at once.
        test::HeldWorkers workers;
        click(screen->findChild<PelveraButton*>(QLatin1String(button)));
        ASSERT_TRUE(workers.holding()) << "the report is made on a worker";
        // Replaces all open pages, so the dashboard is destroyed and not merely covered.
        navigator.pushNamedAndRemoveUntil(QStringLiteral("/elsewhere"));
        ASSERT_TRUE(waitUntil([&] { return screen.isNull(); }));
        // The work is let go only after the screen is gone, so its result arrives with nobody left
        // to receive it. Released earlier, it could finish while the dashboard is still there and
        // prove nothing.
        ASSERT_TRUE(workers.releaseAndSettle());
        test::drainEvents();
        EXPECT_TRUE(fakes.printing->printed.isEmpty());
        EXPECT_TRUE(fakes.printing->shared.isEmpty());
        EXPECT_EQ(dialogs.size(), shownDialogs);
        EXPECT_EQ(snacks.size(), shownSnacks);
        // The stopped clock would otherwise carry over into the next round and into later tests.
        Clock::reset();
    }
}

TEST_F(AdminDebtBookReportTest, PdfEmbedsOnlyTheTwoCarriedFacesInEitherLanguage)
{
    Json debtors = fiveDebtors();
    // Arabic letters, guillemets and Arabic-Indic digits beside the Latin names: any character the
    // two faces lack would bring a fallback font into the file.
    debtors.push_back({{"id", 8}, {"fullName", "مها «الشمري»"}, {"phone", "٠٥٩٩"}, {"balance", 75.5}});
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        AdminDashboardScreen* screen = openWithBook(book(debtors), language);
        // The sets have to be equal, so a third font fails and so does a missing regular or bold
        // face.
        EXPECT_EQ(test::embeddedFonts(screen->debtBookReportPdf()),
                  (QSet<QString>{QStringLiteral("PelvoraSans-Regular"), QStringLiteral("PelvoraSans-Bold")}))
            << language.toStdString();
        navigator.pop();
    }
}

TEST_F(AdminDebtBookReportTest, ArabicAvatarAndScreenshots)
{
    AdminDashboardScreen* screen = openWithBook(book(fiveDebtors()), QStringLiteral("ar"));
    QStringList initials;
    for (QLabel* initial : screen->findChildren<QLabel*>(QStringLiteral("adminDebtorInitial")))
        initials.append(initial->text());
    // Initials of the three highest debtors, Top, the nameless one and Mid Store. Latin names keep
    // their Latin initial in the Arabic interface, and the one without a name gets an Arabic
    // letter.
    EXPECT_EQ(initials, (QStringList{"T", QStringLiteral("ع"), "M"}));
    screenshot(QStringLiteral("admin_debt_book_tab_ar"), QSize(1280, 1100));
    // Clears any error set on the printing fake, so that the page can be turned into an image.
    fakes.printing->rasterError.reset();
    const QImage page = test::await(fakes.printing->rasterizePage(screen->debtBookReportPdf(), 0, 72));
    // The picture is saved only when a folder is given in the environment and an image came back;
    // otherwise this step is passed over without failing.
    if (const QString folder = qEnvironmentVariable("PELVORA_SCREENSHOT_DIR"); !folder.isEmpty() && !page.isNull())
        page.save(folder + QStringLiteral("/admin_debt_book_pdf_ar.png"));
    // The Arabic dashboard is closed first, because openWithBook() stores the book again and opens
    // another one in English.
    navigator.pop();
    openWithBook(book(fiveDebtors()), QStringLiteral("en"));
    screenshot(QStringLiteral("admin_debt_book_tab_en"), QSize(1280, 1100));
}

} // namespace
} // namespace pelvora

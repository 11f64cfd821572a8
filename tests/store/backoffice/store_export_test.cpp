/*
 * Drives the store screen over a fake server, file saver and file picker to check what its
 * spreadsheet exports and imports write, say and draw. A test first signs a user in and lets the
 * screen settle on a one-item snapshot, then starts an action and polls until a save, a message or
 * a form turns up. The recorded snack bars and saved files are shared state that grows through a
 * test, so checks clear it, compare it with an earlier count or read the last entry. The later
 * tests start the column-mapping coroutine, work its form through the navigator and then await the
 * same task for the chosen keys or for nothing. The drawing tests at the end measure where the
 * number, title and sample of an entry land across the line, in both text directions.
 */
#include "app/store/backoffice/store_spreadsheet_actions.h"
#include "app/store/spreadsheet/xlsx_reader.h"
#include "tests/store/backoffice/store_screen_fixture.h"
#include "tests/support/held_workers.h"

#include "app/base/clock.h"
#include "app/core/widgets/file_preparation.h"

#include <gtest/gtest.h>

#include <future>

namespace pelvora::test {
namespace {

// The argument becomes the name of the single product, which lets a test tell where a workbook's
// data came from: a snapshot served as "Synced" and one served as "Full history" differ in that
// cell alone.
Json shop(const char* name)
{
    // The one item carries a purchase cost and the one account a debt, so a copy made for staff
    // without those rights has something to leave out.
    return Json{{"workspace", {{"name", "Shop"}}},
                {"products", Json::array({Json{{"id", 1}, {"clientRef", "p-1"}, {"name", name}, {"averagePurchaseCost", 2},
                                               {"units", Json::array()}}})},
                {"parties", Json::array({Json{{"clientRef", "a-1"}, {"name", "Ali"}, {"payableBalance", 3}}})},
                {"invoices", Json::array()}, {"payments", Json::array()}, {"warehouses", Json::array()},
                {"paymentMethods", Json::array()}};
}

// Every workbook the store saves, by the screen's action that saves it.
struct WorkbookSave {
    const char* name;
    // A pointer to member, so one loop can run the same checks over different actions; it is
    // called as (screen.data()->*save.save)() on whichever screen is open at the time.
    void (StoreManagementScreen::*save)();
};
const WorkbookSave kWorkbookSaves[] = {
    {"the store workbook", &StoreManagementScreen::exportWorkspaceExcel},
    {"the items workbook", &StoreManagementScreen::exportProductsExcel},
    {"the items template", &StoreManagementScreen::downloadProductsTemplate},
    {"the accounts template", &StoreManagementScreen::downloadAccountsTemplate},
    {"the invoices template", &StoreManagementScreen::downloadInvoiceTemplate},
};

// The store screen's fixture over a one-item shop, the snack bars recorded.
class StoreExportTest : public StoreScreenTest {
protected:
    // The replies are registered here, before a test opens the screen, so the screen's own copy is
    // built from "Synced". A test that wants the export to see other data replaces the snapshot
    // reply after opening.
    void SetUp() override
    {
        StoreScreenTest::SetUp();
        AlertHost::TestHook hook;
        hook.snackShown = [this](const AlertHost::SnackRecord& snack) { snacks.append(snack.text); };
        AlertHost::setTestHook(hook);
        server->on("GET", "/store-management/snapshot", FakeResponse::json(shop("Synced")));
        server->on("GET", "/public-stores/orders/seller", FakeResponse::json(Json{{"orders", Json::array()}}));
    }

    // Signing in comes first because the screen is built for the user of the moment. The final
    // wait lets the opening requests finish; without it they could be counted as part of the
    // export a test starts next.
    void openAs(Json user)
    {
        signInAs(std::move(user));
        auto* built = new StoreManagementScreen;
        navigator.pushPage(built);
        screen = built;
        navigator.resize(900, 640);
        navigator.show();
        waitIdle();
    }

    // The saved workbook's sheets by name.
    QMap<QString, QList<QStringList>> exported()
    {
        // Reads only the latest save, and gives an empty map when nothing was saved. The map is
        // ordered by sheet name, so its keys do not tell the order of sheets in the workbook, and
        // two sheets of one name would leave just the second.
        QMap<QString, QList<QStringList>> sheets;
        if (fakes.fileSaver->saves.isEmpty())
            return sheets;
        for (const auto& [name, rows] : XlsxReader::read(fakes.fileSaver->saves.last().bytes))
            sheets.insert(name, rows);
        return sheets;
    }

    qsizetype fullHistoryFetches() const
    {
        qsizetype count = 0;
        // The screen also asks for this path without the full history, so the path alone proves
        // nothing. Only a request whose whole query equals the text below is counted; one more
        // parameter would drop it from the count.
        for (const FakeRequest& request : server->requestsTo("GET", "/store-management/snapshot"))
            if (request.rawQuery == "include_full_history=1")
                ++count;
        return count;
    }

};

// A coroutine outlives the call that starts it, so the context and the gate are taken by value.
// The result goes through a pointer, whose target must therefore live until the coroutine has
// finished. The gate is a shared future because that can be copied into the callable, which a
// plain future cannot.
QCoro::Task<void> prepareInto(QPointer<QWidget> context, std::shared_future<void> gate, std::optional<QByteArray>* made)
{
    const auto make = [gate] {
        gate.wait();
        return QByteArray("made");
    };
    *made = co_await prepareFileOffThread(std::move(context), make);
}

// A file that takes long to make is made off the GUI thread, which keeps answering; after a moment
// a snack bar says that the file is being prepared, and it goes when the file is ready.
TEST_F(StoreExportTest, ALongMakingOfAFileIsToldUntilTheFileIsReady)
{
    openAs(Json{{"id", 7}, {"username", "owner"}, {"name", "Sami"}});
    std::promise<void> release;
    // Fulfils the promise when destroyed, so the worker waiting on the gate is let go even when an
    // assertion leaves the test early. A promise accepts one value and throws on a second, which
    // is why the guard is built in place inside the optional: a temporary copied in would fulfil
    // it once by itself.
    struct Release {
        std::promise<void>& promise;
        ~Release() { promise.set_value(); }
    };
    std::optional<QByteArray> made;
    std::optional<Release> opened(std::in_place, release); // opens the gate however the test ends
    QCoro::Task<void> making = prepareInto(QPointer<QWidget>(screen.data()), release.get_future().share(), &made);
    drainEvents();
    EXPECT_TRUE(snacks.isEmpty()) << "nothing at once";
    // The notice is due after a delay, and moving the test clock past it brings it on without a
    // real wait. The check above has already shown that nothing is said before that.
    Clock::advance(FilePreparationNotice::kDelay);
    ASSERT_TRUE(waitUntil([&] { return snacks.contains(QStringLiteral("جارٍ تجهيز الملف…")); }));
    // The recorded texts prove that a bar was shown at some time, not that it has gone since.
    // Looking for a visible bar widget in the window answers both, and so serves before and after
    // the gate opens.
    const auto snackShown = [&] {
        for (QWidget* bar : screen->window()->findChildren<QWidget*>(QStringLiteral("pelveraSnackBar")))
            if (bar->isVisible())
                return true;
        return false;
    };
    EXPECT_TRUE(snackShown());
    EXPECT_FALSE(made);
    // Destroying the guard opens the gate: the worker returns its bytes, the coroutine resumes and
    // fills the result. Until this point the result has to be empty, as checked just above.
    opened.reset();
    ASSERT_TRUE(waitUntil([&] { return made.has_value(); }));
    EXPECT_EQ(*made, QByteArray("made"));
    EXPECT_FALSE(snackShown());
}

TEST_F(StoreExportTest, FullHistoryWhenTheServiceAnswersElseTheLocalCopyWithItsNotice)
{
    openAs(Json{{"id", 7}, {"username", "owner"}, {"name", "Sami"}});
    // Changed after the screen has loaded, so its own copy still says "Synced" while a new fetch
    // gets "Full history". The name found in the workbook then shows which of the two was
    // exported.
    server->on("GET", "/store-management/snapshot", FakeResponse::json(shop("Full history")));
    screen->exportWorkspaceExcel();
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 1; }));
    EXPECT_EQ(fullHistoryFetches(), 1);
    const auto& save = fakes.fileSaver->saves.last();
    EXPECT_EQ(save.name, QStringLiteral("store_data_2026-12-19"));
    EXPECT_EQ(save.extension, QStringLiteral("xlsx"));
    // Row 0 holds the column titles, so row 1, column 0 is the name of the first item.
    EXPECT_EQ(exported()["Inventory"][1][0], QStringLiteral("Full history"));
    drainEvents();
    EXPECT_TRUE(snacks.isEmpty());

    // The service fails: the screen's copy is saved and the notice follows.
    server->on("GET", "/store-management/snapshot", FakeResponse::empty(500));
    screen->exportWorkspaceExcel();
    // The notice comes after the save, so waiting for the second file alone could reach the checks
    // before the message has been recorded.
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 2 && !snacks.isEmpty(); }));
    EXPECT_EQ(exported()["Inventory"][1][0], QStringLiteral("Synced"));
    EXPECT_EQ(snacks, QStringList{store_spreadsheet::kLocalExportNotice});
}

TEST_F(StoreExportTest, InventoryOnlyStaffGetTheLocalRedactedCopyWithoutAFetch)
{
    // A sub-user with the inventory right but none for debts or costs. The export has to come from
    // the copy already held by the screen, with the purchase price column and the accounts left
    // out.
    openAs(Json{{"id", 8}, {"username", "clerk"}, {"isSubUser", true}, {"parentUserId", 7},
                {"permissions", {{"canAccessStoreManagement", true}, {"canManageStoreInventory", true}}}});
    // Opening the screen fetches the snapshot too, so the proof that the export made no request is
    // an unchanged count, not a count of zero.
    const qsizetype before = server->requestsTo("GET", "/store-management/snapshot").size();
    screen->exportWorkspaceExcel();
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 1 && !snacks.isEmpty(); }));
    EXPECT_EQ(server->requestsTo("GET", "/store-management/snapshot").size(), before);
    const auto sheets = exported();
    EXPECT_FALSE(sheets["Inventory"][0].contains(QStringLiteral("سعر الشراء")));
    // One row means the titles alone. The snapshot does hold one account, Ali, so a copy that kept
    // the accounts would have two rows here.
    EXPECT_EQ(sheets["Accounts"].size(), 1) << "no accounts without the debts right";

    screen->downloadAccountsTemplate();
    ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == 2; }));
    EXPECT_EQ(fakes.fileSaver->saves.last().name, QStringLiteral("accounts_import_template"));
    EXPECT_EQ(exported().keys(), QStringList{QStringLiteral("Accounts")});
}

// Every workbook and template the store saves answers the saver's result as the other exports do:
// a saved or cancelled file says nothing of a failure, a failed save is shown with the saver's text.
TEST_F(StoreExportTest, AFailedSaveOfAWorkbookOrTemplateIsShownWithTheSaversText)
{
    using Status = platform::FileSaveResult::Status;
    openAs(Json{{"id", 7}, {"username", "owner"}, {"name", "Sami"}});
    QStringList shown;
    AlertHost::TestHook hook;
    // This hook takes the place of the one from the set-up, so it has to record the snack bars
    // again as well as watch the dialogs.
    hook.snackShown = [this](const AlertHost::SnackRecord& snack) { snacks.append(snack.text); };
    // The label texts are collected before the dialog is rejected, and rejecting it at once keeps
    // it from staying open over the next case of the loop.
    hook.dialogOpened = [&shown](QDialog* dialog) {
        for (QLabel* label : dialog->findChildren<QLabel*>())
            shown.append(label->text());
        dialog->reject();
    };
    AlertHost::setTestHook(hook);
    for (const WorkbookSave& save : kWorkbookSaves) {
        for (const Status answer : {Status::Saved, Status::Cancelled, Status::Failed}) {
            SCOPED_TRACE(std::string(save.name) + " " + std::to_string(int(answer)));
            shown.clear();
            fakes.fileSaver->answer = answer;
            const qsizetype before = fakes.fileSaver->saves.size();
            (screen.data()->*save.save)();
            // The fake saver records the request whatever it answers, so a cancelled or failed
            // save also raises the count by one. This marks the moment the saver was reached, not
            // that a file was kept.
            ASSERT_TRUE(waitUntil([&] { return fakes.fileSaver->saves.size() == before + 1; }));
            if (answer == Status::Failed) {
                ASSERT_TRUE(waitUntil([&] { return !shown.isEmpty(); })) << "told to the user";
            }
            // For a saved or cancelled file there is no event to wait for, so pending events are
            // run first; a message still on its way would otherwise be missed by the check for
            // none.
            drainEvents();
            EXPECT_EQ(shown.filter(fakes.fileSaver->failureMessage).size(), answer == Status::Failed ? 1 : 0)
                << shown.join(u'|').toStdString();
        }
    }
    // The hook holds a reference to the local list of texts, so it must be gone before that list
    // is destroyed at the end of the test.
    AlertHost::clearTestHook();
}

// A workbook still being made when the store closes is not saved: no save dialog over another page,
// no message.
TEST_F(StoreExportTest, ClosedWhileItsWorkbookIsMadeItShowsNothing)
{
    // The page the store is left for.
    navigator.pushPage(new QWidget);
    // Each round opens a new screen over the plain page and pops it again, so the next action
    // starts from the same stack. The list of saves is not cleared between rounds because it has
    // to stay empty through them all.
    for (const WorkbookSave& save : kWorkbookSaves) {
        SCOPED_TRACE(save.name);
        openAs(Json{{"id", 7}, {"username", "owner"}, {"name", "Sami"}});
        // Follows this very screen, so the test can tell when it has really been destroyed.
        const QPointer<StoreManagementScreen> store = screen;
        ASSERT_TRUE(store);
        const qsizetype shown = snacks.size();
        // The workers are held before the action starts. The order after that is the point of the
        // test: the work is under way, the screen is popped and destroyed, and only then may the
        // worker finish, so its result arrives with no screen left to show it.
        HeldWorkers workers;
        (store.data()->*save.save)();
        ASSERT_TRUE(workers.holding()) << "the workbook is made on a worker";
        ASSERT_TRUE(navigator.pop());
        ASSERT_TRUE(waitUntil([&] { return store.isNull(); }));
        ASSERT_TRUE(workers.releaseAndSettle());
        drainEvents();
        EXPECT_TRUE(fakes.fileSaver->saves.isEmpty());
        EXPECT_EQ(snacks.size(), shown);
    }
}

} // namespace
} // namespace pelvora::test

namespace pelvora::test {
namespace {

// Tells the picker how much a row looks like the title row, by the number of known titles in it.
// For the CSV below the rows "title", "name,phone" and "Tea,1" score 0, 1 and 0, so the second is
// taken for the headers and the line above it is passed over.
int knownTitles(const QStringList& row)
{
    return int(std::count(row.begin(), row.end(), QStringLiteral("name")));
}

TEST_F(StoreExportTest, PickingReadsTheFileOrSaysWhyNot)
{
    openAs(Json{{"id", 7}, {"username", "owner"}, {"name", "Sami"}});
    const QPointer<QWidget> context(screen.data());
    // The extension is in capitals on purpose: the kind of file must be recognised whatever the
    // case of its name.
    fakes.fileSelector->file = platform::PickedFile{QStringLiteral("list.CSV"), QByteArray("title\nname,phone\nTea,1\n"), {}};
    const auto picked = await(store_spreadsheet::pickSpreadsheetRows(context, knownTitles));
    ASSERT_TRUE(picked.has_value());
    EXPECT_EQ(picked->headers, (QStringList{QStringLiteral("name"), QStringLiteral("phone")}));
    EXPECT_EQ(fakes.fileSelector->requests.last(), (QStringList{QStringLiteral("csv"), QStringLiteral("xlsx")}));

    struct Case {
        std::optional<platform::PickedFile> file;
        QString message;
    };
    // Three ways to end without rows: the user picks nothing, which is silent; the file has only
    // blank lines, so no title row is found; the bytes are not a workbook, so reading fails.
    const Case cases[] = {
        {std::nullopt, QString()},
        {platform::PickedFile{QStringLiteral("a.csv"), QByteArray(" \n\n"), {}}, QStringLiteral("لم أجد صف عناوين في الملف.")},
        {platform::PickedFile{QStringLiteral("a.xlsx"), QByteArray("not a zip"), {}}, QStringLiteral("تعذر قراءة الملف: ")},
    };
    for (const Case& c : cases) {
        snacks.clear();
        fakes.fileSelector->file = c.file;
        EXPECT_FALSE(await(store_spreadsheet::pickSpreadsheetRows(context, knownTitles)).has_value());
        // An empty expectation needs its own branch, since every text starts with the empty string
        // and the prefix check would pass whatever was shown. The prefix is used for the others
        // because the read failure goes on with details of its own.
        if (c.message.isEmpty()) {
            EXPECT_TRUE(snacks.isEmpty());
        } else {
            ASSERT_EQ(snacks.size(), 1) << c.message.toStdString();
            EXPECT_TRUE(snacks[0].startsWith(c.message)) << snacks[0].toStdString();
        }
    }
}

} // namespace
} // namespace pelvora::test

#include "app/core/bidi_text.h"
#include "app/store/backoffice/store_screen_widgets.h"
#include "app/core/widgets/pelvera_button.h"
#include "tests/support/screenshot.h"
#include "tests/support/language_check.h"
#include "tests/support/text_places.h"

#include "app/core/app_locale_service.h"

#include <QComboBox>

namespace pelvora::test {
namespace {

// The interface language switched as the application switches it, its direction included: a
// combo box paints its text and its list in the application's direction, not the form's.
// Undone when the test ends.
class ApplicationLanguage {
public:
    // The locale change is awaited before the screen is switched, so a form opened after this
    // object is made finds both in the new language.
    ApplicationLanguage(QWidget* screen, const QString& code)
    {
        await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(code)));
        setInterfaceLanguage(screen, code);
    }
    ~ApplicationLanguage() { testonly::resetAppLocaleService(); }
    // The destructor resets the shared locale service, so a copy going out of scope would undo the
    // language while the original is still in use.
    ApplicationLanguage(const ApplicationLanguage&) = delete;
    ApplicationLanguage& operator=(const ApplicationLanguage&) = delete;
};

TEST_F(StoreExportTest, MappingFormNeedsDistinctColumnsAndMovesTheKeys)
{
    openAs(Json{{"id", 7}, {"username", "owner"}, {"name", "Sami"}});
    const QStringList headers = {QStringLiteral("الاسم"), QStringLiteral("mobile"), QString()};
    // Turns a column title into the key it stands for. The Arabic title for a name gives "name";
    // any other is trimmed and put in lower case, so "mobile" stays as it is and matches neither
    // of the two fields asked for.
    const auto keyOf = [](const QString& title) {
        return title == QStringLiteral("الاسم") ? QStringLiteral("name") : title.trimmed().toLower();
    };
    const auto label = [](const QString& key, const AppLocalizer&) { return key == QLatin1String("name") ? QStringLiteral("الاسم") : QStringLiteral("النوع"); };
    // The first row is blank and the second has values, so a sample has to be looked for further
    // down than the first row. The third column has no title either, and its entry is built from
    // its number and the sample "supplier".
    const QList<QStringList> rows = {{QString(), QString(), QString()}, {QStringLiteral("Ali"), QStringLiteral("0599"), QStringLiteral("supplier")}};
    QCoro::Task<std::optional<QStringList>> task = store_spreadsheet::mapImportHeaders(
        QPointer<QWidget>(screen.data()), {QStringLiteral("name"), QStringLiteral("mobile"), QString()}, keyOf, label,
        headers, {QStringLiteral("name"), QStringLiteral("type")}, rows, QStringLiteral("مطابقة أعمدة الحسابات"));
    QComboBox* name = nullptr;
    QComboBox* type = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        name = navigator.findChild<QComboBox*>(QStringLiteral("mappingColumn_name"));
        type = navigator.findChild<QComboBox*>(QStringLiteral("mappingColumn_type"));
        return name && type && name->isVisible();
    }));
    auto* page = navigator.findChild<store_screen::StoreFormPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(name->currentIndex(), 0) << "the name column is preselected";
    // No column has the key "type", so nothing is chosen for it and the form cannot be saved yet.
    EXPECT_EQ(type->currentIndex(), -1);
    EXPECT_EQ(stripIsolates(type->itemText(2)), QStringLiteral("3. عمود بلا عنوان — supplier"));
    EXPECT_FALSE(page->saveButton()->isEnabled());
    drainEvents();
    saveScreenshot(page, QStringLiteral("store_import_mapping_ar"));

    // The same column twice keeps the button off.
    type->setCurrentIndex(0);
    // In Qt, setting the index from code does not send the activated signal, which stands for a
    // choice made by the user. The test sends it by hand so that the form takes note of the pick.
    emit type->activated(0);
    ASSERT_TRUE(waitUntil([&] {
        // The drop-down is looked up again on each try, so the check does not rest on a pointer
        // from before the pick was handled.
        type = navigator.findChild<QComboBox*>(QStringLiteral("mappingColumn_type"));
        return page->saveButton() && !page->saveButton()->isEnabled() && type && type->currentIndex() == 0;
    }));
    name = navigator.findChild<QComboBox*>(QStringLiteral("mappingColumn_name"));
    name->setCurrentIndex(2);
    // Name now takes column 2 while type holds column 0. The two are distinct and both fields have
    // a column, so the button comes on.
    emit name->activated(2);
    ASSERT_TRUE(waitUntil([&] { return page->saveButton()->isEnabled(); }));
    page->submitForm();
    const std::optional<QStringList> keys = await(std::move(task));
    ASSERT_TRUE(keys.has_value());
    // One key for each column, in column order: column 0 was "name" and is now "type", column 1
    // was not picked and keeps "mobile", and column 2 had no key and is now "name".
    EXPECT_EQ(*keys, (QStringList{QStringLiteral("type"), QStringLiteral("mobile"), QStringLiteral("name")}));

    // The same form in English, for the look; left with Cancel.
    const ApplicationLanguage inEnglish(screen, QStringLiteral("en"));
    QCoro::Task<std::optional<QStringList>> english = store_spreadsheet::mapImportHeaders(
        QPointer<QWidget>(screen.data()), {QStringLiteral("name"), QStringLiteral("mobile"), QString()}, keyOf, label,
        headers, {QStringLiteral("name"), QStringLiteral("type")}, rows, QStringLiteral("Match account columns"));
    store_screen::StoreFormPage* again = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        again = navigator.findChild<store_screen::StoreFormPage*>();
        // The first form may still be a child of the navigator for a while, so the new one is
        // accepted only when it is a different object and visible.
        return again && again != page && again->isVisible();
    }));
    drainEvents();
    EXPECT_EQ(stripIsolates(again->findChild<QComboBox*>(QStringLiteral("mappingColumn_type"))->itemText(2)),
              QStringLiteral("3. Unnamed column — supplier"));
    saveScreenshot(again, QStringLiteral("store_import_mapping_en"));
    // Closing without submitting ends the waiting coroutine with no keys, which tells the caller
    // that the import was given up.
    again->close(false);
    EXPECT_FALSE(await(std::move(english)).has_value());
}

} // namespace
} // namespace pelvora::test

#include "app/core/app_localizer.h"

#include <QGuiApplication>
#include <QAbstractItemView>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>

#include <algorithm>
#include <optional>

namespace pelvora::test {
namespace {

// The mapping form the navigator shows and its drop-down for `key`, once both are on screen and no
// page slides; none when that never came.
struct ShownMapping {
    store_screen::StoreFormPage* page = nullptr;
    QComboBox* choice = nullptr;
};
// Both members are null when the wait runs out, so a caller must check the drop-down before using
// either. The page and the drop-down are searched afresh on each try, because a form may appear or
// rebuild its fields while the wait goes on.
ShownMapping shownMapping(const Navigator& navigator, const QString& key)
{
    ShownMapping shown;
    if (!waitUntil([&] {
            shown.page = navigator.findChild<store_screen::StoreFormPage*>();
            shown.choice = shown.page ? shown.page->findChild<QComboBox*>(QStringLiteral("mappingColumn_") + key) : nullptr;
            return shown.choice && shown.choice->isVisible() && !navigator.isInTransition();
        }))
        return {};
    return shown;
}

// The form stays open across a change of language: its title, labels, hint and column names are made
// again in the new language, and the columns already picked stay picked.
TEST_F(StoreExportTest, MappingFormFollowsALanguageChangeKeepingThePicks)
{
    openAs(Json{{"id", 7}, {"username", "owner"}, {"name", "Sami"}});
    const ApplicationLanguage inArabic(screen, QStringLiteral("ar"));
    // The titles and the sample row are in Latin letters on purpose: once the form is in English,
    // any Arabic letter still on it can only come from a text the form did not make again.
    const QStringList headers = {QStringLiteral("Full name"), QStringLiteral("mobile"), QString()};
    const auto keyOf = [](const QString& title) { return title == QLatin1String("Full name") ? QStringLiteral("name") : title; };
    const auto label = [](const QString& key, const AppLocalizer& texts) {
        return key == QLatin1String("name") ? texts.text(QStringLiteral("اسم الحساب"), QStringLiteral("Account name"))
                                            : texts.text(QStringLiteral("نوع الحساب"), QStringLiteral("Account type"));
    };
    // The form's title is given as a function of the language here, not as a ready text as in the
    // test before, so that it can be made again when the language changes.
    const auto title = [](const AppLocalizer& texts) {
        return texts.text(QStringLiteral("مطابقة أعمدة الحسابات"), QStringLiteral("Match account columns"));
    };
    QCoro::Task<std::optional<QStringList>> task = store_spreadsheet::mapImportHeaders(
        QPointer<QWidget>(screen.data()), {QStringLiteral("name"), QStringLiteral("mobile"), QString()}, keyOf, label, headers,
        {QStringLiteral("name"), QStringLiteral("type")}, {{QStringLiteral("Ali"), QStringLiteral("0599"), QStringLiteral("supplier")}},
        title);
    ShownMapping shown = shownMapping(navigator, QStringLiteral("type"));
    ASSERT_NE(shown.choice, nullptr);
    // A guarded pointer becomes null if the form is destroyed, which is how the test tells the
    // same page being reworded from a new one put in its place.
    QPointer<store_screen::StoreFormPage> page = shown.page;
    shown.choice->setCurrentIndex(2);
    emit shown.choice->activated(2);
    ASSERT_TRUE(waitUntil([&] { return (shown = shownMapping(navigator, QStringLiteral("type"))).choice && shown.choice->currentIndex() == 2; }));

    await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(QStringLiteral("en"))));
    setInterfaceLanguage(screen, QStringLiteral("en"));
    const QStringList english = {QStringLiteral("Match account columns"), QStringLiteral("Account name"),
                                 QStringLiteral("Account type"), QStringLiteral("Continue import")};
    // Kept outside the wait so that, when the wait fails, the message lists the texts seen on the
    // last try.
    QStringList shownNow;
    EXPECT_TRUE(waitUntil([&] {
        shownNow = page ? shownTexts(page) : QStringList();
        return page && withArabicLetters(shownNow).isEmpty() &&
               std::all_of(english.begin(), english.end(), [&](const QString& text) { return shownNow.contains(text); });
    })) << "shown: " << shownNow.join(QStringLiteral(" | ")).toStdString();
    ASSERT_TRUE(page) << "the same page";
    shown = shownMapping(navigator, QStringLiteral("type"));
    ASSERT_NE(shown.choice, nullptr);
    EXPECT_EQ(shown.choice->currentIndex(), 2) << "the pick stays";
    EXPECT_EQ(stripIsolates(shown.choice->itemText(2)), QStringLiteral("3. Unnamed column — supplier"));
    page->close(false);
    EXPECT_FALSE(await(std::move(task)).has_value());
}

// Number, title, sample: left to right in an English form, right to left in an Arabic one, with the
// title and the sample in either script (two Arabic texts side by side in an English entry must
// not run together into one right-to-left stretch, nor two Latin ones in an Arabic entry).
TEST(MappingEntries, ReadInTheFormsOrderWhateverTheScripts)
{
    const QFont font = QGuiApplication::font();
    const std::pair<const char*, const char*> cases[] = {
        {"الاسم", "Ali"}, {"Phone", "علي"}, {"mobile", "0599 123"}, {"الهاتف", "٠٥٩٩"}, {"اسم الصنف", "شاي أخضر"}};
    for (const QLocale::Language language : {QLocale::Arabic, QLocale::English}) {
        const AppLocalizer texts{QLocale(language)};
        for (const auto& [title, sample] : cases) {
            // The column is counted from 0 and shown from 1, so index 2 gives the "3" looked for
            // below. The places come back in the order the parts are asked for: number, title,
            // sample.
            const QString entry = store_spreadsheet::columnChoiceText(2, QString::fromUtf8(title), QString::fromUtf8(sample), texts);
            const QList<qreal> x = placesOf(entry, {QStringLiteral("3"), QString::fromUtf8(title), QString::fromUtf8(sample)},
                                            texts.textDirection(), font);
            const std::string what = std::string(texts.isArabic() ? "Arabic" : "English") + " form: " + title + " / " + sample;
            if (texts.isArabic()) {
                // In an Arabic form the number stands furthest right, so the positions must fall
                // from number to title to sample; in an English one they must rise.
                EXPECT_TRUE(x[0] > x[1] && x[1] > x[2]) << what;
            } else {
                EXPECT_TRUE(x[0] < x[1] && x[1] < x[2]) << what;
            }
        }
    }
}

// The form in both languages over a file titled in Arabic and one titled in English, to look at.
TEST_F(StoreExportTest, MappingFormScreenshotsOfArabicAndEnglishTitles)
{
    openAs(Json{{"id", 7}, {"username", "owner"}, {"name", "Sami"}});
    struct File {
        QString name;
        QStringList headers;
        QStringList sample;
    };
    const File files[] = {
        {QStringLiteral("arabic_titles"), {QStringLiteral("الاسم"), QStringLiteral("الهاتف"), QStringLiteral("ملاحظات")},
         {QStringLiteral("Ali Hasan"), QStringLiteral("0599 123 456"), QStringLiteral("زبون دائم")}},
        {QStringLiteral("english_titles"), {QStringLiteral("Name"), QStringLiteral("Phone"), QStringLiteral("Notes")},
         {QStringLiteral("علي حسن"), QStringLiteral("0599 123 456"), QStringLiteral("regular")}},
    };
    const auto keyOf = [](const QString& title) {
        if (title == QStringLiteral("الاسم") || title == QStringLiteral("Name"))
            return QStringLiteral("name");
        if (title == QStringLiteral("الهاتف") || title == QStringLiteral("Phone"))
            return QStringLiteral("phone");
        return title;
    };
    const auto label = [](const QString& key, const AppLocalizer&) { return key == QLatin1String("name") ? QStringLiteral("الاسم") : QStringLiteral("الهاتف"); };
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        const ApplicationLanguage inLanguage(screen, language);
        for (const File& file : files) {
            QStringList keys;
            for (const QString& header : file.headers)
                keys.append(keyOf(header));
            QCoro::Task<std::optional<QStringList>> task = store_spreadsheet::mapImportHeaders(
                QPointer<QWidget>(screen.data()), keys, keyOf, label, file.headers,
                {QStringLiteral("name"), QStringLiteral("phone")}, {file.sample}, QStringLiteral("Match columns"));
            const ShownMapping shown = shownMapping(navigator, QStringLiteral("phone"));
            store_screen::StoreFormPage* page = shown.page;
            QComboBox* phone = shown.choice;
            ASSERT_NE(phone, nullptr);
            // The second header maps to "phone", so that column is already picked when the form
            // opens. For the English file the closed box reads "2. Phone — 0599 123 456" once the
            // invisible direction marks are removed.
            EXPECT_EQ(stripIsolates(phone->currentText()),
                      QStringLiteral("2. %1 — %2").arg(file.headers[1], file.sample[1]));
            saveScreenshot(page, QStringLiteral("store_import_mapping_%1_%2").arg(file.name, language));
            phone->showPopup();
            ASSERT_TRUE(waitUntil([&] { return phone->view()->isVisible(); }));
            saveScreenshot(phone->view()->window(), QStringLiteral("store_import_mapping_%1_%2_list").arg(file.name, language));
            phone->hidePopup();
            page->close(false);
            EXPECT_FALSE(await(std::move(task)).has_value());
            // The next round looks for a form by its type, so the closed one must be gone first or
            // it could be found in place of the new one.
            ASSERT_TRUE(waitUntil([&] { return !navigator.findChild<store_screen::StoreFormPage*>(); }));
        }
    }
}

// What a widget really draws: each text run handed to the paint engine, with where it starts and
// ends across the line (after the painter's transform), so a test can read the visual order of
// the parts of an entry.
class DrawnTextRecorder : public QPaintDevice {
public:
    struct Run {
        QString text;
        QRectF place;
    };
    const QList<Run>& runs() const { return recorded; }
    QPaintEngine* paintEngine() const override { return &engine; }

protected:
    // Describes a fixed surface of 2000 by 2000 pixels at 96 dots per inch, so what is measured on
    // it does not hang on the real screen.
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmWidth:
            return 2000;
        case PdmHeight:
            return 2000;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDepth:
            return 32;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            // Qt reads this metric as the pixel ratio multiplied by a fixed scale, so returning
            // the bare scale means a ratio of exactly 1.
            return int(devicePixelRatioFScale());
        default:
            return 0;
        }
    }

private:
    class Engine : public QPaintEngine {
    public:
        // Claiming all features keeps QPainter from emulating missing ones on its own, so the text
        // reaches the engine as it was asked for and the transform is still there to be applied.
        explicit Engine(QList<Run>* runs) : QPaintEngine(QPaintEngine::AllFeatures), runs(runs) {}
        bool begin(QPaintDevice*) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState&) override {}
        // Pixmaps, paths and polygons, such as a row's background or an icon, are accepted and
        // dropped, because only the text matters here.
        void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
        void drawPath(const QPainterPath&) override {}
        void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
        void drawTextItem(const QPointF& origin, const QTextItem& item) override
        {
            // The origin of a text item lies on its baseline, so the top is found by going up by
            // the ascent. An origin of (10, 50) with ascent 12, descent 4 and width 30 gives a box
            // from (10, 38), 30 wide and 16 high.
            const QRectF local(origin.x(), origin.y() - item.ascent(), item.width(), item.ascent() + item.descent());
            runs->append({item.text(), painter()->transform().mapRect(local)});
        }
        Type type() const override { return QPaintEngine::User; }

    private:
        QList<Run>* runs;
    };
    QList<Run> recorded;
    // Mutable because Qt asks for the engine through a const method yet expects a pointer it can
    // change. It writes into the list declared just above, which is therefore built before it and
    // destroyed after it.
    mutable Engine engine{&recorded};
};

// The view's own item options are protected; this reaches them as the view's paint does.
struct ItemViewOptions : QAbstractItemView {
    using QAbstractItemView::initViewItemOption;
};

// The runs one entry of a list draws: its delegate painting with the view's item options, on a
// painter in the view's direction and font, as the view paints it.
QList<DrawnTextRecorder::Run> drawnEntry(QAbstractItemView* view, int row)
{
    // The options are filled through a pointer to a member of the base class, so the call works on
    // any item view and still reaches an override in the view's own class.
    QStyleOptionViewItem option;
    (view->*(&ItemViewOptions::initViewItemOption))(&option);
    const QModelIndex index = view->model()->index(row, 0);
    // The view's general options do not say where the entry lies, so its rectangle is set for the
    // row; the delegate lays out its text within it.
    option.rect = view->visualRect(index);
    DrawnTextRecorder drawn;
    QPainter painter(&drawn);
    // A painter on a plain device knows nothing of the widget, so direction and font are handed
    // over by hand. Without them the entry could be ordered or measured differently from the list
    // on screen.
    painter.setLayoutDirection(view->viewport()->layoutDirection());
    painter.setFont(view->viewport()->font());
    view->itemDelegateForIndex(index)->paint(&painter, option, index);
    painter.end();
    return drawn.runs();
}

// The left edge of each part as drawn (a run belongs to the part that holds its visible
// characters); nothing for a part that was not drawn.
QList<std::optional<qreal>> drawnPlaces(const QList<DrawnTextRecorder::Run>& runs, const QStringList& parts)
{
    // Reduces a text to the characters that identify its part: direction marks, spaces, full stops
    // and the long dash go. "3. " becomes "3", and a run holding only the dash becomes empty and
    // is skipped.
    const auto visible = [](const QString& text) {
        QString shown = stripIsolates(text);
        shown.removeIf([](QChar c) { return c.isSpace() || c == QLatin1Char('.') || c == QChar(0x2014); });
        return shown;
    };
    QList<std::optional<qreal>> places(parts.size());
    for (const DrawnTextRecorder::Run& run : runs) {
        const QString shown = visible(run.text);
        if (shown.isEmpty())
            continue;
        // The first part that contains the run takes it, so the order of the parts matters: a run
        // of "3" counts as the number before the title or sample is tried.
        for (qsizetype p = 0; p < parts.size(); ++p)
            if (visible(parts[p]).contains(shown)) {
                // A part may be drawn in several runs, and the leftmost edge is kept. If "0599
                // 124" were drawn as "0599" at 40 and "124" at 75, its place would be 40.
                places[p] = std::min(places[p].value_or(run.place.left()), run.place.left());
                break;
            }
    }
    return places;
}

// The open list of a column drop-down draws each entry in the order of the closed box: number,
// title, sample; left to right in English, right to left in Arabic, with the title and the
// sample in either script.
TEST_F(StoreExportTest, MappingListDrawsEntriesInTheFormsOrder)
{
    openAs(Json{{"id", 7}, {"username", "owner"}, {"name", "Sami"}});
    const QStringList titles = {QStringLiteral("الاسم"), QStringLiteral("Phone"), QStringLiteral("mobile"),
                                QStringLiteral("الهاتف"), QStringLiteral("اسم الصنف"), QStringLiteral("Notes")};
    const QStringList samples = {QStringLiteral("Ali"), QStringLiteral("علي"), QStringLiteral("0599 124"),
                                 QStringLiteral("٠٥٩٩"), QStringLiteral("شاي أخضر"), QStringLiteral("regular")};
    // Each title is its own key, and only the first is asked for, so a single drop-down lists all
    // the columns with their mixed scripts.
    const auto keyOf = [](const QString& title) { return title; };
    const auto label = [](const QString& key, const AppLocalizer&) { return key; };
    for (const QString& language : {QStringLiteral("ar"), QStringLiteral("en")}) {
        const ApplicationLanguage inLanguage(screen, language);
        QCoro::Task<std::optional<QStringList>> task = store_spreadsheet::mapImportHeaders(
            QPointer<QWidget>(screen.data()), titles, keyOf, label, titles, {QStringLiteral("الاسم")}, {samples},
            QStringLiteral("Match columns"));
        const ShownMapping shown = shownMapping(navigator, QStringLiteral("الاسم"));
        store_screen::StoreFormPage* page = shown.page;
        QComboBox* choice = shown.choice;
        ASSERT_NE(choice, nullptr);
        choice->showPopup();
        QAbstractItemView* list = choice->view();
        ASSERT_TRUE(waitUntil([&] { return list->isVisible(); }));
        saveScreenshot(list->window(), QStringLiteral("store_import_mapping_mixed_titles_%1_list").arg(language));
        for (int row = 0; row < titles.size(); ++row) {
            // Row 1, for example, is searched for "2", "Phone" and its Arabic sample, which puts a
            // Latin title next to an Arabic text.
            const QList<std::optional<qreal>> x = drawnPlaces(drawnEntry(list, row), {QString::number(row + 1), titles[row], samples[row]});
            const std::string what = language.toStdString() + " list: " + titles[row].toStdString() + " / " + samples[row].toStdString();
            // A part that was not drawn has no place, so this must hold before the values are read
            // below.
            ASSERT_TRUE(x[0] && x[1] && x[2]) << what;
            if (language == QLatin1String("ar")) {
                EXPECT_TRUE(*x[0] > *x[1] && *x[1] > *x[2]) << what;
            } else {
                EXPECT_TRUE(*x[0] < *x[1] && *x[1] < *x[2]) << what;
            }
        }
        choice->hidePopup();
        page->close(false);
        EXPECT_FALSE(await(std::move(task)).has_value());
        ASSERT_TRUE(waitUntil([&] { return !navigator.findChild<store_screen::StoreFormPage*>(); }));
    }
}

} // namespace
} // namespace pelvora::test

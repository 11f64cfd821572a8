/*
 * Drives the file saver and file selector services through real Qt dialogs. A dialog test starts
 * the service's task, finds the dialog among the visible top-level widgets, answers it as a user
 * would, and only then awaits the result; awaiting first would leave nobody to answer the dialog.
 * The tests of a failing flush and of an unreadable file call the plugins' write and read
 * functions directly. Files are written to a temporary folder, so their content can be read back
 * afterwards.
 */
#include "plugins/file_saver/file_saver_service.h"
#include "plugins/file_selector/file_selector_service.h"

#include "dialog_helpers.h"
#include "tests/support/async.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

#include <gtest/gtest.h>

using namespace pelvora::platform;
using pelvora::plugins::FileSaverService;
using pelvora::plugins::FileSelectorService;
using pelvora::test::await;

namespace {

// Gives a marker instead of empty bytes when the file cannot be opened, so a comparison tells a
// lost file from an empty one.
QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// Returns void because ASSERT_TRUE needs it; a failed assertion leaves only this helper, and the
// calling test runs on. The file is closed on return, so the bytes are in place before a service
// looks at the path.
void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Chooses `path` in the open file dialog and accepts it.
void choose(const QString& path)
{
    QFileDialog* dialog = waitForTopLevel<QFileDialog>();
    ASSERT_NE(dialog, nullptr) << "no file dialog opened";
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept(); // QFileDialog hides its override
}

// Must follow choose() on a path that already exists, since accepting that path is what brings up
// the question. `button` has to be one the box offers: QMessageBox::button() gives null for
// others.
void answerReplace(QMessageBox::StandardButton button)
{
    QMessageBox* box = waitForTopLevel<QMessageBox>();
    ASSERT_NE(box, nullptr) << "no replace question";
    box->button(button)->click();
}

class FileSaverDialog : public ::testing::Test {
protected:
    // Runs before the members are destroyed, so closed dialogs are gone while the saver still
    // exists.
    void TearDown() override { deleteClosedDialogs(); }

    QTemporaryDir dir;
    FileSaverService saver;
};

} // namespace

TEST_F(FileSaverDialog, SuggestsTheNameWithItsExtensionAndWritesTheChosenFile)
{
    // Six bytes: the UTF-8 byte order mark, then "id\n". The `i` is no hex digit, so it ends the
    // last escape. Reading the same six back shows that the content is written unchanged.
    auto task = saver.saveFile("../elsewhere/customer_7_transactions", "\xEF\xBB\xBFid\n", "csv", QString(MimeType::csv));
    QFileDialog* dialog = waitForTopLevel<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    // Only the file name of the suggestion is used: it never picks the folder.
    EXPECT_EQ(QFileInfo(dialog->selectedFiles().first()).fileName(), "customer_7_transactions.csv");
    EXPECT_FALSE(dialog->selectedFiles().first().contains("elsewhere"));

    // A name not yet in the folder, so no replace question comes between choose() and the result.
    const QString path = dir.filePath("out.csv");
    choose(path);
    EXPECT_EQ(await(std::move(task)), FileSaveResult::saved(path));
    EXPECT_EQ(contentOf(path), "\xEF\xBB\xBFid\n");
}

TEST_F(FileSaverDialog, ClosingTheDialogIsCancelledAndWritesNothing)
{
    auto task = saver.saveFile("report", "x", "pdf", QString(MimeType::pdf));
    QFileDialog* dialog = waitForTopLevel<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_TRUE(await(std::move(task)).isCancelled());
    EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST_F(FileSaverDialog, AFolderThatCannotBeWrittenIsAFailureWithItsReason)
{
    auto task = saver.saveFile("report", "x", "pdf", QString(MimeType::pdf));
    // The parent folder is never created, so the target cannot be opened for writing.
    choose(dir.filePath("missing-folder/report.pdf"));
    const FileSaveResult result = await(std::move(task));
    EXPECT_TRUE(result.isFailed());
    EXPECT_FALSE(result.message().isEmpty());
}

TEST_F(FileSaverDialog, AnExistingFileIsReplacedOnlyWhenTheUserSaysSo)
{
    const QString path = dir.filePath("store.xlsx");
    writeFile(path, "old");

    auto declined = saver.saveFile("store", "new", "xlsx", QString(MimeType::xlsx));
    choose(path);
    answerReplace(QMessageBox::No);
    EXPECT_TRUE(await(std::move(declined)).isCancelled());
    EXPECT_EQ(contentOf(path), "old");

    auto accepted = saver.saveFile("store", "new", "xlsx", QString(MimeType::xlsx));
    // The first round's dialog may still await its deletion here; waitForTopLevel() takes only
    // visible widgets, so it finds the new one.
    choose(path);
    answerReplace(QMessageBox::Yes);
    EXPECT_EQ(await(std::move(accepted)), FileSaveResult::saved(path));
    EXPECT_EQ(contentOf(path), "new");
}

// A disk that fills up while the file is written (here: a file size limit, so the buffered bytes
// fail at the flush as on a full disk): a failure, and the file that was there stays as it was.
TEST_F(FileSaverDialog, AWriteThatFailsAtTheFlushIsAFailureAndKeepsTheOldFile)
{
    const QString path = dir.filePath("transactions.csv");
    writeFile(path, "old");
    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // By default SIGXFSZ ends the process; ignored, it lets the write return an error instead.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // Only the soft limit is lowered. The hard limit stays, so the old value can be set again
    // without privileges. The 400 bytes below are well past 16.
    limited.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const FileSaveResult result = pelvora::plugins::writeFileAtomically(path, QByteArray(400, 'x'));
    // The limit holds for the whole process, so it is lifted before the checks and before other
    // tests write anything.
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_TRUE(result.isFailed());
    EXPECT_FALSE(result.message().isEmpty());
    EXPECT_EQ(contentOf(path), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("transactions.csv")}) << "no temporary file left";
}

TEST(FileSelectorDialog, GivesTheChosenFilesBytesAndNameOrNothingWhenCancelled)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("parties.csv");
    writeFile(path, "name,phone\n");
    FileSelectorService selector;

    auto picked = selector.pickFile({"csv", "xlsx"});
    QFileDialog* dialog = waitForTopLevel<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    EXPECT_EQ(dialog->nameFilters(), QStringList({"*.csv *.xlsx"}));
    choose(path);
    const auto file = await(std::move(picked));
    ASSERT_TRUE(file.has_value());
    EXPECT_EQ(file->name, "parties.csv");
    EXPECT_EQ(file->bytes, "name,phone\n");

    // An empty list of extensions must still open a dialog.
    auto cancelled = selector.pickFile({});
    dialog = waitForTopLevel<QFileDialog>();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    // Cancelling is an empty optional, while a file that cannot be read is an exception, as the
    // next test shows.
    EXPECT_EQ(await(std::move(cancelled)), std::nullopt);
}

TEST(FileSelectorDialog, AnUnreadableFileIsAnError)
{
    EXPECT_THROW(pelvora::plugins::readPickedFile("/nonexistent/file.png"), FileSelectorError);
}

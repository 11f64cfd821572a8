/*
 * Checks what the user reads, in Arabic and in English, when a file cannot be written. One test
 * sends five save and print paths against a lowered file size limit and compares the shown
 * sentence; the other gives error codes straight to the function that words them. The fixture puts
 * the real file saver over a fake platform, so saves open real dialogs that choose() must answer
 * before the task is awaited. Each round places an old file, lowers the limit, runs the save,
 * lifts the limit and then reads the old file back.
 */
#include "plugins/file_saver/file_saver_service.h"
#include "plugins/printing/printing_service.h"

#include "app/api/csv_export.h"
#include "app/cards/issue/pdf_service.h"
#include "app/core/app_locale_service.h"
#include "app/core/error_message_service.h"
#include "app/platform/platform.h"

#include "dialog_helpers.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <functional>

namespace pelvora {
namespace {

using platform::FileSaveResult;
using test::await;

// A file size limit makes every write past its first bytes fail as a full disk does (EFBIG rather
// than ENOSPC); the signal it would send is ignored while it holds, and both are put back after.
class FileSizeLimit {
public:
    // Reads the current limit first, because the destructor restores from `before`. Only the soft
    // limit changes, which lets the destructor raise it again. The limit covers every file the
    // process writes, so an instance should live no longer than the write it is meant for.
    explicit FileSizeLimit(rlim_t bytes)
    {
        getrlimit(RLIMIT_FSIZE, &before);
        previousSignal = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = before;
        limited.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~FileSizeLimit()
    {
        // The limit goes back before the signal handler; the other way round, a write in between
        // could end the process.
        setrlimit(RLIMIT_FSIZE, &before);
        std::signal(SIGXFSZ, previousSignal);
    }

private:
    struct rlimit before {};
    void (*previousSignal)(int) = SIG_DFL;
};

// Draws a one-page PDF into memory. The buffer writes straight into `bytes`, and the document is
// complete only once the painter has ended, so end() must come before the return.
QByteArray samplePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    painter.fillRect(QRect(50, 50, 2000, 2000), Qt::darkCyan);
    painter.end();
    return bytes;
}

// Chooses `path` (a file that is there) in the save dialog that the saver opens, and replaces it.
void choose(const QString& path)
{
    QFileDialog* dialog = waitForTopLevel<QFileDialog>();
    ASSERT_NE(dialog, nullptr) << "no file dialog opened";
    dialog->selectFile(path);
    static_cast<QDialog*>(dialog)->accept();
    // Comes up only because the path exists. For a new file this would wait until the cap and fail
    // the assertion.
    QMessageBox* question = waitForTopLevel<QMessageBox>();
    ASSERT_NE(question, nullptr) << "no replace question";
    question->button(QMessageBox::Yes)->click();
}

// For paths that report failure by throwing. No exception gives an empty string, which matches
// neither expected sentence, so a save that wrongly succeeds fails the comparison.
QString failureOf(const std::function<void()>& run)
{
    try {
        run();
    } catch (const std::exception& error) {
        return ErrorMessageService::sanitize(ErrorValue(error));
    }
    return QString();
}

class FullDisk : public ::testing::Test {
protected:
    void SetUp() override
    {
        fakes = test::installFakePlatform();
        // Set after the fakes, so that installing them cannot displace the real saver.
        platform::Platform::setFileSaver(std::make_shared<plugins::FileSaverService>());
    }
    void TearDown() override
    {
        deleteClosedDialogs();
        // The locale service is shared by the whole process and the table test ends in English, so
        // Arabic is set again for whatever runs next.
        await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(QStringLiteral("ar"))));
    }

    // What the user reads when a save through the file saver fails, as the screens show it.
    static QString shownFailure(const FileSaveResult& result)
    {
        // A saved or cancelled result gives an empty string, so it can never pass for the expected
        // reason.
        return result.isFailed() ? ErrorMessageService::sanitize(result.message()) : QString();
    }

    QTemporaryDir dir;
    test::FakePlatform fakes;
};

// Every save and print to a file hands its bytes to the one writer: the small ones fail at the
// flush, the large ones (a card sheet, a long export, a workbook) in a write cut short, and each
// says why in the program's language, leaving the file that was there as it was.
TEST_F(FullDisk, EverySaveAndPrintSaysWhyInTheProgramsLanguage)
{
    const QByteArray small(400, 'x');
    const QByteArray large(256 * 1024, 'x');
    // Built in memory before a limit is set, so only the printed output meets the limit.
    const QByteArray pdf = samplePdf();
    // `file` is the name under which the old file is placed, and `save` starts the operation,
    // answers its dialogs and returns the text shown. The lambdas capture locals by reference, so
    // the rows are usable only inside this test.
    const struct Row {
        const char* name;
        const char* file;
        std::function<QString(const QString& path)> save;
    } rows[] = {
        {"a short CSV export (maintenance orders)", "orders.csv",
         [&](const QString& path) {
             auto task = csv::save(QStringLiteral("orders"), small);
             choose(path);
             return shownFailure(await(std::move(task)));
         }},
        {"a long CSV export (transactions, top-up report)", "transactions.csv",
         [&](const QString& path) {
             auto task = csv::save(QStringLiteral("transactions"), large);
             choose(path);
             return shownFailure(await(std::move(task)));
         }},
        {"the print request's card sheet", "card_print_request_1.pdf",
         [&](const QString& path) {
             // savePDF() is checked through the exception it raises rather than a FileSaveResult,
             // hence failureOf() here. The task is awaited inside it, so an error that surfaces at
             // the await is caught too.
             return failureOf([&] {
                 auto task = PDFService::instance().savePDF(large, QStringLiteral("card_print_request_1"));
                 choose(path);
                 await(std::move(task));
             });
         }},
        {"the store workbook", "store.xlsx",
         [&](const QString& path) {
             auto task = platform::Platform::fileSaver().saveFile(QStringLiteral("store"), large, QStringLiteral("xlsx"),
                                                                  QString(platform::MimeType::xlsx));
             choose(path);
             return shownFailure(await(std::move(task)));
         }},
        {"a print to a file", "printed.pdf",
         [&](const QString& path) {
             // No dialog here: the output name is set on the printer itself. `loaded` owns the
             // document and must outlive the rendering.
             auto loaded = await(plugins::LoadedPdf::open(pdf));
             QPrinter printer(QPrinter::HighResolution);
             printer.setOutputFormat(QPrinter::PdfFormat);
             printer.setOutputFileName(path);
             return failureOf([&] { plugins::renderPdfToPrinter(loaded->document(), printer, 0, 0); });
         }},
    };
    // Both sentences speak of size, not of a full device, because the limit fails with EFBIG; the
    // wording for ENOSPC is checked in the next test.
    const struct {
        const char* language;
        QString reason;
    } languages[] = {
        {"ar", QStringLiteral("تعذر حفظ الملف: حجمه أكبر مما يسمح به مكان الحفظ.")},
        {"en", QStringLiteral("The file could not be saved: it is larger than the chosen place allows.")},
    };
    for (const auto& language : languages) {
        // Awaited before any row runs, so the sentences are made in the new language.
        await(AppLocaleService::instance().setLocale(AppLocaleService::localeFor(QString::fromLatin1(language.language))));
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(language.language) + ": " + row.name);
            // The language prefix keeps the rounds apart: "ar_orders.csv" and "en_orders.csv" are
            // separate files, each with its own old content.
            const QString path = dir.filePath(QString::fromLatin1(language.language) + QLatin1Char('_') + QLatin1String(row.file));
            {
                // The inner block closes the file, so "old" is on disk before the limit starts.
                QFile old(path);
                ASSERT_TRUE(old.open(QIODevice::WriteOnly));
                old.write("old");
            }
            QString shown;
            {
                // Ends with this block, so the checks below run without the limit. Both sample
                // sizes, 400 and 262144 bytes, are past 16.
                const FileSizeLimit limit(16);
                shown = row.save(path);
            }
            EXPECT_EQ(shown, language.reason);
            QFile kept(path);
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), "old");
            deleteClosedDialogs();
        }
    }
    // Five rows in two languages leave ten files; a leftover temporary file would make it eleven.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 10) << "no temporary file left";
}

// The reasons a user can act on, each in both languages; anything else is said plainly, never as
// "Unknown error".
TEST(FileWriteFailure, WordsTheReasonInTheProgramsLanguage)
{
    // An error of 0 means no system code is known, and the Qt kind decides: with ResourceError it
    // reads like ENOSPC, with WriteError it gets the general sentence. EIO has no reason of its
    // own and gets that sentence too.
    const struct {
        int error;
        QFileDevice::FileError kind;
        const char* arabic;
        const char* english;
    } cases[] = {
        {ENOSPC, QFileDevice::ResourceError, "تعذر حفظ الملف: لا توجد مساحة كافية على الجهاز.",
         "The file could not be saved: there is not enough space left on the device."},
        {0, QFileDevice::ResourceError, "تعذر حفظ الملف: لا توجد مساحة كافية على الجهاز.",
         "The file could not be saved: there is not enough space left on the device."},
        {EACCES, QFileDevice::OpenError, "تعذر حفظ الملف: لا توجد صلاحية للكتابة في هذا المكان.",
         "The file could not be saved: there is no permission to write in this place."},
        {EROFS, QFileDevice::OpenError, "تعذر حفظ الملف: مكان الحفظ للقراءة فقط.", "The file could not be saved: the chosen place is read-only."},
        {ENOENT, QFileDevice::OpenError, "تعذر حفظ الملف: المجلد المختار غير موجود.",
         "The file could not be saved: the chosen folder does not exist."},
        {EIO, QFileDevice::WriteError, "تعذر حفظ الملف على الجهاز.", "The file could not be saved on the device."},
        {0, QFileDevice::WriteError, "تعذر حفظ الملف على الجهاز.", "The file could not be saved on the device."},
    };
    // A default-constructed QLocale is a copy of the current default, which the loop changes for
    // the whole process and the last line restores.
    const QLocale before;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.error);
        // fileWriteFailure() takes no language argument, so the default locale has to be set
        // before each call.
        QLocale::setDefault(QLocale(QLocale::Arabic));
        EXPECT_EQ(plugins::fileWriteFailure(c.error, c.kind), QString::fromUtf8(c.arabic));
        QLocale::setDefault(QLocale(QLocale::English));
        EXPECT_EQ(plugins::fileWriteFailure(c.error, c.kind), QString::fromUtf8(c.english));
    }
    QLocale::setDefault(before);
}

} // namespace
} // namespace pelvora

/*
 * Checks rasterising and printing of PDFs against small documents drawn in memory. Pages are
 * rendered to images and probed at single pixels, while printing goes either through the real
 * print dialog, which the tests cancel, or straight to a PDF file that is loaded again and
 * inspected. Page indexes count from 0 throughout. The last test lowers the process's file size
 * limit around one print and restores it before checking the result.
 */
#include "plugins/printing/printing_service.h"

#include "dialog_helpers.h"
#include "tests/support/async.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

using namespace pelvora::platform;
using pelvora::plugins::LoadedPdf;
using pelvora::plugins::PrintingService;
using pelvora::test::await;

namespace {

// An A4 document of `pages` pages; the first has a red square in its top-left quarter.
QByteArray samplePdf(int pages)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Without margins and at 72 dots per inch, one drawing unit is one point from the page's
    // corner. The square thus covers 50 to 250 points both ways, and the tests can probe it by the
    // same numbers.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    writer.setResolution(72);
    QPainter painter(&writer);
    painter.fillRect(QRect(50, 50, 200, 200), Qt::red);
    // The writer starts with its first page open, so the loop adds only the rest: for 3 pages it
    // runs twice and draws "2" and "3". A count below 1 still gives one page.
    for (int page = 1; page < pages; ++page) {
        writer.newPage();
        painter.drawText(QPoint(100, 100), QString::number(page + 1));
    }
    // Finishes the document; before this `bytes` holds an incomplete PDF.
    painter.end();
    return bytes;
}

} // namespace

TEST(PrintingService, RasterisesAPageAtTheGivenResolutionOnWhite)
{
    PrintingService printing;
    const QByteArray pdf = samplePdf(2);

    const QImage at72 = await(printing.rasterizePage(pdf, 0, 72));
    // QPdfWriter writes A4 as 595 x 842 points.
    EXPECT_EQ(at72.size(), QSize(595, 842));
    // At 72 dots per inch a pixel is a point: (150, 150) is the middle of the red square, and
    // (500, 700) lies far outside it.
    EXPECT_EQ(at72.pixelColor(150, 150), QColor(Qt::red));
    EXPECT_EQ(at72.pixelColor(500, 700), QColor(Qt::white));

    // Index 1 is the second page. Its size is 595 * 220 / 72 = 1818.06 and 842 * 220 / 72 =
    // 2572.78, so the height rounds up to 2573.
    const QImage at220 = await(printing.rasterizePage(pdf, 1, 220));
    EXPECT_EQ(at220.size(), QSize(1818, 2573)) << "595 x 842 points at 220 / 72, rounded";
    EXPECT_EQ(at220.pixelColor(5, 5), QColor(Qt::white)) << "the page background is white, not transparent";
}

TEST(PrintingService, PagesThatDoNotExistAndBytesThatAreNoPdfAreErrors)
{
    PrintingService printing;
    // Index 1 is the first one past the end of a one-page document, and -1 lies just before its
    // start.
    EXPECT_THROW(await(printing.rasterizePage(samplePdf(1), 1, 110)), PrintingError);
    EXPECT_THROW(await(printing.rasterizePage(samplePdf(1), -1, 110)), PrintingError);
    EXPECT_THROW(await(printing.rasterizePage("not a pdf", 0, 110)), PrintingError);
    EXPECT_THROW(await(printing.rasterizePage(QByteArray(), 0, 110)), PrintingError);
}

TEST(PrintingService, PrintingBytesThatAreNoPdfFailsBeforeTheDialog)
{
    PrintingService printing;
    EXPECT_THROW(await(printing.printPdf("%PDF-broken")), PrintingError);
    // Looks for a visible dialog only, since one closed by an earlier test may still be waiting
    // for deletion.
    for (QWidget* widget : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QPrintDialog*>(widget) && widget->isVisible());
}

TEST(PrintingService, CancellingThePrintDialogPrintsNothing)
{
    PrintingService printing;
    auto task = printing.printPdf(samplePdf(3));
    QPrintDialog* dialog = waitForTopLevel<QPrintDialog>();
    ASSERT_NE(dialog, nullptr) << "no print dialog opened";
    // The dialog already knows the document when it opens: its paper size, and its page count as
    // the highest page to choose.
    EXPECT_EQ(dialog->printer()->pageLayout().pageSize().id(), QPageSize::A4);
    EXPECT_EQ(dialog->maxPage(), 3);
    dialog->reject();
    // Cancelling is a false result, whereas bytes that cannot be printed throw.
    EXPECT_FALSE(await(std::move(task)));
}

TEST(RenderPdfToPrinter, PrintsEveryPageOfTheRangeAsItsOwnSheet)
{
    QTemporaryDir dir;
    auto loaded = await(LoadedPdf::open(samplePdf(3)));
    // `first` and `last` are both included. The range 1 to 9 reaches past the three-page document
    // and is cut to its end, leaving indexes 1 and 2, hence two sheets.
    const struct {
        int first;
        int last;
        int pages;
    } cases[] = {{0, 2, 3}, {1, 1, 1}, {1, 9, 2}};
    for (const auto& c : cases) {
        // The range is part of the name, so each case has its own file; the check after the loop
        // opens the one for 0 to 2.
        const QString out = dir.filePath(QString("printed-%1-%2.pdf").arg(c.first).arg(c.last));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(out);
        printer.setPageSize(QPageSize(QPageSize::A4));
        pelvora::plugins::renderPdfToPrinter(loaded->document(), printer, c.first, c.last);

        QPdfDocument printed;
        // Loaded as soon as the call returns, so the output must be finished by then.
        ASSERT_EQ(printed.load(out), QPdfDocument::Error::None) << c.first << "-" << c.last;
        EXPECT_EQ(printed.pageCount(), c.pages) << c.first << "-" << c.last;
    }
    // What went to the paper is the page itself: the red square of page 1 is there.
    const QString out = dir.filePath("printed-0-2.pdf");
    QPdfDocument printed;
    ASSERT_EQ(printed.load(out), QPdfDocument::Error::None);
    // Rendered at one pixel per point, so (150, 150) is again inside the square.
    const QImage page = printed.render(0, QSize(595, 842));
    EXPECT_GE(page.pixelColor(150, 150).red(), 250);
    // White paper has full red as well, so only the low green proves that the square was printed.
    // The thresholds leave room for small colour shifts.
    EXPECT_LT(page.pixelColor(150, 150).green(), 30);
}

// A print to a file on a disk that fills up (here: a file size limit, so the writes fail as on a
// full disk) is a failure, and the file that was there stays as it was.
TEST(RenderPdfToPrinter, APrintToAFileThatCannotBeWrittenIsAFailureAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("receipt.pdf");
    {
        QFile old(out);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    // Loaded before the limit is set, so only the print itself can fail.
    auto loaded = await(LoadedPdf::open(samplePdf(2)));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(out);
    printer.setPageSize(QPageSize(QPageSize::A4));

    struct rlimit before {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    // With the default action the signal would end the test program at the first write past the
    // limit.
    const auto previousSignal = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = before;
    // Far less than any PDF needs, yet more than the three bytes of the old file.
    limited.rlim_cur = 16;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    bool failed = false;
    try {
        pelvora::plugins::renderPdfToPrinter(loaded->document(), printer, 0, 1);
    } catch (const PrintingError&) {
        // Only noted here and checked after the limit is lifted, so that reporting a failure is
        // not itself cut short.
        failed = true;
    }
    setrlimit(RLIMIT_FSIZE, &before);
    std::signal(SIGXFSZ, previousSignal);

    EXPECT_TRUE(failed) << "a short file was reported as printed";
    QFile kept(out);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), "old");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("receipt.pdf")}) << "no temporary file left";
}

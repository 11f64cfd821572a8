/*
 * Prints, saves and rasterizes PDFs held in memory. Printing and rasterizing first load the bytes
 * through LoadedPdf::open(), then turn pages into images with renderPdfPage(). For printing, the
 * dialog fills in a QPrinter, and paintPages() lays one image on each sheet, either on the printer
 * itself or on a PDF writer whose output is then saved as a file. Sharing passes the bytes to the
 * save dialog without opening them. Unreadable documents and failed prints throw PrintingError,
 * while a cancelled print dialog gives false.
 */
#include "plugins/printing/printing_service.h"

#include "app/platform/dialog_await.h"
#include "plugins/file_saver/file_saver_service.h"

#include <QApplication>
#include <QBuffer>
#include <QCoro/QCoroSignal>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStyle>

#include <algorithm>
#include <cmath>

namespace pelvora::plugins {
namespace {

// Printers often report 600 dpi and more; a page rendered that fine costs hundreds of megabytes
// and prints no better than this.
constexpr double maxPrintDpi = 300.0;

} // namespace

// The order of the members matters: they are destroyed in reverse, so the document goes before the
// buffer it reads and the buffer before its bytes.
struct LoadedPdf::Parts {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
};

LoadedPdf::LoadedPdf() : parts(std::make_unique<Parts>()) {}
LoadedPdf::~LoadedPdf() = default;

QPdfDocument& LoadedPdf::document() { return parts->document; }
int LoadedPdf::pageCount() const { return parts->document.pageCount(); }

QCoro::Task<std::unique_ptr<LoadedPdf>> LoadedPdf::open(QByteArray pdf)
{
    // The constructor is private, so make_unique cannot be used. Parts sits on the heap, so the
    // buffer's pointer to the bytes stays valid when the result is moved to the caller.
    std::unique_ptr<LoadedPdf> loaded(new LoadedPdf());
    Parts& parts = *loaded->parts;
    parts.bytes = std::move(pdf);
    parts.buffer.setBuffer(&parts.bytes);
    parts.buffer.open(QIODevice::ReadOnly);
    parts.document.load(&parts.buffer);
    // The status is tested before waiting, since loading may already be over when load() returns
    // and a wait for its signal would then never end.
    while (parts.document.status() == QPdfDocument::Status::Loading)
        co_await qCoro(&parts.document, &QPdfDocument::statusChanged);
    if (parts.document.status() != QPdfDocument::Status::Ready || parts.document.pageCount() <= 0)
        throw platform::PrintingError("the PDF document cannot be read");
    co_return loaded;
}

QImage renderPdfPage(QPdfDocument& document, int pageIndex, double dpi)
{
    if (pageIndex < 0 || pageIndex >= document.pageCount())
        throw platform::PrintingError("the PDF document has no such page");
    // Written as a negation so that NaN is refused along with zero and negative values.
    if (!(dpi > 0))
        throw platform::PrintingError("invalid resolution for rendering a PDF page");
    const QSizeF points = document.pagePointSize(pageIndex);
    // Page sizes are in points, 72 to the inch: an A4 page of 595 x 842 points at 300 dpi gives
    // 2479 x 3508 pixels. The minimum of 1 keeps a tiny page from becoming an empty image.
    const QSize size(std::max(1, static_cast<int>(std::lround(points.width() * dpi / 72.0))),
                     std::max(1, static_cast<int>(std::lround(points.height() * dpi / 72.0))));
    const QImage rendered = document.render(pageIndex, size);
    if (rendered.isNull())
        throw platform::PrintingError("the PDF page cannot be rendered");
    // Qt PDF leaves the page background transparent; paper is white.
    QImage page(size, QImage::Format_ARGB32_Premultiplied);
    page.fill(Qt::white);
    QPainter painter(&page);
    painter.drawImage(QPoint(0, 0), rendered);
    painter.end();
    // An inch is 0.0254 m, so 300 dpi is stored as 11811 dots per metre.
    page.setDotsPerMeterX(static_cast<int>(std::lround(dpi / 0.0254)));
    page.setDotsPerMeterY(static_cast<int>(std::lround(dpi / 0.0254)));
    return page;
}

namespace {

// Works on a printer and a PDF writer alike. The paper rectangle is in device pixels, and both
// page bounds must already lie within the document.
void paintPages(QPdfDocument& document, QPagedPaintDevice& device, double deviceDpi, const QRectF& paper,
                int firstPage, int lastPage, bool grayscale)
{
    QPainter painter;
    if (!painter.begin(&device))
        throw platform::PrintingError("the printer cannot start printing");
    // A 600 dpi device gets pages rendered at 300 dpi and scaled up when drawn; a 203 dpi one gets
    // its own resolution.
    const double dpi = std::min(deviceDpi, maxPrintDpi);
    for (int index = firstPage; index <= lastPage; ++index) {
        // Starting the painter already opens the first page, so a new one is begun only from the
        // second on; otherwise a blank sheet would come first.
        if (index > firstPage && !device.newPage()) {
            painter.end();
            throw platform::PrintingError("the printer cannot start a new page");
        }
        QImage image = renderPdfPage(document, index, dpi);
        if (grayscale)
            image = image.convertToFormat(QImage::Format_Grayscale8);
        // Scaled to fit and centred, keeping proportions: a square page on paper of 2480 x 3508
        // pixels becomes 2480 x 2480, with 514 pixels left above and below.
        QSizeF fitted = QSizeF(image.size()).scaled(paper.size(), Qt::KeepAspectRatio);
        const QRectF target(paper.x() + (paper.width() - fitted.width()) / 2,
                            paper.y() + (paper.height() - fitted.height()) / 2, fitted.width(), fitted.height());
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, image);
    }
    if (!painter.end())
        throw platform::PrintingError("the printer failed to finish the document");
}

} // namespace

void renderPdfToPrinter(QPdfDocument& document, QPrinter& printer, int firstPage, int lastPage)
{
    // The range is cut to the pages that exist. If nothing remains, as with indexes 3 to 8 of a
    // three-page document, nothing is printed and no error is raised.
    firstPage = std::max(firstPage, 0);
    lastPage = std::min(lastPage, document.pageCount() - 1);
    if (firstPage > lastPage)
        return;
    // The document brings its own margins; it is laid on the whole sheet.
    printer.setFullPage(true);
    if (printer.outputFormat() != QPrinter::PdfFormat || printer.outputFileName().isEmpty()) {
        paintPages(document, printer, printer.resolution(), printer.paperRect(QPrinter::DevicePixel), firstPage,
                   lastPage, false);
        return;
    }
    // Qt writes a printed file straight over the chosen one without checking its writes: a full
    // disk would leave a short file in place of the old one and still count as printed. The file
    // is made in memory and written whole or not at all, as a saved file is.
    QByteArray bytes;
    {
        // The block ends the writer and then the buffer before the bytes are used. If a page
        // fails, the exception leaves before any file is written.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setPdfVersion(printer.pdfVersion());
        writer.setResolution(printer.resolution());
        // The layout brings along the full-page mode set above, so the writer also draws from the
        // corner of the sheet, not from inside the margins.
        writer.setPageLayout(printer.pageLayout());
        writer.setTitle(printer.docName());
        writer.setCreator(printer.creator());
        // Qt's own file output honours a grey print chosen in the dialog; the writer has no such setting.
        paintPages(document, writer, writer.resolution(), writer.pageLayout().fullRectPixels(writer.resolution()),
                   firstPage, lastPage, printer.colorMode() == QPrinter::GrayScale);
    }
    const platform::FileSaveResult written = writeFileAtomically(printer.outputFileName(), bytes);
    if (!written.isSaved())
        throw platform::PrintingError(written.message().toStdString());
}

void giveCaptionsRoom(QDialog* dialog)
{
    // Read in the fonts and style the dialog is drawn with.
    dialog->ensurePolished();
    for (QPushButton* button : dialog->findChildren<QPushButton*>()) {
        // A button without text, such as one showing just an icon, keeps its size.
        if (button->text().isEmpty())
            continue;
        const QFontMetrics metrics(button->font());
        const QStyle* style = button->style();
        const int margin = std::max(style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, button), metrics.height() / 2);
        const int frame = style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, button);
        // Measures the text as drawn, so the ampersand marking a shortcut adds no width.
        const int caption = metrics.size(Qt::TextShowMnemonic, button->text()).width();
        // A 60 pixel caption with a margin of 15 and a frame of 2 needs 60 + 2 * 17 = 94 pixels. A
        // larger minimum already set is kept, so a second call does not widen the button further.
        button->setMinimumWidth(std::max(button->minimumWidth(), caption + 2 * (margin + frame)));
    }
}

QCoro::Task<bool> PrintingService::printPdf(QByteArray pdf)
{
    // Read first: a PDF that cannot be shown never reaches the dialog.
    std::unique_ptr<LoadedPdf> loaded = co_await LoadedPdf::open(std::move(pdf));

    auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    printer->setPageSize(QPageSize(QPageSize::A4));

    // A QPointer, because the parent window may delete the dialog during the wait; it is then null
    // and must not be deleted again.
    QPointer<QPrintDialog> dialog = new QPrintDialog(printer.get(), platform::dialogParent());
    dialog->setMinMax(1, loaded->pageCount());
    dialog->setOption(QAbstractPrintDialog::PrintPageRange, true);
    giveCaptionsRoom(dialog.data());
    const int code = co_await platform::OpenDialog(dialog.data());
    if (dialog)
        dialog->deleteLater();
    if (code != QDialog::Accepted)
        co_return false;

    int first = 0;
    int last = loaded->pageCount() - 1;
    // The dialog counts pages from 1 and the renderer from 0: pages 2 to 4 become 1 to 3. A first
    // page of 0 means no range was set, so the whole document is printed; an end before the start
    // prints just the first page chosen.
    if (printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0) {
        first = printer->fromPage() - 1;
        last = std::max(first, printer->toPage() - 1);
    }
    renderPdfToPrinter(loaded->document(), *printer, first, last);
    co_return true;
}

QCoro::Task<platform::FileSaveResult> PrintingService::sharePdf(QByteArray pdf, QString fileName)
{
    QString name = fileName;
    // The extension is passed to the save dialog separately, so it is taken off the name in any
    // letter case: "Report.PDF" becomes "Report".
    if (name.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        name.chop(4);
    co_return co_await saveWithDialog(name, std::move(pdf), QStringLiteral("pdf"), QString(platform::MimeType::pdf));
}

QCoro::Task<QImage> PrintingService::rasterizePage(QByteArray pdf, int pageIndex, double dpi)
{
    // The document is opened anew for each call, and unreadable bytes are reported before a bad
    // page index or resolution. The loaded document lives until the image is finished.
    std::unique_ptr<LoadedPdf> loaded = co_await LoadedPdf::open(std::move(pdf));
    co_return renderPdfPage(loaded->document(), pageIndex, dpi);
}

} // namespace pelvora::plugins

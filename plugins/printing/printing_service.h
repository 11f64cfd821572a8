#pragma once

#include "app/platform/printing.h"

#include <memory>

class QDialog;
class QPdfDocument;
class QPrinter;

namespace pelvora::plugins {

// A PDF held in memory and opened with Qt PDF (which reads from the buffer for as long as the
// document lives, so both stay together).
class LoadedPdf {
public:
    // Throws PrintingError when the bytes are not a PDF Qt PDF can open.
    static QCoro::Task<std::unique_ptr<LoadedPdf>> open(QByteArray pdf);
    ~LoadedPdf();

    QPdfDocument& document();
    int pageCount() const;

private:
    LoadedPdf();
    struct Parts;
    std::unique_ptr<Parts> parts;
};

// Printing through the system print dialog (opened with open() and awaited), PDF pages rendered
// with Qt PDF; sharing is a save-as dialog on the desktop.
class PrintingService : public platform::Printing {
public:
    QCoro::Task<bool> printPdf(QByteArray pdf) override;
    QCoro::Task<platform::FileSaveResult> sharePdf(QByteArray pdf, QString fileName) override;
    QCoro::Task<QImage> rasterizePage(QByteArray pdf, int pageIndex, double dpi) override;
};

// Renders the pages `firstPage` to `lastPage` (0-based, inclusive) onto the printer, one page each,
// fitted to the paper. Throws PrintingError when the printer cannot start, a page cannot render or
// a print to a file cannot be written whole (a file already there then stays as it was).
void renderPdfToPrinter(QPdfDocument& document, QPrinter& printer, int firstPage, int lastPage);

// Makes every captioned button of a dialog wide enough for its caption with a margin that grows with
// its font. Qt's own leaves a few pixels, whatever the text size: at a larger one "Cancel" touches
// its frame, and in a wider font it is cut. The dialog, laid out on its buttons, opens as wide as
// they need.
void giveCaptionsRoom(QDialog* dialog);

// One page at `dpi` on white. Throws PrintingError when the page does not exist or cannot render.
QImage renderPdfPage(QPdfDocument& document, int pageIndex, double dpi);

} // namespace pelvora::plugins

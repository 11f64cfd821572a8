#pragma once

#include "app/platform/file_saver.h"

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <stdexcept>

namespace pelvora::platform {

// The PDF could not be read or rendered, or the printer failed.
class PrintingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Printing and sharing of finished PDF documents.
class Printing {
public:
    virtual ~Printing() = default;
    // Opens the system print dialog for the PDF (A4 suggested, no job name of its own) and prints
    // the pages as they are when the user confirms. True when printed, false when cancelled; throws
    // PrintingError when the PDF cannot be read or printing fails.
    virtual QCoro::Task<bool> printPdf(QByteArray pdf) = 0;
    // Shares or saves the PDF under the file name (which includes ".pdf"); on the desktop a
    // save-as dialog.
    virtual QCoro::Task<FileSaveResult> sharePdf(QByteArray pdf, QString fileName) = 0;
    // Renders one page (0-based) at `dpi` dots per inch on white. Throws PrintingError when the PDF
    // cannot be read or has no such page.
    virtual QCoro::Task<QImage> rasterizePage(QByteArray pdf, int pageIndex, double dpi) = 0;
};

} // namespace pelvora::platform

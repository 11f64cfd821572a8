#pragma once

// A PDF read back the way a printer and a scanner see it: its pages rendered on white by Qt PDF,
// the cells of a card sheet cut out of them, and the Code 128 symbols ZXing reads off them.

#include "app/cards/issue/card_print_layout.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QRectF>
#include <QString>
#include <ZXing/ReadBarcode.h>

namespace pelvora::test {

struct RenderedPdf {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
    explicit RenderedPdf(QByteArray pdf) : bytes(std::move(pdf)), buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
    }
    // The page at `dpi`, on white.
    QImage page(int index, double dpi)
    {
        const QSizeF points = document.pagePointSize(index);
        const QImage page = document.render(index, QSize(int(points.width() * dpi / 72), int(points.height() * dpi / 72)));
        QImage onWhite(page.size(), QImage::Format_RGB32);
        onWhite.fill(Qt::white);
        QPainter painter(&onWhite);
        painter.drawImage(0, 0, page);
        return onWhite;
    }
};

// The Code 128 text in the picture, or an empty text when none reads.
inline QString decodeCode128(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QImage framed(gray.width() + 40, gray.height() + 40, QImage::Format_Grayscale8);
    framed.fill(Qt::white);
    // Only dark ink counts, as under a scanner's threshold: the tinted card borders close to the
    // bars are no part of the symbol.
    for (int y = 0; y < gray.height(); ++y) {
        const uchar* from = gray.constScanLine(y);
        uchar* to = framed.scanLine(y + 20) + 20;
        for (int x = 0; x < gray.width(); ++x)
            to[x] = from[x] < 100 ? 0 : 255;
    }
    ZXing::DecodeHints hints;
    hints.setFormats(ZXing::BarcodeFormat::Code128);
    hints.setTryHarder(true);
    const ZXing::Result result = ZXing::ReadBarcode(
        ZXing::ImageView(framed.constBits(), framed.width(), framed.height(), ZXing::ImageFormat::Lum, int(framed.bytesPerLine())),
        hints);
    return result.isValid() ? QString::fromStdString(result.text()) : QString();
}

// The cell (row, column counted from the left) of a card sheet's page rendered at `dpi`, the sheet
// starting `margin` points in from the top left.
inline QImage sheetCell(const QImage& page, int row, int column, double dpi, double margin)
{
    const double k = dpi / 72;
    return page.copy(QRectF((margin + column * CardPrintLayout::cellWidth) * k, (margin + row * CardPrintLayout::cellHeight) * k,
                            CardPrintLayout::cellWidth * k, CardPrintLayout::cellHeight * k)
                         .toRect());
}

// Saves the picture as "<name>.png" beside the screenshots, to be looked at; nothing when no folder is set.
inline void savePicture(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("PELVORA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

} // namespace pelvora::test

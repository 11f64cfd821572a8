#pragma once

// A PDF read back the way a printer and a scanner see it: its pages rendered on white by Qt PDF,
// the cells of a card sheet cut out of them, and the Code 128 symbols ZXing reads off them; and
// read by the ordinary tools of the trade (poppler's pdftoppm and pdffonts, zbar's zbarimg).

#include "app/cards/issue/card_print_layout.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPointF>
#include <QProcess>
#include <QRectF>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <ZXing/ReadBarcode.h>

#include <optional>

namespace pelvora::test {

// A one-page A4 PDF with a digit on it, for what opens a PDF without reading it (a print dialog).
inline QByteArray onePagePdf()
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    QPainter painter(&writer);
    painter.drawText(QPoint(100, 100), QStringLiteral("1"));
    painter.end();
    return bytes;
}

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

// The standard output of a tool run to its end (a generous cap: the machine may be busy), or none
// when it could not start, timed out or failed.
inline std::optional<QByteArray> toolOutput(const QString& program, const QStringList& arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        return std::nullopt;
    // zbarimg ends with 4 when it found nothing, which is an answer too.
    if (process.exitCode() != 0 && !(program == QLatin1String("zbarimg") && process.exitCode() == 4))
        return std::nullopt;
    return process.readAllStandardOutput();
}

// What zbarimg reads in every cell of a card sheet's pages as pdftoppm renders them at `dpi`:
// the printed page cut along the cell edges, nothing added around the symbols. Per page, per cell
// (row × 5 + column counted from the left), the texts read there; none when a tool is missing.
inline std::optional<QList<QList<QStringList>>> zbarSheetCells(const QByteArray& pdf, int dpi, double margin)
{
    QTemporaryDir dir;
    if (!dir.isValid())
        return std::nullopt;
    QFile file(dir.filePath(QStringLiteral("sheet.pdf")));
    if (!file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return std::nullopt;
    file.close();
    if (!toolOutput(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                                                 QStringLiteral("-png"), file.fileName(), dir.filePath(QStringLiteral("page"))}))
        return std::nullopt;
    QList<QList<QStringList>> pages;
    const QStringList images = QDir(dir.path()).entryList({QStringLiteral("page*.png")}, QDir::Files, QDir::Name);
    for (const QString& image : images) {
        const QImage page(dir.filePath(image));
        QStringList cells;
        for (int row = 0; row < CardPrintLayout::rows; ++row)
            for (int column = 0; column < CardPrintLayout::columns; ++column) {
                const QString cell = dir.filePath(QStringLiteral("cell-%1-%2.png").arg(row).arg(column));
                if (!sheetCell(page, row, column, dpi, margin).save(cell))
                    return std::nullopt;
                cells.append(cell);
            }
        const std::optional<QByteArray> xml =
            toolOutput(QStringLiteral("zbarimg"), QStringList{QStringLiteral("--xml"), QStringLiteral("-q"), QStringLiteral("--nodbus")} + cells);
        if (!xml)
            return std::nullopt;
        QList<QStringList> read(cells.size());
        QXmlStreamReader reader(*xml);
        qsizetype current = -1;
        while (!reader.atEnd()) {
            reader.readNext();
            if (reader.isStartElement() && reader.name() == QLatin1String("source"))
                current = cells.indexOf(reader.attributes().value(QLatin1String("href")).toString());
            else if (reader.isStartElement() && reader.name() == QLatin1String("data") && current >= 0)
                read[current].append(reader.readElementText());
        }
        pages.append(read);
    }
    return pages;
}

// The names of the fonts the PDF embeds, as pdffonts lists them, without the subset prefix
// ("ABCDEF+"); none when the tool is missing.
inline std::optional<QSet<QString>> embeddedFonts(const QByteArray& pdf)
{
    QTemporaryDir dir;
    QFile file(dir.filePath(QStringLiteral("fonts.pdf")));
    if (!dir.isValid() || !file.open(QIODevice::WriteOnly) || file.write(pdf) != pdf.size())
        return std::nullopt;
    file.close();
    const std::optional<QByteArray> listing = toolOutput(QStringLiteral("pdffonts"), {file.fileName()});
    if (!listing)
        return std::nullopt;
    QSet<QString> names;
    // Two lines of heading, then one font a line, its name first.
    const QStringList lines = QString::fromUtf8(*listing).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    static const QRegularExpression subset(QStringLiteral("^[A-Z]{6}\\+"));
    for (qsizetype i = 2; i < lines.size(); ++i)
        names.insert(lines[i].section(QLatin1Char(' '), 0, 0).remove(subset));
    return names;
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

#include "app/cards/issue/card_print_layout.h"
#include "app/prepaid/prepaid_card_printing.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QPdfDocument>
#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

struct RenderedPdf {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
    explicit RenderedPdf(QByteArray pdf) : bytes(std::move(pdf)), buffer(&bytes)
    {
        buffer.open(QIODevice::ReadOnly);
        document.load(&buffer);
    }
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

QString decodeCode128(const QImage& image)
{
    const QImage gray = image.convertToFormat(QImage::Format_Grayscale8);
    QImage framed(gray.width() + 40, gray.height() + 40, QImage::Format_Grayscale8);
    framed.fill(Qt::white);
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

// The cell of the sheet at (row, column from the left), rendered at `dpi`.
QImage sheetCell(const QImage& page, int row, int column, double dpi)
{
    const double k = dpi / 72;
    return page.copy(QRectF((prepaid_print::sheetMargin + column * CardPrintLayout::cellWidth) * k,
                            (prepaid_print::sheetMargin + row * CardPrintLayout::cellHeight) * k, CardPrintLayout::cellWidth * k,
                            CardPrintLayout::cellHeight * k)
                         .toRect());
}

void savePicture(const QImage& image, const QString& name)
{
    const QString folder = qEnvironmentVariable("PELVORA_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}

TEST(PrepaidPrintTest, FacesReadTheCardAndSheetsFillFromTheTopLeft)
{
    const PrepaidPrintFace face = PrepaidPrintFace::fromCard(Json{{"balance", 1234.5}, {"rawCardNumber", " 4111 "}}, {});
    EXPECT_EQ(face.balance, QStringLiteral("1,234.50"));
    EXPECT_EQ(face.label, QStringLiteral("بطاقة دفع مسبق"));
    EXPECT_EQ(face.expiry, QStringLiteral("-"));
    EXPECT_EQ(face.holder, QString());
    EXPECT_EQ(face.rawNumber, QStringLiteral("4111"));

    const PrepaidPrintFonts fonts = PrepaidPrintFonts::load();
    QList<PrepaidPrintFace> faces;
    for (int i = 0; i < 36; ++i)
        faces.append(PrepaidPrintFace::fromCard(Json{{"balance", 10 + i},
                                                     {"label", "عائلة"},
                                                     {"expiryLabel", "03/27"},
                                                     {"rawCardNumber", QStringLiteral("60000000%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()}},
                                                QStringLiteral("مها")));
    RenderedPdf sheet(prepaid_print::sheetPdf(faces, fonts, QStringLiteral("prepaid_cards_a4_1")));
    ASSERT_EQ(sheet.document.status(), QPdfDocument::Status::Ready);
    ASSERT_EQ(sheet.document.pageCount(), 2);
    EXPECT_EQ(sheet.document.pagePointSize(0).toSize(), QSize(595, 842));
    EXPECT_EQ(sheet.document.metaData(QPdfDocument::MetaDataField::Title).toString(), QStringLiteral("prepaid_cards_a4_1"));
    const double dpi = 300;
    const QImage first = sheet.page(0, dpi);
    savePicture(first.scaled(first.size() / 3), QStringLiteral("prepaid_sheet_page1"));
    // Row by row from the top left: card 1 top left, card 5 top right, card 6 second row left.
    EXPECT_EQ(decodeCode128(sheetCell(first, 0, 0, dpi)), QStringLiteral("6000000000"));
    EXPECT_EQ(decodeCode128(sheetCell(first, 0, 4, dpi)), QStringLiteral("6000000004"));
    EXPECT_EQ(decodeCode128(sheetCell(first, 1, 0, dpi)), QStringLiteral("6000000005"));
    EXPECT_EQ(decodeCode128(sheetCell(first, 6, 4, dpi)), QStringLiteral("6000000034"));
    const QImage second = sheet.page(1, dpi);
    EXPECT_EQ(decodeCode128(sheetCell(second, 0, 0, dpi)), QStringLiteral("6000000035"));
    EXPECT_EQ(decodeCode128(sheetCell(second, 0, 1, dpi)), QString()) << "the rest of the sheet is empty";

    RenderedPdf single(prepaid_print::oneCardPdf(faces.first(), fonts, QStringLiteral("prepaid_multipay_card_7")));
    ASSERT_EQ(single.document.pageCount(), 1);
    const QImage page = single.page(0, dpi);
    const double k = dpi / 72;
    const QRect card = QRectF(prepaid_print::oneCardMargin * k, prepaid_print::oneCardMargin * k, CardPrintLayout::cardWidth * k,
                              CardPrintLayout::cardHeight * k)
                           .toRect();
    EXPECT_EQ(decodeCode128(page.copy(card)), QStringLiteral("6000000000"));
    savePicture(page.copy(card.adjusted(-20, -20, 20, 20)), QStringLiteral("prepaid_print_card"));
}

} // namespace
} // namespace pelvora

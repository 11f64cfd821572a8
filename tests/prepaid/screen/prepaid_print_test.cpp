/*
 * Renders prepaid cards to PDF and reads the pages back, so the checks look at what ends up on
 * paper and not at the drawing calls. Card JSON becomes a PrepaidPrintFace, a list of faces
 * becomes sheets or one face a single-card page, and the barcodes are decoded from the rendered
 * pixels. One test renders with Qt's PDF reader, the other goes through pdftoppm and zbarimg, so
 * the result does not rest on one reader.
 */
#include "app/cards/issue/card_print_layout.h"
#include "app/prepaid/prepaid_card_printing.h"
#include "tests/support/pdf_pages.h"

#include <QPdfDocument>
#include <gtest/gtest.h>

namespace pelvora {
namespace {

using test::decodeCode128;
using test::RenderedPdf;
using test::savePicture;

// The cell of the sheet at (row, column from the left), rendered at `dpi`.
QImage sheetCell(const QImage& page, int row, int column, double dpi)
{
    // Passes the margin the sheet is drawn with, so that the cells are cut where the layout puts
    // them.
    return test::sheetCell(page, row, column, dpi, prepaid_print::sheetMargin);
}

TEST(PrepaidPrintTest, FacesReadTheCardAndSheetsFillFromTheTopLeft)
{
    // The card has no label and no expiry, and no holder is given: the label falls back to an
    // Arabic default, the expiry to a dash, and the holder stays empty. Spaces around the raw
    // number are trimmed.
    const PrepaidPrintFace face = PrepaidPrintFace::fromCard(Json{{"balance", 1234.5}, {"rawCardNumber", " 4111 "}}, {});
    EXPECT_EQ(face.balance, QStringLiteral("1,234.50"));
    EXPECT_EQ(face.label, QStringLiteral("بطاقة دفع مسبق"));
    EXPECT_EQ(face.expiry, QStringLiteral("-"));
    EXPECT_EQ(face.holder, QString());
    EXPECT_EQ(face.rawNumber, QStringLiteral("4111"));

    const PrepaidPrintFonts fonts = PrepaidPrintFonts::load();
    QList<PrepaidPrintFace> faces;
    // A sheet is seven rows of five, so 36 faces fill 35 cells and put one card on a second page.
    // The numbers count up with i, so a decoded barcode tells which face landed in a cell: (6, 4)
    // is 6 * 5 + 4 = 34, hence 6000000034.
    for (int i = 0; i < 36; ++i)
        faces.append(PrepaidPrintFace::fromCard(Json{{"balance", 10 + i},
                                                     {"label", "عائلة"},
                                                     {"expiryLabel", "03/27"},
                                                     {"rawCardNumber", QStringLiteral("60000000%1").arg(i, 2, 10, QLatin1Char('0')).toStdString()}},
                                                QStringLiteral("مها")));
    RenderedPdf sheet(prepaid_print::sheetPdf(faces, fonts, QStringLiteral("prepaid_cards_a4_1")));
    ASSERT_EQ(sheet.document.status(), QPdfDocument::Status::Ready);
    ASSERT_EQ(sheet.document.pageCount(), 2);
    // A4 in points.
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
    // PDF lengths are in points, 72 to the inch; at 300 dpi one point is about 4.17 pixels.
    const double k = dpi / 72;
    const QRect card = QRectF(prepaid_print::oneCardMargin * k, prepaid_print::oneCardMargin * k, CardPrintLayout::cardWidth * k,
                              CardPrintLayout::cardHeight * k)
                           .toRect();
    EXPECT_EQ(decodeCode128(page.copy(card)), QStringLiteral("6000000000"));
    savePicture(page.copy(card.adjusted(-20, -20, 20, 20)), QStringLiteral("prepaid_print_card"));
}

TEST(PrepaidPrintTest, OrdinaryReadersFindEveryBarcodeInPlaceAndOnlyTheCarriedFaces)
{
    const PrepaidPrintFonts fonts = PrepaidPrintFonts::load();
    QList<PrepaidPrintFace> faces;
    // Odd cards carry Latin text and even ones Arabic, so both scripts are on the sheet when its
    // fonts are listed. Card 1 gets the number 4000000000007919.
    for (int i = 0; i < prepaid_print::cardsPerSheet; ++i)
        faces.append(PrepaidPrintFace::fromCard(Json{{"balance", 10 + i},
                                                     {"label", i % 2 ? "Family card" : "عائلة"},
                                                     {"expiryLabel", "03/27"},
                                                     {"rawCardNumber", QStringLiteral("4000%1").arg(i * 7919, 12, 10, QLatin1Char('0')).toStdString()}},
                                                i % 2 ? QStringLiteral("Maha") : QStringLiteral("مها")));
    const QByteArray pdf = prepaid_print::sheetPdf(faces, fonts, QStringLiteral("prepaid_cards_a4_2"));
    const auto pages = test::zbarSheetCells(pdf, 300, prepaid_print::sheetMargin);
    ASSERT_TRUE(pages) << "pdftoppm and zbarimg (scripts/setup) read the sheet";
    // The loop below joins all codes read in a cell, so a cell with two barcodes fails just as an
    // empty one does.
    ASSERT_EQ(pages->size(), 1);
    // Row by row from the top left.
    for (int slot = 0; slot < prepaid_print::cardsPerSheet; ++slot)
        EXPECT_EQ(pages->first()[slot].join(u'|').toStdString(), faces[slot].rawNumber.toStdString()) << "card " << slot;

    const QSet<QString> carried{QStringLiteral("PelvoraSans-Regular"), QStringLiteral("PelvoraSans-Bold")};
    // The sets must be equal, so a substituted system font fails the test too.
    EXPECT_EQ(test::embeddedFonts(pdf), carried);
    EXPECT_EQ(test::embeddedFonts(prepaid_print::oneCardPdf(faces[1], fonts, QStringLiteral("prepaid_multipay_card_1"))), carried);
}

} // namespace
} // namespace pelvora

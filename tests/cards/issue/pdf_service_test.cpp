/*
 * Checks the printed card sheet from its measurements up to the finished PDF. The plain tests pin
 * the layout, colours and texts; the fixture tests have PDFService build a document and then read
 * it back as a user would, by rendering pages, decoding barcodes cell by cell, extracting text and
 * listing fonts. PDFService is one shared instance that keeps its design settings and a fetched
 * logo, so the fixture resets it before and after a test. Saving and printing end in fakes that
 * record what they were given, and logos come from local servers.
 */
#include "app/cards/issue/card_denomination_color.h"
#include "app/cards/issue/card_print_layout.h"
#include "app/cards/issue/pdf_service.h"

#include "app/api/http_client.h"
#include "support/async.h"
#include "support/fake_platform.h"
#include "support/fake_service.h"
#include "support/pdf_pages.h"
#include "support/wait.h"

#include <QBuffer>
#include <QPdfDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryFile>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>

using namespace pelvora;
using test::await;
using test::decodeCode128;
using test::RenderedPdf;

namespace {

VirtualCard card(QString barcode, double value = 10, QString type = QStringLiteral("standard"),
                 QString scope = QStringLiteral("general"))
{
    VirtualCard c;
    // The id has to be copied before the next line moves the barcode away; in the other order it
    // would end up with whatever the move left behind.
    c.id = barcode;
    c.barcode = std::move(barcode);
    c.value = value;
    c.cardType = std::move(type);
    c.visibilityScope = std::move(scope);
    return c;
}

QList<VirtualCard> numberedCards(int count)
{
    QList<VirtualCard> cards;
    for (int i = 0; i < count; ++i) {
        // The number is padded to 15 digits after a 7, so i = 0 gives 7000000000000001, and the
        // values run 5, 10, 15, 20 and start over.
        VirtualCard c = card(QStringLiteral("7%1").arg(i + 1, 15, 10, QLatin1Char('0')), (i % 4 + 1) * 5);
        // Cards 1, 4, 7 and so on become queue cards. Odd ones get the Latin title and even ones
        // the Arabic one, so a sheet of five or more cards mixes both directions.
        if (i % 3 == 1) {
            c.cardType = QStringLiteral("queue");
            c.details = Json{{"title", i % 2 ? "Clinic B" : "عيادة الأسنان"}};
        }
        cards.append(c);
    }
    return cards;
}

// The cell (row, column counted from the left) of a page rendered at `dpi`.
QImage cellOf(const QImage& page, int row, int leftColumn, double dpi)
{
    return test::sheetCell(page, row, leftColumn, dpi, CardPrintLayout::pageMargin);
}

QString pdfText(const QByteArray& pdf)
{
    QTemporaryFile file;
    EXPECT_TRUE(file.open());
    file.write(pdf);
    // The bytes must reach the disk before another process opens the file by name; without the
    // flush pdftotext could read a short or empty file.
    file.flush();
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-enc"), QStringLiteral("UTF-8"), file.fileName(),
                                                QStringLiteral("-")});
    EXPECT_TRUE(process.waitForFinished(60000));
    return QString::fromUtf8(process.readAllStandardOutput());
}

class PdfServiceTest : public testing::Test {
protected:
    void SetUp() override
    {
        // The fakes go in before a test can save or print, so no real dialog opens.
        fakes = test::installFakePlatform();
        PDFService::instance().resetForTesting();
    }
    void TearDown() override { PDFService::instance().resetForTesting(); }

    PDFService& pdf = PDFService::instance();
    test::FakePlatform fakes;
};

} // namespace

TEST(CardPrintLayout, CellsDivideTheA4PageInsideItsMargins)
{
    // Five columns and seven rows, 35 cards, fill the page exactly once both margins are added.
    // The tolerance only absorbs floating-point rounding.
    EXPECT_NEAR(5 * CardPrintLayout::cellWidth + 2 * CardPrintLayout::pageMargin, CardPrintLayout::pageWidth, 1e-6);
    EXPECT_NEAR(7 * CardPrintLayout::cellHeight + 2 * CardPrintLayout::pageMargin, CardPrintLayout::pageHeight, 1e-6);
    // These sizes are compared without a tolerance, so a change in how they are computed shows up
    // even in the last digit.
    EXPECT_EQ(CardPrintLayout::cardWidth, 111.68503937007873);
    EXPECT_EQ(CardPrintLayout::cardHeight, 114.03374578177727);
}

TEST(CardDenominationColor, FixedTableAndGoldenAngleHues)
{
    const struct {
        double value;
        QRgb rgb;
    } cases[] = {{10, 0xC2410C}, {10.001, 0xC2410C}, {0.25, 0x4D7C0F}, {500, 0x334155},
                 {7, 0x239540},  {1000, 0x235095},  {0, 0x952323}};
    for (const auto& c : cases) {
        const QColor colour = CardDenominationColor::forValue(c.value);
        // QRgb keeps alpha in its top byte, which the mask drops because the table lists colour
        // channels only; alpha has its own check below.
        EXPECT_EQ(colour.rgb() & 0xFFFFFF, c.rgb) << c.value << " gave " << colour.name().toStdString();
        EXPECT_EQ(colour.alpha(), 255);
    }
}

TEST(CardFace, TextsByCardClass)
{
    VirtualCard subscription = card(QStringLiteral("1"), 5, QStringLiteral("subscription"));
    // The blanks and the capital letter are deliberate: the scope must still be recognised as a
    // branch.
    VirtualCard branch = card(QStringLiteral("2"), 5, QStringLiteral("standard"), QStringLiteral("  Branch "));
    VirtualCard singleUse = card(QStringLiteral("3"), 5, QStringLiteral("single_use"));
    VirtualCard general = card(QStringLiteral("  "), 25);
    VirtualCard privateDelivery = card(QStringLiteral("5"), 5, QStringLiteral("delivery"), QStringLiteral("restricted"));
    const struct {
        // The rows refer to the cards above instead of copying them, so those locals have to
        // outlive the table.
        const VirtualCard& card;
        const char* badge;
        const char* title;
        const char* internalUse;
        bool visuallyPrivate;
    } cases[] = {
        {subscription, "بيلفورا - خاصة - بطاقة اشتراك", "بطاقة اشتراك", "بطاقة اشتراك خاصة لمستفيد محدد", true},
        {branch, "بيلفورا - مكان محدد - بطاقة رصيد", "5", "بطاقة رقمية للاستخدام الداخلي", true},
        {singleUse, "بيلفورا - بطاقة خاصة", "بطاقة خاصة", "بطاقة خاصة داخل النظام", true},
        {general, "بيلفورا - عامة - بطاقة رصيد", "25", "بطاقة رقمية للاستخدام الداخلي", false},
        {privateDelivery, "بيلفورا - خاصة - بطاقة رصيد توصيل", "5", "بطاقة رقمية للاستخدام الداخلي", true},
    };
    // Looking private does not depend on the scope alone: the subscription and single-use cards
    // have the general scope and still count as private, while the standard card with that scope
    // does not.
    for (const auto& c : cases) {
        EXPECT_EQ(CardFace::badgeText(c.card), QString::fromUtf8(c.badge));
        EXPECT_EQ(CardFace::titleText(c.card), QString::fromUtf8(c.title));
        EXPECT_EQ(CardFace::internalUseText(c.card), QString::fromUtf8(c.internalUse));
        EXPECT_EQ(CardFace::isVisuallyPrivate(c.card), c.visuallyPrivate) << c.badge;
    }
    EXPECT_EQ(CardFace::barcodeText(general), QStringLiteral("NO-BARCODE"));

    CardDesignSettings design;
    // Runs of blanks and the tab shrink to single spaces and the long name is cut after "of". A
    // blank stamp text counts as not set, so the default wording for the card's class appears
    // instead.
    design.logoText = QStringLiteral("  Pelvora   Trading\tHouse of Cards and More ");
    design.stampText = QStringLiteral("  ");
    const CardFace face(design, {}, {}, QString());
    EXPECT_EQ(face.issuerText(), QStringLiteral("Pelvora Trading House of"));
    EXPECT_EQ(face.stampText(general), QStringLiteral("صالح للتداول"));
    EXPECT_EQ(face.stampText(subscription), QStringLiteral("بيلفورا بطاقتك الرقمية الموثقة"));
    // An issuer name passed in wins over the logo text of the design, and is trimmed first.
    EXPECT_EQ(CardFace(design, {}, {}, QStringLiteral(" متجر النور ")).issuerText(), QStringLiteral("متجر النور"));

    // At 23:30 UTC a zone one hour ahead is already on the 6th, so expecting the 5th catches a
    // conversion to such a local time.
    EXPECT_EQ(CardFace::dateLabel(*parseIso(QStringLiteral("2026-03-05T23:30:00Z"))),
              QStringLiteral("05/03/2026"));
    // One Arabic letter is enough to make the line right-to-left, even when Latin letters come
    // first.
    EXPECT_EQ(CardFace::directionFor(QStringLiteral("abc ب")), Qt::RightToLeft);
    EXPECT_EQ(CardFace::directionFor(QStringLiteral("Clinic 7")), Qt::LeftToRight);
}

TEST_F(PdfServiceTest, ThirtySixCardsFillTwoPagesRightToLeftWithReadableBarcodes)
{
    // One card more than a page holds, so the second page carries a single card and the rest of
    // its first row must stay empty.
    QList<VirtualCard> cards = numberedCards(36);
    // A barcode of blanks must be printed as the NO-BARCODE placeholder, both as bars and as text.
    // The card after it is given an end date so that the date label can be looked for in the text.
    cards[3].barcode = QStringLiteral("   ");
    cards[4].validUntil = *parseIso(QStringLiteral("2026-03-05T10:00:00Z"));
    const QByteArray bytes = await(pdf.createMultiCardPDF(cards, QStringLiteral("متجر النور")));

    RenderedPdf rendered(bytes);
    ASSERT_EQ(rendered.document.status(), QPdfDocument::Status::Ready);
    ASSERT_EQ(rendered.document.pageCount(), 2);
    // Qt writes the page box in whole points.
    EXPECT_EQ(rendered.document.pagePointSize(0).toSize(), QSize(595, 842));

    const double dpi = 400;
    const QImage first = rendered.page(0, dpi);
    test::savePicture(rendered.page(0, 110), QStringLiteral("card_sheet_page1"));
    test::savePicture(cellOf(first, 0, 4, dpi), QStringLiteral("card_sheet_first_card"));
    test::savePicture(cellOf(first, 0, 3, dpi), QStringLiteral("card_sheet_second_card"));
    for (int slot = 0; slot < CardPrintLayout::cardsPerPage; ++slot) {
        const int row = slot / 5;
        // Cards run from right to left, but cells are counted from the left: slot 0 is column 4,
        // and slot 7 is row 1, column 2.
        const int leftColumn = 4 - slot % 5;
        EXPECT_EQ(decodeCode128(cellOf(first, row, leftColumn, dpi)), CardFace::barcodeText(cards[slot]))
            << "card " << slot << " in row " << row << ", column " << leftColumn << " from the left";
    }

    const QImage second = rendered.page(1, dpi);
    EXPECT_EQ(decodeCode128(cellOf(second, 0, 4, dpi)), cards[35].barcode);
    for (int leftColumn = 0; leftColumn < 4; ++leftColumn) {
        const QImage empty = cellOf(second, 0, leftColumn, dpi);
        // An unused cell must decode to nothing and show the plain background at its centre, so
        // neither a stray barcode nor an empty card frame filled in another colour passes.
        EXPECT_EQ(decodeCode128(empty), QString());
        EXPECT_EQ(empty.pixelColor(empty.rect().center()), QColor(0xF8, 0xFA, 0xFC)) << leftColumn;
    }

    const QString text = pdfText(bytes);
    for (const QString& expected : {cards[0].barcode, cards[35].barcode, QStringLiteral("NO-BARCODE"),
                                    QStringLiteral("pelvora.com"), QStringLiteral("Clinic B"), QStringLiteral("10"),
                                    QStringLiteral("05/03/2026")})
        EXPECT_TRUE(text.contains(expected)) << expected.toStdString();
}

TEST_F(PdfServiceTest, SheetsAreDrawnOnAWorkerAndTwoAtOnceDrawTheSameAsOneAlone)
{
    // Forty cards make two pages, 35 and 5, so the comparison below covers a page break as well.
    const QList<VirtualCard> cards = numberedCards(40);
    const QString issuer = QStringLiteral("متجر النور");
    const QByteArray alone = await(pdf.createMultiCardPDF(cards, issuer));
    // Null has to be ruled out first, since a thread that was never recorded would also differ
    // from the current one and pass the next check.
    ASSERT_NE(pdf.drawnOnForTesting(), nullptr);
    EXPECT_NE(pdf.drawnOnForTesting(), QThread::currentThread()) << "the sheet is drawn off the GUI thread";

    // Two sheets in flight at once, each drawn from its own copy of the face.
    std::array<std::optional<QByteArray>, 2> together;
    // The lambda captures nothing and takes its arguments by value, so the coroutine's own frame
    // keeps them alive while it is suspended. The result goes through a pointer into the array,
    // which must outlive both tasks.
    const auto draw = [](PDFService* service, QList<VirtualCard> cards, QString issuer,
                         std::optional<QByteArray>* out) -> QCoro::Task<void> {
        *out = co_await service->createMultiCardPDF(std::move(cards), std::move(issuer));
    };
    // Neither call is awaited here, so the second sheet is started while the first is still under
    // way.
    draw(&pdf, cards, issuer, &together[0]);
    draw(&pdf, cards, issuer, &together[1]);
    ASSERT_TRUE(test::waitUntil([&] { return together[0] && together[1]; }));

    RenderedPdf expected(alone);
    ASSERT_EQ(expected.document.pageCount(), 2);
    for (const std::optional<QByteArray>& sheet : together) {
        RenderedPdf rendered(*sheet);
        ASSERT_EQ(rendered.document.pageCount(), 2);
        // Rendered pages are compared instead of file bytes, because a PDF can carry details such
        // as its creation time that differ between two equal sheets.
        for (int page = 0; page < 2; ++page)
            EXPECT_EQ(rendered.page(page, 150), expected.page(page, 150)) << "page " << page;
    }
    const QImage preview = RenderedPdf(await(pdf.createSmallCardSheetPreviewPDF(cards[0], issuer))).page(0, 150);
    EXPECT_FALSE(preview.isNull());
    EXPECT_NE(pdf.drawnOnForTesting(), QThread::currentThread()) << "the preview too";
}

TEST_F(PdfServiceTest, EveryBarcodeOfAPageReadsWithAnOrdinaryReaderWhereItIsPrinted)
{
    // The longest codes give the narrowest bars: letters cost a Code128 character each, digits half.
    QList<VirtualCard> cards = numberedCards(35);
    // Even slots get 14-character codes with letters, such as PV-0002-CARD-K, while odd slots keep
    // their 16 digits, so wide and narrow bars stand side by side.
    for (int i = 0; i < cards.size(); i += 2)
        cards[i].barcode = QStringLiteral("PV-%1-CARD-K").arg(i, 4, 10, QLatin1Char('0'));
    // An empty barcode must give the same readable placeholder as one made of blanks.
    cards[5].barcode = QString();
    const QByteArray bytes = await(pdf.createMultiCardPDF(cards, QStringLiteral("Main Store")));

    // 300 dpi is what an office scanner or a phone camera sees of a printed page.
    const auto pages = test::zbarSheetCells(bytes, 300, CardPrintLayout::pageMargin);
    // The result is empty when the tools could not read the sheet, so this stops the test before
    // the value is used.
    ASSERT_TRUE(pages) << "pdftoppm and zbarimg (scripts/setup) read the sheet";
    ASSERT_EQ(pages->size(), 1);
    for (int slot = 0; slot < CardPrintLayout::cardsPerPage; ++slot) {
        const int row = slot / 5;
        const int leftColumn = 4 - slot % 5;
        // The reader's cells are numbered row by row from the left, so slot 6 (row 1, column 3) is
        // entry 8. Joining what was read in a cell makes a missing code or a second one show up as
        // a mismatch.
        EXPECT_EQ(pages->first()[row * 5 + leftColumn].join(u'|').toStdString(), CardFace::barcodeText(cards[slot]).toStdString())
            << "card " << slot;
    }
}

TEST_F(PdfServiceTest, SheetsEmbedOnlyTheTwoCarriedFaces)
{
    QList<VirtualCard> cards = numberedCards(6);
    // Card 1 is a queue card, so its title is drawn. Isolate marks, a long dash and the Arabic
    // digits of the first issuer are characters a font may lack; a substitute font would then be
    // embedded and appear in the set.
    cards[1].details = Json{{"title", "Clinic \u2068B\u2069 – 7"}};
    for (const QString& issuer : {QStringLiteral("متجر النور ١٢"), QStringLiteral("Main Store")}) {
        const auto fonts = test::embeddedFonts(await(pdf.createMultiCardPDF(cards, issuer)));
        ASSERT_TRUE(fonts) << "pdffonts reads the sheet";
        // The extra parentheses are needed because the preprocessor would otherwise split the
        // macro's arguments at the comma inside the braces.
        EXPECT_EQ(*fonts, (QSet<QString>{QStringLiteral("PelvoraSans-Regular"), QStringLiteral("PelvoraSans-Bold")}))
            << issuer.toStdString() << ": " << QStringList(fonts->values()).join(u' ').toStdString();
    }
    const auto preview = test::embeddedFonts(await(pdf.createSmallCardSheetPreviewPDF(cards[0], QStringLiteral("Main Store"))));
    ASSERT_TRUE(preview);
    EXPECT_EQ(*preview, (QSet<QString>{QStringLiteral("PelvoraSans-Regular"), QStringLiteral("PelvoraSans-Bold")}));
}

TEST_F(PdfServiceTest, ArabicBadgesAndLinesAreTextInThePdf)
{
    QList<VirtualCard> cards{card(QStringLiteral("1234"), 50), card(QStringLiteral("5678"), 3, QStringLiteral("single_use"))};
    const QString text = pdfText(await(pdf.createMultiCardPDF(cards, QString())));
    // The extractor gives the shaped letters' presentation forms and direction marks; compare letters
    // without them and without blanks.
    const auto squeeze = [](QString s) {
        // This normalization folds Arabic presentation forms back to their base letters. The
        // expected strings go through the same steps, so both sides lose their blanks and marks
        // alike.
        s = s.normalized(QString::NormalizationForm_KC);
        s.remove(QRegularExpression(QStringLiteral("[\\s\\x{200c}-\\x{200f}\\x{202a}-\\x{202e}]")));
        return s;
    };
    const QString found = squeeze(text);
    // The last entry is the issuer line for an empty issuer name: with no logo text set, the
    // default name is printed.
    for (const char* expected : {"بيلفورا - عامة - بطاقة رصيد", "بيلفورا - بطاقة خاصة", "بطاقة رقمية للاستخدام الداخلي",
                                 "بطاقة خاصة داخل النظام", "الجهة: بيلفورا"})
        EXPECT_TRUE(found.contains(squeeze(QString::fromUtf8(expected)))) << expected;
}

TEST_F(PdfServiceTest, EmptyListFailsBeforeBuildingAnything)
{
    try {
        await(pdf.createMultiCardPDF({}, QString()));
        // Reached only when nothing was thrown. An exception of another type is not caught here
        // and fails the test too.
        FAIL() << "no error";
    } catch (const std::invalid_argument& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("لا توجد بطاقات للطباعة."));
    }
}

TEST_F(PdfServiceTest, SaveCleansTheNameAndReportsCancel)
{
    const struct {
        const char* suggested;
        const char* saved;
    } names[] = {{"a/b  c", "a_b_c"}, {" x:*?\"<>|y ", "x_y"}, {"بطاقات\\الفرع 1", "بطاقات_الفرع_1"}};
    for (const auto& n : names)
        EXPECT_EQ(PDFService::cleanFileName(QString::fromUtf8(n.suggested)), QString::fromUtf8(n.saved));
    // A blank name is replaced by a generated one that ends in 13 digits, so a pattern is matched
    // instead of a fixed text.
    for (const char* blank : {"", "   "})
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^pelvora_cards_\\d{13}$"))
                        .match(PDFService::cleanFileName(QString::fromUtf8(blank)))
                        .hasMatch());

    // The name is cleaned on the way to the saver, which receives the extension separately.
    const PdfSaveResult saved = await(pdf.savePDF("%PDF", QStringLiteral("a/b  c")));
    EXPECT_EQ(saved.path, QStringLiteral("/fake/a_b_c.pdf"));
    ASSERT_EQ(fakes.fileSaver->saves.size(), 1);
    EXPECT_EQ(fakes.fileSaver->saves[0].extension, QStringLiteral("pdf"));
    EXPECT_EQ(fakes.fileSaver->saves[0].mimeType, QStringLiteral("application/pdf"));

    // A cancelled dialog must reach the caller as an exception with this message, not as a result
    // with an empty path.
    fakes.fileSaver->answer = platform::FileSaveResult::Status::Cancelled;
    try {
        await(pdf.savePDF("%PDF", QStringLiteral("x")));
        FAIL() << "no error";
    } catch (const std::runtime_error& error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), QStringLiteral("لم يتم اختيار مكان لحفظ الملف."));
    }
}

TEST_F(PdfServiceTest, PrintingHandsTheSheetBytesToThePrintDialog)
{
    await(pdf.printCards({card(QStringLiteral("99"))}, QString()));
    ASSERT_EQ(fakes.printing->printed.size(), 1);
    EXPECT_TRUE(fakes.printing->printed[0].startsWith("%PDF"));
}

// A logo server that never stops sending: headers, then 64 KiB after 64 KiB for as long as the
// client reads. It notes when the client hangs up.
class EndlessLogoServer {
public:
    explicit EndlessLogoServer(QByteArray headers) : headers(std::move(headers))
    {
        // With no port given the system picks a free one, which url() then reports.
        server.listen(QHostAddress::LocalHost);
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this] {
            QTcpSocket* socket = server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                socket->readAll();
                // A request can arrive in several pieces and raise readyRead again; the headers
                // and the timer must be started once only.
                if (started)
                    return;
                started = true;
                // Inside the constructor the bare name means the parameter, which has already been
                // moved from, so the member has to be named through this.
                socket->write(this->headers);
                // The timer belongs to the socket and goes away with it, so it cannot write to a
                // closed connection's deleted socket.
                auto* pump = new QTimer(socket);
                QObject::connect(pump, &QTimer::timeout, socket, [this, socket] {
                    // Nothing is added while 1 MiB is still waiting, which keeps memory bounded
                    // when the client stops reading. The counter therefore shows bytes queued, not
                    // bytes received.
                    if (socket->bytesToWrite() < 1024 * 1024) {
                        socket->write(QByteArray(64 * 1024, 'x'));
                        sent += 64 * 1024;
                    }
                });
                pump->start(1);
            });
            QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
                hungUp = true;
                socket->deleteLater();
            });
        });
    }
    QString url() const { return QStringLiteral("http://127.0.0.1:%1/logo.png").arg(server.serverPort()); }

    QTcpServer server;
    QByteArray headers;
    bool started = false;
    bool hungUp = false;
    qint64 sent = 0;
};

TEST_F(PdfServiceTest, ALogoBodyPastItsCapIsDroppedThereAndThen)
{
    // The first answer announces 104857600 bytes, so it can be refused from its header. The second
    // gives no length, so the cap can only be noticed by counting what arrives.
    const struct {
        const char* name;
        QByteArray headers;
    } cases[] = {
        {"announced larger", "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nContent-Length: 104857600\r\n\r\n"},
        {"no length, no end", "HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\n\r\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pdf.resetForTesting();
        EndlessLogoServer server(c.headers);
        CardDesignSettings design;
        design.printLogoUrl = server.url();
        pdf.setDesignSettings(design);
        // Shared ownership keeps the result slot alive for the coroutine even if a failed
        // assertion leaves the test while the sheet is still being made.
        auto sheet = std::make_shared<std::optional<QByteArray>>();
        const QList<VirtualCard> one{card(QStringLiteral("1"))};
        [](PDFService* service, QList<VirtualCard> cards, std::shared_ptr<std::optional<QByteArray>> out) -> QCoro::Task<void> {
            *out = co_await service->createMultiCardPDF(cards, QString());
        }(&pdf, one, sheet);
        // The reader hangs up once the cap is passed; the sheet is made with the application icon.
        ASSERT_TRUE(test::waitUntil([&] { return server.hungUp && sheet->has_value(); }));
        EXPECT_TRUE((*sheet)->startsWith("%PDF"));
        // Socket buffers and the waiting 1 MiB let the counter run past the cap before the hang-up
        // is seen, so the limit is loose; it still rules out reading on without end.
        EXPECT_LT(server.sent, 16 * PDFService::kMaxLogoBytes) << "not read on to the end";
    }
}

TEST_F(PdfServiceTest, LogoIsFetchedOnlyFromTheWebAndRetriedAfterAFailure)
{
    test::FakeService server;
    server.start();
    server.on("GET", "/missing.png", test::FakeResponse::empty(404));
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer out(&png);
    out.open(QIODevice::WriteOnly);
    red.save(&out, "PNG");
    server.on("GET", "/logo.png", test::FakeResponse::bytes(png, "image/png"));

    CardDesignSettings design;
    design.printLogoUrl = server.url(QStringLiteral("/missing.png")).toString();
    pdf.setDesignSettings(design);
    const QList<VirtualCard> one{card(QStringLiteral("1"))};
    await(pdf.createMultiCardPDF(one, QString()));
    await(pdf.createMultiCardPDF(one, QString()));
    // Both sheets are made despite the 404, and each one asks again: a failed fetch is not
    // remembered.
    EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/missing.png")).size(), 2);

    design.printLogoUrl = server.url(QStringLiteral("/logo.png")).toString();
    pdf.setDesignSettings(design);
    const QByteArray withLogo = await(pdf.createMultiCardPDF(one, QString()));
    await(pdf.createMultiCardPDF(one, QString()));
    // A logo that was fetched is kept, so the second sheet with the same address sends no request.
    EXPECT_EQ(server.requestsTo("GET", QStringLiteral("/logo.png")).size(), 1);
    RenderedPdf rendered(withLogo);
    const QImage cell = cellOf(rendered.page(0, 200), 0, 4, 200);
    bool redFound = false;
    for (int y = 0; y < cell.height() && !redFound; ++y)
        for (int x = 0; x < cell.width() && !redFound; ++x) {
            const QColor pixel = cell.pixelColor(x, y);
            // The limits leave room for blending when the logo is scaled, yet exclude the colour
            // of a 10 card, 0xC2410C: its red is 194 and its green 65.
            redFound = pixel.red() > 200 && pixel.green() < 60 && pixel.blue() < 60;
        }
    EXPECT_TRUE(redFound);

    for (const char* local : {"file:///etc/hostname", "qrc:/images/pelvera_app_icon.png", "data:image/png;base64,AAAA"}) {
        design.printLogoUrl = QString::fromLatin1(local);
        pdf.setDesignSettings(design);
        EXPECT_FALSE(await(pdf.createMultiCardPDF(one, QString())).isEmpty()) << local;
    }
    // Two requests for the missing logo and one for the good one; the addresses in the loop above
    // add none, and their sheets are still made.
    EXPECT_EQ(server.requests().size(), 3);
}

// A sheet of 350 cards (10 pages) to PDF bytes, against the least a PDF of that many cards costs on
// the same writer in the same run: per card what a card face draws, as bare calls (7 lines of text,
// 6 rounded boxes, one image and one path of bars), with no layout, fitting or barcode encoding.
// Goal: the sheet under 1 s and at most 3 times the floor.
#include "app/cards/issue/pdf_service.h"
#include "bench/bench_summary.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace pelvora;
using SteadyClock = std::chrono::steady_clock;

namespace {

using bench::millis;

// The list is built on the first call and kept, so both benchmarks draw the same 350 cards with
// the same barcodes.
const QList<VirtualCard>& cards()
{
    static const QList<VirtualCard> list = [] {
        QList<VirtualCard> result;
        const char* types[] = {"standard", "queue", "delivery", "single_use", "subscription"};
        for (int i = 0; i < 350; ++i) {
            VirtualCard card;
            card.id = QString::number(i);
            // Pads the number to 12 digits after the prefix, so each barcode has 16 digits: card 1
            // gets 4716000000007919 and card 349 gets 4716000002763731. The largest product,
            // 2763731, fits an int.
            card.barcode = QStringLiteral("4716%1").arg(i * 7919, 12, 10, QLatin1Char('0'));
            // Values cycle through twelve steps from 5 to 32.5; card 13 has 13 % 12 = 1 and so
            // gets 7.5.
            card.value = 5 + (i % 12) * 2.5;
            card.cardType = QString::fromLatin1(types[i % 5]);
            card.visibilityScope = i % 3 ? QStringLiteral("general") : QStringLiteral("restricted");
            // The remainder 1 is also the index of "queue" in `types`, so only queue cards carry a
            // title. Reordering `types` means changing this test with it.
            if (i % 5 == 1)
                card.details = Json{{"title", "عيادة الأسنان"}};
            result.append(card);
        }
        return result;
    }();
    return list;
}

void CardSheet350(benchmark::State& state)
{
    qsizetype size = 0;
    bench::IterationTimes times;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        // `waitFor` blocks in a local event loop until the task is done, so the whole creation of
        // the sheet falls inside the measured time.
        QByteArray pdf = QCoro::waitFor(PDFService::instance().createMultiCardPDF(cards(), QStringLiteral("متجر النور")));
        size = pdf.size();
        benchmark::DoNotOptimize(pdf);
        // The time is taken while `pdf` is still alive, so freeing it counts in the library's own
        // figure for the iteration but not in the median and worst reported here.
        times.add(millis(SteadyClock::now() - start));
    }
    // A plain counter, not a rate: the size of the last sheet made.
    state.counters["bytes"] = double(size);
    times.report(state, "sheet");
}

// The logo's stand-in: one image, the same for every card, as the face's logo is.
const QImage& logo()
{
    // The static hands out one QImage object, so the image is filled once and its cache key is the
    // same for each card drawn.
    static const QImage image = [] {
        QImage made(96, 96, QImage::Format_ARGB32);
        made.fill(QColor(0x16, 0x30, 0x2B, 200));
        return made;
    }();
    return image;
}

// A card's bars: about as many rectangles as a Code128 of its 16 digits has.
QPainterPath barsOf(const QRectF& box, const QString& code)
{
    QPainterPath bars;
    double x = box.x();
    // The box is divided into 190 units. The caller's box is 111 - 16 = 95 points wide, which
    // makes a unit half a point.
    const double unit = box.width() / 190;
    for (const QChar digit : code) {
        // `digitValue` gives -1 for a character that is no digit; taking 1 instead keeps the
        // remainders below from going negative.
        const int d = digit.digitValue() < 0 ? 1 : digit.digitValue();
        // Three bars a character give 48 rectangles for a 16-digit barcode. For the digit 7 the
        // bars are 4, 1 and 2 units wide.
        for (int bar = 0; bar < 3; ++bar) {
            const double width = unit * (1 + (d + bar) % 4);
            bars.addRect(QRectF(x, box.y(), width, box.height()));
            // `d * 3` leaves no remainder by 3, so the gaps after the three bars are 1, 2 and 3
            // units whatever the digit is.
            x += width + unit * (1 + (d * 3 + bar) % 3);
        }
    }
    return bars;
}

void BarePdf350(benchmark::State& state)
{
    const QString texts[] = {QStringLiteral("بطاقة رصيد"), QStringLiteral("عيادة الأسنان"), QStringLiteral("متجر النور"),
                             QStringLiteral("www.pelvora.com"), QStringLiteral("صالحة حتى 2027/01/01"), QStringLiteral("بيلفورا")};
    bench::IterationTimes times;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // At 72 dots an inch one painter unit is one point, and the cell positions below count on
        // that: an A4 page is about 595 by 842 of them. The resolution and page size are set
        // before the painter begins on the writer.
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int i = 0; i < cards().size(); ++i) {
            // The painter starts on a first page by itself, so the break comes only before cards
            // 35, 70 and so on up to 315: nine breaks, ten pages.
            if (i > 0 && i % 35 == 0)
                writer.newPage();
            const int slot = i % 35;
            // Five columns filled from the right, seven rows from the top. Slot 0 lies at x 470, y
            // 10; slot 34 at x 10, y 712, ending at 826, inside the page. `slot / 5` is an integer
            // division done before the multiplication, which is what gives the row.
            const QRectF cell(10 + (4 - slot % 5) * 115, 10 + slot / 5 * 117, 111, 114);
            for (int box = 0; box < 6; ++box) {
                QPainterPath rounded;
                // Every box is 69 points high, because what the top edge gains the bottom edge
                // gains too. Each one starts 9 points lower and is 8 points narrower than the one
                // before, from 111 wide down to 71.
                rounded.addRoundedRect(cell.adjusted(box * 4, box * 9, -box * 4, -(5 - box) * 9), 3, 3);
                painter.fillPath(rounded, box % 2 ? QColor(0xFF, 0xE4, 0xE6) : QColor(0xFF, 0xF8, 0xEC));
            }
            painter.drawImage(QRectF(cell.x() + 4, cell.y() + 4, 18, 18), logo());
            painter.fillPath(barsOf(cell.adjusted(8, 62, -8, -38), cards()[i].barcode), Qt::black);
            // The bound must stay equal to the number of entries in `texts`; the barcode below
            // makes the seventh line.
            for (int line = 0; line < 6; ++line)
                painter.drawText(cell.adjusted(4, 4 + line * 16, -4, 0), Qt::AlignHCenter | Qt::AlignTop, texts[line]);
            painter.drawText(cell.adjusted(4, 80, -4, 0), Qt::AlignHCenter | Qt::AlignTop, cards()[i].barcode);
        }
        // Ending the painter makes the writer finish the document, so `bytes` is complete only
        // after this and the clock must not be read earlier.
        painter.end();
        benchmark::DoNotOptimize(bytes);
        times.add(millis(SteadyClock::now() - start));
    }
    times.report(state, "bare");
}

// The unit chosen here is the one `realTime` arrives in, and the 1000 ms goal in the summary
// relies on it. The function names are also the keys the summary looks up.
BENCHMARK(CardSheet350)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BarePdf350)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Both results are needed: when a command-line filter leaves one benchmark out, or one ended in an
// error, nothing is printed, not even a goal line. The test on the bare time also guards the
// divisions.
void printSummary(const bench::SummaryReporter& reporter)
{
    const auto sheet = reporter.find("CardSheet350");
    const auto bare = reporter.find("BarePdf350");
    if (!sheet || !bare || bare->realTime <= 0)
        return;
    std::printf("350-card sheet %.1f ms (goal < 1000 ms), bare drawing of as many texts, boxes, images and bars %.1f ms, "
                "ratio %.2f (goal <= 3)\n",
                sheet->realTime, bare->realTime, sheet->realTime / bare->realTime);
    bench::goalAtMost(sheet->realTime, 1000, "the 350-card sheet, in ms");
    bench::goalAtMost(sheet->realTime / bare->realTime, 3, "the 350-card sheet beside the bare drawing, ratio");
    const double bareMedian = bare->counter("bare_median_ms");
    std::printf("  sheet median %.1f ms, worst %.1f ms; bare drawing median %.1f ms, worst %.1f ms; ratio of medians %.2f\n",
                sheet->counter("sheet_median_ms"), sheet->counter("sheet_worst_ms"), bareMedian,
                bare->counter("bare_worst_ms"), bench::ratio(sheet->counter("sheet_median_ms"), bareMedian));
}

} // namespace

int main(int argc, char** argv)
{
    // Must come before the application object, which picks its platform plugin from the
    // environment while it is constructed.
    bench::drawOffscreenUnlessAsked();
    QGuiApplication app(argc, argv); // fonts, and QCoro::waitFor's local event loop
    return bench::runBenchmarks(argc, argv, printSummary);
}

// A sheet of 350 cards (10 pages) to PDF bytes, against the least a PDF of that many cards costs on
// the same writer in the same run: a rectangle, one line of text and one bar per card.
#include "app/cards/issue/pdf_service.h"
#include "bench/bench_summary.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <benchmark/benchmark.h>

#include <cstdio>

using namespace pelvora;

namespace {

const QList<VirtualCard>& cards()
{
    static const QList<VirtualCard> list = [] {
        QList<VirtualCard> result;
        const char* types[] = {"standard", "queue", "delivery", "single_use", "subscription"};
        for (int i = 0; i < 350; ++i) {
            VirtualCard card;
            card.id = QString::number(i);
            card.barcode = QStringLiteral("4716%1").arg(i * 7919, 12, 10, QLatin1Char('0'));
            card.value = 5 + (i % 12) * 2.5;
            card.cardType = QString::fromLatin1(types[i % 5]);
            card.visibilityScope = i % 3 ? QStringLiteral("general") : QStringLiteral("restricted");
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
    for (auto _ : state) {
        QByteArray pdf = QCoro::waitFor(PDFService::instance().createMultiCardPDF(cards(), QStringLiteral("متجر النور")));
        size = pdf.size();
        benchmark::DoNotOptimize(pdf);
    }
    state.counters["bytes"] = double(size);
}

void BarePdf350(benchmark::State& state)
{
    for (auto _ : state) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setResolution(72);
        writer.setPageSize(QPageSize(QPageSize::A4));
        QPainter painter(&writer);
        for (int i = 0; i < cards().size(); ++i) {
            if (i > 0 && i % 35 == 0)
                writer.newPage();
            const int slot = i % 35;
            const QRectF cell(10 + (4 - slot % 5) * 115, 10 + slot / 5 * 117, 111, 114);
            painter.fillRect(cell, QColor(0xFF, 0xF8, 0xEC));
            painter.fillRect(cell.adjusted(10, 60, -10, -40), Qt::black);
            painter.drawText(cell, Qt::AlignCenter, cards()[i].barcode);
        }
        painter.end();
        benchmark::DoNotOptimize(bytes);
    }
}

BENCHMARK(CardSheet350)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BarePdf350)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QGuiApplication app(argc, argv); // fonts, and QCoro::waitFor's local event loop
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    bench::SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto sheet = reporter.find("CardSheet350");
    const auto bare = reporter.find("BarePdf350");
    if (sheet && bare && bare->realTime > 0)
        std::printf("350-card sheet %.1f ms (goal < 1000 ms), bare PDF of the same cards %.1f ms, ratio %.2f\n",
                    sheet->realTime, bare->realTime, sheet->realTime / bare->realTime);
    benchmark::Shutdown();
    return 0;
}

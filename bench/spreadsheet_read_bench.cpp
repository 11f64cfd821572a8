// Reading a picked spreadsheet of 10,000 rows and 12 columns, as an import does: the XLSX written by
// our writer and the same table as CSV, both through spreadsheet::readFile (unzip, XML, cell texts,
// header row). Beside it, in the same run and in turn with ours so that a busy machine slows both
// alike, Debian's openpyxl (/usr/bin/python3) reads the same XLSX with load_workbook(read_only=True)
// and goes over every value; the script times its own reading, so the interpreter's start-up and
// the import of openpyxl are reported apart and not counted. Goal: at least 10 times faster than
// openpyxl on the XLSX.
// The CSV of 10,000 and of 100,000 rows is read the same way beside Python's csv module: the script
// decodes the same bytes and makes the list of rows of csv.reader, timing only that. Goal: at least
// 2 times faster than csv.reader.
#include "app/api/csv_export.h"
#include "app/base/number_text.h"
#include "app/store/spreadsheet/spreadsheet_reading.h"
#include "app/store/spreadsheet/xlsx_sheet_writer.h"
#include "bench/bench_summary.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace pelvora;
using SteadyClock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 10000;
const QString kPython = QStringLiteral("/usr/bin/python3");

const QStringList kTitles = {QStringLiteral("اسم الصنف"), QStringLiteral("رمز الصنف"),   QStringLiteral("الباركود"),
                             QStringLiteral("الوحدة"),    QStringLiteral("سعر البيع"),   QStringLiteral("سعر الشراء"),
                             QStringLiteral("الكمية"),    QStringLiteral("الحد الأدنى"), QStringLiteral("التصنيف"),
                             QStringLiteral("ملاحظات"),   QStringLiteral("مرجع الصنف"),  QStringLiteral("نشط")};

// Texts in both scripts, long numeric barcodes kept as text, whole and fractional numbers.
QVariantList rowOf(int i)
{
    return {QStringLiteral("صنف رقم %1").arg(i),
            QStringLiteral("SKU-%1").arg(i, 5, 10, QLatin1Char('0')),
            QStringLiteral("629%1").arg(1000000000 + i),
            i % 3 == 0 ? QStringLiteral("piece") : QStringLiteral("كرتونة"),
            4.25 + i % 17,
            2.5 + double(i % 11) / 4,
            double(i % 500),
            double(i % 7),
            QStringLiteral("Category %1").arg(i % 40),
            i % 5 == 0 ? QStringLiteral("ملاحظة قصيرة للصنف") : QString(),
            QStringLiteral("p-%1").arg(i),
            i % 4 == 0 ? QStringLiteral("لا") : QStringLiteral("نعم")};
}

int headerScore(const QStringList& row)
{
    int score = 0;
    for (const QString& cell : row)
        score += kTitles.contains(cell.trimmed()) ? 1 : 0;
    return score;
}

// The table of `rows` rows as CSV, in the form our writer gives it. Every tenth note is quoted and
// holds a comma, a doubled quote and a line break, as exported descriptions do.
QByteArray csvOf(int rows)
{
    CsvWriter csv(kTitles.join(QLatin1Char(',')));
    for (int i = 0; i < rows; ++i) {
        const QVariantList cells = rowOf(i);
        QList<CsvWriter::Cell> line;
        for (const QVariant& cell : cells)
            line.append({cell.typeId() == QMetaType::Double ? QString::fromStdString(numberText(cell.toDouble()))
                                                             : cell.toString(),
                         false});
        if (i % 10 == 0)
            line[9] = {QStringLiteral("سطر أول, \"مقتبس\"\nسطر ثان"), true};
        csv.addRow(line);
    }
    return csv.bytes();
}

struct Files {
    QByteArray xlsx;
    QByteArray csv;
    QByteArray largeCsv;
};

const Files& files()
{
    static const Files made = [] {
        XlsxSheet sheet;
        sheet.name = QStringLiteral("Inventory");
        sheet.titles = kTitles;
        sheet.styleTitles = false;
        for (int i = 0; i < kRows; ++i)
            sheet.rows.append(rowOf(i));
        return Files{XlsxWorkbook{{sheet}}.encode(), csvOf(kRows), csvOf(10 * kRows)};
    }();
    return made;
}

const QByteArray& csvFile(int rows) { return rows == kRows ? files().csv : files().largeCsv; }

using bench::millis;

PickedSpreadsheet readOurs(const QString& name, const QByteArray& bytes, int rows = kRows)
{
    PickedSpreadsheet picked = spreadsheet::readFile(name, bytes, headerScore);
    if (picked.rows.size() != rows || picked.headers.size() != kTitles.size())
        throw std::runtime_error("the file did not read back whole");
    return picked;
}

bool pythonHas(const char* module)
{
    return QFile::exists(kPython)
           && QProcess::execute(kPython, {QStringLiteral("-c"), QStringLiteral("import ") + QLatin1String(module)}) == 0;
}

// Python's own figures for the CSV: seconds to decode the bytes and list every row, rows seen.
const char* const kCsvModuleRead = R"PY(
import sys, time, csv, io
with open(sys.argv[1], 'rb') as f:
    data = f.read()
t0 = time.perf_counter()
rows = list(csv.reader(io.StringIO(data.decode('utf-8-sig'), newline='')))
t1 = time.perf_counter()
print(t1 - t0, len(rows))
)PY";

double csvModuleMs(const QString& path, int rows)
{
    QProcess python;
    python.start(kPython, {QStringLiteral("-c"), QString::fromUtf8(kCsvModuleRead), path});
    if (!python.waitForFinished(300000) || python.exitCode() != 0)
        throw std::runtime_error("the csv module did not read the file: " + python.readAllStandardError().toStdString());
    const QStringList figures = QString::fromUtf8(python.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (figures.size() != 2 || figures[1].toInt() != rows + 1)
        throw std::runtime_error("the csv module saw another number of rows");
    return figures[0].toDouble() * 1000;
}

// Ours and csv.reader on the same bytes in turn within each iteration; the iteration's time is ours.
void BM_ReadCsvBesideCsvModule(benchmark::State& state)
{
    const int rows = int(state.range(0));
    const QByteArray& bytes = csvFile(rows);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.csv"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        state.SkipWithError("could not write the file");
        return;
    }
    file.close();
    const bool withPython = pythonHas("csv");
    double ours = 0;
    double theirs = 0;
    bench::IterationTimes ourTimes, theirTimes;
    for (auto _ : state) {
        // As for csv.reader, the rows are made in the time and freed after it.
        const auto start = SteadyClock::now();
        PickedSpreadsheet picked = readOurs(QStringLiteral("items.csv"), bytes, rows);
        const double oursMs = millis(SteadyClock::now() - start);
        benchmark::DoNotOptimize(picked);
        picked = PickedSpreadsheet();
        ours += oursMs;
        ourTimes.add(oursMs);
        state.SetIterationTime(oursMs / 1000);
        if (withPython) {
            try {
                const double theirMs = csvModuleMs(path, rows);
                theirs += theirMs;
                theirTimes.add(theirMs);
            } catch (const std::exception& error) {
                state.SkipWithError(error.what());
                break;
            }
        }
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n;
    ourTimes.report(state, "ours");
    if (withPython) {
        state.counters["csv_module_ms"] = theirs / n;
        state.counters["ratio"] = theirs / ours;
        theirTimes.report(state, "csv_module");
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * bytes.size());
}
BENCHMARK(BM_ReadCsvBesideCsvModule)->Arg(kRows)->Arg(10 * kRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

// openpyxl's own figures: seconds to import it, seconds to read every value, values seen.
const char* const kOpenpyxlRead = R"PY(
import sys, time
t0 = time.perf_counter()
import openpyxl
t1 = time.perf_counter()
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
values = 0
for sheet in book.worksheets:
    for row in sheet.iter_rows(values_only=True):
        for value in row:
            if value is not None:
                values += 1
book.close()
t2 = time.perf_counter()
print(t1 - t0, t2 - t1, values)
)PY";

struct OpenpyxlRun {
    double importMs = 0;
    double readMs = 0;
    double processMs = 0;
};

OpenpyxlRun runOpenpyxl(const QString& path)
{
    QProcess python;
    const auto start = SteadyClock::now();
    python.start(kPython, {QStringLiteral("-c"), QString::fromUtf8(kOpenpyxlRead), path});
    if (!python.waitForFinished(300000) || python.exitCode() != 0)
        throw std::runtime_error("openpyxl did not read the file: " + python.readAllStandardError().toStdString());
    OpenpyxlRun run;
    run.processMs = millis(SteadyClock::now() - start);
    const QStringList figures = QString::fromUtf8(python.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
    if (figures.size() != 3 || figures[2].toInt() < kRows * 11)
        throw std::runtime_error("openpyxl saw too few values");
    run.importMs = figures[0].toDouble() * 1000;
    run.readMs = figures[1].toDouble() * 1000;
    return run;
}

// Ours and openpyxl in turn within each iteration; the iteration's time is ours.
void BM_ReadXlsxBesideOpenpyxl(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("items.xlsx"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(files().xlsx) != files().xlsx.size()) {
        state.SkipWithError("could not write the workbook");
        return;
    }
    file.close();
    const bool withOpenpyxl = pythonHas("openpyxl");
    double ours = 0;
    OpenpyxlRun theirs;
    bench::IterationTimes ourTimes, theirTimes;
    for (auto _ : state) {
        const auto start = SteadyClock::now();
        benchmark::DoNotOptimize(readOurs(QStringLiteral("items.xlsx"), files().xlsx));
        const double oursMs = millis(SteadyClock::now() - start);
        ours += oursMs;
        ourTimes.add(oursMs);
        state.SetIterationTime(oursMs / 1000);
        if (withOpenpyxl) {
            try {
                const OpenpyxlRun run = runOpenpyxl(path);
                theirs.importMs += run.importMs;
                theirs.readMs += run.readMs;
                theirs.processMs += run.processMs;
                theirTimes.add(run.readMs);
            } catch (const std::exception& error) {
                state.SkipWithError(error.what());
                break;
            }
        }
    }
    const double n = double(state.iterations());
    state.counters["ours_ms"] = ours / n;
    ourTimes.report(state, "ours");
    if (withOpenpyxl) {
        theirTimes.report(state, "openpyxl_read");
        state.counters["openpyxl_read_ms"] = theirs.readMs / n;
        state.counters["openpyxl_import_ms"] = theirs.importMs / n;
        state.counters["python_process_ms"] = theirs.processMs / n;
        state.counters["ratio"] = theirs.readMs / ours;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * files().xlsx.size());
}
BENCHMARK(BM_ReadXlsxBesideOpenpyxl)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void printSummary(const bench::SummaryReporter& reporter)
{
    std::printf("10,000 rows x 12 columns: XLSX %lld bytes, CSV %lld bytes\n", static_cast<long long>(files().xlsx.size()),
                static_cast<long long>(files().csv.size()));
    for (const int rows : {kRows, 10 * kRows}) {
        const auto csv = reporter.find("BM_ReadCsvBesideCsvModule/" + std::to_string(rows));
        if (!csv)
            continue;
        if (csv->counter("ratio") > 0) {
            std::printf("CSV of %d rows (%lld bytes): ours %.1f ms, Python's csv.reader %.1f ms, ratio %.2f (goal >= 2)\n",
                        rows, static_cast<long long>(csvFile(rows).size()), csv->counter("ours_ms"),
                        csv->counter("csv_module_ms"), csv->counter("ratio"));
            bench::goal(csv->counter("ratio") >= 2, "a CSV read at least twice as fast as Python's csv.reader");
            std::printf("  ours median %.1f ms, worst %.1f ms; csv.reader median %.1f ms, worst %.1f ms; ratio of medians %.2f\n",
                        csv->counter("ours_median_ms"), csv->counter("ours_worst_ms"), csv->counter("csv_module_median_ms"),
                        csv->counter("csv_module_worst_ms"),
                        bench::ratio(csv->counter("csv_module_median_ms"), csv->counter("ours_median_ms")));
        } else {
            std::printf("CSV of %d rows: ours %.1f ms (median %.1f ms, worst %.1f ms); csv.reader not measured (no %s)\n",
                        rows, csv->counter("ours_ms"), csv->counter("ours_median_ms"), csv->counter("ours_worst_ms"),
                        qPrintable(kPython));
        }
    }
    if (const auto xlsx = reporter.find("BM_ReadXlsxBesideOpenpyxl")) {
        std::printf("XLSX read by ours: %.1f ms (median %.1f ms, worst %.1f ms)\n", xlsx->counter("ours_ms"),
                    xlsx->counter("ours_median_ms"), xlsx->counter("ours_worst_ms"));
        if (xlsx->counter("ratio") > 0) {
            std::printf("XLSX read by openpyxl (read_only): %.1f ms; its import %.1f ms and the whole python process "
                        "%.1f ms apart; ratio %.1f (goal >= 10)\n",
                        xlsx->counter("openpyxl_read_ms"), xlsx->counter("openpyxl_import_ms"),
                        xlsx->counter("python_process_ms"), xlsx->counter("ratio"));
            bench::goal(xlsx->counter("ratio") >= 10, "an XLSX read at least ten times as fast as openpyxl's");
            std::printf("  openpyxl's read median %.1f ms, worst %.1f ms; ratio of medians %.1f\n",
                        xlsx->counter("openpyxl_read_median_ms"), xlsx->counter("openpyxl_read_worst_ms"),
                        bench::ratio(xlsx->counter("openpyxl_read_median_ms"), xlsx->counter("ours_median_ms")));
        } else {
            std::printf("openpyxl: not measured (%s has no openpyxl; scripts/setup installs python3-openpyxl)\n",
                        qPrintable(kPython));
        }
    }
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    return bench::runBenchmarks(argc, argv, printSummary);
}


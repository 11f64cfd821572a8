#include "app/store/spreadsheet/spreadsheet_reading.h"
#include "app/store/spreadsheet/xlsx_reader.h"
#include "second_readers.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pelvora;

namespace {

QStringList cells(std::initializer_list<const char*> texts)
{
    QStringList out;
    for (const char* text : texts)
        out.append(QString::fromUtf8(text));
    return out;
}

} // namespace

// A workbook as LibreOffice writes it (its own styles, shared strings, date and time formats,
// booleans, a gap in a row, a shorter last row) reads into the same cell texts as ours.
TEST(XlsxReading, ReadsWhatLibreOfficeWrites)
{
    if (!test::libreOffice())
        GTEST_SKIP() << "no soffice (Debian's libreoffice-calc-nogui, installed by scripts/setup)";
    QTemporaryDir dir;
    QFile csv(dir.filePath(QStringLiteral("prices.csv")));
    ASSERT_TRUE(csv.open(QIODevice::WriteOnly));
    csv.write("الاسم,name,qty,price,barcode,when,at,flag,,gap\n"
              "شاي,Tea,5,2.5,6291041500213,2026-12-19,10:30:00,TRUE,,x\n"
              "\"Line\nbreak\",B,-3,0.1,,2026-12-19 08:15:00,,FALSE\n");
    csv.close();
    QString error;
    // Comma, double quote, UTF-8, from line 1.
    ASSERT_TRUE(test::convertWithLibreOffice({csv.fileName()}, QStringLiteral("xlsx"), dir.path(),
                                             QStringLiteral("CSV:44,34,76,1"), &error))
        << error.toStdString();
    QFile book(dir.filePath(QStringLiteral("prices.xlsx")));
    ASSERT_TRUE(book.open(QIODevice::ReadOnly)) << "soffice wrote no workbook";
    const QByteArray bytes = book.readAll();

    const auto sheets = XlsxReader::read(bytes);
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_EQ(sheets[0].first, QStringLiteral("prices"));
    const QList<QStringList> expected = {
        cells({"الاسم", "name", "qty", "price", "barcode", "when", "at", "flag", "", "gap"}),
        // The long barcode became a number there and still reads whole; the time alone keeps its own text.
        cells({"شاي", "Tea", "5", "2.5", "6291041500213", "2026-12-19T00:00:00.000Z", "10:30:00", "true", "", "x"}),
        cells({"Line\nbreak", "B", "-3", "0.1", "", "2026-12-19T08:15:00.000Z", "", "false", "", ""}),
    };
    EXPECT_EQ(sheets[0].second, expected);

    const auto score = [](const QStringList& row) { return int(row.count(QStringLiteral("name"))); };
    const PickedSpreadsheet picked = spreadsheet::readFile(QStringLiteral("prices.xlsx"), bytes, score);
    EXPECT_EQ(picked.headers, expected[0]);
    EXPECT_EQ(picked.rows, expected.mid(1));
}

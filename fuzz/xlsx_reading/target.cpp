#include "app/store/spreadsheet/spreadsheet_reading.h"
#include "app/store/spreadsheet/xlsx_reader.h"
#include "fuzz_support.h"
#include "spreadsheet_support.h"

#include <cstdlib>

using namespace pelvora;

namespace {

// The parts an input of the second form fills, in order; parts beyond them are further sheets.
const char* const kParts[] = {"xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/sharedStrings.xml",
                              "xl/styles.xml", "xl/worksheets/sheet1.xml", "xl/worksheets/sheet2.xml"};

// An input that starts like a zip is the picked file as it is (the zip, its directory, its limits);
// any other input is the workbook's parts apart, separated by byte 1, zipped here without
// compression so that the XML inside is what gets mutated.
QByteArray workbookOf(const QByteArray& input)
{
    if (input.startsWith("PK"))
        return input;
    QList<std::pair<QByteArray, QByteArray>> parts;
    const QList<QByteArray> pieces = input.split('\x01');
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        const QByteArray name = i < qsizetype(std::size(kParts))
                                    ? QByteArray(kParts[i])
                                    : "xl/worksheets/sheet" + QByteArray::number(i - 3) + ".xml";
        parts.append({name, pieces[i]});
    }
    return fuzzStoredZip(parts);
}

} // namespace

// A picked XLSX file, read the way every import reads it. A workbook that does not read, or lies
// beyond the reader's limits, fails with the reader's error; memory and time stay within the
// fuzzer's caps whatever the sizes the file declares.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray workbook = workbookOf(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    QList<std::pair<QString, QList<QStringList>>> sheets;
    try {
        sheets = XlsxReader::read(workbook);
    } catch (const SpreadsheetReadError&) {
        return 0;
    }
    // Every row of a sheet is as wide as its widest.
    for (const auto& [name, rows] : sheets)
        for (const QStringList& row : rows)
            if (row.size() != rows.front().size())
                std::abort();
    try {
        fuzzReadPicked(spreadsheet::fromSheets(sheets, fuzzHeaderScore));
    } catch (const SpreadsheetContentError&) {
        // no sheet with a header row: "The Excel file is empty."
    }
    return 0;
}

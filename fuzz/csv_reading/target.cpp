#include "app/store/spreadsheet/spreadsheet_reading.h"
#include "app/store/spreadsheet/spreadsheet_text.h"
#include "fuzz_support.h"
#include "spreadsheet_support.h"

#include <cstdlib>

using namespace pelvora;

// A picked CSV file's bytes, read the way every import reads it: decoded without asking for an
// encoding, split by the chosen delimiter, and its header row found. Never fails apart from the
// documented "no header row".
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString text = StoreSpreadsheetTextDecoder::decode(bytes, nullptr);
    const QStringList lines = csv::splitLines(text);
    for (const QString& line : lines) {
        if (line.contains(QLatin1Char('\n')) || line.contains(QLatin1Char('\r')))
            std::abort();
        // Without quotes, splitting and joining again gives the line back.
        const QChar delimiter = csv::countedDelimiter(line);
        if (!line.contains(QLatin1Char('"')) && csv::parseLine(line, delimiter).join(delimiter) != line)
            std::abort();
    }
    try {
        fuzzReadPicked(spreadsheet::readFile(QStringLiteral("import.csv"), bytes, fuzzHeaderScore));
    } catch (const SpreadsheetContentError&) {
        // lines, but none of the first twenty holds anything: the message the screen shows
    }
    return 0;
}

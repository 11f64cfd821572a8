#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <utility>

namespace pelvora {

// Reads the sheets of an XLSX workbook, in workbook order, as rows of cell texts; every row padded
// to the sheet's widest. Whole-digit numbers keep their digits (a numeric barcode stays whole),
// other numbers take their shortest round-trip text, dates and date-times ISO-8601 UTC text.
// Throws SpreadsheetReadError for a file that is not a readable workbook, including one beyond the
// reader's limits (entry count, uncompressed size, compression ratio, XML nesting, any DTD, cells
// once every row is padded).
class XlsxReader {
public:
    static constexpr int kMaxEntries = 10000;
    static constexpr qint64 kMaxUncompressedBytes = 256LL * 1024 * 1024;
    static constexpr qint64 kMaxCompressionRatio = 200;
    static constexpr int kMaxXmlDepth = 64;
    static constexpr qint64 kMaxCells = 4'000'000;

    static QList<std::pair<QString, QList<QStringList>>> read(const QByteArray& bytes);
};

} // namespace pelvora

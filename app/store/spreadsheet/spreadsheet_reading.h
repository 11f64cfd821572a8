#pragma once

#include "app/store/spreadsheet/spreadsheet_text.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>
#include <utility>

namespace pelvora {

class AppLocalizer;

// One sheet as read: the header row as it stands, then every row after it (blank rows included).
struct SpreadsheetTable {
    QStringList headers;
    QList<QStringList> rows;
};

struct PickedSpreadsheet {
    QStringList headers;
    QList<QStringList> rows;
    // Every sheet with a header row, in workbook order; a CSV file has the one sheet "CSV".
    QList<std::pair<QString, SpreadsheetTable>> sheets;
};

// A file that cannot be read as a spreadsheet; what() is an English developer text.
class SpreadsheetReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file read through but holding nothing to import; message() is the finished user text.
class SpreadsheetContentError : public std::runtime_error {
public:
    enum class Kind { EmptyWorkbook, NoHeaderRow };
    explicit SpreadsheetContentError(Kind kind);
    Kind kind() const { return kind_; }
    QString message(const AppLocalizer& texts) const;

private:
    Kind kind_;
};

class StoreSpreadsheetHeaderDetection {
public:
    static constexpr int kScannedRows = 20;
    static std::optional<qsizetype> findBestHeaderRow(const QList<QStringList>& rows, const HeaderScore& headerScore);
};

class StoreImportHeaderNormalizer {
public:
    static QString normalize(const QString& title);
    static bool matchesAny(const QString& normalizedTitle, const QStringList& synonyms);
};

namespace spreadsheet {

// Score of a decoded CSV text: the header score of its header row among the first lines.
int scoreCsvTextHeaders(const QString& text, const HeaderScore& headerScore);
std::optional<SpreadsheetTable> bestSheet(const QList<std::pair<QString, SpreadsheetTable>>& sheets,
                                          const HeaderScore& headerScore, int minimumScore);
// Numbers with Arabic-Indic or Persian digits and Arabic separators; a comma is always thousands.
std::optional<double> parseNumber(const QString& text);

// A CSV file's bytes; an empty file gives an empty result. Throws SpreadsheetContentError.
PickedSpreadsheet readCsv(const QByteArray& bytes, const HeaderScore& headerScore);
// Rows of cell texts of a workbook's sheets, already read, to the result. Throws SpreadsheetContentError.
PickedSpreadsheet fromSheets(const QList<std::pair<QString, QList<QStringList>>>& sheets, const HeaderScore& headerScore);
// A picked file by its extension ("xlsx" in any case is a workbook, anything else CSV).
// Throws SpreadsheetReadError or SpreadsheetContentError.
PickedSpreadsheet readFile(const QString& fileName, const QByteArray& bytes, const HeaderScore& headerScore);

// Column picks of the mapping form: the first column whose key is each required key.
QList<std::optional<qsizetype>> preselectColumns(const QStringList& keys, const QStringList& requiredKeys);
// Whether the picks allow confirming: every required key has a column, no two the same one.
bool picksComplete(const QList<std::optional<qsizetype>>& picks);
// The keys after confirming: required keys only where they were picked.
QStringList applyColumnPicks(const QStringList& headers, const std::function<QString(const QString&)>& keyOf,
                             const QStringList& requiredKeys, const QList<std::optional<qsizetype>>& picks);

} // namespace spreadsheet

} // namespace pelvora

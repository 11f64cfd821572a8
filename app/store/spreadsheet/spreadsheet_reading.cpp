/*
 * Turns the bytes of a picked file into a header row and data rows, then helps assign columns to
 * required keys. readFile chooses the route by extension: CSV bytes are decoded, given a delimiter
 * and cut into records, while a workbook arrives as rows per sheet. Both routes find the header
 * with the caller's score function, and a workbook then takes its best scoring sheet. For the
 * mapping, preselectColumns proposes picks, picksComplete checks them and applyColumnPicks writes
 * them into the keys. No state is kept between calls.
 */
#include "app/store/spreadsheet/spreadsheet_reading.h"

#include "app/store/spreadsheet/xlsx_reader.h"

#include "app/core/app_localizer.h"

#include <QSet>

#include <algorithm>

namespace pelvora {

namespace {

// A row without cells counts as blank too, since all_of is true for an empty range.
bool rowIsBlank(const QStringList& row)
{
    return std::all_of(row.begin(), row.end(), [](const QString& cell) { return cell.trimmed().isEmpty(); });
}

qsizetype nonBlankCells(const QStringList& row)
{
    return std::count_if(row.begin(), row.end(), [](const QString& cell) { return !cell.trimmed().isEmpty(); });
}

std::optional<SpreadsheetTable> tableOf(const QList<QStringList>& rows, const HeaderScore& headerScore)
{
    const auto header = StoreSpreadsheetHeaderDetection::findBestHeaderRow(rows, headerScore);
    if (!header)
        return std::nullopt;
    // When the header is the last row, mid starts past the end and gives an empty list, so a sheet
    // with titles alone is still a table.
    return SpreadsheetTable{rows[*header], rows.mid(*header + 1)};
}

// The same, taking the rows over rather than copying them.
std::optional<SpreadsheetTable> tableOf(QList<QStringList>&& rows, const HeaderScore& headerScore)
{
    const auto header = StoreSpreadsheetHeaderDetection::findBestHeaderRow(rows, headerScore);
    if (!header)
        return std::nullopt;
    SpreadsheetTable table;
    // The header must be moved out before the removal, which shifts the indexes. With the header
    // at index 2, rows 0 to 2 go and the former row 3 becomes the first data row.
    table.headers = std::move(rows[*header]);
    rows.remove(0, *header + 1);
    table.rows = std::move(rows);
    return table;
}

bool isSpace(QChar c) { return c.isSpace(); }

} // namespace

SpreadsheetContentError::SpreadsheetContentError(Kind kind)
    : std::runtime_error(kind == Kind::EmptyWorkbook ? "empty workbook" : "no header row")
    , kind_(kind)
{
}

QString SpreadsheetContentError::message(const AppLocalizer& texts) const
{
    if (kind_ == Kind::EmptyWorkbook)
        return texts.text(QStringLiteral("ملف Excel فارغ."), QStringLiteral("The Excel file is empty."));
    return texts.text(QStringLiteral("لم أجد صف عناوين في الملف."), QStringLiteral("No header row was found in the file."));
}

// The first non-blank row is taken whatever its score, so the result is empty only if the scanned
// rows are all blank or there are none. A later row replaces it with a higher score, or with an
// equal score and more filled cells; on a full tie the earlier row stays. If three rows score 0
// with 1, 5 and 5 filled cells, index 1 wins. Blank rows still use up the scan limit.
std::optional<qsizetype> StoreSpreadsheetHeaderDetection::findBestHeaderRow(const QList<QStringList>& rows,
                                                                             const HeaderScore& headerScore)
{
    std::optional<qsizetype> best;
    int bestScore = 0;
    qsizetype bestCells = 0;
    const qsizetype scanned = std::min<qsizetype>(rows.size(), kScannedRows);
    for (qsizetype i = 0; i < scanned; ++i) {
        const QStringList& row = rows[i];
        if (rowIsBlank(row))
            continue;
        const int score = headerScore(row);
        const qsizetype cells = nonBlankCells(row);
        if (!best || score > bestScore || (score == bestScore && cells > bestCells)) {
            best = i;
            bestScore = score;
            bestCells = cells;
        }
    }
    return best;
}

// Reduces a title to a comparable form: "Sale - Price" becomes "sale_price" and "Price (USD)"
// becomes "price_usd". matchesAny puts the synonyms through the same steps, so a folding added
// here applies to both sides of its comparison.
QString StoreImportHeaderNormalizer::normalize(const QString& title)
{
    QString text = title;
    // A byte order mark is not white space, so it would shield a space behind it from trimmed()
    // and the title would start with an underscore.
    text.remove(QChar(0xFEFF));
    text = text.trimmed().toLower();
    QString folded;
    folded.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Vowel marks and the stretching character lie inside the Arabic range kept below, so they
        // have to be dropped here.
        if ((u >= 0x064B && u <= 0x065F) || u == 0x0670 || u == 0x0640)
            continue;
        // Spelling variants of one letter are folded together: the alef forms to bare alef, final
        // and Persian yeh to yeh, Persian kaf to kaf, and teh marbuta to heh.
        switch (u) {
        case 0x0623: case 0x0625: case 0x0622: case 0x0671: folded.append(QChar(0x0627)); break;
        case 0x0649: case 0x06CC: folded.append(QChar(0x064A)); break;
        case 0x06A9: folded.append(QChar(0x0643)); break;
        case 0x0629: folded.append(QChar(0x0647)); break;
        default: folded.append(c);
        }
    }
    QString result;
    result.reserve(folded.size());
    bool inGap = false;
    for (const QChar c : folded) {
        // A run of spaces, hyphens and slashes gives one underscore. Another character ends the
        // run even if it is dropped itself, so "a ( b" becomes "a__b".
        if (isSpace(c) || c == QLatin1Char('-') || c == QLatin1Char('/')) {
            if (!inGap)
                result.append(QLatin1Char('_'));
            inGap = true;
            continue;
        }
        inGap = false;
        const char16_t u = c.unicode();
        const bool kept = (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_'
                          || (u >= 0x0600 && u <= 0x06FF);
        if (kept)
            result.append(c);
    }
    return result;
}

// The title must already be normalised, because only the synonyms are normalised here.
bool StoreImportHeaderNormalizer::matchesAny(const QString& normalizedTitle, const QStringList& synonyms)
{
    return std::any_of(synonyms.begin(), synonyms.end(),
                       [&](const QString& synonym) { return normalize(synonym) == normalizedTitle; });
}

namespace spreadsheet {

int scoreCsvTextHeaders(const QString& text, const HeaderScore& headerScore)
{
    const QStringList lines = csv::firstLines(csv::withoutFirstBom(text), StoreSpreadsheetHeaderDetection::kScannedRows);
    if (lines.isEmpty())
        return 0;
    const QChar delimiter = csv::bestDelimiter(lines, headerScore);
    QList<QStringList> rows;
    for (const QString& line : lines)
        rows.append(csv::parseLine(line, delimiter));
    const auto header = StoreSpreadsheetHeaderDetection::findBestHeaderRow(rows, headerScore);
    // The header row is scored again because findBestHeaderRow returns its index alone. Text with
    // nothing but blank lines scores 0.
    return header ? headerScore(rows[*header]) : 0;
}

std::optional<SpreadsheetTable> bestSheet(const QList<std::pair<QString, SpreadsheetTable>>& sheets,
                                          const HeaderScore& headerScore, int minimumScore)
{
    const SpreadsheetTable* best = nullptr;
    int bestScore = 0;
    // The binding has to be a reference: best points into the caller's list and would dangle if
    // the loop copied its elements. Equal scores keep the earlier sheet.
    for (const auto& [name, table] : sheets) {
        const int score = headerScore(table.headers);
        if (!best || score > bestScore) {
            best = &table;
            bestScore = score;
        }
    }
    if (!best || bestScore < minimumScore)
        return std::nullopt;
    return *best;
}

// Characters that cannot belong to a number are skipped, so "12 kg" reads as 12 and "1,250.75" as
// 1250.75, while "1,5" reads as 15. The letter e is kept for exponents such as 1.2E+3. Blank text,
// or a value too large for a double, gives nothing.
std::optional<double> parseNumber(const QString& text)
{
    QString ascii;
    ascii.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            ascii.append(QChar(u'0' + (u - 0x0660)));
        else if (u >= 0x06F0 && u <= 0x06F9)
            ascii.append(QChar(u'0' + (u - 0x06F0)));
        else if (u == 0x066C || u == ',')
            continue;
        else if (u == 0x066B || u == '.')
            ascii.append(QLatin1Char('.'));
        else if ((u >= '0' && u <= '9') || u == 'e' || u == 'E' || u == '+' || u == '-')
            ascii.append(c);
    }
    bool ok = false;
    const double value = ascii.trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value;
}

PickedSpreadsheet readCsv(const QByteArray& bytes, const HeaderScore& headerScore)
{
    const auto textScore = [&headerScore](const QString& text) { return scoreCsvTextHeaders(text, headerScore); };
    // The header row and the delimiter are found among the first lines; the score reads no more.
    const qsizetype scanned = StoreSpreadsheetHeaderDetection::kScannedRows;
    const QString text = csv::withoutFirstBom(StoreSpreadsheetTextDecoder::decode(bytes, textScore, scanned));
    // Empty text, including a file with just a byte order mark, returns without an error; text
    // made of blank lines goes on and ends in NoHeaderRow.
    if (text.isEmpty())
        return {};
    const QChar delimiter = csv::bestDelimiter(csv::firstLines(text, scanned), headerScore);
    const auto table = tableOf(csv::parseRecords(text, delimiter), headerScore);
    if (!table)
        throw SpreadsheetContentError(SpreadsheetContentError::Kind::NoHeaderRow);
    // The table is given both as the chosen one and as the single sheet. Qt lists share their
    // data, so the cell texts are not duplicated.
    return {table->headers, table->rows, {{QStringLiteral("CSV"), *table}}};
}

PickedSpreadsheet fromSheets(const QList<std::pair<QString, QList<QStringList>>>& sheets, const HeaderScore& headerScore)
{
    PickedSpreadsheet picked;
    for (const auto& [name, rows] : sheets) {
        if (rows.isEmpty())
            continue;
        // Sheets whose scanned rows are blank are left out, and EmptyWorkbook follows if none
        // remain.
        if (auto table = tableOf(rows, headerScore))
            picked.sheets.append({name, *table});
    }
    // The minimum of 0 lets a sheet through even when none of its titles is recognised, so its
    // columns can still be mapped by hand.
    const auto best = bestSheet(picked.sheets, headerScore, 0);
    if (!best)
        throw SpreadsheetContentError(SpreadsheetContentError::Kind::EmptyWorkbook);
    picked.headers = best->headers;
    picked.rows = best->rows;
    return picked;
}

PickedSpreadsheet readFile(const QString& fileName, const QByteArray& bytes, const HeaderScore& headerScore)
{
    // The text after the last dot decides: "stock.v2.XLSX" is a workbook, and a name without a dot
    // is read as CSV.
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    const QString extension = dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
    if (extension == QLatin1String("xlsx"))
        return fromSheets(XlsxReader::read(bytes), headerScore);
    return readCsv(bytes, headerScore);
}

// The result runs parallel to requiredKeys, with an empty entry where no column has that key;
// applyColumnPicks relies on this order.
QList<std::optional<qsizetype>> preselectColumns(const QStringList& keys, const QStringList& requiredKeys)
{
    QList<std::optional<qsizetype>> picks;
    for (const QString& required : requiredKeys) {
        const qsizetype column = keys.indexOf(required);
        picks.append(column < 0 ? std::nullopt : std::optional<qsizetype>(column));
    }
    return picks;
}

bool picksComplete(const QList<std::optional<qsizetype>>& picks)
{
    QSet<qsizetype> used;
    for (const auto& pick : picks) {
        if (!pick || used.contains(*pick))
            return false;
        used.insert(*pick);
    }
    return true;
}

// Required keys are first cleared from the columns and then set at the picks. With column keys
// name, price, name, the required key name and pick 2, the result is __unmapped_0, price, name.
// The column index in the placeholder keeps those keys distinct.
QStringList applyColumnPicks(const QStringList& headers, const std::function<QString(const QString&)>& keyOf,
                             const QStringList& requiredKeys, const QList<std::optional<qsizetype>>& picks)
{
    QStringList keys;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        const QString key = keyOf(headers[i]);
        keys.append(requiredKeys.contains(key) ? QStringLiteral("__unmapped_%1").arg(i) : key);
    }
    // A pick replaces whatever key the column had, and one past the last column is ignored. Picks
    // must not be negative, as only the upper bound is checked.
    for (qsizetype r = 0; r < requiredKeys.size() && r < picks.size(); ++r)
        if (picks[r] && *picks[r] < keys.size())
            keys[*picks[r]] = requiredKeys[r];
    return keys;
}

} // namespace spreadsheet

} // namespace pelvora

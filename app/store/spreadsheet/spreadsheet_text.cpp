/*
 * Turns the raw bytes of a CSV file into text, and that text into rows of cells. The decoder tries
 * byte order marks, then signs of unmarked UTF-16, then strict UTF-8, with Windows-1256 as the
 * last resort or as the better scoring reading. The delimiter is chosen by splitting sample lines
 * with each candidate and comparing header scores, with a plain count as the fallback. parseLine,
 * splitRecords and parseRecords follow the same quote rules, so a change to one has to be made in
 * the others. Nothing is remembered between calls.
 */
#include "app/store/spreadsheet/spreadsheet_text.h"

#include <QStringDecoder>

#include <algorithm>

namespace pelvora {

namespace {

constexpr QChar kQuote = QLatin1Char('"');

bool isBlank(const QString& line) { return line.trimmed().isEmpty(); }

std::optional<QString> decodeStrictUtf8(QByteArrayView bytes)
{
    // With the stateless flag a sequence cut off at the end is an error instead of being held for
    // a following call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion runs when the result is stored as a QString; with auto, hasError would be
    // asked before anything was decoded.
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return std::nullopt;
    return text;
}

// Windows-1256, bytes 0x80-0xFF, for an ICU without that code page.
constexpr char16_t kCp1256High[128] = {
    0x20AC, 0x067E, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0679, 0x2039, 0x0152, 0x0686, 0x0698, 0x0688,
    0x06AF, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x06A9, 0x2122, 0x0691, 0x203A, 0x0153, 0x200C, 0x200D, 0x06BA,
    0x00A0, 0x060C, 0x00A2, 0x00A3, 0x00A4, 0x00A5, 0x00A6, 0x00A7, 0x00A8, 0x00A9, 0x06BE, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x00AF,
    0x00B0, 0x00B1, 0x00B2, 0x00B3, 0x00B4, 0x00B5, 0x00B6, 0x00B7, 0x00B8, 0x00B9, 0x061B, 0x00BB, 0x00BC, 0x00BD, 0x00BE, 0x061F,
    0x06C1, 0x0621, 0x0622, 0x0623, 0x0624, 0x0625, 0x0626, 0x0627, 0x0628, 0x0629, 0x062A, 0x062B, 0x062C, 0x062D, 0x062E, 0x062F,
    0x0630, 0x0631, 0x0632, 0x0633, 0x0634, 0x0635, 0x0636, 0x00D7, 0x0637, 0x0638, 0x0639, 0x063A, 0x0640, 0x0641, 0x0642, 0x0643,
    0x00E0, 0x0644, 0x00E2, 0x0645, 0x0646, 0x0647, 0x0648, 0x00E7, 0x00E8, 0x00E9, 0x00EA, 0x00EB, 0x0649, 0x064A, 0x00EE, 0x00EF,
    0x064B, 0x064C, 0x064D, 0x064E, 0x00F4, 0x064F, 0x0650, 0x00F7, 0x0651, 0x00F9, 0x0652, 0x00FB, 0x00FC, 0x200E, 0x200F, 0x06D2,
};

// A plain char may be signed, and widening byte 0xC7 directly would then give 0xFFC7. The two
// overloads let headLength work on bytes and on text alike.
char16_t unitOf(char c) { return static_cast<unsigned char>(c); }
char16_t unitOf(QChar c) { return c.unicode(); }

// The length of the first `lines` lines of a text with their terminators (LF, CRLF or a lone CR).
template <typename View>
qsizetype headLength(View text, qsizetype lines)
{
    const qsizetype size = text.size();
    qsizetype i = 0;
    while (i < size && lines > 0) {
        const char16_t c = unitOf(text[i++]);
        if (c == u'\n' || c == u'\r') {
            // A CRLF pair counts as one terminator: for "a\r\nb" and one line the length is 3. A
            // text with fewer lines than asked gives its full size.
            if (c == u'\r' && i < size && unitOf(text[i]) == u'\n')
                ++i;
            --lines;
        }
    }
    return i;
}

} // namespace

bool StoreSpreadsheetTextDecoder::startsWith(const QByteArray& bytes, const QList<unsigned char>& prefix)
{
    if (bytes.size() < prefix.size())
        return false;
    // The cast is needed where char is signed, since a byte 0xFF would otherwise compare as -1 and
    // not match the prefix.
    for (qsizetype i = 0; i < prefix.size(); ++i)
        if (static_cast<unsigned char>(bytes[i]) != prefix[i])
            return false;
    return true;
}

// Recognises UTF-16 without a byte order mark by its high bytes, which are small for Latin and
// Arabic letters. They are the second byte of a pair in little endian, the first in big endian.
// Tab, line feed and carriage return are 9, 10 and 13, so ordinary single-byte text does not add
// to the counts.
std::optional<StoreSpreadsheetTextDecoder::Endian> StoreSpreadsheetTextDecoder::detectUtf16Endian(const QByteArray& bytes)
{
    const qsizetype pairs = bytes.size() / 2;
    // Under 8 bytes there is too little to judge, and the caller goes on to the other encodings.
    if (pairs < 4)
        return std::nullopt;
    const qsizetype examined = std::min<qsizetype>(pairs, 512);
    qsizetype evenSmall = 0;
    qsizetype oddSmall = 0;
    for (qsizetype i = 0; i < examined; ++i) {
        // Below 8, not zero: a high byte of 6 is Arabic.
        if (static_cast<unsigned char>(bytes[2 * i]) < 8)
            ++evenSmall;
        if (static_cast<unsigned char>(bytes[2 * i + 1]) < 8)
            ++oddSmall;
    }
    // At least 35 percent of the pairs must have a small byte on this side, and more than on the
    // other: of 512 pairs, 180 are enough and 179 are not. Equal counts settle nothing.
    if (oddSmall * 100 >= examined * 35 && oddSmall > evenSmall)
        return Endian::Little;
    if (evenSmall * 100 >= examined * 35 && evenSmall > oddSmall)
        return Endian::Big;
    return std::nullopt;
}

QString StoreSpreadsheetTextDecoder::decodeUtf16(const QByteArray& bytes, Endian endian, qsizetype offset)
{
    // A single byte left over at the end is dropped, and max keeps the count from going negative
    // when the offset lies past the end.
    const qsizetype units = std::max<qsizetype>(0, (bytes.size() - offset) / 2);
    QString text;
    text.reserve(units);
    for (qsizetype i = 0; i < units; ++i) {
        const auto first = static_cast<unsigned char>(bytes[offset + 2 * i]);
        const auto second = static_cast<unsigned char>(bytes[offset + 2 * i + 1]);
        // The bytes 27 06 give 0x0627 in little endian. Surrogate pairs need no special care,
        // because QString itself stores UTF-16 units.
        const char16_t unit = endian == Endian::Little ? char16_t(first | (second << 8)) : char16_t((first << 8) | second);
        text.append(QChar(unit));
    }
    return text;
}

QString StoreSpreadsheetTextDecoder::decodeWindows1256(const QByteArray& bytes)
{
    // The named code page exists only if Qt's converter backend offers it, hence the validity
    // test. The table fallback gives one character per byte and cannot fail, which suits a last
    // resort.
    QStringDecoder decoder("windows-1256", QStringDecoder::Flag::Stateless);
    if (decoder.isValid())
        return decoder.decode(bytes);
    QString text;
    text.reserve(bytes.size());
    for (const char byte : bytes) {
        const auto value = static_cast<unsigned char>(byte);
        text.append(value < 0x80 ? QChar(value) : QChar(kCp1256High[value - 0x80]));
    }
    return text;
}

QString StoreSpreadsheetTextDecoder::decode(const QByteArray& bytes, const TextScore& textScore)
{
    // A negative line count makes both readings be scored in full.
    return decode(bytes, textScore, -1);
}

QString StoreSpreadsheetTextDecoder::decode(const QByteArray& bytes, const TextScore& textScore, qsizetype scoredLines)
{
    if (bytes.isEmpty())
        return {};
    if (startsWith(bytes, {0xFF, 0xFE}))
        return decodeUtf16(bytes, Endian::Little, 2);
    if (startsWith(bytes, {0xFE, 0xFF}))
        return decodeUtf16(bytes, Endian::Big, 2);
    // This has to come before the UTF-8 attempt: Latin text in UTF-16 is full of zero bytes, which
    // are valid UTF-8, and would be accepted there with a null after each letter.
    if (const auto endian = detectUtf16Endian(bytes)) {
        QString text = decodeUtf16(bytes, *endian);
        const qsizetype bom = text.indexOf(QChar(0xFEFF));
        if (bom >= 0)
            text.remove(bom, 1);
        return text;
    }
    const qsizetype skip = startsWith(bytes, {0xEF, 0xBB, 0xBF}) ? 3 : 0;
    const auto utf8 = decodeStrictUtf8(QByteArrayView(bytes).sliced(skip));
    // Bytes that are not valid UTF-8 are settled without the score function.
    if (!utf8)
        return decodeWindows1256(bytes.sliced(skip));
    // Valid UTF-8 can still be a Windows-1256 file; only a strictly better reading wins.
    if (!textScore)
        return *utf8;
    if (scoredLines < 0) {
        const QString arabic = decodeWindows1256(bytes);
        return textScore(arabic) > textScore(*utf8) ? arabic : *utf8;
    }
    // Line breaks are the same single bytes in both readings, so the first lines of the bytes are
    // the first lines of the Windows-1256 text.
    const QString arabicHead = decodeWindows1256(bytes.first(headLength(QByteArrayView(bytes), scoredLines)));
    // Each reading measures its own head, because an Arabic letter takes two bytes in UTF-8 but
    // one character in the decoded text, so one length cannot serve both.
    const QString utf8Head = utf8->first(headLength(QStringView(*utf8), scoredLines));
    // Just the heads are compared, and the whole file is converted to Windows-1256 only after that
    // reading has won. A tie keeps UTF-8.
    if (textScore(arabicHead) > textScore(utf8Head))
        return decodeWindows1256(bytes);
    return *utf8;
}

// Gives the greatest number of successive lines that split into the same count of two or more
// cells. Cell counts of 3, 3, 1, 3, 3, 3 give 3. Blank lines are passed over without breaking a
// run, while a line with a single cell ends it.
int StoreCsvDelimiterDetection::longestConsistentRowRun(const QStringList& lines, QChar delimiter,
                                                        const CsvLineSplitter& split)
{
    int run = 0;
    qsizetype previous = 0;
    int longest = 0;
    for (const QString& line : lines) {
        if (isBlank(line))
            continue;
        const qsizetype cells = split(line, delimiter).size();
        if (cells >= 2) {
            run = cells == previous ? run + 1 : 1;
            previous = cells;
        } else {
            run = 0;
            previous = 0;
        }
        longest = std::max(longest, run);
    }
    return longest;
}

// The header score decides first and the row run breaks ties. For the lines "name;price" and
// "Tea;2,50" the comma has a run of 1 and the semicolon a run of 2, so the semicolon wins if their
// scores are equal. On a full tie the earlier candidate stays, and the fallback is returned when
// no candidate has a positive score or run.
QChar StoreCsvDelimiterDetection::choose(QChar fallback, const CsvLineSplitter& split, const QStringList& lines,
                                         const HeaderScore& headerScore)
{
    QChar best = fallback;
    int bestScore = 0;
    int bestRun = 0;
    for (const QChar candidate : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')}) {
        int score = 0;
        for (const QString& line : lines)
            if (!isBlank(line))
                score = std::max(score, headerScore(split(line, candidate)));
        const int run = longestConsistentRowRun(lines, candidate, split);
        if (score > bestScore || (score == bestScore && run > bestRun)) {
            best = candidate;
            bestScore = score;
            bestRun = run;
        }
    }
    return best;
}

namespace csv {

// Quotes are ignored, so a line break inside a quoted cell splits as well. A final terminator adds
// no empty line: "a\n\nb\n" gives a, an empty line and b.
QStringList splitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            lines.append(text.mid(start, i - start));
            if (c == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n'))
                ++i;
            start = i + 1;
        }
    }
    if (start < size)
        lines.append(text.mid(start));
    return lines;
}

// Only the head is copied out of the view, so sampling a large file stays cheap.
QStringList firstLines(QStringView text, qsizetype count)
{
    return splitLines(text.first(headLength(text, count)).toString());
}

// Counts separators outside quotes: in "a""b,c";d the comma is quoted, so the semicolon wins. A
// doubled quote is stepped over as a pair so that it does not end the quoted part. Tab must beat
// both others and semicolon must beat comma, so text without separators gives a comma.
QChar countedDelimiter(const QString& text)
{
    bool inQuotes = false;
    qsizetype commas = 0, semicolons = 0, tabs = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == kQuote) {
            if (inQuotes && i + 1 < text.size() && text[i + 1] == kQuote)
                ++i;
            else
                inQuotes = !inQuotes;
            continue;
        }
        if (inQuotes)
            continue;
        if (c == QLatin1Char(','))
            ++commas;
        else if (c == QLatin1Char(';'))
            ++semicolons;
        else if (c == QLatin1Char('\t'))
            ++tabs;
    }
    if (tabs > commas && tabs > semicolons)
        return QLatin1Char('\t');
    if (semicolons > commas)
        return QLatin1Char(';');
    return QLatin1Char(',');
}

// With a comma, "a""b",,c gives the three cells a"b, an empty one and c. A quote switches the
// state wherever it stands in a cell, and cells are not trimmed.
QStringList parseLine(const QString& line, QChar delimiter)
{
    QStringList cells;
    QString cell;
    bool inQuotes = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (c == kQuote) {
            if (inQuotes && i + 1 < line.size() && line[i + 1] == kQuote) {
                cell.append(kQuote);
                ++i;
            } else {
                inQuotes = !inQuotes;
            }
        } else if (c == delimiter && !inQuotes) {
            cells.append(cell);
            cell.clear();
        } else {
            cell.append(c);
        }
    }
    // The last cell has no delimiter after it, so it is added here; "a," therefore gives two cells
    // and an empty line one empty cell.
    cells.append(cell);
    return cells;
}

QChar bestDelimiter(const QStringList& lines, const HeaderScore& headerScore)
{
    // The lines are joined again so that the count can follow a quote across line breaks, while
    // the candidates are tried on single lines.
    return StoreCsvDelimiterDetection::choose(countedDelimiter(lines.join(QLatin1Char('\n'))), parseLine, lines,
                                              headerScore);
}

QStringList splitRecords(const QString& text, QChar delimiter)
{
    // Tracks the same quote state as parseLine; a line break ends the record unless the open quote
    // began its cell.
    QStringList records;
    QString record;
    bool inQuotes = false;
    bool quoteOpenedCell = false;
    bool atCellStart = true;
    const qsizetype size = text.size();
    for (qsizetype i = 0; i < size; ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
            const bool crlf = c == QLatin1Char('\r') && i + 1 < size && text[i + 1] == QLatin1Char('\n');
            // A break inside "a\nb" belongs to the cell, but in 5" pipe the quote comes after
            // other text, so the record ends with the line. Resetting inQuotes then confines such
            // a stray quote to its own line.
            if (inQuotes && quoteOpenedCell) {
                record.append(crlf ? QStringLiteral("\r\n") : QString(c));
            } else {
                records.append(record);
                record.clear();
                inQuotes = false;
                atCellStart = true;
            }
            if (crlf)
                ++i;
            continue;
        }
        record.append(c);
        if (c == kQuote) {
            if (inQuotes && i + 1 < size && text[i + 1] == kQuote) {
                // Both quotes of a pair stay in the record, as parseLine still has to see them to
                // turn them into one.
                record.append(kQuote);
                ++i;
            } else {
                if (!inQuotes)
                    quoteOpenedCell = atCellStart;
                inQuotes = !inQuotes;
            }
            atCellStart = false;
        } else {
            atCellStart = c == delimiter && !inQuotes;
        }
    }
    if (!record.isEmpty())
        records.append(record);
    return records;
}

QList<QStringList> parseRecords(QStringView text, QChar delimiter)
{
    // The quote state of splitRecords and parseLine together. A cell is the plain run
    // [runStart, i) when it holds no quote; a quoted cell is put together from its runs.
    QList<QStringList> rows;
    // The number of line feeds is an estimate that saves regrowth; breaks inside cells make it too
    // high, and lone carriage returns too low.
    rows.reserve(text.count(QLatin1Char('\n')) + 1);
    QStringList row;
    QString pieces;
    bool pieced = false;
    const QChar* data = text.data();
    const qsizetype size = text.size();
    const char16_t separator = delimiter.unicode();
    qsizetype runStart = 0;
    bool inQuotes = false;
    bool quoteOpenedCell = false;
    bool atCellStart = true;
    bool recordOpen = false;
    // Closes the cell at end, which is exclusive, and copies its characters, so the rows stay
    // valid after the viewed text is gone. pieces is replaced after the move so the next quoted
    // cell starts empty.
    const auto endCell = [&](qsizetype end) {
        if (pieced) {
            pieces.append(data + runStart, end - runStart);
            row.append(std::move(pieces));
            pieces = QString();
            pieced = false;
        } else {
            row.append(QString(data + runStart, end - runStart));
        }
    };
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i].unicode();
        if (c == u'\n' || c == u'\r') {
            const bool crlf = c == u'\r' && i + 1 < size && data[i + 1] == QLatin1Char('\n');
            // Inside a cell opened by a quote nothing is done here: runStart stays put, so the
            // break is copied later with the rest of the run.
            if (!(inQuotes && quoteOpenedCell)) {
                endCell(i);
                // The width has to be read before the row is moved away; it sizes the next row,
                // which usually has as many cells.
                const qsizetype width = row.size();
                rows.append(std::move(row));
                row = QStringList();
                row.reserve(width);
                inQuotes = false;
                atCellStart = true;
                recordOpen = false;
                // i still stands on the first terminator character here, so a CRLF needs a step of
                // 2.
                runStart = crlf ? i + 2 : i + 1;
            }
            if (crlf)
                ++i;
            continue;
        }
        // Tells an unfinished last record from a final line break: "a\n" gives one row and "a\nb"
        // two.
        recordOpen = true;
        if (c == u'"') {
            // Saves the run before the quote and leaves the quote itself out. For "a""b" the
            // pieces grow from nothing to a, then a", then a"b, with runStart moving past each
            // quote handled.
            pieces.append(data + runStart, i - runStart);
            pieced = true;
            if (inQuotes && i + 1 < size && data[i + 1] == kQuote) {
                pieces.append(kQuote);
                ++i;
            } else {
                if (!inQuotes)
                    quoteOpenedCell = atCellStart;
                inQuotes = !inQuotes;
            }
            runStart = i + 1;
            atCellStart = false;
        } else if (c == separator && !inQuotes) {
            endCell(i);
            runStart = i + 1;
            atCellStart = true;
        } else {
            atCellStart = false;
        }
    }
    // The last record may lack a terminator, and a quote still open at the end of the text is
    // closed here as well.
    if (recordOpen) {
        endCell(size);
        rows.append(std::move(row));
    }
    return rows;
}

// Removes the first byte order mark wherever it stands, not just at the start, and leaves later
// ones in place.
QString withoutFirstBom(QString text)
{
    const qsizetype bom = text.indexOf(QChar(0xFEFF));
    if (bom >= 0)
        text.remove(bom, 1);
    return text;
}

} // namespace csv

} // namespace pelvora

#pragma once

#include <QByteArray>
#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace pelvora {

// How much a row looks like the header row of what the caller imports; higher is more.
using HeaderScore = std::function<int(const QStringList& row)>;
// How well a whole decoded text reads (used to choose between two decodings).
using TextScore = std::function<int(const QString& text)>;
using CsvLineSplitter = std::function<QStringList(const QString& line, QChar delimiter)>;

// Bytes of a CSV file to text, with no encoding asked of the user. Never fails: Windows-1256 maps
// every byte.
class StoreSpreadsheetTextDecoder {
public:
    enum class Endian { Little, Big };

    static QString decode(const QByteArray& bytes, const TextScore& textScore);
    // The same for a score that reads only the first `scoredLines` lines of a text: each reading is
    // scored on those lines alone, and the Windows-1256 reading is made whole only when it wins.
    static QString decode(const QByteArray& bytes, const TextScore& textScore, qsizetype scoredLines);
    static std::optional<Endian> detectUtf16Endian(const QByteArray& bytes);
    static QString decodeUtf16(const QByteArray& bytes, Endian endian, qsizetype offset = 0);
    static bool startsWith(const QByteArray& bytes, const QList<unsigned char>& prefix);
    static QString decodeWindows1256(const QByteArray& bytes);
};

class StoreCsvDelimiterDetection {
public:
    static QChar choose(QChar fallback, const CsvLineSplitter& split, const QStringList& lines,
                        const HeaderScore& headerScore);
    static int longestConsistentRowRun(const QStringList& lines, QChar delimiter, const CsvLineSplitter& split);
};

namespace csv {

// Lines split at LF, CRLF or a lone CR; a final terminator adds no empty line.
QStringList splitLines(const QString& text);
// The first `count` lines of splitLines, without splitting the rest of the text.
QStringList firstLines(QStringView text, qsizetype count);
// The delimiter guessed by counting comma, semicolon and tab outside quotes.
QChar countedDelimiter(const QString& text);
// One record to its cells; cells are never trimmed.
QStringList parseLine(const QString& line, QChar delimiter);
// choose() over the first lines, with the counted guess as fallback.
QChar bestDelimiter(const QStringList& lines, const HeaderScore& headerScore);
// Records of the text: like splitLines, except that a cell opening with a quote keeps its line
// breaks up to its closing quote, so a quoted multi-line cell is not cut into two broken rows.
QStringList splitRecords(const QString& text, QChar delimiter);
// The cells of every record, in one pass over the text: what parseLine gives for each record of
// splitRecords.
QList<QStringList> parseRecords(QStringView text, QChar delimiter);
// Removes the first U+FEFF of the text, if any.
QString withoutFirstBom(QString text);

} // namespace csv

} // namespace pelvora

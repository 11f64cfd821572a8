#include "app/store/spreadsheet/spreadsheet_text.h"

#include <QStringDecoder>
#include <gtest/gtest.h>

using namespace pelvora;

namespace {

using Decoder = StoreSpreadsheetTextDecoder;

// Counts cells naming a known column, as an import's header score does.
int knownColumns(const QStringList& row)
{
    static const QStringList known = {QStringLiteral("name"), QStringLiteral("phone"), QStringLiteral("الاسم"),
                                      QStringLiteral("الهاتف")};
    int score = 0;
    for (const QString& cell : row)
        if (known.contains(cell.trimmed()))
            ++score;
    return score;
}

int textScore(const QString& text)
{
    const QStringList lines = csv::splitLines(text).mid(0, 20);
    const QChar delimiter = csv::bestDelimiter(lines, knownColumns);
    int best = 0;
    for (const QString& line : lines)
        best = std::max(best, knownColumns(csv::parseLine(line, delimiter)));
    return best;
}

QByteArray utf16le(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

QByteArray utf16be(const QString& text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        bytes.append(char(c.unicode() >> 8));
        bytes.append(char(c.unicode() & 0xFF));
    }
    return bytes;
}

const QString kArabicHeader = QStringLiteral("الاسم,الهاتف\nأحمد,0599\n");

} // namespace

TEST(SpreadsheetTextDecoding, ReadsEachEncodingAndDropsItsMark)
{
    const QByteArray utf8 = kArabicHeader.toUtf8();
    struct Case {
        const char* what;
        QByteArray bytes;
        QString expected;
    };
    const Case cases[] = {
        {"empty", QByteArray(), QString()},
        {"utf-16le with mark", QByteArray("\xFF\xFE", 2) + utf16le(kArabicHeader), kArabicHeader},
        {"utf-16be with mark", QByteArray("\xFE\xFF", 2) + utf16be(kArabicHeader), kArabicHeader},
        {"utf-16le without mark", utf16le(kArabicHeader), kArabicHeader},
        {"utf-16be without mark", utf16be(QStringLiteral("name,phone\n")), QStringLiteral("name,phone\n")},
        {"utf-16le odd trailing byte", utf16le(QStringLiteral("name,phone")) + QByteArray("x"),
         QStringLiteral("name,phone")},
        {"utf-8 with mark", QByteArray("\xEF\xBB\xBF") + utf8, kArabicHeader},
        {"utf-8", utf8, kArabicHeader},
        // Windows-1256: C7 E1 D3 E3 is "الاسم"; not valid UTF-8.
        {"windows-1256", QByteArray("\xC7\xE1\xC7\xD3\xE3,phone\n"), QStringLiteral("الاسم,phone\n")},
        // Seven bytes are never unmarked UTF-16 even when they look like it.
        {"short", QByteArray("a\0b\0c\0d", 7), QString::fromLatin1("a\0b\0c\0d", 7)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Decoder::decode(c.bytes, textScore), c.expected) << c.what;
}

TEST(SpreadsheetTextDecoding, UnmarkedUtf16DetectionCountsSmallHighBytes)
{
    EXPECT_EQ(Decoder::detectUtf16Endian(utf16le(QStringLiteral("abcd"))), Decoder::Endian::Little);
    EXPECT_EQ(Decoder::detectUtf16Endian(utf16be(QStringLiteral("abcd"))), Decoder::Endian::Big);
    // Arabic high bytes are 6, not 0, and still count.
    EXPECT_EQ(Decoder::detectUtf16Endian(utf16le(QStringLiteral("الاسم"))), Decoder::Endian::Little);
    EXPECT_EQ(Decoder::detectUtf16Endian(utf16le(QStringLiteral("abc"))), std::nullopt);
    EXPECT_EQ(Decoder::detectUtf16Endian(QByteArray("name,phone")), std::nullopt);
    EXPECT_FALSE(Decoder::startsWith(QByteArray("\xEF\xBB"), {0xEF, 0xBB, 0xBF}));
}

TEST(SpreadsheetTextDecoding, Utf8StaysUnlessWindows1256ReadsStrictlyBetter)
{
    // Valid UTF-8 whose Windows-1256 reading is gibberish with the same (zero) score: UTF-8 kept.
    const QByteArray latin = QStringLiteral("café,x\n").toUtf8();
    EXPECT_EQ(Decoder::decode(latin, textScore), QStringLiteral("café,x\n"));
    // A score that prefers the other reading takes it.
    const auto prefersArabic = [](const QString& text) { return text.contains(QChar(0x0627)) ? 1 : 0; };
    const QByteArray bytes("\xD8\xA7");  // UTF-8 for alef; Windows-1256 reads two other letters
    EXPECT_EQ(Decoder::decode(bytes, prefersArabic), QString(QChar(0x0627)));
    const QByteArray ambiguous("\xC3\xA7");  // UTF-8 "ç"; Windows-1256 reads no alef either
    EXPECT_EQ(Decoder::decode(ambiguous, prefersArabic), QStringLiteral("ç"));
}

TEST(SpreadsheetTextDecoding, FallbackTableMatchesTheCodePage)
{
    QStringDecoder icu("windows-1256", QStringDecoder::Flag::Stateless);
    if (!icu.isValid())
        GTEST_SKIP() << "no Windows-1256 in this ICU";
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // The table answers where ICU lacks the page; both must agree byte for byte.
    EXPECT_EQ(Decoder::decodeWindows1256(all), icu.decode(all));
}

TEST(CsvSplitting, LinesAndCells)
{
    EXPECT_EQ(csv::splitLines(QStringLiteral("a\r\nb\rc\nd\n")),
              (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"), QStringLiteral("d")}));
    EXPECT_TRUE(csv::splitLines(QString()).isEmpty());
    EXPECT_EQ(csv::splitLines(QStringLiteral("a\n\nb")).size(), 3);

    struct Case {
        QString line;
        QStringList cells;
    };
    const Case cases[] = {
        {QStringLiteral("a,\"b,c\",d"), {QStringLiteral("a"), QStringLiteral("b,c"), QStringLiteral("d")}},
        {QStringLiteral("\"say \"\"hi\"\"\",x"), {QStringLiteral("say \"hi\""), QStringLiteral("x")}},
        {QStringLiteral("a,,b"), {QStringLiteral("a"), QString(), QStringLiteral("b")}},
        {QStringLiteral("a,b,"), {QStringLiteral("a"), QStringLiteral("b"), QString()}},
        {QString(), {QString()}},
        {QStringLiteral(" a , b "), {QStringLiteral(" a "), QStringLiteral(" b ")}},
        {QStringLiteral("ab\"c,d"), {QStringLiteral("abc,d")}},  // unclosed quote runs to the end
    };
    for (const Case& c : cases)
        EXPECT_EQ(csv::parseLine(c.line, QLatin1Char(',')), c.cells) << c.line.toStdString();
}

TEST(CsvSplitting, QuotedCellKeepsItsLineBreaksButAStrayQuoteEndsAtItsLine)
{
    const QString text = QStringLiteral("name,note\r\nTea,\"two\r\nlines\"\r\nSugar,x\"y\nRice,z\n");
    const QStringList records = csv::splitRecords(text, QLatin1Char(','));
    ASSERT_EQ(records.size(), 4);
    EXPECT_EQ(csv::parseLine(records[1], QLatin1Char(',')),
              (QStringList{QStringLiteral("Tea"), QStringLiteral("two\r\nlines")}));
    EXPECT_EQ(csv::parseLine(records[2], QLatin1Char(',')), (QStringList{QStringLiteral("Sugar"), QStringLiteral("xy")}));
    EXPECT_EQ(csv::parseLine(records[3], QLatin1Char(',')), (QStringList{QStringLiteral("Rice"), QStringLiteral("z")}));
}

TEST(CsvSplitting, OnePassReadsWhatRecordsThenCellsRead)
{
    // The two-step reading is the reference: every case it covers, the single pass must match.
    const QString texts[] = {
        QString(),
        QStringLiteral("\n"),
        QStringLiteral("a,b\n\nc,d"),
        QStringLiteral("a,b\r\nc,d\r\n"),
        QStringLiteral("a\rb\r\rc"),
        QStringLiteral("name,note\r\nTea,\"two\r\nlines\"\r\nSugar,x\"y\nRice,z\n"),
        QStringLiteral("\"say \"\"hi\"\"\",x\n\"\"\"\"\n\"\"\n"),
        QStringLiteral("a,\"b\nc\"d\"e\nf\",g\n"),          // a quote reopened mid-cell ends at its line
        QStringLiteral("\"open to the end\nstill,open"),          // unclosed quote that began its cell
        QStringLiteral("ab\"c,d\ne,f\""),                        // unclosed quote mid-cell
        QStringLiteral("a,,b,\n,\n\"\",\"\"\n"),
        QStringLiteral("\"a\"\"\n\"\"b\",c\r\n"),
        QStringLiteral(" a ; \"b;c\" ;d\n"),
        QStringLiteral("x\ty\t\"z\tw\"\n"),
    };
    for (const QString& text : texts) {
        for (const QChar delimiter : {QLatin1Char(','), QLatin1Char(';'), QLatin1Char('\t')}) {
            QList<QStringList> expected;
            for (const QString& record : csv::splitRecords(text, delimiter))
                expected.append(csv::parseLine(record, delimiter));
            EXPECT_EQ(csv::parseRecords(text, delimiter), expected) << text.toStdString() << " with " << delimiter.toLatin1();
        }
    }
    // The first lines alone, as splitLines would give them.
    const QString lines = QStringLiteral("a\r\nb\rc\nd\n\ne");
    for (int count : {0, 1, 3, 5, 6, 9})
        EXPECT_EQ(csv::firstLines(lines, count), csv::splitLines(lines).mid(0, count)) << count;
}

TEST(SpreadsheetTextDecoding, ScoringTheFirstLinesChoosesAsScoringTheWholeText)
{
    // C7 A7 is valid UTF-8 (one letter) and Windows-1256 alef and a section sign: the score below
    // prefers the latter when it sees that line.
    const QByteArray arabicHeader = QByteArray("\xC7\xA7,phone\r\n");
    const auto prefersArabic = [](const QString& text) { return text.count(QChar(0x0627)) > 0 ? 1 : 0; };
    QByteArray manyLines;
    for (int i = 0; i < 30; ++i)
        manyLines += "x,y\n";
    const QByteArray cases[] = {
        arabicHeader,
        QByteArray("\xEF\xBB\xBF") + arabicHeader,
        manyLines + arabicHeader,        // past the scored lines: cannot decide
        arabicHeader + manyLines,
        QByteArray("a\rb\r\n\xC3\xA7\n"),
        kArabicHeader.toUtf8(),
    };
    for (const QByteArray& bytes : cases) {
        for (const TextScore& score : {TextScore(textScore), TextScore(prefersArabic)}) {
            const auto headOnly = [&score](const QString& text) { return score(csv::firstLines(text, 20).join(QLatin1Char('\n'))); };
            EXPECT_EQ(Decoder::decode(bytes, score, 20), Decoder::decode(bytes, headOnly)) << bytes.toStdString();
        }
    }
}

TEST(CsvDelimiter, CountingAndChoice)
{
    struct Case {
        const char* what;
        QString text;
        QChar expected;
    };
    const Case cases[] = {
        {"semicolons with commas only in quotes", QStringLiteral("name;phone\n\"a,b\";\"1,2,3\"\n"), QLatin1Char(';')},
        {"tabs", QStringLiteral("name\tphone\nx\ty\n"), QLatin1Char('\t')},
        {"commas", QStringLiteral("name,phone\nx,y\n"), QLatin1Char(',')},
        // No header score: the longest consistent run decides.
        {"run decides", QStringLiteral("a;b;c\nd;e;f\ng,h\n"), QLatin1Char(';')},
        // The header score beats a longer run of another delimiter.
        {"header wins", QStringLiteral("x;y;z\nx;y;z\nx;y;z\nname,phone\n"), QLatin1Char(',')},
    };
    for (const Case& c : cases)
        EXPECT_EQ(csv::bestDelimiter(csv::splitLines(c.text), knownColumns), c.expected) << c.what;

    // One cell per line with every candidate and no score: the counted guess stands.
    const QStringList single = {QStringLiteral("\"a;b\"|x|y")};
    EXPECT_EQ(StoreCsvDelimiterDetection::choose(QLatin1Char(';'), csv::parseLine, single, knownColumns),
              QLatin1Char(';'));
    EXPECT_EQ(csv::countedDelimiter(QStringLiteral("a,b;c\td")), QLatin1Char(','));
    // A tie with tabs never picks tab.
    EXPECT_EQ(csv::countedDelimiter(QStringLiteral("a\tb;c\td;e")), QLatin1Char(';'));
    EXPECT_EQ(StoreCsvDelimiterDetection::longestConsistentRowRun(
                  {QStringLiteral("a,b"), QStringLiteral(""), QStringLiteral("c,d"), QStringLiteral("e"),
                   QStringLiteral("f,g,h")},
                  QLatin1Char(','), csv::parseLine),
              2);
}

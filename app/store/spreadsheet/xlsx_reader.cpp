#include "app/store/spreadsheet/xlsx_reader.h"

#include "app/base/iso_time.h"
#include "app/base/number_text.h"
#include "app/store/spreadsheet/spreadsheet_reading.h"

#include <QHash>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <unzip.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>

namespace pelvora {

namespace {

[[noreturn]] void fail(const std::string& why) { throw SpreadsheetReadError("unreadable workbook: " + why); }

// minizip over the bytes in memory.
struct MemoryStream {
    const QByteArray* data;
    qint64 position = 0;
};

voidpf openMemory(voidpf opaque, const void*, int) { return new MemoryStream{static_cast<const QByteArray*>(opaque)}; }

uLong readMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* s = static_cast<MemoryStream*>(stream);
    const qint64 available = std::max<qint64>(0, s->data->size() - s->position);
    const qint64 count = std::min<qint64>(available, qint64(size));
    std::memcpy(buffer, s->data->constData() + s->position, size_t(count));
    s->position += count;
    return uLong(count);
}

uLong writeMemory(voidpf, voidpf, const void*, uLong) { return 0; }

ZPOS64_T tellMemory(voidpf, voidpf stream) { return ZPOS64_T(static_cast<MemoryStream*>(stream)->position); }

long seekMemory(voidpf, voidpf stream, ZPOS64_T offset, int origin)
{
    auto* s = static_cast<MemoryStream*>(stream);
    qint64 base = 0;
    if (origin == ZLIB_FILEFUNC_SEEK_CUR)
        base = s->position;
    else if (origin == ZLIB_FILEFUNC_SEEK_END)
        base = s->data->size();
    const qint64 target = base + qint64(offset);
    if (target < 0 || target > s->data->size())
        return -1;
    s->position = target;
    return 0;
}

int closeMemory(voidpf, voidpf stream)
{
    delete static_cast<MemoryStream*>(stream);
    return 0;
}

int errorMemory(voidpf, voidpf) { return 0; }

voidpf openMemory64(voidpf opaque, const void* name, int mode) { return openMemory(opaque, name, mode); }

class Archive {
public:
    explicit Archive(const QByteArray& bytes)
        : bytes_(bytes)
    {
        zlib_filefunc64_def functions{};
        functions.zopen64_file = openMemory64;
        functions.zread_file = readMemory;
        functions.zwrite_file = writeMemory;
        functions.ztell64_file = tellMemory;
        functions.zseek64_file = seekMemory;
        functions.zclose_file = closeMemory;
        functions.zerror_file = errorMemory;
        functions.opaque = const_cast<QByteArray*>(&bytes_);
        zip_.reset(unzOpen2_64("workbook", &functions));
        if (!zip_)
            fail("not a zip archive");
        unz_global_info64 info{};
        if (unzGetGlobalInfo64(zip_.get(), &info) != UNZ_OK)
            fail("no zip directory");
        if (info.number_entry > ZPOS64_T(XlsxReader::kMaxEntries))
            fail("too many entries");
        qint64 total = 0;
        for (int status = unzGoToFirstFile(zip_.get()); status == UNZ_OK; status = unzGoToNextFile(zip_.get())) {
            char name[1024];
            unz_file_info64 file{};
            if (unzGetCurrentFileInfo64(zip_.get(), &file, name, sizeof name, nullptr, 0, nullptr, 0) != UNZ_OK)
                fail("bad zip entry");
            total += qint64(file.uncompressed_size);
            if (total > XlsxReader::kMaxUncompressedBytes)
                fail("too large when unpacked");
            // A tiny entry that unpacks to a huge one is a zip bomb.
            if (file.uncompressed_size > 1024 * 1024
                && file.uncompressed_size > file.compressed_size * ZPOS64_T(XlsxReader::kMaxCompressionRatio))
                fail("compression ratio too high");
            sizes_.insert(QString::fromUtf8(name), qint64(file.uncompressed_size));
        }
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool contains(const QString& name) const { return sizes_.contains(name); }

    QByteArray entry(const QString& name)
    {
        if (!contains(name) || unzLocateFile(zip_.get(), name.toUtf8().constData(), 1) != UNZ_OK)
            fail("missing part " + name.toStdString());
        if (unzOpenCurrentFile(zip_.get()) != UNZ_OK)
            fail("cannot open part " + name.toStdString());
        const qint64 declared = sizes_.value(name);
        QByteArray out;
        out.reserve(declared);
        char buffer[65536];
        int got = 0;
        while ((got = unzReadCurrentFile(zip_.get(), buffer, sizeof buffer)) > 0) {
            out.append(buffer, got);
            // Never trust the declared size alone.
            if (out.size() > declared)
                fail("part larger than declared");
        }
        const int closed = unzCloseCurrentFile(zip_.get());
        if (got < 0 || closed != UNZ_OK)
            fail("corrupt part " + name.toStdString());
        return out;
    }

private:
    QByteArray bytes_;
    // Closed on every path, a refusal in the constructor included.
    std::unique_ptr<void, int (*)(unzFile)> zip_{nullptr, unzClose};
    QHash<QString, qint64> sizes_;
};

// A reader that refuses any DTD and deep nesting.
class Xml {
public:
    explicit Xml(const QByteArray& bytes)
        : reader_(bytes)
    {
    }
    bool next()
    {
        while (!reader_.atEnd()) {
            const auto token = reader_.readNext();
            if (token == QXmlStreamReader::DTD || token == QXmlStreamReader::EntityReference)
                fail("document type declarations are not allowed");
            if (token == QXmlStreamReader::StartElement) {
                if (++depth_ > XlsxReader::kMaxXmlDepth)
                    fail("XML nested too deeply");
                return true;
            }
            if (token == QXmlStreamReader::EndElement) {
                --depth_;
                return true;
            }
            if (token == QXmlStreamReader::Characters)
                return true;
        }
        if (reader_.hasError())
            fail("bad XML: " + reader_.errorString().toStdString());
        return false;
    }
    bool isStart(QLatin1StringView name) const { return reader_.isStartElement() && reader_.name() == name; }
    bool isEnd(QLatin1StringView name) const { return reader_.isEndElement() && reader_.name() == name; }
    bool isText() const { return reader_.isCharacters(); }
    QString text() const { return reader_.text().toString(); }
    QString attribute(QLatin1StringView name) const { return reader_.attributes().value(name).toString(); }
    QString attribute(QLatin1StringView ns, QLatin1StringView name) const
    {
        for (const auto& a : reader_.attributes())
            if (a.name() == name && (a.namespaceUri().isEmpty() || a.qualifiedName().startsWith(ns)))
                return a.value().toString();
        return {};
    }
    int depth() const { return depth_; }

    // The text inside the current element, up to its end; nested texts joined.
    QString elementText(QLatin1StringView name)
    {
        QString value;
        while (next() && !isEnd(name))
            if (isText())
                value += text();
        return value;
    }

private:
    QXmlStreamReader reader_;
    int depth_ = 0;
};

// "_x000D_" and its kind stand for characters XML cannot hold.
QString unescape(const QString& text)
{
    if (!text.contains(QLatin1String("_x")))
        return text;
    static const QRegularExpression escape(QStringLiteral("_x([0-9A-Fa-f]{4})_"));
    QString out;
    qsizetype last = 0;
    for (auto it = escape.globalMatch(text); it.hasNext();) {
        const auto match = it.next();
        out += text.mid(last, match.capturedStart() - last);
        out += QChar(char16_t(match.captured(1).toUShort(nullptr, 16)));
        last = match.capturedEnd();
    }
    out += text.mid(last);
    return out;
}

QString resolveTarget(const QString& target)
{
    if (target.startsWith(QLatin1Char('/')))
        return target.mid(1);
    QStringList parts = QStringLiteral("xl/%1").arg(target).split(QLatin1Char('/'));
    QStringList out;
    for (const QString& part : parts) {
        if (part == QLatin1String("..")) {
            // A target that climbs above the archive's root stays at the root.
            if (!out.isEmpty())
                out.removeLast();
        } else if (part != QLatin1String("."))
            out.append(part);
    }
    return out.join(QLatin1Char('/'));
}

QStringList readSharedStrings(Archive& archive)
{
    QStringList strings;
    if (!archive.contains(QStringLiteral("xl/sharedStrings.xml")))
        return strings;
    Xml xml(archive.entry(QStringLiteral("xl/sharedStrings.xml")));
    QString current;
    bool inItem = false;
    bool inText = false;
    bool inPhonetic = false;
    while (xml.next()) {
        if (xml.isStart(QLatin1StringView("si"))) {
            inItem = true;
            current.clear();
        } else if (xml.isEnd(QLatin1StringView("si"))) {
            strings.append(unescape(current));
            inItem = false;
        } else if (xml.isStart(QLatin1StringView("rPh"))) {
            inPhonetic = true;
        } else if (xml.isEnd(QLatin1StringView("rPh"))) {
            inPhonetic = false;
        } else if (xml.isStart(QLatin1StringView("t"))) {
            inText = true;
        } else if (xml.isEnd(QLatin1StringView("t"))) {
            inText = false;
        } else if (xml.isText() && inItem && inText && !inPhonetic) {
            current += xml.text();
        }
    }
    return strings;
}

enum class CellFormat { Plain, Date, Time };

CellFormat formatOfCode(QString code)
{
    static const QRegularExpression elapsed(QStringLiteral("\\[(h+|m+|s+)\\]"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression quoted(QStringLiteral("\"[^\"]*\"|\\\\.|\\[[^\\]]*\\]|_.|\\*."));
    code = code.section(QLatin1Char(';'), 0, 0);
    // "[h]:mm" counts elapsed time; other bracketed parts are colours and locales.
    const bool elapsedTime = code.contains(elapsed);
    code = code.remove(quoted).toLower();
    if (elapsedTime && !code.contains(QLatin1Char('d')) && !code.contains(QLatin1Char('y')))
        return CellFormat::Time;
    const bool date = code.contains(QLatin1Char('d')) || code.contains(QLatin1Char('y'));
    const bool time = code.contains(QLatin1Char('h')) || code.contains(QLatin1Char('s'));
    if (date)
        return CellFormat::Date;
    if (time)
        return CellFormat::Time;
    // "mmm" alone is a month.
    return code.contains(QLatin1Char('m')) ? CellFormat::Date : CellFormat::Plain;
}

QList<CellFormat> readStyles(Archive& archive)
{
    QList<CellFormat> styles;
    if (!archive.contains(QStringLiteral("xl/styles.xml")))
        return styles;
    QHash<int, CellFormat> custom;
    Xml xml(archive.entry(QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (xml.next()) {
        if (xml.isStart(QLatin1StringView("numFmt"))) {
            custom.insert(xml.attribute(QLatin1StringView("numFmtId")).toInt(),
                          formatOfCode(xml.attribute(QLatin1StringView("formatCode"))));
        } else if (xml.isStart(QLatin1StringView("cellXfs"))) {
            inCellXfs = true;
        } else if (xml.isEnd(QLatin1StringView("cellXfs"))) {
            inCellXfs = false;
        } else if (inCellXfs && xml.isStart(QLatin1StringView("xf"))) {
            const int id = xml.attribute(QLatin1StringView("numFmtId")).toInt();
            CellFormat format = CellFormat::Plain;
            if ((id >= 14 && id <= 17) || id == 22)
                format = CellFormat::Date;
            else if ((id >= 18 && id <= 21) || (id >= 45 && id <= 47))
                format = CellFormat::Time;
            else if (custom.contains(id))
                format = custom.value(id);
            styles.append(format);
        }
    }
    return styles;
}

// 9999-12-31, the last day a spreadsheet program shows as a date.
constexpr double kLastDateSerial = 2958465;

QString dateText(double serial, bool date1904)
{
    using namespace std::chrono;
    const sys_days epoch = date1904 ? sys_days(year(1904) / January / 1) : sys_days(year(1899) / December / 30);
    const auto micros = static_cast<long long>(std::llround(serial * 86400.0 * 1000.0)) * 1000;
    return QString::fromStdString(isoUtc(TimePoint(epoch) + Microseconds(micros)));
}

QString timeText(double serial)
{
    const double fraction = serial - std::floor(serial);
    long long seconds = std::llround(fraction * 86400.0) % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool isWholeDigits(const QString& value)
{
    static const QRegularExpression digits(QStringLiteral("^-?[0-9]+$"));
    return digits.match(value).hasMatch();
}

QString numberCellText(const QString& value, CellFormat format, bool date1904)
{
    bool ok = false;
    const double number = value.toDouble(&ok);
    if (!ok)
        return value;
    // Beyond the last date (or not finite) a date or time format shows no moment: the number stays.
    const bool moment = std::isfinite(number) && std::abs(number) <= kLastDateSerial;
    if (format == CellFormat::Date && moment)
        return dateText(number, date1904);
    if (format == CellFormat::Time && moment)
        return timeText(number);
    if (isWholeDigits(value))
        return value;
    return QString::fromStdString(numberText(number));
}

constexpr int kColumns = 16384;
constexpr int kRows = 1048576;

// "BC12" gives 54 (columns counted from 0); -1 when the reference has no letters.
int columnOf(const QString& reference)
{
    int column = 0;
    int letters = 0;
    for (const QChar c : reference) {
        if (c < QLatin1Char('A') || c > QLatin1Char('Z'))
            break;
        // Held just past the last column, so that a long run of letters cannot overflow.
        column = std::min(column * 26 + (c.unicode() - 'A' + 1), kColumns + 1);
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

// `cellCount` counts the padded cells of the workbook so far.
QList<QStringList> readSheet(const QByteArray& bytes, const QStringList& strings, const QList<CellFormat>& styles,
                             bool date1904, qint64& cellCount)
{
    QMap<int, QMap<int, QString>> cells;
    Xml xml(bytes);
    int rowIndex = -1;
    int nextColumn = 0;
    int widest = 0;
    while (xml.next()) {
        if (xml.isStart(QLatin1StringView("row"))) {
            const QString r = xml.attribute(QLatin1StringView("r"));
            const int number = r.toInt();
            rowIndex = r.isEmpty() ? rowIndex + 1 : (number < 1 ? -1 : number - 1);
            if (rowIndex < 0 || rowIndex >= kRows)
                fail("bad row number");
            cells[rowIndex];
            nextColumn = 0;
        } else if (xml.isStart(QLatin1StringView("c"))) {
            const int referenced = columnOf(xml.attribute(QLatin1StringView("r")));
            const int column = referenced < 0 ? nextColumn : referenced;
            if (column >= kColumns)
                fail("bad column");
            nextColumn = column + 1;
            const QString type = xml.attribute(QLatin1StringView("t"));
            const QString styleText = xml.attribute(QLatin1StringView("s"));
            const int style = styleText.isEmpty() ? 0 : styleText.toInt();
            QString value;
            QString inlineText;
            bool hasValue = false;
            while (xml.next() && !xml.isEnd(QLatin1StringView("c"))) {
                if (xml.isStart(QLatin1StringView("v"))) {
                    value = xml.elementText(QLatin1StringView("v"));
                    hasValue = true;
                } else if (xml.isStart(QLatin1StringView("is"))) {
                    bool inPhonetic = false;
                    while (xml.next() && !xml.isEnd(QLatin1StringView("is"))) {
                        if (xml.isStart(QLatin1StringView("rPh")))
                            inPhonetic = true;
                        else if (xml.isEnd(QLatin1StringView("rPh")))
                            inPhonetic = false;
                        else if (xml.isStart(QLatin1StringView("t")) && !inPhonetic)
                            inlineText += xml.elementText(QLatin1StringView("t"));
                    }
                }
            }
            QString text;
            if (type == QLatin1String("inlineStr")) {
                text = unescape(inlineText);
            } else if (!hasValue) {
                continue;
            } else if (type == QLatin1String("s")) {
                const int index = value.toInt();
                text = index >= 0 && index < strings.size() ? strings[index] : QString();
            } else if (type == QLatin1String("b")) {
                text = value.trimmed() == QLatin1String("1") ? QStringLiteral("true") : QStringLiteral("false");
            } else if (type == QLatin1String("str") || type == QLatin1String("e")) {
                text = unescape(value);
            } else {
                const CellFormat format = style >= 0 && style < styles.size() ? styles[style] : CellFormat::Plain;
                text = numberCellText(value.trimmed(), format, date1904);
            }
            cells[rowIndex][column] = text;
            widest = std::max(widest, column + 1);
        }
    }
    QList<QStringList> rows;
    if (cells.isEmpty())
        return rows;
    const int lastRow = cells.lastKey();
    // A few bytes can place one cell at the far corner; padding would then fill the memory.
    cellCount += qint64(lastRow + 1) * widest;
    if (cellCount > XlsxReader::kMaxCells)
        fail("too many cells");
    // Rows without a value share one blank row, so that a far cell costs no memory per row.
    const QStringList blank(widest);
    rows.reserve(lastRow + 1);
    auto found = cells.cbegin();
    for (int r = 0; r <= lastRow; ++r) {
        if (found.key() != r || found->isEmpty()) {
            rows.append(blank);
            found = found.key() == r ? std::next(found) : found;
            continue;
        }
        QStringList row = blank;
        for (auto it = found->cbegin(); it != found->cend(); ++it)
            row[it.key()] = it.value();
        rows.append(row);
        ++found;
    }
    // Trailing rows that hold no value are formatting only.
    while (!rows.isEmpty() && std::all_of(rows.last().begin(), rows.last().end(), [](const QString& c) { return c.isEmpty(); }))
        rows.removeLast();
    return rows;
}

} // namespace

QList<std::pair<QString, QList<QStringList>>> XlsxReader::read(const QByteArray& bytes)
{
    Archive archive(bytes);
    QHash<QString, QString> targets;
    if (archive.contains(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        Xml rels(archive.entry(QStringLiteral("xl/_rels/workbook.xml.rels")));
        while (rels.next())
            if (rels.isStart(QLatin1StringView("Relationship")))
                targets.insert(rels.attribute(QLatin1StringView("Id")),
                               resolveTarget(rels.attribute(QLatin1StringView("Target"))));
    }
    QList<std::pair<QString, QString>> sheetParts;
    bool date1904 = false;
    {
        Xml workbook(archive.entry(QStringLiteral("xl/workbook.xml")));
        while (workbook.next()) {
            if (workbook.isStart(QLatin1StringView("workbookPr"))) {
                const QString value = workbook.attribute(QLatin1StringView("date1904"));
                date1904 = value == QLatin1String("1") || value == QLatin1String("true");
            } else if (workbook.isStart(QLatin1StringView("sheet"))) {
                const QString id = workbook.attribute(QLatin1StringView("r"), QLatin1StringView("id"));
                const QString part = targets.value(id);
                if (part.isEmpty())
                    fail("sheet without a part");
                sheetParts.append({workbook.attribute(QLatin1StringView("name")), part});
            }
        }
    }
    const QStringList strings = readSharedStrings(archive);
    const QList<CellFormat> styles = readStyles(archive);
    QList<std::pair<QString, QList<QStringList>>> sheets;
    // Each part is read once, however many sheets name it.
    QHash<QString, QList<QStringList>> parsed;
    qint64 cellCount = 0;
    for (const auto& [name, part] : sheetParts) {
        if (!parsed.contains(part))
            parsed.insert(part, readSheet(archive.entry(part), strings, styles, date1904, cellCount));
        sheets.append({name, parsed.value(part)});
    }
    return sheets;
}

} // namespace pelvora

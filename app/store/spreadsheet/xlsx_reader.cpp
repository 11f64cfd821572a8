/*
 * Turns the bytes of an xlsx workbook into a list of sheet names, each with its rows of text.
 * Control starts in XlsxReader::read(): Archive checks the zip directory and unpacks single parts,
 * Xml steps through a part's markup, and the read functions build the string table, the style
 * formats and at last the grids. Strings, styles and the 1904 flag must be known before a sheet is
 * read, because its cells depend on them. One cell count runs across the sheets and bounds their
 * padded size. A refusal goes through fail(), which throws, so no partial result comes back.
 */
#include "app/store/spreadsheet/xlsx_reader.h"

#include "app/base/iso_time.h"
#include "app/base/number_text.h"
#include "app/store/spreadsheet/spreadsheet_reading.h"

#include <QHash>
#include <QRegularExpression>
#include <QStringDecoder>

#include <unzip.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pelvora {

namespace {

// Marked noreturn, so the code after a failed check may rely on the check having held.
[[noreturn]] void fail(const std::string& why) { throw SpreadsheetReadError("unreadable workbook: " + why); }

// minizip over the bytes in memory.
struct MemoryStream {
    // Borrowed: it points at Archive's bytes_, which must outlive the stream.
    const QByteArray* data;
    qint64 position = 0;
};

// The opaque pointer is the QByteArray set in Archive's constructor. The stream allocated here
// belongs to minizip until closeMemory() deletes it.
voidpf openMemory(voidpf opaque, const void*, int) { return new MemoryStream{static_cast<const QByteArray*>(opaque)}; }

uLong readMemory(voidpf, voidpf stream, void* buffer, uLong size)
{
    auto* s = static_cast<MemoryStream*>(stream);
    // Near the end the count shrinks to what is left, down to 0, and minizip sees the short count.
    // With 10 bytes held and position 8, a request for 4 copies 2.
    const qint64 available = std::max<qint64>(0, s->data->size() - s->position);
    const qint64 count = std::min<qint64>(available, qint64(size));
    std::memcpy(buffer, s->data->constData() + s->position, size_t(count));
    s->position += count;
    return uLong(count);
}

// Reports zero bytes written, because the archive is only read; the entry merely fills minizip's
// function table.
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
    // Starts from 0 unless the origin is the current position or the end. A target equal to the
    // size is allowed, as minizip seeks to the end to learn the length; a refused seek leaves the
    // position as it was.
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
    // Walks the whole zip directory before any part is unpacked, so limits on entry count, total
    // size and compression ratio are applied to the declared sizes first. entry() later holds each
    // part to the size recorded here.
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
        // Points into this object, not at the caller's array, so the bytes live as long as the zip
        // handle. The const_cast only fits the C signature; the callbacks read through a const
        // pointer.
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
            // Summed over the entries and checked after each one, so many medium parts are refused
            // just like one huge part. The ratio test below multiplies instead of dividing, so a
            // compressed size of 0 needs no special case.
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
    // A copy would share the zip handle, whose callbacks point at this object's bytes_, so copying
    // is ruled out.
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;

    bool contains(const QString& name) const { return sizes_.contains(name); }

    // Unpacks one part into a new array. It moves the single cursor of the zip handle and opens
    // the current file there, so two parts cannot be read at the same time. A part that is absent
    // is a refusal; callers with an optional part ask contains() first.
    QByteArray entry(const QString& name)
    {
        if (!contains(name) || unzLocateFile(zip_.get(), name.toUtf8().constData(), 1) != UNZ_OK)
            fail("missing part " + name.toStdString());
        if (unzOpenCurrentFile(zip_.get()) != UNZ_OK)
            fail("cannot open part " + name.toStdString());
        const qint64 declared = sizes_.value(name);
        // Read straight into the result; one byte of room beyond the declared size tells a part
        // that is larger than it says (never trust the declared size alone).
        QByteArray out(declared + 1, Qt::Uninitialized);
        // Reads in pieces of at most 1 MiB until the part ends, an error gives a negative count,
        // or the buffer is full. For a declared size of 100 the buffer holds 101 bytes, so filled
        // reaches 101 only if the part is larger than declared.
        qint64 filled = 0;
        int got = 0;
        while (filled < out.size()
               && (got = unzReadCurrentFile(zip_.get(), out.data() + filled, unsigned(std::min<qint64>(out.size() - filled, 1 << 20)))) > 0)
            filled += got;
        if (filled > declared)
            fail("part larger than declared");
        // Closing is also where minizip reports a checksum mismatch of a fully read part, so its
        // result counts as much as that of the last read.
        const int closed = unzCloseCurrentFile(zip_.get());
        if (got < 0 || closed != UNZ_OK)
            fail("corrupt part " + name.toStdString());
        // Drops the spare byte, and the unfilled rest when the part was shorter than declared.
        out.truncate(filled);
        return out;
    }

private:
    // Declared before zip_, so it is destroyed after it and still exists while unzClose runs.
    QByteArray bytes_;
    // Closed on every path, a refusal in the constructor included.
    std::unique_ptr<void, int (*)(unzFile)> zip_{nullptr, unzClose};
    // Declared unpacked size by entry name; it answers contains() and sizes the buffer in entry().
    QHash<QString, qint64> sizes_;
};

// A pull reader of the XML inside a workbook, over its UTF-8 bytes as they are: a sheet of ten
// thousand rows is megabytes of XML, and decoding all of it to UTF-16 before looking at it cost more
// than everything else of the reading. Only texts that are kept become QStrings. Well-formed XML
// only (end tags match, entities are the predefined ones or character references); refuses any DTD
// and deep nesting. Element names compare by their local name, without the namespace prefix.
class Xml {
public:
    // Keeps its own reference to the bytes, since names, attributes and most texts are views into
    // them. A UTF-8 byte order mark is skipped, because it would otherwise count as text before
    // the document element.
    explicit Xml(const QByteArray& bytes)
        : bytes_(utf8Of(bytes))
        , at_(bytes_.constData())
        , end_(bytes_.constData() + bytes_.size())
    {
        if (end_ - at_ >= 3 && std::memcmp(at_, "\xEF\xBB\xBF", 3) == 0)
            at_ += 3;
    }

    // Moves to the next start tag, end tag or text and returns false once at the proper end of the
    // document. Comments and processing instructions are passed over without an event. Views from
    // the previous event should be used or copied before the next call.
    bool next()
    {
        // A self-closing element has no end tag, so its end is delivered here as an event of its
        // own. Callers thus see "<c/>" just like "<c></c>"; the names set by the start tag still
        // apply.
        if (pendingEnd_) {
            pendingEnd_ = false;
            closeElement();
            return true;
        }
        while (at_ < end_) {
            if (*at_ != '<') {
                const char* tag = static_cast<const char*>(std::memchr(at_, '<', size_t(end_ - at_)));
                if (!tag)
                    tag = end_;
                const std::string_view run(at_, size_t(tag - at_));
                at_ = tag;
                // Between top-level items only white space may stand; it is skipped without an
                // event.
                if (open_.empty()) {
                    if (!isBlank(run))
                        fail("bad XML: text outside the document element");
                    continue;
                }
                setText(run, false);
                return true;
            }
            const char second = at_ + 1 < end_ ? at_[1] : '\0';
            if (second == '/') {
                readEndTag();
                return true;
            }
            if (second != '?' && second != '!') {
                readStartTag();
                return true;
            }
            const std::string_view rest(at_, size_t(end_ - at_));
            if (second == '?') {
                skipPast("?>");
            } else if (rest.starts_with("<!--")) {
                // "--" may only close a comment.
                at_ += 4;
                skipPast("--");
                if (at_ >= end_ || *at_ != '>')
                    fail("bad XML: \"--\" inside a comment");
                ++at_;
            } else if (rest.starts_with("<![CDATA[")) {
                if (open_.empty())
                    fail("bad XML: character data outside the document element");
                at_ += 9;
                const char* start = at_;
                skipPast("]]>");
                // skipPast() has moved behind the "]]>", so its three bytes are taken off the
                // length.
                setText(std::string_view(start, size_t(at_ - 3 - start)), true);
                return true;
            } else {
                // Without a DTD no document can declare entities of its own, which is why decode()
                // needs just the predefined ones.
                fail("document type declarations are not allowed");
            }
        }
        // Running out of bytes is a proper end only when a document element was seen and
        // everything opened was closed; a cut-off part or an empty one is refused.
        if (!open_.empty() || !rootSeen_)
            fail("bad XML: premature end of document");
        kind_ = Kind::None;
        return false;
    }

    bool isStart(QLatin1StringView name) const { return kind_ == Kind::Start && localName_ == std::string_view(name.data(), size_t(name.size())); }
    bool isEnd(QLatin1StringView name) const { return kind_ == Kind::End && localName_ == std::string_view(name.data(), size_t(name.size())); }
    bool isText() const { return kind_ == Kind::Text; }
    QString text() const { return QString::fromUtf8(text_.data(), qsizetype(text_.size())); }
    // Views either the document bytes or textStorage_, which the next decoded text overwrites.
    std::string_view textView() const { return text_; }

    // By qualified name, as written; empty when absent.
    std::string_view attributeView(std::string_view qualifiedName) const
    {
        for (size_t i = 0; i < attributeCount_; ++i)
            if (attributes_[i].name == qualifiedName)
                return attributes_[i].value();
        return {};
    }
    QString attribute(QLatin1StringView name) const
    {
        const std::string_view value = attributeView(std::string_view(name.data(), size_t(name.size())));
        return QString::fromUtf8(value.data(), qsizetype(value.size()));
    }
    // By local name, unprefixed or with a prefix that starts with `ns`.
    QString attribute(QLatin1StringView ns, QLatin1StringView name) const
    {
        // Finds "id" both as "id" and as "r:id" when ns is "r". Comparing the whole local name
        // keeps "sheetId" from matching, and namespace declarations are skipped because "xmlns:id"
        // would have the same local name.
        const std::string_view local(name.data(), size_t(name.size()));
        for (size_t i = 0; i < attributeCount_; ++i) {
            const std::string_view qualified = attributes_[i].name;
            if (qualified == "xmlns" || qualified.starts_with("xmlns:"))
                continue;
            const size_t colon = qualified.rfind(':');
            const bool prefixed = colon != std::string_view::npos;
            if (qualified.substr(prefixed ? colon + 1 : 0) == local
                && (!prefixed || qualified.starts_with(std::string_view(ns.data(), size_t(ns.size()))))) {
                const std::string_view value = attributes_[i].value();
                return QString::fromUtf8(value.data(), qsizetype(value.size()));
            }
        }
        return {};
    }

    // The UTF-8 text inside the current element, up to its end; nested texts joined.
    void elementBytes(QLatin1StringView name, std::string& out)
    {
        // Call it right after the start event of `name`; it stops on the matching end event, which
        // is then used up. The loop ends at the first end tag of that name, so it suits elements
        // that do not nest in themselves. Reusing the caller's string saves an allocation per
        // cell.
        out.clear();
        while (next() && !isEnd(name))
            if (isText())
                out += text_;
    }
    QString elementText(QLatin1StringView name)
    {
        std::string bytes;
        elementBytes(name, bytes);
        return QString::fromStdString(bytes);
    }

private:
    enum class Kind { None, Start, End, Text };

    struct Attribute {
        std::string_view name;
        std::string_view raw;
        std::string decoded;
        bool wasDecoded = false;
        // Chosen on each call and not stored, because growing the attributes_ vector moves the
        // decoded strings and a stored view could dangle.
        std::string_view value() const { return wasDecoded ? std::string_view(decoded) : raw; }
    };

    // Workbook parts are UTF-8 in practice; a UTF-16 one (marked) is turned into UTF-8 first.
    static QByteArray utf8Of(const QByteArray& bytes)
    {
        // The decoder takes the byte order from the mark. Bytes without such a mark are passed on
        // unchanged as UTF-8.
        if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
            QStringDecoder decoder(QStringDecoder::Utf16);
            return QString(decoder(bytes)).toUtf8();
        }
        return bytes;
    }

    static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
    static bool isBlank(std::string_view run)
    {
        return std::all_of(run.begin(), run.end(), isSpace);
    }

    void skipPast(std::string_view marker)
    {
        // Searches from the current position, so a marker that never comes is a refusal and at_
        // never runs past the end.
        const std::string_view rest(at_, size_t(end_ - at_));
        const size_t found = rest.find(marker);
        if (found == std::string_view::npos)
            fail("bad XML: premature end of document");
        at_ += found + marker.size();
    }

    void skipSpace()
    {
        while (at_ < end_ && isSpace(*at_))
            ++at_;
    }

    std::string_view readName()
    {
        const char* start = at_;
        while (at_ < end_ && !isSpace(*at_) && *at_ != '>' && *at_ != '/' && *at_ != '=' && *at_ != '<')
            ++at_;
        // Refuses an empty name, and also one that reaches the end of the bytes, since a tag needs
        // at least its closing bracket after the name.
        if (at_ == start || at_ == end_)
            fail("bad XML: malformed tag");
        return std::string_view(start, size_t(at_ - start));
    }

    void setNames(std::string_view qualified)
    {
        qualified_ = qualified;
        // "x:row" gives the local name "row", so files that prefix the spreadsheet namespace read
        // like those that do not.
        const size_t colon = qualified.rfind(':');
        localName_ = colon == std::string_view::npos ? qualified : qualified.substr(colon + 1);
    }

    void readStartTag()
    {
        // Once the first element has closed, a second one at top level is refused.
        if (rootClosed_)
            fail("bad XML: extra content at the end of the document");
        ++at_;
        setNames(readName());
        attributeCount_ = 0;
        bool selfClosing = false;
        for (;;) {
            skipSpace();
            if (at_ >= end_)
                fail("bad XML: premature end of document");
            if (*at_ == '>') {
                ++at_;
                break;
            }
            if (*at_ == '/') {
                if (at_ + 1 >= end_ || at_[1] != '>')
                    fail("bad XML: malformed tag");
                at_ += 2;
                selfClosing = true;
                break;
            }
            const std::string_view name = readName();
            skipSpace();
            if (at_ >= end_ || *at_ != '=')
                fail("bad XML: attribute without a value");
            ++at_;
            skipSpace();
            if (at_ >= end_ || (*at_ != '"' && *at_ != '\''))
                fail("bad XML: attribute value without quotes");
            const char quote = *at_++;
            const char* close = static_cast<const char*>(std::memchr(at_, quote, size_t(end_ - at_)));
            if (!close)
                fail("bad XML: premature end of document");
            const std::string_view raw(at_, size_t(close - at_));
            at_ = close + 1;
            // Plain values stay views into the bytes. Those with a reference or a white space
            // character other than a blank need decode(), which costs a copy.
            bool plain = true;
            for (const char c : raw) {
                if (c == '<')
                    fail("bad XML: '<' in an attribute value");
                plain = plain && c != '&' && c != '\t' && c != '\n' && c != '\r';
            }
            // Slots are reused from tag to tag and keep the memory of their decoded strings;
            // attributeCount_ tells how many belong to the current tag. Entries beyond it are
            // leftovers.
            if (attributeCount_ == attributes_.size())
                attributes_.emplace_back();
            Attribute& attribute = attributes_[attributeCount_++];
            attribute.name = name;
            attribute.raw = raw;
            attribute.wasDecoded = !plain;
            if (attribute.wasDecoded)
                decode(raw, true, attribute.decoded);
        }
        // Counts a self-closing element too; closeElement() takes it off again.
        if (++depth_ > XlsxReader::kMaxXmlDepth)
            fail("XML nested too deeply");
        open_.push_back(qualified_);
        rootSeen_ = true;
        kind_ = Kind::Start;
        pendingEnd_ = selfClosing;
    }

    void readEndTag()
    {
        at_ += 2;
        const std::string_view name = readName();
        skipSpace();
        if (at_ >= end_ || *at_ != '>')
            fail("bad XML: malformed end tag");
        ++at_;
        // Compares the name as written, prefix included, so "<x:c>" cannot be closed by "</c>".
        if (open_.empty() || open_.back() != name)
            fail("bad XML: end tag does not match its start tag");
        setNames(name);
        closeElement();
    }

    // Shared by real end tags and the pending end of a self-closing one. Clearing the attribute
    // count means attributes can no longer be read at the end event, so callers take them at the
    // start.
    void closeElement()
    {
        open_.pop_back();
        --depth_;
        rootClosed_ = open_.empty();
        attributeCount_ = 0;
        kind_ = Kind::End;
    }

    void setText(std::string_view run, bool characterData)
    {
        kind_ = Kind::Text;
        // The usual text has neither a carriage return nor a reference and is kept as a view
        // without copying. In character data "&" is an ordinary character, so there it does not
        // force a decode.
        if (std::none_of(run.begin(), run.end(), [characterData](char c) { return c == '\r' || (c == '&' && !characterData); })) {
            text_ = run;
            return;
        }
        if (characterData) {
            textStorage_.clear();
            appendNormalisedLineEnds(run, false, textStorage_);
        } else {
            decode(run, false, textStorage_);
        }
        text_ = textStorage_;
    }

    // Line ends become "\n" as XML wants; in an attribute every white space character a space.
    static void appendNormalisedLineEnds(std::string_view run, bool inAttribute, std::string& out)
    {
        for (size_t i = 0; i < run.size(); ++i) {
            const char c = run[i];
            if (c == '\r') {
                // A pair "\r\n" counts as one line end: "a\r\nb" becomes "a\nb", or "a b" in an
                // attribute.
                if (i + 1 < run.size() && run[i + 1] == '\n')
                    ++i;
                out += inAttribute ? ' ' : '\n';
            } else if (inAttribute && (c == '\t' || c == '\n')) {
                out += ' ';
            } else {
                out += c;
            }
        }
    }

    // Resolves the predefined entities and character references.
    static void decode(std::string_view run, bool inAttribute, std::string& out)
    {
        // Copies the stretch before each "&", then the character the reference stands for. Line
        // ends are normalised only in the copied stretches, so a carriage return written as
        // "&#13;" survives.
        out.clear();
        size_t i = 0;
        while (i < run.size()) {
            const size_t amp = run.find('&', i);
            appendNormalisedLineEnds(run.substr(i, amp == std::string_view::npos ? std::string_view::npos : amp - i),
                                     inAttribute, out);
            if (amp == std::string_view::npos)
                break;
            const size_t semicolon = run.find(';', amp);
            if (semicolon == std::string_view::npos)
                fail("bad XML: unterminated entity reference");
            const std::string_view entity = run.substr(amp + 1, semicolon - amp - 1);
            if (entity == "lt")
                out += '<';
            else if (entity == "gt")
                out += '>';
            else if (entity == "amp")
                out += '&';
            else if (entity == "quot")
                out += '"';
            else if (entity == "apos")
                out += '\'';
            else if (entity.starts_with('#'))
                appendCodePoint(characterReference(entity.substr(1)), out);
            else
                fail("bad XML: undeclared entity");
            // Goes on behind the semicolon and never scans the output again, so "&amp;lt;" gives
            // the text "&lt;" and not "<".
            i = semicolon + 1;
        }
    }

    static char32_t characterReference(std::string_view digits)
    {
        // Takes what follows the "#": "65" and "x41" both give "A".
        int base = 10;
        if (digits.starts_with('x')) {
            base = 16;
            digits.remove_prefix(1);
        }
        bool ok = false;
        const uint value = QByteArrayView(digits.data(), qsizetype(digits.size())).toUInt(&ok, base);
        // The ranges XML allows: most control characters, the surrogates and values above 0x10FFFF
        // are left out. Passing this also means appendCodePoint() needs at most four bytes.
        const bool allowed = value == 0x9 || value == 0xA || value == 0xD || (value >= 0x20 && value <= 0xD7FF)
                             || (value >= 0xE000 && value <= 0xFFFD) || (value >= 0x10000 && value <= 0x10FFFF);
        if (!ok || digits.empty() || !allowed)
            fail("bad XML: invalid character reference");
        return char32_t(value);
    }

    static void appendCodePoint(char32_t c, std::string& out)
    {
        // Writes one to four UTF-8 bytes by size. U+20AC takes the three-byte branch and gives E2
        // 82 AC.
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }

    // Must stay declared before at_ and end_, whose initialisers point into it.
    QByteArray bytes_;
    const char* at_;
    const char* end_;
    Kind kind_ = Kind::None;
    std::string_view qualified_;
    std::string_view localName_;
    std::vector<Attribute> attributes_;
    size_t attributeCount_ = 0;
    std::string_view text_;
    std::string textStorage_;
    // Names of the elements still open, innermost last, as views into bytes_; an end tag has to
    // match the last one.
    std::vector<std::string_view> open_;
    bool pendingEnd_ = false;
    bool rootSeen_ = false;
    bool rootClosed_ = false;
    int depth_ = 0;
};

// "_x000D_" and its kind stand for characters XML cannot hold.
QString unescape(const QString& text)
{
    // Spares nearly every text the regular expression.
    if (!text.contains(QLatin1String("_x")))
        return text;
    // Matches do not overlap, so an escaped underscore works: "_x005F_x000D_" turns its first
    // seven characters into "_" and leaves the literal text "_x000D_".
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

// Gives the entry name in the archive, which has no leading slash. "worksheets/sheet1.xml" is
// relative to the workbook's folder and becomes "xl/worksheets/sheet1.xml"; "/xl/a.xml" just loses
// its slash, and "../a.xml" becomes "a.xml".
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

// Cells name a shared string by its position, so each "si" adds exactly one entry, an empty one
// included. The part is optional; without it the list is empty and shared cells read as empty.
QStringList readSharedStrings(Archive& archive)
{
    QStringList strings;
    if (!archive.contains(QStringLiteral("xl/sharedStrings.xml")))
        return strings;
    Xml xml(archive.entry(QStringLiteral("xl/sharedStrings.xml")));
    std::string current;
    bool inItem = false;
    bool inText = false;
    bool inPhonetic = false;
    while (xml.next()) {
        if (xml.isStart(QLatin1StringView("si"))) {
            inItem = true;
            current.clear();
        } else if (xml.isEnd(QLatin1StringView("si"))) {
            // Unescaped only after the runs of a rich text are joined, so the entry is one string
            // whatever formatting splits it.
            strings.append(unescape(QString::fromStdString(current)));
            inItem = false;
        } else if (xml.isStart(QLatin1StringView("rPh"))) {
            // Phonetic hints also hold "t" elements; without this flag the reading aid would be
            // appended to the text itself.
            inPhonetic = true;
        } else if (xml.isEnd(QLatin1StringView("rPh"))) {
            inPhonetic = false;
        } else if (xml.isStart(QLatin1StringView("t"))) {
            inText = true;
        } else if (xml.isEnd(QLatin1StringView("t"))) {
            inText = false;
        } else if (xml.isText() && inItem && inText && !inPhonetic) {
            current += xml.textView();
        }
    }
    return strings;
}

enum class CellFormat { Plain, Date, Time };

// Tells from a number format code whether it shows a date, a time or a plain number. Only the
// section before the first ";" counts. A date wins over a time, so "yyyy-mm-dd hh:mm" is a Date,
// while "mm:ss" is a Time.
CellFormat formatOfCode(QString code)
{
    static const QRegularExpression elapsed(QStringLiteral("\\[(h+|m+|s+)\\]"), QRegularExpression::CaseInsensitiveOption);
    // Matches what is literal or layout: quoted text, escaped characters, bracketed parts, and the
    // character after "_" or "*". Left in, the letters of a code like 0" days" would pass for a
    // date.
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

// The result is indexed by the "s" attribute of a cell, so each "xf" of "cellXfs" adds one entry,
// plain ones too. Without the part the list is empty and cells count as plain.
QList<CellFormat> readStyles(Archive& archive)
{
    QList<CellFormat> styles;
    if (!archive.contains(QStringLiteral("xl/styles.xml")))
        return styles;
    QHash<int, CellFormat> custom;
    Xml xml(archive.entry(QStringLiteral("xl/styles.xml")));
    bool inCellXfs = false;
    while (xml.next()) {
        // Custom formats are looked up while the "xf" elements are read, so they must come earlier
        // in the part, as the file format orders them.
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
            // Built-in formats have fixed ids and no format code in the file: 14 to 17 and 22 show
            // dates, 18 to 21 and 45 to 47 times.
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
    // Day 0 is 1899-12-30, not the 31st, because spreadsheet programs count a 29 February 1900
    // that never was; serials from 61 (1900-03-01) on come out right. 45000 gives 2023-03-15.
    const sys_days epoch = date1904 ? sys_days(year(1904) / January / 1) : sys_days(year(1899) / December / 30);
    // Rounded to whole milliseconds first, which removes the noise of a day fraction held in a
    // double; 45000.5 is then exactly noon.
    const auto micros = static_cast<long long>(std::llround(serial * 86400.0 * 1000.0)) * 1000;
    return QString::fromStdString(isoUtc(TimePoint(epoch) + Microseconds(micros)));
}

QString timeText(double serial)
{
    // Keeps only the part within the day, also for a negative serial: floor makes -0.25 into 0.75,
    // which is 18:00:00.
    const double fraction = serial - std::floor(serial);
    // The remainder catches rounding up to a full day: 0.999999 rounds to 86400 seconds and
    // becomes 00:00:00 instead of 24:00:00.
    long long seconds = std::llround(fraction * 86400.0) % 86400;
    return QStringLiteral("%1:%2:%3")
        .arg(seconds / 3600, 2, 10, QLatin1Char('0'))
        .arg(seconds / 60 % 60, 2, 10, QLatin1Char('0'))
        .arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

std::string_view trimmed(std::string_view text)
{
    const auto space = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; };
    while (!text.empty() && space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && space(text.back()))
        text.remove_suffix(1);
    return text;
}

bool isWholeDigits(std::string_view value)
{
    // One leading minus is allowed, but a lone "-" is left empty and is no number.
    if (value.starts_with('-'))
        value.remove_prefix(1);
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Gives 0 when the text is no integer or does not fit.
int toInt(std::string_view text) { return QByteArrayView(text.data(), qsizetype(text.size())).toInt(); }

QString numberCellText(std::string_view value, CellFormat format, bool date1904)
{
    // Whole digits of a plain cell stay as written: a numeric barcode keeps every digit.
    if (format == CellFormat::Plain && isWholeDigits(value))
        return QString::fromLatin1(value.data(), qsizetype(value.size()));
    const QString text = QString::fromUtf8(value.data(), qsizetype(value.size()));
    // Plain decimal text, the usual case, reads the same either way; anything else goes to Qt.
    double number = 0;
    // Text counts as parsed only when it is used up to its last character. What Qt cannot read
    // either is returned as written, so an odd value is kept rather than lost.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), number);
    if (error != std::errc() || end != value.data() + value.size()) {
        bool ok = false;
        number = text.toDouble(&ok);
        if (!ok)
            return text;
    }
    // Beyond the last date (or not finite) a date or time format shows no moment: the number stays.
    const bool moment = std::isfinite(number) && std::abs(number) <= kLastDateSerial;
    if (format == CellFormat::Date && moment)
        return dateText(number, date1904);
    if (format == CellFormat::Time && moment)
        return timeText(number);
    // Reached with whole digits when a date or time format could not apply: 99999999 in a date
    // format stays "99999999".
    if (isWholeDigits(value))
        return text;
    return QString::fromStdString(numberText(number));
}

// The size limits of an xlsx sheet; the last cell is XFD1048576.
constexpr int kColumns = 16384;
constexpr int kRows = 1048576;

// "BC12" gives 54 (columns counted from 0); -1 when the reference has no letters.
int columnOf(std::string_view reference)
{
    int column = 0;
    int letters = 0;
    for (const char c : reference) {
        // Stops at the row digits. The bound on column ends an endless run of letters before the
        // int can overflow, and still leaves a value that readSheet() refuses. "XFD" gives 16383,
        // the last valid column.
        if (c < 'A' || c > 'Z' || column > 16384)
            break;
        column = column * 26 + (c - 'A' + 1);
        ++letters;
    }
    return letters == 0 ? -1 : column - 1;
}

enum class CellType { Number, Shared, Inline, Boolean, Text };

CellType cellTypeOf(std::string_view t)
{
    if (t == "s")
        return CellType::Shared;
    if (t == "inlineStr")
        return CellType::Inline;
    if (t == "b")
        return CellType::Boolean;
    // A formula's cached text and an error value read as written.
    if (t == "str" || t == "e")
        return CellType::Text;
    // Also the case of a cell without a type attribute, as numbers are usually written.
    return CellType::Number;
}

// `cellCount` counts the padded cells of the workbook so far.
QList<QStringList> readSheet(const QByteArray& bytes, const QStringList& strings, const QList<CellFormat>& styles,
                             bool date1904, qint64& cellCount)
{
    // By row index; a row named by its number alone (no cells) still counts.
    std::vector<QStringList> cells;
    // Builds the grid in three steps: place cells by row and column, drop blank rows at the end,
    // then pad to a common width. The size check sits before the padding.
    Xml xml(bytes);
    int rowIndex = -1;
    int nextColumn = 0;
    int widest = 0;
    std::string value;
    std::string inlineText;
    while (xml.next()) {
        if (xml.isStart(QLatin1StringView("row"))) {
            const std::string_view r = xml.attributeView("r");
            const int number = r.empty() ? 0 : toInt(r);
            // A numbered row goes where its number says, so r="5" is index 4; one without a number
            // follows the row before. Zero and text that is no number end as -1 and are refused
            // below.
            rowIndex = r.empty() ? rowIndex + 1 : (number < 1 ? -1 : number - 1);
            if (rowIndex < 0 || rowIndex >= kRows)
                fail("bad row number");
            // Skipped row numbers leave empty lists, so an index keeps matching the sheet's row
            // number.
            if (size_t(rowIndex) >= cells.size())
                cells.resize(size_t(rowIndex) + 1);
            nextColumn = 0;
        } else if (xml.isStart(QLatin1StringView("c"))) {
            const int referenced = columnOf(xml.attributeView("r"));
            // A cell without a reference follows the one before it, starting at column 0 in each
            // row.
            const int column = referenced < 0 ? nextColumn : referenced;
            if (column >= kColumns)
                fail("bad column");
            nextColumn = column + 1;
            // The type and style are taken before the loop below moves on, because the attributes
            // are gone at the next tag.
            const CellType type = cellTypeOf(xml.attributeView("t"));
            const std::string_view styleText = xml.attributeView("s");
            const int style = styleText.empty() ? 0 : toInt(styleText);
            value.clear();
            inlineText.clear();
            bool hasValue = false;
            // Uses up the cell to its end tag and keeps only "v" and "is"; a formula's own text is
            // passed over and its cached result in "v" is read.
            while (xml.next() && !xml.isEnd(QLatin1StringView("c"))) {
                if (xml.isStart(QLatin1StringView("v"))) {
                    xml.elementBytes(QLatin1StringView("v"), value);
                    hasValue = true;
                } else if (xml.isStart(QLatin1StringView("is"))) {
                    bool inPhonetic = false;
                    std::string run;
                    while (xml.next() && !xml.isEnd(QLatin1StringView("is"))) {
                        if (xml.isStart(QLatin1StringView("rPh"))) {
                            inPhonetic = true;
                        } else if (xml.isEnd(QLatin1StringView("rPh"))) {
                            inPhonetic = false;
                        } else if (xml.isStart(QLatin1StringView("t")) && !inPhonetic) {
                            xml.elementBytes(QLatin1StringView("t"), run);
                            inlineText += run;
                        }
                    }
                }
            }
            QString text;
            if (type == CellType::Inline) {
                text = unescape(QString::fromStdString(inlineText));
            } else if (!hasValue) {
                // A cell that only carries formatting neither widens the sheet nor takes a place,
                // though nextColumn has already counted it.
                continue;
            } else if (type == CellType::Shared) {
                const int index = toInt(value);
                // An index outside the string table gives an empty text, not a refusal.
                text = index >= 0 && index < strings.size() ? strings[index] : QString();
            } else if (type == CellType::Boolean) {
                text = trimmed(value) == "1" ? QStringLiteral("true") : QStringLiteral("false");
            } else if (type == CellType::Text) {
                text = unescape(QString::fromStdString(value));
            } else {
                const CellFormat format = style >= 0 && style < styles.size() ? styles[style] : CellFormat::Plain;
                text = numberCellText(trimmed(value), format, date1904);
            }
            widest = std::max(widest, column + 1);
            // A cell outside any row has no place, though it still widens the sheet.
            if (rowIndex < 0)
                continue;
            QStringList& row = cells[size_t(rowIndex)];
            // Grows the row just far enough for this cell; gaps to its left become empty strings.
            if (row.size() <= column)
                row.resize(column + 1);
            row[column] = std::move(text);
        }
    }
    // Trailing rows that hold no value are formatting only.
    const auto blank = [](const QStringList& row) {
        return std::all_of(row.begin(), row.end(), [](const QString& c) { return c.isEmpty(); });
    };
    while (!cells.empty() && blank(cells.back()))
        cells.pop_back();
    // A few bytes can place one cell at the far corner; padding would then fill the memory.
    cellCount += qint64(cells.size()) * widest;
    // Checked across all sheets read so far and before any padding. The product is taken in 64
    // bits, as a single cell at XFD1048576 stands for 17179869184 cells.
    if (cellCount > XlsxReader::kMaxCells)
        fail("too many cells");
    // Rows without a value share one blank row, so that a far cell costs no memory per row.
    const QStringList blankRow(widest);
    QList<QStringList> rows;
    rows.reserve(qsizetype(cells.size()));
    for (QStringList& row : cells) {
        if (row.isEmpty()) {
            rows.append(blankRow);
            continue;
        }
        // Every row ends with the same width, so callers may index any column up to the widest.
        row.resize(widest);
        rows.append(std::move(row));
    }
    return rows;
}

} // namespace

// Returns the sheets in the order the workbook lists them. A missing workbook part is refused,
// while the string table and styles may be absent.
QList<std::pair<QString, QList<QStringList>>> XlsxReader::read(const QByteArray& bytes)
{
    Archive archive(bytes);
    QHash<QString, QString> targets;
    if (archive.contains(QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        // Relationship ids lead to part names, so this map has to be filled before the sheets
        // below are looked up.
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
                // The sheet names its part through "r:id"; an id without a relationship, or an
                // empty target, is refused.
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
        // Looking in `parsed` first also means that a part named by several sheets adds to
        // cellCount once.
        if (!parsed.contains(part))
            parsed.insert(part, readSheet(archive.entry(part), strings, styles, date1904, cellCount));
        sheets.append({name, parsed.value(part)});
    }
    return sheets;
}

} // namespace pelvora

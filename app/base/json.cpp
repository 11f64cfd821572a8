#include "app/base/json.h"

#include "app/base/number_text.h"
#include "app/base/slices.h"

#include <QVariantHash>
#include <QVariantList>
#include <QVariantMap>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstring>

namespace pelvora::json {

namespace {

// Length of the white-space character starting at `at` (the QChar::isSpace set in UTF-8), 0 if
// there is none.
std::size_t whiteAt(std::string_view s, std::size_t at) noexcept
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
    const std::size_t left = s.size() - at;
    const unsigned char c = byte(at);
    if (c == ' ' || (c >= 0x09 && c <= 0x0d))
        return 1;
    if (c == 0xc2 && left >= 2)
        return byte(at + 1) == 0x85 || byte(at + 1) == 0xa0 ? 2 : 0;
    if (left < 3)
        return 0;
    const unsigned char c1 = byte(at + 1), c2 = byte(at + 2);
    if (c == 0xe1)
        return c1 == 0x9a && c2 == 0x80 ? 3 : 0; // U+1680
    if (c == 0xe2 && c1 == 0x80)
        return (c2 >= 0x80 && c2 <= 0x8a) || c2 == 0xa8 || c2 == 0xa9 || c2 == 0xaf ? 3 : 0;
    if (c == 0xe2)
        return c1 == 0x81 && c2 == 0x9f ? 3 : 0; // U+205F
    if (c == 0xe3)
        return c1 == 0x80 && c2 == 0x80 ? 3 : 0; // U+3000
    return 0;
}

std::string_view trimmed(std::string_view s) noexcept
{
    while (!s.empty()) {
        const std::size_t n = whiteAt(s, 0);
        if (n == 0)
            break;
        s.remove_prefix(n);
    }
    while (!s.empty()) {
        std::size_t n = 0;
        for (std::size_t len = 1; len <= 3 && len <= s.size(); ++len) {
            if (whiteAt(s, s.size() - len) == len) {
                n = len;
                break;
            }
        }
        if (n == 0)
            break;
        s.remove_suffix(n);
    }
    return s;
}

bool isDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// Runs `read` on the trimmed text, with its commas removed when asked.
template <typename Read>
auto readText(std::string_view text, Commas commas, Read read) noexcept -> decltype(read(text))
{
    text = trimmed(text);
    if (commas == Commas::Keep || text.find(',') == std::string_view::npos)
        return read(text);
    char buffer[128];
    if (text.size() > sizeof buffer)
        return std::nullopt; // longer than any number
    std::size_t length = 0;
    for (const char c : text)
        if (c != ',')
            buffer[length++] = c;
        else if (commas == Commas::AsPoint)
            buffer[length++] = '.';
    return read(std::string_view(buffer, length));
}

std::optional<std::int64_t> readInt(std::string_view s) noexcept
{
    std::size_t firstDigit = 0;
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1); // from_chars takes a "-" only
    else if (!s.empty() && s.front() == '-')
        firstDigit = 1;
    if (s.size() <= firstDigit || !isDigit(s[firstDigit]))
        return std::nullopt;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size())
        return std::nullopt;
    return value;
}

std::optional<double> readDouble(std::string_view s) noexcept
{
    // Decimal forms only: [+-] (digits [. digits] | . digits) [e [+-] digits]. No hex, no
    // "inf"/"nan", which from_chars alone would take.
    std::size_t i = 0;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        ++i;
    const std::size_t numberStart = i;
    std::size_t digits = 0;
    while (i < s.size() && isDigit(s[i]))
        ++i, ++digits;
    if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && isDigit(s[i]))
            ++i, ++digits;
    }
    if (digits == 0)
        return std::nullopt;
    if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-'))
            ++i;
        if (i >= s.size() || !isDigit(s[i]))
            return std::nullopt;
        while (i < s.size() && isDigit(s[i]))
            ++i;
    }
    if (i != s.size())
        return std::nullopt;
    const char* first = s.data() + (s.front() == '+' ? numberStart : 0);
    double value = 0;
    const auto [end, error] = std::from_chars(first, s.data() + s.size(), value);
    if (error != std::errc() || end != s.data() + s.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

bool equalsIgnoringCase(std::string_view text, std::string_view lower) noexcept
{
    if (text.size() != lower.size())
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != lower[i])
            return false;
    }
    return true;
}

// Length of the well-formed UTF-8 sequence at `p` (Unicode table 3-7), 0 when it is not one.
std::size_t utf8SequenceAt(const unsigned char* p, const unsigned char* end) noexcept
{
    const unsigned char c = p[0];
    const std::size_t left = static_cast<std::size_t>(end - p);
    const auto cont = [&](std::size_t i, unsigned char low = 0x80, unsigned char high = 0xbf) {
        return i < left && p[i] >= low && p[i] <= high;
    };
    if (c >= 0xc2 && c <= 0xdf)
        return cont(1) ? 2 : 0;
    if (c == 0xe0)
        return cont(1, 0xa0) && cont(2) ? 3 : 0;
    if ((c >= 0xe1 && c <= 0xec) || c == 0xee || c == 0xef)
        return cont(1) && cont(2) ? 3 : 0;
    if (c == 0xed)
        return cont(1, 0x80, 0x9f) && cont(2) ? 3 : 0;
    if (c == 0xf0)
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (c >= 0xf1 && c <= 0xf3)
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (c == 0xf4)
        return cont(1, 0x80, 0x8f) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

// Whether the eight bytes of `word` are all printable ASCII other than '"' and '\\', which a quoted
// text keeps as they are. Each test marks the high bit of a byte that is below a bound.
bool plainWord(std::uint64_t word) noexcept
{
    constexpr std::uint64_t ones = 0x0101010101010101ULL;
    constexpr std::uint64_t highs = 0x8080808080808080ULL;
    const auto below = [&](std::uint64_t w, unsigned char bound) { return (w - ones * bound) & ~w & highs; };
    const std::uint64_t quote = word ^ (ones * '"');
    const std::uint64_t backslash = word ^ (ones * '\\');
    return ((word & highs) | below(word, 0x20) | below(quote, 1) | below(backslash, 1)) == 0;
}

bool plainEight(const unsigned char* p) noexcept
{
    std::uint64_t word;
    std::memcpy(&word, p, sizeof word);
    return plainWord(word);
}

// The end of the plain bytes at the start of [begin, end), found eight at a time: `end` when the
// text is plain all through, else the start of the first eight bytes that are not all plain.
const unsigned char* plainUntil(const unsigned char* const begin, const unsigned char* const end) noexcept
{
    const unsigned char* p = begin;
    while (end - p >= 8) {
        if (!plainEight(p))
            return p;
        p += 8;
    }
    if (p == end)
        return end;
    // The last few bytes: the eight that end the text when it has them (those before are known to
    // be plain), else the few in a word completed with plain ones, put together in a register (a
    // word stored byte by byte and read whole waits on the stores).
    if (end - begin >= 8)
        return plainEight(end - 8) ? end : p;
    std::uint64_t word = 0x0101010101010101ULL * 'a';
    for (int i = 0; p + i < end; ++i)
        word = (word & ~(std::uint64_t{0xff} << (8 * i))) | (std::uint64_t{p[i]} << (8 * i));
    return plainWord(word) ? end : p;
}

void appendQuoted(std::string& out, std::string_view text)
{
    static constexpr char hex[] = "0123456789abcdef";
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const auto* const end = p + text.size();
    const auto* run = p; // start of bytes copied unchanged
    p = plainUntil(p, end);
    if (p == end) {
        // Most texts (every key, most values): copied as they are, in one step.
        const std::size_t at = out.size();
        out.resize(at + text.size() + 2);
        char* to = out.data() + at;
        *to = '"';
        std::memcpy(to + 1, text.data(), text.size());
        to[text.size() + 1] = '"';
        return;
    }
    out += '"';
    const auto flush = [&] { out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run)); };
    // Plain bytes are passed eight at a time; after eight that are not all plain, those are taken
    // one by one, so a text of other letters pays one test per eight bytes.
    const unsigned char* oneByOneUntil = p + 8;
    while (p < end) {
        if (p >= oneByOneUntil) {
            while (end - p >= 8 && plainEight(p))
                p += 8;
            oneByOneUntil = p + 8;
            if (p >= end)
                break;
        }
        const unsigned char c = *p;
        if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
            ++p;
            continue;
        }
        if (c >= 0x80) {
            if (const std::size_t n = utf8SequenceAt(p, end)) {
                p += n;
                continue;
            }
            flush();
            out += "\xef\xbf\xbd";
            run = ++p;
            continue;
        }
        flush();
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 0xf];
        }
        run = ++p;
    }
    flush();
    out += '"';
}

} // namespace

const Json* find(const Json& object, std::string_view key) noexcept
{
    const auto* members = object.get_ptr<const Json::object_t*>();
    if (!members)
        return nullptr;
    for (const auto& [name, value] : *members)
        if (name == key)
            return &value;
    return nullptr;
}

namespace {

template <typename Find>
const Json* firstOf(std::initializer_list<std::string_view> keys, const Find& find) noexcept
{
    const Json* nullMember = nullptr;
    for (const std::string_view key : keys) {
        const Json* value = find(key);
        if (!value)
            continue;
        if (!value->is_null())
            return value;
        if (!nullMember)
            nullMember = value;
    }
    return nullMember;
}

// One of 256 marks for a key, from its length and its first and last letters.
unsigned markOf(std::string_view key) noexcept
{
    const unsigned first = key.empty() ? 0 : static_cast<unsigned char>(key.front());
    const unsigned last = key.empty() ? 0 : static_cast<unsigned char>(key.back());
    return (static_cast<unsigned>(key.size()) * 131u + first * 31u + last * 7u) & 255u;
}

} // namespace

const Json* findFirst(const Json& object, std::initializer_list<std::string_view> keys) noexcept
{
    return firstOf(keys, [&](std::string_view key) { return find(object, key); });
}

Members::Members(const Json& object) noexcept
    : members(object.get_ptr<const Json::object_t*>())
{
    if (!members)
        return;
    for (const auto& member : *members) {
        const unsigned mark = markOf(member.first);
        noted[mark >> 6] |= std::uint64_t(1) << (mark & 63);
    }
}

const Json* Members::find(std::string_view key) const noexcept
{
    if (!members)
        return nullptr;
    const unsigned mark = markOf(key);
    if (!(noted[mark >> 6] & (std::uint64_t(1) << (mark & 63))))
        return nullptr;
    // An object's keys differ, so the one member of the key is the one find() gives.
    const std::size_t size = members->size();
    std::size_t at = next < size ? next : 0;
    for (std::size_t walked = 0; walked < size; ++walked) {
        const auto& member = *(members->begin() + std::ptrdiff_t(at));
        if (++at == size)
            at = 0;
        if (member.first == key) {
            next = at;
            return &member.second;
        }
    }
    return nullptr;
}

const Json* Members::findFirst(std::initializer_list<std::string_view> keys) const noexcept
{
    return firstOf(keys, [this](std::string_view key) { return find(key); });
}

const Json* findCamelOrSnake(const Json& object, std::string_view camelKey) noexcept
{
    // Keys are short; spell the snake_case form on the stack.
    char buffer[128];
    std::size_t length = 0;
    for (const char c : camelKey) {
        if (length + 2 > sizeof buffer)
            return findFirst(object, {camelKey}); // no key of the service is this long
        if (c >= 'A' && c <= 'Z') {
            buffer[length++] = '_';
            buffer[length++] = static_cast<char>(c - 'A' + 'a');
        } else {
            buffer[length++] = c;
        }
    }
    const std::string_view snake(buffer, length);
    if (snake == camelKey)
        return find(object, camelKey);
    return findFirst(object, {camelKey, snake});
}

std::string snakeCase(std::string_view camelKey)
{
    std::string out;
    out.reserve(camelKey.size() + 4);
    for (const char c : camelKey) {
        if (c >= 'A' && c <= 'Z') {
            out += '_';
            out += static_cast<char>(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

Kind kind(const Json* value) noexcept
{
    if (!value)
        return Kind::Absent;
    switch (value->type()) {
    case Json::value_t::null: return Kind::Null;
    case Json::value_t::boolean: return Kind::Boolean;
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned: return Kind::Integer;
    case Json::value_t::number_float: return Kind::Real;
    case Json::value_t::string: return Kind::Text;
    case Json::value_t::array: return Kind::Array;
    case Json::value_t::object: return Kind::Object;
    default: return Kind::Null; // binary and discarded values never come from a text
    }
}

std::string text(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::string: return value.get_ref<const std::string&>();
    case Json::value_t::number_integer: return numberText(value.get<std::int64_t>());
    case Json::value_t::number_unsigned: return numberText(value.get<std::uint64_t>());
    case Json::value_t::number_float: return numberText(value.get<double>());
    case Json::value_t::boolean: return value.get<bool>() ? "true" : "false";
    case Json::value_t::null: return {};
    default: return compact(value);
    }
}

std::optional<std::string> text(const Json* value)
{
    if (!hasValue(value))
        return std::nullopt;
    return text(*value);
}

QString qtext(const Json& value)
{
    if (const auto* s = value.get_ptr<const std::string*>())
        return QString::fromUtf8(s->data(), static_cast<qsizetype>(s->size()));
    const std::string t = text(value);
    return QString::fromUtf8(t.data(), static_cast<qsizetype>(t.size()));
}

std::optional<QString> qtext(const Json* value)
{
    if (!hasValue(value))
        return std::nullopt;
    return qtext(*value);
}

std::optional<std::int64_t> parseInt(std::string_view text, Commas commas) noexcept
{
    return readText(text, commas, readInt);
}

std::optional<double> parseDouble(std::string_view text, Commas commas) noexcept
{
    return readText(text, commas, readDouble);
}

std::optional<double> parseDouble(const QString& text)
{
    // Down to ASCII first: digits of either Arabic-Indic set, the Arabic separators, and without
    // the marks a number copied from right-to-left text carries.
    std::string ascii;
    ascii.reserve(std::size_t(text.size()));
    for (const QChar c : text.trimmed()) {
        const char16_t u = c.unicode();
        if (u >= 0x0660 && u <= 0x0669)
            ascii += char('0' + (u - 0x0660));
        else if (u >= 0x06F0 && u <= 0x06F9)
            ascii += char('0' + (u - 0x06F0));
        else if (u == 0x066B)
            ascii += '.';
        else if (u == 0x066C)
            ascii += ',';
        else if (u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E) || (u >= 0x2066 && u <= 0x2069))
            continue;
        else if (c.isSpace())
            ascii += ' ';
        else if (u < 0x80)
            ascii += char(u);
        else
            return std::nullopt;
    }
    const std::string_view whole = trimmed(ascii);
    const std::size_t firstComma = whole.find(',');
    if (firstComma == std::string_view::npos)
        return readDouble(whole);
    // The whole part: an optional sign, then digits and commas up to the point or the exponent.
    std::size_t start = whole.front() == '+' || whole.front() == '-' ? 1 : 0;
    std::size_t end = start;
    while (end < whole.size() && (isDigit(whole[end]) || whole[end] == ','))
        ++end;
    const std::string_view part = whole.substr(start, end - start);
    // Groups of three after a first group of one to three digits.
    bool grouped = true;
    std::size_t groupStart = 0;
    for (std::size_t i = 0; i <= part.size(); ++i) {
        if (i < part.size() && part[i] != ',')
            continue;
        const std::size_t length = i - groupStart;
        grouped = grouped && (groupStart == 0 ? length >= 1 && length <= 3 : length == 3);
        groupStart = i + 1;
    }
    std::string plain(whole.substr(0, start));
    if (grouped) {
        for (const char c : part)
            if (c != ',')
                plain += c;
    } else if (whole.find(',', firstComma + 1) == std::string_view::npos && whole.find('.') == std::string_view::npos) {
        plain += part;
        plain[firstComma] = '.';
    } else {
        return std::nullopt;
    }
    plain += whole.substr(end);
    return readDouble(plain);
}

std::optional<std::int64_t> toInt(const Json& value, Commas commas) noexcept
{
    switch (value.type()) {
    case Json::value_t::number_integer: return value.get<std::int64_t>();
    case Json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        if (u > static_cast<std::uint64_t>(INT64_MAX))
            return std::nullopt;
        return static_cast<std::int64_t>(u);
    }
    case Json::value_t::number_float: {
        const double d = std::trunc(value.get<double>());
        // [-2^63, 2^63): the doubles that fit; NaN fails both comparisons.
        if (!(d >= -9223372036854775808.0 && d < 9223372036854775808.0))
            return std::nullopt;
        return static_cast<std::int64_t>(d);
    }
    case Json::value_t::string: return parseInt(value.get_ref<const std::string&>(), commas);
    default: return std::nullopt;
    }
}

std::optional<std::int64_t> toInt(const Json* value, Commas commas) noexcept
{
    return value ? toInt(*value, commas) : std::nullopt;
}

std::optional<double> toDouble(const Json& value, Commas commas) noexcept
{
    if (value.is_number())
        return value.get<double>();
    if (const auto* s = value.get_ptr<const std::string*>())
        return parseDouble(*s, commas);
    return std::nullopt;
}

std::optional<double> toDouble(const Json* value, Commas commas) noexcept
{
    return value ? toDouble(*value, commas) : std::nullopt;
}

std::optional<bool> toBool(const Json& value) noexcept
{
    if (value.is_boolean())
        return value.get<bool>();
    if (value.is_number())
        return value.get<double>() != 0;
    if (const auto* s = value.get_ptr<const std::string*>()) {
        const std::string_view t = trimmed(*s);
        if (t == "1" || equalsIgnoringCase(t, "true"))
            return true;
        if (t.empty() || t == "0" || equalsIgnoringCase(t, "false"))
            return false;
    }
    return std::nullopt;
}

std::optional<bool> toBool(const Json* value) noexcept
{
    return value ? toBool(*value) : std::nullopt;
}

namespace {

std::optional<Json> parseWhole(std::string_view text)
{
    Json value = Json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
    if (value.is_discarded())
        return std::nullopt;
    return value;
}

// From this size on a text is read in slices: a long list's answer (a few MB) takes the reader a
// quarter of a second alone.
constexpr std::size_t kSlicedBytes = 256 * 1024;
constexpr std::size_t kSlicedElements = 256;
constexpr std::size_t kNone = std::string_view::npos;

bool blank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::size_t skipBlanks(std::string_view t, std::size_t i) noexcept
{
    while (i < t.size() && blank(t[i]))
        ++i;
    return i;
}

// Past the string that opens at `i`; kNone when it does not close.
std::size_t afterString(std::string_view t, std::size_t i) noexcept
{
    for (++i; i < t.size(); ++i) {
        if (t[i] == '\\')
            ++i;
        else if (t[i] == '"')
            return i + 1;
    }
    return kNone;
}

// Past the value that starts at `i` (where a comma or a closing bracket at its own depth ends it);
// kNone when the text ends first. It only finds where values end: whether they are JSON is the
// reader's to judge.
std::size_t afterValue(std::string_view t, std::size_t i) noexcept
{
    int depth = 0;
    while (i < t.size()) {
        const char c = t[i];
        if (c == '"') {
            i = afterString(t, i);
            if (i == kNone)
                return kNone;
            continue;
        }
        if (c == '[' || c == '{') {
            ++depth;
        } else if (c == ']' || c == '}') {
            if (depth == 0)
                return i;
            --depth;
        } else if (c == ',' && depth == 0) {
            return i;
        }
        ++i;
    }
    return depth == 0 ? i : kNone;
}

// A long array of the text, read apart from the rest: where its elements lie, between its brackets.
struct LongArray {
    std::string key; // its member's name; empty for the whole text
    std::size_t open = 0, close = 0;
    std::vector<std::pair<std::size_t, std::size_t>> elements;
};

// The elements of the array whose "[" is at `open`; false when it is short or does not end.
bool splitArray(std::string_view t, std::size_t open, LongArray& array)
{
    array.open = open;
    std::size_t i = skipBlanks(t, open + 1);
    if (i < t.size() && t[i] == ']')
        return false;
    while (i < t.size()) {
        const std::size_t end = afterValue(t, i);
        if (end == kNone || end >= t.size())
            return false;
        array.elements.emplace_back(i, end);
        if (t[end] == ']') {
            array.close = end;
            return array.elements.size() >= kSlicedElements;
        }
        if (t[end] != ',')
            return false;
        i = end + 1;
    }
    return false;
}

// The long arrays of a text: the whole, or the members of the object it is. None: it is read whole.
std::vector<LongArray> longArrays(std::string_view t)
{
    std::vector<LongArray> found;
    std::size_t i = skipBlanks(t, 0);
    if (i >= t.size())
        return found;
    if (t[i] == '[') {
        LongArray array;
        if (splitArray(t, i, array))
            found.push_back(std::move(array));
        return found;
    }
    if (t[i] != '{')
        return found;
    std::vector<std::string_view> keys;
    i = skipBlanks(t, i + 1);
    while (i < t.size() && t[i] == '"') {
        const std::size_t keyEnd = afterString(t, i);
        if (keyEnd == kNone)
            return {};
        const std::string_view key = t.substr(i + 1, keyEnd - i - 2);
        // A name with escapes, or one given twice, is left to the reader with the whole text.
        if (key.find('\\') != std::string_view::npos ||
            std::find(keys.begin(), keys.end(), key) != keys.end())
            return {};
        keys.push_back(key);
        i = skipBlanks(t, keyEnd);
        if (i >= t.size() || t[i] != ':')
            return {};
        i = skipBlanks(t, i + 1);
        if (i < t.size() && t[i] == '[') {
            LongArray array;
            if (splitArray(t, i, array)) {
                array.key = std::string(key);
                i = array.close + 1;
                found.push_back(std::move(array));
            } else {
                i = afterValue(t, i);
            }
        } else {
            i = afterValue(t, i);
        }
        if (i == kNone)
            return {};
        i = skipBlanks(t, i);
        if (i >= t.size() || t[i] != ',')
            break;
        i = skipBlanks(t, i + 1);
    }
    return found;
}

// The text with its long arrays read in slices at once. The pieces put together are the text, so
// it reads as JSON exactly when the rest (its long arrays emptied) and every element do.
std::optional<Json> parseSliced(std::string_view t, std::vector<LongArray> arrays)
{
    std::string rest;
    rest.reserve(t.size() / 16);
    std::size_t from = 0;
    for (const LongArray& array : arrays) {
        rest.append(t.substr(from, array.open + 1 - from));
        from = array.close;
    }
    rest.append(t.substr(from));

    struct Piece {
        std::size_t array, element;
    };
    std::vector<Piece> pieces;
    std::vector<Json::array_t> read(arrays.size());
    for (std::size_t a = 0; a < arrays.size(); ++a) {
        read[a].resize(arrays[a].elements.size());
        for (std::size_t e = 0; e < arrays[a].elements.size(); ++e)
            pieces.push_back({a, e});
    }
    std::atomic<bool> failed{false};
    runInSlices(pieces.size(), 128, [&](std::size_t begin, std::size_t end) {
        for (std::size_t p = begin; p < end && !failed.load(std::memory_order_relaxed); ++p) {
            const auto [from, to] = arrays[pieces[p].array].elements[pieces[p].element];
            Json value = Json::parse(t.begin() + from, t.begin() + to, nullptr, /*allow_exceptions=*/false);
            if (value.is_discarded())
                failed = true;
            else
                read[pieces[p].array][pieces[p].element] = std::move(value);
        }
    });
    std::optional<Json> whole = parseWhole(rest);
    if (failed || !whole)
        return std::nullopt;
    for (std::size_t a = 0; a < arrays.size(); ++a) {
        Json* target = &*whole;
        if (!arrays[a].key.empty()) {
            const auto member = whole->find(arrays[a].key);
            if (member == whole->end())
                return parseWhole(t);
            target = &*member;
        }
        auto* elements = target->get_ptr<Json::array_t*>();
        if (!elements)
            return parseWhole(t);
        *elements = std::move(read[a]);
    }
    return whole;
}

} // namespace

std::optional<Json> parse(std::string_view text)
{
    if (text.size() >= kSlicedBytes)
        if (std::vector<LongArray> arrays = longArrays(text); !arrays.empty())
            return parseSliced(text, std::move(arrays));
    return parseWhole(text);
}

std::optional<Json> parse(const QByteArray& text)
{
    return parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
}

void appendCompact(std::string& out, const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null: out += "null"; return;
    case Json::value_t::boolean: out += value.get<bool>() ? "true" : "false"; return;
    case Json::value_t::number_integer: appendNumberText(out, value.get<std::int64_t>()); return;
    case Json::value_t::number_unsigned: appendNumberText(out, value.get<std::uint64_t>()); return;
    case Json::value_t::number_float: {
        const double d = value.get<double>();
        if (std::isfinite(d))
            appendNumberText(out, d);
        else
            out += "null";
        return;
    }
    case Json::value_t::string: appendQuoted(out, value.get_ref<const std::string&>()); return;
    case Json::value_t::array: {
        out += '[';
        bool first = true;
        for (const Json& element : value.get_ref<const Json::array_t&>()) {
            if (!first)
                out += ',';
            first = false;
            appendCompact(out, element);
        }
        out += ']';
        return;
    }
    case Json::value_t::object: {
        out += '{';
        bool first = true;
        for (const auto& [name, member] : value.get_ref<const Json::object_t&>()) {
            if (!first)
                out += ',';
            first = false;
            appendQuoted(out, name);
            out += ':';
            appendCompact(out, member);
        }
        out += '}';
        return;
    }
    default: out += value.dump(); return; // binary values never come from a text
    }
}

std::string compact(const Json& value)
{
    std::string out;
    appendCompact(out, value);
    return out;
}

QByteArray compactBytes(const Json& value)
{
    const std::string out = compact(value);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

QVariant toVariant(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null: return QVariant::fromValue(nullptr);
    case Json::value_t::boolean: return value.get<bool>();
    case Json::value_t::number_integer: return QVariant::fromValue(static_cast<qlonglong>(value.get<std::int64_t>()));
    case Json::value_t::number_unsigned: {
        const auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(INT64_MAX))
            return QVariant::fromValue(static_cast<qlonglong>(u));
        return QVariant::fromValue(static_cast<qulonglong>(u));
    }
    case Json::value_t::number_float: return value.get<double>();
    case Json::value_t::string: return qtext(value);
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const Json& element : value)
            list.append(toVariant(element));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (const auto& [name, member] : value.get_ref<const Json::object_t&>())
            map.insert(QString::fromStdString(name), toVariant(member));
        return map;
    }
    default: return {};
    }
}

Json fromVariant(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::Nullptr: return nullptr;
    case QMetaType::Bool: return value.toBool();
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::SChar: return static_cast<std::int64_t>(value.toLongLong());
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UChar: return static_cast<std::uint64_t>(value.toULongLong());
    case QMetaType::Double:
    case QMetaType::Float: return value.toDouble();
    case QMetaType::QString: return value.toString().toStdString();
    case QMetaType::QByteArray: return value.toByteArray().toStdString();
    case QMetaType::QStringList:
    case QMetaType::QVariantList: {
        Json array = Json::array();
        for (const QVariant& element : value.toList())
            array.push_back(fromVariant(element));
        return array;
    }
    case QMetaType::QVariantMap: {
        Json object = Json::object();
        const QVariantMap map = value.toMap();
        for (auto it = map.cbegin(); it != map.cend(); ++it)
            object[it.key().toStdString()] = fromVariant(it.value());
        return object;
    }
    case QMetaType::QVariantHash: {
        Json object = Json::object();
        const QVariantHash hash = value.toHash();
        for (auto it = hash.cbegin(); it != hash.cend(); ++it)
            object[it.key().toStdString()] = fromVariant(it.value());
        return object;
    }
    default:
        if (value.canConvert<QString>())
            return value.toString().toStdString();
        return nullptr;
    }
}

ObjectBuilder& ObjectBuilder::add(std::string_view key, Json value)
{
    Q_ASSERT(std::none_of(object.begin(), object.end(), [&](const auto& member) { return member.first == key; }));
    object.emplace_back(std::string(key), std::move(value));
    return *this;
}

} // namespace pelvora::json

/*
 * Turns raw text into percent-encoded ASCII and hands it to QUrl or QUrlQuery already encoded.
 * Segments, paths and form queries share appendEncoded and differ only in how a space is written.
 * join and withQuery change a copy, so the caller's URL stays as it was.
 */
#include "app/base/url.h"

#include <stdexcept>

namespace pelvora::url {

namespace {

bool unreserved(char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'
           || c == '_' || c == '~';
}

// Appends the percent-encoded UTF-8 of `raw`; with `spaceAsPlus` a space is written "+".
void appendEncoded(QString& out, QStringView raw, bool spaceAsPlus)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = raw.toUtf8();
    // Worst case: each UTF-8 byte becomes three characters.
    out.reserve(out.size() + utf8.size() * 3);
    for (const char c : utf8) {
        if (unreserved(c)) {
            out += QLatin1Char(c);
        } else if (c == ' ' && spaceAsPlus) {
            out += QLatin1Char('+');
        } else {
            // char may be signed, and a negative value would index before the start of hex. "é" is
            // the bytes C3 A9 and gives "%C3%A9".
            const auto byte = static_cast<unsigned char>(c);
            out += QLatin1Char('%');
            out += QLatin1Char(hex[byte >> 4]);
            out += QLatin1Char(hex[byte & 0xf]);
        }
    }
}

QString formEncoded(QStringView raw)
{
    QString out = QLatin1String(""); // empty but not null: "k=" rather than "k"
    appendEncoded(out, raw, true);
    return out;
}

} // namespace

QString segment(QStringView raw)
{
    if (raw == u"." || raw == u"..")
        throw std::invalid_argument("a path segment cannot be \".\" or \"..\"");
    QString out = QLatin1String("");
    appendEncoded(out, raw, false);
    return out;
}

QString path(std::initializer_list<QStringView> segments)
{
    // An empty list gives an empty text, and an empty segment still gets its slash: {u"a", u""}
    // gives "a/".
    QString out = QLatin1String("");
    bool first = true;
    for (const QStringView raw : segments) {
        if (!first)
            out += QLatin1Char('/');
        first = false;
        if (raw == u"." || raw == u"..")
            throw std::invalid_argument("a path segment cannot be \".\" or \"..\"");
        appendEncoded(out, raw, false);
    }
    return out;
}

QUrl join(const QUrl& base, QStringView encodedPath)
{
    // Read in encoded form so that escapes already in the base survive. A base path "/api" becomes
    // "/api/" before "cards/1" is added.
    QString full = base.path(QUrl::FullyEncoded);
    if (!full.endsWith(QLatin1Char('/')))
        full += QLatin1Char('/');
    if (encodedPath.startsWith(QLatin1Char('/')))
        encodedPath = encodedPath.mid(1);
    full += encodedPath;
    QUrl url = base;
    url.setPath(full, QUrl::TolerantMode); // keeps %2F and %3F as they are
    return url;
}

QUrlQuery formQuery(const Query& items)
{
    QUrlQuery query;
    for (const QueryItem& item : items)
        query.addQueryItem(formEncoded(item.key), item.value ? formEncoded(*item.value) : QString());
    return query;
}

QUrlQuery formQuery(const Json& object)
{
    QUrlQuery query;
    const auto* members = object.get_ptr<const Json::object_t*>();
    // Any JSON value but an object, null and arrays included, gives an empty query rather than an
    // error.
    if (!members)
        return query;
    for (const auto& [name, value] : *members) {
        const QString key = formEncoded(QString::fromStdString(name));
        query.addQueryItem(key, value.is_null() ? QString() : formEncoded(json::qtext(value)));
    }
    return query;
}

QUrl withQuery(QUrl url, const Query& items)
{
    url.setQuery(formQuery(items));
    return url;
}

QUrl withQuery(QUrl url, const Json& object)
{
    url.setQuery(formQuery(object));
    return url;
}

} // namespace pelvora::url

/*
 * Picks a charset from a content type and applies it to a body. Both public functions read the
 * content type through parseContentType, so a change there affects the decoding and the shortcut
 * alike: decodeResponseText produces the text or throws, and isPlainUtf8Text tells when the raw
 * bytes can stand in for it.
 */
#include "app/api/response_text.h"

#include <QStringDecoder>
#include <QStringList>

#include <optional>

namespace pelvora {
namespace {

struct MediaType {
    QString mimeType;
    std::optional<QString> charset;
};

MediaType parseContentType(const QString& contentType)
{
    MediaType parsed;
    const QStringList parts = contentType.split(QLatin1Char(';'));
    parsed.mimeType = parts.value(0).trimmed().toLower();
    // Skips the media type at index 0 and stops at the first charset. From text/html;
    // Charset="utf-8" come "text/html" and utf-8 without its quotes.
    for (qsizetype i = 1; i < parts.size(); ++i) {
        const QString parameter = parts[i].trimmed();
        const qsizetype equals = parameter.indexOf(QLatin1Char('='));
        if (equals < 0 || parameter.left(equals).trimmed().compare(QLatin1String("charset"), Qt::CaseInsensitive) != 0)
            continue;
        QString value = parameter.mid(equals + 1).trimmed();
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        parsed.charset = value;
        break;
    }
    return parsed;
}

QString decodeStrict(QStringDecoder& decoder, const QByteArray& body, const QString& charsetName)
{
    QString text = decoder.decode(body);
    if (decoder.hasError())
        throw ResponseDecodingError(
            QStringLiteral("FormatException: the response body is not valid %1").arg(charsetName).toStdString());
    return text;
}

} // namespace

QString decodeResponseText(const QString& contentType, const QByteArray& body)
{
    const MediaType media = parseContentType(contentType);
    if (media.charset) {
        // Stateless makes a sequence cut off at the end an error instead of a wait for more input.
        // An unknown charset name gives an invalid decoder and falls through to ISO-8859-1, even
        // for JSON.
        QStringDecoder named(media.charset->toLatin1().constData(), QStringDecoder::Flag::Stateless);
        if (named.isValid())
            return decodeStrict(named, body, *media.charset);
    } else if (media.mimeType == QLatin1String("application/json")) {
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        return decodeStrict(utf8, body, QStringLiteral("UTF-8"));
    }
    return QString::fromLatin1(body);
}

bool isPlainUtf8Text(const QString& contentType, const QByteArray& body)
{
    const MediaType media = parseContentType(contentType);
    if (media.charset) {
        if (QStringConverter::encodingForName(media.charset->toLatin1().constData()) != QStringConverter::Utf8)
            return false;
    } else if (media.mimeType != QLatin1String("application/json")) {
        return false;
    }
    // Decoding drops a leading byte order mark, so a body that opens with one differs from its
    // decoded text.
    return !body.startsWith("\xEF\xBB\xBF") && QByteArrayView(body).isValidUtf8();
}

} // namespace pelvora

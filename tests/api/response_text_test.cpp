/*
 * Fixes how a response body turns into text by its content type, and when its bytes may be used
 * without decoding. The two functions must agree: wherever isPlainUtf8Text says yes, decoding the
 * body and encoding it as UTF-8 again has to give the same bytes. The table at the end checks both
 * on the same rows.
 */
#include "app/api/response_text.h"

#include <gtest/gtest.h>

namespace pelvora {
namespace {

TEST(ResponseText, DecodesByTheCharsetOfTheContentType)
{
    const QString arabic = QStringLiteral("مرحبا");
    // "مرحبا" in Windows-1256.
    const QByteArray cp1256("\xE3\xD1\xCD\xC8\xC7");
    EXPECT_EQ(decodeResponseText(QStringLiteral("application/json; charset=windows-1256"), cp1256), arabic);
    // The parameter name and the charset match in any case, and the quotes are not part of the
    // name.
    EXPECT_EQ(decodeResponseText(QStringLiteral("text/plain; Charset=\"UTF-8\""), arabic.toUtf8()), arabic);
    EXPECT_EQ(decodeResponseText(QStringLiteral("application/json"), arabic.toUtf8()), arabic);
    // Without a charset only JSON is read as UTF-8; everything else is ISO-8859-1.
    EXPECT_EQ(decodeResponseText(QStringLiteral("text/html"), QByteArray("caf\xE9")), QStringLiteral("café"));
    // With no content type, the two bytes that spell one letter in UTF-8 become two ISO-8859-1
    // characters.
    EXPECT_EQ(decodeResponseText(QString(), QByteArray("\xC3\xA9")), QStringLiteral("Ã©"));
    // An unknown charset falls back to ISO-8859-1 too.
    EXPECT_EQ(decodeResponseText(QStringLiteral("text/plain; charset=no-such-set"), QByteArray("\xE9")),
              QStringLiteral("é"));
}

TEST(ResponseText, MalformedUtf8Throws)
{
    // C3 opens a two-byte sequence, but 28 cannot continue it. Decoding throws here instead of
    // putting in a replacement character.
    EXPECT_THROW(decodeResponseText(QStringLiteral("application/json"), QByteArray("{\"a\":\"\xC3\x28\"}")),
                 ResponseDecodingError);
    EXPECT_THROW(decodeResponseText(QStringLiteral("text/plain; charset=utf-8"), QByteArray("\xFF")),
                 ResponseDecodingError);
}

// Only a body whose bytes are the very text decoding gives is read as it is.
TEST(ResponseText, PlainUtf8IsTheBodyDecodingLeavesAsItIs)
{
    const QByteArray arabic = QStringLiteral("{\"a\":\"مرحبا\"}").toUtf8();
    // A pure ASCII body under another charset is still not plain, since the declared charset
    // decides. A leading byte order mark or malformed UTF-8 also rules a body out, even for JSON.
    const struct {
        const char* contentType;
        QByteArray body;
        bool plain;
    } cases[] = {
        {"application/json", arabic, true},
        {"application/json; charset=UTF-8", arabic, true},
        {"text/html; charset=\"utf8\"", "<p>", true},
        {"application/json", "", true},
        {"application/json; charset=windows-1256", "{}", false},
        {"text/html", "<p>", false},
        {"", "{}", false},
        {"application/json", "\xEF\xBB\xBF{}", false},
        {"application/json", "{\"a\":\"\xC3\x28\"}", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.contentType);
        EXPECT_EQ(isPlainUtf8Text(QString::fromLatin1(c.contentType), c.body), c.plain) << c.body.toStdString();
        // Only rows marked plain are decoded; the malformed row would throw.
        if (c.plain) {
            EXPECT_EQ(decodeResponseText(QString::fromLatin1(c.contentType), c.body).toUtf8(), c.body);
        }
    }
}

} // namespace
} // namespace pelvora

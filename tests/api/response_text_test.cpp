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
    EXPECT_EQ(decodeResponseText(QStringLiteral("text/plain; Charset=\"UTF-8\""), arabic.toUtf8()), arabic);
    EXPECT_EQ(decodeResponseText(QStringLiteral("application/json"), arabic.toUtf8()), arabic);
    // Without a charset only JSON is read as UTF-8; everything else is ISO-8859-1.
    EXPECT_EQ(decodeResponseText(QStringLiteral("text/html"), QByteArray("caf\xE9")), QStringLiteral("café"));
    EXPECT_EQ(decodeResponseText(QString(), QByteArray("\xC3\xA9")), QStringLiteral("Ã©"));
    // An unknown charset falls back to ISO-8859-1 too.
    EXPECT_EQ(decodeResponseText(QStringLiteral("text/plain; charset=no-such-set"), QByteArray("\xE9")),
              QStringLiteral("é"));
}

TEST(ResponseText, MalformedUtf8Throws)
{
    EXPECT_THROW(decodeResponseText(QStringLiteral("application/json"), QByteArray("{\"a\":\"\xC3\x28\"}")),
                 ResponseDecodingError);
    EXPECT_THROW(decodeResponseText(QStringLiteral("text/plain; charset=utf-8"), QByteArray("\xFF")),
                 ResponseDecodingError);
}

} // namespace
} // namespace pelvora

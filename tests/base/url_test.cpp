/*
 * Checks how URLs are put together from raw text: single path segments, whole paths joined to a
 * base, and form-encoded queries. Fixed tables give the expected bytes, and a random round trip
 * decodes the query the way a form reader does. The common rule is that data must not turn into
 * structure: a slash in an id or an ampersand in a value stays part of that id or value.
 */
#include "app/base/url.h"

#include <gtest/gtest.h>

#include <random>

namespace url = pelvora::url;
using pelvora::Json;

namespace {

// What the service does with a form query: "+" is a space, then percent-decoding.
QString formDecoded(const QString& encoded)
{
    // An encoded query holds ASCII characters alone, so nothing is lost in Latin-1.
    QByteArray bytes = encoded.toLatin1();
    // The plus signs go first. After percent-decoding, a real plus that came from "%2B" could no
    // longer be told from an encoded space.
    bytes.replace('+', ' ');
    return QString::fromUtf8(QByteArray::fromPercentEncoding(bytes));
}

} // namespace

// Input is always taken as raw text: "%41" becomes "%2541" and is not mistaken for an escaped "A".
// Letters outside ASCII are escaped byte by byte in UTF-8.
TEST(Url, EverySegmentStaysOneSegment)
{
    const struct {
        QString raw;
        const char* encoded;
    } cases[] = {
        {"a/b?c", "a%2Fb%3Fc"},
        {"a b+c", "a%20b%2Bc"},
        {"#frag&x=1;y", "%23frag%26x%3D1%3By"},
        {"%41", "%2541"},
        {"AZaz09-._~", "AZaz09-._~"},
        {"...", "..."},
        {"é", "%C3%A9"},
        {"بطاقة", "%D8%A8%D8%B7%D8%A7%D9%82%D8%A9"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(url::segment(c.raw), QLatin1String(c.encoded)) << c.encoded;
    // Dot segments cannot be protected by escaping, because URL resolution would still walk up or
    // drop them, so they are refused. Three dots have no such meaning and pass in the table above.
    EXPECT_THROW(url::segment(u".."), std::invalid_argument);
    EXPECT_THROW(url::segment(u"."), std::invalid_argument);
    EXPECT_THROW(url::path({u"cards", u"..", u"redeem"}), std::invalid_argument);
}

TEST(Url, JoinsBaseAndEncodedPathKeepingEscapes)
{
    const QString id = QStringLiteral("a/b?c#d");
    const QString path = url::path({u"cards", id, u"redeem"});
    EXPECT_EQ(path, QStringLiteral("cards/a%2Fb%3Fc%23d/redeem"));

    // One slash stands between base and path, whether the base ends with one, the path starts with
    // one, or neither does.
    const struct {
        const char* base;
        QString path;
        const char* expected;
    } cases[] = {
        {"https://api.example.com/api", path, "https://api.example.com/api/cards/a%2Fb%3Fc%23d/redeem"},
        {"https://api.example.com/api/", path, "https://api.example.com/api/cards/a%2Fb%3Fc%23d/redeem"},
        {"https://api.example.com/api", "health", "https://api.example.com/api/health"},
        {"https://api.example.com/api", "/health", "https://api.example.com/api/health"},
        {"http://127.0.0.1:8080", "app/auth-settings", "http://127.0.0.1:8080/app/auth-settings"},
    };
    for (const auto& c : cases) {
        const QUrl joined = url::join(QUrl(c.base), c.path);
        EXPECT_TRUE(joined.isValid());
        EXPECT_EQ(joined.toEncoded(), QByteArray(c.expected));
    }
    // The escaped id reads back as one segment with its characters.
    const QUrl joined = url::join(QUrl("https://h/api"), path);
    // Splitting "/api/cards/<id>/redeem" gives an empty first part, so the id is at index 3. The
    // fully encoded form is needed, because a decoded slash would split the id.
    EXPECT_EQ(joined.path(QUrl::FullyEncoded).split('/').at(3), QStringLiteral("a%2Fb%3Fc%23d"));
    EXPECT_EQ(QUrl::fromPercentEncoding(joined.path(QUrl::FullyEncoded).split('/').at(3).toLatin1()), id);
}

TEST(Url, QueriesAreFormEncodedInOrder)
{
    const QUrl base("https://api.example.com/api/cards");
    // A missing value gives the bare name "flag", while an empty one gives "empty=". The repeated
    // "q" stays in both places, so entries are neither merged nor sorted.
    const QUrl built = url::withQuery(base, url::Query{
                                                {"q", "a b+c&d=e"},
                                                {"flag", std::nullopt},
                                                {"empty", ""},
                                                {"name", "عربي"},
                                                {"rate", "100%"},
                                                {"two words", "1"},
                                                {"q", "again"},
                                            });
    EXPECT_EQ(built.toEncoded(), QByteArray("https://api.example.com/api/cards?q=a+b%2Bc%26d%3De&flag&empty=&"
                                            "name=%D8%B9%D8%B1%D8%A8%D9%8A&rate=100%25&two+words=1&q=again"));

    // JSON members keep their insertion order, null gives a bare name, and the real 10.0 keeps its
    // point, unlike the integer 2.
    const Json members = {{"page", 2}, {"valueMin", 10.0}, {"on", true}, {"none", nullptr}, {"s", "x y"}};
    EXPECT_EQ(url::withQuery(base, members).query(QUrl::FullyEncoded),
              QStringLiteral("page=2&valueMin=10.0&on=true&none&s=x+y"));
    // An array has no member names, so an empty one leaves the URL without even a question mark.
    EXPECT_FALSE(url::withQuery(base, Json::array()).hasQuery());
}

TEST(Url, AnyTextSurvivesTheFormQuery)
{
    std::mt19937 random(5);
    // The entries are strings because the emoji takes two UTF-16 units. Picking single units could
    // leave half of it, which UTF-8 cannot carry.
    const QStringList alphabet = {"a", " ", "Z", "0", "+", "&", "=", "%", "?", "#", "/", ";", "~", "*", "'",
                                  "\"", "\\", "é", "€", "ع", "ـ", "😀", "\t", "\n"};
    for (int i = 0; i < 500; ++i) {
        QString key, value;
        for (int n = 0; n < 10; ++n) {
            key += alphabet.at(random() % alphabet.size());
            value += alphabet.at(random() % alphabet.size());
        }
        const QUrl built = url::withQuery(QUrl("https://h/x"), url::Query{{key, value}});
        const QString query = built.query(QUrl::FullyEncoded);
        const auto equals = query.indexOf('=');
        // The only "=" left is the separator and no "&" remains, so those drawn into the key or
        // value must have been escaped.
        ASSERT_EQ(query.count('='), 1) << query.toStdString();
        ASSERT_EQ(query.count('&'), 0) << query.toStdString();
        ASSERT_EQ(formDecoded(query.left(equals)), key);
        ASSERT_EQ(formDecoded(query.mid(equals + 1)), value);
    }
}

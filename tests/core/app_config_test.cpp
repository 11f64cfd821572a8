/*
 * Tests how the application builds its API and public web addresses, and which headers it sends in
 * which order. The base URL, client key, locale and package information are process-wide, so the
 * fixture installs fakes before each test and puts the former state back afterwards. Addresses are
 * compared in fully encoded form and header lists by position, so a change in escaping or order
 * fails a test even when the meaning is the same.
 */
#include "app/core/app_config.h"
#include "app/core/app_locale_service.h"
#include "app/core/app_version_service.h"
#include "app/core/foundation_testing.h"

#include "support/async.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>

#include <QGuiApplication>

using namespace pelvora;

// Makes GoogleTest print a readable address when a comparison fails. QUrl is a global type, and
// argument-dependent lookup would not find this function inside the unnamed namespace below.
static void PrintTo(const QUrl& url, std::ostream* out)
{
    *out << url.toString(QUrl::FullyEncoded).toStdString();
}

namespace {

class Configuration : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A default-constructed QLocale is a copy of the current default locale, which TearDown
        // needs for QLocale::setDefault.
        savedLocale = QLocale();
        savedDirection = QGuiApplication::layoutDirection();
        fakes = test::installFakePlatform();
        testonly::resetAppLocaleService();
        testonly::resetAppVersionService();
        // The build may name a client key; these tests choose their own.
        testonly::setTrustedClientKey(QString());
    }
    void TearDown() override
    {
        testonly::setApiBaseUrl(QString());
        // std::nullopt removes the override, so the key from the build applies again.
        testonly::setTrustedClientKey(std::nullopt);
        testonly::resetAppVersionService();
        testonly::resetAppLocaleService();
        QLocale::setDefault(savedLocale);
        QGuiApplication::setLayoutDirection(savedDirection);
        // Comes last, so that the services are reset while the fake platform is still installed.
        platform::Platform::clear();
    }

    test::FakePlatform fakes;
    QLocale savedLocale;
    Qt::LayoutDirection savedDirection = Qt::LeftToRight;
};

// Whether reading the headers failed. (Waiting on a task that throws never returns with this
// QCoro's waitFor, so the failure is caught inside the awaited coroutine.)
QCoro::Task<bool> headersFail()
{
    try {
        co_await AppVersionService::publicHeaders();
    } catch (const std::exception&) {
        co_return true;
    }
    co_return false;
}

QString encoded(const QUrl& url)
{
    // QUrl::toString() decodes some escapes by default, which would hide the difference between an
    // escaped and a plain character.
    return url.toString(QUrl::FullyEncoded);
}

} // namespace

TEST_F(Configuration, TheBuildsApiBaseIsTheServiceApi)
{
    // Whatever base the build was configured with (the default is the service over https; a local
    // service over http is a listed setting too).
    EXPECT_EQ(AppConfig::baseUrl(), QStringLiteral(PELVORA_BUILD_API_BASE_URL));
    const QUrl base = AppConfig::baseUri();
    EXPECT_EQ(base, QUrl(QStringLiteral(PELVORA_BUILD_API_BASE_URL)));
    EXPECT_EQ(AppConfig::apiBaseUrls(), QStringList{AppConfig::baseUrl()});
    QString expected = encoded(base);
    if (expected.endsWith('/'))
        expected.chop(1);
    EXPECT_EQ(encoded(AppConfig::apiUri(u"health")), expected + QStringLiteral("/health"));
    testonly::setTrustedClientKey(std::nullopt); // the build's own key
    // The key is trimmed before the test for emptiness, so a build key of blanks counts as none.
    EXPECT_EQ(AppConfig::hasTrustedClientKey(), !QStringLiteral(PELVORA_BUILD_CLIENT_KEY).trimmed().isEmpty());
}

TEST_F(Configuration, ApiUrisJoinThePathAndWriteFormQueries)
{
    testonly::setApiBaseUrl("https://api.example.ps/api");
    // The addresses are computed while this table is initialised, so the base URL must be set
    // before it. Paths and queries escape differently: a space is %20 in a path and "+" in a
    // query, where a real plus becomes %2B. A null value leaves the bare name, as in "a", while an
    // empty string gives "m=". Parameters keep the order in which they were written.
    const struct {
        QUrl uri;
        const char* expected;
    } cases[] = {
        {AppConfig::apiUri(u"health"), "https://api.example.ps/api/health"},
        {AppConfig::apiUri(u"/health"), "https://api.example.ps/api/health"},
        {AppConfig::apiUri(u"app/auth-settings"), "https://api.example.ps/api/app/auth-settings"},
        {AppConfig::apiUri(url::path({u"cards", u"12 34/5"})), "https://api.example.ps/api/cards/12%2034%2F5"},
        {AppConfig::apiUri(u"cards", Json{{"page", 2}, {"amount", 2.5}, {"whole", 25.0}}),
         "https://api.example.ps/api/cards?page=2&amount=2.5&whole=25.0"},
        {AppConfig::apiUri(u"users", Json{{"search", "abu sami"}, {"q", "أ+ب"}}),
         "https://api.example.ps/api/users?search=abu+sami&q=%D8%A3%2B%D8%A8"},
        {AppConfig::apiUri(u"users", Json{{"z", true}, {"a", nullptr}, {"m", ""}}),
         "https://api.example.ps/api/users?z=true&a&m="},
        {AppConfig::apiUri(u"users", url::Query{{"status", "all users"}, {"flag", std::nullopt}}),
         "https://api.example.ps/api/users?status=all+users&flag"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(encoded(c.uri), c.expected);
    // QUrl reports a query even for a lone trailing "?", so this shows that none was added.
    EXPECT_FALSE(AppConfig::apiUri(u"health").hasQuery());

    // The leading "/" makes no difference: the only candidate equals the address built from
    // "health".
    const QList<QUrl> candidates = AppConfig::apiCandidateUris(u"/health", Json{{"n", 1}});
    ASSERT_EQ(candidates.size(), 1);
    EXPECT_EQ(candidates.first(), AppConfig::apiUri(u"health", Json{{"n", 1}}));

    // A base that already ends with "/".
    testonly::setApiBaseUrl("http://127.0.0.1:8123/api/");
    EXPECT_EQ(encoded(AppConfig::apiUri(u"/health")), "http://127.0.0.1:8123/api/health");
}

TEST_F(Configuration, PublicLinksUseTheWebOrigin)
{
    testonly::setApiBaseUrl("https://api.example.ps/api");
    // The "/api" path of the base is dropped. Outer blanks are trimmed, while the inner space and
    // slash are escaped, so the code stays a single path segment.
    EXPECT_EQ(encoded(AppConfig::inviteUri("  AB C/1 ")), "https://api.example.ps/invite/AB%20C%2F1");
    // Only the digits survive; the space, the hyphen and the tab are removed.
    EXPECT_EQ(encoded(AppConfig::prepaidMultipayCheckUri("1234 5678-9012\t3456")),
              "https://api.example.ps/prepaid-card/check/1234567890123456");
    // Arabic-Indic digits are not ASCII digits and are dropped with the rest.
    EXPECT_EQ(encoded(AppConfig::prepaidMultipayCheckUri("12٣4")), "https://api.example.ps/prepaid-card/check/124");
    // A port only when the base URL names one.
    testonly::setApiBaseUrl("http://127.0.0.1:8123/api");
    EXPECT_EQ(encoded(AppConfig::inviteUri("x")), "http://127.0.0.1:8123/invite/x");
}

TEST_F(Configuration, PublicHeadersInOrder)
{
    using Headers = HeaderList;
    // Each call asks the service again, so a change of locale or client key between two calls
    // shows in the next list.
    const auto headersFor = [](bool json) { return test::await(AppVersionService::publicHeaders(json)); };

    // No locale yet: Arabic.
    EXPECT_EQ(headersFor(false), (Headers{{"Accept", "application/json"},
                                          {"Accept-Language", "ar"},
                                          {"X-Requested-With", AppVersionService::clientIdentifier},
                                          {"X-App-Locale", "ar"},
                                          {"X-App-Version", "1.0.24"},
                                          {"X-App-Build", "41"},
                                          {"X-App-Platform", "windows"}}));

    test::await(AppLocaleService::instance().setLocale(QLocale(QLocale::English)));
    // The blanks around the key must not reach the header. Passing true adds Content-Type in third
    // place, which moves the later headers down by one.
    testonly::setTrustedClientKey(QStringLiteral("  key-123 "));
    EXPECT_EQ(headersFor(true), (Headers{{"Accept", "application/json"},
                                         {"Accept-Language", "en"},
                                         {"Content-Type", "application/json"},
                                         {"X-Requested-With", AppVersionService::clientIdentifier},
                                         {"X-App-Locale", "en"},
                                         {"X-App-Version", "1.0.24"},
                                         {"X-App-Build", "41"},
                                         {"X-App-Platform", "windows"},
                                         {"X-Client-Key", "key-123"}}));

    // Any other language is Arabic; a key of blanks is no key.
    test::await(AppLocaleService::instance().setLocale(QLocale(QLocale::French)));
    testonly::setTrustedClientKey(QStringLiteral("   "));
    const Headers french = headersFor(false);
    EXPECT_EQ(french.at(1), (std::pair<QString, QString>{"Accept-Language", "ar"}));
    EXPECT_EQ(french.at(3), (std::pair<QString, QString>{"X-App-Locale", "ar"}));
    // Seven is the list without Content-Type and X-Client-Key, so a blank key adds no header, not
    // even an empty one.
    EXPECT_EQ(french.size(), 7);
    EXPECT_EQ(french.last().first, "X-App-Platform");
}

TEST_F(Configuration, PackageInformationIsReadOnceAndTrimmed)
{
    // The fake must be changed before the first read, because the service keeps what it reads
    // first.
    fakes.packageInformation->package.version = " 1.0.24+hotfix ";
    fakes.packageInformation->package.buildNumber = "";
    EXPECT_EQ(test::await(AppVersionService::currentVersion()), "1.0.24+hotfix");
    const HeaderList headers = test::await(AppVersionService::publicHeaders());
    EXPECT_EQ(headers.at(4), (std::pair<QString, QString>{"X-App-Version", "1.0.24+hotfix"}));
    // Sent empty, not left out.
    EXPECT_EQ(headers.at(5), (std::pair<QString, QString>{"X-App-Build", ""}));

    // Kept for the life of the process.
    fakes.packageInformation->package.version = "9.9.9";
    // The new value is ignored until the service is reset. The reset in SetUp is what keeps one
    // test's version out of the next.
    EXPECT_EQ(test::await(AppVersionService::currentVersion()), "1.0.24+hotfix");
}

TEST_F(Configuration, AFailedReadIsNotKept)
{
    // Without package information the read throws, and headersFail turns that into true.
    platform::Platform::setPackageInformation(nullptr);
    EXPECT_TRUE(test::await(headersFail()));
    fakes = test::installFakePlatform();
    // The same call succeeds once the fakes are back, with no service reset in between. If the
    // failure had been kept, this would still be true.
    EXPECT_FALSE(test::await(headersFail()));
    EXPECT_EQ(test::await(AppVersionService::currentVersion()), "1.0.24");
}

/*
 * Checks which picture addresses become URLs to fetch and which downloaded bytes count as a
 * picture. The address rules are tested directly through resolve, while load runs against the fake
 * service and reports each refusal as an empty result, not as an exception. The fixture empties
 * the picture cache before each test, so no test is served by another's download.
 */
#include "app/api/remote_image.h"

#include "api/service_test_fixture.h"

#include <QBuffer>

namespace pelvora {
namespace {

using test::FakeResponse;

QByteArray png(int width, int height)
{
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(QColor(0x0F, 0x76, 0x6E));
    QByteArray bytes;
    // The buffer writes straight into `bytes`, which therefore holds the finished PNG once save
    // returns.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

class RemoteImageTest : public test::ServiceTest {
protected:
    void SetUp() override
    {
        ServiceTest::SetUp();
        RemoteImage::clearCacheForTesting();
    }
    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(server->port()); }
};

TEST_F(RemoteImageTest, OnlyWebAddressesAreFetched)
{
    // Besides other schemes, the list holds a drive path, whose "C:" reads like a scheme, an http
    // address without a host, and a blank string.
    for (const char* refused : {"file:///etc/passwd", "qrc:/images/pelvera_app_icon.png", "data:image/png;base64,AAAA",
                                "javascript:alert(1)", "ftp://host/logo.png", "C:\\logo.png", "http://", "   "})
        EXPECT_EQ(RemoteImage::resolve(QString::fromLatin1(refused)), std::nullopt) << refused;

    EXPECT_EQ(RemoteImage::resolve(" https://cdn.example.com/a.png "), QUrl("https://cdn.example.com/a.png"));
    EXPECT_EQ(RemoteImage::resolve("HTTP://cdn.example.com/a.png")->host(), QStringLiteral("cdn.example.com"));
    // Relative addresses sit below the service's origin, whatever its API path.
    EXPECT_EQ(RemoteImage::resolve("/uploads/logo.png"), QUrl(origin() + "/uploads/logo.png"));
    EXPECT_EQ(RemoteImage::resolve("uploads/logo.png"), QUrl(origin() + "/uploads/logo.png"));
    // An address starting with two slashes names its own host and takes only the scheme from the
    // service, http here.
    EXPECT_EQ(RemoteImage::resolve("//cdn.example.com/b.png"), QUrl("http://cdn.example.com/b.png"));
}

TEST_F(RemoteImageTest, LoadsAPictureAndRefusesWhatIsNotOne)
{
    server->on("GET", "/logo.png", FakeResponse::bytes(png(40, 30), "image/png"));
    server->on("GET", "/text.png", FakeResponse::bytes("not a picture", "image/png"));
    // A valid picture, so that only the 404 status can be the reason for refusing it.
    server->on("GET", "/gone.png", FakeResponse::bytes(png(4, 4), "image/png", 404));
    server->on("GET", "/huge.png", FakeResponse::bytes(QByteArray(RemoteImage::maxBytes + 1, 'x'), "image/png"));
    // A well-formed PNG one pixel over the side limit: it is refused for its dimensions, not for
    // its bytes.
    server->on("GET", "/wide.png", FakeResponse::bytes(png(RemoteImage::maxSide + 1, 2), "image/png"));

    const auto image = test::await(RemoteImage::load("/api/logo.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->size(), QSize(40, 30));
    EXPECT_TRUE(test::await(RemoteImage::load(origin() + "/api/logo.png"))) << "from memory the second time";
    // The relative and the full address resolve to the same URL, so the second load reuses the
    // first picture and the service sees one request.
    EXPECT_EQ(server->requestsTo("GET", "/logo.png").size(), 1);

    EXPECT_FALSE(test::await(RemoteImage::load("/api/text.png")));
    EXPECT_FALSE(test::await(RemoteImage::load("/api/gone.png")));
    EXPECT_FALSE(test::await(RemoteImage::load("/api/huge.png")));
    EXPECT_FALSE(test::await(RemoteImage::load("/api/wide.png")));
    EXPECT_FALSE(test::await(RemoteImage::load("file:///etc/hostname")));
}

} // namespace
} // namespace pelvora

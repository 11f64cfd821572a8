/*
 * Checks how the add and edit forms for supported locations are filled and what they send. Each
 * form is built from a user, a position or a record, edited as text, turned into a JSON body and
 * sent through ApiService to a scripted server, whose recorded request is then compared whole.
 * Coordinates are held as text with 7 decimals and become numbers only in the body; one that does
 * not parse gives way to 31.5 or 34.47.
 */
#include "app/locations/location_submission.h"
#include "signin/screen_fixture.h"

namespace pelvora {
namespace {

using namespace location_submission;
using test::await;
using test::FakeResponse;

class LocationSubmissionTest : public test::ScreenTest {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        signIn();
        server->on("POST", "/supported-locations/submissions", FakeResponse::json({{"myLocations", Json::array()}}));
        server->on("PUT", "/supported-locations/my/12", FakeResponse::json({{"myLocations", Json::array()}}));
    }
    // Reads the newest request to the path. EXPECT does not stop the test, so an empty list
    // returns an empty Json instead of calling last() on it, and the caller's comparison then
    // fails normally.
    Json lastBody(const QByteArray& method, const QString& path)
    {
        const auto requests = server->requestsTo(method, path);
        EXPECT_FALSE(requests.isEmpty());
        return requests.isEmpty() ? Json() : *json::parse(requests.last().body);
    }
};

TEST_F(LocationSubmissionTest, TheAddFormStartsFromTheUserAndThePosition)
{
    platform::Position here;
    // Nine decimals are rounded to seven, not cut: 31.123456789 becomes 31.1234568.
    here.latitude = 31.123456789;
    here.longitude = 34.5;
    const AddForm withPosition = AddForm::initial(Json{{"whatsapp", "970599123456"}}, here);
    EXPECT_EQ(withPosition.latitude, QStringLiteral("31.1234568"));
    EXPECT_EQ(withPosition.longitude, QStringLiteral("34.5000000"));
    EXPECT_EQ(withPosition.type, QStringLiteral("shop"));
    EXPECT_FALSE(withPosition.phone.isEmpty());
    const AddForm without = AddForm::initial(std::nullopt, std::nullopt);
    EXPECT_EQ(without.latitude, QStringLiteral("31.5000000"));
    EXPECT_EQ(without.longitude, QStringLiteral("34.4700000"));
    EXPECT_TRUE(without.phone.isEmpty());
    // Each coordinate falls back on its own: north does not parse, so the latitude is the
    // device's, while 34.2 is trimmed and kept. Without a device position both defaults apply.
    EXPECT_EQ(pickerStart(QStringLiteral("north"), QStringLiteral(" 34.2 "), here), std::pair(31.123456789, 34.2));
    EXPECT_EQ(pickerStart(QStringLiteral(""), QStringLiteral("x"), std::nullopt), std::pair(31.5, 34.47));
}

TEST_F(LocationSubmissionTest, TheAddBodySpreadsOnePhoneAndFallsBackOnBadInput)
{
    AddForm form;
    form.title = QStringLiteral(" Corner Shop ");
    form.address = QStringLiteral("Omar St.");
    form.phone = QStringLiteral("0599123456");
    // A type of blanks alone counts as none, so shop goes out.
    form.type = QStringLiteral("  ");
    form.latitude = QStringLiteral("north");
    form.longitude = QStringLiteral(" 34.4512345 ");
    ASSERT_TRUE(form.isComplete());
    await(ApiService().submitSupportedLocation(form.body()));
    EXPECT_EQ(lastBody("POST", "/supported-locations/submissions"),
              (Json{{"title", "Corner Shop"}, {"displayName", "Corner Shop"}, {"address", "Omar St."},
                    {"phone", "0599123456"}, {"displayPhone", "0599123456"}, {"displayWhatsapp", "0599123456"},
                    {"type", "shop"}, {"latitude", 31.5}, {"longitude", 34.4512345}}));

    // An empty string and blanks alone both count as missing, and one such field is enough to make
    // the form incomplete.
    for (const auto& [title, address] : {std::pair{"", "x"}, std::pair{"x", "  "}}) {
        AddForm missing;
        missing.title = QString::fromUtf8(title);
        missing.address = QString::fromUtf8(address);
        EXPECT_FALSE(missing.isComplete()) << title << "|" << address;
    }
}

TEST_F(LocationSubmissionTest, TheEditBodyKeepsEveryFieldAsTyped)
{
    EditForm form = EditForm::fromRecord(Json{{"id", 12}, {"publicDisplayName", "Public"}, {"linkedWhatsapp", "970599"},
                                               {"title", "Inner"}, {"latitude", "bad"}, {"longitude", 34.25}});
    EXPECT_EQ(form.displayName, QStringLiteral("Public"));
    EXPECT_EQ(form.displayWhatsapp, QStringLiteral("970599"));
    EXPECT_EQ(form.type, QStringLiteral("shop"));
    EXPECT_EQ(form.latitude, QStringLiteral("31.5000000"));
    EXPECT_EQ(form.longitude, QStringLiteral("34.2500000"));
    EXPECT_FALSE(form.active) << "isActive missing";
    // Unlike in the add form, a cleared type stays empty in the body, while east still falls back
    // to 34.47.
    form.type.clear();
    form.longitude = QStringLiteral("east");
    await(ApiService().saveMySupportedLocation(form.id, form.body()));
    EXPECT_EQ(lastBody("PUT", "/supported-locations/my/12"),
              (Json{{"title", "Inner"}, {"displayName", "Public"}, {"address", ""}, {"phone", ""}, {"displayPhone", ""},
                    {"displayWhatsapp", "970599"}, {"type", ""}, {"latitude", 31.5}, {"longitude", 34.47},
                    {"isActive", false}}));
}

} // namespace
} // namespace pelvora

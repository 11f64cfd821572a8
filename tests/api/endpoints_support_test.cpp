/*
 * Checks the support ticket calls of ApiService, for customers, guests and staff, against a
 * scripted server. A table pins the requests that go out, and the tests after it look closer at
 * the guest token header, the multipart upload, the raw download and answers of the wrong shape. A
 * guest token is passed as an argument on a call and is seen on the server as a header, not in the
 * body. Staff calls use the same ticket ids under an admin path.
 */
#include "tests/api/endpoints_fixture.h"

namespace pelvora {
namespace {

using test::await;
using test::EndpointCase;
using test::FakeResponse;

class SupportEndpointsTest : public test::EndpointsTest {};

// The argument order varies between these methods. verifySupportTicket takes the code before the
// ticket id, and the attachment calls take the content or attachment id before the ticket. As the
// values are all plain text, a swap would still compile and be caught only by the path or body
// expected here.
TEST_F(SupportEndpointsTest, EveryMethodSendsItsRequest)
{
    // Blank contact fields are dropped from a new ticket, so " ", " " and "" leave just title and
    // details. The staff reply sends replyAs as " staff ", spaces included, while the status
    // change trims the same text for actorKind. The upload rows give no expected body although a
    // file part is sent; the upload test below checks that part.
    runCases({
        {"my tickets", "GET", "support/tickets", std::nullopt, [](ApiService& api) { await(api.getMySupportTickets()); }},
        {"one ticket, id trimmed and encoded", "GET", "support/tickets/t%201", std::nullopt,
         [](ApiService& api) { await(api.getSupportTicket(" t 1 ", " guest ")); }},
        {"create: blank contact fields left out", "POST", "support/tickets", R"({"title":"Title","details":"Details"})",
         [](ApiService& api) { await(api.createSupportTicket(" ", " ", "", " Title ", " Details ")); }},
        {"create with contact fields", "POST", "support/tickets",
         R"({"name":"Sam","whatsapp":"0599","countryCode":"970","title":"T","details":"D"})",
         [](ApiService& api) { await(api.createSupportTicket("Sam ", " 0599", "970", "T", "D")); }},
        {"message", "POST", "support/tickets/t1/messages", R"({"body":"hi"})",
         [](ApiService& api) { await(api.sendSupportTicketMessage("t1", " hi ", "g")); }},
        {"phone access request", "POST", "support/tickets/request-phone-access", R"({"whatsapp":"0599"})",
         [](ApiService& api) { await(api.requestSupportTicketPhoneAccess(" 0599 ", " ")); }},
        {"phone access verification", "POST", "support/tickets/verify-phone-access",
         R"({"whatsapp":"0599","otpCode":"123","countryCode":"970"})",
         [](ApiService& api) { await(api.verifySupportTicketPhoneAccess("0599", " 123 ", " 970 ")); }},
        {"ticket verification", "POST", "support/tickets/t1/verify", R"({"otpCode":"123"})",
         [](ApiService& api) { await(api.verifySupportTicket(" 123 ", " t1 ")); }},
        {"upload", "POST", "support/tickets/t1/attachments", std::nullopt,
         [](ApiService& api) { await(api.uploadSupportTicketAttachment("x", "a.png", "t1")); }},
        {"staff upload", "POST", "admin/support/tickets/t1/attachments", std::nullopt,
         [](ApiService& api) { await(api.uploadSupportTicketAttachment("x", "a.png", "t1", {}, true)); }},
        {"download", "GET", "support/tickets/t1/attachments/a%2F1", std::nullopt,
         [](ApiService& api) { await(api.downloadSupportTicketAttachment("a/1", "t1")); }},
        {"staff statuses", "GET", "admin/support/tickets/status-options", std::nullopt,
         [](ApiService& api) { await(api.getAdminSupportTicketStatuses()); }},
        {"staff tickets", "GET", "admin/support/tickets", std::nullopt, [](ApiService& api) { await(api.getAdminSupportTickets()); }},
        {"staff ticket", "GET", "admin/support/tickets/t1", std::nullopt,
         [](ApiService& api) { await(api.getAdminSupportTicket(" t1 ")); }},
        {"staff create", "POST", "admin/support/tickets", R"({"userId":"5","title":"T","details":"D"})",
         [](ApiService& api) { await(api.createAdminSupportTicket(" 5 ", "", " ", "", "T", "D")); }},
        {"claim: no body", "POST", "admin/support/tickets/t1/claim", std::nullopt,
         [](ApiService& api) { await(api.claimSupportTicket("t1")); }},
        {"staff message: replyAs as given", "POST", "admin/support/tickets/t1/messages", R"({"body":"hi","replyAs":" staff "})",
         [](ApiService& api) { await(api.sendAdminSupportTicketMessage("t1", " hi ", " staff ")); }},
        {"status", "POST", "admin/support/tickets/t1/status", R"({"status":"closed","note":"done","actorKind":"staff"})",
         [](ApiService& api) { await(api.changeAdminSupportTicketStatus("t1", " closed ", " ", " done ", " staff ")); }},
        {"follower", "POST", "admin/support/tickets/t1/follower", R"({"userId":"9"})",
         [](ApiService& api) { await(api.addAdminSupportTicketFollower("t1", " 9 ")); }},
        {"title", "POST", "admin/support/tickets/t1/title", R"({"title":"New"})",
         [](ApiService& api) { await(api.updateAdminSupportTicketTitle("t1", " New ")); }},
    });
}

TEST_F(SupportEndpointsTest, GuestTokenTravelsInItsHeaderOnlyWhenGiven)
{
    server->on("GET", "/support/tickets/t1", FakeResponse::json({{"id", "t1"}}));
    ApiService api;
    EXPECT_EQ(await(api.getSupportTicket("t1", " g-1 ")), (Json{{"id", "t1"}}));
    // The spaces around " g-1 " must be gone, since the header is compared exactly.
    EXPECT_EQ(server->lastRequest().header("X-Support-Ticket-Token"), "g-1");
    // Two spaces trim to nothing, and the header must then be absent altogether, not present with
    // an empty value.
    await(api.getSupportTicket("t1", "  "));
    EXPECT_FALSE(server->lastRequest().hasHeader("X-Support-Ticket-Token"));

    // The server wraps the list in a tickets member; the caller receives the bare records in the
    // order they were sent.
    server->on("GET", "/support/tickets", FakeResponse::json({{"tickets", Json::array({Json{{"id", 1}}, Json{{"id", 2}}})}}));
    const JsonRecords tickets = await(api.getMySupportTickets());
    ASSERT_EQ(tickets.size(), 2);
    EXPECT_EQ(tickets.last(), (Json{{"id", 2}}));
}

TEST_F(SupportEndpointsTest, UploadSendsOneFilePartWithTheTypeOfItsName)
{
    server->on("POST", "/support/tickets/t1/attachments", FakeResponse::json({{"attachment", Json{{"id", "a1"}}}}));
    ApiService api;
    // The name "Scan.PDF " has an upper-case ending and a trailing space. Both must be ignored
    // when the type is looked up, giving application/pdf, while the name itself goes out
    // unchanged, as the fileName check below shows.
    const Json answer = await(api.uploadSupportTicketAttachment("%PDF-1", "Scan.PDF ", "t1", " g-1 "));
    EXPECT_EQ(answer["attachment"]["id"], Json("a1"));
    const auto request = server->lastRequest();
    // Stops the test unless there is exactly one part, because the checks below read the first
    // one.
    ASSERT_EQ(request.parts.size(), 1);
    EXPECT_EQ(request.parts.first().name, "file");
    EXPECT_EQ(request.parts.first().fileName, "Scan.PDF ");
    EXPECT_EQ(request.parts.first().contentType, "application/pdf");
    EXPECT_EQ(request.parts.first().content, "%PDF-1");
    // Just the prefix is compared, which leaves the text of the boundary open.
    EXPECT_TRUE(request.header("Content-Type").startsWith("multipart/form-data; boundary="));
    EXPECT_EQ(request.header("X-Support-Ticket-Token"), "g-1");
}

TEST_F(SupportEndpointsTest, DownloadGivesTheBytesOrTheErrorOfTheAnswer)
{
    // The length 6 is needed because the data contains a zero byte. Without it QByteArray would
    // stop at that byte and keep 4 of the 6 bytes. Getting all 6 back shows that the download is
    // not treated as text or JSON.
    server->on("GET", "/support/tickets/t1/attachments/a1", FakeResponse::bytes(QByteArray("\x89PNG\0\1", 6), "image/png"));
    ApiService api;
    EXPECT_EQ(await(api.downloadSupportTicketAttachment("a1", "t1", "g")), QByteArray("\x89PNG\0\1", 6));
    // The download request has no body, so it must not announce a content type.
    EXPECT_FALSE(server->lastRequest().hasHeader("Content-Type"));
    EXPECT_EQ(server->lastRequest().header("X-Support-Ticket-Token"), "g");

    // Empties the list of recorded requests, so that the count at the end covers the failing
    // download alone.
    server->clear();
    server->on("GET", "/support/tickets/t1/attachments/a2", FakeResponse::json({{"message", "No such file"}}, 404));
    // EXPECT_THROW cannot look at the message, so the error is caught by hand. The message has to
    // come from the JSON body of the 404, even though a successful download gives raw bytes.
    try {
        await(api.downloadSupportTicketAttachment("a2", "t1"));
        // Reached when the call returns normally; without this line a missing error would let the
        // test pass.
        ADD_FAILURE() << "no error";
    } catch (const ApiException& error) {
        EXPECT_EQ(error.message(), "No such file");
    }
    // A single request shows that the 404 was not tried again.
    EXPECT_EQ(server->requests().size(), 1);
}

TEST_F(SupportEndpointsTest, ListsOfTheWrongTypeFailWithATypeError)
{
    // The rows break the lists in different ways: a text in place of the list, a list holding the
    // text "open" where an object belongs, and an object in place of the list.
    expectTypeErrors({
        {"GET", "/support/tickets", FakeResponse::json({{"tickets", "x"}}), [](ApiService& api) { await(api.getMySupportTickets()); }},
        {"GET", "/admin/support/tickets/status-options", FakeResponse::json({{"statuses", Json::array({"open"})}}),
         [](ApiService& api) { await(api.getAdminSupportTicketStatuses()); }},
        {"GET", "/admin/support/tickets", FakeResponse::json({{"tickets", Json::object()}}),
         [](ApiService& api) { await(api.getAdminSupportTickets()); }},
    });
}

} // namespace
} // namespace pelvora

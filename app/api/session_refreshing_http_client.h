#pragma once

#include "app/api/http_client.h"

namespace pelvora {

// Sends every request once and, when the service answers 401 because the device's session must
// be renewed, renews the trusted-device session and sends the same request once more with the new
// bearer token. Callers see an ordinary response. Keeps nothing between requests.
class SessionRefreshingHttpClient final : public HttpClient {
public:
    explicit SessionRefreshingHttpClient(HttpClient& inner = NetworkClientService::client());

    QCoro::Task<HttpResponse> send(HttpRequest request) override;

    static std::optional<QString> authorizationToken(const HttpHeaders& headers);
    // A copy with the caller's method, URL, headers and the given body; redirects followed (at most
    // 5), persistent connection on; "Authorization" replaced when a token is given.
    static HttpRequest copyRequest(const HttpRequest& request, const QByteArray& body,
                                   std::optional<QString> authorizationToken = {});
    // True only for a JSON object in strict UTF-8 whose "deviceSessionRefreshRequired" is true.
    static bool requiresTrustedSessionRefresh(const QByteArray& body);

private:
    HttpClient* inner;
};

} // namespace pelvora

#pragma once

// Table-driven checks of the endpoint methods: each row calls one method against the fake service
// and names the one request the service must receive.

#include "app/api/api_service.h"
#include "tests/api/service_test_fixture.h"

#include <functional>
#include <optional>
#include <vector>

// The rows build the request structs with designated initializers that name only what each request
// sends, the rest left as the struct leaves it; g++ 12 warns of every member left out.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace pelvora::test {

struct EndpointCase {
    const char* name;
    QByteArray method;
    // Below the API base, with the query exactly as sent.
    QByteArray target;
    // The body text exactly as sent; none for a request without a body.
    std::optional<QByteArray> body;
    // Calls the method to its end (test::await), so no coroutine lambda is needed.
    std::function<void(ApiService&)> call;
    FakeResponse answer = FakeResponse::json(Json::object());
};

// A call that must fail with a type error (not an ApiException, not a crash) when the method and
// path are answered with `answer`.
struct TypeErrorCase {
    QByteArray method;
    QString path;
    FakeResponse answer;
    std::function<void(ApiService&)> call;
};

// Each row's path is answered with the row's answer (replacing what an earlier test registered
// there: the fake lives for the whole suite); a row fails when the call throws or the request
// differs.
class EndpointsTest : public ServiceTest {
protected:
    static inline const Json kUser = Json{{"id", 7}, {"username", "me"}, {"balance", 1.0}};

    void SetUp() override
    {
        ServiceTest::SetUp();
        signIn(QStringLiteral("tok-1"), kUser);
    }

    // The decoded path of a target below the API base ("cards/a%2Fb?x=1" -> "/cards/a/b").
    static QString pathOf(const QByteArray& target)
    {
        const qsizetype query = target.indexOf('?');
        return QStringLiteral("/") + QUrl::fromPercentEncoding(query < 0 ? target : target.left(query));
    }

    void runCases(const std::vector<EndpointCase>& cases)
    {
        for (const EndpointCase& row : cases) {
            SCOPED_TRACE(row.name);
            server->clear();
            server->on(row.method, pathOf(row.target), row.answer);
            ApiService api;
            try {
                row.call(api);
            } catch (const std::exception& error) {
                ADD_FAILURE() << "the call failed: " << error.what();
                continue;
            }
            const QList<FakeRequest> requests = server->requests();
            ASSERT_EQ(requests.size(), 1);
            const FakeRequest& request = requests.first();
            EXPECT_EQ(request.method, row.method);
            EXPECT_EQ(request.target, "/api/" + row.target);
            if (row.body)
                EXPECT_EQ(request.body, *row.body);
            else
                EXPECT_TRUE(request.body.isEmpty()) << request.body.toStdString();
        }
    }

    void expectTypeErrors(const std::vector<TypeErrorCase>& cases)
    {
        int row = 0;
        for (const TypeErrorCase& entry : cases) {
            SCOPED_TRACE(row++);
            server->on(entry.method, entry.path, entry.answer);
            ApiService api;
            EXPECT_THROW(entry.call(api), ResponseTypeError);
        }
    }

    static Json cachedUser() { return SessionStore::peekCurrentUser().value_or(Json()); }
};

} // namespace pelvora::test

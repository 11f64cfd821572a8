#pragma once

#include "app/api/http_client.h"

#include "support/fake_service.h"
#include "support/wait.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>

namespace pelvora::test {

// An answer the fake service holds back until the test lets it go, so that the screen waiting
// for it can be taken away first. Register it with `server->on(method, path, held.handler())`.
class HeldAnswer {
public:
    explicit HeldAnswer(FakeResponse response) : state(std::make_shared<State>()) { state->response = std::move(response); }
    ~HeldAnswer() { release(); }
    HeldAnswer(const HeldAnswer&) = delete;
    HeldAnswer& operator=(const HeldAnswer&) = delete;

    FakeService::Handler handler() const
    {
        return [state = state](const FakeRequest&) {
            std::unique_lock lock(state->mutex);
            state->arrived = true;
            // Capped, so a test that forgets to let go does not hold the server for ever.
            state->changed.wait_for(lock, std::chrono::seconds(60), [&] { return state->released; });
            return state->response;
        };
    }
    bool arrived() const
    {
        std::lock_guard lock(state->mutex);
        return state->arrived;
    }
    void release()
    {
        {
            std::lock_guard lock(state->mutex);
            state->released = true;
        }
        state->changed.notify_all();
    }
    // Lets the answer go and waits until the client has received it (the reply of a request to a
    // path ending in `path` has finished); false when it never did.
    bool deliver(const QString& path)
    {
        bool received = false;
        const QMetaObject::Connection connection =
            QObject::connect(&NetworkClientService::manager(), &QNetworkAccessManager::finished,
                             [&](QNetworkReply* reply) { received = received || reply->url().path().endsWith(path); });
        release();
        const bool arrived = waitUntil([&] { return received; });
        QObject::disconnect(connection);
        return arrived;
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        bool arrived = false;
        bool released = false;
        FakeResponse response;
    };
    std::shared_ptr<State> state;
};

} // namespace pelvora::test

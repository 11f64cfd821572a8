#pragma once

#include <functional>
#include <map>
#include <memory>
#include <utility>

namespace pelvora::platform {

// A listener registration. Cancelling it (or destroying it) removes the listener; cancelling twice,
// or after the source has gone, does nothing.
class Subscription {
public:
    Subscription() = default;
    explicit Subscription(std::function<void()> cancel) : cancelFn(std::move(cancel)) {}
    Subscription(const Subscription&) = delete;
    Subscription& operator=(const Subscription&) = delete;
    Subscription(Subscription&& other) noexcept : cancelFn(std::exchange(other.cancelFn, nullptr)) {}
    Subscription& operator=(Subscription&& other) noexcept
    {
        if (this != &other) {
            cancel();
            cancelFn = std::exchange(other.cancelFn, nullptr);
        }
        return *this;
    }
    ~Subscription() { cancel(); }

    void cancel()
    {
        if (auto fn = std::exchange(cancelFn, nullptr))
            fn();
    }
    bool active() const { return static_cast<bool>(cancelFn); }

private:
    std::function<void()> cancelFn;
};

// The listeners of one event source. Header-only: the platform implementations live in the program
// as well as in the application library, and both sides must be able to use it.
template <typename... Args>
class ListenerList {
public:
    Subscription add(std::function<void(Args...)> listener)
    {
        const int id = shared->next++;
        shared->listeners.emplace(id, std::move(listener));
        std::weak_ptr<Shared> weak = shared;
        return Subscription([weak, id] {
            if (auto list = weak.lock())
                list->listeners.erase(id);
        });
    }

    // Works on a copy, so a listener may cancel itself or others while being called.
    void notify(const Args&... args) const
    {
        const auto listeners = shared->listeners;
        for (const auto& [id, listener] : listeners) {
            if (shared->listeners.count(id))
                listener(args...);
        }
    }

    int size() const { return static_cast<int>(shared->listeners.size()); }

private:
    struct Shared {
        std::map<int, std::function<void(Args...)>> listeners;
        int next = 0;
    };
    std::shared_ptr<Shared> shared = std::make_shared<Shared>();
};

} // namespace pelvora::platform

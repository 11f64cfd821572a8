#pragma once

#include "app/base/json.h"

#include <QCoro/QCoroTask>
#include <QString>

#include <exception>
#include <functional>
#include <optional>
#include <utility>

class QEvent;
class QObject;

namespace pelvora {

// One unhandled error as the crash report receives it.
struct UnhandledErrorReport {
    Json extraContext = Json::object(); // "errorKind", "exceptionClass" and the hook's own fields
    QString message;
    std::optional<QString> routeName;
    std::optional<QString> stackTrace;
    QString title;
    std::optional<QString> details;
};

// The three places where an error nobody caught is reported, after which the program goes on:
// a detached coroutine (the guarded zone), an event handler (the framework hook, around every
// event the UI thread delivers) and a callback that the platform layer runs (the platform
// dispatcher). Each report carries the route on top of the navigator. C++ exceptions carry no
// stack, so reports have no stack trace.
class ErrorHooks {
public:
    static inline const QString zoneTitle = QStringLiteral("Unhandled zoned error");
    static inline const QString zoneKind = QStringLiteral("zoned_error");
    static inline const QString platformTitle = QStringLiteral("Unhandled platform error");
    static inline const QString platformKind = QStringLiteral("platform_dispatcher_error");
    static inline const QString frameworkTitle = QStringLiteral("Unhandled Qt event handler error");
    static inline const QString frameworkKind = QStringLiteral("qt_event_handler_error");
    static inline const QString frameworkContextKey = QStringLiteral("qtContext");

    // Installs the framework hook; the zone and the dispatcher need nothing installed. Once is
    // enough; again does nothing.
    static void install();
    static bool installed();

    // Runs `task` without anyone waiting for it; an error that leaves it goes to the zone hook.
    static void detach(QCoro::Task<void> task);

    static void reportZoneError(std::exception_ptr error);
    // True: the error counts as handled.
    static bool reportPlatformError(std::exception_ptr error);
    // An exception that left the handler of `event` at `receiver`.
    static void reportFrameworkError(std::exception_ptr error, QObject* receiver, QEvent* event);

    // Wraps a callback handed to the platform layer so that its errors reach the dispatcher
    // hook instead of the platform code that calls it.
    template <typename... Args, typename Callback>
    static std::function<void(Args...)> platformCallback(Callback callback)
    {
        return [callback = std::move(callback)](Args... args) {
            try {
                callback(args...);
            } catch (...) {
                reportPlatformError(std::current_exception());
            }
        };
    }

    // The run-time type of the error, demangled ("std::runtime_error").
    static QString exceptionClass(std::exception_ptr error);
    // The error's text form.
    static QString errorText(std::exception_ptr error);

    // Where reports go: the client error report's crash report unless a test replaces it.
    using Reporter = std::function<void(const UnhandledErrorReport&)>;
    static void setReporter(Reporter reporter);
    static void resetReporter();

private:
    static void send(UnhandledErrorReport report);
};

} // namespace pelvora

/*
 * Turns exceptions that nobody caught into crash reports while the program goes on. Three report
 * functions each fill an UnhandledErrorReport with their own kind and title plus the error's class
 * and text, then hand it to send, which adds the current route and passes it to a replacement
 * reporter or to ClientErrorReportService. The zone path is connected during static
 * initialization, the framework path once install has registered the Qt callback, and the platform
 * path through the wrapper from platformCallback.
 */
#include "app/services/error_hooks.h"

#include "app/services/client_error_report_service.h"
#include "app/core/detached_task.h"
#include "app/core/error_message_service.h"
#include "app/services/app_route_observer.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMetaEnum>
#include <QThread>
#include <QWidget>

#include <cstdlib>
#include <cxxabi.h>
#include <memory>

namespace pelvora {

namespace {

// A function-local static is built on first use, so it exists even when code running during static
// initialization asks for it. An empty function means that nothing was replaced.
ErrorHooks::Reporter& reporterSlot()
{
    static ErrorHooks::Reporter reporter;
    return reporter;
}

bool& installedFlag()
{
    static bool flag = false;
    return flag;
}

QString demangled(const char* name)
{
    if (!name)
        return QStringLiteral("unknown");
    int status = 0;
    // With a null buffer __cxa_demangle allocates the text with malloc, so its owner must release
    // it with free, not delete. "St13runtime_error" becomes "std::runtime_error"; on a non-zero
    // status the raw name is used.
    std::unique_ptr<char, decltype(&std::free)> text(abi::__cxa_demangle(name, nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && text ? text.get() : name);
}

// Errors leaving a task detached in the layers below reach the zone hook as well.
[[maybe_unused]] const bool zoneSinkInstalled = [] {
    setDetachedErrorSink(&ErrorHooks::reportZoneError);
    return true;
}();

QString describeReceiver(QObject* receiver)
{
    QString text = QString::fromLatin1(receiver->metaObject()->className());
    if (!receiver->objectName().isEmpty())
        text += QStringLiteral(" \"%1\"").arg(receiver->objectName());
    return text;
}

QString eventTypeName(QEvent* event)
{
    // valueToKey gives null for a type without an enum name, such as an application's own event:
    // QEvent::User + 1 then reads "1001".
    const char* key = QMetaEnum::fromType<QEvent::Type>().valueToKey(event->type());
    return key ? QString::fromLatin1(key) : QString::number(int(event->type()));
}

// Qt's own notify cannot be overridden from inside the library (the program owns the
// application object), so the hook sits in the one callback Qt runs in place of notify: it
// delivers the event itself, inside a try block. Only events of the UI thread pass through it.
bool guardedNotify(void** data)
{
    QCoreApplication* application = QCoreApplication::instance();
    // False tells Qt that the callback did not deliver the event, so Qt goes on with its normal
    // delivery.
    if (!application || QThread::currentThread() != application->thread())
        return false;
    // Qt passes an untyped array in a fixed order: receiver, event, and a pointer to the result
    // that its caller will return.
    auto* receiver = static_cast<QObject*>(data[0]);
    auto* event = static_cast<QEvent*>(data[1]);
    auto* result = static_cast<bool*>(data[2]);
    try {
        *result = application->notify(receiver, event);
    } catch (...) {
        // The exception ends here, so it does not unwind through Qt's event loop, and the event
        // counts as handled.
        ErrorHooks::reportFrameworkError(std::current_exception(), receiver, event);
        *result = true;
    }
    return true;
}

} // namespace

void ErrorHooks::install()
{
    // A second registration would add the callback to Qt's list again. The flag takes the result
    // of the registration, so after a failed one a later call tries again.
    if (installedFlag())
        return;
    installedFlag() = QInternal::registerCallback(QInternal::EventNotifyCallback, &guardedNotify);
}

bool ErrorHooks::installed() { return installedFlag(); }

void ErrorHooks::detach(QCoro::Task<void> task) { detachTask(std::move(task)); }

QString ErrorHooks::exceptionClass(std::exception_ptr error)
{
    if (!error)
        return QStringLiteral("unknown");
    try {
        // An exception_ptr does not show its type, so the error is thrown again and the runtime is
        // asked what is being handled. This also works for types outside std::exception: a thrown
        // int gives "int".
        std::rethrow_exception(error);
    } catch (...) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        return demangled(type ? type->name() : nullptr);
    }
}

QString ErrorHooks::errorText(std::exception_ptr error) { return ErrorValue(error).text(); }

void ErrorHooks::reportZoneError(std::exception_ptr error)
{
    UnhandledErrorReport report;
    report.extraContext["errorKind"] = zoneKind.toStdString();
    report.extraContext["exceptionClass"] = exceptionClass(error).toStdString();
    report.message = errorText(error);
    report.title = zoneTitle;
    send(std::move(report));
}

bool ErrorHooks::reportPlatformError(std::exception_ptr error)
{
    UnhandledErrorReport report;
    report.extraContext["errorKind"] = platformKind.toStdString();
    report.extraContext["exceptionClass"] = exceptionClass(error).toStdString();
    report.message = errorText(error);
    report.title = platformTitle;
    send(std::move(report));
    return true;
}

void ErrorHooks::reportFrameworkError(std::exception_ptr error, QObject* receiver, QEvent* event)
{
    const QString message = errorText(error);
    // The library follows the receiver: a QPushButton gives "QtWidgets", while a QTimer or a null
    // receiver gives "QtCore".
    const QString library =
        receiver && receiver->isWidgetType() ? QStringLiteral("QtWidgets") : QStringLiteral("QtCore");
    std::optional<QString> context;
    // Needs both pointers; a typical text is: while delivering a MouseButtonPress event to
    // QPushButton "save". Without it the report has no context field and details stay one line.
    if (receiver && event)
        context = QStringLiteral("while delivering a %1 event to %2").arg(eventTypeName(event), describeReceiver(receiver));

    QString details = QStringLiteral("Exception caught by %1: %2").arg(library, message);
    if (context)
        details += QStringLiteral("\nThe exception was thrown %1.").arg(*context);
    // The console dump a failing handler has always produced; the report follows.
    qWarning("%s", qPrintable(details));

    UnhandledErrorReport report;
    report.extraContext["errorKind"] = frameworkKind.toStdString();
    report.extraContext["exceptionClass"] = exceptionClass(error).toStdString();
    report.extraContext["library"] = library.toStdString();
    if (context)
        report.extraContext[frameworkContextKey.toStdString()] = context->toStdString();
    report.message = message;
    report.title = frameworkTitle;
    report.details = details;
    send(std::move(report));
}

void ErrorHooks::setReporter(Reporter reporter) { reporterSlot() = std::move(reporter); }

void ErrorHooks::resetReporter() { reporterSlot() = nullptr; }

void ErrorHooks::send(UnhandledErrorReport report)
{
    report.routeName = AppRouteObserver::instance().currentRouteName();
    // A reporter that fails must not turn one unhandled error into another.
    try {
        // A replacement reporter takes the report instead of the service, so nothing is sent
        // twice.
        if (reporterSlot()) {
            reporterSlot()(report);
            return;
        }
        // Sends in the background, capped at 4 s, and swallows its own failures.
        ClientErrorReportService::reportUnhandledCrash(std::move(report.extraContext), report.message,
                                                       report.routeName, report.stackTrace, report.title,
                                                       report.details);
    } catch (...) {
    }
}

} // namespace pelvora

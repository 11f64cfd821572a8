/*
 * Checks that an exception escaping a detached coroutine, a platform callback or a Qt event
 * handler arrives as an UnhandledErrorReport with the expected title, kind, exception class and
 * message. The fixture installs a reporter that appends to a list; each test raises an error
 * through one ErrorHooks path and reads that list. The coroutine error comes later and needs a
 * wait, while the other two are expected to be reported before the call returns. The reporter and
 * the route observer are shared by the whole process, so TearDown resets both.
 */
#include "app/services/app_route_observer.h"
#include "app/services/error_hooks.h"
#include "app/services/navigator.h"

#include "support/wait.h"

#include <QCoroTimer>
#include <QLabel>
#include <QTest>
#include <gtest/gtest.h>

#include <stdexcept>

namespace pelvora {
namespace {

class ThrowingWidget : public QWidget {
protected:
    // Only QEvent::User throws. Events that Qt sends by itself still reach QWidget, so the test
    // alone decides when the error happens.
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::User)
            throw std::invalid_argument("bad input in a handler");
        return QWidget::event(event);
    }
};

class ErrorHooksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The lambda holds this, so TearDown has to take the reporter out before the fixture and
        // its list are destroyed.
        ErrorHooks::setReporter([this](const UnhandledErrorReport& report) { reports.append(report); });
    }
    void TearDown() override
    {
        ErrorHooks::resetReporter();
        AppRouteObserver::instance().resetForTesting();
    }

    // A missing key yields a marker text, so a comparison fails with a readable value and the end
    // iterator is not dereferenced.
    static QString field(const UnhandledErrorReport& report, const char* key)
    {
        const auto it = report.extraContext.find(key);
        return it == report.extraContext.end() ? QStringLiteral("<absent>") : QString::fromStdString(it->get<std::string>());
    }

    QList<UnhandledErrorReport> reports;
};

QCoro::Task<void> failLater()
{
    // The suspension puts the throw into a later event loop turn, when the caller of detach() is
    // no longer on the stack to catch it.
    co_await QCoro::sleepFor(std::chrono::milliseconds(5));
    throw std::runtime_error("lost in the background");
}

TEST_F(ErrorHooksTest, DetachedCoroutineErrorsReachTheZoneHook)
{
    ErrorHooks::detach(failLater());
    ASSERT_TRUE(test::waitUntil([&] { return !reports.isEmpty(); }));
    const UnhandledErrorReport& report = reports.first();
    EXPECT_EQ(report.title, QStringLiteral("Unhandled zoned error"));
    EXPECT_EQ(field(report, "errorKind"), QStringLiteral("zoned_error"));
    EXPECT_EQ(field(report, "exceptionClass"), QStringLiteral("std::runtime_error"));
    EXPECT_EQ(report.message, QStringLiteral("lost in the background"));
    EXPECT_EQ(report.routeName, std::nullopt) << "no route exists yet";
    EXPECT_EQ(report.stackTrace, std::nullopt);
    EXPECT_EQ(report.details, std::nullopt);
}

TEST_F(ErrorHooksTest, PlatformCallbackErrorsCountAsHandledAndCarryTheRoute)
{
    Navigator navigator;
    navigator.setRouteFactory([](const QString& name, const QVariantMap&) { return new QLabel(name); });
    // Attached before the push, so the observer sees "/balance" arrive and the report can carry it
    // as its route name.
    AppRouteObserver::instance().attach(&navigator);
    navigator.push(QStringLiteral("/balance"));

    std::function<void(int)> callback = ErrorHooks::platformCallback<int>([](int value) {
        if (value < 0)
            throw std::out_of_range("negative tag");
    });
    callback(1);
    EXPECT_TRUE(reports.isEmpty());
    callback(-1); // does not throw through the platform code
    ASSERT_EQ(reports.size(), 1);
    EXPECT_EQ(reports[0].title, QStringLiteral("Unhandled platform error"));
    EXPECT_EQ(field(reports[0], "errorKind"), QStringLiteral("platform_dispatcher_error"));
    EXPECT_EQ(field(reports[0], "exceptionClass"), QStringLiteral("std::out_of_range"));
    EXPECT_EQ(reports[0].routeName, QStringLiteral("/balance"));
    // A thrown int has no what() text, so the class is the plain type name and the message falls
    // back to a fixed text.
    EXPECT_TRUE(ErrorHooks::reportPlatformError(std::make_exception_ptr(7))) << "handled";
    EXPECT_EQ(field(reports[1], "exceptionClass"), QStringLiteral("int"));
    EXPECT_EQ(reports[1].message, QStringLiteral("Unknown error"));
}

TEST_F(ErrorHooksTest, EventHandlerErrorsAreCaughtAroundDeliveryAndTheProgramGoesOn)
{
    ErrorHooks::install();
    ASSERT_TRUE(ErrorHooks::installed());
    ThrowingWidget widget;
    widget.setObjectName(QStringLiteral("payButton"));
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&widget, &event);
    ASSERT_EQ(reports.size(), 1);
    const UnhandledErrorReport& report = reports[0];
    EXPECT_EQ(report.title, ErrorHooks::frameworkTitle);
    EXPECT_EQ(field(report, "errorKind"), ErrorHooks::frameworkKind);
    EXPECT_EQ(field(report, "exceptionClass"), QStringLiteral("std::invalid_argument"));
    EXPECT_EQ(field(report, "library"), QStringLiteral("QtWidgets"));
    EXPECT_TRUE(field(report, "qtContext").contains(QStringLiteral("payButton")));
    EXPECT_EQ(report.message, QStringLiteral("bad input in a handler"));
    ASSERT_TRUE(report.details.has_value());
    EXPECT_TRUE(report.details->contains(QStringLiteral("bad input in a handler")));
    EXPECT_NE(field(report, "errorKind"), ErrorHooks::zoneKind);

    // Posted events go the same way, and ordinary events are untouched.
    QCoreApplication::postEvent(&widget, new QEvent(QEvent::User));
    // postEvent() only queues the event and takes ownership of it; this call delivers it at once,
    // which brings the count from 1 to 2.
    QCoreApplication::sendPostedEvents(&widget);
    EXPECT_EQ(reports.size(), 2);
    QLabel label(QStringLiteral("x"));
    label.resize(40, 20);
    EXPECT_EQ(label.width(), 40);
}

} // namespace
} // namespace pelvora

#include "app/api/http_client.h"
#include "app/core/app_theme.h"
#include "app/core/foundation_testing.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstring>

#include <execinfo.h>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
#define PELVORA_SANITISED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PELVORA_SANITISED 1
#endif
#endif

namespace {

// The test under way, for the report of a crash: a crash of the Release build that does not come
// again is otherwise known by its suite alone.
char runningTest[512];

class NameTheRunningTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& info) override
    {
        std::snprintf(runningTest, sizeof runningTest, "%s.%s", info.test_suite_name(), info.name());
    }
};

#ifndef PELVORA_SANITISED
// Names the test and prints the stack, then lets the signal end the process as it would have.
// Only calls that are safe in a signal handler.
void reportFatalSignal(int signal)
{
    const char head[] = "\nfatal signal while running ";
    (void)!write(STDERR_FILENO, head, sizeof head - 1);
    (void)!write(STDERR_FILENO, runningTest, std::strlen(runningTest));
    (void)!write(STDERR_FILENO, "\n", 1);
    void* frames[64];
    backtrace_symbols_fd(frames, backtrace(frames, 64), STDERR_FILENO);
    std::raise(signal);
}

// The sanitised build has the sanitiser's own report; the others get this one.
void reportFatalSignals()
{
    void* warm[1];
    // Loads what the stack walk needs now rather than inside the handler.
    (void)backtrace(warm, 1);
    struct sigaction action {};
    action.sa_handler = reportFatalSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESETHAND;
    for (const int signal : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        sigaction(signal, &action, nullptr);
}
#endif

// Each test starts as a build without a client key, whatever key this build was configured with, so
// the request headers the tests expect hold for every build setting; the tests of the key set one.
class NoClientKeyPerTest : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo&) override { pelvora::testonly::setTrustedClientKey(QString()); }
};

bool requestInFlight()
{
    for (const QNetworkReply* reply : pelvora::NetworkClientService::manager().findChildren<QNetworkReply*>())
        if (reply->isRunning())
            return true;
    return false;
}

} // namespace

// Every test program runs on a real Qt application (offscreen) so widgets, timers and
// network replies behave as in the program.
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    QApplication::setOrganizationName("PelvoraTests");
    QApplication::setApplicationName("pelvora-tests");
    // Screens are tested on the application's theme, as the program shows them.
    pelvora::AppTheme::applyLightTheme(app);
    // A blinking caret would make a picture depend on the moment it is taken: it stays shown.
    QApplication::setCursorFlashTime(0);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NoClientKeyPerTest);
    ::testing::UnitTest::GetInstance()->listeners().Append(new NameTheRunningTest);
#ifndef PELVORA_SANITISED
    reportFatalSignals();
#endif
    const int result = RUN_ALL_TESTS();
    // A request the last test left in flight (an error report sent in the background, say) ends
    // before the process does, so the work waiting on it is freed rather than reported as a leak.
    const QDeadlineTimer cap(30000);
    while (requestInFlight() && !cap.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

#include "app/api/http_client.h"
#include "app/core/app_theme.h"
#include "app/core/foundation_testing.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <gtest/gtest.h>

namespace {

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
    const int result = RUN_ALL_TESTS();
    // A request the last test left in flight (an error report sent in the background, say) ends
    // before the process does, so the work waiting on it is freed rather than reported as a leak.
    const QDeadlineTimer cap(30000);
    while (requestInFlight() && !cap.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return result;
}

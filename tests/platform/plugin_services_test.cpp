/*
 * Checks how the plugin services behave on a desktop, where several features do not exist:
 * biometrics and push messaging give refusals or empty answers, and the link opener turns down
 * unsuitable links. Position requests run against a source scripted by the test and handed to the
 * service through a factory, so that a fix, an error and silence can each be played on demand. The
 * last test checks the distance formula by known lengths, without a service.
 */
#include "plugins/firebase_core/firebase_core_service.h"
#include "plugins/geolocation/geolocation_service.h"
#include "plugins/local_auth/local_auth_service.h"
#include "plugins/url_launcher/url_launcher_service.h"

#include "tests/support/async.h"

#include <QGeoPositionInfoSource>
#include <QTimer>

#include <gtest/gtest.h>

using namespace pelvora::platform;
using pelvora::plugins::FirebaseCoreService;
using pelvora::plugins::GeolocationService;
using pelvora::plugins::LocalAuthService;
using pelvora::plugins::UrlLauncherService;
using pelvora::test::await;

// A missing feature is a plain false from each call, authenticate() included, so callers need no
// error handling for it.
TEST(LocalAuthService, ThisDesktopHasNoBiometrics)
{
    LocalAuthService auth;
    EXPECT_FALSE(await(auth.isDeviceSupported()));
    EXPECT_FALSE(await(auth.canCheckBiometrics()));
    EXPECT_FALSE(await(auth.authenticate("Authenticate with biometrics to continue in pelvora",
                                         AuthenticationOptions{true, true, true, true})));
}

// Only the start throws. The same object still answers afterwards, with no token and no initial
// message, and still accepts a listener.
TEST(FirebaseCoreService, TheFirstStartFailsAndNoTokenExists)
{
    FirebaseCoreService push;
    EXPECT_THROW(await(push.initializeCore()), PushMessagingError);
    EXPECT_EQ(await(push.token()), std::nullopt);
    EXPECT_FALSE(await(push.initialMessage()).has_value());
    Subscription subscription = push.onMessageOpened([](const PushMessage&) {});
    EXPECT_TRUE(subscription.active());
    // Cancelling takes effect at once: active() is false right after, with no event loop in
    // between.
    subscription.cancel();
    EXPECT_FALSE(subscription.active());
}

// Covers a file URL, a relative URL without a scheme and an empty URL. Each is refused with false
// rather than an exception.
TEST(UrlLauncherService, RefusesLinksThatWouldOpenLocalFiles)
{
    UrlLauncherService launcher;
    EXPECT_FALSE(await(launcher.openExternal(QUrl::fromLocalFile("/etc/passwd"))));
    EXPECT_FALSE(await(launcher.openExternal(QUrl("no-scheme-here"))));
    EXPECT_FALSE(await(launcher.openExternal(QUrl())));
}

namespace {

// A position source the test drives: answers each request after a moment with a fix, an error, or
// nothing at all.
class ScriptedSource : public QGeoPositionInfoSource {
public:
    enum class Answer { Fix, Error, Silence };

    // The parent owns the source, so the test keeps only a plain pointer and never deletes it.
    explicit ScriptedSource(QObject* parent) : QGeoPositionInfoSource(parent) {}

    void setUpdateInterval(int) override {}
    // An invalid position, so no remembered fix can stand in for an answer to requestUpdate().
    QGeoPositionInfo lastKnownPosition(bool) const override { return {}; }
    PositioningMethods supportedPositioningMethods() const override { return SatellitePositioningMethods; }
    int minimumUpdateInterval() const override { return 0; }
    Error error() const override { return NoError; }
    void startUpdates() override {}
    void stopUpdates() override {}
    // Notes the call, then answers from a timer, so the signal arrives after this function has
    // returned, as with a real device. `this` is the timer's context, so a pending answer is
    // dropped if the source is destroyed first.
    void requestUpdate(int timeout) override
    {
        lastTimeout = timeout;
        ++requests;
        switch (answer) {
        case Answer::Fix:
            QTimer::singleShot(1, this, [this] {
                // Latitude, longitude, altitude and accuracy all differ, so a mix-up between
                // fields shows in the test.
                QGeoPositionInfo info(QGeoCoordinate(31.5, 34.47, 12.0), QDateTime::currentDateTime());
                info.setAttribute(QGeoPositionInfo::HorizontalAccuracy, 8.5);
                emit positionUpdated(info);
            });
            break;
        case Answer::Error:
            QTimer::singleShot(1, this, [this] { emit errorOccurred(UpdateTimeoutError); });
            break;
        case Answer::Silence:
            break;
        }
    }

    Answer answer = Answer::Fix;
    // -1 until the first request.
    int lastTimeout = -1;
    int requests = 0;
};

} // namespace

TEST(GeolocationService, WithoutASourceThereIsNoPositionAndNoError)
{
    GeolocationService geolocation([](QObject*) -> QGeoPositionInfoSource* { return nullptr; });
    EXPECT_FALSE(await(geolocation.isLocationServiceEnabled()));
    EXPECT_EQ(await(geolocation.checkPermission()), LocationPermission::DeniedForever);
    EXPECT_EQ(await(geolocation.requestPermission()), LocationPermission::DeniedForever);
    // No source is an empty answer too, not an exception, although the permission reads as denied
    // for good.
    EXPECT_EQ(await(geolocation.currentPosition(std::chrono::milliseconds(100))), std::nullopt);
}

TEST(GeolocationService, GivesTheSourcesFixOrNothingOnErrorAndSilence)
{
    ScriptedSource* source = nullptr;
    // `source` stays null until the service calls this factory, so the test touches it only after
    // awaiting a position.
    GeolocationService geolocation([&source](QObject* parent) { return source = new ScriptedSource(parent); });
    EXPECT_TRUE(await(geolocation.isLocationServiceEnabled()));
    EXPECT_EQ(await(geolocation.checkPermission()), LocationPermission::WhileInUse);

    const auto position = await(geolocation.currentPosition(std::chrono::milliseconds(2000)));
    ASSERT_TRUE(position.has_value());
    EXPECT_DOUBLE_EQ(position->latitude, 31.5);
    EXPECT_DOUBLE_EQ(position->longitude, 34.47);
    EXPECT_DOUBLE_EQ(position->accuracy, 8.5);
    EXPECT_EQ(position->altitude, 12.0);
    // The caller's limit reaches the source unchanged, in milliseconds.
    EXPECT_EQ(source->lastTimeout, 2000);

    source->answer = ScriptedSource::Answer::Error;
    EXPECT_EQ(await(geolocation.currentPosition(std::chrono::milliseconds(2000))), std::nullopt);

    // A source that never answers still ends the wait, a moment after the limit.
    source->answer = ScriptedSource::Answer::Silence;
    // Neither signal comes, so only the service's own limit can finish this await.
    EXPECT_EQ(await(geolocation.currentPosition(std::chrono::milliseconds(10))), std::nullopt);
    // One request each for the fix, the error and the silence, all counted by the same source: a
    // failed request is not repeated.
    EXPECT_EQ(source->requests, 3);
}

// Results are in metres. One degree on the equator is 6378137 * pi / 180, about 111319.49, and
// half the circumference is about 20037508.34.
TEST(Geolocation, DistanceIsTheHaversineOnTheEquatorialRadius)
{
    // One degree of longitude on the equator is the radius times pi / 180.
    EXPECT_NEAR(Geolocation::distanceBetween(0, 0, 0, 1), 6378137.0 * 3.14159265358979323846 / 180.0, 1e-6);
    // Identical points must give exactly zero, with no rounding residue.
    EXPECT_DOUBLE_EQ(Geolocation::distanceBetween(31.5, 34.47, 31.5, 34.47), 0.0);
    const double there = Geolocation::distanceBetween(31.5, 34.47, 31.77, 35.21);
    // Swapping start and end must not change the distance.
    EXPECT_DOUBLE_EQ(there, Geolocation::distanceBetween(31.77, 35.21, 31.5, 34.47));
    // Gaza to Jerusalem is about 76 km; on this sphere a little more than on the mean one.
    EXPECT_NEAR(there, 76500, 1500);
    // Antipodes: half the circumference.
    EXPECT_NEAR(Geolocation::distanceBetween(0, 0, 0, 180), 6378137.0 * 3.14159265358979323846, 1e-3);
}

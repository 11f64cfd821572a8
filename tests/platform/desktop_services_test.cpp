#include "app/platform/desktop_services.h"

#include "tests/support/async.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

using namespace pelvora::platform;
using pelvora::test::await;

TEST(SettingsPreferences, ValuesSurviveAReopenWithTheirTypes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("prefs.ini");
    {
        SettingsPreferences preferences(file);
        preferences.setString("device_id", "3f2a");
        preferences.setString("empty", "");
        preferences.setBool("device_trusted", true);
        preferences.setBool("biometric_enabled", false);
        preferences.setInt("pin_failed_attempts", 4);
        preferences.setInt("negative", -12);
        preferences.setString("gone", "x");
        preferences.remove("gone");
    }
    // A new instance reads the file written by the first: values come back as text and are typed again.
    SettingsPreferences reopened(file);
    EXPECT_EQ(reopened.getString("device_id"), QString("3f2a"));
    EXPECT_EQ(reopened.getString("empty"), QString(""));
    EXPECT_TRUE(reopened.contains("empty"));
    EXPECT_EQ(reopened.getBool("device_trusted"), true);
    EXPECT_EQ(reopened.getBool("biometric_enabled"), false);
    EXPECT_EQ(reopened.getInt("pin_failed_attempts"), 4);
    EXPECT_EQ(reopened.getInt("negative"), -12);
    EXPECT_FALSE(reopened.contains("gone"));
    EXPECT_EQ(reopened.getString("gone"), std::nullopt);
    EXPECT_EQ(reopened.getInt("absent"), std::nullopt);
    EXPECT_EQ(reopened.getBool("absent"), std::nullopt);
}

TEST(SettingsPreferences, ValuesOfAnotherTypeReadAsNothing)
{
    QTemporaryDir dir;
    SettingsPreferences preferences(dir.filePath("prefs.ini"));
    preferences.setString("word", "abc");
    preferences.setBool("flag", true);
    preferences.setInt("count", 1);
    EXPECT_EQ(preferences.getBool("word"), std::nullopt);
    EXPECT_EQ(preferences.getInt("word"), std::nullopt);
    EXPECT_EQ(preferences.getInt("flag"), std::nullopt);
    EXPECT_EQ(preferences.getBool("count"), std::nullopt);
    // The same after a reopen, where everything is text.
    SettingsPreferences reopened(dir.filePath("prefs.ini"));
    EXPECT_EQ(reopened.getBool("word"), std::nullopt);
    EXPECT_EQ(reopened.getInt("word"), std::nullopt);
    EXPECT_EQ(reopened.getInt("flag"), std::nullopt);
}

TEST(QtClipboard, SetTextReadsBackAndAnEmptyClipboardHasNoText)
{
    QtClipboard clipboard;
    clipboard.setText("4111 2222 3333");
    EXPECT_EQ(clipboard.text(), QString("4111 2222 3333"));
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(clipboard.text(), std::nullopt);
}

TEST(PackageInformation, ProductVersionSplitsAtThePlusSign)
{
    const struct {
        const char* product;
        const char* version;
        const char* build;
    } cases[] = {
        {"1.0.24+41", "1.0.24", "41"},
        {"1.0.24", "1.0.24", ""},
        {"2.1+7+extra", "2.1", "7"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(splitProductVersion(c.product), (VersionParts{c.version, c.build})) << c.product;
        const PackageInfo info = BuildPackageInformation(c.product).info();
        EXPECT_EQ(info.version, c.version) << c.product;
        EXPECT_EQ(info.buildNumber, c.build) << c.product;
    }
    const PackageInfo built = BuildPackageInformation().info();
    EXPECT_EQ(built.appName, "Pelvora");
    EXPECT_FALSE(built.version.isEmpty()) << "the build compiles its product version in";
    EXPECT_FALSE(built.version.contains('+'));
}

TEST(DesktopTextScale, ReadsTheSettingsFactorAndIgnoresWhatNoPanelOffers)
{
    const struct {
        const char* text;
        std::optional<double> factor;
    } cases[] = {
        {"1.25\n", 1.25}, {"1.0", 1.0}, {" 0.5 ", 0.5}, {"", std::nullopt},
        {"uint32 125", std::nullopt}, {"0", std::nullopt}, {"-1.5", std::nullopt}, {"nan", std::nullopt},
        {"12", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopTextScale::parseFactor(QString::fromLatin1(c.text)), c.factor) << c.text;
    const double read = DesktopTextScale().factor();
    EXPECT_GT(read, 0.0) << "whatever this machine says, or 1.0";
    EXPECT_EQ(DesktopTextScale().factor(), read) << "read once";
}

TEST(UnavailableNfc, ReportsItselfUnsupportedAndStartsNoSession)
{
    UnavailableNfc nfc;
    EXPECT_EQ(await(nfc.availability()), NfcAvailability::NotSupported);
    bool called = false;
    try {
        await(nfc.startSession([&called](std::shared_ptr<NfcTag>) { called = true; }));
        FAIL() << "a session started";
    } catch (const NfcError& error) {
        EXPECT_NE(QString(error.what()).indexOf("unavailable"), -1) << error.what();
    }
    EXPECT_FALSE(called);
    await(nfc.stopSession(std::nullopt));
}

TEST(UnavailableCameraScanner, IsInItsErrorStateWithDeviceNotFound)
{
    UnavailableCameraScanner scanner;
    auto controller = scanner.createController();
    const CameraScannerState state = controller->state();
    EXPECT_FALSE(state.running);
    EXPECT_EQ(state.torch, TorchState::Unavailable);
    ASSERT_TRUE(state.error.has_value());
    EXPECT_NE(state.error->details.toLower().indexOf("device not found"), -1);

    int changes = 0;
    controller->setStateChangedHandler([&changes] { ++changes; });
    try {
        await(controller->start());
        FAIL() << "the camera started";
    } catch (const CameraScannerError& error) {
        EXPECT_NE(QString(error.what()).toLower().indexOf("device not found"), -1) << error.what();
    }
    EXPECT_EQ(changes, 1);
    await(controller->stop()); // stopping a camera that never ran is harmless
    QWidget parent;
    EXPECT_EQ(controller->createPreview(&parent)->parent(), &parent);
    controller->dispose();
}

TEST(NdefEncodedLength, CountsHeadersTypesIdsAndPayloads)
{
    const NdefRecord shortRecord{NdefRecord::Media, "application/x", "", QByteArray(10, 'a')};
    const NdefRecord withId{NdefRecord::WellKnown, "T", "id", QByteArray(5, 'b')};
    const NdefRecord longRecord{NdefRecord::Media, "m/t", "", QByteArray(300, 'c')};
    const struct {
        NdefMessage message;
        int length;
    } cases[] = {
        {NdefMessage{}, 3},
        {NdefMessage{{shortRecord}}, 3 + 13 + 10},
        {NdefMessage{{withId}}, 3 + 1 + 1 + 2 + 5},
        {NdefMessage{{longRecord}}, 6 + 3 + 300},
        {NdefMessage{{withId, shortRecord}}, 12 + 26},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ndefEncodedLength(c.message), c.length);
}

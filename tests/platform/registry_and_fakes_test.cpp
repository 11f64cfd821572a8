/*
 * Checks the service registry and the fakes that tests put into it. The registry is static state
 * shared by the tests, so each one begins by clearing it or by calling installFakePlatform, which
 * fills the slots and hands back the same objects. A test then calls a service through Platform,
 * as the program would, and steers or inspects the fake behind it through the returned handle.
 * Asynchronous calls give tasks that await runs to their end, and a failed operation surfaces
 * there as an exception.
 */
#include "app/platform/platform.h"
#include "tests/support/fake_platform.h"
#include "tests/support/async.h"

#include <gtest/gtest.h>

using namespace pelvora;
using namespace pelvora::platform;
using pelvora::test::await;

TEST(PlatformRegistry, MissingServicesAreProgrammingErrorsThatNameTheService)
{
    // The registry outlives a single test, so slots filled by an earlier one must be emptied
    // first; otherwise the result would depend on the order of the tests.
    Platform::clear();
    // Each getter is paired with the text its error must contain. The lambdas put off the calls
    // until the loop, where each exception is caught separately.
    const std::vector<std::pair<const char*, std::function<void()>>> getters = {
        {"secure storage", [] { Platform::secureStorage(); }},
        {"preferences", [] { Platform::preferences(); }},
        {"file saver", [] { Platform::fileSaver(); }},
        {"file selector", [] { Platform::fileSelector(); }},
        {"clipboard", [] { Platform::clipboard(); }},
        {"URL launcher", [] { Platform::urlLauncher(); }},
        {"geolocation", [] { Platform::geolocation(); }},
        {"local authentication", [] { Platform::localAuthentication(); }},
        {"push messaging", [] { Platform::pushMessaging(); }},
        {"NFC", [] { Platform::nfc(); }},
        {"camera scanner", [] { Platform::cameraScanner(); }},
        {"printing", [] { Platform::printing(); }},
        {"package information", [] { Platform::packageInformation(); }},
        {"system sound", [] { Platform::systemSound(); }},
        {"system text scale", [] { Platform::systemTextScale(); }},
    };
    for (const auto& [name, get] : getters) {
        try {
            get();
            // ADD_FAILURE records the failure and goes on, so one filled slot does not hide the
            // state of the others.
            ADD_FAILURE() << name << " was installed";
        } catch (const std::logic_error& error) {
            // The name is looked for as a case-sensitive part of the message, which leaves the
            // wording around it free. An exception of another type is not caught here and ends the
            // test as a failure.
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
        }
    }
}

TEST(PlatformRegistry, InstallFakePlatformFillsEverySlotWithTheReturnedFakes)
{
    const test::FakePlatform fakes = test::installFakePlatform();
    // The getters return references, so equal addresses prove that the slot holds this very object
    // and not an equivalent one. A slot left empty would throw instead of comparing unequal.
    EXPECT_EQ(&Platform::secureStorage(), fakes.secureStorage.get());
    EXPECT_EQ(&Platform::preferences(), fakes.preferences.get());
    EXPECT_EQ(&Platform::fileSaver(), fakes.fileSaver.get());
    EXPECT_EQ(&Platform::fileSelector(), fakes.fileSelector.get());
    EXPECT_EQ(&Platform::clipboard(), fakes.clipboard.get());
    EXPECT_EQ(&Platform::urlLauncher(), fakes.urlLauncher.get());
    EXPECT_EQ(&Platform::geolocation(), fakes.geolocation.get());
    EXPECT_EQ(&Platform::localAuthentication(), fakes.localAuthentication.get());
    EXPECT_EQ(&Platform::pushMessaging(), fakes.pushMessaging.get());
    EXPECT_EQ(&Platform::nfc(), fakes.nfc.get());
    EXPECT_EQ(&Platform::cameraScanner(), fakes.cameraScanner.get());
    EXPECT_EQ(&Platform::printing(), fakes.printing.get());
    EXPECT_EQ(&Platform::packageInformation(), fakes.packageInformation.get());
    EXPECT_EQ(&Platform::systemSound(), fakes.systemSound.get());
    EXPECT_EQ(&Platform::systemTextScale(), fakes.systemTextScale.get());

    // A second install replaces the first set: no state leaks from one test into the next.
    const test::FakePlatform second = test::installFakePlatform();
    EXPECT_EQ(&Platform::secureStorage(), second.secureStorage.get());
    // The first set is still held by fakes, so its address cannot have been reused for the second
    // one.
    EXPECT_NE(second.secureStorage, fakes.secureStorage);
}

TEST(FakeSecureStorage, NoEntryIsNothingAndAnUnansweredKeyringIsAnError)
{
    auto fakes = test::installFakePlatform();
    auto& storage = Platform::secureStorage();
    // A missing entry is an ordinary answer, nullopt, which lets callers tell it from a keyring
    // that fails.
    EXPECT_EQ(await(storage.read("missing")), std::nullopt);
    await(storage.write("k", "v"));
    EXPECT_EQ(await(storage.read("k")), QString("v"));

    fakes.secureStorage->stopAnswering();
    EXPECT_THROW(await(storage.read("k")), SecureStorageError);
    EXPECT_THROW(await(storage.write("k", "w")), SecureStorageError);
    EXPECT_THROW(await(storage.remove("k")), SecureStorageError);
    // Looks straight into the fake's map, because a read through the service would still throw
    // here. The refused write of "w" must have left "v" in place.
    EXPECT_EQ(fakes.secureStorage->entries.value("k"), "v") << "a failed write leaves the entry";

    fakes.secureStorage->recover();
    await(storage.remove("k"));
    await(storage.remove("k")); // deleting a missing entry succeeds
    EXPECT_FALSE(fakes.secureStorage->entries.contains("k"));
}

TEST(FakeSecureStorage, FailuresCanTargetOneKeyAndCarryTheDecryptText)
{
    auto fakes = test::installFakePlatform();
    fakes.secureStorage->entries = {{"pin", "x"}, {"other", "y"}};
    // The second argument limits the failure to "pin"; the read of "other" at the end still
    // succeeds.
    fakes.secureStorage->failReads(test::FakeSecureStorage::decryptError, QString("pin"));
    try {
        await(Platform::secureStorage().read("pin"));
        FAIL() << "read of the broken entry succeeded";
    } catch (const SecureStorageError& error) {
        // Lowercased first, so the marker is found whatever its case in the error text; indexOf
        // gives -1 when it is absent.
        EXPECT_NE(QString(error.what()).toLower().indexOf("bad_decrypt"), -1);
    }
    EXPECT_EQ(await(Platform::secureStorage().read("other")), QString("y"));
}

TEST(FakeSecureStorage, DelayLetsConcurrentCallersInterleave)
{
    auto fakes = test::installFakePlatform();
    fakes.secureStorage->delay = std::chrono::milliseconds(20);
    // Both tasks are kept without being awaited. They run at once up to their first suspension, so
    // the counters rise while the 20 ms delays are still pending.
    auto first = Platform::secureStorage().write("a", "1");
    auto second = Platform::secureStorage().read("a");
    // Both have started before either finished.
    EXPECT_EQ(fakes.secureStorage->writeCount, 1);
    EXPECT_EQ(fakes.secureStorage->readCount, 1);
    await(std::move(first));
    // Had the read looked at the entries when it was called, it would have found nothing. It looks
    // after its delay, when the earlier write has already stored "1".
    EXPECT_EQ(await(std::move(second)), QString("1")) << "each acts after its delay, in order";
}

TEST(FakePreferences, ValuesKeepTheirType)
{
    auto fakes = test::installFakePlatform();
    auto& preferences = Platform::preferences();
    preferences.setInt("n", 4);
    preferences.setBool("b", true);
    preferences.setString("s", "text");
    EXPECT_EQ(preferences.getInt("n"), 4);
    EXPECT_EQ(preferences.getBool("b"), true);
    EXPECT_EQ(preferences.getString("s"), QString("text"));
    // Asking for another type gives nullopt and no conversion: the integer 4 is not read as "4",
    // nor true as 1.
    EXPECT_EQ(preferences.getString("n"), std::nullopt);
    EXPECT_EQ(preferences.getInt("b"), std::nullopt);
    EXPECT_EQ(preferences.getBool("s"), std::nullopt);
    preferences.remove("n");
    EXPECT_FALSE(preferences.contains("n"));
}

TEST(FakeFileSaver, RecordsEverySaveAndGivesTheChosenOutcome)
{
    auto fakes = test::installFakePlatform();
    auto& saver = Platform::fileSaver();
    EXPECT_EQ(await(saver.saveFile("report", "a,b\n", "csv", MimeType::csv)),
              FileSaveResult::saved("/fake/report.csv"));
    // The answer is set on the fake before the call and decides how the following saves end, until
    // it is changed again.
    fakes.fileSaver->answer = FileSaveResult::Status::Cancelled;
    EXPECT_TRUE(await(saver.saveFile("x", "1", "pdf", MimeType::pdf)).isCancelled());
    fakes.fileSaver->answer = FileSaveResult::Status::Failed;
    const FileSaveResult failed = await(saver.saveFile("y", "2", "xlsx", MimeType::xlsx));
    EXPECT_TRUE(failed.isFailed());
    EXPECT_EQ(failed.message(), "disk full");

    // Cancelled and failed attempts are recorded too, so three calls leave three entries. ASSERT
    // stops the test before the indexing below if any is missing.
    ASSERT_EQ(fakes.fileSaver->saves.size(), 3);
    EXPECT_EQ(fakes.fileSaver->saves[0].bytes, "a,b\n");
    EXPECT_EQ(fakes.fileSaver->saves[0].mimeType, "text/csv");
    EXPECT_EQ(fakes.fileSaver->saves[2].extension, "xlsx");
}

TEST(FakePushMessaging, ListenersHearEventsUntilTheirSubscriptionIsCancelled)
{
    auto fakes = test::installFakePlatform();
    QList<Json> received;
    // The listener holds a reference to received, which is declared first and so outlives the
    // subscription.
    Subscription subscription = Platform::pushMessaging().onForegroundMessage(
        [&received](const PushMessage& message) { received.append(message.data); });
    // No event loop runs before the result is checked, so the listener must be called within
    // receiveForeground itself.
    fakes.pushMessaging->receiveForeground(PushMessage{Json{{"type", "topup"}}, std::nullopt, std::nullopt});
    subscription.cancel();
    fakes.pushMessaging->receiveForeground(PushMessage{});
    // One entry means that the message sent after cancel was not delivered.
    ASSERT_EQ(received.size(), 1);
    EXPECT_EQ(received[0]["type"], "topup");
    EXPECT_EQ(fakes.pushMessaging->foregroundListenerCount(), 0);

    fakes.pushMessaging->initError = QString("no push here");
    EXPECT_THROW(await(Platform::pushMessaging().initializeCore()), PushMessagingError);
}

TEST(FakeNfc, PresentsTagsToTheRunningSessionOnly)
{
    auto fakes = test::installFakePlatform();
    auto tag = std::make_shared<test::FakeNfcTag>();
    EXPECT_FALSE(fakes.nfc->discover(tag)) << "no session yet";

    std::shared_ptr<NfcTag> seen;
    // The wait ends when the session has started, not when a tag is found; the callback runs
    // later, from discover, so seen must still be alive then.
    await(Platform::nfc().startSession([&seen](std::shared_ptr<NfcTag> found) { seen = std::move(found); }));
    EXPECT_TRUE(fakes.nfc->discover(tag));
    EXPECT_EQ(seen, tag);
    await(Platform::nfc().stopSession(QString("timed out")));
    EXPECT_FALSE(fakes.nfc->sessionRunning());
    ASSERT_EQ(fakes.nfc->stops.size(), 1);
    EXPECT_EQ(fakes.nfc->stops[0], QString("timed out"));

    // Set only now, since it would have made the first session fail as well. The error comes out
    // of startSession and not through the callback.
    fakes.nfc->startError = QString("busy");
    EXPECT_THROW(await(Platform::nfc().startSession([](std::shared_ptr<NfcTag>) {})), NfcError);
}

TEST(FakeCameraScanner, ControllersReportStartErrorsInTheirState)
{
    auto fakes = test::installFakePlatform();
    fakes.cameraScanner->startError = QString("Camera device not found");
    {
        // The controller belongs to this inner block, so that it is destroyed before the last
        // check.
        auto controller = Platform::cameraScanner().createController();
        int changes = 0;
        controller->setStateChangedHandler([&changes] { ++changes; });
        EXPECT_THROW(await(controller->start()), CameraScannerError);
        ASSERT_TRUE(controller->state().error.has_value());
        EXPECT_EQ(controller->state().error->details, "Camera device not found");
        // A failed start still notifies the handler, and just once, so a view that listens can
        // show the error from the state.
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(fakes.cameraScanner->lastController(), controller.get());
    }
    EXPECT_EQ(fakes.cameraScanner->lastController(), nullptr) << "destroyed controllers leave the list";
}

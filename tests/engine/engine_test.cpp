/*
 * Loads application libraries through createViewController and checks what the engine, its view
 * and its plugin registry do from start to shutdown. Most tests use a small fixture library whose
 * root widget records what reached it in its name and properties. The ApplicationLibrary tests
 * load the real application code, which shares process-wide state with the test: the API address
 * and the platform registry. Those that start it create a StartedApplication before the
 * controller, and resetting the controller is what shuts the engine down.
 */
#include "app/base/async.h"
#include "app/services/connectivity_service.h"
#include "app/core/foundation_testing.h"
#include "app/platform/platform.h"
#include "app/shell/launch_decision.h"
#include "engine/app_entry.h"
#include "engine/engine.h"
#include "plugins/registrant.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QWidget>

#include <gtest/gtest.h>

#include "support/wait.h"

#include <dlfcn.h>
#include <iostream>

namespace pelvora::engine {
namespace {

// The application hosted by these tests starts its launch decision and connectivity probe; on a
// port where nothing listens they end at once, and they end before the engine goes, as they would
// in the program's own event loop.
class StartedApplication {
public:
    // The address has to be in place before a controller starts the application, so the guard is
    // declared ahead of the controller. Locals are destroyed in reverse order, so the address is
    // put back only after the controller is gone.
    StartedApplication() { testonly::setApiBaseUrl(QStringLiteral("http://127.0.0.1:1/api")); }
    ~StartedApplication() { testonly::setApiBaseUrl(QString()); }
    // Runs the event loop until no launch decision is running and the connectivity probe has
    // ended; both must hold in the same poll. Call it before resetting the controller, and check
    // the result.
    static bool settle()
    {
        return test::waitUntil([] {
            return LaunchDecider::liveDecisionsRunning() == 0 && !ConnectivityService::instance().isProbing();
        });
    }
};

std::wstring fixtureLibrary() { return QString::fromUtf8(PELVORA_ENGINE_FIXTURE).toStdWString(); }

std::wstring shippedAppLibrary() { return (qEnvironmentVariable("PELVORA_DATA_DIR") + "/app.so").toStdWString(); }

// The same application code with every symbol visible: the one this test links, so that what its
// entry point installs is what the test reads back.
std::wstring testingAppLibrary() { return QString::fromUtf8(PELVORA_TESTING_APP).toStdWString(); }

// An empty entryPoint stands for the library's default entry point; with the fixture that one
// names its root widget "default".
EngineProject projectFor(std::wstring library, std::string entryPoint = {})
{
    EngineProject project(L"data");
    project.appLibraryPath = std::move(library);
    project.entryPoint = std::move(entryPoint);
    return project;
}

// The application's root is the direct child of the native window. Without the direct-only option
// a nested widget could be returned as well. The controller must have a view, as it is not checked
// here.
QWidget* rootOf(ViewController& controller)
{
    return controller.view()->nativeWindow()->findChild<QWidget*>(QString(), Qt::FindDirectChildrenOnly);
}

class NullStorage : public platform::SecureStorage {
public:
    // The coroutine finishes without suspending, so a caller gets the empty answer at once and
    // nothing is left pending at shutdown.
    QCoro::Task<std::optional<QString>> read(QString) override { co_return std::nullopt; }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
};

// A keyring whose reads wait until it is closed; it counts the reads still waiting.
class HeldStorage : public platform::SecureStorage {
public:
    QCoro::Task<std::optional<QString>> read(QString) override
    {
        // Counted before the wait begins and held in the coroutine's frame, so the count drops
        // again whichever way the read ends, including by the exception below.
        const Waiting counted(waiting);
        co_await closing.wait();
        // A read released by close() ends in an error and not in an empty value, so its caller
        // cannot take it for a keyring that holds nothing.
        throw platform::SecureStorageError("the keyring was closed");
    }
    QCoro::Task<void> write(QString, QString) override { co_return; }
    QCoro::Task<void> remove(QString) override { co_return; }
    void close() override { closing.fire(); }

    int waiting = 0;

private:
    struct Waiting {
        // The parameter hides the member of the same name, but both refer to the same int, so the
        // increment reaches the storage's counter.
        explicit Waiting(int& count) : count(count) { ++count; }
        ~Waiting() { --count; }
        int& count;
    };
    detail::Event closing;
};

TEST(EngineProject, PathsUnderTheFolderAndNoEntryPoint)
{
    const EngineProject project(L"data");
    EXPECT_EQ(project.assetsPath, L"data/assets");
    EXPECT_EQ(project.icuDataPath, L"data/icudtl.dat");
    EXPECT_EQ(project.appLibraryPath, L"data/app.so");
    EXPECT_TRUE(project.entryPoint.empty());
    EXPECT_TRUE(project.entryPointArguments.empty());
}

TEST(ViewController, LoadsTheLibraryAndHostsTheRootViewAtTheGivenSize)
{
    auto project = projectFor(fixtureLibrary());
    project.entryPointArguments = {"--one", "zwei"};
    auto controller = createViewController(640, 360, project);
    ASSERT_TRUE(controller->engine());
    ASSERT_TRUE(controller->view());
    QWidget* view = controller->view()->nativeWindow();
    // The size given to createViewController is in device pixels while Qt measures widgets in
    // logical ones. At a ratio of 2 the view is 320 by 180, and multiplying by the ratio gives 640
    // by 360 again.
    EXPECT_EQ(view->size() * view->devicePixelRatioF(), QSize(640, 360));
    QWidget* root = rootOf(*controller);
    ASSERT_TRUE(root);
    EXPECT_EQ(root->objectName(), "default");
    EXPECT_EQ(root->property("arguments").toStringList(), (QStringList{"--one", "zwei"}));
    EXPECT_TRUE(root->property("hasRegistry").toBool());

    // The first controller is still alive here, so two engines run side by side from the same
    // library.
    auto named = createViewController(10, 10, projectFor(fixtureLibrary(), "fixture_named_entry"));
    ASSERT_TRUE(named->view());
    EXPECT_EQ(rootOf(*named)->objectName(), "named");
}

TEST(ViewController, WithoutLibraryOrEntryPointThereIsNoEngine)
{
    QTemporaryDir empty;
    const std::wstring missing[] = {(empty.path() + "/app.so").toStdWString(), L"no-such-folder/app.so"};
    for (const auto& library : missing) {
        auto controller = createViewController(100, 100, projectFor(library));
        // A failed load shows as a null engine and a null view on a controller that still exists,
        // so a host has to test both before using them.
        EXPECT_FALSE(controller->engine());
        EXPECT_FALSE(controller->view());
        // Redrawing must do no harm when there is neither engine nor view.
        controller->forceRedraw();
    }
    auto noEntry = createViewController(100, 100, projectFor(fixtureLibrary(), "no_such_entry_point"));
    EXPECT_FALSE(noEntry->engine());
    EXPECT_FALSE(noEntry->view());

    // Here the entry point is found and runs but supplies no view: the engine stays, and only the
    // view is null.
    auto noView = createViewController(100, 100, projectFor(fixtureLibrary(), "fixture_no_view"));
    EXPECT_TRUE(noView->engine());
    EXPECT_FALSE(noView->view());
}

TEST(ViewController, RelativeLibraryPathsStartAtTheProgramsFolder)
{
    // The path is relative to the executable's folder. The working directory is moved to an empty
    // folder first, so a lookup that started there would not find the library.
    const QString relative = QDir(QCoreApplication::applicationDirPath()).relativeFilePath(PELVORA_ENGINE_FIXTURE);
    const QString before = QDir::currentPath();
    QTemporaryDir elsewhere;
    QDir::setCurrent(elsewhere.path());
    auto controller = createViewController(100, 100, projectFor(relative.toStdWString()));
    // Put back before the check and before the temporary folder is removed, so that later tests do
    // not run in a deleted directory.
    QDir::setCurrent(before);
    EXPECT_TRUE(controller->view());
}

TEST(ViewController, NextFrameCallbackRunsOnceAfterTheFirstFrame)
{
    auto controller = createViewController(200, 100, projectFor(fixtureLibrary()));
    ASSERT_TRUE(controller->view());
    int calls = 0;
    // Three moments are told apart: events alone do not trigger the callback, drawing a frame only
    // queues it, and the next turn of the event loop runs it. The second redraw shows that it is
    // used up after one call.
    controller->engine()->setNextFrameCallback([&calls] { ++calls; });
    QApplication::processEvents();
    EXPECT_EQ(calls, 0) << "no frame has been drawn yet";

    // The view is hidden, as it is before the host shows its window: it draws all the same.
    controller->forceRedraw();
    EXPECT_EQ(calls, 0) << "not called from inside the frame";
    QApplication::processEvents();
    EXPECT_EQ(calls, 1);

    controller->forceRedraw();
    QApplication::processEvents();
    EXPECT_EQ(calls, 1);
}

TEST(ViewController, NextFrameCallbackIsDroppedWithTheEngine)
{
    auto controller = createViewController(200, 100, projectFor(fixtureLibrary()));
    int calls = 0;
    controller->engine()->setNextFrameCallback([&calls] { ++calls; });
    // The frame has queued the callback, and the engine goes before the event loop can deliver it.
    // The counter must stay at 0, or a callback could reach into a host that is already closing.
    controller->forceRedraw();
    controller.reset();
    QApplication::processEvents();
    EXPECT_EQ(calls, 0);
}

TEST(ViewController, FontReloadReachesTheApplicationsWidgets)
{
    auto controller = createViewController(200, 100, projectFor(fixtureLibrary()));
    ASSERT_TRUE(controller->view());
    controller->engine()->reloadSystemFonts();
    EXPECT_EQ(rootOf(*controller)->property("fontChanges").toInt(), 1);
}

TEST(ViewController, TopLevelMessagesAreLeftToQtsOwnEventLoopHere)
{
    auto controller = createViewController(200, 100, projectFor(fixtureLibrary()));
    // An empty result means the controller did not handle the message and leaves it to the caller.
    EXPECT_EQ(controller->handleTopLevelWindowMessage({controller->view()->nativeWindow(), 0x0010, 0, 0}),
              std::nullopt);
}

TEST(PluginRegistrar, OneRegistrarPerNameAndServicesKeepTheirInterface)
{
    auto controller = createViewController(10, 10, projectFor(fixtureLibrary()));
    Engine& engine = *controller->engine();
    // Addresses are compared: asking twice for one name must give the same object, not an equal
    // copy.
    EXPECT_EQ(&engine.registrarForPlugin("secure_storage"), &engine.registrarForPlugin("secure_storage"));
    EXPECT_NE(&engine.registrarForPlugin("secure_storage"), &engine.registrarForPlugin("printing"));

    PluginRegistry registry;
    std::vector<std::string> seen;
    // This service is added before there is a listener, so the listener can only hear of it if
    // setListener hands over what is already registered. The registrar is a temporary; the service
    // stays in the registry after it.
    PluginRegistrar("early", registry).addService(std::make_shared<int>(1));
    registry.setListener([&seen](const PluginService& service) { seen.push_back(service.plugin()); });
    PluginRegistrar("late", registry).addService<platform::SecureStorage>(std::make_shared<NullStorage>());
    EXPECT_EQ(seen, (std::vector<std::string>{"early", "late"})) << "earlier services are offered first";
    // A service answers only to the interface it was added under, so asking the int for a
    // SecureStorage gives null. The second one was added as SecureStorage and is found by that
    // type, not by NullStorage.
    EXPECT_FALSE(registry.services()[0].as<platform::SecureStorage>());
    EXPECT_EQ(*registry.services()[0].as<int>(), 1);
    EXPECT_TRUE(registry.services()[1].as<platform::SecureStorage>());
}

// The real application library: its entry point puts what the plugins register into the
// platform registry, and lets go of it when the engine shuts down.
TEST(ApplicationLibrary, InstallsThePluginsServicesUntilTheEngineShutsDown)
{
    const StartedApplication application;
    auto controller = createViewController(1280, 720, projectFor(testingAppLibrary()));
    ASSERT_TRUE(controller->engine());
    ASSERT_TRUE(controller->view());
    auto storage = std::make_shared<NullStorage>();
    controller->engine()->registrarForPlugin("secure_storage").addService<platform::SecureStorage>(storage);
    // The same object comes back through the platform registry, which shows that the entry point
    // passes on services added after the application started.
    EXPECT_EQ(&platform::Platform::secureStorage(), storage.get());

    int frames = 0;
    controller->engine()->setNextFrameCallback([&frames] { ++frames; });
    controller->forceRedraw();
    QApplication::processEvents();
    EXPECT_EQ(frames, 1);

    // The decision and the probe finish while the engine is still there; only then is it shut
    // down.
    EXPECT_TRUE(StartedApplication::settle());
    controller.reset();
    EXPECT_THROW(platform::Platform::secureStorage(), std::logic_error);
    // Only the test's own pointer is left, so neither the engine nor the platform registry kept
    // the storage alive.
    EXPECT_EQ(storage.use_count(), 1);
}

// The program closed while its first keyring reads wait: they end as the engine shuts down, and
// every caller with them, rather than staying suspended after the program has ended.
TEST(ApplicationLibrary, KeyringReadsStillWaitingEndWhenTheProgramCloses)
{
    const StartedApplication application;
    auto controller = createViewController(1280, 720, projectFor(testingAppLibrary()));
    ASSERT_TRUE(controller->engine());
    // The test keeps its own reference, so the counter can still be read after the engine has let
    // go of the storage.
    auto storage = std::make_shared<HeldStorage>();
    controller->engine()->registrarForPlugin("secure_storage").addService<platform::SecureStorage>(storage);
    // At least one read has to be waiting before the shutdown, otherwise the count of 0 afterwards
    // would prove nothing. For the same reason the application is not settled first.
    ASSERT_TRUE(test::waitUntil([&] { return storage->waiting > 0; })) << "no keyring read was made";
    controller.reset();
    EXPECT_EQ(storage->waiting, 0) << "a keyring read still waits";
}

TEST(ApplicationLibrary, TheProgramsPluginsAndTheDesktopServicesFillThePlatformRegistry)
{
    using platform::Platform;
    const StartedApplication application;
    auto controller = createViewController(1280, 720, projectFor(testingAppLibrary()));
    ASSERT_TRUE(controller->engine());
    plugins::registerNativePlugins(*controller->engine());
    // An accessor whose service is absent throws std::logic_error, as the checks after the
    // shutdown show, so calling each one is enough to prove it is filled.
    EXPECT_NO_THROW({
        Platform::secureStorage();
        Platform::fileSaver();
        Platform::fileSelector();
        Platform::pushMessaging();
        Platform::geolocation();
        Platform::localAuthentication();
        Platform::printing();
        Platform::urlLauncher();
        Platform::preferences();
        Platform::clipboard();
        Platform::nfc();
        Platform::cameraScanner();
        Platform::packageInformation();
        Platform::systemSound();
    });
    EXPECT_TRUE(StartedApplication::settle());
    controller.reset();
    EXPECT_THROW(Platform::fileSaver(), std::logic_error);
    EXPECT_THROW(Platform::preferences(), std::logic_error);
}

// The shipped library opens only its entry point to the program: the seams that point the client at
// another address or key exist only where tests link the code.
TEST(ApplicationLibrary, TheShippedLibraryExportsOnlyItsEntryPoint)
{
    // RTLD_LOCAL keeps the shipped library's symbols out of the lookups of libraries loaded later,
    // so it does not mix with the testing copy of the same code.
    void* shipped = dlopen(QString::fromStdWString(shippedAppLibrary()).toLocal8Bit().constData(), RTLD_LAZY | RTLD_LOCAL);
    ASSERT_NE(shipped, nullptr) << dlerror();
    EXPECT_NE(dlsym(shipped, pelvora::engine::kDefaultEntryPoint), nullptr);
    // These are mangled C++ names, so a changed namespace, name or parameter type changes the
    // string. A stale string would be absent from any library, which is why one is also looked up
    // in the testing library below.
    for (const char* seam : {"_ZN7pelvora8testonly13setApiBaseUrlERK7QString",
                             "_ZN7pelvora8testonly19setTrustedClientKeyERKSt8optionalI7QStringE",
                             "_ZN7pelvora8platform8Platform13secureStorageEv"})
        EXPECT_EQ(dlsym(shipped, seam), nullptr) << seam;

    // RTLD_NOLOAD gives a handle only if the library is already in the process, which it is
    // because the test links it. The handle still counts as a reference, returned by dlclose.
    void* testing = dlopen(QString::fromStdWString(testingAppLibrary()).toLocal8Bit().constData(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(testing, nullptr) << dlerror();
    EXPECT_NE(dlsym(testing, "_ZN7pelvora8testonly13setApiBaseUrlERK7QString"), nullptr); // the names above are real
    dlclose(testing);
}

TEST(EngineStreams, ResyncClearsFailedOutputStreams)
{
    // With either bit set, a stream drops everything written to it until the state is cleared.
    // Each stream gets a different bit, and good() requires that none is left.
    std::cout.setstate(std::ios::badbit);
    std::cerr.setstate(std::ios::failbit);
    resyncOutputStreams();
    EXPECT_TRUE(std::cout.good());
    EXPECT_TRUE(std::cerr.good());
}

TEST(MonitorDpi, UnknownMonitorIsTheBaseDpi)
{
    // A null screen falls back to 96. The real screen's value depends on the machine, so it is
    // only required not to be 0.
    EXPECT_EQ(monitorDpi(nullptr), 96u);
    EXPECT_GE(monitorDpi(QGuiApplication::primaryScreen()), 1u);
}

} // namespace
} // namespace pelvora::engine

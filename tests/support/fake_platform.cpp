/*
 * Answers platform calls from plain fields that a test sets, and keeps a record of the calls for
 * it to read. Calls that can be held count or record themselves before they wait and read their
 * answer after it, so a test can see a suspended call and still decide how it ends. Events run the
 * other way: the test fires the push, NFC and camera callbacks that the code under test
 * registered. Rasterising is the exception that does real work on the PDF it is given.
 */
#include "tests/support/fake_platform.h"

#include "plugins/printing/printing_service.h"

#include <QCoro/QCoroTimer>
#include <QWidget>

#include <atomic>

// QCoro moves from a non-const lvalue given to co_return, so members are handed out as copies.
namespace pelvora::test {

// ---- Secure storage ------------------------------------------------------------------------

void FakeSecureStorage::check(const std::optional<Failure>& failure, const QString& key)
{
    // A failure without `onlyKey` hits every key; one set for "a" lets "b" through.
    if (failure && (!failure->onlyKey || *failure->onlyKey == key))
        throw platform::SecureStorageError(failure->message.toStdString());
}

QCoro::Task<std::optional<QString>> FakeSecureStorage::read(QString key)
{
    ++readCount;
    // The local pointer keeps the event alive during the wait, even if the test resets `holdReads`
    // meanwhile.
    if (const std::shared_ptr<pelvora::detail::Event> hold = holdReads)
        co_await hold->wait();
    if (delay.count() > 0)
        co_await QCoro::sleepFor(delay);
    // Checked after the waits, so a failure injected or cleared while the read is suspended still
    // decides its outcome.
    check(readFailure, key);
    const auto found = entries.constFind(key);
    if (found == entries.constEnd())
        co_return std::nullopt;
    co_return *found;
}

QCoro::Task<void> FakeSecureStorage::write(QString key, QString value)
{
    ++writeCount;
    if (delay.count() > 0)
        co_await QCoro::sleepFor(delay);
    // Throws before the insert, so a failed write leaves the old entry in place, though it has
    // been counted.
    check(writeFailure, key);
    entries.insert(key, value);
}

QCoro::Task<void> FakeSecureStorage::remove(QString key)
{
    ++removeCount;
    if (delay.count() > 0)
        co_await QCoro::sleepFor(delay);
    check(removeFailure, key);
    // Removing a key that is not there completes normally.
    entries.remove(key);
}

void FakeSecureStorage::failReads(QString message, std::optional<QString> onlyKey)
{
    readFailure = Failure{std::move(message), std::move(onlyKey)};
}

void FakeSecureStorage::failWrites(QString message, std::optional<QString> onlyKey)
{
    writeFailure = Failure{std::move(message), std::move(onlyKey)};
}

void FakeSecureStorage::failRemoves(QString message, std::optional<QString> onlyKey)
{
    removeFailure = Failure{std::move(message), std::move(onlyKey)};
}

void FakeSecureStorage::stopAnswering()
{
    // Set without a key, these replace any failure injected earlier for a single key, and
    // `recover` does not bring that one back.
    failReads(noAnswerError);
    failWrites(noAnswerError);
    failRemoves(noAnswerError);
}

void FakeSecureStorage::recover()
{
    // Only the failures go: entries, counters, `delay` and `holdReads` stay as they are.
    readFailure.reset();
    writeFailure.reset();
    removeFailure.reset();
}

// ---- Preferences ---------------------------------------------------------------------------

namespace {

// Shared by all instances, so a version remembered from an earlier fake cannot match a value in a
// new one.
std::atomic<qint64> nextPreferenceVersion{1};

} // namespace

std::optional<QString> FakePreferences::getString(const QString& key) const
{
    // A missing key gives an invalid QVariant, so it fails the type test just as a value of
    // another type does.
    const QVariant value = values.value(key);
    if (value.typeId() != QMetaType::QString)
        return std::nullopt;
    return value.toString();
}

std::optional<bool> FakePreferences::getBool(const QString& key) const
{
    const QVariant value = values.value(key);
    if (value.typeId() != QMetaType::Bool)
        return std::nullopt;
    return value.toBool();
}

std::optional<qint64> FakePreferences::getInt(const QString& key) const
{
    const QVariant value = values.value(key);
    // `setInt` stores a LongLong, but a test that puts a plain 5 into `values` stores an Int; both
    // read back as 5.
    if (value.typeId() != QMetaType::LongLong && value.typeId() != QMetaType::Int)
        return std::nullopt;
    return value.toLongLong();
}

// Stores a value under a new version even when it equals the old one, so writing the same text
// twice counts as two changes.
qint64 FakePreferences::put(const QString& key, QVariant value)
{
    const qint64 version = nextPreferenceVersion++;
    // The stamp has to be made before `value` is moved from on the next line. Its text is a
    // shallow copy, which is what `versionOf` later recognises.
    stamps.insert(key, Stamp{version, value.typeId() == QMetaType::QString ? value.toString() : QString()});
    values.insert(key, std::move(value));
    return version;
}

// The stamp holds while the stored string is still the very one stamped (shared data), so a test
// that puts a value into `values` by hand is seen as a change.
std::optional<qint64> FakePreferences::versionOf(const QString& key) const
{
    const auto value = values.constFind(key);
    if (value == values.cend())
        return std::nullopt;
    const auto stamp = stamps.constFind(key);
    // Compares the buffers, not the characters. If "a" was stored through a setter as version 7
    // and the test then assigns a separately built "a", the buffers differ and the key gets a new
    // version.
    const bool same = stamp != stamps.cend()
                      && (value->typeId() != QMetaType::QString
                          || value->toString().isSharedWith(stamp->text));
    if (same)
        return stamp->version;
    const qint64 version = nextPreferenceVersion++;
    // Stamping the value here keeps the version steady: the next call finds the same buffer and
    // returns the same number. This is why a const getter changes `stamps`.
    stamps.insert(key, Stamp{version, value->typeId() == QMetaType::QString ? value->toString() : QString()});
    return version;
}

void FakePreferences::setString(const QString& key, const QString& value) { put(key, value); }
void FakePreferences::setBool(const QString& key, bool value) { put(key, value); }
void FakePreferences::setInt(const QString& key, qint64 value) { put(key, QVariant::fromValue<qint64>(value)); }

void FakePreferences::remove(const QString& key)
{
    values.remove(key);
    // Without this, a value put back by hand could take up the version of the removed one.
    stamps.remove(key);
}

bool FakePreferences::contains(const QString& key) const { return values.contains(key); }

platform::VersionedString FakePreferences::getStringIfChanged(const QString& key,
                                                              std::optional<qint64> knownVersion) const
{
    platform::VersionedString result;
    result.version = versionOf(key);
    if (!result.version)
        return result;
    // `version` is set at this point, so an empty `knownVersion` never equals it and a first-time
    // caller gets the text.
    result.unchanged = result.version == knownVersion;
    // A key that holds a bool or a number has a version but gives no text.
    if (!result.unchanged)
        result.text = getString(key);
    return result;
}

std::optional<qint64> FakePreferences::setStringVersioned(const QString& key, const QString& value)
{
    // Stores as `setString` does, but hands back the version, which the caller can pass to
    // `getStringIfChanged` to skip its own write.
    return put(key, value);
}

// ---- Files ---------------------------------------------------------------------------------

QCoro::Task<platform::FileSaveResult> FakeFileSaver::saveFile(QString name, QByteArray bytes, QString extension,
                                                              QString mimeType)
{
    saves.append(Save{name, bytes, extension, mimeType});
    switch (answer) {
    case platform::FileSaveResult::Status::Cancelled:
        co_return platform::FileSaveResult::cancelled();
    case platform::FileSaveResult::Status::Failed:
        co_return platform::FileSaveResult::failed(failureMessage);
    case platform::FileSaveResult::Status::Saved:
        break;
    }
    if (!savedPath.isEmpty())
        co_return platform::FileSaveResult::saved(savedPath);
    // An empty extension adds no dot: "report" with "pdf" gives "/fake/report.pdf", without it
    // "/fake/report".
    co_return platform::FileSaveResult::saved(QStringLiteral("/fake/") + name
                                              + (extension.isEmpty() ? QString() : QStringLiteral(".") + extension));
}

QCoro::Task<std::optional<platform::PickedFile>> FakeFileSelector::pickFile(QStringList allowedExtensions)
{
    // Recorded before the error is thrown, so a failed pick shows up too. `readError` wins over a
    // `file` that is also set.
    requests.append(allowedExtensions);
    if (readError)
        throw platform::FileSelectorError(readError->toStdString());
    co_return std::optional<platform::PickedFile>(file);
}

// ---- URL launcher --------------------------------------------------------------------------

QCoro::Task<bool> FakeUrlLauncher::openExternal(QUrl url)
{
    // The address is listed before any wait, so a test can check it while the launch is still
    // held.
    opened.append(url);
    if (const std::shared_ptr<pelvora::detail::Event> waitFor = hold)
        co_await waitFor->wait();
    if (delay.count() > 0)
        co_await QCoro::sleepFor(delay);
    co_return answer;
}

// ---- Geolocation ---------------------------------------------------------------------------

QCoro::Task<bool> FakeGeolocation::isLocationServiceEnabled() { co_return serviceEnabled; }

QCoro::Task<platform::LocationPermission> FakeGeolocation::checkPermission() { co_return permission; }

QCoro::Task<platform::LocationPermission> FakeGeolocation::requestPermission()
{
    // Counted even when the permission is denied for good and the request changes nothing.
    ++permissionRequests;
    // As on the real platforms, a permission denied for good is not asked again.
    if (permission != platform::LocationPermission::DeniedForever)
        permission = permissionAfterRequest;
    co_return permission;
}

QCoro::Task<std::optional<platform::Position>> FakeGeolocation::currentPosition(
    std::optional<std::chrono::milliseconds> timeout)
{
    positionRequests.append(timeout);
    // `timeout` does not bound this wait; it is compared with `positionDelay` alone, once the
    // event has fired.
    if (const std::shared_ptr<pelvora::detail::Event> hold = holdPosition)
        co_await hold->wait();
    if (positionDelay.count() > 0) {
        // With a timeout of 100 ms and a delay of 250 ms the caller waits 100 ms and gets nothing.
        // The comparison is strict, so a timeout of exactly 250 ms still gets the position.
        if (timeout && *timeout < positionDelay) {
            co_await QCoro::sleepFor(*timeout);
            co_return std::nullopt;
        }
        co_await QCoro::sleepFor(positionDelay);
    }
    co_return std::optional<platform::Position>(position);
}

// ---- Local authentication ------------------------------------------------------------------

QCoro::Task<bool> FakeLocalAuthentication::isDeviceSupported() { co_return deviceSupported; }

QCoro::Task<bool> FakeLocalAuthentication::canCheckBiometrics() { co_return biometrics; }

QCoro::Task<bool> FakeLocalAuthentication::authenticate(QString reason, platform::AuthenticationOptions options)
{
    // Recorded before the throw, so `prompts` also holds the prompts that ended in an error.
    prompts.append(Prompt{reason, options});
    if (error)
        throw platform::LocalAuthenticationError(error->toStdString());
    co_return answer;
}

// ---- Push messaging ------------------------------------------------------------------------

QCoro::Task<void> FakePushMessaging::initializeCore()
{
    // Failed attempts count as well, which lets a test see retries.
    ++initCalls;
    if (initError)
        throw platform::PushMessagingError(initError->toStdString());
    co_return;
}

void FakePushMessaging::setBackgroundMessageHandler(std::function<QCoro::Task<void>(platform::PushMessage)> handler)
{
    backgroundHandler = std::move(handler);
}

QCoro::Task<void> FakePushMessaging::setAutoInitEnabled(bool enabled)
{
    autoInitEnabled = enabled;
    co_return;
}

QCoro::Task<void> FakePushMessaging::requestPermission(bool, bool, bool)
{
    ++permissionRequests;
    co_return;
}

QCoro::Task<void> FakePushMessaging::setForegroundPresentationOptions(bool, bool, bool) { co_return; }

// The message is not used up: each call returns `launchMessage` until the test clears it.
QCoro::Task<std::optional<platform::PushMessage>> FakePushMessaging::initialMessage() { co_return std::optional<platform::PushMessage>(launchMessage); }

QCoro::Task<std::optional<QString>> FakePushMessaging::token() { co_return std::optional<QString>(currentToken); }

platform::Subscription FakePushMessaging::onTokenRefresh(std::function<void(const QString&)> listener)
{
    return tokenListeners.add(std::move(listener));
}

platform::Subscription FakePushMessaging::onForegroundMessage(std::function<void(const platform::PushMessage&)> listener)
{
    return foregroundListeners.add(std::move(listener));
}

platform::Subscription FakePushMessaging::onMessageOpened(std::function<void(const platform::PushMessage&)> listener)
{
    return openedListeners.add(std::move(listener));
}

// ---- NFC -----------------------------------------------------------------------------------

QCoro::Task<std::optional<platform::NdefMessage>> FakeNfcTag::read()
{
    if (error)
        throw platform::NfcError(error->toStdString());
    // Gives `current`, which writing and formatting update; `cachedMessage` reports the separate
    // `cached` field, which neither of them touches.
    co_return std::optional<platform::NdefMessage>(current);
}

QCoro::Task<void> FakeNfcTag::write(platform::NdefMessage message)
{
    if (error)
        throw platform::NfcError(error->toStdString());
    // `written` keeps the whole history while `current` holds the last message. `writable` and
    // `maximumSize` are only reported to the caller, not applied here.
    written.append(message);
    current = message;
    co_return;
}

QCoro::Task<void> FakeNfcTag::format(platform::NdefMessage firstMessage)
{
    if (error)
        throw platform::NfcError(error->toStdString());
    formatted.append(firstMessage);
    // From here on `ndef` returns this tag, so a tag that was blank can be read and written like
    // any other.
    hasNdef = true;
    current = firstMessage;
    co_return;
}

QCoro::Task<platform::NfcAvailability> FakeNfc::availability() { co_return state; }

QCoro::Task<void> FakeNfc::startSession(std::function<void(std::shared_ptr<platform::NfcTag>)> onDiscovered)
{
    // Throws before anything changes, so a failed start is not counted and leaves an earlier
    // session's callback in place.
    if (startError)
        throw platform::NfcError(startError->toStdString());
    ++sessionsStarted;
    // A second start replaces the callback, so tags go to the latest session only.
    discovered = std::move(onDiscovered);
    co_return;
}

QCoro::Task<void> FakeNfc::stopSession(std::optional<QString> errorText)
{
    stops.append(errorText);
    // The stored callback is the only sign of a running session; once it is empty,
    // `sessionRunning` and `discover` give false.
    discovered = nullptr;
    co_return;
}

bool FakeNfc::discover(std::shared_ptr<platform::NfcTag> tag)
{
    if (!discovered)
        return false;
    // A copy: the callback may stop the session, which drops the stored one.
    auto callback = discovered;
    callback(std::move(tag));
    return true;
}

// ---- Camera scanner ------------------------------------------------------------------------

FakeCameraController::FakeCameraController()
{
    current.initialized = true;
    current.torch = platform::TorchState::Off;
}

FakeCameraController::~FakeCameraController()
{
    // The list is held weakly, so a controller that outlives its scanner finds nothing to leave.
    // Removal here keeps `controllers` free of dangling pointers.
    if (auto list = registry.lock())
        list->removeAll(this);
}

QCoro::Task<void> FakeCameraController::start()
{
    ++starts;
    // On a failed start the state takes the error and the handler runs before the exception is
    // thrown, so a listener sees the error ahead of the caller. The error stays in the state until
    // a start succeeds or `changeState` replaces it.
    if (startError) {
        current.running = false;
        current.error = platform::CameraError{platform::CameraError::Code::Generic, *startError};
        if (stateChanged)
            stateChanged();
        throw platform::CameraScannerError(startError->toStdString());
    }
    current.running = true;
    current.error.reset();
    if (stateChanged)
        stateChanged();
    co_return;
}

QCoro::Task<void> FakeCameraController::stop()
{
    ++stops;
    current.running = false;
    if (stateChanged)
        stateChanged();
    co_return;
}

QCoro::Task<void> FakeCameraController::toggleTorch()
{
    // The injected error is checked ahead of the missing torch. Either way the state is left alone
    // and the handler is not called.
    if (torchError)
        throw platform::CameraScannerError(torchError->toStdString());
    if (current.torch == platform::TorchState::Unavailable)
        throw platform::CameraScannerError("torch unavailable");
    current.torch = current.torch == platform::TorchState::On ? platform::TorchState::Off : platform::TorchState::On;
    if (stateChanged)
        stateChanged();
    co_return;
}

void FakeCameraController::dispose()
{
    disposed = true;
    // Unlike `stop`, this does not call the state handler. The controller also stays in the
    // scanner's list until it is destroyed.
    current.running = false;
}

// A plain empty widget; under Qt's ownership rules `parent` deletes it, and with a null parent the
// caller has to.
QWidget* FakeCameraController::createPreview(QWidget* parent) { return new QWidget(parent); }

void FakeCameraController::detect(const QStringList& codes)
{
    // Codes that arrive before a handler is set are dropped, not kept for later.
    if (detected)
        detected(codes);
}

void FakeCameraController::changeState(const platform::CameraScannerState& state)
{
    // Replaces the whole state, including torch and error, so start from a copy of `current` to
    // change a single field.
    current = state;
    if (stateChanged)
        stateChanged();
}

std::unique_ptr<platform::CameraScannerController> FakeCameraScanner::createController()
{
    auto controller = std::make_unique<FakeCameraController>();
    // Copied at creation: setting the scanner's `startError` later affects new controllers, not
    // those already handed out.
    controller->startError = startError;
    controller->registry = live;
    // The list does not own the controller; its destructor takes the pointer out again through
    // `registry`.
    live->append(controller.get());
    return controller;
}

// ---- Printing ------------------------------------------------------------------------------

QCoro::Task<bool> FakePrinting::printPdf(QByteArray pdf)
{
    // Thrown before the PDF is recorded, so `printed` holds only jobs that reached the dialog.
    if (printError)
        throw platform::PrintingError(printError->toStdString());
    printed.append(pdf);
    // The PDF is already in `printed` here, so a test can inspect it while the dialog is still
    // open. `printAnswer` is read after the wait.
    if (const std::shared_ptr<pelvora::detail::Event> hold = holdPrint)
        co_await hold->wait();
    co_return printAnswer;
}

QCoro::Task<platform::FileSaveResult> FakePrinting::sharePdf(QByteArray pdf, QString fileName)
{
    shared.append(Share{pdf, fileName});
    co_return platform::FileSaveResult(shareAnswer);
}

QCoro::Task<QImage> FakePrinting::rasterizePage(QByteArray pdf, int pageIndex, double dpi)
{
    // Requests that go on to fail are recorded too.
    rasters.append(Raster{pageIndex, dpi});
    if (rasterError)
        throw platform::PrintingError(rasterError->toStdString());
    // `loaded` stays in scope until the page is drawn, because the renderer works on the document
    // taken from it.
    std::unique_ptr<plugins::LoadedPdf> loaded = co_await plugins::LoadedPdf::open(std::move(pdf));
    co_return plugins::renderPdfPage(loaded->document(), pageIndex, dpi);
}

// ---- All at once ---------------------------------------------------------------------------

FakePlatform installFakePlatform()
{
    // The values follow the member order of `FakePlatform`; a new service has to be added at the
    // same place in both, and also registered below.
    FakePlatform fakes{
        std::make_shared<FakeSecureStorage>(),
        std::make_shared<FakePreferences>(),
        std::make_shared<FakeFileSaver>(),
        std::make_shared<FakeFileSelector>(),
        std::make_shared<FakeClipboard>(),
        std::make_shared<FakeUrlLauncher>(),
        std::make_shared<FakeGeolocation>(),
        std::make_shared<FakeLocalAuthentication>(),
        std::make_shared<FakePushMessaging>(),
        std::make_shared<FakeNfc>(),
        std::make_shared<FakeCameraScanner>(),
        std::make_shared<FakePrinting>(),
        std::make_shared<FakePackageInformation>(),
        std::make_shared<FakeSystemSound>(),
        std::make_shared<FakeSystemTextScale>(),
    };
    using platform::Platform;
    // The registry and the returned struct share the same objects, so a field changed through
    // `fakes` is what the code under test meets next. Calling this again registers a new set, and
    // fakes kept from an earlier call no longer receive new lookups.
    Platform::setSecureStorage(fakes.secureStorage);
    Platform::setPreferences(fakes.preferences);
    Platform::setFileSaver(fakes.fileSaver);
    Platform::setFileSelector(fakes.fileSelector);
    Platform::setClipboard(fakes.clipboard);
    Platform::setUrlLauncher(fakes.urlLauncher);
    Platform::setGeolocation(fakes.geolocation);
    Platform::setLocalAuthentication(fakes.localAuthentication);
    Platform::setPushMessaging(fakes.pushMessaging);
    Platform::setNfc(fakes.nfc);
    Platform::setCameraScanner(fakes.cameraScanner);
    Platform::setPrinting(fakes.printing);
    Platform::setPackageInformation(fakes.packageInformation);
    Platform::setSystemSound(fakes.systemSound);
    Platform::setSystemTextScale(fakes.systemTextScale);
    return fakes;
}

} // namespace pelvora::test

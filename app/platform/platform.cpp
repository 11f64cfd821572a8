/*
 * Keeps the process-wide registry of platform services and supplies the shared behaviour of
 * preference stores. The registry is one static shared pointer per service type: a setter fills
 * it, the matching getter dereferences it or throws, and clear() empties it, so a service has to
 * be installed before its getter is called. The preference defaults build the versioned and
 * grouped operations from getString, setString and remove, so a store without versions needs just
 * the basic calls. The two off-thread writes end in those same operations and decide only where
 * they run.
 */
#include "app/platform/platform.h"

#include "app/base/async.h"
#include "app/platform/desktop_services.h"

#include <QAtomicInteger>

#include <stdexcept>
#include <utility>

namespace pelvora::platform {
namespace {

// Source of instanceId(), counting from 1. Relaxed order is enough because the numbers must be
// distinct and order nothing else; the atomic step lets stores be constructed on several threads.
QAtomicInteger<quint64> nextPreferencesInstance{1};

// The type is the key: each T gets its own static pointer, so a getter and its setter must name
// the same type. Returned by reference so that setters can assign to it.
template <typename T>
std::shared_ptr<T>& slot()
{
    // Created on first use, so it does not depend on the order in which other statics are
    // initialised. The language guards that initialisation, not later assignments.
    static std::shared_ptr<T> service;
    return service;
}

// Hands out a plain reference while the slot keeps the ownership. Replacing or clearing the
// service can therefore end the life of an object a caller still refers to.
template <typename T>
T& require(const char* name)
{
    auto& service = slot<T>();
    if (!service)
        throw std::logic_error(std::string("platform service not installed: ") + name);
    return *service;
}

} // namespace

Preferences::Preferences()
    : id(nextPreferencesInstance.fetchAndAddRelaxed(1))
{
}

// Ignores the known version and reports no version and unchanged = false, so a caller that passes
// one still gets the text.
VersionedString Preferences::getStringIfChanged(const QString& key, std::optional<qint64>) const
{
    return VersionedString{std::nullopt, false, getString(key)};
}

std::vector<VersionedString> Preferences::getStringsIfChanged(const std::vector<VersionedKey>& keys) const
{
    std::vector<VersionedString> reads;
    reads.reserve(keys.size());
    // Results line up with the keys by index. The call is virtual, so a store that overrides just
    // the single read is honoured here too.
    for (const VersionedKey& key : keys)
        reads.push_back(getStringIfChanged(key.key, key.knownVersion));
    return reads;
}

std::optional<qint64> Preferences::setStringVersioned(const QString& key, const QString& value)
{
    setString(key, value);
    return std::nullopt;
}

// Goes through setStringVersioned, so a store overriding that one still returns its version.
// Invalid UTF-8 is stored as replacement characters, not byte for byte.
std::optional<qint64> Preferences::setUtf8Versioned(const QString& key, const QByteArray& utf8)
{
    return setStringVersioned(key, QString::fromUtf8(utf8));
}

// All-or-nothing holds here only as far as the single writes do not fail: an exception leaves the
// earlier writes of the list in place.
std::vector<std::optional<qint64>> Preferences::setStrings(const std::vector<StringWrite>& writes)
{
    std::vector<std::optional<qint64>> versions;
    versions.reserve(writes.size());
    for (const StringWrite& write : writes) {
        // The bytes win when a write carries both forms.
        if (write.utf8) {
            versions.push_back(setStringVersioned(write.key, QString::fromUtf8(*write.utf8)));
        } else if (write.text) {
            versions.push_back(setStringVersioned(write.key, *write.text));
        } else {
            // The empty entry keeps the result aligned with the writes: for store, remove, store,
            // the third version stays at index 2.
            remove(write.key);
            versions.emplace_back();
        }
    }
    return versions;
}

// Below this the hop to a worker costs more than the write.
constexpr qsizetype offThreadFrom = 256 * 1024;

QCoro::Task<std::vector<std::optional<qint64>>> Preferences::setStringsOffThread(std::vector<StringWrite> writes)
{
    // Removals count as nothing and text counts its UTF-16 units, so this is a measure of size,
    // not the exact bytes stored. Two values of 150 KB pass the 262,144 limit together, though
    // neither does alone.
    qsizetype bytes = 0;
    for (const StringWrite& write : writes)
        bytes += write.utf8 ? write.utf8->size() : write.text ? write.text->size() : 0;
    // Held by this task, which ends on the main thread: the store outlives the write and is never
    // let go on the worker.
    const std::shared_ptr<Preferences> held = weak_from_this().lock();
    // The pointer is null when no shared_ptr owns the store, for example one on the stack. Its
    // lifetime could not be held across the wait, so it is written in place.
    if (!held || !callableFromAnyThread() || bytes < offThreadFrom)
        co_return setStrings(writes);
    // The closure gets a bare pointer so that it owns no share of the store; `held` in the
    // coroutine keeps the store alive.
    Preferences* store = held.get();
    const auto write = [store, writes = std::move(writes)] { return store->setStrings(writes); };
    co_return co_await onWorkerThread(write);
}

QCoro::Task<std::optional<qint64>> Preferences::setUtf8VersionedOffThread(QString key, QByteArray utf8)
{
    // One value goes from a larger size: below it the trips to the worker and back cost a redeem
    // more than its write holds the window (a redeem at 500 and 1,000 cards, its copy 0.3 and 0.5
    // MB sealed, took 1 to 3 ms longer on a busy machine with the write on a worker, and a write of
    // 2 MB holds the window a few milliseconds).
    constexpr qsizetype oneValueOffThreadFrom = 2 * 1024 * 1024;
    const std::shared_ptr<Preferences> held = weak_from_this().lock();
    // Exactly 2,097,152 bytes go to the worker, one byte fewer stays here.
    if (!held || !callableFromAnyThread() || utf8.size() < oneValueOffThreadFrom)
        co_return setUtf8Versioned(key, utf8);
    Preferences* store = held.get();
    // The bytes are let go on the worker before the caller resumes: a sealed text's buffer is
    // taken again by the next seal only once nothing holds it.
    auto write = [store, key = std::move(key), utf8 = std::move(utf8)]() mutable {
        // Emptying the capture leaves `bytes` as this closure's one hold on the buffer, dropped
        // when the call returns, even if the closure itself lives longer. This is why the lambda
        // is mutable.
        const QByteArray bytes = std::exchange(utf8, QByteArray());
        return store->setUtf8Versioned(key, bytes);
    };
    // Moved, because a copy of the closure would share the buffer and keep it held.
    co_return co_await onWorkerThread(std::move(write));
}

SecureStorage& Platform::secureStorage() { return require<SecureStorage>("secure storage"); }
Preferences& Platform::preferences() { return require<Preferences>("preferences"); }
FileSaver& Platform::fileSaver() { return require<FileSaver>("file saver"); }
FileSelector& Platform::fileSelector() { return require<FileSelector>("file selector"); }
Clipboard& Platform::clipboard() { return require<Clipboard>("clipboard"); }
UrlLauncher& Platform::urlLauncher() { return require<UrlLauncher>("URL launcher"); }
Geolocation& Platform::geolocation() { return require<Geolocation>("geolocation"); }
LocalAuthentication& Platform::localAuthentication() { return require<LocalAuthentication>("local authentication"); }
PushMessaging& Platform::pushMessaging() { return require<PushMessaging>("push messaging"); }
Nfc& Platform::nfc() { return require<Nfc>("NFC"); }
CameraScanner& Platform::cameraScanner() { return require<CameraScanner>("camera scanner"); }
Printing& Platform::printing() { return require<Printing>("printing"); }
PackageInformation& Platform::packageInformation() { return require<PackageInformation>("package information"); }
SystemSound& Platform::systemSound() { return require<SystemSound>("system sound"); }
SystemTextScale& Platform::systemTextScale() { return require<SystemTextScale>("system text scale"); }

// Installing again lets go of the previous service. A null pointer leaves the slot as if nothing
// had been installed, so the getter throws.
void Platform::setSecureStorage(std::shared_ptr<SecureStorage> service) { slot<SecureStorage>() = std::move(service); }
void Platform::setPreferences(std::shared_ptr<Preferences> service) { slot<Preferences>() = std::move(service); }
void Platform::setFileSaver(std::shared_ptr<FileSaver> service) { slot<FileSaver>() = std::move(service); }
void Platform::setFileSelector(std::shared_ptr<FileSelector> service) { slot<FileSelector>() = std::move(service); }
void Platform::setClipboard(std::shared_ptr<Clipboard> service) { slot<Clipboard>() = std::move(service); }
void Platform::setUrlLauncher(std::shared_ptr<UrlLauncher> service) { slot<UrlLauncher>() = std::move(service); }
void Platform::setGeolocation(std::shared_ptr<Geolocation> service) { slot<Geolocation>() = std::move(service); }
void Platform::setLocalAuthentication(std::shared_ptr<LocalAuthentication> service) { slot<LocalAuthentication>() = std::move(service); }
void Platform::setPushMessaging(std::shared_ptr<PushMessaging> service) { slot<PushMessaging>() = std::move(service); }
void Platform::setNfc(std::shared_ptr<Nfc> service) { slot<Nfc>() = std::move(service); }
void Platform::setCameraScanner(std::shared_ptr<CameraScanner> service) { slot<CameraScanner>() = std::move(service); }
void Platform::setPrinting(std::shared_ptr<Printing> service) { slot<Printing>() = std::move(service); }
void Platform::setPackageInformation(std::shared_ptr<PackageInformation> service) { slot<PackageInformation>() = std::move(service); }
void Platform::setSystemSound(std::shared_ptr<SystemSound> service) { slot<SystemSound>() = std::move(service); }
void Platform::setSystemTextScale(std::shared_ptr<SystemTextScale> service) { slot<SystemTextScale>() = std::move(service); }

// The slots are not listed anywhere, so a new service needs its own line here as well as a getter
// and a setter.
void Platform::clear()
{
    slot<SecureStorage>().reset();
    slot<Preferences>().reset();
    slot<FileSaver>().reset();
    slot<FileSelector>().reset();
    slot<Clipboard>().reset();
    slot<UrlLauncher>().reset();
    slot<Geolocation>().reset();
    slot<LocalAuthentication>().reset();
    slot<PushMessaging>().reset();
    slot<Nfc>().reset();
    slot<CameraScanner>().reset();
    slot<Printing>().reset();
    slot<PackageInformation>().reset();
    slot<SystemSound>().reset();
    slot<SystemTextScale>().reset();
}

void installDesktopServices()
{
    // Shared ownership matters here: without it weak_from_this() would be empty and every write
    // would stay on the calling thread.
    Platform::setPreferences(std::make_shared<SqlitePreferences>());
    Platform::setClipboard(std::make_shared<QtClipboard>());
    // Installed even though it is the unavailable variant, so that nfc() returns an object to ask
    // instead of throwing.
    Platform::setNfc(std::make_shared<UnavailableNfc>());
    Platform::setCameraScanner(std::make_shared<UnavailableCameraScanner>());
    Platform::setPackageInformation(std::make_shared<BuildPackageInformation>());
    Platform::setSystemSound(std::make_shared<QtSystemSound>());
    Platform::setSystemTextScale(std::make_shared<DesktopTextScale>());
}

} // namespace pelvora::platform

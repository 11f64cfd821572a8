#pragma once

// In-memory stand-ins for every platform service. installFakePlatform() puts a fresh set into the
// registry and hands them back so a test can set answers and read what the code under test did.

#include "app/base/async.h"
#include "app/platform/platform.h"
#include "app/platform/subscription.h"

#include <QHash>
#include <QList>
#include <QUrl>
#include <QVariant>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>

namespace pelvora::test {

// Secure storage in a map, with failure injection per operation (optionally for one key only) and an
// optional delay before each operation completes.
class FakeSecureStorage : public platform::SecureStorage {
public:
    // What a keyring that did not answer says.
    static inline const QString noAnswerError =
        QStringLiteral("The name org.freedesktop.secrets was not provided by any .service files");
    // What a keyring says about an entry it can no longer decrypt.
    static inline const QString decryptError =
        QStringLiteral("BadPaddingException: error:1e000065:Cipher functions:OPENSSL_internal:BAD_DECRYPT");

    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<void> write(QString key, QString value) override;
    QCoro::Task<void> remove(QString key) override;

    // Every later read (of `onlyKey`, or of every key) throws SecureStorageError(message).
    void failReads(QString message, std::optional<QString> onlyKey = std::nullopt);
    void failWrites(QString message, std::optional<QString> onlyKey = std::nullopt);
    void failRemoves(QString message, std::optional<QString> onlyKey = std::nullopt);
    // The keyring stops answering: every operation fails with noAnswerError.
    void stopAnswering();
    // Clears every injected failure.
    void recover();

    QHash<QString, QString> entries;
    // Waited before each operation acts (lets concurrent callers interleave).
    std::chrono::milliseconds delay{0};
    // When set, every read waits (after counting itself) until it is fired.
    std::shared_ptr<pelvora::detail::Event> holdReads;
    int readCount = 0;
    int writeCount = 0;
    int removeCount = 0;

private:
    struct Failure {
        QString message;
        std::optional<QString> onlyKey;
    };
    static void check(const std::optional<Failure>& failure, const QString& key);

    std::optional<Failure> readFailure;
    std::optional<Failure> writeFailure;
    std::optional<Failure> removeFailure;
};

// Preferences in a map. Values keep their type: reading a value with another type's getter gives
// nothing, which catches code that writes a key as one type and reads it as another. Every write
// through the setters takes a new version (unique across all fakes of the process); a value put
// into `values` directly counts as changed.
class FakePreferences : public platform::Preferences {
public:
    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setInt(const QString& key, qint64 value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;
    platform::VersionedString getStringIfChanged(const QString& key, std::optional<qint64> knownVersion) const override;
    std::optional<qint64> setStringVersioned(const QString& key, const QString& value) override;

    QHash<QString, QVariant> values;

private:
    struct Stamp {
        qint64 version;
        QString text; // shares the stored string's data while the value is the one stamped
    };
    qint64 put(const QString& key, QVariant value);
    std::optional<qint64> versionOf(const QString& key) const;

    mutable QHash<QString, Stamp> stamps;
};

class FakeFileSaver : public platform::FileSaver {
public:
    struct Save {
        QString name;
        QByteArray bytes;
        QString extension;
        QString mimeType;
    };

    QCoro::Task<platform::FileSaveResult> saveFile(QString name, QByteArray bytes, QString extension,
                                                   QString mimeType) override;

    // Every call is recorded, whatever it answers.
    QList<Save> saves;
    // Saved answers "/fake/<name>.<extension>" unless `savedPath` is set.
    platform::FileSaveResult::Status answer = platform::FileSaveResult::Status::Saved;
    QString savedPath;
    QString failureMessage = QStringLiteral("disk full");
};

class FakeFileSelector : public platform::FileSelector {
public:
    QCoro::Task<std::optional<platform::PickedFile>> pickFile(QStringList allowedExtensions) override;

    // What the next picks give: nothing means the user cancelled.
    std::optional<platform::PickedFile> file;
    // When set, picking throws FileSelectorError with it.
    std::optional<QString> readError;
    QList<QStringList> requests;
};

class FakeClipboard : public platform::Clipboard {
public:
    std::optional<QString> text() const override { return content; }
    void setText(const QString& text) override { content = text; }

    std::optional<QString> content;
};

class FakeUrlLauncher : public platform::UrlLauncher {
public:
    QCoro::Task<bool> openExternal(QUrl url) override;

    QList<QUrl> opened;
    bool answer = true;
    // Waited before answering.
    std::chrono::milliseconds delay{0};
    // When set, every open waits (after recording its address) until it is fired.
    std::shared_ptr<pelvora::detail::Event> hold;
};

class FakeGeolocation : public platform::Geolocation {
public:
    QCoro::Task<bool> isLocationServiceEnabled() override;
    QCoro::Task<platform::LocationPermission> checkPermission() override;
    QCoro::Task<platform::LocationPermission> requestPermission() override;
    QCoro::Task<std::optional<platform::Position>> currentPosition(
        std::optional<std::chrono::milliseconds> timeout) override;

    bool serviceEnabled = true;
    platform::LocationPermission permission = platform::LocationPermission::WhileInUse;
    // What a permission request turns `permission` into.
    platform::LocationPermission permissionAfterRequest = platform::LocationPermission::WhileInUse;
    // Nothing: the platform has no fix.
    std::optional<platform::Position> position;
    // Waited before the position arrives.
    std::chrono::milliseconds positionDelay{0};
    // When set, every position request waits (after recording itself) until it is fired.
    std::shared_ptr<pelvora::detail::Event> holdPosition;
    int permissionRequests = 0;
    QList<std::optional<std::chrono::milliseconds>> positionRequests;
};

class FakeLocalAuthentication : public platform::LocalAuthentication {
public:
    QCoro::Task<bool> isDeviceSupported() override;
    QCoro::Task<bool> canCheckBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason, platform::AuthenticationOptions options) override;

    bool deviceSupported = false;
    bool biometrics = false;
    bool answer = false;
    // When set, authenticate throws LocalAuthenticationError with it.
    std::optional<QString> error;
    struct Prompt {
        QString reason;
        platform::AuthenticationOptions options;
    };
    QList<Prompt> prompts;
};

class FakePushMessaging : public platform::PushMessaging {
public:
    QCoro::Task<void> initializeCore() override;
    void setBackgroundMessageHandler(std::function<QCoro::Task<void>(platform::PushMessage)> handler) override;
    QCoro::Task<void> setAutoInitEnabled(bool enabled) override;
    QCoro::Task<void> requestPermission(bool alert, bool badge, bool sound) override;
    QCoro::Task<void> setForegroundPresentationOptions(bool alert, bool badge, bool sound) override;
    QCoro::Task<std::optional<platform::PushMessage>> initialMessage() override;
    QCoro::Task<std::optional<QString>> token() override;
    platform::Subscription onTokenRefresh(std::function<void(const QString&)> listener) override;
    platform::Subscription onForegroundMessage(std::function<void(const platform::PushMessage&)> listener) override;
    platform::Subscription onMessageOpened(std::function<void(const platform::PushMessage&)> listener) override;

    // The test's side: deliver events to the listeners.
    void refreshToken(const QString& newToken) { tokenListeners.notify(newToken); }
    void receiveForeground(const platform::PushMessage& message) { foregroundListeners.notify(message); }
    void openMessage(const platform::PushMessage& message) { openedListeners.notify(message); }

    // When set, initializeCore throws PushMessagingError with it (as this desktop's push does).
    std::optional<QString> initError;
    std::optional<QString> currentToken;
    std::optional<platform::PushMessage> launchMessage;
    int initCalls = 0;
    int permissionRequests = 0;
    std::optional<bool> autoInitEnabled;
    std::function<QCoro::Task<void>(platform::PushMessage)> backgroundHandler;

    int tokenListenerCount() const { return tokenListeners.size(); }
    int foregroundListenerCount() const { return foregroundListeners.size(); }
    int openedListenerCount() const { return openedListeners.size(); }

private:
    platform::ListenerList<QString> tokenListeners;
    platform::ListenerList<platform::PushMessage> foregroundListeners;
    platform::ListenerList<platform::PushMessage> openedListeners;
};

// A tag the test presents to an NFC session.
class FakeNfcTag : public platform::NfcTag, public platform::NfcNdefTag, public platform::NfcNdefFormatter {
public:
    platform::NfcNdefTag* ndef() override { return hasNdef ? this : nullptr; }
    platform::NfcNdefFormatter* ndefFormatter() override { return formattable ? this : nullptr; }

    bool isWritable() const override { return writable; }
    int maxSize() const override { return maximumSize; }
    std::optional<platform::NdefMessage> cachedMessage() const override { return cached; }
    QCoro::Task<std::optional<platform::NdefMessage>> read() override;
    QCoro::Task<void> write(platform::NdefMessage message) override;
    QCoro::Task<void> format(platform::NdefMessage firstMessage) override;

    bool hasNdef = true;
    bool formattable = false;
    bool writable = true;
    int maximumSize = 0;
    std::optional<platform::NdefMessage> cached;
    // What read() gives.
    std::optional<platform::NdefMessage> current;
    // When set, read/write/format throw NfcError with it.
    std::optional<QString> error;
    QList<platform::NdefMessage> written;
    QList<platform::NdefMessage> formatted;
};

class FakeNfc : public platform::Nfc {
public:
    QCoro::Task<platform::NfcAvailability> availability() override;
    QCoro::Task<void> startSession(std::function<void(std::shared_ptr<platform::NfcTag>)> onDiscovered) override;
    QCoro::Task<void> stopSession(std::optional<QString> errorText) override;

    // Hands the tag to the running session's callback; false when no session runs.
    bool discover(std::shared_ptr<platform::NfcTag> tag);
    bool sessionRunning() const { return static_cast<bool>(discovered); }

    platform::NfcAvailability state = platform::NfcAvailability::Enabled;
    // When set, startSession throws NfcError with it.
    std::optional<QString> startError;
    int sessionsStarted = 0;
    // The error text of every stop, in order (nothing for a stop without text).
    QList<std::optional<QString>> stops;

private:
    std::function<void(std::shared_ptr<platform::NfcTag>)> discovered;
};

class FakeCameraController : public platform::CameraScannerController {
public:
    FakeCameraController();
    ~FakeCameraController() override;

    QCoro::Task<void> start() override;
    QCoro::Task<void> stop() override;
    QCoro::Task<void> toggleTorch() override;
    void dispose() override;
    platform::CameraScannerState state() const override { return current; }
    void setStateChangedHandler(std::function<void()> handler) override { stateChanged = std::move(handler); }
    void setDetectionHandler(std::function<void(const QStringList&)> handler) override { detected = std::move(handler); }
    QWidget* createPreview(QWidget* parent) override;

    // The test's side.
    void detect(const QStringList& codes);
    void changeState(const platform::CameraScannerState& state);

    // Starts initialised, stopped, torch off, without error.
    platform::CameraScannerState current;
    // When set, start throws CameraScannerError with it and the state takes the error.
    std::optional<QString> startError;
    std::optional<QString> torchError;
    int starts = 0;
    int stops = 0;
    bool disposed = false;

private:
    friend class FakeCameraScanner;
    std::function<void()> stateChanged;
    std::function<void(const QStringList&)> detected;
    std::weak_ptr<QList<FakeCameraController*>> registry;
};

class FakeCameraScanner : public platform::CameraScanner {
public:
    std::unique_ptr<platform::CameraScannerController> createController() override;

    // The controllers handed out that still exist (their callers own them), oldest first.
    QList<FakeCameraController*> controllers() const { return *live; }
    FakeCameraController* lastController() const { return live->isEmpty() ? nullptr : live->last(); }

    // Applied to every new controller.
    std::optional<QString> startError;

private:
    std::shared_ptr<QList<FakeCameraController*>> live = std::make_shared<QList<FakeCameraController*>>();
};

// Records printed and shared PDFs; rasterising renders the PDF for real with Qt PDF.
class FakePrinting : public platform::Printing {
public:
    QCoro::Task<bool> printPdf(QByteArray pdf) override;
    QCoro::Task<platform::FileSaveResult> sharePdf(QByteArray pdf, QString fileName) override;
    QCoro::Task<QImage> rasterizePage(QByteArray pdf, int pageIndex, double dpi) override;

    QList<QByteArray> printed;
    bool printAnswer = true;
    // When set, the print dialog stays open (printPdf does not return) until it is fired.
    std::shared_ptr<pelvora::detail::Event> holdPrint;
    struct Share {
        QByteArray pdf;
        QString fileName;
    };
    QList<Share> shared;
    platform::FileSaveResult shareAnswer = platform::FileSaveResult::saved(QStringLiteral("/fake/shared.pdf"));
    // When set, rasterising throws PrintingError with it.
    std::optional<QString> rasterError;
    // When set, the print dialog throws PrintingError with it (nothing is printed).
    std::optional<QString> printError;
    struct Raster {
        int pageIndex;
        double dpi;
    };
    QList<Raster> rasters;
};

class FakePackageInformation : public platform::PackageInformation {
public:
    platform::PackageInfo info() const override { return package; }
    platform::PackageInfo package{QStringLiteral("Pelvora"), QStringLiteral("pelvora"), QStringLiteral("1.0.24"),
                                  QStringLiteral("41")};
};

class FakeSystemSound : public platform::SystemSound {
public:
    void playClick() override { ++clicks; }
    int clicks = 0;
};

// The system's text size: 1.0 unless a test sets another.
class FakeSystemTextScale : public platform::SystemTextScale {
public:
    double factor() const override { return value; }
    double value = 1.0;
};

struct FakePlatform {
    std::shared_ptr<FakeSecureStorage> secureStorage;
    std::shared_ptr<FakePreferences> preferences;
    std::shared_ptr<FakeFileSaver> fileSaver;
    std::shared_ptr<FakeFileSelector> fileSelector;
    std::shared_ptr<FakeClipboard> clipboard;
    std::shared_ptr<FakeUrlLauncher> urlLauncher;
    std::shared_ptr<FakeGeolocation> geolocation;
    std::shared_ptr<FakeLocalAuthentication> localAuthentication;
    std::shared_ptr<FakePushMessaging> pushMessaging;
    std::shared_ptr<FakeNfc> nfc;
    std::shared_ptr<FakeCameraScanner> cameraScanner;
    std::shared_ptr<FakePrinting> printing;
    std::shared_ptr<FakePackageInformation> packageInformation;
    std::shared_ptr<FakeSystemSound> systemSound;
    std::shared_ptr<FakeSystemTextScale> systemTextScale;
};

// Installs a fresh fake for every platform service and returns them.
FakePlatform installFakePlatform();

} // namespace pelvora::test

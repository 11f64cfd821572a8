#pragma once

// The platform services built on Qt in the application itself (the others come from the
// program's plugins).

#include "app/platform/camera_scanner.h"
#include "app/platform/clipboard.h"
#include "app/platform/nfc.h"
#include "app/platform/package_info.h"
#include "app/platform/preferences.h"
#include "app/platform/system_sound.h"
#include "app/platform/system_text_scale.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace pelvora::platform {

// Preferences in SQLite (Qt SQL, driver QSQLITE): one row per key with its type and a version that
// every write renews, in WAL mode. Each write is one short transaction of its own row, so a write
// never rewrites unrelated values and a crash leaves each value old or new. Nothing is kept in
// memory: several instances (or processes) on one file each see the others' writes at once.
// The log is copied into the file on a thread of its own and kept within 256 MB: past half of it the
// thread copies the whole log and starts it again from its beginning, holding this instance's
// writes only while it copies the last small write and starts the log; a write that would take it
// past the bound waits for such a copy. No write waits for the readers of another instance beyond a
// short timeout: when one keeps the log from being started again, or the copy fails (a full disk),
// the write goes ahead at once. The log's file is emptied after a pause when it has grown past
// 64 MB, never while writes go on.
class SqlitePreferences : public Preferences {
public:
    // The program's store, beside where the settings file of earlier versions lived; that file's
    // values are carried over on the first open.
    SqlitePreferences();
    // The store at `databasePath`; `legacyIniPath`, when given, is an old INI settings file whose
    // values are carried over on the first open of the store (tests).
    explicit SqlitePreferences(const QString& databasePath, const QString& legacyIniPath = QString());
    ~SqlitePreferences() override;

    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<qint64> getInt(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setInt(const QString& key, qint64 value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;
    VersionedString getStringIfChanged(const QString& key, std::optional<qint64> knownVersion) const override;
    // One statement for up to 64 keys.
    std::vector<VersionedString> getStringsIfChanged(const std::vector<VersionedKey>& keys) const override;
    std::optional<qint64> setStringVersioned(const QString& key, const QString& value) override;
    std::optional<qint64> setUtf8Versioned(const QString& key, const QByteArray& utf8) override;
    // In one transaction.
    std::vector<std::optional<qint64>> setStrings(const std::vector<StringWrite>& writes) override;
    // A call from another thread than the one that opened the store runs on a connection of its
    // own, opened for that call; a write of one value, on a connection the instance keeps open on a
    // thread of its own for such writes.
    bool callableFromAnyThread() const override { return true; }

    // Where the program's store lives.
    static QString defaultDatabasePath();

    // Another bound of the log in bytes, 0 for none (tests and benchmarks); after a pause the file
    // is emptied past a quarter of it.
    void setLogLimitForTesting(qint64 bytes);
    // How many full copies of the log the background thread has tried, made or not.
    std::uint64_t fullCopiesTriedForTesting() const;

private:
    struct Database;
    std::unique_ptr<Database> db;
};

class QtClipboard : public Clipboard {
public:
    std::optional<QString> text() const override;
    void setText(const QString& text) override;
};

// This desktop has no NFC: the facility reports itself unsupported and no session starts.
class UnavailableNfc : public Nfc {
public:
    QCoro::Task<NfcAvailability> availability() override;
    QCoro::Task<void> startSession(std::function<void(std::shared_ptr<NfcTag>)> onDiscovered) override;
    QCoro::Task<void> stopSession(std::optional<QString> errorText) override;
};

// This desktop has no camera scanner: every controller is in its error state, "device not found".
class UnavailableCameraScanner : public CameraScanner {
public:
    std::unique_ptr<CameraScannerController> createController() override;
};

// Version and build number from the product version the build compiles in.
class BuildPackageInformation : public PackageInformation {
public:
    BuildPackageInformation();
    explicit BuildPackageInformation(const QString& productVersion);
    PackageInfo info() const override;

private:
    PackageInfo package;
};

// QApplication::beep(); silent on the offscreen and minimal platforms.
class QtSystemSound : public SystemSound {
public:
    void playClick() override;
};

// Windows: the accessibility text size ("Make text bigger", stored as a percentage under
// HKCU\Software\Microsoft\Accessibility\TextScaleFactor). Elsewhere: the desktop's text
// scaling factor as GNOME's settings hold it (org.gnome.desktop.interface text-scaling-factor,
// read with gsettings), which is apart from the display scaling Qt applies by itself. Read once,
// on first use; 1.0 when there is nothing readable.
class DesktopTextScale : public SystemTextScale {
public:
    double factor() const override;

    // The factor in a setting's text ("1.25"), or none when it is not a usable factor.
    static std::optional<double> parseFactor(const QString& text);

private:
    static double read();
};

} // namespace pelvora::platform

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

#include <memory>
#include <optional>

class QSettings;

namespace pelvora::platform {

// Preferences in QSettings.
class SettingsPreferences : public Preferences {
public:
    // The program's own settings.
    SettingsPreferences();
    // An INI file at `filePath` (tests).
    explicit SettingsPreferences(const QString& filePath);
    ~SettingsPreferences() override;

    std::optional<QString> getString(const QString& key) const override;
    std::optional<bool> getBool(const QString& key) const override;
    std::optional<int> getInt(const QString& key) const override;
    void setString(const QString& key, const QString& value) override;
    void setBool(const QString& key, bool value) override;
    void setInt(const QString& key, int value) override;
    void remove(const QString& key) override;
    bool contains(const QString& key) const override;

private:
    void store(const QString& key, const QVariant& value);

    std::unique_ptr<QSettings> settings;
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

#include "app/platform/desktop_services.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include <cmath>

namespace pelvora::platform {

// ---- Preferences ----------------------------------------------------------------------------

SettingsPreferences::SettingsPreferences()
    : settings(std::make_unique<QSettings>(QSettings::NativeFormat, QSettings::UserScope,
                                           QStringLiteral("Pelvora"), QStringLiteral("pelvora")))
{
}

SettingsPreferences::SettingsPreferences(const QString& filePath)
    : settings(std::make_unique<QSettings>(filePath, QSettings::IniFormat))
{
}

SettingsPreferences::~SettingsPreferences() = default;

// Values written in an earlier run come back as text from the INI file; values written in this run
// keep their type. Both forms are read.
std::optional<QString> SettingsPreferences::getString(const QString& key) const
{
    const QVariant value = settings->value(key);
    if (!value.isValid() || !value.canConvert<QString>())
        return std::nullopt;
    return value.toString();
}

std::optional<bool> SettingsPreferences::getBool(const QString& key) const
{
    const QVariant value = settings->value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

std::optional<int> SettingsPreferences::getInt(const QString& key) const
{
    const QVariant value = settings->value(key);
    if (!value.isValid() || value.typeId() == QMetaType::Bool)
        return std::nullopt;
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
        return std::nullopt;
    return number;
}

void SettingsPreferences::setString(const QString& key, const QString& value) { store(key, value); }
void SettingsPreferences::setBool(const QString& key, bool value) { store(key, value); }
void SettingsPreferences::setInt(const QString& key, int value) { store(key, value); }

void SettingsPreferences::remove(const QString& key)
{
    settings->remove(key);
    settings->sync();
}

bool SettingsPreferences::contains(const QString& key) const { return settings->contains(key); }

// Written through at once: counters such as failed PIN attempts must survive a crash.
void SettingsPreferences::store(const QString& key, const QVariant& value)
{
    settings->setValue(key, value);
    settings->sync();
}

// ---- Clipboard ------------------------------------------------------------------------------

std::optional<QString> QtClipboard::text() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void QtClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

// ---- NFC ------------------------------------------------------------------------------------

QCoro::Task<NfcAvailability> UnavailableNfc::availability() { co_return NfcAvailability::NotSupported; }

QCoro::Task<void> UnavailableNfc::startSession(std::function<void(std::shared_ptr<NfcTag>)>)
{
    throw NfcError("NFC unavailable on this device");
    co_return;
}

QCoro::Task<void> UnavailableNfc::stopSession(std::optional<QString>) { co_return; }

// ---- Camera scanner -------------------------------------------------------------------------

namespace {

const char* const cameraMissing = "Camera device not found";

class UnavailableCameraController : public CameraScannerController {
public:
    QCoro::Task<void> start() override
    {
        notify();
        throw CameraScannerError(cameraMissing);
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    QCoro::Task<void> toggleTorch() override
    {
        throw CameraScannerError(cameraMissing);
        co_return;
    }
    void dispose() override
    {
        stateChanged = nullptr;
        detected = nullptr;
    }
    CameraScannerState state() const override
    {
        CameraScannerState state;
        state.torch = TorchState::Unavailable;
        state.error = CameraError{CameraError::Code::Generic, QString::fromLatin1(cameraMissing)};
        return state;
    }
    void setStateChangedHandler(std::function<void()> handler) override { stateChanged = std::move(handler); }
    void setDetectionHandler(std::function<void(const QStringList&)> handler) override { detected = std::move(handler); }
    QWidget* createPreview(QWidget* parent) override { return new QWidget(parent); }

private:
    void notify()
    {
        if (stateChanged)
            stateChanged();
    }

    std::function<void()> stateChanged;
    std::function<void(const QStringList&)> detected;
};

} // namespace

std::unique_ptr<CameraScannerController> UnavailableCameraScanner::createController()
{
    return std::make_unique<UnavailableCameraController>();
}

// ---- Package information --------------------------------------------------------------------

BuildPackageInformation::BuildPackageInformation()
    : BuildPackageInformation(QStringLiteral(PELVORA_PRODUCT_VERSION))
{
}

BuildPackageInformation::BuildPackageInformation(const QString& productVersion)
{
    const VersionParts parts = splitProductVersion(productVersion);
    package = PackageInfo{QStringLiteral("Pelvora"), QStringLiteral("pelvora"), parts.version, parts.buildNumber};
}

PackageInfo BuildPackageInformation::info() const { return package; }

// ---- System sound ---------------------------------------------------------------------------

void QtSystemSound::playClick()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QApplication::beep();
}

// ---- System text scale ----------------------------------------------------------------------

double DesktopTextScale::factor() const
{
    static const double value = read();
    return value;
}

namespace {

// Anything outside what a settings panel offers is a misreading, not a wish.
std::optional<double> usableFactor(double value)
{
    if (!std::isfinite(value) || value < 0.25 || value > 4.0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> DesktopTextScale::parseFactor(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? usableFactor(value) : std::nullopt;
}

double DesktopTextScale::read()
{
#if defined(Q_OS_WIN)
    const QSettings accessibility(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
                                  QSettings::NativeFormat);
    bool ok = false;
    const int percent = accessibility.value(QStringLiteral("TextScaleFactor"), 100).toInt(&ok);
    return ok ? usableFactor(percent / 100.0).value_or(1.0) : 1.0;
#elif defined(Q_OS_MACOS)
    return 1.0;
#else
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return 1.0;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                              QStringLiteral("text-scaling-factor")});
    // It reads the settings database directly; a desktop that keeps it waiting has no answer for us.
    if (!process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(200);
        return 1.0;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return 1.0;
    return parseFactor(QString::fromUtf8(process.readAllStandardOutput())).value_or(1.0);
#endif
}

} // namespace pelvora::platform

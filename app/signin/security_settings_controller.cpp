#include "app/signin/security_settings_controller.h"

#include "app/core/app_localizer.h"

namespace pelvora {

namespace {

QString key(const char* number) { return QStringLiteral("screens_security_settings_screen.") + QLatin1String(number); }

// The digits the local PIN store reads: Western, Arabic-Indic and extended Arabic-Indic.
bool isPinDigit(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= 0x0660 && u <= 0x0669) || (u >= 0x06F0 && u <= 0x06F9);
}

} // namespace

void SecuritySettingsController::applyLoaded(const Loaded& loaded)
{
    pinStored = loaded.hasPin;
    biometricsAvailable = loaded.biometricsAvailable;
    biometricsActive = loaded.biometricsEnabled && loaded.biometricsAvailable;
    trustedDevice = loaded.trustedDevice;
    trustedUsername = loaded.trustedUsername.value_or(QString());
    lastMethod = loaded.lastMethod.value_or(QString());
    relockTimeout = loaded.relockTimeout;
    devices = loaded.devices;
    loading = false;
}

bool SecuritySettingsController::readSetupHint(bool flag, const QVariantMap& arguments)
{
    if (dependenciesRead)
        return false;
    dependenciesRead = true;
    const QVariant value = arguments.value(QStringLiteral("showSetupHint"));
    setupHint = flag || (value.typeId() == QMetaType::Bool && value.toBool());
    if (!setupHint || setupWarningShown)
        return false;
    setupWarningShown = true;
    return true;
}

QString SecuritySettingsController::timeoutLabel(const AppLocalizer& texts, int seconds)
{
    if (seconds <= 0)
        return texts.tr(key("045"));
    if (seconds < 60)
        return texts.tr(key("046"), {{QStringLiteral("count"), QString::number(seconds)}});
    return texts.tr(key("047"), {{QStringLiteral("count"), QString::number(seconds / 60)}});
}

QString SecuritySettingsController::lastAuthMethodLabel(const AppLocalizer& texts) const
{
    if (lastMethod == QLatin1String("biometric"))
        return texts.tr(key("010"));
    if (lastMethod == QLatin1String("pin"))
        return texts.tr(key("011"));
    return texts.tr(key("012"));
}

QString SecuritySettingsController::biometricDescription(const AppLocalizer& texts) const
{
    if (!biometricsAvailable)
        return texts.tr(key("024"));
    return pinStored ? texts.tr(key("022")) : texts.tr(key("023"));
}

QList<Json> SecuritySettingsController::devicesFrom(const Json& answer)
{
    const Json* list = json::find(answer, "devices");
    if (!list || !list->is_array())
        return {};
    QList<Json> records;
    for (const Json& element : *list) {
        if (!element.is_object())
            return {};
        records.append(element);
    }
    return records;
}

std::optional<QString> SecuritySettingsController::deviceRecordId(const Json& record)
{
    const std::optional<QString> id = json::qtext(json::find(record, "id"));
    if (!id || id->isEmpty())
        return std::nullopt;
    return id;
}

QString SecuritySettingsController::deviceName(const AppLocalizer& texts, const Json& record)
{
    return json::qtext(json::find(record, "deviceName")).value_or(texts.tr(key("041")));
}

QString SecuritySettingsController::deviceIdLine(const AppLocalizer& texts, const Json& record)
{
    const QString id = json::qtext(json::find(record, "deviceId")).value_or(QStringLiteral("-"));
    return texts.tr(key("042"), {{QStringLiteral("id"), id}});
}

bool SecuritySettingsController::isActiveDevice(const Json& record)
{
    const Json* value = json::find(record, "isActiveDevice");
    return value && value->is_boolean() && value->get<bool>();
}

bool SecuritySettingsController::isReleasing(const Json& record) const
{
    const std::optional<QString> id = json::qtext(json::find(record, "id"));
    return releasingDevice && id && *id == *releasingDevice;
}

bool SecuritySettingsController::acceptNewPin(const QString& first, const QString& second)
{
    if (first.size() != 4 || first != second)
        return false;
    for (const QChar c : first)
        if (!isPinDigit(c))
            return false;
    return true;
}

} // namespace pelvora

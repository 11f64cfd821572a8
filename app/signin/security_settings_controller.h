#pragma once

#include "app/base/json.h"

#include <QList>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace pelvora {

class AppLocalizer;

// The rules of the security settings screen, apart from its widgets.
class SecuritySettingsController {
public:
    // The relock choices in seconds, in the order offered.
    static inline const QList<int> relockChoices = {0, 30, 60, 300};

    // ---- State ----
    bool loading = true;
    bool pinStored = false;
    bool biometricsActive = false;
    bool biometricsAvailable = false;
    bool trustedDevice = false;
    QString trustedUsername;
    QString lastMethod;
    int relockTimeout = 30;
    QList<Json> devices;
    std::optional<QString> releasingDevice;
    bool biometricBusy = false;
    bool pinBusy = false;
    bool setupHint = false;
    bool dependenciesRead = false;
    bool setupWarningShown = false;

    struct Loaded {
        bool hasPin = false;
        bool biometricsAvailable = false;
        bool biometricsEnabled = false;
        bool trustedDevice = false;
        std::optional<QString> trustedUsername;
        std::optional<QString> lastMethod;
        int relockTimeout = 30;
        QList<Json> devices;
    };
    // All values at once; loading ends.
    void applyLoaded(const Loaded& loaded);

    // Once, when the route is known: the flag, or the argument "showSetupHint" holding the
    // boolean true. True when the setup warning is to open now (once per screen).
    bool readSetupHint(bool flag, const QVariantMap& arguments);

    // ---- Texts ----
    static QString timeoutLabel(const AppLocalizer& texts, int seconds);
    QString lastAuthMethodLabel(const AppLocalizer& texts) const;
    QString biometricDescription(const AppLocalizer& texts) const;

    // ---- Devices ----
    // The "devices" list of an answer, every element a map; none, another shape or an element that
    // is not a map gives the empty list.
    static QList<Json> devicesFrom(const Json& answer);
    // The record's "id" in text form; none when absent, null or empty.
    static std::optional<QString> deviceRecordId(const Json& record);
    static QString deviceName(const AppLocalizer& texts, const Json& record);
    static QString deviceIdLine(const AppLocalizer& texts, const Json& record);
    static bool isActiveDevice(const Json& record);
    bool isReleasing(const Json& record) const;

    // ---- The new-PIN dialog ----
    // Both entries of exactly 4 characters, equal, and 4 digits once Arabic-Indic and Persian digits
    // read as Western ones: the device only stores such a PIN, so anything else would seem set
    // without being set.
    static bool acceptNewPin(const QString& first, const QString& second);
};

} // namespace pelvora

#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace pelvora {

// The rules of the device unlock screen, apart from its widgets.
class DeviceUnlockController {
public:
    static inline const QString defaultReturnRoute = QStringLiteral("/home");

    // A non-blank input, trimmed, is where the unlock returns to.
    explicit DeviceUnlockController(const std::optional<QString>& returnRouteInput = std::nullopt);

    // Read once, when the screen's route is known: a "returnRoute" argument that is not blank and
    // not one of the sign-in routes (which would lead straight back here) wins.
    void readRouteArguments(const QVariantMap& arguments);
    QString returnRoute() const { return returnRouteValue; }
    bool routeArgumentsRead() const { return argumentsRead; }

    // ---- State ----
    QString trustedUsername;
    bool pinSet = false;
    bool biometricsAvailable = false;
    bool loading = true;
    bool busy = false;
    bool autoPromptDone = false;
    int retrySeconds = 0;

    struct Loaded {
        std::optional<QString> trustedUsername;
        bool hasPin = false;
        bool canUseBiometrics = false;
        bool biometricEnabled = false;
        int retrySeconds = 0;
    };
    void applyLoaded(const Loaded& loaded);

    // The biometric prompt opens by itself once per screen: true at most once, marking it offered.
    bool takeAutoPrompt();

    // Arabic in both languages.
    QString subtitle() const;
    bool pinButtonEnabled() const { return retrySeconds == 0; }
    // The biometric button is the primary one only without a PIN.
    bool biometricButtonOutlined() const { return pinSet; }

    // What a PIN entry leads to before it is checked.
    enum class PinEntry { LockedOut, Incomplete, Check };
    PinEntry classifyPin(const QString& typed) const;

    // The text of the failed-permissions dialog: the data is incomplete after a user refresh that
    // completed, else the refresh itself failed.
    static QString permissionFailureKey(bool userRefreshed);

private:
    QString returnRouteValue = defaultReturnRoute;
    bool argumentsRead = false;
};

} // namespace pelvora

#pragma once

#include <QCoro/QCoroTask>
#include <QObject>
#include <QString>

#include <cstdint>
#include <optional>

namespace pelvora {

// Raises securityStateVersionChanged after every change of local-security state; the guards and
// screens rebuild from it instead of polling.
class LocalSecurityNotifier : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

signals:
    void securityStateVersionChanged(int version);
};

// Protects a saved session on this computer: the optional four-digit PIN (kept only as a salted
// PBKDF2 hash in the keyring), its failure lockout, biometric unlock, the trusted-device flags
// and the relock rule after time in the background or a restart. Class-level state only.
class LocalSecurityService {
public:
    // ---- State ----
    // The application must be unlocked before use.
    static bool relockRequired() { return relockRequiredValue; }
    // One-shot: the next launch decision skips the unlock step.
    static bool skipNextUnlockPending() { return skipNextUnlockPendingValue; }
    static bool biometricPromptActive() { return biometricPromptActiveValue; }
    // Epoch milliseconds; the grace after a biometric prompt ends here.
    static std::int64_t lifecycleRelockIgnoredUntil() { return lifecycleRelockIgnoredUntilValue; }
    static int securityStateVersion() { return securityStateVersionValue; }
    static LocalSecurityNotifier& notifier();

    // ---- Device ----
    // "Windows device" in the application's language.
    static QString currentDeviceLabel();
    // The label, " - " and the device id cut to its first 8 characters: the name an NFC payment
    // device is registered under.
    static QCoro::Task<QString> currentDeviceDisplayName();

    // ---- PIN ----
    static QCoro::Task<bool> hasPin();
    // A PIN that is not 4 digits after normalisation is ignored.
    static QCoro::Task<void> savePin(QString pin);
    static QCoro::Task<void> removePin();
    // Counts a failure for every wrong, malformed or unset PIN; five in a row lock PIN entry for
    // 60 s. A success does not complete the unlock: callers do that.
    static QCoro::Task<bool> verifyPin(QString pin);
    // Whole seconds left of the lockout, rounded up; 0 when there is none.
    static QCoro::Task<int> pinRetryAfterSeconds();

    // ---- Biometrics ----
    static QCoro::Task<bool> canUseBiometrics();
    static QCoro::Task<bool> isBiometricEnabled();
    static QCoro::Task<void> setBiometricEnabled(bool enabled);
    static QCoro::Task<bool> authenticateWithBiometrics();

    // ---- Configuration and trust ----
    static QCoro::Task<bool> hasConfiguredLocalSecurity();
    static QCoro::Task<bool> canUseTrustedUnlock();
    static QCoro::Task<void> markDeviceTrusted(QString username);
    static QCoro::Task<bool> isTrustedDevice();
    static QCoro::Task<std::optional<QString>> trustedUsername();
    static QCoro::Task<std::optional<QString>> lastLocalAuthMethod();
    // "pin" or "biometric".
    static QCoro::Task<void> setLastLocalAuthMethod(QString method);
    // Forgets PIN, biometrics, trust and the relock marks; keeps the device id, the relock
    // timeout and the last method.
    static QCoro::Task<void> clearTrustedState();

    // ---- Relock ----
    static QCoro::Task<int> relockTimeoutInSeconds();
    static QCoro::Task<void> setRelockTimeoutInSeconds(int seconds);
    static QCoro::Task<void> markAppBackgrounded();
    // True when relock has just become required.
    static QCoro::Task<bool> handleAppResumed();
    // The launch decision calls this before anything else; true when it changed the flag.
    static QCoro::Task<bool> syncRelockStateForLaunch();
    static QCoro::Task<void> markLocalUnlockCompleted();
    static QCoro::Task<void> clearRelockRequirement();
    static QCoro::Task<void> clearSecuritySetupRequirement();
    // Locks at once (quick logout on a trusted device).
    static void markRelockRequired();
    static void skipNextUnlock();
    static bool consumeSkipNextUnlock();

    // ---- Setup reminder ----
    static QCoro::Task<bool> shouldPromptLocalSecuritySetupReminder();
    static QCoro::Task<void> markLocalSecuritySetupReminderShown();

private:
    friend void resetLocalSecurityStateForTests();

    static QString normalizePin(const QString& pin);
    static QString derivePinHash(const QString& normalizedPin);
    static bool verifyStoredPin(const QString& normalizedPin, const QString& stored);
    static QString legacyHashPin(const QString& normalizedPin);
    static QCoro::Task<std::optional<QString>> readSecureValue();
    static bool isSecureStorageDecryptError(const QString& message);
    static QCoro::Task<void> migrateLegacyPinIfNeeded();
    static QCoro::Task<bool> evaluateRelockRequirement(bool clearMark, bool launch);
    static bool shouldIgnoreLifecycleRelock();
    static void notifySecurityStateChanged();

    static inline bool relockRequiredValue = false;
    static inline bool skipNextUnlockPendingValue = false;
    static inline bool biometricPromptActiveValue = false;
    static inline std::int64_t lifecycleRelockIgnoredUntilValue = 0;
    static inline int securityStateVersionValue = 0;
};

// Tests only: back to the state of a fresh start (stored values are the fakes' business).
void resetLocalSecurityStateForTests();

} // namespace pelvora

/*
 * Runs the local lock of a saved session: PIN and biometric checks, trusted-device data and the
 * decision when to lock again. The PIN hash goes to secure storage, while timestamps, counters and
 * settings go to preferences and outlive a restart; the live flags are static members that start
 * afresh with the process. The launch check therefore rebuilds the relock flag from stored times,
 * and the resume check compares the background mark with the timeout. After a successful verifyPin
 * the caller must still call markLocalUnlockCompleted, whereas authenticateWithBiometrics does so
 * itself. Changes that listeners must see end in notifySecurityStateChanged.
 */
#include "app/auth/local_security_service.h"

#include "app/auth/device_id.h"
#include "app/core/app_localizer.h"
#include "app/base/clock.h"
#include "app/base/crypto.h"
#include "app/platform/platform.h"

#include <QStringList>

#include <algorithm>
#include <chrono>

namespace pelvora {

namespace {

using platform::Platform;

const QString pinHashKey = QStringLiteral("device_pin_hash"); // secure
const QString legacyPinKey = QStringLiteral("device_pin");
const QString failedAttemptsKey = QStringLiteral("pin_failed_attempts");
const QString lockoutUntilKey = QStringLiteral("pin_lockout_until");
const QString biometricEnabledKey = QStringLiteral("biometric_enabled");
const QString deviceTrustedKey = QStringLiteral("device_trusted");
const QString trustedUsernameKey = QStringLiteral("trusted_username");
const QString lastAuthMethodKey = QStringLiteral("last_local_auth_method");
const QString lastUnlockAtKey = QStringLiteral("last_local_unlock_at");
const QString backgroundedAtKey = QStringLiteral("app_backgrounded_at");
const QString relockTimeoutKey = QStringLiteral("relock_timeout_seconds");
const QString reminderShownAtKey = QStringLiteral("local_security_reminder_shown_at");

// Tells the current hash format from the legacy digest. It ends in the separator, so a stored text
// splits into exactly four parts: name, iterations, salt and key.
const QString hashPrefix = QStringLiteral("pbkdf2-sha256$");
// Must stay between minIterations and maxIterations, or verifyStoredPin would reject the hashes
// that derivePinHash writes.
constexpr int pinIterations = 210000;
// Both bounds are inclusive and apply to the count read back from a stored hash, not just to the
// current one: 100000 is accepted, 99999 is not.
constexpr int minIterations = 100000;
constexpr int maxIterations = 1000000;
constexpr int saltLength = 16;
constexpr int keyLength = 32;

constexpr int maxFailedAttempts = 5;
constexpr std::int64_t lockoutMs = 60'000;
constexpr std::int64_t biometricGraceMs = 5'000;
constexpr int defaultRelockTimeoutSeconds = 30;
// Applies in the launch check alone, where a shorter relock timeout is raised to this value; a
// resume uses the timeout as it is set.
constexpr int launchWindowFloorSeconds = 15;
// One day: 24 * 60 * 60 * 1000 ms.
constexpr std::int64_t reminderIntervalMs = 86'400'000;

const QString biometricReason = QStringLiteral("Authenticate with biometrics to continue in pelvora");

std::int64_t nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Times are epoch milliseconds, stored as numbers (earlier versions wrote decimal text, which the
// preferences still read as a number).
std::optional<std::int64_t> readMillis(const QString& key) { return Platform::preferences().getInt(key); }

void writeMillis(const QString& key, std::int64_t value) { Platform::preferences().setInt(key, value); }

QByteArray base64UrlWithPadding(const QByteArray& bytes)
{
    return crypto::base64UrlEncode(bytes, crypto::Base64Padding::With);
}

// Accepts text with or without its padding and takes a copy so that it can extend it. Sixteen
// bytes encode to 22 characters plus two '='; if those were cut off, the loop adds them back to
// reach 24. Empty text stays empty, since 0 is a multiple of 4.
std::optional<QByteArray> decodeBase64UrlPadded(QString text)
{
    while (text.size() % 4 != 0)
        text.append(QLatin1Char('='));
    return crypto::base64UrlDecode(text.toLatin1(), crypto::Base64Padding::With);
}

// Clears the prompt flag and starts the grace however the prompt ended.
struct BiometricPromptScope {
    // Both members refer to the service's static state, so the destructor's writes outlast the
    // coroutine that holds the scope.
    bool& active;
    std::int64_t& ignoredUntil;
    ~BiometricPromptScope()
    {
        active = false;
        // The grace counts from the end of the scope, not from the start of the prompt: a scope
        // ending at 100000 ms ignores relocks until 105000 ms.
        ignoredUntil = nowMs() + biometricGraceMs;
    }
};

} // namespace

LocalSecurityNotifier& LocalSecurityService::notifier()
{
    // Created on the first call and never deleted, so the reference stays valid for listeners even
    // while static objects are destroyed at exit.
    static LocalSecurityNotifier* instance = new LocalSecurityNotifier;
    return *instance;
}

void LocalSecurityService::notifySecurityStateChanged()
{
    // Counted up before the signal, so a directly connected slot that reads securityStateVersion()
    // sees the same number as its argument.
    ++securityStateVersionValue;
    emit notifier().securityStateVersionChanged(securityStateVersionValue);
}

// ---- Device ------------------------------------------------------------------------------

QString LocalSecurityService::currentDeviceLabel()
{
    return AppLocalizer::current().tr(QStringLiteral("services_local_security_service.device_windows"));
}

QCoro::Task<QString> LocalSecurityService::currentDeviceDisplayName()
{
    const QString deviceId = co_await DeviceIdentity::getOrCreateDeviceId();
    co_return currentDeviceLabel() + QStringLiteral(" - ") + (deviceId.size() > 8 ? deviceId.left(8) : deviceId);
}

// ---- PIN ---------------------------------------------------------------------------------

QString LocalSecurityService::normalizePin(const QString& pin)
{
    const QString trimmed = pin.trimmed();
    QString digits;
    // Goes by whole code points and drops everything that is not a listed digit: "12-34" becomes
    // "1234", and U+0663 becomes '3' because 0x0663 - 0x0660 is 3. Callers therefore check the
    // length of the result, not of the input.
    for (const char32_t c : trimmed.toUcs4()) {
        if (c >= U'0' && c <= U'9')
            digits.append(QChar(c));
        else if (c >= 0x0660 && c <= 0x0669) // Arabic-Indic
            digits.append(QChar(u'0' + (c - 0x0660)));
        else if (c >= 0x06F0 && c <= 0x06F9) // extended Arabic-Indic (Persian)
            digits.append(QChar(u'0' + (c - 0x06F0)));
    }
    return digits;
}

// A new random salt each time makes two hashes of the same PIN differ, so they can be checked
// through verifyStoredPin but not by comparing texts. The iteration count is stored alongside,
// which lets older hashes still verify after pinIterations changes. '$' is not in the base64url
// alphabet, so it cannot occur inside salt or key.
QString LocalSecurityService::derivePinHash(const QString& normalizedPin)
{
    const QByteArray salt = crypto::randomBytes(saltLength);
    const QByteArray key = crypto::pbkdf2HmacSha256(normalizedPin.toUtf8(), salt, pinIterations, keyLength);
    return hashPrefix + QString::number(pinIterations) + QLatin1Char('$') + QString::fromLatin1(base64UrlWithPadding(salt))
        + QLatin1Char('$') + QString::fromLatin1(base64UrlWithPadding(key));
}

// The older format: an unsalted SHA-256 as 64 lowercase hex digits. It serves for comparison only;
// verifyPin replaces such an entry after the first match.
QString LocalSecurityService::legacyHashPin(const QString& normalizedPin)
{
    return QString::fromLatin1(crypto::sha256(normalizedPin.toUtf8()).toHex());
}

bool LocalSecurityService::verifyStoredPin(const QString& normalizedPin, const QString& stored)
{
    // Text without the prefix is taken as a legacy digest; the rest of the method handles the
    // four-part format.
    if (!stored.startsWith(hashPrefix))
        return crypto::constantTimeEquals(legacyHashPin(normalizedPin).toUtf8(), stored.toUtf8());

    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4)
        return false;
    bool ok = false;
    const qint64 iterations = parts[1].toLongLong(&ok);
    // Checked before any derivation, because the count comes from stored text and sets how long
    // the work below takes.
    if (!ok || iterations < minIterations || iterations > maxIterations)
        return false;
    const auto salt = decodeBase64UrlPadded(parts[2]);
    const auto storedKey = decodeBase64UrlPadded(parts[3]);
    // A key longer than one SHA-256 block only multiplies the work (a stored text could make one
    // check run for minutes); no writer makes one.
    if (!salt || !storedKey || storedKey->isEmpty() || storedKey->size() > keyLength)
        return false;
    try {
        // At the current iteration count the full 32 bytes are always derived, whatever length was
        // stored. For other counts the length follows the stored key, which the check above limits
        // to 1 to 32 bytes.
        const int length = iterations == pinIterations ? keyLength : static_cast<int>(storedKey->size());
        const QByteArray derived =
            crypto::pbkdf2HmacSha256(normalizedPin.toUtf8(), *salt, static_cast<int>(iterations), length);
        return crypto::constantTimeEquals(derived, *storedKey);
    } catch (const std::exception&) {
        // A failing derivation counts as a wrong PIN, so verifyPin goes on to record a failure
        // instead of passing the exception to its caller.
        return false;
    }
}

// Decides by message text whether an entry is lost for good. readSecureValue deletes the entry on
// a match, so a term that also fits temporary errors would cost users their PIN.
bool LocalSecurityService::isSecureStorageDecryptError(const QString& message)
{
    const QString lower = message.toLower();
    return lower.contains(QLatin1String("badpaddingexception")) || lower.contains(QLatin1String("bad_decrypt"))
        || lower.contains(QLatin1String("failed to unwrap key")) || lower.contains(QLatin1String("invalidkeyexception"));
}

// Gives the stored hash, or nothing when the entry turned out to be undecryptable and was removed.
// Other storage errors reach the caller.
QCoro::Task<std::optional<QString>> LocalSecurityService::readSecureValue()
{
    std::optional<QString> value;
    // Carries the outcome out of the handler, because C++ does not allow co_await inside a catch
    // block and the removal below has to be awaited.
    bool unreadable = false;
    try {
        value = co_await Platform::secureStorage().read(pinHashKey);
    } catch (const platform::SecureStorageError& error) {
        // Any other error is passed on with the entry untouched, so a store that is unavailable
        // for a moment does not delete the PIN.
        if (!isSecureStorageDecryptError(QString::fromUtf8(error.what())))
            throw;
        unreadable = true;
    }
    if (unreadable) {
        // The entry can never be decrypted again: the PIN is gone and must be set anew.
        co_await Platform::secureStorage().remove(pinHashKey);
        notifySecurityStateChanged();
        co_return std::nullopt;
    }
    co_return value;
}

// Turns a plain PIN left in preferences into a hash in secure storage. hasPin and verifyPin call
// it first, so that an old PIN counts as set and can be checked.
QCoro::Task<void> LocalSecurityService::migrateLegacyPinIfNeeded()
{
    const auto stored = co_await readSecureValue();
    // An existing hash wins, so a leftover legacy value cannot replace a PIN that was set later.
    if (stored && !stored->isEmpty())
        co_return;
    const auto legacy = Platform::preferences().getString(legacyPinKey);
    if (!legacy)
        co_return;
    const QString normalized = normalizePin(*legacy);
    if (normalized.size() != 4)
        co_return;
    // Written before the old value is removed: if the write throws, the legacy PIN is still there
    // and the next call tries again.
    co_await Platform::secureStorage().write(pinHashKey, derivePinHash(normalized));
    Platform::preferences().remove(legacyPinKey);
}

QCoro::Task<bool> LocalSecurityService::hasPin()
{
    co_await migrateLegacyPinIfNeeded();
    // Read again because the migration may just have written the hash.
    const auto stored = co_await readSecureValue();
    co_return stored && !stored->isEmpty();
}

QCoro::Task<void> LocalSecurityService::savePin(QString pin)
{
    const QString normalized = normalizePin(pin);
    if (normalized.size() != 4)
        co_return;
    // The write comes first, so a storage failure leaves the legacy value, the counters and the
    // lockout as they were.
    co_await Platform::secureStorage().write(pinHashKey, derivePinHash(normalized));
    auto& preferences = Platform::preferences();
    preferences.remove(legacyPinKey);
    preferences.remove(failedAttemptsKey);
    preferences.remove(lockoutUntilKey);
    preferences.remove(reminderShownAtKey);
    notifySecurityStateChanged();
}

QCoro::Task<void> LocalSecurityService::removePin()
{
    auto& preferences = Platform::preferences();
    // The legacy value has to go too, or the next migration would turn it into a hash again and
    // the removed PIN would be back.
    preferences.remove(legacyPinKey);
    preferences.remove(failedAttemptsKey);
    preferences.remove(lockoutUntilKey);
    co_await Platform::secureStorage().remove(pinHashKey);
    notifySecurityStateChanged();
}

// Order matters here: migrate, test the lockout, compare, then either clear the counters or count
// a failure. The count and the lockout end lie in preferences, so a restart does not reset them.
QCoro::Task<bool> LocalSecurityService::verifyPin(QString pin)
{
    co_await migrateLegacyPinIfNeeded();
    auto& preferences = Platform::preferences();

    // During a lockout nothing is checked and nothing is counted.
    if (nowMs() < readMillis(lockoutUntilKey).value_or(0))
        co_return false;

    const QString normalized = normalizePin(pin);
    const auto stored = co_await readSecureValue();
    // The cheap tests come first, so the costly derivation runs only for a four-digit input
    // against an existing hash.
    if (normalized.size() == 4 && stored && !stored->isEmpty() && verifyStoredPin(normalized, *stored)) {
        if (!stored->startsWith(hashPrefix))
            co_await savePin(normalized); // upgrade the legacy digest
        preferences.remove(failedAttemptsKey);
        preferences.remove(lockoutUntilKey);
        // Also raises the change notification for the success path.
        co_await setLastLocalAuthMethod(QStringLiteral("pin"));
        co_return true;
    }

    const int failures = preferences.getInt(failedAttemptsKey).value_or(0) + 1;
    preferences.setInt(failedAttemptsKey, failures);
    // With four failures stored, the next one makes 5: the lockout end is set 60000 ms ahead and
    // the count returns to 0, so five more tries are open once it has passed.
    if (failures >= maxFailedAttempts) {
        writeMillis(lockoutUntilKey, nowMs() + lockoutMs);
        preferences.setInt(failedAttemptsKey, 0);
    }
    notifySecurityStateChanged();
    co_return false;
}

QCoro::Task<int> LocalSecurityService::pinRetryAfterSeconds()
{
    const std::int64_t remaining = readMillis(lockoutUntilKey).value_or(0) - nowMs();
    // Rounds up so that 0 is not reported while verifyPin still refuses: 1 ms left gives 1, and
    // 59001 ms gives (59001 + 999) / 1000 = 60.
    co_return remaining <= 0 ? 0 : static_cast<int>((remaining + 999) / 1000);
}

// ---- Biometrics --------------------------------------------------------------------------

QCoro::Task<bool> LocalSecurityService::canUseBiometrics()
{
    auto& localAuth = Platform::localAuthentication();
    try {
        const bool supported = co_await localAuth.isDeviceSupported();
        const bool canCheck = co_await localAuth.canCheckBiometrics();
        co_return supported && canCheck;
    } catch (const platform::LocalAuthenticationError&) {
        // An authenticator that cannot even answer offers no biometrics.
        co_return false;
    }
}

QCoro::Task<bool> LocalSecurityService::isBiometricEnabled()
{
    co_return Platform::preferences().getBool(biometricEnabledKey).value_or(false);
}

QCoro::Task<void> LocalSecurityService::setBiometricEnabled(bool enabled)
{
    auto& preferences = Platform::preferences();
    preferences.setBool(biometricEnabledKey, enabled);
    if (enabled)
        preferences.remove(reminderShownAtKey);
    notifySecurityStateChanged();
    co_return;
}

QCoro::Task<bool> LocalSecurityService::authenticateWithBiometrics()
{
    // Asked before the flag is set, so a device without usable biometrics changes neither the
    // prompt flag nor the grace.
    const bool usable = co_await canUseBiometrics();
    if (!usable)
        co_return false;

    biometricPromptActiveValue = true;
    // Lives until the coroutine ends, which keeps lifecycle events ignored while the success steps
    // below run and starts the grace after them.
    const BiometricPromptScope scope{biometricPromptActiveValue, lifecycleRelockIgnoredUntilValue};
    platform::AuthenticationOptions options;
    options.useErrorDialogs = true;
    options.stickyAuth = true;
    options.sensitiveTransaction = true;
    options.biometricOnly = true;
    bool authenticated = false;
    try {
        authenticated = co_await Platform::localAuthentication().authenticate(biometricReason, options);
    } catch (const std::exception&) {
        // A prompt that fails with an exception ends like a refused one: no unlock is recorded and
        // the caller gets false.
        authenticated = false;
    }
    if (authenticated) {
        co_await setLastLocalAuthMethod(QStringLiteral("biometric"));
        co_await markLocalUnlockCompleted();
    }
    co_return authenticated;
}

// ---- Configuration and trust -------------------------------------------------------------

QCoro::Task<bool> LocalSecurityService::hasConfiguredLocalSecurity()
{
    // A PIN settles the answer without asking the authenticator. Biometrics count only when
    // enabled and usable now, so an enabled but unavailable sensor alone does not lead
    // evaluateRelockRequirement to lock.
    const bool pinSet = co_await hasPin();
    if (pinSet)
        co_return true;
    const bool enabled = co_await isBiometricEnabled();
    if (!enabled)
        co_return false;
    const bool usable = co_await canUseBiometrics();
    co_return usable;
}

QCoro::Task<bool> LocalSecurityService::canUseTrustedUnlock()
{
    auto& preferences = Platform::preferences();
    // Without the trust flag the answer is no, whatever PIN or biometrics are set, and secure
    // storage is not read.
    if (!preferences.getBool(deviceTrustedKey).value_or(false))
        co_return false;
    const bool pinSet = co_await hasPin();
    if (pinSet)
        co_return true;
    if (!Platform::preferences().getBool(biometricEnabledKey).value_or(false))
        co_return false;
    const bool usable = co_await canUseBiometrics();
    co_return usable;
}

QCoro::Task<void> LocalSecurityService::markDeviceTrusted(QString username)
{
    auto& preferences = Platform::preferences();
    preferences.setBool(deviceTrustedKey, true);
    preferences.setString(trustedUsernameKey, username.trimmed());
    co_return;
}

QCoro::Task<bool> LocalSecurityService::isTrustedDevice()
{
    co_return Platform::preferences().getBool(deviceTrustedKey).value_or(false);
}

QCoro::Task<std::optional<QString>> LocalSecurityService::trustedUsername()
{
    co_return Platform::preferences().getString(trustedUsernameKey);
}

QCoro::Task<std::optional<QString>> LocalSecurityService::lastLocalAuthMethod()
{
    co_return Platform::preferences().getString(lastAuthMethodKey);
}

QCoro::Task<void> LocalSecurityService::setLastLocalAuthMethod(QString method)
{
    Platform::preferences().setString(lastAuthMethodKey, method);
    notifySecurityStateChanged();
    co_return;
}

QCoro::Task<void> LocalSecurityService::clearTrustedState()
{
    auto& preferences = Platform::preferences();
    for (const QString& key : {legacyPinKey, biometricEnabledKey, trustedUsernameKey, deviceTrustedKey,
                               backgroundedAtKey, failedAttemptsKey, lockoutUntilKey, reminderShownAtKey,
                               lastUnlockAtKey})
        preferences.remove(key);
    co_await Platform::secureStorage().remove(pinHashKey);
    // These flags live in memory, so removing the stored keys does not reset them; a relock left
    // set would outlast the PIN it asks for.
    relockRequiredValue = false;
    skipNextUnlockPendingValue = false;
    notifySecurityStateChanged();
}

// ---- Relock ------------------------------------------------------------------------------

QCoro::Task<int> LocalSecurityService::relockTimeoutInSeconds()
{
    co_return int(Platform::preferences().getInt(relockTimeoutKey).value_or(defaultRelockTimeoutSeconds));
}

QCoro::Task<void> LocalSecurityService::setRelockTimeoutInSeconds(int seconds)
{
    Platform::preferences().setInt(relockTimeoutKey, seconds);
    notifySecurityStateChanged();
    co_return;
}

// The grace covers focus events that arrive shortly after the prompt has closed, when the active
// flag is already false.
bool LocalSecurityService::shouldIgnoreLifecycleRelock()
{
    // The biometric prompt itself takes the focus away; that is no time in the background.
    return biometricPromptActiveValue || nowMs() < lifecycleRelockIgnoredUntilValue;
}

QCoro::Task<void> LocalSecurityService::markAppBackgrounded()
{
    // A later call overwrites an earlier mark, so the timeout counts from the most recent one.
    if (!shouldIgnoreLifecycleRelock())
        writeMillis(backgroundedAtKey, nowMs());
    co_return;
}

QCoro::Task<bool> LocalSecurityService::handleAppResumed()
{
    if (shouldIgnoreLifecycleRelock())
        co_return false;
    // Uses up the mark, so one stay in the background is judged once.
    const bool relocked = co_await evaluateRelockRequirement(true, false);
    co_return relocked;
}

QCoro::Task<bool> LocalSecurityService::syncRelockStateForLaunch()
{
    // Keeps the mark: if the application is closed again before an unlock, the next launch still
    // finds it and locks. markLocalUnlockCompleted removes it.
    const bool changed = co_await evaluateRelockRequirement(false, true);
    co_return changed;
}

// Returns whether the relock flag changed, not whether it is set. With a mark it can only set the
// flag; without one, a launch judges by the last unlock and may set or clear it.
QCoro::Task<bool> LocalSecurityService::evaluateRelockRequirement(bool clearMark, bool launch)
{
    auto& preferences = Platform::preferences();
    const auto mark = readMillis(backgroundedAtKey);
    if (mark) {
        if (clearMark)
            preferences.remove(backgroundedAtKey);
        const bool configured = co_await hasConfiguredLocalSecurity();
        if (!configured)
            co_return false;
        // A mark left from the previous run always relocks; on resume only after the timeout.
        if (!launch) {
            const int timeoutSeconds = co_await relockTimeoutInSeconds();
            // With the default of 30 s, 29999 ms away stays unlocked and 30000 ms locks. A timeout
            // of 0 locks on any resume whose clock has not gone backwards.
            if (nowMs() - *mark < std::int64_t(timeoutSeconds) * 1000)
                co_return false;
        }
        if (relockRequiredValue)
            co_return false;
        relockRequiredValue = true;
        notifySecurityStateChanged();
        co_return true;
    }

    if (!launch)
        co_return false;
    const bool configured = co_await hasConfiguredLocalSecurity();
    if (!configured)
        co_return false;
    const int timeoutSeconds = co_await relockTimeoutInSeconds();
    // Widened to 64 bits before the multiplication, so a large timeout cannot overflow int. A
    // timeout of 5 s gives a window of 15000 ms, one of 30 s gives 30000 ms.
    const std::int64_t windowMs = std::int64_t(std::max(timeoutSeconds, launchWindowFloorSeconds)) * 1000;
    const std::int64_t lastUnlock = readMillis(lastUnlockAtKey).value_or(0);
    // A missing unlock time reads as 0 and is not recent, so such a launch locks.
    const bool recent = lastUnlock > 0 && nowMs() - lastUnlock < windowMs;
    // The flag already has the value wanted, so there is nothing to change or announce.
    if (relockRequiredValue == !recent)
        co_return false;
    relockRequiredValue = !recent;
    notifySecurityStateChanged();
    co_return true;
}

QCoro::Task<void> LocalSecurityService::markLocalUnlockCompleted()
{
    writeMillis(lastUnlockAtKey, nowMs());
    // Needed because a mark that stayed behind would lock the next launch, however recent this
    // unlock is.
    Platform::preferences().remove(backgroundedAtKey);
    relockRequiredValue = false;
    notifySecurityStateChanged();
    co_return;
}

// Lifts the lock like markLocalUnlockCompleted but leaves the last unlock time alone, so the
// launch window is not extended.
QCoro::Task<void> LocalSecurityService::clearRelockRequirement()
{
    Platform::preferences().remove(backgroundedAtKey);
    relockRequiredValue = false;
    notifySecurityStateChanged();
    co_return;
}

// Changes no state of its own; the notification makes listeners evaluate the setup again.
QCoro::Task<void> LocalSecurityService::clearSecuritySetupRequirement()
{
    notifySecurityStateChanged();
    co_return;
}

void LocalSecurityService::markRelockRequired()
{
    relockRequiredValue = true;
    notifySecurityStateChanged();
}

void LocalSecurityService::skipNextUnlock() { skipNextUnlockPendingValue = true; }

bool LocalSecurityService::consumeSkipNextUnlock()
{
    // Read and reset together, so one skipNextUnlock call yields true once and further calls give
    // false.
    const bool pending = skipNextUnlockPendingValue;
    skipNextUnlockPendingValue = false;
    return pending;
}

// ---- Setup reminder ----------------------------------------------------------------------

QCoro::Task<bool> LocalSecurityService::shouldPromptLocalSecuritySetupReminder()
{
    const bool configured = co_await hasConfiguredLocalSecurity();
    if (configured)
        co_return false;
    const auto shownAt = readMillis(reminderShownAtKey);
    // No time stored means the reminder is due at once. savePin and enabling biometrics remove the
    // time, so it is also due right after that protection is taken away.
    if (!shownAt)
        co_return true;
    co_return nowMs() - *shownAt >= reminderIntervalMs;
}

QCoro::Task<void> LocalSecurityService::markLocalSecuritySetupReminderShown()
{
    writeMillis(reminderShownAtKey, nowMs());
    co_return;
}

// Resets the static members only; the notifier object and its connections stay, so listeners of an
// earlier test remain attached.
void resetLocalSecurityStateForTests()
{
    LocalSecurityService::relockRequiredValue = false;
    LocalSecurityService::skipNextUnlockPendingValue = false;
    LocalSecurityService::biometricPromptActiveValue = false;
    LocalSecurityService::lifecycleRelockIgnoredUntilValue = 0;
    LocalSecurityService::securityStateVersionValue = 0;
}

} // namespace pelvora

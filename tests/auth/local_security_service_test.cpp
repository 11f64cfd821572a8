/*
 * Tests local unlocking: PIN hashing and lockout, biometric prompts, relocking after time in the
 * background, the trusted device and the reminder. The service's functions are static and their
 * state lies in three places: the PIN hash in secure storage, counters and times in the
 * preferences, and flags with a version number in the process. The fixture therefore installs fake
 * stores, resets the process state and fixes the clock before each test. Tests then move time by
 * hand and check both the returned answers and what the fakes hold.
 */
#include "app/auth/local_security_service.h"

#include "app/core/app_locale_service.h"
#include "app/base/clock.h"
#include "app/core/foundation_testing.h"
#include "support/async.h"
#include "support/fake_platform.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>

#include <QRegularExpression>

using namespace pelvora;
using pelvora::test::await;
using namespace std::chrono_literals;

namespace {

// The secure storage entry of the PIN hash; tests read it, replace it and make it fail.
const QString hashKey = QStringLiteral("device_pin_hash");

// PBKDF2-HMAC-SHA256 straight from OpenSSL, beside the application's own crypto layer.
QByteArray opensslPbkdf2(const QByteArray& pin, const QByteArray& salt, int iterations, int length)
{
    QByteArray out(length, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(pin.constData(), int(pin.size()), reinterpret_cast<const unsigned char*>(salt.constData()),
                                     int(salt.size()), iterations, EVP_sha256(), length,
                                     reinterpret_cast<unsigned char*>(out.data()));
    // A failure is reported here, and the buffer is returned all the same, so the caller's
    // comparison still runs.
    EXPECT_EQ(ok, 1);
    return out;
}

QByteArray fromBase64Url(const QString& text)
{
    // The hash text uses the URL alphabet, with "-" and "_". Qt's standard decoding would skip
    // these characters without an error and give too few bytes.
    return QByteArray::fromBase64(text.toLatin1(), QByteArray::Base64UrlEncoding);
}

// Each test begins at the same fixed time with no PIN, counter or flag, so waits can be checked to
// the millisecond.
class LocalSecurityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fake = test::installFakePlatform();
        // Replacing the stores does not clear the flags and the version held in the process, so
        // they are reset on their own.
        resetLocalSecurityStateForTests();
        Clock::set(TimePoint(1'700'000'000'000'000us));
    }
    void TearDown() override
    {
        Clock::reset();
        resetLocalSecurityStateForTests();
        // The device label test sets an English locale, which would otherwise carry over into
        // later tests.
        testonly::resetAppLocaleService();
    }

    QString storedHash() const { return fake.secureStorage->entries.value(hashKey); }
    // An absent counter and a counter of 0 are different results: a correct PIN removes the entry,
    // while the start of a lockout sets it to 0.
    std::optional<int> failedAttempts() const { return fake.preferences->getInt("pin_failed_attempts"); }
    bool verify(const QString& pin) { return await(LocalSecurityService::verifyPin(pin)); }
    // The device's support, its biometrics and the user's setting must all be on before the
    // service offers a prompt.
    void enableUsableBiometrics()
    {
        fake.localAuthentication->deviceSupported = true;
        fake.localAuthentication->biometrics = true;
        await(LocalSecurityService::setBiometricEnabled(true));
    }

    test::FakePlatform fake;
};

} // namespace

TEST_F(LocalSecurityTest, NewHashHasTheFixedFormAndMatchesAnIndependentPbkdf2)
{
    // A leftover counter and an old plain PIN are put in first, to show that saving a new PIN
    // clears both.
    fake.preferences->setInt("pin_failed_attempts", 3);
    fake.preferences->setString("device_pin", "9999");
    const int version = LocalSecurityService::securityStateVersion();

    await(LocalSecurityService::savePin(QStringLiteral("1234")));
    const QString hash = storedHash();
    // The lengths follow from base64: 16 salt bytes need 22 characters and two "=", and 32 key
    // bytes need 43 characters and one "=".
    static const QRegularExpression form(
        QStringLiteral("^pbkdf2-sha256\\$210000\\$[A-Za-z0-9_-]{22}==\\$[A-Za-z0-9_-]{43}=$"));
    ASSERT_TRUE(form.match(hash).hasMatch()) << hash.toStdString();
    const QStringList parts = hash.split('$');
    const QByteArray salt = fromBase64Url(parts[2]);
    ASSERT_EQ(salt.size(), 16);
    // The salt goes into the derivation as its 16 decoded bytes, not as the text in the hash. The
    // PIN goes in as its plain digits.
    EXPECT_EQ(fromBase64Url(parts[3]), opensslPbkdf2("1234", salt, 210000, 32));

    EXPECT_FALSE(fake.preferences->contains("pin_failed_attempts"));
    EXPECT_FALSE(fake.preferences->contains("device_pin"));
    // One save raises the version once, although it writes the hash and removes two preferences.
    EXPECT_EQ(LocalSecurityService::securityStateVersion(), version + 1);
    EXPECT_TRUE(await(LocalSecurityService::hasPin()));

    // Random salt: the same PIN never gives the same text.
    await(LocalSecurityService::savePin(QStringLiteral("1234")));
    EXPECT_NE(storedHash(), hash);

    // Not four digits after normalisation: nothing happens.
    const QString kept = storedHash();
    // A PIN that is refused gives no error: the call returns normally, and only the unchanged hash
    // shows that nothing was saved.
    for (const char* pin : {"123", "12345", "abcd", ""})
        await(LocalSecurityService::savePin(QString::fromLatin1(pin)));
    EXPECT_EQ(storedHash(), kept);
}

TEST_F(LocalSecurityTest, StoredHashesFromAnotherImplementation)
{
    // Made with Python's hashlib.pbkdf2_hmac and urlsafe_b64encode.
    const QString salt0to15 = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");
    const QString hash210k = "pbkdf2-sha256$210000$" + salt0to15 + "$lC7thYbwSqjMSxRTfrArtgG2cXSbb5XAei0iYfg-dac=";
    const QString hash0580 = QStringLiteral(
        "pbkdf2-sha256$210000$cGVsdm9yYS1zYWx0LTAwMg==$1YCNSofAHV7HyGzsPeqxetJEGz9DOljnZ9hprLYIspw=");
    struct Case {
        QString stored;
        QString pin;
        bool expected;
    };
    // The rows with 100000 and 1000000 iterations mark the accepted ends, and one step outside
    // either is refused. The row with the 20-byte key shows that the compared length follows the
    // stored key and is not fixed at 32. Arabic-Indic and Persian digits and inner spaces are
    // normalised before hashing, so they all come to "0580".
    const Case cases[] = {
        {hash210k, "1234", true},
        {hash210k, "1235", false},
        {hash210k, "123", false},
        {QString(hash210k).remove('='), "1234", true}, // missing padding is added back
        {"pbkdf2-sha256$1000000$" + salt0to15 + "$p120hdaALNUGan5jfxYoNs8V9WNaJjbLZ9QQcniichQ=", "1234", true},
        {"pbkdf2-sha256$99999$" + salt0to15 + "$JpwK5-7CMh6Lhc3yW1CqHq86bxj2ySNE63hzhFm4sAQ=", "1234", false},
        {"pbkdf2-sha256$100000$" + salt0to15 + "$hp5sg1DFvrCsw5n7qsO2DSIEM4k=", "1234", true}, // 20-byte key
        {"pbkdf2-sha256$1000001$" + salt0to15 + "$lC7thYbwSqjMSxRTfrArtgG2cXSbb5XAei0iYfg-dac=", "1234", false},
        {"pbkdf2-sha256$abc$" + salt0to15 + "$lC7thYbwSqjMSxRTfrArtgG2cXSbb5XAei0iYfg-dac=", "1234", false},
        {"pbkdf2-sha256$210000$" + salt0to15, "1234", false},
        {hash210k + "$x", "1234", false},
        {"pbkdf2-sha256$210000$@@@@$lC7thYbwSqjMSxRTfrArtgG2cXSbb5XAei0iYfg-dac=", "1234", false},
        {hash0580, "0580", true},
        {hash0580, QStringLiteral("٠٥٨٠"), true}, // Arabic-Indic digits
        {hash0580, QStringLiteral("۰۵۸۰"), true}, // Persian digits
        {hash0580, " 05 80 ", true},
        {"03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4", "1235", false}, // legacy digest
    };
    for (const auto& c : cases) {
        // The counter starts from nothing in each row. Otherwise the misses would add up, and the
        // fifth would start a lockout that refuses the correct PINs after it.
        fake.preferences->values.clear();
        fake.secureStorage->entries.insert(hashKey, c.stored);
        EXPECT_EQ(verify(c.pin), c.expected) << c.stored.toStdString() << " / " << c.pin.toStdString();
        // A miss, malformed hash included, counts as one failure.
        EXPECT_EQ(failedAttempts(), c.expected ? std::nullopt : std::optional(1)) << c.stored.toStdString();
    }
}

TEST_F(LocalSecurityTest, LegacyFormsAreMovedIntoTheHash)
{
    // A bare SHA-256 digest is replaced after the first correct entry.
    fake.secureStorage->entries.insert(hashKey, "03ac674216f3e15c761ee1a5e255f067953623c8b388b4459e13f978d7c846f4");
    // The old digest can only be replaced here, because the PIN is needed to make the new hash and
    // is known only while it is being entered.
    EXPECT_TRUE(verify("1234"));
    EXPECT_TRUE(storedHash().startsWith("pbkdf2-sha256$210000$")) << storedHash().toStdString();
    EXPECT_EQ(await(LocalSecurityService::lastLocalAuthMethod()), QString("pin"));
    // This second entry is checked against the new hash, so it shows that the conversion kept the
    // PIN.
    EXPECT_TRUE(verify("1234"));

    // A plain PIN in preferences is hashed and removed; one that is not 4 digits stays.
    fake.secureStorage->entries.clear();
    fake.preferences->setString("device_pin", QStringLiteral("٤٣٢١"));
    // Asking whether a PIN exists is enough to move the plain one. The digits are normalised on
    // the way, which is why "4321" matches below.
    EXPECT_TRUE(await(LocalSecurityService::hasPin()));
    EXPECT_FALSE(fake.preferences->contains("device_pin"));
    EXPECT_TRUE(storedHash().startsWith("pbkdf2-sha256$210000$"));
    EXPECT_TRUE(verify("4321"));

    // The hash goes first; while one is stored, it would answer for the PIN.
    fake.secureStorage->entries.clear();
    fake.preferences->setString("device_pin", "12");
    // The text cannot be a PIN, so it is neither hashed nor deleted, and no PIN is reported.
    EXPECT_FALSE(await(LocalSecurityService::hasPin()));
    EXPECT_EQ(fake.preferences->getString("device_pin"), QString("12"));
}

TEST_F(LocalSecurityTest, FiveFailuresLockPinEntryForSixtySeconds)
{
    await(LocalSecurityService::savePin("1234"));
    // The second of the four tries is too short to be a PIN and still counts, so the total is 4.
    for (int i = 1; i <= 4; ++i)
        EXPECT_FALSE(verify(i == 2 ? "12" : "0000")); // a short PIN counts too
    EXPECT_EQ(failedAttempts(), 4);
    EXPECT_EQ(await(LocalSecurityService::pinRetryAfterSeconds()), 0);

    // The fifth failure starts the lockout and sets the counter back to 0, so a full five tries
    // are there again once the wait is over.
    EXPECT_FALSE(verify("0000"));
    EXPECT_EQ(failedAttempts(), 0);
    EXPECT_EQ(await(LocalSecurityService::pinRetryAfterSeconds()), 60);

    // The right PIN during the lockout is refused and not counted.
    Clock::advance(500ms);
    // Counting this try would bring the next lockout nearer for somebody who only entered the PIN
    // too early.
    EXPECT_FALSE(verify("1234"));
    EXPECT_EQ(failedAttempts(), 0);
    EXPECT_EQ(await(LocalSecurityService::pinRetryAfterSeconds()), 60); // 59.5 s rounded up
    // 59.9 s have passed by now. The remaining 0.1 s still shows as 1, so the wait reads 0 only
    // when entry is really open again.
    Clock::advance(59'400ms);
    EXPECT_EQ(await(LocalSecurityService::pinRetryAfterSeconds()), 1);
    Clock::advance(100ms);
    EXPECT_EQ(await(LocalSecurityService::pinRetryAfterSeconds()), 0);

    // A correct entry removes both the counter and the end time of the lockout.
    EXPECT_TRUE(verify("1234"));
    EXPECT_FALSE(fake.preferences->contains("pin_failed_attempts"));
    EXPECT_FALSE(fake.preferences->contains("pin_lockout_until"));

    // Without a stored PIN every try is a failure as well.
    await(LocalSecurityService::removePin());
    // With no hash to compare, the answer and the count are those of a wrong PIN.
    EXPECT_FALSE(verify("1234"));
    EXPECT_EQ(failedAttempts(), 1);
}

TEST_F(LocalSecurityTest, SecureStorageFailures)
{
    await(LocalSecurityService::savePin("1234"));
    const int version = LocalSecurityService::securityStateVersion();

    // An entry the keyring can no longer decrypt is deleted: the PIN reads as not set.
    fake.secureStorage->failReads(test::FakeSecureStorage::decryptError, hashKey);
    // The question itself deletes the entry. A hash that can no longer be decrypted would
    // otherwise block local unlocking for good.
    EXPECT_FALSE(await(LocalSecurityService::hasPin()));
    EXPECT_FALSE(fake.secureStorage->entries.contains(hashKey));
    // Losing the PIN is a change of state and must raise the version; by how much is left open.
    EXPECT_GT(LocalSecurityService::securityStateVersion(), version);

    // Any other read failure reaches the caller.
    fake.secureStorage->recover();
    // The first PIN was deleted above, so a new one is needed for the next two cases.
    await(LocalSecurityService::savePin("1234"));
    fake.secureStorage->stopAnswering();
    // The keyring may answer again later, so the failure is passed on and not reported as a
    // missing PIN.
    EXPECT_THROW(await(LocalSecurityService::hasPin()), platform::SecureStorageError);

    // A failed write changes nothing else.
    fake.secureStorage->recover();
    fake.preferences->setInt("pin_failed_attempts", 2);
    fake.secureStorage->failWrites("locked");
    // The hash has to be written before the counter is cleared. In the other order a failed save
    // would wipe the count of wrong tries while the old PIN stays in force.
    EXPECT_THROW(await(LocalSecurityService::savePin("5678")), platform::SecureStorageError);
    EXPECT_EQ(failedAttempts(), 2);
    fake.secureStorage->recover();
    // The old PIN still opens, so the failed save did not replace it.
    EXPECT_TRUE(verify("1234"));
}

TEST_F(LocalSecurityTest, WithoutBiometricsEveryBiometricPathFallsBack)
{
    // This desktop's authenticator reports no biometrics.
    await(LocalSecurityService::setBiometricEnabled(true));
    // Switching the setting on is not enough; the device must be able to use biometrics too.
    EXPECT_FALSE(await(LocalSecurityService::canUseBiometrics()));
    EXPECT_FALSE(await(LocalSecurityService::hasConfiguredLocalSecurity()));
    // The call returns false before any prompt is shown. It therefore starts no grace either, and
    // the time below stays 0.
    EXPECT_FALSE(await(LocalSecurityService::authenticateWithBiometrics()));
    EXPECT_TRUE(fake.localAuthentication->prompts.isEmpty());
    EXPECT_EQ(LocalSecurityService::lifecycleRelockIgnoredUntil(), 0);

    await(LocalSecurityService::markDeviceTrusted("ahmad"));
    // A trusted device still needs a PIN or usable biometrics to unlock with.
    EXPECT_FALSE(await(LocalSecurityService::canUseTrustedUnlock()));

    // Supported but unable to check biometrics is still no biometrics.
    fake.localAuthentication->deviceSupported = true;
    EXPECT_FALSE(await(LocalSecurityService::canUseBiometrics()));
}

TEST_F(LocalSecurityTest, BiometricPromptUnlocksAndStartsAGrace)
{
    enableUsableBiometrics();
    // The flag is raised by hand so that the successful prompt has something to clear.
    LocalSecurityService::markRelockRequired();
    EXPECT_TRUE(LocalSecurityService::relockRequired());

    fake.localAuthentication->answer = true;
    EXPECT_TRUE(await(LocalSecurityService::authenticateWithBiometrics()));
    ASSERT_EQ(fake.localAuthentication->prompts.size(), 1);
    const auto& prompt = fake.localAuthentication->prompts.front();
    EXPECT_EQ(prompt.reason, "Authenticate with biometrics to continue in pelvora");
    EXPECT_TRUE(prompt.options.useErrorDialogs);
    EXPECT_TRUE(prompt.options.stickyAuth);
    EXPECT_TRUE(prompt.options.sensitiveTransaction);
    EXPECT_TRUE(prompt.options.biometricOnly);
    // Success does three things: it lifts the relock, stores "biometric" as the last method and
    // records the time of the unlock.
    EXPECT_FALSE(LocalSecurityService::relockRequired());
    EXPECT_FALSE(LocalSecurityService::biometricPromptActive());
    EXPECT_EQ(await(LocalSecurityService::lastLocalAuthMethod()), QString("biometric"));
    EXPECT_TRUE(fake.preferences->contains("last_local_unlock_at"));

    // Within 5 s after the prompt, focus changes record nothing and never relock.
    await(LocalSecurityService::setRelockTimeoutInSeconds(0));
    // The relock timeout is 0, so without the grace any resume would relock. At 4999 ms the grace
    // still holds and the background mark is not even stored. One millisecond later it is over,
    // and the same two calls relock.
    Clock::advance(4'999ms);
    await(LocalSecurityService::markAppBackgrounded());
    EXPECT_FALSE(fake.preferences->contains("app_backgrounded_at"));
    EXPECT_FALSE(await(LocalSecurityService::handleAppResumed()));
    Clock::advance(1ms);
    await(LocalSecurityService::markAppBackgrounded());
    EXPECT_TRUE(await(LocalSecurityService::handleAppResumed()));

    // A refusal or an error gives false and still starts the grace.
    for (const bool withError : {false, true}) {
        // The first round answers no and the second reports an error. Both must clear the active
        // flag, or later focus changes would go on being ignored.
        fake.localAuthentication->answer = false;
        fake.localAuthentication->error = withError ? std::optional<QString>("NotAvailable") : std::nullopt;
        EXPECT_FALSE(await(LocalSecurityService::authenticateWithBiometrics()));
        EXPECT_FALSE(LocalSecurityService::biometricPromptActive());
        // The end of the grace is kept in milliseconds since the epoch: the current time plus
        // 5000.
        EXPECT_EQ(LocalSecurityService::lifecycleRelockIgnoredUntil(),
                  std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count() + 5000);
    }
}

namespace {

// An authenticator whose prompt takes the focus away from the application while it is open.
class FocusStealingAuthentication : public test::FakeLocalAuthentication {
public:
    QCoro::Task<bool> authenticate(QString reason, platform::AuthenticationOptions options) override
    {
        // Read from inside the prompt, the one moment at which the service has to report it as
        // active.
        activeDuringPrompt = LocalSecurityService::biometricPromptActive();
        co_await LocalSecurityService::markAppBackgrounded();
        // Five minutes is far beyond the 5 s grace and the timeout of 0, so only the active prompt
        // can hold off the relock.
        Clock::advance(std::chrono::minutes(5));
        resumedRelock = co_await LocalSecurityService::handleAppResumed();
        co_return false;
    }
    bool activeDuringPrompt = false;
    // The two results start with the values the test refuses, so it fails if the prompt is never
    // opened.
    bool resumedRelock = true;
};

} // namespace

TEST_F(LocalSecurityTest, FocusLostWhileThePromptIsOpenNeverRelocks)
{
    auto authenticator = std::make_shared<FocusStealingAuthentication>();
    authenticator->deviceSupported = true;
    authenticator->biometrics = true;
    // This takes the place of the fake authenticator from the fixture, so the device flags have to
    // be set on the new object.
    platform::Platform::setLocalAuthentication(authenticator);
    await(LocalSecurityService::setBiometricEnabled(true));
    await(LocalSecurityService::setRelockTimeoutInSeconds(0));

    EXPECT_FALSE(await(LocalSecurityService::authenticateWithBiometrics()));
    EXPECT_TRUE(authenticator->activeDuringPrompt);
    EXPECT_FALSE(authenticator->resumedRelock);
    // Losing the focus must not leave a mark behind, since a later resume or launch would take it
    // for a real absence.
    EXPECT_FALSE(fake.preferences->contains("app_backgrounded_at"));
    EXPECT_FALSE(LocalSecurityService::relockRequired());
}

TEST_F(LocalSecurityTest, RelockOnResumeAfterTheTimeout)
{
    // Nothing relocks while local security is not configured.
    await(LocalSecurityService::markAppBackgrounded());
    Clock::advance(std::chrono::hours(1));
    EXPECT_FALSE(await(LocalSecurityService::handleAppResumed()));
    // With neither PIN nor biometrics there is nothing to unlock with, so no mark remains that
    // could relock after a PIN is set.
    EXPECT_FALSE(fake.preferences->contains("app_backgrounded_at"));

    await(LocalSecurityService::savePin("1234"));
    await(LocalSecurityService::setRelockTimeoutInSeconds(60));
    await(LocalSecurityService::markAppBackgrounded());
    Clock::advance(59s);
    // 59 s is one second short of the timeout. The resume still removes the mark, so the next
    // absence is measured afresh.
    EXPECT_FALSE(await(LocalSecurityService::handleAppResumed()));
    EXPECT_FALSE(LocalSecurityService::relockRequired());
    EXPECT_FALSE(fake.preferences->contains("app_backgrounded_at"));

    // A resume without a mark never relocks.
    Clock::advance(std::chrono::hours(1));
    EXPECT_FALSE(await(LocalSecurityService::handleAppResumed()));

    await(LocalSecurityService::markAppBackgrounded());
    Clock::advance(60s);
    const int version = LocalSecurityService::securityStateVersion();
    // Exactly 60 s is enough, so the limit itself already relocks.
    EXPECT_TRUE(await(LocalSecurityService::handleAppResumed()));
    EXPECT_TRUE(LocalSecurityService::relockRequired());
    EXPECT_EQ(LocalSecurityService::securityStateVersion(), version + 1);

    // Already relocked: a second long absence reports no new change.
    await(LocalSecurityService::markAppBackgrounded());
    Clock::advance(std::chrono::hours(1));
    // The return value tells whether this call changed the flag, not whether a relock is needed;
    // callers have to ask relockRequired for that.
    EXPECT_FALSE(await(LocalSecurityService::handleAppResumed()));
    EXPECT_TRUE(LocalSecurityService::relockRequired());

    await(LocalSecurityService::markLocalUnlockCompleted());
    EXPECT_FALSE(LocalSecurityService::relockRequired());

    // A timeout of 0 relocks on every resume.
    await(LocalSecurityService::setRelockTimeoutInSeconds(0));
    // No time passes between the mark and the resume, and with a timeout of 0 that already
    // relocks.
    await(LocalSecurityService::markAppBackgrounded());
    EXPECT_TRUE(await(LocalSecurityService::handleAppResumed()));
}

TEST_F(LocalSecurityTest, RelockAtLaunch)
{
    await(LocalSecurityService::savePin("1234"));
    await(LocalSecurityService::setRelockTimeoutInSeconds(0));

    // No leftover mark, 10 s after an unlock: the window is never shorter than 15 s.
    await(LocalSecurityService::markLocalUnlockCompleted());
    Clock::advance(10s);
    // A timeout of 0 would relock at once, but at launch the age of the last unlock is compared
    // with at least 15 s, and 10 s is less.
    EXPECT_FALSE(await(LocalSecurityService::syncRelockStateForLaunch()));
    EXPECT_FALSE(LocalSecurityService::relockRequired());
    Clock::advance(5s);
    // 15 s have now passed since the unlock, and reaching the limit is enough.
    EXPECT_TRUE(await(LocalSecurityService::syncRelockStateForLaunch()));
    EXPECT_TRUE(LocalSecurityService::relockRequired());
    EXPECT_FALSE(await(LocalSecurityService::syncRelockStateForLaunch())); // no change

    // A recent unlock clears the flag again.
    await(LocalSecurityService::markLocalUnlockCompleted());
    LocalSecurityService::markRelockRequired();
    // True stands for a change in either direction; here the flag goes from set to clear, because
    // the unlock has only just happened.
    EXPECT_TRUE(await(LocalSecurityService::syncRelockStateForLaunch()));
    EXPECT_FALSE(LocalSecurityService::relockRequired());

    // A leftover background mark relocks whatever the time, and stays.
    await(LocalSecurityService::setRelockTimeoutInSeconds(300));
    await(LocalSecurityService::markAppBackgrounded());
    // The flags in the process are dropped while the preferences stay, as after a restart.
    resetLocalSecurityStateForTests(); // a new run
    Clock::advance(1s);
    // The unlock is far younger than the timeout of 300 s, so the mark alone causes this relock.
    EXPECT_TRUE(await(LocalSecurityService::syncRelockStateForLaunch()));
    EXPECT_TRUE(LocalSecurityService::relockRequired());
    EXPECT_TRUE(fake.preferences->contains("app_backgrounded_at"));

    // Never without local security.
    await(LocalSecurityService::removePin());
    // The flag is cleared again so that a relock would show up as a change.
    resetLocalSecurityStateForTests();
    EXPECT_FALSE(await(LocalSecurityService::syncRelockStateForLaunch()));
    EXPECT_FALSE(LocalSecurityService::relockRequired());
}

TEST_F(LocalSecurityTest, TrustedStateAndItsClearing)
{
    // A known id is stored first, so that the clearing can be seen to leave it alone.
    fake.preferences->setString("device_id", "3f2a8c1e-0000-4000-8000-000000000000");
    await(LocalSecurityService::markDeviceTrusted("  ahmad  "));
    EXPECT_TRUE(await(LocalSecurityService::isTrustedDevice()));
    EXPECT_EQ(await(LocalSecurityService::trustedUsername()), QString("ahmad"));
    EXPECT_FALSE(await(LocalSecurityService::canUseTrustedUnlock())); // no PIN, no biometrics

    await(LocalSecurityService::savePin("1234"));
    await(LocalSecurityService::setRelockTimeoutInSeconds(60));
    await(LocalSecurityService::markAppBackgrounded());
    // The PIN alone completes the trusted unlock; biometrics are not needed beside it.
    EXPECT_TRUE(await(LocalSecurityService::canUseTrustedUnlock()));
    LocalSecurityService::markRelockRequired();
    // Together with the mark and the relock flag, this sets up each temporary state that the
    // clearing has to remove.
    LocalSecurityService::skipNextUnlock();

    await(LocalSecurityService::clearTrustedState());
    EXPECT_FALSE(await(LocalSecurityService::canUseTrustedUnlock()));
    EXPECT_FALSE(await(LocalSecurityService::hasPin()));
    EXPECT_FALSE(await(LocalSecurityService::isTrustedDevice()));
    EXPECT_EQ(await(LocalSecurityService::trustedUsername()), std::nullopt);
    EXPECT_FALSE(LocalSecurityService::relockRequired());
    // A skip left over from before must not let the next unlock through once the trusted state is
    // gone.
    EXPECT_FALSE(LocalSecurityService::consumeSkipNextUnlock());
    EXPECT_FALSE(fake.preferences->contains("app_backgrounded_at"));
    // Kept: the device id, the timeout and the last method.
    EXPECT_EQ(fake.preferences->getString("device_id"), QString("3f2a8c1e-0000-4000-8000-000000000000"));
    EXPECT_EQ(await(LocalSecurityService::relockTimeoutInSeconds()), 60);

    LocalSecurityService::skipNextUnlock();
    // The skip holds for one unlock: taking it also clears it, so the second call gives false.
    EXPECT_TRUE(LocalSecurityService::consumeSkipNextUnlock());
    EXPECT_FALSE(LocalSecurityService::consumeSkipNextUnlock());
}

TEST_F(LocalSecurityTest, DeviceLabelAndDisplayName)
{
    const QString id = QStringLiteral("3f2a8c1e-9b7d-4c2a-8e1f-0a1b2c3d4e5f");
    fake.preferences->setString("device_id", id);
    // The label can be had without awaiting and falls back to Arabic until a locale has been set.
    EXPECT_EQ(LocalSecurityService::currentDeviceLabel(), QStringLiteral("جهاز ويندوز")); // no locale yet
    await(AppLocaleService::instance().setLocale(QLocale(QLocale::English)));
    // The name ends with the first eight characters of the id. A shorter id, such as "short"
    // below, is used whole and is not padded.
    EXPECT_EQ(await(LocalSecurityService::currentDeviceDisplayName()), "Windows device - 3f2a8c1e");
    fake.preferences->setString("device_id", "short");
    EXPECT_EQ(await(LocalSecurityService::currentDeviceDisplayName()), "Windows device - short");
}

TEST_F(LocalSecurityTest, SetupReminderEveryTwentyFourHours)
{
    // 30 seconds applies when no timeout has been stored.
    EXPECT_EQ(await(LocalSecurityService::relockTimeoutInSeconds()), 30);
    // A reminder that was never shown is due at once.
    EXPECT_TRUE(await(LocalSecurityService::shouldPromptLocalSecuritySetupReminder()));
    await(LocalSecurityService::markLocalSecuritySetupReminderShown());
    // One millisecond short of 24 hours the reminder stays quiet; at exactly 24 hours it is due
    // again.
    Clock::advance(std::chrono::hours(24) - 1ms);
    EXPECT_FALSE(await(LocalSecurityService::shouldPromptLocalSecuritySetupReminder()));
    Clock::advance(1ms);
    EXPECT_TRUE(await(LocalSecurityService::shouldPromptLocalSecuritySetupReminder()));

    // Setting a PIN forgets the reminder and makes it unnecessary.
    await(LocalSecurityService::savePin("1234"));
    EXPECT_FALSE(fake.preferences->contains("local_security_reminder_shown_at"));
    EXPECT_FALSE(await(LocalSecurityService::shouldPromptLocalSecuritySetupReminder()));
}

TEST_F(LocalSecurityTest, EveryStateChangeRaisesTheVersionSignal)
{
    QList<int> versions;
    // The context ends the connection with the test, so later tests never write into `versions`.
    QObject context;
    // The lambda writes into a local list by reference, so the connection must not outlive the
    // test.
    QObject::connect(&LocalSecurityService::notifier(), &LocalSecurityNotifier::securityStateVersionChanged,
                     &context, [&](int version) { versions << version; });
    await(LocalSecurityService::savePin("1234"));
    // A wrong entry counts as a change too, since it alters the number of failures.
    EXPECT_FALSE(verify("0000"));
    EXPECT_TRUE(verify("1234"));
    await(LocalSecurityService::setBiometricEnabled(false));
    await(LocalSecurityService::setRelockTimeoutInSeconds(300));
    LocalSecurityService::markRelockRequired();
    await(LocalSecurityService::clearRelockRequirement());
    await(LocalSecurityService::clearSecuritySetupRequirement());
    await(LocalSecurityService::removePin());
    // The nine calls above give one signal each, in order and without gaps. The numbers start at 1
    // because the fixture has reset the version; a call that signalled twice or not at all would
    // shift the rest.
    EXPECT_EQ(versions, (QList<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

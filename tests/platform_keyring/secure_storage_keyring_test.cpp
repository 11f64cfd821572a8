// Runs the real keyring backend (qtkeychain on the Secret Service). scripts/test starts a session
// keyring when none answers; without one this suite fails on purpose, since secrets must never go
// anywhere else.

#include "plugins/secure_storage/secure_storage_service.h"

#include "tests/support/async.h"

#include <QUuid>

#include <gtest/gtest.h>

using pelvora::platform::SecureStorageError;
using pelvora::plugins::SecureStorageService;
using pelvora::test::await;

namespace {

const char* const keyringHint =
    "No session keyring answered. Run the tests through scripts/test, which starts one "
    "(dbus-run-session with gnome-keyring-daemon --unlock --components=secrets).";

class RealKeyring : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) << keyringHint;
    }

    void TearDown() override
    {
        for (const QString& key : {QStringLiteral("session_token"), QStringLiteral("never_written")}) {
            try {
                await(storage.remove(key));
            } catch (const SecureStorageError&) {
            }
        }
    }

    // A service name of its own, so the suite never touches the application's entries.
    SecureStorageService storage{QStringLiteral("pelvora-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
};

} // namespace

TEST_F(RealKeyring, WritesReadsOverwritesAndDeletes)
{
    try {
        await(storage.write("session_token", "first value, with \"quotes\" and عربي"));
        EXPECT_EQ(await(storage.read("session_token")), QString("first value, with \"quotes\" and عربي"));

        await(storage.write("session_token", "second"));
        EXPECT_EQ(await(storage.read("session_token")), QString("second"));

        await(storage.remove("session_token"));
        EXPECT_EQ(await(storage.read("session_token")), std::nullopt);
    } catch (const SecureStorageError& error) {
        FAIL() << error.what() << "\n" << keyringHint;
    }
}

TEST_F(RealKeyring, AMissingKeyIsNothingAndDeletingItSucceeds)
{
    try {
        EXPECT_EQ(await(storage.read("never_written")), std::nullopt);
        await(storage.remove("never_written"));
    } catch (const SecureStorageError& error) {
        FAIL() << error.what() << "\n" << keyringHint;
    }
}

TEST_F(RealKeyring, EntriesOfAnotherServiceNameStayApart)
{
    SecureStorageService other(QStringLiteral("pelvora-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces));
    try {
        await(storage.write("session_token", "mine"));
        EXPECT_EQ(await(other.read("session_token")), std::nullopt);
    } catch (const SecureStorageError& error) {
        FAIL() << error.what() << "\n" << keyringHint;
    }
}

// The program closing while an operation waits for the keyring: the wait ends with an error at
// once, whatever the keyring does later, and what is asked after the close fails without a wait.
TEST_F(RealKeyring, AClosedStoreEndsItsWaitsAndRefusesWhatFollows)
{
    SecureStorageService closing{QStringLiteral("pelvora-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces)};
    // Started and waiting: the keyring's answer comes through the event loop, not yet run.
    QCoro::Task<std::optional<QString>> waiting = closing.read("session_token");
    closing.close();
    const auto failure = [](auto task) -> std::string {
        try {
            await(std::move(task));
        } catch (const SecureStorageError& error) {
            return error.what();
        }
        return "no error";
    };
    EXPECT_NE(failure(std::move(waiting)).find("closing"), std::string::npos);
    EXPECT_NE(failure(closing.write("session_token", "late")).find("closing"), std::string::npos);
    EXPECT_NE(failure(closing.remove("session_token")).find("closing"), std::string::npos);
    // Another store goes on.
    EXPECT_EQ(await(storage.read("never_written")), std::nullopt);
}

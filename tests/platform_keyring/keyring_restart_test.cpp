// A keyring that is restarted while the program runs: the program reaches the new one. The keyring
// runs on a bus of the test's own, in a child process, so the session's keyring is left alone.

#include "plugins/secure_storage/secure_storage_service.h"

#include "tests/support/async.h"
#include "tests/support/wait.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

using pelvora::platform::SecureStorageError;
using pelvora::plugins::SecureStorageService;
using pelvora::test::await;

namespace {

// A bus with no service files, so that nothing is started on it behind the test's back (a keyring
// started by activation is locked and has no collection).
const char* const busConfig = R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)";

class PrivateKeyring {
public:
    explicit PrivateKeyring(const QString& root) : root(root)
    {
        QDir(root).mkpath("run");
        QFile::setPermissions(root + "/run", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile config(root + "/bus.conf");
        if (config.open(QIODevice::WriteOnly))
            config.write(QString::fromLatin1(busConfig).arg(root).toUtf8());
    }

    ~PrivateKeyring()
    {
        stopKeyring();
        bus.kill();
        bus.waitForFinished();
    }

    // The address of the bus, or nothing when it did not start.
    QString startBus()
    {
        bus.start("dbus-daemon", {"--config-file=" + root + "/bus.conf", "--nofork", "--print-address"});
        if (!bus.waitForStarted())
            return {};
        while (!bus.canReadLine() && bus.waitForReadyRead(30'000)) {
        }
        address = QString::fromUtf8(bus.readLine()).trimmed();
        return address;
    }

    // Starts the keyring on the bus, its files kept from one start to the next, and waits until its
    // default collection answers unlocked.
    bool startKeyring()
    {
        keyring = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("DBUS_SESSION_BUS_ADDRESS", address);
        environment.insert("XDG_DATA_HOME", root + "/data");
        environment.insert("XDG_RUNTIME_DIR", root + "/run");
        environment.insert("HOME", root);
        keyring->setProcessEnvironment(environment);
        keyring->start("gnome-keyring-daemon", {"--foreground", "--unlock", "--components=secrets"});
        if (!keyring->waitForStarted())
            return false;
        keyring->write("pelvora-test-password");
        keyring->closeWriteChannel();
        return pelvora::test::waitUntil([&] { return answers(); });
    }

    void stopKeyring()
    {
        if (!keyring)
            return;
        keyring->terminate();
        if (!keyring->waitForFinished(10'000)) {
            keyring->kill();
            keyring->waitForFinished();
        }
        keyring.reset();
    }

private:
    QString call(const QStringList& arguments) const
    {
        QProcess send;
        send.start("dbus-send", QStringList{"--bus=" + address, "--print-reply"} + arguments);
        send.waitForFinished(10'000);
        return QString::fromUtf8(send.readAllStandardOutput());
    }

    bool answers() const
    {
        const QString owner = call({"--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                                    "org.freedesktop.DBus.NameHasOwner", "string:org.freedesktop.secrets"});
        if (!owner.contains("boolean true"))
            return false;
        const QString alias = call({"--dest=org.freedesktop.secrets", "/org/freedesktop/secrets",
                                    "org.freedesktop.Secret.Service.ReadAlias", "string:default"});
        const qsizetype start = alias.indexOf("object path \"");
        if (start < 0)
            return false;
        const qsizetype from = start + 13;
        const QString collection = alias.mid(from, alias.indexOf('"', from) - from);
        if (collection.isEmpty() || collection == "/")
            return false;
        return call({"--dest=org.freedesktop.secrets", collection, "org.freedesktop.DBus.Properties.Get",
                     "string:org.freedesktop.Secret.Collection", "string:Locked"})
            .contains("boolean false");
    }

    QString root;
    QString address;
    QProcess bus;
    std::unique_ptr<QProcess> keyring;
};

// The child ends without unwinding: the bus, the keyring and their files go first.
[[noreturn]] void finish(std::unique_ptr<PrivateKeyring>& keyring, QTemporaryDir& dir, int faults)
{
    keyring.reset();
    dir.remove();
    std::fflush(stderr);
    std::_Exit(faults);
}

[[noreturn]] void reachTheKeyringAfterItRestarts()
{
    int faults = 0;
    const auto fault = [&](const QString& what) {
        std::fprintf(stderr, "FAULT: %s\n", qPrintable(what));
        ++faults;
    };
    QTemporaryDir dir;
    auto keyring = std::make_unique<PrivateKeyring>(dir.path());
    const QString address = keyring->startBus();
    if (address.isEmpty()) {
        fault("the private bus did not start");
        finish(keyring, dir, faults);
    }
    // Before anything in this process reaches a bus: the keyring library connects once, to this one.
    qputenv("DBUS_SESSION_BUS_ADDRESS", address.toUtf8());
    if (!keyring->startKeyring()) {
        fault("the keyring did not start on the private bus");
        finish(keyring, dir, faults);
    }

    SecureStorageService storage(QStringLiteral("pelvora-restart-test"), std::chrono::seconds(20));
    const auto attempt = [&](const char* what, auto&& step) {
        try {
            step();
        } catch (const SecureStorageError& error) {
            fault(QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromUtf8(error.what())));
        }
    };
    attempt("first write", [&] { await(storage.write("session_token", "before")); });
    attempt("first read", [&] {
        if (await(storage.read("session_token")) != QString("before"))
            fault("the first read did not give the value written");
    });

    keyring->stopKeyring();
    if (!keyring->startKeyring()) {
        fault("the keyring did not start again");
        finish(keyring, dir, faults);
    }

    attempt("read after the restart", [&] {
        if (await(storage.read("session_token")) != QString("before"))
            fault("the value stored before the restart did not read back");
    });
    attempt("write after the restart", [&] { await(storage.write("session_token", "after")); });
    attempt("read of the new value", [&] {
        if (await(storage.read("session_token")) != QString("after"))
            fault("the value written after the restart did not read back");
    });
    attempt("delete after the restart", [&] { await(storage.remove("session_token")); });

    finish(keyring, dir, faults);
}

} // namespace

// The secret service's session belongs to the daemon that opened it; after a restart every call
// made in the old session is refused, until a new one is opened.
TEST(KeyringRestart, ReadsAndWritesReachTheKeyringAgainAfterItRestarts)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(reachTheKeyringAfterItRestarts(), ::testing::ExitedWithCode(0), "");
}

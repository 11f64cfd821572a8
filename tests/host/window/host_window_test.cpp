// Starts the real program on a private X server and treats it as a user would.
#include "display_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>


namespace pelvora::test {
namespace {

const std::string kTitle = "Pelvora | بيلفورا";

class HostProgram : public PrivateDisplayTest {
protected:
    void SetUp() override
    {
        PrivateDisplayTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(dataFolder_.isValid());
        program_.setProcessEnvironment(programEnvironment(server_.display(), dataFolder_.path()));
        program_.setProcessChannelMode(QProcess::ForwardedChannels);
        // Started from another folder: the program finds its library from its own folder.
        program_.setWorkingDirectory(QDir::tempPath());
    }

    void TearDown() override
    {
        if (program_.state() != QProcess::NotRunning) {
            program_.kill();
            program_.waitForFinished(5000);
        }
    }

    QTemporaryDir dataFolder_;
    QProcess program_;
};

TEST_F(HostProgram, ShowsItsWindowAndEndsWithZeroWhenClosed)
{
    client_->mappedTitles();
    program_.start(PELVORA_PROGRAM, {"--an-argument"});
    ASSERT_TRUE(program_.waitForStarted(10000));
    const auto window = client_->waitForWindow(kTitle, 30000);
    ASSERT_TRUE(window) << "no window titled " << kTitle;
    // A 96 DPI screen: the logical size is the physical one.
    EXPECT_EQ(window->width, 1280);
    EXPECT_EQ(window->height, 720);
    EXPECT_EQ(window->x, 10);
    EXPECT_EQ(window->y, 10);

    const auto mapped = client_->mappedTitles();
    EXPECT_NE(std::find(mapped.begin(), mapped.end(), kTitle), mapped.end()) << "its mapping was seen";

    client_->requestClose(window->id);
    ASSERT_TRUE(program_.waitForFinished(20000)) << "the program did not end after its window was closed";
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
}

// A session bus of its own on which the keyring is never there: asking for it starts a stand-in
// that never takes the keyring's name, so every call to the keyring waits (until the bus gives up
// starting it, long after any test). The stand-in notes that it was asked for.
class HeldKeyringBus {
public:
    HeldKeyringBus()
    {
        QDir(folder.path()).mkpath("services");
        const QString standIn = folder.filePath("keyring");
        writeFile(standIn, "#!/bin/sh\necho $$ > '" + asked() + ".part' && mv '" + asked() + ".part' '" + asked()
                               + "'\nexec sleep 300\n");
        QFile::setPermissions(standIn, QFile::permissions(standIn) | QFileDevice::ExeOwner);
        writeFile(folder.filePath("services/keyring.service"),
                  "[D-BUS Service]\nName=org.freedesktop.secrets\nExec=" + standIn + "\n");
        writeFile(folder.filePath("bus.conf"),
                  "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\" "
                  "\"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n<busconfig><type>session</type>"
                  "<listen>unix:path=" + folder.filePath("bus") + "</listen><servicedir>" + folder.filePath("services")
                      + "</servicedir><policy context=\"default\"><allow send_destination=\"*\"/>"
                        "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy><limit name=\"service_start_timeout\">600000</limit></busconfig>\n");
        daemon.start("dbus-daemon", {"--nofork", "--nopidfile", "--config-file=" + folder.filePath("bus.conf")});
    }

    ~HeldKeyringBus()
    {
        QFile pid(asked());
        if (pid.open(QIODevice::ReadOnly))
            QProcess::execute("kill", {QString::fromLatin1(pid.readAll().trimmed())});
        daemon.terminate();
        daemon.waitForFinished(5000);
    }

    QString address() const { return "unix:path=" + folder.filePath("bus"); }
    bool ready() const { return QFileInfo::exists(folder.filePath("bus")); }
    // A keyring call has been made and waits.
    bool askedFor() const { return QFileInfo::exists(asked()); }

private:
    QString asked() const { return folder.filePath("asked"); }

    static void writeFile(const QString& path, const QString& text)
    {
        QFile file(path);
        if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            file.write(text.toUtf8());
    }

    QTemporaryDir folder;
    QProcess daemon;
};

// The program's window closed while its first keyring read waits: the close ends the read. The
// program ends with 0; on the sanitised build a caller left suspended would be reported as a leak,
// and that report sets the exit status.
TEST_F(HostProgram, ClosedWhileAKeyringReadWaitsItEndsCleanly)
{
    HeldKeyringBus bus;
    ASSERT_TRUE(waitFor([&] { return bus.ready(); })) << "the bus did not start";
    QProcessEnvironment environment = program_.processEnvironment();
    environment.insert("DBUS_SESSION_BUS_ADDRESS", bus.address());
    program_.setProcessEnvironment(environment);

    program_.start(PELVORA_PROGRAM, {});
    ASSERT_TRUE(program_.waitForStarted(10000));
    const auto window = client_->waitForWindow(kTitle, 30000);
    ASSERT_TRUE(window) << "no window titled " << kTitle;
    ASSERT_TRUE(waitFor([&] { return bus.askedFor(); })) << "the program never asked the keyring";
    ASSERT_EQ(program_.state(), QProcess::Running);

    client_->requestClose(window->id);
    ASSERT_TRUE(program_.waitForFinished(20000)) << "the program did not end after its window was closed";
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 0);
}

TEST_F(HostProgram, WithoutTheApplicationLibraryEndsWithOneAndShowsNoWindow)
{
    QTemporaryDir folder;
    const QString copy = folder.filePath("pelvora");
    ASSERT_TRUE(QFile::copy(PELVORA_PROGRAM, copy));
    QFile::setPermissions(copy, QFile::permissions(PELVORA_PROGRAM));
    ASSERT_FALSE(QFile::exists(folder.filePath("data/app.so")));

    client_->mappedTitles();
    program_.start(copy, {});
    ASSERT_TRUE(program_.waitForStarted(10000));
    ASSERT_TRUE(program_.waitForFinished(30000));
    EXPECT_EQ(program_.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(program_.exitCode(), 1);
    EXPECT_EQ(client_->mappedTitles(), std::vector<std::string>{}) << "a window appeared";
}

} // namespace
} // namespace pelvora::test

// Starts the real program on a private X server and treats it as a user would.
#include "display_test.h"

#include <QDir>
#include <QFile>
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

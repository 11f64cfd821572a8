// Starts of the real program on one data folder and on two: one program per folder.
#include "display_test.h"

#include "app/platform/desktop_services.h"
#include "app/platform/file_lock.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace pelvora::test {
namespace {

const std::string kTitle = "Pelvora | بيلفورا";

QString programFolderOf(const QTemporaryDir& home) { return home.path() + "/config/Pelvora"; }

// The stores' files of a data folder with a hash of their bytes. SQLite's shared-memory index is
// left out: the running program's own reads write to it.
QMap<QString, QString> storedFiles(const QString& folder)
{
    QMap<QString, QString> files;
    QDirIterator it(folder, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        if (path.endsWith("-shm"))
            continue;
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            files.insert(QDir(folder).relativeFilePath(path),
                         QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256).toHex().left(16));
    }
    return files;
}

// The files a running program keeps in its data folder: its lock and its database with the log.
bool holdsRunningStores(const QString& folder)
{
    const QMap<QString, QString> files = storedFiles(folder);
    return files.contains("pelvora.lock") && files.contains("pelvora.sqlite") && files.contains("pelvora.sqlite-wal");
}

class ProgramClaim : public PrivateDisplayTest {
protected:
    void TearDown() override
    {
        for (auto& program : programs_) {
            if (program->state() != QProcess::NotRunning) {
                program->kill();
                program->waitForFinished(5000);
            }
        }
    }

    QProcess& start(const QTemporaryDir& home, const QStringList& arguments = {}, const QString& platform = "xcb",
                    const QString& language = "en_US.UTF-8")
    {
        auto environment = programEnvironment(server_.display(), home.path());
        environment.insert("HOME", home.path());
        environment.insert("QT_QPA_PLATFORM", platform);
        environment.insert("LANG", language);
        environment.insert("LC_ALL", language);
        environment.remove("LANGUAGE");
        programs_.push_back(std::make_unique<QProcess>());
        QProcess& program = *programs_.back();
        program.setProcessEnvironment(environment);
        program.setWorkingDirectory(QDir::tempPath());
        program.start(PELVORA_PROGRAM, arguments);
        EXPECT_TRUE(program.waitForStarted(10000));
        return program;
    }

    std::vector<std::unique_ptr<QProcess>> programs_;
};

TEST_F(ProgramClaim, ASecondStartHandsOverToTheRunningProgramAndEndsWithoutTouchingItsData)
{
    QTemporaryDir home;
    QProcess& first = start(home);
    ASSERT_TRUE(client_->waitForWindow(kTitle, 30000)) << "the first start shows no window";
    client_->showCover("another program");
    ASSERT_TRUE(waitFor([&] { return client_->topmostTitle() == std::optional<std::string>("another program"); }));
    ASSERT_TRUE(waitFor([&] { return holdsRunningStores(programFolderOf(home)); }));
    const QMap<QString, QString> before = storedFiles(programFolderOf(home));
    client_->mappedTitles();

    QProcess& second = start(home, {"--from-a-second-start"});
    ASSERT_TRUE(second.waitForFinished(30000));
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    EXPECT_TRUE(waitFor([&] { return client_->topmostTitle() == std::optional<std::string>(kTitle); }))
        << "the running program's window was not brought to the front";
    EXPECT_EQ(client_->mappedTitles(), std::vector<std::string>{}) << "the second start showed a window";
    EXPECT_EQ(client_->countWindows(kTitle), 1);
    EXPECT_EQ(first.state(), QProcess::Running);
    // The running program itself writes its preferences as it loses and regains the front (the
    // relock timer's time), so its database may change with the raise; no file is added or removed,
    // and the lock stays the running program's.
    const QMap<QString, QString> after = storedFiles(programFolderOf(home));
    EXPECT_EQ(after.keys(), before.keys()) << "the second start changed the folder's files";
    EXPECT_EQ(after.value("pelvora.lock"), before.value("pelvora.lock")) << "the second start took the lock";
}

TEST_F(ProgramClaim, AStartAfterTheProgramWasKilledTakesTheFolderOver)
{
    QTemporaryDir home;
    QProcess& killed = start(home);
    ASSERT_TRUE(client_->waitForWindow(kTitle, 30000));
    killed.kill();
    ASSERT_TRUE(killed.waitForFinished(10000));
    ASSERT_TRUE(QFileInfo::exists(programFolderOf(home) + "/pelvora.lock")) << "a kill leaves its lock behind";
    ASSERT_EQ(client_->countWindows(kTitle), 0);

    QProcess& next = start(home);
    EXPECT_TRUE(client_->waitForWindow(kTitle, 30000)) << "the start after the kill shows no window";
    EXPECT_EQ(next.state(), QProcess::Running);
}

TEST_F(ProgramClaim, EachDataFolderRunsAProgramOfItsOwn)
{
    QTemporaryDir firstHome, secondHome;
    QProcess& first = start(firstHome);
    ASSERT_TRUE(client_->waitForWindow(kTitle, 30000));
    QProcess& second = start(secondHome);
    EXPECT_TRUE(waitFor([&] { return client_->countWindows(kTitle) == 2; })) << "the second folder's program shows no window";
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(second.state(), QProcess::Running);
}

// The folder is held by a process that never answers (this test, with the preferences open): the
// start gives up after its limit and says so in the language set, and leaves the files as they were.
TEST_F(ProgramClaim, AStartWhoseRunningProgramDoesNotAnswerSaysSoInTheLanguageSet)
{
    struct Case {
        const char* what;
        std::optional<QString> stored;
        QString system;
        QString said;
    };
    const Case cases[] = {
        {"nothing stored, an English system", std::nullopt, "en_US.UTF-8", "Pelvora is already running"},
        {"Arabic chosen on an English system", QString("ar"), "en_US.UTF-8", "البرنامج يعمل بالفعل"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QTemporaryDir home;
        const QString folder = programFolderOf(home);
        ASSERT_TRUE(QDir().mkpath(folder));
        // Open as the running program keeps it.
        // The language is written by a store that is then closed, so no work of its own (the log's
        // file made longer ahead of writes) is still under way when the files are compared.
        if (c.stored)
            platform::SqlitePreferences(folder + "/pelvora.sqlite").setString("app_locale_code", *c.stored);
        std::optional<platform::SqlitePreferences> running;
        if (c.stored)
            running.emplace(folder + "/pelvora.sqlite");
        platform::FileLock held(QFile::encodeName(folder + "/pelvora.lock").toStdString());
        ASSERT_TRUE(held.tryLock());
        const QMap<QString, QString> before = storedFiles(folder);

        QProcess& program = start(home, {}, "offscreen", c.system);
        ASSERT_TRUE(program.waitForFinished(30000));
        EXPECT_EQ(program.exitCode(), 1);
        const QString said = QString::fromUtf8(program.readAllStandardError());
        EXPECT_TRUE(said.contains(c.said)) << said.toStdString();
        held.unlock();
        EXPECT_EQ(storedFiles(folder), before);
    }
}

} // namespace
} // namespace pelvora::test

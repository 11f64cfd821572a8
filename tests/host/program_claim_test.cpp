/*
 * Checks how a data folder is tied to one running program: the folder's path, the server name
 * derived from it, the message for a folder already in use, and the lock file. Apart from the
 * first test, which compares two default paths, the tests work in temporary folders. The last one
 * forks a second process to show that a lock does not outlive its holder.
 */
#include "host/program_claim.h"

#include "app/platform/desktop_services.h"
#include "app/platform/file_lock.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace pelvora::host {
namespace {

TEST(ProgramClaim, TheClaimedFolderIsThePreferencesFilesFolder)
{
    EXPECT_EQ(QDir::cleanPath(dataFolder()), QFileInfo(platform::SqlitePreferences::defaultDatabasePath()).absolutePath());
}

TEST(ProgramClaim, TheServerNameIsMadeOfSafeCharactersAndOneFolderGivesOneName)
{
    QTemporaryDir root;
    const QString base = root.path();
    const QString spelled[] = {base + "/Pelvora", base + "/Pelvora/", base + "/x/../Pelvora"};
    const QString others[] = {base + "/Pelvora 2", base + "/بيلفورا", base + "/" + QString(200, 'a'), base + "/P;rm -rf ~"};
    for (const QString& folder : spelled)
        QDir().mkpath(folder);
    // A set drops equal names, so a clash shows as a smaller count: four other folders plus one
    // spelling of the shared folder make 5.
    QSet<QString> names;
    for (const QString& folder : others) {
        QDir().mkpath(folder);
        names.insert(programServerName(folder));
    }
    names.insert(programServerName(spelled[0]));
    EXPECT_EQ(names.size(), 5) << "two folders share a name";
    for (const QString& folder : spelled)
        EXPECT_EQ(programServerName(folder), programServerName(spelled[0])) << folder.toStdString();
    // fileName() below removes any folder in front, so the pattern judges just the last part of
    // the name.
    const QRegularExpression safe("^pelvora-[0-9a-f]{32}$");
    for (const QString& name : names)
        EXPECT_TRUE(safe.match(QFileInfo(name).fileName()).hasMatch()) << name.toStdString();
}

TEST(ProgramClaim, TheAlreadyRunningMessageFollowsTheStoredLanguage)
{
    struct Case {
        QString stored;
        QString begins;
    };
    const Case cases[] = {
        {"ar", "البرنامج يعمل بالفعل"},
        {"en", "Pelvora is already running"},
    };
    for (const Case& c : cases) {
        QTemporaryDir folder;
        // The temporary store is destroyed at the end of this statement, before the message is
        // built from the same folder.
        platform::SqlitePreferences(folder.filePath("pelvora.sqlite")).setString("app_locale_code", c.stored);
        EXPECT_TRUE(alreadyRunningMessage(folder.path()).startsWith(c.begins)) << c.stored.toStdString();
    }
}

// The folder's lock has one holder at a time, in this process or another, and is free again once
// its holder lets go or is killed; the file stays in place.
TEST(ProgramClaim, TheFolderLockHasOneHolderAndAKilledHolderLetsGo)
{
    QTemporaryDir folder;
    const std::filesystem::path file = QFile::encodeName(folder.filePath("pelvora.lock")).toStdString();
    {
        platform::FileLock first(file), second(file);
        EXPECT_TRUE(first.tryLock());
        EXPECT_TRUE(first.tryLock()) << "its own holder is refused";
        EXPECT_FALSE(second.tryLock());
        first.unlock();
        EXPECT_TRUE(second.tryLock()) << "not free once let go";
        EXPECT_FALSE(first.tryLock());
    }
    EXPECT_TRUE(QFileInfo::exists(folder.filePath("pelvora.lock")));

    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    // Made before the fork: the child only makes system calls.
    platform::FileLock held(file);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    // The child must not leave this block: past it, it would run the rest of the test a second
    // time.
    if (holder == 0) {
        const char taken = held.tryLock() ? '1' : '0';
        (void)!write(ready[1], &taken, 1);
        for (;;)
            pause();
    }
    char taken = 0;
    // Blocks until the child has tried the lock, so the parent's own attempt comes after it.
    ASSERT_EQ(read(ready[0], &taken, 1), 1);
    EXPECT_EQ(taken, '1');
    platform::FileLock mine(file);
    EXPECT_FALSE(mine.tryLock()) << "another process's lock was taken";
    kill(holder, SIGKILL);
    // kill() can return before the child is gone; waiting for its end makes sure the system has
    // released what it held.
    waitpid(holder, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_TRUE(mine.tryLock()) << "a killed holder's lock is not free";
}

} // namespace
} // namespace pelvora::host

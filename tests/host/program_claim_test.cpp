#include "host/program_claim.h"

#include "app/platform/desktop_services.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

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
    QSet<QString> names;
    for (const QString& folder : others) {
        QDir().mkpath(folder);
        names.insert(programServerName(folder));
    }
    names.insert(programServerName(spelled[0]));
    EXPECT_EQ(names.size(), 5) << "two folders share a name";
    for (const QString& folder : spelled)
        EXPECT_EQ(programServerName(folder), programServerName(spelled[0])) << folder.toStdString();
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
        platform::SqlitePreferences(folder.filePath("pelvora.sqlite")).setString("app_locale_code", c.stored);
        EXPECT_TRUE(alreadyRunningMessage(folder.path()).startsWith(c.begins)) << c.stored.toStdString();
    }
}

} // namespace
} // namespace pelvora::host

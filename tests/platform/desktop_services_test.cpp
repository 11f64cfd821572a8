#include "app/platform/desktop_services.h"
#include "app/platform/log_copy_plan.h"

#include "app/base/clock.h"
#include "tests/support/async.h"
#include "tests/support/fake_platform.h"
#include "tests/support/wait.h"

#include <QClipboard>
#include <QFile>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QThread>
#include <QWidget>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using namespace pelvora::platform;
using pelvora::test::await;

TEST(SqlitePreferences, ValuesSurviveAReopenWithTheirTypes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("prefs.sqlite");
    {
        SqlitePreferences preferences(file);
        preferences.setString("device_id", "3f2a");
        preferences.setString("empty", "");
        preferences.setString("language", "عربي");
        preferences.setBool("device_trusted", true);
        preferences.setBool("biometric_enabled", false);
        preferences.setInt("pin_failed_attempts", 4);
        preferences.setInt("negative", -12);
        preferences.setInt("pin_lockout_until", 1'767'225'600'123LL);
        preferences.setInt("largest", std::numeric_limits<qint64>::max());
        preferences.setInt("smallest", std::numeric_limits<qint64>::min());
        preferences.setString("gone", "x");
        preferences.remove("gone");
        preferences.remove("never there");
    }
    SqlitePreferences reopened(file);
    EXPECT_EQ(reopened.getString("device_id"), QString("3f2a"));
    EXPECT_EQ(reopened.getString("empty"), QString(""));
    EXPECT_EQ(reopened.getString("language"), QString("عربي"));
    EXPECT_TRUE(reopened.contains("empty"));
    EXPECT_EQ(reopened.getBool("device_trusted"), true);
    EXPECT_EQ(reopened.getBool("biometric_enabled"), false);
    EXPECT_EQ(reopened.getInt("pin_failed_attempts"), 4);
    EXPECT_EQ(reopened.getInt("negative"), -12);
    EXPECT_EQ(reopened.getInt("pin_lockout_until"), 1'767'225'600'123LL);
    EXPECT_EQ(reopened.getInt("largest"), std::numeric_limits<qint64>::max());
    EXPECT_EQ(reopened.getInt("smallest"), std::numeric_limits<qint64>::min());
    EXPECT_FALSE(reopened.contains("gone"));
    EXPECT_EQ(reopened.getString("gone"), std::nullopt);
    EXPECT_EQ(reopened.getInt("absent"), std::nullopt);
    EXPECT_EQ(reopened.getBool("absent"), std::nullopt);
}

TEST(SqlitePreferences, ValuesOfAnotherTypeReadAsNothing)
{
    QTemporaryDir dir;
    SqlitePreferences preferences(dir.filePath("prefs.sqlite"));
    preferences.setString("word", "abc");
    preferences.setBool("flag", true);
    preferences.setInt("count", 1);
    // Text that earlier versions wrote for every value still reads as what it says.
    preferences.setString("old_flag", "TRUE");
    preferences.setString("old_millis", "1767225600123");
    SqlitePreferences reopened(dir.filePath("prefs.sqlite"));
    for (const SqlitePreferences* store : {&preferences, &reopened}) {
        EXPECT_EQ(store->getBool("word"), std::nullopt);
        EXPECT_EQ(store->getInt("word"), std::nullopt);
        EXPECT_EQ(store->getInt("flag"), std::nullopt);
        EXPECT_EQ(store->getString("flag"), std::nullopt);
        EXPECT_EQ(store->getBool("count"), std::nullopt);
        EXPECT_EQ(store->getString("count"), std::nullopt);
        EXPECT_EQ(store->getBool("old_flag"), true);
        EXPECT_EQ(store->getInt("old_millis"), 1'767'225'600'123LL);
        EXPECT_EQ(store->getString("old_millis"), QString("1767225600123"));
    }
}

TEST(SqlitePreferences, TwoInstancesOnOneFileSeeEachOthersWritesAtOnce)
{
    QTemporaryDir dir;
    SqlitePreferences first(dir.filePath("prefs.sqlite"));
    SqlitePreferences second(dir.filePath("prefs.sqlite"));
    EXPECT_NE(first.instanceId(), second.instanceId());

    first.setString("language", "en");
    EXPECT_EQ(second.getString("language"), QString("en"));
    second.setString("language", "ar");
    EXPECT_EQ(first.getString("language"), QString("ar"));
    second.setInt("relock_timeout_seconds", 60);
    EXPECT_EQ(first.getInt("relock_timeout_seconds"), 60);
    first.remove("language");
    EXPECT_FALSE(second.contains("language"));

    // A version known to one instance tells it whether the other wrote since.
    const std::optional<qint64> mine = first.setStringVersioned("offline_cards_cache_u1", "[1]");
    ASSERT_TRUE(mine.has_value());
    const VersionedString same = second.getStringIfChanged("offline_cards_cache_u1", mine);
    EXPECT_TRUE(same.unchanged);
    EXPECT_EQ(same.version, mine);
    EXPECT_EQ(same.text, std::nullopt) << "an unchanged value is not read";
    second.setString("offline_cards_cache_u1", "[1]");
    const VersionedString moved = first.getStringIfChanged("offline_cards_cache_u1", mine);
    EXPECT_FALSE(moved.unchanged) << "the same text written again is a new write";
    EXPECT_GT(moved.version, mine);
    EXPECT_EQ(moved.text, QString("[1]"));
}

TEST(SqlitePreferences, EveryWriteTakesANewVersionThatIsNeverGivenTwice)
{
    QTemporaryDir dir;
    SqlitePreferences preferences(dir.filePath("prefs.sqlite"));
    const std::optional<qint64> first = preferences.setStringVersioned("k", "a");
    preferences.remove("k");
    const std::optional<qint64> second = preferences.setStringVersioned("k", "a");
    ASSERT_TRUE(first && second);
    EXPECT_GT(*second, *first) << "removed and written again: not the old version";
    EXPECT_FALSE(preferences.getStringIfChanged("k", first).unchanged);
    EXPECT_TRUE(preferences.getStringIfChanged("k", second).unchanged);

    const VersionedString absent = preferences.getStringIfChanged("absent", second);
    EXPECT_EQ(absent.version, std::nullopt);
    EXPECT_FALSE(absent.unchanged);
    preferences.setBool("flag", true);
    const VersionedString notText = preferences.getStringIfChanged("flag", std::nullopt);
    EXPECT_TRUE(notText.version.has_value());
    EXPECT_EQ(notText.text, std::nullopt);
}

// A read of several keys answers each as its own read would, from one look at the store: the
// text only where the version moved, nothing for a missing key or another type, another instance's
// write seen, past the keys one statement takes, and from any thread.
TEST(SqlitePreferences, RowsReadTogetherAreAnsweredAsEachAlone)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.sqlite");
    SqlitePreferences preferences(file);
    SqlitePreferences other(file);
    const std::optional<qint64> queue = preferences.setStringVersioned("queue", "[1]");
    const std::optional<qint64> stale = preferences.setStringVersioned("copy", "[old]");
    const std::optional<qint64> copy = other.setStringVersioned("copy", "[new]");
    preferences.setBool("flag", true);
    preferences.setString("language", "عربي");
    ASSERT_TRUE(queue && stale && copy);

    const std::vector<VersionedKey> asked = {
        {"queue", queue}, {"copy", stale}, {"absent", queue}, {"flag", std::nullopt},
        {"language", std::nullopt}, {"queue", std::nullopt}, {"copy", copy}, {"language", copy},
    };
    struct Answer {
        std::optional<qint64> version;
        bool unchanged;
        std::optional<QString> text;
    };
    const std::vector<Answer> expected = {
        {queue, true, std::nullopt},     {copy, false, QString("[new]")}, {std::nullopt, false, std::nullopt},
        {std::nullopt, false, std::nullopt}, {std::nullopt, false, QString("عربي")}, {queue, false, QString("[1]")},
        {copy, true, std::nullopt},      {std::nullopt, false, QString("عربي")},
    };
    const auto check = [&](const std::vector<VersionedString>& reads, const char* where) {
        ASSERT_EQ(reads.size(), asked.size()) << where;
        for (std::size_t i = 0; i < asked.size(); ++i) {
            SCOPED_TRACE(testing::Message() << where << ", key " << i << " (" << qPrintable(asked[i].key) << ")");
            const VersionedString alone = preferences.getStringIfChanged(asked[i].key, asked[i].knownVersion);
            EXPECT_EQ(reads[i].version, alone.version);
            EXPECT_EQ(reads[i].unchanged, alone.unchanged);
            EXPECT_EQ(reads[i].text, alone.text);
            if (expected[i].version) {
                EXPECT_EQ(reads[i].version, expected[i].version);
            }
            EXPECT_EQ(reads[i].unchanged, expected[i].unchanged);
            EXPECT_EQ(reads[i].text, expected[i].text);
        }
    };
    check(preferences.getStringsIfChanged(asked), "this instance");
    check(other.getStringsIfChanged(asked), "the other instance");
    std::vector<VersionedString> offThread;
    std::thread([&] { offThread = preferences.getStringsIfChanged(asked); }).join();
    check(offThread, "another thread");
    for (const QString& name : QSqlDatabase::connectionNames())
        EXPECT_FALSE(name.startsWith("pelvora-preferences-call-")) << "left open: " << qPrintable(name);
    EXPECT_TRUE(preferences.getStringsIfChanged({}).empty());

    // The other instance writes again: the version this one knew no longer holds.
    other.setString("queue", "[1,2]");
    const std::vector<VersionedString> moved = preferences.getStringsIfChanged({{"queue", queue}});
    ASSERT_EQ(moved.size(), 1u);
    EXPECT_FALSE(moved[0].unchanged);
    EXPECT_GT(moved[0].version, queue);
    EXPECT_EQ(moved[0].text, QString("[1,2]"));

    // More keys than one statement takes, each answered in its place.
    std::vector<VersionedKey> many;
    for (int i = 0; i < 150; ++i) {
        const QString key = QStringLiteral("k%1").arg(i);
        if (i % 3 != 0)
            preferences.setString(key, QString::number(i));
        many.push_back({key, std::nullopt});
    }
    const std::vector<VersionedString> manyReads = preferences.getStringsIfChanged(many);
    ASSERT_EQ(manyReads.size(), many.size());
    for (int i = 0; i < 150; ++i)
        EXPECT_EQ(manyReads[i].text, i % 3 != 0 ? std::optional(QString::number(i)) : std::nullopt) << i;
}

// A read of several keys soon after this instance wrote or read them still sees every write made
// since: another instance's, another thread's, and this instance's own of every kind, each read
// alike by a look that holds the old versions and by one that holds the new.
TEST(SqlitePreferences, RowsReadTogetherSeeEveryWriteSinceTheLastLook)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.sqlite");
    SqlitePreferences preferences(file);
    SqlitePreferences other(file);
    struct Change {
        const char* what;
        std::function<void()> write;
    };
    const std::vector<Change> changes = {
        {"nothing", [] {}},
        {"another instance's write", [&] { other.setString("queue", "theirs"); }},
        {"another instance's removal", [&] { other.remove("copy"); }},
        {"another instance's writes together", [&] { other.setStrings({{"absent", QString("theirs")}, {"queue", std::nullopt}}); }},
        {"a write on another thread", [&] { std::thread([&] { preferences.setString("copy", "off thread"); }).join(); }},
        {"a bool over the string", [&] { preferences.setBool("queue", true); }},
        {"a removal", [&] { preferences.remove("copy"); }},
        {"writes together", [&] { preferences.setStrings({{"queue", QString("together")}, {"copy", std::nullopt}, {"absent", QString("new")}}); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        preferences.remove("absent");
        std::vector<VersionedKey> held = {{"queue", preferences.setStringVersioned("queue", "mine")},
                                          {"copy", preferences.setStringVersioned("copy", "mine")},
                                          {"absent", std::nullopt}};
        preferences.getStringsIfChanged(held);
        change.write();
        // Each look twice: the second follows one that has just read the rows.
        for (int look = 0; look < 4; ++look) {
            SCOPED_TRACE(look < 2 ? "holding the old versions" : "holding the new versions");
            if (look == 2) {
                for (VersionedKey& key : held)
                    key.knownVersion = other.getStringIfChanged(key.key, std::nullopt).version;
            }
            const std::vector<VersionedString> reads = preferences.getStringsIfChanged(held);
            ASSERT_EQ(reads.size(), held.size());
            for (std::size_t i = 0; i < held.size(); ++i) {
                const VersionedString alone = other.getStringIfChanged(held[i].key, held[i].knownVersion);
                EXPECT_EQ(reads[i].version, alone.version) << qPrintable(held[i].key);
                EXPECT_EQ(reads[i].unchanged, alone.unchanged) << qPrintable(held[i].key);
                EXPECT_EQ(reads[i].text, alone.text) << qPrintable(held[i].key);
            }
        }
    }
}

// Two instances writing at once, each on its own thread and connection: every look of one, made
// right after a step of its own, finds the other's writes that had ended before the look, never an
// older value as unchanged. A step that changes no row (the removal of a key that is not stored)
// commits nothing, while the other's commit may come during its wait for the write lock.
TEST(SqlitePreferences, ALookAfterTheOwnStepSeesTheOtherInstancesWritesMadeMeanwhile)
{
    struct Step {
        const char* what;
        // The step's `n`th run, and what "mine" reads after it.
        std::function<std::optional<QString>(SqlitePreferences&, int n)> run;
    };
    const Step steps[] = {
        {"a write",
         [](SqlitePreferences& mine, int n) {
             mine.setString("mine", QString::number(n));
             return std::optional(QString::number(n));
         }},
        {"a removal of a key not stored",
         [](SqlitePreferences& mine, int) {
             mine.remove("absent");
             return std::optional<QString>();
         }},
        {"removals together of keys not stored",
         [](SqlitePreferences& mine, int) {
             mine.setStrings({{"absent", std::nullopt}, {"gone", std::nullopt}});
             return std::optional<QString>();
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        QTemporaryDir dir;
        const QString file = dir.filePath("prefs.sqlite");
        SqlitePreferences mine(file);
        constexpr int theirWrites = 1000;
        std::atomic<int> written{0};
        std::thread other([&] {
            SqlitePreferences theirs(file);
            for (int n = 1; n <= theirWrites; ++n) {
                theirs.setString("theirs", QString::number(n));
                written.store(n);
            }
        });
        // Joined however the test ends: a failed assertion returns while the other still writes.
        const auto joined = qScopeGuard([&] { other.join(); });
        std::optional<qint64> known;
        int seen = 0;
        int looks = 0;
        std::optional<QString> mineNow;
        while (seen < theirWrites) {
            // A read between the look and the step, as a step reads what it changes.
            EXPECT_EQ(mine.getString("mine"), mineNow);
            mineNow = step.run(mine, ++looks);
            const int before = written.load();
            const std::vector<VersionedString> reads = mine.getStringsIfChanged({{"theirs", known}});
            ASSERT_EQ(reads.size(), 1u);
            if (!reads[0].unchanged) {
                known = reads[0].version;
                seen = reads[0].text ? reads[0].text->toInt() : 0;
            }
            ASSERT_GE(seen, before) << "look " << looks << " missed a write that had ended before it";
        }
    }
}

// A removal of a key that is not stored commits nothing, and waits for the write lock while
// another instance holds it: the other's write that it waited for is seen by the next look, alone
// or among the removals of a write together.
TEST(SqlitePreferences, ALookSeesTheWriteThatARemovalOfNothingWaitedFor)
{
    struct Removal {
        const char* what;
        std::function<void(SqlitePreferences&)> run;
    };
    const Removal removals[] = {
        {"alone", [](SqlitePreferences& mine) { mine.remove("absent"); }},
        {"together", [](SqlitePreferences& mine) { mine.setStrings({{"absent", std::nullopt}, {"gone", std::nullopt}}); }},
    };
    for (const Removal& removal : removals) {
        SCOPED_TRACE(removal.what);
        QTemporaryDir dir;
        const QString file = dir.filePath("prefs.sqlite");
        SqlitePreferences mine(file);
        SqlitePreferences theirs(file);
        mine.setString("theirs", "old");
        // Looked at before, as a program has looked at its rows by then.
        mine.getStringsIfChanged({{"theirs", std::nullopt}});
        // Whether another connection holds the write lock now: taking it without waiting fails.
        QSqlDatabase probe = QSqlDatabase::addDatabase("QSQLITE", "write-lock-probe");
        const auto dropped = qScopeGuard([&] {
            probe = QSqlDatabase();
            QSqlDatabase::removeDatabase("write-lock-probe");
        });
        probe.setDatabaseName(file);
        ASSERT_TRUE(probe.open());
        QSqlQuery(probe).exec("PRAGMA busy_timeout = 0");
        const auto lockHeldElsewhere = [&] {
            QSqlQuery take(probe);
            if (!take.exec("BEGIN IMMEDIATE"))
                return true;
            QSqlQuery(probe).exec("ROLLBACK");
            return false;
        };
        // A large value holds the other's write lock long enough for the removal to come during it;
        // a round whose write ended before its lock was seen is made again.
        const QString large(4 * 1024 * 1024, QChar('x'));
        bool waited = false;
        for (int round = 1; round <= 20 && !waited; ++round) {
            const std::optional<qint64> known = mine.getStringsIfChanged({{"theirs", std::nullopt}}).front().version;
            std::atomic<bool> written{false};
            // On a connection of its own, opened for the call (its opening takes no lock).
            std::thread other([&] {
                theirs.setString("theirs", large + QString::number(round));
                written = true;
            });
            auto joined = qScopeGuard([&] { other.join(); });
            while (!written && !waited)
                waited = lockHeldElsewhere();
            if (waited)
                removal.run(mine);
            other.join();
            joined.dismiss();
            if (!waited)
                continue;
            const VersionedString read = mine.getStringsIfChanged({{"theirs", known}}).front();
            EXPECT_FALSE(read.unchanged) << "the look missed the write that had ended before it";
            EXPECT_EQ(read.text, large + QString::number(round));
        }
        EXPECT_TRUE(waited) << "no round saw the other's write lock";
    }
}

// Values written together are all there at once, or, when one of them fails, none is.
TEST(SqlitePreferences, ValuesWrittenTogetherAreWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.sqlite");
    SqlitePreferences preferences(file);
    SqlitePreferences other(file);
    preferences.setString("queue", "old queue");
    preferences.setString("book", "old book");
    preferences.setString("stale", "x");

    const std::vector<std::optional<qint64>> versions =
        preferences.setStrings({{"queue", QString("new queue")}, {"book", QString("new book")}, {"stale", std::nullopt}});
    EXPECT_EQ(other.getString("queue"), QString("new queue"));
    EXPECT_EQ(other.getString("book"), QString("new book"));
    EXPECT_FALSE(other.contains("stale"));
    // Each value's version is the one a reader then finds; a removal has none.
    ASSERT_EQ(versions.size(), 3u);
    EXPECT_TRUE(other.getStringIfChanged("queue", versions[0]).unchanged);
    EXPECT_TRUE(other.getStringIfChanged("book", versions[1]).unchanged);
    EXPECT_NE(versions[0], versions[1]);
    EXPECT_FALSE(versions[2].has_value());

    // The store refuses the second value of the write.
    {
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "refusing");
        raw.setDatabaseName(file);
        ASSERT_TRUE(raw.open());
        ASSERT_TRUE(QSqlQuery(raw).exec("CREATE TRIGGER refuse BEFORE INSERT ON preferences WHEN NEW.key = 'book' "
                                        "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
        raw.close();
    }
    QSqlDatabase::removeDatabase("refusing");
    EXPECT_THROW(preferences.setStrings({{"queue", QString("lost queue")}, {"book", QString("lost book")}}),
                 PreferencesError);
    EXPECT_EQ(other.getString("queue"), QString("new queue")) << "the first value went back with the second";
    EXPECT_EQ(other.getString("book"), QString("new book"));
    preferences.setString("queue", "later");
    EXPECT_EQ(other.getString("queue"), QString("later")) << "the store still writes after a refused write";
}

// A string handed over as its UTF-8 bytes is stored as the very same string: the same bytes in the
// file, read back alike, alone or in a write of several.
TEST(SqlitePreferences, AStringWrittenAsItsBytesIsStoredAsTheSameString)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.sqlite");
    SqlitePreferences preferences(file);
    for (const QString& text : {QString("{\"v\":1,\"nonce\":\"AAAA\"}"), QString("متجر الاختبار ✓"), QString(),
                                QString(300'000, QChar('z'))}) {
        preferences.setString("as_text", text);
        const std::optional<qint64> version = preferences.setUtf8Versioned("as_bytes", text.toUtf8());
        preferences.setStrings({{"together", std::nullopt, text.toUtf8()}, {"beside", text}});
        EXPECT_TRUE(version.has_value());
        for (const char* key : {"as_text", "as_bytes", "together", "beside"})
            EXPECT_EQ(preferences.getString(key), text) << key;

        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "inspect-bytes");
        {
            raw.setDatabaseName(file);
            ASSERT_TRUE(raw.open());
            QSqlQuery query(raw);
            ASSERT_TRUE(query.exec("SELECT key, type, CAST(value AS BLOB) FROM preferences WHERE key IN "
                                   "('as_text', 'as_bytes', 'together', 'beside')"));
            int rows = 0;
            while (query.next()) {
                ++rows;
                EXPECT_EQ(query.value(1).toString(), "string");
                EXPECT_EQ(query.value(2).toByteArray(), text.toUtf8()) << qPrintable(query.value(0).toString());
            }
            EXPECT_EQ(rows, 4);
            query.finish();
            raw.close();
        }
        raw = QSqlDatabase();
        QSqlDatabase::removeDatabase("inspect-bytes");
    }
}

// Threads write at once, each on a connection of its own, beside the thread that opened the store:
// every value reads back as written, no version is given twice, no connection is left open, and
// the pause after the last write still empties the log's file.
TEST(SqlitePreferences, AnyThreadMayCallTheStoreSeveralAtOnce)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("prefs.sqlite");
    const QString log = file + "-wal";
    pelvora::Clock::set(pelvora::Clock::now());
    // Written before, so that no write of the store's own thread times the pause.
    SqlitePreferences(file).setString("main", "before");
    {
        SqlitePreferences preferences(file);
        preferences.setLogLimitForTesting(8 * 1024 * 1024);
        const auto text = [](int thread, int round) { return QString(100'000, QChar('a' + (thread * 7 + round) % 26)); };
        constexpr int threads = 4;
        constexpr int rounds = 12;
        std::vector<std::vector<std::optional<qint64>>> versions(threads);
        std::vector<std::string> faults(threads);
        std::vector<std::thread> writers;
        for (int t = 0; t < threads; ++t) {
            writers.emplace_back([&, t] {
                try {
                    for (int r = 0; r < rounds; ++r) {
                        const QString key = QStringLiteral("t%1_%2").arg(t).arg(r);
                        versions[t].push_back(preferences.setUtf8Versioned(key, text(t, r).toUtf8()));
                        const auto together = preferences.setStrings(
                            {{key + "_queue", QString::number(r)}, {key + "_gone", std::nullopt}});
                        versions[t].push_back(together[0]);
                        preferences.setInt(key + "_count", r);
                        if (preferences.getString(key) != text(t, r) || preferences.getInt(key + "_count") != r)
                            faults[t] = "a value did not read back on its own thread";
                    }
                } catch (const std::exception& error) {
                    faults[t] = error.what();
                }
            });
        }
        // The thread that opened the store reads on meanwhile.
        for (int i = 0; i < 200; ++i)
            EXPECT_EQ(preferences.getString("main"), QString("before"));
        for (std::thread& writer : writers)
            writer.join();
        std::set<qint64> seen;
        for (int t = 0; t < threads; ++t) {
            EXPECT_EQ(faults[t], "") << "thread " << t;
            for (const std::optional<qint64>& version : versions[t]) {
                ASSERT_TRUE(version.has_value());
                EXPECT_TRUE(seen.insert(*version).second) << "version " << *version << " given twice";
            }
            for (int r = 0; r < rounds; ++r) {
                const QString key = QStringLiteral("t%1_%2").arg(t).arg(r);
                EXPECT_EQ(preferences.getString(key), text(t, r));
                EXPECT_EQ(preferences.getString(key + "_queue"), QString::number(r));
            }
        }
        for (const QString& name : QSqlDatabase::connectionNames())
            EXPECT_FALSE(name.startsWith("pelvora-preferences-call-")) << "left open: " << qPrintable(name);

        // The pause is timed on the store's own thread, from writes made on the others.
        EXPECT_GT(QFileInfo(log).size(), 2 * 1024 * 1024);
        QCoreApplication::processEvents();
        pelvora::Clock::advance(std::chrono::seconds(2));
        EXPECT_TRUE(pelvora::test::waitUntil([&] { return QFileInfo(log).size() == 0; }, std::chrono::minutes(3)));
    }
    pelvora::Clock::reset();
    EXPECT_EQ(SqlitePreferences(file).getString("t3_11"), QString(100'000, QChar('a' + (3 * 7 + 11) % 26)));
}

namespace {

// A store that tells on which thread each write of several together, or of one value's bytes, was
// made, and may refuse them.
class ThreadTellingPreferences : public pelvora::test::FakePreferences {
public:
    explicit ThreadTellingPreferences(bool anyThread) : anyThread(anyThread) {}
    bool callableFromAnyThread() const override { return anyThread; }
    std::vector<std::optional<qint64>> setStrings(const std::vector<StringWrite>& writes) override
    {
        writer = QThread::currentThread();
        if (refuse)
            throw PreferencesError("disk full");
        return FakePreferences::setStrings(writes);
    }
    std::optional<qint64> setUtf8Versioned(const QString& key, const QByteArray& utf8) override
    {
        writer = QThread::currentThread();
        if (refuse)
            throw PreferencesError("disk full");
        return FakePreferences::setUtf8Versioned(key, utf8);
    }

    const bool anyThread;
    bool refuse = false;
    QThread* writer = nullptr;
};

} // namespace

// A large write goes to a worker only where the store may be called from one; the caller gets the
// versions, or the refusal, either way.
TEST(Preferences, ALargeWriteIsMadeOnAWorkerWhereTheStoreAllowsIt)
{
    const struct {
        const char* name;
        bool anyThread;
        qsizetype bytes;
        bool refused;
        bool onWorker;
    } cases[] = {
        {"a large write to a store of any thread", true, 4 * 1024 * 1024, false, true},
        {"a small write", true, 1024, false, false},
        {"a large write to a store of the main thread only", false, 4 * 1024 * 1024, false, false},
        {"a large write refused on the worker", true, 4 * 1024 * 1024, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto store = std::make_shared<ThreadTellingPreferences>(c.anyThread);
        store->refuse = c.refused;
        const QByteArray value(c.bytes, 'x');
        std::vector<StringWrite> writes{{"copy", std::nullopt, value}, {"queue", QString("[1]")}, {"gone", std::nullopt}};
        try {
            const std::vector<std::optional<qint64>> versions = await(store->setStringsOffThread(std::move(writes)));
            EXPECT_FALSE(c.refused) << "a refused write gave versions";
            ASSERT_EQ(versions.size(), 3u);
            EXPECT_TRUE(store->getStringIfChanged("copy", versions[0]).unchanged);
            EXPECT_EQ(store->getString("queue"), QString("[1]"));
            EXPECT_FALSE(versions[2].has_value());
        } catch (const PreferencesError&) {
            EXPECT_TRUE(c.refused) << "refused";
            EXPECT_FALSE(store->contains("copy"));
        }
        EXPECT_EQ(store->writer != QThread::currentThread(), c.onWorker);

        // One value alone, as its bytes.
        store->writer = nullptr;
        try {
            const std::optional<qint64> version = await(store->setUtf8VersionedOffThread("alone", value));
            EXPECT_FALSE(c.refused) << "a refused write gave a version";
            EXPECT_TRUE(store->getStringIfChanged("alone", version).unchanged);
            EXPECT_EQ(store->getString("alone"), QString::fromUtf8(value));
        } catch (const PreferencesError&) {
            EXPECT_TRUE(c.refused) << "refused";
            EXPECT_FALSE(store->contains("alone"));
        }
        EXPECT_EQ(store->writer != QThread::currentThread(), c.onWorker) << "alone";
    }
}

// A write is one row: the rows of other keys keep their versions, however large they are.
TEST(SqlitePreferences, AWriteLeavesTheOtherRowsAsTheyWere)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.sqlite");
    SqlitePreferences preferences(file);
    const QString copy(2'000'000, QChar('x'));
    const std::optional<qint64> copyVersion = preferences.setStringVersioned("offline_cards_cache_u1", copy);
    const std::optional<qint64> languageVersion = preferences.setStringVersioned("language", "ar");
    for (int i = 0; i < 20; ++i)
        preferences.setBool("onboarding_done", i % 2 == 0);
    preferences.setString("language", "en");
    preferences.remove("onboarding_done");

    EXPECT_TRUE(preferences.getStringIfChanged("offline_cards_cache_u1", copyVersion).unchanged);
    EXPECT_FALSE(preferences.getStringIfChanged("language", languageVersion).unchanged);
    EXPECT_EQ(preferences.getString("offline_cards_cache_u1"), copy);

    // Stored as a WAL database, one row per key with its type.
    QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "inspect-rows");
    {
        raw.setDatabaseName(file);
        ASSERT_TRUE(raw.open());
        QSqlQuery query(raw);
        ASSERT_TRUE(query.exec("PRAGMA journal_mode"));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toString(), "wal");
        ASSERT_TRUE(query.exec("SELECT key, type FROM preferences ORDER BY key"));
        QStringList rows;
        while (query.next())
            rows << query.value(0).toString() + "=" + query.value(1).toString();
        EXPECT_EQ(rows, QStringList({"language=string", "offline_cards_cache_u1=string"}));
        query.finish();
        raw.close();
    }
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase("inspect-rows");
}

// The writer never copies its log into the file: a long run of large writes (an offline shift) has
// it copied beside it every 32 MB, and a pause of two seconds has the rest copied.
TEST(SqlitePreferences, TheLogIsCopiedIntoTheFileAwayFromTheWriter)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("prefs.sqlite");
    pelvora::Clock::set(pelvora::Clock::now());
    {
        SqlitePreferences preferences(file);
        const QString copy(1'000'000, QChar('c'));
        preferences.setString("offline_cards_cache_u1", copy);
        EXPECT_LT(QFileInfo(file).size(), 1'000'000) << "copied by the writer";
        pelvora::Clock::advance(std::chrono::seconds(2));
        EXPECT_TRUE(pelvora::test::waitUntil([&] { return QFileInfo(file).size() >= 1'000'000; }));

        // The copy that 32 MB of log ask for flushes those 32 MB to disk before it copies them,
        // behind whatever else the machine writes (a whole suite on every core): a cap of its own.
        const QString other(1'000'000, QChar('d'));
        for (int i = 0; i < 40; ++i)
            preferences.setString(QStringLiteral("offline_cards_cache_u%1").arg(2 + i % 2), other);
        EXPECT_TRUE(pelvora::test::waitUntil([&] { return QFileInfo(file).size() >= 3'000'000; }, std::chrono::minutes(3)));
        EXPECT_EQ(preferences.getString("offline_cards_cache_u1"), copy);
    }
    pelvora::Clock::reset();
    EXPECT_EQ(SqlitePreferences(file).getString("offline_cards_cache_u3").value_or("").size(), 1'000'000);
}

// Back-to-back large writes outrun the copies made beside the writer; the log file still stays
// within its bound, every value reads back, and another instance sees the last of them.
TEST(SqlitePreferences, ABurstOfWritesKeepsTheLogWithinItsBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("prefs.sqlite");
    const QString log = file + "-wal";
    constexpr qint64 limit = 8 * 1024 * 1024;
    SqlitePreferences other(file);
    const auto burst = [&](SqlitePreferences& preferences) {
        qint64 largest = 0;
        for (int i = 0; i < 60; ++i) {
            const QString value(1'000'000, QChar('a' + i % 26));
            if (i % 10 == 9)
                preferences.setStrings({{"offline_redeem_queue_u1", value}, {"offline_cards_cache_u1", value}});
            else
                preferences.setString(QStringLiteral("offline_cards_cache_u%1").arg(1 + i % 2), value);
            largest = std::max(largest, QFileInfo(log).size());
        }
        return largest;
    };
    {
        SqlitePreferences preferences(file);
        preferences.setLogLimitForTesting(limit);
        EXPECT_LE(burst(preferences), limit);
        EXPECT_EQ(other.getString("offline_cards_cache_u1"), QString(1'000'000, QChar('a' + 59 % 26)));
        EXPECT_EQ(other.getString("offline_cards_cache_u2"), QString(1'000'000, QChar('a' + 57 % 26)));
        EXPECT_EQ(other.getString("offline_redeem_queue_u1"), QString(1'000'000, QChar('a' + 59 % 26)));
    }
    {
        // The same burst without the bound: the log grows past it.
        SqlitePreferences preferences(file);
        preferences.setLogLimitForTesting(0);
        EXPECT_GT(burst(preferences), limit);
    }
    EXPECT_EQ(SqlitePreferences(file).getString("offline_cards_cache_u2"), QString(1'000'000, QChar('a' + 57 % 26)));
}

namespace {

// What the log's file holds: the salts of its header (renewed at every start of the log) and the
// frames written since that start, each with its page and whether it ends a transaction, read as
// SQLite lays the log out (a 32-byte header, then frames of a 24-byte header and a page, each
// carrying the salts of its start; a frame that ends a transaction gives the file's size).
struct LogFrames {
    QByteArray salts;
    std::vector<std::pair<quint32, bool>> frames;
};

LogFrames logFramesOf(const QString& logPath, qint64 pageSize = 16384)
{
    QFile file(logPath);
    LogFrames log;
    if (!file.open(QIODevice::ReadOnly))
        return log;
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 32)
        return log;
    log.salts = bytes.mid(16, 8);
    const auto number = [&](qint64 at) {
        return (quint32(quint8(bytes[at])) << 24) | (quint32(quint8(bytes[at + 1])) << 16)
               | (quint32(quint8(bytes[at + 2])) << 8) | quint32(quint8(bytes[at + 3]));
    };
    for (qint64 at = 32; at + 24 + pageSize <= bytes.size() && bytes.mid(at + 8, 8) == log.salts; at += 24 + pageSize)
        log.frames.emplace_back(number(at), number(at + 4) != 0);
    return log;
}

} // namespace

// Past half the bound the store's own thread copies the log and starts it again while no write is
// made, writing the new log's first frame itself with a write that changes nothing (the file's
// first page alone, the schema version written over with itself); the next write finds the log
// started and adds to it. Values, versions and the schema version stay as they were, in both instances.
TEST(SqlitePreferences, TheThreadStartsTheLogAgainAndTheNextWriteFindsItStarted)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("prefs.sqlite");
    const QString log = file + "-wal";
    // No pause is timed: only the copy that the bound asks for runs.
    pelvora::Clock::set(pelvora::Clock::now());
    {
        SqlitePreferences other(file);
        SqlitePreferences preferences(file);
        preferences.setLogLimitForTesting(8 * 1024 * 1024);
        std::vector<std::optional<qint64>> versions;
        for (int i = 0; i < 5; ++i)
            versions.push_back(preferences.setStringVersioned(QStringLiteral("offline_cards_cache_u%1").arg(i), QString(1'000'000, QChar('a' + i))));
        // The write that asked for the copy may come after the start: what started the log is
        // then still its first frame.
        const auto startedByTheThread = [&] {
            const LogFrames frames = logFramesOf(log);
            return !frames.frames.empty() && frames.frames.front() == std::pair<quint32, bool>(1, true);
        };
        EXPECT_TRUE(pelvora::test::waitUntil(startedByTheThread, std::chrono::minutes(3)));
        const QByteArray started = logFramesOf(log).salts;

        for (int i = 0; i < 5; ++i) {
            const QString key = QStringLiteral("offline_cards_cache_u%1").arg(i);
            EXPECT_TRUE(other.getStringIfChanged(key, versions[i]).unchanged) << key.toStdString();
            EXPECT_EQ(other.getString(key), QString(1'000'000, QChar('a' + i)));
        }
        preferences.setString("language", "ar");
        const LogFrames after = logFramesOf(log);
        EXPECT_EQ(after.salts, started) << "the write started the log again";
        EXPECT_GT(after.frames.size(), 1u);
        EXPECT_EQ(other.getString("language"), QString("ar"));
    }
    pelvora::Clock::reset();
    QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "inspect-version");
    {
        raw.setDatabaseName(file);
        ASSERT_TRUE(raw.open());
        QSqlQuery query(raw);
        ASSERT_TRUE(query.exec("PRAGMA user_version"));
        ASSERT_TRUE(query.next());
        EXPECT_EQ(query.value(0).toInt(), 1);
        query.finish();
        raw.close();
    }
    raw = QSqlDatabase();
    QSqlDatabase::removeDatabase("inspect-version");
    EXPECT_EQ(SqlitePreferences(file).getString("offline_cards_cache_u4"), QString(1'000'000, QChar('e')));
}

// Cutting a large log file takes the file system long, so the writes that restart the log never
// cut it: its file only grows while writes go on, and after a pause it is emptied, once the whole
// log is in the file.
TEST(SqlitePreferences, TheLogsFileIsCutAfterAPauseNeverDuringWrites)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath("prefs.sqlite");
    const QString log = file + "-wal";
    pelvora::Clock::set(pelvora::Clock::now());
    {
        SqlitePreferences preferences(file);
        preferences.setLogLimitForTesting(8 * 1024 * 1024);
        qint64 largest = 0;
        bool shrank = false;
        for (int i = 0; i < 30; ++i) {
            preferences.setString(QStringLiteral("offline_cards_cache_u%1").arg(1 + i % 3), QString(1'000'000, QChar('a' + i % 26)));
            const qint64 size = QFileInfo(log).size();
            shrank = shrank || size < largest;
            largest = std::max(largest, size);
        }
        EXPECT_FALSE(shrank) << "the log's file was cut by a write";
        EXPECT_GT(largest, 2 * 1024 * 1024);
        EXPECT_LE(largest, 8 * 1024 * 1024);

        pelvora::Clock::advance(std::chrono::seconds(2));
        EXPECT_TRUE(pelvora::test::waitUntil([&] { return QFileInfo(log).size() == 0; }, std::chrono::minutes(3)));
        for (int i = 27; i < 30; ++i)
            EXPECT_EQ(preferences.getString(QStringLiteral("offline_cards_cache_u%1").arg(1 + i % 3)),
                      QString(1'000'000, QChar('a' + i % 26)));
    }
    pelvora::Clock::reset();
    EXPECT_EQ(SqlitePreferences(file).getString("offline_cards_cache_u1"), QString(1'000'000, QChar('a' + 27 % 26)));
}

namespace {

// In a child process of its own, whose files may not grow past the store's size (the disk is full
// for the copy of the log into the file). Exits with the number of faults, each told on the error
// output.
[[noreturn]] void writeOntoAFullDisk()
{
    int faults = 0;
    const auto fault = [&](const char* what) {
        std::fprintf(stderr, "FAULT: %s\n", what);
        ++faults;
    };
    std::signal(SIGXFSZ, SIG_IGN);
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.sqlite");
    const QString log = file + "-wal";
    constexpr qint64 limit = 8 * 1024 * 1024;
    pelvora::Clock::set(pelvora::Clock::now());
    SqlitePreferences preferences(file);
    preferences.setLogLimitForTesting(limit);
    for (int i = 0; i < 24; ++i)
        preferences.setString(QStringLiteral("kept_%1").arg(i), QString(1'000'000, QChar('k')));
    pelvora::Clock::advance(std::chrono::seconds(2));
    if (!pelvora::test::waitUntil([&] { return QFileInfo(file).size() >= 24'000'000; }))
        fault("the log was not copied before the disk filled");
    const rlimit full{rlim_t(QFileInfo(file).size()), rlim_t(QFileInfo(file).size())};
    setrlimit(RLIMIT_FSIZE, &full);

    qint64 largest = 0;
    const std::uint64_t copiesBefore = preferences.fullCopiesTriedForTesting();
    for (int i = 0; i < 8; ++i) {
        preferences.setString(QStringLiteral("new_%1").arg(i), QString(1'000'000, QChar('a' + i)));
        largest = std::max(largest, QFileInfo(log).size());
    }
    if (largest <= limit)
        fault("the log never passed its bound: the copy did not fail");
    // A copy that failed is not tried again and again while a write waits: a copy at most for each
    // write (and one that was already asked for).
    if (preferences.fullCopiesTriedForTesting() - copiesBefore > 9)
        fault("the writes waited for copies that could not succeed");
    if (preferences.getString("new_7") != QString(1'000'000, QChar('a' + 7)))
        fault("the last write did not read back");
    std::fflush(stderr);
    std::_Exit(faults);
}

} // namespace

// A copy of the log that meets a hard error (a full disk) is not tried again and again while a
// write waits: the writes go ahead at once.
TEST(SqlitePreferences, ACopyThatCannotBeMadeHoldsNoWrite)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(writeOntoAFullDisk(), ::testing::ExitedWithCode(0), "");
}

// An existing install keeps its values: the settings file of earlier versions is carried over on
// the first open only, and left where it is.
// What the copy thread does after a copy: the log's file is cut only after a pause and past its
// size, the log is started again after a whole copy (or a pause) that left something in it, and
// nothing follows a copy that did not take the whole log.
TEST(LogCopyPlan, AfterACopyTheFileIsCutOrTheLogStartedAgainOnlyWhenAllOfItWasCopied)
{
    using Then = LogCopyPlan::Then;
    const struct {
        const char* name;
        bool whole;
        bool cut;
        Copied result;
        qint64 fileBytes;
        qint64 inLog;
        Then then;
    } cases[] = {
        {"a whole copy", true, false, Copied::Whole, 500, 10, Then::StartAgain},
        {"a whole copy of an empty log", true, false, Copied::Whole, 500, 0, Then::Nothing},
        {"a copy asked without waiting", false, false, Copied::Whole, 500, 10, Then::Nothing},
        {"after a pause, a large file", false, true, Copied::Whole, 101, 10, Then::Cut},
        {"after a pause, a small file", false, true, Copied::Whole, 100, 10, Then::StartAgain},
        {"a part copied", true, true, Copied::Part, 500, 10, Then::Nothing},
        {"another copy running", true, false, Copied::OtherCopyRunning, 500, 10, Then::Nothing},
        {"a failed copy", true, true, Copied::Failed, 500, 10, Then::Nothing},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(LogCopyPlan::after(LogCopyPlan::Job{c.whole, 1, c.cut, 100}, c.result, c.fileBytes, c.inLog), c.then);
    }
}

// A write that waits until the whole log is copied waits for a copy that begins after it; one that
// waits briefly shares the copy running. Writes are held only once little was written since the
// last round, and another instance's copy is tried again so many times, then given up.
TEST(LogCopyPlan, WholeCopiesHeldWritesAndRetries)
{
    LogCopyPlan plan(100);
    const std::uint64_t first = plan.askWholeCopy(CopyWait::Briefly);
    EXPECT_EQ(plan.askWholeCopy(CopyWait::No), first) << "asked again before it ran";
    const std::optional<LogCopyPlan::Job> job = plan.takeJob(false);
    ASSERT_TRUE(job && job->whole);
    EXPECT_EQ(plan.askWholeCopy(CopyWait::Briefly), first) << "the copy running";
    const std::uint64_t later = plan.askWholeCopy(CopyWait::UntilCopied);
    EXPECT_GT(later, first) << "a copy that begins after the one running";
    EXPECT_EQ(plan.ended(*job, Copied::Whole, 0), 0);
    EXPECT_TRUE(plan.endedFor(first) && plan.copiedFor(first));
    EXPECT_FALSE(plan.endedFor(later));
    const std::optional<LogCopyPlan::Job> next = plan.takeJob(false);
    ASSERT_TRUE(next && next->whole && next->ticket == later);
    plan.ended(*next, Copied::Part, 0);
    EXPECT_TRUE(plan.endedFor(later) && !plan.copiedFor(later)) << "ended without the whole log";
    EXPECT_FALSE(plan.takeJob(false).has_value()) << "nothing more asked";

    plan.writeBegins(LogCopyPlan::heldCopyBytesAtMost);
    EXPECT_TRUE(plan.mayHoldWrites(0)) << "a write of the most held";
    plan.writeEnds(LogCopyPlan::heldCopyBytesAtMost);
    plan.writeBegins(1);
    EXPECT_FALSE(plan.mayHoldWrites(0)) << "more under way";
    EXPECT_FALSE(plan.noWriteUnderWay());
    plan.writeEnds(1);
    EXPECT_TRUE(plan.mayHoldWrites(plan.written()));
    plan.holdWrites(true);
    EXPECT_FALSE(plan.writeMayBegin());
    plan.holdWrites(false);
    EXPECT_TRUE(plan.writeMayBegin());

    plan.request(false);
    const std::optional<LogCopyPlan::Job> asked = plan.takeJob(false);
    ASSERT_TRUE(asked.has_value());
    int retries = plan.ended(*asked, Copied::OtherCopyRunning, 0);
    EXPECT_EQ(retries, LogCopyPlan::retriesAtMost);
    int tries = 0;
    while (retries > 0 && tries < 100) {
        const std::optional<LogCopyPlan::Job> again = plan.takeJob(true);
        ASSERT_TRUE(again.has_value()) << "a retry that is due runs without being asked";
        retries = plan.ended(*again, Copied::OtherCopyRunning, retries);
        ++tries;
    }
    EXPECT_EQ(tries, LogCopyPlan::retriesAtMost);
}

// The log's file is made longer once two more writes like the last would pass what was asked,
// by four such writes and at least the least step, never past the bound nor for the largest
// writes; a copy asked goes first, and a cut file is made longer again.
TEST(LogCopyPlan, TheLogsFileIsMadeLongerAheadOfTheWritesWithinItsBound)
{
    constexpr qint64 step = LogCopyPlan::aheadBytesAtLeast;
    constexpr qint64 mb = 1024 * 1024;
    const struct {
        const char* name;
        qint64 askedBefore;
        qint64 end;
        qint64 added;
        qint64 bound;
        std::optional<qint64> to;
    } cases[] = {
        {"a fresh file, a small write", 0, 100, 10, 0, 100 + step},
        {"a fresh file, a larger write", 0, 2 * mb, 400 * 1024, 0, 2 * mb + 1600 * 1024},
        {"a write made off the window's thread", 0, 2 * mb, LogCopyPlan::aheadForWritesAtMost + 1, 0, std::nullopt},
        {"room for two more writes", step, step - 20, 10, 0, std::nullopt},
        {"no room for two more", step, step - 20, 11, 0, step - 20 + step},
        {"within the bound", 0, 100, 10, mb / 2, mb / 2},
        {"at the bound already", 2 * mb, 2 * mb - 10, 10, 2 * mb, std::nullopt},
        {"past the bound", 0, 3 * mb, 10, 2 * mb, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        LogCopyPlan plan(100);
        if (c.askedBefore > 0) {
            ASSERT_TRUE(plan.askAhead(0, c.askedBefore / 4, c.askedBefore));
            ASSERT_EQ(plan.takeAhead(), c.askedBefore);
        }
        EXPECT_EQ(plan.askAhead(c.end, c.added, c.bound), c.to.has_value());
        EXPECT_EQ(plan.asked(), c.to.has_value());
        EXPECT_EQ(plan.takeAhead(), c.to);
        EXPECT_FALSE(plan.takeAhead().has_value()) << "taken once";
    }
    LogCopyPlan plan(100);
    ASSERT_TRUE(plan.askAhead(100, 10, 0));
    plan.request(false);
    EXPECT_FALSE(plan.takeAhead().has_value()) << "a copy asked goes first";
    ASSERT_TRUE(plan.takeJob(false).has_value());
    ASSERT_TRUE(plan.takeAhead().has_value());
    plan.askWholeCopy(CopyWait::Briefly);
    plan.aheadLeftOff();
    EXPECT_FALSE(plan.takeAhead().has_value()) << "a copy asked meanwhile";
    const std::optional<LogCopyPlan::Job> whole = plan.takeJob(false);
    ASSERT_TRUE(whole.has_value());
    plan.ended(*whole, Copied::Whole, 0);
    EXPECT_TRUE(plan.takeAhead().has_value()) << "going on after the copy";
    plan.fileCut();
    EXPECT_FALSE(plan.askAhead(100, LogCopyPlan::aheadForWritesAtMost + 1, 0));
    EXPECT_FALSE(plan.askAhead(100, 10, 0)) << "a small write after a large one";
    plan.fileCut();
    EXPECT_TRUE(plan.askAhead(100, 10, 0)) << "after the file was cut again";
    EXPECT_FALSE(plan.askAhead(100, 10, 0));
    plan.fileCut();
    EXPECT_TRUE(plan.askAhead(100, 10, 0)) << "after the file was cut";
}

namespace {

// The length of the log's frames since its last start, as SQLite lays it out.
qint64 framesLength(const QString& logPath)
{
    return logPath.isEmpty() ? 0 : 32 + qint64(logFramesOf(logPath).frames.size()) * (16384 + 24);
}

// In a child process: writes values until the store's thread has made the log's file longer than
// its frames, then ends as a crash would, the log neither copied nor closed.
[[noreturn]] void writeAheadAndCrash(const QString& file)
{
    pelvora::Clock::set(pelvora::Clock::now());
    auto* preferences = new SqlitePreferences(file);
    for (int i = 0; i < 6; ++i)
        preferences->setString(QStringLiteral("value_%1").arg(i), QString(300'000, QChar('a' + i)));
    const QString log = file + "-wal";
    const bool ahead = pelvora::test::waitUntil([&] { return QFileInfo(log).size() > framesLength(log); });
    std::fflush(stderr);
    std::_Exit(ahead ? 0 : 3);
}

} // namespace

// A write into a log's file already long enough costs the file system less than one that makes it
// longer: the store's thread makes it longer ahead of the writes, within the log's bound. What it
// adds lies past the log's frames: after a crash every value written reads back, also when the log
// is read again from its file, and the log goes on.
TEST(SqlitePreferences, TheLogsFileIsMadeLongerAheadOfTheWritesAndACrashLosesNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The crashing child runs this test again from its start: it is told the parent's folder.
    constexpr const char* crashFolder = "PELVORA_TEST_CRASH_FOLDER";
    const QString folder = qEnvironmentVariableIsSet(crashFolder) ? qEnvironmentVariable(crashFolder) : dir.path();
    const QString crashed = folder + QStringLiteral("/crashed.sqlite");
    qputenv(crashFolder, QFile::encodeName(folder));
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(writeAheadAndCrash(crashed), ::testing::ExitedWithCode(0), "");
    qunsetenv(crashFolder);
    // Without the log's index, as after a power loss: the next open reads the log's file itself, to
    // where its frames end.
    ASSERT_TRUE(QFile::exists(crashed + "-wal"));
    QFile::remove(crashed + "-shm");
    {
        SqlitePreferences reopened(crashed);
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(reopened.getString(QStringLiteral("value_%1").arg(i)).value_or("").size(), 300'000) << i;
        EXPECT_EQ(reopened.getString("value_5"), QString(300'000, QChar('f')));
        reopened.setString("language", "ar");
    }
    EXPECT_EQ(SqlitePreferences(crashed).getString("language"), QString("ar"));

    const QString file = dir.filePath("prefs.sqlite");
    const QString log = file + "-wal";
    pelvora::Clock::set(pelvora::Clock::now());
    {
        constexpr qint64 limit = 8 * 1024 * 1024;
        SqlitePreferences preferences(file);
        preferences.setLogLimitForTesting(limit);
        qint64 largest = 0;
        for (int i = 0; i < 20; ++i) {
            preferences.setString(QStringLiteral("offline_cards_cache_u%1").arg(1 + i % 2), QString(300'000, QChar('a' + i)));
            largest = std::max(largest, QFileInfo(log).size());
        }
        EXPECT_LE(largest, limit);
        EXPECT_TRUE(pelvora::test::waitUntil([&] { return QFileInfo(log).size() > framesLength(log); }));
    }
    pelvora::Clock::reset();
}

TEST(SqlitePreferences, TheOldSettingsFileIsCarriedOverOnce)
{
    QTemporaryDir dir;
    const QString ini = dir.filePath("pelvora.conf");
    {
        QSettings old(ini, QSettings::IniFormat);
        old.setValue("app_locale", "en");
        old.setValue("onboarding_completed", true);
        old.setValue("pin_failed_attempts", 3);
        old.setValue("app_backgrounded_at", "1767225600123");
        old.setValue("offline_cards_cache_u1", R"({"v":1,"alg":"AES-256-GCM","nonce":"AAAA","cipherText":"","mac":""})");
        old.setValue("trusted_username", "ahmad, the merchant");
    }
    const QByteArray oldBytes = [&] {
        QFile file(ini);
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    }();
    const QString database = dir.filePath("pelvora.sqlite");
    {
        SqlitePreferences preferences(database, ini);
        EXPECT_EQ(preferences.getString("app_locale"), QString("en"));
        EXPECT_EQ(preferences.getBool("onboarding_completed"), true);
        EXPECT_EQ(preferences.getInt("pin_failed_attempts"), 3);
        EXPECT_EQ(preferences.getInt("app_backgrounded_at"), 1'767'225'600'123LL);
        EXPECT_EQ(preferences.getString("offline_cards_cache_u1"),
                  QString(R"({"v":1,"alg":"AES-256-GCM","nonce":"AAAA","cipherText":"","mac":""})"));
        EXPECT_EQ(preferences.getString("trusted_username"), QString("ahmad, the merchant"));
        preferences.setString("app_locale", "ar");
        preferences.remove("onboarding_completed");
    }
    // Later opens do not carry the file over again: what changed since stays changed.
    SqlitePreferences reopened(database, ini);
    EXPECT_EQ(reopened.getString("app_locale"), QString("ar"));
    EXPECT_FALSE(reopened.contains("onboarding_completed"));
    QFile file(ini);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), oldBytes) << "the old file is left as it was";

    // Without an old file the new store starts empty.
    SqlitePreferences fresh(dir.filePath("fresh.sqlite"), dir.filePath("missing.conf"));
    EXPECT_FALSE(fresh.contains("app_locale"));
}

namespace {

// Runs in a child process of its own: SQLite's heap limit holds for the whole process and can only be
// lowered. Exits with the number of faults, each told on the error output.
[[noreturn]] void readUnderAHeapLimit()
{
    int faults = 0;
    const auto fault = [&](const char* what) {
        std::fprintf(stderr, "FAULT: %s\n", what);
        ++faults;
    };
    QTemporaryDir dir;
    const QString file = dir.filePath("prefs.sqlite");
    const QString stored(24'000'000, QChar('q'));
    {
        SqlitePreferences preferences(file);
        preferences.setString("offline_redeem_queue_u1", stored);
        preferences.setString("language", "ar");
        QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "heap-limit");
        raw.setDatabaseName(file);
        if (!raw.open() || !QSqlQuery(raw).exec("PRAGMA hard_heap_limit = 12000000"))
            fault("the heap limit was not set");
        raw.close();

        const std::vector<std::pair<const char*, std::function<void()>>> reads = {
            {"getString read nothing", [&] { preferences.getString("offline_redeem_queue_u1"); }},
            {"getStringIfChanged read nothing",
             [&] { preferences.getStringIfChanged("offline_redeem_queue_u1", std::nullopt); }},
            // The large row comes second, after a row that did come.
            {"getStringsIfChanged read nothing",
             [&] { preferences.getStringsIfChanged({{"language", std::nullopt}, {"offline_redeem_queue_u1", std::nullopt}}); }},
            {"getBool read nothing", [&] { preferences.getBool("offline_redeem_queue_u1"); }},
            {"getInt read nothing", [&] { preferences.getInt("offline_redeem_queue_u1"); }},
            {"contains read nothing", [&] { preferences.contains("offline_redeem_queue_u1"); }},
            // A store's edit: read the queue, add to it, write it back.
            {"the edit was not refused",
             [&] {
                 const QString queue = preferences.getString("offline_redeem_queue_u1").value_or(QString());
                 preferences.setString("offline_redeem_queue_u1", queue + "+redeem");
             }},
        };
        for (const auto& [what, read] : reads) {
            try {
                read();
                fault(what);
            } catch (const PreferencesError&) {
            }
        }
    }
    // What is stored, seen without reading the whole value.
    QSqlDatabase raw = QSqlDatabase::addDatabase("QSQLITE", "inspect");
    raw.setDatabaseName(file);
    QSqlQuery query(raw);
    if (!raw.open() || !query.exec("SELECT length(value) FROM preferences WHERE key = 'offline_redeem_queue_u1'")
        || !query.next() || query.value(0).toLongLong() != stored.size())
        fault("the edit wrote over the stored value");
    std::fflush(stderr);
    std::_Exit(faults);
}

} // namespace

// A read the store cannot make (here SQLite runs out of the memory it may use) is an error, never a
// missing value: an edit that reads, changes and writes back is refused, and the value stays.
TEST(SqlitePreferences, AReadThatFailsIsAnErrorAndAnEditBuiltOnItWritesNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(readUnderAHeapLimit(), ::testing::ExitedWithCode(0), "");
}

TEST(SqlitePreferences, AStoreThatCannotBeOpenedSaysSo)
{
    QTemporaryDir dir;
    EXPECT_THROW(SqlitePreferences(dir.filePath("no/such/folder/prefs.sqlite")), PreferencesError);
}

TEST(QtClipboard, SetTextReadsBackAndAnEmptyClipboardHasNoText)
{
    QtClipboard clipboard;
    clipboard.setText("4111 2222 3333");
    EXPECT_EQ(clipboard.text(), QString("4111 2222 3333"));
    QGuiApplication::clipboard()->clear();
    EXPECT_EQ(clipboard.text(), std::nullopt);
}

TEST(PackageInformation, ProductVersionSplitsAtThePlusSign)
{
    const struct {
        const char* product;
        const char* version;
        const char* build;
    } cases[] = {
        {"1.0.24+41", "1.0.24", "41"},
        {"1.0.24", "1.0.24", ""},
        {"2.1+7+extra", "2.1", "7"},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        const PackageInfo info = BuildPackageInformation(c.product).info();
        EXPECT_EQ(info.version, c.version) << c.product;
        EXPECT_EQ(info.buildNumber, c.build) << c.product;
    }
    const PackageInfo built = BuildPackageInformation().info();
    EXPECT_EQ(built.appName, "Pelvora");
    EXPECT_FALSE(built.version.isEmpty()) << "the build compiles its product version in";
    EXPECT_FALSE(built.version.contains('+'));
}

TEST(DesktopTextScale, ReadsTheSettingsFactorAndIgnoresWhatNoPanelOffers)
{
    const struct {
        const char* text;
        std::optional<double> factor;
    } cases[] = {
        {"1.25\n", 1.25}, {"1.0", 1.0}, {" 0.5 ", 0.5}, {"", std::nullopt},
        {"uint32 125", std::nullopt}, {"0", std::nullopt}, {"-1.5", std::nullopt}, {"nan", std::nullopt},
        {"12", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(DesktopTextScale::parseFactor(QString::fromLatin1(c.text)), c.factor) << c.text;
    const double read = DesktopTextScale().factor();
    EXPECT_GT(read, 0.0) << "whatever this machine says, or 1.0";
    EXPECT_EQ(DesktopTextScale().factor(), read) << "read once";
}

TEST(UnavailableNfc, ReportsItselfUnsupportedAndStartsNoSession)
{
    UnavailableNfc nfc;
    EXPECT_EQ(await(nfc.availability()), NfcAvailability::NotSupported);
    bool called = false;
    try {
        await(nfc.startSession([&called](std::shared_ptr<NfcTag>) { called = true; }));
        FAIL() << "a session started";
    } catch (const NfcError& error) {
        EXPECT_NE(QString(error.what()).indexOf("unavailable"), -1) << error.what();
    }
    EXPECT_FALSE(called);
    await(nfc.stopSession(std::nullopt));
}

TEST(UnavailableCameraScanner, IsInItsErrorStateWithDeviceNotFound)
{
    UnavailableCameraScanner scanner;
    auto controller = scanner.createController();
    const CameraScannerState state = controller->state();
    EXPECT_FALSE(state.running);
    EXPECT_EQ(state.torch, TorchState::Unavailable);
    ASSERT_TRUE(state.error.has_value());
    EXPECT_NE(state.error->details.toLower().indexOf("device not found"), -1);

    int changes = 0;
    controller->setStateChangedHandler([&changes] { ++changes; });
    try {
        await(controller->start());
        FAIL() << "the camera started";
    } catch (const CameraScannerError& error) {
        EXPECT_NE(QString(error.what()).toLower().indexOf("device not found"), -1) << error.what();
    }
    EXPECT_EQ(changes, 1);
    await(controller->stop()); // stopping a camera that never ran is harmless
    QWidget parent;
    EXPECT_EQ(controller->createPreview(&parent)->parent(), &parent);
    controller->dispose();
}

TEST(NdefEncodedLength, CountsHeadersTypesIdsAndPayloads)
{
    const NdefRecord shortRecord{NdefRecord::Media, "application/x", "", QByteArray(10, 'a')};
    const NdefRecord withId{NdefRecord::WellKnown, "T", "id", QByteArray(5, 'b')};
    const NdefRecord longRecord{NdefRecord::Media, "m/t", "", QByteArray(300, 'c')};
    const struct {
        NdefMessage message;
        int length;
    } cases[] = {
        {NdefMessage{}, 3},
        {NdefMessage{{shortRecord}}, 3 + 13 + 10},
        {NdefMessage{{withId}}, 3 + 1 + 1 + 2 + 5},
        {NdefMessage{{longRecord}}, 6 + 3 + 300},
        {NdefMessage{{withId, shortRecord}}, 12 + 26},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ndefEncodedLength(c.message), c.length);
}

#include "app/platform/desktop_services.h"

#include "app/base/clock_timer.h"
#include "app/platform/log_copy_plan.h"
#include "app/platform/product_version.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSettings>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QThread>
#include <QWidget>

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace pelvora::platform {

// ---- Preferences ----------------------------------------------------------------------------

namespace {

const QLatin1String stringType("string");
const QLatin1String boolType("bool");
const QLatin1String intType("int");

// Bumped when the layout of the table changes; 0 is a file that has never been opened.
constexpr int schemaVersion = 1;

// Strings are kept as their UTF-8 bytes: bound as text, Qt hands SQLite UTF-16, which it converts
// byte by byte, and a large value (an offline card copy) is written often.
QVariant stringValue(const QString& text) { return text.toUtf8(); }

QString textOf(const QVariant& value)
{
    if (value.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(value.toByteArray());
    return value.toString();
}

QAtomicInteger<quint64> nextConnection;

[[noreturn]] void fail(const QString& what, const QSqlError& error)
{
    throw PreferencesError(QStringLiteral("preferences %1 failed: %2").arg(what, error.text()).toStdString());
}

// A statement of one key; what failed is only put into words when it failed (every write of a
// value ran through the words before).
void run(QSqlQuery& query, const char* what, const QString& key)
{
    if (!query.exec())
        fail(QStringLiteral("%1 of \"%2\"").arg(QLatin1String(what), key), query.lastError());
}

void run(QSqlDatabase& handle, const QString& statement)
{
    QSqlQuery query(handle);
    if (!query.exec(statement))
        fail(statement, query.lastError());
    query.finish();
}

// The values of the settings file of earlier versions. Files written by them hold every value as
// text; the registry keeps numbers as numbers. Text stays text: the getters still read "true" and
// decimal text, as those versions did.
void carryOver(QSqlDatabase& handle, QSettings& legacy)
{
    QSqlQuery insert(handle);
    insert.prepare(QStringLiteral("INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?, ?, ?)"));
    const QStringList keys = legacy.allKeys();
    for (const QString& key : keys) {
        const QVariant value = legacy.value(key);
        switch (value.typeId()) {
        case QMetaType::Bool:
            insert.bindValue(1, boolType);
            insert.bindValue(2, value.toBool() ? 1 : 0);
            break;
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            insert.bindValue(1, intType);
            insert.bindValue(2, value.toLongLong());
            break;
        default:
            if (!value.canConvert<QString>())
                continue;
            insert.bindValue(1, stringType);
            insert.bindValue(2, stringValue(value.toString()));
        }
        insert.bindValue(0, key);
        run(insert, "carry-over", key);
    }
}

} // namespace

namespace {

// Told by SQLite after each commit of a connection of this instance: how many frames the log holds
// after it, fewer than before when the commit started the log again (after a copy of the whole
// log, this instance's or another's). -1 while nothing was told since the last look.
using LogFrames = std::atomic<qint64>;

int toldLogFrames(void* frames, sqlite3*, const char*, int count)
{
    static_cast<LogFrames*>(frames)->store(count);
    return SQLITE_OK;
}

// The SQLite connection under the one Qt opened, none for another driver.
sqlite3* connectionOf(const QSqlDatabase& on)
{
    const QVariant driverHandle = on.driver()->handle();
    return qstrcmp(driverHandle.typeName(), "sqlite3*") == 0 ? *static_cast<sqlite3* const*>(driverHandle.constData())
                                                              : nullptr;
}

// Set after the connection's settings: its own copies' setting (wal_autocheckpoint) takes the same
// place.
void watchLog(const QSqlDatabase& handle, LogFrames& frames)
{
    if (sqlite3* const connection = connectionOf(handle))
        sqlite3_wal_hook(connection, toldLogFrames, &frames);
}

// How long a write near the bound waits at most for the round of the copy running to end: a run of
// large writes that the disk cannot copy as fast as they come is slowed a little at every write,
// rather than stopped once for the whole backlog at the bound, and each round then has about one
// write to copy, so that the copy ends with little left.
constexpr auto briefWait = std::chrono::milliseconds(40);

// Copies the log back into the file on a connection of its own, on its own thread: the copy ends in
// a flush to disk that, made by the writer, stalled an offline shift for as long as its writes took.
// Every copy is passive: it never takes the lock that writers wait for, nor waits for a reader or a
// writer of any instance (a copy that held writers while it copied and flushed stalled a redeem for a
// quarter of a second). A copy goes round after round, each taking what was written meanwhile,
// until it has copied the whole log but for a little; then this instance's writes are held, on a
// lock of its own that wakes them as soon as it opens, while a last round copies that little and
// the thread starts the log again from its beginning, flushing the new log's header itself (the
// first write after a start flushes it, which cost a write tens of milliseconds on a busy disk).
// A round that copies nothing more (a reader of another instance still reads the rest)
// or fails (a full disk) ends the copy; one that finds another instance's copy running is tried
// again a little later, by the thread alone: a write that waited for it has gone ahead.
// The log's file is never cut while writes go on (cutting a few hundred megabytes off a file takes
// the file system a tenth of a second and more, and the write that cut it waited for that): after a
// pause, once the whole log is copied, a file grown past `cutPast` is emptied.
// This class is the copier: the thread, its connection and the waits. What it does when is its
// plan's (LogCopyPlan), kept under its lock.
class Checkpointer {
public:
    Checkpointer(QString path, qint64 cutPast, LogFrames& logFrames)
        : path(std::move(path)), logPath(this->path + QStringLiteral("-wal")), logFrames(logFrames), plan(cutPast)
    {
    }
    ~Checkpointer()
    {
        {
            std::lock_guard lock(mutex);
            plan.stop();
        }
        wake.notify_one();
        done.notify_all();
        writable.notify_all();
        quiet.notify_all();
        if (worker.joinable())
            worker.join();
    }

    // A copy without waiting for it: every 32 MB of a long run of writes, and after a pause, when
    // the log's file is also cut back (`afterPause`).
    void request(bool afterPause = false)
    {
        {
            std::lock_guard lock(mutex);
            plan.request(afterPause);
            startWorker();
        }
        wake.notify_one();
    }

    // After a write of this instance that left the log `end` bytes long and added at most `added`,
    // `largest` by its largest value:
    // the log's file is made longer ahead of the next writes when they would run past it.
    void keepAhead(qint64 end, qint64 added, qint64 largest, qint64 bound)
    {
        {
            std::lock_guard lock(mutex);
            if (!plan.askAhead(end, added, bound, largest))
                return;
            startWorker();
        }
        wake.notify_one();
    }

    void setCutPast(qint64 bytes)
    {
        std::lock_guard lock(mutex);
        plan.setCutPast(bytes);
    }

    // How many copies of the whole log were asked for by a write and tried, made or not.
    std::uint64_t fullCopiesTried()
    {
        std::lock_guard hold(mutex);
        return plan.wholeCopiesTried();
    }

    // A copy asked for by a write past half the bound, waited for as long as `wait` says. True when
    // the whole log was copied in that time, so that the write starts it again.
    bool copyAll(CopyWait wait)
    {
        std::unique_lock lock(mutex);
        startWorker();
        const std::uint64_t ticket = plan.askWholeCopy(wait);
        wake.notify_one();
        if (wait == CopyWait::No)
            return false;
        if (wait == CopyWait::Briefly) {
            const std::uint64_t round = plan.roundsEnded();
            done.wait_for(lock, briefWait, [&] { return plan.endedFor(ticket) || plan.roundsEnded() != round; });
        } else {
            done.wait(lock, [&] { return plan.endedFor(ticket); });
        }
        return plan.copiedFor(ticket);
    }

    // Around each write transaction of this instance, outside any wait for a copy: a write that
    // comes while the thread starts the log again waits for it, and may add at most `added` to the
    // log.
    void beginWrite(qint64 added)
    {
        std::unique_lock lock(mutex);
        if (!plan.writeMayBegin()) {
            plan.writeWaits(true);
            writable.wait(lock, [this] { return plan.writeMayBegin(); });
            plan.writeWaits(false);
            quiet.notify_all();
        }
        plan.writeBegins(added);
    }
    void endWrite(qint64 added)
    {
        {
            std::lock_guard lock(mutex);
            plan.writeEnds(added);
        }
        quiet.notify_all();
    }

private:
    void startWorker()
    {
        if (!worker.joinable())
            worker = std::thread([this] { loop(); });
    }

    // One passive round: what the log holds now, as far as no reader still needs it.
    static std::optional<std::pair<qint64, qint64>> round(QSqlDatabase& handle, bool& otherCopyRunning)
    {
        QSqlQuery query(handle);
        if (!query.exec(QStringLiteral("PRAGMA wal_checkpoint(PASSIVE)")) || !query.next())
            return std::nullopt;
        otherCopyRunning = query.value(0).toInt() != 0;
        return std::pair{query.value(1).toLongLong(), query.value(2).toLongLong()};
    }

    // Rounds until the whole log is copied or a round copies nothing more. `inLog` is what the log
    // held when the last round began, `writtenBefore` what this instance had written by then.
    Copied copy(QSqlDatabase& handle, qint64& inLog, qint64& writtenBefore)
    {
        qint64 copiedBefore = -1;
        for (;;) {
            {
                std::lock_guard lock(mutex);
                writtenBefore = plan.written();
            }
            bool otherCopyRunning = false;
            const auto frames = round(handle, otherCopyRunning);
            if (!frames)
                return Copied::Failed;
            if (otherCopyRunning)
                return Copied::OtherCopyRunning;
            qint64 copied = 0;
            std::tie(inLog, copied) = *frames;
            {
                std::lock_guard lock(mutex);
                plan.roundEnded();
            }
            done.notify_all();
            if (copied >= inLog)
                return Copied::Whole;
            if (copied <= copiedBefore)
                return Copied::Part;
            copiedBefore = copied;
            std::lock_guard lock(mutex);
            if (plan.stopped())
                return Copied::Part;
        }
    }

    void loop()
    {
        const QString name = QStringLiteral("pelvora-preferences-checkpoint-%1").arg(nextConnection.fetchAndAddRelaxed(1));
        {
            QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
            handle.setDatabaseName(path);
            const bool open = handle.open();
            // Short: emptying the log's file or starting it again holds writers, and waits for
            // readers, for that long at most; a pause or a copy later it is tried again.
            if (open) {
                QSqlQuery(handle).exec(QStringLiteral("PRAGMA busy_timeout = 20"));
                // The write that starts the log again flushes only the log's header, as the
                // store's own writes do; the copies flush as before.
                QSqlQuery(handle).exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
                QSqlQuery(handle).exec(QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
                // Its start of the log again is told to the instance's count, as its writes are.
                watchLog(handle, logFrames);
            }
            constexpr auto retryPause = std::chrono::milliseconds(50);
            int retriesLeft = 0;
            std::unique_lock lock(mutex);
            for (;;) {
                const auto asked = [this] { return plan.asked(); };
                if (retriesLeft > 0)
                    wake.wait_for(lock, retryPause, asked);
                else
                    wake.wait(lock, asked);
                if (plan.stopped())
                    break;
                if (const std::optional<qint64> to = plan.takeAhead()) {
                    // Step by step, this instance's writes held meanwhile: they wait here rather
                    // than in SQLite's busy wait, which sleeps a millisecond and more, and those
                    // that waited go ahead before the next step. A copy asked meanwhile goes first.
                    bool more = open;
                    while (more && !plan.stopped()) {
                        if (plan.copyAsked()) {
                            plan.aheadLeftOff();
                            break;
                        }
                        plan.holdWrites(true);
                        quiet.wait(lock, [this] { return plan.noWriteUnderWay(); });
                        lock.unlock();
                        more = lengthenLog(handle, *to, LogCopyPlan::aheadStepBytes);
                        lock.lock();
                        plan.holdWrites(false);
                        writable.notify_all();
                        quiet.wait(lock, [this] { return plan.noWriteWaits(); });
                    }
                    continue;
                }
                const std::optional<LogCopyPlan::Job> job = plan.takeJob(retriesLeft > 0);
                if (!job)
                    continue;
                lock.unlock();
                qint64 inLog = 0;
                qint64 writtenBefore = 0;
                Copied result = open ? copy(handle, inLog, writtenBefore) : Copied::Failed;
                const qint64 fileBytes = job->cut && result == Copied::Whole ? QFileInfo(logPath).size() : 0;
                switch (LogCopyPlan::after(*job, result, fileBytes, inLog)) {
                case LogCopyPlan::Then::Cut: {
                    QSqlQuery(handle).exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
                    const std::lock_guard cut(mutex);
                    plan.fileCut();
                    break;
                }
                case LogCopyPlan::Then::StartAgain:
                    result = copyRestAndStartAgain(handle, inLog, writtenBefore);
                    break;
                case LogCopyPlan::Then::Nothing:
                    break;
                }
                lock.lock();
                retriesLeft = plan.ended(*job, result, retriesLeft);
                if (job->whole)
                    done.notify_all();
            }
            lock.unlock();
            handle.close();
        }
        QSqlDatabase::removeDatabase(name);
    }

    // The end of a full copy: rounds while this instance wrote more than a little since the last
    // one began, then that little copied with its writes held, and the log started again.
    Copied copyRestAndStartAgain(QSqlDatabase& handle, qint64& inLog, qint64& writtenBefore)
    {
        Copied result = Copied::Whole;
        for (;;) {
            {
                std::unique_lock lock(mutex);
                if (plan.stopped())
                    return Copied::Part;
                if (plan.mayHoldWrites(writtenBefore)) {
                    plan.holdWrites(true);
                    quiet.wait(lock, [this] { return plan.noWriteUnderWay(); });
                    break;
                }
                // Only a write under way is more: the next round is for it.
                quiet.wait(lock, [&] { return plan.written() != writtenBefore || plan.noWriteUnderWay(); });
            }
            result = copy(handle, inLog, writtenBefore);
            if (result != Copied::Whole)
                return result;
        }
        result = copy(handle, inLog, writtenBefore);
        if (result == Copied::Whole)
            startAgain(handle);
        {
            std::lock_guard lock(mutex);
            plan.holdWrites(false);
        }
        writable.notify_all();
        return result;
    }

    // Makes the log's file longer by `step` at most, towards `bytes`, through SQLite's own file of
    // the log: zeros written past its end in one write, which is what SQLite's size hint leaves
    // there too, without the hint's write of one byte into every block (sixteen system calls a
    // step, while this instance's writes wait). Holding the write lock: no connection of any
    // instance writes to the log meanwhile, so nothing is added where a frame is being written.
    // The added bytes lie past every frame of the log; a log read after a crash ends where its
    // frames end. True while the file is still shorter than `bytes`; failing (a full disk,
    // another instance writing) costs only the speed it was for.
    static bool lengthenLog(QSqlDatabase& handle, qint64 bytes, qint64 step)
    {
        sqlite3* const connection = connectionOf(handle);
        if (!connection || !QSqlQuery(handle).exec(QStringLiteral("BEGIN IMMEDIATE")))
            return false;
        bool shorter = false;
        sqlite3_file* log = nullptr;
        sqlite3_int64 length = 0;
        if (sqlite3_file_control(connection, "main", SQLITE_FCNTL_JOURNAL_POINTER, &log) == SQLITE_OK && log
            && log->pMethods && log->pMethods->xFileSize(log, &length) == SQLITE_OK && length < bytes) {
            const sqlite3_int64 to = std::min<sqlite3_int64>(bytes, length + step);
            static const std::vector<char> zeros(std::size_t(LogCopyPlan::aheadStepBytes), '\0');
            const int size = int(std::min<sqlite3_int64>(to - length, sqlite3_int64(zeros.size())));
            shorter = log->pMethods->xWrite(log, zeros.data(), size, length) == SQLITE_OK && length + size < bytes;
        }
        QSqlQuery(handle).exec(QStringLiteral("ROLLBACK"));
        return shorter;
    }

    // Starts the whole-copied log again, after the readers of other instances still in it (for
    // the busy timeout at most), and writes the new log's header with a write that changes no
    // value: the schema version written over with itself.
    void startAgain(QSqlDatabase& handle)
    {
        QSqlQuery restart(handle);
        if (!restart.exec(QStringLiteral("PRAGMA wal_checkpoint(RESTART)")) || !restart.next() || restart.value(0).toInt() != 0)
            return;
        restart.finish();
        if (!QSqlQuery(handle).exec(QStringLiteral("BEGIN IMMEDIATE")))
            return;
        std::optional<qint64> found;
        {
            QSqlQuery version(handle);
            if (version.exec(QStringLiteral("PRAGMA user_version")) && version.next())
                found = version.value(0).toLongLong();
        }
        if (!found || !QSqlQuery(handle).exec(QStringLiteral("PRAGMA user_version = %1").arg(*found))
            || !QSqlQuery(handle).exec(QStringLiteral("COMMIT")))
            QSqlQuery(handle).exec(QStringLiteral("ROLLBACK"));
    }

    const QString path;
    const QString logPath;
    LogFrames& logFrames;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable done;
    // The thread holds this instance's writes once none is under way (`quiet`); they go on at
    // `writable`.
    std::condition_variable writable;
    std::condition_variable quiet;
    LogCopyPlan plan;
    std::thread worker;
};

// One write transaction of this instance, as the copy thread sees it.
class Writing {
public:
    Writing(Checkpointer& copies, qint64 added) : copies(copies), added(added) { copies.beginWrite(added); }
    ~Writing() { copies.endWrite(added); }
    Writing(const Writing&) = delete;
    Writing& operator=(const Writing&) = delete;

private:
    Checkpointer& copies;
    const qint64 added;
};

// Log written since the last copy that asks for the next one without waiting for a pause.
constexpr qint64 checkpointEveryBytes = 32 * 1024 * 1024;

// The most the log file may hold: past it, a write first waits for a copy of the whole log.
constexpr qint64 defaultLogLimitBytes = 256 * 1024 * 1024;
// Past a quarter of the bound, the log's file is emptied after a pause.
qint64 cutPastFor(qint64 bound) { return bound > 0 ? bound / 4 : defaultLogLimitBytes / 4; }

// What a write of `bytes` of value adds to the log at most: its pages (16 KiB, each with its frame
// header) and a few more for the row's leaf, the key index and the file header.
qint64 logBytesOf(qint64 bytes)
{
    constexpr qint64 page = 16384;
    constexpr qint64 frame = page + 24;
    return (bytes / (page - 4) + 8) * frame;
}

// What every connection to the store sets for itself (the page size and the log's mode are the
// file's own, set once when it is made).
void configure(QSqlDatabase& handle)
{
    // Another instance or process may be writing: wait for its short transaction.
    run(handle, QStringLiteral("PRAGMA busy_timeout = 5000"));
    // In WAL mode a commit survives a crash of the program without waiting for the disk; a power
    // loss may take back the last commits, each whole.
    run(handle, QStringLiteral("PRAGMA synchronous = NORMAL"));
    // A large value (an offline card copy) is rewritten often: copying the log into the file after
    // every such write, and zeroing every page it frees, cost more than the write itself. No
    // connection that writes copies the log itself, nor cuts its file (see `Checkpointer`); values
    // are encrypted or not secret.
    run(handle, QStringLiteral("PRAGMA wal_autocheckpoint = 0"));
    run(handle, QStringLiteral("PRAGMA journal_size_limit = -1"));
    run(handle, QStringLiteral("PRAGMA secure_delete = FAST"));
}

// The statements of one connection, prepared once. Every read is finished at once, so no statement
// holds the connection in a read transaction that would hide the other instances' writes.
struct Statements {
    QSqlDatabase handle;
    QSqlQuery select;
    QSqlQuery selectIfChanged;
    QSqlQuery erase;
    // Inside setStrings' transaction, which made room for all of its writes before it began.
    bool inTransaction = false;
    // The instance's own connection, kept open: it remembers the rows it saw (below).
    bool remembers = false;
    // getStringsIfChanged's statement for `n` keys at [n - 1], prepared on first use.
    std::vector<std::optional<QSqlQuery>> selectSeveral;
    // SQLite's data version, read through SQLite itself on the connection Qt opened: the result,
    // record and errors Qt makes and drops on every run cost as much again as the read, which every
    // look at the rows makes (a redeem looks twice).
    struct Finalize {
        void operator()(sqlite3_stmt* statement) const { sqlite3_finalize(statement); }
    };
    std::unique_ptr<sqlite3_stmt, Finalize> dataVersion;
    // The write of one value, run through SQLite itself for the same reason: Qt's binding words
    // every parameter's placeholder and copies the value into its own list on every write, which
    // every redeem makes twice. Prepared on first use.
    std::unique_ptr<sqlite3_stmt, Finalize> writeRow;
    // The versions of rows this connection last read or wrote itself (none for a key without a
    // row), good while SQLite's data version of the connection stays `seenAt`: it moves with every
    // commit of another connection or process, never with this connection's own. A step that
    // looks at rows it wrote a moment ago is then answered without reading them.
    std::optional<qint64> seenAt;
    QHash<QString, std::optional<qint64>> seen;

    void prepare(const QSqlDatabase& on)
    {
        handle = on;
        select = QSqlQuery(handle);
        select.prepare(QStringLiteral("SELECT type, value FROM preferences WHERE key = ?"));
        selectIfChanged = QSqlQuery(handle);
        selectIfChanged.prepare(QStringLiteral(
            "SELECT version, type, CASE WHEN version = ? THEN NULL ELSE value END FROM preferences WHERE key = ?"));
        erase = QSqlQuery(handle);
        erase.prepare(QStringLiteral("DELETE FROM preferences WHERE key = ?"));
    }

    static QSqlError sqliteError(sqlite3* connection)
    {
        const QString text =
            connection ? QString::fromUtf8(sqlite3_errmsg(connection)) : QStringLiteral("not a SQLite connection");
        return QSqlError(QString(), text, QSqlError::StatementError);
    }

    // `statement` prepared on the connection Qt opened, unless it already is; none when it cannot be.
    sqlite3_stmt* prepared(std::unique_ptr<sqlite3_stmt, Finalize>& statement, const char* text)
    {
        if (!statement) {
            sqlite3* const connection = connectionOf(handle);
            sqlite3_stmt* made = nullptr;
            if (!connection || sqlite3_prepare_v3(connection, text, -1, SQLITE_PREPARE_PERSISTENT, &made, nullptr) != SQLITE_OK)
                return nullptr;
            statement.reset(made);
        }
        return statement.get();
    }

    // Writes the row of `key` as a new row with a new version (the old one is gone in the same
    // statement) and gives its version. The value is bound as Qt binds it, so the same bytes are
    // stored: a null value as NULL, bytes as a blob, integers as integers, anything else as its
    // text. The bindings refer to the caller's values and are cleared before it returns.
    qint64 writeValue(const QString& key, QLatin1String type, const QVariant& value)
    {
        sqlite3_stmt* const statement =
            prepared(writeRow, "INSERT OR REPLACE INTO preferences (key, type, value) VALUES (?, ?, ?)");
        if (!statement)
            fail(QStringLiteral("write of \"%1\"").arg(key), sqliteError(connectionOf(handle)));
        const int typeId = value.typeId();
        const bool null = value.isNull()
                          || (typeId == QMetaType::QByteArray && static_cast<const QByteArray*>(value.constData())->isNull())
                          || (typeId == QMetaType::QString && static_cast<const QString*>(value.constData())->isNull());
        QString text;
        const auto bindValue = [&] {
            if (null)
                return sqlite3_bind_null(statement, 3);
            if (typeId == QMetaType::QByteArray) {
                const QByteArray* bytes = static_cast<const QByteArray*>(value.constData());
                return sqlite3_bind_blob(statement, 3, bytes->constData(), int(bytes->size()), SQLITE_STATIC);
            }
            if (typeId == QMetaType::Bool || typeId == QMetaType::Int || typeId == QMetaType::UInt
                || typeId == QMetaType::LongLong || typeId == QMetaType::ULongLong)
                return sqlite3_bind_int64(statement, 3, value.toLongLong());
            text = value.toString();
            return sqlite3_bind_text16(statement, 3, text.utf16(), int(text.size() * sizeof(QChar)), SQLITE_STATIC);
        };
        int bound = sqlite3_bind_text16(statement, 1, key.utf16(), int(key.size() * sizeof(QChar)), SQLITE_STATIC);
        if (bound == SQLITE_OK)
            bound = sqlite3_bind_text(statement, 2, type.data(), int(type.size()), SQLITE_STATIC);
        if (bound == SQLITE_OK)
            bound = bindValue();
        const int stepped = bound == SQLITE_OK ? sqlite3_step(statement) : bound;
        const qint64 version = sqlite3_last_insert_rowid(sqlite3_db_handle(statement));
        const QSqlError error = stepped == SQLITE_DONE ? QSqlError() : sqliteError(sqlite3_db_handle(statement));
        sqlite3_reset(statement);
        sqlite3_clear_bindings(statement);
        if (stepped != SQLITE_DONE)
            fail(QStringLiteral("write of \"%1\"").arg(key), error);
        return version;
    }

    // The connection's data version as it stands, read in a transaction of its own. Prepared on
    // first use: only the store's own connection, which remembers rows, reads it.
    qint64 currentDataVersion()
    {
        sqlite3_stmt* const statement = prepared(dataVersion, "PRAGMA data_version");
        if (!statement)
            fail(QStringLiteral("read of the data version"), sqliteError(connectionOf(handle)));
        if (sqlite3_step(statement) != SQLITE_ROW) {
            const QSqlError error = sqliteError(sqlite3_db_handle(statement));
            sqlite3_reset(statement);
            fail(QStringLiteral("read of the data version"), error);
        }
        const qint64 version = sqlite3_column_int64(statement, 0);
        // Ends the statement's read transaction.
        sqlite3_reset(statement);
        return version;
    }

    // What `keys` read now, at data version `now`, when every row was seen by this connection
    // since no other one committed: the row of each at the version its caller holds, or no row.
    std::optional<std::vector<VersionedString>> answeredBySeen(const std::vector<VersionedKey>& keys, qint64 now) const
    {
        if (seenAt != now)
            return std::nullopt;
        for (const VersionedKey& key : keys) {
            const auto found = seen.constFind(key.key);
            if (found == seen.cend() || (*found && *found != key.knownVersion))
                return std::nullopt;
        }
        std::vector<VersionedString> results(keys.size());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            if (const std::optional<qint64> version = seen.value(keys[i].key)) {
                results[i].version = version;
                results[i].unchanged = true;
            }
        }
        return results;
    }

    // A row as this connection saw it at data version `at`, read before the row was; what was seen
    // at another data version is dropped.
    void saw(qint64 at, const QString& key, std::optional<qint64> version)
    {
        if (seenAt != at) {
            seen.clear();
            seenAt = at;
        }
        seen.insert(key, version);
    }

    // A row this connection wrote (committed): another connection's commit since `seenAt` would
    // have moved the data version, so the row as written holds at the same data version.
    void wroteRow(const QString& key, std::optional<qint64> version)
    {
        if (seenAt)
            seen.insert(key, version);
    }

    // The rows of `count` keys, each with the version its caller holds: the place of the key in
    // the call, the version, whether the value is a string, and the string unless the version is
    // the one held. A key that is not stored gives no row. One point read of the key index for each
    // (a join with the keys as a table of values cost twice as much); no column is text, which the
    // driver would turn into UTF-16.
    QSqlQuery& several(std::size_t count)
    {
        if (selectSeveral.size() < count)
            selectSeveral.resize(count);
        std::optional<QSqlQuery>& slot = selectSeveral[count - 1];
        if (!slot) {
            QStringList reads;
            for (std::size_t i = 0; i < count; ++i)
                reads.append(QStringLiteral("SELECT %1, version, type = '%2', "
                                            "CASE WHEN version = ? OR type <> '%2' THEN NULL ELSE value END "
                                            "FROM preferences WHERE key = ?")
                                 .arg(i)
                                 .arg(stringType));
            QSqlQuery query(handle);
            // Each row is read once, in order: no copy of the rows is kept for going back.
            query.setForwardOnly(true);
            if (!query.prepare(reads.join(QStringLiteral(" UNION ALL "))))
                fail(QStringLiteral("read of several keys"), query.lastError());
            slot = std::move(query);
        }
        return *slot;
    }

    void release()
    {
        selectSeveral.clear();
        dataVersion.reset();
        writeRow.reset();
        seenAt.reset();
        seen.clear();
        select = QSqlQuery();
        selectIfChanged = QSqlQuery();
        erase = QSqlQuery();
        handle = QSqlDatabase();
    }
};

// Opens `handle` on the store's file as every connection of the instance but its first, its
// statements prepared into `statements`.
void openConnection(QSqlDatabase& handle, const QString& path, LogFrames& logFrames, std::optional<Statements>& statements)
{
    handle.setDatabaseName(path);
    if (!handle.open())
        fail(QStringLiteral("open of %1").arg(path), handle.lastError());
    configure(handle);
    watchLog(handle, logFrames);
    statements.emplace().prepare(handle);
}

// The connection for this instance's writes of one value from other threads than its own (a large
// value taken off the window's thread), kept open on a thread of its own: each such write finds it
// ready, with the pages it wrote last still in its cache, where a connection opened for the call
// cost a redeem at 1,000 cards a millisecond and more. One write at a time; the caller waits for
// its end, and gets its error.
class OffThreadWriter {
public:
    OffThreadWriter(QString path, LogFrames& logFrames) : path(std::move(path)), logFrames(logFrames) {}
    ~OffThreadWriter()
    {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_all();
        if (worker.joinable())
            worker.join();
    }
    OffThreadWriter(const OffThreadWriter&) = delete;
    OffThreadWriter& operator=(const OffThreadWriter&) = delete;

    void run(const std::function<void(Statements&)>& job)
    {
        const std::lock_guard turn(calls);
        std::unique_lock lock(mutex);
        if (!worker.joinable())
            worker = std::thread([this] { loop(); });
        pending = &job;
        error = nullptr;
        wake.notify_all();
        ended.wait(lock, [this] { return pending == nullptr; });
        if (error)
            std::rethrow_exception(error);
    }

private:
    void loop()
    {
        const QString name = QStringLiteral("pelvora-preferences-writer-%1").arg(nextConnection.fetchAndAddRelaxed(1));
        std::optional<Statements> statements;
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return pending || stopping; });
            if (stopping)
                break;
            const std::function<void(Statements&)>* job = pending;
            lock.unlock();
            std::exception_ptr failed;
            try {
                if (!statements) {
                    QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                    openConnection(handle, path, logFrames, statements);
                }
                (*job)(*statements);
            } catch (...) {
                failed = std::current_exception();
            }
            lock.lock();
            error = failed;
            pending = nullptr;
            ended.notify_all();
        }
        lock.unlock();
        if (statements)
            statements->release();
        statements.reset();
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }

    const QString path;
    LogFrames& logFrames;
    std::mutex calls;
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable ended;
    const std::function<void(Statements&)>* pending = nullptr;
    std::exception_ptr error;
    bool stopping = false;
    std::thread worker;
};

} // namespace

struct SqlitePreferences::Database {
    QString path;
    QString connection;
    // The connection of the thread that opened the store. A Qt connection belongs to the thread
    // that made it, so a call from any other thread (a large write taken off the window's thread)
    // opens one of its own for that call.
    QThread* owner = nullptr;
    Statements own;

    // The log is copied back into the file away from the writer: once writing has paused, and
    // during a long run of writes (an offline shift) every 32 MB of log.
    std::unique_ptr<Checkpointer> checkpointer;
    std::unique_ptr<OffThreadWriter> writer;
    ClockTimer idle;
    // What the writes of this instance add up to, whichever thread makes them.
    std::mutex counting;
    qint64 unsavedBytes = 0;
    // The log's bound (0: none) and its file.
    qint64 logLimit = defaultLogLimitBytes;
    QString logPath;
    // What the log holds as far as this instance wrote it: its writes since the log last started
    // again. Not the file's size, which is the most the log held since the file was last cut.
    qint64 logBytes = 0;
    LogFrames logFrames{-1};
    // A frame of the log: a page and its header.
    qint64 frameBytes = 16384 + 24;

    Database(const QString& path, QSettings* legacy);
    ~Database();
    void prepare(QSqlDatabase& handle, const QString& path, QSettings* legacy);
    // Before writes that add at most `added` to the log, outside a transaction: keeps the log
    // within its bound.
    void makeRoom(const Statements& on, qint64 added);
    // After a write (a whole transaction) of `bytes` of values that added at most `added` to the log.
    // `largest` is what its largest value added, when it wrote several.
    void wrote(qint64 bytes, qint64 added, std::optional<qint64> largest = std::nullopt);
    // With `counting` held: what the log holds as the last commit of this instance told it (a log
    // started again since, by the copy thread or by a write, holds none of the writes before); true
    // when a commit told it since the last look.
    bool followLog();

    struct Row {
        QString type;
        QVariant value;
    };
    std::optional<Row> row(Statements& on, const QString& key);
    std::optional<Row> row(const QString& key);
    qint64 store(Statements& on, const QString& key, QLatin1String type, const QVariant& value);
    void erase(Statements& on, const QString& key);
    qint64 store(const QString& key, QLatin1String type, const QVariant& value);
};

namespace {

// The statements a call uses: the store's own on its thread, else those of a connection opened on
// the calling thread for this call and closed at its end.
class StatementsHere {
public:
    StatementsHere(const QString& path, QThread* owner, Statements& own, LogFrames& logFrames)
        : statements(QThread::currentThread() == owner ? &own : nullptr)
    {
        if (statements)
            return;
        name = QStringLiteral("pelvora-preferences-call-%1").arg(nextConnection.fetchAndAddRelaxed(1));
        QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        try {
            openConnection(handle, path, logFrames, local);
        } catch (...) {
            close();
            throw;
        }
        statements = &*local;
    }
    ~StatementsHere()
    {
        if (!name.isEmpty())
            close();
    }
    StatementsHere(const StatementsHere&) = delete;
    StatementsHere& operator=(const StatementsHere&) = delete;

    Statements& operator*() const { return *statements; }
    Statements* operator->() const { return statements; }

private:
    void close()
    {
        if (local)
            local->release();
        QSqlDatabase::database(name, false).close();
        QSqlDatabase::removeDatabase(name);
    }

    // Made only for a call off the store's thread: a call on it, the usual case, uses the store's own.
    std::optional<Statements> local;
    QString name;
    Statements* statements;
};

} // namespace

SqlitePreferences::Database::Database(const QString& path, QSettings* legacy)
    : path(path)
    , connection(QStringLiteral("pelvora-preferences-%1").arg(nextConnection.fetchAndAddRelaxed(1)))
    , owner(QThread::currentThread())
{
    QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
    try {
        prepare(handle, path, legacy);
    } catch (...) {
        own.release();
        handle = QSqlDatabase();
        QSqlDatabase::removeDatabase(connection);
        throw;
    }
}

void SqlitePreferences::Database::prepare(QSqlDatabase& handle, const QString& path, QSettings* legacy)
{
    handle.setDatabaseName(path);
    if (!handle.open())
        fail(QStringLiteral("open of %1").arg(path), handle.lastError());
    configure(handle);
    // 16 KiB pages: a value of a few hundred kilobytes and more (an offline card copy) is written
    // in a quarter of the log frames, more than twice as fast, while the few pages every commit
    // touches besides its value (the row's leaf, the free list, the header) stay small. Takes
    // effect when the file is made.
    run(handle, QStringLiteral("PRAGMA page_size = 16384"));
    run(handle, QStringLiteral("PRAGMA journal_mode = WAL"));

    // The first open makes the table and carries the old settings over, in one transaction that
    // holds the write lock, so two instances opening a new file at once carry them over once.
    run(handle, QStringLiteral("BEGIN IMMEDIATE"));
    try {
        QSqlQuery version(handle);
        if (!version.exec(QStringLiteral("PRAGMA user_version")) || !version.next())
            fail(QStringLiteral("schema check"), version.lastError());
        const int found = version.value(0).toInt();
        version.finish();
        if (found == 0) {
            // The version column doubles as the rowid: AUTOINCREMENT never hands out a number
            // twice, so a replaced or removed and rewritten key always gets a new one.
            run(handle, QStringLiteral("CREATE TABLE IF NOT EXISTS preferences ("
                                       "version INTEGER PRIMARY KEY AUTOINCREMENT, "
                                       "key TEXT NOT NULL UNIQUE, "
                                       "type TEXT NOT NULL, "
                                       "value)"));
            if (legacy)
                carryOver(handle, *legacy);
            run(handle, QStringLiteral("PRAGMA user_version = %1").arg(schemaVersion));
        }
        run(handle, QStringLiteral("COMMIT"));
    } catch (...) {
        QSqlQuery(handle).exec(QStringLiteral("ROLLBACK"));
        throw;
    }

    checkpointer = std::make_unique<Checkpointer>(path, cutPastFor(logLimit), logFrames);
    writer = std::make_unique<OffThreadWriter>(path, logFrames);
    logPath = path + QStringLiteral("-wal");
    // A log left by an earlier run counts as full until a commit tells what it holds.
    logBytes = QFileInfo(logPath).size();
    {
        QSqlQuery page(handle);
        if (page.exec(QStringLiteral("PRAGMA page_size")) && page.next())
            frameBytes = page.value(0).toLongLong() + 24;
    }
    watchLog(handle, logFrames);
    idle.setSingleShot(true);
    idle.setInterval(std::chrono::seconds(2));
    QObject::connect(&idle, &ClockTimer::timeout, &idle, [this] {
        {
            std::lock_guard hold(counting);
            unsavedBytes = 0;
        }
        checkpointer->request(true);
    });
    own.prepare(handle);
    own.remembers = true;
}

void SqlitePreferences::Database::makeRoom(const Statements& on, qint64 added)
{
    if (on.inTransaction)
        return;
    qint64 size = 0;
    qint64 limit = 0;
    {
        std::lock_guard hold(counting);
        limit = logLimit;
        followLog();
        size = logBytes + added;
    }
    // Past half the bound the thread is asked for a full copy without waiting for it, past five
    // eighths the write waits briefly for its round to end, and past the bound until the copy is
    // made (it never waits for readers nor retries).
    if (limit <= 0 || size <= limit / 2)
        return;
    const CopyWait wait = size > limit             ? CopyWait::UntilCopied
                          : size > limit / 8 * 5 ? CopyWait::Briefly
                                                   : CopyWait::No;
    if (checkpointer->copyAll(wait)) {
        std::lock_guard hold(counting);
        unsavedBytes = 0;
    }
}

void SqlitePreferences::Database::wrote(qint64 bytes, qint64 added, std::optional<qint64> largest)
{
    bool copyNow = false;
    qint64 logEnd = 0;
    qint64 limit = 0;
    {
        std::lock_guard hold(counting);
        if (!followLog())
            logBytes += added;
        logEnd = logBytes;
        limit = logLimit;
        unsavedBytes += bytes;
        if (unsavedBytes >= checkpointEveryBytes) {
            unsavedBytes = 0;
            copyNow = true;
        }
    }
    if (copyNow)
        checkpointer->request();
    checkpointer->keepAhead(logEnd, added, largest.value_or(added), limit);
    // The pause is timed on the store's own thread; a destroyed store drops what was posted to it.
    if (QThread::currentThread() == owner)
        idle.start();
    else
        QMetaObject::invokeMethod(&idle, [this] { idle.start(); }, Qt::QueuedConnection);
}

bool SqlitePreferences::Database::followLog()
{
    const qint64 frames = logFrames.exchange(-1);
    if (frames < 0)
        return false;
    logBytes = frames * frameBytes;
    return true;
}

SqlitePreferences::Database::~Database()
{
    idle.stop();
    writer.reset();
    checkpointer.reset();
    own.release();
    QSqlDatabase::database(connection, false).close();
    QSqlDatabase::removeDatabase(connection);
}

std::optional<SqlitePreferences::Database::Row> SqlitePreferences::Database::row(Statements& on, const QString& key)
{
    // A read that fails is no missing row: an edit built on "nothing" would write over the value.
    QSqlQuery& select = on.select;
    select.bindValue(0, key);
    if (!select.exec())
        fail(QStringLiteral("read of \"%1\"").arg(key), select.lastError());
    std::optional<Row> found;
    if (select.next())
        found = Row{select.value(0).toString(), select.value(1)};
    select.finish();
    return found;
}

qint64 SqlitePreferences::Database::store(Statements& on, const QString& key, QLatin1String type, const QVariant& value)
{
    const qint64 bytes = value.typeId() == QMetaType::QByteArray ? value.toByteArray().size() : 0;
    makeRoom(on, logBytesOf(bytes));
    qint64 version = 0;
    {
        std::optional<Writing> writing;
        if (!on.inTransaction)
            writing.emplace(*checkpointer, logBytesOf(bytes));
        on.seen.remove(key);
        version = on.writeValue(key, type, value);
    }
    if (!on.inTransaction) {
        on.wroteRow(key, version);
        wrote(bytes, logBytesOf(bytes));
    }
    return version;
}

std::optional<SqlitePreferences::Database::Row> SqlitePreferences::Database::row(const QString& key)
{
    StatementsHere on(path, owner, own, logFrames);
    return row(*on, key);
}

qint64 SqlitePreferences::Database::store(const QString& key, QLatin1String type, const QVariant& value)
{
    if (QThread::currentThread() == owner)
        return store(own, key, type, value);
    qint64 version = 0;
    writer->run([&](Statements& on) { version = store(on, key, type, value); });
    return version;
}

void SqlitePreferences::Database::erase(Statements& on, const QString& key)
{
    makeRoom(on, logBytesOf(0));
    on.erase.bindValue(0, key);
    {
        std::optional<Writing> writing;
        if (!on.inTransaction)
            writing.emplace(*checkpointer, logBytesOf(0));
        on.seen.remove(key);
        run(on.erase, "removal", key);
        on.erase.finish();
    }
    if (!on.inTransaction) {
        on.wroteRow(key, std::nullopt);
        wrote(0, logBytesOf(0));
    }
}

SqlitePreferences::SqlitePreferences()
{
    const QString path = defaultDatabasePath();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QSettings legacy(QSettings::NativeFormat, QSettings::UserScope, QStringLiteral("Pelvora"), QStringLiteral("pelvora"));
    db = std::make_unique<Database>(path, &legacy);
}

SqlitePreferences::SqlitePreferences(const QString& databasePath, const QString& legacyIniPath)
{
    std::optional<QSettings> legacy;
    if (!legacyIniPath.isEmpty() && QFileInfo::exists(legacyIniPath))
        legacy.emplace(legacyIniPath, QSettings::IniFormat);
    db = std::make_unique<Database>(databasePath, legacy ? &*legacy : nullptr);
}

SqlitePreferences::~SqlitePreferences() = default;

// Beside the settings file of earlier versions on Linux (~/.config/Pelvora); in the local
// application data on Windows, where those versions used the registry.
QString SqlitePreferences::defaultDatabasePath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation)
           + QStringLiteral("/Pelvora/pelvora.sqlite");
}

std::optional<QString> SqlitePreferences::getString(const QString& key) const
{
    const auto found = db->row(key);
    if (!found || found->type != stringType)
        return std::nullopt;
    return textOf(found->value);
}

// Earlier versions kept every value as text: "true" and "false" still read as bools.
std::optional<bool> SqlitePreferences::getBool(const QString& key) const
{
    const auto found = db->row(key);
    if (!found)
        return std::nullopt;
    if (found->type == boolType)
        return found->value.toLongLong() != 0;
    if (found->type == stringType) {
        const QString text = textOf(found->value);
        if (text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return std::nullopt;
}

// Decimal text of earlier versions (epoch milliseconds among them) still reads as a number.
std::optional<qint64> SqlitePreferences::getInt(const QString& key) const
{
    const auto found = db->row(key);
    if (!found)
        return std::nullopt;
    if (found->type == intType)
        return found->value.toLongLong();
    if (found->type == stringType) {
        bool ok = false;
        const qint64 number = textOf(found->value).toLongLong(&ok, 10);
        if (ok)
            return number;
    }
    return std::nullopt;
}

void SqlitePreferences::setString(const QString& key, const QString& value)
{
    db->store(key, stringType, stringValue(value));
}
void SqlitePreferences::setBool(const QString& key, bool value) { db->store(key, boolType, value ? 1 : 0); }
void SqlitePreferences::setInt(const QString& key, qint64 value) { db->store(key, intType, value); }

std::optional<qint64> SqlitePreferences::setStringVersioned(const QString& key, const QString& value)
{
    return db->store(key, stringType, stringValue(value));
}

std::optional<qint64> SqlitePreferences::setUtf8Versioned(const QString& key, const QByteArray& utf8)
{
    return db->store(key, stringType, QVariant(utf8));
}

void SqlitePreferences::remove(const QString& key)
{
    StatementsHere on(db->path, db->owner, db->own, db->logFrames);
    db->erase(*on, key);
}

std::vector<std::optional<qint64>> SqlitePreferences::setStrings(const std::vector<StringWrite>& writes)
{
    std::vector<std::optional<qint64>> versions;
    if (writes.empty())
        return versions;
    std::vector<QVariant> values;
    values.reserve(writes.size());
    qint64 bytes = 0;
    qint64 added = 0;
    qint64 largest = 0;
    for (const StringWrite& write : writes) {
        values.push_back(write.utf8 ? QVariant(*write.utf8) : write.text ? stringValue(*write.text) : QVariant());
        bytes += values.back().toByteArray().size();
        added += logBytesOf(values.back().toByteArray().size());
        largest = std::max(largest, logBytesOf(values.back().toByteArray().size()));
    }
    StatementsHere on(db->path, db->owner, db->own, db->logFrames);
    // Room for the whole transaction now: the log cannot be copied while it holds the write lock.
    db->makeRoom(*on, added);
    const Writing writing(*db->checkpointer, added);
    run(on->handle, QStringLiteral("BEGIN IMMEDIATE"));
    on->inTransaction = true;
    try {
        for (std::size_t i = 0; i < writes.size(); ++i) {
            if (writes[i].text || writes[i].utf8) {
                versions.push_back(db->store(*on, writes[i].key, stringType, values[i]));
            } else {
                db->erase(*on, writes[i].key);
                versions.emplace_back();
            }
        }
        run(on->handle, QStringLiteral("COMMIT"));
        on->inTransaction = false;
        for (std::size_t i = 0; i < writes.size(); ++i)
            on->wroteRow(writes[i].key, versions[i]);
    } catch (...) {
        QSqlQuery(on->handle).exec(QStringLiteral("ROLLBACK"));
        on->inTransaction = false;
        throw;
    }
    db->wrote(bytes, added, largest);
    return versions;
}

bool SqlitePreferences::contains(const QString& key) const { return db->row(key).has_value(); }

std::uint64_t SqlitePreferences::fullCopiesTriedForTesting() const { return db->checkpointer->fullCopiesTried(); }

void SqlitePreferences::setLogLimitForTesting(qint64 bytes)
{
    {
        std::lock_guard hold(db->counting);
        db->logLimit = bytes;
    }
    db->checkpointer->setCutPast(cutPastFor(bytes));
}

VersionedString SqlitePreferences::getStringIfChanged(const QString& key, std::optional<qint64> knownVersion) const
{
    StatementsHere on(db->path, db->owner, db->own, db->logFrames);
    QSqlQuery& query = on->selectIfChanged;
    query.bindValue(0, knownVersion ? QVariant(*knownVersion) : QVariant(QMetaType(QMetaType::LongLong)));
    query.bindValue(1, key);
    VersionedString result;
    if (!query.exec())
        fail(QStringLiteral("read of \"%1\"").arg(key), query.lastError());
    if (query.next()) {
        result.version = query.value(0).toLongLong();
        result.unchanged = knownVersion == result.version;
        if (!result.unchanged && query.value(1).toString() == stringType)
            result.text = textOf(query.value(2));
    }
    query.finish();
    return result;
}

std::vector<VersionedString> SqlitePreferences::getStringsIfChanged(const std::vector<VersionedKey>& keys) const
{
    std::vector<VersionedString> results(keys.size());
    if (keys.empty())
        return results;
    StatementsHere on(db->path, db->owner, db->own, db->logFrames);
    // Taken before any row is read: a commit of another connection after it moves the version.
    const bool remembering = on->remembers;
    const qint64 dataVersion = remembering ? on->currentDataVersion() : 0;
    if (remembering) {
        if (std::optional<std::vector<VersionedString>> seen = on->answeredBySeen(keys, dataVersion))
            return std::move(*seen);
    }
    // Far fewer than SQLite's bound on the parameters of one statement.
    constexpr std::size_t keysAtMost = 64;
    for (std::size_t from = 0; from < keys.size(); from += keysAtMost) {
        const std::size_t count = std::min(keysAtMost, keys.size() - from);
        QSqlQuery& query = on->several(count);
        for (std::size_t i = 0; i < count; ++i) {
            const std::optional<qint64>& known = keys[from + i].knownVersion;
            query.bindValue(int(2 * i), known ? QVariant(*known) : QVariant(QMetaType(QMetaType::LongLong)));
            query.bindValue(int(2 * i + 1), keys[from + i].key);
        }
        if (!query.exec())
            fail(QStringLiteral("read of \"%1\" and %2 more").arg(keys[from].key).arg(count - 1), query.lastError());
        while (query.next()) {
            const std::size_t at = from + std::size_t(query.value(0).toLongLong());
            VersionedString& result = results[at];
            result.version = query.value(1).toLongLong();
            result.unchanged = keys[at].knownVersion == result.version;
            if (!result.unchanged && query.value(2).toLongLong() != 0)
                result.text = textOf(query.value(3));
        }
        // A row that failed to come is no missing key: an edit built on "nothing" would write over it.
        if (query.lastError().isValid())
            fail(QStringLiteral("read of \"%1\" and %2 more").arg(keys[from].key).arg(count - 1), query.lastError());
        query.finish();
    }
    if (remembering) {
        for (std::size_t i = 0; i < keys.size(); ++i)
            on->saw(dataVersion, keys[i].key, results[i].version);
    }
    return results;
}

// ---- Clipboard ------------------------------------------------------------------------------

std::optional<QString> QtClipboard::text() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return std::nullopt;
    return data->text();
}

void QtClipboard::setText(const QString& text) { QGuiApplication::clipboard()->setText(text); }

// ---- NFC ------------------------------------------------------------------------------------

QCoro::Task<NfcAvailability> UnavailableNfc::availability() { co_return NfcAvailability::NotSupported; }

QCoro::Task<void> UnavailableNfc::startSession(std::function<void(std::shared_ptr<NfcTag>)>)
{
    throw NfcError("NFC unavailable on this device");
    co_return;
}

QCoro::Task<void> UnavailableNfc::stopSession(std::optional<QString>) { co_return; }

// ---- Camera scanner -------------------------------------------------------------------------

namespace {

const char* const cameraMissing = "Camera device not found";

class UnavailableCameraController : public CameraScannerController {
public:
    QCoro::Task<void> start() override
    {
        notify();
        throw CameraScannerError(cameraMissing);
        co_return;
    }
    QCoro::Task<void> stop() override { co_return; }
    QCoro::Task<void> toggleTorch() override
    {
        throw CameraScannerError(cameraMissing);
        co_return;
    }
    void dispose() override
    {
        stateChanged = nullptr;
        detected = nullptr;
    }
    CameraScannerState state() const override
    {
        CameraScannerState state;
        state.torch = TorchState::Unavailable;
        state.error = CameraError{CameraError::Code::Generic, QString::fromLatin1(cameraMissing)};
        return state;
    }
    void setStateChangedHandler(std::function<void()> handler) override { stateChanged = std::move(handler); }
    void setDetectionHandler(std::function<void(const QStringList&)> handler) override { detected = std::move(handler); }
    QWidget* createPreview(QWidget* parent) override { return new QWidget(parent); }

private:
    void notify()
    {
        if (stateChanged)
            stateChanged();
    }

    std::function<void()> stateChanged;
    std::function<void(const QStringList&)> detected;
};

} // namespace

std::unique_ptr<CameraScannerController> UnavailableCameraScanner::createController()
{
    return std::make_unique<UnavailableCameraController>();
}

// ---- Package information --------------------------------------------------------------------

BuildPackageInformation::BuildPackageInformation()
    : BuildPackageInformation(QStringLiteral(PELVORA_PRODUCT_VERSION))
{
}

BuildPackageInformation::BuildPackageInformation(const QString& productVersion)
{
    const ProductVersion parts = splitProductVersion(productVersion.toStdString());
    package = PackageInfo{QStringLiteral("Pelvora"), QStringLiteral("pelvora"), QString::fromStdString(parts.version),
                          QString::fromStdString(parts.buildNumber)};
}

PackageInfo BuildPackageInformation::info() const { return package; }

// ---- System sound ---------------------------------------------------------------------------

void QtSystemSound::playClick()
{
    const QString platform = QGuiApplication::platformName();
    if (platform == QLatin1String("offscreen") || platform == QLatin1String("minimal"))
        return;
    QApplication::beep();
}

// ---- System text scale ----------------------------------------------------------------------

double DesktopTextScale::factor() const
{
    static const double value = read();
    return value;
}

namespace {

// Anything outside what a settings panel offers is a misreading, not a wish.
std::optional<double> usableFactor(double value)
{
    if (!std::isfinite(value) || value < 0.25 || value > 4.0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<double> DesktopTextScale::parseFactor(const QString& text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? usableFactor(value) : std::nullopt;
}

double DesktopTextScale::read()
{
#if defined(Q_OS_WIN)
    const QSettings accessibility(QStringLiteral("HKEY_CURRENT_USER\\Software\\Microsoft\\Accessibility"),
                                  QSettings::NativeFormat);
    bool ok = false;
    const int percent = accessibility.value(QStringLiteral("TextScaleFactor"), 100).toInt(&ok);
    return ok ? usableFactor(percent / 100.0).value_or(1.0) : 1.0;
#elif defined(Q_OS_MACOS)
    return 1.0;
#else
    const QString gsettings = QStandardPaths::findExecutable(QStringLiteral("gsettings"));
    if (gsettings.isEmpty())
        return 1.0;
    QProcess process;
    process.start(gsettings, {QStringLiteral("get"), QStringLiteral("org.gnome.desktop.interface"),
                              QStringLiteral("text-scaling-factor")});
    // It reads the settings database directly; a desktop that keeps it waiting has no answer for us.
    if (!process.waitForFinished(1000)) {
        process.kill();
        process.waitForFinished(200);
        return 1.0;
    }
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return 1.0;
    return parseFactor(QString::fromUtf8(process.readAllStandardOutput())).value_or(1.0);
#endif
}

} // namespace pelvora::platform

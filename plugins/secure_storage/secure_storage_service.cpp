#include "plugins/secure_storage/secure_storage_service.h"

#include <QCoreApplication>
#include <QLibrary>
#include <QTimer>
#include <qt6keychain/keychain.h>

#include <coroutine>
#include <functional>
#include <memory>
#include <vector>

namespace pelvora::plugins {
namespace {

struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
using JobPtr = std::unique_ptr<QKeychain::Job, JobDeleter>;

template <typename JobType>
JobPtr makeJob(const QString& service, const QString& key)
{
    auto* job = new JobType(service);
    job->setAutoDelete(false);
    // Never fall back to a plain file when no keyring answers.
    job->setInsecureFallback(false);
    job->setKey(key);
    return JobPtr(job);
}

platform::SecureStorageError failure(const char* what, const QString& key, const QString& detail)
{
    return platform::SecureStorageError(
        QStringLiteral("secure storage %1 of \"%2\" failed: %3").arg(QLatin1String(what), key, detail).toStdString());
}

// The Secret Service's session belongs to the daemon that opened it: once the keyring is restarted,
// every call made in the old one fails with NoSession for as long as the program runs. qtkeychain
// goes through libsecret, which keeps the service and its session for the whole process; dropping
// them there makes the next call open a new session. libsecret strips the D-Bus error's name and
// qtkeychain files it as an "other" error with the daemon's own wording, so any such error may be
// a lost session: trying once more in a new one costs one call and answers the same otherwise.
bool mayHaveLostSession(const QKeychain::Job& job)
{
    return job.error() == QKeychain::OtherError;
}

void dropSession()
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    static QLibrary secret(QStringLiteral("secret-1"), 0);
    using Disconnect = void (*)();
    static const auto disconnect = reinterpret_cast<Disconnect>(secret.resolve("secret_service_disconnect"));
    if (disconnect)
        disconnect();
#endif
}

enum class JobEnd { finished, timedOut, closed };

} // namespace

struct SecureStorageService::Waits {
    bool closed = false;
    // Each open wait's way to end it early.
    std::vector<std::function<void()>*> open;
};

namespace {

// Waits for a job's end, for its time limit, or for the service's close, whichever comes first.
// Written out rather than awaited on the job's signal alone: a close must be able to end it. The
// compiler copies an awaiter, so its state is shared.
class JobWait {
public:
    JobWait(QKeychain::Job* job, std::chrono::milliseconds timeout, std::shared_ptr<SecureStorageService::Waits> waits)
        : state(std::make_shared<State>())
    {
        state->job = job;
        state->limit = timeout;
        state->waits = std::move(waits);
    }

    bool await_ready() const { return state->waits->closed; }

    void await_suspend(std::coroutine_handle<> coroutine)
    {
        State* wait = state.get();
        wait->waiting = coroutine;
        wait->endEarly = [wait] { wait->end(JobEnd::closed); };
        wait->waits->open.push_back(&wait->endEarly);
        wait->finished = QObject::connect(wait->job, &QKeychain::Job::finished, wait->job,
                                          [wait] { wait->end(JobEnd::finished); });
        wait->timer.setSingleShot(true);
        wait->timer.callOnTimeout([wait] { wait->end(JobEnd::timedOut); });
        wait->timer.start(wait->limit);
        wait->job->start();
    }

    JobEnd await_resume() const { return state->outcome; }

private:
    struct State {
        void end(JobEnd how)
        {
            QObject::disconnect(finished);
            timer.stop();
            std::erase(waits->open, &endEarly);
            outcome = how;
            std::exchange(waiting, nullptr).resume();
        }

        QKeychain::Job* job = nullptr;
        std::chrono::milliseconds limit{};
        std::shared_ptr<SecureStorageService::Waits> waits;
        std::coroutine_handle<> waiting;
        std::function<void()> endEarly;
        QMetaObject::Connection finished;
        QTimer timer;
        JobEnd outcome = JobEnd::closed;
    };

    std::shared_ptr<State> state;
};

} // namespace

SecureStorageService::SecureStorageService(QString serviceName, std::chrono::milliseconds answerTimeout)
    : service(std::move(serviceName)), timeout(answerTimeout), waits(std::make_shared<Waits>())
{
}

void SecureStorageService::close()
{
    // Each end resumes its caller, which may end or start other operations, or let go of this
    // service: one at a time, on a state of its own.
    const std::shared_ptr<Waits> ending = waits;
    ending->closed = true;
    while (!ending->open.empty())
        (*ending->open.front())();
}

namespace {

enum class Operation { Read, Write, Delete };

JobPtr jobFor(Operation operation, const QString& service, const QString& key, const QString& value)
{
    switch (operation) {
    case Operation::Read:
        return makeJob<QKeychain::ReadPasswordJob>(service, key);
    case Operation::Write: {
        JobPtr job = makeJob<QKeychain::WritePasswordJob>(service, key);
        static_cast<QKeychain::WritePasswordJob*>(job.get())->setTextData(value);
        return job;
    }
    case Operation::Delete:
        break;
    }
    return makeJob<QKeychain::DeletePasswordJob>(service, key);
}

const char* nameOf(Operation operation)
{
    switch (operation) {
    case Operation::Read:
        return "read";
    case Operation::Write:
        return "write";
    case Operation::Delete:
        break;
    }
    return "delete";
}

// The finished job; a job that met a session of a keyring since restarted is made once more in a
// new session. A job left unanswered (its limit passed, or the program closing) is abandoned: it
// deletes itself whenever it ends, and with the application at the latest.
QCoro::Task<JobPtr> finishedJob(Operation operation, QString service, QString key, QString value,
                                std::chrono::milliseconds timeout, std::shared_ptr<SecureStorageService::Waits> waits)
{
    for (int attempt = 0;; ++attempt) {
        if (waits->closed)
            throw failure(nameOf(operation), key, QStringLiteral("the program is closing"));
        JobPtr job = jobFor(operation, service, key, value);
        const JobEnd end = co_await JobWait(job.get(), timeout, waits);
        if (end != JobEnd::finished) {
            QKeychain::Job* abandoned = job.release();
            abandoned->setParent(QCoreApplication::instance());
            abandoned->setAutoDelete(true);
            throw failure(nameOf(operation), key,
                          end == JobEnd::closed ? QStringLiteral("the program is closing")
                                                : QStringLiteral("the keyring did not answer"));
        }
        if (attempt > 0 || !mayHaveLostSession(*job))
            co_return job;
        dropSession();
    }
}

} // namespace

QCoro::Task<std::optional<QString>> SecureStorageService::read(QString key)
{
    JobPtr job = co_await finishedJob(Operation::Read, service, key, QString(), timeout, waits);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw failure("read", key, job->errorString());
    co_return static_cast<QKeychain::ReadPasswordJob*>(job.get())->textData();
}

QCoro::Task<void> SecureStorageService::write(QString key, QString value)
{
    JobPtr job = co_await finishedJob(Operation::Write, service, key, std::move(value), timeout, waits);
    if (job->error() != QKeychain::NoError)
        throw failure("write", key, job->errorString());
}

QCoro::Task<void> SecureStorageService::remove(QString key)
{
    JobPtr job = co_await finishedJob(Operation::Delete, service, key, QString(), timeout, waits);
    // Deleting what is not there is done already.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failure("delete", key, job->errorString());
}

} // namespace pelvora::plugins

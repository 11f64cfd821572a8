#include "plugins/secure_storage/secure_storage_service.h"

#include <QCoro/QCoroSignal>
#include <QLibrary>
#include <qt6keychain/keychain.h>

#include <memory>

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

// Runs the job and waits for it. A job the keyring leaves unanswered is abandoned to delete itself
// whenever it ends, and the caller gets an error instead of waiting for ever.
QCoro::Task<bool> runJob(QKeychain::Job* job, std::chrono::milliseconds timeout)
{
    job->start();
    const auto finished = co_await qCoro(job, &QKeychain::Job::finished, timeout);
    co_return finished.has_value();
}

} // namespace

SecureStorageService::SecureStorageService(QString serviceName, std::chrono::milliseconds answerTimeout)
    : service(std::move(serviceName)), timeout(answerTimeout)
{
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
// new session.
QCoro::Task<JobPtr> finishedJob(Operation operation, QString service, QString key, QString value,
                                std::chrono::milliseconds timeout)
{
    for (int attempt = 0;; ++attempt) {
        JobPtr job = jobFor(operation, service, key, value);
        if (!co_await runJob(job.get(), timeout)) {
            job.release()->setAutoDelete(true);
            throw failure(nameOf(operation), key, QStringLiteral("the keyring did not answer"));
        }
        if (attempt > 0 || !mayHaveLostSession(*job))
            co_return job;
        dropSession();
    }
}

} // namespace

QCoro::Task<std::optional<QString>> SecureStorageService::read(QString key)
{
    JobPtr job = co_await finishedJob(Operation::Read, service, key, QString(), timeout);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw failure("read", key, job->errorString());
    co_return static_cast<QKeychain::ReadPasswordJob*>(job.get())->textData();
}

QCoro::Task<void> SecureStorageService::write(QString key, QString value)
{
    JobPtr job = co_await finishedJob(Operation::Write, service, key, std::move(value), timeout);
    if (job->error() != QKeychain::NoError)
        throw failure("write", key, job->errorString());
}

QCoro::Task<void> SecureStorageService::remove(QString key)
{
    JobPtr job = co_await finishedJob(Operation::Delete, service, key, QString(), timeout);
    // Deleting what is not there is done already.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failure("delete", key, job->errorString());
}

} // namespace pelvora::plugins

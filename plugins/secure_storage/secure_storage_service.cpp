#include "plugins/secure_storage/secure_storage_service.h"

#include <QCoro/QCoroSignal>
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

QCoro::Task<std::optional<QString>> SecureStorageService::read(QString key)
{
    JobPtr job = makeJob<QKeychain::ReadPasswordJob>(service, key);
    if (!co_await runJob(job.get(), timeout)) {
        job.release()->setAutoDelete(true);
        throw failure("read", key, QStringLiteral("the keyring did not answer"));
    }
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw failure("read", key, job->errorString());
    co_return static_cast<QKeychain::ReadPasswordJob*>(job.get())->textData();
}

QCoro::Task<void> SecureStorageService::write(QString key, QString value)
{
    JobPtr job = makeJob<QKeychain::WritePasswordJob>(service, key);
    static_cast<QKeychain::WritePasswordJob*>(job.get())->setTextData(value);
    if (!co_await runJob(job.get(), timeout)) {
        job.release()->setAutoDelete(true);
        throw failure("write", key, QStringLiteral("the keyring did not answer"));
    }
    if (job->error() != QKeychain::NoError)
        throw failure("write", key, job->errorString());
}

QCoro::Task<void> SecureStorageService::remove(QString key)
{
    JobPtr job = makeJob<QKeychain::DeletePasswordJob>(service, key);
    if (!co_await runJob(job.get(), timeout)) {
        job.release()->setAutoDelete(true);
        throw failure("delete", key, QStringLiteral("the keyring did not answer"));
    }
    // Deleting what is not there is done already.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw failure("delete", key, job->errorString());
}

} // namespace pelvora::plugins

/*
 * Reads, writes and removes one text value per key in the system keychain under the service name
 * given at construction. Each operation builds a QtKeychain job for that service and key, starts
 * it and awaits its finished signal, then turns the job's error code into a result or a
 * SecureStoreException. The jobs belong to a unique_ptr whose deleter hands them to the event
 * loop. Without TAVELO_HAVE_KEYCHAIN the same class compiles to stubs that throw on every call.
 */
#include "core/keychain_secure_store.h"

#ifdef TAVELO_HAVE_KEYCHAIN

#include <QCoro/QCoroSignal>
#include <qt6keychain/keychain.h>

#include <memory>

namespace {

// Jobs are deleted through the event loop: QtKeychain may still be inside the job's own call
// when our coroutine goes on.
struct JobDeleter
{
    void operator()(QKeychain::Job *job) const { job->deleteLater(); }
};

template <typename Job>
std::unique_ptr<Job, JobDeleter> makeJob(const QString &service, const QString &key)
{
    // The unique_ptr owns the job, so QtKeychain's own deletion after finishing is turned off;
    // otherwise the job would be freed twice.
    std::unique_ptr<Job, JobDeleter> job(new Job(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

QCoro::Task<> runJob(QKeychain::Job *job)
{
    // Listen before starting: a job without a backend may finish at once.
    auto finished = qCoro(job, &QKeychain::Job::finished);
    job->start();
    co_await finished;
}

[[noreturn]] void throwJobError(const QKeychain::Job &job)
{
    const QString reason = job.errorString();
    throw SecureStoreException(
        reason.isEmpty() ? QStringLiteral("The system keychain failed (error %1)").arg(int(job.error())) : reason);
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service))
{ }

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    const auto job = makeJob<QKeychain::ReadPasswordJob>(m_service, key);
    co_await runJob(job.get());
    // Missing entries are told apart from real failures before the general error check.
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throwJobError(*job);
    co_return job->textData();
}

QCoro::Task<> KeychainSecureStore::write(QString key, QString value)
{
    const auto job = makeJob<QKeychain::WritePasswordJob>(m_service, key);
    job->setTextData(value);
    co_await runJob(job.get());
    if (job->error() != QKeychain::NoError)
        throwJobError(*job);
}

QCoro::Task<> KeychainSecureStore::remove(QString key)
{
    const auto job = makeJob<QKeychain::DeletePasswordJob>(m_service, key);
    co_await runJob(job.get());
    // Deleting a key that is not there counts as success, so removing twice does not throw.
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throwJobError(*job);
}

#else

namespace {

SecureStoreException noKeychain()
{
    return SecureStoreException(QStringLiteral("This build has no system keychain support"));
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString service) : m_service(std::move(service))
{ }

// The co_return only makes this body a coroutine returning a task; the throw always comes first.
QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString)
{
    throw noKeychain();
    co_return std::nullopt;
}

QCoro::Task<> KeychainSecureStore::write(QString, QString)
{
    throw noKeychain();
    co_return;
}

QCoro::Task<> KeychainSecureStore::remove(QString)
{
    throw noKeychain();
    co_return;
}

#endif

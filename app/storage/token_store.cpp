#include "storage/token_store.h"

#include <qt6keychain/keychain.h>
#include <qcoro/qcorosignal.h>
#include <QDBusConnection>
#include <QStringList>
#include <memory>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace {
// The head entry of a value kept in parts: this prefix and the part count.
const QString kPartsMarker = u"\u0001parts:"_s;

} // namespace

// Named, not file-local: a coroutine's frame holds one.
namespace KeychainJobs {
// A credential-store job owned by the task that awaits it. The job's own
// auto-delete posts a deferred delete right after "finished", which can run
// ahead of the queued call that resumes the task and so drop it; the job is
// deleted here instead, once the task has read its outcome.
struct JobDeleter {
    void operator()(QKeychain::Job* job) const { job->deleteLater(); }
};
} // namespace KeychainJobs

namespace {

using KeychainJobs::JobDeleter;

// On Linux the credential store (the Secret Service, KWallet) answers on the
// session bus. When the application's own connection found none and could
// not launch one, every job would fail the same way, each after trying to
// launch a bus again (a process started and awaited): it fails at once.
void requireCredentialStore(const char* what)
{
#if defined(Q_OS_LINUX)
    if (!QDBusConnection::sessionBus().isConnected())
        throw std::runtime_error(std::string("credential store ") + what + " failed: no session bus");
#else
    Q_UNUSED(what);
#endif
}

template<typename Job>
std::unique_ptr<Job, JobDeleter> ownedJob(const QString& service)
{
    std::unique_ptr<Job, JobDeleter> job(new Job(service));
    job->setAutoDelete(false);
    return job;
}
}

QCoro::Task<std::optional<QString>> MemoryTokenStore::read(const QString& key)
{
    auto it = entries.constFind(key);
    if (it == entries.constEnd())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> MemoryTokenStore::write(const QString& key, const QString& value)
{
    entries.insert(key, value);
    co_return;
}

QCoro::Task<void> MemoryTokenStore::remove(const QString& key)
{
    entries.remove(key);
    co_return;
}

KeychainTokenStore::KeychainTokenStore(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<std::optional<QString>> KeychainTokenStore::readEntry(const QString& key)
{
    requireCredentialStore("read");
    auto job = ownedJob<QKeychain::ReadPasswordJob>(m_service);
    job->setKey(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    if (job->error() != QKeychain::NoError)
        throw std::runtime_error("credential store read failed: " + job->errorString().toStdString());
    co_return job->textData();
}

QCoro::Task<void> KeychainTokenStore::writeEntry(const QString& key, const QString& value)
{
    requireCredentialStore("write");
    auto job = ownedJob<QKeychain::WritePasswordJob>(m_service);
    job->setKey(key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError)
        throw std::runtime_error("credential store write failed: " + job->errorString().toStdString());
}

QCoro::Task<void> KeychainTokenStore::removeEntry(const QString& key)
{
    requireCredentialStore("delete");
    auto job = ownedJob<QKeychain::DeletePasswordJob>(m_service);
    job->setKey(key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound)
        throw std::runtime_error("credential store delete failed: " + job->errorString().toStdString());
}

QCoro::Task<std::optional<QString>> KeychainTokenStore::read(const QString& key)
{
    const auto head = co_await readEntry(key);
    if (!head || !head->startsWith(kPartsMarker))
        co_return head;
    bool ok = false;
    const int parts = head->mid(kPartsMarker.size()).toInt(&ok);
    if (!ok || parts <= 0)
        co_return std::nullopt;
    QString whole;
    for (int i = 1; i <= parts; ++i) {
        const auto part = co_await readEntry(key + u'.' + QString::number(i));
        if (!part)
            co_return std::nullopt;   // a half-written value counts as none
        whole += *part;
    }
    co_return whole;
}

QCoro::Task<void> KeychainTokenStore::write(const QString& key, const QString& value)
{
    // Parts of an earlier, longer value are removed first so a read never
    // mixes two values.
    co_await remove(key);
    if (value.toUtf8().size() <= kMaxEntryBytes) {
        co_await writeEntry(key, value);
        co_return;
    }
    // Parts of at most kMaxEntryBytes UTF-8 bytes, never splitting a
    // character (tokens are ASCII, but nothing here relies on it).
    QStringList chunks;
    QString chunk;
    qsizetype chunkBytes = 0;
    for (qsizetype i = 0; i < value.size();) {
        const qsizetype len = (value.at(i).isHighSurrogate() && i + 1 < value.size()) ? 2 : 1;
        const QString ch = value.mid(i, len);
        const qsizetype bytes = ch.toUtf8().size();
        if (chunkBytes + bytes > kMaxEntryBytes) {
            chunks << chunk;
            chunk.clear();
            chunkBytes = 0;
        }
        chunk += ch;
        chunkBytes += bytes;
        i += len;
    }
    chunks << chunk;
    const int parts = int(chunks.size());
    for (int i = 0; i < parts; ++i)
        co_await writeEntry(key + u'.' + QString::number(i + 1), chunks.at(i));
    co_await writeEntry(key, kPartsMarker + QString::number(parts));
}

QCoro::Task<void> KeychainTokenStore::remove(const QString& key)
{
    const auto head = co_await readEntry(key);
    if (head && head->startsWith(kPartsMarker)) {
        const int parts = head->mid(kPartsMarker.size()).toInt();
        for (int i = 1; i <= parts; ++i)
            co_await removeEntry(key + u'.' + QString::number(i));
    }
    if (head)
        co_await removeEntry(key);
}

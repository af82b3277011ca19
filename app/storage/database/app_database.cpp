#include "storage/database/app_database.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include "core/log.h"

AppDatabase::AppDatabase(QString path, QObject* parent) : QObject(parent), m_executor(std::move(path)) {}

AppDatabase::~AppDatabase()
{
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
    // The worker has run every statement asked for; their callers wait for
    // the answers it posted to this object, which would drop them as it goes
    // and leave the callers waiting for ever. They get them now; whatever
    // they ask next runs at once, here (post, resumeOnUiThread).
    if (QCoreApplication::instance() && QThread::currentThread() == thread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
}

void AppDatabase::post(std::function<void(DatabaseExecutor&)> job)
{
    bool runHere = false;
    {
        std::lock_guard lock(m_mutex);
        // Going away, the worker gone (a caller resumed by the destructor
        // asks again): the statement runs here and now, nothing is lost.
        runHere = m_stopping && !m_thread.joinable();
        if (!runHere) {
            // The worker starts with the first statement.
            if (!m_thread.joinable())
                m_thread = std::thread([this] { workerLoop(); });
            m_jobs.push_back(std::move(job));
        }
    }
    if (runHere) {
        job(m_executor);
        return;
    }
    m_wake.notify_one();
}

void AppDatabase::workerLoop()
{
    for (;;) {
        std::function<void(DatabaseExecutor&)> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_jobs.empty())
                return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        job(m_executor);
    }
}

QCoro::Task<void> AppDatabase::awaitJob(std::function<void(DatabaseExecutor&)> fn)
{
    WorkerCall<bool> call{this, [fn = std::move(fn)](DatabaseExecutor& ex) {
                              fn(ex);
                              return true;
                          }};
    co_await call;
}

void AppDatabase::reportChanges(DatabaseExecutor& ex)
{
    const QSet<QString> changed = ex.takeCommittedChanges();
    if (changed.isEmpty())
        return;
    QMetaObject::invokeMethod(this, [this, changed] { emit tablesUpdated(changed); }, Qt::QueuedConnection);
}

void AppDatabase::resumeOnUiThread(std::coroutine_handle<> h)
{
    bool goneWorker = false;
    {
        std::lock_guard lock(m_mutex);
        goneWorker = m_stopping && !m_thread.joinable();
    }
    // A statement run by post() during the destructor: its caller resumes
    // at once, since nothing would deliver a posted answer any more.
    if (goneWorker && QThread::currentThread() == thread()) {
        h.resume();
        return;
    }
    QMetaObject::invokeMethod(this, [h] { h.resume(); }, Qt::QueuedConnection);
}

QueryWatch::QueryWatch(AppDatabase* db, QSet<QString> tables, Fetch fetch, QObject* parent)
    : QObject(parent), m_db(db), m_tables(std::move(tables)), m_fetch(std::move(fetch))
{
    connect(db, &AppDatabase::tablesUpdated, this, &QueryWatch::tablesChanged);
    run();
}

void QueryWatch::tablesChanged(const QSet<QString>& tables)
{
    if (!m_tables.intersects(tables))
        return;
    if (m_running)
        m_dirty = true;
    else
        run();
}

void QueryWatch::run()
{
    if (!m_db)
        return;
    m_running = true;
    m_dirty = false;
    // Whether the watch is still there when its result arrives (and after
    // the result was handed over, which may delete it). The worker only
    // carries it along.
    auto guard = std::make_shared<TaskGuard>(m_tasks.start(SessionBound::Any));
    QueryWatch* watch = this;
    AppDatabase* db = m_db;
    db->post([guard, watch, db, fetch = m_fetch](DatabaseExecutor& ex) {
        std::function<void()> deliver;
        QString error;
        try {
            ex.ensureOpen();
            deliver = fetch(ex);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        // Delivered through the database object, which outlives the worker;
        // the watch may be gone by then.
        QMetaObject::invokeMethod(db, [guard, watch, deliver = std::move(deliver), error] {
            if (!*guard)
                return;
            watch->m_running = false;
            if (deliver) {
                ++watch->m_results;
                deliver();
                if (!*guard)
                    return;
                emit watch->updated();
            } else {
                debugLog(QStringLiteral("Watched query failed: ") + error);
                emit watch->failed(error);
            }
            if (*guard && watch->m_dirty)
                watch->run();
        }, Qt::QueuedConnection);
    });
}

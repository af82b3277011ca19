#pragma once
// AppDatabase: the one local SQLite database. Constructing it touches no
// file; the first statement opens "vendrova.db" on the worker thread and
// brings its schema to version 15. Every operation is awaited from the UI
// thread and runs on the worker, one at a time, in the order they arrive.

#include <QObject>
#include <QPointer>
#include <QSet>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <qcoro/qcorotask.h>

#include "storage/task_guard.h"

#include "storage/database/database_executor.h"

class AppDatabase;

// A watched select: runs when made and again after every committed write to
// a table it reads, and hands each result to its callback on the UI thread.
// Deleting it stops the watch.
class QueryWatch : public QObject {
    Q_OBJECT
public:
    using Fetch = std::function<std::function<void()>(DatabaseExecutor&)>;
    QueryWatch(AppDatabase* db, QSet<QString> tables, Fetch fetch, QObject* parent = nullptr);
    const QSet<QString>& tables() const { return m_tables; }
    int resultCount() const { return m_results; }

signals:
    // After a new result was delivered.
    void updated();
    // The select failed (for example a row that cannot be read).
    void failed(const QString& error);

private:
    void tablesChanged(const QSet<QString>& tables);
    void run();

    QPointer<AppDatabase> m_db;
    QSet<QString> m_tables;
    Fetch m_fetch;
    bool m_running = false;
    bool m_dirty = false;
    int m_results = 0;
    TaskScope m_tasks;
};

// Holds the 15 table handles (each made on first use) and their list in
// registration order.
class AppDatabaseTables {
public:
#define VDB_HANDLES(X)                                          \
    X(ListingsTable, listings)                                  \
    X(CategoriesTable, categories)                              \
    X(SubcategoriesTable, subcategories)                        \
    X(InventoryLedgerTable, inventoryLedger)                    \
    X(LocationsTable, locations)                                \
    X(StaffTable, staff)                                        \
    X(SuppliersTable, suppliers)                                \
    X(SyncQueueTable, syncQueue)                                \
    X(GlobalCategoriesTable, globalCategories)                  \
    X(GlobalSubcategoriesTable, globalSubcategories)            \
    X(BusinessCustomersTable, businessCustomers)                \
    X(OrdersTable, orders)                                      \
    X(SubOrdersTable, subOrders)                                \
    X(OrderItemsTable, orderItems)                              \
    X(BusinessSettingsTable, businessSettings)
#define VDB_HANDLE_GETTER(Class, handle)                                        \
    const Class& handle() const                                                 \
    {                                                                           \
        std::call_once(m_once_##handle, [this] { m_##handle = std::make_unique<Class>(); }); \
        return *m_##handle;                                                     \
    }
    VDB_HANDLES(VDB_HANDLE_GETTER)
    const std::vector<const TableBase*>& allTables() const { return DatabaseExecutor::tables(); }

private:
#define VDB_HANDLE_SLOT(Class, handle)              \
    mutable std::once_flag m_once_##handle;         \
    mutable std::unique_ptr<Class> m_##handle;
    VDB_HANDLES(VDB_HANDLE_SLOT)
};

class AppDatabase : public QObject, public AppDatabaseTables {
    Q_OBJECT
public:
    // `path` overrides the file (tests); empty means "vendrova.db" in the
    // user's documents folder.
    explicit AppDatabase(QString path = {}, QObject* parent = nullptr);
    ~AppDatabase() override;
    static constexpr int schemaVersion = DatabaseExecutor::schemaVersion;

    // Runs fn(executor) on the worker and returns its result to the awaiting
    // coroutine on the UI thread; an exception of fn is rethrown there. The
    // job is posted before this returns.
    template <class Fn> auto run(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn, DatabaseExecutor&>>
    {
        using R = std::invoke_result_t<Fn, DatabaseExecutor&>;
        // Not a coroutine itself: the coroutine that waits holds the job as a
        // std::function, never as the caller's lambda type.
        if constexpr (std::is_void_v<R>)
            return awaitJob(std::function<void(DatabaseExecutor&)>(std::move(fn)));
        else
            return awaitJob<R>(std::function<R(DatabaseExecutor&)>(std::move(fn)));
    }

    // A transaction: every statement fn runs on the executor takes effect
    // together or, when fn throws, none; other statements wait until it ends.
    template <class Fn> auto transaction(Fn fn) -> QCoro::Task<std::invoke_result_t<Fn, DatabaseExecutor&>>
    {
        using R = std::invoke_result_t<Fn, DatabaseExecutor&>;
        return run([fn = std::move(fn)](DatabaseExecutor& ex) mutable -> R {
            if constexpr (std::is_void_v<R>) {
                ex.transaction([&] { fn(ex); });
            } else {
                std::optional<R> result;
                ex.transaction([&] { result.emplace(fn(ex)); });
                return std::move(*result);
            }
        });
    }
    // A batch of statements run together (one transaction).
    template <class Fn> QCoro::Task<void> batch(Fn fn)
    {
        return transaction([fn = std::move(fn)](DatabaseExecutor& ex) mutable { fn(ex); });
    }

    template <class T> QCoro::Task<QList<typename T::Row>> select(const T& table, Query q = {})
    {
        return run([table, q](DatabaseExecutor& ex) { return ex.select(table, q); });
    }
    template <class T> QCoro::Task<std::optional<typename T::Row>> selectSingle(const T& table, Query q = {})
    {
        return run([table, q](DatabaseExecutor& ex) { return ex.selectSingle(table, q); });
    }
    template <class T, class V>
    QCoro::Task<qint64> insert(const T& table, V value, InsertMode mode = InsertMode::Insert)
    {
        return run([table, value = std::move(value), mode](DatabaseExecutor& ex) { return ex.insert(table, value, mode); });
    }
    template <class T, class V> QCoro::Task<qint64> insertOnConflictUpdate(const T& table, V value)
    {
        return run([table, value = std::move(value)](DatabaseExecutor& ex) { return ex.insertOnConflictUpdate(table, value); });
    }
    template <class T> QCoro::Task<int> update(const T& table, std::optional<Expr> where, typename T::Partial value)
    {
        return run([table, where = std::move(where), value = std::move(value)](DatabaseExecutor& ex) {
            return ex.update(table, where, value);
        });
    }
    template <class T> QCoro::Task<bool> replace(const T& table, typename T::Row row)
    {
        return run([table, row = std::move(row)](DatabaseExecutor& ex) { return ex.replace(table, row); });
    }
    template <class T> QCoro::Task<int> deleteWhere(const T& table, std::optional<Expr> where)
    {
        return run([table, where = std::move(where)](DatabaseExecutor& ex) { return ex.deleteWhere(table, where); });
    }

    // A watched select of one table. The watch belongs to the caller.
    template <class T>
    std::unique_ptr<QueryWatch> watch(const T& table, Query q, std::function<void(const QList<typename T::Row>&)> onResult)
    {
        return watchCustom<QList<typename T::Row>>(
            {table.sqlName()}, [table, q](DatabaseExecutor& ex) { return ex.select(table, q); }, std::move(onResult));
    }
    // A watched select of any shape that reads `tables`.
    template <class R>
    std::unique_ptr<QueryWatch> watchCustom(QSet<QString> tables, std::function<R(DatabaseExecutor&)> fetch,
                                            std::function<void(const R&)> onResult)
    {
        auto deliver = std::make_shared<std::function<void(const R&)>>(std::move(onResult));
        return std::make_unique<QueryWatch>(this, std::move(tables),
                                            [fetch = std::move(fetch), deliver](DatabaseExecutor& ex) {
                                                auto result = std::make_shared<R>(fetch(ex));
                                                return std::function<void()>([deliver, result] { (*deliver)(*result); });
                                            });
    }

    // Queues a job for the worker (used by the awaitables and watches).
    void post(std::function<void(DatabaseExecutor&)> job);

signals:
    // Tables written by a committed statement or transaction.
    void tablesUpdated(const QSet<QString>& tables);

private:
    template <class R> struct WorkerCall {
        AppDatabase* db;
        std::function<R(DatabaseExecutor&)> fn;
        std::optional<R> result{};
        std::exception_ptr error{};
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<> h)
        {
            db->post([this, h](DatabaseExecutor& ex) {
                try {
                    ex.ensureOpen();
                    result.emplace(fn(ex));
                } catch (...) {
                    error = std::current_exception();
                }
                db->reportChanges(ex);
                db->resumeOnUiThread(h);
            });
        }
        R await_resume()
        {
            if (error)
                std::rethrow_exception(error);
            return std::move(*result);
        }
    };

    // The awaitables are named locals: GCC 12 destroys temporaries of a
    // co_await expression twice.
    template <class R> QCoro::Task<R> awaitJob(std::function<R(DatabaseExecutor&)> fn)
    {
        WorkerCall<R> call{this, std::move(fn)};
        co_return co_await call;
    }
    QCoro::Task<void> awaitJob(std::function<void(DatabaseExecutor&)> fn);

    void reportChanges(DatabaseExecutor& ex);
    void resumeOnUiThread(std::coroutine_handle<> h);
    void workerLoop();

    DatabaseExecutor m_executor;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void(DatabaseExecutor&)>> m_jobs;
    bool m_stopping = false;
    std::thread m_thread;
};

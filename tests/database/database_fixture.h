#pragma once
// Helpers of the database tests: a fresh file per test, awaiting a task from
// a test slot, and raw access to a file through SQLite itself.

#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTest>
#include <qcoro/qcorotask.h>
#include <sqlite3.h>

#include "storage/database/app_database.h"

// Runs a task to its end in a nested event loop; what it throws is rethrown
// here (QCoro's own waitFor never returns when the task throws).
namespace detail {
template <class T> QCoro::Task<void> drive(QCoro::Task<T> task, std::optional<T>* out, std::exception_ptr* error, bool* done, QEventLoop* loop)
{
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
inline QCoro::Task<void> driveVoid(QCoro::Task<void> task, std::exception_ptr* error, bool* done, QEventLoop* loop)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    loop->quit();
}
} // namespace detail

template <class T> T await(QCoro::Task<T>&& task)
{
    QEventLoop loop;
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::drive(std::move(task), &out, &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
    return std::move(*out);
}
inline void await(QCoro::Task<void>&& task)
{
    QEventLoop loop;
    std::exception_ptr error;
    bool done = false;
    auto driver = detail::driveVoid(std::move(task), &error, &done, &loop);
    if (!done)
        loop.exec();
    if (error)
        std::rethrow_exception(error);
}

// Runs a task and returns the text of what it threw (empty when it did not).
template <class T> QString awaitError(QCoro::Task<T>&& task)
{
    try {
        await(std::move(task));
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return {};
}

// A plain connection to a file, outside AppDatabase.
class RawFile {
public:
    explicit RawFile(const QString& path)
    {
        if (sqlite3_open(QFile::encodeName(path).constData(), &m_db) != SQLITE_OK)
            qFatal("cannot open %s", qPrintable(path));
    }
    ~RawFile() { sqlite3_close(m_db); }
    // Runs statements; returns the error text or an empty text.
    QString exec(const QString& sql)
    {
        char* err = nullptr;
        const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
        QString message = err ? QString::fromUtf8(err) : QString();
        sqlite3_free(err);
        return rc == SQLITE_OK ? QString() : (message.isEmpty() ? QStringLiteral("error") : message);
    }
    // All rows of a query, each value as text ("NULL" for null).
    QList<QStringList> rows(const QString& sql)
    {
        QList<QStringList> out;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.toUtf8().constData(), -1, &stmt, nullptr) != SQLITE_OK)
            return {{QStringLiteral("ERROR: ") + QString::fromUtf8(sqlite3_errmsg(m_db))}};
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                row << (sqlite3_column_type(stmt, c) == SQLITE_NULL
                            ? QStringLiteral("NULL")
                            : QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, c))));
            }
            out << row;
        }
        sqlite3_finalize(stmt);
        return out;
    }
    QString scalar(const QString& sql)
    {
        const auto r = rows(sql);
        return r.isEmpty() || r.first().isEmpty() ? QString() : r.first().first();
    }
    QStringList columns(const QString& table)
    {
        QStringList out;
        for (const QStringList& r : rows(QStringLiteral("SELECT name FROM pragma_table_info('%1') ORDER BY cid").arg(table)))
            out << r.first();
        return out;
    }
    QStringList tables()
    {
        QStringList out;
        for (const QStringList& r : rows(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' "
                                                        "AND name NOT LIKE 'sqlite_%' ORDER BY rowid")))
            out << r.first();
        return out;
    }

private:
    sqlite3* m_db = nullptr;
};

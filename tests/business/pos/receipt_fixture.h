/*
 * Helpers for the receipt tests that build one fixed sale and drive its async work. signIn sets up
 * the session once with an in-memory token store and then only changes the business name. item and
 * order share the order id "o1" and a fixed UTC time, so a receipt made from them reads the same
 * on every run. run waits on the event loop until a coroutine ends, and poppler runs an external
 * tool whose output is read back as text.
 */
#pragma once
// What the receipt tests share: a sale, the signed-in business, running a
// task to its end, and reading a PDF back with poppler's pdftotext.

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>
#include <exception>
#include <optional>
#include <qcoro/qcorotask.h>

#include "await_task.h"
#include "storage/database/tables.h"
#include "storage/session_manager.h"
#include "storage/token_store.h"

namespace receipt_fixture {

using namespace Qt::StringLiterals;

inline void signIn(const QString& businessName)
{
    // The token store and preferences are set up only on the first call; later calls in the same
    // process only write the name.
    if (!SessionManager::isLoaded()) {
        SessionManager::setTokenStore(std::make_shared<MemoryTokenStore>());
        awaitTask(SessionManager::initSharedPrefrence());
    }
    SessionManager::preferences()->setValue(u"businessName"_s, businessName);
}

inline LocalOrderItem item(const QString& name, qint64 unitPrice, qint64 quantity)
{
    LocalOrderItem i;
    // The id comes from the name's first 8 characters, so two items whose names begin alike get
    // the same id.
    i.id = u"item-"_s + name.left(8);
    i.orderId = u"o1"_s;
    i.subOrderId = u"so1"_s;
    i.listingId = u"l1"_s;
    i.businessId = u"b1"_s;
    i.name = name;
    i.price = unitPrice;
    i.quantity = quantity;
    i.createdAt = QDateTime(QDate(2026, 1, 2), QTime(10, 30), Qt::UTC);
    return i;
}

inline LocalOrder order(qint64 total, const QString& number = u"VN-20260102-ABC123"_s)
{
    LocalOrder o;
    o.id = u"o1"_s;
    o.orderNum = number;
    o.totalAmount = total;
    o.status = u"COMPLETED"_s;
    o.paymentMethod = u"CASH"_s;
    o.paymentStatus = u"PAID"_s;
    o.createdAt = QDateTime(QDate(2026, 1, 2), QTime(10, 30), Qt::UTC);
    return o;
}

// Runs a task to its end; rethrows its error.
template<typename T>
T run(QCoro::Task<T> task, int timeoutMs = 20000)
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    // The wrapper catches every error so it can be rethrown after the wait, and sets done last so
    // the wait ends only once value or error is stored.
    auto wrapper = [&]() -> QCoro::Task<void> {
        try {
            value = co_await std::move(task);
        } catch (...) {
            error = std::current_exception();
        }
        done = true;
    };
    // The wrapper's task is kept in a local for the whole wait.
    auto running = wrapper();
    if (!QTest::qWaitFor([&] { return done; }, timeoutMs))
        throw std::runtime_error("the task did not finish");
    if (error)
        std::rethrow_exception(error);
    return std::move(*value);
}
inline void run(QCoro::Task<void> task, int timeoutMs = 20000)
{
    // std::optional<void> cannot exist, so the void task is wrapped in one that yields a bool, and
    // the bool is dropped.
    auto wrapped = [](QCoro::Task<void> t) -> QCoro::Task<bool> {
        co_await std::move(t);
        co_return true;
    };
    run(wrapped(std::move(task)), timeoutMs);
}

// The output of a poppler tool on a PDF file, or nullopt when the tool is missing.
inline std::optional<QString> poppler(const QString& tool, const QStringList& args)
{
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(program, args);
    // A timeout or a nonzero exit gives an empty string rather than nullopt, so a failed run can
    // be told apart from a missing tool.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

inline QString writeTemp(const QTemporaryDir& dir, const QString& name, const QByteArray& bytes)
{
    const QString path = QDir(dir.path()).filePath(name);
    QFile f(path);
    // An empty path means the file could not be opened or not every byte was written.
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        return {};
    return path;
}

} // namespace receipt_fixture

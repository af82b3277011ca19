/*
 * Backs the suppliers page. One watched query keeps the business's suppliers, the search text
 * narrows them through RestockRules::supplierMatches, and both lists are offered as variant maps.
 * Dialogs call submitAdd, submitEdit or submitDelete with a request id. Each builds its write
 * coroutine, and finishWrite runs it detached while the id sits in m_running, so a repeated id is
 * ignored until writeFinished reports the result. The write coroutines go through written, which
 * shows the success toast only when writeLocally succeeds.
 */
#include "controllers/business/suppliers/suppliers_controller.h"

#include "controllers/guarded_action.h"
#include "controllers/business/suppliers/restock_rules.h"
#include "core/async.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "storage/database/local_queries.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {
// Null when blank after trimming, otherwise the text as typed.
std::optional<QString> optionalText(const QString& text)
{
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
}
} // namespace

SuppliersController::SuppliersController(QObject* parent) : SuppliersController(nullptr, parent) {}

SuppliersController::SuppliersController(AppDatabase* database, QObject* parent)
    : Controller(parent), m_database(database ? database : ServiceRegistry::instance().find<AppDatabase>())
{
}

SuppliersController::~SuppliersController() = default;

void SuppliersController::onInit()
{
    _bindStreams();
}

void SuppliersController::onClose()
{
    m_tasks.close();
    // The watch's callback captures this, so the watch is destroyed when the page closes.
    m_watch.reset();
}

LocalRepository* SuppliersController::repository()
{
    if (!m_repository)
        m_repository = std::make_unique<LocalRepository>(m_database.data());
    return m_repository.get();
}

void SuppliersController::_bindStreams()
{
    if (!m_database)
        return;
    AppDatabase* db = m_database.data();
    const QString businessId = SessionManager::getBusinessId();
    // Loading turns on before the watch starts and off on the first delivery or on a failure. Each
    // change is signalled once.
    if (!m_loading) {
        m_loading = true;
        emit isLoadingChanged();
    }
    // The old watch is dropped first, so rebinding never leaves two callbacks writing m_suppliers.
    m_watch.reset();
    m_watch = db->watch(db->suppliers(), LocalQueries::activeSuppliers(db->suppliers(), businessId),
                        std::function<void(const QList<LocalSupplier>&)>(
                            [this](const QList<LocalSupplier>& rows) { setSuppliers(rows); }));
    connect(m_watch.get(), &QueryWatch::failed, this, [this](const QString& error) {
        debugLog(u"Error watching suppliers: "_s + error);
        if (m_loading) {
            m_loading = false;
            emit isLoadingChanged();
        }
    });
}

void SuppliersController::setSuppliers(QList<LocalSupplier> rows)
{
    // The full list and the filtered list both change with the rows, hence both signals.
    m_suppliers = std::move(rows);
    emit suppliersChanged();
    emit filteredSuppliersChanged();
    if (m_loading) {
        m_loading = false;
        emit isLoadingChanged();
    }
}

void SuppliersController::setSearchText(const QString& text)
{
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    emit filteredSuppliersChanged();
}

QList<LocalSupplier> SuppliersController::filteredSuppliers() const
{
    QList<LocalSupplier> out;
    // Recomputed on every call, with no cache, so it always reflects the current rows and search
    // text.
    for (const LocalSupplier& s : m_suppliers)
        if (RestockRules::supplierMatches(s, m_searchText))
            out << s;
    return out;
}

QVariantMap SuppliersController::toMap(const LocalSupplier& s)
{
    return {{u"id"_s, s.id},
            {u"name"_s, s.name},
            {u"phone"_s, s.phone.value_or(QString())},
            {u"email"_s, s.email.value_or(QString())},
            {u"address"_s, s.address.value_or(QString())}};
}

QVariantList SuppliersController::suppliersVariant() const
{
    QVariantList out;
    for (const LocalSupplier& s : m_suppliers)
        out << toMap(s);
    return out;
}

QVariantList SuppliersController::filteredSuppliersVariant() const
{
    QVariantList out;
    for (const LocalSupplier& s : filteredSuppliers())
        out << toMap(s);
    return out;
}

// ---------------------------------------------------------------- writes

namespace {

// The co_return makes this a coroutine, so the throw is stored in the task and surfaces only when
// it is awaited. A refusal therefore follows the same failure path as a failed database write.
QCoro::Task<void> refused(QString reason)
{
    throw std::runtime_error(reason.toStdString());
    co_return;
}

SuppliersCompanion supplierValues(const QString& name, const QString& phone, const QString& email,
                                  const QString& address)
{
    SuppliersCompanion c;
    // Stored as typed; the queued copy is trimmed by the repository.
    c.name = name;
    c.phone = optionalText(phone);
    c.email = optionalText(email);
    c.address = optionalText(address);
    return c;
}
} // namespace

QCoro::Task<bool> SuppliersController::written(TaskGuard guard, QCoro::Task<void> write, QString failure,
                                               MessageKind kind, QString title, QString message)
{
    // A failed write is shown under "Error" with the action's text; the
    // database's own words go to the log.
    auto writing = writeLocally(guard, std::move(write), std::move(failure),
                                [](bool, const QString& text) { ToastHelper::showError(text); });
    // False means the write failed or was dropped, and no success toast follows.
    if (!co_await std::move(writing))
        co_return false;
    // The list follows the table by itself (a watched query).
    ToastHelper::show(kind, title, message);
    co_return true;
}

QCoro::Task<bool> SuppliersController::addSupplier(QString name, QString phone, QString email, QString address)
{
    if (name.trimmed().isEmpty()) {
        ToastHelper::showError(u"Supplier name is required"_s);
        co_return false;
    }
    // The business id comes from the guard's session at this moment, not from the id the watch was
    // bound with.
    TaskGuard guard = m_tasks.start();
    const QString businessId = guard.session().businessId;
    SuppliersCompanion c = supplierValues(name, phone, email, address);
    c.businessId = businessId;
    // A missing business or database becomes a refused task instead of an early return, so its
    // message goes through written like any write failure.
    auto write = businessId.isEmpty() ? refused(u"No business is selected."_s)
                 : !m_database          ? refused(u"The local database is not available."_s)
                                        : valueIgnored(repository()->createSupplier(std::move(c)));
    auto done = written(std::move(guard), std::move(write), u"Failed to add supplier"_s, MessageKind::Success,
                        u"Success"_s, u"Supplier added successfully"_s);
    co_return co_await std::move(done);
}

QCoro::Task<bool> SuppliersController::editSupplier(QString id, QString name, QString phone, QString email,
                                                    QString address)
{
    if (name.trimmed().isEmpty()) {
        ToastHelper::showError(u"Supplier name is required"_s);
        co_return false;
    }
    TaskGuard guard = m_tasks.start();
    // Unlike addSupplier, no business check is made here; the id is passed to the repository as
    // given.
    auto write = !m_database ? refused(u"The local database is not available."_s)
                             : repository()->updateSupplier(id, supplierValues(name, phone, email, address));
    auto done = written(std::move(guard), std::move(write), u"Failed to update supplier"_s, MessageKind::Success,
                        u"Success"_s, u"Supplier updated successfully"_s);
    co_return co_await std::move(done);
}

QCoro::Task<bool> SuppliersController::deleteSupplier(QString id)
{
    TaskGuard guard = m_tasks.start();
    // Returns the task without awaiting it, moving the guard and the write into written. A
    // successful delete is announced with MessageKind::Error under "Deleted".
    auto write = !m_database ? refused(u"The local database is not available."_s) : repository()->deleteSupplier(id);
    return written(std::move(guard), std::move(write), u"Failed to delete supplier"_s, MessageKind::Error, u"Deleted"_s,
                   u"Supplier has been deleted"_s);
}

void SuppliersController::finishWrite(QCoro::Task<bool> task, QString requestId)
{
    // The id is marked running before the task starts, so a second submit with the same id returns
    // early.
    m_running.insert(requestId);
    startDetached(
        [](QCoro::Task<bool> t, SuppliersController* self, TaskGuard guard, QString requestId) -> QCoro::Task<void> {
            bool ok = false;
            try {
                ok = co_await std::move(t);
            } catch (...) {
                // On an exception, the id is freed only while the owner exists, and the exception
                // is rethrown to startDetached.
                if (guard.ownerAlive())
                    self->m_running.remove(requestId);
                throw;
            }
            // Once the controller is gone, self would dangle, so nothing on it is touched.
            if (!guard.ownerAlive())
                co_return;
            self->m_running.remove(requestId);
            // The dialog that asked hears of it (a write dropped after the
            // session ended answers false, and said nothing).
            emit self->writeFinished(requestId, ok);
        }(std::move(task), this, m_tasks.start(), requestId),
        u"SuppliersController"_s);
}

void SuppliersController::submitAdd(const QString& requestId, const QString& name, const QString& phone,
                                    const QString& email, const QString& address)
{
    // A request id still running is ignored, so a repeated click does not start a second write.
    if (m_running.contains(requestId))
        return;
    finishWrite(addSupplier(name, phone, email, address), requestId);
}

void SuppliersController::submitEdit(const QString& requestId, const QString& id, const QString& name,
                                     const QString& phone, const QString& email, const QString& address)
{
    if (m_running.contains(requestId))
        return;
    finishWrite(editSupplier(id, name, phone, email, address), requestId);
}

void SuppliersController::submitDelete(const QString& requestId, const QString& id)
{
    if (m_running.contains(requestId))
        return;
    finishWrite(deleteSupplier(id), requestId);
}

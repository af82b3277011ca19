/*
 * Controls the suppliers page: a database watch on the current business's active suppliers feeds
 * setSuppliers, and the search text filters that list for display. A write runs submitX →
 * finishWrite → add/edit/deleteSupplier → runWrite → repository. m_running refuses a second submit
 * of the same request id while the first is still running, and TaskGuards from m_tasks decide
 * whether an outcome is still shown and announced. onClose closes m_tasks and drops the watch.
 */
#include "controllers/suppliers/suppliers_controller.h"

#include "controllers/suppliers/restock_rules.h"
#include "controllers/suppliers/supplier_messages.h"
#include "core/async.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "storage/database/local_queries.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

// Every task is made in a statement of its own and then awaited: GCC 12
// destroys the temporaries of a co_await expression twice.

namespace {
// Null when blank after trimming, otherwise the text as typed.
std::optional<QString> optionalText(const QString& text)
{
    // Non-blank text is kept untrimmed: "  " gives nullopt, while " a " stays " a ".
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
}
} // namespace

// Passing a null database makes the other constructor look one up in the ServiceRegistry.
SuppliersController::SuppliersController(QObject* parent) : SuppliersController(nullptr, parent) {}

// m_database can still be null; the watch setup and runWrite both check it.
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
    m_watch.reset();
}

LocalRepository* SuppliersController::repository()
{
    // The repository is created on the first write and kept, over the same database as the watch.
    if (!m_repository)
        m_repository = std::make_unique<LocalRepository>(m_database.data());
    return m_repository.get();
}

void SuppliersController::_bindStreams()
{
    // Without a database nothing is watched and isLoading stays false.
    if (!m_database)
        return;
    AppDatabase* db = m_database.data();
    // The watch is bound to the business current at bind time.
    const QString businessId = SessionManager::getBusinessId();
    // isLoading stays true until the first rows arrive or the watch fails.
    if (!m_loading) {
        m_loading = true;
        emit isLoadingChanged();
    }
    // The previous watch is dropped before the new one is created.
    m_watch.reset();
    m_watch = db->watch(db->suppliers(), LocalQueries::activeSuppliers(db->suppliers(), businessId),
                        std::function<void(const QList<LocalSupplier>&)>(
                            [this](const QList<LocalSupplier>& rows) { setSuppliers(rows); }));
    // A failure only clears the loading flag; the last delivered list is kept.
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
    // Each delivery replaces the whole list, and the filtered view changes with it.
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
    // Setting the same text again emits nothing.
    if (text == m_searchText)
        return;
    m_searchText = text;
    emit searchTextChanged();
    emit filteredSuppliersChanged();
}

QList<LocalSupplier> SuppliersController::filteredSuppliers() const
{
    QList<LocalSupplier> out;
    // The filter runs again on every call; nothing is cached.
    for (const LocalSupplier& s : m_suppliers)
        if (RestockRules::supplierMatches(s, m_searchText))
            out << s;
    return out;
}

QVariantMap SuppliersController::toMap(const LocalSupplier& s)
{
    // Missing optional fields become empty strings for the page.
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

QCoro::Task<bool> SuppliersController::runWrite(std::function<QCoro::Task<void>(QString businessId)> write,
                                               QString failure, void (*told)(const QString&, const QString&),
                                               QString title, QString message)
{
    TaskGuard guard = m_tasks.start();
    try {
        if (!m_database)
            throw std::runtime_error("The local database is not available.");
        // The write receives the business id recorded in the guard's session.
        auto task = write(guard.session().businessId);
        co_await std::move(task);
    } catch (const std::exception& e) {
        const QString shown = failure + u": "_s + QString::fromUtf8(e.what());
        debugLog(shown);
        // A failure is always logged and returns false, but the error dialog shows only while the
        // guard still holds.
        if (guard)
            SupplierMessages::error(u"Error"_s, shown);
        co_return false;
    }
    // A write that finished after the guard lapsed returns false and shows nothing.
    if (!guard)
        co_return false;
    // told is SupplierMessages::success for add and edit, and SupplierMessages::error for delete.
    told(title, message);
    co_return true;
}

QCoro::Task<bool> SuppliersController::addSupplier(QString name, QString phone, QString email, QString address)
{
    // A blank name is refused before any write is started.
    if (name.trimmed().isEmpty()) {
        SupplierMessages::error(u"Error"_s, u"Supplier name is required"_s);
        co_return false;
    }
    const auto write = [this, name, phone, email, address](QString businessId) -> QCoro::Task<void> {
        // Only add needs the business id; edit and delete ignore it.
        if (businessId.isEmpty())
            throw std::runtime_error("No business is selected.");
        SuppliersCompanion c;
        c.businessId = businessId;
        // Stored as typed; the queued copy is trimmed by the repository.
        c.name = name;
        c.phone = optionalText(phone);
        c.email = optionalText(email);
        c.address = optionalText(address);
        auto stored = repository()->createSupplier(c);
        co_await std::move(stored);
    };
    auto task = runWrite(write, u"Failed to add supplier"_s, SupplierMessages::success, u"Success"_s,
                         u"Supplier added successfully"_s);
    co_return co_await std::move(task);
}

QCoro::Task<bool> SuppliersController::editSupplier(QString id, QString name, QString phone, QString email,
                                                    QString address)
{
    if (name.trimmed().isEmpty()) {
        SupplierMessages::error(u"Error"_s, u"Supplier name is required"_s);
        co_return false;
    }
    const auto write = [this, id, name, phone, email, address](QString) -> QCoro::Task<void> {
        SuppliersCompanion c;
        c.name = name;
        c.phone = optionalText(phone);
        c.email = optionalText(email);
        c.address = optionalText(address);
        auto stored = repository()->updateSupplier(id, c);
        co_await std::move(stored);
    };
    auto task = runWrite(write, u"Failed to update supplier"_s, SupplierMessages::success, u"Success"_s,
                         u"Supplier updated successfully"_s);
    co_return co_await std::move(task);
}

QCoro::Task<bool> SuppliersController::deleteSupplier(QString id)
{
    const auto write = [this, id](QString) -> QCoro::Task<void> {
        auto stored = repository()->deleteSupplier(id);
        co_await std::move(stored);
    };
    auto task = runWrite(write, u"Failed to delete supplier"_s, SupplierMessages::error, u"Deleted"_s,
                         u"Supplier has been deleted"_s);
    co_return co_await std::move(task);
}

void SuppliersController::finishWrite(QCoro::Task<bool> task, QString requestId)
{
    // The id is marked as running before the task starts, so a repeated submit returns early.
    m_running.insert(requestId);
    startDetached(
        [](QCoro::Task<bool> t, SuppliersController* self, TaskGuard guard, QString requestId) -> QCoro::Task<void> {
            bool ok = false;
            try {
                ok = co_await std::move(t);
            } catch (...) {
                // On an exception the id is freed if the controller still lives, and the exception
                // is rethrown to startDetached.
                if (guard.ownerAlive())
                    self->m_running.remove(requestId);
                throw;
            }
            // Once the owner is gone, self is not touched at all.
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
    // A request id that is already running is ignored, which stops a double press from writing
    // twice.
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

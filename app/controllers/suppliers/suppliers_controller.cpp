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
    if (!m_loading) {
        m_loading = true;
        emit isLoadingChanged();
    }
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

QCoro::Task<bool> SuppliersController::addSupplier(QString name, QString phone, QString email, QString address)
{
    if (name.trimmed().isEmpty()) {
        SupplierMessages::error(u"Error"_s, u"Supplier name is required"_s);
        co_return false;
    }
    TaskGuard guard = m_tasks.start();
    try {
        if (!m_database)
            throw std::runtime_error("The local database is not available.");
        if (guard.session().businessId.isEmpty())
            throw std::runtime_error("No business is selected.");
        SuppliersCompanion c;
        c.businessId = guard.session().businessId;
        // Stored as typed; the queued copy is trimmed by the repository.
        c.name = name;
        c.phone = optionalText(phone);
        c.email = optionalText(email);
        c.address = optionalText(address);
        auto write = repository()->createSupplier(c);
        co_await std::move(write);
    } catch (const std::exception& e) {
        const QString message = u"Failed to add supplier: "_s + QString::fromUtf8(e.what());
        debugLog(message);
        if (guard)
            SupplierMessages::error(u"Error"_s, message);
        co_return false;
    }
    if (!guard)
        co_return false;
    SupplierMessages::success(u"Success"_s, u"Supplier added successfully"_s);
    co_return true;
}

QCoro::Task<bool> SuppliersController::editSupplier(QString id, QString name, QString phone, QString email,
                                                    QString address)
{
    if (name.trimmed().isEmpty()) {
        SupplierMessages::error(u"Error"_s, u"Supplier name is required"_s);
        co_return false;
    }
    TaskGuard guard = m_tasks.start();
    try {
        if (!m_database)
            throw std::runtime_error("The local database is not available.");
        SuppliersCompanion c;
        c.name = name;
        c.phone = optionalText(phone);
        c.email = optionalText(email);
        c.address = optionalText(address);
        auto write = repository()->updateSupplier(id, c);
        co_await std::move(write);
    } catch (const std::exception& e) {
        const QString message = u"Failed to update supplier: "_s + QString::fromUtf8(e.what());
        debugLog(message);
        if (guard)
            SupplierMessages::error(u"Error"_s, message);
        co_return false;
    }
    if (!guard)
        co_return false;
    SupplierMessages::success(u"Success"_s, u"Supplier updated successfully"_s);
    co_return true;
}

QCoro::Task<bool> SuppliersController::deleteSupplier(QString id)
{
    TaskGuard guard = m_tasks.start();
    try {
        if (!m_database)
            throw std::runtime_error("The local database is not available.");
        auto write = repository()->deleteSupplier(id);
        co_await std::move(write);
    } catch (const std::exception& e) {
        const QString message = u"Failed to delete supplier: "_s + QString::fromUtf8(e.what());
        debugLog(message);
        if (guard)
            SupplierMessages::error(u"Error"_s, message);
        co_return false;
    }
    if (!guard)
        co_return false;
    SupplierMessages::error(u"Deleted"_s, u"Supplier has been deleted"_s);
    co_return true;
}

void SuppliersController::finishWrite(QCoro::Task<bool> task, QString requestId)
{
    m_running.insert(requestId);
    startDetached(
        [](QCoro::Task<bool> t, SuppliersController* self, TaskGuard guard, QString requestId) -> QCoro::Task<void> {
            bool ok = false;
            try {
                ok = co_await std::move(t);
            } catch (...) {
                if (guard.ownerAlive())
                    self->m_running.remove(requestId);
                throw;
            }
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

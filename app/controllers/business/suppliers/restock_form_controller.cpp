/*
 * Drives the restock form. Three watched queries keep the business's suppliers, listings and
 * locations in memory, and each delivery rebuilds the matching picker model. The selection setters
 * and the three text fields hold the user's input. Confirm Restock runs confirm, which checks that
 * the required fields are filled and awaits submitRestock. submitRestock validates the quantity,
 * listing and unit cost through RestockRules, looks up the recording staff member, and writes one
 * ledger entry together with its stock change through the repository. The business id captured
 * when the streams are bound must still match the session at submit time.
 */
#include "controllers/business/suppliers/restock_form_controller.h"

#include "controllers/business/common/business_currency.h"
#include "controllers/guarded_action.h"
#include "controllers/business/suppliers/restock_rules.h"
#include "core/async.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "storage/database/local_queries.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

// Delegates with a null database, which makes the other constructor take the one from the service
// registry.
RestockFormController::RestockFormController(QObject* parent) : RestockFormController(nullptr, parent) {}

// m_database is a QPointer, so if the database object is destroyed, the later checks on m_database
// see null instead of a dangling pointer.
RestockFormController::RestockFormController(AppDatabase* database, QObject* parent)
    : Controller(parent),
      m_database(database ? database : ServiceRegistry::instance().find<AppDatabase>()),
      m_quantity(new TextFieldController(this)),
      m_unitCost(new TextFieldController(this)),
      m_notes(new TextFieldController(this)),
      m_supplierItems(new EntryListModel(this)),
      m_listingItems(new EntryListModel(this)),
      m_locationItems(new EntryListModel(this))
{
    // The item subtitles show the cost in the business currency once known.
    connect(BusinessCurrency::instance(), &BusinessCurrency::codeChanged, this, [this] {
        // Only the listing subtitles carry a formatted cost, so only that picker is rebuilt when
        // the currency code changes.
        fillListingItems();
    });
}

RestockFormController::~RestockFormController() = default;

void RestockFormController::onInit()
{
    _bindStreams();
}

void RestockFormController::onClose()
{
    // Closes the task scope that every submit's guard comes from. The watch callbacks capture
    // this, so the watches are destroyed here as well.
    m_tasks.close();
    m_suppliersWatch.reset();
    m_listingsWatch.reset();
    m_locationsWatch.reset();
}

LocalRepository* RestockFormController::repository()
{
    // Created lazily on the first write, over whatever m_database holds then. submitRestock checks
    // m_database before reaching this.
    if (!m_repository)
        m_repository = std::make_unique<LocalRepository>(m_database.data());
    return m_repository.get();
}

void RestockFormController::_bindStreams()
{
    if (!m_database)
        return;
    AppDatabase* db = m_database.data();
    // Kept so submitRestock can refuse to write if the session has switched business since these
    // lists were read.
    m_businessId = SessionManager::getBusinessId();
    const QString businessId = m_businessId;
    // Each callback replaces the whole list, rebuilds its picker, and only then marks the list
    // loaded and signals. loaded() becomes true only after all three have delivered at least once.
    m_suppliersWatch = db->watch(db->suppliers(), LocalQueries::activeSuppliers(db->suppliers(), businessId),
                                 std::function<void(const QList<LocalSupplier>&)>([this](const QList<LocalSupplier>& rows) {
                                     m_suppliers = rows;
                                     fillSupplierItems();
                                     m_suppliersLoaded = true;
                                     emit suppliersChanged();
                                 }));
    m_listingsWatch = db->watch(db->listings(), LocalQueries::activeListingsByName(db->listings(), businessId),
                                std::function<void(const QList<LocalListing>&)>([this](const QList<LocalListing>& rows) {
                                    m_listings = rows;
                                    fillListingItems();
                                    m_listingsLoaded = true;
                                    emit listingsChanged();
                                }));
    m_locationsWatch = db->watch(
        db->locations(), LocalQueries::activeLocations(db->locations(), businessId, true),
        std::function<void(const QList<LocalLocation>&)>([this](const QList<LocalLocation>& rows) {
            m_locations = rows;
            fillLocationItems();
            m_locationsLoaded = true;
            emit locationsChanged();
            // The first branch by name, once, when none is chosen yet.
            if (m_locationId.isEmpty() && !m_locations.isEmpty())
                setLocationId(m_locations.first().id);
        }));
    // A failed query is only logged. Its list keeps its last rows, and its loaded flag is left as
    // it was.
    for (QueryWatch* watch : {m_suppliersWatch.get(), m_listingsWatch.get(), m_locationsWatch.get()})
        connect(watch, &QueryWatch::failed, this,
                [](const QString& error) { debugLog(u"Restock form: a list could not be read: "_s + error); });
}

void RestockFormController::setSupplierId(const QString& id)
{
    // Equal ids return early, so selectionChanged, which all three selections share, is not raised
    // for no change.
    if (id == m_supplierId)
        return;
    m_supplierId = id;
    emit selectionChanged();
}

void RestockFormController::setLocationId(const QString& id)
{
    if (id == m_locationId)
        return;
    m_locationId = id;
    emit selectionChanged();
}

void RestockFormController::fillSupplierItems()
{
    QVariantList out;
    for (const LocalSupplier& s : m_suppliers)
        out << QVariantMap{{u"id"_s, s.id}, {u"name"_s, s.name}, {u"subtitle"_s, RestockRules::supplierSubtitle(s)}};
    m_supplierItems->setEntries(out);
}

void RestockFormController::fillListingItems()
{
    // Read once per rebuild. While it is empty, listingSubtitle leaves the cost out, and the
    // codeChanged connection rebuilds the picker once a code is known.
    const QString currency = BusinessCurrency::current();
    QVariantList out;
    for (const LocalListing& l : m_listings)
        out << QVariantMap{{u"id"_s, l.id},
                           {u"name"_s, RestockRules::listingName(l)},
                           {u"subtitle"_s, RestockRules::listingSubtitle(l, currency)}};
    m_listingItems->setEntries(out);
}

void RestockFormController::fillLocationItems()
{
    QVariantList out;
    for (const LocalLocation& l : m_locations)
        out << QVariantMap{{u"id"_s, l.id}, {u"name"_s, l.name}, {u"subtitle"_s, l.address.value_or(QString()).trimmed()}};
    m_locationItems->setEntries(out);
}

void RestockFormController::chooseListing(const QString& id)
{
    // An empty id is ignored and the current listing is kept.
    if (id.isEmpty())
        return;
    if (id != m_listingId) {
        m_listingId = id;
        emit selectionChanged();
    }
    // The pre-fill runs even when the same listing is chosen again, as long as the unit cost field
    // is still empty.
    for (const LocalListing& l : m_listings) {
        if (l.id != id)
            continue;
        // A unit cost already typed is never replaced.
        if (l.costPrice && m_unitCost->text().isEmpty())
            m_unitCost->setText(RestockRules::costPrefill(*l.costPrice));
        break;
    }
}

void RestockFormController::confirmRestock()
{
    // Returns early while a submit is writing. confirm checks again, because it can also be
    // awaited directly.
    if (m_submitting)
        return;
    startDetached(confirm(), u"RestockFormController"_s);
}

QCoro::Task<bool> RestockFormController::confirm()
{
    if (m_submitting)
        co_return false;
    // Only presence is checked here. The quantity's value and whether the listing is still among
    // the rows are checked in submitRestock.
    if (m_listingId.isEmpty() || m_quantity->text().isEmpty()) {
        ToastHelper::showError(u"Please fill in all required fields."_s);
        co_return false;
    }
    // This guard outlives the awaited submit. If it reads false afterwards, neither the success
    // toast nor restockRecorded is sent.
    TaskGuard guard = m_tasks.start();
    auto submit = submitRestock();
    const bool ok = co_await std::move(submit);
    if (!ok || !guard)
        co_return false;
    ToastHelper::show(MessageKind::Success, u"Restock Successful"_s, u"Inventory has been updated."_s);
    // The page closes on it: nothing of this object is used afterwards.
    emit restockRecorded();
    co_return true;
}

QCoro::Task<bool> RestockFormController::submitRestock()
{
    if (m_submitting)
        co_return false;
    // Only plain digits above zero pass, so "0", "-3" and "2.5" stop here with the quantity
    // message.
    const std::optional<qint64> quantity = RestockRules::quantity(m_quantity->text());
    if (!quantity) {
        ToastHelper::showError(u"Quantity must be greater than zero."_s);
        co_return false;
    }
    std::optional<LocalListing> listing;
    // The listing is looked up in the current watched rows, so a listing no longer among them is
    // refused even if it was chosen earlier.
    for (const LocalListing& l : m_listings)
        if (l.id == m_listingId)
            listing = l;
    if (!listing) {
        ToastHelper::showError(u"Please select an item to restock."_s);
        co_return false;
    }
    // A typed cost wins, and an empty field falls back to the listing's stored cost. When minor is
    // empty, error holds the message to show.
    const RestockRules::UnitCost cost = RestockRules::unitCost(m_unitCost->text(), listing->costPrice);
    if (!cost.minor) {
        ToastHelper::showError(cost.error);
        co_return false;
    }

    // The lists belong to the business they were read for.
    const QString businessId = SessionManager::getBusinessId();
    // A business id that differs from the one captured in _bindStreams means the lists belong to
    // another business. The null check also covers a database destroyed since binding.
    if (businessId.isEmpty() || businessId != m_businessId || !m_database) {
        ToastHelper::showError(u"This business is no longer open."_s);
        co_return false;
    }
    // Started with m_submitting, the flag the early returns here and in confirmRestock test. If
    // the guard cannot start, nothing is written.
    TaskGuard guard = m_tasks.start(m_submitting);
    if (!guard)
        co_return false;
    AppDatabase* db = m_database.data();
    // The staff member who records the restock.
    const QString userId = guard.session().userId;
    std::optional<LocalStaff> staff;
    try {
        // Without a user id no staff row is read, and the entry's staffId stays empty.
        if (!userId.isEmpty()) {
            auto read = db->selectSingle(db->staff(), LocalQueries::activeStaffOfUser(db->staff(), businessId, userId));
            staff = co_await std::move(read);
        }
    } catch (const std::exception& e) {
        debugLog(u"Failed to record the restock: the staff member could not be read: "_s + QString::fromUtf8(e.what()));
        // The error toast appears only while the guard still holds, so a closed page shows
        // nothing.
        if (guard)
            ToastHelper::showError(u"Failed to record the restock"_s);
        co_return false;
    }
    // Closed, signed out or switched meanwhile: nothing is written.
    if (!guard)
        co_return false;

    InventoryLedgerCompanion entry;
    entry.businessId = businessId;
    entry.listingId = listing->id;
    // An empty supplier choice is stored as no supplier. Staff, notes and location below follow
    // the same empty-to-nullopt rule.
    entry.supplierId = m_supplierId.isEmpty() ? std::nullopt : std::optional<QString>(m_supplierId);
    entry.staffId = staff ? std::optional<QString>(staff->id) : std::nullopt;
    entry.quantityDelta = *quantity;
    // The minor-unit integer is stored as a double, so 1250 becomes 1250.0.
    entry.unitCostPrice = std::optional<double>(double(*cost.minor));
    entry.type = u"RESTOCK"_s;
    const QString notes = m_notes->text().trimmed();
    entry.notes = notes.isEmpty() ? std::nullopt : std::optional<QString>(notes);
    const std::optional<QString> location =
        m_locationId.isEmpty() ? std::nullopt : std::optional<QString>(m_locationId);
    // The entry, total = total + n on the listing and the queue row, in one
    // transaction. The history and the listing follow their tables by
    // themselves (watched queries).
    auto write = valueIgnored(repository()->createLedgerEntryWithStock(entry, location));
    // On failure, the lambda shows the text it is handed as an error toast. The result of
    // writeLocally is the submit's result.
    auto writing = writeLocally(guard, std::move(write), u"Failed to record the restock"_s,
                                [](bool, const QString& text) { ToastHelper::showError(text); });
    co_return co_await std::move(writing);
}

#pragma once
// The write path of the local-first business data. Each create, update or
// soft delete changes the local row and appends one sync-queue row that
// describes the change for the backend, with the row's owner (the user and
// business signed in when it is written), all in one transaction, and then
// announces the new queue row (SyncQueueNotifier::queueChanged); the sync
// engine, which owns the push, starts one on that signal without being
// awaited. Any number of instances may exist; they share nothing but the
// database and the notifier.

#include "storage/database/app_database.h"
#include "storage/database/sync_queue_owners.h"

#include <QList>
#include <QObject>
#include <QString>
#include <nlohmann/json.hpp>

#include "vendrova/json.h"
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>
#include <type_traits>

// What a location carries beyond its local row; it travels only in the
// queued payload.
struct LocationExtrasValue {
    std::optional<qint64> cityId;
    std::optional<qint64> countryId;
    std::optional<qint64> stateId;
    bool isPrimary = false;
    std::optional<double> latitude;
    std::optional<double> longitude;
};

// The one process-wide announcer of queue rows written by any repository.
class SyncQueueNotifier : public QObject {
    Q_OBJECT
signals:
    // A write has queued a row that should be pushed now.
    void queueChanged();
};

class LocalRepository {
public:
    using Json = ::Json;

    using LocationExtras = LocationExtrasValue;

    explicit LocalRepository(AppDatabase* database);
    // A repository whose queued changes belong to `owner` (the user and
    // business a change was made in), whatever session is signed in when
    // they are written: a change made before a switch is kept for its own
    // session.
    LocalRepository(AppDatabase* database, QueueOwner owner);

    // `storeStocks`: a JSON list of {"location_id", "quantity", "is_available"}.
    QCoro::Task<QString> createListing(ListingsCompanion entry, std::optional<Json> storeStocks = std::nullopt);
    QCoro::Task<void> updateListing(QString id, ListingsCompanion entry, std::optional<Json> storeStocks = std::nullopt);
    QCoro::Task<void> deleteListing(QString id);

    QCoro::Task<QString> createCategory(CategoriesCompanion entry);
    QCoro::Task<void> updateCategory(QString id, CategoriesCompanion entry);
    QCoro::Task<void> deleteCategory(QString id);

    QCoro::Task<QString> createSubcategory(SubcategoriesCompanion entry);
    QCoro::Task<void> updateSubcategory(QString id, SubcategoriesCompanion entry);
    QCoro::Task<void> deleteSubcategory(QString id);

    QCoro::Task<QString> createSupplier(SuppliersCompanion entry);
    QCoro::Task<void> updateSupplier(QString id, SuppliersCompanion entry);
    QCoro::Task<void> deleteSupplier(QString id);

    // A correction is a new entry: nothing changes or removes one.
    QCoro::Task<QString> createLedgerEntry(InventoryLedgerCompanion entry, std::optional<QString> locationId = std::nullopt);
    // A stock movement of a listing (an adjustment, a restock): the ledger
    // entry as createLedgerEntry writes it, the listing's
    // total_quantity_bought raised by the entry's quantity_delta (a direct
    // change: not queued, updated_at kept) and the entry's queue row, all in
    // one transaction. When the listing is not stored, or any step fails,
    // nothing is written and the error reaches the caller.
    QCoro::Task<QString> createLedgerEntryWithStock(InventoryLedgerCompanion entry,
                                                    std::optional<QString> locationId = std::nullopt);

    // Replaces the whole global category tree (nothing is queued).
    QCoro::Task<void> syncGlobalCategories(Json categories);

    QCoro::Task<QString> createStaff(StaffCompanion entry);
    QCoro::Task<void> updateStaff(QString id, StaffCompanion entry);
    QCoro::Task<void> deleteStaff(QString id);

    QCoro::Task<QString> createLocation(LocationsCompanion entry, LocationExtras extras = {});
    QCoro::Task<void> updateLocation(QString id, LocationsCompanion entry, LocationExtras extras = {});
    QCoro::Task<void> deleteLocation(QString id);

    // Queues the business settings as the settings page tried to send them;
    // the caller has written the local row itself.
    QCoro::Task<void> enqueueSync(Json payload, QString recordId);
    // Queues a staff invitation to be resent (the online resend failed):
    // target "staff/resend", a new UUID as record id, {"user_email": email}
    // with the address as given (not trimmed). Starts no push; the row goes
    // with the next one. Returns the record id.
    QCoro::Task<QString> enqueueStaffResend(QString email);

    QCoro::Task<QList<LocalBusinessCustomer>> getBusinessCustomers(QString businessId);
    QCoro::Task<std::optional<LocalBusinessCustomer>> getBusinessCustomerById(QString id);
    QCoro::Task<void> insertBusinessCustomer(LocalBusinessCustomer customer);
    QCoro::Task<void> updateBusinessCustomer(LocalBusinessCustomer customer);
    // Stores a customer as the backend returned it from a merge, replacing a
    // row with the same id, and queues nothing: the backend already has it.
    // Its voucher balance is lowered by the sales of that customer still
    // queued, which the backend has not counted.
    QCoro::Task<void> storeMergedBusinessCustomer(LocalBusinessCustomer customer);

    // A customer's voucher as a sale used it: the discount (minor units) it
    // took off.
    struct SaleVoucher {
        QString customerId;
        qint64 discount = 0;
    };
    // One point-of-sale sale: its rows and its queue row in one transaction;
    // the push starts after the commit, unless `startPush` is false (the
    // point of sale asks for it itself once the receipt is printed). A
    // voucher discount lowers the customer's stored balance in the same
    // transaction (never below 0), and the queue row keeps it
    // (SyncQueueOwners::waitingVoucherDiscounts) until the backend has the
    // sale.
    QCoro::Task<void> saveCheckoutLocally(LocalOrder order, QList<LocalSubOrder> subOrders, QList<LocalOrderItem> items,
                                          bool startPush = true, std::optional<SaleVoucher> voucher = std::nullopt);

    // The given id when it is not blank (kept with its own spaces), else a
    // new version 4 UUID.
    static QString _ensureUuid(const std::optional<QString>& id);
    // Appends one queue row in a statement of its own and starts a push.
    QCoro::Task<void> _enqueue(QString targetTable, QString action, QString recordId, Json payload);
    // Asks for a push: emits notifier()->queueChanged(). The registered sync
    // engine starts its push on it; with none, nothing happens. Never fails.
    static void _triggerSync();
    // Lives on the application's thread for the whole process.
    static SyncQueueNotifier* notifier();

    // The payload as stored: top-level texts trimmed, blank texts null, keys
    // in their order. Throws std::invalid_argument for a number JSON cannot
    // hold (NaN, infinity).
    static QString encodePayload(const Json& payload);
    // ISO-8601 local date and time with milliseconds, no zone ("Z" for a UTC
    // time).
    static QString isoTime(const QDateTime& time);

private:
    // `payload` builds the queued change from the row. A std::function, not
    // the caller's lambda type: these coroutines' frames hold it.
    template <class T, class C>
    QCoro::Task<QString> createRow(const T& table, C entry, QString target,
                                   std::type_identity_t<std::function<Json(const C&)>> payload);
    template <class T, class C>
    QCoro::Task<void> updateRow(const T& table, QString id, C entry, QString target,
                                std::type_identity_t<std::function<Json(const C&)>> payload);
    template <class T, class C>
    QCoro::Task<void> softDelete(const T& table, QString id, QString target);

    // The local write (may be empty) and the queue row, in one transaction;
    // then a push.
    QCoro::Task<void> writeAndQueue(std::function<void(DatabaseExecutor&)> local, QString target, QString action,
                                    QString recordId, const Json& payload, bool startPush = true);

    // The owner of the queue rows written: `m_owner`, else the session
    // signed in now.
    QueueOwner queueOwner() const;

    AppDatabase* m_db;
    std::optional<QueueOwner> m_owner;
};

/*
 * Makes each local change and queues the matching sync row through writeAndQueue. That method
 * encodes the payload first, then runs the local write and appends the queue row inside one
 * m_db->transaction call, and may then signal the shared notifier. Create, update and soft-delete
 * helpers stamp ids and times on a companion, build a JSON payload with Payload, and pass both
 * along. Ledger entries can also move a listing's stock totals in the same transaction. Global
 * categories, merged customers and plain reads go to the database without queueing anything.
 */
#include "storage/local_repository.h"

#include "core/clock.h"
#include "helpers/json_depth.h"
#include "storage/database/local_queries.h"
#include "storage/database/sync_queue_owners.h"
#include "storage/global_categories.h"

#include <QCoreApplication>
#include <QThread>
#include <QUuid>
#include <cmath>
#include <stdexcept>

using namespace Qt::StringLiterals;

using Json = LocalRepository::Json;

namespace {

// ---- field values as payload values

Json jv(const QString& v) { return v.toStdString(); }
Json jv(qint64 v) { return v; }
Json jv(double v) { return v; }
Json jv(bool v) { return v; }
// Times go into payloads through isoTime, so their text matches what encodePayload and softDelete
// write.
Json jv(const QDateTime& v) { return LocalRepository::isoTime(v).toStdString(); }
Json jv(ReasonCode v) { return reasonCodeName(v).toStdString(); }
// An empty optional becomes JSON null, so a present holder whose value is null also ends up as
// null in always() and ifPresent().
template <class T> Json jv(const std::optional<T>& v) { return v ? jv(*v) : Json(nullptr); }

// Every payload of an INSERT writes its keys always, null when absent; an
// UPDATE only the present ones.
struct Payload {
    // Starts as an object, so keys can be assigned even when no method adds any and the payload
    // stays {}.
    Json json = Json::object();
    template <class T> Payload& always(const char* key, const Value<T>& v)
    {
        // An absent holder and a present null both give null, so an insert payload always carries
        // the same set of keys.
        json[key] = v.present() ? jv(v.value()) : Json(nullptr);
        return *this;
    }
    template <class T> Payload& ifPresent(const char* key, const Value<T>& v)
    {
        if (v.present())
            json[key] = jv(v.value());
        return *this;
    }
    // Present and not null.
    template <class T> Payload& ifNotNull(const char* key, const Value<std::optional<T>>& v)
    {
        // Both the holder must be present and its optional engaged; a present null writes nothing,
        // unlike ifPresent.
        if (v.present() && v.value())
            json[key] = jv(*v.value());
        return *this;
    }
    template <class T> Payload& ifGiven(const char* key, const std::optional<T>& v)
    {
        // The value is assigned to Json directly, not through jv, so T must convert to Json
        // itself.
        if (v)
            json[key] = *v;
        return *this;
    }
};

// Recurses through arrays and objects, so a NaN or infinity at any depth throws. Integers are
// never checked.
void checkFinite(const Json& value)
{
    if (value.is_number_float() && !std::isfinite(value.get<double>()))
        throw std::invalid_argument("Converting object to an encodable object failed: non-finite number");
    if (value.is_structured()) {
        for (const auto& member : value)
            checkFinite(member);
    }
}

template <class C> std::optional<QString> idOf(const C& entry)
{
    // An absent id becomes nullopt, so _ensureUuid makes a fresh one.
    return entry.id.present() ? std::optional<QString>(entry.id.value()) : std::nullopt;
}

// Neither id nor timestamps are among the keys; the row id travels in the queue row as record id.
// store_stocks is added separately by addStoreStocks.
Json listingInsertPayload(const ListingsCompanion& c)
{
    return Payload{}
        .always("business_id", c.businessId).always("category_id", c.categoryId)
        .always("subcategory_id", c.subcategoryId).always("global_category_id", c.globalCategoryId)
        .always("global_subcategory_id", c.globalSubcategoryId).always("item_type", c.itemType)
        .always("pricing_model", c.pricingModel).always("packages", c.packages).always("name", c.name)
        .always("model", c.model).always("brand", c.brand).always("description", c.description)
        .always("barcode", c.barcode).always("cost_price", c.costPrice).always("selling_price", c.sellingPrice)
        .always("wholesale_price", c.wholesalePrice).always("affiliate_price", c.affiliatePrice)
        .always("duration_minutes", c.durationMinutes).always("service_location", c.serviceLocation)
        .always("is_public", c.isPublic).always("media_urls", c.mediaUrls)
        .json;
}

// Only holders the caller set appear, so an update touching only the name sends {"name": ...}.
Json listingUpdatePayload(const ListingsCompanion& c)
{
    return Payload{}
        .ifPresent("name", c.name).ifPresent("selling_price", c.sellingPrice).ifPresent("cost_price", c.costPrice)
        .ifPresent("wholesale_price", c.wholesalePrice).ifPresent("affiliate_price", c.affiliatePrice)
        .ifPresent("description", c.description).ifPresent("is_public", c.isPublic)
        .ifPresent("category_id", c.categoryId).ifPresent("subcategory_id", c.subcategoryId)
        .ifPresent("global_category_id", c.globalCategoryId).ifPresent("global_subcategory_id", c.globalSubcategoryId)
        .ifPresent("item_type", c.itemType).ifPresent("pricing_model", c.pricingModel)
        .ifPresent("packages", c.packages).ifPresent("model", c.model).ifPresent("brand", c.brand)
        .ifPresent("barcode", c.barcode).ifPresent("duration_minutes", c.durationMinutes)
        .ifPresent("service_location", c.serviceLocation).ifPresent("media_urls", c.mediaUrls)
        .json;
}

// The JSON list itself goes in the payload, not the text that was stored in the column.
void addStoreStocks(Json& payload, const std::optional<Json>& storeStocks)
{
    if (storeStocks)
        payload["store_stocks"] = *storeStocks;
}

// The Payload is taken by value so the caller's keys are extended in a copy. Extras go in only
// when given, while is_primary is written on every call.
Json locationPayload(Payload p, const LocalRepository::LocationExtras& x)
{
    p.ifGiven("country_id", x.countryId).ifGiven("state_id", x.stateId).ifGiven("city_id", x.cityId)
        .ifGiven("latitude", x.latitude).ifGiven("longitude", x.longitude);
    p.json["is_primary"] = x.isPrimary;
    p.json["is_default"] = x.isPrimary;
    return p.json;
}

} // namespace

LocalRepository::LocalRepository(AppDatabase* database)
    : m_db(database)
{
}

// A repository with no owner asks SyncQueueOwners::current() at each write instead.
LocalRepository::LocalRepository(AppDatabase* database, QueueOwner owner)
    : m_db(database), m_owner(std::move(owner))
{
}

QueueOwner LocalRepository::queueOwner() const
{
    // Evaluated at every write, so without a fixed owner the queue row follows whatever current()
    // reports at that moment.
    return m_owner ? *m_owner : SyncQueueOwners::current();
}

// ---------------------------------------------------------------- core

QString LocalRepository::_ensureUuid(const std::optional<QString>& id)
{
    // Only a blank or whitespace-only id is replaced, and a kept id is returned untrimmed: "  "
    // gets a new UUID, while " a " stays " a ".
    if (id && !id->trimmed().isEmpty())
        return *id;
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString LocalRepository::isoTime(const QDateTime& time)
{
    // Milliseconds are always written. "Z" is added only for UTC times; other times carry no
    // offset.
    QString text = time.toString(u"yyyy-MM-dd'T'HH:mm:ss.zzz"_s);
    if (time.timeSpec() == Qt::UTC)
        text += u'Z';
    return text;
}

QString LocalRepository::encodePayload(const Json& payload)
{
    // Only top-level string values are trimmed; strings inside nested arrays or objects pass
    // unchanged.
    Json out = Json::object();
    for (const auto& [key, value] : payload.items()) {
        if (value.is_string()) {
            const QString trimmed = QString::fromStdString(value.get<std::string>()).trimmed();
            // Text that is empty after trimming is sent as null, so {"name": "  "} becomes
            // {"name": null}.
            out[key] = trimmed.isEmpty() ? Json(nullptr) : Json(trimmed.toStdString());
        } else {
            out[key] = value;
        }
    }
    // Runs after the trimming and throws std::invalid_argument. Because writeAndQueue encodes
    // before starting the transaction, a failure here means nothing is written.
    checkFinite(out);
    return QString::fromStdString(out.dump());
}

SyncQueueNotifier* LocalRepository::notifier()
{
    // The notifier is created once on first use and kept for the program's life. If a Qt
    // application exists and the caller is on another thread, it is moved to the application's
    // thread.
    static SyncQueueNotifier* notifier = [] {
        auto* n = new SyncQueueNotifier();
        if (auto* app = QCoreApplication::instance(); app && n->thread() != app->thread())
            n->moveToThread(app->thread());
        return n;
    }();
    return notifier;
}

void LocalRepository::_triggerSync()
{
    // Any exception from emitting is swallowed, so a write that has already finished is never
    // reported as failed because of notifying.
    try {
        emit notifier()->queueChanged();
    } catch (...) {
    }
}

QCoro::Task<void> LocalRepository::writeAndQueue(std::function<void(DatabaseExecutor&)> local, QString target,
                                                 QString action, QString recordId, const Json& payload,
                                                 bool startPush)
{
    // Encoded first: a payload that cannot be encoded writes nothing at all.
    const QString text = encodePayload(payload);
    // The queue row is built outside the transaction. Its insert parameters follow sync_queue's
    // Req order: target table, action, record id, encoded payload, creation time.
    const SyncQueueCompanion row = SyncQueueCompanion::insert(target, action, recordId, text, Clock::now());
    // The row belongs to the repository's owner: the session under which it
    // is written, unless the repository was made for another.
    const QueueOwner owner = queueOwner();
    // local may be empty, as from _enqueue. The local write runs before the queue append inside
    // the same transaction call, so a throw from the local write comes before anything is queued.
    auto task = m_db->transaction([local = std::move(local), row, owner](DatabaseExecutor& ex) {
        if (local)
            local(ex);
        SyncQueueOwners::append(ex, row, owner);
    });
    co_await std::move(task);
    // Reached only once the awaited transaction finishes without throwing, so a failed write never
    // signals the queue.
    if (startPush)
        _triggerSync();
}

QCoro::Task<QString> LocalRepository::enqueueStaffResend(QString email)
{
    // The generated id is both the queue record id and the result. The payload is dumped directly,
    // skipping encodePayload's trimming and finiteness check, and no push is started.
    const QString recordId = _ensureUuid(std::nullopt);
    Json payload = Json::object();
    payload["user_email"] = email.toStdString();
    const SyncQueueCompanion row = SyncQueueCompanion::insert(u"staff/resend"_s, u"INSERT"_s, recordId,
                                                              QString::fromStdString(payload.dump()), Clock::now());
    const QueueOwner owner = queueOwner();
    auto task = m_db->transaction([row, owner](DatabaseExecutor& ex) { SyncQueueOwners::append(ex, row, owner); });
    co_await std::move(task);
    co_return recordId;
}

QCoro::Task<void> LocalRepository::_enqueue(QString targetTable, QString action, QString recordId, Json payload)
{
    // Queues without any local write, since the empty function is skipped inside the transaction.
    auto task = writeAndQueue({}, std::move(targetTable), std::move(action), std::move(recordId), payload);
    co_await std::move(task);
}

template <class T, class C>
QCoro::Task<QString> LocalRepository::createRow(const T& table, C entry, QString target,
                                                std::type_identity_t<std::function<Json(const C&)>> build)
{
    // std::type_identity_t keeps the build argument out of deduction, so C comes from entry alone
    // and a lambda converts to the function type.
    const QString id = _ensureUuid(idOf(entry));
    C stamps;
    stamps.id = id;
    stamps.createdAt = Clock::now();
    stamps.updatedAt = Clock::now();
    // copyWith overlays id, createdAt and updatedAt, replacing any values the caller gave, and
    // clears rowid. build therefore sees the stamped row.
    const C row = entry.copyWith(stamps);
    const Json payload = build(row);
    auto task = writeAndQueue([table, row](DatabaseExecutor& ex) { ex.insert(table, row); }, target, u"INSERT"_s, id,
                              payload);
    co_await std::move(task);
    co_return id;
}

template <class T, class C>
QCoro::Task<void> LocalRepository::updateRow(const T& table, QString id, C entry, QString target,
                                             std::type_identity_t<std::function<Json(const C&)>> build)
{
    // Only updatedAt is stamped, and the payload is built from entry rather than row, so the stamp
    // is written locally but stays out of the payload.
    C stamps;
    stamps.updatedAt = Clock::now();
    const C row = entry.copyWith(stamps);
    const Json payload = build(entry);
    // Matches the row by id alone; if no row has that id, the update changes nothing while the
    // queue row is still written.
    const Expr where = table.id.equals(id);
    auto task = writeAndQueue([table, row, where](DatabaseExecutor& ex) { ex.update(table, where, row); }, target,
                              u"UPDATE"_s, id, payload);
    co_await std::move(task);
}

template <class T, class C>
QCoro::Task<void> LocalRepository::softDelete(const T& table, QString id, QString target)
{
    // The row is kept and only deleted_at is set, yet the queued action is DELETE with
    // {"deleted_at": ...} as its payload. C cannot be deduced, so callers name it explicitly.
    const QDateTime now = Clock::now();
    C change;
    change.deletedAt = std::optional<QDateTime>(now);
    Json payload = Json::object();
    payload["deleted_at"] = isoTime(now).toStdString();
    const Expr where = table.id.equals(id);
    auto task = writeAndQueue([table, change, where](DatabaseExecutor& ex) { ex.update(table, where, change); }, target,
                              u"DELETE"_s, id, payload);
    co_await std::move(task);
}

// ---------------------------------------------------------------- listings

QCoro::Task<QString> LocalRepository::createListing(ListingsCompanion entry, std::optional<Json> storeStocks)
{
    // The caller's own store_stocks column is not used: the list decides.
    entry.storeStocks = {};
    // The list is stored as its dumped text. With no list the holder stays absent, so the column
    // is not written.
    if (storeStocks)
        entry.storeStocks = std::optional<QString>(QString::fromStdString(storeStocks->dump()));
    auto task = createRow(m_db->listings(), std::move(entry), u"listings"_s,
                          [storeStocks](const ListingsCompanion& row) {
                              Json p = listingInsertPayload(row);
                              addStoreStocks(p, storeStocks);
                              return p;
                          });
    co_return co_await std::move(task);
}

QCoro::Task<void> LocalRepository::updateListing(QString id, ListingsCompanion entry, std::optional<Json> storeStocks)
{
    // Cleared as in createListing, so an update without a list leaves store_stocks unchanged both
    // locally and in the payload.
    entry.storeStocks = {};
    if (storeStocks)
        entry.storeStocks = std::optional<QString>(QString::fromStdString(storeStocks->dump()));
    auto task = updateRow(m_db->listings(), std::move(id), std::move(entry), u"listings"_s,
                          [storeStocks](const ListingsCompanion& c) {
                              Json p = listingUpdatePayload(c);
                              addStoreStocks(p, storeStocks);
                              return p;
                          });
    co_await std::move(task);
}

QCoro::Task<void> LocalRepository::deleteListing(QString id)
{
    auto task = softDelete<ListingsTable, ListingsCompanion>(m_db->listings(), std::move(id), u"listings"_s);
    co_await std::move(task);
}

// ---------------------------------------------------------------- categories

QCoro::Task<QString> LocalRepository::createCategory(CategoriesCompanion entry)
{
    auto task = createRow(m_db->categories(), std::move(entry), u"categories"_s, [](const CategoriesCompanion& c) {
        // Only three keys are sent. id and timestamps reach the queue row through createRow, not
        // the payload.
        return Payload{}.always("business_id", c.businessId).always("name", c.name).always("slug", c.slug).json;
    });
    co_return co_await std::move(task);
}

QCoro::Task<void> LocalRepository::updateCategory(QString id, CategoriesCompanion entry)
{
    auto task = updateRow(m_db->categories(), std::move(id), std::move(entry), u"categories"_s,
                          [](const CategoriesCompanion& c) {
                              return Payload{}.ifPresent("name", c.name).ifPresent("slug", c.slug).json;
                          });
    co_await std::move(task);
}

QCoro::Task<void> LocalRepository::deleteCategory(QString id)
{
    auto task = softDelete<CategoriesTable, CategoriesCompanion>(m_db->categories(), std::move(id), u"categories"_s);
    co_await std::move(task);
}

QCoro::Task<QString> LocalRepository::createSubcategory(SubcategoriesCompanion entry)
{
    auto task = createRow(m_db->subcategories(), std::move(entry), u"subcategories"_s,
                          [](const SubcategoriesCompanion& c) {
                              return Payload{}
                                  .always("business_id", c.businessId).always("category_id", c.categoryId)
                                  .always("name", c.name).always("slug", c.slug)
                                  .json;
                          });
    co_return co_await std::move(task);
}

QCoro::Task<void> LocalRepository::updateSubcategory(QString id, SubcategoriesCompanion entry)
{
    // A move to another category is the user's data like the name: the
    // parent travels with the update, or a later pull would undo the move.
    auto task = updateRow(m_db->subcategories(), std::move(id), std::move(entry), u"subcategories"_s,
                          [](const SubcategoriesCompanion& c) {
                              return Payload{}
                                  .ifPresent("category_id", c.categoryId)
                                  .ifPresent("name", c.name)
                                  .ifPresent("slug", c.slug)
                                  .json;
                          });
    co_await std::move(task);
}

QCoro::Task<void> LocalRepository::deleteSubcategory(QString id)
{
    auto task = softDelete<SubcategoriesTable, SubcategoriesCompanion>(m_db->subcategories(), std::move(id),
                                                                       u"subcategories"_s);
    co_await std::move(task);
}

// ---------------------------------------------------------------- suppliers

QCoro::Task<QString> LocalRepository::createSupplier(SuppliersCompanion entry)
{
    // Every contact field is sent, null when absent, so the insert payload keeps the same keys for
    // every supplier.
    auto task = createRow(m_db->suppliers(), std::move(entry), u"suppliers"_s, [](const SuppliersCompanion& c) {
        return Payload{}
            .always("business_id", c.businessId).always("supplier_business_id", c.supplierBusinessId)
            .always("name", c.name).always("email", c.email).always("phone", c.phone).always("address", c.address)
            .json;
    });
    co_return co_await std::move(task);
}

QCoro::Task<void> LocalRepository::updateSupplier(QString id, SuppliersCompanion entry)
{
    auto task = updateRow(m_db->suppliers(), std::move(id), std::move(entry), u"suppliers"_s, [](const SuppliersCompanion& c) {
        return Payload{}
            .ifPresent("name", c.name).ifPresent("email", c.email).ifPresent("phone", c.phone)
            .ifPresent("address", c.address)
            .json;
    });
    co_await std::move(task);
}

QCoro::Task<void> LocalRepository::deleteSupplier(QString id)
{
    auto task = softDelete<SuppliersTable, SuppliersCompanion>(m_db->suppliers(), std::move(id), u"suppliers"_s);
    co_await std::move(task);
}

// ---------------------------------------------------------------- ledger

namespace {
// The stamped entry and its queued payload.
std::pair<InventoryLedgerCompanion, Json> ledgerRow(const InventoryLedgerCompanion& entry, const QString& id,
                                                   const std::optional<QString>& locationId)
{
    // No updatedAt is stamped because inventory_ledger has no such column.
    InventoryLedgerCompanion stamps;
    stamps.id = id;
    stamps.createdAt = Clock::now();
    const InventoryLedgerCompanion row = entry.copyWith(stamps);

    Payload p;
    p.always("business_id", row.businessId).always("listing_id", row.listingId);
    p.ifNotNull("supplier_id", row.supplierId).ifNotNull("staff_id", row.staffId);
    // location_id is not a ledger column; it is added to the payload only when non-empty.
    if (locationId && !locationId->isEmpty())
        p.json["location_id"] = locationId->toStdString();
    // The column quantity_delta is sent under the key "quantity".
    p.always("quantity", row.quantityDelta);
    p.ifNotNull("unit_cost_price", row.unitCostPrice);
    p.always("type", row.type);
    p.ifNotNull("reason_code", row.reasonCode).ifNotNull("notes", row.notes);
    // A present but null key counts as not given. Then the row id is sent instead: with id "abc"
    // and no key, idempotency_key is "abc", while the stored column stays as the caller left it.
    const bool ownKey = row.idempotencyKey.present() && row.idempotencyKey.value();
    p.json["idempotency_key"] = (ownKey ? *row.idempotencyKey.value() : id).toStdString();
    return {row, p.json};
}
} // namespace

QCoro::Task<QString> LocalRepository::createLedgerEntry(InventoryLedgerCompanion entry, std::optional<QString> locationId)
{
    // Records the movement only; listing totals and store stocks stay untouched.
    const QString id = _ensureUuid(idOf(entry));
    const auto built = ledgerRow(entry, id, locationId);
    const InventoryLedgerCompanion row = built.first;
    const Json payload = built.second;
    const InventoryLedgerTable table = m_db->inventoryLedger();
    auto task = writeAndQueue([table, row](DatabaseExecutor& ex) { ex.insert(table, row); }, u"inventory_ledger"_s,
                              u"INSERT"_s, id, payload);
    co_await std::move(task);
    co_return id;
}

namespace {
// Adds `delta` to the quantity of `locationId` in the listing's
// store_stocks text, keeping every other entry and key as it is. A listing
// whose text cannot be read, or that does not stock there, is left alone.
void moveStoreStock(DatabaseExecutor& ex, const QString& listings, const QString& listingId,
                    const QString& locationId, qint64 delta)
{
    std::optional<QString> text;
    // A missing listing or a NULL store_stocks leaves text empty, so nothing is moved.
    ex.query(u"SELECT \"store_stocks\" AS s FROM \"%1\" WHERE \"id\" = ?;"_s.arg(listings), {listingId},
             [&](const ResultRow& r) {
                 if (!r.value(u"s"_s).isNull())
                     text = r.value(u"s"_s).toString();
             });
    if (!text)
        return;
    // Only a JSON array is edited; any other parse result returns without writing.
    Json stocks = parseJsonOrDiscarded(text->toStdString());
    if (!stocks.is_array())
        return;
    bool moved = false;
    for (Json& entry : stocks) {
        // Entries that are not objects or name another store are skipped, and only the first match
        // is changed.
        if (!entry.is_object() || !entry.contains("location_id") || !entry["location_id"].is_string()
            || QString::fromStdString(entry["location_id"].get<std::string>()) != locationId)
            continue;
        // The current quantity is read by decoding a one-entry list, so it is read the same way
        // the stock list is read elsewhere. value(0) avoids indexing an empty result.
        const qint64 now = decodeStoreStocks(QString::fromStdString(Json::array({entry}).dump())).value(0).quantity;
        // The new quantity is old plus delta: with 5 stocked and a delta of -2, the entry becomes
        // 3. Other keys of the entry are kept.
        entry["quantity"] = now + delta;
        moved = true;
        break;
    }
    if (!moved)
        return;
    ex.execute(u"UPDATE \"%1\" SET \"store_stocks\" = ? WHERE \"id\" = ?;"_s.arg(listings),
               {QString::fromStdString(stocks.dump()), listingId});
}
} // namespace

QCoro::Task<QString> LocalRepository::createLedgerEntryWithStock(InventoryLedgerCompanion entry,
                                                                 std::optional<QString> locationId)
{
    // Both holders are checked before an id is made or anything is written.
    if (!entry.listingId.present() || !entry.quantityDelta.present())
        throw std::invalid_argument("a stock movement needs its listing and quantity");
    const QString id = _ensureUuid(idOf(entry));
    const auto built = ledgerRow(entry, id, locationId);
    const InventoryLedgerCompanion row = built.first;
    const Json payload = built.second;
    const QString listingId = entry.listingId.value();
    const qint64 delta = entry.quantityDelta.value();
    const InventoryLedgerTable ledger = m_db->inventoryLedger();
    // The table's SQL name is captured because the stock updates below are raw SQL.
    const QString listings = m_db->listings().sqlName();
    auto task = writeAndQueue(
        [ledger, row, listings, listingId, delta, locationId](DatabaseExecutor& ex) {
            ex.insert(ledger, row);
            // total = total + n, so a concurrent writer's change is kept.
            ex.execute(u"UPDATE \"%1\" SET \"total_quantity_bought\" = \"total_quantity_bought\" + ? WHERE \"id\" = ?;"_s
                           .arg(listings),
                       {delta, listingId});
            // No changed row means no listing has that id, and throwing here ends the transaction
            // function after the ledger insert.
            if (ex.changes() == 0)
                throw std::runtime_error("Listing not found: " + listingId.toStdString());
            // A movement at one store also moves that store's stock in the
            // listing's stock list, which the listing's form shows.
            if (locationId)
                moveStoreStock(ex, listings, listingId, *locationId, delta);
            // The listings table was changed through raw SQL, so the change is reported to the
            // executor explicitly.
            ex.markChanged(listings);
        },
        u"inventory_ledger"_s, u"INSERT"_s, id, payload);
    co_await std::move(task);
    co_return id;
}

// ---------------------------------------------------------------- global categories

QCoro::Task<void> LocalRepository::syncGlobalCategories(Json categories)
{
    const GlobalCategoriesTable globals = m_db->globalCategories();
    const GlobalSubcategoriesTable subs = m_db->globalSubcategories();
    // Subcategories are deleted before categories. The answer is parsed inside the transaction
    // after the deletes, so a malformed answer throws from within it. No queue row is written.
    auto task = m_db->transaction([globals, subs, categories = std::move(categories)](DatabaseExecutor& ex) {
        ex.deleteWhere(subs, std::nullopt);
        ex.deleteWhere(globals, std::nullopt);
        for (const GlobalCategoryRecords::Category& c : GlobalCategoryRecords::read(categories)) {
            // Each category's insert takes its four Req columns, and each subcategory gets its
            // parent's id from c.id.
            ex.insert(globals, GlobalCategoriesCompanion::insert(c.id, c.name, c.slug, c.type));
            for (const GlobalCategoryRecords::Subcategory& sub : c.subcategories)
                ex.insert(subs, GlobalSubcategoriesCompanion::insert(sub.id, c.id, sub.name, sub.slug));
        }
    });
    co_await std::move(task);
}

// ---------------------------------------------------------------- staff

QCoro::Task<QString> LocalRepository::createStaff(StaffCompanion entry)
{
    // The insert payload covers user and role data. invite_status is not sent.
    auto task = createRow(m_db->staff(), std::move(entry), u"staff"_s, [](const StaffCompanion& c) {
        return Payload{}
            .always("user_id", c.userId).always("business_id", c.businessId).always("role", c.role)
            .always("permissions", c.permissions).always("user_name", c.userName).always("user_email", c.userEmail)
            .always("user_phone", c.userPhone).always("is_active", c.isActive)
            .json;
    });
    co_return co_await std::move(task);
}

QCoro::Task<void> LocalRepository::updateStaff(QString id, StaffCompanion entry)
{
    // Only the present holders are sent, so a role change alone sends {"role": ...}.
    auto task = updateRow(m_db->staff(), std::move(id), std::move(entry), u"staff"_s, [](const StaffCompanion& c) {
        return Payload{}
            .ifPresent("role", c.role).ifPresent("permissions", c.permissions).ifPresent("is_active", c.isActive)
            .ifPresent("user_name", c.userName).ifPresent("user_email", c.userEmail)
            .ifPresent("user_phone", c.userPhone)
            .json;
    });
    co_await std::move(task);
}

QCoro::Task<void> LocalRepository::deleteStaff(QString id)
{
    auto task = softDelete<StaffTable, StaffCompanion>(m_db->staff(), std::move(id), u"staff"_s);
    co_await std::move(task);
}

// ---------------------------------------------------------------- locations

QCoro::Task<QString> LocalRepository::createLocation(LocationsCompanion entry, LocationExtras extras)
{
    auto task = createRow(m_db->locations(), std::move(entry), u"locations"_s,
                          [extras](const LocationsCompanion& c) {
                              Payload p;
                              p.always("business_id", c.businessId).always("name", c.name)
                                  .always("address", c.address).always("phone", c.phone);
                              // The extras are added after the column keys; see locationPayload.
                              return locationPayload(p, extras);
                          });
    co_return co_await std::move(task);
}

QCoro::Task<void> LocalRepository::updateLocation(QString id, LocationsCompanion entry, LocationExtras extras)
{
    auto task = updateRow(m_db->locations(), std::move(id), std::move(entry), u"locations"_s,
                          [extras](const LocationsCompanion& c) {
                              Payload p;
                              // The extras are sent on every update, even when no column holder is
                              // present.
                              p.ifPresent("name", c.name).ifPresent("address", c.address).ifPresent("phone", c.phone);
                              return locationPayload(p, extras);
                          });
    co_await std::move(task);
}

QCoro::Task<void> LocalRepository::deleteLocation(QString id)
{
    auto task = softDelete<LocationsTable, LocationsCompanion>(m_db->locations(), std::move(id), u"locations"_s);
    co_await std::move(task);
}

// ---------------------------------------------------------------- settings

QCoro::Task<void> LocalRepository::enqueueSync(Json payload, QString recordId)
{
    // Queues the caller's payload as an UPDATE of business_settings with no local write. The
    // payload still goes through encodePayload's trimming.
    auto task = _enqueue(u"business_settings"_s, u"UPDATE"_s, std::move(recordId), std::move(payload));
    co_await std::move(task);
}

// ---------------------------------------------------------------- business customers

QCoro::Task<QList<LocalBusinessCustomer>> LocalRepository::getBusinessCustomers(QString businessId)
{
    // Returns every row for the business, deleted or not, since no other filter is set.
    const BusinessCustomersTable t = m_db->businessCustomers();
    Query q;
    q.where = t.businessId.equals(businessId);
    auto task = m_db->select(t, q);
    co_return co_await std::move(task);
}

QCoro::Task<std::optional<LocalBusinessCustomer>> LocalRepository::getBusinessCustomerById(QString id)
{
    const BusinessCustomersTable t = m_db->businessCustomers();
    Query q;
    q.where = t.id.equals(id);
    auto task = m_db->selectSingle(t, q);
    co_return co_await std::move(task);
}

QCoro::Task<void> LocalRepository::insertBusinessCustomer(LocalBusinessCustomer customer)
{
    // phone is sent as "phone_number". Voucher fields and updated_at are not sent.
    Json p = Json::object();
    p["id"] = jv(customer.id);
    p["name"] = jv(customer.name);
    p["phone_number"] = jv(customer.phone);
    p["email"] = jv(customer.email);
    p["address"] = jv(customer.address);
    p["total_spent"] = jv(customer.totalSpent);
    p["created_at"] = jv(customer.createdAt);
    const BusinessCustomersTable t = m_db->businessCustomers();
    auto task = writeAndQueue([t, customer](DatabaseExecutor& ex) {
                                  // InsertOrReplace lets a customer with an existing id overwrite
                                  // the stored row instead of failing.
                                  ex.insert(t, customer, InsertMode::InsertOrReplace);
                              },
                              u"business_customers"_s, u"INSERT"_s, customer.id, p);
    co_await std::move(task);
}

QCoro::Task<void> LocalRepository::updateBusinessCustomer(LocalBusinessCustomer customer)
{
    // Only the contact fields are sent, while replace writes the whole record locally.
    Json p = Json::object();
    p["name"] = jv(customer.name);
    p["phone_number"] = jv(customer.phone);
    p["email"] = jv(customer.email);
    p["address"] = jv(customer.address);
    const BusinessCustomersTable t = m_db->businessCustomers();
    auto task = writeAndQueue([t, customer](DatabaseExecutor& ex) { ex.replace(t, customer); }, u"business_customers"_s,
                              u"UPDATE"_s, customer.id, p);
    co_await std::move(task);
}

QCoro::Task<void> LocalRepository::storeMergedBusinessCustomer(LocalBusinessCustomer customer)
{
    const BusinessCustomersTable t = m_db->businessCustomers();
    // The backend's balance does not count the sales still queued here.
    auto task = m_db->transaction([t, customer = std::move(customer)](DatabaseExecutor& ex) {
        LocalBusinessCustomer row = customer;
        // The balance is lowered by the discounts of sales still queued for this customer and
        // clamped at zero. A backend balance of 500 with 200 queued stores 300; with 700 queued it
        // stores 0. Nothing is queued.
        const qint64 spent = SyncQueueOwners::waitingVoucherDiscounts(ex).value(row.id);
        row.voucherBalance = std::max<qint64>(row.voucherBalance - spent, 0);
        ex.insert(t, row, InsertMode::InsertOrReplace);
    });
    co_await std::move(task);
}

// ---------------------------------------------------------------- point of sale

QCoro::Task<void> LocalRepository::saveCheckoutLocally(LocalOrder order, QList<LocalSubOrder> subOrders,
                                                       QList<LocalOrderItem> items, bool startPush,
                                                       std::optional<SaleVoucher> voucher)
{
    Json payload = Json::object();
    // A voucher counts only with a positive discount and a customer id. Otherwise it is dropped,
    // so the payload stays {} and no balance is lowered.
    if (voucher && voucher->discount > 0 && !voucher->customerId.isEmpty()) {
        payload[SyncQueueOwners::saleCustomerKey] = voucher->customerId.toStdString();
        payload[SyncQueueOwners::saleVoucherDiscountKey] = voucher->discount;
    } else {
        voucher.reset();
    }
    const OrdersTable orders = m_db->orders();
    const SubOrdersTable subs = m_db->subOrders();
    const OrderItemsTable lines = m_db->orderItems();
    // Read before the order is moved into the lambda, since the queue row needs it afterwards.
    const QString orderId = order.id;
    auto task = writeAndQueue(
                              [orders, subs, lines, order = std::move(order), subOrders = std::move(subOrders),
                               items = std::move(items), voucher](DatabaseExecutor& ex) {
                                  // Every insert is InsertOrReplace, so saving the same checkout
                                  // twice overwrites its rows instead of failing.
                                  ex.insert(orders, order, InsertMode::InsertOrReplace);
                                  for (const LocalSubOrder& s : subOrders)
                                      ex.insert(subs, s, InsertMode::InsertOrReplace);
                                  for (const LocalOrderItem& i : items)
                                      ex.insert(lines, i, InsertMode::InsertOrReplace);
                                  // What the voucher gave is spent: the next
                                  // sale sees only what is left.
                                  if (voucher)
                                      SyncQueueOwners::lowerVoucherBalance(ex, voucher->customerId, voucher->discount);
                              },
                              u"marketplace_checkout"_s, u"INSERT"_s, orderId, payload, startPush);
    co_await std::move(task);
}

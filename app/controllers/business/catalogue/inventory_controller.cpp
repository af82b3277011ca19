/*
 * Keeps the current business's catalogue in step with the local database and drives the inventory
 * page and its dialogs. onInit first binds five watched queries (categories, subcategories,
 * listings, global categories, global subcategories) and then starts refreshAll. The listings
 * arrive as snapshots of rows plus search keys, and the model holds indices into them. Category,
 * subcategory and listing writes go through writeAndRead: a local write under a TaskGuard, then a
 * re-read of the list it changed. QML entry points start these coroutines detached, and the
 * dialogs hear the outcome through writeFinished. onClose closes the task scope and drops every
 * watch.
 */
#include "controllers/business/catalogue/inventory_controller.h"

#include "controllers/business/catalogue/inventory_answers.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>
#include <QSet>
#include <QUuid>
#include <utility>

#include "api/api_client.h"
#include "api/api_types.h"
#include "api/marketplace_api.h"
#include "constants/app_config.h"
#include "controllers/business/catalogue/inventory_filter.h"
#include "controllers/guarded_action.h"
#include "core/async.h"
#include "core/log.h"
#include "core/service_registry.h"
#include "core/toast_helper.h"
#include "services/media_upload_map.h"
#include "services/platform/file_selector.h"
#include "services/sync/power_sync_service.h"
#include "storage/database/local_queries.h"
#include "storage/session_manager.h"

using namespace Qt::StringLiterals;

namespace {
QString errorText(const std::exception& e) { return QString::fromUtf8(e.what()); }

QVariantMap toMap(const Json& j)
{
    // A Json value that is not an object gives an empty map, because QVariant::toMap yields one
    // for anything that is not a map.
    return toVariant(j).toMap();
}

template <class Row> QVariantList rowsToVariant(const QList<Row>& rows)
{
    // Each row goes through its own toJson and keeps its place, so the entry models show the lists
    // in the order the queries gave.
    QVariantList out;
    out.reserve(rows.size());
    for (const Row& r : rows)
        out.append(toMap(r.toJson()));
    return out;
}

std::function<void(InventoryController*, const QString&)>& listingFormOpener()
{
    // A function-local static, so all controllers share one opener; it is empty until
    // setListingFormOpener installs one.
    static std::function<void(InventoryController*, const QString&)> opener;
    return opener;
}
} // namespace

InventoryController::InventoryController(QObject* parent) : InventoryController(nullptr, parent) {}

InventoryController::InventoryController(AppDatabase* database, QObject* parent)
    : Controller(parent), m_database(database ? database : ServiceRegistry::instance().find<AppDatabase>())
{
    m_model = new InventoryListingModel(this);
}

InventoryController::~InventoryController() = default;

void InventoryController::onInit()
{
    // The watches are bound before refreshAll starts, so that refreshAll can skip its own listings
    // read once the listings watch has delivered.
    _bindStreams();
    startDetached(refreshAll(), u"InventoryController"_s);
}

void InventoryController::onClose()
{
    m_tasks.close();
    m_categoriesWatch.reset();
    m_subcategoriesWatch.reset();
    m_listingsWatch.reset();
    m_globalCategoriesWatch.reset();
    m_globalSubcategoriesWatch.reset();
}

LocalRepository* InventoryController::repository()
{
    // Made at first use rather than in the constructor, over whatever database m_database holds at
    // that moment.
    if (!m_repository)
        m_repository = std::make_unique<LocalRepository>(m_database.data());
    return m_repository.get();
}

InventoryController::ListingsSnapshot InventoryController::snapshotOf(QList<LocalListing> rows)
{
    ListingsSnapshot s;
    // keys[i] always belongs to rows[i]; filteredIndices relies on that pairing. The function is
    // static and touches no member, so it can run on the database worker.
    s.keys.reserve(rows.size());
    for (const LocalListing& l : rows)
        s.keys.append(InventoryFilter::searchKeys(l));
    s.rows = std::move(rows);
    return s;
}

void InventoryController::_bindStreams()
{
    // Without a database nothing is bound: the lists stay empty and listingsLoaded stays false.
    if (!m_database)
        return;
    AppDatabase* db = m_database.data();
    // The business id is read once per binding and captured by value in the queries; a rebinding
    // through retryListings picks up the session's current one.
    m_businessId = SessionManager::getBusinessId();
    const QString businessId = m_businessId;

    // Each old watch is dropped before its replacement is made, so two watches of the same list
    // never deliver side by side.
    m_categoriesWatch.reset();
    m_categoriesWatch = db->watch(db->categories(), LocalQueries::activeCategories(db->categories(), businessId),
                                  std::function<void(const QList<LocalCategory>&)>(
                                      [this](const QList<LocalCategory>& rows) { setCategories(rows); }));
    m_subcategoriesWatch.reset();
    m_subcategoriesWatch = db->watch(
        db->subcategories(), LocalQueries::activeSubcategories(db->subcategories(), businessId),
        std::function<void(const QList<LocalSubcategory>&)>([this](const QList<LocalSubcategory>& rows) {
            setSubcategories(rows);
        }));

    m_listingsWatch.reset();
    const ListingsTable listings = db->listings();
    const Query query = LocalQueries::activeListings(listings, businessId);
    // The newest cards first, read before the whole list, so that a large
    // catalogue shows at once.
    startDetached(readFirstPage(m_tasks.latest(m_binds)), u"InventoryController"_s);
    // The rows and their search keys are made on the database worker.
    m_listingsWatch = db->watchCustom<ListingsSnapshot>(
        {listings.sqlName()},
        std::function<ListingsSnapshot(DatabaseExecutor&)>(
            [listings, query](DatabaseExecutor& ex) { return snapshotOf(ex.select(listings, query)); }),
        std::function<void(const ListingsSnapshot&)>([this](const ListingsSnapshot& s) { applyListings(s); }));
    connect(m_listingsWatch.get(), &QueryWatch::failed, this, [this](const QString& error) {
        // Marking the list as loaded stops the page from waiting forever; it shows the error text
        // instead, until retryListings clears it.
        debugLog(u"Error watching listings: "_s + error);
        m_listingsLoaded = true;
        m_listingsError = u"Your listings could not be read from this computer."_s;
        emit listingsChanged();
    });

    m_globalCategoriesWatch.reset();
    m_globalCategoriesWatch = db->watch(
        db->globalCategories(), LocalQueries::globalCategories(db->globalCategories()),
        std::function<void(const QList<LocalGlobalCategory>&)>([this](const QList<LocalGlobalCategory>& rows) {
            // The global lists are not filtered by business, so they need no business id.
            m_globalCategories = rows;
            m_globalCategoryEntries->setEntries(rowsToVariant(m_globalCategories));
            emit globalCategoriesChanged();
        }));
    m_globalSubcategoriesWatch.reset();
    m_globalSubcategoriesWatch = db->watch(
        db->globalSubcategories(), LocalQueries::globalSubcategories(db->globalSubcategories()),
        std::function<void(const QList<LocalGlobalSubcategory>&)>([this](const QList<LocalGlobalSubcategory>& rows) {
            m_globalSubcategories = rows;
            m_globalSubcategoryEntries->setEntries(rowsToVariant(m_globalSubcategories));
            emit globalSubcategoriesChanged();
        }));
}

QCoro::Task<void> InventoryController::readFirstPage(TaskGuard guard)
{
    // The page uses the same query as the watch, cut to kFirstPageSize, so its rows are the first
    // 48 of the full list in the same order. On a catalogue of 500, the 48 newest cards show
    // first; when the watch then delivers all 500, applyListings keeps those cards by id.
    AppDatabase* db = m_database.data();
    if (!db)
        co_return;
    const ListingsTable listings = db->listings();
    Query query = LocalQueries::activeListings(listings, m_businessId);
    query.limit = kFirstPageSize;
    auto read = db->run([listings, query](DatabaseExecutor& ex) { return snapshotOf(ex.select(listings, query)); });
    auto page = co_await std::move(read);
    // Only while the whole list has not arrived.
    if (!guard || m_listingsLoaded || page.rows.isEmpty())
        co_return;
    m_listings = std::move(page);
    // resetRows, not replaceListings: there is no earlier list whose cards could be carried over.
    m_model->resetRows(filteredIndices());
    emit listingsChanged();
}

void InventoryController::retryListings()
{
    // All five watches are bound again, not only the listings one.
    m_listingsError.clear();
    m_listingsLoaded = false;
    emit listingsChanged();
    _bindStreams();
}

void InventoryController::applyListings(ListingsSnapshot snapshot)
{
    // The same rows again (the start's one-off read after the watch's):
    // nothing to redraw.
    if (m_listingsLoaded && m_listingsError.isEmpty() && snapshot.rows == m_listings.rows)
        return;
    // The model's row numbers point into the list being replaced: they are
    // carried over to the new list by id, so that the cards of the
    // listings that stay are kept (the grid stays where it was scrolled)
    // and only what went, came or changed is redrawn.
    ListingsSnapshot previous = std::exchange(m_listings, std::move(snapshot));
    m_listingsLoaded = true;
    m_listingsError.clear();
    // Example: previous ids [A, B, C] and new [B, D, C] give newIndex {B:0, D:1, C:2} and oldToNew
    // [-1, 0, 2]. A is gone, B moved from 1 to 0, C stays at 2, and D is new.
    QHash<QString, int> newIndex;
    newIndex.reserve(m_listings.rows.size());
    for (qsizetype i = 0; i < m_listings.rows.size(); ++i)
        newIndex.insert(m_listings.rows.at(i).id, int(i));
    QList<int> oldToNew;
    oldToNew.reserve(previous.rows.size());
    for (const LocalListing& l : std::as_const(previous.rows))
        oldToNew.append(newIndex.value(l.id, -1));
    // The lambda receives a kept listing's old and new index and returns true when its row
    // differs, meaning the card must be redrawn. It reads `previous` by reference, so the model
    // has to use it before this call returns.
    m_model->replaceListings(oldToNew, filteredIndices(), [&](int from, int to) {
        return !(previous.rows.at(from) == m_listings.rows.at(to));
    });
    emit listingsChanged();
}

void InventoryController::applyFilter()
{
    // setRows, not replaceListings: the rows are unchanged, and only which ones show differs.
    m_model->setRows(filteredIndices());
}

void InventoryController::setSearchQuery(const QString& text)
{
    // The comparison is exact, so a change that only adds a trailing space still filters again and
    // still signals.
    if (text == m_searchQuery)
        return;
    m_searchQuery = text;
    applyFilter();
    emit searchQueryChanged();
}

void InventoryController::setCategories(QList<LocalCategory> rows)
{
    m_categories = std::move(rows);
    m_categoryEntries->setEntries(rowsToVariant(m_categories));
    // The name maps are rebuilt from scratch. If two rows share an id, the later one wins. The
    // subtitles are refreshed because they include the category path.
    m_categoryNames.clear();
    for (const LocalCategory& c : m_categories)
        m_categoryNames.insert(c.id, c.name);
    m_model->refreshSubtitles();
    emit categoriesChanged();
}

void InventoryController::setSubcategories(QList<LocalSubcategory> rows)
{
    m_subcategories = std::move(rows);
    m_subcategoryEntries->setEntries(rowsToVariant(m_subcategories));
    m_subcategoryNames.clear();
    for (const LocalSubcategory& c : m_subcategories)
        m_subcategoryNames.insert(c.id, c.name);
    m_model->refreshSubtitles();
    emit subcategoriesChanged();
}

bool InventoryController::matches(const std::array<QString, 3>& keys, const QString& needle)
{
    return InventoryFilter::matches(keys, needle);
}

QList<int> InventoryController::filteredIndices() const
{
    return InventoryFilter::filteredIndices(m_listings.keys, m_searchQuery);
}

QList<LocalListing> InventoryController::filteredListings() const
{
    // A blank search returns the whole list in one copy instead of going through the indices; the
    // order is the same either way.
    if (m_searchQuery.trimmed().isEmpty())
        return m_listings.rows;
    QList<LocalListing> out;
    for (int i : filteredIndices())
        out.append(m_listings.rows.at(i));
    return out;
}

std::optional<LocalListing> InventoryController::listingById(const QString& id) const
{
    // A linear scan that returns the first listing with a matching id; it costs one pass over the
    // catalogue per call.
    for (const LocalListing& l : m_listings.rows) {
        if (l.id == id)
            return l;
    }
    return std::nullopt;
}

QVariantMap InventoryController::listingMap(const QString& id) const
{
    const auto l = listingById(id);
    // An unknown id gives an empty map, which the page can test for.
    return l ? toMap(l->toJson()) : QVariantMap();
}

QString InventoryController::categoryName(const QString& categoryId) const
{
    // An unknown id gives an empty string.
    return m_categoryNames.value(categoryId);
}

QString InventoryController::listingSubtitle(const LocalListing& l) const
{
    return InventoryFilter::subtitle(l, m_categoryNames, m_subcategoryNames);
}

QString InventoryController::approvalState(const std::optional<QString>& status)
{
    return InventoryFilter::approvalState(status);
}

// ---------------------------------------------------------------- loads

QCoro::Task<void> InventoryController::refreshAll()
{
    // A later refresh reads everything again: it takes over.
    TaskGuard guard = m_tasks.latest(m_refreshes, m_refreshing);
    // The steps run one after another. Between steps, a failed guard means a newer refresh has
    // taken over, and this one stops where it is. The guard keeps m_refreshing set until the
    // coroutine ends, which is what isLoading reports.
    auto globals = fetchGlobalCategories();
    co_await std::move(globals);
    if (!guard)
        co_return;
    auto categories = fetchCategories();
    co_await std::move(categories);
    if (!guard)
        co_return;
    auto subcategories = fetchSubcategories();
    co_await std::move(subcategories);
    if (!guard)
        co_return;
    // The listings watch reads the same rows: once it has delivered,
    // a second read of a large catalogue would only repeat it.
    if (!m_listingsLoaded) {
        // If the watch delivers in the meantime, applyListings still decides whether these rows
        // redraw anything.
        auto listings = fetchListings();
        co_await std::move(listings);
    }
}

// The guard is checked only once the answer arrives. An answer the answers helper cannot use
// writes nothing. A thrown error is only logged, so refreshAll goes on to the local lists.
QCoro::Task<void> InventoryController::fetchGlobalCategories()
{
    // The marketplace's categories are the same for every business.
    TaskGuard guard = m_tasks.start(SessionBound::Any);
    try {
        auto request = MarketplaceApi::getGlobalCategories();
        const ResultMap answer = co_await std::move(request);
        if (!guard)
            co_return;
        if (std::optional<Json> data = InventoryAnswers::globalCategoryList(answer)) {
            // The repository replaces the local table, and the global watches then deliver the new
            // rows to the page.
            auto replace = repository()->syncGlobalCategories(std::move(*data));
            co_await std::move(replace);
        }
    } catch (const std::exception& e) {
        debugLog(u"Error fetching global categories: "_s + errorText(e));
    }
}

QCoro::Task<void> InventoryController::fetchCategories()
{
    TaskGuard guard = m_tasks.start();
    if (!m_database)
        co_return;
    AppDatabase* db = m_database.data();
    // The business id comes from the guard's session rather than m_businessId, so the read matches
    // the session the task was started under. Its rows are applied only while the guard still
    // holds.
    const Query query = LocalQueries::activeCategories(db->categories(), guard.session().businessId);
    auto select = db->select(db->categories(), query);
    auto rows = co_await std::move(select);
    if (guard)
        setCategories(std::move(rows));
}

QCoro::Task<void> InventoryController::fetchSubcategories()
{
    TaskGuard guard = m_tasks.start();
    if (!m_database)
        co_return;
    AppDatabase* db = m_database.data();
    const Query query = LocalQueries::activeSubcategories(db->subcategories(), guard.session().businessId);
    auto select = db->select(db->subcategories(), query);
    auto rows = co_await std::move(select);
    if (guard)
        setSubcategories(std::move(rows));
}

QCoro::Task<void> InventoryController::fetchListings()
{
    TaskGuard guard = m_tasks.start();
    if (!m_database)
        co_return;
    AppDatabase* db = m_database.data();
    const ListingsTable listings = db->listings();
    const Query query = LocalQueries::activeListings(listings, guard.session().businessId);
    // Builds the same snapshot as the listings watch, on the database worker, so applyListings
    // treats both alike.
    auto select = db->run([listings, query](DatabaseExecutor& ex) { return snapshotOf(ex.select(listings, query)); });
    auto snapshot = co_await std::move(select);
    if (guard)
        applyListings(std::move(snapshot));
}

// ---------------------------------------------------------------- writes

// A catalogue write is written locally (the row and its queue row in one
// transaction) under the task's guard, then the list it changed is read
// again. A failed write is logged as the catalogue's text with the error
// and shows nothing: the dialog that asked stays open.

namespace {
// The reporter passed to writeLocally: it shows nothing, so a failed write leaves the asking
// dialog open without a message.
void logOnly(bool, const QString&) {}

// The write of a new row, whose id the caller does not need.
QCoro::Task<void> withoutId(QCoro::Task<QString> write)
{
    co_await std::move(write);
}
} // namespace

QCoro::Task<bool> InventoryController::writeAndRead(TaskGuard guard, QCoro::Task<void> write, QString failure,
                                                    QCoro::Task<void> (InventoryController::*reread)())
{
    // writeAndRead returns false only when the write failed or its guard gave out. Once written,
    // the reread runs under its own guard, and the result is true whatever that read does.
    auto writing = writeLocally(guard, std::move(write), std::move(failure), logOnly);
    const bool written = co_await std::move(writing);
    if (!written)
        co_return false;
    auto reading = (this->*reread)();
    co_await std::move(reading);
    co_return true;
}

QCoro::Task<bool> InventoryController::addCategory(QString name)
{
    // The guard is taken first, so the new row carries the business id of the session the guard
    // holds. The empty id leaves the choice of id to the repository.
    TaskGuard guard = m_tasks.start();
    CategoriesCompanion c;
    c.id = QString();
    c.businessId = guard.session().businessId;
    c.name = name;
    c.slug = categorySlug(name);
    return writeAndRead(std::move(guard), withoutId(repository()->createCategory(std::move(c))),
                        u"Error adding category"_s, &InventoryController::fetchCategories);
}

QCoro::Task<bool> InventoryController::updateCategory(QString id, QString name)
{
    CategoriesCompanion c;
    c.name = name;
    c.slug = categorySlug(name);
    return writeAndRead(m_tasks.start(), repository()->updateCategory(std::move(id), std::move(c)),
                        u"Error updating category"_s, &InventoryController::fetchCategories);
}

QCoro::Task<bool> InventoryController::deleteCategory(QString id)
{
    return writeAndRead(m_tasks.start(), repository()->deleteCategory(std::move(id)), u"Error deleting category"_s,
                        &InventoryController::fetchCategories);
}

QCoro::Task<bool> InventoryController::addSubcategory(QString categoryId, QString name)
{
    // Like addCategory, with the parent category's id added.
    TaskGuard guard = m_tasks.start();
    SubcategoriesCompanion c;
    c.id = QString();
    c.businessId = guard.session().businessId;
    c.categoryId = categoryId;
    c.name = name;
    c.slug = categorySlug(name);
    return writeAndRead(std::move(guard), withoutId(repository()->createSubcategory(std::move(c))),
                        u"Error adding subcategory"_s, &InventoryController::fetchSubcategories);
}

QCoro::Task<bool> InventoryController::updateSubcategory(QString id, QString categoryId, QString name)
{
    SubcategoriesCompanion c;
    c.categoryId = categoryId;
    c.name = name;
    c.slug = categorySlug(name);
    return writeAndRead(m_tasks.start(), repository()->updateSubcategory(std::move(id), std::move(c)),
                        u"Error updating subcategory"_s, &InventoryController::fetchSubcategories);
}

QCoro::Task<bool> InventoryController::deleteSubcategory(QString id)
{
    return writeAndRead(m_tasks.start(), repository()->deleteSubcategory(std::move(id)),
                        u"Error deleting subcategory"_s, &InventoryController::fetchSubcategories);
}

QCoro::Task<bool> InventoryController::deleteListing(QString id)
{
    // The reread goes through fetchListings and applyListings, so the cards of the remaining
    // listings are kept and only the deleted one goes.
    return writeAndRead(m_tasks.start(), repository()->deleteListing(std::move(id)), u"Error deleting listing"_s,
                        &InventoryController::fetchListings);
}

// ---------------------------------------------------------------- media

QString InventoryController::copyIntoMediaFolder(const QString& source, const QString& mediaFolder)
{
    return MediaUploadMap::copyIntoMediaFolder(source, mediaFolder);
}

QCoro::Task<std::optional<QString>> InventoryController::pickMedia()
{
    try {
        // The desktop dialog hands over the file as it is: there is no
        // re-encoding at a picture quality here.
        QList<FileTypeGroup> groups;
        groups.append(FileSelector::imageGroup());
        auto dialog = FileSelector::openFile(std::move(groups));
        const std::optional<QString> picked = co_await std::move(dialog);
        if (!picked)
            co_return std::nullopt;
        // The listing stores the copy's path, not the path of the file the user picked.
        std::optional<QString> copy = copyIntoMediaFolder(*picked, MediaUploadMap::mediaFolder());
        co_return copy;
    } catch (const std::exception& e) {
        debugLog(u"Error picking media: "_s + errorText(e));
        co_return std::nullopt;
    }
}

// ---------------------------------------------------------------- recalculation

QCoro::Task<void> InventoryController::recalculateStock()
{
    // The answer belongs to the business it was asked for; only the refusal
    // that itself ended an expired session is still told while the page is
    // open (it is no answer for anyone else).
    TaskGuard guard = m_tasks.start(m_recalculating, SessionBound::Any);
    // m_recalculating is held by the guard for the whole run. A guard that cannot start ends the
    // task before any request is sent.
    if (!guard)
        co_return;
    int status = 0;
    // The status is copied out by reference so that the session test below can single out a 401
    // refusal; the check itself is left to InventoryAnswers.
    const std::function<bool(const ApiResponse&)> recalculated = [&status](const ApiResponse& answer) {
        status = answer.statusCode;
        return InventoryAnswers::recalculated(answer);
    };
    auto request = ApiClient::post(AppConfig::apiUrl() + u"/inventory/recalculate"_s, true, Json::object());
    auto acting = runAction<ApiResponse>(guard, std::move(request), recalculated);
    const ActionOutcome done = co_await std::move(acting);
    // Example: the request is sent for business A and the user switches to B before the answer
    // comes. An accepted answer is then not shown; a refusal with status 401 still is.
    if (done.dropped() || (!guard.sameSession() && !(done.kind == ActionOutcome::Refused && status == 401)))
        co_return;
    // Asking again does no harm: an answer that could not be read is an
    // error like any other.
    const QString failed = u"An error occurred while recalculating stock."_s;
    tell(done, {u"Stock metrics recalculated successfully."_s, u"Failed to recalculate stock"_s, failed, failed},
         ToastHelper::showOutcome, InventoryAnswers::recalculationMessage);
    // Only an accepted recalculation pulls new figures; a refused or failed one stops after its
    // toast.
    if (!done.accepted())
        co_return;
    // The figures the backend recalculated are pulled.
    try {
        auto* sync = ServiceRegistry::instance().find<PowerSyncService>();
        if (!sync)
            throw std::runtime_error("PowerSyncService not found");
        startDetached(sync->syncFromRemote(true), u"PowerSyncService"_s);
    } catch (const std::exception& e) {
        debugLog(u"Sync failed: "_s + errorText(e));
    }
}

// ---------------------------------------------------------------- QML entry points

void InventoryController::startRecalculateStock()
{
    // A second tap while a recalculation runs starts nothing.
    if (m_recalculating)
        return;
    startDetached(recalculateStock(), u"InventoryController"_s);
}

void InventoryController::startDeleteListing(const QString& id)
{
    startDetached(deleteListing(id), u"InventoryController"_s);
}

void InventoryController::finishWrite(QCoro::Task<bool> task, QString requestId)
{
    startDetached(
        [](QCoro::Task<bool> t, InventoryController* self, TaskGuard guard, QString requestId) -> QCoro::Task<void> {
            const bool ok = co_await std::move(t);
            // The dialog that asked hears of it while the page is there.
            if (guard.ownerAlive())
                emit self->writeFinished(requestId, ok);
        }(std::move(task), this, m_tasks.start(), std::move(requestId)),
        u"InventoryController"_s);
}

void InventoryController::submitCategory(const QString& requestId, const QString& id, const QString& name)
{
    // An empty id creates and any other updates; requestId lets the dialog that asked pick its own
    // writeFinished out of the others.
    finishWrite(id.isEmpty() ? addCategory(name) : updateCategory(id, name), requestId);
}

void InventoryController::submitSubcategory(const QString& requestId, const QString& id, const QString& categoryId,
                                            const QString& name)
{
    finishWrite(id.isEmpty() ? addSubcategory(categoryId, name) : updateSubcategory(id, categoryId, name), requestId);
}

void InventoryController::removeCategory(const QString& requestId, const QString& id)
{
    finishWrite(deleteCategory(id), requestId);
}

void InventoryController::removeSubcategory(const QString& requestId, const QString& id)
{
    finishWrite(deleteSubcategory(id), requestId);
}

void InventoryController::setListingFormOpener(std::function<void(InventoryController*, const QString&)> opener)
{
    // Replaces the opener for every controller at once.
    listingFormOpener() = std::move(opener);
}

void InventoryController::openListingForm(const QString& listingId)
{
    // Without an installed opener, the request is only logged and nothing opens. An empty
    // listingId asks for a new listing.
    if (!listingFormOpener()) {
        debugLog(u"InventoryController: the listing form is not available"_s);
        return;
    }
    listingFormOpener()(this, listingId);
}
